// The psychology compendium and its profiles: the record as laid out by
// hand, the lookups, and what a missing, empty or damaged file gives.
#include "game/characters/KRPsychoanalyst.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CatalogWriter.h"
#include "DataFolderTest.h"
#include "LittleEndianWriter.h"
#include "LogCapture.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/characters/KRCharacterProfile.h"

namespace {

// One profile record written field by field at the offsets of the file
// format: ID, 16 unread bytes, properties 0-6, speech ID, weapon ID,
// hobbies 0-7.
Bytes HandRecord() {
    // The field sizes add up to 4 + 16 + 7 + 2 + 4 + 8 = 41 bytes, and the offset beside a write
    // is the sum of the sizes before it, so a write added or moved here shifts the fields after
    // it. Property and hobby values count upward from 60 and 90, so a read from the wrong byte
    // shows in the value.
    LittleEndianWriter w;
    w.U32(0xFFFFFFFC);                               // 0: -4
    for (int i = 0; i < 16; ++i) w.U8(0xEE);         // 4
    for (uint8_t p = 0; p < 7; ++p) w.U8(60 + p);    // 20
    w.U16(0x0203);                                   // 27
    w.I32(-9);                                       // 29
    for (uint8_t h = 0; h < 8; ++h) w.U8(90 + h);    // 33
    return w.bytes();
}

// Checks the bytes twice over: CharacterRecord must produce the same 41 bytes as the hand-written
// record, and the profile must read them back. The first comparison matters to the rest of the
// file, whose compendiums are built from CharacterRecord.
TEST(KRCharacterProfileTest, TheRecordIsReadFieldByFieldAtItsOffsets) {
    const Bytes bytes = HandRecord();
    ASSERT_EQ(bytes.size(), 41u);
    ASSERT_EQ(bytes.size(), KRCharacterProfile::kRecordSize);

    CharacterRecord written;
    written.id = 0xFFFFFFFC;
    // The name fills the 16 bytes the profile does not read; it has to be 0xEE throughout or the
    // byte comparison below fails.
    written.name = std::string(16, '\xEE');
    written.properties = {60, 61, 62, 63, 64, 65, 66};
    written.speech = 0x0203;
    written.weapon = -9;
    written.hobbies = {90, 91, 92, 93, 94, 95, 96, 97};
    Bytes authored;
    written.Append(authored);
    EXPECT_EQ(authored, bytes) << "the writer lays the record out as the table does";

    QLRecordReader reader(bytes.data(), bytes.size(), "Characters.dat", "profile");
    KRCharacterProfile profile;
    // The defaults are checked before the read. They differ from the record's -9 and 66, so the
    // checks after the read cannot pass on a field that was left alone.
    EXPECT_EQ(profile.mlWeaponID, -1) << "constructed";
    EXPECT_EQ(profile[KRcharacterPropertyShootingSkill], 0);
    ASSERT_TRUE(profile.LoadStateFromFile(reader));
    // All 41 bytes count as consumed, the 16 unread ones included, which leaves the reader at the
    // start of whatever record follows.
    EXPECT_EQ(reader.Consumed(), 41u);
    EXPECT_EQ(profile.mulID, 0xFFFFFFFCu);
    EXPECT_EQ(profile.muwSpeechID, 0x0203);
    EXPECT_EQ(profile.mlWeaponID, -9);
    EXPECT_EQ(profile[KRcharacterPropertyEnergy], 60);
    EXPECT_EQ(profile[KRcharacterPropertyShootingSkill], 66);
    EXPECT_EQ(profile[KRcharacterHobby0], 90);
    EXPECT_EQ(profile[KRcharacterHobby7], 97);
}

class KRPsychoanalystTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // The options are global, so they are saved before the folder changes and put back in
        // TearDown ahead of the base class; otherwise the folder would carry over into later
        // tests.
        mSaved = gGlobalOptions;
        gGlobalOptions.mstrConfigurationFolder = "Data\\Configuration";
    }
    void TearDown() override {
        gGlobalOptions = mSaved;
        DataFolderTest::TearDown();
    }
    static CharacterRecord Profile(int32_t id, int32_t weapon) {
        CharacterRecord r;
        r.id = static_cast<uint32_t>(id);
        r.weapon = weapon;
        // Values run from 1 in index order, so the property at index 5 is 6 and the one at index 6
        // is 7.
        r.properties = {1, 2, 3, 4, 5, 6, 7};
        r.hobbies = {8, 9, 10, 11, 12, 13, 14, 15};
        return r;
    }
    void PutCompendium(const Bytes& bytes) {
        WriteFile("data/configuration/characters.dat", std::string(bytes.begin(), bytes.end()));
    }
    Bytes Compendium(const std::vector<CharacterRecord>& profiles) {
        CatalogFile file;
        file.kind = CatalogFile::kCharacters;
        file.characters = profiles;
        return file.Build();
    }

    KRglobalOptions mSaved;
    LogCapture mLog;
    // Constructed before SetUp runs, so the folder has to be right by the time of a load, not at
    // construction. It follows mLog, which therefore already exists when the compendium is built.
    KRPsychoanalyst mCompendium;
};

