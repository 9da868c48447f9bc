// Shader techniques, samplers, blits, vertex lists, render targets and PNG
// textures, checked on the pixels they produce.
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "ZarsdlfwTestSupport.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_tech.h"
#include "platform/zarsdlfw_video.h"

#include <GL/glew.h>

namespace {

TEST(TechHash, NamesHashAsTheGameExpects) {
    struct Case {
        const char* name;
        string_hash_t hash;
    } cases[] = {
        {"BLIT", 0x773CF76Bu},
        {"COLORKEY", 0x842C3EE4u},
        {"VIDEO", 0x4F687665u},
        {"", 0u},
        {"\xff", 0xFFFEFFC1u},  // bytes count as signed: (0 - 1) * 65599
    };
    for (const Case& c : cases) EXPECT_EQ(zarsdlfw_string_hash(c.name), c.hash) << c.name;
    static_assert(zarsdlfw_string_hash("BLIT") == 0x773CF76Bu, "callers hash at build time");
}

// A technique of five samplers, one more than a technique has units for.
zarsdlfw_tech_t* FiveSamplerTech() {
    const string_hash_t hash = zarsdlfw_string_hash("TEST-FIVE-SAMPLERS");
    if (zarsdlfw_techs.find(hash) == zarsdlfw_techs.end()) {
        const char* fragment =
            "in vec2 uv;\n"
            "uniform sampler2D S0, S1, S2, S3, S4;\n"
            "out vec4 colour;\n"
            "void main() { colour = texture(S0, uv) + texture(S1, uv) + texture(S2, uv) + texture(S3, uv)"
            " + texture(S4, uv); }\n";
        const uint32_t program =
            zarsdlfw_create_program(zarsdlfw_load_text("shaders/blit_vertex.txt"), fragment, "");
        EXPECT_NE(program, 0u);
        zarsdlfw_techs[hash].program = program;
    }
    return zarsdlfw_set_tech(hash);
}

TEST(TechSamplers, UnitsFollowFirstUseAndAFifthIsRefused) {
    zarsdlfw_tech_t* tech = FiveSamplerTech();
    const uint32_t textures[5] = {11, 12, 13, 14, 15};
    struct Step {
        const char* name;
        uint32_t texture;
        int32_t slot;
        uint32_t count;
    } steps[] = {
        {"S2", textures[2], 1, 1},  // first seen takes unit 0
        {"S0", textures[0], 2, 2},  // second name: unit 1
        {"S2", textures[2], 1, 2},  // again: same unit
        {"NOPE", 99, -1, 2},        // the program has no such sampler
        {"S1", textures[1], 3, 3},
        {"S3", textures[3], 4, 4},
        {"S4", textures[4], -1, 4},  // no fifth unit
        {"S4", textures[4], -1, 4},
    };
    for (const Step& s : steps) {
        zarsdlfw_set_texture(tech, s.name, s.texture);
        EXPECT_EQ(tech->samplers[zarsdlfw_string_hash(s.name)], s.slot) << s.name;
        EXPECT_EQ(tech->sampler_count, s.count) << s.name;
        if (s.slot >= 1) {
            EXPECT_EQ(tech->textures[s.slot - 1], s.texture) << s.name;
        }
    }
    EXPECT_EQ(tech->pending, 0xFu);
    EXPECT_EQ(zarsdlfw_validate_tech(tech), 0);
    EXPECT_EQ(tech->pending, 0u);
}

TEST(TechBlit, TransformTakesTheUnitQuadToTheRectangle) {
    zarsdlfw_render_target_t canvas = zarsdlfw_create_render_target(1920, 1080, 0);
    zarsdlfw_set_render_target(canvas);
    struct Case {
        float x, y, w, h;
        zarsdlfw_float4 t;
    } cases[] = {
        {0, 0, 1920, 1080, {2, 2, -1, -1}},
        {960, 540, 480, 270, {0.5f, 0.5f, 0, 0}},
        {-960, 0, 1920, 540, {2, 1, -2, -1}},
    };
    for (const Case& c : cases) {
        const zarsdlfw_float4 t = zarsdlfw_blit_transform(c.x, c.y, c.w, c.h);
        EXPECT_FLOAT_EQ(t.x, c.t.x);
        EXPECT_FLOAT_EQ(t.y, c.t.y);
        EXPECT_FLOAT_EQ(t.z, c.t.z);
        EXPECT_FLOAT_EQ(t.w, c.t.w);
    }
    zarsdlfw_destroy_render_target(canvas);
}

TEST(TechBlit, FillsExactlyItsRectangle) {
    zarsdlfw_render_target_t target = zarsdlfw_create_render_target(64, 64, 0);
    FillTarget(target, 0, 0, 0);
    FillRect(10, 20, 30, 40, 0, 0, 1);
    struct Probe {
        int x, y;
        bool inside;
    } probes[] = {{10, 20, true}, {39, 59, true}, {25, 40, true}, {9, 20, false},
                  {40, 59, false}, {10, 19, false}, {39, 60, false}};
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(PixelAt(p.x, p.y), 0, 0, p.inside ? 255 : 0)) << p.x << ", " << p.y;
    zarsdlfw_destroy_render_target(target);
}

