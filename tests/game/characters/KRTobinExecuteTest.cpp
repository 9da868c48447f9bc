// Tobin's commands and orders: gating and the keg's priming, translation,
// priorities and transitions, the throw's range and arc, the keg set down
// with its start marks, the powder walk to its last mark, lighting the
// trail, taking the keg back, tying, and the snake.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "LogCapture.h"
#include "PlacedElement.h"
#include "actors/MotionTestSupport.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/actors/KRWeaponCatalogInterface.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/characters/KRTobin.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRFirearm.h"
#include "game/objects/KRPowderMark.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "spatial/GridTestSupport.h"

namespace {

// Gives KRTobin the overrides a test needs: the mouse, focus and refresh calls answer with
// nothing, while remarks and Execute results are kept in lists. The order logic under test is
// still KRTobin's own, because Execute passes straight through to it.
class TestTobin : public KRTobin {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    // Only the remark number is kept and the call is not passed on to the base class. Tests
    // compare the whole list, so a remark spoken twice or out of turn also fails them.
    void HeroSpeaking(uint16_t remark, uint16_t, uint16_t) override { mRemarks.push_back(remark); }
    // Each call adds one entry, so the size of mResults is the number of ticks an order was
    // executed and front() is the result of the very first one. The list is not cleared between
    // orders given to the same Tobin.
    int32_t Execute(KROrder* order) override {
        const int32_t result = KRTobin::Execute(order);
        mResults.push_back(result);
        return result;
    }
    std::vector<uint16_t> mRemarks;
    std::vector<int32_t> mResults;
};

using Victim = Concrete<KRElementActorHuman>;

// Holds the arguments of one throw as the projectile received them, so the tests can check the
// chosen arc and gravity without simulating a flight.
struct TobinLaunch {
    QLGeoVector3D displacement{0, 0, 0};
    float arc = 0.0f, gravity = 0.0f;
};
// Kept at file scope because the sticks are made by a maker function without captures, which has
// no way to reach the fixture. It outlives each test, so SetUp empties it.
std::vector<TobinLaunch> gTobinLaunches;

// Stands in for the real projectile and records a launch in two steps: InitializeAnimation opens
// an entry and ComputeInitialThrowVelocity fills it. The second step writes to back(), so it
// relies on the first having run for the same stick.
class RecordedStick : public KRElementProjectile {
public:
    void InitializeAnimation(bool) override { gTobinLaunches.emplace_back(); }
    QLGeoVector3D ComputeInitialThrowVelocity(const QLGeoVector3D& displacement, float arc, float gravity,
                                             KRElementActor*) const override {
        gTobinLaunches.back() = {displacement, arc, gravity};
        // The velocity is a fixed dummy, and ComputeTrajectory below adds no points, so nothing in
        // these tests may depend on where a stick flies.
        return QLGeoVector3D(1, 2, 3);
    }
    void ComputeTrajectory(const QLGeoPoint3D&, const QLGeoVector3D&) override {}
};

// Supplies a flat ground of 500 by 500, a powder trail and helpers that put actors, objects and
// running orders in place. Most tests give an order directly with Order and tick it with RunOut,
// while those about translation or validity use a loose Element instead.
class TobinOrders : public MotionFixture {
protected:
    // The base fixture has to be set up first, since the ground is added to its grid. The maker is
    // installed here so that any projectile the code under test asks for is a RecordedStick.
    void SetUp() override {
        MotionFixture::SetUp();
        mpGround = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 500);
        ASSERT_TRUE(mpGrid->AddSector(mpGround, 0, true));
        gTobinLaunches.clear();
        KRProjectileInterface::mpMaker = []() -> KRProjectileInterface* { return new RecordedStick; };
    }
    // The maker is a static pointer and would carry over into later tests if it were not reset.
    // The trail is cleared before the base fixture is torn down, because its source may be a keg
    // that stands in the engine's element list.
    void TearDown() override {
        KRProjectileInterface::mpMaker = nullptr;
        mTrail.ClearMark();
        MotionFixture::TearDown();
    }
    // Registers an actor with the engine and wires it and its sprite to the grid, the sequence
    // manager and the ground. The position comes last: SetPositionMap sets the map point and
    // ComputePositionAll then brings the derived positions into line with it.
    template <class T>
    void Place(T& actor, QLGeoPoint2D at) {
        mpEngine->marrayElements.InsertLast(&actor);
        actor.mpFastFindGrid = mpGrid.get();
        actor.mpSequenceManager = mpManager.get();
        KRSprite& sprite = *actor.mpSprite;
        sprite.mpFastFindGrid = mpGrid.get();
        sprite.mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        sprite.mulPosture = 0;
        // Directions count sixteen steps round the circle, with 4 as east. The current and the
        // desired direction are set alike so that no turn is pending when an order starts.
        sprite.muwDirection = sprite.muwDesiredDirection = 4;
        sprite.mpSector = mpGround;
        sprite.SetPositionMap(at);
        sprite.ComputePositionAll();
    }
    // Tobin at the point facing east, with rows of three frames (the
    // action frame the middle one), the level's trail his.
    TestTobin* MakeTobin(QLGeoPoint2D at, std::initializer_list<uint32_t> animations) {
        auto* tobin = new TestTobin;
        tobin->mbImmortal = 0;
        // Every Tobin of a test shares the fixture's one trail. A test that needs him without a
        // trail sets this pointer back to null after making him.
        tobin->mpPowderTrail = &mTrail;
        Place(*tobin, at);
        KRSprite& sprite = *tobin->mpSprite;
        MotionTest::AddActionRows(sprite, animations);
        return tobin;
    }
    // Puts an object in play at the point. Tests in which Tobin already carries the object, or
    // which use it only as a template, set mbInPlay back to 0 themselves.
    KRElementObject* MakeObject(QLGeoPoint2D at, uint16_t type, uint16_t quantity = 0) {
        auto* object = new KRElementObject;
        object->SetObjectType(type);
        object->muwCount = quantity;
        object->mbInPlay = 1;
        mpEngine->marrayElements.InsertLast(object);
        object->mpSprite->SetPositionMap(at);
        object->mpSprite->ComputePositionAll();
        return object;
    }
    // Starts an order of the given kind at once, without passing through Translate or Instruct, so
    // neither the translation nor the gating is exercised and the caller must pair command and
    // kind itself. Target and point are set on both the order and its element, so code reading
    // either one finds the same values.
    KRSequenceElement* Order(TestTobin& tobin, uint32_t command, uint32_t kind, KRElement* target = nullptr,
                             QLGeoPoint2D point = {}) {
        KROrder* order = MotionTest::Order(kind, point);
        order->mpTarget = target;
        KRSequenceElement* element = Running(&tobin, {order}, static_cast<KRcommand>(command));
        element->mpTarget = target;
        element->mPoint = point;
        return element;
    }
    // Ticks the actor until its element leaves the running state or there is none, and returns the
    // number of ticks. The limit keeps an order that does not finish from hanging the test;
    // reaching it is not reported as a failure, so callers check the element's state or the
    // effects.
    static int RunOut(KRElementActor& actor, int limit = 100) {
        int ticks = 0;
        while (actor.mpRunningElement != nullptr && actor.mpRunningElement->meState == KRsequenceStateRunning &&
               ticks < limit) {
            actor.Hourglass();
            ++ticks;
        }
        return ticks;
    }
    // Makes an element with neither subject nor orders, for calling Translate or the validity
    // check by hand. The caller deletes it, unless it is appended to a sequence, in which case the
    // sequence is deleted instead.
    static KRSequenceElement* Element(uint32_t command) {
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(1, static_cast<KRcommand>(command), nullptr, 0, false, KRSequenceElement::kNoAnimation,
                                 false);
        return element;
    }

