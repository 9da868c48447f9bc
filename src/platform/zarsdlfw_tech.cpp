/*
 * Builds the shader programs of a technique table and draws rectangles and vertex lists with them,
 * next to the textures and render targets they need. A draw expects zarsdlfw_set_render_target
 * first, because the transforms use the size it stores, then zarsdlfw_set_tech, then constants and
 * textures. Constants go to the current program at once, while textures are only noted and get
 * bound by the draw itself. gBound mirrors the GL state and zarsdlfw_last_framebuffer the
 * framebuffer, so a GL call that bypasses these functions leaves the record out of step and later
 * calls may be skipped wrongly.
 */
#include "platform/zarsdlfw_tech.h"

#include <GL/glew.h>
#include <SDL.h>

// Only PNG is ever decoded (zarsdlfw_decode_png checks the signature first):
// the other decoders would only lengthen the build.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <cstring>
#include <vector>

#include "platform/RFILE.h"
#include "platform/zarsdlfw.h"

// The header spells out GL's values as plain numbers; these checks stop the build if one of them
// differs from the GL header, since the values are passed to GL unconverted.
static_assert(ZARSDLFW_VERTEX_SHADER == GL_VERTEX_SHADER && ZARSDLFW_FRAGMENT_SHADER == GL_FRAGMENT_SHADER);
static_assert(ZARSDLFW_LINES == GL_LINES && ZARSDLFW_LINE_LOOP == GL_LINE_LOOP && ZARSDLFW_TRIANGLES == GL_TRIANGLES &&
              ZARSDLFW_TRIANGLE_STRIP == GL_TRIANGLE_STRIP);
static_assert(ZARSDLFW_SRC_ALPHA == GL_SRC_ALPHA && ZARSDLFW_ONE_MINUS_SRC_ALPHA == GL_ONE_MINUS_SRC_ALPHA);

// Keyed by the hash of the technique's name. A std::map never moves its nodes, so a pointer from
// zarsdlfw_set_tech stays valid while other techniques are added.
std::map<string_hash_t, zarsdlfw_tech_t> zarsdlfw_techs;

