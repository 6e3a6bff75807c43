#pragma once

// A result page read where its markers lie. The markers are ASCII, so they are found, letter case
// ignored, in a copy of the page whose ASCII letters are lowered and every other unit kept (offsets
// agree), and the page itself is sliced there; only the pieces that become fields are decoded. The page
// is UTF-8 or Latin-1 bytes (char), or decoded text (char16_t) where its encoding leaves no other way.
//
// The cuts are those of modStr's views: a marker is found only whole inside the piece searched, a cut
// of a null piece is null, and Between stops at a start marker that begins before the end marker is
// over. Markers are given in lower case.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "search/AsciiCase.h"
#include "search/EngineText.h"

namespace EngineText {

// Appends where each '<' lies.
void ListTags(const char* units, qsizetype size, std::vector<qsizetype>& out);

template <typename Char>
class FoldedPage {
 public:
  using View = std::basic_string_view<Char>;
  // [lo, hi) of the page; lo < 0 for none.
  struct Span {
    qsizetype lo = -1;
    qsizetype hi = -1;
    bool isNull() const { return lo < 0; }
    bool isEmpty() const { return lo >= hi; }
  };

  // The page must outlive this.
  explicit FoldedPage(View page) : page_(page), folded_(page) { AsciiCase::Lower(folded_.data(), folded_.size()); }
  explicit FoldedPage(QByteArrayView page) requires(sizeof(Char) == 1) : FoldedPage(View(page.data(), page.size())) {}
  explicit FoldedPage(QStringView page) requires(sizeof(Char) == 2)
      : FoldedPage(View(reinterpret_cast<const Char*>(page.utf16()), page.size())) {}

  Span All() const { return {0, qsizetype(page_.size())}; }
  View Piece(Span s) const { return s.isNull() ? View() : page_.substr(s.lo, s.hi - s.lo); }

  // Where the marker first lies whole in [from, in.hi); -1 when it does not.
  qsizetype Find(Span in, View marker, qsizetype from) const {
    const qsizetype m = marker.size();
    if (in.isNull() || m == 0 || from < in.lo || in.hi - from < m) return -1;
    const Char* const base = folded_.data();
    // Most markers are tags: within a row they are compared only where a tag begins, which the page
    // has listed once.
    if (marker[0] == '<' && (in.hi - from <= kShortReach || tagsFound_)) {
      if (!tagsFound_) FindTags();
      const qsizetype i = TagIndex(in, marker, FirstTag(from));
      return i < 0 ? -1 : tags_[i];
    }
    // Within a row, or where the marker holds a unit that is seldom met, the marker is looked for by its
    // rarest unit and compared where that occurs; a long reach otherwise goes to the library's search.
    const qsizetype k = Anchor(marker);
    if (m == 1 || in.hi - from <= kShortReach || !Common(marker[k])) {
      const qsizetype last = in.hi - m + 1 + k;
      for (qsizetype at = IndexOf(from + k, last, marker[k]); at >= 0; at = IndexOf(at + 1, last, marker[k])) {
        const Char* const start = base + at - k;
        if (start[m - 1] == marker[m - 1] && std::equal(marker.begin(), marker.end(), start)) return at - k;
      }
      return -1;
    }
    if constexpr (sizeof(Char) == 1) {
      const void* at = memmem(base + from, in.hi - from, marker.data(), m);
      return at ? static_cast<const Char*>(at) - base : -1;
    } else {
      const qsizetype at = QStringView(base + from, in.hi - from).indexOf(QStringView(marker.data(), m));
      return at < 0 ? -1 : from + at;
    }
  }
  bool Contains(Span in, View marker) const { return Find(in, marker, in.lo) >= 0; }

