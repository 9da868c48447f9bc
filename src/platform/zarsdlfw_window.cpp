#include "platform/zarsdlfw_window.h"

// Kept apart from the rest of the shell: Xlib's macros (None, Bool, Status)
// would clash with it.
#include <GL/glx.h>

bool zarsdlfw_real_drawable_size(int* width, int* height) {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0) return false;
    unsigned int w = 0;
    unsigned int h = 0;
    glXQueryDrawable(display, drawable, GLX_WIDTH, &w);
    glXQueryDrawable(display, drawable, GLX_HEIGHT, &h);
    if (w == 0 || h == 0) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}
