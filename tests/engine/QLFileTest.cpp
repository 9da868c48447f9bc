#include "engine/QLFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "DataFolderTest.h"
#include "LogCapture.h"
#include "SettledFiles.h"
#include "engine/QLRecordReader.h"
#include "platform/RFILE.h"

namespace {

class QLFileTest : public DataFolderTest {};

TEST_F(QLFileTest, WritesThenReadsBackThroughOneSerializeCall) {
    struct Record {
        uint32_t id;
        uint16_t flags;
    };
    {
        QLFile out("Record.bin", QLFile::kWrite);
        ASSERT_EQ(out.mlLastError, 0);
        EXPECT_FALSE(out.mbRead);
        Record r{0x01020304, 7};
        EXPECT_EQ(out.Serialize(&r.id, 4), 0);
        EXPECT_EQ(out.Serialize(&r.flags, 2), 0);
        EXPECT_EQ(out.Tell(), 6);
    }
    QLFile in;
    ASSERT_EQ(in.Open("RECORD.bin", QLFile::kRead), 0);
    EXPECT_TRUE(in.mbRead);
    EXPECT_EQ(in.mulSize, 6u);
    Record r{};
    EXPECT_EQ(in.Serialize(&r.id, 4), 0);
    EXPECT_EQ(in.Serialize(&r.flags, 2), 0);
    EXPECT_EQ(r.id, 0x01020304u);
    EXPECT_EQ(r.flags, 7);
    EXPECT_EQ(in.Close(), 0);
    EXPECT_EQ(in.Close(), -1);
}

TEST_F(QLFileTest, ShortReadFailsAndKeepsThePosition) {
    WriteFile("five.bin", "12345");
    QLFile file("five.bin", QLFile::kRead);
    char buffer[8];
    EXPECT_EQ(file.Serialize(buffer, 2), 0);
    EXPECT_EQ(file.Serialize(buffer, 4), QLFile::kReadError);
    EXPECT_EQ(file.mulPosition, 2u);
    EXPECT_EQ(file.TranslateLastError(), "read error");
    EXPECT_EQ(file.Skip(2, 0), 0);
    EXPECT_EQ(file.Serialize(buffer, 3), 0);
    EXPECT_EQ(std::string(buffer, 3), "345");
}

TEST_F(QLFileTest, SkipFromEachOrigin) {
    WriteFile("ten.bin", "0123456789");
    QLFile file("ten.bin", QLFile::kRead);
    char c;
    EXPECT_EQ(file.Skip(-4, 2), 0);
    EXPECT_EQ(file.Tell(), 6);
    EXPECT_EQ(file.Skip(2, 1), 0);
    EXPECT_EQ(file.Tell(), 8);
    EXPECT_EQ(file.Serialize(&c, 1), 0);
    EXPECT_EQ(c, '8');
    EXPECT_EQ(file.Skip(3, 0), 0);
    EXPECT_EQ(file.mulPosition, 3u);
    EXPECT_EQ(file.Skip(-20, 1), QLFile::kSeekError);
    EXPECT_EQ(file.Skip(0, 7), QLFile::kSeekError);
}

// A file taken whole reads, skips and tells as the file itself, and a
// record reader over it reports as over the file; once taken the file on
// disk may change.
TEST_F(QLFileTest, AWholeFileReadsSkipsAndTellsFromMemory) {
    WriteFile("ten.bin", "0123456789");
    QLFile file;
    ASSERT_EQ(file.OpenWhole("ten.bin"), QLFile::kNoError);
    EXPECT_TRUE(file.IsWhole());
    EXPECT_EQ(file.mulSize, 10u);
    WriteFile("ten.bin", "xxxx");
    char buffer[8];
    EXPECT_EQ(file.Serialize(buffer, 2), 0);
    EXPECT_EQ(std::string(buffer, 2), "01");
    EXPECT_EQ(file.Serialize(buffer, 9), QLFile::kReadError);
    EXPECT_EQ(file.Tell(), 2);
    EXPECT_EQ(file.Skip(-3, 2), 0);
    EXPECT_EQ(file.Serialize2(buffer, 8, false), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.Skip(-20, 1), QLFile::kSeekError);
    EXPECT_EQ(file.Skip(4, 0), 0);
    QLRecordReader reader(file, "tail");
    uint32_t word = 0;
    EXPECT_TRUE(reader.Read(word));
    EXPECT_EQ(word, 0x37363534u);
    EXPECT_FALSE(reader.Read(word)) << "two bytes left";
    EXPECT_EQ(file.Close(), 0);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.OpenWhole("missing.bin"), QLFile::kNotFound);
}

