// The shell's boot decision: which edition starts and in which language,
// the remembered language file, the boot menu and the start-up sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/zarsdlfw_tech.h"

// Edition to start: 0 none chosen yet, 1 full game, 2 demo, 3 add-on,
// 5 leave without starting. While it is 0 the event hook feeds the boot menu.
extern int32_t vardello_boot_mode;
// Indices into vardello_languages: 0-5 for the full game, 0-3 for the demo.
extern uint8_t boot_language;
extern uint8_t boot_demo_language;
// Language code of each boot index: English, French, German, Spanish,
// Italian, Russian.
extern int32_t vardello_languages[6];
// First byte of "language.dat".
inline constexpr uint8_t language_version = 1;
// Boot-menu cursor on the 1920 x 1080 canvas, moved by the event hook.
extern int32_t boot_cursor_x;
extern int32_t boot_cursor_y;
// A mouse button was released since the last menu frame.
extern uint8_t boot_clicked;
// The window changed (shown, exposed, resized): the menu is drawn again.
extern uint8_t boot_redraw;

inline constexpr int32_t zarsdlfw_boot_canvas_width = 1920;
inline constexpr int32_t zarsdlfw_boot_canvas_height = 1080;

// The language code in force for the chosen edition; 1 (English) otherwise.
int32_t zarsdlfw_get_language();
// Always English; kept for callers that ask the system's language.
int32_t zarsdlfw_detect_language();

// The edition named by the boot words "demo" (2) and "ashen" (1); the last
// such word wins, 0 when there is none.
int32_t zarsdlfw_boot_mode_from_words(const std::vector<std::string>& words);

// Reads "language.dat" from the preferences folder into boot_language and
// boot_demo_language; a missing, short, wrong-version or out-of-range file
// gives English for both.
void zarsdlfw_read_language_file();
// Writes "language.dat" through a temporary file and a rename, so a crash
// never leaves a half-written file. Returns false (and logs) on failure.
bool zarsdlfw_write_language_file();
// Writes "language.dat" when either language differs from the one in force
// before the menu. Returns true when the file was written.
bool zarsdlfw_save_language_if_changed(uint8_t language_before, uint8_t demo_language_before);

// A boot-menu rectangle on the canvas. Hits include all four edges.
struct zarsdlfw_boot_rect_t {
    int32_t x, y, w, h;
};
bool zarsdlfw_boot_inside(const zarsdlfw_boot_rect_t& rect, int32_t x, int32_t y);
// Rectangles of the three buttons, from the sizes of their unselected pictures.
zarsdlfw_boot_rect_t zarsdlfw_boot_demo_button(int32_t width, int32_t height);
zarsdlfw_boot_rect_t zarsdlfw_boot_ashen_button(int32_t width, int32_t height);
zarsdlfw_boot_rect_t zarsdlfw_boot_exit_button(int32_t width, int32_t height);
// Flag rectangles: demo languages 0-3 and full-game languages 0-5.
zarsdlfw_boot_rect_t zarsdlfw_boot_demo_flag(int index);
zarsdlfw_boot_rect_t zarsdlfw_boot_game_flag(int index);

// The boot menu's pictures and its canvas.
struct zarsdlfw_boot_menu_t {
    zarsdlfw_texture_t cursor, background, frame;
    zarsdlfw_texture_t demo[2], ashen[2], exit[2];  // unselected, selected
    zarsdlfw_texture_t flags[6];                    // in boot-index order
    zarsdlfw_render_target_t target;
};

// Loads the fifteen pictures from "bootmenu/", creates the canvas, puts the
// cursor at (960, 270) and clears the click and the mode.
void zarsdlfw_boot_menu_open(zarsdlfw_boot_menu_t& menu);
// Draws one menu frame into the canvas and applies a pending click.
void zarsdlfw_boot_menu_draw(const zarsdlfw_boot_menu_t& menu);
// One whole frame: draw, forget the click, present, pump events and update
// the mixer. A menu left alone is not drawn again: its frames pump the
// events and wait 1/60 s. False when a quit request arrived.
bool zarsdlfw_boot_menu_step(const zarsdlfw_boot_menu_t& menu);
// Deletes the canvas and the pictures.
void zarsdlfw_boot_menu_close(zarsdlfw_boot_menu_t& menu);
// Runs the menu until a button is chosen or the window is closed.
void zarsdlfw_boot_menu();

// Starts "data/sounds/fx_1023.wav"; the sound and its channel free
// themselves when it has played. A missing sound plays nothing.
void zarsdlfw_play_startup_sound();
