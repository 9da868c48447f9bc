// An element's change chain carried out by the engine: the pointer, a
// one-shot effect at a point, sources started and stopped, heard through
// the sound manager on the mixer's channels.
#include <gtest/gtest.h>

#include "SoundTestSupport.h"
#include "game/level/KRChange.h"
#include "game/level/KREngine.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceManager.h"

namespace {

// Writes small banks to disk, loads them into a KRSound and builds an engine on it, then passes
// hand-linked KRChange records to PerformProcessChange. The results are read from the returned
// count, the engine's pointer, and the sound manager with the mixer behind it. The sound must
// exist before the engine takes its address.
const QLGeoPoint2D kListener(1000.0f, 1000.0f);

class ProcessChangeTest : public soundtest::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        EffectBank effects;
        effects.Single(1, "fx1");
        soundtest::WriteData("data/sounds/vardello.fxg", effects.Build());
        // 800 frames here against 100000 for the source's sample: the first test tells by length
        // which of the two is playing.
        Sample("fx1", 800);
        soundtest::WriteData("data/sounds/vardello.sbk", SoundBank{"VSBK", 1, {{200, "long"}}}.Build());
        Sample("long", 100000);
        soundtest::WriteMenuBank({2});
        SoundListHunk list;
        list.effects = {1};
        list.sounds = {200};
        KRSound& sound = StartSound();
        ASSERT_GT(LoadHunk(&KRSound::LoadSoundFromFile, sound, list.Build(), "FXBK"), 0);
        ASSERT_EQ(LoadHunk(&KRSound::LoadSoundSourcesFromFile, sound, SoundSourceHunk().Build(), "SND "), 6);
        sound.Activate();
        sound.SetListenPoint(kListener, 1.0f);
        mEngine.emplace(nullptr, &sound);
    }
    void TearDown() override {
        // The engine was given the sound's address, so it goes before the base class's teardown
        // runs.
        mEngine.reset();
        SoundTest::TearDown();
    }

    // A source of the level at the listener, not yet handed to the sound.
    static KRSoundSource* NewSource() {
        auto* source = new KRSoundSource;
        source->mulKind = KRsoundSourceContinuous;
        source->mulSampleID = 200;
        source->mvectorPoints = {kListener};
        source->muwNearRadius = 100;
        source->muwFarRadius = 400;
        source->muwNearVolume = 255;
        source->mulAltitude = KRsoundSourceAltitudeAnywhere;
        return source;
    }

    // The return value counts records walked, whether or not they did anything: 0 for null, 1 for
    // an empty record, 3 for a chain of three.
    uint16_t Process(const KRChange* chain) {
        return mEngine->PerformProcessChange(chain, QLGeoBoundingBox2D(), KRrawInput(), 1.0f);
    }

    std::optional<KREngine> mEngine;
};

TEST_F(ProcessChangeTest, AChainIsWalkedInOrderAndItsSoundsAreHeard) {
    KRSound& sound = *mSound;
    KRSoundSource* source = NewSource();
    KRChange start;
    start.SetAsSound(source, nullptr);
    EXPECT_EQ(Process(&start), 1);
    Frame();
    ASSERT_NE(source->mlChannel, -1) << "created and activated: it plays";
    ASSERT_GE(sound.mpSourceManager->GetIDForSoundSource(source), 0);
    EXPECT_EQ(HeldChannels(), 1);

    KRChange pointer, effect, stop;
    // Linked by the last argument, pointer to effect to stop. The records are locals, so the whole
    // chain must stay in scope until Process returns.
    pointer.SetAsMouseChange(130, 7, &effect);
    effect.SetAsSound(1, kListener, KRmaterialDefault, &stop);
    stop.SetAsSoundStop(source, nullptr);
    EXPECT_EQ(Process(&pointer), 3);
    EXPECT_EQ(mEngine->muwMousePointer, 130);
    // The address now serves only as a lookup key; source must not be dereferenced after the stop.
    EXPECT_EQ(sound.mpSourceManager->GetIDForSoundSource(source), -1) << "the stop deleted the source";
    RMIX_update();
    // One channel for the source, plus one for the effect, less the stopped source leaves 1 again.
    // The count can't tell which sound survived, so the loop below checks the length.
    ASSERT_EQ(HeldChannels(), 1) << "only the effect plays now";
    for (int i = 0; i < RMIX_MAX_CHANNELS; ++i) {
        if (!RMIX_channel_is_valid(Channel(i))) continue;
        uint32_t frames = 0;
        RMIX_sound_get(RMIX_channel_get_sound(Channel(i)), &frames, nullptr, nullptr, nullptr);
        EXPECT_EQ(frames, 800u) << "the effect's sample";
    }
}

TEST_F(ProcessChangeTest, AOneShotStopAndAnEmptyChainChangeNothing) {
    KRSound& sound = *mSound;
    KRSoundSource* source = NewSource();
    ASSERT_TRUE(sound.CreateSoundSource(source));
    sound.ActivateSoundSource(source);
    KRChange stop;
    stop.SetAsSoundStop(source, nullptr);
    // The same record without this flag deletes the source, as the previous test shows.
    stop.mbAtPoint = 1;
    EXPECT_EQ(Process(&stop), 1);
    EXPECT_GE(sound.mpSourceManager->GetIDForSoundSource(source), 0) << "a one-shot stop deletes nothing";

    const uint16_t pointer = mEngine->muwMousePointer;
    EXPECT_EQ(Process(nullptr), 0);
    KRChange empty;
    EXPECT_EQ(Process(&empty), 1) << "an empty record is walked and ignored";
    EXPECT_EQ(mEngine->muwMousePointer, pointer);
    EXPECT_EQ(HeldChannels(), 0);
}

}  // namespace
