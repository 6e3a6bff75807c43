/*
 * gtest finds these overloads by argument-dependent lookup when it prints a value, so a failed
 * comparison shows quoted text or hex bytes.
 */
#pragma once

// Readable gtest output for Qt types.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
// The two bytes 0x0a and 0xff print as bytes(0a ff).
inline void PrintTo(const QByteArray& b, std::ostream* os) {
  *os << "bytes(" << b.toHex(' ').toStdString() << ')';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[';
  for (qsizetype i = 0; i < l.size(); ++i) *os << (i ? ", " : "") << '"' << l[i].toStdString() << '"';
  *os << ']';
}

// u8"..." literals as QString.
inline QString U(const char8_t* s) {
  return QString::fromUtf8(reinterpret_cast<const char*>(s));
}
inline QString U(const char* s) {
  return QString::fromUtf8(s);
}
