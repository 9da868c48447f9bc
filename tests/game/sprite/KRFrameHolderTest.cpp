// The frame store: loading frame records (paged and resident, shared by
// file name, checked row by row), the use step, unpacking, the night,
// shadow and 15-bit rules, the bank's limit and the statistics line.
#include "game/sprite/KRFrameHolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataFolderTest.h"
#include "FrameTestSupport.h"
#include "LogCapture.h"
#include "SpriteWriter.h"
#include "engine/QLFile.h"

namespace {

constexpr uint16_t T = KRFrameHolder::kTransparent;
constexpr uint16_t kNone = KRFrameHolder::kNoPixel;

// Frames are written with SpriteWriter into the test's data folder and loaded through the same
// calls as real files. The holder has its sprite bank set up before each test, because paged
// frames are stored there.
class KRFrameHolderTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        std::string level = "level";
        QLFile none;
        mHolder.InitializeSpriteBank(level, none);
    }

    // The string is built from a byte range, so zero bytes inside the records are kept.
    void Put(const std::string& name, const Bytes& bytes) { WriteFile(name, std::string(bytes.begin(), bytes.end())); }

    // Writes the records and loads them at once, returning the id of the first frame or kNoFrame.
    // A file name that is already loaded gives back its shared frames, so a test that loads
    // different frames one after the other needs a different name for each.
    uint16_t Load(const SpriteWriter& writer, std::string name = "frames.krf", bool nonPaged = false,
                  bool noNight = false) {
        Put(name, writer.Records());
        QLFile file(name, QLFile::kRead);
        return mHolder.AddRowFromKRFStream(file, static_cast<uint16_t>(writer.FrameCount()), name, nonPaged, noNight);
    }

    // One frame of one row of `pixels`, loaded; the stored row back.
    std::vector<uint16_t> LoadedRow(const std::vector<uint16_t>& pixels, bool noNight = false) {
        SpriteWriter writer;
        std::vector<uint16_t> words = {0, static_cast<uint16_t>(pixels.size() - 1)};
        words.insert(words.end(), pixels.begin(), pixels.end());
        writer.AddPacked(static_cast<uint16_t>(pixels.size()), 1, words);
        // The counter gives each load its own name, as a repeated one would return the earlier
        // row. The frame is resident, so its data can be read without a use step.
        const uint16_t id = Load(writer, "row" + std::to_string(mLoads++) + ".krf", true, noNight);
        const uint16_t* data = mHolder.GetPackedData(id);
        // The first two words are the row's first and last column; the pixels follow them.
        return std::vector<uint16_t>(data + 2, data + 2 + pixels.size());
    }

    // The frame unpacked into a viewport its own size.
    std::vector<uint16_t> Unpacked(uint16_t id) {
        MemoryViewport out(mHolder.GetSpriteWidth(id), mHolder.GetSpriteHeight(id));
        EXPECT_EQ(mHolder.UnCompressFrame(out.view, id), 0);
        return out.pixels;
    }

    std::string StatisticsLine() {
        {
            // The inner block destroys the writing QLFile before the same file is read back.
            QLFile out("cache.csv", QLFile::kWrite);
            mHolder.RecordFrameCacheInformation(out);
        }
        return ReadFile("cache.csv");
    }

    LogCapture mLog;
    KRFrameHolder mHolder;
    int mLoads = 0;
};

