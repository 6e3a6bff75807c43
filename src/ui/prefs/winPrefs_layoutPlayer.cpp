// The player tab: the template written into the track, what to do with lyrics it holds, automatic
// writing, the cooperation options and the continuous-mode skips. Ticking the pause option asks.

#include "player/modiTunes.h"
#include "ui/prefs/PrefsLayout.h"
#include "ui/prefs/winPrefs.h"
#include "util/modMsg.h"

using namespace prefslayout;
using modPrefs::Key;

namespace {

// Builds the tab and guards a single option, itunes_pauseBeforeApply. A change of that box reaches
// its handler, which asks for confirmation and writes the answer back into the box. The flag
// acceptUserInteraction keeps the question away while it is false, so code can set the box
// silently. The other controls get no handler here; the insert button is served by
// BindTemplateMenus.
constexpr qint64 kPlayer = 3;

const ControlSpec kPlayerControls[] = {
    {Key::itunes_format, Kind::Field, kPlayer, 152, 62, 341, 22, 0, "", 0},
    {"itunes_formatSelect", Kind::Bevel, kPlayer, 500, 62, 60, 22, 1, "挿入...", 0},
    {Key::itunes_overwrite, Kind::Popup, kPlayer, 152, 91, 270, 20, 2, "尋ねる\n常に上書き\n常にスキップ", 0},
    {Key::itunes_autoExec, Kind::Check, kPlayer, 152, 139, 204, 20, 3, "ダウンロード時に自動で適用", 0},
    {Key::itunes_confirmBeforeApplying, Kind::Check, kPlayer, 152, 171, 171, 20, 4, "設定前に確認画面を表示", 0},
    {Key::itunes_autoExecSync, Kind::Check, kPlayer, 152, 216, 285, 18, 5, "ダウンロードした歌詞を自動で適用", 0},
    {Key::itunes_skipSongsWithLyrics, Kind::Check, kPlayer, 152, 243, 269, 18, 6, "歌詞を設定済みの曲は検索しない", 0},
    {Key::itunes_skipUnsupportedSongs, Kind::Check, kPlayer, 152, 270, 285, 18, 7, "歌詞を設定できない曲は検索しない",
     0},
    {Key::itunes_showLyricsInMainWindow, Kind::Check, kPlayer, 152, 297, 308, 18, 8,
     "設定されている歌詞をメイン画面に表示", 0},
    {Key::itunes_disconnectBeforeQuitting, Kind::Check, kPlayer, 152, 324, 325, 18, 9,
     "Quaveroの終了時に連携を自動解除", 0},
    {Key::itunes_searchPreprocess, Kind::Check, kPlayer, 152, 351, 285, 18, 10, "曲名を検索キーワードとして最適化", 0},
    {Key::itunes_pauseBeforeApply, Kind::Check, kPlayer, 152, 378, 359, 18, 11,
     "一時停止して歌詞を適用する (ネットワーク上のライブラリ)", 0},
    {"STiTunesContents", Kind::Label, kPlayer, 40, 61, 100, 20, 11, "設定内容：", 0},
    {"STiTunesOverwrite", Kind::Label, kPlayer, 40, 90, 100, 20, 12, "上書きの動作：", 0},
    {"Separator7", Kind::Separator, kPlayer, 35, 126, 530, 1, 13, "", 0},
    {"Separator11", Kind::Separator, kPlayer, 35, 203, 530, 1, 14, "", 0},
    {"STiTunesSync", Kind::Label, kPlayer, 40, 215, 100, 20, 15, "連携時の動作：", 0},
    {Key::itunes_nextTrackIfAutoDetectFailed, Kind::Check, kPlayer, 152, 435, 336, 18, 13,
     "検索結果を自動確定できなかった場合はスキップする", 0},
    {"STiTunesSyncAutoSkip", Kind::Label, kPlayer, 40, 407, 100, 20, 17, "連続モード：", 0},
    {Key::itunes_nextTrackIfNoSearchResults, Kind::Check, kPlayer, 152, 408, 244, 18, 12,
     "検索結果が0件の場合はスキップする", 0},
};

}  // namespace

void winPrefs::BuildPlayerTab() {
  BuildAll(this, kPlayerControls);
  // toggled fires for setChecked as well as for clicks, so the handler has to tell the two apart
  // by acceptUserInteraction.
  connect(itunes_pauseBeforeApply(), &QCheckBox::toggled, this, &winPrefs::itunes_pauseBeforeApply_Action);
}

void winPrefs::itunes_pauseBeforeApply_Action() {
  QCheckBox* box = itunes_pauseBeforeApply();
  // Unticking needs no consent and leaves at the first test; a tick set while
  // acceptUserInteraction is false leaves at the second.
  if (!box->isChecked() || !acceptUserInteraction) return;
  const QString headline =
      QStringLiteral("この機能は、") + modiTunes::ProductName() +
      QStringLiteral(" ライブラリがネットワーク上にあり、歌詞の適用ができない場合にのみ使用します。");
  // The box is already ticked when the question appears, so a refusal has to take the tick back.
  // That setChecked(false) does raise toggled and enters this handler again, but the nested call
  // finds the box unticked and returns at once, without a second question.
  const bool go = modMsg::ContinueConfirmation(
      headline, QStringLiteral("この設定を有効にすると、歌詞の適用時に再生している音楽が途切れることがあります。"));
  // An unchanged value raises no change, so the question does not come again.
  itunes_pauseBeforeApply()->setChecked(go);
}
