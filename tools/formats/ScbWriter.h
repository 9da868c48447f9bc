// Authors compiled script files (".scb"): text lines of classes, variables,
// functions and sizes; each class's quads as 9 raw bytes (operation, then
// two little-endian 32-bit slots) each followed by "~". The debug form adds
// variable and parameter lines and, before each quad, "index :" and its
// assembly text, a "~" and the source line number as 4 raw bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileBytes.h"

struct ScbVariable {
    int32_t kind = 2;  // 1 bool, 2 int, 3 float, 4 void, 7 native type
    std::string name;
    int32_t address = 0;
};

struct ScbParameter {
    int32_t kind = 2;
    std::string name;  // not written for kind 4
};

struct ScbFunction {
    std::string name;
    int32_t address = 0;  // index of its first quad in the class
    int32_t nbOfParams = 0;
    int32_t sizeOfRetVal = 0;
    int32_t sizeOfParams = 0;
    int32_t sizeOfVolatile = 0;
    int32_t sizeOfTempor = 0;
    std::vector<ScbParameter> parameters;  // debug form only
    std::vector<ScbVariable> variables;    // debug form only
};

struct ScbQuad {
    uint8_t operation = 0;
    uint32_t first = 0;
    uint32_t second = 0;
    std::string text;  // debug form: the text after "index :"; no "~"
    int32_t line = 0;  // debug form: source line, from 1
};

struct ScbClass {
    std::string fileName;  // source file (debug form); omitted when empty
    std::string className;
    int32_t sizeOfVariables = 0;
    std::vector<ScbVariable> members;  // written in the debug form only
    std::vector<ScbFunction> functions;
    std::vector<ScbQuad> quads;
};

class ScbWriter {
public:
    Bytes Build() const;
    bool WriteTo(const std::string& path, std::string* error = nullptr) const;

    float version = 1.0f;
    bool debug = false;
    std::vector<ScbClass> classes;
};
