/*
 * Serves the modal loops that wait outside normal play. WaitForKey drains the threaded input
 * queue, asks DoesWeSwitchToDesktop whether the player has gone away, and then either presents a
 * frame or idles through WaitAndProcessMessage. The two share the global activity flag: the switch
 * test clears it on a key combination, and the wait stops drawing while it is clear.
 */
#include "game/Toolbox.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/QLDrawManager.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLKeyCodes.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/input/QLThreadedInput.h"
#include "platform/zarsdlfw.h"

std::wstring Toolbox::Convert(const std::string& text) {
    // One wide character per byte at most.
    std::vector<wchar_t> wide(text.size() + 1, L'\0');
    // The count leaves out the terminator, and the conversion stops at a zero byte inside the
    // text.
    const size_t count = std::mbstowcs(wide.data(), text.c_str(), wide.size());
    if (count != static_cast<size_t>(-1)) return std::wstring(wide.data(), count);
    std::wstring widened;
    widened.reserve(text.size());
    // Going through unsigned char keeps high bytes positive: 0xE9 becomes 0x00E9 and not a
    // sign-extended value.
    for (char c : text) widened.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return widened;
}

std::string Toolbox::Convert(const std::wstring& text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text) narrow.push_back(static_cast<char>(static_cast<uint32_t>(c) & 0xFF));
    return narrow;
}

void Toolbox::ProcessMessage() {}

void Toolbox::WaitAndProcessMessage() {
    zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

bool Toolbox::DoesWeSwitchToDesktop(QLInputKeyboardState& keys) {
    // Set once a loss of focus has been reported; cleared when the focus is
    // back, so every later loss pauses menus and films again.
    static uint8_t bOldState = 0;
    const bool altTab = keys[kKeyTab] && (keys[kKeyAlt] || keys[kKeyRightAlt]);
    const bool controlEscape = keys[kKeyEscape] && (keys[kKeyControl] || keys[kKeyRightControl]);
    if (altTab || controlEscape) {
        // Clearing the keys in the caller's state keeps the same press from being reported again
        // on the next call.
        for (uint8_t key : {kKeyTab, kKeyAlt, kKeyRightAlt, kKeyEscape, kKeyControl, kKeyRightControl}) keys[key] = 0;
        active = 0;
        bOldState = 1;
        return true;
    }
    // While the window stays inactive only the first call returns true; bOldState silences the
    // later ones.
    if (!active) {
        if (bOldState) return false;
        bOldState = 1;
        return true;
    }
    bOldState = 0;
    return false;
}

bool Toolbox::WaitForKey(uint8_t key, uint32_t surface) {
    QLInputMouseState mouse;
    QLInputKeyboardState keys;
    bool redraw = false;
    while (!zarsdlfw_quit) {
        // Each queued state is looked at: a slow frame may hold a tap's press
        // and its release together.
        bool pressed = false;
        while (QLThreadedInput::PopInput(mouse, keys)) pressed = pressed || keys[key] != 0;
        if (DoesWeSwitchToDesktop(keys)) redraw = true;
        if (pressed || keys[key]) return true;
        QLDrawManager* draw = QLDrawManager::mpDrawManager;
        if (active && draw != nullptr) {
            // The picture is copied again only after a switch; otherwise Flip alone presents what
            // is already drawn.
            if (redraw) draw->Blit(surface, nullptr, 0, nullptr, 0);
            redraw = false;
            draw->Flip();
        } else {
            WaitAndProcessMessage();
        }
    }
    return false;
}
