// Set first by the fuzz targets that run the game's level code, so that an
// input does the same in every run and on every machine: the clocks stand
// still (the save's date, the play time, the AI's time budget), the AI's
// random seed is fixed, and the path finder searches in the caller's
// thread, since what a thread runs counts towards whichever input runs as
// it does.
#pragma once

#include "FuzzFolder.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/spatial/KRPathFinder.h"

namespace FuzzFolder {

inline void StillGame() {
    StillTime();
    KRArtificialIntelligence::mpfnSeedClock = [] { return 7u; };
    KRPathFinder::SetWorkerless(true);
}

}  // namespace FuzzFolder
