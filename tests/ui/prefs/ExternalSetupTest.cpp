// The external program set-up window: its switch and the command line it copies.

#include <QClipboard>
#include <QDir>

#include "ui/prefs/PrefsWindowFixture.h"
#include "ui/prefs/winExternalSetup.h"

using namespace prefstest;

namespace {

// Drives the external program set-up window through its own widgets and checks the outcome in the
// preference store, on the clipboard and in the scripted message boxes. SetUp points the window's
// two static folder hooks at members of the fixture, so a test decides which folders and files the
// window finds. Each test that needs the window creates it with instance() and leaves deleting it
// to TearDown.
class ExternalSetupTest : public PrefsWindowTest {
 protected:
  void SetUp() override {
    PrefsWindowTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("ext dir"))));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("program"))));
    // Both hooks capture the fixture and read its member at each call, so a test can change a path
    // while the window is open. TearDown must replace them, or they would point into a destroyed
    // fixture.
    winExternalSetup::ExtensionsFolder = [this] { return extensions; };
    winExternalSetup::CurrentFolder = [this] { return program; };
  }
  void TearDown() override {
    // The QPointer is null if no window was made or it is already gone, and deleting null does
    // nothing.
    delete window;
    winExternalSetup::ExtensionsFolder = [] { return QString(); };
    winExternalSetup::CurrentFolder = [] { return QString(); };
    PrefsWindowTest::TearDown();
  }
  // Leaves an empty file: the temporary QFile closes it at the end of the statement.
  void Touch(const QString& path) { QFile(path).open(QIODevice::WriteOnly); }

  QString extensions = folder.filePath(QStringLiteral("ext dir"));
  QString program = folder.filePath(QStringLiteral("program"));
  QPointer<winExternalSetup> window;
};

TEST_F(ExternalSetupTest, TheSwitchStoresAtOnceAndEnablesTheCopyRow) {
  modPrefs::external_enabled = false;
  window = winExternalSetup::instance();
  EXPECT_FALSE(window->external_enabled()->isChecked());
  EXPECT_FALSE(window->ExCopyBtn()->isEnabled());
  window->external_enabled()->click();
  EXPECT_TRUE(modPrefs::external_enabled);
  for (QWidget* c : QList<QWidget*>{window->STExternalCopy(), window->ExCopySelection(), window->ExCopyBtn()})
    EXPECT_TRUE(c->isEnabled());
  window->external_enabled()->click();
  EXPECT_FALSE(modPrefs::external_enabled);
  EXPECT_FALSE(window->ExCopySelection()->isEnabled());
  EXPECT_TRUE(window->CloseBtn()->isEnabled());
  EXPECT_TRUE(window->STExternalNotice()->isEnabled());
}

TEST_F(ExternalSetupTest, CopyPutsTheCommandLineOfTheChosenModeOnTheClipboard) {
  Touch(QDir(extensions).filePath(QStringLiteral("wscript.exe")));
  Touch(QDir(program).filePath(QStringLiteral("ExtSupport.js")));
  window = winExternalSetup::instance();
  const QString head = QDir(extensions).filePath(QStringLiteral("wscript.exe")) + QStringLiteral(" \"") +
                       QDir(program).filePath(QStringLiteral("ExtSupport.js")) + QLatin1Char('"');
  // Pairs a row of the mode menu with the line expected for it. Rows 0 and 3 add a mode word and
  // quoted placeholders to the head, while row 5 copies the head alone.
  const QList<QPair<int, QString>> modes = {
      {0, head + QStringLiteral(" multi \"[title]\" \"[artist]\"")},
      {3, head + QStringLiteral(" lyrics \"[lyrics]\"")},
      {5, head},
  };
  for (const auto& [row, line] : modes) {
    window->ExCopySelection()->setCurrentIndex(row);
    // Queued before the click, because the box comes up while the click is being handled.
    dialogs.Expect(U("設定パスをコピーしました。"));
    window->ExCopyBtn()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line);
  }
}

TEST_F(ExternalSetupTest, CopyTellsWhatIsMissingAndCopiesNothing) {
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  window = winExternalSetup::instance();
  // The obstacles are cleared one at a time, so each click gets one check further: no folder, then
  // no wscript.exe, then no ExtSupport.js.
  extensions.clear();
  dialogs.Expect(U("Extensions フォルダが得られませんでした。"));
  window->ExCopyBtn()->click();
  extensions = folder.filePath(QStringLiteral("ext dir"));
  dialogs.Expect(U("Windows Scripting Host が見つかりませんでした。"));
  window->ExCopyBtn()->click();
  Touch(QDir(extensions).filePath(QStringLiteral("wscript.exe")));
  dialogs.Expect(U("外部ソフトウェアサポートが見つかりませんでした。"));
  window->ExCopyBtn()->click();
  EXPECT_TRUE(dialogs.Shown().last().Text().contains(U("Quaveroを再インストールしてください。")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(ExternalSetupTest, ThePreferencesWindowHidesItsOnlyOpener) {
  EXPECT_TRUE(Open()->external_select()->isHidden());
}

}  // namespace
