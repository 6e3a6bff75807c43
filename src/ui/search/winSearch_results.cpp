// Grading and listing the hits, the end of a search, and the window's searching and idle states.

#include <QCheckBox>
#include <QPushButton>

#include "controls/MetalFloor.h"
#include "controls/TogglePushButton.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "search/SearchEngine.h"
#include "search/SearchRank.h"
#include "search/SearchSession.h"
#include "ui/search/ResultBox.h"
#include "ui/search/SearchWindowHost.h"
#include "ui/search/winSearch.h"
#include "util/DebugLog.h"

qint64 winSearch::CalculateRank(const LyricsSearchResult& hit) const {
  return SearchRank::Calculate(Query(), hit);
}

bool winSearch::AddResults(const QList<LyricsSearchResultRef>& results) {
  if (searchCanceled) {
    UpdateResultCount();
    return false;
  }
  // The page is graded, then listed in one step; a top hit taken at once ends it there.
  LyricsSearchResultRef taken;
  resultsList_->AddResults(session_->Grade(results, &taken));
  if (taken) {
    if (IsSearching()) {
      stoppedAtTopHit = true;
      PushSearchButton();
    }
    SearchWindowHost::Instance()->AddQueue(taken->URL, searchTrack_);
  }
  UpdateResultCount();
  return !taken;
}

void winSearch::SearchDone() {
  session_->SearchDone();
}

void winSearch::CompleteSearch() {
  const bool continuous = syncButton_->Value() && autoSkipMode_->isEnabled() && autoSkipMode_->isChecked();
  if (!searchCanceled) {
    const qint64 visible = resultsList_->CountVisibleResults;
    SearchWindowHost* host = SearchWindowHost::Instance();
    if (visible > 0)
      host->ChangeStatus(QStringLiteral("検索: ") + QString::number(visible) + QStringLiteral(" 件見つかりました"));
    else if (resultsList_->CountAllResults > 0)
      host->ChangeStatus(QStringLiteral("検索: 全てフィルタされました"));
    else if (session_->FailedCount() > 0)
      // Sites that could not be searched are no sign that the song is not there.
      host->ChangeStatus(QStringLiteral("検索: 失敗しました（") + FailedSitesNote() + QStringLiteral("）"));
    else
      host->ChangeStatus(QStringLiteral("検索: 見つかりませんでした"));

    // Chosen by rank among the hits shown, whatever order the user sorted the rows in.
    const LyricsSearchResultRef winner = SearchSession::Winner(resultsList_->ShownHits());
    // The next track is the one after the track searched for, on its player.
    const QString player = searchTrack_ ? searchTrack_->Player : QString();
    if (winner) {
      host->AddQueue(winner->URL, searchTrack_);
    } else if (continuous && visible == 0 && modPrefs::itunes_nextTrackIfNoSearchResults) {
      modiTunes::PlayerControl(1, player);
    } else if (modPrefs::itunes_nextTrackIfAutoDetectFailed && continuous &&
               (modPrefs::search_autoSelectMaxRank || modPrefs::search_autoDetect)) {
      modiTunes::PlayerControl(1, player);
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
    session_->ResultsDropped();
    searchBtn_->setText(QStringLiteral("中止"));
    searchBtn_->setDefault(false);
    searchBtn_->setAutoDefault(false);
    searchBtn_->setShortcut(QKeySequence(Qt::Key_Escape));
    SearchWindowHost::Instance()->ChangeStatus(QStringLiteral("検索中..."));
  } else {
    searchBtn_->setText(QStringLiteral("検索"));
    searchBtn_->setShortcut(QKeySequence());
    searchBtn_->setDefault(true);
    PlaySearchCompleteSound();
  }
  UpdateResultCount();
}

void winSearch::PlaySearchCompleteSound() {
  if (modPrefs::other_accessibility && (!SearchCompleteSound || !SearchCompleteSound()))
    DebugLog::Event(QStringLiteral("Error"),
                    QStringLiteral("search complete sound is not availbale on this environment"));
}

void winSearch::UpdateResultCount() {
  QString text = QString::number(resultsList_->CountAllResults) + QStringLiteral(" 件");
  if (resultsList_->IsFilterEnabled())
    text = QString::number(resultsList_->CountVisibleResults) + QStringLiteral(" / ") + text;
  if (stoppedAtTopHit)
    text += QStringLiteral(" (★の曲をダウンロードするため検索を終えました)");
  else if (searchCanceled)
    text += QStringLiteral(" (検索を中断しました)");
  else if (session_->FailedCount() > 0)
    text += QStringLiteral("（") + FailedSitesNote() + QStringLiteral("）");
  resultCount_->SetText(text);
}

QString winSearch::FailedSitesNote() const {
  const qint64 failed = session_->FailedCount();
  // "Could not connect" only when no failed site was reached at all; any other failure fits the wider word.
  if (session_->UnconnectedCount() == failed)
    return QString::number(failed) + QStringLiteral(" サイトに接続できませんでした");
  return QString::number(failed) + QStringLiteral(" サイトを検索できませんでした");
}

void winSearch::SearchSiteUpdated() {
  QStringList names;
  for (const SearchEngine* engine : SearchEngine::All())
    if (engine->Chosen()) names << engine->Name();
  // JOYSOUND has no engine here but is named among the chosen sites.
  if (modPrefs::search_useJoysound) names << QStringLiteral("JOYSOUND");
  searchBtn_->setToolTip(names.join(QStringLiteral(" / ")));
}
