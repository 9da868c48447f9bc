// Lines an actor crosses in a tick (a saddled horse handing the display
// order to its load and rider; moves that stop on, go along or go on from
// a border of a concave zone, track and patch), and the doors it passes
// into buildings and lifts.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "LevelWriter.h"
#include "LogCapture.h"
#include "MotionTestSupport.h"
#include "PlacedElement.h"
#include "ScbAssembler.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRElevationLine.h"
#include "game/spatial/KRLineDisplayOrder.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSectorPatch.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/spatial/KRSectorScript.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRposture.h"
#include "script/QLSimpleVirtualMachine.h"
#include "script/VMHandleRegistry.h"
#include "spatial/GridTestSupport.h"

namespace {

// The actor stood at `from` and now stands at `to`: the lines between are
// crossed.
void Move(MotionActor* actor, QLGeoPoint2D from, QLGeoPoint2D to) {
    actor->mpSprite->mPreviousPositionMap = from;
    actor->mpSprite->SetPositionMap(to);
    actor->mpSprite->ComputePositionAll();
    actor->CheckForLineCrossing();
}

// Three raised planes side by side: A | B at x = 100, B | C at x = 110, and
// a script zone from x = 150 to 200.
class Crossing : public MotionFixture {
protected:
    void File(bool reversed) {
        first = Bond(100, &a, &b);
        second = Bond(110, &b, &c);
        KRElevationLine* order[2] = {first, second};
        if (reversed) std::swap(order[0], order[1]);
        for (KRElevationLine* line : order) ASSERT_TRUE(mpGrid->AddLine(line, 0, true));
        zone = GridTest::Rect<KRSectorScript>(KRsectorTypeScriptArea, 150, 0, 200, 200);
        ASSERT_TRUE(mpGrid->AddSector(zone, 0, true));
        ASSERT_TRUE(mpGrid->AddSectorLines(zone, 0, true));
        ASSERT_TRUE(mpGrid->Finalize());
    }
    static KRElevationLine* Bond(float x, KRSightObstacle* from, KRSightObstacle* to) {
        auto* line = new KRElevationLine;
        line->p1 = QLGeoPoint2D(x, 0);
        line->p2 = QLGeoPoint2D(x, 200);
        line->mpFirstObstacle = from;
        line->mpSecondObstacle = to;
        return line;
    }
    MotionActor* On(KRSightObstacle* area, QLGeoPoint2D at) {
        MotionActor* actor = Actor(at);
        actor->mpSprite->SetObstacle(area);
        return actor;
    }

