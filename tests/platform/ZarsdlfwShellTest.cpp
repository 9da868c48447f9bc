// The shell's start-up, frame step, presentation and event hook.
#include <GL/glew.h>
#include <SDL.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "ShellStart.h"
#include "ZarsdlfwTestSupport.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"

namespace {

// Restores the globals a test changes, so tests run in any order in one process.
class ShellTest : public ::testing::Test {
protected:
    // Pumping first moves what the system still holds into SDL's queue, so the flush also drops
    // that. Without both steps, events left by start-up or by an earlier test would be counted by
    // CountQueued or handled by the first frame step.
    void SetUp() override {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        mBootMode = vardello_boot_mode;
    }
    // The hooks must go back to null because the tests set lambdas that write to their own
    // statics. The quit flag and the queue need it too: the quit test ends with the flag at 1 and
    // a user event still queued.
    void TearDown() override {
        vardello_boot_mode = mBootMode;
        zarsdlfw_input_hook = nullptr;
        zarsdlfw_focus_gained_hook = nullptr;
        zarsdlfw_in_game_menu_hook = nullptr;
        active = 1;
        zarsdlfw_quit = 0;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Peeks without removing, so a test can count the same events again. The type serves as both
    // ends of the range, events not yet pumped are not seen, and the answer stops at 16.
    static int CountQueued(Uint32 type) {
        SDL_Event events[16];
        return SDL_PeepEvents(events, 16, SDL_PEEKEVENT, type, type);
    }

    int32_t mBootMode = 0;
};

// SDL copies the event into its queue, so the caller may change and push the same variable again.
// A result of 0 means an event filter dropped it. The ASSERT leaves only this helper, and the
// calling test goes on.
void PushEvent(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

// The rest of the event is zeroed, so the window ID is 0 and only the kind tells these events
// apart.
SDL_Event WindowEvent(Uint8 kind) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    return event;
}

// Nothing here starts the shell: the test reads the state that start-up left in the globals, so
// tests that change the mouse settings have to put them back.
TEST_F(ShellTest, StartUpOpensTheWindowAndBuildsEveryTechnique) {
    ASSERT_NE(zarsdlfw_sdl_window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(zarsdlfw_sdl_window), "Vardello: Ashes of the Pass");
    EXPECT_NE(SDL_GetWindowFlags(zarsdlfw_sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    EXPECT_GT(zarsdlfw_sdl_window_width, 0);
    EXPECT_EQ(target_width, static_cast<uint32_t>(zarsdlfw_sdl_window_width));
    EXPECT_EQ(zarsdlfw_last_framebuffer, 0u);
    EXPECT_TRUE(zarsdlfw_is_main_thread());

    // The start-up words and their effect are checked together: "nosmoothmouse" stands alone and
    // clears the flag, while "mousefactor" takes the word after it, 2.5.
    EXPECT_EQ(zarsdlfw_temp_arguments, (std::vector<std::string>{"nosmoothmouse", "mousefactor", "2.5"}));
    EXPECT_EQ(vardello_smooth_mouse, 0);
    EXPECT_FLOAT_EQ(vardello_mouse_factor, 2.5f);
    // The path ends in a slash, so a file name can be appended as it is.
    EXPECT_EQ(zarsdlfw_pref_path, ShellStart::Scratch().string() + "/Zarhollow/Vardello/");

    struct Expected {
        const char* name;
        bool blend;
    } techs[] = {
        {"OPAQUE", true},   {"COLORKEY", true},           {"ALPHARED", true}, {"ALPHARED-COLORKEY", true},
        {"ALPHABLUE", true}, {"ALPHABLUE-COLORKEY", true}, {"FILL", false},   {"BLIT", false},
        {"ALPHABLIT", true}, {"POLY", true},               {"VIDEO", false},  {"KEYFREE", true},
        {"ALPHARED-KEYFREE", true}, {"ALPHABLUE-KEYFREE", true}, {"KEYFREE-SOLID", false},
        {"COLORKEY-SOLID", false},
        {"BLIT-UNTINTED", false},
        {"PACK-ALPHARED", false}, {"PACK-ALPHABLUE", false}, {"PACK-ALPHARED-COLORKEY", false},
        {"PACK-ALPHABLUE-COLORKEY", false}, {"ALPHAPACKED-PLAIN", true}, {"ALPHAPACKED-KEYFREE", true},
        {"ALPHAPACKED-COLORKEY", true},
    };
    // The equal count together with the lookups below makes the match exact: a technique added to
    // the shell without a row here fails on the count, and a missing one fails on its lookup.
    EXPECT_EQ(zarsdlfw_techs.size(), std::size(techs));
    for (const Expected& e : techs) {
        auto found = zarsdlfw_techs.find(zarsdlfw_string_hash(e.name));
        // Has to be an ASSERT, since the next lines dereference the iterator.
        ASSERT_NE(found, zarsdlfw_techs.end()) << e.name;
        EXPECT_NE(found->second.program, 0u) << e.name << " did not compile or link";
        EXPECT_EQ(found->second.blend, e.blend ? 1 : 0) << e.name;
    }
}

// The rows show the rules for words. An option counts in all lower or all upper case, but not in
// mixed case. A value that is not a number gives 0, and an option without its value changes
// nothing. Quotes are dropped wherever they stand. "AUDIODEVICE" takes the next word even when
// that is an option, so "nosmoothmouse" becomes the device and smoothing stays 1.
TEST(ShellWords, OptionWordsSetTheirGlobals) {
    struct Case {
        std::vector<std::string> words;
        uint8_t smooth;
        float factor;
        uint8_t borderless;
        const char* device;
        bool list;
    } cases[] = {
        {{"nosmoothmouse"}, 0, 7.0f, 0, "", false},
        {{"NOSMOOTHMOUSE"}, 0, 7.0f, 0, "", false},
        {{"NoSmoothMouse", "demo"}, 1, 7.0f, 0, "", false},
        {{"mousefactor", "1.5"}, 1, 1.5f, 0, "", false},
        {{"MOUSEFACTOR", "fast"}, 1, 0.0f, 0, "", false},
        {{"mousefactor"}, 1, 7.0f, 0, "", false},
        {{"audiodevice", "\"USB \"Audio\""}, 1, 7.0f, 0, "USB Audio", false},
        {{"AUDIODEVICE", "nosmoothmouse"}, 1, 7.0f, 0, "nosmoothmouse", false},
        {{"audiodevice"}, 1, 7.0f, 0, "", false},
        {{"forceborderless", "audiodevicelist"}, 1, 7.0f, 1, "", true},
        {{"AUDIODEVICELIST"}, 1, 7.0f, 0, "", true},
    };
    const uint8_t smooth = vardello_smooth_mouse;
    const float factor = vardello_mouse_factor;
    for (const Case& c : cases) {
        // These starting values differ from what the words would set, so a global left alone can
        // be told from one that was written: 7 appears in no row's words, and smoothing starts at
        // 1 because the option clears it.
        vardello_smooth_mouse = 1;
        vardello_mouse_factor = 7.0f;
        forceborderless = 0;
        audio_device_name.clear();
        // The request for a device list comes back as the result, while the other options land in
        // globals.
        const bool list = zarsdlfw_apply_words(c.words);
        const std::string label = c.words[0];
        EXPECT_EQ(vardello_smooth_mouse, c.smooth) << label;
        EXPECT_FLOAT_EQ(vardello_mouse_factor, c.factor) << label;
        EXPECT_EQ(forceborderless, c.borderless) << label;
        EXPECT_EQ(audio_device_name, c.device) << label;
        EXPECT_EQ(list, c.list) << label;
    }
    // This test has no fixture to clean up after it, and the start-up test expects the mouse
    // settings that the start-up words gave.
    vardello_smooth_mouse = smooth;
    vardello_mouse_factor = factor;
    forceborderless = 0;
    audio_device_name.clear();
}

// The side that fits tightly keeps the window's size and the other is scaled. For 1280 x 1024 the
// height is 1280 * 1080 / 1920 = 720, and the bar is (1024 - 720) / 2 = 152. The bar is taken from
// the size already truncated: in the 2000 x 500 window the width 888.9 becomes 888 and the bar
// 556, where the unrounded width would give 555.
TEST(ShellLetterbox, KeepsTheAspectWithCentredBars) {
    struct Case {
        uint32_t W, H, w, h;
        zarsdlfw_viewport_t view;
    } cases[] = {
        {1280, 1024, 1920, 1080, {0, 152, 1280, 720}},  // tall window: bars top and bottom
        {2000, 500, 1920, 1080, {556, 0, 888, 500}},    // wide window: bars left and right
        {1920, 1080, 1920, 1080, {0, 0, 1920, 1080}},
        {1920, 1080, 1024, 768, {240, 0, 1440, 1080}},
        {1001, 1000, 640, 480, {0, 125, 1001, 750}},  // sizes and halves truncate
        {800, 600, 0, 0, {0, 0, 800, 600}},           // no size: the whole window
    };
    for (const Case& c : cases) {
        const zarsdlfw_viewport_t v = zarsdlfw_letterbox(c.W, c.H, c.w, c.h);
        EXPECT_EQ(v.x, c.view.x) << c.W << "x" << c.H << " from " << c.w << "x" << c.h;
        EXPECT_EQ(v.y, c.view.y) << c.W << "x" << c.H << " from " << c.w << "x" << c.h;
        EXPECT_EQ(v.width, c.view.width) << c.W << "x" << c.H << " from " << c.w << "x" << c.h;
        EXPECT_EQ(v.height, c.view.height) << c.W << "x" << c.H << " from " << c.w << "x" << c.h;
    }
}

// A 1920x1080 canvas, red above and green below, presented in windows of
// other aspects: black bars on the right sides and the canvas upright.
TEST_F(ShellTest, PresentsACanvasLetterboxedAndUpright) {
    // The two halves differ in colour so that a picture shown upside down fails, which a single
    // colour would not reveal.
    zarsdlfw_render_target_t canvas = zarsdlfw_create_render_target(1920, 1080, 0);
    zarsdlfw_set_render_target(canvas);
    FillRect(0, 0, 1920, 540, 1, 0, 0);
    FillRect(0, 540, 1920, 540, 0, 1, 0);

    // Windowed: without a window manager a fullscreen window keeps its first
    // size while SDL reports the screen's.
    struct Window {
        // One window is taller than the canvas's shape and one is wider, so each branch of the bar
        // checks below runs once.
        int w, h;
    } windows[] = {{600, 800}, {1000, 300}};
    for (const Window& window : windows) {
        UseWindow(window.w, window.h);
        // The size is read back from the shell, and all positions below follow from it, not from
        // the size asked for.
        const int W = zarsdlfw_sdl_window_width;
        const int H = zarsdlfw_sdl_window_height;
        const zarsdlfw_viewport_t view = zarsdlfw_letterbox(W, H, 1920, 1080);
        SCOPED_TRACE(testing::Message() << "window " << W << "x" << H);
        // Without a bar the checks below would look for black pixels outside the window, at left -
        // 1 for instance.
        ASSERT_TRUE(view.x > 0 || view.y > 0) << "the window has the canvas's aspect";

        // Binding the canvas again makes the framebuffer check below mean something: the present
        // itself must have switched to the window.
        zarsdlfw_set_render_target(canvas);
        zarsdlfw_present_target(canvas, nullptr);
        EXPECT_EQ(zarsdlfw_last_framebuffer, 0u);
        // The viewport counts from the bottom; on screen the picture spans
        // rows top .. bottom - 1.
        const int top = H - view.y - view.height;
        // For a 600 x 800 window the view has y 231 and height 337, so top is 232 and bottom 569.
        // Both bottom and right lie one past the picture, which is why the bar checks read exactly
        // there and the canvas checks read 3 before.
        const int bottom = H - view.y;
        const int left = view.x;
        const int right = view.x + view.width;
        const int cx = W / 2;
        const int cy = H / 2;
        EXPECT_TRUE(Near(WindowPixel(left + 2, top + 2), 255, 0, 0)) << "top of the canvas";
        EXPECT_TRUE(Near(WindowPixel(right - 3, bottom - 3), 0, 255, 0)) << "bottom of the canvas";
        if (view.y > 0) {
            EXPECT_TRUE(Near(WindowPixel(cx, top - 1), 0, 0, 0)) << "bar above";
            EXPECT_TRUE(Near(WindowPixel(cx, bottom), 0, 0, 0)) << "bar below";
            EXPECT_TRUE(Near(WindowPixel(0, top + 1), 255, 0, 0)) << "canvas spans the width";
            EXPECT_TRUE(Near(WindowPixel(W - 1, top + 1), 255, 0, 0)) << "canvas spans the width";
        } else {
            EXPECT_TRUE(Near(WindowPixel(left - 1, cy), 0, 0, 0)) << "bar on the left";
            EXPECT_TRUE(Near(WindowPixel(right, cy), 0, 0, 0)) << "bar on the right";
            EXPECT_TRUE(Near(WindowPixel(left + 1, 0), 255, 0, 0)) << "canvas spans the height";
            EXPECT_TRUE(Near(WindowPixel(left + 1, H - 1), 0, 255, 0)) << "canvas spans the height";
        }

        // The full frame step presents, then leaves the window bound, the target size back at the
        // window's and the picture cleared. The centre pixel lay inside the canvas before, so
        // black there can only come from the clear.
        EXPECT_TRUE(zarsdlfw_sdl_frame(canvas, nullptr, true));
        EXPECT_EQ(zarsdlfw_last_framebuffer, 0u);
        EXPECT_EQ(target_width, static_cast<uint32_t>(W));
        EXPECT_TRUE(Near(WindowPixel(cx, cy), 0, 0, 0)) << "cleared after the swap";
    }
    zarsdlfw_destroy_render_target(canvas);
}

// A target of the window's size is presented texel for pixel (sampled at
// the nearest texel for speed), and its texture keeps its own filtering.
TEST_F(ShellTest, PresentsATargetOfTheWindowsSizeTexelForPixel) {
    UseWindow(64, 48);
    std::vector<uint16_t> checks(64 * 48);
    // Pure red and pure green in 565 form alternate from texel to texel. Blending neighbours or
    // sampling half a texel off would mix the two, and a picture flipped top to bottom would swap
    // them everywhere, because row y would show row 47 - y, which has the other parity.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) checks[y * 64 + x] = (x + y) % 2 != 0 ? 0xF800 : 0x07E0;
    const uint32_t texture = zarsdlfw_create_texture_565(64, 48, true);
    zarsdlfw_upload_texture_565(texture, 64, 48, checks.data());
    zarsdlfw_render_target_t target = zarsdlfw_create_render_target(64, 48, texture);
    zarsdlfw_present_target(target, nullptr);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool red = checks[y * 64 + x] == 0xF800;
            // An ASSERT, so a wrong picture reports its first bad pixel and not up to 3072 of
            // them.
            ASSERT_TRUE(Near(WindowPixel(x, y), red ? 255 : 0, red ? 0 : 255, 0)) << x << ", " << y;
        }
    // glGetTexParameteriv reads the texture that is bound, so this one has to be bound before
    // asking for its filters.
    zarsdlfw_bind_texture(0, texture);
    GLint filters[2] = {};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filters[0]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filters[1]);
    EXPECT_EQ(filters[0], GL_LINEAR);
    EXPECT_EQ(filters[1], GL_LINEAR);
    zarsdlfw_destroy_render_target(target);
}

TEST_F(ShellTest, PresentingATargetWithoutTextureOrTechniqueDrawsNothing) {
    UseWindow(640, 480);
    // Blue is neither the clear colour nor a bar's, so finding it afterwards shows that the
    // present neither drew nor cleared.
    FillRect(0, 0, static_cast<float>(target_width), static_cast<float>(target_height), 0, 0, 1);
    zarsdlfw_present_target(zarsdlfw_render_target_t{0, 0, 1920, 1080}, nullptr);
    EXPECT_TRUE(Near(WindowPixel(zarsdlfw_sdl_window_width / 2, zarsdlfw_sdl_window_height / 2), 0, 0, 255));
    // A technique with a target of no size fills the window rather than dividing by zero.
    zarsdlfw_tech_t* fill = zarsdlfw_set_tech(zarsdlfw_string_hash("FILL"));
    zarsdlfw_set_constant(fill, "fillcolor", {1, 1, 0, 1});
    zarsdlfw_present_target(zarsdlfw_render_target_t{}, fill);
    // A pixel near the corner would still be blue if the fill had been letterboxed. A size of 0 x
    // 0 gets the whole window, as in the last row of the letterbox test.
    EXPECT_TRUE(Near(WindowPixel(1, 1), 255, 255, 0));
    EXPECT_TRUE(zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, true));
}

TEST_F(ShellTest, LeftAltReturnTogglesFullscreenOnlyWhenPresenting) {
    // Static because a lambda used as a plain function pointer cannot capture. It is set to 0
    // separately, since a static keeps its value when the test is run again in the same process.
    static int keyups;
    keyups = 0;
    // Outside the boot menu, so that key events are handed to the input hook and can be counted.
    vardello_boot_mode = 1;
    zarsdlfw_input_hook = [](const SDL_Event& e) { keyups += e.type == SDL_KEYUP; };
    struct Case {
        Uint16 mod;
        bool present;
        bool toggles;
    } cases[] = {{KMOD_LALT, true, true}, {KMOD_RALT, true, false}, {KMOD_LALT, false, false}, {KMOD_NONE, true, false}};
    const zarsdlfw_render_target_t none{};
    int expected_keyups = 0;
    for (const Case& c : cases) {
        // The desktop fullscreen flag is made of more than one bit, so the masked value is
        // compared with 0 to get a plain yes or no.
        const bool before = (SDL_GetWindowFlags(zarsdlfw_sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_Event key;
        SDL_zero(key);
        key.type = SDL_KEYUP;
        key.key.keysym.scancode = SDL_SCANCODE_RETURN;
        // The modifier travels in the event, so no Alt key has to be held down on the keyboard.
        key.key.keysym.mod = c.mod;
        PushEvent(key);
        EXPECT_TRUE(zarsdlfw_sdl_frame(none, nullptr, c.present));
        const bool after = (SDL_GetWindowFlags(zarsdlfw_sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        EXPECT_EQ(after != before, c.toggles) << "mod " << c.mod << " present " << c.present;
        EXPECT_EQ(keyups, ++expected_keyups) << "the key still reaches the game";
        // Undoes the toggle, so the next case starts from the same window mode.
        if (after != before) SDL_SetWindowFullscreen(zarsdlfw_sdl_window, before ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    zarsdlfw_begin_frame();
}

// The quit is queued ahead of a user event. The frame step must stop at the quit, leaving the
// second event where it was and not passing it to the hook.
TEST_F(ShellTest, QuitStopsTheFrameAndLeavesLaterEventsQueued) {
    static int seen;
    seen = 0;
    // The boot menu keeps events from the hook anyway, so only in game mode does a count of 0 show
    // that the event was not handled.
    vardello_boot_mode = 1;
    zarsdlfw_input_hook = [](const SDL_Event&) { ++seen; };
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_QUIT;
    PushEvent(event);
    event.type = SDL_USEREVENT;
    PushEvent(event);
    EXPECT_FALSE(zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, true));
    EXPECT_EQ(zarsdlfw_quit, 1);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(CountQueued(SDL_USEREVENT), 1);
}

// The events are handed straight to the handler, without the queue or a frame step, so each result
// comes from one event alone.
TEST_F(ShellTest, BootMenuMovesTheCursorWithinTheCanvasAndSeesClicks) {
    vardello_boot_mode = 0;
    static int passed;
    passed = 0;
    zarsdlfw_input_hook = [](const SDL_Event&) { ++passed; };
    struct Case {
        int32_t x, y, dx, dy, ex, ey;
    } moves[] = {
        {960, 270, 10, -20, 970, 250},
        {960, 270, 5000, -5000, 1919, 0},
        {10, 10, -3000, 3000, 0, 1079},
    };
    // Motion is relative and the sum is held to 0..1919 and 0..1079: 960 + 10 gives 970 and 270 -
    // 20 gives 250, while 960 + 5000 stops at 1919 and 270 - 5000 at 0.
    for (const Case& m : moves) {
        boot_cursor_x = m.x;
        boot_cursor_y = m.y;
        SDL_Event motion;
        SDL_zero(motion);
        motion.type = SDL_MOUSEMOTION;
        motion.motion.xrel = m.dx;
        motion.motion.yrel = m.dy;
        vardello_on_event(motion);
        EXPECT_EQ(boot_cursor_x, m.ex);
        EXPECT_EQ(boot_cursor_y, m.ey);
    }

    boot_clicked = 0;
    SDL_Event button;
    SDL_zero(button);
    button.type = SDL_MOUSEBUTTONUP;
    // The right button is used on purpose: its release counts as a click in the menu too.
    button.button.button = SDL_BUTTON_RIGHT;
    vardello_on_event(button);
    EXPECT_EQ(boot_clicked, 1);

    // Window events and keys are dropped; focus does not touch `active`.
    vardello_on_event(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(active, 1);
    SDL_Event key;
    SDL_zero(key);
    key.type = SDL_KEYDOWN;
    vardello_on_event(key);
    // Counts from the start of the test, so it also covers the motions, the button and the window
    // event above.
    EXPECT_EQ(passed, 0);
    EXPECT_EQ(CountQueued(SDL_KEYDOWN), 0);
    // The fixture does not restore this one, so a later reader of the flag would otherwise see a
    // click.
    boot_clicked = 0;
}

TEST_F(ShellTest, GameEventsGoToTheInputAndFocusFollowsTheWindow) {
    vardello_boot_mode = 1;
    // The hooks write to one list, so the checks can see both which hook ran and in what order.
    static std::vector<std::string> calls;
    calls.clear();
    zarsdlfw_input_hook = [](const SDL_Event& e) { calls.push_back("input " + std::to_string(e.type)); };
    zarsdlfw_focus_gained_hook = [] { calls.push_back("focus"); };

    SDL_Event key;
    SDL_zero(key);
    key.type = SDL_KEYDOWN;
    vardello_on_event(key);
    vardello_on_event(WindowEvent(SDL_WINDOWEVENT_RESIZED));
    // Comparing the whole list shows that the key arrived once and that the resize did not reach
    // the input.
    EXPECT_EQ(calls, std::vector<std::string>{"input " + std::to_string(SDL_KEYDOWN)});

    // The focus the window takes when it opens pushes nothing.
    zarsdlfw_focus_seen = 0;
    // Set to 0 first, so that the 1 below must come from the focus event.
    active = 0;
    vardello_on_event(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(active, 1);
    EXPECT_EQ(calls.back(), "focus");
    EXPECT_EQ(CountQueued(SDL_KEYDOWN) + CountQueued(SDL_KEYUP), 0) << "no Escape for the first focus gain";

    vardello_on_event(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(active, 0);
    EXPECT_EQ(CountQueued(SDL_KEYDOWN), 0);

    // This gain follows an earlier one, so it does push the Escape pair that the first one left
    // out.
    vardello_on_event(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(active, 1);
    EXPECT_EQ(calls.back(), "focus");
    SDL_Event pushed[4];
    // Takes the events out of the queue, so the count at the end of the test starts from none.
    // There is room for four, so an extra event would show up as a wrong count, and the ASSERT
    // keeps the loop below from reading entries that were not filled.
    ASSERT_EQ(SDL_PeepEvents(pushed, 4, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP), 2) << "Escape down and up";
    EXPECT_EQ(pushed[0].type, static_cast<Uint32>(SDL_KEYDOWN));
    EXPECT_EQ(pushed[1].type, static_cast<Uint32>(SDL_KEYUP));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pushed[i].key.keysym.scancode, SDL_SCANCODE_ESCAPE);
        EXPECT_EQ(pushed[i].key.keysym.sym, 0);
        // The state is 0 for the key down as well, where SDL's own events carry 1, and the key
        // symbol is 0. A reader of these events has to go by type and scancode.
        EXPECT_EQ(pushed[i].key.state, 0);
    }

    // With the in-game menu open nothing is pushed.
    zarsdlfw_in_game_menu_hook = [] { return true; };
    // Back to 0, so the check also shows that an open menu holds back only the Escape and not the
    // return to active.
    active = 0;
    vardello_on_event(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(active, 1);
    EXPECT_EQ(CountQueued(SDL_KEYDOWN) + CountQueued(SDL_KEYUP), 0);
}

// A benchmark's log: warnings and errors go where the lines went before,
// information (the game's, the shell's and SDL's own) nowhere; asked twice,
// the same.
TEST(ShellLog, WarningsOnlyLeavesTheInformationLinesOut) {
    // Has to exist before the first line is logged, since the final check expects that one too.
    LogCapture log;
    zarsdlfw_log_info("information");
    zarsdlfw_log_warnings_only();
    zarsdlfw_log_warnings_only();
    zarsdlfw_log_info("the game's information");
    // SDL_Log writes at information level, so it must be left out although it does not pass
    // through the shell's own log functions.
    SDL_Log("the shell's information");
    zarsdlfw_log_warning("a warning");
    zarsdlfw_log_error("an error");
    // The first line was logged before the switch and stays. The warning and the error appear once
    // each, in order, so the second call neither doubled nor lost them.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"information", "a warning", "an error"}));
}

}  // namespace
