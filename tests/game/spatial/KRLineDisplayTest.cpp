// The debug drawing of lines on the screen: clipped to the view, placed
// relative to it and scaled by the zoom; elevation lines light up.
#include <gtest/gtest.h>

#include "../../engine/DrawTestSupport.h"
#include "game/spatial/KRElevationLine.h"
#include "game/spatial/KRRepulsiveLine.h"

namespace {

constexpr uint16_t kColour = 0x07E0;
constexpr uint16_t kHighlight = 0xFA00;

class KRLineDisplayTest : public DrawTest {
protected:
    void Clear() { mManager.Fill(1, nullptr, 0, 0); }
    // Screen pixels (0 stands for the screen in Display).
    uint16_t At(int x, int y) { return Pixel(1, x, y); }
};

TEST_F(KRLineDisplayTest, APlainLineIsPlacedInTheViewAndScaledByTheZoom) {
    KRLine line;
    // Half-pixel places keep the drawn rows and columns unambiguous.
    line.p1 = QLGeoPoint2D(110, 120.5f);
    line.p2 = QLGeoPoint2D(150, 120.5f);
    const QLGeoBoundingBox2D view(100, 100.25f, 400, 300);
    struct Case {
        float zoom;
        int y, from, to;  // the drawn row and its columns
    };
    for (const Case& c : {Case{1.0f, 20, 10, 50}, Case{2.0f, 40, 20, 100}}) {
        SCOPED_TRACE(c.zoom);
        Clear();
        line.Display(&mManager, view, c.zoom, kColour);
        EXPECT_EQ(At(c.from + 2, c.y), kColour);
        EXPECT_EQ(At(c.to - 2, c.y), kColour);
        EXPECT_EQ(At(c.to + 3, c.y), 0);
        EXPECT_EQ(At(c.from + 2, c.y + 2), 0);
    }
    Clear();
    line.Display(&mManager, QLGeoBoundingBox2D(200, 200, 400, 300), 1.0f, kColour);
    EXPECT_EQ(Read(1), std::vector<uint16_t>(640 * 480, 0)) << "wholly outside the view: nothing";
}

TEST_F(KRLineDisplayTest, AnElevationLineIsHighlightedForItsTicksThenPlain) {
    KRElevationLine line;
    line.p1 = QLGeoPoint2D(10, 50.5f);
    line.p2 = QLGeoPoint2D(60, 50.5f);
    line.muwHighlightTicks = 3;
    line.muwHighlightColour = kHighlight;
    const QLGeoBoundingBox2D view(0, 0, 640, 480);
    for (int drawing = 0; drawing < 4; ++drawing) {
        SCOPED_TRACE(drawing);
        Clear();
        line.Display(&mManager, view, 1.0f, kColour);
        const bool lit = drawing < 3;
        EXPECT_EQ(At(30, 49), lit ? kHighlight : 0);
        EXPECT_EQ(At(30, 51), lit ? kHighlight : 0);
        EXPECT_EQ(At(30, 50), lit ? 0 : kColour);
    }
    EXPECT_EQ(line.muwHighlightTicks, 0);
}

TEST_F(KRLineDisplayTest, ARepulsiveLineShowsItsNormal) {
    KRRepulsiveLine line(QLGeoPoint2D(10.5f, 50.5f), QLGeoPoint2D(50.5f, 50.5f), 0.0f, 5.0f);
    line.InitializeNormal();  // towards -y
    Clear();
    line.Display(&mManager, QLGeoBoundingBox2D(0, 0, 640, 480), 1.0f, kColour);
    EXPECT_EQ(At(20, 50), kColour);
    EXPECT_EQ(At(30, 48), kColour) << "the tick from the middle";
    EXPECT_EQ(At(30, 53), 0);
}

}  // namespace
