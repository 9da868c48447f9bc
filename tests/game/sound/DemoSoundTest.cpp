// The demo folder's sounds as the game reads them: every widget sound of
// the menus, every effect and remark Level_00 lists, its sources and its
// music played for 200 frames without a complaint, and the locomotive's
// sounds; and qlksound's dump of the demo banks and lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "LogCapture.h"
#include "SoundTestSupport.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "game/KRglobalOptions.h"
#include "game/characters/KRPellam.h"
#include "game/sprite/KRSprite.h"
#include "game/sound/KRPlayerProfileManagerInterface.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceClock.h"
#include "game/sound/KRSoundSourceManager.h"

namespace {

// Each test runs inside the demo data folder with default options and no profile manager. The
// folder, the options, the manager pointer and QLFile's path list outlive a test, so SetUp saves
// or fills them and TearDown puts them back or empties them.
class DemoSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(VARDELLO_DEMO_DATA);
        QLFile::AddAlternatePath("");
        mSavedOptions = gGlobalOptions;
        gGlobalOptions.SetDefaults();
        // No profile manager, so the sound settings' defaults apply (the
        // game's own manager exists wherever its library is linked whole).
        mSavedProfiles = KRPlayerProfileManagerInterface::mpProfileManager;
        KRPlayerProfileManagerInterface::mpProfileManager = nullptr;
        ASSERT_TRUE(mMixer.IsOpen());
        mResources = std::make_unique<QLResourceManager>();
        ASSERT_TRUE(mResources->AttachResourceFile("Data\\Sounds\\Expressions\\Expressions.res"));
        // Made after the folder, options and manager pointer are in place, and after the
        // expressions resource is attached, so that Initialize finds them all.
        mSound = std::make_unique<KRSound>(0);
        std::string error;
        mSound->Initialize(error);
    }
    void TearDown() override {
        // The sound goes before the resource manager, the reverse of the order in SetUp, and both
        // go before the archives are closed and the folder is changed back.
        mSound.reset();
        mResources.reset();
        gGlobalOptions = mSavedOptions;
        KRPlayerProfileManagerInterface::mpProfileManager = mSavedProfiles;
        QLFile::CloseAllArchives();
        QLFile::mvectorAlternatePath.clear();
        std::filesystem::current_path(mPrevious);
    }

    // Level_00's sound hunk, as qlksound wrote its body.
    int Load(int (KRSound::*load)(QLRecordReader&), const char* file, const char* tag) {
        Bytes body;
        EXPECT_TRUE(ReadFileBytes(std::string(VARDELLO_DEMO_SOUND) + "/" + file, body)) << file;
        QLRecordReader hunk(body.data(), body.size(), "level_00.krd", tag);
        return (mSound.get()->*load)(hunk);
    }
    // Loads the effects, the music and the sources before Activate. The listening point is then
    // set to (600, 400), the same place where the tests play their effects and remarks.
    void LoadLevel() {
        EXPECT_GT(Load(&KRSound::LoadSoundFromFile, "level_00.fxbk", "FXBK"), 0);
        EXPECT_GT(Load(&KRSound::LoadMusicFromFile, "level_00.msic", "MSIC"), 0);
        EXPECT_GT(Load(&KRSound::LoadSoundSourcesFromFile, "level_00.snd", "SND "), 0);
        mSound->Activate();
        mSound->SetListenPoint(QLGeoPoint2D(600, 400), 1.0f);
    }

    LogCapture mLog;
    std::filesystem::path mPrevious;
    KRglobalOptions mSavedOptions;
    KRPlayerProfileManagerInterface* mSavedProfiles = nullptr;
    soundtest::Mixer mMixer;
    std::unique_ptr<QLResourceManager> mResources;
    std::unique_ptr<KRSound> mSound;
};

TEST_F(DemoSoundTest, EveryWidgetSoundOfTheMenusPlays) {
    // A menu sound id holds the group in its upper 16 bits and the event in the lower 16: group 2
    // with event 1 is 2 * 65536 + 1 = 131073.
    for (uint32_t group : {2u, 11u, 20u, 42u})
        for (uint32_t event : {0u, 1u})
            EXPECT_TRUE(mSound->PlayMenuSound(group * 65536 + event)) << group << "/" << event;
    // The streamed message is evaluated only when the check fails, so front() is not reached while
    // the log is empty.
    EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front();
}

