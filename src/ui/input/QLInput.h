// The engine's key codes: one byte per key, numbered as DirectInput
// keyboard scan codes. Key configurations and player profiles store these
// numbers, so the table is part of their file formats.
#pragma once

#include <array>
#include <cstdint>

// SDL scancode of each key code; 0 (unknown) where the code names no key.
extern const std::array<uint32_t, 256> dik_to_sdlscan;

// The first key code whose scancode is `scancode`, 0 when none. Code 255 is
// never examined, so scancode 0 gives 0.
uint8_t sdlscan_to_dik(uint32_t scancode);

class QLInput {
public:
    enum ShiftBehaviour { ShiftIgnored = 0, ShiftApplied = 1, ShiftFromState = 2 };

    // The unshifted character of a key under the current layout: true with
    // one character at `out`, false (nothing written) for a key that has
    // none. The room and the shift behaviour are accepted for callers that
    // pass them; the character never depends on them (key names).
    static bool Scan2Unicode(unsigned code, wchar_t* out, unsigned count, ShiftBehaviour behaviour);
    // The same for typed text: with either Shift held in `keyState` (state 1
    // is down), or Caps Lock on, but not both, a letter is a capital.
    static bool Scan2Unicode(unsigned code, wchar_t* out, unsigned char* keyState, unsigned count);
};
