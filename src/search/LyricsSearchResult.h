#pragma once

#include <QSharedPointer>
#include <QString>

// One search hit. Shared between the engine that found it, the web-search cleaner and the result list,
// which keeps every record until the next search starts.
class LyricsSearchResult {
 public:
  explicit LyricsSearchResult(const QString& source = QString()) : Source(source) {}

  QString Artist;
  QString Composer;
  QString LyricsSummary;
  qint64 Rank = -1;  // -1 until graded, then 0 to 5
  QString Source;    // display name of the engine that found the hit
  QString Title;
  QString TV;
  QString URL;  // the lyrics page queued for download
  QString Writer;
};

using LyricsSearchResultRef = QSharedPointer<LyricsSearchResult>;
