#pragma once

// The process entry's work: the early start-up (file types, the application object, the menu
// handlers), then the event loop, whose first event is the start-up sequence (App::Event_Open).

#include <memory>

class App;

// Runs the program; returns when the event loop has ended, with its exit status.
int _Main(int& argc, char** argv);
std::unique_ptr<App> _EarlyStartup(int& argc, char** argv);
std::unique_ptr<App> _NewAppInstance(int& argc, char** argv);
