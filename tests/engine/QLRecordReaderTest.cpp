/*
 * Reads a small binary record back through QLRecordReader, from memory and from a QLFile, and
 * checks both the values and the exact wording of each logged problem. A reader made from another
 * one covers a single record inside it, and what it reads moves its parent, and the file below,
 * forward as well. A failed reader reads nothing more and logs nothing more, so callers can chain
 * reads with && and look at the result once. Finish closes a record and leaves the parent just
 * behind it. The last test turns to QLFieldTransfer, which reports its problems in the same form
 * while writing.
 */
#include "engine/QLRecordReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DataFolderTest.h"
#include "LittleEndianWriter.h"
#include "LogCapture.h"
#include "engine/QLFieldTransfer.h"
#include "engine/QLFile.h"

namespace {

class QLRecordReaderTest : public DataFolderTest {};

// Lays out 33 bytes: a 4-byte tag, a 4-byte length, a record of 24 and a closing 0xAB. The record
// holds 2 + 4 + 4 + 8 bytes and then a text of 6, a 2-byte count and two 16-bit units. The offsets
// in the tests below rest on this layout: the record starts at 8 and ends at 32.
Bytes Sample() {
    LittleEndianWriter w;
    w.Tag("HUNK");
    const size_t length = w.BeginLength();
    w.U16(0x1234).I32(-5).F32(1.5f).FixedText("name", 8).CountedText16(u"h\u00e9");
    w.EndLength(length);
    w.U8(0xAB);
    return w.bytes();
}

TEST_F(QLRecordReaderTest, ReadsFieldsAndTextsOfARecordFromAFile) {
    const Bytes bytes = Sample();
    WriteFile("sample.bin", std::string(bytes.begin(), bytes.end()));
    QLFile file("sample.bin", QLFile::kRead);
    QLRecordReader reader(file);
    EXPECT_EQ(reader.FileName(), "sample.bin");
    uint32_t tag = 0, length = 0;
    ASSERT_TRUE(reader.Read(tag) && reader.Read(length));
    EXPECT_EQ(QLRecordReader::TagText(tag), "HUNK");
    // From here the hunk reader is limited to the length just read, and the parent must wait until
    // it has finished.
    QLRecordReader hunk(reader, "hunk HUNK", length);
    uint16_t a = 0;
    int32_t b = 0;
    float c = 0;
    std::string name;
    std::u16string text;
    // The reads have to follow the order in which Sample wrote the fields, since nothing in the
    // record marks them.
    ASSERT_TRUE(hunk.Read(a) && hunk.Read(b) && hunk.Read(c) && hunk.ReadFixedText(name, 8, true) &&
                hunk.ReadCountedText16(text));
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, -5);
    EXPECT_EQ(c, 1.5f);
    EXPECT_EQ(name, "name");
    EXPECT_EQ(text, u"h\u00e9");
    EXPECT_TRUE(hunk.Finish());
    uint8_t last = 0;
    // Succeeds only if the hunk's reads moved the parent to offset 32.
    EXPECT_TRUE(reader.Read(last));
    EXPECT_EQ(last, 0xAB);
    EXPECT_EQ(reader.Left(), 0u);
    EXPECT_TRUE(reader.Finish());
}

