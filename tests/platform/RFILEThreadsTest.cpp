// The file layer on two threads at once: each call rewrites its path into
// storage of its own, each thread keeps its own last failure, and the log
// capture keeps every thread's lines. scripts/tsan runs this program.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "TempFolder.h"
#include "platform/RFILE.h"

namespace {

// SDL is started before the second thread, as in the game: SDL_Init makes
// the lock SDL's log takes, which otherwise the first line logged makes,
// unguarded, on whichever thread logs it.
class RFILEThreadsTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_Quit();
        TempFolderTest::TearDown();
    }
};

constexpr int kRounds = 50;

std::string ReadWhole(const std::string& path) {
    RFILE_handle_t* handle = RFILE_open_from_file(path.c_str(), "rb");
    if (handle == nullptr) return "(cannot open " + path + ")";
    std::string text(static_cast<size_t>(RFILE_size(handle)), '\0');
    const int read = RFILE_read(text.data(), 1, static_cast<int>(text.size()), handle);
    RFILE_close(handle);
    return read == static_cast<int>(text.size()) ? text : "(short read of " + path + ")";
}

std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool WriteText(RFILE_handle_t* handle, const std::string& text) {
    return RFILE_write(text.data(), 1, static_cast<int>(text.size()), handle) == static_cast<int>(text.size());
}

// Each thread opens, stamps, replaces, renames and deletes files of its own
// and fails a replacing write of its own; what went wrong is gathered per
// thread and checked after both are joined.
TEST_F(RFILEThreadsTest, TwoThreadsEachReachTheirOwnFiles) {
    const std::string names[2] = {"First", "Second"};
    for (const std::string& name : names) {
        WriteFile("data/" + LowerCase(name) + "/level.krd", "level of " + name);
        // A folder in the way: the replacing write fails at its rename,
        // after its opens have gone well (a failed open leaves SDL's error
        // text for the thread, which SDL never frees for threads it did not
        // start).
        std::filesystem::create_directories(mPrefPath + name + "/Blocked.dat/inside");
    }
    LogCapture log;
    std::latch start(2);
    std::vector<std::string> problems[2];
    auto work = [&](int t) {
        const std::string& name = names[t];
        const std::string level = "Data\\" + name + "\\Level.KRD";
        const std::string saved = mPrefPath + name + "\\Saved.Dat";
        const std::string moved = mPrefPath + name + "\\Moved.Dat";
        const std::string blocked = mPrefPath + name + "/Blocked.dat";
        auto check = [&](bool ok, const std::string& what, int round) {
            if (!ok) problems[t].push_back(name + ", round " + std::to_string(round) + ": " + what);
        };
        start.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round) {
            const std::string text = name + " " + std::to_string(round);
            const std::string read = ReadWhole(level);
            check(read == "level of " + name, "reads " + read, round);
            RFILE_stamp_t stamp;
            check(RFILE_stamp(level.c_str(), stamp) == 1 && stamp.size == static_cast<int64_t>(name.size() + 9),
                  "stamp", round);
            check(RFILE_write_replacing(saved.c_str(), [&](RFILE_handle_t* file) { return WriteText(file, text); }),
                  "replacing write", round);
            check(RFILE_last_failure.empty(), "failure after a good write: " + RFILE_last_failure, round);
            check(RFILE_rename(saved.c_str(), moved.c_str()), "rename", round);
            const std::string readMoved = ReadWhole(moved);
            check(readMoved == text, "moved file holds " + readMoved, round);
            check(RFILE_delete(moved.c_str()), "delete", round);
            check(!RFILE_write_replacing(blocked.c_str(), [&](RFILE_handle_t* file) { return WriteText(file, text); }),
                  "blocked write succeeded", round);
            check(RFILE_last_failure.rfind("the temporary file cannot be renamed (", 0) == 0,
                  "failure after a blocked write: " + RFILE_last_failure, round);
        }
    };
    {
        std::thread second(work, 1);
        work(0);
        second.join();
    }
    for (const auto& list : problems) {
        EXPECT_TRUE(list.empty()) << list.size() << " problems, the first: " << list.front();
    }
    for (const std::string& name : names) {
        EXPECT_EQ(log.Count(name + "/Blocked.dat", "the temporary file cannot be renamed"), size_t{kRounds}) << name;
        EXPECT_FALSE(std::filesystem::exists(mPrefPath + name + "/Saved.Dat")) << name;
        EXPECT_FALSE(std::filesystem::exists(mPrefPath + name + "/Blocked.dat.tmp")) << name;
    }
}

}  // namespace
