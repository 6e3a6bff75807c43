#include "download/LyricsDownloader.h"

#include <QTimer>
#include <utility>

#include "download/ClipboardMark.h"
#include "net/CookieManager.h"
#include "net/InternetHeaders.h"
#include "net/QVLyricsSocket.h"
#include "net/YahooHeaderPrefetch.h"
#include "player/LyricsTarget.h"
#include "player/modiTunes.h"
#include "sites/Lyrics.h"
#include "trackfile/TrackFile.h"
#include "util/DebugLog.h"
#include "util/WebAddress.h"
#include "util/modMsg.h"

QPointer<LyricsDownloader> LyricsDownloader::current_;

LyricsDownloader::LyricsDownloader(QObject* parent) : QObject(parent), record_(std::make_shared<Lyrics>()) {
  if (!current_) current_ = this;

  queueProcessor_ = new QTimer(this);
  queueProcessor_->setObjectName(QStringLiteral("QueueProcessor"));
  queueProcessor_->setInterval(1000);
  connect(queueProcessor_, &QTimer::timeout, this, &LyricsDownloader::QueueProcessor_Action);
  queueProcessor_->start();

  pageDownload_ = new QVLyricsSocket(this);
  pageDownload_->setObjectName(QStringLiteral("pageDownload"));
  connect(pageDownload_, &QVLyricsSocket::PageDataReceived, this, &LyricsDownloader::pageDownload_PageDataReceived);
  connect(pageDownload_, &QVLyricsSocket::ErrorEnd, this, &LyricsDownloader::pageDownload_ErrorEnd);
  connect(pageDownload_, &QVLyricsSocket::Failing, this, [this] { TellFailure(pageDownload_->LastFailure); });

  lyricsDownload_ = new QVLyricsSocket(this);
  lyricsDownload_->setObjectName(QStringLiteral("lyricsDownload"));
  connect(lyricsDownload_, &QVLyricsSocket::PageDataReceived, this, &LyricsDownloader::lyricsDownload_PageDataReceived);
  connect(lyricsDownload_, &QVLyricsSocket::ErrorEnd, this, &LyricsDownloader::lyricsDownload_ErrorEnd);
  connect(lyricsDownload_, &QVLyricsSocket::Failing, this, [this] { TellFailure(lyricsDownload_->LastFailure); });

  headerPrefetch_ = new YahooHeaderPrefetch(this);
  connect(headerPrefetch_, &YahooHeaderPrefetch::Finished, this, [this](const QString& url) {
    const QString site = QStringLiteral("yahoomusic");
    FetchPage(url, site, modQV::FetchPlanFor(site));
  });

  // Both page sockets keep their cookies in the application's one store.
  for (QVLyricsSocket* socket : {pageDownload_, lyricsDownload_}) {
    socket->EnableCookieManagement = true;
    socket->SetCookieManager(CookieManager::Shared);
  }
}

LyricsDownloader::~LyricsDownloader() {
  Abandon();
}

LyricsDownloader* LyricsDownloader::Current() {
  return current_;
}

void LyricsDownloader::Abandon() {
  // Nothing of a running download may arrive afterwards.
  headerPrefetch_->Cancel();
  lyricsDownload_->Close();
  pageDownload_->Close();
}

void LyricsDownloader::AddQueue(const QString& url, const std::shared_ptr<iTunesStatus>& forTrack) {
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
  Q_EMIT Queued();
  StartNextSoon();
}

bool LyricsDownloader::QueueCallerPage(const QString& url) {
  LyricsDownloader* downloader = Current();
  if (!downloader) return false;
  ClipboardMark::CallerPage();
  downloader->AddQueue(url);
  return true;
}

void LyricsDownloader::QueueProcessor_Action() {
  if (DownloadInProgress || DownloadQueue.isEmpty()) return;
  // A download that may end in a write into the player is tied to the track the players name as it
  // starts. While their answers are out (at launch nothing is known yet) it waits for them, at most the
  // bus call's limit (rounds can follow one another), rather than be tied to a track that is not the
  // one playing.
  if (!queuedTracks_.first() && modiTunes::Asking() && LyricsTarget::WriteWanted(LyricsTarget::Settings::Now())) {
    if (!answersWait_.isValid()) answersWait_.start();
    if (answersWait_.elapsed() < modiTunes::Timings.callLimitMs) {
      QTimer::singleShot(kAnswersWaitMs, this, &LyricsDownloader::StartNextSoon);
      return;
    }
  }
  answersWait_.invalidate();
  const QString url = DownloadQueue.takeFirst();
  nextDownloadTrack_ = queuedTracks_.takeFirst();
  DownloadURL(url);
}

