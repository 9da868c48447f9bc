// The key-binding table a profile stores, and its preset files.
#include "game/commands/KRKeyConfig.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ProfileWriter.h"
#include "SettingsRecordTestSupport.h"
#include "ui/input/QLKeyCodes.h"

namespace {

TEST_F(SettingsRecordsTest, KeyTableRoundTripsIn68Bytes) {
    KRKeyConfig keys;  // no preset file here: all zeros
    for (uint16_t slot = 0; slot < KRKeyConfig::kKeyCount; ++slot) EXPECT_EQ(keys[slot], 0);
    EXPECT_EQ(keys.muwPreset, 2);
    for (uint16_t slot = 0; slot < KRKeyConfig::kKeyCount; ++slot) keys[slot] = static_cast<uint16_t>(slot + 100);
    keys[9] = keys[4];
    keys.muwPreset = 3;
    const Bytes bytes = Write(keys);
    ASSERT_EQ(bytes.size(), 68u);
    EXPECT_EQ(keys.GetKeyIndex(104), 4);
    EXPECT_EQ(keys.GetKeyIndex(7), KRKeyConfig::kNoSlot);

    KRKeyConfig read;
    QLFile file;
    Open(file, bytes);
    ASSERT_TRUE(read.Serialize(file));
    EXPECT_EQ(read.mauwKeys, keys.mauwKeys);
    EXPECT_EQ(read.muwPreset, 3);
}

TEST_F(SettingsRecordsTest, KeyTableReaderTakesOtherCountsAndOldData) {
    // 40 codes: 31 kept, all 40 consumed before the marker.
    KeySetRecord many;
    many.codes.assign(40, 0);
    for (size_t i = 0; i < 40; ++i) many.codes[i] = static_cast<uint16_t>(i + 1);
    many.preset = 7;
    Bytes bytes;
    many.Append(bytes);
    KRKeyConfig keys;
    {
        QLFile file;
        Open(file, bytes);
        ASSERT_TRUE(keys.Serialize(file));
        EXPECT_EQ(keys[30], 31);
        EXPECT_EQ(keys.muwPreset, 7);
        EXPECT_EQ(file.Tell(), static_cast<int>(bytes.size()));
    }
    // 10 codes: the rest become 0.
    KeySetRecord few;
    few.codes.assign(10, 5);
    bytes.clear();
    few.Append(bytes);
    {
        QLFile file;
        Open(file, bytes);
        ASSERT_TRUE(keys.Serialize(file));
        EXPECT_EQ(keys[9], 5);
        EXPECT_EQ(keys[10], 0);
        EXPECT_EQ(keys[30], 0);
    }
    // No marker: the following record stays unread, preset id 0.
    KeySetRecord old;
    old.marker = false;
    old.codes.assign(31, 2);
    bytes.clear();
    old.Append(bytes);
    AppendU16(bytes, 0x1234);
    AppendU16(bytes, 0x5678);
    {
        QLFile file;
        Open(file, bytes);
        ASSERT_TRUE(keys.Serialize(file));
        EXPECT_EQ(keys.muwPreset, 0);
        EXPECT_EQ(file.Tell(), 64);
    }
}

TEST_F(SettingsRecordsTest, StoredKeyCodesPastTheKeyStateAreRefused) {
    KeySetRecord record;
    record.codes.assign(31, 30);
    record.codes[3] = 256;
    record.codes[4] = 0xFFFF;
    Bytes bytes;
    record.Append(bytes);
    KRKeyConfig keys;
    QLFile file;
    Open(file, bytes);
    ASSERT_TRUE(keys.Serialize(file));
    EXPECT_EQ(keys[2], 30);
    EXPECT_EQ(keys[3], 0);
    EXPECT_EQ(keys[4], 0);
    EXPECT_EQ(keys[5], 30);
}

TEST_F(SettingsRecordsTest, PresetsLoadFromTheirFilesWithTheirOwnId) {
    Bytes one, two;
    KeySetRecord::Preset(0).Append(one);
    KeySetRecord::Preset(1).Append(two);
    ASSERT_TRUE(WriteFileBytes("data/configuration/keyset1.cfg", one));
    ASSERT_TRUE(WriteFileBytes("data/configuration/keyset2.cfg", two));
    KRKeyConfig first;
    EXPECT_EQ(first[0], KeySetRecord::Preset(0).codes[0]);
    EXPECT_EQ(first.muwPreset, 2);
    KRKeyConfig second(1);
    EXPECT_EQ(second[0], KeySetRecord::Preset(1).codes[0]);
    EXPECT_EQ(second.muwPreset, 3);
    second.SetToPreset(5);  // no such preset: codes kept, id still set
    EXPECT_EQ(second[0], KeySetRecord::Preset(1).codes[0]);
    EXPECT_EQ(second.muwPreset, 7);
}

// A shared code would make one key work two slots; the arrows and the
// screenshot key are the translator's own.
TEST(KeyPresets, BindEveryKeyOnceWithTheMenuAndZoomWhereTheGameReadsThem) {
    for (int which : {0, 1}) {
        SCOPED_TRACE(which);
        const std::vector<uint16_t> codes = KeySetRecord::Preset(which).codes;
        ASSERT_EQ(codes.size(), 31u);
        EXPECT_EQ(codes[26], kKeyEscape);
        EXPECT_TRUE(codes[24] == kKeyPadPlus || codes[24] == kKeyEquals);
        EXPECT_TRUE(codes[25] == kKeyPadMinus || codes[25] == kKeyMinus);
        std::set<uint16_t> seen;
        for (uint16_t code : codes) {
            EXPECT_NE(code, 0);
            EXPECT_TRUE(seen.insert(code).second) << code;
            for (uint16_t fixed : {kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeyPrintScreen}) EXPECT_NE(code, fixed);
        }
    }
}

}  // namespace
