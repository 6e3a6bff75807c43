// The parsers log through the debug log; under the fuzzer the log goes nowhere, so the rest of the
// program (windows, bus, network, preferences) need not be built.

#include "util/DebugLog.h"

void DebugLog::Event(const QString&, const QString&) {}
