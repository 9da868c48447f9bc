// Shader techniques, render targets and textured drawing: every picture of
// the game reaches the GPU through these. A technique is one linked program
// with its blend state and the texture units of its samplers, found by the
// hash of its name. Everything here runs on the main thread with the shell's
// GL context current.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// h = (h + c) * 65599 over the bytes of a name, each taken as signed.
using string_hash_t = uint32_t;

constexpr string_hash_t zarsdlfw_string_hash(std::string_view name) {
    string_hash_t h = 0;
    for (char c : name) h = (h + static_cast<string_hash_t>(static_cast<int32_t>(static_cast<signed char>(c)))) * 65599u;
    return h;
}

// GL enumerants that callers pass through; the values are OpenGL's, so code
// above the platform needs no GL header.
inline constexpr uint32_t ZARSDLFW_VERTEX_SHADER = 0x8B31;
inline constexpr uint32_t ZARSDLFW_FRAGMENT_SHADER = 0x8B30;
inline constexpr uint32_t ZARSDLFW_LINES = 0x0001;
inline constexpr uint32_t ZARSDLFW_LINE_LOOP = 0x0002;
inline constexpr uint32_t ZARSDLFW_TRIANGLES = 0x0004;
inline constexpr uint32_t ZARSDLFW_TRIANGLE_STRIP = 0x0005;
inline constexpr uint32_t ZARSDLFW_SRC_ALPHA = 0x0302;
inline constexpr uint32_t ZARSDLFW_ONE_MINUS_SRC_ALPHA = 0x0303;

// Texture units one technique can hand out.
inline constexpr uint32_t ZARSDLFW_TECH_UNITS = 4;
// The dynamic vertex buffer holds this many two-float vertices at start-up;
// zarsdlfw_draw grows it for longer lists.
inline constexpr int32_t ZARSDLFW_MAX_DRAW_VERTICES = 128;

struct zarsdlfw_tech_t {
    uint32_t program = 0;
    uint8_t blend = 0;
    uint32_t source_factor = ZARSDLFW_SRC_ALPHA;
    uint32_t destination_factor = ZARSDLFW_ONE_MINUS_SRC_ALPHA;
    // Per sampler name: 0 not looked up yet, -1 refused (no such uniform or
    // no unit left), n >= 1 texture unit n - 1.
    std::map<string_hash_t, int32_t> samplers;
    uint32_t sampler_count = 0;
    uint32_t textures[ZARSDLFW_TECH_UNITS] = {};
    uint32_t pending = 0;  // bit i: unit i must be bound before the next draw
    // Four-float uniforms by name hash: location (-1: none) and the value
    // last set, so a draw sends only what changed.
    struct uniform_t {
        int32_t location = -1;
        bool set = false;
        float value[4] = {};
    };
    std::map<string_hash_t, uniform_t> uniforms;
};

