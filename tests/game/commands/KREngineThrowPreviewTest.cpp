// The armed throw's preview: the apex a throw takes by its distance, the
// reach, the preview computed once per pointer rest, the watch's ellipse,
// the balloon's track, the knife's line to its target, and a card that
// would land nowhere, and a horse refusing the jump onto it.
#include <gtest/gtest.h>

#include <cmath>

#include "LogCapture.h"
#include "TestBrainNPC.h"
#include "level/EngineTestActor.h"
#include "spatial/GridTestSupport.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRQuintaro.h"
#include "game/characters/KRTobin.h"
#include "game/characters/KRYsolde.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "game/level/KRaction.h"
#include "game/level/KRrawInput.h"
#include "game/objects/KRElementProjectile.h"
#include "game/sprite/KRSprite.h"

namespace {

template <class T>
using Character = EngineTestCharacter<T>;

// Registers the preview projectile before the engine is made.
struct PreviewRegistration {
    PreviewRegistration() { KRElementProjectile::RegisterEngineCreator(); }
    ~PreviewRegistration() {
        KRManagerFactory::UnregisterAll();
        KRProjectileInterface::mpMaker = nullptr;
    }
};

class ThrowPreview : public ::testing::Test {
protected:
    ThrowPreview() {
        // Open ground of 1024 x 1024 units, walkable but for a corner.
        GridTest::Prepare(mGrid, 16, 16, 1);
        EXPECT_TRUE(mGrid.AddSector(GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 900, 900), 0, true));
        EXPECT_TRUE(mGrid.Finalize());
        mEngine.mpFastFindGrid = &mGrid;
        mPreview = mEngine.mpPreviewProjectile.get();
    }
    ~ThrowPreview() override { mEngine.mpFastFindGrid = nullptr; }
    template <class T>
    T* Place(QLGeoVector3D at) {
        auto* character = new Character<T>;
        mEngine.marrayElements.InsertLast(character);
        character->mpSprite->mPosition3D = at;
        character->mpSprite->mPositionMap = QLGeoPoint2D(at.x, at.y - at.z);
        character->mpSprite->mGoalMap = character->mpSprite->mPositionMap;
        character->mpSprite->mPositionSprite = character->mpSprite->mPositionMap;
        return character;
    }
    // The preview of the type with the pointer resting at a point.
    bool Aim(uint16_t type, QLGeoPoint2D point) {
        mPreview->SetObjectType(type);
        mEngine.mbPreviewShown = 0;
        mEngine.mlHoverCounter = 2;
        mEngine.mpointCursorPrevious = point;
        return mEngine.StateIsValidTrajectory(point, point);
    }
    // The ticks the preview's path takes to come within reach of a point.
    uint32_t TicksTo(QLGeoPoint3D aim) const {
        uint32_t ticks = 0;
        for (const KRpointTrajectory* point : mPreview->mlistTrajectory) {
            ticks += point->muwTicks;
            const QLGeoPoint3D& p = point->mPoint;
            if (std::fabs(p.x - aim.x) < 0.01f && std::fabs(p.y - aim.y) < 0.01f && std::fabs(p.z - aim.z) < 0.01f)
                return ticks;
        }
        return 0;
    }

    PreviewRegistration mRegistration;
    LogCapture mLog;
    KRFastFindGrid mGrid;
    KREngine mEngine;
    KRElementProjectile* mPreview = nullptr;
};

TEST_F(ThrowPreview, AThrowTakesTheNearApexBelowItsSwitchDistance) {
    ASSERT_NE(mPreview, nullptr);
    mEngine.mpTobin = Place<KRTobin>({100, 100, 0});
    mEngine.mpLirae = Place<KRLirae>({100, 100, 0});
    mEngine.mpQuintaro = Place<KRQuintaro>({100, 100, 0});
    struct Case {
        uint16_t type;
        float distance;  // along x, squared just below or above the switch
        uint32_t ticks;  // 4 x (N + 1), N from the apex
    };
    // The hand leaves 20 above the ground, which adds 400 to the squared
    // distance. Dynamite (gravity 0.25) switches at 20000: apex 60 takes
    // N = 10, 40 takes N = 8; the lumina (0.5) at 10000: 35 gives 6, 20
    // gives 4; the stone (0.6) at 40000: 30 gives 6, 20 gives 4.
    for (const Case c : {Case{KRElementObject::kTypeDynamite, 139, 44}, Case{KRElementObject::kTypeDynamite, 140, 36},
                         Case{KRElementObject::kTypeLumina, 97, 28}, Case{KRElementObject::kTypeLumina, 98, 20},
                         Case{KRElementObject::kTypeStone, 198, 28}, Case{KRElementObject::kTypeStone, 199, 20}}) {
        SCOPED_TRACE(testing::Message() << c.type << " at " << c.distance);
        ASSERT_TRUE(Aim(c.type, {100 + c.distance, 100}));
        EXPECT_EQ(mEngine.mbPreviewShown, 1);
        EXPECT_EQ(TicksTo(QLGeoPoint3D(100 + c.distance, 100, 0)), c.ticks);
    }
}

