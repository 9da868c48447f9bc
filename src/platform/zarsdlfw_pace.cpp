/*
 * Holds presenting loops to 60 frames a second by remembering when the current frame began and
 * sleeping until one frame length later. The clock is replaceable, and both frame calls share the
 * same start time.
 */
#include "platform/zarsdlfw_pace.h"

#include <chrono>
#include <thread>

bool zarsdlfw_vsync = false;
uint64_t zarsdlfw_presented_frames = 0;

namespace {

using Micros = std::chrono::microseconds;

int64_t SteadyNow() {
    return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SteadySleepUntil(int64_t micros) {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(Micros(micros)));
}

constexpr zarsdlfw_clock_t kSteadyClock{SteadyNow, SteadySleepUntil};

zarsdlfw_clock_t gClock = kSteadyClock;
bool gStarted = false;
int64_t gFrameStart = 0;

}  // namespace

void zarsdlfw_set_clock(const zarsdlfw_clock_t* clock) {
    gClock = clock != nullptr ? *clock : kSteadyClock;
    // The old start time means nothing on another clock's origin, so the next rest doesn't wait.
    gStarted = false;
}

int64_t zarsdlfw_pace_now() { return gClock.now(); }

void zarsdlfw_rest_frame() {
    const int64_t now = gClock.now();
    if (gStarted) {
        const int64_t due = gFrameStart + ZARSDLFW_FRAME_MICROS;
        if (now < due) {
            gClock.sleep_until(due);
            // From the due time, not from the wake-up: a late wake-up then
            // shortens the next wait, and the pace stays at 60 a second.
            gFrameStart = due;
            return;
        }
    }
    gStarted = true;
    // A late frame restarts the count: begun at 0 and ended at 20000, the next is due at 36667.
    gFrameStart = now;
}

void zarsdlfw_mark_frame() {
    gStarted = true;
    gFrameStart = gClock.now();
}
