// The update window: its controls where the layout puts them, the change log as it loads or fails,
// links, and the ways of closing it with and without the choice not to be told again.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>

#include "FakeVersionService.h"
#include "app/App.h"
#include "net/NetworkPolicy.h"
#include "net/QVHTTPSocket.h"
#include "prefs/modPrefs.h"
#include "support/BrowserOpener.h"
#include "support/DialogScript.h"
#include "support/FolderOpener.h"
#include "support/FreshState.h"
#include "support/QtGTest.h"
#include "support/Wait.h"
#include "update/HTMLViewer.h"
#include "update/VersionService.h"
#include "util/RemoteHTML.h"
#include "util/modStr.h"
#include "util/modVersion.h"

namespace updatetest {
namespace {

using testsupport::HttpReply;

// Tests the update window without the main window: Offer() builds it, records the running version
// as declined and starts loading the change log from the fake service. The window stays hidden
// until that load succeeds or fails, so tests wait for it to appear before they click or read
// anything. The service must therefore exist before Offer() is called. Time limit, viewer support
// and preferences are static, so TearDown() restores them after removing leftover windows.
class SoftwareUpdateWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetPrefsAndLog(testsupport::PrefDefaults::Static);
    // As start-up does: the application's commands, which open the update page for the window.
    _ApplicationAddMenuHandlers();
  }
  void TearDown() override {
    CloseUpdateWindows();
    HTMLViewer::Supported = true;
    VersionService::TimeLimit = 30;
    modPrefs::ResetToStaticDefaults();
  }
  // An offer as the version check makes it, the change log loading or loaded.
  winSoftwareUpdate* Offer() {
    // The caller gets a window that deletes itself when closed; a test that does not close it
    // deletes it or leaves it to TearDown().
    auto* window = new winSoftwareUpdate(QStringLiteral("2.6"), 2600);
    // Stored before the window can be closed, so that closing it with the box ticked has the last
    // word and replaces 2554 with 2600.
    modPrefs::update_dontNotifyAgain = modVersion::IVersion();
    window->ShowUpdateNotification();
    return window;
  }

  testsupport::DialogScript dialogs;
};

