#pragma once

// A song playing in a fake player on a private bus, its file an MP3 with a title tag in a test's folder,
// and the player bridge started on it with its first answers in. A test fixture takes it as a base; its
// TearDown calls modiTunes::Reset.

#include <QUrl>
#include <QVariantMap>
#include <memory>

#include "player/modiTunes.h"
#include "support/AudioFixtures.h"
#include "support/FakeMprisPlayer.h"
#include "support/PrivateBus.h"
#include "support/Wait.h"
#include "trackfile/TrackFile.h"

namespace testsupport {

class PlayingTrack {
 protected:
  // Plays "Song" from track.mp3 in `folder`; false when the bus or the bridge's first answers did not come.
  bool StartPlaying(const QString& folder) {
    if (!bus_.IsUp()) return false;
    modiTunes::Reset();
    modiTunes::SetPlatform(nullptr, nullptr);
    modiTunes::Timings = {40, 120, 240, 2000};
    modiTunes::SearchWindow = {};
    player_ = std::make_unique<FakeMprisPlayer>(bus_);
    const QString file =
        audio::WriteFile(folder, QStringLiteral("track.mp3"),
                         audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Song"))}}, 32) + audio::MpegAudio());
    trackUrl_ = QUrl::fromLocalFile(file).toString();
    player_->SetTrack(QStringLiteral("Playing"), Track(QStringLiteral("Song"), trackUrl_));
    modiTunes::Initialize();
    // The bridge asks the players in the background; their first answers are in before the test goes on.
    return WaitUntil([] { return !modiTunes::Asking(); });
  }
  static QVariantMap Track(const QString& title, const QString& url, const QString& id = QStringLiteral("/t/1")) {
    return {{QStringLiteral("xesam:title"), title},
            {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Singer")}},
            {QStringLiteral("mpris:trackid"), id},
            {QStringLiteral("xesam:url"), url}};
  }
  QString TrackLyrics() const { return trackfile::TagLibLyricsStore().Read(trackUrl_).lyrics; }
  // The search window's toggle on and the bridge listening; false when the player's state did not come.
  static bool CooperationOn() {
    modiTunes::SearchWindow.toggleOn = true;
    modiTunes::Listen(true);
    return WaitUntil([] { return bool(modiTunes::Status); });
  }

  PrivateBus bus_;
  std::unique_ptr<FakeMprisPlayer> player_;
  QString trackUrl_;
};

}  // namespace testsupport