TEST_F(ThrowPreview, ThePreviewNeedsTheThrowersReachAndARestingPointer) {
    mEngine.mpPellam = Place<KRPellam>({100, 100, 0});
    // The flask reaches 288.25; the screen's y counts 1.33 times.
    EXPECT_TRUE(Aim(KRElementObject::kTypeFlask, {380, 100}));
    EXPECT_TRUE(mEngine.StateIsThrowInReach({380, 100}));
    EXPECT_FALSE(Aim(KRElementObject::kTypeFlask, {100, 100 + 290 / 1.33f}));
    EXPECT_FALSE(mEngine.StateIsThrowInReach({100, 100 + 290 / 1.33f}));
    EXPECT_TRUE(mPreview->mlistTrajectory.IsEmpty());
    // Once shown the path is kept until the pointer moves.
    ASSERT_TRUE(Aim(KRElementObject::kTypeFlask, {300, 100}));
    const int points = mPreview->mlistTrajectory.Count();
    const float first = mPreview->mlistTrajectory[0]->mPoint.x;
    mEngine.mpointCursorPrevious = QLGeoPoint2D(200, 150);
    EXPECT_TRUE(mEngine.StateIsValidTrajectory({200, 150}, {200, 150}));
    EXPECT_EQ(mPreview->mlistTrajectory.Count(), points);
    EXPECT_EQ(mPreview->mlistTrajectory[0]->mPoint.x, first);
    // A pointer that has not rested two frames shows none.
    mEngine.mlHoverCounter = 1;
    EXPECT_FALSE(mEngine.StateIsValidTrajectory({200, 150}, {200, 150}));
    EXPECT_EQ(mEngine.mbPreviewShown, 0);
    // A thrower on his way throws nothing.
    mEngine.mpPellam->mpSprite->mGoalMap = QLGeoPoint2D(150, 100);
    EXPECT_FALSE(mEngine.StateIsThrowInReach({300, 100}));
}

TEST_F(ThrowPreview, TheWatchShowsItsEllipseAndTheBalloonItsTrack) {
    mEngine.mpPellam = Place<KRPellam>({100, 100, 20});
    ASSERT_TRUE(Aim(KRElementObject::kTypeWatch, {400, 400}));
    EXPECT_EQ(mPreview->mlistTrajectory.Count(), 100);
    mEngine.mvBalloonDrift = QLGeoVector2D(3.0f, 0.0f);
    ASSERT_TRUE(Aim(KRElementObject::kTypeBalloon, {400, 400}));
    EXPECT_GT(mPreview->mlistTrajectory.Count(), 1);
    EXPECT_EQ(mPreview->mfFloatingHeight, 180.0f) << "Pellam's height + 50, at least 180";
    EXPECT_EQ(mPreview->mThrowOrigin.z, 40.0f) << "from his hand, 20 above his feet";
}

// The watch's tune would carry 250 units (the depth counted as the view
// stretches it) at the level's hearing factor: every NPC on his feet
// within it is outlined.
TEST_F(ThrowPreview, TheWatchOutlinesTheNPCsWithinHearingOnTheirFeet) {
    const float savedFactor = KRElementActorNPC::mfHearingFactor;
    KRElementActorNPC::mfHearingFactor = 1.0f;
    mEngine.mpPellam = Place<KRPellam>({100, 100, 20});
    struct Case {
        QLGeoVector3D at;
        bool dead, knockedOut, outlined;
    };
    const Case cases[] = {{{600, 400, 0}, false, false, true},  {{400, 530, 0}, false, false, true},
                          {{400, 560, 0}, false, false, false}, {{660, 400, 0}, false, false, false},
                          {{450, 400, 0}, true, false, false},  {{450, 400, 0}, false, true, false}};
    std::vector<TestBrainNPC*> npcs;
    for (const Case& c : cases) {
        auto* npc = new TestBrainNPC;
        mEngine.marrayElements.InsertLast(npc);
        npc->mpSprite->mPosition3D = c.at;
        npc->mpSprite->mulPosture = c.dead ? KRpostureDead : 0;
        npc->mbUnconscious = c.knockedOut ? 1 : 0;
        npcs.push_back(npc);
    }
    ASSERT_TRUE(Aim(KRElementObject::kTypeWatch, {400, 400}));
    for (size_t i = 0; i < npcs.size(); ++i) EXPECT_EQ(npcs[i]->mbMarkedForDeath != 0, cases[i].outlined) << i;
    // A level that hears less: only the nearest is still within it.
    KRElementActorNPC::mfHearingFactor = 0.5f;
    for (TestBrainNPC* npc : npcs) npc->mbMarkedForDeath = 0;
    npcs[0]->mpSprite->mPosition3D = QLGeoVector3D(520, 400, 0);
    ASSERT_TRUE(Aim(KRElementObject::kTypeWatch, {400, 400}));
    EXPECT_EQ(npcs[0]->mbMarkedForDeath, 1);
    EXPECT_EQ(npcs[1]->mbMarkedForDeath, 0);
    KRElementActorNPC::mfHearingFactor = savedFactor;
}

