// The villain brain's life: stress, tiredness and curiosity with their
// caps, the state change's clean-ups (the captor told, the siesta point,
// the caller, the horse, the helpers, the tactic, the Gatling gun, the
// seek point and the cover point kept or left), the Gatling test, and what the brain owns.
#include <gtest/gtest.h>

#include "VillainDutyTestSupport.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/spatial/KRHidePoint.h"
#include "game/spatial/KRSiestaPoint.h"
#include "engine/QLDrawManager.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRSeekPoint.h"

namespace {

using Gun = Placed<KRElementObject>;

class KRArtificialMalignityTest : public VillainDutyTest {
protected:
    void SetUp() override {
        VillainDutyTest::SetUp();
        muwRadius = KRArtificialIntelligence::muwStandardViewPolygonRadius;
    }
    void TearDown() override {
        KRArtificialIntelligence::muwStandardViewPolygonRadius = muwRadius;
        VillainDutyTest::TearDown();
    }
    // A Gatling gun at the point, at rest and shown, in the villain's sector.
    Gun* GunAt(float x, float y) {
        auto* gun = Make<Gun>(KRelementTypeObject);
        gun->SetObjectType(KRElementObject::kTypeGatling);
        gun->meAnimation = 0;
        gun->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        gun->mpSprite->mpSector = &mSector;
        gun->mpSprite->ComputePositionAll();
        return gun;
    }
    uint16_t muwRadius = 0;
};

TEST_F(KRArtificialMalignityTest, StressTirednessAndCuriosityStopAtTheirCaps) {
    TestVillain* v = At(100, 100);
    struct StressCase {
        uint8_t before, amount, after;
    };
    for (const StressCase& c : {StressCase{50, 60, 100}, StressCase{100, 200, 100}, StressCase{37, 0, 37}}) {
        v->mubStress = c.before;
        v->Stress(c.amount);
        EXPECT_EQ(v->mubStress, c.after) << int(c.before) << " + " << int(c.amount);
    }
    v->mubTiredness = 20;
    v->mubFitness = 100;
    v->Tire(10);
    EXPECT_EQ(v->mubTiredness, 20);
    v->mubFitness = 0;
    v->Tire(10);
    EXPECT_EQ(v->mubTiredness, 30);
    v->mubTiredness = 95;
    v->Tire(10);
    EXPECT_EQ(v->mubTiredness, 100);

    v->MakeCurious(1);
    EXPECT_EQ(v->marrCuriosity[1], 50);
    v->MakeCurious(1);
    EXPECT_EQ(v->marrCuriosity[1], 50);
    for (int i = 0; i < 5; ++i) v->MakeCurious(0);
    EXPECT_EQ(v->marrCuriosity[0], 40);
    v->MakeCurious(8);  // no such kind
    for (int i = 0; i < 8; ++i) EXPECT_LE(v->marrCuriosity[i], 50);
}

TEST_F(KRArtificialMalignityTest, ANewBrainIsOnDutyAwareAndWithoutAGun) {
    TestVillain* v = At(100, 100);
    EXPECT_EQ(v->mulAIState, 2u);
    EXPECT_EQ(v->mulAwareness, 4u);
    EXPECT_EQ(v->mpGattlingServed, nullptr);
    EXPECT_EQ(v->mpFirearm, nullptr);
    EXPECT_EQ(v->mulType, uint32_t(KRelementTypeVillain));
    EXPECT_EQ(v->mubCartridgesLeft, 6);
    EXPECT_EQ(v->muwMinimapColour1, QLDrawManager::CreateColor(255, 0, 0));
}

// A captive and his captor as the level starts them, paired by the AI's
// start; the captive's timer runs out and he leaves his surrender.
TEST_F(KRArtificialMalignityTest, LeavingSurrenderFreesTheCaptorOnce) {
    Walls({});
    KRArtificialIntelligence::muwStandardViewPolygonRadius = 200;  // they see each other
    enum class Captor { Menacing, Civilian, Gone };
    for (Captor c : {Captor::Menacing, Captor::Civilian, Captor::Gone}) {
        SCOPED_TRACE(static_cast<int>(c));
        TestVillain* captive = At(100, 100);
        TestVillain* captor = At(130, 100);
        captive->mslInitialAction = 22;
        captor->mslInitialAction = 27;
        KRArtificialIntelligence::InitAI();
        ASSERT_EQ(captive->mulAIState, 9u);
        ASSERT_EQ(captor->mulAIState, 5u);
        ASSERT_EQ(captive->mpCounterpart, captor);
        ASSERT_EQ(captor->mpCounterpart, captive);
        // A civilian captor is told as a villain is; one gone from the engine is passed over.
        if (c == Captor::Civilian) captor->mulType = KRelementTypeCivilian;
        if (c == Captor::Gone) mpEngine->marrayElements.Delete(mpEngine->marrayElements.Find(captor));

        // His timer: he weighs the fight (still surrendering), then decides.
        Expire(captive);
        ASSERT_EQ(captive->mulSubstate, 217u);
        EXPECT_TRUE(captor->mThought.empty()) << "not while he stays surrendered";
        Expire(captive);
        EXPECT_NE(captive->mulAIState, 9u);
        EXPECT_EQ(std::count(captor->mThought.begin(), captor->mThought.end(), 18u), c == Captor::Gone ? 0 : 1);

        // Both out of the way of the next case.
        if (mpEngine->marrayElements.Find(captor) < 0) mpEngine->marrayElements.InsertLast(captor);
        captor->mulType = KRelementTypeVillain;
        for (TestVillain* v : {captive, captor}) {
            v->mslInitialAction = 0;
            v->mpSprite->SetPositionMap(QLGeoPoint2D(900, 900));
        }
    }
}

TEST_F(KRArtificialMalignityTest, AGunnerKeepsHisGunOnlyInTheGunSubstates) {
    struct Case {
        KRsubstate substate;
        bool keeps;
        bool clearsCollision;
    };
    for (const Case& c : {Case{223, true, false}, Case{218, true, false}, Case{2, false, true}, Case{133, false, false}}) {
        TestVillain* v = At(100, 100);
        GiveRow(v, 68);
        Gun* gun = GunAt(110, 100);
        v->mpGattlingServed = gun;
        gun->mpHolder = v;
        v->SetState(10, c.substate);
        EXPECT_EQ(v->mpGattlingServed != nullptr, c.keeps) << c.substate;
        EXPECT_EQ(gun->mpHolder != nullptr, c.keeps) << c.substate;
        if (!c.keeps) { EXPECT_EQ(gun->mpPreviousHolder, v); }
        EXPECT_EQ(v->mbBodyBlocksDoor != 0, c.clearsCollision) << c.substate;
    }
}

TEST_F(KRArtificialMalignityTest, AGunCountsWithinTwentyAtRestAndForASpriteThatCanManIt) {
    TestVillain* v = At(100, 100);
    Gun* gun = GunAt(119.9f, 90);
    v->mpGattlingServed = gun;
    EXPECT_FALSE(v->OwnsGattling());  // no Gatling row
    GiveRow(v, 68);
    EXPECT_TRUE(v->OwnsGattling());
    gun->mpSprite->SetPositionMap(QLGeoPoint2D(120, 90));
    EXPECT_FALSE(v->OwnsGattling());
    gun->mpSprite->SetPositionMap(QLGeoPoint2D(100, 80.1f));
    EXPECT_TRUE(v->OwnsGattling());
    gun->meAnimation = 3;
    EXPECT_FALSE(v->OwnsGattling());
    v->mpGattlingServed = nullptr;
    EXPECT_FALSE(v->OwnsGattling());
}

TEST_F(KRArtificialMalignityTest, DeletingAVillainDeletesItsOwnSeekPointsAndTrail) {
    // Not the engine's: deleted here, and the leak check sees the rest.
    auto* v = new TestVillain;
    v->mpOwnSeekPointA = new KRSeekPoint;
    v->mpOwnSeekPointB = new KRSeekPoint;
    v->mlistTrail.InsertLast(new KRposition{1, 2, nullptr, 0});
    v->mlistTrail.InsertLast(new KRposition{3, 4, nullptr, 0});
    auto* known = new KRSeekPoint;
    v->mlistSeekPoints.InsertLast(known);
    delete v;
    delete known;  // only listed, never owned
    SUCCEED();
}

// Each clean-up of the state change, reached by a stimulus that changes the
// state: what the villain leaves is freed, what the new substate keeps is
// kept.
TEST_F(KRArtificialMalignityTest, TheStateChangeFreesWhatTheVillainLeavesAndKeepsWhatHeGoesOnWith) {
    // Asleep at a siesta point, a bullet wakes him: the point is free.
    {
        TestVillain* v = Guard(100, 100);
        KRSiestaPoint siesta;
        siesta.mubOccupied = 1;
        v->mpSiestaPoint = &siesta;
        v->SetState(0, 0);
        Think(v, 32);
        EXPECT_EQ(v->mulAIState, 4u);
        EXPECT_EQ(siesta.mubOccupied, 0);
        EXPECT_EQ(v->mpSiestaPoint, nullptr);
    }
    // Called (35), on his way to the caller (36) he is still waited for;
    // sent back to duty he is not.
    {
        TestVillain* caller = Guard(100, 100);
        caller->SetState(6, 215);
        TestVillain* comrade = Guard(300, 100);
        comrade->SetState(3, 35);
        comrade->mpAlertedBy = caller;
        caller->mlistAlerted.InsertLast(comrade);
        caller->mlistAlerted.InsertLast(Guard(500, 100));
        Expire(comrade);
        EXPECT_EQ(comrade->mulSubstate, 36u);
        EXPECT_GE(caller->mlistAlerted.Find(comrade), 0) << "on his way";
        Think(comrade, 42);
        EXPECT_EQ(comrade->mulAIState, 2u);
        EXPECT_LT(caller->mlistAlerted.Find(comrade), 0) << "no longer waited for";
    }
    // Walking to the horse handed to him (68), sent back to duty on foot:
    // the horse's claim is his no more; mounted, he keeps it.
    for (bool mounted : {false, true}) {
        TestVillain* v = Guard(100, 100);
        auto* horse = Make<Placed<KRElementActorHorse>>(KRelementTypeHorse);
        horse->mpSprite->SetPositionMap(QLGeoPoint2D(200, 100));
        horse->mpSprite->mpSector = &mSector;
        v->SetState(3, 14);
        Think(v, 45, horse);
        ASSERT_EQ(v->mulSubstate, 68u);
        ASSERT_EQ(horse->mpClaimedBy, v);
        if (mounted) v->mpHorse = horse;
        Think(v, 42);
        EXPECT_EQ(horse->mpClaimedBy, mounted ? v : nullptr) << mounted;
        EXPECT_EQ(v->mpKeptActor, mounted ? horse : nullptr) << mounted;
        v->mpHorse = nullptr;
    }
    // Looking for help with comrades listed, gone berserk: the list is
    // emptied, and a tactic ordered, and the cover point of one in cover.
    {
        TestVillain* v = Guard(100, 100);
        v->SetState(6, 208);
        v->mlistHelpers.InsertLast(Guard(200, 100));
        Think(v, 26);
        EXPECT_EQ(v->mulAIState, 11u);
        EXPECT_TRUE(v->mlistHelpers.IsEmpty());
    }
    for (uint8_t reset : {1, 0}) {
        TestVillain* v = Guard(100, 100);
        KRHidePoint hide;
        hide.mbOccupied = 1;
        v->SetState(10, 162);
        v->mpCoverPoint = &hide;
        v->mbResetTactic = reset;
        v->mulTactic = 4;
        // The timer in cover keeps him in the fight and in cover.
        v->mpCounterpart = Character(400, 100);
        Expire(v);
        EXPECT_EQ(v->mulAIState, 10u);
        EXPECT_TRUE(v->IsInCover()) << v->mulSubstate;
        EXPECT_EQ(v->mulTactic, 4u);
        EXPECT_EQ(hide.mbOccupied, 1);
        Think(v, 26);
        EXPECT_EQ(v->mulTactic, reset != 0 ? 0u : 4u) << int(reset);
        EXPECT_EQ(hide.mbOccupied, 0);
        EXPECT_EQ(v->mpCoverPoint, nullptr);
        mpEngine->mlistPC.Destroy();
    }
    // At a seek point (70) taking his look directions (78) he keeps it; sent
    // back to duty he frees it.
    {
        TestVillain* v = Guard(100, 100);
        KRSeekPoint point;
        point.mPosition = KRposition{100, 100, &mSector, 0};
        point.mubState = 1;
        for (uint16_t direction : {0, 4, 12}) point.marrayDirections.InsertLast(direction);
        v->mpSprite->muwDirection = 0;
        v->SetState(3, 70);
        v->mpCurrentSeekPoint = &point;
        Think(v, 4);
        EXPECT_EQ(v->mulSubstate, 78u);
        EXPECT_EQ(v->mpCurrentSeekPoint, &point);
        EXPECT_EQ(point.mubState, 1);
        Think(v, 20);
        EXPECT_EQ(v->mulAIState, 2u);
        EXPECT_EQ(point.mubState, 0);
        EXPECT_EQ(v->mpCurrentSeekPoint, nullptr);
    }
}

}  // namespace
