// The lyrics view's events: the search recommendation panel laid along the view's bottom edge for a
// song shown without lyrics, the floating lyrics window that follows the view, and the view's
// contextual menu.

#include <QAction>
#include <QCheckBox>
#include <QMenu>

#include "controls/ControlLocks.h"
#include "controls/LyricsField.h"
#include "controls/RectangleControl.h"
#include "controls/modTextEdit.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "search/SearchWindowLink.h"
#include "ui/main/winFloatingLyrics.h"
#include "ui/main/winMain.h"
#include "util/modMsg.h"

namespace {

// Every condition must hold. A search window has to exist because the panel's button hands the
// song to it, and a title is required while a missing artist is accepted.
bool PanelWanted(const Lyrics& record) {
  if (!modPrefs::other_showSearchRecommendationPanel) return false;
  if (!modiTunes::CooperationToggleOn()) return false;
  const SearchWindowLink* search = SearchWindowLink::Instance();
  if (!search) return false;
  if (search->CooperationSearches()) return false;
  if (record.Title.isEmpty()) return false;
  return record.LyricsText.isEmpty();
}

}  // namespace

// Sets the panel's visibility both ways, so a panel left from the previous song goes when the new
// one has lyrics.
void winMain::MainLyrics_ShowLyrics() {
  RectangleControl* panel = SearchRecommendationPanel();
  const QRect view = MainLyrics()->geometry();
  const int height = panel->height();
  // The panel's bottom edge meets the view's: a view at top 40 and 300 high with a panel 30 high
  // puts the panel at 40 + 300 - 30 = 310.
  locks_->Move(panel, QRect(view.left() + 1, view.top() + view.height() - height, view.width(), height));
  panel->setVisible(PanelWanted(*MainLyrics()->LyricsData));
  winFloatingLyrics::instance()->ShowLyrics();
}

void winMain::SearchRecommendationExecute_Action() {
  // Without a search window there is nothing to search in; the panel still goes.
  if (SearchWindowLink* search = SearchWindowLink::Instance()) {
    const Lyrics& record = *MainLyrics()->LyricsData;
    const auto keyword = [&](const QString& text) {
      return modPrefs::itunes_searchPreprocess ? search->SearchOptimization(text) : text;
    };
    search->SetTitleField(keyword(record.Title));
    search->SetArtistField(keyword(record.Artist));
    // Both fields are filled before the button is pushed, so that the search runs on this song and
    // not on what the fields held earlier.
    search->PushSearchButton();
    search->Show();
  }
  SearchRecommendationPanel()->hide();
}

// Changes no preference, so the next song without lyrics can bring the panel back.
void winMain::SearchRecommendationHide_Action() {
  SearchRecommendationPanel()->hide();
}

// The box means the opposite of the preference, hence the negation. PanelWanted reads the
// preference at the next showing; this handler doesn't hide the panel itself. Clearing the box
// turns the preference on again without a message.
void winMain::SearchRecommendationNeverShow_Action() {
  const bool never = SearchRecommendationNeverShow()->isChecked();
  modPrefs::other_showSearchRecommendationPanel = !never;
  if (never)
    modMsg::SimpleNotification(
        QStringLiteral("検索パネルを表示しないように設定しました。"),
        QStringLiteral(
            "再度表示させるには、環境設定の“その他”タブで“検索パネルを再表示する”ボタンをクリックしてください。"));
}

bool winMain::MainLyrics_ConstructContextualMenu(QMenu* base) {
  modTextEdit::HandleConstructContextualMenu(MainLyrics(), base);
  base->addSeparator();
  QAction* floating = base->addAction(QStringLiteral("フローティングウィンドウを表示"));
  // MainLyrics_ContextualMenuAction recognises the item by this name, not by its caption, so the
  // two must change together.
  floating->setObjectName(QStringLiteral("ShowFloatingWindow"));
  floating->setEnabled(true);
  return true;
}

// The text commands get the first try. A null item gives an empty name, which can't match the
// floating window's item.
bool winMain::MainLyrics_ContextualMenuAction(QAction* item) {
  const QString name = item ? item->objectName() : QString();
  if (modTextEdit::HandleContextualMenuAction(MainLyrics(), name)) return true;
  if (name.compare(QLatin1String("ShowFloatingWindow"), Qt::CaseInsensitive) == 0) {
    winFloatingLyrics* floating = winFloatingLyrics::instance();
    floating->show();
    // Showing does nothing for a window already visible behind others; raising brings it forward.
    floating->raise();
  }
  return true;
}

void winMain::MainLyrics_TextChange() {}
