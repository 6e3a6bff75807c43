#include "platform/MprisClient.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <algorithm>

namespace platform {

namespace {

const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kBusDaemon = QStringLiteral("org.freedesktop.DBus");
const QString kAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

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

}  // namespace

DBusMprisClient::DBusMprisClient(std::function<QDBusConnection()> bus) : bus_(std::move(bus)) {}

bool DBusMprisClient::Connected() {
  return bus_().isConnected();
}

QStringList DBusMprisClient::Names(const QString& method) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kBusDaemon, QStringLiteral("/org/freedesktop/DBus"), kBusDaemon, method);
  const QDBusMessage reply = bus_().call(call, QDBus::Block, static_cast<int>(timeoutMs));
  QStringList players;
  if (reply.type() != QDBusMessage::ReplyMessage) return players;
  for (const QString& name : reply.arguments().value(0).toStringList())
    if (name.startsWith(kPrefix)) players << name;
  std::sort(players.begin(), players.end());
  return players;
}

QStringList DBusMprisClient::Players() {
  return Names(QStringLiteral("ListNames"));
}

QStringList DBusMprisClient::InstallablePlayers() {
  return Names(QStringLiteral("ListActivatableNames"));
}

bool DBusMprisClient::Launch(const QString& name) {
  if (!InstallablePlayers().contains(name)) return false;
  QDBusMessage start = QDBusMessage::createMethodCall(kBusDaemon, QStringLiteral("/org/freedesktop/DBus"), kBusDaemon,
                                                      QStringLiteral("StartServiceByName"));
  start.setArguments({name, 0u});
  return bus_().send(start);
}

void DBusMprisClient::Raise(const QString& name) {
  bus_().send(QDBusMessage::createMethodCall(name, kPath, kRoot, QStringLiteral("Raise")));
}

PlayerReply DBusMprisClient::Call(const QString& name, const QString& interface, const QString& method,
                                  const QVariantList& args) {
  PlayerReply out;
  QDBusMessage call = QDBusMessage::createMethodCall(name, kPath, interface, method);
  call.setArguments(args);
  const QDBusMessage reply =
      bus_().call(call, QDBus::Block, static_cast<int>(std::clamp<qint64>(timeoutMs, 1, 3600000)));
  if (reply.type() != QDBusMessage::ReplyMessage) {
    out.outcome = reply.errorName() == kAccessDenied ? PlayerReply::Outcome::Refused : PlayerReply::Outcome::Failed;
    out.error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return out;
  }
  out.outcome = PlayerReply::Outcome::Answered;
  if (!reply.arguments().isEmpty()) out.value = Plain(reply.arguments().first());
  return out;
}

PlayerReply DBusMprisClient::PlayerProperties(const QString& name) {
  PlayerReply out = Call(name, kProperties, QStringLiteral("GetAll"), {kPlayer});
  if (out.Answered()) {
    out.properties = PlainMap(out.value);
    if (out.properties.contains(QStringLiteral("Metadata")))
      out.properties[QStringLiteral("Metadata")] = PlainMap(out.properties.value(QStringLiteral("Metadata")));
    out.value = QVariant();
  }
  return out;
}

PlayerReply DBusMprisClient::Identity(const QString& name) {
  return Call(name, kProperties, QStringLiteral("Get"), {kRoot, QStringLiteral("Identity")});
}

PlayerReply DBusMprisClient::Command(const QString& name, const QString& method) {
  return Call(name, kPlayer, method, {});
}

}  // namespace platform
