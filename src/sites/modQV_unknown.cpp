// The generic extractor for pages of sites the table does not know: the document title becomes the
// song title and the page's text the lyrics.

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "sites/CharsetDeclaration.h"
#include "sites/SiteParsing.h"
#include "sites/modQV.h"
#include "util/TextCodec.h"
#include "util/modStr.h"

namespace modQV {

namespace {
// Blocks whose text is no lyric: opening and closing text, removed like "<HEAD>([\w\W]+?)</HEAD>".
const std::pair<const char16_t*, const char16_t*> kRemovedBlocks[] = {
    {u"<HEAD>", u"</HEAD>"}, {u"<SCRIPT", u"</SCRIPT>"}, {u"<STYLE", u"</STYLE>"}};
constexpr QStringView kLineBreakTags[] = {u"<BR>", u"<BR />", u"</div>", u"</blockquote>", u"</P>"};
// Code page 932 readings of E3 81, E3 82 and E3 83, which begin UTF-8 kana.
constexpr char16_t kMisreadUTF8Signs[] = {u'繝', u'繧', u'縺'};

bool NameIs(const QString& name, const char* a, const char* b = nullptr) {
  return name.compare(QLatin1String(a), Qt::CaseInsensitive) == 0 ||
         (b && name.compare(QLatin1String(b), Qt::CaseInsensitive) == 0);
}
bool NameHas(const QString& name, const char* part) {
  return modStr::Contains(name, QLatin1String(part));
}

// modStr::IndexOfChar written out here: most searches below end a few characters on, where the call
// costs more than the search.
qsizetype NextChar(QStringView text, char16_t c, qsizetype from) {
  if (from < 0) return -1;
  const char16_t* const begin = text.utf16();
  const char16_t* const end = begin + text.size();
  const char16_t* p = begin + from;
#ifdef __SSE2__
  const __m128i wanted = _mm_set1_epi16(short(c));
  for (; end - p >= 8; p += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (const unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted))))
      return p - begin + std::countr_zero(hits) / 2;
  }
#endif
  for (; p < end; ++p)
    if (*p == c) return p - begin;
  return -1;
}

// Appends where each "<" of the text stands, in order.
void ListLessThans(QStringView text, std::vector<qsizetype>& out) {
  const char16_t* const begin = text.utf16();
  const char16_t* const end = begin + text.size();
  const char16_t* p = begin;
#ifdef __SSE2__
  const __m128i lt = _mm_set1_epi16(short(u'<'));
  for (; end - p >= 8; p += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Two bits a unit: the lower one of each is kept.
    for (unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, lt))) & 0x5555u; hits; hits &= hits - 1)
      out.push_back(p - begin + std::countr_zero(hits) / 2);
  }
#endif
  for (; p < end; ++p)
    if (*p == u'<') out.push_back(p - begin);
}

// The first `needle` (no letters in it) starting at or after `from`, or -1, found by its character at
// `k`, which should be the rarest: Qt's text search costs more than this on the texts here.
qsizetype IndexOfText(QStringView text, QStringView needle, qsizetype k, qsizetype from) {
  for (qsizetype a = NextChar(text, needle[k].unicode(), from + k); a >= 0;
       a = NextChar(text, needle[k].unicode(), a + 1)) {
    const qsizetype start = a - k;
    if (start + needle.size() > text.size()) return -1;
    if (text.mid(start, needle.size()) == needle) return start;
  }
  return -1;
}

// rest.startsWith(tag, Qt::CaseInsensitive) for an ASCII tag, settled without Qt's folding while the
// text is ASCII too.
bool StartsWithCI(QStringView rest, QStringView tag) {
  if (rest.size() < tag.size()) return false;
  for (qsizetype i = 0; i < tag.size(); ++i) {
    const char16_t x = rest[i].unicode(), y = tag[i].unicode();
    if (x >= 0x80) return rest.startsWith(tag, Qt::CaseInsensitive);  // e.g. the Kelvin sign folds to "k"
    if (x == y) continue;
    const char16_t lx = x | 0x20;
    if (lx != (y | 0x20) || lx < u'a' || lx > u'z') return false;
  }
  return true;
}

