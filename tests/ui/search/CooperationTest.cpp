// Following the player end to end on loopback: a fake MPRIS player on a private bus, the anime-song
// engine answered by the fixture server, the winner downloaded by the main window's queue and its
// lyrics written into the playing track's file, read back from the tags. Also the track-title
// simplification and the D-Bus requests that reach the window.

#include <QCheckBox>
#include <QDBusConnection>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <utility>

#include "SearchWindowFixture.h"
#include "app/AppleEvent.h"
#include "controls/LyricsField.h"
#include "controls/MetalFloor.h"
#include "controls/QVSearchField.h"
#include "controls/SegmentedButton.h"
#include "controls/TogglePushButton.h"
#include "platform/MprisClient.h"
#include "player/modiTunes.h"
#include "search/SearchWindowLink.h"
#include "sites/Lyrics.h"
#include "support/AudioFixtures.h"
#include "support/FakeMprisPlayer.h"
#include "support/HttpFixtureServer.h"
#include "support/LaunchablePlayer.h"
#include "support/MisbehavingProxy.h"
#include "support/PrivateBus.h"
#include "support/ServiceSettingsOverride.h"
#include "support/Wait.h"
#include "trackfile/TrackFile.h"

namespace searchwindowtest {
namespace {

using testsupport::HttpReply;

class CooperationTest : public SearchWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.IsUp());
    modiTunes::Reset();
    modiTunes::SetPlatform(nullptr, nullptr);
    modiTunes::Timings = {40, 120, 240, 2000};
    SearchWindowTest::SetUp();
    modPrefs::search_useExtraEngine = false;
    modPrefs::search_useMirel = true;
    modPrefs::itunes_confirmBeforeApplying = false;
    modPrefs::itunes_overwrite = 0;
    modPrefs::other_disableAutoExecOnUnknownSite = false;  // the fixture pages are of no known site
    player = std::make_unique<testsupport::FakeMprisPlayer>(bus);
    modiTunes::Initialize();
    // The bridge asks the players in the background; their first answers are in before the test goes on.
    ASSERT_TRUE(testsupport::WaitUntil([] { return !modiTunes::Asking(); }));
    main->QueueProcessor()->start();
  }
  void TearDown() override {
    if (winSearch* w = winSearch::existing()) w->iTunesCooperation(false);
    SearchWindowTest::TearDown();
    modiTunes::Reset();
    modiTunes::SetPlatform(nullptr, nullptr);
    modiTunes::SearchWindow = {};
  }

  // An MP3 file with the given lyrics; answers its file: address.
  QString Mp3(const QString& name, const QString& lyrics = QString()) {
    using namespace testsupport::audio;
    QList<Id3Frame> frames{{"TIT2", Id3Text(QStringLiteral("Song"))}};
    if (!lyrics.isEmpty()) frames.append({"USLT", Id3Lyrics(lyrics)});
    return QUrl::fromLocalFile(WriteFile(dir.path(), name, Id3Tag(3, frames, 32) + MpegAudio())).toString();
  }
  static QString FileLyrics(const QString& url) { return trackfile::TagLibLyricsStore().Read(url).lyrics; }
  void Play(const QString& title, const QString& artist, const QString& url, const QString& id) {
    player->SetTrack(QStringLiteral("Playing"), {{QStringLiteral("xesam:title"), title},
                                                 {QStringLiteral("xesam:artist"), QStringList{artist}},
                                                 {QStringLiteral("mpris:trackid"), id},
                                                 {QStringLiteral("xesam:url"), url}});
  }
  // The anime-song engine answers one hit, the page of which holds the lyrics.
  void ServeOneHit(const QByteArray& title, const QByteArray& artist, int delayMs = 0) {
    HttpReply answer =
        HttpReply::Page("<TITLE>" + title + "</TITLE><ARTIST>" + U("歌：").toUtf8() + artist + "</ARTIST><URL>" +
                        server.Url(QStringLiteral("/lyrics/1.html")).toUtf8() + "</URL><!-- Result -->");
    if (delayMs) answer.Delay(delayMs);
    server.Route("/quavero/2.3/search", answer);
    server.Route("/lyrics/1.html", HttpReply::Page("<html><head><title>" + title +
                                                   "</title></head><body><div>rain falls<br>on the town<br>"
                                                   "all night long</div></body></html>"));
  }
  qint64 SearchRequests() const {
    qint64 n = 0;
    for (const auto& request : server.Requests()) n += request.target.startsWith("/quavero/2.3/search");
    return n;
  }
  void SwitchOnByClick() {
    window->show();
    QTest::mouseClick(window->iTunesSyncButton()->Segment(0), Qt::LeftButton);
  }

  testsupport::PrivateBus bus;
  std::unique_ptr<testsupport::FakeMprisPlayer> player;
  testsupport::HttpFixtureServer server;
  testsupport::ServiceSettingsOverride settings{"[maker]\nanime_song_search=" + server.Url(QString()).toUtf8() + "\n"};
  QTemporaryDir dir;
};

