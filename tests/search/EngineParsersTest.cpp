// The engines' requests and result pages as pure functions: keywords in, address out; page bytes in
// the site's own encoding in, records out.

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "search/SearchEngine.h"
#include "search/SearchEngines.h"
#include "support/Fixtures.h"
#include "support/QtGTest.h"
#include "util/TextCodec.h"

using testsupport::ReadFixture;

namespace {

// Filled by position, so the order of the members is part of every expectation below: title,
// artist, writer, composer, summary, tv, url. Members left out at the end are null strings.
struct Fields {
  QString title, artist, writer, composer, summary, tv, url;
};

// Compares every field of a hit. QString's == takes a null and an empty string as equal, so
// QString() here means "nothing in this field" and does not tell the two apart; ExpectSameReading
// checks that difference. A rank of -1 is what each parser must leave in a hit.
void ExpectHit(const LyricsSearchResultRef& hit, const QString& source, const Fields& f) {
  EXPECT_EQ(hit->Source, source);
  EXPECT_EQ(hit->Title, f.title);
  EXPECT_EQ(hit->Artist, f.artist);
  EXPECT_EQ(hit->Writer, f.writer);
  EXPECT_EQ(hit->Composer, f.composer);
  EXPECT_EQ(hit->LyricsSummary, f.summary);
  EXPECT_EQ(hit->TV, f.tv);
  EXPECT_EQ(hit->URL, f.url);
  EXPECT_EQ(hit->Rank, -1);
}

const QString kOrigin = QStringLiteral("https://site.test");

}  // namespace

TEST(UtaMapEngineTest, ChoosesOneKeywordAndSendsItInShiftJIS) {
  // The members of the query are tried in order: title, artist, then the two that are sent as
  // "firstword" and "cm". A keyword wholly in kana goes out as katakana under the "read" form of
  // its field, so さくら and サクラ give the same address. With a kanji, or with blanks around it, the
  // keyword is sent as written under the plain form, the outer blanks removed.
  struct Row {
    SearchQuery query;
    bool newFirst;
    qint64 page;
    // Escaped byte by byte in Shift_JIS. A second byte that is an ASCII letter stays bare: サ is 83
    // 54, which gives %83T, and ク is 83 4E, which gives %83N.
    const char* tail;  // the query after "searchname="
  } rows[] = {
      {{U("さくら")}, false, 0, "titleread&word=%83T%83N%83%89"},
      {{U("サクラ")}, false, 0, "titleread&word=%83T%83N%83%89"},
      {{U("桜 rain")}, false, 0, "title&word=%8D%F7%20rain"},
      {{U(" さくら ")}, false, 0, "title&word=%82%B3%82%AD%82%E7"},
      {{QString(), U("あい")}, true, 3, "artistread&word=%83A%83C"},
      {{QString(), QString(), U("夜")}, false, 0, "firstword&word=%96%E9"},
      {{QString(), QString(), QString(), U("CM")}, false, 0, "cm&word=CM"},
  };
  for (const Row& row : rows) {
    const QString url = UtaMapEngine::RequestURL(kOrigin, row.query, row.page, row.newFirst);
    // Sorting by newest changes sortname from 1 to 3, and the page number is passed on unchanged,
    // counted from 0.
    const QString expected = kOrigin + QStringLiteral("/searchkasi.php?searchname=") + QLatin1String(row.tail) +
                             QStringLiteral(
                                 "&act=search&search_by_keyword=%8C%9F%26%23160%3B%26%23160%3B"
                                 "%26%23160%3B%8D%F5&&sortname=") +
                             (row.newFirst ? u'3' : u'1') + QStringLiteral("&pattern=1&page=") +
                             QString::number(row.page);
    EXPECT_EQ(url, expected) << row.tail;
  }
}

TEST(UtaMapEngineTest, ReadsShiftJISAndEUCPages) {
  // Both files hold the same two hits in different encodings, so one set of expectations serves
  // for both. They differ in the link to further hits, which the Shift_JIS file alone has.
  for (const char* file : {"search/utamap_sjis.html", "search/utamap_eucjp.html"}) {
    const EnginePage page = UtaMapEngine::ParsePage(ReadFixture(QString::fromLatin1(file)));
    // An ASSERT, since the lines below index the hits: a shorter list has to end the test here and
    // not be read past its end.
    ASSERT_EQ(page.hits.size(), 2) << file;
    EXPECT_FALSE(page.noHits);
    ExpectHit(page.hits[0], U("うたまっぷ"),
              {U("桜の雨&風"), U("歌手Ａ"), U("作詞太郎"), U("作曲花子"), U("さくら舞う"), U("ドラマ「春」"),
               QStringLiteral("http://www.utamap.com/showkasi.php?surl=k-100101-001")});
    EXPECT_EQ(page.hits[1]->URL, QStringLiteral("http://www.utamap.com/showkasi.php?surl=k-100101-002"));
    EXPECT_EQ(page.hits[1]->TV, QString());
    EXPECT_EQ(page.hasNext, QString::fromLatin1(file).contains(QStringLiteral("sjis"))) << file;
  }
  // Mark-up in other letter case reads the same: the declaration, the row markers, the cells.
  QByteArray upper = ReadFixture(QStringLiteral("search/utamap_sjis.html"));
  // QByteArray::replace changes the array in place and returns a reference to it, so the whole
  // chain edits upper. It matches letter case exactly and touches nothing when a spelling is
  // absent; if the fixture's mark-up changes, these strings must change with it, or the test goes
  // on passing without testing capitals.
  upper.replace("charset=Shift_JIS", "CHARSET=SHIFT_JIS")
      .replace("</tr><tr bgColor=#ffffff>", "</TR><TR BGCOLOR=#FFFFFF>")
      .replace("<td ", "<TD ")
      .replace("</td>", "</TD>")
      .replace("<a href", "<A HREF");
  const EnginePage same = UtaMapEngine::ParsePage(upper);
  ASSERT_EQ(same.hits.size(), 2);
  // The Japanese fields come out right only if the declaration in capitals was still recognised as
  // Shift_JIS.
  ExpectHit(same.hits[0], U("うたまっぷ"),
            {U("桜の雨&風"), U("歌手Ａ"), U("作詞太郎"), U("作曲花子"), U("さくら舞う"), U("ドラマ「春」"),
             QStringLiteral("http://www.utamap.com/showkasi.php?surl=k-100101-001")});
  EXPECT_TRUE(same.hasNext);
  // The link to further hits: one or two ASCII digits between "次の " and " 件に続く".
  const struct {
    // Text put after the table. In the last entry the first "次の " leads to no match, as " 件" is
    // not followed by "に続く"; the search has to go on to the second one.
    const char* tail;
    bool next;
  } links[] = {{"次の 5 件に続く", true},     {"x次の 20 件に続くx", true},       {"次の 123 件に続く", false},
               {"次の20 件に続く", false},    {"次の ５ 件に続く", false},        {"次の  件に続く", false},
               {"件に続く 次の 1 件", false}, {"次の 1 件 次の 2 件に続く", true}};
  for (const auto& link : links) {
    // The smallest page that still has a hit. It declares the character set it is encoded in
    // below. The first row has no bgColor and is no hit; the second row is the one that is
    // counted.
    const QString text = U("<meta charset=Shift_JIS>うたまっぷ<table><tr><td>x</td></tr><tr bgColor=#ffffff><td>a</td>"
                           "</table>") +
                         U(link.tail);
    const EnginePage linked = UtaMapEngine::ParsePage(TextCodec::Encode(text, TextCodec::kShiftJIS));
    // The count stays at one for every tail, so the link's text is never taken for a row and a
    // malformed link does not cost the hit.
    EXPECT_EQ(linked.hits.size(), 1) << link.tail;
    EXPECT_EQ(linked.hasNext, link.next) << link.tail;
  }
  EXPECT_TRUE(UtaMapEngine::ParsePage(ReadFixture(QStringLiteral("search/utamap_none.html"))).noHits);
  // For this engine a page it does not recognise counts as having no hits. Uta-Net below treats an
  // unknown layout differently.
  EXPECT_TRUE(UtaMapEngine::ParsePage("<html>maintenance</html>").noHits);
}

