// The quit (it never asks; the one write of the preferences at shut-down) and exceptions that no handler took.
// Every quit takes one road, QuitWithoutAsking: the menu's Quit and its key, the main window's close, a
// termination signal and the session's end.

#include <QApplication>

#include "app/App.h"
#include "app/QVXService.h"
#include "prefs/modPrefs.h"
#include "search/SearchWindowLink.h"
#include "ui/main/winMain.h"
#include "update/winSoftwareUpdate.h"
#include "util/RuntimeException.h"
#include "util/modMsg.h"

namespace {

// The identity of a failure: its type, its message and where it was thrown (known for the program's
// own exceptions). Compared without regard to letter case.
QString RepeatKey(const std::exception& error) {
  const auto* own = dynamic_cast<const RuntimeException*>(&error);
  return modMsg::ExceptionTypeName(error) + u'\n' + QString::fromUtf8(error.what()) + u'\n' +
         (own ? own->ThrowSite() : QString());
}

}  // namespace

void App::QuitWithoutAsking() {
  QuitRequested = true;
  // Before anything that may wait on a file (the preferences, a write into a track that does not answer):
  // a new start finds the bus name and the lock free, even while this process still ends.
  QVXService::LetGo();
  if (QVX) QVX->unlock();
  if (winMain* main = winMain::existing()) main->CloseForQuit();
  Quit();
}

bool App::event(QEvent* e) {
  if (e->type() != QEvent::Quit) return QApplication::event(e);
  QuitWithoutAsking();
  e->accept();
  return true;
}

void App::Event_Close() {
  // The search window stores its state before the preferences are written.
  if (SearchWindowLink* search = SearchWindowLink::Instance()) search->CloseForQuit();
  // An update offer still open keeps its "don't notify again" tick.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* offer = qobject_cast<winSoftwareUpdate*>(window)) offer->Event_Close();
  if (PrefsIsDirty) modPrefs::SavePrefs();
}

bool App::Event_UnhandledException(const std::exception& error) {
  try {
    const QString key = RepeatKey(error);
    const bool isNew = !LastUnhandledException || LastUnhandledException->compare(key, Qt::CaseInsensitive) != 0;
    if (isNew) {
      modMsg::HandleException(error);
    } else {
      DebugEvent(QStringLiteral("Error"),
                 QStringLiteral("Suppressed Repeating UnhandledException! ") + modMsg::ExceptionTypeName(error));
    }
    LastUnhandledException = key;
  } catch (const std::exception& inner) {
    try {
      DebugEvent(QStringLiteral("Error"), QStringLiteral("Suppressed exception in UnhandledException! ") +
                                              modMsg::ExceptionTypeName(inner) + QStringLiteral(" when handling ") +
                                              modMsg::ExceptionTypeName(error));
    } catch (...) {
    }
  } catch (...) {
    try {
      DebugEvent(QStringLiteral("Error"), QStringLiteral("Suppressed exception in UnhandledException! unknown when "
                                                         "handling ") +
                                              modMsg::ExceptionTypeName(error));
    } catch (...) {
    }
  }
  return true;
}