TEST_F(CooperationTest, ANewTrackIsSearchedAndTheWinnersLyricsLandInItsFile) {
  const QString song = Mp3(QStringLiteral("rain.mp3"));
  ServeOneHit("Rain", "ABC");
  Play(QStringLiteral("Rain (Live)"), QStringLiteral("ABC"), song, QStringLiteral("/org/fake/track/1"));
  modPrefs::itunes_searchPreprocess = true;

  SwitchOnByClick();
  ASSERT_TRUE(window->iTunesSyncButton()->Value());
  EXPECT_TRUE(window->iTunesSyncSearchEnable()->isEnabled());
  // The fields take the simplified title; the lyrics land in the file of the track that was searched for.
  ASSERT_TRUE(WaitUntil([&] { return window->FieldTitle()->text() == QStringLiteral("Rain"); }, 5000));
  EXPECT_EQ(window->FieldArtist()->text(), QStringLiteral("ABC"));
  ASSERT_TRUE(WaitUntil([&] { return FileLyrics(song).contains(QStringLiteral("on the town")); }, 20000))
      << main->StatusLine().toStdString() << "|" << App::DebugEventBuffer.join(u'\n').toStdString() << "|"
      << main->MainLyrics()->LyricsData->LyricsText.toStdString() << "|" << main->LastURL.toStdString();
  EXPECT_EQ(SearchRequests(), 1);
  // The same track on later ticks is left alone.
  QTest::qWait(1500);
  EXPECT_EQ(SearchRequests(), 1);

  // Switching off by the toggle stops the timer and disables the boxes.
  QTest::mouseClick(window->iTunesSyncButton()->Segment(0), Qt::LeftButton);
  EXPECT_FALSE(window->iTunesUpdate()->isActive());
  EXPECT_FALSE(window->iTunesSyncSearchEnable()->isEnabled());
  EXPECT_TRUE(main->StatusLine().endsWith(U(" 連携を終了しました")));
}

TEST_F(CooperationTest, ATrackChangeDuringTheSearchWritesNothingIntoTheNewTrack) {
  const QString first = Mp3(QStringLiteral("first.mp3"));
  const QString second = Mp3(QStringLiteral("second.mp3"), QStringLiteral("old words"));
  ServeOneHit("Rain", "ABC", 2500);
  Play(QStringLiteral("Rain"), QStringLiteral("ABC"), first, QStringLiteral("/org/fake/track/1"));
  SwitchOnByClick();
  ASSERT_TRUE(WaitUntil([&] { return window->IsSearching(); }, 5000));

  // The player moves on to a track that already has lyrics: that track is skipped, the search for the
  // first one is given up, and neither file changes.
  Play(QStringLiteral("Snow"), QStringLiteral("XYZ"), second, QStringLiteral("/org/fake/track/2"));
  ASSERT_TRUE(WaitUntil([&] { return window->FieldTitle()->text() == QStringLiteral("Snow"); }, 5000));
  EXPECT_FALSE(window->IsSearching());
  EXPECT_EQ(main->StatusLine(), U("検索: Snow には既に歌詞が設定されています"));
  // The main window shows what the track holds.
  EXPECT_EQ(main->MainLyrics()->LyricsData->LyricsText, QStringLiteral("old words"));
  EXPECT_EQ(main->MainLyrics()->LyricsData->Credit, U("アーティスト　XYZ"));
  QTest::qWait(4000);
  EXPECT_EQ(FileLyrics(second), QStringLiteral("old words"));
  EXPECT_EQ(FileLyrics(first), QString());
  EXPECT_TRUE(main->PendingDownloads().isEmpty());
}

TEST_F(CooperationTest, APageFetchedForATrackIsNeverWrittenIntoTheNextOneAndNoBoxHoldsTheQueue) {
  const QString first = Mp3(QStringLiteral("first.mp3"));
  const QString second = Mp3(QStringLiteral("second.mp3"));
  ServeOneHit("Rain", "ABC");
  server.Route("/lyrics/1.html", HttpReply::Page("<html><head><title>Rain</title></head><body><div>rain falls<br>"
                                                 "on the town</div></body></html>")
                                     .Delay(2500));
  server.Route("/lyrics/2.html",
               HttpReply::Page("<html><head><title>Other</title></head><body><div>next words</div></body></html>"));
  Play(QStringLiteral("Rain"), QStringLiteral("ABC"), first, QStringLiteral("/org/fake/track/1"));
  SwitchOnByClick();
  // The search for the first track ends and its winner's page is being fetched.
  ASSERT_TRUE(WaitUntil([&] { return main->IsDownloadInProgress() && !window->IsSearching(); }, 5000));

  // The player moves on (no search for the new track) before the page arrives: the page found for the
  // track it left goes, as its search would, and the new track's own record shows.
  modPrefs::system_iTunesSyncSearchEnable = false;
  Play(QStringLiteral("Snow"), QStringLiteral("XYZ"), second, QStringLiteral("/org/fake/track/2"));
  ASSERT_TRUE(WaitUntil([&] { return window->FieldTitle()->text() == QStringLiteral("Snow"); }, 5000));
  EXPECT_FALSE(main->IsDownloadInProgress());
  EXPECT_EQ(main->MainLyrics()->LyricsData->Title, QStringLiteral("Snow"));
  QTest::qWait(3000);  // past the time the page would have come
  EXPECT_FALSE(main->MainLyrics()->LyricsData->LyricsText.contains(U("on the town")));
  // Nobody answers a box, and the queue still runs.
  main->AddQueue(server.Url(QStringLiteral("/lyrics/2.html")));
  ASSERT_TRUE(WaitUntil([&] { return main->MainLyrics()->LyricsData->LyricsText.contains(U("next words")); }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return !main->IsDownloadInProgress(); }, 5000));
  EXPECT_TRUE(dialogs.Shown().isEmpty());
  EXPECT_EQ(FileLyrics(second), QString());
  EXPECT_EQ(FileLyrics(first), QString());
}

