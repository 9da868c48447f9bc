// What a player character says: the remark memory and its forbid times,
// the player's talkativeness, cutting into a line, and lines the sound
// cannot play; on the mixer under SDL's dummy driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "ResourceWriter.h"
#include "SoundTestSupport.h"
#include "engine/QLResourceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRTobin.h"
#include "game/sound/KRPlayerProfileManagerInterface.h"
#include "game/sound/KRSoundConfig.h"
#include "game/sprite/KRSprite.h"

namespace {

const QLGeoPoint2D kListener(1000.0f, 1000.0f);

// The member initializer of mpPrevious reads mpProfileManager when the object is made, and the
// destructor writes it back, so the static pointer does not keep naming this object after the
// test.
class Profiles : public KRPlayerProfileManagerInterface {
public:
    ~Profiles() override { mpProfileManager = mpPrevious; }
    // A null answer is how this interface says that no profile is active.
    // WithoutAnActiveProfileItIsReportedAndTheDefaultsApply reaches that case by clearing
    // mbActive; the other tests get mConfig.
    const KRSoundConfig* GetActiveSoundConfig() const override { return mbActive ? &mConfig : nullptr; }
    const KRGraphicConfig* GetActiveGraphicConfig() const override { return nullptr; }
    bool GetTitbitOption() const override { return true; }
    KRSoundConfig mConfig;
    bool mbActive = true;

private:
    KRPlayerProfileManagerInterface* mpPrevious = mpProfileManager;
};

// Pellam's bank (profile 2): remarks 0 to 13, each a long sample but 6,
// which has none; Tobin's (profile 1) the same.
class SpeechTest : public soundtest::SoundTest {
protected:
    // The order matters: the resource file is written before it is attached, and the sample, both
    // expression banks and the menu bank are on disk before the sound starts and loads its hunk.
    void SetUp() override {
        SoundTest::SetUp();
        ResourceWriter table;
        ASSERT_TRUE(table.AddSamples(1, {"\\line.wav"}));
        ASSERT_TRUE(table.WriteTo("expressions.res"));
        mResources.emplace();
        ASSERT_TRUE(mResources->AttachResourceFile("expressions.res"));
        Sample("Expressions\\line.wav", 100000);
        ExclamationList list;
        // The index in each list names a sample of the table, and the table has just one, so 0 is
        // the sole valid entry. Remark 6 gets an empty list and thus has nothing to pick from.
        for (int remark = 0; remark < 14; ++remark)
            list.exclamations.push_back(remark == 6 ? std::vector<uint32_t>{} : std::vector<uint32_t>{0});
        soundtest::WriteData("data/sounds/expressions/xpt02.dat", list.Build());
        soundtest::WriteData("data/sounds/expressions/xpt01.dat", list.Build());
        soundtest::WriteMenuBank({2});
        SoundListHunk hunk;
        hunk.players = {1, 2};
        KRSound& sound = StartSound();
        ASSERT_GT(LoadHunk(&KRSound::LoadSoundFromFile, sound, hunk.Build(), "FXBK"), 0);
        SoundSourceHunk none;
        ASSERT_EQ(LoadHunk(&KRSound::LoadSoundSourcesFromFile, sound, none.Build(), "SND "), 6);
        sound.Activate();
        sound.SetListenPoint(kListener, 1.0f);
        // The draws start from a seed, so that no earlier test's draws
        // decide them: a line of any variant is a random pick, and the draw
        // 32767 picks none.
        std::srand(1);
        mPellam.mpSprite->SetPositionMap(kListener);
        mTobin.mpSprite->SetPositionMap(kListener);
        // The characters are made without a level engine or a compendium,
        // which is logged.
        mLog.Clear();
    }
    // The sound and the resource manager go in the reverse order of their making, and both before
    // the base fixture cleans up.
    void TearDown() override {
        mSound.reset();
        mResources.reset();
        SoundTest::TearDown();
    }

    // Ends the line being said, as the sound's next frame would.
    void EndLine(KRElementActorPC& character) {
        // StopSpeech answers true when it had a line of this character to stop, so calling EndLine
        // on a silent character fails the test. A current speech of -1 means that no line is being
        // said.
        ASSERT_TRUE(mSound->StopSpeech(&character));
        EXPECT_EQ(character.mswCurrentSpeech, -1);
    }
    // Each refresh takes one tick off the remembered remarks, so the count passed here is a time
    // in ticks.
    static void Refreshes(KRElementActorPC& character, int count) {
        for (int i = 0; i < count; ++i) character.RefreshHeroMouth();
    }

