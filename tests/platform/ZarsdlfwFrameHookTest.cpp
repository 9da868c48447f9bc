// The shell's per-frame hook: drivers such as tests act from it.
#include <SDL.h>

#include <gtest/gtest.h>

#include "ZarsdlfwTestSupport.h"
#include "platform/zarsdlfw.h"

namespace {

int gCalls = 0;

// Pushes a quit request from inside the frame step.
void QuitFromHook() {
    ++gCalls;
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

TEST(ShellFrameHook, RunsBeforeTheEventsSoWhatItPushesCountsInTheSameFrame) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    gCalls = 0;
    zarsdlfw_frame_hook = QuitFromHook;
    // Also when the frame presents nothing (the message pumps).
    const bool goOn = zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, false);
    zarsdlfw_frame_hook = nullptr;
    EXPECT_EQ(gCalls, 1);
    EXPECT_FALSE(goOn) << "the quit pushed by the hook ends this frame";
    EXPECT_EQ(zarsdlfw_quit, 1);

    zarsdlfw_quit = 0;
    EXPECT_TRUE(zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, false)) << "an unset hook is skipped";
    EXPECT_EQ(gCalls, 1);
}

}  // namespace
