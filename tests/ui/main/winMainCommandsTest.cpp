// The window's menu commands and toolbar buttons drive the download driver's commands.

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "MainWindowFixture.h"
#include "platform/KeyboardState.h"
#include "support/HttpFixtureServer.h"
#include "support/Wait.h"
#include "ui/main/OutputDevices.h"
#include "ui/main/winPrintPreview.h"
#include "ui/menus/mainToolbarTemplate.h"

namespace mainwindowtest {
namespace {

// Dialogs of the output commands answered without a person; what was asked is written down.
class FakeDevices : public OutputDevices {
 public:
  QString saveAs;  // the answer of the save dialog
  // Requests in the order they came: a save dialog leaves "save:" plus the suggested name, the
  // others a fixed word. Tests compare the whole list, so an extra or repeated dialog fails them
  // too.
  QStringList asked;
  QString SaveFileDialog(const SaveDialogRequest& request) override {
    asked.append(QStringLiteral("save:") + request.suggestedName);
    return saveAs;
  }
  // Answers as if the user had accepted A4 portrait with margins of 20 on each side, so a print
  // command goes on to the print dialog.
  bool PageSetupDialog(PageSetup& setup) override {
    asked.append(QStringLiteral("page setup"));
    setup = PageSetup(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20)));
    return true;
  }
  // Returning false stands for a cancelled dialog, so the print command ends here.
  bool PrintDialog(QPrinter&) override {
    asked.append(QStringLiteral("print"));
    return false;
  }
};

class CommandsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Set hands back the devices that were in place; they are kept so that TearDown can reinstall
    // them.
    previous_ = OutputDevices::Set(&devices);
    modPrefs::save_folder = folder.path();
    w = winMain::instance();
    // With the queue timer stopped, an added address stays pending until a test starts the timer
    // itself.
    w->QueueProcessor()->stop();
    w->show();
  }
  void TearDown() override {
    // A failed ASSERT leaves a test before its own reset, so the modifier source is cleared here
    // as well.
    platform::SetModifierSource({});
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<winPrintPreview*>(top)) delete top;
    // The fake is a member of this fixture, so its pointer must be withdrawn before the fixture is
    // destroyed.
    OutputDevices::Set(previous_);
    MainWindowTest::TearDown();
  }
  // Lyrics on display after a finished download: the output buttons are enabled.
  void ShowLyrics() {
    ShowRecord(w, U("夜明けの歌"), U("青空楽団"), U("朝の光が窓をたたく"));
    w->ChangeDownloadUI(false);
  }
  // Sends a real mouse click to the button. Qt ignores clicks on a disabled button, so the item
  // must be enabled first.
  void Click(QAction* item) { QTest::mouseClick(w->Toolbar()->ButtonOf(item), Qt::LeftButton); }
  // The file name is built as "artist - title.txt" from the record that ShowLyrics puts on
  // display.
  QString Saved() const { return folder.filePath(U("青空楽団 - 夜明けの歌.txt")); }

  FakeDevices devices;
  QTemporaryDir folder;
  winMain* w = nullptr;

 private:
  OutputDevices* previous_ = nullptr;
};

TEST_F(CommandsTest, MenuCommandsRunTheirOutputs) {
  ShowLyrics();
  EXPECT_TRUE(w->RunMenuHandler(QStringLiteral("LyricsCopy")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), w->MainLyrics()->GetText());
  EXPECT_EQ(w->StatusLine(), U("コピーしました"));

  // False does not mean failure here: the file exists and the status line reports the save.
  EXPECT_FALSE(w->_LyricsSaveSave_Action());
  EXPECT_TRUE(QFile::exists(Saved()));
  EXPECT_EQ(w->StatusLine(), U("保存しました"));

  devices.saveAs = folder.filePath(QStringLiteral("chosen.txt"));
  EXPECT_FALSE(w->_LyricsSaveSaveAs_Action());
  EXPECT_TRUE(QFile::exists(devices.saveAs));

  EXPECT_FALSE(w->_LyricsPrintPreview_Action());
  EXPECT_EQ(w->StatusLine(), U("印刷プレビューを表示しました"));
  EXPECT_FALSE(w->_LyricsPrint_Action());  // the print dialog is shown and cancelled
  // Preview and print together asked for the page setup once, and the single save entry comes from
  // Save As.
  EXPECT_EQ(devices.asked,
            (QStringList{U("save:青空楽団 - 夜明けの歌.txt"), QStringLiteral("page setup"), QStringLiteral("print")}));

  // The expected message is registered first, because the command raises it while it runs.
  dialogs.Expect(U("iPodのメモフォルダが指定されていません。"));
  EXPECT_FALSE(w->_LyricsSaveSaveAsIpod_Action());

  EXPECT_FALSE(w->_LyricsReload_Action());
  EXPECT_EQ(w->StatusLine(), U("再読み込みしました"));

  w->AddQueue(kKnownPage);
  EXPECT_FALSE(w->_LyricsStop_Action());
  EXPECT_TRUE(w->PendingDownloads().isEmpty());
  EXPECT_EQ(w->StatusLine(), U("すべて中止しました"));
}

TEST_F(CommandsTest, ApplyingWithoutLyricsTextSaysSo) {
  ShowRecord(w, U("名もなき歌"), U("青空楽団"), QString());
  EXPECT_FALSE(w->_iTunesApply_Action());
  EXPECT_EQ(w->StatusLine(), U("設定する歌詞がありません。"));
}

