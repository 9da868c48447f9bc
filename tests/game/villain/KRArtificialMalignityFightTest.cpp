// The villain in the fight: the firing step and its moves between bursts,
// the cover loop, the shared reactions, and a target gone missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "VillainBattleTestSupport.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/objects/KRFirearm.h"
#include "game/spatial/KRHotCorner.h"

namespace {

class KRArtificialMalignityFightTest : public VillainBattleTest {
protected:
    void SetUp() override {
        VillainBattleTest::SetUp();
        mFirearm.muwMagazineSize = 6;
    }
    // A villain at (100, 100) fighting in the substate: his target detected
    // and in range, unhurt (more health than he started with), standing at
    // a good position with a six-shot firearm.
    TestVillain* Fighting(KRsubstate substate, PlacedCharacter* target) {
        TestVillain* v = Guard(100, 100);
        // Made out in the fight, the target is known without a glance.
        v->SetState(10, 152);
        if (target != nullptr) MakesOut(v, target);
        v->mulAIState = 10;
        v->mulSubstate = substate;
        v->mpCounterpart = target;
        v->mpFirearm = &mFirearm;
        v->mubCartridgesLeft = 6;
        v->mubInitialHealth = 100;
        v->mbBattleFlag = 1;
        v->mbAtGoodPosition = 1;
        return v;
    }
    // The villain hears the character's noise at the point: the noise
    // names its maker by his place among the characters.
    static void HearsFrom(TestVillain* v, KRElement* character, KRposition at) {
        KRStimulus noise(3, KRStimulus::kNoise);
        noise.mnoise.mulType = 1;
        noise.mnoise.muwVolume = 100;
        noise.mnoise.mposition = at;
        noise.mnoise.muwSourceIndex = character->GetListIndex();
        v->Think(noise);
    }
    static bool Has(const std::vector<uint32_t>& commands, uint32_t command) {
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    KRFirearm mFirearm;
};

TEST_F(KRArtificialMalignityFightTest, BetweenBurstsHeApproachesBacksAwayOrStrafesByTheStep) {
    struct Case {
        const char* name;
        float targetX;
        int32_t approach;
        bool forced;
        uint16_t flags;
        KRsubstate substate;
        float dx;  // the walk's displacement along x; the strafe's goes along y
    };
    const std::vector<Case> cases = {
        // n = 41, s = min(41 - 60, 0) = -19: he backs away.
        {"too near", 140, 0, false, 22, 156, 40.0f * -19.0f / 41.0f},
        // n = 60, s = 0: he keeps his place.
        {"at the kept distance", 159, 0, false, 20, 156, 0.0f},
        // A step of 50 or more runs.
        {"far, eager", 300, 100, false, 21, 156, 200.0f * 100.0f / 201.0f},
        {"far, cautious", 200, 30, false, 20, 156, 100.0f * 30.0f / 101.0f},
        // s = min(-19, -40): the approach distance can back him off further.
        {"backs off by his approach distance", 140, -40, false, 22, 156, 40.0f * -40.0f / 41.0f},
        // Sideways by a step of 10, flags 20 + 8.
        {"strafing", 200, 0, true, 28, 157, 0.0f},
    };
    for (const Case& c : cases) {
        PlacedCharacter* pellam = Character(c.targetX, 100);
        TestVillain* v = Fighting(152, pellam);
        v->mslApproachDistance = c.approach;
        v->mbApproachForced = c.forced ? 1 : 0;
        v->mbAlwaysMove = 1;
        Think(v, 6);
        EXPECT_EQ(v->mulSubstate, c.substate) << c.name;
        EXPECT_EQ(v->muwGotoFlags, c.flags) << c.name;
        EXPECT_NEAR(v->mposGotoTarget.mfX, 100.0f + c.dx, 1e-3) << c.name;
        if (c.forced) {
            // Along the normal of the line to the target: 100 x 10 / 101 to a side.
            EXPECT_NEAR(std::fabs(v->mposGotoTarget.mfY - 100.0f), 1000.0f / 101.0f, 1e-3) << c.name;
        } else {
            EXPECT_EQ(v->mposGotoTarget.mfY, 100.0f) << c.name;
        }
        EXPECT_GE(Timer(v), 1u) << c.name;
        EXPECT_LE(Timer(v), 50u) << c.name;
    }
}

TEST_F(KRArtificialMalignityFightTest, HurtAtAGoodPositionHeDucks) {
    for (uint32_t posture : {0u, 4u}) {
        PlacedCharacter* pellam = Character(300, 100);
        TestVillain* v = Fighting(152, pellam);
        v->mubInitialHealth = 200;
        v->mswLifePoints = 150;
        v->mpSprite->mulPosture = posture;
        Expire(v);
        EXPECT_EQ(v->mulSubstate, 158u) << posture;
        if (posture == 0) {
            EXPECT_EQ(LaunchedCommands(v), std::vector<uint32_t>{149}) << "standing, he takes cover";
        } else {
            EXPECT_TRUE(LaunchedCommands(v).empty()) << "already low, he only waits";
            EXPECT_GE(Timer(v), 1u);
        }
    }
}

TEST_F(KRArtificialMalignityFightTest, WithoutAGoodPositionHeTakesHisOwnOrWalksToAFreeSpot) {
    PlacedCharacter* pellam = Character(300, 100);
    TestVillain* v = Fighting(152, pellam);
    v->mbAtGoodPosition = 0;
    Think(v, 6);
    EXPECT_EQ(v->mbAtGoodPosition, 1) << "alone, where he stands is good";
    EXPECT_EQ(v->mulSubstate, 152u) << "and nothing else happens";

    // A comrade at his elbow: he walks to a free spot near by.
    TestVillain* w = Fighting(152, pellam);
    TestVillain* comrade = Guard(105, 100);
    w->mlistUs.InsertLast(w);
    w->mlistUs.InsertLast(comrade);
    w->mbAtGoodPosition = 0;
    w->mbAlwaysMove = 1;
    Think(w, 6);
    EXPECT_EQ(w->mbAtGoodPosition, 1);
    ASSERT_EQ(w->mulSubstate, 159u);
    const std::vector<uint16_t> gaits = {148, 150, 28};
    EXPECT_NE(std::find(gaits.begin(), gaits.end(), w->muwGotoFlags), gaits.end());
    EXPECT_GE(std::max(std::fabs(w->mposGotoTarget.mfX - 105.0f), std::fabs(w->mposGotoTarget.mfY - 100.0f)), 10.0f);
}

TEST_F(KRArtificialMalignityFightTest, OutOfRangeAndCleverHeClosesInToHalfTheDistance) {
    PlacedCharacter* pellam = Character(300, 140);
    TestVillain* v = Fighting(152, pellam);
    v->mbBattleFlag = 0;
    v->mubIQ = 100;  // the draw is then certain
    Think(v, 6);
    EXPECT_EQ(v->mulSubstate, 160u);
    EXPECT_EQ(v->mslViewConeType, 0);
    EXPECT_EQ(v->mbGoNear, 1);
    EXPECT_EQ(v->muwStopDistance, 100u) << "half of the largest difference, 200";
}

TEST_F(KRArtificialMalignityFightTest, UndetectedTargetOrHorsebackTakeOtherWays) {
    PlacedCharacter* pellam = Character(300, 100);
    TestVillain* v = Fighting(152, pellam);
    // The detection pass loses him.
    v->UpdateDetection(static_cast<uint8_t>(pellam->GetListIndex()), 0);
    ASSERT_EQ(v->DetectionOf(static_cast<uint8_t>(pellam->GetListIndex())), 0);
    Think(v, 6);
    EXPECT_EQ(v->mbSeekingLostTarget, 1);
    EXPECT_EQ(v->mulSubstate, 167u) << "a new overview";

    // On horseback he turns his horse to the target and waits a while.
    TestVillain* rider = Fighting(152, pellam);
    auto* horse = Make<Placed<KRElementActorHorse>>(KRelementTypeHorse);
    horse->mpSprite->SetPositionMap(QLGeoPoint2D(100, 100));
    horse->mpSprite->mpSector = &mSector;
    rider->mpHorse = horse;
    Think(rider, 6);
    EXPECT_EQ(rider->mulSubstate, 157u);
    EXPECT_LE(Timer(rider), 50u);
    const std::vector<KRSequenceElement*> turns = Launched(horse);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0]->meCommand, 29u);
    EXPECT_EQ(turns[0]->mulValue, static_cast<uint32_t>((Where(300, 100) - Where(100, 100)).GetSector0to15(1.0f)));
    rider->mpHorse = nullptr;
}

