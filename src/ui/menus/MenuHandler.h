#pragma once

// The side of a window, or of the application, that the menu bars talk to. A window that takes menu
// commands derives from MenuHandler; the application registers its own with QVMenu. The bars reach
// the commands by item name only (a MenuName's text), so they know no window and no application.

#include <QString>

#include "ui/menus/MenuNames.h"

class MenuHandler {
 public:
  virtual ~MenuHandler() = default;

  // Whether a command is bound here to the item's name; the automatic enabling offers the item then.
  virtual bool HandlesMenuItem(const QString& itemName) const = 0;
  // Runs the command bound to the item's name; index tells apart the items that share one name.
  // False when none is bound (or the command says so).
  virtual bool RunMenuItem(const QString& itemName, qint64 index) = 0;
  // After the automatic enabling: the items whose state this side decides itself.
  virtual void Event_EnableMenuItems() {}
};
