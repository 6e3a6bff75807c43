// The download queue and the two-stage download: one address at a time, from the queue to the lyrics
// shown in the view.

#include <QTimer>

#include "net/InternetHeaders.h"
#include "net/QVLyricsSocket.h"
#include "ui/main/winMain.h"

void winMain::AddQueue(const QString& url) {
  if (url.isEmpty()) return;
  DownloadQueue.append(url);
  ChangeStatus();
}

void winMain::QueueProcessor_Action() {
  if (DownloadInProgress || DownloadQueue.isEmpty()) return;
  DownloadURL(DownloadQueue.takeFirst());
}

void winMain::DownloadURL(const QString&) {}

void winMain::pageDownload_PageDataReceived(const QString&, const InternetHeaders&, const QByteArray&) {}

void winMain::lyricsDownload_PageDataReceived(const QString&, const InternetHeaders&, const QByteArray&) {}

void winMain::pageDownload_ErrorEnd() {}

void winMain::lyricsDownload_ErrorEnd() {}

void winMain::ReloadLyrics() {}

void winMain::StopLoading() {}

void winMain::DownloadCompleted() {}
