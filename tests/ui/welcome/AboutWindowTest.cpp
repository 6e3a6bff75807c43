// The About window: its version line, one window at a time, closing it, its credit links and the
// hidden icon switch over the resources folder's icon files.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "WelcomeFixture.h"
#include "app/Translations.h"
#include "resources/BundleResources.h"
#include "support/BrowserOpener.h"
#include "support/DialogScript.h"
#include "support/QtGTest.h"
#include "support/QtWarnings.h"
#include "support/ServiceSettingsOverride.h"
#include "ui/welcome/winAbout.h"

namespace {

using AboutWindowTest = welcometest::WelcomeFixture;

// Goes through the Help menu's command, so a test must have called _ApplicationAddMenuHandlers
// first. The result is null when the command made no window, which is why callers check it with
// ASSERT_NE. The wait for activation uses EXPECT because gtest's ASSERT macros need a function
// that returns void. While a window is open, a further call gives that same window back.
winAbout* OpenAbout() {
  App::MenuCommand(QStringLiteral("HelpAboutQuavero"));
  winAbout* w = winAbout::existing();
  if (w) {
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
  }
  return w;
}

// Stages 0, 1 and 2 have names, 3 and -1 leave the line bare, and 7 stands for a code without a
// name. StageCode is global, so it is put back at the end and the version initialised again for
// later tests.
TEST_F(AboutWindowTest, TheVersionLineNamesTheStageOfBuildsThatAreNotFinal) {
  _ApplicationAddMenuHandlers();
  const qint64 saved = App::VersionData.StageCode;
  const struct {
    qint64 stage;
    const char* line;
  } cases[] = {{3, "Version 2.5.5.4"},         {-1, "Version 2.5.5.4"},       {0, "Version 2.5.5.4 (Development)"},
               {1, "Version 2.5.5.4 (Alpha)"}, {2, "Version 2.5.5.4 (Beta)"}, {7, "Version 2.5.5.4 (Unknown)"}};
  for (const auto& c : cases) {
    App::VersionData.StageCode = c.stage;
    // Runs after the stage is set and before the window opens, so that the label read below
    // belongs to this case and not to the previous one.
    modVersion::Initialize();
    winAbout* w = OpenAbout();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->STVersion()->text(), QString::fromLatin1(c.line));
    w->close();
    // Closing leaves the deletion as a posted event, and no event loop is running here to deliver
    // it. Without this the next round could meet the old window with the old version line.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  App::VersionData.StageCode = saved;
  modVersion::Initialize();
}

TEST_F(AboutWindowTest, UnderJapaneseNoEnglishIsLeftButNames) {
  _ApplicationAddMenuHandlers();
  // No web_host is given, so the rights notice carries no address; "https" in it would fail the
  // search for English below. The override lasts to the end of the test, and the English text
  // expected there relies on it too.
  testsupport::ServiceSettingsOverride settings("[maker]\n");
  const qint64 saved = App::VersionData.StageCode;
  App::VersionData.StageCode = 0;
  modVersion::Initialize();
  ASSERT_EQ(Translations::Install({QStringLiteral("ja-JP")}), QStringLiteral("ja"));
  winAbout* w = OpenAbout();
  // The window already holds its Japanese texts, so the language and the stage can be put back at
  // once. Doing so before the null check keeps a failure there from leaving either changed.
  Translations::Remove();
  App::VersionData.StageCode = saved;
  modVersion::Initialize();
  ASSERT_NE(w, nullptr);
  // Names stay as they are: the program's, and the version's digits.
  static const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
  QStringList shown;
  for (const QLabel* label : w->findChildren<QLabel*>()) {
    if (label->isVisible()) shown << label->text();
    // A tooltip is taken from hidden labels as well, whereas the text above counts just for
    // visible ones.
    if (!label->toolTip().isEmpty()) shown << label->toolTip();
  }
  // Guards the loop below, which would pass without checking anything if no text had been found.
  EXPECT_GE(shown.size(), 5);
  for (QString text : shown) {
    SCOPED_TRACE(text.toStdString());
    // remove() changes the string in place, which is why the loop takes copies. "Quavero 2"
    // becomes " 2" and passes; two Latin letters in a row anywhere in the rest fail.
    EXPECT_FALSE(text.remove(QStringLiteral("Quavero")).contains(english));
  }
  EXPECT_EQ(w->STVersion()->text(), QString::fromUtf8("バージョン 2.5.5.4 (開発版)"));
  EXPECT_EQ(w->STProductName()->text(), QStringLiteral("Quavero 2"));
  // A picture of it, to be looked at.
  const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/test-output")) +
                         QStringLiteral("/welcome");
  // Saving a pixmap does not create missing folders. The path lies under QV_TEST_OUTPUT, or under
  // the temporary folder when that is unset.
  QDir().mkpath(folder);
  EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/about-ja.png")));
  w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // English again: the defaults.
  w = OpenAbout();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->STCreditA()->text(), QString::fromUtf8("Copyright © 2026 the Quavero developers\n"));
  EXPECT_EQ(w->STCreditB()->text(), QStringLiteral("Graphics & Icons Designed by the Quavero developers"));
  EXPECT_EQ(w->STCreditB1()->text(), QStringLiteral("Toolbar Icons Provided by the Quavero developers"));
}

