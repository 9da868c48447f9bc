// The start-up sound frees its sound and channel once it has played; a
// missing sound plays nothing and holds nothing.
#include <gtest/gtest.h>

#include <vector>

#include "platform/RMIX.h"
#include "TempFolder.h"
#include "WavWriter.h"
#include "platform/zarsdlfw_boot.h"

// With a display, SDL's audio start-up opens a libdbus connection that
// libdbus keeps until the process ends; that is the library's business.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

class BootStartupSound : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        ASSERT_EQ(RMIX_init(nullptr, nullptr, nullptr), 0);
    }
    void TearDown() override {
        RMIX_exit();
        TempFolderTest::TearDown();
    }

    static RMIX_channel_t* HeldChannel() {
        for (int i = 0; i < RMIX_MAX_CHANNELS; ++i)
            if (RMIX_channel_is_valid(RMIX_channel_get_channel(i))) return RMIX_channel_get_channel(i);
        return nullptr;
    }
};

TEST_F(BootStartupSound, PlaysAndThenReleasesItsSoundAndChannel) {
    const std::vector<int16_t> samples(2 * 4410, 1000);
    ASSERT_TRUE(WavWriter(2, 44100).WriteTo("data/sounds/fx_1023.wav", samples));
    zarsdlfw_play_startup_sound();

    RMIX_channel_t* channel = HeldChannel();
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(RMIX_channel_is_playing(channel));
    RMIX_sound_t* sound = RMIX_channel_get_sound(channel);
    ASSERT_NE(sound, nullptr);

    // Stopped as if played out: the end callback frees both at the updates.
    RMIX_channel_set_play(channel, false);
    RMIX_update();
    RMIX_update();
    EXPECT_FALSE(RMIX_channel_is_valid(channel));
    EXPECT_EQ(HeldChannel(), nullptr);
    EXPECT_EQ(sound->data, nullptr) << "the sound's slot is free again";
}

TEST_F(BootStartupSound, MissingFilePlaysNothing) {
    zarsdlfw_play_startup_sound();
    EXPECT_EQ(HeldChannel(), nullptr);
}

}  // namespace
