// The villain in battle: who goes on his them list, which enemy he picks,
// what a shot costs him and where it goes, and the fight's first and
// later shots.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "VillainBattleTestSupport.h"

namespace {

class KRArtificialMalignityBattleTest : public VillainBattleTest {
protected:
    // The villain on duty makes the element out and starts shooting at it.
    void Targets(TestVillain* v, KRElement* element) {
        v->mulAwareness = 4;
        MakesOut(v, element);
        ASSERT_EQ(v->mpCounterpart, element);
    }
    // The shooting's start runs out: the villain looks the fight over.
    static void TakesOverview(TestVillain* v) {
        v->SetState(10, 151);
        Expire(v);
        ASSERT_EQ(v->mulSubstate, 167u);
    }
    static std::vector<KRElement*> Them(const TestVillain* v) {
        return std::vector<KRElement*>(v->mlistThem.begin(), v->mlistThem.end());
    }
};

TEST_F(KRArtificialMalignityBattleTest, TheOverviewHoldsEveryDetectedEnemyAbleToFightOnceAndTheScarecrowUntilMadeOut) {
    TestVillain* v = Guard(100, 100);
    PlacedCharacter* able = Character(200, 100);
    PlacedCharacter* killed = Character(210, 100);
    PlacedCharacter* menaced = Character(220, 100);
    PlacedCharacter* unseen = Character(230, 100);
    Thing* scarecrow = ObjectAt(300, 300);
    KRArtificialIntelligence::mpTheScareCrow = scarecrow;
    menaced->mbMenaced = 1;
    (void)unseen;
    // The detection pass makes out all but one; the scarecrow takes the
    // index past the characters.
    auto seen = {static_cast<KRElement*>(able), static_cast<KRElement*>(killed), static_cast<KRElement*>(menaced),
                 static_cast<KRElement*>(scarecrow)};
    for (KRElement* element : seen) MakesOut(v, element);
    ASSERT_EQ(v->DetectionOf(4), 2);

    TakesOverview(v);
    EXPECT_EQ(Them(v), (std::vector<KRElement*>{able, killed, scarecrow}));
    // Killed since, he is left out of the rebuilt list.
    killed->mpSprite->mulPosture = 14;
    TakesOverview(v);
    EXPECT_EQ(Them(v), (std::vector<KRElement*>{able, scarecrow}));
    TakesOverview(v);
    EXPECT_EQ(Them(v), (std::vector<KRElement*>{able, scarecrow}));
    // Made out, the scarecrow is no enemy any more.
    Think(v, 22);
    ASSERT_EQ(v->muwSuspectLevels[2], 8192u);
    TakesOverview(v);
    EXPECT_EQ(Them(v), (std::vector<KRElement*>{able}));

    // The gun's overview, when a burst is done, takes the characters only,
    // even while the scarecrow is not made out.
    TestVillain* gunner = Guard(100, 300);
    for (KRElement* element : seen) MakesOut(gunner, element);
    MansGun(gunner, 181);
    Think(gunner, 6);
    EXPECT_EQ(Them(gunner), (std::vector<KRElement*>{able}));
    EXPECT_EQ(gunner->mulSubstate, 180u);
}

// The overview asked for by the shooting's start (menace allowed), by the
// listener's timer (not allowed) and by the surrender's timer (state 9
// kept), each with the target he made out or without one.
TEST_F(KRArtificialMalignityBattleTest, TheOverviewsStateConeAndTimerFollowMenaceAndSurrenderWithOrWithoutATarget) {
    struct Case {
        KRaIState fromState;
        KRsubstate from;
        bool target;
        bool menace;
        KRaIState state;
        KRsubstate substate;
        int32_t cone;
        uint32_t timer;
    };
    for (const Case& c : {Case{10, 151, true, true, 10, 167, 4, 6}, Case{10, 171, true, false, 10, 167, 3, 18},
                          Case{10, 171, false, false, 10, 167, 3, 18}, Case{9, 216, true, true, 9, 217, 4, 6},
                          Case{9, 216, false, true, 9, 217, 4, 6}}) {
        const auto at = testing::Message() << c.from << (c.target ? "" : " no target");
        TestVillain* v = Guard(100, 100);
        v->muwDutyTaskPriority = 7;
        if (c.target) Targets(v, Character(100, 300));
        v->SetState(c.fromState, c.from);
        v->muwTaskPriority = 30;
        v->mbAtGoodPosition = 1;
        v->mView.mTargetPoint = QLGeoPoint2D(-1, -1);
        Expire(v);
        EXPECT_EQ(v->mulAIState, c.state) << at;
        EXPECT_EQ(v->mulSubstate, c.substate) << at;
        EXPECT_EQ(v->mslViewConeType, c.cone) << at;
        EXPECT_EQ(Timer(v), c.timer) << at;
        EXPECT_EQ(v->mbMenaceAllowed, c.menace ? 1 : 0) << at;
        EXPECT_EQ(v->muwTaskPriority, 7) << at;
        EXPECT_EQ(v->mbAtGoodPosition, 0) << at;
        // Without a target the look is skipped; with one he turns to it.
        EXPECT_EQ(v->mView.mTargetPoint.x == -1.0f, !c.target) << at;
        mpEngine->mlistPC.Destroy();
    }
}

// The target each decision picks is one of the three nearest enemies he
// made out, whatever the tactic.
TEST_F(KRArtificialMalignityBattleTest, GetNearRandomEnemyChoosesOnlyAmongTheThreeNearest) {
    TestVillain* v = Guard(100, 100);
    v->mswLifePoints = 100;
    v->mubEnergy = 100;
    v->mubCourage = 50;
    v->mubCartridgesLeft = 100;
    // In list order: 50, 20, 80, 30, 50 again (as far as the third, later), 100.
    std::vector<PlacedCharacter*> enemies;
    for (float dx : {50.0f, 20.0f, 80.0f, 30.0f, -50.0f, 100.0f}) {
        enemies.push_back(Character(100 + dx, 100));
        enemies.back()->mswLifePoints = 100;
    }
    v->SetState(10, 168);
    for (PlacedCharacter* enemy : enemies) MakesOut(v, enemy);
    ASSERT_EQ(v->mlistThem.Count(), 6);
    std::set<KRElement*> chosen;
    for (int i = 0; i < 60; ++i) {
        v->SetState(10, 168);
        Expire(v);
        chosen.insert(v->mpCounterpart);
    }
    EXPECT_EQ(chosen, (std::set<KRElement*>{enemies[1], enemies[3], enemies[0]}));
}

// The gunner fires only at an enemy within his gun's arc, whichever he
// made out, and stands down once none is left in it.
TEST_F(KRArtificialMalignityBattleTest, TheGunsArcLimitsTheEnemiesItCanBeTurnedTo) {
    TestVillain* v = Guard(100, 100);
    v->mulAwareness = 4;
    PlacedCharacter* east = Character(200, 100);
    PlacedCharacter* west = Character(0, 100);
    Thing* gun = MansGun(v);
    gun->muwCount = 1000;
    const auto eastward = static_cast<uint16_t>(QLGeoVector2D(1, 0).GetSector0to15(1.0f));
    gun->muwArcStart = eastward;
    gun->muwArcEnd = eastward;
    for (PlacedCharacter* enemy : {east, west}) MakesOut(v, enemy);
    ASSERT_EQ(v->mlistThem.Count(), 2);
    for (int i = 0; i < 10; ++i) {
        v->SetState(10, 180);
        Expire(v);
        ASSERT_EQ(v->mulSubstate, 181u);
        EXPECT_EQ(v->mpCounterpart, east);
    }
    gun->muwArcStart = gun->muwArcEnd = static_cast<uint16_t>((eastward + 4) & 15);
    v->SetState(10, 180);
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 182u);
    EXPECT_EQ(v->mpCounterpart, nullptr);
}

