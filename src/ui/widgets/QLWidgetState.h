// The state numbers of the widget templates; each template uses its own
// subset. "First" is a toggle's off state, "Second" its on state.
#pragma once

#include <cstdint>

enum QLWidgetState : uint32_t {
    QLWidgetStateNormal = 0,
    QLWidgetStateFocused = 1,         // under the pointer, with focus highlight
    QLWidgetStateClicked = 2,         // just activated
    QLWidgetStatePushed = 3,          // left button or shortcut key held on it
    QLWidgetStateFocusedFirst = 5,    // off, under the pointer
    QLWidgetStateSelectedFirst = 6,   // off, at rest
    QLWidgetStatePushedFirst = 7,     // on, shortcut key held (will turn off)
    QLWidgetStateFocusedSecond = 8,   // on, under the pointer
    QLWidgetStateSelectedSecond = 9,  // on, at rest
    QLWidgetStatePushedSecond = 10,   // off, shortcut key held (will turn on)
};
