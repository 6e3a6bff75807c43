// The menu bars on the real windows: every item as built, its enabling in the main and the search
// window, the handler it reaches when chosen, the shared items of the windows' bars, the restricted
// bar, and pictures of each menu opened (test-output/menus).

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>
#include <string_view>

#include "app/App.h"
#include "controls/LyricsField.h"
#include "controls/QVSearchField.h"
#include "ui/main/winPrintPreview.h"
#include "ui/menus/MenuHandler.h"
#include "ui/menus/QVMenu.h"
#include "ui/prefs/winPrefs.h"
#include "ui/search/SearchWindowFixture.h"

namespace searchwindowtest {
namespace {

QString U(const char* s) {
  return QString::fromUtf8(s);
}

// One row per item of the main bar, in bar order (menus depth first).
struct Built {
  const char* name;
  const char* caption;
  const char* shortcut;  // nullptr: none stored
  qint64 index = -1;
  bool autoEnabled = true;
};

const QList<Built>& MainBarTable() {
  static const QList<Built> rows = {
      {"FileMenu", "&File", ""},
      {"FileClose", "&Close", "Cmd+W"},
      {"FileSep1", "-", nullptr},
      {"FileSearch", "&Search Lyrics...", "Cmd+F"},
      {"FileShowMain", "&Main Window", "Cmd+M"},
      {"UntitledSeparator1", "-", nullptr},
      {"FilePageSetup", "Page Set&up...", "Cmd+Shift+P"},
      {"FilePrefs", "&Preferences...", "Cmd+Cmd+,"},
      {"FileSep3", "-", nullptr},
      {"FileQuit", "&Quit", "Cmd+Cmd+Q"},
      {"EditMenu", "&Edit", ""},
      {"EditUndo", "&Undo", "Cmd+Z"},
      {"EditSep0", "-", nullptr},
      {"EditCut", "Cu&t", "Cmd+X"},
      {"EditCopy", "&Copy", "Cmd+C"},
      {"EditPaste", "&Paste", "Cmd+V"},
      {"EditClear", "&Delete", ""},
      {"EditSep1", "-", nullptr},
      {"EditSelectAll", "Select &All", "Cmd+A"},
      {"LyricsMenu", "&Lyrics", ""},
      {"LyricsCopy", "&Copy", "Cmd+Shift+C"},
      {"LyricsSave", "&Save", nullptr},
      {"LyricsSaveSave", "&Save", "Cmd+S"},
      {"LyricsSaveSaveAs", "Save &As...", "Cmd+Shift+S"},
      {"UntitledSeparator2", "-", nullptr},
      {"LyricsSaveSaveAsIpod", "Save to &iPod", "Cmd+D"},
      {"LyricsPrintPreview", "Print Pre&view", ""},
      {"LyricsPrint", "&Print...", "Cmd+P"},
      {"LyricsSep1", "-", nullptr},
      {"LyricsReload", "&Reload", "Cmd+R"},
      {"LyricsStop", "&Stop", "Cmd+."},
      {"LinkMenu", "Lin&ks", ""},
      {"LinkDescription0", "全般", ""},
      {"LinkMenuGo", "Quavero (Web版)", "", 21},
      {"UntitledSeparator5", "-", nullptr},
      {"LinkDescription1", "邦楽", ""},
      {"LinkMenuGo", "うたまっぷ", "", 0},
      {"LinkMenuGo", "歌詞GET", "", 1, false},
      {"LinkMenuGo", "歌ネット", "", 2},
      {"LinkMenuGo", "初音ミク Wiki", "", 24},
      {"LinkMenuGo", "Mirelune", "", 5},
      {"LinkMenuGo", "歌詞ナビ", "", 6},
      {"LinkMenuGo", "UtaTen", "", 7},
      {"LinkMenuGo", "イベスタ歌詞検索", "", 12, false},
      {"LinkMenuGo", "joysound.com", "", 15},
      {"LinkMenuGo", "J-Total Music", "", 11},
      {"LinkSep1", "-", nullptr},
      {"LinkDescription2", "洋楽", ""},
      {"LinkMenuGo", "Genius", "", 8},
      {"LinkMenuGo", "Absolute Lyrics", "", 10},
      {"SearchMenu", "&Search", ""},
      {"SearchDescription0", "全般", ""},
      {"SearchSelection", "Quavero (Web)", "Cmd+3", 3},
      {"UntitledSeparator4", "-", nullptr},
      {"SearchDescription1", "邦楽", ""},
      {"SearchSelection", "うたまっぷ", "Cmd+0", 0},
      {"SearchSelection", "歌詞GET", "Cmd+1", 1, false},
      {"SearchSelection", "歌ネット", "Cmd+2", 2},
      {"SearchSelection", "Mirelune(VOCALOID)", "Cmd+9", 9},
      // Built with the iTunes captions; the enabling step retitles both, as the player here is always
      // addressed as the Music app.
      {"iTunesMenu", "&Music", ""},
      {"iTunesApply", "&Apply to Current Track", "Cmd+I"},
      {"iTunesSep1", "-", nullptr},
      {"iTunesGoNext", "&Next Track", "Cmd+Shift+N"},
      {"iTunesGoPrev", "&Back Track", "Cmd+Shift+B"},
      {"iTunesSep2", "-", nullptr},
      {"iTunesExecute", "&Execute", ""},
      {"iTunesSep3", "-", nullptr},
      {"iTunesScripts", "Install Music Scripts…", ""},
      {"HelpMenu", "&Help", ""},
      {"HelpHelp", "Quavero &Help", "Cmd+?"},
      {"HelpSep1", "-", nullptr},
      {"HelpAboutQuavero", "&About Quavero...", ""},
      {"UntitledSeparator0", "-", nullptr},
      {"HelpGoSupport", "&Support", ""},
      {"HelpGoDonate", "&Donate to Project", ""},
      {"HelpGoTwitter", "Official &X/Twitter", ""},
      {"HelpReportProblem", "&Report Problem...", ""},
  };
  return rows;
}

// Who receives an item in each state: the main window in front with nothing ready, the same with
// complete lyrics on display, and the search window in front. Empty: the item is disabled.
struct Reach {
  const char* name;
  qint64 index;
  const char* mainIdle;
  const char* mainReady;
  const char* search;
};

constexpr const char* W = "window";
constexpr const char* A = "application";
constexpr const char* N = "";

const QList<Reach>& ReachTable() {
  static const QList<Reach> rows = {
      {"FileClose", -1, W, W, W},          {"FileSearch", -1, A, A, A},
      {"FileShowMain", -1, A, A, A},       {"FilePageSetup", -1, A, A, A},
      {"FilePrefs", -1, A, A, W},          {"FileQuit", -1, A, A, A},
      {"LyricsCopy", -1, N, W, N},         {"LyricsSaveSave", -1, N, W, N},
      {"LyricsSaveSaveAs", -1, N, W, N},   {"LyricsSaveSaveAsIpod", -1, N, W, N},
      {"LyricsPrint", -1, N, W, N},        {"LyricsReload", -1, N, W, N},
      {"LyricsStop", -1, N, N, N},         {"LinkDescription0", -1, N, N, N},
      {"LinkMenuGo", 21, A, A, A},         {"LinkMenuGo", 1, N, N, N},
      {"LinkMenuGo", 12, N, N, N},         {"LinkMenuGo", 8, A, A, A},
      {"SearchDescription1", -1, N, N, N}, {"LinkMenuGo", 0, A, A, A},
      {"LinkMenuGo", 2, A, A, A},          {"LinkMenuGo", 24, A, A, A},
      {"LinkMenuGo", 5, A, A, A},          {"LinkMenuGo", 6, A, A, A},
      {"LinkMenuGo", 7, A, A, A},          {"LinkMenuGo", 15, A, A, A},
      {"LinkMenuGo", 11, A, A, A},         {"LinkMenuGo", 10, A, A, A},
      {"SearchSelection", 0, A, A, A},     {"SearchSelection", 2, A, A, A},
      {"LinkDescription1", -1, N, N, N},   {"LinkDescription2", -1, N, N, N},
      {"SearchDescription0", -1, N, N, N}, {"SearchSelection", 3, A, A, A},
      {"SearchSelection", 1, N, N, N},     {"SearchSelection", 9, A, A, A},
      {"iTunesApply", -1, N, W, N},        {"iTunesGoNext", -1, A, A, A},
      {"iTunesGoPrev", -1, A, A, A},       {"iTunesExecute", -1, A, A, A},
      {"iTunesScripts", -1, A, A, A},      {"HelpHelp", -1, A, A, A},
      {"HelpAboutQuavero", -1, A, A, A},   {"HelpGoSupport", -1, A, A, A},
      {"HelpGoDonate", -1, A, A, A},       {"HelpGoTwitter", -1, A, A, A},
      {"HelpReportProblem", -1, A, A, A},
  };
  return rows;
}

class MenuBarTest : public SearchWindowTest {
 protected:
  void SetUp() override {
    SearchWindowTest::SetUp();
    if (App::MenuHandlers.isEmpty()) _ApplicationAddMenuHandlers();
    menus = QVMenu::instance();
    QVMenu::Intercept = [this](const QString& who, const QString& name, qint64 index) {
      reached << who + u':' + name + (index ? u':' + QString::number(index) : QString());
      return stopDispatch;
    };
  }
  void TearDown() override {
    QVMenu::Intercept = nullptr;
    App::QuitRequested = false;
    SearchWindowTest::TearDown();
  }

