// The anti-collision step of a walking body: plain steps, steps bent by the
// actors ahead, detours and their progress count, vehicles in the way, the
// make-way command for humans, and moves along orders.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "LogCapture.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementMobile.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRRepulsiveLine.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRposition.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRTitbits.h"
#include "game/sprite/KRspriteScript.h"

namespace {

// The single commands launched, each in a sequence of its own.
std::vector<KRSequenceElement*> Launched(const KRSequenceManager& manager) {
    std::vector<KRSequenceElement*> launched;
    // The pointers still belong to the manager's sequences and must not be deleted by the caller.
    // The result keeps the lists' order, which the check on the told actors relies on.
    for (const KRSequence* sequence : manager.mlstSequences)
        for (KRSequenceElement* element : sequence->mlstElements) launched.push_back(element);
    return launched;
}

// An actor whose body repels others from its map point, as people do.
class Body : public KRElementActor {
public:
    // The repulsive point is set where the body is created and does not move with the sprite, so a
    // body meant as an obstacle has to be created at its final place.
    Body(uint32_t type, QLGeoPoint2D at) : mRepulsion(at, 4.0f, 6.0f) {
        mulType = type;
        mpSprite->SetPositionMap(at);
        mpSprite->ComputePositionAll();
    }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    void GetRepulsiveObjects(QLList<KRRepulsivePoint*>& points, QLList<KRRepulsiveLine*>&,
                             KRPositionInterface*) override {
        // The list gets the address of a member: it must neither delete the point nor be used
        // after this body is gone.
        points.InsertLast(&mRepulsion);
    }

    KRRepulsivePoint mRepulsion;
};

KRLine* Wall(float x1, float y1, float x2, float y2) {
    auto* line = new KRLine;
    line->p1 = QLGeoPoint2D(x1, y1);
    line->p2 = QLGeoPoint2D(x2, y2);
    line->mulType = kLineMotion;
    return line;
}

// A level of 8 x 8 blocks with the given walls, an engine, a sequence
// manager, and a walker at (100, 100) heading right with a body of 10 x 10.
struct Level {
    // Declared before the engine, so it is constructed first and destroyed last, and is in place
    // while the engine is set up and torn down.
    LogCapture log;  // the engine's reports of a level without a script

    // Has to run before anything uses the walker, which is null until then. The order inside
    // matters too: the grid is sized, takes the walls and is then finalized. A failed ASSERT
    // leaves this method alone and does not stop the calling test.
    void Build(std::vector<KRLine*> walls = {}) {
        grid.SizeMap(8, 8);
        grid.SizeLayers(1);
        for (KRLine* wall : walls) ASSERT_TRUE(grid.AddLine(wall, 0, true));
        ASSERT_TRUE(grid.Finalize());
        walker = new Body(KRelementTypeHuman, QLGeoPoint2D(100, 100));
        engine.marrayElements.InsertLast(walker);
        KRSprite& s = *walker->mpSprite;
        // The box is relative to the sprite's position, so at (100, 100) the body covers 95 to 105
        // on both axes.
        s.mMoveBox = QLGeoBoundingBox2D(-5, -5, 5, 5);
        s.SetPosture(KRpostureStanding);
        s.SetPositionMap(QLGeoPoint2D(100, 100));
        s.ComputePositionAll();
        s.muwDirection = 4;
        Head(QLGeoPoint2D(400, 100));
    }
    void Head(QLGeoPoint2D goal) {
        KRSprite& s = *walker->mpSprite;
        s.mGoalMap = goal;
        // Marks the increment of the old goal as stale, so that the next call works it out from
        // the new goal.
        s.mulIncrementValidity = 0;
        s.ComputeIncrementAll(true);
        s.ResetBoxBlocked();
    }
    Body* Add(uint32_t type, QLGeoPoint2D at) {
        auto* body = new Body(type, at);
        engine.marrayElements.InsertLast(body);
        return body;
    }
    KRSprite& Walker() { return *walker->mpSprite; }
    // Makes a vehicle from a rectangle and files it with the engine as an element and as a mobile.
    // Without lines it has a sector but nothing that repels, so a test can tell the two ways of
    // being blocked apart.
    KRElementMobile* Vehicle(float x1, float y1, float x2, float y2, bool lines) {
        auto* mobile = new KRElementMobile;
        engine.marrayElements.InsertLast(mobile);
        engine.marrayMobiles.InsertLast(mobile);
        // Clockwise on screen: the lines repel outward.
        for (const QLGeoPoint2D& p : {QLGeoPoint2D(x1, y1), QLGeoPoint2D(x2, y1), QLGeoPoint2D(x2, y2),
                                      QLGeoPoint2D(x1, y2)}) {
            mobile->mSectorMoving.AddLast(p);
            // The box is grown by hand along with the corners. The sight box is copied from it and
            // so has to wait until the loop is done.
            mobile->mSectorMoving.mBoundingBox.Expand(p);
        }
        mobile->mboxSightObstacles = mobile->mSectorMoving.mBoundingBox;
        if (lines) {
            QLList<KRRepulsiveLine*> made;
            KRFastFindGrid::CreateRepulsiveLines(made, &mobile->mSectorMoving);
            for (KRRepulsiveLine* line : made) mobile->marrayRepulsiveLines.InsertLast(line);
        }
        return mobile;
    }