TEST(UtaNetEngineTest, RequestAndPage) {
  // The second keyword is an artist, and nothing of it shows in the address: this engine sends the
  // title alone. Blanks around the title are removed and the one inside is kept as %20.
  SearchQuery query{U(" 恋 の歌 "), U("無視される")};
  EXPECT_EQ(
      UtaNetEngine::RequestURL(kOrigin, query, 1, false),
      kOrigin + QStringLiteral("/search/?Keyword=%E6%81%8B%20%E3%81%AE%E6%AD%8C&Aselect=2&Bselect=3&sort=4&pnum=1"));
  // Sorting by newest changes sort from 4 to 6; nothing else in the tail moves.
  EXPECT_TRUE(UtaNetEngine::RequestURL(kOrigin, query, 1, true).endsWith(QStringLiteral("&sort=6&pnum=1")));

  const EnginePage page = UtaNetEngine::ParsePage(ReadFixture(QStringLiteral("search/utanet.html")));
  ASSERT_EQ(page.hits.size(), 3);  // the last row has no link and few cells, and still counts
  ExpectHit(page.hits[0], U("歌ネット"),
            {U("恋 & 愛"), U("歌手Ａ"), U("作詞Ａ"), U("作曲Ａ"), U("はじまりの言葉"), QString(),
             QStringLiteral("https://www.uta-net.com/song/300001")});
  EXPECT_EQ(page.hits[1]->Title, U("恋の歌"));
  // A row without a link still gets the fixed front part of the address, with no song number
  // behind it.
  EXPECT_EQ(page.hits[2]->URL, QStringLiteral("https://www.uta-net.com/song/"));
  EXPECT_EQ(page.hits[2]->Artist, QString());

  // The fixture's rows stay in place and only the site's sentence is added, so it is this sentence
  // that sets noHits, not the lack of rows.
  QByteArray nothing = ReadFixture(QStringLiteral("search/utanet.html"));
  nothing.replace("<p>", "<p>該当する歌詞はありませんでした");
  EXPECT_TRUE(UtaNetEngine::ParsePage(nothing).noHits);
  // Neither hits nor the sentence: an unknown layout leaves noHits false, which keeps it apart
  // from a search that really found nothing.
  const EnginePage changed = UtaNetEngine::ParsePage("<html><body>new layout</body></html>");
  EXPECT_FALSE(changed.noHits);
  EXPECT_TRUE(changed.hits.isEmpty());
}

TEST(EnglishLyricsEngineTest, RequestAndPage) {
  // The words of title and artist are joined by "+" into one keyword, and an empty title leaves no
  // "+" in front. The number at the end is the position of the first hit, ten to a page: page 0
  // gives 0, page 1 gives 10, page 4 gives 40. A "&" in a keyword is escaped as %26, or it would
  // end the parameter.
  EXPECT_EQ(EnglishLyricsEngine::RequestURL(QStringLiteral("http://s.test"),
                                            {QStringLiteral("Rain Drops Fall"), QStringLiteral("ABC")}, 0),
            QStringLiteral("http://s.test/?word=Rain+Drops+Fall+ABC&0"));
  EXPECT_EQ(EnglishLyricsEngine::RequestURL(QStringLiteral("http://s.test"), {QString(), QStringLiteral("A&B")}, 1),
            QStringLiteral("http://s.test/?word=A%26B&10"));
  EXPECT_EQ(EnglishLyricsEngine::RequestURL(QStringLiteral("http://s.test"), {QStringLiteral("Rain"), QString()}, 4),
            QStringLiteral("http://s.test/?word=Rain&40"));

  const EnginePage page =
      EnglishLyricsEngine::ParsePage(ReadFixture(QStringLiteral("search/lyricssearchengine_latin1.html")));
  ASSERT_EQ(page.hits.size(), 2);  // the text after the last row end is no hit
  ExpectHit(page.hits[0], QStringLiteral("Lyrics Search Engine"),
            {QStringLiteral("Don't Stop & Go"), QStringLiteral("Band B"), QString(), QString(), QString(),
             QStringLiteral("Album: First Album"),
             QStringLiteral("http://lyrics.astraweb.com/display/1/Band_B/Don't_Stop.html")});
  // The label is part of the field, so a hit without an album keeps "Album: " with nothing after
  // it.
  EXPECT_EQ(page.hits[1]->TV, QStringLiteral("Album: "));
  EXPECT_EQ(page.hits[1]->URL, QStringLiteral("http://lyrics.astraweb.com/display/2/Band_B/Rain.html"));
  EXPECT_TRUE(page.hasNext);
  EXPECT_FALSE(page.formatChanged);

  EXPECT_TRUE(EnglishLyricsEngine::ParsePage("<p>No songs in our database matched your query</p>").noHits);
  // Without the table formatChanged is set. The link to more songs is looked for apart from the
  // table, so hasNext is true even though no row could be read.
  const EnginePage changed = EnglishLyricsEngine::ParsePage("<html>More Songs &gt;&gt;&gt;</html>");
  EXPECT_TRUE(changed.formatChanged);
  EXPECT_TRUE(changed.hits.isEmpty());
  EXPECT_TRUE(changed.hasNext);
}

