// The player-scripts installer: the checks of the resources folder, install, reinstall, uninstall and
// cancel, with the user's data folder in a temporary home.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "app/App.h"
#include "app/Translations.h"
#include "support/DialogScript.h"
#include "support/QtGTest.h"
#include "util/QtMessagePresenter.h"

namespace {

class ScriptsInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources_.isValid() && data_.isValid());
    savedData_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data_.path().toUtf8());
    App::ResourcesFolderOverride = resources_.path();
    source_ = resources_.filePath(QStringLiteral("Music Scripts/Quavero"));
    scripts_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/scripts");
    destination_ = scripts_ + QStringLiteral("/Quavero");
  }
  void TearDown() override {
    App::ResourcesFolderOverride.clear();
    qputenv("XDG_DATA_HOME", savedData_);
  }

  void MakeSource() {
    ASSERT_TRUE(QDir().mkpath(source_ + QStringLiteral("/more")));
    Write(source_ + QStringLiteral("/quavero-version.sh"), "#!/bin/sh\n");
    QFile::setPermissions(source_ + QStringLiteral("/quavero-version.sh"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Write(source_ + QStringLiteral("/more/notes.txt"), "notes");
  }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  QTemporaryDir resources_;
  QTemporaryDir data_;
  QByteArray savedData_;
  QString source_, scripts_, destination_;
};

TEST_F(ScriptsInstallerTest, AMissingFolderOfTheProgramChangesNothing) {
  struct Case {
    QString make;  // folder made below the resources folder
    QString error;
  };
  const Case cases[] = {
      {QString(), U(u8"Resources/Music Scriptsフォルダが見つかりませんでした。")},
      {QStringLiteral("Music Scripts"), U(u8"Quaveroフォルダが見つかりませんでした。")},
  };
  for (const Case& c : cases) {
    if (!c.make.isEmpty()) QDir().mkpath(resources_.filePath(c.make));
    testsupport::DialogScript dialogs;
    dialogs.Expect(c.error);
    EXPECT_TRUE(App::_iTunesScripts_Action());
    EXPECT_TRUE(dialogs.Shown().at(0).message.endsWith(U(u8"Quaveroを再インストールしてください。")));
    EXPECT_FALSE(QFileInfo::exists(scripts_));
  }
  App::ResourcesFolderOverride = resources_.filePath(QStringLiteral("gone"));
  testsupport::DialogScript dialogs;
  dialogs.Expect(U(u8"Resourcesフォルダが見つかりませんでした。"));
  EXPECT_TRUE(App::_iTunesScripts_Action());
}

TEST_F(ScriptsInstallerTest, InstallReinstallAndUninstall) {
  MakeSource();
  {
    // Cancelled: the scripts folder is made before the question and stays.
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"インストール先: ") + QDir::toNativeSeparators(destination_), U(u8"キャンセル"));
    EXPECT_TRUE(App::_iTunesScripts_Action());
    EXPECT_EQ(dialogs.Shown().at(0).captions, (QStringList{U(u8"インストール"), U(u8"キャンセル")}));
    EXPECT_TRUE(QFileInfo(scripts_).isDir());
    EXPECT_FALSE(QFileInfo::exists(destination_));
  }
  {
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"Music Scriptsのインストール"), U(u8"インストール"))
        .Expect(U(u8"Music Scriptsのインストールが完了しました。"));
    EXPECT_TRUE(App::_iTunesScripts_Action());
    // The notice says where the scripts are and how to run them; it names no script menu, which players
    // do not have here, and holds no control character a box would draw as a glyph.
    const QString notice = dialogs.Shown().at(1).message;
    EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(destination_) + u'\n')) << notice.toStdString();
    EXPECT_TRUE(notice.contains(U(u8"キーボードショートカット")));
    EXPECT_TRUE(notice.contains(QStringLiteral("quavero-cooperation.sh on")));
    EXPECT_FALSE(notice.contains(U(u8"スクリプトメニュー")));
    for (const QChar c : notice) EXPECT_TRUE(c == u'\n' || c.category() != QChar::Other_Control) << int(c.unicode());
    EXPECT_TRUE(QFileInfo(destination_ + QStringLiteral("/quavero-version.sh")).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(destination_ + QStringLiteral("/more/notes.txt")));
  }
  Write(destination_ + QStringLiteral("/mine.txt"), "added by the user");
  {
    // Reinstalling replaces the folder wholly.
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"は既にインストールされています。"), U(u8"再インストール"))
        .Expect(U(u8"のインストールが完了しました。"));
    EXPECT_TRUE(App::_iTunesScripts_Action());
    EXPECT_EQ(dialogs.Shown().at(0).captions,
              (QStringList{U(u8"再インストール"), U(u8"アンインストール"), U(u8"キャンセル")}));
    EXPECT_FALSE(QFileInfo::exists(destination_ + QStringLiteral("/mine.txt")));
    EXPECT_TRUE(QFileInfo::exists(destination_ + QStringLiteral("/quavero-version.sh")));
  }
  {
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"Music Scriptsのインストール"), U(u8"アンインストール"))
        .Expect(U(u8"Music Scriptsのアンインストールが完了しました。"));
    EXPECT_TRUE(App::_iTunesScripts_Action());
    EXPECT_FALSE(QFileInfo::exists(destination_));
    EXPECT_TRUE(QFileInfo(scripts_).isDir());
  }
}

// The notice as a Japanese desktop shows it, in its language and font, kept as a picture for a person to
// look at: every line of it shows whole.
TEST_F(ScriptsInstallerTest, TheInstalledNoticeShowsWhole) {
  MakeSource();
  const QFont appFont = QApplication::font();
  QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 9));
  ASSERT_EQ(Translations::Install({QStringLiteral("ja-JP")}), QStringLiteral("ja"));
  QtMessagePresenter presenter;
  modMsg::Presenter* previous = modMsg::SetPresenter(&presenter);
  QImage picture;
  QString shown;
  bool whole = false;
  // Answers each box as it comes up: the question with its default button, the notice after its picture.
  auto* poll = new QTimer;
  poll->setInterval(10);
  int boxes = 0, tries = 0;
  QObject::connect(poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (++tries > 1000) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* stuck = qobject_cast<QMessageBox*>(w)) stuck->done(0);
      return;
    }
    if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
    if (++boxes == 2) {
      shown = box->text().remove(QChar(0x2060));  // the joiners that hold its phrases on a line
      picture = box->grab().toImage();
      whole = true;
      for (QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const int needed =
            label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        whole = whole && label->height() >= needed && label->width() >= label->minimumSizeHint().width();
      }
    }
    QTest::keyClick(box, Qt::Key_Return);
  });
  poll->start();
  EXPECT_TRUE(App::_iTunesScripts_Action());
  delete poll;
  modMsg::SetPresenter(previous);
  Translations::Remove();
  QApplication::setFont(appFont);

  ASSERT_EQ(boxes, 2);
  EXPECT_TRUE(shown.startsWith(U(u8"プレーヤー用スクリプトのインストールが完了しました。"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(U(u8"プレーヤーとの連携"))) << shown.toStdString();  // no player known yet
  EXPECT_TRUE(whole);
  EXPECT_TRUE(QFileInfo::exists(destination_ + QStringLiteral("/quavero-version.sh")));
  const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath());
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(picture.save(folder + QStringLiteral("/scripts-installed-notice.png")));
}

}  // namespace
