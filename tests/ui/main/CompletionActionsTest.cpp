// What a finished download does by itself: end to end with curl, the fixture server, the fake player
// and a PDF printer, then the rules that decide whether the actions run at all.

#include <unistd.h>

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSemaphore>
#include <QTimer>
#include <QUrl>

#include "DriverTest.h"
#include "platform/QuitSignals.h"
#include "player/modiTunes.h"
#include "support/AudioFixtures.h"
#include "support/FakeMprisPlayer.h"
#include "support/PrivateBus.h"
#include "support/SmallDisk.h"
#include "support/Wait.h"
#include "trackfile/TrackFile.h"
#include "ui/menus/mainToolbarTemplate.h"
#include "util/TextCodec.h"

using testsupport::HttpReply;
namespace audio = testsupport::audio;

namespace {

const QString kTitle = U(u8"夜明けのプロトコル～");
const QString kArtist = U(u8"架空バンド");

class CompletionActionsTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    ASSERT_TRUE(bus_.IsUp());
    modiTunes::Reset();
    modiTunes::SetPlatform(nullptr, nullptr);
    modiTunes::Timings = {40, 120, 240, 2000};
    modiTunes::SearchWindow = {};
    player_ = std::make_unique<testsupport::FakeMprisPlayer>(bus_);
    const QString file =
        audio::WriteFile(dir_.path(), QStringLiteral("track.mp3"),
                         audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Song"))}}, 32) + audio::MpegAudio());
    trackUrl_ = QUrl::fromLocalFile(file).toString();
    player_->SetTrack(QStringLiteral("Playing"), Track(QStringLiteral("Song"), trackUrl_));
    modiTunes::Initialize();
    // The bridge asks the players in the background; their first answers are in before the test goes on.
    ASSERT_TRUE(testsupport::WaitUntil([] { return !modiTunes::Asking(); }));
  }
  void TearDown() override {
    modiTunes::Reset();
    modiTunes::SearchWindow = {};
    DriverTest::TearDown();
  }
  static QVariantMap Track(const QString& title, const QString& url, const QString& id = QStringLiteral("/t/1")) {
    return {{QStringLiteral("xesam:title"), title},
            {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Singer")}},
            {QStringLiteral("mpris:trackid"), id},
            {QStringLiteral("xesam:url"), url}};
  }
  QString TrackLyrics() { return trackfile::TagLibLyricsStore().Read(trackUrl_).lyrics; }
  void CooperationOn() {
    modiTunes::SearchWindow.toggleOn = [] { return true; };
    modiTunes::Listen(true);
    ASSERT_TRUE(testsupport::WaitUntil([] { return bool(modiTunes::Status); }));
  }

  testsupport::PrivateBus bus_;
  std::unique_ptr<testsupport::FakeMprisPlayer> player_;
  QString trackUrl_;
};

TEST_F(CompletionActionsTest, EveryOutputAfterATwoPhaseDownload) {
  RouteTwoPhaseSite();
  modPrefs::copy_autoExec = true;
  modPrefs::save_autoExec = true;
  modPrefs::save_createArtistFolders = true;
  modPrefs::save_encoding = 0;  // Shift_JIS
  modPrefs::ipod_autoExec = true;
  modPrefs::ipod_folder = dir_.filePath(QStringLiteral("Notes"));
  QDir().mkpath(modPrefs::ipod_folder);
  modPrefs::itunes_autoExec = true;
  modPrefs::print_autoExec = true;
  modPrefs::print_showSettings = false;
  modPrefs::print_inTwoColumns = true;

  // An earlier file of the same name: the overwrite question comes first, then the player's question.
  const QString saved =
      QDir(modPrefs::save_folder)
          .filePath(kArtist + QStringLiteral("/") + kArtist + QStringLiteral(" - ") + kTitle + QStringLiteral(".txt"));
  QDir().mkpath(QFileInfo(saved).path());
  QFile old(saved);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  dialogs_.Expect(U(u8"ファイルが既に存在しています。上書きしますか？"), U(u8"上書きする"));
  dialogs_.Expect(U(u8"この歌詞を《Song》に設定してもよろしいですか？"), U(u8"続ける"));

  window_->AddQueue(PageUrl());
  ASSERT_TRUE(WaitIdle(30000));
  EXPECT_EQ(dialogs_.Pending(), 0);
  const QString shown = ViewText();
  ASSERT_TRUE(shown.startsWith(kTitle));

  // Copied: the whole text on display.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), shown);

  // Saved in the artist's folder, in Shift_JIS, with the program's line ends.
  QString encodingName;
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(TextCodec::Decode(file.readAll(), modPrefs::GetEncodeByPrefCode(0, encodingName)), shown);

  // The iPod note: named after the title, in the artist's folder, linking to the song.
  QFile note(QDir(modPrefs::ipod_folder).filePath(kArtist + QStringLiteral("/") + kTitle));
  ASSERT_TRUE(note.open(QIODevice::ReadOnly));
  const QString noteText = QString::fromUtf8(note.readAll());
  EXPECT_TRUE(noteText.startsWith(QStringLiteral("<A HREF=\"song=") + kTitle + QStringLiteral("&artist=") + kArtist +
                                  QStringLiteral("&NowPlaying=false\">") + kTitle + QStringLiteral("</A> ")));
  EXPECT_TRUE(noteText.endsWith(U(u8"信号を送る①&amp;待つ")));

  // Written into the player's track: the lyrics alone.
  EXPECT_EQ(TrackLyrics(), U(u8"朝が来る前に\nまだ眠る街へ\n\n信号を送る①&amp;待つ"));

  // Printed: the PDF holds the text on display (its text layer names some glyphs by look-alikes, such
  // as the wave dash for the full-width tilde).
  const QString pdf = PdfText(devices_.LastPdf());
  EXPECT_TRUE(pdf.contains(U(u8"夜明けのプロトコル"))) << pdf.toStdString();
  EXPECT_TRUE(pdf.contains(U(u8"歌 架空バンド"))) << pdf.toStdString();
  EXPECT_TRUE(pdf.contains(U(u8"まだ眠る街へ"))) << pdf.toStdString();
  EXPECT_EQ(window_->StatusLine(), U(u8"印刷しました"));
}

TEST_F(CompletionActionsTest, UnknownSitesFollowTheCheckBoxCaption) {
  server_.Route("/song", HttpReply::Page("<html><body><div>the words of an unknown site</div></body></html>"));
  modPrefs::copy_autoExec = true;
  modPrefs::other_accessibility = true;
  for (const bool disable : {true, false}) {
    SCOPED_TRACE(disable);
    modPrefs::other_disableAutoExecOnUnknownSite = disable;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    App::DebugEventBuffer.clear();
    window_->AddQueue(server_.Url(QStringLiteral("/song")));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Ready());
    EXPECT_EQ(window_->MainLyrics()->LyricsData->InternalSource, QStringLiteral("unknown"));
    EXPECT_EQ(QGuiApplication::clipboard()->text() == QStringLiteral("before"), disable);
    // The completion sound is asked for either way; there is none here.
    EXPECT_TRUE(App::DebugEventBuffer.contains(
        QStringLiteral("Error: donwload complete sound is not availbale on this environment")));
  }
}