TEST_F(KRArtificialMalignityBattleTest, AlcoholZeroNeverAimsOffAndAHundredAimsThirtyOffInOneOfSixteenDirections) {
    TestVillain* v = Guard(100, 100);
    PlacedCharacter* target = Character(300, 200);
    v->mubCartridgesLeft = 100;
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(v->ShootAt(target, 1));
    std::vector<KRSequenceElement*> shots = Launched(v);
    ASSERT_EQ(shots.size(), 40u);
    for (KRSequenceElement* shot : shots) {
        EXPECT_EQ(shot->meCommand, 50u);
        EXPECT_EQ(shot->mpTarget, target);
    }
    EXPECT_EQ(v->mubCartridgesLeft, 60);

    v->mubBloodAlcohol = 100;
    for (int i = 0; i < 100; ++i) v->ShootAt(target, 4);  // one shot whatever the count
    shots = Launched(v);
    ASSERT_EQ(shots.size(), 140u);
    std::set<int> directions;
    for (size_t i = 40; i < shots.size(); ++i) {
        EXPECT_EQ(shots[i]->mpTarget, nullptr);
        const QLGeoVector2D off = shots[i]->mPoint - QLGeoPoint2D(300, 200);
        EXPECT_NEAR(std::sqrt(off.x * off.x + off.y * off.y), 30.0f, 0.01f);
        int found = -1;
        for (uint8_t s = 0; s < 16; ++s) {
            QLGeoVector2D unit;
            unit.SetSector0to15(s, 0.57357645f);
            unit.Normalize();
            if (std::fabs(unit.x * 30 - off.x) < 0.01f && std::fabs(unit.y * 30 - off.y) < 0.01f) found = s;
        }
        EXPECT_GE(found, 0) << "(" << off.x << ", " << off.y << ")";
        directions.insert(found);
    }
    EXPECT_GT(directions.size(), 8u);
    EXPECT_EQ(v->mubCartridgesLeft, -40);
}