TEST_F(KRFrameHolderTest, UnpacksEveryKindOfRowInsideItsWidth) {
    // Width 6: an empty row, a row from column 0, a span holding a
    // transparent pixel, a row ending at the last column, a row whose last
    // is 0xFFFF under any first, and a row whose first is beyond its last.
    SpriteWriter writer;
    writer.AddPacked(6, 6,
                     {kNone, kNone,           //
                      0, 1, 0xA, 0xB,         //
                      2, 3, 0xC, T,           //
                      5, 5, 0xD,              //
                      3, kNone,               //
                      5, 3});
    const uint16_t id = Load(writer);
    ASSERT_EQ(id, 0);
    EXPECT_TRUE(mHolder.marrayFrames[0]->mbPaged);

    // The viewport is two columns wider and one row taller than the frame. Memory that was not
    // drawn to still holds 0xDEAD, while transparent pixels of the frame are written as T, so the
    // two can be told apart.
    MemoryViewport out(8, 7);
    ASSERT_EQ(mHolder.UnCompressFrame(out.view, id), 0);
    const std::vector<std::vector<uint16_t>> rows = {
        {T, T, T, T, T, T},   {0xA, 0xB, T, T, T, T}, {T, T, 0xC, T, T, T},
        {T, T, T, T, T, 0xD}, {T, T, T, T, T, T},     {T, T, T, T, T, T},
    };
    for (int y = 0; y < 6; ++y) {
        EXPECT_EQ(out.Row(y, 6), rows[y]) << "row " << y;
        EXPECT_EQ(out.At(6, y), 0xDEAD) << "nothing right of the frame";
    }
    EXPECT_EQ(out.Row(6, 8), std::vector<uint16_t>(8, 0xDEAD)) << "nothing below the frame";

    // A viewport smaller than the frame takes only what fits in it.
    MemoryViewport small(4, 3);
    ASSERT_EQ(mHolder.UnCompressFrame(small.view, id), 0);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(small.Row(y, 4), std::vector<uint16_t>(rows[y].begin(), rows[y].begin() + 4)) << "row " << y;
    // The rows 3, kNone and 5, 3 loaded without a message: they count as empty rows, not as
    // damage.
    EXPECT_TRUE(mLog.Lines().empty());
}

TEST_F(KRFrameHolderTest, UnpackFormsTreatTheShadowKeyApart) {
    SpriteWriter writer;
    writer.AddPacked(4, 1, {0, 2, 0x1234, T, 0x5678});
    const uint16_t id = Load(writer, "shadow.krf", true);
    // Loading turns the shadow key into the level's colour: put one back.
    uint16_t* data = mHolder.GetPackedData(id);
    // Word 2 is the first pixel, after the row's first and last column.
    data[2] = KRFrameHolder::kShadowKey;

    MemoryViewport out(4, 1);
    mHolder.UnCompressFrame(out.view, id);
    // The plain form copies the shadow key as it is. Column 3 lies outside the span 0 to 2 and is
    // filled with T.
    EXPECT_EQ(out.pixels, (std::vector<uint16_t>{0x001F, T, 0x5678, T}));
    mHolder.UnCompressFrameWipeShadow(out.view, id);
    // Wiping turns the shadow key into black, 0x0000, and leaves the other pixels alone.
    EXPECT_EQ(out.pixels, (std::vector<uint16_t>{0x0000, T, 0x5678, T}));
    mHolder.UnCompressFrameIntoTheShadow(out.view, id, 0x4321);
    // Here the visible pixel 0x5678 takes the colour passed in, while the shadow key and the
    // transparent pixels stay. Together the checks show that each form starts again from the
    // packed data, not from what the viewport held.
    EXPECT_EQ(out.pixels, (std::vector<uint16_t>{0x001F, T, 0x4321, T}));
}

TEST_F(KRFrameHolderTest, AFileNameLoadedAgainSharesItsFrames) {
    // Another file takes id 0 first, so the shared row has to return its own first id, 1, and not
    // merely zero.
    SpriteWriter first;
    first.AddFrame(SpriteWriter::Picture(3, 2, 0x1111));
    Load(first, "first.krf");

    SpriteWriter writer;
    writer.AddFrame(SpriteWriter::Picture(4, 3, 0x2222));
    writer.AddPacked(2, 1, {1, 1, 0x3333});
    Bytes twice = writer.Records();
    const Bytes once = twice;
    // The stream holds the same records twice, so the second call has bytes to read from the point
    // where the first one stopped.
    twice.insert(twice.end(), once.begin(), once.end());
    Put("shared.krf", twice);
    QLFile file("shared.krf", QLFile::kRead);
    std::string name = "Data\\Characters\\shared.krf";

    const uint16_t id = mHolder.AddRowFromKRFStream(file, 2, name, false, false);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(file.Tell(), static_cast<int>(once.size()));
    const int frames = mHolder.marrayFrames.Count();
    const uint32_t fill = mHolder.mulBankFill;

    // Sharing gives back the old id and adds neither frames nor bank bytes, but the stream must
    // still move past the records, or a caller reading on would start in the middle of them.
    EXPECT_EQ(mHolder.AddRowFromKRFStream(file, 2, name, false, false), id);
    EXPECT_EQ(file.Tell(), static_cast<int>(twice.size())) << "the same bytes consumed";
    EXPECT_EQ(mHolder.marrayFrames.Count(), frames);
    EXPECT_EQ(mHolder.mulBankFill, fill);
    EXPECT_EQ(Unpacked(id + 1), (std::vector<uint16_t>{T, 0x3333}));
    EXPECT_TRUE(mLog.Lines().empty());
}

