/*
 * Reads one debug variable line in three steps, since its two numbers need the strict token parser
 * and its name does not.
 */
#include "script/MemberVariable.h"

#include "script/SCSerialize.h"

bool MemberVariable::Serialize(SCSerialize& reader) {
    int32_t kind = 0;
    if (!reader.ScanNumber("a variable's type", "type %s", kind) ||
        !reader.Scan("a variable's name", 1, " , name %s , ", &mstrName) ||
        !reader.ScanNumber("a variable's address", "address %s\n", mlAddress))
        return false;
    mType.mubKind = static_cast<uint8_t>(kind);
    return true;
}