    KRPowderMark mTrail;
    KRSectorMotionArea* mpGround = nullptr;  // the grid owns it
};

// Runs each command from 99 to 106 through Translate, DeterminePriority and GetTransitionFlags in
// both postures. Command 100, for example, must give order 60 when he stands and 247 when he lies,
// while 99 gives 62 either way.
TEST_F(TobinOrders, HisCommandsBecomeHisOrdersStandingAndLying) {
    struct Case {
        uint32_t command, standing, lying;
        bool firstTick;
    };
    const Case cases[] = {
        {99, 62, 62, true},    {100, 60, 247, false}, {101, 61, 246, false}, {102, 66, 66, false},
        {103, 63, 255, false}, {104, 264, 254, false}, {105, 65, 65, false}, {106, 257, 258, true},
    };
    for (const Case& c : cases) {
        for (bool lying : {false, true}) {
            TestTobin* tobin = MakeTobin({100, 100}, {});
            tobin->mpSprite->mulPosture = lying ? KRpostureLying : KRpostureStanding;
            KRSequenceElement* element = Element(c.command);
            element->mPoint = QLGeoPoint2D(150, 100);
            tobin->Translate(element, KRcommandTranslateOwn);
            ASSERT_EQ(element->mlstOrders.Count(), 1) << c.command;
            const KROrder* order = element->mlstOrders[0];
            EXPECT_EQ(order->meKind, lying ? c.lying : c.standing) << c.command << " lying " << lying;
            EXPECT_EQ(order->mbFirstTick != 0, c.firstTick) << c.command;
            EXPECT_EQ(tobin->DeterminePriority(element), 8) << c.command;
            // The last word starts at 0x1234 as a marker: finding it unchanged afterwards shows
            // that GetTransitionFlags did not write to it.
            uint16_t action = 0, posture = 0, final = 0x1234;
            tobin->GetTransitionFlags(element, action, posture, final);
            EXPECT_EQ(action, 0x2001) << c.command;
            // These four commands lack the 0x10 bit in their posture word. This is not the same
            // split as having one order for both postures: 103 becomes 63 or 255 and still belongs
            // here.
            const bool plain = c.command == 99 || c.command == 102 || c.command == 103 || c.command == 105;
            EXPECT_EQ(posture, plain ? 0x4001 : 0x4011) << c.command;
            EXPECT_EQ(final, 0x1234) << c.command;
            delete element;
        }
    }
}

