/*
 * Plays short sounds with known samples through the mixer and compares what comes out sample by
 * sample. Most calls on sounds and channels only queue a change; RMIX_update applies the queue and
 * makes the end-of-play calls, and the mixing routine then produces frames in which the change is
 * heard. A test therefore goes change, update, mix, and updates once more before it asks whether
 * play has ended. Positions, loop bounds and steps count 1/256 of a frame, and a volume of 256
 * leaves samples as they are.
 */
#include "platform/RMIX.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "LogCapture.h"
#include "TempFolder.h"
#include "WavWriter.h"

namespace {

// The device is opened on SDL's dummy driver and paused; the tests play the
// audio thread's part by calling the mixing routine themselves.
class RMIXTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // The last argument 0 keeps a driver already set in the environment, so the tests can be
        // run on another one.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(RMIX_init(nullptr, nullptr, nullptr), 0);
        // With the device paused, frames are consumed by the tests' own calls alone; otherwise
        // play would move on between two lines of a test.
        RMIX_suspend();
        // Reading the error bits also clears them, so a test starts from zero and sees only bits
        // of its own.
        RMIX_get_last_errors();
    }

    // Runs after the test body's locals are gone, so the buffers behind sounds made with copy 0 no
    // longer exist. The mixer is therefore shut down before the sounds are released, and the
    // update follows because releases are queued.
    void TearDown() override {
        RMIX_exit();
        for (RMIX_sound_t* sound : mSounds) RMIX_sound_release(sound);
        RMIX_update();
        TempFolderTest::TearDown();
    }

    // Left and right samples, interleaved.
    std::vector<int16_t> Mix(int frames) {
        // The filler is neither silence nor a sample value used here: a frame the mixer left
        // unwritten shows up as 12345 instead of passing for a zero.
        std::vector<int16_t> out(2 * static_cast<size_t>(frames), 12345);
        // The length is in bytes: two channels of two bytes make 4 per frame.
        RMIX_mixer(nullptr, reinterpret_cast<uint8_t*>(out.data()), frames * 4);
        return out;
    }

    // Keeps the even elements of the interleaved output. That is enough where both sides are
    // equal, as for a mono sound at equal volumes.
    std::vector<int16_t> MixLeft(int frames) {
        std::vector<int16_t> both = Mix(frames), left;
        for (size_t i = 0; i < both.size(); i += 2) left.push_back(both[i]);
        return left;
    }

    // With copy 0 the sound plays straight from the caller's vector, which must then outlive it,
    // so temporaries such as a braced list need the default copy. A refused sound comes back as
    // nullptr and is not recorded for release.
    RMIX_sound_t* Mono(const std::vector<int16_t>& samples, uint32_t rate = 44100, int copy = 1) {
        RMIX_sound_t* sound = RMIX_sound_create(copy, samples.data(), static_cast<uint32_t>(samples.size()), 0, rate);
        if (sound != nullptr) mSounds.push_back(sound);
        return sound;
    }

    // Hands a sound made by other means over to TearDown. A sound that the test releases itself
    // must not go through here, or it would be released twice.
    RMIX_sound_t* Track(RMIX_sound_t* sound) {
        if (sound != nullptr) mSounds.push_back(sound);
        return sound;
    }

    std::vector<RMIX_sound_t*> mSounds;
};

// A test passes the log's own address as the user pointer, so the log must live until the last
// call that can reach it.
struct CallbackLog {
    int calls = 0;
    RMIX_channel_t* channel = nullptr;
    void* user = nullptr;
};

// Stores the user pointer as well as using it, so a test can check that it came through unchanged.
void Record(RMIX_channel_t* channel, void* user) {
    auto* log = static_cast<CallbackLog*>(user);
    log->calls++;
    log->channel = channel;
    log->user = user;
}

// A driver that cannot start: one warning that names the reason, in place
// of the sound libraries' own lines, and a mixer that stays silent.
TEST(RMIXNoDeviceTest, AFailingDriverGivesOneWarningAndTheMixerStaysSilent) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // The value is copied because the setenv below may invalidate the pointer getenv returned;
    // afterwards that pointer serves only to tell set from unset.
    const std::string saved = before != nullptr ? before : "";
    setenv("SDL_AUDIODRIVER", "vardello_no_such_driver", 1);
    {
        LogCapture log;
        EXPECT_EQ(RMIX_init(nullptr, nullptr, nullptr), -1);
        // An assert, because the message of the next check reads the first line and needs one to
        // exist.
        ASSERT_EQ(log.Size(), 1u);
        EXPECT_EQ(log.Count("no sound device: sound is off (", "vardello_no_such_driver"), 1u) << log.Lines()[0];
        EXPECT_EQ(RMIX_get_mixing_frames(), 0);
        // An update and an exit must be harmless after a failed start, and must log nothing more.
        RMIX_update();
        RMIX_exit();
        EXPECT_EQ(log.Size(), 1u) << "silent afterwards";
    }
    // Without this the bad driver name would stay in force for later tests, whose setenv does not
    // overwrite a value that is already there.
    if (before != nullptr) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
}

