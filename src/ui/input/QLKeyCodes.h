// Names of the engine's key codes (DirectInput scan-code numbering, the
// indices of QLInputKeyboardState and of dik_to_sdlscan) for the keys the
// program tests by name. Key sets and player profiles store these numbers.
#pragma once

#include <cstdint>

inline constexpr uint8_t kKeyEscape = 0x01;
inline constexpr uint8_t kKeyDigit1 = 0x02;  // 1 to 9 follow in order, then 0
inline constexpr uint8_t kKeyDigit0 = 0x0B;
inline constexpr uint8_t kKeyMinus = 0x0C;
inline constexpr uint8_t kKeyEquals = 0x0D;
inline constexpr uint8_t kKeyBackspace = 0x0E;
inline constexpr uint8_t kKeyTab = 0x0F;
inline constexpr uint8_t kKeyQ = 0x10;
inline constexpr uint8_t kKeyW = 0x11;
inline constexpr uint8_t kKeyR = 0x13;
inline constexpr uint8_t kKeyO = 0x18;
inline constexpr uint8_t kKeyP = 0x19;
inline constexpr uint8_t kKeyReturn = 0x1C;
inline constexpr uint8_t kKeyControl = 0x1D;
inline constexpr uint8_t kKeyA = 0x1E;
inline constexpr uint8_t kKeyD = 0x20;
inline constexpr uint8_t kKeyLeftShift = 0x2A;
inline constexpr uint8_t kKeyZ = 0x2C;
inline constexpr uint8_t kKeyC = 0x2E;
inline constexpr uint8_t kKeyV = 0x2F;
inline constexpr uint8_t kKeyN = 0x31;
inline constexpr uint8_t kKeyM = 0x32;
inline constexpr uint8_t kKeyRightShift = 0x36;
inline constexpr uint8_t kKeyAlt = 0x38;
inline constexpr uint8_t kKeySpace = 0x39;
inline constexpr uint8_t kKeyF1 = 0x3B;  // F2 to F10 follow in order
inline constexpr uint8_t kKeyF10 = 0x44;
inline constexpr uint8_t kKeyPadMinus = 0x4A;
inline constexpr uint8_t kKeyPadPlus = 0x4E;
inline constexpr uint8_t kKeyF11 = 0x57;
inline constexpr uint8_t kKeyF12 = 0x58;
inline constexpr uint8_t kKeyPadEnter = 0x9C;
inline constexpr uint8_t kKeyRightControl = 0x9D;
inline constexpr uint8_t kKeyPrintScreen = 0xB7;
inline constexpr uint8_t kKeyRightAlt = 0xB8;
inline constexpr uint8_t kKeyHome = 0xC7;
inline constexpr uint8_t kKeyUp = 0xC8;
inline constexpr uint8_t kKeyPageUp = 0xC9;
inline constexpr uint8_t kKeyLeft = 0xCB;
inline constexpr uint8_t kKeyRight = 0xCD;
inline constexpr uint8_t kKeyEnd = 0xCF;
inline constexpr uint8_t kKeyDown = 0xD0;
inline constexpr uint8_t kKeyPageDown = 0xD1;
inline constexpr uint8_t kKeyDelete = 0xD3;