TEST(TechDraw, VertexListsLandInPixelsAndLongListsDrawWhole) {
    zarsdlfw_render_target_t target = zarsdlfw_create_render_target(16, 16, 0);
    FillTarget(target, 0, 0, 0);
    zarsdlfw_tech_t* poly = zarsdlfw_set_tech(zarsdlfw_string_hash("POLY"));
    zarsdlfw_set_constant(poly, "fillcolor", {1, 0, 0, 0.5f});
    const float square[12] = {0, 0, 8, 0, 0, 8, 8, 0, 8, 8, 0, 8};
    zarsdlfw_draw(poly, ZARSDLFW_TRIANGLES, 6, square);
    EXPECT_TRUE(Near(PixelAt(1, 1), 128, 0, 0)) << "blended at half opacity";
    EXPECT_TRUE(Near(PixelAt(7, 7), 128, 0, 0));
    EXPECT_TRUE(Near(PixelAt(8, 8), 0, 0, 0));

    // A list longer than the start-up buffer: its last triangle, past the
    // first 128 vertices, must land too.
    const int32_t count = 3 * 172;  // whole triangles, four times what fits at first
    std::vector<float> many(2 * static_cast<size_t>(count), 0.0f);
    const float corners[6] = {8, 8, 16, 8, 8, 16};
    std::copy(corners, corners + 6, many.end() - 6);
    zarsdlfw_draw(poly, ZARSDLFW_TRIANGLES, count, many.data());
    EXPECT_TRUE(Near(PixelAt(9, 9), 128, 0, 0));
    zarsdlfw_draw(poly, ZARSDLFW_TRIANGLES, 3, many.data() + 2 * (count - 3));
    EXPECT_TRUE(Near(PixelAt(9, 9), 191, 0, 0)) << "a short list after a long one still draws";
    zarsdlfw_destroy_render_target(target);
}

TEST(TechRenderTarget, DrawingFollowsTheBoundTargetEvenAfterOneIsDestroyed) {
    zarsdlfw_render_target_t first = zarsdlfw_create_render_target(8, 8, 0);
    EXPECT_NE(first.framebuffer, 0u);
    EXPECT_NE(first.texture, 0u);
    EXPECT_EQ(zarsdlfw_last_framebuffer, 0u) << "creating binds nothing";
    FillTarget(first, 1, 0, 0);
    EXPECT_EQ(zarsdlfw_last_framebuffer, first.framebuffer);
    EXPECT_EQ(target_width, 8u);

    // Destroyed while bound: a new target may get the same GL name and must
    // still be bound when set.
    zarsdlfw_destroy_render_target(first);
    zarsdlfw_render_target_t second = zarsdlfw_create_render_target(4, 4, 0);
    FillTarget(second, 0, 1, 0);
    EXPECT_EQ(zarsdlfw_last_framebuffer, second.framebuffer);
    EXPECT_EQ(target_width, 4u);
    EXPECT_TRUE(Near(PixelAt(3, 3), 0, 255, 0));

    zarsdlfw_set_render_target(zarsdlfw_render_target_t{});
    EXPECT_EQ(target_width, static_cast<uint32_t>(zarsdlfw_sdl_window_width));
    zarsdlfw_destroy_render_target(second);
}

