#pragma once

// What the user reads when a lyrics site could not be reached without a proxy in the way: one wording
// for the page fetchers (curl) and for the search engines' sockets. A site that was never reached is
// not called unusable.

#include <QString>

namespace SiteFailureText {

// "歌詞サイト“host”"
QString SiteName(const QString& host);
// The site's host name could not be resolved (offline, or no such host).
QString NotFound(const QString& site);
// Could not connect: refused, or the network cannot be reached.
QString Unreachable(const QString& site);
// No answer within the time limit.
QString NoAnswer(const QString& site);
// No secure connection (TLS) could be set up.
QString SecureChannel(const QString& site);

}  // namespace SiteFailureText
