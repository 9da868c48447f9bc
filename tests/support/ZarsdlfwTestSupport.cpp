#include "ZarsdlfwTestSupport.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

const char* const kShellWords[] = {"vardello", "nosmoothmouse", "mousefactor", "2.5"};
const int kShellWordCount = 4;

namespace {

std::string gDataHome;

class ShellEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        namespace fs = std::filesystem;
        std::random_device seed;
        gDataHome = (fs::temp_directory_path() / ("vardello-shell-" + std::to_string(seed()))).string();
        fs::create_directories(gDataHome);
        // Keeps the preferences folder out of the user's home.
        setenv("XDG_DATA_HOME", gDataHome.c_str(), 1);
        fs::current_path(VARDELLO_SOURCE_DATA);
        ASSERT_TRUE(zarsdlfw_init(kShellWordCount, const_cast<char**>(kShellWords)))
            << "the shell did not start; GL tests need a display (xvfb-run)";
    }

    void TearDown() override {
        // The GL objects and context go; SDL stays up as the game leaves it,
        // since closing the display unloads Mesa's driver with allocations
        // still in it, which the leak checker would count.
        zarsdlfw_glteardown();
        std::error_code ec;
        std::filesystem::remove_all(gDataHome, ec);
    }
};

[[maybe_unused]] ::testing::Environment* const gShell = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

}  // namespace

const std::string& ShellDataHome() { return gDataHome; }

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

Rgba WindowPixel(int x, int y) { return PixelAt(x, zarsdlfw_sdl_window_height - 1 - y); }

void FillRect(float x, float y, float w, float h, float r, float g, float b) {
    zarsdlfw_tech_t* fill = zarsdlfw_set_tech(zarsdlfw_string_hash("FILL"));
    zarsdlfw_set_constant(fill, "fillcolor", {r, g, b, 1.0f});
    zarsdlfw_blit(fill, x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f);
}

void FillTarget(const zarsdlfw_render_target_t& target, float r, float g, float b) {
    zarsdlfw_set_render_target(target);
    FillRect(0.0f, 0.0f, static_cast<float>(target_width), static_cast<float>(target_height), r, g, b);
}

::testing::AssertionResult Near(const Rgba& pixel, int r, int g, int b, int tolerance) {
    if (std::abs(pixel.r - r) <= tolerance && std::abs(pixel.g - g) <= tolerance && std::abs(pixel.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << pixel << " is not near (" << r << ", " << g << ", " << b << ")";
}