// Draws skip bindings already made; uploads, new textures and deleted ones
// (whose names GL hands out again) must not leave a draw on a stale one.
TEST(TechBindings, DrawsUseTheirTextureAfterUploadsAndReusedNames) {
    zarsdlfw_render_target_t target = zarsdlfw_create_render_target(4, 1, 0);
    auto solid = [](uint16_t colour) {
        const uint32_t texture = zarsdlfw_create_texture_565(4, 1, false);
        const std::vector<uint16_t> pixels(4, colour);
        zarsdlfw_upload_texture_565(texture, 4, 1, pixels.data());
        return texture;
    };
    auto draw = [&](uint32_t texture) {
        zarsdlfw_set_render_target(target);
        zarsdlfw_tech_t* blit = zarsdlfw_set_tech(zarsdlfw_string_hash("BLIT"));
        zarsdlfw_set_constant(blit, "constant_color", {1, 1, 1, 1});
        zarsdlfw_set_texture(blit, "TEXTURE_RGB", texture);
        zarsdlfw_blit(blit, 0, 0, 4, 1, 0, 0, 1, 1);
        return PixelAt(2, 0);
    };
    const uint32_t red = solid(0xF800);
    EXPECT_TRUE(Near(draw(red), 255, 0, 0));
    const uint32_t green = solid(0x07E0);  // made and uploaded on unit 0
    EXPECT_TRUE(Near(draw(red), 255, 0, 0)) << "after another texture's upload";
    const uint32_t plane = zarsdlfw_create_texture_r8();
    EXPECT_TRUE(Near(draw(red), 255, 0, 0)) << "after a film plane was made";
    zarsdlfw_delete_texture(red);
    const uint32_t blue = solid(0x001F);
    EXPECT_TRUE(Near(draw(blue), 0, 0, 255)) << "texture " << blue << " after " << red << " went";
    EXPECT_TRUE(Near(draw(green), 0, 255, 0));
    for (uint32_t texture : {green, plane, blue}) zarsdlfw_delete_texture(texture);
    zarsdlfw_destroy_render_target(target);
}

class TechTexture : public TempFolderTest {
protected:
    void WritePng(const std::string& path, int w, int h, int channels, const std::vector<uint8_t>& pixels) {
        WriteFile(path, "");
        ASSERT_EQ(stbi_write_png(path.c_str(), w, h, channels, pixels.data(), w * channels), 1);
    }

    // Draws the texture with `technique` over a white 8x1 target, one texel a pixel.
    void DrawOverWhite(const zarsdlfw_texture_t& texture, const char* technique) {
        mTarget = zarsdlfw_create_render_target(8, 1, 0);
        FillTarget(mTarget, 1, 1, 1);
        zarsdlfw_tech_t* tech = zarsdlfw_set_tech(zarsdlfw_string_hash(technique));
        zarsdlfw_set_constant(tech, "constant_color", {1, 1, 1, 1});
        zarsdlfw_set_texture(tech, "TEXTURE_RGB", texture.texture);
        zarsdlfw_blit(tech, 0, 0, static_cast<float>(texture.width), static_cast<float>(texture.height), 0, 0, 1, 1);
    }

    void TearDown() override {
        zarsdlfw_destroy_render_target(mTarget);
        TempFolderTest::TearDown();
    }

    zarsdlfw_render_target_t mTarget{};
};

