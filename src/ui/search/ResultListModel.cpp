#include "ui/search/ResultListModel.h"

int ResultListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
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
  if (!index.isValid() || index.row() >= rows_.size() || index.column() >= kColumns) return {};
  const QString& text = rows_[index.row()][index.column()];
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
  if (parent.isValid() || row < 0 || count <= 0 || row + count > rows_.size()) return false;
  beginRemoveRows(parent, row, row + count - 1);
  rows_.remove(row, count);
  endRemoveRows();
  return true;
}

void ResultListModel::Append(Row row) {
  while (row.size() < kColumns) row.append(QString());
  beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size()));
  rows_.append(std::move(row));
  endInsertRows();
}

void ResultListModel::Clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

QString ResultListModel::Cell(int row, int column) const {
  if (row < 0 || row >= rows_.size() || column < 0 || column >= kColumns) return {};
  return rows_[row][column];
}

void ResultListModel::SetCell(int row, int column, const QString& text) {
  if (row < 0 || row >= rows_.size() || column < 0 || column >= kColumns) return;
  rows_[row][column] = text;
  Q_EMIT dataChanged(index(row, column), index(row, column));
}
