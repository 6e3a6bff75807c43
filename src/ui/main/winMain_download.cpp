// The download queue as the window shows it: the downloader does the work and decides what follows it,
// the window shows what it reports (the view, the status line, the busy state). The queue's handler and
// its getters keep their names and hand on to the downloader.

#include <QPointer>
#include <QTimer>
#include <exception>
#include <utility>

#include "controls/LyricsField.h"
#include "download/LyricsDownloader.h"
#include "platform/KeyboardState.h"
#include "sites/Lyrics.h"
#include "ui/main/winFloatingLyrics.h"
#include "ui/main/winMain.h"
#include "util/TextCodec.h"
#include "util/modStr.h"

namespace {

// Takes the downloader's reports until the window is built; the window then takes them itself.
QPointer<QObject> gReportsKeeper;

}  // namespace

void winMain::BindDownloader() {
  connect(downloader_, &LyricsDownloader::Queued, this, [this] { ChangeStatus(); });
  connect(downloader_, &LyricsDownloader::Started, this, &winMain::DownloadStarted);
  connect(downloader_, &LyricsDownloader::Finished, this, &winMain::FinishDownload);
  connect(downloader_, &LyricsDownloader::Failed, this, &winMain::DownloadFailed);
  connect(downloader_, &LyricsDownloader::Stopped, this, &winMain::DownloadStopped);
  connect(downloader_, &LyricsDownloader::Dropped, this, &winMain::DownloadDropped);
}

QTimer* winMain::QueueProcessor() const {
  return downloader_->QueueProcessor();
}

QVLyricsSocket* winMain::pageDownload() const {
  return downloader_->pageDownload();
}

QVLyricsSocket* winMain::lyricsDownload() const {
  return downloader_->lyricsDownload();
}

void winMain::AddQueue(const QString& url) {
  downloader_->AddQueue(url);
}

void winMain::AddQueue(const QString& url, const std::shared_ptr<iTunesStatus>& forTrack) {
  downloader_->AddQueue(url, forTrack);
}

void winMain::QueueProcessor_Action() {
  downloader_->QueueProcessor_Action();
}

void winMain::DownloadStarted(const QString&, const std::shared_ptr<Lyrics>& record) {
  shownBefore_ = mainLyrics_->LyricsData;
  mainLyrics_->setPlainText(QString());
  // The view shows the record being filled, whatever another window put there meanwhile.
  mainLyrics_->LyricsData = record;
  ChangeStatus();
  ChangeDownloadUI(true);
  // A download that comes before the start-up's warm-up has readied the views does it while its page is
  // on its way, in the turn after the page's fetch has started, rather than when the lyrics come.
  if (!lyricsViewsPrepared_) QTimer::singleShot(0, this, &winMain::PrepareLyricsViews);
}

void winMain::PrepareLyricsViews() {
  if (std::exchange(lyricsViewsPrepared_, true)) return;
  TextCodec::Prepare(TextCodec::kShiftJIS);
  TextCodec::Prepare(TextCodec::kEUCJP);
  mainLyrics_->PrepareFonts();
  winFloatingLyrics::instance()->MainLyricsView()->PrepareFonts();
}

void winMain::FinishDownload(bool found, const std::shared_ptr<Lyrics>& record) {
  // Shown inside the download: a fault here ends it as an error, and no action follows.
  try {
    ShowDownloadedRecord(record);
    // The status line redraws at once, and the window's redraw is asked for behind it: Qt paints every
    // region a window has pending in an immediate redraw, which would have the whole window painted
    // inside the download rather than in the turn after it.
    ChangeStatus(FinishedText(found));
    update();
    ChangeDownloadUI(false);
  } catch (const std::exception& e) {
    downloader_->Fault(e, downloader_->Serial());
  }
}

bool winMain::ShowRecordIn(LyricsField* view, const std::shared_ptr<Lyrics>& record) {
  view->LyricsData = record;
  if (!record->Ready) return false;
  view->ShowLyrics();
  return true;
}

void winMain::ShowDownloadedRecord(const std::shared_ptr<Lyrics>& record) {
  if (ShowRecordIn(mainLyrics_, record)) return;
  QStringList parsed;
  for (const QString& part : {record->Title, record->Credit})
    if (!part.trimmed().isEmpty()) parsed.append(part);
  mainLyrics_->ShowPlainText(parsed.join(modStr::NL + modStr::NL));
}

void winMain::DownloadFailed(const QString& url, const QString& cause, bool restored) {
  // The lyrics shown before stay, with their commands (the downloader has put its own record back).
  if (const std::shared_ptr<Lyrics> before = std::exchange(shownBefore_, nullptr); before && restored)
    ShowDownloadedRecord(before);
  ChangeStatus(FailedText(url, cause));
  ChangeDownloadUI(false);
}

QString winMain::FailedText(const QString& url, const QString& cause) {
  QString text = QStringLiteral("エラーが発生しました（") + url + QStringLiteral("）");
  if (!cause.isEmpty()) text += QStringLiteral("：") + QString(cause).replace(u'\n', u' ').simplified();
  return text;
}

void winMain::DownloadStopped(bool wholeQueue) {
  ChangeStatus(StoppedText(wholeQueue));
  ChangeDownloadUI(false);
}

void winMain::DownloadDropped() {
  if (const std::shared_ptr<Lyrics> before = std::exchange(shownBefore_, nullptr)) ShowDownloadedRecord(before);
  ChangeDownloadUI(false);
}

void winMain::ShowDownloaderState() {
  delete gReportsKeeper.data();
  // Running: its page is on the way. Ended with a page (being acted on, perhaps): its record shows.
  // Its status line's text is the one the window opened with.
  if (DownloadInProgress && !downloader_->Finishing()) {
    mainLyrics_->LyricsData = downloader_->Record();
    mainLyrics_->setPlainText(QString());
    ChangeDownloadUI(true);
    if (!lyricsViewsPrepared_) QTimer::singleShot(0, this, &winMain::PrepareLyricsViews);
  } else if (!LastURL.isEmpty()) {
    ShowDownloadedRecord(downloader_->Record());
  }
}

void winMain::KeepReportsUntilOpen(LyricsDownloader* downloader) {
  delete gReportsKeeper.data();
  gReportsKeeper = new QObject(downloader);
  const auto keep = [](const QString& text) { StatusBeforeOpen = text; };
  const auto downloading = [downloader, keep] {
    if (downloader->DownloadInProgress) keep(DownloadingText(downloader->DownloadQueue.size()));
  };
  QObject* keeper = gReportsKeeper;
  connect(downloader, &LyricsDownloader::Queued, keeper, downloading);
  connect(downloader, &LyricsDownloader::Started, keeper, downloading);
  connect(downloader, &LyricsDownloader::Finished, keeper, [keep](bool found) { keep(FinishedText(found)); });
  connect(downloader, &LyricsDownloader::Failed, keeper,
          [keep](const QString& url, const QString& cause, bool) { keep(FailedText(url, cause)); });
  connect(downloader, &LyricsDownloader::Stopped, keeper, [keep](bool whole) { keep(StoppedText(whole)); });
}

void winMain::ReloadLyrics() {
  const bool shift = platform::ShiftDown();
  if (!LastURL.isEmpty() && (shift || !mainLyrics_->LyricsData->Ready)) {
    AddQueue(LastURL);
    return;
  }
  mainLyrics_->ShowLyrics();
  ChangeStatus(QStringLiteral("再読み込みしました"));
}

void winMain::StopLoading() {
  // Shift held: only the running download; else the waiting addresses as well.
  downloader_->StopLoading(!platform::ShiftDown());
}