// The index of the action flag does not follow the order of the commands: 99 is gated by flag 2,
// 100 by 4, 102 by 3 and 103 by 5. A refused element must come back from Instruct with 0 and be
// marked failed.
TEST_F(TobinOrders, AnActionFlagOffRefusesItsCommandAndSettingTheKegDownPrimesIt) {
    struct Case {
        uint32_t command;
        uint16_t flag;
    };
    for (const Case c : {Case{99, 2}, Case{100, 4}, Case{102, 3}, Case{103, 5}}) {
        TestTobin* tobin = MakeTobin({100, 100}, {});
        tobin->marrayActionAvailable[c.flag] = 0;
        auto* sequence = new KRSequence;
        KRSequenceElement* element = Element(c.command);
        element->mpSubject = tobin;
        element->AppendToSequence(sequence);
        EXPECT_EQ(tobin->Instruct(element), 0) << c.command;
        EXPECT_EQ(element->meState, KRsequenceStateFailed) << c.command;
        delete sequence;
    }
    TestTobin* tobin = MakeTobin({100, 100}, {63});
    KRElementObject* keg = MakeObject({0, 0}, 5, 1);
    tobin->mpTNT = keg;
    tobin->mubHasTNT = 1;
    Order(*tobin, 103, 63, nullptr, {120, 100});
    // The order is already in place but no tick has run, so the keg being armed here is the work
    // of Instruct and not of playing order 63.
    tobin->Instruct(tobin->mpRunningElement);
    EXPECT_TRUE(keg->IsArmed());
}

