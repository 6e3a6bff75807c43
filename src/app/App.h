#pragma once

// The application object. It carries the program's version data, the application-wide state, the
// program-wide debug log, the application events (start-up, quit, the bus suite, unhandled
// exceptions) and the handlers of the application's menu commands.
//
// The state and the handlers are static, so that every subsystem (and a test under a plain
// QApplication) reaches them without the object; only the routing of exceptions out of event handlers
// needs the object itself.

#include <QApplication>
#include <QHash>
#include <QLockFile>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "net/CookieManager.h"
#include "util/modVersion.h"

class AppleEvent;
class QAction;
class QMenuBar;

// What the user asked for at launch: the Alt and Shift keys, or their command-line switches.
struct LaunchKeys {
  bool resetPreferencesSwitch = false;  // --reset-preferences
  bool noProxySwitch = false;           // --no-proxy
  // Read when the start-up step runs, as a key held at launch would be.
  bool AltDown() const;
  bool ShiftDown() const;
  static LaunchKeys FromArguments(const QStringList& arguments);
};

class App : public QApplication {
  Q_OBJECT
 public:
  App(int& argc, char** argv);

  static App* instance();

  // Every exception that leaves an event handler goes to Event_UnhandledException here.
  bool notify(QObject* receiver, QEvent* event) override;

 protected:
  // The toolkit's quit (QCoreApplication::quit, the platform ending the application) is
  // QuitWithoutAsking: closing the windows one by one would ask the main window's close question.
  bool event(QEvent* e) override;

 public:
  // Set once before start-up; tests may replace it.
  static AppVersionData& VersionData;  // modVersion::VersionData
  static LaunchKeys Launch;

  // --- application-wide state ---

  // The program's own bus events are answered only once the start-up has finished.
  static bool AcceptAppleEvent;
  // The one cookie store shared by the main window's page sockets; empty at start, memory only.
  static std::shared_ptr<CookieManager>& HTTPCookieManager;  // CookieManager::Shared
  // The repeat key (type, message, throw site) of the exception handled last.
  static std::optional<QString> LastUnhandledException;
  // The preferences are written at quit once the start-up has loaded or reset them.
  static bool PrefsIsDirty;
  // The single-instance lock, held from start-up to the end of the process.
  static std::unique_ptr<QLockFile> QVX;
  static bool& TutorialCompleted;  // QVKioskMenu::TutorialCompleted
  // A quit was requested (start-up steps check it and stop).
  static bool& QuitRequested;  // platform::QuitRequested
  // Where the single-instance lock lives; empty: the runtime folder (tests point it elsewhere).
  static QString LockFolder;
  // The program's own state (the journal of track copies); empty: the user's data folder (tests point
  // it elsewhere).
  static QString StateFolder;
  // The resources folder; empty: found beside the program (tests point it elsewhere).
  static QString& ResourcesFolderOverride;  // BundleResources::FolderOverride

  // The program-wide debug log (util/DebugLog.h): "kind: message", redacted, into a bounded buffer,
  // and into the debug window first while the debug tools are on. Code below this floor logs there.
  static void DebugEvent(const QString& kind, const QString& message);
  static QStringList& DebugEventBuffer;                                                      // DebugLog::Buffer
  static std::function<void(const QString& kind, const QString& message)>& DebugWindowSink;  // DebugLog::WindowSink

  // The last activated of the main and search windows (platform/FrontWindow.h).
  static QPointer<QWidget>& CurrentWindow;  // platform::CurrentWindow
  // Brings the program to the front through CurrentWindow; does nothing while it is unset.
  static void SelfActivate();

  // The default fonts (platform/DefaultFonts.h).
  static QString DefaultFontModern();
  static QString DefaultFont();
  static QString DefaultFontFixedWidth();

  // --- application events ---

  // The start-up sequence: the event loop's first event.
  static void Event_Open();
  // Once, when the application quits after its windows have closed: writes the preferences.
  static void Event_Close();
  // Before a menu is shown.
  static void Event_EnableMenuItems();
  // The program's own event suite ("QVX!"), as the bus service hands it on. False: refused.
  static bool Event_HandleAppleEvent(AppleEvent& event, const QString& eventClass, const QString& eventID);
  // The suite hears from the program's downloader from now on: what its answers say of a failed page.
  static void WatchDownloadsForScripts();
  // An exception no handler took: the fatal-error dialog, or a log line for a repeat. Always true.
  static bool Event_UnhandledException(const std::exception& error);

  // Subscribes to the preferences' change notice, in the order of their effects: the main window
  // (created by the first notice), the Search menu's ticks, the search window (once its link is there).
  static void ListenToPrefs();
  // The message boxes learn from here what they show of the preferences and the player; installed as the
  // application object is made, before any box can open.
  static void InstallMessageHost();

  // Asks the application to quit with exit code 0 (the running event loops end).
  static void Quit();
  // The quit of a termination signal, the session ending or the desktop's Quit: it never asks, not even
  // with downloads waiting or a modal dialog open. The main window stores its place and size, every
  // running event loop ends and the preferences are written as the application quits.
  static void QuitWithoutAsking();

  // --- menu commands (bound by item name; see MenuCommand) ---

  static bool _FilePageSetup_Action();
  static bool _FilePrefs_Action();
  static bool _FileSearch_Action();
  static bool _FileShowMain_Action();
  static bool _HelpAboutQuavero_Action();
  // Opens the debug window (or brings the open one to the front).
  static bool _HelpDebugWindow_Action();
  static bool _HelpGoDonate_Action();
  static bool _HelpGoSupport_Action();
  static bool _HelpGoTwitter_Action();
  static bool _HelpHelp_Action();
  static bool _HelpReportProblem_Action();
  static bool _iTunesExecute_Action();
  static bool _iTunesGoNext_Action();
  static bool _iTunesGoPrev_Action();
  static bool _iTunesScripts_Action();
  static bool _LinkMenuGo_Action(qint64 index);
  static bool _SearchSelection_Action(qint64 index);

  // The folder of the program's resources (player scripts, sounds); empty when none is found.
  static QString GetResourcesDirectory();
  static void GoUpdates();
  static void ShowHelp();
  static void ShowMainWindow();
  static void ShowPrefs();

  // The application's menu bar; the menus install it. Items are QActions named by objectName, with an
  // "Index" property where several share one name.
  static QPointer<QMenuBar>& MenuBar;  // QVMenu::ApplicationBar
  // Handlers bound to item names by _ApplicationAddMenuHandlers.
  static QHash<QString, std::function<bool(qint64 index)>> MenuHandlers;
  // Runs the application's handler of the item; false when none is bound (or the handler says so).
  static bool MenuCommand(const QString& name, qint64 index = 0);
  // Menu items by name (and index), searched through every menu of the menu bar; none when missing.
  static QAction* iTunesMenu();
  static QAction* iTunesScripts();
  static QAction* SearchSelection(qint64 index);
};

// Binds each application menu handler to its item name, and gives the menus the application's side.
void _ApplicationAddMenuHandlers();
