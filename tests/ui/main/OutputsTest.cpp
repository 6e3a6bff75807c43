// The window's outputs with a real player on a private bus and real track files: every output after a
// download end to end with curl, the fixture server and a PDF printer, and the user's Apply, which
// takes the text on display and waits for the write. What decides the actions after a download is
// tested with the downloader (tests/download).

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSemaphore>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

#include "DriverTest.h"
#include "platform/QuitSignals.h"
#include "player/modiTunes.h"
#include "support/PlayingTrack.h"
#include "support/Wait.h"
#include "trackfile/TrackFile.h"
#include "ui/menus/mainToolbarTemplate.h"
#include "util/TextCodec.h"

using testsupport::HttpReply;
namespace audio = testsupport::audio;

namespace {

const QString kTitle = U(u8"夜明けのプロトコル～");
const QString kArtist = U(u8"架空バンド");

class OutputsTest : public DriverTest, protected testsupport::PlayingTrack {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    ASSERT_TRUE(StartPlaying(dir_.path()));
  }
  void TearDown() override {
    modiTunes::Reset();
    modiTunes::SearchWindow = {};
    DriverTest::TearDown();
  }
};

TEST_F(OutputsTest, EveryOutputAfterATwoPhaseDownload) {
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
TEST_F(OutputsTest, ApplyWaitsForTheWriteWhileTheProgramGoesOnAndAQuitEndsTheWait) {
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
TEST_F(OutputsTest, AWriteThatWaitsLongOnNetworkStorageSaysSoOnTheStatusLine) {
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

// The user's Apply takes the text on display, with what the user typed into it; the write after a
// download took the record's own text, which the view showed until the user edited it.
TEST_F(OutputsTest, ApplyTakesTheTextOnDisplayWithTheUsersEdits) {
  RouteTwoPhaseSite();
  modPrefs::itunes_autoExec = true;
  modPrefs::itunes_confirmBeforeApplying = false;
  modPrefs::itunes_overwrite = 1;
  window_->AddQueue(PageUrl());
  ASSERT_TRUE(WaitIdle(30000));
  const QString written = U(u8"朝が来る前に\nまだ眠る街へ\n\n信号を送る①&amp;待つ");
  EXPECT_EQ(TrackLyrics(), written);
  EXPECT_EQ(window_->MainLyrics()->GetLyricsByFormat(modPrefs::itunes_format, true), written);

  QTextCursor end(window_->MainLyrics()->document());
  end.movePosition(QTextCursor::End);
  end.insertText(U(u8"\n（歌詞を直しました）"));
  window_->RunMenuHandler(QStringLiteral("iTunesApply"));
  EXPECT_EQ(window_->StatusLine(), U(u8"歌詞を設定しました"));
  EXPECT_EQ(TrackLyrics(), written + U(u8"\n（歌詞を直しました）"));
}

}  // namespace
