// The Search tab: result pages per site, what a search does by itself, the web engine's filter, the
// maker's services that cannot be searched for want of an address, and two hidden options that keep
// their stored values.

#include "search/SearchEngine.h"
#include "ui/prefs/PrefsLayout.h"
#include "ui/prefs/winPrefs.h"

using namespace prefslayout;
using modPrefs::Key;

namespace {

constexpr qint64 kSearch = 7;

const ControlSpec kSearchControls[] = {
    {Key::search_maxPage, Kind::Popup, kSearch, 152, 98, 70, 20, 0, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10", 0},
    {"STSearchMaxPages1", Kind::Label, kSearch, 259, 98, 149, 20, 1, "検索結果の文字サイズ：", kHidden},
    {Key::search_newSongsFirst, Kind::Check, kSearch, 152, 145, 123, 20, 2, "新曲を優先表示", 0},
    {Key::search_autoSelectMaxRank, Kind::Check, kSearch, 152, 177, 262, 20, 3, "ランク付けが★の検索結果を自動的に確定",
     0},
    {Key::search_autoDetect, Kind::Check, kSearch, 152, 209, 296, 20, 4, "検索結果が1つだけの場合は自動でダウンロード",
     0},
    {Key::search_autoCancelFilter, Kind::Check, kSearch, 152, 241, 204, 20, 5, "検索の開始時にフィルタを解除", 0},
    {Key::search_noGuitarCode, Kind::Check, kSearch, 152, 273, 215, 20, 6, "コード譜の検索結果を表示しない", 0},
    {"STSearchSites", Kind::Label, kSearch, 40, 61, 100, 20, 7, "サイト：", 0},
    {"STSearchMaxPages", Kind::Label, kSearch, 40, 98, 100, 20, 8, "最大ページ数：", 0},
    {"Separator12", Kind::Separator, kSearch, 35, 132, 530, 1, 9, "", 0},
    {"STSearchSitesInfo", Kind::Notice, kSearch, 152, 61, 395, 20, 10,
     "検索対象の歌詞サイトは“検索”メニューから選択できます。", 0},
    {Key::search_fontSize, Kind::Combo, kSearch, 420, 98, 100, 20, 1, "8\n9\n10\n11\n12\n14", kHidden},
    {"STSearchSearchBehaviourOpts", Kind::Label, kSearch, 40, 145, 100, 20, 11, "検索時の動作：", 0},
    {"STSearchZelvanoOpts", Kind::Label, kSearch, 40, 272, 100, 37, 12, "Quavero：\n(Web)　　", 0},
    {Key::search_noLyricWiki, Kind::Check, kSearch, 152, 305, 215, 20, 7, "LyricWikiの検索結果を表示しない", kHidden},
    // Filled as the tab is built: the maker's services that have no address.
    {"STSearchUnconfigured", Kind::Notice, kSearch, 152, 337, 395, 40, 13, "", kMultiline},
};

}  // namespace

void winPrefs::BuildSearchTab() {
  BuildAll(this, kSearchControls);
  search_maxPage()->setCurrentIndex(0);
  search_fontSize()->setCurrentIndex(4);
  QStringList unconfigured;
  for (const SearchEngine* engine : SearchEngine::All())
    if (engine->Unconfigured()) unconfigured << engine->Name();
  STSearchUnconfigured()->setText(unconfigured.join(QStringLiteral("、")) +
                                  QStringLiteral(" は未設定のため、検索メニューで選んでも検索しません。"));
  STSearchUnconfigured()->setVisible(!unconfigured.isEmpty());
  OnLostFocus(search_fontSize(), [this] { NormaliseNumberField(search_fontSize()); });
}
