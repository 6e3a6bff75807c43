// KashiGet: all four keywords, result pages in UTF-8 with lyricist and composer credits.

#include "net/FullHTTPSocket.h"
#include "net/URL.h"
#include "prefs/modPrefs.h"
#include "search/SearchEngine.h"
#include "search/SearchEngines.h"
#include "sites/SiteHosts.h"
#include "util/modStr.h"

namespace KashiGetEngine {

namespace {
QString Take(QStringView text, QStringView start, QStringView end) {
  return modStr::DecodeHTMLCharRef(modStr::RemoveHTMLTags(modStr::BetweenView(text, start, end).toString()));
}
QString Encode(const QString& keyword) {
  return EngineText::PercentEncode(keyword.toUtf8());
}
}  // namespace

QString RequestURL(const QString& origin, const SearchQuery& query, qint64 page) {
  return origin + QStringLiteral("/search/index.php?c=0&r=") + Encode(query.artist) + QStringLiteral("&t=") +
         Encode(query.title) + QStringLiteral("&v=") + Encode(query.tv) + QStringLiteral("&f=") + Encode(query.lyrics) +
         QStringLiteral("&n=") + QString::number(page);
}

EnginePage ParsePage(const QByteArray& body) {
  EnginePage page;
  const QString text = QString::fromUtf8(body);
  if (text.contains(u"残念ながらお探しの歌詞は見つかりませんでした")) {
    page.noHits = true;
    return page;
  }
  const QString block = modStr::RemoveTabReturn(modStr::BetweenView(text, u"<div id=\"search-result\">", u"</ul>"));
  const URL base(QStringLiteral("http://") + SiteHosts::kKashiGetLyricHost + u'/');
  if (block.isEmpty()) {
    page.hasNext = text.contains(u"次のページ");
    return page;
  }
  // Each hit is read where it lies in the block.
  modStr::ForEachField(block, u"</li><li>", [&](QStringView piece) {
    auto hit = LyricsSearchResultRef::create(kName);
    hit->URL = FullHTTPSocket::ResolveURL(
        base, modStr::BetweenView(piece, u"<a class=\"lyric-anchor\" href=\"", u"\">").toString());
    hit->Title = Take(piece, u"<h2 class=\"title\">", u"</h2>");
    hit->Artist = Take(piece, u"<p class=\"artist\">", u"</p>");
    hit->LyricsSummary =
        Take(modStr::BetweenView(piece, u"<div class=\"begin\">", u"</div>"), u"<strong>", u"</strong>");
    const QStringView credits = modStr::BetweenView(piece, u"<div class=\"by\">", u"</div>");
    modStr::ForEachField(credits, u"<em></em></p>", [&](QStringView credit) {
      QString label = Take(credit, u"<span>", u"</span>");
      const qsizetype colon = label.indexOf(u'：');
      if (colon >= 0) label.remove(colon, 1);
      const QString name = Take(credit, u"<em>", u"</em>");
      if (label == u"作詞")
        hit->Writer = name;
      else if (label == u"作曲")
        hit->Composer = name;
    });
    page.hits.append(hit);
  });
  page.hasNext = text.contains(u"次のページ");
  return page;
}

namespace {
// Built whole, though a search never starts it; its pages are counted from 1.
class Engine final : public SearchEngine {
 public:
  Engine() : SearchEngine({kName, QStringLiteral("SKashiGet"), kMaxPage, 1, &modPrefs::search_useKashiGet}) {}
  bool Starts(const SearchQuery&) const override { return false; }
  Request RequestFor(const SearchQuery& query, qint64 page) const override {
    return {RequestURL(SiteHosts::Origin(QLatin1String("http"), SiteHosts::kKashiGetLyricHost), query, page), {}};
  }
  Answer Parse(const QByteArray& body) const override { return {ParsePage(body), {}, false}; }
};
}  // namespace

const SearchEngine& Engine() {
  static const class Engine engine;
  return engine;
}

}  // namespace KashiGetEngine