// Checks the choice of arc on both sides of its threshold, then the limit of the throw's reach,
// and last the cases with no stick left or no template.
TEST_F(TobinOrders, AStickFliesHighWhenNearAndFlatFrom142OnAndNotBeyond345Point9) {
    struct Case {
        float distance;
        float arc;
    };
    for (const Case c : {Case{100, 60}, Case{141, 60}, Case{142, 40}, Case{300, 40}}) {
        TestTobin* tobin = MakeTobin({100, 100}, {62});
        auto* stick = MakeObject({0, 0}, 6, 5);
        stick->mbInPlay = 0;
        tobin->mpDynamite = stick;
        tobin->mswDynamiteCount = 5;
        QLGeoPoint3D hand;
        tobin->ComputeHandPoint(hand);
        // Depth weighs 1.33 times in the distance, so the offset along y is divided by that factor
        // first. For a distance of 100 the point lies about 75.2 further in y, which counts as 100
        // again when measured.
        tobin->ThrowDynamite(QLGeoPoint3D(hand.x, hand.y + c.distance / 1.33f, hand.z));
        ASSERT_EQ(gTobinLaunches.size(), 1u) << c.distance;
        EXPECT_FLOAT_EQ(gTobinLaunches[0].arc, c.arc) << c.distance;
        EXPECT_FLOAT_EQ(gTobinLaunches[0].gravity, 0.25f);
        EXPECT_EQ(tobin->mswDynamiteCount, 4);
        // The next case asserts that exactly one launch was recorded, so this one's entry must go.
        gTobinLaunches.clear();
    }
    // The reach of a throw, from his hand.
    TestTobin* tobin = MakeTobin({100, 100}, {});
    auto* stick = MakeObject({0, 0}, 6, 5);
    tobin->mpDynamite = stick;
    tobin->mswDynamiteCount = 1;
    QLGeoPoint3D hand;
    tobin->ComputeHandPoint(hand);
    KRSequenceElement* element = Element(99);
    // The offsets run along x, where distance is not scaled. The limit itself is still within
    // reach: 345 and 345.9 are accepted and 346 is refused.
    for (const float distance : {345.0f, 345.9f, 346.0f}) {
        element->mPoint3D = QLGeoVector3D(hand.x + distance, hand.y, hand.z);
        EXPECT_EQ(tobin->CheckSequenceElementValidity(element, true), distance <= 345.9f) << distance;
    }
    // The target is brought back to 10 from the hand so that distance can no longer be the cause.
    // The stick count and the template are then taken away one at a time, with the count restored
    // before the template goes.
    element->mPoint3D = QLGeoVector3D(hand.x + 10.0f, hand.y, hand.z);
    tobin->mswDynamiteCount = 0;
    EXPECT_FALSE(tobin->CheckSequenceElementValidity(element, true)) << "no stick left";
    tobin->mswDynamiteCount = 1;
    tobin->mpDynamite = nullptr;
    EXPECT_FALSE(tobin->CheckSequenceElementValidity(element, true)) << "no template";
    delete element;

    // Without a template the throw does nothing.
    LogCapture log;
    // The number of elements is noted beforehand to show that the refused throw neither adds a
    // projectile to the engine nor uses up a stick, but only writes one log entry.
    const int elements = mpEngine->marrayElements.Count();
    tobin->ThrowDynamite(QLGeoPoint3D(hand.x + 10.0f, hand.y, hand.z));
    EXPECT_TRUE(gTobinLaunches.empty());
    EXPECT_EQ(tobin->mswDynamiteCount, 1);
    EXPECT_EQ(mpEngine->marrayElements.Count(), elements);
    EXPECT_EQ(log.Count("no dynamite"), 1u);
}

// Follows the powder through its whole course: setting the keg down starts the laying, walking
// uses the powder up, and running out ends both the laying and the walk.
TEST_F(TobinOrders, TheKegSetDownStartsTheTrailAndTheLastPowderTurnsHimAbout) {
    TestTobin* tobin = MakeTobin({100, 100}, {63, 64});
    KRElementObject* keg = MakeObject({0, 0}, 5, 1);
    keg->mbInPlay = 0;
    tobin->mpTNT = keg;
    tobin->mubHasTNT = 1;
    KRSequenceElement* element = Order(*tobin, 103, 63, nullptr, {110, 100});
    RunOut(*tobin);
    EXPECT_EQ(element->meState, KRsequenceStateDone);
    EXPECT_TRUE(keg->IsInPlay());
    EXPECT_EQ(keg->mpSprite->mPositionMap, QLGeoPoint2D(110, 100));
    EXPECT_EQ(tobin->mubHasTNT, 0);
    EXPECT_EQ(tobin->mubLayingPowder, 1);
    EXPECT_EQ(tobin->mswPowderLeft, 150);
    EXPECT_EQ(mTrail.GetSourceObject(), keg) << "a keg set down leads the trail";
    // The ten start marks take indices 0 to 9 and are already burnt, so the mark at the keg is
    // index 10 and the first one still unburnt.
    ASSERT_EQ(mTrail.mlistMarks.Count(), 11) << "ten start marks and one at the keg";
    for (int i = 0; i < 10; ++i) EXPECT_EQ(mTrail.mlistMarks[i]->muwState, KRPowderMark::kStateBurnt) << i;
    EXPECT_EQ(mTrail.mlistMarks[10]->muwState, 0);

    // The walk away lays a mark each tick he moves; the last one ends it.
    tobin->mswPowderLeft = 3;
    tobin->mpSprite->mulMaterial = 5;
    KRSequenceElement* walk = Order(*tobin, 0, 64, nullptr, {300, 100});
    const uint16_t before = tobin->mpSprite->muwDirection;
    RunOut(*tobin);
    EXPECT_EQ(walk->meState, KRsequenceStateDone);
    EXPECT_EQ(tobin->mubLayingPowder, 0);
    EXPECT_EQ(tobin->mswPowderLeft, 0);
    ASSERT_EQ(mTrail.mlistMarks.Count(), 14);
    // Eight of sixteen directions is half a turn, and the mask wraps the sum: 4 becomes 12, and 13
    // would become 5.
    EXPECT_EQ(tobin->mpSprite->muwDirection, (before + 8) & 15) << "his back to his trail";
    EXPECT_NE(tobin->mpSprite->mPositionMap, QLGeoPoint2D(300, 100)) << "he stopped with the powder";
    for (int i = 11; i < 14; ++i)
        EXPECT_EQ(mTrail.mlistMarks[i]->muwState, KRPowderMark::kStateBurnt) << "laid on wet ground: " << i;

    // The next walk is a plain one.
    Order(*tobin, 0, 64, nullptr, {300, 100});
    // The seek is performed directly, without a tick. With mubLayingPowder back at 0 it must leave
    // the trail at its 14 marks.
    tobin->PerformSeekAction(tobin->mpRunningElement->mlstOrders[0], nullptr, 0);
    EXPECT_EQ(mTrail.mlistMarks.Count(), 14);
}

