// A villain holding a character at gunpoint: the call, the watch, the step
// closer, a noise turned to, the walk up to take him, and how the menace
// is released into a fight, by himself, by a surrendering leader or not at
// all at a Gatling gun.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "VillainBattleTestSupport.h"

namespace {

using Brain = KRArtificialMalignity;

// Puts a villain of state 5 into one substate of the menace, gives him a timer, a noise, a sight
// or the end of a walk, and checks whether he holds his man, moves closer or lets go. Letting go
// means that he marks himself disturbed and kMenaceCancelled is thought, by him or by a
// surrendering leader; thought by him, it turns the menace into the fight of state 10. Count finds
// this in the log of thoughts. Menacing makes the man known first and sets the menace afterwards,
// so that this first sight does not itself release him.
class KRArtificialMalignityMenaceTest : public VillainBattleTest {
protected:
    // A villain in that menace substate holding the character at (x, y),
    // which he sees.
    TestVillain* Menacing(KRsubstate substate, PlacedCharacter*& character, float x = 150, float y = 100) {
        TestVillain* v = Guard(100, 100);
        v->mView.muwMaxRadius = 1000;
        character = Character(x, y);
        // Made out in the fight, before the menace: seen without a disturbance.
        v->SetState(10, 152);
        MakesOut(v, character);
        v->mulAIState = 5;
        v->mulSubstate = substate;
        v->mpCounterpart = character;
        return v;
    }
    // The log holds what he has thought, his own stimuli as well as the test's, so a cancellation
    // he sends himself is counted too.
    static int Count(const TestVillain* v, uint32_t kind) {
        return static_cast<int>(std::count(v->mThought.begin(), v->mThought.end(), kind));
    }
    static KRStimulus Noise(uint32_t type, KRposition at) {
        KRStimulus stimulus(Brain::kHears, KRStimulus::kNoise);
        stimulus.mnoise.mulType = type;
        stimulus.mnoise.mposition = at;
        return stimulus;
    }
};

TEST_F(KRArtificialMalignityMenaceTest, AGunnerReleasingTheMenaceSendsNothingAndOnlyItsFlagsChange) {
    for (bool gunner : {true, false}) {
        PlacedCharacter* character = nullptr;
        TestVillain* v = Menacing(189, character);
        if (gunner) {
            MansGun(v);
            // State and substate are set again after the gun is manned, so both passes start from
            // 5 and 189 whatever manning it did to them.
            v->mulAIState = 5;
            v->mulSubstate = 189;
            ASSERT_TRUE(v->OwnsGattling());
        }
        KRStimulus bang = Noise(4, Where(300, 200));
        v->Think(bang);
        EXPECT_EQ(v->mbDisturbanceKnown, 1) << gunner;
        EXPECT_EQ(v->mposDisturbance, Where(300, 200)) << gunner;
        EXPECT_EQ(v->mbMenaceDisturbed, 1) << gunner;
        // Both passes note the noise and set the flags; the message makes the difference. At the
        // gun none is thought and he stays in 189, without it he is in state 10 when Think
        // returns.
        EXPECT_EQ(Count(v, Brain::kMenaceCancelled), gunner ? 0 : 1) << gunner;
        if (gunner) {
            EXPECT_EQ(v->mulAIState, 5u);
            EXPECT_EQ(v->mulSubstate, 189u);
        } else {
            EXPECT_EQ(v->mulAIState, 10u) << "the cancelled menace turns into the fight";
        }
    }
    // A quiet noise disturbs nothing.
    PlacedCharacter* character = nullptr;
    TestVillain* v = Menacing(189, character);
    KRStimulus steps = Noise(2, Where(300, 200));
    v->Think(steps);
    EXPECT_EQ(v->mbMenaceDisturbed, 0);
    EXPECT_EQ(Count(v, Brain::kMenaceCancelled), 0);
}

TEST_F(KRArtificialMalignityMenaceTest, TheReleaseGoesToASurrenderingLeaderStillStanding) {
    struct Case {
        uint8_t leaderFlag;
        KRaIState leaderState;
        uint32_t leaderPosture;
        bool toLeader;
    };
    // Each row after the first changes one thing: the leader's posture to 14, his state to 10, or
    // the villain's own leader flag to 1. Any one of these makes the villain release himself
    // instead of telling the leader.
    for (const Case& c : {Case{0, 9, 0, true}, Case{0, 9, 14, false}, Case{0, 10, 0, false}, Case{1, 9, 0, false}}) {
        PlacedCharacter* character = nullptr;
        TestVillain* v = Menacing(190, character);
        TestVillain* leader = Guard(300, 300);
        leader->mulAIState = c.leaderState;
        leader->mulSubstate = c.leaderState == 9 ? 216 : 152;
        leader->mpSprite->mulPosture = c.leaderPosture;
        v->mpMenacerLeader = leader;
        v->mbMenacerLeader = c.leaderFlag;
        Think(v, Brain::kCaptiveFree);
        EXPECT_EQ(v->mbDisturbanceKnown, 0);
        EXPECT_EQ(v->mbMenaceDisturbed, 1);
        EXPECT_EQ(Count(leader, Brain::kMenaceCancelled), c.toLeader ? 1 : 0) << int(c.leaderState);
        EXPECT_EQ(Count(v, Brain::kMenaceCancelled), c.toLeader ? 0 : 1) << int(c.leaderState);
    }
    // A leader gone from the level is passed over.
    PlacedCharacter* character = nullptr;
    TestVillain* v = Menacing(190, character);
    TestVillain* leader = Guard(300, 300);
    leader->mulAIState = 9;
    leader->mulSubstate = 216;
    v->mpMenacerLeader = leader;
    // The pointer stays valid and the leader is still in state 9; being absent from the engine's
    // element array is enough for the villain to pass him over. He goes back into the array before
    // the checks.
    mpEngine->marrayElements.Delete(mpEngine->marrayElements.Find(leader));
    Think(v, Brain::kCaptiveFree);
    mpEngine->marrayElements.InsertLast(leader);
    EXPECT_EQ(Count(leader, Brain::kMenaceCancelled), 0);
    EXPECT_EQ(Count(v, Brain::kMenaceCancelled), 1);
}

TEST_F(KRArtificialMalignityMenaceTest, AGuardOfAPrisonerWhoIsNoCharacterKeepsHoldingHim) {
    TestVillain* v = Guard(100, 100);
    v->mView.muwMaxRadius = 1000;
    TestVillain* prisoner = Guard(250, 100);
    prisoner->mulAIState = 9;
    prisoner->mulSubstate = 216;
    v->mulAIState = 5;
    v->mulSubstate = 194;
    v->mpCounterpart = prisoner;
    // In posture 3 the timer leaves the guard in 194. With posture 0 the next timer sends him to
    // the prisoner's place at x = 250, although the prisoner is a villain and no character.
    prisoner->mpSprite->mulPosture = 3;
    Expire(v);
    EXPECT_EQ(v->mulAIState, 5u);
    EXPECT_EQ(v->mulSubstate, 194u);
    prisoner->mpSprite->mulPosture = 0;
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 196u) << "he walks up to him";
    EXPECT_EQ(v->mposGotoTarget.mfX, 250.0f);
}

