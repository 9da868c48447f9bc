// A parameter of a script function (debug files only).
#pragma once

#include <string>

#include "script/SCType.h"

class SCSerialize;

class FunctionParameters {
public:
    // Reads the kind, then the name unless the kind is void.
    bool Serialize(SCSerialize& reader);

    SCType mType;
    std::string mstrName;
};
