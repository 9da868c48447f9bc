// The heads-up display on the demo level with test characters beside
// Pellam: hovers and their return, portrait clicks, the quick-action
// buttons, the engine's state shown (dead portraits, the group panel,
// beacon pictures, the blink, the arrows), the engine's states the locker,
// the triangle and the beacon buttons request, action selection and its
// look-up tables.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../level/EngineTestActor.h"
#include "KRGameTestSupport.h"
#include "TestBrainNPC.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRQuintaro.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/objects/KRElementObject.h"
#include "game/sprite/KRSprite.h"
#include "ui/widgets/QLUIMsg.h"

namespace {

// Each test drives the display by hand in two half-steps that share mRecord: Pass feeds one widget
// event in and lets the display act on the engine, and Change reads the engine's selection, life
// and action back and lets the display redraw from them. A test that clicks and then looks at
// panels or pictures therefore needs Change after Pass. Three test characters are lent to the
// engine for the length of a test, while Pellam and the level are the engine's own. Character
// arguments are bits: 1 Brannock, 2 Pellam, 16 Quintaro, 64 Lirae.
class KRGameHudTest : public KRGameTest {
protected:
    void SetUp() override {
        KRGameTest::SetUp();
        KRGame& game = Game();
        mpEngine = game.mpEngine;
        mpTranslator = game.mpTranslator;
        ASSERT_NE(mpEngine->mpPellam, nullptr) << "the demo level holds Pellam";
        mpBrannock = std::make_unique<EngineTestCharacter<KRBrannock>>();
        mpQuintaro = std::make_unique<EngineTestCharacter<KRQuintaro>>();
        mpLirae = std::make_unique<EngineTestCharacter<KRLirae>>();
        // The engine gets plain pointers while the fixture keeps ownership, so TearDown has to
        // take them out again before the characters die.
        mpEngine->mpBrannock = mpBrannock.get();
        mpEngine->mpQuintaro = mpQuintaro.get();
        mpEngine->mpLirae = mpLirae.get();
    }
    // GoogleTest runs this even after a failed assertion in SetUp. On a level without Pellam the
    // three owners are then still empty, and resetting them does nothing.
    void TearDown() override {
        if (mpEngine != nullptr) {
            // Zero empties the selection, which may still point at the test characters. This has
            // to come before they are freed below, and before the base class takes the game down.
            mpEngine->StateSelectActor(0);
            mpEngine->mpBrannock = mpEngine->mpQuintaro = mpEngine->mpLirae = nullptr;
        }
        mpBrannock.reset();
        mpQuintaro.reset();
        mpLirae.reset();
        KRGameTest::TearDown();
    }

    // Townsmen in a row, far from the level's own people, looking up the
    // screen; the beacon planted before the first `count` of them, and the
    // element pass that gathers who sees it. The candidates found.
    int PlantTheBeaconBefore(int count) {
        // The radius is static and so counts for every NPC. The value 300 is in force only while
        // the views below are refreshed, and the saved one is put back before the element pass
        // runs.
        const uint16_t savedRadius = KRArtificialIntelligence::muwStandardViewPolygonRadius;
        KRArtificialIntelligence::muwStandardViewPolygonRadius = 300;
        // Watchers of an earlier call stay in the level, so all are switched off first. After a
        // call with 10, a call with 9 would otherwise still have the tenth looking.
        for (auto* npc : mWatchers) npc->mView.mubViewStatus = 0;
        for (int i = 0; i < count; ++i) {
            // A new NPC is made only when the row is too short. As i grows by one, it can meet the
            // size but not skip past it, so the index below is valid.
            if (i == static_cast<int>(mWatchers.size())) {
                auto* npc = new EngineTestActor<TestBrainNPC>(KRelementTypeCivilian);
                // The element list takes the NPC into the level; mWatchers keeps only a pointer
                // for later calls, and TearDown deletes none of them.
                mpEngine->marrayElements.InsertLast(npc);
                // The row runs from x = 30 in steps of 4, so ten stand between 30 and 66 with the
                // beacon's x of 48 in the middle. Their y of 460 is 80 away from the beacon's 380,
                // well within the radius of 300.
                npc->mpSprite->SetPositionMap(QLGeoPoint2D(static_cast<float>(30 + 4 * i), 460.0f));
                npc->mpSprite->ComputePositionAll();
                mWatchers.push_back(npc);
            }
            mWatchers[static_cast<size_t>(i)]->mView.mubViewStatus = 1;
            mWatchers[static_cast<size_t>(i)]->RefreshView();
        }
        KRArtificialIntelligence::muwStandardViewPolygonRadius = savedRadius;
        // The beacon has to stand in its place before the element pass, because that pass collects
        // the candidates counted in the return value.
        mpEngine->mBeacon.Move(QLGeoVector3D(48, 380, 0), 0, nullptr);
        KRrawInput input;
        mpEngine->PerformRefreshAllElements(0, input);
        return mpEngine->mBeacon.GetNumberOfCandidates();
    }

