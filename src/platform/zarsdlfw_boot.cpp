/*
 * Settles which edition runs and in which language, by command-line word or by a mouse-driven
 * menu, and plays the start-up sound. The choice lives in shared globals: the boot mode plus two
 * indices into the language table, which are kept between runs in a three-byte file. The menu has
 * to be opened before it is stepped and closed afterwards. Each step compares the current state
 * with the one last shown, and drawing is also where a click takes effect: the rectangle that
 * places a picture tests the cursor too. Pictures are laid out on a fixed-size canvas that the
 * frame step then fits to the window.
 */
#include "platform/zarsdlfw_boot.h"

#include <GL/glew.h>
#include <SDL.h>

#include <string>

#include "platform/RFILE.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_pace.h"
#include "platform/zarsdlfw_present.h"

// 0 means undecided and keeps the menu running; 1 is the full game, 2 the demo, 5 the menu's exit
// button.
int32_t vardello_boot_mode = 0;
// An index into vardello_languages, not a language code; the same holds for the demo's index
// below.
uint8_t boot_language = 0;
uint8_t boot_demo_language = 0;
// Language codes in the order of the menu's flags, so index 3 gives code 6. The demo uses the
// first four entries; reordering the table changes what an already saved index means.
int32_t vardello_languages[6] = {1, 2, 3, 6, 4, 5};
int32_t boot_cursor_x = 0;
int32_t boot_cursor_y = 0;
uint8_t boot_clicked = 0;
uint8_t boot_redraw = 1;

namespace {

constexpr int kGameLanguages = 6;
constexpr int kDemoLanguages = 4;
constexpr int32_t kEnglish = 1;

const char kLanguageFile[] = "language.dat";

void LogLanguageFile(const std::string& path, const char* problem) {
    zarsdlfw_log_warning(("Language file \"" + path + "\": " + problem).c_str());
}

// A file cut short, in the form of the engine's reports of a read that ran
// out: "FILE, RECORD, offset N: K bytes wanted, M left".
void LogLanguageFileCut(const std::string& path, int left) {
    const std::string line = path + ", language choice, offset 0: 3 bytes wanted, " + std::to_string(left) + " left";
    zarsdlfw_log_warning(line.c_str());
}

// Both indices fall back to the first language whose code is English.
void FallBackToEnglish() {
    // Index 0 stands in case the table holds no English. With the present table the loop matches
    // at once and leaves both at 0.
    boot_language = 0;
    boot_demo_language = 0;
    for (int i = 0; i < kGameLanguages; ++i) {
        if (vardello_languages[i] != kEnglish) continue;
        boot_language = static_cast<uint8_t>(i);
        if (i < kDemoLanguages) boot_demo_language = static_cast<uint8_t>(i);
        break;
    }
}

}  // namespace

// Returns a language code, not an index. The range checks matter because the indices are plain
// globals and briefly hold their count as an "unset" mark while the file is read. In mode 1, index
// 3 gives 6; modes 0 and 5 give English.
int32_t zarsdlfw_get_language() {
    if (vardello_boot_mode == 2) return boot_demo_language < kDemoLanguages ? vardello_languages[boot_demo_language] : kEnglish;
    if (vardello_boot_mode == 1) return boot_language < kGameLanguages ? vardello_languages[boot_language] : kEnglish;
    return kEnglish;
}

int32_t zarsdlfw_detect_language() { return kEnglish; }

// Words must match exactly, and the last match wins: "demo ashen" gives 1. Without a match the
// result is 0, undecided.
int32_t zarsdlfw_boot_mode_from_words(const std::vector<std::string>& words) {
    int32_t mode = 0;
    for (const std::string& word : words) {
        if (word == "demo") mode = 2;
        if (word == "ashen") mode = 1;
    }
    return mode;
}

void zarsdlfw_read_language_file() {
    // Out-of-range values mark both indices as unset, so a missing file, a wrong version and a
    // short read all reach the fallback at the end.
    boot_language = kGameLanguages;
    boot_demo_language = kDemoLanguages;
    const std::string path = zarsdlfw_pref_path + kLanguageFile;
    if (RFILE_handle_t* file = RFILE_open_from_file(path.c_str(), "rb")) {
        // Taken only whole: a short file must not leave one index half-read.
        uint8_t bytes[3] = {};
        const int got = RFILE_read(bytes, 1, 3, file);
        RFILE_close(file);
        // The version is judged before the length, so a one-byte file of another version is
        // reported as such, while an empty file counts as cut short with 0 bytes left.
        if (got >= 1 && bytes[0] != language_version) {
            LogLanguageFile(path, "unknown version, using English");
        } else if (got < 3) {
            LogLanguageFileCut(path, got < 0 ? 0 : got);
        } else {
            boot_language = bytes[1];
            boot_demo_language = bytes[2];
            if (boot_language >= kGameLanguages || boot_demo_language >= kDemoLanguages)
                LogLanguageFile(path, "language index out of range, using English");
        }
    }
    // One bad index resets both: a game index of 5 stored with a demo index of 4 loses the 5 as
    // well.
    if (boot_language >= kGameLanguages || boot_demo_language >= kDemoLanguages) FallBackToEnglish();
}

