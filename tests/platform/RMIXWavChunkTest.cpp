// WAV images whose chunk lengths run past the end of the data: SDL asks
// for a chunk's declared length before reading it, so the mixer fits a
// cut-short "data" chunk to what is there and refuses any other such chunk.
#include <gtest/gtest.h>

#include <cstdlib>

#include "FileBytes.h"
#include "LargestAllocation.h"
#include "platform/RMIX.h"
#include "WavWriter.h"

namespace {

constexpr size_t kSmall = 1 << 20;

class RMIXWavChunkTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(RMIX_init(nullptr, nullptr, nullptr), 0);
        RMIX_suspend();
        RMIX_get_last_errors();
    }
    void TearDown() override {
        RMIX_exit();
        RMIX_update();
    }
    // The frames of the sound the image makes, -1 when it is refused.
    static int64_t Frames(const Bytes& bytes) {
        RMIX_sound_t* sound = RMIX_sound_create_from_wav_in_memory(bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (sound == nullptr) return -1;
        uint32_t frames = 0, rate = 0, start = 0, end = 0;
        RMIX_sound_get(sound, &frames, &rate, &start, &end);
        RMIX_sound_release(sound);
        return frames;
    }
    // Offset of the length field of the first chunk named `id`.
    static size_t LengthAt(const Bytes& bytes, const char* id) {
        for (size_t at = 12; at + 8 <= bytes.size();) {
            const uint32_t length = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | uint32_t{bytes[at + 7]} << 24;
            if (std::equal(id, id + 4, bytes.begin() + static_cast<ptrdiff_t>(at))) return at + 4;
            at += 8 + length + (length & 1);
        }
        ADD_FAILURE() << "no chunk " << id;
        return 0;
    }
};

// Found by fuzzing: 8-bit images whose "data" chunk claims gigabytes, one
// of them a bare "WAVE" form without the RIFF header.
TEST_F(RMIXWavChunkTest, FuzzedImagesAskForNoHugeBuffer) {
    const Bytes inputs[] = {
        {0x52, 0x49, 0x46, 0x46, 0x28, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
         0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x11, 0x2b, 0x00, 0x00, 0x11, 0x2b,
         0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x64, 0x61, 0x74, 0x61, 0x04, 0x00, 0x00, 0x8d, 0x74,
         0x00, 0x80, 0xff, 0x07},
        {0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
         0x00, 0x0e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x64, 0x61,
         0x74, 0x61, 0x00, 0x00, 0x00, 0xaf, 0x00},
    };
    for (const Bytes& input : inputs) {
        LargestAllocation largest;
        EXPECT_EQ(Frames(input), -1);  // 8-bit sounds are not played
        if (largest.Available()) {
            EXPECT_LT(largest.Bytes(), kSmall);
        }
    }
}

TEST_F(RMIXWavChunkTest, OverlongChunks) {
    const std::vector<int16_t> samples{1, 2, 3, 4, 5, 6};
    const Bytes whole = WavWriter(1, 22050).Build(samples);
    ASSERT_EQ(Frames(whole), 6);

    Bytes data = whole;
    PutU32(data, LengthAt(data, "data"), 0x7FFFFFF0u);
    Bytes cut(whole.begin(), whole.end() - 4);
    PutU32(cut, LengthAt(cut, "data"), 12);
    Bytes format = whole;
    PutU32(format, LengthAt(format, "fmt "), 0x7FFFFFF0u);
    Bytes bare(whole.begin() + 8, whole.end());  // "WAVE" first
    PutU32(bare, LengthAt(data, "data") - 8, 0x7FFFFFF0u);

    struct Case {
        const char* what;
        const Bytes& bytes;
        int64_t frames;
    };
    const Case cases[] = {
        {"data claims 2 GB: the frames present", data, 6},
        {"data cut short: the whole frames left", cut, 4},
        {"fmt claims 2 GB: refused", format, -1},
        {"bare form, data claims 2 GB: the frames present", bare, 6},
    };
    for (const Case& c : cases) {
        LargestAllocation largest;
        EXPECT_EQ(Frames(c.bytes), c.frames) << c.what;
        if (largest.Available()) {
            EXPECT_LT(largest.Bytes(), kSmall) << c.what;
        }
    }
}

}  // namespace
