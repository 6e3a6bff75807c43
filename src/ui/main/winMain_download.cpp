// The download queue as the window shows it: the downloader does the work, the window shows what it
// reports (the view, the status line, the busy state) and runs the actions that follow a download.
// The handlers keep their names and hand on to the downloader.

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

void winMain::BindDownloader() {
  connect(downloader_, &LyricsDownloader::Queued, this, [this] { ChangeStatus(); });
  connect(downloader_, &LyricsDownloader::Started, this, &winMain::DownloadStarted);
  connect(downloader_, &LyricsDownloader::Finished, this, &winMain::FinishDownload);
  connect(downloader_, &LyricsDownloader::Failed, this, &winMain::DownloadFailed);
  connect(downloader_, &LyricsDownloader::Stopped, this, &winMain::DownloadStopped);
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

void winMain::DownloadURL(const QString& url) {
  downloader_->DownloadURL(url);
}

void winMain::pageDownload_PageDataReceived(const QString& url, const InternetHeaders& headers,
                                            const QByteArray& content) {
  downloader_->pageDownload_PageDataReceived(url, headers, content);
}

void winMain::pageDownload_ErrorEnd() {
  downloader_->pageDownload_ErrorEnd();
}

void winMain::lyricsDownload_PageDataReceived(const QString& url, const InternetHeaders& headers,
                                              const QByteArray& content) {
  downloader_->lyricsDownload_PageDataReceived(url, headers, content);
}

void winMain::lyricsDownload_ErrorEnd() {
  downloader_->lyricsDownload_ErrorEnd();
}

void winMain::DownloadStarted() {
  mainLyrics_->setPlainText(QString());
  // The view shows the record being filled, whatever another window put there meanwhile.
  mainLyrics_->LyricsData = downloader_->Record();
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

void winMain::FinishDownload(bool found) {
  // The actions run inside the download: a fault in one ends it as an error.
  const qint64 serial = downloader_->Serial();
  try {
    mainLyrics_->LyricsData = downloader_->Record();
    const Lyrics& record = *mainLyrics_->LyricsData;
    if (record.Ready) {
      mainLyrics_->ShowLyrics();
    } else {
      QStringList parsed;
      for (const QString& part : {record.Title, record.Credit})
        if (!part.trimmed().isEmpty()) parsed.append(part);
      mainLyrics_->ShowPlainText(parsed.join(modStr::NL + modStr::NL));
    }
    update();
    ChangeStatus(found ? QStringLiteral("ダウンロードしました") : QStringLiteral("歌詞が見つかりませんでした"));
    ChangeDownloadUI(false);
    if (found) DownloadCompleted();
  } catch (const std::exception& e) {
    downloader_->Fault(e, serial);
  }
}

void winMain::DownloadFailed() {
  ChangeStatus(QStringLiteral("エラーが発生しました"));
  ChangeDownloadUI(false);
}

void winMain::DownloadStopped(bool wholeQueue) {
  ChangeStatus(wholeQueue ? QStringLiteral("すべて中止しました") : QStringLiteral("中止しました"));
  ChangeDownloadUI(false);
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
