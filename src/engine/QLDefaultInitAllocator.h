// Buffers that are filled whole, or only read where written, after they are sized.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// An allocator whose plain resize leaves new elements uninitialised, so a
// buffer about to be overwritten whole is not filled first; resize(n, 0)
// still zeroes.
template <class T>
class QLDefaultInitAllocator : public std::allocator<T> {
public:
    template <class U>
    struct rebind {
        using other = QLDefaultInitAllocator<U>;
    };
    QLDefaultInitAllocator() = default;
    template <class U>
    QLDefaultInitAllocator(const QLDefaultInitAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A surface's CPU copy: RGB565 rows top to bottom.
using QLSurfacePixels = std::vector<uint16_t, QLDefaultInitAllocator<uint16_t>>;
