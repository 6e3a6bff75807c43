// The insert menus of the six template fields: rows that append a token, rows that put a ready-made
// template in place of the text. The menu value rests on the first separator between choices.

#include "prefs/PrefKeys.h"
#include "prefs/modPrefs.h"
#include "ui/prefs/winPrefs.h"
#include "util/DebugLog.h"

namespace {

struct TemplateMenu {
  const char* button;
  modPrefs::Key field;
  bool content;          // the content menu; else the file-name menu
  bool creditLyrics;     // the player's extra row
  const char* fallback;  // what "標準の設定" writes; the iPod note template is the store's
};

const TemplateMenu kMenus[] = {
    {"save_nameFormatSelect", modPrefs::Key::save_nameFormat, false, false, "[artist] - [title]"},
    {"save_formatSelect", modPrefs::Key::save_format, true, false, "[original]"},
    {"itunes_formatSelect", modPrefs::Key::itunes_format, true, true, "[lyrics]"},
    {"ipod_nameFormatSelect", modPrefs::Key::ipod_nameFormat, false, false, "[title]"},
    {"ipod_formatSelect", modPrefs::Key::ipod_format, true, false, nullptr},
    {"copy_formatSelect", modPrefs::Key::copy_format, true, false, "[original]"},
};

constexpr qint64 kNameRest = 2;
constexpr qint64 kContentRest = 5;

const TemplateMenu* MenuOf(const InsertMenuButton* button) {
  for (const TemplateMenu& menu : kMenus)
    if (button->objectName() == QLatin1String(menu.button)) return &menu;
  return nullptr;
}

}  // namespace

void winPrefs::BindTemplateMenus() {
  for (const TemplateMenu& menu : kMenus) {
    auto* button = findChild<InsertMenuButton*>(QLatin1String(menu.button));
    connect(button, &InsertMenuButton::Open, this, [this, button] { TemplateMenu_Open(button); });
    connect(button, &InsertMenuButton::Action, this, [this, button] { TemplateMenu_Action(button); });
  }
}

void winPrefs::TemplateMenu_Open(InsertMenuButton* button) {
  const TemplateMenu* menu = MenuOf(button);
  button->AddRow(QStringLiteral("曲名を追加"));
  button->AddRow(QStringLiteral("歌手名を追加"));
  if (!menu->content) {
    button->AddSeparator();
    button->AddRow(QStringLiteral("標準の設定"));
    button->SetMenuValue(kNameRest);
    return;
  }
  button->AddRow(QStringLiteral("クレジットを追加"));
  button->AddRow(QStringLiteral("歌詞を追加"));
  button->AddRow(QStringLiteral("改行を追加"));
  button->AddSeparator();
  button->AddRow(QStringLiteral("表示されたまま"));
  button->AddSeparator();
  button->AddRow(QStringLiteral("標準の設定"));
  if (menu->creditLyrics) button->AddRow(QStringLiteral("クレジットと歌詞"));
  button->SetMenuValue(kContentRest);
}

void winPrefs::TemplateMenu_Action(InsertMenuButton* button) {
  const TemplateMenu* menu = MenuOf(button);
  auto* field = qobject_cast<QLineEdit*>(Control(modPrefs::KeyText(menu->field)));
  const qint64 value = button->MenuValue();
  static const char* const kTokens[] = {"[title]", "[artist]", "[credit]", "[lyrics]", "[return]"};
  const qint64 tokens = menu->content ? 5 : 2;
  const qint64 rest = menu->content ? kContentRest : kNameRest;
  const qint64 standard = menu->content ? 8 : 3;

  if (value >= 0 && value < tokens) {
    // The token goes to the end, whatever is selected and wherever the insertion point stands.
    field->setText(field->text() + QLatin1String(kTokens[value]));
  } else if (value == rest || (menu->content && value == 7)) {
    // a separator: nothing
  } else if (menu->content && value == 6) {
    field->setText(QStringLiteral("[original]"));
  } else if (value == standard && menu->fallback) {
    field->setText(QString::fromUtf8(menu->fallback));
  } else if (value == standard) {
    // The iPod note template, headed anew by the declaration of the chosen character set.
    field->setText(modPrefs::kDefaultIpodFormat);
    QComboBox* charset = ipod_encoding();
    const int chosen = charset->currentIndex();
    charset->setCurrentIndex(0);
    charset->setCurrentIndex(1);
    charset->setCurrentIndex(chosen);
  } else if (menu->creditLyrics && value == 9) {
    field->setText(QStringLiteral("[credit][return][return][lyrics]"));
  } else {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("BUG: Unexpected value"));
  }
  button->SetMenuValue(rest);
}