  // Brings the window to the front, as a click on it does.
  static void Front(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QCoreApplication::processEvents();
  }
  // Opens the menu from the front window's bar and closes it again: the enabling runs as it does for
  // a user.
  void OpenAndClose(QMenu* menu) {
    menu->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    menu->hide();
  }
  void OpenEveryMenu() {
    for (QMenu* menu : menus->Menus()) OpenAndClose(menu);
    OpenAndClose(menus->Item(QStringLiteral("LyricsSave"))->menu());
  }
  static void ShowReady(winMain* w) {
    Lyrics& record = *w->MainLyrics()->LyricsData;
    record.Title = QStringLiteral("Rain");
    record.Artist = QStringLiteral("Sora");
    record.LyricsText = QStringLiteral("Line one\nLine two");
    record.Ready = true;
    w->MainLyrics()->ShowLyrics();
  }
  // Triggers the item as a click does and answers who received it; empty when nobody did.
  QString Choose(QAction* item) {
    reached.clear();
    item->trigger();
    return reached.isEmpty() ? QString() : reached.first().section(u':', 0, 0);
  }
  static void SavePicture(const QPixmap& picture, const QString& file) {
    const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/menus");
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + u'/' + file)) << file.toStdString();
  }

  QVMenu* menus = nullptr;
  QStringList reached;
  bool stopDispatch = true;
};

