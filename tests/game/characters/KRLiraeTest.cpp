// Lirae's commands and orders: gating, priorities and transitions, the
// throws' ranges and arcs, peanuts for her animal, the animal sent out and
// her waiting for it, the barrel shaken by hits, and her saved record.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "LogCapture.h"
#include "PlacedElement.h"
#include "actors/MotionTestSupport.h"
#include "actors/PipelineTestSupport.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/actors/KRexecuteResult.h"
#include "game/characters/KRLirae.h"
#include "game/level/KRrawInput.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "spatial/GridTestSupport.h"

namespace {

// Her mouse, focus and drawing entry points answer with nothing here, so the tests drive her
// through commands, orders and direct calls, and what she says is kept in a list.
class TestLirae : public KRLirae {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    // Keeps the first argument and drops the other two. Tests compare the whole list, so a remark
    // said twice fails as surely as a wrong one.
    void HeroSpeaking(uint16_t remark, uint16_t, uint16_t) override { mRemarks.push_back(remark); }
    std::vector<uint16_t> mRemarks;
};

// The two figures the throw code hands to the velocity computation. They are what tells a high
// throw from a flat one in the expectations.
struct LiraeLaunch {
    float arc = 0.0f, gravity = 0.0f;
};
// Global because the projectile is created inside the throw through mpMaker, where a test has no
// handle on it. SetUp empties it, and a test that throws in a loop must empty it after each pass.
std::vector<LiraeLaunch> gLiraeLaunches;
// The sector in which the next throw's path ends. SetUp points it at the ground; the peanut test
// swaps in a lift and then null to have the throw called off.
KRSector* gLiraeThrowLands = nullptr;

// Stands in for the real projectile and takes the physics out of a throw: velocity and path are
// fixed, so what remains to check is what the thrower asked for and what she did with the answer.
class RecordedThrow : public KRElementProjectile {
public:
    // Adds the entry that ComputeInitialThrowVelocity fills in afterwards, so the list's size is
    // the number of projectiles that were set up.
    void InitializeAnimation(bool) override { gLiraeLaunches.emplace_back(); }
    QLGeoVector3D ComputeInitialThrowVelocity(const QLGeoVector3D&, float arc, float gravity,
                                             KRElementActor*) const override {
        // Writes to the last entry, so InitializeAnimation must have run before; back() on an
        // empty vector is undefined behaviour.
        gLiraeLaunches.back() = {arc, gravity};
        // Any fixed velocity will do, because ComputeTrajectory below ignores the one it is given.
        return QLGeoVector3D(1, 2, 3);
    }
    // One point short of any aim, landing in the sector the test names.
    void ComputeTrajectory(const QLGeoPoint3D& start, const QLGeoVector3D&) override {
        // The landing sector is left on the projectile's own sprite, apart from the sector the
        // thrower stands in. The peanut test relies on the two being different.
        mpSprite->mpSector = gLiraeThrowLands;
        auto* point = new KRpointTrajectory;
        // Deliberately not the aim: the peanut test later expects hand.x + 40 in this single
        // point, which holds only if the throw code moves the end of the path to where she aimed.
        point->mPoint = QLGeoPoint3D(start.x + 1, start.y, start.z);
        point->muwTicks = 4;
        mlistTrajectory.InsertLast(point);
    }
};

// A flat square of ground with the recording projectile installed, and helpers that put a fully
// equipped Lirae on it. Engine, grid and sequence manager come from the base fixture.
class LiraeTest : public MotionFixture {
protected:
    void SetUp() override {
        // Must come first, since the lines below already use the engine and the grid.
        MotionFixture::SetUp();
        mpEngine->mvMapSize = QLGeoVector2D(512, 512);
        mpGround = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 500);
        // A fatal failure here makes googletest skip the test body, so no test runs on a grid
        // without its ground.
        ASSERT_TRUE(mpGrid->AddSector(mpGround, 0, true));
        gLiraeLaunches.clear();
        // Has to follow the creation of mpGround, otherwise throws would end in the sector of an
        // earlier test or in none.
        gLiraeThrowLands = mpGround;
        KRProjectileInterface::mpMaker = []() -> KRProjectileInterface* { return new RecordedThrow; };
    }
    // The maker is static and outlives the fixture, so it is cleared to keep RecordedThrow out of
    // tests that run later.
    void TearDown() override {
        KRProjectileInterface::mpMaker = nullptr;
        MotionFixture::TearDown();
    }
    // Wires an actor into the engine, the grid and the sequence manager, then positions its
    // sprite. It is a template because it serves both Lirae and her animal.
    template <class T>
    void Place(T& actor, QLGeoPoint2D at) {
        mpEngine->marrayElements.InsertLast(&actor);
        actor.mpFastFindGrid = mpGrid.get();
        actor.mpSequenceManager = mpManager.get();
        KRSprite& sprite = *actor.mpSprite;
        sprite.mpFastFindGrid = mpGrid.get();
        sprite.mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        sprite.mulPosture = 0;
        // Current and desired direction are equal, so she starts with no turn pending. Tests that
        // look up a sprite row by direction count on this 4.
        sprite.muwDirection = sprite.muwDesiredDirection = 4;
        sprite.mpSector = mpGround;
        sprite.SetPositionMap(at);
        sprite.ComputePositionAll();
    }
    // Lirae with every action allowed, stocked, her animal with her.
    TestLirae* MakeLirae(QLGeoPoint2D at = {200, 200}) {
        auto* lirae = new TestLirae;
        // Mortal with 100 life points, so that a hit shows in her life: the barrel test expects 90
        // after a shot of 10.
        lirae->mbImmortal = 0;
        lirae->mswLifePoints = 100;
        Place(*lirae, at);
        // With each action allowed, a test can clear a single flag and be sure that this flag
        // caused the refusal.
        for (uint8_t& flag : lirae->marrayActionAvailable) flag = 1;
        lirae->mpLuminaTemplate = MakeObject({0, 0});
        lirae->mpPeanutTemplate = MakeObject({0, 0});
        // The starting stocks that later expectations count down from; the peanut test goes from 5
        // to 4, 3 and 2.
        lirae->muwLuminaDoses = 3;
        lirae->muwPeanuts = 5;
        auto* animal = new Concrete<KRElementActorAnimal>;
        animal->mulSpecies = KRElementActorAnimal::kCompanion;
        animal->mulType = 515;
        Place(*animal, at);
        // While the animal is with her it is not in play. The release test expects this to turn to
        // 1.
        animal->mbInPlay = 0;
        // Comes last, when the animal already has its species, type and place.
        lirae->SetAnimal(animal);
        return lirae;
    }
    // Makes an object that is out of play, which suits a template; a test that needs it standing
    // in the level sets mbInPlay itself.
    KRElementObject* MakeObject(QLGeoPoint2D at) {
        auto* object = new KRElementObject;
        object->mbInPlay = 0;
        mpEngine->marrayElements.InsertLast(object);
        object->mpSprite->SetPositionMap(at);
        object->mpSprite->ComputePositionAll();
        return object;
    }
    // Builds a bare element holding just a command. The caller deletes it, unless it was appended
    // to a sequence, in which case the sequence is deleted instead.
    static KRSequenceElement* Element(uint32_t command) {
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(1, static_cast<KRcommand>(command), nullptr, 0, false, KRSequenceElement::kNoAnimation,
                                 false);
        return element;
    }
    // Throw distances are measured from her hand, so the tests build their aims from this point
    // and not from her position on the map.
    static QLGeoPoint3D Hand(const KRLirae& lirae) {
        QLGeoPoint3D hand;
        lirae.ComputeHandPoint(hand);
        return hand;
    }

