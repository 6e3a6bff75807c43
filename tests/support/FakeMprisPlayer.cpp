/*
 * Plays an MPRIS player on a private bus: a handler passed to FakeBusService answers the method
 * calls, while the test steers it through setters. Both sides meet in one State, read and written
 * under its mutex. A call is recorded, checked against the planned failures, answered from the
 * state, and may change the playback status. Track and status setters store first, release the
 * lock and then send PropertiesChanged, so a listener that asks back on the signal finds the new
 * values.
 */
#include "support/FakeMprisPlayer.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <QThread>
#include <utility>

namespace testsupport {

struct FakeMprisPlayer::State {
  mutable QMutex mutex;
  QString identity;
  QString desktopEntry;
  bool stopOnce = false;
  QString playbackStatus = QStringLiteral("Stopped");
  QVariantMap metadata;
  struct Failure {
    QString error;
    // Calls still to be answered normally before the error sets in; the handler counts it down to
    // 0 and the entry then stays, failing each later call.
    int answered = 0;
  };
  QHash<QString, Failure> failures;
  bool empty = false;
  qint64 delayMs = 0;
  QStringList calls;
};

namespace {

// Metadata as players send it: the track id as an object path.
QVariantMap Wire(QVariantMap metadata) {
  // The map is a by-value copy, so the stored metadata keeps the track id in the form the test
  // gave.
  const QString trackId = QStringLiteral("mpris:trackid");
  if (metadata.contains(trackId))
    metadata[trackId] = QVariant::fromValue(QDBusObjectPath(metadata.value(trackId).toString()));
  return metadata;
}

// Sent over the test's own connection: listeners match the signal by its path and interface.
void Announce(const QDBusConnection& bus) {
  QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/mpris/MediaPlayer2"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("PropertiesChanged"));
  // Both the changed map and the invalidated list are empty: the signal only says that something
  // changed, and a listener has to ask for the values itself.
  changed.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), QVariantMap(), QStringList()});
  bus.send(changed);
}

}  // namespace

FakeMprisPlayer::FakeMprisPlayer(const PrivateBus& bus, const QString& name, const QString& identity,
                                 FakeBusService::Process process)
    : state_(std::make_shared<State>()), bus_(bus.Connection()) {
  state_->identity = identity;
  // The handler captures this shared pointer instead of `this`, so the state lives as long as
  // either the player or the handler holds it.
  std::shared_ptr<State> state = state_;
  const QDBusConnection announcer = bus_;
  service_ = std::make_unique<FakeBusService>(
      bus, name, QStringLiteral("/org/mpris/MediaPlayer2"),
      [state, announcer](const QDBusMessage& call, const QDBusConnection& bus) {
        QMutexLocker lock(&state->mutex);
        const QString member = call.member();
        state->calls << member;
        const qint64 delay = state->delayMs;
        QString error;
        // The member's own entry is tried before "*", and the break lets only the first match
        // count: an entry still counting down shields its member from "*". With Fail("GetAll", e,
        // 2) the first two calls take the count from 2 to 0 and succeed, and the third gets the
        // error.
        for (const QString& key : {member, QStringLiteral("*")}) {
          auto it = state->failures.find(key);
          if (it == state->failures.end()) continue;
          if (it->answered > 0)
            --it->answered;
          else
            error = it->error;
          break;
        }
        QDBusMessage reply;
        bool changed = false;
        if (!error.isEmpty()) {
          reply = call.createErrorReply(error, QStringLiteral("refused by the test"));
        } else if (member == QLatin1String("GetAll")) {
          QVariantMap properties;
          if (!state->empty) {
            // Reading and clearing the flag in one step limits Stopped to a single GetAll. A call
            // that fails or is answered empty leaves the flag set for a later one.
            properties.insert(QStringLiteral("PlaybackStatus"), std::exchange(state->stopOnce, false)
                                                                    ? QStringLiteral("Stopped")
                                                                    : state->playbackStatus);
            properties.insert(QStringLiteral("Metadata"), Wire(state->metadata));
          }
          reply = call.createReply(QVariant(properties));
        } else if (member == QLatin1String("Get")) {
          // Argument 0 of Get is the interface and 1 the property. Apart from DesktopEntry,
          // whatever property is asked for gets the identity.
          const QString property = call.arguments().value(1).toString();
          if (property == QLatin1String("DesktopEntry") && state->desktopEntry.isEmpty())
            reply = call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                          QStringLiteral("no desktop entry"));
          else
            reply = call.createReply(QVariant::fromValue(
                QDBusVariant(property == QLatin1String("DesktopEntry") ? state->desktopEntry : state->identity)));
        } else {
          // Members without a case of their own, such as Next, get an empty reply and change
          // nothing. Comparing with the earlier status keeps Play on a player already Playing from
          // announcing a change.
          const QString before = state->playbackStatus;
          if (member == QLatin1String("Play")) state->playbackStatus = QStringLiteral("Playing");
          if (member == QLatin1String("PlayPause"))
            state->playbackStatus = state->playbackStatus == QLatin1String("Playing") ? QStringLiteral("Paused")
                                                                                      : QStringLiteral("Playing");
          changed = state->playbackStatus != before;
          reply = call.createReply();
        }
        // The reply is already built, so a late answer carries the state as it was at the call.
        // Sleeping with the mutex held would block the test's setters and Calls() for the whole
        // delay.
        lock.unlock();
        if (delay > 0) QThread::msleep(static_cast<unsigned long>(delay));
        bus.send(reply);
        if (changed) Announce(announcer);
      },
      process);
}

