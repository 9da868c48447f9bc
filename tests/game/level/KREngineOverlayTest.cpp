// The developers' overlays of the level data, drawn into a surface and read
// back: the bad paths clipped to the inset view and placed by the zoom,
// the strike mode's bolts by the strike's depth, the elevation marks by
// element kind, and the overlays of the two-layer level under their
// switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "../../engine/DrawTestSupport.h"
#include "LevelDescription.h"
#include "PlacedElement.h"
#include "TestBrainNPC.h"
#include "TestElement.h"
#include "TwoLayerGridLevel.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRPathFinder.h"
#include "game/sprite/KRSprite.h"

namespace {

constexpr uint16_t kRed = 0xF000;
constexpr uint16_t kWhite = 0xFFFF;

class Overlays : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        mpEngine = std::make_unique<KREngine>(&mManager);
        mSurface = Solid(64, 64, 0);
    }
    void TearDown() override {
        mpEngine.reset();
        DrawTest::TearDown();
    }
    void AddSegment(QLGeoPoint2D a, QLGeoPoint2D b) {
        auto* record = new KRdisplayPolyLine;
        record->marraySegments.InsertLast(QLGeoSegment2D(a, b));
        record->marrayColours.InsertLast(kRed);
        mpEngine->mlistBadPolyLines.InsertLast(record);
    }
    size_t Count(uint16_t colour) {
        const std::vector<uint16_t> pixels = Read(mSurface);
        return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), colour));
    }
    uint16_t At(int x, int y) { return Pixel(mSurface, x, y); }
    // A line on whole coordinates may fall on either pixel row beside it.
    bool NearRow(int x, int y, uint16_t colour) {
        return At(x, y - 1) == colour || At(x, y) == colour || At(x, y + 1) == colour;
    }

    std::unique_ptr<KREngine> mpEngine;
    uint32_t mSurface = 0;
};

TEST_F(Overlays, BadPathsAreClippedToTheInsetViewAndPlacedByTheZoom) {
    AddSegment({0, 0}, {90, 90});  // wholly outside the view
    mpEngine->DisplayBadPolyLines(mSurface, QLGeoBoundingBox2D(100, 100, 163, 163), 1.0f);
    EXPECT_EQ(Count(kRed), 0u);

    mpEngine->mlistBadPolyLines.Destroy();
    AddSegment({80, 130}, {200, 130});  // across the view at y 30
    mpEngine->DisplayBadPolyLines(mSurface, QLGeoBoundingBox2D(100, 100, 163, 163), 1.0f);
    EXPECT_EQ(At(30, 30), kRed) << "zoom 1 only shifts";
    EXPECT_EQ(At(1, 30), 0) << "clipped 4 inside the view";
    EXPECT_EQ(At(62, 30), 0);

    mSurface = Solid(64, 64, 0);
    mpEngine->DisplayBadPolyLines(mSurface, QLGeoBoundingBox2D(110, 110, 141, 141), 2.0f);
    EXPECT_EQ(At(30, 40), kRed) << "20 below the corner, doubled";
    EXPECT_EQ(At(30, 20), 0);
}

TEST_F(Overlays, ABoltNeedsDepthAndEachStrikeLastsFiveFrames) {
    const QLGeoBoundingBox2D view(0, 0, 63, 63);
    auto strike = [&](float y) {
        mpEngine->mlistThunder.Destroy();
        auto* thunder = new KRthunder;
        thunder->mPoint = QLGeoPoint2D(32, y);
        mpEngine->mlistThunder.InsertLast(thunder);
        mSurface = Solid(64, 64, 0);
        mpEngine->DisplayThunderBolts(mSurface, view, 1.0f);
        return Count(kWhite);
    };
    EXPECT_EQ(strike(29), 0u) << "too shallow for either pass";
    const size_t shallow = strike(45);  // the first pass only: 3 steps
    EXPECT_GT(shallow, 0u);
    EXPECT_GT(strike(59), 0u);
    // Four more frames after the first, then the strike is gone.
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_EQ(mpEngine->mlistThunder.Count(), 1);
        mpEngine->DisplayThunderBolts(mSurface, view, 1.0f);
    }
    EXPECT_EQ(mpEngine->mlistThunder.Count(), 0);
    EXPECT_TRUE(mpEngine->OhLordChangeYourMind());
    EXPECT_FALSE(mpEngine->OhLordChangeYourMind());
}

TEST_F(Overlays, ElevationMarksActorsAndObjectsButNotVehiclesOrType11) {
    auto place = [&](KRElement* element, float x) {
        element->mpSprite->mPositionMap = QLGeoPoint2D(x, 20);
        element->mpSprite->mPosition3D = QLGeoVector3D(x + 0.5f, 40, 10);
        element->mbInPlay = 1;
        mpEngine->marrayElements.InsertLast(element);
    };
    place(new TestElement(KRelementTypeActor), 10);
    auto* plain = new Concrete<KRElementObject>;
    plain->mulType = KRelementTypeObject;
    place(plain, 25);
    auto* hidden = new Concrete<KRElementObject>;
    hidden->mulType = KRelementTypeObject;
    hidden->muwObjectType = 11;
    place(hidden, 40);
    place(new TestElement(KRelementTypeMobile), 55);
    mpEngine->DisplayElevation(mSurface, QLGeoBoundingBox2D(0, 0, 63, 63), 1.0f);
    EXPECT_EQ(At(10, 20), 0xF800);
    EXPECT_EQ(At(10, 35), 0x00FF) << "its height";
    EXPECT_EQ(At(25, 20), 0xF800);
    EXPECT_EQ(At(40, 20), 0);
    EXPECT_EQ(At(55, 20), 0);
}

