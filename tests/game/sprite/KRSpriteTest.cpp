/*
 * Checks the state a KRSprite has before anything is loaded into it, and that a change of posture
 * remembers the posture it replaced.
 */
#include "game/sprite/KRSprite.h"

#include <gtest/gtest.h>

#include "DataFolderTest.h"
#include "engine/QLFile.h"

namespace {

class KRSpriteTest : public DataFolderTest {};

TEST_F(KRSpriteTest, ANewSpriteCoversOneMapUnitAndStandsNowhere) {
    KRSprite sprite;
    EXPECT_TRUE(sprite.mboxScreen.IsSomewhere());
    EXPECT_EQ(sprite.mboxScreen.GetMin().x, 0.0f);
    EXPECT_EQ(sprite.mboxScreen.GetMax().x, 1.0f);
    EXPECT_EQ(sprite.mboxScreen.GetMax().y, 1.0f);
    EXPECT_EQ(sprite.mlDisplayOrderBias, 0);
    EXPECT_EQ(sprite.mfDisplayOrder, 0.0f);
    EXPECT_EQ(sprite.mpSector, nullptr);
    EXPECT_EQ(sprite.GetCurrentAverageSpeed(), 0.0f);
}

TEST_F(KRSpriteTest, SetPostureKeepsThePreviousOne) {
    KRSprite sprite;
    sprite.SetPosture(KRpostureLying);
    // The second change is the one that counts: it has to move Lying into the previous posture
    // before storing Dead.
    sprite.SetPosture(KRpostureDead);
    EXPECT_EQ(sprite.mulPosture, KRpostureDead);
    EXPECT_EQ(sprite.mulPreviousPosture, KRpostureLying);
}

}  // namespace
