#include "app/Bootstrap.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QFontDatabase>
#include <QLocale>
#include <QLockFile>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>

#include "app/App.h"
#include "app/QVXService.h"
#include "app/Translations.h"
#include "download/LyricsDownloader.h"
#include "platform/ChildSpawn.h"
#include "platform/DeferredStyleIcons.h"
#include "platform/FileKeeper.h"
#include "platform/QVFileTypes.h"
#include "platform/QuitSignals.h"
#include "platform/ResidentMemory.h"
#include "resources/BundleResources.h"
#include "trackfile/TrackFile.h"
#include "ui/main/winMain.h"

int _Main(int& argc, char** argv) {
  ResidentMemory::KeepLargeBlocksApart();
  // Before any file is open: the children this program starts hold none of its files.
  platform::StartSpawner();
  // Exceptions out of event handlers reach App::notify; see App::Event_UnhandledException.
  std::unique_ptr<App> app = _EarlyStartup(argc, argv);
  QTimer::singleShot(0, app.get(), &App::Event_Open);
  const int code = app->exec();
  // The bus name and the lock were let go as the quit began, and the preferences are written by now. A
  // write into a track that is changing the track in place finishes or undoes itself first, whichever is
  // shorter, so that a quit never leaves a track mixed; a file that hangs (a file server gone) holds the
  // quit no longer than this once nothing of it moves (no piece read, written or synced), and its write
  // stays in the journal for the next start, as does a write still making its new version. The process
  // ends here, before anything the write still uses is taken apart, and at once: the files it still has
  // open on a share that does not answer, whose closing would wait for its server, are left to a keeper.
  QVXService::AwaitLetGo(500);
  if (trackfile::WorkBusy()) {
    constexpr int kQuitStallMs = 4000;
    if (!trackfile::SettleForQuit(kQuitStallMs))
      App::DebugEvent(QStringLiteral("Error"), QStringLiteral("Quit: a write into a track is left to the journal"));
    std::fflush(nullptr);
    // This run's lock in the journal goes first, so that the next start settles what it leaves there.
    trackfile::SetJournalFolder(QString());
    platform::ExitLeavingFilesToAKeeper(code);
  }
  // The start's background steps (the font list, the bus) end while the application is whole: a second
  // instance that quits at once must not take it apart under them.
  QThreadPool::globalInstance()->waitForDone();
  return code;
}

std::unique_ptr<App> _EarlyStartup(int& argc, char** argv) {
  // High-resolution displays and the dark appearance need nothing here: Qt follows the display's scale
  // and the desktop's palette by itself.
  _InitFileTypes();
  std::unique_ptr<App> app = _NewAppInstance(argc, argv);
  _ApplicationAddMenuHandlers();
  return app;
}

std::unique_ptr<App> _NewAppInstance(int& argc, char** argv) {
  auto app = std::make_unique<App>(argc, argv);
  App::InstallMessageHost();
  platform::InstallDeferredIconStyle();
  // The list of the system's fonts is read once, for the default font of the preferences; read here
  // beside the rest of the start-up, it is ready by the time it is asked for (QFontDatabase is
  // thread-safe, and the application waits for its pool when it ends).
  QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
  // The session bus is reached the same way, so the connection is ready when the player bridge asks for
  // it. Made off the main thread, it also delivers calls as they come: Qt holds those of a connection
  // made on the main thread until the event loop has turned once, which here is after the start-up.
  QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
  // Before any window or menu takes its captions.
  Translations::Install(QLocale::system().uiLanguages());
  App::Launch = LaunchKeys::FromArguments(QCoreApplication::arguments());
  QObject::connect(app.get(), &QCoreApplication::aboutToQuit, app.get(), &App::Event_Close);
  platform::QuitOnTerminationSignals([] { App::QuitWithoutAsking(); });
  // The main window's close is a quit like the others.
  winMain::QuitApplication = [] { App::QuitWithoutAsking(); };
  LyricsDownloader::CompletionSound = [] {
    QVSound* sound = download_complete_sound();
    if (sound) sound->Play();
    return sound != nullptr;
  };
  return app;
}
