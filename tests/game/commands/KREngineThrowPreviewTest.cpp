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
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSectorMotionArea.h"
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
        mEngine.mpointView = QLGeoPoint2D(0, 0);
        mEngine.mfZoom = 1.0f;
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
    // The pieces the throws copy, the level's.
    KRElementProjectile* Item(uint16_t type) {
        auto* item = new KRElementProjectile;
        item->SetObjectType(type);
        mEngine.marrayTemplates.InsertLast(item);
        return item;
    }
    // Everyone placed carries what his throws need.
    void Stock() {
        if (auto* tobin = static_cast<KRTobin*>(mEngine.mpTobin)) {
            tobin->mpDynamite = Item(KRElementObject::kTypeDynamite);
            tobin->mswDynamiteCount = 5;
        }
        if (auto* pellam = static_cast<KRPellam*>(mEngine.mpPellam)) {
            pellam->mpFlaskTemplate = Item(KRElementObject::kTypeFlask);
            pellam->mswFlasks = 5;
        }
        if (auto* lirae = static_cast<KRLirae*>(mEngine.mpLirae)) {
            lirae->mpLuminaTemplate = Item(KRElementObject::kTypeLumina);
            lirae->muwLuminaDoses = 5;
        }
        if (auto* ysolde = static_cast<KRYsolde*>(mEngine.mpYsolde)) {
            ysolde->mpCardTemplate = Item(KRElementObject::kTypeCard);
            ysolde->mswCardCount = 5;
        }
        if (auto* quintaro = static_cast<KRQuintaro*>(mEngine.mpQuintaro)) {
            quintaro->mpStone = Item(KRElementObject::kTypeStone);
            quintaro->mswStoneCount = 5;
        }
        if (auto* brannock = static_cast<KRBrannock*>(mEngine.mpBrannock)) {
            brannock->mpKnife = Item(KRElementObject::kTypeKnife);
            brannock->mubHasKnife = 1;
            brannock->mpWatch = Item(KRElementObject::kTypeWatch);
            brannock->mubHasWatch = 1;
        }
    }
    // One frame of input with the cursor at a level point.
    void Frame(QLGeoPoint2D point) {
        mInput.mCursor = point;
        mInput.muwClicks = 0;
        mEngine.PerformEvaluateInput(mInput);
    }
    // The thrower selected, the skill armed through the record, and the
    // pointer arriving at a point and resting there for the frames the
    // preview waits: whether it shows.
    bool Aim(KRElementActorPC* thrower, uint16_t action, QLGeoPoint2D point) {
        if (mEngine.mlistSelection.IsEmpty() || mEngine.mlistSelection[0] != thrower) {
            while (!mEngine.mlistSelection.IsEmpty()) mEngine.mlistSelection.DeleteFirst();
            mEngine.mlistSelection.InsertLast(thrower);
        }
        mInput.muwAction = action;
        for (int frame = 0; frame < 3; ++frame) Frame(point);
        EXPECT_EQ(mEngine.muwCurrentAction, action) << "armed";
        return mEngine.mbPreviewShown != 0;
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
    KRrawInput mInput;
};

