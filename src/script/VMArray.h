// An owned block of bytes: the member, volatile, temporary and parameter
// areas of the script machine. Script values are 4-byte words at any byte
// offset; every access lies within Size(), as loading checked or the
// machine checks as it runs.
#pragma once

#include <cstdint>
#include <cstring>

class QLFile;

class VMArray {
public:
    VMArray() = default;
    ~VMArray();
    VMArray(const VMArray&) = delete;
    VMArray& operator=(const VMArray&) = delete;
    VMArray(VMArray&& other) noexcept;
    VMArray& operator=(VMArray&& other) noexcept;

    // For size >= 1 gives the array that many bytes, keeps the old bytes
    // that fit when keep is set and clears the rest, so no script ever reads
    // stale memory; the block is reused when it is large enough. A size below
    // 1 empties the array and frees its block. Returns the size.
    int32_t Resize(int32_t size, bool keep) {
        if (size < 1 || size > mlCapacity) return Reallocate(size, keep);
        const int32_t kept = keep && mlSize < size ? mlSize : keep ? size : 0;
        std::memset(mpBytes + kept, 0, static_cast<size_t>(size - kept));
        mlSize = size;
        return size;
    }
    void Release();
    // Appends count bytes when the block has room for them; false (and
    // nothing appended) when it has not.
    bool AppendInPlace(const void* bytes, int32_t count) {
        if (count > mlCapacity - mlSize) return false;
        std::memcpy(mpBytes + mlSize, bytes, static_cast<size_t>(count));
        mlSize += count;
        return true;
    }
    // Size 0, keeping the block for the next Resize (the machine's records
    // are reused from call to call).
    void Clear() { mlSize = 0; }
    // `size` cleared bytes (none below 1), keeping the block.
    void Reset(int32_t size) {
        if (size < 1)
            Clear();
        else
            Resize(size, false);
    }
    void Swap(VMArray& other) noexcept;
    // Frees the block when it holds more than `bytes` and is not in use.
    void Trim(int32_t bytes);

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
    // is refused (reported where it lies) and its bytes skipped, leaving the
    // block as it was. A size the file cannot hold ends the read as a read
    // that runs out. Returns 1 when done, 0 when refused, the stream then
    // standing after the block, and -1 on a file error (reported), the
    // stream standing where it failed.
    int Serialize(QLFile& file);

private:
    int32_t Reallocate(int32_t size, bool keep);

    uint8_t* mpBytes = nullptr;
    int32_t mlSize = 0;
    int32_t mlCapacity = 0;
};
