#include "support/LaunchablePlayer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace testsupport {

LaunchablePlayer::LaunchablePlayer(PrivateBus& bus, qint64 appearAfterMs, const QString& playbackStatus,
                                   const QVariantMap& metadata, const QString& name)
    : bus_(bus), name_(name), appearAfterMs_(appearAfterMs), playbackStatus_(playbackStatus), metadata_(metadata) {
  // The stand-in says that it runs, then waits until the player has the name (a program the bus starts
  // must not end before its name is taken, or the bus counts the start as failed), or this is gone.
  bus_.AddActivatableService(name_,
                             QStringLiteral("touch %1; while [ -d %2 ] && [ ! -e %3 ]; do sleep 0.02; done; rm -f %3")
                                 .arg(Marker("launched"), dir_.path(), Marker("up")));
  Watch();
}

LaunchablePlayer::LaunchablePlayer(PrivateBus& bus, const DesktopEntry& desktop, qint64 appearAfterMs,
                                   const QString& playbackStatus, const QVariantMap& metadata, const QString& name)
    : bus_(bus),
      name_(name),
      appearAfterMs_(appearAfterMs),
      playbackStatus_(playbackStatus),
      metadata_(metadata),
      desktopEntry_(desktop.entry) {
  QDir().mkpath(desktop.applications);
  QFile entry(desktop.applications + u'/' + desktop.entry + QStringLiteral(".desktop"));
  if (!entry.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << entry.fileName().toStdString();
  // The stand-in says that it runs and goes on running, as a player does, until this is gone.
  entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\n"
                             "Exec=sh -c \"touch %2; while [ -d %3 ]; do sleep 0.05; done\"\n%4")
                  .arg(desktop.entry, Marker("launched"), dir_.path(), desktop.lines)
                  .toUtf8());
  Watch();
}

void LaunchablePlayer::Watch() {
  look_.setInterval(10);
  QObject::connect(&look_, &QTimer::timeout, [this] { Look(); });
  look_.start();
}

LaunchablePlayer::~LaunchablePlayer() {
  Quit();
}

QString LaunchablePlayer::Marker(const char* name) const {
  return dir_.filePath(QString::fromLatin1(name));
}

void LaunchablePlayer::Look() {
  if (!launched_.isValid()) {
    if (!QFile::exists(Marker("launched"))) return;
    QFile::remove(Marker("launched"));
    ++launches_;
    launched_.start();
  }
  if (player_ || launched_.elapsed() < appearAfterMs_) return;
  player_ = std::make_unique<FakeMprisPlayer>(bus_, name_);
  player_->SetDesktopEntry(desktopEntry_);
  player_->SetTrack(playbackStatus_, metadata_);
  appearedAfterMs_ = launched_.elapsed();
  QFile(Marker("up")).open(QIODevice::WriteOnly);
}

void LaunchablePlayer::Quit() {
  player_.reset();
  launched_.invalidate();
}

}  // namespace testsupport
