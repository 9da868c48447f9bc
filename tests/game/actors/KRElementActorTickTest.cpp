// The actor's tick and the order kinds every actor shares: new orders,
// idle animations, counted waits, failures, walks through doors, the
// instant commands and the teleport.
#include <gtest/gtest.h>

#include "spatial/GridTestSupport.h"
#include "MotionTestSupport.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSectorPlane.h"
#include "game/spatial/KRSightObstacle.h"

namespace {

using MotionTest::Order;

class Tick : public MotionFixture {};

// One call of Hourglass does two things in order: it ends the element that has no orders, then
// picks and plays an idle animation. The single entry in mResults shows that the actor executed
// once and did not need a second tick.
TEST_F(Tick, AnElementWithoutOrdersIsDoneAtOnceAndTheActorIdlesInTheSameTick) {
    MotionActor* actor = Actor({100, 100});
    // This value asks for an idle to be chosen. With any other value the choice would be skipped,
    // as the test of the idle table shows.
    actor->meIdleAnimation = KROrder::kIdleToChoose;
    KRSequenceElement* element = Running(actor, {});
    actor->Hourglass();
    EXPECT_EQ(element->meState, KRsequenceStateDone);
    EXPECT_EQ(actor->mpCurrentOrder, nullptr);
    EXPECT_EQ(actor->meIdleAnimation, 0u) << "standing idles with 0";
    EXPECT_EQ(actor->mpSprite->mulAnimation, 0u) << "and plays it this tick";
    EXPECT_EQ(actor->mResults.size(), 1u);
}

TEST_F(Tick, TheSameOrderGoesOnAndACopyRestarts) {
    MotionActor* actor = Actor({100, 100});
    KROrder* order = Order(189);
    KRSequenceElement* element = Running(actor, {order});
    actor->Hourglass();
    actor->Hourglass();
    // The first tick sees an identifier that differs from mlLastOrderID and reports a new order;
    // the second sees the same one and goes on with it.
    EXPECT_EQ(actor->mNewOrder, (std::vector<bool>{true, false}));
    EXPECT_EQ(actor->mlLastOrderID, static_cast<int32_t>(order->mulID));
    // A copy takes a new identifier: the tick takes it for a new order.
    auto* copy = new KROrder(*order);
    // The copy is made before the original leaves the list, since the original is its source. Kind
    // and data stay the same, so only the new identifier can cause the restart.
    element->mlstOrders.Delete(0);
    element->InsertOrderAsFirst(copy);
    actor->Hourglass();
    EXPECT_EQ(actor->mNewOrder.back(), true);
    EXPECT_FALSE(actor->mbNewOrder) << "cleared after Execute";
}

TEST_F(Tick, AnOrderThatCannotBeCarriedOutFailsItsElement) {
    MotionActor* actor = Actor({100, 100});
    // Order 0 stands behind the failing one to show that the element does not go on to it: result
    // 4 fails the whole element in the same tick.
    KRSequenceElement* element = Running(actor, {Order(150), Order(0)});
    actor->Hourglass();
    EXPECT_EQ(actor->mResults.back(), 4);
    EXPECT_EQ(element->meState, KRsequenceStateFailed);
}

// The choice depends on posture first, then in some postures on action state and type. In posture
// 2, type 0x17 gets 139 in state 6 and 211 in state 0, while type 0x0F gets 7 in state 0. In
// posture 10 with state 2 the type decides between 117 and no choice at all.
TEST_F(Tick, TheIdleAnimationFollowsPostureAndState) {
    struct Case {
        uint32_t type, posture, state, expected;
    };
    // Serves both as the starting value and as an expected result: where a posture offers no idle,
    // the field keeps this value and the choice stays open.
    const uint32_t keep = KROrder::kIdleToChoose;
    const Case cases[] = {
        {0x17, 0, 0, 0},   {0x17, 0, 4, 28},   {0x0F, 0, 4, 28},  {0x17, 1, 0, 16},   {0x0F, 2, 0, 7},
        {0x17, 2, 6, 139}, {0x17, 2, 0, 211},  {0x17, 3, 0, 99},  {0x17, 4, 0, 11},   {0x17, 5, 0, 84},
        {0x17, 6, 0, keep}, {0x17, 7, 0, 1},   {0x17, 8, 0, keep}, {0x17, 9, 0, 45},  {0x0F, 10, 4, 143},
        {0x0F, 10, 0, 117}, {0x0F, 10, 2, keep}, {0x17, 10, 2, 117}, {0x17, 11, 0, 42}, {0x17, 12, 0, 0},
        {0x50F, 13, 0, 89}, {0x17, 13, 4, 213}, {0x17, 13, 0, 67}, {0x17, 14, 0, 210}, {0x17, 15, 0, keep},
    };
    for (const Case& c : cases) {
        MotionActor* actor = Actor({100, 100}, c.type);
        actor->mpSprite->mulPosture = c.posture;
        actor->meActionState = c.state;
        actor->meIdleAnimation = keep;
        actor->SetDefaultWaitAction(false);
        EXPECT_EQ(actor->meIdleAnimation, c.expected) << "type " << c.type << " posture " << c.posture << " state "
                                                      << c.state;
    }
    // A chosen idle stays unless forced.
    MotionActor* actor = Actor({100, 100});
    actor->meIdleAnimation = 42;
    actor->SetDefaultWaitAction(false);
    EXPECT_EQ(actor->meIdleAnimation, 42u);
    // The actor is in posture 0 and state 0, so the forced choice gives 0 in place of the 42.
    actor->SetDefaultWaitAction(true);
    EXPECT_EQ(actor->meIdleAnimation, 0u);
    // One still to choose is tried again at every idle tick.
    actor->mpSprite->mulPosture = 6;
    actor->meIdleAnimation = keep;
    actor->Hourglass();
    EXPECT_EQ(actor->meIdleAnimation, keep);
}

// An order 217 counts mlWaitCounter down and reports 3 on the tick that finds it at 0. A counter
// of 0 therefore ends on the first tick. A counter of 5 drops to 0 during five ticks and ends on
// the sixth, where it stays at 0 and does not go on to -1.
TEST_F(Tick, CountedWaitsEndWhenTheirCounterRunsOut) {
    MotionActor* quick = Actor({100, 100});
    quick->mlWaitCounter = 0;
    KRSequenceElement* at = Running(quick, {Order(217)});
    quick->Hourglass();
    EXPECT_EQ(quick->mResults, std::vector<int32_t>{3});
    EXPECT_EQ(at->meState, KRsequenceStateDone);

    MotionActor* actor = Actor({100, 100});
    actor->mlWaitCounter = 5;
    KRSequenceElement* element = Running(actor, {Order(217)});
    for (int tick = 0; tick < 6; ++tick) {
        // The animation is wiped before each tick, so finding 0 afterwards proves that the wait
        // sets it again every time and does not merely leave it from the first tick.
        actor->mpSprite->mulAnimation = KRSprite::kNoAnimation;
        actor->Hourglass();
        EXPECT_EQ(actor->mpSprite->mulAnimation, 0u) << "tick " << tick;
    }
    ASSERT_EQ(actor->mResults.size(), 6u);
    for (int tick = 0; tick < 5; ++tick) EXPECT_NE(actor->mResults[tick], 3) << "tick " << tick;
    EXPECT_EQ(actor->mResults[5], 3);
    EXPECT_EQ(actor->mlWaitCounter, 0);
    EXPECT_EQ(element->meState, KRsequenceStateDone);
}

// Walks of command 22 that arrive with and without a door.
class DoorWalk : public Tick {
protected:
    // The two areas meet at x = 300, and the door's points lie 10 to either side of that line.
    // Both areas must be added before the grid is finalized.
    void SetUp() override {
        Tick::SetUp();
        outside = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 300, 300);
        inside = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 300, 0, 500, 300);
        ASSERT_TRUE(mpGrid->AddSector(outside, 0, true));
        ASSERT_TRUE(mpGrid->AddSector(inside, 0, true));
        ASSERT_TRUE(mpGrid->Finalize());
        door.mpFirstSector = outside;
        door.mpSecondSector = inside;
        door.mFirstPoint = QLGeoPoint2D(290, 100);
        door.mSecondPoint = QLGeoPoint2D(310, 100);
    }
    KRDoor door;
    KRSectorMotionArea* outside = nullptr;
    KRSectorMotionArea* inside = nullptr;
};

