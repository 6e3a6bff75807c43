#pragma once

// The main window: it owns the one download queue, drives each download from a lyrics-page address to
// the lyrics shown in its view, and carries the output commands (copy, save, iPod note, the player,
// print). One instance, created hidden on first use.

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class InternetHeaders;
class LyricsField;
class QTimer;
class QToolBar;
class QVHTTPSocket;
class QVLyricsSocket;
class SmallMetalFloor;
class YahooHeaderPrefetch;
class iTunesStatus;

class winMain : public QMainWindow {
  Q_OBJECT
 public:
  // The one instance, created on first use (hidden); calls made while it opens get the opening window.
  static winMain* instance();
  // The instance when there is one; never creates it.
  static winMain* existing();
  ~winMain() override;

  // The address of the download started last, fragment included; empty after a failure or a stop.
  QString LastURL;

  // Plays the completion sound; false when the sound is not available. Empty: not available.
  static std::function<bool()> DownloadCompleteSound;

  // --- controls ---
  LyricsField* MainLyrics() const { return mainLyrics_; }
  QWidget* DownloadProgressWheel() const { return downloadProgressWheel_; }
  QTimer* QueueProcessor() const { return queueProcessor_; }
  QTimer* ClipboardWatcher() const { return clipboardWatcher_; }
  QVHTTPSocket* VersionChecker() const { return versionChecker_; }
  QTimer* ExternalWatcher() const { return externalWatcher_; }
  QVLyricsSocket* pageDownload() const { return pageDownload_; }
  QVLyricsSocket* lyricsDownload() const { return lyricsDownload_; }
  SmallMetalFloor* StatusText() const { return statusText_; }
  // Items by position: 0 Search, 1 Separator1, 2 Save, 3 Print, 4 Separator2, 5 iTunes, 6 Separator3, 7 Stop.
  QToolBar* mainToolbar() const { return mainToolbar_; }

  // --- download queue ---
  // Appends a lyrics-page address; only http and https addresses are taken.
  void AddQueue(const QString& url);
  // Downloads the last address again when Shift is held or nothing is shown; else renders the record again.
  void ReloadLyrics();
  bool IsDownloadInProgress() const { return DownloadInProgress; }
  const QStringList& PendingDownloads() const { return DownloadQueue; }

  // --- status line and busy state ---
  // The downloading text with the count of waiting addresses; nothing while no download runs.
  void ChangeStatus();
  void ChangeStatus(const QString& text);
  QString StatusLine() const;
  void ChangeDownloadUI(bool downloading);

  // --- output commands ---
  void DoCopy();
  // manual: the user gave the command (false: the automatic action after a download).
  void DoiTunes(bool manual);
  // saveAs: ask for the place in a save dialog.
  void DoSave(bool saveAs);
  void DoiPod();
  // preview: lay the pages out as pictures for the print preview instead of printing.
  void DoPrint(bool preview);

 protected:
  explicit winMain(QWidget* parent = nullptr);

  // Creates the controls and binds their events.
  void _CreateControls0();

  void QueueProcessor_Action();
  void DownloadURL(const QString& url);
  void pageDownload_PageDataReceived(const QString& url, const InternetHeaders& headers, const QByteArray& content);
  void pageDownload_ErrorEnd();
  void lyricsDownload_PageDataReceived(const QString& url, const InternetHeaders& headers, const QByteArray& content);
  void lyricsDownload_ErrorEnd();
  void DownloadCompleted();
  // Stops the running download (only that one while Shift is held, else the whole queue as well).
  void StopLoading();
  void RefreshProgressUI();

  bool DownloadInProgress = false;
  QStringList DownloadQueue;

  LyricsField* mainLyrics_ = nullptr;
  QWidget* downloadProgressWheel_ = nullptr;
  QTimer* queueProcessor_ = nullptr;
  QTimer* clipboardWatcher_ = nullptr;
  QVHTTPSocket* versionChecker_ = nullptr;
  QTimer* externalWatcher_ = nullptr;
  QVLyricsSocket* pageDownload_ = nullptr;
  QVLyricsSocket* lyricsDownload_ = nullptr;
  SmallMetalFloor* statusText_ = nullptr;
  QToolBar* mainToolbar_ = nullptr;

 private:
  void FetchPage(const QString& url, const QString& siteId);
  void FinishDownload();
  void EndDownloadWithError();
  // Runs one step of the running download; a fault ends that download as an error.
  void Guarded(const std::function<void()>& step);
  bool Abandoned(qint64 serial) const { return serial != downloadSerial_; }
  void DoiTunes(bool manual, const iTunesStatus* fetchedFor);

  YahooHeaderPrefetch* headerPrefetch_ = nullptr;
  // Counts downloads started and stopped: a step that waited can tell that its download is gone.
  qint64 downloadSerial_ = 0;
  // The player's track when a download starts for it (cooperation on): its lyrics go only there.
  std::shared_ptr<iTunesStatus> downloadTrack_;
  static QPointer<winMain> instance_;
};
