// One fixed-width field (integer or float) through a stream as little-endian
// bytes, whatever the host's byte order; the stream's mode picks the direction.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/QLFile.h"

template <class T>
int QLSerializeField(QLFile& file, T& value) {
    static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
    using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
    uint8_t bytes[sizeof(T)];
    Bits bits = 0;
    if (!file.mbRead) {
        std::memcpy(&bits, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    const int result = file.Serialize(bytes, sizeof(T));
    if (result >= 0 && file.mbRead) {
        for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<Bits>(bytes[i]) << (8 * i);
        std::memcpy(&value, &bits, sizeof(T));
    }
    return result;
}
