// The engine's commands that this step carries out: the thunder's rumble
// made as a source of the level's sound, heard everywhere, once.
#include <gtest/gtest.h>

#include "SoundTestSupport.h"
#include "game/actors/KRSequenceElement.h"
#include "game/level/KREngine.h"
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

}  // namespace
