// Speed of the script machine: quads per second on loop-heavy code, and
// the cost of calls from the host and inside scripts.
//
// The loop and call benchmarks run each function, in turn, on the machine
// and on a reference: a switch interpreter without any check running the
// same quads, with the same calls, records and areas (kept from call to
// call). Counters: "quads/s" the machine's rate, "reference_quads/s" the
// reference's and "ratio" the first over the second (goal: at least 0.8).
// The world loop calls the level's door, building and horse queries through
// their natives, on a small level (a row of doors, the station building, a
// rider on his horse); the reference calls the same natives from the table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/QLFile.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/level/KREngine.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPointScript.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/sprite/KRSprite.h"
#include "script/ClassInformations.h"
#include "script/FunctionInformations.h"
#include "script/VMCodeManager.h"
#include "script/QLSimpleVirtualMachine.h"
#include "script/VMCore.h"
#include "script/VMNativeStack.h"
#include "ScbAssembler.h"
#include "platform/zarsdlfw.h"

namespace {

// Script functions are assembled, written and loaded once, then timed on the virtual machine
// beside a bare interpreter that reads the same quads. RunLoopOn is the common path: it calls a
// function by name on the machine, runs it on Reference with the same words, stops if the results
// differ and turns the two processor times into rates. BenchWorld supplies the level objects whose
// words the World function passes to its natives. BM_HostCall alone has no reference and times the
// push, call and result steps of one small function.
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
; The world queries n times: the door state at a place, whether the rider
; is in a building, whether the horse is ridden, its rider and his horse;
; five natives a turn, their results summed.
.function World params 4 retval 4 temp 32
    begin 0 32
    getparam T0 0
    getparam T4 4
    getparam T8 8
    getparam T12 12
    seti T16 1
    seti T20 0
    seti T24 -1
turn:
    ifz T0 over
    nativeparam T4
    nativecall 194
    nativegetreturn T28
    add T20 T20 T28
    nativeparam T8
    nativeparam T24
    nativecall 38
    nativegetreturn T28
    add T20 T20 T28
    nativeparam T12
    nativecall 71
    nativegetreturn T28
    add T20 T20 T28
    nativeparam T12
    nativecall 65
    nativegetreturn T28
    add T20 T20 T28
    nativeparam T8
    nativecall 66
    nativegetreturn T28
    add T20 T20 T28
    sub T0 T0 T16
    goto turn
over:
    retval T20
; The class a level engine binds when it is made (the world loop's).
.class StartUp
.function Initialize params 1 retval 4 temp 4
    begin 0 4
    seti T0 0
    retval T0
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
        // Each step runs only if the one before succeeded, so loaded stays false on a failure at
        // any of the three. WriteTo names the file with its .scb ending, Initialize without it.
        loaded = ScbAssembler::Assemble(kScript, writer, &error) &&
                 writer.WriteTo((folder / "bench.scb").string(), &error) &&
                 QLSimpleVirtualMachine::Initialize((folder / "bench").string());
    }
    std::filesystem::path folder;
    bool loaded = false;
};

// Processor time of the calling thread, so moments when other work holds the processor don't
// count. 2 s and 500,000,000 ns give 2.5.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The reference: the quads' effects and nothing else (no operand, offset,
// jump or depth checks, no instruction budget).
class Reference {
public:
    // Points at the quads of the class without copying them, so the class information must outlive
    // this object. The member area has the class's size, 8 bytes for Bench, starts as zeros and
    // keeps its contents from call to call.
    explicit Reference(ClassInformations* information, VMCore* machine = nullptr)
        : mpQuads(information->marrayQuads.Data()),
          mvectorMember(static_cast<size_t>(information->mlSizeOfVariables)),
          mNativeStack(machine) {}