TEST_F(KRFrameHolderTest, NightRuleScalesEachChannelAndLeavesTheKeys) {
    struct Case {
        uint16_t pixel;
        uint16_t percent;
        uint16_t expected;
    };
    // Green has six bits, but its lowest bit is cleared before scaling and again afterwards. For
    // 0xFFFF at 50 %, red and blue go from 31 to 15 and green from 63 to 62, 31 and then 30, which
    // packs to 0x7BCF.
    const Case cases[] = {
        {0xF81F, 100, 0xF81F},  // red and blue kept
        {0xFFFF, 100, 0xFFDF},  // only the lowest green bit goes
        {0x0020, 100, 0x0000},
        {0xFFFF, 50, 0x7BCF},  // 15, 62 * 0.5 = 31 -> 30, 15
        {0x8410, 0, 0x0000},
        {0x07C0, 50, 0x07C0},  // transparent inside a span: untouched
        {0x001F, 50, 0x001F},  // the shadow key: untouched
    };
    for (const Case& c : cases) {
        // One row with first 0 and last 0 followed by its pixel: three words, passed as 6 bytes.
        std::vector<uint16_t> frame = {0, 0, c.pixel};
        KRFrameHolder::ApplyNightEffect(frame.data(), 6, c.percent);
        EXPECT_EQ(frame[2], c.expected) << std::hex << c.pixel << " at " << std::dec << c.percent << " %";
    }

    // The loader darkens only on a night level, and not for noNight rows.
    TestEngine engine;
    // The brightness is set before night is switched on, so the day check shows that the value
    // alone darkens nothing.
    engine.mubNightBrightness = 50;
    EXPECT_EQ(LoadedRow({0xFFFF}), std::vector<uint16_t>{0xFFFF}) << "day";
    engine.mbNight = true;
    EXPECT_EQ(LoadedRow({0xFFFF, 0x07C0}), (std::vector<uint16_t>{0x7BCF, 0x07C0})) << "night";
    EXPECT_EQ(LoadedRow({0xFFFF}, true), std::vector<uint16_t>{0xFFFF}) << "noNight";
}

TEST_F(KRFrameHolderTest, ShadowRuleMovesTheColourOffBeforeTheKeyTakesIt) {
    // The row 5, 3 takes up just its two header words, so the next row starts at word 2. If 5, 3
    // were read as holding pixels, the rule would lose its place and treat the headers after it as
    // colours.
    std::vector<uint16_t> frame = {5, 3, 0, 3, 0x03FF, 0x001F, 0x0400, 0x1234};
    // Pixels that already have the shadow colour step up by one to 0x0400 before the key 0x001F
    // turns into 0x03FF. In the other order the converted shadow pixels would be moved as well.
    KRFrameHolder::ApplyShadowRule(frame.data(), 2 * static_cast<uint32_t>(frame.size()), 0x03FF);
    EXPECT_EQ(frame, (std::vector<uint16_t>{5, 3, 0, 3, 0x0400, 0x03FF, 0x0400, 0x1234}))
        << "a row whose first is beyond its last holds no pixel";

    // The loaders use the level's colour, 0x03FF without a level.
    EXPECT_EQ(LoadedRow({0x001F, 0x03FF}), (std::vector<uint16_t>{0x03FF, 0x0400}));
    TestEngine engine;
    engine.muwShadowColour = 0x2222;
    // With 0x2222 as the level's colour, 0x03FF is an ordinary pixel and stays.
    EXPECT_EQ(LoadedRow({0x001F, 0x03FF}), (std::vector<uint16_t>{0x2222, 0x03FF}));

    // Green drops from six bits to five and red moves down one bit, so 0xFFFF gives 0x7FFF and
    // 0x07E0 gives 0x03E0. Blue keeps its place, and the header words 0 and 2 are not converted.
    std::vector<uint16_t> fifteen = {0, 2, 0xFFFF, 0x07E0, 0x001F};
    KRFrameHolder::ConvertToFifteen(fifteen.data(), 10);
    EXPECT_EQ(fifteen, (std::vector<uint16_t>{0, 2, 0x7FFF, 0x03E0, 0x001F}));
}

