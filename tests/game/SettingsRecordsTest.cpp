// The three settings records a profile stores: sound, graphics and keys.
#include <gtest/gtest.h>

#include <cstring>

#include "DataFolderTest.h"
#include "game/level/KRGraphicConfig.h"
#include "game/commands/KRKeyConfig.h"
#include "game/sound/KRSoundConfig.h"
#include "ProfileWriter.h"
#include "engine/QLFile.h"

namespace {
// Checks the byte layout of the sound, graphics and key records, and how their readers treat
// short, odd or older data. A record goes out through Write, which returns the bytes its Serialize
// stored, and comes in through Open, which turns chosen bytes into a stream for the same
// Serialize. The open mode of the file decides the direction, so one method serves both. Expected
// bytes are spelled out by hand or built with KeySetRecord, so a matching mistake in reading and
// writing would still show.
class SettingsRecordsTest : public DataFolderTest {
protected:
    template <class Record>
    Bytes Write(Record& record) {
        {
            QLFile file;
            // EXPECT rather than ASSERT, because a fatal assertion can only return from a void
            // function and this one returns bytes. The file object goes out of scope before the
            // bytes are read back.
            EXPECT_EQ(file.Open(mPrefPath + "record", QLFile::kWriteNew), 0);
            EXPECT_TRUE(record.Serialize(file));
        }
        Bytes bytes;
        EXPECT_TRUE(ReadFileBytes(mPrefPath + "record", bytes));
        return bytes;
    }
    // Opens `bytes` for reading as a stream.
    void Open(QLFile& file, const Bytes& bytes) {
        // A failed ASSERT leaves only this helper; the calling test goes on to its own check of
        // Serialize.
        ASSERT_TRUE(WriteFileBytes(mPrefPath + "input", bytes));
        ASSERT_EQ(file.Open(mPrefPath + "input", QLFile::kRead), 0);
    }
};

// Gives the bit patterns of two floats, width before height, as the graphics record stores them.
// Copying the bits keeps the value exact, where a cast to an integer would convert it.
Bytes FloatBytes(float a, float b) {
    Bytes out;
    uint32_t bits;
    std::memcpy(&bits, &a, 4);
    AppendU32(out, bits);
    std::memcpy(&bits, &b, 4);
    AppendU32(out, bits);
    return out;
}

TEST_F(SettingsRecordsTest, SoundRecordStoresVolumesInItsOwnOrder) {
    KRSoundConfig sound;
    uint16_t speech, effects, dialogue, music;
    sound.GetVolume(speech, effects, dialogue, music);
    // Five defaults adding up to 45 fit nine each; the speech check at the end of this test relies
    // on that 9.
    EXPECT_EQ(speech + effects + dialogue + music + sound.GetAmountOfSpeaking(), 45);

    sound.SetVolume(1, 2, 3, 4);
    // Two flag bytes come first, then 16-bit values, low byte first: dialogue 3, speech 1, effects
    // 2, music 4. The closing 9 is the amount of speaking, which SetVolume leaves alone.
    EXPECT_EQ(Write(sound), (Bytes{0, 0, 3, 0, 1, 0, 2, 0, 4, 0, 9, 0}));

    KRSoundConfig read;
    QLFile file;
    // The second flag is 7 to show that the byte is kept as it is and not reduced to 0 or 1.
    Open(file, Bytes{1, 7, 3, 0, 1, 0, 2, 0, 4, 0, 5, 0});
    ASSERT_TRUE(read.Serialize(file));
    read.GetVolume(speech, effects, dialogue, music);
    EXPECT_EQ((std::array<int, 7>{speech, effects, dialogue, music, read.GetAmountOfSpeaking(), read.mubFirstFlag,
                                  read.mubSecondFlag}),
              (std::array<int, 7>{1, 2, 3, 4, 5, 1, 7}));

    // Cut short: false, the fields read so far keep their values.
    KRSoundConfig cut;
    QLFile shortFile;
    // Dialogue is whole (4, 0) but speech has just one of its two bytes, so it must keep its
    // default.
    Open(shortFile, Bytes{0, 0, 4, 0, 1});
    EXPECT_FALSE(cut.Serialize(shortFile));
    EXPECT_EQ(cut.muwDialogueVolume, 4);
    EXPECT_EQ(cut.muwSpeechVolume, 9);
}

TEST_F(SettingsRecordsTest, GraphicRecordDefaultBytesSwapTheLastTwoOptions) {
    KRGraphicConfig graphic;
    Bytes expected{1, 1, 1, 0};
    const Bytes floats = FloatBytes(1024.0f, 640.0f);
    expected.insert(expected.end(), floats.begin(), floats.end());
    EXPECT_EQ(Write(graphic), expected);
    // The offsets equal half of what the resolution has beyond 640 by 480: (1024 - 640) / 2 = 192
    // and (640 - 480) / 2 = 80.
    EXPECT_EQ(graphic.mvectorOffset.x, 192.0f);
    EXPECT_EQ(graphic.mvectorOffset.y, 80.0f);
}

TEST_F(SettingsRecordsTest, GraphicRecordKeepsOnlyKnownResolutions) {
    struct Case {
        float width, height, readWidth, readHeight, offsetY;
    } cases[] = {
        {1024, 600, 1024, 640, 80}, {1280, 768, 1024, 640, 80}, {1024, 768, 1024, 768, 144},
        {1024, 576, 1024, 576, 48}, {1024, 640, 1024, 640, 80},
    };
    for (const Case& c : cases) {
        // Alternating values tell the third option from the fourth: read in the wrong order, the
        // view cone would come out false and the titbit option true.
        Bytes bytes{0, 1, 0, 1};
        const Bytes floats = FloatBytes(c.width, c.height);
        bytes.insert(bytes.end(), floats.begin(), floats.end());
        KRGraphicConfig graphic;
        QLFile file;
        Open(file, bytes);
        EXPECT_TRUE(graphic.Serialize(file));
        // An unlisted pair such as 1024x600 falls back to 1024x640 as a whole and still counts as
        // a successful read.
        EXPECT_EQ(graphic.mvectorResolution.x, c.readWidth) << c.width << "x" << c.height;
        EXPECT_EQ(graphic.mvectorResolution.y, c.readHeight) << c.width << "x" << c.height;
        EXPECT_EQ(graphic.mvectorOffset.x, 192.0f);
        EXPECT_EQ(graphic.mvectorOffset.y, c.offsetY);
        EXPECT_FALSE(graphic.mbEffectsOption);
        EXPECT_TRUE(graphic.mbViewConeOption);  // stored fourth
        EXPECT_FALSE(graphic.mbTitbitOption);
    }
    // Options cut short: false, resolution untouched.
    KRGraphicConfig graphic;
    QLFile file;
    Open(file, Bytes{0, 0});
    EXPECT_FALSE(graphic.Serialize(file));
    EXPECT_FALSE(graphic.mbAlphaKeyingOption);
    EXPECT_EQ(graphic.mvectorResolution.y, 640.0f);
}

TEST_F(SettingsRecordsTest, KeyTableRoundTripsIn68Bytes) {
    KRKeyConfig keys;  // no preset file here: all zeros
    for (uint16_t slot = 0; slot < KRKeyConfig::kKeyCount; ++slot) EXPECT_EQ(keys[slot], 0);
    EXPECT_EQ(keys.muwPreset, 2);
    for (uint16_t slot = 0; slot < KRKeyConfig::kKeyCount; ++slot) keys[slot] = static_cast<uint16_t>(slot + 100);
    // Slots 4 and 9 now share code 104, and the lookup below must answer with the lower slot. Code
    // 7 is in no slot, as the table holds 100 to 130.
    keys[9] = keys[4];
    keys.muwPreset = 3;
    const Bytes bytes = Write(keys);
    // 31 codes take 62 bytes and their count 2; the marker and preset id add the last 4.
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
        // Had the reader stopped at the 31st code, it would have taken the surplus codes for the
        // marker and lost the preset id.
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
        // The same keys object still held 11 and 31 in slots 10 and 30 from the first read, so
        // zeros here prove that the reader clears what a short record leaves out.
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
        // 2 bytes of count and 31 codes of 2 bytes end at 64, where the next record must find its
        // own first bytes.
        EXPECT_EQ(file.Tell(), 64);
    }
}

TEST_F(SettingsRecordsTest, StoredKeyCodesPastTheKeyStateAreRefused) {
    KeySetRecord record;
    record.codes.assign(31, 30);
    // Each refused code becomes 0 by itself: the read succeeds and the neighbouring slots keep
    // their 30.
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
    // The id is the preset's index plus 2, so index 0 gives 2, index 1 gives 3 and index 5 gives
    // 7.
    EXPECT_EQ(first.muwPreset, 2);
    KRKeyConfig second(1);
    EXPECT_EQ(second[0], KeySetRecord::Preset(1).codes[0]);
    EXPECT_EQ(second.muwPreset, 3);
    second.SetToPreset(5);  // no such preset: codes kept, id still set
    EXPECT_EQ(second[0], KeySetRecord::Preset(1).codes[0]);
    EXPECT_EQ(second.muwPreset, 7);
}
}  // namespace
