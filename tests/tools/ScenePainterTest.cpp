// The scene painter: raised outlines cover their faces and are lit from
// one side, a night is dark and cool enough for the lightning's grey,
// water deepens away from its shore; and a level description's masks take
// their pictures from a painted sight obstacle.
#include <gtest/gtest.h>

#include <string>

#include "LevelDescription.h"
#include "ScenePainter.h"

namespace {

using scene::Point;

// A 240 x 180 scene: packed earth, one building on the isometric grid (a
// front corner at 120,130, 50 high), and a pond at the left.
scene::Scene Yard(bool night) {
    scene::Scene s;
    s.width = 240, s.height = 180;
    s.night = night, s.brightness = 60;
    s.ground.push_back({{0, 0}, {240, 0}, {240, 180}, {0, 180}});
    scene::Solid building;
    building.outline = {{120, 130}, {170, 105}, {130, 85}, {80, 110}};
    building.bottoms.assign(4, 0);
    building.tops.assign(4, 50);
    s.solids.push_back(building);
    s.zones.push_back({scene::kWater, {{4, 150}, {64, 150}, {64, 178}, {4, 178}}});
    return s;
}

struct Rgb {
    int r, g, b;
};
Rgb At(const scene::Painted& p, int x, int y) {
    const uint16_t v = p.picture.Pixels()[static_cast<size_t>(y) * p.picture.Width() + x];
    return {(v >> 11) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3};
}
int Light(Rgb c) { return c.r + c.g + c.b; }
// The mean of a small patch, so texture does not decide a comparison.
Rgb Patch(const scene::Painted& p, int cx, int cy) {
    Rgb sum{0, 0, 0};
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x) {
            const Rgb c = At(p, x, y);
            sum.r += c.r, sum.g += c.g, sum.b += c.b;
        }
    return {sum.r / 25, sum.g / 25, sum.b / 25};
}

TEST(ScenePainterTest, ARaisedOutlineCoversItsFacesIsLitFromTheLeftAndCastsAShadow) {
    const scene::Painted p = scene::Paint(Yard(false), 24, 18);
    ASSERT_EQ(p.solids.size(), 1u);
    const scene::Coverage& c = p.solids[0];
    // The box holds the outline raised by its height.
    EXPECT_LE(c.x, 80);
    EXPECT_GE(c.x + c.width, 170);
    EXPECT_LE(c.y, 85 - 50);
    EXPECT_GE(c.y + c.height, 130);
    auto covered = [&](int x, int y) {
        return x >= c.x && y >= c.y && x < c.x + c.width && y < c.y + c.height &&
               c.pixels[static_cast<size_t>(y - c.y) * c.width + (x - c.x)] != 0;
    };
    // The two front faces halfway up, the roof over the back corner; not
    // the ground beside it.
    EXPECT_TRUE(covered(100, 120 - 25));
    EXPECT_TRUE(covered(145, 117 - 25));
    EXPECT_TRUE(covered(130, 85 - 50 + 3));
    EXPECT_FALSE(covered(60, 120));
    EXPECT_FALSE(covered(130, 150));
    // The face turned to the left is the lit one.
    EXPECT_GT(Light(Patch(p, 100, 120 - 25)), Light(Patch(p, 145, 117 - 25)) + 30);
    // Its shadow falls to the right, away from the light.
    EXPECT_LT(Light(Patch(p, 185, 112)), Light(Patch(p, 40, 112)) - 30);
}

TEST(ScenePainterTest, ANightIsDarkAndCoolAndTheFlashOfItStaysGrey) {
    const scene::Painted day = scene::Paint(Yard(false), 24, 18);
    const scene::Painted night = scene::Paint(Yard(true), 24, 18);
    long dayLight = 0, nightLight = 0, red = 0, blue = 0, flash = 0;
    const int count = 240 * 180;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 240; ++x) {
            const Rgb d = At(day, x, y), n = At(night, x, y);
            dayLight += Light(d), nightLight += Light(n);
            red += n.r, blue += n.b;
            // The lightning's grey: twice the 5-bit blue plus 8, at most 31.
            flash += std::min(2 * (n.b >> 3) + 8, 31);
        }
    EXPECT_LT(nightLight * 3, dayLight * 2) << "dark";
    EXPECT_GT(blue, red) << "cool";
    EXPECT_LT(flash / count, 26) << "the flash brightens without turning white";
    // The minimap of a night is lifted so that it reads.
    long map = 0;
    for (uint16_t v : night.minimap.Pixels()) map += ((v >> 11) << 3) + (((v >> 5) & 63) << 2) + ((v & 31) << 3);
    EXPECT_GT(map / static_cast<long>(night.minimap.Pixels().size()), nightLight / count);
}

TEST(ScenePainterTest, WaterDeepensAwayFromItsShore) {
    const scene::Painted p = scene::Paint(Yard(false), 24, 18);
    const Rgb middle = Patch(p, 34, 166), shore = Patch(p, 34, 153), ground = Patch(p, 34, 135);
    EXPECT_LT(Light(middle), Light(shore)) << "darker where it is deep";
    EXPECT_GT(middle.b - middle.r, ground.b - ground.r + 20) << "bluer than the ground";
}

TEST(ScenePainterTest, AMaskCoversAPaintedSightObstacleOrSaysWhyNot) {
    const std::string level =
        "hunk BGND\npicture Test\nsize 160,120\nminimap 16,12\n"
        "hunk SGHT\nobstacle 40,80,0,30 100,50,0,30 110,55,0,30 50,85,0,30\n"
        "hunk MASK\nlayer\nmask 1 cover=";
    LevelDescription::Files files;
    std::string error;
    EXPECT_TRUE(LevelDescription::Make(level + "0\ncharacter 40,80 100,50\n", "", files, &error)) << error;
    EXPECT_FALSE(LevelDescription::Make(level + "3\n", "", files, &error));
    EXPECT_NE(error.find("sight obstacle 3 of 1"), std::string::npos) << error;
    EXPECT_FALSE(LevelDescription::Make("hunk MASK\nlayer\nmask 1 cover=0\n", "", files, &error));
    EXPECT_NE(error.find("no background"), std::string::npos) << error;
}

}  // namespace