// Every shortest block from `open` to `close` with at least one character between them removed, as
// "<HEAD>([\w\W]+?)</HEAD>" does it, in one linear pass and in place: once no `close` follows an
// opening, none follows a later one either. Both begin with "<", so only the places in `lts` (every
// "<" of the text, in order) are looked at; removing text makes no new "<", so `lts` is carried over
// to the result for the next kind of block. What is kept moves only into text already read: towards
// the start, or, for what precedes the first block, up to that block's end.
void RemoveBlocks(QString& text, QStringView open, QStringView close, std::vector<qsizetype>& lts) {
  size_t i = 0;
  QStringView in(text);
  // The first place at or after `at` where `needle` begins, or -1; `i` only moves forward.
  auto find = [&](QStringView needle, qsizetype at) -> qsizetype {
    while (i < lts.size() && lts[i] < at) ++i;
    // The two characters after "<" settle most places at once; one beyond ASCII may still fold to its
    // letter. Every needle is longer than three.
    const char16_t second = needle[1].unicode() | 0x20, third = needle[2].unicode() | 0x20;
    for (; i < lts.size() && lts[i] <= in.size() - needle.size(); ++i) {
      const char16_t c = in[lts[i] + 1].unicode();
      if (c < 0x80 && (c | 0x20) != second) continue;
      const char16_t d = in[lts[i] + 2].unicode();
      if (d < 0x80 && (d | 0x20) != third) continue;
      if (StartsWithCI(in.mid(lts[i]), needle)) return lts[i];
    }
    return -1;
  };
  QChar* base = nullptr;
  QChar* w = nullptr;
  qsizetype origin = 0;  // where the text kept begins
  size_t kept = 0;       // entries of `lts` carried over so far, written over the ones read
  size_t k = 0;          // next entry of `lts` to carry over
  auto keep = [&](qsizetype from, qsizetype to) {
    const qsizetype shift = (w - base) - origin - from;
    while (k < lts.size() && lts[k] < from) ++k;  // those of the block removed
    for (; k < lts.size() && lts[k] < to; ++k) lts[kept++] = lts[k] + shift;
    if (w != base + from) std::memmove(static_cast<void*>(w), base + from, size_t(to - from) * sizeof(QChar));
    w += to - from;
  };
  qsizetype from = 0;
  for (qsizetype b = find(open, 0); b >= 0; b = find(open, from)) {
    const qsizetype e = find(close, b + open.size() + 1);
    if (e < 0) break;
    if (!base) {
      base = w = text.data();
      in = QStringView(base, text.size());
      // The first block mostly stands near the start (a page's head): what is before it then moves up
      // to the block's end, and the text begins there, so that nothing after the block moves.
      const qsizetype end = e + close.size();
      if (b <= in.size() - end) {
        origin = end - b;
        w = base + origin;
      }
    }
    keep(from, b);
    from = e + close.size();
  }
  if (!base) return;
  keep(from, in.size());
  text.truncate(w - base);
  text.remove(0, origin);  // the string's own start moves: nothing is copied
  lts.resize(kept);
}

// The length of the line-break tag that `rest` begins with, or 0.
qsizetype LineBreakTagAt(QStringView rest) {
  // Only the tags' own letters, in either case, fold to these: a cheap test before the real one. Each
  // pair of them begins one kind of tag ("<BR>" before "<BR />", as the list has them).
  if (rest.size() < 3) return 0;
  const char16_t second = rest[1].unicode() | 0x20, third = rest[2].unicode() | 0x20;
  QStringView tag;
  if (second == u'b' && third == u'r') {
    if (StartsWithCI(rest, kLineBreakTags[0])) return kLineBreakTags[0].size();
    tag = kLineBreakTags[1];
  } else if (second == u'/') {
    tag = third == u'd'   ? kLineBreakTags[2]
          : third == u'b' ? kLineBreakTags[3]
          : third == u'p' ? kLineBreakTags[4]
                          : QStringView();
  }
  return !tag.isEmpty() && StartsWithCI(rest, tag) ? tag.size() : 0;
}

