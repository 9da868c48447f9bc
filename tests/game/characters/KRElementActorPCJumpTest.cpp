// A character and horses: the jump's velocity and flight, the jump from a
// balcony into the saddle with the horse told once, the mounted start,
// turning on horseback, a horse led behind the ridden one, and the checks
// of the jump and the lead.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "LogCapture.h"
#include "PlacedElement.h"
#include "actors/MotionTestSupport.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRexecuteResult.h"
#include "game/characters/KRElementActorPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "spatial/GridTestSupport.h"

namespace {

// The fixed number 0 is enough here because the tests tell heroes apart by pointer; two heroes in
// one test share it.
class JumpHero : public Concrete<KRElementActorPC> {
public:
    uint16_t MyNumberIs() const override { return 0; }
};

class JumpTest : public MotionFixture {
protected:
    // The base SetUp has to run first because it provides the grid the ground is added to. The
    // fatal assertion stops a test whose ground was refused, since Put hands that sector to each
    // sprite.
    void SetUp() override {
        MotionFixture::SetUp();
        mpGround = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 500);
        ASSERT_TRUE(mpGrid->AddSector(mpGround, 0, true));
    }
    // Wires an element up by hand. The position comes last, after grid, box, posture and sector
    // are set, and ComputePositionAll then derives the other positions from the map point. Only
    // the animations listed get a row in the sprite, so a test must name the ones its orders play.
    template <class T>
    T* Put(T* element, QLGeoPoint2D at, std::initializer_list<uint32_t> animations) {
        mpEngine->marrayElements.InsertLast(element);
        element->mpFastFindGrid = mpGrid.get();
        element->mpSequenceManager = mpManager.get();
        KRSprite& sprite = *element->mpSprite;
        sprite.mpFastFindGrid = mpGrid.get();
        MotionTest::AddActionRows(sprite, animations);
        sprite.mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        sprite.mulPosture = 0;
        sprite.mpSector = mpGround;
        sprite.SetPositionMap(at);
        sprite.ComputePositionAll();
        return element;
    }
    JumpHero* Hero(QLGeoPoint2D at = {100, 100}) {
        auto* hero = Put(new JumpHero, at, {0, 16, 119});
        hero->mulType = KRelementTypePC;
        return hero;
    }
    // Direction 6 differs from what a fresh hero is given, so the jump test can tell that the
    // rider took over the horse's facing. The saddle is an element of its own, which the engine's
    // list holds like the horse.
    KRElementActorHorse* Horse(QLGeoPoint2D at) {
        auto* horse = Put(new KRElementActorHorse, at, {0, 3, 5});
        horse->mpSprite->muwDirection = 6;
        auto* saddle = new KRElementObject;
        mpEngine->marrayElements.InsertLast(saddle);
        horse->mpAttachedObject = saddle;
        return horse;
    }
    // The horse's catching commands launched so far.
    int Catches(const KRElementActorHorse* horse) const {
        int count = 0;
        // Goes through the sequences the manager still holds and matches on the horse as subject,
        // so commands to a horse from an earlier pass of a loop are not counted.
        for (const KRSequence* sequence : mpManager->mlstSequences)
            for (const KRSequenceElement* element : sequence->mlstElements)
                if (element->mpSubject == horse && element->meCommand == 42) ++count;
        return count;
    }

    KRSectorMotionArea* mpGround = nullptr;  // the grid owns it
};

void ExpectAt(const QLGeoPoint3D& p, float x, float y, float z) {
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
    EXPECT_FLOAT_EQ(p.z, z);
}

void ExpectNear(const QLGeoVector3D& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-3f);
    EXPECT_NEAR(v.y, y, 1e-3f);
    EXPECT_NEAR(v.z, z, 1e-3f);
}

