#pragma once

// The screens windows may be placed on, in global coordinates; the first one is the main screen.
// Tests give window placement any set of screens.

#include <QList>
#include <QRect>

namespace platform {

struct ScreenRects {
  QRect full;
  QRect usable;  // less panels and docks
};

class ScreenSet {
 public:
  virtual ~ScreenSet() = default;
  virtual QList<ScreenRects> Screens() const = 0;
};

// The screens Qt knows, the primary screen first.
class QtScreenSet : public ScreenSet {
 public:
  QList<ScreenRects> Screens() const override;
};

const ScreenSet& Screens();
// Window placement asks these screens from now on; nullptr puts back the real ones. The caller keeps ownership.
void UseScreens(const ScreenSet* screens);

}  // namespace platform