TEST_F(QLRecordReaderTest, ProblemsAreReportedOnceInOneFormAndStopTheReader) {
    const Bytes bytes = Sample();
    struct Case {
        const char* name;
        // Does something wrong with the hunk reader; true when it reported.
        bool (*act)(QLRecordReader& hunk);
        const char* expected;
    };
    // Offsets count from the start of the data, not of the record. The text case skips 10 bytes
    // from 8 to 18 and reads the 4 letters of the name without the zeros behind them, so it
    // reports 22. FailAt names the offset it is given, 8, although the reader already stands at
    // 32.
    const Case cases[] = {
        {"read past the record", [](QLRecordReader& h) { uint8_t b[64]; return !h.ReadBytes(b, 64); },
         "sample, hunk HUNK, offset 8: 64 bytes wanted, 24 left"},
        {"a count beyond the bytes left", [](QLRecordReader& h) { return !h.CheckCount(1000, 4, "frames"); },
         "sample, hunk HUNK, offset 8: frames: 1000 items of 4 bytes exceed the 24 bytes left"},
        {"a record left unread", [](QLRecordReader& h) { return !h.Finish(); },
         "sample, hunk HUNK, offset 8: 24 bytes left unread at the end of the record"},
        {"a sub-record longer than its record",
         [](QLRecordReader& h) { QLRecordReader sub(h, "part 1", 25); return sub.Failed(); },
         "sample, part 1, offset 8: record length 25 exceeds the 24 bytes left"},
        {"a text without its zero", [](QLRecordReader& h) { std::string t; return h.Skip(10) && !h.ReadFixedText(t, 4, true); },
         "sample, hunk HUNK, offset 22: a 4-byte text without its terminating zero"},
        {"a problem of the format", [](QLRecordReader& h) { return !h.Fail("Version Check Failed on %s", "HUNK"); },
         "sample, hunk HUNK, offset 8: Version Check Failed on HUNK"},
        {"a problem of the whole record, at its start",
         [](QLRecordReader& h) { return h.Skip(24) && !h.FailAt(8, "the body does not unpack"); },
         "sample, hunk HUNK, offset 8: the body does not unpack"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        QLRecordReader reader(bytes.data(), bytes.size(), "sample");
        ASSERT_TRUE(reader.Skip(8));
        QLRecordReader hunk(reader, "hunk HUNK", 24);
        EXPECT_TRUE(c.act(hunk)) << c.name;
        // This holds for the overlong sub-record too: a length that does not fit fails the record
        // it lies in, not just the reader made for it.
        EXPECT_TRUE(hunk.Failed()) << c.name;
        uint8_t b = 0;
        EXPECT_FALSE(hunk.Read(b)) << c.name;  // a failed reader reads nothing more
        // Still a single line after the further read above, so the refusal of a failed reader is
        // silent.
        ASSERT_EQ(log.Size(), 1u) << c.name;
        EXPECT_NE(log.Lines()[0].find(c.expected), std::string::npos) << c.name << ": " << log.Lines()[0];
    }
}

TEST_F(QLRecordReaderTest, AFailedRecordLeavesItsParentAfterIt) {
    const Bytes bytes = Sample();
    LogCapture log;
    QLRecordReader reader(bytes.data(), bytes.size(), "sample");
    ASSERT_TRUE(reader.Skip(8));
    {
        QLRecordReader hunk(reader, "hunk", 24);
        uint16_t a = 0;
        ASSERT_TRUE(hunk.Read(a));
        hunk.Fail("bad value %u", a);
        // Finish returns false for a record that failed, even though the failure was already
        // reported.
        EXPECT_FALSE(hunk.Finish());
    }
    uint8_t last = 0;
    // The hunk stopped after 2 of its 24 bytes, yet the parent goes on at offset 32. A bad value
    // in one record does not spoil those after it.
    EXPECT_TRUE(reader.Read(last));
    EXPECT_EQ(last, 0xAB);
    EXPECT_FALSE(reader.Failed());
}

TEST_F(QLRecordReaderTest, ALongerRecordIsSkippedWhereTheFormatAllowsIt) {
    const Bytes bytes = Sample();
    QLRecordReader reader(bytes.data(), bytes.size(), "sample");
    ASSERT_TRUE(reader.Skip(8));
    QLRecordReader hunk(reader, "hunk", 24);
    uint16_t a = 0;
    ASSERT_TRUE(hunk.Read(a));
    // With true, the 22 unread bytes are passed over instead of being reported as left at the end
    // of the record.
    EXPECT_TRUE(hunk.Finish(true));
    EXPECT_EQ(reader.Left(), 1u);
}

TEST_F(QLRecordReaderTest, ATruncatedFileFailsAtEveryLengthWithoutReadingPast) {
    const Bytes whole = Sample();
    // Each length from 0 to 32 breaks at a different step. Below 8 the tag or the length is cut;
    // from 8 to 31 the length of 24 exceeds what is left; at 32 the record is complete and only
    // the closing byte is missing.
    for (size_t size = 0; size < whole.size(); ++size) {
        LogCapture log;
        const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
        QLRecordReader reader(cut.data(), cut.size(), "cut");
        uint32_t tag = 0, length = 0;
        bool ok = reader.Read(tag) && reader.Read(length);
        // Made even when the header could not be read: a reader on a failed parent must add no
        // second line to the log.
        QLRecordReader hunk(reader, "hunk", length);
        uint16_t a = 0;
        int32_t b = 0;
        float c = 0;
        std::string name;
        std::u16string text;
        ok = ok && hunk.Read(a) && hunk.Read(b) && hunk.Read(c) && hunk.ReadFixedText(name, 8) &&
             hunk.ReadCountedText16(text) && hunk.Finish();
        uint8_t last = 0;
        ok = ok && reader.Read(last);
        EXPECT_FALSE(ok) << size;
        EXPECT_EQ(log.Size(), 1u) << size;
    }
}

// A reader that wants more bytes than its file has left runs the file's
// stream out, as a read of them would: what reads on from the stream, a
// routine reading it straight or another reader, fails at once and logs
// nothing more, until the stream is placed anew. Bytes a record lacks that
// the file holds run nothing out: the parent goes on after the record.
TEST_F(QLRecordReaderTest, ARunOutOfTheFileEndsEveryReadOfItsStream) {
    const Bytes bytes = Sample();
    // 20 bytes: after the 18 read below, 2 are left, fewer than the 8 then asked for.
    WriteFile("cut.bin", std::string(bytes.begin(), bytes.begin() + 20));
    WriteFile("sample.bin", std::string(bytes.begin(), bytes.end()));
    LogCapture log;
    QLFile cut("cut.bin", QLFile::kRead);
    QLRecordReader reader(cut);
    uint8_t block[32];
    ASSERT_TRUE(reader.ReadBytes(block, 18));
    EXPECT_FALSE(reader.ReadBytes(block, 8));
    EXPECT_TRUE(cut.HasRunOut());
    EXPECT_NE(cut.Serialize(block, 1), QLFile::kNoError) << "a byte the file holds, read on past the run-out";
    // The failed reads did not move the stream, so it stands where the bytes ran out.
    EXPECT_EQ(cut.Tell(), 18);
    QLRecordReader after(cut, "after");
    EXPECT_FALSE(after.Read(block[0]));
    EXPECT_FALSE(cut.ReportFailure("engine/QLRecordReaderTest", 7));
    EXPECT_EQ(log.Size(), 1u) << testing::PrintToString(log.Lines());
    EXPECT_EQ(log.Count("cut.bin, header, offset 18: 8 bytes wanted, 2 left"), 1u);
    // Placing the stream at 18 from the start ends the run-out. The old reader stays failed, so a
    // new one takes the last 2 bytes.
    ASSERT_EQ(cut.Skip(18, 0), QLFile::kNoError);
    QLRecordReader placed(cut, "placed");
    EXPECT_TRUE(placed.ReadBytes(block, 2));

    QLFile whole("sample.bin", QLFile::kRead);
    QLRecordReader file(whole);
    ASSERT_TRUE(file.Skip(8));
    {
        QLRecordReader hunk(file, "hunk", 24);
        // 25 bytes are one more than the record has, but exactly what the file holds from offset
        // 8. Only the record's limit is broken, so the file has not run out.
        EXPECT_FALSE(hunk.ReadBytes(block, 25)) << "the file holds them";
        EXPECT_FALSE(hunk.Finish());
    }
    EXPECT_FALSE(whole.HasRunOut());
    uint8_t last = 0;
    EXPECT_TRUE(file.Read(last));
    EXPECT_EQ(last, 0xAB);
    EXPECT_EQ(log.Size(), 2u);
    EXPECT_EQ(log.Count("sample.bin, hunk, offset 8: 25 bytes wanted, 24 left"), 1u);
}

// A decoder that reads ahead in blocks gives back what it did not use: the
// record, the readers it lies in and the file move back with it.
TEST_F(QLRecordReaderTest, BytesReadAheadAreGivenBackThroughEveryParent) {
    const Bytes bytes = Sample();
    WriteFile("sample.bin", std::string(bytes.begin(), bytes.end()));
    QLFile file("sample.bin", QLFile::kRead);
    QLRecordReader reader(file);
    ASSERT_TRUE(reader.Skip(8));
    QLRecordReader hunk(reader, "hunk", 24);
    uint8_t block[16];
    ASSERT_TRUE(hunk.ReadBytes(block, sizeof block));
    // Reading went from 8 to 24, and giving back 14 returns to 10, just behind the 16-bit field.
    // All three positions must agree, or the next read would start in the wrong place.
    ASSERT_TRUE(hunk.Unread(14));  // only the 16-bit field was used
    EXPECT_EQ(hunk.Offset(), 10u);
    EXPECT_EQ(reader.Offset(), 10u);
    EXPECT_EQ(file.mulPosition, 10u);
    int32_t b = 0;
    ASSERT_TRUE(hunk.Read(b));
    EXPECT_EQ(b, -5);

    LogCapture log;
    // The record has given out only the 6 bytes from 8 to 14. One more would move back before its
    // start, into bytes that belong to the parent.
    EXPECT_FALSE(hunk.Unread(7));
    EXPECT_EQ(log.Count("sample.bin, hunk, offset 14: 7 bytes to give back, 6 were read"), 1u);
}

TEST_F(QLRecordReaderTest, WarningsTakeTheFormAndReadingGoesOn) {
    const Bytes bytes = Sample();
    LogCapture log;
    QLRecordReader reader(bytes.data(), bytes.size(), "sample");
    ASSERT_TRUE(reader.Skip(8));
    // No name was given to this reader, so its messages call the record "header".
    reader.Warn("cut to %d units", 4);
    uint16_t a = 0;
    EXPECT_TRUE(reader.Read(a));
    EXPECT_FALSE(reader.Failed());
    reader.Fail("damaged");
    reader.Warn("not reported after a failure");
    // The warning and the failure; the warning after the failure is dropped.
    ASSERT_EQ(log.Size(), 2u);
    EXPECT_EQ(log.Count("sample, header, offset 8: cut to 4 units"), 1u);
}

// A saved section that gives up while it is written reports its own
// problem, named by file, record and offset, as does a write the stream
// refuses.
TEST_F(QLRecordReaderTest, AFieldTransferFailingWhileWritingReportsItsProblem) {
    LogCapture log;
    QLFile file("written.bin", QLFile::kWrite);
    QLFieldTransfer t(file, "minimap");
    uint16_t value = 7;
    ASSERT_TRUE(t.Field(value));
    EXPECT_FALSE(t.Fail("the level has no minimap"));
    file.Close();
    // Unlike a failed reader, the transfer still tries the stream after Fail, and the closed file
    // gives the second line. Both name offset 2, as only the first 2-byte field was written.
    EXPECT_FALSE(t.Field(value));
    ASSERT_EQ(log.Size(), 2u);
    EXPECT_NE(log.Lines()[0].find("written.bin, minimap, offset 2: the level has no minimap"), std::string::npos)
        << log.Lines()[0];
    EXPECT_NE(log.Lines()[1].find("written.bin, minimap, offset 2: no file actually opened"), std::string::npos)
        << log.Lines()[1];
}

}  // namespace
