// The villain's orders tick by tick (gestures, reloads, the shot with its
// trail or its noise, the punch, the stagger, the turn, the gun, the lift
// wait) and the word its death sends through its menace group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "PlacedCharacter.h"
#include "VillainTestSupport.h"
#include "actors/MotionTestSupport.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRexecuteResult.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRFirearm.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSectorLift.h"

namespace {

// A villain whose shots and heard noises are recorded.
class OrderVillain : public TestVillain {
public:
    // Replaces the real shot, so nothing is hit and the target stays as it was; returning true
    // lets the order carry on as after a successful shot.
    bool Shoot(KRElement* target, const KRFirearm*, bool) override {
        mShots.push_back(target);
        return true;
    }
    // The null entry marks a shot at a point, so a test can tell from mShots which of the two
    // overloads the order chose.
    bool Shoot(const QLGeoPoint3D&, const KRFirearm*, bool) override {
        mShots.push_back(nullptr);
        return true;
    }
    // Recorded before the base class sees it, so a noise counts as heard even if the villain's
    // brain then refuses it or does not react.
    bool Think(KRStimulus& stimulus) override {
        if (stimulus.mulKind == kHears) mNoises.push_back(stimulus.mnoise.mulType);
        return TestVillain::Think(stimulus);
    }
    std::vector<KRElement*> mShots;
    std::vector<uint32_t> mNoises;
};

// Drives orders by hand: a test builds a KROrder, and RunOut or a loop of its own calls Execute
// once per tick and collects the results. What an order sets off is read from the sequence
// manager, the engine's trace lists, or a second villain standing near as a listener. Villains
// made here stay in the level until the test ends, so tests with several cases empty the shared
// lists before counting.
class VillainOrders : public VillainTest {
protected:
    // A villain at the point with three-frame rows for these animations.
    OrderVillain* Villain(float x, float y, std::initializer_list<uint32_t> animations = {}) {
        auto* villain = Make<OrderVillain>();
        KRSprite& sprite = *villain->mpSprite;
        for (uint32_t animation : animations) MotionTest::AddRows(sprite, animation, 3);
        sprite.mMoveBox = QLGeoBoundingBox2D(-5, -5, 5, 5);
        sprite.mulPosture = 0;
        sprite.mpSector = &mSector;
        sprite.mpFastFindGrid = &mGrid;
        villain->mpFastFindGrid = &mGrid;
        sprite.SetPositionMap(QLGeoPoint2D(x, y));
        sprite.ComputePositionAll();
        return villain;
    }
    // Ticks the order to its end (3) or failure; the results.
    static std::vector<int32_t> RunOut(KRElementActorNPCVillain* villain, KROrder* order, int limit = 40) {
        std::vector<int32_t> results;
        // Raised for the first tick only: it makes Execute start the order, and left up it would
        // start it again on each tick. An order that never ends stops at the limit, and the
        // caller's check of the last result then fails.
        villain->mbNewOrder = 1;
        for (int tick = 0; tick < limit; ++tick) {
            results.push_back(villain->Execute(order));
            villain->mbNewOrder = 0;
            if (results.back() == KRexecuteResultFinished || results.back() == KRexecuteResultFailed) break;
        }
        return results;
    }
    int Launched() const { return mpManager->mlstSequences.Count(); }
    // Needs at least one launched sequence holding an element, so callers check Launched first.
    KRSequenceElement* FirstLaunched() const { return mpManager->mlstSequences[0]->mlstElements[0]; }
};

TEST_F(VillainOrders, GesturesAndReloadsEndInTheirPosturesAndReloadsFillTheMagazine) {
    struct Case {
        uint32_t kind;
        uint32_t startPosture, startState, endPosture, endState;
        int8_t cartridges;
    };
    // The columns are kind, posture and action state after the first tick, the same two at the
    // end, and the cartridges left. The magazine starts empty, so 6 shows that the reload filled
    // it, while the gestures leave it at 0.
    const Case cases[] = {
        {104, 0, 1, 0, 1, 0},  {106, 0, 1, 0, 1, 0}, {107, 0, 1, 0, 1, 0}, {154, 13, 0, 13, 0, 0},
        {136, 10, 0, 0, 0, 6}, {137, 2, 0, 10, 0, 6}, {138, 1, 0, 1, 0, 6},
    };
    KRFirearm colt;
    for (const Case& c : cases) {
        OrderVillain* v = Villain(100, 100, {c.kind});
        v->mpFirearm = &colt;
        v->mubCartridgesLeft = 0;
        KROrder order;
        order.meKind = c.kind;
        // The first tick is run by hand because the starting posture shows only then. RunOut
        // raises mbNewOrder again, so the order starts over and the end values belong to a
        // complete run.
        v->mbNewOrder = 1;
        ASSERT_EQ(v->Execute(&order), KRexecuteResultStarted) << c.kind;
        v->mbNewOrder = 0;
        EXPECT_EQ(v->GetPosture(), c.startPosture) << c.kind;
        EXPECT_EQ(v->meActionState, c.startState) << c.kind;
        EXPECT_EQ(RunOut(v, &order).back(), KRexecuteResultFinished) << c.kind;
        EXPECT_EQ(v->GetPosture(), c.endPosture) << c.kind;
        EXPECT_EQ(v->meActionState, c.endState) << c.kind;
        EXPECT_EQ(v->mubCartridgesLeft, c.cartridges) << c.kind;
        // The gun is a local of this test and the villain outlives it, so the pointer is taken
        // back.
        v->mpFirearm = nullptr;
    }
}

TEST_F(VillainOrders, WalksAndRunsReachTheirGoalAndADoorWalkArrivesAfterItsLastLeg) {
    struct Case {
        uint32_t kind;
        uint8_t alcohol;
        uint32_t command;
        uint32_t movingState;
        uint8_t arrived;
    };
    // The last column is mbAntiCollision after arrival. It starts at 0 and is set again under
    // command 22 but not under 21, whatever the gait or the alcohol. Kind 240 has no row of its
    // own here and moves in state 1, as kind 3 does.
    const Case cases[] = {
        {3, 0, 21, 1, 0}, {3, 80, 22, 1, 1}, {240, 0, 22, 1, 1}, {5, 0, 22, 2, 1}, {5, 30, 21, 2, 0},
    };
    for (const Case& c : cases) {
        OrderVillain* v = Villain(100, 100, {3, 5});
        v->mubBloodAlcohol = c.alcohol;
        v->mpSprite->mbAntiCollision = 0;
        KRSequenceElement* element = Command(v, c.command);
        auto* leg = new KROrder;
        leg->meKind = c.kind;
        leg->mPoint = QLGeoPoint2D(130, 100);
        element->InsertOrderAsLast(leg);
        v->mpRunningElement = element;
        const std::vector<int32_t> results = RunOut(v, leg, 200);
        EXPECT_EQ(results.front(), KRexecuteResultStarted) << c.kind << " " << int(c.alcohol);
        EXPECT_EQ(results.back(), KRexecuteResultFinished) << c.kind << " " << int(c.alcohol);
        EXPECT_NEAR(v->GetMapPoint().x, 130.0f, 3.0f) << c.kind << " " << int(c.alcohol);
        EXPECT_EQ(v->meActionState, 0u) << c.kind;
        EXPECT_EQ(v->mpSprite->mbAntiCollision, c.arrived) << c.kind << " " << c.command;
        // The state it moved in.
        v->mbNewOrder = 1;
        // The action state is back to 0 once the leg is finished, so the moving state must be read
        // in mid-walk. The same order, with a new id and the starting point as its goal, is sent
        // off again for a single tick.
        leg->NewID();
        leg->mPoint = QLGeoPoint2D(100, 100);
        v->Execute(leg);
        EXPECT_EQ(v->meActionState, c.movingState) << c.kind;
        // Cleared before the element is deleted, or the villain would keep pointing at freed
        // memory.
        v->mpRunningElement = nullptr;
        delete element;
    }
}

TEST_F(VillainOrders, TheMarkedFirearmShootsSilentlyWithATrailAnyOtherIsHeard) {
    KRFirearm marked;
    marked.InitDamages("42,40,30,20,10", "30,25,20,15,10", "20,15,10,5,42", "marked");
    KRFirearm plain;
    struct Case {
        const char* name;
        KRFirearm* firearm;
        bool target;
        size_t traces;
        std::vector<uint32_t> heard;
    };
    const Case cases[] = {
        {"marked, at a villain", &marked, true, 1, {}},
        {"marked, at a point", &marked, false, 1, {}},
        {"plain, at a villain", &plain, true, 0, {2}},
    };
    for (const Case& c : cases) {
        // The engine's trace lists are shared by the cases and compared by exact count, so traces
        // left by an earlier shot would spoil the next one.
        mpEngine->mlistShotTraces.Destroy();
        mpEngine->mlistNextShotTraces.Destroy();
        OrderVillain* shooter = Villain(100, 100, {8});
        OrderVillain* target = Villain(150, 100);
        OrderVillain* listener = Villain(100, 160);
        shooter->mpFirearm = c.firearm;
        shooter->muwNumberOfBullets = 4;
        KROrder order;
        order.meKind = 8;
        if (c.target)
            order.mpTarget = target;
        else
            order.mVector3D = QLGeoVector3D(QLGeoPoint2D(150, 100), 0.0f);
        // Four ticks on a three-frame row: 1 on the starting tick and 3 at the end. The sequence
        // is the same for a target and for a point, with a trail or with a noise.
        EXPECT_EQ(RunOut(shooter, &order), (std::vector<int32_t>{1, 2, 0, 3})) << c.name;
        EXPECT_EQ(shooter->mpSprite->muwDirection, 4) << c.name << ": turned to the right at once";
        EXPECT_EQ(shooter->mShots, std::vector<KRElement*>{c.target ? target : nullptr}) << c.name;
        // One bullet is spent by the order, although the recording Shoot replaces the shot itself.
        EXPECT_EQ(shooter->muwNumberOfBullets, 3) << c.name;
        EXPECT_EQ(shooter->GetPosture(), 10u) << c.name;
        ASSERT_EQ(static_cast<size_t>(mpEngine->mlistShotTraces.Count()), c.traces) << c.name;
        ASSERT_EQ(static_cast<size_t>(mpEngine->mlistNextShotTraces.Count()), c.traces) << c.name;
        if (c.traces != 0) {
            // 30 % and 70 % of the way from the shooter's eyes to the target.
            const QLGeoPoint3D near = *mpEngine->mlistShotTraces.begin();
            const QLGeoPoint3D far = *mpEngine->mlistNextShotTraces.begin();
            // The shot runs from x 100 to x 150, so 100 + 0.3 * 50 = 115 for the near point and
            // 100 + 0.7 * 50 = 135 for the far one.
            EXPECT_NEAR(near.x, 115.0f, 0.01f) << c.name;
            EXPECT_NEAR(far.x, 135.0f, 0.01f) << c.name;
        }
        EXPECT_EQ(listener->mNoises, c.heard) << c.name;
        shooter->mpFirearm = nullptr;
    }
}

TEST_F(VillainOrders, APunchHitsOnlyWithinReach) {
    for (float distance : {20.0f, 40.0f}) {
        // Drops the blow launched in the first case, so the count below belongs to this punch
        // alone. The first victim still stands 20 away during the second case, so a count of 0
        // also shows that the punch goes to its target and not to whoever is near.
        mpManager->mlstSequences.Destroy();
        OrderVillain* v = Villain(100, 100, {36});
        OrderVillain* victim = Villain(100 + distance, 100);
        KROrder order;
        order.meKind = 36;
        order.mpTarget = victim;
        // A punch out of reach plays to its end with the same results as one that lands; only the
        // launched blow tells them apart.
        EXPECT_EQ(RunOut(v, &order), (std::vector<int32_t>{1, 2, 0, 3})) << distance;
        EXPECT_EQ(v->mpSprite->muwDesiredDirection, 4) << distance;
        ASSERT_EQ(Launched(), distance < 30.0f ? 1 : 0) << distance;
        if (distance < 30.0f) {
            KRSequenceElement* blow = FirstLaunched();
            EXPECT_EQ(blow->meCommand, KRcommandHit);
            EXPECT_EQ(blow->mpSubject, victim);
            EXPECT_EQ(blow->mpTarget, v) << "the puncher is the blow's source";
            EXPECT_EQ(blow->muwParameter1, 10);
            EXPECT_EQ(blow->muwParameter2, 50);
        }
    }
}

TEST_F(VillainOrders, OnlyADrunkIdleVillainStaggersASideStep) {
    OrderVillain* v = Villain(300, 300, {0});
    v->mpSprite->muwDirection = v->mpSprite->muwDesiredDirection = 0;
    // A fixed seed makes the run repeatable. The checks do not lean on one sequence of numbers,
    // though: at one tick in 41, some 73 staggers are due in 3000 ticks, so a drunk villain
    // without one is practically ruled out.
    std::srand(7);
    for (int tick = 0; tick < 3000; ++tick) v->Execute(nullptr);
    EXPECT_EQ(Launched(), 0) << "a sober villain never staggers";

    v->mubBloodAlcohol = 100;
    int ticks = 0;
    // Stops at the first stagger, which is why exactly one sequence is expected; the tick limit
    // only keeps a failure from looping forever.
    while (Launched() == 0 && ticks < 3000) {
        v->Execute(nullptr);
        ++ticks;
    }
    ASSERT_EQ(Launched(), 1) << "about one idle tick in 41 at 100";
    KRSequenceElement* step = FirstLaunched();
    EXPECT_EQ(step->meCommand, KRcommandMove);
    const QLGeoVector2D aside = step->mPoint - QLGeoPoint2D(300, 300);
    EXPECT_GT(aside.MaxNorm(), 4.0f);
    EXPECT_LE(aside.MaxNorm(), 10.0f);
    EXPECT_GT(std::abs(aside.x), 1.0f) << "facing 0, the stagger goes sideways";

    // An ordered idle does not stagger.
    mpManager->mlstSequences.Destroy();
    // The villain is still at 100 alcohol, so what differs is the order: idling without one would
    // bring about 48 staggers in 2000 ticks.
    KROrder idle;
    idle.meKind = 0;
    for (int tick = 0; tick < 2000; ++tick) v->Execute(&idle);
    EXPECT_EQ(Launched(), 0);
}

TEST_F(VillainOrders, TheTurnAndTheGunTakeTheirDirections) {
    OrderVillain* v = Villain(100, 100, {3, 133});
    KRSequenceElement* element = Command(v, 29);
    // 0x1B is 27 and comes out as direction 11, which is 27 - 16. The order's point is the
    // villain's own position, so the direction cannot have been taken from there.
    element->mulValue = 0x1B;
    auto* turn = new KROrder;
    turn->meKind = 214;
    turn->mPoint = QLGeoPoint2D(100, 100);
    element->InsertOrderAsLast(turn);
    EXPECT_EQ(RunOut(v, turn).back(), KRexecuteResultFinished);
    EXPECT_EQ(v->mpSprite->muwDirection, 11);
    EXPECT_EQ(v->mpSprite->muwDesiredDirection, 11);
    delete element;

    OrderVillain* gunner = Villain(100, 100, {67});
    KRElementObject gun;
    gun.mpSprite->SetPositionMap(QLGeoPoint2D(180, 120));
    gun.mpSprite->muwDirection = 6;
    gun.mpSprite->muwLevel = 1;
    gunner->mpGattling = &gun;
    KROrder take;
    take.meKind = 90;
    // Taking the gun is done in a single tick, without a walk: the villain is put on the gun's
    // point, 80 to the right and 20 down, and takes over its direction and level.
    EXPECT_EQ(RunOut(gunner, &take), std::vector<int32_t>{3});
    EXPECT_EQ(gunner->GetMapPoint(), QLGeoPoint2D(180, 120));
    EXPECT_EQ(gunner->mpSprite->muwDirection, 6);
    EXPECT_EQ(gunner->mpSprite->muwLevel, 1);
    EXPECT_EQ(gunner->GetPosture(), 13u);
    EXPECT_EQ(gunner->meIdleAnimation, 67u);
    gunner->mpGattling = nullptr;
}

TEST_F(VillainOrders, GoingDownALongLiftWaitCallsOutGoingUpItJustWaits) {
    KRSectorLift lift;
    // The lift is occupied and going up while the villain wants down, so each Execute in the long
    // loop below must answer that he is still waiting.
    lift.muwOccupants = 1;
    lift.mbGoingUp = 1;
    KRDoor down;
    down.mulKind = KRDoor::kLiftSecond;
    down.mpFirstSector = &mSector;
    OrderVillain* v = Villain(100, 100, {0});
    OrderVillain* listener = Villain(100, 160);
    KRSequenceElement* element = Command(v, 29);
    element->mpSector = &lift;
    element->mpDoor = &down;
    auto* wait = new KROrder;
    wait->meKind = 237;
    element->InsertOrderAsLast(wait);
    v->mbNewOrder = 1;
    // The list of forbidden remarks is static, so an entry left by another test could silence the
    // villain here.
    KRArtificialIntelligence::mlistForbiddenRemarks.Destroy();
    std::vector<int> remarks, calls;
    std::vector<uint32_t> said;
    // A remark said is heard out before the next tick.
    auto heard = [&](int tick) {
        if (v->mulCurrentRemark == KRArtificialIntelligence::kNoRemark) return;
        remarks.push_back(tick);
        said.push_back(v->mulCurrentRemark);
        // Ends the remark by hand, as no sound is played. Otherwise it would stay current, and
        // each later tick would be counted as a new remark.
        v->SoundIsFinished(static_cast<uint16_t>(v->mulCurrentRemark));
    };
    // Long enough for two rounds: the call comes at 50 and again 500 ticks later at 550, each with
    // its remark ten ticks before. A single round would not show the interval.
    for (int tick = 1; tick <= 560; ++tick) {
        ++mpEngine->mulTick;
        ASSERT_EQ(v->Execute(wait), KRexecuteResultRunning) << tick;
        v->mbNewOrder = 0;
        heard(tick);
        if (listener->mNoises.size() > calls.size()) calls.push_back(tick);
    }
    // The remark ten waits before each call.
    EXPECT_EQ(remarks, (std::vector<int>{40, 540}));
    EXPECT_EQ(said, (std::vector<uint32_t>{28, 28}));
    EXPECT_EQ(calls, (std::vector<int>{50, 550}));
    // The lift comes free: the villain takes it.
    lift.muwOccupants = 0;
    lift.mbGoingUp = 0;
    EXPECT_EQ(v->Execute(wait), KRexecuteResultFinished);
    // The count goes from 0 to 1 on the tick that ends the wait, so the place is taken at once and
    // a second villain would find the lift occupied.
    EXPECT_EQ(lift.muwOccupants, 1);

    // Going up a busy lift the villain waits without a word; elsewhere it is told so.
    KRDoor up;
    up.mulKind = KRDoor::kLiftFirst;
    up.mpFirstSector = &mSector;
    element->mpDoor = &up;
    lift.mbGoingDown = 1;
    said.clear();
    listener->mNoises.clear();
    // Starts the wait afresh. Sixty ticks reach past 40 and 50, where the villain waiting to go
    // down had already spoken and called, so silence here is down to the direction.
    v->mbNewOrder = 1;
    for (int tick = 0; tick < 60; ++tick) {
        ++mpEngine->mulTick;
        EXPECT_EQ(v->Execute(wait), KRexecuteResultRunning);
        v->mbNewOrder = 0;
        heard(tick);
    }
    EXPECT_TRUE(said.empty());
    EXPECT_TRUE(listener->mNoises.empty());
    KRSectorMotionArea elsewhere;
    // The door now begins in a sector the villain is not in, and that is answered at once,
    // although the lift is as busy as before.
    up.mpFirstSector = &elsewhere;
    EXPECT_EQ(v->Execute(wait), KRexecuteResultLiftElsewhere);
    delete element;
}

TEST_F(VillainOrders, ADyingMenaceLeaderWarnsEveryMemberAMemberOnlyTheLeader) {
    // The view radius is static and shared by all villains, so it is saved here and put back at
    // the end of the test.
    const uint16_t radius = KRArtificialIntelligence::muwStandardViewPolygonRadius;
    KRArtificialIntelligence::muwStandardViewPolygonRadius = 150;
    // The leader makes out a man with his hands up and, deciding, holds him
    // at gunpoint with the comrades about him. Each group stands apart.
    float y = 100;
    // The comrades stand 50 and 100 from the leader, within the radius of 150, while the next
    // group is 300 further down and cannot be drawn in.
    auto group = [this, &y]() {
        std::vector<OrderVillain*> g = {Villain(100, y), Villain(150, y), Villain(200, y)};
        auto* enemy = Make<PlacedCharacter>(KRelementTypePC);
        enemy->mpSprite->mpSector = &mSector;
        enemy->mpSprite->SetPositionMap(QLGeoPoint2D(100, y + 60));
        enemy->mpSprite->ComputePositionAll();
        enemy->mpSprite->mulAnimation = 211;
        // Set before the insertion, when the count equals the index he is about to get;
        // UpdateDetection below finds him by that index.
        enemy->mubListIndex = static_cast<uint8_t>(mpEngine->mlistPC.Count());
        mpEngine->mlistPC.InsertLast(enemy);
        for (OrderVillain* v : g) {
            v->mswLifePoints = 100;
            v->mubEnergy = 100;
            v->mView.muwMaxRadius = 1000;
        }
        // The order counts: the leader must be in the fight and have the man detected before the
        // timer stimulus makes him decide. That one Think moves the whole group to state 5 and
        // lists all three, himself included.
        g[0]->SetState(10, 168);
        g[0]->UpdateDetection(enemy->mubListIndex, 2);
        g[0]->LaunchTimer(1);
        KRStimulus timer(8);
        g[0]->Think(timer);
        for (OrderVillain* v : g) {
            EXPECT_EQ(v->mulAIState, 5u);
            EXPECT_EQ(v->mpMenacerLeader, g[0]);
        }
        EXPECT_EQ(g[0]->mlistUs.Count(), 3);
        y += 300;
        return g;
    };
    // How often each was told the menace is off.
    auto warned = [](const std::vector<OrderVillain*>& g) {
        std::vector<int> told;
        for (OrderVillain* v : g)
            told.push_back(static_cast<int>(
                std::count(v->mThought.begin(), v->mThought.end(), KRArtificialMalignity::kMenaceCancelled)));
        return told;
    };
    std::vector<OrderVillain*> g = group();
    // The dying leader tells the two others but not himself, and his own list is still the one
    // GetUsList returns afterwards.
    g[0]->Kill();
    EXPECT_EQ(warned(g), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(g[0]->GetUsList(), &g[0]->mlistUs);

    g = group();
    g[1]->Kill();
    // Only the leader is told; he calls the menace off for the members, so
    // each hears of it once, from him.
    EXPECT_EQ(warned(g), (std::vector<int>{1, 1, 1}));

    // Not menacing: nobody; a leader gone from the level: nobody, and no crash.
    g = group();
    // Only the state field is written, so mpMenacerLeader still names the leader. That he is not
    // told shows that Kill goes by the state and not by the pointer alone.
    g[1]->mulAIState = 2;
    g[1]->Kill();
    EXPECT_EQ(warned(g), (std::vector<int>{0, 0, 0}));
    g = group();
    // He is only unlisted, not deleted, and the member still points at him. The engine's list
    // therefore decides whether a leader can be told, and he is put back after the check.
    mpEngine->marrayElements.Delete(mpEngine->marrayElements.Find(g[0]));
    g[1]->Kill();
    EXPECT_EQ(warned(g), (std::vector<int>{0, 0, 0}));
    mpEngine->marrayElements.InsertLast(g[0]);
    // The running elements are cleared first, because the loop walks the very list that Destroy
    // then empties.
    for (KRElementActorPC* character : mpEngine->mlistPC) character->mpRunningElement = nullptr;
    mpEngine->mlistPC.Destroy();
    KRArtificialIntelligence::muwStandardViewPolygonRadius = radius;
}

}  // namespace