    KRSectorMotionArea* mpGround = nullptr;  // the grid owns it
};

TEST_F(LiraeTest, HerCommandsGetTheirPrioritiesTransitionsAndOrders) {
    struct Case {
        uint32_t command;
        KRpriority priority;
        uint16_t action, posture;
        uint32_t order;
    };
    // A zero in action or posture means that the command asks for no such transition. Command 137,
    // for example, has priority 8, asks for 0x2001 and 0x4001 and becomes one order of kind 96,
    // while 139 asks for neither and becomes 98.
    const Case cases[] = {
        {134, 8, 0x2001, 0x4001, 94}, {135, 8, 0, 0, 127},      {136, 8, 0x2001, 0x4001, 95},
        {137, 8, 0x2001, 0x4001, 96}, {139, 8, 0, 0, 98},       {140, 8, 0x2001, 0x4020, 127},
        {145, 0, 0x2001, 0x4001, 238}, {146, 0, 0, 0, 100},
    };
    for (const Case& c : cases) {
        TestLirae* lirae = MakeLirae();
        KRSequenceElement* element = Element(c.command);
        EXPECT_EQ(lirae->DeterminePriority(element), c.priority) << c.command;
        // The 7 is a marker: GetTransitionFlags must leave the final value alone, so it has to
        // come back unchanged.
        uint16_t action = 0, posture = 0, final = 7;
        lirae->GetTransitionFlags(element, action, posture, final);
        EXPECT_EQ(action, c.action) << c.command;
        EXPECT_EQ(posture, c.posture) << c.command;
        EXPECT_EQ(final, 7) << c.command;
        lirae->Translate(element, KRcommandTranslateOwn);
        ASSERT_EQ(element->mlstOrders.Count(), 1) << c.command;
        EXPECT_EQ(element->mlstOrders[0]->meKind, c.order) << c.command;
        delete element;
    }
    // Each gated command fails without its action flag.
    for (auto [command, flag] : {std::pair{134u, 2}, std::pair{136u, 3}, std::pair{137u, 4}, std::pair{138u, 5}}) {
        TestLirae* lirae = MakeLirae();
        // Just this flag goes to 0 while the others stay at 1, so command 134 for instance can
        // fail through flag 2 alone.
        lirae->marrayActionAvailable[flag] = 0;
        auto* sequence = new KRSequence;
        KRSequenceElement* element = Element(command);
        element->mpSubject = lirae;
        element->AppendToSequence(sequence);
        // A refusal shows in two places, and both are checked: Instruct answers 0 and the element
        // is marked as failed.
        EXPECT_EQ(lirae->Instruct(element), 0) << command;
        EXPECT_EQ(element->meState, KRsequenceStateFailed) << command;
        delete sequence;
    }
}

