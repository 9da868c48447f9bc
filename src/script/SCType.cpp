/*
 * Describes a script type by its kind, a reference mark, a count and, where the kind needs them,
 * an argument list or a type name. Functions, events and native functions are set through one
 * shared helper and differ only in kind. Serialize restores just the kind from a compiled file and
 * leaves the other fields as they were.
 */
#include "script/SCType.h"

#include "engine/HDU.h"
#include "script/SCFunctionArg.h"
#include "script/SCSerialize.h"

void SCType::SetToVariable(uint8_t kind, int8_t reference, int32_t count) {
    mubKind = kind;
    msbReference = reference;
    mlCount = count;
}

void SCType::SetToCallable(uint8_t kind, const QLList<SCFunctionArg*>& arguments, int8_t reference, int32_t count) {
    mubKind = kind;
    msbReference = reference;
    mlCount = count;
    mlistArguments = arguments;
}

void SCType::SetToFunction(const QLList<SCFunctionArg*>& arguments, int8_t reference, int32_t count) {
    SetToCallable(kFunction, arguments, reference, count);
}

void SCType::SetToEvent(const QLList<SCFunctionArg*>& arguments, int8_t reference, int32_t count) {
    SetToCallable(kEvent, arguments, reference, count);
}

void SCType::SetToNativeFunction(const QLList<SCFunctionArg*>& arguments, int8_t reference, int32_t count) {
    SetToCallable(kNativeFunction, arguments, reference, count);
}

void SCType::SetToNativeType(const std::string& name) {
    mubKind = kNativeType;
    msbReference = 0;
    mlCount = 0;
    // Native types share one kind, so the name is what tells them apart in GetTypeName and in
    // comparisons.
    mstrTypeName = name;
}

void SCType::GetTypeName(std::string& text) const {
    switch (mubKind) {
        case kBool: text = "bool"; return;
        case kInt: text = "int"; return;
        case kFloat: text = "float"; return;
        case kVoid: text = "void"; return;
        case kNativeType: text = mstrTypeName; return;
        case kUndefined:
        case kEvent:
        case kFunction:
        case kNativeFunction: text = "NotExpected"; break;
        default: break;
    }
    // Two paths lead here: a listed kind without a printable name has set "NotExpected", while an
    // unlisted kind leaves the caller's text unchanged.
    Hdu.HercPrintf("SCType::GetTypeName: Case not expected.\n");
}

int32_t SCType::GetSizeOfType() const {
    int32_t size = 0;
    // A reference takes 4 bytes whatever kind it refers to, so it is tested before the kind.
    if (msbReference != 0)
        size = 4;
    else if (mubKind == kInt || mubKind == kFloat || mubKind == kNativeType)
        size = 4;
    // A count of 0 means a single value, not an empty one: an int with count 0 takes 4 bytes, with
    // count 3 it takes 12.
    return mlCount != 0 ? size * mlCount : size;
}

bool SCType::IsAVariable() const {
    return mubKind == kBool || mubKind == kInt || mubKind == kFloat || mubKind == kNativeType;
}

// Void and undefined types are neither variables nor functions, so a false here does not imply
// that IsAVariable is true.
bool SCType::IsAFunction() const {
    return mubKind == kEvent || mubKind == kFunction || mubKind == kNativeFunction;
}

bool SCType::operator==(const SCType& other) const {
    return mubKind == other.mubKind && msbReference == other.msbReference && mlCount == other.mlCount &&
           mlistArguments == other.mlistArguments && mstrTypeName == other.mstrTypeName;
}

bool SCType::Serialize(SCSerialize& reader) {
    // The number goes through a local because ScanNumber fills an int32_t; when the read fails,
    // mubKind keeps its old value.
    int32_t kind = 0;
    if (!reader.ScanNumber("a type", "%s", kind)) return false;
    mubKind = static_cast<uint8_t>(kind);
    return true;
}