    // The panel the upper panel shows or is about to show.
    uint32_t Shown() const {
        // A panel change can be pending for a while. Taking the next panel in that case lets a
        // test check the choice at once, without running the change to its end.
        const QLFramePannelFX& pannel = mGame->mPannel;
        return pannel.mbPendingChange ? pannel.mulNextPannel : pannel.mulCurrentPannel;
    }
    // One input pass of the display with one event, or none.
    void Pass(QLWidget* source = nullptr, uint32_t message = QLUIMsgClick, uint32_t value = 0) {
        QLUIEvent event;
        event.mulMessage = message;
        event.mpSource = source;
        event.mulValue = value;
        // Without a source the display gets a null event, which is how a pass with an idle pointer
        // is played. mRecord lives across passes, so a modifier set by a test stays in force until
        // the test clears it.
        mGame->ProcessEvent(source != nullptr ? &event : nullptr, mRecord, *mpTranslator);
    }
    // The engine's answers of a pass, as its input evaluation leaves them.
    void Change() {
        // The loop only adds bits, so a character deselected since the last call would linger
        // without this reset.
        mRecord.muwSelection = 0;
        // The position in this list is also the slot in mawHealth: Pellam, bit 2, is slot 1 and
        // Lirae, bit 64, is slot 5. There is no bit 32 in the row.
        const uint16_t bits[6] = {1, 2, 4, 8, 16, 64};
        for (uint16_t bit : bits)
            if (mpEngine->StateIsSelected(mpEngine->GetCharacter(bit))) mRecord.muwSelection |= bit;
        for (int i = 0; i < 6; ++i) {
            KRElementActorPC* character = mpEngine->GetCharacter(bits[i]);
            // A character the level does not have is reported with a life of 0, the same value as
            // a dead one.
            mRecord.mawHealth[i] = character != nullptr ? character->mswLifePoints : 0;
        }
        mRecord.muwAction = mpEngine->muwCurrentAction;
        mGame->ProcessChangeFromEngine(mRecord, *mpTranslator);
    }
    // Pellam alone, as a portrait click leaves him.
    void SelectPellam() {
        Pass(&mGame->mradioPellam);
        Change();
    }
    // Builds the smallest recording there is, one element in one sequence. The raw pointer is
    // meant to go straight into SetQuickActionSequence, and each call makes a new one, so no two
    // characters share a recording.
    KRSequence* Recording(KRElementActorPC* character) {
        auto* sequence = new KRSequence;
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(1, static_cast<KRcommand>(71), character, 0, false, 185, false);
        element->AppendToSequence(sequence);
        return sequence;
    }

