// The sound manager on the mixer: effects, remarks and their speakers, the
// channel records, menu sounds, the dialogue track and its volumes, the
// sources' passes frame by frame, the settings of the active profile and
// the sound part of a saved game.
#include "game/sound/KRSound.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "ResourceWriter.h"
#include "SettledFiles.h"
#include "SoundTestSupport.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "game/sound/KRPlayerProfileManagerInterface.h"
#include "game/sound/KRSoundConfig.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceClock.h"
#include "game/sound/KRSoundSourceManager.h"
#include "platform/RFILE.h"

namespace {

using soundtest::Speaker;

// Runs a whole sound manager against the mixer and reads back the channels it holds, their volumes
// and the calls its speakers get. ManagerTest writes a small level's files and lists, and
// StartLevel loads and activates them with the listener at kListener. A request takes effect in
// stages: the mixer's update applies volumes and notices ends, then the manager's Hourglass deals
// with remarks and sources that ended. SavedSoundTest adds music and passes the manager's state
// through save files, whole, cut short or altered.
const QLGeoPoint2D kListener(1000.0f, 1000.0f);
// 8000 away on both axes, well past the 800 at which effects fade out at zoom 1 and past the far
// radius of 400 that AddSource gives.
const QLGeoPoint2D kFarAway(9000.0f, 9000.0f);

// The active profile's settings, in place of the profile manager while it
// lives.
class Profiles : public KRPlayerProfileManagerInterface {
public:
    ~Profiles() override { mpProfileManager = mpPrevious; }
    const KRSoundConfig* GetActiveSoundConfig() const override { return &mConfig; }
    const KRGraphicConfig* GetActiveGraphicConfig() const override { return nullptr; }
    bool GetTitbitOption() const override { return true; }
    KRSoundConfig mConfig;

private:
    KRPlayerProfileManagerInterface* mpPrevious = mpProfileManager;
};

// A level with two effects (1 plays, 2 has no sample), three source
// samples, a villain's remarks (profile 1: remarks 0 and 1) and a player
// character's (profile 0: remark 0).
class ManagerTest : public soundtest::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        EffectBank effects;
        effects.Single(1, "fx1").Single(2, "fx2");
        soundtest::WriteData("data/sounds/vardello.fxg", effects.Build());
        Sample("fx1", 800);
        soundtest::WriteData("data/sounds/vardello.sbk",
                             SoundBank{"VSBK", 1, {{113, "clock"}, {200, "long"}, {201, "short"}}}.Build());
        Sample("clock", 100000);
        Sample("long", 100000);
        // Short enough to end within the first frame mixed, which the tests of repeating and
        // one-time sources rely on.
        Sample("short", 500);
        ResourceWriter table;
        ASSERT_TRUE(table.AddSamples(1, {"\\r0.wav", "\\r1.wav"}));
        ASSERT_TRUE(table.WriteTo("expressions.res"));
        // The attached file holds the names of the remarks' samples, so it must be in place before
        // a level is loaded.
        mResources.emplace();
        ASSERT_TRUE(mResources->AttachResourceFile("expressions.res"));
        Sample("Expressions\\r0.wav", 2000);
        Sample("Expressions\\r1.wav", 3000);
        ExclamationList villain;
        villain.exclamations = {{0}, {1}};
        soundtest::WriteData("data/sounds/expressions/xet01.dat", villain.Build());
        ExclamationList player;
        player.exclamations = {{0}};
        soundtest::WriteData("data/sounds/expressions/xpt00.dat", player.Build());
        soundtest::WriteMenuBank({2});
        mList.effects = {1, 2};
        mList.sounds = {113, 200, 201};
        mList.villains = {1};
        mList.players = {0};
    }
    void TearDown() override {
        // Undoes the set-up backwards: the sound manager goes before the resource manager, and
        // both before the base class takes down its part.
        mSound.reset();
        mResources.reset();
        SoundTest::TearDown();
    }

    // The sound manager with the level's lists loaded and its sounds running.
    // Its draws start from a seed, so that no earlier test's draws decide
    // them: a remark is a random pick of its group, and the draw 32767
    // picks none.
    KRSound& StartLevel() {
        std::srand(1);
        KRSound& sound = StartSound();
        EXPECT_GT(LoadHunk(&KRSound::LoadSoundFromFile, sound, mList.Build(), "FXBK"), 0);
        SoundSourceHunk none;
        // A hunk without sources is its 6-byte head and nothing more. The level still gets its
        // clock, which takes slot 0, so sources added by a test start at slot 1.
        EXPECT_EQ(LoadHunk(&KRSound::LoadSoundSourcesFromFile, sound, none.Build(), "SND "), 6);
        sound.Activate();
        sound.SetListenPoint(kListener, 1.0f);
        return sound;
    }

    // A source of the level, switched on, at an offset from the listener.
    KRSoundSource* AddSource(uint32_t kind, uint32_t sample, float dx, float dy) {
        auto* source = new KRSoundSource;
        source->mulKind = kind;
        source->mulSampleID = sample;
        source->mvectorPoints = {QLGeoPoint2D(kListener.x + dx, kListener.y + dy)};
        source->muwNearRadius = 100;
        source->muwFarRadius = 400;
        source->muwNearVolume = 255;
        source->mulAltitude = KRsoundSourceAltitudeAnywhere;
        // Taking a source in switches it off, so it has to be activated afterwards. From here on
        // the manager owns it, and a test must not delete it directly.
        EXPECT_TRUE(mSound->CreateSoundSource(source));
        mSound->ActivateSoundSource(source);
        return source;
    }

    // The channels now held, by index.
    static std::vector<int> Held() {
        // The indices come out in rising order, which the test of StopSpeech uses to tell the
        // lower channel.
        std::vector<int> held;
        for (int i = 0; i < RMIX_MAX_CHANNELS; ++i)
            if (RMIX_channel_is_valid(Channel(i))) held.push_back(i);
        return held;
    }
    // The left and right volume the mixer applies to a channel.
    static std::pair<int, int> Volume(int index) {
        // New volumes reach the channel's left and right values in the mixer's update, so reading
        // them without it could show the old ones.
        RMIX_update();
        return {Channel(index)->left_volume, Channel(index)->right_volume};
    }

    SoundListHunk mList;
    std::optional<QLResourceManager> mResources;
};

