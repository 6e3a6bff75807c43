#pragma once

// The desktop a test program runs in, whatever the session it was started from holds: a home, XDG
// folders and a runtime folder of its own, a session bus of its own (a dbus-daemon that can start only
// what a test puts there), no display (a test that shows a real window starts its own Xvfb), no sound
// server and none of the session's input methods, themes or agents. Made before anything reads the
// environment, so that every program a test starts, directly, through a bus or through a helper,
// inherits it; gone with the test program.

#include <sys/types.h>

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class OwnDesktop {
 public:
  OwnDesktop();
  ~OwnDesktop();
  OwnDesktop(const OwnDesktop&) = delete;
  OwnDesktop& operator=(const OwnDesktop&) = delete;

 private:
  void StartBus(const QString& folder);

  QTemporaryDir dir_;
  pid_t bus_ = -1;
};

}  // namespace testsupport
