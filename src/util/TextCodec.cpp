#include "util/TextCodec.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>
#include <stdexcept>

namespace TextCodec {

namespace {
struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter Open(const char* encoding) {
  UErrorCode err = U_ZERO_ERROR;
  Converter c(ucnv_open(encoding, &err));
  if (U_FAILURE(err) || !c) throw std::invalid_argument(std::string("unknown encoding: ") + encoding);
  return c;
}

// ICU substitutes U+001A for some bad bytes; U+FFFD says plainly that something was lost.
void ReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                          UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  static const UChar kFFFD = 0xFFFD;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kFFFD, 1, 0, err);
}
}  // namespace

QString Decode(const QByteArray& bytes, const char* encoding) {
  if (bytes.isEmpty()) return QString();
  Converter c = Open(encoding);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setToUCallBack(c.get(), ReplacementCharacter, nullptr, nullptr, nullptr, &err);
  // One UTF-16 unit per byte is the most any of these encodings can yield, plus a little slack.
  QString out(bytes.size() + 8, Qt::Uninitialized);
  err = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), bytes.constData(),
                                  int32_t(bytes.size()), &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(n);
    err = U_ZERO_ERROR;
    ucnv_resetToUnicode(c.get());
    ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), bytes.constData(),
                  int32_t(bytes.size()), &err);
  }
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return QString();
  out.resize(n);
  return out;
}

QString DecodeUnless(const QByteArray& bytes, const char* encoding, bool (*stop)(QStringView), bool* stopped) {
  *stopped = false;
  if (bytes.isEmpty()) return QString();
  Converter c = Open(encoding);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setToUCallBack(c.get(), ReplacementCharacter, nullptr, nullptr, nullptr, &err);
  QString out(bytes.size() + 8, Qt::Uninitialized);
  auto* const begin = reinterpret_cast<UChar*>(out.data());
  UChar* target = begin;
  const char* src = bytes.constData();
  const char* const srcEnd = src + bytes.size();
  // A converter fed piece by piece yields the same text as one fed all at once.
  constexpr qsizetype kPiece = 8192;
  for (bool last = false; !last;) {
    const char* pieceEnd = srcEnd - src > kPiece ? src + kPiece : srcEnd;
    last = pieceEnd == srcEnd;
    UChar* const from = target;
    err = U_ZERO_ERROR;
    ucnv_toUnicode(c.get(), &target, begin + out.size(), &src, pieceEnd, nullptr, last, &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      // More text than bytes: rare enough to decode again whole.
      QString whole = Decode(bytes, encoding);
      *stopped = stop(whole);
      return *stopped ? QString() : whole;
    }
    if (U_FAILURE(err)) return QString();
    if (stop(QStringView(from, target - from))) {
      *stopped = true;
      return QString();
    }
  }
  out.truncate(target - begin);
  return out;
}

QByteArray Encode(const QString& text, const char* encoding) {
  if (text.isEmpty()) return QByteArray();
  Converter c = Open(encoding);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setSubstChars(c.get(), "?", 1, &err);
  const int32_t cap = int32_t(text.size()) * ucnv_getMaxCharSize(c.get()) + 16;
  QByteArray out(cap, Qt::Uninitialized);
  err = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(c.get(), out.data(), cap, reinterpret_cast<const UChar*>(text.constData()),
                                    int32_t(text.size()), &err);
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return QByteArray();
  out.resize(n);
  return out;
}

}  // namespace TextCodec