TEST_F(LiraeTest, WithHerAnimalAwayOnlyFiveCommandsPass) {
    TestLirae* lirae = MakeLirae();
    lirae->SetStates(0, KRLirae::kAnimalAway);
    for (uint32_t command : {22u, 23u, 45u, 47u, 50u, 60u, 69u, 134u, 136u, 137u, 138u, 139u, 140u, 145u}) {
        KRSequenceElement* element = Element(command);
        const bool passes = command == 47 || command == 60 || command == 69 || command == 139 || command == 140;
        // The same action transition is asked of each command, and the answer alone separates the
        // five from the rest; passed or refused, no order may be added to the element.
        EXPECT_EQ(lirae->MakeActionTransition(0x2001, element), passes) << command;
        EXPECT_EQ(element->mlstOrders.Count(), 0) << command;
        delete element;
    }
    // Woken while it is away she waits for it again.
    lirae->mbHasAnimal = 0;
    // Replaces the waiting state, so that the state expected below can only have come back through
    // the waking.
    lirae->SetStates(2, 0);
    lirae->SetConcussionOfTheBrain(0, false);
    EXPECT_EQ(lirae->GetActionState(), KRLirae::kAnimalAway);
    EXPECT_EQ(lirae->meIdleAnimation, 1u);
}

