// Values derived from the stored preferences.

#include "prefs/modPrefs.h"
#include "util/DebugLog.h"
#include "util/TextCodec.h"

namespace modPrefs {

// Fills name on every path, so the caller can rely on both results. An unknown code is logged and
// treated as UTF-8, but the stored preference is left as it was.
const char* GetEncodeByPrefCode(qint64 code, QString& name) {
  switch (code) {
    case 2: name = QStringLiteral("EUC-JP"); return TextCodec::kEUCJP;
    case 1: name = QStringLiteral("UTF-8"); return TextCodec::kUTF8;
    case 0: name = QStringLiteral("Shift_JIS"); return TextCodec::kShiftJIS;
    default: break;
  }
  DebugLog::Event(QStringLiteral("Error"),
                  QStringLiteral("Unexpected charset (") + QString::number(code) + QStringLiteral("); using UTF-8"));
  name = QStringLiteral("UTF-8");
  return TextCodec::kUTF8;
}

QByteArray GetPageSetup() {
  return QByteArray::fromBase64(system_pageSetup.toLatin1());
}

void SetPageSetup(const QByteArray& setup) {
  system_pageSetup = QString::fromLatin1(setup.toBase64());
}

// The stored number counts from zero: 4 means 5 pages and 19 means 20. From 20 up, the preference
// itself is put back to 4, so this getter can change what the next save writes.
qint64 GetRealMaxPages() {
  if (search_maxPage < 20) return search_maxPage + 1;
  search_maxPage = 4;
  return 5;
}

QColor GetViewFontColor(bool inverted) {
  // Components outside 0 to 255 (a hand-edited file) are cut to 8 bits.
  const int mask = inverted ? 0xFF : 0;
  // XOR with 0xFF gives 255 minus the component: a stored 300 is cut to 44, and inverted becomes
  // 211.
  return QColor(int(view_fontColorR & 0xFF) ^ mask, int(view_fontColorG & 0xFF) ^ mask,
                int(view_fontColorB & 0xFF) ^ mask);
}

}  // namespace modPrefs
