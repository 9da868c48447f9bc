// The boot menu on a real GL context (Xvfb): what one frame shows on the
// canvas, and how pushed SDL events choose languages and buttons. The
// pictures are plain colours so every rectangle can be read back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "PngWriter.h"
#include "ShellStart.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"
#include "platform/zarsdlfw_pace.h"

// libdbus keeps the connection SDL opens for the window until the process
// ends; that is the library's business. The shell is not shut down at the
// end, as in the game, so the leak report can name it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace fs = std::filesystem;

// One shell for the program, started where the shaders are; the tests
// run in the folder they started in.
class ShellEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const fs::path previous = fs::current_path();
        ASSERT_TRUE(ShellStart::Start("bootmenu")) << "the shell did not start; GL tests need a display (xvfb-run)";
        fs::current_path(previous);
    }
    void TearDown() override { ShellStart::Stop(); }
};

[[maybe_unused]] ::testing::Environment* const gShell = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

struct Rgba {
    int r, g, b;
};

// A pixel of the bound canvas at blit coordinates (x, y).
Rgba PixelAt(int x, int y) {
    const std::vector<uint8_t> bytes = zarsdlfw_read_pixels(x, y, 1, 1);
    return {bytes[0], bytes[1], bytes[2]};
}

// The canvas is RGB565, so colours come back rounded.
::testing::AssertionResult Near(const Rgba& p, int r, int g, int b) {
    if (std::abs(p.r - r) <= 10 && std::abs(p.g - g) <= 10 && std::abs(p.b - b) <= 10)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") is not near (" << r
                                         << ", " << g << ", " << b << ")";
}

// Sizes of the test pictures; the full-game button is 40 narrower than its.
constexpr int kDemoW = 200, kDemoH = 100;
constexpr int kAshenW = 240, kAshenH = 100;
constexpr int kExitW = 100, kExitH = 50;

class BootMenu : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        mPrevious = fs::current_path();
        mRoot = fs::temp_directory_path() / ("vardello-bootmenu-" + std::to_string(seed()));
        fs::create_directories(mRoot);
        fs::current_path(mRoot);
        vardello_boot_mode = 0;
        boot_language = 0;
        boot_demo_language = 0;
    }

    void TearDown() override {
        if (mOpen) zarsdlfw_boot_menu_close(mMenu);
        zarsdlfw_quit = 0;
        vardello_boot_mode = 0;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        fs::current_path(mPrevious);
        std::error_code ec;
        fs::remove_all(mRoot, ec);
    }

    static void Write(const std::string& name, const PngImage& image) {
        std::string error;
        ASSERT_TRUE(WritePng("bootmenu/" + name, image, &error)) << error;
    }

    // Blue background, red/green demo, yellow/cyan full game, magenta/white
    // exit, black flags, a white frame ring and a white 10 x 10 cursor.
    void WritePictures() {
        Write("background.png", SolidPng(1920, 1080, 0, 0, 255));
        Write("demo_unselected.png", SolidPng(kDemoW, kDemoH, 255, 0, 0));
        Write("demo_selected.png", SolidPng(kDemoW, kDemoH, 0, 255, 0));
        Write("ashen_unselected.png", SolidPng(kAshenW, kAshenH, 255, 255, 0));
        Write("ashen_selected.png", SolidPng(kAshenW, kAshenH, 0, 255, 255));
        Write("exit_unselected.png", SolidPng(kExitW, kExitH, 255, 0, 255));
        Write("exit_selected.png", SolidPng(kExitW, kExitH, 255, 255, 255));
        for (const char* flag : {"unglish48.png", "french48.png", "german48.png", "spanish48.png", "italian48.png",
                                 "russian48.png"})
            Write(flag, SolidPng(56, 48, 0, 0, 0));
        PngImage frame = SolidPng(56, 48, 255, 255, 255);
        for (int y = 4; y < 44; ++y)
            for (int x = 4; x < 52; ++x) frame.pixels[(y * 56 + x) * 4 + 3] = 0;
        Write("frame48.png", frame);
        // Keyed green all round a white middle.
        PngImage cursor = SolidPng(50, 50, 0, 248, 0);
        for (int y = 20; y < 30; ++y)
            for (int x = 20; x < 30; ++x) cursor.pixels[(y * 50 + x) * 4] = cursor.pixels[(y * 50 + x) * 4 + 2] = 255;
        Write("cursor.png", cursor);
    }

    void Open() {
        zarsdlfw_boot_menu_open(mMenu);
        mOpen = true;
    }

    // Draws one frame and leaves the canvas bound for reading.
    void Draw() {
        zarsdlfw_boot_menu_draw(mMenu);
    }

    static void PushMotion(int dx, int dy) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        SDL_PushEvent(&event);
    }

    static void PushRelease(uint8_t button = SDL_BUTTON_LEFT) {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONUP;
        event.button.button = button;
        SDL_PushEvent(&event);
    }

    // Moves the cursor by pushed motion, clicks, and runs the two frames that
    // pump the events and then apply the click.
    void ClickAt(int x, int y) {
        PushMotion(x - boot_cursor_x, y - boot_cursor_y);
        PushRelease();
        ASSERT_TRUE(zarsdlfw_boot_menu_step(mMenu));
        ASSERT_EQ(boot_cursor_x, x);
        ASSERT_EQ(boot_cursor_y, y);
        ASSERT_TRUE(zarsdlfw_boot_menu_step(mMenu));
    }

    fs::path mRoot, mPrevious;
    zarsdlfw_boot_menu_t mMenu{};
    bool mOpen = false;
};

