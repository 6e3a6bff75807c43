// Grading a hit against the keywords, splitting a page title into title and artist, and the keyword
// rows' hit test.

#include <gtest/gtest.h>

#include <QWidget>
#include <random>

#include "app/App.h"
#include "search/SearchRank.h"
#include "search/SearchWinner.h"
#include "search/TitleArtistSplit.h"
#include "support/QtGTest.h"
#include "ui/search/winSearch.h"

namespace {

// A hit with two expected grades, one for the Source that Hit gives it and one for that of the
// web-search engine. In each row webRank is rank or one more.
struct RankRow {
  const char* what;
  // Keywords in the order title, artist, lyrics, TV. Those left out of the braces stay empty, and
  // an empty keyword takes its pair out of the grade.
  SearchQuery query;
  LyricsSearchResult hit;  // Title, Artist, LyricsSummary, TV set below
  qint64 rank;
  qint64 webRank;  // the same hit found by the web-search engine
};

LyricsSearchResult Hit(const QString& title, const QString& artist, const QString& summary = QString(),
                       const QString& tv = QString()) {
  LyricsSearchResult hit(QStringLiteral("歌ネット"));
  hit.Title = title;
  hit.Artist = artist;
  hit.LyricsSummary = summary;
  hit.TV = tv;
  return hit;
}

}  // namespace

