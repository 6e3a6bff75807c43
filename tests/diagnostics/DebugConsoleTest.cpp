// The debug window's console: created by a debug event, the banner, the options that filter and follow
// the log, Clear, Copy and Copy All, the dump kind, and the menu command that opens the window.

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include "DebugWindowFixture.h"
#include "controls/QVTextField.h"
#include "util/IOException.h"
#include "util/modStr.h"

namespace debugtest {
namespace {

const QString kRule(64, QLatin1Char('-'));

TEST_F(DebugWindowTest, AnEventWhileNoWindowIsOpenOpensOneWithTheBannerThenTheEvent) {
  App::DebugEvent(QStringLiteral("Error"), QStringLiteral("VersionChecker: Empty data"));
  winDebug* w = winDebug::existing();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Debug \u2212 Quavero"));
  EXPECT_EQ(w->size(), QSize(600, 300));
  EXPECT_EQ(w->TabPanel1()->currentIndex(), 0);

  const QStringList rows = w->Rows();
  ASSERT_EQ(rows.size(), 12);
  EXPECT_EQ(rows[0], kRule);
  EXPECT_EQ(rows[1], QStringLiteral(">> Quavero <<"));
  EXPECT_EQ(rows[2], QStringLiteral("Version = ") + modVersion::SVersion());
  EXPECT_EQ(rows[3], QStringLiteral("ReleaseStage = Final"));
  EXPECT_EQ(rows[4], QStringLiteral("FinalRelease = True"));
  EXPECT_EQ(rows[5], QStringLiteral("Environment = Linux (macOS Generation: ") +
                         QString::number(modVersion::MacOSXGeneration) + QStringLiteral(" / Cocoa: Yes)"));
  EXPECT_EQ(rows[6], QStringLiteral("ExecutableFile = ") + QCoreApplication::applicationFilePath());
  EXPECT_EQ(rows[7], QStringLiteral("64-bit App = Yes"));
  EXPECT_EQ(rows[8], QStringLiteral("CurrentScaleFactor = ") + modVersion::DoubleText(w->devicePixelRatioF()));
  EXPECT_EQ(rows[9], kRule);
  EXPECT_EQ(rows[10], QStringLiteral("Checkpoint: Debug Tool initialized."));
  EXPECT_EQ(rows[11], QStringLiteral("Error: VersionChecker: Empty data"));
  // The window's own rows never reach the application's buffer.
  EXPECT_EQ(App::DebugEventBuffer, QStringList{QStringLiteral("Error: VersionChecker: Empty data")});

  // The same window until the user closes it; then a line logged opens a fresh one with it.
  EXPECT_EQ(winDebug::instance(), w);
  ASSERT_TRUE(w->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(winDebug::existing(), nullptr);
  App::DebugEvent(QStringLiteral("Checkpoint"), QStringLiteral("Logged while closed"));
  ASSERT_NE(winDebug::existing(), nullptr);
  EXPECT_TRUE(winDebug::existing()->isVisible());
  const QStringList fresh = winDebug::existing()->Rows();
  EXPECT_EQ(fresh.size(), 12);
  EXPECT_EQ(fresh.first(), kRule);
  EXPECT_EQ(fresh.last(), QStringLiteral("Checkpoint: Logged while closed"));
  EXPECT_FALSE(fresh.contains(QStringLiteral("Error: VersionChecker: Empty data")));
}

TEST_F(DebugWindowTest, WhetherAnEventReachesTheWindowFollowsThePreferenceAndTheBuild) {
  struct Case {
    bool debugTools;
    qint64 stage;
    bool window;
  };
  const AppVersionData saved = App::VersionData;
  for (const Case c : {Case{false, 3, false}, Case{true, 3, true}, Case{false, 1, true}}) {
    App::VersionData.StageCode = c.stage;
    modVersion::Initialize();
    modPrefs::other_useDebugTools = c.debugTools;
    App::DebugEvent(QStringLiteral("Error"), QStringLiteral("x"));
    EXPECT_EQ(winDebug::existing() != nullptr, c.window) << c.debugTools << ' ' << c.stage;
    if (c.stage != 3 && winDebug::existing()) {
      EXPECT_EQ(winDebug::existing()->Rows()[3], QStringLiteral("ReleaseStage = Alpha"));
      EXPECT_EQ(winDebug::existing()->Rows()[4], QStringLiteral("FinalRelease = False"));
    }
    delete winDebug::existing();
  }
  App::VersionData = saved;
  modVersion::Initialize();
}

TEST_F(DebugWindowTest, NoCheckpointsDropsCheckpointsInAnyLetterCaseFromTheNextMessageOn) {
  winDebug* w = winDebug::instance();
  App::DebugEvent(QStringLiteral("Checkpoint"), QStringLiteral("before"));
  Tick(w->HideCheckpoints(), true);
  for (const char* kind : {"Checkpoint", "checkpoint", "CHECKPOINT", "cHeCkPoInT"})
    App::DebugEvent(QString::fromLatin1(kind), QStringLiteral("hidden"));
  App::DebugEvent(QStringLiteral("Error"), QStringLiteral("shown"));
  w->Event_ScaleFactorChanged();
  EXPECT_EQ(RowsAfterBanner(w), (QStringList{QStringLiteral("Checkpoint: before"), QStringLiteral("Error: shown")}));
  // The buffer keeps every event whatever the window shows.
  EXPECT_EQ(App::DebugEventBuffer.size(), 6);

  Tick(w->HideCheckpoints(), false);
  w->Event_ScaleFactorChanged();
  EXPECT_EQ(RowsAfterBanner(w).last(), QStringLiteral("Checkpoint: Debug Window Scale Factor Changed: ") +
                                           modVersion::DoubleText(w->devicePixelRatioF()));
}

TEST_F(DebugWindowTest, AutoActivateShowsTheWindowAndLockScrollKeepsTheView) {
  winDebug* w = winDebug::instance();
  QListWidget* log = w->LogBox();
  for (int i = 0; i < 60; ++i) App::DebugEvent(QStringLiteral("Error"), QString::number(i));
  QCoreApplication::processEvents();
  // The newest row is in view.
  EXPECT_TRUE(log->viewport()->rect().intersects(log->visualItemRect(log->item(log->count() - 1))));

  Tick(w->ScrollLock(), true);
  log->scrollToTop();
  App::DebugEvent(QStringLiteral("Error"), QStringLiteral("below the view"));
  QCoreApplication::processEvents();
  EXPECT_EQ(log->verticalScrollBar()->value(), 0);
  EXPECT_EQ(log->item(log->count() - 1)->text(), QStringLiteral("Error: below the view"));

  w->hide();
  Tick(w->ActivateOnUpdate(), false);
  App::DebugEvent(QStringLiteral("Error"), QStringLiteral("quiet"));
  EXPECT_FALSE(w->isVisible());
  Tick(w->ActivateOnUpdate(), true);
  App::DebugEvent(QStringLiteral("Error"), QStringLiteral("loud"));
  EXPECT_TRUE(w->isVisible());
}

TEST_F(DebugWindowTest, ClearCopyAndCopyAll) {
  winDebug* w = winDebug::instance();
  QClipboard* clipboard = QGuiApplication::clipboard();
  App::DebugEvent(QStringLiteral("Error"), QStringLiteral("one"));
  App::DebugEvent(QStringLiteral("Checkpoint"), QStringLiteral("two"));

  Click(w->CopyBtn());
  EXPECT_EQ(clipboard->text(), QString());  // nothing selected
  w->LogBox()->setCurrentRow(w->LogBox()->count() - 2);
  Click(w->CopyBtn());
  EXPECT_EQ(clipboard->text(), QStringLiteral("Error: one"));

  Click(w->CopyAllBtn());
  EXPECT_EQ(clipboard->text(), w->Rows().join(modStr::NL) + modStr::NL);
  EXPECT_TRUE(clipboard->text().startsWith(kRule + modStr::NL));

  Click(w->ClearBtn());
  EXPECT_EQ(w->Rows(), QStringList{QStringLiteral("Cleared.")});
  Click(w->CopyAllBtn());
  EXPECT_EQ(clipboard->text(), QStringLiteral("Cleared.") + modStr::NL);
  EXPECT_EQ(App::DebugEventBuffer.size(), 2);  // Clear leaves the buffer alone
}

TEST_F(DebugWindowTest, TheDumpKindAppendsToTheDumpFileAndLogsItsCheckpoint) {
  QTemporaryDir folder;
  winDebug::DumpFolderOverride = folder.path();
  winDebug* w = winDebug::instance();
  App::DebugEvent(QStringLiteral("Dump"), QStringLiteral("first"));
  App::DebugEvent(QStringLiteral("dump"), QStringLiteral("二行目"));
  QFile dump(folder.filePath(QStringLiteral("dump.txt")));
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(dump.readAll()), QStringLiteral("first") + modStr::NL + U("二行目") + modStr::NL);
  EXPECT_EQ(RowsAfterBanner(w), QStringList(2, QStringLiteral("Checkpoint: Dump data")));
  EXPECT_EQ(App::DebugEventBuffer.mid(0, 2),
            (QStringList{QStringLiteral("Checkpoint: Dump data"), QStringLiteral("Dump: first")}));

  // A dump that cannot be written reaches the caller, and the event is not kept.
  winDebug::DumpFolderOverride = folder.filePath(QStringLiteral("missing"));
  App::DebugEventBuffer.clear();
  EXPECT_THROW(App::DebugEvent(QStringLiteral("Dump"), QStringLiteral("lost")), IOException);
  EXPECT_TRUE(App::DebugEventBuffer.isEmpty());
  winDebug::DumpFolderOverride.clear();
}

TEST_F(DebugWindowTest, ResizingMovesAndStretchesTheControlsByTheirLocksAndTabsSwitchPages) {
  winDebug* w = winDebug::instance();
  const QRect log = w->LogBox()->geometry(), copy = w->CopyBtn()->geometry(), box = w->ScrollLock()->geometry();
  const QRect address = w->DebugZVURL()->geometry(), set = w->SetZVURL()->geometry();
  EXPECT_EQ(log, QRect(167, 48, 413, 232));
  App::DebugEvent(QStringLiteral("Error"), QStringLiteral("VersionChecker: Empty data"));
  const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath());
  QDir().mkpath(folder);
  EXPECT_TRUE(w->grab().save(QDir(folder).filePath(QStringLiteral("debug-console.png"))));
  w->TabPanel1()->setCurrentIndex(1);
  EXPECT_TRUE(w->grab().save(QDir(folder).filePath(QStringLiteral("debug-tools.png"))));
  w->TabPanel1()->setCurrentIndex(0);
  w->resize(700, 350);
  EXPECT_EQ(w->LogBox()->geometry(), log.adjusted(0, 0, 100, 50));
  EXPECT_EQ(w->CopyBtn()->geometry(), copy.translated(0, 50));
  EXPECT_EQ(w->ScrollLock()->geometry(), box);
  EXPECT_EQ(w->DebugZVURL()->geometry(), address.adjusted(0, 0, 100, 0));
  EXPECT_EQ(w->SetZVURL()->geometry(), set.translated(100, 50));
  w->resize(64, 64);
  EXPECT_EQ(w->TabPanel1()->size(), QSize(24, 30));

  EXPECT_TRUE(w->LogBox()->isVisible());
  EXPECT_FALSE(w->CrashBtn()->isVisible());
  w->DebugStatusChange()->setText(QStringLiteral("kept"));
  w->TabPanel1()->setCurrentIndex(1);
  EXPECT_FALSE(w->LogBox()->isVisible());
  EXPECT_TRUE(w->CrashBtn()->isVisible());
  w->TabPanel1()->setCurrentIndex(0);
  w->TabPanel1()->setCurrentIndex(1);
  EXPECT_EQ(w->DebugStatusChange()->text(), QStringLiteral("kept"));
}

TEST_F(DebugWindowTest, TheMenuCommandOpensTheWindow) {
  App::MenuHandlers.clear();
  _ApplicationAddMenuHandlers();
  modPrefs::other_useDebugTools = false;
  EXPECT_EQ(winDebug::existing(), nullptr);
  App::MenuCommand(QStringLiteral("HelpDebugWindow"));
  ASSERT_NE(winDebug::existing(), nullptr);
  EXPECT_TRUE(winDebug::existing()->isVisible());
  EXPECT_EQ(winDebug::existing()->Rows().size(), 11);
  App::MenuHandlers.clear();
}

}  // namespace
}  // namespace debugtest
