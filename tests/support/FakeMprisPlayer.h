#pragma once

// A music player for the tests: it holds an MPRIS name on a private bus and answers from a thread of
// its own, on a connection that the bus sees come from a process of its own (unless it is to share the
// test's process with another player, as two connections of one real player do). Its state and current track are set by
// the test, and it announces each change with PropertiesChanged as players do; it can be made to fail a call with a bus
// error (AccessDenied among them), to answer with an empty property list, or to answer late; and it
// records the calls it received. Play and PlayPause change its state, which it announces.
//
//   testsupport::PrivateBus bus;
//   testsupport::FakeMprisPlayer player(bus);
//   player.SetTrack("Playing", {{"xesam:title", "Song"}});

#include <QDBusConnection>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "support/FakeBusService.h"
#include "support/PrivateBus.h"

namespace testsupport {

class FakeMprisPlayer {
 public:
  static constexpr const char* kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
  static constexpr const char* kFailed = "org.freedesktop.DBus.Error.Failed";

  explicit FakeMprisPlayer(const PrivateBus& bus, const QString& name = QStringLiteral("org.mpris.MediaPlayer2.fake"),
                           const QString& identity = QStringLiteral("Fake Player"),
                           FakeBusService::Process process = FakeBusService::Process::OwnProcess);
  ~FakeMprisPlayer();

  bool IsUp() const { return service_ && service_->IsUp(); }
  // PlaybackStatus ("Playing", "Paused", "Stopped" ...) and the metadata map (xesam:title ...).
  void SetTrack(const QString& playbackStatus, const QVariantMap& metadata);
  void SetPlaybackStatus(const QString& playbackStatus);
  QString PlaybackStatus() const;
  // Every call of `member` ("GetAll", "Next" ...; "*" for all) after the first `answered` ones fails
  // with the error; an empty error name answers normally again.
  void Fail(const QString& member, const QString& errorName, int answered = 0);
  // The properties are answered with an empty list.
  void AnswerEmpty(bool empty);
  // Every answer waits this long.
  void Delay(qint64 milliseconds);
  // The desktop entry it reports (its file name without ".desktop"); none while empty.
  void SetDesktopEntry(const QString& entry);
  // The next answer of its state says Stopped, as some players do for a moment at a change of track.
  void StopForOneAnswer();
  // Another name on the same connection, as a player that takes a name per instance; giving one up.
  bool AlsoHold(const QString& name) { return service_->AddName(name); }
  void GiveUp(const QString& name) { service_->RemoveName(name); }
  // The members called so far ("GetAll", "Get", "Next" ...), in order.
  QStringList Calls() const;
  void ClearCalls();

 private:
  struct State;
  void AnnounceChange();
  std::shared_ptr<State> state_;
  std::unique_ptr<FakeBusService> service_;
  QDBusConnection bus_;
};

}  // namespace testsupport
