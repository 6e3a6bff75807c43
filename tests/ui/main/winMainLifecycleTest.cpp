// The main window's life: where it opens, what it stores as it closes, the close question, the Close
// command, activation and the enabling of the window's menu commands.

#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <memory>

#include "MainWindowFixture.h"
#include "controls/RectangleControl.h"
#include "ui/menus/QVMenu.h"

namespace mainwindowtest {
namespace {

// Runs the main window through whole lives: preferences are set or loaded, winMain::instance()
// builds the window from them, and closing writes the place and size back to modPrefs. The fixture
// supplies the shared state the checks read: dialogs answers and records questions, and quits
// counts the requests to quit. An expected question has to be announced with dialogs.Expect before
// the step that raises it. The menu tests first put a small bar on the window with MenuBarFor and
// then call the window's events directly.
TEST_F(MainWindowTest, OpensWhereThePreferencesSay) {
  struct Case {
    qint64 x, y, w, h;
    QPoint at;
    QSize size;
  };
  // The window holds the menu bar and the toolbar above its content; the toolbar is as tall as its
  // captions need in the desktop's font.
  std::unique_ptr<QMenuBar> bar(QVMenu::instance()->NewBar());
  // The toolbar can only be measured on a live window, so one is made here just for its height.
  const int toolbar = winMain::instance()->mainToolbar()->sizeHint().height();
  // That window was placed from the preferences as they stood before the cases. It must be gone
  // before the loop, or the first case would get it back from instance() instead of a newly placed
  // one.
  delete winMain::existing();
  // If the toolbar wants 50 pixels and the menu bar 22, chrome is 72 and the smallest height
  // expected below is 372.
  const int chrome = toolbar + bar->sizeHint().height();
  const Case cases[] = {
      // First start: the design size at the stored default place.
      {200, 200, 0, 0, QPoint(200, 200), QSize(400, 300 + chrome)},
      {640, 480, 700, 500, QPoint(640, 480), QSize(700, 500)},
      // A place no screen can show (a screen that is gone) is not taken; the size is.
      {5000, 5000, 700, 500, QPoint(100, 100), QSize(700, 500)},
      // Under the desktop's top panel: outside the usable area.
      {200, 10, 700, 500, QPoint(100, 100), QSize(700, 500)},
      // No larger than the screen's usable area (1920 x 1050), and never below the window's minimum.
      {200, 200, 40000, 10, QPoint(200, 200), QSize(1920, 300 + chrome)},
      {5000, 5000, 4294967297, 4294967297, QPoint(100, 100), QSize(1920, 1050)},
  };
  for (const Case& c : cases) {
    // The four values must be in place before instance() is called, because the window takes them
    // up as it is built.
    modPrefs::system_winMainX = c.x;
    modPrefs::system_winMainY = c.y;
    modPrefs::system_winMainW = c.w;
    modPrefs::system_winMainH = c.h;
    winMain* w = winMain::instance();
    EXPECT_EQ(w->pos(), c.at) << c.x << ',' << c.y;
    EXPECT_EQ(w->size(), c.size) << c.w << 'x' << c.h;
    EXPECT_FALSE(w->isVisible());
    // Without this the next round would be handed the same window, still at this case's place and
    // size.
    delete w;
  }
}

TEST_F(MainWindowTest, AHugeSizeInThePreferencesFileIsNotKept) {
  const QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("preferences.quavero"));
  // Saving first gives a complete, valid file, so that only the two size entries need to be
  // altered in its text.
  ASSERT_TRUE(modPrefs::SavePrefs(file));
  QFile prefs(file);
  ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(prefs.readAll());
  prefs.close();
  // The replacement relies on the file's form, name, tab, value, and on both sizes still being 0
  // when saved. With another stored value the text would stay unchanged.
  text.replace(QStringLiteral("system_winMainW\t0"), QStringLiteral("system_winMainW\t40000"));
  text.replace(QStringLiteral("system_winMainH\t0"), QStringLiteral("system_winMainH\t4294967297"));
  ASSERT_TRUE(prefs.open(QIODevice::WriteOnly | QIODevice::Truncate));
  prefs.write(text.toUtf8());
  prefs.close();
  ASSERT_TRUE(modPrefs::LoadPrefs(file));
  // Proves that the edit took and that loading keeps the number as written: 4294967297 is 2^32 + 1
  // and would read as 1 if cut to 32 bits. The limit is applied by the window, not by the load.
  ASSERT_EQ(modPrefs::system_winMainH, 4294967297);

