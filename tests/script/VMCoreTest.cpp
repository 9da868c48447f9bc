/*
 * Runs small assembled scripts on the virtual machine and checks results, reports and what is left
 * on the stack. A test loads a script through the fixture, binds a machine to one of its classes,
 * pushes arguments and calls a function by name, then reads the return value and the captured log.
 * Scripts that need natives run on TestMachine, whose table is built from the functions below. The
 * loaded classes, the natives table, the machine count and the instruction limit are static, so a
 * test that changes them relies on scopes or on the fixture to put them back.
 */
#include "script/VMCore.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <string>
#include <vector>

#include "engine/QLFile.h"
#include "script/QLSimpleVirtualMachine.h"
#include "script/VMNativeTable.h"
#include "ScriptFixture.h"
#include "TestMachine.h"

std::array<int32_t, 6> TestNatives::recorded;
int32_t TestNatives::recordedCount = 0;

namespace {

// Argument words are read in the order the script pushed them, so the script function Sum gets 40
// + 2 = 42 from here.
int32_t NativeSum(VMNativeStack* stack) { return stack->GetInt(0) + stack->GetInt(1); }

// Reads six words whatever was pushed, so a script must push six before it calls this native.
// GetCount is in bytes: six words make 24.
int32_t NativeRecord(VMNativeStack* stack) {
    for (int k = 0; k < 6; ++k) TestNatives::recorded[static_cast<size_t>(k)] = stack->GetInt(k);
    TestNatives::recordedCount = stack->GetCount();
    return 0;
}

// Starts a second script call on the machine while the first still waits in its nativecall. The
// inner result goes back to the outer script through nativegetreturn.
int32_t NativeCallBack(VMNativeStack* stack) { return stack->GetMachine()->CallEvent("Inner", {stack->GetInt(0)}); }

// Hands Destroy's own result to the script: 0 when it refuses, 1 when the classes were released.
int32_t NativeDestroy(VMNativeStack*) { return QLSimpleVirtualMachine::Destroy(); }

int32_t NativeUnbind(VMNativeStack* stack) { return stack->GetMachine()->DeleteClass() ? 1 : 0; }

// Indices 0 to 4 are taken here and the rest of the table stays empty; the fault script counts on
// 5 being unused.
void RegisterTestNatives(VMNativeTable& table) {
    table.Register({{0, NativeSum, "NativeSum"},
                    {1, NativeRecord, "NativeRecord"},
                    {2, NativeCallBack, "NativeCallBack"},
                    {3, NativeDestroy, "NativeDestroy"},
                    {4, NativeUnbind, "NativeUnbind"}});
}

}  // namespace

// The table has 200 entries, so 199 is the last valid index and 200 the first one refused. The
// constructor of TestMachine can reach this override because the object is already a TestMachine
// there; a call from a base constructor would not get here.
bool TestMachine::InitializeStaticExtensions() { return VMNativeTable::Build(200, {RegisterTestNatives}); }

