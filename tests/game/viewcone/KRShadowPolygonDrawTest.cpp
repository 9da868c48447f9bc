// The view-cone renderer drawing into surfaces: the zoom's routine, the
// report of a negative screen box, the colour, masks in the stencil, and
// the column sweep's runs built edge by edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "DrawTestSupport.h"
#include "FileBytes.h"
#include "LogCapture.h"
#include "PictureSixteenWriter.h"
#include "engine/QLPictureSixteen.h"
#include "engine/QLRecordReader.h"
#include "ViewConeTestSupport.h"
#include "game/viewcone/KRShadowPolygon.h"

namespace {

class KRShadowPolygonDrawTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        // Without a grid the cone has no obstacles or masks to consider. A test that wants them
        // sets its own grid and then calls Initialize again.
        cone.mpGrid = nullptr;
        cone.Initialize(false, 128, 128);
        // Set after Initialize, an order kept by each later test that initializes again and then
        // draws.
        cone.mpDrawManager = &mManager;
        surface = Solid(128, 128, 0x0000);
    }

    // Draws a cone from (20, 32, 10) toward +x, 30 long, on a 64 x 64 view.
    void Draw(float zoom, QLGeoBoundingBox2D box = QLGeoBoundingBox2D(0, 0, 64, 64)) {
        KRviewParameters view = ViewConeTest::View(QLGeoVector2D(1, 0), 0.5f, 30);
        cone.DisplayDebug(box, zoom, nullptr, QLGeoPoint3D(20, 32, 10), view, surface);
    }

    // The rightmost column with a changed pixel, -1 for none.
    int RightmostDrawn() {
        // Any pixel other than 0 counts as drawn, so the surface has to be black before the draw.
        // It works for the black surfaces of these tests and not for the textured ground.
        const std::vector<uint16_t> pixels = Read(surface);
        int right = -1;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                if (pixels[static_cast<size_t>(y) * 128 + x] != 0) right = std::max(right, x);
        return right;
    }

    // Compares a picture with the kept one of frames/`name`, or keeps it
    // when VARDELLO_WRITE_FRAMES is set.
    void ExpectKeptPicture(const std::vector<uint16_t>& picture, int width, int height, const std::string& name) {
        const std::string path = std::string(VARDELLO_FRAMES_DIR) + "/" + name;
        // In this mode the function returns before any comparison, so such a run only renews the
        // kept picture and can't find a difference.
        if (std::getenv("VARDELLO_WRITE_FRAMES") != nullptr) {
            PictureSixteenWriter writer(width, height);
            writer.Pixels() = picture;
            std::string error;
            ASSERT_TRUE(writer.WriteTo(path, PictureSixteenWriter::kBzip2, &error)) << error;
            return;
        }
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(ReadFileBytes(path, bytes, &error)) << error;
        QLRecordReader reader(bytes.data(), bytes.size(), name.c_str(), "frame");
        QLPictureSixteen kept;
        ASSERT_TRUE(kept.LoadFromRecord(reader));
        ASSERT_EQ(kept.GetWidth(), width);
        ASSERT_EQ(kept.GetHeight(), height);
        const auto* pixels = reinterpret_cast<const uint16_t*>(kept.GetDataPointer());
        // The row length in pixels comes from the data size, at two bytes a pixel, rather than
        // from the width. For 256 x 192 without padding that is 98304 / 2 / 192 = 256. Rows stored
        // longer than the width would still be read correctly.
        const size_t row = kept.GetSize() / 2 / height;
        int different = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint16_t want = pixels[y * row + x];
                // The kept pixel is split into 5 bits of red, 6 of green and 5 of blue, and the
                // last argument gives the leeway. Differences are counted so that a bad picture
                // gives one message instead of thousands.
                if (!Near565(picture[static_cast<size_t>(y) * width + x], want >> 11, (want >> 5) & 63, want & 31, 2))
                    ++different;
            }
        EXPECT_EQ(different, 0) << "pixels off the kept picture " << name;
    }

    // Copies a square tile into tile place `index` of a picture `columns`
    // tiles wide.
    static void PutTile(std::vector<uint16_t>& picture, int columns, int index, const std::vector<uint16_t>& tile,
                        int size) {
        // Places run row by row. With 4 columns and a size of 64, place 5 starts at pixel (64,
        // 64), and one row of the picture is 64 * 4 = 256 pixels long.
        const int ox = (index % columns) * size, oy = (index / columns) * size;
        for (int y = 0; y < size; ++y)
            std::copy(tile.begin() + y * size, tile.begin() + (y + 1) * size,
                      picture.begin() + static_cast<size_t>(oy + y) * size * columns + ox);
    }

    // A dusty ground with furrows, `size` pixels square.
    static std::vector<uint16_t> Ground(int size) {
        // The channels are packed without masking, so each has to fit its bits. Red runs from 10
        // to 16 and blue from 6 to 8. Green is 20 + y / 4 and stays below 64 up to a size of 176.
        std::vector<uint16_t> ground(static_cast<size_t>(size) * size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ground[static_cast<size_t>(y) * size + x] =
                    static_cast<uint16_t>(((10 + (x + 2 * y) % 7) << 11) | ((20 + y / 4) << 5) | (6 + (x / 8) % 3));
        return ground;
    }

    KRShadowPolygon cone;
    uint32_t surface = 0;
};