    KREngine engine;
    KRFastFindGrid grid;
    KRSequenceManager manager;
    Body* walker = nullptr;
};

// Lets a test use the level's members directly. Build has still to be called, as the walls differ
// from test to test.
class AntiCollision : public ::testing::Test, public Level {};

TEST_F(AntiCollision, NothingNearTakesThePlainStep) {
    // A repulsive line of the level across the way counts only once
    // something movable is near.
    auto* line = new KRRepulsiveLine(QLGeoPoint2D(102, 0), QLGeoPoint2D(102, 300), 4.0f, 6.0f);
    line->InitializeNormal();
    // Without the motion bit the line repels but is no wall, so the step from 100 to 103 may cross
    // it at 102.
    line->mulType &= ~static_cast<uint32_t>(kLineMotion);
    Build({line});
    // Starts true to prove that the call itself clears it.
    bool blocked = true;
    EXPECT_FALSE(Walker().UpdatePositionAntiCollision(3.0f, blocked));
    EXPECT_FALSE(blocked);
    EXPECT_EQ(Walker().mPositionMap, QLGeoPoint2D(103, 100));
    // After a step the map position alone is marked valid; the other coordinates have to be
    // computed again before use.
    EXPECT_EQ(Walker().mulPositionValidity, KRPositionInterface::kValidMap);

    EXPECT_FALSE(Walker().UpdatePositionAntiCollision(0.0f, blocked)) << "a step of no length";
    EXPECT_EQ(Walker().mPositionMap, QLGeoPoint2D(103, 100));
    EXPECT_FALSE(Walker().mbAvoiding);
}

TEST(AntiCollisionCases, OnlyActorsAheadInTheWayBendTheStep) {
    struct Case {
        const char* name;
        uint32_t type;
        QLGeoPoint2D at;
        uint32_t posture;
        bool doorBlocker;
        bool bends;
    };
    // The walker stands at (100, 100) and heads right. A body at x 106 is 6 ahead and counts; one
    // at 104.9 is 4.9 ahead and does not. The riding posture exempts a human but not an animal.
    const Case cases[] = {
        {"a human ahead", KRelementTypeHuman, {106, 100.5f}, KRpostureStanding, false, true},
        {"an animal ahead", KRelementTypeAnimal, {106, 100.5f}, KRpostureStanding, false, true},
        {"behind: under 5 ahead", KRelementTypeHuman, {104.9f, 97}, KRpostureStanding, false, false},
        {"a rider", KRelementTypeHuman, {106, 100.5f}, KRpostureRiding, false, false},
        {"a carried body", KRelementTypeHuman, {106, 100.5f}, KRpostureCarried, false, false},
        {"an animal in posture 1 still counts", KRelementTypeAnimal, {106, 100.5f}, KRpostureRiding, false, true},
        {"lying across a door", KRelementTypeHuman, {106, 100.5f}, KRpostureStanding, true, false},
        {"beyond the search box", KRelementTypeHuman, {140, 100}, KRpostureStanding, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new level for each case, since a step moves the walker and may turn the detour on and
        // launch commands.
        Level fixture;
        fixture.Build();
        Body* other = fixture.Add(c.type, c.at);
        other->mpSprite->mulPosture = c.posture;
        other->mbBodyBlocksDoor = c.doorBlocker ? 1 : 0;
        bool blocked = false;
        EXPECT_EQ(fixture.Walker().UpdatePositionAntiCollision(2.0f, blocked), c.bends);
        EXPECT_FALSE(blocked);
        EXPECT_EQ(fixture.Walker().mbAvoiding != 0, c.bends);
        if (!c.bends) {
            EXPECT_EQ(fixture.Walker().mPositionMap, QLGeoPoint2D(102, 100));
        }
        const bool toldToMakeWay = c.bends && (c.type & 7) == 7;
        EXPECT_EQ(Launched(fixture.manager).size(), toldToMakeWay ? 1u : 0u);
    }
}

TEST_F(AntiCollision, HumansInTheWayAreToldToMakeWay) {
    Build();
    Body* idle = Add(KRelementTypeHuman, {106, 100.5f});
    Body* busy = Add(KRelementTypeHuman, {107, 99});
    Body* interruptible = Add(KRelementTypeHuman, {106, 101.5f});
    Body* far = Add(KRelementTypeHuman, {125, 100});  // ahead, but beyond the two radii
    for (Body* body : {idle, busy, interruptible, far}) body->mpSprite->mfRadius = 8.0f;
    KRSequenceElement busyCommand, lateCommand;
    // State 7 of a running command keeps its actor from being told, while state 8 does not, and
    // neither does having no command at all.
    busyCommand.meState = static_cast<KRsequenceState>(7);
    lateCommand.meState = static_cast<KRsequenceState>(8);
    busy->mpRunningElement = &busyCommand;
    interruptible->mpRunningElement = &lateCommand;
    bool blocked = false;
    EXPECT_TRUE(Walker().UpdatePositionAntiCollision(2.0f, blocked));

    ASSERT_EQ(Launched(manager).size(), 2u);
    std::vector<KRElement*> told;
    for (KRSequenceElement* e : Launched(manager)) {
        told.push_back(e->mpSubject);
        EXPECT_EQ(e->meCommand, 39u);
        EXPECT_EQ(e->muwStep, 1);
        EXPECT_EQ(e->mpTarget, nullptr);
        const QLGeoVector2D displacement(e->mPoint.x, e->mPoint.y);
        EXPECT_NEAR(displacement.Norm(), 2.0f, 1e-4f) << "the step taken, as the command's point";
        const QLGeoVector2D v = e->mpSubject->mpSprite->mPositionMap - Walker().mPositionMap;
        // The parameter is the product of the step and the vector from the walker, already moved,
        // to the actor. The cast goes through a signed integer because converting a negative float
        // straight to an unsigned type is undefined; the signed value then wraps into 16 bits.
        EXPECT_EQ(e->muwParameter1, static_cast<uint16_t>(static_cast<int32_t>(displacement * v)));
    }
    EXPECT_EQ(told, (std::vector<KRElement*>{idle, interruptible})) << "in the engine's order";
}

TEST_F(AntiCollision, ADetourWithoutProgressCountsUntilTheMoveIsGivenUp) {
    // The goal lies behind a wall: every tick of the detour is a tick
    // without progress, and the body edges straight toward the goal.
    Build({Wall(300, 0, 300, 500)});
    Walker().mbAvoiding = 1;
    bool blocked = false;
    // The move is given up when the counter passes 50, so 50 ticks are still allowed and the 51st
    // is blocked. At 0.5 a tick the body gets 25.5 along, to x 125.5, well short of the wall at
    // 300.
    for (int tick = 1; tick <= 51; ++tick) {
        const float x = Walker().mPositionMap.x;
        EXPECT_TRUE(Walker().UpdatePositionAntiCollision(0.5f, blocked));
        EXPECT_EQ(Walker().muwBlockedCounter, tick);
        EXPECT_NEAR(Walker().mPositionMap.x, x + 0.5f, 1e-3f);
        if (tick == 1) {
            EXPECT_FLOAT_EQ(Walker().mfRadius, 3.8f);
        }
        EXPECT_EQ(Walker().IsBlocked(), tick > 50);
    }
    EXPECT_LE(Walker().mfRadius, 1.0f);
    // The radius narrows during the detour. It is compared with 1 before each reduction, so the
    // last one starts just above 1 and may end below it; the two bounds allow for this.
    EXPECT_GT(Walker().mfRadius, 0.79f) << "shrinks only while above 1";
    EXPECT_EQ(Walker().muwDesiredDirection, 4);
}

TEST_F(AntiCollision, LeavingTheDetourHeadsForTheGoalAgain) {
    Build();
    Walker().mbAvoiding = 1;
    Walker().mIncrementMap = QLGeoVector2D(0, 1);  // still the detour's way
    // Marks the increment set by hand as valid; otherwise it would be worked out from the goal and
    // the step would not go down.
    Walker().mulIncrementValidity = KRPositionInterface::kIncrementMap;
    Walker().muwDesiredDirection = 8;
    Walker().mGoalMap = QLGeoPoint2D(200, 0);
    bool blocked = false;
    EXPECT_FALSE(Walker().UpdatePositionAntiCollision(2.0f, blocked));
    EXPECT_FALSE(Walker().mbAvoiding);
    EXPECT_EQ(Walker().mPositionMap, QLGeoPoint2D(100, 102));
    // The new way is taken from the position after the step: from (100, 102) to (200, 0) is (100,
    // -102), whose unit vector has x = 100 / 142.8, about 0.70.
    EXPECT_NEAR(Walker().mIncrementMap.x, 100.0f / std::sqrt(100.0f * 100.0f + 102.0f * 102.0f), 1e-5f);
    EXPECT_EQ(Walker().muwDesiredDirection, 2) << "toward the goal, up and right";
}

TEST(AntiCollisionCases, TheFirstVehicleOfTheListIsNamedWhenTheirLinesBar) {
    Level level;
    level.Build();
    KRElementMobile* away = level.Vehicle(400, 400, 450, 450, true);
    KRElementMobile* across = level.Vehicle(120, 50, 140, 150, true);
    QLList<KRElement*> mobiles;
    EXPECT_FALSE(level.Walker().IsBlockedByMobile({100, 100}, {200, 100}, &mobiles)) << "an empty list";
    EXPECT_EQ(level.Walker().mpBlockingMobile, nullptr);
    mobiles.InsertLast(away);
    mobiles.InsertLast(across);
    // The path along y 100 crosses the second vehicle, but when repulsive lines bar the way the
    // name is taken from the head of the list, whichever vehicle the lines belong to.
    EXPECT_TRUE(level.Walker().IsBlockedByMobile({100, 100}, {200, 100}, &mobiles));
    EXPECT_EQ(level.Walker().mpBlockingMobile, away) << "the first of the list, not the one in the way";
}

TEST(AntiCollisionCases, OtherwiseTheFirstVehicleWhoseSectorMeetsTheBody) {
    Level level;
    level.Build();
    KRElementMobile* away = level.Vehicle(400, 400, 450, 450, true);
    KRElementMobile* onTheSpot = level.Vehicle(150, 90, 170, 110, false);
    QLList<KRElement*> mobiles;
    mobiles.InsertLast(away);
    mobiles.InsertLast(onTheSpot);
    // No repulsive line bars this way, so the sectors are tested against the body at its
    // destination. At x 148 the body reaches to 153 and meets the sector that begins at 150; at
    // 110 it reaches just 115.
    EXPECT_TRUE(level.Walker().IsBlockedByMobile({100, 100}, {148, 100}, &mobiles));
    EXPECT_EQ(level.Walker().mpBlockingMobile, onTheSpot);
    EXPECT_FALSE(level.Walker().IsBlockedByMobile({100, 100}, {110, 100}, &mobiles));
    EXPECT_EQ(level.Walker().mpBlockingMobile, onTheSpot) << "kept until another blocks";
}

TEST(AntiCollisionCases, AVehicleInTheWayBlocksTheStep) {
    Level level;
    level.Build();
    level.Walker().SetPositionMap({106, 100});  // its body already touches the cart
    KRElementMobile* cart = level.Vehicle(110, 50, 130, 150, true);
    bool blocked = false;
    // At x 106 the body reaches 111, one past the cart's edge at 110. Both the result and blocked
    // are true here, whereas a step merely bent by an actor gives a true result with blocked
    // false.
    EXPECT_TRUE(level.Walker().UpdatePositionAntiCollision(2.0f, blocked));
    EXPECT_TRUE(blocked);
    EXPECT_EQ(level.Walker().mPositionMap, QLGeoPoint2D(106, 100)) << "the body stays";
    EXPECT_EQ(level.Walker().mpBlockingMobile, cart);
}

TEST(AntiCollisionCases, ADetourEndsOnceTheNextLegIsFree) {
    Level level;
    level.Build({Wall(300, 0, 300, 500)});
    KRSprite& walker = level.Walker();
    walker.mbAvoiding = 1;
    walker.mbHasNextGoal = 1;
    walker.mGoalMap = QLGeoPoint2D(100, 100);  // passed long ago: the next leg decides
    // The way from (100, 100) to here crosses the wall at x 300. The second goal, (200, 200), lies
    // before the wall, which ends the detour.
    walker.mNextGoalMap = QLGeoPoint2D(400, 100);
    EXPECT_FALSE(walker.IsGoalReached()) << "the wall bars the next leg";
    walker.mNextGoalMap = QLGeoPoint2D(200, 200);
    EXPECT_TRUE(walker.IsGoalReached());
}

TEST(AntiCollisionCases, AJumpIsPushedAsFarAsTheGroundAllows) {
    struct Case {
        const char* name;
        float wall;         // x of a wall across the push; 0 for none
        float sectorRight;  // right edge of the target's sector
        float landing;      // x of the landing point
    };
    // The push is 100 to the right from x 100, tried at full, three quarters, half and a quarter:
    // 200, 175, 150, 125. A wall at 165 bars 200 and 175 and leaves 150. Leaving the sector is
    // handled differently: with its edge at 180 the point 175 would fit, yet the jump lands on the
    // target.
    const Case cases[] = {
        {"free: all of the push", 0, 500, 200},
        {"the whole push barred: three quarters", 190, 500, 175},
        {"three quarters barred too: half", 165, 500, 150},
        {"half barred: a quarter", 140, 500, 125},
        {"every share barred: the target", 115, 500, 100},
        {"pushed out of the sector: the target", 0, 180, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level level;
        std::vector<KRLine*> walls;
        if (c.wall != 0) walls.push_back(Wall(c.wall, 0, c.wall, 500));
        level.Build(walls);
        KRSectorMotionArea area;
        for (const QLGeoPoint2D& p : {QLGeoPoint2D(0, 0), QLGeoPoint2D(0, 500), QLGeoPoint2D(c.sectorRight, 500),
                                      QLGeoPoint2D(c.sectorRight, 0)}) {
            area.AddLast(p);
            area.mBoundingBox.Expand(p);
        }
        KRposition target;
        target.mfX = 100;
        target.mfY = 100;
        target.mpSector = &area;
        const QLGeoVector2D push(100, 0);
        KRSprite& jumper = level.Walker();
        jumper.ReadyForTakeOff(32, target, &push, QLGeoBoundingBox2D(-5, -5, 5, 5), KRflightstyleAnimation);
        EXPECT_EQ(jumper.mFlightLanding3D.x, c.landing);
        EXPECT_EQ(jumper.mFlightLanding3D.y, 100.0f);
        EXPECT_EQ(jumper.mpFlightSector, &area);
    }
}

// Moves along orders.
class Motion : public AntiCollision {
protected:
    void SetUp() override {
        Build({Wall(300, 0, 300, 500)});
        // Animation 3 in every direction: two frames of one tick each, a
        // step of 1 and of 2; then animation 0, the bump, alike.
        for (int direction = 0; direction < 32; ++direction) {
            auto* row = new KRspriteScript;
            row->Resize(2);
            for (uint16_t i = 0; i < 2; ++i) {
                row->marrayFrameIDs[i] = i;
                row->marrayDurations[i] = 0;
                row->marraySteps[i] = static_cast<uint16_t>(i + 1);
            }
            row->muwActionFrame = 1;
            // Works from the frames' data, so it comes after they are filled in.
            row->ComputeAverageSpeed();
            Walker().marrayRows.InsertLast(row);
        }
        // The 32 rows are 16 directions for each of the two animations, so the row shown is the
        // animation's first row plus the direction.
        Walker().marrayRowOfAnimation[3] = 0;
        Walker().marrayRowOfAnimation[0] = 16;
        owner.mpSubject = walker;
    }
    // The test owns the orders until it ends. The returned pointer stays good when the vector
    // grows, because the orders themselves do not move. Without a subject the order has no owning
    // command.
    KROrder* Move(QLGeoPoint2D to, bool subject = true) {
        auto* order = new KROrder;
        order->mPoint = to;
        order->mpOwner = subject ? &owner : nullptr;
        orders.emplace_back(order);
        return order;
    }

    KRSequenceElement owner;
    std::vector<std::unique_ptr<KROrder>> orders;
};

TEST_F(Motion, AFixedStepOfFiveAndThreeWhileTurning) {
    Walker().muwDirection = 8;
    KROrder* down = Move({100, 300}, false);
    EXPECT_EQ(Walker().PerformMotion(down, nullptr, 3, KRmotionMethodFixedStep, KRframeProgressionLoop, true),
              KRSprite::kStarted);
    EXPECT_EQ(Walker().muwDesiredDirection, 8);
    EXPECT_FLOAT_EQ(Walker().mPositionMap.y, 105.0f);
    Walker().PerformMotion(down, nullptr, 3, KRmotionMethodFixedStep, KRframeProgressionLoop, true);
    EXPECT_FLOAT_EQ(Walker().mPositionMap.y, 110.0f);
    // One direction off the wanted 8: the sprite is still turning and covers 5 * 0.6 = 3 instead
    // of 5, from 110 to 113.
    Walker().muwDirection = 7;
    EXPECT_EQ(Walker().PerformMotion(down, nullptr, 3, KRmotionMethodFixedStep, KRframeProgressionLoop, true),
              KRSprite::kGoingOn);
    EXPECT_FLOAT_EQ(Walker().mPositionMap.y, 113.0f) << "0.6 of the step while turning";
    EXPECT_EQ(Walker().mPositionMap.x, 100.0f);
}

TEST_F(Motion, AMoveStartsEndsOnItsGoalAndKnowsItsNextLeg) {
    const uint32_t before = Walker().mulLastOrderID;
    KROrder* here = Move({100, 100});
    EXPECT_EQ(Walker().PerformMotion(here, nullptr, 3, KRmotionMethodWalk, KRframeProgressionLoop, true),
              KRSprite::kEnded);
    EXPECT_EQ(Walker().mulLastOrderID, before) << "already there: not taken";

    KROrder* right = Move({104, 100});
    KROrder* parking = Move({150, 150});
    parking->meKind = KROrderInterface::kParkingKind;
    KROrder* next = Move({104, 200});
    EXPECT_EQ(Walker().PerformMotion(right, parking, 3, KRmotionMethodWalk, KRframeProgressionLoop, true),
              KRSprite::kStarted);
    EXPECT_FALSE(Walker().mbHasNextGoal) << "a parking order is no leg of the way";
    EXPECT_EQ(Walker().mPositionMap, QLGeoPoint2D(101, 100)) << "the first frame's step";
    // Forgets the last order, so that the same order is started again, this time with a leg after
    // it.
    Walker().mulLastOrderID = 0xFFFF;
    EXPECT_EQ(Walker().PerformMotion(right, next, 3, KRmotionMethodWalk, KRframeProgressionLoop, false),
              KRSprite::kStarted);
    EXPECT_TRUE(Walker().mbHasNextGoal);
    EXPECT_EQ(Walker().mNextGoalMap, QLGeoPoint2D(104, 200));
    int result = KRSprite::kGoingOn;
    // The limit of five ticks lets the test fail instead of running forever if the goal is missed.
    for (int tick = 0; tick < 5 && result != KRSprite::kEnded; ++tick)
        result = Walker().PerformMotion(right, next, 3, KRmotionMethodWalk, KRframeProgressionLoop, false);
    EXPECT_EQ(result, KRSprite::kEnded);
    EXPECT_EQ(Walker().mPositionMap, QLGeoPoint2D(104, 100)) << "set exactly on the goal";
}

TEST_F(Motion, AMoveWithoutProgressIsGivenUp) {
    KROrder* through = Move({400, 100});
    Walker().mbAvoiding = 1;  // a detour still going on, the goal behind the wall
    // Drops the reports made while the level was built, so that the count below covers this move
    // alone.
    log.Clear();
    std::vector<int> results;
    for (int tick = 0; tick < 60; ++tick) {
        results.push_back(Walker().PerformMotion(through, nullptr, 3, KRmotionMethodWalk, KRframeProgressionLoop, true));
        if (results.back() == KRSprite::kNoRowForIt) break;
    }
    // Matches the counter's limit of 50: the 51st call gives up, returns kNoRowForIt and leaves
    // the one report.
    EXPECT_EQ(results.size(), 51u);
    EXPECT_EQ(results.back(), KRSprite::kNoRowForIt);
    EXPECT_EQ(log.Count("Caramba ! Anticollision error : Blocked ("), 1u);
    EXPECT_LT(Walker().mPositionMap.x, 300.0f);
}

}  // namespace

namespace {

TEST_F(Motion, ABlockedStepShowsTheBumpForATick) {
    Walker().SetPositionMap({106, 100});  // touching the cart
    Walker().ComputePositionAll();
    KRElementMobile* cart = Vehicle(110, 50, 130, 150, true);
    KROrder* through = Move({400, 100});
    EXPECT_EQ(Walker().PerformMotion(through, nullptr, 3, KRmotionMethodWalk, KRframeProgressionLoop, true),
              KRSprite::kStarted);
    EXPECT_EQ(Walker().mpBlockingMobile, cart);
    EXPECT_EQ(Walker().mPositionMap, QLGeoPoint2D(106, 100));
    // Animation 0 begins at row 16 and the walker heads in direction 4. Just the row shows the
    // bump: animation, frame and wait are already back at the walk, so the next tick can go on
    // from there.
    EXPECT_EQ(Walker().muwRow, 16 + 4) << "the bump's row for this tick";
    EXPECT_EQ(Walker().mulAnimation, 3u) << "the walk again, from its start";
    EXPECT_EQ(Walker().muwFrame, 0);
    EXPECT_EQ(Walker().muwWait, 0xFFFF);
}

// A body blocked by a vehicle on rails is pushed two units along the
// track's normal, away from the track, on whichever side of it he stands;
// beside a vehicle off rails he stays put.
TEST_F(Motion, ABodyBlockedByARailVehicleIsPushedOffItsTrack) {
    // At 106 the body reaches 111 and overlaps the train's left edge at 110; at 134 it reaches
    // back to 129 and overlaps the right edge at 130. Two units outward, to 104 or 136, free it by
    // one.
    const struct {
        const char* side;
        QLGeoPoint2D from, to;
        bool rails;
        QLGeoPoint2D after;
    } cases[] = {
        {"west of the track", {106, 100}, {400, 100}, true, {104, 100}},
        {"east of the track", {134, 100}, {0, 100}, true, {136, 100}},
        {"off rails", {106, 100}, {400, 100}, false, {106, 100}},
    };
    KRElementMobile* train = Vehicle(110, 50, 130, 150, true);
    // The train heads down the screen, its rear at the top.
    KRSectorRailroad track;
    // The track runs along x 120 from the rear point down to the front point, so its normal is
    // horizontal and the push changes x alone. The direction has to be set first, as the normal is
    // derived from it.
    track.mTrackDirection = QLGeoVector2D(0.0f, 1.0f);
    track.mTrackNormal = track.mTrackDirection.GetNormal(true);
    track.mpTrain = train;
    train->mRearPoint = QLGeoPoint2D(120, 50);
    train->mFrontPoint = QLGeoPoint2D(120, 150);
    for (const auto& c : cases) {
        train->mpRailroadSector = c.rails ? &track : nullptr;
        Walker().SetPositionMap(c.from);
        Walker().ComputePositionAll();
        Walker().mulLastOrderID = 0xFFFF;
        KROrder* across = Move(c.to);
        Walker().PerformMotion(across, nullptr, 3, KRmotionMethodWalk, KRframeProgressionLoop, true);
        EXPECT_EQ(Walker().mpBlockingMobile, train) << c.side;
        EXPECT_NEAR(Walker().mPositionMap.x, c.after.x, 1e-4f) << c.side;
        EXPECT_NEAR(Walker().mPositionMap.y, c.after.y, 1e-4f) << c.side;
    }
    // The track is a local and dies with this test body, before the fixture's train, so the train
    // must not keep its address.
    train->mpRailroadSector = nullptr;
}

}  // namespace

namespace {

// Strides over 2 in mud leave a move puff every third tick, where the
// sprite stands; shorter strides or other ground leave none.
TEST_F(Motion, LongStridesInMudLeavePrintsEveryThirdTick) {
    // A fixed step covers 5 a tick, so from x 100 the third and sixth ticks end at 115 and 130;
    // the seventh, at 135, leaves nothing. The walk's steps of 1 and 2 are not over 2.
    const struct {
        uint32_t material;
        KRmotionMethod method;
        std::vector<float> printsAt;
    } cases[] = {
        {KRSprite::kMudMaterial, KRmotionMethodFixedStep, {115, 130}},
        {0, KRmotionMethodFixedStep, {}},
        {KRSprite::kMudMaterial, KRmotionMethodWalk, {}},  // steps of 1 and 2
    };
    KRTitbits& markers = engine.mTitbits;
    // The sprite is given no marker list, so this static pointer has to lead to this engine's, or
    // the counts below would look at the wrong one.
    ASSERT_EQ(KRTitbits::mpTitbitsManager, &markers);
    for (const auto& c : cases) {
        markers.mlistTitbits.Destroy();
        Walker().SetPositionMap({100, 100});
        Walker().ComputePositionAll();
        Walker().mulMaterial = c.material;
        // Restarts the count of three, which would otherwise carry over from the case before and
        // shift the prints.
        Walker().mubFootprintCount = 0;
        Walker().mlDisplayOrderBias = 7;
        KROrder* right = Move({300, 100}, false);
        std::vector<float> printsAt;
        for (int tick = 0; tick < 7; ++tick) {
            const int before = markers.mlistTitbits.Count();
            Walker().PerformMotion(right, nullptr, 3, c.method, KRframeProgressionLoop, true);
            // A longer list means that this tick left a print. The position is read after the
            // step, because that is where the print stands.
            if (markers.mlistTitbits.Count() > before) printsAt.push_back(Walker().mPositionMap.x);
        }
        EXPECT_EQ(printsAt, c.printsAt) << c.material << " " << c.method;
        for (int i = 0; i < markers.mlistTitbits.Count(); ++i) {
            const KRtitbitInfo& print = markers.mlistTitbits[i];
            EXPECT_EQ(print.mulKind, KRtitbitMovePuff);
            EXPECT_EQ(print.mpElement, nullptr);
            EXPECT_EQ(print.mfOrder, 7.0f);
            EXPECT_FLOAT_EQ(print.mPoint3D.x, printsAt[i]);
        }
    }
    markers.mlistTitbits.Destroy();
}

}  // namespace
