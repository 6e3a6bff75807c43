#include <gtest/gtest.h>

#include "SiteTest.h"

namespace {
using sitetest::Fixture;

// A backup-source page around the given source lines (joined by CR LF, escaped as the wiki does).
QByteArray SourcePage(const QStringList& lines) {
  QString src = lines.join(U("\r\n"));
  src.replace(U("&"), U("&amp;")).replace(U("<"), U("&lt;")).replace(U(">"), U("&gt;"));
  return (U("<title>曲の編集履歴ソース - wiki</title><pre class=\"cmd_backup\" style=\"overflow:scroll;\" >") + src +
          U("</pre>"))
      .toUtf8();
}

TEST(MikuWiki, SourceOfASongPage) {
  const sitetest::Download d = sitetest::RunPhases(U("https://www5.atwiki.jp/hmiku/pages/1234.html"),
                                                   QByteArray("not read"), Fixture("mikuwiki/source.html"));
  EXPECT_EQ(d.secondAddress, U("https://w.atwiki.jp/hmiku/?cmd=backup&action=source&pageid=1234&num=0"));
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Title, U("夜明けのプロトコル"));
  EXPECT_EQ(r.Artist, U("初音ミク"));
  // Credits from above the lyrics heading only, markup converted.
  EXPECT_EQ(r.Credit, U("作詞　山田P\n作曲　山田P\n編曲　鈴木P\n唄　初音ミク"));
  // The note line goes; deeper headings stay; plugins, links and comments are converted; the
  // multi-line block's own lines go and its content stays.
  EXPECT_EQ(r.LyricsText, U("朝が来る前に\n歌詞を送る\n\n***サビ\n信号を送る"));
  EXPECT_EQ(r.Source, U("初音ミク Wiki"));
  EXPECT_TRUE(r.Ready);
}

TEST(MikuWiki, AddressWithoutPageIdStillNamesTheSource) {
  Lyrics r;
  EXPECT_EQ(modQV::ParsePage_mikuwiki(U("https://w.atwiki.jp/hmiku/pages/top"), QByteArray(), r),
            U("https://w.atwiki.jp/hmiku/?cmd=backup&action=source&pageid=&num=0"));
}

TEST(MikuWiki, SectionRules) {
  struct Case {
    QStringList source;
    const char* lyrics;
  };
  const Case cases[] = {
      // A lone note line is kept.
      {{U("**歌詞"), U("（ノート）")}, "（ノート）"},
      // An ASCII-parenthesis note goes when more lines follow.
      {{U("**歌詞"), U(" (note) "), U("line")}, "line"},
      // A level-2 heading without the word ends the section.
      {{U("**歌詞"), U("a"), U("**other"), U("b")}, "a"},
      // A level-2 heading before the lyrics heading is an ordinary line.
      {{U("**intro"), U("**歌詞"), U("a")}, "a"},
  };
  for (const Case& c : cases) {
    Lyrics r;
    modQV::ParseLyrics_mikuwiki(SourcePage(c.source), r);
    EXPECT_EQ(r.LyricsText, U(c.lyrics)) << c.source.join(U("|")).toStdString();
  }
}

TEST(MikuWiki, PageWithoutLyricsHeadingIsAFailedParse) {
  sitetest::TakeLog();
  Lyrics r;
  modQV::ParseLyrics_mikuwiki(SourcePage({U("作詞：A"), U("text")}), r);
  EXPECT_EQ(r.Credit, U("作詞　A"));
  EXPECT_FALSE(r.Ready);
  EXPECT_EQ(sitetest::TakeLog(), QStringList{U("Error: MikuWiki: Failed to parse (format changed)")});
}

TEST(AtWikiMarkup, ConvertsLineByLine) {
  const struct {
    const char* markup;
    const char* text;
  } cases[] = {
      {"&ruby(かし){歌詞}", "歌詞"},
      {"a&br()b", "ab"},
      {"&RUBY(x){Big}", "Big"},  // plugin names in any case
      {"#center(){body}", "body"},
      {"a\n#clear\nb", "a\n\nb"},
      {"#image(x.png)", ""},
      {"[[text>page]] [[more>>https://example.invalid/]] [[Plain]]", "text more Plain"},
      {"a\n  // comment\nb", "a\nb"},
      {"\n\nverse 1\n\nverse 2\n\n", "verse 1\n\nverse 2"},
      {"#region(x){{{\ninside\n}}}\nafter", "inside\nafter"},
      {"#a(){{\n#b(){\nin\n}\n}}", "in"},
      {"#a(){{\nunclosed", "unclosed"},
  };
  for (const auto& c : cases) EXPECT_EQ(modQV::X_AtWikiToString(U(c.markup)), U(c.text)) << c.markup;
}

}  // namespace
