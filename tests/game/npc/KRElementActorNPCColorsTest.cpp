// The alert colours: the ramps from the level's colours, the current
// colour by alert and levels, the flash, the fading cone, and indices
// past the tables.
#include <gtest/gtest.h>

#include <array>

#include "NPCSightTestSupport.h"

namespace {

using NPC = KRElementActorNPC;
using RGB = std::array<int, 3>;

class KRElementActorNPCColorsTest : public NPCSightTest {
protected:
    void SetUp() override {
        NPCSightTest::SetUp();
        // Green, yellow, red and pink, red in the lowest byte.
        NPC::InitColors(0x00C000, 0x00E0F0, 0x0000FF, 0xFFA0FF);
        NPC::InitCivilianColors(0xAFFFAF, 0xA0F8FF, 0x618EFF);
    }
    static RGB Colour(Brain* npc, RGB given = {1, 2, 3}) {
        uint8_t r = static_cast<uint8_t>(given[0]), g = static_cast<uint8_t>(given[1]), b = static_cast<uint8_t>(given[2]);
        npc->GetAlertColor(r, g, b);
        return {r, g, b};
    }
    static RGB Green(int i) {
        return {NPC::marrayGreenAlertColorR[i], NPC::marrayGreenAlertColorG[i], NPC::marrayGreenAlertColorB[i]};
    }
};

TEST_F(KRElementActorNPCColorsTest, TheVillainsGreenRampRunsFromTheLevelsGreenAndTakesTheLargerIndex) {
    Brain* villain = NPC(0x17);
    villain->mView.mslAlertStatus = 0;
    EXPECT_EQ(Colour(villain), (RGB{0, 0xC0, 0}));
    villain->muwSuspectLevels[0] = 8191;
    EXPECT_EQ(Colour(villain), Green(31));
    // f = 31/36 of the way to yellow.
    EXPECT_EQ(Green(31), (RGB{0xF0 * 31 / 36, static_cast<int>(0xE0 * 31.0f / 36 + 0xC0 * 5.0f / 36), 0}));

    villain->muwSuspectLevels[0] = 256;       // index 1
    villain->muwSuspectLevels[4] = 512 * 9;  // the alarm's index 9
    EXPECT_EQ(Colour(villain), Green(9));

    // Past the table: the last entry, no read beyond it.
    villain->muwSuspectLevels[0] = 8192;
    villain->muwSuspectLevels[4] = 0;
    EXPECT_EQ(Colour(villain), Green(31));
    villain->mView.mslAlertStatus = 1;
    villain->muwSuspectLevels[1] = 8192;
    villain->muwSuspectLevels[3] = 8192;
    EXPECT_EQ(Colour(villain), (RGB{NPC::marrayYellowAlertColorR[31][0], NPC::marrayYellowAlertColorG[31][0],
                                     NPC::marrayYellowAlertColorB[31][0]}))
        << "row 31 holds one written entry";
    villain->mView.mslAlertStatus = 5;
    EXPECT_EQ(Colour(villain), (RGB{NPC::marrayPinkAlertColorR[0], NPC::marrayPinkAlertColorG[0],
                                     NPC::marrayPinkAlertColorB[0]}));
}

TEST_F(KRElementActorNPCColorsTest, FlashFadeSwayAndTheCiviliansOwnRamps) {
    Brain* villain = NPC(0x17);
    villain->mbAlertFlash = 1;
    EXPECT_EQ(Colour(villain), (RGB{255, 255, 255}));
    villain->mbAlertFlash = 0;

    // A dying villain's cone: red by the square of the radius left.
    villain->mView.mubViewStatus = 8;
    villain->mView.muwRadius = 150;  // half the standard 300
    EXPECT_EQ(Colour(villain), (RGB{255 / 4, 0, 0}));
    villain->mView.mubViewStatus = 2;
    villain->mView.mslAlertStatus = 2;
    villain->mubSwayStrength = 50;
    EXPECT_EQ(Colour(villain), (RGB{127, 0, 0}));

    Brain* civilian = NPC(KRelementTypeCivilian);
    EXPECT_EQ(Colour(civilian), (RGB{0xAF, 0xFF, 0xAF}));
    civilian->mView.mslAlertStatus = 2;
    EXPECT_EQ(Colour(civilian), (RGB{0xFF, 0x8E, 0x61}));
    civilian->mView.mslAlertStatus = 5;
    EXPECT_EQ(Colour(civilian, {9, 8, 7}), (RGB{9, 8, 7})) << "in love it keeps the caller's colour";
}
}  // namespace
