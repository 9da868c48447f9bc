#pragma once

#include <type_traits>

#include "engine/QLList.h"

// List of pointers in which each value occurs at most once (compared as
// pointers). Only appending checks for duplicates; positional inserts are
// the caller's responsibility.
template<class P>
class QLListUnique : public QLList<P> {
    static_assert(std::is_pointer_v<P>, "QLListUnique holds pointers");

public:
    // Hides the plain append on purpose: appends only when absent.
    void InsertLast(P value) {
        if (this->Find(value) < 0)
            QLList<P>::InsertLast(value);
    }

    void InsertLast(const QLList<P>& other) {
        // Every element of *this is already present.
        if (&other == this)
            return;
        for (P value : other)
            InsertLast(value);
    }
};