bool zarsdlfw_write_language_file() {
    const std::string path = zarsdlfw_pref_path + kLanguageFile;
    // Same byte order as the reader expects: version, game index, demo index.
    const uint8_t bytes[3] = {language_version, boot_language, boot_demo_language};
    const bool written =
        RFILE_write_replacing(path.c_str(), [&](RFILE_handle_t* file) { return RFILE_write(bytes, 1, 3, file) == 3; });
    if (!written) LogLanguageFile(path, "cannot be written, the choice is not remembered");
    return written;
}

// A demo language chosen on its own is remembered too.
bool zarsdlfw_save_language_if_changed(uint8_t language_before, uint8_t demo_language_before) {
    // False means either that nothing changed or that the write failed; the failure is told apart
    // by its log line alone.
    if (boot_language == language_before && boot_demo_language == demo_language_before) return false;
    return zarsdlfw_write_language_file();
}

// Both edges count as inside: a flag at x 790 and 56 wide takes 790 through 846, the column where
// its right-hand neighbour begins.
bool zarsdlfw_boot_inside(const zarsdlfw_boot_rect_t& rect, int32_t x, int32_t y) {
    return rect.x <= x && x <= rect.x + rect.w && rect.y <= y && y <= rect.y + rect.h;
}

zarsdlfw_boot_rect_t zarsdlfw_boot_demo_button(int32_t width, int32_t height) { return {176, 164, width, height}; }

// The full-game button is 40 pixels narrower than its picture.
zarsdlfw_boot_rect_t zarsdlfw_boot_ashen_button(int32_t width, int32_t height) { return {350, 370, width - 40, height}; }

zarsdlfw_boot_rect_t zarsdlfw_boot_exit_button(int32_t width, int32_t height) { return {506, 956, width, height}; }

// Flags fill two columns row by row, in canvas pixels: index 3 lands at 846, 278.
zarsdlfw_boot_rect_t zarsdlfw_boot_demo_flag(int index) {
    return {790 + 56 * (index % 2), 230 + 48 * (index / 2), 56, 48};
}

// The same grid with three rows for the six game languages: index 5 lands at 284, 526.
zarsdlfw_boot_rect_t zarsdlfw_boot_game_flag(int index) {
    return {228 + 56 * (index % 2), 430 + 48 * (index / 2), 56, 48};
}

namespace {

constexpr string_hash_t kBlit = zarsdlfw_string_hash("BLIT");
constexpr string_hash_t kAlphaBlit = zarsdlfw_string_hash("ALPHABLIT");
constexpr string_hash_t kColorKey = zarsdlfw_string_hash("COLORKEY");
constexpr zarsdlfw_float4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

zarsdlfw_texture_t LoadPicture(const char* path, bool linear) {
    zarsdlfw_texture_t texture = load_texture(path, linear);
    // The menu still runs without it; say which picture is missing.
    if (texture.texture == 0)
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Boot menu: picture \"%s\" is missing or unreadable", path);
    return texture;
}

// Stretches the whole picture over the rectangle; the technique passed must be the one just set.
void DrawPicture(zarsdlfw_tech_t* tech, const zarsdlfw_texture_t& picture, const zarsdlfw_boot_rect_t& rect) {
    zarsdlfw_set_texture(tech, "TEXTURE_RGB", picture.texture);
    zarsdlfw_blit(tech, static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.w),
                  static_cast<float>(rect.h), 0.0f, 0.0f, 1.0f, 1.0f);
}

// A button shows its selected picture under the cursor; a click there
// chooses the edition.
void DrawButton(zarsdlfw_tech_t* tech, const zarsdlfw_texture_t (&pictures)[2], const zarsdlfw_boot_rect_t& rect,
                int32_t mode) {
    const bool inside = zarsdlfw_boot_inside(rect, boot_cursor_x, boot_cursor_y);
    DrawPicture(tech, pictures[inside ? 1 : 0], rect);
    if (inside && boot_clicked) vardello_boot_mode = mode;
}

