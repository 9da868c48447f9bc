// The AI's level start: hide points along cover lines, seek points moved
// into houses, each NPC's start (in a house, on a horse), the squad's
// items, and prisoners paired with menacers.
#include <gtest/gtest.h>

#include <cmath>

#include "LogCapture.h"
#include "NPCSightTestSupport.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/characters/KRBrannock.h"
#include "game/objects/KRElementObject.h"
#include "game/npc/KRElementActorNPCCivilian.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRCoverLine.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRHidePoint.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRWaypoint.h"

namespace {

using AI = KRArtificialIntelligence;

// Differs from Listener only in its type number, set in the constructor so that the brain already
// carries it when Watcher places it.
class Menacer : public Listener {
public:
    Menacer() { mulType = 0x17; }
};

// InitAI works on static lists of KRArtificialIntelligence, so the fixture gives each test a map
// of known size and empties those lists afterwards.
class KRArtificialIntelligenceInitTest : public NPCSightTest {
protected:
    void SetUp() override {
        NPCSightTest::SetUp();
        mpEngine->mvMapSize = QLGeoVector2D(1000, 1000);
    }
    // The static lists outlast a test. Points, menacers or prisoners left in them would be counted
    // by the next test, so they are emptied before the base class takes down the rest.
    void TearDown() override {
        AI::marrayCombatPoints.Destroy();
        AI::marraySeekPoints.Destroy();
        AI::marrayRallyPoints.Destroy();
        AI::mlistCoverLines.Destroy();
        AI::mlistMenacers.Destroy();
        AI::mlistPrisoners.Destroy();
        NPCSightTest::TearDown();
    }
    // Builds an active civilian standing in mSector with the given initial action. The action has
    // no effect yet: the test must still call InitState on the NPC, or InitAI for the whole level.
    KRElementActorNPCCivilian* Civilian(float x, float y, int32_t action) {
        auto* npc = Make<KRElementActorNPCCivilian>();
        npc->mpSprite->mMoveBox = QLGeoBoundingBox2D(-5, -5, 5, 5);
        npc->mpSprite->mulPosture = 0;
        npc->mpSprite->mpSector = &mSector;
        Stand(npc, x, y);
        npc->mslInitialAction = action;
        npc->mbAIActive = 1;
        return npc;
    }
    // A member rather than a local, because sprites, doors and waypoints keep its address while
    // the test runs.
    KRSectorMotionArea mSector;
};

TEST_F(KRArtificialIntelligenceInitTest, CoverLinesGiveHidePointsAtMostTenApart) {
    struct Case {
        float length;
        int points;
        float step;
    };
    // The number of gaps is the length over ten, rounded down, and there is one point more than
    // gaps. 25 gives 2 gaps of 12.5 and 3 points, 30 gives 3 gaps of 10 and 4 points, and 8 gives
    // no gap and a single point at the start. A step can thus be longer than ten.
    for (const Case c : {Case{25, 3, 12.5f}, Case{8, 1, 0}, Case{30, 4, 10}}) {
        // The points of the previous case would otherwise be counted with the new ones. The cover
        // lines need no such step, since InitAI empties their list.
        AI::marrayCombatPoints.Destroy();
        auto* line = new KRCoverLine;
        line->p1 = QLGeoPoint2D(100, 100);
        line->p2 = QLGeoPoint2D(100 + c.length, 100);
        AI::mlistCoverLines.InsertLast(line);
        AI::InitAI();
        EXPECT_EQ(AI::mlistCoverLines.Count(), 0);
        ASSERT_EQ(AI::marrayCombatPoints.Count(), c.points) << c.length;
        for (int i = 0; i < c.points; ++i) {
            auto* point = dynamic_cast<KRHidePoint*>(AI::marrayCombatPoints[i]);
            ASSERT_NE(point, nullptr);
            EXPECT_FLOAT_EQ(point->mPosition.mfX, 100 + c.step * static_cast<float>(i)) << c.length;
            // The fire point lies 27 above the hide point at every point of the line.
            EXPECT_FLOAT_EQ(point->mFirePoint.z - point->mHidePoint.z, 27.0f);
        }
    }
}

TEST_F(KRArtificialIntelligenceInitTest, ASeekPointWithinTenOfAHouseDoorMovesInside) {
    KRSectorMotionArea house;
    auto* door = new KRDoor;
    door->mulKind = 1;
    // The first point is the outer side of the door and the second the inner one. Distance is
    // measured to the outer point, and a seek point that moves takes the inner point's position
    // and sector.
    door->mFirstPoint = QLGeoPoint2D(200, 200);
    door->mSecondPoint = QLGeoPoint2D(200, 230);
    door->mpSecondSector = &house;
    mGrid.mArrayDoors.InsertLast(door);
    // This point is exactly 10 from (200, 200), so it shows that the limit is inclusive; the next
    // one, 10.5 away, just misses it.
    AI::marraySeekPoints.InsertLast(new KRSeekPoint(KRposition{210, 200, &mSector, 0}));
    AI::marraySeekPoints.InsertLast(new KRSeekPoint(KRposition{200, 189.5f, &mSector, 0}));
    AI::InitAI();
    EXPECT_EQ(AI::marraySeekPoints[0]->mPosition.mfY, 230.0f);
    EXPECT_EQ(AI::marraySeekPoints[0]->mPosition.mpSector, &house);
    EXPECT_EQ(AI::marraySeekPoints[1]->mPosition.mfY, 189.5f) << "10.5 away stays";
}

TEST_F(KRArtificialIntelligenceInitTest, TwoMenacersShareThePrisonerBothSeeNearerFirst) {
    // The far menacer is listed first on purpose: list order decides who leads, while distance
    // decides who takes a prisoner first. The near one is 30 from the prisoner, the far one 70.
    Menacer* far = Watcher<Menacer>(200, 100);
    Menacer* near = Watcher<Menacer>(100, 100);
    KRElementActorNPCCivilian* prisoner = Civilian(130, 100, 22);
    AI::mlistMenacers.InsertLast(far);
    AI::mlistMenacers.InsertLast(near);
    // Only the menacers were listed by hand; the prisoner comes from the civilian's initial action
    // 22. The near menacer takes him first, then the far one finds no other and takes the same
    // man. Both keep him as counterpart, but he holds a single mpMenacer, so the later one
    // replaces the earlier.
    AI::InitAI();
    EXPECT_EQ(prisoner->mulAIState, 9u);
    EXPECT_EQ(far->mlistUs.Count(), 2) << "one group, led by the first";
    EXPECT_EQ(near->mpMenacerLeader, far);
    EXPECT_EQ(near->mpCounterpart, prisoner);
    EXPECT_EQ(far->mpCounterpart, prisoner) << "the ring starts again";
    EXPECT_EQ(prisoner->mpMenacer, far) << "the last to take it";
    EXPECT_EQ(AI::mlistPrisoners.Count(), 0);
}

TEST_F(KRArtificialIntelligenceInitTest, PrisonersBeyondTheMenacersAreReportedOnceAndACharacterInSightIsTaken) {
    Menacer* menacer = Watcher<Menacer>(100, 100);
    // The character is in no prisoner list and has no initial action, yet being in the menacer's
    // sight makes him count: he and the civilian are the 2 in the report.
    PlacedCharacter* pellam = Character(150, 100);
    KRElementActorNPCCivilian* second = Civilian(100, 150, 22);
    AI::mlistMenacers.InsertLast(menacer);
    {
        // The capture lives only in this block, so the report read is the one InitAI made.
        LogCapture capture;
        AI::InitAI();
        EXPECT_EQ(capture.FirstReport(), "More prisoners (2) than menacers (1).");
    }
    EXPECT_NE(menacer->mpCounterpart, nullptr);
    const bool pellamTaken = pellam->mpMenacer == menacer;
    const bool civilianTaken = second->mpMenacer == menacer;
    // Both candidates stand 50 from the menacer, so the test leaves open which one is taken.
    // Unequal flags mean exactly one of them was.
    EXPECT_NE(pellamTaken, civilianTaken) << "one menacer, one prisoner";
    EXPECT_EQ(AI::mlistPrisoners.Count(), 0) << "the group's leftover is not reported as without menacer";
}

TEST_F(KRArtificialIntelligenceInitTest, InitialActionsStartTheirStates) {
    struct Case {
        int32_t action;
        uint32_t state;
        uint32_t substate;
        bool duty;
    };
    // InitState returns true for the actions that end in state 2, substate 128, and false for 84
    // and 30, which start in state 0 with substates of their own.
    for (const Case c : {Case{0, 2, 128, true}, Case{2, 2, 128, true}, Case{84, 0, 1, false},
                         Case{30, 0, 2, false}, Case{16, 2, 128, true}}) {
        KRElementActorNPCCivilian* npc = Civilian(300, 300, c.action);
        // A new capture for each case keeps FirstReport from returning a message of an earlier
        // action.
        LogCapture capture;
        EXPECT_EQ(npc->InitState(), c.duty) << c.action;
        EXPECT_EQ(npc->mulAIState, c.state) << c.action;
        EXPECT_EQ(npc->mulSubstate, c.substate) << c.action;
        // Action 16 asks for a horse and none exists here. The NPC reports it, but still returns
        // true and starts in the same state as on foot.
        if (c.action == 16) {
            EXPECT_EQ(capture.FirstReport(), "Civilist on (300, 300) didn't find a horse !");
            EXPECT_EQ(npc->mpHorse, nullptr) << "on foot";
        }
    }
    // An action the AI does not know makes InitState return false and report the number with the
    // actor's position.
    KRElementActorNPCCivilian* npc = Civilian(300, 300, 99);
    LogCapture capture;
    EXPECT_FALSE(npc->InitState());
    EXPECT_EQ(capture.FirstReport(), "Actor at (300.000000, 300.000000): Initial action 99 not supported by AI.");
}

TEST_F(KRArtificialIntelligenceInitTest, ACivilianWithAPathStartsWalkingItAndAPostGuardStartsAtItsPost) {
    KRPath::Waypoints waypoints;
    for (int16_t x : {300, 500}) {
        auto* waypoint = new KRWaypoint;
        waypoint->mswX = x;
        waypoint->mswY = 100;
        waypoint->mpSector = &mSector;
        waypoints.InsertLast(waypoint);
    }
    KRElementActorNPCCivilian* walker = Civilian(100, 100, 0);
    // The path only borrows the list, which lives on this test's stack. That is why the pointer is
    // set back to null at the end, before the list goes away.
    walker->mPatrolPath.mpWaypoints = &waypoints;
    KRElementActorNPCCivilian* guard = Civilian(600, 600, 2);
    AI::InitAI();
    EXPECT_EQ(walker->mbHasPatrolPath, 1);
    // With a path the same initial action 0 leads to substate 122 instead of 128, and the NPC is
    // not sociable while it walks.
    EXPECT_EQ(walker->mulSubstate, 122u);
    EXPECT_EQ(walker->mbSociable, 0);
    EXPECT_EQ(guard->mulSubstate, 128u);
    EXPECT_EQ(guard->mbSociable, 1);
    EXPECT_EQ(guard->mbGeneralTimer, 1);
    EXPECT_EQ(guard->mvectorDetection.size(), 1u) << "the scarecrow's entry";
    walker->mPatrolPath.mpWaypoints = nullptr;
}

// Started mounted, an NPC sits on the nearest horse nobody rides within
// reach (the first of two as near); without one it starts on foot.
TEST_F(KRArtificialIntelligenceInitTest, AMountedStartTakesTheNearestHorseNobodyRides) {
    auto horse = [&](float x, float y) {
        auto* h = Make<Placed<KRElementActorHorse>>(KRelementTypeHorse);
        Stand(h, x, y);
        return h;
    };
    KRElementActorHorse* ridden = horse(310, 300);
    KRElementActorNPCCivilian* rider = Civilian(310, 300, 0);
    // This horse is the nearest, only 10 away, and must be passed over because it has a rider.
    ridden->mpRider = rider;
    // Both this horse and the next are 40 away, one along x and one along y. On a tie the one made
    // first wins.
    KRElementActorHorse* first = horse(340, 300);
    KRElementActorHorse* asNear = horse(300, 340);
    horse(600, 300);  // 300 away: beyond reach
    KRElementActorNPCCivilian* npc = Civilian(300, 300, 16);
    EXPECT_TRUE(npc->InitState());
    EXPECT_EQ(npc->mpHorse, first);
    // Mounting links both sides: the NPC knows its horse and the horse its rider, which is what
    // keeps the next NPC from taking it.
    EXPECT_EQ(first->mpRider, npc);
    EXPECT_EQ(npc->mpOwnHorse, first);
    EXPECT_EQ(npc->GetPosture(), KRpostureRiding);
    EXPECT_EQ(npc->mbMountedPatroller, 1);
    EXPECT_EQ(npc->mulSubstate, 128u);

    // Now all three horses within reach are ridden and the only free one is 300 away, so the late
    // NPC finds none. It still counts as a mounted patroller, only without a horse.
    asNear->mpRider = rider;
    KRElementActorNPCCivilian* late = Civilian(300, 300, 16);
    LogCapture capture;
    EXPECT_TRUE(late->InitState());
    EXPECT_EQ(capture.FirstReport(), "Civilist on (300, 300) didn't find a horse !");
    EXPECT_EQ(late->mpHorse, nullptr) << "on foot";
    EXPECT_EQ(late->mpOwnHorse, nullptr);
    EXPECT_EQ(late->mbMountedPatroller, 1);
    // The rider links, including the one InitState made, are cut before the objects are taken
    // down.
    for (KRElementActorHorse* h : {ridden, first, asNear}) h->mpRider = nullptr;
}

// An NPC standing inside a house at the start keeps to it, and each door
// of that house becomes a rally point; a raised plane is no house.
TEST_F(KRArtificialIntelligenceInitTest, AnNPCInAHouseStartsThereAndItsDoorsBecomeRallyPoints) {
    KRSectorBuilding house;
    auto* door = new KRDoor;
    door->mulKind = 1;
    // The first point and sector are the street side, the second the house side. The rally point
    // must come from the first, which is why its y is expected to be 400 and not 430.
    door->mFirstPoint = QLGeoPoint2D(400, 400);
    door->mpFirstSector = &mSector;
    door->mSecondPoint = QLGeoPoint2D(400, 430);
    door->mpSecondSector = &house;
    mGrid.mArrayDoors.InsertLast(door);
    house.mlistDoors.InsertLast(door);
    KRElementActorNPCCivilian* inside = Civilian(400, 450, 0);
    // Civilian puts every sprite in mSector, so the house has to be set afterwards for the NPC to
    // count as inside.
    inside->mpSprite->mpSector = &house;
    house.mlistOccupants.InsertLast(inside);
    KRSectorMotionArea plane;
    // Standing in a sector other than mSector is not enough: this one has the plane type, so its
    // NPC gets the ordinary substate 128 and not 130.
    plane.mulType = KRsectorTypePlaneArea;
    KRElementActorNPCCivilian* onThePlane = Civilian(200, 200, 0);
    onThePlane->mpSprite->mpSector = &plane;
    AI::InitAI();
    EXPECT_EQ(inside->mulSubstate, 130u);
    EXPECT_EQ(inside->mbInHouseAtStart, 1);
    EXPECT_EQ(inside->mpBuilding, &house);
    EXPECT_EQ(onThePlane->mulSubstate, 128u);
    EXPECT_EQ(onThePlane->mbInHouseAtStart, 0);
    ASSERT_EQ(AI::marrayRallyPoints.Count(), 1);
    EXPECT_EQ(AI::marrayRallyPoints[0]->mpDoor, door);
    EXPECT_EQ(AI::marrayRallyPoints[0]->mPosition.mfY, 400.0f) << "outside the door";
    // The house is a local and ends with this test, so the NPC's pointer to it and the house's own
    // lists are cleared first.
    inside->mpBuilding = nullptr;
    house.mlistOccupants.Destroy();
    house.mlistDoors.Destroy();
}

// The level start finds the squad's items the NPCs react to: Brannock's
// musical watch among them.
TEST_F(KRArtificialIntelligenceInitTest, TheLevelStartFindsBrannocksWatch) {
    auto* brannock = Make<Concrete<KRBrannock>>();
    auto* watch = Make<Placed<KRElementObject>>(KRelementTypeObject);
    brannock->SetItem(KRBrannock::kWatchKind, watch);
    // InitAI reaches the watch through the engine's character list, so its owner must be in it
    // before the call.
    mpEngine->mlistPC.InsertLast(brannock);
    // Starting from null proves that InitAI set the pointer. It is static, so it is set back to
    // null at the end and does not point at this test's watch later.
    AI::mpTheMusicalWatch = nullptr;
    AI::InitAI();
    EXPECT_EQ(AI::mpTheMusicalWatch, watch);
    AI::mpTheMusicalWatch = nullptr;
}
}  // namespace
