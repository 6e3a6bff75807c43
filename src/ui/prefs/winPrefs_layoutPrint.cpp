// The Print tab: the page margins, two-column printing with its gap, the print dialog and automatic
// printing. Typed numbers are normalised when their field is left; the gap follows the two-column box.

#include "ui/prefs/PrefsLayout.h"
#include "ui/prefs/PrefsNumbers.h"
#include "ui/prefs/winPrefs.h"

using namespace prefslayout;
using modPrefs::Key;

namespace {

// Builds the tab, then ties its number fields to NormaliseNumberField, run when a field loses
// focus, and the gap field with its label to the two-column box. Normalising is a round trip
// through text: the content is read as a number and written back in the standard form, with no
// range check on the way.
constexpr qint64 kPrint = 2;

// Separator14 is placed relative to the row before it by kInsidePrevious, so it must stay directly
// after Separator6. The gap field and its label start disabled to match an unticked two-column
// box.
const ControlSpec kPrintControls[] = {
    {Key::print_marginTop, Kind::Field, kPrint, 152, 62, 80, 22, 0, "", 0},
    {Key::print_marginBottom, Kind::Field, kPrint, 152, 91, 80, 22, 2, "", 0},
    {Key::print_marginLeft, Kind::Field, kPrint, 388, 62, 80, 22, 1, "", 0},
    {Key::print_marginRight, Kind::Field, kPrint, 388, 91, 80, 22, 3, "", 0},
    {Key::print_inTwoColumns, Kind::Check, kPrint, 40, 144, 108, 20, 4, "二段組で印刷", 0},
    {Key::print_spaceBetweenColumns, Kind::Field, kPrint, 172, 177, 80, 22, 5, "", kDisabled},
    {Key::print_showSettings, Kind::Check, kPrint, 152, 224, 171, 20, 6, "印刷前に設定画面を表示", 0},
    {Key::print_autoExec, Kind::Check, kPrint, 152, 256, 245, 20, 7, "ダウンロード時に自動で印刷（注意）", 0},
    {"STPrintMarginTop", Kind::Label, kPrint, 40, 63, 100, 20, 3, "上の余白：", 0},
    {"STPrintMarginBottom", Kind::Label, kPrint, 40, 92, 100, 20, 4, "下の余白：", 0},
    {"STPrintMarginLeft", Kind::Label, kPrint, 276, 63, 100, 20, 5, "左の余白：", 0},
    {"STPrintMarginRight", Kind::Label, kPrint, 276, 92, 100, 20, 6, "右の余白：", 0},
    {"Separator5", Kind::Separator, kPrint, 35, 131, 530, 1, 7, "", 0},
    {"STPrintSpaceBetweenColumns", Kind::Label, kPrint, 60, 177, 100, 20, 8, "段間の余白：", kDisabled},
    {"Separator6", Kind::Separator, kPrint, 35, 211, 530, 1, 9, "", 0},
    {"Separator14", Kind::Separator, kPrint, 35, 211, 530, 1, 0, "", kInsidePrevious},
};

}  // namespace

void winPrefs::BuildPrintTab() {
  // The second line lies exactly over the first, inside it.
  BuildAll(this, kPrintControls);

  const QList<QWidget*> numbers{print_marginTop(), print_marginBottom(), print_marginLeft(), print_marginRight(),
                                print_spaceBetweenColumns()};
  // The lambda copies the pointer: it runs long after this loop has ended, when a reference to the
  // loop variable would dangle.
  for (QWidget* field : numbers) OnLostFocus(field, [this, field] { NormaliseNumberField(field); });
  connect(print_inTwoColumns(), &QCheckBox::toggled, this, &winPrefs::print_inTwoColumns_Action);
}

// Takes a plain QWidget because the callers differ in type: the margin fields here, and the font
// size combo box on the Search tab. TextOf and SetTextOf bridge the difference.
void winPrefs::NormaliseNumberField(QWidget* control) {
  using namespace prefsnumbers;
  SetTextOf(control, NumberText(Val(TextOf(control))));
}

void winPrefs::print_inTwoColumns_Action() {
  const bool on = print_inTwoColumns()->isChecked();
  // Only the enabled state changes, so a typed gap survives switching two columns off and on
  // again.
  print_spaceBetweenColumns()->setEnabled(on);
  STPrintSpaceBetweenColumns()->setEnabled(on);
}
