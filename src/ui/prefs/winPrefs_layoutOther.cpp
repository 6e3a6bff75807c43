// The Other tab: general switches, the replacement rules and their editor, showing the search panel
// again, and the debug tools. A tray option and the external program button are always hidden.

#include "controls/ReplacementRuleEditor.h"
#include "platform/KeyboardState.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "ui/prefs/PrefsLayout.h"
#include "ui/prefs/winExternalSetup.h"
#include "ui/prefs/winPrefs.h"
#include "util/modMsg.h"
#include "util/modStr.h"
#include "util/modVersion.h"

using namespace prefslayout;
using modPrefs::Key;

namespace {

// Builds the tab from a table, then connects boxes and buttons to handlers. The _Open methods
// decide visibility alone, from the stored preferences, the kind of build and the Shift key; the
// _Action methods answer a click or a changed box. Edited replacement rules travel as text through
// a hidden field of this window, so the editor reads and writes that field and not the preference.
constexpr qint64 kOther = 8;

// The rules field is hidden and starts as "[]"; it is there to carry the rules text between the
// window and the editor.
const ControlSpec kOtherControls[] = {
    {Key::other_autoActivate, Kind::Check, kOther, 40, 65, 214, 20, 0, "ダイアログ表示時に前面に表示", 0},
    {Key::other_urlCopyEnabled, Kind::Check, kOther, 40, 97, 284, 20, 1, "URLのコピーによるダウンロードを有効化", 0},
    {Key::other_dragDropDownloadEnabled, Kind::Check, kOther, 40, 129, 316, 20, 2,
     "ドラッグ＆ドロップによるダウンロードを有効化", 0},
    {Key::other_acceptUnknownSite, Kind::Check, kOther, 40, 161, 336, 20, 3,
     "未知のサイトからもダウンロードを試みる（非推奨）", 0},
    {Key::other_disableAutoExecOnUnknownSite, Kind::Check, kOther, 60, 193, 355, 20, 4,
     "未知のサイトからのダウンロードでは自動処理を無効化", 0},
    {Key::other_showHelpWithinInternalBrowser, Kind::Check, kOther, 40, 225, 200, 20, 5, "内蔵ブラウザでヘルプを表示",
     0},
    {Key::other_hideIntoTaskTray, Kind::Check, kOther, 40, 289, 336, 20, 7,
     "全てのウィンドウを最小化したらタスクトレイに格納する", 0},
    {Key::other_useDebugTools, Kind::Check, kOther, 40, 437, 157, 20, 10, "デバッグツールを使用", 0},
    {Key::other_showSearchRecommendationPanel, Kind::Push, kOther, 328, 405, 225, 20, 11, "検索パネルを再表示する", 0},
    {"external_select", Kind::Push, kOther, 328, 437, 225, 20, 12, "外部ソフトウェアの設定...", 0},
    {Key::other_accessibility, Kind::Check, kOther, 40, 257, 493, 20, 6,
     "アクセシビリティオプション (サウンドエフェクトとスクリーンリーダー) を有効化", 0},
    {Key::other_lyricsReplacementEnabled, Kind::Check, kOther, 40, 321, 143, 20, 8, "歌詞の置換を行う", 0},
    {"other_editLyricsReplacementRules", Kind::Push, kOther, 190, 321, 158, 20, 9, "置換ルールを編集...", kDisabled},
    {Key::other_lyricsReplacementRules, Kind::PlainField, kOther, 368, 320, 80, 22, 13, "[]", kHidden | kSystemFont},
};

}  // namespace

void winPrefs::BuildOtherTab() {
  BuildAll(this, kOtherControls);
  // QCheckBox::toggled also reports changes made by setChecked, so a box ticked from code updates
  // its dependent control just as a click does.
  connect(other_acceptUnknownSite(), &QCheckBox::toggled, this, &winPrefs::other_acceptUnknownSite_Action);
  connect(other_showSearchRecommendationPanel(), &QPushButton::clicked, this,
          &winPrefs::other_showSearchRecommendationPanel_Action);
  connect(external_select(), &QPushButton::clicked, this, &winPrefs::external_select_Action);
  // No signal comes while the value stays the same. A box that starts unticked and stays so never
  // calls the handler, which is why the edit button is already kDisabled in the table.
  connect(other_lyricsReplacementEnabled(), &QCheckBox::toggled, this,
          &winPrefs::other_lyricsReplacementEnabled_Action);
  connect(other_editLyricsReplacementRules(), &QPushButton::clicked, this,
          &winPrefs::other_editLyricsReplacementRules_Action);
}

void winPrefs::other_hideIntoTaskTray_Open() {
  other_hideIntoTaskTray()->setVisible(false);
}

void winPrefs::external_select_Open() {
  external_select()->setVisible(false);
}

void winPrefs::other_useDebugTools_Open() {
  // One reason out of three is enough. In a final release with the option off, the box appears
  // only if Shift is down while this runs; once the option is stored as on, it shows without
  // Shift, so it can be switched off again.
  const bool shown = modPrefs::other_useDebugTools || !modVersion::FinalRelease || platform::ShiftDown();
  other_useDebugTools()->setVisible(shown);
}

void winPrefs::other_showSearchRecommendationPanel_Open() {
  // The test is inverted: the button is offered only while the stored preference is false, as
  // there is nothing to bring back otherwise.
  other_showSearchRecommendationPanel()->setVisible(!modPrefs::other_showSearchRecommendationPanel);
}

void winPrefs::other_acceptUnknownSite_Action() {
  // Only the enabled state follows; the dependent box keeps its tick while greyed out.
  other_disableAutoExecOnUnknownSite()->setEnabled(other_acceptUnknownSite()->isChecked());
}

void winPrefs::other_lyricsReplacementEnabled_Action() {
  other_editLyricsReplacementRules()->setEnabled(other_lyricsReplacementEnabled()->isChecked());
}

void winPrefs::other_showSearchRecommendationPanel_Action() {
  const QString explanation =
      QStringLiteral("自動検索が無効になっているときに ") + modiTunes::ProductName() +
      QStringLiteral(" で歌詞の登録されていない曲を再生すると、検索パネルがメイン画面に表示されます。") + modStr::NL +
      QStringLiteral("再度非表示にするには、検索パネルの“表示しない”チェックボックスを有効にしてください。");
  modMsg::SimpleNotification(QStringLiteral("検索パネルを表示するように設定しました。"), explanation);
  // The handler writes no preference itself. The state it leaves behind is the disabled button,
  // which also rules out a second click.
  other_showSearchRecommendationPanel()->setEnabled(false);
}

void winPrefs::external_select_Action() {
  winExternalSetup::instance()->ShowModal();
}

void winPrefs::other_editLyricsReplacementRules_Action() {
  const std::optional<QString> edited = ReplacementRuleEditor::EditRules(other_lyricsReplacementRules()->text(), this);
  // The test is for a result being present, not for its text being non-empty: no result leaves the
  // rules as they were, while a returned empty string would replace them.
  if (edited) other_lyricsReplacementRules()->setText(*edited);
}