    // Held as an optional so that SetUp can make it after the file it attaches exists, and
    // TearDown can end it at a chosen moment.
    std::optional<QLResourceManager> mResources;
    Profiles mProfiles;
    KRPellam mPellam;
    KRTobin mTobin;
};

// Remark 0 is forbidden for 150 ticks. After 149 refreshes one tick is left and the second request
// is dropped without a sound; the 150th refresh removes the entry, and the third request speaks.
// The line is ended first, so that the refusal comes from the memory and not from a line still
// going on.
TEST_F(SpeechTest, SelectingTwiceWithin150RefreshesGivesOneLine) {
    mPellam.HeroSpeaking(0, 0, KRElementActorPC::kAnyVariant);
    EXPECT_EQ(mPellam.mswCurrentSpeech, 0);
    EndLine(mPellam);
    Refreshes(mPellam, 149);
    mPellam.HeroSpeaking(0, 0, KRElementActorPC::kAnyVariant);
    EXPECT_EQ(mPellam.mswCurrentSpeech, -1) << "still remembered";
    EXPECT_FALSE(mPellam.CanHeroSay(0));
    Refreshes(mPellam, 1);
    EXPECT_TRUE(mPellam.CanHeroSay(0));
    EXPECT_TRUE(mPellam.mlistRemarkMemory.IsEmpty());
    mPellam.HeroSpeaking(0, 0, KRElementActorPC::kAnyVariant);
    EXPECT_EQ(mPellam.mswCurrentSpeech, 0);
}

TEST_F(SpeechTest, TheForbidTimesOfEachRemark) {
    struct Case {
        KRElementActorPC* who;
        uint16_t remark;
        uint16_t ticks;
    };
    const Case cases[] = {
        {&mPellam, 0, 150}, {&mPellam, 2, 25},  {&mPellam, 1, 75}, {&mPellam, 9, 75},
        {&mPellam, 13, 12}, {&mPellam, 10, 75}, {&mTobin, 10, 12}, {&mTobin, 13, 75},
    };
    for (const Case& c : cases) {
        // The interrupt flag is needed because the line of an earlier case may still be current.
        // The force flag is left out, since it would speak a remembered remark too.
        c.who->HeroSpeaking(c.remark, KRElementActorPC::kSpeechInterrupt, KRElementActorPC::kAnyVariant);
        // Stopping one tick short tests both sides of the limit: with 12 ticks the remark is still
        // refused after 11 refreshes and free after the 12th.
        Refreshes(*c.who, c.ticks - 1);
        EXPECT_FALSE(c.who->CanHeroSay(c.remark)) << c.remark;
        Refreshes(*c.who, 1);
        EXPECT_TRUE(c.who->CanHeroSay(c.remark)) << c.remark << ": free after " << c.ticks;
        c.who->mlistRemarkMemory.Destroy();
    }
}

// Force passes over the remark memory and interrupt cuts the line before, so the amount of
// speaking alone decides here. Force does not override it: amount 0 silences every remark in the
// list. Remark 6 is left out because it has no sample to play.
TEST_F(SpeechTest, TalkativenessSilencesRemarksByTheTable) {
    struct Case {
        uint16_t amount;
        std::vector<uint16_t> spoken;
    };
    const Case cases[] = {
        {0, {}},
        {1, {7, 9}},
        {4, {2, 4, 7, 8, 9}},
        {8, {1, 2, 3, 4, 5, 7, 8, 9}},
        {9, {0, 1, 2, 3, 4, 5, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        mProfiles.mConfig.SetAmountOfSpeaking(c.amount);
        std::vector<uint16_t> spoken;
        for (uint16_t remark : {0, 1, 2, 3, 4, 5, 7, 8, 9}) {
            mPellam.HeroSpeaking(remark, KRElementActorPC::kSpeechForce | KRElementActorPC::kSpeechInterrupt,
                                 KRElementActorPC::kAnyVariant);
            // A silenced remark leaves the earlier line current. With amount 1, remark 7 speaks, 8
            // is silenced and the current speech stays 7, so 8 is not counted; then 9 speaks.
            if (mPellam.mswCurrentSpeech == static_cast<int16_t>(remark)) spoken.push_back(remark);
        }
        EXPECT_EQ(spoken, c.spoken) << "amount " << c.amount;
        // With amount 0 nothing was said, and EndLine would fail on a silent character.
        if (mPellam.mswCurrentSpeech != -1) EndLine(mPellam);
        mPellam.mlistRemarkMemory.Destroy();
    }
    EXPECT_EQ(mLog.Size(), 0u);
}

TEST_F(SpeechTest, ALineGoingOnIsCutOnlyWithTheInterruptFlag) {
    mPellam.HeroSpeaking(1, 0, KRElementActorPC::kAnyVariant);
    ASSERT_EQ(mPellam.mswCurrentSpeech, 1);
    mPellam.HeroSpeaking(5, 0, KRElementActorPC::kAnyVariant);
    EXPECT_EQ(mPellam.mswCurrentSpeech, 1) << "not cut";
    EXPECT_TRUE(mPellam.CanHeroSay(5)) << "a line not said is not remembered";
    mPellam.HeroSpeaking(5, KRElementActorPC::kSpeechInterrupt, KRElementActorPC::kAnyVariant);
    EXPECT_EQ(mPellam.mswCurrentSpeech, 5);
    // The stopped line's end does not clear the new one.
    mPellam.SoundIsFinished(1);
    EXPECT_EQ(mPellam.mswCurrentSpeech, 5);
    // Another character speaks meanwhile.
    mTobin.HeroSpeaking(1, 0, KRElementActorPC::kAnyVariant);
    EXPECT_EQ(mTobin.mswCurrentSpeech, 1);
}

// An entry packs the remaining ticks into the upper 16 bits and the remark into the lower 16. Ten
// refreshes bring the first entry from 75 to 65, and the forced line then adds its own with 75.
// After 65 more the first is gone and the second has 10 left.
TEST_F(SpeechTest, TheForceFlagSpeaksARememberedRemarkAndAddsASecondEntry) {
    mPellam.HeroSpeaking(4, 0, KRElementActorPC::kAnyVariant);
    EndLine(mPellam);
    Refreshes(mPellam, 10);
    mPellam.HeroSpeaking(4, KRElementActorPC::kSpeechForce, 0);
    EXPECT_EQ(mPellam.mswCurrentSpeech, 4) << "the variant form plays it too";
    ASSERT_EQ(mPellam.mlistRemarkMemory.Count(), 2);
    EXPECT_EQ(mPellam.mlistRemarkMemory[0], (65u << 16) | 4);
    EXPECT_EQ(mPellam.mlistRemarkMemory[1], (75u << 16) | 4);
    Refreshes(mPellam, 65);
    EXPECT_EQ(mPellam.mlistRemarkMemory.Count(), 1) << "the first entry leaves on its own";
}

TEST_F(SpeechTest, ALineThatCannotBePlayedLeavesNoCurrentLine) {
    // Remark 6 has no sample; variant 3 does not exist.
    mPellam.HeroSpeaking(6, 0, KRElementActorPC::kAnyVariant);
    EXPECT_EQ(mPellam.mswCurrentSpeech, -1);
    EXPECT_FALSE(mPellam.CanHeroSay(6)) << "remembered all the same";
    // Remark 7 has the single variant 0, so asking for variant 3 by number finds nothing.
    mPellam.HeroSpeaking(7, 0, 3);
    EXPECT_EQ(mPellam.mswCurrentSpeech, -1);
    mLog.Clear();
    // No level running: the sound refuses without calling back.
    mSound->Deactivate(false);
    mPellam.HeroSpeaking(1, 0, KRElementActorPC::kAnyVariant);
    EXPECT_EQ(mPellam.mswCurrentSpeech, -1);
    // With the sound manager gone the remark still enters the memory, so CanHeroSay refuses it
    // although nothing was heard.
    mSound.reset();
    mPellam.HeroSpeaking(2, 0, KRElementActorPC::kAnyVariant);
    EXPECT_EQ(mPellam.mswCurrentSpeech, -1) << "no sound manager";
    EXPECT_FALSE(mPellam.CanHeroSay(2));
}

TEST_F(SpeechTest, WithoutAnActiveProfileItIsReportedAndTheDefaultsApply) {
    mProfiles.mbActive = false;
    mPellam.HeroSpeaking(0, 0, KRElementActorPC::kAnyVariant);
    EXPECT_EQ(mPellam.mswCurrentSpeech, 0);
    ASSERT_EQ(mLog.Size(), 1u);
    EXPECT_NE(mLog.Lines().front().find("There is no active player profile !"), std::string::npos);
}

}  // namespace
