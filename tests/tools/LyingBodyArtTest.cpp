// The demo figures as bodies on the ground: hurt (30), knocked down (32),
// killed (33) or tied up (139), and Lirae stunned without her animal (81).
// Whatever way a figure faced when it fell, the frame its body rests on
// (a row's last) lies across the view, wider than it is tall and low on
// the ground: never end on, short and upright, like someone still
// standing. Every row but the tied one's is a fall a player sees: it
// starts on the figure's feet and goes down through a frame neither
// standing nor lying. Read from the demo folder's animation files.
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
    bool Across() const { return Width() > Height(); }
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

// The body rows of a figure's profile; the falls among them.
std::vector<uint16_t> BodiesOf(const demoart::PersonKind& kind, bool fallsOnly) {
    std::vector<uint16_t> bodies = {30, 32, 33};
    if (!fallsOnly) bodies.push_back(139);
    if (std::string(kind.profile) == "lirae") bodies.push_back(81);
    return bodies;
}

TEST(LyingBodyArtTest, EveryBodyOnTheGroundLiesAcrossTheViewInEveryDirection) {
    for (const demoart::PersonKind& kind : demoart::kPersonKinds) {
        SCOPED_TRACE(std::string(kind.file) + "/" + kind.profile);
        const demoart::PersonArt art = demoart::PersonArtOf(kind);
        ASSERT_NE(art.profile, nullptr) << art.file.error;
        const std::vector<int>& standing = art.profile->firstFrames.at(0);
        for (uint16_t animation : BodiesOf(kind, false)) {
            ASSERT_EQ(art.profile->rowFrames.count(animation), 1u) << animation;
            const std::vector<std::vector<int>>& rows = art.profile->rowFrames.at(animation);
            ASSERT_EQ(rows.size(), 16u) << animation;
            for (int d = 0; d < 16; ++d) {
                ASSERT_FALSE(rows[d].empty()) << animation;
                const PaintedBox body = PaintedBoxOf(art.file.frames[rows[d].back()]);
                const PaintedBox upright = PaintedBoxOf(art.file.frames[standing[d]]);
                EXPECT_TRUE(body.Across()) << "animation " << animation << ", facing " << d;
                EXPECT_GT(body.top, upright.top + upright.Height() / 2)
                    << "animation " << animation << ", facing " << d << ": above a standing figure's middle";
            }
        }
    }
}

// From the feet (the top of the picture no more than an eighth of a
// standing figure's height below a standing figure's), through a frame
// sunk lower yet not lying across, to the ground.
TEST(LyingBodyArtTest, EveryFallGoesDownThroughAFrameBetweenStandingAndLying) {
    for (const demoart::PersonKind& kind : demoart::kPersonKinds) {
        SCOPED_TRACE(std::string(kind.file) + "/" + kind.profile);
        const demoart::PersonArt art = demoart::PersonArtOf(kind);
        ASSERT_NE(art.profile, nullptr) << art.file.error;
        const std::vector<int>& standing = art.profile->firstFrames.at(0);
        for (uint16_t animation : BodiesOf(kind, true)) {
            const std::vector<std::vector<int>>& rows = art.profile->rowFrames.at(animation);
            for (int d = 0; d < 16; ++d) {
                const std::vector<int>& fall = rows[d];
                ASSERT_GE(fall.size(), 3u) << "animation " << animation << ", facing " << d;
                const PaintedBox upright = PaintedBoxOf(art.file.frames[standing[d]]);
                const int onFeet = upright.top + upright.Height() / 8;
                const PaintedBox first = PaintedBoxOf(art.file.frames[fall.front()]);
                EXPECT_TRUE(!first.Across() && first.top <= onFeet)
                    << "animation " << animation << ", facing " << d << ": starts on the feet";
                const bool between = std::any_of(fall.begin() + 1, fall.end() - 1, [&](int frame) {
                    const PaintedBox box = PaintedBoxOf(art.file.frames[frame]);
                    return !box.Across() && box.top > onFeet;
                });
                EXPECT_TRUE(between) << "animation " << animation << ", facing " << d << ": no frame going down";
            }
        }
    }
}

}  // namespace