namespace {

constexpr const char* kVertexShader = "shaders/blit_vertex.txt";

// One row of the table below. Several rows share a fragment file and differ only in the prefix or
// in blending, so one source gives many programs.
struct TechSpec {
    const char* name;
    const char* fragment;
    // Inserted between the #version line and the shader text of both stages. Each #define ends its
    // own line, because the source is joined on directly after it.
    const char* prefix;
    bool blend;
};

// The order matters only for the log; every technique uses the one vertex shader.
const TechSpec kTechs[] = {
    {"OPAQUE", "shaders/vardello_fragment.txt", "", true},
    {"COLORKEY", "shaders/vardello_fragment.txt", "#define COLORKEY 1\r\n", true},
    {"ALPHARED", "shaders/vardello_fragment.txt", "#define ALPHA 1\r\n#define ALPHARED 1\r\n", true},
    {"ALPHARED-COLORKEY", "shaders/vardello_fragment.txt",
     "#define ALPHA 1\r\n#define ALPHARED 1\r\n#define COLORKEY 1\r\n", true},
    {"ALPHABLUE", "shaders/vardello_fragment.txt", "#define ALPHA 1\r\n#define ALPHABLUE 1\r\n", true},
    {"ALPHABLUE-COLORKEY", "shaders/vardello_fragment.txt",
     "#define ALPHA 1\r\n#define ALPHABLUE 1\r\n#define COLORKEY 1\r\n", true},
    // The blits of pictures that hold no texel of the keys in use.
    {"KEYFREE", "shaders/vardello_fragment.txt", "#define KEYFREE 1\r\n", true},
    {"ALPHARED-KEYFREE", "shaders/vardello_fragment.txt", "#define ALPHA 1\r\n#define ALPHARED 1\r\n#define KEYFREE 1\r\n",
     true},
    {"ALPHABLUE-KEYFREE", "shaders/vardello_fragment.txt",
     "#define ALPHA 1\r\n#define ALPHABLUE 1\r\n#define KEYFREE 1\r\n", true},
    {"FILL", "shaders/fill_fragment.txt", "", false},
    {"BLIT", "shaders/blit_fragment.txt", "", false},
    {"ALPHABLIT", "shaders/blit_fragment.txt", "", true},
    {"POLY", "shaders/fill_fragment.txt", "", true},
    {"VIDEO", "shaders/video_fragment.txt", "", false},
    // Blits at full opacity with no shadow key: blending would give each
    // texel back unchanged, and a software renderer pays for reading the
    // destination. Without blending, the colour key is the only test.
    {"KEYFREE-SOLID", "shaders/vardello_fragment.txt", "#define KEYFREE 1\r\n", false},
    {"COLORKEY-SOLID", "shaders/vardello_fragment.txt", "#define COLORKEY 1\r\n#define KEYFREE 1\r\n", false},
    // The frame's present: BLIT with a white constant, without the product.
    {"BLIT-UNTINTED", "shaders/blit_fragment.txt", "#define UNTINTED 1\r\n", false},
    // Alpha blits through one texture holding the picture and its alpha
    // surface's channel (drawn by PACK-*, the colour key folded into its
    // alpha by the -COLORKEY ones): one fetch per fragment in place of two.
    // No alpha key: only the colour key is ever tested.
    {"PACK-ALPHARED", "shaders/vardello_fragment.txt", "#define PACK 1\r\n#define ALPHA 1\r\n#define ALPHARED 1\r\n",
     false},
    {"PACK-ALPHABLUE", "shaders/vardello_fragment.txt",
     "#define PACK 1\r\n#define ALPHA 1\r\n#define ALPHABLUE 1\r\n", false},
    {"PACK-ALPHARED-COLORKEY", "shaders/vardello_fragment.txt",
     "#define PACK 1\r\n#define ALPHA 1\r\n#define ALPHARED 1\r\n#define COLORKEY 1\r\n", false},
    {"PACK-ALPHABLUE-COLORKEY", "shaders/vardello_fragment.txt",
     "#define PACK 1\r\n#define ALPHA 1\r\n#define ALPHABLUE 1\r\n#define COLORKEY 1\r\n", false},
    {"ALPHAPACKED-PLAIN", "shaders/vardello_fragment.txt", "#define ALPHA 1\r\n#define PACKED 1\r\n#define PLAIN 1\r\n",
     true},
    {"ALPHAPACKED-KEYFREE", "shaders/vardello_fragment.txt",
     "#define ALPHA 1\r\n#define PACKED 1\r\n#define KEYFREE 1\r\n", true},
    {"ALPHAPACKED-COLORKEY", "shaders/vardello_fragment.txt",
     "#define ALPHA 1\r\n#define PACKED 1\r\n#define COLORKEY 1\r\n#define KEYFREE 1\r\n", true},
};

// An empty text is logged but still returned, so the build goes on to the compiler and the other
// techniques are not held up by one bad file.
std::string LoadShaderText(const char* path) {
    std::string text = zarsdlfw_load_text(path);
    if (text.empty()) SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Shader file \"%s\" is missing or empty", path);
    return text;
}

// What the shell last bound, so that a draw changes only what differs from
// the draw before (a name of kUnknown is re-bound at its next use). The
// shell makes every one of these bindings itself.
constexpr uint32_t kUnknown = 0xFFFFFFFFu;
// The defaults match no real state, so the first use of each entry reaches GL. The record
// describes one context only.
struct Bindings {
    uint32_t program = kUnknown;
    int blend = -1;  // -1 unknown, 0 off, 1 on
    uint32_t sourceFactor = kUnknown;
    uint32_t destinationFactor = kUnknown;
    uint32_t activeUnit = kUnknown;
    // One initialiser per unit: entries without one would start at 0, which reads as "no texture
    // bound" instead of unknown, so this list must grow with ZARSDLFW_TECH_UNITS.
    uint32_t textures[ZARSDLFW_TECH_UNITS] = {kUnknown, kUnknown, kUnknown, kUnknown};
    uint32_t arrayBuffer = kUnknown;      // GL_ARRAY_BUFFER
    // Kept apart from arrayBuffer because GL ties an attribute to the buffer that was bound when
    // glVertexAttribPointer ran; binding another buffer later does not redirect the attribute.
    uint32_t attributeBuffer = kUnknown;  // where attribute 0 reads
};
Bindings gBound;

