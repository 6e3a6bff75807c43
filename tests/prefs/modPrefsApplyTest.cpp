// Applying the preferences to the running main window and the Search menu, through the change notice
// that PostProcess raises.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>

#include "app/App.h"
#include "controls/LyricsField.h"
#include "prefs/PrefsNotice.h"
#include "prefs/modPrefs.h"
#include "sites/Lyrics.h"
#include "support/DialogScript.h"
#include "support/FreshState.h"
#include "support/QtGTest.h"
#include "ui/main/winMain.h"
#include "util/NilObjectException.h"

namespace {

// The tests share the program's one main window and look at its lyrics view. Each sets static
// preferences, raises the notice through PostProcess and reads the effect off the widgets, so
// whatever a test leaves on the window has to be undone in TearDown.
class ApplyPrefsTest : public ::testing::Test {
 protected:
  // The preferences are reset before the window is asked for, so a window first made here starts
  // from the defaults and not from the last test's values.
  void SetUp() override {
    testsupport::ResetPrefsAndLog();
    view_ = winMain::instance()->MainLyrics();
  }
  // The window outlives the test, so its record is emptied and its fixed-width flag cleared. The
  // menu bar pointer goes too, because the menu test points it at a bar on its own stack, which is
  // gone by now.
  void TearDown() override {
    view_->LyricsData->Reset();
    view_->LyricsData->FixedWidth = false;
    App::MenuBar = nullptr;
    modPrefs::ResetToStaticDefaults();
  }

  // Shows a record, as a finished download does, then applies the preferences.
  void Show(bool fixedWidth) {
    Lyrics& record = *view_->LyricsData;
    record.Reset();
    record.Title = QStringLiteral("Title");
    record.LyricsText = QStringLiteral("line one\nline two");
    record.FixedWidth = fixedWidth;
    record.Ready = true;
    // The record is shown first, so that the notice finds this text in the view and formats it.
    view_->ShowLyrics();
    modPrefs::PostProcess();
  }
  // Read from the end of the text, so formatting that stopped short of the last line would show.
  Qt::Alignment Alignment() const { return view_->document()->lastBlock().blockFormat().alignment(); }

