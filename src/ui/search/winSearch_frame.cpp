// The search window's frame: opening at its stored place with its stored visibility and cooperation,
// the close request that only hides it, the state it stores, Esc, and the links through which the
// rest of the program reaches it.

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>

#include "controls/QVSearchField.h"
#include "controls/TogglePushButton.h"
#include "platform/FrontWindow.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "search/SearchWindowLink.h"
#include "ui/menus/QVMenu.h"
#include "ui/search/DebugResultList.h"
#include "ui/search/ResultBox.h"
#include "ui/search/SearchWindowHost.h"
#include "ui/search/winIncrementalSearch.h"
#include "ui/search/winSearch.h"
#include "ui/search/winZelvano.h"
#include "util/modIO.h"

namespace {

class SearchLink : public SearchWindowLink {
 public:
  bool CooperationSearches() const override { return winSearch::instance()->iTunesSyncSearchEnable()->isChecked(); }
  QString SearchOptimization(const QString& text) const override { return winSearch::SearchOptimization(text); }
  void SetTitleField(const QString& text) override { winSearch::instance()->FieldTitle()->SetText(text); }
  void SetArtistField(const QString& text) override { winSearch::instance()->FieldArtist()->SetText(text); }
  void PushSearchButton() override { winSearch::instance()->PushSearchButton(); }
  void Show() override {
    winSearch* w = winSearch::instance();
    w->show();
    w->raise();
    w->activateWindow();
  }
  // Requests from outside are answered at once and carried out right after: what they start may ask
  // the user, and the caller must not wait on that.
  void SetCooperation(bool on) override {
    QTimer::singleShot(0, winSearch::instance(), [on] { winSearch::instance()->iTunesCooperation(on); });
  }
  void Search(const QString& title, const QString& artist, const QString& lyrics, const QString& tv) override {
    // With no window built yet (the program has just started), the requests go out in the call and the
    // search runs to its end, and its hit to the lyrics shown, before any window is built for it: the
    // start-up builds the window once that work is done, or this much later at the latest.
    constexpr int kWindowAtTheLatestMs = 500;
    if (winSearch::SearchBeforeBuilt(title, artist, lyrics, tv)) {
      QTimer::singleShot(kWindowAtTheLatestMs, qApp, [] {
        if (winSearch::SearchWaitsForWindow()) winSearch::instance();
      });
      return;
    }
    // The window is built in the turn that searches, not in the call: its reply does not wait for it.
    QTimer::singleShot(0, qApp, [=] { winSearch::instance()->SearchFor(title, artist, lyrics, tv); });
  }
  // A window not built yet applies the preferences as it is built.
  void ApplyPrefs() override {
    if (winSearch* w = winSearch::existing()) w->ApplyPrefs();
  }
  // A window not built yet has no track to forget.
  void ForgetPlayerTrack() override {
    if (winSearch* w = winSearch::existing()) w->LastiTunesData.clear();
  }
  void Refresh() override {
    if (winSearch* w = winSearch::existing()) w->repaint();
  }
  void CloseForQuit() override {
    if (winSearch* w = winSearch::existing())
      w->CloseForQuit();
    else
      winSearch::DropEarlySearch();
  }
};

}  // namespace

void winSearch::RegisterAccessor() {
  static SearchLink link;
  SearchWindowLink::Register([] { return &link; });
  DebugResultList::Register([]() -> DebugResultList* { return winSearch::instance()->SearchResultsList(); });
}

void winSearch::RegisterLinks() {
  connect(this, &winSearch::ReauthenticationRequested, this, [] { winZelvano::instance()->Reauthenticate(); });
  InstallPlayerHooks();
}

// What the player bridge asks of the window and tells it, every hook set here and cleared below.
void winSearch::InstallPlayerHooks() {
  // The toggle is the program's record of whether cooperation is on: the player bridge holds what it says
  // (BindCooperation passes on every change).
  modiTunes::SearchWindow.toggleOn = existing() && existing()->iTunesSyncButton()->Value();
  modiTunes::SearchWindow.continuousEnabled = [] {
    return existing() && existing()->iTunesAutoSkipMode()->isEnabled();
  };
  modiTunes::SearchWindow.continuousTicked = [] { return existing() && existing()->iTunesAutoSkipMode()->isChecked(); };
  modiTunes::SearchWindow.launchRefused = [] {
    if (existing() && existing()->iTunesSyncButton()->Value()) existing()->iTunesCooperation(false);
  };
  modiTunes::SearchWindow.launching = [](const QString& player) {
    SearchWindowHost::Instance()->ChangeStatus(player + QStringLiteral(" を起動しています..."));
  };
  modiTunes::SearchWindow.tell = [](const QString& text) { SearchWindowHost::Instance()->ChangeStatus(text); };
  // The player bridge cancels a running search before it moves the player.
  modiTunes::SearchWindow.searchRunning = [] { return existing() && existing()->IsSearching(); };
  modiTunes::SearchWindow.cancelSearch = [] {
    if (existing()) existing()->PushSearchButton();
  };
}

