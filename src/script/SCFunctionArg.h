// One argument of a function type: its name and its type.
#pragma once

#include <string>

#include "script/SCType.h"

class SCFunctionArg {
public:
    bool operator==(const SCFunctionArg& other) const { return mstrName == other.mstrName && mType == other.mType; }
    bool operator!=(const SCFunctionArg& other) const { return !(*this == other); }

    std::string mstrName;
    SCType mType;
};