TEST_F(KRShadowPolygonDrawTest, TheZoomPicksTheRoutine) {
    struct Case {
        float zoom;
        int from, to;  // the rightmost drawn column
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cone starts at x 20 and reaches 30 further, so its end is at 50 for zoom 1, at 100
    // doubled and at 25 halved. Anything above 1 draws doubled and anything below draws halved.
    // NaN fails every comparison and ends up with the halved drawing.
    const Case cases[] = {{1.0f, 40, 50}, {1.0001f, 80, 101}, {2.0f, 80, 101}, {0.5f, 20, 25}, {0.75f, 20, 25},
                          {nan, 20, 25}};
    for (const Case& c : cases) {
        // Cleared for each case, or the widest earlier cone would set the rightmost column.
        Write(surface, std::vector<uint16_t>(128 * 128, 0x0000));
        Draw(c.zoom);
        const int right = RightmostDrawn();
        EXPECT_GE(right, c.from) << c.zoom;
        EXPECT_LE(right, c.to) << c.zoom;
    }
}

TEST_F(KRShadowPolygonDrawTest, ANegativeScreenBoxIsReportedAndDrawn) {
    LogCapture log;
    Draw(1.0f, QLGeoBoundingBox2D(-4, 0, 60, 64));
    // The message must come exactly once for a draw, and it does not stop the drawing.
    EXPECT_EQ(log.Count("Shadow polygon : unable to zoom in because of too small map !"), 1u);
    EXPECT_GE(RightmostDrawn(), 40);
}

TEST_F(KRShadowPolygonDrawTest, TheColourIsWhiteAfterInitializeAndKeptByTheFreeCone) {
    Draw(1.0f);
    const uint16_t white = Pixel(surface, 30, 32);
    EXPECT_NE(white, 0);
    EXPECT_EQ(white >> 11, white & 31) << "grey: red as blue";
    // These are 8-bit colour values from 0 to 255, while the surface keeps 5, 6 and 5 bits. The
    // mask 0xF81F below picks out the red and blue bits together.
    cone.muwRed = 0, cone.muwGreen = 255, cone.muwBlue = 0;
    Write(surface, std::vector<uint16_t>(128 * 128, 0x0000));
    Draw(1.0f);
    const uint16_t green = Pixel(surface, 30, 32);
    EXPECT_EQ(green & 0xF81F, 0) << "no red, no blue";
    EXPECT_NE(green, 0);
    EXPECT_EQ(cone.muwGreen, 255);
    // Initialize turns the colour back to white. That is why the picture tests below set their
    // colour after it and not before.
    cone.Initialize(true, 128, 128);
    EXPECT_EQ(cone.muwRed, 255);
    EXPECT_EQ(cone.muwBlue, 255);
}

TEST_F(KRShadowPolygonDrawTest, AMaskOfTheBaseGroundsLayerHidesTheCone) {
    KRFastFindGrid grid;
    ViewConeTest::Prepare(grid, 2);
    // Four rows of eight signs from (28, 28) cover columns 28 to 35 and rows 28 to 31. The three
    // pixels checked lie inside, just below and to the right of that patch.
    ASSERT_NE(ViewConeTest::AddMask(grid, 28, 28, {"########", "########", "########", "########"}, 0), nullptr);
    // The grid is finalized once everything is in it and before the cone is initialized with it.
    // The other tests with a grid keep the same order.
    ASSERT_TRUE(grid.Finalize());
    cone.mpGrid = &grid;
    cone.Initialize(false, 128, 128);
    cone.mpDrawManager = &mManager;
    // Filled after Initialize, so the draw itself has to reset the bytes it uses.
    std::fill(cone.mpubStencil, cone.mpubStencil + 128 * 128, 3);  // stale bytes from another draw
    Draw(1.0f);
    EXPECT_EQ(Pixel(surface, 30, 30), 0x0000) << "under the mask";
    EXPECT_NE(Pixel(surface, 30, 34), 0x0000) << "below it";
    EXPECT_NE(Pixel(surface, 40, 30), 0x0000) << "beside it: the stale byte was reset";
    // The grid is a local and goes before the fixture's cone, which must not be left with a
    // pointer to it.
    cone.mpGrid = nullptr;
}

// A slice of columns 0 to 4 by rows 0 to 20 at full white weight, its
// outline a band between two rows.
class SweepTest : public KRShadowPolygonDrawTest {
protected:
    void Band(float top, float bottom, int32_t minX = 0, int32_t maxX = 4) {
        // Drops the edges of the previous band, so one test can call this several times. The
        // surface is not cleared here, and a test that needs it blank does that itself.
        cone.CleanUpSlice();
        cone.mulSurface = surface;
        cone.mslSliceMinX = minX, cone.mslSliceMaxX = maxX;
        cone.mslSliceMinY = 0, cone.mslSliceMaxY = 20;
        cone.muwGroundCount = cone.muwHeadCount = 1;
        // The edges run from x -1 to 9, past both ends of the slice, so they are in force at every
        // column. The top edge goes rightward and the bottom one leftward, which is what makes one
        // open the run and the other close it.
        cone.CreateLimitIterator(QLGeoPoint2D(-1, top), QLGeoPoint2D(9, top));
        cone.CreateLimitIterator(QLGeoPoint2D(9, bottom), QLGeoPoint2D(-1, bottom));
        cone.CreateAlphaIterator(QLGeoPoint2D(-1, 0), 256, QLGeoPoint2D(9, 0), 256);
        cone.CreateAlphaIterator(QLGeoPoint2D(9, 20), 256, QLGeoPoint2D(-1, 20), 256);
        // Sorting comes last. A test that adds more edges afterwards has to sort again before it
        // draws.
        cone.SortActiveIterators();
    }
    // The rows of column x that changed.
    std::vector<int> Rows(int x) {
        // Looks only at the first 32 rows, which is enough as the slice ends at row 20.
        const std::vector<uint16_t> pixels = Read(surface);
        std::vector<int> rows;
        for (int y = 0; y < 32; ++y)
            if (pixels[static_cast<size_t>(y) * 128 + x] != 0) rows.push_back(y);
        return rows;
    }
    KRShadowPolygon::KRprojectionArea area;
};

TEST_F(SweepTest, RunsAtZoomOneTakeTheirEdgesRows) {
    Band(7, 7);
    cone.DisplaySlice(&area);
    EXPECT_TRUE(Rows(2).empty()) << "a run of one row";
    // A run includes both its end rows, so 7 to 8 paints two of them, while a run whose ends meet
    // paints none.
    Band(7, 8);
    cone.DisplaySlice(&area);
    EXPECT_EQ(Rows(2), (std::vector<int>{7, 8}));
    EXPECT_EQ(Rows(5), std::vector<int>{}) << "past the slice";
}

TEST_F(SweepTest, RunsAtHalfZoomKeepToEvenRows) {
    cone.mfZoom = 0.5f;
    Band(7, 8);
    cone.DisplaySliceHalf(&area);
    EXPECT_TRUE(Rows(1).empty()) << "rows 7 to 8 become 8 to 8";
    // Row 7 rounds up to 8, so the run covers map rows 8 and 10, which are surface rows 4 and 5.
    // The columns halve too: 0, 2 and 4 become 0, 1 and 2, and column 3 stays empty.
    Band(7, 10);
    cone.DisplaySliceHalf(&area);
    for (int x = 0; x <= 2; ++x) EXPECT_EQ(Rows(x), (std::vector<int>{4, 5})) << "rows 8 and 10, column " << x;
    EXPECT_TRUE(Rows(3).empty());
}

TEST_F(SweepTest, GroundShadowsDimTheRunsTheyCover) {
    Band(2, 18);
    // A ground shadow over rows 8 to 12: the head still sees them.
    cone.CreateIterator(QLGeoPoint2D(-1, 8), QLGeoPoint2D(9, 8), false);
    cone.CreateIterator(QLGeoPoint2D(9, 12), QLGeoPoint2D(-1, 12), false);
    cone.SortActiveIterators();
    cone.DisplaySlice(&area);
    const uint16_t full = KRShadowPolygon::Blend(255, 255, 255, 1u << 24, 0);
    // The dimmed part uses half the colour, 255 / 2 = 127, at the same weight.
    const uint16_t dim = KRShadowPolygon::Blend(127, 127, 127, 1u << 24, 0);
    for (int y = 0; y < 24; ++y) {
        // The shadow's opening row belongs to the full run above it. Rows 2 to 8 are therefore
        // full, 9 to 12 dimmed and 13 to 18 full again, with nothing outside the band.
        const uint16_t expected = y < 2 || y > 18 ? 0 : y >= 9 && y <= 12 ? dim : full;
        EXPECT_EQ(Pixel(surface, 1, y), expected) << y;
    }
    EXPECT_EQ(cone.muwRed, 255) << "the colour is restored";

    // A head shadow over the same rows hides them.
    Write(surface, std::vector<uint16_t>(128 * 128, 0x0000));
    Band(2, 18);
    cone.CreateIterator(QLGeoPoint2D(-1, 8), QLGeoPoint2D(9, 8), false);
    cone.CreateIterator(QLGeoPoint2D(9, 12), QLGeoPoint2D(-1, 12), false);
    // The last argument tells head edges from ground edges. With both kinds over the same rows
    // neither ground nor head is seen, so rows 9 to 11 stay empty.
    cone.CreateIterator(QLGeoPoint2D(-1, 8), QLGeoPoint2D(9, 8), true);
    cone.CreateIterator(QLGeoPoint2D(9, 12), QLGeoPoint2D(-1, 12), true);
    cone.SortActiveIterators();
    cone.DisplaySlice(&area);
    EXPECT_EQ(Rows(1), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17, 18}))
        << "the full run after the shadow opens at its closing row";
}

