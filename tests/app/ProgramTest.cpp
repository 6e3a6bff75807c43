// The program itself, run as a user would start it: in a temporary home, under the offscreen platform,
// on a private session bus. Its bus suite is called with dbus-send and through the installed player
// scripts; a second instance quits; the preferences are written at quit.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "ProgramFixture.h"
#include "SuiteCalls.h"
#include "app/App.h"
#include "prefs/modPrefs.h"
#include "support/AudioFixtures.h"
#include "support/DialogScript.h"
#include "support/FakeBusService.h"
#include "support/FakeMprisPlayer.h"
#include "support/Fixtures.h"
#include "support/HttpFixtureServer.h"
#include "support/LaunchablePlayer.h"
#include "support/PrivateBus.h"
#include "support/QtGTest.h"
#include "support/Wait.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/CopyJournal.h"
#include "util/modVersion.h"

namespace {

using apptest::kEveryMethod;
using apptest::kName;
using apptest::kStartUpMs;
using apptest::ProgramTest;
using apptest::Result;

TEST_F(ProgramTest, WhileTheStartUpWaitsTheNameIsTakenAndEveryCallIsAnsweredNotStarted) {
  QFile::remove(PrefsFile());
  // The reset question holds the start-up (a real dialog nobody answers) after the lock is taken.
  Start(program_, {QStringLiteral("--reset-preferences")});
  ASSERT_TRUE(testsupport::WaitUntil([&] { return NameOnBus(); }, kStartUpMs));
  for (const auto& [method, arguments] : kEveryMethod) {
    const Result r = Send(method, arguments);
    EXPECT_NE(r.exitCode, 0) << method.toStdString();
    EXPECT_TRUE(r.err.contains(apptest::SuiteError(QStringLiteral("NotStarted")))) << r.err.toStdString();
  }
  EXPECT_FALSE(Started());
  EXPECT_FALSE(QFileInfo::exists(PrefsFile()));
}

TEST_F(ProgramTest, TheRunningProgramAnswersItsSuiteAndTheInstalledScripts) {
  testsupport::HttpFixtureServer site;
  site.Route("/song.html", testsupport::HttpReply::Page(
                               U(u8"<html><head><title>夜の歌</title></head><body>一行目の歌詞<br>二行目の歌詞"
                                 u8"</body></html>")
                                   .toUtf8()));

  // The player scripts, installed by the installer into this home's data folder.
  const QByteArray savedData = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral(".local/share")).toUtf8());
  {
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"のインストール"), U(u8"インストール")).Expect(U(u8"のインストールが完了しました。"));
    App::_iTunesScripts_Action();
  }
  const QString scripts =
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/scripts/Quavero/");
  qputenv("XDG_DATA_HOME", savedData);
  const auto script = [&](const QString& name, const QStringList& arguments = {}) {
    return Run(scripts + name, arguments);
  };

  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_TRUE(QFileInfo::exists(PrefsFile()));
  // The web engine is for the sign-in window alone: the running program has not mapped it.
  QFile maps(QStringLiteral("/proc/%1/maps").arg(program_.processId()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  EXPECT_FALSE(mapped.contains("libQt6WebEngine"));
  // Nor has it loaded the image plug-ins: its pictures are its own SVG files.
  EXPECT_FALSE(mapped.contains("imageformats/")) << mapped.toStdString();
  // Nor a bold face of a font: nothing the start-up shows is bold.
  EXPECT_FALSE(mapped.contains("Bold.tt")) << mapped.toStdString();

  // A second instance quits on its own, without a dialog (not even the reset question it was asked
  // for), and writes no preferences.
  QFile::remove(PrefsFile());
  Start(second_, {QStringLiteral("--reset-preferences")});
  EXPECT_TRUE(testsupport::WaitUntil([&] { return second_.state() == QProcess::NotRunning; }, kStartUpMs));
  EXPECT_EQ(second_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second_.exitCode(), 0);
  EXPECT_FALSE(QFileInfo::exists(PrefsFile()));

  // Each method with dbus-send.
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).out, QStringLiteral("double 2.554"));
  EXPECT_EQ(Send(QStringLiteral("IsLyricsReady")).out, QStringLiteral("boolean false"));
  const Result notReady = Send(QStringLiteral("GetLyricsText"), kEveryMethod[4].second);
  EXPECT_TRUE(notReady.err.contains(apptest::SuiteError(QStringLiteral("LyricsNotReady"))))
      << notReady.err.toStdString();
  const Result fileAddress = Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:file:///etc/passwd")});
  EXPECT_NE(fileAddress.exitCode, 0);
  EXPECT_TRUE(fileAddress.err.contains(apptest::SuiteError(QStringLiteral("BadAddress"))));
  const Result longAddress =
      Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(u'/' + QString(40000, u'a'))});
  EXPECT_TRUE(longAddress.err.contains(apptest::SuiteError(QStringLiteral("BadAddress"))))
      << longAddress.err.toStdString();

  // The search window takes a search and the cooperation switch.
  for (int i : {1, 2}) {
    const Result r = Send(kEveryMethod[i].first, kEveryMethod[i].second);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  }

  // The same through the installed scripts, with a download that runs to its end.
  EXPECT_EQ(script(QStringLiteral("quavero-version.sh")).out, QStringLiteral("2.554"));
  EXPECT_EQ(script(QStringLiteral("quavero-ready.sh")).out, QStringLiteral("false"));
  EXPECT_NE(script(QStringLiteral("quavero-download.sh"), {QStringLiteral("file:///etc/passwd")}).exitCode, 0);
  EXPECT_EQ(script(QStringLiteral("quavero-search.sh"), {U(u8"夜の歌")}).exitCode, 0);
  EXPECT_EQ(script(QStringLiteral("quavero-cooperation.sh"), {QStringLiteral("off")}).exitCode, 0);
  const Result queued = script(QStringLiteral("quavero-download.sh"), {site.Url(QStringLiteral("/song.html"))});
  EXPECT_EQ(queued.exitCode, 0) << queued.err.toStdString();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return script(QStringLiteral("quavero-ready.sh")).out == u"true"; }, 30000));
  EXPECT_EQ(script(QStringLiteral("quavero-lyrics.sh"), {QStringLiteral("title")}).out, U(u8"夜の歌"));
  const QString lyrics = script(QStringLiteral("quavero-lyrics.sh"), {QStringLiteral("lyrics")}).out;
  EXPECT_TRUE(lyrics.contains(U(u8"一行目の歌詞")) && lyrics.contains(U(u8"二行目の歌詞"))) << lyrics.toStdString();

  // Asked to end (as a session that ends does), the program quits and writes its preferences.
  program_.terminate();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
  EXPECT_TRUE(QFileInfo::exists(PrefsFile()));
}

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

