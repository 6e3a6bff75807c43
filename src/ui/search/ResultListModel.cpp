/*
 * Keeps two numberings of a row apart: the stored index, which a hit gets on arrival and keeps
 * until Clear, and the shown row, which follows from groups_ and the stored indexes inside each
 * group. Append and AppendBlank store rows and Place puts them into the groups; sort rebuilds the
 * groups, and removeRows only takes indexes out of them. For data and Cell, StoredAt turns a shown
 * row into a stored index and Text finds the words. Whoever changes the groups must also bring
 * shownCount_ up to date and call EndsChanged, because StoredAt and the range checks rely on both.
 */
#include "ui/search/ResultListModel.h"

#include <algorithm>
#include <map>
#include <utility>

int ResultListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and the cells of this flat table have no children.
  return parent.isValid() ? 0 : shownCount_;
}

int ResultListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QStringList ResultListModel::Headings() {
  return {QStringLiteral(" "),    QStringLiteral("タイトル"), QStringLiteral("アーティスト"),
          QStringLiteral("作詞"), QStringLiteral("作曲"),     QStringLiteral("歌い出し"),
          QStringLiteral("情報"), QStringLiteral("ソース"),   QStringLiteral("URL")};
}

QString ResultListModel::RankText(qint64 rank) {
  switch (rank) {
    case 0: return QStringLiteral("E");
    case 1: return QStringLiteral("D");
    case 2: return QStringLiteral("C");
    case 3: return QStringLiteral("B");
    case 4: return QStringLiteral("A");
    // The leading space also sets the order: the rank column is sorted by these texts, and a space
    // comes before the letters, so ascending order runs ★, A, B, C, D, E.
    case 5: return QStringLiteral(" ★ ");
    default: return QString();
  }
}

QString ResultListModel::Text(int stored, int column) const {
  // A row's own texts win over its hit's; while no row has any, the lookup is skipped.
  if (!ownCells_.isEmpty())
    if (const auto own = ownCells_.constFind(stored); own != ownCells_.cend()) return own->at(column);
  const LyricsSearchResult* hit = stored_[stored].data();
  if (!hit) return {};
  switch (column) {
    case 0: return RankText(hit->Rank);
    case 1: return hit->Title;
    case 2: return hit->Artist;
    case 3: return hit->Writer;
    case 4: return hit->Composer;
    case 5: return hit->LyricsSummary;
    case 6: return hit->TV;
    case 7: return hit->Source;
    case 8: return hit->URL;
    default: return {};
  }
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shownCount_ || index.column() >= kColumns) return {};
  const QString text = Text(StoredAt(index.row()), index.column());
  switch (role) {
    case Qt::DisplayRole: return text;
    case Qt::ToolTipRole:
      // A tool tip that looks like markup would be rendered as markup: escape it so it stays text.
      if (!toolTips_ || text.isEmpty()) return {};
      // pre-wrap keeps the line breaks and runs of spaces that rich text would otherwise fold
      // together.
      return QString(QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
                     QStringLiteral("</p>"));
    case Qt::TextAlignmentRole:
      return index.column() == 0 ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
  }
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
  return Headings()[section];
}

bool ResultListModel::removeRows(int row, int count, const QModelIndex& parent) {
  if (parent.isValid() || row < 0 || count <= 0 || row + count > shownCount_) return false;
  beginRemoveRows(parent, row, row + count - 1);
  // The shown row at which group g begins. With groups of 3, 2 and 4 rows, removing 4 rows from
  // row 2 takes one row from the first group, both of the second and one of the third, which
  // leaves groups of 2 and 3.
  int first = 0;
  for (auto g = groups_.begin(); g != groups_.end() && count > 0;) {
    const int size = int(g->rows.size());
    if (row < first + size) {
      const int from = row - first, n = std::min(count, size - from);
      g->rows.remove(from, n);
      count -= n;
      shownCount_ -= n;
      first += from;  // the rows after the removed ones now begin here
      row = first;
    } else {
      first += size;
    }
    // A group that has lost all its rows is dropped, so each group in the list has at least one
    // row.
    g = g->rows.isEmpty() ? groups_.erase(g) : g + 1;
  }
  // Must come before endRemoveRows: views may read cells as soon as that signals, and StoredAt
  // would still use the old ends.
  EndsChanged();
  endRemoveRows();
  return true;
}

int ResultListModel::Compare(const QString& a, const QString& b) const {
  if (sortColumn_ < 0 || sortColumn_ >= kColumns) return 0;  // no sort column: order of arrival
  const int c = a.compare(b, Qt::CaseInsensitive);
  // Descending order turns round only the order of the groups; inside a group the rows stay in
  // order of arrival.
  return sortOrder_ == Qt::AscendingOrder ? c : -c;
}

// Without a sort column each row has the same empty key, so the whole list is one group in order
// of arrival.
QString ResultListModel::Key(int stored) const {
  return sortColumn_ >= 0 && sortColumn_ < kColumns ? Text(stored, sortColumn_) : QString();
}