TEST(KashiGetEngineTest, RequestAndPage) {
  EXPECT_EQ(KashiGetEngine::RequestURL(QStringLiteral("http://k.test"), {QString(), QStringLiteral("A & B")}, 1),
            QStringLiteral("http://k.test/search/index.php?c=0&r=A%20%26%20B&t=&v=&f=&n=1"));
  // Four different keywords, so that a swap would show: the first goes to t, the second to r, the
  // third to f and the fourth to v. The address lists them in another order than the query does,
  // and the page number is sent as given.
  EXPECT_EQ(KashiGetEngine::RequestURL(QStringLiteral("http://k.test"), {U("星"), U("歌"), U("夜"), U("海")}, 2),
            QStringLiteral("http://k.test/search/index.php?c=0&r=%E6%AD%8C&t=%E6%98%9F&v=%E6%B5%B7&f=%E5%A4%9C&n=2"));

  const EnginePage page = KashiGetEngine::ParsePage(ReadFixture(QStringLiteral("search/kashiget.html")));
  ASSERT_EQ(page.hits.size(), 2);
  ExpectHit(page.hits[0], U("歌詞GET"),
            {U("星 & 月"), U("歌手Ａ"), U("詩人"), U("曲家"), U("夜空に"), QString(),
             QStringLiteral("http://www.kget.jp/lyric/11111/")});
  // This hit names neither writer nor composer and has no first line; those fields stay empty and
  // do not take text from the hit before.
  ExpectHit(page.hits[1], U("歌詞GET"),
            {U("海"), U("歌手Ｂ"), QString(), QString(), QString(), QString(),
             QStringLiteral("http://www.kget.jp/lyric/22222/")});
  EXPECT_TRUE(page.hasNext);
  EXPECT_TRUE(KashiGetEngine::ParsePage(U("<p>残念ながらお探しの歌詞は見つかりませんでした</p>").toUtf8()).noHits);
}

TEST(MireluneEngineTest, RequestAndAnswer) {
  // Every parameter is written even when its keyword is empty, and there is no page number in the
  // address. The last argument sets new to 1 or 0.
  EXPECT_EQ(MireluneEngine::RequestURL(QStringLiteral("https://a.test"), {U("君 の"), QString()}, false),
            QStringLiteral("https://a.test/quavero/2.3/search?title=%E5%90%9B%20%E3%81%AE&artist=&lyrics=&tv=&new=0"));
  EXPECT_TRUE(
      MireluneEngine::RequestURL(QStringLiteral("https://a.test"), {}, true).endsWith(QStringLiteral("&new=1")));

  // A record ends at "<!-- Result -->", so the title after the last separator is dropped and three
  // hits remain from four titles. The artist is the text between "歌：" and the next "／": "OP
  // 歌：歌手A／作詞 某" gives 歌手A. Without a "／" it runs to the end of the field, and without "歌：" it is
  // empty.
  const QByteArray answer = U("<TITLE>歌A</TITLE><ARTIST>OP 歌：歌手A／作詞 某</ARTIST><URL>https://a.test/1.html</URL>"
                              "<WRITER>W</WRITER><COMPOSER>C</COMPOSER><LYRICS>はじめ</LYRICS><ANIME>アニメ</ANIME>"
                              "<!-- Result --><TITLE>歌B</TITLE><ARTIST>演奏のみ</ARTIST><!-- Result -->"
                              "<TITLE>歌C</TITLE><ARTIST>歌：歌手C</ARTIST><!-- Result --><TITLE>closing</TITLE>")
                                .toUtf8();
  const EnginePage page = MireluneEngine::ParsePage(answer);
  ASSERT_EQ(page.hits.size(), 3);
  ExpectHit(page.hits[0], QStringLiteral("Mirelune"),
            {U("歌A"), U("歌手A"), QStringLiteral("W"), QStringLiteral("C"), U("はじめ"), U("アニメ"),
             QStringLiteral("https://a.test/1.html")});
  EXPECT_EQ(page.hits[1]->Artist, QString());
  EXPECT_EQ(page.hits[2]->Artist, U("歌手C"));
  EXPECT_TRUE(MireluneEngine::ParsePage("<html>no markers</html>").hits.isEmpty());
}

