#pragma once

// ASCII letters lowered in place, every other unit kept, so that offsets in the lowered copy are
// offsets in the original: the engines find their ASCII markers this way, letter case ignored.

#include <QtGlobal>

namespace AsciiCase {

void Lower(char* units, qsizetype size);
// The eight bytes of a word, lowered so: a byte whose top bit is clear and whose low seven bits lie in
// 'A'..'Z' gets bit 5 set; the sums cannot carry into a neighbouring byte, as each byte is at most 0x7F
// before them.
constexpr quint64 LowerBytes(quint64 x) {
  constexpr quint64 kOnes = 0x0101010101010101ULL;
  constexpr quint64 kHigh = 0x8080808080808080ULL;
  const quint64 low = x & ~kHigh;
  const quint64 atLeastA = low + (0x80 - 'A') * kOnes;
  const quint64 aboveZ = low + (0x7F - 'Z') * kOnes;
  return x | (~x & (atLeastA ^ aboveZ) & kHigh) >> 2;
}
void Lower(char16_t* units, qsizetype size);

}  // namespace AsciiCase
