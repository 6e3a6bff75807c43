#pragma once

// The rows of the search window's result list: copies of the texts of the hits that passed the
// filters, nine cells each, kept in order of arrival and shown in the order of the sort column (rows
// with equal keys in order of arrival). A page of rows takes its places in one step: the page is
// sorted and merged into the shown order, so filling the list costs one sort, not one per row.
// Every text is shown as plain text, also in the tool tips.

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

class ResultListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kColumns = 9;
  using Row = QStringList;  // kColumns cells

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Removes shown rows; what they held stays stored until Clear.
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  // Stable: rows with equal keys keep their order of arrival. Letter case is ignored.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // Adds rows, each in its place in the shown order; returns the stored index of the first.
  int Append(QVector<Row> rows);
  void Clear();
  // The cell of a shown row.
  QString Cell(int row, int column) const;
  // The cell of a row by its stored index (order of arrival).
  void SetStoredCell(int stored, int column, const QString& text);
  // The tool tip texts: none while off.
  void SetToolTipsEnabled(bool on) { toolTips_ = on; }

  static QStringList Headings();

 private:
  bool Before(int a, int b) const;
  // Moves the persistent indexes `from` (selection, current row) from the shown order `was` to the
  // present one.
  void FollowRows(const QModelIndexList& from, const QVector<int>& was);

  QVector<Row> stored_;
  QVector<int> shown_;  // shown row -> stored index
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  bool toolTips_ = true;
};
