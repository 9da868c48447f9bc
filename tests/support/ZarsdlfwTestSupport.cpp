/*
 * Registers a global googletest environment that starts the shell before the first test and stops
 * it after the last, and gives tests helpers to size the window, draw plain colours and read
 * pixels back. The drawing and reading helpers act on whichever target is bound.
 */
#include "ZarsdlfwTestSupport.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ShellStart.h"

const char* const kShellWords[] = {"vardello", "nosmoothmouse", "mousefactor", "2.5"};
// Must match the number of words above, since it ends the range copied in SetUp.
const int kShellWordCount = 4;

namespace {

// The one shell of the program, for all its tests.
class ShellEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(ShellStart::Start("test", VARDELLO_SOURCE_DATA,
                                      std::vector<std::string>(kShellWords, kShellWords + kShellWordCount)))
            << "the shell did not start; GL tests need a display (xvfb-run)";
        zarsdlfw_frames_per_show = kFramesPerShow;
    }
    void TearDown() override { ShellStart::Stop(); }
};

// Registered during static initialisation, so it is in place before the tests run. Googletest owns
// the object and deletes it.
[[maybe_unused]] ::testing::Environment* const gShell = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

}  // namespace

// A failed assertion returns only from this function; the calling test goes on unless it checks
// for the failure.
void UseWindow(int w, int h) {
    SDL_SetWindowFullscreen(zarsdlfw_sdl_window, 0);
    SDL_SetWindowSize(zarsdlfw_sdl_window, w, h);
    zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, true);
    ASSERT_EQ(zarsdlfw_sdl_window_width, w);
    ASSERT_EQ(zarsdlfw_sdl_window_height, h);
}

Rgba PixelAt(int x, int y) {
    const std::vector<uint8_t> bytes = zarsdlfw_read_pixels(x, y, 1, 1);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Turns the row over: in a window 480 high, y = 0 reads row 479.
Rgba WindowPixel(int x, int y) { return PixelAt(x, zarsdlfw_sdl_window_height - 1 - y); }

void FillRect(float x, float y, float w, float h, float r, float g, float b) {
    zarsdlfw_tech_t* fill = zarsdlfw_set_tech(zarsdlfw_string_hash("FILL"));
    zarsdlfw_set_constant(fill, "fillcolor", {r, g, b, 1.0f});
    zarsdlfw_blit(fill, x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f);
}

void FillTarget(const zarsdlfw_render_target_t& target, float r, float g, float b) {
    zarsdlfw_set_render_target(target);
    // The size is read after the binding, so that it is the new target's.
    FillRect(0.0f, 0.0f, static_cast<float>(target_width), static_cast<float>(target_height), r, g, b);
}

::testing::AssertionResult Near(const Rgba& pixel, int r, int g, int b, int tolerance) {
    // Alpha is not compared. With a tolerance of 10, an expected 200 accepts 190 to 210.
    if (std::abs(pixel.r - r) <= tolerance && std::abs(pixel.g - g) <= tolerance && std::abs(pixel.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << pixel << " is not near (" << r << ", " << g << ", " << b << ")";
}