void DrawFlags(zarsdlfw_tech_t* tech, const zarsdlfw_boot_menu_t& menu, int count,
               zarsdlfw_boot_rect_t (*rectOf)(int), uint8_t& selected) {
    for (int i = 0; i < count; ++i) {
        const zarsdlfw_boot_rect_t rect = rectOf(i);
        DrawPicture(tech, menu.flags[i], rect);
        // The frame is drawn before the click below is applied, so a newly chosen flag gets its
        // frame on the next draw.
        if (i == selected) DrawPicture(tech, menu.frame, rect);
        if (boot_clicked && zarsdlfw_boot_inside(rect, boot_cursor_x, boot_cursor_y)) selected = static_cast<uint8_t>(i);
    }
}

// Owns the clean-up of the start-up sound. The sound is fetched through the channel, so it has to
// be released before the channel is.
void StartupSoundEnded(RMIX_channel_t* channel, void*) {
    RMIX_sound_release(RMIX_channel_get_sound(channel));
    RMIX_channel_release(channel);
}

}  // namespace

void zarsdlfw_boot_menu_open(zarsdlfw_boot_menu_t& menu) {
    // The globals outlive a menu, so a leftover click is dropped and a first draw is forced.
    boot_cursor_x = 960;
    boot_cursor_y = 270;
    boot_clicked = 0;
    boot_redraw = 1;
    menu.cursor = LoadPicture("bootmenu/cursor.png", false);
    menu.background = LoadPicture("bootmenu/background.png", true);
    menu.frame = LoadPicture("bootmenu/frame48.png", true);
    menu.demo[0] = LoadPicture("bootmenu/demo_unselected.png", true);
    menu.demo[1] = LoadPicture("bootmenu/demo_selected.png", true);
    menu.ashen[0] = LoadPicture("bootmenu/ashen_unselected.png", true);
    menu.ashen[1] = LoadPicture("bootmenu/ashen_selected.png", true);
    menu.exit[0] = LoadPicture("bootmenu/exit_unselected.png", true);
    menu.exit[1] = LoadPicture("bootmenu/exit_selected.png", true);
    // The order must follow vardello_languages, since a flag's position becomes the stored index.
    static const char* const flags[6] = {"bootmenu/unglish48.png", "bootmenu/french48.png",  "bootmenu/german48.png",
                                         "bootmenu/spanish48.png", "bootmenu/italian48.png", "bootmenu/russian48.png"};
    for (int i = 0; i < 6; ++i) menu.flags[i] = LoadPicture(flags[i], true);
    // Without this reset a mode left from before would end the menu loop before its first step.
    vardello_boot_mode = 0;
    menu.target = zarsdlfw_create_render_target(zarsdlfw_boot_canvas_width, zarsdlfw_boot_canvas_height, 0);
}

void zarsdlfw_boot_menu_draw(const zarsdlfw_boot_menu_t& menu) {
    zarsdlfw_set_render_target(menu.target);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    zarsdlfw_tech_t* tech = zarsdlfw_set_tech(kBlit);
    zarsdlfw_set_constant(tech, "constant_color", kWhite);
    DrawPicture(tech, menu.background, {0, 0, zarsdlfw_boot_canvas_width, zarsdlfw_boot_canvas_height});

    tech = zarsdlfw_set_tech(kAlphaBlit);
    zarsdlfw_set_constant(tech, "constant_color", kWhite);
    // The last argument is the boot mode a click stores.
    DrawButton(tech, menu.demo, zarsdlfw_boot_demo_button(menu.demo[0].width, menu.demo[0].height), 2);
    DrawButton(tech, menu.ashen, zarsdlfw_boot_ashen_button(menu.ashen[0].width, menu.ashen[0].height), 1);
    DrawButton(tech, menu.exit, zarsdlfw_boot_exit_button(menu.exit[0].width, menu.exit[0].height), 5);

    tech = zarsdlfw_set_tech(kAlphaBlit);
    zarsdlfw_set_constant(tech, "constant_color", kWhite);
    DrawFlags(tech, menu, 4, zarsdlfw_boot_demo_flag, boot_demo_language);
    DrawFlags(tech, menu, 6, zarsdlfw_boot_game_flag, boot_language);

    // Drawn last so that the cursor lies over everything else.
    tech = zarsdlfw_set_tech(kColorKey);
    zarsdlfw_set_constant(tech, "constant_color", kWhite);
    zarsdlfw_set_constant(tech, "colorkey_rgb", {0.0f, 248.0f / 255.0f, 0.0f, 0.5f});
    zarsdlfw_set_constant(tech, "alphakey_rgb", {0.0f, 0.0f, 248.0f / 255.0f, 0.5f});
    // Centres the 50-pixel picture on the cursor: at 960, 270 its corner is 935, 245.
    DrawPicture(tech, menu.cursor, {boot_cursor_x - 25, boot_cursor_y - 25, 50, 50});
}

