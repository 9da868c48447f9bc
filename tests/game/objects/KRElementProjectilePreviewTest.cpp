// The throw previews: the dots along a path, a balloon's ground track with
// its gaps, the hearing ellipse, the preview colour, the stone's shadows;
// and the engine's side: the landing marks, the noise display's rings and
// sections, and the preview prepared for the selected character's action.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ObjectTestSupport.h"
#include "PlacedCharacter.h"
#include "game/level/KRManagerFactory.h"
#include "game/level/KRaction.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementProjectile.h"
#include "spatial/GridTestSupport.h"

namespace {

using Step = KRpointTrajectory;

// Checks the aiming previews of projectiles and the engine's display of throws and noises. A
// projectile's mlistTrajectory is the common ground: tests fill it by hand, or the balloon and
// watch methods compute it, and ComputeTrajectoryDots turns it into spaced points on the screen,
// lifting the pen at a point with 0 ticks. On the engine's side the tests call the display methods
// frame by frame and read the marks, rings and sections they leave. The engine is built anew for
// each test, after the creator of projectiles is registered.
class Preview : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        // Has to come before the new engine is built: the tests of the engine's side count on it
        // holding a preview projectile.
        KRElementProjectile::RegisterEngineCreator();
        mpEngine = std::make_unique<KREngine>();
        // A platform 30 high from x 200 to 300 under the wind.
        ASSERT_TRUE(mpGrid->AddObstacle(ObjectTest::Prism(200, 0, 300, 511, 0, 30), 0, true));
        ASSERT_TRUE(mpGrid->Finalize());
        // The factor is static and some tests set it to 1, so the value found here is put back in
        // TearDown.
        mHearing = KRElementActorNPC::mfHearingFactor;
    }
    void TearDown() override {
        KRElementActorNPC::mfHearingFactor = mHearing;
        // The engine goes first, while the factories it was built with are still registered, and
        // the base fixture comes last.
        mpEngine.reset();
        KRManagerFactory::UnregisterAll();
        KRProjectileInterface::mpMaker = nullptr;
        ObjectFixture::TearDown();
    }
    KRElementProjectile* Projectile(uint16_t type, std::vector<Step> path = {}) {
        auto* projectile = new KRElementProjectile;
        projectile->mpFastFindGrid = mpGrid.get();
        projectile->mpSprite->mpFastFindGrid = mpGrid.get();
        projectile->SetObjectType(type);
        // The list holds pointers, so each given step is copied to the heap.
        for (const Step& step : path) projectile->mlistTrajectory.InsertLast(new Step(step));
        mpEngine->marrayElements.InsertLast(projectile);
        return projectile;
    }
    std::vector<QLGeoPoint2D> Dots(const KRElementProjectile& projectile) {
        std::vector<QLGeoPoint2D> dots;
        projectile.ComputeTrajectoryDots(dots);
        return dots;
    }

    float mHearing = 0.0f;
};

TEST_F(Preview, DotsKeepTheirSpacingAcrossPointsAndShowTheHeight) {
    // 5 units draw nothing; the 2 carried make the next dot come at 7.
    KRElementProjectile* card = Projectile(KRElementObject::kTypeCard, {{{5, 0, 0}, 4},
                                                                         {{12, 0, 0}, 4},
                                                                         {{12, 0, 0}, 4},  // where the pen is
                                                                         {{26, 0, 0}, 4},
                                                                         {{26, 0, 10}, 4}});
    card->mThrowOrigin = QLGeoPoint3D(0, 0, 0);
    const std::vector<QLGeoPoint2D> dots = Dots(*card);
    ASSERT_EQ(dots.size(), 5u);
    EXPECT_NEAR(dots[0].x, 7.0f, 1e-4f);
    EXPECT_NEAR(dots[1].x, 14.0f, 1e-4f);
    EXPECT_NEAR(dots[2].x, 21.0f, 1e-4f);
    // Then up from the ground: the map point rises on screen.
    EXPECT_NEAR(dots[3].x, 26.0f, 1e-4f);
    // The level stretch ends at 26, 5 units past the dot at 21. Two units of climb complete the
    // spacing of 7 and seven more reach height 9; height is taken off y, hence -2 and -9.
    EXPECT_NEAR(dots[3].y, -2.0f, 1e-4f);
    EXPECT_NEAR(dots[4].y, -9.0f, 1e-4f);
    // The repeated point makes a step of length zero, which must not be divided by.
    for (const QLGeoPoint2D& dot : dots) EXPECT_FALSE(std::isnan(dot.x));
}