  // What follows the start marker up to the end marker (or to the next start marker, or to the end).
  Span Between(Span in, View start, View end) const {
    // Two tags, where Find would walk the tags: the walk that finds the start marker goes on to the end
    // marker and to a start marker before it is over.
    if (!start.empty() && !end.empty() && start[0] == '<' && end[0] == '<' && !in.isNull() &&
        qsizetype(start.size()) <= in.hi - in.lo && (in.hi - in.lo <= kShortReach || tagsFound_)) {
      if (!tagsFound_) FindTags();
      const qsizetype i = TagIndex(in, start, FirstTag(in.lo));
      if (i < 0) return {};
      const qsizetype from = tags_[i] + qsizetype(start.size());
      return {from, TagsBetween(in, start, end, from, size_t(i) + 1)};
    }
    qsizetype from = Find(in, start, in.lo);
    if (from < 0) return {};
    from += start.size();
    const qsizetype stop = Find(in, end, from);
    const qsizetype reach = stop < 0 ? in.hi : std::min(in.hi, qsizetype(stop + end.size() - 1 + start.size()));
    const qsizetype next = Find({in.lo, reach}, start, from);
    return {from, next >= 0 ? next : (stop >= 0 ? stop : in.hi)};
  }
  // The piece up to the marker; the whole piece when it holds none.
  Span CutAt(Span in, View end) const {
    const qsizetype at = Find(in, end, in.lo);
    return at < 0 ? in : Span{in.lo, at};
  }
  // What follows the count-th separator; null when there are fewer.
  Span Rest(Span in, View separator, qint64 count) const {
    qsizetype from = in.lo;
    for (qint64 i = 0; i < count && from >= 0; ++i) {
      const qsizetype at = Find(in, separator, from);
      from = at < 0 ? -1 : at + separator.size();
    }
    return from < 0 ? Span() : Span{from, in.hi};
  }
  // Calls `field` with each piece that a separator ends, in order; returns where the rest begins.
  template <typename Field>
  qsizetype ForEachEnded(Span in, View separator, Field field) const {
    qsizetype from = in.lo;
    for (qsizetype at = Find(in, separator, from); at >= 0; at = Find(in, separator, from)) {
      field(Span{from, at});
      from = at + separator.size();
    }
    return from;
  }
  // Calls `field` with every piece cut at the separator, the one after the last separator included.
  template <typename Field>
  void ForEachField(Span in, View separator, Field field) const {
    if (in.isNull()) return field(Span());
    field(Span{ForEachEnded(in, separator, field), in.hi});
  }

 private:
  static constexpr qsizetype kShortReach = 4096;

  // The unit of a marker that is met least in a page: neither a letter nor a unit of mark-up if it
  // has one, else anything but a letter.
  static bool Common(Char c) {
    return (c >= 'a' && c <= 'z') || c == '<' || c == '>' || c == '/' || c == '"' || c == ' ' || c == '=';
  }
  static qsizetype Anchor(View marker) {
    qsizetype other = -1;
    for (qsizetype i = 0; i < qsizetype(marker.size()); ++i) {
      const Char c = marker[i];
      if (c >= 'a' && c <= 'z') continue;
      if (!Common(c)) return i;
      if (other < 0) other = i;
    }
    return other < 0 ? 0 : other;
  }

  // The first unit c in [from, to) of the folded page, or -1.
  qsizetype IndexOf(qsizetype from, qsizetype to, Char c) const {
    if (from >= to) return -1;
    const Char* const base = folded_.data();
    if constexpr (sizeof(Char) == 1) {
      const void* at = std::memchr(base + from, c, to - from);
      return at ? static_cast<const Char*>(at) - base : -1;
    } else {
      const char16_t* const at = QtPrivate::qustrchr(QStringView(base + from, to - from), c);
      return at == base + to ? -1 : at - base;
    }
  }
  void FindTags() const {
    if constexpr (sizeof(Char) == 1) {
      ListTags(folded_.data(), folded_.size(), tags_);
    } else {
      for (qsizetype at = IndexOf(0, page_.size(), Char('<')); at >= 0; at = IndexOf(at + 1, page_.size(), Char('<')))
        tags_.push_back(at);
    }
    tagsFound_ = true;
  }
  // The index of the first tag from tags_[first] on where the marker, a tag, lies whole in the piece; -1
  // when there is none.
  qsizetype TagIndex(Span in, View marker, size_t first) const {
    const qsizetype m = marker.size();
    const Char* const base = folded_.data();
    // The first eight bytes of the marker are compared as one word.
    constexpr qsizetype kWord = 8 / sizeof(Char);
    if (m >= kWord) {
      quint64 head;
      std::memcpy(&head, marker.data(), 8);
      for (size_t i = first; i < tags_.size() && tags_[i] + m <= in.hi; ++i) {
        const Char* const tag = base + tags_[i];
        quint64 word;
        std::memcpy(&word, tag, 8);
        if (word == head && std::equal(marker.begin() + kWord, marker.end(), tag + kWord)) return qsizetype(i);
      }
      return -1;
    }
    for (size_t i = first; i < tags_.size() && tags_[i] + m <= in.hi; ++i) {
      const Char* const tag = base + tags_[i];
      if (tag[m - 1] == marker[m - 1] && std::equal(marker.begin(), marker.end(), tag)) return qsizetype(i);
    }
    return -1;
  }