std::vector<ResultListModel::Group>::iterator ResultListModel::GroupAt(const QString& key) {
  // A binary search, so groups_ must be in order for the present sort column and direction. The
  // result is the end when the key is shown after every group, and otherwise may be a group with a
  // different key.
  return std::partition_point(groups_.begin(), groups_.end(), [&](const Group& g) { return Compare(g.key, key) < 0; });
}

QVector<int> ResultListModel::Shown() const {
  QVector<int> shown;
  shown.reserve(shownCount_);
  for (const Group& g : groups_) shown += g.rows;
  return shown;
}

// The row must be within 0 and shownCount_ - 1. Groups of 3, 2 and 4 rows have the ends 3, 5 and
// 9: for row 4 the first end above it is 5, so it is in the second group, at place 4 - 3 = 1. Row
// 3 equals the first end and so already belongs to the second group.
int ResultListModel::StoredAt(int row) const {
  if (ends_.empty() && !groups_.empty()) {
    ends_.reserve(groups_.size());
    int end = 0;
    for (const Group& g : groups_) ends_.push_back(end += int(g.rows.size()));
  }
  const size_t g = size_t(std::upper_bound(ends_.begin(), ends_.end(), row) - ends_.begin());
  return groups_[g].rows[row - (g == 0 ? 0 : ends_[g - 1])];
}

std::vector<ResultListModel::Group> ResultListModel::GroupsOf(const QVector<int>& rows) const {
  const auto before = [this](const QString& a, const QString& b) { return Compare(a, b) < 0; };
  std::map<QString, QVector<int>, decltype(before)> byKey(before);
  // Keys that differ only in letter case meet in one entry, which keeps the spelling that arrived
  // first: "abc" followed by "ABC" gives one group with the key "abc".
  for (const int row : rows) byKey[Key(row)].append(row);
  std::vector<Group> groups;
  groups.reserve(byKey.size());
  for (auto& [key, members] : byKey) groups.push_back(Group{key, std::move(members)});
  return groups;
}

void ResultListModel::Regroup(const QVector<int>& rows) {
  groups_ = GroupsOf(rows);
  shownCount_ = int(rows.size());
  EndsChanged();
}

// Call it once groups_ has its new order. `was` leads from an old row to a stored index, and
// `place` from there to the new row: if rows 0, 1, 2 are now shown as 2, 0, 1, place is {1, 2, 0}
// and an index on old row 0 moves to row 1.
void ResultListModel::FollowRows(const QModelIndexList& from, const QVector<int>& was) {
  if (from.isEmpty()) return;
  QVector<int> place(stored_.size(), -1);
  int row = 0;
  for (const Group& g : groups_)
    for (const int stored : g.rows) place[stored] = row++;
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& index : from) {
    const int at = index.row() < was.size() ? place[was[index.row()]] : -1;
    // Each old index gets exactly one entry, an invalid one if its row is gone, because
    // changePersistentIndexList pairs the two lists by position.
    to << (at < 0 ? QModelIndex() : createIndex(at, index.column()));
  }
  changePersistentIndexList(from, to);
}

