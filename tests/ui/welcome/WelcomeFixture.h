#pragma once

// What the welcome windows' tests share: the program's version data and preferences at their defaults,
// and no window left open between tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "app/App.h"
#include "prefs/modPrefs.h"
#include "support/FreshState.h"
#include "util/modVersion.h"

namespace welcometest {

class WelcomeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetPrefsAndLog();
    App::TutorialCompleted = false;
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible()) w->close();
    }
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    modPrefs::ResetToStaticDefaults();
    App::TutorialCompleted = false;
  }
};

}  // namespace welcometest