TEST_F(KRFrameHolderTest, FramesArePagedInOnUseAndDroppedByTheirSprite) {
    EXPECT_EQ(StatisticsLine(), "0;0;0;0\n") << "an empty store";

    SpriteWriter writer;
    writer.AddFrame(SpriteWriter::Picture(2, 2, 0x1111));  // 4 * 2 + 2 * 4 = 16 bytes
    writer.AddFrame(SpriteWriter::Picture(1, 1, 0x2222));  // 6 bytes
    const uint16_t paged = Load(writer);
    SpriteWriter resident;
    resident.AddFrame(SpriteWriter::Picture(1, 2, 0x3333));  // 12 bytes
    const uint16_t fixed = Load(resident, "resident.krf", true);
    // Only paged frames take up bank space: 16 + 6 bytes. The resident frame's 12 are not counted.
    EXPECT_EQ(mHolder.mulBankFill, 22u);
    mHolder.InitializeCache();
    EXPECT_EQ(mHolder.marrayFrames[paged + 1]->mpubBank, mHolder.mpubSpriteBank.get() + 16);
    // The fields are the paged-out frames and their bytes, then the frames in memory and their
    // bytes: 16 + 6 out, 12 in.
    EXPECT_EQ(StatisticsLine(), "2;22;1;12\n");

    EXPECT_EQ(Unpacked(paged), std::vector<uint16_t>(4, 0x1111));
    // The first use copies the frame out of the bank and counts as a page-in. The next two uses,
    // one paged and one resident, find their data in place and count as hits.
    EXPECT_EQ(mHolder.mulPageIns, 1u);
    Unpacked(paged);
    Unpacked(fixed);
    EXPECT_EQ(mHolder.mulCacheHits, 2u);
    // The 16-byte frame has changed sides: 6 bytes remain paged out and 12 + 16 = 28 are in
    // memory.
    EXPECT_EQ(StatisticsLine(), "1;6;2;28\n");

    mHolder.RefreshCache();
    EXPECT_EQ(mHolder.marrayFrames[paged]->mulAge, 1u);
    EXPECT_EQ(mHolder.marrayFrames[fixed]->mulAge, 0u) << "resident frames do not age";
    mHolder.DropPagedFrame(paged);
    mHolder.DropPagedFrame(fixed);
    EXPECT_EQ(mHolder.marrayFrames[paged]->mpuwData, nullptr);
    EXPECT_NE(mHolder.marrayFrames[fixed]->mpuwData, nullptr) << "a resident frame keeps its copy";

    // Loading a frame directly brings its copy in without touching the page-in counter, which
    // stays at 1.
    EXPECT_EQ(mHolder.LoadPagedFrame(paged + 1), 1);
    EXPECT_EQ(mHolder.mulPageIns, 1u) << "counted by nobody";
    // Once made resident, the frame keeps its copy, so the drop on the next line leaves it
    // drawable.
    EXPECT_EQ(mHolder.SetNonPageable(paged + 1), 1);
    mHolder.DropPagedFrame(paged + 1);
    EXPECT_EQ(Unpacked(paged + 1), std::vector<uint16_t>{0x2222});
    KRframeCacheInfo info;
    mHolder.GetFrameCacheInformation(info);
    // The two non-paged frames are the one loaded as resident and the one just converted, 12 + 6 =
    // 18 bytes. The dropped 2 x 2 frame is the one paged out.
    EXPECT_EQ(info.mulNonPagedFrames, 2u);
    EXPECT_EQ(info.mulPagedOutFrames, 1u);
    EXPECT_EQ(info.mulResidentBytes, 18u);
    // Every heap block went back: the scratch buffers and the dropped copies.
    EXPECT_TRUE(mHolder.mMemoryManager.mlistUsedBlocks.IsEmpty());
}

