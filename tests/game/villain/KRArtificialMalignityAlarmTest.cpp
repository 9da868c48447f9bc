// Villains as a group: who answers a call, who is waited for, the squad
// under the cleverest, holding an enemy at gunpoint, and the run to the
// rally point with the call there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "VillainDutyTestSupport.h"

namespace {

using AI = KRArtificialIntelligence;
using Brain = KRArtificialMalignity;

// Puts villains into a state and substate by hand, feeds them an event through Think or runs out a
// timer with Expire, and checks the states, lists, remarks and commands that follow. A call fills
// the caller's mlistAlerted with those who set out. Their arrivals then sort them into the squad
// or among those kept apart, and the last one expected brings the squad about. Calls therefore has
// to come before Arrives, and Arrives once for each comrade. Villains of an earlier round stay
// within earshot, so tests that loop over calls put them in state 10 afterwards.
class KRArtificialMalignityAlarmTest : public VillainDutyTest {
protected:
    // A guard who sees as far as 1000.
    TestVillain* Seeing(float x, float y) {
        TestVillain* v = Guard(x, y);
        // No two villains that matter here stand more than 550 apart, so with 1000 the sight range
        // excludes nobody unless a test sets it to 0.
        v->mView.muwMaxRadius = 1000;
        return v;
    }
    // The caller at the rally point, waiting for the comrades it called.
    TestVillain* Caller(float x, float y) {
        TestVillain* v = Seeing(x, y);
        v->mulAIState = 6;
        // Substate 215 is where kMoveDone takes a runner in 208, so setting it directly skips the
        // run.
        v->mulSubstate = 215;
        return v;
    }
    // The caller at the rally point is done looking about: he calls the
    // comrades within 550 who see him.
    static void Calls(TestVillain* caller) {
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_EQ(caller->mulSubstate, 215u);
        Think(caller, Brain::kActionDone);
    }
    // A called comrade sets out once his turn to the caller is done, and arrives.
    static void Arrives(TestVillain* comrade) {
        // Holds only for a comrade who answered the call and has not moved yet: 35 is the turn to
        // the caller, 36 the way to him.
        ASSERT_EQ(comrade->mulSubstate, 35u);
        Expire(comrade);
        ASSERT_EQ(comrade->mulSubstate, 36u);
        Think(comrade, Brain::kMoveDone);
    }
    static bool Has(const std::vector<uint32_t>& list, uint32_t value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    }
};

TEST_F(KRArtificialMalignityAlarmTest, OnlyComradesWithinTheRadiusThatCanHelpAndSeeTheCallerAreCalled) {
    TestVillain* caller = Seeing(100, 100);
    caller->mbBattleAlarm = 1;
    TestVillain* near = Seeing(300, 100);
    // Exactly 550 away, the very radius passed to AlertFriends, and expected to stay uncalled: the
    // limit itself lies outside.
    TestVillain* far = Seeing(100, 100 + 550);
    TestVillain* fighting = Seeing(200, 200);
    // About 141 away and able to see, so only his being in state 10 keeps him from being called.
    fighting->mulAIState = 10;
    fighting->mulSubstate = 168;
    TestVillain* blind = Seeing(200, 100);
    blind->mView.muwMaxRadius = 0;
    TestVillain* simulating = Seeing(150, 150);
    simulating->mulAIState = 7;
    caller->AlertFriends(550);

    EXPECT_EQ(caller->mulCurrentRemark, KRremarkBattlePositions);
    EXPECT_EQ(caller->muwTaskPriority, 9);
    EXPECT_TRUE(Has(near->mThought, Brain::kAlertCall));
    EXPECT_EQ(near->mulAIState, 3u);
    EXPECT_EQ(near->mulSubstate, 35u);
    // The caller is leader only for the time being; the squad names its own once all have arrived.
    EXPECT_EQ(near->mpMenacerLeader, caller);
    EXPECT_EQ(near->mbMenacerLeader, 0);
    EXPECT_EQ(near->mbBattleAlarm, 1);
    for (TestVillain* uncalled : {far, fighting, blind}) EXPECT_TRUE(uncalled->mThought.empty());
    EXPECT_TRUE(Has(simulating->mThought, Brain::kAlertCall)) << "called";
    EXPECT_EQ(simulating->mulSubstate, 35u) << "a simulating villain still answers the call";
    ASSERT_EQ(caller->mlistAlerted.Count(), 2) << "those who set out are waited for";
    // The list is not sorted by distance: near, 200 away, stands before simulating, who is about
    // 71 away.
    EXPECT_EQ(caller->mlistAlerted[0], near);
    EXPECT_EQ(caller->mlistAlerted[1], simulating);
}

TEST_F(KRArtificialMalignityAlarmTest, TheFirstArrivalIsGreetedADrunkIsKeptApartAndTheFirstOfEqualIQsLeads) {
    TestVillain* caller = Caller(100, 100);
    // Below the 60 of the others, so the caller cannot lead and the choice falls between equals.
    caller->mubIQ = 50;
    caller->mposInterest = Where(400, 400);
    TestVillain* first = Seeing(150, 100);
    TestVillain* second = Seeing(100, 150);
    TestVillain* drunk = Seeing(150, 150);
    for (TestVillain* c : {first, second, drunk}) c->mubIQ = 60;
    drunk->mubBloodAlcohol = 51;
    Calls(caller);
    // The drunk is called and waited for like the others; he is set apart only when he arrives.
    ASSERT_EQ(caller->mlistAlerted.Count(), 3);
    ASSERT_EQ(caller->mulSubstate, 37u);

    Arrives(first);
    EXPECT_EQ(caller->mulAIState, 3u);
    EXPECT_EQ(caller->mulSubstate, 38u);
    EXPECT_EQ(caller->mpComradeOfInterest, first) << "the comrade being fetched";
    EXPECT_EQ(first->mulCurrentRemark, KRremarkWhatsUp);
    EXPECT_EQ(Timer(caller), 30u);

    Arrives(drunk);
    EXPECT_EQ(caller->mlistKeptApart.Count(), 1);
    EXPECT_EQ(caller->mlistKeptApart[0], drunk);
    EXPECT_EQ(caller->mulSubstate, 38u) << "greeted once";

    // Nobody is left to wait for, so this arrival forms the squad: first, second and the caller
    // make three, the drunk not counted.
    Arrives(second);
    ASSERT_EQ(caller->mlistUs.Count(), 3);
    EXPECT_EQ(caller->mlistUs[0], first) << "the first of equal IQs leads";
    EXPECT_TRUE(Has(first->mThought, Brain::kSquadFormed));
    EXPECT_EQ(first->mbMenacerLeader, 1);
    for (TestVillain* member : {second, caller}) {
        EXPECT_EQ(member->mpMenacerLeader, first);
        EXPECT_EQ(member->mbMenacerLeader, 0);
    }
    EXPECT_EQ(second->mlistUs.Count(), 3) << "a copy of the squad";
    EXPECT_EQ(second->mlistKeptApart.Count(), 1);
    // The 400 was given to the caller alone, so it reached second with the squad.
    EXPECT_EQ(second->mposInterest.mfX, 400.0f);
    EXPECT_TRUE(drunk->mlistUs.IsEmpty()) << "the one kept apart gets nothing";
}

// The only comrade called is ordered back before he arrives: the caller
// waits for nobody and goes back to duty himself.
TEST_F(KRArtificialMalignityAlarmTest, ASquadThatCameOutEmptySendsTheCallerBackToDuty) {
    TestVillain* caller = Caller(100, 100);
    TestVillain* comrade = Seeing(150, 100);
    Calls(caller);
    ASSERT_EQ(caller->mlistAlerted.Count(), 1);
    // Striking him off must also end the caller's wait, or the caller would stay in state 3 for a
    // comrade who never comes.
    Think(comrade, Brain::kBackToDutyOrder);
    EXPECT_TRUE(caller->mlistAlerted.IsEmpty());
    EXPECT_NE(caller->mulAIState, 6u);
    EXPECT_NE(caller->mulAIState, 3u);
    EXPECT_TRUE(caller->mlistUs.IsEmpty());
}

// A called comrade arriving at the caller (36, kind 4) waits there when
// the caller waits for him, and goes back to duty when the caller no
// longer waits.
TEST_F(KRArtificialMalignityAlarmTest, AnArrivalAtACallerWhoNoLongerWaitsIsSentBackToDuty) {
    for (bool waits : {true, false}) {
        TestVillain* caller = Caller(100, 100);
        TestVillain* comrade = Seeing(150, 100);
        // Keeps one name on the caller's list after the comrade arrives, so no squad forms yet and
        // the caller can be caught at the greeting, 38.
        Seeing(300, 300);  // another, still on his way
        Calls(caller);
        ASSERT_EQ(caller->mlistAlerted.Count(), 2);
        if (!waits) Think(caller, Brain::kBackToDutyOrder);
        Arrives(comrade);
        EXPECT_EQ(comrade->mulAIState, waits ? 3u : 2u) << waits;
        if (waits) { EXPECT_EQ(comrade->mulSubstate, 37u); }
        EXPECT_EQ(caller->mulAIState, waits ? 3u : 2u) << waits;
        if (waits) { EXPECT_EQ(caller->mulSubstate, 38u); }
        // Without this the second round would call the first round's villains too, and the count
        // of 2 would fail.
        for (KRElementActorNPC* npc : mpEngine->mlistNPC) npc->mulAIState = 10;  // out of the next call
    }
}

TEST_F(KRArtificialMalignityAlarmTest, AMenacedEnemyRaisesHisHandsUnlessTheyAreUpAndAPrisonerIsOnlyAimedAt) {
    struct Case {
        uint32_t animation;
        bool prisoner;
        bool handsUp;
    };
    // With animation 0 the enemy gets command 56; with the other four he does not. The last case
    // repeats animation 0, so being a prisoner is all that can withhold it.
    for (const Case& c : {Case{0, false, true}, Case{30, false, false}, Case{32, false, false},
                          Case{211, false, false}, Case{271, false, false}, Case{0, true, false}}) {
        TestVillain* v = Seeing(100, 100);
        PlacedCharacter* enemy = Character(200, 100);
        enemy->mpSprite->mulAnimation = c.animation;
        TestVillain* earlier = Seeing(300, 300);
        if (c.prisoner) {
            enemy->mbMenaceObeyed = 1;
            enemy->mpMenacer = earlier;
        }
        v->mulCurrentRemark = KRremarkNone;
        // The list is static and outlives each case; emptied, it cannot decide whether this case's
        // remark is heard.
        AI::mlistForbiddenRemarks.Destroy();
        EXPECT_TRUE(v->Menace(enemy));
        const std::string at = std::to_string(c.animation) + (c.prisoner ? " prisoner" : "");
        EXPECT_TRUE(Has(CommandsOf(v), 58)) << at;
        EXPECT_EQ(Has(CommandsOf(enemy), 56), c.handsUp) << at;
        EXPECT_EQ(v->mpCounterpart, enemy) << at;
        EXPECT_EQ(v->mslViewConeType, 11) << at;
        if (c.prisoner) {
            // He stays the earlier villain's prisoner, though v still takes him as counterpart and
            // turns cone 11 on him.
            EXPECT_EQ(enemy->mpMenacer, earlier) << at;
            EXPECT_EQ(enemy->mbMenaced, 0) << at;
            EXPECT_EQ(v->mulCurrentRemark, KRremarkNone) << at;
        } else {
            EXPECT_EQ(enemy->mpMenacer, v) << at;
            EXPECT_EQ(enemy->mbMenaced, 1) << at;
            // Menace does not itself record obedience, not even for an enemy whose hands are up
            // already.
            EXPECT_EQ(enemy->mbMenaceObeyed, 0) << at;
            EXPECT_EQ(v->mulCurrentRemark, KRremarkDontMove) << at;
        }
    }
}

TEST_F(KRArtificialMalignityAlarmTest, AtTheRallyPointALoneCallerGoesBackAndOneWithAComradeComingWaits) {
    for (bool comrade : {false, true}) {
        TestVillain* v = Seeing(100, 100);
        v->mulAIState = 6;
        v->mulSubstate = 208;
        TestVillain* other = comrade ? Seeing(300, 100) : nullptr;
        Think(v, Brain::kMoveDone);
        EXPECT_EQ(v->mulSubstate, 215u);
        EXPECT_EQ(v->mbRallyReached, 1);
        EXPECT_TRUE(Has(CommandsOf(v), 155));
        Think(v, Brain::kActionDone);
        // The call is spoken whether or not anyone is there to answer it.
        EXPECT_EQ(v->mulCurrentRemark, KRremarkBattlePositions);
        if (comrade) {
            EXPECT_EQ(v->mulAIState, 3u);
            EXPECT_EQ(v->mulSubstate, 37u);
            EXPECT_EQ(other->mulSubstate, 35u);
        } else {
            EXPECT_EQ(v->mulAIState, 2u) << "back to duty";
        }
        // Both rounds expect the same remark, so nothing from the first may linger in the shared
        // list.
        AI::mlistForbiddenRemarks.Destroy();
        if (other != nullptr) other->mulAIState = 10;  // out of the next call
        v->mulAIState = 10;
    }
}

TEST_F(KRArtificialMalignityAlarmTest, AFailedRunToTheRallyPointFleesAfterHelpOrReturnsToDuty) {
    for (uint8_t flee : {1, 0}) {
        TestVillain* v = Seeing(100, 100);
        v->mulAIState = 6;
        v->mulSubstate = 208;
        v->mbFleeAfterHelp = flee;
        v->mposInterest = Where(300, 100);
        v->mulCurrentRemark = KRremarkNone;
        AI::mlistForbiddenRemarks.Destroy();
        Think(v, Brain::kMoveFailed);
        // Compares two truths: a scream with the flag set, and none without it.
        EXPECT_EQ(v->mulCurrentRemark == KRremarkScream, flee != 0) << "the flight screams: " << int(flee);
        if (flee == 0) { EXPECT_EQ(v->mulAIState, 2u); }
        v->mulAIState = 10;
    }
}

// The first arrival is the comrade the caller's timer steps then look at:
// after the greeting (38) and the wait (39) he turns to him (37).
TEST_F(KRArtificialMalignityAlarmTest, TheGreetedFirstArrivalIsTheComradeTheCallerTurnsTo) {
    TestVillain* caller = Caller(100, 100);
    caller->mposInterest = Where(400, 400);
    TestVillain* first = Seeing(150, 100);
    // Still on his way when first arrives, he keeps the squad from forming, so the caller's timers
    // run from 38 through 39.
    Seeing(100, 150);
    Calls(caller);
    Arrives(first);
    ASSERT_EQ(caller->mulSubstate, 38u);
    Expire(caller);
    ASSERT_EQ(caller->mulSubstate, 39u);
    Expire(caller);
    EXPECT_EQ(caller->mulAIState, 3u) << "not back to duty";
    EXPECT_EQ(caller->mulSubstate, 37u);
}

}  // namespace