TEST_F(LiraeTest, LuminaNeedsADoseATemplateAndRange) {
    TestLirae* lirae = MakeLirae();
    const QLGeoPoint3D hand = Hand(*lirae);
    KRSequenceElement* element = Element(136);
    // Brackets the limit: 288 and 288.25 are accepted and 288.3 is refused, so the largest
    // accepted distance itself is covered.
    for (const float distance : {288.0f, 288.25f, 288.3f}) {
        // Moves the aim along x alone, at the height of the hand, so the distance is exactly the
        // number in the list.
        element->mPoint3D = QLGeoVector3D(hand.x + distance, hand.y, hand.z);
        EXPECT_EQ(lirae->CheckSequenceElementValidity(element, true), distance <= 288.25f) << distance;
    }
    // Back well within range, so that the refusals below can only come from the missing dose or
    // the missing template.
    element->mPoint3D = QLGeoVector3D(hand.x + 10, hand.y, hand.z);
    lirae->muwLuminaDoses = 0;
    EXPECT_FALSE(lirae->CheckSequenceElementValidity(element, true)) << "no dose";
    lirae->muwLuminaDoses = 1;
    EXPECT_TRUE(lirae->CheckSequenceElementValidity(element, true));
    lirae->mpLuminaTemplate = nullptr;
    EXPECT_FALSE(lirae->CheckSequenceElementValidity(element, true)) << "no template";
    delete element;
    KRSequenceElement* peanuts = Element(137);
    // The peanut's limit is shorter than the lumina's and lies between these two values.
    for (const float distance : {230.5f, 230.7f}) {
        peanuts->mPoint3D = QLGeoVector3D(hand.x + distance, hand.y, hand.z);
        EXPECT_EQ(lirae->CheckSequenceElementValidity(peanuts, true), distance < 230.6f) << distance;
    }
    lirae->mpPeanutTemplate = nullptr;
    peanuts->mPoint3D = QLGeoVector3D(hand.x + 10, hand.y, hand.z);
    EXPECT_FALSE(lirae->CheckSequenceElementValidity(peanuts, true)) << "no template";
    delete peanuts;
}

TEST_F(LiraeTest, ALuminaFliesHighWhenNearAndTheLastDoseIsSpent) {
    struct Case {
        float distance, arc;
    };
    // The pair 99 and 101 brackets the change of arc: up to 99 she throws with 35, from 101 with
    // 20.
    for (const Case c : {Case{50, 35}, Case{99, 35}, Case{101, 20}, Case{250, 20}}) {
        TestLirae* lirae = MakeLirae();
        // With a single dose the throw has to bring the stock to exactly 0.
        lirae->muwLuminaDoses = 1;
        const QLGeoPoint3D hand = Hand(*lirae);
        lirae->ThrowLumina(QLGeoPoint3D(hand.x + c.distance, hand.y, hand.z));
        ASSERT_EQ(gLiraeLaunches.size(), 1u) << c.distance;
        EXPECT_FLOAT_EQ(gLiraeLaunches[0].arc, c.arc) << c.distance;
        EXPECT_FLOAT_EQ(gLiraeLaunches[0].gravity, 0.5f);
        EXPECT_EQ(lirae->muwLuminaDoses, 0);
        // Each pass expects exactly one launch, so the record of this one must not reach the next.
        gLiraeLaunches.clear();
    }
}