  // Belongs to the main window. A test that deletes the window must point this at the new view,
  // because TearDown uses it.
  LyricsField* view_ = nullptr;
};

TEST_F(ApplyPrefsTest, AChordSheetTakesTheFixedWidthFontAndTheNextRecordTheChosenOne) {
  modPrefs::view_centering = true;
  modPrefs::view_fontSize = 15;
  // This and the icon kind below are values the notice corrects: after it, saving as HTML is off
  // again and icon kind 0 has become 1.
  modPrefs::save_asHtml = true;
  modPrefs::view_toolbarIconKind = 0;
  Show(true);
  EXPECT_EQ(view_->TextFont(), App::DefaultFontFixedWidth());
  // Centring is on, yet a fixed-width record stays at the leading edge, where its columns keep
  // their places. The chosen size of 15 applies to it all the same.
  EXPECT_EQ(Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeading);
  EXPECT_EQ(view_->TextSize(), 15);
  EXPECT_FALSE(modPrefs::save_asHtml);
  EXPECT_EQ(modPrefs::view_toolbarIconKind, 1);

  Show(false);
  EXPECT_EQ(view_->TextFont(), modPrefs::view_font);
  EXPECT_EQ(Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  // No new record is shown this time: the notice alone has to realign the text already in the
  // view.
  modPrefs::view_centering = false;
  modPrefs::PostProcess();
  EXPECT_EQ(Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeading);
}

TEST_F(ApplyPrefsTest, ANoticeThatChangesNothingTheViewShowsLeavesItsTextAloneAndAChangeIsShown) {
  modPrefs::view_centering = true;
  Show(false);
  qint64 heard = 0;
  // The listener proves that the notice really went round, so zero edits cannot simply mean that
  // nothing happened.
  modPrefs::Subscribe(QStringLiteral("test listener"), [&] { ++heard; });
  // Attached after Show, so filling the view is not counted. The signal also fires for pure format
  // changes, which is how a needless realignment would be caught.
  QSignalSpy edits(view_->document(), &QTextDocument::contentsChange);
  modPrefs::PostProcess();
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(edits.count(), 0);

  modPrefs::view_centering = false;
  modPrefs::PostProcess();
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeading);
  EXPECT_GT(edits.count(), 0);
  // An empty function unsubscribes. It must happen before the test returns, because the listener
  // refers to the local counter.
  modPrefs::Subscribe(QStringLiteral("test listener"), {});
}

TEST_F(ApplyPrefsTest, TheColourFollowsTheAppearance) {
  modPrefs::PostProcess();
  EXPECT_EQ(view_->palette().color(QPalette::Text), QColor(51, 51, 51));
  const QPalette light = QGuiApplication::palette();
  QPalette dark = light;
  // Only the window colour is darkened, so the change of text colour from 51 to 204 can come from
  // nothing else.
  dark.setColor(QPalette::Window, QColor(30, 30, 30));
  QGuiApplication::setPalette(dark);
  modPrefs::PostProcess();
  // The palette belongs to the whole application and is put back before the check, so a failure
  // here cannot spill into later tests.
  QGuiApplication::setPalette(light);
  EXPECT_EQ(view_->palette().color(QPalette::Text), QColor(204, 204, 204));
}

TEST_F(ApplyPrefsTest, ReplacementRulesWatchersAndToolbar) {
  winMain* main = winMain::instance();
  modPrefs::other_lyricsReplacementEnabled = true;
  modPrefs::other_urlCopyEnabled = true;
  // Started by hand, so that the notice has a running watcher to stop. The clipboard watcher goes
  // the other way and is started by it.
  main->ExternalWatcher()->start();
  modPrefs::PostProcess();
  EXPECT_NE(view_->ReplacementRunner, nullptr);  // "[]": a runner without rules
  EXPECT_TRUE(main->ClipboardWatcher()->isActive());
  EXPECT_FALSE(main->ClipboardWatcher()->isSingleShot());
  EXPECT_FALSE(main->ExternalWatcher()->isActive());

  // Rules that are not read at all cannot fail.
  modPrefs::other_lyricsReplacementEnabled = false;
  modPrefs::other_lyricsReplacementRules = QStringLiteral("not JSON");
  modPrefs::other_urlCopyEnabled = false;
  modPrefs::PostProcess();
  EXPECT_EQ(view_->ReplacementRunner, nullptr);
  EXPECT_FALSE(main->ClipboardWatcher()->isActive());

  // Unreadable rules are reported and skipped; the rest still applies.
  modPrefs::other_lyricsReplacementEnabled = true;
  // Changed in the same notice as the failing rules, which are still "not JSON" from above. The
  // hidden toolbar then shows that the later steps ran.
  modPrefs::view_toolbarVisible = false;
  {
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"置換ルールの実行中にエラーが発生しました"));
    modPrefs::PostProcess();
  }
  EXPECT_EQ(view_->ReplacementRunner, nullptr);
  // isHidden tells what was asked of the toolbar itself, so the answer holds even when the main
  // window is not on screen.
  EXPECT_TRUE(main->mainToolbar()->isHidden());
  modPrefs::view_toolbarVisible = true;
  // Turned off first, so that the next notice does not read the bad rules again and raise a
  // message no script expects.
  modPrefs::other_lyricsReplacementEnabled = false;
  modPrefs::PostProcess();
  EXPECT_FALSE(main->mainToolbar()->isHidden());
}

TEST_F(ApplyPrefsTest, AMainWindowMadeAfterAnEarlierOneWasClosedIsAppliedToo) {
  // From here until it is set again below, view_ points at a deleted view and must not be used.
  delete winMain::existing();
  modPrefs::view_toolbarVisible = false;
  modPrefs::other_urlCopyEnabled = true;
  modPrefs::view_fontSize = 17;
  modPrefs::PostProcess();
  // existing() is asked rather than instance(), so that the window found is one the notice made
  // and not one made by asking.
  winMain* main = winMain::existing();
  ASSERT_NE(main, nullptr);
  view_ = main->MainLyrics();
  EXPECT_TRUE(main->mainToolbar()->isHidden());
  EXPECT_TRUE(main->ClipboardWatcher()->isActive());
  EXPECT_EQ(view_->TextSize(), 17);
}

