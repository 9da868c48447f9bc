/*
 * Translates between the engine's one-byte key codes and SDL scancodes, and from a key code to a
 * character. One table built from pairs serves both directions: it is indexed for code to scancode
 * and searched for the reverse. Both character lookups share one helper, and the typed-text form
 * then applies capitals.
 */
#include "ui/input/QLInput.h"

#include <cwctype>

#include "platform/zarsdlfw_input.h"
#include "ui/input/QLKeyCodes.h"

namespace {

// Bit that marks a key symbol as having no character. SDL sets it in key codes made from a
// scancode, such as those of the arrow keys.
constexpr uint32_t kNoCharacter = 0x40000000;
constexpr uint32_t kScancodePrintScreen = 70;  // SDL_SCANCODE_PRINTSCREEN

constexpr auto MakeTable() {
    struct Pair {
        uint8_t code;
        uint16_t scancode;
    };
    constexpr Pair pairs[] = {
        {0x01, 41},  {0x02, 30},  {0x03, 31},  {0x04, 32},  {0x05, 33},  {0x06, 34},  {0x07, 35},  {0x08, 36},
        {0x09, 37},  {0x0A, 38},  {0x0B, 39},  {0x0C, 45},  {0x0D, 46},  {0x0E, 42},  {0x0F, 43},  {0x10, 20},
        {0x11, 26},  {0x12, 8},   {0x13, 21},  {0x14, 23},  {0x15, 28},  {0x16, 24},  {0x17, 12},  {0x18, 18},
        {0x19, 19},  {0x1A, 47},  {0x1B, 48},  {0x1C, 40},  {0x1D, 224}, {0x1E, 4},   {0x1F, 22},  {0x20, 7},
        {0x21, 9},   {0x22, 10},  {0x23, 11},  {0x24, 13},  {0x25, 14},  {0x26, 15},  {0x27, 51},  {0x28, 52},
        {0x29, 53},  {0x2A, 225}, {0x2B, 49},  {0x2C, 29},  {0x2D, 27},  {0x2E, 6},   {0x2F, 25},  {0x30, 5},
        {0x31, 17},  {0x32, 16},  {0x33, 54},  {0x34, 55},  {0x35, 56},  {0x36, 229}, {0x37, 85},  {0x38, 226},
        {0x39, 44},  {0x3A, 57},  {0x3B, 58},  {0x3C, 59},  {0x3D, 60},  {0x3E, 61},  {0x3F, 62},  {0x40, 63},
        {0x41, 64},  {0x42, 65},  {0x43, 66},  {0x44, 67},  {0x45, 83},  {0x46, 71},  {0x47, 95},  {0x48, 96},
        {0x49, 97},  {0x4A, 86},  {0x4B, 92},  {0x4C, 93},  {0x4D, 94},  {0x4E, 87},  {0x4F, 89},  {0x50, 90},
        {0x51, 91},  {0x52, 98},  {0x53, 220}, {0x57, 68},  {0x58, 69},  {0x64, 104}, {0x65, 105}, {0x66, 106},
        {0x8D, 103}, {0x9C, 88},  {0x9D, 228}, {0xA0, 127}, {0xA1, 266}, {0xA4, 120}, {0xAE, 129}, {0xB0, 128},
        {0xB2, 264}, {0xB3, 133}, {0xB5, 84},  {0xB7, 154}, {0xB8, 230}, {0xC5, 72},  {0xC7, 74},  {0xC8, 82},
        {0xC9, 75},  {0xCB, 80},  {0xCD, 79},  {0xCF, 77},  {0xD0, 81},  {0xD1, 78},  {0xD2, 73},  {0xD3, 76},
        {0xDB, 227}, {0xDC, 231}, {0xDD, 101}, {0xDE, 102}, {0xDF, 282}, {0xEC, 265}, {0xED, 263},
    };
    // Zero-filled first, so a code without a pair reads as 0: 0x1E gives 4, while 0x54 stays 0.
    std::array<uint32_t, 256> table{};
    for (const Pair& pair : pairs) table[pair.code] = pair.scancode;
    return table;
}

bool CharacterOf(unsigned code, wchar_t* out) {
    if (code > 255 || out == nullptr) return false;
    const int32_t symbol = zarsdlfw_key_from_scancode(dik_to_sdlscan[code]);
    if (symbol == 0 || (static_cast<uint32_t>(symbol) & kNoCharacter) != 0) return false;
    *out = static_cast<wchar_t>(symbol);
    return true;
}

}  // namespace

const std::array<uint32_t, 256> dik_to_sdlscan = MakeTable();

// Scancode 4 is found at index 0x1E. Scancode 70 is in no pair, so it falls through the search to
// the special case and gives 0xB7, whose own entry is 154.
uint8_t sdlscan_to_dik(uint32_t scancode) {
    for (unsigned code = 0; code < 255; ++code) {
        if (dik_to_sdlscan[code] == scancode) return static_cast<uint8_t>(code);
    }
    // The table gives the screenshot key the system-request scancode, which
    // X11 and most keyboards never send: their Print Screen is taken as it.
    if (scancode == kScancodePrintScreen) return kKeyPrintScreen;
    return 0;
}

bool QLInput::Scan2Unicode(unsigned code, wchar_t* out, unsigned, ShiftBehaviour) { return CharacterOf(code, out); }

// A null keyState counts as no Shift held, which leaves Caps Lock alone to decide.
bool QLInput::Scan2Unicode(unsigned code, wchar_t* out, unsigned char* keyState, unsigned) {
    if (!CharacterOf(code, out)) return false;
    // Typed text: Shift or Caps Lock (not both) gives a capital letter. Other
    // signs stay as the key names them: their shifted forms depend on a
    // layout the key symbols do not tell.
    const bool shift = keyState != nullptr && (keyState[kKeyLeftShift] == 1 || keyState[kKeyRightShift] == 1);
    // The inequality acts as an exclusive or: Shift alone turns a into A, Shift with Caps Lock
    // leaves a. A character without a capital form passes unchanged, so Shift with 1 still gives
    // 1.
    if (shift != zarsdlfw_caps_lock()) *out = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(*out)));
    return true;
}
