// Applying the preferences to the running program: two values pinned, then the change notice, which
// each window and the menu bar's owner apply themselves.

#include <QStringList>
#include <algorithm>
#include <vector>

#include "prefs/PrefsNotice.h"
#include "prefs/modPrefs.h"

namespace modPrefs {

namespace {

struct Listener {
  QString name;
  std::function<void()> apply;
};

std::vector<Listener>& Listeners() {
  static std::vector<Listener> listeners;
  return listeners;
}

}  // namespace

void Subscribe(const QString& name, std::function<void()> listener) {
  std::vector<Listener>& listeners = Listeners();
  auto it = std::find_if(listeners.begin(), listeners.end(), [&](const Listener& l) { return l.name == name; });
  if (!listener) {
    if (it != listeners.end()) listeners.erase(it);
  } else if (it != listeners.end()) {
    it->apply = std::move(listener);
  } else {
    listeners.push_back({name, std::move(listener)});
  }
}

QStringList Subscribers() {
  QStringList names;
  for (const Listener& l : Listeners()) names.append(l.name);
  return names;
}

void Announce() {
  // By place on the live list, each listener copied before it runs: a listener may subscribe or
  // unsubscribe (a window opening or closing) while the notice goes round.
  for (std::size_t i = 0; i < Listeners().size(); ++i) {
    const std::function<void()> apply = Listeners()[i].apply;
    apply();
  }
}

void PostProcess() {
  save_asHtml = false;
  view_toolbarIconKind = 1;
  Announce();
}

}  // namespace modPrefs
