// The 16-bit pixel layouts: packing from 8-bit components, widening back,
// and channels joined at their own width.
#include "engine/QLColor.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Packing keeps the upper bits of each component, and widening shifts them back with zeros below.
// So 255 returns as 248 from five bits (31 * 8) and as 252 from the six green bits of RGB565 (63 *
// 4).
TEST(QLColorTest, PackAndWidenBothLayouts) {
    const struct {
        int r, g, b;
        uint16_t rgb565, rgb555;
        QLColor::Rgb8 wide565, wide555;
    } cases[] = {
        {255, 255, 255, 0xFFFF, 0x7FFF, {248, 252, 248}, {248, 248, 248}},
        {255, 0, 0, 0xF800, 0x7C00, {248, 0, 0}, {248, 0, 0}},
        {0, 255, 0, 0x07E0, 0x03E0, {0, 252, 0}, {0, 248, 0}},
        {0, 0, 255, 0x001F, 0x001F, {0, 0, 248}, {0, 0, 248}},
        {7, 3, 7, 0x0000, 0x0000, {0, 0, 0}, {0, 0, 0}},  // below one step
        {8, 4, 8, 0x0821, 0x0401, {8, 4, 8}, {8, 0, 8}},  // green 4 is a step only in RGB565
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QLColor::Pack565(c.r, c.g, c.b), c.rgb565) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(QLColor::Pack555(c.r, c.g, c.b), c.rgb555) << c.r << "," << c.g << "," << c.b;
        const QLColor::Rgb8 w565 = QLColor::Widen565(c.rgb565), w555 = QLColor::Widen555(c.rgb555);
        EXPECT_EQ((std::tuple{w565.r, w565.g, w565.b}), (std::tuple{c.wide565.r, c.wide565.g, c.wide565.b}));
        EXPECT_EQ((std::tuple{w555.r, w555.g, w555.b}), (std::tuple{c.wide555.r, c.wide555.g, c.wide555.b}));
    }
}

TEST(QLColorTest, ChannelsStayInTheirFields) {
    EXPECT_EQ(QLColor::Join565(31, 63, 31), 0xFFFF);
    // 32 and 64 have their single bit just above a field of five or six bits; unmasked, it would
    // spill into the neighbouring channel.
    EXPECT_EQ(QLColor::Join565(32, 64, 32), 0x0000) << "bits above a channel's width are dropped";
    // Red 33 keeps its low five bits, 1, which gives 0x0400, and green 1 adds 0x0020.
    EXPECT_EQ(QLColor::Join555(33, 1, 0), 0x0420);
    const uint16_t pixel = 0xA5C3;  // 10100 101110 00011
    EXPECT_EQ(QLColor::Red565(pixel), 20u);
    EXPECT_EQ(QLColor::Green565(pixel), 46u);
    EXPECT_EQ(QLColor::Blue565(pixel), 3u);
    EXPECT_EQ(QLColor::Join565(QLColor::Red565(pixel), QLColor::Green565(pixel), QLColor::Blue565(pixel)), pixel);
    // Read as RGB555 the same bits split into 1 01001 01110 00011, hence red 9 and green 14.
    EXPECT_EQ(QLColor::Red555(pixel), 9u) << "bit 15 lies outside RGB555";
    EXPECT_EQ(QLColor::Green555(pixel), 14u);
}

}  // namespace
