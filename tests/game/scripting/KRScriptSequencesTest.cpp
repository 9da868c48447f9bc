// The recording of command sequences: the steps, the launch through the
// sequence manager, each service's checks and elements, and what the
// engine's commands of a launched recording do at once.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "ScriptServiceFixture.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KRManagerFactory.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPointScript.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/sprite/KRSprite.h"

namespace {

class KRScriptSequencesTest : public ScriptServiceFixture {
protected:
    void SetUp() override {
        ScriptServiceFixture::SetUp();
        mpManager = std::make_unique<KRSequenceManager>();
    }
    void TearDown() override {
        // A recording a test left open.
        delete KRScript::mpSequence;
        KRScript::mpSequence = nullptr;
        KRScript::muwSequenceLevel = 0;
        mpManager.reset();
        ScriptServiceFixture::TearDown();
        KRManagerFactory::UnregisterAll();
    }

    // The sequences the manager was given.
    int Launched() const { return mpManager->mlstSequences.Count(); }
    KRSequence& Sequence(int index = 0) const { return *mpManager->mlstSequences[index]; }
    KRSequenceElement& Element(int index, int sequence = 0) const {
        return *Sequence(sequence).mlstElements[index];
    }
    // The element just recorded, while the recording is open.
    static KRSequenceElement& Last() { return *KRScript::mpSequence->mlstElements[KRScript::mpSequence->mlstElements.Count() - 1]; }
    static int Recorded() { return KRScript::mpSequence->mlstElements.Count(); }