void ActivateUnit(uint32_t unit) {
    if (gBound.activeUnit == unit) return;
    glActiveTexture(GL_TEXTURE0 + unit);
    gBound.activeUnit = unit;
}

// Binds the textures noted by zarsdlfw_set_texture and clears their bits, stopping once none is
// left. With pending = 5 (binary 101), units 0 and 2 are bound, unit 1 is skipped and the loop
// ends before unit 3. Units whose texture is already in place cost no GL bind.
void BindPending(zarsdlfw_tech_t* tech) {
    for (uint32_t i = 0; i < ZARSDLFW_TECH_UNITS && tech->pending != 0; ++i) {
        const uint32_t bit = 1u << i;
        if ((tech->pending & bit) == 0) continue;
        zarsdlfw_bind_texture(i, tech->textures[i]);
        tech->pending &= ~bit;
    }
}

// glUniform4f writes to the program in use, so the technique must be the current one. GL keeps
// uniform values per program, which is why the cached value stays right after switching to another
// technique and back.
void SetUniform(zarsdlfw_tech_t* tech, const char* name, const zarsdlfw_float4& value) {
    if (tech->program == 0) return;
    const auto [entry, added] = tech->uniforms.try_emplace(zarsdlfw_string_hash(name));
    zarsdlfw_tech_t::uniform_t& uniform = entry->second;
    // The lookup by name happens once per technique and uniform. A missing uniform is remembered
    // as -1, and later calls return without asking GL again.
    if (added) uniform.location = glGetUniformLocation(tech->program, name);
    if (uniform.location < 0) return;
    const float v[4] = {value.x, value.y, value.z, value.w};
    // Compares bytes, not numbers: 0.0 and -0.0 count as different, which costs one extra call and
    // nothing else.
    if (uniform.set && std::memcmp(uniform.value, v, sizeof v) == 0) return;
    glUniform4f(uniform.location, value.x, value.y, value.z, value.w);
    std::memcpy(uniform.value, v, sizeof v);
    uniform.set = true;
}

void BindArrayBuffer(GLuint buffer) {
    if (gBound.arrayBuffer == buffer) return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gBound.arrayBuffer = buffer;
}

// The buffer has to be bound before glVertexAttribPointer, which takes its source from the current
// GL_ARRAY_BUFFER. Attribute 0 reads two packed floats per vertex, 8 bytes apart.
void UseBuffer(GLuint buffer) {
    BindArrayBuffer(buffer);
    if (gBound.attributeBuffer == buffer) return;
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    gBound.attributeBuffer = buffer;
}

// A new texture on unit 0, bound, with its filters and edge clamping set.
GLuint MakeTexture(bool linear) {
    const GLuint texture = zarsdlfw_generate_texture();
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    // The parameters apply to the texture just bound by zarsdlfw_generate_texture. GL's default
    // minifying filter needs mipmaps, and none are made here, so without this line the texture
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Clamping keeps linear filtering at the border from mixing in texels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

}  // namespace

std::string zarsdlfw_load_text(const char* path) {
    std::string text;
    SDL_RWops* stream = SDL_RWFromFile(path, "rb");
    if (stream == nullptr) return text;
    // A negative size means SDL could not tell it; like an empty file, that gives an empty string.
    const Sint64 size = SDL_RWsize(stream);
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        // The first resize makes room, the second cuts the text to the bytes really read, so a
        // short read leaves no zero bytes at the end.
        text.resize(SDL_RWread(stream, text.data(), 1, text.size()));
    }
    SDL_RWclose(stream);
    return text;
}

