#pragma once

// Every stored preference by its key, made from its one row in modPrefs_keys.inc. Code that names a
// preference by text (the file's key names, the preferences window's controls, which are named after
// their keys) takes the text from here through a Key, so that a misspelt key fails to compile.

#include <QLatin1String>
#include <QString>
#include <cstddef>
#include <string_view>
#include <variant>

namespace modPrefs {

enum class Key {
#define QV_PREF(type, name, ...) name,
#include "prefs/modPrefs_keys.inc"
#undef QV_PREF
};

// The key names in file order, as the preferences file spells them.
inline constexpr std::string_view kKeyNames[] = {
#define QV_PREF(type, name, ...) #name,
#include "prefs/modPrefs_keys.inc"
#undef QV_PREF
};
inline constexpr std::size_t kKeyCount = std::size(kKeyNames);

constexpr std::string_view KeyName(Key key) {
  return kKeyNames[static_cast<std::size_t>(key)];
}
inline QLatin1String KeyText(Key key) {
  return QLatin1String(KeyName(key).data(), qsizetype(KeyName(key).size()));
}
// Whether the text is the name of a key, exactly (also at compile time).
constexpr bool IsKeyName(std::string_view name) {
  for (std::string_view key : kKeyNames)
    if (key == name) return true;
  return false;
}

// Where the preference's value lives in the store.
using ValueRef = std::variant<bool*, qint64*, QString*>;
ValueRef ValueOf(Key key);

}  // namespace modPrefs