    KREngine* mpEngine = nullptr;
    KRGameInputTranslator* mpTranslator = nullptr;
    KRrawInput mRecord;
    std::vector<EngineTestActor<TestBrainNPC>*> mWatchers;  // the level's
    std::unique_ptr<EngineTestCharacter<KRBrannock>> mpBrannock;
    std::unique_ptr<EngineTestCharacter<KRQuintaro>> mpQuintaro;
    std::unique_ptr<EngineTestCharacter<KRLirae>> mpLirae;
};

TEST_F(KRGameHudTest, AHoverWaitsForTheRestingPointerAndThePanelReturnsAfter13Passes) {
    SelectPellam();
    ASSERT_EQ(mGame->muwPannel, 2);
    ASSERT_EQ(mGame->muwAction, 0);
    // The same focus event is sent twice with only this flag changed, so the different outcome can
    // come from nothing but the pointer's rest.
    mGame->mbCursorMoved = true;
    Pass(&mGame->mradioAction4, QLUIMsgFocus);
    EXPECT_EQ(mGame->muwHoverPannel, 0) << "the pointer is still moving";
    EXPECT_EQ(Shown(), 2u);
    mGame->mbCursorMoved = false;
    Pass(&mGame->mradioAction4, QLUIMsgFocus);
    EXPECT_EQ(Shown(), 16u) << "his heal's panel";
    EXPECT_EQ(mGame->muwReloadHover, 8);

    // Pointer gone: the panel returns on the 13th pass; the gauges stay
    // opaque for 25 passes, then fade by 4 a pass.
    std::vector<uint32_t> pannels;
    std::vector<int16_t> alphas;
    for (int pass = 1; pass <= 30; ++pass) {
        Pass();
        pannels.push_back(Shown());
        alphas.push_back(mGame->mmultiReloadAction.mRenderer.mwAlphaCurrent);
    }
    // The vectors count from 0 and the passes from 1: index 11 is the 12th pass, still with the
    // hover's panel, and index 12 the 13th, with Pellam's own. For the gauges, index 24 is the
    // 25th pass at 100, and five fades of 4 later index 29 is at 80.
    EXPECT_EQ(pannels[11], 16u);
    EXPECT_EQ(pannels[12], 2u);
    EXPECT_EQ(alphas[24], 100);
    EXPECT_EQ(alphas[25], 96);
    EXPECT_EQ(alphas[29], 80);
}

TEST_F(KRGameHudTest, PortraitClicksAddKeepOnlyOrRemove) {
    SelectPellam();
    // The modifier makes the click add Brannock to Pellam instead of replacing him.
    mRecord.mubModifier = 1;
    Pass(&mGame->mradioBrannock);
    EXPECT_EQ(mpEngine->mlistSelection.Count(), 2) << "added";
    Change();
    EXPECT_EQ(mGame->muwPannel, 39) << "a group shows the group panel";
    EXPECT_EQ(Shown(), 39u);

    mRecord.mubModifier = 0;
    // Pellam's radio button is already on, so the click arrives as a repeated one. It must still
    // cut the group down to him.
    Pass(&mGame->mradioPellam, QLUIMsgClickAgain);
    ASSERT_EQ(mpEngine->mlistSelection.Count(), 1) << "only the clicked one";
    EXPECT_TRUE(mpEngine->StateIsSelected(mpEngine->mpPellam));
    Change();
    EXPECT_EQ(mGame->muwPannel, 2) << "his own panel again";

    Pass(&mGame->mradioPellam, QLUIMsgRightClick);
    EXPECT_TRUE(mpEngine->mlistSelection.IsEmpty());
}

TEST_F(KRGameHudTest, QuickButtonsStartDisableAndDelete) {
    SelectPellam();
    // The button is enabled by force, since no recording exists that would have enabled it. The
    // click finds nothing to start and switches it off again.
    mGame->mbuttonQuickPellam.mbEnabled = true;
    Pass(&mGame->mbuttonQuickPellam);
    EXPECT_FALSE(mGame->mbuttonQuickPellam.mbEnabled) << "nothing recorded";

    struct Case {
        QLWidget* source;
        std::vector<bool> left;  // Brannock, Pellam, Lirae
    };
    // A right click on a character's own button drops that recording alone, while the start button
    // and the clock drop everybody's.
    for (const Case& c : {Case{&mGame->mbuttonQuickLirae, {true, true, false}},
                          Case{&mGame->mbuttonQuickStart, {false, false, false}},
                          Case{&mGame->mbuttonClock, {false, false, false}}}) {
        // All three recordings are made anew for each case, because the case before has deleted
        // some or all of them.
        mpBrannock->SetQuickActionSequence(Recording(mpBrannock.get()));
        mpEngine->mpPellam->SetQuickActionSequence(Recording(mpEngine->mpPellam));
        mpLirae->SetQuickActionSequence(Recording(mpLirae.get()));
        Pass(c.source, QLUIMsgRightClick);
        EXPECT_EQ((std::vector<bool>{mpEngine->StateHasQuickAction(1), mpEngine->StateHasQuickAction(2),
                                     mpEngine->StateHasQuickAction(64)}),
                  c.left);
        // In these cases Brannock's recording survives exactly when any does, so his entry also
        // tells whether the start button has something left to start.
        EXPECT_EQ(mGame->mbuttonQuickStart.mbEnabled, c.left[0]);
    }

    // The delete key takes the selection's.
    mpBrannock->SetQuickActionSequence(Recording(mpBrannock.get()));
    mpEngine->mpPellam->SetQuickActionSequence(Recording(mpEngine->mpPellam));
    // The key is a field of the record and not a widget event, so it goes through
    // ProcessGlobalKey. Only Pellam is selected, which is why Brannock's recording has to survive.
    mRecord.mubKey17Released = 1;
    mGame->ProcessGlobalKey(mRecord);
    EXPECT_TRUE(mpEngine->StateHasQuickAction(1));
    EXPECT_FALSE(mpEngine->StateHasQuickAction(2));
}

TEST_F(KRGameHudTest, AQuickActionClickedIsStarted) {
    SelectPellam();
    mpEngine->mpPellam->SetQuickActionSequence(Recording(mpEngine->mpPellam));
    // The recording was given to the engine directly, behind the display's back. This call brings
    // the button in line with it, so that the click below meets an enabled button.
    mGame->CleanUpQAIcon();
    EXPECT_TRUE(mGame->mbuttonQuickPellam.mbEnabled);
    Pass(&mGame->mbuttonQuickPellam);
    // Starting uses the recording up.
    EXPECT_FALSE(mpEngine->StateHasQuickAction(2));
    EXPECT_EQ(mRecord.maubQuickActionStarted[2], 1);
}

TEST_F(KRGameHudTest, AQuickActionStartedBlinksSixPhasesOfFiveFramesEndingOn) {
    mRecord.maubQuickActionStarted[5] = 1;  // Lirae
    std::vector<bool> enabled;
    for (int frame = 0; frame < 32; ++frame) {
        mGame->UpdateBlinkingWidget(mRecord);
        enabled.push_back(mGame->mbuttonQuickLirae.mbEnabled);
    }
    EXPECT_EQ(mRecord.maubQuickActionStarted[5], 0) << "read once";
    EXPECT_TRUE(mGame->mbuttonQuickStart.mbEnabled);
    // Phases of counts 6 to 1, on while even; the last frame of the last
    // phase already ends the blink.
    for (int frame = 0; frame < 29; ++frame)
        EXPECT_EQ(enabled[frame], (frame / 5) % 2 == 0) << "frame " << frame;
    EXPECT_TRUE(enabled[29] && enabled[30] && enabled[31]);
    EXPECT_EQ(mGame->muwQuickBlink[5], 0);
}

TEST_F(KRGameHudTest, ALifeOfZeroShowsTheDeadPortraitAndDisablesIt) {
    // The dead picture's number has to be read before the first change, as the swap moves it from
    // the second resource into the shown one.
    const uint32_t dead = mGame->mradioPellam.mRenderer.mulSecondResource;
    Change();
    EXPECT_TRUE(mGame->mradioPellam.mbEnabled);
    mpEngine->mpPellam->mswLifePoints = 0;
    Change();
    EXPECT_EQ(mGame->mradioPellam.mRenderer.mulResource, dead);
    EXPECT_FALSE(mGame->mradioPellam.mbEnabled);
    // A second pass with the same life of 0 must leave the picture alone; a swap on each pass
    // would bring the living portrait back.
    Change();
    EXPECT_EQ(mGame->mradioPellam.mRenderer.mulResource, dead) << "swapped once";
}

TEST_F(KRGameHudTest, TheLockerTriangleAndBeaconButtonsRequestTheEnginesStates) {
    // Two NPCs that see the planted beacon's spot: the element pass gathers
    // them, the newer watched.
    KRBeacon& beacon = mpEngine->mBeacon;
    ASSERT_EQ(PlantTheBeaconBefore(2), 2);
    EXPECT_EQ(mpEngine->mpWatchCandidate, mWatchers[1]) << "the last found is watched";
    // The last of the two is being watched, so asking for the next wraps round to the first.
    Pass(&mGame->mtwinBeaconR);
    EXPECT_EQ(mpEngine->mpWatchCandidate, mWatchers[0]) << "the next watcher";
    mRecord.mubModifier = 1;
    Pass(&mGame->mtwinBeaconL);
    EXPECT_EQ(mpEngine->mpWatchCandidate, mWatchers[1]) << "with the modifier, the one before";
    mRecord.mubModifier = 0;

    // The flag is set by hand to give the right click something to end: it must drop both the
    // watched candidate and the following.
    mpEngine->mbFollow = 1;
    Pass(&mGame->mbuttonTriangle, QLUIMsgRightClick);
    EXPECT_EQ(mpEngine->mpWatchCandidate, nullptr);
    EXPECT_EQ(mpEngine->mbFollow, 0);

    // The repeated click on the locker takes its target from here, so a known character is put in
    // place first.
    mpEngine->mpLastFollowed = mpBrannock.get();
    Pass(&mGame->mtoggleLocker, QLUIMsgClickAgain);
    EXPECT_EQ(mpEngine->mpFollowed, mpBrannock.get()) << "the view locks on the candidate";
    EXPECT_EQ(mpEngine->mbFollow, 1);
    EXPECT_EQ(mRecord.mubFollowMode, 0);
    // The event's value carries the toggle's new position. With 1 the running lock is kept and
    // only the follow mode changes; with 0 the lock ends.
    Pass(&mGame->mtoggleLocker, QLUIMsgClick, 1);
    EXPECT_EQ(mpEngine->mbFollow, 1) << "switched on, the lock stays";
    EXPECT_EQ(mRecord.mubFollowMode, 1);
    Pass(&mGame->mtoggleLocker, QLUIMsgClick, 0);
    EXPECT_EQ(mpEngine->mbFollow, 0) << "switched off, it ends";
    // The click before has ended the lock, so it is set again for the right click to end.
    mpEngine->mbFollow = 1;
    Pass(&mGame->mtoggleLocker, QLUIMsgRightClick);
    EXPECT_EQ(mpEngine->mbFollow, 0);

    Pass(&mGame->mtwinBeaconL, QLUIMsgRightClick);
    EXPECT_FALSE(beacon.IsActive()) << "the beacon is taken back";
    EXPECT_EQ(beacon.GetNumberOfCandidates(), 0);
}

TEST_F(KRGameHudTest, TheBeaconButtonsCountTheCandidates) {
    struct Case {
        int candidates;
        int nexts;  // the next button's presses after the pass
        uint32_t left, right;
    };
    // The pass watches the last it found; the next one is the first.
    for (const Case& c : {Case{1, 0, 61, 72}, Case{9, 0, 69, 80}, Case{10, 0, 60, 71}, Case{9, 4, 64, 80}}) {
        SCOPED_TRACE(c.candidates);
        ASSERT_EQ(PlantTheBeaconBefore(c.candidates), c.candidates);
        for (int next = 0; next < c.nexts; ++next) mpEngine->StateChange(KRstateBeaconNext);
        Change();
        EXPECT_EQ(mGame->mtwinBeaconL.mRenderer.mulResource, c.left);
        EXPECT_EQ(mGame->mtwinBeaconR.mRenderer.mulResource, c.right);
        EXPECT_TRUE(mGame->mtwinBeaconL.mbEnabled);
    }
    // Hiding the beacon also empties the candidates, the one condition here under which both
    // buttons go dead.
    mpEngine->StateChange(KRstateBeaconHidden);
    Change();
    EXPECT_FALSE(mGame->mtwinBeaconL.mbEnabled) << "no candidate and the beacon hidden";
    EXPECT_FALSE(mGame->mtwinBeaconR.mbEnabled);
}

TEST_F(KRGameHudTest, TheArrowsFollowTheLeadersPosture) {
    // The lit arrow is the leader's posture; the other shows only under the
    // pointer, dimmed. Both take input while anyone is selected.
    struct Case {
        bool select;
        uint32_t posture;
        bool upAlternate, upShown, downAlternate, downShown;
    };
    // Without a leader both arrows are plain, hidden and disabled. Standing shows the up arrow and
    // leaves the down arrow hidden in its alternate look; lying turns the two round.
    for (const Case& c : {Case{false, 0, false, false, false, false},
                          Case{true, KRpostureStanding, false, true, true, false},
                          Case{true, KRpostureLying, true, false, false, true}}) {
        SCOPED_TRACE(c.posture * 10 + c.select);
        mpEngine->StateSelectActor(0);
        if (c.select) mpEngine->StateSelectActor(2);
        // The posture is written straight into the sprite, so no movement has to be played before
        // the display reads it.
        mpEngine->mpPellam->mpSprite->mulPosture = c.posture;
        Change();
        for (auto* arrow : {&mGame->mtoggleUpArrow, &mGame->mtoggleDownArrow}) {
            EXPECT_EQ(arrow->mbEnabled, c.select);
            EXPECT_FALSE(arrow->mbOn) << "not switching";
        }
        EXPECT_EQ(mGame->mtoggleUpArrow.mbAlternateLook, c.upAlternate);
        EXPECT_EQ(mGame->mtoggleUpArrow.mbVisible, c.upShown);
        EXPECT_EQ(mGame->mtoggleDownArrow.mbAlternateLook, c.downAlternate);
        EXPECT_EQ(mGame->mtoggleDownArrow.mbVisible, c.downShown);
        // The drawn state is compared only with someone selected, since the arrows are disabled
        // otherwise.
        if (c.select) {
            const QLResourceWidgetID lit = QLResourceWidgetIDNormal, hidden = QLResourceWidgetIDNone;
            EXPECT_EQ(mGame->mtoggleUpArrow.TransformStateIntoID(), c.upShown ? lit : hidden);
            EXPECT_EQ(mGame->mtoggleDownArrow.TransformStateIntoID(), c.downShown ? lit : hidden);
        }
    }
    mpEngine->mpPellam->mpSprite->mulPosture = KRpostureStanding;
}

TEST_F(KRGameHudTest, TheCounterInTensShowsItsHalfStep) {
    SelectPellam();
    ASSERT_TRUE(mpEngine->StateSetProperty(KRpropertyFlask, 15));
    // All cases build on a stock of 15, so a level that caps it lower cannot run them and the test
    // is skipped, not failed.
    if (mpEngine->StateGetProperty(KRpropertyFlask) != 15) GTEST_SKIP() << "the flask stock is capped below 15";
    struct Case {
        uint16_t action, hover, hoverPannel, flasks;
        uint32_t picture;
        bool half;
    };
    // Picture 7 reads Pellam's flasks; the gatling's actions and hover
    // panel count in tens.
    for (const Case& c : {Case{29, 0, 0, 15, 1, true}, Case{30, 0, 0, 14, 1, false}, Case{29, 0, 0, 5, 0, true},
                          Case{15, 0, 0, 15, 15, false}, Case{15, 7, 29, 15, 1, true},
                          Case{15, 7, 16, 15, 15, false}}) {
        SCOPED_TRACE(c.action * 1000 + c.hoverPannel * 100 + c.flasks);
        mpEngine->StateSetProperty(KRpropertyFlask, c.flasks);
        mpEngine->muwCurrentAction = c.action;
        // Engine and display are given the same action, so the pass has no change of action to
        // handle and the counter alone is tested.
        mGame->muwAction = c.action;
        mGame->muwReloadMode = 7;
        mGame->muwReloadHover = c.hover;
        mGame->muwHoverPannel = c.hoverPannel;
        // The flag starts as the opposite of what is expected, so the check passes only if the
        // pass really wrote it.
        mGame->mmultiReloadCounter.mbHalfStep = !c.half;
        Change();
        EXPECT_EQ(mGame->mmultiReloadCounter.GetPicture(), c.picture);
        EXPECT_EQ(mGame->mmultiReloadCounter.mbHalfStep, c.half);
        mGame->mmultiReloadCounter.mbEnabled = true;
        // The plain counts take 0 to 20, hence the offset of 21: the picture 1 with its half step
        // is 22, and 0 with it is 21.
        EXPECT_EQ(mGame->mmultiReloadCounter.TransformStateIntoID(), c.picture + (c.half ? 21 : 0))
            << "the half-step set follows the 21 plain counts";
    }
    mpEngine->muwCurrentAction = 0;
    mGame->muwReloadHover = mGame->muwHoverPannel = 0;
}

TEST_F(KRGameHudTest, RecordingWhileClimbingGivesTheActionsBack) {
    SelectPellam();
    KRPellam& pellam = *static_cast<KRPellam*>(mpEngine->mpPellam);
    pellam.mpSprite->mulPosture = KRpostureOnLadder;
    // On the ladder his actions are off. Starting a recording must switch them on again, because
    // actions are what he is about to record.
    pellam.DisableAllActions();
    Pass(&mGame->mbuttonClock);
    EXPECT_TRUE(mGame->mbRecordingQuickAction);
    EXPECT_EQ(mRecord.mubRecording, 1);
    EXPECT_EQ(pellam.mbActionsDisabled, 0);
    EXPECT_TRUE(mGame->mradioAction1.mbEnabled);
    EXPECT_FALSE(mGame->mbuttonQuickPellam.mbEnabled) << "recording look";
    // During the recording the button cannot be pressed but has a picture of its own, so being
    // disabled does not mean here that nothing is recorded.
    EXPECT_EQ(mGame->mbuttonQuickPellam.mRenderer.mulResource, 108u);
    pellam.mpSprite->mulPosture = KRpostureStanding;
}

TEST_F(KRGameHudTest, SelectingAnActionSetsPanelsPicturesAndTheReloadDisplay) {
    SelectPellam();
    // His second button: the rifle's form after his first, the balloon's
    // after his third.
    mGame->SelectAction(2, 1);
    EXPECT_EQ(mGame->muwAction, 1);
    EXPECT_EQ(Shown(), 12u);
    EXPECT_EQ(mGame->mradioAction2.mRenderer.mulResource, 24u);
    EXPECT_TRUE(mGame->mradioAction1.mbOn);
    mGame->SelectAction(2, 3);
    EXPECT_EQ(mGame->muwAction, 15);
    EXPECT_EQ(mGame->mradioAction2.mRenderer.mulResource, 28u);
    EXPECT_FALSE(mGame->mradioAction1.mbOn);
    EXPECT_TRUE(mGame->mradioAction3.mbOn);
    mGame->ResetAction();
    EXPECT_EQ(mGame->muwAction, 0);
    EXPECT_FALSE(mGame->mradioAction3.mbOn);
    EXPECT_FALSE(mGame->mradioAction2.mbEnabled);

    // Quintaro's gatling: its panel and counter, no reload.
    mpEngine->StateSelectActor(0);
    mpEngine->StateSelectActor(16);
    mGame->SelectAction(16, 6);
    EXPECT_EQ(mGame->muwAction, 29);
    EXPECT_EQ(Shown(), 29u);
    EXPECT_FALSE(mGame->mwndReloadPannel.IsExcluded(&mGame->mmultiReloadCounter));
    EXPECT_FALSE(mGame->mwndReloadPannel.IsEnabled());

    // A group only shows its panel.
    mpEngine->StateSelectActor(2);
    // The action is zeroed so that the check below can tell that SelectAction left it alone.
    mGame->muwAction = 0;
    mGame->SelectAction(16, 1);
    EXPECT_EQ(mGame->muwPannel, 39);
    EXPECT_EQ(mGame->muwAction, 0);
}

// The reload activator: plain while "Action 1" shows state 5 or 8; else
// in its other look while the leader's gun can take bullets; else
// disabled.
TEST_F(KRGameHudTest, TheReloadActivatorShowsWhetherAReloadCanStart) {
    SelectPellam();
    auto* pellam = dynamic_cast<KRPellam*>(mpEngine->mpPellam);
    ASSERT_NE(pellam, nullptr);
    const struct {
        uint32_t action1;
        bool full, enabled, other;
    } cases[] = {{5, true, true, false}, {8, false, true, false}, {6, false, true, true}, {6, true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action1 << (c.full ? " full" : " short"));
        pellam->muwMagazineSize = 6;
        pellam->muwNumberOfBullets = c.full ? 6 : 4;
        mGame->mradioAction1.mulState = c.action1;
        Change();
        EXPECT_EQ(mGame->mmultiReloadActivator.mbEnabled, c.enabled);
        // The look is compared only on an enabled activator; for the disabled case the table's
        // last value says nothing.
        if (c.enabled) { EXPECT_EQ(mGame->mmultiReloadActivator.mbAlternateLook, c.other); }
    }
}

TEST_F(KRGameHudTest, TheLookUpTables) {
    const uint16_t buttons[31] = {0, 1, 5, 2, 1, 5, 2, 3, 3, 4, 6, 5, 2, 4, 5, 3,
                                  4, 3, 2, 4, 2, 3, 5, 4, 5, 2, 3, 4, 5, 6, 6};
    for (uint16_t action = 0; action <= 30; ++action)
        EXPECT_EQ(KRGame::TranslateActionIntoWidgetIndex(action), buttons[action]) << action;
    // Values past the last action, 30, come back unchanged instead of giving a button, so a caller
    // has to keep to the range itself.
    EXPECT_EQ(KRGame::TranslateActionIntoWidgetIndex(31), 31);
    EXPECT_EQ(KRGame::TranslateActionIntoWidgetIndex(200), 200);

    // Pellam's stocks apart, so that each picture shows which it reads.
    SelectPellam();
    mpEngine->StateSetProperty(KRpropertySniperBullets, 2);
    mpEngine->StateSetProperty(KRpropertyHeal, 3);
    mpEngine->StateSetProperty(KRpropertyFlask, 1);
    const uint16_t loaded = mpEngine->StateGetProperty(KRpropertyLoadedBullets);
    // The loaded bullets must differ from the stocks 1, 2 and 3 too, or a picture reading the
    // wrong stock could still pass.
    ASSERT_GT(loaded, 3);
    const uint16_t sniper = mpEngine->StateGetProperty(KRpropertySniperBullets);
    const uint16_t flask = mpEngine->StateGetProperty(KRpropertyFlask);
    const uint16_t heal = mpEngine->StateGetProperty(KRpropertyHeal);
    // The stocks are read back because the engine may have stored other amounts than it was given;
    // the table below needs them all different.
    ASSERT_EQ((std::vector<uint16_t>{sniper, heal, flask}), (std::vector<uint16_t>{2, 3, 1}));
    const uint16_t counts[19] = {0,      loaded, loaded, 0, 0, loaded, sniper, flask, heal, loaded,
                                 0,      loaded, 0,      0, 0, loaded, 0,      0,     0};
    // True for exactly the pictures that show the loaded bullets above: 1, 2, 5, 9, 11 and 15. A
    // new picture that counts loaded bullets needs an entry in both tables.
    const bool reloadable[19] = {false, true,  true,  false, false, true,  false, false, false, true,
                                 false, true,  false, false, false, true,  false, false, false};
    for (uint16_t picture = 0; picture <= 18; ++picture) {
        EXPECT_EQ(mGame->GetNumberOfItemForReloadPannel(picture), counts[picture]) << picture;
        EXPECT_EQ(KRGame::IsReloadable(picture), reloadable[picture]) << picture;
    }
    EXPECT_TRUE(KRGame::PannelIsNotFrom(2, 18));
    EXPECT_FALSE(KRGame::PannelIsNotFrom(2, 13));
    // 3 is no single character's bit but those of Brannock and Pellam together, and the answer is
    // then false whatever the panel's owner.
    EXPECT_FALSE(KRGame::PannelIsNotFrom(3, 1)) << "not a character";
}

}  // namespace
