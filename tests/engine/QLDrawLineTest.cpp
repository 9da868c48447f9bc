// Lines, box outlines, thick anti-aliased lines, translucent polygons and the
// polygon edge table.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DrawTestSupport.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"
#include "engine/QLList.h"

namespace {

constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kWhite = 0xFFFF;
// Half of full scale in each channel, rounded down: 15 of 31, 31 of 63, 15 of 31.
constexpr uint16_t kHalfWhite = 0x7BEF;

// ---------------------------------------------------------------- thick lines

TEST_F(DrawTest, ThickStraightLinesBlendTheirEdgeRowsByHalf) {
    struct Case {
        PlainPoint from, to;
        bool vertical;
    } cases[] = {
        {{10, 20}, {30, 20}, false},
        {{30, 20}, {10, 20}, false},  // drawn from the smaller end either way
        {{20, 10}, {20, 30}, true},
    };
    // A thickness of 3 around 20 spans 18.5 to 21.5. Rows 19 and 20 are fully covered, while 18
    // and 21 are half covered, which adds up to 3.
    for (const Case& c : cases) {
        const uint32_t surface = Solid(40, 40, 0);
        ASSERT_TRUE(mManager.DrawThickAntiAliasedLine(surface, c.from, c.to, 3.0f, kWhite));
        const std::vector<uint16_t> pixels = Read(surface);
        // along: the stepped axis, across: the span's rows (or columns).
        auto at = [&](int along, int across) {
            // Swapping the indices for the vertical case lets one set of expectations serve both
            // directions.
            return c.vertical ? pixels[along * 40 + across] : pixels[across * 40 + along];
        };
        for (int along = 10; along <= 30; ++along) {
            SCOPED_TRACE(along);
            EXPECT_EQ(at(along, 17), 0);
            EXPECT_EQ(at(along, 18), kHalfWhite);
            EXPECT_EQ(at(along, 19), kWhite);
            EXPECT_EQ(at(along, 20), kWhite);
            EXPECT_EQ(at(along, 21), kHalfWhite);
            EXPECT_EQ(at(along, 22), 0);
        }
        // Both ends, 10 and 30, are drawn, and nothing extends past them.
        EXPECT_EQ(at(9, 20), 0);
        EXPECT_EQ(at(31, 20), 0);
    }
}

TEST_F(DrawTest, ThickLineWithEqualEndsDrawsNothing) {
    const uint32_t surface = Solid(8, 8, kRed);
    // Solid writes on the CPU; this fill leaves the newest pixels on the GPU. The flag still being
    // set after the refused call shows that the surface was not locked.
    mManager.Fill(surface, nullptr, kRed, 0);
    EXPECT_FALSE(mManager.DrawThickAntiAliasedLine(surface, PlainPoint{3, 3}, PlainPoint{3, 3}, 3.0f, kWhite));
    EXPECT_TRUE(mManager.mmapSurfaces[surface].mbGpuNewer) << "not even locked";
    // An unknown surface number and a NaN coordinate are refused like equal ends, and the final
    // comparison shows that no pixel changed.
    EXPECT_FALSE(mManager.DrawThickAntiAliasedLine(99, PlainPoint{0, 0}, PlainPoint{3, 3}, 3.0f, kWhite));
    EXPECT_FALSE(mManager.DrawThickAntiAliasedLine(surface, PlainPoint{0, 0}, PlainPoint{NAN, 3}, 3.0f, kWhite));
    EXPECT_EQ(Read(surface), std::vector<uint16_t>(64, kRed));
}

// Coverage of a pixel of white drawn over black, 0-1, from its red channel.
double Coverage(uint16_t pixel) { return (pixel >> 11) / 31.0; }

TEST_F(DrawTest, ThickSlantedLinesCoverTheBandAreaAndMirrorEachOther) {
    // Slopes of both signs, on both major axes; the span across each step
    // must add up to the band's width there.
    struct Case {
        PlainPoint from, to;
    } cases[] = {
        {{5.0f, 10.3f}, {35.0f, 22.1f}},
        {{5.0f, 29.7f}, {35.0f, 17.9f}},  // the first, mirrored top to bottom
        {{10.3f, 5.0f}, {22.1f, 35.0f}},
        {{35.0f, 22.1f}, {5.0f, 10.3f}},
    };
    std::vector<std::vector<uint16_t>> drawn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.x + c.from.y);
        const uint32_t surface = Solid(40, 40, 0);
        ASSERT_TRUE(mManager.DrawThickAntiAliasedLine(surface, c.from, c.to, 3.0f, kWhite));
        drawn.push_back(Read(surface));
        const float dx = c.to.x - c.from.x;
        const float dy = c.to.y - c.from.y;
        // The major axis is the one with the larger extent, and a tie goes to y.
        const bool majorY = std::fabs(dx) <= std::fabs(dy);
        // The band is 3 thick at right angles to the line, so a cut along the minor axis is
        // longer. For the first case, with extents 30 and 11.8, it is 3 * 32.24 / 30, about 3.22.
        const double width = 3.0 * std::hypot(dx, dy) / std::fabs(majorY ? dy : dx);
        // The lines run from 5 to 35 on their major axis; staying three steps inside avoids the
        // ends, where the band may be cut short.
        for (int along = 8; along <= 32; ++along) {
            double sum = 0.0;
            for (int across = 0; across < 40; ++across)
                sum += Coverage(majorY ? drawn.back()[along * 40 + across] : drawn.back()[across * 40 + along]);
            // The tolerance absorbs the rounding of coverage to 31 red levels.
            EXPECT_NEAR(sum, width, 0.2) << "step " << along;
        }
    }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // The heights of the first two cases add up to 40 (10.3 and 29.7, 22.1 and 17.9), so
            // pixel row y mirrors to row 39 - y. One level of rounding difference is accepted.
            EXPECT_TRUE(Near565(drawn[1][(39 - y) * 40 + x], drawn[0][y * 40 + x] >> 11,
                                (drawn[0][y * 40 + x] >> 5) & 0x3F, drawn[0][y * 40 + x] & 0x1F))
                << x << ", " << y;
            // The fourth case is the first with its ends swapped, and here the pixels must match
            // exactly.
            EXPECT_EQ(drawn[3][y * 40 + x], drawn[0][y * 40 + x]) << "direction does not matter";
        }
}