namespace {

int32_t Result(VMCore& machine) {
    // Preset to a value the tests do not expect, so that a GetReturnValue which writes nothing
    // shows up as a failure instead of passing for 0.
    int32_t value = -12345;
    machine.GetReturnValue(value);
    return value;
}

// Pushes the arguments first to last, 4 bytes each, and then calls. The status from Call is
// dropped: a failed call is seen here only as the result 0, so tests that must tell the two apart
// use machine.Call directly.
int32_t Call(VMCore& machine, const char* name, std::vector<int32_t> arguments = {}) {
    for (int32_t argument : arguments) machine.PushParameter(&argument, 4);
    machine.Call(name);
    return Result(machine);
}

// --- the operation table ---------------------------------------------------

struct OperationCase {
    // Also the script function's name and the prefix of its labels, so it must be unique in the
    // table and hold no "@".
    const char* name;
    const char* body;  // leaves the result in T0; "@" makes labels unique
    // Compared as raw bits, so ints and floats share one column: -3 is expected as 0xFFFFFFFD, and
    // minus zero as 0x80000000, which a float comparison could not tell from plus zero.
    uint32_t expected;
};

constexpr uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
// The bits of 1.0f. A float comparison that holds stores this value, while an int comparison
// stores the integer 1.
constexpr uint32_t kOne = 0x3F800000u;

// Integer results wrap at 32 bits: 65536 * 65537 is 2^32 + 65536, which leaves 0x00010000. Casts
// from float clamp instead, and NaN gives 0. The conditional jumps look at the bits and not at the
// float value, so minus zero (0x80000000) counts as not zero for ifnz and ifz. A case with a
// branch returns T0 itself on the path that does not jump; the other path reaches the return that
// OperationScript adds.
const OperationCase kOperations[] = {
    {"DivTruncates", "seti T4 7\nseti T8 2\ndiv T0 T4 T8", 3},
    {"NegativeDivTruncatesTowardZero", "seti T4 -7\nseti T8 2\ndiv T0 T4 T8", static_cast<uint32_t>(-3)},
    {"IntMinByMinusOneIsIntMin", "seti T4 -2147483648\nseti T8 -1\ndiv T0 T4 T8", 0x80000000u},
    {"DivisionByZeroGivesZeroAndGoesOn", "seti T4 5\nseti T8 0\ndiv T0 T4 T8\nseti T12 9\nadd T0 T0 T12", 9},
    {"AddWraps", "seti T4 2147483647\nseti T8 1\nadd T0 T4 T8", 0x80000000u},
    {"SubWraps", "seti T4 -2147483648\nseti T8 1\nsub T0 T4 T8", 0x7FFFFFFFu},
    {"MultKeepsLowBits", "seti T4 65536\nseti T8 65537\nmul T0 T4 T8", 0x00010000u},
    {"NegateWraps", "seti T4 -2147483648\nneg T0 T4", 0x80000000u},
    {"MoveCopies", "seti T4 99\nmov T0 T4", 99},
    {"CastTruncatesTowardZero", "setf T4 -2.7\nftoi T0 T4", static_cast<uint32_t>(-2)},
    {"CastClampsLargeFloats", "setf T4 1e10\nftoi T0 T4", 0x7FFFFFFFu},
    {"CastClampsSmallFloats", "setf T4 -1e10\nftoi T0 T4", 0x80000000u},
    {"CastOfNaNIsZero", "setf T4 nan\nftoi T0 T4", 0},
    {"IntToFloatRoundsToNearest", "seti T4 2147483647\nitof T0 T4", Bits(2147483648.0f)},
    {"NegatingZeroGivesMinusZero", "setf T4 0.0\nnegf T0 T4", 0x80000000u},
    {"FloatAdd", "setf T4 1.5\nsetf T8 2.25\nfadd T0 T4 T8", Bits(3.75f)},
    {"FloatDivisionByZeroIsInfinite", "setf T4 1.0\nsetf T8 0.0\nfdiv T0 T4 T8", 0x7F800000u},
    {"IntLessOrEqual", "seti T4 2\nseti T8 2\nle T0 T4 T8", 1},
    {"IntLessIsSigned", "seti T4 -1\nseti T8 1\nlt T0 T4 T8", 1},
    {"IntGreaterOrEqual", "seti T4 1\nseti T8 2\nge T0 T4 T8", 0},
    {"IntGreater", "seti T4 3\nseti T8 2\ngt T0 T4 T8", 1},
    {"IntNotEqual", "seti T4 3\nseti T8 3\nne T0 T4 T8", 0},
    {"IntEqual", "seti T4 3\nseti T8 3\neq T0 T4 T8", 1},
    {"FloatLessStoresFloatOne", "setf T4 1\nsetf T8 2\nflt T0 T4 T8", kOne},
    {"MinusZeroEqualsZero", "setf T4 -0.0\nsetf T8 0.0\nfeq T0 T4 T8", kOne},
    {"NaNIsNotEqual", "setf T4 nan\nsetf T8 nan\nfne T0 T4 T8", kOne},
    {"NaNIsNeverEqual", "setf T4 nan\nsetf T8 nan\nfeq T0 T4 T8", 0},
    {"NaNIsNotLessOrEqual", "setf T4 nan\nsetf T8 1\nfle T0 T4 T8", 0},
    {"NaNIsNotLess", "setf T4 nan\nsetf T8 1\nflt T0 T4 T8", 0},
    {"NaNIsNotGreaterOrEqual", "setf T4 1\nsetf T8 nan\nfge T0 T4 T8", 0},
    {"NaNIsNotGreater", "setf T4 1\nsetf T8 nan\nfgt T0 T4 T8", 0},
    {"IfNotZeroJumpsOnMinusZero", "setf T4 -0.0\nseti T0 0\nifnz T4 @yes\nretval T0\n@yes: seti T0 1", 1},
    {"IfZeroJumpsOnPlusZero", "setf T4 0.0\nseti T0 0\nifz T4 @yes\nretval T0\n@yes: seti T0 1", 1},
    {"IfZeroDoesNotJumpOnMinusZero", "setf T4 -0.0\nseti T0 0\nifz T4 @yes\nretval T0\n@yes: seti T0 1", 0},
    {"HeldComparisonJumps", "setf T4 1\nsetf T8 2\nflt T12 T4 T8\nseti T0 0\nifnz T12 @yes\nretval T0\n@yes: seti T0 1",
     1},
    {"FailedComparisonDoesNotJump",
     "setf T4 1\nsetf T8 2\nfgt T12 T4 T8\nseti T0 0\nifnz T12 @yes\nretval T0\n@yes: seti T0 1", 0},
    {"NaNComparisonDoesNotJump",
     "setf T4 nan\nsetf T8 1\nfle T12 T4 T8\nseti T0 0\nifnz T12 @yes\nretval T0\n@yes: seti T0 1", 0},
};

// Builds one class with a function for each table row. The frame has 16 bytes of temporaries, so a
// body may use T0, T4, T8 and T12 and no more.
std::string OperationScript() {
    std::string source = ".class Ops\n";
    for (const OperationCase& operation : kOperations) {
        std::string body = operation.body;
        // Labels are shared by the whole class, and a second definition is an error, so "@yes" in
        // HeldComparisonJumps becomes "HeldComparisonJumps_yes". The loop ends because the
        // inserted text brings in no new "@".
        for (size_t at; (at = body.find('@')) != std::string::npos;) body.replace(at, 1, std::string(operation.name) + "_");
        source += std::string(".function ") + operation.name + " retval 4 temp 16\nbegin 0 16\n" + body + "\nretval T0\n";
    }
    return source;
}

// --- the behaviour script ----------------------------------------------------

const char* const kCalc = R"(
.class Calc size 8
.function Sub params 2 retval 4 temp 8
    begin 0 8
    getparam T0 0
    getparam T4 4
    sub T0 T0 T4
    retval T0
.function CallsSub retval 4 temp 12
    begin 0 12
    seti T0 10
    seti T4 3
    param T0
    param T4
    call Sub
    getreturn T8
    retval T8
.function NoValue
    begin 0 0
    return
.function Store params 1 temp 4
    begin 0 4
    getparam T0 0
    mov H0 T0
    return
.function Load retval 4
    begin 0 0
    retval H0
.function PushOnly temp 4
    begin 0 4
    seti T0 77
    param T0
    return
.function First params 1 retval 4 temp 4
    begin 0 4
    getparam T0 0
    retval T0
.function FreshAreas retval 4 temp 12
    begin 8 12
    getreturn T8
    add T0 S0 S4
    add T0 T0 T4
    add T0 T0 T8
    add T0 T0 H4
    seti S0 5
    retval T0
.function Outer params 1 retval 4 temp 8
    begin 0 8
    getparam T0 0
    nativeparam T0
    nativecall 2
    nativegetreturn T4
    seti T0 1
    add T4 T4 T0
    retval T4
.function Inner params 1 retval 4 temp 8
    begin 0 8
    getparam T0 0
    seti T4 10
    mul T0 T0 T4
    retval T0
.function Sum retval 4 temp 8
    begin 0 8
    seti T0 40
    seti T4 2
    nativeparam T0
    nativeparam T4
    nativecall 0
    nativegetreturn T0
    retval T0
.function SixArguments retval 4 temp 4
    begin 0 4
    seti T0 11
    nativeparam T0
    seti T0 12
    nativeparam T0
    seti T0 13
    nativeparam T0
    seti T0 14
    nativeparam T0
    seti T0 15
    nativeparam T0
    seti T0 16
    nativeparam T0
    nativecall 1
    seti T0 1
    retval T0
.function DestroyWhileRunning retval 4 temp 4
    begin 0 4
    nativecall 3
    nativegetreturn T0
    retval T0
.function UnbindWhileRunning retval 4 temp 4
    begin 0 4
    nativecall 4
    mov T0 H0
    retval T0
.function Loop
    begin 0 0
top:
    goto top
.function Recurse
    begin 0 0
    call Recurse
    return
)";

