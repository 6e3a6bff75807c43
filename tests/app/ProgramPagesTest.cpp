// The program itself fetching pages for a user, as a user would start it: pages shown in the charset they
// or their server declare, the proxy of the preferences alone, a proxy that opens no tunnel, an English
// result page that leads to its winner.

#include <gtest/gtest.h>

#include <QProcess>

#include "ProgramFixture.h"
#include "SuiteCalls.h"
#include "prefs/modPrefs.h"
#include "support/AudioFixtures.h"
#include "support/Fixtures.h"
#include "support/HttpFixtureServer.h"
#include "support/QtGTest.h"
#include "support/Wait.h"

namespace {

using apptest::kEveryMethod;
using apptest::kStartUpMs;
using apptest::ProgramTest;
using apptest::Result;

// Pages of a site the program does not know, with Latin letters only (no kana to tell misread UTF-8
// by), queued as a script queues them: one declaring its charset as pages since HTML5 do, Western
// pages in the http-equiv form of the pages before them (ISO-8859-1, whose curly quotes are
// windows-1252's, as browsers read it), alone or with the server's Content-Type saying it too.
TEST_F(ProgramTest, PagesShowAsWrittenInTheCharsetTheyOrTheirServerDeclare) {
  testsupport::HttpFixtureServer site;
  site.Route("/english.html",
             testsupport::HttpReply::Page(U(u8"<html><head><meta charset=\"utf-8\"><title>Don’t Stop</title></head>"
                                            u8"<body><p>Don’t stop me now — I’m having a good time</p></body></html>")
                                              .toUtf8(),
                                          "text/html"));
  const QByteArray western = testsupport::ReadFixture(QStringLiteral("sites/unknown/western_http_equiv.html"));
  // Each page its own title, so that each one's arrival shows.
  const auto titled = [&](const QByteArray& title, const QByteArray& charset) {
    const QByteArray newTitle = "vu" + title + "</title>";
    return QByteArray(western).replace("vu</title>", newTitle).replace("iso-8859-1", charset);
  };
  site.Route("/western.html", testsupport::HttpReply::Page(western, "text/html"));
  site.Route("/western-told.html",
             testsupport::HttpReply::Page(titled(" (told)", "iso-8859-1"), "text/html; charset=ISO-8859-1"));
  site.Route("/windows.html", testsupport::HttpReply::Page(titled(" (1252)", "windows-1252"), "text/html"));
  const QString words = U(u8"Über the bridge, a “quoted” naïve song\nÇa va, Zoë – it’s fine");
  const struct {
    const char* path;
    QString title, lyrics;
  } pages[] = {
      {"/english.html", U(u8"Don’t Stop"), U(u8"Don’t stop me now — I’m having a good time")},
      {"/western.html", U(u8"Café déjà vu"), words},
      {"/western-told.html", U(u8"Café déjà vu (told)"), words},
      {"/windows.html", U(u8"Café déjà vu (1252)"), words},
  };
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  for (const auto& page : pages) {
    SCOPED_TRACE(page.path);
    const Result queued =
        Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QString::fromLatin1(page.path))});
    ASSERT_EQ(queued.exitCode, 0) << queued.err.toStdString();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == page.title; }, 30000))
        << ShownTitle().toStdString();
    const Result lyrics =
        Send(QStringLiteral("GetLyricsText"), {QStringLiteral("boolean:false"), QStringLiteral("boolean:false"),
                                               QStringLiteral("boolean:true"), QStringLiteral("boolean:false")});
    EXPECT_EQ(lyrics.out, page.lyrics);
  }
}

