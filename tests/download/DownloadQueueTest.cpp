// The download queue and the two-stage download on their own, with outputs that write down what is
// asked of them: fetching and parsing, the queue's order, failures, Stop in every stage and while an
// action asks, and a fault in an action. Real curl against the fixture server, which is also the proxy.

#include <QTest>
#include <stdexcept>
#include <utility>

#include "DownloaderTest.h"

using testsupport::HttpReply;

namespace {

const QString kTitle = U(u8"夜明けのプロトコル～");

class DownloadQueueTest : public DownloaderTest {
 protected:
  // The two-phase page's downloads saved, then printed, as they end.
  void SavingAndPrinting() {
    RouteTwoPhaseSite();
    modPrefs::save_autoExec = true;
    modPrefs::print_autoExec = true;
  }
  // What is reported as a download of the two-phase page starts.
  static QString StartedReport() { return U("started ") + TwoPhasePage() + U(" by -"); }
};

TEST_F(DownloadQueueTest, FetchesBothDocumentsAndParsesThem) {
  RouteTwoPhaseSite();
  downloader_.AddQueue(TwoPhasePage() + QStringLiteral("#part"));
  ASSERT_TRUE(WaitIdle());
  // The fragment is not fetched; the second document comes from the address the first page names.
  ASSERT_EQ(server_.Requests().size(), 2);
  EXPECT_EQ(server_.Requests()[0].target, QByteArray("http://www.listen.co.jp") + kPagePath);
  EXPECT_EQ(server_.Requests()[1].target, QByteArray("http://www.listen.co.jp") + kLyricsPath);
  const Lyrics& record = *downloader_.Record();
  EXPECT_TRUE(record.Ready);
  EXPECT_EQ(record.Title, kTitle);
  EXPECT_TRUE(record.LyricsText.endsWith(U(u8"信号を送る①&amp;待つ")));
  EXPECT_EQ(downloader_.LastURL, TwoPhasePage() + QStringLiteral("#part"));
  EXPECT_EQ(reports_, (QStringList{U("started ") + TwoPhasePage() + U("#part by -"), U("found")}));
}

TEST_F(DownloadQueueTest, HelperSitesAreFetchedByThePythonHelper) {
  server_.Route("/Fake-band-dawn-protocol-lyrics",
                HttpReply::Page(testsupport::ReadFixture("helper/genius_song.html")));
  downloader_.AddQueue(QStringLiteral("http://genius.com/Fake-band-dawn-protocol-lyrics"));
  ASSERT_TRUE(WaitIdle(30000));
  ASSERT_EQ(server_.Requests().size(), 1);
  // Python's HTTP client asks for the page uncompressed; curl sends no such header.
  EXPECT_EQ(server_.Requests()[0].Header("Accept-Encoding"), QByteArray("identity"));
  EXPECT_EQ(server_.Requests()[0].target, QByteArray("http://genius.com/Fake-band-dawn-protocol-lyrics"));
  EXPECT_EQ(downloader_.Record()->InternalSource, QStringLiteral("genius"));
  EXPECT_TRUE(downloader_.Record()->Ready);
}

TEST_F(DownloadQueueTest, AddressesQueuedWhileOneRunsFollowInOrder) {
  RouteTwoPhaseSite(400);
  server_.Route("/other", HttpReply::Page("<html><body><div>one line of words</div></body></html>"));
  int queued = 0;
  QObject::connect(&downloader_, &LyricsDownloader::Queued, [&] { ++queued; });
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(testsupport::WaitUntil([this] { return downloader_.DownloadInProgress; }));
  downloader_.AddQueue(Page("/other"));
  downloader_.AddQueue(Page("/other"));  // no duplicate check: fetched twice
  EXPECT_EQ(downloader_.DownloadQueue.size(), 2);
  EXPECT_EQ(queued, 3);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Paths(), (QList<QByteArray>{kPagePath, kLyricsPath, "/other", "/other"}));
}