// Each function breaks one rule of compiled code; all end with 0.
struct FaultCase {
    // Must match a function name in kFaults, since the call is made by name.
    const char* function;
    // Only a part of the logged line, found by substring search, so the wording around it may
    // change.
    const char* report;
};

// The class has 8 bytes of members, no statics and mostly 4 bytes of temporaries. H8 and G0
// therefore start past the end of their areas, and T2 starts inside but its 4 bytes would reach to
// 6. Fine is the working function called before each fault. RunsOffTheEnd has to stay last: it has
// no return, and only as the last function does the quad after its nop lie outside the class.
const char* const kFaults = R"(
.class Faults size 8
.function MemberOperand retval 4 temp 4
    begin 0 4
    mov T0 H8
    retval T0
.function StaticOperand retval 4 temp 4
    begin 0 4
    mov T0 G0
    retval T0
.function TemporaryOperand retval 4 temp 4
    begin 0 4
    seti T2 1
    retval T0
.function ParameterOffset params 1 retval 4 temp 4
    begin 0 4
    getparam T0 4
    retval T0
.function NegativeParameterOffset params 1 retval 4 temp 4
    begin 0 4
    setparam -4 T0
    retval T0
.function JumpPastTheEnd
    begin 0 0
    goto 9999
.function NegativeJump
    begin 0 0
    goto -5
