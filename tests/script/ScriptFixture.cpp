/*
 * Sets up and takes down the state that script machines share between tests, and turns assembly
 * text into loadable scripts. Load goes through WriteScript and Assemble, then hands the bare name
 * to the machine's static Initialize.
 */
#include "ScriptFixture.h"

#include "engine/QLFile.h"
#include "script/QLSimpleVirtualMachine.h"
#include "ScbAssembler.h"
#include "script/VMHandleRegistry.h"

void ScriptFixture::SetUp() {
    DataFolderTest::SetUp();
    SDL_LogGetOutputFunction(&mPreviousOutput, &mpPreviousData);
    SDL_LogSetOutputFunction(&ScriptFixture::Capture, this);
    mlInstructionLimit = VMCore::mslMaxInstructionsPerCall;
}

void ScriptFixture::TearDown() {
    // The loaded classes are static, so they would reach the next test if they were not released
    // here.
    QLSimpleVirtualMachine::Destroy();
    VMHandleRegistry::Clear();
    VMCore::mslMaxInstructionsPerCall = mlInstructionLimit;
    // SDL holds a pointer to this fixture until the old output function is back.
    SDL_LogSetOutputFunction(mPreviousOutput, mpPreviousData);
    DataFolderTest::TearDown();
}

void ScriptFixture::Capture(void* fixture, int, SDL_LogPriority, const char* message) {
    static_cast<ScriptFixture*>(fixture)->mLog.emplace_back(message);
}

ScbWriter ScriptFixture::Assemble(const std::string& source) {
    ScbWriter writer;
    std::string error;
    EXPECT_TRUE(ScbAssembler::Assemble(source, writer, &error)) << error;
    return writer;
}

void ScriptFixture::WriteScript(const std::string& name, const std::string& source) {
    std::string error;
    EXPECT_TRUE(Assemble(source).WriteTo(name + ".scb", &error)) << error;
}

bool ScriptFixture::Load(const std::string& source, const std::string& name) {
    WriteScript(name, source);
    return QLSimpleVirtualMachine::Initialize(name);
}

bool ScriptFixture::Logged(const std::string& text) const {
    for (const std::string& line : mLog)
        if (line.find(text) != std::string::npos) return true;
    return false;
}