TEST_F(DownloadQueueTest, TheNextAddressStartsAtOnceNotAtTheQueuesTick) {
  // The tick is an hour away: an address queued while nothing runs starts by itself, and so does the
  // one waiting when a download ends, a failed one included, in the order they were queued.
  downloader_.QueueProcessor()->start(3600 * 1000);
  RouteTwoPhaseSite();
  server_.Route("/gone", HttpReply::Status(404));
  server_.Route("/other", HttpReply::Page("<html><body><div>one line of words</div></body></html>"));
  dialogs_.Expect(U(u8"歌詞のダウンロード中に HTTP 404 エラーが発生しました。"));
  downloader_.AddQueue(TwoPhasePage());
  downloader_.AddQueue(Page("/gone"));
  downloader_.AddQueue(Page("/other"));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Paths(), (QList<QByteArray>{kPagePath, kLyricsPath, "/gone", "/other"}));
  EXPECT_TRUE(downloader_.Record()->LyricsText.endsWith(U("one line of words")));
  // Held still while its timer is stopped.
  downloader_.QueueProcessor()->stop();
  downloader_.AddQueue(Page("/other"));
  QTest::qWait(300);
  EXPECT_EQ(downloader_.DownloadQueue.size(), 1);
}

TEST_F(DownloadQueueTest, OnlyWebAddressesAreQueued) {
  int queued = 0;
  QObject::connect(&downloader_, &LyricsDownloader::Queued, [&] { ++queued; });
  downloader_.QueueProcessor()->stop();  // held still: nothing is fetched
  for (const QString& refused : {QString(), QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://x/y"),
                                 QStringLiteral("javascript:alert(1)")})
    downloader_.AddQueue(refused);
  EXPECT_TRUE(downloader_.DownloadQueue.isEmpty());
  EXPECT_EQ(queued, 0);
  downloader_.AddQueue(QStringLiteral("HTTPS://example.invalid/"));
  EXPECT_EQ(downloader_.DownloadQueue.size(), 1);
  // 32 KB in UTF-8 is the longest address taken; a byte more is refused.
  const QString prefix = QStringLiteral("http://example.invalid/");
  downloader_.AddQueue(prefix + QString(32 * 1024 - prefix.size(), u'a'));
  downloader_.AddQueue(prefix + QString(32 * 1024 - prefix.size() + 1, u'a'));
  downloader_.AddQueue(prefix + QString((32 * 1024 - prefix.size()) / 3 + 1, QChar(0x6B4C)));  // 歌: 3 bytes
  EXPECT_EQ(downloader_.DownloadQueue.size(), 2);
  EXPECT_EQ(downloader_.DownloadQueue.last().size(), 32 * 1024);
  EXPECT_EQ(queued, 2);
  downloader_.StopLoading(true);
}

// A page that fails before it is shown takes nothing away: the record and its address are again those
// of the page before, and the queue goes on.
TEST_F(DownloadQueueTest, AFailedPageLeavesTheRecordBeforeItAndTheQueueGoesOn) {
  server_.Route("/missing", HttpReply::Status(404, "gone"));
  server_.Route("/other", HttpReply::Page("<html><body><div>one line of words</div></body></html>"));
  server_.Route("/third", HttpReply::Page("<html><body><div>a third page</div></body></html>"));
  downloader_.AddQueue(Page("/other"));
  ASSERT_TRUE(WaitIdle());
  const QString before = downloader_.Record()->LyricsText;
  ASSERT_TRUE(before.contains(QStringLiteral("one line of words")));
  // As the failure is told, before its box.
  QString cause, lyricsThen, addressThen;
  QObject::connect(&downloader_, &LyricsDownloader::Failed, [&](const QString&, const QString& why) {
    cause = why;
    lyricsThen = downloader_.Record()->LyricsText;
    addressThen = downloader_.LastURL;
  });
  dialogs_.Expect(U(u8"歌詞のダウンロード中に HTTP 404 エラーが発生しました。"));
  downloader_.AddQueue(Page("/missing"));
  downloader_.AddQueue(Page("/third"));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(lyricsThen, before);
  EXPECT_EQ(addressThen, Page("/other"));
  EXPECT_TRUE(cause.startsWith(U(u8"データが見つかりませんでした。"))) << cause.toStdString();
  EXPECT_EQ(reports_, (QStringList{Started("/other"), U("found"), Started("/missing"), U("failed"), Started("/third"),
                                   U("found")}));
  EXPECT_TRUE(downloader_.Record()->LyricsText.contains(QStringLiteral("a third page")));
  EXPECT_EQ(dialogs_.Pending(), 0);
}

