#pragma once

#include <type_traits>

#include "engine/QLArray.h"

// Array of pointers that owns the pointed objects; null entries are allowed.
// Inherited operations other than Delete, Destroy and Resize move entries
// without deleting them.
template<class P>
class QLArrayAutoDelete : public QLArray<P> {
    static_assert(std::is_pointer_v<P>, "QLArrayAutoDelete holds pointers");

public:
    QLArrayAutoDelete() = default;
    // A copy would delete every object twice.
    QLArrayAutoDelete(const QLArrayAutoDelete&) = delete;
    QLArrayAutoDelete& operator=(const QLArrayAutoDelete&) = delete;
    ~QLArrayAutoDelete() { DeleteObjects(0, this->Count()); }

    void Delete(int index) {
        delete (*this)[index];
        QLArray<P>::Delete(index);
    }

    // Deletes the objects first to last, then empties; the capacity stays.
    void Destroy() {
        DeleteObjects(0, this->Count());
        QLArray<P>::Destroy();
    }

    // Grows with null entries. Shrinking deletes the objects of the removed
    // entries, as QLListAutoDelete does.
    void Resize(int n) {
        if (n >= 0 && n < this->Count())
            DeleteObjects(n, this->Count());
        QLArray<P>::Resize(n);
    }

private:
    void DeleteObjects(int first, int end) {
        for (int i = first; i < end; ++i)
            delete (*this)[i];
    }
};
