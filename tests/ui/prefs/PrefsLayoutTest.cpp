// Every control of the nine tabs and of the window at its designed place and size, with its caption
// and state as the window opens on the default preferences; no caption clipped; a picture of each tab.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include "ui/prefs/PrefsWindowFixture.h"

using namespace prefstest;

namespace {

// Compares the open preferences window with a table of designed places, captions and states, then
// checks that captions fit, saves a picture of each tab and follows the focus chain. Each table
// row names a control that is looked up in the live window, and TabOf and CaptionOf work out from
// the widget what the row claims. The layout and caption tests both walk this table, so one new
// row extends both. SetUp marks the program as a final release before a window is opened, because
// some expected states depend on it.
struct Placed {
  // Handed to winPrefs::Control to find the widget, and shown in failure messages.
  const char* name;
  qint64 tab;  // -1: on the window itself
  // Pixels from the top left corner of Content(), not of the page the control lies on. The offset
  // of the tab control, itself at 20, 10, is therefore already included.
  int left, top, width, height;
  // UTF-8 text. Empty for controls that CaptionOf gives no text for, such as line edits, menus and
  // separators.
  const char* caption;
  bool shown;    // the control's own visibility, whichever tab is selected
  // Compared with isEnabled(), which is also false when a parent is disabled. With two-column
  // printing off by default, for example, print_spaceBetweenColumns is expected shown but
  // disabled.
  bool enabled;  // as the window opens on the default preferences
};

// Rows are checked independently of each other, so their order matters only to the reader. A
// control without a row here is not checked by the table tests. Two rows may share a rectangle, as
// Separator6 and Separator14 do.
const Placed kControls[] = {
    // View
    {"STViewFont", 0, 40, 63, 100, 20, "フォント：", true, true},
    {"view_font", 0, 152, 62, 341, 22, "", true, true},
    {"view_fontSelect", 0, 500, 62, 60, 20, "選択...", true, true},
    {"STViewSize", 0, 40, 92, 100, 20, "サイズ：", true, true},
    {"view_fontSize", 0, 152, 91, 100, 20, "", true, true},
    {"STViewColor", 0, 40, 124, 100, 20, "カラー：", true, true},
    {"view_fontColor", 0, 152, 123, 71, 20, "", true, true},
    {"view_fontColorInverse", 0, 235, 123, 64, 20, "反転", true, true},
    {"Separator1", 0, 35, 155, 530, 1, "", true, true},
    {"view_centering", 0, 152, 168, 118, 20, "中央寄せで表示", true, true},
    {"Separator13", 0, 35, 200, 530, 1, "", true, true},
    {"view_toolbarVisible", 0, 152, 213, 127, 20, "ツールバーを表示", true, true},
    {"STViewNotice", 0, 40, 442, 482, 20, "印刷時にも、ここで設定したフォント・サイズ・カラーが使用されます。", true,
     true},
    // Save
    {"STSaveFolder", 1, 40, 63, 100, 20, "保存フォルダ：", true, true},
    {"save_folder", 1, 152, 62, 341, 22, "", true, true},
    {"save_folderSelect", 1, 500, 62, 60, 20, "選択...", true, true},
    {"STSaveFileName", 1, 40, 92, 100, 20, "ファイル名：", true, true},
    {"save_nameFormat", 1, 152, 91, 341, 22, "", true, true},
    {"save_nameFormatSelect", 1, 500, 91, 60, 22, "挿入...", true, true},
    {"STSaveFileContents", 1, 40, 119, 100, 20, "ファイル内容：", true, true},
    {"save_format", 1, 152, 118, 341, 22, "", true, true},
    {"save_formatSelect", 1, 500, 118, 60, 22, "挿入...", true, true},
    {"Separator2", 1, 35, 153, 530, 1, "", true, true},
    {"save_asHtml", 1, 40, 166, 134, 20, "HTML 形式で保存", false, true},
    {"STSaveHtmlTemplate", 1, 60, 197, 100, 20, "テンプレート：", false, false},
    {"save_htmlTemplate", 1, 167, 196, 321, 22, "", false, false},
    {"save_htmlTemplateSelect", 1, 500, 198, 60, 20, "選択...", false, false},
    {"Separator3", 1, 35, 237, 530, 1, "", true, true},
    {"STSaveCharset", 1, 40, 245, 100, 20, "文字コード：", true, true},
    {"save_encoding", 1, 152, 247, 270, 20, "", true, true},
    {"STSaveOverwrite", 1, 40, 274, 100, 20, "上書きの動作：", true, true},
    {"save_overwrite", 1, 152, 276, 270, 20, "", true, true},
    {"Separator4", 1, 35, 311, 530, 1, "", true, true},
    {"save_autoExec", 1, 152, 324, 204, 20, "ダウンロード時に自動で保存", true, true},
    {"save_createArtistFolders", 1, 152, 356, 220, 20, "アーティスト別のフォルダを作成", true, true},
    // Print
    {"STPrintMarginTop", 2, 40, 63, 100, 20, "上の余白：", true, true},
    {"print_marginTop", 2, 152, 62, 80, 22, "", true, true},
    {"STPrintMarginLeft", 2, 276, 63, 100, 20, "左の余白：", true, true},
    {"print_marginLeft", 2, 388, 62, 80, 22, "", true, true},
    {"STPrintMarginBottom", 2, 40, 92, 100, 20, "下の余白：", true, true},
    {"print_marginBottom", 2, 152, 91, 80, 22, "", true, true},
    {"STPrintMarginRight", 2, 276, 92, 100, 20, "右の余白：", true, true},
    {"print_marginRight", 2, 388, 91, 80, 22, "", true, true},
    {"Separator5", 2, 35, 131, 530, 1, "", true, true},
    {"print_inTwoColumns", 2, 40, 144, 108, 20, "二段組で印刷", true, true},
    {"STPrintSpaceBetweenColumns", 2, 60, 177, 100, 20, "段間の余白：", true, false},
    {"print_spaceBetweenColumns", 2, 172, 177, 80, 22, "", true, false},
    {"Separator6", 2, 35, 211, 530, 1, "", true, true},
    {"Separator14", 2, 35, 211, 530, 1, "", true, true},
    {"print_showSettings", 2, 152, 224, 171, 20, "印刷前に設定画面を表示", true, true},
    {"print_autoExec", 2, 152, 256, 245, 20, "ダウンロード時に自動で印刷（注意）", true, true},
    // Player
    {"STiTunesContents", 3, 40, 61, 100, 20, "設定内容：", true, true},
    {"itunes_format", 3, 152, 62, 341, 22, "", true, true},
    {"itunes_formatSelect", 3, 500, 62, 60, 22, "挿入...", true, true},
    {"STiTunesOverwrite", 3, 40, 90, 100, 20, "上書きの動作：", true, true},
    {"itunes_overwrite", 3, 152, 91, 270, 20, "", true, true},
    {"Separator7", 3, 35, 126, 530, 1, "", true, true},
    {"itunes_autoExec", 3, 152, 139, 204, 20, "ダウンロード時に自動で適用", true, true},
    {"itunes_confirmBeforeApplying", 3, 152, 171, 171, 20, "設定前に確認画面を表示", true, true},
    {"Separator11", 3, 35, 203, 530, 1, "", true, true},
    {"STiTunesSync", 3, 40, 215, 100, 20, "連携時の動作：", true, true},
    {"itunes_autoExecSync", 3, 152, 216, 285, 18, "ダウンロードした歌詞を自動で適用", true, true},
    {"itunes_skipSongsWithLyrics", 3, 152, 243, 269, 18, "歌詞を設定済みの曲は検索しない", true, true},
    {"itunes_skipUnsupportedSongs", 3, 152, 270, 285, 18, "歌詞を設定できない曲は検索しない", true, true},
    {"itunes_showLyricsInMainWindow", 3, 152, 297, 308, 18, "設定されている歌詞をメイン画面に表示", true, true},
    {"itunes_disconnectBeforeQuitting", 3, 152, 324, 325, 18, "Quaveroの終了時に連携を自動解除", true, true},
    {"itunes_searchPreprocess", 3, 152, 351, 285, 18, "曲名を検索キーワードとして最適化", true, true},
    {"itunes_pauseBeforeApply", 3, 152, 378, 359, 18, "一時停止して歌詞を適用する (ネットワーク上のライブラリ)", true,
     true},
    {"STiTunesSyncAutoSkip", 3, 40, 407, 100, 20, "連続モード：", true, true},
    {"itunes_nextTrackIfNoSearchResults", 3, 152, 408, 244, 18, "検索結果が0件の場合はスキップする", true, true},
    {"itunes_nextTrackIfAutoDetectFailed", 3, 152, 435, 336, 18, "検索結果を自動確定できなかった場合はスキップする",
     true, true},
    // iPod
    {"STiPodMemoFolder", 4, 40, 61, 100, 20, "メモフォルダ：", true, true},
    {"ipod_folder", 4, 152, 62, 341, 22, "", true, true},
    {"ipod_folderSelect", 4, 500, 62, 60, 20, "選択...", true, true},
    {"STiPodFileName", 4, 40, 90, 100, 20, "ファイル名：", true, true},
    {"ipod_nameFormat", 4, 152, 91, 341, 22, "", true, true},
    {"ipod_nameFormatSelect", 4, 500, 91, 60, 22, "挿入...", true, true},
    {"STiPodFileContents", 4, 40, 117, 100, 20, "ファイル内容：", true, true},
    {"ipod_format", 4, 152, 118, 341, 22, "", true, true},
    {"ipod_formatSelect", 4, 500, 118, 60, 22, "挿入...", true, true},
    {"Separator8", 4, 35, 153, 530, 1, "", true, true},
    {"STiPodCharset", 4, 35, 162, 100, 20, "文字コード：", true, true},
    {"ipod_encoding", 4, 152, 163, 270, 20, "", true, true},
    {"STiPodOverwrite", 4, 35, 191, 100, 20, "上書きの動作：", true, true},
    {"ipod_overwrite", 4, 152, 192, 270, 20, "", true, true},
    {"Separator9", 4, 35, 227, 530, 1, "", true, true},
    {"ipod_autoExec", 4, 152, 240, 204, 20, "ダウンロード時に自動で保存", true, true},
    {"ipod_createArtistFolders", 4, 152, 272, 220, 20, "アーティスト別のフォルダを作成", true, true},
    {"CautionIcon", 4, 40, 432, 32, 32, "", true, true},
    {"STiPodNotice", 4, 82, 435, 482, 20, "この機能は2006年以前のiPodでのみ使用します。詳細はヘルプをご覧ください。",
     true, true},
    // Copy
    {"STCopyContents", 5, 40, 61, 100, 20, "コピー内容：", true, true},
    {"copy_format", 5, 152, 62, 341, 22, "", true, true},
    {"copy_formatSelect", 5, 500, 62, 60, 22, "挿入...", true, true},
    {"Separator10", 5, 35, 97, 530, 1, "", true, true},
    {"copy_autoExec", 5, 152, 110, 212, 20, "ダウンロード時に自動でコピー", true, true},
    // Connection
    {"connection_proxyEnabled", 6, 40, 65, 120, 20, "プロキシを有効", true, true},
    {"STProxyHost", 6, 60, 96, 100, 20, "ホスト：", true, false},
    {"connection_proxyHost", 6, 172, 97, 321, 22, "", true, false},
    {"STProxyPort", 6, 60, 130, 100, 20, "ポート：", true, false},
    {"connection_proxyPort", 6, 172, 131, 92, 22, "", true, false},
    {"STProxyUsername", 6, 60, 164, 100, 20, "ユーザ名：", true, false},
    {"connection_proxyUsername", 6, 172, 165, 321, 22, "", true, false},
    {"STProxyPassword", 6, 60, 198, 100, 20, "パスワード：", true, false},
    {"connection_proxyPassword", 6, 172, 199, 321, 22, "", true, false},
    {"STProxySecurityNotice", 6, 40, 393, 482, 20, "プロキシの認証については、ヘルプを良くお読みの上でご利用ください。",
     true, true},
    {"STProxyNotice", 6, 40, 425, 520, 39,
     "プロキシの設定変更は、OKをクリックした後の通信から有効になります。\n"
     "Shiftキーを押しながらQuaveroを起動すると、一時的にプロキシを無効化できます。",
     true, true},
    // Search
    {"STSearchSites", 7, 40, 61, 100, 20, "サイト：", true, true},
    {"STSearchSitesInfo", 7, 152, 61, 395, 20, "検索対象の歌詞サイトは“検索”メニューから選択できます。", true, true},
    {"STSearchMaxPages", 7, 40, 98, 100, 20, "最大ページ数：", true, true},
    {"search_maxPage", 7, 152, 98, 70, 20, "", true, true},
    {"STSearchMaxPages1", 7, 259, 98, 149, 20, "検索結果の文字サイズ：", false, true},
    {"search_fontSize", 7, 420, 98, 100, 20, "", false, true},
    {"Separator12", 7, 35, 132, 530, 1, "", true, true},
    {"STSearchSearchBehaviourOpts", 7, 40, 145, 100, 20, "検索時の動作：", true, true},
    {"search_newSongsFirst", 7, 152, 145, 123, 20, "新曲を優先表示", true, true},
    {"search_autoSelectMaxRank", 7, 152, 177, 262, 20, "ランク付けが★の検索結果を自動的に確定", true, true},
    {"search_autoDetect", 7, 152, 209, 296, 20, "検索結果が1つだけの場合は自動でダウンロード", true, true},
    {"search_autoCancelFilter", 7, 152, 241, 204, 20, "検索の開始時にフィルタを解除", true, true},
    {"STSearchZelvanoOpts", 7, 40, 272, 100, 37, "Quavero：\n(Web)　　", true, true},
    {"search_noGuitarCode", 7, 152, 273, 215, 20, "コード譜の検索結果を表示しない", true, true},
    {"search_noLyricWiki", 7, 152, 305, 215, 20, "LyricWikiの検索結果を表示しない", false, true},
    // Neither service has an address in the settings the tests start from.
    {"STSearchUnconfigured", 7, 152, 337, 395, 40,
     "Mirelune、Quavero (Web) は未設定のため、検索メニューで選んでも検索しません。", true, true},
    // Other (a final release without Shift held: the debug box hidden)
    {"other_autoActivate", 8, 40, 65, 214, 20, "ダイアログ表示時に前面に表示", true, true},
    {"other_urlCopyEnabled", 8, 40, 97, 284, 20, "URLのコピーによるダウンロードを有効化", true, true},
    {"other_dragDropDownloadEnabled", 8, 40, 129, 316, 20, "ドラッグ＆ドロップによるダウンロードを有効化", true, true},
    {"other_acceptUnknownSite", 8, 40, 161, 336, 20, "未知のサイトからもダウンロードを試みる（非推奨）", true, true},
    {"other_disableAutoExecOnUnknownSite", 8, 60, 193, 355, 20, "未知のサイトからのダウンロードでは自動処理を無効化",
     true, false},
    {"other_showHelpWithinInternalBrowser", 8, 40, 225, 200, 20, "内蔵ブラウザでヘルプを表示", true, true},
    {"other_accessibility", 8, 40, 257, 493, 20,
     "アクセシビリティオプション (サウンドエフェクトとスクリーンリーダー) を有効化", true, true},
    {"other_hideIntoTaskTray", 8, 40, 289, 336, 20, "全てのウィンドウを最小化したらタスクトレイに格納する", false,
     true},
    {"other_lyricsReplacementEnabled", 8, 40, 321, 143, 20, "歌詞の置換を行う", true, true},
    {"other_editLyricsReplacementRules", 8, 190, 321, 158, 20, "置換ルールを編集...", true, false},
    {"other_lyricsReplacementRules", 8, 368, 320, 80, 22, "", false, true},
    {"other_showSearchRecommendationPanel", 8, 328, 405, 225, 20, "検索パネルを再表示する", false, false},
    {"other_useDebugTools", 8, 40, 437, 157, 20, "デバッグツールを使用", false, true},
    {"external_select", 8, 328, 437, 225, 20, "外部ソフトウェアの設定...", false, true},
    // The window
    {"PrefsTab", -1, 20, 10, 560, 465, "", true, true},
    {"Separator15", -1, 10, 487, 580, 4, "", true, true},
    {"BtnCancel", -1, 368, 504, 100, 20, "キャンセル", true, true},
    {"BtnOK", -1, 480, 504, 100, 20, "OK", true, true},
};

// Check boxes and push buttons both come under QAbstractButton, so two casts cover the captions in
// the table. A cast that does not match gives null and falls through to the next.
QString CaptionOf(const QWidget* control) {
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  // A field's text is the loaded preference, not a caption.
  return QString();
}

// The page a control lies on; -1 for the window itself.
qint64 TabOf(winPrefs* w, const QWidget* control) {
  // isAncestorOf looks through any depth of nesting, so a control inside a container on the page
  // still counts as on that page. The tab control is not inside any of its own pages and gives -1,
  // as its row expects.
  for (qint64 tab = 0; tab < w->PrefsTab()->Count(); ++tab)
    if (w->PrefsTab()->Page(tab)->isAncestorOf(control)) return tab;
  return -1;
}

class PrefsLayoutTest : public PrefsWindowTest {
 protected:
  // The flag is set before any test calls Open(), so the window is built as a final release. The
  // rows of the Other tab count on that, with other_useDebugTools hidden.
  void SetUp() override {
    PrefsWindowTest::SetUp();
    modVersion::FinalRelease = true;
  }
};

// Mismatches are reported with EXPECT, so one run lists each wrong row. Only a missing window or
// control ends the test early.
TEST_F(PrefsLayoutTest, EveryControlStandsWhereDesignedWithItsCaptionAndState) {
  winPrefs* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), U("環境設定 − Quavero"));
  // The area the table's coordinates refer to. BtnOK ends at 480 + 100 = 580 across and 504 + 20 =
  // 524 down, which leaves 20 pixels to the right edge and to the bottom.
  EXPECT_EQ(w->Content()->size(), QSize(600, 544));
  // The title bar must offer no close button; the table has BtnOK and BtnCancel for leaving the
  // window.
  EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
  // The default button is the one that Enter presses in a dialog.
  EXPECT_TRUE(w->BtnOK()->isDefault());
  for (const Placed& p : kControls) {
    // Adds the control's name to each failure message of this pass, since the expectations below
    // do not print it themselves.
    SCOPED_TRACE(p.name);
    QWidget* control = w->Control(QLatin1String(p.name));
    // ASSERT rather than EXPECT, because the lines below use the pointer. A failure here leaves
    // the test at once, and the rows after it are not checked.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(TabOf(w, control), p.tab);
    // mapTo needs Content() to be an ancestor of the control. It adds up the offsets of the
    // parents in between, so controls on a page and on the window itself are measured from the
    // same corner.
    const QPoint at = control->mapTo(w->Content(), QPoint(0, 0));
    EXPECT_EQ(QRect(at, control->size()), QRect(p.left, p.top, p.width, p.height));
    EXPECT_EQ(CaptionOf(control), QString::fromUtf8(p.caption));
    // isVisible() would be false for everything on the pages that are not selected. isHidden()
    // tells only whether the control itself was hidden, so one pass can check all nine tabs.
    EXPECT_EQ(!control->isHidden(), p.shown);
    EXPECT_EQ(control->isEnabled(), p.enabled);
    // Each comparison has a QByteArray on one side, so the characters are compared and not the
    // addresses of two char pointers. Rectangles, the icon and the separators carry no text, so
    // their font is not checked.
    if (control->metaObject()->className() != QByteArray("RectangleControl") && p.name != QByteArray("CautionIcon") &&
        !QByteArray(p.name).startsWith("Separator")) {
      // QFont::pixelSize() returns -1 when the size was set in points. The two controls named here
      // are expected to have such a font, and the others a font of exactly 12 pixels.
      EXPECT_EQ(control->font().pixelSize(),
                p.name == QByteArray("view_fontColorInverse") || p.name == QByteArray("other_lyricsReplacementRules")
                    ? -1
                    : 12);
    }
  }
  // In the order of the table's tab numbers, from 0 for the first caption to 8 for the last.
  // Moving a tab means changing both this list and the tab column of the rows.
  const QStringList captions{U("表示"),   U("保存"), U("印刷"), U("Music"), U("iPod"),
                             U("コピー"), U("接続"), U("検索"), U("その他")};
  // The bound equals the number of entries in the list above, so the index stays inside it.
  for (qint64 tab = 0; tab < 9; ++tab) EXPECT_EQ(w->PrefsTab()->Caption(tab), captions[tab]);
}

