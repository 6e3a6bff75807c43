// The status line and the window's busy state while a download runs.

#include "ui/main/winMain.h"

void winMain::ChangeStatus(const QString& text) {
  statusLine_ = text;
}

void winMain::ChangeStatus() {
  if (!DownloadInProgress) return;
  const qint64 waiting = DownloadQueue.size();
  if (waiting >= 1)
    ChangeStatus(QStringLiteral("ダウンロード中... (残り ") + QString::number(waiting) + QStringLiteral(" 件)"));
  else
    ChangeStatus(QStringLiteral("ダウンロード中..."));
}

void winMain::ChangeDownloadUI(bool) {}

void winMain::RefreshProgressUI() {}