TEST_F(ProgramTest, TheVersionServiceIsAskedAtEachStartAndADeclinedOfferIsKept) {
  testsupport::HttpFixtureServer service;
  const QByteArray versionPath = "/quavero/version/04/";
  const QByteArray changesPath = "/quavero/changes/";
  service.Route(versionPath, testsupport::HttpReply::Page(R"({"LatestVersion": 2600, "DisplayLatestVersion": "2.6"})",
                                                          "application/json"));
  service.Route(changesPath, testsupport::HttpReply::Page("<html><body>Quavero 2.6</body></html>"));
  servicesFile_ = home_.filePath(QStringLiteral("services.ini"));
  QFile ini(servicesFile_);
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[version]\nhost=" + service.Url(QString()).toUtf8() + "\n");
  ini.close();
  const auto requestsFor = [&](const QByteArray& path) {
    qsizetype count = 0;
    for (const testsupport::HttpRequest& request : service.Requests()) count += request.Path().startsWith(path);
    return count;
  };
  const auto quit = [&] {
    program_.terminate();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(program_.exitCode(), 0);
  };

  // The first start asks once and offers the newer version with its change log; the running version
  // is kept as the declined one, since the window was not closed with its box ticked.
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return requestsFor(changesPath) == 1; }, kStartUpMs));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_EQ(requestsFor(versionPath), 1);
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).out, QStringLiteral("double 2.554"));
  quit();
  QFile prefs(PrefsFile());
  ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
  QByteArray stored = prefs.readAll();
  prefs.close();
  EXPECT_TRUE(stored.contains("\nupdate_dontNotifyAgain\t2554\n"));

  // With that version declined, the next start asks again and offers nothing.
  stored.replace("\nupdate_dontNotifyAgain\t2554\n", "\nupdate_dontNotifyAgain\t2600\n");
  ASSERT_TRUE(prefs.open(QIODevice::WriteOnly | QIODevice::Truncate));
  prefs.write(stored);
  prefs.close();
  service.ClearRequests();
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return requestsFor(versionPath) == 1; }, kStartUpMs));
  QTest::qWait(1000);
  EXPECT_EQ(requestsFor(changesPath), 0);
  quit();

  // A service that fails leaves the program working.
  service.Route(versionPath, testsupport::HttpReply::Status(500));
  service.ClearRequests();
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return requestsFor(versionPath) == 1; }, kStartUpMs));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).out, QStringLiteral("double 2.554"));
  quit();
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

TEST_F(ProgramTest, ASignalQuitsWithoutAskingWithDownloadsWaitingAnErrorBoxOpenOrASearchRunning) {
  testsupport::HttpFixtureServer site;
  site.Route("/slow.html", testsupport::HttpReply::Page("<html><body>late</body></html>").Delay(120000));
  site.Route("/gone.html", testsupport::HttpReply::Status(404));
  // The search window's anime-song engine is the only one on; its answer never comes.
  site.Route("/quavero/2.3/search", testsupport::HttpReply::Page("").Delay(120000));
  servicesFile_ = home_.filePath(QStringLiteral("services.ini"));
  testsupport::audio::WriteFile(home_.path(), QStringLiteral("services.ini"),
                                "[maker]\nanime_song_search=" + site.Url(QString()).toUtf8() + "\n");
  {
    QFile prefs(PrefsFile());
    ASSERT_TRUE(prefs.open(QIODevice::Append));
    prefs.write("search_useMirel\tTrue\nsearch_useExtraEngine\tFalse\n");
  }
  const auto requested = [&](const QByteArray& path) {
    for (const testsupport::HttpRequest& r : site.Requests())
      if (r.Path().startsWith(path)) return true;
    return false;
  };
  struct Case {
    int signal;
    bool errorBoxOpen;  // a failed download's modal error box waits for an answer nobody gives
    bool searching;     // the search window is open and its search runs
  };
  for (const Case c : {Case{SIGTERM, false, false}, Case{SIGINT, true, false}, Case{SIGHUP, true, false},
                       Case{SIGTERM, false, true}}) {
    SCOPED_TRACE(c.signal);
    site.ClearRequests();
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    if (c.errorBoxOpen) {
      EXPECT_EQ(
          Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QStringLiteral("/gone.html"))})
              .exitCode,
          0);
      ASSERT_TRUE(testsupport::WaitUntil([&] { return requested("/gone.html"); }, 30000));
      QTest::qWait(1500);
    }
    // Two downloads wait; without the error box one of them runs (its page never comes).
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(
          Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QStringLiteral("/slow.html"))})
              .exitCode,
          0);
    if (!c.errorBoxOpen) {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return requested("/slow.html"); }, 30000));
    }
    if (c.searching) {
      EXPECT_EQ(Send(QStringLiteral("Search"), {QStringLiteral("string:Rain"), QStringLiteral("string:ABC"),
                                                QStringLiteral("string:"), QStringLiteral("string:")})
                    .exitCode,
                0);
      ASSERT_TRUE(testsupport::WaitUntil([&] { return requested("/quavero/2.3/search"); }, 30000));
    }

    QFile::remove(PrefsFile());
    ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), c.signal), 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(PrefsFile()));
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(10000);
    }
  }
}

