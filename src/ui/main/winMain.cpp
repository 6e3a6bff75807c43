#include "ui/main/winMain.h"

#include <utility>

#include "controls/MetalFloor.h"
#include "download/LyricsDownloader.h"
#include "player/iTunesStatus.h"
#include "ui/main/MainSearchHost.h"
#include "util/modMsg.h"

QPointer<winMain> winMain::instance_;
QString winMain::StatusBeforeOpen;

winMain* winMain::instance() {
  if (!instance_) new winMain();
  return instance_;
}

winMain* winMain::existing() {
  return instance_;
}

void winMain::RegisterOutputs() {
  DownloadOutputs::Register([]() -> DownloadOutputs* { return instance(); });
}

winMain::winMain(QWidget* parent)
    : QMainWindow(parent),
      downloader_(LyricsDownloader::Current() ? LyricsDownloader::Current() : new LyricsDownloader(this)),
      LastURL(downloader_->LastURL),
      DownloadInProgress(downloader_->DownloadInProgress),
      DownloadQueue(downloader_->DownloadQueue) {
  // Calls made while the window opens reach this instance.
  if (!instance_) instance_ = this;
  // The search window reaches the status line, the queue and the lyrics view through its host, the
  // downloader the outputs.
  MainSearchHost::Register();
  RegisterOutputs();
  // A failure whose box is open already is said in the status line.
  modMsg::SetStatusLine([](const QString& text) {
    if (winMain* main = existing()) main->ChangeStatus(text);
  });
  setWindowTitle(QStringLiteral("Quavero"));
  setMinimumSize(400, 300);
  setMaximumSize(32000, 32000);
  resize(400, 300);
  Layout();
  CreateControls();
  Event_Open();
  ShowDownloaderState();
  clipboardMark_.Opened();
}

winMain::~winMain() {
  // Nothing of a running download may arrive after the window is gone.
  downloader_->disconnect(this);
  downloader_->Abandon();
}

QString winMain::StatusLine() const {
  return statusText_->Text();
}