    KRSightObstacle a, b, c;
    KRElevationLine* first = nullptr;
    KRElevationLine* second = nullptr;
    KRSectorScript* zone = nullptr;
};

TEST_F(Crossing, OnlyAMotionThatLeavesTheLineCrossesIt) {
    File(false);
    struct Case {
        const char* name;
        QLGeoPoint2D from, to;
        KRSightObstacle* area;
    };
    const Case cases[] = {
        {"no motion, standing on the line", {100, 50}, {100, 50}, &a},
        {"starting on the line", {100, 50}, {105, 50}, &a},
        {"ending on the line", {95, 50}, {100, 50}, &b},
        {"across it", {95, 50}, {105, 50}, &b},
        {"beside it", {80, 50}, {90, 50}, &a},
    };
    for (const Case& c : cases) {
        MotionActor* actor = On(&a, c.from);
        Move(actor, c.from, c.to);
        EXPECT_EQ(actor->mpSprite->mpSightObstacle, c.area) << c.name;
    }
    EXPECT_EQ(first->muwHighlightTicks, 10);
    EXPECT_EQ(first->muwHighlightColour, 4000) << "lit again while still lit";
}

// Either filing order of the two bonds in the grid.
class ChainedBonds : public Crossing, public ::testing::WithParamInterface<bool> {};

TEST_P(ChainedBonds, AreCrossedInChainOrderWhateverTheGridsOrder) {
    File(GetParam());
    MotionActor* there = On(&a, {95, 50});
    Move(there, {95, 50}, {115, 50});
    EXPECT_EQ(there->mpSprite->mpSightObstacle, &c);
    MotionActor* back = On(&c, {115, 50});
    Move(back, {115, 50}, {95, 50});
    EXPECT_EQ(back->mpSprite->mpSightObstacle, &a);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ChainedBonds, ::testing::Bool());

TEST_F(Crossing, ABondFromNeitherSideIsReportedAndTheAreaKept) {
    File(false);
    LogCapture log;
    MotionActor* actor = On(&c, {95, 50});
    Move(actor, {95, 50}, {105, 50});
    EXPECT_EQ(actor->mpSprite->mpSightObstacle, &c);
    EXPECT_EQ(log.Count("VERBOTEN : Illegal bond crossing : (100.000000,0.000000)"), 1u);
    EXPECT_EQ(log.Count("ABSOLUT VERBOTEN !: No projection area was found for this bond at second try"), 1u);
}

TEST_F(Crossing, AScriptZoneIsEnteredAndLeftAcrossItsBorder) {
    File(false);
    MotionActor* actor = Actor({140, 50});
    Move(actor, {140, 50}, {160, 50});
    EXPECT_EQ(zone->mlistOccupants.Count(), 1);
    Move(actor, {160, 50}, {170, 60});
    EXPECT_EQ(zone->mlistOccupants.Count(), 1) << "moving inside crosses nothing";
    Move(actor, {170, 60}, {210, 60});
    EXPECT_EQ(zone->mlistOccupants.Count(), 0);
    // Steps that end right on the border: in, then out.
    Move(actor, {140, 50}, {150, 50});
    EXPECT_EQ(zone->mlistOccupants.Count(), 1);
    Move(actor, {150, 50}, {170, 50});
    Move(actor, {170, 50}, {200, 50});
    EXPECT_EQ(zone->mlistOccupants.Count(), 0) << "leaving onto the border is leaving";
    Move(actor, {200, 50}, {210, 50});
    EXPECT_EQ(zone->mlistOccupants.Count(), 0);
}

// A move over more than one of the zone's borders in a tick (a fast body
// through it, a step over its corner) is heard by the side it ends on: the
// zone lists the actor exactly when it ends inside, and is never told of a
// leave it did not see begin, nor of a second entry.
TEST_F(Crossing, AMoveOverTwoOfAZonesBordersIsHeardByWhereItEnds) {
    File(false);
    struct Case {
        const char* name;
        QLGeoPoint2D before;  // where it walked from into its start
        QLGeoPoint2D from, to;
    };
    const Case cases[] = {
        {"through it from side to side", {140, 50}, {140, 50}, {210, 50}},
        {"out over its corner", {140, 10}, {160, 10}, {140, -10}},
        {"past its corner from outside", {130, 10}, {140, 10}, {160, -10}},
        {"in over its corner", {140, -20}, {140, -10}, {160, 10}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        MotionActor* actor = Actor(c.before);
        Move(actor, c.before, c.from);
        ASSERT_EQ(zone->mlistOccupants.Find(actor) >= 0, zone->IsInside_p(c.from)) << c.name;
        Move(actor, c.from, c.to);
        EXPECT_EQ(zone->mlistOccupants.Find(actor) >= 0, zone->IsInside_p(c.to)) << c.name;
        EXPECT_EQ(log.Count("VERBOTEN"), 0u) << c.name << ": " << testing::PrintToString(log.Lines());
    }
}

// A train's first display-order line along y = 100: below it the sprites
// draw over the train (base + 2).
class DisplayOrderCrossing : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        auto* line = new KRLineDisplayOrder;
        line->p1 = QLGeoPoint2D(0, 100);
        line->p2 = QLGeoPoint2D(300, 100);
        line->mlBase = 5;
        line->mbFirstLine = 1;
        ASSERT_TRUE(mpGrid->AddLine(line, 0, true));
        ASSERT_TRUE(mpGrid->Finalize());
        KRLineDisplayOrder::mulNumberOfZones = 3;
    }
    void TearDown() override {
        KRLineDisplayOrder::mulNumberOfZones = 0;
        MotionFixture::TearDown();
    }
};

