// The download queue and the two-stage download: one address at a time, from the queue to the lyrics
// shown in the view. A stopped download is abandoned: nothing of it arrives or acts afterwards.

#include <QTimer>
#include <exception>
#include <utility>

#include "controls/LyricsField.h"
#include "net/InternetHeaders.h"
#include "net/QVLyricsSocket.h"
#include "net/YahooHeaderPrefetch.h"
#include "platform/KeyboardState.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "sites/modQV.h"
#include "ui/main/winMain.h"
#include "util/DebugLog.h"
#include "util/WebAddress.h"
#include "util/modMsg.h"
#include "util/modStr.h"

void winMain::AddQueue(const QString& url) {
  AddQueue(url, nullptr);
}

void winMain::AddQueue(const QString& url, const std::shared_ptr<iTunesStatus>& forTrack) {
  if (url.isEmpty()) return;
  if (WebAddress::TooLong(url)) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("AddQueue: address too long (") +
                                                 QString::number(url.size()) + QStringLiteral(" characters)"));
    return;
  }
  if (!WebAddress::IsWeb(url)) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("AddQueue: not a web address: ") + url);
    return;
  }
  DownloadQueue.append(url);
  queuedTracks_.append(forTrack);
  ChangeStatus();
  StartNextSoon();
}

void winMain::QueueProcessor_Action() {
  if (DownloadInProgress || DownloadQueue.isEmpty()) return;
  const QString url = DownloadQueue.takeFirst();
  nextDownloadTrack_ = queuedTracks_.takeFirst();
  DownloadURL(url);
}

void winMain::StartNextSoon() {
  // The next address starts as soon as the caller has returned, not at the queue's next tick; the
  // caller (a bus call, a search's end, a finished download's actions) finishes its own step first.
  // The queue runs while its timer runs: with the timer stopped it is held still.
  if (DownloadInProgress || DownloadQueue.isEmpty() || !queueProcessor_->isActive()) return;
  QMetaObject::invokeMethod(this, &winMain::QueueProcessor_Action, Qt::QueuedConnection);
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

  // A download that may end in an automatic write into the player is for the track it was found for, or
  // else the track playing now: the write goes only there, and only into the file that is there now.
  downloadTrack_.reset();
  const std::shared_ptr<iTunesStatus> foundFor = std::exchange(nextDownloadTrack_, nullptr);
  downloadFoundForTrack_ = foundFor != nullptr;
  const bool cooperation = modiTunes::SearchWindow.cooperationOn && modiTunes::SearchWindow.cooperationOn();
  if (modPrefs::itunes_autoExec || (cooperation && modPrefs::itunes_autoExecSync && modiTunes::Listening)) {
    downloadTrack_ = std::make_shared<iTunesStatus>(foundFor ? *foundFor : *modiTunes::PlayingTrack());
    downloadTrack_->File = platform::IdentifyFile(downloadTrack_->Url);
  }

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
      DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Page Downloader: BUG: unknown HTTP method (") +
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
  const Lyrics& record = *mainLyrics_->LyricsData;
  // A page whose layout changed yields no lyrics: what was found of it shows, and nothing acts on it.
  const bool found = record.Ready && !record.LyricsText.trimmed().isEmpty();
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
  // A Stop during an action's dialog ended this download already; a newer one may run by now.
  if (Abandoned(serial)) return;
  downloadTrack_.reset();
  DownloadInProgress = false;
  StartNextSoon();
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
  StartNextSoon();
}

void winMain::Guarded(const std::function<void()>& step) {
  const qint64 serial = downloadSerial_;
  try {
    step();
  } catch (const std::exception& e) {
    // The page or an action failed: this download ends as an error, and the queue goes on.
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Download: ") + QString::fromUtf8(e.what()));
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
    queuedTracks_.clear();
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
  StartNextSoon();
}
