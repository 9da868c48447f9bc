#include "platform/RFILE.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "LogCapture.h"
#include "TempFolder.h"
#include "platform/zarsdlfw.h"

namespace {

class RFILETest : public TempFolderTest {};

TEST_F(RFILETest, DataPathsBecomeLowerCaseWithSlashes) {
    struct Case {
        const char* given;
        const char* fixed;
    } cases[] = {
        {"Data\\Levels\\Level_00.krd", "data/levels/level_00.krd"},
        {"shaders/Blit_Vertex.txt", "shaders/blit_vertex.txt"},
        {"Data\\Sounds\\FX_1023.WAV", "data/sounds/fx_1023.wav"},
        {"a..b\\.\\C", "a..b/./c"},
    };
    for (const Case& c : cases) {
        RFILE_fixed_path_t fixed;
        ASSERT_TRUE(RFILE_fix_path(c.given, fixed)) << c.given;
        EXPECT_STREQ(fixed.name, c.fixed) << c.given;
    }
}

TEST_F(RFILETest, OpensTheRewrittenPath) {
    WriteFile("data/levels/level_00.krd", "level");
    RFILE_handle_t* handle = RFILE_open_from_file("Data\\Levels\\Level_00.krd", "rb");
    ASSERT_NE(handle, nullptr);
    char text[6] = {};
    EXPECT_EQ(RFILE_read(text, 1, 5, handle), 5);
    EXPECT_STREQ(text, "level");
    EXPECT_EQ(RFILE_close(handle), 0);
}

// A folder where a file is asked for is no file: reading it would take its
// stream's size, far beyond any file's, as the amount to read.
TEST_F(RFILETest, AFolderDoesNotOpenAsAFile) {
    const std::string folder = mPrefPath + "Profile_00_Briefing_Restart";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    for (const char* mode : {"rb", "r+b"}) EXPECT_EQ(RFILE_open_from_file(folder.c_str(), mode), nullptr) << mode;
}

TEST_F(RFILETest, PreferencesPathsKeepTheirCase) {
    std::string path = mPrefPath + "Demo_Profiles.DAT";
    WriteFile(path, "x");
    RFILE_fixed_path_t fixed;
    ASSERT_TRUE(RFILE_fix_path(path.c_str(), fixed));
    EXPECT_STREQ(fixed.name, path.c_str());
    RFILE_handle_t* handle = RFILE_open_from_file(path.c_str(), "rb");
    ASSERT_NE(handle, nullptr);
    RFILE_close(handle);

    // A backslash spelling of the same file still finds it.
    std::string mixed = mPrefPath + "Saves\\Slot_1.sav";
    WriteFile(mPrefPath + "Saves/Slot_1.sav", "s");
    handle = RFILE_open_from_file(mixed.c_str(), "rb");
    ASSERT_NE(handle, nullptr);
    RFILE_close(handle);
}

TEST_F(RFILETest, PathsThatLeaveTheirFolderAreRefused) {
    WriteFile("secret.txt", "s");
    std::filesystem::create_directories("data");
    std::string outsidePrefs = mPrefPath + "..\\secret.txt";
    const char* refused[] = {
        "..\\secret.txt", "data\\..\\..\\secret.txt", "/etc/passwd", "\\etc\\passwd", "data/..", outsidePrefs.c_str(),
    };
    for (const char* path : refused) {
        RFILE_fixed_path_t fixed;
        EXPECT_FALSE(RFILE_fix_path(path, fixed)) << path;
        EXPECT_EQ(RFILE_open_from_file(path, "rb"), nullptr) << path;
        EXPECT_FALSE(RFILE_delete(path)) << path;
    }
    EXPECT_TRUE(std::filesystem::exists("secret.txt"));
}

TEST_F(RFILETest, OverlongPathsFail) {
    RFILE_fixed_path_t fixed;
    std::string longest(4095, 'a');
    EXPECT_TRUE(RFILE_fix_path(longest.c_str(), fixed));
    EXPECT_EQ(fixed.name, longest);
    std::string tooLong(4096, 'a');
    EXPECT_FALSE(RFILE_fix_path(tooLong.c_str(), fixed));
    EXPECT_EQ(RFILE_open_from_file(tooLong.c_str(), "rb"), nullptr);
    EXPECT_FALSE(RFILE_delete(tooLong.c_str()));
}

TEST_F(RFILETest, SeekTellSizeAndEndOfFile) {
    WriteFile("abc.bin", "abcdef");
    RFILE_handle_t* handle = RFILE_open_from_file("ABC.bin", "rb");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(RFILE_size(handle), 6);
    EXPECT_FALSE(RFILE_eof(handle));
    EXPECT_EQ(RFILE_tell(handle), 0);
    EXPECT_EQ(RFILE_seek(handle, -2, 2), 0);
    EXPECT_EQ(RFILE_tell(handle), 4);
    EXPECT_EQ(RFILE_seek(handle, 1, 1), 0);
    EXPECT_EQ(RFILE_tell(handle), 5);
    EXPECT_EQ(RFILE_seek(handle, -1, 0), -1);
    char c = 0;
    EXPECT_EQ(RFILE_read(&c, 1, 1, handle), 1);
    EXPECT_EQ(c, 'f');
    EXPECT_TRUE(RFILE_eof(handle));
    RFILE_close(handle);

    WriteFile("empty.bin", "");
    handle = RFILE_open_from_file("empty.bin", "rb");
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(RFILE_eof(handle));
    RFILE_close(handle);
}

// The handle keeps its stream's place to spare the system calls; it must
// agree with the stream after a short read, an append and a rewrite.
TEST_F(RFILETest, TellAgreesWithTheStreamAfterShortReadsAppendsAndRewrites) {
    WriteFile("six.bin", "abcdef");
    RFILE_handle_t* handle = RFILE_open_from_file("six.bin", "rb");
    ASSERT_NE(handle, nullptr);
    char words[8] = {};
    EXPECT_EQ(RFILE_read(words, 4, 2, handle), 1);  // one whole item, then part of one
    EXPECT_EQ(RFILE_tell(handle), 6);
    EXPECT_EQ(RFILE_seek(handle, 6, 0), 0);
    EXPECT_EQ(RFILE_seek(handle, 2, 0), 0);
    EXPECT_EQ(RFILE_read(words, 1, 2, handle), 2);
    EXPECT_EQ(std::string(words, 2), "cd");
    EXPECT_FALSE(RFILE_eof(handle));
    EXPECT_EQ(RFILE_tell(handle), 4);
    // Short hops forward, the last past the end, as a seek allows.
    EXPECT_EQ(RFILE_seek(handle, 1, 1), 0);
    EXPECT_EQ(RFILE_read(words, 1, 1, handle), 1);
    EXPECT_EQ(words[0], 'f');
    EXPECT_EQ(RFILE_seek(handle, 0, 0), 0);
    EXPECT_EQ(RFILE_seek(handle, 9, 0), 0);
    EXPECT_EQ(RFILE_tell(handle), 9);
    EXPECT_EQ(RFILE_read(words, 1, 1, handle), 0);
    EXPECT_EQ(RFILE_seek(handle, -4, 1), 0);
    EXPECT_EQ(RFILE_read(words, 1, 1, handle), 1);
    EXPECT_EQ(words[0], 'f');
    EXPECT_EQ(RFILE_seek(handle, 1, 0), 0);
    EXPECT_EQ(RFILE_read(words, 1, 1, handle), 1);
    EXPECT_EQ(words[0], 'b');
    // At the end, the file grows: a seek to where the stream stands reads on.
    EXPECT_EQ(RFILE_read(words, 1, 8, handle), 4);
    RFILE_handle_t* writer = RFILE_open_from_file("six.bin", "ab");
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(RFILE_write("gh", 1, 2, writer), 2);
    RFILE_close(writer);
    EXPECT_EQ(RFILE_seek(handle, RFILE_tell(handle), 0), 0);
    EXPECT_EQ(RFILE_read(words, 1, 2, handle), 2);
    EXPECT_EQ(std::string(words, 2), "gh");
    RFILE_close(handle);

    handle = RFILE_open_from_file("six.bin", "ab");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(RFILE_write("ij", 1, 2, handle), 2);
    EXPECT_EQ(RFILE_tell(handle), 10);
    RFILE_close(handle);
    EXPECT_EQ(ReadFile("six.bin"), "abcdefghij");

    handle = RFILE_open_from_file("six.bin", "r+b");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(RFILE_seek(handle, -1, 2), 0);
    EXPECT_EQ(RFILE_write("J", 1, 1, handle), 1);
    EXPECT_EQ(RFILE_seek(handle, 0, 0), 0);
    EXPECT_EQ(RFILE_write("A", 1, 1, handle), 1);
    EXPECT_EQ(RFILE_tell(handle), 1);
    RFILE_close(handle);
    EXPECT_EQ(ReadFile("six.bin"), "AbcdefghiJ");
}

// The stream's seek, and a tell that does not seek, as a newer SDL's: a seek
// by nothing answers the FILE's place without an fseek, so it leaves the
// stream's end-of-file mark as it is. Counts the seeks that reach it.
Sint64(SDLCALL* gStreamSeek)(SDL_RWops*, Sint64, int) = nullptr;
int gSeeksReached = 0;
Sint64 SDLCALL TellWithoutSeeking(SDL_RWops* stream, Sint64 offset, int whence) {
    ++gSeeksReached;
    if (offset == 0 && whence == RW_SEEK_CUR) return std::ftell(static_cast<std::FILE*>(stream->hidden.stdio.fp));
    return gStreamSeek(stream, offset, whence);
}
Sint64 SDLCALL CountedSeek(SDL_RWops* stream, Sint64 offset, int whence) {
    ++gSeeksReached;
    return gStreamSeek(stream, offset, whence);
}

RFILE_handle_t* OpenWithSeek(const char* path, Sint64(SDLCALL* seek)(SDL_RWops*, Sint64, int)) {
    RFILE_handle_t* handle = RFILE_open_from_file(path, "rb");
    if (handle == nullptr) return nullptr;
    EXPECT_EQ(handle->stream->type, static_cast<Uint32>(SDL_RWOPS_STDFILE));
    gStreamSeek = handle->stream->seek;
    handle->stream->seek = seek;
    gSeeksReached = 0;
    return handle;
}

// Once the stream has met the end of its file, a seek back to where it
// stands must reach the stream, whatever its tell does: the file may have
// grown, and only a real seek clears the end-of-file mark.
TEST_F(RFILETest, ASeekAfterTheEndReadsWhatTheFileGainedWhateverTheTell) {
    enum class End { ShortRead, Probe };
    enum class Back { ToTheTell, ByNothing };
    struct Case {
        End end;
        Back back;
        const char* what;
    };
    const Case cases[] = {
        {End::ShortRead, Back::ToTheTell, "a short read, then a seek to the tell"},
        {End::ShortRead, Back::ByNothing, "a short read, then a seek by nothing"},
        {End::Probe, Back::ToTheTell, "an end-of-file probe, then a seek to the tell"},
        {End::Probe, Back::ByNothing, "an end-of-file probe, then a seek by nothing"},
    };
    for (const auto seek : {&CountedSeek, &TellWithoutSeeking}) {
        for (const Case& c : cases) {
            const std::string what =
                std::string(c.what) + (seek == &CountedSeek ? " (SDL's tell)" : " (a tell that does not seek)");
            WriteFile("six.bin", "abcdef");
            RFILE_handle_t* handle = OpenWithSeek("six.bin", seek);
            ASSERT_NE(handle, nullptr) << what;
            char bytes[8] = {};
            if (c.end == End::ShortRead) {
                EXPECT_EQ(RFILE_read(bytes, 1, 8, handle), 6) << what;
            } else {
                EXPECT_EQ(RFILE_read(bytes, 1, 6, handle), 6) << what;
                EXPECT_TRUE(RFILE_eof(handle)) << what;
            }
            EXPECT_EQ(RFILE_tell(handle), 6) << what;
            RFILE_handle_t* writer = RFILE_open_from_file("six.bin", "ab");
            ASSERT_NE(writer, nullptr);
            EXPECT_EQ(RFILE_write("gh", 1, 2, writer), 2);
            RFILE_close(writer);
            if (c.back == Back::ToTheTell)
                EXPECT_EQ(RFILE_seek(handle, RFILE_tell(handle), 0), 0) << what;
            else
                EXPECT_EQ(RFILE_seek(handle, 0, 1), 0) << what;
            EXPECT_EQ(RFILE_read(bytes, 1, 2, handle), 2) << what;
            EXPECT_EQ(std::string(bytes, 2), "gh") << what;
            EXPECT_EQ(RFILE_tell(handle), 8) << what;
            RFILE_close(handle);
        }
    }
}

// While the handle knows its place, a tell, a seek to where it stands and
// a short hop forward cost the stream no seek.
TEST_F(RFILETest, AKnownPlaceSparesTheStreamItsSeeks) {
    WriteFile("long.bin", std::string(10000, 'x') + "yz");
    RFILE_handle_t* handle = OpenWithSeek("long.bin", &CountedSeek);
    ASSERT_NE(handle, nullptr);
    char bytes[4] = {};
    EXPECT_EQ(RFILE_read(bytes, 2, 2, handle), 2);
    EXPECT_EQ(RFILE_tell(handle), 4);
    EXPECT_EQ(RFILE_seek(handle, 4, 0), 0);
    EXPECT_EQ(RFILE_seek(handle, 0, 1), 0);
    EXPECT_EQ(RFILE_seek(handle, 100, 1), 0);
    EXPECT_EQ(RFILE_seek(handle, 3000, 0), 0);
    EXPECT_EQ(RFILE_tell(handle), 3000);
    EXPECT_EQ(gSeeksReached, 0);
    // A long jump seeks, and the place it reached is known again.
    EXPECT_EQ(RFILE_seek(handle, -2, 2), 0);
    EXPECT_EQ(gSeeksReached, 1);
    EXPECT_EQ(RFILE_read(bytes, 1, 2, handle), 2);
    EXPECT_EQ(std::string(bytes, 2), "yz");
    EXPECT_EQ(RFILE_tell(handle), 10002);
    EXPECT_EQ(RFILE_seek(handle, 10002, 0), 0);
    EXPECT_EQ(gSeeksReached, 1);
    RFILE_close(handle);
}

TEST_F(RFILETest, WriteAndDelete) {
    RFILE_handle_t* handle = RFILE_open_from_file("Out.TXT", "wb");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(RFILE_write("hello", 1, 5, handle), 5);
    EXPECT_EQ(RFILE_printf(handle, "%d", 5), 0);
    EXPECT_EQ(RFILE_flush(handle), 0);
    RFILE_close(handle);
    EXPECT_EQ(ReadFile("out.txt"), "hello");
    EXPECT_TRUE(RFILE_delete("OUT.txt"));
    EXPECT_FALSE(std::filesystem::exists("out.txt"));
    EXPECT_FALSE(RFILE_delete("OUT.txt"));
}

TEST_F(RFILETest, RenameRewritesBothNames) {
    WriteFile("from.txt", "x");
    EXPECT_FALSE(RFILE_rename("FROM.txt", "Data\\To.TXT")) << "the folder does not exist yet";
    std::filesystem::create_directory("data");
    EXPECT_TRUE(RFILE_rename("FROM.txt", "Data\\To.TXT"));
    EXPECT_EQ(ReadFile("data/to.txt"), "x");
    EXPECT_FALSE(RFILE_rename("data/to.txt", "../outside.txt"));
    EXPECT_TRUE(std::filesystem::exists("data/to.txt"));
}

// A whole-file write replaces the old file only when everything went well;
// otherwise the old file stays and no temporary file is left behind.
TEST_F(RFILETest, ReplacingWriteKeepsTheOldFileUnlessAllWentWell) {
    const std::string path = mPrefPath + "Saved.Dat";  // the preferences folder keeps the case
    auto write = [](const std::string& text) {
        return [text](RFILE_handle_t* file) {
            return RFILE_write(text.data(), 1, static_cast<int>(text.size()), file) == static_cast<int>(text.size());
        };
    };
    ASSERT_TRUE(RFILE_write_replacing(path.c_str(), write("first")));
    EXPECT_EQ(ReadFile(path), "first");
    EXPECT_TRUE(RFILE_write_replacing(path.c_str(), write("second, longer")));
    EXPECT_EQ(ReadFile(path), "second, longer");

    EXPECT_FALSE(RFILE_write_replacing(path.c_str(), [](RFILE_handle_t* file) {
        RFILE_write("half", 1, 4, file);
        return false;  // the writer gave up half-way
    }));
    EXPECT_EQ(ReadFile(path), "second, longer");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // A temporary file left by a save cut short, empty and read-only, is
    // removed by the next save.
    {
        std::ofstream stale(path + ".tmp");
    }
    std::filesystem::permissions(path + ".tmp", std::filesystem::perms::owner_read);
    EXPECT_TRUE(RFILE_write_replacing(path.c_str(), write("after a kill")));
    EXPECT_EQ(ReadFile(path), "after a kill");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    ASSERT_TRUE(RFILE_write_replacing(path.c_str(), write("second, longer")));

    std::filesystem::create_directory(path + ".tmp");  // the temporary file cannot be made
    {
        LogCapture log;
        EXPECT_FALSE(RFILE_write_replacing(path.c_str(), write("third")));
        // Named by its name inside the preferences folder, as every line does.
        EXPECT_EQ(log.Count("\"Saved.Dat\" not replaced", "the temporary file cannot be created"), 1u);
        EXPECT_EQ(log.Count(mPrefPath), 0u);
        EXPECT_EQ(RFILE_last_failure.rfind("the temporary file cannot be created (", 0), 0u) << RFILE_last_failure;
    }
    std::filesystem::remove(path + ".tmp");
    EXPECT_EQ(ReadFile(path), "second, longer");

    const std::string folder = mPrefPath + "Folder";  // a folder in the way: the rename fails
    std::filesystem::create_directories(folder + "/inside");
    {
        LogCapture log;
        EXPECT_FALSE(RFILE_write_replacing(folder.c_str(), write("text")));
        EXPECT_EQ(log.Count("\"Folder\" not replaced", "cannot be renamed"), 1u);
        EXPECT_EQ(log.Count(mPrefPath), 0u);
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(std::filesystem::exists(folder + ".tmp"));

    std::filesystem::create_directory("data");
    EXPECT_TRUE(RFILE_write_replacing("Data\\Out.TXT", write("data"))) << "data paths are rewritten";
    EXPECT_EQ(ReadFile("data/out.txt"), "data");
    EXPECT_FALSE(RFILE_write_replacing("../out.txt", write("x")));
    EXPECT_FALSE(RFILE_write_replacing(nullptr, write("x")));
}

TEST(RFILENoHandle, EveryFunctionAnswersWithoutAHandle) {
    char buffer[4];
    EXPECT_EQ(RFILE_close(nullptr), -1);
    EXPECT_EQ(RFILE_read(buffer, 1, 4, nullptr), -1);
    EXPECT_EQ(RFILE_write(buffer, 1, 4, nullptr), 0);
    EXPECT_EQ(RFILE_seek(nullptr, 4, 0), 0);
    EXPECT_EQ(RFILE_tell(nullptr), 0);
    EXPECT_EQ(RFILE_size(nullptr), 0);
    EXPECT_TRUE(RFILE_eof(nullptr));
    int32_t value = 7;
    EXPECT_EQ(RFILE_scanf(nullptr, "%d", &value), 0);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(RFILE_open_from_file("does/not/exist", "rb"), nullptr);
}

TEST(RFILEStreams, WrappedStreamsAreNotClosedByTheHandle) {
    char text[] = "wrapped";
    SDL_RWops* stream = SDL_RWFromMem(text, sizeof text);
    RFILE_handle_t* handle = RFILE_open_from_rwops(stream);
    EXPECT_EQ(handle->owns, 0);
    EXPECT_EQ(RFILE_size(handle), 8);
    EXPECT_EQ(RFILE_close(handle), 0);
    EXPECT_EQ(SDL_RWsize(stream), 8);  // still open
    SDL_RWclose(stream);

    RFILE_handle_t* empty = RFILE_get_handle();
    EXPECT_EQ(empty->stream, nullptr);
    EXPECT_TRUE(RFILE_eof(empty));
    RFILE_release_handle(empty);
}

TEST(RFILECopy, StrncpyStStopsAfterTheZeroAndAddsNone) {
    char out[8];
    std::memset(out, 'x', sizeof out);
    strncpy_st(out, sizeof out, "ab\0cd", 5);
    EXPECT_EQ(std::string(out, 4), std::string("ab\0x", 4));
    std::memset(out, 'x', sizeof out);
    strncpy_st(out, 3, "abcdef", 6);
    EXPECT_EQ(std::string(out, 4), "abcx");
}

}  // namespace