TEST_F(DisplayOrderCrossing, CrossingOrStandingBelowALineTakesItsBias) {
    MotionActor* actor = Actor({50, 90});
    KRSprite& sprite = *actor->mpSprite;
    sprite.InitializeDisplayOrder(false);
    EXPECT_EQ(sprite.mlDisplayOrderBias, -3) << "no line above";
    sprite.mPreviousPositionMap = QLGeoPoint2D(50, 90);
    sprite.SetPositionMap(QLGeoPoint2D(50, 110));
    sprite.ComputePositionAll();
    actor->CheckForLineCrossing();
    EXPECT_EQ(sprite.mlDisplayOrderBias, 7);
    sprite.mlDisplayOrderBias = 0;
    sprite.InitializeDisplayOrder(false);
    EXPECT_EQ(sprite.mlDisplayOrderBias, 7);
    // Back above it: the vehicle rule, which without a track is the base.
    sprite.mPreviousPositionMap = QLGeoPoint2D(50, 110);
    sprite.SetPositionMap(QLGeoPoint2D(50, 90));
    sprite.ComputePositionAll();
    actor->CheckForLineCrossing();
    EXPECT_EQ(sprite.mlDisplayOrderBias, 5);
}

TEST_F(DisplayOrderCrossing, ASaddledHorsePassesTheBiasToItsLoadAndRider) {
    for (bool saddled : {true, false}) {
        auto* horse = new KRElementActorHorse;
        mpEngine->marrayElements.InsertLast(horse);
        horse->mpFastFindGrid = mpGrid.get();
        auto* rider = new Concrete<KRElementActorHuman>;
        rider->mulType = KRelementTypeHuman;
        mpEngine->marrayElements.InsertLast(rider);
        auto* load = new KRElementObject;
        mpEngine->marrayElements.InsertLast(load);
        if (saddled) horse->mpAttachedObject = load;
        horse->mpRider = rider;
        KRSprite& sprite = *horse->mpSprite;
        sprite.mPreviousPositionMap = QLGeoPoint2D(50, 90);
        sprite.SetPositionMap(QLGeoPoint2D(50, 110));
        sprite.ComputePositionAll();
        horse->CheckForLineCrossing();
        EXPECT_EQ(sprite.mlDisplayOrderBias, 7) << saddled;
        EXPECT_EQ(load->mpSprite->mlDisplayOrderBias, saddled ? 7 : 0) << saddled;
        EXPECT_EQ(rider->mpSprite->mlDisplayOrderBias, saddled ? 7 : 0) << "no saddle passes nothing";
    }
}

TEST_F(Crossing, TheTickChecksTheLinesOfItsMotion) {
    File(false);
    MotionActor* actor = On(&a, {90, 50});
    Running(actor, {MotionTest::Order(3, {120, 50})});
    for (int tick = 0; tick < 30 && actor->mpSprite->mPositionMap.x < 120; ++tick) actor->Hourglass();
    EXPECT_EQ(actor->mpSprite->mpSightObstacle, &c);
}

// A patch whose trigger area is the square from (150, 0) to (200, 200),
// with its border lines.
class PatchCrossing : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        patch = new KRPatch;
        patch->mbUsable = patch->mbUsableAtStart = 1;
        auto* trigger = GridTest::Rect<KRSectorPatch>(0x184, 150, 0, 200, 200);
        trigger->mpPatch = patch;
        patch->mpTriggerSector = trigger;
        ASSERT_TRUE(mpGrid->AddPatch(patch, 0, true));
        ASSERT_TRUE(mpGrid->Finalize());
    }
    KRPatch* patch = nullptr;  // the grid's
};

