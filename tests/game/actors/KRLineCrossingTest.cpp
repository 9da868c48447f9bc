// Lines an actor crosses in a tick (a saddled horse handing the display
// order to its load and rider), and the doors it passes into buildings and
// lifts.
#include <gtest/gtest.h>
#include <vector>

#include "LogCapture.h"
#include "MotionTestSupport.h"
#include "PlacedElement.h"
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
