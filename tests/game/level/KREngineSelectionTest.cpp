// The selection on test characters: selecting by bits in their order,
// who may be selected and who speaks, the group's firearm, unselecting a
// climber, the leader's queries, reloading and the crawl and stand-up
// switch with its recorded form; the quick actions started and deleted,
// and the Gatling queries.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "SquadEngineTest.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRQuintaro.h"
#include "game/characters/KRTobin.h"
#include "game/level/KREngine.h"
#include "game/level/KRrawInput.h"
#include "game/level/KRManagerFactory.h"
#include "game/objects/KRElementObject.h"
#include "game/sprite/KRSprite.h"

namespace {

// These tests call the engine's selection methods directly and read back two things: who is
// selected, in order, and which commands were launched. No tick runs in between, so launched
// elements are seen as they were queued. Characters are named by bits: 1 Brannock, 2 Pellam, 4
// Tobin, 16 Quintaro, 64 Lirae. Tobin counts as absent until a test adds him.
class KREngineSelectionTest : public SquadEngineTest {
protected:
    // Copies the pointers in list order, so comparing the result checks the order as well as the
    // members. The first entry is the leader.
    std::vector<KRElementActorPC*> Selection() const {
        std::vector<KRElementActorPC*> out;
        for (KRElementActorPC* character : mpEngine->mlistSelection) out.push_back(character);
        return out;
    }
    // Every launched element as (command, subject).
    std::vector<std::pair<uint32_t, KRElement*>> Launched() const {
        // Goes through the sequences in the manager's order, then the elements of each. Nothing
        // here empties the manager, so a second reading in the same test still holds the earlier
        // launches.
        std::vector<std::pair<uint32_t, KRElement*>> out;
        for (KRSequence* sequence : mpEngine->mpSequenceManager->mlstSequences)
            for (KRSequenceElement* element : sequence->mlstElements)
                out.emplace_back(element->meCommand, element->mpSubject);
        return out;
    }
};

// A call with bits adds to the selection, while a call with zero empties it, saves the action in
// force into the characters leaving it and resets that action to 0.
TEST_F(KREngineSelectionTest, SelectingAddsInBitOrderAndZeroReplaces) {
    mpEngine->StateSelectActor(1);
    EXPECT_EQ(mpEngine->mbMultiSelection, 0);
    mpEngine->muwCurrentAction = 7;
    mpEngine->StateSelectActor(2);
    EXPECT_EQ(Selection(), (std::vector<KRElementActorPC*>{mpBrannock, mpPellam}));
    EXPECT_EQ(mpEngine->mbMultiSelection, 1);

    // Pellam's own 9 differs from the 3 in force, so the check below can tell that the zero call
    // overwrote it.
    mpPellam->muwSavedCurrentAction = 9;
    mpEngine->muwCurrentAction = 3;
    mpEngine->StateSelectActor(0);
    EXPECT_EQ(mpBrannock->muwSavedCurrentAction, 3) << "the action in force is remembered";
    EXPECT_EQ(mpPellam->muwSavedCurrentAction, 3);
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(mpEngine->muwCurrentAction, 0);

    // With nobody else selected, Pellam's saved 9 becomes the action and is also the call's return
    // value.
    mpPellam->muwSavedCurrentAction = 9;
    EXPECT_EQ(mpEngine->StateSelectActor(2), 9) << "one character takes its own action";
    EXPECT_EQ(Selection(), (std::vector<KRElementActorPC*>{mpPellam}));
    EXPECT_EQ(mpEngine->mbMultiSelection, 0);

    // Pellam has to leave first: a character already selected keeps its place, so he would stand
    // ahead of Brannock and the bit order would not show.
    mpEngine->StateSelectActor(0);
    mpEngine->StateSelectActor(64 | 2 | 1 | 4);
    EXPECT_EQ(Selection(), (std::vector<KRElementActorPC*>{mpBrannock, mpPellam, mpLirae}))
        << "bit order, not call order; absent Tobin is skipped";
}

TEST_F(KREngineSelectionTest, OnlySelectableCharactersAreTakenAndSpeak) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*spoil)(KRElementActorPC&);
    };
    const Case cases[] = {
        {"unconscious", [](KRElementActorPC& c) { c.mbUnconscious = 1; }},
        {"dead", [](KRElementActorPC& c) { c.mswLifePoints = 0; }},
        {"inactive", [](KRElementActorPC& c) { c.mbSelectable = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mpEngine->StateSelectActor(0);
        // The cases share one Pellam, so all three conditions are put right before one is spoiled.
        // Otherwise the dead case would still be unconscious and could pass for the wrong reason.
        mpPellam->mswLifePoints = 100;
        mpPellam->mbUnconscious = 0;
        mpPellam->mbSelectable = 1;
        c.spoil(*mpPellam);
        mpPellam->mLines.clear();
        EXPECT_FALSE(mpEngine->StateIsSelectable(2));
        // The speak flag travels in the same argument as the character bits. A refused character
        // must neither join the selection nor say a line.
        mpEngine->StateSelectActor(2 | KREngine::kSpeakOnSelect);
        EXPECT_TRUE(Selection().empty());
        EXPECT_TRUE(mpPellam->mLines.empty());
    }
    EXPECT_FALSE(mpEngine->StateIsSelectable(4)) << "Tobin is absent";
    EXPECT_FALSE(mpEngine->StateIsSelectable(32)) << "no character has that bit";

    // The last case left Pellam unselectable, so he is restored once more before the speaking
    // check.
    mpPellam->mswLifePoints = 100;
    mpPellam->mbUnconscious = 0;
    mpPellam->mbSelectable = 1;
    mpEngine->StateSelectActor(2);
    mpPellam->mLines.clear();
    // Pellam is already in the list and keeps first place; Brannock is appended. Bit order ranks
    // the newcomers of one call, not the whole selection.
    mpEngine->StateSelectActor(2 | 1 | KREngine::kSpeakOnSelect);
    EXPECT_EQ(mpPellam->mLines, std::vector<uint16_t>{0}) << "already selected, he still answers";
    EXPECT_EQ(mpBrannock->mLines, std::vector<uint16_t>{0});
    EXPECT_EQ(Selection(), (std::vector<KRElementActorPC*>{mpPellam, mpBrannock}));
}

// Action state 4 stands for the firearm in hand. With both members in it, adding the second
// returns action 1 and launches nothing.
TEST_F(KREngineSelectionTest, AGroupKeepsTheColtOnlyWhenEveryoneHoldsTheFirearm) {
    mpBrannock->meActionState = 4;
    mpPellam->meActionState = 4;
    mpEngine->StateSelectActor(1);
    EXPECT_EQ(mpEngine->StateSelectActor(2), 1);
    EXPECT_TRUE(Launched().empty());

    mpEngine->StateSelectActor(0);
    mpPellam->meActionState = 0;
    mpLirae->meActionState = 4;
    // Set after the zero call, which resets the action to 0; set earlier, the 0 expected below
    // would prove nothing.
    mpEngine->muwCurrentAction = 1;
    mpEngine->StateSelectActor(1 | 2 | 64);
    EXPECT_EQ(mpEngine->muwCurrentAction, 0);
    // Brannock and Lirae were in state 4 and get command 75. Pellam, in state 0, gets none.
    EXPECT_EQ(Launched(), (std::vector<std::pair<uint32_t, KRElement*>>{{75, mpBrannock}, {75, mpLirae}}))
        << "those holding it put it away";
}

TEST_F(KREngineSelectionTest, TheLeaderAndTheMembers) {
    EXPECT_FALSE(mpEngine->StateIsSelected(1)) << "nothing selected";
    EXPECT_FALSE(mpEngine->StateIsStanding());
    EXPECT_FALSE(mpEngine->StateIsSwitching());
    EXPECT_FALSE(mpEngine->StateOneInMultiCanShoot());
    // Two calls make Pellam the leader; a single call with both bits would put Brannock first.
    mpEngine->StateSelectActor(2);
    mpEngine->StateSelectActor(1);
    EXPECT_FALSE(mpEngine->StateIsSelected(1)) << "Brannock is second";
    EXPECT_TRUE(mpEngine->StateIsSelected(2));
    // Asked by bit, the query answers for the leader alone; asked by pointer, it answers for any
    // member. That is why Brannock gives false above and true here.
    EXPECT_TRUE(mpEngine->StateIsSelected(static_cast<KRElementActorPC*>(mpBrannock)));
    EXPECT_FALSE(mpEngine->StateIsSelected(static_cast<KRElementActorPC*>(mpLirae)));
    EXPECT_FALSE(mpEngine->StateIsMultiStand());

    // The posture is changed on Pellam because the leader's decides. Posture 4 counts as standing
    // here, although the unselecting test uses it for a climber.
    for (const auto& [posture, standing] : {std::pair{0u, true}, std::pair{2u, false}, std::pair{5u, false},
                                            std::pair{10u, false}, std::pair{4u, true}}) {
        mpPellam->mpSprite->mulPosture = posture;
        EXPECT_EQ(mpEngine->StateIsStanding(), standing) << posture;
    }
    // The order lives on the stack, so Pellam's pointer to it has to be cleared before the test
    // ends.
    KROrder order;
    mpPellam->mpCurrentOrder = &order;
    for (const auto& [kind, switching] : {std::pair{6u, true}, std::pair{10u, true}, std::pair{7u, false}}) {
        order.meKind = kind;
        EXPECT_EQ(mpEngine->StateIsSwitching(), switching) << kind;
        EXPECT_EQ(mpEngine->StateRetrieveAction(2), kind);
    }
    mpPellam->mpCurrentOrder = nullptr;
    EXPECT_EQ(mpEngine->StateRetrieveAction(4), 0) << "Tobin is absent";

    // Both members lose the first action slot to get false; giving it back to Brannock, who is not
    // the leader, is enough for true.
    mpBrannock->marrayActionAvailable[0] = 0;
    mpPellam->marrayActionAvailable[0] = 0;
    EXPECT_FALSE(mpEngine->StateOneInMultiCanShoot());
    mpBrannock->marrayActionAvailable[0] = 1;
    EXPECT_TRUE(mpEngine->StateOneInMultiCanShoot());
}

// The call names Pellam, who is selected, and Lirae, who is not. Her 27 differs from the 5 in
// force, so a wrong write to her would show. One member remains, so the multi-selection flag
// falls.
TEST_F(KREngineSelectionTest, UnselectingRemembersTheActionAndDisablesAClimber) {
    mpEngine->StateSelectActor(1 | 2);
    mpEngine->muwCurrentAction = 5;
    mpPellam->mpSprite->mulPosture = 4;
    mpLirae->muwSavedCurrentAction = 27;
    mpEngine->StateUnSelectActor(2 | 64);
    EXPECT_EQ(Selection(), std::vector<KRElementActorPC*>{mpBrannock});
    EXPECT_EQ(mpEngine->mbMultiSelection, 0);
    EXPECT_EQ(mpPellam->muwSavedCurrentAction, 5);
    EXPECT_EQ(mpPellam->mbActionsDisabled, 1) << "climbing";
    EXPECT_EQ(mpLirae->muwSavedCurrentAction, 27) << "not selected: left alone";
    EXPECT_EQ(mpBrannock->mbActionsDisabled, 0);

    mpEngine->StateUnSelectActor(static_cast<KRElementActorPC*>(mpBrannock));
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(mpBrannock->mbActionsDisabled, 0) << "standing on open ground";
}

TEST_F(KREngineSelectionTest, ReSelectingRestartsTheOutlineAndLeavesTheSelection) {
    mpEngine->StateSelectActor(1);
    // The three outline fields start at values the restart must change: fading 0 to 1, duration 3
    // to 1, shown 1 to 0. The absent Tobin's bit does not stop Pellam's from working.
    mpPellam->mbHulkFading = 0;
    mpPellam->mfHulkDuration = 3.0f;
    mpPellam->mbSelectionShown = 1;
    EXPECT_TRUE(mpEngine->StateReSelectActor(2 | 4));
    EXPECT_EQ(mpPellam->mbHulkFading, 1);
    EXPECT_EQ(mpPellam->mfHulkDuration, 1.0f);
    EXPECT_EQ(mpPellam->mbSelectionShown, 0);
    EXPECT_EQ(Selection(), std::vector<KRElementActorPC*>{mpBrannock});
}

TEST_F(KREngineSelectionTest, ReloadingCountsAReloaderAndSendsNoSecondReload) {
    mpEngine->StateSelectActor(1 | 2 | 64);
    for (KRElementActorPC* c : Selection()) c->muwMagazineSize = 6;
    for (KRElementActorPC* c : Selection()) c->muwNumberOfBullets = 6;
    KRrawInput input;
    EXPECT_FALSE(mpEngine->PerformReloadWeapon(input)) << "every magazine full";

    // Order kind 137 marks a reload under way. Brannock, with 2 of 6 bullets, makes the call
    // return true, yet no command is launched for him.
    KROrder reloading;
    reloading.meKind = 137;
    mpBrannock->muwNumberOfBullets = 2;
    mpBrannock->mpCurrentOrder = &reloading;
    EXPECT_TRUE(mpEngine->PerformReloadWeapon(input));
    EXPECT_TRUE(Launched().empty()) << "already reloading";

    // Lirae is empty and idle, so she alone receives command 68: Brannock is still reloading and
    // Pellam's magazine is full.
    mpLirae->muwNumberOfBullets = 0;
    EXPECT_TRUE(mpEngine->PerformReloadWeapon(input));
    EXPECT_EQ(Launched(), (std::vector<std::pair<uint32_t, KRElement*>>{{68, mpLirae}}));
    // The order is a local, so the pointer must not outlast it.
    mpBrannock->mpCurrentOrder = nullptr;
}

TEST_F(KREngineSelectionTest, CrawlingWithTheSniperStopsAndDropsTheAction) {
    mpEngine->StateSelectActor(2);
    // A running element of priority 10 stands in for what Pellam is doing; the switch has to stop
    // it before he lies down. It is a local too, so his pointer is cleared right after the call.
    KRSequenceElement running;
    running.mePriority = 10;
    running.meState = KRsequenceStateRunning;
    mpPellam->mpRunningElement = &running;
    mpEngine->muwCurrentAction = 10;
    KRrawInput input;
    input.muwAction = 10;
    // The second argument is true for going down, false for getting up. Action 10 is dropped from
    // both the engine and the input, or the caller would go on with it.
    mpEngine->StateSwitchStandUp(input, true);
    mpPellam->mpRunningElement = nullptr;
    EXPECT_EQ(running.meState, KRsequenceStateStopped);
    EXPECT_EQ(mpEngine->muwCurrentAction, 0);
    EXPECT_EQ(input.muwAction, 0);
    EXPECT_EQ(Launched(), (std::vector<std::pair<uint32_t, KRElement*>>{{71, mpPellam}})) << "lies down unarmed";
}

TEST_F(KREngineSelectionTest, TheColtCrawlsAndWalksArmed) {
    mpEngine->StateSelectActor(2);
    mpEngine->muwCurrentAction = 1;
    KRrawInput input;
    mpEngine->StateSwitchStandUp(input, true);
    EXPECT_EQ(input.muwAction, 1);
    // Command 58 follows 71 when the action is 1. In the test above, with action 10, command 71
    // came alone.
    EXPECT_EQ(Launched(), (std::vector<std::pair<uint32_t, KRElement*>>{{71, mpPellam}, {58, mpPellam}}));
    EXPECT_EQ(mpEngine->muwCurrentAction, 1);
}

TEST_F(KREngineSelectionTest, WhileRecordingTheSwitchIsStoredWithItsMarker) {
    mpEngine->StateSelectActor(1 | 2);
    mpPellam->mpSprite->mulPosture = 9;
    // Going down is stored as 1 with icon 35, getting up as 2 with icon 36. The second pass
    // overwrites the first one's stored value.
    for (const auto& [down, stored, icon] : {std::tuple{true, 1u, 35}, std::tuple{false, 2u, 36}}) {
        KRrawInput input;
        // The call clears the recording flag, so each pass needs a fresh input with it set.
        input.mubRecording = 1;
        mpEngine->StateSwitchStandUp(input, down);
        EXPECT_EQ(input.mubRecording, 0);
        EXPECT_EQ(mpBrannock->mulPendingGaitSwitch, stored);
        EXPECT_EQ(mpPellam->mulPendingGaitSwitch, stored);
        EXPECT_EQ(mpPellam->mbActionsDisabled, 1) << "climbing";
        EXPECT_EQ(mpBrannock->mbActionsDisabled, 0);
        bool marked = false;
        // Character, value and kind must all match. Since the icon differs per direction, a marker
        // from the first pass cannot satisfy the second.
        for (const KRtitbitInfo& titbit : mpEngine->mTitbits.mlistTitbits)
            if (titbit.mpCharacter == mpPellam && titbit.muwValue == icon && titbit.mulKind == KRtitbitQuickAction)
                marked = true;
        EXPECT_TRUE(marked) << icon;
        EXPECT_TRUE(Launched().empty()) << "nobody moves";
    }
}

TEST_F(KREngineSelectionTest, QuickActionsStartAndDeleteForTheNamedCharactersThatHaveOne) {
    mpEngine->StateSelectActor(1 | 2);
    EXPECT_FALSE(mpEngine->StateHasQuickAction(1));
    // A character has a quick action in either of two ways: a stored gait switch, as Brannock
    // here, or a recorded sequence, as Pellam below.
    mpBrannock->mulPendingGaitSwitch = 1;
    auto* recorded = new KRSequence;
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(1, static_cast<KRcommand>(71), mpPellam, 0, false, 185, false);
    element->AppendToSequence(recorded);
    mpPellam->SetQuickActionSequence(recorded);
    EXPECT_TRUE(mpEngine->StateHasQuickAction(1));
    EXPECT_TRUE(mpEngine->StateHasQuickAction(2));
    EXPECT_FALSE(mpEngine->StateHasQuickAction(64));
    EXPECT_FALSE(mpEngine->StateHasQuickAction(4)) << "absent";

    // Pellam climbs while the quick-action key is held: his actions go off.
    mpPellam->mpSprite->mulPosture = 9;
    KRrawInput input;
    // The recording, watch and preview flags are all raised first, so the zeros checked after the
    // start show that the call lowered them.
    input.mubRecording = 1;
    input.mubWatchMode = 1;
    mpEngine->mbWatchAim = 1;
    mpEngine->mbPreviewShown = 1;
    EXPECT_TRUE(mpEngine->StateStartQuickAction(2, input));
    EXPECT_EQ(mpPellam->mbActionsDisabled, 1);
    EXPECT_EQ(input.mubRecording, 0);
    EXPECT_EQ(input.mubWatchMode, 0);
    EXPECT_EQ(mpEngine->mbWatchAim, 0);
    EXPECT_EQ(mpEngine->mbPreviewShown, 0);
    EXPECT_FALSE(mpEngine->StateHasQuickAction(2));
    // The recorded element itself is launched, and Pellam's quick action is then used up.
    EXPECT_EQ(Launched(), (std::vector<std::pair<uint32_t, KRElement*>>{{71, mpPellam}}));
    EXPECT_TRUE(mpEngine->StateHasQuickAction(1)) << "not named";

    // 95 is 64 + 16 + 8 + 4 + 2 + 1. Brannock's is the one left to delete, and that is enough for
    // true.
    EXPECT_TRUE(mpEngine->StateDeleteQuickAction(95));
    EXPECT_FALSE(mpEngine->StateHasQuickAction(1));
    EXPECT_EQ(mpBrannock->mulPendingGaitSwitch, 0u);
}

TEST_F(KREngineSelectionTest, TheGatlingIsAskedOfTobinAndQuintaroAndItsChangeOnce) {
    auto* tobin = Add(new Character<KRTobin>);
    auto* quintaro = Add(new Character<KRQuintaro>);
    mpEngine->mpTobin = tobin;
    mpEngine->mpQuintaro = quintaro;
    // The gun is a local, so Quintaro must let go of it before the test ends; doing so also
    // provides the last change checked.
    KRElementObject gun;
    quintaro->mpGattling = &gun;
    struct Case {
        uint16_t bit;
        bool has;
        // The number of entries sets how many times the change is asked. Quintaro's true then
        // false shows that asking also remembers the state, so the same state is not reported
        // twice.
        std::vector<bool> changes;
    };
    for (const Case& c : {Case{4, false, {false, false}}, Case{16, true, {true, false}}, Case{2, false, {false}},
                          Case{1, false, {false}}}) {
        SCOPED_TRACE(c.bit);
        EXPECT_EQ(mpEngine->StateHasGattling(c.bit), c.has);
        std::vector<bool> changes;
        for (size_t i = 0; i < c.changes.size(); ++i) changes.push_back(mpEngine->StateGattlingStateChange(c.bit));
        EXPECT_EQ(changes, c.changes);
    }
    quintaro->mpGattling = nullptr;
    EXPECT_TRUE(mpEngine->StateGattlingStateChange(16)) << "leaving the gun is a change too";
}


// Box selection: Brannock at (100, 100), Pellam at (300, 100), Lirae far
// off at (900, 900); the view at the origin, zoom 1.
class KREngineMultiSelectTest : public KREngineSelectionTest {
protected:
    // The base set-up has to run first, as it provides the engine and characters used here. With
    // the view at the origin and zoom 1, cursor and map coordinates coincide.
    void SetUp() override {
        KREngineSelectionTest::SetUp();
        mpEngine->mpointView = QLGeoPoint2D(0, 0);
        mpEngine->mfZoom = 1.0f;
        mpBrannock->mpSprite->mPositionMap = QLGeoPoint2D(100, 100);
        mpPellam->mpSprite->mPositionMap = QLGeoPoint2D(300, 100);
        mpLirae->mpSprite->mPositionMap = QLGeoPoint2D(900, 900);
        for (KRElementActorPC* character : {static_cast<KRElementActorPC*>(mpBrannock),
                                            static_cast<KRElementActorPC*>(mpPellam),
                                            static_cast<KRElementActorPC*>(mpLirae)}) {
            const QLGeoPoint2D at = character->mpSprite->mPositionMap;
            // The screen box is 10 wide and 40 high with the feet at its bottom middle: Brannock's
            // runs from (95, 60) to (105, 100).
            character->mpSprite->mboxScreen = QLGeoBoundingBox2D(at.x - 5, at.y - 40, at.x + 5, at.y);
        }
    }
    // One frame of the left (or right) box at the cursor, held or let go.
    bool Frame(bool right, bool held, QLGeoPoint2D cursor) {
        // Letting go is simply a frame without the held bit. The input is kept between frames, so
        // a modifier or out-of-play mark set by a test stays in force.
        mInput.muwClicks = held ? (right ? KRrawInput::kClickRightHeld : KRrawInput::kClickLeftHeld) : 0;
        return right ? mpEngine->ManageInputMultiUnSelect(mInput, cursor)
                     : mpEngine->ManageInputMultiSelect(mInput, cursor);
    }
    // The first frame sets the starting corner, the second stretches the box and the third lets
    // go. The release frame's result is returned: true when a box was carried out, even over
    // nobody, false for a mere click.
    bool Drag(bool right, QLGeoPoint2D from, QLGeoPoint2D to) {
        Frame(right, true, from);
        Frame(right, true, to);
        return Frame(right, false, to);
    }
    KRrawInput mInput;
};

TEST_F(KREngineMultiSelectTest, ADragOf40OrLessIsAClickAndALongerOneEmptiesTheSelection) {
    mpEngine->StateSelectActor(2);
    // From x 50 to x 90 is exactly 40, the longest drag that still counts as a click.
    EXPECT_FALSE(Drag(false, {50, 50}, {90, 50}));
    EXPECT_EQ(Selection(), (std::vector<KRElementActorPC*>{mpPellam})) << "40 is still a click";
    EXPECT_EQ(mpEngine->mbMultiSelectShown, 0);

    // Past 40 without the modifier the selection empties at once, even
    // when the box is then let go over nobody.
    Frame(false, true, {500, 500});
    Frame(false, true, {560, 500});
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(mpEngine->mbMultiSelectShown, 1);
    EXPECT_EQ(mpEngine->muwMultiSelectColour, 1847);
    EXPECT_TRUE(Frame(false, false, {560, 500}));
    EXPECT_TRUE(Selection().empty());

    // With the modifier it is kept.
    mpEngine->StateSelectActor(2);
    // The box is still held when the selection is read, so this checks the emptying during the
    // drag, not the release.
    mInput.mubModifier = 1;
    Frame(false, true, {500, 500});
    Frame(false, true, {560, 500});
    EXPECT_EQ(Selection(), (std::vector<KRElementActorPC*>{mpPellam}));
}

TEST_F(KREngineMultiSelectTest, OneCharacterTakesItsActionTwoMakeAMultiSelection) {
    mpBrannock->muwSavedCurrentAction = 6;
    EXPECT_TRUE(Drag(false, {50, 50}, {150, 150}));
    EXPECT_EQ(Selection(), (std::vector<KRElementActorPC*>{mpBrannock}));
    EXPECT_EQ(mpEngine->muwCurrentAction, 6);
    EXPECT_EQ(mpEngine->mbMultiSelection, 0);
    EXPECT_EQ(mpBrannock->mLines, (std::vector<uint16_t>{0}));

    // This drag has no modifier, so Brannock is first dropped and then taken again along with
    // Pellam.
    EXPECT_TRUE(Drag(false, {50, 50}, {350, 150}));
    EXPECT_EQ(Selection(), (std::vector<KRElementActorPC*>{mpBrannock, mpPellam}));
    EXPECT_EQ(mpEngine->mbMultiSelection, 1);

    // Out of play or knocked out, a character is left out.
    mInput.maubOutOfPlay[mpPellam->MyNumberIs()] = 1;
    // The box covers both men but not Lirae at (900, 900). Each is barred for a different reason,
    // so nobody is taken.
    mpBrannock->mbUnconscious = 1;
    EXPECT_EQ(mpEngine->PerformMultiSelect(mInput, QLGeoBoundingBox2D(0, 0, 400, 400)), 0);
}

// Lirae's box starts at (895, 860), which is exactly where the selection box ends: a shared corner
// already counts as touching.
TEST_F(KREngineMultiSelectTest, ABoundingBoxTouchingTheBoxSelects) {
    // Her feet stand outside the box; only the top corner of her box touches it.
    EXPECT_EQ(mpEngine->PerformMultiSelect(mInput, QLGeoBoundingBox2D(800, 800, 895, 860)), 1);
    EXPECT_EQ(Selection(), (std::vector<KRElementActorPC*>{mpLirae}));
}

// The view jumping under a box being dragged lets the box go, whatever it
// centres on: the release selects nobody. Centring on a character also
// flashes its outline again.
TEST_F(KREngineMultiSelectTest, CentringTheViewLetsABoxGo) {
    // The casts choose among the overloads for a character bit, an actor and a point. The calls
    // are stored and run later, in the middle of a drag.
    const std::vector<std::pair<const char*, std::function<void()>>> centrings = {
        {"on Pellam", [&] { mpEngine->StateCenterOn(static_cast<uint16_t>(2)); }},
        {"on an actor", [&] { mpEngine->StateCenterOn(static_cast<KRElementActor*>(mpLirae)); }},
        {"on a point", [&] { mpEngine->StateCenterOn(QLGeoPoint2D(700, 500)); }},
    };
    for (const auto& [what, centre] : centrings) {
        SCOPED_TRACE(what);
        // Reset on each pass, because centring on Pellam changes these fields and the other two
        // passes must find them untouched.
        mpPellam->mbHulkFading = 0;
        mpPellam->mfHulkDuration = 3.0f;
        mpPellam->mbSelectionShown = 1;
        Frame(false, true, {50, 50});
        Frame(false, true, {350, 150});
        // Without an open box the release would return false anyway and the check below would
        // prove nothing. Before the jump this box spans both Brannock and Pellam.
        ASSERT_EQ(mpEngine->mbMultiSelectLeft, 1);
        centre();
        EXPECT_FALSE(Frame(false, false, {350, 150})) << "nothing is carried out";
        EXPECT_TRUE(Selection().empty());
        // Compared as a string, since comparing the character pointers would not compare the text.
        // Pellam's outline may change only when he is the one centred on.
        const bool onPellam = std::string(what) == "on Pellam";
        EXPECT_EQ(mpPellam->mbHulkFading, onPellam ? 1 : 0);
        EXPECT_EQ(mpPellam->mbSelectionShown, onPellam ? 0 : 1);
    }
}

TEST_F(KREngineMultiSelectTest, TheRightBoxDeselectsAndRemembersTheAction) {
    mpEngine->StateSelectActor(1 | 2);
    // Set after selecting, since a selecting call can itself change the action in force. The 3
    // must then reach Pellam as he is boxed out at (300, 100).
    mpEngine->muwCurrentAction = 3;
    EXPECT_TRUE(Drag(true, {250, 50}, {350, 150}));
    EXPECT_EQ(mpEngine->muwMultiSelectColour, 883);
    EXPECT_EQ(Selection(), (std::vector<KRElementActorPC*>{mpBrannock}));
    EXPECT_EQ(mpPellam->muwSavedCurrentAction, 3);
    EXPECT_EQ(mpEngine->mbMultiSelection, 0);
    // The left button's bit does not drive it.
    mInput.muwClicks = KRrawInput::kClickLeftHeld;
    EXPECT_FALSE(mpEngine->ManageInputMultiUnSelect(mInput, {50, 50}));
    EXPECT_EQ(mpEngine->mbMultiSelectRight, 0);
}

}  // namespace
