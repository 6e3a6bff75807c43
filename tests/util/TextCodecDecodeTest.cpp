// Shift_JIS and EUC-JP are read from tables taken from ICU: every byte, alone and as the lead or trail
// of a pair, in every place of a text and across the pieces of a stopped reading, must give what ICU
// itself gives, and EUC-JP read through code page 932 what its three steps give. The charset names
// pages declare stand for the encodings the codec reads them in.

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <random>

#include "support/Fixtures.h"
#include "support/QtGTest.h"
#include "util/TextCodec.h"

namespace {

void ToFFFD(const void*, UConverterToUnicodeArgs* args, const char*, int32_t, UConverterCallbackReason reason,
            UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  static const UChar kFFFD = 0xFFFD;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kFFFD, 1, 0, err);
}

// ICU alone, bad bytes as U+FFFD.
QString ByICU(const QByteArray& bytes, const char* encoding) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* c = ucnv_open(encoding, &err);
  ucnv_setToUCallBack(c, ToFFFD, nullptr, nullptr, nullptr, &err);
  QString out(bytes.size() * 2 + 8, Qt::Uninitialized);
  err = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(c, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), bytes.constData(),
                                  int32_t(bytes.size()), &err);
  ucnv_close(c);
  out.resize(n);
  return bytes.isEmpty() ? QString() : out;
}

QByteArray Bytes(std::initializer_list<char> bytes) {
  return QByteArray(bytes.begin(), qsizetype(bytes.size()));
}

bool Never(QStringView) {
  return false;
}

QString Unless(const QByteArray& bytes, const char* encoding) {
  bool stopped = true;
  const QString text = TextCodec::DecodeUnless(bytes, encoding, Never, &stopped);
  EXPECT_FALSE(stopped);
  return text;
}

const char* const kEncodings[] = {TextCodec::kShiftJIS, TextCodec::kEUCJP};

TEST(TextCodecDecode, EveryLeadAndTrailByteReadsAsICUReadsIt) {
  for (const char* encoding : kEncodings) {
    int differ = 0;
    for (int lead = 0; lead < 256; ++lead)
      for (int trail = 0; trail < 256; ++trail) {
        const char l = char(lead), t = char(trail);
        // The pair ending the text, and between ASCII with a lead cut short at the end.
        for (const QByteArray& bytes : {Bytes({l, t}), Bytes({'a', l, t, 'b', l})})
          if (TextCodec::Decode(bytes, encoding) != ByICU(bytes, encoding) && ++differ < 5)
            ADD_FAILURE() << encoding << " " << bytes.toHex(' ').toStdString();
      }
    // EUC-JP's three-byte characters and their broken forms.
    for (int second = 0; second < 256; ++second)
      for (const int third : {0x00, 0x41, 0xA0, 0xA1, 0xC0, 0xFE, 0xFF}) {
        const QByteArray bytes = Bytes({'\x8F', char(second), char(third), 'x'});
        if (TextCodec::Decode(bytes, encoding) != ByICU(bytes, encoding) && ++differ < 5)
          ADD_FAILURE() << encoding << " " << bytes.toHex(' ').toStdString();
      }
    EXPECT_EQ(differ, 0) << encoding;
  }
}

// Whole texts: the fixtures, the same with bytes broken here and there, pieces cut inside a pair,
// control codes in ASCII, and random bytes.
TEST(TextCodecDecode, WholeTextsAndStoppableReadingsAsICUReadsThem) {
  std::mt19937 random(37);
  const QByteArray sjis = testsupport::ReadFixture(QStringLiteral("encodings/lyrics.cp932"));
  const QByteArray euc = testsupport::ReadFixture(QStringLiteral("encodings/lyrics.eucjp"));
  for (const char* encoding : kEncodings) {
    const QByteArray page = (encoding == TextCodec::kShiftJIS ? sjis : euc).repeated(200);
    QList<QByteArray> texts{page};
    QByteArray broken = page;
    for (int i = 0; i < 20; ++i) broken[qsizetype(random() % broken.size())] = char(random() % 256);
    texts << broken;
    // A pair across the 8192-byte pieces of the stoppable reading, and a bad byte past the first piece.
    const QByteArray pair = TextCodec::Encode(U("歌"), encoding);
    for (int before : {8190, 8191, 8192}) texts << QByteArray(before, 'a') + pair + pair + QByteArray(9000, 'b');
    texts << page.left(10000) + QByteArray("\x80\xFF", 2) + page.left(9000);
    // ASCII runs of every length up to forty between pairs, so that a run ends at each place of the
    // sixteen bytes widened at a time, and the same text cut at each of its last forty bytes.
    QByteArray runs;
    for (int n = 0; n <= 40; ++n) runs += QByteArray(n, char('a' + n % 26)) + pair;
    for (qsizetype cut = runs.size() - 40; cut <= runs.size(); ++cut) texts << runs.left(cut);
    // Long ASCII runs holding a control code that code page 932 reads as another, in the first piece
    // or only in a later one.
    for (const char control : {'\x1A', '\x1C', '\x7F'})
      for (int before : {40, 9000}) texts << QByteArray(before, 'a') + control + QByteArray(40, 'b') + pair;
    for (int i = 0; i < 300; ++i) {
      QByteArray bytes;
      for (int n = int(random() % 64); n > 0; --n) {
        const unsigned r = random() % 4;
        bytes += char(r == 0 ? 0x20 + random() % 0x60 : r == 1 ? 0xA1 + random() % 0x5E : random() % 256);
      }
      texts << bytes;
    }
    for (const QByteArray& text : std::as_const(texts)) {
      const QString expected = ByICU(text, encoding);
      ASSERT_EQ(TextCodec::Decode(text, encoding), expected)
          << encoding << " " << text.left(64).toHex(' ').toStdString();
      ASSERT_EQ(Unless(text, encoding), expected) << encoding << " " << text.left(64).toHex(' ').toStdString();
    }
  }
}