    std::unique_ptr<KRSequenceManager> mpManager;
};

TEST_F(KRScriptSequencesTest, ElementsOfOneStepStartTogetherAndThenOpensTheNext) {
    const int32_t a = Word(Add<TestAnimal>(KRelementTypeAnimal));
    const int32_t b = Word(Add<TestHuman>(KRelementTypeHuman));
    for (bool then : {false, true}) {
        SCOPED_TRACE(then ? "with Then" : "without Then");
        mpManager->mlstSequences.Destroy();
        EXPECT_TRUE(KRScript::StartSequenceRecording());
        EXPECT_TRUE(KRScript::RecordPlayAnim(a, 5));
        if (then) { EXPECT_EQ(KRScript::IncrementSequenceLevel(), 2); }
        EXPECT_TRUE(KRScript::RecordSpeak(b, 3));
        EXPECT_TRUE(KRScript::EndSequenceRecording());
        ASSERT_EQ(Launched(), 1);
        ASSERT_EQ(Sequence().mlstElements.Count(), 2);
        EXPECT_EQ(Element(0).meCommand, 32u);
        EXPECT_EQ(Element(0).mulValue, 5u);
        EXPECT_EQ(Element(0).muwStep, 1);
        EXPECT_EQ(Element(1).meCommand, 171u);
        EXPECT_EQ(Element(1).muwStep, then ? 2 : 1);
        EXPECT_EQ(Sequence().mbLaunched, 1);
        EXPECT_EQ(KRScript::mpSequence, nullptr);
        EXPECT_EQ(KRScript::muwSequenceLevel, 0);
    }
}

TEST_F(KRScriptSequencesTest, AnEmptyOrUnopenedRecordingLaunchesNothing) {
    KRScript::StartSequenceRecording();
    EXPECT_TRUE(KRScript::EndSequenceRecording());
    EXPECT_TRUE(Logged("Script Error: Trying to launch an empty sequence."));
    EXPECT_EQ(Launched(), 0);

    ClearLog();
    EXPECT_FALSE(KRScript::EndSequenceRecording());
    EXPECT_TRUE(Logged("Script Error: End a sequence recording without ever started it."));
    EXPECT_EQ(KRScript::IncrementSequenceLevel(), 0);
    EXPECT_TRUE(Logged("Trying to increment the sequence level without starting a sequence"));
    EXPECT_EQ(KRScript::muwSequenceLevel, 0);

    // Services that need no open recording say nothing outside one.
    ClearLog();
    const int32_t a = Word(Add<TestAnimal>(KRelementTypeAnimal));
    EXPECT_FALSE(KRScript::RecordPlayDialog(0));
    EXPECT_FALSE(KRScript::RecordTimer(10));
    EXPECT_FALSE(KRScript::RecordLockAI(a));
    EXPECT_FALSE(KRScript::RecordSendCustomEvent(a, 1000));
    EXPECT_TRUE(mLog.empty());
    // Those that need one say so.
    EXPECT_FALSE(KRScript::RecordLockUser());
    EXPECT_TRUE(Logged("to declare a fire at sequence you must initialize the sequence at first"));
}

TEST_F(KRScriptSequencesTest, AStartInsideARecordingDropsTheOpenOne) {
    const int32_t a = Word(Add<TestAnimal>(KRelementTypeAnimal));
    KRScript::StartSequenceRecording();
    KRScript::RecordPlayAnim(a, 1);
    KRScript::RecordPlayAnim(a, 2);
    KRScript::StartSequenceRecording();
    EXPECT_EQ(KRScript::muwSequenceLevel, 1);
    KRScript::RecordPlayAnim(a, 3);
    KRScript::EndSequenceRecording();
    ASSERT_EQ(Launched(), 1);
    ASSERT_EQ(Sequence().mlstElements.Count(), 1);
    EXPECT_EQ(Element(0).mulValue, 3u);
}

TEST_F(KRScriptSequencesTest, IdsAreCheckedAtTheirLimits) {
    const int32_t human = Word(Add<TestHuman>(KRelementTypeHuman));
    const int32_t animal = Word(Add<TestAnimal>(KRelementTypeAnimal));
    KRScript::StartSequenceRecording();
    EXPECT_TRUE(KRScript::RecordSpeak(human, 57));
    EXPECT_EQ(Last().mbOptionA, 1);
    EXPECT_EQ(Last().mbOptionB, 1);
    EXPECT_FALSE(KRScript::RecordSpeak(human, 58));
    EXPECT_TRUE(Logged("Script Error: ID for speak is 58, must be < 58."));
    EXPECT_FALSE(KRScript::RecordSpeak(animal, 1));
    EXPECT_TRUE(Logged("Script Error: trying to do a record speak on a non-human."));
    EXPECT_FALSE(KRScript::RecordSendCustomEvent(animal, 999));
    EXPECT_TRUE(Logged("Script Error: ID for custom event is 999, must be >= 1000."));
    EXPECT_TRUE(KRScript::RecordSendCustomEvent(animal, 1000));
    EXPECT_EQ(Last().meCommand, 168u);
    EXPECT_EQ(Last().mulValue, 1000u);
    EXPECT_EQ(Recorded(), 2);
}

TEST_F(KRScriptSequencesTest, RecordActionMapsItsIdsToCommands) {
    auto* villain = Add<TestNPC>(KRelementTypeVillain);
    KRSectorMotionArea area;
    KRDoor first, second;
    area.mlistDoors.InsertLast(&first);
    area.mlistDoors.InsertLast(&second);
    villain->mpSprite->mpSector = &area;
    const int32_t actor = Word(villain);
    const uint32_t commands[17] = {68, 156, 152, 155, 29, 162, 67, 45, 169, 131, 43, 128, 58, 101, 149, 56, 150};
    KRScript::StartSequenceRecording();
    for (int32_t id = 0; id <= 16; ++id) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(KRScript::RecordAction(actor, id, 1));
        const KRSequenceElement& element = Last();
        EXPECT_EQ(element.meCommand, commands[id]);
        EXPECT_EQ(element.mpSubject, villain);
        if (id == 5) {
            EXPECT_EQ(element.mpDoor, &second) << "the door at position count of the actor's sector";
            EXPECT_EQ(element.mulValue, 1u);
        } else if (id == 7) {
            EXPECT_EQ(element.muwParameter2, 20);
            EXPECT_EQ(element.muwParameter3, 1);
        } else if (id == 13) {
            EXPECT_EQ(element.mpTarget, nullptr) << "Brannock carries nobody";
        } else {
            EXPECT_EQ(element.mulValue, 1u);
        }
    }
    EXPECT_TRUE(mLog.empty());