TEST_F(KRArtificialMalignityMenaceTest, TheCallHoldsAManInSightNearOrWatchesHimFromAfar) {
    struct Case {
        float x;
        KRsubstate substate;
        uint32_t timer;
    };
    // He stands at x = 100, so the distances are 100 and 101 units. At 100 he still goes to the
    // hold 194 with timer 100, at 101 to the watch 190 with timer 50.
    for (const Case& c : {Case{200, 194, 100}, Case{201, 190, 50}}) {
        PlacedCharacter* character = nullptr;
        TestVillain* v = Menacing(189, character, c.x);
        Expire(v);
        EXPECT_EQ(v->mulAIState, 5u) << c.x;
        EXPECT_EQ(v->mulSubstate, c.substate) << c.x;
        EXPECT_EQ(Timer(v), c.timer) << c.x;
        EXPECT_EQ(character->mbMenaced, 1) << "held at gunpoint";
        EXPECT_EQ(character->mpMenacer, v);
    }
    // Out of sight the menace is released.
    PlacedCharacter* character = nullptr;
    TestVillain* v = Menacing(189, character);
    // The counterpart is still set here but no longer seen, which cancels the menace. A null
    // counterpart, as in the next test, leads to the overview 167 without a cancellation.
    v->UpdateDetection(static_cast<uint8_t>(character->GetListIndex()), 0);
    Expire(v);
    EXPECT_EQ(v->mbDisturbanceKnown, 0);
    EXPECT_EQ(v->mbMenaceDisturbed, 1);
    EXPECT_EQ(Count(v, Brain::kMenaceCancelled), 1);
}

