// Test fixture: a fresh working folder for each test, with a preferences
// folder inside it, both removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file below the working folder (or an absolute path).
    void WriteFile(const std::string& path, const std::string& contents);
    std::string ReadFile(const std::string& path);

    std::filesystem::path mRoot;
    std::filesystem::path mPrevious;
    std::string mPrefPath;  // absolute, ending in "/"
};