TEST_F(CompletionActionsTest, NoActionForARecordThatIsNotReadyOrHasNoLyrics) {
  modPrefs::copy_autoExec = true;
  modPrefs::other_accessibility = true;
  qint64 sounds = 0;
  LyricsDownloader::CompletionSound = [&sounds] { return ++sounds > 0; };
  Lyrics& record = *window_->MainLyrics()->LyricsData;
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));

  record.Title = QStringLiteral("Title");
  window_->DownloadCompleted();  // not ready
  record.Ready = true;
  record.LyricsText = QStringLiteral("  ");
  window_->MainLyrics()->ShowLyrics();
  window_->DownloadCompleted();  // ready, but no lyrics
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_EQ(sounds, 2);

  record.LyricsText = QStringLiteral("words");
  window_->MainLyrics()->ShowLyrics();
  window_->DownloadCompleted();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("words")));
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
  window_->AddQueue(PageUrl());
  ASSERT_TRUE(WaitIdle(30000));
  EXPECT_EQ(dialogs_.Pending(), 0);
  EXPECT_TRUE(dialogs_.Shown().last().message.contains(
      U(u8"このコンピュータ上のファイルではない曲には歌詞を設定できません。")));

  // The toggle on, but not cooperation's own write: the write is every download's, and so is the box.
  CooperationOn();
  modPrefs::itunes_autoExecSync = false;
  dialogs_.Expect(U(u8"《Song》には歌詞が設定できません。"));
  window_->AddQueue(PageUrl());
  ASSERT_TRUE(WaitIdle(30000));
  EXPECT_EQ(dialogs_.Pending(), 0);

  modPrefs::itunes_autoExecSync = true;
  const qsizetype boxes = dialogs_.Shown().size();
  window_->AddQueue(PageUrl());
  ASSERT_TRUE(WaitIdle(30000));
  EXPECT_EQ(dialogs_.Shown().size(), boxes);
  EXPECT_EQ(window_->StatusLine(), U(u8"Song には歌詞を設定できません（このコンピュータ上のファイルではありません）"));
}

