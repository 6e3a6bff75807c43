#pragma once

#include <QString>

// The four keywords of one search, normalised by the search command. The engines build their requests
// from them and the ranking compares every hit with them.
struct SearchQuery {
  QString title;
  QString artist;
  QString lyrics;
  QString tv;
};
