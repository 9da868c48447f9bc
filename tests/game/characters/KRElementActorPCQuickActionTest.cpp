// A character's recorded quick action: Brannock gathering three shots,
// another character's recording replaced, firing with his refused shots
// skipped, a refused step keeping the recording, the commands appended
// after a shot and for the posture, the seek follow-up, and the actions
// disabled in a building.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "../actors/MotionTestSupport.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRrawInput.h"
#include "game/spatial/KRSectorMotionArea.h"

namespace {

using MotionTest::Commands;

// Refuses any step aimed at a target that lies dead; accepts the rest.
class TestCharacter : public KRElementActorPC {
public:
    // The type and number stay separate because they do different jobs: the type decides whether
    // shots are gathered, while the number picks the character's bytes in the raw input.
    TestCharacter(uint32_t type, uint16_t number) : muwNumber(number) { mulType = type; }
    uint16_t MyNumberIs() const override { return muwNumber; }
    // A null target is accepted, so recordings made with nullptr pass. The posture is read at the
    // moment of the call, which lets a test kill a target after recording and have the step
    // refused only at the start.
    bool CheckSequenceElementValidity(KRSequenceElement* element, bool) override {
        return element->mpTarget == nullptr || element->mpTarget->mpSprite->mulPosture != KRpostureDead;
    }
    uint16_t muwNumber;
};

class PCQuickActionTest : public MotionFixture {
protected:
    // The engine's array receives the character, and the shared manager is what lets Launched()
    // find its sequences. Standing is the starting posture; a test that needs another sets it
    // afterwards.
    TestCharacter* Character(uint32_t type, uint16_t number) {
        auto* character = new TestCharacter(type, number);
        mpEngine->marrayElements.InsertLast(character);
        character->mpSequenceManager = mpManager.get();
        character->mpSprite->mulPosture = KRpostureStanding;
        return character;
    }
    // A one-element sequence: the subject's command at the target.
    static KRSequence* Sequence(KRElement* subject, uint32_t command, KRElement* target, uint16_t step = 1) {
        // Each recording built with the default carries step 1, so any higher number seen later
        // was assigned while gathering or firing.
        auto* sequence = new KRSequence;
        auto* element = new KRSequenceElement;
        element->AsInteraction(step, static_cast<KRcommand>(command), subject, target, 0, 0, 0);
        element->AppendToSequence(sequence);
        return sequence;
    }
    static std::vector<uint16_t> Steps(const KRSequence& sequence) {
        std::vector<uint16_t> steps;
        for (const KRSequenceElement* element : sequence.mlstElements) steps.push_back(element->muwStep);
        return steps;
    }
    static std::vector<KRElement*> Targets(const KRSequence& sequence) {
        std::vector<KRElement*> targets;
        for (const KRSequenceElement* element : sequence.mlstElements) targets.push_back(element->mpTarget);
        return targets;
    }
    // The sequence launched last, or null.
    KRSequence* Launched() {
        // Launches pile up in the manager during a test, so the newest is the last entry. An empty
        // list gives null, which the refusal test relies on.
        const int count = mpManager->mlstToGo.Count();
        return count == 0 ? nullptr : mpManager->mlstToGo[count - 1]->mpSequence;
    }

