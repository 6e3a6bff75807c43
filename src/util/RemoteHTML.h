#pragma once

// A page from the web made safe for Qt's rich-text layout before any viewer sees it. Qt lays out
// nested tables in time exponential in their depth and deep nesting of other blocks slowly, so
// whatever a server sends, what reaches setHtml is bounded: its length, the depth of tables and of
// other nesting elements, and the spans of table cells. Text is kept; only structure past the bounds
// is flattened (a dropped table's rows become line breaks, its cells blanks).

#include <QString>

namespace RemoteHTML {

// Characters of a page kept; the rest is cut, and the page says so at its end.
inline constexpr qsizetype kMaxCharacters = 256 * 1024;
// Tables inside tables: this many levels are kept.
inline constexpr int kMaxTableDepth = 4;
// Any other nesting element (div, lists, quotes, inline formatting) inside itself: this many levels.
inline constexpr int kMaxNestingDepth = 24;
// The largest colspan or rowspan kept.
inline constexpr int kMaxCellSpan = 64;

// The page, cleaned. Runs in time linear in the page's length.
QString Clean(const QString& html);

}  // namespace RemoteHTML