// Every line-break tag replaced by modStr::NL, all kinds in one pass: each begins with "<" and ends
// with ">", and the line end forms none of them, so this equals replacing one kind after the other.
// In place: a tag is longer than a line end, so what is written stays behind what is still to be read.
void LineBreakTagsToNL(QString& body) {
  QChar* base = nullptr;
  QChar* w = nullptr;
  qsizetype from = 0;
  for (qsizetype lt = NextChar(body, u'<', 0); lt >= 0; lt = NextChar(body, u'<', lt + 1)) {
    const qsizetype len = LineBreakTagAt(QStringView(body).mid(lt));
    if (len == 0) continue;
    if (!base) {
      base = body.data();
      w = base + from;
    }
    w = std::copy(base + from, base + lt, w);
    w = std::copy(modStr::NL.constData(), modStr::NL.constData() + modStr::NL.size(), w);
    from = lt + len;
    lt = from - 1;
  }
  if (!base) return;
  w = std::copy(base + from, base + body.size(), w);
  body.truncate(w - base);
}

// Line ends made modStr::NL (here "\n"), line-break tags made modStr::NL, then comments removed, then
// tags, as modStr::RemoveHTMLTags removes them: the four steps in one pass, in place, reading each
// character once. `lts` holds every "<" of the text. What the steps would do is kept exactly:
// - a line end or a line-break tag becomes one "\n" and forms or hides no "<", "!", "-" or ">", so
//   the comments are those of the text as it is, each "<!--" closed by the first "-->" after it;
// - a "<!--" with no "-->" after it ends the removal of comments (so does every later one);
// - what is left goes through the removal of tags as a stream: a "<", any one character, then up to
//   the first ">", wherever those characters came from; a "<" with no such end leaves the rest as
//   it is, which is then written out again from that "<" with no tag removed.
class MarkupToText {
 public:
  MarkupToText(QString& text, const std::vector<qsizetype>& lts)
      : text_(text), lts_(lts), base_(text.data()), in_(base_, text.size()) {}

  void Run() {
    w_ = base_;
    Read(0, true);
    if (state_ != Tag::Out) {
      // The last "<" has no end: everything from it is kept, comments still removed. Whether a comment
      // closes does not depend on those before it, so they are looked for afresh.
      w_ = tagOut_;
      state_ = Tag::Out;
      commentsEnded_ = false;
      Read(tagFrom_, false);
    }
    text_.truncate(w_ - base_);
  }

 private:
  enum class Tag { Out, Opened, In };  // Opened: "<" seen, the one character it needs not yet

  // Reads the text from `from` (a character after which no "\r\n" pair is cut), passing what the
  // first three steps make of it to Put.
  void Read(qsizetype from, bool removeTags) {
    removeTags_ = removeTags;
    size_t li = size_t(std::lower_bound(lts_.begin(), lts_.end(), from) - lts_.begin());
    qsizetype cr = NextChar(in_, u'\r', from);
    qsizetype r = from;
    const qsizetype n = in_.size();
    while (r < n) {
      while (li < lts_.size() && lts_[li] < r) ++li;
      if (cr >= 0 && cr < r) cr = NextChar(in_, u'\r', r);
      const qsizetype lt = li < lts_.size() ? lts_[li] : n;
      const qsizetype next = cr >= 0 && cr < lt ? cr : lt;
      PutRun(r, next);
      r = next;
      if (r >= n) break;
      if (r == cr) {
        PutNewline();
        r += r + 1 < n && in_[r + 1] == u'\n' ? 2 : 1;
        continue;
      }
      // The character after "<" tells whether a line-break tag or a comment may begin here.
      const char16_t second = r + 1 < n ? in_[r + 1].unicode() | 0x20 : 0;
      qsizetype len = 0, end = 0;
      if ((second == u'b' || second == u'/') && (len = LineBreakTagAt(in_.mid(r)))) {
        PutNewline();
        r += len;
      } else if (second == u'!' && (end = CommentEnd(r))) {
        r = end;
      } else {
        PutRun(r, r + 1);
        r += 1;
      }
    }
  }

  // Where the comment opened at `at` ends, or 0 when none is opened there.
  qsizetype CommentEnd(qsizetype at) {
    if (commentsEnded_ || in_.size() - at < 4 || in_[at + 1] != u'!' || in_[at + 2] != u'-' || in_[at + 3] != u'-')
      return 0;
    const qsizetype close = IndexOfText(in_, u"-->", 0, at + 4);
    if (close < 0) {
      commentsEnded_ = true;
      return 0;
    }
    return close + 3;
  }

