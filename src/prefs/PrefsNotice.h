#pragma once

// The preferences' change notice. modPrefs::PostProcess announces that the values in memory are to be
// applied; whatever shows preferences (the main window, the menu bar's owner, the search window) listens
// and applies its own part. The store knows none of them: the program subscribes them at start-up, in
// the order their effects must follow.

#include <QString>
#include <functional>

namespace modPrefs {

// Subscribes a listener under a name. A name subscribed before keeps its place in the order and takes
// the new listener; an empty listener unsubscribes the name.
void Subscribe(const QString& name, std::function<void()> listener);
// The names subscribed, in the order they hear a notice.
QStringList Subscribers();
// Tells every listener, in order. A listener's failure passes to the caller at once: the listeners
// before it have applied, those after it hear nothing. A listener subscribed while the notice goes
// round hears it too; a listener that announces again (a window opening applies the preferences in
// full) is heard out before the outer notice goes on.
void Announce();

}  // namespace modPrefs
