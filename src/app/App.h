#pragma once

// The application object. It carries the program's version data and the program-wide debug log.

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "net/CookieManager.h"

struct AppVersionData {
  qint64 MajorVersion = 2;
  qint64 MinorVersion = 5;
  qint64 BugVersion = 5;
  qint64 NonReleaseVersion = 4;
  qint64 StageCode = 3;  // 0 development, 1 alpha, 2 beta, 3 final (-1 counts as final)
  QString LongVersion = QStringLiteral("2.5.5.4");
  QString ProductName = QStringLiteral("Quavero");
};

class App : public QApplication {
  Q_OBJECT
 public:
  App(int& argc, char** argv);

  static App* instance();

  // Set once before start-up; tests may replace it.
  static AppVersionData VersionData;

  // The one cookie store shared by the main window's page sockets; empty at start, memory only.
  static std::shared_ptr<CookieManager> HTTPCookieManager;

  // Appends "kind: message" to DebugEventBuffer; the debug window hooks in through DebugWindowSink.
  static void DebugEvent(const QString& kind, const QString& message);
  static QStringList DebugEventBuffer;
  static std::function<void(const QString& kind, const QString& message)> DebugWindowSink;

  // The last activated of the main and search windows; none until one of them has been active.
  static QPointer<QWidget> CurrentWindow;
  // Brings the program to the front through CurrentWindow; does nothing while it is unset.
  static void SelfActivate();

  // Localized name of the program's modern font; the system font when that family is missing.
  static QString DefaultFontModern();
};