  void PutNewline() {
    if (state_ == Tag::Out)
      *w_++ = u'\n';
    else
      state_ = Tag::In;
  }

  // The text's own characters [from, to): a "<" comes as a run of its own, every other run has none.
  void PutRun(qsizetype from, qsizetype to) {
    while (from < to) {
      if (state_ == Tag::Out) {
        if (removeTags_ && in_[from] == u'<') {
          state_ = Tag::Opened;
          tagFrom_ = from;
          tagOut_ = w_;
          ++from;
          continue;
        }
        if (w_ != base_ + from) std::copy(base_ + from, base_ + to, w_);
        w_ += to - from;
        return;
      }
      if (state_ == Tag::Opened) {
        state_ = Tag::In;
        ++from;
        continue;
      }
      const qsizetype gt = NextChar(in_.first(to), u'>', from);
      if (gt < 0) return;
      state_ = Tag::Out;
      from = gt + 1;
    }
  }

  QString& text_;
  const std::vector<qsizetype>& lts_;
  QChar* const base_;
  const QStringView in_;
  QChar* w_ = nullptr;
  Tag state_ = Tag::Out;
  bool removeTags_ = true;
  bool commentsEnded_ = false;
  qsizetype tagFrom_ = 0;    // where the open tag's "<" stands
  QChar* tagOut_ = nullptr;  // where the text stood written when it was met
};

// Group 1 of the first match of "<TITLE>(.+)</TITLE>" (greedy, on one line). On each line the
// earliest opening with a closing at least one character behind it wins, and the group runs to the
// line's last closing; a line whose first opening has none has no match. One look at each line.
QString Title(const QString& text) {
  const QString open = QStringLiteral("<TITLE>");
  const QStringView close(u"</TITLE>");
  auto isLineEnd = [](QChar c) { return c == u'\n' || c == u'\r'; };
  for (qint64 found = modStr::InStr(text, open); found > 0;) {
    const qsizetype at = found - 1;
    qsizetype e = at;
    while (e < text.size() && !isLineEnd(text[e])) ++e;
    const QStringView line = QStringView(text).mid(at, e - at);
    const qsizetype last = line.lastIndexOf(close, -1, Qt::CaseInsensitive);
    if (last > open.size()) return line.mid(open.size(), last - open.size()).toString();
    found = modStr::InStr(text, open, e + 1);
  }
  return QString();
}

// The steps below shrink the text in place, each by the one loop of ShrinkInPlace: from `first`, the
// first place the step changes (none when -1), `step` reads at `r` and writes at `w`, moving each
// forward, `w` never past `r`; what is written never passes what is still to be read.
template <typename Step>
void ShrinkInPlace(QString& body, qsizetype first, Step step) {
  if (first < 0) return;
  QChar* const base = body.data();
  QChar* w = base + first;
  const QChar* r = w;
  const QChar* const end = base + body.size();
  while (r < end) step(r, w, end);
  body.truncate(w - base);
}

// Tabs become blanks, then each pair of blanks, taken from the left, goes: a run keeps one blank
// when it was odd.
void HalveBlankRuns(QString& body) {
  const qsizetype blank = NextChar(body, u' ', 0), tab = NextChar(body, u'\t', 0);
  // The next blank and the next tab, each looked for again only once passed (none is looked for yet);
  // what lies between runs is moved whole.
  const QChar* nextBlank = nullptr;
  const QChar* nextTab = nullptr;
  auto next = [](const QChar* from, const QChar* end, const QChar*& cached, char16_t c) {
    if (!cached || (cached != end && cached < from)) {
      const qsizetype at = NextChar(QStringView(from, end), c, 0);
      cached = at < 0 ? end : from + at;
    }
    return cached;
  };
  ShrinkInPlace(body,
                blank < 0 ? tab
                : tab < 0 ? blank
                          : std::min(blank, tab),
                [&](const QChar*& r, QChar*& w, const QChar* end) {
                  const QChar* e = r;
                  while (e < end && (*e == u' ' || *e == u'\t')) ++e;
                  if ((e - r) % 2) *w++ = u' ';
                  const QChar* keepTo = std::min(next(e, end, nextBlank, u' '), next(e, end, nextTab, u'\t'));
                  if (w != e) std::copy(e, keepTo, w);
                  w += keepTo - e;
                  r = keepTo;
                });
}

