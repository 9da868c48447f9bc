// Sprite drawing on surfaces, read back through memory locks: the frame's
// box and the blit boxes at each zoom, rendering plainly, without shadow,
// as a silhouette or the next frame, the edge map and the outlines drawn
// from it, masks over the frame, and the pixel hit test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../../engine/DrawTestSupport.h"
#include "LevelWriter.h"
#include "engine/QLDisBox2D.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KRMask.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteRenderingInfo.h"
#include "game/sprite/KRspriteScript.h"
#include "platform/zarsdlfw.h"

namespace {

constexpr uint16_t T = KRFrameHolder::kTransparent;
constexpr uint16_t O = 0xF800;  // opaque red
constexpr uint16_t S = KRFrameHolder::kShadowKey;
constexpr uint16_t C = 0xFCE8;  // the outline's colour

class KRSpriteDrawingTest : public DrawTest {
protected:
    // A resident frame of whole rows; its id.
    uint16_t Frame(uint16_t width, uint16_t height, const std::vector<uint16_t>& pixels) {
        std::vector<uint16_t> words;
        for (uint16_t y = 0; y < height; ++y) {
            words.push_back(0);
            words.push_back(static_cast<uint16_t>(width - 1));
            words.insert(words.end(), pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
        }
        auto* frame = new KRpackedSprite;
        frame->muwWidth = width;
        frame->muwHeight = height;
        frame->mulSize = static_cast<uint32_t>(words.size() * 2);
        frame->mpuwData = new uint16_t[words.size()];
        std::copy(words.begin(), words.end(), frame->mpuwData);
        mHolder.marrayFrames.InsertLast(frame);
        return static_cast<uint16_t>(mHolder.marrayFrames.Count() - 1);
    }
    // The sprite plays one row of the given frames, at sprite point (x, y).
    void Row(const std::vector<uint16_t>& ids, float x = 100.0f, float y = 50.0f,
             std::vector<QLGeoVector2D> offsets = {}) {
        QLArray<QLGeoVector2D> at;
        for (size_t i = 0; i < ids.size(); ++i) at.InsertLast(i < offsets.size() ? offsets[i] : QLGeoVector2D());
        mSprite.InitializeScriptFromLoadedFrame(ids[0], static_cast<uint16_t>(ids.size()), 2, 0, at);
        mSprite.mPositionSprite = QLGeoPoint2D(x, y);
        mSprite.mulPositionValidity = KRSprite::kValidAll;
        mSprite.muwRow = 0;
        mSprite.muwFrame = 0;
    }
    bool Render(uint32_t surface, uint32_t flags = 0, uint16_t silhouette = 0) {
        KRspriteRenderingInfo info;
        info.mulSurface = surface;
        info.mulFlags = flags;
        info.muwSilhouetteColour = silhouette;
        return mSprite.CreateTargetSprite(info);
    }
    std::vector<uint16_t> RowOf(uint32_t surface, int y, int width) {
        const std::vector<uint16_t> pixels = Read(surface);
        const int pitch = mManager.GetWidth(surface);
        return std::vector<uint16_t>(pixels.begin() + y * pitch, pixels.begin() + y * pitch + width);
    }
    // The edge map's rows as lists of entries.
    std::vector<std::vector<uint16_t>> EdgeRows() {
        std::vector<std::vector<uint16_t>> rows;
        const uint16_t* map = mSprite.mpuwEdgeMap;
        uint32_t at = 2;
        for (int y = 0; y < map[0]; ++y) {
            const uint16_t count = map[at++];
            rows.emplace_back(map + at, map + at + count);
            at += count;
        }
        EXPECT_EQ(at, map[1]);
        return rows;
    }
    static void LoadMask(KRMask& mask, uint16_t x, uint16_t y, const std::vector<std::string>& picture) {
        LevelWriter::Mask record;
        record.x = x;
        record.y = y;
        record.width = static_cast<uint16_t>(picture[0].size());
        record.height = static_cast<uint16_t>(picture.size());
        record.data = LevelWriter::MaskData(picture);
        const Bytes bytes = LevelWriter::MaskRecord(record);
        QLRecordReader reader(bytes.data(), bytes.size(), "level.krd", "MASK");
        ASSERT_GT(mask.LoadFromFile(reader, nullptr), 0);
    }

    KRFrameHolder mHolder;
    KRSprite mSprite;
};

TEST_F(KRSpriteDrawingTest, TheBlitBoxesFollowTheViewAndTheZoom) {
    Row({Frame(10, 6, std::vector<uint16_t>(60, O))});
    struct Case {
        const char* what;
        QLGeoBoundingBox2D view;
        float zoom;
        QLGeoBoundingBox2D source, destination;
    };
    const Case cases[] = {
        {"inside, zoom 1", {95, 45, 300, 300}, 1.0f, {0, 0, 10, 6}, {5, 5, 15, 11}},
        {"cut on the left", {104, 50, 300, 300}, 1.0f, {4, 0, 10, 6}, {0, 0, 6, 6}},
        {"zoom 2 doubles", {95, 45, 300, 300}, 2.0f, {0, 0, 10, 6}, {10, 10, 30, 22}},
        {"zoom 0.5 from an odd column", {97, 50, 300, 300}, 0.5f, {1, 0, 9, 4}, {2, 0, 6, 2}},
        {"zoom 0.5 from an even column", {96, 50, 300, 300}, 0.5f, {0, 0, 8, 4}, {2, 0, 6, 2}},
    };
    for (const Case& c : cases) {
        QLGeoBoundingBox2D source, destination;
        ASSERT_TRUE(mSprite.IsOnScreen(c.view, c.zoom)) << c.what;
        ASSERT_TRUE(mSprite.GenerateBlitBox(c.view, c.zoom, source, destination)) << c.what;
        EXPECT_EQ(source.GetMin(), c.source.GetMin()) << c.what;
        EXPECT_EQ(source.GetMax(), c.source.GetMax()) << c.what;
        EXPECT_EQ(destination.GetMin(), c.destination.GetMin()) << c.what;
        EXPECT_EQ(destination.GetMax(), c.destination.GetMax()) << c.what;
    }
    // Wholly outside: nothing, the source untouched and the destination empty.
    const QLGeoBoundingBox2D away(0, 0, 40, 40);
    QLGeoBoundingBox2D source(1, 2, 3, 4), destination(5, 6, 7, 8);
    EXPECT_FALSE(mSprite.IsOnScreen(away, 1.0f));
    EXPECT_FALSE(mSprite.GenerateBlitBox(away, 1.0f, source, destination));
    EXPECT_EQ(source.GetMax(), QLGeoPoint2D(3, 4));
    EXPECT_FALSE(destination.IsSomewhere());
    // The outline form widens the box by the margin.
    QLGeoVector2D margin(2, 0);
    ASSERT_TRUE(mSprite.GenerateBlitBox({0, 0, 300, 300}, 1.0f, source, destination, margin));
    EXPECT_EQ(destination.GetMin(), QLGeoPoint2D(98, 50));
    EXPECT_EQ(destination.GetMax(), QLGeoPoint2D(111, 56));
}

TEST_F(KRSpriteDrawingTest, BoxesComeFromTheFramesAndTheirOffsets) {
    Row({Frame(4, 3, std::vector<uint16_t>(12, O)), Frame(1, 1, {O}), Frame(1, 2, {O, O})}, 10, 20,
        {QLGeoVector2D(-2, -5), QLGeoVector2D(6, 1)});
    mSprite.UpdateBoundingBox();
    EXPECT_EQ(mSprite.mboxScreen.GetMin(), QLGeoPoint2D(8, 15));
    EXPECT_EQ(mSprite.mboxScreen.GetMax(), QLGeoPoint2D(12, 18));
    const QLGeoBoundingBox2D all = mSprite.GetGlobalBoundingBox();
    EXPECT_EQ(all.GetMin(), QLGeoPoint2D(-2, -5));
    EXPECT_EQ(all.GetMax(), QLGeoPoint2D(7, 2));
    EXPECT_FALSE(mSprite.IsEmptyFrame());
    mSprite.muwFrame = 1;
    EXPECT_TRUE(mSprite.IsEmptyFrame()) << "1 x 1";
    mSprite.muwFrame = 2;
    EXPECT_FALSE(mSprite.IsEmptyFrame()) << "1 x 2";
}

TEST_F(KRSpriteDrawingTest, RenderingPlainWithoutShadowAsASilhouetteOrTheNextFrame) {
    const uint16_t first = Frame(3, 1, {O, S, T});
    Frame(3, 1, {0x07E0, 0x07E0, 0x07E0});
    Row({first, static_cast<uint16_t>(first + 1)});
    const uint32_t surface = mManager.CreateSurface(3, 1, 16);
    struct Case {
        const char* what;
        uint16_t frame;
        uint32_t flags;
        std::vector<uint16_t> pixels;
    };
    const Case cases[] = {
        {"plain", 0, 0, {O, S, T}},
        {"shadow wiped", 0, KRspriteRenderingInfo::kWipeShadow, {O, 0x0000, T}},
        {"silhouette", 0, KRspriteRenderingInfo::kSilhouette, {0x1234, S, T}},
        {"the next frame", 0, KRspriteRenderingInfo::kNextFrame, {0x07E0, 0x07E0, 0x07E0}},
        {"the next frame after the last is the last", 1, KRspriteRenderingInfo::kNextFrame, {0x07E0, 0x07E0, 0x07E0}},
    };
    for (const Case& c : cases) {
        mSprite.muwFrame = c.frame;
        ASSERT_TRUE(Render(surface, c.flags, 0x1234)) << c.what;
        EXPECT_EQ(RowOf(surface, 0, 3), c.pixels) << c.what;
        EXPECT_TRUE(mSprite.mbTargetRendered);
        EXPECT_FALSE(mSprite.mbTargetMasked);
    }
    EXPECT_FALSE(Render(9999)) << "a surface that does not exist";
}

// A fall drawn a frame ahead, as an NPC is: played with progression 0 to
// the tick that reports its end, then held as a body at rest with
// progression 12, it draws its last frame, never its first again.
TEST_F(KRSpriteDrawingTest, DrawnAheadARowOnItsLastFrameDrawsItsLast) {
    constexpr uint32_t kFall = 33;
    constexpr uint16_t kStanding = O, kGoingDown = 0x07E0, kLying = 0x1234;
    const uint16_t first = Frame(1, 1, {kStanding});
    Frame(1, 1, {kGoingDown});
    Frame(1, 1, {kLying});
    Row({first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)});
    mSprite.marrayRowOfAnimation[kFall] = 0;
    const uint32_t surface = mManager.CreateSurface(1, 1, 16);
    auto tick = [&](KRframeProgression progression) {
        const int result = mSprite.PerformAction(nullptr, kFall, progression, false);
        EXPECT_TRUE(Render(surface, KRspriteRenderingInfo::kNextFrame));
        return std::pair{result, Pixel(surface, 0, 0)};
    };
    auto [result, drawn] = tick(KRframeProgressionLoop);
    EXPECT_EQ(result, KRSprite::kStarted);
    std::vector<uint16_t> seen = {drawn};
    for (int i = 0; i < 20 && result != KRSprite::kEnded; ++i) {
        std::tie(result, drawn) = tick(KRframeProgressionLoop);
        seen.push_back(drawn);
    }
    ASSERT_EQ(result, KRSprite::kEnded);
    EXPECT_EQ(mSprite.muwFrame, 2) << "the end is reported on the last frame";
    EXPECT_EQ(drawn, kLying) << "drawn at the tick the end is reported";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), kStanding), 0) << "drawn ahead, the first frame never shows";
    EXPECT_GT(std::count(seen.begin(), seen.end(), kGoingDown), 0);
    for (int i = 0; i < 3; ++i) {
        std::tie(result, drawn) = tick(KRframeProgressionLast);
        EXPECT_EQ(mSprite.muwFrame, 2);
        EXPECT_EQ(drawn, kLying) << "at rest, tick " << i;
    }
}