TEST_F(ManagerTest, WithTheSoundOptionOffOnlyMenuSoundsPlay) {
    // Set before the level starts. Activate is then called as usual but leaves the sound inactive.
    gGlobalOptions.mbSoundOption = 0;
    KRSound& sound = StartLevel();
    Speaker speaker;
    EXPECT_FALSE(sound.mbActive);
    // True here means that nothing failed, not that a channel plays, as the empty list of channels
    // below shows.
    EXPECT_TRUE(sound.PlayFx(1, kListener, KRmaterialDefault));
    EXPECT_FALSE(sound.PlaySpeech(KRspeechGroupVillain, 1, 0, kListener, &speaker));
    sound.PlayDialog("Data\\Interface\\Dialogs\\line.wav");
    // A dialogue line that will not be played must count as finished at once, or whoever waits for
    // its end would wait on.
    EXPECT_TRUE(sound.IsDialogFinished());
    Frame();
    EXPECT_TRUE(Held().empty());
    EXPECT_TRUE(speaker.mvectorFinished.empty());
    // The upper 16 bits of the ID carry the 2 given to WriteMenuBank, the lower ones a number
    // within it.
    EXPECT_TRUE(sound.PlayMenuSound(2 * 65536));
    EXPECT_EQ(Held().size(), 1u);
}

TEST_F(ManagerTest, EffectsPlayAtTheirPointAndSayWhetherTheyStarted) {
    KRSound& sound = StartLevel();
    EXPECT_TRUE(sound.PlayFx(1, QLGeoPoint2D(kListener.x + 520, kListener.y), KRmaterialDefault));
    // The panning of 191 goes to the right and 255 - 191 = 64 to the left, each scaled by the
    // volume 63: 4032 >> 8 = 15 and 12033 >> 8 = 47.
    ASSERT_EQ(Held().size(), 1u);
    // Volume 0.25 and panning 0.5: 63 and 191 in eight bits.
    EXPECT_EQ(Volume(Held()[0]), std::make_pair((64 * 63) >> 8, (191 * 63) >> 8));
    // At exactly 800 the fade has reached 0, so no channel is taken.
    EXPECT_FALSE(sound.PlayFx(1, QLGeoPoint2D(kListener.x + 800, kListener.y), KRmaterialDefault)) << "out of hearing";
    EXPECT_FALSE(sound.PlayFx(2, kListener, KRmaterialDefault)) << "its sample cannot be loaded";
    EXPECT_FALSE(sound.PlayFx(99, kListener, KRmaterialDefault)) << "not in the level's list";
    EXPECT_EQ(Held().size(), 1u);
    sound.Deactivate(false);
    EXPECT_TRUE(sound.PlayFx(1, kListener, KRmaterialDefault)) << "no level sounds: nothing to do";
}

