#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>

#include "app/App.h"
#include "controls/LyricsField.h"
#include "prefs/modPrefs.h"
#include "sites/LyricsFormat.h"
#include "sites/ReplacementRuleRunner.h"
#include "support/DialogScript.h"
#include "support/FreshState.h"
#include "support/QtGTest.h"

namespace {

// The preferences the view reads, as start-up leaves them; put back after each test.
class LyricsFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetPrefsAndLog(testsupport::PrefDefaults::Static);
    modPrefs::view_font = App::DefaultFontModern();
    modPrefs::view_fontSize = 12;
  }
  void TearDown() override { modPrefs::ResetToStaticDefaults(); }

  static void Fill(Lyrics& l, const QString& title, const QString& credit, const QString& body) {
    l.Title = title;
    l.Credit = credit;
    l.LyricsText = body;
    l.Ready = true;
  }

  static QTextCharFormat FormatAt(const LyricsField& view, int position) {
    QTextCursor c(view.document());
    c.setPosition(position + 1);  // the format of the character before the cursor
    return c.charFormat();
  }
};

TEST_F(LyricsFieldTest, RendersTitleCreditAndBodyInTheirFixedShape) {
  LyricsField view;
  EXPECT_FALSE(view.LyricsData->Ready);
  EXPECT_EQ(view.LyricsData->Language, U("Japanese"));
  QSignalSpy shown(&view, &LyricsField::LyricsShown);

  Fill(*view.LyricsData, U("夜に駆ける"), U("作詞：Ayase\n作曲：Ayase"), U("沈むように\n\n溶けてゆくように"));
  view.ShowLyrics();
  EXPECT_EQ(view.toPlainText(), view.GetText());
  EXPECT_FALSE(view.IsReshaped());
  EXPECT_FALSE(view.isReadOnly());
  EXPECT_EQ(view.GetText(), U("夜に駆ける\n\n作詞：Ayase\n作曲：Ayase\n\n沈むように\n\n溶けてゆくように"));
  EXPECT_EQ(shown.count(), 1);

  Fill(*view.LyricsData, U("Title"), QString(), U("body"));
  view.ShowLyrics();
  EXPECT_EQ(view.GetText(), U("Title\n\n\n\nbody"));

  Fill(*view.LyricsData, QString(), QString(), U("body"));
  view.ShowLyrics();
  EXPECT_EQ(view.GetText(), U("\n\n\n\nbody"));
  EXPECT_NE(FormatAt(view, 4).fontWeight(), QFont::Bold);
  EXPECT_EQ(shown.count(), 3);
}

TEST_F(LyricsFieldTest, TitleIsBoldAndHalfAgainAsLarge) {
  modPrefs::view_fontSize = 13;
  LyricsField view;
  Fill(*view.LyricsData, U("紅蓮華"), U("作詞：LiSA"), U("強くなれる理由を知った"));
  view.ShowLyrics();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(FormatAt(view, i).fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(view.PixelsForPoints(FormatAt(view, i).fontPointSize()), 19.5);
  }
  const QTextCharFormat rest = FormatAt(view, 6);
  EXPECT_NE(rest.fontWeight(), QFont::Bold);
  EXPECT_DOUBLE_EQ(view.PixelsForPoints(rest.fontPointSize()), 13);
  EXPECT_EQ(rest.fontFamilies().toStringList(), QStringList{App::DefaultFontModern()});
  EXPECT_EQ(rest.foreground().color(), QColor(51, 51, 51));
  // The whole view's size, set by the apply step, keeps the title larger.
  view.SetTextSize(10);
  EXPECT_DOUBLE_EQ(view.PixelsForPoints(FormatAt(view, 0).fontPointSize()), 15);
  EXPECT_DOUBLE_EQ(view.PixelsForPoints(FormatAt(view, 6).fontPointSize()), 10);
  view.SetTextFont(App::DefaultFontFixedWidth());
  EXPECT_EQ(FormatAt(view, 6).fontFamilies().toStringList(), QStringList{App::DefaultFontFixedWidth()});
  EXPECT_EQ(FormatAt(view, 0).fontWeight(), QFont::Bold);
}