TEST_F(PatchCrossing, PlayableCharactersApplyItAndTheLastOneOutTakesItBack) {
    MotionActor* first = Actor({140, 50}, KRelementTypePC);
    MotionActor* second = Actor({140, 80}, KRelementTypePC);
    Move(first, {140, 50}, {160, 50});
    EXPECT_EQ(patch->mbApplied, 1);
    EXPECT_EQ(patch->mlistOccupants.Count(), 1);
    Move(second, {140, 80}, {160, 80});
    EXPECT_EQ(patch->mlistOccupants.Count(), 2);
    Move(first, {160, 50}, {210, 50});
    EXPECT_EQ(patch->mbApplied, 1) << "one is still inside";
    Move(second, {160, 80}, {140, 80});
    EXPECT_EQ(patch->mbApplied, 0);
    EXPECT_EQ(patch->mlistOccupants.Count(), 0);

    // Other actors, and an unusable patch, change nothing.
    MotionActor* other = Actor({140, 50});
    Move(other, {140, 50}, {160, 50});
    EXPECT_EQ(patch->mbApplied, 0);
    patch->mbUsable = 0;
    Move(first, {140, 50}, {160, 50});
    EXPECT_EQ(patch->mbApplied, 0);
    EXPECT_EQ(patch->mlistOccupants.Count(), 0);
}

// A character through the trigger area in one step, or into it over its
// corner: the patch is applied exactly while someone is inside.
TEST_F(PatchCrossing, AStepOverTwoOfItsBordersIsHeardByWhereItEnds) {
    LogCapture log;
    MotionActor* fast = Actor({140, 50}, KRelementTypePC);
    Move(fast, {140, 50}, {210, 50});
    EXPECT_EQ(patch->mbApplied, 0) << "through it";
    EXPECT_EQ(patch->mlistOccupants.Count(), 0);
    MotionActor* corner = Actor({140, -10}, KRelementTypePC);
    Move(corner, {140, -10}, {160, 10});
    EXPECT_EQ(patch->mbApplied, 1) << "in over the corner";
    EXPECT_EQ(patch->mlistOccupants.Count(), 1);
    Move(corner, {160, 10}, {140, -10});
    EXPECT_EQ(patch->mbApplied, 0) << "out over the corner";
    EXPECT_EQ(patch->mlistOccupants.Count(), 0);
    EXPECT_EQ(log.Count("VERBOTEN"), 0u) << testing::PrintToString(log.Lines());
}

// A track from (150, 0) to (200, 200) with its edges: a walker over two of
// them in a step is on it exactly when the step ends there, and listed once.
class TrackCrossing : public MotionFixture {};

TEST_F(TrackCrossing, AStepOverTwoOfItsEdgesIsHeardByWhereItEnds) {
    auto* track = GridTest::Rect<KRSectorRailroad>(KRsectorTypeRailroadArea, 150, 0, 200, 200);
    ASSERT_TRUE(mpGrid->AddSector(track, 0, true));
    ASSERT_TRUE(mpGrid->AddSectorLines(track, 0, true));
    ASSERT_TRUE(mpGrid->Finalize());
    struct Step {
        const char* name;
        QLGeoPoint2D from, to;
        int entries;
    };
    const Step steps[] = {
        {"in over its corner", {140, -10}, {160, 10}, 1},
        {"out over its corner", {160, 10}, {140, -10}, 0},
        {"through it from side to side", {140, 50}, {210, 50}, 0},
    };
    MotionActor* walker = Actor({140, -10});
    for (const Step& step : steps) {
        Move(walker, step.from, step.to);
        EXPECT_EQ(GridTest::Entries(track->mlistOccupants, static_cast<const KRElement*>(walker)), step.entries)
            << step.name;
        EXPECT_EQ(walker->mbOnRailroad, step.entries) << step.name;
    }
}

// EnterZone and ExitZone count their calls (H0, H4).
constexpr char kCountingZone[] = R"(
.class Counter size 8
.function Initialize retval 4
    begin 0 0
    retval H0
.function EnterZone params 1 retval 4 temp 4
    begin 0 4
    seti T0 1
    add H0 H0 T0
    retval H0
.function ExitZone params 1 retval 4 temp 4
    begin 0 4
    seti T0 1
    add H4 H4 T0
    retval H4
.function Entered retval 4
    begin 0 0
    retval H0
.function Exited retval 4
    begin 0 0
    retval H4
)";

