/*
 * Adds cookies, port choice and redirects to the request forms of HTTPSecureSocket. A form calls
 * Record, which keeps its parameters and has PreProcess set port and headers, then runs the base's
 * form. Asynchronous answers return through the Handle methods, which take the cookies and pass
 * the answer to the Event methods; synchronous forms take the cookies once the base returns. Only
 * HandlePageReceived follows redirects, so the file, header-only and synchronous forms deliver a
 * 3xx answer as it is.
 */
#include "net/FullHTTPSocket.h"

#include <QStringList>
#include <algorithm>
#include <stdexcept>

#include "net/URL.h"
#include "util/DebugLog.h"

FullHTTPSocket::FullHTTPSocket(QObject* parent)
    : HTTPSecureSocket(parent), HTTPCookieManager(std::make_shared<CookieManager>()) {}

void FullHTTPSocket::SetCookieManager(std::shared_ptr<CookieManager> store) {
  if (!store) throw std::invalid_argument("SetCookieManager: no cookie store");
  HTTPCookieManager = std::move(store);
}

void FullHTTPSocket::Record(qint64 method, const QString& address, const QString& file, qint64 timeout) {
  // Runs first, so that PreProcess reads any setting an override changes, such as UserAgent or
  // HTTPPort.
  BeforeRequest();
  LastMethod = method;
  ParamURL = address;
  ParamFile = file;
  ParamTimeout = timeout;
  PreProcess(address);
}

void FullHTTPSocket::PreProcess(const QString& address) {
  const URL url(address);
  if (url.Protocol.compare(u"https", Qt::CaseInsensitive) == 0) {
    Secure = true;
    ConnectionType = 1;
    // Start adds Port to an address that names none, unless it is 0 or the scheme's default; with
    // 0, https through a proxy goes to 443 whatever HTTPSecurePort says.
    Port = HTTPProxyAddress.isEmpty() ? HTTPSecurePort : 0;
  } else {
    Secure = false;
    Port = HTTPPort;
  }
  if (!UserAgent.isEmpty()) requestHeaders.SetHeader(QStringLiteral("User-Agent"), UserAgent);
  if (!EnableCookieManagement) return;
  // Set even when no cookie matches, because requestHeaders is kept from one request to the next;
  // Start leaves out an empty Cookie header.
  if (HTTPCookieManager)
    requestHeaders.SetHeader(QStringLiteral("Cookie"), HTTPCookieManager->GetCookiesAsString(url));
  else
    DebugLog::Event(QStringLiteral("Error"),
                    QStringLiteral("PreProcess: Cookie Management is enabled but CookieManager is not set"));
}

void FullHTTPSocket::PostProcess(const QString& address, qint64, const InternetHeaders& headers) {
  if (!EnableCookieManagement) return;
  for (qint64 i = 0; i < headers.Count(); ++i) {
    if (headers.NameAt(i).compare(u"Set-Cookie", Qt::CaseInsensitive) != 0) continue;
    if (HTTPCookieManager)
      HTTPCookieManager->SetCookie(URL(address), headers.ValueAt(i));
    else
      DebugLog::Event(QStringLiteral("Error"),
                      QStringLiteral("PostProcess: Cookie Management is enabled but CookieManager is not set"));
  }
}

qint64 FullHTTPSocket::RedirectLimit() const {
  if (MaxRedirects == -1) return kRedirectBound;
  // Negative limits other than -1 become 0, which follows no redirect.
  return std::clamp<qint64>(MaxRedirects, 0, kRedirectBound);
}

// Called for pages delivered to memory, so the recorded form is Get (0) or Post (6); a Post goes
// out again with the content the base still holds.
void FullHTTPSocket::Rerun(const QString& target) {
  HTTPSecureSocket::Close();
  if (LastMethod == 6)
    Post(target);
  else
    Get(target);
}

void FullHTTPSocket::HandlePageReceived(const QString& url, qint64 status, const InternetHeaders& headers,
                                        const QByteArray& content) {
  PostProcess(url, status, headers);
  const QString location = headers.Value(QStringLiteral("Location"));
  // A redirect without a Location leads nowhere and is delivered like any other answer.
  if (status >= 300 && status <= 399 && EnableAutoRedirection && !location.isEmpty()) {
    // With a limit of 2, counts 0 and 1 are followed and the third redirect is delivered with
    // tooManyRedirects set.
    if (RedirectionCount < RedirectLimit()) {
      const QString target = ResolveURL(url, location);
      // Kept in a local and written back after Rerun, so that nothing run while the next request
      // starts can reset the count and let a cycle escape the limit.
      const qint64 count = RedirectionCount;
      Rerun(target);
      RedirectionCount = count + 1;
      return;
    }
    RedirectionCount = 0;
    Event_PageReceived(url, status, headers, content, true);
    return;
  }
  RedirectionCount = 0;
  Event_PageReceived(url, status, headers, content, false);
}

void FullHTTPSocket::HandleHeadersReceived(const InternetHeaders& headers, qint64 status) {
  // The base passes no address with the headers, so the recorded one serves. When the body is
  // complete the same cookies are taken again, which at most renews their expiry.
  PostProcess(ParamURL, status, headers);
  Event_HeadersReceived(headers, status);
}

void FullHTTPSocket::HandleDownloadComplete(const QString& url, qint64 status, const InternetHeaders& headers,
                                            const QString& file) {
  PostProcess(url, status, headers);
  Event_DownloadComplete(url, status, headers, file);
}