// The pages are read on their bytes: markers in any letter case, split by tabs and returns or next to
// invalid UTF-8, references, a BOM inside a field and cut-off pages read as their decoded text reads.
TEST(EnginePagesTest, BytesReadAsTheirText) {
  // What invalid bytes turn into. A cut sequence can give more than one: the two bytes E3 81 left
  // after 歌手 in the first row read as two of these characters, the single E3 in the Mirelune row
  // as one.
  const QString fffd(QChar(0xFFFD));
  // Expected inside fields: a byte order mark in the middle of a page is text like any other and
  // must not be swallowed.
  const QString bom(QChar(0xFEFF));
  struct Row {
    const char* name;
    // A plain function pointer, which fits the ParsePage of each engine, so pages of different
    // sites share one table.
    EnginePage (*parse)(const QByteArray&);
    // A \x escape takes in every hex digit that follows it. Where the next character of the page
    // is a digit or a letter from A to F, the literal is closed and opened again, as before the
    // "7/" of the address and the "B" of the artist. Keep these breaks when editing.
    QByteArray page;
    // All the hits the page must give, in order; the count is compared first. A row that is cut
    // off before its end marker is left out, as in the second page, where "y" gives no hit.
    QList<Fields> hits;
  } rows[] = {
      {"Uta-Net: upper case, a tab in a marker, an invalid byte, a BOM, a reference",
       UtaNetEngine::ParsePage,
       "<TBODY CLASS=\"songlist-table-body\"><tr><td><A HREF=\"/SONG/7/\"><span>a &quot;b&quot;</SPAN></a></td>"
       "<td>\xe6\xad\x8c\xe6\x89\x8b\xe3\x81</td><td>\xef\xbb\xbf\xe4\xbd\x9c\xe8\xa9\x9e</T\tD><td>\xe4\xbd\x9c\xe6"
       "\x9b\xb2</td><td>0</td><td>\xe8\xa8\x80</td></TR>\r\n<tr>rest</tbody>",
       {{U("a \"b\""), U("歌手") + fffd + fffd, bom + U("作詞"), U("作曲"), U("言"), QString(),
         QStringLiteral("https://www.uta-net.com/song/7")}}},
      {"Uta-Net: cut off in a row",
       UtaNetEngine::ParsePage,
       "<tbody class=\"songlist-table-body\"><tr><td>x</td></tr><tr><td>y",
       {{QStringLiteral("x"), QString(), QString(), QString(), QString(), QString(),
         QStringLiteral("https://www.uta-net.com/song/")}}},
      {"Uta-Net: an address beyond ASCII, with a BOM",
       UtaNetEngine::ParsePage,
       "<tbody class=\"songlist-table-body\"><tr><td><a href=\"/song/\xef\xbb\xbf\xe6\xad\x8c"
       "7/\">x</a></td></tr>",
       {{QStringLiteral("x"), QString(), QString(), QString(), QString(), QString(),
         QStringLiteral("https://www.uta-net.com/song/") + bom + U("歌7")}}},
      {"KashiGet: upper case, an invalid byte, a line feed in a marker",
       KashiGetEngine::ParsePage,
       U("<DIV ID=\"search-result\"><ul><li><a class=\"lyric-anchor\" href=\"/lyric/1/\"><H2 CLASS=\"title\">星")
               .toUtf8() +
           "\xff" +
           U("</h2><p class=\"artist\">歌手</p><div class=\"by\"><p><span>作詞：</span><em>詩人</em><EM></EM></P>"
             "</div></a></li><\nli><a class=\"lyric-anchor\" href=\"/lyric/2/\"><h2 class=\"title\">海</H2></a>"
             "</li></UL>")
               .toUtf8(),
       {{U("星") + fffd, U("歌手"), U("詩人"), QString(), QString(), QString(),
         QStringLiteral("http://www.kget.jp/lyric/1/")},
        {U("海"), QString(), QString(), QString(), QString(), QString(),
         QStringLiteral("http://www.kget.jp/lyric/2/")}}},
      {"Mirelune: lower case, a cut sequence, a BOM",
       MireluneEngine::ParsePage,
       "<title>A\xe3</title><Artist>\xe6\xad\x8c\xef\xbc\x9a\xef\xbb\xbf"
       "B\xef\xbc\x8f</artist><!-- RESULT -->"
       "<TITLE>C</TITLE><!-- result -->tail",
       {{QStringLiteral("A") + fffd, bom + QStringLiteral("B"), QString(), QString(), QString(), QString(), QString()},
        {QStringLiteral("C"), QString(), QString(), QString(), QString(), QString(), QString()}}},
      {"English: upper case, returns in a marker, 0x92, references kept in their fields",
       EnglishLyricsEngine::ParsePage,
       "<table cellpadding=2 cellspacing=0 border=0 width=\"100%\">\n<TR><TD><A HREF=\"/display/1/x.html\"><B>Don"
       "\x92t &amp; Go</B></a></td></tr>\n<tr><td>ARTIST: <a href=\"/a/\">Band &copy;</a></td></tr><tr><td>Album: "
       "<a>One</a></td></tr><tr><td><BR></T\nD></TR></table></td><td width=\"160\">",
       {{QStringLiteral("Don't & Go"), QStringLiteral("Band \u00A9"), QString(), QString(), QString(),
         QStringLiteral("Album: One"), QStringLiteral("http://lyrics.astraweb.com/display/1/x.html")}}},
      {"English: references that make tags and markers",
       EnglishLyricsEngine::ParsePage,
       "<table cellpadding=2 cellspacing=0 border=0 width=\"100%\"><tr><td><a href=\"/display/2/y.html\">&lt;b&gt;"
       "Rain&lt;/b&gt; &#12354;</a></td></tr><tr><td>Artist: <a>&#60;i>B</a></td></tr><tr><td>Album: &quot;Two"
       "&quot;</td></tr><tr><td><br></td></tr></table></td><td width=\"160\">",
       {{QStringLiteral("Rain"), QStringLiteral("B"), QString(), QString(), QString(), QStringLiteral("Album: \"Two\""),
         QStringLiteral("http://lyrics.astraweb.com/display/2/y.html")}}},
      {"English: a reference that a return splits reads as it does once the return is gone",
       EnglishLyricsEngine::ParsePage,
       "<table cellpadding=2 cellspacing=0 border=0 width=\"100%\"><tr><td><a href=\"/display/3/&q\nuot;>z.html\">"
       "<b>Sun</b></a></td></tr><tr><td><br></td></tr></table></td><td width=\"160\">",
       {{QStringLiteral("Sun"), QString(), QString(), QString(), QString(), QStringLiteral("Album: "),
         QStringLiteral("http://lyrics.astraweb.com/display/3/")}}},
  };
  for (const Row& row : rows) {
    // Only hits are checked here. The flags of the page are left to the tests of each engine.
    const EnginePage page = row.parse(row.page);
    ASSERT_EQ(page.hits.size(), row.hits.size()) << row.name;
    for (qsizetype i = 0; i < row.hits.size(); ++i) {
      SCOPED_TRACE(row.name);
      // The source is compared with itself, so it cannot fail: this table is about the fields, and
      // the names of the sites are checked elsewhere.
      ExpectHit(page.hits[i], page.hits[i]->Source, row.hits[i]);
    }
  }
  // No bytes at all must give no hits with every engine, without reading past the end.
  for (auto parse : {UtaNetEngine::ParsePage, EnglishLyricsEngine::ParsePage, KashiGetEngine::ParsePage,
                     MireluneEngine::ParsePage, UtaMapEngine::ParsePage})
    EXPECT_TRUE(parse(QByteArray()).hits.isEmpty());
  // An empty page counts as "no hits" for Uta-Net, although other text without a table does not.
  // The English engine reports a changed format instead.
  EXPECT_TRUE(UtaNetEngine::ParsePage(QByteArray()).noHits);
  EXPECT_TRUE(EnglishLyricsEngine::ParsePage(QByteArray()).formatChanged);
}

// A long table is read in slices: rows that a slice cuts, row ends split by returns where a slice ends,
// and a row longer than a slice read as in a short table.
TEST(EnglishLyricsEngineTest, LongTableReadWhole) {
  QByteArray page = "<table cellpadding=2 cellspacing=0 border=0 width=\"100%\">\n";
  constexpr int kRows = 4000;
  // Titles grow from 0 to 96 letters and start again, so the ends of slices fall at ever different
  // places in a row: title(100) is "100aaa", as 100 % 97 is 3. Row 2500 gets 300000 more letters.
  // The return type is spelled out because Qt can be set to make + give an expression that still
  // refers to its temporary parts.
  const auto title = [](int i) -> QByteArray {
    return QByteArray::number(i) + QByteArray(i % 97, 'a') + (i == 2500 ? QByteArray(300000, 'b') : QByteArray());
  };
  for (int i = 0; i < kRows; ++i) {
    // From 0 to 12 returns, placed inside the "</td>" of the row's end. They have to be dropped
    // before the marker is compared, also when a slice ends between them.
    const QByteArray split = QByteArray(i % 13, '\n');
    page += "<tr><td><a href=\"/display/" + QByteArray::number(i) + ".html\"><B>" + title(i) + "</b></a></td></tr>\n" +
            "<tr><td>Artist: <a>A" + QByteArray::number(i) + "</a></td></tr><tr><td><br></t" + split + "d></tr>\n";
  }
  // A title without the "<br></td></tr>" that closes a row. It must not become a hit, so the count
  // stays at kRows.
  page += "<tr><td><a href=\"/display/last.html\"><b>not a row</b></table></td><td width=\"160\">";
  // Read as a page others hold, and as the session hands it over, the engine's own, whose room goes back
  // as it is read: both read the same.
  const QByteArray kept(page.constData(), page.size());
  // A second full copy, so that own is the only holder of its buffer when it is moved into Parse.
  // It must not be used after that.
  QByteArray own(page.constData(), page.size());
  const EnginePage shared = EnglishLyricsEngine::ParsePage(page);
  const EnginePage given = EnglishLyricsEngine::Engine().Parse(std::move(own)).page;
  // Reading a page that others hold must leave its bytes as they were.
  EXPECT_EQ(page, kept);
  // Pointers, so that neither list of hits is copied; both pages outlive the loop.
  for (const EnginePage* read : {&shared, &given}) {
    ASSERT_EQ(read->hits.size(), kRows);
    for (int i = 0; i < kRows; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(read->hits[i]->Title, QString::fromLatin1(title(i)));
      EXPECT_EQ(read->hits[i]->Artist, QStringLiteral("A") + QString::number(i));
      EXPECT_EQ(read->hits[i]->URL, QStringLiteral("http://lyrics.astraweb.com/display/%1.html").arg(i));
    }
  }
}

