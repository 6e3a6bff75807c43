// The window's frame: the check before OK with its messages, OK applying to the open windows, the
// remembered and the restricted tab, the tutorial's opening, the keys and the font rows.

#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

#include "controls/LyricsField.h"
#include "ui/menus/QVMenu.h"
#include "ui/prefs/PrefsWindowFixture.h"

using namespace prefstest;

namespace {

// Clicks the middle of a tab as a user would, with tabs counted from 0 as in PrefsTab()->Value().
// The rectangle is in the bar's own coordinates, which is what mouseClick expects. A real click is
// needed where a test checks that the tab is remembered or refused.
void ClickTab(winPrefs* w, int tab) {
  auto* bar = w->PrefsTab()->findChild<QTabBar*>();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
}

// Shows the window active, so a field can hold the keyboard focus.
winPrefs* OpenActive() {
  // This calls the application directly, while the fixture's Open goes through the menu command.
  App::ShowPrefs();
  winPrefs* w = winPrefs::existing();
  w->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(w));
  return w;
}

// One row of the OK check: the state of the window and what should come of it. The tab and the
// focus are looked at only when a message is expected, and a null focus means that it isn't
// checked.
struct Fault {
  const char* what;
  bool html;
  bool proxy;
  const char* host;
  const char* port;
  const char* message;  // empty: OK goes through
  qint64 tab;
  const char* focus;
};

// The order of the rows counts: the refused ones come before those OK accepts, because an accepted
// one stores its values and writes the file that the refused ones must not find. Within the check,
// HTML comes before the proxy and the host before the port. Fractions are judged before they are
// cut: -0.5 would otherwise pass as 0 and 65535.5 as 65535.
const Fault kFaults[] = {
    {"html template missing", true, false, "", "80", "HTMLテンプレートが選択されていません。", 1, nullptr},
    {"html before proxy", true, true, "", "-1", "HTMLテンプレートが選択されていません。", 1, nullptr},
    {"host missing", false, true, "", "-1", "プロキシのホストが入力されていません。", 6, "connection_proxyHost"},
    {"port below 0", false, true, "proxy", "-1", "プロキシのポート番号を0未満に設定することはできません。", 6,
     "connection_proxyPort"},
    {"port minus a half", false, true, "proxy", "-0.5", "プロキシのポート番号を0未満に設定することはできません。", 6,
     "connection_proxyPort"},
    {"port above 65535", false, true, "proxy", "65536",
     "プロキシのポート番号を65535より大きい値に設定することはできません。", 6, "connection_proxyPort"},
    {"port 65535 and a half", false, true, "proxy", "65535.5",
     "プロキシのポート番号を65535より大きい値に設定することはできません。", 6, "connection_proxyPort"},
    {"largest port", false, true, "proxy", "65535", "", 0, nullptr},
    {"port 0", false, true, "proxy", "0", "", 0, nullptr},
    {"port of letters", false, true, "proxy", "abc", "", 0, nullptr},
    {"a blank host", false, true, " ", "", "", 0, nullptr},
    {"proxy off checks nothing", false, false, "", "70000", "", 0, nullptr},
};

TEST_F(PrefsWindowTest, OkRefusesEachFaultWithItsMessageAndStaysOpen) {
  for (const Fault& f : kFaults) {
    SCOPED_TRACE(f.what);
    // Starting each row on tab 0 makes the turn to tab 1 or 6 show that OK went to the fault.
    modPrefs::system_lastPrefsTab = 0;
    winPrefs* w = OpenActive();
    w->save_asHtml()->setChecked(f.html);
    w->connection_proxyEnabled()->setChecked(f.proxy);
    w->connection_proxyHost()->setText(QString::fromUtf8(f.host));
    // The text is set without giving the field the focus. If it were typed and left, 65536 would
    // be put back to 80 and OK would have nothing to refuse.
    w->connection_proxyPort()->setText(QString::fromUtf8(f.port));
    const QString message = QString::fromUtf8(f.message);
    if (!message.isEmpty()) dialogs.Expect(message);
    QTest::mouseClick(w->BtnOK(), Qt::LeftButton);
    EXPECT_EQ(dialogs.Pending(), 0);
    if (message.isEmpty()) {
      EXPECT_TRUE(Closed());
      // The text is read as a number and cut to a whole one, so letters and an empty field store
      // 0. With the proxy off even 70000 is stored as it stands.
      EXPECT_EQ(modPrefs::connection_proxyPort, qint64(QString::fromUtf8(f.port).toDouble()));
      continue;
    }
    // Closed also carries out pending deletions, so a window that was on its way out would be gone
    // here and not just hidden.
    ASSERT_FALSE(Closed());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->PrefsTab()->Value(), f.tab);
    if (f.focus) {
      EXPECT_EQ(QApplication::focusWidget(), w->Control(QLatin1String(f.focus)));
    }
    // Nothing was stored.
    EXPECT_FALSE(modPrefs::connection_proxyEnabled);
    EXPECT_FALSE(QFile::exists(PrefsFile()));
    w->BtnCancel_Action();
    ASSERT_TRUE(Closed());
  }
}

