#include "platform/MprisClient.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <optional>

namespace platform {

namespace {

const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kBusDaemon = QStringLiteral("org.freedesktop.DBus");
const QString kAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
// A desktop file's name is short; a longer one is no name of a desktop file.
constexpr qsizetype kDesktopEntryLimit = 255;

// Values inside a variant map arrive as raw bus arguments; turn them into plain Qt values.
QVariant Plain(const QVariant& v) {
  if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
    return Plain(v.value<QDBusVariant>().variant());
  if (v.userType() == qMetaTypeId<QDBusObjectPath>()) return v.value<QDBusObjectPath>().path();
  if (v.userType() != qMetaTypeId<QDBusArgument>()) return v;
  const QDBusArgument arg = v.value<QDBusArgument>();
  switch (arg.currentType()) {
    case QDBusArgument::MapType: {
      QVariantMap map;
      arg.beginMap();
      while (!arg.atEnd()) {
        QString key;
        QVariant value;
        arg.beginMapEntry();
        arg >> key >> value;
        arg.endMapEntry();
        map.insert(key, Plain(value));
      }
      arg.endMap();
      return map;
    }
    case QDBusArgument::ArrayType: {
      QStringList list;
      arg.beginArray();
      while (!arg.atEnd()) {
        QVariant item;
        arg >> item;
        list << Plain(item).toString();
      }
      arg.endArray();
      return list;
    }
    default: return arg.asVariant();
  }
}

QVariantMap PlainMap(const QVariant& v) {
  QVariantMap map = Plain(v).toMap();
  for (auto it = map.begin(); it != map.end(); ++it) *it = Plain(*it);
  return map;
}

PlayerReply Failure(const QDBusMessage& reply) {
  PlayerReply out;
  out.outcome = reply.errorName() == kAccessDenied ? PlayerReply::Outcome::Refused : PlayerReply::Outcome::Failed;
  out.error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
  return out;
}

// Runs `done` with the reply once it has come or the time limit has passed; nothing waits for it.
void WhenAnswered(QObject* context, const QDBusConnection& bus, const QDBusMessage& call, qint64 timeoutMs,
                  std::function<void(const QDBusMessage&)> done) {
  // A call on a connection that is not there would never be answered: it fails, once the caller has
  // gone on, as any call does.
  if (!bus.isConnected()) {
    const QDBusMessage failure = call.createErrorReply(QDBusError::Disconnected, QStringLiteral("no session bus"));
    QMetaObject::invokeMethod(
        context, [failure, done = std::move(done)] { done(failure); }, Qt::QueuedConnection);
    return;
  }
  auto* watcher = new QDBusPendingCallWatcher(
      bus.asyncCall(call, static_cast<int>(std::clamp<qint64>(timeoutMs, 1, 3600000))), context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                   [watcher, done = std::move(done)](QDBusPendingCallWatcher*) {
                     watcher->deleteLater();
                     done(watcher->reply());
                   });
}

}  // namespace

QString Bounded(QString text, qsizetype limit) {
  if (text.size() <= limit) return text;
  text.truncate(limit);
  if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
  return text;
}

QVariantMap BoundedMetadata(QVariantMap metadata) {
  for (const char* key : {"xesam:title", "xesam:album", "xesam:url"}) {
    const QString k = QString::fromLatin1(key);
    if (metadata.contains(k)) metadata[k] = Bounded(metadata.value(k).toString());
  }
  const QString artistKey = QStringLiteral("xesam:artist");
  if (metadata.contains(artistKey)) {
    QStringList artists = metadata.value(artistKey).toStringList().mid(0, kPlayerListLimit);
    for (QString& artist : artists) artist = Bounded(artist);
    metadata[artistKey] = artists;
  }
  return metadata;
}

DBusMprisClient::DBusMprisClient(std::function<QDBusConnection()> bus) : bus_(std::move(bus)) {}

bool DBusMprisClient::Connected() {
  return bus_().isConnected();
}

void DBusMprisClient::Names(const QString& method, NamesDone done) {
  const QDBusMessage call =
      QDBusMessage::createMethodCall(kBusDaemon, QStringLiteral("/org/freedesktop/DBus"), kBusDaemon, method);
  WhenAnswered(this, bus_(), call, timeoutMs, [done = std::move(done)](const QDBusMessage& reply) {
    QStringList players;
    if (reply.type() != QDBusMessage::ReplyMessage) return done(false, players);
    for (const QString& name : reply.arguments().value(0).toStringList())
      if (name.startsWith(kPrefix)) players << name;
    std::sort(players.begin(), players.end());
    done(true, players);
  });
}

QList<BusPlayer> GroupPlayers(const QStringList& names, const QStringList& owners, const QHash<QString, qint64>& pids) {
  QList<BusPlayer> players;
  for (qsizetype k = 0; k < names.size(); ++k) {
    const QString& owner = owners.value(k);
    if (owner.isEmpty()) continue;  // the name has left meanwhile
    const qint64 pid = pids.value(owner);
    const QString key = pid > 0 ? QStringLiteral("pid ") + QString::number(pid) : owner;
    auto same = std::find_if(players.begin(), players.end(), [&](const BusPlayer& p) { return p.owner == key; });
    if (same == players.end())
      players.append({key, {names[k]}, pid});
    else
      same->names.append(names[k]);
  }
  static const QRegularExpression kInstance(QStringLiteral("^(.+)\\.instance\\d+$"));
  for (qsizetype i = 0; i < players.size(); ++i) {
    for (const QString& name : players[i].names) {
      const QRegularExpressionMatch m = kInstance.match(name);
      if (!m.hasMatch()) continue;
      const auto base = std::find_if(players.begin(), players.end(), [&](const BusPlayer& p) {
        return p.names.contains(m.captured(1)) && (p.pid == 0 || players[i].pid == 0);
      });
      if (base == players.end() || base == players.begin() + i) continue;
      base->names += players[i].names;
      std::sort(base->names.begin(), base->names.end());
      players.removeAt(i);
      i = -1;  // from the start again: the players have moved
      break;
    }
  }
  std::sort(players.begin(), players.end(),
            [](const BusPlayer& a, const BusPlayer& b) { return a.names.value(0) < b.names.value(0); });
  return players;
}

void DBusMprisClient::Players(PlayersDone done) {
  Names(QStringLiteral("ListNames"), [this, done = std::move(done)](bool answered, const QStringList& names) {
    if (!answered || names.isEmpty()) return done(answered, {});
    // Each name's owner, asked all at once. A name that has left meanwhile is left out.
    struct Round {
      QStringList owners;
      qsizetype open = 0;
    };
    auto round = std::make_shared<Round>();
    round->owners.resize(names.size());
    round->open = names.size();
    for (qsizetype i = 0; i < names.size(); ++i) {
      QDBusMessage call = QDBusMessage::createMethodCall(kBusDaemon, QStringLiteral("/org/freedesktop/DBus"),
                                                         kBusDaemon, QStringLiteral("GetNameOwner"));
      call.setArguments({names[i]});
      WhenAnswered(this, bus_(), call, timeoutMs, [this, round, i, names, done](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage) round->owners[i] = reply.arguments().value(0).toString();
        if (--round->open == 0) Group(names, round->owners, done);
      });
    }
  });
}

