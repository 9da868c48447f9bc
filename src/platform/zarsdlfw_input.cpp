/*
 * Copies the few SDL event fields the input queue needs into a plain struct, and answers keyboard
 * layout and lock queries through SDL.
 */
#include "platform/zarsdlfw_input.h"

#include <SDL.h>

void zarsdlfw_read_input_event(const SDL_Event& event, zarsdlfw_input_event_t* out) {
    *out = zarsdlfw_input_event_t{};
    out->type = event.type;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out->scancode = static_cast<uint32_t>(event.key.keysym.scancode);
        out->sym = event.key.keysym.sym;
        break;
    case SDL_MOUSEMOTION:
        // Relative movement since the last motion event, not the pointer's position.
        out->x = event.motion.xrel;
        out->y = event.motion.yrel;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out->button = event.button.button;
        break;
    case SDL_MOUSEWHEEL:
        out->x = event.wheel.x;
        out->y = event.wheel.y;
        break;
    default:
        break;
    }
}

int32_t zarsdlfw_key_from_scancode(uint32_t scancode) {
    // Rejects numbers outside SDL's scancode range before the cast to its enum.
    if (scancode >= SDL_NUM_SCANCODES) return 0;
    return SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
}

bool zarsdlfw_caps_lock() { return (SDL_GetModState() & KMOD_CAPS) != 0; }
