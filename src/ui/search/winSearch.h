#pragma once

// The search window: keyword fields, the Search button that starts and cancels a keyword search, and
// the results of the search session it owns (which runs the engines, pages them and ends the search).
// One instance, created hidden on first use.

#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "controls/ProgressWheel.h"
#include "net/QVSearchSocket.h"
#include "search/LyricsSearchResult.h"
#include "search/SearchQuery.h"
#include "ui/menus/MenuHandler.h"

class MetalFloor;
class QCheckBox;
class QComboBox;
class QPushButton;
class QVSearchField;
class ResultBox;
class SearchSession;
class iTunesStatus;
class QAction;
class QMenu;
class QTimer;
class SegmentedButton;
class TogglePushButton;

class winSearch : public QMainWindow, public MenuHandler {
  Q_OBJECT
 public:
  // The one instance, created on first use (hidden); calls made while it opens get the opening window.
  static winSearch* instance();
  // The instance when there is one; never creates it.
  static winSearch* existing();
  // Lets the rest of the program reach the window (created on first use) through SearchWindowLink.
  static void RegisterAccessor();
  ~winSearch() override;

  // Plays the search-complete sound; false when the sound is not available.
  static std::function<bool()> SearchCompleteSound;

  // --- menu commands: File > Close hides the window, File > Preferences opens on the Search tab ---
  bool HandlesMenuItem(const QString& itemName) const override;
  bool RunMenuItem(const QString& itemName, qint64 index) override;
  bool _FileClose_Action();
  bool _FilePrefs_Action();

  // --- controls ---
  QVSearchField* FieldTitle() const { return fieldTitle_; }
  QVSearchField* FieldArtist() const { return fieldArtist_; }
  QVSearchField* FieldLyrics() const { return fieldLyrics_; }
  QVSearchField* FieldTV() const { return fieldTV_; }
  QPushButton* SearchBtn() const { return searchBtn_; }
  ProgressWheel* SearchingProgressWheel() const { return progressWheel_; }
  QComboBox* FilterSelect() const { return filterSelect_; }
  MetalFloor* ResultCount() const { return resultCount_; }
  ResultBox* SearchResultsList() const { return resultsList_; }
  TogglePushButton* iTunesSyncButton() const { return syncButton_; }
  QCheckBox* iTunesAutoSkipMode() const { return autoSkipMode_; }

  // --- the search session and its engine sockets, each reached by its name; Engines() lists them in
  // the engine list's order ---
  SearchSession* Session() const { return session_; }
  QVSearchSocket* SUtamap() const { return Socket("SUtamap"); }
  QVSearchSocket* SKashiGet() const { return Socket("SKashiGet"); }
  QVSearchSocket* SUtanet() const { return Socket("SUtanet"); }
  QVSearchSocket* SLyricsSearchEngine() const { return Socket("SLyricsSearchEngine"); }
  QVSearchSocket* SSing365() const { return Socket("SSing365"); }
  QVSearchSocket* SMirel() const { return Socket("SMirel"); }
  QVSearchSocket* SExtraEngine() const { return Socket("SExtraEngine"); }
  const QList<QVSearchSocket*>& Engines() const;

  // --- engine handlers, one triple per socket named above: thin calls into the session's steps for that
  // engine. GoSearch: the request for the socket's next page is sent. ParseResult: a result page arrived.
  // ErrorEnd: a request failed; true when it was dealt with and no dialog is shown. The session hears
  // every socket itself: an engine added to the list needs no accessor or triple here. ---
  void SUtamap_GoSearch();
  void SUtamap_ParseResult(const QByteArray& content);
  bool SUtamap_ErrorEnd(qint64 code);
  void SKashiGet_GoSearch();
  void SKashiGet_ParseResult(const QByteArray& content);
  bool SKashiGet_ErrorEnd(qint64 code);
  void SUtanet_GoSearch();
  void SUtanet_ParseResult(const QByteArray& content);
  bool SUtanet_ErrorEnd(qint64 code);
  void SLyricsSearchEngine_GoSearch();
  void SLyricsSearchEngine_ParseResult(const QByteArray& content);
  bool SLyricsSearchEngine_ErrorEnd(qint64 code);
  void SSing365_GoSearch();
  void SSing365_ParseResult(const QByteArray& content);
  bool SSing365_ErrorEnd(qint64 code);
  void SMirel_GoSearch();
  void SMirel_ParseResult(const QByteArray& content);
  bool SMirel_ErrorEnd(qint64 code);
  void SExtraEngine_GoSearch();
  void SExtraEngine_ParseResult(const QByteArray& content);
  bool SExtraEngine_ErrorEnd(qint64 code);

  // --- the running search: written only by the search command ---
  QString queryTitle;
  QString queryArtist;
  QString queryLyrics;
  QString queryTV;
  // Set when a started search was cancelled or none of its engines could start; before any search no
  // search was cancelled.
  bool searchCanceled = false;
  bool stoppedAtTopHit = false;  // the search ended because a ★ hit was taken, not by the user
  SearchQuery Query() const { return {queryTitle, queryArtist, queryLyrics, queryTV}; }

