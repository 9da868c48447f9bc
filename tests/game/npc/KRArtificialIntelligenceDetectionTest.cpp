// What a brain keeps of the characters (detection levels with their
// stimuli, heard marks) and how it decides (the considerations and the
// random answers that read them).
#include <gtest/gtest.h>

#include <cstdlib>

#include "NPCSightTestSupport.h"
#include "platform/zarsdlfw.h"

namespace {

using AI = KRArtificialIntelligence;

class KRArtificialIntelligenceDetectionTest : public NPCSightTest {};

TEST_F(KRArtificialIntelligenceDetectionTest, DetectionLevelsRaiseSeenIdentifiedAndLost) {
    Character(100, 50);
    Brain* npc = Watcher(100, 100);
    npc->UpdateDetection(0, 2);
    // Jumping from 0 straight to 2 still passes through level 1, so both stimuli are handed over
    // in order: 0 for seen, then 1 for identified. The same call also sets the heard mark.
    EXPECT_EQ(npc->mHanded, (std::vector<uint32_t>{0, 1})) << "seen, then identified";
    EXPECT_EQ(npc->mvectorDetection[0], 2u);
    EXPECT_EQ(npc->HeardMark(0), 1);
    npc->UpdateDetection(0, 1);
    EXPECT_EQ(npc->mvectorDetection[0], 2u) << "an identified character is not lowered to seen";
    EXPECT_EQ(npc->mHanded.size(), 2u);
    npc->mubDazzleRequest = 1;
    npc->UpdateDetection(0, 0);
    EXPECT_EQ(npc->mvectorDetection[0], 2u) << "a dazzled NPC does not lose sight";
    npc->mubDazzleRequest = 0;
    npc->UpdateDetection(0, 0);
    EXPECT_EQ(npc->mHanded, (std::vector<uint32_t>{0, 1, 2}));
    // Losing sight has brought the level back to 0, so neither CondoleOn call may change it. Only
    // after the level is raised to 1 does CondoleOn turn it into kDetectedDead, and from then on a
    // raise to 2 is refused.
    npc->CondoleOn(0);
    npc->UpdateDetection(0, 0);
    npc->CondoleOn(0);
    EXPECT_EQ(npc->mvectorDetection[0], 0u) << "only a detected character becomes dead";
    npc->UpdateDetection(0, 1);
    npc->CondoleOn(0);
    npc->UpdateDetection(0, 2);
    EXPECT_EQ(npc->mvectorDetection[0], AI::kDetectedDead) << "the dead stay dead";
}

TEST_F(KRArtificialIntelligenceDetectionTest, HearingACharacterOnceWhileNotDetected) {
    Character(100, 50);
    auto* npc = Watcher<Listener>(100, 100);
    // The first call raises one stimulus of type 3 with volume 120 and sets the mark. The second,
    // at 90, finds the mark set and neither adds a stimulus nor changes the stored volume.
    npc->UpdateHearing(0, 120);
    npc->UpdateHearing(0, 90);
    std::vector<KRStimulus> noises = npc->Of(3);
    ASSERT_EQ(noises.size(), 1u) << "a mark already set raises nothing";
    EXPECT_EQ(noises[0].mnoise.muwVolume, 120);
    EXPECT_EQ(noises[0].mnoise.mulType, 10u);
    EXPECT_EQ(noises[0].mnoise.muwSourceIndex, 0);
    EXPECT_FLOAT_EQ(noises[0].mnoise.mposition.mfX, 100.0f);
    // Clearing the marks takes the earlier noise out of play, so the count staying at 1 hangs on
    // the detection that follows.
    npc->ResetAcousticalPCDetections();
    npc->UpdateDetection(0, 1);
    npc->UpdateHearing(0, 0);
    npc->UpdateHearing(0, 120);
    EXPECT_EQ(npc->Of(3).size(), 1u) << "a detected character is not heard";
}

// The considerations gather in static totals, and EvaluateConsiderations both scores and clears
// them. Each check below therefore depends only on the ConsiderValue calls since the previous
// evaluation.
TEST_F(KRArtificialIntelligenceDetectionTest, TheScoreOfTheConsiderations) {
    EXPECT_EQ(AI::EvaluateConsiderations(), 50) << "nothing considered";
    AI::ConsiderValue(true, 10, 5, 50);
    EXPECT_EQ(AI::EvaluateConsiderations(), 0) << "only positive thresholds, none passed";
    // Passing false inverts the value: 10 becomes 90, which passes the threshold of 50. The score
    // is then 100, not 90.
    AI::ConsiderValue(false, 10, 5, 50);
    EXPECT_EQ(AI::EvaluateConsiderations(), 100);
    AI::ConsiderValue(true, 80, 1, 0);
    AI::ConsiderValue(false, 80, 1, 0);
    EXPECT_EQ(AI::EvaluateConsiderations(), 50) << "80 and 100 - 80";
    AI::ConsiderValue(true, 60, 1, 0);
    // The sum is 260 and the weights are 1 + 2, so the integer division gives 86 and drops the
    // remainder.
    AI::ConsiderValue(true, 90, 2, 50);
    // (60 x 2 + 60 + 80) / 3
    EXPECT_EQ(AI::EvaluateConsiderations(), 86);
    EXPECT_EQ(AI::muwSumOfWeights, 0);
    EXPECT_FALSE(AI::mbPositiveTresholdValues);
}

TEST_F(KRArtificialIntelligenceDetectionTest, RandomAnswersFollowTheScore) {
    // A fixed seed makes the 4000 draws repeat from run to run. With nothing considered the score
    // is 50, which picks the middle chance. The spread of 4000 even draws is about 32, so a margin
    // of 200 is wide.
    std::srand(12345);
    int yes = 0;
    for (int draw = 0; draw < 4000; ++draw) yes += AI::RandomBool(0, 0, 50, 100, 100) ? 1 : 0;
    EXPECT_NEAR(yes, 2000, 200) << "half the time at 50";
    for (uint8_t score : {75, 90, 100}) {
        for (int draw = 0; draw < 200; ++draw) {
            // Each RandomBool uses up the consideration, so it must be given again before every
            // draw; otherwise the score would fall back to 50. Scores of 75 and above land on the
            // chances of 100, and 20 lands on those of 0.
            AI::ConsiderValue(true, score, 1, 0);
            ASSERT_TRUE(AI::RandomBool(0, 0, 50, 100, 100)) << int(score);
        }
    }
    for (int draw = 0; draw < 200; ++draw) {
        AI::ConsiderValue(true, 20, 1, 0);
        ASSERT_FALSE(AI::RandomBool(0, 0, 50, 100, 100));
        AI::ConsiderValue(true, 0, 1, 0);
        ASSERT_FALSE(AI::RandomBool(0, 100)) << "a score of 0";
        AI::ConsiderValue(true, 100, 1, 0);
        ASSERT_TRUE(AI::RandomBool(0, 100)) << "a score of 100";
    }
    // The limit is inclusive: 60 against 60 is a yes, 59 is a no.
    AI::ConsiderValue(true, 60, 1, 0);
    EXPECT_TRUE(AI::NoOrYes(60));
    AI::ConsiderValue(true, 59, 1, 0);
    EXPECT_FALSE(AI::NoOrYes(60));

    // The first number after the seed is kept for comparison. If RandomValue drew one although
    // both bounds are 5, the later vardrand would return the second number instead.
    std::srand(99);
    const int first = vardrand();
    std::srand(99);
    EXPECT_EQ(AI::RandomValue(0, 5, 5), 5);
    EXPECT_EQ(vardrand(), first) << "no draw";
    AI::ConsiderValue(true, 37, 1, 0);
    EXPECT_EQ(AI::RandomValue(3, 0, 100), 37);
    for (int draw = 0; draw < 200; ++draw) {
        AI::ConsiderValue(true, 95, 1, 0);
        const int16_t value = AI::RandomValue(2, -100, 100);
        ASSERT_GE(value, -100);
        ASSERT_LE(value, 100);
    }
    EXPECT_EQ(AI::RandomValue(7, 0, 100), 0);
}

TEST_F(KRArtificialIntelligenceDetectionTest, WaitingChainsAndTargetTypes) {
    Brain* a = Watcher(100, 100);
    Brain* b = Watcher(200, 100);
    Brain* c = Watcher(300, 100);
    // A link counts only while the waiting NPC is in substate 150. Setting b to 0 further down
    // breaks the chain although its pointer to c stays.
    a->mulSubstate = b->mulSubstate = 150;
    a->mpWaitingFor = b;
    b->mpWaitingFor = c;
    EXPECT_TRUE(a->IsIndirectlyWaitingForMe(c, 1));
    EXPECT_FALSE(a->IsIndirectlyWaitingForMe(c, 0)) << "one link is not enough";
    b->mulSubstate = 0;
    EXPECT_FALSE(a->IsIndirectlyWaitingForMe(c, 5));
    // Now a and b wait for each other and c is never reached, so only the bound of 1000 stops the
    // walk.
    b->mpWaitingFor = a;
    b->mulSubstate = 150;
    EXPECT_FALSE(a->IsIndirectlyWaitingForMe(c, 1000)) << "a loop ends at the bound";
    EXPECT_EQ(AI::GetTargetType(Character(0, 0)), 0);
    EXPECT_EQ(AI::GetTargetType(a), 1);
    // The one character was made two checks above and has index 0, so 1 is the first index past
    // the characters.
    EXPECT_EQ(AI::GetPC(1), nullptr) << "past the characters: the scarecrow, none here";
}

}  // namespace
