// The fight's timer on the way to the battle decisions: shooting started
// takes an overview, aiming turns to watching, watching decides.
#include <gtest/gtest.h>

#include "VillainDutyTestSupport.h"

namespace {

// Both tests put a guard into AI state 10 with a substate and counterpart set by hand, then let
// his timer run out and read which substate follows.
class KRArtificialMalignityFightTimersTest : public VillainDutyTest {};

TEST_F(KRArtificialMalignityFightTimersTest, TheTimerLeadsFromAimingToWatchingToTheDecisions) {
    PlacedCharacter* pellam = Character(300, 100);
    TestVillain* v = Guard(100, 100);
    v->mView.muwMaxRadius = 1000;
    v->mulAIState = 10;
    v->mulSubstate = 167;
    v->mpCounterpart = pellam;
    v->mubCartridgesLeft = 6;
    // One expiry for each step: the first turns 167 into 168 and sets a new timer of 6, which the
    // second then runs out.
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 168u);
    EXPECT_EQ(v->mslViewConeType, 8);
    EXPECT_EQ(Timer(v), 6u);
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 172u) << "no enemy known: the decisions wait in the open";
}

TEST_F(KRArtificialMalignityFightTimersTest, ShootingStartedKeepsItsStateForTheOverview) {
    PlacedCharacter* pellam = Character(300, 100);
    TestVillain* v = Guard(100, 100);
    v->mulAIState = 10;
    v->mulSubstate = 151;
    v->mpCounterpart = pellam;
    // 151 leads to 167, where the other test starts, so the two together cover 151, 167, 168 and
    // 172.
    Expire(v);
    EXPECT_EQ(v->mulAIState, 10u) << "no return to duty";
    EXPECT_EQ(v->mulSubstate, 167u) << "the overview, menace allowed";
    EXPECT_EQ(v->mbMenaceAllowed, 1);
}

}  // namespace
