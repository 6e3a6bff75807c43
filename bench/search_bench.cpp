// Reading a search engine's result page of 200 KB in the site's own encoding, and grading 1,000 hits;
// the English, KashiGet and Uta-Net pages also at about 3 MB, with the memory their reading takes.
//
//   ./scripts/build --bench
//   build-bench/bench/search_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// `--dump-pages=DIR` writes the pages for the floor (bench/floor/search_floor.py); bench/figures.py
// compares the two.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "BenchFigures.h"
#include "search/SearchEngines.h"
#include "search/SearchRank.h"
#include "util/TextCodec.h"
#include "util/modStr.h"

namespace {

// The size outside the big-page runs, 204,800 bytes; BM_BigEnginePage puts pageBytes back to it
// after building its own page.
constexpr qsizetype kPageBytes = 200 * 1024;
// The pages of the big-page figures: about 3 MB.
qsizetype pageBytes = kPageBytes;

// head, then rows made by row(i) until the page holds about pageBytes, then tail; in `encoding`.
QByteArray Page(const QString& head, const std::function<QString(int)>& row, const QString& tail,
                const char* encoding) {
  QString text = head;
  // The text is encoded afresh before each batch of 50 rows because the limit counts bytes of the
  // target encoding, not QString units. At the default size, batches stop once the text reaches
  // 200,704 bytes; the last batch and the tail may carry the page past pageBytes. Row numbers run
  // on across batches: i = 2, k = 3 is row 103.
  for (int i = 0; TextCodec::Encode(text, encoding).size() < pageBytes - 4096; ++i)
    for (int k = 0; k < 50; ++k) text += row(i * 50 + k);
  return TextCodec::Encode(text + tail, encoding);
}

// Starting at 100000 keeps the number six digits wide, so rows differ in content but not in
// length.
QString N(int i) {
  return QString::number(100000 + i);
}

// Runs parse on the same bytes in each iteration. The hit count outlives the loop so that it can
// be reported beside the time: a reader that finds nothing would otherwise just look fast.
template <typename Parse>
void ParseLoop(benchmark::State& state, const QByteArray& page, Parse parse) {
  qsizetype hits = 0;
  for (auto _ : state) {
    hits = parse(page);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
  // page.size() is the encoded length, so the throughput is in bytes as the site sends them.
  state.SetBytesProcessed(state.iterations() * page.size());
}

// Kana and kanji take two bytes in Shift_JIS against three in UTF-8, so this page needs more rows
// to reach its size than the same text would in UTF-8.
QByteArray UtaMapPage() {
  return Page(
      QStringLiteral("<html><head><meta charset=Shift_JIS><title>うたまっぷ 歌詞検索</title></head><body><table>"
                     "<tr><td>曲名</td></tr>"),
      [](int i) -> QString {
        return QStringLiteral("<tr bgColor=#ffffff><td class=\"ct160\"><a href=\"/showkasi.php?surl=k-") + N(i) +
               QStringLiteral("\">桜の雨") + N(i) +
               QStringLiteral(
                   "</a></td><td class=\"ct120\">歌手Ａ</td><td class=\"ct120\">作詞太郎</td>"
                   "<td class=\"ct120\">作曲花子</td><td class=\"ct160\">さくら舞う&amp;夜</td>"
                   "<td class=\"ct120\">ドラマ</td></tr>");
      },
      QStringLiteral("</table><a>次の 20 件に続く</a></body></html>"), TextCodec::kShiftJIS);
}

// Mixes named references with a numeric one: &#65313; is U+FF21, the full-width letter A that the
// credits also hold as a plain character.
QByteArray UtaNetPage() {
  return Page(
      QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><table>"
                     "<tbody class=\"songlist-table-body\">\n"),
      [](int i) -> QString {
        return QStringLiteral("<tr><td class=\"sp-w-100\"><a href=\"/song/") + N(i) +
               QStringLiteral("/\"><span class=\"songlist-title\">恋 &amp; 愛&nbsp;") + N(i) +
               QStringLiteral(
                   "</span></a><span class=\"d-block\">歌手</span></td><td><a href=\"/artist/1/\">"
                   "歌手&#65313;</a></td><td>作詞Ａ</td><td>作曲Ａ</td><td>00:00</td><td>"
                   "<span>はじまりの言葉&hellip;</span></td></tr>\n");
      },
      QStringLiteral("</tbody></table></body></html>"), TextCodec::kUTF8);
}

// One call of the row function makes four table rows for one song, the last of them blank. The
// title's apostrophe is U+0092, in Latin-1 the byte 0x92, which Windows-1252 uses for the right
// single quote; the album writes that quote as &#8217; instead.
QByteArray EnglishLyricsPage() {
  return Page(
      QStringLiteral("<html><body><table><tr><td><table cellpadding=2 cellspacing=0 border=0 width=\"100%\">\n"),
      [](int i) -> QString {
        return QStringLiteral("<tr><td><a href=\"/display/") + N(i) +
               QStringLiteral("/Band_B/Song.html\"><b>Don\u0092t Stop &amp; Go ") + N(i) +
               QStringLiteral(
                   "</b></a>&nbsp;</td></tr>\n<tr><td>Artist:&nbsp;<a href=\"/artist/1/\">Band B</a></td></tr>\n"
                   "<tr><td>Album:&nbsp;<a href=\"/album/1/\">First Album &#8217;99</a></td></tr>"
                   "<tr><td><br></td></tr>\n");
      },
      QStringLiteral("</table></td><td width=\"160\">side</td></tr></table>More Songs &gt;&gt;&gt;</body></html>"),
      TextCodec::kLatin1);
}

// The head opens the first list item and each row closes its item and opens the next, so the list
// ends with one empty item that holds no song.
QByteArray KashiGetPage() {
  return Page(
      QStringLiteral("<html><body><div id=\"search-result\"><ul><li>"),
      [](int i) -> QString {
        return QStringLiteral("<a class=\"lyric-anchor\" href=\"/lyric/") + N(i) +
               QStringLiteral("/\"><h2 class=\"title\">星 &amp; 月&nbsp;") + N(i) +
               QStringLiteral(
                   "</h2><p class=\"artist\">歌手&#65313;</p><div class=\"begin\"><strong>夜空に&hellip;</strong>"
                   "</div><div class=\"by\"><p><span>作詞：</span><em>詩人</em><em></em></p>"
                   "<p><span>作曲：</span><em>曲家</em><em></em></p></div></a></li><li>");
      },
      QStringLiteral("</li></ul></div>次のページ</body></html>"), TextCodec::kUTF8);
}

QByteArray MirelunePage() {
  return Page(
      QString(),
      [](int i) -> QString {
        return QStringLiteral("<TITLE>君の歌") + N(i) +
               QStringLiteral("</TITLE><ARTIST>OP 歌：歌手A／作詞 某</ARTIST><URL>https://anime.example/") + N(i) +
               QStringLiteral(
                   ".html</URL><WRITER>作詞家</WRITER><COMPOSER>作曲家</COMPOSER><LYRICS>はじまりの"
                   "言葉</LYRICS><ANIME>アニメ</ANIME><!-- Result -->\n");
      },
      QStringLiteral("<!-- end -->"), TextCodec::kUTF8);
}

// The head already holds one result, so every row can begin with a comma and the JSON stays valid.
// The titles are escaped twice: &amp;amp; becomes &amp; after one unescaping and & after the
// second. The content has both escaped and plain tags.
QByteArray WebSearchAnswer() {
  return Page(
      QStringLiteral("callback({\"results\":[{\"titleNoFormatting\":\"x\",\"unescapedUrl\":\"https://genius.com/"
                     "a-lyrics\",\"content\":\"c\"}"),
      [](int i) -> QString {
        return QStringLiteral(",{\"titleNoFormatting\":\"Rock &amp;amp; Roll ") + N(i) +
               QStringLiteral(" 歌詞 - 歌ネット\",\"unescapedUrl\":\"https://www.uta-net.com/song/") + N(i) +
               QStringLiteral(
                   "/\",\"content\":\"&lt;b&gt;Rock&lt;/b&gt; <b>lyrics</b> 作詞：某 作曲：某 "
                   "はじまりの言葉が続きます…\"}");
      },
      QStringLiteral("]});"), TextCodec::kUTF8);
}

// The engines' result pages and their readers, by the names the floor knows them by.
struct EnginePageCase {
  // Ends the benchmark's name and is also the file name DumpPages writes, so a change here must be
  // followed by whatever reads those files.
  const char* name;
  // A function rather than a finished page, because the size is taken from pageBytes at the moment
  // of the call.
  QByteArray (*page)();
  // Gives only the number of hits; the parsed result is freed before it returns, so a timed call
  // includes that freeing.
  qsizetype (*parse)(const QByteArray&);
};
const EnginePageCase kPages[] = {
    {"utamap", UtaMapPage, [](const QByteArray& p) { return UtaMapEngine::ParsePage(p).hits.size(); }},
    {"utanet", UtaNetPage, [](const QByteArray& p) { return UtaNetEngine::ParsePage(p).hits.size(); }},
    {"english", EnglishLyricsPage, [](const QByteArray& p) { return EnglishLyricsEngine::ParsePage(p).hits.size(); }},
    {"kashiget", KashiGetPage, [](const QByteArray& p) { return KashiGetEngine::ParsePage(p).hits.size(); }},
    {"mirelune", MirelunePage, [](const QByteArray& p) { return MireluneEngine::ParsePage(p).hits.size(); }},
    {"websearch", WebSearchAnswer,
     [](const QByteArray& p) { return WebSearchEngine::ParseAnswer(p, [](LyricsSearchResult&) {}).hits.size(); }},
};

void BM_EnginePage(benchmark::State& state, const EnginePageCase& c) {
  // Built before the timing loop, so making the page does not count.
  const QByteArray page = c.page();
  ParseLoop(state, page, c.parse);
}

// A result page of about 3 MB with references in every row, as the sites write them: the time to read
// it, and how far above what it started from the resident memory rose while it was read and its hits
// held (the peak is set back to the resident memory before each read).
void BM_BigEnginePage(benchmark::State& state, const EnginePageCase& c) {
  // Raised only while the page is built; left at 3 MB, it would enlarge the pages of every
  // benchmark that runs later.
  pageBytes = 3 * 1024 * 1024;
  const QByteArray page = c.page();
  pageBytes = kPageBytes;
  double risen = 0;
  qsizetype hits = 0;
  for (auto _ : state) {
    // Hands freed heap memory back to the system first. Otherwise the read could reuse pages still
    // counted as resident, and the rise would look smaller than it is.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    // Closing flushes QFile's buffer, so the reset reaches the kernel before the starting figure
    // is taken.
    clear.close();
    const double before = benchfigures::StatusKb(getpid(), "VmRSS:");
    hits = c.parse(page);
    // The hits are already gone here, but VmHWM keeps the peak reached while they were held. A
    // start of 50,000 KB and a peak of 62,000 KB give 12,000; the largest rise of all iterations
    // is reported.
    risen = std::max(risen, benchfigures::StatusKb(getpid(), "VmHWM:") - before);
  }
  state.counters["hits"] = double(hits);
  state.counters["page_kb"] = double(page.size()) / 1024;
  state.counters["peak_above_start_kb"] = risen;
  state.SetBytesProcessed(state.iterations() * page.size());
}

// 1,000 hits of every kind of match against a title and an artist keyword.
void BM_Rank1000Hits(benchmark::State& state) {
  // The query has the wave dash U+301C where the titles have the full-width tilde U+FF5E, so no
  // title equals the keyword character for character.
  const SearchQuery query{QStringLiteral("Rain〜Drops"), QString::fromUtf8("歌手Ａ"), QString(), QString()};
  const QStringList titles = {QStringLiteral("Rain～Drops"), QStringLiteral("rain～drops (Live)"),
                              QStringLiteral("Snow"), QStringLiteral("Rain～Drops Keep Falling On My Head"), QString()};
  const QStringList artists = {query.artist, query.artist + QStringLiteral(" Band"), QStringLiteral("Other")};
  QList<LyricsSearchResult> hits;
  // Five titles and three artists share no factor, so all 15 pairs occur, repeating every 15 hits.
  // The source name also turns on i % 3, so 歌ネット always comes with the exact artist.
  for (int i = 0; i < 1000; ++i) {
    LyricsSearchResult hit(i % 3 ? QStringLiteral("Quavero (Web)") : QStringLiteral("歌ネット"));
    hit.Title = titles[i % titles.size()];
    hit.Artist = artists[i % artists.size()];
    hit.LyricsSummary = QStringLiteral("はじまりの言葉");
    hits.append(hit);
  }
  for (auto _ : state) {
    qint64 sum = 0;
    for (const LyricsSearchResult& hit : hits) sum += SearchRank::Calculate(query, hit);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * hits.size());
}

}  // namespace