TEST_F(ManagerTest, RemarksTellTheirSpeakerWhenTheyEnd) {
    KRSound& sound = StartLevel();
    Speaker player, villain, lost, missing;
    // A player character's remark ignores its place and sounds as if spoken at the listener, while
    // the villain's from the same point is refused below.
    ASSERT_TRUE(sound.PlaySpeech(KRspeechGroupPlayer, 0, 0, kFarAway, &player));
    ASSERT_EQ(Held().size(), 1u);
    // At zoom 1 the volume is 0.5, or 127 in eight bits. The centred panning of 127 leaves 128 for
    // the left, and both 128 * 127 >> 8 and 127 * 127 >> 8 are 63.
    EXPECT_EQ(Volume(Held()[0]), std::make_pair(63, 63)) << "at the listener, centred";

    EXPECT_FALSE(sound.PlaySpeech(KRspeechGroupVillain, 1, 0, kFarAway, &lost));
    // Remark 7 is not in the villain's list of two. False has two meanings for a caller: an
    // inaudible remark brings no call at all, one that cannot start has already reported its end.
    EXPECT_FALSE(sound.PlaySpeech(KRspeechGroupVillain, 1, 7, kListener, &missing));
    EXPECT_TRUE(lost.mvectorFinished.empty()) << "out of hearing: not told";
    EXPECT_EQ(missing.mvectorFinished, std::vector<uint16_t>{7}) << "cannot start: told at once";
    EXPECT_EQ(Held().size(), 1u);

    ASSERT_TRUE(sound.PlaySpeech(KRspeechGroupVillain, 1, 1, kListener, &villain));
    RMIX_update();
    soundtest::Mixer::Mix(2100);  // the player's remark of 2000 frames ends
    RMIX_update();
    sound.Hourglass();  // the next frame's update finds it stopped
    EXPECT_EQ(player.mvectorFinished, std::vector<uint16_t>{0});
    EXPECT_TRUE(villain.mvectorFinished.empty());
    // With the 2100 frames before, this makes 3100, past the 3000 of the villain's remark.
    soundtest::Mixer::Mix(1000);
    RMIX_update();
    sound.Hourglass();
    EXPECT_EQ(villain.mvectorFinished, std::vector<uint16_t>{1});
    EXPECT_TRUE(Held().empty());
}

// One call stops one remark, the one on the lower channel, and reports its end to the speaker. A
// speaker with two remarks therefore needs two calls, and the answer turns false once none is
// left.
TEST_F(ManagerTest, StopSpeechStopsTheLowerChannelOfTheSpeaker) {
    KRSound& sound = StartLevel();
    Speaker speaker;
    ASSERT_TRUE(sound.PlaySpeech(KRspeechGroupVillain, 1, 0, kListener, &speaker));
    ASSERT_TRUE(sound.PlaySpeech(KRspeechGroupVillain, 1, 1, kListener, &speaker));
    const std::vector<int> both = Held();
    ASSERT_EQ(both.size(), 2u);
    // The lower 16 bits of the record's value hold the remark's number. Reading it here avoids
    // assuming which of the two remarks got the lower channel.
    const uint16_t lower = static_cast<uint16_t>(sound.mvectorChannels[both[0]].mulValue & 0xFFFF);
    EXPECT_TRUE(sound.StopSpeech(&speaker));
    EXPECT_EQ(speaker.mvectorFinished, std::vector<uint16_t>{lower});
    // The stopped channel counts as held until the mixer's update has run.
    RMIX_update();
    EXPECT_EQ(Held(), std::vector<int>{both[1]});
    EXPECT_TRUE(sound.StopSpeech(&speaker));
    EXPECT_FALSE(sound.StopSpeech(&speaker)) << "none left";
}

TEST_F(ManagerTest, ASpeakerGoneBeforeItsRemarkEndsIsNotCalled) {
    KRSound& sound = StartLevel();
    auto speaker = std::make_unique<Speaker>();
    ASSERT_TRUE(sound.PlaySpeech(KRspeechGroupVillain, 1, 0, kListener, speaker.get()));
    // The speaker goes while the channel's record still refers to it. Its end has to be taken note
    // of there, or the Hourglass below would call into freed memory.
    speaker.reset();
    RMIX_update();
    // More than the 2000 frames of remark 0, so its end falls in this stretch.
    soundtest::Mixer::Mix(3000);
    RMIX_update();
    sound.Hourglass();  // would call the deleted speaker
    EXPECT_TRUE(Held().empty());
}

TEST_F(ManagerTest, AChannelIndexOutsideTheTableIsRefused) {
    KRSound& sound = StartLevel();
    Speaker speaker;
    sound.RecordChannel(3, KRSSTypeSpeech, nullptr, &speaker, 5);
    // 4096 + 3 and 64 + 3 would both land on record 3 if the index were cut down to its low six
    // bits. They have to be refused instead, or a foreign index would overwrite the speech record
    // and report an end that did not happen.
    sound.RecordChannel(4096 + 3, KRSSTypeEffect, nullptr, nullptr, 0);
    sound.ClearChannel(64 + 3);
    sound.ClearChannel(-1);
    EXPECT_EQ(sound.mvectorChannels[3].mType, KRSSTypeSpeech);
    EXPECT_TRUE(speaker.mvectorFinished.empty());
    // Clearing a valid record is itself what tells the speaker, with the value 5 stored beside it.
    sound.ClearChannel(3);
    EXPECT_EQ(speaker.mvectorFinished, std::vector<uint16_t>{5});
}