// A fall saved on its last frame, before the tick that reports its end, is
// read back into the sprite after its row went round (the row then known to
// loop): drawn ahead, it shows the body on the ground from the read to the
// end, as the fall that was saved did, never standing up for those ticks.
TEST_F(KRSpriteDrawingTest, AFallReadOnItsLastFrameDrawsItsLastAhead) {
    constexpr uint32_t kFall = 33;
    constexpr uint16_t kStanding = O, kGoingDown = 0x07E0, kLying = 0x1234;
    const uint16_t first = Frame(1, 1, {kStanding});
    Frame(1, 1, {kGoingDown});
    Frame(1, 1, {kLying});
    Row({first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)});
    // The body lies a few ticks before the end is reported.
    const uint16_t durations[] = {1, 1, 4};
    for (int f = 0; f < 3; ++f) mSprite.marrayRows[0]->marrayDurations[f] = durations[f];
    mSprite.marrayRowOfAnimation[kFall] = 0;
    const uint32_t surface = mManager.CreateSurface(1, 1, 16);
    auto drawn = [&] {
        EXPECT_TRUE(Render(surface, KRspriteRenderingInfo::kNextFrame));
        return Pixel(surface, 0, 0);
    };
    int result = KRSprite::kStarted;
    for (int i = 0; i < 20 && mSprite.muwFrame != 2; ++i)
        result = mSprite.PerformAction(nullptr, kFall, KRframeProgressionLoop, false);
    ASSERT_EQ(mSprite.muwFrame, 2);
    ASSERT_NE(result, KRSprite::kEnded) << "saved before its end";
    EXPECT_EQ(drawn(), kLying);
    const std::string path = zarsdlfw_get_pref_path() + "sprite_mid_fall.sav";
    // The game reads through its paths, the first of them none.
    const bool added = QLFile::AddAlternatePath("") == QLFile::kNoError;
    {
        QLFile file(path, QLFile::kWriteNew);
        ASSERT_TRUE(mSprite.Serialize(file));
    }
    // Played on, the row ends and goes round.
    for (int i = 0; i < 20 && mSprite.muwFrame != 1; ++i)
        mSprite.PerformAction(nullptr, kFall, KRframeProgressionLoop, false);
    ASSERT_EQ(mSprite.muwFrame, 1);
    {
        QLFile file(path, QLFile::kRead);
        ASSERT_TRUE(mSprite.Serialize(file));
    }
    QLFile::Delete(path);
    if (added) QLFile::RemoveAlternatePath("");
    ASSERT_EQ(mSprite.muwFrame, 2);
    EXPECT_EQ(drawn(), kLying) << "drawn right after the read";
    for (int i = 0; i < 20 && result != KRSprite::kEnded; ++i) {
        result = mSprite.PerformAction(nullptr, kFall, KRframeProgressionLoop, false);
        EXPECT_EQ(drawn(), kLying) << "tick " << i << " after the read";
    }
    EXPECT_EQ(result, KRSprite::kEnded);
}

