// One command of an actor's sequence. So far its id, by which saved games
// refer to it.
#pragma once

#include <cstdint>

class KRSequenceElement {
public:
    virtual ~KRSequenceElement() = default;

    uint32_t mulID = 0;
};
