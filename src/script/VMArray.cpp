/*
 * Owns one heap block with a used size and a larger or equal capacity, and moves it, grows it and
 * passes it through a save file. The inline Resize in the header serves sizes that fit the block
 * and hands the rest to Reallocate. Clear leaves the block in place with size 0, so Trim can later
 * free a large idle one. Serialize compares the stored size with the current one, so the array
 * must have its final size before a save is read.
 */
#include "script/VMArray.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>

#include "engine/QLFile.h"

namespace {
const char* const kSource = "script/VMArray";
}

VMArray::~VMArray() { Release(); }

VMArray::VMArray(VMArray&& other) noexcept
    : mpBytes(std::exchange(other.mpBytes, nullptr)),
      mlSize(std::exchange(other.mlSize, 0)),
      mlCapacity(std::exchange(other.mlCapacity, 0)) {}

// Release leaves null, 0 and 0, and the swap hands that empty state to other. Without the self
// test a self-move would free its own bytes.
VMArray& VMArray::operator=(VMArray&& other) noexcept {
    if (this != &other) {
        Release();
        Swap(other);
    }
    return *this;
}

void VMArray::Swap(VMArray& other) noexcept {
    std::swap(mpBytes, other.mpBytes);
    std::swap(mlSize, other.mlSize);
    std::swap(mlCapacity, other.mlCapacity);
}

// Resize for a size below 1 or beyond the block.
int32_t VMArray::Reallocate(int32_t size, bool keep) {
    if (size < 1) {
        Release();
        return 0;
    }
    // With keep set, a block of 8 bytes asked for 12 gets max(12, 16) = 16; without keep it gets
    // exactly 12.
    const int32_t kept = keep ? std::min(size, mlSize) : 0;
    // A block that grows while kept (the pending parameters) doubles, so
    // pushing word by word stays linear.
    const int32_t capacity = keep && mlCapacity > 0 ? std::max(size, std::min(2 * mlCapacity, INT32_MAX / 2)) : size;
    auto* bytes = new uint8_t[static_cast<size_t>(capacity)];
    // The old bytes must be copied before their block is deleted.
    if (kept > 0) std::memcpy(bytes, mpBytes, static_cast<size_t>(kept));
    delete[] mpBytes;
    mpBytes = bytes;
    mlCapacity = capacity;
    // Only the bytes up to size are cleared; spare capacity stays unset until Resize clears it or
    // AppendInPlace writes it.
    std::memset(mpBytes + kept, 0, static_cast<size_t>(size - kept));
    mlSize = size;
    return size;
}

void VMArray::Release() {
    delete[] mpBytes;
    mpBytes = nullptr;
    mlSize = 0;
    mlCapacity = 0;
}

void VMArray::Trim(int32_t bytes) {
    // Size 0 is what marks the block as idle.
    if (mlSize == 0 && mlCapacity > bytes) Release();
}

uint8_t VMArray::Get(int32_t offset) const { return Contains(offset, 1) ? mpBytes[offset] : 0; }

void VMArray::Set(int32_t offset, uint8_t value) {
    if (Contains(offset, 1)) mpBytes[offset] = value;
}

void VMArray::Set(int32_t offset, const void* bytes, int32_t count) {
    // A range that runs partly past the end is not written at all, rather than cut.
    if (count > 0 && Contains(offset, count)) std::memcpy(mpBytes + offset, bytes, static_cast<size_t>(count));
}

int VMArray::Serialize(QLFile& file) {
    int32_t size = mlSize;
    if (file.Serialize(&size, 4) != QLFile::kNoError) {
        file.ReportFailure(kSource, __LINE__);
        return -1;
    }
    if (file.mbRead && size != mlSize) {
        // A block the file cannot hold (its size taken unsigned) is a cut or
        // damaged save, not another script: the read ends there.
        if (!file.Holds(static_cast<uint32_t>(size))) {
            file.ReportFailure(kSource, __LINE__);
            return -1;
        }
        const std::string problem = "Script data: the save holds " + std::to_string(size) +
                                    " bytes where the bound script class has " + std::to_string(mlSize) +
                                    "; the saved bytes are skipped (was the level's compiled script changed?).";
        file.ReportProblem(kSource, __LINE__, problem.c_str());
        // Stepping over the saved bytes puts the stream at the next block, which is why a refusal
        // can return 0 and the caller may read on.
        if (file.Skip(size, 1) != QLFile::kNoError) return -1;
        return 0;
    }
    if (mlSize > 0 && file.Serialize(mpBytes, mlSize) != QLFile::kNoError) {
        file.ReportFailure(kSource, __LINE__);
        return -1;
    }
    return 1;
}
