// The leak checker's suppressions, built into every fuzz target: a kept
// input replayed by hand passes or fails as it did in scripts/fuzz, with no
// LSAN_OPTIONS. The lines are those of tests/LeakSuppressions.txt, which
// the build copies into FuzzLeakSuppressions.h.
#include "FuzzLeakSuppressions.h"

extern "C" const char* __lsan_default_suppressions() { return kFuzzLeakSuppressions; }