TEST_F(DoorWalk, AWalkThatEndsOnADoorPassesItInTheSameTick) {
    MotionActor* actor = Actor({300, 100});
    actor->mpSprite->mpSector = outside;
    actor->mpSprite->mpDoor = &door;
    // Direction 1 leads from the first sector to the second, so the passage has to end in the
    // inside sector.
    actor->mpSprite->mbDoorDirection = 1;
    Running(actor, {Order(3, {304, 100})}, KRcommandPassDoor);
    // The loop stops in the tick that clears the door. If the last result is 3 at that moment, the
    // walk ended in that same tick. The limit of ten ticks makes a walk that never arrives fail
    // the test instead of hanging it.
    for (int tick = 0; tick < 10 && actor->mpSprite->mpDoor != nullptr; ++tick) actor->Hourglass();
    EXPECT_EQ(actor->mResults.back(), 3);
    EXPECT_EQ(actor->mpSprite->mpDoor, nullptr);
    EXPECT_EQ(actor->mpSprite->mpSector, inside);
}

TEST_F(DoorWalk, AWalkWithoutDoorNorNextOrderTakesUpAntiCollisionAgain) {
    MotionActor* actor = Actor({100, 100});
    actor->mpSprite->mpSector = outside;
    // Switched off beforehand, as it is during a door passage, so that the 1 below must come from
    // the walk's end. The sector has to stay the same, because no door was passed.
    actor->mpSprite->mbAntiCollision = 0;
    KRSequenceElement* element = Running(actor, {Order(3, {104, 100})}, KRcommandPassDoor);
    for (int tick = 0; tick < 10 && element->meState == KRsequenceStateRunning; ++tick) actor->Hourglass();
    EXPECT_EQ(element->meState, KRsequenceStateDone);
    EXPECT_EQ(actor->mpSprite->mbAntiCollision, 1);
    EXPECT_EQ(actor->mpSprite->mpSector, outside);
}