TEST_F(BootMenu, FrameShowsBackgroundButtonsSelectedFlagsAndCursor) {
    WritePictures();
    Open();
    EXPECT_EQ(mMenu.target.width, 1920u);
    EXPECT_EQ(mMenu.target.height, 1080u);
    EXPECT_EQ(boot_cursor_x, 960);
    EXPECT_EQ(boot_cursor_y, 270);
    boot_demo_language = 1;
    boot_language = 2;
    Draw();

    EXPECT_TRUE(Near(PixelAt(10, 10), 0, 0, 255)) << "background";
    EXPECT_TRUE(Near(PixelAt(1900, 1070), 0, 0, 255)) << "background";

    // Unselected buttons, with their edges: the full-game one is 40 narrower.
    EXPECT_TRUE(Near(PixelAt(176, 164), 255, 0, 0)) << "demo top-left";
    EXPECT_TRUE(Near(PixelAt(176 + kDemoW - 1, 164 + kDemoH - 1), 255, 0, 0)) << "demo bottom-right";
    EXPECT_TRUE(Near(PixelAt(175, 200), 0, 0, 255)) << "left of demo";
    EXPECT_TRUE(Near(PixelAt(176 + kDemoW, 200), 0, 0, 255)) << "right of demo";
    EXPECT_TRUE(Near(PixelAt(350, 370), 255, 255, 0)) << "full game";
    EXPECT_TRUE(Near(PixelAt(350 + kAshenW - 41, 420), 255, 255, 0)) << "full game, last column";
    EXPECT_TRUE(Near(PixelAt(350 + kAshenW - 40, 420), 0, 0, 255)) << "right of full game";
    EXPECT_TRUE(Near(PixelAt(506 + 50, 956 + 25), 255, 0, 255)) << "exit";

    // The frame rings the selected flags only.
    EXPECT_TRUE(Near(PixelAt(846 + 1, 230 + 1), 255, 255, 255)) << "demo flag 1 framed";
    EXPECT_TRUE(Near(PixelAt(846 + 28, 230 + 24), 0, 0, 0)) << "demo flag 1 inside";
    EXPECT_TRUE(Near(PixelAt(790 + 1, 230 + 1), 0, 0, 0)) << "demo flag 0 unframed";
    EXPECT_TRUE(Near(PixelAt(228 + 1, 478 + 1), 255, 255, 255)) << "game flag 2 framed";
    EXPECT_TRUE(Near(PixelAt(284 + 54, 526 + 46), 0, 0, 0)) << "game flag 5 unframed";

    // The cursor's middle is drawn; its keyed green lets the background through.
    EXPECT_TRUE(Near(PixelAt(960, 270), 255, 255, 255)) << "cursor";
    EXPECT_TRUE(Near(PixelAt(940, 250), 0, 0, 255)) << "keyed cursor border";

    // Under the cursor a button shows its selected picture.
    boot_cursor_x = 176 + kDemoW;
    boot_cursor_y = 164 + kDemoH;
    Draw();
    EXPECT_TRUE(Near(PixelAt(200, 180), 0, 255, 0)) << "demo selected at its inclusive corner";
    EXPECT_EQ(vardello_boot_mode, 0) << "no click, no choice";
}

int64_t gNow = 0;
int64_t FakeNow() { return gNow; }
void FakeSleepUntil(int64_t micros) { gNow = std::max(gNow, micros); }