TEST_F(KRArtificialMalignityFightTest, OutOfCartridgesTheFiringAsksForAnOverviewOrListensAtTheDisturbance) {
    // Holding Pellam at gunpoint, he hears a shot: the menace is given up
    // and he opens fire, the shot's place known as the disturbance.
    PlacedCharacter* pellam = Character(300, 100);
    TestVillain* v = Fighting(154, pellam);
    v->SetState(5, 189);
    Hear(v, 4, 100, Where(100, 300));
    ASSERT_EQ(v->mulSubstate, 154u);
    v->mubCartridgesLeft = 0;
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 170u);
    EXPECT_EQ(v->mslViewConeType, 2);
    EXPECT_EQ(Timer(v), 50u);
    const std::vector<KRSequenceElement*> turns = Launched(v);
    ASSERT_FALSE(turns.empty());
    EXPECT_EQ(turns.back()->meCommand, 29u);
    EXPECT_EQ(turns.back()->mulValue, static_cast<uint32_t>((Where(100, 300) - Where(100, 100)).GetSector0to15(1.0f)))
        << "he faces the disturbance";

    for (KRsubstate substate : {154u, 152u}) {
        TestVillain* w = Fighting(substate, pellam);
        w->mubCartridgesLeft = -2;
        Think(w, 6);
        EXPECT_EQ(w->mulSubstate, 167u) << substate;
        EXPECT_EQ(w->mbMenaceAllowed, 0) << substate;
        EXPECT_EQ(Timer(w), 18u) << substate;
    }
}

