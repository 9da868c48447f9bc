// Frame pacing for the loops that present as fast as they can: the menus,
// the film player, the boot menu. Where the driver does not hold each swap
// to the display's refresh, a frame waits out the rest of 1/60 s instead of
// presenting hundreds of frames a second. A loop slower than that (the
// level, with its own 40 ms pacing) never waits here.
#pragma once

#include <cstdint>

// One frame of the 60 Hz pace, in microseconds.
inline constexpr int64_t ZARSDLFW_FRAME_MICROS = 16667;

// The clock pacing reads and sleeps on, in microseconds of any fixed origin.
// Tests set one of their own to count frames without waiting for them.
struct zarsdlfw_clock_t {
    int64_t (*now)();
    void (*sleep_until)(int64_t micros);
};

// Replaces the clock; null restores the steady clock. The next frame starts
// afresh on the new clock.
void zarsdlfw_set_clock(const zarsdlfw_clock_t* clock);
// The clock's time now, in microseconds: what keeps time with the pacing
// (the film player) reads it, so that a test's clock moves it too.
int64_t zarsdlfw_pace_now();

// True when the driver took a swap interval of 1 at start-up: each swap then
// waits for the display, and presenting does not pace itself.
extern bool zarsdlfw_vsync;
// Swaps since start-up.
extern uint64_t zarsdlfw_presented_frames;

// Waits until 1/60 s after the start of the frame that the previous call
// began, then begins the next frame. A frame already longer than that does
// not wait, and later frames do not hurry to make up for it.
void zarsdlfw_rest_frame();
// Begins a frame now, without waiting (after a swap held by the display).
void zarsdlfw_mark_frame();