TEST_F(MenuBarTest, EveryItemIsBuiltWithItsCaptionShortcutAndIndex) {
  const QList<QAction*> items = menus->Items();
  const QList<Built>& table = MainBarTable();
  ASSERT_EQ(items.size(), table.size());
  for (qsizetype i = 0; i < table.size(); ++i) {
    const Built& row = table[i];
    QAction* item = items[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(item->objectName(), QString::fromLatin1(row.name));
    EXPECT_EQ(item->isSeparator() ? QStringLiteral("-") : item->text(), U(row.caption));
    EXPECT_EQ(item->property("Shortcut").isValid(), row.shortcut != nullptr);
    if (row.shortcut) {
      EXPECT_EQ(item->property("Shortcut").toString(), QString::fromLatin1(row.shortcut));
      EXPECT_EQ(item->shortcut(), QVMenu::KeyOf(QString::fromLatin1(row.shortcut)));
    }
    EXPECT_EQ(item->data().isValid() ? item->data().toLongLong() : -1, row.index);
    EXPECT_EQ(item->property("AutoEnabled").toBool(), row.autoEnabled);
    // Only the preferences tick items, and only the Search menu's.
    if (row.name != std::string("SearchSelection")) {
      EXPECT_FALSE(item->isChecked());
    }
  }
  // The bar and the table of names agree: every item bears a name of the table; a name of kind Item
  // is borne by one item, a Shared one by several, a Command by none.
  QHash<QString, int> borne;
  for (QAction* item : items) {
    EXPECT_TRUE(MenuNameOf(item->objectName())) << item->objectName().toStdString();
    ++borne[item->objectName()];
  }
  const auto expectBorne = [&](std::string_view name, std::string_view kind) {
    const int n = borne.value(QString::fromLatin1(name.data(), qsizetype(name.size())));
    EXPECT_TRUE(kind == "Item" ? n == 1 : kind == "Shared" ? n > 1 : n == 0) << name << " " << kind << " " << n;
  };
#define QV_MENU_ITEM(name, kind) expectBorne(#name, #kind);
#include "ui/menus/MenuNames.inc"
#undef QV_MENU_ITEM
  // Cmd is Ctrl; a modifier named twice is one.
  EXPECT_EQ(QVMenu::KeyOf(QStringLiteral("Cmd+Cmd+Q")), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_EQ(QVMenu::KeyOf(QStringLiteral("Cmd+Shift+S")), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  EXPECT_EQ(QVMenu::KeyOf(QStringLiteral("Cmd+.")), QKeySequence(Qt::CTRL | Qt::Key_Period));
  EXPECT_EQ(QVMenu::KeyOf(QStringLiteral("Cmd+?")), QKeySequence(Qt::CTRL | Qt::Key_Question));
  EXPECT_EQ(QVMenu::KeyOf(QStringLiteral("Option+Cmd+,")), QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_Comma));
  EXPECT_EQ(menus->Item(QStringLiteral("FilePrefs"))->menuRole(), QAction::PreferencesRole);
  EXPECT_EQ(menus->Item(QStringLiteral("FileQuit"))->menuRole(), QAction::QuitRole);
  EXPECT_EQ(QVMenu::instance(), menus);
}

TEST_F(MenuBarTest, TheWindowsCarryBarsOfTheSameMenusAndFindTheSameItems) {
  auto* mainBar = qobject_cast<QMenuBar*>(main->menuWidget());
  auto* searchBar = qobject_cast<QMenuBar*>(window->menuWidget());
  ASSERT_TRUE(mainBar && searchBar && App::MenuBar);
  EXPECT_NE(mainBar, searchBar);
  for (QMenuBar* bar : {mainBar, searchBar, App::MenuBar.data()}) {
    QStringList titles;
    for (QAction* title : bar->actions()) {
      titles << title->objectName();
      EXPECT_EQ(title, menus->Item(title->objectName()));
    }
    // The Lyrics menu concerns the main window only: the search window's bar has none.
    QStringList expected({"FileMenu", "EditMenu", "LyricsMenu", "LinkMenu", "SearchMenu", "iTunesMenu", "HelpMenu"});
    if (bar == searchBar) expected.removeOne(QStringLiteral("LyricsMenu"));
    EXPECT_EQ(titles, expected);
  }
#define QV_MENU_ITEM(name, kind)                                                          \
  QV_MENU_IF_##kind(EXPECT_EQ(main->name(), menus->Item(QStringLiteral(#name))) << #name; \
                    EXPECT_NE(main->name(), nullptr) << #name;)
#include "ui/menus/MenuNames.inc"
#undef QV_MENU_ITEM
  EXPECT_EQ(main->LinkMenuGo(8)->text(), QStringLiteral("Genius"));
  EXPECT_EQ(App::SearchSelection(9), main->SearchSelection(9));
  // A change made through one window shows in every bar.
  App::iTunesScripts()->setText(QStringLiteral("Scripts"));
  EXPECT_EQ(main->iTunesScripts()->text(), QStringLiteral("Scripts"));
  App::Event_EnableMenuItems();
  EXPECT_EQ(main->iTunesScripts()->text(), QStringLiteral("Install Music Scripts…"));
}

TEST_F(MenuBarTest, EachItemIsEnabledAndReachesItsHandlerInEachWindow) {
  for (int state = 0; state < 3; ++state) {
    if (state == 1) ShowReady(main);
    Front(state == 2 ? static_cast<QWidget*>(window) : main);
    OpenEveryMenu();
    // Print Preview is hidden since the main window was first activated.
    EXPECT_FALSE(menus->Item(QStringLiteral("LyricsPrintPreview"))->isVisible());
    for (const Reach& row : ReachTable()) {
      const char* expected = state == 0 ? row.mainIdle : state == 1 ? row.mainReady : row.search;
      SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.index) + " state " + std::to_string(state));
      QAction* item = menus->Item(QString::fromLatin1(row.name), row.index);
      ASSERT_TRUE(item);
      EXPECT_EQ(item->isEnabled(), *expected != 0);
      EXPECT_EQ(Choose(item), QString::fromLatin1(expected));
    }
  }
  // The application's handlers receive the site number, not the item's position.
  Choose(menus->Item(QStringLiteral("LinkMenuGo"), 21));
  EXPECT_EQ(reached, QStringList({"application:LinkMenuGo:21"}));
  // Disabled for good: KashiGet's engine, even with its preference on and its tick shown.
  modPrefs::search_useKashiGet = true;
  modPrefs::PostProcess();
  QAction* kashiGet = menus->Item(QStringLiteral("SearchSelection"), 1);
  EXPECT_TRUE(kashiGet->isChecked());
  OpenEveryMenu();
  EXPECT_FALSE(kashiGet->isEnabled());
}