// A loop drawn a frame ahead, as an NPC's walk or idle is, played by each
// looping progression: over whole cycles (from the row's first wrap on)
// every frame of the row is drawn, the first among them, each for as many
// ticks as the frame before it is current, which a plain wrap gives, give
// or take the one tick a reported end moves. Then, on the same row, the
// progressions that hold the last frame draw it, not the first.
TEST_F(KRSpriteDrawingTest, DrawnAheadALoopDrawsEveryFrameOfItsCycle) {
    constexpr uint32_t kLoop = 4;
    const std::vector<uint16_t> colours = {O, 0x07E0, 0x1234, 0x4321};
    const int n = static_cast<int>(colours.size());
    const uint16_t first = Frame(1, 1, {colours[0]});
    for (int f = 1; f < n; ++f) Frame(1, 1, {colours[f]});
    Row({first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)});
    // Uneven durations, one of none: a frame of a single tick.
    const uint16_t durations[] = {1, 3, 0, 2};
    for (int f = 0; f < n; ++f) mSprite.marrayRows[0]->marrayDurations[f] = durations[f];
    mSprite.marrayRowOfAnimation[kLoop] = 0;
    const uint32_t surface = mManager.CreateSurface(1, 1, 16);
    auto drawnFrame = [&] {
        EXPECT_TRUE(Render(surface, KRspriteRenderingInfo::kNextFrame));
        const auto at = std::find(colours.begin(), colours.end(), Pixel(surface, 0, 0));
        return at == colours.end() ? -1 : static_cast<int>(at - colours.begin());
    };
    for (const KRframeProgression progression :
         {KRframeProgressionLoop, KRframeProgressionLoopSilent, KRframeProgressionLoop2}) {
        const std::string what = "progression " + std::to_string(progression);
        mSprite.mulAnimation = KRSprite::kNoAnimation;
        // Current and drawn frames of each tick, from the first wrap.
        std::vector<std::pair<int, int>> ticks;
        int wraps = 0;
        for (int t = 0; t < 200 && wraps < 4; ++t) {
            const int before = mSprite.muwFrame;
            mSprite.PerformAction(nullptr, kLoop, progression, false);
            if (t > 0 && mSprite.muwFrame < before) ++wraps;
            const int drawn = drawnFrame();
            if (wraps > 0 && wraps < 4) ticks.emplace_back(mSprite.muwFrame, drawn);
        }
        ASSERT_EQ(wraps, 4) << what;
        // Three whole cycles, each starting on the first frame.
        for (size_t start = 0; start < ticks.size();) {
            size_t end = start + 1;
            while (end < ticks.size() && !(ticks[end].first == 0 && ticks[end - 1].first != 0)) ++end;
            std::vector<int> current(n), drawn(n);
            for (size_t t = start; t < end; ++t) {
                ++current[ticks[t].first];
                ASSERT_GE(ticks[t].second, 0) << what << ": a frame of the row is drawn";
                ++drawn[ticks[t].second];
            }
            for (int f = 0; f < n; ++f) {
                EXPECT_GT(drawn[f], 0) << what << ": frame " << f << " drawn in the cycle from tick " << start;
                EXPECT_NEAR(drawn[f], current[(f + n - 1) % n], 1)
                    << what << ": frame " << f << " drawn as long as the frame before it is current";
            }
            start = end;
        }
    }
    // The same row held on its last frame, though it looped before.
    for (const KRframeProgression progression : {KRframeProgressionHoldLast, KRframeProgressionLast}) {
        for (int t = 0; t < 12; ++t) mSprite.PerformAction(nullptr, kLoop, progression, false);
        EXPECT_EQ(mSprite.muwFrame, n - 1) << "progression " << progression;
        EXPECT_EQ(drawnFrame(), n - 1) << "progression " << progression << " holds the last frame";
    }
}

