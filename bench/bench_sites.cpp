// Parse time of lyrics pages the size the sites serve (150-250 KB): each fixture page is grown with
// the navigation, ranking lists, adverts, scripts and styles that surround the lyrics on a real page,
// in the site's own encoding.
//
//   ./scripts/build --bench
//   build-bench/bench/bench_sites --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
//
// Against the floor (the same cuts in plain Python, bench/floor/parsers_floor.py), in alternating rounds:
//   bench/floor/parsers_rounds.py build-bench/bench/bench_sites
// `--dump-pages=DIR` writes the pages the floor parses and prints what the program cuts from them.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdio>

#include "sites/modQV.h"
#include "util/TextCodec.h"
#include "util/modStr.h"

namespace {

// A target, not an exact size: GrownPage stops adding filler once its estimate reaches these
// 204800 bytes. The KB counter of each case shows what the page really came to.
constexpr qsizetype kPageBytes = 200 * 1024;

// The path is relative to the sites folder under QV_FIXTURES_DIR. A missing file ends the whole
// run, so that an empty page is never timed in its place.
QByteArray ReadFixture(const char* path) {
  QFile f(QStringLiteral(QV_FIXTURES_DIR "/sites/") + QString::fromUtf8(path));
  if (!f.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", path);
  return f.readAll();
}

// One screenful of what surrounds lyrics on a site: ranking list, news, an advert slot.
QString SurroundingBlock(int i) {
  // The offset keeps the number at five digits for i up to 89999, so the blocks differ in content
  // but not in length.
  const QString n = QString::number(10000 + i);
  return QStringLiteral("<li class=\"rank\"><a href=\"/song/") + n + QStringLiteral("/\" title=\"曲名") + n +
         QStringLiteral("\">あの日の歌") + n + QStringLiteral("</a><span class=\"artist\"><a href=\"/artist/") + n +
         QStringLiteral("/\">歌手グループ") + n + QStringLiteral("</a></span></li>\n") +
         QStringLiteral("<p class=\"news\">新曲情報：アーティスト") + n +
         QStringLiteral("の新しいアルバムが発売されました。詳しくは&nbsp;<a href=\"/news/") + n +
         QStringLiteral(
             "\">こちら</a>をご覧ください。</p>\n<div class=\"ad\"><script type=\"text/javascript\">"
             "googletag.cmd.push(function(){ googletag.display('div-gpt-ad-") +
         n + QStringLiteral("'); });</script></div>\n<!-- slot ") + n + QStringLiteral(" -->\n");
}

// The number has no offset here, so a block grows slightly with the digits of i. GrownPage
// measures the encoded text instead of counting blocks, so this does no harm to the size.
QString HeadBlock(int i) {
  const QString n = QString::number(i);
  return QStringLiteral("<style>.c") + n + QStringLiteral(" { margin: 0 ") + n +
         QStringLiteral(
             "px; font-family: sans-serif; }</style>\n<script>window.dataLayer = window.dataLayer || [];"
             " dataLayer.push({'event': 'view', 'id': ") +
         n + QStringLiteral("});</script>\n");
}

// The fixture page, read in `encoding`, grown to about kPageBytes around its own content.
QByteArray GrownPage(const char* fixture, const char* encoding) {
  // The page is edited as text and encoded again at the end, so markers and filler need no care
  // for multi-byte characters. The same encoding has to serve both ways.
  QString page = TextCodec::Decode(ReadFixture(fixture), encoding);
  QString head, before, after;
  // The filler is measured in encoded bytes, the fixture only estimated at two bytes a character.
  // A fixture of 3000 characters counts as 6000, which leaves 198800 bytes to fill; one of 102400
  // characters or more gets no filler. Encoding everything again each round is slow, but callers
  // keep the page in a static, outside the timed loop.
  for (int i = 0; TextCodec::Encode(head + before + after, encoding).size() + page.size() * 2 < kPageBytes; ++i) {
    // Of every eight blocks, i = 0 also adds a head block, 0 and 4 go before the content and the
    // other six after it. The fixture's own content thus lies about a quarter of the way into the
    // body filler.
    if (i % 8 == 0) head += HeadBlock(i);
    (i % 4 == 0 ? before : after) += SurroundingBlock(i);
  }
  // Inserts at the first match in any letter case. Without a match the text is dropped silently
  // and the page stays smaller; a body tag with attributes, for instance, does not match the plain
  // marker used below.
  auto insertAt = [&](const QString& marker, const QString& text, bool afterMarker) {
    const qsizetype at = page.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at >= 0) page.insert(afterMarker ? at + marker.size() : at, text);
  };
  // Each call searches the page afresh, so an earlier insertion cannot leave a stale position. The
  // filler holds none of the three markers, so it cannot be taken for one.
  insertAt(QStringLiteral("</head>"), head, false);
  insertAt(QStringLiteral("<body>"), before, true);
  insertAt(QStringLiteral("</body>"), after, false);
  return TextCodec::Encode(page, encoding);
}

// Numbered lines with CRLF ends, in stanzas of four: the lines with i = 3, 7, 11 and so on get a
// second line end. With a count of 60 that makes 15 stanzas, the last one also followed by a blank
// line.
QString LyricsLines(int count) {
  QString out;
  for (int i = 0; i < count; ++i)
    out += QStringLiteral("夜明け前の街に信号を送る") + QString::number(i) +
           (i % 4 == 3 ? QStringLiteral("\r\n\r\n") : QStringLiteral("\r\n"));
  return out;
}

// Each iteration starts from a new record, so nothing is carried over from the one before; making
// and destroying it is part of the time. DoNotOptimize keeps the parse from being dropped as
// unused. Whether the record came out ready is not looked at here, see ReadyFirstPhase.
void FirstPhase(benchmark::State& state, const QString& url, const QByteArray& page) {
  for (auto _ : state) {
    Lyrics r;
    benchmark::DoNotOptimize(modQV::ParsePage(url, page, r));
  }
  // Set after the loop, when the number of iterations is final. The library turns the total into a
  // throughput, which lets pages of different sizes be compared.
  state.SetBytesProcessed(state.iterations() * page.size());
  state.counters["KB"] = double(page.size()) / 1024;
}

// ParseLyrics gets no address, so the site has to be named in the record before the call. The
// ready check runs in every iteration and turns a failed parse into a reported error instead of a
// time.
void SecondPhase(benchmark::State& state, const QString& site, const QByteArray& document) {
  for (auto _ : state) {
    Lyrics r;
    r.InternalSource = site;
    modQV::ParseLyrics(document, r);
    if (!r.Ready) state.SkipWithError("record not ready");
  }
  state.SetBytesProcessed(state.iterations() * document.size());
  state.counters["KB"] = double(document.size()) / 1024;
}

// The library may call a benchmark function several times, to settle the number of iterations and
// for repetitions. The static page is built on the first call only, and before the timed loop
// starts. The other cases here do the same.
void UtaMapPage(benchmark::State& s) {
  static const QByteArray page = GrownPage("utamap/page_sjis.html", TextCodec::kShiftJIS);
  FirstPhase(s, QStringLiteral("https://www.utamap.com/showkasi.php?surl=k-1"), page);
}
void UtaMapLyrics(benchmark::State& s) {
  // The lyrics stand as the middle one of three fields, and the document is UTF-8 although the
  // site's page above is Shift_JIS. It is not grown, so it is far smaller than the pages.
  static const QByteArray doc =
      (QStringLiteral("test1=1&test2=") + LyricsLines(60) + QStringLiteral("&test3=0")).toUtf8();
  SecondPhase(s, QStringLiteral("utamap"), doc);
}
void UtaNetPage(benchmark::State& s) {
  static const QByteArray page = GrownPage("utanet/page.html", TextCodec::kUTF8);
  FirstPhase(s, QStringLiteral("https://www.uta-net.com/song/98765/"), page);
}
void UtaNetSvg(benchmark::State& s) {
  // Built in a lambda that is called at once, so the loop runs only when the static is first made.
  static const QByteArray doc = [] {
    QString svg = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "width=\"560\" height=\"861\"><g font-size=\"16\">\n");
    // The blank lines between stanzas become empty text elements: 60 lines with 75 line ends split
    // into 76 pieces, 16 of them empty. QString's split returns strings of its own, so the loop
    // does not depend on the temporary lyrics text.
    for (const QString& line : LyricsLines(60).split(QStringLiteral("\r\n")))
      svg += QStringLiteral("<text x=\"10\" y=\"20\">") + line + QStringLiteral("</text>\n");
    return (svg + QStringLiteral("</g></svg>\n")).toUtf8();
  }();
  SecondPhase(s, QStringLiteral("utanet"), doc);
}
void ListenJapanPage(benchmark::State& s) {
  static const QByteArray page = GrownPage("listenjapan/page.html", TextCodec::kShiftJIS);
  FirstPhase(s, QStringLiteral("http://www.listen.co.jp/store/artword_1234_56789.htm"), page);
}
// Unlike the second documents of the two sites above, this one is a fixture page and is grown to
// full size.
void ListenJapanLyrics(benchmark::State& s) {
  static const QByteArray doc = GrownPage("listenjapan/lyrics.html", TextCodec::kShiftJIS);
  SecondPhase(s, QStringLiteral("listenjapan"), doc);
}
void UsenLyrics(benchmark::State& s) {
  // Plain text without markup: title, artist and two credit lines, then a blank line that sets
  // them off from the lyrics.
  static const QByteArray doc = TextCodec::Encode(
      QStringLiteral("曲名\r\n歌手\r\n作詞：山田\r\n作曲：鈴木\r\n\r\n") + LyricsLines(60), TextCodec::kShiftJIS);
  SecondPhase(s, QStringLiteral("usen"), doc);
}
void MikuWikiSource(benchmark::State& s) {
  static const QByteArray doc = GrownPage("mikuwiki/source.html", TextCodec::kUTF8);
  SecondPhase(s, QStringLiteral("mikuwiki"), doc);
}
// The Unknown cases share one address, so they differ only in the page. ParsePage is handed bytes
// and no encoding, so finding the encoding is part of what is timed.
void UnknownShiftJIS(benchmark::State& s) {
  static const QByteArray page = GrownPage("unknown/sjis_meta.html", TextCodec::kShiftJIS);
  FirstPhase(s, QStringLiteral("https://example.com/lyrics/1"), page);
}
void UnknownMetaCharsetUTF8(benchmark::State& s) {
  static const QByteArray page = GrownPage("unknown/utf8_short.html", TextCodec::kUTF8);
  FirstPhase(s, QStringLiteral("https://example.com/lyrics/1"), page);
}
void UnknownGuessedEUC(benchmark::State& s) {
  static const QByteArray page = GrownPage("unknown/eucjp_guess.html", TextCodec::kEUCJP);
  FirstPhase(s, QStringLiteral("https://example.com/lyrics/1"), page);
}
void UnknownDeclaredEUC(benchmark::State& s) {
  static const QByteArray page = GrownPage("unknown/eucjp_x.html", TextCodec::kEUCJP);
  FirstPhase(s, QStringLiteral("https://example.com/lyrics/1"), page);
}

