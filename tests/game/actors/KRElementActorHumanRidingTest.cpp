// The human on horseback: the hits and moves a rider hands to its horse,
// the mount check, mounting, failing to mount, getting off, firing from the
// saddle, the rider's leg with its dismounts, and a rider entering a patch.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MotionTestSupport.h"
#include "PlacedElement.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSectorScript.h"
#include "spatial/GridTestSupport.h"

namespace {

// A human that records what the rider's steps ask of it.
class RidingHuman : public Concrete<KRElementActorHuman> {
public:
    // No test here sets a type on a RidingHuman again, so each one counts as a plain human.
    RidingHuman() { mulType = KRelementTypeHuman; }
    // Only the damage is kept and no reaction follows, so the size of mHits tells how often the
    // code under test let the rider feel a blow.
    void GotHit(uint16_t damage, KRElementActor*, bool) override { mHits.push_back(damage); }
    void HeroSpeaking(uint16_t speech, uint16_t, uint16_t) override { mSpeech.push_back(speech); }
    // Counting replaces dying, so a deadly blow leaves the rider and its link to the horse in
    // place for the assertions that follow.
    void Kill() override { ++mKills; }
    std::vector<uint16_t> mHits;
    std::vector<uint16_t> mSpeech;
    int mKills = 0;
};

// Scene of one square of ground, 500 by 500, on which each test places its own people and horses.
// The elements go on the engine's list and the tests do not delete them, so anything local to a
// test that an element points to has to be unhooked before the test ends.
class HumanRiding : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        mpGround = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 500);
        // A failed assertion here is fatal: without the ground there would be no sector for Put to
        // hand out.
        ASSERT_TRUE(mpGrid->AddSector(mpGround, 0, true));
    }

    // Wires an element by hand to the grid, the sequence manager and the engine's list, then gives
    // its sprite rows for the listed animations alone. An order whose animation is not in that
    // list has no rows from here. The sector, posture and move box are set before the position, so
    // ComputePositionAll finds them in place.
    template <class T>
    T* Put(T* element, QLGeoPoint2D at, std::initializer_list<uint32_t> animations) {
        mpEngine->marrayElements.InsertLast(element);
        element->mpFastFindGrid = mpGrid.get();
        element->mpSequenceManager = mpManager.get();
        KRSprite& sprite = *element->mpSprite;
        sprite.mpFastFindGrid = mpGrid.get();
        for (uint32_t animation : animations) MotionTest::AddRows(sprite, animation, 3);
        sprite.mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        sprite.mulPosture = 0;
        sprite.mpSector = mpGround;
        sprite.SetPositionMap(at);
        sprite.ComputePositionAll();
        return element;
    }
    // The list covers the order kinds executed below (15 to mount, 114 for a failed mount, 20 to
    // get off) and 16, the idle animation in the saddle. By default the person stands 20 west of
    // the default horse, well within the 40 of the mount check.
    RidingHuman* Human(QLGeoPoint2D at = {100, 100}) {
        return Put(new RidingHuman, at, {0, 15, 16, 17, 20, 21, 114});
    }
    // A horse, saddled unless asked otherwise.
    KRElementActorHorse* Horse(QLGeoPoint2D at = {120, 100}, bool saddled = true) {
        // 3 and 5 are the walk and the gallop that the last test switches between.
        auto* horse = Put(new KRElementActorHorse, at, {0, 3, 5});
        // The rider is expected to take over this direction, so the tests look for the 4 again on
        // the human after mounting.
        horse->mpSprite->muwDirection = 4;
        if (saddled) {
            // The saddle is an element of its own that the horse merely points to. A test can
            // therefore take it away by clearing mpAttachedObject while the object stays on the
            // engine's list.
            auto* saddle = new KRElementObject;
            mpEngine->marrayElements.InsertLast(saddle);
            horse->mpAttachedObject = saddle;
        }
        return horse;
    }
    // A waiting element of the subject, handed over as the manager would.
    static KRSequenceElement* Queued(KRElement* subject, uint32_t command, uint16_t p1 = 0) {
        // The element belongs to no sequence, so the caller has to delete it; the tests wrap it in
        // a unique_ptr. p1 carries the amount of damage where the command is a hit, and the other
        // parameters stay 0.
        auto* element = new KRSequenceElement;
        element->AsPhysicsOperation(1, static_cast<KRcommand>(command), subject, QLGeoPoint2D(50, 50), nullptr, p1, 0,
                                    0, 0);
        return element;
    }

    KRSectorMotionArea* mpGround = nullptr;  // the grid owns it
};