TEST_F(ManagerTest, MenuSoundsPlayFullAndFreeTheirChannelAtTheEnd) {
    // No level is loaded or activated here, as menu sounds do not depend on one.
    KRSound& sound = StartSound();
    ASSERT_TRUE(sound.PlayMenuSound(2 * 65536 + 1));
    ASSERT_EQ(Held().size(), 1u);
    EXPECT_EQ(Volume(Held()[0]), std::make_pair(256, 256));
    EXPECT_FALSE(sound.PlayMenuSound(3 * 65536));
    EXPECT_EQ(mLog.Count("WARNING: ID 196608 not found for menu sample !"), 1u);
    soundtest::Mixer::Mix(1000);
    RMIX_update();  // the end: the callback releases it
    // The callback ran inside the update above. This one carries out the release it asked for.
    RMIX_update();
    EXPECT_TRUE(Held().empty());
}

TEST_F(ManagerTest, DialoguesLowerTheOtherVolumesAndPlayTheirTrack) {
    KRSound& sound = StartLevel();
    sound.EnterDialogue();
    const KRSoundGeometry& geometry = sound.mGeometry;
    // Speech, effects and music drop to 0.3 together and come back with LeaveDialogue. The
    // dialogue's own factor stays at 1, so the line below plays at 255 on both sides.
    EXPECT_FLOAT_EQ(geometry.mfSpeechFactor, 0.3f);
    EXPECT_FLOAT_EQ(geometry.mfEffectsFactor, 0.3f);
    EXPECT_FLOAT_EQ(geometry.mfMusicFactor, 0.3f);
    EXPECT_FLOAT_EQ(geometry.mfDialogueFactor, 1.0f);

    soundtest::WriteData("data/interface/dialogs/line.wav", soundtest::Wav(1500));
    // The path has backslashes and capitals, the file written above slashes and small letters, so
    // the name has to be matched to the file before it is opened.
    sound.PlayDialog("Data\\Interface\\Dialogs\\line.wav");
    EXPECT_FALSE(sound.IsDialogFinished());
    ASSERT_EQ(Held().size(), 1u);
    EXPECT_EQ(Volume(Held()[0]), std::make_pair(255, 255));
    Frame();  // mixes it to its end
    Frame();  // the mixer's update tells the end
    EXPECT_TRUE(sound.IsDialogFinished());
    EXPECT_TRUE(Held().empty());

    // A line that cannot be loaded has no end to wait for. A caller that polls IsDialogFinished
    // must call CloseDialog to get on.
    sound.PlayDialog("Data\\Interface\\Dialogs\\missing.wav");
    EXPECT_FALSE(sound.IsDialogFinished()) << "until it is closed";
    sound.CloseDialog();
    EXPECT_TRUE(sound.IsDialogFinished());

    sound.LeaveDialogue();
    EXPECT_FLOAT_EQ(geometry.mfSpeechFactor, 1.0f);
    EXPECT_FLOAT_EQ(geometry.mfEffectsFactor, 1.0f);
    EXPECT_FLOAT_EQ(geometry.mfMusicFactor, 1.0f);
}

TEST_F(ManagerTest, TheActiveProfileGivesTheVolumes) {
    Profiles profiles;
    // The order is speech, effects, dialogue, music, so speech is silent and the music has the 50.
    // The values are set before StartLevel, which starts the sound with them.
    profiles.mConfig.SetVolume(0, 9, 9, 50);
    KRSound& sound = StartLevel();
    Speaker speaker;
    EXPECT_FALSE(sound.PlaySpeech(KRspeechGroupVillain, 1, 0, kListener, &speaker));
    EXPECT_TRUE(speaker.mvectorFinished.empty()) << "inaudible: not told";
    EXPECT_FLOAT_EQ(sound.mGeometry.mfMusicFactor, 1.0f) << "a damaged 50 is full volume";

    // Changed while the level's sound runs. The test looks for its effect after ResumeSound, where
    // the manager's own mubSettingsFlag has taken the new value.
    profiles.mConfig.mubSecondFlag = 1;
    KRSoundSource* source = AddSource(KRsoundSourceContinuous, 200, 0, 0);
    Frame();
    ASSERT_NE(source->mlChannel, -1);
    sound.SuspendSound();
    sound.ResumeSound();  // the changed flag restarts the sound
    EXPECT_TRUE(sound.mbActive);
    EXPECT_EQ(sound.mubSettingsFlag, 1);
    // No Frame() was called since the restart, so ResumeSound itself must have brought the source
    // back.
    EXPECT_NE(source->mlChannel, -1) << "started again by the resumed frame";
}

