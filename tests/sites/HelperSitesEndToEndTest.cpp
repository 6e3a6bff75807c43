// Genius and JOYSOUND from address to record: the page socket runs the real page helper, which
// fetches the site's page from the fixture server (playing the proxy of the preferences, so the
// helper keeps the site's own address), and its answer goes through the first phase.

#include <gtest/gtest.h>

#include "SiteTest.h"
#include "net/QVLyricsSocket.h"
#include "prefs/modPrefs.h"
#include "support/DialogScript.h"
#include "support/HttpFixtureServer.h"
#include "support/Wait.h"

namespace {
using testsupport::HttpReply;

// Runs one download per test: SetUp wires the socket's signals to the record, Download starts the
// request and waits for the flag they set. Nothing clears that flag, so a second Download in the
// same test would stop waiting at once.
class HelperSitesEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // Proxy variables from the machine running the tests must not compete with the fixture server
    // set as proxy below.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
      qunsetenv(name);
    modPrefs::connection_proxyEnabled = true;
    modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
    modPrefs::connection_proxyPort = server.Port();
    QObject::connect(&socket, &QVLyricsSocket::PageDataReceived,
                     [this](const QString& url, const InternetHeaders&, const QByteArray& content) {
                       // Parsing happens inside the signal handler, so the record is filled before
                       // the flag ends the wait.
                       secondAddress = modQV::ParsePage(url, content, record);
                       done = true;
                     });
    // A failed request ends the wait too; the record then stays empty and the test's expectations
    // fail without the full timeout.
    QObject::connect(&socket, &QVLyricsSocket::ErrorEnd, [this] { done = true; });
  }
  void TearDown() override {
    // The preferences are globals that outlive the fixture, so later tests would otherwise go
    // through a server that is gone.
    modPrefs::connection_proxyEnabled = false;
    modPrefs::connection_proxyHost.clear();
    modPrefs::connection_proxyPort = 80;
    sitetest::TakeLog();
  }
  void Download(const QString& address, const QString& siteId) {
    socket.GetWithPython(address, siteId);
    // A failed ASSERT leaves only this function; the calling test goes on to its own expectations.
    ASSERT_TRUE(testsupport::WaitUntil([this] { return done; }, 40000));
    ASSERT_TRUE(dialogs.Shown().isEmpty()) << dialogs.Shown()[0].Text().toStdString();
    EXPECT_TRUE(secondAddress.isEmpty());
  }

  testsupport::HttpFixtureServer server;
  testsupport::DialogScript dialogs;
  QVLyricsSocket socket;
  Lyrics record;
  QString secondAddress;
  bool done = false;
};

TEST_F(HelperSitesEndToEnd, GeniusPage) {
  // With a plain http address the proxy receives the request itself, not a CONNECT tunnel, so the
  // server can answer it by path.
  server.Route("/Pale-harbor-lanterns-lyrics", HttpReply::Page(testsupport::ReadFixture(U("helper/genius_song.html"))));
  Download(U("http://genius.com/Pale-harbor-lanterns-lyrics"), U("genius"));
  EXPECT_EQ(record.InternalSource, U("genius"));
  EXPECT_EQ(record.Language, U("English"));
  EXPECT_EQ(record.Title, U("Lanterns (Live)"));
  EXPECT_EQ(record.Artist, U("Pale Harbor & The Tides"));
  EXPECT_EQ(record.Credit, U("Artist: Pale Harbor & The Tides"));
  EXPECT_TRUE(record.LyricsText.startsWith(U("[Verse 1]\nWe hung our lanterns\non the harbour wall\n")));
  EXPECT_TRUE(record.LyricsText.endsWith(U("\n[Verse 2]\nSalt on the windows\nlight on the sea")));
  EXPECT_TRUE(record.Ready);
}

TEST_F(HelperSitesEndToEnd, JoysoundPageInShiftJIS) {
  server.Route(
      "/ex/search/karaoke/_selSongNo_12345_songwords.htm",
      HttpReply::Page(testsupport::ReadFixture(U("helper/joysound_old_cp932.html")), "text/html; charset=Shift_JIS"));
  Download(U("http://joysound.com/ex/search/karaoke/_selSongNo_12345_songwords.htm"), U("joysound"));
  EXPECT_EQ(record.InternalSource, U("joysound"));
  EXPECT_EQ(record.Language, U("Japanese"));
  EXPECT_EQ(record.Title, U("夏の終わり"));
  EXPECT_EQ(record.Artist, U("架空楽団"));
  EXPECT_EQ(record.Credit, U("作詞　山田 花子\n作曲　佐藤 一郎\n編曲　鈴木 三郎"));
  // The ① exists in code page 932 but not in strict Shift_JIS, so this also checks how the
  // declared charset is read.
  EXPECT_EQ(record.LyricsText, U("夏の 終わりの 花火\nソーダ水 ～ 表示①"));
  EXPECT_TRUE(record.Ready);
}

}  // namespace