TEST_F(DemoSoundTest, EveryEffectAndRemarkOfLevel00Plays) {
    LoadLevel();
    const QLGeoPoint2D here(600, 400);
    for (uint32_t effect : {1u, 10u, 1476u}) EXPECT_TRUE(mSound->PlayFx(effect, here, KRmaterialDefault)) << effect;
    // Effect 3 is tried with each material value from 0 to 6, since the material can decide which
    // sample of an effect is used.
    for (uint32_t material = 0; material < 7; ++material)
        EXPECT_TRUE(mSound->PlayFx(3, here, static_cast<KRmaterial>(material))) << material;
    // The remarks field is a count, so the loop asks for ids 0 up to one less: the villain's 3
    // gives remarks 0, 1 and 2. The table comes to 3 + 2 + 2 + 2 = 9 remarks.
    struct Speaker {
        KRspeechGroup group;
        uint16_t profile;
        uint16_t remarks;
    } speakers[] = {{KRspeechGroupVillain, 1, 3},
                    {KRspeechGroupCivilian, 1, 2},
                    {KRspeechGroupPlayer, 0, 2},
                    {KRspeechGroupPlayer, 1, 2}};
    for (const Speaker& s : speakers) {
        for (uint16_t remark = 0; remark < s.remarks; ++remark) {
            EXPECT_TRUE(mSound->PlaySpeechVariant(s.group, s.profile, remark, 0, here, nullptr))
                << s.group << "/" << s.profile << "/" << remark;
            // A remark that ends during the mixing below gives its channel back on the next pass
            // through here. Without this step the nine remarks would pile up on the channels.
            mSound->Hourglass();  // frees the channels of what ended
            RMIX_update();
            soundtest::Mixer::Mix(44100);
            RMIX_update();
        }
    }
    EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front();
}

// Pellam's list (profile 2) names his five remarks; the others stay silent.
TEST_F(DemoSoundTest, PellamsRemarksPlayFromTheDemoList) {
    LoadLevel();
    // Checked before anything plays, so that a report made while loading is not mistaken for one
    // made by a remark.
    EXPECT_EQ(mLog.Size(), 0u) << "the list loads without a report: " << mLog.Lines().front();
    const QLGeoPoint2D here(600, 400);
    for (uint16_t remark : {0, 1, 4, 5, 13}) {
        EXPECT_TRUE(mSound->PlaySpeechVariant(KRspeechGroupPlayer, 2, remark, 0, here, nullptr)) << remark;
        mSound->Hourglass();
        RMIX_update();
        soundtest::Mixer::Mix(44100);
        RMIX_update();
    }
    EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front();

    // Pellam himself says remark 1, his order acknowledged.
    class Pellam : public KRPellam {
    public:
        // Reads nothing and returns 0, as this Pellam is built directly and has no saved state to
        // load.
        int LoadStateFromFile(QLRecordReader&) override { return 0; }
    } pellam;
    // Puts him at the listening point, so that distance cannot keep his line from being heard.
    pellam.mpSprite->SetPositionMap(here);
    mLog.Clear();  // made without a level engine
    pellam.HeroSpeaking(1, 0, KRElementActorPC::kAnyVariant);
    EXPECT_EQ(pellam.mswCurrentSpeech, 1);
    // The channel is found by its speaker, hence the pointer. A true result shows that
    // HeroSpeaking really started a sound and did not merely set mswCurrentSpeech; stopping it
    // also sets that field back to -1, meaning no remark.
    EXPECT_TRUE(mSound->StopSpeech(&pellam)) << "a channel plays his line";
    EXPECT_EQ(pellam.mswCurrentSpeech, -1);
    EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front();
}

