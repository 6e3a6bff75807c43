// The download queue and the two-stage download: one address at a time, from the queue to the lyrics
// shown in the view. A stopped download is abandoned: nothing of it arrives or acts afterwards.

#include <QTimer>
#include <exception>

#include "app/App.h"
#include "controls/LyricsField.h"
#include "net/InternetHeaders.h"
#include "net/QVLyricsSocket.h"
#include "net/YahooHeaderPrefetch.h"
#include "platform/KeyboardState.h"
#include "player/modiTunes.h"
#include "sites/modQV.h"
#include "ui/main/winMain.h"
#include "util/WebAddress.h"
#include "util/modMsg.h"

void winMain::AddQueue(const QString& url) {
  if (url.isEmpty()) return;
  if (!WebAddress::IsWeb(url)) {
    App::DebugEvent(QStringLiteral("Error"), QStringLiteral("AddQueue: not a web address: ") + url);
    return;
  }
  DownloadQueue.append(url);
  ChangeStatus();
}

void winMain::QueueProcessor_Action() {
  if (DownloadInProgress || DownloadQueue.isEmpty()) return;
  DownloadURL(DownloadQueue.takeFirst());
}

void winMain::DownloadURL(const QString& url) {
  QString siteId;
  QString siteName;
  modQV::GetSiteByPageURL(url, siteId, siteName);
  DownloadInProgress = true;
  ++downloadSerial_;

  mainLyrics_->setPlainText(QString());
  mainLyrics_->LyricsData->Reset();
  ChangeStatus();
  ChangeDownloadUI(true);
  LastURL = url;

  // A download started while the search window follows the player is for the track playing now.
  downloadTrack_.reset();
  if (modiTunes::SearchWindow.cooperationOn && modiTunes::SearchWindow.cooperationOn() && modiTunes::Listening &&
      modiTunes::Status)
    downloadTrack_ = std::make_shared<iTunesStatus>(*modiTunes::Status);

  if (siteId == u"yahoomusic") {
    // The site hands out the cookie its lyrics need with the headers of the page; the fetch follows.
    headerPrefetch_->Start(url);
    return;
  }
  FetchPage(url, siteId);
}

void winMain::FetchPage(const QString& url, const QString& siteId) {
  const qsizetype hash = url.indexOf(u'#');
  const QString address = hash >= 0 ? url.left(hash) : url;
  if (siteId == u"genius" || siteId == u"joysound")
    pageDownload_->GetWithPython(address, siteId);
  else
    pageDownload_->GetWithCurl(address);
}

void winMain::pageDownload_PageDataReceived(const QString& url, const InternetHeaders&, const QByteArray& content) {
  Guarded([&] {
    Lyrics& record = *mainLyrics_->LyricsData;
    const QString second = modQV::ParsePage(url, content, record);
    if (second.isEmpty()) {
      FinishDownload();
      return;
    }
    if (modQV::Method == u"GET") {
      lyricsDownload_->GetWithCurl(second);
    } else if (modQV::Method == u"POST") {
      lyricsDownload_->PostWithCurl(second, modQV::PostContents);
    } else {
      App::DebugEvent(QStringLiteral("Error"), QStringLiteral("Page Downloader: BUG: unknown HTTP method (") +
                                                   modQV::Method + QStringLiteral(")"));
      // Nothing more would arrive for this download: it ends here rather than wait for Stop.
      EndDownloadWithError();
    }
  });
}

void winMain::lyricsDownload_PageDataReceived(const QString&, const InternetHeaders&, const QByteArray& content) {
  Guarded([&] {
    modQV::ParseLyrics(content, *mainLyrics_->LyricsData);
    FinishDownload();
  });
}

void winMain::FinishDownload() {
  const qint64 serial = downloadSerial_;
  mainLyrics_->ShowLyrics();
  update();
  ChangeStatus(QStringLiteral("ダウンロードしました"));
  ChangeDownloadUI(false);
  DownloadCompleted();
  // A Stop during an action's dialog ended this download already; a newer one may run by now.
  if (Abandoned(serial)) return;
  downloadTrack_.reset();
  DownloadInProgress = false;
}

void winMain::pageDownload_ErrorEnd() {
  EndDownloadWithError();
}

void winMain::lyricsDownload_ErrorEnd() {
  EndDownloadWithError();
}

void winMain::EndDownloadWithError() {
  ++downloadSerial_;
  downloadTrack_.reset();
  LastURL.clear();
  ChangeStatus(QStringLiteral("エラーが発生しました"));
  ChangeDownloadUI(false);
  DownloadInProgress = false;
}

void winMain::Guarded(const std::function<void()>& step) {
  const qint64 serial = downloadSerial_;
  try {
    step();
  } catch (const std::exception& e) {
    // The page or an action failed: this download ends as an error, and the queue goes on.
    App::DebugEvent(QStringLiteral("Error"), QStringLiteral("Download: ") + QString::fromUtf8(e.what()));
    lyricsDownload_->Close();
    if (!Abandoned(serial)) EndDownloadWithError();
    modMsg::HandleException(e);
  }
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
  if (platform::ShiftDown()) {
    ChangeStatus(QStringLiteral("中止しました"));
  } else {
    DownloadQueue.clear();
    ChangeStatus(QStringLiteral("すべて中止しました"));
  }
  headerPrefetch_->Cancel();
  lyricsDownload_->Close();
  pageDownload_->Close();
  ++downloadSerial_;
  downloadTrack_.reset();
  LastURL.clear();
  ChangeDownloadUI(false);
  DownloadInProgress = false;
}