TEST_F(KRArtificialMalignityMenaceTest, AMenaceWhoseManIsGoneTakesANewBattleOverview) {
    for (KRsubstate s : {189u, 190u, 192u, 193u, 194u}) {
        PlacedCharacter* character = nullptr;
        TestVillain* v = Menacing(s, character);
        v->mpCounterpart = nullptr;
        Expire(v);
        EXPECT_EQ(v->mulAIState, 10u) << s;
        EXPECT_EQ(v->mulSubstate, 167u) << s;
        EXPECT_EQ(Count(v, Brain::kMenaceCancelled), 0) << s;
    }
    // For these two the test ends a walk with kMoveDone instead of letting the timer expire; the
    // missing man leads to the same overview.
    for (KRsubstate s : {191u, 196u}) {
        PlacedCharacter* character = nullptr;
        TestVillain* v = Menacing(s, character);
        v->mpCounterpart = nullptr;
        Think(v, Brain::kMoveDone);
        EXPECT_EQ(v->mulSubstate, 167u) << s;
    }
}

TEST_F(KRArtificialMalignityMenaceTest, ANoiseIsTurnedToLookedAtAndThenReleasesTheMenace) {
    PlacedCharacter* character = nullptr;
    TestVillain* v = Menacing(194, character);
    KRStimulus bang = Noise(5, Where(100, 300));
    v->Think(bang);
    EXPECT_EQ(v->mulSubstate, 192u);
    EXPECT_EQ(v->mbDisturbanceKnown, 1);
    EXPECT_EQ(v->mposDisturbance, Where(100, 300));
    // In 194 the noise is noted at once, but the release waits: 192 and 193 each run a timer of
    // 10, and the second expiry sets this flag and cancels. In 189 a loud noise cancelled
    // directly.
    EXPECT_EQ(v->mbMenaceDisturbed, 0);
    EXPECT_EQ(Timer(v), 10u);
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 193u);
    EXPECT_EQ(Timer(v), 10u);
    EXPECT_EQ(Count(v, Brain::kMenaceCancelled), 0);
    Expire(v);
    EXPECT_EQ(v->mbMenaceDisturbed, 1);
    EXPECT_EQ(Count(v, Brain::kMenaceCancelled), 1);
    EXPECT_EQ(v->mulAIState, 10u);
}

TEST_F(KRArtificialMalignityMenaceTest, ASightReleasesTheMenaceUnlessItIsAPrisoner) {
    for (bool prisoner : {true, false}) {
        PlacedCharacter* character = nullptr;
        TestVillain* v = Menacing(194, character);
        TestVillain* other = Guard(250, 150);
        // This flag decides. With 1 the sighting changes nothing and mposDisturbance keeps its
        // default; with 0 the position (250, 150) is noted and the cancellation follows.
        other->mbMenaced = prisoner ? 1 : 0;
        Think(v, Brain::kSees, other);
        EXPECT_EQ(v->mbMenaceDisturbed, prisoner ? 0 : 1) << prisoner;
        EXPECT_EQ(v->mposDisturbance, prisoner ? KRposition{} : Where(250, 150)) << prisoner;
        EXPECT_EQ(Count(v, Brain::kMenaceCancelled), prisoner ? 0 : 1) << prisoner;
    }
}

