#include "search/FoldedPage.h"

#include <bit>
#include <cstring>

namespace EngineText {

void ListTags(const char* units, qsizetype size, std::vector<qsizetype>& out) {
  // Eight bytes at a time: a byte equal to '<' becomes zero after the exclusive or, and a zero byte is
  // the one whose low seven bits do not carry into its top bit and whose top bit is clear.
  constexpr quint64 kOnes = 0x0101010101010101ULL;
  constexpr quint64 kLow = 0x7F7F7F7F7F7F7F7FULL;
  qsizetype i = 0;
  for (; std::endian::native == std::endian::little && i + 8 <= size; i += 8) {
    quint64 x;
    std::memcpy(&x, units + i, 8);
    x ^= '<' * kOnes;
    for (quint64 zero = ~(((x & kLow) + kLow) | x | kLow); zero; zero &= zero - 1)
      out.push_back(i + std::countr_zero(zero) / 8);
  }
  for (; i < size; ++i)
    if (units[i] == '<') out.push_back(i);
}

}  // namespace EngineText
