#pragma once

// The program-wide debug log: every entry is redacted and kept in a bounded buffer, and goes to the
// debug window first while the debug tools are on (or the build is not a final release). It sits on
// the lowest floor so that every part of the program can log; App::DebugEvent forwards here.

#include <QString>
#include <QStringList>
#include <functional>

namespace DebugLog {

// Appends "kind: message" to Buffer (the most recent 5 MB of lines), secrets blanked out.
void Event(const QString& kind, const QString& message);

extern QStringList Buffer;
// The debug window's sink; none while the window has never been made.
extern std::function<void(const QString& kind, const QString& message)> WindowSink;

// Whether the user turned the debug tools on: a preference, handed in by the preferences.
using Switch = bool (*)();
void SetDebugToolsSwitch(Switch debugToolsOn);

}  // namespace DebugLog
