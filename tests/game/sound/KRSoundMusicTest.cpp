// The music: the three fade levels, the mode of each new loop, loops cut by
// a rising alert and played to their end otherwise, the music volume, and
// the silence a loop that cannot be loaded leaves.
#include <gtest/gtest.h>

#include "SoundTestSupport.h"
#include "game/sound/KRArtificialIntelligenceInterface.h"
#include "game/sound/KRSound.h"

namespace {

// The villains' overall alert, as the AI keeps it.
class Villains : public KRArtificialIntelligenceInterface {
public:
    // Registers itself as the AI the sound asks, so a test raises or lowers the alert by writing
    // mulStatus.
    Villains() { mpArtificialIntelligence = this; }
    uint32_t GetOverallVillainAlertStatus() const override { return mulStatus; }
    uint32_t mulStatus = 0;
};

// Each loop has a length of its own, so its channel tells which it is.
constexpr uint32_t kQuietA = 40000, kQuietB = 41000, kAlert = 42000, kFight = 43000;

// Writes four loops and sorts them into three pools: 0 for quiet, 1 for alert, 2 for fight. The
// quiet pool has two loops, so tests accept either length there. A test that changes a pool must
// do so before StartLevel, which builds the hunk from the pools.
class MusicTest : public soundtest::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        for (const auto& [name, frames] : {std::pair{"quiet_a", kQuietA}, std::pair{"quiet_b", kQuietB},
                                           std::pair{"alert", kAlert}, std::pair{"fight", kFight}})
            soundtest::WriteData(std::string("data/musics/") + name + ".wav", soundtest::Wav(frames));
        mMusic.pools[0] = {"quiet_a.wav", "quiet_b.wav"};
        mMusic.pools[1] = {"alert.wav"};
        mMusic.pools[2] = {"fight.wav"};
    }

    KRSound& StartLevel() {
        KRSound& sound = StartSound();
        EXPECT_GT(LoadHunk(&KRSound::LoadMusicFromFile, sound, mMusic.Build(), "MSIC"), 0);
        sound.Activate();
        sound.SetListenPoint(QLGeoPoint2D(0, 0), 1.0f);
        return sound;
    }
    // The length of the loop now playing, 0 for none.
    uint32_t Loop() const {
        uint32_t frames = 0;
        RMIX_sound_get(RMIX_channel_get_sound(mSound->mpMusicChannel), &frames, nullptr, nullptr, nullptr);
        return frames;
    }
    // Plays the current loop to its end and runs the frame after it.
    void EndTheLoop() {
        RMIX_update();
        // The length is read while the channel still has its sound. Mixing that many frames brings
        // the loop to its end.
        soundtest::Mixer::Mix(static_cast<int>(Loop()));
        RMIX_update();  // the end-of-play callback asks for a new loop
        mSound->Hourglass();
    }
    // Sets the fade levels directly, which spares a test the frames it would take to reach them.
    void Levels(uint32_t quiet, uint32_t alert, uint32_t fight) {
        mSound->mulQuietLevel = quiet;
        mSound->mulAlertLevel = alert;
        mSound->mulFightLevel = fight;
    }

    Villains mVillains;
    MusicHunk mMusic;
};

TEST_F(MusicTest, AtRestEveryLoopEndChoosesQuietMusic) {
    KRSound& sound = StartLevel();
    sound.Hourglass();
    EXPECT_EQ(sound.mMusicMode, KRmusicModeQuiet);
    EXPECT_EQ(sound.mulQuietLevel, 128u);
    EXPECT_TRUE(Loop() == kQuietA || Loop() == kQuietB);
    RMIX_update();
    // The geometry's own test has the same 97 for the music at zoom 1.
    EXPECT_EQ(sound.mpMusicChannel->left_volume, 97) << "the music volume at zoom 1";
    for (int i = 0; i < 3; ++i) {
        EndTheLoop();
        EXPECT_EQ(sound.mMusicMode, KRmusicModeQuiet);
        EXPECT_TRUE(Loop() == kQuietA || Loop() == kQuietB);
    }
}

