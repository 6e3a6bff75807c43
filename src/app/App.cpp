#include "app/App.h"

#include <QFontDatabase>
#include <QThread>
#include <QWidget>

#include "app/RuntimeException.h"
#include "diagnostics/DebugLogPolicy.h"
#include "platform/KeyboardState.h"
#include "prefs/modPrefs.h"
#include "util/modVersion.h"

AppVersionData App::VersionData;
LaunchKeys App::Launch;
bool App::AcceptAppleEvent = false;
std::shared_ptr<CookieManager> App::HTTPCookieManager = std::make_shared<CookieManager>();
std::optional<QString> App::LastUnhandledException;
bool App::PrefsIsDirty = false;
std::unique_ptr<QLockFile> App::QVX;
bool App::TutorialCompleted = false;
bool App::QuitRequested = false;
QString App::LockFolder;
QString App::ResourcesFolderOverride;
QStringList App::DebugEventBuffer;
std::function<void(const QString&, const QString&)> App::DebugWindowSink;
QPointer<QWidget> App::CurrentWindow;

App::App(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Quavero"));
  setOrganizationName(QStringLiteral("Quavero"));
  setApplicationVersion(VersionData.LongVersion);
  setDesktopFileName(QStringLiteral("app.quavero.Quavero"));
}

App* App::instance() {
  return qobject_cast<App*>(QCoreApplication::instance());
}

bool App::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    Event_UnhandledException(error);
  } catch (...) {
    Event_UnhandledException(RuntimeException(QStringLiteral("an exception of an unknown type")));
  }
  return false;
}

void App::DebugEvent(const QString& kind, const QString& message) {
  // No password or key reaches the window or the buffer, and the buffer keeps only the newest lines.
  static DebugLogPolicy::Bound bound;
  const QString safe = DebugLogPolicy::Redact(message);
  if ((modPrefs::other_useDebugTools || !modVersion::FinalRelease) && DebugWindowSink) DebugWindowSink(kind, safe);
  bound.Append(DebugEventBuffer, kind + QStringLiteral(": ") + safe);
}

void App::SelfActivate() {
  QWidget* window = CurrentWindow.data();
  if (!window) return;
  // Window systems may refuse to hand over the focus; the dialog that asked shows all the same.
  window->raise();
  window->activateWindow();
}

void App::Quit() {
  QuitRequested = true;
  // Before the event loop runs (a test driving the start-up) there is no loop to end.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

QString App::DefaultFontModern() {
  const QString family = QCoreApplication::translate("App", "Noto Sans CJK JP");
  if (QFontDatabase::hasFamily(family)) return family;
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QString App::DefaultFont() {
  return DefaultFontModern();
}

QString App::DefaultFontFixedWidth() {
  const QString family = QCoreApplication::translate("App", "Noto Sans Mono CJK JP");
  if (QFontDatabase::hasFamily(family)) return family;
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

// --- launch keys ---

bool LaunchKeys::AltDown() const {
  return resetPreferencesSwitch || platform::OptionDown();
}

bool LaunchKeys::ShiftDown() const {
  return noProxySwitch || platform::ShiftDown();
}

LaunchKeys LaunchKeys::FromArguments(const QStringList& arguments) {
  LaunchKeys keys;
  for (const QString& argument : arguments.mid(1)) {
    if (argument == QLatin1String("--reset-preferences")) keys.resetPreferencesSwitch = true;
    if (argument == QLatin1String("--no-proxy")) keys.noProxySwitch = true;
  }
  return keys;
}