TEST_F(KRArtificialMalignityMenaceTest, AHeldManOnTheGroundIsWalkedUpToAndTaken) {
    PlacedCharacter* character = nullptr;
    TestVillain* v = Menacing(194, character, 300, 100);
    character->mpSprite->mulPosture = 3;
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 194u) << "a standing man is only held";
    character->mpSprite->mulPosture = 0;
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 196u);
    EXPECT_EQ(v->mposGotoTarget.mfX, 300.0f);
    Think(v, Brain::kMoveDone);
    EXPECT_EQ(v->mulAIState, 10u);
    EXPECT_EQ(v->mulSubstate, 178u);
    const std::vector<uint32_t> commands = CommandsOf(v);
    EXPECT_NE(std::find(commands.begin(), commands.end(), 44u), commands.end());

    // A man who moved meanwhile brings the battle overview.
    TestVillain* late = Menacing(196, character, 300, 100);
    // Menacing has set character to a new man, so this changes the one late is walking to, not the
    // man taken above. Posture 3 on arrival leads to 167 instead of 178.
    character->mpSprite->mulPosture = 3;
    Think(late, Brain::kMoveDone);
    EXPECT_EQ(late->mulSubstate, 167u);
}

TEST_F(KRArtificialMalignityMenaceTest, TheStepCloserEndsInTheWatchOrTheHoldByDistance) {
    struct Case {
        float x;
        KRsubstate substate;
        uint32_t timer;
    };
    // The distances are 100 and 150 units. The near case gives the same hold as the call does, but
    // the watch entered from a step closer runs 30, not the 50 it gets from the call.
    for (const Case& c : {Case{200, 194, 100}, Case{250, 190, 30}}) {
        PlacedCharacter* character = nullptr;
        TestVillain* v = Menacing(191, character, c.x);
        Think(v, Brain::kMoveDone);
        EXPECT_EQ(v->mulSubstate, c.substate) << c.x;
        EXPECT_EQ(Timer(v), c.timer) << c.x;
        EXPECT_EQ(character->mpMenacer, v);
    }
    // The watch sends him some steps closer while he sees his man.
    PlacedCharacter* character = nullptr;
    TestVillain* v = Menacing(190, character, 400);
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 191u);
    // From x = 100 the step is at least 30 and less than 50 units toward the man, so a range is
    // checked and no exact target.
    EXPECT_GE(v->mposGotoTarget.mfX, 130.0f);
    EXPECT_LT(v->mposGotoTarget.mfX, 150.0f);
}

TEST_F(KRArtificialMalignityMenaceTest, ACancelledMenaceTellsTheMembersAndFightsReloaded) {
    for (KRsubstate s : {189u, 194u}) {
        PlacedCharacter* character = nullptr;
        TestVillain* leader = Menacing(s, character);
        TestVillain* member = Guard(100, 200);
        TestVillain* coLeader = Guard(100, 300);
        for (TestVillain* m : {member, coLeader}) {
            m->mulAIState = 5;
            m->mulSubstate = 194;
        }
        coLeader->mbMenacerLeader = 1;
        leader->mbMenacerLeader = 1;
        // He is in his own list, so telling its members could reach him as well; the count of 1
        // checked for him below is the test's own stimulus.
        leader->mlistUs.InsertLast(leader);
        leader->mlistUs.InsertLast(member);
        leader->mlistUs.InsertLast(coLeader);
        leader->mubCartridgesLeft = 2;
        Think(leader, Brain::kMenaceCancelled);
        EXPECT_EQ(Count(member, Brain::kMenaceCancelled), 1) << s;
        // In the running menace only the members without a lead of their own are told.
        EXPECT_EQ(Count(coLeader, Brain::kMenaceCancelled), s == 189 ? 1 : 0) << s;
        EXPECT_EQ(Count(leader, Brain::kMenaceCancelled), 1) << s << ": he is not told twice";
        // He starts with 2. From 189 he fires what he has, 2 - 1 = 1; from 194 he reloads first
        // and has 5 left after the shot.
        EXPECT_EQ(leader->mubCartridgesLeft, s == 189 ? 1 : 5) << s << ": reloaded, then one shot";
        EXPECT_EQ(leader->mulAIState, 10u) << s;
        EXPECT_EQ(leader->mulSubstate, 154u) << s << ": the first shot at his man";
    }
}

}  // namespace