TEST_F(DrawTest, ThickLinesLeavingTheSurfaceDrawOnlyInside) {
    // Under AddressSanitizer any write past the CPU copy fails the test.
    struct Case {
        PlainPoint from, to;
        float thickness;
        bool touches;
    } cases[] = {
        {{-20, -5}, {60, 45}, 5, true},
        {{-20, 45}, {60, -5}, 5, true},
        {{5, -30}, {25, 70}, 7, true},
        {{25, -30}, {5, 70}, 7, true},
        {{-1e7f, 10.5f}, {1e7f, 12.5f}, 3, true},  // long: only the visible steps are walked
        {{-50, -50}, {-10, -20}, 3, false},
        {{5, 5}, {30, 25}, 200, true},  // the band covers everything
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.x);
        const uint32_t surface = Solid(32, 24, 0);
        // A line that misses the surface entirely still returns true; whether it left any pixels
        // is decided by the count below.
        ASSERT_TRUE(mManager.DrawThickAntiAliasedLine(surface, c.from, c.to, c.thickness, kWhite));
        const std::vector<uint16_t> pixels = Read(surface);
        ASSERT_EQ(pixels.size(), 32u * 24u);
        int lit = 0;
        // The surface starts black, so a nonzero pixel was touched by the line.
        for (uint16_t p : pixels) lit += p != 0;
        EXPECT_EQ(lit > 0, c.touches);
    }
    const uint32_t screen = 0;
    EXPECT_TRUE(mManager.DrawThickAntiAliasedLine(screen, QLGeoPoint2D(600, 470), QLGeoPoint2D(700, 490), 4, kWhite));
    // The line falls 20 rows over 100 columns, so its centre is at y 471 when x is 605. Drawing to
    // number 0 is read back through surface 1.
    EXPECT_EQ(Pixel(1, 605, 471), kWhite) << "0 is the screen";
}

// ---------------------------------------------------------------- GPU lines and polygons