TEST_F(Preview, ABalloonTrackLiftsThePenWhereTheGroundJumps) {
    KRElementProjectile* balloon = Projectile(KRElementObject::kTypeBalloon);
    balloon->mfFloatingHeight = 150.0f;
    balloon->mvDrift = QLGeoVector2D(4.0f, 0.0f);
    balloon->ComputeBalloonTrajectoryDisplay(QLGeoPoint3D(150, 300, 150));
    // A reference, so the checks after the later calls see the list refilled. Each call drops the
    // points of the one before, as the final count of 1 shows.
    const QLList<Step*>& track = balloon->mlistTrajectory;
    ASSERT_GT(track.Count(), 2);
    // Collects the points that lift the pen: one is expected where the ground rises from 0 to 30
    // and one where it falls back.
    std::vector<float> lifts;
    for (const Step* point : track)
        if (point->muwTicks == 0) lifts.push_back(point->mPoint.x);
    // Onto the platform and off it again.
    ASSERT_EQ(lifts.size(), 2u);
    EXPECT_GE(lifts[0], 200.0f);
    // The track has points only every so often, so the lift comes at the first one past the edge
    // at 200 and not exactly on it.
    EXPECT_LT(lifts[0], 210.0f);
    EXPECT_GE(lifts[1], 300.0f);
    // No dot bridges the jump.
    for (const QLGeoPoint2D& dot : Dots(*balloon)) EXPECT_FALSE(dot.x > lifts[0] - 8.0f && dot.x < lifts[0]) << dot.x;
    // It ends where the wind takes it out of the level, and after 50 points
    // at most when there is no wind.
    EXPECT_GT(track[track.Count() - 1]->mPoint.x, 500.0f);
    balloon->mvDrift = QLGeoVector2D(0.0f, 0.0f);
    balloon->ComputeBalloonTrajectoryDisplay(QLGeoPoint3D(150, 300, 20));
    // The one extra is the ground point under the start.
    EXPECT_LE(track.Count(), 1 + KRElementProjectile::kMaxSteps);
    // Started outside the level: its ground point alone.
    balloon->ComputeBalloonTrajectoryDisplay(QLGeoPoint3D(-20, 300, 150));
    EXPECT_EQ(track.Count(), 1);
}

TEST_F(Preview, TheHearingEllipseSpansFiveHundredByTwoHundredEightySix) {
    // Fixed at 1 so that the size does not depend on the factor an earlier test left.
    KRElementActorNPC::mfHearingFactor = 1.0f;
    KRElementProjectile* watch = Projectile(KRElementObject::kTypeWatch);
    watch->ComputeWatchRadiusDisplay(QLGeoPoint2D(300, 200));
    ASSERT_EQ(watch->mlistTrajectory.Count(), 100);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Step* point : watch->mlistTrajectory) {
        minX = std::min(minX, point->mPoint.x), maxX = std::max(maxX, point->mPoint.x);
        minY = std::min(minY, point->mPoint.y), maxY = std::max(maxY, point->mPoint.y);
    }
    // Around the centre 300, 200 that is x from 50 to 550 and y from 57 to 343.
    EXPECT_NEAR(maxX - minX, 500.0f, 0.01f);
    EXPECT_NEAR(maxY - minY, 286.0f, 0.01f);
    const Step& last = *watch->mlistTrajectory[99];
    EXPECT_EQ(last.mPoint.x, 550.0f);
    // The pen starts at the same x of 300 + 250 at which the last point lies, so the dots run all
    // the way round and close the ellipse.
    EXPECT_EQ(watch->mThrowOrigin.x, 550.0f);
}