// Both sources lie at the near radius of 100 and are centred at full volume: 128 * 255 >> 8 = 127
// on the left and 127 * 255 >> 8 = 126 on the right. With the near volume at 128 the same sums
// give 64 and 63.
TEST_F(ManagerTest, TwoFramesAtOnePointRemixTheChangedSourcesOnly) {
    KRSound& sound = StartLevel();
    KRSoundSource* moved = AddSource(KRsoundSourceContinuous, 200, 100, 0);
    KRSoundSource* still = AddSource(KRsoundSourceContinuous, 200, -100, 0);
    Frame();
    ASSERT_NE(moved->mlChannel, -1);
    ASSERT_NE(still->mlChannel, -1);
    EXPECT_EQ(Volume(moved->mlChannel), std::make_pair(127, 126));
    moved->muwNearVolume = still->muwNearVolume = 128;
    // Just this source is marked as changed, though both got a new volume. Code that alters a
    // playing source must set the mark, or the change waits until the listening point moves.
    moved->mbChanged = 1;
    sound.SetListenPoint(kListener, 1.0f);
    Frame();
    EXPECT_EQ(Volume(moved->mlChannel), std::make_pair(64, 63));
    EXPECT_EQ(Volume(still->mlChannel), std::make_pair(127, 126)) << "not visited";
    // One step to the left puts the still source 99 away, inside its near radius, so its volume
    // shows the new 128 alone. The other is now 101 away and begins to fade, so it is not
    // compared.
    sound.SetListenPoint(QLGeoPoint2D(kListener.x - 1, kListener.y), 1.0f);
    Frame();
    EXPECT_EQ(Volume(still->mlChannel), std::make_pair(64, 63)) << "a new listening point re-mixes all";
}

TEST_F(ManagerTest, AContinuousSourceStopsOutOfHearingAndStartsAgainFromItsBeginning) {
    KRSound& sound = StartLevel();
    KRSoundSource* source = AddSource(KRsoundSourceContinuous, 200, 100, 0);
    Frame();
    Frame();
    const int first = source->mlChannel;
    ASSERT_NE(first, -1);
    EXPECT_GT(RMIX_channel_get_position(Channel(first)), 0u);
    sound.SetListenPoint(kFarAway, 1.0f);
    Frame();
    EXPECT_EQ(source->mlChannel, -1);
    // Stopping also gives up the use of the cached sample. A count left at 1 would claim a use
    // that no channel has.
    EXPECT_EQ(source->mpCacheEntry->muwUseCount, 0);
    sound.SetListenPoint(kListener, 1.0f);
    // Hourglass alone, with nothing mixed, so a position of 0 in the update below proves a start
    // from the beginning and not a return to where the source was cut off.
    sound.Hourglass();
    ASSERT_NE(source->mlChannel, -1);
    RMIX_update();
    EXPECT_EQ(RMIX_channel_get_position(Channel(source->mlChannel)), 0u);
    EXPECT_EQ(source->mpCacheEntry->muwUseCount, 1);
}

// The delay starts when the sound ends, not when it began, and counts frames whether or not the
// source can be heard. A delay of 60 stands at 59 after the end pass and at 49 after ten more
// frames, and the source starts in the 60th.
TEST_F(ManagerTest, ARepeatingSourceWaitsItsDelayCountedFromItsEnd) {
    KRSound& sound = StartLevel();
    KRSoundSource* source = AddSource(KRsoundSourceRepeating, 201, 0, 0);
    source->muwShortestDelay = 50;
    source->muwLongestDelay = 150;
    Frame();  // starts; its 500 frames are mixed at once
    ASSERT_NE(source->mlChannel, -1);
    Frame();  // the mixer's update sees the end
    Frame();  // the end pass finds it: the delay is drawn and counts this frame
    ASSERT_EQ(source->mlChannel, -1);
    const int delay = source->muwCountdown + 1;
    EXPECT_GE(delay, 50);
    EXPECT_LE(delay, 150);
    sound.SetListenPoint(kFarAway, 1.0f);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(source->muwCountdown, delay - 11) << "it falls while inaudible too";
    sound.SetListenPoint(kListener, 1.0f);
    int frames = 10;
    // The bound of 200 lies above the longest delay of 150, so a source that does not start again
    // fails the comparison below instead of hanging the test.
    while (source->mlChannel == -1 && frames < 200) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, delay);
}

