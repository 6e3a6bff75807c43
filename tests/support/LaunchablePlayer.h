#pragma once

// A player installed for D-Bus activation: its .service file lies in the private bus's service folder,
// and the bus starts it when someone asks for its name. What the bus runs is a stand-in that waits; the
// FakeMprisPlayer that answers comes onto the bus `appearAfterMs` later, as a large player starting cold
// takes its name only after a while. It then plays the track given. Once it has quit, the bus can
// start it again. One player of a name at a time: a later one takes the name's service file over. Installed
// for the desktop instead, the stand-in is what its desktop entry runs; it goes on running, as a player's
// process does, until the object is gone.
//
//   testsupport::PrivateBus bus;
//   testsupport::LaunchablePlayer player(bus, 2500, "Playing", {{"xesam:title", "Song"}});
//   ... the program asks the bus for the player ...
//   WaitUntil([&] { return player.Player() != nullptr; });

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantMap>
#include <memory>

#include "support/FakeMprisPlayer.h"
#include "support/PrivateBus.h"

namespace testsupport {

class LaunchablePlayer {
 public:
  LaunchablePlayer(PrivateBus& bus, qint64 appearAfterMs, const QString& playbackStatus, const QVariantMap& metadata,
                   const QString& name = QStringLiteral("org.mpris.MediaPlayer2.launched"));
  // A player the bus cannot start, installed for the desktop instead: its entry `entry`.desktop in
  // `applications` runs the stand-in, and the player reports that entry. `lines` go into the entry
  // after its type, name and program (its categories, say).
  struct DesktopEntry {
    QString applications;
    QString entry;
    QString lines = QStringLiteral("Categories=AudioVideo;Audio;Player;\n");
  };
  LaunchablePlayer(PrivateBus& bus, const DesktopEntry& desktop, qint64 appearAfterMs, const QString& playbackStatus,
                   const QVariantMap& metadata,
                   const QString& name = QStringLiteral("org.mpris.MediaPlayer2.launched"));
  ~LaunchablePlayer();

  // How many times the bus has started the stand-in.
  int Launches() const { return launches_; }
  // The player on the bus; none before it has come or after it quit.
  FakeMprisPlayer* Player() { return player_.get(); }
  // Milliseconds from the bus's start of the stand-in to the player's name on the bus; -1 before.
  qint64 AppearedAfterMs() const { return appearedAfterMs_; }
  // The player leaves the bus.
  void Quit();

 private:
  void Look();
  void Watch();
  QString Marker(const char* name) const;

  PrivateBus& bus_;
  QString name_;
  qint64 appearAfterMs_;
  QString playbackStatus_;
  QVariantMap metadata_;
  QString desktopEntry_;
  QTemporaryDir dir_;
  QTimer look_;
  QElapsedTimer launched_;
  int launches_ = 0;
  qint64 appearedAfterMs_ = -1;
  std::unique_ptr<FakeMprisPlayer> player_;
};

}  // namespace testsupport
