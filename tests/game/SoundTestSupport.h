// Shared pieces of the sound tests: the mixer on SDL's dummy driver with
// its device paused, so a test mixes and updates it itself; WAV samples of
// chosen lengths; a menu bank whose every sound has a length of its own,
// so a channel tells which menu sound it plays; a speaker that counts the
// ends of its remarks; a fixture with a working folder, the global
// options' defaults and the mixer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "DataFolderTest.h"
#include "FileBytes.h"
#include "LogCapture.h"
#include "SoundWriter.h"
#include "WavWriter.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/sound/KRElementActorInterface.h"
#include "game/sound/KRSound.h"
#include "platform/RMIX.h"

namespace soundtest {

// Samples at the mixer's own rate, so a mixed frame is a sample frame.
inline Bytes Wav(uint32_t frames, int16_t value = 1000) {
    return WavWriter(1, RMIX_OUTPUT_RATE).Build(std::vector<int16_t>(frames, value));
}

inline void WriteData(const std::string& path, const Bytes& bytes) {
    std::string error;
    ASSERT_TRUE(WriteFileBytes(path, bytes, &error)) << error;
}

// The mixer for one test: opened paused; closed with every channel.
class Mixer {
public:
    Mixer() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        mOpen = RMIX_init(nullptr, nullptr, nullptr) == 0;
        RMIX_suspend();
    }
    ~Mixer() {
        if (mOpen) RMIX_exit();
    }
    bool IsOpen() const { return mOpen; }

    // What the audio thread would do in `frames` output frames.
    static void Mix(int frames) {
        std::vector<uint8_t> out(static_cast<size_t>(frames) * 4);
        RMIX_mixer(nullptr, out.data(), frames * 4);
    }

private:
    bool mOpen = false;
};

// The length of the menu sound `id` (group x 65536 + event).
inline uint32_t MenuFrames(uint32_t id) { return 200 + (id >> 16) * 2 + (id & 0xFFFF); }

// "Data\Sounds\menu\menu.fxg" with the two sounds of each group, and the
// samples, in the working folder; the archives the sound object opens, empty.
inline void WriteMenuBank(const std::vector<uint32_t>& groups) {
    for (const char* archive : {"data/interface/dialogs/dialogs.pak", "data/sounds/fxs.pak",
                                "data/sounds/expressions.pak", "data/music/music.pak"})
        ASSERT_TRUE(ArchiveWriter().WriteTo(archive));
    EffectBank bank;
    for (uint32_t group : groups) {
        const std::string activate = "sound_" + std::to_string(group) + "_0";
        const std::string focus = "sound_" + std::to_string(group) + "_1";
        bank.Group(EffectBankRecord::kMaterial, group, 0, {activate, focus});
        WriteData("data/sounds/menu/" + activate + ".wav", Wav(MenuFrames(group * 65536)));
        WriteData("data/sounds/menu/" + focus + ".wav", Wav(MenuFrames(group * 65536 + 1)));
    }
    WriteData("data/sounds/menu/menu.fxg", bank.Build());
}

// The menu sounds on the channels now held, told by their lengths, in
// ascending order; those channels are released.
inline std::vector<uint32_t> TakeMenuChannels(const std::vector<uint32_t>& groups) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < RMIX_MAX_CHANNELS; ++i) {
        RMIX_channel_t* channel = RMIX_channel_get_channel(i);
        if (!RMIX_channel_is_valid(channel)) continue;
        uint32_t frames = 0;
        RMIX_sound_get(RMIX_channel_get_sound(channel), &frames, nullptr, nullptr, nullptr);
        for (uint32_t group : groups)
            for (uint32_t event : {0u, 1u})
                if (MenuFrames(group * 65536 + event) == frames) ids.push_back(group * 65536 + event);
        RMIX_channel_release(channel);
    }
    RMIX_update();
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace soundtest

namespace soundtest {

// A speaker that counts the ends it is told of.
class Speaker : public KRElementActorInterface {
public:
    void SoundIsFinished(uint16_t remark) override { mvectorFinished.push_back(remark); }
    std::vector<uint16_t> mvectorFinished;
};

// A working folder with the global options' defaults, the mixer, and the
// log kept for the test to read.
class SoundTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        mSavedOptions = gGlobalOptions;
        gGlobalOptions.SetDefaults();
        mMixer.emplace();
        ASSERT_TRUE(mMixer->IsOpen());
    }
    void TearDown() override {
        mSound.reset();
        mMixer.reset();
        gGlobalOptions = mSavedOptions;
        DataFolderTest::TearDown();
    }

    // A sample below "Data\Sounds" (NAME as a bank gives it) of `frames`.
    static void Sample(const std::string& name, uint32_t frames, int16_t value = 1000) {
        std::string path = "data/sounds/" + name;
        for (char& c : path) {
            if (c == '\\') c = '/';
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        WriteData(path, Wav(frames, value));
    }

    // The sound manager, started as the game starts it.
    KRSound& StartSound() {
        mSound.emplace(0);
        std::string error;
        mSound->Initialize(error);
        return *mSound;
    }

    // A hunk body read as the level reader hands it over.
    static int LoadHunk(int (KRSound::*load)(QLRecordReader&), KRSound& sound, const Bytes& body,
                        const char* tag = "hunk") {
        QLRecordReader hunk(body.data(), body.size(), "level.krd", tag);
        return (sound.*load)(hunk);
    }

    // One frame of the game: the sound's step, the mixer's update once the
    // frame is shown, then what the audio thread mixes meanwhile.
    void Frame(int frames = 1764) {
        mSound->Hourglass();
        RMIX_update();
        Mixer::Mix(frames);
    }

    // The channel a record or source names.
    static RMIX_channel_t* Channel(int index) { return RMIX_channel_get_channel(index); }
    static int HeldChannels() {
        int held = 0;
        for (int i = 0; i < RMIX_MAX_CHANNELS; ++i) held += RMIX_channel_is_valid(Channel(i)) ? 1 : 0;
        return held;
    }

    LogCapture mLog;
    KRglobalOptions mSavedOptions;
    std::optional<Mixer> mMixer;
    std::optional<KRSound> mSound;
};

}  // namespace soundtest
