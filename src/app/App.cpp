/*
 * Defines the application object and the static state the rest of the program reaches through it.
 * Several members are references bound to variables of lower modules, so a write through App and a
 * write in the module change the same object. Events pass through notify, which turns an escaping
 * exception into a call of the exception handler. LaunchKeys combines command-line switches with
 * the live keyboard state.
 */
#include "app/App.h"

#include <QThread>
#include <QWidget>

#include "platform/DefaultFonts.h"
#include "platform/FrontWindow.h"
#include "platform/KeyboardState.h"
#include "platform/QuitSignals.h"
#include "resources/BundleResources.h"
#include "ui/menus/QVMenu.h"
#include "util/DebugLog.h"
#include "util/RuntimeException.h"

AppVersionData& App::VersionData = modVersion::VersionData;
LaunchKeys App::Launch;
bool App::AcceptAppleEvent = false;
std::shared_ptr<CookieManager>& App::HTTPCookieManager = CookieManager::Shared;
std::optional<QString> App::LastUnhandledException;
bool App::PrefsIsDirty = false;
std::unique_ptr<QLockFile> App::QVX;
bool& App::TutorialCompleted = QVKioskMenu::TutorialCompleted;
QPointer<QMenuBar>& App::MenuBar = QVMenu::ApplicationBar;
bool& App::QuitRequested = platform::QuitRequested;
QString App::LockFolder;
QString App::StateFolder;
QString& App::ResourcesFolderOverride = BundleResources::FolderOverride;
QStringList& App::DebugEventBuffer = DebugLog::Buffer;
std::function<void(const QString&, const QString&)>& App::DebugWindowSink = DebugLog::WindowSink;
QPointer<QWidget>& App::CurrentWindow = platform::CurrentWindow;

App::App(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Quavero"));
  setOrganizationName(QStringLiteral("Quavero"));
  setApplicationVersion(VersionData.LongVersion);
  setDesktopFileName(QStringLiteral("app.quavero.Quavero"));
}

App* App::instance() {
  // Null when the running application is a plain QApplication, or when there is none yet.
  return qobject_cast<App*>(QCoreApplication::instance());
}

// An exception must not unwind through Qt's event loop, so it ends here and the event counts as
// not handled.
bool App::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    Event_UnhandledException(error);
  } catch (...) {
    // The handler takes a std::exception, so anything else thrown is wrapped in one first.
    Event_UnhandledException(RuntimeException(QStringLiteral("an exception of an unknown type")));
  }
  return false;
}

void App::DebugEvent(const QString& kind, const QString& message) {
  DebugLog::Event(kind, message);
}

void App::SelfActivate() {
  platform::SelfActivate();
}

void App::Quit() {
  QuitRequested = true;
  // Before the event loop runs (a test driving the start-up) there is no loop to end.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

QString App::DefaultFontModern() {
  return platform::DefaultFontModern();
}

QString App::DefaultFont() {
  return platform::DefaultFont();
}

QString App::DefaultFontFixedWidth() {
  return platform::DefaultFontFixedWidth();
}

// --- launch keys ---

bool LaunchKeys::AltDown() const {
  // The switch wins without a look at the keyboard; otherwise the answer can change from call to
  // call.
  return resetPreferencesSwitch || platform::OptionDown();
}

bool LaunchKeys::ShiftDown() const {
  return noProxySwitch || platform::ShiftDown();
}

LaunchKeys LaunchKeys::FromArguments(const QStringList& arguments) {
  LaunchKeys keys;
  // mid(1) skips the program name. Matching is exact and other arguments are ignored: "quavero
  // --no-proxy" sets noProxySwitch alone.
  for (const QString& argument : arguments.mid(1)) {
    if (argument == QLatin1String("--reset-preferences")) keys.resetPreferencesSwitch = true;
    if (argument == QLatin1String("--no-proxy")) keys.noProxySwitch = true;
  }
  return keys;
}
