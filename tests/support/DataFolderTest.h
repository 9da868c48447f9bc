// Test fixture: a fresh working folder (TempFolderTest) whose files the
// engine's streams find through the empty search prefix; archives opened
// by a test are closed after it.
#pragma once

#include "engine/QLFile.h"
#include "TempFolder.h"

class DataFolderTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        QLFile::AddAlternatePath("");
    }
    void TearDown() override {
        QLFile::CloseAllArchives();
        QLFile::mvectorAlternatePath.clear();
        TempFolderTest::TearDown();
    }
};
