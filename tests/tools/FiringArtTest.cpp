// The demo figures firing: every figure with a firearm has its aimed firing
// row (28) painted with the gun raised and pointing the row's way, its
// muzzle where the row marks the hand, raised by the firing height; not the
// standing picture. Read from the demo folder's animation files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DemoSpriteFile.h"

namespace {


struct FiringArtFigure {
    const char* file;
    const char* profile;
};
constexpr FiringArtFigure kFiringArtFigures[] = {{"pellam", "pellam"},     {"pellam", "pellam_scarecrow"},
                                                 {"tobin", "tobin"},       {"ysolde", "ysolde"},
                                                 {"brannock", "brannock"}, {"quintaro", "quintaro"},
                                                 {"villain", "villain"}};

constexpr int kFiringArtHeight = 32;  // the height shots leave a standing figure at

// The firing frame of each direction against the pose at rest: pixels
// changed, and painted past the resting figure on the side it faces, line
// by line.
struct FiringArtChange {
    int changed = 0, beyond = 0;
    bool atMuzzle = false;  // a changed pixel within 3 of (mx, my)
};
FiringArtChange FiringArtCompare(const demoart::DemoSpriteFile::Frame& aim, const demoart::DemoSpriteFile::Frame& rest, int side, int hotX,
                                 int mx, int my) {
    FiringArtChange change;
    for (int y = 0; y < aim.height && y < rest.height; ++y) {
        // The resting figure's outermost pixel of this line on the facing side.
        int edge = hotX;
        for (int x = 0; x < rest.width; ++x)
            if (rest.At(x, y)) edge = side > 0 ? std::max(edge, x) : std::min(edge, x);
        for (int x = 0; x < aim.width && x < rest.width; ++x) {
            if (aim.Colour(x, y) == rest.Colour(x, y)) continue;
            ++change.changed;
            if (aim.At(x, y) && side != 0 && (x - edge) * side > 0) ++change.beyond;
            if (aim.At(x, y) && std::abs(x - mx) <= 3 && std::abs(y - my) <= 3) change.atMuzzle = true;
        }
    }
    return change;
}

// Facing across the screen, the raised arm and gun reach out past the
// standing figure on that side (nearer the viewer's line of sight the gun
// is foreshortened over the body, so there only its tip may show past
// it). In every direction the frame differs from the standing one at the
// muzzle, which sits at the row's hand mark raised by the firing height
// (facing straight away it is hidden behind the figure). Lying (8), the
// gun reaches out past the lying figure (6) the same way.
TEST(FiringArtTest, EveryFirearmFigureRaisesItsGunTheWayItFaces) {
    for (const FiringArtFigure& figure : kFiringArtFigures) {
        SCOPED_TRACE(std::string(figure.file) + "/" + figure.profile);
        const demoart::DemoSpriteFile& file = demoart::DemoSprite(figure.file);
        ASSERT_TRUE(file.error.empty()) << file.error;
        ASSERT_TRUE(file.profiles.count(figure.profile));
        const demoart::DemoSpriteFile::Profile& profile = file.profiles.at(figure.profile);
        for (uint16_t animation : {0, 28, 6, 8}) {
            ASSERT_EQ(profile.firstFrames.count(animation), 1u) << animation;
            ASSERT_EQ(profile.firstFrames.at(animation).size(), 16u) << animation;
        }
        const auto& marks = profile.points.at(28);
        for (int d = 0; d < 16; ++d) {
            SCOPED_TRACE("direction " + std::to_string(d));
            const int side = d % 8 < 2 || d % 8 > 6 ? 0 : (d < 8 ? 1 : -1);  // screen right, left, neither
            for (const auto& [rest, firing] : {std::pair<uint16_t, uint16_t>{0, 28}, {6, 8}}) {
                SCOPED_TRACE("animation " + std::to_string(firing));
                const int restFrame = profile.firstFrames.at(rest)[d], aimFrame = profile.firstFrames.at(firing)[d];
                ASSERT_LT(aimFrame, static_cast<int>(file.frames.size()));
                ASSERT_NE(aimFrame, restFrame);
                const FiringArtChange change =
                    FiringArtCompare(file.frames[aimFrame], file.frames[restFrame], side, profile.hotX,
                                     marks[d].first, marks[d].second - kFiringArtHeight);
                EXPECT_GE(change.changed, 20);
                if (side != 0) {
                    EXPECT_GE(change.beyond, 20) << "the arm and gun reach out beyond the figure at rest";
                }
                if (firing == 28 && d != 0) {
                    EXPECT_TRUE(change.atMuzzle) << "the muzzle at the hand mark, at the firing height";
                }
            }
        }
    }
}

}  // namespace
