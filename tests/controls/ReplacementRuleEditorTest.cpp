/*
 * Drives the replacement rule editor as a user would, with clicks, double clicks and keys, and
 * checks the rules it gives back as JSON text. ImportConfig turns that text into rows of a
 * RuleList, the buttons and cells change the rows, and ExportConfig writes them out in their
 * order. Done checks the rows and hides the window only if all pass; Cancel leaves without a
 * check. The last two tests go through EditRules, which blocks until the editor closes, so their
 * actions are queued beforehand with WhenEditorShows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ContextMenuDriver.h"
#include "app/App.h"
#include "controls/ReplacementRuleEditor.h"
#include "controls/RuleList.h"
#include "support/DialogScript.h"
#include "support/QtGTest.h"

namespace {

// Serializes a list of one rule and cuts off its brackets, leaving the bare object. The expected
// texts thus share their escaping and key order with the serializer and can be compared with an
// export character by character.
QString Rule(const char* source, const char* replacement, bool regex) {
  return modReplacementRules::Serialize({{U(source), U(replacement), regex}}).mid(1).chopped(1);
}
// Takes any element texts, so a test can slip in one that is no rule, such as "[1]".
QString Rules(const QStringList& rules) {
  return u'[' + rules.join(u',') + u']';
}

// The middle of a cell of the list, in the list's viewport.
QPoint CellCentre(RuleList* list, int row, int column) {
  return list->visualRect(list->model()->index(row, column)).center();
}

// A real double click: a click, then the second press that Qt reports as a double click.
void DoubleClick(QWidget* viewport, QPoint at) {
  QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

void Press(QPushButton* b) {
  QTest::mouseClick(b, Qt::LeftButton);
}

TEST(ReplacementRuleEditor, BuiltEmptyWithItsControlsAnchored) {
  ReplacementRuleEditor editor;
  EXPECT_EQ(editor.windowTitle(), U("置換ルールの編集"));
  EXPECT_EQ(editor.RuleListBox()->RowCount(), 0);
  EXPECT_FALSE(editor.RemoveRuleButton()->isEnabled());
  EXPECT_FALSE(editor.IsCancelled);
  EXPECT_TRUE(editor.DoneButton()->isDefault());
  // No close button in the title bar: the editor is left by Done, Cancel or the keyboard.
  EXPECT_FALSE(editor.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(editor.minimumSize(), QSize(500, 200));
  EXPECT_EQ(editor.Label1()->text(), U("指定されたルールの順序で歌詞の置換を行います。"));
  EXPECT_EQ(editor.Label1()->font().pixelSize(), 12);
  EXPECT_EQ(editor.RuleListBox()->font().pixelSize(), 10);
  EXPECT_EQ(editor.RuleListBox()->geometry(), QRect(0, 46, 400, 224));
  EXPECT_EQ(editor.AddRuleButton()->geometry(), QRect(410, 59, 80, 20));
  EXPECT_EQ(editor.CancelButton()->geometry(), QRect(410, 198, 80, 20));
  EXPECT_EQ(editor.DoneButton()->geometry(), QRect(410, 230, 80, 20));

  editor.resize(700, 400);
  // Qt holds back the resize event of a hidden widget until it is shown, so the new geometry can
  // be read only after this.
  editor.show();
  // The list keeps 100 px free on its right and reaches the bottom: 700 - 100 = 600 wide, 400 - 46
  // = 354 high. The buttons keep their distance to the right edge, 700 - 90 = 610, and Done also
  // to the bottom, 400 - 40 = 360.
  EXPECT_EQ(editor.RuleListBox()->geometry(), QRect(0, 46, 600, 354));
  EXPECT_EQ(editor.RemoveRuleButton()->geometry(), QRect(610, 91, 80, 20));
  EXPECT_EQ(editor.DoneButton()->geometry(), QRect(610, 360, 80, 20));
  EXPECT_EQ(editor.Label1()->geometry(), QRect(20, 16, 460, 20));
  const int w = editor.RuleListBox()->viewport()->width();
  // Integer division rounds down: a viewport 598 px wide gives 25116 / 100 = 251.
  EXPECT_EQ(editor.RuleListBox()->columnWidth(0), w * 42 / 100);
  EXPECT_EQ(editor.RuleListBox()->header()->sectionResizeMode(0), QHeaderView::Fixed);
}

TEST(ReplacementRuleEditor, ImportAndExportKeepRulesOrderTextsAndFlags) {
  ReplacementRuleEditor editor;
  // An empty object and blank text count as no rules; an object with content is refused, as the
  // next test shows.
  for (const QString& empty : {U("[]"), U("{}"), U(""), U(" \n")}) {
    editor.ImportConfig(empty);
    EXPECT_EQ(editor.RuleListBox()->RowCount(), 0);
    EXPECT_EQ(editor.ExportConfig(), U("[]"));
  }
  const QString text = Rules({Rule("(\\d+)番", "第$1番", true), Rule("「", "『", false), Rule(" ", "", false)});
  editor.ImportConfig(text);
  EXPECT_EQ(editor.RuleListBox()->RowCount(), 3);
  // Importing selects no row.
  EXPECT_EQ(editor.RuleListBox()->SelectedRow(), -1);
  // Column 0 holds the source and column 1 the replacement; the flag is read by row through
  // CellCheck.
  EXPECT_EQ(editor.RuleListBox()->Cell(1, 1), U("『"));
  EXPECT_TRUE(editor.RuleListBox()->CellCheck(0));
  EXPECT_EQ(editor.ExportConfig(), text);
}

TEST(ReplacementRuleEditor, ImportOfUnreadableTextsFails) {
  ReplacementRuleEditor editor;
  // One row to begin with, so that a failed import which cleared the list would be noticed.
  editor.ImportConfig(Rules({Rule("a", "b", false)}));
  // Not JSON, or not a list: the rows stay untouched.
  EXPECT_THROW(editor.ImportConfig(U("[{")), ReplacementRulesError);
  EXPECT_THROW(editor.ImportConfig(U(R"({"source":"x"})")), ReplacementRulesError);
  EXPECT_EQ(editor.RuleListBox()->RowCount(), 1);
  // An element that is no rule: the rows before it stay.
  EXPECT_THROW(editor.ImportConfig(Rules({Rule("x", "y", true), U("[1]"), Rule("z", "", false)})),
               ReplacementRulesError);
  // The old row "a" is gone, since the text was a readable list. Rows are then added one by one
  // until the bad element, so "z" is never reached.
  EXPECT_EQ(editor.ExportConfig(), Rules({Rule("x", "y", true)}));
}

TEST(ReplacementRuleEditor, AddOpensTheNewSourceCellAndTypedTextIsKept) {
  ReplacementRuleEditor editor;
  ShowActive(&editor);
  Press(editor.AddRuleButton());
  RuleList* list = editor.RuleListBox();
  ASSERT_EQ(list->RowCount(), 1);
  EXPECT_TRUE(list->IsEditing());
  EXPECT_EQ(list->currentIndex().column(), 0);
  // The line edit exists only while a cell is being edited, so it is looked up after the click on
  // Add.
  auto* cellEditor = list->findChild<QLineEdit*>();
  ASSERT_NE(cellEditor, nullptr);
  QTest::keyClicks(cellEditor, U("Verse"));
  // Done ends the edit in progress before checking and taking the rows.
  Press(editor.DoneButton());
  EXPECT_FALSE(editor.isVisible());
  EXPECT_FALSE(editor.IsCancelled);
  EXPECT_EQ(editor.ExportConfig(), Rules({Rule("Verse", "", false)}));
  // Cells are editable only during an edit; the flag is gone once Done has ended it.
  EXPECT_FALSE(list->model()->flags(list->model()->index(0, 0)) & Qt::ItemIsEditable);
}

TEST(ReplacementRuleEditor, DoneReportsTheFirstFailingRowOnly) {
  testsupport::DialogScript dialogs;
  ReplacementRuleEditor editor;
  // Row 2 lacks a source and row 4 has a broken regex. Row 3 is valid, as a single space is a
  // pattern, and so is row 5, where "(" is plain text.
  editor.ImportConfig(Rules(
      {Rule("ok", "", false), Rule("", "x", false), Rule(" ", "", true), Rule("(", "", true), Rule("(", "", false)}));
  editor.show();
  // Set before the click, because the message comes up while the click is being handled.
  dialogs.Expect(U("2 件目のルールに検索文字列が指定されていません。"));
  Press(editor.DoneButton());
  EXPECT_TRUE(editor.isVisible());
  // Messages count rows from 1, the list from 0: rule 2 is row 1, and Done leaves it selected.
  EXPECT_EQ(editor.RuleListBox()->SelectedRow(), 1);
  EXPECT_TRUE(editor.RemoveRuleButton()->isEnabled());

  // The regex "(" moves from row index 3 to 2, so the next message names rule 3.
  Press(editor.RemoveRuleButton());  // the mended row goes; the regex "(" now comes first
  dialogs.Expect(U("3 件目のルールの正規表現パターンが不正です。"));
  Press(editor.DoneButton());
  EXPECT_EQ(editor.RuleListBox()->SelectedRow(), 2);
  const QString shown = dialogs.Shown().last().message;
  EXPECT_TRUE(shown.startsWith(U("3 件目のルールの正規表現パターンが不正です。\n\n"))) << shown.toStdString();
  // Some reason follows the blank line; its wording is left open.
  EXPECT_GT(shown.size(), U("3 件目のルールの正規表現パターンが不正です。\n\n").size());

  // The same pattern as a plain rule is fine.
  editor.RuleListBox()->SetCellCheck(2, false);
  Press(editor.DoneButton());
  EXPECT_FALSE(editor.isVisible());
  // Still two messages: the last Done raised none.
  EXPECT_EQ(dialogs.Shown().size(), 2);
}

TEST(ReplacementRuleEditor, RemoveSelectsTheRowThatTakesThePlace) {
  ReplacementRuleEditor editor;
  editor.ImportConfig(Rules({Rule("a", "", false), Rule("b", "", false), Rule("c", "", false)}));
  RuleList* list = editor.RuleListBox();
  Press(editor.RemoveRuleButton());  // nothing selected: nothing happens
  EXPECT_EQ(list->RowCount(), 3);
  list->SelectRow(1);
  // "c" moves up into the place of "b" and is selected there.
  Press(editor.RemoveRuleButton());
  EXPECT_EQ(list->SelectedRow(), 1);
  EXPECT_EQ(list->Cell(1, 0), U("c"));
  // The last row has no successor, so the selection falls back to the row above.
  Press(editor.RemoveRuleButton());
  EXPECT_EQ(list->SelectedRow(), 0);
  EXPECT_EQ(list->Cell(0, 0), U("a"));
  Press(editor.RemoveRuleButton());
  EXPECT_EQ(list->RowCount(), 0);
  EXPECT_EQ(list->SelectedRow(), -1);
  EXPECT_FALSE(editor.RemoveRuleButton()->isEnabled());
}

TEST(ReplacementRuleEditor, DoubleClickEditsTextCellsOnlyAndAClickTogglesTheFlag) {
  ReplacementRuleEditor editor;
  editor.ImportConfig(Rules({Rule("a", "b", false)}));
  ShowActive(&editor);
  RuleList* list = editor.RuleListBox();
  // A single click on column 2 flips the flag, and a second one flips it back.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(list, 0, 2));
  EXPECT_TRUE(list->CellCheck(0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(list, 0, 2));
  EXPECT_FALSE(list->CellCheck(0));
  DoubleClick(list->viewport(), CellCentre(list, 0, 2));
  EXPECT_FALSE(list->IsEditing());

  DoubleClick(list->viewport(), CellCentre(list, 0, 1));
  EXPECT_TRUE(list->IsEditing());
  EXPECT_EQ(list->currentIndex().column(), 1);
  auto* cellEditor = list->findChild<QLineEdit*>();
  ASSERT_NE(cellEditor, nullptr);
  // The opened cell has its whole text selected, so typing "B2" replaces "b" instead of adding to
  // it.
  EXPECT_EQ(cellEditor->selectedText(), U("b"));
  QTest::keyClicks(cellEditor, U("B2"));
  QTest::keyClick(cellEditor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the delegate stores the text from the event loop
  EXPECT_EQ(list->Cell(0, 1), U("B2"));
  // Plain again once the edit has ended.
  EXPECT_FALSE(list->model()->flags(list->model()->index(0, 1)) & Qt::ItemIsEditable);
  // Below the last row there is no cell.
  DoubleClick(list->viewport(), QPoint(20, list->viewport()->height() - 5));
  EXPECT_FALSE(list->IsEditing());
}

TEST(ReplacementRuleEditor, DraggedRowsChangeTheOrderHeadersDoNot) {
  ReplacementRuleEditor editor;
  editor.ImportConfig(Rules({Rule("1", "", false), Rule("2", "", false), Rule("3", "", true)}));
  editor.show();
  RuleList* list = editor.RuleListBox();
  // A click on the header must not sort, because the order of the rows is the order in which they
  // are applied.
  QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
  EXPECT_EQ(list->Cell(0, 0), U("1"));

  // Rows are dragged within the list and never become drop targets themselves.
  EXPECT_EQ(list->dragDropMode(), QAbstractItemView::InternalMove);
  EXPECT_TRUE(list->model()->flags(list->model()->index(0, 0)) & Qt::ItemIsDragEnabled);
  EXPECT_FALSE(list->model()->flags(list->model()->index(0, 0)) & Qt::ItemIsDropEnabled);
  // Row 3 dropped onto the upper half of row 1.
  const QRect first = list->visualRect(list->model()->index(0, 0));
  // DropRowAt returns the gap a row would go into: 0 before the first row, 1 below its middle, and
  // 3, the row count, below the last row.
  EXPECT_EQ(list->DropRowAt(first.topLeft() + QPoint(5, 1)), 0);
  EXPECT_EQ(list->DropRowAt(first.bottomLeft() + QPoint(5, -1)), 1);
  EXPECT_EQ(list->DropRowAt(QPoint(5, list->viewport()->height() - 2)), 3);
  list->MoveRow(2, 0);
  EXPECT_EQ(editor.ExportConfig(), Rules({Rule("3", "", true), Rule("1", "", false), Rule("2", "", false)}));
  // The selection follows the moved row to its new place.
  EXPECT_EQ(list->SelectedRow(), 0);
  // The target counts gaps as they are before the row is taken out, so 3 means behind the last
  // row, and the moved row ends at index 2.
  list->MoveRow(0, 3);
  EXPECT_EQ(editor.ExportConfig(), Rules({Rule("1", "", false), Rule("2", "", false), Rule("3", "", true)}));
}

// Acts on the editor once it is shown modally; closes it if that never happens.
void WhenEditorShows(std::function<void(ReplacementRuleEditor&)> act) {
  // On the heap because this function returns before the editor opens; the timer deletes itself
  // when done.
  auto* poll = new QTimer;
  // Shared, since the lambda holding the count is copied into the connection.
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, act] {
    // Another modal widget, such as a message box, gives null here, and the wait goes on.
    auto* editor = qobject_cast<ReplacementRuleEditor*>(QApplication::activeModalWidget());
    if (editor) act(*editor);
    // Ticks count only while no editor is found; at 10 ms each the polling gives up after about 5
    // seconds.
    if (editor || ++*tries > 500) {
      // If act left the editor open, hiding it ends the modal loop, so EditRules returns and the
      // test cannot hang.
      if (editor && editor->isVisible()) editor->hide();
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(10);
}

TEST(ReplacementRuleEditor, OpenerTakesTheRulesBackOnlyAfterDone) {
  const QString stored = Rules({Rule("a", "b", false)});
  // Has to come before EditRules, which does not return until the editor is closed.
  WhenEditorShows([](ReplacementRuleEditor& e) {
    e.RuleListBox()->SelectRow(0);
    Press(e.RemoveRuleButton());
    Press(e.AddRuleButton());  // invalid, but cancelled
    // The new row has no source, which Done would refuse; Cancel does not look at the rows.
    Press(e.CancelButton());
  });
  // nullopt tells the caller to keep the stored rules, unlike "[]", which would be an empty list.
  EXPECT_EQ(ReplacementRuleEditor::EditRules(stored), std::nullopt);

  WhenEditorShows([](ReplacementRuleEditor& e) {
    e.RuleListBox()->SetCellCheck(0, true);
    // Return triggers the default button, Done.
    QTest::keyClick(&e, Qt::Key_Return);
  });
  EXPECT_EQ(ReplacementRuleEditor::EditRules(stored), Rules({Rule("a", "b", true)}));

  WhenEditorShows([](ReplacementRuleEditor& e) { QTest::keyClick(&e, Qt::Key_Escape); });
  EXPECT_EQ(ReplacementRuleEditor::EditRules(stored), std::nullopt);
}

TEST(ReplacementRuleEditor, OpenerSaysSoWhenTheStoredRulesCannotBeRead) {
  testsupport::DialogScript dialogs;
  // The buffer is shared by the whole program; emptying it ensures that the error found below
  // comes from this test.
  App::DebugEventBuffer.clear();
  dialogs.Expect(U("保存されている置換ルールを読み込めませんでした"));
  // Starts at -1, so the check below fails if the editor never showed up.
  qint64 rowsShown = -1;
  WhenEditorShows([&rowsShown](ReplacementRuleEditor& e) {
    rowsShown = e.RuleListBox()->RowCount();
    Press(e.DoneButton());
  });
  // "[]" as an element is no rule, so the import stops behind "keep". Done then returns that one
  // row as the new rules.
  EXPECT_EQ(ReplacementRuleEditor::EditRules(Rules({Rule("keep", "", false), U("[]")})),
            Rules({Rule("keep", "", false)}));
  EXPECT_EQ(rowsShown, 1);
  EXPECT_TRUE(App::DebugEventBuffer.contains(U("Error: Failed to parse replacement rules configuration")));
  EXPECT_TRUE(dialogs.Shown().at(0).Text().contains(U("「完了」を押すと")));

  dialogs.Expect(U("保存されている置換ルールを読み込めませんでした"));
  WhenEditorShows([](ReplacementRuleEditor& e) { Press(e.CancelButton()); });
  // Text that is not JSON still opens the editor after the message, and Cancel leaves the stored
  // text alone.
  EXPECT_EQ(ReplacementRuleEditor::EditRules(U("not json")), std::nullopt);
}

}  // namespace
