#include <cstdio>
#include <exception>

#include "app/Bootstrap.h"

int main(int argc, char** argv) {
  try {
    return _Main(argc, argv);
  } catch (const std::exception& error) {
    // Only a failure before the event loop runs ends up here.
    std::fprintf(stderr, "quavero: %s\n", error.what());
    return 1;
  }
}