TEST_F(KRArtificialMalignityFightTest, FiringAtTheDisturbanceWithCartridgesOpensTheFight) {
    PlacedCharacter* pellam = Character(300, 100);
    TestVillain* v = Fighting(154, pellam);
    v->mView.muwMaxRadius = 1000;
    v->mslApproachDistance = 40;
    v->mbApproachForced = 1;
    Think(v, 6);
    EXPECT_EQ(v->mulSubstate, 154u);
    EXPECT_EQ(v->mslApproachDistance, 0) << "a first shot starts the approach afresh";
    EXPECT_EQ(v->mbApproachForced, 0);
    EXPECT_EQ(v->mubCartridgesLeft, 5);
    EXPECT_EQ(Timer(v), 20u);
}

TEST_F(KRArtificialMalignityFightTest, AMissingTargetTakesANewOverview) {
    struct Case {
        KRsubstate substate;
        uint32_t kind;
    };
    for (const Case& c : {Case{152, 6}, Case{154, 8}, Case{162, 8}, Case{165, 6}, Case{169, 6}, Case{156, 8}}) {
        TestVillain* v = Fighting(c.substate, nullptr);
        if (c.kind == 8) Expire(v);
        else Think(v, c.kind);
        EXPECT_EQ(v->mulAIState, 10u) << c.substate;
        EXPECT_EQ(v->mulSubstate, 167u) << c.substate;
        EXPECT_TRUE(LaunchedCommands(v).empty()) << c.substate << ": no shot at nobody";
    }
}

TEST_F(KRArtificialMalignityFightTest, InCoverTheShotSendsHimBackBehindCoverAtFourOrNoneLeft) {
    struct Case {
        int8_t before;
        KRsubstate substate;
        int32_t cone;
    };
    // A shot from the hide point spends one cartridge before the count is read.
    for (const Case& c : {Case{5, 164, 5}, Case{1, 164, 5}, Case{6, 163, 8}, Case{4, 163, 8}}) {
        PlacedCharacter* pellam = Character(300, 100);
        TestVillain* v = Fighting(162, pellam);
        v->mubCartridgesLeft = c.before;
        HearsFrom(v, pellam, Where(290, 100));
        ASSERT_EQ(v->mlistThem.Count(), 1);
        Expire(v);
        EXPECT_EQ(v->mubCartridgesLeft, c.before - 1) << int(c.before);
        EXPECT_EQ(v->mulSubstate, c.substate) << int(c.before);
        EXPECT_EQ(v->mslViewConeType, c.cone) << int(c.before);
        EXPECT_EQ(v->mlistThem.IsEmpty(), c.substate == 164) << int(c.before);
        EXPECT_TRUE(Has(LaunchedCommands(v), 50)) << int(c.before);
    }
}

TEST_F(KRArtificialMalignityFightTest, AtAHotCornerTheShotAlwaysEndsBehindIt) {
    PlacedCharacter* pellam = Character(300, 100);
    KRHotCorner corner;
    corner.SetPositions(Where(100, 100), Where(100, 120));
    TestVillain* v = Fighting(162, pellam);
    v->mpCoverPoint = &corner;
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 164u);
    EXPECT_EQ(v->mslViewConeType, 2);
    const std::vector<uint32_t> commands = LaunchedCommands(v);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), 23u) << "out past the corner";
    EXPECT_EQ(commands.back(), 164u) << "and back behind it";
}