// ISO-8859-1 is read without a converter: every byte, and a page read piece by piece that stops in
// its second piece or never, as ICU reads them.
TEST(TextCodecDecode, Latin1AsICUReadsIt) {
  QByteArray every(256, Qt::Uninitialized);
  for (int b = 0; b < 256; ++b) every[b] = static_cast<char>(b);
  EXPECT_EQ(TextCodec::Decode(every, TextCodec::kLatin1), ByICU(every, TextCodec::kLatin1));
  EXPECT_EQ(TextCodec::Decode(every, "iso-8859-1"), ByICU(every, TextCodec::kLatin1));
  EXPECT_TRUE(TextCodec::Decode(QByteArray(), TextCodec::kLatin1).isNull());

  const QByteArray page = every.repeated(100);  // 25,600 bytes: four pieces
  EXPECT_EQ(Unless(page, TextCodec::kLatin1), ByICU(page, TextCodec::kLatin1));
  static int pieces;
  pieces = 0;
  bool stopped = false;
  const QString text = TextCodec::DecodeUnless(
      page, TextCodec::kLatin1, [](QStringView) { return ++pieces == 2; }, &stopped);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(text.isNull());
  EXPECT_EQ(pieces, 2);
}

// EUC-JP through code page 932 in one reading, against its three steps: every pair and three-byte
// character, alone and between ASCII, and the fixture with bytes broken here and there.
TEST(TextCodecDecode, EUCJPThroughCodePage932AsItsSteps) {
  auto steps = [](const QByteArray& bytes) {
    return TextCodec::Decode(TextCodec::Encode(TextCodec::Decode(bytes, TextCodec::kEUCJP), TextCodec::kShiftJIS),
                             TextCodec::kShiftJIS);
  };
  int differ = 0;
  auto check = [&](const QByteArray& bytes) {
    if (TextCodec::DecodeEUCJPThroughCP932(bytes) != steps(bytes) && ++differ < 5)
      ADD_FAILURE() << bytes.left(64).toHex(' ').toStdString();
  };
  for (int lead = 0; lead < 256; ++lead)
    for (int trail = 0; trail < 256; ++trail) {
      check(Bytes({char(lead), char(trail)}));
      check(Bytes({'a', '\xA4', '\xA2', char(lead), char(trail), 'b', char(lead)}));
    }
  for (int second = 0xA0; second < 256; ++second) check(Bytes({'\x8F', char(second), '\xA1', 'x'}));
  std::mt19937 random(41);
  QByteArray page = testsupport::ReadFixture(QStringLiteral("encodings/lyrics.eucjp")).repeated(50);
  check(page);
  for (int i = 0; i < 20; ++i) page[qsizetype(random() % page.size())] = char(random() % 256);
  check(page);
  EXPECT_EQ(differ, 0);
}

// The names pages and answers give: the program's own encodings by any of their names, Latin-1 and
// ASCII read as browsers read them, other encodings that read ASCII as ASCII by the converter's name,
// and nothing for the rest.
TEST(TextCodecNames, TheEncodingACharsetNameStandsFor) {
  const struct {
    const char* name;
    const char* encoding;  // nullptr: none
  } rows[] = {
      {"Shift_JIS", TextCodec::kShiftJIS},
      {"shift-jis", TextCodec::kShiftJIS},
      {"Windows-31J", TextCodec::kShiftJIS},
      {"x-sjis", TextCodec::kShiftJIS},
      {" cp932 ", TextCodec::kShiftJIS},
      {"euc-jp", TextCodec::kEUCJP},
      {"x-euc-jp", TextCodec::kEUCJP},
      {"utf-8", TextCodec::kUTF8},
      {"UTF8", TextCodec::kUTF8},
      {"iso-2022-jp", TextCodec::kISO2022JP},
      {"ISO-8859-1", TextCodec::kWindows1252},
      {"latin1", TextCodec::kWindows1252},
      {"us-ascii", TextCodec::kWindows1252},
      {"utf-16", nullptr},
      {"utf-32", nullptr},
      {"utf-7", nullptr},
      {"ebcdic-cp-us", nullptr},
      {"bogus", nullptr},
      {"utf-8\"", nullptr},
      {"", nullptr},
  };
  for (const auto& r : rows) {
    const char* encoding = TextCodec::ForCharsetName(QString::fromLatin1(r.name));
    EXPECT_EQ(encoding ? std::string(encoding) : "none", r.encoding ? std::string(r.encoding) : "none") << r.name;
  }
  // Another encoding the converters know: its name reads what it says.
  const char* korean = TextCodec::ForCharsetName(QStringLiteral("EUC-KR"));
  ASSERT_NE(korean, nullptr);
  EXPECT_EQ(TextCodec::Decode(TextCodec::Encode(U("가사"), "EUC-KR"), korean), U("가사"));
  EXPECT_EQ(TextCodec::Decode(QByteArray("\x93Hi\x94"), TextCodec::kWindows1252), U("“Hi”"));
}

}  // namespace