void LyricsDownloader::StartNextSoon() {
  // The next address starts as soon as the caller has returned, not at the queue's next tick; the
  // caller (a bus call, a search's end, a finished download's actions) finishes its own step first.
  // The queue runs while its timer runs: with the timer stopped it is held still.
  if (DownloadInProgress || DownloadQueue.isEmpty() || !queueProcessor_->isActive()) return;
  QMetaObject::invokeMethod(this, &LyricsDownloader::QueueProcessor_Action, Qt::QueuedConnection);
}

void LyricsDownloader::DownloadURL(const QString& url) {
  DownloadInProgress = true;
  ++downloadSerial_;
  finishing_ = false;

  recordBefore_ = *record_;
  urlBefore_ = LastURL;
  failureTold_ = false;
  const modQV::PageStart page = modQV::StartPage(url, *record_);
  LastURL = url;

  // A download that may end in an automatic write into the player is for the track it was found for, or
  // else the track playing now: the write goes only there, and only into the file that is there now.
  downloadTrack_.reset();
  const std::shared_ptr<iTunesStatus> foundFor = std::exchange(nextDownloadTrack_, nullptr);
  downloadFoundForTrack_ = foundFor != nullptr;
  downloadFoundFor_ = foundFor;
  const LyricsTarget::Start start = LyricsTarget::StartNow();
  // Under cooperation nobody sits by to close a box: a failure is told on the status line alone, and the
  // queue goes on at once.
  for (QVLyricsSocket* socket : {pageDownload_, lyricsDownload_}) socket->Quiet = start.quiet;
  downloadByCooperation_ = start.byCooperation;
  if (start.writeWanted) {
    downloadTrack_ = std::make_shared<iTunesStatus>(foundFor ? *foundFor : *modiTunes::PlayingTrack());
    // Unknown when the file does not answer at once: the write then has nothing to hold it to.
    if (const auto look = trackfile::LookAtFile(downloadTrack_->Url)) downloadTrack_->File = look->identity;
  }
  // A page curl fetches at once is asked for before the window shows the download's start: curl starts
  // while the window draws, and what it brings comes from the event loop, after Started in any case.
  const bool fetchedFirst =
      !page.Plan.HeadersFirst && !page.Plan.ByHelper && QVLyricsSocket::CurlTakes(FetchedAddress(url));
  if (fetchedFirst) FetchPage(url, page.SiteId, page.Plan);
  Q_EMIT Started(url, record_);
  if (fetchedFirst) return;

  if (page.Plan.HeadersFirst) {
    // The site hands out the cookie its lyrics need with the headers of the page; the fetch follows.
    headerPrefetch_->Start(url);
    return;
  }
  FetchPage(url, page.SiteId, page.Plan);
}

QString LyricsDownloader::FetchedAddress(const QString& url) {
  const qsizetype hash = url.indexOf(u'#');
  return hash >= 0 ? url.left(hash) : url;
}

void LyricsDownloader::FetchPage(const QString& url, const QString& siteId, const modQV::FetchPlan& plan) {
  const QString address = FetchedAddress(url);
  if (plan.ByHelper)
    pageDownload_->GetWithPython(address, siteId);
  else
    pageDownload_->GetWithCurl(address);
}

modQV::Request LyricsDownloader::SecondRequest(const QString& siteId, const QString& address) const {
  return modQV::SecondRequestFor(siteId, address);
}

void LyricsDownloader::pageDownload_PageDataReceived(const QString& url, const InternetHeaders& headers,
                                                     const QByteArray& content) {
  Guarded([&] {
    const QString second = modQV::ParsePage(url, content, *record_, headers.Value(QStringLiteral("Content-Type")));
    if (second.isEmpty()) {
      FinishDownload();
      return;
    }
    FetchSecondDocument(SecondRequest(record_->InternalSource, second));
  });
}

void LyricsDownloader::FetchSecondDocument(const modQV::Request& request) {
  if (request.Method == u"GET") {
    lyricsDownload_->GetWithCurl(request.Address);
  } else if (request.Method == u"POST") {
    lyricsDownload_->PostWithCurl(request.Address, request.Body);
  } else {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Page Downloader: BUG: unknown HTTP method (") +
                                                 request.Method + QStringLiteral(")"));
    // Nothing more would arrive for this download: it ends here rather than wait for Stop.
    EndDownloadWithError(QString());
  }
}

