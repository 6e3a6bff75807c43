/*
 * Resizes a container and checks that each registered control keeps its distance to every locked
 * edge: it moves, stretches or stays put. A moved control is then held by its new distances, and
 * window rectangles are mapped into nested parents.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <ostream>

#include "controls/ControlLocks.h"

// Kept outside the unnamed namespace so that GoogleTest finds it through QRect's own namespace
// when a check fails.
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
}

namespace {

struct Case {
  Qt::Edges locked;
  QRect atDesign;
  QRect grown;  // container 400x300 -> 500x350
};

TEST(ControlLocks, KeepsDistancesToLockedEdges) {
  const Qt::Edges all = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
  const Case cases[] = {
      {all, QRect(0, 0, 400, 284), QRect(0, 0, 500, 334)},
      {Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge, QRect(0, 284, 400, 16), QRect(0, 334, 500, 16)},
      {Qt::RightEdge, QRect(259, 10, 95, 20), QRect(359, 10, 95, 20)},
      {{}, QRect(173, 121, 32, 32), QRect(173, 121, 32, 32)},
  };
  for (const Case& c : cases) {
    QWidget container;
    container.resize(400, 300);
    // Qt holds back a hidden widget's resize event, and the geometry is read straight after
    // resize().
    container.show();
    auto* control = new QWidget(&container);
    ControlLocks locks(&container, QSize(400, 300));
    locks.Add(control, c.atDesign, c.locked);
    EXPECT_EQ(control->geometry(), c.atDesign);
    container.resize(500, 350);
    EXPECT_EQ(control->geometry(), c.grown);
  }
}

TEST(ControlLocks, AMovedControlKeepsItsNewDistances) {
  QWidget container;
  container.resize(400, 300);
  container.show();
  auto* panel = new QWidget(&container);
  ControlLocks locks(&container, QSize(400, 300));
  locks.Add(panel, QRect(5, -127, 373, 50), Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
  container.resize(500, 400);
  EXPECT_EQ(panel->geometry(), QRect(5, -27, 473, 50));

  // Placed on the bottom of a view 500 x 384 while the container is 500 x 400.
  locks.Move(panel, QRect(1, 334, 500, 50));
  EXPECT_EQ(panel->geometry(), QRect(1, 334, 500, 50));
  // The bottom gap is now 400 - 384 = 16, so y becomes 300 - 16 - 50 = 234; the right edge stays 1
  // past the container, giving width 450.
  container.resize(450, 300);
  EXPECT_EQ(panel->geometry(), QRect(1, 234, 450, 50));
}

TEST(ControlLocks, MapsWindowCoordinatesIntoAParent) {
  QWidget window;
  window.resize(400, 300);
  auto* panel = new QWidget(&window);
  panel->setGeometry(5, -127, 373, 50);
  auto* inner = new QWidget(panel);
  EXPECT_EQ(ControlLocks::MapFromWindow(&window, panel, QRect(22, -112, 116, 20)), QRect(17, 15, 116, 20));
  // The inner widget sits at its parent's origin, so only the panel's offset counts: 22 - 5 = 17,
  // -112 + 127 = 15.
  EXPECT_EQ(ControlLocks::MapFromWindow(&window, inner, QRect(22, -112, 116, 20)), QRect(17, 15, 116, 20));
  EXPECT_EQ(ControlLocks::MapFromWindow(&window, &window, QRect(1, 2, 3, 4)), QRect(1, 2, 3, 4));
}

}  // namespace