// Returns a shader object that the caller owns, or 0 after logging the compiler's message and
// deleting the object.
uint32_t zarsdlfw_create_shader(const std::string& source, const std::string& prefix, uint32_t type) {
    const GLuint shader = glCreateShader(type);
    // GLSL accepts no directive or code ahead of #version, so the prefix can only come second. The
    // null length array below makes GL read each part up to its terminating zero.
    const GLchar* parts[3] = {"#version 140\r\n", prefix.c_str(), source.c_str()};
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return shader;

    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length > 0) {
        // The length GL reports includes the terminator; the extra zero byte keeps the log a valid
        // string in any case.
        std::vector<GLchar> log(static_cast<size_t>(length) + 1, '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION,
                     type == GL_VERTEX_SHADER ? "Vertex shader failed:\n%s\n\n" : "Fragment shader failed:\n%s\n\n",
                     log.data());
    } else {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Logless shader compile error?!?!\n");
    }
    glDeleteShader(shader);
    return 0;
}

// Both stages are compiled before either result is tested, so one run logs the errors of both. A
// failed compile or link falls through to the clean-up at the end.
uint32_t zarsdlfw_create_program(const std::string& vertex_source, const std::string& fragment_source,
                                 const std::string& prefix) {
    const GLuint vertex = zarsdlfw_create_shader(vertex_source, prefix, GL_VERTEX_SHADER);
    const GLuint fragment = zarsdlfw_create_shader(fragment_source, prefix, GL_FRAGMENT_SHADER);
    if (vertex != 0 && fragment != 0) {
        const GLuint program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        // Takes effect only at the next link, so it must come before glLinkProgram. UseBuffer
        // relies on the position being attribute 0 in every program.
        glBindAttribLocation(program, 0, "sg3d_position0");
        glLinkProgram(program);
        GLint status = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        if (status == GL_TRUE) return program;

        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "shader program did not link\n");
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        if (length > 0) {
            std::vector<GLchar> log(static_cast<size_t>(length) + 1, '\0');
            glGetProgramInfoLog(program, length, nullptr, log.data());
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "shader program link: %s\n", log.data());
        }
        glDeleteProgram(program);
    }
    if (vertex != 0) glDeleteShader(vertex);
    if (fragment != 0) glDeleteShader(fragment);
    return 0;
}

// A failure does not stop the loop: the technique is stored with program 0, for which SetUniform
// does nothing and zarsdlfw_set_texture refuses each sampler.
void zarsdlfw_build_techs() {
    for (const TechSpec& spec : kTechs) {
        const std::string vertex = LoadShaderText(kVertexShader);
        const std::string fragment = LoadShaderText(spec.fragment);
        const GLuint program = zarsdlfw_create_program(vertex, fragment, spec.prefix);
        if (program == 0)
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Technique %s has no program (shaders \"%s\", \"%s\")",
                         spec.name, kVertexShader, spec.fragment);
        const string_hash_t hash = zarsdlfw_string_hash(spec.name);
        if (spec.blend) {
            zarsdlfw_tech_t tech;
            tech.program = program;
            tech.blend = 1;
            // The blend factors are the defaults of zarsdlfw_tech_t, source alpha and one minus
            // source alpha.
            zarsdlfw_techs[hash] = tech;
        } else {
            // The map adds the entry on first use, and its default blend of 0 is what this row
            // asks for.
            zarsdlfw_techs[hash].program = program;
        }
    }
}

// Constants and textures may be set only after this call, as they act on the program made current
// here. The returned pointer is never null.
zarsdlfw_tech_t* zarsdlfw_set_tech(string_hash_t hash) {
    zarsdlfw_tech_t* tech = &zarsdlfw_techs[hash];
    if (tech->blend) {
        // An unknown state (-1) differs from both 0 and 1, so either branch then makes its GL
        // call.
        if (gBound.blend != 1) glEnable(GL_BLEND);
        if (gBound.sourceFactor != tech->source_factor || gBound.destinationFactor != tech->destination_factor)
            glBlendFunc(tech->source_factor, tech->destination_factor);
        gBound.blend = 1;
        gBound.sourceFactor = tech->source_factor;
        gBound.destinationFactor = tech->destination_factor;
    } else if (gBound.blend != 0) {
        glDisable(GL_BLEND);
        gBound.blend = 0;
    }
    if (gBound.program != tech->program) {
        glUseProgram(tech->program);
        gBound.program = tech->program;
    }
    return tech;
}

