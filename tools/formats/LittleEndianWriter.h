// The writers' side of the engine's record reader: fixed-width fields,
// fixed-size and counted texts, and records whose length is filled in when
// they end, all little-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "FileBytes.h"

class LittleEndianWriter {
public:
    template <class T>
    LittleEndianWriter& Put(T value) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
        using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
        Bits bits = 0;
        std::memcpy(&bits, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i) mBytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        return *this;
    }
    LittleEndianWriter& U8(uint8_t v) { return Put(v); }
    LittleEndianWriter& U16(uint16_t v) { return Put(v); }
    LittleEndianWriter& U32(uint32_t v) { return Put(v); }
    LittleEndianWriter& I16(int16_t v) { return Put(v); }
    LittleEndianWriter& I32(int32_t v) { return Put(v); }
    LittleEndianWriter& F32(float v) { return Put(v); }
    // Four characters as a 32-bit tag whose bytes read as ASCII.
    // Byte by byte: GCC 12 at -O2 takes a range insert into an empty
    // vector for an overflow (-Wstringop-overflow).
    LittleEndianWriter& Tag(const char (&tag)[5]) {
        for (int i = 0; i < 4; ++i) mBytes.push_back(static_cast<uint8_t>(tag[i]));
        return *this;
    }
    LittleEndianWriter& Raw(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        mBytes.insert(mBytes.end(), p, p + size);
        return *this;
    }
    LittleEndianWriter& Raw(const Bytes& bytes) { return Raw(bytes.data(), bytes.size()); }
    // Text in a fixed-size field, zero-padded; longer text is cut.
    LittleEndianWriter& FixedText(std::string_view text, size_t size) {
        AppendFixedText(mBytes, text, size);
        return *this;
    }
    // A 16-bit count of UTF-16 units, then the units.
    LittleEndianWriter& CountedText16(std::u16string_view text) {
        U16(static_cast<uint16_t>(text.size()));
        for (char16_t c : text) U16(static_cast<uint16_t>(c));
        return *this;
    }

    // A 32-bit length placeholder; EndLength fills it with the bytes
    // written after it.
    size_t BeginLength() {
        const size_t at = mBytes.size();
        U32(0);
        return at;
    }
    void EndLength(size_t at) { PutU32(mBytes, at, static_cast<uint32_t>(mBytes.size() - at - 4)); }

    size_t Size() const { return mBytes.size(); }
    const Bytes& bytes() const { return mBytes; }
    Bytes& bytes() { return mBytes; }

private:
    Bytes mBytes;
};
