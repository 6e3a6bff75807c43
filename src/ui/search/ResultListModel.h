#pragma once

// The rows of the search window's result list: copies of the texts of the hits that passed the
// filters, nine cells each, kept in order of arrival and shown in the order of the sort column (rows
// with equal keys in order of arrival). The shown rows are kept as groups of equal keys: a new row
// always arrives after every row of its group, so a page of rows joins the ends of their groups
// without moving any row already shown, and filling the list costs the same for each row however
// many are shown (the rank column has six keys). Every text is shown as plain text, also in the
// tool tips.

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>
#include <vector>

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
  // Shown rows whose keys in the sort column are equal, in order of arrival.
  struct Group {
    QString key;
    QVector<int> rows;  // stored indexes
  };
  // Below, equal or above 0 as key `a` is shown before, with or after key `b`.
  int Compare(const QString& a, const QString& b) const;
  QString Key(int stored) const;
  // The first group whose key is not before `key`.
  std::vector<Group>::iterator GroupAt(const QString& key);
  // The shown rows in order, as stored indexes.
  QVector<int> Shown() const;
  int StoredAt(int row) const;
  void EndsChanged() { ends_.clear(); }
  // The groups of the stored indexes `rows`, which are in order of arrival.
  std::vector<Group> GroupsOf(const QVector<int>& rows) const;
  void Regroup(const QVector<int>& rows);
  // Moves the persistent indexes `from` (selection, current row) from the shown order `was` to the
  // present one.
  void FollowRows(const QModelIndexList& from, const QVector<int>& was);

  QVector<Row> stored_;
  std::vector<Group> groups_;  // in shown order
  int shownCount_ = 0;
  mutable std::vector<int> ends_;  // per group, the shown row after its last; empty while out of date
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  bool toolTips_ = true;
};
