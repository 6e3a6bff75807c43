// Grading and listing the hits, the end of a search, and the window's searching and idle states.

#include <QCheckBox>
#include <QPushButton>
#include <algorithm>

#include "controls/MetalFloor.h"
#include "controls/TogglePushButton.h"
#include "net/QVSearchSocket.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "search/SearchEngines.h"
#include "search/SearchRank.h"
#include "search/SearchWinner.h"
#include "ui/main/winMain.h"
#include "ui/search/ResultBox.h"
#include "ui/search/winSearch.h"
#include "util/DebugLog.h"
#include "util/WebAddress.h"

qint64 winSearch::CalculateRank(const LyricsSearchResult& hit) const {
  return SearchRank::Calculate(Query(), hit);
}

bool winSearch::AddResults(const QList<LyricsSearchResultRef>& results) {
  if (searchCanceled) {
    UpdateResultCount();
    return false;
  }
  // The page is graded, then listed in one step; a top hit taken at once ends it there.
  QList<LyricsSearchResultRef> page;
  page.reserve(results.size());
  LyricsSearchResultRef taken;
  for (const LyricsSearchResultRef& hit : results) {
    // Only web pages are ever listed or queued, whoever named them.
    if (!hit || !WebAddress::IsWeb(hit->URL)) continue;
    hit->Rank = CalculateRank(*hit);
    page << hit;
    if (hit->Rank == 5 && modPrefs::search_autoSelectMaxRank) {
      taken = hit;
      break;
    }
  }
  resultsList_->AddResults(page);
  if (taken) {
    if (IsSearching()) PushSearchButton();
    winMain::instance()->AddQueue(taken->URL, searchTrack_);
  }
  UpdateResultCount();
  return !taken;
}

void winSearch::SearchDone() {
  QStringList running;
  for (const QVSearchSocket* engine : engines_)
    if (!engine->Done) running << engine->WebsiteName;
  if (!running.isEmpty()) {
    progressWheel_->setToolTip(QStringLiteral("検索中: ") + running.join(QStringLiteral(" / ")));
    return;
  }
  progressWheel_->setToolTip(QString());
  // While the command still starts engines, and after the search has ended once, nothing more happens.
  if (startingEngines_ || !completionPending_) return;
  completionPending_ = false;
  CompleteSearch();
}

void winSearch::CompleteSearch() {
  const bool continuous = syncButton_->Value() && autoSkipMode_->isEnabled() && autoSkipMode_->isChecked();
  if (!searchCanceled) {
    const qint64 visible = resultsList_->CountVisibleResults;
    winMain* main = winMain::instance();
    if (visible > 0)
      main->ChangeStatus(QStringLiteral("検索: ") + QString::number(visible) + QStringLiteral(" 件見つかりました"));
    else if (resultsList_->CountAllResults > 0)
      main->ChangeStatus(QStringLiteral("検索: 全てフィルタされました"));
    else if (std::any_of(engines_.begin(), engines_.end(), [](const QVSearchSocket* e) { return e->Unreachable; }))
      main->ChangeStatus(QStringLiteral("検索: 検索サイトに接続できませんでした"));
    else
      main->ChangeStatus(QStringLiteral("検索: 見つかりませんでした"));

    // Chosen by rank among the hits shown, whatever order the user sorted the rows in.
    const LyricsSearchResultRef winner =
        modPrefs::search_autoDetect ? SearchWinner::Choose(resultsList_->ShownHits()) : LyricsSearchResultRef();
    if (winner) {
      main->AddQueue(winner->URL, searchTrack_);
    } else if (continuous && visible == 0 && modPrefs::itunes_nextTrackIfNoSearchResults) {
      modiTunes::PlayerControl(1);
    } else if (modPrefs::itunes_nextTrackIfAutoDetectFailed && continuous &&
               (modPrefs::search_autoSelectMaxRank || modPrefs::search_autoDetect)) {
      modiTunes::PlayerControl(1);
    }
  }
  // Moving the player cancels a search still marked running, which already returned the window to idle.
  if (IsSearching())
    SearchStatusChanged(false);
  else
    UpdateResultCount();
}

void winSearch::SearchStatusChanged(bool searching) {
  progressWheel_->setVisible(searching);
  if (searching) {
    resultsList_->Reset();
    searchBtn_->setText(QStringLiteral("中止"));
    searchBtn_->setDefault(false);
    searchBtn_->setAutoDefault(false);
    searchBtn_->setShortcut(QKeySequence(Qt::Key_Escape));
    winMain::instance()->ChangeStatus(QStringLiteral("検索中..."));
  } else {
    searchBtn_->setText(QStringLiteral("検索"));
    searchBtn_->setShortcut(QKeySequence());
    searchBtn_->setDefault(true);
    if (modPrefs::other_accessibility && (!SearchCompleteSound || !SearchCompleteSound()))
      DebugLog::Event(QStringLiteral("Error"),
                      QStringLiteral("search complete sound is not availbale on this environment"));
  }
  UpdateResultCount();
}

void winSearch::UpdateResultCount() {
  QString text = QString::number(resultsList_->CountAllResults) + QStringLiteral(" 件");
  if (resultsList_->IsFilterEnabled())
    text = QString::number(resultsList_->CountVisibleResults) + QStringLiteral(" / ") + text;
  if (searchCanceled) text += QStringLiteral(" (検索を中断しました)");
  resultCount_->SetText(text);
}

void winSearch::SearchSiteUpdated() {
  using namespace modPrefs;
  const QList<QPair<bool, QString>> sites = {{search_useUtamap, UtaMapEngine::kName},
                                             {search_useKashiGet, KashiGetEngine::kName},
                                             {search_useUtanet, UtaNetEngine::kName},
                                             {search_useSing365com, QStringLiteral("Sing365")},
                                             {search_useLyricsSearchEngine, EnglishLyricsEngine::kName},
                                             {search_useMirel, MireluneEngine::kName},
                                             {search_useExtraEngine, WebSearchEngine::kName},
                                             {search_useJoysound, QStringLiteral("JOYSOUND")}};
  QStringList names;
  for (const auto& [on, name] : sites)
    if (on) names << name;
  searchBtn_->setToolTip(names.join(QStringLiteral(" / ")));
}
