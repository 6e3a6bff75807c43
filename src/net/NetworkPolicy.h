#pragma once

// The one set of rules every fetch of the program follows, whichever way it goes: the curl child,
// the Python helper and Qt's network stack. Change a number here and all three follow.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace NetworkPolicy {

// The browser user-agent text every request sends (the maker's services add their own).
inline const QString kUserAgent = QStringLiteral(
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_12_3) AppleWebKit/602.4.8 (KHTML, like Gecko) "
    "Version/10.0.3 Safari/602.4.8");
// Redirects followed in one chain; the next one ends the request.
inline constexpr qint64 kRedirectLimit = 10;
// Seconds to reach the server, and for the whole request.
inline constexpr qint64 kConnectTimeLimit = 15;
inline constexpr qint64 kTotalTimeLimit = 30;
// Seconds the proxy may take to answer the question put to it after a request through it failed
// without saying how (within the connect limit: the question is one connection).
inline constexpr qint64 kProbeTimeLimit = 5;
// Bytes of one answer kept; one byte more ends the request.
inline constexpr qint64 kBodyLimit = 16 * 1024 * 1024;
// The only schemes fetched, redirects included.
inline const QStringList kSchemes = {QStringLiteral("http"), QStringLiteral("https")};

bool AllowedScheme(const QString& scheme);

// What the user reads when an answer passed kBodyLimit.
QString TooLargeMessage();

// curl's options for the policy (user agent, redirects, schemes, connect time, size); the total time
// is the caller's, as each caller may shorten it.
QStringList CurlArguments();

// Hands the policy to the Python helper through its environment (QV_USER_AGENT, QV_MAX_BYTES,
// QV_MAX_REDIRECTS, QV_CONNECT_TIME, QV_TIME_LIMIT, QV_SCHEMES), with the caller's total time.
void ToHelperEnvironment(QProcessEnvironment& environment, qint64 totalSeconds);

}  // namespace NetworkPolicy
