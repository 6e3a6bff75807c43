#pragma once

// The in-memory cookie store: fills the "Cookie" request header and takes "Set-Cookie" answers.
// Nothing is ever removed; an expired cookie stays and is only skipped. Main thread only.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

#include "net/Cookie.h"
#include "net/URL.h"

class CookieManager {
 public:
  // The one store shared by the download driver's page sockets (App::HTTPCookieManager); memory only.
  static std::shared_ptr<CookieManager> Shared;

  virtual ~CookieManager() = default;

  // The store's own list, in storing order.
  virtual QList<Cookie>& GetAllCookies();
  // The "Cookie" header value for a request to url; "" when no cookie matches.
  virtual QString GetCookiesAsString(const URL& url);
  virtual QString GetCookiesAsString(const URL& url, const QDateTime& now);
  // Stores or refreshes the cookie of one "Set-Cookie" header value received from url.
  virtual void SetCookie(const URL& url, const QString& header);

 private:
  // Reads "Wdy, DD-Mon-YYYY HH:MM:SS GMT" as a UTC instant; other forms read as whatever their fields say.
  static QDateTime ParseGMTDate(const QString& text);
  // 1 for "Jan" ... 12 for "Dec"; 1 for anything else.
  static qint64 ParseMonth(const QString& name);

  QList<Cookie> Cookies;
};
