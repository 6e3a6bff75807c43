// The parsers log through the application object; under the fuzzer the log goes nowhere, so the
// rest of the program (windows, bus, network) need not be built.

#include "app/App.h"

void App::DebugEvent(const QString&, const QString&) {}
