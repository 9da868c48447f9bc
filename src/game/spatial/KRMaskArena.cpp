/*
 * Hands out mask storage by moving mpNext through the current block and adds a block when a
 * request does not fit.
 */
#include "game/spatial/KRMaskArena.h"

#include <algorithm>
#include <new>

#include "game/spatial/KRMask.h"

KRMaskArena::KRMaskArena(size_t firstBlock) {
    if (firstBlock == 0) return;
    // Left uninitialised: every byte handed out is written by its user.
    mBlocks.emplace_back(new std::byte[firstBlock]);
    mpNext = mBlocks.back().get();
    mulLeft = firstBlock;
}

KRMaskArena::~KRMaskArena() {
    // The masks were built by placement new, so their destructors must be called by hand, while
    // the blocks still exist.
    for (KRMask* mask : mMasks) mask->~KRMask();
}

void* KRMaskArena::Allocate(size_t bytes, size_t alignment) {
    // An address 5 past a multiple of 8 needs a pad of 3 for alignment 8.
    const size_t pad = (alignment - reinterpret_cast<uintptr_t>(mpNext) % alignment) % alignment;
    if (mpNext == nullptr || pad + bytes > mulLeft) {
        // Room for the worst padding makes the retry below succeed at once; what was left of the
        // old block stays unused.
        const size_t size = std::max(kBlockSize, bytes + alignment);
        mBlocks.emplace_back(new std::byte[size]);
        mpNext = mBlocks.back().get();
        mulLeft = size;
        return Allocate(bytes, alignment);
    }
    std::byte* at = mpNext + pad;
    mpNext = at + bytes;
    mulLeft -= pad + bytes;
    return at;
}

KRMask* KRMaskArena::NewMask() {
    auto* mask = new (Allocate(sizeof(KRMask), alignof(KRMask))) KRMask;
    mask->mpArena = this;
    mMasks.push_back(mask);
    return mask;
}

bool KRMaskArena::Owns(const KRMask* mask) const { return mask != nullptr && mask->mpArena == this; }
