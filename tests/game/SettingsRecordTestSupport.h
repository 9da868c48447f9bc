// The fixture of the settings records a profile stores (sound, graphics,
// keys): a record written to bytes, and bytes opened as a stream.
#pragma once

#include <gtest/gtest.h>

#include "DataFolderTest.h"
#include "FileBytes.h"
#include "engine/QLFile.h"

class SettingsRecordsTest : public DataFolderTest {
protected:
    template <class Record>
    Bytes Write(Record& record) {
        {
            QLFile file;
            EXPECT_EQ(file.Open(mPrefPath + "record", QLFile::kWriteNew), 0);
            EXPECT_TRUE(record.Serialize(file));
        }
        Bytes bytes;
        EXPECT_TRUE(ReadFileBytes(mPrefPath + "record", bytes));
        return bytes;
    }
    // Opens `bytes` for reading as a stream.
    void Open(QLFile& file, const Bytes& bytes) {
        ASSERT_TRUE(WriteFileBytes(mPrefPath + "input", bytes));
        ASSERT_EQ(file.Open(mPrefPath + "input", QLFile::kRead), 0);
    }
};