TEST_F(CompletionActionsTest, CooperationDecidesThePlayerStep) {
  modPrefs::itunes_confirmBeforeApplying = false;
  modPrefs::print_autoExec = true;
  modPrefs::print_showSettings = false;
  Lyrics& record = *window_->MainLyrics()->LyricsData;
  record.Title = QStringLiteral("Song");  // the playing track's song: no download here was for a track
  record.LyricsText = QStringLiteral("words");
  record.Ready = true;
  window_->MainLyrics()->ShowLyrics();

  // Cooperation on, the player stopped: nothing is written, printing still follows.
  CooperationOn();
  player_->SetPlaybackStatus(QStringLiteral("Stopped"));
  ASSERT_TRUE(testsupport::WaitUntil([] { return modiTunes::Status && modiTunes::Status->PlayerStatus == 0; }));
  window_->DownloadCompleted();
  EXPECT_TRUE(
      App::DebugEventBuffer.contains(QStringLiteral("Checkpoint: Skip applying lyrics to iTunes; not playing")));
  EXPECT_EQ(TrackLyrics(), QString());
  EXPECT_EQ(window_->StatusLine(), U(u8"印刷しました"));

  // Paused counts as playing; itunes_autoExec is not consulted.
  modPrefs::print_autoExec = false;
  player_->SetPlaybackStatus(QStringLiteral("Paused"));
  ASSERT_TRUE(testsupport::WaitUntil([] { return modiTunes::Status && modiTunes::Status->PlayerStatus == 2; }));
  window_->DownloadCompleted();
  EXPECT_EQ(TrackLyrics(), QStringLiteral("words"));
  EXPECT_EQ(window_->StatusLine(), U(u8"歌詞を設定しました"));
}