TEST(RankingTest, GradesEveryCase) {
  const QString rain = QStringLiteral("Rain");
  const QString abc = QStringLiteral("ABC");
  // An unrelated pair on its own still gets 2 for a title or TV but 1 for an artist. For the
  // keyword Rain, 4 bytes, a title is long from 13 bytes on, so Rain Drops with 10 isn't and Rain
  // Drops Keep Falling with 23 is, which costs one grade.
  const RankRow rows[] = {
      // one counted pair
      {"title equal, wave dash and tilde alike", {U("愛〜夢")}, Hit(U("愛～夢"), abc), 4, 4},
      {"title equal in another letter case",
       {QStringLiteral("Love Song")},
       Hit(QStringLiteral("love song"), abc),
       4,
       4},
      {"hit title holds the keyword",
       {QStringLiteral("Love Song")},
       Hit(QStringLiteral("Love Song (Live)"), abc),
       3,
       3},
      {"keyword holds the hit title",
       {QStringLiteral("Love Song (Live)")},
       Hit(QStringLiteral("Love Song"), abc),
       3,
       3},
      {"title unrelated", {rain}, Hit(QStringLiteral("Snow"), abc), 2, 2},
      {"artist equal", {QString(), abc}, Hit(rain, QStringLiteral("abc")), 4, 4},
      {"artist unrelated", {QString(), abc}, Hit(rain, QStringLiteral("XYZ")), 1, 1},
      {"lyrics equal", {QString(), QString(), U("夜が明ける")}, Hit(rain, abc, U("夜が明ける")), 5, 5},
      {"summary holds the lyrics", {QString(), QString(), U("夜が")}, Hit(rain, abc, U("夜が明ける")), 4, 4},
      {"lyrics hold the summary", {QString(), QString(), U("夜が明ける朝")}, Hit(rain, abc, U("夜が明ける")), 3, 3},
      {"TV equal", {QString(), QString(), QString(), U("アニメ")}, Hit(rain, abc, QString(), U("アニメ")), 4, 4},
      {"TV unrelated", {QString(), QString(), QString(), U("アニメ")}, Hit(rain, abc, QString(), U("映画")), 2, 2},
      // title and artist
      {"both equal", {rain, abc}, Hit(QStringLiteral("rain"), abc), 5, 5},
      {"title equal, artist related", {rain, abc}, Hit(rain, QStringLiteral("ABC Band")), 5, 5},
      {"title equal, artist unrelated", {rain, abc}, Hit(rain, QStringLiteral("XYZ")), 3, 3},
      {"title starts with the keyword, artist equal", {rain, abc}, Hit(QStringLiteral("Rain Drops"), abc), 5, 5},
      {"keyword starts with the title, artist equal", {QStringLiteral("Rain Drops"), abc}, Hit(rain, abc), 5, 5},
      {"title related inside, artist equal",
       {QStringLiteral("Drops"), abc},
       Hit(QStringLiteral("Rain Drops"), abc),
       4,
       4},
      {"title unrelated, artist equal", {rain, abc}, Hit(QStringLiteral("Snow"), abc), 3, 3},
      {"both related", {rain, abc}, Hit(QStringLiteral("Rain Drops"), QStringLiteral("ABC Band")), 4, 5},
      {"both related, long title",
       {rain, abc},
       Hit(QStringLiteral("Rain Drops Keep Falling"), QStringLiteral("ABC Band")),
       3,
       4},
      {"title related, artist unrelated", {rain, abc}, Hit(QStringLiteral("Rain Drops"), QStringLiteral("XYZ")), 3, 4},
      {"title related and long, artist unrelated",
       {rain, abc},
       Hit(QStringLiteral("Rain Drops Keep Falling"), QStringLiteral("XYZ")),
       2,
       3},
      // a long title is three times the keyword's length in UTF-8 bytes
      {"title related, 9 bytes to 3", {U("雨"), abc}, Hit(U("雨の日"), QStringLiteral("XYZ")), 3, 4},
      {"title related, 12 bytes to 3", {U("雨"), abc}, Hit(U("雨の日に"), QStringLiteral("XYZ")), 2, 3},
      {"title related, 12 bytes to 4", {U("😀"), abc}, Hit(U("😀 abcdefg"), QStringLiteral("XYZ")), 3, 4},
      {"title related, 13 bytes to 4", {U("😀"), abc}, Hit(U("😀 abcdefgh"), QStringLiteral("XYZ")), 2, 3},
      {"title unrelated, artist related", {rain, abc}, Hit(QStringLiteral("Snow"), QStringLiteral("ABC Band")), 3, 4},
      {"neither related", {rain, abc}, Hit(QStringLiteral("Snow"), QStringLiteral("XYZ")), 2, 2},
      {"an empty hit title never matches",
       {rain, abc, QStringLiteral("x")},
       Hit(QString(), abc, QStringLiteral("x")),
       3,
       3},
      // weighted score
      {"three pairs equal: 99", {rain, abc, QStringLiteral("drops")}, Hit(rain, abc, QStringLiteral("drops")), 5, 5},
      {"three pairs related: 69",
       {rain, abc, QStringLiteral("drop")},
       Hit(QStringLiteral("Rain!"), QStringLiteral("ABC!"), QStringLiteral("drops")),
       3,
       4},
      {"two pairs equal, one unrelated: 69",
       {rain, abc, QStringLiteral("drop")},
       Hit(rain, abc, QStringLiteral("snow")),
       3,
       4},
      {"title and lyrics unrelated: 10",
       {rain, QString(), QStringLiteral("drop")},
       Hit(QStringLiteral("Snow"), abc, QStringLiteral("sun")),
       0,
       1},
      {"four pairs equal: 100",
       {rain, abc, QStringLiteral("x"), U("劇")},
       Hit(rain, abc, QStringLiteral("x"), U("劇")),
       5,
       5},
      {"wave dash in the lyrics pair",
       {rain, QString(), U("夢〜")},
       Hit(QStringLiteral("Rains"), abc, U("夢～")),
       4,
       5},
  };
  for (const RankRow& row : rows) {
    LyricsSearchResult hit = row.hit;
    EXPECT_EQ(SearchRank::Calculate(row.query, hit), row.rank) << row.what;
    // Source is all that changes between the two checks, so the second grade shows what the
    // web-search engine's name alone does to the result.
    hit.Source = QStringLiteral("quavero (web)");
    EXPECT_EQ(SearchRank::Calculate(row.query, hit), row.webRank) << row.what << " (web)";
  }
}