TEST_F(CommandsTest, ToolbarButtonsRunTheirCommands) {
  ShowLyrics();
  Click(w->Toolbar()->Search);
  EXPECT_EQ(search.calls, QStringList{QStringLiteral("show")});

  Click(w->Toolbar()->Save);  // never the Save As variant
  EXPECT_TRUE(QFile::exists(Saved()));
  EXPECT_TRUE(devices.asked.isEmpty());

  Click(w->Toolbar()->Print);
  // Save left the list empty, so both entries come from this one click.
  EXPECT_EQ(devices.asked, (QStringList{QStringLiteral("page setup"), QStringLiteral("print")}));
  // With Alt the preview; with Ctrl too, as most window managers keep Alt+click for themselves.
  for (const Qt::KeyboardModifier key : {Qt::AltModifier, Qt::ControlModifier}) {
    // The simulated click carries no modifier, so the held key is supplied through this source.
    platform::SetModifierSource([key] { return Qt::KeyboardModifiers(key); });
    // Clearing the status line keeps the second round from passing on the text left by the first.
    w->ChangeStatus(QString());
    Click(w->Toolbar()->Print);
    EXPECT_EQ(w->StatusLine(), U("印刷プレビューを表示しました")) << key;
    winPrintPreview* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* preview = qobject_cast<winPrintPreview*>(top); preview && preview->isVisible()) shown = preview;
    ASSERT_NE(shown, nullptr) << key;
    // With this preview gone, the next round can only find one that its own click opened.
    delete shown;
  }
  // Still the two entries from the plain click: neither preview opened a dialog.
  EXPECT_EQ(devices.asked, (QStringList{QStringLiteral("page setup"), QStringLiteral("print")}));
  platform::SetModifierSource({});

  ShowRecord(w, U("名もなき歌"), U("青空楽団"), QString());
  Click(w->Toolbar()->iTunes);
  EXPECT_EQ(w->StatusLine(), U("設定する歌詞がありません。"));
}

TEST_F(CommandsTest, StopEndsARunningDownload) {
  testsupport::HttpFixtureServer server;
  // The reply is held back 20 seconds, far beyond the 5 second wait below, so the download is
  // still running when Stop is clicked.
  server.Route("/slow", testsupport::HttpReply::Page("<html></html>").Delay(20000));
  // The slow address goes in first, so it is the one taken for download while kKnownPage stays
  // pending behind it.
  w->AddQueue(server.Url(QStringLiteral("/slow")));
  w->AddQueue(kKnownPage);
  w->QueueProcessor()->start();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return w->Toolbar()->Stop->isEnabled(); }, 5000));
  EXPECT_EQ(w->PendingDownloads(), QStringList{kKnownPage});
  Click(w->Toolbar()->Stop);
  EXPECT_TRUE(w->PendingDownloads().isEmpty());
  EXPECT_FALSE(w->IsDownloadInProgress());
  EXPECT_TRUE(w->LastURL.isEmpty());
  EXPECT_FALSE(w->Toolbar()->Stop->isEnabled());
  EXPECT_EQ(w->StatusLine(), U("すべて中止しました"));
}

TEST_F(CommandsTest, ItemsAreToldApartByNameWhateverTheirCase) {
  ShowLyrics();
  // The text "x" matches no command, so only the object name can lead to Save.
  QAction renamed(QStringLiteral("x"));
  renamed.setObjectName(QStringLiteral("sAVE"));
  w->mainToolbar_Action(&renamed);
  EXPECT_TRUE(QFile::exists(Saved()));

  QAction stranger(QStringLiteral("?"));
  stranger.setObjectName(QStringLiteral("Separator1"));
  // Emptied so that the comparison below sees just what this one call logs.
  App::DebugEventBuffer.clear();
  w->mainToolbar_Action(&stranger);
  EXPECT_EQ(App::DebugEventBuffer,
            QStringList{QStringLiteral("Error: BUG: Undefined item name \"Separator1\" detected in mainToolbar")});
}

// A new home has no desktop folder yet: Save with the default preferences makes it and saves there.
// Only a folder that cannot be made is refused.
TEST_F(CommandsTest, SaveMakesTheMissingDefaultFolder) {
  QTemporaryDir home;
  const QByteArray oldHome = qgetenv("HOME");
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  // Set up before the environment is changed, so the old values return even when an ASSERT ends
  // the test early. A null oldConfig means the variable was not set, which differs from set but
  // empty.
  const auto restore = qScopeGuard([&] {
    qputenv("HOME", oldHome);
    if (oldConfig.isNull())
      qunsetenv("XDG_CONFIG_HOME");
    else
      qputenv("XDG_CONFIG_HOME", oldConfig);
  });
  qputenv("HOME", QFile::encodeName(home.path()));
  qunsetenv("XDG_CONFIG_HOME");
  // Must follow the environment changes, as the default folder is derived from HOME. It also
  // replaces the save folder chosen in SetUp, so Saved() does not apply in this test.
  modPrefs::Initialize();
  const QString desktop = home.filePath(QStringLiteral("Desktop"));
  ASSERT_EQ(modPrefs::save_folder, desktop);
  ASSERT_FALSE(QFileInfo::exists(desktop));

  ShowLyrics();
  Click(w->Toolbar()->Save);
  EXPECT_TRUE(QFile::exists(QDir(desktop).filePath(U("青空楽団 - 夜明けの歌.txt"))));
  EXPECT_EQ(w->StatusLine(), U("保存しました"));

  // A file stands where the folder would go.
  QFile blocker(home.filePath(QStringLiteral("blocker")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A directory cannot be created beneath a regular file, whatever rights the user running the
  // test has.
  modPrefs::save_folder = home.filePath(QStringLiteral("blocker/Lyrics"));
  dialogs.Expect(U("指定された保存先にアクセスできませんでした。"));
  Click(w->Toolbar()->Save);
  // Zero pending means that the expected message was really shown.
  EXPECT_EQ(dialogs.Pending(), 0);
}

}  // namespace
}  // namespace mainwindowtest
