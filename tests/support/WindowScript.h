#pragma once

// Clicks buttons of the program's own modal windows (the agreement, the tutorial) once they show, so
// code that runs such a window in the test's process goes on without a user. Steps run in order: each
// waits for a visible top-level window of that name, then clicks the named button in it with the mouse.
//
//   testsupport::WindowScript script;
//   script.Click(QStringLiteral("winLicense"), QStringLiteral("BtnAgree"));
//   App::Event_Open();
//   EXPECT_EQ(script.Pending(), 0);

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testsupport {

class WindowScript {
 public:
  WindowScript() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
    timer_.start();
  }

  // Clicks `button` of window `window`, `times` times (once per tick, while it is enabled).
  WindowScript& Click(const QString& window, const QString& button, int times = 1) {
    for (int i = 0; i < times; ++i)
      steps_.append({window, [button](QWidget* w) {
                       auto* b = w->findChild<QAbstractButton*>(button);
                       if (!b || !b->isEnabled() || !b->isVisible()) return false;
                       QTest::mouseClick(b, Qt::LeftButton);
                       return true;
                     }});
    return *this;
  }
  // Runs `act` on window `window` once it shows; `act` answers whether it is done.
  WindowScript& Do(const QString& window, std::function<bool(QWidget*)> act) {
    steps_.append({window, std::move(act)});
    return *this;
  }
  qsizetype Pending() const { return steps_.size(); }

  // The visible top-level window of that name; none when it is not up.
  static QWidget* Shown(const QString& window) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == window && w->isVisible()) return w;
    return nullptr;
  }

 private:
  struct Step_ {
    QString window;
    std::function<bool(QWidget*)> act;
  };
  void Step() {
    if (steps_.isEmpty() || busy_) return;
    QWidget* w = Shown(steps_.first().window);
    if (!w) return;
    busy_ = true;  // an act may open a nested event loop
    const Step_ step = steps_.takeFirst();
    if (!step.act(w)) steps_.prepend(step);
    busy_ = false;
  }

  QTimer timer_;
  QList<Step_> steps_;
  bool busy_ = false;
};

}  // namespace testsupport
