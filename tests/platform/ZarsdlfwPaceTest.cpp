// Frame pacing: without vertical sync a presented frame waits out the rest
// of 1/60 s. Counted on a clock the test sets, so nothing here waits.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ZarsdlfwTestSupport.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_pace.h"

namespace {

int64_t gNow = 0;
int gSleeps = 0;

int64_t FakeNow() { return gNow; }
void FakeSleepUntil(int64_t micros) {
    ++gSleeps;
    if (micros > gNow) gNow = micros;
}

class PaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseWindow(64, 48);
        gNow = 1000000;
        gSleeps = 0;
        const zarsdlfw_clock_t fake{FakeNow, FakeSleepUntil};
        zarsdlfw_set_clock(&fake);
    }
    void TearDown() override {
        zarsdlfw_set_clock(nullptr);
        zarsdlfw_vsync = mVsync;
    }

    // Presents frames, each one's own work taking the next of `work`
    // (microseconds, in turn); the frames presented in the two seconds from
    // the first.
    int PresentForTwoSeconds(const std::vector<int64_t>& work) {
        int64_t end = 0;
        for (size_t i = 0;; ++i) {
            gNow += work[i % work.size()];
            const uint64_t before = zarsdlfw_presented_frames;
            zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, true);
            EXPECT_EQ(zarsdlfw_presented_frames, before + 1);
            if (i == 0) end = gNow + 2000000;
            if (gNow >= end) return static_cast<int>(i);
        }
    }

    const bool mVsync = zarsdlfw_vsync;
};

TEST_F(PaceTest, WithoutVerticalSyncFramesComeSixtyASecond) {
    zarsdlfw_vsync = false;
    struct Case {
        const char* name;
        std::vector<int64_t> work;
        int frames;
    } cases[] = {
        {"an idle menu", {0}, 120},
        {"a menu drawing for 10 ms", {10000}, 120},
        {"frames of a whole 1/60 s", {ZARSDLFW_FRAME_MICROS}, 120},
        {"a loop slower than 60 a second does not wait", {25000}, 80},
        // 30 ms then a frame at once: the slow frame is not made up by a
        // hurried one, so each pair takes 30 + 16.7 ms.
        {"late frames are not made up", {30000, 0}, 86},
    };
    for (const Case& c : cases) {
        const zarsdlfw_clock_t fake{FakeNow, FakeSleepUntil};
        zarsdlfw_set_clock(&fake);  // each case starts afresh
        EXPECT_EQ(PresentForTwoSeconds(c.work), c.frames) << c.name;
    }
}

TEST_F(PaceTest, WithVerticalSyncPresentingDoesNotWaitAndPumpingNeverDoes) {
    zarsdlfw_vsync = true;
    const int64_t start = gNow;
    for (int i = 0; i < 10; ++i) zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, true);
    EXPECT_EQ(gSleeps, 0) << "the swap itself waits for the display";
    zarsdlfw_vsync = false;
    for (int i = 0; i < 10; ++i) zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, false);
    EXPECT_EQ(gNow, start) << "a frame step that presents nothing does not pace";
    EXPECT_EQ(gSleeps, 0);
}

// A loop that rests without presenting (the film player between pictures)
// keeps the same pace as presented frames, sharing their frame.
TEST_F(PaceTest, RestingBetweenPresentedFramesKeepsOnePace) {
    zarsdlfw_vsync = false;
    const int64_t start = gNow;
    for (int i = 0; i < 6; ++i) {
        zarsdlfw_rest_frame();
        zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, true);
    }
    EXPECT_EQ(gNow - start, 11 * ZARSDLFW_FRAME_MICROS) << "twelve frames, the first at once";
}

}  // namespace
