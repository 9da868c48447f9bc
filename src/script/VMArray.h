// An owned block of bytes: the member, volatile, temporary and parameter
// areas of the script machine. Script values are 4-byte words at any byte
// offset; the machine checks every access against Size().
#pragma once

#include <cstdint>

class QLFile;

class VMArray {
public:
    VMArray() = default;
    ~VMArray();
    VMArray(const VMArray&) = delete;
    VMArray& operator=(const VMArray&) = delete;
    VMArray(VMArray&& other) noexcept;
    VMArray& operator=(VMArray&& other) noexcept;

    // For size >= 1 makes a new block of that many bytes, copies the old
    // bytes that fit when keep is set and clears the rest, so no script ever
    // reads stale memory. A size below 1 empties the array. Returns the size.
    int32_t Resize(int32_t size, bool keep);
    void Release();

    int32_t Size() const { return mlSize; }
    // True when [offset, offset + count) lies inside the block.
    bool Contains(int32_t offset, int32_t count) const {
        return offset >= 0 && count >= 0 && offset <= mlSize && count <= mlSize - offset;
    }
    uint8_t* GetPtr(int32_t offset) { return mpBytes + offset; }
    const uint8_t* GetPtr(int32_t offset) const { return mpBytes + offset; }
    // Out-of-range offsets read 0 and write nothing.
    uint8_t Get(int32_t offset) const;
    void Set(int32_t offset, uint8_t value);
    void Set(int32_t offset, const void* bytes, int32_t count);

    // Writes or reads the size (4 bytes) and the bytes. On reading the stored
    // size must equal the block's: a save made with another compiled script
    // is refused and its bytes skipped, leaving the block as it was.
    // Returns 1 when done, 0 when refused or on a file error.
    int Serialize(QLFile& file);

private:
    uint8_t* mpBytes = nullptr;
    int32_t mlSize = 0;
};