// A download started for the player's track writes only into that track, even when the player has
// moved on by the time the lyrics arrive; the status line says so and no box waits.
TEST_F(CompletionActionsTest, ADownloadForAPlayerTrackWritesOnlyIntoThatTrack) {
  modPrefs::itunes_confirmBeforeApplying = false;
  RouteTwoPhaseSite(0, 800);
  CooperationOn();
  window_->AddQueue(PageUrl(), modiTunes::PlayingTrack());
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
  EXPECT_EQ(window_->StatusLine(), U(u8"《Song》の再生が終了しているため、歌詞を設定しませんでした"));

  // Found by a keyword search, not for a track: written only when its title is the playing track's.
  window_->AddQueue(PageUrl());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(trackfile::TagLibLyricsStore().Read(otherUrl).lyrics, QString());
  EXPECT_EQ(window_->StatusLine(),
            U(u8"《夜明けのプロトコル～》は再生中の《Other》の歌詞ではないため、設定しませんでした"));
  EXPECT_TRUE(dialogs_.Shown().isEmpty());

  // The same title by another artist: not written either.
  QVariantMap sameTitle = Track(kTitle, otherUrl, QStringLiteral("/t/3"));
  player_->SetTrack(QStringLiteral("Playing"), sameTitle);
  ASSERT_TRUE(testsupport::WaitUntil([] { return modiTunes::Status && modiTunes::Status->Title == kTitle; }));
  window_->AddQueue(PageUrl());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(trackfile::TagLibLyricsStore().Read(otherUrl).lyrics, QString());
  EXPECT_EQ(window_->StatusLine(),
            U(u8"《夜明けのプロトコル～》（架空バンド）は再生中の《夜明けのプロトコル～》（Singer）とは歌手が違うため、"
              u8"設定しませんでした"));
  EXPECT_TRUE(App::DebugEventBuffer.contains(
      U(u8"Checkpoint: SetLyrics: the lyrics are of another song: 夜明けのプロトコル～ / 架空バンド")));

  // The same song, its title written with the wave dash and its artist with a blank after it: written.
  sameTitle.insert(QStringLiteral("xesam:title"), U(u8"夜明けのプロトコル〜"));
  sameTitle.insert(QStringLiteral("xesam:artist"), QStringList{kArtist + u' '});
  player_->SetTrack(QStringLiteral("Playing"), sameTitle);
  ASSERT_TRUE(testsupport::WaitUntil([] { return modiTunes::Status && modiTunes::Status->Title != kTitle; }));
  window_->AddQueue(PageUrl());
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(trackfile::TagLibLyricsStore().Read(otherUrl).lyrics.isEmpty());
  EXPECT_EQ(window_->StatusLine(), U(u8"歌詞を設定しました"));
  EXPECT_TRUE(dialogs_.Shown().isEmpty());
}

// A store whose writes wait at a gate until the test opens it, as a slow disk, a large track or a file
// server would.
class GatedStore : public trackfile::TagLibLyricsStore {
 public:
  trackfile::WriteResult Write(const QString& url, const QString& lyrics,
                               const trackfile::FileIdentity& expected) override {
    gate.acquire();
    return TagLibLyricsStore::Write(url, lyrics, expected);
  }
  bool OnNetwork(const QString&, const trackfile::FileIdentity&) override { return network; }
  QSemaphore gate;
  bool network = false;
};

// The toolbar's and the menu's Apply wait for the write into the track as for a box: the program goes
// on (timers, the player's answers) and the answer comes after the write. A quit meanwhile ends the wait
// without a word, and what runs after the write in the same command does not run.
TEST_F(CompletionActionsTest, ApplyWaitsForTheWriteWhileTheProgramGoesOnAndAQuitEndsTheWait) {
  GatedStore store;
  modiTunes::SetPlatform(nullptr, &store);
  modPrefs::itunes_confirmBeforeApplying = false;
  Lyrics& record = *window_->MainLyrics()->LyricsData;
  record.Title = QStringLiteral("Song");
  record.LyricsText = QStringLiteral("words");
  record.Ready = true;
  window_->MainLyrics()->ShowLyrics();
  window_->ChangeDownloadUI(false);  // the buttons follow what is shown

  // The toolbar's button: a timer fires while the write waits, and lets it go.
  bool servedMeanwhile = false;
  QTimer::singleShot(300, [&] {
    servedMeanwhile = true;
    store.gate.release();
  });
  window_->show();
  QAction* apply = window_->Toolbar()->Item(5);
  ASSERT_EQ(apply->objectName(), QStringLiteral("iTunes"));
  QTest::mouseClick(window_->Toolbar()->ButtonOf(apply), Qt::LeftButton);
  EXPECT_TRUE(servedMeanwhile);
  EXPECT_EQ(window_->StatusLine(), U(u8"歌詞を設定しました"));
  EXPECT_EQ(TrackLyrics(), QStringLiteral("words"));

  // The menu's item, and a quit while the write waits: the command ends at once, with no box.
  record.LyricsText = QStringLiteral("other words");
  window_->MainLyrics()->ShowLyrics();
  modPrefs::itunes_overwrite = 1;
  window_->ChangeStatus(QString());
  QTimer::singleShot(300, [] {
    platform::QuitRequested = true;
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::User));
  });
  window_->RunMenuHandler(QStringLiteral("iTunesApply"));
  EXPECT_EQ(window_->StatusLine(), U(u8"歌詞を設定できませんでした"));
  EXPECT_TRUE(dialogs_.Shown().isEmpty());
  platform::QuitRequested = false;
  // The write itself goes on; here it is let go and ends before the next test.
  store.gate.release();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return TrackLyrics() == QStringLiteral("other words"); }, 20000));
  // The store is this test's: the write reads the lyrics back through it after they are in the file.
  EXPECT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 20000));
  modiTunes::SetPlatform(nullptr, nullptr);
}

