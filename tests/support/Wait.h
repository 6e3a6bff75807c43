#pragma once

// Spins the event loop until a condition holds or the time is up; true when it held.

#include <QDeadlineTimer>
#include <QTest>
#include <functional>

namespace testsupport {

inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(5);
  }
  return true;
}

}  // namespace testsupport
