// Only this test program loads the web engine. Its library frees some of its objects through a base
// type and keeps others for the life of the process; neither is this program's doing, so here alone
// that check is off and those leaks are not reported.

extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\n";
}
