// A person's night shadows, hidden outline and repulsion: the zone holding
// its body (searched again only when it moved or changed posture), the
// fading of the outline, and the point it repels movers from.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LevelWriter.h"
#include "spatial/GridTestSupport.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRSprite.h"

namespace {

// Gives empty answers for mouse, focus, refresh and loading, which these tests do not use. The
// override that matters counts and then calls the real computation, so the zones found are those
// of the game code.
class ShadowHuman : public KRElementActorHuman {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    // Counts the searches the zone queries make.
    void ComputeDetectionPoints(QLGeoPoint3D& centre, QLGeoPoint3D& head, QLGeoPoint3D& feet) const override {
        ++mSearches;
        KRElementActorHuman::ComputeDetectionPoints(centre, head, feet);
    }
    // Mutable because the counted method is const.
    mutable int mSearches = 0;
};

// Builds a night scene with two zones, one human and a grid that the engine only points to.
// Because mHuman is a member, it is destroyed after the destructor's body, when the engine is
// already gone.
class HumanShadow : public ::testing::Test {
protected:
    HumanShadow() {
        mpEngine = std::make_unique<KREngine>();
        GridTest::Prepare(mGrid, 8, 8, 1);
        mpEngine->mpFastFindGrid = &mGrid;
        mpEngine->mbNight = 1;
        // Zone A: a pool over x 100..300, from the ground up to 40, with a
        // bottom sloping down steeply eastwards (0 at x 100). Zone B beside it.
        mpPool = AddZone(100, 100, 300, 300, 0, 40);
        mpOther = AddZone(340, 100, 480, 300, 0, 40);
        mpPool->mbOnGround = 0;
        // The three points give a bottom at z = 100 - x: 0 at x 100, -4 at x 104 and -100 at x
        // 200. West of 100 it would lie above the ground.
        mpPool->mBottomPlane = QLGeoPlane3D(QLGeoPoint3D(100, 0, 0), QLGeoPoint3D(100, 1, 0), QLGeoPoint3D(101, 0, -1));
        // Repeated here because the plane loaded with the zone has just been replaced.
        mpPool->mBottomPlane.InitializeAll();
        EXPECT_TRUE(mGrid.Finalize());
        mHuman.mpFastFindGrid = &mGrid;
    }
    ~HumanShadow() override {
        // The grid belongs to the fixture, so the engine has to let go of it before it is
        // destroyed.
        mpEngine->mpFastFindGrid = nullptr;
        mpEngine.reset();
        KRManagerFactory::UnregisterAll();
    }
    // Writes a box-shaped obstacle to bytes and loads it back, so the zone comes in through the
    // same LoadFromFile as any other. Its sides run along the axes and its floor and ceiling are
    // flat.
    KRSightObstacle* AddZone(float x1, float y1, float x2, float y2, float bottom, float top) {
        LevelWriter::SightObstacle o;
        o.vertices = {{x1, y1, bottom, top}, {x2, y1, bottom, top}, {x2, y2, bottom, top}, {x1, y2, bottom, top}};
        o.minX = x1, o.minY = y1, o.minZ = bottom, o.maxX = x2, o.maxY = y2, o.maxZ = top;
        o.stopsSight = 1;
        o.stopsProjectiles = 0;
        const Bytes bytes = LevelWriter::Obstacle(o);
        QLRecordReader reader(bytes.data(), bytes.size(), "night.krd", "SGHT");
        auto* zone = new KRSightObstacle;
        EXPECT_GT(zone->LoadFromFile(reader), 0);
        EXPECT_TRUE(mGrid.AddObstacle(zone, 0, true));
        return zone;
    }
    void Stand(float x, float y, uint32_t posture = KRpostureStanding, uint16_t direction = 0) {
        KRSprite& s = *mHuman.mpSprite;
        // Current and previous position are made equal, so a human placed here counts as unmoved.
        // Tests that want movement set the previous position apart afterwards.
        s.mPosition3D = s.mPreviousPosition3D = QLGeoVector3D(x, y, 0);
        s.mPositionMap = QLGeoPoint2D(x, y);
        s.mulPosture = posture;
        s.muwDirection = direction;
    }

