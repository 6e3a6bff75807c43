#include "search/AsciiCase.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstring>

namespace AsciiCase {

namespace {
// Lowers the ASCII letters of units eight bytes at a time, by `lower` on each word, and the rest one by one.
template <typename Unit, typename LowerWord>
void LowerWords(Unit* units, qsizetype size, LowerWord lower) {
  constexpr qsizetype kPerWord = 8 / sizeof(Unit);
  qsizetype i = 0;
#ifdef __SSE2__
  // Sixteen bytes at a time where the build has them: a unit in 'A'..'Z', moved by the signed compare's
  // offset, lies below the lowest value plus 26 and gets bit 5 set.
  constexpr qsizetype kPerVector = 16 / sizeof(Unit);
  for (; i + kPerVector <= size; i += kPerVector) {
    __m128i* const at = reinterpret_cast<__m128i*>(units + i);
    const __m128i x = _mm_loadu_si128(at);
    __m128i upper;
    if constexpr (sizeof(Unit) == 1)
      upper = _mm_cmplt_epi8(_mm_add_epi8(x, _mm_set1_epi8(char(0x80 - 'A'))), _mm_set1_epi8(char(0x80 + 26)));
    else
      upper =
          _mm_cmplt_epi16(_mm_add_epi16(x, _mm_set1_epi16(short(0x8000 - 'A'))), _mm_set1_epi16(short(0x8000 + 26)));
    const __m128i bit = sizeof(Unit) == 1 ? _mm_set1_epi8(0x20) : _mm_set1_epi16(0x20);
    _mm_storeu_si128(at, _mm_or_si128(x, _mm_and_si128(upper, bit)));
  }
#endif
  for (; i + kPerWord <= size; i += kPerWord) {
    quint64 x;
    std::memcpy(&x, units + i, 8);
    x = lower(x);
    std::memcpy(units + i, &x, 8);
  }
  for (; i < size; ++i)
    if (units[i] >= 'A' && units[i] <= 'Z') units[i] |= 0x20;
}
}  // namespace

void Lower(char* units, qsizetype size) {
  LowerWords(units, size, LowerBytes);
}

void Lower(char16_t* units, qsizetype size) {
  // Four units at a time, as with bytes: a unit below 0x80 whose value lies in 'A'..'Z' gets bit 5 set.
  // No sum carries into the next unit: each is at most 0x7FFF before it.
  LowerWords(units, size, [](quint64 x) {
    constexpr quint64 kOnes = 0x0001000100010001ULL;
    constexpr quint64 kHigh = 0x8000800080008000ULL;
    const quint64 above7F = x & (0xFF80 * kOnes);
    const quint64 notAscii = (above7F | ((above7F & ~kHigh) + 0x7FFF * kOnes)) & kHigh;
    const quint64 low = x & (0x7F * kOnes);
    const quint64 atLeastA = low + (0x8000 - 'A') * kOnes;
    const quint64 aboveZ = low + (0x8000 - 'Z' - 1) * kOnes;
    return x | ((atLeastA ^ aboveZ) & ~notAscii & kHigh) >> 10;
  });
}

}  // namespace AsciiCase