TEST_F(Tick, TheCheckpointTestsTheSectorOrTheRadius) {
    KRSectorMotionArea here, there;
    struct Case {
        const char* name;
        KRSector* sector;
        QLGeoPoint2D point;
        uint16_t radius;
        KRsequenceState expected;
    };
    // A given sector is compared with the actor's own; without one, the point and radius decide.
    // The point (109, 91) is 9 away on each axis and passes, though the straight line is about
    // 12.7, so the axes are measured separately. The point (110, 100) is exactly 10 away and
    // fails, so the limit itself is outside.
    const Case cases[] = {
        {"in the sector", &here, {}, 0, KRsequenceStateDone},
        {"in another sector", &there, {}, 0, KRsequenceStateStopped},
        {"within the radius", nullptr, {109, 91}, 10, KRsequenceStateDone},
        {"on the radius", nullptr, {110, 100}, 10, KRsequenceStateStopped},
    };
    for (const Case& c : cases) {
        MotionActor* actor = Actor({100, 100});
        actor->mpSprite->mpSector = &here;
        KRSequenceElement element;
        element.AsPhysicsOperation(1, KRcommandCheckpoint, actor, c.point, actor, c.radius, 0, 0, 0);
        // Set after AsPhysicsOperation, which is given no sector here. A null sector switches the
        // test to the radius.
        element.mpSector = c.sector;
        actor->ExecuteImmediately(&element);
        EXPECT_EQ(element.meState, c.expected) << c.name;
    }
}

