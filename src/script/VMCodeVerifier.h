// Checks a script class once, when it loads, for what its code fixes: every
// operand within the size its area has at that quad, every jump, call and
// next quad inside the class, every native index below 200, every
// operation known. A function whose code (or code it jumps to) breaks one
// of these is marked with the fault, and the machine refuses to call it; it
// runs the rest without checking them again.
#pragma once

#include <cstdint>

class ClassInformations;

class VMCodeVerifier {
public:
    // Natives a compiled script may call: indices 0 to 199.
    static constexpr int32_t kNativeCount = 200;

    // Fills the class's instructions and faults and each function's fault.
    static void Verify(ClassInformations& information);
};
