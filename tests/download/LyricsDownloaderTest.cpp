// The download driver on its own, with no window: the queue's order and the track each address was
// found for, the charset of an unknown site's page, the second document's request as the site's row
// gives it, a stopped download that stays abandoned, and a proxy that is no proxy. Real curl against the
// fixture server, which also serves as the proxy.

#include <QTest>
#include <algorithm>

#include "DownloaderTest.h"
#include "support/BoxPicture.h"
#include "support/ChildProcesses.h"
#include "support/MisbehavingProxy.h"
#include "util/TextCodec.h"

using testsupport::HttpReply;

namespace {

class LyricsDownloaderTest : public DownloaderTest {};

TEST_F(LyricsDownloaderTest, TheQueueKeepsItsOrderAndTheTrackEachAddressWasFoundFor) {
  server_.Route("/a", HttpReply::Page("<html><body><div>words of a</div></body></html>").Delay(300));
  server_.Route("/b", HttpReply::Page("<html><body><div>words of b</div></body></html>"));
  server_.Route("/c", HttpReply::Page("<html><body><div>words of c</div></body></html>"));
  // An automatic write is wanted: each download takes the track it was found for, or else the playing one.
  modPrefs::itunes_autoExec = true;
  modiTunes::Listening = true;
  modiTunes::Status = Track(U("Playing"));
  downloader_.AddQueue(Page("/a"), Track(U("One")));
  downloader_.AddQueue(Page("/b"));
  downloader_.AddQueue(Page("/c"), Track(U("Three")));
  EXPECT_EQ(downloader_.DownloadQueue, (QStringList{Page("/a"), Page("/b"), Page("/c")}));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(reports_, (QStringList{U("started ") + Page("/a") + U(" for One"), U("found"),
                                   U("started ") + Page("/b") + U(" by Playing"), U("found"),
                                   U("started ") + Page("/c") + U(" for Three"), U("found")}));
  // One record, filled by the last download; no track is kept once it ended.
  EXPECT_TRUE(downloader_.Record()->LyricsText.contains(U("words of c")));
  EXPECT_EQ(downloader_.Track(), nullptr);
  EXPECT_EQ(downloader_.LastURL, Page("/c"));
}

// A page of a site the table does not know, read in the charset it declares: by a meta element of
// today's form, with Latin letters only and an answer that names none, or by the answer alone, with
// kanji only. Neither has kana to tell UTF-8 misread by.
TEST_F(LyricsDownloaderTest, AnUnknownSitesPageIsReadInTheCharsetItsPageOrItsAnswerDeclares) {
  const QString english = U("Don’t Stop — Café");
  server_.Route("/english", HttpReply::Page((U("<html><head><meta charset=\"utf-8\"><title>") + english +
                                             U("</title></head><body><p>") + english + U("</p></body></html>"))
                                                .toUtf8(),
                                            "text/html"));
  const QString kanji = U("漢字詩歌");
  server_.Route("/kanji",
                HttpReply::Page(TextCodec::Encode(U("<html><head><title>") + kanji + U("</title></head><body><p>") +
                                                      kanji + U("</p></body></html>"),
                                                  TextCodec::kEUCJP),
                                "text/html; charset=EUC-JP"));
  for (const auto& [path, text] : {std::pair{"/english", english}, std::pair{"/kanji", kanji}}) {
    downloader_.AddQueue(Page(path));
    ASSERT_TRUE(WaitIdle()) << path;
    EXPECT_EQ(downloader_.Record()->Source, U("未知のサイト")) << path;
    EXPECT_EQ(downloader_.Record()->Title, text) << path;
    EXPECT_EQ(downloader_.Record()->LyricsText, text) << path;
  }
  EXPECT_EQ(reports_, (QStringList{U("started ") + Page("/english") + U(" by -"), U("found"),
                                   U("started ") + Page("/kanji") + U(" by -"), U("found")}));
}

TEST_F(LyricsDownloaderTest, TheSecondDocumentIsRequestedAsTheSitesRowSays) {
  RouteTwoPhaseSite();
  server_.Route("/next", HttpReply::Page("<html><body><div>next words</div></body></html>"));
  struct Case {
    const char* name;
    std::optional<modQV::Request> request;  // none: the site table's own
    QByteArray method;                      // of the second request; empty: none is made
    QByteArray body;
    QStringList reports;
  };
  const QString started = U("started ") + TwoPhasePage() + U(" by -");
  const Case cases[] = {
      {"table", std::nullopt, "GET", "", {started, U("found")}},
      {"post",
       modQV::Request{QString(), U("POST"), U("aid=1234&wid=56789")},
       "POST",
       "aid=1234&wid=56789",
       {started, U("found")}},
      {"unknown method", modQV::Request{QString(), U("PUT"), QString()}, "", "", {started, U("failed")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.ClearRequests();
    reports_.clear();
    App::DebugEventBuffer.clear();
    downloader_.secondRequest = c.request;
    downloader_.AddQueue(TwoPhasePage());
    downloader_.AddQueue(Page("/next"));  // the queue goes on either way
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(server_.Requests().size(), c.method.isEmpty() ? 2 : 3);
    EXPECT_EQ(server_.Requests().last().Path(), QByteArray("/next"));
    if (!c.method.isEmpty()) {
      const testsupport::HttpRequest& second = server_.Requests()[1];
      EXPECT_EQ(second.Path(), QByteArray("/store/artistWordDetail.aspx?aid=1234&wid=56789"));
      EXPECT_EQ(second.method, c.method);
      EXPECT_EQ(second.body, c.body);
    } else {
      EXPECT_TRUE(App::DebugEventBuffer.contains(U("Error: Page Downloader: BUG: unknown HTTP method (PUT)")));
    }
    EXPECT_EQ(reports_.mid(0, 2), c.reports);
  }
}

// Stop in the page phase: nothing of the stopped fetch arrives later; without the whole queue the
// next address starts by itself.
TEST_F(LyricsDownloaderTest, AStoppedDownloadStaysAbandoned) {
  server_.Route("/slow", HttpReply::Page("<html><body><div>slow words</div></body></html>").Delay(1200));
  server_.Route("/next", HttpReply::Page("<html><body><div>next words</div></body></html>"));
  for (const bool wholeQueue : {true, false}) {
    SCOPED_TRACE(wholeQueue);
    server_.ClearRequests();
    reports_.clear();
    downloader_.AddQueue(Page("/slow"));
    downloader_.AddQueue(Page("/next"));
    ASSERT_TRUE(WaitRequests(1));
    downloader_.StopLoading(wholeQueue);
    EXPECT_TRUE(downloader_.LastURL.isEmpty());
    EXPECT_EQ(downloader_.DownloadQueue.size(), wholeQueue ? 0 : 1);
    ASSERT_TRUE(WaitIdle());
    QTest::qWait(1500);  // the stopped page's answer would have come by now
    const QStringList next = {U("started ") + Page("/next") + U(" by -"), U("found")};
    EXPECT_EQ(reports_, QStringList{U("started ") + Page("/slow") + U(" by -")} +
                            (wholeQueue ? QStringList{U("stopped all")} : QStringList{U("stopped one")} + next));
    EXPECT_EQ(downloader_.Record()->LyricsText.contains(U("next words")), !wholeQueue);
    EXPECT_FALSE(downloader_.Record()->LyricsText.contains(U("slow words")));
  }
}

// A page curl fetches is asked for as the download starts, before its start is shown: curl runs already
// while the receivers of Started draw it, and the page arrives after them, from the event loop.
TEST_F(LyricsDownloaderTest, ThePagesFetchRunsAlreadyAsItsStartIsShownAndArrivesAfterIt) {
  server_.Route("/a", HttpReply::Page("<html><body><div>words of a</div></body></html>"));
  const auto curlRuns = [] {
    const QList<testsupport::ChildProcess> children = testsupport::ChildrenOf();
    return std::any_of(children.begin(), children.end(), [](const auto& child) { return child.name == "curl"; });
  };
  bool runningAtStart = false;
  QObject::connect(&downloader_, &LyricsDownloader::Started, [&] { runningAtStart = curlRuns(); });
  downloader_.AddQueue(Page("/a"));
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(runningAtStart);
  EXPECT_EQ(reports_, (QStringList{Started("/a"), U("found")}));
  EXPECT_TRUE(downloader_.Record()->LyricsText.contains(U("words of a")));
}

}  // namespace

// The proxy's port typed wrong, so that an SSH server answers there: an http and an https page fail in
// the same words and with the same code, the one the search engines give that proxy, each box naming its
// page. The box, as the real message box shows it, is kept under test-output/download for a person to
// look at.
TEST_F(LyricsDownloaderTest, AnSshServerTypedForTheProxyFailsHttpAndHttpsPagesInTheSameWords) {
  testsupport::MisbehavingProxy ssh(testsupport::MisbehavingProxy::Way::Ssh);
  modPrefs::connection_proxyPort = ssh.Port();
  const QString headline = U("ソケットエラー（2008）が発生しました。");
  const QString says = U("プロキシサーバ（127.0.0.1:") + QString::number(ssh.Port()) +
                       U("）からプロキシとしての応答がありませんでした。ホストかポートがプロキシサーバ以外のものを"
                         "指している可能性があります。環境設定の「接続」でプロキシの設定をご確認ください。");
  dialogs_.Expect(headline).Expect(headline);
  downloader_.AddQueue(QStringLiteral("http://lyrics.example.test/song.html"));
  downloader_.AddQueue(QStringLiteral("https://lyrics.example.test/song.html"));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(reports_, (QStringList{U("started http://lyrics.example.test/song.html by -"), U("failed"),
                                   U("started https://lyrics.example.test/song.html by -"), U("failed")}));
  ASSERT_EQ(dialogs_.Shown().size(), 2);
  // Each box names its page.
  EXPECT_EQ(dialogs_.Shown()[0].message,
            headline + U("\n\n") + says + U("\n\n（ページ：http://lyrics.example.test/song.html）"));
  EXPECT_EQ(dialogs_.Shown()[1].message,
            headline + U("\n\n") + says + U("\n\n（ページ：https://lyrics.example.test/song.html）"));

  testsupport::BoxPicture box(QStringLiteral("download"), QStringLiteral("proxy-is-an-ssh-server.png"));
  downloader_.AddQueue(QStringLiteral("https://lyrics.example.test/song.html"));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(box.Text(), dialogs_.Shown()[1].message);
}