// Rows that name the artist or the album of the row before share its text, walked and read by searches
// alike; a row that names another keeps its own.
TEST(EnglishLyricsEngineTest, RowsNamingTheArtistOrAlbumOfTheRowBeforeShareItsText) {
  // Songs and addresses are the same in each row, so only the artist and the album can tell rows
  // apart.
  const auto row = [](const char* artist, const char* album) -> QByteArray {
    return QByteArray("<tr><td><a href=\"/display/1.html\"><b>Song</b></a></td></tr>\n<tr><td>Artist: <a>") + artist +
           "</a></td></tr>\n<tr><td>Album: <a>" + album + "</a></td></tr><tr><td><br></td></tr>\n";
  };
  // The four rows change one field at a time: the album in the third, the artist in the fourth. A
  // field must be shared even when the other field of the same row is new.
  const QByteArray page = "<table cellpadding=2 cellspacing=0 border=0 width=\"100%\">\n" + row("The Band", "First") +
                          row("The Band", "First") + row("The Band", "Second") + row("Other", "Second") +
                          "</table></td><td width=\"160\">";
  for (auto parse : {EnglishLyricsEngine::ParsePage, EnglishLyricsEngine::ParsePageBySearches}) {
    const EnginePage read = parse(page);
    ASSERT_EQ(read.hits.size(), 4);
    const auto& h = read.hits;
    EXPECT_EQ(h[1]->Artist, QStringLiteral("The Band"));
    EXPECT_EQ(h[1]->TV, QStringLiteral("Album: First"));
    EXPECT_EQ(h[3]->Artist, QStringLiteral("Other"));
    EXPECT_EQ(h[3]->TV, QStringLiteral("Album: Second"));
    // These compare the addresses of the characters, not the text. Copies of a QString share one
    // buffer, so equal pointers show that no second copy of the text was made; equal text alone
    // would pass without any sharing.
    EXPECT_EQ(h[0]->Artist.constData(), h[1]->Artist.constData());
    EXPECT_EQ(h[1]->Artist.constData(), h[2]->Artist.constData());
    EXPECT_EQ(h[0]->TV.constData(), h[1]->TV.constData());
    // The album changes here while the artist is still shared, so each field is compared on its
    // own with that of the row before.
    EXPECT_NE(h[1]->TV.constData(), h[2]->TV.constData());
    EXPECT_EQ(h[2]->TV.constData(), h[3]->TV.constData());
    EXPECT_NE(h[2]->Artist.constData(), h[3]->Artist.constData());
  }
}

// References as result pages write them, in every row: blanks between fields, "&amp;" in titles and
// links, numeric references for Japanese, full-width and Latin text, and names in capitals. They are
// decoded field by field, and the rows read as they did when the table was decoded whole first.
TEST(EnglishLyricsEngineTest, ReferencesInEveryRow) {
  const EnginePage page = EnglishLyricsEngine::ParsePage(
      "<html><table cellpadding=2 cellspacing=0 border=0 width=\"100%\">\r\n"
      "<tr><td><a href=\"/display/1/Tom_&amp;_Jerry.html\"><b>Tom\t&amp; Jerry&nbsp;</b></a>&nbsp;</td></tr>\r\n"
      "<tr><td>Artist:&nbsp;<a href=\"/artist/1/\">The&nbsp;Band &#39;n&#x27; Co</a></td></tr>\r\n"
      "<tr><td>Album:&nbsp;<a href=\"/album/1/\">&quot;Heroes&quot; &copy; 1977</a></td></tr><tr><td><br></td></tr>\n"
      "<tr><td><a href=\"/display/2/x.html\"><b>&#12354;&#12356; &#65313;&#65314; I &lt;3 U &gt; 2</b></a></td></tr>\n"
      "<tr><td>Artist: <a href=\"/a/2/\">Caf\xe9 &#233;t\xe9 &#82;ock &hellip;</a></td></tr>\n"
      "<tr><td>Album:&nbsp;&nbsp;</td></tr><tr><td><br></td></tr>\n"
      "<tr><td><a href=\"/display/3/y.html\"><b>Don\x92t&#8217;s &AMP; &NBSP;x</b></a></td></tr>\n"
      "<tr><td>Artist: <a>R&B &amp;amp; &#xFF21;&#x3042;</a></td></tr><tr><td><br></td></tr>\n"
      "rest</table></td><td width=\"160\">More Songs &gt;&gt;&gt;</html>");
  const QString source = QStringLiteral("Lyrics Search Engine");
  ASSERT_EQ(page.hits.size(), 3);
  // The tab is dropped and not turned into a blank, which gives "Tom& Jerry", and the blank from
  // &nbsp; at the end of the title is trimmed. Both the decimal &#39; and the hexadecimal &#x27;
  // become apostrophes, and the &amp; in the link is decoded as well.
  ExpectHit(page.hits[0], source,
            {QStringLiteral("Tom& Jerry"), QStringLiteral("The Band 'n' Co"), QString(), QString(), QString(),
             QStringLiteral("Album: \"Heroes\" \u00A9 1977"),
             QStringLiteral("http://lyrics.astraweb.com/display/1/Tom_&_Jerry.html")});
  // "<3 U >" reads as a tag, as it did once decoded with the whole table.
  ExpectHit(page.hits[1], source,
            {U("あい ＡＢ I  2"), U("Café été Rock …"), QString(), QString(), QString(), QStringLiteral("Album: "),
             QStringLiteral("http://lyrics.astraweb.com/display/2/x.html")});
  // The byte 92 becomes a plain apostrophe, while &#8217; gives the curly one. Names in capitals
  // are decoded too, and a "&" that starts no reference stays. Decoding happens once only:
  // "&amp;amp;" ends as "&amp;". This row has no album cell at all and reads as one with an empty
  // cell.
  ExpectHit(page.hits[2], source,
            {U("Don't’s &  x"), U("R&B &amp; Ａあ"), QString(), QString(), QString(), QStringLiteral("Album: "),
             QStringLiteral("http://lyrics.astraweb.com/display/3/y.html")});
  EXPECT_TRUE(page.hasNext);
}