TEST_F(MenuBarTest, ShortcutsReachTheFrontWindowsHandlers) {
  ShowReady(main);
  Front(main);
  QTest::keyClick(main, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(main, Qt::Key_W, Qt::ControlModifier);
  QTest::keyClick(main, Qt::Key_2, Qt::ControlModifier);
  QTest::keyClick(main, Qt::Key_1, Qt::ControlModifier);  // KashiGet: never enabled
  EXPECT_EQ(reached, QStringList({"window:LyricsCopy", "window:FileClose", "application:SearchSelection:2"}));
  reached.clear();
  Front(window);
  QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);  // not the search window's
  QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(reached, QStringList({"window:FileClose"}));
}

// A window with a side of its own: it binds Reload and the Links items, and decides Reload's enabling.
class OwnWindow : public QMainWindow, public MenuHandler {
 public:
  bool HandlesMenuItem(const QString& name) const override { return name == u"LyricsReload" || name == u"LinkMenuGo"; }
  bool RunMenuItem(const QString& name, qint64 index) override {
    ran << name + u':' + QString::number(index);
    return false;
  }
  void Event_EnableMenuItems() override {
    ++enablings;
    if (!offerReload) QVMenu::instance()->Item(QStringLiteral("LyricsReload"))->setEnabled(false);
  }
  QStringList ran;
  int enablings = 0;
  bool offerReload = true;
};