// Pages built to make a careless scan slow: 1 MB on one line, every declaration, title or link left
// open. Each must take about as long as a realistic page of the same size.
QByteArray Pathological(const QByteArray& unit, const QByteArray& tail = QByteArray()) {
  // The division rounds down, so the repeated part is at most 1 MiB and less than one unit short
  // of it. The 7 bytes of "<title>" repeat 149796 times, giving 1048572 bytes. The unit must not
  // be empty, or this divides by zero.
  return unit.repeated(1024 * 1024 / unit.size()) + tail;
}
void UnknownUnclosedCharsets(benchmark::State& s) {
  // No unit holds a ">", so the first one in the page is in the tail. A scan that looked for the
  // end of the element anew from each META would cross the rest of the page every time.
  static const QByteArray page = Pathological(R"(<META http-equiv="Content-Type" content="text/html; charset=)", "\">");
  FirstPhase(s, QStringLiteral("https://example.com/lyrics/1"), page);
}
void UnknownMetaElementOfEndlessAttributes(benchmark::State& s) {
  // One single element that never ends: the page has no ">" at all, and the word charset keeps
  // turning up without an equals sign after it.
  static const QByteArray page = "<meta" + Pathological(" a=b c content='charset charset'");
  FirstPhase(s, QStringLiteral("https://example.com/lyrics/1"), page);
}
void UnknownUnclosedTitles(benchmark::State& s) {
  // Even the closing tag in the tail lacks its ">", so not one of the titles is ever closed.
  static const QByteArray page = Pathological("<title>", "x</title");
  FirstPhase(s, QStringLiteral("https://example.com/lyrics/1"), page);
}
void UnknownUnclosedBlocks(benchmark::State& s) {
  // Nothing opened here is closed again, and the "<" at the end of each unit runs into the "<" of
  // the next.
  static const QByteArray page = Pathological("<head><script><style><!--<br><");
  FirstPhase(s, QStringLiteral("https://example.com/lyrics/1"), page);
}
void UtaNetClosedOnAnotherLine(benchmark::State& s) {
  // The closing tags come only after the line break at the very end, so no link or heading is
  // closed on the line where it opens.
  static const QByteArray page = Pathological(R"(<h2><a href="x" itemprop="byArtist">y)", "\n</a></h2>");
  FirstPhase(s, QStringLiteral("https://www.uta-net.com/song/98765/"), page);
}
void UtaNetUnclosedLinks(benchmark::State& s) {
  // The h2 tag has no ">" of its own, so the first one after it belongs to the link. The closing
  // tags are at the end of the same line, in contrast to the case above.
  static const QByteArray page = Pathological(R"(<h2 <a href="x" itemprop="composer">)", "</a></h2>");
  FirstPhase(s, QStringLiteral("https://www.uta-net.com/song/98765/"), page);
}

