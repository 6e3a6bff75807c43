#include "platform/DefaultFonts.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>

namespace platform {

namespace {

// The font list first: it waits while the list is being read on the pool thread at launch. Asked first,
// hasFamily has fontconfig read its whole configuration a second time beside that read.
// Each family is asked once: controls ask at every paint, and fontconfig's answer costs a substitution
// pass each time, while the font list stays as it was read at launch.
bool Installed(const QString& family) {
  static QMutex mutex;
  static QHash<QString, bool> known;
  const QMutexLocker lock(&mutex);
  const auto found = known.constFind(family);
  if (found != known.constEnd()) return *found;
  QFontDatabase::families();
  const bool installed = QFontDatabase::hasFamily(family);
  known.insert(family, installed);
  return installed;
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
