/*
 * Runs a modal dialog over an ordered table of search text, replacement and regex flag. EditRules
 * is the whole path: it fills the table from the rules text, shows the dialog and serialises the
 * rows unless IsCancelled is set. While the dialog is open the rows of ruleList hold the rules, so
 * the order on screen is the order exported. Done and Cancel end the display by hiding the dialog,
 * and IsCancelled carries the outcome.
 */
#include "controls/ReplacementRuleEditor.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include "controls/ControlLocks.h"
#include "controls/RuleList.h"
#include "platform/DefaultFonts.h"
#include "util/DebugLog.h"
#include "util/modMsg.h"
#include "util/modStr.h"

namespace {

template <class Control>
Control* Make(QWidget* parent, qint64 fontSize) {
  // The parent owns the control and deletes it, so the raw pointers kept by the dialog need no
  // delete.
  auto* c = new Control(parent);
  QFont f(platform::DefaultFont());
  f.setPixelSize(int(fontSize));
  c->setFont(f);
  return c;
}

}  // namespace

ReplacementRuleEditor::ReplacementRuleEditor(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("置換ルールの編集"));
  // CustomizeWindowHint turns off the default title bar controls, leaving just the hints listed
  // here.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
  setSizeGripEnabled(true);
  resize(500, 270);
  setMinimumSize(500, 200);
  setMaximumSize(32000, 32000);
  CreateControls();
}

void ReplacementRuleEditor::CreateControls() {
  // The rectangles below are laid out for this size, the same one the constructor gives the
  // dialog: the list, for example, starts at 46 and is 224 high, ending at 270.
  auto* locks = new ControlLocks(this, QSize(500, 270));
  const Qt::Edges topRight = Qt::TopEdge | Qt::RightEdge;
  const Qt::Edges bottomRight = Qt::BottomEdge | Qt::RightEdge;

  ruleList = Make<RuleList>(this, 10);
  ruleList->setHeaderLabels({QStringLiteral("検索文字列"), QStringLiteral("置換文字列"), QStringLiteral("正規表現")});
  locks->Add(ruleList, QRect(0, 46, 400, 224), Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
  connect(ruleList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
    RuleListBox_DoubleClick(ruleList->indexOfTopLevelItem(item), column);
  });
  connect(ruleList, &RuleList::CellLostFocus, this, &ReplacementRuleEditor::RuleListBox_CellLostFocus);
  connect(ruleList, &QTreeWidget::itemSelectionChanged, this, &ReplacementRuleEditor::RuleListBox_Change);

  const auto button = [this, locks](const QString& caption, QRect design, Qt::Edges locked,
                                    void (ReplacementRuleEditor::*action)()) {
    auto* b = Make<QPushButton>(this, 12);
    b->setText(caption);
    locks->Add(b, design, locked);
    connect(b, &QPushButton::clicked, this, action);
    return b;
  };
  addButton =
      button(QStringLiteral("追加"), QRect(410, 59, 80, 20), topRight, &ReplacementRuleEditor::AddRuleButton_Action);
  removeButton =
      button(QStringLiteral("削除"), QRect(410, 91, 80, 20), topRight, &ReplacementRuleEditor::RemoveRuleButton_Action);
  // No row is selected yet; from here on RuleListBox_Change keeps the button in step with the
  // selection.
  removeButton->setEnabled(false);
  doneButton =
      button(QStringLiteral("完了"), QRect(410, 230, 80, 20), bottomRight, &ReplacementRuleEditor::DoneButton_Action);
  doneButton->setDefault(true);
  cancelButton = button(QStringLiteral("キャンセル"), QRect(410, 198, 80, 20), bottomRight,
                        &ReplacementRuleEditor::CancelButton_Action);

  label = Make<QLabel>(this, 12);
  label->setText(QStringLiteral("指定されたルールの順序で歌詞の置換を行います。"));
  locks->Add(label, QRect(20, 16, 460, 20), Qt::TopEdge | Qt::LeftEdge);

  setTabOrder(ruleList, addButton);
  setTabOrder(addButton, removeButton);
  setTabOrder(removeButton, doneButton);
  setTabOrder(doneButton, cancelButton);
  RuleListBox_Open();
}

void ReplacementRuleEditor::RuleListBox_Open() {
  // A click on a header never reorders the rules.
  ruleList->setSortingEnabled(false);
  ruleList->header()->setSectionsClickable(false);
  ruleList->header()->setSortIndicatorShown(false);
}

qint64 ReplacementRuleEditor::AddRule(const QString& source, const QString& replacement, bool regex) {
  auto* item = new QTreeWidgetItem(QStringList{source, replacement, QString()});
  // ItemIsEditable is left out because RuleList::EditCell grants it for the time of an edit.
  // ItemIsDropEnabled is left out too, so a row is no target for dropping another into it.
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable |
                 Qt::ItemNeverHasChildren);
  ruleList->addTopLevelItem(item);
  const qint64 row = ruleList->RowCount() - 1;
  // The flag is set by row number, so the item has to be in the list first.
  ruleList->SetCellCheck(row, regex);
  return row;
}

void ReplacementRuleEditor::RemoveRule(qint64 index) {
  // takeTopLevelItem hands the item over to the caller, so it must be deleted here; an index out
  // of range gives null, which delete ignores.
  delete ruleList->takeTopLevelItem(int(index));
}

void ReplacementRuleEditor::AddRuleButton_Action() {
  ruleList->EditCell(AddRule(QString(), QString(), false), 0);
}