TEST_F(LyricsFieldTest, AlignmentLineSpacingAndColour) {
  struct Case {
    bool centering, fixedWidth;
    Qt::Alignment expected;
  } cases[] = {{true, false, Qt::AlignHCenter}, {true, true, Qt::AlignLeft}, {false, false, Qt::AlignLeft}};
  for (const Case& c : cases) {
    modPrefs::view_centering = c.centering;
    LyricsField view;
    Fill(*view.LyricsData, U("t"), U("c"), U("b1\nb2"));
    view.LyricsData->FixedWidth = c.fixedWidth;
    view.ShowLyrics();
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
      EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, c.expected);
      EXPECT_EQ(b.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
      EXPECT_DOUBLE_EQ(b.blockFormat().lineHeight(), 130);
    }
  }
  // The dark appearance draws the complement of the chosen colour.
  const QPalette light = QApplication::palette();
  QPalette dark = light;
  dark.setColor(QPalette::Window, QColor(30, 30, 30));
  QApplication::setPalette(dark);
  LyricsField view;
  Fill(*view.LyricsData, U("t"), U("c"), U("b"));
  view.ShowLyrics();
  QApplication::setPalette(light);
  EXPECT_EQ(FormatAt(view, 5).foreground().color(), QColor(204, 204, 204));
}

TEST_F(LyricsFieldTest, RecordNotReadyLeavesTheViewAsItWas) {
  LyricsField view;
  Fill(*view.LyricsData, U("t"), U("c"), U("b"));
  view.ShowLyrics();
  QSignalSpy shown(&view, &LyricsField::LyricsShown);
  view.LyricsData->Reset();
  view.LyricsData->Title = U("new");
  view.ShowLyrics();
  EXPECT_EQ(view.GetText(), U("t\n\nc\n\nb"));
  EXPECT_EQ(shown.count(), 0);
  EXPECT_EQ(App::DebugEventBuffer, QStringList{U("Error: ShowLyrics: data is not ready")});
}

// Done at idle before any lyrics come, and again with lyrics on display: the view keeps its text, its
// formats and its undo history, and reports no rendering.
TEST_F(LyricsFieldTest, PreparingTheFontsLeavesTheViewAsItWas) {
  LyricsField view;
  QSignalSpy shown(&view, &LyricsField::LyricsShown);
  view.PrepareFonts();
  EXPECT_TRUE(view.toPlainText().isEmpty());
  EXPECT_FALSE(view.document()->isUndoAvailable());

  Fill(*view.LyricsData, U("夜に駆ける"), U("作詞：Ayase"), U("沈むように"));
  view.ShowLyrics();
  const QString html = view.toHtml();
  const bool undo = view.document()->isUndoAvailable();
  view.document()->setModified(false);
  view.PrepareFonts();
  EXPECT_EQ(view.toHtml(), html);
  EXPECT_EQ(view.document()->isUndoAvailable(), undo);
  EXPECT_FALSE(view.document()->isModified());
  EXPECT_EQ(shown.count(), 1);
}

TEST_F(LyricsFieldTest, RulesReplaceOnlyTheMainViewsBody) {
  LyricsField main, floating;
  Fill(*main.LyricsData, U("Chorus title"), U("Chorus credit"), U("Chorus\nchorus"));
  main.ReplacementRunner =
      std::make_shared<ReplacementRuleRunner>(U(R"([{"source":"chorus","replacement":"サビ","regex":false}])"));
  floating.LyricsData = main.LyricsData;  // the same record, no rules
  main.ShowLyrics();
  floating.ShowLyrics();
  EXPECT_EQ(main.GetText(), U("Chorus title\n\nChorus credit\n\nサビ\nサビ"));
  EXPECT_EQ(floating.GetText(), U("Chorus title\n\nChorus credit\n\nChorus\nchorus"));
  main.ReplacementRunner.reset();
  main.ShowLyrics();
  EXPECT_EQ(main.GetText(), floating.GetText());
}

