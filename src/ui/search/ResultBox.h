#pragma once

// The search window's result store: every hit of the running search in the order it was added, with
// the two counters the window reports. It shows every hit (no rank or keyword filter is set yet); the
// list control with its filters and sorting takes its place.

#include <QList>
#include <QObject>

#include "search/LyricsSearchResult.h"

class ResultBox : public QObject {
  Q_OBJECT
 public:
  // Columns of a row, as the list shows them.
  enum Column : qint64 { kRank, kTitle, kArtist, kWriter, kComposer, kSummary, kTV, kSource, kURL };

  using QObject::QObject;

  qint64 CountAllResults = 0;
  qint64 CountVisibleResults = 0;

  // quiet: no CounterChanged.
  void AddResult(const LyricsSearchResultRef& result, bool quiet);
  bool IsFilterEnabled() const { return false; }
  void Reset();

  const QList<LyricsSearchResultRef>& Model() const { return model_; }
  qint64 RowCount() const { return CountVisibleResults; }
  // The text of a visible row's cell; empty outside the rows.
  QString Cell(qint64 row, qint64 column) const;

 Q_SIGNALS:
  void CounterChanged();

 private:
  QList<LyricsSearchResultRef> model_;
};
