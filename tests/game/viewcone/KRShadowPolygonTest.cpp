// The view-cone renderer without a display: the cone's shape and areas,
// the night radius, the stencil and its masks, the edge iterators and
// events, and the span routines on memory pixels.
#include "game/viewcone/KRShadowPolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ViewConeTestSupport.h"
#include "game/spatial/KRSector.h"
#include "geometry/QLGeoPlane3D.h"

namespace {

using Area = KRShadowPolygon::KRprojectionArea;
using Event = KRShadowPolygon::KRdrawEvent;
using Iterator = KRShadowPolygon::KRdrawIterator;

// A weight is a fixed-point fraction of this value: kFull replaces the background, kFull / 2 mixes
// evenly. Being a power of two, it splits into quarters without rounding, which the span tests
// below rely on.
constexpr uint32_t kFull = 1u << 24;

// A renderer over memory pixels: a surface of w x h, all `background`.
struct MemoryCone {
    // Both pixel pointers name the same buffer, so a span reads its background from the pixels it
    // writes and one draw shows through to the next. The pitch counts pixels, not bytes, which
    // matches the index in At. The cone keeps raw pointers into the vector, so the vector must not
    // be resized afterwards. mpGrid is set to null before Initialize because no grid takes part
    // here.
    MemoryCone(uint16_t w, uint16_t h, uint16_t background) : pixels(static_cast<size_t>(w) * h, background) {
        cone.mpGrid = nullptr;
        cone.Initialize(false, w, h);
        cone.mpuwPixels = cone.mpuwBackgroundPixels = pixels.data();
        cone.mulPitch = cone.mulBackgroundPitch = w;
        width = w;
    }
    uint16_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    KRShadowPolygon cone;
    std::vector<uint16_t> pixels;
    int width;
};

// The expected values are 5-6-5 pixels whose green has its lowest bit cleared. Full white is
// therefore red 31, green 62, blue 31, which is 0xFFDF and not 0xFFFF. Half white over black gives
// 15, 30, 15, which is 0x7BCF. Half blue over white leaves blue at 31 and brings red to 15 and
// green to 30, which is 0x7BDF.
TEST(KRShadowPolygonSpanTest, TheBlendFollowsTheColourAndWeight) {
    struct Case {
        const char* name;
        uint32_t r, g, b, a;
        uint16_t background, expected;
    };
    const Case cases[] = {
        {"white at full weight", 255, 255, 255, kFull, 0x0000, 0xFFDF},
        {"half white over black", 255, 255, 255, kFull / 2, 0x0000, 0x7BCF},
        {"weight 0 keeps the background but green's low bit", 255, 255, 255, 0, 0xFFFF, 0xFFDF},
        {"green 1 at weight 0 is dropped", 0, 0, 0, 0, 0x0020, 0x0000},
        {"pure red at full weight", 255, 0, 0, kFull, 0x07FF, 0xF800},
        {"pure blue half over white", 0, 0, 255, kFull / 2, 0xFFFF, 0x7BDF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRShadowPolygon::Blend(c.r, c.g, c.b, c.a, c.background), c.expected) << c.name;
}

// The arguments are the layer, the column, the first and last row, the starting weight and the
// weight's step per row. The last row is drawn too, so 3 to 4 fills two pixels, yet equal rows are
// treated as an empty run and leave the pixel alone.
TEST(KRShadowPolygonSpanTest, RunsOfOneRowDrawNothingAndTheStencilDecides) {
    MemoryCone m(8, 8, 0x0000);
    m.cone.DrawVerticalLine16(0, 1, 3, 3, kFull, 0);
    EXPECT_EQ(m.At(1, 3), 0x0000) << "one row draws nothing";
    m.cone.DrawVerticalLine16(0, 1, 3, 4, kFull, 0);
    EXPECT_EQ(m.At(1, 3), 0xFFDF);
    EXPECT_EQ(m.At(1, 4), 0xFFDF);
    EXPECT_EQ(m.At(1, 5), 0x0000);

    // The stencil is indexed like the pixels, row times width plus column, so these two bytes
    // cover rows 2 and 3 of column 2. Row 1 keeps the value it had after Initialize. One span of
    // layer 1 then meets all three cases: unmasked, its own layer and a lower layer.
    m.cone.mpubStencil[2 * 8 + 2] = 1;
    m.cone.mpubStencil[3 * 8 + 2] = 0;
    m.cone.DrawVerticalLine16(1, 2, 1, 3, kFull, 0);
    EXPECT_EQ(m.At(2, 1), 0xFFDF) << "255 never hides";
    EXPECT_EQ(m.At(2, 2), 0x0000) << "a byte equal to the layer blocks";
    EXPECT_EQ(m.At(2, 3), 0xFFDF) << "layer 1 draws over a layer-0 mask";
    // The byte 0 that let layer 1 through above stops a span of layer 0. What a mask hides depends
    // on the layer being drawn, not on the byte alone.
    m.cone.mpubStencil[5 * 8 + 3] = 0;
    m.cone.DrawVerticalLine16(0, 3, 4, 5, kFull, 0);
    EXPECT_EQ(m.At(3, 4), 0xFFDF);
    EXPECT_EQ(m.At(3, 5), 0x0000) << "layer 0 under a layer-0 mask";
}

// Row y is drawn with the starting weight plus y steps, so the first row uses the starting weight
// unchanged. From 0 with a quarter step, rows 0 to 4 get 0, 1/4, 1/2, 3/4 and the full weight.
TEST(KRShadowPolygonSpanTest, TheWeightRunsDownTheSpan) {
    MemoryCone m(4, 8, 0x0000);
    // The step is signed because a weight may also fall along the span. A quarter of kFull is
    // exact, so no rounding error builds up by the fifth row, and the results can be compared for
    // equality.
    const int32_t s = static_cast<int32_t>(kFull / 4);
    m.cone.DrawVerticalLine16(0, 0, 0, 4, 0, s);
    for (int y = 0; y <= 4; ++y)
        EXPECT_EQ(m.At(0, y), KRShadowPolygon::Blend(255, 255, 255, static_cast<uint32_t>(y) * kFull / 4, 0)) << y;
    // A falling weight (negative step) too.
    m.cone.muwRed = 255, m.cone.muwGreen = 0, m.cone.muwBlue = 0;
    // Starting at the full weight with the negated step, the last row lands exactly on 0. One step
    // further would go below zero, so callers have to pick a start and step that stay in range
    // over the whole span.
    m.cone.DrawVerticalLine16(0, 1, 0, 4, static_cast<int32_t>(kFull), -s);
    for (int y = 0; y <= 4; ++y)
        EXPECT_EQ(m.At(1, y), KRShadowPolygon::Blend(255, 0, 0, kFull - static_cast<uint32_t>(y) * kFull / 4, 0)) << y;
}

// The pattern routine writes a checkerboard, the doubling one turns a pixel into a 2 x 2 block,
// and the halving one maps coordinates to half their value. Every block builds its own surface so
// that no earlier span shows in its pixels.
TEST(KRShadowPolygonSpanTest, ThePatternDoublingAndHalvingPickTheirPixels) {
    {
        MemoryCone m(8, 8, 0x0000);
        // Drawn pixels have an even x + y. Column 0 gets rows 0, 2, 4 and 6, while column 1 begins
        // one row lower and gets 1, 3, 5 and 7. The untouched columns 4 to 7 check that a span
        // stays in its column.
        for (int x = 0; x < 4; ++x) m.cone.DrawVerticalLinePattern16(0, x, 0, 7, kFull, 0);
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                EXPECT_EQ(m.At(x, y), x < 4 && (x + y) % 2 == 0 ? 0xFFDF : 0x0000) << x << "," << y;
        MemoryCone n(8, 8, 0x0000);
        // In column 1 row 0 has the wrong parity, so the start moves to row 1. That equals the
        // last row, and the rule that a run of one row draws nothing applies after the move.
        n.cone.DrawVerticalLinePattern16(0, 1, 0, 1, kFull, 0);
        EXPECT_EQ(n.At(1, 1), 0x0000) << "a first row moved onto the last draws nothing";
    }
    {
        MemoryCone m(8, 8, 0x0000);
        m.pixels[2 * 8 + 2] = 0xF800;  // read at (2x, 2y)
        // Column 1 with rows 1 to 2 covers x 2 to 3 and y 2 to 5. At weight 0 the background read
        // at (2, 2) is spread over its whole block, so three black pixels turn red. The second
        // block reads the black pixel at (2, 4) and stays black.
        m.cone.DrawVerticalLineDouble16(0, 1, 1, 2, 0, 0);
        EXPECT_EQ(m.At(2, 2), 0xF800);
        EXPECT_EQ(m.At(3, 2), 0xF800);
        EXPECT_EQ(m.At(2, 3), 0xF800);
        EXPECT_EQ(m.At(3, 3), 0xF800);
        EXPECT_EQ(m.At(2, 5), 0x0000) << "weight 0 over black";
        // Column 3 with rows 0 to 1 becomes x 6 to 7 and y 0 to 3, so both rows of the run are
        // doubled, the last one included.
        m.cone.DrawVerticalLineDouble16(0, 3, 0, 1, kFull, 0);
        for (int x = 6; x < 8; ++x)
            for (int y = 0; y < 4; ++y) EXPECT_EQ(m.At(x, y), 0xFFDF) << x << "," << y;
    }
    {
        MemoryCone m(8, 8, 0x0000);
        // Column 5 halves to 2, and rows 2 to 7 halve to 1 to 3, with fractions dropped. Column 3
        // must stay black, since 5 / 2 is not rounded up.
        m.cone.DrawVerticalLineHalf16(0, 5, 2, 7, kFull, 0);
        for (int y = 0; y < 8; ++y) EXPECT_EQ(m.At(2, y), y >= 1 && y <= 3 ? 0xFFDF : 0x0000) << y;
        EXPECT_EQ(m.At(3, 1), 0x0000);
    }
}

// The renderer with no grid and a slice of 0..100 by 0..100.
struct SliceCone : ::testing::Test {
    SliceCone() { ViewConeTest::SliceOnly(cone, 100, 100); }
    std::vector<int32_t> Columns() const { return ViewConeTest::EventColumns(cone); }
    KRShadowPolygon cone;
};

TEST_F(SliceCone, EdgesCrossTheirColumnsFromTheFirstUpToTheLast) {
    // Columns are whole numbers: 10 and 10.9 both fall in column 10, so this slanted edge counts
    // as vertical and crosses no column.
    cone.CreateIterator(QLGeoPoint2D(10, 5), QLGeoPoint2D(10.9f, 50), false);
    cone.CreateLimitIterator(QLGeoPoint2D(10, 5), QLGeoPoint2D(10, 50));
    EXPECT_EQ(cone.mlistIterators.Count(), 0) << "vertical edges make nothing";
    EXPECT_TRUE(cone.mlistEvents.IsEmpty());

    // The ends are given right to left and are stored swapped, so that mslX0 is the left one. The
    // slope is in 16.16 fixed point: 10 rows over 10 columns is 1.0, or 65536. The original
    // direction survives only in mbDecrement.
    cone.CreateIterator(QLGeoPoint2D(20, 40), QLGeoPoint2D(10, 30), true);
    ASSERT_EQ(cone.mlistIterators.Count(), 1);
    const Iterator* it = cone.mlistIterators[0];
    EXPECT_EQ(it->mslX0, 10);
    EXPECT_EQ(it->mslX1, 20);
    EXPECT_EQ(it->mslSlope, 65536);
    EXPECT_TRUE(it->mbDecrement) << "drawn right to left";
    EXPECT_TRUE(it->mbHead);
    ASSERT_EQ(Columns(), (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(cone.mlistEvents[0]->mulKind, Event::kAdd);
    EXPECT_EQ(cone.mlistEvents[1]->mulKind, Event::kRemove);

    // The edge rises by one row per column and begins 10 columns before the slice, so at column 0
    // it has reached 30 + 10 = 40. Its start is already past, so no add event is queued, just the
    // removal at column 10.
    cone.CreateIterator(QLGeoPoint2D(-10, 30), QLGeoPoint2D(10, 50), false);
    ASSERT_EQ(cone.mlistActiveIterators.Count(), 1) << "started left of the slice: active at once";
    EXPECT_EQ(cone.mlistActiveIterators[0]->mslY, 40 << 16) << "advanced to the first column";
    EXPECT_EQ(Columns(), (std::vector<int32_t>{10, 10, 20})) << "its removal";

    cone.CreateIterator(QLGeoPoint2D(50, 200), QLGeoPoint2D(60, 300), false);
    cone.CreateIterator(QLGeoPoint2D(150, 20), QLGeoPoint2D(160, 30), false);
    // The two iterators are the ones made earlier in this test, the queued one and the active one,
    // so neither of the last two calls added any.
    EXPECT_EQ(cone.mlistIterators.Count(), 2) << "below or right of the slice: nothing";
}

// One renderer is run through three slices in turn. The first has no obstacle and measures the eye
// from height 0, giving 100; the last has a plane at 30 and gives 100 - 30 = 70.
TEST_F(SliceCone, TheSliceRectangleAndItsStartCounts) {
    KRSightObstacle plane;
    plane.mTopPlane = QLGeoPlane3D(QLGeoPoint3D(0, 0, 30), QLGeoPoint3D(1, 0, 30), QLGeoPoint3D(0, 1, 30));
    plane.mTopPlane.InitializeAll();
    Area area;
    // Bounds are cut to whole pixels, so 3 to 3.9 is the single column 3 and 40.5 becomes row 40.
    // A slice whose first and last column are equal is still valid.
    area.mBoxScreen = QLGeoBoundingBox2D(3, 5, 3.9f, 40.5f);
    cone.mpointEye = QLGeoPoint3D(10, 10, 100);
    cone.mfZoom = 1.0f;
    EXPECT_TRUE(cone.ProjectObstacles(&area)) << "a one-column slice";
    EXPECT_EQ(cone.mslSliceMinX, 3);
    EXPECT_EQ(cone.mslSliceMaxX, 3);
    EXPECT_EQ(cone.mslSliceMaxY, 40);
    EXPECT_EQ(cone.muwGroundCount, 1);
    EXPECT_FLOAT_EQ(cone.mfEyeHeight, 100.0f);
    EXPECT_EQ(cone.mpCurrentArea, &area);
    cone.mfZoom = 0.5f;
    EXPECT_FALSE(cone.ProjectObstacles(&area)) << "no even column at zoom 0.5";
    // At zoom 0.5 the slice keeps even coordinates. The lower bounds move up, 3 to 4 and 5 to 6,
    // while the upper bounds 4.5 and 40.5 give 4 and 40. Widening the box to 4.5 is what leaves
    // one column to draw.
    area.mBoxScreen = QLGeoBoundingBox2D(3, 5, 4.5f, 40.5f);
    area.mpObstacle = &plane;
    EXPECT_TRUE(cone.ProjectObstacles(&area));
    EXPECT_EQ(cone.mslSliceMinX, 4);
    EXPECT_EQ(cone.mslSliceMinY, 6);
    EXPECT_EQ(cone.mslSliceMaxY, 40);
    EXPECT_EQ(cone.muwHeadCount, 2);
    EXPECT_FLOAT_EQ(cone.mfEyeHeight, 70.0f);
}

// An edge that stays at or above the first row has no visible line, but it still decides what the
// top row lies under. It therefore yields count events and no iterator. The second edge ends
// exactly on row 50 and is still treated as above.
TEST_F(SliceCone, EdgesAboveTheTopRowOnlyChangeTheTopCounts) {
    cone.mslSliceMinY = 50;
    cone.CreateIterator(QLGeoPoint2D(10, 20), QLGeoPoint2D(30, 40), false);
    cone.CreateIterator(QLGeoPoint2D(70, 20), QLGeoPoint2D(40, 50), true);
    // This edge begins at column -5, before the slice. Its add is applied to the head count at
    // once and only the removal at column 90 is queued, which is why three edges give five events.
    cone.CreateIterator(QLGeoPoint2D(-5, 20), QLGeoPoint2D(90, 10), true);
    EXPECT_EQ(cone.mlistIterators.Count(), 0);
    EXPECT_EQ(cone.muwHeadCount, 2) << "one from the first column on";
    EXPECT_EQ(cone.muwGroundCount, 1);
    ASSERT_EQ(Columns(), (std::vector<int32_t>{10, 30, 40, 70, 90}));
    // An edge running left to right adds at its left end and removes at its right end. The second
    // edge runs from 70 to 40, so its kinds are reversed: a removal at 40 and an add at 70.
    const struct {
        uint32_t kind;
        bool head;
    } expected[] = {{Event::kAdd, false}, {Event::kRemove, false}, {Event::kRemove, true},
                    {Event::kAdd, true}, {Event::kRemove, true}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cone.mlistEvents[i]->mulCategory, Event::kCount) << i;
        EXPECT_EQ(cone.mlistEvents[i]->mulKind, expected[i].kind) << i;
        EXPECT_EQ(cone.mlistEvents[i]->mbHead != 0, expected[i].head) << i;
    }
}

TEST_F(SliceCone, ASteepEdgeIsCutAtTheTopRow) {
    cone.mslSliceMinX = -10;
    cone.mslSliceMinY = -5;
    cone.mslSliceMaxY = 600;
    // The edge falls 40500 rows over 100 columns, or 405 per column, and meets row 0 at 40000 /
    // 405 = 98.8, cut to column 98. It is split there into a flat piece along row 0 and the steep
    // rest, so columns 0 to 100 stay covered. A start at -40000 would not fit a signed 16.16
    // value, whose whole part ends at -32768.
    cone.CreateIterator(QLGeoPoint2D(0, -40000), QLGeoPoint2D(100, 500), false);
    ASSERT_EQ(cone.mlistIterators.Count(), 2);
    const Iterator* along = cone.mlistIterators[0];
    const Iterator* down = cone.mlistIterators[1];
    EXPECT_EQ(along->mslX0, 0);
    EXPECT_EQ(along->mslY0, 0);
    EXPECT_EQ(along->mslY1, 0);
    EXPECT_EQ(along->mslX1, 98);
    EXPECT_EQ(down->mslX0, 98);
    EXPECT_EQ(down->mslY0, 0);
    EXPECT_EQ(down->mslX1, 100);
    EXPECT_EQ(down->mslY1, 500);
}

// The apex weight is scaled by plane radius over view distance: 192 * 100 / 200 = 96, and by night
// 120 * 100 / 200 = 60. It does not drop below 4: a radius of 1 would give 0.96 and yields 4.
TEST_F(SliceCone, TheApexWeightFollowsNightAndPlaneRadius) {
    struct Case {
        bool night;
        float planeRadius;
        int32_t weight;
    };
    const Case cases[] = {{false, 200, 192}, {true, 200, 120}, {false, 100, 96}, {true, 100, 60}, {false, 1, 4}};
    for (const Case& c : cases) {
        // The cone is shared by all the cases, so the previous slice's edges have to go first;
        // otherwise the count of two active edges below would not hold.
        cone.CleanUpSlice();
        cone.muwApexWeight = c.night ? 120 : 192;
        cone.mfViewDistance = 200;
        cone.mfEyeHeight = 100;
        Area area;
        area.mfPlaneRadius = c.planeRadius;
        // The apex lies on column 0 and the far side on column 100. That far side is vertical and
        // makes no iterator, which leaves the two edges counted below. The clipped polygon equals
        // the cone, as if nothing were off screen.
        area.mpolygonCone.AddLast(QLGeoPoint2D(0, 50));
        area.mpolygonCone.AddLast(QLGeoPoint2D(100, 0));
        area.mpolygonCone.AddLast(QLGeoPoint2D(100, 100));
        area.mpolygonClipped = area.mpolygonCone;
        ASSERT_TRUE(cone.PrepareSlice(&area));
        ASSERT_NE(cone.mpAlphaTop, nullptr);
        ASSERT_NE(cone.mpAlphaBottom, nullptr);
        EXPECT_EQ(cone.mpAlphaTop->mslAlpha, c.weight << 16) << c.planeRadius;
        EXPECT_EQ(cone.mpAlphaBottom->mslAlpha, c.weight << 16) << c.planeRadius;
        // The weight runs from the apex value down to 4 across the 100 columns, in 16.16 per
        // column. For 192 that is -188 * 65536 / 100 = -123207, cut toward zero; for an apex
        // already at 4 the step is 0.
        EXPECT_EQ(cone.mpAlphaTop->mslAlphaStep, (4 - c.weight) * 65536 / 100);
        EXPECT_EQ(cone.mlistActiveIterators.Count(), 2) << "the outline's two edges";
    }
    // An eye on or under the base ground sees none of it.
    cone.mfEyeHeight = 0;
    Area ground;
    EXPECT_FALSE(cone.PrepareSlice(&ground));
}

// The row decides first, so d at row 5 leads. At row 10 the ground edges c and b come before the
// head edge a, although a has the smallest slope, and c precedes b because 20 is less than 50.
TEST_F(SliceCone, ActiveEdgesAtOneRowKeepGroundBeforeHeadThenTheSmallerSlope) {
    Iterator a{}, b{}, c{}, d{};
    a.mslY = b.mslY = c.mslY = 10 << 16;
    a.mbHead = 1, a.mslSlope = -100;
    b.mbHead = 0, b.mslSlope = 50;
    c.mbHead = 0, c.mslSlope = 20;
    d.mslY = 5 << 16, d.mbHead = 1;
    for (Iterator* it : {&a, &b, &c, &d}) cone.mlistActiveIterators.InsertLast(it);
    cone.SortActiveIterators();
    ASSERT_EQ(cone.mlistActiveIterators.Count(), 4);
    EXPECT_EQ(cone.mlistActiveIterators[0], &d);
    EXPECT_EQ(cone.mlistActiveIterators[1], &c);
    EXPECT_EQ(cone.mlistActiveIterators[2], &b);
    EXPECT_EQ(cone.mlistActiveIterators[3], &a);
    // Adding compares row and slope but not the head flag. Nothing left in the list is lower or
    // steeper than b, so b goes behind a, where a sort would have put it in front. The full order
    // therefore holds only after SortActiveIterators.
    cone.RemoveFromActiveIterators(&b);
    cone.AddToActiveIterators(&b);
    EXPECT_EQ(cone.mlistActiveIterators[3], &b) << "taken up before the first lower or steeper one only";
    // The iterators are locals of this test, while the cone belongs to the fixture and outlives
    // them. The list must let go of them before the body ends.
    cone.mlistActiveIterators.Destroy();
}

// Events are inserted in mixed order and read back by column. The two at column 5 show the tie
// rule: events[3] was added after events[0] and stands ahead of it.
TEST_F(SliceCone, EventsStayInColumnOrderANewOneBeforeItsEquals) {
    Event events[6] = {};
    const int32_t columns[6] = {5, 1, 9, 5, 7, 0};
    for (int i = 0; i < 6; ++i) {
        events[i].mslColumn = columns[i];
        cone.AddEvent(&events[i]);
    }
    EXPECT_EQ(Columns(), (std::vector<int32_t>{0, 1, 5, 5, 7, 9}));
    EXPECT_EQ(cone.mlistEvents[2], &events[3]) << "the later 5 goes first";
    cone.mlistEvents.Destroy();
}

// The cone's shape and its areas, on a grid of 8 x 8 blocks.
struct AreaCone : ::testing::Test {
    // The cone holds a plain pointer to the grid. The grid is declared first and so is destroyed
    // last, which keeps that pointer valid for the cone's whole life.
    AreaCone() {
        ViewConeTest::Prepare(grid, 8);
        cone.mpGrid = &grid;
    }
    // Planes and sectors are added to the grid before this call, as it finalizes the grid and then
    // initializes the cone on it. A failed ASSERT here leaves only this helper, not the test that
    // called it.
    void Ready() {
        ASSERT_TRUE(grid.Finalize());
        cone.Initialize(false, 512, 512);
    }
    // The angle a is measured from the direction to either edge, so the cone spans 2a, and d is
    // the view distance. The current actor is passed on here, so a change to it takes effect with
    // the next call.
    void Shape(QLGeoPoint3D eye, QLGeoVector2D direction, float a, uint16_t d,
               QLGeoBoundingBox2D screen = QLGeoBoundingBox2D(0, 0, 512, 512)) {
        KRviewParameters view = ViewConeTest::View(direction, a, d);
        cone.InitializeDisplay(screen, 1.0f, actor, eye, view);
    }
    KRFastFindGrid grid;
    KRShadowPolygon cone;
    KRElementActor* actor = nullptr;
};

TEST_F(AreaCone, TheShapeTurnsAZeroDirectionToPlusXAndCountsItsArcs) {
    Ready();
    Shape(QLGeoPoint3D(100, 200, 50), QLGeoVector2D(0, 0), 0.5f, 200);
    EXPECT_FLOAT_EQ(cone.mvectorDirection.x, 1.0f);
    EXPECT_FLOAT_EQ(cone.mBoxCone.GetMin().x, 100.0f);
    // Two inner directions split the span of 1 radian into three, at -1/6 and +1/6. No vertex lies
    // straight ahead, so the box reaches 200 * cos(1/6) = 197.2 past the apex and not the full
    // 200.
    EXPECT_NEAR(cone.mBoxCone.GetMax().x, 100.0f + 200.0f * std::cos(1.0f / 6.0f), 0.01f) << "the arc's middle";
    EXPECT_EQ(cone.mpolygonCone.Size(), 5u) << "floor(1 / (90 / 200)) = 2 arc directions";
    EXPECT_NEAR(cone.mvectorLeftEdge.y, -std::sin(0.5f) * 0.57357645f, 1e-5f);

    Shape(QLGeoPoint3D(100, 200, 50), QLGeoVector2D(0, 3), 0.2f, 200);
    EXPECT_EQ(cone.mpolygonCone.Size(), 3u) << "2aD = 80 < 90: a triangle";
    EXPECT_FLOAT_EQ(cone.mBoxCone.GetMin().y, 200.0f) << "toward +y";
}

// The ground radius is the leg of a right triangle with the view distance as its longest side. At
// height 199 it is sqrt(40000 - 39601), about 20; at height 200 it is 0, so no area is made and
// the box of areas stays unset.
TEST_F(AreaCone, TheBaseAreaNeedsTheEyeBelowTheViewDistanceAndTheScreen) {
    Ready();
    Shape(QLGeoPoint3D(100, 200, 199), QLGeoVector2D(1, 0), 0.5f, 200);
    cone.GetProjectionAreas();
    ASSERT_EQ(cone.mlistAreas.Count(), 1);
    EXPECT_EQ(cone.mlistAreas[0]->mpObstacle, nullptr);
    EXPECT_NEAR(cone.mlistAreas[0]->mfRadius, std::sqrt(200.0f * 200 - 199.0f * 199), 0.01f);
    cone.CleanUp();
    Shape(QLGeoPoint3D(100, 200, 200), QLGeoVector2D(1, 0), 0.5f, 200);
    cone.GetProjectionAreas();
    EXPECT_EQ(cone.mlistAreas.Count(), 0);
    EXPECT_FALSE(cone.mBoxAreas.IsSomewhere());
}

TEST_F(AreaCone, RaisedPlanesAreSearchedOffScreenAndSortedByLayer) {
    KRSightObstacle* high = ViewConeTest::AddPlane(grid, 350, 280, 450, 320, 100, 1);
    KRSightObstacle* low = ViewConeTest::AddPlane(grid, 310, 295, 340, 315, 40, 0);
    ASSERT_NE(high, nullptr);
    ASSERT_NE(low, nullptr);
    Ready();
    // The screen shows the high plane's top, lifted by 100, not the ground.
    Shape(QLGeoPoint3D(300, 300, 100), QLGeoVector2D(1, 0), 0.5f, 200, QLGeoBoundingBox2D(200, 100, 500, 241));
    cone.GetProjectionAreas();
    ASSERT_EQ(cone.mlistAreas.Count(), 1) << "no base ground, the low plane off screen";
    EXPECT_EQ(cone.mlistAreas[0]->mpObstacle, high);
    EXPECT_FLOAT_EQ(cone.mlistAreas[0]->mfPlaneRadius, 200.0f) << "the eye on the plane: the full radius";
    EXPECT_FLOAT_EQ(cone.mlistAreas[0]->mpolygonCone.Get(0).y, 200.0f) << "the apex lifted";
    cone.CleanUp();

    Shape(QLGeoPoint3D(300, 300, 100), QLGeoVector2D(1, 0), 0.5f, 200);
    cone.GetProjectionAreas();
    ASSERT_EQ(cone.mlistAreas.Count(), 3);
    // The high plane was added to the grid first, so this order comes from sorting: the base
    // ground, then layer 0, then layer 1.
    EXPECT_EQ(cone.mlistAreas[0]->mpObstacle, nullptr);
    EXPECT_EQ(cone.mlistAreas[1]->mpObstacle, low);
    EXPECT_EQ(cone.mlistAreas[2]->mpObstacle, high);
    EXPECT_NEAR(cone.mlistAreas[1]->mfPlaneRadius, std::sqrt(200.0f * 200 - 60.0f * 60), 0.01f);
}

TEST_F(AreaCone, TheFieldTestTakesBoxesOnOrAcrossTheEdges) {
    Ready();
    // With y flattened, the edges run at about 0.313 rows per column, so at x = 70 they lie near y
    // = -22 and 22. The first box spans -30 to -10 and straddles one; the next two begin at 40 or
    // more from the axis and miss.
    Shape(QLGeoPoint3D(0, 0, 50), QLGeoVector2D(1, 0), 0.5f, 200);
    EXPECT_TRUE(cone.IsBoxInsideField(QLGeoBoundingBox2D(50, -30, 70, -10))) << "across the left edge";
    EXPECT_FALSE(cone.IsBoxInsideField(QLGeoBoundingBox2D(50, -60, 70, -40))) << "beyond the left edge";
    EXPECT_FALSE(cone.IsBoxInsideField(QLGeoBoundingBox2D(50, 40, 70, 60))) << "beyond the right edge";
    EXPECT_TRUE(cone.IsBoxInsideField(QLGeoBoundingBox2D(50, -5, 70, 5)));
    // A half angle of 0 folds both edges onto the line y = 0. A box that just touches it still
    // counts, and one that stops half a unit short does not.
    Shape(QLGeoPoint3D(0, 0, 50), QLGeoVector2D(1, 0), 0.0f, 200);
    EXPECT_TRUE(cone.IsBoxInsideField(QLGeoBoundingBox2D(10, -20, 20, 0))) << "a corner on the edge line";
    EXPECT_FALSE(cone.IsBoxInsideField(QLGeoBoundingBox2D(10, -20, 20, -0.5f)));
}

// With no shadow sector in reach the radius is halved to 100; a sector at M restores the full 200,
// and one 60 units away gives 150.
TEST_F(AreaCone, NightRadiiGrowNearShadowSectors) {
    // M lies at (200, 128) for an eye at (100, 128) and a radius of 200.
    struct Case {
        const char* name;
        float x, y;  // none when x < 0
        float factor;
    };
    const Case cases[] = {
        {"none within 400", -1, -1, 0.5f},
        {"at M", 200, 128, 1.0f},
        {"60 beyond M", 260, 128, 0.75f},
    };
    for (const Case& c : cases) {
        // Every case gets a fresh grid, because a sector added for one would still count in the
        // next. It is declared before the cone that points to it, so it is destroyed after that
        // cone.
        KRFastFindGrid local;
        ViewConeTest::Prepare(local, 8);
        if (c.x >= 0) {
            KRSector* sector = ViewConeTest::Shadow(c.x, c.y);
            ASSERT_TRUE(local.AddSector(sector, 0, true));
        }
        ASSERT_TRUE(local.Finalize());
        KRShadowPolygon night;
        night.mpGrid = &local;
        night.Initialize(false, 512, 512);
        KRviewParameters view = ViewConeTest::View(QLGeoVector2D(1, 0), 0.05f, 200);
        night.InitializeDisplay(QLGeoBoundingBox2D(0, 0, 512, 512), 1.0f, nullptr, QLGeoPoint3D(100, 128, 0), view);
        Area ground;
        EXPECT_NEAR(night.ComputeNightRadius(200, &ground), 200 * c.factor, 0.01f) << c.name;
    }
}

TEST_F(AreaCone, TheLineOfSightCountsOnlyForACharactersCone) {
    // A tall wall between the eye and the shadow.
    ASSERT_NE(ViewConeTest::AddPlane(grid, 140, 100, 150, 160, 300, 0), nullptr);
    KRSector* sector = ViewConeTest::Shadow(200, 128);
    ASSERT_TRUE(grid.AddSector(sector, 0, true));
    Ready();
    Area ground;
    Shape(QLGeoPoint3D(100, 128, 50), QLGeoVector2D(1, 0), 0.05f, 200);
    EXPECT_FLOAT_EQ(cone.ComputeNightRadius(200, &ground), 200.0f) << "the free cone takes every sector";
    actor = reinterpret_cast<KRElementActor*>(&grid);  // only tested against null
    // The shape has to be set again, since the actor reaches the cone only through
    // InitializeDisplay. With the sector hidden, the radius falls back to half, the same as with
    // no sector at all.
    Shape(QLGeoPoint3D(100, 128, 50), QLGeoVector2D(1, 0), 0.05f, 200);
    EXPECT_FLOAT_EQ(cone.ComputeNightRadius(200, &ground), 100.0f) << "a hidden sector counts for nothing";
}

TEST(KRShadowPolygonStencilTest, TheResetKeepsToTheRowsAndTheBuffer) {
    KRShadowPolygon cone;
    cone.mpGrid = nullptr;
    cone.Initialize(false, 802, 4);
    // The filler 7 differs from the reset value 255, so every byte shows whether it was written.
    // The width 802 is no multiple of 4: a last column rounded up would spill into the next row
    // and, on the last row, past the buffer.
    std::fill(cone.mpubStencil, cone.mpubStencil + 802 * 4, 7);
    cone.mBoxScreen = QLGeoBoundingBox2D(0, 0, 802, 4);
    cone.mBoxAreas = QLGeoBoundingBox2D(0, 0, 802, 4);
    cone.ApplyMasks();
    for (int i = 0; i < 802 * 4; ++i) ASSERT_EQ(cone.mpubStencil[i], 255) << i;

    std::fill(cone.mpubStencil, cone.mpubStencil + 802 * 4, 7);
    // Columns are widened outward, so 9 to 12.5 clears 8 to 15, but rows are not: 1 to 2.5 clears
    // just rows 1 and 2. Extra columns are harmless to the masks; the rest must keep its 7.
    cone.mBoxAreas = QLGeoBoundingBox2D(9, 1, 12.5f, 2.5f);
    cone.ApplyMasks();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 802; ++x)
            ASSERT_EQ(cone.mpubStencil[y * 802 + x], y >= 1 && y < 3 && x >= 8 && x < 16 ? 255 : 7) << x << "," << y;
}

struct MaskCone : ::testing::Test {
    MaskCone() {
        ViewConeTest::Prepare(grid, 2);
        cone.mpGrid = &grid;
    }
    // Zoom and boxes are set directly, without InitializeDisplay, so the masks are tested with no
    // cone shape. Masks must be in the grid before this call finalizes it.
    void Ready(float zoom) {
        ASSERT_TRUE(grid.Finalize());
        cone.Initialize(false, 64, 64);
        cone.mfZoom = zoom;
        cone.mBoxScreen = QLGeoBoundingBox2D(0, 0, 63, 63);
        cone.mBoxAreas = QLGeoBoundingBox2D(0, 0, 63, 63);
    }
    // Layer 0 stands for the base ground, which has no obstacle. The obstacles are held by
    // unique_ptr so that their addresses survive growth of the vector, and they are declared
    // before the cone so that they outlive it.
    void AddArea(uint16_t layer) {
        auto* area = new Area;
        if (layer > 0) {
            obstacles.push_back(std::make_unique<KRSightObstacle>());
            obstacles.back()->muwProjectionLayer = layer;
            area->mpObstacle = obstacles.back().get();
        }
        cone.mlistAreas.InsertLast(area);
    }
    uint8_t At(int x, int y) const { return cone.mpubStencil[y * 64 + x]; }
    KRFastFindGrid grid;
    std::vector<std::unique_ptr<KRSightObstacle>> obstacles;
    KRShadowPolygon cone;
};

// Areas are added in layer order, and a fetch happens when the layer changes: 0, 1, 1 makes two.
// The masks overlap at columns 12 to 15 of row 4, where layer 1 is written later and replaces the
// 0.
TEST_F(MaskCone, MasksWriteTheirLayerOncePerRunOfALayer) {
    ASSERT_NE(ViewConeTest::AddMask(grid, 8, 4, {"##..####", "#.......", "........"}, 0), nullptr);
    ASSERT_NE(ViewConeTest::AddMask(grid, 12, 4, {"####", "####"}, 1), nullptr);
    Ready(1.0f);
    AddArea(0);
    AddArea(1);
    AddArea(1);
    cone.ApplyMasks();
    EXPECT_EQ(cone.mulMaskFetches, 2u) << "two areas of layer 1 fetch once";
    // A digit is the layer expected in the stencil byte and a dot an untouched 255, so a mask's
    // gaps must not write anything.
    const char* rows[] = {"00..1111", "0...1111", "........"};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t expected = rows[y][x] == '.' ? 255 : static_cast<uint8_t>(rows[y][x] - '0');
            EXPECT_EQ(At(8 + x, 4 + y), expected) << x << "," << y;
        }
    EXPECT_EQ(At(7, 4), 255);
}

TEST_F(MaskCone, AtHalfZoomAMaskAtAnOddCoordinateStartsOnePixelLater) {
    // Stencil column 4 stands for map column 8, which lies left of the mask, so halving 9 down to
    // 4 would mask a pixel too early. The same holds for row 5, whose first covered even row is 6,
    // stencil row 3.
    ASSERT_NE(ViewConeTest::AddMask(grid, 9, 5, {"########", "########", "########", "########"}, 0), nullptr);
    Ready(0.5f);
    AddArea(0);
    cone.ApplyMasks();
    // Map (9..16, 5..8) covers the even offsets 10..16 and 6..8: stencil
    // columns 5..8, rows 3..4.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(At(x, y), x >= 5 && x <= 8 && y >= 3 && y <= 4 ? 0 : 255) << x << "," << y;
}

}  // namespace
