// What a finished download does by itself, decided by the downloader: the outputs it asks of the window
// (written down here), in their order, and the write into the player's track, which it does itself from
// the record: end to end with curl, the fixture server, a fake player on a private bus and a real track
// file, then the rules that decide whether the actions run at all.

#include <unistd.h>

#include <QTemporaryDir>
#include <QUrl>

#include "DownloaderTest.h"
#include "support/PlayingTrack.h"
#include "support/SmallDisk.h"

using testsupport::HttpReply;
namespace audio = testsupport::audio;

namespace {

const QString kTitle = U(u8"夜明けのプロトコル～");
const QString kArtist = U(u8"架空バンド");

class CompletionActionsTest : public DownloaderTest, protected testsupport::PlayingTrack {
 protected:
  using testsupport::PlayingTrack::Track;
  void SetUp() override {
    DownloaderTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(StartPlaying(dir_.path()));
  }
  void TearDown() override {
    modiTunes::Reset();
    modiTunes::SearchWindow = {};
    DownloaderTest::TearDown();
  }
  static Lyrics Record(const QString& lyrics) {
    Lyrics record;
    record.Title = QStringLiteral("Song");  // the playing track's song
    record.LyricsText = lyrics;
    record.Ready = true;
    return record;
  }

  QTemporaryDir dir_;
};

// Every action the preferences choose, each once and in its order, the player's between the iPod note
// and printing; the track gets the record's own text, after the rules in force, through the player's
// template.
TEST_F(CompletionActionsTest, EveryActionInItsOrderAndTheTrackGetsTheRecordsText) {
  RouteTwoPhaseSite();
  for (bool* wanted : {&modPrefs::copy_autoExec, &modPrefs::save_autoExec, &modPrefs::ipod_autoExec,
                       &modPrefs::itunes_autoExec, &modPrefs::print_autoExec})
    *wanted = true;
  dialogs_.Expect(U(u8"この歌詞を《Song》に設定してもよろしいですか？"), U(u8"続ける"));
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(WaitIdle(30000));
  EXPECT_EQ(dialogs_.Pending(), 0);
  EXPECT_EQ(outputs_.calls,
            (QStringList{U("copy"), U("save"), U("ipod"), U("status:"), U(u8"status:歌詞を設定しました"), U("print")}));
  EXPECT_EQ(TrackLyrics(), U(u8"朝が来る前に\nまだ眠る街へ\n\n信号を送る①&amp;待つ"));

  // The rules in force and another template: the record's whole text, its lyrics replaced.
  ReplacementRuleRunner::InForce =
      std::make_shared<ReplacementRuleRunner>(U(u8R"j([{"source":"待つ","replacement":"待った","regex":false}])j"));
  modPrefs::itunes_format = U("[artist]: [lyrics][return][title]");
  modPrefs::itunes_overwrite = 1;
  modPrefs::itunes_confirmBeforeApplying = false;
  modPrefs::copy_autoExec = modPrefs::save_autoExec = modPrefs::ipod_autoExec = modPrefs::print_autoExec = false;
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(WaitIdle(30000));
  EXPECT_EQ(TrackLyrics(), kArtist + U(u8": 朝が来る前に\nまだ眠る街へ\n\n信号を送る①&amp;待った\n") + kTitle);
  // A template that renders as nothing writes nothing.
  modPrefs::itunes_format = QString();
  outputs_.calls.clear();
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(WaitIdle(30000));
  EXPECT_EQ(outputs_.calls, (QStringList{U("status:"), U(u8"status:設定する歌詞がありません。")}));
  EXPECT_TRUE(TrackLyrics().endsWith(kTitle));
}

TEST_F(CompletionActionsTest, UnknownSitesFollowTheCheckBoxCaption) {
  server_.Route("/song", HttpReply::Page("<html><body><div>the words of an unknown site</div></body></html>"));
  modPrefs::copy_autoExec = true;
  modPrefs::other_accessibility = true;
  for (const bool disable : {true, false}) {
    SCOPED_TRACE(disable);
    modPrefs::other_disableAutoExecOnUnknownSite = disable;
    outputs_.calls.clear();
    App::DebugEventBuffer.clear();
    downloader_.AddQueue(Page("/song"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(downloader_.Record()->Ready);
    EXPECT_EQ(downloader_.Record()->InternalSource, QStringLiteral("unknown"));
    EXPECT_EQ(outputs_.calls, disable ? QStringList{} : QStringList{U("copy")});
    // The completion sound is asked for either way; there is none here.
    EXPECT_TRUE(App::DebugEventBuffer.contains(
        QStringLiteral("Error: donwload complete sound is not availbale on this environment")));
  }
}

TEST_F(CompletionActionsTest, NoActionForARecordThatIsNotReadyOrHasNoLyricsNorWithNoOutputs) {
  modPrefs::copy_autoExec = true;
  modPrefs::other_accessibility = true;
  qint64 sounds = 0;
  LyricsDownloader::CompletionSound = [&sounds] { return ++sounds > 0; };
  Lyrics record = Record(QStringLiteral("words"));
  record.Ready = false;
  downloader_.DownloadCompleted(record);
  record.Ready = true;
  record.LyricsText = QStringLiteral("  ");
  downloader_.DownloadCompleted(record);
  EXPECT_TRUE(outputs_.calls.isEmpty());
  EXPECT_EQ(sounds, 2);

  record.LyricsText = QStringLiteral("words");
  downloader_.DownloadCompleted(record);
  EXPECT_EQ(outputs_.calls, QStringList{U("copy")});
  // With no window registered the actions have nowhere to go; the sound still plays.
  DownloadOutputs::Register({});
  downloader_.DownloadCompleted(record);
  EXPECT_EQ(outputs_.calls, QStringList{U("copy")});
  EXPECT_EQ(sounds, 4);
  LyricsDownloader::CompletionSound = nullptr;
}

// A download's automatic write into a track that cannot carry lyrics: when cooperation decided on the
// write, the status line says why, so that following the player never stops at a box; the write every
// download gets shows the box, whether the search window's toggle is on or not.
TEST_F(CompletionActionsTest, ATrackThatCannotCarryLyricsGetsTheBoxUnlessCooperationDecidedTheWrite) {
  RouteTwoPhaseSite();
  modPrefs::itunes_autoExec = true;
  modPrefs::itunes_confirmBeforeApplying = false;
  player_->SetTrack(QStringLiteral("Playing"),
                    Track(QStringLiteral("Song"), QStringLiteral("http://radio.example/live")));
  // The bridge has heard of the new track before the download starts for it.
  modiTunes::CheckiTunesStatus();
  ASSERT_TRUE(testsupport::WaitUntil([] { return !modiTunes::Asking(); }));
  dialogs_.Expect(U(u8"《Song》には歌詞が設定できません。"));
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(WaitIdle(30000));
  EXPECT_EQ(dialogs_.Pending(), 0);
  EXPECT_TRUE(dialogs_.Shown().last().message.contains(
      U(u8"このコンピュータ上のファイルではない曲には歌詞を設定できません。")));

  // The toggle on, but not cooperation's own write: the write is every download's, and so is the box.
  ASSERT_TRUE(CooperationOn());
  modPrefs::itunes_autoExecSync = false;
  dialogs_.Expect(U(u8"《Song》には歌詞が設定できません。"));
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(WaitIdle(30000));
  EXPECT_EQ(dialogs_.Pending(), 0);

  modPrefs::itunes_autoExecSync = true;
  const qsizetype boxes = dialogs_.Shown().size();
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(WaitIdle(30000));
  EXPECT_EQ(dialogs_.Shown().size(), boxes);
  EXPECT_EQ(outputs_.statusLine, U(u8"Song には歌詞を設定できません（このコンピュータ上のファイルではありません）"));
}

TEST_F(CompletionActionsTest, CooperationDecidesThePlayerStep) {
  modPrefs::itunes_confirmBeforeApplying = false;
  modPrefs::print_autoExec = true;
  const Lyrics record = Record(QStringLiteral("words"));  // no download here was for a track

  // Cooperation on, the player stopped: nothing is written, printing still follows.
  ASSERT_TRUE(CooperationOn());
  player_->SetPlaybackStatus(QStringLiteral("Stopped"));
  ASSERT_TRUE(testsupport::WaitUntil([] { return modiTunes::Status && modiTunes::Status->PlayerStatus == 0; }));
  downloader_.DownloadCompleted(record);
  EXPECT_TRUE(
      App::DebugEventBuffer.contains(QStringLiteral("Checkpoint: Skip applying lyrics to iTunes; not playing")));
  EXPECT_EQ(TrackLyrics(), QString());
  EXPECT_EQ(outputs_.calls, QStringList{U("print")});

  // Paused counts as playing; itunes_autoExec is not consulted.
  modPrefs::print_autoExec = false;
  player_->SetPlaybackStatus(QStringLiteral("Paused"));
  ASSERT_TRUE(testsupport::WaitUntil([] { return modiTunes::Status && modiTunes::Status->PlayerStatus == 2; }));
  downloader_.DownloadCompleted(record);
  EXPECT_EQ(TrackLyrics(), QStringLiteral("words"));
  EXPECT_EQ(outputs_.statusLine, U(u8"歌詞を設定しました"));
}

// A download started for the player's track writes only into that track, even when the player has
// moved on by the time the lyrics arrive; the status line says so and no box waits.
TEST_F(CompletionActionsTest, ADownloadForAPlayerTrackWritesOnlyIntoThatTrack) {
  modPrefs::itunes_confirmBeforeApplying = false;
  RouteTwoPhaseSite(0, 800);
  ASSERT_TRUE(CooperationOn());
  downloader_.AddQueue(TwoPhasePage(), modiTunes::PlayingTrack());
  ASSERT_TRUE(WaitRequests(1));

  const QString other =
      audio::WriteFile(dir_.path(), QStringLiteral("other.mp3"),
                       audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Other"))}}, 32) + audio::MpegAudio());
  const QString otherUrl = QUrl::fromLocalFile(other).toString();
  player_->SetTrack(QStringLiteral("Playing"), Track(QStringLiteral("Other"), otherUrl, QStringLiteral("/t/2")));
  ASSERT_TRUE(testsupport::WaitUntil([] { return modiTunes::Status && modiTunes::Status->Title == u"Other"; }));

  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(dialogs_.Shown().isEmpty());
  EXPECT_EQ(trackfile::TagLibLyricsStore().Read(otherUrl).lyrics, QString());
  EXPECT_EQ(TrackLyrics(), QString());
  EXPECT_EQ(outputs_.statusLine, U(u8"《Song》の再生が終了しているため、歌詞を設定しませんでした"));

  // Found by a keyword search, not for a track: written only when its title is the playing track's.
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(trackfile::TagLibLyricsStore().Read(otherUrl).lyrics, QString());
  EXPECT_EQ(outputs_.statusLine,
            U(u8"《夜明けのプロトコル～》は再生中の《Other》の歌詞ではないため、設定しませんでした"));
  EXPECT_TRUE(dialogs_.Shown().isEmpty());

  // The same title by another artist: not written either.
  QVariantMap sameTitle = Track(kTitle, otherUrl, QStringLiteral("/t/3"));
  player_->SetTrack(QStringLiteral("Playing"), sameTitle);
  ASSERT_TRUE(testsupport::WaitUntil([] { return modiTunes::Status && modiTunes::Status->Title == kTitle; }));
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(trackfile::TagLibLyricsStore().Read(otherUrl).lyrics, QString());
  EXPECT_EQ(outputs_.statusLine,
            U(u8"《夜明けのプロトコル～》（架空バンド）は再生中の《夜明けのプロトコル～》（Singer）とは歌手が違うため、"
              u8"設定しませんでした"));
  EXPECT_TRUE(App::DebugEventBuffer.contains(
      U(u8"Checkpoint: SetLyrics: the lyrics are of another song: 夜明けのプロトコル～ / 架空バンド")));

  // The same song, its title written with the wave dash and its artist with a blank after it: written.
  sameTitle.insert(QStringLiteral("xesam:title"), U(u8"夜明けのプロトコル〜"));
  sameTitle.insert(QStringLiteral("xesam:artist"), QStringList{kArtist + u' '});
  player_->SetTrack(QStringLiteral("Playing"), sameTitle);
  ASSERT_TRUE(testsupport::WaitUntil([] { return modiTunes::Status && modiTunes::Status->Title != kTitle; }));
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(trackfile::TagLibLyricsStore().Read(otherUrl).lyrics.isEmpty());
  EXPECT_EQ(outputs_.statusLine, U(u8"歌詞を設定しました"));
  EXPECT_TRUE(dialogs_.Shown().isEmpty());
}

// A download's write onto a full disk: the box and the status line say which folder's disk is full,
// never that the player does not answer, and the track is as it was.
TEST_F(CompletionActionsTest, AWriteOntoAFullDiskSaysSoAndLeavesTheTrack) {
  if (::geteuid() != 0) GTEST_SKIP() << "a small disk of its own needs the administrator";
  const QString disk = dir_.filePath(QStringLiteral("disk"));
  testsupport::SmallDisk small(disk, "1m");
  ASSERT_TRUE(small.Mounted());
  const QByteArray song =
      audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Song"))}}, 0) + audio::MpegAudio().repeated(120);
  const QString file = audio::WriteFile(disk, QStringLiteral("track.mp3"), song);
  small.Fill();
  trackUrl_ = QUrl::fromLocalFile(file).toString();
  player_->SetTrack(QStringLiteral("Playing"), Track(QStringLiteral("Song"), trackUrl_, QStringLiteral("/t/full")));
  modiTunes::CheckiTunesStatus();
  ASSERT_TRUE(testsupport::WaitUntil([] { return !modiTunes::Asking(); }));
  RouteTwoPhaseSite();
  modPrefs::itunes_autoExec = true;
  modPrefs::itunes_confirmBeforeApplying = false;
  dialogs_.Expect(U(u8"《Song》に歌詞を設定できませんでした。"));
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(WaitIdle(30000));
  EXPECT_EQ(dialogs_.Pending(), 0);
  const QString box = dialogs_.Shown().last().Text();
  EXPECT_TRUE(box.contains(U(u8"次のフォルダのあるディスクの空き容量が足りません：") + disk)) << box.toStdString();
  EXPECT_TRUE(box.contains(U(u8"曲のファイルは元のままです。")));
  EXPECT_FALSE(box.contains(U(u8"応答していない")));
  EXPECT_EQ(outputs_.statusLine,
            U(u8"歌詞を設定できませんでした（") + disk + U(u8" のディスクの空き容量が足りません）"));
  EXPECT_TRUE(audio::ReadFile(file) == song);
}

}  // namespace
