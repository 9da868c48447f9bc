// Whether a number is one of a short list of game numbers (postures, order
// kinds, animations), or lies in a range of them.
#pragma once

#include <cstdint>
#include <initializer_list>

inline bool IsOneOf(uint32_t value, std::initializer_list<uint32_t> values) {
    for (uint32_t v : values)
        if (v == value) return true;
    return false;
}

// Both ends are in the range.
inline bool IsBetween(uint32_t value, uint32_t low, uint32_t high) { return value >= low && value <= high; }
