// Frames cut from surfaces and resource pictures: trimmed to their visible
// pixels, with the level's shadow colour and never the night rule; a
// picture that cannot be had becomes an empty 1 x 1 frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../../engine/DrawTestSupport.h"
#include "FrameTestSupport.h"
#include "LogCapture.h"
#include "ResourceWriter.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "game/sprite/KRFrameHolder.h"

namespace {

constexpr uint16_t T = KRFrameHolder::kTransparent;
constexpr uint16_t kNone = KRFrameHolder::kNoPixel;

class KRFrameHolderSurfaceTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        namespace fs = std::filesystem;
        std::random_device seed;
        mFolder = fs::temp_directory_path() / ("vardello-frames-" + std::to_string(seed()));
        fs::create_directories(mFolder);
        mPrevious = fs::current_path();
        fs::current_path(mFolder);
        QLFile::AddAlternatePath("");
    }
    void TearDown() override {
        // The path list is static and outlives the fixture, so an entry left here would still be
        // searched by later tests.
        QLFile::mvectorAlternatePath.clear();
        // The process leaves the folder before it is removed, since some systems refuse to delete
        // a current directory.
        std::filesystem::current_path(mPrevious);
        std::error_code ec;
        // The form taking an error code does not throw when a file cannot be removed, so the base
        // TearDown still runs.
        std::filesystem::remove_all(mFolder, ec);
        DrawTest::TearDown();
    }

    uint32_t Surface(uint16_t width, uint16_t height, const std::vector<uint16_t>& pixels) {
        const uint32_t surface = mManager.CreateSurface(width, height, 16);
        Write(surface, pixels);
        return surface;
    }

    static PictureSixteenWriter Picture(uint16_t width, uint16_t height, const std::vector<uint16_t>& pixels) {
        PictureSixteenWriter picture(width, height);
        picture.Pixels() = pixels;
        return picture;
    }

    // The viewport takes its size from the stored frame, so comparing the result with a pixel list
    // also checks the number of pixels the frame was trimmed to.
    std::vector<uint16_t> Unpacked(uint16_t id) {
        MemoryViewport out(mHolder.GetSpriteWidth(id), mHolder.GetSpriteHeight(id));
        EXPECT_EQ(mHolder.UnCompressFrame(out.view, id), 0);
        return out.pixels;
    }

    std::filesystem::path mFolder;
    std::filesystem::path mPrevious;
    LogCapture mLog;
    KRFrameHolder mHolder;
};

TEST_F(KRFrameHolderSurfaceTest, PackingKeepsTheBoxOfTheVisiblePixels) {
    struct Case {
        const char* name;
        uint16_t width, height;
        std::vector<uint16_t> pixels;
        uint16_t packedWidth, packedHeight;
        int offsetX, offsetY;
        std::vector<uint16_t> words;
        uint32_t size;  // 4 h + 2 n for h rows storing n pixels
    };
    // In the first case the visible pixels lie in columns 1 to 3 of rows 1 and 2, which gives a 3
    // x 2 box at offset 1, 1. The words count columns from the box's left edge, so 0xA at column 1
    // and 0xB at column 3 become first 0 and last 2.
    const Case cases[] = {
        {"a box inside the picture",
         6, 4,
         {T, T, T, T, T, T,  //
          T, 0xA, T, 0xB, T, T,  //
          T, 0xC, T, T, T, T,  //
          T, T, T, T, T, T},
         3, 2, 1, 1,
         // A span keeps the transparent pixel inside it; a row whose only
         // pixel is in column 0 is first 0, last 0 and one pixel.
         {0, 2, 0xA, T, 0xB, 0, 0, 0xC},
         4 * 2 + 2 * 4},
        {"a picture one pixel wide", 1, 3, {0xA, T, 0xB}, 1, 3, 0, 0, {0, 0, 0xA, kNone, kNone, 0, 0, 0xB},
         4 * 3 + 2 * 2},
        {"nothing visible", 3, 2, std::vector<uint16_t>(6, T), 1, 1, 0, 0, {kNone, kNone}, 4}, 
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t surface = Surface(c.width, c.height, c.pixels);
        uint32_t size = 0;
        uint16_t width = 0, height = 0;
        // No case expects -1, so an offset that is not written shows up even where the right
        // answer is 0.
        int x = -1, y = -1;
        uint16_t* words = mHolder.CreatePackedSpriteFromSurface(surface, size, width, height, x, y);
        ASSERT_NE(words, nullptr);
        // The size is in bytes and a word takes two, hence the halving: 16 bytes are the 8 words
        // of the first case.
        EXPECT_EQ(std::vector<uint16_t>(words, words + size / 2), c.words);
        EXPECT_EQ(width, c.packedWidth);
        EXPECT_EQ(height, c.packedHeight);
        EXPECT_EQ(x, c.offsetX);
        EXPECT_EQ(y, c.offsetY);
        EXPECT_EQ(size, c.size);
        // The packed array belongs to the caller and comes from new[].
        delete[] words;
    }

    // The five outputs share one odd start value, so a write to one of them shifts the sum away
    // from 385.
    uint32_t size = 77;
    uint16_t width = 77, height = 77;
    int x = 77, y = 77;
    EXPECT_EQ(mHolder.CreatePackedSpriteFromSurface(9999, size, width, height, x, y), nullptr);
    EXPECT_EQ(size + width + height + x + y, 5u * 77) << "a failed lock sets nothing";
    EXPECT_EQ(mLog.Count("inexisting surface"), 1u);
}