  winMain* w = winMain::instance();
  w->show();
  EXPECT_EQ(w->size(), QSize(1920, 1050));
  w->close();
  ASSERT_TRUE(modPrefs::SavePrefs(file));
  ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
  text = QString::fromUtf8(prefs.readAll());
  // The newlines on both sides make this match a whole line, so an entry such as 19200 would not
  // pass.
  EXPECT_TRUE(text.contains(QStringLiteral("\nsystem_winMainW\t1920\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nsystem_winMainH\t1050\n")));
}

TEST_F(MainWindowTest, ClosingStoresThePlaceAndSizeAndQuits) {
  winMain* w = winMain::instance();
  w->show();
  w->move(300, 250);
  w->resize(520, 430);
  EXPECT_TRUE(w->close());
  EXPECT_EQ(modPrefs::system_winMainX, 300);
  EXPECT_EQ(modPrefs::system_winMainY, 250);
  EXPECT_EQ(modPrefs::system_winMainW, 520);
  EXPECT_EQ(modPrefs::system_winMainH, 430);
  EXPECT_EQ(quits, 1);
  // Nothing is waiting for download here, so closing asks no question.
  EXPECT_TRUE(dialogs.Shown().isEmpty());
}

TEST_F(MainWindowTest, AWindowClosedWithItsToolbarHiddenReopensAsItWasInTheNextRun) {
  winMain* w = winMain::instance();
  w->show();
  w->mainToolbar()->hide();  // as the preferences do after the window opened
  w->move(320, 240);
  w->resize(480, 400);
  // Measured with the toolbar hidden, so it shows how much of the 480 x 400 window is left to the
  // content. The second run must arrive at the same split.
  const QSize content = w->Content()->size();
  w->close();
  delete w;
  // Through the preferences file, as from one run to the next.
  const QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("preferences.quavero"));
  ASSERT_TRUE(modPrefs::SavePrefs(file));
  // Wipes the values still in memory, so that what the second window uses can only have come from
  // the file.
  modPrefs::ResetToStaticDefaults();
  ASSERT_TRUE(modPrefs::LoadPrefs(file));

  w = winMain::instance();
  w->show();
  w->mainToolbar()->hide();
  // Lets the layout settle after the toolbar is hidden, before the sizes are compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(w->pos(), QPoint(320, 240));
  EXPECT_EQ(w->size(), QSize(480, 400));
  EXPECT_EQ(w->Content()->size(), content);
}

TEST_F(MainWindowTest, ClosingWithDownloadsWaitingAsksFirst) {
  winMain* w = winMain::instance();
  // With the processor stopped, the page added below stays in the queue and is there to be asked
  // about.
  w->QueueProcessor()->stop();
  w->show();
  w->AddQueue(kKnownPage);

  // The second argument is the button the script presses. This first answer refuses, so the
  // window, its queue and the quit count must be untouched.
  dialogs.Expect(U("本当にQuaveroを終了しますか？"), U("終了しない"));
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->PendingDownloads(), QStringList{kKnownPage});
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(dialogs.Shown().at(0).explanation, U("まだダウンロードしていない歌詞が残っています。"));
  EXPECT_EQ(dialogs.Shown().at(0).title, U("終了の確認"));

  dialogs.Expect(U("本当にQuaveroを終了しますか？"), U("終了する"));
  // Moving between the two attempts shows that the stored place is the one at the accepted close:
  // 310, not where the window stood when the first was refused.
  w->move(310, 220);
  EXPECT_TRUE(w->close());
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(modPrefs::system_winMainX, 310);
}

