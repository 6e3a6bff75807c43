#include "util/DebugLog.h"

#include "util/DebugLogPolicy.h"
#include "util/modVersion.h"

namespace DebugLog {

QStringList Buffer;
std::function<void(const QString&, const QString&)> WindowSink;

namespace {
Switch gDebugToolsOn = nullptr;
}  // namespace

void SetDebugToolsSwitch(Switch debugToolsOn) {
  gDebugToolsOn = debugToolsOn;
}

void Event(const QString& kind, const QString& message) {
  // No password or key reaches the window or the buffer, and the buffer keeps only the newest lines.
  static DebugLogPolicy::Bound bound;
  const QString safe = DebugLogPolicy::Redact(message);
  const bool toolsOn = gDebugToolsOn && gDebugToolsOn();
  if ((toolsOn || !modVersion::FinalRelease) && WindowSink) WindowSink(kind, safe);
  bound.Append(Buffer, kind + QStringLiteral(": ") + safe);
}

}  // namespace DebugLog