  // --- search command ---
  // The Search button's action. webSearchKey: the user clicked with Alt held, which opens the
  // browser's web search instead.
  void SearchBtn_Action(bool webSearchKey = false);
  // Pushes the Search button from code: its action runs at once and no modifier key is read.
  void PushSearchButton();
  bool IsSearching() const;
  static QString kGoogleSearchURL();
  static QString kGoogleQueryLyrics();

  // --- results and the end of a search ---
  // Grades and adds one page of hits; false when the engine must stop (cancelled, or a top hit taken).
  bool AddResults(const QList<LyricsSearchResultRef>& results);
  qint64 CalculateRank(const LyricsSearchResult& hit) const;
  void SearchDone();
  void SearchStatusChanged(bool searching);
  void UpdateResultCount();
  void SearchSiteUpdated();

  // --- web-search hits ---
  void ExtraEngineCleaner(LyricsSearchResult& hit);
  // first: the title, second: the artist.
  static QPair<QString, QString> ExtraEngineSeparateTitleArtist(const QString& text);

  // --- keyword rows: is a point over a control (window coordinates, all edges inclusive) ---
  static bool Within(const QWidget* control, qint64 x, qint64 y);
  // x and y relative to the reference control's top-left corner.
  static bool WithinLocal(const QWidget* control, const QWidget* reference, qint64 x, qint64 y);

  // --- the window's frame, its list commands and its player cooperation ---
  QWidget* PredicateTitle() const { return predicates_[0]; }
  QWidget* PredicateArtist() const { return predicates_[1]; }
  QWidget* PredicateLyrics() const { return predicates_[2]; }
  QWidget* PredicateTV() const { return predicates_[3]; }
  QPushButton* DownloadBtn() const { return downloadBtn_; }
  QTimer* DLBtnUpdater() const { return dlBtnUpdater_; }
  QTimer* iTunesUpdate() const { return iTunesUpdate_; }
  QCheckBox* iTunesSyncSearchEnable() const { return syncSearchEnable_; }
  SegmentedButton* iTunesTrackControl() const { return trackControl_; }

  // Key of the last player track the cooperation timer handled; empty: handle the playing one anew.
  QString LastiTunesData;
  bool LastiTunesStatus = false;

  // Opens a web page in the browser; tests put a recorder in its place.
  static std::function<void(const QString&)> OpenInBrowser;
  static QString InitialMessage1();
  static QString InitialMessage2();
  // A track's title or artist simplified into a search keyword.
  static QString SearchOptimization(const QString& text);
  // Switches following the player on or off.
  void iTunesCooperation(bool on);
  void iTunesUpdate_Action();
  // True while continuous mode is active: cooperation on, the continuous box enabled and ticked.
  bool ContinuousMode() const;
  // Fills the keyword fields given and searches (cancelling a running search first), then shows the
  // window when it is hidden. The D-Bus search request.
  void SearchFor(const QString& title, const QString& artist, const QString& lyrics, const QString& tv);
  // The D-Bus search request while the window is not built yet: the session's requests go out at once,
  // before any window work, and the search goes on without the window: its hits are graded and kept,
  // and a ★ hit taken at once or the clear winner at its end is downloaded, as the window would. The
  // window, once built, takes the search over, running or ended, with these keywords in its fields and
  // its hits listed. False when no search was started (no site chosen, none fits the keywords): the
  // window's own Search button then says why.
  static bool SearchBeforeBuilt(const QString& title, const QString& artist, const QString& lyrics, const QString& tv);
  // A search SearchBeforeBuilt started waits for the window to take it over.
  static bool SearchWaitsForWindow();
  // ... and has not ended yet (the download of what it found may still run).
  static bool SearchRunsBeforeBuilt();
  // The program quits before a window took that search over: its requests end and it goes.
  static void DropEarlySearch();
  // While set, a window built for a search asked for from outside is not shown yet: the start-up
  // shows its windows once that search's work is done, and ShowHeld then shows it.
  static bool HoldShow;
  static void ShowHeld();
  // The close button and File > Close: only hides the window. At quit: stores the state and closes.
  void CloseForQuit();
  // Applies the preferences that touch this window: engine tool tip, field hints.
  void ApplyPrefs();

  // The list's commands.
  void SearchResultsList_KeyDown(const QString& key);
  void SearchResultsList_ConstructContextualMenu(QMenu* base);
  void SearchResultsList_ContextualMenuAction(QAction* item);
  void SearchResultsList_DoubleClick();
  void SearchResultsList_HeaderMenu(QMenu* base);
  void SearchResultsList_HeaderMenuAction(QAction* item);
  void FilterSelect_Change();
  void DownloadBtn_Action();
  void DLBtnUpdater_Action();
  // A press on the strip's text (not a contextual click): true when its release is to be handled.
  bool ResultCount_MouseDown(Qt::MouseButton button, qint64 x, qint64 y);
  void ResultCount_MouseUp(qint64 x, qint64 y);
  // Sets the download button's caption and pushes it.
  void PushDownload(const QString& caption);
  void iTunesSyncSearchEnable_Action();
  void iTunesAutoSkipMode_Action();
  void iTunesTrackControl_Pressed(qint64 index);
  void iTunesSyncButton_Pressed();
  // The settings menu on the window's background.
  void Event_ConstructContextualMenu(QMenu* base);
  void Event_ContextualMenuAction(QAction* item);
  // Lays out one keyword row's field on its canvas.
  static void PlaceField(QWidget* canvas, QWidget* field);

