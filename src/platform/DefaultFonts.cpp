#include "platform/DefaultFonts.h"

#include <QCoreApplication>
#include <QFontDatabase>

namespace platform {

namespace {

// The font list first: it waits while the list is being read on the pool thread at launch. Asked first,
// hasFamily has fontconfig read its whole configuration a second time beside that read.
bool Installed(const QString& family) {
  QFontDatabase::families();
  return QFontDatabase::hasFamily(family);
}

}  // namespace

// The translation context stays "App": the translations were made for the application object.
QString DefaultFontModern() {
  const QString family = QCoreApplication::translate("App", "Noto Sans CJK JP");
  if (Installed(family)) return family;
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QString DefaultFont() {
  return DefaultFontModern();
}

QString DefaultFontFixedWidth() {
  const QString family = QCoreApplication::translate("App", "Noto Sans Mono CJK JP");
  if (Installed(family)) return family;
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

}  // namespace platform