TEST_F(ProgramTest, AnAutomaticWriteGoesOnlyIntoTheFileOfTheTrackThatPlayedWhenItsDownloadStarted) {
  // Lyrics go into the player after every download, without a question, whatever sent the address.
  WriteUserPrefs([] {
    modPrefs::itunes_autoExec = true;
    modPrefs::itunes_confirmBeforeApplying = false;
    modPrefs::other_disableAutoExecOnUnknownSite = false;  // the fixture server is no known lyrics site
  });

  testsupport::HttpFixtureServer site;
  site.Route("/song.html", testsupport::HttpReply::Page(
                               U(u8"<html><head><title>朝の歌</title></head><body>朝の歌詞</body></html>").toUtf8())
                               .Delay(3000));
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  namespace audio = testsupport::audio;
  const Track first = SongFile(QStringLiteral("First"));
  const Track second = SongFile(QStringLiteral("Second"));
  const Track third = SongFile(QStringLiteral("Third"));
  const Track fourth = SongFile(QStringLiteral("Fourth"));
  const QByteArray secondBefore = audio::ReadFile(second.path);
  const QByteArray thirdBefore = audio::ReadFile(third.path);
  const auto download = [&] {
    const qsizetype before = site.Requests().size();
    EXPECT_EQ(
        Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QStringLiteral("/song.html"))})
            .exitCode,
        0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return site.Requests().size() > before; }, 30000));
  };
  const auto ready = [&] { return Send(QStringLiteral("IsLyricsReady")).out == u"boolean true"; };

  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));

  // The same track plays from start to end: the lyrics go into it. The address comes while the program
  // still waits for the player's answer about its new track (this player answers only once the test
  // waits): the download waits for that answer instead of being tied to no track.
  player.SetTrack(QStringLiteral("Playing"), first.metadata);
  const QByteArray firstBefore = audio::ReadFile(first.path);
  download();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return audio::ReadFile(first.path) != firstBefore; }, 30000));
  EXPECT_TRUE(audio::ReadFile(first.path).contains(QByteArray("USLT")));

  // The player moves on while the page downloads: the write is refused, no other track is touched.
  Play(player, second.metadata);
  download();
  player.SetTrack(QStringLiteral("Playing"), third.metadata);
  EXPECT_TRUE(testsupport::WaitUntil(ready, 30000));
  QTest::qWait(500);
  EXPECT_TRUE(audio::ReadFile(second.path) == secondBefore);
  EXPECT_TRUE(audio::ReadFile(third.path) == thirdBefore);

  // Another song's file is put in the track's place while the page downloads (same path, and the player
  // still names it): that file is left alone. The next download goes into the file that is there now.
  Play(player, fourth.metadata);
  download();
  const QByteArray otherSong =
      audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Another song"))}}, 64) + audio::MpegAudio();
  ASSERT_TRUE(QFile::remove(fourth.path));
  audio::WriteFile(home_.path(), QFileInfo(fourth.path).fileName(), otherSong);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ready(); }, 30000)) << site.Requests().size();
  QTest::qWait(500);
  EXPECT_TRUE(audio::ReadFile(fourth.path) == otherSong);
  download();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return audio::ReadFile(fourth.path) != otherSong; }, 30000));
  EXPECT_TRUE(audio::ReadFile(fourth.path).contains(QByteArray("USLT")));
}

TEST_F(ProgramTest, InCooperationOnlyLyricsOfThePlayingTrackAreWrittenAndNoBoxHoldsTheQueue) {
  testsupport::HttpFixtureServer site;
  CooperationSearchingThrough(site);
  // The engine finds one page for the title asked, when it knows one: /<title>.html.
  QSet<QByteArray> known = {"Rain", "Snow", "Wind"};
  site.Route("/quavero/2.3/search", [&](const testsupport::HttpRequest& request) {
    const QByteArray title = QUrlQuery(QUrl(QString::fromUtf8(request.Path()))).queryItemValue("title").toUtf8();
    if (!known.contains(title)) return testsupport::HttpReply::Page("<!-- Result -->");
    return testsupport::HttpReply::Page(
        "<TITLE>" + title + "</TITLE><ARTIST>" + U("歌：").toUtf8() + "ABC</ARTIST><URL>" +
        site.Url(u'/' + QString::fromUtf8(title) + QStringLiteral(".html")).toUtf8() + "</URL><!-- Result -->");
  });
  const auto page = [](const QByteArray& title) {
    return testsupport::HttpReply::Page("<html><head><title>" + title + "</title></head><body><div>words of " + title +
                                        "<br>second line</div></body></html>");
  };
  site.Route("/Rain.html", page("Rain").Delay(3000));
  site.Route("/Snow.html", page("Snow"));
  site.Route("/Wind.html", page("Wind"));
  site.Route("/Other.html", page("Other"));
  const auto requested = [&](const QByteArray& path) {
    for (const testsupport::HttpRequest& r : site.Requests())
      if (r.Path() == path) return true;
    return false;
  };
  namespace audio = testsupport::audio;
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const Track rain = SongFile(QStringLiteral("Rain"), QStringLiteral("ABC"));
  const Track snow = SongFile(QStringLiteral("Snow"), QStringLiteral("ABC"));
  const QByteArray rainBefore = audio::ReadFile(rain.path);
  const QByteArray snowBefore = audio::ReadFile(snow.path);

  player.SetTrack(QStringLiteral("Playing"), rain.metadata);
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);

  // The cooperation searches the playing track and fetches its page; the player moves on meanwhile to a
  // track the engine knows nothing of, and an address is queued behind the page.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return requested("/Rain.html"); }, 30000));
  known.remove("Snow");
  player.SetTrack(QStringLiteral("Playing"), snow.metadata);
  ASSERT_EQ(Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QStringLiteral("/Other.html"))})
                .exitCode,
            0);
  // The stale page is dropped without a box and the queue goes on; the address's lyrics, of another
  // song, are not written into the playing track either.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == u"Other"; }, 30000));
  // A keyword search for another song: shown, not written.
  known.insert("Snow");
  ASSERT_EQ(Send(QStringLiteral("Search"), {QStringLiteral("string:Wind"), QStringLiteral("string:ABC"),
                                            QStringLiteral("string:"), QStringLiteral("string:")})
                .exitCode,
            0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == u"Wind"; }, 30000));
  QTest::qWait(1000);
  EXPECT_TRUE(audio::ReadFile(rain.path) == rainBefore);
  EXPECT_TRUE(audio::ReadFile(snow.path) == snowBefore);

  // A keyword search whose winner is the playing track's song: written into it.
  ASSERT_EQ(Send(QStringLiteral("Search"), {QStringLiteral("string:Snow"), QStringLiteral("string:ABC"),
                                            QStringLiteral("string:"), QStringLiteral("string:")})
                .exitCode,
            0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return audio::ReadFile(snow.path) != snowBefore; }, 30000));
  EXPECT_TRUE(trackfile::TagLibLyricsStore()
                  .Read(snow.metadata.value(QStringLiteral("xesam:url")).toString())
                  .lyrics.startsWith(QStringLiteral("words of Snow")));
  EXPECT_TRUE(audio::ReadFile(rain.path) == rainBefore);
}