TEST_F(HumanRiding, ARidersMovesGoToTheHorseAndHitsAreSettledFirst) {
    struct Case {
        uint32_t command;
        uint16_t amount;
        int16_t life;        // after Go
        uint32_t handedOn;   // the command the horse gets; 0: nothing goes on
        size_t hits;         // GotHit calls
    };
    // With 100 life points a 45 of 30 leaves 70. A 45 of 65000 would give -64900, which does not
    // fit int16_t, so the count is held at -32768. A 47 stops at 0 instead: 100 less 200 gives 0.
    // Only the 45 that the rider survives calls GotHit, and each hit that goes on reaches the
    // horse as 43, whatever its own command was.
    const Case cases[] = {
        {23, 0, 100, 23, 0},     // a walk: the horse walks
        {29, 0, 100, 29, 0},     // a turn: the horse turns
        {45, 30, 70, 43, 1},     // a blow: the rider feels it, the horse rears
        {45, 0, 100, 0, 0},      // a blow of nothing goes no further
        {45, 65000, -32768, 43, 0},  // a blow past the count's bottom still kills
        {47, 30, 70, 43, 0},     // a shot: no hit reaction
        {47, 64870, 99, 43, 0},  // the dart's toxin takes one point
        {47, 200, 0, 43, 0},     // a shot beyond the life left takes it all
        {60, 0, 100, 43, 0},     // a blow to the head
    };
    for (const Case& c : cases) {
        // Go changes the life points, the subject and the command, so each row needs a new rider,
        // horse and element.
        RidingHuman* rider = Human();
        KRElementActorHorse* horse = Horse();
        rider->SitOnHorse(horse);
        rider->mswLifePoints = 100;
        auto element = std::unique_ptr<KRSequenceElement>(Queued(rider, c.command, c.amount));
        // The value is the same in each row and none of the expected lives loses these 10; the row
        // for command 60 still ends at 100.
        element->mulValue = 10;
        element->meState = KRsequenceStateDone;  // nobody is instructed
        element->Go();
        EXPECT_EQ(rider->mswLifePoints, c.life) << c.command << " " << c.amount;
        EXPECT_EQ(rider->mHits.size(), c.hits) << c.command;
        if (c.handedOn == 0) {
            // The element stays with the rider when nothing is handed on. This is how the blow of
            // 0 differs from the harder ones, which change both subject and command.
            EXPECT_EQ(element->mpSubject, rider) << c.command;
        } else {
            EXPECT_EQ(element->mpSubject, horse) << c.command;
            EXPECT_EQ(element->meCommand, c.handedOn) << c.command;
        }
    }
}

TEST_F(HumanRiding, ABlastOnARiderWeakensWithTheDistance) {
    struct Case {
        uint16_t radius, distance;
        int16_t life;
    };
    // 40 at most; half way out, half of it; a blast of no radius does nothing.
    for (const Case& c : {Case{100, 50, 80}, Case{100, 0, 60}, Case{0, 0, 100}, Case{100, 100, 100}}) {
        RidingHuman* rider = Human();
        KRElementActorHorse* horse = Horse();
        rider->SitOnHorse(horse);
        rider->mswLifePoints = 100;
        KRSequenceElement blast;
        // The damage of 40 shrinks with distance as 40 * (1 - distance / radius): at 50 of 100 it
        // costs 20 and leaves 80, at 0 it costs all 40, and at the very edge nothing. A radius of
        // 0 would leave that fraction undefined, so it has to count as no damage.
        blast.AsPhysicsOperation(1, KRcommandBlast, rider, QLGeoPoint2D(50, 50), nullptr, 40, 10, c.radius, c.distance);
        blast.meState = KRsequenceStateDone;
        blast.Go();
        EXPECT_EQ(rider->mswLifePoints, c.life) << c.radius << " " << c.distance;
        // A blast that costs no life is not handed on, so the rider is still its subject; one that
        // hurts goes to the horse.
        EXPECT_EQ(blast.mpSubject, c.life == 100 ? static_cast<KRElement*>(rider) : horse) << c.radius;
    }
}

