// Presenting only what a player would see change. A level or menu left
// alone draws the same picture 25 times a second; the letterboxed, filtered
// blit to the window is the dearest part of a frame on a software driver,
// and a window not swapped keeps showing the last picture.
#pragma once

#include <cstdint>

#include "platform/zarsdlfw_tech.h"

// Set by every window event (shown, exposed, moved, resized, focus): the
// window may have lost what it showed, so the next frame presents whatever
// its picture.
extern uint8_t zarsdlfw_window_damaged;
// Frames that zarsdlfw_sdl_frame_if_changed left unpresented, since start-up.
extern uint64_t zarsdlfw_skipped_presents;
// zarsdlfw_sdl_frame_if_changed shows at most one frame in this many; the
// others stay in their texture only. 1 for the game. A program that reads
// what is drawn, never the window (the test programs that play), raises
// it: on a software driver the window's blit and swap cost more than the
// drawing.
extern uint32_t zarsdlfw_frames_per_show;

// The frame step of zarsdlfw_sdl_frame for `render_target`'s texture through
// BLIT, presenting only when the texture's pixels, its size or the window
// differ from the last frame this presented, or the window was damaged;
// and, but for a damaged window, a forgotten picture or another present
// since, only one frame in zarsdlfw_frames_per_show.
// An unpresented frame pumps the events, updates the mixer and waits out the
// rest of its 1/60 s frame, as a presenting one does. False when a quit
// request arrived.
bool zarsdlfw_sdl_frame_if_changed(const zarsdlfw_render_target_t& render_target);

// The frame step of a presenting loop whose picture is already shown: pumps
// the events as a presenting step does (Alt+Enter toggles full screen) and
// updates the mixer, without presenting or pacing. False when a quit
// request arrived.
bool zarsdlfw_sdl_frame_unpresented();

// Pumps the events as a frame step does (Alt+Enter toggles full screen),
// without the frame hook: for a loop that watches the pointer between its
// frames. False when a quit request arrived.
bool zarsdlfw_pump_events();

// Presents `render_target`'s texture through BLIT at once: no events
// pumped, no frame hook, no pacing wait, and the 60 Hz pace of the frame
// steps left as it was (the caller paces these). A frame step after it
// presents whatever its picture.
void zarsdlfw_present_again(const zarsdlfw_render_target_t& render_target);

// Forgets the last presented picture: the next frame presents.
void zarsdlfw_forget_presented();