TEST_F(PrefsWindowTest, OkAppliesToTheOpenMainWindowAtOnce) {
  winMain* main = winMain::instance();
  main->show();
  modPrefs::other_showSearchRecommendationPanel = false;
  {
    // The tick is set with signals blocked, so that the box's own handler doesn't run and change
    // the preferences the test has just set. The blocker ends with the braces.
    const QSignalBlocker quiet(main->SearchRecommendationNeverShow());
    main->SearchRecommendationNeverShow()->setChecked(true);
  }
  winPrefs* w = Open();
  w->view_fontSize()->setEditText(QStringLiteral("20"));
  w->view_toolbarVisible()->click();
  w->other_urlCopyEnabled()->click();
  dialogs.Expect(U("検索パネルを表示するように設定しました。"));
  w->other_showSearchRecommendationPanel()->click();
  QTest::mouseClick(w->BtnOK(), Qt::LeftButton);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(main->MainLyrics()->TextSize(), 20);
  EXPECT_FALSE(main->mainToolbar()->isVisible());
  EXPECT_FALSE(main->ClipboardWatcher()->isActive());
  // The panel was switched on in the preferences, so the main window's box for never showing it
  // must lose its tick, although nobody clicked it.
  EXPECT_FALSE(main->SearchRecommendationNeverShow()->isChecked());
  EXPECT_TRUE(modPrefs::other_showSearchRecommendationPanel);
  EXPECT_EQ(FileValue(QStringLiteral("view_fontSize")), QStringLiteral("20"));
}

TEST_F(PrefsWindowTest, OkReachesEveryListenerAndMakesTheMainWindowWhenThereIsNone) {
  QMenuBar bar;
  QMenu* sites = bar.addMenu(QStringLiteral("Search"));
  // The items carry the object name and the Index property by which the ticks are set. Only these
  // five indexes are offered.
  for (qint64 index : {0, 1, 2, 3, 9}) {
    QAction* item = sites->addAction(QString::number(index));
    item->setObjectName(QStringLiteral("SearchSelection"));
    item->setProperty("Index", index);
  }
  // The application now points to a bar on this function's stack. The pointer is cleared right
  // after OK, before an ASSERT could return early and leave it dangling.
  App::MenuBar = &bar;
  modPrefs::search_useMirel = true;
  modPrefs::search_useExtraEngine = false;
  ASSERT_EQ(winMain::existing(), nullptr);
  winPrefs* w = Open();
  w->view_fontSize()->setEditText(QStringLiteral("18"));
  w->view_toolbarVisible()->click();
  QTest::mouseClick(w->BtnOK(), Qt::LeftButton);
  App::MenuBar = nullptr;
  ASSERT_TRUE(Closed());
  winMain* main = winMain::existing();
  // OK made the main window itself, and it has to start with the values just stored.
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->MainLyrics()->TextSize(), 18);
  EXPECT_TRUE(main->mainToolbar()->isHidden());
  QStringList ticked;
  for (QAction* item : sites->actions())
    if (item->isChecked()) ticked << item->text();
  // With search_useMirel on and search_useExtraEngine off, item 9 alone is ticked.
  EXPECT_EQ(ticked, QStringList{QStringLiteral("9")});
  EXPECT_GT(search.applied, 0);
}