TEST_F(Preview, ThePreviewColourScalesTealByTheBrightness) {
    // Brightness 0 counts as full and not as black. At 100 green is 231 x 100 / 400 = 57 and blue
    // 191 x 100 / 800 = 23, and 57 << 5 | 23 is 0x0737.
    EXPECT_EQ(KRElementProjectile::PreviewColour(0), 0x0737);
    EXPECT_EQ(KRElementProjectile::PreviewColour(100), 0x0737);
    // Green 231 x 50 / 400 = 28, blue 191 x 50 / 800 = 11.
    EXPECT_EQ(KRElementProjectile::PreviewColour(50), (28 << 5) | 11);
}

TEST_F(Preview, AFlyingStoneRecordsOneShadowPerDrawnFrame) {
    const KRrawInput input{};
    const QLGeoBoundingBox2D view(0, 0, 640, 480);
    KRElementProjectile* stone = Projectile(KRElementObject::kTypeStone, {{{150, 100, 0}, 4}});
    stone->muwFlightCounter = KRElementProjectile::kInFlight;
    stone->mpSprite->mPosition3D = QLGeoVector3D(140, 100, 50);
    // The stone does not move between the calls and still leaves three shadows, so they follow the
    // drawing and not the flight.
    for (int frame = 0; frame < 3; ++frame) stone->Refresh(0, 1.0f, view, input, 0);
    ASSERT_EQ(stone->mlistShadows.Count(), 3);
    // The shadow lies on the ground, although the stone is 50 up.
    EXPECT_EQ(stone->mlistShadows[0]->mPoint.z, 0.0f);
    EXPECT_EQ(stone->mlistShadows[0]->mpObstacle, nullptr);
    stone->DeleteShadows();
    // Over the platform's floorless top nothing is kept.
    stone->mpSprite->mPosition3D = QLGeoVector3D(240, 100, 50);
    stone->Refresh(0, 1.0f, view, input, 0);
    EXPECT_TRUE(stone->mlistShadows.IsEmpty());
    // At rest it casts no shadow to record.
    stone->muwFlightCounter = 0;
    stone->Refresh(0, 1.0f, view, input, 0);
    EXPECT_TRUE(stone->mlistShadows.IsEmpty());
}

// --- the engine's side ----------------------------------------------------------------

TEST_F(Preview, ALandingMarkEveryElevenFramesForWhatLandsWhereItFalls) {
    const QLGeoBoundingBox2D view(0, 0, 640, 480);
    KRElementProjectile* preview = mpEngine->mpPreviewProjectile.get();
    ASSERT_NE(preview, nullptr);
    // As the only point it is also the last, so this is where the throw lands.
    preview->mlistTrajectory.InsertLast(new Step{{120, 100, 10}, 4});
    struct Case {
        uint16_t type;
        int marks;  // in 23 frames
    };
    for (const Case c : {Case{KRElementObject::kTypeCard, 3}, Case{KRElementObject::kTypeDynamite, 3},
                         Case{KRElementObject::kTypePeanuts, 3}, Case{KRElementObject::kTypeStone, 3},
                         Case{KRElementObject::kTypeKnife, 0}, Case{KRElementObject::kTypeFlask, 0},
                         Case{KRElementObject::kTypeBalloon, 0}, Case{KRElementObject::kTypeLumina, 0},
                         Case{KRElementObject::kTypeWatch, 0}}) {
        preview->muwObjectType = c.type;
        mpEngine->mGroundMark.mlistMarks.Destroy();
        // The counter runs on from frame to frame, so one left by the case before would shift the
        // first mark.
        mpEngine->muwTrajectoryMarkCount = 0;
        // The first frame sets a mark and then every eleventh does: frames 0, 11 and 22 of the 23
        // make three.
        for (int frame = 0; frame < 23; ++frame) mpEngine->DisplayTrajectory(0, view, 1.0f);
        EXPECT_EQ(mpEngine->mGroundMark.mlistMarks.Count(), c.marks) << c.type;
    }
}

