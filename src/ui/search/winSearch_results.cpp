// Grading and listing the hits, the end of a search, and the window's searching and idle states.

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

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
#include "util/modMsg.h"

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
    // Sites that could not be searched are no sign that the song is not there; where others answered
    // with nothing, the search says both, and it counts as having found nothing.
    const bool failed = session_->EverySiteFailed();
    const bool partlyFailed = !failed && resultsList_->CountAllResults == 0 && session_->FailedCount() > 0;
    QStringList notes = SearchNotes(true);
    QString status;
    if (visible > 0)
      status = QStringLiteral("検索: ") + QString::number(visible) + QStringLiteral(" 件見つかりました");
    else if (resultsList_->CountAllResults > 0)
      status = QStringLiteral("検索: 全てフィルタされました");
    else if (failed)
      status = QStringLiteral("検索: 失敗しました");
    else if (partlyFailed)
      status = QStringLiteral("検索: ") + notes.takeFirst() + QStringLiteral("。ほかのサイトでは見つかりませんでした");
    else
      status = QStringLiteral("検索: 見つかりませんでした");
    // The status line counts the failed sites where they are why nothing was found.
    if (!failed && !partlyFailed && session_->FailedCount() > 0) notes.removeFirst();
    if (!notes.isEmpty()) status += QStringLiteral("（") + notes.join(QStringLiteral("、")) + QStringLiteral("）");
    // A search the cooperation started waits on no box: every cause a box would have told is said on the
    // status line.
    const bool quiet = searchTrack_ != nullptr;
    const QList<QVSearchSocket::Failure> failures = session_->Failures();
    if (quiet && (failed || partlyFailed) && !failures.isEmpty()) {
      QStringList causes;
      for (const FailureCause& c : Causes(failures))
        causes << QString(c.sites.join(QStringLiteral(" / ")) + c.failure.message + u' ' + c.failure.explanation)
                      .replace(u'\n', u' ')
                      .simplified();
      status += QStringLiteral("：") + causes.join(u' ');
    }
    SearchWindowHost* host = SearchWindowHost::Instance();
    host->ChangeStatus(status);
    // Told once the search has ended and the window is idle.
    if (!failures.isEmpty()) QTimer::singleShot(0, this, [failures, quiet] { TellFailures(failures, quiet); });

    // Chosen by rank among the hits shown, whatever order the user sorted the rows in.
    const LyricsSearchResultRef winner = SearchSession::Winner(resultsList_->ShownHits());
    // The next track is the one after the track searched for, on its player. A search that every
    // site failed found out nothing about the track: the player stays on it.
    const QString player = searchTrack_ ? searchTrack_->Player : QString();
    const bool moveOn = continuous && !failed;
    if (winner) {
      host->AddQueue(winner->URL, searchTrack_);
    } else if (moveOn && visible == 0 && modPrefs::itunes_nextTrackIfNoSearchResults) {
      modiTunes::PlayerControl(1, player);
    } else if (modPrefs::itunes_nextTrackIfAutoDetectFailed && moveOn &&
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

QList<winSearch::FailureCause> winSearch::Causes(const QList<QVSearchSocket::Failure>& failures) {
  QList<FailureCause> causes;
  for (const QVSearchSocket::Failure& failure : failures) {
    auto same = std::find_if(causes.begin(), causes.end(),
                             [&](const FailureCause& c) { return c.failure.cause == failure.cause; });
    if (same == causes.end()) same = causes.insert(causes.end(), {failure, {}});
    if (!failure.site.isEmpty() && !same->sites.contains(failure.site)) same->sites << failure.site;
  }
  return causes;
}

void winSearch::TellFailures(const QList<QVSearchSocket::Failure>& failures, bool quiet) {
  for (const QVSearchSocket::Failure& failure : failures)
    DebugLog::Event(QStringLiteral("Error"), failure.site + failure.message + u' ' + failure.explanation);
  if (quiet) return;
  // One box for each cause, naming every site it met, and its explanation once.
  for (const FailureCause& c : Causes(failures)) {
    // A box of that cause still open stands for this one too.
    if (modMsg::RecurringErrorOpen(c.failure.cause)) continue;
    modMsg::RecurringError(c.failure.cause, c.sites.join(QStringLiteral(" / ")) + c.failure.message,
                           c.failure.explanation);
  }
}

void winSearch::SearchStatusChanged(bool searching) {
  progressWheel_->setVisible(searching);
  if (searching) {
    session_->ResultsDropped(resultsList_->Reset());
    shownUnconfigured_.clear();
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
  if (stoppedAtTopHit) {
    text += QStringLiteral(" (★の曲をダウンロードするため検索を終えました)");
  } else if (searchCanceled) {
    text += QStringLiteral(" (検索を中断しました)");
  } else if (const QStringList notes = SearchNotes(false); !notes.isEmpty()) {
    text += QStringLiteral("（") + notes.join(QStringLiteral("、")) + QStringLiteral("）");
  }
  resultCount_->SetText(text);
}

QStringList winSearch::SearchNotes(bool completing) {
  QStringList notes;
  if (const qint64 failed = session_->FailedCount(); failed > 0) {
    // "Could not connect" only when no failed site was reached at all; any other failure fits the wider word.
    notes << QString::number(failed) + (session_->UnconnectedCount() == failed
                                            ? QStringLiteral(" サイトに接続できませんでした")
                                            : QStringLiteral(" サイトを検索できませんでした"));
  }
  // A chosen service without an address is named in the summary of the first search that left it out;
  // the preferences show it as not configured.
  if (completing) {
    shownUnconfigured_.clear();
    for (const QString& name : session_->Unconfigured())
      if (!toldUnconfigured_.contains(name)) shownUnconfigured_ << name;
    toldUnconfigured_ += shownUnconfigured_;
  }
  if (!shownUnconfigured_.isEmpty())
    notes << shownUnconfigured_.join(QStringLiteral("、")) + QStringLiteral(" は未設定のため検索していません");
  return notes;
}

void winSearch::SearchSiteUpdated() {
  QStringList names;
  for (const SearchEngine* engine : SearchEngine::All())
    if (engine->Chosen()) names << engine->Name();
  // JOYSOUND has no engine here but is named among the chosen sites.
  if (modPrefs::search_useJoysound) names << QStringLiteral("JOYSOUND");
  searchBtn_->setToolTip(names.join(QStringLiteral(" / ")));
}