TEST_F(Overlays, TheSwitchesDrawTheLevelsDoorsAndObstacles) {
    KRPathFinder pathFinder;
    KRFastFindGrid grid;
    grid.SizeMap(8, 8);
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(LevelDescription::Parse(kTwoLayerGridLevel, bytes, &error)) << error;
    QLRecordReader file(bytes.data(), bytes.size(), "fixture.krd", "level");
    ASSERT_TRUE(KRGridHunks::ReadHunks(file, grid, mpEngine->marrayElements));
    ASSERT_TRUE(grid.Finalize());
    mpEngine->mpFastFindGrid = &grid;
    // The free door from (290, 150) to (310, 150) through (300, 150).
    const QLGeoBoundingBox2D view(270, 120, 333, 183);
    mpEngine->DisplayDebugOverlays(mSurface, view, 1.0f);
    EXPECT_EQ(Count(0x00FF), 0u) << "all switches off";
    mpEngine->mbDisplayDoors = 1;
    mpEngine->DisplayDebugOverlays(mSurface, view, 1.0f);
    EXPECT_TRUE(NearRow(25, 30, 0x00FF)) << "the door's line";
    EXPECT_EQ(At(20, 30), 0x0CC0) << "its first point";
    EXPECT_EQ(At(40, 30), 0xFA00) << "its second point";
    mpEngine->mpFastFindGrid = nullptr;
}

// The noise display, switched on: the ground materials outlined in their
// colour, and the deafness of the watched NPC, else the first one, as a
// black ring, which wears off a step with each tick gone since.
TEST_F(Overlays, TheNoiseDisplayOutlinesTheMaterialsAndOneNPCsDeafness) {
    KRPathFinder pathFinder;
    KRFastFindGrid grid;
    grid.SizeMap(8, 8);
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(LevelDescription::Parse(kTwoLayerGridLevel, bytes, &error)) << error;
    QLRecordReader file(bytes.data(), bytes.size(), "fixture.krd", "level");
    ASSERT_TRUE(KRGridHunks::ReadHunks(file, grid, mpEngine->marrayElements));
    ASSERT_TRUE(grid.Finalize());
    mpEngine->mpFastFindGrid = &grid;
    const uint16_t savedRadius = KRArtificialIntelligence::muwStandardViewPolygonRadius;
    KRArtificialIntelligence::muwStandardViewPolygonRadius = 300;
    auto* first = new TestBrainNPC;
    auto* watched = new TestBrainNPC;
    KRArtificialIntelligence::muwStandardViewPolygonRadius = savedRadius;
    for (TestBrainNPC* npc : {first, watched}) mpEngine->marrayElements.InsertLast(npc);
    first->mpSprite->mPositionMap = QLGeoPoint2D(300, 250);
    watched->mpSprite->mPositionMap = QLGeoPoint2D(500, 250);
    first->muwDeafness = 60;
    const QLGeoBoundingBox2D view(0, 0, 640, 480);
    const auto draw = [&](uint8_t on) {
        mManager.Fill(1, nullptr, kWhite, 0);
        mpEngine->mbNoiseDisplay = on;
        mpEngine->DisplayNoises(view, 1.0f);
        return Read(1);
    };
    const auto count = [](const std::vector<uint16_t>& pixels, uint16_t colour, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = x0; x < x1; ++x) n += pixels[static_cast<size_t>(y) * 640 + x] == colour ? 1 : 0;
        return n;
    };
    std::vector<uint16_t> screen = draw(0);
    EXPECT_EQ(count(screen, 0x00AF, 0, 640) + count(screen, 0, 0, 640), 0) << "off: nothing";
    screen = draw(1);
    EXPECT_GT(count(screen, 0x00AF, 0, 60), 100) << "the ground material's outline";
    EXPECT_GT(count(screen, 0, 230, 370), 100) << "the first NPC's ring";
    EXPECT_EQ(screen[250 * 640 + 300], kWhite) << "a ring, not a disc";
    EXPECT_EQ(count(screen, 0, 430, 570), 0);
    EXPECT_EQ(first->muwDeafness, 60);
    ++mpEngine->mulTick;
    draw(1);
    EXPECT_EQ(first->muwDeafness, 50) << "a tick later, a step less";
    // The watched one, who is not deaf, has none: he looks up the screen
    // at the beacon planted before him, and the element pass makes him
    // the watched one.
    watched->mpSprite->mPosition3D = QLGeoVector3D(500, 250, 0);
    watched->mView.mubViewStatus = 1;
    watched->RefreshView();
    mpEngine->mBeacon.Move(QLGeoVector3D(500, 200, 0), 0, nullptr);
    KRrawInput input;
    mpEngine->PerformRefreshAllElements(0, input);
    ASSERT_EQ(mpEngine->mpWatchCandidate, watched);
    screen = draw(1);
    EXPECT_EQ(count(screen, 0, 0, 640), 0);
    mpEngine->mpWatchCandidate = nullptr;
    mpEngine->mpFastFindGrid = nullptr;
}

}  // namespace