TEST_F(MenuBarTest, AWindowTakesTheItemsItBindsAndLeavesTheRestToTheApplication) {
  OwnWindow own;
  QVMenu::InstallOn(&own);
  Front(&own);
  OpenEveryMenu();
  EXPECT_GT(own.enablings, 0);
  // Its own items before the application's, shared names included; the application keeps the rest.
  // Close is bound by neither: a window with a side of its own does not close by default.
  EXPECT_EQ(Choose(menus->Item(QStringLiteral("LinkMenuGo"), 8)), QStringLiteral("window"));
  EXPECT_EQ(Choose(menus->Item(QStringLiteral("HelpAboutQuavero"))), QStringLiteral("application"));
  EXPECT_FALSE(menus->Item(QStringLiteral("FileClose"))->isEnabled());
  EXPECT_FALSE(menus->Item(QStringLiteral("LyricsCopy"))->isEnabled());

  // Run for real: by shortcut and by the item, with the item's index.
  stopDispatch = false;
  reached.clear();
  QTest::keyClick(&own, Qt::Key_R, Qt::ControlModifier);
  menus->Item(QStringLiteral("LinkMenuGo"), 8)->trigger();
  QTest::keyClick(&own, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(own.ran, QStringList({"LyricsReload:0", "LinkMenuGo:8"}));
  EXPECT_EQ(reached, QStringList({"window:LyricsReload", "window:LinkMenuGo:8"}));
  EXPECT_TRUE(own.isVisible());

  // An item the window disables runs neither by its shortcut nor when chosen.
  own.offerReload = false;
  QTest::keyClick(&own, Qt::Key_R, Qt::ControlModifier);
  QAction* reload = menus->Item(QStringLiteral("LyricsReload"));
  EXPECT_FALSE(reload->isEnabled());
  reload->trigger();
  EXPECT_EQ(own.ran.size(), 2);
  EXPECT_EQ(reached.size(), 2);
}

TEST_F(MenuBarTest, CommandsRunOnTheRealWindows) {
  stopDispatch = false;
  // The main window's bar shows the Lyrics menu, without Print Preview, whichever window is in front;
  // the search window's bar never has it.
  const auto titles = [](QMainWindow* w) {
    QStringList shown;
    for (QAction* title : qobject_cast<QMenuBar*>(w->menuWidget())->actions())
      if (title->isVisible()) shown << title->objectName();
    return shown;
  };
  Front(main);
  EXPECT_TRUE(titles(main).contains(QStringLiteral("LyricsMenu")));
  EXPECT_FALSE(menus->Item(QStringLiteral("LyricsPrintPreview"))->isVisible());
  Front(window);
  EXPECT_TRUE(titles(main).contains(QStringLiteral("LyricsMenu")));
  EXPECT_EQ(titles(window), QStringList({"FileMenu", "EditMenu", "LinkMenu", "SearchMenu", "iTunesMenu", "HelpMenu"}));
  // File > Close hides the search window.
  QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(window->isVisible());

  // The Search menu's ticks follow the preferences when they are applied, and a choice inverts one.
  modPrefs::search_useUtamap = false;
  modPrefs::search_useMirel = true;
  modPrefs::PostProcess();
  QAction* utamap = menus->Item(QStringLiteral("SearchSelection"), 0);
  EXPECT_FALSE(utamap->isChecked());
  EXPECT_TRUE(menus->Item(QStringLiteral("SearchSelection"), 9)->isChecked());
  Front(main);
  OpenEveryMenu();
  utamap->trigger();
  EXPECT_TRUE(utamap->isChecked());
  EXPECT_TRUE(modPrefs::search_useUtamap);

  // Lyrics > Copy copies the lyrics on display.
  ShowReady(main);
  OpenEveryMenu();
  QApplication::clipboard()->clear();
  menus->Item(QStringLiteral("LyricsCopy"))->trigger();
  EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Line two")));

  // File > Close and Ctrl+W close the print preview, which shows no bar of its own.
  auto* preview = new winPrintPreview({QImage(100, 100, QImage::Format_RGB32)});
  QPointer<winPrintPreview> watch(preview);
  Front(preview);
  QTest::keyClick(preview, Qt::Key_W, Qt::ControlModifier);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());

  // File > Search Lyrics... shows the search window with the focus in its title field.
  Front(main);
  OpenEveryMenu();
  reached.clear();
  menus->Item(QStringLiteral("FileSearch"))->trigger();
  EXPECT_EQ(reached, QStringList({"application:FileSearch"}));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->focusWidget(), window->FieldTitle());

  // Quit quits whatever is in front, without a question, and the main window keeps its place.
  main->move(230, 210);
  modPrefs::system_winMainX = 0;
  menus->Item(QStringLiteral("FileQuit"))->trigger();
  EXPECT_TRUE(App::QuitRequested);
  EXPECT_EQ(modPrefs::system_winMainX, main->x());
}

