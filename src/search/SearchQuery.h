#pragma once

#include <QString>
#include <utility>

// The four keywords of one search, normalised by the search command. The engines build their requests
// from them and the ranking compares every hit with them.
struct SearchQuery {
  SearchQuery(QString title = QString(), QString artist = QString(), QString lyrics = QString(), QString tv = QString())
      : title(std::move(title)), artist(std::move(artist)), lyrics(std::move(lyrics)), tv(std::move(tv)) {}

  bool Same(const SearchQuery& other) const {
    return title == other.title && artist == other.artist && lyrics == other.lyrics && tv == other.tv;
  }

  QString title;
  QString artist;
  QString lyrics;
  QString tv;
};
