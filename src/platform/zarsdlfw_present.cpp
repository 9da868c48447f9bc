#include "platform/zarsdlfw_present.h"

#include <GL/glew.h>

#include <cstring>
#include <vector>

#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_pace.h"

uint8_t zarsdlfw_window_damaged = 1;
uint64_t zarsdlfw_skipped_presents = 0;
uint32_t zarsdlfw_frames_per_show = 1;

namespace {

// What the window shows since the last present of
// zarsdlfw_sdl_frame_if_changed.
struct Shown {
    bool valid = false;
    uint32_t texture = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t window_width = 0;
    int32_t window_height = 0;
    uint64_t frame = 0;  // zarsdlfw_presented_frames after that present: any other present since shows another picture
    std::vector<uint16_t> pixels;
    std::vector<uint16_t> scratch;  // this frame's picture, read for the comparison
};
Shown gShown;
uint32_t gUnshownFrames = 0;  // since the last frame that could show

// An unpresented frame step: events, mixer, pace.
bool Unpresented() {
    ++zarsdlfw_skipped_presents;
    const bool going_on = zarsdlfw_sdl_frame_unpresented();
    zarsdlfw_rest_frame();
    return going_on;
}

// Reads the texture's picture into the scratch copy and tells whether the
// window already shows it. A real GPU's read waits for the frame's drawing,
// which the present waits for anyway.
bool AlreadyShown(const zarsdlfw_render_target_t& target) {
    const size_t count = static_cast<size_t>(target.width) * target.height;
    gShown.scratch.resize(count);
    if (count == 0) return false;
    zarsdlfw_bind_texture(0, target.texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, gShown.scratch.data());
    return gShown.valid && zarsdlfw_window_damaged == 0 && gShown.frame == zarsdlfw_presented_frames &&
           gShown.texture == target.texture &&
           gShown.width == target.width && gShown.height == target.height &&
           gShown.window_width == zarsdlfw_sdl_window_width && gShown.window_height == zarsdlfw_sdl_window_height &&
           std::memcmp(gShown.pixels.data(), gShown.scratch.data(), count * sizeof(uint16_t)) == 0;
}

}  // namespace

bool zarsdlfw_sdl_frame_if_changed(const zarsdlfw_render_target_t& target) {
    if (target.texture == 0) return zarsdlfw_sdl_frame(target, nullptr, true);
    // Left before the read-back: reading the texture costs as much again.
    // A window that may have lost its picture, a picture forgotten, or a
    // window showing another present's picture shows at once, as every
    // frame does with one frame per show.
    if (gShown.valid && zarsdlfw_window_damaged == 0 && gShown.frame == zarsdlfw_presented_frames &&
        ++gUnshownFrames < zarsdlfw_frames_per_show)
        return Unpresented();
    gUnshownFrames = 0;
    if (AlreadyShown(target)) return Unpresented();
    // What is read now is what the window will show; window events pumped
    // by this step damage it again.
    gShown.pixels.swap(gShown.scratch);
    gShown.valid = true;
    gShown.texture = target.texture;
    gShown.width = target.width;
    gShown.height = target.height;
    gShown.window_width = zarsdlfw_sdl_window_width;
    gShown.window_height = zarsdlfw_sdl_window_height;
    zarsdlfw_window_damaged = 0;
    const bool going_on = zarsdlfw_sdl_frame(target, nullptr, true);
    gShown.frame = zarsdlfw_presented_frames;
    return going_on;
}

void zarsdlfw_forget_presented() { gShown.valid = false; }