TEST_F(ThrowPreview, AThrowTakesTheNearApexBelowItsSwitchDistance) {
    ASSERT_NE(mPreview, nullptr);
    mEngine.mpTobin = Place<KRTobin>({100, 100, 0});
    mEngine.mpLirae = Place<KRLirae>({100, 100, 0});
    mEngine.mpQuintaro = Place<KRQuintaro>({100, 100, 0});
    Stock();
    struct Case {
        KRElementActorPC* thrower;
        uint16_t action;
        float distance;  // along x, squared just below or above the switch
        uint32_t ticks;  // 4 x (N + 1), N from the apex
    };
    // The hand leaves 20 above the ground, which adds 400 to the squared
    // distance. Dynamite (gravity 0.25) switches at 20000: apex 60 takes
    // N = 10, 40 takes N = 8; the lumina (0.5) at 10000: 35 gives 6, 20
    // gives 4; the stone (0.6) at 40000: 30 gives 6, 20 gives 4.
    for (const Case c : {Case{mEngine.mpTobin, KRactionDynamite, 139, 44}, Case{mEngine.mpTobin, KRactionDynamite, 140, 36},
                         Case{mEngine.mpLirae, KRactionLumina, 97, 28}, Case{mEngine.mpLirae, KRactionLumina, 98, 20},
                         Case{mEngine.mpQuintaro, KRactionStone, 198, 28}, Case{mEngine.mpQuintaro, KRactionStone, 199, 20}}) {
        SCOPED_TRACE(testing::Message() << c.action << " at " << c.distance);
        ASSERT_TRUE(Aim(c.thrower, c.action, {100 + c.distance, 100}));
        EXPECT_EQ(TicksTo(QLGeoPoint3D(100 + c.distance, 100, 0)), c.ticks);
    }
}

TEST_F(ThrowPreview, ThePreviewNeedsTheThrowersReachAndARestingPointer) {
    KRElementActorPC* pellam = mEngine.mpPellam = Place<KRPellam>({100, 100, 0});
    Stock();
    // The flask reaches 288.25; the screen's y counts 1.33 times.
    EXPECT_TRUE(Aim(pellam, KRactionFlask, {380, 100}));
    EXPECT_FALSE(Aim(pellam, KRactionFlask, {100, 100 + 290 / 1.33f}));
    // Once shown the path is kept while the pointer rests.
    ASSERT_TRUE(Aim(pellam, KRactionFlask, {300, 100}));
    const int points = mPreview->mlistTrajectory.Count();
    const KRpointTrajectory* first = mPreview->mlistTrajectory[0];
    Frame({300, 100});
    EXPECT_EQ(mEngine.mbPreviewShown, 1);
    EXPECT_EQ(mPreview->mlistTrajectory.Count(), points);
    EXPECT_EQ(mPreview->mlistTrajectory[0], first) << "not worked out again";
    // A pointer that has not rested two frames shows none.
    Frame({200, 150});
    EXPECT_EQ(mEngine.mbPreviewShown, 0);
    Frame({200, 150});
    EXPECT_EQ(mEngine.mbPreviewShown, 0);
    Frame({200, 150});
    EXPECT_EQ(mEngine.mbPreviewShown, 1);
    // A thrower on his way throws nothing.
    pellam->mpSprite->mGoalMap = QLGeoPoint2D(150, 100);
    EXPECT_FALSE(Aim(pellam, KRactionFlask, {300, 100}));
}

TEST_F(ThrowPreview, TheWatchShowsItsEllipseAndTheBalloonItsTrack) {
    KRElementActorPC* brannock = mEngine.mpBrannock = Place<KRBrannock>({100, 100, 20});
    KRElementActorPC* pellam = mEngine.mpPellam = Place<KRPellam>({100, 100, 20});
    Stock();
    ASSERT_TRUE(Aim(brannock, KRactionWatch, {400, 400}));
    EXPECT_EQ(mPreview->mlistTrajectory.Count(), 100);
    mEngine.mvBalloonDrift = QLGeoVector2D(3.0f, 0.0f);
    ASSERT_TRUE(Aim(pellam, KRactionBalloon, {400, 400}));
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
    KRElementActorPC* brannock = mEngine.mpBrannock = Place<KRBrannock>({100, 100, 20});
    Stock();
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
        npc->mpSprite->mulPosture = c.dead ? KRpostureDead : KRpostureStanding;
        npc->mbUnconscious = c.knockedOut ? 1 : 0;
        npcs.push_back(npc);
    }
    ASSERT_TRUE(Aim(brannock, KRactionWatch, {400, 400}));
    for (size_t i = 0; i < npcs.size(); ++i) EXPECT_EQ(npcs[i]->mbMarkedForDeath != 0, cases[i].outlined) << i;
    // A level that hears less: only the nearest is still within it.
    KRElementActorNPC::mfHearingFactor = 0.5f;
    for (TestBrainNPC* npc : npcs) npc->mbMarkedForDeath = 0;
    npcs[0]->mpSprite->mPosition3D = QLGeoVector3D(520, 400, 0);
    Frame({400, 400});
    EXPECT_EQ(npcs[0]->mbMarkedForDeath, 1);
    EXPECT_EQ(npcs[1]->mbMarkedForDeath, 0);
    KRElementActorNPC::mfHearingFactor = savedFactor;
}

