// Speed of the script machine: quads per second on loop-heavy code, and
// the cost of calls from the host and inside scripts.
//
// The loop and call benchmarks run each function, in turn, on the machine
// and on a reference: a switch interpreter without any check running the
// same quads, with the same calls, records and areas (kept from call to
// call). Counters: "quads/s" the machine's rate, "reference_quads/s" the
// reference's and "ratio" the first over the second (goal: at least 0.8).
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/QLFile.h"
#include "script/ClassInformations.h"
#include "script/FunctionInformations.h"
#include "script/VMCodeManager.h"
#include "script/QLSimpleVirtualMachine.h"
#include "ScbAssembler.h"
#include "platform/zarsdlfw.h"

namespace {

const char* const kScript = R"(
.class Bench size 8
; Sums n, n-1, ..., 1: five quads per turn.
.function Count params 1 retval 4 temp 12
    begin 0 12
    getparam T0 0
    seti T4 0
    seti T8 1
top:
    ifz T0 done
    add T4 T4 T0
    sub T0 T0 T8
    mov H0 T4
    goto top
done:
    retval T4
; Float work: x = x * 0.5 + 1 in a loop, six quads per turn.
.function Converge params 1 retval 4 temp 20
    begin 0 20
    getparam T0 0
    seti T4 1
    setf T8 0.5
    setf T12 1.0
    setf T16 0.0
again:
    ifz T0 finish
    fmul T16 T16 T8
    fadd T16 T16 T12
    sub T0 T0 T4
    goto again
finish:
    ftoi T16 T16
    retval T16
.function Add params 2 retval 4 temp 8
    begin 0 8
    getparam T0 0
    getparam T4 4
    add T0 T0 T4
    retval T0
; Calls Add n times from inside the script.
.function CallLoop params 1 retval 4 temp 16
    begin 0 16
    getparam T0 0
    seti T4 1
    seti T8 0
loop:
    ifz T0 end
    param T8
    param T4
    call Add
    getreturn T8
    sub T0 T0 T4
    goto loop
end:
    retval T8
)";

// Writes the script into a scratch folder that the file layer accepts as
// it is, and loads it once for all benchmarks.
struct LoadedScript {
    LoadedScript() {
        namespace fs = std::filesystem;
        folder = fs::temp_directory_path() / "vardello-bench-script";
        fs::create_directories(folder);
        zarsdlfw_pref_path = folder.string() + "/";
        QLFile::AddAlternatePath("");
        ScbWriter writer;
        std::string error;
        loaded = ScbAssembler::Assemble(kScript, writer, &error) &&
                 writer.WriteTo((folder / "bench.scb").string(), &error) &&
                 QLSimpleVirtualMachine::Initialize((folder / "bench").string());
    }
    std::filesystem::path folder;
    bool loaded = false;
};

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The reference: the quads' effects and nothing else (no operand, offset,
// jump or depth checks, no instruction budget).
class Reference {
public:
    explicit Reference(ClassInformations* information)
        : mpQuads(information->marrayQuads.Data()), mvectorMember(static_cast<size_t>(information->mlSizeOfVariables)) {}

    int32_t Call(const FunctionInformations& function, const int32_t* arguments, int count) {
        for (int k = 0; k < count; ++k) Push(reinterpret_cast<const uint8_t*>(arguments + k));
        Enter(-1, function.mlSizeOfVolatile);
        Run(function.mlAddress);
        return mlResult;
    }

private:
    struct Record {
        std::vector<uint8_t> parameters, volatileArea, temporaryArea;
        int32_t returnSlot = 0;
        int32_t returnAddress = -1;
    };

    static uint32_t Load(const uint8_t* p) {
        uint32_t value;
        std::memcpy(&value, p, 4);
        return value;
    }
    static float LoadFloat(const uint8_t* p) {
        float value;
        std::memcpy(&value, p, 4);
        return value;
    }
    static void Store(uint8_t* p, uint32_t value) { std::memcpy(p, &value, 4); }
    static void StoreFloat(uint8_t* p, float value) { std::memcpy(p, &value, 4); }

    void Push(const uint8_t* word) { mvectorPending.insert(mvectorPending.end(), word, word + 4); }

    void Enter(int32_t returnAddress, int32_t volatileSize) {
        if (mvectorRecords.size() == mlDepth) mvectorRecords.emplace_back();
        Record& record = mvectorRecords[mlDepth++];
        record.parameters.swap(mvectorPending);
        mvectorPending.clear();
        record.volatileArea.assign(static_cast<size_t>(volatileSize), 0);
        record.temporaryArea.clear();
        record.returnSlot = 0;
        record.returnAddress = returnAddress;
        Refresh();
    }

    void Refresh() {
        Record* record = mlDepth > 0 ? &mvectorRecords[mlDepth - 1] : nullptr;
        mpCurrent = record;
        mapBase[1] = mvectorMember.data();
        mapBase[2] = record != nullptr ? record->volatileArea.data() : nullptr;
        mapBase[3] = record != nullptr ? record->temporaryArea.data() : nullptr;
    }

    uint8_t* At(uint16_t operand) { return mapBase[operand >> 14] + (operand & 0x3FFF); }

