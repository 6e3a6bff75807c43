#include "search/MakerServices.h"

#include "app/ServiceSettings.h"
#include "prefs/modPrefs.h"

namespace MakerServices {

namespace {
QString LyricsWebPage(const QString& path) {
  const QString host = ServiceSettings::Value(QStringLiteral("lyrics_web/host"));
  return host.isEmpty() ? QString() : QStringLiteral("https://") + host + path;
}
}  // namespace

QString WebSearchEndpoint() {
  return modPrefs::x_zelvano_url;
}

QString WebSearchTopPage() {
  return LyricsWebPage(QStringLiteral("/"));
}

QString WebSearchSignInPage() {
  return LyricsWebPage(QStringLiteral("/quavero/auth/"));
}

QString AnimeSongSearchBase() {
  return ServiceSettings::Value(QStringLiteral("maker/anime_song_search"));
}

}  // namespace MakerServices