FakeMprisPlayer::~FakeMprisPlayer() = default;

void FakeMprisPlayer::SetTrack(const QString& playbackStatus, const QVariantMap& metadata) {
  {
    QMutexLocker lock(&state_->mutex);
    state_->playbackStatus = playbackStatus;
    state_->metadata = metadata;
  }
  AnnounceChange();
}

void FakeMprisPlayer::SetPlaybackStatus(const QString& playbackStatus) {
  {
    QMutexLocker lock(&state_->mutex);
    state_->playbackStatus = playbackStatus;
  }
  AnnounceChange();
}

void FakeMprisPlayer::AnnounceChange() {
  Announce(bus_);
}

void FakeMprisPlayer::SetDesktopEntry(const QString& entry) {
  QMutexLocker lock(&state_->mutex);
  state_->desktopEntry = entry;
}

// The stored status stays untouched, so PlaybackStatus() keeps returning it; the announcement
// prompts listeners to ask and so use up the one Stopped answer.
void FakeMprisPlayer::StopForOneAnswer() {
  {
    QMutexLocker lock(&state_->mutex);
    state_->stopOnce = true;
  }
  AnnounceChange();
}

QString FakeMprisPlayer::PlaybackStatus() const {
  QMutexLocker lock(&state_->mutex);
  return state_->playbackStatus;
}

void FakeMprisPlayer::Fail(const QString& member, const QString& errorName, int answered) {
  QMutexLocker lock(&state_->mutex);
  // Inserting replaces an earlier entry for the same member, which also restarts its count.
  if (errorName.isEmpty())
    state_->failures.remove(member);
  else
    state_->failures.insert(member, {errorName, answered});
}

void FakeMprisPlayer::AnswerEmpty(bool empty) {
  QMutexLocker lock(&state_->mutex);
  state_->empty = empty;
}

void FakeMprisPlayer::Delay(qint64 milliseconds) {
  QMutexLocker lock(&state_->mutex);
  state_->delayMs = milliseconds;
}

QStringList FakeMprisPlayer::Calls() const {
  QMutexLocker lock(&state_->mutex);
  return state_->calls;
}

void FakeMprisPlayer::ClearCalls() {
  QMutexLocker lock(&state_->mutex);
  state_->calls.clear();
}

}  // namespace testsupport