void winSearch::RemovePlayerHooks() {
  modiTunes::SearchWindow = {};
}

void winSearch::RestoreState() {
  modIO::MakeWindowDraggableByBackground(this, true);
  if (!modIO::SetWindowProperties(this, modPrefs::system_winSearchX, modPrefs::system_winSearchY,
                                  modPrefs::system_winSearchW, modPrefs::system_winSearchH))
    modIO::SetWindowLocation(this, 100, 100);
  if (modPrefs::system_searchWindowVisible) show();
  if (modPrefs::system_iTunesSync) {
    show();
    iTunesCooperation(true);
  }
}

void winSearch::StoreState() {
  modPrefs::system_searchWindowVisible = isVisible();
  modPrefs::system_resultListColumnWidths = resultsList_->ColumnWidths();
  modPrefs::search_results_hidden_columns = resultsList_->GetHiddenColumns();
}

void winSearch::closeEvent(QCloseEvent* e) {
  StoreState();
  if (quitting_) {
    e->accept();
    return;
  }
  // The user's close only hides the window; its search and cooperation go on. The keyword filter
  // window closes with it, which switches its filter off.
  e->ignore();
  hide();
  winIncrementalSearch::instance()->close();
  QVMenu::RunApplicationCommand(MenuName::ShowMainWindow);
}

void winSearch::CloseForQuit() {
  StoreState();
  modPrefs::system_iTunesSync = modPrefs::itunes_disconnectBeforeQuitting ? false : syncButton_->Value();
  quitting_ = true;
  iTunesUpdate_->stop();
  modiTunes::Listen(false);
  modPrefs::system_winSearchX = pos().x();
  modPrefs::system_winSearchY = pos().y();
  modPrefs::system_winSearchW = width();
  modPrefs::system_winSearchH = height();
  close();
}

void winSearch::keyPressEvent(QKeyEvent* e) {
  // The idle Search button is the window's default button: Return presses it, unless the control with
  // the focus takes the key itself. While searching it is the cancel button, pressed by Esc.
  if (e->key() == Qt::Key_Return && !IsSearching()) {
    SearchBtn()->click();
    return;
  }
  if (e->key() == Qt::Key_Escape && IsSearching()) PushSearchButton();
  e->ignore();
}

void winSearch::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  DLBtnUpdater_Action();
  dlBtnUpdater_->start();
}

void winSearch::hideEvent(QHideEvent* e) {
  QMainWindow::hideEvent(e);
  dlBtnUpdater_->stop();
}

void winSearch::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) platform::CurrentWindow = this;
}

void winSearch::ApplyPrefs() {
  SearchSiteUpdated();
  const bool hints = modPrefs::other_accessibility;
  const QString texts[] = {QStringLiteral("タイトル"), QStringLiteral("アーティスト"), QStringLiteral("歌い出し"),
                           QStringLiteral("テレビ番組名")};
  QVSearchField* fields[] = {fieldTitle_, fieldArtist_, fieldLyrics_, fieldTV_};
  for (int i = 0; i < 4; ++i) {
    fields[i]->setToolTip(hints ? texts[i] : QString());
    fields[i]->RefreshEmptyString();
  }
  resultsList_->SetToolTipsEnabled(!modPrefs::other_accessibility);
}

void winSearch::SearchFor(const QString& title, const QString& artist, const QString& lyrics, const QString& tv) {
  fieldTitle_->SetText(title);
  fieldArtist_->SetText(artist);
  fieldLyrics_->SetText(lyrics);
  fieldTV_->SetText(tv);
  if (IsSearching()) PushSearchButton();
  PushSearchButton();
  if (!isVisible() && !showHeld_) show();
}
