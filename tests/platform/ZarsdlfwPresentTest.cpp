// The frame's present: the untinted blit shows what the white-tinted one
// showed, and a frame that shows nothing new is not presented again.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "ZarsdlfwTestSupport.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_pace.h"
#include "platform/zarsdlfw_present.h"

namespace {

constexpr uint32_t kPictureWidth = 32;
constexpr uint32_t kPictureHeight = 24;

// Every texel its own colour, with sharp edges for the filter to blend.
std::vector<uint16_t> NoisyPicture(uint16_t seed) {
    std::vector<uint16_t> pixels(kPictureWidth * kPictureHeight);
    uint32_t state = seed;
    for (uint16_t& pixel : pixels) {
        state = state * 1103515245u + 12345u;
        pixel = static_cast<uint16_t>(state >> 12);
    }
    return pixels;
}

// The whole window as read back after drawing into it.
std::vector<uint8_t> WholeWindow() {
    return zarsdlfw_read_pixels(0, 0, zarsdlfw_sdl_window_width, zarsdlfw_sdl_window_height);
}

// The letterboxed picture is scaled and filtered (80 x 60 from 32 x 24) and
// not scaled (32 x 24): both blits must give the same window.
TEST(Present, TheUntintedPresentShowsTheWhiteTintedBlitsPixels) {
    const std::vector<uint16_t> picture = NoisyPicture(7);
    const int unscaled[2] = {int(kPictureWidth), int(kPictureHeight)};
    for (const auto& [w, h] : {std::pair{80, 60}, std::pair{unscaled[0], unscaled[1]}, std::pair{91, 50}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        UseWindow(w, h);
        const uint32_t texture = zarsdlfw_create_texture_565(kPictureWidth, kPictureHeight, true, picture.data());
        const zarsdlfw_render_target_t target{0, texture, kPictureWidth, kPictureHeight};
        zarsdlfw_present_target(target, nullptr);
        const std::vector<uint8_t> untinted = WholeWindow();
        zarsdlfw_begin_frame();
        zarsdlfw_tech_t* blit = zarsdlfw_set_tech(zarsdlfw_string_hash("BLIT"));
        zarsdlfw_set_constant(blit, "constant_color", {1.0f, 1.0f, 1.0f, 1.0f});
        zarsdlfw_set_texture(blit, "TEXTURE_RGB", texture);
        zarsdlfw_present_target(target, blit);
        EXPECT_EQ(WholeWindow(), untinted);
        zarsdlfw_begin_frame();
        DeleteTexture(texture);
    }
}

int64_t gPresentNow = 0;
int gPresentHooks = 0;

class PresentIfChanged : public ::testing::Test {
protected:
    void SetUp() override {
        UseWindow(64, 48);
        const zarsdlfw_clock_t fake{[] { return gPresentNow; },
                                    [](int64_t micros) { gPresentNow = std::max(gPresentNow, micros); }};
        zarsdlfw_set_clock(&fake);
        mPicture = NoisyPicture(3);
        mTexture = zarsdlfw_create_texture_565(kPictureWidth, kPictureHeight, true, mPicture.data());
        zarsdlfw_frame_hook = [] { ++gPresentHooks; };
    }
    void TearDown() override {
        zarsdlfw_frame_hook = nullptr;
        zarsdlfw_set_clock(nullptr);
        DeleteTexture(mTexture);
    }

    // One frame step; whether it presented.
    bool Step() {
        const uint64_t before = zarsdlfw_presented_frames;
        const uint64_t skipped = zarsdlfw_skipped_presents;
        EXPECT_TRUE(zarsdlfw_sdl_frame_if_changed({0, mTexture, kPictureWidth, kPictureHeight}));
        EXPECT_EQ(zarsdlfw_presented_frames - before + zarsdlfw_skipped_presents - skipped, 1u);
        return zarsdlfw_presented_frames != before;
    }

    // A new picture for every step.
    void Change() {
        mPicture[kPictureWidth * kPictureHeight - 1] ^= 0x0001;  // the last texel's lowest bit
        zarsdlfw_upload_texture_565(mTexture, kPictureWidth, kPictureHeight, mPicture.data());
    }

    // The window exposed, as the window system tells it: the event is seen
    // while a step pumps the events.
    static void ExposeWindow() {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_EXPOSED;
        event.window.windowID = SDL_GetWindowID(zarsdlfw_sdl_window);
        SDL_PushEvent(&event);
    }

    ShowEveryFrame mShown;
    std::vector<uint16_t> mPicture;
    uint32_t mTexture = 0;
};

TEST_F(PresentIfChanged, PresentsOnlyANewPictureOrAWindowThatMayHaveLostIt) {
    Step();
    EXPECT_FALSE(Step()) << "the same picture again";
    const int hooks = gPresentHooks;
    const int64_t start = gPresentNow;
    EXPECT_FALSE(Step());
    EXPECT_EQ(gPresentHooks, hooks + 1) << "an unpresented frame is still a frame step";
    EXPECT_GE(gPresentNow - start, ZARSDLFW_FRAME_MICROS) << "and keeps the 60 Hz pace";

    Change();
    EXPECT_TRUE(Step()) << "one texel changed";
    EXPECT_FALSE(Step());

    // Another picture presented in between (a film, the boot menu).
    zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, true);
    EXPECT_TRUE(Step()) << "after another present";
    EXPECT_FALSE(Step());

    // An exposed window may have lost its picture; the event is seen while
    // a step pumps the events, and the step after presents.
    ExposeWindow();
    const bool first = Step();
    EXPECT_TRUE(first || Step()) << "after the window was exposed";
    EXPECT_FALSE(Step());

    UseWindow(70, 48);
    EXPECT_TRUE(Step()) << "in a window of another size";
    EXPECT_FALSE(Step());

    zarsdlfw_forget_presented();
    EXPECT_TRUE(Step()) << "once forgotten";
}

// A program that reads only what is drawn shows one frame in N: the others
// are frame steps (hook, pace) that leave the window as it was.
TEST_F(PresentIfChanged, ShowsOneFrameInAsManyAsAsked) {
    zarsdlfw_frames_per_show = 3;
    zarsdlfw_forget_presented();
    std::vector<bool> shown;
    for (int i = 0; i < 7; ++i) {
        Change();
        const int hooks = gPresentHooks;
        shown.push_back(Step());
        EXPECT_EQ(gPresentHooks, hooks + 1);
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, false, true, false, false, true}));
    EXPECT_FALSE(Step() || Step() || Step()) << "the same picture, even at a frame that may show";

    // A forgotten picture and a damaged window show at the next frame.
    Step();
    zarsdlfw_forget_presented();
    EXPECT_TRUE(Step()) << "once forgotten";
    ExposeWindow();
    const bool first = Step();
    EXPECT_TRUE(first || Step()) << "after the window was exposed";

    // Another picture presented in between (a film, the boot menu, the
    // smooth pointer's present between frames): the window no longer shows
    // this one, so the next frame does.
    Step();
    zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, true);
    EXPECT_TRUE(Step()) << "after another present";
    Step();
    zarsdlfw_present_again({0, mTexture, kPictureWidth, kPictureHeight});
    Change();
    EXPECT_TRUE(Step()) << "after a present between frames";
}

}  // namespace