// Diving to the ground while laying the trail ends the laying.
TEST_F(TobinOrders, DivingToTheGroundEndsThePowderTrail) {
    TestTobin* tobin = MakeTobin({100, 100}, {6});
    // The laying is switched on by hand with plenty of powder left, so when it has stopped after
    // the dive, running out cannot be the reason.
    tobin->mubLayingPowder = 1;
    tobin->mswPowderLeft = 100;
    KRSequenceElement* dive = Order(*tobin, 71, 6, nullptr, {120, 100});
    RunOut(*tobin);
    EXPECT_EQ(dive->meState, KRsequenceStateDone);
    EXPECT_EQ(tobin->GetPosture(), 2u);
    EXPECT_EQ(tobin->mubLayingPowder, 0);
}

// Two marks lie 5 apart at x 110 and 115. A point at 160 is 45 from the nearer one and finds
// nothing, yet the order still counts as done rather than failed.
TEST_F(TobinOrders, LightingWithNoMarkNearEndsWithoutLightingAndOnAMarkLightsIt) {
    TestTobin* tobin = MakeTobin({100, 100}, {65});
    mTrail.AddPowderMark(QLGeoPoint3D(110, 100, 0), nullptr, 0, true);
    mTrail.AddPowderMark(QLGeoPoint3D(115, 100, 0), nullptr, 0, true);
    KRSequenceElement* far = Order(*tobin, 105, 65, nullptr, {160, 100});
    RunOut(*tobin);
    EXPECT_EQ(far->meState, KRsequenceStateDone);
    EXPECT_EQ(mTrail.mbBurning, 0);
    EXPECT_EQ(tobin->mResults.front(), KRSprite::kEnded);

    // The point is exactly that of mark 0, but mark 1 is near enough too and comes later in the
    // list, so the flame starts at index 1.
    Order(*tobin, 105, 65, nullptr, mTrail.mlistMarks[0]->mPoint);
    RunOut(*tobin);
    EXPECT_EQ(mTrail.mbBurning, 1);
    EXPECT_EQ(mTrail.muwFlameMark, 1) << "the latest mark near the point";

    // Without the level's trail there is nothing to light or lay.
    TestTobin* alone = MakeTobin({100, 100}, {65, 63});
    // Only this Tobin loses the trail; the fixture's own keeps its two marks. That is why the
    // checks below can still read mTrail to see that nothing was added to it.
    alone->mpPowderTrail = nullptr;
    KRSequenceElement* light = Order(*alone, 105, 65, nullptr, mTrail.mlistMarks[0]->mPoint);
    RunOut(*alone);
    EXPECT_EQ(light->meState, KRsequenceStateDone);
    // mTrail is already burning from the first half of the test, so its flag would prove nothing
    // here. The result of the first tick shows that the order ended at once.
    EXPECT_EQ(alone->mResults.front(), KRSprite::kEnded);
    KRElementObject* keg = MakeObject({0, 0}, 5, 1);
    keg->mbInPlay = 0;
    alone->mpTNT = keg;
    alone->mubHasTNT = 1;
    Order(*alone, 103, 63, nullptr, {120, 100});
    RunOut(*alone);
    EXPECT_TRUE(keg->IsInPlay()) << "the keg is set down all the same";
    EXPECT_EQ(mTrail.mlistMarks.Count(), 2) << "but no trail is laid";
    // Without the keg, setting it down does nothing.
    alone->mpTNT = nullptr;
    // Both values are set again after the previous set-down, so finding them unchanged shows that
    // the order without a keg had no effect.
    alone->mubHasTNT = 1;
    alone->mubLayingPowder = 0;
    Order(*alone, 103, 63, nullptr, {120, 100});
    RunOut(*alone);
    EXPECT_EQ(alone->mubHasTNT, 1);
    EXPECT_EQ(alone->mubLayingPowder, 0);
}

