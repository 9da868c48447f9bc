/*
 * Reads one debug parameter record, whose kind decides whether a name is read after it.
 */
#include "script/FunctionParameters.h"

#include "script/SCSerialize.h"

bool FunctionParameters::Serialize(SCSerialize& reader) {
    if (!mType.Serialize(reader)) return false;
    if (mType.mubKind == SCType::kVoid) return true;
    return reader.Scan("a parameter name", 1, " %s\n", &mstrName);
}