TEST_F(KRSpriteDrawingTest, TheEdgeMapHoldsTheRunsBridgingOnePixelGaps) {
    Row({Frame(7, 3, {T, O, O, T, O, O, T,  //
                      T, O, T, O, T, T, T,  //
                      T, T, T, T, T, O, O})});
    const uint32_t surface = mManager.CreateSurface(16, 8, 16);
    ASSERT_TRUE(Render(surface, KRspriteRenderingInfo::kEdgeMap));
    EXPECT_TRUE(mSprite.mbEdgeMapFresh);
    const std::vector<std::vector<uint16_t>> rows = EdgeRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<uint16_t>{1, 5})) << "two runs a pixel apart are one";
    EXPECT_EQ(rows[1], std::vector<uint16_t>{}) << "runs of one pixel leave nothing";
    EXPECT_EQ(rows[2], std::vector<uint16_t>{5}) << "a run reaching the right edge has no last column";
    EXPECT_EQ(mSprite.muwEdgeMinX, 1);
    EXPECT_EQ(mSprite.muwEdgeMaxX, 5);
}

TEST_F(KRSpriteDrawingTest, TheOutlineMarksTheRunsEdgesAndShiftsForARunAtTheLeft) {
    struct Case {
        const char* what;
        std::vector<uint16_t> frame;
        std::vector<uint16_t> outline;
        QLGeoVector2D margin;
    };
    const Case cases[] = {
        {"a run from column 0", {O, O, O, T, T, T}, {C, C, 0, 0, 0, C, C, 0, 0, 0}, QLGeoVector2D(2, 0)},
        {"a run from column 1", {T, O, O, T, T, T}, {0, C, C, 0, 0, C, C, 0, 0, 0}, QLGeoVector2D(2, 0)},
        {"a run from column 3", {T, T, T, O, O, O, T, T}, {0, C, C, 0, 0, 0, C, C, 0, 0}, QLGeoVector2D(7, 7)},
    };
    for (const Case& c : cases) {
        const uint32_t target = mManager.CreateSurface(static_cast<uint16_t>(c.frame.size()), 1, 16);
        const uint32_t outline = Solid(10, 1, 0);
        mSprite.mulEdgeMapFrame = 0xFFFFFFFF;
        Row({Frame(static_cast<uint16_t>(c.frame.size()), 1, c.frame)});
        ASSERT_TRUE(Render(target, KRspriteRenderingInfo::kEdgeMap));
        QLGeoVector2D margin(7, 7);
        mSprite.ApplyEdgeMapToCreateOutline(outline, C, 2, margin, 1);
        EXPECT_FALSE(mSprite.mbEdgeMapFresh);
        EXPECT_EQ(margin, c.margin) << c.what;
        EXPECT_EQ(RowOf(outline, 0, 10), c.outline) << c.what;
    }
}