TEST_F(PrefsWindowTest, TheTutorialsOpeningStaysOnConnectionAndSavesWithoutApplying) {
  App::TutorialCompleted = false;
  winMain* main = winMain::instance();
  const qint64 sizeBefore = main->MainLyrics()->TextSize();
  // instance makes the window without showing it. That leaves room to choose the tab, set the
  // restriction and switch off the applying before ShowPrefs brings it up.
  winPrefs* w = winPrefs::instance();
  w->PrefsTab()->SetValue(6);
  w->PanelRestriction = 6;
  w->BypassReapplying = true;
  w->connection_proxyEnabled()->setChecked(true);
  w->STProxyNotice()->setVisible(false);
  App::ShowPrefs();
  // The activation is sent by hand, so the test doesn't depend on the window system. What the
  // window does when activated must not undo the restricted set-up.
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(w, &activate);
  // The window carries the shared restricted bar: File, Edit and Help of the restricted menus.
  auto* bar = w->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QList<QMenu*> shown;
  for (QAction* title : bar->actions()) shown << title->menu();
  // The menus are compared as pointers: the bar has to hold the shared menus themselves, not
  // copies with the same titles.
  EXPECT_EQ(shown, QVKioskMenu::instance()->Menus());

  EXPECT_EQ(w->PrefsTab()->Value(), 6);
  EXPECT_TRUE(w->connection_proxyHost()->isEnabled());
  EXPECT_TRUE(w->STProxyNotice()->isHidden());
  ClickTab(w, 0);
  // The click on tab 0 is turned back, and the remembered tab stays 6 as well.
  EXPECT_EQ(w->PrefsTab()->Value(), 6);
  EXPECT_EQ(modPrefs::system_lastPrefsTab, 6);

  w->connection_proxyHost()->setText(QStringLiteral("proxy.example"));
  w->view_fontSize()->setEditText(QStringLiteral("30"));
  QTest::mouseClick(w->BtnOK(), Qt::LeftButton);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(modPrefs::view_fontSize, 30);
  // BypassReapplying separates the two halves of OK: 30 is stored and written, while the open main
  // window keeps its old text size.
  EXPECT_EQ(main->MainLyrics()->TextSize(), sizeBefore);
  EXPECT_EQ(FileValue(QStringLiteral("connection_proxyHost")), QStringLiteral("proxy.example"));
  // The next window is free again and shows the notice.
  EXPECT_FALSE(Open()->STProxyNotice()->isHidden());
}

TEST_F(PrefsWindowTest, BeforeTheTutorialTheRestrictedBarsEditMenuWorksOnTheFields) {
  App::TutorialCompleted = false;
  modPrefs::system_lastPrefsTab = 6;
  winPrefs* w = OpenActive();
  auto* bar = w->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  // The host field is enabled only with the proxy on, and it must be enabled to take the focus the
  // Edit menu works on.
  w->connection_proxyEnabled()->setChecked(true);
  QLineEdit* host = w->connection_proxyHost();
  host->setText(QStringLiteral("proxy.example"));
  host->setFocus();
  // The bar holds File, Edit and Help in that order, so index 1 is Edit.
  QMenu* edit = bar->actions().at(1)->menu();
  auto choose = [edit](const char* name) {
    // Opening the menu runs the enabling, as it does for a user.
    edit->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    edit->hide();
    for (QAction* item : edit->actions())
      if (item->objectName() == QLatin1String(name)) item->trigger();
  };
  // Emptied first, so that text left by an earlier test can't pass for the copy.
  QApplication::clipboard()->clear();
  choose("EditSelectAll");
  choose("EditCopy");
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("proxy.example"));
  // The selection from EditSelectAll is still there, so clearing it empties the field.
  choose("EditClear");
  EXPECT_EQ(host->text(), QString());
  // Nothing but Quit, editing and About: no Preferences or Close to reach from here.
  for (QAction* title : bar->actions())
    for (QAction* item : title->menu()->actions())
      EXPECT_TRUE(item->objectName() != u"FilePrefs" && item->objectName() != u"FileClose");
  w->BtnCancel_Action();
  ASSERT_TRUE(Closed());
}

TEST_F(PrefsWindowTest, AfterStartUpTheWindowCarriesTheMainBarButCloseDoesNotReachIt) {
  winMain* main = winMain::instance();
  // Hidden at first, so that its showing at the end can only come from the shortcut.
  main->hide();
  winPrefs* w = OpenActive();
  // A bar as before the tutorial, now the application's: every menu but the main window's Lyrics.
  auto* bar = w->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QStringList titles;
  for (QAction* title : bar->actions()) titles << title->objectName();
  EXPECT_TRUE(titles.contains(QStringLiteral("FileMenu")));
  EXPECT_TRUE(titles.contains(QStringLiteral("HelpMenu")));
  EXPECT_FALSE(titles.contains(QStringLiteral("LyricsMenu")));
  // Ctrl+W finds no handler here: only OK and Cancel close the window.
  QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(Closed());
  EXPECT_TRUE(w->isVisible());
  // File > Main Window through its shortcut.
  QTest::keyClick(w, Qt::Key_M, Qt::ControlModifier);
  EXPECT_TRUE(main->isVisible());
}

TEST_F(PrefsWindowTest, TheWindowRemembersTheTabLastClicked) {
  modPrefs::system_lastPrefsTab = 8;
  winPrefs* w = Open();
  EXPECT_EQ(w->PrefsTab()->Value(), 8);
  ClickTab(w, 2);
  ClickTab(w, 4);
  // The tab is stored at the click and not by OK, so it survives the Escape that follows.
  EXPECT_EQ(modPrefs::system_lastPrefsTab, 4);
  QTest::keyClick(w, Qt::Key_Escape);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(Open()->PrefsTab()->Value(), 4);
}