TEST_F(KRFrameHolderTest, AFrameLargerThanTheScratchBufferLoadsAndDraws) {
    SpriteWriter::Picture picture(512, 256);
    // x * 7 + y is at most 3832, so the pixels run from 0x8000 to 0x8EF8. None of them is the
    // transparent value, the shadow key or the shadow colour, so no row is shortened and loading
    // changes no pixel.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) picture.At(x, y) = static_cast<uint16_t>(0x8000 | (x * 7 + y));
    SpriteWriter writer;
    writer.AddFrame(picture);
    const uint16_t id = Load(writer);
    ASSERT_EQ(id, 0);
    // 1024 bytes of row headers and 262144 of pixels, 263168 in all.
    EXPECT_EQ(mHolder.marrayFrames[0]->mulSize, 4u * 256 + 2u * 512 * 256);
    EXPECT_TRUE(mHolder.marrayFrames[0]->mbPaged);
    EXPECT_EQ(Unpacked(id), picture.pixels);
}

TEST_F(KRFrameHolderTest, DamagedRecordsAreRefusedNamingTheFile) {
    struct Case {
        const char* name;
        SpriteWriter::Damage damage;
        std::vector<uint16_t> rows;  // of a 5 x 2 frame when given
        const char* problem;
    };
    // Valid columns of the 5-wide frame are 0 to 4. The given rows fail in different ways: a first
    // of 6 is refused even though first beyond last otherwise means an empty row, four words
    // describe one row where two are due, and a span 0 to 4 needs five pixels but has four.
    const Case cases[] = {
        {"last column at the width", SpriteWriter::Damage::LastAtWidth, {}, "ends at column 5, outside the width 5"},
        {"size not matching the rows", SpriteWriter::Damage::SizeNotRows, {}, "hold 2 rows in"},
        {"a frame above 2 MiB", SpriteWriter::Damage::AboveTwoMiB, {}, "above the 2097152 bytes"},
        {"a truncated stream", SpriteWriter::Damage::Truncated, {}, "exceeds the"},
        {"first beyond the width", SpriteWriter::Damage::None, {6, 3, kNone, kNone}, "starts at column 6"},
        {"rows running out", SpriteWriter::Damage::None, {0, 1, 0x1111, 0x2222}, "end in row 1 of 2"},
        {"pixels running past the data", SpriteWriter::Damage::None, {0, 4, 1, 2, 3, 4}, "runs past"},
    };
    SpriteWriter::Picture good(5, 2, 0x1234);
    for (const Case& c : cases) {
        for (bool nonPaged : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (nonPaged ? ", resident" : ", paged"));
            // A sound frame first: a refused file adds nothing at all.
            SpriteWriter writer;
            // The sound frame is number 0, so the message has to name frame 1, and the counts
            // below show that the frame read before the damage was taken back too.
            writer.AddFrame(good);
            if (c.rows.empty())
                writer.AddFrame(good, c.damage);
            else
                writer.AddPacked(5, 2, c.rows);
            mLog.Clear();
            EXPECT_EQ(Load(writer, "bad.krf", nonPaged), KRFrameHolder::kNoFrame);
            EXPECT_EQ(mLog.Count("bad.krf, frame 1", c.problem), 1u) << (mLog.Size() ? mLog.Lines()[0] : "");
            EXPECT_EQ(mHolder.marrayFrames.Count(), 0);
            EXPECT_EQ(mHolder.mulBankFill, 0u);
            // The same name is used in each round, so an entry left behind here would make the
            // next load share frames instead of checking the file.
            EXPECT_TRUE(mHolder.mmapSharedFiles.empty());
            EXPECT_TRUE(mHolder.mMemoryManager.mlistUsedBlocks.IsEmpty());
        }
    }

    // The counted stream is checked the same way.
    SpriteWriter writer;
    writer.AddFrame(good, SpriteWriter::Damage::LastAtWidth);
    Put("stream.bin", writer.Stream());
    QLFile file("stream.bin", QLFile::kRead);
    // The count starts at 7 to show that a refused stream sets it to 0.
    uint16_t count = 7;
    EXPECT_EQ(mHolder.AddRowFromStream(file, count, false), KRFrameHolder::kNoFrame);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(mLog.Count("stream.bin, frame 0", "outside the width"), 1u);
}