// A channel counts as playing from its creation but is heard only after an update. Five frames are
// asked of a four-frame sound, so the fifth is silent and the position comes to rest at the end, 4
// * 256 = 1024.
TEST_F(RMIXTest, NewChannelPlaysAtFullVolumeFromTheStartOnceUpdated) {
    RMIX_sound_t* sound = Mono({100, -200, 300, 400});
    RMIX_channel_t* channel = RMIX_channel_create(sound);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(RMIX_channel_is_playing(channel));
    EXPECT_TRUE(RMIX_channel_is_valid(channel));
    EXPECT_EQ(RMIX_channel_get_channel(RMIX_channel_get_index(channel)), channel);

    EXPECT_EQ(Mix(2), std::vector<int16_t>(4, 0)) << "not mixed before the update";
    RMIX_update();
    EXPECT_EQ(RMIX_channel_get_position(channel), 0u);
    EXPECT_EQ(Mix(5), (std::vector<int16_t>{100, 100, -200, -200, 300, 300, 400, 400, 0, 0}));
    RMIX_update();
    EXPECT_EQ(RMIX_channel_get_position(channel), 4u * 256);
    EXPECT_FALSE(RMIX_channel_is_playing(channel));
}

// The owner of a sound made over its buffer writes into it through the
// mixer, which plays what was written; writes past the sound's end, and
// into a sound the mixer copied, are refused with nothing written.
TEST_F(RMIXTest, AWriteIntoASoundOverTheCallersBufferIsPlayedAndKeptWithinIt) {
    std::vector<int16_t> buffer(4, 0);
    RMIX_sound_t* sound = Mono(buffer, 44100, 0);
    ASSERT_NE(sound, nullptr);
    const int16_t samples[3] = {7, 8, 9};
    EXPECT_TRUE(RMIX_sound_write(sound, 1, samples, 3));
    EXPECT_EQ(buffer, (std::vector<int16_t>{0, 7, 8, 9}));
    ASSERT_NE(RMIX_channel_create(sound), nullptr);
    RMIX_update();
    EXPECT_EQ(MixLeft(4), (std::vector<int16_t>{0, 7, 8, 9}));

    // The refusals cover a write that starts inside and runs over (2 + 3 > 4), one that starts at
    // the end, and one whose sum wraps: UINT32_MAX + 2 is 1 in 32 bits, which a plain comparison
    // of the sum would accept.
    EXPECT_FALSE(RMIX_sound_write(sound, 2, samples, 3));
    EXPECT_FALSE(RMIX_sound_write(sound, 4, samples, 1));
    EXPECT_FALSE(RMIX_sound_write(sound, UINT32_MAX, samples, 2));
    EXPECT_FALSE(RMIX_sound_write(Mono({1, 2, 3, 4}), 0, samples, 1));
    EXPECT_FALSE(RMIX_sound_write(nullptr, 0, samples, 1));
    EXPECT_EQ(buffer, (std::vector<int16_t>{0, 7, 8, 9}));
}

// Six frames of a three-frame sound run play out within one mix. The call comes at the next update
// and is not repeated at the one after. The end of play is not a release: the channel stays valid
// until it is released.
TEST_F(RMIXTest, EndOfPlayCallbackRunsOnceOnTheUpdate) {
    RMIX_sound_t* sound = Mono({7, 8, 9});
    RMIX_channel_t* channel = RMIX_channel_create(sound);
    CallbackLog log;
    RMIX_channel_set_callback(channel, RMIX_CALLBACK_END, Record, 0, &log);
    RMIX_update();
    EXPECT_EQ(MixLeft(6), (std::vector<int16_t>{7, 8, 9, 0, 0, 0}));
    EXPECT_EQ(log.calls, 0) << "end-of-play calls wait for the main thread";
    RMIX_update();
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.channel, channel);
    EXPECT_FALSE(RMIX_channel_is_playing(channel));
    RMIX_update();
    EXPECT_EQ(log.calls, 1);
    EXPECT_TRUE(RMIX_channel_is_valid(channel));
    EXPECT_EQ(RMIX_channel_get_sound(channel), sound) << "the channel keeps its sound until released";
}

// Mixed at the updates, play moves on by the frames each update mixes,
// from the update after the channel started, and ends at the update that
// mixes its last frame, however long the updates are apart; the update
// that frees a caller's buffer mixes nothing.
TEST_F(RMIXTest, MixedAtTheUpdatesASoundEndsAfterAsManyUpdatesAsItsFramesTake) {
    RMIX_mix_at_updates(4);
    RMIX_sound_t* sound = Mono(std::vector<int16_t>(10, 100));
    RMIX_channel_t* channel = RMIX_channel_create(sound);
    CallbackLog log;
    RMIX_channel_set_callback(channel, RMIX_CALLBACK_END, Record, 0, &log);
    // Whole frames, 4 mixed per update. The first update only starts the channel (0), the second
    // moves it to 4, releasing the borrowed sound leaves it at 4, and the third reaches 8. The
    // fourth passes frame 10 and makes the end call itself.
    std::vector<uint32_t> positions;
    for (int update = 0; update < 2; ++update) {
        RMIX_update();
        positions.push_back(RMIX_channel_get_position(channel) >> 8);
    }
    const std::vector<int16_t> callers(8, 1);
    RMIX_sound_release(RMIX_sound_create(0, callers.data(), 8, 0, 44100));
    positions.push_back(RMIX_channel_get_position(channel) >> 8);
    RMIX_update();
    positions.push_back(RMIX_channel_get_position(channel) >> 8);
    EXPECT_EQ(positions, (std::vector<uint32_t>{0, 4, 4, 8}));
    EXPECT_EQ(log.calls, 0);
    RMIX_update();
    EXPECT_EQ(log.calls, 1) << "ended at the update that mixed its last frame";
    // Leaves the mode switched on above, with the device paused as SetUp had it.
    RMIX_mix_at_updates(0);
    RMIX_suspend();
}

