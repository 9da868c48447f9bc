// Shared pieces of the UI tests: SDL events built by hand, a clock the test
// drives, and a fixture that gives every test a fresh input object.
#pragma once

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "ui/input/QLThreadedInput.h"
#include "ui/input/QLUIClock.h"
#include "platform/zarsdlfw.h"

inline SDL_Event KeyEvent(Uint32 type, SDL_Scancode scancode) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_SCANCODE_TO_KEYCODE(scancode);
    return event;
}

inline SDL_Event MotionEvent(int xrel, int yrel) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    return event;
}

inline SDL_Event ButtonEvent(Uint32 type, Uint8 button) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.button.button = button;
    return event;
}

inline SDL_Event WheelEvent(int x, int y) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEWHEEL;
    event.wheel.x = x;
    event.wheel.y = y;
    return event;
}

// Milliseconds as the test sets them.
struct TestClock {
    static inline uint32_t now = 0;
    static uint32_t Read() { return now; }
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFactor = vardello_mouse_factor;
        vardello_mouse_factor = 1.0f;
        TestClock::now = 100000;
        QLUIClock::SetSource(&TestClock::Read);
    }
    void TearDown() override {
        vardello_mouse_factor = mFactor;
        QLUIClock::SetSource(nullptr);
    }

    QLThreadedInput mInput;
    float mFactor = 0.0f;
};