TEST_F(DownloadQueueTest, APageWhoseLayoutChangedEndsWithoutLyricsAndRunsNoAction) {
  RouteTwoPhaseSite();
  server_.Route("/store/artistWordDetail.aspx", HttpReply::Page("<html><div id=\"lyrics\">words</div></html>"));
  modPrefs::copy_autoExec = true;
  modPrefs::other_accessibility = true;
  int sounds = 0;
  const auto previousSound = LyricsDownloader::CompletionSound;
  LyricsDownloader::CompletionSound = [&] { return ++sounds > 0; };
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(WaitIdle());
  LyricsDownloader::CompletionSound = previousSound;
  // The title and the credits of the first page, without the lyrics the second one lacked.
  const Lyrics& record = *downloader_.Record();
  EXPECT_FALSE(record.Ready);
  EXPECT_EQ(record.Title, kTitle);
  EXPECT_FALSE(record.Credit.isEmpty());
  EXPECT_EQ(reports_, (QStringList{StartedReport(), U("not found")}));
  EXPECT_TRUE(outputs_.calls.isEmpty());
  // The download has ended all the same: the completion sound says so.
  EXPECT_EQ(sounds, 1);
  EXPECT_TRUE(App::DebugEventBuffer.contains(U(u8"Error: ListenJapan: Failed to parse (format changed)")));
}