TEST_F(KRSpriteDrawingTest, ManyRunsAndFewRowsStayInsideTheirBuffers) {
    // 16 runs a row, far more than four words a row hold, drawn into an
    // outline surface no wider than the frame.
    std::vector<uint16_t> pixels;
    for (int i = 0; i < 64 * 5; ++i) pixels.push_back((i % 4) < 2 ? O : T);
    Row({Frame(64, 5, pixels)});
    const uint32_t target = mManager.CreateSurface(64, 5, 16);
    ASSERT_TRUE(Render(target, KRspriteRenderingInfo::kEdgeMap));
    const std::vector<std::vector<uint16_t>> rows = EdgeRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4].size(), 32u);
    EXPECT_EQ(rows[4].back(), 61);
    const uint32_t outline = Solid(64, 5, 0);
    QLGeoVector2D margin;
    mSprite.ApplyEdgeMapToCreateOutline(outline, C, 2, margin, 1);
    EXPECT_EQ(RowOf(outline, 4, 6), (std::vector<uint16_t>{C, C, 0, 0, C, C}));
    // The last run's right edge (columns 64 and 65) is cut at the surface's.
    EXPECT_EQ(RowOf(outline, 4, 64).back(), 0);

    // Three bands over two rows: each band one row high. Two bands over
    // five rows: the fifth row belongs to the second band.
    struct Case {
        uint16_t height, bands;
        std::vector<bool> flags;
        std::vector<bool> drawn;  // per row
    };
    const Case cases[] = {{2, 3, {false, true, false}, {false, true}},
                          {5, 2, {false, true}, {false, false, true, true, true}}};
    for (const Case& c : cases) {
        mSprite.mulEdgeMapFrame = 0xFFFFFFFF;
        Row({Frame(4, c.height, std::vector<uint16_t>(4u * c.height, O))});
        const uint32_t surface = mManager.CreateSurface(4, c.height, 16);
        ASSERT_TRUE(Render(surface, KRspriteRenderingInfo::kEdgeMap));
        const uint32_t partial = Solid(8, c.height, 0);
        bool flags[3] = {};
        std::copy(c.flags.begin(), c.flags.end(), flags);
        QLGeoVector2D unused;
        mSprite.ApplyEdgeMapToCreatePartialOutline(partial, C, 2, unused, 1, c.bands, flags);
        for (uint16_t y = 0; y < c.height; ++y)
            EXPECT_EQ(Pixel(partial, 0, y) == C, c.drawn[y]) << c.bands << " bands, row " << y;
    }
}