TEST_F(MenuBarTest, PreferencesOpenOnTheSearchTabFromTheSearchWindow) {
  stopDispatch = false;
  // The search window's Preferences turns to the Search tab unless the player's tab was the last one;
  // from the main window the last tab stays.
  const struct {
    bool fromSearch;
    qint64 lastTab;
    bool byShortcut;
    qint64 shown;
  } cases[] = {{true, 2, false, 7}, {true, 3, false, 3}, {true, 0, true, 7}, {false, 2, false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "search " << c.fromSearch << " last " << c.lastTab);
    modPrefs::system_lastPrefsTab = c.lastTab;
    QWidget* front = c.fromSearch ? static_cast<QWidget*>(window) : main;
    Front(front);
    OpenEveryMenu();
    if (c.byShortcut)
      QTest::keyClick(front, Qt::Key_Comma, Qt::ControlModifier);
    else
      menus->Item(QStringLiteral("FilePrefs"))->trigger();
    winPrefs* prefs = winPrefs::existing();
    ASSERT_TRUE(prefs);
    EXPECT_TRUE(prefs->isVisible());
    EXPECT_EQ(prefs->PrefsTab()->Value(), c.shown);
    QPointer<winPrefs> watch(prefs);
    prefs->BtnCancel_Action();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
  }
}