    void Run(int32_t pc) {
        for (;;) {
            const VMQuad& quad = mpQuads[pc];
            Record& record = *mpCurrent;
            switch (static_cast<VMoperation>(quad.mubOperation)) {
                case VMoperation::Param: Push(At(quad.A())); ++pc; break;
                case VMoperation::BeginFunction:
                    record.volatileArea.assign(quad.A(), 0);
                    record.temporaryArea.assign(quad.B(), 0);
                    Refresh();
                    ++pc;
                    break;
                case VMoperation::Call:
                    Enter(pc + 1, 0);
                    pc = quad.Target();
                    break;
                case VMoperation::ReturnVal: {
                    const int32_t value = static_cast<int32_t>(Load(At(quad.A())));
                    if (record.returnAddress == -1 || mlDepth < 2)
                        mlResult = value;
                    else
                        mvectorRecords[mlDepth - 2].returnSlot = value;
                }
                    [[fallthrough]];
                case VMoperation::Return:
                    pc = record.returnAddress;
                    --mlDepth;
                    Refresh();
                    if (pc == -1) return;
                    break;
                case VMoperation::GetParam:
                    std::memcpy(At(quad.A()), record.parameters.data() + quad.Value(), 4);
                    ++pc;
                    break;
                case VMoperation::GetReturn: Store(At(quad.A()), static_cast<uint32_t>(record.returnSlot)); ++pc; break;
                case VMoperation::Goto: pc = quad.Target(); break;
                case VMoperation::IfNotZeroGoto: pc = Load(At(quad.A())) != 0 ? quad.Value() : pc + 1; break;
                case VMoperation::IfZeroGoto: pc = Load(At(quad.A())) == 0 ? quad.Value() : pc + 1; break;
                case VMoperation::Affect0Integer: std::memmove(At(quad.A()), At(quad.B()), 4); ++pc; break;
                case VMoperation::Affect0ConstantInteger:
                case VMoperation::Affect0ConstantFloat: Store(At(quad.A()), quad.mulSecond); ++pc; break;
                case VMoperation::Affect1CastToInteger:
                    Store(At(quad.A()), static_cast<uint32_t>(static_cast<int32_t>(LoadFloat(At(quad.B())))));
                    ++pc;
                    break;
                case VMoperation::Affect2IntegerAdd: Store(At(quad.A()), Load(At(quad.B())) + Load(At(quad.C()))); ++pc; break;
                case VMoperation::Affect2IntegerSub: Store(At(quad.A()), Load(At(quad.B())) - Load(At(quad.C()))); ++pc; break;
                case VMoperation::Affect2FloatAdd:
                    StoreFloat(At(quad.A()), LoadFloat(At(quad.B())) + LoadFloat(At(quad.C())));
                    ++pc;
                    break;
                case VMoperation::Affect2FloatMult:
                    StoreFloat(At(quad.A()), LoadFloat(At(quad.B())) * LoadFloat(At(quad.C())));
                    ++pc;
                    break;
                default: return;  // the benchmark script uses no other operation
            }
        }
    }

    const VMQuad* mpQuads;
    std::vector<uint8_t> mvectorMember;
    std::vector<uint8_t> mvectorPending;
    std::vector<Record> mvectorRecords;
    size_t mlDepth = 0;
    Record* mpCurrent = nullptr;
    uint8_t* mapBase[4] = {};
    int32_t mlResult = 0;
};

bool Ready(benchmark::State& state, QLSimpleVirtualMachine& machine) {
    static LoadedScript script;
    if (!script.loaded || !machine.Bind("Bench")) {
        state.SkipWithError("the benchmark script did not load");
        return false;
    }
    return true;
}

void RunLoop(benchmark::State& state, const char* name) {
    QLSimpleVirtualMachine machine;
    if (!Ready(state, machine)) return;
    Reference reference(machine.GetClass());
    const FunctionInformations* function = VMCodeManager::SearchFunction(machine.GetClass(), name);
    const int32_t turns = static_cast<int32_t>(state.range(0));
    const uint64_t before = machine.GetInstructionCount();
    double machineSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        // The results are compared rather than kept from the optimiser
        // (GCC 12 drops a value kept by DoNotOptimize here).
        const double start = ThreadSeconds();
        const int32_t result = machine.CallEvent(name, {turns});
        const double middle = ThreadSeconds();
        const int32_t expected = reference.Call(*function, &turns, 1);
        const double end = ThreadSeconds();
        if (result != expected) {
            state.SkipWithError("the reference computed another result");
            return;
        }
        state.SetIterationTime(middle - start);
        machineSeconds += middle - start;
        referenceSeconds += end - middle;
    }
    // Both ran the same quads.
    const double quads = static_cast<double>(machine.GetInstructionCount() - before);
    state.counters["quads/s"] = quads / machineSeconds;
    state.counters["reference_quads/s"] = quads / referenceSeconds;
    state.counters["ratio"] = referenceSeconds / machineSeconds;
}

void BM_IntegerLoop(benchmark::State& state) { RunLoop(state, "Count"); }
BENCHMARK(BM_IntegerLoop)->Arg(100000)->UseManualTime();

void BM_FloatLoop(benchmark::State& state) { RunLoop(state, "Converge"); }
BENCHMARK(BM_FloatLoop)->Arg(100000)->UseManualTime();

// Each script-level call makes an activation record and its areas.
void BM_ScriptCalls(benchmark::State& state) {
    RunLoop(state, "CallLoop");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScriptCalls)->Arg(10000)->UseManualTime();

// One event as an object raises it: two pushed words, a call by name, the result.
void BM_HostCall(benchmark::State& state) {
    QLSimpleVirtualMachine machine;
    if (!Ready(state, machine)) return;
    for (auto _ : state) {
        int32_t arguments[2] = {3, 4};
        machine.PushParameter(arguments, 8);
        machine.Call("Add");
        int32_t result;
        machine.GetReturnValue(result);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostCall);

}  // namespace
