// The leak checker's suppressions and options, built into every fuzz
// target: a kept input replayed by hand passes or fails as it did in
// scripts/fuzz, with no LSAN_OPTIONS. The lines are those of
// tests/LeakSuppressions.txt, which the build copies into
// FuzzLeakSuppressions.h.
#include "FuzzLeakSuppressions.h"

extern "C" const char* __lsan_default_suppressions() { return kFuzzLeakSuppressions; }

// Without the checker's watch of loaded libraries' thread-local blocks,
// which clang 14 misreads (see VARDELLO_LSAN_OPTIONS in
// tests/CMakeLists.txt).
extern "C" const char* __lsan_default_options() { return "intercept_tls_get_addr=0"; }
