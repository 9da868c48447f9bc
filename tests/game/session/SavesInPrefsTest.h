// A game test whose saves go to the preferences folder, as in play, and
// whose AI seed is fixed: a save stores the seed, taken from the clock, so
// a level read from a save plays the same ticks each run.
#pragma once

#include <cstdint>

#include "KRGameTestSupport.h"
#include "game/KRglobalOptions.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "platform/zarsdlfw.h"

class SavesInPrefsTest : public KRGameTest {
protected:
    void SetUp() override {
        KRGameTest::SetUp();
        gGlobalOptions.mstrSavePrefix = zarsdlfw_get_pref_path();
        mSeedClock = KRArtificialIntelligence::mpfnSeedClock;
        KRArtificialIntelligence::mpfnSeedClock = [] { return 1234u; };
    }
    void TearDown() override {
        KRArtificialIntelligence::mpfnSeedClock = mSeedClock;
        KRGameTest::TearDown();
    }

private:
    uint32_t (*mSeedClock)() = nullptr;
};
