#pragma once

// Shared set-up of the player tests: a private bus with no player on it, the bridge reset with short
// periods and nothing remembered of an earlier player, dialogs answered by script, the player
// preferences at their defaults, and a folder for audio files.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVariantMap>

#include "app/App.h"
#include "platform/StateFile.h"
#include "player/iTunesInfoUpdater.h"
#include "player/modiTunes.h"
#include "player/winiTunesOpener.h"
#include "prefs/modPrefs.h"
#include "support/AudioFixtures.h"
#include "support/DialogScript.h"
#include "support/FakeMprisPlayer.h"
#include "support/PrivateBus.h"
#include "support/QtGTest.h"

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus_.IsUp());
    modiTunes::Reset();
    modiTunes::SetPlatform(nullptr, nullptr);
    modiTunes::Timings = {40, 120, 240, 2000};
    modiTunes::SearchWindow = {};
    modPrefs::itunes_overwrite = 0;
    modPrefs::itunes_confirmBeforeApplying = true;
    modPrefs::itunes_pauseBeforeApply = false;
    modPrefs::x_if_key.clear();
    App::DebugEventBuffer.clear();
    // What an earlier test's player left remembered is not this one's.
    QFile::remove(platform::StateFile::Path());
  }
  void TearDown() override {
    EXPECT_TRUE(QTest::qWaitFor([] { return !platform::StateFile::Writing(); }, 10000));
    modiTunes::Reset();
    modiTunes::SetPlatform(nullptr, nullptr);
    modiTunes::SearchWindow = {};
    winiTunesOpener::Destroy();
  }

  static QVariantMap Track(const QString& title, const QString& artist, const QString& url = QString(),
                           const QString& trackId = QStringLiteral("/org/fake/track/1")) {
    QVariantMap m{{QStringLiteral("xesam:title"), title},
                  {QStringLiteral("xesam:artist"), QStringList{artist, QStringLiteral("Second Artist")}},
                  {QStringLiteral("mpris:trackid"), trackId}};
    if (!url.isEmpty()) m.insert(QStringLiteral("xesam:url"), url);
    return m;
  }
  // An MP3 file in the test's folder, with the given lyrics; answers its file: address.
  QString Mp3(const QString& name, const QString& lyrics = QString()) {
    QList<testsupport::audio::Id3Frame> frames{{"TIT2", testsupport::audio::Id3Text(QStringLiteral("Song"))}};
    if (!lyrics.isEmpty()) frames.append({"USLT", testsupport::audio::Id3Lyrics(lyrics)});
    const QString path = testsupport::audio::WriteFile(
        dir_.path(), name, testsupport::audio::Id3Tag(3, frames, 32) + testsupport::audio::MpegAudio());
    return QUrl::fromLocalFile(path).toString();
  }
  // One poll that reads what the players say now, and the read of the track's file that it started, to
  // its end.
  static void Poll() {
    Refresh();
    modiTunes::UpdateStatus();
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
          return !modiTunes::Status || modiTunes::Status->CannotCarryBecause != trackfile::NoLyricsBecause::Reading;
        },
        10000));
  }
  bool Logged(const QString& line) const { return App::DebugEventBuffer.contains(line); }
  // Every question to the players has been answered (or has run into its limit).
  // The listening poll, 40 ms apart here, is held meanwhile: on a busy machine its rounds can follow one
  // another without a gap.
  static void Settle() {
    const bool polling = modiTunes::Listener && modiTunes::Listener->isActive();
    if (polling) modiTunes::Listener->stop();
    const bool settled = QTest::qWaitFor([] { return !modiTunes::Asking(); }, 20000);
    if (polling && modiTunes::Listening) modiTunes::Listener->start();
    ASSERT_TRUE(settled);
  }
  // The players are asked again and their answers are in: what the bridge reads next is what they say now.
  static void Refresh() {
    modiTunes::CheckiTunesStatus();
    Settle();
  }
  // Start-up of the bridge, with the players' first answers in.
  static void Start() {
    modiTunes::Initialize();
    Settle();
  }

  testsupport::PrivateBus bus_;
  testsupport::DialogScript dialogs_;
  QTemporaryDir dir_;
};