// A script zone whose class counts its events, a track and a patch's
// trigger area on one L-shaped outline: the column x = 150 to 200, y = 0
// to 200, and the foot x = 200 to 250, y = 100 to 200. The notch beside
// the column above the foot is outside; its corner (200, 100) juts in.
class ConcaveCrossing : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        mSavedOption = gGlobalOptions.mbScriptOption;
        gGlobalOptions.mbScriptOption = 1;
        ScbWriter script;
        std::string error;
        ASSERT_TRUE(ScbAssembler::Assemble(kCountingZone, script, &error)) << error;
        ASSERT_TRUE(script.WriteTo("level.scb", &error)) << error;
        ASSERT_TRUE(QLSimpleVirtualMachine::Initialize("level"));

        LevelWriter::ScriptZone record;
        record.polygon = {{150, 0}, {150, 200}, {250, 200}, {250, 100}, {200, 100}, {200, 0}};
        record.hasScript = true;
        record.className = "Counter";
        const Bytes bytes = LevelWriter::Zone(record);
        QLRecordReader reader(bytes.data(), bytes.size(), "concave.krd", "SCRP");
        auto loaded = std::make_unique<KRSectorScript>();
        ASSERT_GT(loaded->LoadFromFile(reader), 0);
        ASSERT_TRUE(loaded->HasRunningScript());
        zone = loaded.release();
        ASSERT_TRUE(mpGrid->AddSector(zone, 0, true));
        ASSERT_TRUE(mpGrid->AddSectorLines(zone, 0, true));

        track = L<KRSectorRailroad>(KRsectorTypeRailroadArea);
        ASSERT_TRUE(mpGrid->AddSector(track, 0, true));
        ASSERT_TRUE(mpGrid->AddSectorLines(track, 0, true));

        patch = new KRPatch;
        patch->mbUsable = patch->mbUsableAtStart = 1;
        auto* trigger = L<KRSectorPatch>(0x184);
        trigger->mpPatch = patch;
        patch->mpTriggerSector = trigger;
        ASSERT_TRUE(mpGrid->AddPatch(patch, 0, true));
        ASSERT_TRUE(mpGrid->Finalize());
    }
    void TearDown() override {
        mpGrid.reset();  // the zone's machine before the script's
        QLSimpleVirtualMachine::Destroy();
        VMHandleRegistry::Clear();
        gGlobalOptions.mbScriptOption = mSavedOption;
        MotionFixture::TearDown();
    }
    template <class Sector>
    static Sector* L(uint32_t type) {
        return GridTest::Make<Sector>(type, {{150, 0}, {150, 200}, {250, 200}, {250, 100}, {200, 100}, {200, 0}});
    }
    int32_t Counted(const char* function) {
        int32_t value = 0;
        zone->VMCore::Call(function);
        zone->GetReturnValue(value);
        return value;
    }
    // Each area lists the character exactly when `inside` (the track once),
    // and the patch is applied then.
    void ExpectListed(const MotionActor* walker, bool inside, const std::string& what) {
        auto* actor = const_cast<MotionActor*>(walker);
        EXPECT_EQ(zone->mlistOccupants.Find(actor) >= 0, inside) << what << ": the zone";
        EXPECT_EQ(GridTest::Entries(track->mlistOccupants, static_cast<const KRElement*>(walker)), inside ? 1 : 0)
            << what << ": the track";
        EXPECT_EQ(walker->mbOnRailroad, inside ? 1 : 0) << what << ": on the track";
        EXPECT_EQ(patch->mlistOccupants.Find(actor) >= 0, inside) << what << ": the patch";
        EXPECT_EQ(patch->mbApplied, inside ? 1 : 0) << what << ": the patch applied";
    }

    KRSectorScript* zone = nullptr;  // the grid owns them
    KRSectorRailroad* track = nullptr;
    KRPatch* patch = nullptr;
    uint8_t mSavedOption = 0;
};

// A character's moves from outside, each step ending where the area's
// list should say `inside`.
struct ConcaveStep {
    QLGeoPoint2D to;
    bool inside;
};
struct ConcaveMoves {
    const char* name;
    QLGeoPoint2D start;
    std::vector<ConcaveStep> steps;
};

void PrintTo(const ConcaveMoves& moves, std::ostream* out) { *out << moves.name; }