// The grade of a title and an artist pair, with Qt's own comparisons, letter case ignored as Qt folds it.
qint64 TitleArtistGrade(const QString& titleKey, const QString& title, const QString& artistKey,
                        const QString& artist) {
  const auto equal = [](const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
  };
  // Qt finds an empty text in every text and at the start of every text, so without the tests for
  // empty an absent title would count as related.
  const auto has = [](const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && a.contains(b, Qt::CaseInsensitive);
  };
  const auto starts = [](const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && a.startsWith(b, Qt::CaseInsensitive);
  };
  const bool te = equal(titleKey, title), ae = equal(artistKey, artist);
  // Related means that either text holds the other. Equal texts are related too, so the steps
  // below test the stronger flag first.
  const bool tr = te || has(titleKey, title) || has(title, titleKey);
  const bool ar = ae || has(artistKey, artist) || has(artist, artistKey);
  // Sizes are UTF-8 bytes and the comparison is strict: the keyword 雨 has 3 bytes, so 雨の日 with 9
  // isn't long and 雨の日に with 12 is.
  const bool longTitle = 3 * titleKey.toUtf8().size() < title.toUtf8().size();
  // The order carries meaning, as each step assumes that those above didn't apply. The step for ae
  // alone, for one, is reached only when the titles are unrelated.
  if (te && ae) return 5;
  if (te && ar) return longTitle ? 4 : 5;
  if (te) return longTitle ? 2 : 3;
  // With an equal artist, a title that starts with the keyword, or the reverse, is as good as an
  // equal one: Rain finds Rain Drops with 5, while Drops finds it with 4 in the next step.
  if ((starts(title, titleKey) || starts(titleKey, title)) && ae) return 5;
  if (tr && ae) return 4;
  if (ae) return 3;
  if (tr && ar) return longTitle ? 3 : 4;
  if (tr) return longTitle ? 2 : 3;
  // Here the titles are unrelated and the artists not equal: for Rain and ABC, Snow by ABC Band
  // gets 3 and Snow by XYZ gets 2.
  return ar ? 3 : 2;
}

// Random titles and artists, ASCII and not, in both letter cases, with units beyond ASCII that Qt folds
// to ASCII ("K", "ſ") or to another unit beyond it: graded as Qt's comparisons grade them.
TEST(RankingTest, LetterCaseIgnoredAsQtFoldsIt) {
  // The first nine units have to stay the ASCII ones, since the ASCII rounds draw from the first
  // nine places.
  const QString units[] = {QStringLiteral("a"),
                           QStringLiteral("A"),
                           QStringLiteral("b"),
                           QStringLiteral("K"),
                           QStringLiteral("k"),
                           QStringLiteral("s"),
                           QStringLiteral("S"),
                           QStringLiteral(" "),
                           QStringLiteral("1"),
                           U("\u212A"),
                           U("\u017F"),
                           U("é"),
                           U("É"),
                           U("ÿ"),
                           U("\u0178"),
                           U("µ"),
                           U("\u03BC"),
                           U("〜"),
                           U("～"),
                           U("😀")};
  std::mt19937 random(20261225);
  const auto text = [&](bool ascii) {
    QString t;
    for (int n = int(random() % 6); n-- > 0;) t += units[random() % (ascii ? 9 : std::size(units))];
    return t;
  };
  for (int i = 0; i < 20000; ++i) {
    const bool ascii = i % 2 == 0;
    QString titleKey = text(ascii), artistKey = text(ascii);
    QString title = text(ascii), artist = text(ascii);
    // Often one holds the other, or starts it.
    if (i % 3 == 0) title = text(ascii) + titleKey.toUpper() + text(ascii);
    if (i % 5 == 0) artist = artistKey.toLower() + text(ascii);
    // left counts UTF-16 units, so a cut of 0 to 3 can leave an empty keyword, which the next step
    // skips, or half of 😀.
    if (i % 7 == 0) titleKey = title.left(int(random() % 4));
    // TitleArtistGrade covers two compared pairs. An empty text would leave one pair out, where
    // other grades hold, such as 4 for an equal title alone.
    if (titleKey.isEmpty() || artistKey.isEmpty() || title.isEmpty() || artist.isEmpty()) continue;
    const SearchQuery query{titleKey, artistKey, QString(), QString()};
    const LyricsSearchResult hit = Hit(title, artist);
    // Normal makes the wave dash a full-width tilde on both sides.
    const auto normal = [](QString t) { return t.replace(QChar(0x301C), QChar(0xFF5E)); };
    EXPECT_EQ(SearchRank::Calculate(query, hit),
              TitleArtistGrade(normal(titleKey), normal(title), normal(artistKey), normal(artist)))
        << qPrintable(titleKey + u'|' + title + u'|' + artistKey + u'|' + artist);
  }
}