TEST_F(KRArtificialMalignityFightTest, TheCoverLoopRunsFromCoverToShotToDecisions) {
    PlacedCharacter* pellam = Character(300, 100);
    // Going into cover: the walk ends behind it.
    TestVillain* v = Fighting(161, pellam);
    v->mulAwareness = 4;
    Think(v, 0, pellam);
    ASSERT_EQ(v->mlistThem.Count(), 1) << "seen on the way";
    Think(v, 4);
    EXPECT_EQ(v->mulSubstate, 162u);
    EXPECT_TRUE(v->mlistThem.IsEmpty());
    EXPECT_TRUE(Has(LaunchedCommands(v), 149)) << "down behind cover";

    // The shot done from 163: back to waiting in cover, looking where the last one seen was.
    v->SetState(10, 163);
    HearsFrom(v, pellam, Where(280, 90));
    Think(v, 6);
    EXPECT_EQ(v->mulSubstate, 162u);
    EXPECT_EQ(v->mposInterest.mfX, 280.0f);
    EXPECT_EQ(v->mslViewConeType, 10);
    EXPECT_GE(Timer(v), 1u);

    // Its timer in 163 or 164 fires again at the point of interest.
    v->mulSubstate = 164;
    v->mubCartridgesLeft = 6;
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 163u);
    EXPECT_EQ(v->mslViewConeType, 3);
    EXPECT_EQ(v->mubCartridgesLeft, 5);

    // Back in cover, or out of cartridges, the decisions follow.
    v->mulSubstate = 164;
    Think(v, 6);
    EXPECT_NE(v->mulSubstate, 162u);
    EXPECT_NE(v->mulSubstate, 164u);
}

TEST_F(KRArtificialMalignityFightTest, LeavingCoverReloadsAndFiresAtTheLastKnownPlace) {
    PlacedCharacter* pellam = Character(300, 100);
    TestVillain* v = Fighting(165, pellam);
    v->mubCartridgesLeft = 1;
    HearsFrom(v, pellam, Where(250, 100));
    Think(v, 6);
    EXPECT_EQ(v->mulSubstate, 163u);
    EXPECT_EQ(v->mposInterest.mfX, 250.0f);
    EXPECT_EQ(v->mubCartridgesLeft, 5) << "a full magazine, one shot fired";
    EXPECT_EQ(v->mslViewConeType, 8);
}

TEST_F(KRArtificialMalignityFightTest, InCoverHeKeepsBookOfTheNoisesAndSightings) {
    PlacedCharacter* pellam = Character(300, 100);
    PlacedCharacter* lirae = Character(320, 160);
    TestVillain* v = Fighting(162, pellam);
    ASSERT_EQ(v->mlistThem.Count(), 1) << "Pellam, made out";
    HearsFrom(v, lirae, Where(330, 170));
    EXPECT_EQ(v->mposInterest.mfX, 330.0f);
    EXPECT_EQ(v->mlistThem.Find(lirae), 1);
    EXPECT_EQ(v->LastKnownOf(static_cast<uint8_t>(lirae->GetListIndex())).mfY, 170.0f);
    HearsFrom(v, lirae, Where(330, 170));
    EXPECT_EQ(v->mlistThem.Count(), 2) << "once only";

    // Seen again, a man comes once; a new one joins.
    Think(v, 0, pellam);
    EXPECT_EQ(v->mlistThem.Count(), 2) << "seen again";
    PlacedCharacter* tobin = Character(260, 60);
    MakesOut(v, tobin);
    EXPECT_EQ(v->mlistThem.Find(tobin), 2) << "a new one seen";
    EXPECT_EQ(v->mulSubstate, 162u);

    // A shot heard sends him listening.
    Hear(v, 4, 100, Where(200, 300));
    EXPECT_EQ(v->mulSubstate, 170u);
    EXPECT_EQ(Timer(v), 20u);
    EXPECT_EQ(v->mposInterest.mfX, 300.0f) << "the point of interest is the target's place";
}