    // Refusals append nothing.
    const int before = Recorded();
    EXPECT_FALSE(KRScript::RecordAction(actor, 17, 0));
    EXPECT_TRUE(Logged("Script Error: illegal ID for RecordAction"));
    const int32_t civilian = Word(Add<TestNPC>(KRelementTypeCivilian));
    EXPECT_FALSE(KRScript::RecordAction(civilian, 2, 0));
    EXPECT_TRUE(Logged("Script Error: actor for kicking"));
    EXPECT_FALSE(KRScript::RecordAction(actor, 5, 2)) << "past the sector's doors";
    EXPECT_FALSE(KRScript::RecordAction(actor, 5, -1));
    EXPECT_EQ(Recorded(), before);
}

TEST_F(KRScriptSequencesTest, ASeekWithAnEventLeavesTheSeekerItsSequenceAfter) {
    auto* seeker = Add<TestHuman>(KRelementTypeHuman);
    auto* sought = Add<TestAnimal>(KRelementTypeAnimal);
    auto* receiver = Add<TestNPC>(KRelementTypeVillain);
    KRScript::StartSequenceRecording();
    EXPECT_FALSE(KRScript::RecordSeekActorCustomEvent(Word(seeker), Word(sought), 1, 30.0f, Word(receiver), 999));
    EXPECT_EQ(seeker->mpPostSeekSequence, nullptr);
    EXPECT_TRUE(KRScript::RecordSeekActorCustomEvent(Word(seeker), Word(sought), 1, 30.0f, Word(receiver), 1200));
    EXPECT_EQ(Last().meCommand, 81u);
    EXPECT_EQ(Last().mpTarget, sought);
    EXPECT_EQ(Last().mfDistance, 30.0f);
    ASSERT_NE(seeker->mpPostSeekSequence, nullptr);
    ASSERT_EQ(seeker->mpPostSeekSequence->mlstElements.Count(), 1);
    const KRSequenceElement& after = *seeker->mpPostSeekSequence->mlstElements[0];
    EXPECT_EQ(after.meCommand, 168u);
    EXPECT_EQ(after.mpSubject, receiver);
    EXPECT_EQ(after.mulValue, 1200u);
    EXPECT_EQ(after.muwStep, 1);
    EXPECT_FALSE(KRScript::RecordStopSeek(Word(seeker)));
}

// A word that names no live element is refused as the wrong kind, and an
// index past the engine's elements records nothing: nothing freed is read.
TEST_F(KRScriptSequencesTest, StaleHandlesAndBadIndicesAreRefused) {
    auto* gone = Add<TestHuman>(KRelementTypeHuman, false);
    const int32_t stale = Word(gone);
    mpEngine->marrayElements.Delete(mpEngine->marrayElements.Find(gone));
    delete gone;
    KRScript::StartSequenceRecording();
    EXPECT_FALSE(KRScript::RecordSpeak(stale, 1));
    EXPECT_TRUE(Logged("Script Error: trying to do a record speak on a non-human."));
    EXPECT_FALSE(KRScript::RecordPlayAnim(stale, 1));
    EXPECT_TRUE(Logged("Script Error: trying to do a play anim on a non actor thing."));
    EXPECT_FALSE(KRScript::RecordLockAI(0x7777));
    KRScript::RecordStartMobileElement(mpEngine->marrayElements.Count());
    KRScript::RecordStopMobileElement(-1);
    EXPECT_EQ(Recorded(), 0);
    auto* cart = Add<TestCart>(KRelementTypeMobile);
    KRScript::RecordStartMobileElement(mpEngine->marrayElements.Count() - 1);
    ASSERT_EQ(Recorded(), 1);
    EXPECT_EQ(Last().meCommand, 173u);
    EXPECT_EQ(Last().mpSubject, cart);
}

