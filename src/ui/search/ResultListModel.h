#pragma once

// The rows of the search window's result list: the hits that passed the filters, each shown as nine
// cells of its texts (a row holds the hit, not copies of its texts), kept in order of arrival and shown in the order of
// the sort column (rows with equal keys in order of arrival). The shown rows are kept as groups of equal keys: a new
// row always arrives after every row of its group, so a page of rows joins the ends of their groups without moving any
// row already shown, and filling the list costs the same for each row however many are shown (the rank column has six
// keys). Every text is shown as plain text, also in the tool tips.

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

#include "search/LyricsSearchResult.h"

class ResultListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kColumns = 9;

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Removes shown rows; what they held stays stored until Clear.
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  // Stable: rows with equal keys keep their order of arrival. Letter case is ignored.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // Adds a row for each hit, each in its place in the shown order; returns the stored index of the first.
  int Append(const QList<LyricsSearchResultRef>& hits);
  // Adds a row of empty cells that no hit stands behind; returns its stored index.
  int AppendBlank();
  // Empties the list. The rows' hits and texts are handed back, and go when that goes.
  std::shared_ptr<void> Clear();
  // The cell of a shown row.
  QString Cell(int row, int column) const;
  // The cell of a row by its stored index (order of arrival).
  void SetStoredCell(int stored, int column, const QString& text);
  // The tool tip texts: none while off.
  void SetToolTipsEnabled(bool on) { toolTips_ = on; }

  static QStringList Headings();
  // The text of the rank column for a hit's rank.
  static QString RankText(qint64 rank);

 private:
  // The text of a stored row's cell: its own, or its hit's.
  QString Text(int stored, int column) const;
  // Room for `more` rows, which keeps one page's rows in room of their size.
  void Reserve(qsizetype more);
  // Shows the rows stored from `first` on, each in its place in the shown order; returns `first`.
  int Place(int first);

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

  QVector<LyricsSearchResultRef> stored_;  // a row's hit; none for a row added without one
  QHash<int, QStringList> ownCells_;       // by stored index: the texts of a row without a hit, or with a cell set
  std::vector<Group> groups_;              // in shown order
  int shownCount_ = 0;
  mutable std::vector<int> ends_;  // per group, the shown row after its last; empty while out of date
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  bool toolTips_ = true;
};
