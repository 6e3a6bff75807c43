#pragma once

// The application object a test program runs under. Every program gets a plain QApplication; a
// program that needs another (the application shell's, which runs under the real one) defines this
// function in one of its own files, and that definition takes the place of the shared one.

#include <QApplication>
#include <memory>

namespace testsupport {

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);

}  // namespace testsupport