// Commands 86 and 87 run as the recording is launched: they set what the
// recording put in the value and the first flag.
TEST_F(KRScriptSequencesTest, AvailabilitySwitchesReachThePlayerCharacter) {
    auto* pellam = Add<TestPC>(KRelementTypePellam);
    mpEngine->mpPellam = pellam;
    auto play = [&](auto record) {
        KRScript::StartSequenceRecording();
        record();
        KRScript::EndSequenceRecording();
    };
    play([&] { KRScript::RecordActionAvailable(Word(pellam), 2, false); });
    EXPECT_EQ(pellam->marrayActionAvailable[2], 0);
    EXPECT_EQ(pellam->marrayActionAvailable[1], 1);
    play([&] { KRScript::RecordActionAvailable(Word(pellam), 2, true); });
    EXPECT_EQ(pellam->marrayActionAvailable[2], 1);
    // A byte the characters do not have changes nothing, and the element
    // is done all the same.
    play([&] { KRScript::RecordActionAvailable(Word(pellam), 9, false); });
    EXPECT_EQ(Sequence(Launched() - 1).mlstElements[0]->meState, KRsequenceStateDone);
    play([&] { KRScript::RecordCharacterAvailable(Word(pellam), false); });
    EXPECT_EQ(pellam->mbInPlay, 0);
    play([&] { KRScript::RecordCharacterAvailable(Word(pellam), true); });
    EXPECT_EQ(pellam->mbInPlay, 1);
}

}  // namespace

// An intro as a level script records it in its Briefing event: the camera
// travels to script point 1, a dialogue, a pause, a jump back onto actor 1.
const char* const kIntroScript = R"(
.class Intro
.function Briefing params 0 retval 4 temp 8
    begin 0 8
    nativecall 75
    nativecall 82
    nativecall 100
    nativecall 77
    seti T0 1
    nativeparam T0
    nativecall 17
    nativegetreturn T0
    nativeparam T0
    nativecall 78
    nativecall 77
    seti T0 0
    nativeparam T0
    nativecall 88
    nativecall 77
    seti T0 3
    nativeparam T0
    nativecall 102
    nativecall 77
    seti T0 1
    nativeparam T0
    nativecall 16
    nativegetreturn T0
    nativeparam T0
    nativecall 35
    nativegetreturn T4
    nativeparam T4
    nativecall 79
    nativecall 77
    nativecall 101
    nativecall 83
    nativecall 76
    retval T0
)";

TEST_F(KRScriptSequencesTest, ARecordedIntroLocksTheUserUntilItsEnd) {
    ASSERT_TRUE(Load(kIntroScript));
    // An engine with its own sequence manager, whose tick plays the intro.
    mpManager.reset();
    mpEngine.reset();
    KRSequenceManager::RegisterEngineCreator();
    mpEngine = std::make_unique<KREngine>();
    mpEngine->mvViewSize = QLGeoVector2D(640.0f, 480.0f);
    mpEngine->mvMapSize = QLGeoVector2D(2560.0f, 1600.0f);
    KRFastFindGrid grid;
    KRPointScript tether, lane;
    tether.x = 990, tether.y = 790;
    lane.x = 1500, lane.y = 600;
    grid.mArrayScriptObjects.InsertLast(&tether);
    grid.mArrayScriptObjects.InsertLast(&lane);
    Add<TestEffect>(KRelementTypeFX);
    auto* pellam = Add<TestPC>(KRelementTypePellam);
    pellam->mpSprite->mPositionMap = QLGeoPoint2D(330, 330);
    mpEngine->mpPellam = pellam;
    mpEngine->mlistSelection.InsertLast(pellam);

    VMCoreCustom machine;
    ASSERT_TRUE(machine.InitializeExtensions());
    ASSERT_TRUE(machine.Bind("Intro"));
    machine.Call("Briefing");
    EXPECT_EQ(mpEngine->mbUserLocked, 1) << "locked as the intro is launched";
    EXPECT_TRUE(mpEngine->mlistSelection.IsEmpty());

    bool travelled = false;
    for (int tick = 0; tick < 200 && !mpEngine->mbCutSceneEnded; ++tick) {
        mpEngine->PerformHourglass();
        if (mpEngine->mpCameraWaiter != nullptr) {
            EXPECT_EQ(mpEngine->mbCutScene, 1);
            EXPECT_EQ(mpEngine->mbUserLocked, 1);
            EXPECT_EQ(mpEngine->mpointCameraTarget, KRScript::CheckLocationIsValidForCamera({1500, 600}));
            travelled = true;
            // The travel's end lets the intro go on.
            mpEngine->ArriveCamera();
        }
    }
    EXPECT_TRUE(travelled);
    EXPECT_EQ(mpEngine->mbUserLocked, 0);
    EXPECT_EQ(mpEngine->mbCutScene, 0);
    EXPECT_EQ(mpEngine->mbCutSceneEnded, 1);
    EXPECT_EQ(mpEngine->mpointView, KRScript::CheckLocationIsValidForCamera({330, 330})) << "back onto Pellam";
    ASSERT_EQ(mpEngine->mlistSelection.Count(), 1);
    EXPECT_EQ(mpEngine->mlistSelection[0], pellam);
}