void ReplacementRuleEditor::RemoveRuleButton_Action() {
  const qint64 row = ruleList->SelectedRow();
  if (row < 0) return;
  RemoveRule(row);
  // Selects the row that moved up into the gap, or the new last one: removing row 2 of 0 to 2
  // selects row 1. Removing the sole row gives -1, which clears the selection.
  ruleList->SelectRow(qMin(row, ruleList->RowCount() - 1));
}

void ReplacementRuleEditor::RuleListBox_Change() {
  removeButton->setEnabled(ruleList->SelectedRow() >= 0);
}

void ReplacementRuleEditor::RuleListBox_DoubleClick(qint64 row, qint64 column) {
  // The check box column has no text; a double click on no cell edits nothing.
  if (row < 0 || column < 0 || column == RuleList::kRegexColumn) return;
  ruleList->EditCell(row, column);
}

void ReplacementRuleEditor::RuleListBox_CellLostFocus(qint64 row, qint64 column) {
  // Takes back the editable flag that EditCell set, once the editor has closed.
  ruleList->SetCellEditable(row, column, false);
}

// Goes through the rows from the top and stops at the first problem, so the user meets one message
// at a time. Messages count rows from 1.
bool ReplacementRuleEditor::ValidateRule() {
  for (qint64 row = 0; row < ruleList->RowCount(); ++row) {
    const QString n = QString::number(row + 1);
    QString problem;
    if (ruleList->Cell(row, 0).isEmpty()) {
      problem = n + QStringLiteral(" 件目のルールに検索文字列が指定されていません。");
    } else if (ruleList->CellCheck(row)) {
      try {
        // A trial run on a dummy text: the result is thrown away, and only the exception for a bad
        // pattern matters. Rows without the regex flag skip this, as their search text is taken
        // literally and need not be a valid pattern.
        modStr::RegExReplace(QStringLiteral("test"), ruleList->Cell(row, 0), ruleList->Cell(row, 1));
      } catch (const modStr::RegExPatternError& e) {
        problem =
            n + QStringLiteral(" 件目のルールの正規表現パターンが不正です。") + modStr::NL + modStr::NL + e.message;
      }
    }
    if (problem.isEmpty()) continue;
    modMsg::SimpleNotification(problem);
    ruleList->SelectRow(row);
    return false;
  }
  return true;
}

void ReplacementRuleEditor::DoneButton_Action() {
  // Text in an open cell editor is not in its row yet; without this step it would be missing from
  // both the check and the export.
  ruleList->FinishEditing();
  if (!ValidateRule()) return;
  IsCancelled = false;
  hide();
}

void ReplacementRuleEditor::CancelButton_Action() {
  IsCancelled = true;
  hide();
}

void ReplacementRuleEditor::reject() {
  // Escape, like the Cancel button.
  CancelButton_Action();
}

// The visibility test keeps a close that arrives after Done from setting IsCancelled back to true.
void ReplacementRuleEditor::closeEvent(QCloseEvent* e) {
  // The dialog has no close button; a close asked for by the window system counts as Cancel.
  if (isVisible()) CancelButton_Action();
  e->accept();
}

void ReplacementRuleEditor::ShowModal() {
  // Only Done keeps the rules; however else the display ends, nothing is taken over.
  IsCancelled = true;
  // Hiding the dialog ends the event loop that exec runs, which is why the button actions need
  // only call hide.
  exec();
}

QString ReplacementRuleEditor::ExportConfig() const {
  QList<ReplacementRule> rules;
  for (qint64 row = 0; row < ruleList->RowCount(); ++row)
    rules.append({ruleList->Cell(row, 0), ruleList->Cell(row, 1), ruleList->CellCheck(row)});
  return modReplacementRules::Serialize(rules);
}

void ReplacementRuleEditor::ImportConfig(const QString& rulesText) {
  // Parsed before the rows are cleared, so a text that fails here leaves the table as it was.
  const QJsonArray elements = modReplacementRules::ParseElements(rulesText);
  ruleList->clear();
  for (qsizetype i = 0; i < elements.size(); ++i) {
    // The second argument counts from 1, as the row numbers in ValidateRule do.
    const ReplacementRule r = modReplacementRules::ParseRule(elements[i], i + 1);
    AddRule(r.source, r.replacement, r.regex);
  }
}

std::optional<QString> ReplacementRuleEditor::EditRules(const QString& rulesText, QWidget* parent) {
  ReplacementRuleEditor editor(parent);
  // A failure does not end the edit: the rows added before the bad element stay and the dialog
  // still opens. With three elements of which the second is bad, one row is shown.
  try {
    editor.ImportConfig(rulesText);
  } catch (const ReplacementRulesError& e) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Failed to parse replacement rules configuration"));
    // Done would silently replace rules that could not be read: say so first.
    modMsg::SimpleError(
        QStringLiteral("保存されている置換ルールを読み込めませんでした"),
        QStringLiteral("読み込めたルールだけを表示します。「完了」を押すと、保存されているルールは"
                       "表示されているルールで置き換えられます。「キャンセル」を押すと、そのまま残ります。") +
            modStr::NL + modStr::NL + e.message);
  }
  editor.ShowModal();
  // No value means cancelled; a table emptied by the user and confirmed with Done still yields a
  // text.
  if (editor.IsCancelled) return std::nullopt;
  return editor.ExportConfig();
}
