#pragma once

// A display of the test's own (Xvfb, gone with the test whatever becomes of it) and xdotool typing into
// it: for a door only a real window has, such as a key typed into the program's window. Up() is false
// where Xvfb or xdotool is missing.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "support/Wait.h"

namespace testsupport {

class XDisplay {
 public:
  XDisplay() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || xdotool_.isEmpty()) return;
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start(
        xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
               QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
    if (!server_.waitForStarted(10000) || !WaitUntil([this] { return server_.canReadLine(); }, 30000)) return;
    name_ = QStringLiteral(":") + QString::fromLatin1(server_.readLine().trimmed());
  }
  ~XDisplay() {
    server_.kill();
    server_.waitForFinished(10000);
  }
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool Up() const { return !name_.isEmpty(); }

  // `env` with its windows shown on this display.
  QProcessEnvironment On(QProcessEnvironment env) const {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), name_);
    // The keyboard library of the X connection reads a name past its end, which strict string checks
    // take for the program's fault.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS"))
                   .replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0")));
    return env;
  }

  // Runs xdotool on this display; its output.
  QString Tool(const QStringList& arguments) const {
    QProcess p;
    p.setProcessEnvironment(On(QProcessEnvironment::systemEnvironment()));
    p.start(xdotool_, arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }

  // The first visible window whose name matches `pattern`, once there is one; empty after `timeoutMs`.
  QString Window(const QString& pattern, int timeoutMs = 30000) const {
    QString window;
    WaitUntil(
        [&] {
          window = Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
                       .section(u'\n', 0, 0);
          return !window.isEmpty();
        },
        timeoutMs);
    return window;
  }

  // Whether `window` (one with a name) is shown; false once it has closed.
  bool Shown(const QString& window) const {
    return Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                 QStringLiteral(".")})
        .split(u'\n')
        .contains(window);
  }

  // Types `keys` ("ctrl+period") into `window`.
  void Key(const QString& window, const QString& keys) const {
    Tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    Tool({QStringLiteral("key"), keys});
  }

 private:
  QString xdotool_;
  QString name_;
  QProcess server_;
};

}  // namespace testsupport
