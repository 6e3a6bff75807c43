#pragma once

// One 1920 x 1080 screen with a 30-pixel panel along its top, for window placement tests.

#include <QRect>

#include "platform/ScreenSet.h"

namespace testsupport {

class OneScreen : public platform::ScreenSet {
 public:
  QList<platform::ScreenRects> Screens() const override {
    return {{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)}};
  }
};

}  // namespace testsupport