// Each expected vector is the way divided by one number, plus a climb in z. With no height that
// number is 2: 70 / 2 = 35. At height 100 it is 14: 70 / 14 = 5, 14 / 14 = 1, -7 / 14 = -0.5, and
// z gains 48.06, which is three times 16.02, one for each rise.
TEST(HorseJumpVelocity, RisesInWholeTicksOfTheGravityStep) {
    const QLGeoVector3D d(70.0f, 14.0f, -7.0f);
    // No height: half the way at once, nothing upwards.
    ExpectNear(KRElementActorPC::ComputeInitialHorseJumpVelocity(d, 0.0f, 1.0f), 35.0f, 7.0f, -3.5f);
    // A landing below the start gives the same velocity as level ground; the height is not allowed
    // to turn the climb negative.
    ExpectNear(KRElementActorPC::ComputeInitialHorseJumpVelocity(d, -20.0f, 1.0f), 35.0f, 7.0f, -3.5f);
    // 100 high: 32.04, 96.12, 192.24 reach it in three rises, six ticks.
    ExpectNear(KRElementActorPC::ComputeInitialHorseJumpVelocity(d, 100.0f, 1.0f), 5.0f, 1.0f, -0.5f + 48.06f);
    // Without gravity no number of rises reaches a height: none is counted.
    ExpectNear(KRElementActorPC::ComputeInitialHorseJumpVelocity(d, 100.0f, 0.0f), 35.0f, 7.0f, -3.5f);
}

// The same list is passed three times and its count goes 3, 1, 50, so a call starts the trajectory
// afresh instead of appending. The points are allocated one by one and belong to the caller, which
// is why the test deletes the final set.
TEST(HorseJumpFlight, PointsOfFourTicksEndingAtTheLanding) {
    QLList<KRpointTrajectory*> points;
    // Down from a balcony: the last point is the landing itself.
    KRElementActorPC::ComputeTrajectoryHorseJump(&points, QLGeoPoint3D(0, 0, 100), QLGeoPoint3D(60, 0, 30),
                                                 QLGeoVector3D(10.0f, 0.0f, 0.87f));
    ASSERT_EQ(points.Count(), 3);
    for (const KRpointTrajectory* point : points) EXPECT_EQ(point->muwTicks, 4);
    ExpectAt(points[2]->mPoint, 60, 0, 30);
    // 101.74 is the start height 100 plus twice the upward speed 0.87: the first point still lies
    // above the balcony although the landing is at 30.
    EXPECT_NEAR(points[0]->mPoint.z, 101.74f, 1e-3f);

    // A landing above the start: the first point is already the landing.
    KRElementActorPC::ComputeTrajectoryHorseJump(&points, QLGeoPoint3D(0, 0, 0), QLGeoPoint3D(20, 0, 30),
                                                 QLGeoVector3D(5.0f, 0.0f, 1.0f));
    ASSERT_EQ(points.Count(), 1);
    ExpectAt(points[0]->mPoint, 20, 0, 30);

    // Far above a landing it never reaches: fifty points at most.
    KRElementActorPC::ComputeTrajectoryHorseJump(&points, QLGeoPoint3D(0, 0, 0), QLGeoPoint3D(0, 0, -1e9f),
                                                 QLGeoVector3D(1.0f, 0.0f, 2000.0f));
    // The cap is what ends the calculation when the fall would take far too long: 50 points of
    // four ticks make a flight of 200 ticks.
    EXPECT_EQ(points.Count(), 50);
    for (KRpointTrajectory* point : points) delete point;
}