// A write into a track killed while its copy is being made leaves the copy beside the track, hidden;
// the next start removes it, and only what the journal says this program made.
TEST_F(ProgramTest, ACopyThatAKilledWriteLeftBesideATrackIsRemovedAtTheNextStart) {
  testsupport::HttpFixtureServer site;
  WritingDownloadsIntoTracks(site);
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  namespace audio = testsupport::audio;
  // Large enough that its copy takes a while to write.
  const QString music = home_.filePath(QStringLiteral("music"));
  ASSERT_TRUE(QDir().mkpath(music));
  const QByteArray big = audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 64) +
                         audio::MpegAudio().repeated(48000);  // 120 MB
  const QString path = audio::WriteFile(music, QStringLiteral("Night.mp3"), big);
  const QVariantMap metadata = Metadata(path, QStringLiteral("Night"));
  const auto copies = [&] {
    return QDir(music).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden | QDir::System);
  };
  const QDir journal(home_.filePath(QStringLiteral(".local/share/Quavero/Quavero/journal")));
  // What the journal records; an entry being rewritten and the runs' locks are not entries.
  const auto entries = [&] {
    return journal.entryList({QStringLiteral("*.copy"), QStringLiteral("*.inplace")}, QDir::Files);
  };

  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  Play(player, metadata);
  ASSERT_EQ(Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QStringLiteral("/song.html"))})
                .exitCode,
            0);
  // Killed the moment its copy shows.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        if (copies().isEmpty()) return false;
        ::kill(static_cast<pid_t>(program_.processId()), SIGKILL);
        return true;
      },
      60000));
  ASSERT_TRUE(program_.waitForFinished(30000));
  const QStringList left = copies();
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(entries().size(), 1) << entries().join(u' ').toStdString();
  EXPECT_TRUE(audio::ReadFile(path) == big);  // the track itself is whole

  // The next start removes it off the start-up's way, and the entry with it.
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return copies().isEmpty(); }, 30000)) << left.join(u' ').toStdString();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return entries().isEmpty(); }, 30000));
  EXPECT_TRUE(audio::ReadFile(path) == big);
}

TEST_F(ProgramTest, AtAStartOnlyTheCopiesAKilledRunRecordedAreRemoved) {
  namespace audio = testsupport::audio;
  const QString music = home_.filePath(QStringLiteral("music"));
  const QString elsewhere = home_.filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkpath(music) && QDir().mkpath(elsewhere));
  const QString linkedFolder = home_.filePath(QStringLiteral("linked"));
  ASSERT_TRUE(QFile::link(elsewhere, linkedFolder));
  const QByteArray bytes = "a whole copy of a track";
  const QString left = audio::WriteFile(music, QStringLiteral(".quavero-Ab12Cd.mp3"), bytes);
  const QString decoy = audio::WriteFile(music, QStringLiteral(".quavero-Zz99Zz.mp3"), bytes);
  const QString beyondLink = audio::WriteFile(elsewhere, QStringLiteral(".quavero-Lk00Lk.mp3"), bytes);
  const QString target = audio::WriteFile(elsewhere, QStringLiteral("target.mp3"), bytes);
  const QString link = QDir(music).filePath(QStringLiteral(".quavero-Sy00Sy.mp3"));
  ASSERT_TRUE(QFile::link(target, link));
  // This process stands for the run that was killed: the program's journal holds its entries.
  const QString folder = home_.filePath(QStringLiteral(".local/share/Quavero/Quavero/journal"));
  trackfile::SetJournalFolder(folder);
  for (const QString& copy : {left, QDir(linkedFolder).filePath(QStringLiteral(".quavero-Lk00Lk.mp3")), link}) {
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(copy).constData(), &st), 0);
    QString entry;
    EXPECT_EQ(trackfile::CopyJournal::Record(copy, st.st_dev, st.st_ino, &entry), 0);
  }
  trackfile::SetJournalFolder(QString());

  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return QDir(folder).entryList({QStringLiteral("*.copy")}, QDir::Files).isEmpty(); }, 30000));
  EXPECT_FALSE(QFileInfo::exists(left));
  for (const QString& kept : {decoy, beyondLink, target})
    EXPECT_TRUE(audio::ReadFile(kept) == bytes) << kept.toStdString();
  EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// Something at the preferences path that is no regular file, or too large, holds neither the start nor
