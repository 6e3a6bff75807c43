#pragma once

// Divides a page title made of a song title and an artist separated only by white space. A Latin
// artist may be several trailing words; a trailing word with a two-byte character is the artist alone.

#include <QPair>
#include <QString>

namespace TitleArtistSplit {

// first: the title, second: the artist.
QPair<QString, QString> Separate(const QString& text);

}  // namespace TitleArtistSplit