void DBusMprisClient::Group(const QStringList& names, const QStringList& owners, PlayersDone done) {
  // Unique names are given anew on another bus (or on the same one after a new connection to it).
  const QDBusConnection bus = bus_();
  const QString pidsBus = bus.name() + u' ' + bus.baseService();
  if (pidsBus != pidsBus_) {
    pids_.clear();
    pidsBus_ = pidsBus;
  }
  const auto finish = [this, names, owners, done] {
    const QList<BusPlayer> players = GroupPlayers(names, owners, pids_);
    // Connections that have gone are forgotten now and then (another round may still need the rest).
    if (pids_.size() > 64) {
      QHash<QString, qint64> kept;
      for (const QString& owner : owners)
        if (!owner.isEmpty()) kept.insert(owner, pids_.value(owner));
      pids_ = kept;
    }
    done(true, players);
  };
  // The process of each connection not asked about before, asked all at once; a connection the bus
  // tells nothing of stands for itself.
  QStringList unknown;
  for (const QString& owner : owners)
    if (!owner.isEmpty() && !pids_.contains(owner) && !unknown.contains(owner)) unknown << owner;
  if (unknown.isEmpty()) return finish();
  auto open = std::make_shared<qsizetype>(unknown.size());
  for (const QString& owner : unknown) {
    QDBusMessage call = QDBusMessage::createMethodCall(kBusDaemon, QStringLiteral("/org/freedesktop/DBus"), kBusDaemon,
                                                       QStringLiteral("GetConnectionUnixProcessID"));
    call.setArguments({owner});
    WhenAnswered(this, bus_(), call, timeoutMs, [this, owner, open, finish](const QDBusMessage& reply) {
      const qint64 pid =
          reply.type() == QDBusMessage::ReplyMessage ? qint64(reply.arguments().value(0).toUInt()) : qint64(0);
      pids_.insert(owner, pid);
      if (--*open == 0) finish();
    });
  }
}

void DBusMprisClient::InstallablePlayers(NamesDone done) {
  Names(QStringLiteral("ListActivatableNames"), std::move(done));
}

