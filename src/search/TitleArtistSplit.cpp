/*
 * Splits by word count first, then moves trailing words to the artist.
 */
#include "search/TitleArtistSplit.h"

#include <QStringList>

#include "util/modStr.h"

namespace TitleArtistSplit {

QPair<QString, QString> Separate(const QString& text) {
  const QString spaced = modStr::RegExReplace(text, QStringLiteral("\\s+"), QStringLiteral(" "));
  if (spaced.isEmpty()) return {QString(), QString()};
  QStringList words = spaced.split(u' ');
  if (words.size() == 1) return {words[0], QString()};
  if (words.size() == 2) return {words[0], words[1]};

  // Each word goes in front, keeping the order: "歌 名 John Smith" leaves "歌 名" and gives "John
  // Smith ".
  QString artist;
  while (!words.isEmpty() && !modStr::ContainsTwoBytesChar(words.last())) artist = words.takeLast() + u' ' + artist;
  // No word had a two-byte character to mark the boundary.
  if (words.isEmpty()) return {text, text};
  if (artist.isEmpty()) artist = words.takeLast();
  return {words.join(u' '), artist.trimmed()};
}

}  // namespace TitleArtistSplit
