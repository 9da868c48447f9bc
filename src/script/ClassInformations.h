// A script class of a compiled script file: its member area size, its
// functions and the quads of all its functions; debug files add names,
// assembly texts, source line numbers and the source file's lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/FunctionInformations.h"
#include "script/MemberVariable.h"
#include "engine/QLArray.h"
#include "engine/QLList.h"
#include "engine/QLListAutoDelete.h"
#include "script/VMCodeFault.h"
#include "script/VMInstruction.h"
#include "script/VMQuad.h"

class SCSerialize;

class ClassInformations {
public:
    virtual ~ClassInformations() = default;
    bool Serialize(SCSerialize& reader, bool debug);

    std::string mstrFileName;
    std::string mstrClassName;
    int32_t mlSizeOfVariables = 0;
    QLList<MemberVariable> mlistMemberVariables;
    QLListAutoDelete<FunctionInformations*> mlistFunctions;
    QLArray<VMQuad> marrayQuads;
    QLArray<std::string> marrayAssemblyTexts;
    QLArray<int32_t> marrayLineNumbers;
    QLArray<std::string> marraySourceLines;
    // Filled once the class has loaded (VMCodeVerifier): the quads as the
    // machine runs them and the faults its functions were found to have.
    std::vector<VMInstruction> mvectorCode;
    std::vector<VMCodeFault> mvectorFaults;
    bool mbVerified = false;

private:
    bool ReadQuads(SCSerialize& reader, bool debug);
    bool ReadAssemblyText(SCSerialize& reader, int32_t index);
    void ReadSourceLines(SCSerialize& reader);
};