TEST_F(HumanRiding, AWalkMakesTheRiderSpeakAndASeekHandsItsFollowUpToTheHorse) {
    RidingHuman* rider = Human();
    KRElementActorHorse* horse = Horse();
    rider->SitOnHorse(horse);
    auto walk = std::unique_ptr<KRSequenceElement>(Queued(rider, 23));
    walk->meState = KRsequenceStateDone;
    walk->Go();
    // Fatal on purpose, since the next line reads the first entry.
    ASSERT_EQ(rider->mSpeech.size(), 1u);
    EXPECT_EQ(rider->mSpeech[0], 6);

    auto* followUp = new KRSequence;
    // The follow-up hangs on the person, not on the element. Handing over the seek alone would
    // leave it with someone who no longer carries out the seek.
    rider->SetPostSeekSequence(followUp);
    auto seek = std::unique_ptr<KRSequenceElement>(Queued(rider, 81));
    seek->meState = KRsequenceStateDone;
    seek->Go();
    EXPECT_EQ(seek->mpSubject, horse);
    // The pointer moves rather than being copied. If both kept it, rider and horse would each hold
    // the same sequence.
    EXPECT_EQ(rider->mpPostSeekSequence, nullptr);
    EXPECT_EQ(horse->mpPostSeekSequence, followUp);
}

TEST_F(HumanRiding, OnFootAHitStaysWithThePerson) {
    RidingHuman* human = Human();
    human->mswLifePoints = 100;
    auto element = std::unique_ptr<KRSequenceElement>(Queued(human, 45, 30));
    element->meState = KRsequenceStateDone;
    // The same 45 of 30 costs a rider 30 points and becomes a 43 for the horse. Without a horse,
    // Go changes neither the life, the subject nor the command.
    element->Go();
    EXPECT_EQ(element->mpSubject, human);
    EXPECT_EQ(element->meCommand, 45u);
    EXPECT_EQ(human->mswLifePoints, 100) << "the blow is the person's own to translate";
}

