/*
 * Checks what LyricsField::GetLyricsByFormat makes of a template, in the full form (second
 * argument true) and the short file-name form (false). Most tests fill the view's record through
 * Shown, which ends with ShowLyrics, and compare the result with literal text. Title, artist and
 * source come from the record, while [lyrics] and [original] are read back from the text in the
 * view. So the record has to be filled and marked ready before ShowLyrics, and later changes to
 * record and view show up separately.
 */
#include <gtest/gtest.h>

#include <QTextCursor>

#include "controls/LyricsField.h"
#include "prefs/modPrefs.h"
#include "support/QtGTest.h"

namespace {

// A rendered record: credit present or not, a body with a blank line and text that looks like tokens.
struct Shown {
  LyricsField view;
  explicit Shown(bool withCredit, const QString& title = U("Title & 100%")) {
    Lyrics& l = *view.LyricsData;
    l.Title = title;
    l.Artist = U("Artist&Co");
    l.Credit = withCredit ? U("作詞：A\n作曲：B") : QString();
    // The body holds a blank line and token-like words on purpose: a split at every blank line, or
    // a second expansion, would change it.
    l.LyricsText = U("line1 [source]\n\nline2 [RETURN]");
    l.Source = U("歌ネット");
    l.Ready = true;
    view.ShowLyrics();
  }
  QString Full(const QString& format) const { return view.GetLyricsByFormat(format, true); }
  QString Short(const QString& format) const { return view.GetLyricsByFormat(format, false); }
};

TEST(LyricsTemplates, EveryTokenAloneWithAndWithoutCredit) {
  const QString body = U("line1 [source]\n\nline2 [RETURN]");
  // Without a credit, [original] keeps both separators around the empty part, so four line ends
  // stand between title and body.
  struct Case {
    const char* format;
    QString withCredit, withoutCredit;
  } cases[] = {
      {"[return]", U("\n"), U("\n")},
      {"[original]", U("Title & 100%\n\n作詞：A\n作曲：B\n\n") + body, U("Title & 100%\n\n\n\n") + body},
      {"[title]", U("Title & 100%"), U("Title & 100%")},
      {"[artist]", U("Artist&Co"), U("Artist&Co")},
      {"[credit]", U("作詞：A\n作曲：B"), QString()},
      {"[lyrics]", body, body},
      {"[source]", U("歌ネット"), U("歌ネット")},
      {"[title:ipod]", U("Title %26 100%25"), U("Title %26 100%25")},
      {"[artist:ipod]", U("Artist%26Co"), U("Artist%26Co")},
      {"no tokens", U("no tokens"), U("no tokens")},
  };
  const Shown credited(true), plain(false);
  for (const Case& c : cases) {
    EXPECT_EQ(credited.Full(U(c.format)), c.withCredit) << c.format;
    EXPECT_EQ(plain.Full(U(c.format)), c.withoutCredit) << c.format;
  }
}

TEST(LyricsTemplates, TokensCombinedInAnyLetterCase) {
  const Shown s(true);
  EXPECT_EQ(s.Full(U("[Title] / [ARTIST] ([source])[return][return][lyrics]")),
            U("Title & 100% / Artist&Co (歌ネット)\n\nline1 [source]\n\nline2 [RETURN]"));
  EXPECT_EQ(s.Full(U("[TiTlE][title][return][return]")), U("Title & 100%Title & 100%\n\n"));
  // Letter case does not matter for the :ipod variant either; an unknown name and a token without
  // its closing bracket stay as they are.
  EXPECT_EQ(s.Full(U("[title:IPOD] [unknown] [title")), U("Title %26 100%25 [unknown] [title"));
  EXPECT_EQ(s.Full(modPrefs::kDefaultIpodFormat),
            U("<A HREF=\"song=Title %26 100%25&artist=Artist%26Co&NowPlaying=false\">Title & 100%</A> "
              "<A HREF=\"song=Title %26 100%25\">*</A>\n\n作詞：A\n作曲：B\n\nline1 [source]\n\nline2 [RETURN]"));
}

// Text that came from a page is never read as a token, whichever token inserted it.
TEST(LyricsTemplates, InsertedTextIsNotExpandedAgain) {
  const Shown s(false, U("[artist] %26 [return]"));
  // The ipod form encodes the percent sign too, so a title that already holds "%26" comes out as
  // "%2526".
  EXPECT_EQ(s.Full(U("[title]|[title:ipod]")), U("[artist] %26 [return]|[artist] %2526 [return]"));
  // The title is 21 characters long, so left(21) compares just the part [original] took from it.
  EXPECT_EQ(s.Full(U("[original]")).left(21), U("[artist] %26 [return]"));
  EXPECT_EQ(s.Short(U("[title] - [source]")), U("[artist] %26 [return] - 歌ネット"));
}

TEST(LyricsTemplates, FileNameForm) {
  Shown s(true);
  // Changed after ShowLyrics: the token still gives the new artist, with the tab, CR and LF
  // dropped so that the name stays on one line.
  s.view.LyricsData->Artist = U("A\tB\r\nC");
  EXPECT_EQ(s.Short(U("[artist] - [title]")), U("ABC - Title & 100%"));
  EXPECT_EQ(s.Short(U("[ARTIST]_[source]")), U("ABC_歌ネット"));
  // Only title, artist and source; the rest stays literal, without the template's own line ends.
  EXPECT_EQ(s.Short(U("[lyrics][return][credit][original][title:ipod]\n")),
            U("[lyrics][return][credit][original][title:ipod]"));
}

TEST(LyricsTemplates, UnreadyRecordGivesNothing) {
  Shown s(true);
  s.view.LyricsData->Ready = false;
  for (bool full : {true, false}) {
    EXPECT_EQ(s.view.GetLyricsByFormat(U("[title]"), full), QString());
    // Even a template without tokens gives nothing while the record is not ready.
    EXPECT_EQ(s.view.GetLyricsByFormat(U("plain text"), full), QString());
  }
}

TEST(LyricsTemplates, ViewTextCarriesRulesAndEditsRecordTokensDoNot) {
  LyricsField view;
  Lyrics& l = *view.LyricsData;
  l.Title = U("la");
  l.LyricsText = U("la la");
  l.Ready = true;
  // The rules have to be in place before ShowLyrics, which writes the replaced text into the view.
  // The record keeps "la", and so does [title].
  view.ReplacementRunner =
      std::make_shared<ReplacementRuleRunner>(U(R"([{"source":"la","replacement":"ラ","regex":false}])"));
  view.ShowLyrics();
  EXPECT_EQ(view.GetLyricsByFormat(U("[title]|[lyrics]"), true), U("la|ラ ラ"));

  // The user's corrections go out; cutting the view below two blank-line pairs empties [lyrics].
  QTextCursor c(view.document());
  c.movePosition(QTextCursor::End);
  c.insertText(U("!"));
  EXPECT_EQ(view.GetLyricsByFormat(U("[lyrics]"), true), U("ラ ラ!"));
  // [lyrics] is what follows the second blank-line pair of the view, later pairs included. Here
  // there is one pair, so nothing is left for it, while [original] returns the whole view. The
  // "la" stays unreplaced, as the rules do not run again on reading.
  view.setPlainText(U("la\n\nonly one pair"));
  EXPECT_EQ(view.GetLyricsByFormat(U("[lyrics]"), true), QString());
  EXPECT_EQ(view.GetLyricsByFormat(U("[original]"), true), U("la\n\nonly one pair"));
}

}  // namespace
