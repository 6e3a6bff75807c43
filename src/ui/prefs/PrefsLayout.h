#pragma once

// One control of the preferences window as designed: its class, page, place and size in window
// coordinates, place in its page's focus order, caption (rows of a menu one per line) and what
// departs from the common settings. The builder makes the control from it.

#include <QString>
#include <QtGlobal>
#include <string_view>

#include "prefs/PrefKeys.h"

class QWidget;
class winPrefs;

namespace prefslayout {

enum class Kind {
  Check,       // check box
  Label,       // caption, right-aligned next to its control
  Notice,      // label in the default (left) alignment
  Field,       // QVTextField
  PlainField,  // the framework's plain text field
  Separator,   // horizontal line
  Push,        // push button
  Bevel,       // caption button with an insert menu
  Popup,       // menu of rows, one chosen
  Combo,       // editable text with rows
  Swatch,      // colour rectangle
  Canvas,      // the caution icon
};

enum Flags : int {
  kHidden = 1,
  kDisabled = 2,
  kMultiline = 4,        // the text wraps
  kRed = 8,              // red text
  kSystemFont = 16,      // the system font at its own size, not the window's
  kPassword = 32,        // typed characters masked
  kInsidePrevious = 64,  // lies inside the control built just before it
};

// The window itself, not a page.
constexpr qint64 kWindow = -1;

// A control's object name: the key of the preference it shows, taken from the key table, or a name of
// its own, which the compiler refuses when it is a key's (such a control is named by its Key).
class ControlName {
 public:
  constexpr ControlName(modPrefs::Key key) : text_(modPrefs::KeyName(key)) {}
  consteval ControlName(const char* name) : text_(name) {
    if (modPrefs::IsKeyName(text_)) throw "a control that shows a preference is named by its modPrefs::Key";
  }
  QString Text() const { return QString::fromLatin1(text_.data(), qsizetype(text_.size())); }

 private:
  std::string_view text_;
};

struct ControlSpec {
  ControlName name;
  Kind kind;
  qint64 page;  // tab index 0 to 8, or kWindow
  int left, top, width, height;
  qint64 tabIndex;
  const char* caption;
  int flags;
};

// Makes the control on its page (or the window), registered under its name, with its font, caption
// and states, placed through the anchoring helper of its container; attaches no handler.
QWidget* Build(winPrefs* window, const ControlSpec& spec);
template <qsizetype N>
void BuildAll(winPrefs* window, const ControlSpec (&specs)[N]) {
  for (const ControlSpec& spec : specs) Build(window, spec);
}

}  // namespace prefslayout