TEST_F(CooperationTest, ATrackWhoseFileWentAwayOrTurnedReadOnlyGetsTheReasonOnTheStatusLine) {
  const struct {
    const char* what;
    std::function<void(const QString& path)> change;
    QString reason;
  } rows[] = {
      {"deleted", [](const QString& path) { QFile::remove(path); }, U("（曲のファイルが見つかりません）")},
      {"read-only", [](const QString& path) { QFile::setPermissions(path, QFile::ReadOwner); },
       U("（曲のファイルは読み込み専用です）")},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ServeOneHit("Rain", "ABC");
    server.Route("/lyrics/1.html", HttpReply::Page("<html><head><title>Rain</title></head><body><div>rain falls<br>"
                                                   "on the town</div></body></html>")
                                       .Delay(2000));
    const QString song = Mp3(QStringLiteral("rain%1.mp3").arg(++n));
    Play(QStringLiteral("Rain"), QStringLiteral("ABC"), song, QStringLiteral("/org/fake/track/%1").arg(n));
    if (!window->iTunesSyncButton()->Value()) SwitchOnByClick();
    // While the winner's page downloads, the track's file goes away or can no longer be written.
    ASSERT_TRUE(WaitUntil([&] { return main->IsDownloadInProgress(); }, 5000));
    row.change(QUrl(song).toLocalFile());
    ASSERT_TRUE(WaitUntil([&] { return !main->IsDownloadInProgress(); }, 10000));
    EXPECT_EQ(main->StatusLine(), U("Rain には歌詞を設定できません") + row.reason);
    EXPECT_TRUE(dialogs.Shown().isEmpty());
  }
}

TEST_F(CooperationTest, ATrackWithLyricsIsSearchedWhenTheSkipOptionIsOff) {
  const QString song = Mp3(QStringLiteral("song.mp3"), QStringLiteral("old words"));
  ServeOneHit("Rain", "ABC");
  modPrefs::itunes_skipSongsWithLyrics = false;
  modPrefs::itunes_overwrite = 1;  // replace without asking
  Play(QStringLiteral("Rain"), QStringLiteral("ABC"), song, QStringLiteral("/org/fake/track/1"));
  SwitchOnByClick();
  ASSERT_TRUE(WaitUntil([&] { return SearchRequests() == 1; }, 5000));
  // Its lyrics are replaced by the winner's; the download has ended before the status line is read below.
  ASSERT_TRUE(WaitUntil([&] { return FileLyrics(song).contains(QStringLiteral("on the town")); }, 20000));
  ASSERT_TRUE(WaitUntil([&] { return !main->IsDownloadInProgress(); }, 5000));

  // With automatic search off the status line says so and nothing is searched.
  // Unticking the box disables continuous mode; switching again handles the playing track anew.
  QTest::mouseClick(window->iTunesSyncSearchEnable(), Qt::LeftButton);
  EXPECT_FALSE(modPrefs::system_iTunesSyncSearchEnable);
  EXPECT_FALSE(window->iTunesAutoSkipMode()->isEnabled());
  window->iTunesCooperation(false);
  window->iTunesCooperation(true);
  ASSERT_TRUE(
      WaitUntil([&] { return main->StatusLine() == U("検索: Rain には歌詞がありません (自動検索オフ)"); }, 5000));
  EXPECT_EQ(SearchRequests(), 1);
}

TEST_F(CooperationTest, ContinuousModeMovesOnFromATrackThatCannotHoldLyrics) {
  ServeOneHit("Rain", "ABC");
  // A stream: no file to hold lyrics.
  Play(QStringLiteral("Radio"), QStringLiteral("Station"), QStringLiteral("http://radio.test/stream"),
       QStringLiteral("/org/fake/track/9"));
  modPrefs::system_iTunesSyncAutoSkipMode = true;
  delete winSearch::existing();
  window = winSearch::instance();
  SwitchOnByClick();
  EXPECT_TRUE(window->iTunesAutoSkipMode()->isChecked() && window->iTunesAutoSkipMode()->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return player->Calls().contains(QStringLiteral("Next")); }, 5000));
  EXPECT_EQ(main->StatusLine(),
            U("検索: Radio には歌詞を設定できません（このコンピュータ上のファイルではありません）"));
  EXPECT_EQ(SearchRequests(), 0);
  // The previous/next buttons work the player whether cooperation is on or not.
  player->ClearCalls();
  QTest::mouseClick(window->iTunesTrackControl()->Segment(0), Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return player->Calls().contains(QStringLiteral("Previous")); }, 5000));
}

TEST_F(CooperationTest, ATrackWhoseFileIsNotWhatItsNameSaysIsSkippedWithTheReason) {
  ServeOneHit("Rain", "ABC");
  const QByteArray wave = QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(4096, '\x11');
  const QString renamed = testsupport::audio::WriteFile(dir.path(), QStringLiteral("rain.mp3"), wave);
  Play(QStringLiteral("Rain"), QStringLiteral("ABC"), QUrl::fromLocalFile(renamed).toString(),
       QStringLiteral("/org/fake/track/1"));
  SwitchOnByClick();
  EXPECT_TRUE(WaitUntil(
      [&] {
        return main->StatusLine() == U("検索: Rain には歌詞を設定できません（曲のファイルの先頭が形式と一致しません）");
      },
      5000))
      << main->StatusLine().toStdString();
  EXPECT_EQ(SearchRequests(), 0);
}

