// The 16-bit pixel layouts: RGB565 (red 11-15, green 5-10, blue 0-4), the
// surfaces' and pictures' own, and RGB555 (red 10-14, green 5-9, blue 0-4).
// Channels are read and joined at their own width; 8-bit components lose
// their low bits when packed and are widened by shifting (no rounding).
#pragma once

#include <cstdint>

namespace QLColor {

struct Rgb8 {
    int r, g, b;
};

constexpr unsigned Red565(uint16_t pixel) { return pixel >> 11; }
constexpr unsigned Green565(uint16_t pixel) { return (pixel >> 5) & 0x3Fu; }
constexpr unsigned Blue565(uint16_t pixel) { return pixel & 0x1Fu; }
constexpr unsigned Red555(uint16_t pixel) { return (pixel >> 10) & 0x1Fu; }
constexpr unsigned Green555(uint16_t pixel) { return (pixel >> 5) & 0x1Fu; }
constexpr unsigned Blue555(uint16_t pixel) { return pixel & 0x1Fu; }

// Channels at their own width; bits above it are dropped.
constexpr uint16_t Join565(unsigned red, unsigned green, unsigned blue) {
    return static_cast<uint16_t>((red & 0x1Fu) << 11 | (green & 0x3Fu) << 5 | (blue & 0x1Fu));
}
constexpr uint16_t Join555(unsigned red, unsigned green, unsigned blue) {
    return static_cast<uint16_t>((red & 0x1Fu) << 10 | (green & 0x1Fu) << 5 | (blue & 0x1Fu));
}

// From 8-bit components (0 to 255).
constexpr uint16_t Pack565(unsigned red, unsigned green, unsigned blue) {
    return Join565(red >> 3, green >> 2, blue >> 3);
}
constexpr uint16_t Pack555(unsigned red, unsigned green, unsigned blue) {
    return Join555(red >> 3, green >> 3, blue >> 3);
}

// To 8-bit components, by shifting: white becomes (248, 252, 248).
constexpr Rgb8 Widen565(uint16_t pixel) {
    return {static_cast<int>(Red565(pixel) << 3), static_cast<int>(Green565(pixel) << 2),
            static_cast<int>(Blue565(pixel) << 3)};
}
constexpr Rgb8 Widen555(uint16_t pixel) {
    return {static_cast<int>(Red555(pixel) << 3), static_cast<int>(Green555(pixel) << 3),
            static_cast<int>(Blue555(pixel) << 3)};
}

}  // namespace QLColor