TEST_F(KRArtificialMalignityBattleTest, AtAGatlingThreeToFifteenShotsAndNoCartridgeLostElseOneCartridgeACall) {
    TestVillain* v = Guard(100, 100);
    Thing* scarecrow = ObjectAt(300, 100);
    v->mubCartridgesLeft = 6;
    v->ShootAt(scarecrow, 2);
    EXPECT_EQ(LaunchedCommands(v), (std::vector<uint32_t>{50, 50}));
    EXPECT_EQ(v->mubCartridgesLeft, 5);

    MansGun(v);
    std::set<size_t> bursts;
    size_t before = Launched(v).size();
    for (int i = 0; i < 200; ++i) {
        v->ShootAt(scarecrow, 1);
        const size_t now = Launched(v).size();
        bursts.insert(now - before);
        before = now;
    }
    // A uniform draw from 3 up to, not including, 15.
    EXPECT_EQ(*bursts.begin(), 3u);
    EXPECT_EQ(*bursts.rbegin(), 14u);
    EXPECT_EQ(v->mubCartridgesLeft, 5);
    // Out of a firing substate the gun is not fired.
    v->mulSubstate = 167;
    v->ShootAt(scarecrow, 1);
    EXPECT_EQ(Launched(v).size(), before + 1);
    EXPECT_EQ(v->mubCartridgesLeft, 4);
}

TEST_F(KRArtificialMalignityBattleTest, AShotLowersStressToNoLessThanTheAggressivenessAndTiresInSinglePrecision) {
    struct Case {
        uint8_t stress, aggressiveness, stressAfter, tiredness, fitness, tirednessAfter;
    };
    for (const Case& c : {Case{50, 10, 45, 0, 80, 0}, Case{3, 0, 3, 0, 0, 5}, Case{7, 5, 5, 98, 0, 100},
                          Case{20, 30, 30, 0, 100, 0}, Case{5, 0, 0, 40, 50, 42}}) {
        TestVillain* v = Guard(100, 100);
        PlacedCharacter* target = Character(300, 100);
        v->mubStress = c.stress;
        v->mubAggressiveness = c.aggressiveness;
        v->mubTiredness = c.tiredness;
        v->mubFitness = c.fitness;
        v->ShootAt(target, 1);
        EXPECT_EQ(v->mubStress, c.stressAfter) << int(c.stress) << " / " << int(c.aggressiveness);
        EXPECT_EQ(v->mubTiredness, c.tirednessAfter) << int(c.tiredness) << " at fitness " << int(c.fitness);
    }
}