void DBusMprisClient::Launch(const QString& name, qint64 limitMs, LaunchDone done) {
  QDBusMessage start = QDBusMessage::createMethodCall(kBusDaemon, QStringLiteral("/org/freedesktop/DBus"), kBusDaemon,
                                                      QStringLiteral("StartServiceByName"));
  start.setArguments({name, 0u});
  // The bus answers once the player holds its name, or with the reason it could not start it.
  WhenAnswered(this, bus_(), start, limitMs, [done = std::move(done)](const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage) return done(true, QString());
    done(false, reply.errorName() + QStringLiteral(": ") + reply.errorMessage());
  });
}

namespace {

// A call to a player never has the bus start it: a player that has just left would come back for a
// question about it. Only Launch starts one.
QDBusMessage PlayerCall(const QString& name, const QString& interface, const QString& method) {
  QDBusMessage call = QDBusMessage::createMethodCall(name, kPath, interface, method);
  call.setAutoStartService(false);
  return call;
}

}  // namespace

void DBusMprisClient::Raise(const QString& name) {
  bus_().send(PlayerCall(name, kRoot, QStringLiteral("Raise")));
}

void DBusMprisClient::Call(const QString& name, const QString& interface, const QString& method,
                           const QVariantList& args, ReplyDone done) {
  QDBusMessage call = PlayerCall(name, interface, method);
  call.setArguments(args);
  WhenAnswered(this, bus_(), call, timeoutMs, [done = std::move(done)](const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage) return done(Failure(reply));
    PlayerReply out;
    out.outcome = PlayerReply::Outcome::Answered;
    if (!reply.arguments().isEmpty()) out.value = Plain(reply.arguments().first());
    done(out);
  });
}

void DBusMprisClient::PlayerProperties(const QString& name, ReplyDone done) {
  Call(name, kProperties, QStringLiteral("GetAll"), {kPlayer}, [done = std::move(done)](PlayerReply out) {
    if (out.Answered()) {
      out.properties = PlainMap(out.value);
      const QString metadata = QStringLiteral("Metadata");
      if (out.properties.contains(metadata))
        out.properties[metadata] = BoundedMetadata(PlainMap(out.properties.value(metadata)));
      out.value = QVariant();
    }
    done(out);
  });
}

void DBusMprisClient::Identity(const QString& name, ReplyDone done) {
  // Both asked at once; the desktop entry is optional, and a player that gives none is answered all the
  // same.
  auto entry = std::make_shared<std::optional<QString>>();
  auto identity = std::make_shared<std::optional<PlayerReply>>();
  const auto finish = [entry, identity, done = std::move(done)] {
    if (!entry->has_value() || !identity->has_value()) return;
    PlayerReply out = **identity;
    if (out.Answered() && !(*entry)->isEmpty()) out.properties.insert(QStringLiteral("DesktopEntry"), **entry);
    done(out);
  };
  Call(name, kProperties, QStringLiteral("Get"), {kRoot, QStringLiteral("DesktopEntry")},
       [entry, finish](const PlayerReply& out) {
         const QString given = out.Answered() ? out.value.toString() : QString();
         *entry = given.size() <= kDesktopEntryLimit ? given : QString();
         finish();
       });
  Call(name, kProperties, QStringLiteral("Get"), {kRoot, QStringLiteral("Identity")},
       [identity, finish](PlayerReply out) {
         if (out.Answered()) out.value = Bounded(out.value.toString());
         *identity = out;
         finish();
       });
}

void DBusMprisClient::Command(const QString& name, const QString& method, ReplyDone done) {
  Call(name, kPlayer, method, {}, std::move(done));
}

void DBusMprisClient::Watch(std::function<void()> changed) {
  changed_ = std::move(changed);
  QDBusConnection bus = bus_();
  if (watchedBus_ == bus.name()) return;
  watchedBus_ = bus.name();
  // Only the players' own object sends this signal on this interface at this path.
  bus.connect(QString(), kPath, kProperties, QStringLiteral("PropertiesChanged"), this, SLOT(PropertiesChanged()));
  // The bus tells of the players' names alone (a match on the name space), not of every client's.
  delete names_;
  names_ = new QDBusServiceWatcher(kRoot + u'*', bus, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(names_, &QDBusServiceWatcher::serviceOwnerChanged, this, &DBusMprisClient::NameOwnerChanged);
}

void DBusMprisClient::PropertiesChanged() {
  if (changed_) changed_();
}

void DBusMprisClient::NameOwnerChanged(const QString& name) {
  if (name.startsWith(kPrefix) && changed_) changed_();
}

}  // namespace platform
