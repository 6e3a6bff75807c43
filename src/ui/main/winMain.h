#pragma once

// The main window: it shows the lyrics the program's download driver (the LyricsDownloader made at
// start-up, or one of its own where none was made) fetches, and carries the output commands (copy, save,
// iPod note, the player, print) over the text it shows; the downloader also has the window's outputs run
// after a download (DownloadOutputs), and writes into the player itself. One instance, created hidden on
// first use; built while a download runs or after one, it shows it as if it had been there.

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "controls/ProgressWheel.h"
#include "download/ClipboardMark.h"
#include "download/DownloadOutputs.h"
#include "ui/menus/MenuHandler.h"

class InternetHeaders;
class LyricsDownloader;
class Lyrics;
class LyricsField;
class QTimer;
class QToolBar;
class QVHTTPSocket;
class QVLyricsSocket;
class SmallMetalFloor;
class iTunesStatus;

class winMain : public QMainWindow, public MenuHandler, public DownloadOutputs {
  Q_OBJECT
 private:
  // Made first: the download state below is the downloader's own.
  LyricsDownloader* const downloader_;

 public:
  // The one instance, created on first use (hidden); calls made while it opens get the opening window.
  static winMain* instance();
  // The instance when there is one; never creates it.
  static winMain* existing();
  // Registers the main window (created on first use) as the outputs of the actions after a download;
  // the start-up and the main window, when it is created, both do.
  static void RegisterOutputs();
  // Until the window is built, what `downloader` reports goes into the status line's text the window
  // opens with (StatusBeforeOpen).
  static void KeepReportsUntilOpen(LyricsDownloader* downloader);
  ~winMain() override;

  // The address of the download started last, fragment included; empty after a failure or a stop.
  // This and the download state below are the downloader's own, reached by reference.
  QString& LastURL;

  // --- controls ---
  LyricsField* MainLyrics() const { return mainLyrics_; }
  // Readies what showing the first lyrics uses (the decoding tables, the floating window, the fonts of
  // both views), once; later calls do nothing.
  void PrepareLyricsViews();
  ProgressWheel* DownloadProgressWheel() const { return downloadProgressWheel_; }
  QTimer* QueueProcessor() const;
  QTimer* ClipboardWatcher() const { return clipboardWatcher_; }
  QVHTTPSocket* VersionChecker() const { return versionChecker_; }
  QTimer* ExternalWatcher() const { return externalWatcher_; }
  QVLyricsSocket* pageDownload() const;
  QVLyricsSocket* lyricsDownload() const;
  SmallMetalFloor* StatusText() const { return statusText_; }
  // Items by position: 0 Search, 1 Separator1, 2 Save, 3 Print, 4 Separator2, 5 iTunes, 6 Separator3, 7 Stop.
  QToolBar* mainToolbar() const { return mainToolbar_; }

  // --- download queue (the downloader's) ---
  LyricsDownloader* Downloader() const { return downloader_; }
  // Appends a lyrics-page address; only http and https addresses are taken.
  void AddQueue(const QString& url);
  // Queues a page found for one track of the player: an automatic write goes only into that track.
  void AddQueue(const QString& url, const std::shared_ptr<iTunesStatus>& forTrack);
  // Downloads the last address again when Shift is held or nothing is shown; else renders the record again.
  void ReloadLyrics();
  bool IsDownloadInProgress() const { return DownloadInProgress; }
  const QStringList& PendingDownloads() const { return DownloadQueue; }

  // --- status line and busy state ---
  // The downloading text with the count of waiting addresses; nothing while no download runs.
  void ChangeStatus();
  void ChangeStatus(const QString& text);
  QString StatusLine() const;
  // The status line's text written while the window was not built yet: it shows as the window opens.
  static QString StatusBeforeOpen;
  void ChangeDownloadUI(bool downloading);

  // --- preferences ---
  // Applies the preferences to this window: the lyrics view's font, size, alignment, colour and
  // replacement rules, the toolbar and the watchers.
  void ApplyPrefs();
  // Subscribes the main window to the preferences' change notice; the first notice creates it.
  static void ListenToPrefs();

