// Whether a number is one of a short list of game numbers (postures, order
// kinds, animations).
#pragma once

#include <cstdint>
#include <initializer_list>

inline bool IsOneOf(uint32_t value, std::initializer_list<uint32_t> values) {
    for (uint32_t v : values)
        if (v == value) return true;
    return false;
}
