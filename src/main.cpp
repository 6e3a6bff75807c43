#include "app/App.h"
#include "prefs/modPrefs.h"
#include "util/modStr.h"
#include "util/modVersion.h"

int main(int argc, char** argv) {
  App app(argc, argv);
  modVersion::Initialize();
  modStr::Initialize();
  modPrefs::Initialize();
  // The remaining start-up steps and the windows join as their subsystems are built.
  return 0;
}
