#include "platform/DefaultFonts.h"

#include <QCoreApplication>
#include <QFontDatabase>

namespace platform {

// The translation context stays "App": the translations were made for the application object.
QString DefaultFontModern() {
  const QString family = QCoreApplication::translate("App", "Noto Sans CJK JP");
  if (QFontDatabase::hasFamily(family)) return family;
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QString DefaultFont() {
  return DefaultFontModern();
}

QString DefaultFontFixedWidth() {
  const QString family = QCoreApplication::translate("App", "Noto Sans Mono CJK JP");
  if (QFontDatabase::hasFamily(family)) return family;
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

}  // namespace platform
