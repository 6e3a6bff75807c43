// The status line and the window's busy state while a download runs.

#include <QAction>
#include <QToolBar>

#include "controls/ControlLocks.h"
#include "controls/LyricsField.h"
#include "controls/MetalFloor.h"
#include "platform/FrontWindow.h"
#include "ui/main/winMain.h"
#include "util/DebugLog.h"

void winMain::ChangeStatus(const QString& text) {
  // However little of it the line has room for, the whole text shows on hover and in the debug log.
  if (statusText_->ChangeText(text) && !text.isEmpty()) DebugLog::Event(QStringLiteral("Status"), text);
  statusText_->setToolTip(text);
}

void winMain::ChangeStatus() {
  if (DownloadInProgress) ChangeStatus(DownloadingText(DownloadQueue.size()));
}

QString winMain::DownloadingText(qint64 waiting) {
  if (waiting >= 1)
    return QStringLiteral("ダウンロード中... (残り ") + QString::number(waiting) + QStringLiteral(" 件)");
  return QStringLiteral("ダウンロード中...");
}

QString winMain::FinishedText(bool found) {
  return found ? QStringLiteral("ダウンロードしました") : QStringLiteral("歌詞が見つかりませんでした");
}

QString winMain::StoppedText(bool wholeQueue) {
  return wholeQueue ? QStringLiteral("すべて中止しました") : QStringLiteral("中止しました");
}

void winMain::ChangeDownloadUI(bool downloading) {
  mainLyrics_->setEnabled(!downloading);
  if (platform::CurrentWindow == this) mainLyrics_->setFocus();
  if (downloading) {
    downloadProgressWheel_->setVisible(true);
    QPalette palette = mainLyrics_->palette();
    palette.setColor(QPalette::Base, Qt::white);
    mainLyrics_->setPalette(palette);
  } else {
    downloadProgressWheel_->setVisible(false);
  }

  if (mainToolbar_) {
    const bool ready = mainLyrics_->LyricsData->Ready;
    const QList<QAction*> items = mainToolbar_->actions();
    const auto enable = [&](qsizetype position, bool wanted) {
      if (position < items.size() && items[position]->isEnabled() != wanted) items[position]->setEnabled(wanted);
    };
    enable(2, ready);
    enable(3, ready);
    enable(5, ready);
    enable(7, downloading);
  }
  // Every switch between downloading and idle applies the preferences to this window again, so that the
  // view's font and alignment follow the record just downloaded or reset (fixed width or not). The other
  // windows and the menus already show the preferences as they are: every change to them announces itself.
  ApplyPrefs();
}

void winMain::RefreshProgressUI() {
  // Centred on the content area under the toolbar, in window coordinates, then placed in the view.
  QWidget* wheel = downloadProgressWheel_;
  const int top = int((Content()->height() - wheel->height()) * 0.5);
  const int left = int((Content()->width() - wheel->width()) * 0.5);
  wheel->setGeometry(ControlLocks::MapFromWindow(Content(), mainLyrics_, QRect(QPoint(left, top), wheel->size())));
}
