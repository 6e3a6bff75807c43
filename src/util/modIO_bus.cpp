// Calls to other programs over the session bus, and showing a file in the file manager.

#include <QDBusConnection>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "platform/PageOpener.h"
#include "platform/SessionBus.h"
#include "util/DebugLog.h"
#include "util/modIO.h"
#include "util/modMsg.h"
#include "util/modStr.h"

namespace modIO {

namespace {

constexpr qint64 kBusDaemonLimitMs = 2000;
constexpr qint64 kRevealLimitMs = 2000;
const QString kBusDaemon = QStringLiteral("org.freedesktop.DBus");

// ListNames or ListActivatableNames of the bus; empty when the bus does not answer.
QStringList BusNames(const QString& method) {
  platform::BusEvent call(kBusDaemon, QStringLiteral("/org/freedesktop/DBus"), kBusDaemon, method);
  call.SetTimeoutMs(kBusDaemonLimitMs);
  if (!call.Send()) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("D-Bus: ") + method + QStringLiteral(" failed (") +
                                                 call.Reply().errorName() + QStringLiteral(")"));
    return QStringList();
  }
  return call.Reply().arguments().value(0).toStringList();
}

QString FindName(const QStringList& names, const QString& wanted) {
  for (const QString& name : names)
    if (name.compare(wanted, Qt::CaseInsensitive) == 0) return name;
  return QString();
}

}  // namespace

bool ConditionalSend(platform::BusEvent& event, bool checkTarget) {
  if (checkTarget) {
    const QString target = GetBundleID(event);
    if (!target.isEmpty() && !ProcessExists(target, true)) return false;
  }
  return event.Send();
}

QString GetBundleID(const platform::BusEvent& event) {
  if (event.Service().isEmpty())
    DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("AppleEvent: Bundle ID is not set (-1)"));
  return event.Service();
}

bool ProcessExists(const QString& busName, bool launch) {
  if (!FindName(BusNames(QStringLiteral("ListNames")), busName).isEmpty()) return true;
  if (!launch) return false;
  const QString activatable = FindName(BusNames(QStringLiteral("ListActivatableNames")), busName);
  if (activatable.isEmpty()) return false;
  // Ask for the start without waiting for it: the caller goes on while the program comes up.
  QDBusMessage start = QDBusMessage::createMethodCall(kBusDaemon, QStringLiteral("/org/freedesktop/DBus"), kBusDaemon,
                                                      QStringLiteral("StartServiceByName"));
  start.setArguments({activatable, 0u});
  return platform::SessionBus().send(start);
}

bool Reveal(const QString& file) {
  if (file.isEmpty()) return false;
  const QString fileManager = QStringLiteral("org.freedesktop.FileManager1");
  platform::BusEvent show(fileManager, QStringLiteral("/org/freedesktop/FileManager1"), fileManager,
                          QStringLiteral("ShowItems"));
  show.SetArguments({QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)}, QString()});
  show.SetTimeoutMs(kRevealLimitMs);
  if (ConditionalSend(show, true)) return true;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

namespace {

void SayPageNotOpened(const QString& address) {
  modMsg::SimpleError(QStringLiteral("Webブラウザでページを開けませんでした。"),
                      QStringLiteral("このデスクトップでは、ページを開くWebブラウザが見つかりませんでした。"
                                     "次のアドレスをWebブラウザで開いてください。") +
                          modStr::NL + modStr::NL + address);
}

}  // namespace

void InstallPageOpener() {
  platform::PageOpener::Install(SayPageNotOpened);
}

bool OpenWebPage(const QString& address) {
  if (QDesktopServices::openUrl(QUrl(address))) return true;
  DebugLog::Event(QStringLiteral("Error"), QStringLiteral("OpenWebPage: the desktop could not open a web page"));
  SayPageNotOpened(address);
  return false;
}

}  // namespace modIO