// The sites of the helper, the wikis, Yahoo! Music, the English and the other Japanese sites. A page
// that no longer gives a ready record would time the failure path, so it is reported instead.
void ReadyFirstPhase(benchmark::State& state, const QString& url, const QByteArray& page) {
  // One untimed parse ahead of the loop, on every call of the benchmark function. The timed loop
  // then needs no check of its own, and on failure it is not entered at all.
  Lyrics check;
  modQV::ParsePage(url, page, check);
  if (!check.Ready) {
    state.SkipWithError("record not ready");
    return;
  }
  FirstPhase(state, url, page);
}

// The helper prints one small JSON object; its size is set by the lyrics, not by the site's page.
QByteArray HelperAnswer(bool withCredit) {
  QJsonObject o;
  o.insert(QStringLiteral("title"), QStringLiteral("夜明けの歌"));
  o.insert(QStringLiteral("artist"), QStringLiteral("青空楽団"));
  // Role and name are parted by an ideographic space, the two credits by a line feed.
  if (withCredit) o.insert(QStringLiteral("credit"), QStringLiteral("作詞　山田花子\n作曲　鈴木一郎"));
  // The helper's text uses bare line feeds, so the CRLF ends are replaced; in the JSON they become
  // escapes and the compact form stays on one line.
  o.insert(QStringLiteral("lyrics"), LyricsLines(60).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void GeniusHelperAnswer(benchmark::State& s) {
  // This answer has no credit field and the next one has, so both shapes of the object are timed.
  // ParsePage gets the JSON in place of the site's HTML.
  static const QByteArray answer = HelperAnswer(false);
  ReadyFirstPhase(s, QStringLiteral("https://genius.com/Blue-sky-band-dawn-song-lyrics"), answer);
}
void JoysoundHelperAnswer(benchmark::State& s) {
  static const QByteArray answer = HelperAnswer(true);
  ReadyFirstPhase(s, QStringLiteral("https://www.joysound.com/web/search/song/12345"), answer);
}
void LyricWikiPage(benchmark::State& s) {
  // Goes through FirstPhase, so the record need not be ready after this page; the document with
  // the lyrics is timed by LyricWikiSource.
  static const QByteArray page = GrownPage("lyricwiki/page.html", TextCodec::kUTF8);
  FirstPhase(s, QStringLiteral("https://lyrics.wikia.com/wiki/Blue_Sky_Band:Dawn"), page);
}
void LyricWikiSource(benchmark::State& s) {
  // A ruby template stands inside the lyrics element, so the cut has to deal with wiki markup
  // within the lyrics as well as around them.
  static const QByteArray doc = (QStringLiteral("{{Song|Dawn (2020)|Blue Sky Band}}\n<lyrics>\n") +
                                 LyricsLines(60).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) +
                                 QStringLiteral("{{ruby|漢字|かんじ}}\n</lyrics>\n{{SongFooter\n|fLetter=Y\n}}\n"))
                                    .toUtf8();
  SecondPhase(s, QStringLiteral("lyricwiki"), doc);
}
void YahooMusicPage(benchmark::State& s) {
  static const QByteArray page = GrownPage("yahoomusic/page.html", TextCodec::kUTF8);
  ReadyFirstPhase(s, QStringLiteral("https://gyao.yahoo.co.jp/lyrics/Y123456/"), page);
}
void AbsoluteLyricsPrint(benchmark::State& s) {
  static const QByteArray doc = GrownPage("absolutelyrics/print.html", "US-ASCII");
  SecondPhase(s, QStringLiteral("absolutelyrics"), doc);
}
void LyricsSearchEnginePage(benchmark::State& s) {
  static const QByteArray page = GrownPage("lyricssearchengine/page_latin1.html", TextCodec::kLatin1);
  ReadyFirstPhase(s, QStringLiteral("http://lyrics.astraweb.com/display/123/blue_sky_band..dawn_song.html"), page);
}
void Sing365Page(benchmark::State& s) {
  static const QByteArray page = GrownPage("sing365/page.html", TextCodec::kUTF8);
  ReadyFirstPhase(s, QStringLiteral("https://www.lyrics007.com/Blue%20Sky%20Band%20Lyrics/Dawn.html"), page);
}
void KashiGetPage(benchmark::State& s) {
  static const QByteArray page = GrownPage("kashiget/page.html", TextCodec::kUTF8);
  ReadyFirstPhase(s, QStringLiteral("https://www.kget.jp/lyric/12345/"), page);
}
void KashiTimePage(benchmark::State& s) {
  static const QByteArray page = GrownPage("kashitime/page.html", TextCodec::kUTF8);
  ReadyFirstPhase(s, QStringLiteral("https://www.kasi-time.com/item-12345.html"), page);
}
void UtaTenPage(benchmark::State& s) {
  static const QByteArray page = GrownPage("utaten/page.html", TextCodec::kUTF8);
  ReadyFirstPhase(s, QStringLiteral("https://utaten.com/lyric/ab12345/"), page);
}
void JTotalPage(benchmark::State& s) {
  static const QByteArray page = GrownPage("jtotal/page_cp932.html", TextCodec::kShiftJIS);
  ReadyFirstPhase(s, QStringLiteral("http://music.j-total.net/data/012/abc.html"), page);
}
void KashizoPage(benchmark::State& s) {
  static const QByteArray page = GrownPage("kashizo/page_cp932.html", TextCodec::kShiftJIS);
  ReadyFirstPhase(s, QStringLiteral("http://www.kashizo.com/song/123.html"), page);
}
void GakkimePage(benchmark::State& s) {
  // GrownPage gets kShiftJISStrict here, not the kShiftJIS of the other Shift_JIS fixtures, and
  // uses it for reading and writing alike.
  static const QByteArray page = GrownPage("gakkime/page_sjis.html", TextCodec::kShiftJISStrict);
  ReadyFirstPhase(s, QStringLiteral("https://gakufu.gakki.me/m/data/ABC123.html"), page);
}
void KashiNaviPage(benchmark::State& s) {
  static const QByteArray page = GrownPage("kashinavi/page_cp932.html", TextCodec::kShiftJIS);
  ReadyFirstPhase(s, QStringLiteral("https://kashinavi.com/song_view.html?12345"), page);
}
void EvestaPage(benchmark::State& s) {
  static const QByteArray page = GrownPage("evesta/page.html", TextCodec::kUTF8);
  ReadyFirstPhase(s, QStringLiteral("https://lyric.evesta.jp/l7abc.html"), page);
}
void AnimeSongPage(benchmark::State& s) {
  static const QByteArray page = GrownPage("animesong/page_cp932.html", TextCodec::kShiftJIS);
  // A global that must be set before the parse and names the host used in the address below, which
  // carries the song page's own address in its u parameter. It stays set afterwards; this case is
  // registered last.
  modQV::MireluneHost = QStringLiteral("mirelune.example");
  ReadyFirstPhase(s, QStringLiteral("http://mirelune.example/go?u=http://www.jtw.zaq.ne.jp/animesong/a.html"), page);
}

// Registration happens before main and sets the order of the runs; a function without a line here
// is never run. The unit only changes how times are shown.
BENCHMARK(UtaMapPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(UtaMapLyrics)->Unit(benchmark::kMicrosecond);
BENCHMARK(UtaNetPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(UtaNetSvg)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListenJapanPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListenJapanLyrics)->Unit(benchmark::kMicrosecond);
BENCHMARK(UsenLyrics)->Unit(benchmark::kMicrosecond);
BENCHMARK(MikuWikiSource)->Unit(benchmark::kMicrosecond);
BENCHMARK(UnknownShiftJIS)->Unit(benchmark::kMicrosecond);
BENCHMARK(UnknownMetaCharsetUTF8)->Unit(benchmark::kMicrosecond);
BENCHMARK(UnknownGuessedEUC)->Unit(benchmark::kMicrosecond);
BENCHMARK(UnknownDeclaredEUC)->Unit(benchmark::kMicrosecond);
BENCHMARK(UnknownUnclosedCharsets)->Unit(benchmark::kMicrosecond);
BENCHMARK(UnknownMetaElementOfEndlessAttributes)->Unit(benchmark::kMicrosecond);
BENCHMARK(UnknownUnclosedTitles)->Unit(benchmark::kMicrosecond);
BENCHMARK(UnknownUnclosedBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(UtaNetUnclosedLinks)->Unit(benchmark::kMicrosecond);
BENCHMARK(UtaNetClosedOnAnotherLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(GeniusHelperAnswer)->Unit(benchmark::kMicrosecond);
BENCHMARK(JoysoundHelperAnswer)->Unit(benchmark::kMicrosecond);
BENCHMARK(LyricWikiPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(LyricWikiSource)->Unit(benchmark::kMicrosecond);
BENCHMARK(YahooMusicPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(AbsoluteLyricsPrint)->Unit(benchmark::kMicrosecond);
BENCHMARK(LyricsSearchEnginePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sing365Page)->Unit(benchmark::kMicrosecond);
BENCHMARK(KashiGetPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(KashiTimePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(UtaTenPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(JTotalPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(KashizoPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(GakkimePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(KashiNaviPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(EvestaPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(AnimeSongPage)->Unit(benchmark::kMicrosecond);

}  // namespace

// The pages the floor is measured on, and the program's record of each, to compare the cuts.
int DumpPages(const QString& folder) {
  // The name serves both as the file name and as the label of the printed line, so it must be
  // unique and free of spaces.
  const struct {
    const char* name;
    QString url;
    QByteArray page;
  } pages[] = {
      {"utanet", QStringLiteral("https://www.uta-net.com/song/98765/"),
       GrownPage("utanet/page.html", TextCodec::kUTF8)},
      {"unknown_sjis", QStringLiteral("https://example.com/lyrics/1"),
       GrownPage("unknown/sjis_meta.html", TextCodec::kShiftJIS)},
      {"unknown_euc", QStringLiteral("https://example.com/lyrics/1"),
       GrownPage("unknown/eucjp_guess.html", TextCodec::kEUCJP)},
  };
  for (const auto& p : pages) {
    QFile f(folder + u'/' + QString::fromLatin1(p.name) + u".html");
    // The folder must exist already, since opening a file does not create it. A failed or short
    // write ends the dump with exit code 1 and leaves the pages written before it in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(p.page) != p.page.size()) return 1;
    Lyrics r;
    modQV::ParsePage(p.url, p.page, r);
    QJsonObject o{{QStringLiteral("title"), r.Title},
                  {QStringLiteral("artist"), r.Artist},
                  {QStringLiteral("credit"), r.Credit},
                  {QStringLiteral("lyrics"), r.LyricsText}};
    // Compact JSON escapes line breaks, so each page gives exactly one line: the name, a space,
    // the record. The record is printed whether or not it is ready.
    printf("%s %s\n", p.name, QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
  }
  return 0;
}

int main(int argc, char** argv) {
  // Comes before both paths below, as the dump parses pages just as the benchmarks do.
  modStr::Initialize();
  // Looked for before the library sees the arguments, as it would report this option as
  // unrecognized. The prefix is 13 characters long, so "--dump-pages=out" gives the folder "out".
  // No benchmark runs in that case.
  for (int i = 1; i < argc; ++i)
    if (const QByteArray arg(argv[i]); arg.startsWith("--dump-pages="))
      return DumpPages(QString::fromLocal8Bit(arg.mid(13)));
  // Initialize takes the options it knows out of argv; whatever is left besides the program name
  // is reported, and the run ends with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
