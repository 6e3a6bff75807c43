// The parsers log through the debug log, and the replacement rules beside them tell a failure in a box;
// under the fuzzer both go nowhere, so the rest of the program (windows, bus, network, preferences) need
// not be built.

#include "util/DebugLog.h"
#include "util/modMsg.h"

void DebugLog::Event(const QString&, const QString&) {}

void modMsg::SimpleError(const QString&, const QString&) {}