TEST_F(KRSpriteDrawingTest, TheDirectionalOutlineDrawsOnlyInsideItsBoxes) {
    Row({Frame(6, 2, {T, T, O, O, T, T, T, T, O, O, T, T})});
    const uint32_t target = mManager.CreateSurface(6, 2, 16);
    ASSERT_TRUE(Render(target, KRspriteRenderingInfo::kEdgeMap));
    const uint32_t outline = Solid(8, 2, 0);
    QLGeoVector2D margin;
    // The first box holds row 0's first column, the second row 1's last.
    mSprite.ApplyEdgeMapToCreatePartialOutlineDirectional(outline, C, 2, margin, 1, 0, QLDisBox2D(2, 0, 3, 1),
                                                          QLDisBox2D(3, 1, 4, 2), true);
    EXPECT_EQ(RowOf(outline, 0, 8), (std::vector<uint16_t>{C, C, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(RowOf(outline, 1, 8), (std::vector<uint16_t>{0, 0, 0, 0, C, C, 0, 0}));
}

TEST_F(KRSpriteDrawingTest, AHidingMaskClearsTheFrameButNotTheHitTest) {
    Row({Frame(4, 3, std::vector<uint16_t>(12, O))});
    const uint32_t surface = mManager.CreateSurface(4, 3, 16);
    ASSERT_TRUE(Render(surface));
    KRMask mask;
    LoadMask(mask, 98, 49, {"########", "########", "########", "########", "########"});
    QLDrawViewport view;
    ASSERT_TRUE(mManager.GetSurfaceViewport(surface, view, QLDrawManager::kLockWrite));
    mSprite.DrawMaskOverSpriteHidden(mask, view, QLGeoPoint2D(100, 50));
    mManager.ReleaseSurfaceViewport(view);
    EXPECT_EQ(Read(surface), std::vector<uint16_t>(12, T));
    mSprite.mbTargetMasked = true;
    EXPECT_TRUE(mSprite.IsPixelOfSprite(QLGeoPoint2D(101, 51), surface));
    EXPECT_TRUE(mSprite.IsPixelOfSprite(QLGeoPoint2D(103, 52), surface)) << "the far corner counts";
    EXPECT_FALSE(mSprite.IsPixelOfSprite(QLGeoPoint2D(104, 52), surface));
}

TEST_F(KRSpriteDrawingTest, ALineMaskLeavesALineWhereTheSpriteMeetsItsSurroundings) {
    constexpr uint16_t L = 0x001F + 1;
    Row({Frame(6, 1, {O, O, O, O, T, T})});
    const uint32_t surface = mManager.CreateSurface(6, 1, 16);
    ASSERT_TRUE(Render(surface));
    KRMask mask;
    LoadMask(mask, 102, 50, {"####"});
    QLDrawViewport view;
    ASSERT_TRUE(mManager.GetSurfaceViewport(surface, view, QLDrawManager::kLockWrite));
    mSprite.DrawMaskOverSprite(mask, view, QLGeoPoint2D(100, 50), L);
    mManager.ReleaseSurfaceViewport(view);
    EXPECT_EQ(RowOf(surface, 0, 6), (std::vector<uint16_t>{O, O, T, L, T, T}));
}

TEST_F(KRSpriteDrawingTest, TheHitTestReadsTheTargetSurface) {
    Row({Frame(3, 2, {O, T, S, O, O, O})});
    const uint32_t surface = mManager.CreateSurface(3, 2, 16);
    ASSERT_TRUE(Render(surface));
    EXPECT_TRUE(mSprite.IsPixelOfSprite(QLGeoPoint2D(100.5f, 50.5f), surface));
    EXPECT_FALSE(mSprite.IsPixelOfSprite(QLGeoPoint2D(101, 50), surface)) << "transparent";
    EXPECT_FALSE(mSprite.IsPixelOfSprite(QLGeoPoint2D(102, 50), surface)) << "shadow";
    EXPECT_FALSE(mSprite.IsPixelOfSprite(QLGeoPoint2D(99, 50), surface)) << "outside";
    EXPECT_FALSE(mSprite.IsPixelOfSprite(QLGeoPoint2D(101, 51), 9999)) << "no surface";
}

}  // namespace