.function CallOutside
    begin 0 0
    call 70000
.function UnknownOperation
    begin 0 0
    raw 45 0 0
    return
.function EmptyOperation
    begin 0 0
    empty
    return
.function NativeIndex200
    begin 0 0
    nativecall 200
    return
.function NegativeNativeIndex
    begin 0 0
    nativecall -1
    return
.function EmptyNative
    begin 0 0
    nativecall 5
    return
.function SeventhNativeParameter temp 4
    begin 0 4
    nativeparam T0
    nativeparam T0
    nativeparam T0
    nativeparam T0
    nativeparam T0
    nativeparam T0
    nativeparam T0
    nativecall 1
    return
.function FaultOnAnUntakenBranch params 1 retval 4 temp 4
    begin 0 4
    getparam T0 0
    ifnz T0 fine
    mov T0 H8
fine:
    retval T0
.function CallsABrokenFunction retval 4 temp 4
    begin 0 4
    seti T0 3
    mov H0 T0
    call MemberOperand
    retval T0
.function Fine retval 4 temp 4
    begin 0 4
    seti T0 5
    retval T0
.function RunsOffTheEnd
    begin 0 0
    nop
)";

// The limits in the reports follow from the script and the table: one parameter makes 4 bytes, so
// offset 4 is already outside; native 5 is inside the table but empty, while 200 is past its end
// and gets another message.
const FaultCase kFaultCases[] = {
    {"MemberOperand", "operand H8 lies outside its area of 8 bytes"},
    {"StaticOperand", "operand G0 lies outside its area of 0 bytes"},
    {"TemporaryOperand", "operand T2 lies outside its area of 4 bytes"},
    {"ParameterOffset", "parameter offset 4 lies outside the 4 bytes"},
    {"NegativeParameterOffset", "parameter offset -4"},
    {"JumpPastTheEnd", "quad 9999, outside the class's"},
    {"NegativeJump", "quad -5, outside"},
    {"CallOutside", "quad 70000, outside"},
    {"UnknownOperation", "VMCore::Run: Unexpected quad."},
    {"EmptyOperation", "VMCore::Empty: Operation not allowed."},
    {"NativeIndex200", "native 200 does not exist"},
    {"NegativeNativeIndex", "native -1 does not exist"},
    {"EmptyNative", "native 5 is not available"},
    {"SeventhNativeParameter", "more than 6 parameters are pushed for a native"},
    {"RunsOffTheEnd", "outside the class's"},
    // Refused as it loaded, though this call would not take the branch.
    {"FaultOnAnUntakenBranch", "operand H8 lies outside its area of 8 bytes"},
    // Runs until the call: the broken callee is not entered.
    {"CallsABrokenFunction", "call of CallsABrokenFunction, quad 1: operand H8 lies outside"},
};

class VMCoreTest : public ScriptFixture {};