TEST(RankingTest, NothingToCompareIsTwoWithOneLogLine) {
  // The buffer is shared and compared in full below, so lines from earlier tests have to go first.
  App::DebugEventBuffer.clear();
  EXPECT_EQ(SearchRank::Calculate({}, Hit(QStringLiteral("Rain"), QStringLiteral("ABC"))), 2);
  // The title keyword meets an empty title and the hit's artist has no keyword, so no pair has two
  // sides to compare.
  EXPECT_EQ(SearchRank::Calculate({QStringLiteral("Rain")}, Hit(QString(), QStringLiteral("ABC"))), 2);
  EXPECT_EQ(App::DebugEventBuffer,
            QStringList(2, QStringLiteral("Error: CalculateRank failed because there's nothing to evaluate")));
}

// Choose returns a hit when there is just one, or when two agree in title and artist apart from
// letter case; of two, the better rank wins, and the earlier one on a tie. Three hits give no
// winner, even if all are one song. Two different songs give none either, although one has rank 4
// and the other 2.
TEST(SearchWinnerTest, TheOneClearHitIsChosenByRankNeverByPosition) {
  const auto hit = [](const char* title, const char* artist, qint64 rank) {
    auto made = LyricsSearchResultRef::create(QStringLiteral("Fixture"));
    made->Title = QString::fromUtf8(title);
    made->Artist = QString::fromUtf8(artist);
    made->Rank = rank;
    // The tie row's hits have the same title, artist, rank and URL, so only the ref itself tells
    // the earlier from the later.
    made->URL = QStringLiteral("https://a.test/") + made->Title + QString::number(rank);
    return made;
  };
  struct Row {
    const char* what;
    QList<LyricsSearchResultRef> shown;
    int winner;  // index into shown, -1 for none
  };
  const Row rows[] = {
      {"none", {}, -1},
      {"one, whatever its rank", {hit("Rain", "Sora", 0)}, 0},
      {"two of one song: the better rank, first", {hit("Rain", "Sora", 4), hit("Rain", "Sora", 2)}, 0},
      {"two of one song: the better rank, second", {hit("Rain", "Sora", 2), hit("rain", "SORA", 4)}, 1},
      {"two of one song, equal ranks: the earlier", {hit("桜", "空", 3), hit("桜", "空", 3)}, 0},
      {"two titles", {hit("Rain", "Sora", 2), hit("Snow", "Sora", 4)}, -1},
      {"two artists", {hit("Rain", "Sora", 2), hit("Rain", "Umi", 4)}, -1},
      {"three", {hit("Rain", "Sora", 5), hit("Rain", "Sora", 4), hit("Rain", "Sora", 3)}, -1},
  };
  for (const Row& row : rows) {
    const LyricsSearchResultRef winner = SearchWinner::Choose(row.shown);
    // -1 becomes the null ref here and must not reach the list, where it is out of range.
    EXPECT_EQ(winner, row.winner < 0 ? LyricsSearchResultRef() : row.shown[row.winner]) << row.what;
  }
}

