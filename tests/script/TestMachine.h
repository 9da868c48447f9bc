// A machine whose owner supplies a small natives table for the tests.
#pragma once

#include <array>
#include <cstdint>

#include "script/QLSimpleVirtualMachine.h"

// Natives: 0 adds its two arguments, 1 records its six argument words,
// 2 calls "Inner" on the calling machine with its argument, 3 releases the
// loaded classes, 4 unbinds the calling machine's class; every other entry
// is empty.
struct TestNatives {
    static std::array<int32_t, 6> recorded;
    static int32_t recordedCount;
};

class TestMachine : public QLSimpleVirtualMachine {
public:
    TestMachine() { InitializeExtensions(); }
    bool InitializeStaticExtensions() override;
};