// Covers both forms of the order, 264 for standing and 254 for lying. The keg is made the trail's
// source by hand, and picking it up must clear that link, since the object is no longer in play.
TEST_F(TobinOrders, TakingTheKegBackLeavesTheTrailWithoutASource) {
    for (uint32_t kind : {264u, 254u}) {
        TestTobin* tobin = MakeTobin({100, 100}, {63, 183});
        KRElementObject* keg = MakeObject({110, 100}, 5, 1);
        tobin->mpTNT = keg;
        mTrail.SetSourceObject(keg);
        Order(*tobin, 104, kind, nullptr, {110, 100});
        RunOut(*tobin);
        EXPECT_FALSE(keg->IsInPlay()) << kind;
        EXPECT_EQ(tobin->mubHasTNT, 1) << kind;
        EXPECT_EQ(mTrail.GetSourceObject(), nullptr) << kind;
    }
    // Without the keg the order does nothing.
    TestTobin* tobin = MakeTobin({100, 100}, {63});
    // This Tobin was not given a keg, so the order has nothing to pick up. It must still end as
    // done, without marking him as carrying one.
    KRSequenceElement* element = Order(*tobin, 104, 264, nullptr, {110, 100});
    RunOut(*tobin);
    EXPECT_EQ(element->meState, KRsequenceStateDone);
    EXPECT_EQ(tobin->mubHasTNT, 0);
}

// The victim stays unconscious in both runs and only his posture changes, so it is the posture at
// the moment of tying that decides.
TEST_F(TobinOrders, AKnockedOutHumanIsTiedUnlessHeStoodUp) {
    for (bool stoodUp : {false, true}) {
        TestTobin* tobin = MakeTobin({100, 100}, {66});
        auto* victim = new Victim;
        Place(*victim, {110, 100});
        victim->mbUnconscious = 1;
        victim->SetStates(KRpostureLying, KRactionStateEmptyHanded);
        Order(*tobin, 102, 66, victim);
        // One tick is run alone so that the order has begun before the victim stands up. The check
        // therefore has to happen while the order is being played and not only at its start.
        tobin->Hourglass();
        if (stoodUp) victim->SetStates(KRpostureStanding, KRactionStateEmptyHanded);
        RunOut(*tobin);
        EXPECT_EQ(victim->meIdleAnimation == 139, !stoodUp) << stoodUp;
        EXPECT_EQ(victim->GetActionState() == KRactionStateAsBody, !stoodUp) << stoodUp;
    }
}

// One snake makes the full round: setting it down clears mubHasSnake and puts it in play at the
// order's point, and taking it back reverses both.
TEST_F(TobinOrders, TheSnakeGoesDownWhereHePointsAndComesBack) {
    TestTobin* tobin = MakeTobin({100, 100}, {60, 61});
    KRElementObject* snake = MakeObject({0, 0}, 7);
    snake->mbInPlay = 0;
    tobin->mpSnake = snake;
    tobin->mubHasSnake = 1;
    Order(*tobin, 100, 60, nullptr, {130, 100});
    RunOut(*tobin);
    EXPECT_TRUE(snake->IsInPlay());
    EXPECT_EQ(snake->mpSprite->mPositionMap, QLGeoPoint2D(130, 100));
    EXPECT_EQ(snake->GetObjectAnimation(), 7u);
    EXPECT_EQ(tobin->mubHasSnake, 0);
    // The snake is moved to 10 from Tobin, since the order to take it back ends without effect
    // when the snake is out of reach.
    snake->mpSprite->SetPositionMap(QLGeoPoint2D(110, 100));
    Order(*tobin, 101, 61);
    RunOut(*tobin);
    EXPECT_FALSE(snake->IsInPlay());
    EXPECT_EQ(tobin->mubHasSnake, 1);
}

