#include "ui/search/ResultListModel.h"

#include <algorithm>
#include <numeric>

int ResultListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(shown_.size());
}

int ResultListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QStringList ResultListModel::Headings() {
  return {QStringLiteral(" "),    QStringLiteral("タイトル"), QStringLiteral("アーティスト"),
          QStringLiteral("作詞"), QStringLiteral("作曲"),     QStringLiteral("歌い出し"),
          QStringLiteral("情報"), QStringLiteral("ソース"),   QStringLiteral("URL")};
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shown_.size() || index.column() >= kColumns) return {};
  const QString& text = stored_[shown_[index.row()]][index.column()];
  switch (role) {
    case Qt::DisplayRole: return text;
    case Qt::ToolTipRole:
      // A tool tip that looks like markup would be rendered as markup: escape it so it stays text.
      if (!toolTips_ || text.isEmpty()) return {};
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
  if (parent.isValid() || row < 0 || count <= 0 || row + count > shown_.size()) return false;
  beginRemoveRows(parent, row, row + count - 1);
  shown_.remove(row, count);
  endRemoveRows();
  return true;
}

bool ResultListModel::Before(int a, int b) const {
  if (sortColumn_ >= 0 && sortColumn_ < kColumns) {
    const int c = stored_[a][sortColumn_].compare(stored_[b][sortColumn_], Qt::CaseInsensitive);
    if (c != 0) return sortOrder_ == Qt::AscendingOrder ? c < 0 : c > 0;
  }
  return a < b;  // equal keys: order of arrival
}

void ResultListModel::FollowRows(const QModelIndexList& from, const QVector<int>& was) {
  if (from.isEmpty()) return;
  QVector<int> place(stored_.size(), -1);
  for (int row = 0; row < shown_.size(); ++row) place[shown_[row]] = row;
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& index : from) {
    const int row = index.row() < was.size() ? place[was[index.row()]] : -1;
    to << (row < 0 ? QModelIndex() : createIndex(row, index.column()));
  }
  changePersistentIndexList(from, to);
}

void ResultListModel::sort(int column, Qt::SortOrder order) {
  sortColumn_ = column;
  sortOrder_ = order;
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList persistent = persistentIndexList();
  const QVector<int> was = persistent.isEmpty() ? QVector<int>() : shown_;
  std::sort(shown_.begin(), shown_.end(), [this](int a, int b) { return Before(a, b); });
  FollowRows(persistent, was);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ResultListModel::Append(QVector<Row> rows) {
  const int first = int(stored_.size());
  if (rows.isEmpty()) return first;
  for (Row& row : rows) {
    while (row.size() < kColumns) row.append(QString());
    stored_.append(std::move(row));
  }
  QVector<int> page(stored_.size() - first);
  std::iota(page.begin(), page.end(), first);
  const auto before = [this](int a, int b) { return Before(a, b); };
  std::sort(page.begin(), page.end(), before);
  // The page sorts after every shown row (always so without a sort column): plain insertion at the end.
  if (shown_.isEmpty() || !Before(page.front(), shown_.back())) {
    beginInsertRows(QModelIndex(), int(shown_.size()), int(shown_.size() + page.size() - 1));
    shown_.append(page);
    endInsertRows();
    return first;
  }
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList persistent = persistentIndexList();
  const QVector<int> was = persistent.isEmpty() ? QVector<int>() : shown_;
  // Each row of the page finds its place by binary search; the shown rows between move as blocks.
  QVector<int> merged(shown_.size() + page.size());
  int* w = merged.data();
  auto from = shown_.cbegin();
  for (const int row : std::as_const(page)) {
    const auto at = std::upper_bound(from, shown_.cend(), row, before);
    w = std::copy(from, at, w);
    *w++ = row;
    from = at;
  }
  std::copy(from, shown_.cend(), w);
  shown_ = std::move(merged);
  FollowRows(persistent, was);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return first;
}

void ResultListModel::Clear() {
  beginResetModel();
  stored_.clear();
  shown_.clear();
  endResetModel();
}

QString ResultListModel::Cell(int row, int column) const {
  if (row < 0 || row >= shown_.size() || column < 0 || column >= kColumns) return {};
  return stored_[shown_[row]][column];
}

void ResultListModel::SetStoredCell(int stored, int column, const QString& text) {
  if (stored < 0 || stored >= stored_.size() || column < 0 || column >= kColumns) return;
  stored_[stored][column] = text;
  const auto at = std::find(shown_.cbegin(), shown_.cend(), stored);
  if (at == shown_.cend()) return;
  const QModelIndex changed = index(int(at - shown_.cbegin()), column);
  Q_EMIT dataChanged(changed, changed);
}