// Apply into a file on another computer that goes on past its time says on the status line what it waits
// for, while the program goes on; the answer takes its place when the write ends. A write into a local
// file says nothing of the kind.
TEST_F(CompletionActionsTest, AWriteThatWaitsLongOnNetworkStorageSaysSoOnTheStatusLine) {
  GatedStore store;
  modiTunes::SetPlatform(nullptr, &store);
  modiTunes::Timings.slowNetworkWriteMs = 50;
  modPrefs::itunes_confirmBeforeApplying = false;
  modPrefs::itunes_overwrite = 1;
  Lyrics& record = *window_->MainLyrics()->LyricsData;
  record.Title = QStringLiteral("Song");
  record.Ready = true;
  const QString waiting = U(u8"ネットワーク上の曲のファイルへの書き込みを待っています...");
  for (const bool network : {true, false}) {
    SCOPED_TRACE(network);
    store.network = network;
    record.LyricsText = network ? QStringLiteral("words") : QStringLiteral("other words");
    window_->MainLyrics()->ShowLyrics();
    window_->ChangeStatus(QString());
    // The gate opens once the status line has said it; a local file's write is let go well after its time.
    bool said = false;
    QElapsedTimer since;
    since.start();
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      said = said || window_->StatusLine() == waiting;
      if (said || since.elapsed() > (network ? 30000 : 20 * modiTunes::Timings.slowNetworkWriteMs)) {
        look.stop();
        store.gate.release();
      }
    });
    look.start(10);
    window_->RunMenuHandler(QStringLiteral("iTunesApply"));
    EXPECT_EQ(said, network);
    EXPECT_EQ(window_->StatusLine(), U(u8"歌詞を設定しました"));
    EXPECT_EQ(TrackLyrics(), record.LyricsText);
  }
  EXPECT_TRUE(dialogs_.Shown().isEmpty());
  modiTunes::SetPlatform(nullptr, nullptr);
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
  window_->AddQueue(PageUrl());
  ASSERT_TRUE(WaitIdle(30000));
  EXPECT_EQ(dialogs_.Pending(), 0);
  const QString box = dialogs_.Shown().last().Text();
  EXPECT_TRUE(box.contains(U(u8"次のフォルダのあるディスクの空き容量が足りません：") + disk)) << box.toStdString();
  EXPECT_TRUE(box.contains(U(u8"曲のファイルは元のままです。")));
  EXPECT_FALSE(box.contains(U(u8"応答していない")));
  EXPECT_EQ(window_->StatusLine(),
            U(u8"歌詞を設定できませんでした（") + disk + U(u8" のディスクの空き容量が足りません）"));
  EXPECT_TRUE(audio::ReadFile(file) == song);
}

}  // namespace