// A failed transfer is reported in the record reader's form, where it
// stood and in the record the stream is in (the whole file until its
// reader names one): a read past the end says what it wanted and what was
// left, from the file or from its copy in memory alike. A read that ran out
// used none of the bytes left: the stream stands where it ran out.
TEST_F(QLFileTest, AFailedTransferSaysWhereItStood) {
    WriteFile("five.bin", "12345");
    struct Case {
        const char* what;
        std::function<void(QLFile&)> open;
        const char* record;
        const char* report;
    };
    const Case cases[] = {
        {"from the file", [](QLFile& f) { f.Open("five.bin", QLFile::kRead); }, nullptr,
         "five.bin, file, offset 2: 4 bytes wanted, 3 left"},
        {"from memory", [](QLFile& f) { f.OpenWhole("five.bin"); }, nullptr,
         "five.bin, file, offset 2: 4 bytes wanted, 3 left"},
        {"in a named record", [](QLFile& f) { f.Open("five.bin", QLFile::kRead); }, "tail",
         "five.bin, tail, offset 2: 4 bytes wanted, 3 left"},
        {"named before the file was opened again",
         [](QLFile& f) {
             f.mstrRecord = "tail";
             f.Open("five.bin", QLFile::kRead);
         },
         nullptr, "five.bin, file, offset 2: 4 bytes wanted, 3 left"},
        {"a stream not open", [](QLFile&) {}, nullptr, ", file, offset 0: no file actually opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLFile file;
        c.open(file);
        if (c.record != nullptr) file.mstrRecord = c.record;
        char buffer[8];
        if (file.IsOpen()) {
            EXPECT_EQ(file.Serialize(buffer, 2), 0);
        }
        EXPECT_NE(file.Serialize(buffer, 4), 0);
        EXPECT_EQ(file.mulPosition, file.IsOpen() ? 2u : 0u);
        LogCapture log;
        EXPECT_FALSE(file.ReportFailure("engine/QLFileTest", 7));
        ASSERT_EQ(log.Size(), 1u);
        EXPECT_NE(log.Lines()[0].find(std::string("engine/QLFileTest(7): ") + c.report), std::string::npos)
            << log.Lines()[0];
    }
}

// A read that ran out runs the stream out: every later read of it, a move
// on from where it stands or a read of what there is, fails at once without
// moving, and the one line logged for it says where it ran out, whichever
// caller reports it first (here a reader over the stream, as a routine
// reads on past a failure it was not told of); nothing reports more. A
// seek from the start or the end places the stream anew, as does an
// opening, and its next run-out is told again.
TEST_F(QLFileTest, AStreamThatRanOutRefusesWhatIsReadOnUntilPlacedAnew) {
    WriteFile("five.bin", "12345");
    struct Case {
        const char* what;
        std::function<int(QLFile&)> open;
        std::function<int(QLFile&)> placeAnew;
        int placed;  // where it then stands
    };
    const auto open = [](QLFile& f) { return f.Open("five.bin", QLFile::kRead); };
    const auto whole = [](QLFile& f) { return f.OpenWhole("five.bin"); };
    const Case cases[] = {
        {"from the file, a seek from the start", open, [](QLFile& f) { return f.Skip(1, 0); }, 1},
        {"from memory, a seek from the start", whole, [](QLFile& f) { return f.Skip(1, 0); }, 1},
        {"from the file, a seek from the end", open, [](QLFile& f) { return f.Skip(-4, 2); }, 1},
        {"from memory, a seek from the end", whole, [](QLFile& f) { return f.Skip(-4, 2); }, 1},
        {"from the file, opened again", open, [](QLFile& f) { return f.Open("five.bin", QLFile::kRead); }, 0},
        {"from memory, opened again", whole, [](QLFile& f) { return f.OpenWhole("five.bin"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLFile file;
        ASSERT_EQ(c.open(file), 0);
        char buffer[8] = {};
        ASSERT_EQ(file.Serialize(buffer, 2), 0);
        LogCapture log;
        EXPECT_EQ(file.Serialize(buffer, 4), QLFile::kReadError);
        EXPECT_TRUE(file.HasRunOut());
        EXPECT_NE(file.Serialize(buffer, 1), 0) << "a byte the file holds, read on past the run-out";
        EXPECT_NE(file.Skip(1, 1), 0);
        EXPECT_EQ(file.Serialize2(buffer, 8, false), 0);
        EXPECT_EQ(file.Tell(), 2);
        QLRecordReader reader(file, "read on");
        uint8_t byte = 0;
        EXPECT_FALSE(reader.Read(byte));
        EXPECT_FALSE(file.ReportFailure("engine/QLFileTest", 7));
        EXPECT_FALSE(file.ReportProblem("engine/QLFileTest", 8, "a marker that does not match"));
        EXPECT_EQ(log.Size(), 1u) << testing::PrintToString(log.Lines());
        EXPECT_EQ(log.Count("five.bin, read on, offset 2: 4 bytes wanted, 3 left"), 1u)
            << testing::PrintToString(log.Lines());

        ASSERT_EQ(c.placeAnew(file), 0);
        EXPECT_FALSE(file.HasRunOut());
        ASSERT_EQ(file.Tell(), c.placed);
        ASSERT_EQ(file.Serialize(buffer, 4), 0);
        EXPECT_EQ(std::string(buffer, 4), std::string("12345").substr(static_cast<size_t>(c.placed), 4));
        EXPECT_EQ(file.Serialize(buffer, 2), QLFile::kReadError);
        file.ReportFailure("engine/QLFileTest", 9);
        EXPECT_EQ(log.Count("engine/QLFileTest(9): five.bin, file, offset " + std::to_string(c.placed + 4) +
                            ": 2 bytes wanted, " + std::to_string(1 - c.placed) + " left"),
                  1u)
            << testing::PrintToString(log.Lines());
    }
}

// The failure reported is the stream's last: a seek that failed says where
// the stream stood, and a stream opened again forgets where it failed before.
TEST_F(QLFileTest, TheFailureReportedIsTheLastOne) {
    WriteFile("five.bin", "12345");
    WriteFile("three.bin", "abc");
    QLFile file("five.bin", QLFile::kRead);
    char buffer[8];
    EXPECT_EQ(file.Serialize(buffer, 2), 0);
    EXPECT_EQ(file.Skip(-20, 1), QLFile::kSeekError);
    {
        LogCapture log;
        file.ReportFailure("engine/QLFileTest", 7);
        EXPECT_EQ(log.Count("five.bin, file, offset 2: seek error"), 1u) << testing::PrintToString(log.Lines());
    }
    EXPECT_EQ(file.Serialize(buffer, 4), QLFile::kReadError);
    ASSERT_EQ(file.Open("three.bin", QLFile::kRead), 0);
    {
        LogCapture log;
        file.ReportFailure("engine/QLFileTest", 7);
        EXPECT_EQ(log.Count("three.bin, file, offset 0: No error reported"), 1u) << testing::PrintToString(log.Lines());
    }
    EXPECT_EQ(file.Open("missing.bin", QLFile::kRead), QLFile::kNotFound);
    LogCapture log;
    file.ReportFailure("engine/QLFileTest", 7);
    EXPECT_EQ(log.Count("missing.bin, file, offset 0: file not found"), 1u) << testing::PrintToString(log.Lines());
}

// A file's identity stays while its bytes are unchanged, also when they
// are written again, and moves with any change of them.
TEST_F(QLFileTest, IdentityTellsTheFileAReadWouldOpenAndItsVersion) {
    QLFile::mvectorAlternatePath.clear();
    EXPECT_EQ(QLFile::AddAlternatePath("French\\"), 0);
    EXPECT_EQ(QLFile::AddAlternatePath(""), 0);
    EXPECT_EQ(QLFile::Identity("Data\\a.wav"), "");
    WriteFile("data/a.wav", "plain");
    const std::string plain = QLFile::Identity("Data\\a.wav");
    EXPECT_NE(plain, "");
    EXPECT_EQ(QLFile::Identity("Data\\a.wav"), plain);
    WriteFile("data/a.wav", "plainer");
    const std::string rewritten = QLFile::Identity("Data\\a.wav");
    EXPECT_NE(rewritten, plain);
    WriteFile("data/a.wav", "plainor");
    EXPECT_NE(QLFile::Identity("Data\\a.wav"), rewritten) << "as long, other bytes";
    WriteFile("data/a.wav", "plainer");
    EXPECT_EQ(QLFile::Identity("Data\\a.wav"), rewritten) << "the same bytes written again";
    WriteFile("french/data/a.wav", "plainer");
    EXPECT_NE(QLFile::Identity("Data\\a.wav"), rewritten) << "the localised file is read first";
    QLFile::mvectorAlternatePath.clear();
}

// A file's digest is taken again without reading it while its status
// (where it lies, its size, its two times) is unchanged. Any change of its
// bytes moves its status-change time, also one that puts the old
// modification time back, as tar, unzip and rsync -t do.
TEST_F(QLFileTest, IdentityReadsTheFileAgainOnlyWhenItsStatusChanged) {
    const char* const path = "data/a.wav";
    WriteFile(path, "");
    const time_t installed = std::time(nullptr) - 3600;
    // Writes `bytes` into the file in place and gives it the modification
    // time `installed` and `nanoseconds`.
    const auto write = [&](const std::string& bytes, long nanoseconds) {
        SettledFiles::Change(path, [&] {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << bytes;
            out.close();
            const timespec times[2] = {{0, UTIME_OMIT}, {installed, nanoseconds}};
            EXPECT_EQ(::utimensat(AT_FDCWD, path, times, 0), 0);
        });
    };
    const auto identity = [] { return QLFile::Identity("Data\\a.wav"); };
    std::string plainer;
    {
        const SettledFiles settled;
        write("plainer", 0);
        plainer = identity();
        const uint64_t reads = RFILE_stamp_reads();
        EXPECT_EQ(identity(), plainer);
        EXPECT_EQ(RFILE_stamp_reads(), reads) << "unchanged: the digest kept, the file not read";
        write("plainor", 0);
        EXPECT_NE(identity(), plainer) << "other bytes as long, under the old time";
        write("plainer", 1);
        EXPECT_EQ(identity(), plainer) << "the same bytes again";
        write("plain", 1);
        EXPECT_NE(identity(), plainer) << "another size";
        write("plainer", 1);
        EXPECT_EQ(identity(), plainer);
        WriteFile("data/b.wav", "plainor");
        const timespec same[2] = {{0, UTIME_OMIT}, {installed, 1}};
        EXPECT_EQ(::utimensat(AT_FDCWD, "data/b.wav", same, 0), 0);
        std::filesystem::rename("data/b.wav", path);
        EXPECT_NE(identity(), plainer) << "another file in its place";
        write("plainer", 1);
    }
    // Just changed: a rewrite within the file system's step of time keeps
    // both times, so a file changed within the settle window is read at
    // every look, whatever modification time it was given. The window is
    // an hour here, so that no stall of the test's own settles the file.
    const int64_t window = RFILE_set_settle_seconds(3600);
    EXPECT_EQ(identity(), plainer);
    const uint64_t reads = RFILE_stamp_reads();
    EXPECT_EQ(identity(), plainer);
    EXPECT_EQ(RFILE_stamp_reads(), reads + 1) << "changed within the window, though dated an hour back";
    RFILE_set_settle_seconds(window);
}

TEST_F(QLFileTest, ClosedStreamsReportNoFile) {
    QLFile file;
    char c;
    EXPECT_EQ(file.Serialize(&c, 1), QLFile::kNotOpened);
    EXPECT_EQ(file.TranslateLastError(), "no file actually opened");
    EXPECT_EQ(file.Serialize2(&c, 1, false), 0);
    EXPECT_EQ(file.mlLastError, QLFile::kNotOpened);
    EXPECT_EQ(file.Skip(1, 0), QLFile::kNotOpened);
    EXPECT_EQ(file.Open("missing.bin", QLFile::kRead), QLFile::kNotFound);
    EXPECT_EQ(file.TranslateLastError(), "file not found");
}

TEST_F(QLFileTest, UnknownModeFailsAndKeepsTheOpenFile) {
    WriteFile("a.bin", "ab");
    QLFile file("a.bin", QLFile::kRead);
    EXPECT_EQ(file.Open("a.bin", 3), -1);
    char c;
    EXPECT_EQ(file.Serialize(&c, 1), 0);
    EXPECT_EQ(c, 'a');
}

TEST_F(QLFileTest, ReadLineKeepsLineEndsAndEnds) {
    WriteFile("lines.txt", "one\r\ntwo\nlast");
    QLFile file("lines.txt", QLFile::kRead);
    std::string line;
    const char* expected[] = {"one\r\n", "two\n", "last", ""};
    for (const char* text : expected) {
        EXPECT_EQ(file.ReadLine(line), 1);
        EXPECT_EQ(line, text);
    }
}

TEST_F(QLFileTest, ReadLineStopsAtAFailedRead) {
    WriteFile("short.txt", "ab");
    QLFile file("short.txt", QLFile::kRead);
    file.mulSize = 100;  // a size that promises more than the file holds
    std::string line;
    EXPECT_EQ(file.ReadLine(line), 1);
    EXPECT_EQ(line, "ab");
}

TEST_F(QLFileTest, Serialize2TransfersWhatThereIs) {
    WriteFile("three.bin", "xyz");
    QLFile file("three.bin", QLFile::kRead);
    char buffer[8];
    EXPECT_EQ(file.Serialize2(buffer, 8, true), 3);
    EXPECT_EQ(file.mulPosition, 3u);
    EXPECT_EQ(file.mlLastError, 0);
}

TEST_F(QLFileTest, AppendAddsToTheEnd) {
    WriteFile("log.txt", "ab");
    {
        QLFile file("log.txt", QLFile::kAppend);
        EXPECT_EQ(file.mulSize, 2u);
        EXPECT_EQ(file.Serialize(const_cast<char*>("cd"), 2), 0);
    }
    EXPECT_EQ(ReadFile("log.txt"), "abcd");
}

// A file too short for the mark has none, and its lines read after the
// probe.
TEST_F(QLFileTest, IsUnicodeReadsTheByteOrderMark) {
    WriteFile("wide.txt", "\xFF\xFEx");
    WriteFile("narrow.txt", "ab");
    WriteFile("one.txt", "a");
    QLFile wide("wide.txt", QLFile::kRead), narrow("narrow.txt", QLFile::kRead), one("one.txt", QLFile::kRead);
    EXPECT_TRUE(wide.IsUnicode());
    EXPECT_EQ(wide.Tell(), 2);
    EXPECT_FALSE(narrow.IsUnicode());
    EXPECT_FALSE(one.IsUnicode());
    std::string line;
    one.ReadLine(line);
    EXPECT_EQ(line, "a");
}

TEST_F(QLFileTest, ExternalHandlesStayOpen) {
    WriteFile("ext.bin", "abcd");
    RFILE_handle_t* handle = RFILE_open_from_file("ext.bin", "rb");
    RFILE_seek(handle, 1, 0);
    {
        QLFile file(handle, true);
        EXPECT_EQ(file.mulPosition, 1u);
        EXPECT_EQ(file.mulSize, 4u);
        char c;
        EXPECT_EQ(file.Serialize(&c, 1), 0);
        EXPECT_EQ(c, 'b');
        EXPECT_EQ(file.Close(), 0) << "closing the stream lets go of the handle without closing it";
    }
    EXPECT_EQ(RFILE_tell(handle), 2);
    RFILE_close(handle);
}

TEST_F(QLFileTest, SearchPrefixesInOrder) {
    QLFile::mvectorAlternatePath.clear();
    WriteFile("data/text.txt", "plain");
    WriteFile("french/data/text.txt", "localised");
    EXPECT_FALSE(QLFile::Exists("Data\\Text.txt"));  // no prefix: nothing is found
    std::string name = "Data\\Text.txt";
    EXPECT_EQ(QLFile::GetValidPath(name), -1);
    EXPECT_EQ(name, "Data\\Text.txt");

    EXPECT_EQ(QLFile::AddAlternatePath("French\\"), 0);
    EXPECT_EQ(QLFile::AddAlternatePath(""), 0);
    EXPECT_EQ(QLFile::AddAlternatePath("French\\"), QLFile::kPathListed);
    EXPECT_EQ(QLFile::mvectorAlternatePath.size(), 2u);

    EXPECT_TRUE(QLFile::Exists("Data\\Text.txt"));
    EXPECT_EQ(QLFile::GetValidPath(name), 0);
    EXPECT_EQ(name, "French\\Data\\Text.txt");
    QLFile file("Data\\Text.txt", QLFile::kRead);
    std::string line;
    file.ReadLine(line);
    EXPECT_EQ(line, "localised");

    EXPECT_EQ(QLFile::RemoveAlternatePath("French\\"), 0);
    EXPECT_EQ(QLFile::RemoveAlternatePath("French\\"), QLFile::kPathNotListed);
    QLFile plain("Data\\Text.txt", QLFile::kRead);
    plain.ReadLine(line);
    EXPECT_EQ(line, "plain");
}

TEST_F(QLFileTest, DeleteRemovesTheFile) {
    WriteFile("gone.bin", "x");
    EXPECT_TRUE(QLFile::Delete("Gone.bin"));
    EXPECT_FALSE(std::filesystem::exists("gone.bin"));
    EXPECT_FALSE(QLFile::Delete("Gone.bin"));
}

TEST_F(QLFileTest, SavesInThePreferencesFolderKeepTheirName) {
    std::string path = mPrefPath + "Demo_Save01.SAV";
    {
        QLFile out(path, QLFile::kWriteNew);
        ASSERT_EQ(out.mlLastError, 0);
        uint32_t magic = 1;
        out.Serialize(&magic, 4);
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    QLFile in(path, QLFile::kRead);
    EXPECT_EQ(in.mlLastError, 0);
}

TEST(QLFileErrors, TextOfEveryCode) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0, "No error reported"},
        {-1, "file not found"},
        {-2, "the file is not an archive file"},
        {-3, "incoherent archive structure"},
        {-4, "no file actually opened"},
        {-5, "read error"},
        {-6, "write error"},
        {-7, "seek error"},
        {-8, "not enough memory to perform the operation"},
        {-10, "unknown error"},
        {-11, "unknown error"},
        {5, "unknown error"},
    };
    QLFile file;
    for (const Case& c : cases) {
        file.mlLastError = c.code;
        EXPECT_EQ(file.TranslateLastError(), c.text);
        EXPECT_EQ(file.mstrLastError, c.text);
    }
}

}  // namespace
