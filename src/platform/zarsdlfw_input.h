// The input events of the event hook as plain values, and the keyboard
// layout, for the layers above the platform that see no SDL.
#pragma once

#include <cstdint>

union SDL_Event;

// The fields of a key, mouse or wheel event that the input queue keeps.
struct zarsdlfw_input_event_t {
    uint32_t type;      // SDL event type number
    uint32_t scancode;  // key events
    int32_t sym;        // key events: the key symbol
    int32_t x;          // motion: xrel; wheel: x
    int32_t y;          // motion: yrel; wheel: y
    uint32_t button;    // button events
};

// Fills `out` from `event`; the fields that the event's type has no use
// for are 0. Any event type is accepted.
void zarsdlfw_read_input_event(const SDL_Event& event, zarsdlfw_input_event_t* out);

// The key symbol of a scancode under the current keyboard layout (0 for
// none; bit 0x40000000 marks a key without a character).
int32_t zarsdlfw_key_from_scancode(uint32_t scancode);

// True while Caps Lock is on.
bool zarsdlfw_caps_lock();
