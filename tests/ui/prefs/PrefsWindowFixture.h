#pragma once

// A preferences window opened as the program opens it, over the default preferences, with the
// preferences file in a temporary folder, a search window that records what it is told, and every
// dialog scripted.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/App.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "search/SearchWindowLink.h"
#include "support/DialogScript.h"
#include "support/FreshState.h"
#include "support/QtGTest.h"
#include "ui/main/winMain.h"
#include "ui/prefs/winPrefs.h"
#include "util/modStr.h"
#include "util/modVersion.h"

namespace prefstest {

class RecordingSearchWindow : public SearchWindowLink {
 public:
  int forgotten = 0;
  bool CooperationSearches() const override { return false; }
  QString SearchOptimization(const QString& text) const override { return text; }
  void SetTitleField(const QString&) override {}
  void SetArtistField(const QString&) override {}
  void PushSearchButton() override {}
  void Show() override {}
  void ForgetPlayerTrack() override { ++forgotten; }
  int applied = 0;
  void ApplyPrefs() override { ++applied; }
};

class PrefsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    testsupport::ResetPrefsAndLog();
    modPrefs::OverridePrefFolders(folder.path(), folder.path());
    App::DebugEventBuffer.clear();
    App::TutorialCompleted = true;
    modiTunes::PlayerIdentity.clear();
    SearchWindowLink::Register([this]() -> SearchWindowLink* { return &search; });
  }
  void TearDown() override {
    if (winPrefs* w = winPrefs::existing()) w->BtnCancel_Action();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete winMain::existing();
    SearchWindowLink::Register({});
    modPrefs::OverridePrefFolders(QString(), QString());
    modPrefs::ResetToStaticDefaults();
  }

  // Opens the window through the application's preferences command.
  static winPrefs* Open() {
    if (!App::MenuHandlers.contains(QStringLiteral("FilePrefs"))) _ApplicationAddMenuHandlers();
    App::MenuCommand(QStringLiteral("FilePrefs"));
    return winPrefs::existing();
  }
  // The window is gone once OK or Cancel closed it.
  static bool Closed() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return winPrefs::existing() == nullptr;
  }
  QString PrefsFile() const { return folder.filePath(QStringLiteral("preferences.quavero")); }
  // The value written on the key's line of the preferences file; nullopt without such a line.
  std::optional<QString> FileValue(const QString& key) const {
    QFile file(PrefsFile());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
      const QString trimmed = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
      if (trimmed.section(QLatin1Char('\t'), 0, 0) == key) return trimmed.section(QLatin1Char('\t'), 1);
    }
    return std::nullopt;
  }

  QTemporaryDir folder;
  testsupport::DialogScript dialogs;
  RecordingSearchWindow search;
};

}  // namespace prefstest