// SetMusicMode lifts the alert level to 128 and asks for a change, and the next frame brings it to
// 255. That is above a quiet level of 128, so the alert loop starts at once, but below one of 256,
// where the music stays quiet.
TEST_F(MusicTest, ARisingAlertCutsTheLoopUnlessQuietIsAtItsTop) {
    struct Case {
        uint32_t quiet;
        KRmusicMode mode;
        uint32_t loop;
    } cases[] = {{128, KRmusicModeAlert, kAlert}, {256, KRmusicModeQuiet, 0}};
    for (const Case& c : cases) {
        KRSound& sound = StartLevel();
        sound.Hourglass();
        Levels(c.quiet, 0, 0);
        mVillains.mulStatus = 1;
        sound.SetMusicMode(KRmusicModeAlert);
        EXPECT_EQ(sound.mulAlertLevel, 128u);
        EXPECT_TRUE(sound.mbMusicChange);
        sound.Hourglass();
        EXPECT_EQ(sound.mulAlertLevel, 255u) << c.quiet;
        EXPECT_EQ(sound.mMusicMode, c.mode) << c.quiet;
        // A loop of 0 in the table means no single length can be expected, since the quiet pool
        // has two loops.
        if (c.loop != 0) {
            EXPECT_EQ(Loop(), c.loop);
        }
        // The villains outlive the case, so the alert goes back to 0 before the next level starts.
        mVillains.mulStatus = 0;
    }
}

TEST_F(MusicTest, AFallingAlertWaitsForTheEndOfTheLoop) {
    KRSound& sound = StartLevel();
    mVillains.mulStatus = 2;
    sound.Hourglass();
    ASSERT_EQ(sound.mMusicMode, KRmusicModeFight);
    mVillains.mulStatus = 0;
    sound.SetMusicMode(KRmusicModeQuiet);
    EXPECT_FALSE(sound.mbMusicChange) << "the fight loop plays on";
    // Fight holds while it is more than 128 above quiet: 300 is over 100 + 128 = 228, so another
    // fight loop follows. The 200 set below is under 228, and the loop after that is quiet.
    Levels(100, 0, 300);  // fight still above quiet + 128 at the loop's end
    EndTheLoop();
    EXPECT_EQ(sound.mMusicMode, KRmusicModeFight);
    EXPECT_EQ(Loop(), kFight);
    Levels(100, 0, 200);
    EndTheLoop();
    EXPECT_EQ(sound.mMusicMode, KRmusicModeQuiet);
}

TEST_F(MusicTest, ForcingQuietCutsTheFightAtOnce) {
    KRSound& sound = StartLevel();
    mVillains.mulStatus = 2;
    sound.Hourglass();
    ASSERT_EQ(Loop(), kFight);
    mVillains.mulStatus = 0;
    // Forcing resets the levels to 128, 0 and 0 instead of letting fight sink, so the next frame
    // changes the loop without waiting for its end.
    sound.ForceMusicMode(KRmusicModeQuiet);
    EXPECT_EQ(sound.mulQuietLevel, 128u);
    EXPECT_EQ(sound.mulAlertLevel + sound.mulFightLevel, 0u);
    sound.Hourglass();
    EXPECT_EQ(sound.mMusicMode, KRmusicModeQuiet);
    EXPECT_TRUE(Loop() == kQuietA || Loop() == kQuietB);
}

// The end of a loop is what asks for the next one. If volume 0 kept a loop from playing, there
// would be no end, and the music could not come back when the volume is raised.
TEST_F(MusicTest, AMusicVolumeOfZeroStillPlaysTheLoopToItsEnd) {
    KRSound& sound = StartLevel();
    sound.mGeometry.mfMusicFactor = 0.0f;
    sound.Hourglass();
    RMIX_update();
    ASSERT_NE(sound.mpMusicChannel, nullptr);
    EXPECT_EQ(sound.mpMusicChannel->left_volume, 0);
    EXPECT_EQ(sound.mpMusicChannel->right_volume, 0);
    EndTheLoop();
    EXPECT_NE(sound.mpMusicChannel, nullptr) << "the next loop";
}

TEST_F(MusicTest, ALoopThatCannotBeLoadedLeavesSilenceUntilTheNextChoice) {
    mMusic.pools[0] = {"missing.wav"};
    KRSound& sound = StartLevel();
    sound.Hourglass();
    EXPECT_EQ(sound.mpMusicChannel, nullptr);
    for (int i = 0; i < 50; ++i) sound.Hourglass();
    EXPECT_EQ(sound.mpMusicChannel, nullptr) << "no end, so no new choice";
    // A new mode brings its own request for a loop, which is what gets the music out of the
    // silence.
    mVillains.mulStatus = 1;
    sound.ForceMusicMode(KRmusicModeAlert);
    sound.Hourglass();
    EXPECT_EQ(Loop(), kAlert);
}

TEST_F(MusicTest, AnEmptyPoolPlaysNothing) {
    mMusic.pools[0].clear();
    KRSound& sound = StartLevel();
    sound.Hourglass();
    // The mode is still chosen and recorded. Just the loop is missing, so neither a sound nor a
    // channel is held.
    EXPECT_EQ(sound.mMusicMode, KRmusicModeQuiet);
    EXPECT_EQ(sound.mpMusicChannel, nullptr);
    EXPECT_EQ(sound.mpMusicSound, nullptr);
}

}  // namespace
