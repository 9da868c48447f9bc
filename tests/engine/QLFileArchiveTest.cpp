/*
 * Checks how QLFile finds, reads and lets go of files packed in archives. Each fixture test writes
 * its archives through ArchiveWriter, registers them with OpenArchive and then opens entries by
 * name through the same QLFile calls that serve loose files. The registered archives, their
 * entries and the search prefixes are static in QLFile, so the tests share them and begin by
 * emptying the prefix list. The last test damages a well-formed archive one field at a time and
 * expects a return code and a single log line for each.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "engine/QLFile.h"
#include "DataFolderTest.h"
#include "LogCapture.h"

namespace {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

class QLFileArchiveTest : public DataFolderTest {
protected:
    // The prefixes are cleared after the base's SetUp, so none that it put in the list is left to
    // let a loose file answer for an entry.
    void SetUp() override {
        DataFolderTest::SetUp();
        QLFile::mvectorAlternatePath.clear();  // entries only, unless a test adds a prefix
    }

    // Writes an archive of (name, contents) pairs; returns the name to open it by.
    std::string MakeArchive(const std::string& path, std::initializer_list<std::pair<std::string, std::string>> entries) {
        ArchiveWriter writer;
        // EXPECT, not ASSERT: gtest's ASSERT macros return without a value and do not compile in a
        // function that returns a string.
        for (const auto& [name, text] : entries) EXPECT_TRUE(writer.Add(name, Text(text)));
        EXPECT_TRUE(writer.WriteTo(path));
        return path;
    }

    // Asks for the full size in one read, so the stream must stand at its start: after 2 of 6
    // bytes, a read of 6 would run out. Serialize gives 0 for success, not a byte count.
    static std::string ReadAll(QLFile& file) {
        std::string text(file.mulSize, '\0');
        EXPECT_EQ(file.Serialize(text.data(), static_cast<int>(text.size())), 0);
        return text;
    }
};

TEST_F(QLFileArchiveTest, EntriesOpenLikeFiles) {
    MakeArchive("data/sounds/fxs.pak", {{"Data\\Sounds\\fx_1.wav", "first"}, {"Data\\Sounds\\fx_2.wav", "second"}});
    ASSERT_EQ(QLFile::OpenArchive("Data\\Sounds\\fxs.pak"), 0);
    EXPECT_EQ(QLFile::GetNumberOfArchiveEntries(), 2);

    // With no search prefix, only archive entries are found.
    QLFile file;
    ASSERT_EQ(file.Open("Data\\Sounds\\fx_2.wav", QLFile::kRead), 0);
    EXPECT_TRUE(file.mbVirtualFile);
    EXPECT_EQ(file.mulSize, 6u);
    EXPECT_EQ(ReadAll(file), "second");
    // Exists says no to the very name Open has just found: an archive entry does not count for it.
    EXPECT_FALSE(QLFile::Exists("Data\\Sounds\\fx_2.wav"));

    // Names are matched exactly: case and separators count.
    for (const char* other : {"data\\sounds\\fx_2.wav", "Data/Sounds/fx_2.wav"}) {
        QLFile miss;
        EXPECT_EQ(miss.Open(other, QLFile::kRead), -1) << other;
    }
}

TEST_F(QLFileArchiveTest, ALooseFileWinsOverAnEntry) {
    MakeArchive("pack.pak", {{"Data\\Item.txt", "packed"}});
    WriteFile("data/item.txt", "loose");
    // The empty prefix has the name tried as it stands, which brings the loose file into the
    // search.
    QLFile::AddAlternatePath("");
    ASSERT_EQ(QLFile::OpenArchive("pack.pak"), 0);
    QLFile file("Data\\Item.txt", QLFile::kRead);
    EXPECT_FALSE(file.mbVirtualFile);
    EXPECT_EQ(ReadAll(file), "loose");
}

TEST_F(QLFileArchiveTest, ReadsStayInsideTheirEntry) {
    MakeArchive("pack.pak", {{"a", "AAAA"}, {"b", "BBBBBB"}});
    ASSERT_EQ(QLFile::OpenArchive("pack.pak"), 0);
    QLFile a("a", QLFile::kRead), b("b", QLFile::kRead);
    char buffer[8] = {};
    EXPECT_EQ(a.Serialize(buffer, 5), QLFile::kReadError);  // would run into "b"
    EXPECT_EQ(a.mulPosition, 0u);
    // The failed read of 5 has run the stream out, so even a read of what there is gets nothing
    // until Skip from the start places it anew.
    EXPECT_EQ(a.Serialize2(buffer, 8, false), 0) << "the entry ran out";
    ASSERT_EQ(a.Skip(0, 0), 0);
    EXPECT_EQ(a.Serialize2(buffer, 8, false), 4);
    EXPECT_EQ(std::string(buffer, 4), "AAAA");

    // Streams on one archive share its handle and keep their own places.
    EXPECT_EQ(b.Serialize(buffer, 2), 0);
    EXPECT_EQ(a.Skip(1, 0), 0);
    EXPECT_EQ(a.Serialize(buffer, 1), 0);
    EXPECT_EQ(buffer[0], 'A');
    // The data begins at 16 + 2 * 88 = 192, so the read from "a" ended at 194. Had "b" read on
    // from there instead of from its own place, it would have got "AABB".
    EXPECT_EQ(b.Serialize(buffer, 4), 0);
    EXPECT_EQ(std::string(buffer, 4), "BBBB");
    EXPECT_EQ(b.Tell(), 6);

    // On an entry a positive distance from the end moves backwards, 6 - 4 = 2, whereas a loose
    // file takes a negative one for that.
    EXPECT_EQ(b.Skip(4, 2), 0);  // counts back from the entry's end
    EXPECT_EQ(b.Tell(), 2);
    EXPECT_EQ(b.Skip(10, 0), 0);  // may go past the end, but reads fail there
    EXPECT_EQ(b.Serialize(buffer, 1), QLFile::kReadError);
}

TEST_F(QLFileArchiveTest, CloseOnAnEntryKeepsTheArchive) {
    MakeArchive("pack.pak", {{"a", "xy"}});
    ASSERT_EQ(QLFile::OpenArchive("pack.pak"), 0);
    QLFile first("a", QLFile::kRead);
    // Closing an entry gives 1, where a loose file of its own gives 0.
    EXPECT_EQ(first.Close(), 1);
    QLFile second("a", QLFile::kRead);
    EXPECT_EQ(ReadAll(second), "xy");
}

TEST_F(QLFileArchiveTest, VirtualOpenTakesOnlyRegisteredEntries) {
    MakeArchive("pack.pak", {{"Data\\A.txt", "entry"}});
    WriteFile("data/a.txt", "loose");
    QLFile::AddAlternatePath("");
    ASSERT_EQ(QLFile::OpenArchive("pack.pak"), 0);
    QLFile file;
    // VirtualOpen takes no mode, so the direction is set by hand before the call.
    file.mbRead = true;
    EXPECT_EQ(file.VirtualOpen("Data\\B.txt"), -1);
    ASSERT_EQ(file.VirtualOpen("Data\\A.txt"), 0);  // the loose file is not tried
    EXPECT_EQ(ReadAll(file), "entry");
}

TEST_F(QLFileArchiveTest, StreamsOutliveTheirClosedArchive) {
    MakeArchive("pack.pak", {{"a", "xy"}});
    ASSERT_EQ(QLFile::OpenArchive("pack.pak"), 0);
    QLFile file("a", QLFile::kRead);
    EXPECT_EQ(QLFile::CloseArchive("pack.pak"), 0);
    EXPECT_EQ(QLFile::CloseArchive("pack.pak"), -1);
    // Closing the archive drops its names, so a new Open fails, but a stream already open can
    // still read its bytes.
    EXPECT_EQ(ReadAll(file), "xy");
    QLFile gone;
    EXPECT_EQ(gone.Open("a", QLFile::kRead), -1);
}

TEST_F(QLFileArchiveTest, TheFirstRegistrationOfANameWins) {
    MakeArchive("one.pak", {{"shared", "one"}, {"only1", "1"}});
    MakeArchive("two.pak", {{"shared", "two"}, {"only2", "2"}});
    ASSERT_EQ(QLFile::OpenArchive("one.pak"), 0);
    ASSERT_EQ(QLFile::OpenArchive("two.pak"), 0);
    // "shared" counts once, which makes three names out of four entries.
    EXPECT_EQ(QLFile::GetNumberOfArchiveEntries(), 3);
    {
        QLFile file("shared", QLFile::kRead);
        EXPECT_EQ(ReadAll(file), "one");
    }
    // Closing the second archive removes the name all the same.
    EXPECT_EQ(QLFile::CloseArchive("two.pak"), 0);
    QLFile file;
    EXPECT_EQ(file.Open("shared", QLFile::kRead), -1);
    EXPECT_EQ(file.Open("only1", QLFile::kRead), 0);
    EXPECT_EQ(QLFile::GetNumberOfArchiveEntries(), 1);
}

TEST_F(QLFileArchiveTest, ListsEntriesInNameOrder) {
    MakeArchive("pack.pak", {{"b", "22"}, {"a", "1"}});
    MakeArchive("empty.pak", {});
    ASSERT_EQ(QLFile::OpenArchive("pack.pak"), 0);
    ASSERT_EQ(QLFile::OpenArchive("empty.pak"), 0);
    // An archive without entries is registered too, though it adds nothing to the list.
    EXPECT_EQ(QLFile::mapArchive.size(), 2u);
    std::string name;
    QLFileArchiveEntry entry;
    ASSERT_TRUE(QLFile::GetArchiveEntry(0, name, entry));
    EXPECT_EQ(name, "a");
    EXPECT_EQ(entry.mstrArchive, "pack.pak");
    EXPECT_EQ(entry.mulSize, 1u);
    // The data lies in the order it was added, not in name order: after the 16-byte header and two
    // 88-byte directory entries come the 2 bytes of "b", so "a" starts at 194.
    EXPECT_EQ(entry.mulOffset, 16u + 2 * 88 + 2);
    ASSERT_TRUE(QLFile::GetArchiveEntry(1, name, entry));
    EXPECT_EQ(name, "b");
    EXPECT_FALSE(QLFile::GetArchiveEntry(2, name, entry));
    EXPECT_EQ(QLFile::CloseAllArchives(), 0);
    EXPECT_TRUE(QLFile::mapArchive.empty());
    EXPECT_EQ(QLFile::GetNumberOfArchiveEntries(), 0);
}

// A damaged archive registers nothing and gives one report in the record
// reader's form, a cut one where its read ran out.
TEST_F(QLFileArchiveTest, DamagedArchivesAreRefusedWithoutATrace) {
    ArchiveWriter writer;
    writer.Add("entry", Text("data"));
    // 108 bytes: a 16-byte header with the count at 12, one directory entry (name at 16, offset at
    // 96, size at 100) and 4 bytes of data at 104. The cases below rely on these places.
    const Bytes good = writer.Build();
    struct Case {
        const char* what;
        Bytes bytes;
        // -2 for a fault in the header, -3 for one in the directory.
        int code;
        const char* report;
    };
    std::vector<Case> cases;
    cases.push_back({"shorter than the header", Bytes(good.begin(), good.begin() + 10), -2,
                     "bad.pak, header, offset 0: 12 bytes wanted, 10 left"});
    Bytes magic = good;
    magic[0] = 'X';
    cases.push_back({"wrong magic", magic, -2, "bad.pak, header, offset 0: no \"QLKARC\" magic"});
    Bytes count = good;
    // Two entries need 176 bytes, but only 108 - 16 = 92 follow the header.
    PutU32(count, 12, 2);
    cases.push_back({"count beyond the directory", count, -3,
                     "bad.pak, directory, offset 16: entries: 2 items of 88 bytes exceed the 92 bytes left"});
    PutU32(count, 12, 0xFFFFFFFF);
    cases.push_back({"enormous count", count, -3, "entries: 4294967295 items of 88 bytes exceed the 92 bytes left"});
    cases.push_back({"directory cut short", Bytes(good.begin(), good.begin() + 60), -3,
                     "bad.pak, directory, offset 16: entries: 1 items of 88 bytes exceed the 44 bytes left"});
    Bytes name = good;
    // Fills the 80 bytes of the name and leaves the offset and size after it intact, so the
    // missing terminator is the only fault.
    std::fill(name.begin() + 16, name.begin() + 16 + 80, 'n');
    cases.push_back({"name without terminator", name, -3,
                     "bad.pak, directory entry 0, offset 16: an entry name lacks its terminator"});
    Bytes offset = good;
    PutU32(offset, 16 + 80, static_cast<uint32_t>(good.size()));
    cases.push_back({"entry beyond the end", offset, -3,
                     "bad.pak, directory entry 0, offset 96: an entry of 4 bytes at offset 108 lies beyond the end of "
                     "the 108-byte file"});
    Bytes size = good;
    // In 32 bits 104 + 4294967280 wraps to 88, which would seem to lie within the 108 bytes; the
    // check must not be fooled by that sum.
    PutU32(size, 16 + 84, 0xFFFFFFF0);
    cases.push_back({"size wrapping around", size, -3, "an entry of 4294967280 bytes at offset 104 lies beyond"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileBytes("bad.pak", c.bytes));
        // A new capture for each case, so that the count of one line covers this opening alone.
        LogCapture log;
        EXPECT_EQ(QLFile::OpenArchive("bad.pak"), c.code);
        EXPECT_TRUE(QLFile::mapArchive.empty());
        EXPECT_EQ(QLFile::GetNumberOfArchiveEntries(), 0);
        ASSERT_EQ(log.Size(), 1u);
        EXPECT_EQ(log.Count(c.report), 1u) << log.Lines()[0];
    }
    EXPECT_EQ(QLFile::OpenArchive("missing.pak"), -1);
    // The undamaged bytes do open, so each refusal above came from the change made, and the
    // refusals do not hinder a later archive.
    ASSERT_TRUE(WriteFileBytes("good.pak", good));
    EXPECT_EQ(QLFile::OpenArchive("good.pak"), 0);
}

}  // namespace
