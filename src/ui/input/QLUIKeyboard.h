// Turns successive key snapshots into per-key states with release and
// double-press detection, and an auto-repeat phase. A key counts as struck
// when its state is 1 and its repeat phase is 0 or 2.
#pragma once

#include <cstdint>

#include "ui/input/QLInputKeyboardState.h"

class QLUIKeyboard {
public:
    // Key states.
    static constexpr int32_t KeyUp = 0;
    static constexpr int32_t KeyDown = 1;
    static constexpr int32_t KeyReleased = 2;        // this refresh only
    static constexpr int32_t KeyReleasedTwice = 3;   // within the double-press delay, this refresh only

    explicit QLUIKeyboard(unsigned doublePressDelay);
    virtual ~QLUIKeyboard() = default;

    // False on the first call, which only takes the snapshot (keys already
    // held then never report a press).
    bool Refresh(const QLInputKeyboardState& snapshot);

    // Key codes from 256 up name no key: up, never changed, phase 0.
    int32_t GetStateOfKey(unsigned short key) const;
    bool HasKeyChanged(unsigned short key) const;
    // 0 just pressed or not held, 1 waiting for the first repeat, 2 repeat
    // tick (this refresh only), 3 held between repeat ticks.
    int32_t GetRepeatPhase(unsigned short key) const;

    bool HasChanged() const { return mbChanged; }
    unsigned GetDoublePressDelay() const { return mulDoublePressDelay; }
    void SetDoublePressDelay(unsigned delay) { mulDoublePressDelay = delay; }

    // Forgets the release and repeat times; states and phases stay.
    void Reset();

private:
    static constexpr uint32_t kFirstRepeat = 401;  // ms from the press
    static constexpr uint32_t kNextRepeat = 51;    // ms between repeat ticks

    bool mbInitialised = false;
    bool mbChanged = false;
    int32_t mlKeyState[256] = {};
    int32_t mlPreviousKeyState[256] = {};
    int32_t mlRepeatPhase[256] = {};
    uint32_t mulLastRelease[256] = {};
    uint32_t mulRepeatTime[256] = {};
    uint32_t mulDoublePressDelay;
    QLInputKeyboardState mPreviousSnapshot;
};
