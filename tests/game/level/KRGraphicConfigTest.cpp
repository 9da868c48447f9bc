// The graphic settings record a profile stores.
#include "game/level/KRGraphicConfig.h"

#include <gtest/gtest.h>

#include <cstring>

#include "SettingsRecordTestSupport.h"

namespace {

// The eight bytes of a resolution as the record stores them. memcpy takes each float's bits as
// they are; a cast would convert the value.
Bytes FloatBytes(float a, float b) {
    Bytes out;
    uint32_t bits;
    std::memcpy(&bits, &a, 4);
    AppendU32(out, bits);
    std::memcpy(&bits, &b, 4);
    AppendU32(out, bits);
    return out;
}

// The offset is half of what the resolution has beyond 640 by 480: (1024 - 640) / 2 = 192 and (640
// - 480) / 2 = 80.
TEST_F(SettingsRecordsTest, GraphicRecordDefaultBytesSwapTheLastTwoOptions) {
    KRGraphicConfig graphic;
    Bytes expected{1, 1, 1, 0};
    const Bytes floats = FloatBytes(1024.0f, 640.0f);
    expected.insert(expected.end(), floats.begin(), floats.end());
    EXPECT_EQ(Write(graphic), expected);
    EXPECT_EQ(graphic.mvectorOffset.x, 192.0f);
    EXPECT_EQ(graphic.mvectorOffset.y, 80.0f);
}

// 1024 x 600 and 1280 x 768 are not accepted and both values fall back to 1024 x 640, not just the
// odd one. The vertical offset follows the resolution kept: 768 gives 144 and 576 gives 48.
TEST_F(SettingsRecordsTest, GraphicRecordKeepsOnlyKnownResolutions) {
    struct Case {
        float width, height, readWidth, readHeight, offsetY;
    } cases[] = {
        {1024, 600, 1024, 640, 80}, {1280, 768, 1024, 640, 80}, {1024, 768, 1024, 768, 144},
        {1024, 576, 1024, 576, 48}, {1024, 640, 1024, 640, 80},
    };
    for (const Case& c : cases) {
        // The third and fourth bytes differ, so reading the view cone option from the wrong one of
        // them would show.
        Bytes bytes{0, 1, 0, 1};
        const Bytes floats = FloatBytes(c.width, c.height);
        bytes.insert(bytes.end(), floats.begin(), floats.end());
        KRGraphicConfig graphic;
        QLFile file;
        Open(file, bytes);
        EXPECT_TRUE(graphic.Serialize(file));
        EXPECT_EQ(graphic.mvectorResolution.x, c.readWidth) << c.width << "x" << c.height;
        EXPECT_EQ(graphic.mvectorResolution.y, c.readHeight) << c.width << "x" << c.height;
        EXPECT_EQ(graphic.mvectorOffset.x, 192.0f);
        EXPECT_EQ(graphic.mvectorOffset.y, c.offsetY);
        EXPECT_FALSE(graphic.mbEffectsOption);
        EXPECT_TRUE(graphic.mbViewConeOption);  // stored fourth
        EXPECT_FALSE(graphic.mbTitbitOption);
    }
    // Options cut short: false, resolution untouched.
    KRGraphicConfig graphic;
    QLFile file;
    // Two of the four option bytes: reading fails before the resolution is reached, so the
    // constructor's height of 640 stands.
    Open(file, Bytes{0, 0});
    EXPECT_FALSE(graphic.Serialize(file));
    EXPECT_FALSE(graphic.mbAlphaKeyingOption);
    EXPECT_EQ(graphic.mvectorResolution.y, 640.0f);
}

}  // namespace