TEST_F(JumpTest, TheJumpLandsInTheSaddleAndTellsTheHorseOnce) {
    // Down from a balcony 100 high, up to 120 at the top of the leap.
    for (float balcony : {100.0f, 0.0f}) {
        JumpHero* hero = Hero({100, 100});
        KRElementActorHorse* horse = Horse({160, 160});
        // With the balcony at 100 the start is (100, 200, 100): y is raised together with z.
        // Marking the 3D position as the valid one makes ComputePositionAll derive the map
        // position from it, instead of overwriting it from the map point set in Put.
        hero->mpSprite->mPosition3D = QLGeoVector3D(100.0f, 100.0f + balcony, balcony);
        hero->mpSprite->mulPositionValidity = KRPositionInterface::kValid3D;
        hero->mpSprite->ComputePositionAll();
        auto* jump = new KROrder;
        jump->meKind = 119;
        jump->mpTarget = horse;
        jump->mPoint = horse->mpSprite->mPositionMap;
        // The top of the leap lies halfway between start and horse, (100 + 160) / 2 = 130 on both
        // axes, and 20 above the balcony.
        jump->mVector3D = QLGeoVector3D(130.0f, 130.0f, balcony + 20.0f);
        KRSequenceElement* element = Running(hero, {jump}, static_cast<KRcommand>(84));
        element->mpTarget = horse;
        // Execute is called directly, without the hero's tick around it, so the test itself must
        // mark the order as new for the first call and clear the mark afterwards. Left set, the
        // jump would begin again on each tick.
        hero->mbNewOrder = 1;
        int32_t result = KRexecuteResultRunning;
        bool flew = false;
        int ticks = 0;
        // The limit turns a jump that does not end into a failed expectation instead of an endless
        // loop. The catch count is checked inside the loop because a second command could
        // otherwise only be seen after the landing.
        for (; ticks < 200 && result != KRexecuteResultFinished; ++ticks) {
            result = hero->Execute(jump);
            hero->mbNewOrder = 0;
            flew = flew || hero->GetPosture() == KRpostureInTheAir;
            EXPECT_LE(Catches(horse), 1) << "told at most once, tick " << ticks;
        }
        EXPECT_EQ(result, KRexecuteResultFinished) << balcony;
        EXPECT_TRUE(flew) << balcony;
        EXPECT_EQ(Catches(horse), 1) << balcony;
        EXPECT_EQ(hero->mpHorse, horse);
        EXPECT_EQ(horse->mpRider, hero);
        EXPECT_EQ(hero->GetPosture(), KRpostureRiding);
        EXPECT_EQ(hero->meIdleAnimation, 16u) << "the default order is riding";
        EXPECT_TRUE(hero->mlistJumpTrajectory.IsEmpty());
        EXPECT_EQ(hero->mpSprite->mPositionMap, horse->mpSprite->mPositionMap) << "in the saddle";
        EXPECT_EQ(hero->mpSprite->muwDirection, 6);
    }
}

TEST_F(JumpTest, AJumpOntoAHorseSomeoneElseAwaitsEndsAtOnce) {
    JumpHero* hero = Hero();
    JumpHero* other = Hero({300, 300});
    KRElementActorHorse* horse = Horse({160, 160});
    KRSequenceElement check;
    check.As3DInteraction(1, static_cast<KRcommand>(84), hero, horse, QLGeoVector3D(0, 0, 0));
    EXPECT_TRUE(hero->CheckSequenceElementValidity(&check, false));
    // The validity check is not a mere question: on success it reserves the horse for this hero.
    // The following cases therefore set the awaited rider and the rider by hand, and undo one
    // before trying the next, so that a single reason refuses each time.
    EXPECT_EQ(horse->mpAwaitedRider, hero);
    horse->mpAwaitedRider = other;
    EXPECT_FALSE(hero->CheckSequenceElementValidity(&check, false));
    horse->mpAwaitedRider = nullptr;
    horse->mpRider = other;
    EXPECT_FALSE(hero->CheckSequenceElementValidity(&check, false)) << "a ridden horse";
    horse->mpRider = nullptr;
    horse->mbInPlay = 0;
    EXPECT_FALSE(hero->CheckSequenceElementValidity(&check, false)) << "out of play";
}