// The KashiGet and Uta-Net tables are read a slice at a time too: hits that a slice cuts, markers split
// by returns, references, Japanese and full-width text in every hit, and a hit longer than a slice read
// as in a short table; what follows the table is no hit.
TEST(EnginePagesTest, LongTablesReadInSlices) {
  constexpr int kHits = 3000;
  // The title as the page writes it. Each ａ takes three bytes in UTF-8, so a slice can also end
  // inside a character. The hit at 1500 is longer than the others by 200000 letters.
  const auto title = [](int i) -> QString {
    return U("星 &amp; 月&nbsp;") + QString::number(i) + QString(i % 89, u'ａ') +
           (i == 1500 ? QString(200000, u'b') : QString());
  };
  // What title(i) must read as. The number, the run of i % 89 letters and the long hit are
  // repeated from it, so change the two together.
  const auto decoded = [](int i) -> QString {
    return U("星 & 月 ") + QString::number(i) + QString(i % 89, u'ａ') +
           (i == 1500 ? QString(200000, u'b') : QString());
  };
  // Opens the first item already. Each round of the loop closes its item and opens the next, so
  // one item is still open after the last round.
  QString kashiget = QStringLiteral("<div id=\"search-result\"><ul><li>");
  QString utanet = QStringLiteral("<p>x</p><tbody class=\"songlist-table-body\">");
  for (int i = 0; i < kHits; ++i) {
    const QString n = QString::number(i);
    // From 0 to 6 line feeds, which go inside the "</li>" of one page and the "</tr>" of the
    // other.
    const QString split(i % 7, u'\n');
    kashiget += QStringLiteral("<a class=\"lyric-anchor\" href=\"/lyric/") + n +
                QStringLiteral("/\"><h2 class=\"title\">") + title(i) +
                QStringLiteral("</h2><p class=\"artist\">歌手&#65313;") + n +
                QStringLiteral("</p><div class=\"by\"><p><span>作詞：</span><em>詩人</em><em></em></p></div></a></l") +
                split + QStringLiteral("i><li>");
    utanet += QStringLiteral("<tr><td><a href=\"/song/") + n + QStringLiteral("/\"><span>") + title(i) +
              QStringLiteral("</span></a></td><td>歌手&#65313;") + n +
              QStringLiteral("</td><td>作詞</td><td>作曲</td><td>0</td><td>言葉</td></t") + split +
              QStringLiteral("r>\r\n");
  }
  // Fills the item left open by the loop, which makes one hit more than kHits. The second list
  // comes after the end of the first and must not be read.
  kashiget += QStringLiteral("<h2 class=\"title\">last</h2></li></ul><ul><li><h2 class=\"title\">none</h2>");
  // Two rows that must not count: one that the table's end cuts off before its "</tr>", and one
  // behind the table.
  utanet += QStringLiteral("<tr><td>cut off</td></tbody><tr><td>none</td></tr>");
  const EnginePage kashigetPage = KashiGetEngine::ParsePage(kashiget.toUtf8());
  const EnginePage utanetPage = UtaNetEngine::ParsePage(utanet.toUtf8());
  ASSERT_EQ(kashigetPage.hits.size(), kHits + 1);
  ASSERT_EQ(utanetPage.hits.size(), kHits);
  for (int i = 0; i < kHits; ++i) {
    SCOPED_TRACE(i);
    const QString n = QString::number(i);
    ExpectHit(kashigetPage.hits[i], U("歌詞GET"),
              {decoded(i), U("歌手Ａ") + n, U("詩人"), QString(), QString(), QString(),
               QStringLiteral("http://www.kget.jp/lyric/") + n + u'/'});
    // The fifth cell, here "0", is skipped, and the sixth is the summary. The address loses the
    // slash at its end, "/song/7/" giving ".../song/7", whereas KashiGet's keeps it.
    ExpectHit(utanetPage.hits[i], U("歌ネット"),
              {decoded(i), U("歌手Ａ") + n, U("作詞"), U("作曲"), U("言葉"), QString(),
               QStringLiteral("https://www.uta-net.com/song/") + n});
  }
  EXPECT_EQ(kashigetPage.hits.last()->Title, QStringLiteral("last"));
}

// A long answer is read in slices: records that a slice cuts, a separator cut by a slice's end, and a
// record longer than a slice read as in a short answer.
TEST(MireluneEngineTest, LongAnswerReadWhole) {
  constexpr int kRecords = 3000;
  // Lengths vary as in the other long tests to move the ends of slices through the records; record
  // 1500 alone is over 300000 bytes.
  const auto title = [](int i) -> QByteArray {
    return QByteArray::number(i) + QByteArray(i % 89, 'a') + (i == 1500 ? QByteArray(300000, 'b') : QByteArray());
  };
  QByteArray answer;
  for (int i = 0; i < kRecords; ++i)
    answer += "<TITLE>" + title(i) + "</TITLE><ARTIST>" + U("歌：").toUtf8() + "S" + QByteArray::number(i) +
              "</ARTIST><!-- Result -->";
  // The closing title has no separator after it, so the count is exactly kRecords.
  const EnginePage page = MireluneEngine::ParsePage(answer + "<TITLE>closing</TITLE>");
  ASSERT_EQ(page.hits.size(), kRecords);
  for (int i = 0; i < kRecords; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(page.hits[i]->Title, QString::fromLatin1(title(i)));
    // The "歌：" in front is cut from the field: "歌：S7" leaves "S7".
    EXPECT_EQ(page.hits[i]->Artist, QStringLiteral("S") + QString::number(i));
  }
}

TEST(WebSearchEngineTest, Request) {
  // The address is used as given, with its path, and the query is appended directly to its last
  // slash. The unused keywords are sent as empty parameters.
  SearchQuery query{U("愛 の"), QStringLiteral("A&B")};
  EXPECT_EQ(
      WebSearchEngine::RequestURL(QStringLiteral("https://w.test/quavero/03/"), query, false),
      QStringLiteral(
          "https://w.test/quavero/03/?title=%E6%84%9B%20%E3%81%AE&artist=A%26B&lyrics=&tv=&label=Quavero&exclude="));
  // The last argument changes the label alone; exclude stays present and empty.
  EXPECT_TRUE(WebSearchEngine::RequestURL(QStringLiteral("https://w.test/"), query, true)
                  .endsWith(QStringLiteral("&label=QuaveroNoGuitarCode&exclude=")));
}