// Ctrl+Tab, typed wherever the focus is in the window (a field of the page), turns to the next page and
// Ctrl+Shift+Tab to the one before, round past the ends; the page turned to is remembered as a click's.
TEST_F(PrefsWindowTest, CtrlTabTurnsThePagesRoundFromAnyControl) {
  modPrefs::system_lastPrefsTab = 7;
  winPrefs* w = OpenActive();
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    qint64 page;
  } steps[] = {
      {Qt::Key_Tab, Qt::ControlModifier, 8},
      {Qt::Key_Tab, Qt::ControlModifier, 0},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 8},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 7},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.page);
    // The focus is looked up again at each step, because the page turned to may have moved it.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, step.key, step.modifiers);
    EXPECT_EQ(w->PrefsTab()->Value(), step.page);
    EXPECT_EQ(modPrefs::system_lastPrefsTab, step.page);
  }
}

TEST_F(PrefsWindowTest, TheSearchWindowOpensOnTheSearchTabUnlessThePlayerTabWasLast) {
  // Tab 3 is the player's and is kept. From 0 or 8 the window goes to 7, and that tab is then the
  // remembered one.
  for (const auto& [last, shown] : {std::pair{0, 7}, {8, 7}, {3, 3}}) {
    modPrefs::system_lastPrefsTab = last;
    winPrefs::ShowFromSearchWindow();
    EXPECT_EQ(winPrefs::existing()->PrefsTab()->Value(), shown);
    EXPECT_EQ(modPrefs::system_lastPrefsTab, shown);
    winPrefs::existing()->BtnCancel_Action();
    ASSERT_TRUE(Closed());
  }
}

TEST_F(PrefsWindowTest, ReturnPressesOkAndTheWindowIgnoresOtherCloses) {
  winPrefs* w = OpenActive();
  w->close();
  // A plain close is refused; the window goes only through OK or Cancel.
  EXPECT_FALSE(Closed());
  // Centering is on by default, so this click switches it off and the stored value shows that
  // Return really pressed OK.
  w->view_centering()->click();
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_TRUE(Closed());
  EXPECT_FALSE(modPrefs::view_centering);
}

// Return typed into a box with rows presses OK too, and leaves the typed text out of the rows.
TEST_F(PrefsWindowTest, ReturnInABoxWithRowsPressesOkAndAddsNoRow) {
  winPrefs* w = OpenActive();
  // A proxy without a host keeps the window open after the first press.
  w->connection_proxyEnabled()->click();
  for (QComboBox* box : {w->view_fontSize(), w->view_font()}) {
    // An editable combo box by default adds its text as a new row on Return. The count before and
    // after shows that these two don't.
    const int rows = box->count();
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("13"));
    dialogs.Expect(U("プロキシのホストが入力されていません。"));
    // The key goes to the line edit inside the box, which sees Return before the window does.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dialogs.Pending(), 0) << box->objectName().toStdString();
    EXPECT_EQ(box->count(), rows) << box->objectName().toStdString();
  }
  w->connection_proxyHost()->setText(QStringLiteral("proxy"));
  w->view_fontSize()->setFocus();
  QTest::keyClick(w->view_fontSize()->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(Closed());
  // The 13 typed in the first round is still in the box, as the refused OK left the fields alone.
  EXPECT_EQ(modPrefs::view_fontSize, 13);
}

TEST_F(PrefsWindowTest, TheFontBoxOffersTheDefaultFontAndTheLyricsFont) {
  struct Case {
    QString font;
    QStringList rows;
  };
  const QString standard = App::DefaultFont();
  const QList<Case> cases = {
      {QString(), {standard}},
      {standard, {standard}},
      {QStringLiteral("IPAGothic"), {standard, QStringLiteral("IPAGothic")}},
  };
  for (const Case& c : cases) {
    modPrefs::view_font = c.font;
    winPrefs* w = Open();
    QStringList rows;
    for (int i = 0; i < w->view_font()->count(); ++i) rows << w->view_font()->itemText(i);
    EXPECT_EQ(rows, c.rows);
    // Without a stored font the text stays empty, although the default font has a row. A stored
    // font equal to the default doesn't get a second one.
    EXPECT_EQ(w->view_font()->currentText(), c.font);
    w->BtnCancel_Action();
    ASSERT_TRUE(Closed());
  }
}

TEST_F(PrefsWindowTest, ThePlayerTabBearsThePlayersName) {
  EXPECT_EQ(Open()->PrefsTab()->Caption(3), U("Music"));
  winPrefs::existing()->BtnCancel_Action();
  // The caption is set when a window opens, so the first one must be gone before the new name can
  // show.
  ASSERT_TRUE(Closed());
  modiTunes::PlayerIdentity = QStringLiteral("Elisa");
  EXPECT_EQ(Open()->PrefsTab()->Caption(3), U("Elisa"));
}

}  // namespace
