// The window's size as the display server has it. Without a window manager
// (a bare X server) a full-screen window keeps the size it was made with
// while SDL reports the desktop's; the picture must be laid out for the
// window the player sees.
#pragma once

// The size of the drawable the current GL context draws to, asked of the
// X server; false when GL does not draw through GLX (or has no context).
bool zarsdlfw_real_drawable_size(int* width, int* height);
