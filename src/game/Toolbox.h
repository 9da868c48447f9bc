// Small services of the game's modal loops: text conversion, the message
// pump used while the window is in the background, the desktop-switch test
// and waiting for a key. Main thread only.
#pragma once

#include <cstdint>
#include <string>

struct QLInputKeyboardState;

class Toolbox {
public:
    // Through the C library's multibyte conversion in the default locale;
    // a text it rejects is widened byte by byte.
    static std::wstring Convert(const std::string& text);
    // Each wide character's low byte, in order.
    static std::string Convert(const std::wstring& text);

    static void ProcessMessage();
    // Pumps the window events and the mixer without presenting, then
    // sleeps 100 ms.
    static void WaitAndProcessMessage();
    // True for Alt+Tab or Ctrl+Esc (those six keys are cleared and the
    // application becomes inactive), and once after each loss of focus.
    static bool DoesWeSwitchToDesktop(QLInputKeyboardState& keys);
    // Waits until key `key` is down: true; false when the window is closed
    // before or during the wait. While active it presents the screen,
    // redrawn from `surface` after a switch to the desktop.
    static bool WaitForKey(uint8_t key, uint32_t surface);
};