TEST_F(JumpTest, ALeadNeedsARiderAndASaddledHorseNearby) {
    JumpHero* hero = Hero();
    KRElementActorHorse* ridden = Horse({100, 100});
    KRElementActorHorse* led = Horse({130, 100});
    KRSequenceElement lead;
    lead.AsInteraction(1, static_cast<KRcommand>(85), hero, led, 0, 0, 0);
    EXPECT_FALSE(hero->CheckSequenceElementValidity(&lead, false)) << "on foot";
    hero->SitOnHorse(ridden);
    EXPECT_TRUE(hero->CheckSequenceElementValidity(&lead, true));
    // The second argument switches the distance test on. Both horses start within reach, 30 apart;
    // at (100, 140) the led one is 40 from the rider, which refuses with true and still passes
    // with false.
    led->mpSprite->SetPositionMap(QLGeoPoint2D(100, 140));
    EXPECT_FALSE(hero->CheckSequenceElementValidity(&lead, true)) << "40 away";
    EXPECT_TRUE(hero->CheckSequenceElementValidity(&lead, false));

    // The order: the led horse follows, the old follower is let go.
    KRElementActorHorse* old = Horse({60, 100});
    ridden->SetFollower(old);
    // Sets up the awkward case on purpose: the horse to be led already has the ridden horse as its
    // follower. If the order only set the new link, the two would follow each other.
    led->mpFollower = ridden;
    auto* order = new KROrder;
    order->meKind = 232;
    order->mpTarget = led;
    Running(hero, {order}, static_cast<KRcommand>(85));
    EXPECT_EQ(hero->Execute(order), KRexecuteResultFinished);
    EXPECT_EQ(ridden->mpFollower, led);
    EXPECT_EQ(led->mbTiedUp, 1);
    EXPECT_EQ(led->mpFollower, nullptr) << "no circle of two";
    EXPECT_EQ(old->mbTiedUp, 0);
}

TEST_F(JumpTest, AMountedStartTakesTheNearestFreeHorse) {
    JumpHero* hero = Hero({100, 100});
    KRElementActorHorse* ridden = Horse({110, 100});
    KRElementActorHorse* near = Horse({130, 100});
    Horse({300, 300});
    // The ridden horse is the closest, 10 away, but has a rider, so the choice falls on the one 30
    // away and not on the distant one at (300, 300).
    ridden->mpRider = Hero({400, 400});
    hero->mulInitialAction = 16;
    hero->LastMinuteInitialization();
    EXPECT_EQ(hero->mpHorse, near);
    EXPECT_EQ(near->mpRider, hero);
    EXPECT_EQ(hero->mpSprite->mPositionMap, QLGeoPoint2D(130, 100));

    // No horse: on foot, and the level is told.
    LogCapture log;
    JumpHero* alone = Hero({50, 60});
    // Giving each horse a rider leaves none free wherever the new hero stands. The log capture has
    // to exist before the initialization, which writes the message.
    for (KRElement* element : mpEngine->marrayElements)
        if (element->mulType == KRelementTypeHorse) static_cast<KRElementActorHorse*>(element)->mpRider = hero;
    alone->mulInitialAction = 16;
    alone->LastMinuteInitialization();
    EXPECT_EQ(alone->mpHorse, nullptr);
    EXPECT_EQ(log.Count("Hero on (50, 60) didn't find a horse !"), 1u);
}

TEST_F(JumpTest, ARiderLooksAroundByTurningTheHorse) {
    JumpHero* hero = Hero({100, 100});
    KRElementActorHorse* horse = Horse({100, 100});
    hero->SitOnHorse(horse);
    const uint16_t facing = hero->mpSprite->muwDirection;
    EXPECT_TRUE(hero->LookAt(QLGeoPoint2D(100, 50)));
    EXPECT_EQ(hero->mpSprite->muwDirection, facing) << "the rider turns with the horse";
    ASSERT_FALSE(mpManager->mlstSequences.IsEmpty());
    // The newest sequence is read from the end of the list, whatever mounting may have launched
    // before. Looking up from (100, 100) to (100, 50) is sector 0, because y grows downward.
    const KRSequenceElement* turn = mpManager->mlstSequences[mpManager->mlstSequences.Count() - 1]->mlstElements[0];
    EXPECT_EQ(turn->meCommand, 29u);
    EXPECT_EQ(turn->mpSubject, horse);
    EXPECT_EQ(turn->mulValue, 0u) << "up the screen";
}

}  // namespace