 Q_SIGNALS:
  // The web-search service asks the user to sign in again; the sign-in window answers it.
  void ReauthenticationRequested();

 protected:
  explicit winSearch(QWidget* parent = nullptr);

 private:
  void CreateControls();
  // Shows what the session reports: the hits, the engines still running, the end of the search.
  void BindEngines();
  QVSearchSocket* Socket(const char* name) const;
  void CancelSearch();
  void OpenWebSearch();
  void CompleteSearch();
  // What the summary of the last search adds to its count: first how many sites failed, in the words that fit
  // every one of their failures, and the chosen services it left out for want of an address (named
  // in the first search that left them out). completing: the search is being completed now.
  QStringList SearchNotes(bool completing);
  // The failures of an ended search by cause, in the order the causes came, each with the sites it met.
  struct FailureCause {
    QVSearchSocket::Failure failure;
    QStringList sites;
  };
  static QList<FailureCause> Causes(const QList<QVSearchSocket::Failure>& failures);
  // The failures of an ended search, one box for each cause naming the sites it met; quiet: only into
  // the debug log.
  static void TellFailures(const QList<QVSearchSocket::Failure>& failures, bool quiet);

  QVSearchField* fieldTitle_ = nullptr;
  QVSearchField* fieldArtist_ = nullptr;
  QVSearchField* fieldLyrics_ = nullptr;
  QVSearchField* fieldTV_ = nullptr;
  QPushButton* searchBtn_ = nullptr;
  ProgressWheel* progressWheel_ = nullptr;
  QComboBox* filterSelect_ = nullptr;
  MetalFloor* resultCount_ = nullptr;
  ResultBox* resultsList_ = nullptr;
  TogglePushButton* syncButton_ = nullptr;
  QCheckBox* autoSkipMode_ = nullptr;
  SearchSession* session_ = nullptr;
  // The session SearchBeforeBuilt started, with its keywords and what it found, until a window takes it
  // over.
  struct EarlySearch {
    QPointer<SearchSession> session;
    qint64 started = 0;
    QString title, artist, lyrics, tv;
    QList<LyricsSearchResultRef> hits;  // graded, in the order they came
    bool ended = false;                 // every engine is done, or a ★ hit ended it
    bool topHit = false;                // a ★ hit ended it and is downloaded
    bool downloading = false;           // what it found is downloaded: the status line has moved on
  };
  static EarlySearch& Early();
  // What the session reports while no window has taken it over.
  static void EarlyHitsFound(const QList<LyricsSearchResultRef>& hits, bool* more);
  static void EarlySearchEnded();
  // Takes over the session SearchBeforeBuilt started, if any; as the window is built.
  void TakeOverEarlySearch();
  // The search-complete sound, when the preferences ask for it.
  static void PlaySearchCompleteSound();
  // Engines the taken-over session started; the next press of Search goes on with it.
  qint64 takenOverStarted_ = 0;
  bool showHeld_ = false;
  // Services without an address already named in a search's summary, and those the last one named.
  QStringList toldUnconfigured_;
  QStringList shownUnconfigured_;

  // --- frame, list commands, cooperation ---
  void LayoutControls();
  void BindListCommands();
  void BindCooperation();
  void RestoreState();
  void StoreState();
  void RegisterLinks();
  static void InstallPlayerHooks();
  static void RemovePlayerHooks();
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

  QWidget* predicates_[4] = {};
  QPushButton* downloadBtn_ = nullptr;
  QTimer* dlBtnUpdater_ = nullptr;
  QTimer* iTunesUpdate_ = nullptr;
  QCheckBox* syncSearchEnable_ = nullptr;
  SegmentedButton* trackControl_ = nullptr;
  class ControlLocks* locks_ = nullptr;
  class ControlLocks* stripLocks_ = nullptr;
  QString ResultCountText;
  bool quitting_ = false;
  // The last press on the count strip was claimed: its release may change the strip's text.
  bool stripPressed_ = false;
  // A tick is showing a dialog: the ticks meanwhile do nothing.
  bool tickBusy_ = false;
  // The player's track a search is started for by the cooperation, and the track the running search is
  // for (none when the user started it): the pages it queues are written only into that track.
  std::shared_ptr<iTunesStatus> cooperationTrack_;
  std::shared_ptr<iTunesStatus> searchTrack_;
  // The bus name of the player the cooperation follows and its connection; empty until one is known.
  QString followedPlayer_;
  QString followedOwner_;
  // Cooperation was switched on before the player answered (it is being started, say): the status line
  // says that cooperation began once the player it follows is known.
  bool startPending_ = false;
  static QPointer<winSearch> instance_;
};
