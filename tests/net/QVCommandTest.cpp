#include <gtest/gtest.h>

#include <QSignalSpy>

#include "net/ChildEnvironment.h"
#include "net/QVCurl.h"
#include "support/HttpFixtureServer.h"
#include "support/QtGTest.h"

using testsupport::HttpFixtureServer;
using testsupport::HttpReply;

TEST(ChildEnvironmentTest, ProxyAddressForChildren) {
  struct Row {
    ProxySettings proxy;
    const char* expected;
  } rows[] = {
      {{true, "proxy.local", 8080, "", "ignored"}, "http://proxy.local:8080"},
      {{true, "proxy.local", 3128, "me", ""}, "http://me:@proxy.local:3128"},
      {{true, "10.0.0.1", 70000, "a b@c", "p:w%/#"}, "http://a%20b%40c:p%3Aw%25%2F%23@10.0.0.1:80"},
      {{true, "::1", 8080, "", ""}, "http://[::1]:8080"},
  };
  for (const Row& r : rows) EXPECT_EQ(ChildEnvironment::ProxyURL(r.proxy), QString::fromUtf8(r.expected));
}

// Whatever proxy the desktop's environment names, in either spelling, no_proxy's exceptions too, a
// child never sees it: with the preference off it gets none, with it on the configured one alone.
TEST(ChildEnvironmentTest, ChildrenGetThePreferencesProxyAndNoneOfTheDesktops) {
  const char* desktop[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                           "ALL_PROXY",  "no_proxy",   "NO_PROXY",    "ftp_proxy",   "Https_Proxy"};
  for (const char* name : desktop) qputenv(name, "http://stale.proxy.test:3128");
  const ProxySettings configured{true, "proxy.local", 8080, "", ""};
  for (const ProxySettings& proxy : {ProxySettings{}, configured}) {
    SCOPED_TRACE(proxy.inUse ? "on" : "off");
    const QProcessEnvironment env = ChildEnvironment::Build(proxy);
    QStringList proxies;
    for (const QString& name : env.keys())
      if (name.endsWith(QStringLiteral("_proxy"), Qt::CaseInsensitive)) proxies << name + u'=' + env.value(name);
    proxies.sort();
    const QStringList expected = proxy.inUse ? QStringList{QStringLiteral("http_proxy=http://proxy.local:8080"),
                                                           QStringLiteral("https_proxy=http://proxy.local:8080")}
                                             : QStringList();
    EXPECT_EQ(proxies, expected);
    EXPECT_EQ(env.value(QStringLiteral("PATH")), QString::fromLocal8Bit(qgetenv("PATH")));
  }
  // The program's own environment stays as it was.
  EXPECT_EQ(qgetenv("http_proxy"), QByteArray("http://stale.proxy.test:3128"));
  for (const char* name : desktop) qunsetenv(name);
}

// Each child's environment is the program's and the preference's as they are when it starts, however
// often the same one was built before.
TEST(ChildEnvironmentTest, EachBuildFollowsTheProgramsEnvironmentAndTheProxyAsTheyAreNow) {
  const ProxySettings off;
  const ProxySettings on{true, "proxy.local", 8080, "", ""};
  const QString name = QStringLiteral("QV_CHILD_VALUE");
  qunsetenv("QV_CHILD_VALUE");
  EXPECT_FALSE(ChildEnvironment::Build(off).contains(name));
  qputenv("QV_CHILD_VALUE", "1");
  EXPECT_EQ(ChildEnvironment::Build(off).value(name), QStringLiteral("1"));
  EXPECT_EQ(ChildEnvironment::Build(off).value(name), QStringLiteral("1"));
  qputenv("QV_CHILD_VALUE", "2");
  EXPECT_EQ(ChildEnvironment::Build(off).value(name), QStringLiteral("2"));
  EXPECT_EQ(ChildEnvironment::Build(on).value(QStringLiteral("http_proxy")), QStringLiteral("http://proxy.local:8080"));
  EXPECT_EQ(
      ChildEnvironment::Build(ProxySettings{true, "proxy.local", 3128, "", ""}).value(QStringLiteral("http_proxy")),
      QStringLiteral("http://proxy.local:3128"));
  EXPECT_FALSE(ChildEnvironment::Build(off).contains(QStringLiteral("http_proxy")));
  qunsetenv("QV_CHILD_VALUE");
  EXPECT_FALSE(ChildEnvironment::Build(off).contains(name));
}

TEST(QVCurlTest, KilledAfterItsTimeLimit) {
  HttpFixtureServer server;
  server.Route("/never", HttpReply::Page("late").Delay(60000));
  QVCurl curl;
  QSignalSpy done(&curl, &QVCommand::Completed);
  curl.Environment.remove(QStringLiteral("http_proxy"));
  curl.Execute({QStringLiteral("--silent"), QStringLiteral("--"), server.Url(QStringLiteral("/never"))}, 1);
  ASSERT_TRUE(done.wait(15000));
  EXPECT_EQ(done[0][0].toLongLong(), 137);
  EXPECT_FALSE(curl.IsRunning());
}

TEST(QVCurlTest, ReportsStatusAndContentTypeAndKeepsOutputApart) {
  HttpFixtureServer server;
  HttpReply empty = HttpReply::Status(204);
  empty.headers = {{"Content-Type", "text/plain; charset=EUC-JP"}};
  server.Route("/empty", empty);
  QVCurl curl;
  curl.Environment.remove(QStringLiteral("http_proxy"));
  QSignalSpy done(&curl, &QVCommand::Completed);
  curl.Execute(QStringList{QStringLiteral("--silent")} + QVCurl::ReportArguments() +
                   QStringList{QStringLiteral("--"), server.Url(QStringLiteral("/empty"))},
               30);
  ASSERT_TRUE(done.wait(15000));
  EXPECT_EQ(done[0][0].toLongLong(), 0);
  EXPECT_EQ(done[0][1].toByteArray(), QByteArray());
  EXPECT_EQ(curl.ReportedHTTPStatus(), 204);
  EXPECT_EQ(curl.ReportedContentType(), QStringLiteral("text/plain; charset=EUC-JP"));
  EXPECT_EQ(curl.OwnWords(), QByteArray());
}

TEST(QVCurlTest, ItsOwnWordsOnAFailureComeWithoutTheReport) {
  QVCurl curl;
  QSignalSpy done(&curl, &QVCommand::Completed);
  // Nothing listens on port 1.
  curl.Execute(QStringList{QStringLiteral("--silent"), QStringLiteral("--show-error")} + QVCurl::ReportArguments() +
                   QStringList{QStringLiteral("--"), QStringLiteral("http://127.0.0.1:1/")},
               30);
  ASSERT_TRUE(done.wait(15000));
  EXPECT_EQ(done[0][0].toLongLong(), 7);
  EXPECT_EQ(curl.ReportedHTTPStatus(), 0);
  EXPECT_TRUE(curl.ReportedContentType().isEmpty());
  EXPECT_TRUE(curl.OwnWords().startsWith("curl: (7) ")) << curl.OwnWords().toStdString();
  EXPECT_TRUE(curl.OwnWords().endsWith("\n")) << curl.OwnWords().toStdString();
}
