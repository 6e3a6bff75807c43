#pragma once

// A final-release build with the debug tools on and the debug window taking the program's debug
// events, as start-up leaves it; no debug window open at the start of a test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/App.h"
#include "diagnostics/winDebug.h"
#include "prefs/modPrefs.h"
#include "support/DialogScript.h"
#include "support/FreshState.h"
#include "support/QtGTest.h"
#include "util/modVersion.h"

namespace debugtest {

class DebugWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetPrefsAndLog(testsupport::PrefDefaults::Static);
    modPrefs::other_useDebugTools = true;
    winDebug::InstallAsLogSink();
  }
  void TearDown() override {
    delete winDebug::existing();
    App::DebugWindowSink = nullptr;
    winDebug::LogCapBytes = DebugLogPolicy::kCapBytes;
    modPrefs::ResetToStaticDefaults();
  }

  static void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  static void Tick(QCheckBox* box, bool on) {
    if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    ASSERT_EQ(box->isChecked(), on);
  }
  // The window's rows after the ten banner rows and the initialization checkpoint.
  static QStringList RowsAfterBanner(winDebug* w) { return w->Rows().mid(11); }

  testsupport::DialogScript dialogs;
};

}  // namespace debugtest