TEST_F(SoftwareUpdateWindowTest, ControlsStandWhereTheLayoutPutsThem) {
  // Built without ShowUpdateNotification(), so nothing is requested and the window stays hidden
  // with an empty information text.
  winSoftwareUpdate window(QString(), 0);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), U(u8"ソフトウェア・アップデート"));
  EXPECT_EQ(window.size(), QSize(590, 400));
  EXPECT_EQ(window.minimumSize(), QSize(590, 400));
  EXPECT_TRUE(window.windowFlags().testFlags(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  EXPECT_FALSE(window.CheckDontNotify()->isChecked());
  EXPECT_TRUE(window.ChangesTextInfo()->text().isEmpty());

  struct Case {
    QWidget* control;
    QRect design;
    QRect enlarged;  // the window 200 wider and 100 taller
  };
  // The extra 200 by 100 goes to the change log in both directions. The two labels only widen, the
  // tick box widens and moves down (319 to 519 wide, top 326 to 426), the buttons keep their size
  // and move both ways (425, 360 to 625, 460), and the icon stays put.
  const Case cases[] = {
      {window.QVIconCanvas(), {20, 20, 128, 128}, {20, 20, 128, 128}},
      {window.STNew(), {170, 20, 400, 20}, {170, 20, 600, 20}},
      {window.ChangesArea(), {170, 106, 400, 208}, {170, 106, 600, 308}},
      {window.CheckDontNotify(), {170, 326, 319, 20}, {170, 426, 519, 20}},
      {window.DownloadBtn(), {425, 360, 145, 20}, {625, 460, 145, 20}},
      {window.CloseBtn(), {330, 360, 80, 20}, {530, 460, 80, 20}},
      {window.ChangesTextInfo(), {170, 52, 400, 42}, {170, 52, 600, 42}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.control->geometry(), c.design) << c.control->objectName().toStdString();
  window.show();
  window.resize(790, 500);
  for (const Case& c : cases) EXPECT_EQ(c.control->geometry(), c.enlarged) << c.control->objectName().toStdString();
  // Below the minimum on both sides, so the window stops at 590 by 400.
  window.resize(300, 200);
  EXPECT_EQ(window.size(), QSize(590, 400));

  // The keyboard goes through the viewer, the box and the two buttons; the labels take no focus.
  QList<QWidget*> tabbing;
  // The focus chain is a ring, so the walk ends on returning to the viewer. The parent test leaves
  // out widgets inside the controls, such as the viewer's own parts, which are also in the chain.
  for (QWidget* w = window.ChangesArea()->nextInFocusChain(); w != window.ChangesArea(); w = w->nextInFocusChain())
    if (w->focusPolicy() & Qt::TabFocus && w->parentWidget() == &window) tabbing.append(w);
  EXPECT_EQ(tabbing, (QList<QWidget*>{window.CheckDontNotify(), window.DownloadBtn(), window.CloseBtn()}));
  for (QLabel* label : {window.STNew(), window.ChangesTextInfo()})
    EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
  EXPECT_TRUE(window.STNew()->font().bold());
}

TEST_F(SoftwareUpdateWindowTest, ClosingStoresTheDeclinedVersionOnlyWhenTicked) {
  FakeVersionService service;
  // The fake service's settings make its own address the redirect host, so the page to open has to
  // start with the loopback host and port.
  const QString updatePage = QStringLiteral("http://") + service.server.HostAndPort() +
                             QStringLiteral("/quavero/go/update/?") + modVersion::SystemURLArgument;
  using Way = std::function<void(winSoftwareUpdate*)>;
  struct Case {
    const char* name;
    Way close;
    bool download;
  };
  // Return has to act as the download button does, and Escape as the close button. Each way is
  // tried with every tick state, which makes 21 rounds.
  const Case ways[] = {
      {"close button", [](winSoftwareUpdate* w) { QTest::mouseClick(w->CloseBtn(), Qt::LeftButton); }, false},
      {"download button", [](winSoftwareUpdate* w) { QTest::mouseClick(w->DownloadBtn(), Qt::LeftButton); }, true},
      {"Escape", [](winSoftwareUpdate* w) { QTest::keyClick(w, Qt::Key_Escape); }, false},
      {"Return", [](winSoftwareUpdate* w) { QTest::keyClick(w, Qt::Key_Return); }, true},
      {"File > Close", [](winSoftwareUpdate* w) { EXPECT_TRUE(w->RunMenuHandler(QStringLiteral("FileClose"))); },
       false},
      {"Ctrl+W",
       [](winSoftwareUpdate* w) {
         // Qt delivers shortcuts to the active window only, so the key press has to wait until
         // activation has come through.
         w->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(w));
         QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
       },
       false},
      {"title bar", [](winSoftwareUpdate* w) { w->close(); }, false},
  };
  for (const Case& way : ways) {
    for (int clicks : {0, 1, 2}) {  // ticked once counts; ticked and unticked does not
      SCOPED_TRACE(std::string(way.name) + " " + std::to_string(clicks));
      // New in each round, so its list holds just what this way of closing opened.
      testsupport::BrowserOpener browser;
      // Becomes null when the window is destroyed, which lets the test see the deletion without
      // touching freed memory.
      QPointer<winSoftwareUpdate> window = Offer();
      ASSERT_TRUE(testsupport::WaitUntil([&] { return window->isVisible(); }));
      // The control is 319 wide, so its middle can lie beyond the label. This point is near the
      // left edge at half height, where the box itself is.
      for (int i = 0; i < clicks; ++i) QTest::mouseClick(window->CheckDontNotify(), Qt::LeftButton, {}, QPoint(5, 10));
      way.close(window);
      // Closing only schedules the deletion; this carries it out now, before the pointer is
      // checked.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(window.isNull());
      // One click leaves the box ticked and stores the offered 2600. None or two leave it
      // unticked, and the 2554 written by Offer() stays, even when the download was chosen.
      EXPECT_EQ(modPrefs::update_dontNotifyAgain, clicks == 1 ? 2600 : 2554);
      EXPECT_EQ(browser.opened, way.download ? QStringList{updatePage} : QStringList());
    }
  }
}

TEST_F(SoftwareUpdateWindowTest, TheWindowShowsOnceTheChangeLogHasLoadedOrFailed) {
  VersionService::TimeLimit = 1;
  struct Case {
    const char* name;
    std::optional<HttpReply> reply;  // none: pages cannot be shown here
    bool changeLogShown;
    QString logStart, logEnd;
    qint64 timeLimit = 1;
  };
  // An HTTP failure is logged with its status, and the redirect loop ends with the 302 it kept
  // receiving. Closing without a reply gives 102, silence until the time limit 22, too many bytes
  // 2001 and a trickle past the time limit 2002. None of them holds the window back: it appears
  // without the change log.
  const Case cases[] = {
      {"loaded", HttpReply::Page(kChangeLog), true, QString(), QString()},
      {"not found", HttpReply::Status(404), false, QStringLiteral("Error: Failed to load changelog: "),
       QStringLiteral(" (404)")},
      {"server error", HttpReply::Status(503), false, QStringLiteral("Error: Failed to load changelog: "),
       QStringLiteral(" (503)")},
      {"closed unanswered", HttpReply::Page(kChangeLog).CutOff(HttpReply::Cut::BeforeReply), false,
       QStringLiteral("Error: Failed to load changelog: "), QStringLiteral(" (102)")},
      {"never answers", HttpReply::Page(kChangeLog).Delay(5000), false,
       QStringLiteral("Error: Failed to load changelog: "), QStringLiteral(" (22)")},
      {"no viewer", std::nullopt, false, QStringLiteral("Checkpoint: HTML browser is not supported on this platform"),
       QString()},
      // Hostile answers end at the network policy's limits.
      // 16 MB may take a while on a loaded machine.
      {"endless", HttpReply::Page({}).Streamed(QByteArray("<p>change</p>\n").repeated(20000), -1), false,
       QStringLiteral("Error: Failed to load changelog: "), QStringLiteral(" (2001)"), 60},
      {"over the cap",
       HttpReply::Page({}).Streamed(QByteArray("<p>change</p>\n").repeated(20000), NetworkPolicy::kBodyLimit + 1),
       false, QStringLiteral("Error: Failed to load changelog: "), QStringLiteral(" (2001)"), 60},
      {"trickle", HttpReply::Page({}).Streamed("<p>change</p>", -1, 100), false,
       QStringLiteral("Error: Failed to load changelog: "), QStringLiteral(" (2002)")},
      {"redirect loop", HttpReply::Redirect(302, kChangesPath), false,
       QStringLiteral("Error: Failed to load changelog: "), QStringLiteral(" (302)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VersionService::TimeLimit = c.timeLimit;
    FakeVersionService service;
    if (c.reply) service.server.Route(kChangesPath, *c.reply);
    // Set before Offer(), which decides by it whether to load the page at all.
    HTMLViewer::Supported = c.reply.has_value();
    App::DebugEventBuffer.clear();
    winSoftwareUpdate* window = Offer();
    // Without a viewer there is nothing to wait for, so the window is visible at once; otherwise
    // it must still be hidden here.
    EXPECT_EQ(window->isVisible(), !c.reply.has_value());
    EXPECT_EQ(window->ChangesTextInfo()->text(),
              U(u8"Quavero 2.6が利用可能です（現在お使いのバージョンは2.5.5.4です）。今すぐダウンロードしますか？"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return window->isVisible(); }, 10000));
    EXPECT_EQ(window->ChangesArea()->isVisible(), c.changeLogShown);
    // One line of its own, after those of the socket's resolver-cache flush.
    const QStringList logged = App::DebugEventBuffer.filter(QStringLiteral("changelog")) +
                               App::DebugEventBuffer.filter(QStringLiteral("HTML browser"));
    if (c.logStart.isEmpty()) {
      EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
    } else {
      ASSERT_EQ(logged.size(), 1);
      EXPECT_TRUE(logged.at(0).startsWith(c.logStart) && logged.at(0).endsWith(c.logEnd)) << logged.at(0).toStdString();
      EXPECT_EQ(App::DebugEventBuffer.last(), logged.at(0));
    }
    // Without viewer support the page is not even requested.
    EXPECT_EQ(service.RequestsFor(kChangesPath) > 0, c.reply.has_value());
    delete window;
  }
}

// The deepest nesting of tables in a shown document.
int TableDepth(QTextFrame* frame) {
  int deepest = 0;
  // Takes the deepest branch rather than a sum: two tables side by side give 1, one inside the
  // other gives 2. Frames that are not tables pass their children's depth on unchanged.
  for (QTextFrame* child : frame->childFrames()) deepest = std::max(deepest, TableDepth(child));
  return deepest + (qobject_cast<QTextTable*>(frame) ? 1 : 0);
}

TEST_F(SoftwareUpdateWindowTest, AChangeLogOfAnyShapeShowsBoundedAndKeepsItsText) {
  const auto nested = [](const QByteArray& open, const QByteArray& close, int depth) -> QByteArray {
    return open.repeated(depth) + "deep text" + close.repeated(depth);
  };
  // Every body holds "deep text" at its innermost or last place, so finding it later proves that
  // limiting the structure did not drop content. The rows cover nesting, missing end tags, cells
  // outside a table and oversized spans.
  const struct {
    const char* name;
    QByteArray body;
  } cases[] = {
      {"tables 24 deep", nested("<table><tr><td>", "</td></tr></table>", 24)},
      {"tables 3000 deep, never closed", QByteArray("<table><tr><td>x").repeated(3000) + "deep text"},
      {"cells without tables", QByteArray("<td><tr>").repeated(5000) + "deep text"},
      {"lists and quotes", nested("<ul><li><blockquote><div>", "</div></blockquote></li></ul>", 2000)},
      {"inline formatting", nested("<b><i><font color=red><span>", "</span></font></i></b>", 5000)},
      {"huge spans", "<table><tr><td colspan=99999999 rowspan=65535>deep text</td></tr></table>"},
  };
  // Has to be a reference: the comparison with &cases[0] below goes by address, and a copy would
  // never match.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeVersionService service;
    service.server.Route(kChangesPath, HttpReply::Page("<html><body><p>Quavero 2.6</p>" + c.body + "</body></html>"));
    winSoftwareUpdate* window = Offer();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return window->isVisible(); }, 20000));
    HTMLViewer* viewer = window->ChangesArea();
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->toPlainText().contains(QStringLiteral("deep text")));
    // Checked on the document as built, so the limit holds for what the viewer lays out and not
    // just for the HTML it was given.
    EXPECT_LE(TableDepth(viewer->document()->rootFrame()), RemoteHTML::kMaxTableDepth);
    if (&c == &cases[0]) {
      const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath());
      QDir().mkpath(folder);
      EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("change-log-nested-tables.png"))));
    }
    delete window;
  }
}

