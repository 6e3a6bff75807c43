#pragma once

// The text helpers of the engines' requests and result pages: keywords encoded for an address, and the
// pieces of a page's bytes found, cleaned and decoded. Markers are ASCII and found with letter case
// ignored; a long page is searched in place and read a slice at a time, never copied or lowered whole.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <string_view>
#include <utility>

namespace EngineText {

// The percent-encoded form of bytes as one URL query component (letters, digits and "-._~" stay).
QString PercentEncode(const QByteArray& bytes);

// Where the ASCII needle first lies at or after `from`, letter case ignored, without a lowered copy of the
// bytes; -1 when it does not (an empty needle is never found).
qsizetype IndexOfCI(QByteArrayView bytes, QByteArrayView needle, qsizetype from = 0);
inline bool ContainsCI(QByteArrayView bytes, QByteArrayView needle) {
  return IndexOfCI(bytes, needle) >= 0;
}
// FoldedPage's Between on the whole of the bytes, searched in place: what follows the start marker up to
// the end marker (or to the next start marker, or to the end); a null view when there is no start marker.
std::string_view Between(std::string_view bytes, std::string_view start, std::string_view end);

// Bytes read as QString::fromUtf8 reads them, in a form where every piece between two ASCII bytes
// decodes to what the whole decodes to at that place: invalid sequences carry U+FFFD, no leading BOM.
QByteArray WellFormedUtf8(const QByteArray& bytes);
// The bytes without tabs, line feeds and carriage returns.
QByteArray WithoutTabReturn(QByteArrayView bytes);
void AppendWithoutTabReturn(QByteArrayView bytes, QByteArray& out);

// A piece decoded: null for a null piece.
QString Utf8(std::string_view piece);
// The same as modStr::DecodeHTMLCharRef(modStr::RemoveHTMLTags(Utf8(piece))) for a piece of well-formed
// UTF-8: the tags are ASCII and removed from the bytes, and references are decoded only where there are any.
QString CleanUtf8(std::string_view piece);
// The same as modStr::RemoveHTMLTags(Latin1(piece)).
QString Latin1WithoutTags(std::string_view piece);
// prefix + modStr::RemoveHTMLTags(modStr::DecodeHTMLCharRef(Latin1(piece))).trimmed(), made in one room;
// for a null piece, the prefix (null without one).
QString CleanLatin1(std::string_view piece, QStringView prefix = {});
inline QString Latin1(std::string_view piece) {
  return piece.data() ? QString::fromLatin1(piece.data(), qsizetype(piece.size())) : QString();
}
inline QString Text(std::u16string_view piece) {
  return piece.data() ? QString(reinterpret_cast<const QChar*>(piece.data()), qsizetype(piece.size())) : QString();
}

// Hands back to the system the memory pages that lie whole in [from, upTo) of the page's bytes, once their
// reader is done with them: they read as zeros from then on. A page that another holds is left alone.
void LetGo(QByteArray& page, const char* from, const char* upTo);

// How much of a long page is read at a time where it is read in slices.
constexpr size_t kSliceBytes = 128 * 1024;

// A text read a slice at a time with its tabs and returns taken out, so that a long table is never
// copied whole: each slice is appended, mended by `mend` where one is given, to what the reader was left
// of the slices before. A marker or a record that a slice cuts is whole once the next one is appended.
// Given the page the text lies in, what of the page lies before the slice read last is let go of.
class SlicesWithoutTabReturn {
 public:
  using Mend = void (*)(char* from, const char* end);
  explicit SlicesWithoutTabReturn(std::string_view text, Mend mend = nullptr, QByteArray* page = nullptr)
      : text_(text), mend_(mend), page_(page), gone_(page ? page->constData() : nullptr) {}
  // Appends the next slice to what is kept; false once the whole text has been.
  bool Next() {
    if (AtEnd()) return false;
    const std::string_view slice = text_.substr(at_, kSliceBytes);
    at_ += slice.size();
    const qsizetype had = kept_.size();
    AppendWithoutTabReturn(QByteArrayView(slice.data(), qsizetype(slice.size())), kept_);
    if (mend_) mend_(kept_.data() + had, kept_.constEnd());
    if (page_) LetGo(*page_, std::exchange(gone_, slice.data() + slice.size()), slice.data() + slice.size());
    return true;
  }
  // Whether the last slice is in what is kept.
  bool AtEnd() const { return at_ >= text_.size(); }
  const QByteArray& Kept() const { return kept_; }
  // What is kept less its first `count` bytes, once they have been read.
  void Drop(qsizetype count) { kept_.remove(0, count); }

 private:
  std::string_view text_;
  Mend mend_;
  QByteArray* page_;
  const char* gone_;  // what of the page lies before this is let go of
  size_t at_ = 0;
  QByteArray kept_;
};

}  // namespace EngineText
