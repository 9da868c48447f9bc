/*
 * Keeps the script compiler's message texts beside a table of levels and hands out a text only
 * when its level is within the current limit. Both tables use the same index, so an entry added to
 * one needs its partner at the same place in the other. Indexes start at 0 and the codes in the
 * texts at 1: index 6 gives E07.
 */
#include "script/SCErrorMessages.h"

const char* const SCErrorMessages::mErrorMessages[kCount] = {
    "E01:Syntax error",
    "E02:Variable already defined",
    "E03:Function already defined",
    "W04:Function already declared",
    "E05:Event already defined",
    "W06:Event already declared",
    "E07:Symbol not defined",
    "E08:Incompatibles types",
    "E09:Type of expression not expected",
    "E10:Instruction RETURN is required",
    "E11:Wrong type for return value",
    "E12:Instruction RETURN (value) is required",
    "E13:Method not defined",
    "E14:Method not declared",
    "E15:Wrong number of parameters",
    "E16:Type of one parameter is wrong",
    "W17:Native type already declared",
    "W18:Native function already declared",
    "W19:Unknown native type",
    "E20:Uncallable symbol",
    "E21:Symbol already defined",
    "E22:Class already defined",
    "E23:String without end",
    "W24:Visibility conflict between two variables(They have the same name, one of them is hidden.)",
    "E25:Unable to recover from previous error(s); stopping compilation",
    "E26:Declaration and definition dont match",
    "E27:Symbol is not a variable.",
    "E28:Invalid break",
    "E29:Invalid continue",
};

const int32_t SCErrorMessages::mErrorLevel[kCount] = {
    0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0,
};

// At 0 only the texts of level 0 come through. At 1, index 3 (W04, level 1) is given too, while
// index 23 (W24, level 2) still yields null.
int32_t SCErrorMessages::mslWarningLevel = 0;

const char* SCErrorMessages::Get(int32_t index) {
    if (index < 0 || index >= kCount) return nullptr;
    return mErrorLevel[index] <= mslWarningLevel ? mErrorMessages[index] : nullptr;
}