  // --- output commands ---
  void DoCopy() override;
  // Writes the text on display into the player's current track; manual: the user gave the command.
  void DoiTunes(bool manual);
  // saveAs: ask for the place in a save dialog.
  void DoSave(bool saveAs) override;
  void DoiPod() override;
  // preview: lay the pages out as pictures for the print preview instead of printing.
  void DoPrint(bool preview) override;

 protected:
  explicit winMain(QWidget* parent = nullptr);

  // Creates the controls and binds their events.
  void _CreateControls0();

  void QueueProcessor_Action();
  // Stops the running download (only that one while Shift is held, else the whole queue as well).
  void StopLoading();
  void RefreshProgressUI();

  bool& DownloadInProgress;
  QStringList& DownloadQueue;

  LyricsField* mainLyrics_ = nullptr;
  ProgressWheel* downloadProgressWheel_ = nullptr;
  QTimer* clipboardWatcher_ = nullptr;
  QVHTTPSocket* versionChecker_ = nullptr;
  QTimer* externalWatcher_ = nullptr;
  SmallMetalFloor* statusText_ = nullptr;
  QToolBar* mainToolbar_ = nullptr;

 private:
  // What the downloader reports, shown: a download began, ended with or without lyrics, failed, stopped.
  void BindDownloader();
  void DownloadStarted(const QString& url, const std::shared_ptr<Lyrics>& record);
  void FinishDownload(bool found, const std::shared_ptr<Lyrics>& record);
  void DownloadFailed(const QString& url, const QString& cause, bool restored);
  // What a failed download of `url` says on the status line: the page and why.
  static QString FailedText(const QString& url, const QString& cause);
  void DownloadStopped(bool wholeQueue);
  // The download went with the track it was for: what was shown before it shows again.
  void DownloadDropped();
  // The downloaded record in the view: rendered when ready, else what was found of it.
  void ShowDownloadedRecord(const std::shared_ptr<Lyrics>& record);

 public:
  // Puts `record` in `view` and renders it there when it is ready; answers whether it was.
  static bool ShowRecordIn(LyricsField* view, const std::shared_ptr<Lyrics>& record);

 private:
  // The download running or ended before the window was built, shown as it would have been.
  void ShowDownloaderState();
  // The status line's texts of the download's steps.
  static QString DownloadingText(qint64 waiting);
  static QString FinishedText(bool found);
  static QString StoppedText(bool wholeQueue);

  static QPointer<winMain> instance_;

  // ---- The window's class, lifecycle, layout, commands, toolbar, intake and recommendation panel ----
  // Positions and sizes are pixels in window coordinates: those of the content area under the toolbar.
 public:
  // The content area the controls are laid out in: 400 x 300 by design.
  QWidget* Content() const { return centralWidget(); }

  class RectangleControl* SearchRecommendationPanel() const {
    return searchRecommendationPanel_;
  }
  class QPushButton* SearchRecommendationExecute() const {
    return searchRecommendationExecute_;
  }
  class QPushButton* SearchRecommendationHide() const {
    return searchRecommendationHide_;
  }
  class QCheckBox* SearchRecommendationNeverShow() const {
    return searchRecommendationNeverShow_;
  }
  class mainToolbarTemplate* Toolbar() const;

  // Items of the window's menu bar by name, submenus included; none when the bar has no such item.
  // Items that share a name carry their index as the action's data.
#define QV_MENU_ITEM(name, kind) QV_MENU_IF_##kind(class QAction* name() const;)
#include "ui/menus/MenuNames.inc"
#undef QV_MENU_ITEM
  class QAction* LinkMenuGo(qint64 index) const;
  class QAction* SearchSelection(qint64 index) const;
  // Runs the window's handler bound to a menu item; false when none is bound to that name.
  bool RunMenuHandler(const QString& itemName);
  // Whether the window binds a handler to the item's name.
  bool HandlesMenuItem(const QString& itemName) const override;
  bool RunMenuItem(const QString& itemName, qint64) override {
    return RunMenuHandler(itemName);
  }
  void Event_EnableMenuItems() override;

