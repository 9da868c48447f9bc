// A rule of compiled code that a quad breaks, found when its class loads:
// the quad and the problem as the machine reports it.
#pragma once

#include <cstdint>
#include <string>

struct VMCodeFault {
    int32_t mlQuad = 0;
    std::string mstrProblem;
    // An operation number above 44, which is also reported on its own.
    bool mbUnknownOperation = false;
};
