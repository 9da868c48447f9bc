// The demo objects as the pointer finds them: a click picks an object by
// its frame's box, so each object's resting frames hold its picture with
// little blank around it. A small thing painted on a figure's canvas
// would take the clicks on the ground well above it (a walk ordered there
// picks the snake up instead). Read from the demo folder's objects file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "DemoSpriteFile.h"

namespace {

TEST(ObjectArtTest, EveryObjectAtRestIsPickedByItsPictureNotTheGroundAroundIt) {
    const demoart::DemoSpriteFile& file = demoart::DemoSprite("objects");
    ASSERT_EQ(file.error, "");
    ASSERT_NE(file.profiles.count("snake"), 0u);
    for (const auto& [name, profile] : file.profiles) {
        // The guns' frames keep a figure's canvas: their gunners are
        // placed by it.
        if (name == "field_gun" || name == "loft_gun") continue;
        // The rows an object lies in once set down or left (7, 123), over
        // all the ways it can face: the blank strip that none of them
        // paints, on each side.
        int left = 1 << 16, top = 1 << 16, right = 1 << 16, bottom = 1 << 16;
        int width = 0, height = 0;
        for (uint16_t animation : {7, 123}) {
            const auto rows = profile.firstFrames.find(animation);
            if (rows == profile.firstFrames.end()) continue;
            for (int index : rows->second) {
                const demoart::DemoSpriteFile::Frame& f = file.frames[static_cast<size_t>(index)];
                width = std::max(width, f.width);
                height = std::max(height, f.height);
                for (int y = 0; y < f.height; ++y)
                    for (int x = 0; x < f.width; ++x)
                        if (f.At(x, y)) {
                            left = std::min(left, x);
                            right = std::min(right, f.width - 1 - x);
                            top = std::min(top, y);
                            bottom = std::min(bottom, f.height - 1 - y);
                        }
            }
        }
        if (width == 0) continue;
        SCOPED_TRACE(name + ", " + std::to_string(width) + " x " + std::to_string(height));
        EXPECT_LT(left * 3, width) << "blank on the left";
        EXPECT_LT(right * 3, width) << "blank on the right";
        EXPECT_LT(top * 3, height) << "blank above";
        EXPECT_LT(bottom * 3, height) << "blank below";
    }
}

}  // namespace
