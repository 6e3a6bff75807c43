#pragma once

// The download queue and the two-phase download: one address at a time, from the queue to a filled
// Lyrics record, and the actions that follow it. It owns the queue (each address with the player's track
// it was found for, if any), the two page sockets, the header request one site needs first, the queue's
// timer and the record being filled, and reports what happens by signals, which a window shows. Once a
// download has ended with a page it decides whether any action follows and which, has the outputs of
// the window that shows the lyrics carry them out (DownloadOutputs), and writes the record's own text
// into the player's track. A stopped download is abandoned: nothing of it arrives or acts afterwards.
//
// The program has one, made at start-up before any caller or search can queue a page; the main window
// takes it over when it is built (a window made where there is none makes its own). The windows and the
// bus reach it through Current().

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

#include "sites/modQV.h"

class InternetHeaders;
class Lyrics;
class QTimer;
class QVLyricsSocket;
class YahooHeaderPrefetch;
class iTunesStatus;

class LyricsDownloader : public QObject {
  Q_OBJECT
 public:
  // The first one made becomes Current() until it is gone.
  explicit LyricsDownloader(QObject* parent = nullptr);
  ~LyricsDownloader() override;

  // The program's downloader: the first one made, while it lives; none before.
  static LyricsDownloader* Current();

  // Appends a lyrics-page address, found for no track or for one track of the player (an automatic
  // write then goes only into that track); only http and https addresses are taken.
  void AddQueue(const QString& url, const std::shared_ptr<iTunesStatus>& forTrack = nullptr);
  // A caller's page (a script, the bus), for no track: queued in the program's downloader, the address on
  // the clipboard marked as seen first (ClipboardMark::CallerPage) so that it is not fetched after it.
  // False when there is no downloader.
  static bool QueueCallerPage(const QString& url);
  // Starts the first queued address when none runs; the queue's timer calls it on every tick.
  void QueueProcessor_Action();
  // Ends the running download (abandoned), and with wholeQueue the waiting addresses as well.
  void StopLoading(bool wholeQueue);
  // Drops the running download without a word; for a window that closes.
  void Abandon();
  // The player has moved on to `playing`: the addresses queued for another of its tracks go, and so does
  // the running download found for one, unless its lyrics are being acted on (Dropped tells it).
  void LeaveTracksBut(const iTunesStatus& playing);

  // A fault in a step of the download started as `serial` (a page parser, the window showing what
  // Finished reports, an action): that download ends as an error, unless it is gone already, the user is
  // told, and the queue goes on. A receiver of Finished catches its own faults and hands them here.
  void Fault(const std::exception& error, qint64 serial);

  // The actions that follow a download that ended with a page, run once its receivers of Finished have
  // shown it: those the preferences choose, in this order and each at most once, through the outputs
  // of DownloadOutputs: copy, save, iPod note, the player's track (the record's own text through the
  // player's template, LyricsFormat), print; then the completion sound when the accessibility preference
  // asks for it. `record`: the record on display. No action runs for a record without lyrics, nor for a
  // page of a site the program does not know while the preference turns them off there (the sound still
  // plays). A stop or a quit while an action waits ends the rest,
  // the sound included. The download counts as running until it returns.
  void DownloadCompleted(const Lyrics& record);
  // Plays the completion sound; false when it is not available. Empty: not available.
  static std::function<bool()> CompletionSound;

  // --- state ---
  // The address of the download started last, fragment included; after a failure before its page was
  // shown, the address of the record shown before it, which the failure kept; empty after a stop.
  QString LastURL;
  QStringList DownloadQueue;
  bool DownloadInProgress = false;
  // The record the running (or last) download fills; the same object from one download to the next.
  const std::shared_ptr<Lyrics>& Record() const { return record_; }
  // Counts downloads started and stopped: a step that waited can tell that its download is gone.
  qint64 Serial() const { return downloadSerial_; }
  bool Abandoned(qint64 serial) const { return serial != downloadSerial_; }
  // The running download has its page and is being shown or acted on (Finished and the actions).
  bool Finishing() const { return finishing_; }
  // The running download was queued for a track of the player (not by address or keyword search).
  bool FoundForTrack() const { return downloadFoundForTrack_; }
  // The download began while cooperation was to write it into the player's track.
  bool ByCooperation() const { return downloadByCooperation_; }
  // The track an automatic write of the running download goes into; none when no write is wanted.
  const iTunesStatus* Track() const { return downloadTrack_.get(); }