TEST_F(ThrowPreview, TheKnifeAimsFromBrannocksEyesAtTheTargetFound) {
    auto* brannock = Place<KRBrannock>({100, 100, 0});
    mEngine.mpBrannock = brannock;
    Stock();
    // Nobody there: no line.
    EXPECT_FALSE(Aim(brannock, KRactionThrowingKnife, {300, 100}));
    EXPECT_TRUE(mPreview->mlistTrajectory.IsEmpty());
    // A person standing there: one point, his middle, from Brannock's eyes,
    // shown on the frame the pointer comes over him.
    auto* target = new EngineTestActor<TestBrainNPC>(KRelementTypeCivilian);
    target->mbFocusable = true;
    mEngine.marrayElements.InsertLast(target);
    target->mpSprite->mPosition3D = QLGeoVector3D(300, 100, 0);
    target->mpSprite->mPositionMap = QLGeoPoint2D(300, 100);
    Frame({301, 100});
    ASSERT_EQ(mEngine.mbPreviewShown, 1);
    ASSERT_EQ(mPreview->mlistTrajectory.Count(), 1);
    QLGeoPoint3D eyes, centre, head, feet;
    brannock->ComputeEyesPoint(eyes, brannock->mpSprite->mulPosture);
    target->ComputeDetectionPoints(centre, head, feet);
    EXPECT_FLOAT_EQ(mPreview->mThrowOrigin.x, eyes.x);
    EXPECT_FLOAT_EQ(mPreview->mThrowOrigin.z, eyes.z);
    const QLGeoPoint3D& aim = mPreview->mlistTrajectory[0]->mPoint;
    EXPECT_FLOAT_EQ(aim.x, (centre.x + head.x) * 0.5f);
    EXPECT_FLOAT_EQ(aim.z, (centre.z + head.z) * 0.5f);
}

TEST_F(ThrowPreview, ACardThatWouldLandOffTheWalkableGroundFreezesThePreview) {
    // Beyond the ground's corner a lift the NPCs do not walk onto.
    KRFastFindGrid grid;
    GridTest::Prepare(grid, 16, 16, 1);
    ASSERT_TRUE(grid.AddSector(GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 900, 900), 0, true));
    auto* lift = GridTest::Rect<KRSectorLift>(GridTest::kMotionArea | KRsectorTypeLift, 900, 800, 1000, 900);
    lift->mulLiftKind = 3;
    ASSERT_TRUE(grid.AddSector(lift, 0, true));
    ASSERT_TRUE(grid.Finalize());
    mEngine.mpFastFindGrid = &grid;
    KRElementActorPC* ysolde = mEngine.mpYsolde = Place<KRYsolde>({850, 850, 0});
    Stock();
    // Within her reach of 115.3, but on the lift.
    EXPECT_FALSE(Aim(ysolde, KRactionQueen, {950, 850}));
    EXPECT_EQ(mEngine.mbPreviewShown, 0);
    EXPECT_EQ(mEngine.mbHoverConsumed, 1);
    Frame({950, 850});
    EXPECT_EQ(mEngine.mbPreviewShown, 0) << "frozen while the pointer rests";
    EXPECT_TRUE(Aim(ysolde, KRactionQueen, {880, 850}));
    mEngine.mpFastFindGrid = &mGrid;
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