TEST_F(KRArtificialMalignityFightTest, ShotsHeardWhileHoldingOrShootingStartedWaitTen) {
    for (KRsubstate substate : {151u, 153u, 152u}) {
        PlacedCharacter* pellam = Character(300, 100);
        TestVillain* v = Fighting(substate, pellam);
        Hear(v, 5, 100, Where(100, 300));
        EXPECT_EQ(v->mulSubstate, 170u) << substate;
        EXPECT_EQ(v->mslViewConeType, 8) << substate;
        EXPECT_EQ(Timer(v), substate == 152 ? 20u : 10u) << substate;
        EXPECT_EQ(Has(LaunchedCommands(v), 29), substate != 152) << substate << ": he faces the shot";
    }
}

TEST_F(KRArtificialMalignityFightTest, LosingTheTargetWhenShootingStartsHeGoesAfterItOrLooksAgain) {
    PlacedCharacter* pellam = Character(300, 100);
    TestVillain* v = Fighting(151, pellam);
    v->mubHobby = 0;
    Think(v, 2, pellam);
    EXPECT_EQ(v->mulAIState, 3u);
    EXPECT_EQ(v->mulSubstate, 14u);
    EXPECT_EQ(v->mslViewConeType, 2);
    EXPECT_EQ(v->mbSeekingLostTarget, 1);
    EXPECT_EQ(v->mpLostTarget, pellam);
    EXPECT_EQ(v->mposGotoTarget.mfX, 300.0f) << "to where it was lost";

    // A cautious villain, or several enemies about: a new overview.
    TestVillain* w = Fighting(151, pellam);
    w->mubHobby = 60;
    Think(w, 2, pellam);
    EXPECT_EQ(w->mulAIState, 10u);
    EXPECT_EQ(w->mulSubstate, 167u);
    EXPECT_EQ(w->mbSeekingLostTarget, 1) << "the loss is noted all the same";
}

// Losing sight of the scarecrow he fights, only a dull villain (IQ 19 or
// less) goes after it; a cleverer one takes a new overview.
TEST_F(KRArtificialMalignityFightTest, OnlyADullVillainGoesAfterALostScarecrow) {
    for (uint8_t iq : {19, 20}) {
        Thing* scarecrow = ObjectAt(300, 100);
        TestVillain* v = Fighting(151, nullptr);
        v->mpCounterpart = scarecrow;
        v->mubHobby = 0;
        v->mubIQ = iq;
        Think(v, 2, scarecrow);
        EXPECT_EQ(v->mulAIState, iq <= 19 ? 3u : 10u) << int(iq);
        EXPECT_EQ(v->mulSubstate, iq <= 19 ? 14u : 167u) << int(iq);
    }
}

TEST_F(KRArtificialMalignityFightTest, BetweenMovesTheEndOfTheStepFightsOnByTheSubstate) {
    struct Case {
        KRsubstate substate;
        KRsubstate after;
    };
    // 157 and 159 fight on; 158 stays down; 156 waits for its timer.
    for (const Case& c : {Case{157, 152}, Case{159, 152}, Case{158, 158}, Case{156, 156}}) {
        PlacedCharacter* pellam = Character(300, 100);
        TestVillain* v = Fighting(c.substate, pellam);
        v->mView.muwMaxRadius = 1000;
        Think(v, 4);
        EXPECT_EQ(v->mulSubstate, c.after) << c.substate;
    }
}

TEST_F(KRArtificialMalignityFightTest, ReloadedOrWaitingToFireHeShootsAgain) {
    for (KRsubstate substate : {155u, 169u}) {
        PlacedCharacter* pellam = Character(300, 100);
        TestVillain* v = Fighting(substate, pellam);
        v->mView.muwMaxRadius = 1000;
        v->mubCartridgesLeft = 0;
        if (substate == 169) v->mubCartridgesLeft = 3;
        Think(v, 6);
        EXPECT_EQ(v->mulSubstate, 152u) << substate;
        EXPECT_EQ(v->mslViewConeType, 11) << substate;
        EXPECT_TRUE(Has(LaunchedCommands(v), 50)) << substate;
        EXPECT_EQ(v->mubCartridgesLeft, substate == 155 ? 5 : 2) << substate;
    }
}

TEST_F(KRArtificialMalignityFightTest, GoingBerserkLeavesTheFight) {
    for (KRsubstate substate : {151u, 152u, 162u, 166u, 169u}) {
        TestVillain* v = Fighting(substate, Character(300, 100));
        Think(v, 26);
        EXPECT_EQ(v->mulAIState, 11u) << substate;
        EXPECT_EQ(v->mulSubstate, 218u) << substate;
    }
}

}  // namespace