bool FullHTTPSocket::HandleProxyAuthenticationRequired(const QString&, const InternetHeaders&, QString& user,
                                                       QString& password) {
  // A user name or a password alone is enough to answer with; on false the base leaves the
  // authenticator unfilled.
  if (HTTPProxyAddress.isEmpty() || (HTTPProxyUser.isEmpty() && HTTPProxyPassword.isEmpty())) return false;
  user = HTTPProxyUser;
  password = HTTPProxyPassword;
  return true;
}

void FullHTTPSocket::Event_DownloadComplete(const QString& url, qint64 status, const InternetHeaders& headers,
                                            const QString& file) {
  Q_EMIT DownloadComplete(url, status, headers, file);
}
void FullHTTPSocket::Event_HeadersReceived(const InternetHeaders&, qint64) {}
void FullHTTPSocket::Event_PageReceived(const QString&, qint64, const InternetHeaders&, const QByteArray&, bool) {}

// --- request forms: record, prepare, run; the synchronous ones take the answer's cookies ---

void FullHTTPSocket::Get(const QString& address) {
  Record(0, address, QString(), 0);
  // Qualified, since a plain Get would call this override again without end.
  HTTPSecureSocket::Get(address);
}
void FullHTTPSocket::Get(const QString& address, const QString& file) {
  Record(1, address, file, 0);
  HTTPSecureSocket::Get(address, file);
}
bool FullHTTPSocket::Get(const QString& address, const QString& file, qint64 timeout) {
  Record(2, address, file, timeout);
  const bool result = HTTPSecureSocket::Get(address, file, timeout);
  // Reached only with an answer, as the base throws when the request fails; a false result means
  // the file was not written, and the cookies are still taken.
  PostProcess(address, HTTPStatusCode(), PageHeaders());
  return result;
}
QByteArray FullHTTPSocket::Get(const QString& address, qint64 timeout) {
  Record(3, address, QString(), timeout);
  QByteArray result = HTTPSecureSocket::Get(address, timeout);
  PostProcess(address, HTTPStatusCode(), PageHeaders());
  return result;
}
void FullHTTPSocket::GetHeaders(const QString& address) {
  Record(4, address, QString(), 0);
  HTTPSecureSocket::GetHeaders(address);
}
InternetHeaders FullHTTPSocket::GetHeaders(const QString& address, qint64 timeout) {
  Record(5, address, QString(), timeout);
  InternetHeaders result = HTTPSecureSocket::GetHeaders(address, timeout);
  PostProcess(address, HTTPStatusCode(), result);
  return result;
}
void FullHTTPSocket::Post(const QString& address) {
  Record(6, address, QString(), 0);
  HTTPSecureSocket::Post(address);
}
void FullHTTPSocket::Post(const QString& address, const QString& file) {
  Record(7, address, file, 0);
  HTTPSecureSocket::Post(address, file);
}
bool FullHTTPSocket::Post(const QString& address, const QString& file, qint64 timeout) {
  Record(8, address, file, timeout);
  const bool result = HTTPSecureSocket::Post(address, file, timeout);
  PostProcess(address, HTTPStatusCode(), PageHeaders());
  return result;
}
QByteArray FullHTTPSocket::Post(const QString& address, qint64 timeout) {
  Record(9, address, QString(), timeout);
  QByteArray result = HTTPSecureSocket::Post(address, timeout);
  PostProcess(address, HTTPStatusCode(), PageHeaders());
  return result;
}

// --- resolving a link against a base address ---

bool FullHTTPSocket::StrStartsWith(const QString& text, const QString& prefix) {
  return text.startsWith(prefix, Qt::CaseInsensitive);
}

QString FullHTTPSocket::ResolveURL(const QString& base, const QString& location) {
  if (StrStartsWith(location, QStringLiteral("http://")) || StrStartsWith(location, QStringLiteral("https://")))
    return location;
  return ResolveURL(URL(base), location);
}

QString FullHTTPSocket::ResolveURL(const URL& url, const QString& location) {
  if (StrStartsWith(location, QStringLiteral("http://")) || StrStartsWith(location, QStringLiteral("https://")))
    return location;
  // Tested before the single slash, which would match too; only the scheme comes from the base.
  if (location.startsWith(QStringLiteral("//"))) return url.Protocol + u':' + location;
  if (location.startsWith(u'/')) return url.Protocol + QStringLiteral("://") + url.Domain + location;

  // The last element is the slot that the next field of the location fills.
  QStringList list = (url.Path.isEmpty() ? QStringLiteral("/") : url.Path).split(u'/');
  // Base path "/a/b.html" with "../c.html": the list "", "a", "b.html" loses its last element,
  // "c.html" then overwrites "a", and the result is "/c.html".
  for (const QString& field : location.split(u'/')) {
    if (field == u".") {
      list.last().clear();
    } else if (field == u"..") {
      // Keeps the root element and one slot, so surplus ".." fields stop at the root: "/b" with
      // "../c" gives "/c".
      if (list.size() > 2) list.removeLast();
    } else {
      list.last() = field;
      list.append(QString());
    }
  }
  // Drops the empty slot opened after the last name, which would otherwise add a trailing slash.
  list.removeLast();
  return url.Protocol + QStringLiteral("://") + url.Domain + list.join(u'/');
}