TEST_F(DrawTest, LinesAndBoxOutlinesLandOnTheirPixelsAndClip) {
    const uint32_t surface = Solid(32, 32, 0);
    // A y of 5.5 is the centre of row 5, which keeps the line off rows 4 and 6. Both ends lie
    // outside the 32 columns, so the line must be clipped at either border.
    ASSERT_EQ(mManager.DrawLine(surface, PlainPoint{-10.0f, 5.5f}, PlainPoint{50.0f, 5.5f}, kRed), 1);
    ASSERT_EQ(mManager.DrawLine(surface, QLGeoPoint2D(20.5f, -40.0f), QLGeoPoint2D(20.5f, 90.0f), kWhite), 1);
    // Equal ends count as success here, whereas DrawThickAntiAliasedLine returns false for them.
    EXPECT_EQ(mManager.DrawLine(surface, PlainPoint{3, 3}, PlainPoint{3, 3}, kWhite), 1) << "degenerate";
    EXPECT_EQ(mManager.DrawLine(99, PlainPoint{0, 0}, PlainPoint{3, 3}, kWhite), 0);
    std::vector<uint16_t> pixels = Read(surface);
    // The sampled positions avoid (20, 5), where the white line crosses the red one.
    for (int x : {0, 10, 31}) EXPECT_EQ(pixels[5 * 32 + x], kRed) << x;
    for (int y : {0, 12, 31}) EXPECT_EQ(pixels[y * 32 + 20], kWhite) << y;
    EXPECT_EQ(pixels[4 * 32 + 10], 0);
    EXPECT_EQ(pixels[6 * 32 + 10], 0);

    const uint32_t boxed = Solid(16, 16, 0);
    // Half coordinates put the outline on the centres of columns 2 and 10 and rows 2 and 8. The
    // points checked below lie along the sides, away from the corners.
    ASSERT_EQ(mManager.DrawBoundingBox(boxed, QLGeoBoundingBox2D(2.5f, 2.5f, 10.5f, 8.5f), kWhite, 0), 1);
    pixels = Read(boxed);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{6, 2}, {10, 5}, {6, 8}, {2, 5}})
        EXPECT_EQ(pixels[y * 16 + x], kWhite) << x << ", " << y;
    EXPECT_EQ(pixels[5 * 16 + 6], 0) << "only the outline";
    EXPECT_EQ(pixels[5 * 16 + 12], 0);
}

TEST_F(DrawTest, PolygonsBlendTheirColourAndScaleFromTheOffset) {
    const uint32_t surface = Solid(32, 32, 0);
    // The points run in zigzag order, top pair then bottom pair, so that consecutive triples form
    // triangles covering the square. They do not follow its outline.
    QLList<PlainPoint> square;
    for (PlainPoint p : {PlainPoint{10, 10}, PlainPoint{18, 10}, PlainPoint{10, 18}, PlainPoint{18, 18}})
        square.InsertLast(p);
    // ((x - 10) * 4 / 2, ...): the 8-unit square becomes 16 pixels.
    ASSERT_EQ(mManager.FillAlphaConstantPolygon(nullptr, surface, square, 4, 10, 10, 0xFF0000, 128), 1);
    const std::vector<uint16_t> pixels = Read(surface);
    // 31 * 128 / 255 is 15.6, which rounds to 16. The offset moves the corner (10, 10) to pixel
    // (0, 0).
    EXPECT_TRUE(Near565(pixels[0], 16, 0, 0)) << "red at 128 / 255";
    EXPECT_TRUE(Near565(pixels[15 * 32 + 15], 16, 0, 0));
    // The scaled square ends at (18 - 10) * 4 / 2 = 16, so pixel 15 is its last and 16 stays
    // black.
    EXPECT_EQ(pixels[16 * 32 + 16], 0);
    EXPECT_EQ(mManager.FillAlphaConstantPolygon(nullptr, 99, square, 2, 0, 0, 0xFF0000, 128), 0);
    QLList<PlainPoint> none;
    // An empty polygon is a success that draws nothing, while the unknown surface above returns 0.
    EXPECT_EQ(mManager.FillAlphaConstantPolygon(nullptr, surface, none, 2, 0, 0, 0xFF0000, 128), 1);
}