namespace {

// What the boot menu's picture depends on.
struct BootLook {
    int32_t cursor_x, cursor_y, window_width, window_height;
    uint8_t language, demo_language;
    // Compares all fields, so a new one counts as soon as CurrentLook fills it in, in declaration
    // order.
    bool operator==(const BootLook&) const = default;
};

BootLook CurrentLook() {
    return {boot_cursor_x, boot_cursor_y, zarsdlfw_sdl_window_width, zarsdlfw_sdl_window_height, boot_language,
            boot_demo_language};
}

}  // namespace

bool zarsdlfw_boot_menu_step(const zarsdlfw_boot_menu_t& menu) {
    // Left alone the menu does not change: it is drawn and presented again
    // only for a new look (twice, for both buffers), a click or a window
    // event; meanwhile a frame just pumps the events and waits out 1/60 s.
    static BootLook shown{};
    static int presents_left = 0;
    const BootLook look = CurrentLook();
    // A single cursor move sets 2, this step and the next draw, and the third finds 0 and idles. A
    // click that picks another language changes the look after it was taken, so the next step
    // starts again at 2.
    if (boot_redraw || boot_clicked || !(look == shown)) presents_left = 2;
    // Cleared before the events are pumped, so a request raised during this step is still there
    // for the next.
    boot_redraw = 0;
    shown = look;
    if (presents_left == 0) {
        // Pumped as a presenting frame is, so Alt+Enter still switches.
        const bool going_on = zarsdlfw_sdl_frame_unpresented();
        zarsdlfw_rest_frame();
        return going_on;
    }
    --presents_left;
    zarsdlfw_boot_menu_draw(menu);
    // Dropped after the draw has acted on it but before the frame pumps events: a click arriving
    // there waits for the next draw, and none is applied twice.
    boot_clicked = 0;
    return zarsdlfw_sdl_frame(menu.target, nullptr, true);
}

void zarsdlfw_boot_menu_close(zarsdlfw_boot_menu_t& menu) {
    zarsdlfw_destroy_render_target(menu.target);
    // Handles are emptied once released, so the closed menu keeps no stale ones. A picture added
    // to the menu must join the list below to be released.
    menu.target = {};
    zarsdlfw_texture_t* pictures[] = {&menu.cursor,   &menu.background, &menu.frame,    &menu.demo[0],
                                      &menu.demo[1],  &menu.ashen[0],   &menu.ashen[1], &menu.exit[0],
                                      &menu.exit[1]};
    for (zarsdlfw_texture_t* picture : pictures) {
        zarsdlfw_release_texture(picture->texture);
        *picture = {};
    }
    for (zarsdlfw_texture_t& flag : menu.flags) {
        zarsdlfw_release_texture(flag.texture);
        flag = {};
    }
}

// Blocks until a mode is chosen or a quit is requested. After a quit the mode may still be 0, and
// the exit button leaves 5, so a caller has to tell these from a real edition.
void zarsdlfw_boot_menu() {
    zarsdlfw_boot_menu_t menu;
    zarsdlfw_boot_menu_open(menu);
    SDL_Log("Showing the boot menu");
    while (!zarsdlfw_quit && vardello_boot_mode == 0) zarsdlfw_boot_menu_step(menu);
    zarsdlfw_boot_menu_close(menu);
}

void zarsdlfw_play_startup_sound() {
    static const char kPath[] = "data/sounds/fx_1023.wav";
    RMIX_sound_t* sound = RMIX_sound_create_from_file(kPath);
    if (sound == nullptr) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Start-up sound \"%s\" is missing or not a 16-bit WAV file", kPath);
        return;
    }
    RMIX_channel_t* channel = RMIX_channel_create(sound);
    if (channel == nullptr) {
        // No channel will ever release it.
        RMIX_sound_release(sound);
        return;
    }
    // From here the callback owns both sound and channel and releases them when playback ends.
    RMIX_channel_set_callback(channel, RMIX_CALLBACK_END, StartupSoundEnded, 0, nullptr);
    // The frame step updates the mixer too; this call does so at once, without waiting for a first
    // frame.
    RMIX_update();
}