class ConcaveMove : public ConcaveCrossing, public testing::WithParamInterface<ConcaveMoves> {};

const ConcaveMoves kConcaveMoves[] = {
    // In; out of the column and into the foot across the notch in one move;
    // out.
    {"OverTwoBordersAcrossTheNotch", {140, 60}, {{{180, 60}, true}, {{230, 130}, true}, {{230, 250}, false}}},
    // Through the foot in one move, then over the column's lower corner.
    {"ThroughTheFootThenOverTheColumnsCorner", {225, 50}, {{{225, 250}, false}, {{140, 120}, false}}},
    // Out onto the notch's side, then over two borders of the foot.
    {"StopsOnTheNotchFromInsideThenOverTwoBorders",
     {140, 50},
     {{{175, 50}, true}, {{200, 50}, false}, {{230, 250}, false}}},
    // In onto the notch's side, then into the column and out of it.
    {"StopsOnTheNotchFromOutsideThenThroughTheColumn", {225, 50}, {{{200, 50}, true}, {{175, 250}, false}}},
    // In onto the notch's side, then over two borders of the foot.
    {"StopsOnTheNotchFromOutsideThenOverTwoBorders", {225, 50}, {{{200, 50}, true}, {{230, 250}, false}}},
    // In onto the foot's top, then back into the notch and over its side
    // into the column.
    {"StopsOnTheFootFromOutsideThenIntoTheColumn",
     {225, 50},
     {{{225, 100}, true}, {{175, 50}, true}, {{140, 50}, false}}},
    // Out onto the column's side and back in, crossing nothing; out.
    {"StopsOnItsSideFromInsideAndStepsBackIn",
     {140, 50},
     {{{175, 50}, true}, {{150, 50}, false}, {{170, 50}, true}, {{140, 50}, false}}},
    // In onto the column's side and back out, crossing nothing.
    {"StopsOnItsSideFromOutsideAndStepsBackOut", {140, 50}, {{{150, 50}, true}, {{140, 50}, false}}},
    // Out onto the column's side, along it, back in and out.
    {"AlongItsSideAfterLeavingOntoIt",
     {140, 50},
     {{{175, 50}, true}, {{150, 50}, false}, {{150, 150}, false}, {{175, 150}, true}, {{175, 250}, false}}},
    // From the column along the foot's top past the jutting corner, up
    // into the notch, and out over two borders.
    {"AlongTheFootsTopPastTheJuttingCorner",
     {140, 120},
     {{{175, 100}, true}, {{225, 100}, true}, {{225, 40}, false}, {{140, 40}, false}}},
    // In onto the foot's top, along it, and up into the notch.
    {"AlongTheFootsTopAfterEnteringOntoIt",
     {225, 50},
     {{{225, 100}, true}, {{245, 100}, true}, {{245, 50}, false}}},
    // In onto the column's side, along it to the corner, and in.
    {"AlongItsSideToTheCornerAfterEnteringOntoIt",
     {140, 50},
     {{{150, 50}, true}, {{150, 0}, true}, {{175, 25}, true}}},
    // In onto the column's side, along it to the corner and on along its
    // top, then in.
    {"AlongItsSideAndOnAlongTheTopFromTheCorner",
     {140, 50},
     {{{150, 50}, true}, {{150, 0}, true}, {{175, 0}, true}, {{175, 50}, true}}},
    // Out onto the column's side, along it to the corner, and away.
    {"AlongItsSideToTheCornerAfterLeavingOntoIt",
     {140, 50},
     {{{175, 50}, true}, {{150, 50}, false}, {{150, 0}, false}, {{140, 0}, false}}},
    // Out onto the notch's side, along it to the inner corner, on along
    // the foot's top, and into the foot.
    {"AlongTheNotchsSideToItsInnerCornerAfterLeavingOntoIt",
     {140, 50},
     {{{175, 50}, true}, {{200, 50}, false}, {{200, 100}, false}, {{225, 100}, false}, {{225, 150}, true}}},
};

