// The download queue and the two-stage download against the fixture server with the real curl:
// fetching, parsing and showing, the queue, failures, Stop in every stage, and Reload.

#include <QClipboard>
#include <QGuiApplication>
#include <QToolBar>

#include "DriverTest.h"
#include "controls/MetalFloor.h"
#include "net/QVLyricsSocket.h"
#include "support/FileSizeLimit.h"

using testsupport::HttpReply;

namespace {

const QString kShown = U(u8"夜明けのプロトコル～");

class DownloadQueueTest : public DriverTest {};

TEST_F(DownloadQueueTest, FetchesBothDocumentsParsesAndShows) {
  RouteTwoPhaseSite();
  window_->AddQueue(PageUrl() + QStringLiteral("#part"));
  EXPECT_EQ(window_->StatusLine(), QString());  // the count shows once the download starts
  ASSERT_TRUE(WaitIdle());

  ASSERT_EQ(server_.Requests().size(), 2);
  // The fragment is not fetched; the second document comes from the address the first page names.
  EXPECT_EQ(server_.Requests()[0].target, QByteArray("http://www.listen.co.jp") + kPagePath);
  EXPECT_EQ(server_.Requests()[1].target,
            QByteArray("http://www.listen.co.jp/store/artistWordDetail.aspx?aid=1234&wid=56789"));
  EXPECT_TRUE(Ready());
  EXPECT_TRUE(ViewText().startsWith(kShown + U("\n\n")));
  EXPECT_TRUE(ViewText().endsWith(U(u8"信号を送る①&amp;待つ")));
  EXPECT_EQ(window_->StatusLine(), U(u8"ダウンロードしました"));
  EXPECT_EQ(window_->LastURL, PageUrl() + QStringLiteral("#part"));
  EXPECT_TRUE(window_->MainLyrics()->isEnabled());
  EXPECT_FALSE(window_->DownloadProgressWheel()->isVisibleTo(window_.get()));
}

TEST_F(DownloadQueueTest, HelperSitesAreFetchedByThePythonHelper) {
  server_.Route("/Fake-band-dawn-protocol-lyrics",
                HttpReply::Page(testsupport::ReadFixture("helper/genius_song.html")));
  window_->AddQueue(QStringLiteral("http://genius.com/Fake-band-dawn-protocol-lyrics"));
  ASSERT_TRUE(WaitIdle(30000));
  ASSERT_EQ(server_.Requests().size(), 1);
  // Python's HTTP client asks for the page uncompressed; curl sends no such header.
  EXPECT_EQ(server_.Requests()[0].Header("Accept-Encoding"), QByteArray("identity"));
  EXPECT_EQ(server_.Requests()[0].target, QByteArray("http://genius.com/Fake-band-dawn-protocol-lyrics"));
  EXPECT_EQ(window_->MainLyrics()->LyricsData->InternalSource, QStringLiteral("genius"));
  EXPECT_TRUE(Ready());
  EXPECT_EQ(window_->StatusLine(), U(u8"ダウンロードしました"));
}

TEST_F(DownloadQueueTest, AddressesQueuedWhileOneRunsFollowInOrder) {
  RouteTwoPhaseSite(400);
  server_.Route("/other", HttpReply::Page("<html><body><div>one line of words</div></body></html>"));
  window_->AddQueue(PageUrl());
  ASSERT_TRUE(testsupport::WaitUntil([this] { return window_->IsDownloadInProgress(); }));
  EXPECT_EQ(window_->StatusLine(), U(u8"ダウンロード中..."));
  EXPECT_TRUE(window_->DownloadProgressWheel()->isVisibleTo(window_.get()));
  EXPECT_FALSE(window_->MainLyrics()->isEnabled());

  const QString other = server_.Url(QStringLiteral("/other"));
  window_->AddQueue(other);
  window_->AddQueue(other);  // no duplicate check: fetched twice
  EXPECT_EQ(window_->StatusLine(), U(u8"ダウンロード中... (残り 2 件)"));
  ASSERT_TRUE(WaitIdle());

  QList<QByteArray> paths;
  for (const testsupport::HttpRequest& r : server_.Requests()) paths.append(r.Path());
  EXPECT_EQ(paths,
            (QList<QByteArray>{kPagePath, "/store/artistWordDetail.aspx?aid=1234&wid=56789", "/other", "/other"}));
}

TEST_F(DownloadQueueTest, TheNextAddressStartsAtOnceNotAtTheQueuesTick) {
  // The tick is an hour away: an address queued while nothing runs starts by itself, and so does the
  // one waiting when a download ends, a failed one included, in the order they were queued.
  window_->QueueProcessor()->start(3600 * 1000);
  RouteTwoPhaseSite();
  server_.Route("/gone", HttpReply::Status(404));
  server_.Route("/other", HttpReply::Page("<html><body><div>one line of words</div></body></html>"));
  dialogs_.Expect(U(u8"歌詞のダウンロード中に HTTP 404 エラーが発生しました。"));
  window_->AddQueue(PageUrl());
  window_->AddQueue(server_.Url(QStringLiteral("/gone")));
  window_->AddQueue(server_.Url(QStringLiteral("/other")));
  ASSERT_TRUE(WaitIdle());
  QList<QByteArray> paths;
  for (const testsupport::HttpRequest& r : server_.Requests()) paths.append(r.Path());
  EXPECT_EQ(paths,
            (QList<QByteArray>{kPagePath, "/store/artistWordDetail.aspx?aid=1234&wid=56789", "/gone", "/other"}));
  EXPECT_TRUE(ViewText().endsWith(U("one line of words")));
  // Held still while its timer is stopped.
  window_->QueueProcessor()->stop();
  window_->AddQueue(server_.Url(QStringLiteral("/other")));
  QTest::qWait(300);
  EXPECT_EQ(window_->PendingDownloads().size(), 1);
}

TEST_F(DownloadQueueTest, OnlyWebAddressesAreQueued) {
  window_->ChangeStatus(QStringLiteral("before"));
  for (const QString& refused : {QString(), QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://x/y"),
                                 QStringLiteral("javascript:alert(1)")})
    window_->AddQueue(refused);
  EXPECT_TRUE(window_->PendingDownloads().isEmpty());
  EXPECT_EQ(window_->StatusLine(), QStringLiteral("before"));
  window_->AddQueue(QStringLiteral("HTTPS://example.invalid/"));
  EXPECT_EQ(window_->PendingDownloads().size(), 1);
  // 32 KB in UTF-8 is the longest address taken; a byte more is refused.
  const QString prefix = QStringLiteral("http://example.invalid/");
  window_->AddQueue(prefix + QString(32 * 1024 - prefix.size(), u'a'));
  window_->AddQueue(prefix + QString(32 * 1024 - prefix.size() + 1, u'a'));
  window_->AddQueue(prefix + QString((32 * 1024 - prefix.size()) / 3 + 1, QChar(0x6B4C)));  // 歌: 3 bytes
  EXPECT_EQ(window_->PendingDownloads().size(), 2);
  EXPECT_EQ(window_->PendingDownloads().last().size(), 32 * 1024);
}

// A page that fails takes nothing away: the lyrics shown before stay, with their commands and their
// address, the status line names the failed page and why it failed, and the queue goes on.
TEST_F(DownloadQueueTest, AnErrorPageKeepsTheLyricsShownNamesThePageAndTheQueueGoesOn) {
  server_.Route("/missing", HttpReply::Status(404, "gone"));
  server_.Route("/other", HttpReply::Page("<html><body><div>one line of words</div></body></html>"));
  server_.Route("/third", HttpReply::Page("<html><body><div>a third page</div></body></html>"));
  window_->AddQueue(server_.Url(QStringLiteral("/other")));
  ASSERT_TRUE(WaitIdle());
  const QString shown = ViewText();
  ASSERT_TRUE(shown.contains(QStringLiteral("one line of words")));

  dialogs_.Expect(U(u8"歌詞のダウンロード中に HTTP 404 エラーが発生しました。"));
  window_->AddQueue(server_.Url(QStringLiteral("/missing")));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(window_->StatusLine(),
            U("エラーが発生しました（") + server_.Url(QStringLiteral("/missing")) +
                U("）：データが見つかりませんでした。一時的な問題である可能性が高いので、後でもう"
                  "一度お試しください。問題が解決しない場合は、開発者までご連絡ください。"));
  EXPECT_EQ(window_->StatusLine(), window_->StatusText()->toolTip());
  EXPECT_TRUE(Ready());
  EXPECT_EQ(ViewText(), shown);
  EXPECT_EQ(window_->LastURL, server_.Url(QStringLiteral("/other")));
  const QList<QAction*> items = window_->mainToolbar()->actions();
  for (const qsizetype item : {2, 3, 5}) EXPECT_TRUE(items[item]->isEnabled()) << item;  // 保存, 印刷, 適用
  EXPECT_TRUE(App::DebugEventBuffer.contains(U("Status: ") + window_->StatusLine()));

  window_->AddQueue(server_.Url(QStringLiteral("/third")));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(window_->StatusLine(), U(u8"ダウンロードしました"));
  EXPECT_TRUE(ViewText().contains(QStringLiteral("a third page")));
  EXPECT_EQ(dialogs_.Pending(), 0);
}

TEST_F(DownloadQueueTest, APageWhoseLayoutChangedShowsWhatWasFoundSaysNoLyricsWereFoundAndRunsNoAction) {
  RouteTwoPhaseSite();
  server_.Route("/store/artistWordDetail.aspx", HttpReply::Page("<html><div id=\"lyrics\">words</div></html>"));
  modPrefs::copy_autoExec = true;
  modPrefs::other_accessibility = true;
  int sounds = 0;
  const auto previousSound = LyricsDownloader::CompletionSound;
  LyricsDownloader::CompletionSound = [&] { return ++sounds > 0; };
  QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
  window_->AddQueue(PageUrl());
  ASSERT_TRUE(WaitIdle());
  LyricsDownloader::CompletionSound = previousSound;
  EXPECT_FALSE(Ready());
  // The title and the credits of the first page, without the lyrics the second one lacked.
  const Lyrics& record = *window_->MainLyrics()->LyricsData;
  ASSERT_FALSE(record.Title.isEmpty());
  EXPECT_EQ(ViewText(), record.Title + U("\n\n") + record.Credit);
  EXPECT_TRUE(ViewText().startsWith(kShown));
  EXPECT_EQ(window_->StatusLine(), U(u8"歌詞が見つかりませんでした"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
  // The download has ended all the same: the completion sound says so.
  EXPECT_EQ(sounds, 1);
  EXPECT_TRUE(App::DebugEventBuffer.contains(U(u8"Error: ListenJapan: Failed to parse (format changed)")));
}

// The main window built after the program's downloader has worked without it shows what it did: a
// download that ended before shows its lyrics and its status line's text; one still running shows as
// running and ends in the window.
TEST_F(DownloadQueueTest, AWindowBuiltAfterTheDownloaderWorkedShowsWhatItDid) {
  window_.reset();
  LyricsDownloader downloader;
  winMain::KeepReportsUntilOpen(&downloader);
  downloader.QueueProcessor()->setInterval(10);
  RouteTwoPhaseSite(0, 1500);
  downloader.AddQueue(PageUrl());
  ASSERT_TRUE(
      testsupport::WaitUntil([&] { return server_.Requests().size() == 2 && !downloader.DownloadInProgress; }, 30000));
  window_ = std::make_unique<TestWindow>();
  EXPECT_EQ(window_->Downloader(), &downloader);
  EXPECT_TRUE(ViewText().startsWith(kShown + U("\n\n")));
  EXPECT_EQ(window_->StatusLine(), U(u8"ダウンロードしました"));
  window_.reset();

  winMain::KeepReportsUntilOpen(&downloader);
  downloader.AddQueue(PageUrl());
  ASSERT_TRUE(WaitRequests(3));
  window_ = std::make_unique<TestWindow>();
  EXPECT_EQ(window_->StatusLine(), U(u8"ダウンロード中..."));
  EXPECT_TRUE(window_->DownloadProgressWheel()->isVisibleTo(window_.get()));
  EXPECT_EQ(ViewText(), QString());
  ASSERT_TRUE(WaitIdle(30000));
  EXPECT_TRUE(ViewText().startsWith(kShown + U("\n\n")));
  EXPECT_EQ(window_->StatusLine(), U(u8"ダウンロードしました"));
  window_.reset();
}

// Stop in the first phase, the second phase and the header request: the fetch is abandoned, nothing
// of it arrives later, and a download started afterwards is not disturbed.
TEST_F(DownloadQueueTest, StopAbandonsTheRunningFetchInEachPhase) {
  struct Case {
    const char* name;
    int pageDelay;
    int lyricsDelay;
    qsizetype requestsBeforeStop;
  };
  for (const Case& c : {Case{"page", 1500, 0, 1}, Case{"lyrics", 0, 1500, 2}}) {
    SCOPED_TRACE(c.name);
    server_.ClearRequests();
    RouteTwoPhaseSite(c.pageDelay, c.lyricsDelay);
    window_->AddQueue(PageUrl());
    window_->AddQueue(PageUrl());
    ASSERT_TRUE(WaitRequests(c.requestsBeforeStop));
    window_->StopLoading();
    EXPECT_EQ(window_->StatusLine(), U(u8"すべて中止しました"));
    EXPECT_FALSE(window_->IsDownloadInProgress());
    EXPECT_TRUE(window_->PendingDownloads().isEmpty());
    EXPECT_EQ(window_->LastURL, QString());

    // A new download runs while the stopped fetch's server would still answer.
    server_.Route("/fresh", HttpReply::Page("<html><body><div>fresh words here</div></body></html>"));
    window_->AddQueue(server_.Url(QStringLiteral("/fresh")));
    ASSERT_TRUE(WaitIdle());
    QTest::qWait(1800);
    EXPECT_EQ(window_->StatusLine(), U(u8"ダウンロードしました"));
    EXPECT_TRUE(ViewText().contains(QStringLiteral("fresh words here")));
    EXPECT_FALSE(ViewText().contains(kShown));
  }
}

TEST_F(DownloadQueueTest, StopWithShiftEndsOnlyTheCurrentDownload) {
  RouteTwoPhaseSite(1500);
  server_.Route("/other", HttpReply::Page("<html><body><div>one line of words</div></body></html>"));
  window_->AddQueue(PageUrl());
  ASSERT_TRUE(WaitRequests(1));
  window_->AddQueue(server_.Url(QStringLiteral("/other")));
  window_->AddQueue(server_.Url(QStringLiteral("/other")));
  modifiers_ = Qt::ShiftModifier;
  window_->StopLoading();
  EXPECT_EQ(window_->StatusLine(), U(u8"中止しました"));
  EXPECT_EQ(window_->PendingDownloads().size(), 2);
  modifiers_ = Qt::NoModifier;
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(server_.Requests().size(), 3);
}

TEST_F(DownloadQueueTest, TheHeaderRequestComesFirstAndAStopThereStartsNoFetch) {
  server_.Route("/lyrics/dtl/1", HttpReply::Page("<html></html>"));
  window_->AddQueue(QStringLiteral("http://music.yahoo.co.jp/lyrics/dtl/1#x"));
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(server_.Requests().size(), 2);
  EXPECT_EQ(server_.Requests()[0].method, QByteArray("HEAD"));
  EXPECT_EQ(server_.Requests()[1].method, QByteArray("GET"));
  EXPECT_EQ(server_.Requests()[1].Path(), QByteArray("/lyrics/dtl/1"));

  server_.ClearRequests();
  server_.Route("/lyrics/dtl/1", HttpReply::Page("<html></html>").Delay(800));
  window_->AddQueue(QStringLiteral("http://music.yahoo.co.jp/lyrics/dtl/1"));
  ASSERT_TRUE(WaitRequests(1));
  window_->StopLoading();
  QTest::qWait(1200);
  EXPECT_EQ(server_.Requests().size(), 1);
  EXPECT_FALSE(window_->IsDownloadInProgress());
  EXPECT_EQ(window_->StatusLine(), U(u8"すべて中止しました"));
}

// While an automatic action waits on a dialog the download counts as running; a Stop there ends it,
// the remaining actions do not run, and the next download is not cut short by the old one's end.
TEST_F(DownloadQueueTest, StopWhileAnAutomaticActionAsks) {
  RouteTwoPhaseSite();
  server_.Route("/other", HttpReply::Page("<html><body><div>other words</div></body></html>"));
  modPrefs::save_autoExec = true;
  modPrefs::copy_autoExec = false;
  modPrefs::print_autoExec = true;
  QDir().mkpath(modPrefs::save_folder);
  QFile existing(QDir(modPrefs::save_folder).filePath(U(u8"架空バンド - 夜明けのプロトコル～.txt")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();

  struct StoppingScript : testsupport::DialogScript {
    std::function<void()> hook;
    QString ShowDialog(const modMsg::MessageDialog& d) override {
      if (hook) std::exchange(hook, nullptr)();
      return DialogScript::ShowDialog(d);
    }
  } script;
  script.Expect(U(u8"上書きしますか"), U(u8"上書きしない"));
  window_->AddQueue(PageUrl());
  window_->AddQueue(server_.Url(QStringLiteral("/other")));
  bool waitedInDialog = false;
  script.hook = [&] {
    EXPECT_TRUE(window_->IsDownloadInProgress());
    QTest::qWait(100);  // the queue ticks meanwhile and starts nothing
    EXPECT_EQ(window_->PendingDownloads().size(), 1);
    modifiers_ = Qt::ShiftModifier;
    window_->StopLoading();
    modifiers_ = Qt::NoModifier;
    waitedInDialog = true;
  };
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(waitedInDialog);
  EXPECT_EQ(devices_.printDialogs, 0);
  EXPECT_FALSE(QFile::exists(devices_.LastPdf()));
  EXPECT_TRUE(ViewText().contains(QStringLiteral("other words")));
  EXPECT_EQ(script.Pending(), 0);
}

TEST_F(DownloadQueueTest, AFaultInAnActionEndsThatDownloadAsAnErrorAndTheQueueGoesOn) {
  RouteTwoPhaseSite();
  server_.Route("/other", HttpReply::Page("<html><body><div>other words</div></body></html>"));
  modPrefs::save_autoExec = true;
  QDir().mkpath(modPrefs::save_folder);
  dialogs_.Expect(U(u8"致命的なエラーが発生しました。"), QStringLiteral("OK"));
  {
    testsupport::FileSizeLimit limit(16);  // the saved file breaks off: the write throws
    window_->AddQueue(PageUrl());
    ASSERT_TRUE(WaitIdle());
  }
  // The page was shown when the action failed: it stays shown, with its address.
  EXPECT_EQ(window_->StatusLine(), U("エラーが発生しました（") + PageUrl() + U("）"));
  EXPECT_EQ(window_->LastURL, PageUrl());
  EXPECT_TRUE(Ready());
  modPrefs::save_autoExec = false;
  window_->AddQueue(server_.Url(QStringLiteral("/other")));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(window_->StatusLine(), U(u8"ダウンロードしました"));
  EXPECT_EQ(dialogs_.Pending(), 0);
}

TEST_F(DownloadQueueTest, ReloadRendersAgainOrDownloadsAgainWithShift) {
  RouteTwoPhaseSite();
  window_->AddQueue(PageUrl() + QStringLiteral("#x"));
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(server_.Requests().size(), 2);

  window_->ReloadLyrics();
  EXPECT_EQ(window_->StatusLine(), U(u8"再読み込みしました"));
  EXPECT_TRUE(window_->PendingDownloads().isEmpty());

  modifiers_ = Qt::ShiftModifier;
  window_->ReloadLyrics();
  modifiers_ = Qt::NoModifier;
  EXPECT_EQ(window_->PendingDownloads(), QStringList{PageUrl() + QStringLiteral("#x")});
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(server_.Requests().size(), 4);
  EXPECT_EQ(server_.Requests()[2].Path(), QByteArray(kPagePath));

  // After a failure nothing is left to download again: the empty record is rendered again.
  window_->StopLoading();
  window_->ReloadLyrics();
  EXPECT_TRUE(window_->PendingDownloads().isEmpty());
}

}  // namespace
