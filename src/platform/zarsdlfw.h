// The platform shell's globals and services shared by the whole program:
// start-up, the window and its OpenGL context, the per-frame event pump and
// letterboxed presentation, and the shell's clock and random source.
// Everything but the clock and random functions runs on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/zarsdlfw_tech.h"

struct SDL_Window;
union SDL_Event;

// The per-user preferences folder, ending in a path separator, or "./".
extern std::string zarsdlfw_pref_path;

std::string& zarsdlfw_get_pref_path();

// Writes one line to the program's log (SDL's logging) at the severity
// named. A file of the preferences folder is named in it by its name inside
// that folder (the folder itself as "."), so a player's pasted log carries
// no home folder; the data folder is the working folder, whose files are
// named from it already.
void zarsdlfw_log_error(const char* text);
void zarsdlfw_log_warning(const char* text);
void zarsdlfw_log_info(const char* text);
// The text as those lines show it, for a name the program shows elsewhere
// as well.
std::string zarsdlfw_log_text(const std::string& text);
// From then on the log holds warnings and errors only, the shell's and
// SDL's own lines too: a program that prints figures of its own (a
// benchmark) shows them without the game's information lines.
void zarsdlfw_log_warnings_only();

// Command-line words after the program name, in order.
extern std::vector<std::string> zarsdlfw_temp_arguments;
// Audio device asked for on the command line; empty for the default one.
extern std::string audio_device_name;
extern std::thread::id zarsdlfw_main_thread_id;

extern SDL_Window* zarsdlfw_sdl_window;
// Drawable size in pixels as SDL last reported it.
extern int32_t zarsdlfw_sdl_window_width;
extern int32_t zarsdlfw_sdl_window_height;
extern void* zarsdlfw_glctx;  // SDL_GLContext
// Set when SDL reports a quit request; stays set.
extern uint8_t zarsdlfw_quit;
extern uint32_t zarsdlfw_vao;
// The unit quad (four vertices, triangle-strip order) and the dynamic
// vertex buffer of zarsdlfw_draw.
extern uint32_t zarsdlfw_vbos[2];
extern uint32_t zarsdlfw_default_framebuffer;
// Framebuffer bound last through the shell; 0 is the window.
extern uint32_t zarsdlfw_last_framebuffer;
// Size of what is bound for drawing: the window or a render target.
extern uint32_t target_width;
extern uint32_t target_height;
extern uint8_t vardello_smooth_mouse;
extern float vardello_mouse_factor;
extern uint8_t forceborderless;
// 0 while the window has lost the input focus.
extern uint8_t active;
// 1 once the window has had the focus: its first focus gain after it opens
// is not a return to the game and pushes no Escape key.
extern uint8_t zarsdlfw_focus_seen;

// Hooks through which the event hook reaches the layers above the platform.
// They register at start-up; each one left unset is skipped.
//  - input: every non-window event once the game runs (the input queue).
//  - focus gained: stop the view's automatic scroll and reset the input
//    translator (the game layer).
//  - in-game menu open: true while the in-game menu is shown (the menus);
//    focus regained then pushes no Escape key.
extern void (*zarsdlfw_input_hook)(const SDL_Event& event);
extern void (*zarsdlfw_focus_gained_hook)();
extern bool (*zarsdlfw_in_game_menu_hook)();
// A per-frame callback for drivers such as tests: called at the start of
// every zarsdlfw_sdl_frame when set.
extern void (*zarsdlfw_frame_hook)();

// Date and time of GetLocalTimeSUBST; milliseconds are always 0.
struct SYSTEMTIME_SUBST {
    uint16_t wYear;
    uint16_t wMonth;      // 1-12
    uint16_t wDayOfWeek;  // 0-6, 0 Sunday
    uint16_t wDay;        // 1-31
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

// Start-up: command-line words, SDL, the preferences folder, the window, the
// OpenGL 3.1 context, GLEW, the fixed GL objects and the techniques.
// Returns false (after logging why) when SDL, the window, the context or
// GLEW cannot be started; nothing of the shell may be used then.
bool zarsdlfw_init(int argc, char** argv);

// Applies the option words ("nosmoothmouse", "mousefactor" n, ...). Returns
// true when the audio device list was asked for.
bool zarsdlfw_apply_words(const std::vector<std::string>& words);

// One frame step: pumps the events, presents `render_target` letterboxed
// (through `tech`, or BLIT of its texture when `tech` is null) when `present`
// is set, swaps, and updates the mixer. False when a quit request arrived.
// Without vertical sync a presenting step first waits out the rest of its
// 1/60 s frame (zarsdlfw_pace.h).
bool zarsdlfw_sdl_frame(const zarsdlfw_render_target_t& render_target, zarsdlfw_tech_t* tech, bool present);

// The presentation part of the frame step, without the swap: draws the
// target letterboxed into the window's back buffer.
void zarsdlfw_present_target(const zarsdlfw_render_target_t& render_target, zarsdlfw_tech_t* tech);

// Viewport of a w x h picture letterboxed into a W x H window.
struct zarsdlfw_viewport_t {
    int32_t x, y, width, height;
};
zarsdlfw_viewport_t zarsdlfw_letterbox(uint32_t window_width, uint32_t window_height, uint32_t width,
                                       uint32_t height);

// The game's hook for every event the frame step does not consume.
void vardello_on_event(const SDL_Event& event);

void zarsdlfw_begin_frame();
void zarsdlfw_toggle_fullscren();
void zarsdlfw_glteardown();
void zarsdlfw_exit();
// Ends the thread SDL keeps for its timers, which nothing here uses, and
// leaves the display and its GL driver loaded (closing them unloads the
// driver with allocations still in it): a program calls it as it ends, so
// that no thread of its own but the main one is left for the leak
// checker's scan at exit.
void zarsdlfw_end_threads();
bool zarsdlfw_is_main_thread();
int zarsdlfw_drain_error();
void abort_mission(const char* text);

// The game's one random source, 0-32767, never seeded.
int vardrand();
// Milliseconds of the steady clock.
int64_t GetTickCountSUBST();
void GetLocalTimeSUBST(SYSTEMTIME_SUBST* record);
// A time that stands still, for a program that must do the same in every
// run (the fuzz targets): while one is set, GetTickCountSUBST answers its
// ticks and GetLocalTimeSUBST its date. Null gives the clocks back.
struct zarsdlfw_still_time_t {
    int64_t ticks;
    SYSTEMTIME_SUBST date;
};
void zarsdlfw_set_still_time(const zarsdlfw_still_time_t* still);
bool zarsdlfw_time_stands_still();