  // Menu commands; each answers false.
  bool _FileClose_Action();
  bool _iTunesApply_Action();
  bool _LyricsCopy_Action();
  bool _LyricsPrint_Action();
  bool _LyricsPrintPreview_Action();
  bool _LyricsReload_Action();
  bool _LyricsSaveSave_Action();
  bool _LyricsSaveSaveAs_Action();
  bool _LyricsSaveSaveAsIpod_Action();
  bool _LyricsStop_Action();

  // Window events.
  void Event_Activate();
  // True cancels the close; appQuitting: the close is part of the application quitting.
  bool Event_CancelClose(bool appQuitting);
  void Event_Close();
  void Event_Resized();
  void Event_DropObject(const class QMimeData* item, qint64 action);
  // Closes the window as the application quits: no question, the geometry is stored.
  void CloseForQuit();
  // The framework's quit call with exit code 0; tests put their own in place.
  static std::function<void()> QuitApplication;

  // Control events.
  void MainLyrics_ShowLyrics();
  bool MainLyrics_ConstructContextualMenu(class QMenu* base);
  bool MainLyrics_ContextualMenuAction(class QAction* item);
  void MainLyrics_TextChange();
  void DownloadProgressWheel_Open();
  void ClipboardWatcher_Action();
  void ExternalWatcher_Action();
  void SearchRecommendationExecute_Action();
  void SearchRecommendationHide_Action();
  void SearchRecommendationNeverShow_Action();
  void mainToolbar_Open();
  void mainToolbar_Action(class QAction* item);

  // The version request, once per run as the window opens; the reply arrives on VersionChecker.
  void CheckForNewVersion();
  void VersionChecker_Error(qint64 code);
  void VersionChecker_GotClientError(const QString& url, qint64 code, const InternetHeaders& headers,
                                     const QByteArray& content);
  void VersionChecker_GotServerError(const QString& url, qint64 code, const InternetHeaders& headers,
                                     const QByteArray& content);
  void VersionChecker_TooManyRedirects(const QString& url, qint64 code, const InternetHeaders& headers,
                                       const QByteArray& content);
  // Reads the reply and acts on it: the maker's message, switched-off providers, the update offer.
  void VersionChecker_PageDataReceived(const QString& url, const InternetHeaders& headers, const QByteArray& content);

 protected:
  void Layout();
  void CreateControls();
  void Event_Open();
  void AddMenuHandlers();

  // What the clipboard watcher has seen; a caller's page at the start marks it (ClipboardMark::CallerPage).
  ClipboardMark clipboardMark_;

  void changeEvent(QEvent* e) override;
  void closeEvent(class QCloseEvent* e) override;
  void dragEnterEvent(class QDragEnterEvent* e) override;
  void dropEvent(class QDropEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void SetUpContent();
  void SetUpLyricsView();
  void CreateRecommendationPanel();
  void CreateToolbar();
  void BindWatchersAndVersionChecker();
  void SetPanelColors(bool dark);

  class ControlLocks* locks_ = nullptr;
  class ControlLocks* panelLocks_ = nullptr;
  bool lyricsViewsPrepared_ = false;
  // The record the view showed when the running download began: a failed download shows it again.
  std::shared_ptr<Lyrics> shownBefore_;
  class RectangleControl* searchRecommendationPanel_ = nullptr;
  class QPushButton* searchRecommendationExecute_ = nullptr;
  class QPushButton* searchRecommendationHide_ = nullptr;
  class QCheckBox* searchRecommendationNeverShow_ = nullptr;
  struct MenuBinding {
    MenuName item;
    bool (winMain::*handler)();
  };
  QList<MenuBinding> menuHandlers_;
  bool quitting_ = false;
  bool closed_ = false;
};
