#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace Translations {

namespace {

std::unique_ptr<QTranslator> program;
std::unique_ptr<QTranslator> qt;

const QString kFolder = QStringLiteral(":/i18n");

}  // namespace

void Remove() {
  for (std::unique_ptr<QTranslator>* t : {&program, &qt}) {
    if (*t) QCoreApplication::removeTranslator(t->get());
    t->reset();
  }
}

QString Install(const QStringList& uiLanguages) {
  Remove();
  for (const QString& language : uiLanguages) {
    const QLocale locale(language);
    // "C" and every English variant keep the defaults; a later, less preferred language must not win.
    if (locale.language() == QLocale::English || locale.language() == QLocale::C) return {};
    auto table = std::make_unique<QTranslator>();
    if (!table->load(locale, QStringLiteral("quavero"), QStringLiteral("_"), kFolder)) continue;
    QCoreApplication::installTranslator(table.get());
    program = std::move(table);
    // Qt's own dialogs and buttons in the same language; without Debian's translations they stay English.
    auto own = std::make_unique<QTranslator>();
    if (own->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(own.get());
      qt = std::move(own);
    }
    return QLocale::languageToCode(locale.language());
  }
  return {};
}

}  // namespace Translations
