// The villain tests' villain and fixture: a villain NPC made concrete that
// records the kinds it thinks, standing in the fixture's sector on the
// actors' engine and grid.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "PlacedElement.h"
#include "game/spatial/KRAmbushPoint.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRElementActorNPCVillain.h"
#include "npc/NPCTestSupport.h"

class TestVillain : public Placed<KRElementActorNPCVillain> {
public:
    TestVillain() : Placed<KRElementActorNPCVillain>(KRelementTypeVillain) {}
    bool Think(KRStimulus& stimulus) override {
        mThought.push_back(stimulus.mulKind);
        return KRElementActorNPCVillain::Think(stimulus);
    }
    std::vector<uint32_t> mThought;
};

class VillainTest : public NPCTest {
protected:
    void SetUp() override {
        NPCTest::SetUp();
        mpEngine->mvMapSize = QLGeoVector2D(1000, 1000);
        KRArtificialIntelligence::muwVillains = 0;
        // The tick never moves in these tests: a villain made where an earlier
        // test's stood would read that one's view radius.
        KRSightObstacle::ResetLastViewedGround();
    }
    void TearDown() override {
        KRArtificialIntelligence::marrayAmbushPoints.Destroy();
        NPCTest::TearDown();
    }
    // A villain standing at the point in the fixture's sector.
    TestVillain* At(float x, float y) {
        auto* villain = Make<TestVillain>();
        villain->mpSprite->mMoveBox = QLGeoBoundingBox2D(-5, -5, 5, 5);
        villain->mpSprite->mulPosture = 0;
        villain->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        villain->mpSprite->mpSector = &mSector;
        villain->mpSprite->ComputePositionAll();
        return villain;
    }
    // Gives the sprite a row for the animation.
    static void GiveRow(KRElement* element, uint32_t animation) {
        QLArray<uint16_t>& rows = element->mpSprite->marrayRowOfAnimation;
        while (rows.Count() <= static_cast<int>(animation)) rows.InsertLast(KRSprite::kNoRow);
        rows[static_cast<int>(animation)] = 0;
    }
    KRSectorMotionArea mSector;
};