TEST_F(LyricsFieldTest, FailingRuleIsReportedAtEveryRenderingAndTheBodyShownUnreplaced) {
  testsupport::DialogScript dialogs;
  LyricsField view;
  QSignalSpy shown(&view, &LyricsField::LyricsShown);
  Fill(*view.LyricsData, U("t"), U("c"), U("abc"));
  view.ReplacementRunner = std::make_shared<ReplacementRuleRunner>(
      U(R"([{"source":"a","replacement":"x","regex":false},{"source":"(b","replacement":"y","regex":true}])"));
  for (int i = 1; i <= 2; ++i) {
    dialogs.Expect(U("置換ルールの実行中にエラーが発生しました"));
    view.ShowLyrics();
    EXPECT_EQ(view.GetText(), U("t\n\nc\n\nabc"));
    EXPECT_EQ(shown.count(), i);
    EXPECT_EQ(FormatAt(view, 0).fontWeight(), QFont::Bold);
  }
  const QString explanation = dialogs.Shown().at(0).message;
  EXPECT_TRUE(explanation.contains(U("置換ルールが正しく設定されていることを環境設定画面で確認してください。missing")))
      << explanation.toStdString();
}

TEST_F(LyricsFieldTest, GetTextReadsTheUsersEditsWithUniformLineEnds) {
  LyricsField view;
  Fill(*view.LyricsData, U("t"), U("c"), U("b"));
  view.ShowLyrics();
  QTextCursor c(view.document());
  c.movePosition(QTextCursor::End);
  c.insertText(U("\r\nadded\rline"));
  EXPECT_EQ(view.GetText(), U("t\n\nc\n\nb\nadded\nline"));
}
// What a finished download's actions take from the record itself is what the user's commands take from
// the view right after it rendered the record: line ends of every kind, the characters a text document
// makes line ends or blanks of, a text too long to show whole and a paragraph laid out in pieces, with
// the replacement rules and without, and every token of the player's template.
TEST_F(LyricsFieldTest, RightAfterARenderingTheViewsTextIsTheRecordsWholeText) {
  const auto rules = std::make_shared<ReplacementRuleRunner>(U(
      R"j([{"source":"b","replacement":"B\r\nb","regex":false},{"source":"(x+)","replacement":"<$1>","regex":true}])j"));
  const QStringList bodies = {
      U("line\r\nend\rcr\nlf"),
      U("no\u00a0break, line\u2028sep, para\u2029sep, frames\ufdd0and\ufdd1ends"),
      U("tab\tobject\ufffcword 𠮷 e\u0302 xxx b"),
      QString(40 * 1024, u'x'),
      QString(3000, u'b') + U("\u00a0\u2028end"),
      QString(),
  };
  for (const bool withRules : {false, true}) {
    for (const QString& body : bodies) {
      SCOPED_TRACE(body.left(40).toStdString());
      LyricsField view;
      if (withRules) view.ReplacementRunner = rules;
      Fill(*view.LyricsData, U("Title\u00a0one\r\n"), U("作詞\u3000a\rb"), body);
      view.LyricsData->Artist = U("Art&ist%");
      view.LyricsData->Source = U("歌ネット");
      view.ShowLyrics();
      const QString whole = LyricsFormat::Whole(
          *view.LyricsData, ReplacementRuleRunner::Applied(view.ReplacementRunner.get(), body, false));
      EXPECT_EQ(view.GetText(), whole);
      for (const QString& format : {U("[lyrics]"), U("[original]"), U("[TITLE]/[artist]/[credit]/[source][return]"),
                                    U("[title:ipod]&[artist:ipod]")})
        EXPECT_EQ(view.GetLyricsByFormat(format, true), LyricsFormat::Expand(format, *view.LyricsData, whole));
      EXPECT_EQ(view.GetLyricsByFormat(U("[artist] - [title]"), false),
                LyricsFormat::ExpandName(U("[artist] - [title]"), *view.LyricsData));
    }
  }
}

// Paragraphs too long to lay out in one go: a word of a million letters (with characters outside the
// basic plane and combining marks, which no added line end may split), Japanese with no line end,
// and words. Both views show them in pieces; the outputs and a copy take the text as it came.
TEST_F(LyricsFieldTest, ALongParagraphIsLaidOutInPiecesWhileTheOutputsAndACopyTakeItAsItCame) {
  QString word;
  while (word.size() < 1024 * 1024) word += U("ab𠮷c\u0302xyz");
  QString japanese;
  while (japanese.size() < 5000) japanese += U("夜に駆ける沈むように溶けてゆくように");
  QString words;
  while (words.size() < 5000) words += U("words without end ");
  for (const QString& body : {word, japanese, words}) {
    LyricsField main, floating;
    floating.setReadOnly(true);
    floating.LyricsData = main.LyricsData;
    Fill(*main.LyricsData, U("Title"), U("Credit"), body);
    main.ShowLyrics();
    floating.ShowLyrics();
    const QString whole = U("Title\n\nCredit\n\n") + body;
    for (LyricsField* view : {&main, &floating}) {
      EXPECT_TRUE(view->IsReshaped());
      EXPECT_TRUE(view->isReadOnly());
      int longest = 0;
      for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) longest = qMax(longest, b.length() - 1);
      EXPECT_LE(longest, LyricsField::kLaidOutParagraph + 2);  // + a character that is not split
      EXPECT_EQ(view->GetText(), whole);
      EXPECT_EQ(view->GetLyricsByFormat(U("[lyrics]"), true), body);
      EXPECT_EQ(FormatAt(*view, 0).fontWeight(), QFont::Bold);
      EXPECT_NE(FormatAt(*view, 6).fontWeight(), QFont::Bold);

      // A selection from the start copies the text as it came, without the line ends added.
      QTextCursor c(view->document());
      c.setPosition(3000, QTextCursor::KeepAnchor);
      view->setTextCursor(c);
      view->copy();
      const QString copied = QGuiApplication::clipboard()->text();
      EXPECT_GT(copied.size(), 2990);
      EXPECT_TRUE(whole.startsWith(copied)) << copied.left(80).toStdString();
    }
    EXPECT_EQ(main.IsCut(), body.size() > LyricsField::kShownCharacters);
  }
  // The next record of ordinary lyrics is shown as it is, and the view takes typing again.
  LyricsField view;
  Fill(*view.LyricsData, U("t"), U("c"), word);
  view.ShowLyrics();
  Fill(*view.LyricsData, U("t"), U("c"), U("b"));
  view.ShowLyrics();
  EXPECT_FALSE(view.IsReshaped());
  EXPECT_FALSE(view.isReadOnly());
  EXPECT_EQ(view.toPlainText(), U("t\n\nc\n\nb"));
}

