/*
 * Turns calls from the session bus into AppleEvent objects and their outcome back into bus
 * replies. Each slot fills an event and passes it through Dispatch, which runs the application's
 * handler and answers a refusal with a bus error. The static functions follow the run: Claim
 * registers the one service, AnswerWaitingCalls delivers what queued up meanwhile, LetGo gives the
 * name back and AwaitLetGo waits for that. They share the file-level variables below, so LetGo
 * must come before AwaitLetGo.
 */
#include "app/QVXService.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <exception>
#include <optional>

#include "app/App.h"
#include "app/AppleEvent.h"
#include "platform/SessionBus.h"

const QString QVXService::kServiceName = QStringLiteral("app.quavero.Quavero");
const QString QVXService::kObjectPath = QStringLiteral("/app/quavero/Quavero");
// Same text as the class info in the header, and the prefix of the error names Dispatch sends;
// change both together.
const QString QVXService::kInterface = QStringLiteral("app.quavero.Quavero1");

namespace {

// The service Claim made, whose calls wait for the start-up.
QVXService* gClaimed = nullptr;
QVXService::StartupWait gWait = QVXService::StartupWait::Nothing;
// The bus's refusal of the name, and the name given back at quit.
QString gNameRefusal;
// Empty until LetGo has sent its request, so it also marks that the name was already given back.
std::optional<QDBusPendingCall> gLetGo;
// Calls handed to the suite so far, and since when the last one was.
qint64 gDispatched = 0;
QElapsedTimer gLastCall;

// A reason not listed here gets the last sentence.
QString Explanation(const QString& reason) {
  if (reason == QLatin1String("NotStarted")) return QVXService::NotStartedExplanation();
  if (reason == QLatin1String("NoAddress")) return QStringLiteral("No address was given.");
  if (reason == QLatin1String("BadAddress"))
    return QStringLiteral("Only http and https addresses of at most 32 KB are accepted.");
  if (reason == QLatin1String("NoKeywords")) return QStringLiteral("No search keywords were given.");
  if (reason == QLatin1String("LyricsNotReady")) return QStringLiteral("The lyrics are not ready.");
  if (reason == QLatin1String("NotAvailable")) return QStringLiteral("The search window is not available.");
  if (reason == QLatin1String("QueueNotAvailable")) return QStringLiteral("The download queue is not available.");
  if (reason == QLatin1String("Failed")) return QStringLiteral("The request failed.");
  return QStringLiteral("The request is not implemented.");
}

}  // namespace

QVXService::QVXService(QObject* parent) : QObject(parent) {}

// The old value is saved before the new one is set, so waits can nest: an Answer inside a Tutorial
// falls back to Tutorial when it ends.
QVXService::Waiting::Waiting(StartupWait what) : previous_(gWait) {
  gWait = what;
}

QVXService::Waiting::~Waiting() {
  gWait = previous_;
}

// A waiting script tells its user why nothing was done in these words.
QString QVXService::NotStartedExplanation() {
  switch (gWait) {
    case StartupWait::Agreement:
      return QCoreApplication::translate("QVXService", "Quavero is waiting for you to accept its terms of use.");
    case StartupWait::Tutorial:
      return QCoreApplication::translate("QVXService", "Quavero is waiting for you to finish its tutorial.");
    case StartupWait::Answer:
      return QCoreApplication::translate("QVXService",
                                         "Quavero is waiting for you to answer a message it showed as it started.");
    case StartupWait::Nothing: break;
  }
  return QCoreApplication::translate("QVXService", "Quavero has not finished starting.");
}

bool QVXService::Register(QDBusConnection bus, bool claimName) {
  if (claimName) gNameRefusal.clear();
  if (!bus.isConnected()) {
    App::DebugEvent(QStringLiteral("Error"), QStringLiteral("QVXService: no session bus"));
    return false;
  }
  // The object goes up before the name is taken, so whoever finds the name finds the object behind
  // it. Only the slots marked scriptable are exported.
  if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots)) {
    App::DebugEvent(QStringLiteral("Error"), QStringLiteral("QVXService: cannot register ") + kObjectPath);
    return false;
  }
  if (claimName && !bus.registerService(kServiceName)) {
    gNameRefusal = bus.lastError().message();
    // The bus can refuse a name without setting an error. The text must not stay empty, because
    // LetGo reads an empty refusal as a name that was taken.
    if (gNameRefusal.isEmpty()) gNameRefusal = QStringLiteral("the name belongs to another connection");
    App::DebugEvent(QStringLiteral("Error"), QStringLiteral("QVXService: cannot take the name ") + kServiceName +
                                                 QStringLiteral(": ") + gNameRefusal);
    return false;
  }
  return true;
}

QString QVXService::NameRefusal() {
  return gNameRefusal;
}

