// Names of the engine's key codes (DirectInput scan-code numbering, the
// indices of QLInputKeyboardState and of dik_to_sdlscan) for the keys the
// program tests by name. Key sets and player profiles store these numbers.
#pragma once

#include <cstdint>

inline constexpr uint8_t kKeyEscape = 0x01;
inline constexpr uint8_t kKeyDigit1 = 0x02;  // 1 to 9 follow in order, then 0
inline constexpr uint8_t kKeyDigit0 = 0x0B;
inline constexpr uint8_t kKeyBackspace = 0x0E;
inline constexpr uint8_t kKeyTab = 0x0F;
inline constexpr uint8_t kKeyW = 0x11;
inline constexpr uint8_t kKeyR = 0x13;
inline constexpr uint8_t kKeyReturn = 0x1C;
inline constexpr uint8_t kKeyControl = 0x1D;
inline constexpr uint8_t kKeyLeftShift = 0x2A;
inline constexpr uint8_t kKeyRightShift = 0x36;
inline constexpr uint8_t kKeyAlt = 0x38;
inline constexpr uint8_t kKeySpace = 0x39;
inline constexpr uint8_t kKeyPadEnter = 0x9C;
inline constexpr uint8_t kKeyRightControl = 0x9D;
inline constexpr uint8_t kKeyRightAlt = 0xB8;
inline constexpr uint8_t kKeyHome = 0xC7;
inline constexpr uint8_t kKeyUp = 0xC8;
inline constexpr uint8_t kKeyLeft = 0xCB;
inline constexpr uint8_t kKeyRight = 0xCD;
inline constexpr uint8_t kKeyEnd = 0xCF;
inline constexpr uint8_t kKeyDown = 0xD0;
inline constexpr uint8_t kKeyDelete = 0xD3;
