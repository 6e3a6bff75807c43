// The maker's web-search service: one JSON answer per search, whose hits on known lyrics sites are
// cleaned into song titles and artists.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "prefs/modPrefs.h"
#include "search/EngineText.h"
#include "search/FoldedPage.h"
#include "search/MakerServices.h"
#include "search/SearchEngine.h"
#include "search/SearchEngines.h"
#include "search/WebSearchCleaner.h"
#include "sites/modQV.h"
#include "util/modStr.h"

namespace WebSearchEngine {

namespace {

const QString kSyntaxError = QStringLiteral("ExtraEngine: Failed to parse JSON: Syntax error: ");
const QString kReadError = QStringLiteral("ExtraEngine: Failed to parse JSON: error: ");
const QString kSemanticsError = QStringLiteral("ExtraEngine: Failed to parse JSON: semantics error: ");

QString Encode(const QString& keyword) {
  return EngineText::PercentEncode(keyword.toUtf8());
}

QString Twice(const QString& text) {
  return modStr::DecodeHTMLCharRef(modStr::DecodeHTMLCharRef(text));
}

QString Text(const QJsonValue& value) {
  // A string is taken as it is; anything else as its variant reads it.
  return value.isString() ? value.toString() : value.toVariant().toString();
}

// Reads the hits into answer; false after a fault, which is logged.
bool ReadHits(const QJsonArray& results, Answer& answer, const std::function<void(LyricsSearchResult&)>& clean) {
  QList<LyricsSearchResultRef> hits;
  for (const QJsonValue& element : results) {
    if (!element.isObject()) {
      answer.errors << kReadError + QStringLiteral("a hit is not an object");
      return false;
    }
    const QJsonObject object = element.toObject();
    const auto title = object.constFind(QLatin1StringView("titleNoFormatting"));
    if (title == object.constEnd()) continue;
    QJsonObject::const_iterator members[2];
    for (int k = 0; k < 2; ++k) {
      const QLatin1StringView member(k == 0 ? "unescapedUrl" : "content");
      members[k] = object.constFind(member);
      if (members[k] == object.constEnd()) {
        answer.errors << kSemanticsError + QStringLiteral("missing member ") + member;
        return false;
      }
    }
    auto hit = LyricsSearchResultRef::create(kName);
    hit->Title = Twice(Text(title.value()));
    hit->URL = Text(members[0].value());
    hit->Artist = Twice(modStr::RemoveHTMLTags(Text(members[1].value())));
    hit->LyricsSummary = modStr::RemoveHTMLTags(hit->Artist);
    if (modQV::GetSiteIDforURL(hit->URL) == u"unknown") continue;
    try {
      clean(*hit);
    } catch (const std::exception& e) {
      answer.errors << kReadError + QString::fromUtf8(e.what());
      return false;
    }
    hits.append(hit);
  }
  answer.hits = hits;
  return true;
}

// The object of a script-function call around it ("callback({...});"), as the pattern
// ^(.*?)\s*\(\s*({.+})\s*\)\s*;\s*$ takes it out of a text without line ends; otherwise the whole text.
QByteArrayView Unwrapped(QByteArrayView text) {
  // The end is fixed: blanks, ";", blanks, ")", blanks, read backwards, and the object's "}" before them.
  qsizetype end = text.size();
  for (const char close : {';', ')', '}'}) {
    while (end > 0 && modStr::IsRegexSpace(text[end - 1])) --end;
    if (end == 0 || text[end - 1] != close) return text;
    if (close != '}') --end;
  }
  // The object begins at the "{" that follows the first "(" and its blanks; it holds more than its braces.
  for (qsizetype open = text.indexOf('('); open >= 0 && open < end; open = text.indexOf('(', open + 1)) {
    qsizetype start = open + 1;
    while (start < end && modStr::IsRegexSpace(text[start])) ++start;
    if (start < end && text[start] == '{') return start + 2 < end ? text.sliced(start, end - start) : text;
  }
  return text;
}

}  // namespace

QString RequestURL(const QString& endpoint, const SearchQuery& query, bool noGuitarCode) {
  const QString label = noGuitarCode ? QStringLiteral("QuaveroNoGuitarCode") : QStringLiteral("Quavero");
  return endpoint + QStringLiteral("?title=") + Encode(query.title) + QStringLiteral("&artist=") +
         Encode(query.artist) + QStringLiteral("&lyrics=") + Encode(query.lyrics) + QStringLiteral("&tv=") +
         Encode(query.tv) + QStringLiteral("&label=") + Encode(label) + QStringLiteral("&exclude=");
}

Answer ParseAnswer(const QByteArray& body, const std::function<void(LyricsSearchResult&)>& clean) {
  Answer answer;
  // The answer is read on its bytes: its tabs and returns are dropped and the call around the object is
  // taken off there, and the parser reads the rest in place.
  const QByteArray bytes = EngineText::WithoutTabReturn(EngineText::WellFormedUtf8(body));
  if (bytes.isEmpty()) return answer;
  const QByteArrayView json = Unwrapped(bytes);

  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), json.size()), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    answer.errors << kSyntaxError + (error.error != QJsonParseError::NoError ? error.errorString()
                                                                             : QStringLiteral("not an object"));
    return answer;
  }
  const QJsonObject object = document.object();
  if (object.contains(QStringLiteral("results"))) {
    const QJsonValue results = object.value(QStringLiteral("results"));
    if (results.isNull()) {
      answer.errors << QStringLiteral("ExtraEngine: JSON results section is Null: ") + QString::fromUtf8(json);
    } else if (!results.isArray()) {
      answer.errors << kSyntaxError + QStringLiteral("results is not an array");
    } else if (ReadHits(results.toArray(), answer, clean)) {
      answer.addResults = true;
    }
    return answer;
  }
  if (object.contains(QStringLiteral("error"))) {
    const QJsonObject refusal = object.value(QStringLiteral("error")).toObject();
    if (!refusal.contains(QStringLiteral("code")) || !refusal.value(QStringLiteral("code")).isDouble()) {
      answer.errors << kSyntaxError + QStringLiteral("error without a code");
      return answer;
    }
    answer.reauthenticate = refusal.value(QStringLiteral("code")).toInteger() == 429;
  }
  return answer;
}

