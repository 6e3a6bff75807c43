// The Save tab: where and how the lyrics are saved as a file, with the folder and HTML template
// choosers and the third character set.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/QVFileTypes.h"
#include "ui/prefs/PrefsLayout.h"
#include "ui/prefs/winPrefs.h"
#include "util/modIO.h"
#include "util/modMsg.h"

using namespace prefslayout;
using modPrefs::Key;

namespace {

// Builds the tab and runs its two choosers, which put the chosen path into a text field and store
// nothing themselves. ChooseWritableFolder serves the iPod tab too: it opens the dialog at
// StartFolder, checks the choice and returns a path, or an empty string that tells the caller to
// leave its field alone. The template chooser makes its own checks, as it wants a file. The HTML
// template controls are enabled and disabled together by save_asHtml.
constexpr qint64 kSave = 1;

const ControlSpec kSaveControls[] = {
    {Key::save_folder, Kind::Field, kSave, 152, 62, 341, 22, 0, "", 0},
    {"save_folderSelect", Kind::Push, kSave, 500, 62, 60, 20, 1, "選択...", 0},
    {Key::save_nameFormat, Kind::Field, kSave, 152, 91, 341, 22, 2, "", 0},
    {"save_nameFormatSelect", Kind::Bevel, kSave, 500, 91, 60, 22, 3, "挿入...", 0},
    {Key::save_format, Kind::Field, kSave, 152, 118, 341, 22, 4, "", 0},
    {"save_formatSelect", Kind::Bevel, kSave, 500, 118, 60, 22, 5, "挿入...", 0},
    {Key::save_asHtml, Kind::Check, kSave, 40, 166, 134, 20, 6, "HTML 形式で保存", kHidden},
    {Key::save_htmlTemplate, Kind::Field, kSave, 167, 196, 321, 22, 7, "", kHidden | kDisabled},
    {"save_htmlTemplateSelect", Kind::Push, kSave, 500, 198, 60, 20, 8, "選択...", kHidden | kDisabled},
    {Key::save_encoding, Kind::Popup, kSave, 152, 247, 270, 20, 9, "Shift_JIS\nUTF-8 (推奨)", 0},
    {Key::save_overwrite, Kind::Popup, kSave, 152, 276, 270, 20, 10, "尋ねる\n常に上書き\n常にスキップ", 0},
    {Key::save_autoExec, Kind::Check, kSave, 152, 324, 204, 20, 11, "ダウンロード時に自動で保存", 0},
    {Key::save_createArtistFolders, Kind::Check, kSave, 152, 356, 220, 20, 12, "アーティスト別のフォルダを作成", 0},
    {"STSaveFolder", Kind::Label, kSave, 40, 63, 100, 20, 9, "保存フォルダ：", 0},
    {"STSaveFileName", Kind::Label, kSave, 40, 92, 100, 20, 10, "ファイル名：", 0},
    {"Separator2", Kind::Separator, kSave, 35, 153, 530, 1, 11, "", 0},
    {"STSaveHtmlTemplate", Kind::Label, kSave, 60, 197, 100, 20, 12, "テンプレート：", kHidden | kDisabled},
    {"Separator3", Kind::Separator, kSave, 35, 237, 530, 1, 13, "", 0},
    {"STSaveCharset", Kind::Label, kSave, 40, 245, 100, 20, 14, "文字コード：", 0},
    {"STSaveOverwrite", Kind::Label, kSave, 40, 274, 100, 20, 15, "上書きの動作：", 0},
    {"Separator4", Kind::Separator, kSave, 35, 311, 530, 1, 16, "", 0},
    {"STSaveFileContents", Kind::Label, kSave, 40, 119, 100, 20, 17, "ファイル内容：", 0},
};

// Where a chooser starts: the folder of a stored path, the program's folder for an empty text, unset
// for a text that names nothing.
QString StartFolder(const QString& text) {
  if (text.isEmpty()) return QCoreApplication::applicationDirPath();
  return modIO::GetFolderItemByPath(text);
}

}  // namespace