TEST_F(MainWindowTest, QuittingTheApplicationNeverAsks) {
  winMain* w = winMain::instance();
  w->QueueProcessor()->stop();
  w->show();
  w->AddQueue(kKnownPage);
  // The same waiting page as in the test before, but no question is announced, as none may appear.
  // The size is still stored and the quit still counted.
  w->CloseForQuit();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(dialogs.Shown().isEmpty());
  EXPECT_EQ(modPrefs::system_winMainW, w->width());
}

TEST_F(MainWindowTest, TheCloseCommandAsksEveryTime) {
  winMain* w = winMain::instance();
  w->show();
  // Nothing is queued here, yet the command asks, and with a different question from the one for
  // waiting downloads.
  dialogs.Expect(U("Quaveroを終了しますか？"), U("終了しない"));
  EXPECT_FALSE(w->_FileClose_Action());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(dialogs.Shown().at(0).explanation, U("メイン画面を閉じると、アプリケーションが終了します。"));

  dialogs.Expect(U("Quaveroを終了しますか？"), U("終了する"));
  EXPECT_TRUE(w->RunMenuHandler(QStringLiteral("FileClose")));
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(quits, 1);
  // Two questions for two uses of the command: the close that follows the accepted answer adds
  // none of its own.
  EXPECT_EQ(dialogs.Shown().size(), 2);
}

// A menu bar with the items the window looks up, named as the menus name them.
QMenuBar* MenuBarFor(winMain* w) {
  // Made without a parent; setMenuBar below hands it to the window, which then owns it.
  auto* bar = new QMenuBar;
  QMenu* lyrics = bar->addMenu(QStringLiteral("Lyrics"));
  lyrics->setObjectName(QStringLiteral("LyricsMenu"));
  const auto item = [](QMenu* menu, const char* name) {
    menu->addAction(QLatin1String(name))->setObjectName(QLatin1String(name));
  };
  item(lyrics, "LyricsCopy");
  QMenu* save = lyrics->addMenu(QStringLiteral("Save"));
  save->setObjectName(QStringLiteral("LyricsSave"));
  for (const char* name : {"LyricsSaveSave", "LyricsSaveSaveAs", "LyricsSaveSaveAsIpod"}) item(save, name);
  for (const char* name : {"LyricsPrintPreview", "LyricsPrint", "LyricsReload", "LyricsStop"}) item(lyrics, name);
  QMenu* player = bar->addMenu(QStringLiteral("Player"));
  player->setObjectName(QStringLiteral("iTunesMenu"));
  item(player, "iTunesApply");
  QMenu* links = bar->addMenu(QStringLiteral("Links"));
  // Both link items carry the same object name and differ only in their data, so LinkMenuGo has to
  // compare the index. Starting at 2 keeps the index apart from the item's position in the menu.
  for (qint64 index : {2, 3}) {
    QAction* go = links->addAction(QStringLiteral("site ") + QString::number(index));
    go->setObjectName(QStringLiteral("LinkMenuGo"));
    go->setData(index);
  }
  w->setMenuBar(bar);
  return bar;
}

TEST_F(MainWindowTest, FindsMenuItemsByNameAndIndex) {
  winMain* w = winMain::instance();
  MenuBarFor(w);
  ASSERT_NE(w->LyricsMenu(), nullptr);
  // The window hands out the menu's action, while the object name sits on the menu itself.
  EXPECT_EQ(w->LyricsMenu()->menu()->objectName(), QStringLiteral("LyricsMenu"));
  EXPECT_EQ(w->LyricsSaveSaveAsIpod()->objectName(), QStringLiteral("LyricsSaveSaveAsIpod"));
  EXPECT_EQ(w->LinkMenuGo(3)->text(), QStringLiteral("site 3"));
  EXPECT_EQ(w->LinkMenuGo(4), nullptr);
  EXPECT_EQ(w->HelpHelp(), nullptr);
  EXPECT_FALSE(w->RunMenuHandler(QStringLiteral("HelpHelp")));
}

