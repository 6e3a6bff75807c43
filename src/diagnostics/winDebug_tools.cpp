// The debug window's Tools page: test rows for the search window's result list, the DNS-cache flush,
// a text for the main window's status line, the web-search base address for the rest of the run, and
// three tools that only log that they were pressed and refuse.

#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include "controls/QVTextField.h"
#include "diagnostics/winDebug.h"
#include "prefs/modPrefs.h"
#include "ui/main/winMain.h"
#include "ui/search/DebugResultList.h"
#include "util/DebugLog.h"
#include "util/WebAddress.h"
#include "util/modIO.h"
#include "util/modMsg.h"

namespace {

void Checkpoint(const char* message) {
  DebugLog::Event(QStringLiteral("Checkpoint"), QString::fromLatin1(message));
}

void RefuseOutsideDebugBuilds() {
  modMsg::SimpleError(QStringLiteral("この機能はデバッグビルド以外では使用できません。"));
}

}  // namespace

void winDebug::CrashBtn_Action(QPushButton*) {
  Checkpoint("Debug Tools: Unhandled Exception Test");
  RefuseOutsideDebugBuilds();
}

void winDebug::CheckUpdateBtn_Action(QPushButton*) {
  Checkpoint("Debug Tools: Check for Updates");
  RefuseOutsideDebugBuilds();
}

void winDebug::TriggerQVWReauth_Action(QPushButton*) {
  Checkpoint("Debug Tools: Trigger ZVW Re-Auth");
  RefuseOutsideDebugBuilds();
}

void winDebug::FlushDNSCache_Action(QPushButton*) {
  Checkpoint("Debug Tools: Flush System DNS Cache");
  modIO::FlushDNSCache();
}

void winDebug::AddResultBtn_Action(QPushButton*) {
  DebugResultList* list = DebugResultList::Instance();
  if (!list) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Debug Tools: no search result list to add rows to"));
    return;
  }
  for (qint64 i = 0; i <= 100; ++i) {
    list->AddRow();
    const qint64 n = list->LastIndex();
    list->SetCell(n, 0, QStringLiteral("X"));
    list->SetCell(n, 1, QStringLiteral("Foo") + QString::number(n));
    list->SetCell(n, 2, QString::number(i));
  }
}

void winDebug::ChangeStatusBtn_Action(QPushButton*) {
  winMain* main = winMain::instance();
  main->ChangeStatus(DebugStatusChange()->text());
}

void winDebug::SetZVURL_Action(QPushButton*) {
  const QString address = DebugZVURL()->text();
  // The web-search engine sends its requests there: only a web address, or none at all.
  const QUrl url(address, QUrl::StrictMode);
  if (!address.isEmpty() && !(WebAddress::IsWeb(url) && !url.host().isEmpty())) {
    modMsg::SimpleError(QStringLiteral("このアドレスは設定できません。"),
                        QStringLiteral("http:// または https:// で始まるアドレスを入力してください。"));
    return;
  }
  modPrefs::x_zelvano_url = address;
}