// Stop in the first phase, the second phase and the header request one site needs: the fetch is
// abandoned, nothing of it arrives later, and a download started afterwards is not disturbed.
TEST_F(DownloadQueueTest, StopAbandonsTheRunningFetchInEachPhase) {
  struct Case {
    const char* name;
    QString page;
    qsizetype requestsBeforeStop;
  };
  server_.Route("/lyrics/dtl/1", HttpReply::Page("<html></html>").Delay(1500));
  const Case cases[] = {{"page", TwoPhasePage(), 1},
                        {"lyrics", TwoPhasePage(), 2},
                        {"header request", QStringLiteral("http://music.yahoo.co.jp/lyrics/dtl/1"), 1}};
  server_.Route("/fresh", HttpReply::Page("<html><body><div>fresh words here</div></body></html>"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.ClearRequests();
    reports_.clear();
    RouteTwoPhaseSite(c.requestsBeforeStop == 1 ? 1500 : 0, 1500);
    downloader_.AddQueue(c.page);
    downloader_.AddQueue(c.page);
    ASSERT_TRUE(WaitRequests(c.requestsBeforeStop));
    downloader_.StopLoading(true);
    EXPECT_FALSE(downloader_.DownloadInProgress);
    EXPECT_TRUE(downloader_.DownloadQueue.isEmpty());
    EXPECT_EQ(downloader_.LastURL, QString());

    // A new download runs while the stopped fetch's server would still answer.
    downloader_.AddQueue(Page("/fresh"));
    ASSERT_TRUE(WaitIdle());
    QTest::qWait(1800);
    EXPECT_EQ(server_.Requests().size(), c.requestsBeforeStop + 1);
    EXPECT_EQ(reports_,
              (QStringList{U("started ") + c.page + U(" by -"), U("stopped all"), Started("/fresh"), U("found")}));
    EXPECT_TRUE(downloader_.Record()->LyricsText.contains(QStringLiteral("fresh words here")));
  }
}

TEST_F(DownloadQueueTest, AStopOfTheRunningDownloadAloneLeavesTheQueue) {
  RouteTwoPhaseSite(1500);
  server_.Route("/other", HttpReply::Page("<html><body><div>one line of words</div></body></html>"));
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(WaitRequests(1));
  downloader_.AddQueue(Page("/other"));
  downloader_.AddQueue(Page("/other"));
  downloader_.StopLoading(false);
  EXPECT_EQ(downloader_.DownloadQueue.size(), 2);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(server_.Requests().size(), 3);
  EXPECT_EQ(reports_.mid(0, 2), (QStringList{StartedReport(), U("stopped one")}));
}

TEST_F(DownloadQueueTest, TheHeaderRequestComesFirst) {
  server_.Route("/lyrics/dtl/1", HttpReply::Page("<html></html>"));
  downloader_.AddQueue(QStringLiteral("http://music.yahoo.co.jp/lyrics/dtl/1#x"));
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(server_.Requests().size(), 2);
  EXPECT_EQ(server_.Requests()[0].method, QByteArray("HEAD"));
  EXPECT_EQ(server_.Requests()[1].method, QByteArray("GET"));
  EXPECT_EQ(server_.Requests()[1].Path(), QByteArray("/lyrics/dtl/1"));
}

// While an automatic action waits on a dialog the download counts as running; a stop there ends it,
// the remaining actions do not run, and the next download is not cut short by the old one's end.
TEST_F(DownloadQueueTest, StopWhileAnAutomaticActionAsks) {
  SavingAndPrinting();
  bool waitedInDialog = false;
  outputs_.hook = [&](const QString& output) {
    if (output != u"save" || std::exchange(waitedInDialog, true)) return;
    EXPECT_TRUE(downloader_.DownloadInProgress);
    QTest::qWait(100);  // the queue ticks meanwhile and starts nothing
    EXPECT_EQ(downloader_.DownloadQueue.size(), 1);
    downloader_.StopLoading(false);
  };
  downloader_.AddQueue(TwoPhasePage());
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(waitedInDialog);
  // The stopped one's print does not run; the next download's actions do.
  EXPECT_EQ(outputs_.calls, (QStringList{U("save"), U("save"), U("print")}));
  const QString started = StartedReport();
  EXPECT_EQ(reports_, (QStringList{started, U("found"), U("stopped one"), started, U("found")}));
}

TEST_F(DownloadQueueTest, AFaultInAnActionEndsThatDownloadAsAnErrorAndTheQueueGoesOn) {
  SavingAndPrinting();
  bool thrown = false;
  outputs_.hook = [&](const QString& output) {
    if (output == u"save" && !std::exchange(thrown, true)) throw std::runtime_error("the saved file broke off");
  };
  dialogs_.Expect(U(u8"致命的なエラーが発生しました。"), QStringLiteral("OK"));
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(WaitIdle());
  // The page was shown when the action failed: it stays, with its address; what came after the fault
  // does not run.
  const QString started = StartedReport();
  EXPECT_EQ(reports_, (QStringList{started, U("found"), U("failed shown")}));
  EXPECT_EQ(downloader_.LastURL, TwoPhasePage());
  EXPECT_TRUE(downloader_.Record()->Ready);
  EXPECT_EQ(outputs_.calls, QStringList{U("save")});
  EXPECT_TRUE(App::DebugEventBuffer.contains(U("Error: Download: the saved file broke off")));
  downloader_.AddQueue(TwoPhasePage());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(reports_.mid(3), (QStringList{started, U("found")}));
  EXPECT_EQ(outputs_.calls, (QStringList{U("save"), U("save"), U("print")}));
  EXPECT_EQ(dialogs_.Pending(), 0);
}

}  // namespace