    // The words become the parameters of a first record whose return address is -1, which tells
    // Run to stop when it returns. A function that ends without a value leaves the result of the
    // call before.
    int32_t Call(const FunctionInformations& function, const int32_t* arguments, int count) {
        for (int k = 0; k < count; ++k) Push(reinterpret_cast<const uint8_t*>(arguments + k));
        Enter(-1, function.mlSizeOfVolatile);
        Run(function.mlAddress);
        return mlResult;
    }

private:
    // One activation. A record stays in mvectorRecords after its return, so the next call at that
    // depth reuses its buffers instead of making new ones.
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

    // Words collect here until the next Enter takes them all as the parameters of the new record.
    void Push(const uint8_t* word) { mvectorPending.insert(mvectorPending.end(), word, word + 4); }

    void Enter(int32_t returnAddress, int32_t volatileSize) {
        // The list grows only when a call goes deeper than any before. Growing can move the
        // records, so the reference is taken afterwards and Refresh sets the pointers again.
        if (mvectorRecords.size() == mlDepth) mvectorRecords.emplace_back();
        Record& record = mvectorRecords[mlDepth++];
        // The swap hands the old parameter buffer back to the pending list, whose stale words are
        // then cleared while both keep their capacity.
        record.parameters.swap(mvectorPending);
        mvectorPending.clear();
        record.volatileArea.assign(static_cast<size_t>(volatileSize), 0);
        record.temporaryArea.clear();
        record.returnSlot = 0;
        record.returnAddress = returnAddress;
        Refresh();
    }

    // Has to follow each change of the top record or of its areas' sizes, since an assign can move
    // a vector's data and leave the base pointers dangling. Base 0 stays null, and with no record
    // left bases 2 and 3 are null too.
    void Refresh() {
        Record* record = mlDepth > 0 ? &mvectorRecords[mlDepth - 1] : nullptr;
        mpCurrent = record;
        mapBase[1] = mvectorMember.data();
        mapBase[2] = record != nullptr ? record->volatileArea.data() : nullptr;
        mapBase[3] = record != nullptr ? record->temporaryArea.data() : nullptr;
    }

    // The top two bits choose the area and the low fourteen the byte offset in it. 0xC008 gives
    // area 3, the temporary one, at byte 8.
    uint8_t* At(uint16_t operand) { return mapBase[operand >> 14] + (operand & 0x3FFF); }

