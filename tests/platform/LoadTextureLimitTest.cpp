// load_texture takes PNG files only, and refuses a picture larger than a GL
// texture may be from its header, before decoding it.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <string>
#include <vector>

#include "LargestAllocation.h"
#include "LogCapture.h"
#include "TempFolder.h"
#include "ZarsdlfwTestSupport.h"
#include "platform/zarsdlfw.h"

namespace {

class LoadTextureLimit : public TempFolderTest {};

// No GL implementation takes a texture a million texels wide: it used to
// come back as a texture of that width that GL had never filled.
TEST_F(LoadTextureLimit, PictureWiderThanATextureIsRefused) {
    const int width = 1 << 20;
    const std::vector<uint8_t> pixels(static_cast<size_t>(width) * 3, 0);
    WriteFile("wide.png", "");
    ASSERT_EQ(stbi_write_png("wide.png", width, 1, 3, pixels.data(), width * 3), 1);
    const zarsdlfw_texture_t texture = load_texture("wide.png", false);
    EXPECT_EQ(texture.texture, 0u);
    EXPECT_EQ(texture.width, 0);
    EXPECT_EQ(texture.height, 0);
}

// Found by fuzzing: 72 bytes the decoder took for a large TGA picture and
// spent many seconds on. Not a PNG, so refused at once.
TEST_F(LoadTextureLimit, OtherFormatsAreRefused) {
    const std::string input(
        "\x1b\x00\x02\x61\x10\x10\x10\x10\x01\x00\x7f\xff\xee\x31\xa1\x1c\x10\x10\x10\x10\x00\xe8\xbf\xb3"
        "\x09\x7f\x00\x00\x10\x10\x10\x10\x10\x10\x10\x10\x10\x50\x10\x10\x91\x10\x10\x10\x10\x10\x00\x00"
        "\x00\x00\x00\x00\x10\x10\x00\x10\x10\x6f\xff\x01\x91\x62\x39\x00\x60\x70\x00\x00\x61\x19\xff\xfd",
        72);
    WriteFile("slow.png", input);
    const zarsdlfw_texture_t texture = load_texture("slow.png", false);
    EXPECT_EQ(texture.texture, 0u);
    EXPECT_EQ(texture.width, 0);
}

// Found by fuzzing: an IDAT chunk whose length runs 1 GB past the end of
// the file made the decoder ask for 2 GB before reading it.
TEST_F(LoadTextureLimit, ChunkRunningPastTheEndIsRefusedCheaply) {
    const std::string input(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x02"
        "\x08\x06\x00\x00\x00\x9d\x74\x66\x1a\x00\x00\x00\x13\x49\x44\x41\x54\x78\x5e\x63\x3c\x44\x00\x52"
        "\x00\x77\xaf\x66\x9a\x00\x00\x2e\x52\x00\x00\x00\x03\x00\x00\x52\x45\x49\x00\x13\x49\x44\x41\x54"
        "\x4d\x00\x00\x00\x0d\x49\x00\x49\x45\x4e\x44\x00\x42\x60\x82",
        87);
    WriteFile("long.png", input);
    LogCapture log;
    LargestAllocation largest;
    const zarsdlfw_texture_t texture = load_texture("long.png", false);
    EXPECT_EQ(texture.texture, 0u);
    // Said as a read that ran out: where the chunk starts, what it wants.
    EXPECT_EQ(log.Count("long.png, PNG chunk 2, offset 64: 1162412063 bytes wanted, 23 left"), 1u)
        << testing::PrintToString(log.Lines());
    if (largest.Available()) {
        EXPECT_LT(largest.Bytes(), size_t{1} << 20);
    }
}

// A file cut inside the signature says where its read ran out.
TEST_F(LoadTextureLimit, APictureCutInsideItsSignatureSaysWhere) {
    WriteFile("cut.png", std::string("\x89PNG\r", 5));
    LogCapture log;
    EXPECT_EQ(load_texture("cut.png", false).texture, 0u);
    EXPECT_EQ(log.Count("cut.png, PNG signature, offset 0: 8 bytes wanted, 5 left"), 1u)
        << testing::PrintToString(log.Lines());
}

}  // namespace