// A source that plays once must reach its end to be switched off or deleted. It is therefore
// started even 4000 away, ten times its far radius, at volume 0, where a continuous source would
// not get a channel.
TEST_F(ManagerTest, SourcesThatPlayOnceEndSwitchedOffOrDeleted) {
    KRSound& sound = StartLevel();
    KRSoundSource* once = AddSource(KRsoundSourceOnce, 201, 4000, 0);
    KRSoundSource* deleted = AddSource(KRsoundSourceOnceThenDeleted, 201, 0, 0);
    // The slot is noted while the source exists, as its pointer may not be used once it has
    // deleted itself.
    const int16_t slot = sound.mpSourceManager->GetIDForSoundSource(deleted);
    Frame();
    ASSERT_NE(once->mlChannel, -1) << "out of hearing, it plays all the same";
    EXPECT_EQ(Volume(once->mlChannel), std::make_pair(0, 0));
    Frame();
    Frame();
    // This source is switched off and not deleted, so its fields can still be read.
    EXPECT_FALSE(once->mbActive || once->mbSwitchedOn);
    EXPECT_EQ(once->mlChannel, -1);
    EXPECT_EQ(sound.mpSourceManager->GetSoundSource(static_cast<uint16_t>(slot)), nullptr);
    EXPECT_TRUE(Held().empty());

    KRSoundSource* kept = AddSource(KRsoundSourceContinuous, 200, 0, 0);
    Frame();
    ASSERT_NE(kept->mlChannel, -1);
    // The text names the request. It appears in the log when the deletion is refused, as the
    // second request shows.
    EXPECT_TRUE(sound.DeleteSoundSource(kept, "the first delete"));
    RMIX_update();
    EXPECT_TRUE(Held().empty());
    EXPECT_EQ(mLog.Count("the first delete"), 0u);
    // Deleted twice: the freed source is not touched, and the second
    // request is told.
    EXPECT_FALSE(sound.DeleteSoundSource(kept, "the second delete"));
    EXPECT_EQ(mLog.Count("the second delete", "not one the level's sound holds"), 1u);
}

// The frame after Start counts as the first of the envelope's 371 and the loop adds 370. In the
// last of them the clock stops running but is still switched on, and it takes one more frame to
// switch it off and free its channel.
TEST_F(ManagerTest, TheClockPlaysFromItsStartAndSwitchesOffAfterItsEnvelope) {
    KRSound& sound = StartLevel();
    KRSoundSourceClock* clock = sound.GetClockSource();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(sound.mpSourceManager->GetSoundSource(0), clock);
    clock->Start(kListener);
    Frame();
    EXPECT_TRUE(clock->mbSwitchedOn);
    ASSERT_NE(clock->mlChannel, -1);
    for (int frame = 1; frame < 371; ++frame) Frame();
    EXPECT_FALSE(clock->mbRunning);
    EXPECT_TRUE(clock->mbSwitchedOn);
    Frame();
    EXPECT_FALSE(clock->mbSwitchedOn);
    EXPECT_EQ(clock->mlChannel, -1);
}

// ---------------------------------------------------------------- the saved part

class SavedSoundTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        soundtest::WriteData("data/musics/quiet.wav", soundtest::Wav(88200));
        // The three pools hold the same loop, so the file that plays does not depend on the mode
        // or the random choice.
        mMusic.pools[0] = {"quiet.wav"};
        mMusic.pools[1] = {"quiet.wav"};
        mMusic.pools[2] = {"quiet.wav"};
    }
    // Adds the music to a level that is already active, so the first loop starts with the next
    // frame.
    KRSound& StartWithMusic() {
        KRSound& sound = StartLevel();
        EXPECT_GT(LoadHunk(&KRSound::LoadMusicFromFile, sound, mMusic.Build(), "MSIC"), 0);
        return sound;
    }
    // The level's sound saved with a source of sample 200 playing; the
    // sample's entry, loaded (null else).
    KRSoundCacheEntry* SavedWithSource(KRSound& sound, Bytes& saved) {
        AddSource(KRsoundSourceContinuous, 200, 50, 0);
        // One frame has to pass before the save, as the source starts in it and its sample is
        // decoded then.
        Frame();
        saved = Write(sound);
        KRSoundCacheEntry* entry = sound.mCache.GetSourceCacheEntryForID(200);
        return entry != nullptr && entry->IsLoaded() ? entry : nullptr;
    }
    static Bytes Write(KRSound& sound) {
        QLFile file;
        EXPECT_EQ(file.Open("sound.sav", QLFile::kWriteNew), QLFile::kNoError);
        file.mlVersion = 295;
        // Serialize writes or reads according to how the file was opened. The version must be set
        // first, since the records of the sources depend on it.
        EXPECT_TRUE(sound.Serialize(file));
        file.Close();
        Bytes bytes;
        EXPECT_TRUE(ReadFileBytes("sound.sav", bytes));
        return bytes;
    }
    static bool Read(KRSound& sound, const Bytes& bytes) {
        soundtest::WriteData("read.sav", bytes);
        QLFile file;
        EXPECT_EQ(file.Open("read.sav", QLFile::kRead), QLFile::kNoError);
        file.mlVersion = 295;
        // The file's name, read.sav, is what the test of cut parts looks for in the log.
        return sound.Serialize(file);
    }

    MusicHunk mMusic;
};

