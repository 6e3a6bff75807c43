// The start-up sequence driven in this process, and what its tests share: a home of the test's with the
// program's folders in it, a bus of its own, and the preferences file written from the current values.

#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "app/App.h"
#include "platform/KeyboardState.h"
#include "prefs/modPrefs.h"
#include "support/FreshState.h"
#include "support/PrivateBus.h"
#include "support/Wait.h"
#include "trackfile/TrackFile.h"
#include "ui/main/winMain.h"

namespace apptest {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid() && bus_.IsUp());
    QDir(home_.path()).mkpath(QStringLiteral("program"));
    QDir(home_.path()).mkpath(QStringLiteral("config"));
    QDir(home_.path()).mkpath(QStringLiteral("run"));
    modPrefs::OverridePrefFolders(home_.filePath(QStringLiteral("program")), home_.filePath(QStringLiteral("config")));
    prefsFile_ = home_.filePath(QStringLiteral("config/preferences.quavero"));
    App::LockFolder = home_.filePath(QStringLiteral("run"));
    App::StateFolder = home_.filePath(QStringLiteral("state"));
    App::Launch = LaunchKeys();
    App::PrefsIsDirty = App::AcceptAppleEvent = App::TutorialCompleted = App::QuitRequested = false;
    testsupport::ResetPrefsAndLog();
    // Files written by these tests come from a user who has accepted the agreement and done the tutorial.
    modPrefs::system_licence = true;
    modPrefs::system_firstRun = false;
  }
  void TearDown() override {
    if (winMain* main = winMain::existing()) main->hide();
    // Settlings still under way (a disk of the test unmounted starts one) end, and give their answers, while
    // this test's journal is the one: none reaches the next test's box.
    App::AcceptAppleEvent = false;
    for (int pass = 0; pass < 2; ++pass) {
      testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000);
      QTest::qWait(50);
    }
    App::QVX.reset();
    App::LockFolder.clear();
    App::StateFolder.clear();
    trackfile::SetJournalFolder(QString());
    App::Launch = LaunchKeys();
    App::AcceptAppleEvent = false;
    platform::SetModifierSource(nullptr);
    modPrefs::OverridePrefFolders(QString(), QString());
    modPrefs::ResetToStaticDefaults();
  }

  // Writes a preferences file from the current values, with `edit` applied to its text.
  void WritePrefs(const std::function<void(QString&)>& edit = {}) {
    QString text = modPrefs::GeneratePrefsData();
    if (edit) edit(text);
    QFile f(prefsFile_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();
    modPrefs::ResetToStaticDefaults();
    modPrefs::Initialize();
  }
  QString PrefsText() const {
    QFile f(prefsFile_);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  static void SetLine(QString& text, const QString& key, const QString& value) {
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
      if (line.startsWith(key + u'\t')) line = key + u'\t' + value;
    text = lines.join(u'\n');
  }

  QTemporaryDir home_;
  testsupport::PrivateBus bus_;
  QString prefsFile_;
};

}  // namespace apptest
