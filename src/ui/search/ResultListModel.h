#pragma once

// The rows of the search window's result list: copies of the texts of the hits that passed the
// filters, nine cells each. Every text is shown as plain text, also in the tool tips.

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
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

  void Append(Row row);
  void Clear();
  QString Cell(int row, int column) const;
  void SetCell(int row, int column, const QString& text);
  // The tool tip texts: none while off.
  void SetToolTipsEnabled(bool on) { toolTips_ = on; }

  static QStringList Headings();

 private:
  QVector<Row> rows_;
  bool toolTips_ = true;
};
