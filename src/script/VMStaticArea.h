// The byte area shared by all script machines. Compiled scripts carry no
// size for it, so it stays empty; it is still written into every save.
#pragma once

#include "script/VMArray.h"

class VMStaticArea : public VMArray {};