// A framebuffer with its colour texture; framebuffer 0 is the window.
struct zarsdlfw_render_target_t {
    uint32_t framebuffer = 0;
    uint32_t texture = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct zarsdlfw_float4 {
    float x, y, z, w;
};

// A texture made by load_texture; all 0 when the file could not be used.
struct zarsdlfw_texture_t {
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
};

extern std::map<string_hash_t, zarsdlfw_tech_t> zarsdlfw_techs;

// The whole file, read with the path unchanged; empty when it cannot be opened.
std::string zarsdlfw_load_text(const char* path);
// "#version 140", the prefix and the source compiled together; 0 on failure (logged).
uint32_t zarsdlfw_create_shader(const std::string& source, const std::string& prefix, uint32_t type);
// Attribute 0 is bound to "sg3d_position0". 0 on failure (logged).
uint32_t zarsdlfw_create_program(const std::string& vertex_source, const std::string& fragment_source,
                                 const std::string& prefix);
// Builds the table of techniques from the files under "shaders/". A file or
// program that fails leaves its technique with program 0 and is logged.
void zarsdlfw_build_techs();

// Makes a technique current; an unknown hash adds a default one (program 0).
zarsdlfw_tech_t* zarsdlfw_set_tech(string_hash_t hash);
void zarsdlfw_set_constant(zarsdlfw_tech_t* tech, const char* name, const zarsdlfw_float4& value);
void zarsdlfw_set_texture(zarsdlfw_tech_t* tech, const char* name, uint32_t texture);
int zarsdlfw_validate_tech(zarsdlfw_tech_t* tech);

// "sg3d_transform" for a w x h rectangle at (x, y) of the bound target:
// scale and offset that take the unit quad there in clip coordinates.
zarsdlfw_float4 zarsdlfw_blit_transform(float x, float y, float w, float h);
// One w x h rectangle at (x, y) in pixels of the bound target, x right and y
// down as presented; texture coordinates start at (u, v) and span (uw, vh).
void zarsdlfw_blit(zarsdlfw_tech_t* tech, float x, float y, float w, float h, float u, float v, float uw, float vh);
// `count` vertices of two floats each, in pixels of the bound target, drawn
// as the GL primitive kind `primitive`. The upload is sized for the call.
void zarsdlfw_draw(zarsdlfw_tech_t* tech, uint32_t primitive, int32_t count, const float* vertices);

// Makes a unit (0-3) active and binds a texture on it, unless it is bound
// there already. Every binding the shell makes goes through here, so draws
// skip those already made.
void zarsdlfw_bind_texture(uint32_t unit, uint32_t texture);
// A new texture name, bound on unit 0 (left active).
uint32_t zarsdlfw_generate_texture();
// Deletes a texture and forgets where it was bound (GL may hand its name out again).
void zarsdlfw_release_texture(uint32_t texture);
// Forgets every GL binding the shell remembers; for a new or lost context.
void zarsdlfw_forget_bindings();

// Copies a width x height rectangle at (sx, sy) of one render target to
// (dx, dy) of another, texel for texel, without shading or blending, in the
// pixel coordinates of zarsdlfw_blit. The source rectangle must lie inside
// its target; what falls outside the destination is dropped. The
// destination is left bound.
void zarsdlfw_copy_rect(const zarsdlfw_render_target_t& source, int32_t sx, int32_t sy,
                        const zarsdlfw_render_target_t& destination, int32_t dx, int32_t dy, int32_t width,
                        int32_t height);

// A texture of 0 makes a new RGB565 texture of width x height.
zarsdlfw_render_target_t zarsdlfw_create_render_target(uint32_t width, uint32_t height, uint32_t texture);
void zarsdlfw_destroy_render_target(const zarsdlfw_render_target_t& target);
void zarsdlfw_set_render_target(const zarsdlfw_render_target_t& target);

// A PNG (through the file layer) as an RGB or RGBA texture.
zarsdlfw_texture_t load_texture(const char* path, bool linear);
// The decoding of load_texture: the pixels of a PNG file's bytes, 3 channels
// for RGB and 4 for every other kind; null, with a report naming `path`,
// when the bytes are not a usable PNG or a side exceeds `limit` (0: none).
// The pixels go back through zarsdlfw_free_picture.
uint8_t* zarsdlfw_decode_png(const uint8_t* bytes, int size, const char* path, int limit, int& width, int& height,
                             int& channels);
void zarsdlfw_free_picture(uint8_t* pixels);

// RGBA bytes of a rectangle of the bound framebuffer, rows bottom-up as GL
// stores them (for a render target, row y is pixel row y of its blits).
std::vector<uint8_t> zarsdlfw_read_pixels(int32_t x, int32_t y, int32_t width, int32_t height);

// 16-bit RGB565 textures of the draw surfaces. Rows are stored in the order
// given, row 0 first, which is blit row 0 of a render target made on it.
// A new texture on unit 0 with zeroed storage, or with the given
// width x height pixels in one upload; filters linear or nearest.
uint32_t zarsdlfw_create_texture_565(uint32_t width, uint32_t height, bool linear,
                                     const uint16_t* pixels = nullptr);
// A new 8-bit RGBA texture on unit 0, filtered nearest, its storage left
// undefined: for drawing into through a render target before any read.
uint32_t zarsdlfw_create_texture_rgba8(uint32_t width, uint32_t height);
// Replaces the whole image (width x height values, rows packed).
void zarsdlfw_upload_texture_565(uint32_t texture, uint32_t width, uint32_t height, const uint16_t* pixels);
// RGB565 values of a rectangle of the bound framebuffer, rows in GL order
// (for a render target, row y is pixel row y of its blits).
void zarsdlfw_read_pixels_565(int32_t x, int32_t y, int32_t width, int32_t height, uint16_t* pixels);
