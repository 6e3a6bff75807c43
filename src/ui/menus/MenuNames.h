#pragma once

// Every name of a menu item, or of a command bound like one, made from its one row in MenuNames.inc.
// Items, handlers and lookups take the name from here through a MenuName, so that a misspelt name
// fails to compile instead of leaving an item disabled or without its handler. The texts stay the
// items' names (objectName), which dispatch, the debug log and the tests see.

#include <QLatin1String>
#include <QStringView>
#include <cstddef>
#include <optional>
#include <string_view>

enum class MenuName {
#define QV_MENU_ITEM(name, kind) name,
#include "ui/menus/MenuNames.inc"
#undef QV_MENU_ITEM
};

// The names in table order, spelled as the items carry them.
inline constexpr std::string_view kMenuNames[] = {
#define QV_MENU_ITEM(name, kind) #name,
#include "ui/menus/MenuNames.inc"
#undef QV_MENU_ITEM
};
inline constexpr std::size_t kMenuNameCount = std::size(kMenuNames);

constexpr std::string_view MenuNameView(MenuName name) {
  return kMenuNames[static_cast<std::size_t>(name)];
}
inline QLatin1String MenuNameText(MenuName name) {
  return QLatin1String(MenuNameView(name).data(), qsizetype(MenuNameView(name).size()));
}
// The name that the text spells exactly; none for any other text.
inline std::optional<MenuName> MenuNameOf(QStringView text) {
  for (std::size_t i = 0; i < kMenuNameCount; ++i)
    if (text == QLatin1String(kMenuNames[i].data(), qsizetype(kMenuNames[i].size()))) return MenuName(i);
  return std::nullopt;
}

// For a row's kind in an including file: QV_MENU_IF_<kind>(text) keeps the text for that kind only,
// so `#define QV_MENU_ITEM(name, kind) QV_MENU_IF_##kind(...)` expands a row of the one kind.
#define QV_MENU_IF_Item(...) __VA_ARGS__
#define QV_MENU_IF_Shared(...)
#define QV_MENU_IF_Command(...)