// After each move the zone, the track and the patch list the character
// exactly when the table says; the zone's class heard each entry and leave
// once, and nothing was reported. A move that stops on a border has crossed
// it; one that goes on from there starts on the side the area's list says,
// whatever it crosses next.
TEST_P(ConcaveMove, IsHeardOnceByTheAreasListAndWhereItEnds) {
    LogCapture log;
    int entries = 0, leaves = 0;
    bool inside = false;
    MotionActor* walker = Actor(GetParam().start, KRelementTypePC);
    QLGeoPoint2D at = GetParam().start;
    for (const ConcaveStep& step : GetParam().steps) {
        Move(walker, at, step.to);
        at = step.to;
        entries += !inside && step.inside ? 1 : 0;
        leaves += inside && !step.inside ? 1 : 0;
        inside = step.inside;
        ExpectListed(walker, inside,
                     "to (" + std::to_string(static_cast<int>(at.x)) + ", " + std::to_string(static_cast<int>(at.y)) +
                         ")");
    }
    EXPECT_EQ(Counted("Entered"), entries);
    EXPECT_EQ(Counted("Exited"), leaves);
    EXPECT_EQ(log.Count("VERBOTEN"), 0u) << testing::PrintToString(log.Lines());
}

INSTANTIATE_TEST_SUITE_P(Moves, ConcaveMove, testing::ValuesIn(kConcaveMoves),
                         [](const testing::TestParamInfo<ConcaveMoves>& info) { return std::string(info.param.name); });

// The same stop on the column's side and step back in, walked by the
// character's own ticks.
TEST_F(ConcaveCrossing, AWalkerThatStopsOnItsSideAndTurnsBackIsHeardBothWays) {
    LogCapture log;
    MotionActor* walker = Actor({140, 50}, KRelementTypePC);
    const struct Leg {
        QLGeoPoint2D to;
        bool inside;
    } legs[] = {{{175, 50}, true}, {{150, 50}, false}, {{170, 50}, true}, {{140, 50}, false}};
    for (const Leg& leg : legs) {
        Running(walker, {MotionTest::Order(3, leg.to)});
        for (int tick = 0; tick < 100 && walker->mpRunningElement != nullptr; ++tick) walker->Hourglass();
        ASSERT_EQ(walker->mpSprite->mPositionMap, leg.to);
        ExpectListed(walker, leg.inside, "walked to x = " + std::to_string(static_cast<int>(leg.to.x)));
    }
    EXPECT_EQ(Counted("Entered"), 2);
    EXPECT_EQ(Counted("Exited"), 2);
    EXPECT_EQ(log.Count("VERBOTEN"), 0u) << testing::PrintToString(log.Lines());
}

class Passage : public MotionFixture {
protected:
    KRDoor* DoorInto(KRSectorMotionArea* inner, uint32_t kind = KRDoor::kDefault) {
        door.mpFirstSector = &street;
        door.mpSecondSector = inner;
        door.muwSecondLayer = 1;
        door.mulKind = kind;
        door.mFirstPoint = QLGeoPoint2D(10, 10);
        return &door;
    }
    KRSectorMotionArea street;
    KRDoor door;
};

TEST_F(Passage, ABuildingHidesItsOccupantsUntilTheyLeave) {
    KRSectorBuilding house;
    MotionActor* actor = Actor({10, 10});
    actor->mpSprite->mpSector = &street;
    actor->mpSprite->mpDoor = DoorInto(&house);
    EXPECT_EQ(actor->PassDoor(&door, true), 0);
    EXPECT_EQ(actor->mpSprite->mpSector, &house);
    EXPECT_EQ(actor->mpSprite->muwLevel, 1);
    EXPECT_EQ(actor->mpSprite->mpDoor, nullptr);
    EXPECT_EQ(actor->mbInPlay, 0);
    EXPECT_EQ(house.mlistOccupants.Find(actor), 0);
    actor->PassDoor(&door, false);
    EXPECT_EQ(actor->mpSprite->mpSector, &street);
    EXPECT_EQ(actor->mbInPlay, 1);
    EXPECT_EQ(house.mlistOccupants.Count(), 0);
}

