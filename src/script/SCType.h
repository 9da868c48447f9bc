// The type of a script variable, parameter or symbol, shared by the script
// compiler and the compiled-file reader.
#pragma once

#include <cstdint>
#include <string>

#include "engine/QLList.h"

class SCFunctionArg;
class SCSerialize;

class SCType {
public:
    enum : uint8_t {
        kUndefined = 0,
        kBool = 1,
        kInt = 2,
        kFloat = 3,
        kVoid = 4,
        kEvent = 5,
        kFunction = 6,
        kNativeType = 7,
        kNativeFunction = 8,
    };

    // The argument list holds the compiler's argument records; it does not
    // own them, and comparisons compare the pointers.
    void SetToVariable(uint8_t kind, int8_t reference, int32_t count);
    void SetToFunction(const QLList<SCFunctionArg*>& arguments, int8_t reference, int32_t count);
    void SetToEvent(const QLList<SCFunctionArg*>& arguments, int8_t reference, int32_t count);
    void SetToNativeFunction(const QLList<SCFunctionArg*>& arguments, int8_t reference, int32_t count);
    void SetToNativeType(const std::string& name);
    void SetTypeName(const std::string& name) { mstrTypeName = name; }
    // "bool", "int", "float", "void", or the native type's name; other kinds
    // give "NotExpected" (kinds above 8 leave text unchanged).
    void GetTypeName(std::string& text) const;
    int32_t GetSizeOfType() const;
    bool IsAVariable() const;
    bool IsAFunction() const;
    bool operator==(const SCType& other) const;
    bool operator!=(const SCType& other) const { return !(*this == other); }

    // Reads the kind as one decimal number.
    bool Serialize(SCSerialize& reader);

    uint8_t mubKind = kUndefined;
    int8_t msbReference = 0;
    int32_t mlCount = -1;
    QLList<SCFunctionArg*> mlistArguments;
    std::string mstrTypeName;

private:
    void SetToCallable(uint8_t kind, const QLList<SCFunctionArg*>& arguments, int8_t reference, int32_t count);
};