// the memory: it is kept aside and the program comes up from the defaults (the agreement waits).
TEST_F(ProgramTest, APreferencesPathThatIsAFifoOrALinkToADeviceHoldsNothing) {
  for (const char* kind : {"fifo", "link"}) {
    SCOPED_TRACE(kind);
    const QDir config = QFileInfo(PrefsFile()).dir();
    for (const QString& name : config.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
      ASSERT_TRUE(QFile::remove(config.filePath(name)));
    if (QByteArray(kind) == "fifo")
      ASSERT_EQ(::mkfifo(QFile::encodeName(PrefsFile()).constData(), 0600), 0);
    else
      ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), PrefsFile()));
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return NameOnBus(); }, kStartUpMs));
    // The notice waits for the user; calls are answered meanwhile.
    const Result refused = Send(QStringLiteral("GetVersion"));
    EXPECT_TRUE(refused.err.contains(apptest::SuiteError(QStringLiteral("NotStarted")))) << refused.err.toStdString();
    const QStringList names = config.entryList({QStringLiteral("preferences.quavero.*")},
                                               QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    ASSERT_EQ(names.size(), 1) << names.join(u' ').toStdString();
    const QFileInfo aside(config.filePath(names.at(0)));
    if (QByteArray(kind) == "link")
      EXPECT_EQ(aside.symLinkTarget(), QStringLiteral("/dev/zero"));
    else
      EXPECT_TRUE(!aside.isFile() && !aside.isDir() && aside.exists());
    program_.terminate();
    ASSERT_TRUE(program_.waitForFinished(30000));
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_TRUE(PrefsBytes().contains("\nsystem_licence\tFalse\n"));
  }
}

TEST_F(ProgramTest, AWordOfAMillionLettersIsShownWhileTheProgramAnswersAndItsTextLeavesWhole) {
  WriteUserPrefs([] {});
  testsupport::HttpFixtureServer site;
  const QByteArray word = QByteArray("x").repeated(1024 * 1024) + "END";
  site.Route("/word.html", testsupport::HttpReply::Page("<html><head><title>Word</title></head><body><div>" + word +
                                                        "</div></body></html>"));
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  const auto answered = [&] {
    const QDBusMessage reply = bus_.Connection().call(
        QDBusMessage::createMethodCall(kName, QStringLiteral("/app/quavero/Quavero"),
                                       QStringLiteral("app.quavero.Quavero1"), QStringLiteral("GetVersion")),
        QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage;
  };
  ASSERT_EQ(Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QStringLiteral("/word.html"))})
                .exitCode,
            0);
  // Calls made while the word arrives and is laid out in both views are answered.
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        EXPECT_TRUE(answered());
        return Send(QStringLiteral("IsLyricsReady")).out == u"boolean true";
      },
      60000));
  EXPECT_TRUE(answered());
  const Result text =
      Send(QStringLiteral("GetLyricsText"), {QStringLiteral("boolean:false"), QStringLiteral("boolean:false"),
                                             QStringLiteral("boolean:true"), QStringLiteral("boolean:false")});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_EQ(text.out, QString::fromLatin1(word)) << text.out.size();
  // The view's text, as the outputs take it.
  const Result view =
      Send(QStringLiteral("GetLyricsText"), {QStringLiteral("boolean:false"), QStringLiteral("boolean:false"),
                                             QStringLiteral("boolean:false"), QStringLiteral("boolean:false")});
  EXPECT_TRUE(view.out.endsWith(QString::fromLatin1("\n" + word))) << view.out.right(40).toStdString();
}

TEST_F(ProgramTest, PlayersThatNeverAnswerHoldNothingUpAndThePlayingOneIsFound) {
  testsupport::HttpFixtureServer site;
  CooperationSearchingThrough(site);
  site.Route("/quavero/2.3/search", [&](const testsupport::HttpRequest&) {
    return testsupport::HttpReply::Page("<TITLE>Rain</TITLE><ARTIST>" + U("歌：").toUtf8() + "ABC</ARTIST><URL>" +
                                        site.Url(QStringLiteral("/Rain.html")).toUtf8() + "</URL><!-- Result -->");
  });
  site.Route("/Rain.html", testsupport::HttpReply::Page(
                               "<html><head><title>Rain</title></head><body><div>words of Rain</div></body></html>"));
  // Three players hung for good, sorted before the one that plays.
  std::vector<std::unique_ptr<testsupport::FakeBusService>> silent;
  for (const char* name : {"org.mpris.MediaPlayer2.a1", "org.mpris.MediaPlayer2.a2", "org.mpris.MediaPlayer2.a3"}) {
    silent.push_back(std::make_unique<testsupport::FakeBusService>(
        bus_, QString::fromLatin1(name), QStringLiteral("/org/mpris/MediaPlayer2"),
        testsupport::FakeBusService::Silent(), testsupport::FakeBusService::Process::OwnProcess));
    ASSERT_TRUE(silent.back()->IsUp());
  }
  testsupport::FakeMprisPlayer player(bus_, QStringLiteral("org.mpris.MediaPlayer2.zz"));
  ASSERT_TRUE(player.IsUp());
  const Track rain = SongFile(QStringLiteral("Rain"), QStringLiteral("ABC"));
  player.SetTrack(QStringLiteral("Playing"), rain.metadata);

  Start(program_);
  // The program has asked the hung players, which will never answer, and answers its own callers all
  // the same: the version, and cooperation switched on.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        for (const auto& s : silent)
          if (s->Calls().isEmpty()) return false;
        return true;
      },
      kStartUpMs));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);

  // The playing player is found, and its track gets its lyrics.
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        return trackfile::TagLibLyricsStore()
            .Read(rain.metadata.value(QStringLiteral("xesam:url")).toString())
            .lyrics.startsWith(QStringLiteral("words of Rain"));
      },
      30000));

  // A signal ends it at once.
  ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGTERM), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
}

