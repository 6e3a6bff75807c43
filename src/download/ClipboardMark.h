#pragma once

// What the clipboard watcher has seen of the clipboard. A page a caller (a script, the bus) hands over
// while the program starts is the one that stays shown: the address on the clipboard at that moment
// counts as seen already, so that the watcher's first look does not queue it after the caller's page.
// The main window's watcher owns one; callers reach the one made last while it lives.

#include <QString>

class ClipboardMark {
 public:
  ClipboardMark();
  ~ClipboardMark();
  ClipboardMark(const ClipboardMark&) = delete;
  ClipboardMark& operator=(const ClipboardMark&) = delete;

  // A caller handed over a page: the address on the clipboard counts as seen, unless the watcher has
  // looked already or stays off. Before any watcher is made, as the next one opens.
  static void CallerPage();
  // The watcher's window has opened: a caller's page that came before it counts now.
  void Opened();
  // The watcher's look: the clipboard's text, as the clipboard gives it, when it begins like a web
  // address and is not the one seen last (letter case ignored); else empty. It is seen from then on.
  QString Look();
  // The watcher stays off for now: switched on later, it takes what is on the clipboard then, whoever
  // has called meanwhile.
  void Off() { firstLook_ = false; }

 private:
  bool firstLook_ = true;  // the program is starting: the watcher is to look and has not yet
  QString last_;           // the last clipboard text seen that began like a web address
  static ClipboardMark* current_;
  static bool atOpen_;  // a caller's page came before any watcher was made
};