void LyricsDownloader::lyricsDownload_PageDataReceived(const QString&, const InternetHeaders&,
                                                       const QByteArray& content) {
  Guarded([&] {
    modQV::ParseLyrics(content, *record_);
    FinishDownload();
  });
}

void LyricsDownloader::FinishDownload() {
  const qint64 serial = downloadSerial_;
  // A page whose layout changed yields no lyrics: what was found of it shows, and nothing acts on it.
  const bool found = record_->Ready && !record_->LyricsText.trimmed().isEmpty();
  finishing_ = true;
  Q_EMIT Finished(found, record_);
  // Shown (a fault there ended the download), the page is acted on as the preferences say.
  if (!Abandoned(serial)) DownloadCompleted(*record_);
  // A Stop during an action's dialog ended this download already; a newer one may run by now.
  if (Abandoned(serial)) return;
  finishing_ = false;
  downloadTrack_.reset();
  DownloadInProgress = false;
  StartNextSoon();
}

void LyricsDownloader::pageDownload_ErrorEnd() {
  EndDownloadWithError(pageDownload_->LastFailure);
}

void LyricsDownloader::lyricsDownload_ErrorEnd() {
  EndDownloadWithError(lyricsDownload_->LastFailure);
}

void LyricsDownloader::TellFailure(const QString& cause) {
  if (std::exchange(failureTold_, true)) return;
  // A page that failed before it was shown takes nothing away: what was shown before stays, with its
  // address, already while the box says why. One that failed while its lyrics were shown or acted on
  // stays shown.
  const bool restored = !finishing_;
  const QString failed = LastURL;
  if (restored) {
    LastURL = urlBefore_;
    *record_ = recordBefore_;
  }
  Q_EMIT Failed(failed, cause, restored);
}

void LyricsDownloader::EndDownloadWithError(const QString& cause) {
  TellFailure(cause);
  ++downloadSerial_;
  finishing_ = false;
  downloadTrack_.reset();
  DownloadInProgress = false;
  StartNextSoon();
}

void LyricsDownloader::Guarded(const std::function<void()>& step) {
  const qint64 serial = downloadSerial_;
  try {
    step();
  } catch (const std::exception& e) {
    Fault(e, serial);
  }
}

void LyricsDownloader::Fault(const std::exception& error, qint64 serial) {
  DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Download: ") + QString::fromUtf8(error.what()));
  lyricsDownload_->Close();
  if (!Abandoned(serial)) EndDownloadWithError(QString());
  modMsg::HandleException(error);
}

void LyricsDownloader::LeaveTracksBut(const iTunesStatus& playing) {
  const auto left = [&playing](const std::shared_ptr<iTunesStatus>& track) {
    return track && !(track->SamePlayer(playing) && track->ID == playing.ID);
  };
  bool dropped = false;
  for (qsizetype i = DownloadQueue.size() - 1; i >= 0; --i) {
    if (!left(queuedTracks_.value(i))) continue;
    DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("Download: the player left the track of ") +
                                                      DownloadQueue.at(i) + QStringLiteral("; dropped from the queue"));
    DownloadQueue.removeAt(i);
    queuedTracks_.removeAt(i);
    dropped = true;
  }
  if (dropped) Q_EMIT Queued();
  // One whose page is in is shown and acted on already: its write goes only into its own track.
  if (!DownloadInProgress || finishing_ || !left(downloadFoundFor_)) return;
  const QString url = LastURL;
  DebugLog::Event(QStringLiteral("Checkpoint"),
                  QStringLiteral("Download: the player left the track of ") + url + QStringLiteral("; dropped"));
  Abandon();
  ++downloadSerial_;
  downloadTrack_.reset();
  downloadFoundFor_.reset();
  LastURL = urlBefore_;
  *record_ = recordBefore_;
  DownloadInProgress = false;
  Q_EMIT Dropped(url);
  StartNextSoon();
}

void LyricsDownloader::StopLoading(bool wholeQueue) {
  if (wholeQueue) {
    DownloadQueue.clear();
    queuedTracks_.clear();
  }
  Abandon();
  ++downloadSerial_;
  finishing_ = false;
  downloadTrack_.reset();
  LastURL.clear();
  Q_EMIT Stopped(wholeQueue);
  DownloadInProgress = false;
  StartNextSoon();
}
