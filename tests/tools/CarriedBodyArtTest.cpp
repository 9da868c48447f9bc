// The demo figures carried over a shoulder: every figure that can be carried
// has the rows a carried body plays (108 over Brannock's shoulder, 109 and
// 110 over Quintaro's two), painted as a body folded over the carrier's
// shoulder rather than standing, and shown in front of the carrier it is
// drawn after. Read from the demo folder's animation files, frame by frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "DemoSpriteFile.h"

namespace {

// Pixels painted, and the mean row and column of them.
struct CarriedArtSpread {
    int count = 0;
    double meanX = 0, meanY = 0;
    int lowest = -1;
};
CarriedArtSpread CarriedArtSpreadOf(const demoart::DemoSpriteFile::Frame& f) {
    CarriedArtSpread s;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (f.At(x, y)) {
                ++s.count;
                s.meanX += x;
                s.meanY += y;
                s.lowest = y;
            }
    if (s.count > 0) s.meanX /= s.count, s.meanY /= s.count;
    return s;
}

// Painted pixels of `body` where `under` (the carrier's frame) shows none.
int CarriedArtShowingBeside(const demoart::DemoSpriteFile::Frame& body, const demoart::DemoSpriteFile::Frame& under) {
    int n = 0;
    for (int y = 0; y < body.height && y < under.height; ++y)
        for (int x = 0; x < body.width && x < under.width; ++x) n += body.At(x, y) && !under.At(x, y);
    return n;
}

// Each carried row a direction: not the standing picture, the body up at
// the shoulder (its pixels in the frame's upper half on the whole, none
// near the feet), and for Quintaro's two the first over his right
// shoulder, the second over his left.
TEST(CarriedBodyArtTest, EveryCarriedKindHangsOverTheShoulderInEveryDirection) {
    for (const demoart::PersonKind& kind : demoart::kPersonKinds) {
        SCOPED_TRACE(std::string(kind.file) + "/" + kind.profile);
        const demoart::PersonArt art = demoart::PersonArtOf(kind);
        ASSERT_NE(art.profile, nullptr) << art.file.error;
        const demoart::DemoSpriteFile& file = art.file;
        const demoart::DemoSpriteFile::Profile& profile = *art.profile;
        ASSERT_EQ(profile.firstFrames.count(0), 1u);
        const std::vector<int>& standing = profile.firstFrames.at(0);
        ASSERT_EQ(standing.size(), 16u);
        for (uint16_t animation : {108, 109, 110}) {
            ASSERT_EQ(profile.firstFrames.count(animation), 1u) << animation;
            const std::vector<int>& carried = profile.firstFrames.at(animation);
            ASSERT_EQ(carried.size(), 16u) << animation;
            for (int d = 0; d < 16; ++d) {
                ASSERT_LT(carried[d], static_cast<int>(file.frames.size()));
                EXPECT_NE(carried[d], standing[d]) << "animation " << animation << ", direction " << d;
                const demoart::DemoSpriteFile::Frame& frame = file.frames[carried[d]];
                const CarriedArtSpread s = CarriedArtSpreadOf(frame);
                EXPECT_GT(s.count, 80) << "animation " << animation << ", direction " << d;
                EXPECT_LT(s.meanY, frame.height / 2.0) << "animation " << animation << ", direction " << d;
                EXPECT_LT(s.lowest, profile.hotY - 6) << "animation " << animation << ", direction " << d;
            }
        }
        // Facing the viewer his right is the screen's left; facing away, its right.
        const auto& first = profile.firstFrames.at(109);
        const auto& second = profile.firstFrames.at(110);
        auto middle = [&](int frame) { return CarriedArtSpreadOf(file.frames[frame]).meanX; };
        EXPECT_LT(middle(first[8]) + 4, middle(second[8]));
        EXPECT_GT(middle(first[0]), middle(second[0]) + 4);
    }
}

// Drawn after their carriers at the carrier's feet, the bodies show beside
// and over him in every direction: one over Brannock's shoulder, and over
// Quintaro's both shoulders at once, the second beside the first. The
// carriers' own carrying rows hold no painted body of their own.
TEST(CarriedBodyArtTest, TheBodiesShowOnTheirCarriersShoulders) {
    const demoart::DemoSpriteFile& villain = demoart::DemoSprite("villain");
    const demoart::DemoSpriteFile& brannock = demoart::DemoSprite("brannock");
    const demoart::DemoSpriteFile& quintaro = demoart::DemoSprite("quintaro");
    for (const demoart::DemoSpriteFile* file : {&villain, &brannock, &quintaro}) ASSERT_TRUE(file->error.empty()) << file->error;
    const demoart::DemoSpriteFile::Profile& guard = villain.profiles.at("villain");
    const auto& brannockCarry = brannock.profiles.at("brannock").firstFrames.at(42);
    const auto& brannockStanding = brannock.profiles.at("brannock").firstFrames.at(0);
    const auto& quintaroCarry = quintaro.profiles.at("quintaro").firstFrames.at(42);
    const auto& quintaroStanding = quintaro.profiles.at("quintaro").firstFrames.at(0);
    for (int d = 0; d < 16; ++d) {
        SCOPED_TRACE("direction " + std::to_string(d));
        const demoart::DemoSpriteFile::Frame& withBrannock = villain.frames[guard.firstFrames.at(108)[d]];
        const demoart::DemoSpriteFile::Frame& onQuintaro = villain.frames[guard.firstFrames.at(109)[d]];
        const demoart::DemoSpriteFile::Frame& second = villain.frames[guard.firstFrames.at(110)[d]];
        EXPECT_GT(CarriedArtShowingBeside(withBrannock, brannock.frames[brannockCarry[d]]), 40);
        EXPECT_GT(CarriedArtShowingBeside(onQuintaro, quintaro.frames[quintaroCarry[d]]), 40);
        EXPECT_GT(CarriedArtShowingBeside(second, quintaro.frames[quintaroCarry[d]]), 40);
        EXPECT_GT(CarriedArtShowingBeside(second, onQuintaro), 40) << "the second body lies apart from the first";
        // Carrying he is hardly wider than standing: his arms, no body.
        const int brannockWider =
            CarriedArtShowingBeside(brannock.frames[brannockCarry[d]], brannock.frames[brannockStanding[d]]);
        const int quintaroWider =
            CarriedArtShowingBeside(quintaro.frames[quintaroCarry[d]], quintaro.frames[quintaroStanding[d]]);
        EXPECT_LT(brannockWider, CarriedArtSpreadOf(withBrannock).count);
        EXPECT_LT(quintaroWider, CarriedArtSpreadOf(onQuintaro).count);
    }
}

}  // namespace