// Text is measured in the fonts the running machine really supplies, so the outcome can differ
// between machines with different fonts.
TEST_F(PrefsLayoutTest, NoCaptionIsClippedAndEachTabIsPictured) {
  winPrefs* w = Open();
  ASSERT_NE(w, nullptr);
  for (const Placed& p : kControls) {
    QWidget* control = w->Control(QLatin1String(p.name));
    const QString caption = CaptionOf(control);
    // Without a caption there is nothing to measure.
    if (caption.isEmpty() || qobject_cast<QLineEdit*>(control)) continue;
    // The control's own font is used, since not all of them share one size.
    const QFontMetrics metrics(control->font());
    int needed = 0;
    // A caption with line breaks needs only the width of its widest line. The label with
    // "Quavero：" above "(Web)" is measured line by line, not as one long text.
    for (const QString& line : caption.split(QLatin1Char('\n'))) needed = qMax(needed, metrics.horizontalAdvance(line));
    // A check box also needs room for its indicator and a gap of 4 pixels. With an indicator of 13
    // pixels, a caption of 100 pixels needs 117. Other buttons are measured by their text alone.
    if (qobject_cast<QCheckBox*>(control)) needed += control->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
    const auto* label = qobject_cast<QLabel*>(control);
    // A wrapping label breaks its text by itself, so a text wider than the label is no sign of
    // clipping. What can run out is height, so the height needed at the present width is compared
    // with the height it has.
    if (label && label->wordWrap()) {
      EXPECT_LE(label->heightForWidth(control->width()), control->height()) << p.name;
    } else {
      EXPECT_LE(needed, control->width()) << p.name;
    }
  }
  // The temporary folder is used only when the variable is not set at all.
  const QString out = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath());
  // Saving a picture does not create missing folders, so the folder has to exist first. mkpath
  // also succeeds when it is already there.
  QDir().mkpath(out);
  for (qint64 tab = 0; tab < 9; ++tab) {
    w->PrefsTab()->SetValue(tab);
    // Lets the events posted by the change of page run, so that the picture shows the new page
    // laid out.
    QCoreApplication::processEvents();
    // Checks only that the picture could be written, not what it shows. The files are
    // prefs-tab-0.png to prefs-tab-8.png, the suffix selects the format, and a later run into the
    // same folder replaces them.
    EXPECT_TRUE(w->grab().save(QDir(out).filePath(QStringLiteral("prefs-tab-%1.png").arg(tab))));
  }
}

}  // namespace