// A proxy the desktop's environment names (stale: the user's proxy preference says otherwise, in every
// spelling curl and Python read) is never taken: with the preference off the page and the search go
// straight to the site, with it on through the configured proxy only, which also takes a site the
// desktop's no_proxy would let pass.
TEST_F(ProgramTest, OnlyTheProxyOfThePreferencesIsTakenNeverTheDesktopsStaleOne) {
  testsupport::HttpFixtureServer site, stale, configured;
  const auto serve = [&](testsupport::HttpFixtureServer& server) {
    server.Route("/song.html", testsupport::HttpReply::Page(
                                   "<html><head><title>Night</title></head><body>words of the night</body></html>"));
    server.Route("/quavero/2.3/search", testsupport::HttpReply::Page(""));
  };
  for (testsupport::HttpFixtureServer* server : {&site, &stale, &configured}) serve(*server);
  const QString staleURL = QStringLiteral("http://") + stale.HostAndPort();
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    desktop_.insert(QString::fromLatin1(name), staleURL);
  desktop_.insert(QStringLiteral("no_proxy"), QStringLiteral("lyrics.example.test"));
  servicesFile_ = home_.filePath(QStringLiteral("services.ini"));
  testsupport::audio::WriteFile(home_.path(), QStringLiteral("services.ini"),
                                "[maker]\nanime_song_search=" + site.Url(QString()).toUtf8() + "\n");
  const auto requested = [](const testsupport::HttpFixtureServer& server, const QByteArray& path) {
    for (const testsupport::HttpRequest& r : server.Requests())
      if (r.Path().startsWith(path)) return true;
    return false;
  };
  for (const bool proxy : {false, true}) {
    SCOPED_TRACE(proxy ? "the proxy preference on" : "the proxy preference off");
    WriteUserPrefs([&] {
      modPrefs::search_useMirel = true;  // the anime-song engine is the fixture site
      modPrefs::search_useExtraEngine = false;
      modPrefs::connection_proxyEnabled = proxy;
      modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
      modPrefs::connection_proxyPort = configured.Port();
    });
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    // Through the proxy, a site its name alone would not reach.
    const QString page =
        proxy ? QStringLiteral("http://lyrics.example.test/song.html") : site.Url(QStringLiteral("/song.html"));
    ASSERT_EQ(Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + page}).exitCode, 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == QStringLiteral("Night"); }, 30000));
    ASSERT_EQ(Send(QStringLiteral("Search"), {QStringLiteral("string:Rain"), QStringLiteral("string:ABC"),
                                              QStringLiteral("string:"), QStringLiteral("string:")})
                  .exitCode,
              0);
    testsupport::HttpFixtureServer& route = proxy ? configured : site;
    EXPECT_TRUE(testsupport::WaitUntil([&] { return requested(route, "/quavero/2.3/search"); }, 30000));
    EXPECT_TRUE(requested(route, "/song.html"));
    if (proxy) {
      EXPECT_EQ(configured.Requests().first().target, page.toLatin1());
    }
    EXPECT_TRUE(stale.Requests().isEmpty()) << stale.Requests().first().target.toStdString();
    program_.terminate();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
    for (testsupport::HttpFixtureServer* server : {&site, &stale, &configured}) server->ClearRequests();
  }
}

// Behind a proxy that opens no tunnel (405 to every CONNECT), a search a script asks for finds a ★ hit on
// the anime-song site the proxy does reach, while the https site's refusal is still being looked into:
// the hit's lyrics are shown, search after search, and every request ends once (the program's terminal
// shows no Qt warning, which the fixture checks). A page the proxy cannot fetch then leaves those lyrics
// shown, and a script still reads them.
TEST_F(ProgramTest, BehindAProxyThatOpensNoTunnelATopHitIsShownAndAFailedPageTakesNothingAwayButIsToldToScripts) {
  testsupport::HttpFixtureServer proxy;  // the proxy, and through it the anime-song site
  proxy.Route("www.uta-net.com:443", testsupport::HttpReply::Status(405, "no tunnels"));
  const QByteArray page = proxy.Url(QStringLiteral("/anime/rain.html")).toUtf8();
  proxy.Route("/quavero/2.3/search",
              testsupport::HttpReply::Page("<TITLE>Rain</TITLE><ARTIST>" + QStringLiteral("歌：").toUtf8() +
                                           "ABC</ARTIST><URL>" + page + "</URL><!-- Result -->"));
  proxy.Route("/anime/rain.html", testsupport::HttpReply::Page("<html><head><title>Rain</title></head><body><div>"
                                                               "rain falls<br>on the town</div></body></html>"));
  proxy.Route("/anime/gone.html", testsupport::HttpReply::Status(404));
  servicesFile_ = home_.filePath(QStringLiteral("services.ini"));
  testsupport::audio::WriteFile(home_.path(), QStringLiteral("services.ini"),
                                "[maker]\nanime_song_search=" + proxy.Url(QString()).toUtf8() + "\n");
  WriteUserPrefs([&] {
    modPrefs::search_useMirel = modPrefs::search_useUtanet = true;
    modPrefs::search_useExtraEngine = false;
    modPrefs::other_disableAutoExecOnUnknownSite = false;
    modPrefs::connection_proxyEnabled = true;
    modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
    modPrefs::connection_proxyPort = proxy.Port();
  });
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  const auto tunnels = [&] {
    qsizetype n = 0;
    for (const testsupport::HttpRequest& r : proxy.Requests()) n += r.method == "CONNECT";
    return n;
  };
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const qsizetype asked = tunnels();
    ASSERT_EQ(Send(QStringLiteral("Search"), {QStringLiteral("string:Rain"), QStringLiteral("string:ABC"),
                                              QStringLiteral("string:"), QStringLiteral("string:")})
                  .exitCode,
              0);
    // From the second round on, the hit's download waits behind the failed page's box, which nobody here
    // closes; each search still asks for its tunnel.
    EXPECT_TRUE(
        testsupport::WaitUntil([&] { return tunnels() > asked && (round > 0 || ShownTitle() == u"Rain"); }, 30000));
    ASSERT_EQ(Send(QStringLiteral("QueueDownload"),
                   {QStringLiteral("string:") + proxy.Url(QStringLiteral("/anime/gone.html"))})
                  .exitCode,
              0);
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
          for (const testsupport::HttpRequest& r : proxy.Requests())
            if (r.Path() == "/anime/gone.html") return true;
          return false;
        },
        30000));
    // The failed page's box waits for the user and the lyrics shown before stay on screen, but a script
    // that asked for the page is told it failed, which page and why, not handed the lyrics before it.
    const QString gone = proxy.Url(QStringLiteral("/anime/gone.html"));
    EXPECT_TRUE(
        testsupport::WaitUntil([&] { return Send(QStringLiteral("IsLyricsReady")).out == u"boolean false"; }, 30000));
    const Result told = Send(QStringLiteral("GetLyricsText"), kEveryMethod[4].second);
    EXPECT_NE(told.exitCode, 0);
    EXPECT_TRUE(told.err.contains(apptest::SuiteError(QStringLiteral("LyricsNotReady")))) << told.err.toStdString();
    EXPECT_TRUE(told.err.contains(QStringLiteral("The download of ") + gone + QStringLiteral(" failed: ")))
        << told.err.toStdString();
    if (round == 0) {
      // The installed script says it in the user's language.
      const Result script = apptest::RunScript(Environment(), "ja_JP.UTF-8", QStringLiteral("quavero-lyrics.sh"),
                                               {QStringLiteral("title")});
      EXPECT_EQ(script.exitCode, 1);
      EXPECT_TRUE(
          script.err.startsWith(U("歌詞の準備ができていません。\n") + gone + U(" のダウンロードに失敗しました。")))
          << script.err.toStdString();
    }
  }
}