TEST_F(KRFrameHolderTest, AFileCutAtAnyLengthIsRefused) {
    SpriteWriter writer;
    writer.AddFrame(SpriteWriter::Picture(3, 2, 0x1234));
    writer.AddPacked(4, 2, {kNone, kNone, 1, 2, 0x1, 0x2});
    const Bytes whole = writer.Records();
    // Each length from an empty file up to one byte short is tried, so the cut falls in headers,
    // row words and pixels alike.
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        mLog.Clear();
        Put("cut.krf", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        QLFile file("cut.krf", QLFile::kRead);
        std::string name = "cut.krf";
        EXPECT_EQ(mHolder.AddRowFromKRFStream(file, 2, name, false, false), KRFrameHolder::kNoFrame);
        EXPECT_EQ(mLog.Count("cut.krf"), 1u);
        EXPECT_EQ(mHolder.marrayFrames.Count(), 0);
    }
    Put("stream.bin", writer.Stream());
    QLFile file("stream.bin", QLFile::kRead);
    uint16_t count = 0;
    // The same two frames, complete and in the counted form, load at id 0: none of the refused
    // files used up an id.
    EXPECT_EQ(mHolder.AddRowFromStream(file, count, false), 0);
    EXPECT_EQ(count, 2);
    // This loader made the frame resident, unlike the paged default of Load.
    EXPECT_FALSE(mHolder.marrayFrames[1]->mbPaged);
}

TEST_F(KRFrameHolderTest, FramesPastAFullBankStayResidentAndDraw) {
    // Setting the fill level by hand leaves 20 bytes without loading a bank's worth of frames. The
    // first frame takes 16 of them and the second needs 4 + 2 * 3 = 10 where 4 are left.
    mHolder.mulBankFill = KRFrameHolder::kBankSize - 20;
    SpriteWriter writer;
    writer.AddFrame(SpriteWriter::Picture(2, 2, 0x1111));  // 16 bytes: fits
    writer.AddFrame(SpriteWriter::Picture(3, 1, 0x2222));  // 10 bytes: does not
    writer.AddPacked(1, 1, {kNone, kNone});                // 4 bytes would fit, but the bank is full
    const uint16_t id = Load(writer);
    // A full bank does not fail the load; the frames that found no room keep their own copies.
    ASSERT_EQ(id, 0);
    EXPECT_TRUE(mHolder.mbBankFull);
    EXPECT_EQ(mLog.Count("frames.krf, frame 1", "sprite bank"), 1u);
    // The last 4 bytes stay free, because once mbBankFull is set later frames are not tried
    // against the bank, even one that would fit exactly.
    EXPECT_EQ(mHolder.mulBankFill, KRFrameHolder::kBankSize - 4);
    EXPECT_TRUE(mHolder.marrayFrames[0]->mbPaged);
    EXPECT_FALSE(mHolder.marrayFrames[1]->mbPaged);
    EXPECT_FALSE(mHolder.marrayFrames[2]->mbPaged);
    EXPECT_EQ(Unpacked(1), std::vector<uint16_t>(3, 0x2222));
    EXPECT_EQ(Unpacked(2), std::vector<uint16_t>{T});
}

TEST_F(KRFrameHolderTest, FrameIdsNeverWrap) {
    SpriteWriter many;
    // Frames of 0 x 0 have no row words, so the table can be filled to its limit with hardly any
    // data. The ids then run from 0 to 0xFFFE.
    for (uint32_t i = 0; i < KRFrameHolder::kMaxFrames; ++i) many.AddPacked(0, 0, {});
    EXPECT_EQ(Load(many, "many.krf", true), 0);
    EXPECT_EQ(mHolder.marrayFrames.Count(), 0xFFFF);

    SpriteWriter one;
    one.AddFrame(SpriteWriter::Picture(1, 1, 0x1111));
    // One more frame is refused by both loaders and the table keeps its count, as a wrapped 16-bit
    // id would point at an earlier frame.
    EXPECT_EQ(Load(one, "one.krf"), KRFrameHolder::kNoFrame);
    EXPECT_EQ(mLog.Count("one.krf", "past its 65535 frames"), 1u);
    Put("stream.bin", one.Stream());
    QLFile file("stream.bin", QLFile::kRead);
    uint16_t count = 0;
    EXPECT_EQ(mHolder.AddRowFromStream(file, count, false), KRFrameHolder::kNoFrame);
    EXPECT_EQ(mHolder.marrayFrames.Count(), 0xFFFF);

    // A frame id past the table draws nothing.
    MemoryViewport out(1, 1);
    // 0xFFFF is one past the last id. The call returns -1 and leaves the viewport's 0xDEAD in
    // place.
    EXPECT_EQ(mHolder.UnCompressFrame(out.view, 0xFFFF), -1);
    EXPECT_EQ(out.At(0, 0), 0xDEAD);
}

}  // namespace