namespace {

// The controls that Tab visits, in order, from the first until the chain leaves the set.
QStringList FocusOrder(QWidget* first, const QSet<QString>& among) {
  QStringList order;
  // The focus chain is a ring that leads back to its start, so the walk ends when as many names
  // are collected as the set holds. Each name must therefore belong to a control in the same
  // window as the first. Widgets outside the set, such as labels, are passed over, so the result
  // gives the relative order and not direct neighbours.
  for (QWidget* w = first; w && order.size() < among.size(); w = w->nextInFocusChain())
    if (among.contains(w->objectName()) && !order.contains(w->objectName())) order << w->objectName();
  return order;
}

// Compares whole lists, so a wrong order shows up as a difference. Each walk starts at the control
// expected first.
TEST_F(PrefsLayoutTest, TabVisitsEachPageInItsDesignedOrder) {
  winPrefs* w = Open();
  // Row by row as the fields stand on the page: top and left share the upper line at 62, bottom
  // and right the lower one at 91.
  const QStringList print{"print_marginTop",    "print_marginLeft",          "print_marginBottom", "print_marginRight",
                          "print_inTwoColumns", "print_spaceBetweenColumns", "print_showSettings", "print_autoExec"};
  EXPECT_EQ(FocusOrder(w->print_marginTop(), QSet<QString>(print.begin(), print.end())), print);
  // Downwards on the page, at 378, 408 and 435.
  const QStringList skips{"itunes_pauseBeforeApply", "itunes_nextTrackIfNoSearchResults",
                          "itunes_nextTrackIfAutoDetectFailed"};
  EXPECT_EQ(FocusOrder(w->itunes_pauseBeforeApply(), QSet<QString>(skips.begin(), skips.end())), skips);
  // OK comes before Cancel although Cancel stands to its left, at 368 against 480. The parentheses
  // around the expected list keep the macro from taking its comma for one between arguments.
  EXPECT_EQ(FocusOrder(w->BtnOK(), {"BtnOK", "BtnCancel"}), (QStringList{"BtnOK", "BtnCancel"}));
  // The icon is a picture only, so neither Tab nor a click may give it the focus.
  EXPECT_EQ(w->CautionIcon()->focusPolicy(), Qt::NoFocus);
}

}  // namespace