// Firing at a disturbance (154), the next step is a first shot at the
// target: only at one alive and still in sight, else a new overview.
TEST_F(KRArtificialMalignityBattleTest, TheFirstShotNeedsALivingPerceivedTargetElseAnOverview) {
    enum Target { kDead, kUnseen, kSeen };
    for (Target t : {kDead, kUnseen, kSeen}) {
        TestVillain* v = Guard(100, 100);
        v->mubCartridgesLeft = 6;
        PlacedCharacter* target = Character(300, 100);
        Targets(v, target);
        if (t == kUnseen) v->UpdateDetection(static_cast<uint8_t>(target->GetListIndex()), 0);
        if (t == kDead) target->mpSprite->mulPosture = 14;
        v->SetState(10, 154);
        v->mslApproachDistance = 40;
        v->mbApproachForced = 1;
        const size_t before = LaunchedCommands(v).size();
        Think(v, KRArtificialMalignity::kActionDone);
        EXPECT_EQ(v->mslApproachDistance, 0) << t;
        EXPECT_EQ(v->mbApproachForced, 0) << t;
        std::vector<uint32_t> fired = LaunchedCommands(v);
        fired.erase(fired.begin(), fired.begin() + static_cast<long>(before));
        if (t != kSeen) {
            EXPECT_EQ(v->mulSubstate, 167u) << t;
            EXPECT_TRUE(fired.empty()) << t;
        } else {
            EXPECT_EQ(v->mulAIState, 10u);
            EXPECT_EQ(v->mulSubstate, 154u);
            EXPECT_EQ(v->mulCurrentRemark, KRArtificialMalignity::kIHaveWarnedYou);
            EXPECT_EQ(v->mslViewConeType, 11);
            EXPECT_EQ(fired, std::vector<uint32_t>{50});
            EXPECT_EQ(Timer(v), 20u);
        }
        mpEngine->mlistPC.Destroy();
    }
}

// Done with a move, the fighter fires on while the target can be fought
// and cartridges last, else he looks the fight over.
TEST_F(KRArtificialMalignityBattleTest, LaterShotsGoOnWhileTheTargetCanBeFoughtAndCartridgesLast) {
    struct Case {
        int8_t cartridges;
        bool menaced, seen, goesOn;
    };
    for (const Case& c : {Case{3, false, true, true}, Case{0, false, true, false}, Case{3, true, true, false},
                          Case{3, false, false, false}}) {
        const auto at = testing::Message() << int(c.cartridges) << (c.menaced ? " menaced" : "") << (c.seen ? "" : " unseen");
        TestVillain* v = Guard(100, 100);
        PlacedCharacter* target = Character(300, 100);
        Targets(v, target);
        if (!c.seen) v->UpdateDetection(static_cast<uint8_t>(target->GetListIndex()), 0);
        target->mbMenaced = c.menaced ? 1 : 0;
        v->SetState(10, 159);
        v->mubCartridgesLeft = c.cartridges;
        const size_t before = Launched(v).size();
        Think(v, KRArtificialMalignity::kActionDone);
        EXPECT_EQ(v->mulSubstate, c.goesOn ? 152u : 167u) << at;
        EXPECT_EQ(Launched(v).size() - before, c.goesOn ? 1u : 0u) << at;
        EXPECT_EQ(v->mubCartridgesLeft, c.goesOn ? c.cartridges - 1 : c.cartridges) << at;
        mpEngine->mlistPC.Destroy();
    }
}

