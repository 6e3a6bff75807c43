/*
 * Answers which screens there are, from the set given to UseScreens or else from Qt, which is
 * asked afresh at each call.
 */
#include "platform/ScreenSet.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {
const ScreenSet* gScreens = nullptr;
}  // namespace

QList<ScreenRects> QtScreenSet::Screens() const {
  QList<ScreenRects> result;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) result.append({primary->geometry(), primary->availableGeometry()});
  for (QScreen* s : QGuiApplication::screens())
    if (s != primary) result.append({s->geometry(), s->availableGeometry()});
  return result;
}

const ScreenSet& Screens() {
  static const QtScreenSet real;
  return gScreens ? *gScreens : real;
}

void UseScreens(const ScreenSet* screens) {
  // Only the pointer is kept, so the set must live until another replaces it.
  gScreens = screens;
}

}  // namespace platform
