// The engine's commands that this step carries out: the thunder's rumble
// made as a source of the level's sound, heard everywhere, once; and the
// state requests of the display on the beacon, the follow and the watch.
#include <gtest/gtest.h>

#include "TestBrainNPC.h"
#include "LogCapture.h"
#include "SoundTestSupport.h"
#include "level/EngineTestActor.h"
#include "game/actors/KRSequenceElement.h"
#include "game/level/KREngine.h"
#include "game/level/KRstate.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceManager.h"

namespace {

class EngineCommandTest : public soundtest::SoundTest {};

TEST_F(EngineCommandTest, TheThunderCommandStartsTheRumbleAndEnds) {
    KRSound& sound = StartSound();
    SoundSourceHunk none;
    ASSERT_EQ(LoadHunk(&KRSound::LoadSoundSourcesFromFile, sound, none.Build(), "SND "), 6);
    sound.Activate();
    ASSERT_TRUE(sound.mbActive);
    KREngine engine(nullptr, &sound);
    KRSequenceElement thunder;
    thunder.meCommand = KRcommandThunder;
    thunder.meState = KRsequenceStateRunning;
    engine.PerformExecuteCommand(&thunder);
    EXPECT_EQ(thunder.meState, KRsequenceStateDone);
    const KRSoundSource* rumble = nullptr;
    for (const KRSoundSource* source : sound.mpSourceManager->mvectorSources)
        if (source != nullptr && source->mulSampleID == 112) rumble = source;
    ASSERT_NE(rumble, nullptr);
    EXPECT_EQ(rumble->mulKind, KRsoundSourceOnceThenDeleted);
    EXPECT_EQ(rumble->mbAmbient, 1) << "no points: heard everywhere";
    EXPECT_EQ(rumble->muwNearVolume, 255);
    EXPECT_EQ(rumble->muwFarVolume, 255);
    EXPECT_EQ(rumble->mbActive, 1);
}

TEST(EngineStateRequestTest, EachRequestActsOnTheBeaconTheFollowOrTheWatch) {
    LogCapture log;
    EngineTestActor<TestBrainNPC> first(KRelementTypeCivilian), second(KRelementTypeCivilian);
    KREngine engine;
    engine.mBeacon.SetActive(true);
    engine.mBeacon.AddCandidate(&first);
    engine.mBeacon.AddCandidate(&second);
    EXPECT_TRUE(engine.StateChange(KRstateBeaconNext));
    EXPECT_EQ(engine.mpWatchCandidate, &second);
    EXPECT_TRUE(engine.StateChange(KRstateBeaconPrevious));
    EXPECT_EQ(engine.mpWatchCandidate, &first);

    engine.mpLastFollowed = &second;
    EXPECT_TRUE(engine.StateChange(KRstateFollowing));
    EXPECT_EQ(engine.mpFollowed, &second);
    EXPECT_EQ(engine.mbFollow, 1);
    EXPECT_TRUE(engine.StateChange(KRstateFollowOff));
    EXPECT_EQ(engine.mbFollow, 0);
    engine.mbFollow = 1;
    EXPECT_TRUE(engine.StateChange(KRstateClearBeaconAndFollow));
    EXPECT_EQ(engine.mpWatchCandidate, nullptr);
    EXPECT_EQ(engine.mbFollow, 0);

    engine.mbWatchAim = 1;
    EXPECT_TRUE(engine.StateChange(KRstateClearWatchPlaced));
    EXPECT_EQ(engine.mbWatchAim, 0);
    EXPECT_TRUE(engine.StateChange(KRstateNothing));
    EXPECT_TRUE(engine.StateChange(KRstateBeaconHidden));
    EXPECT_FALSE(engine.mBeacon.IsActive());
    EXPECT_EQ(engine.mBeacon.GetNumberOfCandidates(), 0);
    // The questions are no requests.
    for (KRstate question : {KRstateBeaconCandidateCount, KRstateBeaconLastCandidate, KRstateUnused9,
                             KRstateZoomingIn, KRstateNight, KRstateWatchPlaced, static_cast<KRstate>(18)})
        EXPECT_FALSE(engine.StateChange(question)) << question;
}

}  // namespace