TEST_F(HumanRiding, TheMountCheckWantsANearSaddledFreeHorse) {
    struct Case {
        float x;
        bool distance, saddled, ridden, awaitedByOther;
        bool valid;
    };
    // The limit is strict: from x 100 a horse at 139.9 is 39.9 away and passes, one at 140.0 is 40
    // away and fails. Each of the last three rows breaks one condition at a distance of 20, so the
    // distance cannot be the cause of the refusal.
    const Case cases[] = {
        {139.9f, true, true, false, false, true},   // 39.9 apart
        {140.0f, true, true, false, false, false},  // 40 apart
        {140.0f, false, true, false, false, true},  // no distance test asked
        {120.0f, true, false, false, false, false},
        {120.0f, true, true, true, false, false},
        {120.0f, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        // A valid check leaves its mark on the horse, so no row may reuse the horse of the row
        // before.
        RidingHuman* human = Human();
        KRElementActorHorse* horse = Horse({c.x, 100}, c.saddled);
        RidingHuman* other = Human({300, 300});
        // Only the horse's own pointer is set and the other person gets no mpHorse, which shows
        // that the check relies on what the horse records.
        if (c.ridden) horse->mpRider = other;
        if (c.awaitedByOther) horse->mpAwaitedRider = other;
        KRSequenceElement mount;
        mount.AsInteraction(1, static_cast<KRcommand>(51), human, horse, 0, 0, 0);
        // The check is not a pure question. When it succeeds it reserves the horse through
        // mpAwaitedRider, and a second person asking for the same horse is then refused, as in the
        // last row.
        EXPECT_EQ(human->CheckSequenceElementValidity(&mount, c.distance), c.valid) << c.x;
        if (c.valid) { EXPECT_EQ(horse->mpAwaitedRider, human) << "the horse waits for its rider"; }
    }
}

TEST_F(HumanRiding, MountAndDismountTranslationsDependOnTheHorse) {
    RidingHuman* human = Human();
    KRSequenceElement noUse;
    noUse.AsInteraction(1, static_cast<KRcommand>(51), human, nullptr, 0, 0, 0);
    // The test does not set this flag back, so the dismount and the shot below are translated with
    // horse use still disabled.
    human->mbHorseUseEnabled = 0;
    human->Translate(&noUse, KRcommandTranslateOwn);
    // A mount that may not happen ends as stopped and leaves no orders, whereas the needless
    // dismount below counts as done. Whatever waits on the element can tell a refusal from a job
    // with nothing left to do.
    EXPECT_EQ(noUse.meState, KRsequenceStateStopped);
    EXPECT_TRUE(noUse.mlstOrders.IsEmpty());

    KRSequenceElement onFoot;
    onFoot.AsQuickSequence(1, static_cast<KRcommand>(52), human, 0, false, 185, false);
    human->Translate(&onFoot, KRcommandTranslateOwn);
    EXPECT_EQ(onFoot.meState, KRsequenceStateDone) << "nothing to get off";

    KRElementActorHorse* horse = Horse();
    human->SitOnHorse(horse);
    KRSequenceElement horseWalk;
    horseWalk.AsQuickSequence(1, KRcommandMove, horse, 0, false, 185, false);
    horseWalk.meState = KRsequenceStateRunning;
    // The walk is made the horse's running element by hand, because stopping the horse acts on
    // whatever it is running at that moment.
    horse->mpRunningElement = &horseWalk;
    KRSequenceElement off;
    off.AsQuickSequence(1, static_cast<KRcommand>(52), human, 0, false, 185, false);
    human->Translate(&off, KRcommandTranslateOwn);
    // Translating only builds the order; the rider is still seated afterwards. Order kind 20 is
    // the one that GettingOffLeavesTheHorseFreeAndTheRiderStanding executes.
    ASSERT_EQ(off.mlstOrders.Count(), 1);
    EXPECT_EQ(off.mlstOrders[0]->meKind, 20u);
    EXPECT_EQ(off.mlstOrders[0]->mpTarget, horse);
    EXPECT_EQ(horseWalk.meState, KRsequenceStateStopped) << "the horse stops for the rider to get off";

    horseWalk.meState = KRsequenceStateRunning;
    horse->mpRunningElement = &horseWalk;  // the stop let it go
    KRSequenceElement fire;
    // The rider is still in the saddle, since the dismount above was translated but not executed.
    // That is why the shot becomes the mounted kind 17.
    fire.AsInteraction(1, static_cast<KRcommand>(50), human, horse, 0, 0, 0);
    human->Translate(&fire, KRcommandTranslateOwn);
    ASSERT_EQ(fire.mlstOrders.Count(), 1);
    EXPECT_EQ(fire.mlstOrders[0]->meKind, 17u) << "fired from the saddle";
    EXPECT_EQ(horseWalk.meState, KRsequenceStateStopped) << "the horse stands still for the shot";
    // The walk is a local of this test while the horse stays on the engine's list, so the pointer
    // has to go before the walk does.
    horse->mpRunningElement = nullptr;
}

// Runs the mount order tick by tick, once with the saddle kept and once with it lost after the
// first tick. Both runs share that first tick, which already links and seats the rider before the
// animation has ended.
TEST_F(HumanRiding, MountingIntoTheSaddleOrSlidingBackWhenItIsGone) {
    for (bool keepsSaddle : {true, false}) {
        RidingHuman* human = Human({110, 100});
        KRElementActorHorse* horse = Horse({120, 100});
        auto* mount = new KROrder;
        mount->meKind = 15;
        KRSequenceElement* element = Running(human, {mount}, static_cast<KRcommand>(51));
        element->mpTarget = horse;
        // The flag marks the first tick of an order. The test clears it by hand after that tick,
        // so the later calls carry on with the mount instead of beginning it again.
        human->mbNewOrder = 1;
        const int32_t first = human->Execute(mount);
        EXPECT_EQ(human->mpHorse, horse);
        EXPECT_EQ(horse->mpRider, human);
        EXPECT_EQ(human->GetPosture(), KRpostureRiding);
        EXPECT_EQ(human->mpSprite->mPositionMap, horse->mpSprite->mPositionMap) << "in the saddle";
        EXPECT_EQ(human->mpSprite->muwDirection, 4) << "facing as the horse";
        human->mbNewOrder = 0;
        if (!keepsSaddle) {
            // The saddle cut loose while climbing up: the mount fails at once.
            horse->mpAttachedObject = nullptr;
            // The running order is rewritten in place from 15 to 114 and reports a start, not an
            // end. The caller goes on passing the same order and gets the failed mount played out.
            EXPECT_EQ(human->Execute(mount), KRSprite::kStarted);
            EXPECT_EQ(mount->meKind, 114u) << "a failed mount in the same tick";
            EXPECT_EQ(human->GetPosture(), KRpostureStanding);
            int32_t result = 0;
            // The limit of ten ticks turns an animation that does not end into a failed assertion
            // instead of an endless loop.
            for (int tick = 0; tick < 10 && result != KRSprite::kEnded; ++tick) result = human->Execute(mount);
            EXPECT_EQ(result, KRSprite::kEnded);
            // The links in both directions and the reservation have to go together. A rider or
            // awaited rider left on the horse would make the mount check refuse the next person.
            EXPECT_EQ(human->mpHorse, nullptr);
            EXPECT_EQ(horse->mpRider, nullptr);
            EXPECT_EQ(horse->mpAwaitedRider, nullptr);
            continue;
        }
        // Starting from the first result keeps the loop from executing the order again if it had
        // already ended in its first tick.
        int32_t result = first;
        for (int tick = 0; tick < 10 && result != KRSprite::kEnded; ++tick) result = human->Execute(mount);
        EXPECT_EQ(result, KRSprite::kEnded);
        EXPECT_EQ(human->meIdleAnimation, 16u) << "seated on the standing horse";
        EXPECT_TRUE(human->IsRiding());
    }
}

TEST_F(HumanRiding, AMountOfAHorseWithoutItsSaddleEndsAtOnce) {
    RidingHuman* human = Human({110, 100});
    KRElementActorHorse* horse = Horse({120, 100}, false);
    auto* mount = new KROrder;
    mount->meKind = 15;
    KRSequenceElement* element = Running(human, {mount}, static_cast<KRcommand>(51));
    element->mpTarget = horse;
    human->mbNewOrder = 1;
    // A saddle missing from the outset ends the order in its first tick, without seating the
    // rider. Losing it during the climb, as in the test above, plays the failed mount instead.
    EXPECT_EQ(human->Execute(mount), KRSprite::kEnded);
    EXPECT_EQ(human->mpHorse, nullptr);
    // The idle animation is still the one on foot, since 16 would show the person sitting on
    // nothing.
    EXPECT_EQ(human->meIdleAnimation, 0u);
}

TEST_F(HumanRiding, GettingOffLeavesTheHorseFreeAndTheRiderStanding) {
    RidingHuman* human = Human();
    KRElementActorHorse* horse = Horse();
    human->SitOnHorse(horse);
    EXPECT_EQ(human->GetPosture(), KRpostureRiding);
    auto* off = new KROrder;
    off->meKind = 20;
    off->mpTarget = horse;
    Running(human, {off}, static_cast<KRcommand>(52));
    human->mbNewOrder = 1;
    int32_t result = 0;
    for (int tick = 0; tick < 10 && result != KRSprite::kEnded; ++tick) {
        result = human->Execute(off);
        // Only the first pass sees a new order; the following ones advance the same animation
        // until it ends.
        human->mbNewOrder = 0;
    }
    EXPECT_EQ(result, KRSprite::kEnded);
    EXPECT_EQ(human->GetPosture(), KRpostureStanding);
    EXPECT_EQ(human->mpHorse, nullptr);
    // Both directions of the link are cleared. With mpRider left in place the horse would count as
    // ridden and could not be mounted again.
    EXPECT_EQ(horse->mpRider, nullptr);
    EXPECT_EQ(human->meIdleAnimation, 0u);
    EXPECT_EQ(human->mbRelocate, 1) << "it stands where the animation put it";
}

TEST_F(HumanRiding, StoppingARiderStopsItsHorseUnlessTheHorseIsKept) {
    for (bool keep : {false, true}) {
        RidingHuman* human = Human();
        KRElementActorHorse* horse = Horse();
        human->SitOnHorse(horse);
        KRSequenceElement horseWalk;
        horseWalk.AsQuickSequence(1, KRcommandMove, horse, 0, false, 185, false);
        horseWalk.meState = KRsequenceStateRunning;
        // The walk has the same priority that is passed to Stop below, so an equal priority is
        // enough to stop it.
        horseWalk.mePriority = 8;
        horse->mpRunningElement = &horseWalk;
        // The second argument spares the horse: with true its walk keeps running although the
        // rider is stopped, with false both halt.
        human->Stop(8, keep);
        EXPECT_EQ(horseWalk.meState, keep ? KRsequenceStateRunning : KRsequenceStateStopped) << keep;
        // Unhooks the local walk before it goes out of scope, as the horse outlives this pass of
        // the loop.
        horse->mpRunningElement = nullptr;
    }
}

TEST_F(HumanRiding, ARidersLegDismountsNearItsTargetAndBeforeAGate) {
    RidingHuman* rider = Human();
    KRElementActorHorse* horse = Horse({100, 100});
    rider->SitOnHorse(horse);
    RidingHuman* target = Human({300, 300});
    ASSERT_TRUE(mpGrid->Finalize());
    using MotionTest::Commands;
    {
        KRSequence sequence;
        uint16_t step = 1;
        // Without a target there is nobody to meet on foot, so the whole leg is a single ride and
        // the rider stays mounted at the end.
        ASSERT_TRUE(sequence.AppendMoveToSequence(step, rider, 3, {100, 100}, mpGround, 0, {200, 200}, mpGround, 0,
                                                  nullptr, 5.0f, false, true));
        EXPECT_EQ(Commands(sequence), (std::vector<uint32_t>{23})) << "no target: the horse walks there";
    }
    {
        KRSequence sequence;
        uint16_t step = 1;
        ASSERT_TRUE(sequence.AppendMoveToSequence(step, rider, 3, {100, 100}, mpGround, 0, {300, 300}, mpGround, 0,
                                                  target, 5.0f, false, false));
        // With a target the leg is split: 23 rides close to it, 52 gets off, and the second 23
        // covers the rest on foot. Four elements were appended from step 1, so the counter comes
        // back as 5.
        EXPECT_EQ(Commands(sequence), (std::vector<uint32_t>{2, 23, 52, 23}));
        EXPECT_EQ(step, 5);
        // The ride does not take over the 5.0 passed in; it ends with its own distance of 30.
        EXPECT_FLOAT_EQ(sequence.mlstElements[1]->mfDistance, 30.0f) << "near the place found for the horse";
        EXPECT_EQ(sequence.mlstElements[3]->mpTarget, target);
        // Go decides who moves, not the planning. The ride passes to the horse when it starts, and
        // the 23 after the 52 can stay with the person, who is on foot by then.
        for (const KRSequenceElement* element : sequence.mlstElements)
            EXPECT_EQ(element->mpSubject, rider) << "the moves are the rider's, handed on when they go";
    }
}

TEST_F(HumanRiding, SittingOnAHorseSeatsTheRiderInFrontOfItsLoad) {
    RidingHuman* rider = Human({10, 10});
    KRElementActorHorse* horse = Horse({200, 150});
    // Seats the rider at once, without an order or a distance check: it comes from (10, 10) to a
    // horse at (200, 150).
    rider->SitOnHorse(horse);
    EXPECT_EQ(rider->mpHorse, horse);
    EXPECT_EQ(horse->mpRider, rider);
    EXPECT_EQ(rider->meIdleAnimation, 16u);
    EXPECT_EQ(rider->mpSprite->mPositionMap, QLGeoPoint2D(200, 150));
    EXPECT_EQ(rider->mpSprite->muwDirection, 4);
    EXPECT_EQ(rider->mpSprite->muwDesiredDirection, 4);
    // The order has to rise from horse to saddle to rider, because a higher value is drawn in
    // front. If saddle and rider swapped places, the saddle would cover the person on it.
    const float saddle = KRElementOf(horse->mpAttachedObject)->mpSprite->mfDisplayOrder;
    EXPECT_GT(saddle, horse->mpSprite->mfDisplayOrder);
    EXPECT_GT(rider->mpSprite->mfDisplayOrder, saddle);
}

TEST_F(HumanRiding, AHorseEntersAndLeavesAPatchWithItsRider) {
    RidingHuman* rider = Human();
    KRElementActorHorse* horse = Horse();
    rider->SitOnHorse(horse);
    KRPatch patch;
    // Only the horse is passed in, and the rider follows as the second occupant. Leaving works the
    // same way: one call for the horse clears both entries.
    patch.Enter(horse);
    ASSERT_EQ(patch.mlistOccupants.Count(), 2);
    EXPECT_EQ(patch.mlistOccupants[1], rider);
    patch.Leave(horse);
    EXPECT_EQ(patch.mlistOccupants.Count(), 0);
}

// A horse walking across a script zone's border brings its rider in and
// takes it out again.
TEST_F(HumanRiding, AHorseWalkingAcrossAScriptZonesBorderBringsItsRider) {
    auto* zone = GridTest::Rect<KRSectorScript>(KRsectorTypeScriptArea, 150, 0, 200, 200);
    ASSERT_TRUE(mpGrid->AddSector(zone, 0, true));
    // The zone's border lines are registered apart from the sector itself, so that a move can be
    // found to cross them.
    ASSERT_TRUE(mpGrid->AddSectorLines(zone, 0, true));
    ASSERT_TRUE(mpGrid->Finalize());
    RidingHuman* rider = Human();
    KRElementActorHorse* horse = Horse({140, 100});
    rider->SitOnHorse(horse);
    // Gives the horse a walk and ticks it until the walk is over, 60 ticks at most. The rider gets
    // no tick of its own, so its entry and exit can only come from the horse's movement.
    const auto walkTo = [&](float x) {
        Running(horse, {MotionTest::Order(3, {x, 100})});
        for (int tick = 0; tick < 60 && horse->mpRunningElement != nullptr; ++tick) horse->Hourglass();
    };
    walkTo(170);
    // Makes sure the horse really passed the border at x 150. Otherwise the occupant count would
    // say nothing about crossing it.
    ASSERT_GT(horse->GetMapPoint().x, 150.0f);
    ASSERT_EQ(zone->mlistOccupants.Count(), 2);
    EXPECT_EQ(zone->mlistOccupants[0], horse);
    EXPECT_EQ(zone->mlistOccupants[1], rider);
    walkTo(220);
    ASSERT_GT(horse->GetMapPoint().x, 200.0f);
    EXPECT_EQ(zone->mlistOccupants.Count(), 0);
}

}  // namespace