// A file whose own structure keeps lyrics out is told when its tags are read, before any search, with
// what the problem is (the status line begins with what each row says); with the skip option off the
// winner is fetched and the write refused on the status line. No box waits for anyone.
TEST_F(CooperationTest, AFilesOwnProblemIsNamedOnTheStatusLineWithoutABox) {
  using testsupport::audio::Shape;
  ServeOneHit("Rain", "ABC");
  const struct {
    Shape shape;
    bool skip;  // itunes_skipUnsupportedSongs
    QString said;
  } rows[] = {
      {Shape::SpeexTwoStreams, true,
       U("検索: Rain には歌詞を設定できません（曲のファイルに複数のストリームがあります）")},
      {Shape::Mp4NoMediaData, true, U("検索: Rain には歌詞を設定できません（曲のファイルに音声データがありません）")},
      // What names the problem is in the user's language: English here.
      {Shape::FlacUnparsable, true,
       U("検索: Rain には歌詞を設定できません（曲のファイルの構造が壊れているため読み込めません：the FLAC comment "
         "block at byte 42 declares 40 bytes, which its contents do not fill exactly）")},
      {Shape::Id3v22, false,
       U("Rain には歌詞を設定できません（曲のファイルのタグを書き換えられません：the ID3v2.2 tag holds frames "
         "that no later version has a form for: CRM）")},
      // The bytes these name are where ffmpeg's files have them.
      {Shape::WmaEmptyExtendedContent, true,
       U("検索: Rain には歌詞を設定できません（曲のファイルの構造が壊れているため読み込めません：the ASF extended "
         "content description object at byte ")},
      {Shape::M4bChunksPastMediaData, true,
       U("検索: Rain には歌詞を設定できません（曲のファイルの構造が壊れているため読み込めません：a chunk of the MP4 "
         "sample table lies at byte ")},
      {Shape::OggCutInHeaders, true,
       U("検索: Rain には歌詞を設定できません（曲のファイルの構造が壊れているため読み込めません：the Ogg stream ends "
         "within its header packets at byte 47）")},
  };
  int n = 0;
  for (const auto& row : rows) {
    const testsupport::audio::ShapedFile file = testsupport::audio::Shaped(row.shape);
    SCOPED_TRACE(file.name);
    modPrefs::itunes_skipUnsupportedSongs = row.skip;
    const qint64 searched = SearchRequests();
    const QString path = testsupport::audio::WriteFile(dir.path(), QString::fromLatin1(file.fileName), file.bytes);
    Play(QStringLiteral("Rain"), QStringLiteral("ABC"), QUrl::fromLocalFile(path).toString(),
         QStringLiteral("/org/fake/track/shape%1").arg(++n));
    if (!window->iTunesSyncButton()->Value()) SwitchOnByClick();
    EXPECT_TRUE(WaitUntil([&] { return main->StatusLine().startsWith(row.said); }, 20000))
        << main->StatusLine().toStdString();
    EXPECT_EQ(SearchRequests() - searched, row.skip ? 0 : 1);
    EXPECT_TRUE(dialogs.Shown().isEmpty());
    EXPECT_TRUE(testsupport::audio::ReadFile(path) == file.bytes);
  }
}

// Switched on with the player installed for D-Bus activation but not running: the player is launched,
// and the ticks wait for it without a box, until it comes or the time a player needs has passed. The
// status line names the player being started, and says that cooperation began only once the player is
// there, by the name it gives; one that never comes is never said to have begun.
TEST_F(CooperationTest, APlayerOnItsWayIsWaitedForWithoutABoxUntilItComesOrItsTimeHasPassed) {
  player.reset();
  modPrefs::system_iTunesSyncSearchEnable = false;
  for (const bool comes : {true, false}) {
    SCOPED_TRACE(comes);
    modiTunes::Reset();
    modiTunes::Timings.launchLimitMaxMs = comes ? 30000 : 2500;
    // Slower to come than a tick or two; one that never comes, the other time.
    testsupport::LaunchablePlayer launched(bus, comes ? 2200 : 600000, QStringLiteral("Playing"),
                                           {{QStringLiteral("xesam:title"), QStringLiteral("Rain")},
                                            {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("ABC")}},
                                            {QStringLiteral("mpris:trackid"), QStringLiteral("/org/fake/1")},
                                            {QStringLiteral("xesam:url"), Mp3(QStringLiteral("a.mp3"))}});
    modiTunes::Initialize();
    ASSERT_TRUE(WaitUntil([] { return !modiTunes::Asking(); }));
    if (!comes) dialogs.Expect(U("launchedは起動していますが、MPRISに対応していないため連携できません。"));
    QStringList lines;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (lines.isEmpty() || lines.last() != main->StatusLine()) lines << main->StatusLine();
    });
    look.start(5);
    SwitchOnByClick();
    if (comes) {
      ASSERT_TRUE(WaitUntil([&] { return window->FieldTitle()->text() == QStringLiteral("Rain"); }, 10000));
      EXPECT_TRUE(window->iTunesSyncButton()->Value());
      EXPECT_TRUE(dialogs.Shown().isEmpty());
      lines.removeAll(QString());
      EXPECT_EQ(lines.mid(0, 2),
                QStringList({U(u8"launched を起動しています..."), U(u8"Fake Player 連携を開始しました")}));
      window->iTunesCooperation(false);
      continue;
    }
    // One box once the time has passed, and cooperation off.
    ASSERT_TRUE(WaitUntil([&] { return !window->iTunesSyncButton()->Value(); }, 10000));
    EXPECT_GE(launched.Launches(), 1);
    QTest::qWait(1500);
    EXPECT_EQ(dialogs.Pending(), 0);
    EXPECT_EQ(dialogs.Shown().size(), 1);
    EXPECT_FALSE(lines.join(u'\n').contains(U(u8"連携を開始しました"))) << lines.join(u'\n').toStdString();
  }
}