TEST_F(ProgramTest, AnOlderFilesProxyPasswordStaysInTheFileWhileNoCredentialStoreAnswers) {
  // The private bus has no Secret Service: the password is held for the run only, so the file keeps it.
  const QByteArray line = "\nconnection_proxyPassword\t" + QByteArray("hunter2").toBase64() + "\n";
  {
    QFile f(PrefsFile());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("connection_proxyUsername\tbob" + line);
  }
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    program_.terminate();
    ASSERT_TRUE(program_.waitForFinished(30000));
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_TRUE(PrefsBytes().contains(line));
    EXPECT_TRUE(PrefsBytes().contains("\nconnection_proxyUsername\tbob\n"));
  }
}

TEST_F(ProgramTest, TheAgreementAndTheTutorialHoldTheStartUpAndAQuitThereKeepsThemDue) {
  const qint64 running = modVersion::IVersion();
  struct Case {
    const char* what;
    bool licence;
    qint64 version;
    bool firstRun;
    QList<QByteArray> afterQuit;  // lines of the file written at quit
  };
  const Case cases[] = {
      {"first start: the agreement", false, running, true, {"\nsystem_licence\tFalse\n"}},
      {"a new version: the agreement again",
       true,
       running - 1,
       false,
       {"\nsystem_licence\tFalse\n", "\nsystem_version\t" + QByteArray::number(running - 1) + "\n"}},
      {"the tutorial", true, running, true, {"\nsystem_licence\tTrue\n", "\nsystem_firstRun\tTrue\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WritePrefs(c.licence, c.version, c.firstRun);
    Start(program_);
    // The window waits for the user: the program holds its lock and its bus name, and a call gets
    // NotStarted, so that the bus cannot start a second instance for it.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return NameOnBus(); }, kStartUpMs));
    EXPECT_TRUE(QFileInfo::exists(home_.filePath(QStringLiteral("run/Quavero.lock"))));
    QTest::qWait(1000);
    const Result refused = Send(QStringLiteral("GetVersion"));
    EXPECT_TRUE(refused.err.contains(apptest::SuiteError(QStringLiteral("NotStarted")))) << refused.err.toStdString();
    EXPECT_EQ(program_.state(), QProcess::Running);
    // Ended there, the program quits normally and the window stays due.
    program_.terminate();
    ASSERT_TRUE(program_.waitForFinished(30000));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    for (const QByteArray& line : c.afterQuit) EXPECT_TRUE(PrefsBytes().contains(line)) << line.toStdString();
  }
  // Accepted for this version, tutorial done: the program comes up.
  WritePrefs(true, running, false);
  Start(program_);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
}

// A script run while the program is not running has the bus start it, waits for its start-up to end,
// and is carried out; where the terms of use wait for the user, it says why nothing was done, and a
// program that ends meanwhile is not started again for it.
TEST_F(ProgramTest, AScriptStartsTheProgramAndItsRequestIsCarriedOutOnceTheStartUpHasEnded) {
  const QDir build = QFileInfo(QStringLiteral(QV_PROGRAM_PATH)).dir();
  QFile activation(build.filePath(QStringLiteral("app.quavero.Quavero.service")));
  ASSERT_TRUE(activation.open(QIODevice::ReadOnly));
  const QString installed = QString::fromUtf8(activation.readAll());
  EXPECT_TRUE(installed.contains(QStringLiteral("Name=app.quavero.Quavero\n")));
  EXPECT_TRUE(installed.contains(QStringLiteral("/bin/quavero\n")));
  testsupport::HttpFixtureServer site;
  site.Route("/song.html", testsupport::HttpReply::Page(
                               "<html><head><title>Dawn</title></head><body>words of the dawn</body></html>"));
  const QString scripts = build.filePath(QStringLiteral("share/quavero/Music Scripts/Quavero/"));
  QProcessEnvironment env = Environment();
  env.insert(QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8"));
  const auto script = [&](const QString& name, const QStringList& arguments) {
    return apptest::RunToEnd(scripts + name, arguments, env);
  };
  const auto pid = [&]() -> qint64 {
    const QDBusReply<uint> owner = bus_.Connection().interface()->servicePid(kName);
    return owner.isValid() ? owner.value() : -1;
  };
  const auto end = [&](qint64 process) {
    ASSERT_EQ(::kill(static_cast<pid_t>(process), SIGTERM), 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return ::kill(static_cast<pid_t>(process), 0) != 0; }, 30000));
  };

  // The bus starts the program for the first call, as the installed file lets it, in this test's home.
  QString command = QStringLiteral("exec env LANG=ja_JP.UTF-8");
  for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"})
    command += u' ' + QString::fromLatin1(name) + u'=' + env.value(QString::fromLatin1(name));
  bus_.AddActivatableService(kName, command + u' ' + QStringLiteral(QV_PROGRAM_PATH));
  const Result queued = script(QStringLiteral("quavero-download.sh"), {site.Url(QStringLiteral("/song.html"))});
  EXPECT_EQ(queued.exitCode, 0) << queued.err.toStdString();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == u"Dawn"; }, 30000));
  EXPECT_EQ(script(QStringLiteral("quavero-version.sh"), {}).out, QStringLiteral("2.554"));
  end(pid());

  // The terms of use are due and nobody answers them: the script waits for its limit and says why
  // nothing was done; a caller that does not wait is answered NotStarted at once, with the reason.
  WritePrefs(false, modVersion::IVersion(), false);
  env.insert(QStringLiteral("QUAVERO_WAIT"), QStringLiteral("3"));
  const Result waited = script(QStringLiteral("quavero-version.sh"), {});
  EXPECT_EQ(waited.exitCode, 1);
  EXPECT_EQ(waited.err, U(u8"Quaveroの起動が3秒以内に終わらなかったため、何も行いませんでした。"
                          u8"Quaveroは利用規約への同意を待っています。"));
  const Result refused = Send(QStringLiteral("GetVersion"));
  EXPECT_TRUE(refused.err.contains(apptest::SuiteError(QStringLiteral("NotStarted")) +
                                   U(u8": Quaveroは利用規約への同意を待っています。")))
      << refused.err.toStdString();

  // The program ends while a script waits for it (as when the terms are declined): the script says so
  // and has no second program started.
  env.insert(QStringLiteral("QUAVERO_WAIT"), QStringLiteral("60"));
  QProcess waiting;
  waiting.setProcessEnvironment(env);
  waiting.start(scripts + QStringLiteral("quavero-search.sh"), {QStringLiteral("Dawn")});
  ASSERT_TRUE(waiting.waitForStarted(10000));
  QTest::qWait(1500);
  end(pid());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return waiting.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(waiting.exitCode(), 1);
  EXPECT_EQ(QString::fromUtf8(waiting.readAllStandardError()).trimmed(),
            U(u8"Quaveroが起動を終える前に終了したため、何も行いませんでした。"));
  QTest::qWait(1000);
  EXPECT_FALSE(NameOnBus());
}