TEST_F(VMCoreTest, OperationTable) {
    ASSERT_TRUE(Load(OperationScript()));
    QLSimpleVirtualMachine machine;
    ASSERT_TRUE(machine.Bind("Ops"));
    for (const OperationCase& operation : kOperations) {
        SCOPED_TRACE(operation.name);
        // Call returns 1 when the function ran to its return; the result is fetched separately.
        EXPECT_EQ(machine.Call(operation.name), 1);
        EXPECT_EQ(static_cast<uint32_t>(Result(machine)), operation.expected);
        // A record left behind by one operation would otherwise build up unseen over the whole
        // table.
        EXPECT_EQ(machine.GetStack().Count(), 0);
    }
    // Comes from the row that divides 5 by 0. That row then adds 9 to the quotient 0, which shows
    // that the function went on after the report.
    EXPECT_TRUE(Logged("integer division by zero gives 0"));
}

TEST_F(VMCoreTest, ParametersArePushedInOrderAndTheResultReturned) {
    ASSERT_TRUE(Load(kCalc));
    TestMachine machine;
    ASSERT_TRUE(machine.Bind("Calc"));
    // Subtraction shows the order: with the arguments swapped the result would be -7.
    EXPECT_EQ(Call(machine, "Sub", {10, 3}), 7);
    EXPECT_EQ(Call(machine, "CallsSub"), 7);  // Param, Call and GetReturn inside the script
    EXPECT_EQ(Call(machine, "Sum"), 42);
}

TEST_F(VMCoreTest, ReturnWithoutValueKeepsThePreviousResult) {
    ASSERT_TRUE(Load(kCalc));
    TestMachine machine;
    ASSERT_TRUE(machine.Bind("Calc"));
    // No call has returned a value yet, so the slot still holds its initial 0. After Sub has left
    // 7 there, the same function gives 7, because a plain return does not write the slot.
    EXPECT_EQ(Call(machine, "NoValue"), 0);
    EXPECT_EQ(Call(machine, "Sub", {10, 3}), 7);
    EXPECT_EQ(Call(machine, "NoValue"), 7);
}

TEST_F(VMCoreTest, ParametersLeftPendingGoToTheNextCall) {
    ASSERT_TRUE(Load(kCalc));
    TestMachine machine;
    ASSERT_TRUE(machine.Bind("Calc"));
    // PushOnly pushes 77 and returns without making a call. The word stays pending after the
    // script has ended, and First, called with no arguments of its own, reads it as its parameter.
    Call(machine, "PushOnly");
    EXPECT_EQ(Call(machine, "First"), 77);
}

TEST_F(VMCoreTest, NewAreasAndReturnSlotsStartAtZero) {
    ASSERT_TRUE(Load(kCalc));
    TestMachine machine;
    ASSERT_TRUE(machine.Bind("Calc"));
    // FreshAreas adds up words it has not written: S0, S4, T4, H4 and the return slot of a callee
    // it never had. A leftover in one of them would show in the sum. It stores 5 in S0 at the very
    // end for the second call to find if the area were reused uncleared.
    EXPECT_EQ(Call(machine, "FreshAreas"), 0);
    EXPECT_EQ(Call(machine, "FreshAreas"), 0);  // the 5 stored last time is gone
}

TEST_F(VMCoreTest, NativeCallingBackIntoTheSameMachine) {
    ASSERT_TRUE(Load(kCalc));
    TestMachine machine;
    ASSERT_TRUE(machine.Bind("Calc"));
    // Outer(4) runs native 2, which calls Inner(4) = 40 on this machine.
    EXPECT_EQ(Call(machine, "Outer", {4}), 41);
    // Both the outer and the inner call must have removed their records.
    EXPECT_EQ(machine.GetStack().Count(), 0);
}

TEST_F(VMCoreTest, NativeArgumentsArriveInOrder) {
    ASSERT_TRUE(Load(kCalc));
    TestMachine machine;
    ASSERT_TRUE(machine.Bind("Calc"));
    // The script loads 11 to 16 one after another into the same T0. Six different words can arrive
    // only if nativeparam copies the value when it is pushed; a reference to T0 would give 16 six
    // times.
    EXPECT_EQ(Call(machine, "SixArguments"), 1);
    EXPECT_EQ(TestNatives::recordedCount, 24);
    EXPECT_EQ(TestNatives::recorded, (std::array<int32_t, 6>{11, 12, 13, 14, 15, 16}));
}

