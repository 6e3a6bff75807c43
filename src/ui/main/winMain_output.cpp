// What a finished download does by itself, and the two outputs that take the lyrics out of the program:
// the clipboard and the player's current track.

#include <QClipboard>
#include <QGuiApplication>

#include "controls/LyricsField.h"
#include "download/LyricsDownloader.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "ui/main/SearchWindowLink.h"
#include "ui/main/winMain.h"
#include "util/DebugLog.h"
#include "util/modStr.h"

void winMain::DownloadCompleted() {
  const qint64 serial = downloader_->Serial();
  const Lyrics& record = *mainLyrics_->LyricsData;
  // Nothing to output for a record without lyrics; the check box turns the actions off for unknown sites.
  const bool unknownOff = record.InternalSource.compare(QStringLiteral("unknown"), Qt::CaseInsensitive) == 0 &&
                          modPrefs::other_disableAutoExecOnUnknownSite;
  const bool act = record.Ready && !record.LyricsText.trimmed().isEmpty() && !unknownOff;

  // Each action may wait on a dialog; a Stop meanwhile ends the download and the actions after it.
  const auto run = [&](bool wanted, const std::function<void()>& action) {
    if (act && wanted && !downloader_->Abandoned(serial)) action();
  };
  run(modPrefs::copy_autoExec, [this] { DoCopy(); });
  run(modPrefs::save_autoExec, [this] { DoSave(false); });
  run(modPrefs::ipod_autoExec, [this] { DoiPod(); });
  run(true, [this, &record] {
    const bool cooperation = modPrefs::itunes_autoExecSync && modiTunes::SearchWindow.cooperationOn &&
                             modiTunes::SearchWindow.cooperationOn();
    const std::shared_ptr<iTunesStatus> status = modiTunes::Status;
    if (cooperation && modiTunes::Listening && status) {
      if (status->PlayerStatus == 0)
        DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("Skip applying lyrics to iTunes; not playing"));
      else if (!status->LyricsAvailable)
        ChangeStatus(status->Title + QStringLiteral(" には歌詞を設定できません") +
                     modiTunes::CannotCarryReason(status->CannotCarryBecause));
      else if (!downloader_->FoundForTrack() && !IsLyricsOfPlayingTrack(record, *status))
        ChangeStatus(QStringLiteral("《") + record.Title + QStringLiteral("》は再生中の《") + status->Title +
                     QStringLiteral("》の歌詞ではないため、設定しませんでした"));
      else
        DoiTunes(false, downloader_->Track());
    } else if (modPrefs::itunes_autoExec) {
      DoiTunes(false, downloader_->Track());
    }
  });
  run(modPrefs::print_autoExec, [this] { DoPrint(false); });

  if (modPrefs::other_accessibility && !downloader_->Abandoned(serial)) {
    if (!DownloadCompleteSound || !DownloadCompleteSound())
      DebugLog::Event(QStringLiteral("Error"),
                      QStringLiteral("donwload complete sound is not availbale on this environment"));
  }
}

bool winMain::IsLyricsOfPlayingTrack(const Lyrics& record, const iTunesStatus& playing) {
  // Both titles simplified as the cooperation simplifies a track's title into its search keyword.
  SearchWindowLink* search = SearchWindowLink::Instance();
  const auto simplified = [search](const QString& title) {
    return modStr::Alphabet2BytesTo1Byte(search ? search->SearchOptimization(title) : title).trimmed();
  };
  const QString lyricsTitle = simplified(record.Title);
  return !lyricsTitle.isEmpty() && lyricsTitle.compare(simplified(playing.Title), Qt::CaseInsensitive) == 0;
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
  DoiTunes(manual, nullptr);
}

void winMain::DoiTunes(bool manual, const iTunesStatus* fetchedFor) {
  ChangeStatus(QString());
  const QString text = mainLyrics_->GetLyricsByFormat(modPrefs::itunes_format, true);
  if (text.isEmpty()) {
    ChangeStatus(QStringLiteral("設定する歌詞がありません。"));
    return;
  }
  const Lyrics& record = *mainLyrics_->LyricsData;
  ChangeStatus(modiTunes::SetLyrics(text, record.Title, record.Artist, manual, fetchedFor));
}