TEST_F(ThrowPreview, TheKnifeAimsFromBrannocksEyesAtTheTargetFound) {
    auto* brannock = Place<KRBrannock>({100, 100, 0});
    mEngine.mpBrannock = brannock;
    mPreview->SetObjectType(KRElementObject::kTypeKnife);
    mPreview->mlistTrajectory.InsertLast(new KRpointTrajectory{{1, 2, 3}, 4});
    // Nobody there: no line, and the old one stays as it was.
    EXPECT_FALSE(mEngine.StateIsValidTrajectory({300, 100}, {300, 100}));
    EXPECT_EQ(mEngine.mbPreviewShown, 0);
}

TEST_F(ThrowPreview, ACardThatWouldLandOffTheWalkableGroundFreezesThePreview) {
    mEngine.mpYsolde = Place<KRYsolde>({850, 850, 0});
    // Within her reach of 115.3, but past the ground's corner.
    EXPECT_FALSE(Aim(KRElementObject::kTypeCard, {950, 850}));
    EXPECT_EQ(mEngine.mbPreviewShown, 0);
    EXPECT_EQ(mEngine.mbHoverConsumed, 1);
    mEngine.mbHoverConsumed = 0;
    EXPECT_TRUE(Aim(KRElementObject::kTypeCard, {880, 850}));
}

}  // namespace

namespace {

TEST_F(ThrowPreview, AHorseThatRefusesTheJumpLeavesNoPreview) {
    auto* rider = Place<KRBrannock>(QLGeoVector3D(100, 160, 60));
    auto* horse = new KRElementActorHorse;
    mEngine.marrayElements.InsertLast(horse);
    horse->mpSprite->mPosition3D = QLGeoVector3D(100, 100, 0);
    mEngine.mpJumpPreviewCharacter = rider;
    mEngine.mpJumpPreviewHorse = horse;
    for (int32_t hover : {1, 2}) {
        mEngine.mbPreviewShown = 0;
        mEngine.mlHoverCounter = hover;
        EXPECT_FALSE(mEngine.StateIsValidTrajectory(QLGeoPoint2D(), QLGeoPoint2D(100, 100))) << hover;
        EXPECT_EQ(mEngine.mbPreviewShown, 0) << hover;
        EXPECT_TRUE(mEngine.mlistJumpTrajectory.IsEmpty()) << hover;
    }
    mEngine.mpJumpPreviewCharacter = nullptr;
    mEngine.mpJumpPreviewHorse = nullptr;
}

// Through the frame's input: armed, the balloon's pointer stays as it was
// until the pointer has rested and the track is worked out; leaving the
// mode drops the track.
TEST_F(ThrowPreview, TheBalloonsPointerWaitsForItsTrackWhichLeavingTheModeDrops) {
    auto* pellam = Place<KRPellam>({100, 100, 20});
    mEngine.mpPellam = pellam;
    mEngine.mlistSelection.InsertLast(pellam);
    auto* flasks = new KRElementProjectile;
    flasks->SetObjectType(KRElementObject::kTypeFlask);
    mEngine.marrayTemplates.InsertLast(flasks);
    pellam->mpFlaskTemplate = flasks;
    pellam->mswFlasks = 2;
    mEngine.mpointView = QLGeoPoint2D(0, 0);
    mEngine.mfZoom = 1.0f;
    mEngine.muwMousePointer = 110;
    KRrawInput input;
    input.muwAction = KRactionBalloon;
    input.mCursor = QLGeoPoint2D(400, 400);
    for (int frame = 1; frame <= 3; ++frame) {
        ASSERT_TRUE(mEngine.PerformEvaluateInput(input));
        ASSERT_EQ(mEngine.muwCurrentAction, KRactionBalloon);
        EXPECT_EQ(mEngine.muwMousePointer, frame < 3 ? 110 : 164) << "frame " << frame;
    }
    ASSERT_EQ(mEngine.mbPreviewShown, 1);
    EXPECT_FALSE(mPreview->mlistTrajectory.IsEmpty());
    input.muwAction = KRactionNone;
    mEngine.PerformEvaluateInput(input);
    EXPECT_TRUE(mPreview->mlistTrajectory.IsEmpty()) << "the track goes with its mode";
}

}  // namespace