TEST_F(ApplyPrefsTest, TheSearchMenuTicksFollowTheSites) {
  QMenuBar bar;
  QMenu* search = bar.addMenu(QStringLiteral("Search"));
  // The indexes are out of order and have gaps, so ticks set by an item's position instead of its
  // Index property would land on the wrong items.
  for (qint64 index : {3, 0, 1, 2, 9}) {
    QAction* item = search->addAction(QString::number(index));
    item->setObjectName(QStringLiteral("SearchSelection"));
    item->setProperty("Index", index);
  }
  App::MenuBar = &bar;
  modPrefs::search_useUtamap = true;
  modPrefs::search_useMirel = true;
  modPrefs::search_useExtraEngine = false;
  modPrefs::PostProcess();
  QStringList ticked;
  for (QAction* item : search->actions())
    if (item->isChecked()) ticked.append(item->text());
  // Two sites are on and two items are ticked; each item's text is its index, so the list names
  // them directly.
  EXPECT_EQ(ticked, (QStringList{QStringLiteral("0"), QStringLiteral("9")}));

  // A menu without one of the items fails as a missing object.
  delete search->actions().at(3);
  // Position 3 held the item with Index 2, since they were added as 3, 0, 1, 2, 9. Deleting an
  // action also takes it out of its menu.
  EXPECT_THROW(modPrefs::PostProcess(), NilObjectException);
}

// Listeners of the test's own, subscribed behind the program's.
class PrefsNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::ResetPrefsAndLog(); }
  // The listeners hold a pointer to this fixture, so they are removed before it is destroyed.
  // Removing a name that a test never subscribed does no harm.
  void TearDown() override {
    for (const QString& name : {kFirst, kSecond, kLate}) modPrefs::Subscribe(name, {});
    modPrefs::ResetToStaticDefaults();
  }
  // Makes a listener that adds its own copy of the text to the shared list, so the list shows the
  // order across all listeners.
  std::function<void()> Record(const QString& what) {
    return [this, what] { heard << what; };
  }

  const QString kFirst = QStringLiteral("first");
  const QString kSecond = QStringLiteral("second");
  const QString kLate = QStringLiteral("late");
  QStringList heard;
};

TEST_F(PrefsNoticeTest, ListenersHearInTheirOrderAndOneSubscribedMeanwhileHearsTheSameNotice) {
  modPrefs::Subscribe(kFirst, Record(QStringLiteral("replaced")));
  modPrefs::Subscribe(kSecond, Record(kSecond));
  // Subscribed again, a listener keeps its place.
  modPrefs::Subscribe(kFirst, [this] {
    heard << kFirst;
    // Subscribed while the notice is under way: the list grows as it is walked, and the newcomer
    // at its end still gets its turn.
    modPrefs::Subscribe(kLate, Record(kLate));
  });
  modPrefs::PostProcess();
  EXPECT_EQ(heard, (QStringList{kFirst, kSecond, kLate}));
  // The program's own listeners come first, in the order of their effects.
  EXPECT_EQ(modPrefs::Subscribers(),
            (QStringList{QStringLiteral("main window"), QStringLiteral("network route"), QStringLiteral("Search menu"),
                         QStringLiteral("search window"), kFirst, kSecond, kLate}));
}

TEST_F(PrefsNoticeTest, ANoticeRaisedWhileOneGoesRoundIsHeardOutFirst) {
  // As the main window's opening does when the first notice creates it.
  bool inner = false;
  modPrefs::Subscribe(kFirst, [this, &inner] {
    heard << kFirst;
    // Without this stop the listener would raise notices without end.
    if (inner) return;
    inner = true;
    modPrefs::PostProcess();
  });
  modPrefs::Subscribe(kSecond, Record(kSecond));
  modPrefs::PostProcess();
  // The outer notice reaches first, which raises the inner one. That runs first and second to its
  // end, and only then does the outer one go on to second.
  EXPECT_EQ(heard, (QStringList{kFirst, kFirst, kSecond, kSecond}));
}

TEST_F(PrefsNoticeTest, AFailureStopsTheNoticeAndReachesTheCallerWithWhatWentBeforeKept) {
  // The notice turns this off before it reaches the test's listeners. It is still off after the
  // exception, so finished steps are not rolled back.
  modPrefs::save_asHtml = true;
  modPrefs::Subscribe(kFirst, [this] {
    heard << kFirst;
    throw NilObjectException(QStringLiteral("first"));
  });
  modPrefs::Subscribe(kSecond, Record(kSecond));
  EXPECT_THROW(modPrefs::PostProcess(), NilObjectException);
  EXPECT_EQ(heard, QStringList{kFirst});
  EXPECT_FALSE(modPrefs::save_asHtml);
  // Unsubscribed, it hears no more.
  modPrefs::Subscribe(kFirst, {});
  heard.clear();
  modPrefs::PostProcess();
  // The failed notice leaves nothing behind that blocks the next: with the thrower gone, second is
  // reached.
  EXPECT_EQ(heard, QStringList{kSecond});
}

}  // namespace
