// What follows a download that ended with a page: whether any action runs and which, decided here, and
// carried out by the outputs of the window that shows the lyrics; the write into the player's track
// takes the record's own text, here.

#include "download/DownloadOutputs.h"
#include "download/LyricsDownloader.h"
#include "platform/QuitSignals.h"
#include "player/LyricsTarget.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "sites/Lyrics.h"
#include "sites/LyricsFormat.h"
#include "sites/ReplacementRuleRunner.h"
#include "util/DebugLog.h"

std::function<bool()> LyricsDownloader::CompletionSound;

namespace {

// Nothing is output for a record without lyrics; the check box turns the actions off for pages of sites
// the program does not know.
bool ActionsWanted(const Lyrics& record) {
  const bool unknownSite = record.InternalSource.compare(QStringLiteral("unknown"), Qt::CaseInsensitive) == 0;
  return record.Ready && !record.LyricsText.trimmed().isEmpty() &&
         !(unknownSite && modPrefs::other_disableAutoExecOnUnknownSite);
}

// The player's step: the record's whole text through the player's template, into the track `plan`
// names; `out` shows what came of it, every line through the one callback the player also takes. The view
// showed the same text as it rendered the record, and said so if a rule failed.
void WriteIntoTrack(const Lyrics& record, const iTunesStatus* track, const LyricsTarget::Plan& plan,
                    DownloadOutputs& out) {
  const std::function<void(const QString&)> status = [&out](const QString& said) { out.ChangeStatus(said); };
  status(QString());
  const QString text = LyricsFormat::TrackText(modPrefs::itunes_format, record, ReplacementRuleRunner::InForce.get());
  if (text.isEmpty()) {
    status(QStringLiteral("設定する歌詞がありません。"));
    return;
  }
  // The status line takes the answer when it is known, which may be inside a dialog the user opened while
  // the track's file was written: the call returns only once that dialog has closed.
  modiTunes::SetDownloadedLyrics(text, record, track, plan, status);
}

}  // namespace

void LyricsDownloader::DownloadCompleted(const Lyrics& record) {
  const qint64 serial = downloadSerial_;
  // Each action may wait on a dialog or on the track's file; a stop meanwhile ends this download and the
  // actions after it, and so does a quit.
  const auto goesOn = [&] { return !Abandoned(serial) && !platform::QuitRequested; };
  if (ActionsWanted(record)) {
    const auto run = [&](bool wanted, auto action) {
      if (!wanted || !goesOn()) return;
      if (DownloadOutputs* outputs = DownloadOutputs::Instance()) action(*outputs);
    };
    run(modPrefs::copy_autoExec, [](DownloadOutputs& out) { out.DoCopy(); });
    run(modPrefs::save_autoExec, [](DownloadOutputs& out) { out.DoSave(false); });
    run(modPrefs::ipod_autoExec, [](DownloadOutputs& out) { out.DoiPod(); });
    // The player's state is read when its turn comes: the actions before it may have waited long.
    if (goesOn()) {
      const iTunesStatus* track = Track();
      const LyricsTarget::Plan plan = LyricsTarget::AfterDownloadNow(FoundForTrack() && track);
      if (plan.action == LyricsTarget::Action::NotPlaying)
        DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("Skip applying lyrics to iTunes; not playing"));
      // Lyrics cooperation fetched for a track are not dropped without a word when the player went, or
      // cooperation ended, meanwhile.
      if (plan.action == LyricsTarget::Action::None && track && ByCooperation())
        run(true, [&](DownloadOutputs& out) {
          const QString why =
              modiTunes::iTunesExecuted ? QStringLiteral(" 連携を終了したため、") : QStringLiteral(" が終了したため、");
          out.ChangeStatus(modiTunes::ProductName() + why + QStringLiteral("《") + track->Title +
                           QStringLiteral("》に歌詞を設定しませんでした"));
        });
      run(plan.action == LyricsTarget::Action::Write,
          [&](DownloadOutputs& out) { WriteIntoTrack(record, track, plan, out); });
    }
    run(modPrefs::print_autoExec, [](DownloadOutputs& out) { out.DoPrint(false); });
  }
  if (modPrefs::other_accessibility && goesOn() && (!CompletionSound || !CompletionSound()))
    DebugLog::Event(QStringLiteral("Error"),
                    QStringLiteral("donwload complete sound is not availbale on this environment"));
}
