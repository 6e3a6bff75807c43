// The main window showing what the program's downloader does, against the fixture server with the real
// curl: the lyrics shown, the status line and the busy state while the queue runs, failures, stops, a
// window built after the downloader worked, and Reload. The queue and the download themselves are
// tested with the downloader (tests/download).

#include <QTest>
#include <QToolBar>

#include "DriverTest.h"
#include "controls/MetalFloor.h"

using testsupport::HttpReply;

namespace {

const QString kShown = U(u8"夜明けのプロトコル～");

class DownloadViewTest : public DriverTest {};

TEST_F(DownloadViewTest, FetchesBothDocumentsParsesAndShows) {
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

// The status line and the busy state follow the queue: the count of the addresses waiting while one
// runs, and what a stop ended: with Shift held only the running download, else the waiting ones too.
TEST_F(DownloadViewTest, TheStatusLineCountsWhatWaitsAndSaysWhatAStopEnded) {
  RouteTwoPhaseSite(1500);
  server_.Route("/other", HttpReply::Page("<html><body><div>one line of words</div></body></html>").Delay(1500));
  window_->AddQueue(PageUrl());
  ASSERT_TRUE(testsupport::WaitUntil([this] { return window_->IsDownloadInProgress(); }));
  EXPECT_EQ(window_->StatusLine(), U(u8"ダウンロード中..."));
  EXPECT_TRUE(window_->DownloadProgressWheel()->isVisibleTo(window_.get()));
  EXPECT_FALSE(window_->MainLyrics()->isEnabled());
  const QString other = server_.Url(QStringLiteral("/other"));
  window_->AddQueue(other);
  window_->AddQueue(other);
  EXPECT_EQ(window_->StatusLine(), U(u8"ダウンロード中... (残り 2 件)"));

  modifiers_ = Qt::ShiftModifier;
  window_->StopLoading();
  modifiers_ = Qt::NoModifier;
  EXPECT_EQ(window_->StatusLine(), U(u8"中止しました"));
  EXPECT_EQ(window_->PendingDownloads().size(), 2);
  window_->StopLoading();
  EXPECT_EQ(window_->StatusLine(), U(u8"すべて中止しました"));
  EXPECT_TRUE(window_->PendingDownloads().isEmpty());
  EXPECT_FALSE(window_->IsDownloadInProgress());
  EXPECT_FALSE(window_->DownloadProgressWheel()->isVisibleTo(window_.get()));
  EXPECT_TRUE(window_->MainLyrics()->isEnabled());
}

// A page that fails takes nothing away: the lyrics shown before stay, with their commands and their
// address, the status line names the failed page and why it failed, and the queue goes on.
TEST_F(DownloadViewTest, AnErrorPageKeepsTheLyricsShownNamesThePageAndTheQueueGoesOn) {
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

TEST_F(DownloadViewTest, APageWhoseLayoutChangedShowsWhatWasFoundAndSaysNoLyricsWereFound) {
  RouteTwoPhaseSite();
  server_.Route("/store/artistWordDetail.aspx", HttpReply::Page("<html><div id=\"lyrics\">words</div></html>"));
  window_->AddQueue(PageUrl());
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(Ready());
  // The title and the credits of the first page, without the lyrics the second one lacked.
  const Lyrics& record = *window_->MainLyrics()->LyricsData;
  ASSERT_FALSE(record.Title.isEmpty());
  EXPECT_EQ(ViewText(), record.Title + U("\n\n") + record.Credit);
  EXPECT_TRUE(ViewText().startsWith(kShown));
  EXPECT_EQ(window_->StatusLine(), U(u8"歌詞が見つかりませんでした"));
}

// Counts the paints a widget gets.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    paints += e->type() == QEvent::Paint;
    return false;
  }
};

// As a download ends, the status line is drawn at once and the rest of the window in the turn after:
// the end of the download does not paint the whole window inside it.
TEST_F(DownloadViewTest, ADownloadsEndDrawsTheStatusLineAtOnceAndTheWholeWindowAfter) {
  server_.Route("/slow", HttpReply::Page("<html><body><div>one line of words</div></body></html>").Delay(400));
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  PaintCounter strip, toolbar;
  window_->StatusText()->installEventFilter(&strip);
  window_->mainToolbar()->installEventFilter(&toolbar);
  int stripAtEnd = -1, toolbarAtEnd = -1;
  // Connected after the window's own handler: it runs once the window has shown the end.
  QObject::connect(window_->Downloader(), &LyricsDownloader::Finished, window_.get(), [&] {
    stripAtEnd = strip.paints;
    toolbarAtEnd = toolbar.paints;
  });
  window_->AddQueue(server_.Url(QStringLiteral("/slow")));
  ASSERT_TRUE(testsupport::WaitUntil([this] { return window_->IsDownloadInProgress(); }));
  // What the start asked to be drawn is drawn while the page is on its way.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return toolbar.paints > 0; }));
  strip.paints = toolbar.paints = 0;
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(ViewText().contains(QStringLiteral("one line of words")));
  EXPECT_EQ(stripAtEnd, 1);
  EXPECT_EQ(toolbarAtEnd, 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return toolbar.paints > 0; }));
}

// The main window built after the program's downloader has worked without it shows what it did: a
// download that ended before shows its lyrics and its status line's text; one still running shows as
// running and ends in the window.
TEST_F(DownloadViewTest, AWindowBuiltAfterTheDownloaderWorkedShowsWhatItDid) {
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

TEST_F(DownloadViewTest, ReloadRendersAgainOrDownloadsAgainWithShift) {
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
