// GoogleTest entry shared by every test program: a QApplication under the offscreen platform and the
// text module initialised, as start-up leaves it before any other subsystem runs.

#include <gtest/gtest.h>

#include <QApplication>

#include "util/modStr.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  modStr::Initialize();
  return RUN_ALL_TESTS();
}