BENCHMARK(BM_Rank1000Hits)->Unit(benchmark::kMillisecond);

// The pages the floor (bench/floor/search_floor.py) reads, and the hits the program reads from each.
int DumpPages(const QString& folder) {
  for (const EnginePageCase& c : kPages) {
    const QByteArray page = c.page();
    QFile f(folder + u'/' + QString::fromLatin1(c.name) + u".html");
    // QFile does not create folders, so the target must exist. A failed open or short write ends
    // the dump with 1, which main returns as the exit code.
    if (!f.open(QIODevice::WriteOnly) || f.write(page) != page.size()) return 1;
    printf("%s %lld hits\n", c.name, static_cast<long long>(c.parse(page)));
  }
  return 0;
}

int main(int argc, char** argv) {
  modStr::Initialize();
  // Looked for before the benchmark library sees the arguments; a dump returns without running any
  // benchmark. The prefix is 13 characters long, so mid(13) leaves just the folder.
  for (int i = 1; i < argc; ++i)
    if (const QByteArray arg(argv[i]); arg.startsWith("--dump-pages="))
      return DumpPages(QString::fromLocal8Bit(arg.mid(13)));
  for (const EnginePageCase& c : kPages)
    benchmark::RegisterBenchmark((std::string("BM_EnginePage/") + c.name).c_str(), BM_EnginePage, c)
        ->Unit(benchmark::kMicrosecond);
  // The names are compared as string_view because == on two const char pointers would compare
  // addresses, not text.
  for (const EnginePageCase& c : kPages)
    if (std::string_view(c.name) == "english" || std::string_view(c.name) == "kashiget" ||
        std::string_view(c.name) == "utanet")
      benchmark::RegisterBenchmark((std::string("BM_BigEnginePage/") + c.name).c_str(), BM_BigEnginePage, c)
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