void zarsdlfw_set_constant(zarsdlfw_tech_t* tech, const char* name, const zarsdlfw_float4& value) {
    if (tech != nullptr) SetUniform(tech, name, value);
}

// Notes the texture for the next draw instead of binding it, so an upload in between may use unit
// 0 freely. The pending bit is cleared by the draw; if another technique or an upload has since
// taken the unit, the texture must be set again before drawing.
void zarsdlfw_set_texture(zarsdlfw_tech_t* tech, const char* name, uint32_t texture) {
    if (tech == nullptr) return;
    int32_t& slot = tech->samplers[zarsdlfw_string_hash(name)];
    // First use of this name. The first sampler found gets unit 0 and slot 1, the next unit 1 and
    // slot 2; the offset of one keeps 0 free to mean "not looked up".
    if (slot == 0) {
        const GLint location = tech->program != 0 ? glGetUniformLocation(tech->program, name) : -1;
        if (location < 0) {
            slot = -1;
        } else if (tech->sampler_count >= ZARSDLFW_TECH_UNITS) {
            // Four units are all a technique has room for.
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION,
                         "Sampler \"%s\" refused: its technique already uses all %u texture units", name,
                         ZARSDLFW_TECH_UNITS);
            slot = -1;
        } else {
            // The unit number is stored in the program itself, so it is sent once and a sampler
            // keeps its unit from then on. This too needs the program to be current.
            glUniform1i(location, static_cast<GLint>(tech->sampler_count));
            ++tech->sampler_count;
            slot = static_cast<int32_t>(tech->sampler_count);
        }
    }
    if (slot >= 1) {
        tech->textures[slot - 1] = texture;
        tech->pending |= 1u << (slot - 1);
    }
}

// Binds the noted textures ahead of a draw; the result is 0 even for a null technique.
int zarsdlfw_validate_tech(zarsdlfw_tech_t* tech) {
    if (tech != nullptr) BindPending(tech);
    return 0;
}

// x and y of the result scale, z and w shift. On a 640x480 target, a 320x240 rectangle at (160,
// 120) gives {1, 1, -0.5, -0.5}: corner 0 lands at -0.5 and corner 1 at 0.5, the middle half of
// clip space.
zarsdlfw_float4 zarsdlfw_blit_transform(float x, float y, float w, float h) {
    const float W = static_cast<float>(target_width);
    const float H = static_cast<float>(target_height);
    return {2.0f * w / W, 2.0f * h / H, 2.0f * x / W - 1.0f, 2.0f * y / H - 1.0f};
}

void zarsdlfw_blit(zarsdlfw_tech_t* tech, float x, float y, float w, float h, float u, float v, float uw, float vh) {
    if (tech == nullptr) return;
    SetUniform(tech, "sg3d_transform", zarsdlfw_blit_transform(x, y, w, h));
    // Scale first, then offset, the same layout as the transform; hence the span comes before the
    // start.
    SetUniform(tech, "sg3d_uv", {uw, vh, u, v});
    BindPending(tech);
    UseBuffer(zarsdlfw_vbos[0]);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void zarsdlfw_bind_texture(uint32_t unit, uint32_t texture) {
    if (unit >= ZARSDLFW_TECH_UNITS) return;
    // Done before the early return because callers go on with glTexImage2D or glTexParameteri,
    // which act on the active unit even when the texture was already bound there.
    ActivateUnit(unit);
    if (gBound.textures[unit] == texture) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    gBound.textures[unit] = texture;
}

uint32_t zarsdlfw_generate_texture() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // A new name is bound nowhere, whatever a binding refused by GL left on record.
    for (uint32_t& bound : gBound.textures)
        if (bound == texture) bound = kUnknown;
    // Besides selecting it, the first bind is what turns the generated name into a texture object.
    zarsdlfw_bind_texture(0, texture);
    return texture;
}

