// The engine's commands: the thunder's rumble made as a source of the
// level's sound, heard everywhere, once; the state requests of the display
// on the beacon, the follow and the watch; the user lock, the camera and
// the cut-scene's start and end.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "TestBrainNPC.h"
#include "LogCapture.h"
#include "PlacedCharacter.h"
#include "SoundTestSupport.h"
#include "level/EngineTestActor.h"
#include "game/actors/KRSequenceElement.h"
#include "game/level/KREngine.h"
#include "game/level/KRstate.h"
#include "game/scripting/KRScript.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceManager.h"
#include "game/sprite/KRSprite.h"

namespace {

// An empty subclass: it gives the thunder test a suite name of its own and inherits the sound
// fixture's set-up unchanged.
class EngineCommandTest : public soundtest::SoundTest {};

TEST_F(EngineCommandTest, TheThunderCommandStartsTheRumbleAndEnds) {
    KRSound& sound = StartSound();
    SoundSourceHunk none;
    // The hunk is built with no source put into it, so the rumble found below can only come from
    // the command.
    ASSERT_EQ(LoadHunk(&KRSound::LoadSoundSourcesFromFile, sound, none.Build(), "SND "), 6);
    sound.Activate();
    ASSERT_TRUE(sound.mbActive);
    KREngine engine(nullptr, &sound);
    KRSequenceElement thunder;
    thunder.meCommand = KRcommandThunder;
    // Set to running by hand, so that the done state checked afterwards shows the engine finished
    // the element itself.
    thunder.meState = KRsequenceStateRunning;
    engine.PerformExecuteCommand(&thunder);
    EXPECT_EQ(thunder.meState, KRsequenceStateDone);
    const KRSoundSource* rumble = nullptr;
    // Slots of the source vector may be null, hence the test before the sample is read. The rumble
    // is recognised by its sample, 112.
    for (const KRSoundSource* source : sound.mpSourceManager->mvectorSources)
        if (source != nullptr && source->mulSampleID == 112) rumble = source;
    // An assertion that stops the test, because the lines below read through the pointer.
    ASSERT_NE(rumble, nullptr);
    EXPECT_EQ(rumble->mulKind, KRsoundSourceOnceThenDeleted);
    EXPECT_EQ(rumble->mbAmbient, 1) << "no points: heard everywhere";
    EXPECT_EQ(rumble->muwNearVolume, 255);
    EXPECT_EQ(rumble->muwFarVolume, 255);
    EXPECT_EQ(rumble->mbActive, 1);
}

TEST(EngineStateRequestTest, EachRequestActsOnTheBeaconTheFollowOrTheWatch) {
    LogCapture log;
    // The radius is static and outlives this test, so it is saved here and put back as the last
    // step. Anything added that depends on the 300 belongs before that step.
    const uint16_t savedRadius = KRArtificialIntelligence::muwStandardViewPolygonRadius;
    KRArtificialIntelligence::muwStandardViewPolygonRadius = 300;
    KREngine engine;
    engine.mpointView = QLGeoPoint2D(0, 0);
    engine.mfZoom = 1.0f;
    // Two townsmen side by side looking up the screen.
    auto& first = *new EngineTestActor<TestBrainNPC>(KRelementTypeCivilian);
    auto& second = *new EngineTestActor<TestBrainNPC>(KRelementTypeCivilian);
    // Each NPC is placed and has his position computed and his view status set before RefreshView
    // runs, so the view is refreshed for an NPC who already stands at his place.
    for (auto [npc, x] : {std::pair{&first, 100.0f}, std::pair{&second, 140.0f}}) {
        engine.marrayElements.InsertLast(npc);
        npc->mpSprite->SetPositionMap(QLGeoPoint2D(x, 400));
        npc->mpSprite->ComputePositionAll();
        npc->mView.mubViewStatus = 1;
        npc->RefreshView();
    }
    // The beacon planted before both: the frame's beacon step gathers them
    // and watches the last found.
    engine.mBeacon.Move(QLGeoVector3D(120, 330, 0), 0, nullptr);
    KRrawInput input;
    // The beacon at (120, 330) is midway between the NPCs at x 100 and 140 and 70 above them:
    // about 73 from each, well within the radius of 300 set above.
    engine.PerformRefreshAllElements(0, input);
    ASSERT_EQ(engine.mBeacon.GetNumberOfCandidates(), 2);
    EXPECT_EQ(engine.mpWatchCandidate, &second);
    // The watch starts on the last found, so the next one wraps round to the first, and the
    // previous one wraps back again. With two candidates either direction leads to the other one.
    EXPECT_TRUE(engine.StateChange(KRstateBeaconNext));
    EXPECT_EQ(engine.mpWatchCandidate, &first);
    EXPECT_TRUE(engine.StateChange(KRstateBeaconPrevious));
    EXPECT_EQ(engine.mpWatchCandidate, &second);

    // Followed in the follow mode, then let go: the request follows him
    // again.
    input.mubFollowMode = 1;
    // With the view at (0, 0) and a zoom of 1, screen and map points coincide, so this cursor lies
    // exactly on the second NPC.
    input.mCursor = QLGeoPoint2D(140, 400);
    second.mbFocusable = true;
    engine.PerformEvaluateInput(input);
    ASSERT_EQ(engine.mpFollowed, &second);
    input.mubFollowMode = 0;
    // Letting go must not lose who was followed. No input is evaluated between this request and
    // the next, so the engine has to remember him by itself.
    EXPECT_TRUE(engine.StateChange(KRstateFollowOff));
    EXPECT_EQ(engine.mbFollow, 0);
    EXPECT_TRUE(engine.StateChange(KRstateFollowing));
    EXPECT_EQ(engine.mpFollowed, &second);
    EXPECT_EQ(engine.mbFollow, 1);
    EXPECT_TRUE(engine.StateChange(KRstateClearBeaconAndFollow));
    EXPECT_EQ(engine.mpWatchCandidate, nullptr);
    EXPECT_EQ(engine.mbFollow, 0);

    // Raised by hand, so that the zero below shows the request cleared it.
    engine.mbWatchAim = 1;
    EXPECT_TRUE(engine.StateChange(KRstateClearWatchPlaced));
    EXPECT_EQ(engine.mbWatchAim, 0);
    // A request to do nothing still counts as handled and returns true, unlike the questions
    // below, which return false.
    EXPECT_TRUE(engine.StateChange(KRstateNothing));
    EXPECT_TRUE(engine.StateChange(KRstateBeaconHidden));
    EXPECT_FALSE(engine.mBeacon.IsActive());
    EXPECT_EQ(engine.mBeacon.GetNumberOfCandidates(), 0);
    // The questions are no requests.
    for (KRstate question : {KRstateBeaconCandidateCount, KRstateBeaconLastCandidate, KRstateUnused9,
                             KRstateZoomingIn, KRstateNight, KRstateWatchPlaced, static_cast<KRstate>(18)})
        EXPECT_FALSE(engine.StateChange(question)) << question;
    KRArtificialIntelligence::muwStandardViewPolygonRadius = savedRadius;
}

}  // namespace