    // pc is an index into the quads, and each case moves it on itself. Apart from an unknown
    // operation, the loop ends only when the record entered from the host returns.
    void Run(int32_t pc) {
        for (;;) {
            const VMQuad& quad = mpQuads[pc];
            Record& record = *mpCurrent;
            switch (static_cast<VMoperation>(quad.mubOperation)) {
                case VMoperation::Param: Push(At(quad.A())); ++pc; break;
                // A is the size of the volatile area and B that of the temporary one. Both are
                // zeroed, as the buffers may hold words of an earlier call.
                case VMoperation::BeginFunction:
                    record.volatileArea.assign(quad.A(), 0);
                    record.temporaryArea.assign(quad.B(), 0);
                    Refresh();
                    ++pc;
                    break;
                // The callee starts with empty areas, since its own BeginFunction sizes them. It
                // comes back to the quad after this one.
                case VMoperation::Call:
                    Enter(pc + 1, 0);
                    pc = quad.Target();
                    break;
                // The value is read before the record is left, while the bases still point at the
                // callee's areas. The outermost record gives it to the host, others to the
                // caller's slot: when CallLoop has called Add the depth is 2, so the slot is in
                // record 0.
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
                case VMoperation::NativeParam: mNativeStack.Push(At(quad.A())); ++pc; break;
                case VMoperation::NativeCall:
                    mlNativeResult = VMCore::mparrayNativeFunctions[quad.Target()](&mNativeStack);
                    // Without this the next native would find the words of this one on the stack
                    // before its own.
                    mNativeStack.Reset();
                    ++pc;
                    break;
                case VMoperation::NativeGetReturn: Store(At(quad.A()), static_cast<uint32_t>(mlNativeResult)); ++pc; break;
                case VMoperation::Goto: pc = quad.Target(); break;
                // The conditional jumps carry the target in Value, as A names the tested word. The
                // test is on the raw bits.
                case VMoperation::IfNotZeroGoto: pc = Load(At(quad.A())) != 0 ? quad.Value() : pc + 1; break;
                case VMoperation::IfZeroGoto: pc = Load(At(quad.A())) == 0 ? quad.Value() : pc + 1; break;
                case VMoperation::Affect0Integer: std::memmove(At(quad.A()), At(quad.B()), 4); ++pc; break;
                // The constant is stored bit for bit, so one case serves integers and floats; 0.5
                // arrives as 0x3F000000.
                case VMoperation::Affect0ConstantInteger:
                case VMoperation::Affect0ConstantFloat: Store(At(quad.A()), quad.mulSecond); ++pc; break;
                // The cast cuts towards zero. Converge runs 1, 1.5, 1.75, so three turns give 1;
                // after 25 turns rounding has brought the float to exactly 2.
                case VMoperation::Affect1CastToInteger:
                    Store(At(quad.A()), static_cast<uint32_t>(static_cast<int32_t>(LoadFloat(At(quad.B())))));
                    ++pc;
                    break;
                // Unsigned arithmetic wraps on overflow, where signed would be undefined. Count
                // needs it: the sum for 100,000 is 5,000,050,000, which leaves 705,082,704 in 32
                // bits.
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
    VMNativeStack mNativeStack;
    int32_t mlNativeResult = 0;
};

// The static is made by the first benchmark that asks, and a failed load is remembered, not tried
// again.
bool ScriptLoaded() {
    static LoadedScript script;
    return script.loaded;
}

bool Ready(benchmark::State& state, QLSimpleVirtualMachine& machine) {
    if (!ScriptLoaded() || !machine.Bind("Bench")) {
        state.SkipWithError("the benchmark script did not load");
        return false;
    }
    return true;
}

// Runs the function with the turns (and the further words) on the machine
// and on the reference, each iteration, and sets the counters.
void RunLoopOn(benchmark::State& state, QLSimpleVirtualMachine& machine, const char* name,
               std::initializer_list<int32_t> more = {}) {
    // Built from the machine's class, so the machine has to be bound to it by now.
    Reference reference(machine.GetClass(), &machine);
    const FunctionInformations* function = VMCodeManager::SearchFunction(machine.GetClass(), name);
    const int32_t turns = static_cast<int32_t>(state.range(0));
    std::vector<int32_t> words{turns};
    words.insert(words.end(), more.begin(), more.end());
    const uint64_t before = machine.GetInstructionCount();
    double machineSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        // The results are compared rather than kept from the optimiser
        // (GCC 12 drops a value kept by DoNotOptimize here).
        const double start = ThreadSeconds();
        int32_t result = 0;
        // CallEvent is given a braced list, whose length is fixed when compiled, so only one or
        // four words are possible and more must be empty or hold three.
        if (words.size() == 1)
            result = machine.CallEvent(name, {turns});
        else
            result = machine.CallEvent(name, {words[0], words[1], words[2], words[3]});
        const double middle = ThreadSeconds();
        const int32_t expected = reference.Call(*function, words.data(), static_cast<int>(words.size()));
        const double end = ThreadSeconds();
        if (result != expected) {
            state.SkipWithError("the reference computed another result");
            return;
        }
        // Only the machine's share is reported as the iteration time, so the benchmarks that come
        // here need UseManualTime.
        state.SetIterationTime(middle - start);
        machineSeconds += middle - start;
        referenceSeconds += end - middle;
    }
    // Both ran the same quads.
    const double quads = static_cast<double>(machine.GetInstructionCount() - before);
    state.counters["quads/s"] = quads / machineSeconds;
    state.counters["reference_quads/s"] = quads / referenceSeconds;
    // The quads cancel out, so the ratio of the rates is that of the times turned over: 10 ms for
    // the machine and 8 ms for the reference give 0.8.
    state.counters["ratio"] = referenceSeconds / machineSeconds;
}

void RunLoop(benchmark::State& state, const char* name) {
    QLSimpleVirtualMachine machine;
    if (!Ready(state, machine)) return;
    RunLoopOn(state, machine, name);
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

// The pure operations of an actor class answered with nothing, for the
// world loop's rider and horse.
template <class Base>
class BenchWorldActor : public Base {
public:
    explicit BenchWorldActor(uint32_t type) { this->mulType = type; }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    bool Hourglass() override { return true; }
};

// A small level the world queries run on: twelve doors in a row, the
// station building with two of them, a place before the last door, and a
// rider inside the building on his horse.
struct BenchWorld {
    BenchWorld() {
        engine.mpFastFindGrid = &grid;
        for (int i = 0; i < 12; ++i) {
            auto* door = new KRDoor;
            // The doors stand 120 apart, from x = 100 for the first to 1420 for the twelfth, each
            // with its second point 30 less in y.
            door->mMiddlePoint = QLGeoPoint2D(100.0f + 120.0f * static_cast<float>(i), 400.0f);
            door->mSecondPoint = door->mMiddlePoint + QLGeoVector2D(0.0f, -30.0f);
            grid.mArrayDoors.InsertLast(door);
        }
        station = new KRSectorBuilding;
        grid.mArraySectors.InsertLast(station);
        grid.mArrayBuildings.InsertLast(station);
        station->AddDoor(grid.mArrayDoors[10], false);
        station->AddDoor(grid.mArrayDoors[11], false);
        place.x = 100.0f + 120.0f * 11.0f;
        place.y = 420.0f;
        // The first entry, and so the one GetLocation(0) below asks for.
        grid.mArrayScriptObjects.InsertLast(&place);
        rider = new BenchWorldActor<KRElementActorHuman>(KRelementTypeCivilian);
        horse = new BenchWorldActor<KRElementActorHorse>(KRelementTypeHorse);
        for (KRElement* element : {static_cast<KRElement*>(rider), static_cast<KRElement*>(horse)}) {
            engine.marrayElements.InsertLast(element);
            KRScript::AddElement(element);
        }
        // The rider's sprite is in the station, and rider and horse point at each other, because
        // World asks from both sides.
        rider->mpSprite->mpSector = station;
        rider->mpHorse = horse;
        horse->mpRider = rider;
        placeWord = KRScript::GetLocation(0);
        riderWord = KRScript::ElementWord(rider, "bench");
        horseWord = KRScript::ElementWord(horse, "bench");
    }
    // The grid deletes its doors and sectors (before the engine its
    // elements), the place is ours.
    ~BenchWorld() { rider->mpSprite->mpSector = nullptr; }
    KREngine engine;
    KRFastFindGrid grid;
    KRPointScript place;
    KRSectorBuilding* station = nullptr;
    KRElementActorHuman* rider = nullptr;
    KRElementActorHorse* horse = nullptr;
    int32_t placeWord = 0, riderWord = 0, horseWord = 0;
};

void BM_WorldQueries(benchmark::State& state) {
    if (!ScriptLoaded()) {
        state.SkipWithError("the benchmark script did not load");
        return;
    }
    BenchWorld world;
    VMCoreCustom machine;
    if (!machine.InitializeExtensions() || !machine.Bind("Bench")) {
        state.SkipWithError("the benchmark script or its natives did not load");
        return;
    }
    // The order must match World's getparam offsets: turns at 0, place at 4, rider at 8, horse at
    // 12.
    RunLoopOn(state, machine, "World", {world.placeWord, world.riderWord, world.horseWord});
    state.SetItemsProcessed(state.iterations() * state.range(0) * 5);
}
BENCHMARK(BM_WorldQueries)->Arg(20000)->UseManualTime();

// One event as an object raises it: two pushed words, a call by name, the result.
void BM_HostCall(benchmark::State& state) {
    QLSimpleVirtualMachine machine;
    if (!Ready(state, machine)) return;
    for (auto _ : state) {
        int32_t arguments[2] = {3, 4};
        // 3 and 4 are two words of four bytes, hence 8, and Add returns 7. The push must precede
        // the call, and the result is fetched after it.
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