// Two profiles share ID -4, with weapons 3 and 8. Both are kept, giving a count of 3, and the
// lookup answers with the one that comes first in the file.
TEST_F(KRPsychoanalystTest, TheFirstProfileOfAnIDIsFound) {
    PutCompendium(Compendium({Profile(-4, 3), Profile(-2, 1), Profile(-4, 8)}));
    EXPECT_EQ(KRPsychoanalyst::mpTheOnlyPsychoanalistInTown, &mCompendium);
    ASSERT_TRUE(mCompendium.LoadCompendiumOfPsychologyFromFile());
    EXPECT_EQ(mCompendium.GetNumberOfProfiles(), 3);
    KRCharacterProfile* pellam = mCompendium.GetCharacterFromCompendium(static_cast<uint32_t>(-4));
    ASSERT_NE(pellam, nullptr);
    EXPECT_EQ(pellam->mlWeaponID, 3);
    EXPECT_EQ((*pellam)[KRcharacterPropertyAggressiveness], 6);
    // The streamed message is evaluated on failure alone, so front() is not called on an empty
    // list when nothing was logged.
    EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front();

    EXPECT_EQ(mCompendium.GetCharacterFromCompendium(static_cast<uint32_t>(-7)), nullptr);
    EXPECT_EQ(mLog.Count("Character could not be found in catalog."), 1u);
}

TEST_F(KRPsychoanalystTest, AnEmptyOrMissingFile) {
    PutCompendium(Compendium({}));
    EXPECT_TRUE(mCompendium.LoadCompendiumOfPsychologyFromFile()) << "count 0";
    EXPECT_EQ(mCompendium.GetNumberOfProfiles(), 0);
    EXPECT_EQ(mLog.Size(), 0u);

    // One profile is loaded first so that the 0 after the failed load shows the old contents were
    // dropped.
    PutCompendium(Compendium({Profile(-2, 1)}));
    ASSERT_TRUE(mCompendium.LoadCompendiumOfPsychologyFromFile());
    ASSERT_EQ(mCompendium.GetNumberOfProfiles(), 1);
    std::filesystem::remove("data/configuration/characters.dat");
    EXPECT_FALSE(mCompendium.LoadCompendiumOfPsychologyFromFile());
    EXPECT_EQ(mCompendium.GetNumberOfProfiles(), 0) << "the last load's profiles are gone";
    EXPECT_EQ(mLog.Count("Unable to locate character profile file", "Characters.dat"), 1u);
}

TEST_F(KRPsychoanalystTest, DamagedFilesAreReportedAndReadAsFarAsTheyGo) {
    const Bytes whole = Compendium({Profile(-2, 1), Profile(-3, 2)});
    Bytes large = whole;
    large[2] = large[3] = 0xFF;
    Bytes version = whole;
    version[0] = 5;
    // A file that ends inside the header fails with no profiles. One that ends inside a record
    // still loads, and the incomplete record counts: the oversized count reads records 0 and 1,
    // runs out of bytes at record 2 and stops there with 3 profiles. A wrong version is reported,
    // yet both records are read.
    struct Case {
        const char* what;
        Bytes bytes;
        bool loaded;
        int profiles;
        const char* report;
    } cases[] = {
        {"cut in the version", Bytes(whole.begin(), whole.begin() + 1), false, 0, "Characters.dat"},
        {"cut in the count", Bytes(whole.begin(), whole.begin() + 2), false, 0, "Characters.dat"},
        {"cut in the last record", Bytes(whole.begin(), whole.end() - 5), true, 2, "profile 1"},
        {"a count far beyond the bytes", large, true, 3, "profile 2"},
        {"version 5", version, true, 2,
         "Characters.dat, header, offset 2: Version Check Failed on character profiles (file version 5, expected "
         "version 4)."},
    };
    for (const Case& c : cases) {
        PutCompendium(c.bytes);
        mLog.Clear();
        EXPECT_EQ(mCompendium.LoadCompendiumOfPsychologyFromFile(), c.loaded) << c.what;
        EXPECT_EQ(mCompendium.GetNumberOfProfiles(), c.profiles) << c.what;
        EXPECT_EQ(mLog.Count(c.report), 1u) << c.what << ": " << testing::PrintToString(mLog.Lines());
    }

    // Cut inside the weapon ID: what came before is kept, the rest default.
    PutCompendium(Bytes(whole.begin(), whole.end() - 10));
    // Ten bytes less leave 31 of the last record's 41. The weapon ID starts at 29 and needs 4
    // bytes but has 2, so it stays -1; the properties at 20 to 26 are whole, and the hobbies from
    // 33 on are missing.
    mCompendium.LoadCompendiumOfPsychologyFromFile();
    KRCharacterProfile* cut = mCompendium.GetCharacterFromCompendium(static_cast<uint32_t>(-3));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ((*cut)[KRcharacterPropertyShootingSkill], 7);
    EXPECT_EQ(cut->mlWeaponID, -1);
    EXPECT_EQ((*cut)[KRcharacterHobby0], 0);
}

}  // namespace
