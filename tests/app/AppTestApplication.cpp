// The application shell's tests run under the real application object, so that exceptions out of
// event handlers take the program's own route (App::notify). The shared test entry does the rest.

#include "app/App.h"
#include "support/TestApplication.h"

std::unique_ptr<QApplication> testsupport::MakeApplication(int& argc, char** argv) {
  return std::make_unique<App>(argc, argv);
}