// A script's search starts the program through the bus: the search is carried out as the start-up ends,
// before the windows are made, and its one hit is downloaded and shown as a search in a running program
// shows it.
TEST_F(ProgramTest, AScriptsSearchStartsTheProgramAndItsHitIsShown) {
  testsupport::HttpFixtureServer site;
  WriteUserPrefs([&site] {
    modPrefs::search_useMirel = true;  // the anime-song engine is the fixture server
    modPrefs::search_useExtraEngine = false;
    modPrefs::other_disableAutoExecOnUnknownSite = false;
  });
  servicesFile_ = home_.filePath(QStringLiteral("services.ini"));
  testsupport::audio::WriteFile(home_.path(), QStringLiteral("services.ini"),
                                "[maker]\nanime_song_search=" + site.Url(QString()).toUtf8() + "\n");
  site.Route("/quavero/2.3/search",
             testsupport::HttpReply::Page("<TITLE>Rain</TITLE><ARTIST>" + U("歌：").toUtf8() + "ABC</ARTIST><URL>" +
                                          site.Url(QStringLiteral("/rain.html")).toUtf8() + "</URL><!-- Result -->"));
  site.Route("/rain.html", testsupport::HttpReply::Page(
                               "<html><head><title>Rain</title></head><body><div>rain falls</div></body></html>"));
  const QProcessEnvironment env = Environment();
  QString command = QStringLiteral("exec env");
  for (const char* name :
       {"HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "QUAVERO_SERVICES"})
    command += u' ' + QString::fromLatin1(name) + u'=' + env.value(QString::fromLatin1(name));
  bus_.AddActivatableService(kName, command + u' ' + QStringLiteral(QV_PROGRAM_PATH));

  const Result asked = Send(QStringLiteral("Search"), {QStringLiteral("string:Rain"), QStringLiteral("string:ABC"),
                                                       QStringLiteral("string:"), QStringLiteral("string:")});
  EXPECT_EQ(asked.exitCode, 0) << asked.err.toStdString();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == u"Rain"; }, kStartUpMs));
  EXPECT_EQ(site.Requests().size(), 2);
  const QDBusReply<uint> owner = bus_.Connection().interface()->servicePid(kName);
  ASSERT_TRUE(owner.isValid());
  const auto process = static_cast<pid_t>(owner.value());
  ASSERT_EQ(::kill(process, SIGTERM), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !NameOnBus(); }, 30000));
  // The name goes before the program has saved and ended: its home is removed only after it is gone.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ::kill(process, 0) != 0; }, 30000));
}

// Cooperation remembered from the last run, or switched on by a script, with the player installed for
// D-Bus activation but not running: the player is launched, and followed once it comes onto the bus,
// at once or seconds later, with no "not started" box; cooperation stays on.
TEST_F(ProgramTest, CooperationLaunchesAPlayerThatIsNotRunningAndFollowsItWhenItComes) {
  struct Case {
    const char* what;
    bool remembered;  // else switched on once the program runs
    qint64 appearAfterMs;
  };
  const Case cases[] = {
      {"remembered, a player that comes at once", true, 0},
      {"remembered, a player slower than the bus's first answer", true, 2500},
      {"switched on, a player that comes at once", false, 0},
      {"switched on, a player slower than the bus's first answer", false, 2500},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteUserPrefs([&c] {
      modPrefs::system_iTunesSync = c.remembered;
      modPrefs::itunes_disconnectBeforeQuitting = false;
      modPrefs::system_iTunesSyncSearchEnable = false;  // the cooperation shows the track, searches nothing
    });
    const Track first = SongFile(QStringLiteral("First%1").arg(++n));
    const Track second = SongFile(QStringLiteral("Second%1").arg(n));
    testsupport::LaunchablePlayer launched(bus_, c.appearAfterMs, QStringLiteral("Playing"), first.metadata);
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    if (!c.remembered) {
      EXPECT_EQ(launched.Launches(), 0);
      ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);
    }
    // The player is launched and its track shown in the main window as it comes.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return ShownTitle() == first.metadata.value(QStringLiteral("xesam:title")).toString(); }, 30000));
    EXPECT_EQ(launched.Launches(), 1);
    ASSERT_TRUE(launched.Player());
    EXPECT_GE(launched.AppearedAfterMs(), c.appearAfterMs);
    // Followed on: no box holds the cooperation.
    Play(*launched.Player(), second.metadata);
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return ShownTitle() == second.metadata.value(QStringLiteral("xesam:title")).toString(); }, 30000));

    program_.terminate();
    ASSERT_TRUE(program_.waitForFinished(30000));
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_TRUE(PrefsBytes().contains("\nsystem_iTunesSync\tTrue\n"));
  }
}

