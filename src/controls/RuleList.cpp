/*
 * Shows rules as flat rows, two text columns and a check box, and controls how they are edited and
 * moved. EditCell makes a row editable and notes the cell in editing, and the text delegate
 * reports the new widget into openEditor. closeEditor clears both and emits CellLostFocus, on
 * which the owner can withdraw the editable flag. A drop is turned into a MoveRow call in place of
 * Qt's own move, and column widths follow the viewport on every resize.
 */
#include "controls/RuleList.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Draws the regex flag as a check box in the middle of its cell; one click on the box toggles it.
class CentredCheckDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Shared by paint and editorEvent, so the area that takes clicks is the box as drawn. A 14 by 14
  // indicator in a cell centred on (50, 10) has its top left corner at (43, 3).
  static QRect BoxRect(const QStyleOptionViewItem& option) {
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    QStyleOptionButton box;
    const QRect r = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, option.widget);
    return QRect(option.rect.center() - QPoint(r.width() / 2, r.height() / 2), r.size());
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // Without its own indicator and text the style draws just the cell's background and selection;
    // the centred box is then painted on top.
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.text.clear();
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, p, option.widget);
    QStyleOptionViewItem box = option;
    box.rect = BoxRect(option);
    box.state = (option.state & QStyle::State_Enabled) | QStyle::State_Enabled;
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, p, option.widget);
  }

  bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const auto toggle = [&] {
      return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        // A press on the box is claimed but changes nothing yet; the toggle waits for the release,
        // so letting go outside the box leaves the flag alone.
        return BoxRect(option).contains(static_cast<QMouseEvent*>(e)->position().toPoint());
      case QEvent::MouseButtonRelease:
        if (!BoxRect(option).contains(static_cast<QMouseEvent*>(e)->position().toPoint())) return false;
        return toggle();
      case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(e)->key();
        return (key == Qt::Key_Space || key == Qt::Key_Select) && toggle();
      }
      default: return false;
    }
  }
};

// Text cells open with their text selected, so typing replaces it; the list learns which editor is open.
class TextCellDelegate : public QStyledItemDelegate {
 public:
  TextCellDelegate(QObject* parent, std::function<void(QWidget*)> opened)
      : QStyledItemDelegate(parent), opened(std::move(opened)) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Hands the widget to the list, which needs it to commit an edit from outside in
    // FinishEditing.
    opened(editor);
    return editor;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    QStyledItemDelegate::setEditorData(editor, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
  }

 private:
  std::function<void(QWidget*)> opened;
};

}  // namespace

