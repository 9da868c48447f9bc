// The villain's Think around its reactions: a refused stimulus, the
// history, the bookkeeping of sights and noises, the considerations, the
// task priority over every kind and the dispatch table.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "VillainTestSupport.h"
#include "game/objects/KRElementObject.h"

namespace {

using AI = KRArtificialIntelligence;
using Reaction = KRArtificialMalignity::Reaction;

// Feeds a villain's brain hand-made stimuli and reads back the fields that Think and its helpers
// leave behind. Calm supplies a villain in a known state, Noise or a KRStimulus supplies the
// event, and Think, Consider or UpdateNewTaskPriority is then called directly, so no engine tick
// comes between cause and check. Consider adds to sums that are static and shared between
// villains, so the test using them clears them before and after. DispatchOf is tested without a
// villain, since its answer depends on its three arguments alone.
class KRArtificialMalignityThinkTest : public VillainTest {
protected:
    // Kind 3 is the heard noise; its type and volume travel in the mnoise payload, which both the
    // stress and curiosity bookkeeping and the priority lookup read.
    static KRStimulus Noise(uint32_t type, uint16_t volume) {
        KRStimulus stimulus(3, KRStimulus::kNoise);
        stimulus.mnoise.mulType = type;
        stimulus.mnoise.muwVolume = volume;
        return stimulus;
    }
    // A villain on duty whose reactions leave it be.
    TestVillain* Calm() {
        TestVillain* v = At(100, 100);
        // Written straight to the fields rather than through SetState, so the villain arrives here
        // without any state change having run. The dispatch test shows that this pair still reacts
        // to some kinds, such as 33.
        v->mulAIState = 2;
        v->mulSubstate = 128;
        return v;
    }
};

TEST_F(KRArtificialMalignityThinkTest, ARefusedStimulusReturnsTrueAndChangesNothing) {
    TestVillain* v = Calm();
    // 42 is a marker that would be overwritten if Think got as far as the priority. The same noise
    // gives an unlocked villain stress, so the zero below shows that the lock is tested before the
    // bookkeeping. 48 in a history slot means that no kind has been recorded there.
    v->muwNewTaskPriority = 42;
    v->mbScriptLocked = 1;
    KRStimulus noise = Noise(2, 100);
    EXPECT_TRUE(v->Think(noise));
    EXPECT_EQ(v->muwNewTaskPriority, 42);
    EXPECT_EQ(v->mubStress, 0);
    EXPECT_EQ(v->mslHistoryKinds[0], 48);
}

TEST_F(KRArtificialMalignityThinkTest, TheHistoryCountsARepeatedKindUpTo1001) {
    TestVillain* v = Calm();
    // A kind equal to the newest entry raises that entry's count instead of taking a new slot, so
    // 1200 noises fill slot 0 alone and slot 1 keeps its empty mark 48. The count stops at 1001,
    // well before the loop does.
    for (int i = 0; i < 1200; ++i) {
        KRStimulus noise = Noise(6, 0);
        v->Think(noise);
    }
    EXPECT_EQ(v->mslHistoryKinds[0], 3);
    EXPECT_EQ(v->muwHistoryCounts[0], 1001);
    EXPECT_EQ(v->mslHistoryKinds[1], 48);
}

TEST_F(KRArtificialMalignityThinkTest, NoisesMakeCuriousAndStressedByTypeAndState) {
    // One noise is given to a fresh villain per case, so the expected values are also the amounts
    // added. Type 2 at volume 100 adds 10 to curiosity 0 and 30 stress in state 5, but no
    // curiosity and 1 stress in state 10.
    struct Case {
        uint32_t type;
        uint16_t volume;
        KRaIState state;
        uint8_t curiosityKind, curiosity, stress;
    };
    // State 5 outside its menace substates has no reaction to add its own.
    for (const Case& c : {Case{2, 100, 5, 0, 10, 30}, Case{2, 100, 10, 0, 0, 1}, Case{4, 200, 5, 1, 50, 50},
                          Case{8, 50, 5, 7, 20, 0}, Case{13, 50, 5, 5, 20, 0}, Case{14, 50, 5, 6, 20, 0},
                          Case{11, 200, 5, 0, 0, 0}}) {
        TestVillain* v = Calm();
        v->mulAIState = c.state;
        v->mulSubstate = c.state == 10 ? 200 : 128;
        KRStimulus noise = Noise(c.type, c.volume);
        v->Think(noise);
        EXPECT_EQ(v->marrCuriosity[c.curiosityKind], c.curiosity) << c.type << " in " << c.state;
        EXPECT_EQ(v->mubStress, c.stress) << c.type << " in " << c.state;
    }
    // The counter stops at its cap, the stress at 100.
    TestVillain* v = Calm();
    // At the amounts seen in state 5, six such noises would come to 60 curiosity and 180 stress,
    // so both caps are passed and not merely touched.
    for (int i = 0; i < 6; ++i) {
        KRStimulus noise = Noise(2, 100);
        v->Think(noise);
    }
    EXPECT_EQ(v->marrCuriosity[0], 40);
    EXPECT_EQ(v->mubStress, 100);
}

TEST_F(KRArtificialMalignityThinkTest, OnlyASleepingCharacterInSightKeepsTheCuriosity) {
    TestVillain* v = Calm();
    auto* sleeper = Make<TestActor>();
    std::unique_ptr<KRSequenceElement> sleeping(Command(sleeper, 84));
    // A character counts as asleep through the command of its running element, here 84, and not
    // through a flag of its own.
    sleeper->mpRunningElement = sleeping.get();
    v->marrCuriosity[3] = 20;
    KRStimulus sees(0, KRStimulus::kElement);
    sees.mpElement = sleeper;
    v->Think(sees);
    EXPECT_EQ(v->marrCuriosity[3], 20);
    // Detached before the unique_ptr frees the element at the end of the test; the sleeper lives
    // longer and would be left with a dangling pointer.
    sleeper->mpRunningElement = nullptr;
    auto* awake = Make<TestActor>();
    sees.mpElement = awake;
    v->Think(sees);
    EXPECT_EQ(v->marrCuriosity[3], 0);
}

TEST_F(KRArtificialMalignityThinkTest, ConsiderationsFeedTheVillainsValues) {
    TestVillain* v = Calm();
    v->mubLaziness = 80;
    v->mubBloodAlcohol = 0;
    // Clears the static sums, so that what an earlier test considered is not counted here. The
    // later calls do the same: after the next one the sum is 35 and not 70 + 35.
    AI::EvaluateConsiderations();
    v->Consider(81, 1);
    EXPECT_EQ(AI::muwSumOfValuesToConsider, 50);
    v->Consider(-60, 1);
    EXPECT_EQ(AI::muwSumOfValuesToConsider, 50 + 20);
    v->Consider(99, 1);  // no such code
    // The unknown code 99 adds neither value nor weight: three calls of weight 1 leave a sum of
    // weights of 2.
    EXPECT_EQ(AI::muwSumOfWeights, 2);
    AI::EvaluateConsiderations();
    v->mubBloodAlcohol = 7;
    v->Consider(81, 1);
    EXPECT_EQ(AI::muwSumOfValuesToConsider, 35);
    AI::EvaluateConsiderations();
}

TEST_F(KRArtificialMalignityThinkTest, ThePriorityTableCoversEveryKind) {
    TestVillain* v = Calm();
    // Kinds without a priority of their own leave the one before: 77. A
    // noise without its payload is of type 0.
    const std::map<uint32_t, uint16_t> table = {
        {0, 10}, {1, 10}, {2, 10}, {3, 7}, {10, 6}, {11, 77}, {13, 2}, {14, 8}, {16, 10}, {18, 10}, {22, 3},
        {23, 9}, {25, 2}, {29, 1}, {31, 9}, {35, 2}, {36, 10}, {37, 9}, {38, 9}, {39, 9}, {40, 9}, {41, 9}, {43, 3}};
    // Runs up to and including kLastKind, so a kind added to the enumeration is checked at once:
    // given a priority, it fails here until the table lists it.
    for (uint32_t kind = 0; kind <= KRStimulus::kLastKind; ++kind) {
        v->muwNewTaskPriority = 77;
        KRStimulus stimulus(kind);
        v->UpdateNewTaskPriority(stimulus);
        const auto it = table.find(kind);
        EXPECT_EQ(v->muwNewTaskPriority, it != table.end() ? it->second : 77) << "kind " << kind;
    }
    // This local type hides the fixture's Noise helper, which is why the call below spells out the
    // class name. The types chosen sit on both sides of the places where the priority changes: 5
    // and 6, 10 and 11, 12 and 13, 18 and 19.
    struct Noise {
        uint32_t type;
        uint16_t priority;
    };
    for (const Noise& n : {Noise{0, 7}, Noise{5, 7}, Noise{6, 77}, Noise{10, 3}, Noise{11, 9}, Noise{12, 9},
                           Noise{13, 3}, Noise{18, 3}, Noise{19, 77}}) {
        v->muwNewTaskPriority = 77;
        v->UpdateNewTaskPriority(KRArtificialMalignityThinkTest::Noise(n.type, 0));
        EXPECT_EQ(v->muwNewTaskPriority, n.priority) << "noise " << n.type;
    }
    // Falling in love ends the task under way.
    v->muwTaskPriority = 9;
    // The task's priority drops from 9 to that of the duty, 4, so that later stimuli are weighed
    // against the duty and no longer against the abandoned task.
    v->muwDutyTaskPriority = 4;
    v->UpdateNewTaskPriority(KRStimulus(35));
    EXPECT_EQ(v->muwTaskPriority, 4);
}

TEST_F(KRArtificialMalignityThinkTest, ASleeperInSightIsOfLowPriorityToADrunkOrDullVillainOutdoors) {
    TestVillain* v = Calm();
    auto* sleeper = Make<Placed<KRElementActorHuman>>(KRelementTypePC);
    std::unique_ptr<KRSequenceElement> sleeping(Command(sleeper, 84));
    sleeper->mpRunningElement = sleeping.get();
    KRStimulus sees(0, KRStimulus::kElement);
    sees.mpElement = sleeper;
    struct Case {
        uint8_t alcohol, iq, shown;
        uint16_t priority;
    };
    // An intelligence below 90 lowers the priority from 10 to 3 only while the villain is shown:
    // 89 does, 90 does not, and 50 does not when hidden. Alcohol at 51 lowers it even for a
    // clever, hidden villain.
    for (const Case& c : {Case{0, 89, 1, 3}, Case{0, 90, 1, 10}, Case{0, 50, 0, 10}, Case{51, 120, 0, 3}}) {
        v->mubBloodAlcohol = c.alcohol;
        v->mubIQ = c.iq;
        v->mbShown = c.shown;
        v->UpdateNewTaskPriority(sees);
        EXPECT_EQ(v->muwNewTaskPriority, c.priority) << int(c.alcohol) << " " << int(c.iq) << " " << int(c.shown);
    }
    sleeper->mpRunningElement = nullptr;
}

TEST_F(KRArtificialMalignityThinkTest, TheDispatchTableRoutesEachStateAndKind) {
    struct Case {
        KRaIState state;
        KRsubstate substate;
        uint32_t kind;
        Reaction reaction;
    };
    // Most states appear with a kind that is taken and one that is not. The substate matters too:
    // kind 3 is ignored in 0/4 but taken in 0/0, and in state 10 it goes to Fight from 151, to
    // Hunt from 188 and nowhere from 189.
    for (const Case& c : {
             Case{0, 4, 8, Reaction::Calm},          Case{0, 4, 3, Reaction::None},
             Case{0, 0, 3, Reaction::Calm},          Case{0, 0, 0, Reaction::None},
             Case{1, 6, 46, Reaction::Calm},         Case{1, 6, 2, Reaction::None},
             Case{2, 128, 33, Reaction::Calm},       Case{2, 128, 2, Reaction::None},
             Case{2, 128, 25, Reaction::None},       Case{3, 9, 20, Reaction::Seeking},
             Case{3, 9, 7, Reaction::None},          Case{4, 116, 30, Reaction::Suspicious},
             Case{4, 116, 22, Reaction::None},       Case{5, 189, 18, Reaction::Menacing},
             Case{5, 189, 0, Reaction::None},        Case{5, 192, 0, Reaction::Menacing},
             Case{5, 197, 0, Reaction::None},        Case{6, 0, 39, Reaction::LookingForHelp},
             Case{7, 0, 44, Reaction::Simulating},   Case{8, 204, 22, Reaction::Panicking},
             Case{9, 216, 19, Reaction::Surrendering}, Case{9, 216, 3, Reaction::None},
             Case{10, 151, 3, Reaction::Fight},      Case{10, 188, 3, Reaction::Hunt},
             Case{10, 189, 3, Reaction::None},       Case{11, 220, 8, Reaction::Berserk},
             Case{11, 225, 8, Reaction::None},       Case{11, 0, 15, Reaction::Berserk},
             Case{12, 0, 0, Reaction::None},
         }) {
        EXPECT_EQ(KRArtificialMalignity::DispatchOf(c.state, c.substate, c.kind), c.reaction)
            << c.state << "/" << c.substate << " kind " << c.kind;
    }
}

TEST_F(KRArtificialMalignityThinkTest, AStateWithoutAReactionChangesNothingAndOthersGoBackToDuty) {
    TestVillain* v = Calm();
    v->mulAIState = 9;
    v->mulSubstate = 216;
    KRStimulus noise = Noise(6, 0);
    EXPECT_TRUE(v->Think(noise));
    EXPECT_EQ(v->mulAIState, 9u);
    EXPECT_EQ(v->mulSubstate, 216u);
    // A villain on duty keeps its substate; one panicking goes back to duty.
    v->mulAIState = 2;
    v->mulSubstate = 131;
    v->Think(noise);
    EXPECT_EQ(v->mulSubstate, 131u);
    // State 8 is not kept as 9 and 2 were. The villain ends in 2/123, and 123 can only come from
    // the return to duty, since the substate was 206 before.
    v->mulAIState = 8;
    v->mulSubstate = 206;
    v->LaunchTimer(1);
    KRStimulus timer(8);
    v->Think(timer);
    EXPECT_EQ(v->mulAIState, 2u);
    EXPECT_EQ(v->mulSubstate, 123u);
}

}  // namespace
