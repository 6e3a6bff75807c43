// The Copy tab: the template of the copied text and automatic copying.

#include "ui/prefs/PrefsLayout.h"
#include "ui/prefs/winPrefs.h"

using namespace prefslayout;
using modPrefs::Key;

namespace {

// Lays out the copy template field, its insert button and the auto-copy box from one table through
// BuildAll; nothing is connected here, since BindTemplateMenus finds copy_formatSelect by its name
// and serves its menu.
constexpr qint64 kCopy = 5;

const ControlSpec kCopyControls[] = {
    {Key::copy_format, Kind::Field, kCopy, 152, 62, 341, 22, 0, "", 0},
    {"copy_formatSelect", Kind::Bevel, kCopy, 500, 62, 60, 22, 1, "挿入...", 0},
    {Key::copy_autoExec, Kind::Check, kCopy, 152, 110, 212, 20, 2, "ダウンロード時に自動でコピー", 0},
    {"STCopyContents", Kind::Label, kCopy, 40, 61, 100, 20, 2, "コピー内容：", 0},
    {"Separator10", Kind::Separator, kCopy, 35, 97, 530, 1, 3, "", 0},
};

}  // namespace

void winPrefs::BuildCopyTab() {
  BuildAll(this, kCopyControls);
}