TEST_F(TechTexture, PngsOfEveryChannelCountLoadThroughTheFileLayer) {
    struct Case {
        int channels;
        std::vector<uint8_t> pixels;  // two pixels
        Rgba drawn[2];                // over white with ALPHABLIT
    } cases[] = {
        {3, {255, 0, 0, 0, 0, 255}, {{255, 0, 0, 255}, {0, 0, 255, 255}}},
        {4, {0, 255, 0, 255, 0, 0, 0, 0}, {{0, 255, 0, 255}, {255, 255, 255, 255}}},
        {1, {0, 200}, {{0, 0, 0, 255}, {200, 200, 200, 255}}},
        {2, {0, 255, 0, 0}, {{0, 0, 0, 255}, {255, 255, 255, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels");
        WritePng("bootmenu/picture.png", 2, 1, c.channels, c.pixels);
        const zarsdlfw_texture_t texture = load_texture("BootMenu\\Picture.PNG", false);
        ASSERT_NE(texture.texture, 0u);
        EXPECT_EQ(texture.width, 2);
        EXPECT_EQ(texture.height, 1);
        DrawOverWhite(texture, "ALPHABLIT");
        for (int x = 0; x < 2; ++x) EXPECT_TRUE(Near(PixelAt(x, 0), c.drawn[x].r, c.drawn[x].g, c.drawn[x].b));
        zarsdlfw_destroy_render_target(mTarget);
        DeleteTexture(texture.texture);
    }
    mTarget = {};
}

TEST_F(TechTexture, MissingOrBrokenPicturesGiveNoTexture) {
    WriteFile("bootmenu/broken.png", "\x89PNG\r\n\x1a\n not really");
    WriteFile("bootmenu/empty.png", "");
    for (const char* path : {"bootmenu/missing.png", "bootmenu/broken.png", "bootmenu/empty.png"}) {
        const zarsdlfw_texture_t texture = load_texture(path, true);
        EXPECT_EQ(texture.texture, 0u) << path;
        EXPECT_EQ(texture.width, 0) << path;
        EXPECT_EQ(texture.height, 0) << path;
    }
}

// The boot cursor's keys: green 248 is left out, blue 248 drawn black at the key's opacity.
TEST_F(TechTexture, ColourKeyLeavesOutAndAlphaKeyHalvesItsTexels) {
    WritePng("cursor.png", 3, 1, 3, {0, 248, 0, 0, 0, 248, 255, 0, 0});
    const zarsdlfw_texture_t texture = load_texture("cursor.png", false);
    ASSERT_NE(texture.texture, 0u);
    mTarget = zarsdlfw_create_render_target(8, 1, 0);
    FillTarget(mTarget, 1, 1, 1);
    zarsdlfw_tech_t* tech = zarsdlfw_set_tech(zarsdlfw_string_hash("COLORKEY"));
    zarsdlfw_set_constant(tech, "constant_color", {1, 1, 1, 1});
    zarsdlfw_set_constant(tech, "colorkey_rgb", {0, 248 / 255.0f, 0, 0.5f});
    zarsdlfw_set_constant(tech, "alphakey_rgb", {0, 0, 248 / 255.0f, 0.5f});
    zarsdlfw_set_texture(tech, "TEXTURE_RGB", texture.texture);
    zarsdlfw_blit(tech, 0, 0, 3, 1, 0, 0, 1, 1);
    EXPECT_TRUE(Near(PixelAt(0, 0), 255, 255, 255)) << "colour key left out";
    EXPECT_TRUE(Near(PixelAt(1, 0), 128, 128, 128)) << "alpha key: black at half opacity";
    EXPECT_TRUE(Near(PixelAt(2, 0), 255, 0, 0)) << "other texels drawn";
    DeleteTexture(texture.texture);
}

// The alpha variants take the opacity from the alpha surface's channel,
// mapped by "alpha_constants".
TEST_F(TechTexture, AlphaVariantsReadTheirChannelOfTheAlphaSurface) {
    WritePng("colour.png", 2, 1, 3, {0, 0, 0, 0, 0, 0});
    WritePng("alpha.png", 2, 1, 3, {255, 0, 0, 0, 0, 255});
    const zarsdlfw_texture_t colour = load_texture("colour.png", false);
    const zarsdlfw_texture_t alpha = load_texture("alpha.png", false);
    struct Case {
        const char* technique;
        zarsdlfw_float4 constants;
        int grey[2];  // black drawn over white at the mapped opacity
    } cases[] = {
        {"ALPHARED", {1, 0, 1, 0}, {0, 255}},
        {"ALPHABLUE", {1, 0, 1, 0}, {255, 0}},
        {"ALPHARED", {-1, 1, 1, 0}, {255, 0}},        // inverted
        {"ALPHABLUE-COLORKEY", {1, 0, 0.5f, 0}, {255, 128}},  // scaled by the value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.technique << " " << c.constants.x);
        mTarget = zarsdlfw_create_render_target(8, 1, 0);
        FillTarget(mTarget, 1, 1, 1);
        zarsdlfw_tech_t* tech = zarsdlfw_set_tech(zarsdlfw_string_hash(c.technique));
        zarsdlfw_set_constant(tech, "constant_color", {1, 1, 1, 1});
        zarsdlfw_set_constant(tech, "alphakey_rgb", {2, 2, 2, 1});
        zarsdlfw_set_constant(tech, "colorkey_rgb", {1, 0, 1, 1});
        zarsdlfw_set_constant(tech, "alpha_constants", c.constants);
        zarsdlfw_set_texture(tech, "TEXTURE_RGB", colour.texture);
        zarsdlfw_set_texture(tech, "TEXTURE_ALPHA", alpha.texture);
        zarsdlfw_blit(tech, 0, 0, 2, 1, 0, 0, 1, 1);
        for (int x = 0; x < 2; ++x) EXPECT_TRUE(Near(PixelAt(x, 0), c.grey[x], c.grey[x], c.grey[x])) << x;
        zarsdlfw_destroy_render_target(mTarget);
    }
    mTarget = {};
    DeleteTexture(colour.texture);
    DeleteTexture(alpha.texture);
}

}  // namespace

// A film picture's upload must leave rows packed: 16-bit surfaces of odd
// width are uploaded from tightly packed rows after it.
TEST(TechTexture565, OddWidthSurfacesUploadWholeAfterAFilmPicture) {
    const uint32_t plane = zarsdlfw_create_texture_r8();
    const std::vector<uint8_t> luma(3 * 3, 200);
    zarsdlfw_upload_texture_r8(plane, 3, 3, luma.data());
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1);
    const uint32_t texture = zarsdlfw_create_texture_565(3, 3, false);
    const std::vector<uint16_t> pixels(3 * 3, 0xF800);
    zarsdlfw_upload_texture_565(texture, 3, 3, pixels.data());
    zarsdlfw_delete_texture(texture);
    zarsdlfw_delete_texture(plane);
}
