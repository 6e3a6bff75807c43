#pragma once

// The search window's result list: every hit of the running search in a model, and as rows those that
// pass its two exclusive filters (a rank threshold and a keyword). Rows are sorted by the chosen column;
// columns can be hidden and resized, and both are kept in the preferences by the window.

#include <QList>
#include <QTreeView>
#include <memory>

#include "search/LyricsSearchResult.h"
#include "ui/search/DebugResultList.h"

class QMenu;
class ResultListModel;

class ResultBox : public QTreeView, public DebugResultList {
  Q_OBJECT
 public:
  // Columns of a row, as the list shows them.
  enum Column : qint64 { kRank, kTitle, kArtist, kWriter, kComposer, kSummary, kTV, kSource, kURL };
  static constexpr qint64 kColumnCount = 9;
  static constexpr int kRowHeight = 19;
  static QString DefaultWidths() { return QStringLiteral("0,30%,28%,0%,0%,30%,0%,8%,0%"); }

  explicit ResultBox(QWidget* parent = nullptr);
  ~ResultBox() override;

  qint64 CountAllResults = 0;
  qint64 CountVisibleResults = 0;

  // --- model and filters ---
  // quiet: no CounterChanged.
  void AddResult(const LyricsSearchResultRef& result, bool quiet);
  // Adds a page of graded hits; the rows of those that pass the filters take their places in one step.
  // No CounterChanged: the caller redraws the count once for the page.
  void AddResults(const QList<LyricsSearchResultRef>& page);
  // The hits that pass the filters, in order of arrival, whatever order the rows are shown in.
  QList<LyricsSearchResultRef> ShownHits() const;
  // Empties the list and its counters. Its hits are handed back, and go when that goes.
  std::shared_ptr<void> Reset();
  void ReapplyFilter();
  bool SetRankFilter(qint64 rank);
  bool SetSentenceFilter(const QString& text);
  bool IsFilterEnabled() const { return rankFilter_ != -1 || !sentenceFilter_.isEmpty(); }
  qint64 RankFilter() const { return rankFilter_; }
  QString SentenceFilter() const { return sentenceFilter_; }
  static QString GetVisibleRank(qint64 rank);

  const QList<LyricsSearchResultRef>& Model() const { return results_; }
  // Rows as shown, top first.
  qint64 RowCount() const;
  // The text of a shown row's cell; empty outside the rows.
  QString Cell(qint64 row, qint64 column) const;
  bool Selected(qint64 row) const;
  void SetSelected(qint64 row, bool selected);
  qint64 SelCount() const;
  // The lowest selected row, -1 when none.
  qint64 ListIndex() const;
  // Removes the selected rows from the shown rows only; the model and the counters stay.
  void RemoveSelectedRows();

  // --- columns ---
  void ReloadPrefs();
  QString ColumnWidths() const;
  // False when the text is malformed; the widths stay as they were.
  bool SetColumnWidths(const QString& text);
  QString GetHiddenColumns() const;
  bool IsColumnVisible(qint64 column) const;
  void SetColumnVisible(qint64 column, bool show);
  void SetAllColumnsVisible();
  qint64 ColumnWidth(qint64 column) const;
  bool IsHeaderFromXY(qint64 x, qint64 y) const;
  void SetToolTipsEnabled(bool on);

  // --- rows without a hit, for the debug window: row indices are in the order the rows were added ---
  void AddRow() override;
  qint64 LastIndex() const override { return lastAddedRow_; }
  void SetCell(qint64 row, qint64 column, const QString& text) override;

  // Seconds since some fixed point; tests set a clock of their own.
  static std::function<double()> Now;

 Q_SIGNALS:
  void CounterChanged();
  // A double click, at most one per second.
  void DoubleClick();
  // Return or line feed.
  void ReturnPressed();
  // A contextual click on the rows: fill `base`; an empty menu does not open.
  void ConstructContextualMenu(QMenu* base);
  void ContextualMenuAction(QAction* item);
  // A contextual click on the heading row.
  void HeaderContextualClick(QPoint global);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void updateGeometries() override;

 private:
  bool Passes(const LyricsSearchResult& hit) const;
  void AddResultsToView(const QList<LyricsSearchResultRef>& hits);
  // Empties the rows; what they held is handed back.
  std::shared_ptr<void> ResetView();
  // A pressed heading sorts the rows; the rank column only ever ascending.
  void SortColumn(int column, Qt::SortOrder order);
  // Widens the source column, when the widths text gives it as a share, to the longest engine's name.
  void FitSourceColumn(QList<int>& widths, const QList<bool>& shares) const;

  ResultListModel* rows_;
  QList<LyricsSearchResultRef> results_;
  qint64 rankFilter_ = -1;
  QString sentenceFilter_;
  QList<qint64> contextualSelection_;
  double lastDoubleClick_ = 0.0;
  qint64 lastAddedRow_ = -1;
  // The width each column had when last shown, or was given by the widths text: a column shown again
  // comes back at it.
  int lastWidth_[kColumnCount] = {};
};
