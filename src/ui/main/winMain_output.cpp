// What a finished download does by itself, and the two outputs that take the lyrics out of the program:
// the clipboard and the player's current track.

#include <QClipboard>
#include <QGuiApplication>

#include "controls/LyricsField.h"
#include "download/LyricsDownloader.h"
#include "platform/QuitSignals.h"
#include "player/LyricsTarget.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "ui/main/winMain.h"
#include "util/DebugLog.h"

void winMain::DownloadCompleted() {
  const qint64 serial = downloader_->Serial();
  const Lyrics& record = *mainLyrics_->LyricsData;
  // Nothing to output for a record without lyrics; the check box turns the actions off for unknown sites.
  const bool unknownOff = record.InternalSource.compare(QStringLiteral("unknown"), Qt::CaseInsensitive) == 0 &&
                          modPrefs::other_disableAutoExecOnUnknownSite;
  const bool act = record.Ready && !record.LyricsText.trimmed().isEmpty() && !unknownOff;

  // Each action may wait on a dialog or on the track's file; a Stop meanwhile ends the download and the
  // actions after it, and so does a quit.
  const auto run = [&](bool wanted, const std::function<void()>& action) {
    if (act && wanted && !downloader_->Abandoned(serial) && !platform::QuitRequested) action();
  };
  run(modPrefs::copy_autoExec, [this] { DoCopy(); });
  run(modPrefs::save_autoExec, [this] { DoSave(false); });
  run(modPrefs::ipod_autoExec, [this] { DoiPod(); });
  run(true, [this] {
    const iTunesStatus* track = downloader_->Track();
    const LyricsTarget::Plan plan = LyricsTarget::AfterDownload(LyricsTarget::Settings::Now(), modiTunes::Status.get(),
                                                                downloader_->FoundForTrack() && track);
    if (plan.action == LyricsTarget::Action::NotPlaying)
      DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("Skip applying lyrics to iTunes; not playing"));
    else if (plan.action == LyricsTarget::Action::Write)
      DoiTunes(false, track, plan);
  });
  run(modPrefs::print_autoExec, [this] { DoPrint(false); });

  if (modPrefs::other_accessibility && !downloader_->Abandoned(serial) && !platform::QuitRequested) {
    if (!DownloadCompleteSound || !DownloadCompleteSound())
      DebugLog::Event(QStringLiteral("Error"),
                      QStringLiteral("donwload complete sound is not availbale on this environment"));
  }
}

void winMain::DoCopy() {
  const QString text = mainLyrics_->GetLyricsByFormat(modPrefs::copy_format, true);
  if (text.isEmpty()) {
    ChangeStatus(QStringLiteral("コピーするものがありません"));
    return;
  }
  QGuiApplication::clipboard()->setText(text);
  ChangeStatus(QStringLiteral("コピーしました"));
}

void winMain::DoiTunes(bool manual) {
  DoiTunes(manual, nullptr, LyricsTarget::Plan{});
}

void winMain::DoiTunes(bool manual, const iTunesStatus* fetchedFor, const LyricsTarget::Plan& plan) {
  ChangeStatus(QString());
  const QString text = mainLyrics_->GetLyricsByFormat(modPrefs::itunes_format, true);
  if (text.isEmpty()) {
    ChangeStatus(QStringLiteral("設定する歌詞がありません。"));
    return;
  }
  const Lyrics& record = *mainLyrics_->LyricsData;
  const LyricsTarget::Song song = LyricsTarget::SongOf(record);
  // The status line takes the answer when it is known, which may be inside a dialog the user opened while
  // the track's file was written: the call returns only once that dialog has closed.
  modiTunes::SetLyrics(text, record.Title, record.Artist, manual, fetchedFor, plan.sameSongOnly ? &song : nullptr,
                       plan.byCooperation, [this](const QString& said) { ChangeStatus(said); });
}