TEST_F(RMIXTest, LoopCountSetsHowOftenTheLoopRepeats) {
    // Here plays is how many of the five passes in 20 frames are heard. The count gives repeats
    // after the first pass: 2 gives 3 passes, 12 frames and then 8 of silence; 0 gives one pass;
    // -1 does not run out and fills all five.
    struct Case {
        int32_t count;
        int plays;
    } cases[] = {{-1, 5}, {2, 3}, {0, 1}};
    for (const Case& c : cases) {
        RMIX_sound_t* sound = Mono({1, 2, 3, 4});
        RMIX_sound_set_loop(sound, 0, 4 * 256);
        RMIX_channel_t* channel = RMIX_channel_create(sound);
        RMIX_channel_set_loop_count(channel, c.count);
        RMIX_update();
        std::vector<int16_t> expected;
        for (int i = 0; i < 5; ++i)
            for (int16_t s : {1, 2, 3, 4}) expected.push_back(i < c.plays ? s : 0);
        EXPECT_EQ(MixLeft(20), expected) << "loop count " << c.count;
        RMIX_update();
        EXPECT_EQ(RMIX_channel_is_playing(channel), c.count == -1) << "loop count " << c.count;
        RMIX_channel_release(channel);
        RMIX_update();
    }
}

// Frames of a long sound cross several device buffers, loop ends and a
// trigger; each output frame still carries the frame the loop rules give.
TEST_F(RMIXTest, LongLoopsPlayFrameExactAcrossDeviceBuffers) {
    const int frames = 3000, loopStart = 1000, loopEnd = 2500;
    for (bool stereo : {false, true}) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        std::vector<int16_t> samples;
        // A sample equals its frame number, so a wrong frame in the output names itself. In stereo
        // the right side is negated, which would expose swapped or merged sides.
        for (int i = 0; i < frames; ++i) {
            samples.push_back(static_cast<int16_t>(i));
            if (stereo) samples.push_back(static_cast<int16_t>(-i));
        }
        RMIX_sound_t* sound = Track(RMIX_sound_create(1, samples.data(), frames, stereo, 44100));
        RMIX_sound_set_loop(sound, loopStart * 256, loopEnd * 256);
        RMIX_channel_t* channel = RMIX_channel_create(sound);
        RMIX_channel_set_loop_count(channel, 2);
        RMIX_update();
        CallbackLog log;
        // Frame 2000 lies inside the loop and is passed three times, once on the way in and once
        // in each repeat, yet the call is expected once.
        RMIX_channel_set_callback(channel, RMIX_CALLBACK_POSITION, Record, 2000 * 256, &log);

        std::vector<int16_t> expected;
        auto play = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                expected.push_back(static_cast<int16_t>(i));
                expected.push_back(static_cast<int16_t>(stereo ? -i : i));
            }
        };
        // The heard frames add up to 2500 + 1500 + 1500 + 1 + 499 = 6000; the resize below fills
        // the rest of the 9000 with silence.
        play(0, loopEnd);
        play(loopStart, loopEnd);
        play(loopStart, loopEnd);
        play(loopStart, loopStart + 1);  // the frame at the loop end is a copy of its start
        play(loopEnd + 1, frames);
        expected.resize(2 * 9000, 0);
        // Guards the test's own premise: with larger device buffers, 9000 frames would no longer
        // cross several of them.
        ASSERT_GT(9000, 3 * RMIX_get_mixing_frames());
        EXPECT_EQ(Mix(9000), expected);
        EXPECT_EQ(log.calls, 1);
        RMIX_channel_release(channel);
        RMIX_update();
    }
}

// Volumes too large for 32-bit sums: the terms still cancel exactly.
TEST_F(RMIXTest, HugeVolumesAreSummedExactly) {
    // 1000 * 2^30 and -2000 * 2^29 cancel, which leaves 100 * 256 >> 8 = 100. Either large term is
    // far beyond 32 bits, so wrapping or clipping a voice before the sum would spoil the result.
    const std::pair<int16_t, int32_t> voices[] = {{1000, 1 << 30}, {-2000, 1 << 29}, {100, 256}};
    std::vector<RMIX_channel_t*> channels;
    for (auto [sample, volume] : voices) {
        channels.push_back(RMIX_channel_create(Mono({sample, sample})));
        RMIX_channel_set_volume(channels.back(), volume, volume);
    }
    RMIX_update();
    EXPECT_EQ(Mix(2), (std::vector<int16_t>{100, 100, 100, 100}));
}

// No loop range is set, so the endless count has nothing to repeat and the sound plays once.
TEST_F(RMIXTest, LoopCountNeedsALoopRange) {
    RMIX_sound_t* sound = Mono({1, 2});
    RMIX_channel_t* channel = RMIX_channel_create(sound);
    RMIX_channel_set_loop_count(channel, -1);
    RMIX_update();
    EXPECT_EQ(MixLeft(4), (std::vector<int16_t>{1, 2, 0, 0}));
}