namespace {
// One request per search; the service may ask the user to sign in again, in its answer or by
// refusing the request (400, 403), and then no dialog is shown.
class Engine final : public SearchEngine {
 public:
  Engine()
      : SearchEngine({kName,
                      QStringLiteral("SExtraEngine"),
                      1,
                      1,
                      &modPrefs::search_useExtraEngine,
                      "ExtraEngine",
                      {MenuHeading::General, 3, kName}}) {}
  bool Starts(const SearchQuery&) const override {
    return Chosen() &&
           Configured(MakerServices::WebSearchEndpoint(), QStringLiteral("ExtraEngine"), QStringLiteral("web-search"));
  }
  bool Unconfigured() const override { return MakerServices::WebSearchEndpoint().isEmpty(); }
  Request RequestFor(const SearchQuery& query, qint64) const override {
    return {RequestURL(MakerServices::WebSearchEndpoint(), query, modPrefs::search_noGuitarCode),
            {{QStringLiteral("Referer"), MakerServices::WebSearchTopPage()}}};
  }
  Answer Parse(QByteArray body) const override {
    const WebSearchEngine::Answer read =
        ParseAnswer(body, [](LyricsSearchResult& hit) { WebSearchCleaner::Clean(hit); });
    Answer answer{{}, read.errors, read.reauthenticate};
    // An answer without a list of hits ends the engine without adding any.
    answer.page.noHits = !read.addResults;
    answer.page.hits = read.hits;
    return answer;
  }
  ErrorRule OnError(qint64 code) const override {
    const bool refused = code == 400 || code == 403;
    return {refused, refused};
  }
};
}  // namespace

const SearchEngine& Engine() {
  static const class Engine engine;
  return engine;
}

}  // namespace WebSearchEngine
