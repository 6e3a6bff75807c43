// The window's controls as the download driver uses them: the lyrics view with the busy indicator over
// it, the two watchers, the version socket and the status line; the queue's timer and the page sockets
// are the downloader's.

#include <QTimer>

#include "controls/ControlLocks.h"
#include "controls/LyricsField.h"
#include "controls/MetalFloor.h"
#include "controls/ProgressWheel.h"
#include "net/QVHTTPSocket.h"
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

  clipboardWatcher_ = new QTimer(this);
  clipboardWatcher_->setObjectName(QStringLiteral("ClipboardWatcher"));
  clipboardWatcher_->setInterval(1000);

  versionChecker_ = new QVHTTPSocket(this);
  versionChecker_->setObjectName(QStringLiteral("VersionChecker"));

  externalWatcher_ = new QTimer(this);
  externalWatcher_->setObjectName(QStringLiteral("ExternalWatcher"));
  externalWatcher_->setInterval(1000);

  BindDownloader();

  statusText_ = new SmallMetalFloor(content);
  statusText_->setObjectName(QStringLiteral("StatusText"));
  statusText_->TextSize = 10;
  statusText_->TextFont = platform::DefaultFontModern();
  statusText_->setFocusPolicy(Qt::NoFocus);
  locks->Add(statusText_, QRect(0, 284, 400, 16), Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
}