TEST_F(LiraeTest, APeanutGoesToHerAnimalButNeverWhereItWouldLandOnNoGroundOrAMovingLift) {
    TestLirae* lirae = MakeLirae();
    auto* animal = dynamic_cast<KRElementActorAnimal*>(lirae->mpAnimal);
    const QLGeoPoint3D hand = Hand(*lirae);
    lirae->ThrowPeanuts(QLGeoPoint3D(hand.x + 40, hand.y, hand.z));
    ASSERT_EQ(gLiraeLaunches.size(), 1u);
    EXPECT_FLOAT_EQ(gLiraeLaunches[0].arc, 10.0f);
    EXPECT_FLOAT_EQ(gLiraeLaunches[0].gravity, 0.2f);
    EXPECT_EQ(lirae->muwPeanuts, 4);
    // The animal is told of the peanut by having it entered in its own list, which is how the test
    // gets hold of the projectile.
    ASSERT_EQ(animal->mlistPeanuts.Count(), 1);
    // It lands where she aimed.
    auto* peanut = dynamic_cast<KRElementProjectile*>(animal->mlistPeanuts[0]);
    ASSERT_NE(peanut, nullptr);
    ASSERT_EQ(peanut->mlistTrajectory.Count(), 1);
    EXPECT_EQ(peanut->mlistTrajectory[0]->mPoint.x, hand.x + 40);
    EXPECT_EQ(peanut->mlistTrajectory[0]->mPoint.y, hand.y);

    // Landing on a lift under way or on no ground: nothing thrown, nothing
    // spent, a remark, though she stands on firm ground.
    KRSectorLift lift;
    // Marks the lift as moving, which is what makes it unfit to land on.
    lift.mbGoingUp = 1;
    // Compared after each refused throw: the projectile made for trying out the path must not stay
    // behind among the engine's elements.
    const int elements = mpEngine->marrayElements.Count();
    for (KRSector* lands : {static_cast<KRSector*>(&lift), static_cast<KRSector*>(nullptr)}) {
        gLiraeThrowLands = lands;
        // Emptied on each pass, so that exactly one remark 5 per refusal is required.
        lirae->mRemarks.clear();
        lirae->ThrowPeanuts(QLGeoPoint3D(hand.x + 40, hand.y, hand.z));
        EXPECT_EQ(lirae->muwPeanuts, 4);
        EXPECT_EQ(mpEngine->marrayElements.Count(), elements);
        EXPECT_EQ(animal->mlistPeanuts.Count(), 1);
        EXPECT_EQ(lirae->mRemarks, std::vector<uint16_t>{5});
    }
    gLiraeThrowLands = mpGround;
    // Standing on a lift under way, she throws onto the ground all the same.
    lirae->mpSprite->mpSector = &lift;
    lirae->ThrowPeanuts(QLGeoPoint3D(hand.x + 40, hand.y, hand.z));
    EXPECT_EQ(lirae->muwPeanuts, 3);
    ASSERT_EQ(animal->mlistPeanuts.Count(), 2);
    // The lift is a local variable, so her sprite must stop pointing at it before the test body
    // ends and the fixture is torn down.
    lirae->mpSprite->mpSector = mpGround;

    // Without her animal the peanut lies there for nobody.
    lirae->SetAnimal(nullptr);
    lirae->ThrowPeanuts(QLGeoPoint3D(hand.x + 40, hand.y, hand.z));
    EXPECT_EQ(lirae->muwPeanuts, 2);
    // Still 2 although a peanut was spent: the animal that used to be hers gets nothing.
    EXPECT_EQ(animal->mlistPeanuts.Count(), 2);
}

TEST_F(LiraeTest, WithoutHerAnimalItCannotBeSentNorItsOrdersPlay) {
    TestLirae* lirae = MakeLirae();
    KRSequenceElement* send = Element(138);
    EXPECT_TRUE(lirae->CheckSequenceElementValidity(send, true));
    lirae->SetAnimal(nullptr);
    EXPECT_EQ(lirae->mbHasAnimal, 0) << "no animal, none with her";
    EXPECT_FALSE(lirae->CheckSequenceElementValidity(send, true));
    delete send;
    // A send order without the animal ends at its first tick.
    MotionTest::AddRows(*lirae->mpSprite, 97);
    // Row 97 has been added, so the order cannot end merely for want of a row to play.
    KROrder* order = MotionTest::Order(97, QLGeoPoint2D(220, 200));
    Running(lirae, {order}, static_cast<KRcommand>(138));
    // Marks the tick as the first one of the order, which is where the missing animal has to be
    // noticed.
    lirae->mbNewOrder = 1;
    EXPECT_EQ(lirae->Execute(order), KRexecuteResultFinished);
    // She must not begin to wait for an animal that was never sent.
    EXPECT_NE(lirae->GetActionState(), KRLirae::kAnimalAway);
}

