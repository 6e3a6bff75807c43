// Applying the preferences to the running main window and the Search menu.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>

#include "app/App.h"
#include "controls/LyricsField.h"
#include "prefs/modPrefs.h"
#include "sites/Lyrics.h"
#include "support/DialogScript.h"
#include "support/FreshState.h"
#include "support/QtGTest.h"
#include "ui/main/winMain.h"
#include "util/NilObjectException.h"

namespace {

class ApplyPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetPrefsAndLog();
    view_ = winMain::instance()->MainLyrics();
  }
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
    view_->ShowLyrics();
    modPrefs::PostProcess();
  }
  Qt::Alignment Alignment() const { return view_->document()->lastBlock().blockFormat().alignment(); }

  LyricsField* view_ = nullptr;
};

TEST_F(ApplyPrefsTest, AChordSheetTakesTheFixedWidthFontAndTheNextRecordTheChosenOne) {
  modPrefs::view_centering = true;
  modPrefs::view_fontSize = 15;
  modPrefs::save_asHtml = true;
  modPrefs::view_toolbarIconKind = 0;
  Show(true);
  EXPECT_EQ(view_->TextFont(), App::DefaultFontFixedWidth());
  EXPECT_EQ(Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeading);
  EXPECT_EQ(view_->TextSize(), 15);
  EXPECT_FALSE(modPrefs::save_asHtml);
  EXPECT_EQ(modPrefs::view_toolbarIconKind, 1);

  Show(false);
  EXPECT_EQ(view_->TextFont(), modPrefs::view_font);
  EXPECT_EQ(Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  modPrefs::view_centering = false;
  modPrefs::PostProcess();
  EXPECT_EQ(Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeading);
}

TEST_F(ApplyPrefsTest, TheColourFollowsTheAppearance) {
  modPrefs::PostProcess();
  EXPECT_EQ(view_->palette().color(QPalette::Text), QColor(51, 51, 51));
  const QPalette light = QGuiApplication::palette();
  QPalette dark = light;
  dark.setColor(QPalette::Window, QColor(30, 30, 30));
  QGuiApplication::setPalette(dark);
  modPrefs::PostProcess();
  QGuiApplication::setPalette(light);
  EXPECT_EQ(view_->palette().color(QPalette::Text), QColor(204, 204, 204));
}

TEST_F(ApplyPrefsTest, ReplacementRulesWatchersAndToolbar) {
  winMain* main = winMain::instance();
  modPrefs::other_lyricsReplacementEnabled = true;
  modPrefs::other_urlCopyEnabled = true;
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
  modPrefs::view_toolbarVisible = false;
  {
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"置換ルールの実行中にエラーが発生しました"));
    modPrefs::PostProcess();
  }
  EXPECT_EQ(view_->ReplacementRunner, nullptr);
  EXPECT_TRUE(main->mainToolbar()->isHidden());
  modPrefs::view_toolbarVisible = true;
  modPrefs::other_lyricsReplacementEnabled = false;
  modPrefs::PostProcess();
  EXPECT_FALSE(main->mainToolbar()->isHidden());
}

TEST_F(ApplyPrefsTest, TheSearchMenuTicksFollowTheSites) {
  QMenuBar bar;
  QMenu* search = bar.addMenu(QStringLiteral("Search"));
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
  EXPECT_EQ(ticked, (QStringList{QStringLiteral("0"), QStringLiteral("9")}));

  // A menu without one of the items fails as a missing object.
  delete search->actions().at(3);
  EXPECT_THROW(modPrefs::PostProcess(), NilObjectException);
}

}  // namespace