// Two players on the bus: the one that plays is followed, the one in use is kept while it plays or while
// no other does, and the status line says when another is followed. The ticks are made one at a time.
// A search cooperation starts waits on no box and says its real cause on the status line; a track that
// names no title yet (a player just started or restarted) is not searched until it does.
TEST_F(CooperationTest, ACooperationSearchWaitsOnNoBoxAndATrackWithoutATitleIsNotSearched) {
  ServeOneHit("Rain", "ABC");
  player->SetTrack(QStringLiteral("Playing"), {{QStringLiteral("mpris:trackid"), QStringLiteral("/org/fake/track/0")}});
  SwitchOnByClick();
  QTest::qWait(1500);
  EXPECT_EQ(SearchRequests(), 0);
  EXPECT_FALSE(window->IsSearching());
  EXPECT_TRUE(window->FieldTitle()->text().isEmpty());

  // Its title comes: it is taken up then. Only a site for Latin keywords is chosen: none starts for
  // these, and the line says so, with no box.
  modPrefs::search_useMirel = false;
  modPrefs::search_useLyricsSearchEngine = true;
  Play(U("雨"), U("歌手"), Mp3(QStringLiteral("ame.mp3")), QStringLiteral("/org/fake/track/1"));
  ASSERT_TRUE(WaitUntil([&] { return window->FieldTitle()->text() == U("雨"); }, 5000));
  ASSERT_TRUE(WaitUntil(
      [&] { return main->StatusLine().startsWith(U("検索: 雨 を検索できるサイトがありませんでした")); }, 5000))
      << main->StatusLine().toStdString();
  // No site chosen at all: the line again.
  modPrefs::search_useLyricsSearchEngine = false;
  Play(U("雪"), U("歌手"), Mp3(QStringLiteral("yuki.mp3")), QStringLiteral("/org/fake/track/2"));
  ASSERT_TRUE(WaitUntil(
      [&] { return main->StatusLine() == U("検索: 雪 は検索サイトが 1 つも選択されていないため、検索しませんでした"); },
      5000))
      << main->StatusLine().toStdString();
  EXPECT_TRUE(dialogs.Shown().isEmpty());
  EXPECT_TRUE(window->iTunesSyncButton()->Value());
}

// Lyrics cooperation fetched for a track, downloaded after the player went (it quit while the page was
// on its way): the status line names the track they were not written into, as it does after a switch.
TEST_F(CooperationTest, LyricsDownloadedAfterThePlayerWentAreToldAsNotWritten) {
  const QString song = Mp3(QStringLiteral("rain.mp3"));
  ServeOneHit("Rain", "ABC");
  server.Route("/lyrics/1.html", HttpReply::Page("<html><head><title>Rain</title></head><body><div>rain falls<br>"
                                                 "on the town<br>all night long</div></body></html>")
                                     .Delay(1500));
  Play(QStringLiteral("Rain"), QStringLiteral("ABC"), song, QStringLiteral("/org/fake/track/1"));
  SwitchOnByClick();
  ASSERT_TRUE(WaitUntil([&] { return main->IsDownloadInProgress(); }, 10000));
  player.reset();  // it quits while the page is on its way
  ASSERT_TRUE(WaitUntil([&] { return main->StatusLine().endsWith(U("《Rain》に歌詞を設定しませんでした")); }, 10000))
      << main->StatusLine().toStdString();
  EXPECT_TRUE(FileLyrics(song).isEmpty());
  EXPECT_TRUE(dialogs.Shown().isEmpty());
}

