#include "search/FoldedPage.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <bit>
#include <cstring>

namespace EngineText {

void ListTags(const char* units, qsizetype size, std::vector<qsizetype>& out) {
  qsizetype i = 0;
#ifdef __SSE2__
  // Sixteen bytes at a time where the build has them: the compare's mask has a bit for each '<'.
  for (const __m128i tag = _mm_set1_epi8('<'); i + 16 <= size; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    for (unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, tag))); mask; mask &= mask - 1)
      out.push_back(i + std::countr_zero(mask));
  }
#endif
  // Eight bytes at a time: a byte equal to '<' becomes zero after the exclusive or, and a zero byte is
  // the one whose low seven bits do not carry into its top bit and whose top bit is clear.
  constexpr quint64 kOnes = 0x0101010101010101ULL;
  constexpr quint64 kLow = 0x7F7F7F7F7F7F7F7FULL;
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