TEST_F(SoftwareUpdateWindowTest, TheChangeLogRunsNothingLoadsNothingAndOpensOnlyWebLinks) {
  FakeVersionService service;
  winSoftwareUpdate* window = Offer();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return window->isVisible(); }));
  HTMLViewer* viewer = window->ChangesArea();
  EXPECT_FALSE(viewer->toPlainText().contains(QStringLiteral("SCRIPT RAN")));
  // Gives a late request for the style sheet or the picture time to arrive before the requests are
  // counted.
  QTest::qWait(200);
  EXPECT_EQ(service.server.Requests().size(), 1) << "only the page itself is fetched";

  testsupport::BrowserOpener browser;
  testsupport::FolderOpener files;
  const auto clickLink = [&](const QString& text) {
    QTextCursor at = viewer->document()->find(text);
    ASSERT_FALSE(at.isNull()) << text.toStdString();
    // find() returns a selection; one position past its start is between the link's first two
    // letters, so the click lands inside the link and not on its edge. cursorRect() is in viewport
    // coordinates, hence the click on the viewport.
    at.setPosition(at.selectionStart() + 1);
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, viewer->cursorRect(at).center());
  };
  clickLink(QStringLiteral("local"));
  clickLink(QStringLiteral("notes"));
  // Both links were clicked, but just the web address reached the browser, and the file link
  // reached neither opener.
  EXPECT_EQ(browser.opened, QStringList{QStringLiteral("https://example.org/notes")});
  EXPECT_TRUE(files.opened.isEmpty());
  // The Edit menu's items reach the viewer, which takes none of them.
  viewer->setFocus();
  // False means that nobody handled the command, whereas "FileClose" returns true in the closing
  // test.
  EXPECT_FALSE(window->RunMenuHandler(QStringLiteral("EditCopy")));
  EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace updatetest
