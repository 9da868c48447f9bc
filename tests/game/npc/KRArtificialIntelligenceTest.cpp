// The AI framework around every think: the script events, the budget of
// queued thinks, the history, the script lock, the drop rules, the
// follow-ups' depth, the alert figures and the music.
#include <gtest/gtest.h>

#include "NPCTestSupport.h"
#include "game/sound/KRArtificialIntelligenceInterface.h"
#include "game/sound/KRSound.h"

namespace {

using AI = KRArtificialIntelligence;

using KRArtificialIntelligenceTest = NPCTest;

// Kinds 0, 6, 8 and 26 map to their own number, others are remapped, such as 27 to 37 and 32 to 9.
// The two negative results are distinct: of the kinds sampled here only 33 gives -1, the others
// without an event give -2.
TEST_F(KRArtificialIntelligenceTest, KindsMapToScriptEvents) {
    const struct {
        uint32_t kind;
        int32_t event;
    } cases[] = {{0, 0},   {6, 6},   {7, -2},  {8, 8},   {9, -2},  {21, -2}, {26, 26}, {27, 37}, {28, 40},
                 {29, 39}, {30, -2}, {31, 41}, {32, 9},  {33, -1}, {34, -2}, {35, 27}, {44, 36}, {45, 38},
                 {46, -2}, {47, -2}};
    for (const auto& c : cases) EXPECT_EQ(AI::ScriptEventOf(c.kind), c.event) << c.kind;
}

TEST_F(KRArtificialIntelligenceTest, GravityOfEachAlert) {
    const int32_t gravity[] = {0, 1, 2, 1, 0, 1, 2, 2};
    for (uint32_t alert = 0; alert < 8; ++alert) EXPECT_EQ(AI::GetGravity(alert), gravity[alert]) << alert;
    // State codes pass through unchanged up to 11; 12 is already out of range and falls back to 0.
    EXPECT_EQ(AI::AIStateCode(11), 11);
    EXPECT_EQ(AI::AIStateCode(12), 0);
}

TEST_F(KRArtificialIntelligenceTest, TheBudgetIsAFifthOfTheQueuePlusThreeAndEarlyDropsUseNone) {
    Brain* npc = NPC();
    // Ten queued give 10 / 5 + 3 = 5 thinks, so five stimuli stay in the queue for a later frame.
    for (int i = 0; i < 10; ++i) AI::QueueStimulus(To(npc, 19));
    AI::AllAIHourglass();
    EXPECT_EQ(npc->mReacted.size(), 5u);
    EXPECT_EQ(AI::mlistStaticStimulusQueue.Count(), 5);

    // One queued stimulus whose reaction queues more: three thinks.
    AI::mlistStaticStimulusQueue.Destroy();
    npc->mReacted.clear();
    // Each reaction refills the queue, so only the budget ends the loop: 1 / 5 + 3 = 3 with
    // integer division, taken from the queue's length before the thinks began.
    npc->mReaction = [](Brain& self, KRStimulus&) { AI::QueueStimulus(To(&self, 19)); };
    AI::QueueStimulus(To(npc, 19));
    // Thinks are counted per frame number. Without a new tick the five already spent would exceed
    // this round's budget of three and nothing would think.
    ++mpEngine->mulTick;
    AI::AllAIHourglass();
    EXPECT_EQ(npc->mReacted.size(), 3u);

    // A locked NPC's stimuli are dropped before they count.
    AI::mlistStaticStimulusQueue.Destroy();
    npc->mReaction = nullptr;
    npc->mReacted.clear();
    Brain* locked = NPC();
    locked->ScriptLockAI(false);
    // The locked NPC's ten go in first, so that if drops were counted they would use up the budget
    // of 20 / 5 + 3 = 7 before the other NPC's stimuli came up.
    for (int i = 0; i < 10; ++i) AI::QueueStimulus(To(locked, 19));
    for (int i = 0; i < 10; ++i) AI::QueueStimulus(To(npc, 19));
    ++mpEngine->mulTick;
    AI::AllAIHourglass();
    EXPECT_EQ(locked->mHanded.size(), 10u);
    EXPECT_EQ(npc->mReacted.size(), 7u) << "a budget of 7 for 20, none of it used by the drops";
}

// The next level (or a load) may start on the frame number the last one
// ended on: the count of thinks spent then is not carried over.
TEST_F(KRArtificialIntelligenceTest, ANewLevelStartsWithTheWholeBudget) {
    Brain* npc = NPC();
    for (int i = 0; i < 10; ++i) AI::QueueStimulus(To(npc, 19));
    AI::AllAIHourglass();
    ASSERT_EQ(npc->mReacted.size(), 5u);
    AI::mlistStaticStimulusQueue.Destroy();
    npc->mReacted.clear();
    // The tick is left alone on purpose. One queued stimulus allows three thinks and five are
    // already spent on this frame number, so the think below happens only if InitAI clears the
    // count.
    AI::InitAI();
    AI::QueueStimulus(To(npc, 19));
    AI::AllAIHourglass();
    EXPECT_EQ(npc->mReacted.size(), 1u);
}

// The newest kind sits at index 0. The same kind again raises its count in place, while a
// different one pushes the older entries down with their counts. Kind 48 marks an entry not used
// yet.
TEST_F(KRArtificialIntelligenceTest, ARepeatedKindRaisesTheNewestCountUpTo1001) {
    Brain* npc = NPC();
    npc->RecordInHistory(3);
    npc->RecordInHistory(3);
    EXPECT_EQ(npc->mslHistoryKinds[0], 3);
    EXPECT_EQ(npc->muwHistoryCounts[0], 2);
    EXPECT_EQ(npc->mslHistoryKinds[1], 48);
    npc->RecordInHistory(5);
    EXPECT_EQ(npc->mslHistoryKinds[0], 5);
    EXPECT_EQ(npc->mslHistoryKinds[1], 3);
    EXPECT_EQ(npc->muwHistoryCounts[1], 2);
    // Unbounded, the count would reach 1 + 1100 = 1101; it stops at 1001.
    for (int i = 0; i < 1100; ++i) npc->RecordInHistory(5);
    EXPECT_EQ(npc->muwHistoryCounts[0], 1001);
}

TEST_F(KRArtificialIntelligenceTest, TheScriptLockDropsOrHoldsStimuli) {
    for (const bool keep : {false, true}) {
        Brain* npc = NPC();
        npc->ScriptLockAI(keep);
        // Even a lock that keeps stimuli drops kinds 4 and 6. Only 19 and 3 are held, in the order
        // they arrived.
        for (uint32_t kind : {4u, 6u, 19u, 3u}) npc->ThinkOn(kind);
        EXPECT_TRUE(npc->mReacted.empty());
        std::vector<uint32_t> held;
        for (const KRStimulus& stimulus : npc->mlistPendingStimuli) held.push_back(stimulus.mulKind);
        EXPECT_EQ(held, keep ? std::vector<uint32_t>({19, 3}) : std::vector<uint32_t>()) << keep;
    }
}

TEST_F(KRArtificialIntelligenceTest, UnlockingReturnsToDutyUnlessAsleepOrAReplayIsPending) {
    const struct {
        uint32_t state;
        bool replayPending;
        int duty;
    } cases[] = {{2, false, 1}, {0, false, 0}, {2, true, 0}};
    for (const auto& c : cases) {
        Brain* npc = NPC();
        npc->mulAIState = c.state;
        npc->mvectorDetection = {1, 2};
        npc->ScriptLockAI(true);
        // Kind 33 arriving during a keeping lock leaves a replay pending, and unlocking then does
        // not call for duty itself.
        if (c.replayPending) npc->ThinkOn(33);
        npc->ScriptUnlockAI();
        EXPECT_EQ(npc->mbScriptLocked, 0);
        EXPECT_EQ(npc->miDuty, c.duty) << c.state << c.replayPending;
        // The detection values are zeroed in all three cases, but the vector keeps its size.
        EXPECT_EQ(npc->mvectorDetection, (std::vector<uint32_t>{0, 0}));
    }
}

TEST_F(KRArtificialIntelligenceTest, ATimerStimulusAfterTheSubstateChangedIsDropped) {
    Brain* npc = NPC();
    npc->mulSubstate = 40;
    // Launching the timer remembers the current substate, 40. Kind 8, the timer's stimulus, gets
    // through only while the NPC is still in it.
    npc->LaunchTimer(10);
    EXPECT_EQ(npc->mulDutySubstate, 40u);
    npc->ThinkOn(8);
    EXPECT_EQ(npc->mReacted, (std::vector<uint32_t>{8}));
    npc->mulSubstate = 41;
    npc->ThinkOn(19);
    EXPECT_EQ(npc->mbGeneralTimer, 0) << "a think in another substate stops the timer";
    npc->ThinkOn(8);
    EXPECT_EQ(npc->mReacted, (std::vector<uint32_t>{8, 19}));
}

TEST_F(KRArtificialIntelligenceTest, AFollowUpDeepInTheRecursionReturnsToDutyOrIsDropped) {
    const struct {
        int32_t depth;  // before the think opens
        size_t thinks;
        int duty;
    } cases[] = {{98, 2, 0}, {99, 1, 1}, {109, 1, 1}, {110, 1, 0}};
    for (const auto& c : cases) {
        Brain* npc = NPC();
        npc->mReaction = [](Brain& self, KRStimulus& stimulus) {
            // Only kind 19 asks for a follow-up; the follow-up's own think must not set the flag
            // again, or the count of thinks would not stay at two.
            if (stimulus.mulKind == 19) self.mbPendingFollowUp5 = 1;
        };
        // The cases sit on both sides of each limit: from depth 98 the follow-up still runs, from
        // 99 to 109 it becomes a return to duty, and from 110 it is dropped with no duty either.
        AI::mslThinkMethodRecursionDepth = c.depth;
        npc->ThinkOn(19);
        EXPECT_EQ(AI::mslThinkMethodRecursionDepth, c.depth);
        EXPECT_EQ(npc->mHanded.size(), c.thinks) << c.depth;
        EXPECT_EQ(npc->miDuty, c.duty) << c.depth;
    }
    // The depth is static and shared by all NPCs, so it must not leak into later tests.
    AI::mslThinkMethodRecursionDepth = 0;
}

TEST_F(KRArtificialIntelligenceTest, TheVillainFigureFallsOnlyWhenNoVillainHoldsIt) {
    Brain* first = NPC(KRelementTypeVillain);
    Brain* second = NPC(KRelementTypeVillain);
    Brain* civilian = NPC();
    first->SetAlertStatus(2, false);
    second->SetAlertStatus(2, false);
    civilian->SetAlertStatus(1, false);
    EXPECT_EQ(AI::mCurrentOverallVillainAlertStatus, 2u);
    first->SetAlertStatus(0, false);
    EXPECT_EQ(AI::mCurrentOverallVillainAlertStatus, 2u) << "the second villain holds it";
    EXPECT_EQ(KRArtificialIntelligenceInterface::CurrentOverallVillainAlertStatus(), 2u);
    second->SetAlertStatus(0, false);
    EXPECT_EQ(AI::mCurrentOverallAlertStatus, 1u) << "the civilian's alert";
    EXPECT_EQ(AI::mCurrentOverallVillainAlertStatus, 0u) << "the civilian does not hold the villains' figure";
    second->SetAlertStatus(4, false);
    // The view gets the alert's own number, not its gravity, which is 0 for alert 4.
    EXPECT_EQ(second->mView.mslAlertStatus, 4);
}

TEST_F(KRArtificialIntelligenceTest, TheSuspectLevelsFollowTheAlert) {
    Brain* npc = NPC();
    npc->SetAlertStatus(2, false);
    EXPECT_EQ(npc->muwSuspectLevels[0], 8192);
    EXPECT_EQ(npc->muwSuspectLevels[1], 8192);
    npc->muwSuspectLevels[4] = 500;
    npc->SetAlertStatus(1, false);
    EXPECT_EQ(npc->muwSuspectLevels[1], 8191) << "from a fight, T just below full";
    EXPECT_EQ(npc->muwSuspectLevels[4], 0) << "the alarm counter cleared";
    // 8000 + 500 would exceed 8191, so the second value is trimmed to 8191 - 8000 = 191.
    npc->SetConsciousLevels(8000, 500);
    EXPECT_EQ(npc->muwSuspectLevels[3], 191) << "in alert 1, T + U stays below 8192";
    npc->SetAlertStatus(0, false);
    EXPECT_EQ(npc->muwSuspectLevels[0], 8191);
    EXPECT_EQ(npc->muwSuspectLevels[1], 0);
}

TEST_F(KRArtificialIntelligenceTest, TheMusicFollowsTheVillainFigure) {
    // The sound is never passed to the AI; constructing it is what lets the AI reach it, so it has
    // to exist before the first alert change.
    KRSound sound(0);
    Brain* villain = NPC(KRelementTypeVillain);
    villain->SetAlertStatus(1, false);
    EXPECT_GT(sound.mulAlertLevel, 0u) << "alert music";
    villain->SetAlertStatus(2, false);
    EXPECT_GT(sound.mulFightLevel, 0u) << "fight music";
    villain->SetAlertStatus(0, true);
    EXPECT_EQ(sound.mulQuietLevel, 128u) << "forced quiet";
    EXPECT_EQ(sound.mulAlertLevel + sound.mulFightLevel, 0u);
}

TEST_F(KRArtificialIntelligenceTest, AKnockOutCalmsTheNPCAndSendsItToSleep) {
    Brain* npc = NPC(KRelementTypeVillain);
    npc->SetAlertStatus(2, false);
    npc->muwSuspectLevels[2] = 100;
    // Kind 17 is dealt with before the NPC's own reaction, which is why nothing is recorded
    // although state, substate, view and alert all change.
    npc->ThinkOn(17);
    EXPECT_TRUE(npc->mReacted.empty());
    EXPECT_EQ(npc->mulAlertStatus, 0u);
    EXPECT_EQ(npc->mulAIState, 0u);
    EXPECT_EQ(npc->mulSubstate, 2u);
    EXPECT_EQ(npc->mView.mubViewStatus, 8);
    EXPECT_EQ(npc->muwSuspectLevels[0], 0);
    EXPECT_EQ(npc->muwSuspectLevels[2], 100) << "the scarecrow level stays";
    npc->ThinkOn(19);
    EXPECT_TRUE(npc->mReacted.empty()) << "substate 2 lets only kind 15 through";
}

}  // namespace