TEST(WebSearchEngineTest, Answers) {
  QStringList cleaned;
  // Stands in for the cleaning step and notes which hits reach it. It changes nothing, so the hits
  // below show the state before cleaning. The later calls add to the same list, which is why it is
  // compared right after the first one.
  const auto clean = [&cleaned](LyricsSearchResult& hit) { cleaned << hit.URL; };
  const QByteArray hits =
      R"({"results":[
        {"titleNoFormatting":"Rock &amp;amp; Roll","unescapedUrl":"https://www.uta-net.com/song/1/",
         "content":"&lt;b&gt;Rock&lt;/b&gt; <b>lyrics</b>"},
        {"titleNoFormatting":"elsewhere","unescapedUrl":"https://unknown.example/x","content":"c"},
        {"content":"no title"},
        {"titleNoFormatting":"Love","unescapedUrl":"https://genius.com/Band-love-lyrics","content":"s"}]})";

  // Two of the four results are kept. The one from a host that is not known and the one without a
  // title or address are passed over without ending the answer.
  const WebSearchEngine::Answer bare = WebSearchEngine::ParseAnswer(hits, clean);
  ASSERT_TRUE(bare.addResults);
  ASSERT_EQ(bare.hits.size(), 2);
  // The cleaner sees the kept hits only, in the order of the answer.
  EXPECT_EQ(cleaned, QStringList({QStringLiteral("https://www.uta-net.com/song/1/"),
                                  QStringLiteral("https://genius.com/Band-love-lyrics")}));
  // Before cleaning: the title decoded twice, the snippet in Artist with its escaped tags as text, the
  // summary without them.
  ExpectHit(bare.hits[0], QStringLiteral("Quavero (Web)"),
            {QStringLiteral("Rock & Roll"), QStringLiteral("<b>Rock</b> lyrics"), QString(), QString(),
             QStringLiteral("Rock lyrics"), QString(), QStringLiteral("https://www.uta-net.com/song/1/")});
  // Results passed over leave no line in the log.
  EXPECT_TRUE(bare.errors.isEmpty());

  // The same answer inside a call, with a name, parentheses and a semicolon around the object,
  // reads as the bare one.
  const WebSearchEngine::Answer wrapped = WebSearchEngine::ParseAnswer("cb_1 ( " + hits + " ) ; \n", clean);
  EXPECT_EQ(wrapped.hits.size(), 2);
  // Any blank around the call's parts; the object follows the first "(" that a "{" follows; a BOM and
  // an invalid byte read as in text.
  const QByteArray one = R"({"results":[{"titleNoFormatting":"T","unescapedUrl":"https://genius.com/a-lyrics",)"
                         R"("content":"c"}]})";
  for (const QByteArray& body : QList<QByteArray>{"\v(\f" + one + "\f)\v;\v", "x(y)(" + one + ");"}) {
    const WebSearchEngine::Answer answer = WebSearchEngine::ParseAnswer(body, clean);
    ASSERT_EQ(answer.hits.size(), 1) << body.constData();
    EXPECT_EQ(answer.hits[0]->Title, QStringLiteral("T"));
  }
  QByteArray odd = "\xef\xbb\xbf" + one;
  // JSON allows no raw tab inside a string, so the tab has to be dropped before parsing; the byte
  // FF becomes U+FFFD. The title is therefore three characters long, not four.
  odd.replace("\"T\"", "\"T\xff\t!\"");
  const WebSearchEngine::Answer oddAnswer = WebSearchEngine::ParseAnswer(odd, clean);
  ASSERT_EQ(oddAnswer.hits.size(), 1);
  EXPECT_EQ(oddAnswer.hits[0]->Title, QStringLiteral("T\uFFFD!"));

  // Answers that give no hits. A call needs its closing ";" and an object with something in it.
  // Tabs and returns alone count as an empty body and are passed over in silence, whereas a single
  // blank is a syntax error. A result that lacks "content" ends the whole answer, unlike one that
  // lacks its title.
  struct Row {
    QByteArray body;
    // Says that the list could be read, not that it holds anything: an empty array gives true, and
    // every failure in the table gives false.
    bool addResults;
    // Set for error code 429 alone. Code 500 is dropped without a log line, and an error without a
    // code counts as a syntax error.
    bool reauthenticate;
    QString error;  // start of the one log line, or empty for none
  } rows[] = {
      {"cb(" + hits + ")", false, false, QStringLiteral("ExtraEngine: Failed to parse JSON: Syntax error: ")},
      {"cb({});", false, false, QStringLiteral("ExtraEngine: Failed to parse JSON: Syntax error: ")},
      {"a(b(" + hits + "));", false, false, QStringLiteral("ExtraEngine: Failed to parse JSON: Syntax error: ")},
      {"<html>502</html>", false, false, QStringLiteral("ExtraEngine: Failed to parse JSON: Syntax error: ")},
      {"\t\r\n", false, false, QString()},
      {" ", false, false, QStringLiteral("ExtraEngine: Failed to parse JSON: Syntax error: ")},
      {R"({"results":null})", false, false,
       QStringLiteral("ExtraEngine: JSON results section is Null: {\"results\":null}")},
      {R"({"results":"x"})", false, false, QStringLiteral("ExtraEngine: Failed to parse JSON: Syntax error: ")},
      {R"({"results":[]})", true, false, QString()},
      {R"({"results":[{"titleNoFormatting":"t","unescapedUrl":"https://genius.com/a-lyrics"}]})", false, false,
       QStringLiteral("ExtraEngine: Failed to parse JSON: semantics error: ")},
      {R"({"results":[{"titleNoFormatting":"t","unescapedUrl":"https://genius.com/a-lyrics","content":""},7]})", false,
       false, QStringLiteral("ExtraEngine: Failed to parse JSON: error: ")},
      {R"({"error":{"code":429}})", false, true, QString()},
      {R"({"error":{"code":500}})", false, false, QString()},
      {R"({"error":{}})", false, false, QStringLiteral("ExtraEngine: Failed to parse JSON: Syntax error: ")},
      {R"({"other":1})", false, false, QString()},
  };
  for (const Row& row : rows) {
    const WebSearchEngine::Answer answer = WebSearchEngine::ParseAnswer(row.body, clean);
    EXPECT_EQ(answer.addResults, row.addResults) << row.body.constData();
    EXPECT_EQ(answer.reauthenticate, row.reauthenticate) << row.body.constData();
    // This holds even for the answer whose first result is good and whose second is the number 7:
    // hits read before the failure are not handed on.
    EXPECT_TRUE(answer.hits.isEmpty()) << row.body.constData();
    if (row.error.isEmpty()) {
      EXPECT_TRUE(answer.errors.isEmpty()) << row.body.constData();
    } else {
      ASSERT_EQ(answer.errors.size(), 1) << row.body.constData();
      // Only the start is compared, as the rest of the message is not fixed by this test.
      EXPECT_TRUE(answer.errors[0].startsWith(row.error)) << answer.errors[0].toStdString();
    }
  }

  // A fault of the cleaner ends the answer: no hit of it is handed on.
  const WebSearchEngine::Answer faulted =
      WebSearchEngine::ParseAnswer(hits, [](LyricsSearchResult&) { throw std::runtime_error("rule broke"); });
  EXPECT_FALSE(faulted.addResults);
  EXPECT_EQ(faulted.errors, QStringList({QStringLiteral("ExtraEngine: Failed to parse JSON: error: rule broke")}));
}