namespace {

// The engine's cut-scene commands on a squad of test characters.
class EngineCutSceneTest : public testing::Test {
protected:
    // The engine gets plain pointers to the fixture's own characters. The map is larger than the
    // view, which leaves the camera room to travel.
    void SetUp() override {
        mEngine.mpBrannock = &mBrannock;
        mEngine.mpPellam = &mPellam;
        mEngine.mpTobin = &mTobin;
        mEngine.mvViewSize = QLGeoVector2D(640.0f, 480.0f);
        mEngine.mvMapSize = QLGeoVector2D(2000.0f, 1500.0f);
    }
    // Edits the engine's list directly, so it also works while the user is locked. An empty list
    // of characters just clears the selection.
    void Select(std::initializer_list<KRElementActorPC*> characters) {
        while (!mEngine.mlistSelection.IsEmpty()) mEngine.mlistSelection.DeleteFirst();
        for (KRElementActorPC* character : characters) mEngine.mlistSelection.InsertLast(character);
    }
    // Copied in list order, so comparing the result checks the order as well as the members.
    std::vector<KRElementActorPC*> Selection() const {
        return std::vector<KRElementActorPC*>(mEngine.mlistSelection.begin(), mEngine.mlistSelection.end());
    }
    // A running engine command, as the sequence manager hands it over.
    static void Command(KRSequenceElement& element, uint32_t command, QLGeoPoint2D point = {}) {
        // Taking a plain number and casting it lets a test send a bare command number, such as the
        // 3 used at the end.
        element.meCommand = static_cast<KRcommand>(command);
        element.mPoint = point;
        element.meState = KRsequenceStateRunning;
    }