TEST_F(CooperationTest, ThePlayerThatPlaysIsFollowedAndTheSwitchIsSaid) {
  server.Route("/quavero/2.3/search", HttpReply::Page("<!-- Result -->"));  // found nothing
  testsupport::FakeMprisPlayer other(bus, QStringLiteral("org.mpris.MediaPlayer2.other"),
                                     QStringLiteral("Other Player"));
  const QVariantMap snow{{QStringLiteral("xesam:title"), QStringLiteral("Snow")},
                         {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("XYZ")}},
                         {QStringLiteral("mpris:trackid"), QStringLiteral("/org/other/track/1")},
                         {QStringLiteral("xesam:url"), Mp3(QStringLiteral("snow.mp3"))}};
  other.SetTrack(QStringLiteral("Stopped"), snow);
  Play(QStringLiteral("Rain"), QStringLiteral("ABC"), Mp3(QStringLiteral("rain.mp3")),
       QStringLiteral("/org/fake/track/1"));
  const auto searchedFor = [&](const QByteArray& title) {
    for (const auto& request : server.Requests())
      if (request.target.startsWith("/quavero/2.3/search") &&
          request.target.contains(QByteArray("title=").append(title)))
        return true;
    return false;
  };
  // The bridge reads the player it follows now, with the given title and state, and its file.
  const auto reads = [](const QString& name, const QString& title, qint64 state) {
    return WaitUntil(
        [&] {
          const auto status = modiTunes::Status;
          return modiTunes::PlayerBusName == QStringLiteral("org.mpris.MediaPlayer2.") + name && status &&
                 status->Title == title && status->PlayerStatus == state &&
                 status->CannotCarryBecause != trackfile::NoLyricsBecause::Reading;
        },
        10000);
  };
  const auto tick = [&] { window->iTunesUpdate_Action(); };

  SwitchOnByClick();
  window->iTunesUpdate()->stop();
  ASSERT_TRUE(reads(QStringLiteral("fake"), QStringLiteral("Rain"), 1));
  tick();
  EXPECT_EQ(window->FieldTitle()->text(), QStringLiteral("Rain"));
  ASSERT_TRUE(WaitUntil([&] { return searchedFor("Rain") && !window->IsSearching(); }, 10000));

  // Paused with nothing else playing: nothing changes.
  player->SetPlaybackStatus(QStringLiteral("Paused"));
  ASSERT_TRUE(reads(QStringLiteral("fake"), QStringLiteral("Rain"), 2));
  tick();
  EXPECT_EQ(main->StatusLine(), U("検索: 見つかりませんでした"));

  // The other one plays: it is followed, the status line says so, and its track is searched next.
  other.SetPlaybackStatus(QStringLiteral("Playing"));
  ASSERT_TRUE(reads(QStringLiteral("other"), QStringLiteral("Snow"), 1));
  tick();
  EXPECT_EQ(main->StatusLine(), U("Other Player 連携に切り替えました"));
  // The search window, which the user looks at, says so too.
  EXPECT_EQ(window->ResultCount()->Text(), U("Other Player 連携に切り替えました"));
  EXPECT_EQ(window->FieldTitle()->text(), QStringLiteral("Rain"));
  tick();
  EXPECT_EQ(window->FieldTitle()->text(), QStringLiteral("Snow"));
  ASSERT_TRUE(WaitUntil([&] { return searchedFor("Snow") && !window->IsSearching(); }, 10000));

  // Both paused: the one in use stays. The first plays again: it is followed again.
  other.SetPlaybackStatus(QStringLiteral("Paused"));
  ASSERT_TRUE(reads(QStringLiteral("other"), QStringLiteral("Snow"), 2));
  tick();
  EXPECT_EQ(main->StatusLine(), U("検索: 見つかりませんでした"));
  player->SetPlaybackStatus(QStringLiteral("Playing"));
  ASSERT_TRUE(reads(QStringLiteral("fake"), QStringLiteral("Rain"), 1));
  tick();
  EXPECT_EQ(main->StatusLine(), U("Fake Player 連携に切り替えました"));
  tick();
  EXPECT_EQ(window->FieldTitle()->text(), QStringLiteral("Rain"));
  ASSERT_TRUE(WaitUntil([&] { return !window->IsSearching(); }, 10000));

  // It takes a name for its instance and gives up the one it was followed by: the same player, so
  // nothing is said and nothing is searched again.
  const QString said = main->StatusLine();
  ASSERT_TRUE(player->AlsoHold(QStringLiteral("org.mpris.MediaPlayer2.fake.instance7")));
  player->GiveUp(QStringLiteral("org.mpris.MediaPlayer2.fake"));
  ASSERT_TRUE(reads(QStringLiteral("fake.instance7"), QStringLiteral("Rain"), 1));
  const qint64 searches = SearchRequests();
  tick();
  tick();
  EXPECT_EQ(main->StatusLine(), said);
  EXPECT_EQ(SearchRequests(), searches);
  EXPECT_TRUE(dialogs.Shown().isEmpty());
}

// With the network down, every engine fails for every track. A search the cooperation started waits on
// no box: the status line says that the search failed, how many sites and why, the debug log has each
// failure, and continuous mode does not take a search that no site answered for "nothing found": the
// player stays on its track. A site that answers with nothing is "nothing found" again, and it moves on.
TEST_F(CooperationTest, OfflineACooperationSearchTellsNoBoxAndThePlayerStaysOnItsTrack) {
  const QByteArray nowhere = "http://127.0.0.1:" + QByteArray::number(testsupport::ClosedPort());
  testsupport::ServiceSettingsOverride offline("[maker]\nanime_song_search=" + nowhere + "\n");
  modPrefs::search_useExtraEngine = true;
  modPrefs::x_zelvano_url = QString::fromLatin1(nowhere + "/quavero/03/");
  modPrefs::system_iTunesSyncAutoSkipMode = true;
  ASSERT_TRUE(modPrefs::itunes_nextTrackIfNoSearchResults && modPrefs::itunes_nextTrackIfAutoDetectFailed);
  delete winSearch::existing();
  window = winSearch::instance();
  const auto play = [&](const QString& title, int n) {
    Play(title, QStringLiteral("ABC"), Mp3(title + QStringLiteral(".mp3")),
         QStringLiteral("/org/fake/track/%1").arg(n));
  };
  const QString failed = U("検索: 失敗しました（2 サイトに接続できませんでした）：");
  play(QStringLiteral("Rain"), 1);
  SwitchOnByClick();
  ASSERT_TRUE(window->ContinuousMode());
  ASSERT_TRUE(WaitUntil([&] { return main->StatusLine().startsWith(failed); }, 15000))
      << main->StatusLine().toStdString();
  EXPECT_TRUE(main->StatusLine().contains(U("に接続できませんでした。"))) << main->StatusLine().toStdString();
  play(QStringLiteral("Snow"), 2);
  ASSERT_TRUE(WaitUntil(
      [&] { return window->FieldTitle()->text() == QStringLiteral("Snow") && main->StatusLine().startsWith(failed); },
      15000));
  QTest::qWait(500);
  EXPECT_TRUE(dialogs.Shown().isEmpty());
  EXPECT_FALSE(player->Calls().contains(QStringLiteral("Next")));
  EXPECT_GE(App::DebugEventBuffer.filter(U("の接続中にソケットエラー")).size(), 4)
      << App::DebugEventBuffer.join(u'\n').toStdString();

  // Back online, a site that finds nothing moves the player on.
  server.Route("/quavero/2.3/search", HttpReply::Page(""));
  modPrefs::search_useExtraEngine = false;
  testsupport::ServiceSettingsOverride online("[maker]\nanime_song_search=" + server.Url(QString()).toUtf8() + "\n");
  play(QStringLiteral("Hail"), 3);
  ASSERT_TRUE(WaitUntil([&] { return player->Calls().contains(QStringLiteral("Next")); }, 15000))
      << main->StatusLine().toStdString();
  EXPECT_TRUE(dialogs.Shown().isEmpty());
}