TEST_F(LiraeTest, HerAnimalIsSentFromWhereHerHandsLetItGo) {
    TestLirae* lirae = MakeLirae();
    KRSprite& sprite = *lirae->mpSprite;
    MotionTest::AddRows(sprite, 97, 3);
    // Her hands are beside her, not ahead: the release row's point.
    const QLGeoPoint2D hands(-30, 12);
    // Rows of an animation lie one per direction, so the row is the animation's first plus her
    // direction, here the first plus 4.
    const uint16_t row = static_cast<uint16_t>(sprite.marrayRowOfAnimation[97] + sprite.muwDirection);
    sprite.GetRows()[row]->mpointSpecial = hands;
    auto* sequence = new KRSequence;
    KRSequenceElement* element = Element(138);
    element->mpSubject = lirae;
    element->AppendToSequence(sequence);
    EXPECT_NE(lirae->Instruct(element), 0);
    ASSERT_EQ(element->mlstOrders.Count(), 1);
    const KROrder& send = *element->mlstOrders[0];
    EXPECT_EQ(send.meKind, 97u);
    // The expected point is the sprite's position moved by (-30, 12), so 30 to the left even
    // though she faces east.
    const QLGeoPoint2D release = sprite.mPositionSprite + QLGeoVector2D(hands);
    EXPECT_NEAR(send.mPoint.x, release.x, 0.01f);
    EXPECT_NEAR(send.mPoint.y, release.y, 0.01f);
    delete sequence;
}

TEST_F(LiraeTest, SentOutHerAnimalIsReleasedAtTheActionFrame) {
    TestLirae* lirae = MakeLirae();
    auto* animal = dynamic_cast<KRElementActorAnimal*>(lirae->mpAnimal);
    // Set beforehand so that the release has to clear it.
    animal->mbFleeing = 1;
    MotionTest::AddRows(*lirae->mpSprite, 97, 3);
    KROrder* order = MotionTest::Order(97, QLGeoPoint2D(230, 200));
    Running(lirae, {order}, static_cast<KRcommand>(138));
    int results = 0;
    // Stops on the tick that lets the animal go, or after 10 ticks so that a failure cannot hang
    // the test.
    for (int tick = 0; tick < 10 && lirae->mbHasAnimal != 0; ++tick) {
        // Only the first tick counts as a new order; left at 1, it would announce a new order on
        // each tick.
        lirae->mbNewOrder = tick == 0 ? 1 : 0;
        lirae->Execute(order);
        ++results;
    }
    EXPECT_EQ(lirae->mbHasAnimal, 0);
    EXPECT_EQ(animal->mbInPlay, 1);
    EXPECT_EQ(animal->mbFleeing, 0);
    // The animal was placed at (200, 200), so this shows that it was moved to the order's point on
    // release.
    EXPECT_EQ(animal->GetMapPoint(), QLGeoPoint2D(230, 200));
    EXPECT_EQ(lirae->GetActionState(), KRLirae::kAnimalAway);
    EXPECT_EQ(lirae->mRemarks, std::vector<uint16_t>{10});
}