TEST_F(AboutWindowTest, OneWindowClosedByReturnEscapeOrCloseWithTheMenuBarOfItsMoment) {
  _ApplicationAddMenuHandlers();
  // Before the start-up has finished: the restricted menu bar, which has no Close.
  winAbout* w = OpenAbout();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(OpenAbout(), w);
  EXPECT_NE(w->KioskMenu(), nullptr);
  EXPECT_FALSE(w->CloseBtn()->isVisible());
  EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("Content"))->size(), QSize(614, 296));
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_FALSE(w->isVisible());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(winAbout::existing(), nullptr);
  // The restricted bar has no Close: Ctrl+W and Escape close the window all the same.
  for (const auto& close : {std::pair{Qt::Key_Escape, Qt::NoModifier}, std::pair{Qt::Key_W, Qt::ControlModifier}}) {
    w = OpenAbout();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, close.first, close.second);
    EXPECT_FALSE(w->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Afterwards: no menu bar of its own, and the full menu bar's Close (Ctrl+W) closes it.
  App::TutorialCompleted = true;
  for (const auto& close : {std::pair{Qt::Key_Escape, Qt::NoModifier}, std::pair{Qt::Key_W, Qt::ControlModifier}}) {
    w = OpenAbout();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->KioskMenu(), nullptr);
    // The count of presses on the icon starts at zero in a new window.
    EXPECT_EQ(w->ClickCounter(), 0);
    QTest::keyClick(w, close.first, close.second);
    EXPECT_FALSE(w->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(AboutWindowTest, TheRightsNoticeAndTheIconCreditOpenTheProgramsSite) {
  testsupport::BrowserOpener browser;
  testsupport::ServiceSettingsOverride settings("[maker]\nweb_host=quavero.example.test\n");
  // Made directly, without the menu command, so this test needs no menu handlers. The settings
  // come first, since the notice's text includes the address.
  winAbout* w = winAbout::instance();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  EXPECT_TRUE(w->STCreditA()->text().endsWith(QStringLiteral("\nhttps://quavero.example.test/")));
  QTest::mouseClick(w->STCreditB(), Qt::LeftButton);
  EXPECT_TRUE(browser.opened.isEmpty());
  QTest::mouseClick(w->STCreditA(), Qt::LeftButton);
  QTest::mouseClick(w->STCreditB1(), Qt::LeftButton);
  // Two equal entries: one from the rights notice and one from the icon credit. The click on
  // STCreditB before them added none.
  EXPECT_EQ(browser.opened, QStringList(2, QStringLiteral("https://quavero.example.test/")));
  EXPECT_EQ(w->STCreditA()->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(w->STCreditB()->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(w->STVersion()->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_FALSE(w->STProductName()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST_F(AboutWindowTest, WithoutAProductSiteNoCreditShowsThePointingHand) {
  testsupport::ServiceSettingsOverride settings("[maker]\n");
  winAbout* w = winAbout::instance();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  EXPECT_EQ(w->STCreditA()->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(w->STCreditB1()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(AboutWindowTest, ItOpensCentredOnTheWindowInFrontOrOnTheScreen) {
  _ApplicationAddMenuHandlers();
  App::TutorialCompleted = true;
  // Distance between the two centres, across plus down. QRect rounds a centre to whole pixels: 600
  // wide from x 100 gives 399, not 399.5. Each direction may therefore be one off, hence the limit
  // of 2 below.
  const auto offCentre = [](const QRect& box, const QRect& on) {
    return (box.center() - on.center()).manhattanLength();
  };
  winAbout* w = OpenAbout();
  ASSERT_NE(w, nullptr);
  EXPECT_LE(offCentre(w->frameGeometry(), w->screen()->availableGeometry()), 2);
  w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  QWidget front;
  front.setGeometry(100, 150, 600, 400);
  front.show();
  front.activateWindow();
  // The other window must really be active before the command runs, as the About window takes its
  // place from the one in front.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
  w = OpenAbout();
  ASSERT_NE(w, nullptr);
  EXPECT_LE(offCentre(w->frameGeometry(), front.frameGeometry()), 2);
  EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry()));
  w->close();
}

// Points the resources folder at a temporary one, so that switching icons never touches the
// program's own files. gtest builds a new fixture for each test, so each starts with an empty
// folder. The override is cleared in TearDown, before the member's destructor removes the folder.
class IconSwitchTest : public welcometest::WelcomeFixture {
 protected:
  void SetUp() override {
    WelcomeFixture::SetUp();
    ASSERT_TRUE(folder_.isValid());
    App::ResourcesFolderOverride = folder_.path();
  }
  void TearDown() override {
    App::ResourcesFolderOverride.clear();
    WelcomeFixture::TearDown();
  }
  // Replaces a file of the same name, since WriteOnly truncates. The QFile closes on return, so
  // the content is on disk before the next step reads it.
  void Put(const QString& name, const QByteArray& content) {
    QFile f(folder_.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // Gives names and contents as one string in name order, such as "App.svg=dark
  // White.svg=standard". One comparison thus also notices a file that is missing or left over.
  QString Folder() const {
    QStringList parts;
    for (const QString& name : QDir(folder_.path()).entryList(QDir::Files, QDir::Name)) {
      QFile f(folder_.filePath(name));
      f.open(QIODevice::ReadOnly);
      parts.append(name + u'=' + QString::fromLatin1(f.readAll()));
    }
    return parts.join(u' ');
  }
  static void Press(winAbout* w, int x, int y) { QTest::mouseClick(w->QVIcon(), Qt::LeftButton, {}, QPoint(x, y)); }

  QTemporaryDir folder_;
};

TEST_F(IconSwitchTest, TheFifthPressInTheSpotSwitchesTheIconFilesBackAndForth) {
  Put(QStringLiteral("App.svg"), "standard");
  Put(QStringLiteral("Black.svg"), "dark");
  winAbout* w = winAbout::instance();
  w->show();
  // The spot's edges count; one point outside does not, and presses outside do not reset the count.
  for (const QPoint p : {QPoint(154, 158), QPoint(179, 184), QPoint(153, 170), QPoint(180, 170), QPoint(170, 157),
                         QPoint(170, 185), QPoint(154, 184), QPoint(179, 158)})
    Press(w, p.x(), p.y());
  // The spot runs from x 154 to 179 and y 158 to 184. The four corners count; the four presses at
  // x 153, x 180, y 157 and y 185 do not.
  EXPECT_EQ(w->ClickCounter(), 4);
  {
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"QuaveroのアイコンがNocturelleに変化しました :-)"));
    Press(w, 160, 170);
  }
  EXPECT_EQ(w->ClickCounter(), 0);
  // Black.svg has become App.svg, and the former App.svg is kept as White.svg. The spare's name
  // therefore tells which icon is in use, and the way back depends on it.
  EXPECT_EQ(Folder(), QStringLiteral("App.svg=dark White.svg=standard"));
  {
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"Quaveroのアイコンは元に戻りました :-)"));
    // The count went back to zero with the switch, so the return takes five full presses.
    for (int i = 0; i < 5; ++i) Press(w, 170, 170);
  }
  EXPECT_EQ(Folder(), QStringLiteral("App.svg=standard Black.svg=dark"));
}

TEST_F(IconSwitchTest, FilesInNeitherStateAreLeftAloneAndTheCountGoesOn) {
  // With both spares, or with none, the files do not tell which icon is in use. The switch then
  // does nothing, and the count passes five and reaches 7.
  const QStringList states[] = {{QStringLiteral("White.svg"), QStringLiteral("Black.svg")}, {}};
  for (const QStringList& spares : states) {
    for (const QString& name : QDir(folder_.path()).entryList(QDir::Files)) QFile::remove(folder_.filePath(name));
    Put(QStringLiteral("App.svg"), "in use");
    for (const QString& spare : spares) Put(spare, "spare");
    const QString before = Folder();
    winAbout* w = winAbout::instance();
    w->show();
    testsupport::DialogScript dialogs;  // no notice may show
    for (int i = 0; i < 7; ++i) Press(w, 170, 170);
    EXPECT_EQ(w->ClickCounter(), 7);
    EXPECT_EQ(Folder(), before);
    w->close();
    // The second round needs a new window, whose count starts at zero; the old one would go on
    // from 7.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// What the user sees of the switch: the program's icon (set at start) is drawn from the file in use.
TEST_F(IconSwitchTest, TheProgramIconFollowsTheSwitchedFile) {
  const auto square = [](const char* colour) -> QByteArray {
    return QByteArray(
               R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill=")") +
           colour + R"("/></svg>)";
  };
  // Asks for the icon anew at each call, so a changed file shows. QColor drops the alpha of the
  // pixel value, which lets the result equal a plain colour such as Qt::red.
  const auto centre = [] { return QColor(ProgramIcon().pixmap(16, 16).toImage().pixel(8, 8)); };
  Put(QStringLiteral("App.svg"), square("#ff0000"));
  Put(QStringLiteral("Black.svg"), square("#000000"));
  EXPECT_EQ(centre(), QColor(Qt::red));
  winAbout* w = winAbout::instance();
  w->show();
  {
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"QuaveroのアイコンがNocturelleに変化しました :-)"));
    for (int i = 0; i < 5; ++i) Press(w, 170, 170);
  }
  EXPECT_EQ(centre(), QColor(Qt::black));
  // A file in use that is not a picture gives way to the bundled icon (Qt says it could not read it).
  testsupport::ExpectedWarning unreadable(QStringLiteral("App.svg', because: Start tag expected."));
  Put(QStringLiteral("App.svg"), "not a picture");
  EXPECT_FALSE(ProgramIcon().pixmap(16, 16).isNull());
  EXPECT_NE(centre(), QColor(Qt::black));
  // At least one, not exactly one, because the icon is asked for twice above and each request may
  // read the file.
  EXPECT_GE(unreadable.Seen(), 1);
}

}  // namespace