void ResultListModel::sort(int column, Qt::SortOrder order) {
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Read after the signal, since views may make persistent indexes in answer to it, and before the
  // regrouping, while the rows still have their old places.
  const QModelIndexList persistent = persistentIndexList();
  const QVector<int> was = Shown();
  sortColumn_ = column;
  sortOrder_ = order;
  QVector<int> arrival = was;
  // Ascending stored indexes are the order of arrival, which GroupsOf needs; without this the
  // previous sort would show through among equal keys. Starting from the shown rows keeps removed
  // ones out.
  std::sort(arrival.begin(), arrival.end());
  Regroup(arrival);
  FollowRows(persistent, was);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultListModel::Reserve(qsizetype more) {
  const qsizetype needed = stored_.size() + more;
  // Room at least doubles when it runs out: with 90 rows in room for 100, a page of 20 needs 110
  // and gets 200. Reserving just what is needed would move the whole array again for page after
  // page.
  if (needed > stored_.capacity()) stored_.reserve(std::max(needed, 2 * stored_.capacity()));
}

int ResultListModel::Append(const QList<LyricsSearchResultRef>& hits) {
  const int first = int(stored_.size());
  Reserve(hits.size());
  stored_.append(hits.cbegin(), hits.cend());
  return Place(first);
}

int ResultListModel::AppendBlank() {
  const int first = int(stored_.size());
  stored_.append(LyricsSearchResultRef());
  QStringList cells;
  // Text reads own cells by column without checking the length, so the list needs an entry for
  // each column.
  cells.resize(kColumns);
  ownCells_.insert(first, cells);
  return Place(first);
}

// Takes one of two routes. With the groups "b" and "d" in ascending order, a page with "B" and "e"
// only lengthens a group and adds one at the end, so it is announced as inserted rows; a page with
// "c" needs a group in between and is announced as a layout change.
int ResultListModel::Place(int first) {
  if (first == stored_.size()) return first;
  // Each new row joins the end of the group of its key; keys not shown yet make new groups.
  std::vector<std::pair<size_t, int>> joining;  // (group, stored index), in order of arrival
  QVector<int> newRows;
  bool onlyAfterTheLast = true;  // every new key is shown after every group
  for (int row = first; row < stored_.size(); ++row) {
    const QString key = Key(row);
    const auto g = GroupAt(key);
    if (g != groups_.end() && Compare(g->key, key) == 0) {
      // Kept as a number because adding groups to groups_ later can invalidate iterators.
      joining.emplace_back(size_t(g - groups_.begin()), row);
    } else {
      newRows.append(row);
      onlyAfterTheLast = onlyAfterTheLast && g == groups_.end();
    }
  }
  // The new keys, in shown order, each with its rows in order of arrival.
  std::vector<Group> added = GroupsOf(newRows);
  if (!onlyAfterTheLast) {
    // A key that falls between the shown groups: the groups are merged in one step.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    const QVector<int> was = Shown();
    // Done before the merge, while the group numbers in `joining` still fit groups_.
    for (const auto& [g, row] : joining) groups_[g].rows.append(row);
    std::vector<Group> merged;
    merged.reserve(groups_.size() + added.size());
    std::merge(std::make_move_iterator(groups_.begin()), std::make_move_iterator(groups_.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()), std::back_inserter(merged),
               [this](const Group& x, const Group& y) { return Compare(x.key, y.key) < 0; });
    groups_ = std::move(merged);
    shownCount_ += int(stored_.size()) - first;
    EndsChanged();
    FollowRows(persistent, was);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return first;
  }
  // The places of the shown rows before this page: each group's end.
  std::vector<int> ends;
  // A copy of its own, because ends_ is cleared by each insertion below.
  ends.reserve(groups_.size());
  for (int end = 0; const Group& g : groups_) ends.push_back(end += int(g.rows.size()));
  // Rows are inserted from the bottom up, so that the places above stay as they were: first the new
  // groups after the last one, then each group that grows, the lowest first.
  if (!added.empty()) {
    beginInsertRows(QModelIndex(), shownCount_, shownCount_ + int(newRows.size()) - 1);
    std::move(added.begin(), added.end(), std::back_inserter(groups_));
    shownCount_ += int(newRows.size());
    EndsChanged();
    endInsertRows();
  }
  // Lowest group first; the sort must be stable so that rows joining the same group stay in order
  // of arrival.
  std::stable_sort(joining.begin(), joining.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  for (auto run = joining.cbegin(); run != joining.cend();) {
    const size_t g = run->first;
    const auto runEnd = std::find_if(run, joining.cend(), [g](const auto& j) { return j.first != g; });
    const int count = int(runEnd - run);
    // With the ends 3, 5 and 9, two rows for the second group go in as rows 5 to 6, then one for
    // the first group as row 3; the end 3 still holds because the earlier insertion was below it.
    beginInsertRows(QModelIndex(), ends[g], ends[g] + count - 1);
    for (; run != runEnd; ++run) groups_[g].rows.append(run->second);
    shownCount_ += count;
    EndsChanged();
    endInsertRows();
  }
  return first;
}

// The old contents are moved out, not destroyed, so the caller decides when the hits are let go.
// The sort column and direction stay, and apply to the rows added next.
std::shared_ptr<void> ResultListModel::Clear() {
  beginResetModel();
  struct Rows {
    QVector<LyricsSearchResultRef> stored;
    QHash<int, QStringList> ownCells;
    std::vector<Group> groups;
  };
  auto rows = std::make_shared<Rows>(
      Rows{std::exchange(stored_, {}), std::exchange(ownCells_, {}), std::exchange(groups_, {})});
  shownCount_ = 0;
  EndsChanged();
  endResetModel();
  return rows;
}

QString ResultListModel::Cell(int row, int column) const {
  if (row < 0 || row >= shownCount_ || column < 0 || column >= kColumns) return {};
  return Text(StoredAt(row), column);
}

// A changed key leaves its row where it is shown.
void ResultListModel::SetStoredCell(int stored, int column, const QString& text) {
  if (stored < 0 || stored >= stored_.size() || column < 0 || column >= kColumns) return;
  // The row keeps its hit's other texts as they were shown.
  if (!ownCells_.contains(stored)) {
    QStringList cells;
    // Copied before the insert: once the row has own cells, Text no longer asks the hit.
    for (int c = 0; c < kColumns; ++c) cells.append(Text(stored, c));
    ownCells_.insert(stored, cells);
  }
  ownCells_[stored][column] = text;
  // Looks for the shown row to report. A removed row is in no group: its text is still stored, but
  // no signal goes out.
  int row = 0;
  for (const Group& g : groups_) {
    const qsizetype at = g.rows.indexOf(stored);
    if (at >= 0) {
      const QModelIndex changed = index(row + int(at), column);
      Q_EMIT dataChanged(changed, changed);
      return;
    }
    row += int(g.rows.size());
  }
}