// A snake out of reach, or a set-down whose action the script switched off
// after the order, ends the order on its first tick, standing or lying,
// without playing the reach.
TEST_F(TobinOrders, AnInvalidSnakeOrderEndsOnItsFirstTick) {
    struct Case {
        uint32_t command, kind;
    };
    for (const Case c : {Case{101, 61}, Case{101, 246}, Case{100, 60}, Case{100, 247}}) {
        const bool setDown = c.command == 100;
        TestTobin* tobin = MakeTobin({100, 100}, {60, 61, 183});
        // For the take the snake lies in play 100 away, out of reach. For the set-down it is
        // carried, and this position only serves to show afterwards that it was not moved.
        KRElementObject* snake = MakeObject({200, 100}, 7);
        snake->mbInPlay = setDown ? 0 : 1;
        tobin->mpSnake = snake;
        tobin->mubHasSnake = setDown ? 1 : 0;
        KRSequenceElement* element = Order(*tobin, c.command, c.kind, nullptr, {130, 100});
        // Order does not go through Instruct, so the flag goes off when the element is already
        // running. The refusal then has to come from Execute.
        if (setDown) tobin->marrayActionAvailable[4] = 0;
        tobin->Hourglass();
        ASSERT_FALSE(tobin->mResults.empty()) << c.kind;
        EXPECT_EQ(tobin->mResults.front(), KRexecuteResultFinished) << c.kind;
        RunOut(*tobin);
        // One recorded result means Execute was called for a single tick, so the order did not go
        // on to play its row after finishing.
        EXPECT_EQ(tobin->mResults.size(), 1u) << c.kind << ": the reach never plays";
        EXPECT_EQ(element->meState, KRsequenceStateDone) << c.kind;
        EXPECT_EQ(snake->IsInPlay(), !setDown) << c.kind;
        EXPECT_EQ(snake->mpSprite->mPositionMap, QLGeoPoint2D(200, 100)) << c.kind;
        EXPECT_EQ(tobin->mubHasSnake, setDown ? 1 : 0) << c.kind;
        EXPECT_EQ(tobin->GetPosture(), static_cast<uint32_t>(KRpostureStanding)) << c.kind;
    }
}

// The catalogue's Gatling gun: ten bullets a tick.
class TobinGunCatalog : public KRWeaponCatalogInterface {
public:
    // Ten bullets a shot against the sixty in the gun allow six firing ticks in all, which the
    // burst counts in the test build on.
    TobinGunCatalog() {
        mGun.muwBulletsPerShot = 10;
        mGun.mlRange = 400;
    }
    KRFirearm* GetFirearmFromCatalog(uint32_t) const override { return nullptr; }
    // Only the id -3 yields the gun; any other id gives null. The member is mutable because this
    // const method hands out a pointer through which the gun can be changed.
    KRFirearm* QuickGetSpecialFirearm(int16_t id) const override { return id == -3 ? &mGun : nullptr; }
    mutable KRFirearm mGun;
};