TEST_F(LiraeTest, AShotInTheBarrelShakesItAndHurtsWithoutAHurtRow) {
    TestLirae* lirae = MakeLirae({200, 200});
    KRElementObject* barrel = MakeObject({250, 210});
    barrel->mbInPlay = 1;
    lirae->SetInBarrel(barrel);
    EXPECT_EQ(lirae->GetPosture(), 3u);
    EXPECT_EQ(lirae->GetMapPoint(), QLGeoPoint2D(250, 210));
    EXPECT_EQ(lirae->meIdleAnimation, 99u);
    const QLGeoPoint2D before = lirae->GetMapPoint();
    KRSequenceElement* shot = Element(47);
    // The strength of the hit, which takes her from 100 to 90.
    shot->muwParameter1 = 10;
    shot->mPoint = QLGeoPoint2D(300, 210);
    // Translating the command is enough to apply the damage and the shake; no tick is run before
    // the checks.
    lirae->Translate(shot, KRcommandTranslateOwn);
    EXPECT_EQ(shot->mlstOrders.Count(), 0) << "no hurt row";
    EXPECT_EQ(lirae->mswLifePoints, 90);
    // Only the length of the shake is fixed, one unit; its direction is left open.
    EXPECT_NEAR((lirae->GetMapPoint() - before).Norm(), 1.0f, 1e-4f);
    EXPECT_EQ(lirae->mRemarks, std::vector<uint16_t>{2});
    delete shot;
    // Out of the barrel first.
    KRSequenceElement* walk = Element(23);
    EXPECT_TRUE(lirae->MakePostureTransition(0x4001, walk));
    ASSERT_EQ(walk->mlstOrders.Count(), 1);
    EXPECT_EQ(walk->mlstOrders[0]->meKind, 100u);
    // The element's posture is brought up to date too, so the walk is planned as if she were
    // already out and standing.
    EXPECT_EQ(walk->meSubjectPosture, 0u);
    delete walk;
}

// Hidden in a barrel, her body is the barrel's for those who look for her,
// and a click on that barrel takes her out at once, without a word: she
// climbs out as far as her row carries her, and out she is even when it
// carries her nowhere.
TEST_F(LiraeTest, InHerBarrelHerBodyIsTheBarrelsAndAClickOnItTakesHerOut) {
    for (uint16_t step : {uint16_t{0}, uint16_t{6}}) {
        TestLirae* lirae = MakeLirae({200, 200});
        // Four frames that each carry her by the step, so she ends 0 or 24 from the barrel, the 4
        // * step checked at the end.
        MotionTest::AddRows(*lirae->mpSprite, 100, 4, step);
        KRElementObject* barrel = MakeObject({250, 210});
        barrel->SetObjectType(KRElementObject::kTypeBarrel);
        barrel->mbInPlay = 1;
        barrel->mpSequenceManager = mpManager.get();
        lirae->SetInBarrel(barrel);
        // The position on the map stays at y 210, and a height of 20 makes it 230 in space. The
        // body's points must therefore follow the position in space, with z 20 + 25 = 45.
        barrel->mpSprite->mPosition3D = QLGeoVector3D(250, 230, 20);  // on a raised floor
        QLGeoPoint3D centre, head, feet;
        lirae->ComputeDetectionPoints(centre, head, feet);
        for (const QLGeoPoint3D& p : {centre, head, feet}) {
            EXPECT_EQ(p.y, 230.0f);
            EXPECT_EQ(p.z, 45.0f) << "25 above the barrel";
        }
        KRrawInput input;
        barrel->MouseClicked(input, {250, 210}, 0, lirae);
        // Collects the commands of the sequences still alive in the manager, so an additional walk
        // would show up as a second entry.
        std::vector<uint32_t> launched;
        for (const KRSequence* sequence : mpManager->mlstSequences)
            if (!sequence->IsToBeDeleted())
                for (const KRSequenceElement* element : sequence->mlstElements) launched.push_back(element->meCommand);
        EXPECT_EQ(launched, std::vector<uint32_t>{146}) << "out, with no walk";
        EXPECT_TRUE(lirae->mRemarks.empty());
        // Runs until she has left the barrel; the limit of 40 turns a stuck climb into a failed
        // expectation.
        for (int tick = 0; tick < 40 && lirae->GetHidingBarrel() != nullptr; ++tick) {
            ++mpEngine->mulTick;
            mpManager->Hourglass();
            lirae->Hourglass();
        }
        EXPECT_EQ(lirae->GetHidingBarrel(), nullptr) << "step " << step;
        EXPECT_EQ(lirae->GetPosture(), 0u) << "step " << step;
        // Leaving the barrel may come before the end of the climb, so the distance is measured
        // only when no element is running any more.
        for (int tick = 0; tick < 40 && lirae->mpRunningElement != nullptr; ++tick) {
            ++mpEngine->mulTick;
            mpManager->Hourglass();
            lirae->Hourglass();
        }
        EXPECT_NEAR((lirae->GetMapPoint() - barrel->GetMapPoint()).Norm(), 4.0f * step, 1.0f) << "step " << step;
    }
}

