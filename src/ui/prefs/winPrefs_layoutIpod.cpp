// The iPod tab: the Notes folder, the note's file-name and content templates, its character set with
// the declaration that heads the content template, and the notice with its caution icon.

#include <QRegularExpression>

#include "prefs/modPrefs.h"
#include "ui/prefs/PrefsLayout.h"
#include "ui/prefs/winPrefs.h"

using namespace prefslayout;
using modPrefs::Key;

namespace {

constexpr qint64 kIpod = 4;

const ControlSpec kIpodControls[] = {
    {Key::ipod_folder, Kind::Field, kIpod, 152, 62, 341, 22, 0, "", 0},
    {"ipod_folderSelect", Kind::Push, kIpod, 500, 62, 60, 20, 1, "選択...", 0},
    {Key::ipod_nameFormat, Kind::Field, kIpod, 152, 91, 341, 22, 2, "", 0},
    {"ipod_nameFormatSelect", Kind::Bevel, kIpod, 500, 91, 60, 22, 3, "挿入...", 0},
    {Key::ipod_format, Kind::Field, kIpod, 152, 118, 341, 22, 4, "", 0},
    {"ipod_formatSelect", Kind::Bevel, kIpod, 500, 118, 60, 22, 5, "挿入...", 0},
    {Key::ipod_encoding, Kind::Popup, kIpod, 152, 163, 270, 20, 6, "Shift_JIS\nUTF-8 (推奨)", 0},
    {Key::ipod_overwrite, Kind::Popup, kIpod, 152, 192, 270, 20, 7, "尋ねる\n常に上書き\n常にスキップ", 0},
    {Key::ipod_autoExec, Kind::Check, kIpod, 152, 240, 204, 20, 8, "ダウンロード時に自動で保存", 0},
    {Key::ipod_createArtistFolders, Kind::Check, kIpod, 152, 272, 220, 20, 9, "アーティスト別のフォルダを作成", 0},
    {"STiPodMemoFolder", Kind::Label, kIpod, 40, 61, 100, 20, 7, "メモフォルダ：", 0},
    {"STiPodFileName", Kind::Label, kIpod, 40, 90, 100, 20, 8, "ファイル名：", 0},
    {"STiPodFileContents", Kind::Label, kIpod, 40, 117, 100, 20, 9, "ファイル内容：", 0},
    {"Separator8", Kind::Separator, kIpod, 35, 153, 530, 1, 10, "", 0},
    {"STiPodCharset", Kind::Label, kIpod, 35, 162, 100, 20, 11, "文字コード：", 0},
    {"STiPodOverwrite", Kind::Label, kIpod, 35, 191, 100, 20, 12, "上書きの動作：", 0},
    {"Separator9", Kind::Separator, kIpod, 35, 227, 530, 1, 13, "", 0},
    {"STiPodNotice", Kind::Notice, kIpod, 82, 435, 482, 20, 14,
     "この機能は2006年以前のiPodでのみ使用します。詳細はヘルプをご覧ください。", 0},
    {"CautionIcon", Kind::Canvas, kIpod, 40, 432, 32, 32, 15, "", 0},
};

}  // namespace

void winPrefs::BuildIpodTab() {
  BuildAll(this, kIpodControls);
  connect(ipod_folderSelect(), &QPushButton::clicked, this, &winPrefs::ipod_folderSelect_Action);
  connect(ipod_encoding(), &QComboBox::currentIndexChanged, this, &winPrefs::ipod_encoding_Change);
}

void winPrefs::ipod_folderSelect_Action() {
  const QString folder = ChooseWritableFolder(ipod_folder()->text(), QStringLiteral("Notesフォルダの選択..."),
                                              QStringLiteral("iPod内のNotesフォルダを選択してください:"));
  if (!folder.isEmpty()) ipod_folder()->setText(folder);
}

void winPrefs::ipod_encoding_Change() {
  // The first declaration of the template names the chosen character set; one is put in front when
  // the template holds none.
  const qint64 code = ipod_encoding()->currentIndex();
  if (code < 0) return;  // a stored code without a row leaves the template as loaded
  QString name;
  modPrefs::GetEncodeByPrefCode(code, name);
  const QString declaration = QStringLiteral("<?xml encoding=\"") + name + QStringLiteral("\"?>");
  static const QRegularExpression existing(QStringLiteral("<\\?xml encoding=\"(.+?)\"\\?>"),
                                           QRegularExpression::CaseInsensitiveOption);
  QVTextField* field = ipod_format();
  QString text = field->text();
  const QRegularExpressionMatch m = existing.match(text);
  if (m.hasMatch())
    text.replace(m.capturedStart(0), m.capturedLength(0), declaration);
  else
    text.prepend(declaration);
  field->setText(text);
}
