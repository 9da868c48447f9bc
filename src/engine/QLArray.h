#pragma once

#include <algorithm>
#include <cassert>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// Growable contiguous array. Storage is managed here rather than through
// std::vector so that every T, bool included, gets a real T* from Data().
//
// The changed flag is raised by every mutating operation (resize, insert,
// delete, append, destroy, assignment) and only cleared by SetChanged(false);
// owners use it to tell whether derived data must be rebuilt.
template<class T>
class QLArray {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    QLArray() = default;

    // The copy carries the source's contents and its changed flag.
    QLArray(const QLArray& other) : mbChanged(other.mbChanged) {
        if (other.miCount == 0)
            return;
        T* pData = Allocate(other.miCount);
        try {
            std::uninitialized_copy(other.mpData, other.mpData + other.miCount, pData);
        } catch (...) {
            Deallocate(pData, other.miCount);
            throw;
        }
        mpData = pData;
        miCount = miCapacity = other.miCount;
    }

    QLArray(QLArray&& other) noexcept
        : mpData(std::exchange(other.mpData, nullptr)),
          miCount(std::exchange(other.miCount, 0)),
          miCapacity(std::exchange(other.miCapacity, 0)),
          mbChanged(other.mbChanged) {}

    QLArray& operator=(const QLArray& other) {
        if (this != &other) {
            QLArray copy(other);
            SwapStorage(copy);
        }
        mbChanged = true;
        return *this;
    }

    QLArray& operator=(QLArray&& other) noexcept {
        if (this != &other) {
            QLArray taken(std::move(other));
            SwapStorage(taken);
        }
        mbChanged = true;
        return *this;
    }

    ~QLArray() {
        std::destroy(mpData, mpData + miCount);
        Deallocate(mpData, miCapacity);
    }

    int Count() const { return miCount; }
    bool IsEmpty() const { return miCount == 0; }
    int Capacity() const { return miCapacity; }

    T& operator[](int index) {
        assert(index >= 0 && index < miCount);
        return mpData[index];
    }

    const T& operator[](int index) const {
        assert(index >= 0 && index < miCount);
        return mpData[index];
    }

    T* Data() { return mpData; }
    const T* Data() const { return mpData; }

    bool IsChanged() const { return mbChanged; }
    void SetChanged(bool changed) { mbChanged = changed; }

    void InsertLast(const T& value) {
        if (miCount == miCapacity) {
            // value may be one of our elements; copy it before reallocating.
            T copy(value);
            Reserve(GrownCapacity(miCount + 1));
            ::new (static_cast<void*>(mpData + miCount)) T(std::move(copy));
        } else {
            ::new (static_cast<void*>(mpData + miCount)) T(value);
        }
        ++miCount;
        mbChanged = true;
    }

    // Elements from index on move up by other's count; index == Count()
    // appends; other may be *this. An empty other changes nothing, the flag
    // included.
    void Insert(const QLArray& other, int index) {
        assert(index >= 0 && index <= miCount);
        if (other.miCount == 0)
            return;

        // Append the copies, then rotate them into place. The source range
        // is read after any growth and before the count changes, so other
        // may be *this.
        const int iAdded = other.miCount;
        if (miCount + iAdded > miCapacity)
            Reserve(GrownCapacity(miCount + iAdded));
        std::uninitialized_copy(other.mpData, other.mpData + iAdded, mpData + miCount);
        miCount += iAdded;
        mbChanged = true;
        std::rotate(mpData + index, mpData + miCount - iAdded, mpData + miCount);
    }

    void Delete(int index) {
        assert(index >= 0 && index < miCount);
        std::move(mpData + index + 1, mpData + miCount, mpData + index);
        --miCount;
        std::destroy_at(mpData + miCount);
        mbChanged = true;
    }

    // Grows with value-initialised elements (null for pointers) or drops
    // elements from the end.
    void Resize(int n) {
        assert(n >= 0);
        mbChanged = true;
        if (n <= miCount) {
            std::destroy(mpData + n, mpData + miCount);
            miCount = n;
            return;
        }
        if (n > miCapacity)
            Reserve(GrownCapacity(n));
        std::uninitialized_value_construct(mpData + miCount, mpData + n);
        miCount = n;
    }

    // Empties the array; the capacity stays for refilling.
    void Destroy() {
        std::destroy(mpData, mpData + miCount);
        miCount = 0;
        mbChanged = true;
    }

    int Find(const T& value) const {
        for (int i = 0; i < miCount; ++i) {
            if (mpData[i] == value)
                return i;
        }
        return -1;
    }

    iterator begin() { return mpData; }
    iterator end() { return mpData + miCount; }
    const_iterator begin() const { return mpData; }
    const_iterator end() const { return mpData + miCount; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    static T* Allocate(int capacity) { return std::allocator<T>().allocate(static_cast<std::size_t>(capacity)); }

    static void Deallocate(T* pData, int capacity) {
        if (pData)
            std::allocator<T>().deallocate(pData, static_cast<std::size_t>(capacity));
    }

    int GrownCapacity(int required) const { return std::max({required, miCapacity * 2, 4}); }

    void Reserve(int capacity) {
        T* pData = Allocate(capacity);
        try {
            // Move only when it cannot throw, so a failed growth keeps our elements.
            if constexpr (std::is_nothrow_move_constructible_v<T> || !std::is_copy_constructible_v<T>)
                std::uninitialized_move(mpData, mpData + miCount, pData);
            else
                std::uninitialized_copy(mpData, mpData + miCount, pData);
        } catch (...) {
            Deallocate(pData, capacity);
            throw;
        }
        std::destroy(mpData, mpData + miCount);
        Deallocate(mpData, miCapacity);
        mpData = pData;
        miCapacity = capacity;
    }

    void SwapStorage(QLArray& other) noexcept {
        std::swap(mpData, other.mpData);
        std::swap(miCount, other.miCount);
        std::swap(miCapacity, other.miCapacity);
    }

    T* mpData = nullptr;
    int miCount = 0;
    int miCapacity = 0;
    bool mbChanged = false;
};
