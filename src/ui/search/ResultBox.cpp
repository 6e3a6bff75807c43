#include "ui/search/ResultBox.h"

void ResultBox::AddResult(const LyricsSearchResultRef& result, bool quiet) {
  model_.append(result);
  ++CountAllResults;
  ++CountVisibleResults;
  if (!quiet) Q_EMIT CounterChanged();
}

void ResultBox::Reset() {
  model_.clear();
  CountAllResults = 0;
  CountVisibleResults = 0;
  Q_EMIT CounterChanged();
}

QString ResultBox::Cell(qint64 row, qint64 column) const {
  if (row < 0 || row >= model_.size()) return QString();
  const LyricsSearchResult& hit = *model_[row];
  switch (column) {
    case kRank: return QString::number(hit.Rank);
    case kTitle: return hit.Title;
    case kArtist: return hit.Artist;
    case kWriter: return hit.Writer;
    case kComposer: return hit.Composer;
    case kSummary: return hit.LyricsSummary;
    case kTV: return hit.TV;
    case kSource: return hit.Source;
    case kURL: return hit.URL;
    default: return QString();
  }
}