TEST_F(SavedSoundTest, ALoadedGameGoesOnWithItsLoopAndSources) {
    KRSound& sound = StartWithMusic();
    KRSoundSource* source = AddSource(KRsoundSourceRepeating, 201, 50, 0);
    source->muwCountdown = 33;
    sound.GetClockSource()->Start(kListener);
    for (int i = 0; i < 25; ++i) Frame(1764);  // one second
    // Raises the fight level, so that the zero levels after the load show that levels are not
    // carried over.
    sound.SetMusicMode(KRmusicModeFight);
    RMIX_update();  // the play position of the second mixed
    const Bytes saved = Write(sound);
    const uint32_t fight = sound.mulFightLevel;
    // The first manager is gone before the second starts, so what is found later can come from the
    // saved bytes alone.
    mSound.reset();

    KRSound& loaded = StartWithMusic();
    ASSERT_TRUE(Read(loaded, saved));
    // The clock in slot 0 and the repeating source in slot 1.
    EXPECT_EQ(loaded.mpSourceManager->GetCount(), 2);
    ASSERT_NE(loaded.GetClockSource(), nullptr);
    EXPECT_TRUE(loaded.GetClockSource()->mbRunning);
    const KRSoundSource* back = loaded.mpSourceManager->GetSoundSource(1);
    EXPECT_EQ(back->mulKind, KRsoundSourceRepeating);
    // A pointer cannot be saved, so the load has to find the cache entry again from the sample's
    // ID.
    EXPECT_EQ(back->mpCacheEntry, loaded.mCache.GetSourceCacheEntryForID(201));
    EXPECT_TRUE(loaded.mbActive);
    EXPECT_EQ(loaded.mulQuietLevel + loaded.mulAlertLevel + loaded.mulFightLevel, 0u) << "the levels start from 0";
    EXPECT_NE(fight, 0u);
    ASSERT_NE(loaded.mpMusicChannel, nullptr);
    RMIX_update();
    // Mixer positions carry 8 fraction bits, which the shift drops. The 25 frames of 1764 made
    // 44100, so the loop should stand near 1000 ms.
    const uint32_t ms =
        RMIX_sound_frames_to_ms(loaded.mpMusicSound, RMIX_channel_get_position(loaded.mpMusicChannel) >> 8);
    EXPECT_NEAR(ms, 1000, 10) << "the saved loop at the saved millisecond";
}

// A load does not decode again the loop and the samples it finds decoded
// while their files are unchanged; a file changed since is read anew.
TEST_F(SavedSoundTest, ALoadKeepsTheDecodedSoundsOfUnchangedFilesAndReadsChangedOnesAgain) {
    KRSound& sound = StartWithMusic();
    Bytes saved;
    // The same pointer is used after each load below, so a load may renew the sample inside an
    // entry but has to leave the entry itself in place.
    KRSoundCacheEntry* const entry = SavedWithSource(sound, saved);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(sound.mpMusicSound, nullptr);
    // The unchanged pass comes first. In the second, both files get another length, so a sound
    // kept by mistake would show by its 100000 or 88200 frames.
    for (const bool changed : {false, true}) {
        // A mark only the decoded loop carries: one decoded anew has no loop.
        RMIX_sound_set_loop(sound.mpMusicSound, 256, 512);
        RMIX_update();
        const uint32_t musicLength = sound.mpMusicSound->length;
        if (changed) {
            Sample("long", 90000);
            soundtest::WriteData("data/musics/quiet.wav", soundtest::Wav(44100));
        }
        // Sets the counts to 0 so that mulLoads tells the decodes of this one load.
        sound.mCache.ResetCacheStats();
        ASSERT_TRUE(Read(sound, saved)) << changed;
        // The source starts again in this frame, so a decode put off until then is counted too.
        Frame();
        ASSERT_NE(sound.mpMusicSound, nullptr) << changed;
        EXPECT_EQ(sound.mpMusicSound->loop_end == 512, !changed) << changed;
        EXPECT_EQ(sound.mpMusicSound->length == musicLength, !changed) << changed;
        EXPECT_EQ(sound.mCache.mSourceStats.mulLoads, changed ? 1u : 0u) << changed;
        ASSERT_TRUE(entry->IsLoaded()) << changed;
        EXPECT_EQ(entry->mpSample->length, (changed ? 90000u : 100000u) << 8) << changed;
    }
}