  // Where Between's piece ends when both markers are tags: at the first start marker that lies whole in
  // the piece, if none of the end marker comes first; else at the end marker, unless a start marker
  // begins before the end marker is over; at the piece's end when there are neither.
  // The tags are walked from the one at `first`, which lies before `from`.
  qsizetype TagsBetween(Span in, View start, View end, qsizetype from, size_t first) const {
    const Char* const base = folded_.data();
    const auto at = [base](qsizetype tag, View marker) { return std::equal(marker.begin(), marker.end(), base + tag); };
    const qsizetype ms = start.size(), me = end.size();
    qsizetype stop = -1;
    size_t i = first;
    while (i < tags_.size() && tags_[i] < from) ++i;
    for (; i < tags_.size(); ++i) {
      const qsizetype tag = tags_[i];
      if (stop >= 0 && tag > stop + me - 1) break;
      const bool startFits = tag + ms <= in.hi, endFits = tag + me <= in.hi;
      if (!startFits && (!endFits || stop >= 0)) break;
      if (startFits && at(tag, start)) return tag;
      if (stop < 0 && endFits && at(tag, end)) stop = tag;
    }
    return stop >= 0 ? stop : in.hi;
  }

  // The index of the first tag at or after `from`. The searches of a row stay near one another, so the
  // walk starts where the last one ended.
  size_t FirstTag(qsizetype from) const {
    // A record's fields are each looked for from the record's start: the last two answers are kept.
    for (const auto& [at, index] : firstTags_)
      if (at == from) return index;
    size_t lo = 0, hi = tags_.size();
    if (hint_ < hi && tags_[hint_] < from) {
      lo = hint_ + 1;
      for (size_t step = 1; lo < hi && tags_[lo] < from; step *= 2) {
        const size_t next = lo + step;
        if (next >= hi || tags_[next] >= from) {
          hi = std::min(hi, next);
          break;
        }
        lo = next + 1;
      }
    } else if (hint_ < hi) {
      hi = hint_;
      for (size_t step = 1; hi > lo; step *= 2) {
        const size_t back = hi > step ? hi - step : 0;
        if (tags_[back] < from) {
          lo = back + 1;
          break;
        }
        hi = back;
      }
    }
    hint_ = std::lower_bound(tags_.begin() + lo, tags_.begin() + hi, from) - tags_.begin();
    firstTags_[1] = firstTags_[0];
    firstTags_[0] = {from, hint_};
    return hint_;
  }

  View page_;
  std::basic_string<Char> folded_;
  mutable std::vector<qsizetype> tags_;  // where each '<' lies, found at the first search that needs them
  mutable bool tagsFound_ = false;
  mutable size_t hint_ = 0;
  mutable std::pair<qsizetype, size_t> firstTags_[2] = {{-1, 0}, {-1, 0}};  // FirstTag's last answers
};

using FoldedBytes = FoldedPage<char>;
using FoldedText = FoldedPage<char16_t>;

// Calls `record` with each piece of the text that the separator ends, in order, as FoldedPage's
// ForEachEnded does, but folds a slice of the text at a time: a long page is never copied whole. The
// record is given with the slice it lies in; what follows the last separator is not a record.
template <typename Record>
void ForEachEndedInSlices(std::string_view text, std::string_view separator, Record record) {
  size_t from = 0;
  size_t reach = kSliceBytes;
  while (from < text.size()) {
    const size_t size = std::min(reach, text.size() - from);
    const FoldedBytes slice(text.substr(from, size));
    const qsizetype rest =
        slice.ForEachEnded(slice.All(), separator, [&](FoldedBytes::Span span) { record(slice, span); });
    if (from + size == text.size()) return;
    // The record the slice cuts is read again with the next one; a record longer than a slice, in a
    // longer slice.
    if (rest == 0) {
      reach *= 2;
    } else {
      from += rest;
      reach = kSliceBytes;
    }
  }
}

}  // namespace EngineText