// Writes and reads her record through real files, so that the bytes can be cut or altered in
// between.
class LiraeRecordTest : public LiraeTest {
protected:
    Bytes Written(KRLirae* lirae) {
        {
            // The inner block destroys the file object before the bytes are read back from disk.
            QLFile file("out.bin", QLFile::kWriteNew);
            // ReadBack sets the same version; the two must stay equal for the record to be read as
            // it was written.
            file.mlVersion = 295;
            EXPECT_TRUE(lirae->Serialize(file));
        }
        Bytes bytes;
        EXPECT_TRUE(ReadFileBytes("out.bin", bytes));
        return bytes;
    }
    // Hands back Serialize's own answer without judging it, because the damaged records are
    // supposed to give false.
    bool ReadBack(KRLirae* lirae, const Bytes& bytes) {
        EXPECT_TRUE(WriteFileBytes("in.bin", bytes));
        QLFile file("in.bin", QLFile::kRead);
        file.mlVersion = 295;
        return lirae->Serialize(file);
    }
};

TEST_F(LiraeRecordTest, HerRecordRoundTripsAndCutOrShiftedRecordsReadAsFalse) {
    TestLirae* lirae = MakeLirae();
    KRElementObject* barrel = MakeObject({250, 210});
    lirae->SetInBarrel(barrel);
    lirae->mbHasAnimal = 0;
    // 7 and 11 differ from the 3 and 5 that MakeLirae gives, so matching values can only have come
    // from the record.
    lirae->muwLuminaDoses = 7;
    lirae->muwPeanuts = 11;
    const Bytes bytes = Written(lirae);
    // Guards the two reads below, which index bytes 9 and 10.
    ASSERT_GT(bytes.size(), 11u);
    EXPECT_EQ(bytes[9], 0x77);
    EXPECT_EQ(bytes[10], 0x77);

    TestLirae* back = MakeLirae();
    back->mulCreationID = lirae->mulCreationID;
    ASSERT_TRUE(ReadBack(back, bytes));
    EXPECT_EQ(back->mbHasAnimal, 0);
    EXPECT_EQ(back->muwLuminaDoses, 7);
    EXPECT_EQ(back->muwPeanuts, 11);
    EXPECT_EQ(back->mpBarrel, barrel);
    // The lengths stop at different places in the record, among them 10, which falls between the
    // two 0x77 bytes.
    for (size_t length : {0u, 1u, 3u, 5u, 8u, 10u, 40u}) {
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
        EXPECT_FALSE(ReadBack(back, cut)) << length;
    }
    Bytes shifted = bytes;
    // One byte of the pair is altered and the length stays the same, so the refusal comes from the
    // content and not from the end of the file.
    shifted[9] = 0x76;
    // Created just before the read, after the cut records, so that a single message is expected.
    LogCapture log;
    EXPECT_FALSE(ReadBack(back, shifted));
    EXPECT_EQ(log.Count("File has shifted"), 1u);
}

}  // namespace