TEST_F(RMIXTest, LoopRangeIsClampedAndItsEndLeavesTheSoundIntact) {
    RMIX_sound_t* sound = Mono({10, 20, 30, 40, 50, 60, 70, 80});
    // The end lies far past the sound and is cut back to 8 * 256 = 2048. The update must come
    // before the read, as the new range is queued.
    RMIX_sound_set_loop(sound, 2 * 256, 0xFFFFFFFFu);
    RMIX_update();
    uint32_t frames = 0, start = 0, end = 0;
    RMIX_sound_get(sound, &frames, nullptr, &start, &end);
    EXPECT_EQ(frames, 8u);
    EXPECT_EQ(start, 2u * 256);
    EXPECT_EQ(end, 8u * 256);

    // Half-frame steps across the loop end interpolate towards the loop's
    // first frame.
    RMIX_sound_set_loop(sound, 0, 4 * 256);
    RMIX_channel_t* channel = RMIX_channel_create(sound);
    RMIX_channel_set_pitch(channel, 128);
    RMIX_channel_set_loop_count(channel, 1);
    RMIX_update();
    // At half a frame per step the value after 40 is (40 + 10) / 2 = 25, midway to the loop's
    // first frame and not to the 50 that follows in the sound. One repeat then starts over with 10
    // and 15.
    EXPECT_EQ(MixLeft(10), (std::vector<int16_t>{10, 15, 20, 25, 30, 35, 40, 25, 10, 15}));
    RMIX_channel_release(channel);

    // Without the loop the frame at the old loop end is the sound's own again.
    RMIX_sound_set_loop(sound, 0, 0);
    channel = RMIX_channel_create(sound);
    RMIX_update();
    EXPECT_EQ(MixLeft(9), (std::vector<int16_t>{10, 20, 30, 40, 50, 60, 70, 80, 0}));
}

TEST_F(RMIXTest, PitchSetsTheStepAndOnlyOwnedDataIsInterpolated) {
    const std::vector<int16_t> samples{0, 1000, 2000, 3000};
    // The step is the pitch scaled by the sound's rate over 44100, here one half: pitch 512 steps
    // whole frames and 256 steps half frames. A copied sound gets values in between, such as 500,
    // and holds its last sample at the end; one over the caller's buffer repeats the frame it
    // stands on.
    struct Case {
        int copy;
        int32_t pitch;
        std::vector<int16_t> expected;
    } cases[] = {
        {1, 512, {0, 1000, 2000, 3000, 0, 0, 0, 0}},
        {1, 256, {0, 500, 1000, 1500, 2000, 2500, 3000, 3000}},
        {0, 256, {0, 0, 1000, 1000, 2000, 2000, 3000, 3000}},
    };
    for (const Case& c : cases) {
        RMIX_sound_t* sound = Mono(samples, 22050, c.copy);
        RMIX_channel_t* channel = RMIX_channel_create(sound);
        RMIX_channel_set_pitch(channel, c.pitch);
        RMIX_update();
        EXPECT_EQ(MixLeft(8), c.expected) << "copy " << c.copy << " pitch " << c.pitch;
        RMIX_channel_release(channel);
        RMIX_update();
    }
}

TEST_F(RMIXTest, OutputIsClippedToSixteenBits) {
    // A voice gives sample * volume >> 8, and the sum is clipped: two voices of 30000 make 60000,
    // which becomes 32767, and 20000 at 512 makes 40000, which does too. A negative volume inverts
    // the sample.
    struct Case {
        int16_t sample;
        int channels;
        int32_t volume;
        int16_t expected;
    } cases[] = {
        {30000, 2, 256, 32767},
        {-30000, 2, 256, -32768},
        {20000, 1, 512, 32767},
        {-1000, 1, INT32_MAX, -32768},
        {1000, 1, -256, -1000},
        {1000, 1, 128, 500},
    };
    for (const Case& c : cases) {
        RMIX_sound_t* sound = Mono({c.sample, c.sample});
        std::vector<RMIX_channel_t*> channels;
        for (int i = 0; i < c.channels; ++i) {
            channels.push_back(RMIX_channel_create(sound));
            RMIX_channel_set_volume(channels.back(), c.volume, c.volume);
        }
        RMIX_update();
        EXPECT_EQ(Mix(1), (std::vector<int16_t>{c.expected, c.expected}))
            << c.sample << " on " << c.channels << " at " << c.volume;
        for (RMIX_channel_t* channel : channels) RMIX_channel_release(channel);
        RMIX_update();
    }
}

TEST_F(RMIXTest, LeftAndRightFollowTheirOwnVolumeAndStereoFrames) {
    const int16_t frames[] = {1000, -1000, 2000, -2000};
    RMIX_sound_t* sound = Track(RMIX_sound_create(1, frames, 2, 1, 44100));
    RMIX_channel_t* channel = RMIX_channel_create(sound);
    // Unequal volumes on a frame of 1000 and -1000 give 1000 and -500, so swapped sides or swapped
    // volumes would both show.
    RMIX_channel_set_volume(channel, 256, 128);
    RMIX_update();
    EXPECT_EQ(Mix(3), (std::vector<int16_t>{1000, -500, 2000, -1000, 0, 0}));
}

