// Writing the lyrics on display as a note into an iPod's notes folder: the save command narrowed to one
// folder, with notes named without an extension.

#include <QDir>
#include <QFileInfo>

#include "controls/LyricsField.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "ui/main/LyricsFiles.h"
#include "ui/main/winMain.h"
#include "util/modIO.h"
#include "util/modMsg.h"
#include "util/modStr.h"

// Every check comes before the write, and each failure returns at once, so nothing is written
// unless content, folder and target all hold. The status line is cleared first, so an early return
// does not leave the message of an earlier command standing.
void winMain::DoiPod() {
  ChangeStatus(QString());
  const QString content = mainLyrics_->GetLyricsByFormat(modPrefs::ipod_format, true);
  if (content.isEmpty()) {
    modMsg::SimpleError(QStringLiteral("保存する歌詞がありません。"));
    return;
  }
  const QString name =
      modStr::ValidateAsFileName(mainLyrics_->GetLyricsByFormat(modPrefs::ipod_nameFormat, false), QString());

  if (modPrefs::ipod_folder.isEmpty()) {
    modMsg::SimpleError(QStringLiteral("iPodのメモフォルダが指定されていません。"),
                        QStringLiteral("この機能は、2005年9月以前に発売されたiPodで使用します。新しいiPod、およびiPhone"
                                       "やiPadでは、この機能ではなく") +
                            modiTunes::ProductName() + QStringLiteral("との連携を使用してください。") +
                            QStringLiteral("環境設定の“iPod”タブで“ダウンロード時に自動的に保存”にチェックされている場"
                                           "合は、チェックを解除してください。") +
                            QStringLiteral("より詳しくはQuaveroのヘルプをご覧ください。"));
    return;
  }
  // An empty result means the stored path could not be resolved; the message therefore shows the
  // preference's text, not the folder.
  QString folder = modIO::GetFolderItemByPath(modPrefs::ipod_folder);
  if (folder.isEmpty()) {
    modMsg::SimpleError(QStringLiteral("指定されたiPodの保存先にアクセスできませんでした。"),
                        modPrefs::ipod_folder + QStringLiteral("は無効です。"));
    return;
  }
  if (!QFileInfo(folder).isWritable()) {
    modMsg::SimpleError(QStringLiteral("指定されたiPodの保存先に書き込みできませんでした。"),
                        QDir::toNativeSeparators(folder) + QStringLiteral("には書き込めません。"));
    return;
  }
  // The artist's folder replaces the base folder for the rest of the method. ArtistFolder is
  // handed both error texts, so an empty result ends the command here without another message.
  if (modPrefs::ipod_createArtistFolders) {
    folder = LyricsFiles::ArtistFolder(folder, mainLyrics_->LyricsData->Artist,
                                       {QStringLiteral("iPod内のアーティスト別のフォルダにアクセスできませんでした。"),
                                        QStringLiteral("iPod内にアーティスト別のフォルダを作成できませんでした。")});
    if (folder.isEmpty()) return;
  }
  const QString target = LyricsFiles::Child(folder, name);
  if (target.isEmpty()) {
    modMsg::SimpleError(QStringLiteral("ファイルが無効です。"), QStringLiteral("iPodに保存できませんでした。"));
    return;
  }

  // An existing note is handled by preference: 2 keeps it and says so in the status line, 0 asks
  // and stops if the user declines, and any other value, such as 1, goes on to the write without
  // asking.
  if (QFileInfo::exists(target)) {
    if (modPrefs::ipod_overwrite == 2) {
      ChangeStatus(QStringLiteral("iPod内にファイルが既に存在します"));
      return;
    }
    if (modPrefs::ipod_overwrite == 0 &&
        !modMsg::OverwriteWarning(QStringLiteral("iPod内にファイルが既に存在しています。上書きしますか？"),
                                  QDir::toNativeSeparators(target)))
      return;
  }

  QString encodingName;
  const char* encoding = modPrefs::GetEncodeByPrefCode(modPrefs::ipod_encoding, encodingName);
  // Success is reported only when WriteFile returns true; otherwise this method sets no further
  // status text.
  if (modIO::WriteFile(content, target, encoding)) ChangeStatus(QStringLiteral("iPodに保存しました"));
}