// A carrier that tells which house doors it went through and may hold a
// body on its shoulder.
class DoorCarrier : public KRElementActorHuman {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    KRElementActorHuman* GetCarriedBody() override { return mpBody; }
    void GoThroughHouseDoor(bool entering) override { mHouseDoors.push_back(entering); }
    KRElementActorHuman* mpBody = nullptr;
    std::vector<bool> mHouseDoors;
};

TEST_F(Passage, ACarrierTakesItsBodyInAndOutAndTellsOfTheHouseDoor) {
    KRSectorBuilding house;
    auto* carrier = new DoorCarrier;
    auto* body = new DoorCarrier;
    mpEngine->marrayElements.InsertLast(carrier);
    mpEngine->marrayElements.InsertLast(body);
    carrier->mpSprite->mpSector = &street;
    carrier->mpBody = body;
    carrier->mpSprite->mulPosture = KRpostureCarrying;
    body->mbInPlay = 1;
    carrier->PassDoor(DoorInto(&house), true);
    EXPECT_EQ(body->mbInPlay, 0);
    EXPECT_EQ(house.mlistOccupants.Count(), 2);
    EXPECT_GE(house.mlistOccupants.Find(body), 0);
    carrier->PassDoor(&door, false);
    EXPECT_EQ(body->mbInPlay, 1);
    EXPECT_EQ(house.mlistOccupants.Count(), 0);
    EXPECT_EQ(carrier->mHouseDoors, (std::vector<bool>{true, false}));

    // Walking without its load it goes in alone; a yard is no house.
    carrier->mpSprite->mulPosture = 0;
    carrier->PassDoor(&door, true);
    EXPECT_EQ(house.mlistOccupants.Count(), 1);
    EXPECT_EQ(body->mbInPlay, 1);
    carrier->PassDoor(&door, false);
    KRSectorMotionArea yard;
    carrier->PassDoor(DoorInto(&yard), true);
    EXPECT_EQ(carrier->mHouseDoors.size(), 4u);
}

// The path finder asks the actor for the graph size of a posture.
TEST_F(Passage, TheActorAnswersThePathGraphSizeOfEachPosture) {
    MotionActor* actor = Actor({10, 10});
    actor->mpSprite->muwPathFinderIndex = 1;
    actor->mpSprite->muwAlternatePathFinderIndex = 2;
    const KRActorInterface& asked = *actor;
    EXPECT_EQ(asked.GetPathFinderIndex(KRpostureStanding), 1);
    EXPECT_EQ(asked.GetPathFinderIndex(2), 2);
    EXPECT_EQ(asked.GetPathFinderIndex(8), 0);
}

TEST_F(Passage, ADoorsPatchIsAppliedAsItIsPassed) {
    KRPatch patch;
    patch.mbUsable = patch.mbUsableAtStart = 1;
    MotionActor* actor = Actor({10, 10});
    actor->mpSprite->mpSector = &street;
    KRSectorMotionArea yard;
    DoorInto(&yard)->mpPatch = &patch;
    EXPECT_EQ(actor->PassDoor(&door, true), 1);
    EXPECT_EQ(patch.mbApplied, 1);
    EXPECT_EQ(actor->PassDoor(&door, false), 1);
    EXPECT_EQ(patch.mbApplied, 0);
}

TEST_F(Passage, LiftsSetTheirPostureAndASeekerNotesTheDoor) {
    struct Case {
        uint32_t liftKind, posture;
    };
    for (const Case& c : {Case{4, 9}, Case{2, 4}}) {
        KRSectorLift lift;
        lift.mulLiftKind = c.liftKind;
        MotionActor* actor = Actor({10, 10});
        actor->mpSprite->mpSector = &street;
        actor->mpSeekTarget = actor;
        actor->mbRerouteAtDoors = 1;
        actor->meActionState = 1;
        actor->PassDoor(DoorInto(&lift, KRDoor::kLiftFirst), true);
        EXPECT_EQ(actor->mpSprite->mulPosture, c.posture) << "lift kind " << c.liftKind;
        EXPECT_EQ(actor->meActionState, 0u);
        EXPECT_EQ(actor->mbDoorPassed, 1);
    }
}

}  // namespace