  QTimer* QueueProcessor() const { return queueProcessor_; }
  QVLyricsSocket* pageDownload() const { return pageDownload_; }
  QVLyricsSocket* lyricsDownload() const { return lyricsDownload_; }

 Q_SIGNALS:
  // An address was queued: the count of waiting addresses changed.
  void Queued();
  // A download began; its record has been emptied, Track() and FoundForTrack() tell whom it is for.
  void Started(const QString& url, const std::shared_ptr<Lyrics>& record);
  // The record is complete; found: it holds lyrics (a page whose layout changed yields none). The
  // actions follow once every receiver has returned; the download counts as running until they end.
  void Finished(bool found, const std::shared_ptr<Lyrics>& record);
  // The running download of `url` failed (its box, where it has one, follows; `cause` says why, empty
  // when nothing does); it counts as running until the box is closed. restored: it failed before its page was shown,
  // and the record holds again what it held before the download began (LastURL too); else the page shown stays.
  void Failed(const QString& url, const QString& cause, bool restored);
  // A stop ended the running download; wholeQueue: the waiting addresses went as well.
  void Stopped(bool wholeQueue);
  // The running download of `url` went with the track it was for, which the player left; the record
  // holds again what it held before the download began.
  void Dropped(const QString& url);

 protected:
  // The request for the second document the page named; by default as the site table says.
  virtual modQV::Request SecondRequest(const QString& siteId, const QString& address) const;

 private:
  // Starts the download of `url`: the record emptied, the track it is for recorded, the page fetched.
  void DownloadURL(const QString& url);
  // The socket events.
  void pageDownload_PageDataReceived(const QString& url, const InternetHeaders& headers, const QByteArray& content);
  void pageDownload_ErrorEnd();
  void lyricsDownload_PageDataReceived(const QString& url, const InternetHeaders& headers, const QByteArray& content);
  void lyricsDownload_ErrorEnd();
  // Runs one step of the running download, its faults handed to Fault.
  void Guarded(const std::function<void()>& step);
  // The address fetched for `url`: the part before its first "#".
  static QString FetchedAddress(const QString& url);
  // The page of `url`, fetched as the site's plan says (asked once for the page).
  void FetchPage(const QString& url, const QString& siteId, const modQV::FetchPlan& plan);
  void FetchSecondDocument(const modQV::Request& request);
  // Starts the next queued address once control is back in the event loop, when none runs.
  void StartNextSoon();
  // How often a queued address looks again while the players' answers it waits for are out.
  static constexpr int kAnswersWaitMs = 20;
  QElapsedTimer answersWait_;  // since when the next address waits for the players' answers
  void FinishDownload();
  // The running download failed: told once (Failed), as soon as it is known, before its box.
  void TellFailure(const QString& cause);
  void EndDownloadWithError(const QString& cause);

  QTimer* queueProcessor_ = nullptr;
  QVLyricsSocket* pageDownload_ = nullptr;
  QVLyricsSocket* lyricsDownload_ = nullptr;
  YahooHeaderPrefetch* headerPrefetch_ = nullptr;
  std::shared_ptr<Lyrics> record_;
  // The record and its address as they were when the running download began: a failure puts them back.
  Lyrics recordBefore_;
  QString urlBefore_;
  bool failureTold_ = false;
  qint64 downloadSerial_ = 0;
  bool finishing_ = false;
  // The player's track when a download starts for it (cooperation on): its lyrics go only there.
  std::shared_ptr<iTunesStatus> downloadTrack_;
  bool downloadFoundForTrack_ = false;
  std::shared_ptr<iTunesStatus> downloadFoundFor_;  // the track the running download was queued for
  bool downloadByCooperation_ = false;
  // Beside each queued address, the track it was found for (none for an address queued for no track).
  QList<std::shared_ptr<iTunesStatus>> queuedTracks_;
  std::shared_ptr<iTunesStatus> nextDownloadTrack_;
  static QPointer<LyricsDownloader> current_;
};
