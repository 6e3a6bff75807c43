#pragma once

// How two names of a song (a title, an artist) are compared: the one simplification the search ranking
// grades by (a hit that passes it for title and artist gets the top grade), and that the player bridge
// uses to tell whether lyrics are the playing track's. Kept here, below both, so that they cannot drift.

#include <QString>

namespace SongText {

// A search keyword as the search command takes it from its field: full-width Latin letters and the
// ideographic space become their half-width forms.
QString Keyword(const QString& text);
// The wave dash and the full-width tilde are written for one another: both become the tilde.
QString Normal(const QString& text);
// Two texts already Normal are equal, letter case ignored; an empty text never equals anything.
bool Equal(const QString& a, const QString& b);
// Two names of one song: both taken as keywords, without surrounding blanks, Normal, and then Equal.
bool SameName(const QString& a, const QString& b);

}  // namespace SongText