namespace {

// The two readings of an English result page agree: the same hits, fields (null or not) and flags.
void ExpectSameReading(const QByteArray& page, const std::string& what) {
  // The single walk over the rows is what is being tested; the reading by searches serves as the
  // measure for it. Both get the same bytes.
  const EnginePage walked = EnglishLyricsEngine::ParsePage(page);
  const EnginePage searched = EnglishLyricsEngine::ParsePageBySearches(page);
  SCOPED_TRACE(what);
  EXPECT_EQ(walked.noHits, searched.noHits);
  EXPECT_EQ(walked.hasNext, searched.hasNext);
  EXPECT_EQ(walked.formatChanged, searched.formatChanged);
  // An ASSERT in a helper leaves only the helper. The calling test goes on, so it has to ask
  // HasFailure itself if it wants to stop.
  ASSERT_EQ(walked.hits.size(), searched.hits.size());
  for (qsizetype i = 0; i < walked.hits.size(); ++i) {
    const LyricsSearchResult &w = *walked.hits[i], &s = *searched.hits[i];
    // The four fields that the English pages fill. The first pair is spelled out so that the type
    // of the list can be deduced; the others follow it.
    for (const auto& [a, b] :
         {std::pair{&w.URL, &s.URL}, {&w.Title, &s.Title}, {&w.Artist, &s.Artist}, {&w.TV, &s.TV}}) {
      EXPECT_EQ(*a, *b) << "hit " << i;
      // Needed next to the line above, because == takes a null and an empty string as equal.
      EXPECT_EQ(a->isNull(), b->isNull()) << "hit " << i;
    }
    EXPECT_EQ(w.Source, s.Source);
  }
}

// Each ASCII letter in upper or lower case at random.
std::string AnyCase(std::mt19937& random, std::string text) {
  // Letters are only ever raised, so text passed in lower case can come out in any mixture while a
  // capital stays a capital. The casts are required: isalpha and toupper are undefined for
  // negative values, which a char beyond ASCII can have.
  for (char& c : text)
    if (std::isalpha(static_cast<unsigned char>(c)) && random() % 2)
      c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// The rows are walked once; read with a search for each marker instead, every page reads the same: the
// row markers and pieces of them in any letter case, in any order, split by tabs and returns, beside
// references that make or break them, quotes and colons everywhere, rows cut by the slices of a long table.
TEST(EnglishLyricsEngineTest, RowsWalkedOnceReadAsRowsSearchedForEachMarker) {
  // A fixed seed gives the same pages on each run of a build, so the page number in a failure
  // leads back to the same bytes. One draw more or less changes every page after it.
  std::mt19937 random(74);
  // Whole markers and broken pieces of them, in lower case because AnyCase only raises letters.
  // The row's end is listed twice to make it more frequent: it is 2 of 24 markers, so about one
  // piece in 24, or some six row ends in a page of average length. Without enough of them few
  // pages would have hits to compare.
  const std::vector<std::string> markers = {"<a href=\"",
                                            "\">",
                                            "<b>",
                                            "</b>",
                                            "artist:",
                                            "</a>",
                                            "album:",
                                            "</tr>",
                                            "<br></td></tr>",
                                            "<br></td></tr>",
                                            "<a href=",
                                            "<b",
                                            "</b",
                                            "<br>",
                                            "artist",
                                            "album",
                                            "</t",
                                            "\"",
                                            ">",
                                            "<",
                                            ":",
                                            "<br></td></t",
                                            "</td>",
                                            "<tr><td>"};
  // Includes references that decode to "<", ">" and quotes, an unknown one, and loose parts such
  // as "&", "#", "12" and ";" that can meet to form a new reference.
  const std::vector<std::string> text = {"Rain",
                                         " ",
                                         "x",
                                         "12",
                                         "\x92",
                                         "\xe9",
                                         "&amp;",
                                         "&nbsp;",
                                         "&#8217;",
                                         "&quot;",
                                         "&lt;",
                                         "&gt;",
                                         "&#60;",
                                         "&#x3C;",
                                         "&#39;",
                                         "&bogus;",
                                         "&",
                                         "\t",
                                         "\r\n",
                                         "\n",
                                         "/display/1.html",
                                         "http://a.test/x",
                                         ";",
                                         "#",
                                         "/",
                                         "\xa0"};
  // Markers and text are equally likely. The captures are by reference, so every piece advances
  // the one generator.
  const auto piece = [&] {
    return random() % 2 ? AnyCase(random, markers[random() % markers.size()]) : text[random() % text.size()];
  };
  const std::string start = "<table cellpadding=2 cellspacing=0 border=0 width=\"100%\">";
  const std::string end = "</table></td><td width=\"160\">";
  for (int n = 0; n < 3000; ++n) {
    // Every seventh page has the table at its very first byte, with nothing in front.
    std::string page = n % 7 ? "<html>" : "";
    page += AnyCase(random, start);
    // Between 0 and 299 pieces, so a table with nothing in it is possible too.
    for (int i = int(random() % 300); i-- > 0;) page += piece();
    // Every eleventh page lacks the table's end, and both readings have to agree on what that
    // means for its rows.
    if (n % 11) page += AnyCase(random, end);
    if (n % 3 == 0) page += "More Songs &gt;&gt;&gt;";
    ExpectSameReading(QByteArray::fromStdString(page), "page " + std::to_string(n));
    // The first page that differs is enough; without this stop, one mistake could report thousands
    // of pages.
    if (HasFailure()) return;
  }
  // Pages of the site's own shape, longer than a slice, rows of every length, with and without references.
  for (int n = 0; n < 6; ++n) {
    std::string page = start + "\n";
    for (int i = 0; i < 8000; ++i) {
      // Odd pages write blanks as references and even pages as plain spaces. The album's &#8217;
      // is in every row of both kinds.
      const std::string blank = n % 2 ? "&nbsp;" : " ";
      // Every seventeenth row may have one or two line feeds inside the "</td>" of its end.
      const std::string cut = i % 17 == 0 ? std::string(random() % 3, '\n') : "";
      // Addresses from the site's root mostly, as the site writes them; now and then whole, relative,
      // from another host's root, the root alone, or with a reference.
      const char* const links[] = {"/display/",     "/display/", "/display/", "http://lyrics.test/d/", "display/",
                                   "//other.test/", "/",         "/a&amp;b/", "HTTP://x.test/"};
      page += AnyCase(random, "<tr><td><a href=\"") + links[random() % std::size(links)] + std::to_string(i) +
              "/x.html\"><b>Many " + (n % 2 ? "&amp; " : "and ") + std::string(random() % 200, 'a') + "</b></a>" +
              blank + "</td></tr>\n<tr><td>" + AnyCase(random, "Artist:") + blank + "<a href=\"/artist/1/\">Band " +
              std::to_string(i) + "</a></td></tr>\n<tr><td>Album:" + blank + "<a>First &#8217;99</a></td></tr>" +
              AnyCase(random, "<tr><td><br></t") + cut + "d></tr>\n";
    }
    page += "<tr><td><a href=\"/display/last.html\"><b>not a row</b>" + end;
    ExpectSameReading(QByteArray::fromStdString(page), "long page " + std::to_string(n));
    // Comparing the two readings would not show rows that both of them lose, so the count is also
    // checked against the number written. The title added last has no row end and is not among
    // them.
    EXPECT_EQ(EnglishLyricsEngine::ParsePage(QByteArray::fromStdString(page)).hits.size(), 8000);
  }
}