void winPrefs::BuildSaveTab() {
  BuildAll(this, kSaveControls);
  connect(save_folderSelect(), &QPushButton::clicked, this, &winPrefs::save_folderSelect_Action);
  // A tick set from code also arrives here, so the template controls, disabled in the table,
  // become enabled when the box is ticked that way.
  connect(save_asHtml(), &QCheckBox::toggled, this, &winPrefs::save_asHtml_Action);
  connect(save_htmlTemplateSelect(), &QPushButton::clicked, this, &winPrefs::save_htmlTemplateSelect_Action);
}

// Cancelling and a refused folder both return an empty string; only the refusal shows a message.
// Callers therefore need one test and no error handling of their own.
QString winPrefs::ChooseWritableFolder(const QString& current, const QString& title, const QString& prompt) {
  const QString chosen = ChooseFolder(this, title, prompt, StartFolder(current));
  if (chosen.isEmpty()) return QString();
  const QFileInfo item(chosen);
  // Existence is tested first because a missing path also fails isDir and isWritable; in another
  // order the user would be told that a missing folder is not a folder.
  if (!item.exists()) {
    modMsg::SimpleError(QStringLiteral("指定されたフォルダは存在しません。"));
    return QString();
  }
  if (!item.isDir()) {
    modMsg::SimpleError(QStringLiteral("これはフォルダではありません。"));
    return QString();
  }
  if (!item.isWritable()) {
    modMsg::SimpleError(QStringLiteral("指定されたフォルダには書き込みできません。"));
    return QString();
  }
  // The field gets an absolute path in the platform's own notation: on Windows C:/Lyrics becomes
  // C:\Lyrics.
  return QDir::toNativeSeparators(item.absoluteFilePath());
}

void winPrefs::save_folderSelect_Action() {
  const QString folder = ChooseWritableFolder(save_folder()->text(), QStringLiteral("保存先の選択..."),
                                              QStringLiteral("歌詞を保存するフォルダを選択してください:"));
  if (!folder.isEmpty()) save_folder()->setText(folder);
}

void winPrefs::save_asHtml_Action() {
  const bool on = save_asHtml()->isChecked();
  // Enabling does not reveal: these controls carry kHidden as well, and this method leaves their
  // visibility alone.
  save_htmlTemplate()->setEnabled(on);
  STSaveHtmlTemplate()->setEnabled(on);
  save_htmlTemplateSelect()->setEnabled(on);
}

void winPrefs::save_htmlTemplateSelect_Action() {
  const FileType* html = QVFileTypes::TypeHTMLFile();
  // The dialog starts in the program's folder whatever template is already set, unlike the folder
  // chooser, which starts from the current text. Without a registered HTML type the filter is
  // empty.
  const QString chosen = ChooseFile(this, QStringLiteral("HTML テンプレートを選択..."),
                                    QStringLiteral("HTML テンプレートを選択してください："),
                                    QCoreApplication::applicationDirPath(), html ? html->Filter() : QString());
  if (chosen.isEmpty()) return;
  const QFileInfo item(chosen);
  // Both tests are needed: isDir is false for a missing path, so the folder test alone would let
  // one through.
  if (!item.exists()) {
    modMsg::SimpleError(QStringLiteral("指定されたファイルは存在しません。"));
    return;
  }
  if (item.isDir()) {
    modMsg::SimpleError(QStringLiteral("フォルダを指定することはできません。"));
    return;
  }
  save_htmlTemplate()->setText(QDir::toNativeSeparators(item.absoluteFilePath()));
}

void winPrefs::save_encoding_Open() {
  // Appending keeps Shift_JIS at index 0 and UTF-8 at 1, and gives EUC-JP index 2. The row has to
  // be there before index 2 is selected, since a combo box cannot hold an index that has no row.
  save_encoding()->addItem(QStringLiteral("EUC-JP"));
}