// A load tells an unchanged file by its status and does not read it again;
// other bytes of the same length written into the file, its old
// modification time put back (as tar, unzip and rsync -t do), have it read
// and decoded anew. The files count as settled, as those installed before
// play do (one changed within the last seconds is read every time).
TEST_F(SavedSoundTest, ALoadReadsASoundFileAgainOnlyWhenItsStatusChanged) {
    // Has to live as long as the test, since the file comparisons in each load depend on it.
    const SettledFiles settled;
    KRSound& sound = StartWithMusic();
    Bytes saved;
    KRSoundCacheEntry* const entry = SavedWithSource(sound, saved);
    ASSERT_NE(entry, nullptr);
    const auto overwrite = [](const char* file, const Bytes& bytes) {
        SettledFiles::Change(file, [&] {
            struct stat before {};
            ASSERT_EQ(::stat(file, &before), 0) << file;
            // Opened for reading and writing together, so the file is written over in place and
            // not emptied first.
            std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::out);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // Closed before the time is put back: bytes still in the buffer would be written later
            // and set a new modification time.
            out.close();
            ASSERT_TRUE(out.good()) << file;
            // UTIME_OMIT leaves the access time alone, and the second entry restores the
            // modification time. The system still moves the status change time, which a program
            // cannot set this way, so that is what gives the new content away.
            const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, file, times, 0), 0) << file;
        });
    };
    for (const bool changed : {false, true}) {
        if (changed) {
            // The same number of frames with another second argument, so the length does not
            // betray the change.
            overwrite("data/sounds/long", soundtest::Wav(100000, 2000));
            overwrite("data/musics/quiet.wav", soundtest::Wav(88200, 2000));
        }
        ASSERT_NE(sound.mpMusicSound, nullptr) << changed;
        // A mark only the decoded loop carries: one decoded anew has no loop.
        RMIX_sound_set_loop(sound.mpMusicSound, 256, 512);
        RMIX_update();
        sound.mCache.ResetCacheStats();
        const uint64_t reads = RFILE_stamp_reads();
        ASSERT_TRUE(Read(sound, saved)) << changed;
        Frame();
        // Compared after the frame, so a read made when the source starts counts as well.
        EXPECT_EQ(RFILE_stamp_reads() == reads, !changed) << "no file read while none changed";
        ASSERT_NE(sound.mpMusicSound, nullptr) << changed;
        EXPECT_EQ(sound.mpMusicSound->loop_end == 512, !changed) << changed;
        EXPECT_EQ(sound.mCache.mSourceStats.mulLoads, changed ? 1u : 0u) << changed;
        EXPECT_TRUE(entry->IsLoaded()) << changed;
    }
}

TEST_F(SavedSoundTest, ACutPartReadsAsFalseAndLeavesTheSoundDeactivated) {
    KRSound& sound = StartWithMusic();
    AddSource(KRsoundSourceContinuous, 200, 50, 0);
    Frame();
    const Bytes saved = Write(sound);
    ASSERT_EQ(sound.mpSourceManager->GetCount(), 2);
    for (size_t length = 0; length < saved.size(); ++length) {
        // The failed read before left the sound deactivated. Activating it and running a frame
        // gives each length a playing loop and source to stop.
        sound.Activate();
        Frame();
        // Cleared so that the count below covers the messages of this length alone.
        mLog.Clear();
        EXPECT_FALSE(Read(sound, Bytes(saved.begin(), saved.begin() + length))) << length;
        EXPECT_EQ(mLog.Count("read.sav"), 1u) << length;
        EXPECT_FALSE(sound.mbActive) << length;
        EXPECT_EQ(sound.mpMusicChannel, nullptr) << length;
        // The clock and the added source are still there, so a failed read stops the sound but
        // does not empty the level.
        EXPECT_EQ(sound.mpSourceManager->GetCount(), 2) << length;
        // The stopped channels are let go in the mixer's update, so they are counted after it.
        RMIX_update();
        EXPECT_TRUE(Held().empty()) << length;
    }
    Bytes shifted = saved;
    // Flips one bit and leaves the length alone, so the marker check, not a missing byte, has to
    // refuse the part.
    shifted[shifted.size() - 5] ^= 1;  // the source record's marker
    EXPECT_FALSE(Read(sound, shifted));
    EXPECT_EQ(mLog.Count("Read error: File has shifted."), 1u);
    // After so many refused reads the complete part must still load, so a failure may leave
    // nothing behind that blocks the next one.
    EXPECT_TRUE(Read(sound, saved));
}

}  // namespace