TEST_F(VMCoreTest, BrokenCodeIsReportedAndEndsTheCallWithZero) {
    ASSERT_TRUE(Load(kFaults));
    TestMachine machine;
    ASSERT_TRUE(machine.Bind("Faults"));
    for (const FaultCase& fault : kFaultCases) {
        SCOPED_TRACE(fault.function);
        // Shows that the machine still works after the previous fault, and leaves 5 as the result,
        // so that the 0 expected below must come from the failed call.
        ASSERT_EQ(Call(machine, "Fine"), 5);
        // Without this a report from an earlier case, such as the one for H8, could satisfy a
        // later case that logs nothing.
        ClearLog();
        int32_t argument = 1;
        // The argument is pushed for functions without parameters too, so the pending size checked
        // below shows that a failed call throws it away. The value 1 also makes
        // FaultOnAnUntakenBranch jump past its bad quad, so its report cannot come from running
        // that quad.
        machine.PushParameter(&argument, 4);
        EXPECT_EQ(machine.Call(fault.function), 0);
        EXPECT_EQ(Result(machine), 0);
        EXPECT_TRUE(Logged(fault.report)) << (mLog.empty() ? "nothing logged" : mLog.back());
        EXPECT_EQ(machine.GetStack().Count(), 0);
        EXPECT_EQ(machine.GetStack().GetPendingSize(), 0);
    }
    EXPECT_EQ(Call(machine, "Fine"), 5);
}

TEST_F(VMCoreTest, EndlessLoopIsStopped) {
    ASSERT_TRUE(Load(kCalc));
    // A low limit keeps the test quick. It is static and applies to later machines too, until
    // TearDown puts the saved value back.
    VMCore::mslMaxInstructionsPerCall = 10000;
    TestMachine machine;
    ASSERT_TRUE(machine.Bind("Calc"));
    EXPECT_EQ(machine.Call("Loop"), 0);
    EXPECT_TRUE(Logged("more than 10000 quads ran in one call"));
    // One more than the limit is allowed, for the quad at which the machine notices that the limit
    // is passed.
    EXPECT_LE(machine.GetInstructionCount(), 10001u);
    EXPECT_EQ(Call(machine, "Sub", {1, 1}), 0);
    // The limit counts anew for each call, or these would be stopped at once. The 0 from the call
    // before could also be a failure; 4 cannot.
    EXPECT_EQ(Call(machine, "Sub", {5, 1}), 4);
}

TEST_F(VMCoreTest, EndlessRecursionIsStopped) {
    ASSERT_TRUE(Load(kCalc));
    TestMachine machine;
    ASSERT_TRUE(machine.Bind("Calc"));
    // Each level runs only begin and call, so the 256 records are used up after roughly 512 quads.
    // The failure has to remove the whole chain of records, not just the innermost one.
    EXPECT_EQ(machine.Call("Recurse"), 0);
    EXPECT_TRUE(Logged("the call depth of 256 records is exhausted"));
    EXPECT_EQ(machine.GetStack().Count(), 0);
}

TEST_F(VMCoreTest, MissingFunctionOrClassIsReportedWithZero) {
    ASSERT_TRUE(Load(kCalc));
    TestMachine machine;
    int32_t argument = 3;
    machine.PushParameter(&argument, 4);
    EXPECT_EQ(machine.Call("Sub"), 0);
    EXPECT_TRUE(Logged("cannot call Sub (class none): no script class is bound"));

    ASSERT_TRUE(machine.Bind("Calc"));
    // The 3 pushed for the refused call must be gone by now, or it would still be pending ahead of
    // 9 and 1.
    EXPECT_EQ(Call(machine, "Sub", {9, 1}), 8);
    machine.PushParameter(&argument, 4);
    EXPECT_EQ(machine.Call("Missing"), 0);
    // A failed call sets the result to 0, unlike a return without a value, which would have kept
    // the 8 from Sub.
    EXPECT_EQ(Result(machine), 0);
    EXPECT_TRUE(Logged("cannot call Missing (class Calc): the bound class has no function of that name"));
    // The failed call's parameters do not reach the next call.
    EXPECT_EQ(machine.GetStack().GetPendingSize(), 0);
}

