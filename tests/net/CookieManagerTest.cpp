/*
 * Checks how addresses are split and matched, how a Set-Cookie header becomes a stored cookie, and
 * which stored cookies go back out with a request. The store tests pass header text and the
 * sending address to SetCookie, then look at what is kept through GetAllCookies or at the request
 * text from GetCookiesAsString. The two views differ for an expired cookie, which stays in the
 * first and drops out of the second. Where a test reuses one store, the order of its SetCookie
 * calls matters, because each acts on what the earlier ones left.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "net/CookieManager.h"
#include "support/QtGTest.h"

namespace {

// The address has a directory and a file name, so a cookie without a path attribute shows which
// part it was given: "/a/page.html", not "/a" or "/".
const QString kShop = QStringLiteral("http://shop.example.org/a/page.html");

struct Stored {
  const char *name, *value, *domain, *path;
  bool secure;
};

// The size check does not stop the test. On an empty store value(0) yields a default Cookie, so
// the caller's comparisons fail instead of indexing past the end.
Cookie Only(CookieManager& store) {
  EXPECT_EQ(store.GetAllCookies().size(), 1);
  return store.GetAllCookies().value(0);
}

}  // namespace

TEST(URLTest, SplitsAddress) {
  URL u(QStringLiteral("https://shop.example.org:8080/a/b.html?x=1#f"));
  EXPECT_EQ(u.Protocol, QStringLiteral("https"));
  // The port stays in Domain, and the query and fragment stay in Path, so the three parts can be
  // joined back into the same address.
  EXPECT_EQ(u.Domain, QStringLiteral("shop.example.org:8080"));
  EXPECT_EQ(u.Path, QStringLiteral("/a/b.html?x=1#f"));
  EXPECT_EQ(u.ToString(), QStringLiteral("https://shop.example.org:8080/a/b.html?x=1#f"));
  // Without a colon the whole text lands in Protocol and the domain is empty.
  URL bare(QStringLiteral("no-colon-here"));
  EXPECT_EQ(bare.Protocol, QStringLiteral("no-colon-here"));
  EXPECT_TRUE(bare.Domain.isEmpty());
  EXPECT_TRUE(URL(QStringLiteral("http://host")).Path.isEmpty());
}

TEST(URLTest, DomainAndPathMatching) {
  const URL u(QStringLiteral("http://Shop.Example.org/lyrics/a.html"));
  // A leading dot is optional and case is ignored on both sides.
  for (const char* d : {".example.org", "example.org", "shop.example.org", "EXAMPLE.ORG"})
    EXPECT_TRUE(u.IsWithinDomain(QString::fromUtf8(d))) << d;
  // "org" and ".org" do end the host at a dot but are still refused, as a single label would cover
  // far too many hosts. The last one is longer than the host itself.
  for (const char* d : {"com", ".org", "org", "badexample.org", "x.shop.example.org"})
    EXPECT_FALSE(u.IsWithinDomain(QString::fromUtf8(d))) << d;
  // The match must begin at a label boundary, not in the middle of "badexample".
  EXPECT_FALSE(URL(QStringLiteral("http://badexample.org/")).IsWithinDomain(QStringLiteral("example.org")));
  // Domain includes ":8080", so the host with a port no longer ends in "example.org".
  EXPECT_FALSE(URL(QStringLiteral("http://example.org:8080/")).IsWithinDomain(QStringLiteral("example.org")));

  EXPECT_TRUE(u.IsWithinPath(QStringLiteral("/")));
  EXPECT_TRUE(u.IsWithinPath(QStringLiteral("/lyrics")));
  EXPECT_TRUE(URL(QStringLiteral("http://h.example.org/lyrics")).IsWithinPath(QStringLiteral("/lyrics")));
  // A prefix counts only up to a slash or the end: "/lyrics" covers "/lyrics" and "/lyrics/a.html"
  // but not "/lyricsx".
  EXPECT_FALSE(URL(QStringLiteral("http://h.example.org/lyricsx")).IsWithinPath(QStringLiteral("/lyrics")));
  EXPECT_FALSE(u.IsWithinPath(QStringLiteral("/lyrics/")));
  EXPECT_FALSE(URL(QStringLiteral("http://h.example.org/lyrics")).IsWithinPath(QStringLiteral("/lyrics/")));
  EXPECT_TRUE(URL(QStringLiteral("http://h.example.org/lyrics/")).IsWithinPath(QStringLiteral("/lyrics/")));
}

TEST(CookieManagerTest, ReadsHeaderParts) {
  // The first "=" splits name from value, so "a=b=c" gives "b=c"; blanks next to it and quotes are
  // kept. Secure counts only as a bare word, whatever its case, so "Secure=1" leaves the flag off.
  struct Row {
    const char* header;
    Stored expected;
  } rows[] = {
      {"id=abc; Path=/; HttpOnly", {"id", "abc", "shop.example.org", "/", false}},
      {"id=abc; SameSite=Lax; Secure", {"id", "abc", "shop.example.org", "/a/page.html", true}},
      {"id=abc; SECURE", {"id", "abc", "shop.example.org", "/a/page.html", true}},
      {"id=abc; Secure=1", {"id", "abc", "shop.example.org", "/a/page.html", false}},
      {"a=b=c", {"a", "b=c", "shop.example.org", "/a/page.html", false}},
      {"a = b", {"a ", " b", "shop.example.org", "/a/page.html", false}},
      {"id=\"q\"; domain=.example.org; PATH=/a", {"id", "\"q\"", ".example.org", "/a", false}},
  };
  for (const Row& r : rows) {
    // A new store for each row, since Only expects exactly one cookie.
    CookieManager store;
    store.SetCookie(URL(kShop), QString::fromUtf8(r.header));
    const Cookie c = Only(store);
    EXPECT_EQ(c.Name, QString::fromUtf8(r.expected.name)) << r.header;
    EXPECT_EQ(c.Value, QString::fromUtf8(r.expected.value)) << r.header;
    EXPECT_EQ(c.Domain, QString::fromUtf8(r.expected.domain)) << r.header;
    EXPECT_EQ(c.Path, QString::fromUtf8(r.expected.path)) << r.header;
    EXPECT_EQ(c.Secure, r.expected.secure) << r.header;
    // None of these headers has max-age or expires, so the expiry must be absent, not some default
    // date.
    EXPECT_FALSE(c.GetExpiry().has_value()) << r.header;
  }
}

TEST(CookieManagerTest, RefusesNamelessAndForeignDomain) {
  CookieManager store;
  // Only the first part can be the cookie: "HttpOnly" has no "=", and the id=1 behind it is not
  // taken instead.
  store.SetCookie(URL(kShop), QStringLiteral("HttpOnly; id=1"));
  store.SetCookie(URL(kShop), QStringLiteral("=x"));
  store.SetCookie(URL(kShop), QStringLiteral("id=1; domain=other.org"));
  // "badshop.example.org" ends with the sender's host as plain text, so a comparison made in the
  // wrong direction would let it through.
  store.SetCookie(URL(kShop), QStringLiteral("id=1; domain=badshop.example.org"));
  EXPECT_TRUE(store.GetAllCookies().isEmpty());
}

TEST(CookieManagerTest, ExpiryFromMaxAgeAndExpires) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // max-age wins over expires in either order. Text that is no number reads as 0 and so expires at
  // once, and an unknown month such as "Foo" becomes January.
  struct Row {
    const char* header;
    qint64 secondsFromNow;  // approximate; INT64_MIN: a fixed date
    const char* fixed;
  } rows[] = {
      {"id=1; max-age=60; expires=Thu, 01-Jan-1970 00:00:00 GMT", 60, nullptr},
      {"id=1; expires=Thu, 01-Jan-1970 00:00:00 GMT; MAX-AGE=60", 60, nullptr},
      {"id=1; max-age=abc", 0, nullptr},
      {"id=1; max-age=0", 0, nullptr},
      {"id=1; max-age=-30", -30, nullptr},
      {"id=1; max-age=1.5", 1, nullptr},
      {"id=1; EXPIRES=Thu, 01-Jan-2037 13:14:15 GMT", INT64_MIN, "2037-01-01T13:14:15Z"},
      {"id=1; expires=Fri, 31-Dec-1999 23:59:59 GMT", INT64_MIN, "1999-12-31T23:59:59Z"},
      {"id=1; expires=Mon, 01-Foo-2030 00:00:00 GMT", INT64_MIN, "2030-01-01T00:00:00Z"},
  };
  for (const Row& r : rows) {
    CookieManager store;
    store.SetCookie(URL(kShop), QString::fromUtf8(r.header));
    const auto expiry = Only(store).GetExpiry();
    // Has to be fatal, because the expiry is dereferenced below.
    ASSERT_TRUE(expiry.has_value()) << r.header;
    if (r.fixed) {
      EXPECT_EQ(*expiry, QDateTime::fromString(QString::fromUtf8(r.fixed), Qt::ISODate)) << r.header;
    } else {
      // `now` was read before the rows ran, so the distance includes running time; five seconds of
      // slack absorb it.
      EXPECT_NEAR(static_cast<double>(now.secsTo(*expiry)), static_cast<double>(r.secondsFromNow), 5) << r.header;
    }
  }
  // Blanks in place of the dashes read day 6 and year 0: stored long expired.
  CookieManager store;
  store.SetCookie(URL(kShop), QStringLiteral("id=1; expires=Sun, 06 Nov 1994 08:49:37 GMT"));
  EXPECT_TRUE(Only(store).IsExpired(now));
  EXPECT_EQ(store.GetCookiesAsString(URL(kShop)), QString());
}

TEST(CookieManagerTest, FirstValueStaysAndExpiryDeletes) {
  CookieManager store;
  const URL shop(kShop);
  store.SetCookie(shop, QStringLiteral("id=1"));
  // Same name, domain and path with another value: the stored value stays "1".
  store.SetCookie(shop, QStringLiteral("id=2"));
  EXPECT_EQ(store.GetCookiesAsString(shop), QStringLiteral("id=1"));
  // The name matches without regard to case. Only the expiry is taken over, so the cookie remains
  // in the store but is no longer sent.
  store.SetCookie(shop, QStringLiteral("ID=2; expires=Thu, 01-Jan-1970 00:00:00 GMT"));
  EXPECT_EQ(store.GetAllCookies().size(), 1);
  EXPECT_EQ(store.GetCookiesAsString(shop), QString());
  // Once more with an expiry in the future: the cookie comes back with its first value.
  store.SetCookie(shop, QStringLiteral("id=3; max-age=100"));
  EXPECT_EQ(store.GetCookiesAsString(shop), QStringLiteral("id=1"));
}

TEST(CookieManagerTest, ChoosesCookiesForRequest) {
  CookieManager store;
  const URL shop(QStringLiteral("http://shop.example.org/"));
  store.SetCookie(shop, QStringLiteral("id=1; domain=.example.org; path=/"));
  // Both id cookies are kept because their domains differ, ".example.org" and "shop.example.org".
  store.SetCookie(shop, QStringLiteral("id=2; path=/"));
  store.SetCookie(shop, QStringLiteral("s=x; path=/; secure"));
  store.SetCookie(shop, QStringLiteral("deep=y; path=/lyrics"));
  // This one is stored, as the count of five shows, but a request to localhost gets nothing: a
  // domain of one label matches no host.
  store.SetCookie(URL(QStringLiteral("http://localhost/")), QStringLiteral("local=1; path=/"));
  EXPECT_EQ(store.GetAllCookies().size(), 5);

  struct Row {
    const char* address;
    const char* expected;
  } rows[] = {
      {"http://shop.example.org/index.html", "id=1; id=2"},
      {"HTTPS://shop.example.org/", "id=1; id=2; s=x"},
      {"http://shop.example.org/lyrics/a.html", "id=1; id=2; deep=y"},
      {"http://www.example.org/", "id=1"},
      {"http://example.org:8080/", ""},
      {"http://localhost/", ""},
      {"http://other.org/", ""},
  };
  for (const Row& r : rows)
    EXPECT_EQ(store.GetCookiesAsString(URL(QString::fromUtf8(r.address))), QString::fromUtf8(r.expected)) << r.address;
  // With an invalid time as the current moment nothing is handed out, not even cookies without an
  // expiry.
  EXPECT_EQ(store.GetCookiesAsString(URL(QStringLiteral("http://shop.example.org/")), QDateTime()), QString());
}

TEST(CookieManagerTest, NoPathAttributeKeepsTheWholePath) {
  CookieManager store;
  // The stored path is "/a/page.html?x=1", query included, so the same page with x=2 does not
  // match.
  store.SetCookie(URL(QStringLiteral("http://h.example.org/a/page.html?x=1")), QStringLiteral("q=1"));
  EXPECT_EQ(store.GetCookiesAsString(URL(QStringLiteral("http://h.example.org/a/page.html?x=1"))),
            QStringLiteral("q=1"));
  EXPECT_EQ(store.GetCookiesAsString(URL(QStringLiteral("http://h.example.org/a/page.html?x=2"))), QString());
}

TEST(CookieManagerTest, SameHeaderTwiceKeepsOneAndRecountsMaxAge) {
  CookieManager store;
  const URL shop(kShop);
  store.SetCookie(shop, QStringLiteral("id=1; max-age=10"));
  const auto first = Only(store).GetExpiry();
  store.SetCookie(shop, QStringLiteral("id=1; max-age=1000"));
  const auto second = Only(store).GetExpiry();
  ASSERT_TRUE(first && second);
  // The expiries lie about 1000 - 10 = 990 seconds apart; 900 leaves room for rounding.
  EXPECT_GT(first->secsTo(*second), 900);
}

TEST(CookieTest, EqualityAndExpiry) {
  Cookie a;
  a.Name = QStringLiteral("ID");
  a.Value = QStringLiteral("X");
  a.Domain = QStringLiteral("Example.org");
  a.Path = QStringLiteral("/");
  Cookie b = a;
  b.Name = QStringLiteral("id");
  b.Value = QStringLiteral("x");
  // Name and value compare without regard to case.
  EXPECT_TRUE(a.Equals(b));
  const QDateTime t = QDateTime::fromString(QStringLiteral("2030-05-01T12:00:00+09:00"), Qt::ISODate);
  b.SetExpiry(t);
  // 12:00 at +09:00 is kept as 03:00 UTC, the same moment in another time spec.
  EXPECT_EQ(b.GetExpiry()->timeSpec(), Qt::UTC);
  EXPECT_FALSE(a.Equals(b));
  a.SetExpiry(t.toUTC());
  EXPECT_TRUE(a.Equals(b));
  // The expiry moment itself already counts as expired; one second earlier does not.
  EXPECT_TRUE(a.IsExpired(t));
  EXPECT_FALSE(a.IsExpired(t.addSecs(-1)));
  b.Secure = true;
  EXPECT_FALSE(a.AttributesEquals(b));
  EXPECT_EQ(a.ToString(), QStringLiteral("ID=X"));
}