TEST_F(KRFrameHolderSurfaceTest, ResourcePicturesBecomeResidentFramesWithTheirOffsets) {
    ResourceWriter writer;
    ASSERT_TRUE(writer.AddCollection(50, {Picture(4, 3,
                                                  {T, T, T, T,  //
                                                   T, 0x001F, 0x03FF, T,  //
                                                   T, T, 0x1234, T}),
                                          Picture(2, 2, std::vector<uint16_t>(4, T)),
                                          Picture(2, 1, {0x5555, 0x6666})}));
    // Only state 1 gets a picture. The row read below still has four entries, with this picture
    // second.
    ASSERT_TRUE(writer.AddWidget("BTTN", 60, {{1, Picture(1, 1, {0x7777})}}));
    ASSERT_TRUE(writer.WriteTo("ui.res"));
    QLResourceManager resources;
    ASSERT_TRUE(resources.AttachResourceFile("ui.res"));
    // The third picture's surface is deleted while the resource manager still hands out its id, so
    // the row built below meets a surface that no longer exists.
    uint32_t gone = 0;
    ASSERT_TRUE(resources.GetSurfaceForResource(50, 2u, gone));
    mManager.DeleteSurface(gone);

    // Resource frames take the shadow colour but never the night rule.
    TestEngine engine;
    engine.mbNight = true;
    // At 10 % the night rule would visibly darken 0x1234, so finding that pixel unchanged proves
    // the rule was not applied.
    engine.mubNightBrightness = 10;
    uint16_t count = 0;
    QLArray<QLGeoVector2D> offsets;
    // A stale entry shows that the call replaces the contents of the array: the count must be 3
    // afterwards, not 4.
    offsets.InsertLast(QLGeoVector2D(9, 9));
    mLog.Clear();
    EXPECT_EQ(mHolder.AddRowFromResource(&resources, 50, count, offsets), 0);
    ASSERT_EQ(count, 3);
    ASSERT_EQ(offsets.Count(), 3);
    EXPECT_EQ(offsets[0], QLGeoVector2D(1, 1));
    EXPECT_EQ(offsets[1], QLGeoVector2D(0, 0));
    EXPECT_EQ(offsets[2], QLGeoVector2D(0, 0));
    EXPECT_EQ(mLog.Count("inexisting surface"), 1u);
    // The visible box is 2 x 2. The shadow key 0x001F becomes 0x03FF, the pixel that was already
    // 0x03FF moves on to 0x0400, and the second row starts with a transparent pixel because only
    // its column 1 is visible.
    EXPECT_EQ(Unpacked(0), (std::vector<uint16_t>{0x03FF, 0x0400, T, 0x1234}));
    EXPECT_EQ(Unpacked(1), std::vector<uint16_t>{T}) << "nothing visible: 1 x 1";
    EXPECT_EQ(Unpacked(2), std::vector<uint16_t>{T}) << "a surface that is gone: 1 x 1";
    for (int id = 0; id < 3; ++id) EXPECT_FALSE(mHolder.marrayFrames[id]->mbPaged);

    // A widget's missing states are empty entries: never the screen.
    mLog.Clear();
    // The new row starts at id 3, right after the three frames of the collection, so state 1 is id
    // 4.
    EXPECT_EQ(mHolder.AddRowFromResource(&resources, 60, count, offsets), 3);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(mLog.Count("Unable to retrieve surface from resource"), 3u);
    EXPECT_EQ(Unpacked(3), std::vector<uint16_t>{T});
    EXPECT_EQ(Unpacked(4), std::vector<uint16_t>{0x7777});

    // A collection that does not exist adds nothing.
    EXPECT_EQ(mHolder.AddRowFromResource(&resources, 77, count, offsets), 7);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(offsets.Count(), 0);
    EXPECT_EQ(mHolder.marrayFrames.Count(), 7);
}

}  // namespace