// Left alone, the menu is drawn for both buffers and then only waits: its
// frames still come 60 a second and pump the events (Alt+Enter included).
// A move draws it again.
TEST_F(BootMenu, AMenuLeftAloneStopsDrawingButKeepsItsPace) {
    WritePictures();
    Open();
    gNow = 1000000;
    const zarsdlfw_clock_t fake{FakeNow, FakeSleepUntil};
    zarsdlfw_set_clock(&fake);
    // The first frames: drawn, and again for the window's own events.
    const uint64_t opened = zarsdlfw_presented_frames;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(zarsdlfw_boot_menu_step(mMenu));
    const uint64_t first = zarsdlfw_presented_frames;
    EXPECT_GE(first, opened + 2);
    EXPECT_LE(first, opened + 6);
    const int64_t start = gNow;
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(zarsdlfw_boot_menu_step(mMenu));
    EXPECT_EQ(zarsdlfw_presented_frames, first) << "nothing changed, nothing drawn";
    EXPECT_GE(gNow - start, 59 * ZARSDLFW_FRAME_MICROS) << "a second of frames";
    PushMotion(10, 0);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(zarsdlfw_boot_menu_step(mMenu));
    EXPECT_EQ(boot_cursor_x, 970) << "the events were pumped";
    EXPECT_EQ(zarsdlfw_presented_frames, first + 2) << "the moved cursor drawn for both buffers";

    // Left alone again, Left Alt + Return still switches full screen.
    const auto fullscreen = [] { return (SDL_GetWindowFlags(zarsdlfw_sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; };
    const bool before = fullscreen();
    SDL_Event key{};
    key.type = SDL_KEYUP;
    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    key.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&key);
    ASSERT_TRUE(zarsdlfw_boot_menu_step(mMenu));
    EXPECT_EQ(zarsdlfw_presented_frames, first + 2) << "the key arrived in a frame that presents nothing";
    EXPECT_NE(fullscreen(), before);
    if (fullscreen() != before) SDL_SetWindowFullscreen(zarsdlfw_sdl_window, before ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    zarsdlfw_set_clock(nullptr);
}

TEST_F(BootMenu, ClicksChooseFlagsAndTheExitButtonEndsTheMenu) {
    WritePictures();
    Open();
    ClickAt(846 + 56, 278 + 48);  // demo flag 3, bottom-right edge
    EXPECT_EQ(boot_demo_language, 3);
    ClickAt(228, 526 + 48);  // game flag 4, bottom-left edge
    EXPECT_EQ(boot_language, 4);
    EXPECT_EQ(vardello_boot_mode, 0);

    // Motion is clamped to the canvas; any button's release counts.
    PushMotion(-5000, -5000);
    ASSERT_TRUE(zarsdlfw_boot_menu_step(mMenu));
    EXPECT_EQ(boot_cursor_x, 0);
    EXPECT_EQ(boot_cursor_y, 0);
    PushMotion(5000, 5000);
    PushRelease(SDL_BUTTON_RIGHT);
    ASSERT_TRUE(zarsdlfw_boot_menu_step(mMenu));
    EXPECT_EQ(boot_cursor_x, 1919);
    EXPECT_EQ(boot_cursor_y, 1079);
    ASSERT_TRUE(zarsdlfw_boot_menu_step(mMenu));
    EXPECT_EQ(vardello_boot_mode, 0) << "a click on nothing chooses nothing";

    ClickAt(506 + kExitW, 956 + kExitH);  // exit, bottom-right edge
    EXPECT_EQ(vardello_boot_mode, 5);
    EXPECT_EQ(boot_language, 4) << "languages are kept";
    EXPECT_EQ(boot_demo_language, 3);
}

TEST_F(BootMenu, EditionButtonsSetTheirModes) {
    WritePictures();
    struct Case {
        int x, y, mode;
    };
    const Case cases[] = {
        {176, 164, 2},                         // demo
        {350 + kAshenW - 40, 370 + kAshenH, 1},  // full game, right edge of its narrower rectangle
    };
    for (const Case& c : cases) {
        Open();
        ClickAt(c.x, c.y);
        EXPECT_EQ(vardello_boot_mode, c.mode);
        zarsdlfw_boot_menu_close(mMenu);
        mOpen = false;
    }
    // One column further right is outside the full-game button.
    Open();
    ClickAt(350 + kAshenW - 39, 400);
    EXPECT_EQ(vardello_boot_mode, 0);
}

TEST_F(BootMenu, ClosingTheWindowEndsTheMenuWithoutAChoice) {
    WritePictures();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    zarsdlfw_boot_menu();
    EXPECT_EQ(zarsdlfw_quit, 1);
    EXPECT_EQ(vardello_boot_mode, 0);
}

TEST_F(BootMenu, MissingPicturesDrawNothingAndLeaveAPointButton) {
    Open();  // no bootmenu folder at all
    EXPECT_EQ(mMenu.demo[0].texture, 0u);
    EXPECT_EQ(mMenu.demo[0].width, 0);
    Draw();
    EXPECT_EQ(vardello_boot_mode, 0);
    ClickAt(176, 164);  // the demo button shrank to its corner point
    EXPECT_EQ(vardello_boot_mode, 2);
}

}  // namespace
