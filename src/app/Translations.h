#pragma once

// The interface in the user's language: the program's own table (an embedded Qt Linguist table per
// language) and Qt's translations of its standard dialogs and buttons for the same language. English
// needs no table: the texts in the code are the English defaults.

#include <QString>
#include <QStringList>

namespace Translations {

// Installs the tables for the first of the languages (as QLocale::uiLanguages() lists them, most
// preferred first) that is English or has a table of the program, replacing any installed before.
// Returns the language installed ("ja"), or empty when the English defaults stay.
QString Install(const QStringList& uiLanguages);
// Removes what Install installed.
void Remove();

}  // namespace Translations
