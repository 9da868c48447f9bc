// The storage of one level's masks: the masks themselves, their picture
// bytes and their row offsets, handed out in order from a few large blocks
// rather than three heap blocks per mask. A dense level holds tens of
// thousands of masks; the grid that owns the arena frees them all at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class KRMask;

class KRMaskArena {
public:
    // The first block holds `firstBlock` bytes (the mask hunk's length
    // holds every picture byte); later blocks are made as needed.
    explicit KRMaskArena(size_t firstBlock);
    // Destroys the masks made here; their storage goes with the blocks.
    ~KRMaskArena();
    KRMaskArena(const KRMaskArena&) = delete;
    KRMaskArena& operator=(const KRMaskArena&) = delete;

    // A new mask in the arena; it is not to be deleted (see Owns).
    KRMask* NewMask();
    // Uninitialised storage of `bytes` bytes aligned to `alignment` (a power
    // of two), alive as long as the arena.
    void* Allocate(size_t bytes, size_t alignment);
    bool Owns(const KRMask* mask) const;

    size_t BlockCount() const { return mBlocks.size(); }

private:
    static constexpr size_t kBlockSize = size_t{4} << 20;

    std::vector<std::unique_ptr<std::byte[]>> mBlocks;
    std::byte* mpNext = nullptr;
    size_t mulLeft = 0;
    std::vector<KRMask*> mMasks;
};