// Does nothing when no service was claimed, when the release was already sent, or when the name
// was refused.
void QVXService::LetGo() {
  if (!gClaimed || gLetGo || !gNameRefusal.isEmpty()) return;
  QDBusConnection bus = platform::SessionBus();
  if (!bus.isConnected()) return;
  bus.unregisterObject(kObjectPath);
  // The release is written out as a message so that it can be sent asynchronously;
  // QDBusConnection::unregisterService would wait for the bus to answer.
  QDBusMessage release =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
  release << kServiceName;
  gLetGo = bus.asyncCall(release);
}

// Polls every 5 ms and returns as soon as the answer or an error is in, or at once when LetGo sent
// nothing.
void QVXService::AwaitLetGo(int waitMs) {
  // The bus connection's own thread takes the answer; nothing here needs the event loop.
  QDeadlineTimer deadline(waitMs);
  while (gLetGo && !gLetGo->isFinished() && !deadline.hasExpired()) QThread::msleep(5);
}

bool QVXService::Claim() {
  // Created on the first call only; a later call registers the same object again. The application
  // object must exist by then, as it becomes the parent.
  static QVXService* service = new QVXService(App::instance());
  gClaimed = service;
  return service->Register(platform::SessionBus(), true);
}

qint64 QVXService::AnswerWaitingCalls() {
  // Each call reaches the service as a queued call of its own.
  const qint64 before = gDispatched;
  // Limited to this receiver and to queued calls, so no other pending event runs early.
  if (gClaimed) QCoreApplication::sendPostedEvents(gClaimed, QEvent::MetaCall);
  return gDispatched - before;
}

// Counts from the moment Dispatch began the last call, and is false before the first: with 200 ms,
// a call begun 150 ms ago counts, one begun 250 ms ago does not.
bool QVXService::CalledWithin(qint64 ms) {
  return gLastCall.isValid() && !gLastCall.hasExpired(ms);
}

bool QVXService::Dispatch(AppleEvent& event, const QString& eventID) {
  ++gDispatched;
  gLastCall.start();
  std::exception_ptr failure;
  bool handled = false;
  try {
    handled = App::Event_HandleAppleEvent(event, QStringLiteral("QVX!"), eventID);
  } catch (...) {
    // Kept for later so that the sender can be answered first; `handled` is still false here,
    // which leads into the error reply.
    failure = std::current_exception();
    event.Refusal = QStringLiteral("Failed");
  }
  // Without a bus call behind it there is no message to reply to. After an error reply Qt drops
  // the slot's own return value.
  if (!handled && calledFromDBus()) {
    // The sender is answered first: the fatal-error dialog below may wait for the user a long time.
    sendErrorReply(kInterface + QStringLiteral(".Error.") + event.Refusal,
                   event.RefusalText.isEmpty() ? Explanation(event.Refusal) : event.RefusalText);
  }
  if (failure) {
    try {
      // Thrown again to regain its type; anything not derived from std::exception is wrapped,
      // since the application's handler is given a standard exception.
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      App::Event_UnhandledException(error);
    } catch (...) {
      App::Event_UnhandledException(std::runtime_error("an exception of an unknown type"));
    }
  }
  return handled;
}

void QVXService::QueueDownload(const QString& url) {
  AppleEvent event;
  event.Parameters.insert(QStringLiteral("----"), url);
  Dispatch(event, QStringLiteral("dnld"));
}

void QVXService::Search(const QString& title, const QString& artist, const QString& lyrics, const QString& tv) {
  AppleEvent event;
  event.Parameters.insert(QStringLiteral("kTtl"), title);
  event.Parameters.insert(QStringLiteral("kArt"), artist);
  event.Parameters.insert(QStringLiteral("kLrc"), lyrics);
  // All four keywords are set even when their text is empty.
  event.Parameters.insert(QStringLiteral("kTVT"), tv);
  Dispatch(event, QStringLiteral("srch"));
}

void QVXService::SetCooperation(bool enabled) {
  AppleEvent event;
  // The flag travels in the event's ID, not as a parameter.
  Dispatch(event, enabled ? QStringLiteral("iTC1") : QStringLiteral("iTC0"));
}

bool QVXService::IsLyricsReady() {
  AppleEvent event;
  return Dispatch(event, QStringLiteral("done")) && event.ReplyValue.toBool();
}

QString QVXService::GetLyricsText(bool title, bool artist, bool lyrics, bool tv) {
  AppleEvent event;
  // The same keywords as in Search, here carrying Booleans instead of texts.
  event.Parameters.insert(QStringLiteral("kTtl"), title);
  event.Parameters.insert(QStringLiteral("kArt"), artist);
  event.Parameters.insert(QStringLiteral("kLrc"), lyrics);
  event.Parameters.insert(QStringLiteral("kTVT"), tv);
  if (!Dispatch(event, QStringLiteral("gtxt"))) return QString();
  // A handled event whose reply holds no text gives an empty string, not an error.
  return event.Reply.Text(QStringLiteral("----")).value_or(QString());
}

double QVXService::GetVersion() {
  AppleEvent event;
  if (!Dispatch(event, QStringLiteral("vers"))) return 0;
  return event.ReplyValue.toDouble();
}