void zarsdlfw_release_texture(uint32_t texture) {
    if (texture == 0) return;
    const GLuint name = texture;
    glDeleteTextures(1, &name);
    // GL unbinds it everywhere; a new texture may get the same name.
    for (uint32_t& bound : gBound.textures)
        if (bound == texture) bound = 0;
}

void zarsdlfw_forget_bindings() { gBound = Bindings{}; }

void zarsdlfw_copy_rect(const zarsdlfw_render_target_t& source, int32_t sx, int32_t sy,
                        const zarsdlfw_render_target_t& destination, int32_t dx, int32_t dy, int32_t width,
                        int32_t height) {
    if (width <= 0 || height <= 0) return;
    // Must come before the read binding: GL_FRAMEBUFFER sets both the read and the draw side, so
    // the other order would lose the source.
    zarsdlfw_set_render_target(destination);
    // A framebuffer of 0 stands for the window in a target, while GL's own name for it is in
    // zarsdlfw_default_framebuffer.
    const GLuint from = source.framebuffer != 0 ? source.framebuffer : zarsdlfw_default_framebuffer;
    const GLuint to = destination.framebuffer != 0 ? destination.framebuffer : zarsdlfw_default_framebuffer;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    // GL takes opposite corners, not sizes. Both rectangles have the same size, so nothing is
    // scaled.
    glBlitFramebuffer(sx, sy, sx + width, sy + height, dx, dy, dx + width, dy + height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    // Reading goes on from the bound target, as after any other draw.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, to);
}

void zarsdlfw_draw(zarsdlfw_tech_t* tech, uint32_t primitive, int32_t count, const float* vertices) {
    if (tech == nullptr) return;
    if (count <= 0 || vertices == nullptr) return;
    // Pixel positions go straight to clip space: on a 640-wide target, x = 320 becomes 320 * 2 /
    // 640 - 1 = 0, the centre.
    SetUniform(tech, "sg3d_transform",
               {2.0f / static_cast<float>(target_width), 2.0f / static_cast<float>(target_height), -1.0f, -1.0f});
    SetUniform(tech, "sg3d_uv", {0.0f, 0.0f, 0.0f, 0.0f});
    BindPending(tech);
    // Has to come before the size query and the upload, which both work on the bound
    // GL_ARRAY_BUFFER.
    UseBuffer(zarsdlfw_vbos[1]);
    // Polygon fills send up to 512 points and more: grow the buffer when the
    // list does not fit rather than writing past its end.
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(count) * 2 * static_cast<GLsizeiptr>(sizeof(float));
    GLint capacity = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &capacity);
    // With room for 128 vertices (1024 bytes), a list of 129 needs 1032 and gets new storage. The
    // buffer keeps its name, so the attribute set-up on record stays valid, and the larger size
    // serves later draws.
    if (bytes > capacity)
        glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_DYNAMIC_DRAW);
    else
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices);
    glDrawArrays(primitive, 0, count);
}

// A texture passed in is taken over: zarsdlfw_destroy_render_target deletes it. Width and height
// are stored unchecked and later become the viewport, so they must be the texture's own size.
zarsdlfw_render_target_t zarsdlfw_create_render_target(uint32_t width, uint32_t height, uint32_t texture) {
    GLint previous = 0;
    // The framebuffer bound on entry is put back at the end, which keeps zarsdlfw_last_framebuffer
    // true without touching it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    if (texture == 0) {
        texture = MakeTexture(true);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB565, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                     GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
    }
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // An incomplete framebuffer is only logged; the target is still returned and still has to be
    // destroyed.
    if (status != GL_FRAMEBUFFER_COMPLETE)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Render target of %ux%u cannot be drawn to (status 0x%X)", width,
                     height, status);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return {framebuffer, texture, width, height};
}

