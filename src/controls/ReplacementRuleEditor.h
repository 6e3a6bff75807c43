#pragma once

// The dialog in which the user keeps the ordered list of lyrics replacement rules: add, edit in place,
// drag to reorder, remove, and check them on Done. It keeps nothing between openings; its opener hands
// it the rules text and takes the edited text back unless the user cancelled.

#include <QDialog>
#include <optional>

#include "sites/ReplacementRuleRunner.h"

class QLabel;
class QPushButton;
class RuleList;

class ReplacementRuleEditor : public QDialog {
  Q_OBJECT
 public:
  explicit ReplacementRuleEditor(QWidget* parent = nullptr);

  // Replaces the rows by the rules of the text. Throws ReplacementRulesError for a text that cannot be
  // read: before touching the rows when it is not JSON or not a list, else after the rows before the
  // first element that is not a rule.
  void ImportConfig(const QString& rulesText);
  QString ExportConfig() const;
  // True when every row is acceptable; otherwise tells the user about the first that is not, selects
  // it and answers false.
  bool ValidateRule();
  // Shows the dialog modally; returns once Done or Cancel has hidden it.
  void ShowModal();

  bool IsCancelled = false;

  RuleList* RuleListBox() const { return ruleList; }
  QPushButton* AddRuleButton() const { return addButton; }
  QPushButton* RemoveRuleButton() const { return removeButton; }
  QPushButton* DoneButton() const { return doneButton; }
  QPushButton* CancelButton() const { return cancelButton; }
  QLabel* Label1() const { return label; }

  // The preferences window's button: edits `rulesText` in a new editor and answers the new text, or
  // nothing when the user cancelled. A text that cannot be read is logged and the user is told that
  // Done will replace it.
  static std::optional<QString> EditRules(const QString& rulesText, QWidget* parent = nullptr);

  void RuleListBox_Open();
  void RuleListBox_DoubleClick(qint64 row, qint64 column);
  void RuleListBox_CellLostFocus(qint64 row, qint64 column);
  void RuleListBox_Change();
  void AddRuleButton_Action();
  void RemoveRuleButton_Action();
  void DoneButton_Action();
  void CancelButton_Action();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void CreateControls();
  qint64 AddRule(const QString& source, const QString& replacement, bool regex);
  void RemoveRule(qint64 index);

  RuleList* ruleList = nullptr;
  QPushButton* addButton = nullptr;
  QPushButton* removeButton = nullptr;
  QPushButton* doneButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QLabel* label = nullptr;
};