TEST_F(DrawTest, PolygonOfFiveHundredTwelvePointsDrawsWhole) {
    // A zigzag strip along a 64-pixel band: its last triangles come from
    // the last points of the list.
    QLList<QLGeoPoint2D> strip;
    // Dividing by 255 makes the last pair land exactly on x = 64, the right border.
    for (int i = 0; i < 256; ++i) {
        const float x = 64.0f * static_cast<float>(i) / 255.0f;
        strip.InsertLast(QLGeoPoint2D(x, 0.0f));
        strip.InsertLast(QLGeoPoint2D(x, 16.0f));
    }
    ASSERT_EQ(strip.Count(), 512);
    const uint32_t surface = Solid(64, 16, 0);
    ASSERT_EQ(mManager.FillAlphaConstantPolygon(nullptr, surface, strip, 2, 0, 0, 0xFFFFFF, 255), 1);
    // At alpha 255 the result must be pure white throughout. Losing points at the end of the list
    // would leave black columns on the right.
    EXPECT_EQ(Read(surface), std::vector<uint16_t>(64 * 16, kWhite));
}

TEST_F(DrawTest, EdgeTableKeepsTheTopEdgesOrderedByXThenStep) {
    QLList<QLGeoPoint2D> triangle;
    for (const QLGeoPoint2D& p : {QLGeoPoint2D(0, 0), QLGeoPoint2D(10, 10), QLGeoPoint2D(-10, 10)})
        triangle.InsertLast(p);
    // The closing edge from the last point back to the first counts too: three points make three
    // edges, and the one at y = 10 is dropped.
    ASSERT_TRUE(mManager.InitializePolygonBlit(triangle, QLGeoVector2D(0, 0)));
    EXPECT_EQ(mManager.mulEdgeCount, 2u) << "the horizontal edge makes none";
    ASSERT_EQ(mManager.mulEdgeIndexCount, 2u);
    const QLDrawPolygonEdge& left = mManager.mvectorEdges[mManager.mvectorEdgeIndices[0]];
    const QLDrawPolygonEdge& right = mManager.mvectorEdges[mManager.mvectorEdgeIndices[1]];
    // Steps are 16.16 fixed point per row: -10 columns over 10 rows is -1, or -65536. Both edges
    // start at x 0, so the smaller step decides which comes first.
    EXPECT_EQ(left.mlStepX, -65536);
    EXPECT_EQ(right.mlStepX, 65536);
    // The top x of 0 plus one half in 16.16.
    EXPECT_EQ(left.mlRunningX, 0x8000);
    EXPECT_EQ(left.mlLowerX, -10);
    EXPECT_EQ(left.mlLowerY, 10);
    EXPECT_EQ(mManager.mlEdgeSmallestY, 0);
    EXPECT_EQ(mManager.mlEdgeLargestY, 10);

    // Offsets move the table; rows above the surface stay ordered.
    ASSERT_TRUE(mManager.InitializePolygonBlit(triangle, PlainPoint{5, -20}));
    EXPECT_EQ(mManager.mlEdgeSmallestY, -20);
    // The running x is still the top vertex, 0 + 5 plus one half; it has not been advanced to row
    // 0 although the edge starts at row -20.
    EXPECT_EQ(mManager.mvectorEdges[mManager.mvectorEdgeIndices[0]].mlRunningX, 5 * 65536 + 0x8000);

    QLList<QLGeoPoint2D> flat;
    flat.InsertLast(QLGeoPoint2D(0, 3));
    flat.InsertLast(QLGeoPoint2D(9, 3));
    // Both points lie at y 3, so the edges between them are horizontal and none enters the table.
    EXPECT_FALSE(mManager.InitializePolygonBlit(flat, PlainPoint{0, 0})) << "no edge";
    QLList<QLGeoPoint2D> one;
    one.InsertLast(QLGeoPoint2D(1, 1));
    EXPECT_FALSE(mManager.InitializePolygonBlit(one, PlainPoint{0, 0}));
    // The failed call must not leave edges of the earlier triangle in the count.
    EXPECT_EQ(mManager.mulEdgeCount, 0u);
}

}  // namespace