// Two sites failing for two causes: the status line names both, as the two boxes would outside
// cooperation, and the player stays. One site failing while the other finds nothing: the line says both,
// that one could not be searched and that the rest found nothing, and continuous mode moves on as for
// nothing found.
TEST_F(CooperationTest, ACooperationSearchNamesEveryCauseAndMovesOnOnlyWhereTheRestFoundNothing) {
  const QByteArray nowhere = "http://127.0.0.1:" + QByteArray::number(testsupport::ClosedPort());
  modPrefs::search_useExtraEngine = true;
  modPrefs::x_zelvano_url = QString::fromLatin1(nowhere + "/quavero/03/");
  modPrefs::system_iTunesSyncAutoSkipMode = true;
  ASSERT_TRUE(modPrefs::itunes_nextTrackIfNoSearchResults);
  delete winSearch::existing();
  window = winSearch::instance();
  const auto play = [&](const QString& title, int n) {
    Play(title, QStringLiteral("ABC"), Mp3(title + QStringLiteral(".mp3")),
         QStringLiteral("/org/fake/track/%1").arg(n));
  };
  server.Route("/quavero/2.3/search", HttpReply::Status(503));
  play(QStringLiteral("Rain"), 1);
  SwitchOnByClick();
  const QString failed = U("検索: 失敗しました（2 サイトを検索できませんでした）：");
  ASSERT_TRUE(WaitUntil([&] { return main->StatusLine().startsWith(failed); }, 15000))
      << main->StatusLine().toStdString();
  const QString line = main->StatusLine();
  EXPECT_TRUE(line.contains(U("Mirelune の検索中に HTTP 503 エラーが発生しました。"))) << line.toStdString();
  EXPECT_TRUE(line.contains(U("Quavero (Web) の接続中にソケットエラー（"))) << line.toStdString();
  EXPECT_FALSE(player->Calls().contains(QStringLiteral("Next")));

  server.Route("/quavero/2.3/search", HttpReply::Page(""));
  play(QStringLiteral("Snow"), 2);
  const QString partly =
      U("検索: 1 サイトに接続できませんでした。ほかのサイトでは見つかりませんでした：Quavero (Web) の接続中に");
  ASSERT_TRUE(WaitUntil([&] { return player->Calls().contains(QStringLiteral("Next")); }, 15000))
      << main->StatusLine().toStdString();
  EXPECT_TRUE(App::DebugEventBuffer.filter(QStringLiteral("Status: ") + partly).size() == 1)
      << App::DebugEventBuffer.join(u'\n').toStdString();
  EXPECT_TRUE(dialogs.Shown().isEmpty());
}

// Notes how the window stands while each box is up.
class BoxWatch : public testsupport::DialogScript {
 public:
  std::function<QString()> look;
  QStringList seen;
  QString ShowDialog(const modMsg::MessageDialog& dialog) override {
    seen << look();
    return DialogScript::ShowDialog(dialog);
  }
  qint64 ShowPlainBox(const modMsg::PlainBox& box) override {
    seen << look();
    return DialogScript::ShowPlainBox(box);
  }
};

