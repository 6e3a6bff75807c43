/*
 * Decides whether a Qt warning may pass: its text is one of a fixed set, or a live ExpectedWarning
 * names part of it. Those objects enter and leave a shared list, which no lock guards.
 */
#include "support/QtWarnings.h"

namespace testsupport {

bool FromTheTestMachine(const QString& text) {
  const QString message = text.trimmed();
  return message.startsWith(u"This plugin does not support ") ||
         message.startsWith(
             u"WebEngineContext used before QtWebEngineCore::initialize() or OpenGL context "
             u"creation failed.") ||
         message == u"No suitable graphics backend found" ||
         message == u"PulseAudioService: pa_context_connect() failed" || message == u"No audio device detected";
}

ExpectedWarning::ExpectedWarning(const QString& part) : part_(part) {
  Open().append(this);
}

ExpectedWarning::~ExpectedWarning() {
  Open().removeOne(this);
}

QList<ExpectedWarning*>& ExpectedWarning::Open() {
  static QList<ExpectedWarning*> open;
  return open;
}

bool ExpectedWarning::Takes(const QString& message) {
  // The oldest matching object takes the message, so a later one naming the same part counts
  // nothing.
  for (ExpectedWarning* expected : Open()) {
    if (!message.contains(expected->part_)) continue;
    ++expected->seen_;
    return true;
  }
  return false;
}

}  // namespace testsupport