TEST_F(RMIXTest, The65thChannelIsRefused) {
    RMIX_sound_t* sound = Mono({1});
    std::vector<RMIX_channel_t*> channels;
    for (int i = 0; i < RMIX_MAX_CHANNELS; ++i) channels.push_back(RMIX_channel_create(sound));
    for (RMIX_channel_t* channel : channels) ASSERT_NE(channel, nullptr);
    EXPECT_EQ(RMIX_get_last_errors(), 0u);
    EXPECT_EQ(RMIX_channel_create(sound), nullptr);
    EXPECT_EQ(RMIX_get_last_errors(), RMIX_ERROR_NO_SLOT);
    // A missing sound is reported as invalid even with no slot free, so the argument error is not
    // hidden by the full table.
    EXPECT_EQ(RMIX_channel_create(nullptr), nullptr);
    EXPECT_EQ(RMIX_get_last_errors(), RMIX_ERROR_INVALID);

    // A released channel is free again once the release is applied.
    RMIX_channel_release(channels[10]);
    EXPECT_FALSE(RMIX_channel_is_valid(channels[10]));
    EXPECT_EQ(RMIX_channel_create(sound), nullptr);
    RMIX_update();
    // The slot comes back under the same pointer. A caller that keeps a released pointer would
    // from here on be addressing the new channel.
    EXPECT_EQ(RMIX_channel_create(sound), channels[10]);
    RMIX_get_last_errors();
}

TEST_F(RMIXTest, QueuedChangesWaitForTheUpdate) {
    RMIX_sound_t* sound = Mono(std::vector<int16_t>(64, 1000));
    RMIX_channel_t* channel = RMIX_channel_create(sound);
    RMIX_update();
    RMIX_channel_set_volume(channel, 128, 64);
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{1000, 1000}));
    RMIX_update();
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{500, 250}));

    RMIX_channel_set_pause(channel, true);
    RMIX_update();
    // Read after the update that applies the pause, so it is the position at which the channel
    // stopped.
    uint32_t before = RMIX_channel_get_position(channel);
    EXPECT_EQ(Mix(4), std::vector<int16_t>(8, 0));
    RMIX_update();
    EXPECT_EQ(RMIX_channel_get_position(channel), before) << "a paused channel does not advance";
    EXPECT_TRUE(RMIX_channel_is_playing(channel));

    RMIX_channel_set_pause(channel, false);
    RMIX_channel_set_position(channel, 60 * 256);
    RMIX_update();
    // Four of the 64 frames are left from frame 60, then silence. The left volume of 128 set
    // earlier still holds after the pause, hence 500.
    EXPECT_EQ(MixLeft(5), (std::vector<int16_t>{500, 500, 500, 500, 0}));
}

TEST_F(RMIXTest, AFullQueueIsAppliedInOrderInsteadOfOverrun) {
    RMIX_sound_t* sound = Mono(std::vector<int16_t>(16, 1000));
    RMIX_channel_t* channel = RMIX_channel_create(sound);
    RMIX_update();
    // Three queues' worth of commands and five more, with no update between. The last volume must
    // win, so a dropped or reordered command would show in the output.
    for (int i = 0; i < 3 * RMIX_MAX_COMMANDS + 5; ++i) RMIX_channel_set_volume(channel, i, i);
    RMIX_update();
    // The loop's last volume is 3 * RMIX_MAX_COMMANDS + 4. The comparison holds while the result
    // fits 16 bits, up to a volume of 8388; beyond that the mixer would clip where this cast does
    // not.
    const int16_t last = static_cast<int16_t>((1000 * (3 * RMIX_MAX_COMMANDS + 4)) >> 8);
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{last, last}));

    // With every channel taken, a release reaches the free stack only when
    // the queue is applied; filling the queue applies it early.
    std::vector<RMIX_channel_t*> channels{channel};
    while (RMIX_channel_t* more = RMIX_channel_create(sound)) channels.push_back(more);
    ASSERT_EQ(channels.size(), size_t{RMIX_MAX_CHANNELS});
    for (int round = 0; round < 40; ++round) {
        RMIX_channel_t*& slot = channels[static_cast<size_t>(round) % channels.size()];
        RMIX_channel_release(slot);
        slot = nullptr;
        // The release is somewhere in the queue, so a queue's worth of padding commands must be
        // enough to get it applied and the slot handed out. The bound turns a release that is
        // never applied into a failure instead of an endless loop.
        for (int pad = 0; pad <= RMIX_MAX_COMMANDS && slot == nullptr; ++pad) {
            slot = RMIX_channel_create(sound);
            if (slot == nullptr) RMIX_add_command(nullptr, 0, 0, 0);
        }
        ASSERT_NE(slot, nullptr) << "round " << round;
    }
    RMIX_get_last_errors();
    RMIX_update();
    // Checks that no release left in the queue took down the channel that had since been given its
    // slot.
    for (RMIX_channel_t* taken : channels) EXPECT_TRUE(RMIX_channel_is_valid(taken));
}

