// A local variable of a script function (debug files only): the same line
// as a member variable, its address an offset in the volatile area.
#pragma once

#include "script/MemberVariable.h"

class VariableInsideFunction : public MemberVariable {};
