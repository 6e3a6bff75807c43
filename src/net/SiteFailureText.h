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
// The transfer was cut before the page was whole.
QString CutOff(const QString& site);
// Any other failure to fetch the page, for which the fetcher's own words follow as a detail.
QString NotFetched(const QString& site);

}  // namespace SiteFailureText
