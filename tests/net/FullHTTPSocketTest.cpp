/*
 * Runs the HTTP socket classes against a local fixture server and checks redirects, cookies, proxy
 * logins, error codes and the synchronous calls. Most tests set up routes, start a request through
 * RunUntilDone and compare the events that Recorder wrote down with the requests the server saw.
 * Checking both sides matters: the events show what the owner is told, the request list shows
 * whether something was really sent. Tests of TrueHTTPSocket listen to its signals instead.
 * Asynchronous calls need the event loop to run, so a wait stands between starting a request and
 * looking at its result.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include "net/TrueHTTPSocket.h"
#include "support/HttpFixtureServer.h"
#include "support/QtGTest.h"
#include "support/QtWarnings.h"
#include "support/Wait.h"

using testsupport::HttpFixtureServer;
using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::WaitUntil;

namespace {

// Writes down every event the base class raises, in order.
class Recorder : public FullHTTPSocket {
 public:
  // One entry for each event with its status, such as "headers 302" or "page 302 too-many", so a
  // whole run compares as one list.
  QStringList events;
  QString lastUrl;
  QByteArray lastContent;
  // Set by the three ways a request can end, not by the headers event, which also comes for every
  // redirect on the way.
  bool done = false;

 protected:
  void Event_HeadersReceived(const InternetHeaders&, qint64 status) override {
    events << QStringLiteral("headers %1").arg(status);
  }
  void Event_PageReceived(const QString& url, qint64 status, const InternetHeaders&, const QByteArray& content,
                          bool tooMany) override {
    events << QStringLiteral("page %1 %2").arg(status).arg(tooMany ? "too-many" : "ok");
    lastUrl = url;
    lastContent = content;
    done = true;
  }
  void Event_DownloadComplete(const QString& url, qint64 status, const InternetHeaders&, const QString&) override {
    events << QStringLiteral("file %1").arg(status);
    lastUrl = url;
    done = true;
  }
  // An error is recorded by its code alone; lastUrl and lastContent keep what an earlier request
  // left.
  void HandleError(qint64 code) override {
    events << QStringLiteral("error %1").arg(code);
    done = true;
  }
};

void RunUntilDone(Recorder& socket, const std::function<void()>& start) {
  // The reset comes before start(), so an end reported while start() is still running is not wiped
  // out.
  socket.done = false;
  socket.events.clear();
  start();
  // A fatal failure leaves only this helper. The caller goes on, so its own checks then fail on
  // whatever events there are.
  ASSERT_TRUE(WaitUntil([&] { return socket.done; }));
}

// A chain /r1 -> /r2 -> ... -> /r<n> -> /end.
void Chain(HttpFixtureServer& server, int n) {
  for (int i = 1; i <= n; ++i) {
    // The Location has no leading slash, so each hop also needs resolving: "r2" seen from "/r1"
    // becomes "/r2". With n = 3 the chain has three redirects, the last of them to "end".
    const QByteArray next = i == n ? QByteArray("end") : "r" + QByteArray::number(i + 1);
    server.Route("/r" + QByteArray::number(i), HttpReply::Redirect(302, next));
  }
  server.Route("/end", HttpReply::Page("the end"));
}

}  // namespace

TEST(ResolveURLTest, RelativeAndAbsoluteLocations) {
  // Two directories deep and with a port, so there are levels for ".." to climb and a port that
  // must survive.
  const QString base = QStringLiteral("http://h.example.org:81/a/b/c.html");
  struct Row {
    const char *location, *expected;
  } rows[] = {
      {"d.html", "/a/b/d.html"},
      {"./d.html", "/a/b/d.html"},
      {"../d.html", "/a/d.html"},
      {"../../d.html", "/d.html"},
      {"../../../d.html", "/d.html"},
      {"e/../f", "/a/b/f"},
      {"d/", "/a/b/d/"},
      {"x//y", "/a/b/x//y"},
      {"item.php?id=5", "/a/b/item.php?id=5"},
      {".", "/a/b"},
      {"..", "/a"},
      {"/top?x=1", "/top?x=1"},
  };
  // Relative locations start from "/a/b/". "../../../d.html" has one ".." more than there are
  // directories and stops at the root. Dots are resolved inside the path too, while the empty
  // segment in "x//y" is kept.
  for (const Row& r : rows)
    EXPECT_EQ(FullHTTPSocket::ResolveURL(base, QString::fromUtf8(r.location)),
              QStringLiteral("http://h.example.org:81") + QString::fromUtf8(r.expected))
        << r.location;
  // An address with its own scheme comes back unchanged, without lowercasing.
  EXPECT_EQ(FullHTTPSocket::ResolveURL(base, QStringLiteral("HTTPS://Other.org/x")),
            QStringLiteral("HTTPS://Other.org/x"));
  // Two leading slashes name a new host; only the scheme comes from the base.
  EXPECT_EQ(FullHTTPSocket::ResolveURL(base, QStringLiteral("//cdn.example.org/x")),
            QStringLiteral("http://cdn.example.org/x"));
  // The base's query must go along with its last segment, otherwise "list.php?page=2" would leak
  // into the result.
  EXPECT_EQ(FullHTTPSocket::ResolveURL(QStringLiteral("http://h.org/list.php?page=2"), QStringLiteral("item.php?id=5")),
            QStringLiteral("http://h.org/item.php?id=5"));
  // At the root ".." has nowhere to go, so both links give the same address.
  for (const char* link : {"song/1.html", "../song/1.html"})
    EXPECT_EQ(FullHTTPSocket::ResolveURL(QStringLiteral("https://s.org/"), QString::fromUtf8(link)),
              QStringLiteral("https://s.org/song/1.html"));
  // A base without a path is read as the root.
  EXPECT_EQ(FullHTTPSocket::ResolveURL(QStringLiteral("http://s.org"), QStringLiteral("../a")),
            QStringLiteral("http://s.org/a"));
}

TEST(FullHTTPSocketTest, NewSocketDefaults) {
  FullHTTPSocket s;
  EXPECT_TRUE(s.EnableAutoRedirection);
  EXPECT_FALSE(s.EnableCookieManagement);
  EXPECT_EQ(s.HTTPPort, 80);
  EXPECT_EQ(s.HTTPSecurePort, 443);
  // -1 means no limit set by the owner; kRedirectBound still ends an endless chain.
  EXPECT_EQ(s.MaxRedirects, -1);
  EXPECT_TRUE(s.UserAgent.isEmpty());
  // A null manager is refused at once, not at the next request.
  EXPECT_THROW(s.SetCookieManager(nullptr), std::invalid_argument);
}

TEST(FullHTTPSocketTest, FollowsRelativeRedirect) {
  HttpFixtureServer server;
  server.Route("/old/page", HttpReply::Redirect(301, "../new/page?x=1"));
  server.Route("/new/page", HttpReply::Page("arrived"));
  Recorder s;
  // From "/old/page" the ".." leads to the root, which gives "/new/page?x=1".
  RunUntilDone(s, [&] { s.Get(server.Url(QStringLiteral("/old/page"))); });
  // Headers are reported for every hop, the page only for the last answer.
  EXPECT_EQ(s.events, QStringList({"headers 301", "headers 200", "page 200 ok"}));
  EXPECT_EQ(s.lastUrl, server.Url(QStringLiteral("/new/page?x=1")));
  EXPECT_EQ(s.lastContent, QByteArray("arrived"));
  // Fatal, because the lines below index into the list.
  ASSERT_EQ(server.Requests().size(), 2);
  EXPECT_EQ(server.Requests()[1].method, QByteArray("GET"));
  EXPECT_EQ(server.Requests()[1].target, QByteArray("/new/page?x=1"));
}

TEST(FullHTTPSocketTest, RedirectLimitPerChain) {
  HttpFixtureServer server;
  Chain(server, 3);
  Recorder s;
  s.MaxRedirects = 2;
  RunUntilDone(s, [&] { s.Get(server.Url(QStringLiteral("/r1"))); });
  // With a limit of 2, /r1 to /r2 and /r2 to /r3 are followed. The 302 from /r3 would be the
  // third, so it is delivered as the page, with its own address.
  EXPECT_EQ(s.events.last(), QStringLiteral("page 302 too-many"));
  EXPECT_EQ(s.lastUrl, server.Url(QStringLiteral("/r3")));
  // The count starts again for the next chain.
  RunUntilDone(s, [&] { s.Get(server.Url(QStringLiteral("/r2"))); });
  // Starting at /r2 there are exactly two redirects, which fit the limit only if the earlier two
  // are forgotten.
  EXPECT_EQ(s.events.last(), QStringLiteral("page 200 ok"));

  // Zero allows none: the very first redirect is already too many.
  s.MaxRedirects = 0;
  RunUntilDone(s, [&] { s.Get(server.Url(QStringLiteral("/r3"))); });
  EXPECT_EQ(s.events, QStringList({"headers 302", "page 302 too-many"}));
  s.MaxRedirects = -1;
  // With following switched off a 302 is an ordinary page, not a chain that grew too long.
  s.EnableAutoRedirection = false;
  RunUntilDone(s, [&] { s.Get(server.Url(QStringLiteral("/r3"))); });
  EXPECT_EQ(s.events, QStringList({"headers 302", "page 302 ok"}));
}

TEST(FullHTTPSocketTest, EndlessRedirectsStopAtTheBound) {
  HttpFixtureServer server;
  server.Route("/loop", HttpReply::Redirect(302, "/loop"));
  TrueHTTPSocket s;
  QSignalSpy tooMany(&s, &TrueHTTPSocket::TooManyRedirects);
  s.Get(server.Url(QStringLiteral("/loop")));
  ASSERT_TRUE(tooMany.wait(10000));
  // The first request plus kRedirectBound followed redirects; MaxRedirects is left at -1, so only
  // the built-in bound can stop this.
  EXPECT_EQ(server.Requests().size(), FullHTTPSocket::kRedirectBound + 1);
  EXPECT_EQ(tooMany[0][1].toLongLong(), 302);
}

TEST(FullHTTPSocketTest, NoRedirectOutside300To399) {
  HttpFixtureServer server;
  // Both answers carry a Location, so only the status, one step outside the range on either side,
  // can keep it from being followed.
  server.Route("/bad", HttpReply::Status(400, "nope").Header("Location", "/elsewhere"));
  server.Route("/odd", HttpReply::Status(299, "odd").Header("Location", "/elsewhere"));
  Recorder s;
  RunUntilDone(s, [&] { s.Get(server.Url(QStringLiteral("/bad"))); });
  EXPECT_EQ(s.events.last(), QStringLiteral("page 400 ok"));
  RunUntilDone(s, [&] { s.Get(server.Url(QStringLiteral("/odd"))); });
  EXPECT_EQ(s.events.last(), QStringLiteral("page 299 ok"));
  // One request for each address: /elsewhere was not asked for.
  EXPECT_EQ(server.Requests().size(), 2);
}

TEST(FullHTTPSocketTest, PostIsRepeatedAsPost) {
  HttpFixtureServer server;
  // Many clients turn a 303 into a GET. This socket keeps the method, and the body and its content
  // type must go out again with it.
  server.Route("/form", HttpReply::Redirect(303, "/done"));
  server.Route("/done", HttpReply::Page("ok"));
  Recorder s;
  s.SetRequestContent("a=1&b=%E3%81%82", QStringLiteral("application/x-www-form-urlencoded"));
  RunUntilDone(s, [&] { s.Post(server.Url(QStringLiteral("/form"))); });
  ASSERT_EQ(server.Requests().size(), 2);
  for (const HttpRequest& r : server.Requests()) {
    EXPECT_EQ(r.method, QByteArray("POST"));
    EXPECT_EQ(r.body, QByteArray("a=1&b=%E3%81%82"));
    EXPECT_EQ(r.Header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
  }
}

TEST(FullHTTPSocketTest, FileFormsDeliverRedirectsUnfollowed) {
  HttpFixtureServer server;
  server.Route("/moved", HttpReply::Redirect(302, "/x").Header("Set-Cookie", "k=v; path=/"));
  QTemporaryDir dir;
  Recorder s;
  s.EnableCookieManagement = true;
  // The second argument is a file path, which selects the form that saves to disk. It ends with
  // the file event even for a 302.
  RunUntilDone(s, [&] { s.Get(server.Url(QStringLiteral("/moved")), dir.filePath(QStringLiteral("a.html"))); });
  EXPECT_EQ(s.events, QStringList({"headers 302", "file 302"}));
  EXPECT_EQ(server.Requests().size(), 1);

  // The synchronous header request: the 302's headers come back, its cookie is stored, no event.
  s.events.clear();
  // A number as second argument selects the synchronous form with its time limit in seconds.
  const InternetHeaders headers = s.GetHeaders(server.Url(QStringLiteral("/moved")), 5);
  EXPECT_EQ(headers.Value(QStringLiteral("location")), QStringLiteral("/x"));
  EXPECT_TRUE(s.events.isEmpty());
  EXPECT_EQ(server.Requests().size(), 2);
  EXPECT_EQ(server.Requests()[1].method, QByteArray("HEAD"));
  // This address has no route; the answer does not matter, only the Cookie header that was sent.
  RunUntilDone(s, [&] { s.Get(server.Url(QStringLiteral("/other"))); });
  EXPECT_EQ(server.Requests().last().Header("Cookie"), QByteArray("k=v"));
}

TEST(FullHTTPSocketTest, CookiesFollowTheRedirectAndAreSharedBetweenSockets) {
  HttpFixtureServer server;
  server.Route("/login", HttpReply::Redirect(302, "/home")
                             .Header("Set-Cookie", "session=abc; path=/")
                             .Header("Set-Cookie", "lang=ja; path=/"));
  server.Route("/home", HttpReply::Page("welcome"));
  auto store = std::make_shared<CookieManager>();
  Recorder first, second;
  for (Recorder* s : {&first, &second}) {
    // Both settings are needed: the switch turns cookie handling on, the manager says which store
    // is shared.
    s->EnableCookieManagement = true;
    s->SetCookieManager(store);
  }
  RunUntilDone(first, [&] { first.Get(server.Url(QStringLiteral("/login"))); });
  EXPECT_EQ(server.Requests()[0].Header("Cookie"), QByteArray());
  // The cookies came with the redirect itself, so they must be stored before the next hop is
  // built.
  EXPECT_EQ(server.Requests()[1].Header("Cookie"), QByteArray("session=abc; lang=ja"));
  RunUntilDone(second, [&] { second.Get(server.Url(QStringLiteral("/home"))); });
  EXPECT_EQ(server.Requests()[2].Header("Cookie"), QByteArray("session=abc; lang=ja"));
  EXPECT_EQ(store->GetAllCookies().size(), 2);

  // Nothing matches the next address: no cookie of the earlier request stays on the socket.
  RunUntilDone(second, [&] { second.Get(QStringLiteral("http://localhost:%1/home").arg(server.Port())); });
  // Same server under another host name, so the cookies do not match. The check is for no Cookie
  // header at all, not for an empty one.
  EXPECT_TRUE(server.Requests()[3].Headers("Cookie").isEmpty());

  // Cookie handling off: nothing is sent or stored.
  Recorder plain;
  // This socket has the filled store but EnableCookieManagement is still at its default, false.
  plain.SetCookieManager(store);
  RunUntilDone(plain, [&] { plain.Get(server.Url(QStringLiteral("/home"))); });
  EXPECT_TRUE(server.Requests()[4].Headers("Cookie").isEmpty());
}

TEST(FullHTTPSocketTest, SchemePortAndUserAgent) {
  Recorder s;
  s.SetRequestHeader(QStringLiteral("User-Agent"), QStringLiteral("owner's agent"));
  // The scheme is recognised in capitals. The fields are checked straight after Get, without
  // waiting for an answer.
  s.Get(QStringLiteral("HTTPS://127.0.0.1:1/"));
  EXPECT_TRUE(s.Secure);
  EXPECT_EQ(s.ConnectionType, 1);
  // Port follows the scheme through HTTPSecurePort; the ":1" in the address does not show up here.
  EXPECT_EQ(s.Port, 443);
  // UserAgent is empty, so a header set by the owner stays.
  EXPECT_EQ(s.requestHeaders.Value(QStringLiteral("User-Agent")), QStringLiteral("owner's agent"));
  s.HTTPProxyAddress = QStringLiteral("127.0.0.1");
  s.HTTPProxyPort = 1;
  s.Get(QStringLiteral("https://127.0.0.1:1/"));
  // An https address through a proxy leaves Port at 0, while the http one further down still gets
  // 80 with the same proxy.
  EXPECT_EQ(s.Port, 0);
  // A UserAgent that is not empty replaces the owner's header.
  s.UserAgent = QStringLiteral("agent");
  s.Get(QStringLiteral("http://127.0.0.1:1/"));
  EXPECT_FALSE(s.Secure);
  EXPECT_EQ(s.Port, 80);
  EXPECT_EQ(s.requestHeaders.Value(QStringLiteral("User-Agent")), QStringLiteral("agent"));
  s.Close();
}

TEST(FullHTTPSocketTest, ProxyChallengeAnsweredWithStoredCredentials) {
  HttpFixtureServer proxy;
  // The blank, "@" and ":" have a meaning of their own in addresses and in Basic credentials, and
  // must still reach the proxy unaltered.
  proxy.RequireProxyAuth("user name", "p@ss:word");
  proxy.Route("/page", HttpReply::Page("through the proxy"));
  struct Row {
    const char *user, *password;
    const char* expected;
  } rows[] = {
      {"user name", "p@ss:word", "page 200 ok"},
      {"user name", "wrong", "page 407 ok"},
      {"", "", "page 407 ok"},
  };
  // A wrong password and an empty user both end in the proxy's 407, delivered as a page and not as
  // a socket error.
  for (const Row& r : rows) {
    // Asked again after refusing a password, Qt's network stack caches the answer a second time and
    // says so; the request still ends once, with the proxy's 407.
    testsupport::ExpectedWarning cachedAgain(
        QStringLiteral("QNetworkAccessCache::addEntry: overriding active cache entry"));
    Recorder s;
    s.HTTPProxyAddress = QStringLiteral("127.0.0.1");
    s.HTTPProxyPort = proxy.Port();
    s.HTTPProxyUser = QString::fromUtf8(r.user);
    s.HTTPProxyPassword = QString::fromUtf8(r.password);
    RunUntilDone(s, [&] { s.Get(QStringLiteral("http://lyrics.example.org/page")); });
    EXPECT_EQ(s.events.last(), QString::fromUtf8(r.expected)) << r.password;
  }
  // The proxy is sent the complete address, so the host in it need not exist.
  EXPECT_EQ(proxy.Requests().first().target, QByteArray("http://lyrics.example.org/page"));
}

TEST(FullHTTPSocketTest, ProxyAnswerRules) {
  // Opens the protected handler to the test; the answer comes back through the two reference
  // arguments.
  struct Probe : FullHTTPSocket {
    bool Ask(QString& u, QString& p) { return HandleProxyAuthenticationRequired(QString(), InternetHeaders(), u, p); }
  } s;
  QString u = QStringLiteral("keep"), p = QStringLiteral("keep");
  s.HTTPProxyUser = QStringLiteral("me");
  EXPECT_FALSE(s.Ask(u, p));  // no proxy host
  // A refusal leaves the caller's strings untouched.
  EXPECT_EQ(u, QStringLiteral("keep"));
  s.HTTPProxyAddress = QStringLiteral("proxy.local");
  EXPECT_TRUE(s.Ask(u, p));
  EXPECT_EQ(u, QStringLiteral("me"));
  // When the handler answers, both strings are overwritten, here with an empty password as none
  // was set.
  EXPECT_EQ(p, QString());
  s.HTTPProxyUser.clear();
  // A proxy host alone is not enough; without a user there is nothing to answer with.
  EXPECT_FALSE(s.Ask(u, p));
}

TEST(TrueHTTPSocketTest, StatusClasses) {
  HttpFixtureServer server;
  // The edges of the classes: 400 to 499 is a client error, 500 to 599 a server error, the rest
  // here a page. The 304 has no Location, so it is not treated as a redirect.
  struct Row {
    int status;
    const char* signal;
  } rows[] = {{500, "server"}, {599, "server"}, {499, "client"}, {400, "client"},
              {404, "client"}, {200, "page"},   {204, "page"},   {304, "page"}};
  for (const Row& r : rows) server.Route("/s" + QByteArray::number(r.status), HttpReply::Status(r.status, "body"));
  for (const Row& r : rows) {
    TrueHTTPSocket s;
    QString got;
    QObject::connect(&s, &TrueHTTPSocket::GotServerError, [&] { got = QStringLiteral("server"); });
    QObject::connect(&s, &TrueHTTPSocket::GotClientError, [&] { got = QStringLiteral("client"); });
    QObject::connect(&s, &TrueHTTPSocket::PageDataReceived, [&] { got = QStringLiteral("page"); });
    // Connected although no row expects it: a wrong outcome then fails the comparison instead of
    // running into the wait's limit.
    QObject::connect(&s, &TrueHTTPSocket::TooManyRedirects, [&] { got = QStringLiteral("too-many"); });
    s.Get(server.Url(QStringLiteral("/s%1").arg(r.status)));
    ASSERT_TRUE(WaitUntil([&] { return !got.isEmpty(); })) << r.status;
    EXPECT_EQ(got, QString::fromUtf8(r.signal)) << r.status;
  }
}

TEST(TrueHTTPSocketTest, ContentArrivesByteExact) {
  HttpFixtureServer server;
  // The bytes are not valid UTF-8, so a detour through QString on the way would change them. The
  // length is given so that the array does not depend on a terminator.
  const QByteArray sjis("\x89\xcc\x8e\x8c\x82\xcc\x83\x65\x83\x58\x83\x67\x5c\x7e", 14);
  server.Route("/sjis", HttpReply::Page(sjis, "text/html; charset=Shift_JIS"));
  TrueHTTPSocket s;
  QSignalSpy page(&s, &TrueHTTPSocket::PageDataReceived);
  const QString address = server.Url(QStringLiteral("/sjis?q=%E6%AD%8C"));
  s.Get(address);
  ASSERT_TRUE(page.wait(10000));
  // The percent escapes come back as written, neither decoded nor encoded twice.
  EXPECT_EQ(page[0][0].toString(), address);
  EXPECT_EQ(page[0][2].toByteArray(), sjis);
}

TEST(HTTPSecureSocketTest, FailuresWithoutAnswerCarrySocketErrorCodes) {
  HttpFixtureServer server;
  server.Route("/cut-early", HttpReply::Page("x").CutOff(HttpReply::Cut::BeforeReply));
  server.Route("/cut-late", HttpReply::Page(QByteArray(4096, 'x')).CutOff(HttpReply::Cut::MidBody));
  server.Route("/slow", HttpReply::Page("late").Delay(3000));
  // Listening on a free port and closing it again gives a port on which nothing answers.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 closedPort = closed.serverPort();
  closed.close();

  struct Row {
    QString address;
    qint64 code;
  } rows[] = {
      {QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), SocketError::kCouldNotConnect},
      {server.Url(QStringLiteral("/cut-early")), SocketError::kLostConnection},
      {server.Url(QStringLiteral("/cut-late")), SocketError::kLostConnection},
      {server.Url(QStringLiteral("/slow")), SocketError::kCouldNotConnect},
      {QStringLiteral("file:///etc/passwd"), SocketError::kUnsupportedAddress},
      {QStringLiteral("ftp://127.0.0.1/x"), SocketError::kUnsupportedAddress},
  };
  for (const Row& r : rows) {
    // Asked again after refusing a password, Qt's network stack caches the answer a second time and
    // says so; the request still ends once, with the proxy's 407.
    testsupport::ExpectedWarning cachedAgain(
        QStringLiteral("QNetworkAccessCache::addEntry: overriding active cache entry"));
    Recorder s;
    // One second against the three-second delay of /slow; running out of time before any answer
    // has the same code as a failed connection.
    s.TimeLimit = 1;
    RunUntilDone(s, [&] { s.Get(r.address); });
    // Only the last event is compared, because an answer cut in its body may have reported its
    // headers first.
    EXPECT_EQ(s.events.last(), QStringLiteral("error %1").arg(r.code)) << r.address.toStdString();
  }
  // These two failures are hard to bring about on a local server, so the mapping is asked
  // directly.
  EXPECT_EQ(HTTPSecureSocket::SocketErrorCode(QNetworkReply::HostNotFoundError), SocketError::kNameResolution);
  EXPECT_EQ(HTTPSecureSocket::SocketErrorCode(QNetworkReply::SslHandshakeFailedError), SocketError::kSecureChannel);
}

TEST(HTTPSecureSocketTest, CloseEndsTheRunningRequest) {
  HttpFixtureServer server;
  server.Route("/slow", HttpReply::Page("late").Delay(500));
  Recorder s;
  s.Get(server.Url(QStringLiteral("/slow")));
  s.Close();
  // Close reports the end before it returns; no event loop has run in between.
  EXPECT_EQ(s.events, QStringList({"error 102"}));
  s.Close();  // idle: nothing
  // Longer than the 500 ms delay, so a late answer that still got through would show up as a
  // second event.
  QTest::qWait(800);
  EXPECT_EQ(s.events, QStringList({"error 102"}));
}

TEST(HTTPSecureSocketTest, SynchronousFormsReturnOrThrow) {
  HttpFixtureServer server;
  server.Route("/page", HttpReply::Page("body"));
  server.Route("/slow", HttpReply::Page("late").Delay(3000));
  FullHTTPSocket s;
  EXPECT_EQ(s.Get(server.Url(QStringLiteral("/page")), 5), QByteArray("body"));
  // The status stays readable after the synchronous call has returned.
  EXPECT_EQ(s.HTTPStatusCode(), 200);
  try {
    s.Get(server.Url(QStringLiteral("/slow")), 1);
    // Reached only if Get returns normally; without it a missing exception would pass unnoticed.
    ADD_FAILURE() << "no exception";
  } catch (const HTTPSocketException& e) {
    EXPECT_EQ(e.code, SocketError::kCouldNotConnect);
  }
  // An address of an unsupported scheme also ends in an exception here, not in empty headers.
  EXPECT_THROW(s.GetHeaders(QStringLiteral("file:///etc/passwd"), 1), HTTPSocketException);
}