    LogCapture mLog;
    // Declared before the engine on purpose of lifetime: members are destroyed in reverse order,
    // so the engine goes first, while the characters it points to still exist.
    PlacedCharacter mBrannock{KRelementTypeBrannock}, mPellam{KRelementTypePellam}, mTobin{KRelementTypeTobin};
    KREngine mEngine;
};

TEST_F(EngineCutSceneTest, UnlockingGivesBackTheSelectionOfTheFirstLock) {
    Select({&mTobin, &mBrannock});
    mEngine.LockUser(true);
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(mEngine.mbUserLocked, 1);
    EXPECT_EQ(mEngine.mubLockedSelection, 1 | 2) << "Brannock 1, Tobin 2";
    // A second lock keeps what the first set aside.
    Select({&mPellam});
    // Pellam was selected during the lock. If this second lock stored the selection anew, the
    // unlock would bring him back instead of the first two.
    mEngine.LockUser(true);
    // Locks do not nest: one unlock ends both.
    mEngine.LockUser(false);
    // The stored bits tell who was selected but not in which order, so Tobin, Brannock comes back
    // as Brannock, Tobin.
    EXPECT_EQ(Selection(), (std::vector<KRElementActorPC*>{&mBrannock, &mTobin}));
    EXPECT_EQ(mEngine.mbUserLocked, 0);

    Select({});
    mEngine.LockUser(true);
    Select({&mPellam});
    mEngine.LockUser(false);
    EXPECT_TRUE(Selection().empty()) << "nobody was selected before";
}

TEST_F(EngineCutSceneTest, CameraCommandsWaitForTheTravelUnlessSkipped) {
    KRSequenceElement first;
    Command(first, KRcommandCameraMove, {1000, 700});
    first.muwParameter1 = 12;
    mEngine.PerformExecuteCommand(&first);
    EXPECT_EQ(first.meState, KRsequenceStateRunning);
    // The engine holds the element's address until the travel ends or another move replaces it, so
    // the element has to live that long.
    EXPECT_EQ(mEngine.mpCameraWaiter, &first);
    EXPECT_EQ(mEngine.muwCameraSpeed, 12);
    // The target is the point after the camera's location check, not necessarily the raw point of
    // the command.
    EXPECT_EQ(mEngine.mpointCameraTarget, KRScript::CheckLocationIsValidForCamera({1000, 700}));
    // A second move finishes the first.
    KRSequenceElement second;
    Command(second, KRcommandCameraMove, {300, 300});
    mEngine.PerformExecuteCommand(&second);
    EXPECT_EQ(first.meState, KRsequenceStateDone);
    EXPECT_EQ(mEngine.mpCameraWaiter, &second);
    // The travel's end releases the waiter.
    mEngine.ArriveCamera();
    EXPECT_EQ(second.meState, KRsequenceStateDone);
    EXPECT_EQ(mEngine.mpCameraWaiter, nullptr);

    // Skipping, the view jumps and nothing waits; a dialogue does not play.
    mEngine.mbSkip = 1;
    KRSequenceElement skipped;
    Command(skipped, KRcommandCameraMove, {1500, 1000});
    mEngine.PerformExecuteCommand(&skipped);
    EXPECT_EQ(skipped.meState, KRsequenceStateDone);
    EXPECT_EQ(mEngine.mpCameraWaiter, nullptr);
    // The jump passes the same location check as a travel, but the result lands in the view at
    // once.
    EXPECT_EQ(mEngine.mpointView, KRScript::CheckLocationIsValidForCamera({1500, 1000}));
    KRSequenceElement dialogue;
    Command(dialogue, KRcommandDialogue);
    dialogue.mulValue = 0;
    mEngine.PerformExecuteCommand(&dialogue);
    EXPECT_EQ(dialogue.meState, KRsequenceStateDone);
    // Neither the element nor a countdown may remain, or the dialogue would still be pending after
    // its element was reported done.
    EXPECT_EQ(mEngine.mDialogue.mpSequenceElement, nullptr);
    EXPECT_EQ(mEngine.mDialogue.muwStartCountdown, 0);
}

TEST_F(EngineCutSceneTest, ACutSceneLeavesTheSelectionAsItWas) {
    Select({&mPellam});
    KRSequenceElement start;
    Command(start, KRcommandBriefingStart);
    mEngine.PerformExecuteCommand(&start);
    EXPECT_EQ(start.meState, KRsequenceStateDone);
    EXPECT_EQ(mEngine.mbCutScene, 1);
    EXPECT_EQ(mEngine.mbUserLocked, 1);
    EXPECT_EQ(mEngine.mbDisplayEnabled, 0);
    EXPECT_TRUE(Selection().empty());

    // Skipping is switched on in mid-scene to show that the end switches it off. Left on, later
    // camera moves would jump and dialogues would be dropped.
    mEngine.mbSkip = 1;
    KRSequenceElement end;
    Command(end, KRcommandBriefingEnd);
    mEngine.PerformExecuteCommand(&end);
    EXPECT_EQ(end.meState, KRsequenceStateDone);
    EXPECT_EQ(Selection(), std::vector<KRElementActorPC*>{&mPellam});
    EXPECT_EQ(mEngine.mbCutScene, 0);
    EXPECT_EQ(mEngine.mbUserLocked, 0);
    EXPECT_EQ(mEngine.mbSkip, 0);
    EXPECT_EQ(mEngine.mbDisplayEnabled, 1);
    // This flag is raised by the end and is separate from the cut-scene flag, which is already
    // zero here.
    EXPECT_EQ(mEngine.mbCutSceneEnded, 1);

    // Commands this engine does not know keep their state.
    KRSequenceElement unknown;
    Command(unknown, 3);
    mEngine.PerformExecuteCommand(&unknown);
    // Still running, as the helper set it: the engine does not report an element it has not
    // handled as done.
    EXPECT_EQ(unknown.meState, KRsequenceStateRunning);
}

}  // namespace
