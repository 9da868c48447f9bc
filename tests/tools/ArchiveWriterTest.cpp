/*
 * Checks the archive image byte by byte, the limit on entry names, and the file helpers' round
 * trip through a real folder.
 */
#include "ArchiveWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ArchiveWriter, LaysOutHeaderDirectoryAndData) {
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Add("Data\\A.txt", {'a', 'b'}));
    ASSERT_TRUE(writer.Add("B", {'c'}));
    Bytes image = writer.Build();
    // A 16-byte header, two 88-byte records and three data bytes: 195.
    ASSERT_EQ(image.size(), 16u + 2 * 88 + 3);
    // The explicit length keeps the final zero byte in the comparison.
    EXPECT_EQ(std::string(image.begin(), image.begin() + 7), std::string("QLKARC\0", 7));
    EXPECT_EQ(image[12], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[16])), "Data\\A.txt");
    EXPECT_EQ(image[16 + 80], 16 + 2 * 88);  // first entry right after the directory
    // The second entry starts after the first one's two bytes, at 194, which still fits the single
    // byte compared.
    EXPECT_EQ(image[16 + 88 + 80], 16 + 2 * 88 + 2);
    EXPECT_EQ(image.back(), 'c');
}

TEST(ArchiveWriter, NamesMustFitTheirRecord) {
    ArchiveWriter writer;
    // 79 characters and a closing zero fill the 80 bytes before the offset field.
    EXPECT_TRUE(writer.Add(std::string(79, 'n'), {}));
    EXPECT_FALSE(writer.Add(std::string(80, 'n'), {}));
}

TEST(FileBytes, WritesThroughATemporaryFile) {
    auto folder = std::filesystem::temp_directory_path() / "vardello-filebytes-test";
    // The folder name is fixed, so leftovers of an interrupted run go first.
    std::filesystem::remove_all(folder);
    std::string path = (folder / "sub" / "out.bin").string();
    ASSERT_TRUE(WriteFileBytes(path, {1, 2, 3}));
    Bytes back;
    ASSERT_TRUE(ReadFileBytes(path, back));
    EXPECT_EQ(back, (Bytes{1, 2, 3}));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    std::string error;
    EXPECT_FALSE(ReadFileBytes((folder / "missing").string(), back, &error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    std::filesystem::remove_all(folder);
}

}  // namespace
