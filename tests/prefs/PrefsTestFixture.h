#pragma once

// Every preferences test starts from the static defaults, an empty debug log, an empty credential
// store of its own and a temporary folder standing in for the program's and the user's folders.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/App.h"
#include "platform/CredentialStore.h"
#include "prefs/modPrefs.h"
#include "support/FreshState.h"
#include "support/QtGTest.h"
#include "util/modVersion.h"

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetPrefsAndLog(testsupport::PrefDefaults::Static);
    previousStore_ = modPrefs::SetCredentialStore(&secrets);
    QDir(dir.path()).mkpath(QStringLiteral("program"));
    modPrefs::OverridePrefFolders(Path(QStringLiteral("program")), Path(QStringLiteral("config")));
  }
  void TearDown() override {
    modPrefs::OverridePrefFolders(QString(), QString());
    modPrefs::SetCredentialStore(previousStore_);
    modPrefs::ResetToStaticDefaults();
  }

  QString Path(const QString& name) const { return dir.filePath(name); }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Whether any debug line contains the text.
  static bool Logged(const QString& text) {
    for (const QString& line : App::DebugEventBuffer)
      if (line.contains(text)) return true;
    return false;
  }

  QTemporaryDir dir;
  platform::MemoryCredentialStore secrets;

 private:
  platform::CredentialStore* previousStore_ = nullptr;
};
