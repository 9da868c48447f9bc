// The scene painter: raised outlines cover their faces and are lit from
// one side, a night is dark and cool enough for the lightning's grey,
// water deepens away from its shore; and a level description's masks take
// their pictures from a painted sight obstacle. Tracks, water towers and
// the evening light of a level seen square on.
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

// A railway track seen square on: the rails' bright heads `gauge` apart
// over the ballast between them; where a second track leaves it, the
// line's rails run on unbroken over the turnout's sleepers.
TEST(ScenePainterTest, ATrackHasTwoBrightRailsOverItsBallastAndATurnoutKeepsThemWhole) {
    scene::Scene s;
    s.width = 240, s.height = 120;
    s.square = true;
    s.ground.push_back({{0, 0}, {240, 0}, {240, 120}, {0, 120}});
    s.tracks.push_back({{{20, 60}, {220, 60}}, 28});
    const scene::Painted line = scene::Paint(s, 24, 12);
    for (int x : {60, 100, 140}) {
        // Heads 14 either side of the middle, the ballast between.
        EXPECT_GT(Light(At(line, x, 45)), 500) << x;
        EXPECT_GT(Light(At(line, x, 73)), 500) << x;
        EXPECT_GT(Light(At(line, x, 45)), Light(At(line, x, 55)) + 150) << x;
    }
    s.tracks.push_back({{{100, 60}, {160, 100}, {220, 100}}, 28});
    const scene::Painted turnout = scene::Paint(s, 24, 12);
    for (int x : {104, 112, 120}) {
        EXPECT_GT(Light(At(turnout, x, 45)), 500) << x;
        EXPECT_GT(Light(At(turnout, x, 73)), 500) << x;
    }
}

// A solid standing where the scene names a water tower is painted as one:
// its tank high on legs, open ground between them below; as a plain
// solid the same outline is a walled house.
TEST(ScenePainterTest, AWaterTowerStandsOnLegsWhereAHouseWouldBeWalled) {
    scene::Scene s;
    s.width = 160, s.height = 200;
    s.ground.push_back({{0, 0}, {160, 0}, {160, 200}, {0, 200}});
    scene::Solid tower;
    tower.outline = {{62, 160}, {98, 160}, {98, 190}, {62, 190}};
    tower.bottoms.assign(4, 0);
    tower.tops.assign(4, 150);
    s.solids.push_back(tower);
    const scene::Painted house = scene::Paint(s, 16, 20);
    s.towers.push_back({80, 175});
    const scene::Painted painted = scene::Paint(s, 16, 20);
    auto covered = [](const scene::Painted& p, int x, int y) {
        const scene::Coverage& c = p.solids[0];
        const int cx = x - c.x, cy = y - c.y;
        return cx >= 0 && cy >= 0 && cx < c.width && cy < c.height && c.pixels[static_cast<size_t>(cy) * c.width + cx] != 0;
    };
    EXPECT_TRUE(covered(house, 80, 185)) << "a house's wall";
    EXPECT_FALSE(covered(painted, 80, 185)) << "between the tower's legs";
    EXPECT_TRUE(covered(painted, 80, 190 - 8 - 100)) << "its tank";
}

// Dusk warms the lit ground and keeps it brighter than a night.
TEST(ScenePainterTest, DuskIsWarmerThanDayAndBrighterThanNight) {
    scene::Scene dusk = Yard(false);
    dusk.dusk = true;
    const scene::Painted evening = scene::Paint(dusk, 24, 18), day = scene::Paint(Yard(false), 24, 18),
                         night = scene::Paint(Yard(true), 24, 18);
    long warmDusk = 0, warmDay = 0, lightDusk = 0, lightNight = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 240; ++x) {
            const Rgb e = At(evening, x, y), d = At(day, x, y);
            warmDusk += e.r - e.b, warmDay += d.r - d.b;
            lightDusk += Light(e), lightNight += Light(At(night, x, y));
        }
    EXPECT_GT(warmDusk, warmDay + 240 * 180 * 10);
    EXPECT_GT(lightDusk, lightNight);
}

// A motion obstacle under a sight obstacle (a building's block) is the
// building's ground: no rock is painted for it.
TEST(ScenePainterTest, AnObstacleUnderASolidIsNoRock) {
    scene::Scene s = Yard(false);
    const scene::Painted plain = scene::Paint(s, 24, 18);
    s.obstacles.push_back({{110, 100}, {130, 100}, {130, 115}, {110, 115}});
    const scene::Painted under = scene::Paint(s, 24, 18);
    EXPECT_EQ(plain.picture.Pixels(), under.picture.Pixels());
    s.obstacles.back() = {{190, 20}, {220, 20}, {220, 40}, {190, 40}};
    const scene::Painted rock = scene::Paint(s, 24, 18);
    EXPECT_NE(plain.picture.Pixels(), rock.picture.Pixels()) << "in the open it is a rock";
}

// The background's painted-only lines: tracks, towers, the evening light
// and the square-on ground; a bad one names its problem.
TEST(ScenePainterTest, TheBackgroundDescribesTracksTowersAndLight) {
    const std::string head = "hunk BGND\npicture Test\nsize 160,120\nminimap 16,12\n";
    LevelDescription::Files files;
    std::string error;
    EXPECT_TRUE(LevelDescription::Make(head + "light dusk\nsquare\ntrack 10,60 150,60 gauge=20\ntower 80,30\n", "",
                                       files, &error))
        << error;
    for (const char* bad : {"track 10,60\n", "track 10,60 150,60 gauge=2\n", "tower\n", "light noon\n"}) {
        EXPECT_FALSE(LevelDescription::Make(head + bad, "", files, &error)) << bad;
        EXPECT_NE(error.find("line 5"), std::string::npos) << error;
    }
}

}  // namespace
