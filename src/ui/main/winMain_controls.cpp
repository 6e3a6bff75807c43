// The window's controls as the download driver uses them: the lyrics view with the busy indicator over
// it, the three timers, the version and page sockets and the status line.

#include <QTimer>

#include "controls/ControlLocks.h"
#include "controls/LyricsField.h"
#include "controls/MetalFloor.h"
#include "controls/ProgressWheel.h"
#include "net/CookieManager.h"
#include "net/QVLyricsSocket.h"
#include "net/YahooHeaderPrefetch.h"
#include "platform/DefaultFonts.h"
#include "ui/main/winMain.h"

void winMain::_CreateControls0() {
  auto* content = new QWidget(this);
  setCentralWidget(content);
  auto* locks = new ControlLocks(content, QSize(400, 300));

  mainLyrics_ = new LyricsField(content);
  mainLyrics_->setObjectName(QStringLiteral("MainLyrics"));
  locks->Add(mainLyrics_, QRect(0, 0, 400, 284), Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

  auto* wheel = new ProgressWheel(mainLyrics_);
  wheel->setObjectName(QStringLiteral("DownloadProgressWheel"));
  wheel->setGeometry(173, 121, 32, 32);
  wheel->hide();
  downloadProgressWheel_ = wheel;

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

  headerPrefetch_ = new YahooHeaderPrefetch(this);
  connect(headerPrefetch_, &YahooHeaderPrefetch::Finished, this,
          [this](const QString& url) { FetchPage(url, QStringLiteral("yahoomusic")); });

  statusText_ = new SmallMetalFloor(content);
  statusText_->setObjectName(QStringLiteral("StatusText"));
  statusText_->TextSize = 10;
  statusText_->TextFont = platform::DefaultFontModern();
  statusText_->setFocusPolicy(Qt::NoFocus);
  locks->Add(statusText_, QRect(0, 284, 400, 16), Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);

  // Both page sockets keep their cookies in the application's one store.
  for (QVLyricsSocket* socket : {pageDownload_, lyricsDownload_}) {
    socket->EnableCookieManagement = true;
    socket->SetCookieManager(CookieManager::Shared);
  }
}
