// Saving the lyrics on display as a text file: into the save folder (optionally a folder per artist)
// or where the save dialog says.

#include <QDir>
#include <QFileInfo>

#include "controls/LyricsField.h"
#include "platform/KeyboardState.h"
#include "prefs/modPrefs.h"
#include "ui/main/LyricsFiles.h"
#include "ui/main/OutputDevices.h"
#include "ui/main/winMain.h"
#include "util/modIO.h"
#include "util/modMsg.h"
#include "util/modStr.h"

// Works in three steps: find the target, settle what happens if it exists, then write. The status
// line is cleared first, so a cancelled save leaves no older message standing.
void winMain::DoSave(bool saveAs) {
  ChangeStatus(QString());
  const QString content = mainLyrics_->GetLyricsByFormat(modPrefs::save_format, true);
  if (content.isEmpty()) {
    modMsg::SimpleError(QStringLiteral("保存する歌詞がありません。"));
    return;
  }
  const QString name = modStr::ValidateAsFileName(mainLyrics_->GetLyricsByFormat(modPrefs::save_nameFormat, false),
                                                  QStringLiteral("txt"));

  QString target;
  if (saveAs) {
    SaveDialogRequest request;
    request.title = QStringLiteral("歌詞の保存");
    request.prompt = QStringLiteral("歌詞データの保存先を指定してください：");
    request.actionCaption = QStringLiteral("保存");
    request.cancelCaption = QStringLiteral("キャンセル");
    request.fileTypeName = QStringLiteral("テキストファイル");
    request.extension = QStringLiteral("txt");
    request.suggestedName = name;
    request.initialFolder = modIO::GetFolderItemByPath(modPrefs::save_folder);
    target = OutputDevices::Current().SaveFileDialog(request);
    // An empty path means no file was chosen, and the save ends without a message.
    if (target.isEmpty()) return;
  } else {
    // Only the direct save needs the folder preference; the dialog merely uses it as its starting
    // place.
    if (modPrefs::save_folder.isEmpty()) {
      modMsg::SimpleError(QStringLiteral("保存先のフォルダが指定されていません。"));
      return;
    }
    QString folder = modIO::GetFolderItemByPath(modPrefs::save_folder);
    // A missing save folder (the desktop folder of a new home, say) is made rather than refused.
    if (!folder.isEmpty() && !QDir().mkpath(folder)) folder.clear();
    // A path that can't be resolved and a folder that can't be made both arrive here as an empty
    // string and share one message.
    if (folder.isEmpty()) {
      modMsg::SimpleError(
          QStringLiteral("指定された保存先にアクセスできませんでした。"),
          QStringLiteral("保存先に指定されたフォルダ ") + modPrefs::save_folder + QStringLiteral(" は無効です。"));
      return;
    }
    if (modPrefs::save_createArtistFolders) {
      // The two texts passed are for an artist folder that can't be reached and one that can't be
      // created. An empty result ends the save with no further message from here.
      folder = LyricsFiles::ArtistFolder(folder, mainLyrics_->LyricsData->Artist,
                                         {QStringLiteral("アーティスト別のフォルダにアクセスできませんでした。"),
                                          QStringLiteral("アーティスト別のフォルダを作成できませんでした。")});
      if (folder.isEmpty()) return;
    }
    target = LyricsFiles::Child(folder, name);
    if (target.isEmpty()) {
      modMsg::SimpleError(
          QStringLiteral("ファイルが無効です。"),
          QStringLiteral(
              "ファイルを保存できませんでした。環境設定画面の“保存”タブで、“保存フォルダ”の設定を確認してください。"));
      return;
    }
  }

  // Applies to a path from the save dialog as well as to the direct save. With Shift held, the
  // existing file is shown in its folder and nothing is written; if showing it fails, the
  // overwrite preference below decides.
  if (QFileInfo::exists(target)) {
    if (platform::ShiftDown() && modIO::Reveal(target)) {
      ChangeStatus(QStringLiteral("ファイルの場所を表示しました"));
      return;
    }
    // 0 asks first and 2 keeps the existing file with only a status message; with another value,
    // such as 1, the file is overwritten without asking.
    if (modPrefs::save_overwrite == 0) {
      if (!modMsg::OverwriteWarning(QStringLiteral("ファイルが既に存在しています。上書きしますか？"),
                                    QDir::toNativeSeparators(target)))
        return;
    } else if (modPrefs::save_overwrite == 2) {
      ChangeStatus(QStringLiteral("ファイルが既に存在します"));
      return;
    }
  }

  QString encodingName;
  const char* encoding = modPrefs::GetEncodeByPrefCode(modPrefs::save_encoding, encodingName);
  // Success is reported only after the write has returned true.
  if (modIO::WriteFile(content, target, encoding)) ChangeStatus(QStringLiteral("保存しました"));
}
