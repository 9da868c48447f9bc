/*
 * Treats a class's quads as a flow graph and finds the ones the machine must not enter. Decode
 * unpacks the quads, Reach and Spread work out the smallest volatile and temporary sizes with
 * which a quad is entered, Check tests the reached quads against them, and Propagate carries
 * faults back to the quads that lead there. Run then stores the outcome in the functions and call
 * instructions as indices into the class's fault list, with -1 for none. The order of the steps is
 * fixed, since each reads what earlier ones filled in.
 */
#include "script/VMCodeVerifier.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "script/ClassInformations.h"

namespace {

using Op = VMoperation;

// Area sizes of the current record on the way into a quad, the smallest
// over every way the quad is reached.
struct Sizes {
    int32_t volatileSize = 0;
    int32_t temporarySize = 0;
    // Times Reach has lowered the sizes since the first visit. The third time passes 0 for both,
    // after which sizes that are not negative no longer queue the quad again.
    uint8_t lowered = 0;
    bool reached = false;
};

// How often a quad's sizes may be lowered before they drop to nothing: no
// compiler joins code of different area sizes, and the bound keeps the
// check linear for files made to defeat it.
constexpr uint8_t kMostLowerings = 2;

// Which of A, B and C an operation reads or writes as operands.
int OperandCount(uint8_t operation) {
    // A result of k means the first k of A, B and C are operands. GetParam, the conditional jumps
    // and the constant loads count only A, because the rest of their quad is a plain value.
    switch (static_cast<Op>(operation)) {
        case Op::Param:
        case Op::ReturnVal:
        case Op::GetParam:
        case Op::SetParam:
        case Op::GetReturn:
        case Op::NativeParam:
        case Op::NativeGetReturn:
        case Op::IfNotZeroGoto:
        case Op::IfZeroGoto:
        case Op::Affect0ConstantInteger:
        case Op::Affect0ConstantFloat: return 1;
        case Op::Affect0Integer:
        case Op::Affect0Float:
        case Op::Affect1MinusInteger:
        case Op::Affect1MinusFloat:
        case Op::Affect1CastToInteger:
        case Op::Affect1CastToFloat: return 2;
        // Relies on the three-operand operations standing together from Affect2IntegerAdd to the
        // end of the table. BeginFunction gives 0 because its A and B are area sizes, not
        // operands.
        default: return operation >= static_cast<uint8_t>(Op::Affect2IntegerAdd) && operation < VMQuad::kOperationCount ? 3 : 0;
    }
}

// Tells Decode how to fill mlValue: through Target() for these three, which have no operand, and
// through Value() for the others, such as the conditional jumps, which also carry A.
bool UsesTarget(uint8_t operation) {
    return operation == static_cast<uint8_t>(Op::Call) || operation == static_cast<uint8_t>(Op::Goto) ||
           operation == static_cast<uint8_t>(Op::NativeCall);
}

// The quads control may go to next within the same call (not a callee).
int Successors(const VMInstruction& instruction, int32_t pc, int32_t (&next)[2]) {
    switch (static_cast<Op>(instruction.mubOperation)) {
        // Empty stops the machine and the returns leave the call, so nothing follows them here.
        case Op::Empty:
        case Op::Return:
        case Op::ReturnVal: return 0;
        case Op::Goto: next[0] = instruction.mlValue; return 1;
        case Op::IfNotZeroGoto:
        case Op::IfZeroGoto:
            next[0] = instruction.mlValue;
            next[1] = pc + 1;
            return 2;
        default:
            if (instruction.mubOperation >= VMQuad::kOperationCount) return 0;
            // Call lands here too: within the caller, the next quad is the one its callee returns
            // to.
            next[0] = pc + 1;
            return 1;
    }
}

class Verifier {
public:
    explicit Verifier(ClassInformations& information)
        : mClass(information), mlCount(information.marrayQuads.Count()), mvectorSizes(static_cast<size_t>(mlCount)) {}

    void Run() {
        Decode();
        // The host enters a function with its own volatile size and no temporaries, as
        // VMCore::Call makes the record, so the walk starts with the same sizes.
        for (FunctionInformations* function : mClass.mlistFunctions)
            if (function != nullptr) Reach(function->mlAddress, function->mlSizeOfVolatile, 0);
        Spread();
        // Quads that no function leads to stay at -1 and are not checked.
        std::vector<int32_t> broken(static_cast<size_t>(mlCount), -1);
        for (int32_t pc = 0; pc < mlCount; ++pc)
            if (mvectorSizes[static_cast<size_t>(pc)].reached) broken[static_cast<size_t>(pc)] = Check(pc);
        Propagate(broken);
        // A function whose address lies outside the class gets a fault of its own, so the address
        // is never used as an index.
        for (FunctionInformations* function : mClass.mlistFunctions) {
            if (function == nullptr) continue;
            function->mlFault = Inside(function->mlAddress) ? broken[static_cast<size_t>(function->mlAddress)]
                                                           : Outside(function->mlAddress, function->mlAddress);
        }
        // A callee's fault is kept apart from the caller's: the caller may run up to this quad and
        // is stopped only if it gets there. A target outside the class is already a fault of the
        // call quad itself.
        for (int32_t pc = 0; pc < mlCount; ++pc) {
            VMInstruction& instruction = Code(pc);
            if (instruction.mubOperation == static_cast<uint8_t>(Op::Call) && Inside(instruction.mlValue))
                instruction.mlCalleeFault = broken[static_cast<size_t>(instruction.mlValue)];
        }
        mClass.mbVerified = true;
    }

private:
    bool Inside(int32_t pc) const { return pc >= 0 && pc < mlCount; }
    VMInstruction& Code(int32_t pc) { return mClass.mvectorCode[static_cast<size_t>(pc)]; }

