// The two outputs that take the lyrics on display out of the program: the clipboard and the player's
// current track.

#include <QClipboard>
#include <QGuiApplication>

#include "controls/LyricsField.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "ui/main/winMain.h"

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
  ChangeStatus(QString());
  // The text the view shows, with what the user typed into it.
  const QString text = mainLyrics_->GetLyricsByFormat(modPrefs::itunes_format, true);
  if (text.isEmpty()) {
    ChangeStatus(QStringLiteral("設定する歌詞がありません。"));
    return;
  }
  const Lyrics& record = *mainLyrics_->LyricsData;
  // The status line takes the answer when it is known, which may be inside a dialog the user opened while
  // the track's file was written: the call returns only once that dialog has closed.
  modiTunes::SetLyrics(text, record.Title, record.Artist, manual, nullptr, nullptr, false,
                       [this](const QString& said) { ChangeStatus(said); });
}