// Tobin takes the gun, fires bursts until it runs dry, turns it within its
// arc and leaves it; the engine's state queries follow him.
TEST_F(TobinOrders, HeTakesTheGunFiresItDryAndLeavesIt) {
    // The catalogue is a local that the static pointer refers to, so the pointer has to be reset
    // before the test returns. The engine's pointer to Tobin is cleared at the end along with it.
    TobinGunCatalog catalog;
    KRWeaponCatalogInterface::mpWeaponCatalog = &catalog;
    TestTobin* tobin = MakeTobin({100, 100}, {0, 68, 90});
    // A burst's row outlasts its five firing ticks.
    MotionTest::AddRows(*tobin->mpSprite, 69, 8);
    mpEngine->mpTobin = tobin;
    KRElementObject* gun = MakeObject({120, 100}, KRElementObject::kTypeGatling, 60);
    // The arc reaches two directions to either side of the gun's own direction 4. The turning
    // check near the end relies on these bounds.
    gun->muwArcStart = 2;
    gun->muwArcEnd = 6;
    gun->mpSprite->muwDirection = 4;
    EXPECT_FALSE(mpEngine->StateHasGattling(4));

    // This element only serves the validity check and the translation. The order that is actually
    // played is started separately by Order, with the kind 68 that the translation gave.
    KRSequenceElement* take = Element(61);
    take->mpSubject = tobin;
    take->mpTarget = gun;
    EXPECT_TRUE(tobin->CheckSequenceElementValidity(take, true)) << "within reach";
    tobin->Translate(take, KRcommandTranslateOwn);
    ASSERT_EQ(take->mlstOrders.Count(), 1);
    EXPECT_EQ(take->mlstOrders[0]->meKind, 68u);
    delete take;
    Order(*tobin, 61, 68, gun);
    RunOut(*tobin);
    EXPECT_EQ(tobin->mpGattling, gun);
    EXPECT_EQ(tobin->mulWeaponStance, KRElementActorPC::kStanceGattling);
    EXPECT_EQ(tobin->GetPosture(), static_cast<uint32_t>(KRpostureAtGatling));
    EXPECT_FALSE(gun->IsInPlay());
    EXPECT_TRUE(tobin->IsWeaponOK()) << "stance 4 reads the gun's ammunition";
    EXPECT_TRUE(mpEngine->StateHasGattling(4));
    EXPECT_FALSE(mpEngine->StateHasGattling(16));
    // The query reports a change once: the first call after he takes the gun is true, and the
    // second is false because nothing has changed since.
    EXPECT_TRUE(mpEngine->StateGattlingStateChange(4));
    EXPECT_FALSE(mpEngine->StateGattlingStateChange(4));

    // Aimed at the point: a burst of five ticks takes fifty of the sixty.
    KRSequenceElement* check = Element(50);
    check->mpSubject = tobin;
    check->muwParameter1 = 4;
    check->mPoint = QLGeoPoint2D(160, 100);
    EXPECT_TRUE(tobin->CheckSequenceElementValidity(check, true));
    delete check;
    // The values are what remains after each burst. The first fires its full five ticks, 60 - 50 =
    // 10, and the second has bullets for one tick only, leaving 0.
    for (uint16_t left : {10, 0}) {
        KRSequenceElement* fire = Element(50);
        fire->mpSubject = tobin;
        fire->meSubjectPosture = KRpostureAtGatling;
        fire->mPoint = QLGeoPoint2D(160, 100);
        tobin->Translate(fire, KRcommandTranslateOwn);
        ASSERT_EQ(fire->mlstOrders.Count(), 1);
        EXPECT_EQ(fire->mlstOrders[0]->meKind, 69u);
        // The aim is copied before its element is deleted and then handed to the running order,
        // because Order builds a fresh order that has not been through Translate.
        const QLGeoVector3D aim = fire->mlstOrders[0]->mVector3D;
        delete fire;
        KRSequenceElement* running = Order(*tobin, 50, 69, nullptr, {160, 116});
        running->mlstOrders[0]->mVector3D = aim;
        RunOut(*tobin);
        EXPECT_EQ(gun->GetQuantity(), left);
        EXPECT_EQ(tobin->GetPosture(), static_cast<uint32_t>(KRpostureAtGatling));
    }
    // Firing at the gun keeps its stance: the weapon checks read the gun.
    KRSequenceElement* again = Element(50);
    again->meSubjectPosture = KRpostureAtGatling;
    // The qualified call goes straight to the base class version and skips any override in
    // KRTobin, so it is the shared translation that must leave the gun's stance alone.
    tobin->KRElementActorPC::Translate(again, KRcommandTranslateOwn);
    EXPECT_EQ(tobin->mulWeaponStance, KRElementActorPC::kStanceGattling);
    delete again;
    // Neither burst made him speak, so the single remark 10 below comes from the order given to
    // the empty gun.
    EXPECT_TRUE(tobin->mRemarks.empty());
    EXPECT_FALSE(tobin->IsWeaponOK());
    Order(*tobin, 50, 69, nullptr, {160, 116});
    RunOut(*tobin);
    EXPECT_EQ(tobin->mRemarks, std::vector<uint16_t>{10}) << "the jammed remark";

    // The gun turns within its arc only.
    for (int step = 0; step < 16; ++step) tobin->LookAt(QLGeoPoint2D(100, 160));
    EXPECT_GE(tobin->mpSprite->muwDirection, 2);
    EXPECT_LE(tobin->mpSprite->muwDirection, 6);

    // He leaves it standing where he was.
    Order(*tobin, 62, 90);
    RunOut(*tobin);
    EXPECT_EQ(tobin->mpGattling, nullptr);
    EXPECT_TRUE(gun->IsInPlay());
    EXPECT_EQ(tobin->mulWeaponStance, KRElementActorPC::kStanceFirearm);
    EXPECT_EQ(tobin->GetPosture(), static_cast<uint32_t>(KRpostureStanding));
    EXPECT_EQ(tobin->meIdleAnimation, 0u);
    EXPECT_FALSE(mpEngine->StateHasGattling(4));
    // The last state this query saw was Tobin at the gun, so leaving it counts as a new change.
    EXPECT_TRUE(mpEngine->StateGattlingStateChange(4));
    // Stepping off without a gun ends at once.
    Order(*tobin, 62, 90);
    // With mpGattling already null there is nothing to leave, and the tick count of 1 shows that
    // the row of animation 90 is not played through.
    EXPECT_EQ(RunOut(*tobin), 1);
    mpEngine->mpTobin = nullptr;
    KRWeaponCatalogInterface::mpWeaponCatalog = nullptr;
}

}  // namespace
