/*
 * Turns Set-Cookie values into stored cookies and stored cookies into a Cookie header. SetCookie
 * splits a value into its parts, works out an expiry through the number and date helpers, then
 * either renews a stored cookie with the same attributes or appends a new one. GetCookiesAsString
 * leaves the choice to Cookie::Match and judges the whole list at one moment. The helpers bring
 * malformed numbers and dates into range rather than fail.
 */
#include "net/CookieManager.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

std::shared_ptr<CookieManager> CookieManager::Shared = std::make_shared<CookieManager>();

namespace {

// The leading decimal number of a text (blanks before it, a sign and a fraction allowed); 0 without one.
double LeadingNumber(const QString& text) {
  // Reads no exponent and ignores what follows the number: "12.5abc" gives 12.5, "1e5" gives 1.
  static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
  const QRegularExpressionMatch m = number.match(text);
  if (!m.hasMatch()) return 0;
  return m.captured(0).trimmed().toDouble();
}

qint64 LeadingInteger(const QString& text) {
  const double v = std::trunc(LeadingNumber(text));
  // Clamped before the cast, since converting a double outside qint64's range is undefined.
  return static_cast<qint64>(std::clamp(v, -1e15, 1e15));
}

// A date made of possibly out-of-range fields: days, hours, minutes and seconds roll over; years
// outside the calendar's usual range are held at its ends.
QDateTime DateFromFields(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second) {
  // Needs a month of 1 to 12, which ParseMonth ensures. The day is added to the first of the
  // month, so 31 February 2023 becomes 1 February plus 30 days, 3 March.
  const QDate first(static_cast<int>(std::clamp<qint64>(year, 1, 9999)), static_cast<int>(month), 1);
  const qint64 days = std::clamp<qint64>(day - 1, -4000000, 4000000);
  QDateTime result(first.addDays(days), QTime(0, 0), QTimeZone::utc());
  // With each field held to a billion the sum stays below 4e12, far from overflow.
  const qint64 seconds = std::clamp<qint64>(hour, -1000000000, 1000000000) * 3600 +
                         std::clamp<qint64>(minute, -1000000000, 1000000000) * 60 +
                         std::clamp<qint64>(second, -1000000000, 1000000000);
  return result.addSecs(seconds);
}

}  // namespace

QList<Cookie>& CookieManager::GetAllCookies() {
  return Cookies;
}

QString CookieManager::GetCookiesAsString(const URL& url) {
  return GetCookiesAsString(url, QDateTime::currentDateTimeUtc());
}

QString CookieManager::GetCookiesAsString(const URL& url, const QDateTime& now) {
  QStringList parts;
  for (const Cookie& c : Cookies) {
    if (c.Match(url, now)) parts.append(c.ToString());
  }
  return parts.join(QStringLiteral("; "));
}

void CookieManager::SetCookie(const URL& url, const QString& header) {
  bool secure = false;
  QString name, value, expires, maxAge, domain, path;
  bool haveName = false;
  // "id=7; Path=/a; HttpOnly" gives name "id", value "7" and path "/a"; HttpOnly is passed over
  // because the name is already taken.
  for (QString part : header.split(u';')) {
    part = part.trimmed();
    if (part.compare(QStringLiteral("secure"), Qt::CaseInsensitive) == 0) {
      secure = true;
      continue;
    }
    const qsizetype eq = part.indexOf(u'=');
    const QString key = eq < 0 ? QString() : part.left(eq);
    const QString val = eq < 0 ? part : part.mid(eq + 1);
    const QString lower = key.toLower();
    if (lower == QStringLiteral("expires"))
      expires = val;
    else if (lower == QStringLiteral("max-age"))
      maxAge = val;
    else if (lower == QStringLiteral("domain"))
      domain = val;
    else if (lower == QStringLiteral("path"))
      path = val;
    else if (!haveName) {
      // Later unknown parts are attributes such as HttpOnly or SameSite.
      name = key;
      value = val;
      haveName = true;
    }
  }
  // A first unknown part without "=" leaves the name empty, and nothing is stored.
  if (name.isEmpty()) return;

  std::optional<QDateTime> expiry;
  // Max-Age wins over Expires. "Max-Age=0" sets the expiry to this moment, which IsExpired already
  // counts as past; the clamp keeps the milliseconds within qint64.
  if (!maxAge.isEmpty()) {
    const double seconds = std::clamp(LeadingNumber(maxAge), -1e12, 1e12);
    expiry = QDateTime::currentDateTimeUtc().addMSecs(static_cast<qint64>(seconds * 1000));
  } else if (!expires.isEmpty()) {
    expiry = ParseGMTDate(expires);
  }
  if (!domain.isEmpty() && !url.IsWithinDomain(domain)) return;

  Cookie cookie;
  cookie.Name = name;
  cookie.Value = value;
  cookie.Secure = secure;
  cookie.SetExpiry(expiry);
  cookie.Domain = domain.isEmpty() ? url.Domain : domain;
  cookie.Path = path.isEmpty() ? url.Path : path;

  for (Cookie& stored : Cookies) {
    if (stored.AttributesEquals(cookie)) {
      // The first value stays; only a new expiry counts, which is how a server deletes a cookie.
      if (expiry) stored.SetExpiry(expiry);
      return;
    }
  }
  Cookies.append(cookie);
}

// "Wed, 09-Jun-2021 10:18:14 GMT" fills the fields with "Wed,", "09", "Jun", "2021", "10", "18"
// and "14"; the blank after the seconds ends the last state, so "GMT" is not read.
QDateTime CookieManager::ParseGMTDate(const QString& text) {
  // Each state ends at its separator, which is dropped.
  const QChar separators[] = {u' ', u'-', u'-', u' ', u':', u':', u' '};
  QString fields[7];
  int state = 0;
  for (const QChar c : text) {
    if (state >= 7) break;
    if (c == separators[state]) {
      ++state;
      continue;
    }
    fields[state] += c;
  }
  return DateFromFields(LeadingInteger(fields[3]), ParseMonth(fields[2]), LeadingInteger(fields[1]),
                        LeadingInteger(fields[4]), LeadingInteger(fields[5]), LeadingInteger(fields[6]));
}

qint64 CookieManager::ParseMonth(const QString& name) {
  static const QStringList months = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                     QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                     QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                     QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
  for (qsizetype i = 0; i < months.size(); ++i) {
    if (name.compare(months[i], Qt::CaseInsensitive) == 0) return i + 1;
  }
  return 1;
}