void zarsdlfw_destroy_render_target(const zarsdlfw_render_target_t& target) {
    // GL falls back to the window when the bound framebuffer goes; the cache
    // must follow, or a new target given the same name would never be bound.
    if (target.framebuffer != 0 && target.framebuffer == zarsdlfw_last_framebuffer)
        zarsdlfw_set_render_target(zarsdlfw_render_target_t{});
    if (target.framebuffer != 0) glDeleteFramebuffers(1, &target.framebuffer);
    // Runs even when there is no framebuffer. The caller's copy keeps both names, so it must not
    // be used or destroyed again.
    zarsdlfw_release_texture(target.texture);
}

void zarsdlfw_set_render_target(const zarsdlfw_render_target_t& target) {
    // Compares the framebuffer name alone: a new size for the target already bound, the window
    // included, is not picked up by this call.
    if (target.framebuffer == zarsdlfw_last_framebuffer) return;
    zarsdlfw_last_framebuffer = target.framebuffer;
    if (target.framebuffer == 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, zarsdlfw_default_framebuffer);
        target_width = static_cast<uint32_t>(zarsdlfw_sdl_window_width);
        target_height = static_cast<uint32_t>(zarsdlfw_sdl_window_height);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        target_width = target.width;
        target_height = target.height;
    }
    // Keeps the viewport equal to the size that the transforms divide by; a mismatch would scale
    // and shift every draw.
    glViewport(0, 0, static_cast<GLsizei>(target_width), static_cast<GLsizei>(target_height));
}

zarsdlfw_texture_t load_texture(const char* path, bool linear) {
    RFILE_handle_t* file = RFILE_open_from_file(path, "rb");
    if (file == nullptr) return {};
    const int size = RFILE_size(file);
    std::vector<stbi_uc> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    const int got = bytes.empty() ? 0 : RFILE_read(bytes.data(), 1, size, file);
    RFILE_close(file);
    // A short read is refused as a whole, so the decoder never sees a partly filled buffer.
    if (got <= 0 || got != size) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Picture \"%s\" cannot be read", path);
        return {};
    }

    // GL refuses a texture above its size limit, which would leave an empty
    // texture behind a reported success.
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    int width = 0;
    int height = 0;
    int wanted = 0;
    stbi_uc* pixels = zarsdlfw_decode_png(bytes.data(), got, path, limit, width, height, wanted);
    if (pixels == nullptr) return {};

    const GLuint texture = MakeTexture(linear);
    const GLenum format = wanted == 3 ? GL_RGB : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    // glTexImage2D has copied the pixels by the time it returns, so they can go at once.
    zarsdlfw_free_picture(pixels);
    return {texture, width, height};
}