TEST_F(RMIXTest, StoppingSilencesTheChannelAndCallsItsEndCallback) {
    RMIX_sound_t* sound = Mono({5, 6, 7, 8});
    RMIX_sound_set_loop(sound, 0, 4 * 256);
    RMIX_channel_t* channel = RMIX_channel_create(sound);
    RMIX_channel_set_loop_count(channel, -1);
    CallbackLog log;
    RMIX_channel_set_callback(channel, RMIX_CALLBACK_END, Record, 0, &log);
    RMIX_update();
    EXPECT_EQ(MixLeft(2), (std::vector<int16_t>{5, 6}));

    RMIX_channel_set_play(channel, false);
    EXPECT_FALSE(RMIX_channel_is_playing(channel));
    RMIX_update();
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(MixLeft(4), std::vector<int16_t>(4, 0)) << "a stopped looping channel stays silent";

    // Playing again begins at the first frame, not at 7 where the stop fell, and the endless loop
    // count is still in force, as the fifth frame shows.
    RMIX_channel_set_play(channel, true);
    EXPECT_TRUE(RMIX_channel_is_playing(channel));
    RMIX_update();
    EXPECT_EQ(MixLeft(5), (std::vector<int16_t>{5, 6, 7, 8, 5}));
}

TEST_F(RMIXTest, ReleasedSoundIsFreedOnlyAfterItsChannels) {
    const std::vector<int16_t> samples{1, 2, 3, 4};
    // Not recorded for TearDown, since the test releases this sound itself.
    RMIX_sound_t* sound = RMIX_sound_create(1, samples.data(), 4, 0, 44100);
    RMIX_channel_t* channel = RMIX_channel_create(sound);
    RMIX_update();
    RMIX_sound_release(sound);
    RMIX_update();
    uint32_t frames = 0;
    // The channel still refers to the sound, so the release waits although an update has passed. A
    // freed sound reports 0 frames, which is how the checks below tell that it is gone.
    RMIX_sound_get(sound, &frames, nullptr, nullptr, nullptr);
    EXPECT_EQ(frames, 4u) << "still in use";
    EXPECT_EQ(MixLeft(2), (std::vector<int16_t>{1, 2}));

    RMIX_channel_release(channel);
    RMIX_update();
    RMIX_sound_get(sound, &frames, nullptr, nullptr, nullptr);
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(Mono(samples), sound) << "the freed slot is the first free one";

    // A caller's own buffer is free for it as soon as the release returns.
    RMIX_sound_t* borrowed = RMIX_sound_create(0, samples.data(), 4, 0, 44100);
    ASSERT_NE(borrowed, nullptr);
    RMIX_sound_release(borrowed);
    // No update comes between the release and this check: the caller may reuse or free its buffer
    // straight away.
    RMIX_sound_get(borrowed, &frames, nullptr, nullptr, nullptr);
    EXPECT_EQ(frames, 0u);
}

TEST_F(RMIXTest, SoundCreationRefusesBadArgumentsAndKeepsTheLongestLength) {
    const int16_t one = 1;
    struct Case {
        const int16_t* data;
        uint32_t frames;
        uint32_t rate;
    } bad[] = {{nullptr, 1, 44100}, {&one, 0, 44100}, {&one, 1, 0}, {&one, RMIX_MAX_FRAMES + 1, 44100}};
    for (const Case& c : bad) {
        EXPECT_EQ(RMIX_sound_create(0, c.data, c.frames, 0, c.rate), nullptr) << c.frames;
        EXPECT_EQ(RMIX_get_last_errors(), RMIX_ERROR_INVALID) << c.frames;
    }

    std::vector<int16_t> longest(RMIX_MAX_FRAMES, 0);
    longest[RMIX_MAX_FRAMES - 2] = 11;
    longest[RMIX_MAX_FRAMES - 1] = 22;
    RMIX_sound_t* sound = Mono(longest, 44100, 0);
    ASSERT_NE(sound, nullptr);
    uint32_t frames = 0;
    RMIX_sound_get(sound, &frames, nullptr, nullptr, nullptr);
    EXPECT_EQ(frames, RMIX_MAX_FRAMES);
    RMIX_channel_t* channel = RMIX_channel_create(sound);
    // Positions are 32-bit counts of 1/256 frames, so the longest sound must still be addressable
    // near its end. Had the position wrapped, play would start among the zeros and miss 11 and 22.
    RMIX_channel_set_position(channel, (RMIX_MAX_FRAMES - 2) * 256);
    RMIX_update();
    EXPECT_TRUE(RMIX_channel_is_playing(channel));
    EXPECT_EQ(MixLeft(3), (std::vector<int16_t>{11, 22, 0}));
    RMIX_update();
    EXPECT_FALSE(RMIX_channel_is_playing(channel));
}

// Runs in a fresh process, where the mixer has never been started.
TEST(RMIXBeforeStartTest, ACopiedSoundIsRefusedBeforeTheMixerStarts) {
    // In this style the test program is started afresh for the child, which runs this test alone;
    // the default style would fork the process as earlier tests left it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto createBeforeStart = [] {
        const int16_t samples[2] = {1, 2};
        bool refused = RMIX_sound_create(1, samples, 2, 0, 44100) == nullptr &&
                       RMIX_get_last_errors() == RMIX_ERROR_INVALID;
        // The result travels in the exit code. _Exit skips static destructors and exit handlers,
        // which have no part in the check.
        std::_Exit(refused ? 0 : 1);
    };
    EXPECT_EXIT(createBeforeStart(), testing::ExitedWithCode(0), "");
}

