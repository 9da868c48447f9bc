// Test fixture for script machines: a fresh working folder searched with
// the empty prefix, the error log captured, and compiled scripts authored
// from assembly text.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "ScbWriter.h"
#include "DataFolderTest.h"

class ScriptFixture : public DataFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Assembles source into name + ".scb" (fails the test on a bad source).
    ScbWriter Assemble(const std::string& source);
    void WriteScript(const std::string& name, const std::string& source);
    // Writes and loads the script as the level's one compiled file.
    bool Load(const std::string& source, const std::string& name = "level");

    bool Logged(const std::string& text) const;
    void ClearLog() { mLog.clear(); }

    std::vector<std::string> mLog;

private:
    static void Capture(void* fixture, int category, SDL_LogPriority priority, const char* message);
    SDL_LogOutputFunction mPreviousOutput = nullptr;
    void* mpPreviousData = nullptr;
    int32_t mlInstructionLimit = 0;
};
