#pragma once

#include <type_traits>

#include "engine/QLList.h"

// List of pointers that owns the pointed objects; null entries are allowed.
// Only Delete, Destroy, Resize and the destructor delete objects: the other
// inherited operations (DeleteFirst included) move entries without deleting,
// which is how a caller takes an object back out of the list.
template<class P>
class QLListAutoDelete : public QLList<P> {
    static_assert(std::is_pointer_v<P>, "QLListAutoDelete holds pointers");

public:
    QLListAutoDelete() = default;
    // A copy would delete every object twice.
    QLListAutoDelete(const QLListAutoDelete&) = delete;
    QLListAutoDelete& operator=(const QLListAutoDelete&) = delete;
    ~QLListAutoDelete() { Destroy(); }

    void Delete(int index) { Delete(index, index); }

    void Delete(int first, int last) {
        // Indexed walk by increasing index costs one step per entry.
        for (int i = first; i <= last; ++i)
            delete (*this)[i];
        QLList<P>::Delete(first, last);
    }

    void Destroy() {
        for (P value : *this)
            delete value;
        QLList<P>::Destroy();
    }

    // Grows with null entries. Shrinking deletes the objects of the removed
    // entries, so they cannot leak.
    void Resize(int n) {
        if (n < this->Count())
            Delete(n, this->Count() - 1);
        else
            QLList<P>::Resize(n);
    }
};