    // The started and failed bytes persist between starts within one test, so a test that checks a
    // second start assigns a fresh KRrawInput first.
    KRrawInput mInput;
};

TEST_F(PCQuickActionTest, BrannockGathersThreeShotsThenFiresThemSkippingADeadTarget) {
    TestCharacter* brannock = Character(KRelementTypeBrannock, 0);
    MotionActor* first = Actor({10, 0});
    MotionActor* second = Actor({20, 0});
    MotionActor* third = Actor({30, 0});
    // The answer tells whether the recording is complete: Brannock's first two shots return false
    // and the third returns true.
    std::vector<bool> answers;
    for (MotionActor* target : {first, second, third})
        answers.push_back(brannock->SetQuickActionSequence(Sequence(brannock, 50, target)));
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true}));
    ASSERT_NE(brannock->mpQuickActionSequence, nullptr);
    // The three shots each arrived with step 1; gathering them into one sequence renumbers them 1,
    // 2, 3 so they follow one another.
    EXPECT_EQ(Steps(*brannock->mpQuickActionSequence), (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(Targets(*brannock->mpQuickActionSequence), (std::vector<KRElement*>{first, second, third}));

    // The target dies after the recording is complete, so the refusal has to happen in
    // StartQuickAction.
    second->mpSprite->mulPosture = KRpostureDead;
    brannock->StartQuickAction(mInput);
    KRSequence* fired = Launched();
    ASSERT_NE(fired, nullptr);
    EXPECT_EQ(Commands(*fired), (std::vector<uint32_t>{50, 50, 75})) << "not aiming: the firearm is put away";
    // Dropping the second shot leaves no gap: the third shot moves from step 3 to 2, and the
    // appended command 75 takes step 3.
    EXPECT_EQ(Steps(*fired), (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(Targets(*fired)[1], third);
    EXPECT_EQ(brannock->mpQuickActionSequence, nullptr);
    EXPECT_EQ(brannock->muwQuickActionShots, 0);
    EXPECT_EQ(mInput.maubQuickActionStarted[0], 1);
    EXPECT_EQ(mInput.maubQuickActionFailed[0], 0);
}

TEST_F(PCQuickActionTest, AResetGatheringStartsAgainAndAnotherCommandEndsIt) {
    TestCharacter* brannock = Character(KRelementTypeBrannock, 0);
    MotionActor* target = Actor({10, 0});
    EXPECT_FALSE(brannock->SetQuickActionSequence(Sequence(brannock, 50, target)));
    // Without this reset the next shot would join the first as step 2; with the count cleared it
    // opens a new recording.
    brannock->ResetNumberOfQuickActionShots();
    EXPECT_FALSE(brannock->SetQuickActionSequence(Sequence(brannock, 50, target)));
    EXPECT_EQ(brannock->mpQuickActionSequence->mlstElements.Count(), 1) << "the new gathering replaced the old";
    // Command 81 is not a gathered shot, so it completes the recording at once, replaces the
    // gathered shot and returns the count to 0.
    EXPECT_TRUE(brannock->SetQuickActionSequence(Sequence(brannock, 81, target)));
    EXPECT_EQ(Commands(*brannock->mpQuickActionSequence), std::vector<uint32_t>{81});
    EXPECT_EQ(brannock->muwQuickActionShots, 0);
}

// For Pellam a single shot is already complete, so even command 50 returns true. The pointer
// comparison also shows that the sequence passed in is the one kept.
TEST_F(PCQuickActionTest, AnotherCharactersSecondRecordingReplacesTheFirst) {
    TestCharacter* pellam = Character(KRelementTypePellam, 2);
    MotionActor* target = Actor({10, 0});
    EXPECT_TRUE(pellam->SetQuickActionSequence(Sequence(pellam, 50, target)));
    KRSequence* second = Sequence(pellam, 116, target);
    EXPECT_TRUE(pellam->SetQuickActionSequence(second));
    EXPECT_EQ(pellam->mpQuickActionSequence, second);
}

TEST_F(PCQuickActionTest, ARefusedStepKeepsTheRecordingAndSetsTheFailedByte) {
    // Brannock skips only refused shots: any other refused command fails.
    for (auto [type, number, command] : {std::tuple{KRelementTypeTobin, uint16_t{1}, 50u},
                                         std::tuple{KRelementTypeBrannock, uint16_t{0}, 116u},
                                         std::tuple{KRelementTypeBrannock, uint16_t{0}, 50u}}) {
        SCOPED_TRACE(number * 1000 + command);
        TestCharacter* character = Character(type, number);
        MotionActor* dead = Actor({10, 0});
        dead->mpSprite->mulPosture = KRpostureDead;
        KRSequence* recorded = Sequence(character, command, dead);
        // Recording does not reject the dead target; the same pointer must still be held after the
        // failed start. In the last case Brannock's only shot is refused, so skipping it leaves
        // nothing to fire and the start fails.
        character->SetQuickActionSequence(recorded);
        mInput = KRrawInput{};
        character->StartQuickAction(mInput);
        EXPECT_EQ(Launched(), nullptr);
        EXPECT_EQ(character->mpQuickActionSequence, recorded);
        EXPECT_EQ(mInput.maubQuickActionFailed[number], 1);
        EXPECT_EQ(mInput.maubQuickActionStarted[number], 0);
    }
}

TEST_F(PCQuickActionTest, TheCommandsAppendedAfterTheRecording) {
    struct Case {
        uint32_t command;
        uint32_t actionState;
        uint32_t stance;
        uint32_t posture;
        std::vector<uint32_t> fired;
    };
    // Each row lists the recorded command first and then what is appended. After shot 50, action
    // state 4 makes the stance decide: 58 for the firearm, 118 for the sniper, nothing for the
    // gattling; state 0 with the firearm gives 75. After 116, states 7 and 8 give 110 and 112, and
    // the crouching row with state 5 appends two commands, 63 then 92.
    const Case cases[] = {
        {50, 0, KRElementActorPC::kStanceFirearm, KRpostureStanding, {50, 75}},
        {50, 4, KRElementActorPC::kStanceFirearm, KRpostureStanding, {50, 58}},
        {50, 4, KRElementActorPC::kStanceSniper, KRpostureStanding, {50, 118}},
        {50, 4, KRElementActorPC::kStanceGattling, KRpostureStanding, {50}},
        {116, 5, KRElementActorPC::kStanceFirearm, KRpostureCrouching, {116, 63, 92}},
        {116, 7, KRElementActorPC::kStanceFirearm, KRpostureStanding, {116, 110}},
        {116, 8, KRElementActorPC::kStanceFirearm, KRpostureStanding, {116, 112}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actionState * 100 + c.stance);
        // A new character for each row keeps one row's state and recording out of the next.
        TestCharacter* pellam = Character(KRelementTypePellam, 2);
        pellam->meActionState = c.actionState;
        pellam->mulWeaponStance = c.stance;
        pellam->mpSprite->mulPosture = c.posture;
        pellam->SetQuickActionSequence(Sequence(pellam, c.command, Actor({10, 0})));
        pellam->StartQuickAction(mInput);
        ASSERT_NE(Launched(), nullptr);
        EXPECT_EQ(Commands(*Launched()), c.fired);
        const std::vector<uint16_t> steps = Steps(*Launched());
        // Index 0 is the recording itself at step 1. For {116, 63, 92} the steps are 1, 2, 2; the
        // gattling row appends nothing, so the loop has nothing to check.
        for (size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i], 2) << "the recovery runs in one step";
    }
}

TEST_F(PCQuickActionTest, TheSeekFollowUpBecomesThePostSeekSequenceWithTheRecovery) {
    TestCharacter* pellam = Character(KRelementTypePellam, 2);
    MotionActor* wounded = Actor({40, 0});
    // State 4 calls for command 58, which must end the follow-up rather than the launched
    // sequence, since the character still has the seek's 116 to carry out.
    pellam->meActionState = 4;
    pellam->SetQuickActionSequence(Sequence(pellam, 81, wounded));
    pellam->SetPostQuickSeekSequence(Sequence(pellam, 116, wounded));
    pellam->StartQuickAction(mInput);
    ASSERT_NE(Launched(), nullptr);
    EXPECT_EQ(Commands(*Launched()), std::vector<uint32_t>{81});
    ASSERT_NE(pellam->mpPostSeekSequence, nullptr);
    EXPECT_EQ(Commands(*pellam->mpPostSeekSequence), (std::vector<uint32_t>{116, 58}));
    EXPECT_EQ(pellam->mpPostQuickSeekSequence, nullptr);

    // A refused follow-up fails the whole quick action.
    wounded->mpSprite->mulPosture = KRpostureDead;
    // The null target makes the main recording acceptable, so only the follow-up aimed at the dead
    // actor can cause the failure.
    pellam->SetQuickActionSequence(Sequence(pellam, 81, nullptr));
    pellam->SetPostQuickSeekSequence(Sequence(pellam, 116, wounded));
    mInput = KRrawInput{};
    pellam->StartQuickAction(mInput);
    EXPECT_EQ(mInput.maubQuickActionFailed[2], 1);
    EXPECT_NE(pellam->mpPostQuickSeekSequence, nullptr);
}

TEST_F(PCQuickActionTest, AGaitSwitchStartsAloneAndAnAbortForgetsEverything) {
    TestCharacter* tobin = Character(KRelementTypeTobin, 1);
    tobin->mulPendingGaitSwitch = 1;
    tobin->SetQuickActionSequence(Sequence(tobin, 116, nullptr));
    EXPECT_TRUE(tobin->HasQuickAction());
    tobin->StartQuickAction(mInput);
    EXPECT_EQ(tobin->mulPendingGaitSwitch, 0u);
    // The start uses up the pending switch and leaves the recording in place.
    EXPECT_NE(tobin->mpQuickActionSequence, nullptr) << "the switch is the whole start";
    EXPECT_EQ(mInput.maubQuickActionStarted[1], 1);
    // Setting a switch again gives the abort both a switch and a recording to clear;
    // HasQuickAction() would stay true if the abort left either behind.
    tobin->mulPendingGaitSwitch = 2;
    tobin->AbortQuickAction();
    EXPECT_FALSE(tobin->HasQuickAction());
    EXPECT_EQ(tobin->mpPostQuickSeekSequence, nullptr);
}

TEST_F(PCQuickActionTest, RecordingInABuildingDisablesTheActionsUntilReEnabled) {
    KRSectorMotionArea building;
    building.mulType |= KRsectorTypeBuilding;
    TestCharacter* ysolde = Character(KRelementTypeYsolde, 3);
    ysolde->mpSprite->mpSector = &building;
    EXPECT_TRUE(ysolde->SetQuickActionSequence(Sequence(ysolde, 116, nullptr)));
    EXPECT_EQ(ysolde->mbActionsDisabled, 1);
    EXPECT_FALSE(ysolde->GetActionFlag(1));
    ysolde->AbortQuickAction();
    EXPECT_EQ(ysolde->mbActionsDisabled, 1) << "aborting does not give them back";
    ysolde->ReEnableActions();
    EXPECT_TRUE(ysolde->GetActionFlag(1));
    // The building is a local that is destroyed when the test body ends, before the fixture is
    // torn down, so the sprite must let go of it here.
    ysolde->mpSprite->mpSector = nullptr;
}

}  // namespace
