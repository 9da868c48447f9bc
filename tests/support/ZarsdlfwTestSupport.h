// Shared pieces of the tests that need the shell: the one shell a test
// program starts (ShellStart, in the data folder VARDELLO_SOURCE_DATA names,
// so the shaders are found) and pixel read-back helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_present.h"

struct Rgba {
    uint8_t r, g, b, a;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& p) {
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

// The test shell shows one frame in kFramesPerShow: the tests read what is
// drawn, not the window. A test of the window itself holds this while it
// runs, so that every frame may show.
constexpr uint32_t kFramesPerShow = 8;
class ShowEveryFrame {
public:
    ShowEveryFrame() : mWas(zarsdlfw_frames_per_show) { zarsdlfw_frames_per_show = 1; }
    ~ShowEveryFrame() { zarsdlfw_frames_per_show = mWas; }
    ShowEveryFrame(const ShowEveryFrame&) = delete;
    ShowEveryFrame& operator=(const ShowEveryFrame&) = delete;

private:
    uint32_t mWas;
};

// The words the test shell is started with.
extern const char* const kShellWords[];
extern const int kShellWordCount;

// Makes the window a plain window of w x h and binds it.
void UseWindow(int w, int h);

// Pixel of the bound framebuffer in GL's convention (row 0 at the bottom);
// for a render target that is the pixel of blit coordinates (x, y).
Rgba PixelAt(int x, int y);
// Pixel of the window as seen, (0, 0) top-left. The window must be bound.
Rgba WindowPixel(int x, int y);

// Fills a rectangle of the bound target with FILL.
void FillRect(float x, float y, float w, float h, float r, float g, float b);
// Binds the target and fills it whole.
void FillTarget(const zarsdlfw_render_target_t& target, float r, float g, float b);

// Deletes a texture through the render-target teardown, which deletes both.
inline void DeleteTexture(uint32_t texture) { zarsdlfw_destroy_render_target(zarsdlfw_render_target_t{0, texture, 0, 0}); }

// Each channel within `tolerance` of the expected value (RGB565 targets
// round colours).
::testing::AssertionResult Near(const Rgba& pixel, int r, int g, int b, int tolerance = 10);