TEST_F(RMIXTest, AHugeStepEndsPlayInsteadOfWrappingBack) {
    RMIX_sound_t* sound = Mono({100, 200, 300});
    RMIX_channel_t* channel = RMIX_channel_create(sound);
    RMIX_channel_set_position(channel, 256);
    // From position 256 the step leads to 255 in 32 bits, which is frame 0, and 100 would be
    // played again. The channel must end instead, after the one frame 200.
    RMIX_channel_set_pitch(channel, -1);  // step 0xFFFFFFFF
    RMIX_update();
    EXPECT_EQ(MixLeft(3), (std::vector<int16_t>{200, 0, 0}));
    RMIX_update();
    EXPECT_FALSE(RMIX_channel_is_playing(channel));
}

TEST_F(RMIXTest, PositionCallbackFiresOnceWhenPlayPassesItAndOnLoopWrap) {
    RMIX_sound_t* sound = Mono({1, 2, 3, 4});
    RMIX_sound_set_loop(sound, 0, 4 * 256);
    RMIX_channel_t* channel = RMIX_channel_create(sound);
    RMIX_channel_set_loop_count(channel, -1);
    RMIX_update();
    CallbackLog log;
    // The trigger is at 522. Two frames bring play to 512, just short of it, and the third passes
    // it. No update is needed: position calls are made from within the mixing routine, on the
    // thread that runs it, unlike end calls.
    RMIX_channel_set_callback(channel, RMIX_CALLBACK_POSITION, Record, 2 * 256 + 10, &log);
    Mix(2);
    EXPECT_EQ(log.calls, 0);
    Mix(1);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.channel, channel);
    EXPECT_EQ(log.user, &log);
    Mix(8);
    EXPECT_EQ(log.calls, 1) << "a position callback fires once";

    // Play is now at frame 3; a trigger at the start is reached by wrapping.
    RMIX_channel_set_callback(channel, RMIX_CALLBACK_POSITION, Record, 0, &log);
    Mix(2);
    EXPECT_EQ(log.calls, 2);
}