    void Decode() {
        // Starting from fresh entries lets a class be verified again without keeping old
        // instructions or faults.
        mClass.mvectorCode.assign(static_cast<size_t>(mlCount), VMInstruction{});
        mClass.mvectorFaults.clear();
        for (int32_t pc = 0; pc < mlCount; ++pc) {
            const VMQuad& quad = mClass.marrayQuads[pc];
            VMInstruction& instruction = Code(pc);
            instruction.mubOperation = quad.mubOperation;
            instruction.muwA = quad.A();
            instruction.muwB = quad.B();
            instruction.muwC = quad.C();
            instruction.mlValue = UsesTarget(quad.mubOperation) ? quad.Target() : quad.Value();
        }
    }

    // Merges one more way into a quad. The first arrival stores its sizes; a later one with no
    // smaller size changes nothing, and a smaller one lowers the minimum and queues the quad again
    // so that its successors learn of it. Reached with 16 and 8 bytes and then with 12 and 8, a
    // quad keeps 12 and 8.
    void Reach(int32_t pc, int32_t volatileSize, int32_t temporarySize) {
        if (!Inside(pc)) return;
        Sizes& sizes = mvectorSizes[static_cast<size_t>(pc)];
        if (!sizes.reached) {
            sizes = {volatileSize, temporarySize, 0, true};
            mvectorWork.push_back(pc);
            return;
        }
        if (volatileSize >= sizes.volatileSize && temporarySize >= sizes.temporarySize) return;
        if (++sizes.lowered > kMostLowerings) volatileSize = temporarySize = 0;
        sizes.volatileSize = std::min(sizes.volatileSize, volatileSize);
        sizes.temporarySize = std::min(sizes.temporarySize, temporarySize);
        mvectorWork.push_back(pc);
    }

    // Carries the area sizes along every quad reached from the functions'
    // first quads and from every called quad (which starts with empty areas).
    void Spread() {
        while (!mvectorWork.empty()) {
            const int32_t pc = mvectorWork.back();
            mvectorWork.pop_back();
            const VMInstruction& instruction = Code(pc);
            // Taken as a copy because BeginFunction changes the sizes only for the quads after it,
            // not for its own entry.
            Sizes sizes = mvectorSizes[static_cast<size_t>(pc)];
            if (instruction.mubOperation == static_cast<uint8_t>(Op::BeginFunction)) {
                sizes.volatileSize = instruction.muwA;
                sizes.temporarySize = instruction.muwB;
            }
            // A function the host enters with 16 volatile bytes and a script also calls is
            // therefore entered with 0 at worst; its BeginFunction then sets the sizes for what
            // follows.
            if (instruction.mubOperation == static_cast<uint8_t>(Op::Call)) Reach(instruction.mlValue, 0, 0);
            int32_t next[2];
            const int count = Successors(instruction, pc, next);
            for (int k = 0; k < count; ++k) Reach(next[k], sizes.volatileSize, sizes.temporarySize);
        }
    }

    // The format attribute counts the hidden object pointer as the first argument, hence 4 and 5.
    // Problems longer than 255 characters are cut.
    int32_t AddFault(int32_t quad, bool unknown, const char* format, ...) __attribute__((format(printf, 4, 5))) {
        char problem[256];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(problem, sizeof problem, format, arguments);
        va_end(arguments);
        mClass.mvectorFaults.push_back({quad, problem, unknown});
        // The index of the entry just added is what the broken list, the functions and the call
        // instructions hold.
        return static_cast<int32_t>(mClass.mvectorFaults.size()) - 1;
    }

    // The machine reports code that leaves the class at the quad it would go to.
    int32_t Outside(int32_t quad, int32_t target) {
        return AddFault(quad, false, "the code continues at quad %d, outside the class's %d quads", target, mlCount);
    }