    KRFastFindGrid mGrid;
    std::unique_ptr<KREngine> mpEngine;
    KRSightObstacle* mpPool = nullptr;
    KRSightObstacle* mpOther = nullptr;
    ShadowHuman mHuman;
};

TEST_F(HumanShadow, ByDayEveryZoneIsNoneAndTheStoredOneStays) {
    mpEngine->mbNight = 0;
    Stand(200, 200);
    mHuman.mulShadowZone = 3;
    // By day the getter answers without touching the stored zone, so the 3 survives.
    // InitializeShadowZone below does write its answer of none.
    EXPECT_EQ(mHuman.GetShadowZone(), KRElement::kNoShadowZone);
    EXPECT_EQ(mHuman.mulShadowZone, 3u);
    EXPECT_EQ(mHuman.InitializeShadowZone(), KRElement::kNoShadowZone);
    EXPECT_EQ(mHuman.mulShadowZone, KRElement::kNoShadowZone);
}

TEST_F(HumanShadow, TheZoneHoldingTheBodyIsFoundAndEachSearchIsKept) {
    Stand(200, 200);
    EXPECT_EQ(mHuman.InitializeShadowZone(), mpPool->mulNumber);
    Stand(400, 200);
    // A previous position 10 away makes the human count as moved. Without it the getter would
    // return the stored pool, although the human now stands in the other zone.
    mHuman.mpSprite->mPreviousPosition3D = QLGeoVector3D(390, 200, 0);
    EXPECT_EQ(mHuman.GetShadowZone(), mpOther->mulNumber);
    EXPECT_EQ(mHuman.mulShadowZone, mpOther->mulNumber);
    // x 320 lies in the gap between the pool, which ends at 300, and the other zone, which starts
    // at 340.
    Stand(320, 200);
    mHuman.mpSprite->mPreviousPosition3D = QLGeoVector3D(330, 200, 0);
    EXPECT_EQ(mHuman.GetShadowZone(), KRElement::kNoShadowZone) << "between the pools";
    // Off the map the last zone stays stored.
    mHuman.mulShadowZone = mpPool->mulNumber;
    Stand(-30, 200);
    mHuman.mpSprite->mPreviousPosition3D = QLGeoVector3D(-20, 200, 0);
    EXPECT_EQ(mHuman.GetShadowZone(), KRElement::kNoShadowZone);
    EXPECT_EQ(mHuman.mulShadowZone, mpPool->mulNumber);
}

TEST_F(HumanShadow, AnUnmovedHumanOfTheSamePostureKeepsItsZoneAndLyingDownInPlaceSearches) {
    Stand(200, 200);
    mHuman.mslShadowZonePosture = KRpostureStanding;
    // The 77 is planted: getting it back shows that the stored number is returned as it is,
    // without a look at the zones.
    mHuman.mulShadowZone = 77;
    mHuman.mSearches = 0;
    EXPECT_EQ(mHuman.GetShadowZone(), 77u) << "no search";
    EXPECT_EQ(mHuman.mSearches, 0);
    // Only the posture changes here. A body lying down covers other points than a standing one, so
    // the old answer no longer holds even on the same spot.
    mHuman.mpSprite->mulPosture = KRpostureLying;
    EXPECT_EQ(mHuman.GetShadowZone(), mpPool->mulNumber);
    EXPECT_GT(mHuman.mSearches, 0);
    // The search records the posture it was made for, which is why the next call needs none.
    EXPECT_EQ(mHuman.mslShadowZonePosture, static_cast<int32_t>(KRpostureLying));
    mHuman.mSearches = 0;
    EXPECT_EQ(mHuman.GetShadowZone(), mpPool->mulNumber);
    EXPECT_EQ(mHuman.mSearches, 0);
    // A body on a shoulder keeps the carrier's last word.
    Stand(400, 200, KRpostureCarried);
    mHuman.mpSprite->mPreviousPosition3D = QLGeoVector3D(390, 200, 0);
    // The body has moved into the other zone, yet the stored pool stays, because a carried human
    // does not search for itself.
    EXPECT_EQ(mHuman.GetShadowZone(), mpPool->mulNumber);
}

TEST_F(HumanShadow, ALyingHumanHalfUnderTheBottomPlaneIsOutside) {
    // Near the west edge the bottom rises over whichever end lies west:
    // the feet facing east, the head facing west.
    Stand(104, 200, KRpostureLying, 4);
    EXPECT_EQ(mHuman.InitializeShadowZone(), KRElement::kNoShadowZone);
    Stand(104, 200, KRpostureLying, 12);
    EXPECT_EQ(mHuman.InitializeShadowZone(), KRElement::kNoShadowZone) << "the head is under the bottom now";
    // Further east the bottom is 100 below the ground, so the same direction that failed at x 104
    // leaves the whole body inside.
    Stand(200, 200, KRpostureLying, 4);
    EXPECT_EQ(mHuman.InitializeShadowZone(), mpPool->mulNumber);
}

TEST_F(HumanShadow, AZoneSwitchedOffByAShotIsIgnored) {
    Stand(200, 200);
    // The flag hides the zone without removing it; once it is cleared, the same search finds the
    // zone again.
    mpPool->mubFlag = 1;
    EXPECT_EQ(mHuman.InitializeShadowZone(), KRElement::kNoShadowZone);
    mpPool->mubFlag = 0;
    EXPECT_EQ(mHuman.InitializeShadowZone(), mpPool->mulNumber);
}

TEST(HumanHulk, AnOutlineFadingInRisesByThreeAndKeepsItsLastOpacity) {
    ShadowHuman human;
    human.mslHulkTicksLeft = 20;
    human.mulHulkTicksTotal = 20;
    human.mbHulkFading = 0;
    human.mfHulkDuration = 3.0f;
    std::vector<int16_t> shown;
    for (int i = 0; i < 25; ++i) {
        human.RefreshHulk();
        shown.push_back(human.mswHulkAlpha);
    }
    std::vector<int16_t> expected;
    for (int16_t a = 43; a <= 97; a += 3) expected.push_back(a);
    // The opacity follows 40 + 60 * the share of the fade, here 40 + 3 per tick. Calls 1 to 19
    // give 43 to 97; the 20th uses up the ticks and leaves 97 instead of reaching 100. The padding
    // covers that call and the five idle ones after it.
    expected.resize(25, 97);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(human.mslHulkTicksLeft, 0);
    EXPECT_EQ(human.mbHulkFading, 1);
    EXPECT_FLOAT_EQ(human.mfHulkDuration, 1.0f);

    human.mslHulkTicksLeft = 10;
    human.mulHulkTicksTotal = 10;
    // The finished fade in has set the fading flag, so this run goes the other way: 40 + 60 * 9 /
    // 10 = 94.
    human.RefreshHulk();
    EXPECT_EQ(human.mswHulkAlpha, 94) << "fading out: 9 of 10 left";
}

TEST(HumanRepulsion, BodiesOnTheGroundRepelFromTenUprightPeopleFromFourAndNobodyItself) {
    // An inner radius of 0 in a row stands for a posture that adds no point at all. In the other
    // rows the range is the inner radius plus 15, so 19 for upright people and 25 for bodies on
    // the ground.
    const struct {
        uint32_t posture;
        float inner;  // 0: no point
    } cases[] = {{0, 4}, {5, 4}, {9, 4}, {10, 4}, {11, 4}, {12, 4}, {13, 4}, {2, 10}, {8, 10},
                 {14, 10}, {1, 0}, {3, 0}, {4, 0}, {6, 0}, {15, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.posture);
        ShadowHuman human;
        human.mpSprite->mPositionMap = QLGeoPoint2D(100, 50);
        human.mpSprite->mulPosture = c.posture;
        QLList<KRRepulsivePoint*> points;
        QLList<KRRepulsiveLine*> lines;
        human.GetRepulsiveObjects(points, lines, nullptr);
        EXPECT_EQ(lines.Count(), 0);
        if (c.inner == 0) {
            EXPECT_EQ(points.Count(), 0);
            continue;
        }
        ASSERT_EQ(points.Count(), 1);
        EXPECT_EQ(*points[0], QLGeoPoint2D(100, 50));
        EXPECT_EQ(points[0]->mfInnerRadius, c.inner);
        EXPECT_EQ(points[0]->mfRange, c.inner + 15);
        points.Delete(0, 0);
        // The asker is recognised by its sprite. Without this exception a mover would be pushed
        // away by the point at its own feet.
        human.GetRepulsiveObjects(points, lines, human.mpSprite);
        EXPECT_EQ(points.Count(), 0) << "the asker itself";
    }
    ShadowHuman posed;
    posed.mpSprite->mPositionMap = QLGeoPoint2D(100, 50);
    posed.mpSprite->mulPosture = KRpostureHeldPose;
    posed.mpSprite->muwDirection = 4;  // facing east
    QLList<KRRepulsivePoint*> points;
    QLList<KRRepulsiveLine*> lines;
    // The point is moved 10 against the facing direction: looking east from x 100 puts it at x 90
    // and leaves y alone.
    posed.GetRepulsiveObjects(points, lines, nullptr);
    ASSERT_EQ(points.Count(), 1);
    EXPECT_NEAR(points[0]->x, 90.0f, 0.01f) << "ten behind";
    EXPECT_NEAR(points[0]->y, 50.0f, 0.01f);
}

}  // namespace