// Tests run from cheap to costly: signature, chunk lengths, header, side limit, and only then the
// full decode. After a failure the output values mean nothing, as some may already be written.
uint8_t* zarsdlfw_decode_png(const uint8_t* bytes, int size, const char* path, int limit, int& width, int& height,
                             int& channels) {
    // Only PNG: the decoder would also take other formats, some of which
    // spend seconds on a few bytes that claim a large picture.
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A run-out is reported in the engine's form of one: "FILE, RECORD,
    // offset N: K bytes wanted, M left".
    if (size < 8) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "%s, PNG signature, offset 0: 8 bytes wanted, %d left", path,
                     size < 0 ? 0 : size);
        return nullptr;
    }
    if (std::memcmp(bytes, kSignature, 8) != 0) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Picture \"%s\" is not a readable PNG: no PNG signature", path);
        return nullptr;
    }
    // The decoder sizes its buffer from a chunk's declared length before
    // reading it, so a length past the end of the file would ask for
    // gigabytes; such a file cannot be decoded anyway.
    for (int64_t at = 8, chunk = 0; at + 8 <= size; ++chunk) {
        // PNG lengths are big-endian. Each byte is widened to unsigned before shifting, so a top
        // byte of 0x80 or more does not overflow a signed int.
        const uint32_t length = uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
                                uint32_t{bytes[at + 2]} << 8 | uint32_t{bytes[at + 3]};
        // Tested before the length, so neither the end chunk's own size nor bytes after it matter
        // here.
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) break;
        // The chunk is its length and type, its data and its checksum.
        if (length > size - at - 12) {
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "%s, PNG chunk %lld, offset %lld: %lld bytes wanted, %lld left",
                         path, static_cast<long long>(chunk), static_cast<long long>(at),
                         static_cast<long long>(12 + int64_t{length}), static_cast<long long>(size - at));
            return nullptr;
        }
        at += 12 + int64_t{length};
    }

    // Grey and grey-with-alpha pictures are widened to RGBA: the upload
    // knows only three and four channels.
    int given = 0;
    if (!stbi_info_from_memory(bytes, size, &width, &height, &given)) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Picture \"%s\" is not a readable PNG: %s", path,
                     stbi_failure_reason());
        return nullptr;
    }
    // Checked on the header's size, before the decoder allocates memory for the pixels.
    if (limit > 0 && (width > limit || height > limit)) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION,
                     "Picture \"%s\" is %dx%d, larger than the %d pixels a texture may have", path, width, height,
                     limit);
        return nullptr;
    }
    // Counts of 1, 2 and 4 all become 4, only 3 stays 3. The decoder is told this number and
    // converts, so the buffer holds width * height * channels bytes.
    channels = given == 3 ? 3 : 4;
    stbi_uc* pixels = stbi_load_from_memory(bytes, size, &width, &height, &given, channels);
    if (pixels == nullptr)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Picture \"%s\" is not a readable PNG: %s", path,
                     stbi_failure_reason());
    return pixels;
}

// The pixels come from stb_image's allocator, so they must be released through it and not with
// delete.
void zarsdlfw_free_picture(uint8_t* pixels) { stbi_image_free(pixels); }

std::vector<uint8_t> zarsdlfw_read_pixels(int32_t x, int32_t y, int32_t width, int32_t height) {
    // A width or height of zero or less gives an empty vector and no GL call. Widening to size_t
    // first keeps the product out of int range trouble.
    std::vector<uint8_t> pixels(width > 0 && height > 0 ? static_cast<size_t>(width) * height * 4 : 0);
    if (!pixels.empty()) glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

uint32_t zarsdlfw_create_texture_565(uint32_t width, uint32_t height, bool linear, const uint16_t* pixels) {
    const GLuint texture = MakeTexture(linear);
    // Zeroed from the start unless given its pixels, so a surface never
    // shows stale video memory.
    std::vector<uint16_t> zeros;
    if (pixels == nullptr) zeros.assign(static_cast<size_t>(width) * height, 0);
    // The last case is a zero width or height, where there are no values to point at and GL gets
    // null.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB565, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGB,
                 GL_UNSIGNED_SHORT_5_6_5, pixels != nullptr ? pixels : zeros.empty() ? nullptr : zeros.data());
    return texture;
}

uint32_t zarsdlfw_create_texture_rgba8(uint32_t width, uint32_t height) {
    const GLuint texture = MakeTexture(false);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    return texture;
}

// Replaces texels in storage that must already exist and be at least this large, since
// glTexSubImage2D allocates nothing. The texture stays bound on unit 0.
void zarsdlfw_upload_texture_565(uint32_t texture, uint32_t width, uint32_t height, const uint16_t* pixels) {
    if (texture == 0 || pixels == nullptr || width == 0 || height == 0) return;
    zarsdlfw_bind_texture(0, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGB,
                    GL_UNSIGNED_SHORT_5_6_5, pixels);
}

// Reads from whatever framebuffer is bound for reading, normally the one last chosen with
// zarsdlfw_set_render_target; zarsdlfw_copy_rect restores that binding for this reason.
void zarsdlfw_read_pixels_565(int32_t x, int32_t y, int32_t width, int32_t height, uint16_t* pixels) {
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels);
}
