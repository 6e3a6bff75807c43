#pragma once

// The texts made from one record: the whole text the lyrics view shows and every output takes (the
// title, the credit and the lyrics after the user's replacement rules, two line ends apart), and the
// output templates expanded from it. Pure functions of what they are given: the view renders the whole
// text, a finished download's actions take it from the record itself, and the user's commands take it
// from the view, edits included.

#include <QString>

class Lyrics;
class ReplacementRuleRunner;

namespace LyricsFormat {

// The whole text as the view lays it out: title, two line ends, credit, two line ends, `lyrics` (the
// record's, after the replacement rules).
QString Composed(const Lyrics& record, const QString& lyrics);
// Composed over the record's lyrics after `rules` (none: as they are); an expression that does not
// compile leaves them as they are, and the user is told.
QString ComposedAfter(const Lyrics& record, const ReplacementRuleRunner* rules);
// A text as the view gives it back as plain text: every line end (CR LF, CR, the Unicode line and
// paragraph separators) as modStr::NL, a no-break space as a space.
QString PlainText(const QString& text);
// The whole text every output takes: the plain text of Composed.
QString Whole(const Lyrics& record, const QString& lyrics);

// A template for contents with its tokens replaced in one pass, letter case ignored: [return],
// [original] (`whole`), [title], [artist], [credit], [lyrics] (what follows the second blank line of
// `whole`), [source], [title:ipod] and [artist:ipod]. Empty while the record is not ready.
QString Expand(const QString& format, const Lyrics& record, const QString& whole);
// The text a finished download writes into the player's track: the whole text of the record, its lyrics
// after `rules` (none: as they are; an expression that does not compile leaves them as they are, untold),
// through the template `format`. Empty while the record is not ready.
QString TrackText(const QString& format, const Lyrics& record, const ReplacementRuleRunner* rules);
// A template for file names: [title], [artist] and [source] only, without tabs or line ends. Empty
// while the record is not ready.
QString ExpandName(const QString& format, const Lyrics& record);

}  // namespace LyricsFormat