TEST_F(ProgramTest, AHugeFileThatIsNotWhatItsNameSaysNeitherStallsCooperationNorHoldsAQuit) {
  WriteUserPrefs([] { modPrefs::system_iTunesSyncSearchEnable = true; });
  // A download of 64 GB not yet written, under an MP3's name: zeros to its end.
  const QString path = home_.filePath(QStringLiteral("Download.mp3"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(qint64(64) << 30));
  }
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  player.SetTrack(QStringLiteral("Playing"), {{QStringLiteral("xesam:title"), QStringLiteral("Download")},
                                              {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("ABC")}},
                                              {QStringLiteral("mpris:trackid"), QStringLiteral("/fake/download")},
                                              {QStringLiteral("xesam:url"), QUrl::fromLocalFile(path).toString()}});
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);

  // The program polls the player, and the suite goes on answering every call while it does.
  const auto polls = [&] { return player.Calls().count(QStringLiteral("GetAll")); };
  const qsizetype before = polls();
  QElapsedTimer clock;
  clock.start();
  qint64 longest = 0;
  while (clock.elapsed() < 5000 || polls() < before + 3) {
    ASSERT_LT(clock.elapsed(), 60000) << "the player was not polled";
    QElapsedTimer call;
    call.start();
    ASSERT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
    longest = std::max(longest, call.elapsed());
  }
  EXPECT_LT(longest, 5000);  // the file's whole length read on the main thread took far longer

  QFile::remove(PrefsFile());
  ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGTERM), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
  EXPECT_TRUE(QFileInfo::exists(PrefsFile()));
}

}  // namespace

// Cooperation writes every download into the playing track without a question; lyrics found by a
// search that was not for that track go in only when they are its song: its title and its artist.
TEST_F(ProgramTest, InCooperationASearchedSongOfTheSameTitleByAnotherArtistIsNotWrittenIntoTheTrack) {
  testsupport::HttpFixtureServer site;
  WriteUserPrefs([&site] {
    modPrefs::itunes_autoExecSync = true;
    modPrefs::itunes_confirmBeforeApplying = false;
    modPrefs::search_useMirel = true;  // the anime-song engine is the fixture server
    modPrefs::search_useExtraEngine = false;
    modPrefs::search_autoSelectMaxRank = true;
    modPrefs::system_iTunesSyncSearchEnable = false;  // the cooperation searches nothing itself
    // The lyrics site's pages come from the fixture server, as the proxy.
    modPrefs::connection_proxyEnabled = true;
    modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
    modPrefs::connection_proxyPort = site.Port();
  });
  servicesFile_ = home_.filePath(QStringLiteral("services.ini"));
  testsupport::audio::WriteFile(home_.path(), QStringLiteral("services.ini"),
                                "[maker]\nanime_song_search=" + site.Url(QString()).toUtf8() + "\n");
  // The engine finds the one song of the title by the artist asked: a page of a lyrics site that names
  // its title and artist.
  site.Route("/quavero/2.3/search", [&](const testsupport::HttpRequest& request) {
    const QUrlQuery query(QUrl(QString::fromUtf8(request.Path())));
    const QByteArray artist = query.queryItemValue("artist", QUrl::FullyDecoded).replace(u'+', u' ').toUtf8();
    const QByteArray letter = artist.right(1).toLower();
    return testsupport::HttpReply::Page("<TITLE>Same Title</TITLE><ARTIST>" + U("歌：").toUtf8() + artist +
                                        "</ARTIST><URL>http://www.sing365.com/music/" + letter +
                                        ".html</URL><!-- Result -->");
  });
  for (const QByteArray letter : {"a", "b"})
    site.Route("/music/" + letter + ".html",
               testsupport::HttpReply::Page("<html><head><title>Same Title Lyrics - Artist " + letter.toUpper() +
                                            "</title></head><body><div class=\"lyrics\">WORDS OF ARTIST " +
                                            letter.toUpper() + "<br>second line</div></body></html>"));
  namespace audio = testsupport::audio;
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  // A file name without blanks: the fixture's address is not percent-encoded.
  Track song = SongFile(QStringLiteral("SameTitle"), QStringLiteral("Artist A"));
  song.metadata.insert(QStringLiteral("xesam:title"), QStringLiteral("Same Title"));
  const QString url = song.metadata.value(QStringLiteral("xesam:url")).toString();
  const QByteArray before = audio::ReadFile(song.path);
  const auto shownArtist = [&] {
    return Send(QStringLiteral("GetLyricsText"), {QStringLiteral("boolean:false"), QStringLiteral("boolean:true"),
                                                  QStringLiteral("boolean:false"), QStringLiteral("boolean:false")})
        .out;
  };
  const auto search = [&](const QString& artist) {
    return Send(QStringLiteral("Search"), {QStringLiteral("string:Same Title"), QStringLiteral("string:") + artist,
                                           QStringLiteral("string:"), QStringLiteral("string:")})
        .exitCode;
  };

  player.SetTrack(QStringLiteral("Playing"), song.metadata);
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);

  // A script searches the same title by Artist B: its top hit is downloaded and shown, not written.
  ASSERT_EQ(search(QStringLiteral("Artist B")), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return shownArtist() == u"Artist B"; }, 30000));
  QTest::qWait(1000);
  EXPECT_TRUE(audio::ReadFile(song.path) == before);
  EXPECT_EQ(trackfile::TagLibLyricsStore().Read(url).lyrics, QString());

  // The same title by the playing track's artist: written into it.
  ASSERT_EQ(search(QStringLiteral("Artist A")), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return audio::ReadFile(song.path) != before; }, 30000));
  EXPECT_TRUE(trackfile::TagLibLyricsStore().Read(url).lyrics.startsWith(QStringLiteral("WORDS OF ARTIST A")));
}
