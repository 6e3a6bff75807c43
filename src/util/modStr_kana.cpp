// Start-up of the text module: the tab and line-end texts and the two kana tables.

#include <memory>

#include "util/modStr.h"

namespace modStr {

QString Tab;
QString NL;
const KanaTable* HiraganaToKatakanaList = nullptr;
const KanaTable* KatakanaToHiraganaList = nullptr;

QString KanaTable::Value(const QString& key) const {
  const auto it = values.constFind(key);
  if (it == values.constEnd()) throw std::out_of_range("KanaTable: missing key");
  return *it;
}

void KanaTable::SetValue(const QString& key, const QString& value) {
  if (!values.contains(key)) keys.append(key);
  values.insert(key, value);
}

namespace {
// Row order of the hiragana table. Characters that map to themselves are listed apart below.
constexpr char16_t kRows[] =
    u"あいうえおぁぃぅぇぉかきくけこがぎぐげごヵヶさしすせそざじずぜぞたちつてとだぢづでどっ"
    u"なにぬねのはひふへほばびぶべぼぱぴぷぺぽまみむめもやゆよゃゅょらりるれろわをんゎー—―－～ゔ";
static_assert(sizeof(kRows) / sizeof(char16_t) - 1 == 89);

bool MapsToItself(char16_t c) {
  return c == u'ヵ' || c == u'ヶ' || c == u'ー' || c == u'\u2014' || c == u'\u2015' || c == u'\uFF0D' || c == u'\uFF5E';
}

std::unique_ptr<KanaTable> gHiraToKata;
std::unique_ptr<KanaTable> gKataToHira;
}  // namespace

void Initialize() {
  Tab = QStringLiteral("\t");
  NL = QStringLiteral("\n");

  gHiraToKata = std::make_unique<KanaTable>();
  HiraganaToKatakanaList = gHiraToKata.get();
  gKataToHira = std::make_unique<KanaTable>();
  KatakanaToHiraganaList = gKataToHira.get();

  for (qsizetype i = 0; i < 89; ++i) {
    const char16_t k = kRows[i];
    const char16_t v = MapsToItself(k) ? k : char16_t(k + 0x60);
    gHiraToKata->SetValue(QString(QChar(k)), QString(QChar(v)));
  }
  const QStringList keys = gHiraToKata->keys;
  for (qsizetype i = 0; i <= keys.size() - 1; ++i) {
    const QString& s = keys[i];
    gKataToHira->SetValue(gHiraToKata->Value(s), s);
  }
}

}  // namespace modStr
