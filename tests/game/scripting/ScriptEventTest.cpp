/*
 * Raises script events through the event interfaces and checks what a running script receives: its
 * arguments, the element This names, and the result handed back. SetUp loads one script source,
 * binds one machine per scriptable object to a class of it, and replaces two entries of the shared
 * native table with probes. Many of the scripted events only return the handle the probe gives for
 * This, so an event's return value shows which element was current while it ran. The native table
 * and KRScript::pScriptThis are static, so the probes go in after the machines exist and TearDown
 * resets what was set.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/scripting/IActorNPCScript.h"
#include "game/scripting/IElementTargetScript.h"
#include "game/scripting/IEngineScript.h"
#include "game/scripting/IWaypointScript.h"
#include "game/scripting/IZoneScript.h"
#include "game/scripting/KRScript.h"
#include "ScriptFixture.h"
#include "game/scripting/VMCoreCustom.h"
#include "script/VMHandleRegistry.h"

namespace {

// Stand-ins for level elements: only their addresses are used, as the
// handles registered for them.
int gNPC, gTarget, gActor, gOuter, gUnregistered;
// The result points at an int, so it may be compared or looked up as a handle but must never be
// dereferenced.
KRElement* Element(int& object) { return reinterpret_cast<KRElement*>(&object); }

// The zone that NativeEnterZone raises its event on. A test that runs the NPC's ActionChange has
// to set it first, since the native calls straight through it.
IZoneScript* gpZone = nullptr;

// Hands the script the handle of the element that is current at the moment of the call, which
// makes This visible as an event's result.
int32_t NativeThis(VMNativeStack*) { return KRScript::ElementWord(KRScript::pScriptThis, "This"); }

// Raises a zone event from inside a running script, as a native that
// moves an actor into a zone does.
int32_t NativeEnterZone(VMNativeStack*) { return gpZone->EnterZone(Element(gActor)); }

// Builds a function that returns what native 123 gives, the entry SetUp points at NativeThis.
// `params` counts the words pushed for the script, without an element that only becomes This:
// FilterEvent(npc, actor, 99) has 2.
std::string ReturnsThis(const char* name, int params) {
    return std::string(".function ") + name + " params " + std::to_string(params) +
           " retval 4 temp 4\n    begin 0 4\n    nativecall 123\n    nativegetreturn T0\n    retval T0\n";
}

// A function belongs to the last `.class` above it, so the order of the pieces matters: Initialize
// and FilterEvent join NPC because they are appended before Target opens.
std::string EventScript() {
    // NPC keeps three 4-byte words at H0, H4 and H8. AIStateChange fills them from its parameters,
    // and First, Second and Third read them back in later calls. ActionChange stores the result of
    // native 0 in H0 but returns that of native 123, so the two can be checked separately.
    std::string source = R"(
.class NPC size 12
.function AIStateChange params 3 temp 4
    begin 0 4
    getparam T0 0
    mov H0 T0
    getparam T0 4
    mov H4 T0
    getparam T0 8
    mov H8 T0
    return
.function First retval 4
    begin 0 0
    retval H0
.function Second retval 4
    begin 0 0
    retval H4
.function Third retval 4
    begin 0 0
    retval H8
.function ActionChange params 2 retval 4 temp 8
    begin 0 8
    nativecall 0
    nativegetreturn T0
    mov H0 T0
    nativecall 123
    nativegetreturn T4
    retval T4
)";
    source += ReturnsThis("Initialize", 0) + ReturnsThis("FilterEvent", 2);
    source += ".class Target\n";
    for (const char* event : {"Hit", "Stabbed", "Shooted", "Dagger", "Clicked", "Blasted", "ReallyBlasted", "Gazed",
                              "Blinded"})
        source += ReturnsThis(event, 1);
    source += ".class Zone\n" + ReturnsThis("Initialize", 0) + ReturnsThis("EnterZone", 1) + ReturnsThis("ExitZone", 1);
    source += ".class Waypoint\n" + ReturnsThis("Initialize", 0);
    source += ".function ReachPoint params 1 retval 4 temp 4\n    begin 0 4\n    getparam T0 0\n    retval T0\n";
    // Each StartUp function treats its result differently: Initialize echoes its argument,
    // CheckVictoryCondition adds 100 to its own, and Briefing returns without storing a value.
    source += R"(
.class StartUp
.function Initialize params 1 retval 4 temp 4
    begin 0 4
    getparam T0 0
    retval T0
.function Briefing
    begin 0 0
    return
.function CheckVictoryCondition params 1 retval 4 temp 8
    begin 0 8
    getparam T0 0
    seti T4 100
    add T0 T0 T4
    retval T0
)" + ReturnsThis("HourGlass", 1);
    return source;
}

class ScriptEventTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(Load(EventScript()));
        // Held by a plain pointer so that a test can destroy the machines midway and look at the
        // static state they leave.
        mpMachines = new Machines;
        // The table is filled while the machines initialise and is gone once they are destroyed,
        // so the probes can only replace entries at this point.
        VMCore::mparrayNativeFunctions[0] = NativeEnterZone;
        VMCore::mparrayNativeFunctions[123] = NativeThis;
        for (int* object : {&gNPC, &gTarget, &gActor, &gOuter})
            VMHandleRegistry::Register(VMhandleKind::Element, static_cast<uint32_t>(object - &gNPC) + 1, object);
        // No event passes gOuter, so finding it as This proves that the event kept the current
        // element.
        KRScript::pScriptThis = Element(gOuter);
    }
    void TearDown() override {
        // Does nothing when the test has already deleted the machines and cleared the pointer.
        delete mpMachines;
        gpZone = nullptr;
        KRScript::pScriptThis = nullptr;
        ScriptFixture::TearDown();
    }

    static int32_t Handle(int& object) { return KRScript::ElementWord(Element(object), "test"); }

    // Each scriptable object's machine, set up as its loader does.
    struct Machines {
        Machines() {
            for (VMCoreCustom* machine : {&npc, &target, &zone, &waypoint, &engine}) machine->InitializeExtensions();
            npc.Bind("NPC");
            target.Bind("Target");
            zone.Bind("Zone");
            waypoint.Bind("Waypoint");
            engine.Bind("StartUp");
            npcEvents.mpVirtualMachine = &npc;
            targetEvents.mpVirtualMachine = &target;
            zoneEvents.mpVirtualMachine = &zone;
            waypointEvents.mpVirtualMachine = &waypoint;
            engineEvents.mpVirtualMachine = &engine;
        }
        // Declared before the event objects and therefore destroyed after them, so no event object
        // outlives the machine it points to.
        VMCoreCustom npc, target, zone, waypoint, engine;
        IActorNPCScript npcEvents;
        IElementTargetScript targetEvents;
        IZoneScript zoneEvents;
        IWaypointScript waypointEvents;
        IEngineScript engineEvents;
    };
    Machines* mpMachines = nullptr;
};

TEST_F(ScriptEventTest, MachinesShareOneTableOf200Natives) {
    // Every service's natives took their entries without a clash.
    EXPECT_FALSE(Logged("InitializeStaticExtensions() unsuccessful"));
    EXPECT_EQ(VMCore::mslNativeFunctionsCount, 200);
    EXPECT_EQ(VMCore::mslVMCount, 5);
    // Every entry has its service.
    for (int index = 0; index < 200; ++index) EXPECT_NE(VMCore::mparrayNativeFunctions[index], nullptr) << index;
    // The static table goes with the last machine. Clearing the pointer keeps TearDown from
    // deleting the machines twice.
    delete mpMachines;
    mpMachines = nullptr;
    EXPECT_EQ(VMCore::mslVMCount, 0);
    EXPECT_EQ(VMCore::mparrayNativeFunctions, nullptr);
}

// The order of the calls matters: Briefing shows 103 only because CheckVictoryCondition(3) left 3
// + 100 on the same machine just before.
TEST_F(ScriptEventTest, EngineEventsPassTheirArgumentsAndResults) {
    Machines& m = *mpMachines;
    EXPECT_EQ(m.engineEvents.Initialize(), 0);
    EXPECT_EQ(m.engineEvents.CheckVictoryCondition(3), 103);
    EXPECT_EQ(m.engineEvents.Briefing(), 103);  // ends without a value: the previous result stays
    EXPECT_EQ(m.engineEvents.Initialize(7), 7);
}

TEST_F(ScriptEventTest, ArgumentsArePushedInOrderWithElementsAsHandles) {
    Machines& m = *mpMachines;
    // The first element becomes This and is not pushed, so the script's first parameter is 5, not
    // the NPC's handle.
    m.npcEvents.AIStateChange(Element(gNPC), 5, 11, Element(gTarget));
    int32_t value = 0;
    const std::pair<const char*, int32_t> expected[] = {{"First", 5}, {"Second", 11}, {"Third", Handle(gTarget)}};
    for (const auto& [function, word] : expected) {
        m.npc.Call(function);
        m.npc.GetReturnValue(value);
        EXPECT_EQ(value, word) << function;
    }
    EXPECT_EQ(m.waypointEvents.ReachPoint(Element(gActor)), Handle(gActor));
    EXPECT_EQ(m.waypointEvents.ReachPoint(nullptr), 0);
    // Scripts never see pointers: an element without a handle arrives as none.
    EXPECT_EQ(m.waypointEvents.ReachPoint(Element(gUnregistered)), 0);
    EXPECT_TRUE(Logged("Script event ReachPoint: an element without a script handle is passed as none."));
}

TEST_F(ScriptEventTest, EventsSetOrKeepTheElementOfThis) {
    Machines& m = *mpMachines;
    struct Case {
        const char* event;
        std::function<int32_t()> raise;
        int* self;  // the element This names during the event
    };
    // The number of elements does not tell whether This changes: EnterZone makes its single actor
    // This, while Blasted and the two-argument FilterEvent leave gOuter in place.
    const Case cases[] = {
        {"NPC Initialize", [&] { return m.npcEvents.Initialize(Element(gNPC)); }, &gNPC},
        {"NPC FilterEvent", [&] { return m.npcEvents.FilterEvent(Element(gNPC), Element(gActor), 99); }, &gNPC},
        {"PrototypeFilterEvent's FilterEvent", [&] { return m.npcEvents.FilterEvent(Element(gActor), 21); }, &gOuter},
        {"Hit", [&] { return m.targetEvents.Hit(Element(gTarget), Element(gActor)); }, &gTarget},
        {"Stabbed", [&] { return m.targetEvents.Stabbed(Element(gTarget), Element(gActor)); }, &gTarget},
        {"Shooted", [&] { return m.targetEvents.Shooted(Element(gTarget), Element(gActor)); }, &gTarget},
        {"Dagger", [&] { return m.targetEvents.Dagger(Element(gTarget), Element(gActor)); }, &gTarget},
        {"Clicked", [&] { return m.targetEvents.Clicked(Element(gTarget), Element(gActor)); }, &gTarget},
        {"Blasted", [&] { return m.targetEvents.Blasted(Element(gActor)); }, &gOuter},
        {"ReallyBlasted", [&] { return m.targetEvents.ReallyBlasted(Element(gActor)); }, &gOuter},
        {"Gazed", [&] { return m.targetEvents.Gazed(Element(gActor)); }, &gOuter},
        {"Blinded", [&] { return m.targetEvents.Blinded(Element(gActor)); }, &gOuter},
        {"EnterZone", [&] { return m.zoneEvents.EnterZone(Element(gActor)); }, &gActor},
        {"ExitZone", [&] { return m.zoneEvents.ExitZone(Element(gActor)); }, &gActor},
        {"zone Initialize", [&] { return m.zoneEvents.Initialize(); }, &gOuter},
        {"waypoint Initialize", [&] { return m.waypointEvents.Initialize(); }, &gOuter},
        {"HourGlass", [&] { return m.engineEvents.HourGlass(4); }, &gOuter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(c.raise(), Handle(*c.self));
        // Checked after every case, because the next one relies on gOuter being current again.
        EXPECT_EQ(KRScript::pScriptThis, Element(gOuter));
    }
}

// An NPC event whose native raises a zone event: inside the zone event This
// is the entering actor, and back in the NPC's script it is the NPC again.
TEST_F(ScriptEventTest, NestedEventsRestoreThis) {
    Machines& m = *mpMachines;
    gpZone = &m.zoneEvents;
    // The zone event runs first, inside native 0, and the returned handle is looked up after it,
    // so a This left on the actor would show here.
    EXPECT_EQ(m.npcEvents.ActionChange(Element(gNPC), 3, 2), Handle(gNPC));
    int32_t insideZone = 0;
    // ActionChange kept the zone event's result in H0, and First reads that word.
    m.npc.Call("First");
    m.npc.GetReturnValue(insideZone);
    EXPECT_EQ(insideZone, Handle(gActor));
    EXPECT_EQ(KRScript::pScriptThis, Element(gOuter));
}

TEST_F(ScriptEventTest, EventsWithoutAScriptReportAndGiveZero) {
    IZoneScript unset;
    EXPECT_EQ(unset.EnterZone(Element(gActor)), 0);
    EXPECT_TRUE(Logged("Script event EnterZone raised on an object without a script machine"));
    EXPECT_EQ(KRScript::pScriptThis, Element(gOuter));

    // A target whose bind failed still gets its events raised.
    VMCoreCustom failed;
    failed.InitializeExtensions();
    EXPECT_FALSE(failed.Bind("NoSuchTarget"));
    IElementTargetScript target;
    target.mpVirtualMachine = &failed;
    EXPECT_EQ(target.Hit(Element(gTarget), Element(gActor)), 0);
    EXPECT_TRUE(Logged("cannot call Hit (class none): no script class is bound"));

    // A class without the event: FilterEvent answers 0, which drops it.
    IActorNPCScript npc;
    // This machine is bound, but its class has only Initialize, EnterZone and ExitZone, so the
    // lookup of FilterEvent fails.
    npc.mpVirtualMachine = &mpMachines->zone;
    EXPECT_EQ(npc.FilterEvent(Element(gNPC), Element(gActor), 500), 0);
    EXPECT_TRUE(Logged("cannot call FilterEvent (class Zone)"));
}

}  // namespace