TEST_F(MenuBarTest, EditItemsActOnTheFocusedControlAndNeverChangeAReadOnlyOne) {
  stopDispatch = false;
  const auto act = [this](const char* name) {
    OpenAndClose(menus->Item(QStringLiteral("EditMenu"))->menu());
    QAction* item = menus->Item(QString::fromLatin1(name));
    const bool enabled = item->isEnabled();
    // Dispatched as if chosen, enabled or not: a read-only control must hold even then.
    QVMenu::Dispatch(item, QVMenu::FrontWindow());
    return enabled;
  };
  // A read-only text in a window that carries the bar: Copy and Select All are offered, nothing that
  // edits, and nothing changes it even when an editing item is dispatched.
  QMainWindow other;
  QVMenu::InstallOn(&other);
  auto* view = new QTextEdit(&other);
  other.setCentralWidget(view);
  view->setPlainText(QStringLiteral("Line one\nLine two"));
  view->setReadOnly(true);
  Front(&other);
  view->setFocus();
  const QString before = view->toPlainText();
  QApplication::clipboard()->setText(QStringLiteral("pasted"));
  EXPECT_TRUE(act("EditSelectAll"));
  EXPECT_TRUE(act("EditCopy"));
  EXPECT_EQ(QApplication::clipboard()->text(), before);
  QApplication::clipboard()->setText(QStringLiteral("pasted"));
  for (const char* name : {"EditCut", "EditPaste", "EditClear", "EditUndo"}) EXPECT_FALSE(act(name)) << name;
  EXPECT_EQ(view->toPlainText(), before);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("pasted"));
  // File > Close closes such a window too.
  QTest::keyClick(&other, Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(other.isVisible());

  // An editable field takes every command.
  Front(window);
  QLineEdit* field = window->FieldTitle();
  field->setFocus();
  field->setText(QStringLiteral("Blue Sky"));
  field->setSelection(0, 5);
  EXPECT_TRUE(act("EditCut"));
  EXPECT_EQ(field->text(), QStringLiteral("Sky"));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Blue "));
  EXPECT_TRUE(act("EditUndo"));
  EXPECT_EQ(field->text(), QStringLiteral("Blue Sky"));
  field->setCursorPosition(0);
  EXPECT_TRUE(act("EditPaste"));
  EXPECT_EQ(field->text(), QStringLiteral("Blue Blue Sky"));
  EXPECT_FALSE(act("EditClear"));  // nothing selected
  EXPECT_TRUE(act("EditSelectAll"));
  EXPECT_TRUE(act("EditClear"));
  EXPECT_EQ(field->text(), QString());
}

