/*
 * Gives each test a folder of its own as the working folder, so relative paths passed to WriteFile
 * and ReadFile land inside it. TearDown goes back, deletes the folder and clears the preferences
 * path.
 */
#include "TempFolder.h"

#include <fstream>
#include <iterator>
#include <random>

#include "platform/zarsdlfw.h"

void TempFolderTest::SetUp() {
    namespace fs = std::filesystem;
    mPrevious = fs::current_path();
    std::random_device seed;
    mRoot = fs::temp_directory_path() / ("vardello-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
    fs::create_directories(mRoot / "Prefs");
    fs::current_path(mRoot);
    mPrefPath = (mRoot / "Prefs").string() + "/";
    zarsdlfw_pref_path = mPrefPath;
}

void TempFolderTest::TearDown() {
    namespace fs = std::filesystem;
    // Leaves the folder before it is removed, so the process never stands in a deleted one.
    fs::current_path(mPrevious);
    std::error_code ec;
    fs::remove_all(mRoot, ec);
    zarsdlfw_pref_path.clear();
}

void TempFolderTest::WriteFile(const std::string& path, const std::string& contents) {
    std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out << contents;
}

std::string TempFolderTest::ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
