#include "search/MakerServices.h"

#include "prefs/modPrefs.h"
#include "util/ServiceSettings.h"

namespace MakerServices {

namespace {
QString LyricsWebPage(const QString& scheme, const QString& path) {
  const QString host = ServiceSettings::Value(QStringLiteral("lyrics_web/host"));
  return host.isEmpty() ? QString() : scheme + QStringLiteral("://") + host + path;
}
}  // namespace

QString WebSearchEndpoint() {
  return modPrefs::x_zelvano_url;
}

QString WebSearchTopPage() {
  // Only named, never fetched: the referrer stays the plain address the service has always been given.
  return LyricsWebPage(QStringLiteral("http"), QStringLiteral("/"));
}

QString WebSearchSignInPage() {
  return LyricsWebPage(QStringLiteral("https"), QStringLiteral("/quavero/auth/"));
}

QString AnimeSongSearchBase() {
  return ServiceSettings::Value(QStringLiteral("maker/anime_song_search"));
}

}  // namespace MakerServices
