// The natives table filled by the services' registrations: each native at
// its own index, and a faulty registration reported without disturbing
// the others.
#include "script/VMNativeTable.h"

#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "script/QLSimpleVirtualMachine.h"

namespace {

// The tests compare the addresses of these three and never call them.
int32_t NativeA(VMNativeStack*) { return 1; }
int32_t NativeB(VMNativeStack*) { return 2; }
int32_t NativeC(VMNativeStack*) { return 3; }

// Valid indices are 0 to 7. The expected log texts below spell out the 8, so a new size must be
// changed there too.
constexpr int32_t kCount = 8;

// Two services, each registering its own natives.
void CameraService(VMNativeTable& table) { table.Register({{5, NativeA, "ICamera"}}); }
// Takes the last index and then the first, so both ends of the table are filled, and out of order.
void DoorService(VMNativeTable& table) { table.Register({{7, NativeB, "IOpen"}, {0, NativeC, "IClose"}}); }

// A machine whose natives come from the camera service and one more
// registration that the test chooses.
class TableMachine : public QLSimpleVirtualMachine {
public:
    // Must be set before the machine's extensions are initialized, since Build reads it then.
    // CameraService stands before it in the list, which is why ICamera already owns index 5 when
    // another registration asks for it.
    static inline VMNativeTable::Registration sOther = nullptr;
    bool InitializeStaticExtensions() override { return VMNativeTable::Build(kCount, {CameraService, sOther}); }
};

class VMNativeTableTest : public ScriptFixture {};

TEST_F(VMNativeTableTest, ServicesFillTheirOwnEntries) {
    TableMachine::sOther = DoorService;
    {
        // The inner block ends the machine's life before the check that the table was released.
        TableMachine machine;
        EXPECT_TRUE(machine.InitializeExtensions());
        ASSERT_EQ(VMCore::mslNativeFunctionsCount, kCount);
        const VMNativeFunction expected[kCount] = {NativeC, nullptr, nullptr, nullptr, nullptr, NativeA, nullptr, NativeB};
        for (int32_t i = 0; i < kCount; ++i) EXPECT_EQ(VMCore::mparrayNativeFunctions[i], expected[i]) << i;
        EXPECT_TRUE(mLog.empty());
    }
    EXPECT_EQ(VMCore::mparrayNativeFunctions, nullptr) << "released with the last machine";
}

TEST_F(VMNativeTableTest, AFaultyRegistrationIsReportedAndTheRestStays) {
    struct Case {
        const char* name;
        VMNativeTable::Registration other;
        const char* logged;
    };
    // The indices -1 and 8 lie just outside the range on either side, 6 is free but gets no
    // function, and 5 is the camera's.
    const Case cases[] = {
        {"below the table", [](VMNativeTable& t) { t.Register({{-1, NativeB, "IBelow"}}); },
         "Native IBelow: index -1 lies outside the table of 8"},
        {"past the table", [](VMNativeTable& t) { t.Register({{kCount, NativeB, "IPast"}}); },
         "Native IPast: index 8 lies outside the table of 8"},
        {"no function", [](VMNativeTable& t) { t.Register({{6, nullptr, "INothing"}}); },
         "Native INothing at index 6 has no function"},
        {"a second claim", [](VMNativeTable& t) { t.Register({{5, NativeB, "ISecond"}}); },
         "Native ISecond: index 5 is already ICamera's; ICamera stays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog();
        TableMachine::sOther = c.other;
        // Each case gets its own machine, destroyed at the end of the pass, so one case's table
        // does not reach the next.
        TableMachine machine;
        EXPECT_FALSE(machine.InitializeExtensions());
        EXPECT_TRUE(Logged(c.logged));
        EXPECT_TRUE(Logged("VMCore::VMCore: InitializeStaticExtensions() unsuccessful."));
        // A failed build still leaves the table in place. The assertion ends the test before the
        // loop could read through a null pointer.
        ASSERT_NE(VMCore::mparrayNativeFunctions, nullptr);
        for (int32_t i = 0; i < kCount; ++i)
            EXPECT_EQ(VMCore::mparrayNativeFunctions[i], i == 5 ? NativeA : nullptr) << i;
    }
}

}  // namespace