// A walkable area with a raised plane whose top covers part of it.
class Teleport : public Tick {
protected:
    // The plane covers 20 to 60 inside an area of 0 to 200. So (40, 40) lies on both, (150, 150)
    // on the area only, and (300, 300) on neither.
    void SetUp() override {
        Tick::SetUp();
        area = GridTest::Rect(GridTest::kMotionArea, 0, 0, 200, 200);
        ASSERT_TRUE(mpGrid->AddSector(area, 0, true));
        obstacle.muwProjectionLayer = 0;
        plane = GridTest::Rect<KRSectorPlane>(KRsectorTypePlaneArea, 20, 20, 60, 60);
        plane->mpObstacle = &obstacle;
        ASSERT_TRUE(mpGrid->AddSector(plane, 0, true));
        ASSERT_TRUE(mpGrid->Finalize());
    }
    KRSector* area = nullptr;
    KRSectorPlane* plane = nullptr;
    KRSightObstacle obstacle;
};

TEST_F(Teleport, TheActorStandsOnTheAreaThatHoldsThePointOrOnNone) {
    MotionActor* actor = Actor({100, 100});
    KRSequenceElement element;
    element.AsPhysicsOperation(1, static_cast<KRcommand>(74), actor, QLGeoPoint2D(40, 40), nullptr, 0, 0, 0, 0);
    actor->ExecuteImmediately(&element);
    EXPECT_EQ(element.meState, KRsequenceStateDone);
    EXPECT_EQ(actor->mpSprite->mPositionMap, QLGeoPoint2D(40, 40));
    // The sector is the walkable area and not the plane; the plane shows only through its
    // obstacle, checked next.
    EXPECT_EQ(actor->mpSprite->mpSector, area);
    EXPECT_EQ(actor->mpSprite->mpSightObstacle, &obstacle);
    // Beside the plane no area holds the point: none, not the one it left.
    actor->Teleport(QLGeoPoint2D(150, 150));
    EXPECT_EQ(actor->mpSprite->mPositionMap, QLGeoPoint2D(150, 150));
    EXPECT_EQ(actor->mpSprite->mpSightObstacle, nullptr);
    // Onto its own point it is placed again all the same.
    actor->mpSprite->mulPositionValidity = KRPositionInterface::kValidMap;
    actor->Teleport(QLGeoPoint2D(150, 150));
    EXPECT_EQ(actor->mpSprite->mulPositionValidity, KRPositionInterface::kValidAll);
    // Nowhere walkable: it stays.
    actor->Teleport(QLGeoPoint2D(300, 300));
    // A refused teleport changes nothing, so the position is still that of the last successful
    // one.
    EXPECT_EQ(actor->mpSprite->mPositionMap, QLGeoPoint2D(150, 150));
}

TEST_F(Tick, AnimationReplacementsAreInstant) {
    MotionActor* actor = Actor({100, 100});
    KRSequenceElement replace;
    replace.AsTransientOperation(1, static_cast<KRcommand>(37), actor, nullptr, 3, 5, nullptr, nullptr, false);
    actor->ExecuteImmediately(&replace);
    EXPECT_EQ(actor->mpSprite->GetReplacement(3), 5u);
    EXPECT_EQ(replace.meState, KRsequenceStateDone);
    KRSequenceElement restore;
    // Command 38 puts animation 3 back to itself and ignores the 185 passed with it. An animation
    // without a replacement answers with its own number.
    restore.AsTransientOperation(1, static_cast<KRcommand>(38), actor, nullptr, 3, 185, nullptr, nullptr, false);
    actor->ExecuteImmediately(&restore);
    EXPECT_EQ(actor->mpSprite->GetReplacement(3), 3u);
}

}  // namespace
