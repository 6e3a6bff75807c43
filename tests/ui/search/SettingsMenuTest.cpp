// The search window's settings menu.

#include "SearchWindowFixture.h"
#include "controls/ContextMenuDriver.h"
#include "controls/QVSearchField.h"

namespace searchwindowtest {
namespace {

TEST_F(SearchWindowTest, TheSettingsMenuFlipsItsOptionsOnTheBackgroundAndTheRowCaptions) {
  ShowActive(window->SearchBtn());
  // Defaults: these are ticked, the others not.
  const QList<MenuItemSeen> seen =
      ContextClick(window->PredicateArtist(), QPoint(20, 10), QStringLiteral("iSearchPreprocess"));
  QStringList ticked, names;
  QMenu probe;
  window->Event_ConstructContextualMenu(&probe);
  for (QAction* a : probe.actions()) {
    if (a->isChecked()) ticked << a->objectName();
    if (!a->objectName().isEmpty()) names << a->objectName();
  }
  EXPECT_EQ(names.size(), 13);
  EXPECT_EQ(seen.size(), 20);
  EXPECT_TRUE(modPrefs::itunes_searchPreprocess);  // chosen on the caption of the artist row
  EXPECT_EQ(ticked,
            QStringList({U("sAutoSelectMaxRank"), U("sAutoDetect"), U("iAutoExecSync"), U("iSkipSongsWithLyrics"),
                         U("iSkipUnsupportedSongs"), U("iShowLyricsInMainWindow"), U("iDisconnectBeforeQuitting"),
                         U("iSearchPreprocess"), U("i2SkipNoResults"), U("i2SkipDetectFailed")}));
  // Both player headings join the player's name with one blank.
  EXPECT_EQ(probe.actions()[9]->text(), modiTunes::ProductName() + U(" 連携時の動作"));
  EXPECT_EQ(probe.actions()[17]->text(), modiTunes::ProductName() + U(" 連続モード"));

  // Choosing it again on the background flips it back; it makes the player's track new again.
  window->LastiTunesData = QStringLiteral("key");
  ContextClick(window->centralWidget(), QPoint(450, 120), QStringLiteral("iSearchPreprocess"));
  EXPECT_FALSE(modPrefs::itunes_searchPreprocess);
  EXPECT_TRUE(window->LastiTunesData.isEmpty());
  window->LastiTunesData = QStringLiteral("key");
  ContextClick(window->centralWidget(), QPoint(450, 120), QStringLiteral("iShowLyricsInMainWindow"));
  EXPECT_FALSE(modPrefs::itunes_showLyricsInMainWindow);
  EXPECT_EQ(window->LastiTunesData, QStringLiteral("key"));

  // Inside a keyword field the field's own menu applies, never this one.
  const QPoint inField = window->FieldArtist()->geometry().center();
  const QList<MenuItemSeen> field = ContextClick(window->PredicateArtist(), inField, QString());
  for (const MenuItemSeen& item : field) EXPECT_NE(item.name, QStringLiteral("sNewSongsFirst"));
  // The field's rectangle counts its far edges too: a contextual click on the pixel column just right of
  // the field or on the row just below it opens no settings menu.
  const auto settingsMenu = [this](QPoint at) {
    bool found = false;
    for (const MenuItemSeen& item : ContextClick(window->PredicateArtist(), at, QString()))
      found |= item.name == QStringLiteral("sNewSongsFirst");
    QCoreApplication::processEvents();  // the driver's wait for a menu ends here when none opened
    return found;
  };
  const QRect f = window->FieldArtist()->geometry();
  EXPECT_FALSE(settingsMenu(QPoint(f.x() + f.width(), f.center().y())));
  EXPECT_FALSE(settingsMenu(QPoint(f.center().x(), f.y() + f.height())));
  QAction unknown;
  unknown.setObjectName(QStringLiteral("nothing"));
  window->Event_ContextualMenuAction(&unknown);
  EXPECT_TRUE(
      App::DebugEventBuffer.contains(U("Error: BUG: Unexpected contextual menu item name nothing in winSearch")));
}

}  // namespace
}  // namespace searchwindowtest
