// The site table: which lyrics site a page address belongs to. Every test ignores letter case and
// looks at the whole address; the first row that passes decides.

#include <QVarLengthArray>
#include <initializer_list>

#include "sites/SiteHosts.h"
#include "sites/modQV.h"
#include "util/modStr.h"

namespace modQV {

QString MireluneHost;

namespace {
using namespace SiteHosts;

// One piece of the text looked for: a host of the table, a literal, or a host known only at run time.
struct Piece {
  Piece(QLatin1StringView latin1) : latin1(latin1) {}
  Piece(QStringView text) : text(text) {}
  Piece(const char16_t* text) : text(text) {}
  Piece(const QString& text) : text(text) {}
  bool IsEmpty() const { return latin1.isEmpty() && text.isEmpty(); }
  QLatin1StringView latin1;
  QStringView text;
};

// The pieces one after another (a host, then what follows it), anywhere in the address. An unset first
// piece never matches. The text looked for is put together on the stack: every address a search answer
// names goes through the table, and a heap copy per test was most of its time.
bool Has(const QString& a, std::initializer_list<Piece> pieces) {
  if (pieces.size() == 0 || pieces.begin()->IsEmpty()) return false;
  QVarLengthArray<char16_t, 128> needle;
  for (const Piece& piece : pieces) {
    for (const char c : piece.latin1) needle.append(char16_t(uchar(c)));
    needle.append(piece.text.utf16(), piece.text.size());
  }
  return modStr::IndexOfCI(a, QStringView(needle.data(), needle.size()), 0) >= 0;
}
bool Has(const QString& a, Piece host) {
  return Has(a, {host});
}
bool Has(const QString& a, Piece host, Piece tail) {
  return Has(a, {host, tail});
}

struct Row {
  const char16_t* id;
  const char16_t* name;
  bool (*test)(const QString& a);
};

const Row kRows[] = {
    {u"utamap", u"うたまっぷ",
     [](const QString& a) { return Has(a, kUtaMapDomain, u"/show") || Has(a, kUtaMapDomain, u"/viewkasi"); }},
    {u"utanet", u"歌ネット",
     [](const QString& a) { return Has(a, kUtaNetHost, u"/user/") || Has(a, kUtaNetHost, u"/song/"); }},
    {u"yahoomusic", u"GYAO! 歌詞サービス",
     [](const QString& a) {
       return Has(a, {u"//", kYahooMusicHost, u"/lyrics/dtl/"}) || Has(a, {u"//", kGyaoLyricsHost, u"/ly/"}) ||
              Has(a, {u"//", kGyaoHost, u"/lyrics/"});
     }},
    {u"kashiget", u"歌詞GET",
     [](const QString& a) { return Has(a, kKashiGetLyricHost, u"/lyric/") || Has(a, kKashiGetDomain, u"/lyric/"); }},
    {u"jtotal", u"J-Total Music",
     [](const QString& a) {
       return Has(a, {u".", kJTotalDomain, u"/"});
     }},
    {u"kashizo", u"歌詞蔵", [](const QString& a) { return Has(a, kKashizoHost, u"/"); }},
    // Anime-song pages are reached through the maker's service; its host alone is not enough.
    {u"animesong", u"アニメソングの歌詞ならここにおまかせ？",
     [](const QString& a) { return Has(a, MireluneHost, u"/") && Has(a, kAnimeSongHost); }},
    {u"kashinavi", u"歌詞ナビ", [](const QString& a) { return Has(a, kKashiNaviDomain, u"/song_view.html?"); }},
    {u"utaten", u"UtaTen", [](const QString& a) { return Has(a, kUtaTenDomain, u"/lyric/"); }},
    {u"evesta", u"イベスタ歌詞検索",
     [](const QString& a) {
       return Has(a, kEvestaDomain, u"/lyric/") ||
              (Has(a, {u"//", kEvestaLyricHost, u"/l"}) && modStr::EndsWith(a, QStringLiteral(".html")));
     }},
    {u"joysound", u"JOYSOUND",
     [](const QString& a) {
       return (Has(a, {u"http://", kJoysoundDomain, u"/ex/search/karaoke/_selSongNo_"}) &&
               Has(a, QStringLiteral("_songwords.htm"))) ||
              Has(a, {u"https://", kJoysoundHost, u"/web/search/song/"});
     }},
    {u"kashitime", u"歌詞タイム", [](const QString& a) { return Has(a, kKashiTimeHost, u"/item"); }},
    {u"listenjapan", u"listenmusic", [](const QString& a) { return Has(a, kListenJapanDomain, u"/store/artword_"); }},
    {u"gakkime", kGakkiMeName.utf16(),
     [](const QString& a) {
       for (const char16_t* tail : {u"/m/data/", u"/m/?p=", u"/p/data/", u"/p/?p="})
         if (Has(a, kGakkiMeChordHost, tail)) return true;
       return false;
     }},
    {u"mikuwiki", u"初音ミク Wiki",
     [](const QString& a) {
       return Has(a, kMikuWikiHost5, u"/hmiku/pages/") || Has(a, kMikuWikiHostW, u"/hmiku/pages/");
     }},
    {u"usen", u"USEN ランキング", [](const QString& a) { return Has(a, kUsenMusicHost, u"/lyric/"); }},
    {u"sing365", u"Lyrics007",
     [](const QString& a) { return Has(a, kSing365Domain, u"/music/") || Has(a, kLyrics007Domain, u"/"); }},
    {u"absolutelyrics", u"Absolute Lyrics",
     [](const QString& a) { return Has(a, kAbsoluteLyricsDomain, u"/lyrics/view/"); }},
    {u"lyricssearchengine", u"Lyrics Search Engine",
     [](const QString& a) { return Has(a, kLyricsSearchEngineHost, u"/display/"); }},
    {u"lyricwiki", u"LyricWiki",
     [](const QString& a) {
       return (Has(a, {u"://", kLyricWikiFormerHost, u"/"}) || Has(a, {u"://", kLyricWikiHost, u"/"})) &&
              !LyricWikiURLToPageName(a, true).isEmpty();
     }},
    {u"genius", u"Genius",
     [](const QString& a) {
       return Has(a, {u"://", kGeniusDomain, u"/"}) && modStr::EndsWith(a, QStringLiteral("-lyrics"));
     }},
};
}  // namespace

void GetSiteByPageURL(const QString& address, QString& siteId, QString& siteName) {
  for (const Row& r : kRows) {
    if (r.test(address)) {
      siteId = QString::fromUtf16(r.id);
      siteName = QString::fromUtf16(r.name);
      return;
    }
  }
  siteId = QStringLiteral("unknown");
  siteName = QStringLiteral("未知のサイト");
}

QString GetSiteIDforURL(const QString& address) {
  QString id, name;
  GetSiteByPageURL(address, id, name);
  return id;
}

QString LyricWikiURLToPageName(const QString& address, bool songPagesOnly) {
  QString name = modStr::GetURLQuery(address, QStringLiteral("title"));
  const QString former = QString(SiteHosts::kLyricWikiFormerHost);
  const QString host = modStr::Contains(address, u"://" + former + u"/") ? former : QString(SiteHosts::kLyricWikiHost);
  if (name.isEmpty()) name = modStr::GetRestData(address, u"://" + host + u"/wiki/", 1);
  if (name.isEmpty()) name = modStr::GetRestData(address, u"://" + host + u"/", 1);

  if (songPagesOnly) {
    // Song pages are named artist, colon, title; the others live in namespaces of their own.
    static const char16_t* const kNotSongs[] = {u"LyricWiki:", u"LyricWiki_talk:", u"Category:", u"Special:", u"Help:"};
    bool song = name.contains(QLatin1Char(':'));
    for (const char16_t* prefix : kNotSongs)
      if (modStr::StartsWith(name, QString::fromUtf16(prefix))) song = false;
    if (!song) return QString();
  }
  return QString::fromUtf8(QByteArray::fromPercentEncoding(name.toUtf8()));
}

Pair LyricWikiPageNameToTitleAndArtist(const QString& pageName) {
  const qint64 skip = (modStr::StartsWith(pageName, QStringLiteral("Gracenote:")) ||
                       modStr::StartsWith(pageName, QStringLiteral("LyricFind:")))
                          ? 2
                          : 1;
  QString title = modStr::GetRestData(pageName, QStringLiteral(":"), skip);
  QString artist = modStr::NthField(pageName, QStringLiteral(":"), skip);
  title.replace(QLatin1Char('_'), QLatin1Char(' '));
  artist.replace(QLatin1Char('_'), QLatin1Char(' '));
  return {title, artist};
}

}  // namespace modQV