// Three times over, each run of three line ends, from the left, becomes one: a run of k line ends
// keeps k - 2 * (k / 3) after each time, and runs never join, so each run is settled in one go. Runs
// of one or two stay: the work starts at the first run of three, which is the start of its run.
void ShrinkLineEndRuns(QString& body) {
  ShrinkInPlace(body, IndexOfText(body, u"\n\n\n", 0, 0), [](const QChar*& r, QChar*& w, const QChar* end) {
    if (*r != u'\n') {
      const qsizetype line = NextChar(QStringView(r, end), u'\n', 0);
      const QChar* const to = line < 0 ? end : r + line;
      if (w != r) std::copy(r, to, w);
      w += to - r;
      r = to;
      return;
    }
    qsizetype k = 0;
    while (r < end && *r == u'\n') ++k, ++r;
    for (int i = 0; i < 3; ++i) k -= 2 * (k / 3);
    while (k-- > 0) *w++ = u'\n';
  });
}

// Each line end, blank, line end, from the left and without overlap, becomes one line end.
void JoinBlankLines(QString& body) {
  ShrinkInPlace(body, IndexOfText(body, u"\n \n", 1, 0), [](const QChar*& r, QChar*& w, const QChar* end) {
    if (*r == u'\n' && end - r >= 3 && r[1] == u' ' && r[2] == u'\n') {
      *w++ = u'\n';
      r += 3;
    } else {
      *w++ = *r++;
    }
  });
}

// modStr::SuperTrim in the text's own room.
void SuperTrimInPlace(QString& text) {
  const auto blank = [](QChar c) {
    const char16_t u = c.unicode();
    return u == 9 || u == 10 || u == 13 || u == 32;
  };
  qsizetype b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  if (b == 0 && e == text.size()) return;
  text.truncate(e);
  text.remove(0, b);
}

bool HasMisreadUTF8Sign(QStringView text) {
  const char16_t* p = text.utf16();
  const char16_t* const end = p + text.size();
#ifdef __SSE2__
  // Eight characters at a time, written out: the build users get (-O2) does not vectorise the loop. The
  // signs share their high byte, seldom met in a page: only a block that holds it is looked at closely.
  static_assert(kMisreadUTF8Signs[0] >> 8 == kMisreadUTF8Signs[1] >> 8 &&
                kMisreadUTF8Signs[0] >> 8 == kMisreadUTF8Signs[2] >> 8);
  // The high bytes of sixteen characters are packed into one vector and compared at once.
  const __m128i high = _mm_set1_epi8(char(kMisreadUTF8Signs[0] >> 8));
  const auto highBytes = [](const char16_t* at) {
    const __m128i a = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), 8);
    const __m128i b = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8)), 8);
    return _mm_packus_epi16(a, b);
  };
  for (; end - p >= 32; p += 32) {
    const __m128i any = _mm_or_si128(_mm_cmpeq_epi8(highBytes(p), high), _mm_cmpeq_epi8(highBytes(p + 16), high));
    if (_mm_movemask_epi8(any) == 0) continue;
    for (int k = 0; k < 32; ++k)
      if (p[k] == kMisreadUTF8Signs[0] || p[k] == kMisreadUTF8Signs[1] || p[k] == kMisreadUTF8Signs[2]) return true;
  }
#endif
  for (; p < end; ++p)
    if (*p == kMisreadUTF8Signs[0] || *p == kMisreadUTF8Signs[1] || *p == kMisreadUTF8Signs[2]) return true;
  return false;
}

// Whether a name the codec knows is one of the Japanese encodings, whose names the Content-Type
// pattern's own rules decide: a spelling they do not know goes to the guess, as those rules say.
bool IsJapaneseEncoding(const char* encoding) {
  for (const char* japanese : {TextCodec::kShiftJIS, TextCodec::kEUCJP, TextCodec::kISO2022JP})
    if (std::strcmp(encoding, japanese) == 0) return true;
  return false;
}