TEST_F(RMIXTest, CallsOnNoChannelOrAReleasedOneAreIgnored) {
    RMIX_sound_t* sound = Mono({1, 2, 3});
    RMIX_channel_t* channel = RMIX_channel_create(sound);
    RMIX_update();
    Mix(1);
    RMIX_update();
    // The calls that follow fall between the release and the update that applies it. They must
    // have no effect, and the end callback set here must not be called.
    RMIX_channel_release(channel);
    CallbackLog log;
    RMIX_channel_set_callback(channel, RMIX_CALLBACK_END, Record, 0, &log);
    RMIX_channel_set_volume(channel, 0, 0);
    EXPECT_EQ(RMIX_channel_get_position(channel), 0u);
    RMIX_update();
    EXPECT_EQ(log.calls, 0);

    RMIX_channel_set_play(nullptr, true);
    RMIX_channel_set_callback(nullptr, RMIX_CALLBACK_END, Record, 0, &log);
    RMIX_sound_set_loop(nullptr, 0, 1);
    RMIX_sound_release(nullptr);
    EXPECT_FALSE(RMIX_channel_is_valid(nullptr));
    EXPECT_FALSE(RMIX_channel_is_playing(nullptr));
    EXPECT_EQ(RMIX_channel_get_sound(nullptr), nullptr);
    EXPECT_EQ(RMIX_channel_get_index(nullptr), -1);
    // The highest valid index is RMIX_MAX_CHANNELS - 1.
    EXPECT_EQ(RMIX_channel_get_channel(RMIX_MAX_CHANNELS), nullptr);
    EXPECT_EQ(RMIX_channel_get_channel(-1), nullptr);
    uint32_t frames = 9;
    EXPECT_EQ(RMIX_sound_get(nullptr, &frames, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(frames, 0u);
    // Calls on nothing are ignored silently; none of those above may leave an error bit.
    EXPECT_EQ(RMIX_get_last_errors(), 0u);
    RMIX_update();
}

TEST_F(RMIXTest, MillisecondConversionsUseWideArithmetic) {
    RMIX_sound_t* sound = Mono({0}, 44100);
    EXPECT_EQ(RMIX_sound_frames_to_ms(sound, 44100), 1000u);
    // The product 4000000000 * 1000 needs more than 32 bits; divided by 44100 it is 90702947.8,
    // cut to the whole millisecond. The conversion back has the same need: 90000000 * 44100 / 1000
    // = 3969000000, which still fits the result.
    EXPECT_EQ(RMIX_sound_frames_to_ms(sound, 4000000000u), 90702947u);
    EXPECT_EQ(RMIX_sound_ms_to_frames(sound, 1500), 66150u);
    EXPECT_EQ(RMIX_sound_ms_to_frames(sound, 90000000u), 3969000000u);
    EXPECT_EQ(RMIX_sound_frames_to_ms(nullptr, 10), 0u);
    EXPECT_EQ(RMIX_sound_ms_to_frames(nullptr, 10), 0u);
}

TEST_F(RMIXTest, WavImagesAreDecodedOrRefusedWithTheirErrorBit) {
    const std::vector<int16_t> pcm{100, -100, 200, -200, 300, -300};
    const Bytes mono = WavWriter(1, 22050).Build(pcm);
    const Bytes stereo = WavWriter(2, 44100).Build(pcm);
    const Bytes quad = WavWriter(4, 44100).Build({pcm.data(), 4});
    const Bytes eightBit = WavWriter(1, 22050, 8).BuildRaw(std::vector<uint8_t>{1, 2, 3, 4});
    const Bytes noSamples = WavWriter(1, 22050).Build({});
    const Bytes truncated(mono.begin(), mono.begin() + 20);
    const std::string text = "WAVE is not RIFF";
    struct Case {
        const char* name;
        const void* data;
        uint32_t size;
        uint32_t frames;  // 0: refused
        uint32_t errors;
    } cases[] = {
        {"mono", mono.data(), uint32_t(mono.size()), 6, 0},
        {"stereo", stereo.data(), uint32_t(stereo.size()), 3, 0},
        {"four channels", quad.data(), uint32_t(quad.size()), 0, RMIX_ERROR_INVALID},
        {"8-bit", eightBit.data(), uint32_t(eightBit.size()), 0, 0},
        {"no samples", noSamples.data(), uint32_t(noSamples.size()), 0, RMIX_ERROR_INVALID},
        {"truncated", truncated.data(), uint32_t(truncated.size()), 0, RMIX_ERROR_INVALID},
        {"not RIFF", text.data(), uint32_t(text.size()), 0, RMIX_ERROR_NOT_RIFF},
        {"three bytes", "RIF", 3, 0, RMIX_ERROR_NOT_RIFF},
        {"empty", nullptr, 0, 0, RMIX_ERROR_INVALID},
    };
    for (const Case& c : cases) {
        // A refused image gives nullptr, which Track passes through and RMIX_sound_get reports as
        // 0 frames, so one path serves both outcomes.
        RMIX_sound_t* sound = Track(RMIX_sound_create_from_file_in_memory(c.data, c.size));
        EXPECT_EQ(RMIX_get_last_errors(), c.errors) << c.name;
        uint32_t frames = 0;
        RMIX_sound_get(sound, &frames, nullptr, nullptr, nullptr);
        EXPECT_EQ(frames, c.frames) << c.name;
    }

    RMIX_sound_t* sound = Track(RMIX_sound_create_from_file_in_memory(stereo.data(), uint32_t(stereo.size())));
    ASSERT_NE(RMIX_channel_create(sound), nullptr);
    RMIX_update();
    EXPECT_EQ(Mix(3), pcm) << "stereo frames are left-right pairs";
}

TEST_F(RMIXTest, SoundFilesAreOpenedThroughTheFileLayer) {
    const std::vector<int16_t> pcm{1, 2, 3, 4, 5};
    ASSERT_TRUE(WavWriter(1, 11025).WriteTo("data/sounds/fx_1023.wav", pcm));
    WriteFile("data/sounds/empty.wav", "");
    WriteFile("data/sounds/text.wav", "plain text");
    // As large as a real sound file but without a RIFF tag. If the path that climbs out of the
    // folder were opened, the error would be not RIFF instead of the expected open error.
    WriteFile("outside.wav", std::string(WavWriter(1, 11025).Build(pcm).size(), 'x'));

    // Written in lower case with slashes, asked for in mixed case with backslashes: this succeeds
    // only if the mixer opens files through the file layer's path handling.
    RMIX_sound_t* sound = Track(RMIX_sound_create_from_file("Data\\Sounds\\FX_1023.wav"));
    ASSERT_NE(sound, nullptr);
    uint32_t frames = 0, rate = 0;
    RMIX_sound_get(sound, &frames, &rate, nullptr, nullptr);
    EXPECT_EQ(frames, 5u);
    EXPECT_EQ(rate, 11025u);
    EXPECT_EQ(RMIX_get_last_errors(), 0u);

    struct Case {
        const char* path;
        uint32_t errors;
    } cases[] = {
        {"data/sounds/missing.wav", RMIX_ERROR_OPEN},
        {"data/sounds/../../../outside.wav", RMIX_ERROR_OPEN},
        {nullptr, RMIX_ERROR_OPEN},
        {"data/sounds/empty.wav", RMIX_ERROR_INVALID},
        {"data/sounds/text.wav", RMIX_ERROR_NOT_RIFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RMIX_sound_create_from_file(c.path), nullptr) << (c.path ? c.path : "(none)");
        EXPECT_EQ(RMIX_get_last_errors(), c.errors) << (c.path ? c.path : "(none)");
    }
}

TEST(RMIXDeviceTest, AMixerWithoutADeviceRefusesChannelsButKeepsSounds) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    EXPECT_EQ(RMIX_init(nullptr, nullptr, "no such audio device"), -1);
    // A device that cannot be opened sets all the error bits at once, unlike the single bits of
    // the other failures.
    EXPECT_EQ(RMIX_get_last_errors(), 0xFFFFFFFFu);
    const int16_t samples[] = {1, 2};
    RMIX_sound_t* sound = RMIX_sound_create(1, samples, 2, 0, 44100);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(RMIX_channel_create(sound), nullptr);
    EXPECT_EQ(RMIX_get_last_errors(), RMIX_ERROR_NO_SLOT);
    // The 7s must be overwritten: without a device the mixing routine still fills the 8 bytes, two
    // stereo frames, with silence.
    std::vector<int16_t> out(4, 7);
    RMIX_mixer(nullptr, reinterpret_cast<uint8_t*>(out.data()), 8);
    EXPECT_EQ(out, std::vector<int16_t>(4, 0));
    // This test has no fixture, so it has to release the sound and shut the mixer down itself.
    RMIX_sound_release(sound);
    RMIX_update();
    RMIX_exit();
}

}  // namespace
