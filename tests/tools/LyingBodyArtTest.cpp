// The demo figures as bodies on the ground: hurt (30), knocked down (32),
// killed (33) or tied up (139), and Lirae stunned without her animal (81).
// Whatever way a figure faced when it fell, its body lies across the view,
// wider than it is tall and low on the ground: never end on, short and
// upright, like someone still standing. Read from the demo folder's
// animation files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "DemoSpriteFile.h"

namespace {

struct PaintedBox {
    int left = 0, top = 0, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};
PaintedBox PaintedBoxOf(const demoart::DemoSpriteFile::Frame& f) {
    PaintedBox box{f.width, f.height, -1, -1};
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (f.At(x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

TEST(LyingBodyArtTest, EveryBodyOnTheGroundLiesAcrossTheViewInEveryDirection) {
    for (const demoart::PersonKind& kind : demoart::kPersonKinds) {
        SCOPED_TRACE(std::string(kind.file) + "/" + kind.profile);
        const demoart::PersonArt art = demoart::PersonArtOf(kind);
        ASSERT_NE(art.profile, nullptr) << art.file.error;
        const auto& rowsOf = art.profile->firstFrames;
        const std::vector<int>& standing = rowsOf.at(0);
        std::vector<uint16_t> bodies = {30, 32, 33, 139};
        if (std::string(kind.profile) == "lirae") bodies.push_back(81);
        for (uint16_t animation : bodies) {
            ASSERT_EQ(rowsOf.count(animation), 1u) << animation;
            const std::vector<int>& rows = rowsOf.at(animation);
            ASSERT_EQ(rows.size(), 16u) << animation;
            for (int d = 0; d < 16; ++d) {
                const PaintedBox body = PaintedBoxOf(art.file.frames[rows[d]]);
                const PaintedBox upright = PaintedBoxOf(art.file.frames[standing[d]]);
                EXPECT_GT(body.Width(), body.Height()) << "animation " << animation << ", facing " << d;
                EXPECT_GT(body.top, upright.top + upright.Height() / 2)
                    << "animation " << animation << ", facing " << d << ": above a standing figure's middle";
            }
        }
    }
}

}  // namespace