TEST_F(VMCoreTest, BindFindsTheFirstClassOfAName) {
    ASSERT_TRUE(Load(R"(
.class Twin size 4
.function Which retval 4 temp 4
    begin 0 4
    seti T0 1
    retval T0
.class Twin size 8
.function Which retval 4 temp 4
    begin 0 4
    seti T0 2
    retval T0
)"));
    QLSimpleVirtualMachine machine;
    // Class names are matched with case, and a failed Bind leaves the machine unbound.
    EXPECT_FALSE(machine.Bind("twin"));
    EXPECT_TRUE(Logged("Bind failed, unable to find the class twin"));
    EXPECT_FALSE(machine.IsBound());
    ASSERT_TRUE(machine.Bind("Twin"));
    // The two classes differ in size and in the value they return, so size 4 and result 1 both
    // point to the first one.
    EXPECT_EQ(machine.GetMemberArea().Size(), 4);
    EXPECT_EQ(Call(machine, "Which"), 1);

    // The constructor that takes a name binds at once. It cannot return a failure, so the caller
    // has to ask IsBound.
    QLSimpleVirtualMachine named("Twin");
    EXPECT_TRUE(named.IsBound());
    QLSimpleVirtualMachine unnamed("Nobody");
    EXPECT_FALSE(unnamed.IsBound());
    EXPECT_TRUE(Logged("Unable to find the name of class Nobody"));
}

TEST_F(VMCoreTest, MemberVariablesAreSavedAndRestored) {
    ASSERT_TRUE(Load(std::string(kCalc) + ".class Nothing\n"));
    {
        TestMachine machine;
        ASSERT_TRUE(machine.Bind("Calc"));
        Call(machine, "Store", {42});
        TestMachine empty;
        ASSERT_TRUE(empty.Bind("Nothing"));
        QLFile out("save.bin", QLFile::kWrite);
        EXPECT_EQ(machine.SerializeMemberVariable(out), 1);
        // The 4 bytes of the static size come to 16 with the rest, even though Calc declares no
        // statics. The class Nothing then adds 4 + 0 + 4 = 8, which ends at 24.
        EXPECT_EQ(out.Tell(), 4 + 8 + 4);  // member size and bytes, static size
        EXPECT_EQ(empty.SerializeMemberVariable(out), 1);
        EXPECT_EQ(out.Tell(), 16 + 8);  // a class without members writes two sizes
    }
    // The block above has ended, so the writing file object is gone before the same file is opened
    // for reading. The same method now reads, because the direction comes from the file's mode.
    QLFile in("save.bin", QLFile::kRead);
    TestMachine restored;
    ASSERT_TRUE(restored.Bind("Calc"));
    EXPECT_EQ(restored.SerializeMemberVariable(in), 1);
    EXPECT_EQ(Call(restored, "Load"), 42);
}

// A save made with another compiled script: the block is refused where it
// lies in the file, the machine keeps its bytes and the stream stays at the
// next field.
TEST_F(VMCoreTest, MemberBlockOfAnotherSizeIsRefused) {
    ASSERT_TRUE(Load(std::string(kCalc) + ".class Bigger size 12\n"));
    {
        TestMachine machine;
        ASSERT_TRUE(machine.Bind("Calc"));
        Call(machine, "Store", {42});
        QLFile out("save.bin", QLFile::kWrite);
        machine.SerializeMemberVariable(out);
        // Lies directly after the machine's block, at offset 4 + 8 + 4 = 16, to show where the
        // stream stands after the refusal.
        int32_t marker = 0x7777;
        out.Serialize(&marker, 4);
    }
    QLFile in("save.bin", QLFile::kRead);
    TestMachine other;
    ASSERT_TRUE(other.Bind("Bigger"));
    // A mark in the first member byte; the saved block has 42 there, so a partial read would
    // overwrite it.
    other.GetMemberArea().Set(0, uint8_t{9});
    EXPECT_EQ(other.SerializeMemberVariable(in), 0);
    EXPECT_TRUE(
        Logged("save.bin, file, offset 4: Script data: the save holds 8 bytes where the bound script class has 12"));
    EXPECT_EQ(other.GetMemberArea().Get(0), 9);
    int32_t read = 0;
    // Reading the marker works only if the refused 8 bytes and the static size behind them were
    // both skipped.
    ASSERT_EQ(in.Serialize(&read, 4), QLFile::kNoError);
    EXPECT_EQ(read, 0x7777);
}

// A member block whose size the file cannot hold, past its end or below
// zero, is damage, not another script: one line says where the read ran
// out, the machine keeps its bytes, and nothing is read after it.
TEST_F(VMCoreTest, AMemberSizeTheFileCannotHoldEndsTheRead) {
    ASSERT_TRUE(Load(std::string(kCalc)));
    const struct {
        int32_t size;
        const char* line;
    } cases[] = {
        {1000, "save.bin, file, offset 4: 1000 bytes wanted, 12 left"},
        {-5, "save.bin, file, offset 4: 4294967291 bytes wanted, 12 left"},
    };
    for (const auto& damaged : cases) {
        {
            QLFile out("save.bin", QLFile::kWrite);
            // Four words make 16 bytes, so 12 are left once the size has been read. In the report
            // -5 appears as an unsigned number, 2^32 - 5 = 4294967291.
            int32_t words[] = {damaged.size, 1, 2, 0};
            out.Serialize(words, sizeof words);
        }
        QLFile in("save.bin", QLFile::kRead);
        TestMachine machine;
        ASSERT_TRUE(machine.Bind("Calc"));
        machine.GetMemberArea().Set(0, uint8_t{9});
        // Cleared after Bind, so that the count of one line covers the read alone.
        ClearLog();
        EXPECT_EQ(machine.SerializeMemberVariable(in), 0) << damaged.size;
        EXPECT_EQ(mLog.size(), 1u) << damaged.size << ": " << testing::PrintToString(mLog);
        EXPECT_TRUE(Logged(damaged.line)) << testing::PrintToString(mLog);
        EXPECT_EQ(machine.GetMemberArea().Get(0), 9) << damaged.size;
    }
}

TEST_F(VMCoreTest, NativesTableLivesWithTheMachinesThatBuiltIt) {
    // Holds only if machines from earlier tests have been destroyed, since the count is static.
    EXPECT_EQ(VMCore::mslVMCount, 0);
    {
        TestMachine first;
        EXPECT_EQ(VMCore::mslVMCount, 1);
        ASSERT_NE(VMCore::mparrayNativeFunctions, nullptr);
        VMNativeFunction* table = VMCore::mparrayNativeFunctions;
        {
            TestMachine second;
            // The second machine shares the table already built instead of building its own.
            EXPECT_EQ(VMCore::mparrayNativeFunctions, table);
            EXPECT_TRUE(second.InitializeExtensions());  // counted once only
            EXPECT_EQ(VMCore::mslVMCount, 2);
            // A plain machine that does not call InitializeExtensions is not counted, neither when
            // it is made nor when it goes. The count therefore drops from 2 to 1 at the end of
            // this block, not lower.
            QLSimpleVirtualMachine neverCounted;
        }
        EXPECT_EQ(VMCore::mslVMCount, 1);
        EXPECT_EQ(VMCore::mparrayNativeFunctions, table);
    }
    EXPECT_EQ(VMCore::mslVMCount, 0);
    // The last counted machine takes the table with it, so a pointer such as table above must not
    // be used from here on.
    EXPECT_EQ(VMCore::mparrayNativeFunctions, nullptr);

    // A machine without natives of its own reports and shares nothing.
    QLSimpleVirtualMachine plain;
    EXPECT_FALSE(plain.InitializeExtensions());
    EXPECT_TRUE(Logged("VMCore::VMCore: InitializeStaticExtensions() unsuccessful."));
}

TEST_F(VMCoreTest, ReleasedClassesAreNeverRun) {
    ASSERT_TRUE(Load(kCalc));
    TestMachine machine;
    ASSERT_TRUE(machine.Bind("Calc"));
    // Released from inside a running script: refused, the script goes on.
    EXPECT_EQ(Call(machine, "DestroyWhileRunning"), 0);
    EXPECT_TRUE(Logged("Destroy: refused while a script runs"));
    // The refusal left the classes loaded and the machine bound, so an ordinary call still gives 3
    // - 1 = 2.
    EXPECT_EQ(Call(machine, "Sub", {3, 1}), 2);

    // Unbound by a native: the call ends before the member area is used.
    EXPECT_EQ(machine.Call("UnbindWhileRunning"), 0);
    EXPECT_TRUE(Logged("the script class was released while it ran"));
    EXPECT_EQ(machine.GetStack().Count(), 0);
    // The native took the class from the machine, so it must be bound again before the next call.
    ASSERT_TRUE(machine.Bind("Calc"));
    EXPECT_EQ(Call(machine, "Sub", {3, 1}), 2);

    // No script runs now, so the release succeeds. The machine was still bound to Calc, and the
    // call below must find that binding gone instead of following it into released code.
    EXPECT_EQ(QLSimpleVirtualMachine::Destroy(), 1);
    EXPECT_FALSE(QLSimpleVirtualMachine::mbIsCodeManagerInitialized);
    EXPECT_EQ(machine.Call("Sub"), 0);
    EXPECT_TRUE(Logged("no script class is bound"));
}

}  // namespace
