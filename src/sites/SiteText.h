#pragma once

// Small text steps that many site parsers repeat, kept beside the shared parsing base.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace SiteText {

// The bytes as UTF-8, without any conversion; broken sequences become U+FFFD.
QString FromUTF8(const QByteArray& bytes);

// Tags removed, character references decoded, blanks and line ends trimmed, in this order.
QString Clean(const QString& text);

// The text between the markers (modStr::Between), line ends and tabs removed, then cleaned.
QString CleanBetween(const QString& text, const QString& startMarker, const QString& endMarker);

// The text cut at every occurrence of the separator (letter case ignored). An empty text has no
// pieces at all, so a missing block never yields a credit line of its own.
QStringList Pieces(const QString& text, const QString& separator);

// Equality of two texts, letter case ignored.
bool Same(const QString& a, const QString& b);

}  // namespace SiteText
