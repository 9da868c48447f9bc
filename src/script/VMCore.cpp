/*
 * Runs the quads of a bound script class for the host and for natives that call back into scripts.
 * Call finds the function, refuses it if loading found a fault, pushes an activation record and
 * enters Execute, which uses the decoded instructions and checks only what the run can change. Run
 * dispatches to one method per operation instead, and those methods test their operands as they
 * go. Both loops work on the same stack, member area and stop and fault flags, and a fault ends
 * the host's call with result 0. NewClass must bind a class before Call, and the native table is
 * shared between machines.
 */
#include "script/VMCore.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/HDU.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "script/VMCodeManager.h"
#include "script/VMCodeVerifier.h"
#include "script/VMStaticArea.h"

namespace {

const char* const kSource = "script/VMCore";
// The bits of 1.0f. Float comparisons store it for true while integer comparisons store the
// integer 1; false is the all-zero word in both, so the conditional jumps work on either.
constexpr uint32_t kFloatOne = 0x3F800000u;

// Script words lie at any byte offset, so they are copied out; a cast pointer could be misaligned.
inline uint32_t Load(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

inline void Store(uint8_t* p, uint32_t value) { std::memcpy(p, &value, 4); }

// Takes the word's bits as a float, with no conversion of the number.
inline float LoadFloat(const uint8_t* p) {
    float value;
    std::memcpy(&value, p, 4);
    return value;
}

inline void StoreFloat(uint8_t* p, float value) { std::memcpy(p, &value, 4); }

// Truncation toward zero; floats beyond the integer range clamp and NaN
// gives 0, where a plain conversion would be undefined.
inline int32_t FloatToInteger(float value) {
    // Must come first: comparisons with NaN are false, so it would fall through both limits to the
    // cast.
    if (std::isnan(value)) return 0;
    // The float 2147483648 is 2^31 exactly, one above INT32_MAX, which a float cannot hold. The
    // lower limit uses a strict test because -2^31 itself fits. Values in between lose their
    // fraction: -2.7 gives -2.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The letter that reports give to an operand's area: 0xC004 has top bits 3 and gives T.
char AreaLetter(uint16_t operand) { return "GHST"[operand >> 14]; }

}  // namespace

// Applies to one run of the loop; a call nested inside a native starts with a full allowance of
// its own.
int32_t VMCore::mslMaxInstructionsPerCall = 5000000;
// One table for all machines, built when the first one is counted in and deleted when the last
// counted one is destroyed.
VMNativeFunction* VMCore::mparrayNativeFunctions = nullptr;
int32_t VMCore::mslNativeFunctionsCount = 0;
// Counts machines that went through InitializeExtensions, not machines constructed.
int32_t VMCore::mslVMCount = 0;
// Script runs now nested inside one another, over all machines together, since each takes up
// native stack space.
int32_t VMCore::mslRunDepth = 0;

VMCore::VMCore(VMCodeManager* codeManager, VMStaticArea* staticArea)
    : mpCodeManager(codeManager), mpStaticArea(staticArea), mNativeStack(this) {
    // Enters the static and member areas in the map before any call is made.
    RefreshAreas();
}

VMCore::~VMCore() {
    // Only machines that counted themselves in may release the shared table.
    if (mbExtensionsInitialized && --mslVMCount == 0) {
        delete[] mparrayNativeFunctions;
        mparrayNativeFunctions = nullptr;
        mslNativeFunctionsCount = 0;
    }
}

bool VMCore::InitializeExtensions() {
    // A repeated call must not count the machine twice, or the destructor's single decrement would
    // leave the table behind.
    if (mbExtensionsInitialized) return mparrayNativeFunctions != nullptr;
    bool done = true;
    if (mslVMCount == 0 && !InitializeStaticExtensions()) {
        QLError(false, kSource, __LINE__, "VMCore::VMCore: InitializeStaticExtensions() unsuccessful.\n");
        done = false;
    }
    // The machine is counted even when the table could not be built, because the destructor
    // decrements for any machine with the flag set.
    ++mslVMCount;
    mbExtensionsInitialized = true;
    return done;
}

bool VMCore::NewClass(const std::string& name) {
    // A name that is not found also unbinds the class bound before, while the member area stays as
    // it was.
    mpClass = mpCodeManager->SearchClass(name);
    if (mpClass == nullptr) return false;
    // The code manager checks what it loads; a class read by other means is
    // checked before its first run.
    if (!mpClass->mbVerified) VMCodeVerifier::Verify(*mpClass);
    // Remembered so that ClassIsLive can notice a Destroy without reading through the old pointer.
    mulClassGeneration = mpCodeManager->GetGeneration();
    // Keeping the bytes means that binding again preserves the member values that fit; added bytes
    // are zero.
    mMemberArea.Resize(mpClass->mlSizeOfVariables, true);
    RefreshAreas();
    return true;
}

bool VMCore::DeleteClass() {
    mpClass = nullptr;
    mMemberArea.Release();
    RefreshAreas();
    return true;
}

// A class released by the code manager must never be read again.
bool VMCore::ClassIsLive() {
    // Compares generations only, since after a Destroy the pointer itself may no longer be
    // followed. Clearing it makes later tests simple null checks.
    if (mpClass != nullptr && mulClassGeneration != mpCodeManager->GetGeneration()) mpClass = nullptr;
    return mpClass != nullptr;
}

int32_t VMCore::PushParameter(const void* bytes, int32_t count) {
    if (mStack.PushParameter(bytes, count) != 0) return 1;
    QLError(false, kSource, __LINE__, "VMCore::PushParameter: the pending parameters would exceed %d bytes.\n",
            VMStack::kMaxPendingBytes);
    return 0;
}

// Returns 1 when the function ran to its end and 0 when it was refused or faulted. Parameters must
// already have been pushed; in both failing cases the pending ones are dropped and mlResult is 0.
int32_t VMCore::Call(const std::string& name) {
    // Holds the first reason that applies, as the tests below run in order. A fault found at
    // loading is kept apart in broken, since its report comes from the class's fault list.
    const char* problem = nullptr;
    bool broken = false;
    mpFunction = nullptr;
    if (!ClassIsLive())
        problem = "no script class is bound";
    else if ((mpFunction = VMCodeManager::SearchFunction(mpClass, name)) == nullptr)
        problem = "the bound class has no function of that name";
    else if (mslRunDepth >= kMaxNestedRuns)
        problem = "too many script calls are running inside one another";
    else if (mStack.Count() >= kMaxCallDepth)
        problem = "the machine's call depth is exhausted";
    else
        broken = mpFunction->mlFault >= 0;  // its code was found broken when it loaded
    if (problem != nullptr || broken) {
        if (broken)
            ReportCodeFault(mpClass->mvectorFaults[static_cast<size_t>(mpFunction->mlFault)]);
        else
            QLError(false, kSource, __LINE__, "VMCore::Call: cannot call %s (class %s): %s; the result is 0.\n",
                    name.c_str(), mpClass != nullptr ? mpClass->mstrClassName.c_str() : "none", problem);
        // Without this, the words pushed for the refused call would be handed to the next one.
        mStack.DropPendingParameters();
        mlResult = 0;
        return 0;
    }

    // A call may come from a native inside a running script of this
    // machine: everything the interrupted run holds is kept aside.
    const int entryDepth = mStack.Count();
    const int32_t savedPC = mlPC;
    const VMQuad savedQuad = mCurrentQuad;
    // Execute clears both flags at its start and an inner fault sets them. If they were not put
    // back, a failed nested call would make the interrupted run fail as well.
    const bool savedStop = mbStop, savedFault = mbFault;
    FunctionInformations* function = mpFunction;

    // Return address -1 marks the record as the host's: ReturnVal then writes mlResult, and
    // deleting the record ends the loop.
    mStack.NewActivationRecord(-1, function->mlSizeOfVolatile);
    RefreshAreas();
    mlPC = function->mlAddress;
    ++mslRunDepth;
    // The debug choice is made once per call, so the plain loop carries no tracing tests.
    bool done = mpCodeManager->IsDebug() ? Execute<true>() : Execute<false>();
    --mslRunDepth;
    // A fault can strike several script calls deep. If the call began with 2 records and stopped
    // with 5, records are deleted until 2 remain; a normal end has already removed its own.
    if (!done) {
        while (mStack.Count() > entryDepth) mStack.DeleteActivationRecord();
        mStack.DropPendingParameters();
        mlResult = 0;
    }
    // Only the outermost call trims, because a nested one still has the interrupted run's records
    // below it.
    if (entryDepth == 0) mStack.Trim();
    RefreshAreas();
    mlPC = savedPC;
    mCurrentQuad = savedQuad;
    mbStop = savedStop;
    mbFault = savedFault;
    mpFunction = function;
    return done ? 1 : 0;
}

// Pushes the arguments as 4-byte words in list order, so the second one lies at parameter offset
// 4. A refused or faulted call gives 0, as Call clears mlResult then.
int32_t VMCore::CallEvent(const char* name, std::initializer_list<int32_t> arguments) {
    for (int32_t argument : arguments) PushParameter(&argument, 4);
    Call(name);
    return mlResult;
}

// Copies the quad at mlPC into mCurrentQuad and calls the operation's method, which moves mlPC on
// itself. A method that faults leaves mlPC alone, so the report names the quad that failed. The
// result is false only after a fault.
bool VMCore::Run() {
    mbStop = false;
    mbFault = false;
    mbDivisionReported = false;
    const bool debug = mpCodeManager->IsDebug();
    int32_t lastLine = INT32_MIN;
    int64_t left = mslMaxInstructionsPerCall;
    uint64_t run = 0;
    while (!mbStop) {
        // Natives may rebind or release the class, so it is looked at anew.
        if (!ClassIsLive()) {
            Fault("the script class was released while it ran");
            break;
        }
        const int32_t count = mpClass->marrayQuads.Count();
        // Jumps, returns and falling past the last quad are not tested where they happen; this
        // test catches them on the next pass.
        if (mlPC < 0 || mlPC >= count) {
            Fault("the code continues at quad %d, outside the class's %d quads", mlPC, count);
            break;
        }
        // With the limit at 5000000, exactly that many quads run and the next one faults.
        if (--left < 0) {
            Fault("more than %d quads ran in one call (an endless loop?)", mslMaxInstructionsPerCall);
            break;
        }
        mCurrentQuad = mpClass->marrayQuads.Data()[mlPC];
        ++run;
        if (debug) Trace(lastLine);
        switch (static_cast<VMoperation>(mCurrentQuad.mubOperation)) {
            case VMoperation::Empty: Empty(); break;
            case VMoperation::Nop: Nop(); break;
            case VMoperation::Param: Param(); break;
            case VMoperation::BeginFunction: BeginFunction(); break;
            case VMoperation::EndFunction: EndFunction(); break;
            case VMoperation::Call: Call(); break;
            case VMoperation::Return: Return(); break;
            case VMoperation::ReturnVal: ReturnVal(); break;
            case VMoperation::GetParam: GetParam(); break;
            case VMoperation::SetParam: SetParam(); break;
            case VMoperation::GetReturn: GetReturn(); break;
            case VMoperation::NativeParam: NativeParam(); break;
            case VMoperation::NativeCall: NativeCall(); break;
            case VMoperation::NativeGetReturn: NativeGetReturn(); break;
            case VMoperation::Goto: Goto(); break;
            case VMoperation::IfNotZeroGoto: IfNotZeroGoto(); break;
            case VMoperation::IfZeroGoto: IfZeroGoto(); break;
            case VMoperation::Affect0Integer: Affect0Integer(); break;
            case VMoperation::Affect0Float: Affect0Float(); break;
            case VMoperation::Affect0ConstantInteger: Affect0ConstantInteger(); break;
            case VMoperation::Affect0ConstantFloat: Affect0ConstantFloat(); break;
            case VMoperation::Affect1MinusInteger: Affect1MinusInteger(); break;
            case VMoperation::Affect1MinusFloat: Affect1MinusFloat(); break;
            case VMoperation::Affect1CastToInteger: Affect1CastToInteger(); break;
            case VMoperation::Affect1CastToFloat: Affect1CastToFloat(); break;
            case VMoperation::Affect2IntegerAdd: Affect2IntegerAdd(); break;
            case VMoperation::Affect2IntegerSub: Affect2IntegerSub(); break;
            case VMoperation::Affect2IntegerMult: Affect2IntegerMult(); break;
            case VMoperation::Affect2IntegerDiv: Affect2IntegerDiv(); break;
            case VMoperation::Affect2FloatAdd: Affect2FloatAdd(); break;
            case VMoperation::Affect2FloatSub: Affect2FloatSub(); break;
            case VMoperation::Affect2FloatMult: Affect2FloatMult(); break;
            case VMoperation::Affect2FloatDiv: Affect2FloatDiv(); break;
            case VMoperation::Affect2IntegerInfEq: Affect2IntegerInfEq(); break;
            case VMoperation::Affect2IntegerInf: Affect2IntegerInf(); break;
            case VMoperation::Affect2IntegerSupEq: Affect2IntegerSupEq(); break;
            case VMoperation::Affect2IntegerSup: Affect2IntegerSup(); break;
            case VMoperation::Affect2IntegerNEq: Affect2IntegerNEq(); break;
            case VMoperation::Affect2IntegerEq: Affect2IntegerEq(); break;
            case VMoperation::Affect2FloatInfEq: Affect2FloatInfEq(); break;
            case VMoperation::Affect2FloatInf: Affect2FloatInf(); break;
            case VMoperation::Affect2FloatSupEq: Affect2FloatSupEq(); break;
            case VMoperation::Affect2FloatSup: Affect2FloatSup(); break;
            case VMoperation::Affect2FloatNEq: Affect2FloatNEq(); break;
            case VMoperation::Affect2FloatEq: Affect2FloatEq(); break;
            default:
                QLError(false, kSource, __LINE__, "VMCore::Run: Unexpected quad.\n");
                Fault("operation %u is unknown", mCurrentQuad.mubOperation);
                break;
        }
    }
    mullInstructions += run;
    return !mbFault;
}

// The loop for functions whose code was checked when it loaded: operands,
// jumps, call targets and native indices need no look here. What the run
// alone can know is still checked, with the same reports as Run().
template <bool Debug>
bool VMCore::Execute() {
    // Reset on entry, so a nested run starts clear of the interrupted one; Call restores the stop
    // and fault flags afterwards.
    mbStop = false;
    mbFault = false;
    mbDivisionReported = false;
    // Kept to compare with mpClass after a native, which may have bound another class.
    ClassInformations* const information = mpClass;
    // A raw pointer into the class, valid only while the class stays loaded; that is why liveness
    // is tested after a native returns.
    const VMInstruction* const code = information->mvectorCode.data();
    const int64_t budget = mslMaxInstructionsPerCall;
    int64_t left = budget;
    int32_t lastLine = INT32_MIN;
    // The position lives in this local. It is written back to mlPC only where code outside the
    // loop reads it: faults, tracing, Empty, natives and the final return.
    int32_t pc = mlPC;

    // Base of each area an operand's top two bits name. The static area is
    // empty and no checked code names it.
    uint8_t* base[4] = {};
    VMActivationRecord* record = nullptr;
    // Recomputes the raw base pointers. It must run after a record is added or removed and after
    // anything that may have moved an area's block, or operands would reach old memory.
    auto refresh = [&] {
        record = mStack.GetCurrent();
        base[0] = mpStaticArea->GetPtr(0);
        base[1] = mMemberArea.GetPtr(0);
        base[2] = record != nullptr ? record->mVolatile.GetPtr(0) : nullptr;
        base[3] = record != nullptr ? record->mTemporary.GetPtr(0) : nullptr;
    };
    // Operand 0x4010 has top bits 1 and low bits 16, so it points to byte 16 of the member area.
    auto at = [&](uint16_t operand) { return base[operand >> 14] + (operand & 0x3FFF); };
    auto load = [&](uint16_t operand) { return Load(at(operand)); };
    auto loadFloat = [&](uint16_t operand) { return LoadFloat(at(operand)); };
    refresh();

// Writes the position back first, because Fault reports mlPC, and then leaves the loop by a jump,
// which works from inside the switch.
#define VM_FAULT(...)     \
    do {                  \
        mlPC = pc;        \
        Fault(__VA_ARGS__); \
        goto finished;    \
    } while (false)

    for (;;) {
        if (--left < 0) VM_FAULT("more than %d quads ran in one call (an endless loop?)", mslMaxInstructionsPerCall);
        const VMInstruction& in = code[pc];
        if constexpr (Debug) {
            mlPC = pc;
            // Trace looks up the line and the assembly text by mlPC, hence the assignment before
            // it.
            Trace(lastLine);
        }
        switch (static_cast<VMoperation>(in.mubOperation)) {
            case VMoperation::Empty:
                mlPC = pc;
                Empty();
                goto finished;
            case VMoperation::Nop: ++pc; break;
            case VMoperation::Param:
                if (mStack.PushParameter(at(in.muwA), 4) == 0)
                    VM_FAULT("the pending parameters would exceed %d bytes", VMStack::kMaxPendingBytes);
                ++pc;
                break;
            case VMoperation::BeginFunction:
                // Reset clears the bytes but keeps a block that is large enough, so repeated calls
                // need no new memory. The two bases are taken again because growing an area moves
                // its block.
                record->mVolatile.Reset(in.muwA);
                record->mTemporary.Reset(in.muwB);
                base[2] = record->mVolatile.GetPtr(0);
                base[3] = record->mTemporary.GetPtr(0);
                ++pc;
                break;
            case VMoperation::EndFunction:
                QLError(false, kSource, __LINE__, "VMCore::EndFunction: Operation not allowed (add a Return !!!).\n");
                ++pc;
                break;
            case VMoperation::Call:
                // The depth is tested before the record is made, so endless recursion in a script
                // ends as a fault.
                if (mStack.Count() >= kMaxCallDepth) VM_FAULT("the call depth of %d records is exhausted", kMaxCallDepth);
                // The callee was found broken at loading. ReportCodeFault only prints, so Stop
                // must be called here to end the run as a fault.
                if (in.mlCalleeFault >= 0) {
                    ReportCodeFault(information->mvectorFaults[static_cast<size_t>(in.mlCalleeFault)]);
                    Stop();
                    goto finished;
                }
                // The callee returns to the quad after this one. It starts with no volatile bytes
                // and gets its areas from its BeginFunction.
                mStack.NewActivationRecord(pc + 1, 0);
                refresh();
                pc = in.mlValue;
                break;
            case VMoperation::ReturnVal: {
                // Read before falling through to Return, which deletes the record that may hold
                // the operand.
                const int32_t value = static_cast<int32_t>(load(in.muwA));
                // The record a host call made returns into the machine's
                // result, even when that call runs nested inside another
                // run of this machine.
                VMActivationRecord* caller = mStack.GetCaller();
                if (record->mlReturnAddress == -1 || caller == nullptr)
                    mlResult = value;
                else
                    caller->mlReturnSlot = value;
            }
                [[fallthrough]];
            case VMoperation::Return:
                // Gives the deleted record's return address; -1 means it was the record of a host
                // call and the run is complete.
                pc = mStack.DeleteActivationRecord();
                refresh();
                if (pc == -1) {
                    mlPC = pc;
                    mbStop = true;
                    goto finished;
                }
                break;
            case VMoperation::GetParam:
            case VMoperation::SetParam: {
                VMArray& parameters = record->mParameters;
                const int32_t offset = in.mlValue;
                // Checked here because the number of parameters depends on what the caller pushed,
                // which loading cannot know.
                if (!parameters.Contains(offset, 4))
                    VM_FAULT("parameter offset %d lies outside the %d bytes of parameters", offset, parameters.Size());
                if (in.mubOperation == static_cast<uint8_t>(VMoperation::GetParam))
                    std::memcpy(at(in.muwA), parameters.GetPtr(offset), 4);
                else
                    std::memcpy(parameters.GetPtr(offset), at(in.muwA), 4);
                ++pc;
                break;
            }
            case VMoperation::GetReturn:
                // Reads the current record's own slot, where the last callee's ReturnVal left its
                // value, so it has to run before another script call overwrites it.
                Store(at(in.muwA), static_cast<uint32_t>(record->mlReturnSlot));
                ++pc;
                break;
            case VMoperation::NativeParam:
                if (!mNativeStack.Push(at(in.muwA)))
                    VM_FAULT("more than %d parameters are pushed for a native", VMNativeStack::kMaxArguments);
                ++pc;
                break;
            case VMoperation::NativeCall: {
                const int32_t index = in.mlValue;
                // Only the upper bound is tested, since loading refused negative indices. The
                // table can be shorter than the 200 entries the verifier allows.
                if (index >= mslNativeFunctionsCount || mparrayNativeFunctions == nullptr)
                    VM_FAULT("native %d does not exist (the table has %d)", index, mslNativeFunctionsCount);
                VMNativeFunction native = mparrayNativeFunctions[index];
                if (native == nullptr) VM_FAULT("native %d is not available", index);
                // The native may call back into this machine, and Call saves and restores mlPC, so
                // it must hold the present position.
                mlPC = pc;
                // Noted before the native runs, to compare with the state after it.
                const int depth = mStack.Count();
                const int32_t volatileSize = record->mVolatile.Size(), temporarySize = record->mTemporary.Size();
                // Assigned once the native has returned, so results of natives run by nested calls
                // are overwritten by this one.
                mlNativeResult = native(&mNativeStack);
                // Empties the argument stack so that the next native does not see these arguments.
                mNativeStack.Reset();
                // The native may have run script calls on this machine, or
                // rebound or released its class: the checked code holds
                // only while the class and the running call are as before.
                if (!ClassIsLive()) VM_FAULT("the script class was released while it ran");
                // Reached only with a live class, as reading the size through a released one would
                // not be valid. Loading checked member operands against this size, so the area
                // must still have it.
                if (mpClass != information || mMemberArea.Size() != information->mlSizeOfVariables)
                    VM_FAULT("the script class was changed while it ran");
                if (mStack.Count() != depth || mStack.GetCurrent() != record ||
                    record->mVolatile.Size() != volatileSize || record->mTemporary.Size() != temporarySize)
                    VM_FAULT("the running call's areas were changed by native %d", index);
                // Nested runs can have moved the blocks even though their sizes are unchanged.
                refresh();
                ++pc;
                break;
            }
            case VMoperation::NativeGetReturn:
                Store(at(in.muwA), static_cast<uint32_t>(mlNativeResult));
                ++pc;
                break;
            case VMoperation::Goto: pc = in.mlValue; break;
            // Tests the raw bits, so any nonzero word jumps; a float of -0.0 has its sign bit set
            // and counts as nonzero.
            case VMoperation::IfNotZeroGoto: pc = load(in.muwA) != 0 ? in.mlValue : pc + 1; break;
            case VMoperation::IfZeroGoto: pc = load(in.muwA) == 0 ? in.mlValue : pc + 1; break;
            case VMoperation::Affect0Integer:
            case VMoperation::Affect0Float:
                // Operands lie at any byte offset and may overlap, for example A at 4 and B at 6,
                // which memcpy does not allow.
                std::memmove(at(in.muwA), at(in.muwB), 4);
                ++pc;
                break;
            case VMoperation::Affect0ConstantInteger:
            case VMoperation::Affect0ConstantFloat:
                // The constant is stored as raw bits, so one store serves integers and floats.
                Store(at(in.muwA), static_cast<uint32_t>(in.mlValue));
                ++pc;
                break;
            case VMoperation::Affect1MinusInteger:
                // Unsigned negation wraps instead of overflowing: INT32_MIN stays INT32_MIN.
                Store(at(in.muwA), 0u - load(in.muwB));
                ++pc;
                break;
            case VMoperation::Affect1MinusFloat:
                // Flips only the sign bit, so 0.0 becomes -0.0, which a subtraction from zero
                // would not give.
                Store(at(in.muwA), load(in.muwB) ^ 0x80000000u);
                ++pc;
                break;
            case VMoperation::Affect1CastToInteger:
                Store(at(in.muwA), static_cast<uint32_t>(FloatToInteger(loadFloat(in.muwB))));
                ++pc;
                break;
            case VMoperation::Affect1CastToFloat:
                // Integers beyond 2^24 in magnitude may be rounded, as a float has 24 bits of
                // precision.
                StoreFloat(at(in.muwA), static_cast<float>(static_cast<int32_t>(load(in.muwB))));
                ++pc;
                break;

// Both inputs are loaded before the result is stored, so A may be the same word as B or C. The
// three macros below differ only in the type they load and store.
#define VM_INTEGER(OPERATION, EXPRESSION)             \
    case VMoperation::OPERATION: {                    \
        const uint32_t b = load(in.muwB);             \
        const uint32_t c = load(in.muwC);             \
        Store(at(in.muwA), (EXPRESSION));             \
        ++pc;                                         \
        break;                                        \
    }
#define VM_FLOAT(OPERATION, EXPRESSION)               \
    case VMoperation::OPERATION: {                    \
        const float b = loadFloat(in.muwB);           \
        const float c = loadFloat(in.muwC);           \
        StoreFloat(at(in.muwA), (EXPRESSION));        \
        ++pc;                                         \
        break;                                        \
    }
// Stores the bits of 1.0f or 0 through the integer Store, so a script can use the result as a
// float.
#define VM_FLOAT_COMPARE(OPERATION, EXPRESSION)       \
    case VMoperation::OPERATION: {                    \
        const float b = loadFloat(in.muwB);           \
        const float c = loadFloat(in.muwC);           \
        Store(at(in.muwA), (EXPRESSION) ? kFloatOne : 0u); \
        ++pc;                                         \
        break;                                        \
    }
            // The words are added, subtracted and multiplied as unsigned, which wraps where signed
            // arithmetic would be undefined: INT32_MAX + 1 gives INT32_MIN.
            VM_INTEGER(Affect2IntegerAdd, b + c)
            VM_INTEGER(Affect2IntegerSub, b - c)
            VM_INTEGER(Affect2IntegerMult, b * c)
            case VMoperation::Affect2IntegerDiv: {
                const int32_t b = static_cast<int32_t>(load(in.muwB)), c = static_cast<int32_t>(load(in.muwC));
                uint32_t quotient;
                // An integer division by zero is undefined in C++, so it gives 0 and the script
                // goes on. It is not a fault.
                if (c == 0) {
                    if (!mbDivisionReported)
                        QLError(false, kSource, __LINE__,
                                "VMCore: class %s, quad %d: integer division by zero gives 0.\n",
                                information->mstrClassName.c_str(), pc);
                    // One report per run is enough; a division inside a script loop would
                    // otherwise flood the log.
                    mbDivisionReported = true;
                    quotient = 0;
                } else if (b == INT32_MIN && c == -1) {
                    // INT32_MIN / -1 would be 2^31, one more than fits, and the division is
                    // undefined in C++. The result wraps to INT32_MIN.
                    quotient = static_cast<uint32_t>(b);  // the one quotient that does not fit
                } else {
                    quotient = static_cast<uint32_t>(b / c);
                }
                Store(at(in.muwA), quotient);
                ++pc;
                break;
            }
            // The float operations have no special cases: under IEEE arithmetic, 1 / 0 gives
            // infinity and 0 / 0 gives NaN.
            VM_FLOAT(Affect2FloatAdd, b + c)
            VM_FLOAT(Affect2FloatSub, b - c)
            VM_FLOAT(Affect2FloatMult, b * c)
            VM_FLOAT(Affect2FloatDiv, b / c)
            VM_INTEGER(Affect2IntegerInfEq, static_cast<int32_t>(b) <= static_cast<int32_t>(c) ? 1u : 0u)
            VM_INTEGER(Affect2IntegerInf, static_cast<int32_t>(b) < static_cast<int32_t>(c) ? 1u : 0u)
            VM_INTEGER(Affect2IntegerSupEq, static_cast<int32_t>(b) >= static_cast<int32_t>(c) ? 1u : 0u)
            VM_INTEGER(Affect2IntegerSup, static_cast<int32_t>(b) > static_cast<int32_t>(c) ? 1u : 0u)
            VM_INTEGER(Affect2IntegerNEq, b != c ? 1u : 0u)
            VM_INTEGER(Affect2IntegerEq, b == c ? 1u : 0u)
            VM_FLOAT_COMPARE(Affect2FloatInfEq, b <= c)
            VM_FLOAT_COMPARE(Affect2FloatInf, b < c)
            VM_FLOAT_COMPARE(Affect2FloatSupEq, b >= c)
            VM_FLOAT_COMPARE(Affect2FloatSup, b > c)
            VM_FLOAT_COMPARE(Affect2FloatNEq, !(b == c))
            VM_FLOAT_COMPARE(Affect2FloatEq, b == c)
#undef VM_INTEGER
#undef VM_FLOAT
#undef VM_FLOAT_COMPARE
            default:
                // Loading refuses code with unknown operations; kept for safety.
                QLError(false, kSource, __LINE__, "VMCore::Run: Unexpected quad.\n");
                VM_FAULT("operation %u is unknown", in.mubOperation);
        }
    }
#undef VM_FAULT

finished:
    // When the allowance runs out, left is -1; taking it as 0 counts the full budget and not the
    // refused quad. With 4999990 of 5000000 left, 10 quads are added.
    mullInstructions += static_cast<uint64_t>(budget - (left > 0 ? left : 0));
    return !mbFault;
}

// A fault found when the class loaded, reported as the run would have.
void VMCore::ReportCodeFault(const VMCodeFault& fault) {
    // An unknown operation gives two reports here, as it does in Run.
    if (fault.mbUnknownOperation) QLError(false, kSource, __LINE__, "VMCore::Run: Unexpected quad.\n");
    // The quad number comes from the fault and not from mlPC, because the call is refused before
    // that quad is reached.
    QLError(false, kSource, __LINE__, "VMCore::Run: class %s, call of %s, quad %d: %s; the call ends with 0.\n",
            mpClass != nullptr ? mpClass->mstrClassName.c_str() : "none",
            mpFunction != nullptr ? mpFunction->mstrName.c_str() : "?", fault.mlQuad, fault.mstrProblem.c_str());
}

void VMCore::Trace(int32_t& lastLine) {
    const int32_t line = mpClass->marrayLineNumbers.Count() > mlPC ? mpClass->marrayLineNumbers[mlPC] : 0;
    if (line != lastLine) {
        // The line number comes from the file: it only names a line it has.
        const QLArray<std::string>& lines = mpClass->marraySourceLines;
        // Line numbers start at 1 and the array at 0, hence the subtraction.
        if (line >= 1 && line <= lines.Count()) QLError(false, kSource, __LINE__, "SCRIPT:%s\n", lines[line - 1].c_str());
        lastLine = line;
    }
    if (mpClass->marrayAssemblyTexts.Count() > mlPC)
        Hdu.HercPrintf("\tASM:%s\n", mpClass->marrayAssemblyTexts[mlPC].c_str());
}

// Maps an operand's top two bits to its area for GetSymbolValuePtr. It must follow any change of
// the current record. With no active call the last two entries are null, and operands that name
// them fault.
void VMCore::RefreshAreas() {
    VMActivationRecord* record = mStack.GetCurrent();
    mapArea[0] = mpStaticArea;
    mapArea[1] = &mMemberArea;
    mapArea[2] = record != nullptr ? &record->mVolatile : nullptr;
    mapArea[3] = record != nullptr ? &record->mTemporary : nullptr;
}

// Sets both flags, so the run ends and returns false. A normal return from the host's record sets
// mbStop alone.
void VMCore::Stop() {
    mbStop = true;
    mbFault = true;
}

// Formats the problem, cut at 511 characters, reports it with the quad in mlPC and ends the run.
// mlPC must therefore still name the failing quad when this is called.
void VMCore::Fault(const char* format, ...) {
    char problem[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(problem, sizeof problem, format, arguments);
    va_end(arguments);
    QLError(false, kSource, __LINE__, "VMCore::Run: class %s, call of %s, quad %d: %s; the call ends with 0.\n",
            mpClass != nullptr ? mpClass->mstrClassName.c_str() : "none",
            mpFunction != nullptr ? mpFunction->mstrName.c_str() : "?", mlPC, problem);
    Stop();
}

// Turns an operand into a pointer to its 4-byte word. Null means the fault has already been
// reported and the run stopped, so callers return at once without moving mlPC or faulting again.
uint8_t* VMCore::GetSymbolValuePtr(uint16_t operand) {
    VMArray* area = mapArea[operand >> 14];
    const int32_t offset = operand & 0x3FFF;
    if (area != nullptr && area->Contains(offset, 4)) return area->GetPtr(offset);
    Fault("operand %c%d lies outside its area of %d bytes", AreaLetter(operand), offset,
          area != nullptr ? area->Size() : 0);
    return nullptr;
}

int32_t VMCore::SerializeMemberVariable(QLFile& file) {
    // The member block comes first and the shared one second, for saving and loading alike, so
    // this order is part of the save layout.
    const int member = mMemberArea.Serialize(file);
    // The stream stands inside the member block: the shared block's size
    // is not there.
    if (member < 0) return 0;
    // A refused member block (0) leaves the stream just after it, so the shared block is still
    // read. The result is 1 only when both went through.
    const int shared = mpStaticArea->Serialize(file);
    return member > 0 && shared > 0 ? 1 : 0;
}

// --- operations -----------------------------------------------------------

void VMCore::Empty() {
    // Ends the call as a fault, unlike EndFunction, which reports and goes on with the next quad.
    QLError(false, kSource, __LINE__, "VMCore::Empty: Operation not allowed.\n");
    Stop();
}

void VMCore::Nop() { ++mlPC; }

void VMCore::Param() {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    if (a == nullptr) return;
    // A result of 0 means the word did not fit within the limit on pending parameters.
    if (mStack.PushParameter(a, 4) == 0)
        return Fault("the pending parameters would exceed %d bytes", VMStack::kMaxPendingBytes);
    ++mlPC;
}

// Resizing without keep clears both areas. No RefreshAreas is needed, because mapArea points to
// the arrays themselves and not to their blocks.
void VMCore::BeginFunction() {
    VMActivationRecord* record = mStack.GetCurrent();
    record->mVolatile.Resize(mCurrentQuad.A(), false);
    record->mTemporary.Resize(mCurrentQuad.B(), false);
    ++mlPC;
}

void VMCore::EndFunction() {
    QLError(false, kSource, __LINE__, "VMCore::EndFunction: Operation not allowed (add a Return !!!).\n");
    ++mlPC;
}

// The target is not tested here; Run tests mlPC before it fetches the next quad.
void VMCore::Call() {
    if (mStack.Count() >= kMaxCallDepth) return Fault("the call depth of %d records is exhausted", kMaxCallDepth);
    mStack.NewActivationRecord(mlPC + 1, 0);
    RefreshAreas();
    mlPC = mCurrentQuad.Target();
}

// The deleted record's areas are gone from the map after RefreshAreas, and the caller's take their
// place.
void VMCore::Return() {
    mlPC = mStack.DeleteActivationRecord();
    RefreshAreas();
    if (mlPC == -1) mbStop = true;
}

void VMCore::ReturnVal() {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    if (a == nullptr) return;
    // Copied out while the record still exists, since Return deletes it below.
    const int32_t value = static_cast<int32_t>(Load(a));
    // The record a host call made returns into the machine's result, even
    // when that call runs nested inside another run of this machine.
    VMActivationRecord* record = mStack.GetCurrent();
    VMActivationRecord* caller = mStack.GetCaller();
    if (record->mlReturnAddress == -1 || caller == nullptr)
        mlResult = value;
    else
        caller->mlReturnSlot = value;
    Return();
}

// The offset counts bytes, so the second 4-byte parameter is at 4. Both checks come before the
// copy, so a fault changes nothing.
void VMCore::GetParam() {
    VMArray& parameters = mStack.GetCurrent()->mParameters;
    const int32_t offset = mCurrentQuad.Value();
    if (!parameters.Contains(offset, 4))
        return Fault("parameter offset %d lies outside the %d bytes of parameters", offset, parameters.Size());
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    if (a == nullptr) return;
    std::memcpy(a, parameters.GetPtr(offset), 4);
    ++mlPC;
}

// The reverse of GetParam: it changes the parameter bytes held by the current record, and later
// GetParam quads of the same call read the new value.
void VMCore::SetParam() {
    VMArray& parameters = mStack.GetCurrent()->mParameters;
    const int32_t offset = mCurrentQuad.Value();
    if (!parameters.Contains(offset, 4))
        return Fault("parameter offset %d lies outside the %d bytes of parameters", offset, parameters.Size());
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    if (a == nullptr) return;
    std::memcpy(parameters.GetPtr(offset), a, 4);
    ++mlPC;
}

// The slot belongs to the calling record and is filled by its callee's ReturnVal.
void VMCore::GetReturn() {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    if (a == nullptr) return;
    Store(a, static_cast<uint32_t>(mStack.GetCurrent()->mlReturnSlot));
    ++mlPC;
}

void VMCore::NativeParam() {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    if (a == nullptr) return;
    // The argument stack is separate from the pending script parameters and has its own fixed
    // limit.
    if (!mNativeStack.Push(a))
        return Fault("more than %d parameters are pushed for a native", VMNativeStack::kMaxArguments);
    ++mlPC;
}

void VMCore::NativeCall() {
    const int32_t index = mCurrentQuad.Target();
    if (index < 0 || index >= mslNativeFunctionsCount || mparrayNativeFunctions == nullptr)
        return Fault("native %d does not exist (the table has %d)", index, mslNativeFunctionsCount);
    VMNativeFunction native = mparrayNativeFunctions[index];
    if (native == nullptr) return Fault("native %d is not available", index);
    // The next position is worked out from this copy, so it does not depend on what nested calls
    // did to mlPC.
    const int32_t pc = mlPC;
    mlNativeResult = native(&mNativeStack);
    mNativeStack.Reset();
    mlPC = pc + 1;
    // The native may have run script calls on this machine.
    RefreshAreas();
}

void VMCore::NativeGetReturn() {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    if (a == nullptr) return;
    Store(a, static_cast<uint32_t>(mlNativeResult));
    ++mlPC;
}

// An unconditional jump reads Target(), as its quad has no operand; the conditional ones read
// Value() through Jump.
void VMCore::Goto() { mlPC = mCurrentQuad.Target(); }

// The target is an absolute quad index, not a distance: at quad 7 with value 3, a taken jump goes
// to 3 and one not taken to 8.
void VMCore::Jump(bool taken) { mlPC = taken ? mCurrentQuad.Value() : mlPC + 1; }

// If the operand is bad, mlPC stays put and the fault raised by GetSymbolValuePtr ends the run.
void VMCore::IfNotZeroGoto() {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    if (a != nullptr) Jump(Load(a) != 0);
}

void VMCore::IfZeroGoto() {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    if (a != nullptr) Jump(Load(a) == 0);
}

// B is looked up only when A was found, so a quad with two bad operands gives one report. The
// other operations chain their lookups in the same way.
void VMCore::Affect0Integer() {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    uint8_t* b = a != nullptr ? GetSymbolValuePtr(mCurrentQuad.B()) : nullptr;
    if (b == nullptr) return;
    std::memmove(a, b, 4);
    ++mlPC;
}

// Copying a word needs no knowledge of its type, so the integer version serves.
void VMCore::Affect0Float() { Affect0Integer(); }

void VMCore::Affect0ConstantInteger() {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    if (a == nullptr) return;
    // The quad's whole second word is the constant, for integers and float bits alike.
    Store(a, mCurrentQuad.mulSecond);
    ++mlPC;
}

void VMCore::Affect0ConstantFloat() { Affect0ConstantInteger(); }

void VMCore::Affect1MinusInteger() {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    uint8_t* b = a != nullptr ? GetSymbolValuePtr(mCurrentQuad.B()) : nullptr;
    if (b == nullptr) return;
    // Unsigned, so that the negation of INT32_MIN wraps to itself.
    Store(a, 0u - Load(b));
    ++mlPC;
}

void VMCore::Affect1MinusFloat() {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    uint8_t* b = a != nullptr ? GetSymbolValuePtr(mCurrentQuad.B()) : nullptr;
    if (b == nullptr) return;
    Store(a, Load(b) ^ 0x80000000u);
    ++mlPC;
}

// Truncates toward zero and clamps through FloatToInteger: 3.9 gives 3, and 1e10 gives INT32_MAX.
void VMCore::Affect1CastToInteger() {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    uint8_t* b = a != nullptr ? GetSymbolValuePtr(mCurrentQuad.B()) : nullptr;
    if (b == nullptr) return;
    Store(a, static_cast<uint32_t>(FloatToInteger(LoadFloat(b))));
    ++mlPC;
}

// The word is first taken as signed, so 0xFFFFFFFF becomes -1.0 and not 4294967296.0.
void VMCore::Affect1CastToFloat() {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    uint8_t* b = a != nullptr ? GetSymbolValuePtr(mCurrentQuad.B()) : nullptr;
    if (b == nullptr) return;
    StoreFloat(a, static_cast<float>(static_cast<int32_t>(Load(b))));
    ++mlPC;
}

// Shared by the integer operations: it finds the three words, loads both inputs before storing the
// result, and moves on. op works on unsigned words so that overflow wraps; operations that need
// the sign convert inside op.
template <class Op>
void VMCore::IntegerBinary(Op op) {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    uint8_t* b = a != nullptr ? GetSymbolValuePtr(mCurrentQuad.B()) : nullptr;
    uint8_t* c = b != nullptr ? GetSymbolValuePtr(mCurrentQuad.C()) : nullptr;
    if (c == nullptr) return;
    Store(a, op(Load(b), Load(c)));
    ++mlPC;
}

// The float counterpart of IntegerBinary, storing a float result.
template <class Op>
void VMCore::FloatBinary(Op op) {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    uint8_t* b = a != nullptr ? GetSymbolValuePtr(mCurrentQuad.B()) : nullptr;
    uint8_t* c = b != nullptr ? GetSymbolValuePtr(mCurrentQuad.C()) : nullptr;
    if (c == nullptr) return;
    StoreFloat(a, op(LoadFloat(b), LoadFloat(c)));
    ++mlPC;
}

// Converts both words to signed before comparing, so 0xFFFFFFFF counts as -1 and is below 1. The
// result is the integer 1 or 0.
template <class Op>
void VMCore::IntegerCompare(Op op) {
    IntegerBinary([op](uint32_t b, uint32_t c) -> uint32_t {
        return op(static_cast<int32_t>(b), static_cast<int32_t>(c)) ? 1u : 0u;
    });
}

// Separate from FloatBinary because op gives a bool, which is stored as the bits of 1.0f or 0.
template <class Op>
void VMCore::FloatCompare(Op op) {
    uint8_t* a = GetSymbolValuePtr(mCurrentQuad.A());
    uint8_t* b = a != nullptr ? GetSymbolValuePtr(mCurrentQuad.B()) : nullptr;
    uint8_t* c = b != nullptr ? GetSymbolValuePtr(mCurrentQuad.C()) : nullptr;
    if (c == nullptr) return;
    Store(a, op(LoadFloat(b), LoadFloat(c)) ? kFloatOne : 0u);
    ++mlPC;
}

void VMCore::Affect2IntegerAdd() {
    IntegerBinary([](uint32_t b, uint32_t c) { return b + c; });
}

void VMCore::Affect2IntegerSub() {
    IntegerBinary([](uint32_t b, uint32_t c) { return b - c; });
}

// The low 32 bits of a product are the same for signed and unsigned words: 0xFFFFFFFF times 2
// gives 0xFFFFFFFE, which is -2.
void VMCore::Affect2IntegerMult() {
    IntegerBinary([](uint32_t b, uint32_t c) { return b * c; });
}

void VMCore::Affect2IntegerDiv() {
    IntegerBinary([this](uint32_t ub, uint32_t uc) -> uint32_t {
        const int32_t b = static_cast<int32_t>(ub), c = static_cast<int32_t>(uc);
        // Division by zero gives 0 and is reported once per run; the script continues.
        if (c == 0) {
            if (!mbDivisionReported)
                QLError(false, kSource, __LINE__, "VMCore: class %s, quad %d: integer division by zero gives 0.\n",
                        mpClass->mstrClassName.c_str(), mlPC);
            mbDivisionReported = true;
            return 0;
        }
        if (b == INT32_MIN && c == -1) return ub;  // the one quotient that does not fit
        // C++ division truncates toward zero, so -7 / 2 gives -3.
        return static_cast<uint32_t>(b / c);
    });
}

void VMCore::Affect2FloatAdd() {
    FloatBinary([](float b, float c) { return b + c; });
}

void VMCore::Affect2FloatSub() {
    FloatBinary([](float b, float c) { return b - c; });
}

void VMCore::Affect2FloatMult() {
    FloatBinary([](float b, float c) { return b * c; });
}

// No test for a zero divisor: IEEE division gives infinity or NaN, and the run goes on.
void VMCore::Affect2FloatDiv() {
    FloatBinary([](float b, float c) { return b / c; });
}

void VMCore::Affect2IntegerInfEq() {
    IntegerCompare([](int32_t b, int32_t c) { return b <= c; });
}

void VMCore::Affect2IntegerInf() {
    IntegerCompare([](int32_t b, int32_t c) { return b < c; });
}

void VMCore::Affect2IntegerSupEq() {
    IntegerCompare([](int32_t b, int32_t c) { return b >= c; });
}

void VMCore::Affect2IntegerSup() {
    IntegerCompare([](int32_t b, int32_t c) { return b > c; });
}

void VMCore::Affect2IntegerNEq() {
    IntegerCompare([](int32_t b, int32_t c) { return b != c; });
}

void VMCore::Affect2IntegerEq() {
    IntegerCompare([](int32_t b, int32_t c) { return b == c; });
}

void VMCore::Affect2FloatInfEq() {
    FloatCompare([](float b, float c) { return b <= c; });
}

void VMCore::Affect2FloatInf() {
    FloatCompare([](float b, float c) { return b < c; });
}

// With NaN on either side this is false, and so is the opposite test in Affect2FloatInf; one
// cannot be replaced by negating the other.
void VMCore::Affect2FloatSupEq() {
    FloatCompare([](float b, float c) { return b >= c; });
}

void VMCore::Affect2FloatSup() {
    FloatCompare([](float b, float c) { return b > c; });
}

// True when either side is NaN, as the equality inside is then false.
void VMCore::Affect2FloatNEq() {
    FloatCompare([](float b, float c) { return !(b == c); });
}

// Compares as floats and not as bits, so 0.0 equals -0.0 and NaN does not equal itself.
void VMCore::Affect2FloatEq() {
    FloatCompare([](float b, float c) { return b == c; });
}
