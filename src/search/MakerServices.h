#pragma once

// The addresses of the maker's two search services, from the service settings. Each is empty while
// its service is not configured, and the engine that needs it is then not started.

#include <QString>

namespace MakerServices {

// The web-search endpoint the query is appended to (the debug tools may replace it for a run).
QString WebSearchEndpoint();
// The lyrics web site's top page, sent as the web search's referrer.
QString WebSearchTopPage();
// The web-search service's sign-in page.
QString WebSearchSignInPage();
// Scheme and host of the anime-song search service.
QString AnimeSongSearchBase();

}  // namespace MakerServices