    // The fault of the quad itself, or -1; in the order the machine would meet them.
    int32_t Check(int32_t pc) {
        const VMInstruction& instruction = Code(pc);
        const uint8_t operation = instruction.mubOperation;
        if (operation >= VMQuad::kOperationCount) return AddFault(pc, true, "operation %u is unknown", operation);
        const Sizes& sizes = mvectorSizes[static_cast<size_t>(pc)];
        // Indexed by an operand's top two bits. Area 0 has size 0 here, so an operand that names
        // it is a fault at any offset.
        const int32_t areaSizes[4] = {0, mClass.mlSizeOfVariables, sizes.volatileSize, sizes.temporarySize};
        const uint16_t operands[3] = {instruction.muwA, instruction.muwB, instruction.muwC};
        for (int k = 0; k < OperandCount(operation); ++k) {
            // Operand 0x8008 gives area 2, letter S, and offset 8. With 8 volatile bytes, 8 + 4 =
            // 12 exceeds 8 and the quad is a fault, since the whole 4-byte word must fit.
            const int area = operands[k] >> 14;
            const int32_t offset = operands[k] & 0x3FFF;
            if (offset + 4 > areaSizes[area])
                return AddFault(pc, false, "operand %c%d lies outside its area of %d bytes", "GHST"[area], offset,
                                areaSizes[area]);
        }
        if (operation == static_cast<uint8_t>(Op::NativeCall) &&
            (instruction.mlValue < 0 || instruction.mlValue >= VMCodeVerifier::kNativeCount))
            return AddFault(pc, false, "native %d does not exist (the table has %d)", instruction.mlValue,
                            VMCodeVerifier::kNativeCount);
        if (operation == static_cast<uint8_t>(Op::Call) && !Inside(instruction.mlValue))
            return Outside(instruction.mlValue, instruction.mlValue);
        // This also catches code that runs off the end: in a class of 10 quads, a Nop at quad 9
        // continues at 10.
        int32_t next[2];
        const int count = Successors(instruction, pc, next);
        for (int k = 0; k < count; ++k)
            if (!Inside(next[k])) return Outside(next[k], next[k]);
        return -1;
    }

    // A quad from which a faulty quad can be reached within the same call
    // carries that fault, so the code that leads to it is refused too.
    void Propagate(std::vector<int32_t>& broken) {
        // Holds the flow edges reversed. After the running sum, the quads leading to pc stand in
        // from at first[pc] up to, but not including, first[pc + 1]. If quads 0, 1 and 2 have 0, 2
        // and 1 predecessors, first becomes 0, 0, 2, 3.
        std::vector<int32_t> first(static_cast<size_t>(mlCount) + 1, 0), from;
        std::vector<int32_t> queue;
        for (int32_t pc = 0; pc < mlCount; ++pc) {
            if (!mvectorSizes[static_cast<size_t>(pc)].reached) continue;
            int32_t next[2];
            const int count = Successors(Code(pc), pc, next);
            for (int k = 0; k < count; ++k)
                if (Inside(next[k])) ++first[static_cast<size_t>(next[k]) + 1];
            if (broken[static_cast<size_t>(pc)] >= 0) queue.push_back(pc);
        }
        for (int32_t pc = 0; pc < mlCount; ++pc) first[static_cast<size_t>(pc) + 1] += first[static_cast<size_t>(pc)];
        from.resize(static_cast<size_t>(first.back()));
        // A second copy of the start positions moves on as slots are filled, so first stays intact
        // for the walk below.
        std::vector<int32_t> filled(first.begin(), first.end() - 1);
        // This pass must skip the same quads as the counting pass, or the slots would not match
        // the counts.
        for (int32_t pc = 0; pc < mlCount; ++pc) {
            if (!mvectorSizes[static_cast<size_t>(pc)].reached) continue;
            int32_t next[2];
            const int count = Successors(Code(pc), pc, next);
            for (int k = 0; k < count; ++k)
                if (Inside(next[k])) from[static_cast<size_t>(filled[static_cast<size_t>(next[k])]++)] = pc;
        }
        // Breadth first, by index because the queue grows while it is walked. A quad is marked
        // before it is queued, so it enters once and loops end; a quad with a fault of its own
        // keeps it.
        for (size_t head = 0; head < queue.size(); ++head) {
            const int32_t pc = queue[head];
            for (int32_t i = first[static_cast<size_t>(pc)]; i < first[static_cast<size_t>(pc) + 1]; ++i) {
                const int32_t previous = from[static_cast<size_t>(i)];
                if (broken[static_cast<size_t>(previous)] >= 0) continue;
                broken[static_cast<size_t>(previous)] = broken[static_cast<size_t>(pc)];
                queue.push_back(previous);
            }
        }
    }

    ClassInformations& mClass;
    // Must stay declared before mvectorSizes, whose length is taken from it during construction.
    const int32_t mlCount;
    std::vector<Sizes> mvectorSizes;
    // Quads whose entry sizes are new or were lowered and whose successors must still be told.
    std::vector<int32_t> mvectorWork;
};

}  // namespace

void VMCodeVerifier::Verify(ClassInformations& information) { Verifier(information).Run(); }
