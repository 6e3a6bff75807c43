// The window's controls as the download driver uses them: the lyrics view, the busy wheel, the three
// timers, the version and page sockets and the status line.

#include <QTimer>

#include "net/QVLyricsSocket.h"
#include "ui/main/winMain.h"

void winMain::_CreateControls0() {
  queueProcessor_ = new QTimer(this);
  queueProcessor_->setObjectName(QStringLiteral("QueueProcessor"));
  queueProcessor_->setInterval(1000);
  connect(queueProcessor_, &QTimer::timeout, this, &winMain::QueueProcessor_Action);
  queueProcessor_->start();

  clipboardWatcher_ = new QTimer(this);
  clipboardWatcher_->setObjectName(QStringLiteral("ClipboardWatcher"));
  clipboardWatcher_->setInterval(1000);

  versionChecker_ = new QVHTTPSocket(this);
  versionChecker_->setObjectName(QStringLiteral("VersionChecker"));

  externalWatcher_ = new QTimer(this);
  externalWatcher_->setObjectName(QStringLiteral("ExternalWatcher"));
  externalWatcher_->setInterval(1000);

  pageDownload_ = new QVLyricsSocket(this);
  pageDownload_->setObjectName(QStringLiteral("pageDownload"));
  connect(pageDownload_, &QVLyricsSocket::PageDataReceived, this, &winMain::pageDownload_PageDataReceived);
  connect(pageDownload_, &QVLyricsSocket::ErrorEnd, this, &winMain::pageDownload_ErrorEnd);

  lyricsDownload_ = new QVLyricsSocket(this);
  lyricsDownload_->setObjectName(QStringLiteral("lyricsDownload"));
  connect(lyricsDownload_, &QVLyricsSocket::PageDataReceived, this, &winMain::lyricsDownload_PageDataReceived);
  connect(lyricsDownload_, &QVLyricsSocket::ErrorEnd, this, &winMain::lyricsDownload_ErrorEnd);
}