TEST_F(Preview, AKeptNoiseShrinksByItsInnerRingsUntilItIsDropped) {
    KRElementActorNPC::mfHearingFactor = 1.0f;
    KRnoise noise;
    noise.muwVolume = 200;
    mpEngine->AddNoiseToDisplay(noise);
    EXPECT_TRUE(mpEngine->mlistDisplayedNoises.IsEmpty()) << "not kept while the display is off";
    mpEngine->mbNoiseDisplay = 1;
    mpEngine->AddNoiseToDisplay(noise);
    const QLGeoBoundingBox2D view(0, 0, 640, 480);
    struct Frame {
        uint16_t first, last;
    };
    // The start radius grows by 67 a frame: 0, 67, 134 and then 201, which is beyond the volume of
    // 200 and ends the noise. The rings are worked out before DisplayNoises because that call
    // moves the radius on.
    for (const Frame f : {Frame{0, 180}, Frame{67, 187}, Frame{134, 194}}) {
        ASSERT_EQ(mpEngine->mlistNoiseRadii.Count(), 1);
        const std::vector<uint16_t> rings = KREngine::NoiseRings(200, mpEngine->mlistNoiseRadii[0]);
        ASSERT_FALSE(rings.empty());
        EXPECT_EQ(rings.front(), f.first);
        EXPECT_EQ(rings.back(), f.last);
        mpEngine->DisplayNoises(view, 1.0f);
    }
    // Its start radius is 201 in the fourth frame.
    mpEngine->DisplayNoises(view, 1.0f);
    EXPECT_TRUE(mpEngine->mlistDisplayedNoises.IsEmpty());
    // Each kept noise has its radius in this second list, so the two have to shrink together.
    EXPECT_TRUE(mpEngine->mlistNoiseRadii.IsEmpty());
}

TEST_F(Preview, ANoiseReachesDownToTheGroundUnderIt) {
    struct Case {
        uint16_t height;
        float lowest;  // the lowest section's offset
    };
    // Going down from 199 in steps of 20, nine steps reach 19 and fourteen reach -81. One more
    // would give -1 or -101, below the ground at 0 or -100.
    for (const Case c : {Case{0, 19.0f}, Case{100, -81.0f}}) {
        const std::vector<KREngine::NoiseSection> sections = KREngine::NoiseSections(200, c.height);
        ASSERT_FALSE(sections.empty());
        EXPECT_EQ(sections.front().fOffset, 199.0f);
        // The root is about 19.97 and is cut to a whole number, not rounded.
        EXPECT_EQ(sections.front().uwRadius, 19);  // sqrt(200^2 - 199^2)
        EXPECT_EQ(sections.back().fOffset, c.lowest) << c.height;
    }
}

TEST_F(Preview, SelectingACharacterPreparesThePreviewOfItsAction) {
    KRElementProjectile* preview = mpEngine->mpPreviewProjectile.get();
    ASSERT_NE(preview, nullptr);
    preview->mlistTrajectory.InsertLast(new Step{{120, 100, 10}, 4});
    // These values stand for an aim already under way. Each differs from what the preparation
    // leaves behind, so a field it passed over would show after the loop.
    mpEngine->mbPreviewShown = 1;
    mpEngine->mlHoverCounter = 5;
    mpEngine->mbWatchAim = 1;
    mpEngine->mwWatchStep = 4;
    struct Case {
        uint16_t action, type;
    };
    for (const Case c : {Case{KRactionWatch, 2}, Case{KRactionDynamite, 6}, Case{KRactionFlask, 9},
                         Case{KRactionThrowingKnife, 8}, Case{KRactionBalloon, 10}, Case{KRactionQueen, 4},
                         Case{KRactionStone, 15}, Case{KRactionLumina, 14}, Case{KRactionPeanuts, 13}}) {
        mpEngine->muwCurrentAction = c.action;
        EXPECT_TRUE(mpEngine->PerformInitializeTrajectory());
        EXPECT_EQ(preview->muwObjectType, c.type) << c.action;
    }
    EXPECT_TRUE(preview->mlistTrajectory.IsEmpty());
    EXPECT_EQ(mpEngine->mbPreviewShown, 0);
    EXPECT_EQ(mpEngine->mlHoverCounter, 0);
    // The watch starts its aim again.
    EXPECT_EQ(mpEngine->mbWatchAim, 0);
    EXPECT_EQ(mpEngine->mwWatchStep, 1);
    // Any other action keeps the type.
    mpEngine->muwCurrentAction = KRactionNone;
    mpEngine->PerformInitializeTrajectory();
    // Peanuts were the last case of the loop, so their type is the one to be kept.
    EXPECT_EQ(preview->muwObjectType, KRElementObject::kTypePeanuts);
}

}  // namespace