// A search of the English site whose result page carries references in every row, as the site writes
// them: the row that matches is found by its decoded title and artist, and its link, "&amp;" decoded,
// is the page fetched and shown.
TEST_F(ProgramTest, AnEnglishResultPageWithReferencesInEveryRowLeadsToItsWinner) {
  testsupport::HttpFixtureServer site;
  const QByteArray winner = site.Url(QStringLiteral("/rain.html")).toUtf8() + "?a=1&amp;b=2";
  const QByteArray page =
      "<html><table cellpadding=2 cellspacing=0 border=0 width=\"100%\">\n"
      "<tr><td><a href=\"/display/1/x.html\"><b>Rain &#39;n&#39; Sun</b></a>&nbsp;</td></tr>\n"
      "<tr><td>Artist:&nbsp;<a href=\"/artist/b/\">Band&nbsp;B &#12354;</a></td></tr><tr><td><br></td></tr>\n"
      "<tr><td><a href=\"" +
      winner +
      "\"><b>Rain &amp; Snow&nbsp;</b></a>&nbsp;</td></tr>\n"
      "<tr><td>Artist:&nbsp;<a href=\"/artist/a/\">Band&nbsp;A</a></td></tr>\n"
      "<tr><td>Album:&nbsp;<a href=\"/album/1/\">First &amp; Last</a></td></tr><tr><td><br></td></tr>\n"
      "</table></td><td width=\"160\">";
  site.Route("/", [page](const testsupport::HttpRequest& r) {
    return testsupport::HttpReply::Page(
        r.Path().contains("word=Rain") ? page : QByteArray("No songs in our database matched"),
        "text/html; charset=iso-8859-1");
  });
  site.Route("/rain.html", testsupport::HttpReply::Page("<html><head><title>Rain and Snow</title></head><body><div>"
                                                        "rain and snow</div></body></html>"));
  WriteUserPrefs([&site] {
    modPrefs::connection_proxyEnabled = true;  // the English site is the fixture server
    modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
    modPrefs::connection_proxyPort = site.Port();
    modPrefs::search_useLyricsSearchEngine = true;
    modPrefs::search_useMirel = false;
    modPrefs::search_useExtraEngine = false;
    modPrefs::other_disableAutoExecOnUnknownSite = false;
  });
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  ASSERT_EQ(Send(QStringLiteral("Search"), {QStringLiteral("string:Rain & Snow"), QStringLiteral("string:Band A"),
                                            QStringLiteral("string:"), QStringLiteral("string:")})
                .exitCode,
            0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == u"Rain and Snow"; }, 30000));
  const auto fetched = [&] {
    for (const testsupport::HttpRequest& r : site.Requests())
      if (r.target.endsWith("/rain.html?a=1&b=2")) return true;
    return false;
  };
  EXPECT_TRUE(fetched());
}

}  // namespace