TEST_F(DemoSoundTest, Level00SoundsFor200Frames) {
    LoadLevel();
    KRSoundSourceManager& sources = *mSound->mpSourceManager;
    // An assertion rather than an expectation, because the next lines fetch sources 1 and 2 by
    // index.
    ASSERT_EQ(sources.GetCount(), 3) << "the clock, the wind and the birds";
    KRSoundSource* wind = sources.GetSoundSource(1);
    KRSoundSource* birds = sources.GetSoundSource(2);
    // The birds and the music need to be heard only once in the whole run, so their results are
    // gathered here, while the wind is checked on every frame.
    bool birdsSang = false, musicPlayed = false;
    for (int frame = 0; frame < 200; ++frame) {
        if (frame == 20) mSound->GetClockSource()->Start(QLGeoPoint2D(600, 400));
        if (frame == 60) mSound->SetMusicMode(KRmusicModeFight);
        if (frame == 120) mSound->ForceMusicMode(KRmusicModeQuiet);
        // Plays on frames 0, 30, 60, 90, 120, 150 and 180, each further to the right: x is 690 on
        // frame 90.
        if (frame % 30 == 0) mSound->PlayFx(2, QLGeoPoint2D(600.0f + frame, 400), KRmaterialDefault);
        // The listener drifts from x = 600 to 649 and jumps back every 50 frames, so both small
        // steps and a sudden move are covered.
        mSound->SetListenPoint(QLGeoPoint2D(600.0f + frame % 50, 400), 1.0f);
        mSound->Hourglass();
        // Read after Hourglass, which hands out the channels; -1 means the source has none.
        birdsSang = birdsSang || birds->mlChannel != -1;
        musicPlayed = musicPlayed || mSound->mpMusicChannel != nullptr;
        EXPECT_NE(wind->mlChannel, -1) << "the ambient wind plays all along, frame " << frame;
        RMIX_update();
        soundtest::Mixer::Mix(1764);
    }
    EXPECT_TRUE(birdsSang);
    EXPECT_TRUE(musicPlayed);
    EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front();
}

// The locomotive's running chuff (117) and its brake's hiss (116), which
// every demo level loads: each plays from a source as a vehicle makes
// them, and the bank and the level's list come out sorted.
TEST_F(DemoSoundTest, TheLocomotivesRunningAndBrakeSoundsPlay) {
    LoadLevel();
    for (uint32_t sample : {117u, 116u}) {
        auto* source = new KRSoundSource;
        // The chuff is played once and the hiss continuously, so the two passes cover both kinds
        // of source.
        source->mulKind = sample == 117u ? KRsoundSourceOnce : KRsoundSourceContinuous;
        source->mulSampleID = sample;
        source->mbAmbient = 1;
        source->muwNearVolume = KRSoundSource::kMaxVolume;
        source->muwFarVolume = KRSoundSource::kMaxVolume;
        ASSERT_TRUE(mSound->CreateSoundSource(source));
        mSound->ActivateSoundSource(source);
        bool played = false;
        for (int frame = 0; frame < 20; ++frame) {
            mSound->Hourglass();
            // Remembers a channel held on any of the 20 frames, because a sound played once may
            // have ended and released it before the last one.
            played = played || source->mlChannel != -1;
            RMIX_update();
            soundtest::Mixer::Mix(1764);
        }
        EXPECT_TRUE(played) << sample;
        // Stops this source before the next sample is tried, so the second result does not depend
        // on the first sound.
        mSound->DeactivateSoundSource(source);
    }
    EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front();
}

TEST(DemoSoundDump, QlksoundPrintsTheDemoBanksAndLists) {
    const std::string sounds = std::string(VARDELLO_DEMO_DATA) + "/data/sounds/";
    const std::string command = std::string(VARDELLO_QLKSOUND) + " dump " + sounds + "menu/menu.fxg " + sounds +
                                "vardello.sbk " + sounds + "expressions/xet01.dat";
    // Only the tool's standard output comes through the pipe; what it prints as errors is not in
    // the output string.
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    // fgets stores at most 255 characters and a terminator, so a longer line arrives in pieces,
    // which the loop joins again. Reading goes on to the end before pclose waits for the tool.
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    // pclose returns the tool's exit status, so 0 also proves that all three files were accepted.
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_NE(output.find("2 material group: \"button_press\" \"button_focus\""), std::string::npos) << output;
    EXPECT_NE(output.find("113 \"Sources\\clock.wav\""), std::string::npos) << output;
    // Sorted, though the locomotive's sounds come last in the description.
    const size_t clock = output.find("113 \""), brake = output.find("116 \"Sources\\loco_brake.wav\""),
                 run = output.find("117 \"Sources\\loco_run.wav\""), wind = output.find("200 \"");
    // find returns npos, the largest size_t, for missing text. A lost brake entry would then still
    // count as coming after the clock, so its presence is asserted before the order is compared.
    ASSERT_NE(brake, std::string::npos) << output;
    ASSERT_NE(run, std::string::npos) << output;
    // These are positions in the printed text, which must rise with the ids 113, 116, 117 and 200.
    EXPECT_LT(clock, brake);
    EXPECT_LT(brake, run);
    EXPECT_LT(run, wind);
    EXPECT_NE(output.find("remark 1: 1 0"), std::string::npos) << output;
}

}  // namespace