namespace {

TEST_F(HumanRiding, ARiderRunningMakesTheHorseGallopAndReachesTheRidersNextMoves) {
    RidingHuman* rider = Human();
    KRElementActorHorse* horse = Horse();
    rider->SitOnHorse(horse);
    // The horse walks the rider's first move; the rider's second waits.
    auto* sequence = new KRSequence;
    auto* first = new KRSequenceElement;
    // The first move already names the horse, as it would after being handed on, while the second
    // still names the rider. A change of pace has to reach both, although their subjects differ.
    first->AsGenericMove(1, KRcommandMove, horse, {200, 100}, 3, nullptr, 0.0f, false, false);
    first->AppendToSequence(sequence);
    auto* second = new KRSequenceElement;
    second->AsGenericMove(2, KRcommandMove, rider, {300, 100}, 3, nullptr, 0.0f, false, false);
    second->AppendToSequence(sequence);
    // Launched before the first move is marked as running, so both moves belong to a sequence the
    // manager knows when the pace changes.
    mpManager->LaunchSequence(sequence);
    first->SetState(KRsequenceStateRunning, 1);
    horse->mpRunningElement = first;

    // One call on the rider turns animation 3 into 5 in the running move and in the waiting one.
    // Changing only the running move would drop the horse back to a walk at the next one.
    rider->MakeRunning();
    EXPECT_EQ(first->meAnimation, 5u) << "the horse gallops";
    EXPECT_EQ(second->meAnimation, 5u) << "and so will the rider's next move";
    // The seated idle animation follows the pace: 16 on a standing horse, 19 at a gallop and 18 at
    // a walk.
    EXPECT_EQ(rider->meIdleAnimation, 19u);
    rider->MakeWalking(false);
    EXPECT_EQ(first->meAnimation, 3u);
    EXPECT_EQ(second->meAnimation, 3u);
    EXPECT_EQ(rider->meIdleAnimation, 18u);
    // The element is part of the launched sequence, so the horse lets go of it before the scene is
    // torn down.
    horse->mpRunningElement = nullptr;
}

}  // namespace