TEST_F(SweepTest, ALayerPast127IsDrawnAsTheTopLayer) {
    KRSightObstacle high;
    high.muwProjectionLayer = 200;
    area.mpObstacle = &high;
    // The stencil is addressed by row times the width of 128 given to Initialize, so this is row
    // 5, column 3, in the middle of the band. The pixel must still be painted, as layer 200 counts
    // as the top one.
    cone.mpubStencil[5 * 128 + 3] = 100;  // a mask of layer 100
    Band(4, 6, 3, 3);
    cone.DisplaySlice(&area);
    EXPECT_EQ(Rows(3), (std::vector<int>{4, 5, 6})) << "one column; over the lower layer's mask";
    EXPECT_TRUE(Rows(2).empty());
    EXPECT_TRUE(Rows(4).empty());
    // The obstacle is a local, while the area belongs to the fixture and outlives it.
    area.mpObstacle = nullptr;
}

// A small level with a raised plane and masks on both of its layers, its
// cone drawn at three zooms, plain and checkered, by day and by night, in
// 64 x 64 tiles of one picture checked against the kept one.
TEST_F(KRShadowPolygonDrawTest, TheConePicturesMatchTheKeptOnes) {
    KRFastFindGrid grid;
    ViewConeTest::Prepare(grid, 2);
    ASSERT_NE(ViewConeTest::AddPlane(grid, 50, 36, 66, 48, 12, 1), nullptr);
    ASSERT_NE(ViewConeTest::AddMask(grid, 40, 38, {"########", "########", "###.....", "##......"}, 0), nullptr);
    ASSERT_NE(ViewConeTest::AddMask(grid, 58, 24, {"....####", "...#####", "..######"}, 1), nullptr);
    ASSERT_TRUE(grid.Finalize());
    constexpr int kTile = 64, kColumns = 4, kRows = 3;
    std::vector<uint16_t> picture(static_cast<size_t>(kTile) * kColumns * kTile * kRows, 0);
    const uint32_t tile = mManager.CreateSurface(kTile, kTile, 16);
    const std::vector<uint16_t> ground = Ground(kTile);
    const float zooms[] = {0.5f, 1.0f, 2.0f};
    int index = 0;
    // The nesting fixes which tile lands where: zoom changes fastest, then the pattern, then
    // night. Three zooms over four columns means that place 3 is the checkered day cone at half
    // zoom. Reordering the loops would break the match with the kept picture.
    for (const bool night : {false, true})
        for (const bool pattern : {false, true})
            for (const float zoom : zooms) {
                cone.mpGrid = &grid;
                cone.Initialize(pattern, kTile, kTile);
                cone.mpDrawManager = &mManager;
                // Night, weight and colour are set after Initialize, which would put the colour
                // back to white.
                cone.mbNight = night ? 1 : 0;
                cone.muwApexWeight = night ? 120 : 192;
                cone.muwRed = 90, cone.muwGreen = 230, cone.muwBlue = 60;
                Write(tile, ground);
                // The tile stays 64 pixels wide, so the map part shown shrinks as the zoom grows:
                // 128 units at 0.5, 64 at 1 and 32 at 2. The box stays centred on (40, 40).
                const float side = kTile / zoom;
                const QLGeoBoundingBox2D box(40 - side / 2, 40 - side / 2, 40 + side / 2, 40 + side / 2);
                KRviewParameters view = ViewConeTest::View(QLGeoVector2D(1, 0.3f), 0.6f, 40);
                cone.DisplayDebug(box, zoom, nullptr, QLGeoPoint3D(36, 40, 16), view, tile);
                PutTile(picture, kColumns, index++, Read(tile), kTile);
            }
    cone.mpGrid = nullptr;
    ExpectKeptPicture(picture, kTile * kColumns, kTile * kRows, "cones.16");
}

