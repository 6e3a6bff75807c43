// The View tab: the lyrics font, size and colour, centring and the toolbar, with the handlers that
// build the full font list, normalise the size, choose and invert the colour.

#include <QCompleter>
#include <QFontDatabase>

#include "platform/DefaultFonts.h"
#include "ui/prefs/PrefsLayout.h"
#include "ui/prefs/PrefsNumbers.h"
#include "ui/prefs/winPrefs.h"

using namespace prefslayout;
using modPrefs::Key;

namespace {

constexpr qint64 kView = 0;

const ControlSpec kViewControls[] = {
    {Key::view_font, Kind::Combo, kView, 152, 62, 341, 22, 1, "", 0},
    {"view_fontSelect", Kind::Push, kView, 500, 62, 60, 20, 2, "選択...", 0},
    {Key::view_fontSize, Kind::Combo, kView, 152, 91, 100, 20, 4, "8\n9\n10\n11\n12\n14\n16\n18\n24\n36\n48", 0},
    {"view_fontColor", Kind::Swatch, kView, 152, 123, 71, 20, 6, "", 0},
    {Key::view_centering, Kind::Check, kView, 152, 168, 118, 20, 9, "中央寄せで表示", 0},
    {Key::view_toolbarVisible, Kind::Check, kView, 152, 213, 127, 20, 10, "ツールバーを表示", 0},
    {"STViewFont", Kind::Label, kView, 40, 63, 100, 20, 0, "フォント：", 0},
    {"STViewSize", Kind::Label, kView, 40, 92, 100, 20, 3, "サイズ：", 0},
    {"Separator1", Kind::Separator, kView, 35, 155, 530, 1, 8, "", 0},
    {"STViewColor", Kind::Label, kView, 40, 124, 100, 20, 5, "カラー：", 0},
    {"STViewNotice", Kind::Notice, kView, 40, 442, 482, 20, 12,
     "印刷時にも、ここで設定したフォント・サイズ・カラーが使用されます。", kMultiline},
    {"Separator13", Kind::Separator, kView, 35, 200, 530, 1, 11, "", 0},
    {"view_fontColorInverse", Kind::Push, kView, 235, 123, 64, 20, 7, "反転", kSystemFont},
};

}  // namespace

void winPrefs::BuildViewTab() {
  BuildAll(this, kViewControls);
  // The font name completes from the rows as it is typed; the size box does not.
  auto* completer = new QCompleter(view_font()->model(), view_font());
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setCompletionMode(QCompleter::InlineCompletion);
  view_font()->setCompleter(completer);
  view_fontSize()->setCurrentIndex(4);
  RectangleControl* swatch = view_fontColor();
  swatch->SetFillColor(QColor(51, 51, 51));
  swatch->SetTopLeftColor(QColor(127, 127, 127));
  swatch->SetBottomRightColor(QColor(127, 127, 127));
  swatch->SetBorderThickness(3.0);

  // The font name is read only when OK stores it: its change has no handler of its own.
  connect(view_fontSelect(), &QPushButton::clicked, this, &winPrefs::view_fontSelect_Action);
  OnLostFocus(view_fontSize(), [this] { view_fontSize_LostFocus(); });
  swatch->installEventFilter(this);
  connect(view_fontColorInverse(), &QPushButton::clicked, this, &winPrefs::view_fontColorInverse_Action);
}

void winPrefs::view_fontSelect_Action() {
  QStringList names = QFontDatabase::families();
  names.sort(Qt::CaseInsensitive);
  QComboBox* box = view_font();
  // The text stays the font chosen before; only the rows change.
  const QString chosen = box->currentText();
  box->clear();
  box->addItem(platform::DefaultFont());
  box->addItems(names);
  box->setEditText(chosen);
  view_fontSelect()->setVisible(false);
}

void winPrefs::view_fontSize_LostFocus() {
  NormaliseNumberField(view_fontSize());
}

bool winPrefs::view_fontColor_MouseDown() {
  RectangleControl* swatch = view_fontColor();
  const std::optional<QColor> chosen = ChooseColor(this, swatch->FillColor(), QStringLiteral("テキストカラーを選択："));
  if (chosen) {
    QColor opaque = *chosen;
    opaque.setAlpha(255);
    view_fontColor()->SetFillColor(opaque);
  }
  return false;
}

void winPrefs::view_fontColorInverse_Action() {
  RectangleControl* swatch = view_fontColor();
  const QColor c = swatch->FillColor();
  swatch->SetFillColor(QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()));
}