// Switched on with no player to launch (none on the bus, none it can start and no desktop entry of one,
// the bus itself gone, or the player in use gone with nothing to start it from), cooperation ends
// before one box says why: the box, the status line and the toggle say the same, and no other box
// follows.
TEST_F(CooperationTest, SwitchedOnWithNoPlayerToLaunchCooperationEndsAndOneBoxSaysWhy) {
  platform::DBusMprisClient noBus([] { return QDBusConnection(QStringLiteral("no bus")); });
  const struct {
    const char* name;
    bool busGone;
    bool noBusAtAll;  // none from the start: a call on it would never be answered
    bool playerWasThere;
    QString box;
    QString answer;
  } cases[] = {
      {"no player", false, false, false, U(u8"が起動していません。"), QString()},
      {"the bus gone", true, false, false, U(u8"と連携できません。"), QString()},
      {"no bus at all", false, true, false, U(u8"と連携できません。"), QString()},
      {"the player gone, and nothing to start it from", false, false, true, U(u8"が起動していません。"), QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    modiTunes::Reset();
    modiTunes::SetPlatform(c.noBusAtAll ? &noBus : nullptr, nullptr);
    player.reset();
    if (c.playerWasThere) player = std::make_unique<testsupport::FakeMprisPlayer>(bus);
    modiTunes::Initialize();
    ASSERT_TRUE(WaitUntil([] { return !modiTunes::Asking(); }));
    if (c.playerWasThere) {
      ASSERT_FALSE(modiTunes::PlayerBusName.isEmpty());
      player.reset();
      modiTunes::CheckiTunesStatus();
      ASSERT_TRUE(WaitUntil([] { return !modiTunes::Asking(); }));
    }
    if (c.busGone) modiTunes::SetPlatform(&noBus, nullptr);
    BoxWatch boxes;
    boxes.look = [this]() -> QString {
      return QString(window->iTunesSyncButton()->Value() ? "on: " : "off: ") + main->StatusLine();
    };
    boxes.Expect(c.box, c.answer);
    SwitchOnByClick();
    ASSERT_TRUE(WaitUntil([&] { return boxes.Pending() == 0; }, 10000));
    const QString ended = modiTunes::ProductName() + U(u8" 連携を終了しました");
    EXPECT_EQ(boxes.seen, QStringList{U(u8"off: ") + ended});
    // Ticks would have come by now, had cooperation stayed on.
    QTest::qWait(1500);
    EXPECT_EQ(boxes.Shown().size(), 1);
    EXPECT_FALSE(window->iTunesSyncButton()->Value());
    EXPECT_EQ(main->StatusLine(), ended);
  }
  modiTunes::Reset();
  modiTunes::SetPlatform(nullptr, nullptr);
}

TEST_F(CooperationTest, BusRequestsSwitchCooperationAndSearch) {
  ServeOneHit("Rain", "ABC");
  Play(QStringLiteral("Rain"), QStringLiteral("ABC"), Mp3(QStringLiteral("a.mp3")), QStringLiteral("/org/fake/1"));
  winSearch::RegisterAccessor();
  const bool previous = App::AcceptAppleEvent;
  App::AcceptAppleEvent = true;
  const auto send = [](const QString& id, const QMap<QString, QString>& params = {}) {
    AppleEvent event;
    for (auto it = params.begin(); it != params.end(); ++it) event.Parameters.insert(it.key(), it.value());
    return App::Event_HandleAppleEvent(event, QStringLiteral("QVX!"), id);
  };
  // Answered at once, carried out right after.
  EXPECT_TRUE(send(QStringLiteral("iTC1")));
  EXPECT_TRUE(WaitUntil([&] { return window->iTunesSyncButton()->Value(); }, 2000));
  EXPECT_TRUE(send(QStringLiteral("iTC0")));
  EXPECT_TRUE(WaitUntil([&] { return !window->iTunesSyncButton()->Value(); }, 2000));
  window->hide();
  EXPECT_TRUE(send(QStringLiteral("srch"), {{QStringLiteral("kTtl"), QStringLiteral("Rain")},
                                            {QStringLiteral("kArt"), QStringLiteral("ABC")}}));
  EXPECT_TRUE(WaitUntil([&] { return window->isVisible(); }, 2000));
  EXPECT_EQ(window->FieldTitle()->text(), QStringLiteral("Rain"));
  ASSERT_TRUE(WaitUntil([&] { return SearchRequests() == 1; }, 5000));
  App::AcceptAppleEvent = previous;
  SearchWindowLink::Register({});
}

TEST(SearchOptimizationTest, SimplifiesTitlesAsTheWorkedExamplesSay) {
  const QPair<const char8_t*, const char8_t*> cases[] = {
      {u8"Morning Rain (Remix)", u8"Morning Rain"},
      {u8"夜の歌【Official】", u8"夜の歌"},
      {u8"Blue Sky ～空の歌～", u8"Blue Sky"},
      {u8"Title feat. X (Live)", u8"Title"},
      {u8"TITLE FEAT. X", u8"TITLE"},
      {u8"Hey! (2019 ver.)", u8"Hey!"},
      {u8"Tokyo 2020", u8"Tokyo"},
      {u8"Wait...", u8"Wait"},
      {u8"Wait…", u8"Wait"},
      {u8"Love？", u8"Love?"},
      {u8"春の　風", u8"春の 風"},
      {u8"", u8""},
      {u8"(Instrumental)", u8" "},
      {u8"   ", u8"   "},
      {u8"1999", u8"1999"},
      {u8"'1999", u8"'"},
      {u8"...", u8"..."},
      {u8" feat. Someone", u8" feat. Someone"},
      // Only a mark whose first occurrence is at the end is cut.
      {u8"Wait... for me...", u8"Wait... for me..."},
      {u8"Song....", u8"Song...."},
      {u8"a…", u8"a"},
      {u8"Song Title - 2011 Remaster", u8"Song Title -  Remaster"},
      {u8"A - B - C", u8"A  C"},
      {u8"Re-Birth - Live", u8"Re Live"},
      {u8"Best of 1990-2000", u8"Best of -"},
      {u8"Title (feat. A (B))", u8"Title )"},
      {u8"It's '19 now", u8"It's now"},
      {u8"Rock ’n’ Roll", u8"Rock ’n’ Roll"},
      {u8"Hello   World", u8"Hello  World"},
      {u8"A−B−C", u8"A C"},
      {u8"A feat. B feat. C", u8"A"},
  };
  for (const auto& [input, output] : cases)
    EXPECT_EQ(winSearch::SearchOptimization(U(input)), U(output)) << U(input).toStdString();
}

}  // namespace
}  // namespace searchwindowtest