// A low wall and a roof-high block before an eye 30 above the ground:
// behind the wall the ground is hidden but a standing head is not (the
// dimmed band), behind the block both are (nothing drawn), at three zooms.
TEST_F(KRShadowPolygonDrawTest, AWallDimsTheConeAndAHighBlockCutsIt) {
    KRFastFindGrid grid;
    ViewConeTest::Prepare(grid, 2);
    // The wall is half as high as the eye, so its ground shadow reaches twice as far from the eye
    // as the wall does. The far side at x 38 is 14 away from the eye at 24, and the shadow ends at
    // 24 + 28 = 52. That is why x 44 is tested as dimmed and x 56 as clear.
    ASSERT_NE(ViewConeTest::AddBlock(grid, 36, 30, 38, 39.5f, 0, 15), nullptr);
    ASSERT_NE(ViewConeTest::AddBlock(grid, 36, 40.5f, 44, 52, 0, 100), nullptr);
    ASSERT_TRUE(grid.Finalize());
    constexpr int kTile = 64, kColumns = 3;
    std::vector<uint16_t> picture(static_cast<size_t>(kTile) * kColumns * kTile, 0);
    const uint32_t tile = mManager.CreateSurface(kTile, kTile, 16);
    const std::vector<uint16_t> ground = Ground(kTile);
    const float zooms[] = {0.5f, 1.0f, 2.0f};
    for (int index = 0; index < kColumns; ++index) {
        const float zoom = zooms[index];
        cone.mpGrid = &grid;
        cone.Initialize(false, kTile, kTile);
        cone.mpDrawManager = &mManager;
        cone.muwRed = 90, cone.muwGreen = 230, cone.muwBlue = 60;
        Write(tile, ground);
        const float side = kTile / zoom;
        const QLGeoBoundingBox2D box(44 - side / 2, 40 - side / 2, 44 + side / 2, 40 + side / 2);
        KRviewParameters view = ViewConeTest::View(QLGeoVector2D(1, 0), 0.7f, 60);
        cone.DisplayDebug(box, zoom, nullptr, QLGeoPoint3D(24, 40, 30), view, tile);
        const std::vector<uint16_t> drawn = Read(tile);
        PutTile(picture, kColumns, index, drawn, kTile);
        // The single pixels are checked at zoom 1, where one pixel is one map unit.
        if (zoom != 1.0f) continue;
        // Map (x, y) is pixel (x - 12, y - 8) at zoom 1.
        const auto at = [&](int x, int y) { return drawn[static_cast<size_t>(y - 8) * kTile + (x - 12)]; };
        const auto under = [&](int x, int y) { return ground[static_cast<size_t>(y - 8) * kTile + (x - 12)]; };
        // The ground's colour changes from pixel to pixel, so two places can be compared only by
        // what the cone added to each.
        const auto tint = [](uint16_t p, uint16_t g) { return ((p >> 5) & 63) - ((g >> 5) & 63); };  // green added
        EXPECT_NE(at(32, 40), under(32, 40)) << "before the wall";
        EXPECT_NE(at(44, 37), under(44, 37)) << "behind the wall: a head is seen";
        EXPECT_NE(at(56, 37), under(56, 37)) << "past the wall's shadow";
        // The nearer point getting less green is what shows the dimming, since distance alone
        // would not make it the weaker one.
        EXPECT_LT(tint(at(44, 37), under(44, 37)), tint(at(56, 37), under(56, 37))) << "dimmed, though nearer";
        EXPECT_EQ(at(52, 44), under(52, 44)) << "behind the block nothing is seen";
    }
    cone.mpGrid = nullptr;
    ExpectKeptPicture(picture, kTile * kColumns, kTile, "shadows.16");
}

}  // namespace
