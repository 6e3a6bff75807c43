#pragma once

// The rule list of the replacement-rule editor: one row per rule with the source, the replacement and a
// centred check box for the regex flag. Rows are dragged to a new place within the list; text cells
// are edited in place only when the editor opens them, and CellLostFocus reports the end of an edit.

#include <QPointer>
#include <QTreeWidget>

class RuleList : public QTreeWidget {
  Q_OBJECT
 public:
  explicit RuleList(QWidget* parent = nullptr);

  qint64 RowCount() const { return topLevelItemCount(); }
  qint64 SelectedRow() const;  // -1 when none
  void SelectRow(qint64 row);  // -1 selects none
  QString Cell(qint64 row, qint64 column) const;
  bool CellCheck(qint64 row) const;
  void SetCellCheck(qint64 row, bool checked);
  // Opens the text cell for editing in place, or makes it plain again.
  void EditCell(qint64 row, qint64 column);
  void SetCellEditable(qint64 row, qint64 column, bool editable);
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
  // Ends an edit in progress, keeping what was typed.
  void FinishEditing();
  // Moves a row to stand before the row now at `before` (RowCount() for the end).
  void MoveRow(qint64 from, qint64 before);
  // Where a row dropped at `pos` (viewport coordinates) goes: before the row under it, or after it
  // when dropped on its lower half; at the end below the last row.
  qint64 DropRowAt(QPoint pos) const;

  static constexpr int kRegexColumn = 2;

 Q_SIGNALS:
  void CellLostFocus(qint64 row, qint64 column);

 protected:
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void dropEvent(QDropEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void FitColumns();
  QPersistentModelIndex editing;  // the cell being edited
  QPointer<QWidget> openEditor;
};
