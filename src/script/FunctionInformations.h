// A function of a script class: where its code starts in the class's quads
// and the sizes of its areas.
#pragma once

#include <cstdint>
#include <string>

#include "script/FunctionParameters.h"
#include "engine/QLList.h"
#include "script/VariableInsideFunction.h"

class SCSerialize;

class FunctionInformations {
public:
    virtual ~FunctionInformations() = default;
    bool Serialize(SCSerialize& reader, bool debug);

    std::string mstrName;
    int32_t mlAddress = 0;
    int32_t mlNbOfParams = 0;
    int32_t mlSizeOfRetVal = 0;
    int32_t mlSizeOfParams = 0;
    QLList<FunctionParameters> mlistParameters;
    int32_t mlSizeOfVolatile = 0;
    int32_t mlSizeOfTempor = 0;
    QLList<VariableInsideFunction> mlistVariables;
    // The fault its code was found to have when the class loaded (an index
    // into the class's faults); -1 when it is sound.
    int32_t mlFault = -1;
};
