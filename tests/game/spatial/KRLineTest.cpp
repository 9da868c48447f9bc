// Level lines and points: the type masks, the crossing test and the
// records of the level file.
#include "game/spatial/KRLine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "LittleEndianWriter.h"
#include "LogCapture.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KRElevationLine.h"
#include "game/spatial/KRLineScript.h"
#include "game/spatial/KRPoint.h"
#include "game/spatial/KRRepulsiveLine.h"
#include "game/spatial/KRRepulsivePoint.h"

namespace {

// Whole masks are compared, not single bits, so a constructor that sets one bit too many fails
// just like one that forgets a bit.
TEST(KRLineTest, EachKindCarriesItsTypeBits) {
    EXPECT_EQ(KRLine().mulType, 0u);
    EXPECT_EQ(KRElevationLine().mulType, 12u);
    EXPECT_EQ(KRRepulsiveLine().mulType, 0x82u);
    EXPECT_EQ(KRRepulsiveLine().mswSectorNumber, -1);
    const KRLineScript script;
    EXPECT_EQ(script.mulType, 16u);
    EXPECT_EQ(script.mulObjectKind, 1u);
    EXPECT_EQ(script.mpszScriptName, nullptr);
    EXPECT_EQ(KRPoint().mulType, 0u);
    KRRepulsivePoint point;
    EXPECT_EQ(point.mulType, 6u);
    // Takes bit 4 out of the mask 6 and leaves bit 2, so a point's type can change after
    // construction.
    point.SetActionField(QLGeoVector2D(1, 0), QLGeoVector2D(0, 1));
    EXPECT_EQ(point.mulType, 2u) << "an action field ends the repelling everywhere";
}

TEST(KRLineTest, IsCrossedOnlyByASegmentThatPassesThrough) {
    KRLine line;
    line.p1 = QLGeoPoint2D(0, 0);
    line.p2 = QLGeoPoint2D(10, 0);
    struct Case {
        const char* name;
        QLGeoPoint2D from, to;
        bool crossed;
    };
    // The line lies on y = 0 from x = 0 to 10. A segment's end on the line counts and its start
    // does not, so a path broken at (5, 0) is counted once: (5, 5) to (5, 0) crosses, the piece
    // that starts at (5, 0) does not.
    const Case cases[] = {
        {"a proper crossing", {5, -5}, {5, 5}, true},
        {"the other way", {5, 5}, {5, -5}, true},
        {"ending on the line", {5, 5}, {5, 0}, true},
        {"starting on the line", {5, 0}, {5, 5}, false},
        {"along the line", {2, 0}, {8, 0}, false},
        {"touching the first point with its carrier", {0, 5}, {0, -5}, false},
        {"passing the end", {12, -5}, {12, 5}, false},
        {"short of the line", {5, 5}, {5, 1}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(line.IsCrossed(QLGeoSegment2D(c.from, c.to)), c.crossed) << c.name;
}

TEST(KRLineTest, RecordsAreReadFieldByField) {
    // Three records stand back to back, 8 + 13 + 4 bytes. A load that takes one byte too many or
    // too few shifts the records after it.
    LittleEndianWriter bytes;
    bytes.I16(-3).I16(4).I16(100).I16(-200);                             // a line
    bytes.I16(1).I16(2).I16(3).I16(4).U16(7).U16(0xBEEF).U8(1);          // a script line
    bytes.I16(-32768).I16(32767);                                        // a point
    QLRecordReader reader(bytes.bytes().data(), bytes.Size(), "level.krd", "SCRP");

    KRLine line;
    EXPECT_EQ(line.LoadFromFile(reader), 8);
    EXPECT_EQ(line.p1, QLGeoPoint2D(-3, 4));
    EXPECT_EQ(line.p2, QLGeoPoint2D(100, -200));
    KRLineScript script;
    EXPECT_EQ(script.LoadFromFile(reader), 13);
    EXPECT_EQ(script.p2, QLGeoPoint2D(3, 4));
    EXPECT_EQ(script.muwLevel, 7);
    // 0xBEEF is above 0x7FFF, so a signed read would come out negative and fail here.
    EXPECT_EQ(script.muwRecordValue, 0xBEEF);
    EXPECT_EQ(script.mbHasScript, 1);
    KRPoint point;
    EXPECT_EQ(point.LoadFromFile(reader), 4);
    EXPECT_EQ(point.x, -32768.0f);
    EXPECT_EQ(point.y, 32767.0f);
    EXPECT_EQ(reader.Left(), 0u);
}

TEST(KRLineTest, ACutRecordIsRefusedNamingTheFile) {
    LogCapture log;
    // Twelve bytes are enough for the longest cut record, the script line at 13 - 1.
    const Bytes twelve(12, 0);
    struct Case {
        const char* name;
        std::function<int(QLRecordReader&)> read;
        size_t size;
    };
    const Case cases[] = {
        {"line", [](QLRecordReader& r) { return KRLine().LoadFromFile(r); }, 8},
        {"script line", [](QLRecordReader& r) { return KRLineScript().LoadFromFile(r); }, 13},
        {"point", [](QLRecordReader& r) { return KRPoint().LoadFromFile(r); }, 4},
    };
    for (const Case& c : cases) {
        log.Clear();
        QLRecordReader reader(twelve.data(), c.size - 1, "level.krd", "SCRP");
        EXPECT_EQ(c.read(reader), -1) << c.name;
        // The case's name doubles as the record kind expected in the report, right after the file
        // name.
        EXPECT_EQ(log.Count("level.krd, " + std::string(c.name)), 1u) << c.name;
    }
}

// A name given to a script line goes with it.
TEST(KRLineTest, AScriptLineFreesItsName) {
    auto line = std::make_unique<KRLineScript>();
    line->mbHasScript = 1;
    // The length leaves out the terminating zero, yet the stored name has to read as a C string.
    line->SetScriptName("Gate", 4);
    EXPECT_STREQ(line->mpszScriptName, "Gate");
    // The second name replaces the first while the line lives, and the unique_ptr destroys the
    // line with a name still set.
    line->SetScriptName("Bridge", 6);
    EXPECT_STREQ(line->mpszScriptName, "Bridge");
}

}  // namespace