// A guard's script that keeps the last event its FilterEvent was given.
const char* const kGuardScript = R"(
.class Guard size 8
.function FilterEvent params 2 retval 4 temp 4
    begin 0 4
    getparam T0 0
    mov H0 T0
    getparam T0 4
    mov H4 T0
    seti T0 1
    retval T0
.function Element retval 4
    begin 0 0
    retval H0
.function Event retval 4
    begin 0 0
    retval H4
)";

// The level script's custom event and the alert of an animal the script
// tied to the guard reach the guard's own script as the tick plays them:
// FilterEvent gets the guard and the event's number.
TEST_F(KRScriptSequencesTest, ACustomEventReachesTheScriptOfTheNPCItNames) {
    ASSERT_TRUE(Load(kGuardScript));
    mpManager.reset();
    mpEngine.reset();
    KRSequenceManager::RegisterEngineCreator();
    mpEngine = std::make_unique<KREngine>();
    mpEngine->mvViewSize = QLGeoVector2D(640.0f, 480.0f);
    mpEngine->mvMapSize = QLGeoVector2D(2560.0f, 1600.0f);
    // The program runs the level scripts.
    const uint8_t scripts = gGlobalOptions.mbScriptOption;
    gGlobalOptions.mbScriptOption = 1;
    auto* guard = Add<TestNPC>(KRelementTypeVillain);
    // Bound as the level file binds an NPC that names a script class.
    ASSERT_TRUE(guard->Bind("Guard"));
    guard->mbScriptBound = 1;
    guard->mpVirtualMachine = guard;
    auto* bird = Add<TestAnimal>(KRelementTypeAnimal);
    bird->mpSprite->mPosition3D = QLGeoVector3D(400.0f, 300.0f, 0.0f);
    mpEngine->marrayActors.InsertLast(bird);
    mpEngine->AddAnimalAlertInfo(bird, guard, 1234);

    const auto heard = [&] {
        std::pair<int32_t, int32_t> got{0, 0};
        guard->Call("Element");
        guard->GetReturnValue(got.first);
        guard->Call("Event");
        guard->GetReturnValue(got.second);
        return got;
    };
    const auto ticks = [&] {
        for (int tick = 0; tick < 5; ++tick) mpEngine->PerformHourglass();
    };
    KRScript::StartSequenceRecording();
    ASSERT_TRUE(KRScript::RecordSendCustomEvent(Word(guard), 1000));
    KRScript::EndSequenceRecording();
    ticks();
    EXPECT_EQ(heard(), std::make_pair(Word(guard), 1000)) << "the script's event";
    mpEngine->ApplyAnimalAlert(QLGeoPoint3D(410.0f, 300.0f, 0.0f), 20);
    ticks();
    EXPECT_EQ(heard(), std::make_pair(Word(guard), 1234)) << "the animal's alert";
    EXPECT_FALSE(Logged("Sending an custom event to a non scripted NPC"));
    gGlobalOptions.mbScriptOption = scripts;
}