// In a text of several words, a closing run of single-byte words is the artist, as The Band after
// 曲A; otherwise the last word alone is, as 歌手B after 曲A Band. Two single-byte words are split one
// and one, but three return the whole text twice. A blank at the end leaves the artist empty, and
// one at the start stays in the title.
TEST(TitleArtistSplitTest, Table) {
  struct Row {
    QString text, title, artist;
  } rows[] = {
      {QString(), QString(), QString()},
      {U("曲A"), U("曲A"), QString()},
      {U("曲A 歌手B"), U("曲A"), U("歌手B")},
      {QStringLiteral("Hello World"), QStringLiteral("Hello"), QStringLiteral("World")},
      {U("曲A 曲C 歌手B"), U("曲A 曲C"), U("歌手B")},
      {U("曲A The Band"), U("曲A"), QStringLiteral("The Band")},
      {U("曲A Band 歌手B"), U("曲A Band"), U("歌手B")},
      // Every word single-byte: the text as given, blanks and all, on both sides.
      {QStringLiteral("One Two Three"), QStringLiteral("One Two Three"), QStringLiteral("One Two Three")},
      {QStringLiteral("One  Two Three"), QStringLiteral("One  Two Three"), QStringLiteral("One  Two Three")},
      {U("曲A 歌手B ｶﾗｵｹ"), U("曲A 歌手B"), U("ｶﾗｵｹ")},  // half-width katakana is single-byte
      {U("曲A 歌手B "), U("曲A 歌手B"), QString()},
      {U(" 曲A 歌手B"), U(" 曲A"), U("歌手B")},
      {U("曲A\t\n歌手B"), U("曲A"), U("歌手B")},
      // An ideographic space divides no words, but the artist is trimmed of it like of any white space.
      {U("曲A\u3000歌手B"), U("曲A\u3000歌手B"), QString()},
      {U("曲A 曲C 歌手B\u3000"), U("曲A 曲C"), U("歌手B")},
  };
  for (const Row& row : rows) {
    const QPair<QString, QString> parts = winSearch::ExtraEngineSeparateTitleArtist(row.text);
    EXPECT_EQ(parts.first, row.title) << row.text.toStdString();
    EXPECT_EQ(parts.second, row.artist) << row.text.toStdString();
  }
}

TEST(KeywordRowTest, PointsOnTheEdgesAreInside) {
  QWidget window;
  auto* row = new QWidget(&window);
  row->setGeometry(5, 40, 300, 30);
  auto* field = new QWidget(row);
  field->setGeometry(15, -30, 100, 22);  // at 20, 10 in the window
  struct Point {
    qint64 x, y;
    bool inside;
  } points[] = {{20, 10, true}, {120, 32, true}, {19, 10, false}, {121, 10, false}, {20, 9, false}, {20, 33, false}};
  // 100 wide from 20 and 22 high from 10 gives the edges 120 and 32, which still count as inside,
  // one more than the right and bottom that a QRect reports (119 and 31).
  for (const Point& p : points) {
    EXPECT_EQ(winSearch::Within(field, p.x, p.y), p.inside) << p.x << "," << p.y;
    // WithinLocal takes the point relative to row, which lies at 5, 40: window point 20, 10
    // becomes 15, -30, the field's own place in the row.
    EXPECT_EQ(winSearch::WithinLocal(field, row, p.x - 5, p.y - 40), p.inside) << p.x << "," << p.y;
  }
  auto* dot = new QWidget(&window);
  // With no width or height the opposite edges fall together, so the single point 7, 8 is still
  // inside and 8, 8 is not.
  dot->setGeometry(7, 8, 0, 0);
  EXPECT_TRUE(winSearch::Within(dot, 7, 8));
  EXPECT_FALSE(winSearch::Within(dot, 8, 8));
}
