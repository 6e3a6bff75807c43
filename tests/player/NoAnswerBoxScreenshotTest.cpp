// The boxes that tell of a track's file that does not answer, and of a write whose track could not be read
// back, as the real message box shows them, kept under the build tree's test-output/player for a person to
// look at.

#include <errno.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PlayerTest.h"
#include "support/BoxPicture.h"

namespace {

// A store whose write does not answer until the test lets it go on.
class SilentStore : public trackfile::TagLibLyricsStore {
 public:
  std::atomic<bool> released{false};
  trackfile::WriteResult Write(const QString& url, const QString& lyrics,
                               const trackfile::FileIdentity& file) override {
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return TagLibLyricsStore::Write(url, lyrics, file);
  }
};

TEST_F(PlayerTest, TheBoxOfAFileThatDoesNotAnswer) {
  testsupport::FakeMprisPlayer player(bus_);
  player.SetTrack("Playing", Track(U(u8"夜の歌"), "Singer", Mp3("song.mp3")));
  modiTunes::Timings.fileNoAnswerMs = 300;
  modPrefs::itunes_confirmBeforeApplying = false;
  SilentStore store;
  modiTunes::SetPlatform(nullptr, &store);
  testsupport::BoxPicture box(QStringLiteral("player"), QStringLiteral("file-does-not-answer.png"));
  Refresh();
  EXPECT_TRUE(
      modiTunes::SetLyrics(U(u8"新しい歌"), "Title", "Artist", true).startsWith(U(u8"歌詞を設定できませんでした")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !box.Text().isEmpty(); }, 5000));
  EXPECT_TRUE(box.Text().startsWith(U(u8"《夜の歌》のファイルが応答していません。"))) << box.Text().toStdString();
  store.released = true;
  EXPECT_TRUE(QTest::qWaitFor([] { return !trackfile::WorkBusy(); }, 10000));
  modiTunes::SetPlatform(nullptr, nullptr);
}

// A store whose write went to its end into a track that could not be read back where it was.
class UnconfirmedStore : public trackfile::TagLibLyricsStore {
 public:
  trackfile::WriteResult Write(const QString&, const QString&, const trackfile::FileIdentity&) override {
    return {trackfile::WriteFailure::Unconfirmed, ENOENT, QStringLiteral("the track could not be read back")};
  }
};

TEST_F(PlayerTest, TheBoxOfAWriteWhoseTrackCouldNotBeReadBack) {
  testsupport::FakeMprisPlayer player(bus_);
  player.SetTrack("Playing", Track(U(u8"夜の歌"), "Singer", Mp3("song.mp3")));
  modPrefs::itunes_confirmBeforeApplying = false;
  UnconfirmedStore store;
  modiTunes::SetPlatform(nullptr, &store);
  testsupport::BoxPicture box(QStringLiteral("player"), QStringLiteral("write-not-read-back.png"));
  Refresh();
  EXPECT_TRUE(modiTunes::SetLyrics(U(u8"新しい歌"), "Title", "Artist", true)
                  .startsWith(U(u8"歌詞を設定できたか確認できませんでした")));
  EXPECT_TRUE(box.Text().startsWith(U(u8"《夜の歌》に歌詞を設定できたか確認できませんでした。")))
      << box.Text().toStdString();
  modiTunes::SetPlatform(nullptr, nullptr);
}

}  // namespace