TEST_F(LyricsFieldTest, ApplyingWhatTheTextAlreadyHasLeavesItAloneAndAChangeOrAnotherEditAppliesAgain) {
  modPrefs::view_centering = true;
  LyricsField view;
  Fill(*view.LyricsData, U("t"), U("c"), U("b1\nb2"));
  view.ShowLyrics();
  const QColor colour = FormatAt(view, 6).foreground().color();
  QSignalSpy edits(view.document(), &QTextDocument::contentsChange);
  view.SetTextFont(modPrefs::view_font);
  view.SetTextAlignment(Qt::AlignHCenter);
  view.SetTextColor(colour);
  EXPECT_EQ(edits.count(), 0);

  view.SetTextColor(QColor(Qt::red));
  view.SetTextAlignment(Qt::AlignLeft);
  EXPECT_GT(edits.count(), 0);
  EXPECT_EQ(FormatAt(view, 6).foreground().color(), QColor(Qt::red));
  EXPECT_EQ(view.document()->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

  // Text put in by another hand has none of those formats: the same values apply to it again.
  view.SetTextAlignment(Qt::AlignHCenter);
  view.setPlainText(U("one\ntwo"));
  view.SetTextColor(QColor(Qt::red));
  view.SetTextAlignment(Qt::AlignHCenter);
  EXPECT_EQ(FormatAt(view, 5).foreground().color(), QColor(Qt::red));
  for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

}  // namespace