RuleList::RuleList(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(3);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Qt opens no editor by itself on a click or key; edits start from EditCell.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
  setDropIndicatorShown(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  header()->setSectionResizeMode(QHeaderView::Fixed);
  // FitColumns sets all three widths, so neither the user nor the header may change them.
  header()->setStretchLastSection(false);
  // A view does not own its delegates; passing the list as their parent is what gets them deleted.
  setItemDelegate(new TextCellDelegate(this, [this](QWidget* editor) { openEditor = editor; }));
  // A column delegate takes precedence over the general one, so the regex column never gets a text
  // editor.
  setItemDelegateForColumn(kRegexColumn, new CentredCheckDelegate(this));
}

qint64 RuleList::SelectedRow() const {
  const QList<QTreeWidgetItem*> items = selectedItems();
  return items.isEmpty() ? -1 : indexOfTopLevelItem(items.first());
}

void RuleList::SelectRow(qint64 row) {
  // A row out of range, such as -1, gives null and so clears the selection.
  QTreeWidgetItem* item = topLevelItem(int(row));
  if (!item) {
    clearSelection();
    return;
  }
  setCurrentItem(item);
  item->setSelected(true);
}

QString RuleList::Cell(qint64 row, qint64 column) const {
  QTreeWidgetItem* item = topLevelItem(int(row));
  // A row out of range reads as empty text here, and as unchecked in CellCheck.
  return item ? item->text(int(column)) : QString();
}

bool RuleList::CellCheck(qint64 row) const {
  QTreeWidgetItem* item = topLevelItem(int(row));
  return item && item->checkState(kRegexColumn) == Qt::Checked;
}

void RuleList::SetCellCheck(qint64 row, bool checked) {
  if (QTreeWidgetItem* item = topLevelItem(int(row)))
    item->setCheckState(kRegexColumn, checked ? Qt::Checked : Qt::Unchecked);
}

void RuleList::SetCellEditable(qint64 row, qint64, bool editable) {
  // Qt keeps the flag per row; the editor opens one cell at a time.
  QTreeWidgetItem* item = topLevelItem(int(row));
  if (!item) return;
  item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
}

void RuleList::EditCell(qint64 row, qint64 column) {
  QTreeWidgetItem* item = topLevelItem(int(row));
  if (!item || column == kRegexColumn) return;
  // Must come before editItem, since Qt refuses to open an editor on an item without the editable
  // flag.
  SetCellEditable(row, column, true);
  scrollToItem(item);
  // Kept as a persistent index, so it still names the right cell if rows shift during the edit.
  editing = indexFromItem(item, int(column));
  // NoUpdate moves the current cell without changing which row is selected.
  selectionModel()->setCurrentIndex(editing, QItemSelectionModel::NoUpdate);
  editItem(item, int(column));
}

void RuleList::FinishEditing() {
  if (!openEditor) return;
  // Closing an editor does not store its text, so the commit has to come first. The closeEditor
  // override then resets openEditor.
  commitData(openEditor);
  closeEditor(openEditor, QAbstractItemDelegate::NoHint);
}

// `before` is a gap between rows, from 0 above the first to RowCount() below the last. The gaps on
// either side of the moved row would leave it in place, so they return early.
void RuleList::MoveRow(qint64 from, qint64 before) {
  if (from < 0 || from >= RowCount() || before < 0 || before > RowCount()) return;
  if (before == from || before == from + 1) return;
  QTreeWidgetItem* item = takeTopLevelItem(int(from));
  // Taking the row out shifts later ones up by one. Moving row 1 to gap 3 therefore inserts at 2,
  // while moving row 3 to gap 1 inserts at 1.
  insertTopLevelItem(int(before > from ? before - 1 : before), item);
  SelectRow(indexOfTopLevelItem(item));
}

void RuleList::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // The cell is copied and both members are reset before the base call, so an editor opened during
  // that call keeps its place in openEditor. The signal comes last, when the edit is over, and is
  // skipped if the cell no longer exists.
  const QModelIndex index = editing;
  editing = QPersistentModelIndex();
  openEditor = nullptr;
  QTreeWidget::closeEditor(editor, hint);
  if (index.isValid()) Q_EMIT CellLostFocus(index.row(), index.column());
}

qint64 RuleList::DropRowAt(QPoint pos) const {
  QTreeWidgetItem* target = itemAt(pos);
  // Below the last row means the gap at the end.
  if (!target) return RowCount();
  const QRect r = visualItemRect(target);
  // The lower half of a row stands for the gap after it: over row 2, the upper half gives 2 and
  // the lower half 3.
  return indexOfTopLevelItem(target) + (pos.y() >= r.center().y() ? 1 : 0);
}

void RuleList::dropEvent(QDropEvent* e) {
  // Rows move within the list only; a drop never makes a rule the child of another.
  const qint64 from = SelectedRow();
  if (e->source() != this || from < 0) {
    e->ignore();
    return;
  }
  MoveRow(from, DropRowAt(e->position().toPoint()));
  // Moved already: the drag must not remove the source row as a move would.
  e->setDropAction(Qt::CopyAction);
  e->accept();
}

void RuleList::mousePressEvent(QMouseEvent* e) {
  // A press on the empty area deselects, and the selection change lets the owner disable what
  // needs a row.
  if (!itemAt(e->position().toPoint())) {
    clearSelection();
    setCurrentItem(nullptr);
  }
  QTreeWidget::mousePressEvent(e);
}

void RuleList::resizeEvent(QResizeEvent* e) {
  QTreeWidget::resizeEvent(e);
  FitColumns();
}

void RuleList::FitColumns() {
  const int w = viewport()->width();
  setColumnWidth(0, w * 42 / 100);
  setColumnWidth(1, w * 42 / 100);
  // The last column takes what integer division leaves, so the widths add up to the viewport: 333
  // pixels split into 139, 139 and 55.
  setColumnWidth(2, w - 2 * (w * 42 / 100));
}