// The page as text, in the encoding it declares or, failing that, the one it looks like. The
// Content-Type pattern comes first: its Japanese and UTF-8 names by its own rules, any other name the
// codec knows as that encoding. Then the charset the answer named, then a meta element of any form, each
// honoured when the codec knows the encoding; the guess's otherwise. A page that declares nothing
// is read as Windows-31J.
QString DecodePage(const QByteArray& page, const QString& contentType) {
  const char* encoding = nullptr;
  bool guess = false;
  const QString name = CharsetDeclaration::Find(page);
  if (!name.isEmpty()) {
    if (NameIs(name, "Shift_JIS", "ShiftJIS") || NameHas(name, "sjis")) {
      encoding = TextCodec::kShiftJIS;
    } else if (NameIs(name, "EUC-JP", "EUC_JP") || NameHas(name, "euc")) {
      return modStr::ConvertEUC2UTF8(page);  // already UTF-8 text
    } else if (NameIs(name, "UTF-8", "UTF8")) {
      encoding = TextCodec::kUTF8;
    } else if (NameHas(name, "ascii")) {
      encoding = "US-ASCII";
    } else if (NameIs(name, "ISO-2022-JP")) {
      return modStr::ConvertJIS2UTF8(page);
    } else if (const char* known = TextCodec::ForCharsetName(name); known && IsJapaneseEncoding(known)) {
      guess = true;
    } else {
      encoding = known;
    }
  }
  if (!encoding && !guess) {
    // A name no codec knows is no declaration: the answer and the other forms are asked.
    const QString answered = CharsetDeclaration::FromContentType(contentType);
    encoding = TextCodec::ForCharsetName(answered);
    if (!encoding) {
      const QString meta = CharsetDeclaration::FromMetaElement(page);
      encoding = TextCodec::ForCharsetName(meta);
      if (!encoding && name.isEmpty() && answered.isEmpty() && meta.isEmpty()) encoding = TextCodec::kShiftJIS;
    }
  }
  // The guess reads valid UTF-8 as UTF-8: its text needs no second look, nor a UTF-8 one.
  if (!encoding) return TextCodec::DecodeGuessingJapanese(page, TextCodec::kShiftJIS);
  if (encoding == TextCodec::kUTF8) return QString::fromUtf8(page);
  // Japanese UTF-8 read as code page 932 is full of these; when the bytes are valid UTF-8, they were UTF-8
  // all along. The first one ends the decoding, which is most of the work on such a page.
  bool misread = false;
  const QString text = TextCodec::DecodeUnless(page, encoding, HasMisreadUTF8Sign, &misread);
  if (!misread) return text;
  return page.isValidUtf8() ? QString::fromUtf8(page) : TextCodec::Decode(page, encoding);
}
}  // namespace

QString ParsePage_unknown(const QString& url, const QByteArray& page, Lyrics& lyrics, const QString& contentType) {
  Q_UNUSED(url);
  QString body = DecodePage(page, contentType);
  const QString title = modStr::SuperTrim(modStr::DecodeHTMLCharRef(Title(body)));

  std::vector<qsizetype> lts;
  ListLessThans(body, lts);
  for (const auto& [open, close] : kRemovedBlocks) RemoveBlocks(body, open, close, lts);
  // The page's own text is worked on in place from here, step after step.
  if (modStr::NL == u"\n") {
    MarkupToText(body, lts).Run();
    HalveBlankRuns(body);
    ShrinkLineEndRuns(body);
    JoinBlankLines(body);
    JoinBlankLines(body);
  } else {
    body = SiteParsing::ReplaceLineEndings(std::move(body));
    LineBreakTagsToNL(body);
    body = modStr::RemoveHTMLTags(std::move(body));
    HalveBlankRuns(body);
    // The needles below hold no letters, so comparing them exactly is the same as ignoring case.
    const QString nl3 = modStr::NL + modStr::NL + modStr::NL;
    for (int i = 0; i < 3; ++i) body.replace(nl3, modStr::NL);
    const QString nlBlankNl = modStr::NL + QLatin1Char(' ') + modStr::NL;
    for (int i = 0; i < 2; ++i) body.replace(nlBlankNl, modStr::NL);
  }
  body = modStr::DecodeHTMLCharRef(std::move(body));
  SuperTrimInPlace(body);

  lyrics.Title = title;
  lyrics.Artist = QStringLiteral("Unknown");
  lyrics.Credit.clear();
  lyrics.LyricsText = body;
  SiteParsing::Complete(lyrics, QStringLiteral("Unknown site"));
  return QString();
}

}  // namespace modQV
