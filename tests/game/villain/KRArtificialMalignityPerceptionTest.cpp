// The villain's own senses: the priority gate, a character seen and
// identified by awareness and distance, the shout about a sleeper, and a
// comrade's noise.
#include <gtest/gtest.h>

#include "VillainDutyTestSupport.h"

namespace {

using AI = KRArtificialIntelligence;

class KRArtificialMalignityPerceptionTest : public VillainDutyTest {
protected:
    // Gives the frames left on the glance timer, or 0 when none runs. The subtraction is unsigned,
    // so an end already behind the frame counter would wrap to a huge number instead of going
    // negative.
    static uint32_t Glance(const AI* v) { return v->mbGlanceTimer != 0 ? v->mulGlanceTimerEnd - AI::Frame() : 0; }
};

TEST_F(KRArtificialMalignityPerceptionTest, IdentifyingUnderALowerPriorityOnlyGlancesButASightingTakesTheNewOne) {
    PlacedCharacter* pellam = Character(300, 100);
    TestVillain* v = Guard(100, 100);
    v->SetState(3, 15);
    v->mulAwareness = 2;
    v->muwTaskPriority = 9;
    // A lower number than the 9 of the task in hand, so identifying stops at the gate: a 20-frame
    // glance, with state, substate, alert and priority left as they were.
    v->muwNewTaskPriority = 5;
    v->EventIdentifyStandardProcedure(pellam);
    EXPECT_EQ(Glance(v), 20u);
    EXPECT_EQ(v->muwTaskPriority, 9);
    EXPECT_EQ(v->mulAIState, 3u);
    EXPECT_EQ(v->mulSubstate, 15u);
    EXPECT_EQ(v->mulAlertStatus, 0u) << "nothing more";

    // Nothing is reset before this call. The priority is still 9 against 5, so the change to 5
    // shows that the sighting skips the comparison which held the identification back.
    v->EventViewStandardProcedure(pellam);
    EXPECT_EQ(v->muwTaskPriority, 5) << "no gate on a sighting";
}

TEST_F(KRArtificialMalignityPerceptionTest, AtAwareness4ACharacterIsIdentifiedOnFirstSight) {
    PlacedCharacter* pellam = Character(300, 100);
    TestVillain* v = Guard(100, 100);
    v->mulAwareness = 4;
    Think(v, 0, pellam);
    EXPECT_EQ(v->DetectionOf(pellam->GetListIndex()), 2u);
    EXPECT_EQ(v->mbGotoPending, 0) << "without walking to him";
    EXPECT_EQ(v->mulAIState, 10u) << "identified, he watches him";
}

// The glance of a guard who does not go to look: Ysolde at her command 74
// alerts him, sober and outdoors as well as drunk; at another command she
// does not.
TEST_F(KRArtificialMalignityPerceptionTest, YsoldeAtHerCommand74AlertsAnyGlancingGuard) {
    struct Case {
        uint8_t alcohol;
        uint32_t command;
        uint32_t alert;
    };
    // Crosses sober and drunk with command 74 and another one. The alert follows the command
    // alone, while the 30-frame glance and state 2 come out the same in all four rounds.
    for (const Case& c : {Case{0, 74, 1}, Case{60, 74, 1}, Case{0, 5, 0}, Case{60, 5, 0}}) {
        const auto at = testing::Message() << "alcohol " << int(c.alcohol) << " command " << c.command;
        PlacedCharacter* ysolde = Character(300, 100, KRelementTypeYsolde);
        Runs(ysolde, c.command);
        TestVillain* v = Guard(100, 100);
        v->mbShown = 1;
        v->mulAwareness = 2;
        v->mubHobby = 80;  // outdoors he only glances
        v->mubBloodAlcohol = c.alcohol;
        Think(v, 0, ysolde);
        EXPECT_EQ(Glance(v), 30u) << at;
        EXPECT_EQ(v->mulAIState, 2u) << at;
        EXPECT_EQ(v->mulAlertStatus, c.alert) << at;
        // Empties the character list so that the next round's Ysolde is the only character in it.
        // The pointer from this round is not used again.
        mpEngine->mlistPC.Destroy();
    }
}

TEST_F(KRArtificialMalignityPerceptionTest, TheShoutAboutASleeperComesOnce) {
    PlacedCharacter* pellam = Character(300, 100);
    Runs(pellam, 84);
    TestVillain* v = Guard(100, 100);
    v->mulAwareness = 2;
    Think(v, 0, pellam);
    EXPECT_EQ(v->mulCurrentRemark, KRremarkSleepingGuy);
    EXPECT_EQ(v->mulAIState, 4u);
    EXPECT_EQ(v->mulSubstate, 93u);
    EXPECT_EQ(v->mpCounterpart, pellam);

    // Puts back only the state and the remark. The same character still runs command 84, so a
    // second shout would show up here as a new remark and a move to state 4.
    v->SetState(2, 128);
    v->mulCurrentRemark = KRremarkNone;
    Think(v, 0, pellam);
    EXPECT_EQ(v->mulCurrentRemark, KRremarkNone);
    EXPECT_EQ(v->mulAIState, 2u) << "later sleepers end the sighting";
    EXPECT_EQ(v->mulSubstate, 128u);
}

TEST_F(KRArtificialMalignityPerceptionTest, AnIdentifiedCharacterIsTakenShotOrWatchedByDistance) {
    struct Case {
        float distance;
        uint32_t command;  // 0: none of his own
        bool faces;
        KRsubstate substate;
    };
    // Neighbouring cases differ in one input. At 40 facing decides between 178 and 153; at 60
    // commands 211 and 271 turn 153 into 151. At 25 he is taken even with his back turned, and at
    // 100 he is only watched.
    for (const Case& c : {Case{25, 0, false, 178}, Case{40, 5, true, 178}, Case{40, 5, false, 153},
                          Case{60, 0, false, 153}, Case{60, 211, false, 151}, Case{60, 271, false, 151},
                          Case{100, 0, false, 151}}) {
        // This list is static and outlives each round's guard. It is emptied so that a halt called
        // in one round cannot silence the next, which expects the same remark.
        AI::mlistForbiddenRemarks.Destroy();
        PlacedCharacter* pellam = Character(100 + c.distance, 100);
        if (c.command != 0) Runs(pellam, c.command);
        // The character stands to the right of the guard, so the vector back to the guard has a
        // negative x. It is reduced to one of 16 directions.
        const uint16_t toVillain = static_cast<uint16_t>(QLGeoVector2D(-c.distance, 0).GetSector0to15(1.0f));
        // Adding 8 of 16 directions is a half turn, and the mask wraps the result: 12 becomes 20,
        // then 4.
        pellam->mpSprite->muwDirection = c.faces ? toVillain : static_cast<uint16_t>((toVillain + 8) & 15);
        TestVillain* v = Guard(100, 100);
        v->mulAwareness = 2;
        v->muwNewTaskPriority = 10;
        v->EventIdentifyStandardProcedure(pellam);
        EXPECT_EQ(v->mulAIState, 10u) << c.distance;
        EXPECT_EQ(v->mulSubstate, c.substate) << c.distance << " command " << c.command << (c.faces ? " facing" : "");
        EXPECT_EQ(v->mpCounterpart, pellam);
        EXPECT_EQ(v->mulCurrentRemark, KRremarkHalt);
    }
}

// What a man does, as the villain reads it: the command he runs, else his
// default order kind. Standing idle (0) he leaves a menace undisturbed,
// walking he disturbs it; lying knocked out with no command (211) he is
// not shot at.
TEST_F(KRArtificialMalignityPerceptionTest, AManWithoutACommandIsReadByHisDefaultOrderKind) {
    PlacedCharacter* pellam = Character(300, 100);
    TestVillain* v = Guard(100, 100);
    v->EventViewStandardProcedure(pellam);
    EXPECT_EQ(v->mbMenaceDisturbed, 0) << "standing still";
    Runs(pellam, 5);
    // The flag is not cleared between the two sightings, so the idle one has to come first for its
    // 0 to mean anything.
    v->EventViewStandardProcedure(pellam);
    EXPECT_EQ(v->mbMenaceDisturbed, 1) << "walking";

    // Stands 60 from the guard, the distance at which a character with no command and no special
    // idle kind gets 153 in the test above. The 151 below therefore comes from idle kind 211.
    PlacedCharacter* body = Character(160, 100);
    body->meIdleAnimation = 211;
    TestVillain* w = Guard(100, 100);
    w->mulAwareness = 2;
    w->muwNewTaskPriority = 10;
    w->EventIdentifyStandardProcedure(body);
    EXPECT_EQ(w->mulAIState, 10u);
    EXPECT_EQ(w->mulSubstate, 151u) << "watched, not shot";
}

TEST_F(KRArtificialMalignityPerceptionTest, AComradesNoiseWithoutTheBerserkFlagEndsInAGlance) {
    TestVillain* v = Guard(100, 100);
    TestVillain* comrade = Guard(300, 100);
    // The noise names its maker by position in this list, so the index 1 set below must mean the
    // comrade and not the listener. The test stops here if the order differs.
    ASSERT_EQ(mpEngine->mlistNPC[1], comrade);
    KRStimulus noise(3, KRStimulus::kNoise);
    noise.mnoise.mulType = 3;
    noise.mnoise.muwVolume = 80;
    noise.mnoise.muwSourceIndex = 1;
    noise.mnoise.mposition = Where(300, 100);
    v->Think(noise);
    EXPECT_EQ(v->mpComradeOfInterest, comrade);
    EXPECT_EQ(v->mulCurrentRemark, KRremarkWhoMakesNoise);
    EXPECT_EQ(Glance(v), 20u);
    EXPECT_EQ(v->mulAIState, 2u);
    EXPECT_EQ(v->mulSubstate, 128u);
}

TEST_F(KRArtificialMalignityPerceptionTest, IndoorsTheFirstNoiseIsInvestigatedAndTheNextCallsForHelp) {
    TestVillain* v = Guard(100, 100);
    v->mbShown = 0;
    Hear(v, 0, 80, Where(300, 100));
    EXPECT_EQ(v->mulAIState, 3u);
    EXPECT_EQ(v->mulSubstate, 19u);
    EXPECT_EQ(v->muwQuestionCooldown, 20);
    EXPECT_EQ(Timer(v), 10u);

    v->SetState(2, 128);
    // The question cooldown is deliberately left running, since it is what turns the second noise
    // into a call for help. The priority goes back to 0 so that the first errand cannot hold the
    // new noise back.
    v->muwTaskPriority = 0;
    Hear(v, 0, 80, Where(300, 100));
    EXPECT_EQ(v->mulAIState, 4u) << "the cooldown runs: he calls for help";
    EXPECT_EQ(v->mulSubstate, 119u);
    EXPECT_EQ(Timer(v), 60u);
}

}  // namespace
