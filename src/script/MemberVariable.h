// A named variable of a script class (debug files only): its type and its
// byte offset in the member area.
#pragma once

#include <cstdint>
#include <string>

#include "script/SCType.h"

class SCSerialize;

class MemberVariable {
public:
    virtual ~MemberVariable() = default;
    // Reads "type %d , name %s , address %d".
    bool Serialize(SCSerialize& reader);

    SCType mType;
    std::string mstrName;
    int32_t mlAddress = 0;
};
