// Lets a fuzz target or a test look at what each read of a saved game left,
// as the read ends and before anything else runs: the fallback's read after
// a failed one comes too late to show what the failed one left.
#pragma once

#include <string>

class KREngine;

class KRSavedGameWatch {
public:
    // Called as each read of a saved game ends, whole or failed (`path` is
    // the file's). Null: no calls.
    static void (*mpfnReadEnded)(KREngine& engine, const std::string& path, bool whole);
};