TEST_F(MainWindowTest, EnablesItsCommandsByWhatIsShownAndRunning) {
  winMain* w = winMain::instance();
  w->QueueProcessor()->stop();
  MenuBarFor(w);
  // Collects the names in the order of the list below, so the expected lists must keep that order.
  // An item that opens a submenu is reported by the submenu's name, since its own action has none.
  const auto enabled = [&] {
    QStringList on;
    for (QAction* item :
         {w->LyricsCopy(), w->LyricsSave(), w->LyricsSaveSave(), w->LyricsSaveSaveAs(), w->LyricsSaveSaveAsIpod(),
          w->LyricsPrint(), w->LyricsPrintPreview(), w->iTunesApply(), w->LyricsStop(), w->LyricsReload()})
      if (item->isEnabled()) on.append(item->menu() ? item->menu()->objectName() : item->objectName());
    return on;
  };
  const QStringList outputs{"LyricsCopy",           "LyricsSave",  "LyricsSaveSave",     "LyricsSaveSaveAs",
                            "LyricsSaveSaveAsIpod", "LyricsPrint", "LyricsPrintPreview", "iTunesApply"};
  // The items do not follow the state by themselves in this test, so the event is called again
  // after each change.
  w->Event_EnableMenuItems();
  EXPECT_EQ(enabled(), QStringList());

  w->LastURL = kKnownPage;  // a download that ended without lyrics
  w->Event_EnableMenuItems();
  EXPECT_EQ(enabled(), QStringList{"LyricsReload"});

  // Cleared so that the address from the step before cannot be what enables LyricsReload once a
  // record is shown.
  w->LastURL.clear();
  ShowRecord(w, U("歌"), U("歌手"), U("歌詞"));
  w->Event_EnableMenuItems();
  EXPECT_EQ(enabled(), outputs + QStringList{"LyricsReload"});
}

TEST_F(MainWindowTest, ActivationMakesItTheCurrentWindowAndColoursThePanel) {
  winMain* w = winMain::instance();
  MenuBarFor(w);
  w->LyricsMenu()->setVisible(false);  // as the search window leaves it
  RectangleControl* panel = w->SearchRecommendationPanel();
  const QPalette light = QApplication::palette();

  QPalette dark = light;
  dark.setColor(QPalette::Window, QColor(30, 30, 30));
  QApplication::setPalette(dark);
  EXPECT_EQ(panel->FillColor(), RectangleControl::Color(241, 245, 250));  // not before the next activation
  // Called directly here, without showing the window; the second half reaches the same result
  // through a real activation.
  w->Event_Activate();
  EXPECT_EQ(App::CurrentWindow, w);
  EXPECT_TRUE(w->LyricsMenu()->isVisible());
  EXPECT_FALSE(w->LyricsPrintPreview()->isVisible());
  EXPECT_EQ(panel->FillColor(), RectangleControl::Color(13, 13, 12, 51));
  EXPECT_EQ(panel->TopLeftColor(), RectangleControl::Color(13, 13, 12, 255));
  EXPECT_EQ(panel->BottomRightColor(), RectangleControl::Color(13, 13, 12, 255));

  // The palette belongs to the whole application, so this also puts it back for the tests that
  // follow.
  QApplication::setPalette(light);
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  EXPECT_EQ(panel->FillColor(), RectangleControl::Color(241, 245, 250));
  EXPECT_EQ(panel->BottomRightColor(), RectangleControl::Color(241, 245, 250));
}

}  // namespace
}  // namespace mainwindowtest
