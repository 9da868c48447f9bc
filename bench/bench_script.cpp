// Speed of the script machine: quads per second on loop-heavy code, and
// the cost of calls from the host and inside scripts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/QLFile.h"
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

bool Ready(benchmark::State& state, QLSimpleVirtualMachine& machine) {
    static LoadedScript script;
    if (!script.loaded || !machine.Bind("Bench")) {
        state.SkipWithError("the benchmark script did not load");
        return false;
    }
    return true;
}

void RunLoop(benchmark::State& state, const char* function) {
    QLSimpleVirtualMachine machine;
    if (!Ready(state, machine)) return;
    const int32_t turns = static_cast<int32_t>(state.range(0));
    const uint64_t before = machine.GetInstructionCount();
    for (auto _ : state) {
        machine.PushParameter(&turns, 4);
        machine.Call(function);
        int32_t result;
        machine.GetReturnValue(result);
        benchmark::DoNotOptimize(result);
    }
    const double quads = static_cast<double>(machine.GetInstructionCount() - before);
    state.counters["quads/s"] = benchmark::Counter(quads, benchmark::Counter::kIsRate);
}

void BM_IntegerLoop(benchmark::State& state) { RunLoop(state, "Count"); }
BENCHMARK(BM_IntegerLoop)->Arg(100000);

void BM_FloatLoop(benchmark::State& state) { RunLoop(state, "Converge"); }
BENCHMARK(BM_FloatLoop)->Arg(100000);

// Each script-level call makes an activation record and its areas.
void BM_ScriptCalls(benchmark::State& state) {
    RunLoop(state, "CallLoop");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScriptCalls)->Arg(10000);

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
