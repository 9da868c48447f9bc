// The quad interpreter of the script machine. Compiled scripts are data
// files: what their code fixes (operands, jumps, native indices, operations)
// is checked once when the file loads (VMCodeVerifier), and a function that
// breaks a rule is refused with its report; what only the run knows
// (parameter offsets, empty natives, the six native arguments, the call
// depth, the quads per host call, a class released meanwhile, division by
// zero) is checked as it happens. A fault is reported and ends the host's
// call with the result 0, and the game goes on.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "script/ClassInformations.h"
#include "script/VMCodeFault.h"
#include "script/VMArray.h"
#include "script/VMNativeStack.h"
#include "script/VMQuad.h"
#include "script/VMStack.h"

class QLFile;
class VMCodeManager;
class VMStaticArea;

using VMNativeFunction = int32_t (*)(VMNativeStack*);

class VMCore {
public:
    // Records on one machine's stack: deeper script recursion is stopped.
    static constexpr int kMaxCallDepth = 256;
    // Host calls running inside natives, over all machines.
    static constexpr int kMaxNestedRuns = 32;
    // Quads one host call may run before it is stopped as a runaway loop.
    static int32_t mslMaxInstructionsPerCall;

    VMCore(VMCodeManager* codeManager, VMStaticArea* staticArea);
    virtual ~VMCore();
    VMCore(const VMCore&) = delete;
    VMCore& operator=(const VMCore&) = delete;

    // Builds the natives table for the first machine of a run; the owner
    // of the machine supplies it.
    virtual bool InitializeStaticExtensions() { return false; }
    bool InitializeExtensions();
    bool InitializeDynamicExtensions() { return false; }

    bool NewClass(const std::string& name);
    bool DeleteClass();
    // Appends bytes to the pending parameters of the next call; 0 when
    // refused (reported).
    int32_t PushParameter(const void* bytes, int32_t count);
    // Runs the named function of the bound class to its end. Returns 1;
    // 0 when the class or function is missing or the run was stopped, and
    // then the result is 0.
    int32_t Call(const std::string& name);
    // Pushes each argument as one word, calls and returns the result.
    int32_t CallEvent(const char* name, std::initializer_list<int32_t> arguments);
    // Runs from the program counter with every check made as the quad runs:
    // the interpreter for code entered other than by Call(name).
    bool Run();
    void GetReturnValue(int32_t& value) const { value = mlResult; }
    // The value an operand names, or null (reported) outside its area.
    uint8_t* GetSymbolValuePtr(uint16_t operand);
    // The member area, then the shared static area; a member block the
    // stream failed in ends the transfer there. Returns 1, or 0 when a
    // block was refused or failed.
    int32_t SerializeMemberVariable(QLFile& file);

    // One member per operation, each on the current quad.
    void Empty();
    void Nop();
    void Param();
    void BeginFunction();
    void EndFunction();
    void Call();
    void Return();
    void ReturnVal();
    void GetParam();
    void SetParam();
    void GetReturn();
    void NativeParam();
    void NativeCall();
    void NativeGetReturn();
    void Goto();
    void IfNotZeroGoto();
    void IfZeroGoto();
    void Affect0Integer();
    void Affect0Float();
    void Affect0ConstantInteger();
    void Affect0ConstantFloat();
    void Affect1MinusInteger();
    void Affect1MinusFloat();
    void Affect1CastToInteger();
    void Affect1CastToFloat();
    void Affect2IntegerAdd();
    void Affect2IntegerSub();
    void Affect2IntegerMult();
    void Affect2IntegerDiv();
    void Affect2FloatAdd();
    void Affect2FloatSub();
    void Affect2FloatMult();
    void Affect2FloatDiv();
    void Affect2IntegerInfEq();
    void Affect2IntegerInf();
    void Affect2IntegerSupEq();
    void Affect2IntegerSup();
    void Affect2IntegerNEq();
    void Affect2IntegerEq();
    void Affect2FloatInfEq();
    void Affect2FloatInf();
    void Affect2FloatSupEq();
    void Affect2FloatSup();
    void Affect2FloatNEq();
    void Affect2FloatEq();

    ClassInformations* GetClass() const { return mpClass; }
    VMArray& GetMemberArea() { return mMemberArea; }
    VMStack& GetStack() { return mStack; }
    // Quads run by this machine since it was made.
    uint64_t GetInstructionCount() const { return mullInstructions; }

    static VMNativeFunction* mparrayNativeFunctions;
    static int32_t mslNativeFunctionsCount;
    static int32_t mslVMCount;
    // Host calls running now, over all machines.
    static int32_t mslRunDepth;

protected:
    VMCodeManager* mpCodeManager;
    VMStaticArea* mpStaticArea;
    VMStack mStack;
    VMArray mMemberArea;
    int32_t mlPC = 0;
    VMQuad mCurrentQuad;
    int32_t mlResult = 0;
    VMNativeStack mNativeStack;
    int32_t mlNativeResult = 0;
    ClassInformations* mpClass = nullptr;
    FunctionInformations* mpFunction = nullptr;

private:
    // Runs a checked function from the program counter (see Call(name)).
    template <bool Debug>
    bool Execute();
    void ReportCodeFault(const VMCodeFault& fault);
    bool ClassIsLive();
    void RefreshAreas();
    void Fault(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Stop();
    void Trace(int32_t& lastLine);
    template <class Op>
    void IntegerBinary(Op op);
    template <class Op>
    void FloatBinary(Op op);
    template <class Op>
    void IntegerCompare(Op op);
    template <class Op>
    void FloatCompare(Op op);
    void Jump(bool taken);

    bool mbExtensionsInitialized = false;
    bool mbStop = false;
    bool mbFault = false;
    // A division by zero is reported once per run, not once per turn of a loop.
    bool mbDivisionReported = false;
    uint32_t mulClassGeneration = 0;
    uint64_t mullInstructions = 0;
    // The four areas operands name, by their top two bits.
    VMArray* mapArea[4] = {};
};
