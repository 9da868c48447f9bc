// Played tests drive the game's frames as fast as the processor allows,
// from the shell's frame hook; while a PlayedLockstep lives, what follows
// real time in the game follows the frames instead, so that a played level
// gives the same answer on a loaded machine as on an idle one:
// - one clock, moved on by the waits of the game loop, the menus and the
//   film player, gives the game's, the display's and the shell's time: a
//   frame never waits, yet presses, double clicks, slides and the level's
//   time pass as at 25 frames a second (60 on the menus);
// - the path finder answers each request at the frame after it was posted;
// - the mixer mixes a frame's sound at each frame, so sounds, lines and
//   music loops end after as many frames;
// - the random numbers start from one seed: as a fresh game process's do
//   (the guards' start timers are drawn before the level seeds its own),
//   at the level's start and at each save.
// Make one after RMIX_init and before the game starts; it puts everything
// back when it goes. A PlayedTimeLimit ends a played game that runs too
// long by this clock, not by the wall's, and one whose path finder stopped
// answering (a failure of the test).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "CampaignTestSupport.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/session/KRGame.h"
#include "game/spatial/KRPathFinder.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_pace.h"
#include "ui/input/QLUIClock.h"

class PlayedLockstep {
public:
    static constexpr uint32_t kSeed = 1;

    PlayedLockstep() {
        sMicros = 0;
        KRGame::mClock = {GameNow, GameSleep};
        QLUIClock::SetSource(&UITicks);
        const zarsdlfw_clock_t shell{ShellNow, ShellSleepUntil};
        zarsdlfw_set_clock(&shell);
        KRArtificialIntelligence::mpfnSeedClock = [] { return kSeed; };
        std::srand(kSeed);
        KRPathFinder::SetLockstep(true);
        RMIX_mix_at_updates(static_cast<uint32_t>(RMIX_OUTPUT_RATE * KRGame::kFrameMilliseconds / 1000));
    }
    ~PlayedLockstep() {
        RMIX_mix_at_updates(0);
        KRPathFinder::SetLockstep(false);
        KRArtificialIntelligence::mpfnSeedClock = mSeedClock;
        zarsdlfw_set_clock(nullptr);
        QLUIClock::SetSource(nullptr);
        KRGame::mClock = mGameClock;
    }
    PlayedLockstep(const PlayedLockstep&) = delete;
    PlayedLockstep& operator=(const PlayedLockstep&) = delete;

private:
    friend class PlayedTimeLimit;

    static int64_t GameNow() { return sMicros / 1000; }
    static void GameSleep(int64_t ms) {
        sMicros += (ms > 0 ? ms : 1) * 1000;
        CheckLimit();
    }
    static uint32_t UITicks() { return static_cast<uint32_t>(sMicros / 1000); }
    static int64_t ShellNow() { return sMicros; }
    static void ShellSleepUntil(int64_t micros) {
        if (micros > sMicros) sMicros = micros;
        CheckLimit();
    }
    // Every loop waits once a frame: past the limit, or once the path
    // finder has given up a wait for its worker (and lockstep with it), it
    // sees the quit flag at its next check.
    static void CheckLimit() {
        if (sLimitMicros == 0) return;
        if (!KRPathFinder::mbLockstep.load()) sPathFinderStuck = true;
        else if (sMicros <= sLimitMicros) return;
        else sOverran = true;
        zarsdlfw_quit = 1;
    }

    static inline int64_t sMicros = 0;
    static inline int64_t sLimitMicros = 0;  // 0: none
    static inline bool sOverran = false;
    static inline bool sPathFinderStuck = false;
    const KRGame::Clock mGameClock = KRGame::mClock;
    uint32_t (*const mSeedClock)() = KRArtificialIntelligence::mpfnSeedClock;
};

// Ends the played game when it has not ended within `playedSeconds` of the
// lockstep's clock: as many frames on a loaded machine as on an idle one;
// and at once, failing the test, when the path finder gave up a wait for
// its worker. A watchdog on the wall clock stays behind it for a loop that
// stops drawing frames at all; its time only has to cover the slowest
// machine.
class PlayedTimeLimit {
public:
    static constexpr int kHangSeconds = 1200;

    explicit PlayedTimeLimit(int playedSeconds)
        : mWallClock(kHangSeconds, /*setQuitFlag=*/true), mStart(PlayedLockstep::sMicros) {
        PlayedLockstep::sOverran = false;
        PlayedLockstep::sPathFinderStuck = false;
        PlayedLockstep::sLimitMicros = mStart + int64_t{playedSeconds} * 1000000;
    }
    ~PlayedTimeLimit() { Cancel(); }
    PlayedTimeLimit(const PlayedTimeLimit&) = delete;
    PlayedTimeLimit& operator=(const PlayedTimeLimit&) = delete;

    // The time played since it was made, in seconds.
    double Played() const { return static_cast<double>(PlayedLockstep::sMicros - mStart) / 1e6; }

    // True when it had to end the game.
    bool Cancel() {
        PlayedLockstep::sLimitMicros = 0;
        const bool hung = mWallClock.Cancel();
        const bool stuck = std::exchange(PlayedLockstep::sPathFinderStuck, false);
        if (stuck)
            ADD_FAILURE() << "the path finder's worker gave no route within "
                          << KRPathFinder::kLockstepAnswerSeconds << " s (see the log)";
        return hung || PlayedLockstep::sOverran || stuck;
    }

private:
    Watchdog mWallClock;
    const int64_t mStart;
};
