// The window's own settings menu, on its background and on the keyword rows' captions: thirteen
// search and cooperation options, each a check mark over its preference.

#include <QContextMenuEvent>
#include <QMenu>

#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "ui/search/winSearch.h"
#include "util/DebugLog.h"

namespace {

struct Option {
  const char* name;
  const char* caption;
  bool* preference;
  bool forgetsTrack;  // the cooperation timer handles the playing track anew
};

QList<Option> Options() {
  using namespace modPrefs;
  return {{"sNewSongsFirst", "新曲を優先表示", &search_newSongsFirst, false},
          {"sAutoSelectMaxRank", "ランク付けが★の検索結果を自動的に確定", &search_autoSelectMaxRank, false},
          {"sAutoDetect", "検索結果が1つだけの場合は自動でダウンロード", &search_autoDetect, false},
          {"sAutoCancelFilter", "検索の開始時にフィルタを解除", &search_autoCancelFilter, false},
          {"lNoGuitarCode", "コード譜の検索結果を表示しない", &search_noGuitarCode, false},
          {"iAutoExecSync", "ダウンロードした歌詞を自動で適用", &itunes_autoExecSync, false},
          {"iSkipSongsWithLyrics", "歌詞を設定済みの曲は検索しない", &itunes_skipSongsWithLyrics, true},
          {"iSkipUnsupportedSongs", "歌詞を設定できない曲は検索しない", &itunes_skipUnsupportedSongs, true},
          {"iShowLyricsInMainWindow", "設定されている歌詞をメイン画面に表示", &itunes_showLyricsInMainWindow, false},
          {"iDisconnectBeforeQuitting", "Quaveroの終了時に連携を自動解除", &itunes_disconnectBeforeQuitting, false},
          {"iSearchPreprocess", "曲名を検索キーワードとして最適化", &itunes_searchPreprocess, true},
          {"i2SkipNoResults", "検索結果が0件の場合はスキップする", &itunes_nextTrackIfNoSearchResults, false},
          {"i2SkipDetectFailed", "検索結果を自動確定できなかった場合はスキップする",
           &itunes_nextTrackIfAutoDetectFailed, false}};
}

void Heading(QMenu* menu, const QString& caption) {
  menu->addAction(caption)->setEnabled(false);
}

}  // namespace

void winSearch::Event_ConstructContextualMenu(QMenu* base) {
  const QList<Option> options = Options();
  const auto add = [&](int from, int to) {
    for (int i = from; i <= to; ++i) {
      QAction* item = base->addAction(QString::fromUtf8(options[i].caption));
      item->setObjectName(QLatin1String(options[i].name));
      item->setCheckable(true);
      item->setChecked(*options[i].preference);
    }
  };
  Heading(base, QStringLiteral("検索時の動作"));
  add(0, 3);
  base->addSeparator();
  Heading(base, QStringLiteral("Quavero (Web)"));
  add(4, 4);
  base->addSeparator();
  Heading(base, modiTunes::ProductName() + QStringLiteral(" 連携時の動作"));
  add(5, 10);
  base->addSeparator();
  Heading(base, modiTunes::ProductName() + QStringLiteral(" 連続モード"));
  add(11, 12);
}

void winSearch::Event_ContextualMenuAction(QAction* item) {
  const QString name = item ? item->objectName() : QString();
  for (const Option& option : Options()) {
    if (name != QLatin1String(option.name)) continue;
    // The opposite of the mark as it was shown.
    *option.preference = !item->isChecked();
    if (option.forgetsTrack) LastiTunesData.clear();
    return;
  }
  DebugLog::Event(QStringLiteral("Error"), QStringLiteral("BUG: Unexpected contextual menu item name ") + name +
                                               QStringLiteral(" in winSearch"));
}

void winSearch::contextMenuEvent(QContextMenuEvent* e) {
  QMenu menu(this);
  Event_ConstructContextualMenu(&menu);
  if (QAction* chosen = menu.exec(e->globalPos())) {
    // A checkable entry has flipped its mark on the way: the action reads the mark as it was shown.
    chosen->setChecked(!chosen->isChecked());
    Event_ContextualMenuAction(chosen);
  }
}