TEST_F(KRArtificialMalignityBattleTest, DeleteFromThemListTakesOutOnlyThatEnemy) {
    TestVillain* v = Guard(100, 100);
    Thing* a = ObjectAt(200, 100);
    Thing* b = ObjectAt(300, 100);
    v->mlistThem.InsertLast(a);
    v->mlistThem.InsertLast(b);
    v->DeleteFromThemList(ObjectAt(400, 100));
    v->DeleteFromThemList(a);
    EXPECT_EQ(Them(v), std::vector<KRElement*>{b});
}

// Pellam's scarecrow identified by a guard who knows intruders are about:
// through Think he watches it, takes his overview, decides and fires his
// burst at it, and fires on at every timer; once he makes it out (kind
// 22) it leaves his list and he fires no more.
TEST_F(KRArtificialMalignityBattleTest, AGuardFightsTheScarecrowThroughThinkUntilHeMakesItOut) {
    TestVillain* v = Guard(100, 100);
    Thing* scarecrow = ObjectAt(400, 100);
    KRArtificialIntelligence::mpTheScareCrow = scarecrow;
    v->mulAwareness = 4;
    v->mswLifePoints = 100;
    v->mubEnergy = 100;
    v->mubInitialHealth = 100;
    v->mubCourage = 60;
    v->mubIQ = 50;
    v->mubHobby = 100;  // never leaves his place to pursue
    v->mubCartridgesLeft = 6;
    v->mView.muwMaxRadius = 1000;
    v->DetectionOf(0) = 0;  // no character: the scarecrow takes index 0
    // The detection pass makes it out as an enemy: seen, then identified.
    v->UpdateDetection(0, 2);
    ASSERT_EQ(v->mpCounterpart, scarecrow);
    EXPECT_EQ(v->mulAIState, 10u);
    EXPECT_EQ(v->mulSubstate, 151u);
    // His shots: command 50 at the scarecrow's point.
    auto shots = [&] {
        std::vector<QLGeoPoint2D> at;
        for (KRSequenceElement* element : Launched(v))
            if (element->meCommand == 50) at.push_back(element->mPoint);
        return at;
    };
    std::vector<uint32_t> path;
    for (int i = 0; i < 20 && v->mulAIState == 10 && (shots().size() < 3 || v->mulSubstate != 152); ++i) {
        path.push_back(v->mulSubstate);
        Expire(v);
    }
    ASSERT_GE(shots().size(), 3u) << testing::PrintToString(path);
    ASSERT_EQ(v->mulSubstate, 152u) << testing::PrintToString(path);
    EXPECT_EQ(v->mpCounterpart, scarecrow);
    for (const QLGeoPoint2D& at : shots()) EXPECT_EQ(at.x, 400.0f) << "at the scarecrow";
    // He makes it out: no enemy left, he says it was a trick and fires no more.
    Think(v, 22);
    EXPECT_EQ(v->muwSuspectLevels[2], 8192u);
    EXPECT_TRUE(v->mlistThem.IsEmpty());
    EXPECT_EQ(v->mulSubstate, 167u) << "a new overview";
    const size_t fired = shots().size();
    for (int i = 0; i < 8 && v->mulAIState == 10; ++i) Expire(v);
    EXPECT_EQ(shots().size(), fired);

    // One closing in on it (160) when he made it out fires no more at it
    // either: the timer's fight takes a new overview.
    TestVillain* w = Guard(100, 300);
    KRArtificialIntelligence::mpTheScareCrow = scarecrow;  // a new brain forgets it
    w->mubCartridgesLeft = 6;
    Targets(w, scarecrow);
    w->SetState(10, 160);
    Think(w, 22);
    ASSERT_EQ(w->muwSuspectLevels[2], 8192u);
    Expire(w);
    for (uint32_t command : LaunchedCommands(w)) EXPECT_NE(command, 50u);
    EXPECT_EQ(w->mulSubstate, 167u);
}

}  // namespace