TEST_F(MenuBarTest, RestrictedBarOffersQuitEditAndAboutOnly) {
  QMainWindow early;
  QVKioskMenu::InstallOn(&early);
  auto* bar = qobject_cast<QMenuBar*>(early.menuWidget());
  ASSERT_TRUE(bar);
  QStringList seen;
  for (QAction* title : bar->actions()) {
    QStringList entries;
    for (QAction* entry : title->menu()->actions()) {
      entries << entry->objectName() + u'=' + (entry->isSeparator() ? QStringLiteral("-") : entry->text()) + u'=' +
                     entry->property("Shortcut").toString();
    }
    seen << title->objectName() + u'=' + title->text() + QStringLiteral(" [") + entries.join(u", ") + u']';
  }
  EXPECT_EQ(seen, QStringList({U("FileMenu=&File [FileQuit=&Quit=Cmd+Cmd+Q]"),
                               U("EditMenu=&Edit [EditUndo=&Undo=Cmd+Z, EditSep0=-=, EditCut=Cu&t=Cmd+X, "
                                 "EditCopy=&Copy=Cmd+C, EditPaste=&Paste=Cmd+V, EditClear=&Delete=, EditSep1=-=, "
                                 "EditSelectAll=Select &All=Cmd+A]"),
                               U("HelpMenu=&Help [HelpAboutQuavero=&About Quavero...=]")}));
  // Its items are its own, with the names the application's handlers know.
  QAction* about = bar->actions().at(2)->menu()->actions().at(0);
  EXPECT_NE(about, menus->Item(QStringLiteral("HelpAboutQuavero")));
  Front(&early);
  QTest::keyClick(&early, Qt::Key_W, Qt::ControlModifier);      // no Close here
  QTest::keyClick(&early, Qt::Key_Comma, Qt::ControlModifier);  // no Preferences
  EXPECT_TRUE(reached.isEmpty());
  bar->actions().at(2)->menu()->popup(QPoint(0, 0));
  QCoreApplication::processEvents();
  SavePicture(bar->actions().at(2)->menu()->grab(), QStringLiteral("restricted-help.png"));
  bar->actions().at(2)->menu()->hide();
  EXPECT_EQ(Choose(about), QStringLiteral("application"));
  QTest::keyClick(&early, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(reached.last(), QStringLiteral("application:FileQuit"));
  for (int i : {0, 1}) {
    QMenu* menu = bar->actions().at(i)->menu();
    menu->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    SavePicture(menu->grab(), i == 0 ? QStringLiteral("restricted-file.png") : QStringLiteral("restricted-edit.png"));
    menu->hide();
  }
}

TEST_F(MenuBarTest, PicturesOfEachMenuOpenedFromTheBar) {
  modPrefs::search_useUtamap = true;
  modPrefs::search_useUtanet = true;
  modPrefs::PostProcess();
  ShowReady(main);
  Front(main);
  SavePicture(main->grab(), QStringLiteral("main-window-bar.png"));
  auto* bar = qobject_cast<QMenuBar*>(main->menuWidget());
  ASSERT_TRUE(bar);
  for (QAction* title : bar->actions()) {
    if (!title->isVisible()) continue;
    bar->setActiveAction(title);
    QCoreApplication::processEvents();
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(open) << title->objectName().toStdString();
    EXPECT_EQ(open, title->menu());
    SavePicture(open->grab(), title->objectName() + QStringLiteral(".png"));
    if (title->objectName() == u"LyricsMenu") {
      QMenu* save = menus->Item(QStringLiteral("LyricsSave"))->menu();
      save->popup(open->geometry().topRight());
      QCoreApplication::processEvents();
      SavePicture(save->grab(), QStringLiteral("LyricsSave.png"));
      save->hide();
    }
    open->hide();
    QCoreApplication::processEvents();
  }
  Front(window);
  SavePicture(window->grab(), QStringLiteral("search-window-bar.png"));
}

}  // namespace
}  // namespace searchwindowtest
