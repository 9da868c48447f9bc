// The weapon catalogue and its firearms: the record as laid out by hand,
// the bullet damage by range band (with the shadow-zone doubling and the
// special values), the heat values, the catalogue file with its special
// slots, and what a damaged file gives.
#include "game/objects/KRArmsTrader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CatalogWriter.h"
#include "DataFolderTest.h"
#include "LittleEndianWriter.h"
#include "LogCapture.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/level/KREngine.h"
#include "game/objects/KRFirearm.h"
#include "platform/zarsdlfw.h"

namespace {

using Table = std::vector<uint16_t>;

// Empties the array before appending, so it ends up holding exactly the given values, whatever the
// firearm's constructor left there. Appending keeps the order, so entry 0 becomes distance band 0
// and entry 4 the far end of band 3.
void Fill(QLArray<uint16_t>& array, const Table& values) {
    array.Destroy();
    for (uint16_t v : values) array.InsertLast(v);
}

// A firearm of range 100 and point-blank 10 percent with these tables.
struct TestFirearm : KRFirearm {
    // The tables come in the order high, medium, low, while a file record stores low, high,
    // medium. A table shorter than five is passed on as it is; the copy test below depends on
    // that.
    TestFirearm(const Table& high, const Table& medium, const Table& low) {
        Fill(marrayHighDamages, high);
        Fill(marrayMediumDamages, medium);
        Fill(marrayLowDamages, low);
    }
    // With one table for high, medium and low there is nothing to choose between, so the two
    // random draws cannot change the result and exact damages can be expected without seeding.
    explicit TestFirearm(const Table& all) : TestFirearm(all, all, all) {}
};

// One firearm record written field by field at the offsets of the file
// format: ID, 16 unread bytes, range, point-blank percent, magazine,
// bullets, dispersion, maximum heat, heat increment, cooling, then five
// bands of low, high and medium bytes.
Bytes HandRecord() {
    // The bytes are written here without help from FirearmRecord, so reader and writer are both
    // held against an independent layout. The size adds up as 4 for the ID, 16 skipped, 16 for
    // eight two-byte fields and 15 damage bytes, 51 in all.
    LittleEndianWriter w;
    w.I32(-3);                                      // 0
    for (int i = 0; i < 16; ++i) w.U8(0xEE);        // 4
    w.U16(700);                                     // 20
    w.I16(6);                                       // 22
    w.U16(100);                                     // 24
    w.U16(3);                                       // 26
    w.I16(-4);                                      // 28
    w.U16(60);                                      // 30
    w.U16(7);                                       // 32
    w.U16(2);                                       // 34
    // Low, high and medium get values ten apart, so a swapped table shows at once: band 0 is 10,
    // 30, 20 and band 4 is 14, 34, 24.
    for (uint8_t b = 0; b < 5; ++b) w.U8(10 + b).U8(30 + b).U8(20 + b);  // 36
    return w.bytes();
}

TEST(KRFirearmTest, TheRecordIsReadFieldByFieldAtItsOffsets) {
    const Bytes bytes = HandRecord();
    ASSERT_EQ(bytes.size(), 51u);
    ASSERT_EQ(bytes.size(), KRFirearm::kRecordSize);

    FirearmRecord written;
    written.id = -3;
    written.name = std::string(16, '\xEE');
    written.range = 700;
    written.pointBlank = 6;
    written.magazine = 100;
    written.bullets = 3;
    written.dispersion = -4;
    written.maxHeat = 60;
    written.heatUp = 7;
    written.cooling = 2;
    for (uint8_t b = 0; b < 5; ++b) {
        written.low[b] = 10 + b;
        written.high[b] = 30 + b;
        written.medium[b] = 20 + b;
    }
    // The catalogue tests below build their files from FirearmRecord, so its output must match the
    // hand-written bytes before those tests mean anything.
    Bytes authored;
    written.Append(authored);
    EXPECT_EQ(authored, bytes) << "the writer lays the record out as the table does";

    QLRecordReader reader(bytes.data(), bytes.size(), "Weapons.dat", "firearm");
    KRFirearm firearm;
    ASSERT_TRUE(firearm.LoadStateFromFile(reader));
    EXPECT_EQ(reader.Consumed(), 51u);
    EXPECT_EQ(firearm.mlID, -3);
    EXPECT_EQ(firearm.mlRange, 700);
    EXPECT_EQ(firearm.mswMinRangePercent, 6);
    EXPECT_EQ(firearm.muwMagazineSize, 100);
    EXPECT_EQ(firearm.muwBulletsPerShot, 3);
    EXPECT_EQ(firearm.mswDispersion, -4);
    // The factor of five applies to the maximum and the increment only: 60 becomes 300 and 7
    // becomes 35. Cooling keeps its size and changes its sign, so 2 is returned as -2.
    EXPECT_EQ(firearm.GetMaxHeat(), 300) << "stored in fifths";
    EXPECT_EQ(firearm.GetHeatIncrement(), 35) << "stored in fifths";
    EXPECT_EQ(firearm.GetHeatDecrement(), -2) << "cooling as stored, negated";
    for (int b = 0; b < 5; ++b) {
        EXPECT_EQ(firearm.marrayLowDamages[b], 10 + b) << b;
        EXPECT_EQ(firearm.marrayHighDamages[b], 30 + b) << b;
        EXPECT_EQ(firearm.marrayMediumDamages[b], 20 + b) << b;
    }
    EXPECT_EQ(firearm.mbSpecialDamage, 0);
}

// The record ends after 22 bytes, just behind the range. Read as a signed 16-bit number 50000
// would become -15536, so the check on mlRange fails if the field is ever widened with its sign.
TEST(KRFirearmTest, ARangeAboveThirtyTwoThousandIsWidenedUnsigned) {
    LittleEndianWriter w;
    w.I32(9);
    for (int i = 0; i < 16; ++i) w.U8(0);
    w.U16(50000);
    QLRecordReader reader(w.bytes().data(), w.bytes().size(), "Weapons.dat", "firearm");
    LogCapture log;
    KRFirearm firearm;
    // A short record makes the load return false, yet fields read before the cut keep their new
    // values and later ones their defaults. DamagedFilesAreReportedAndReadAsFarAsTheyGo relies on
    // the same behaviour for whole catalogues.
    EXPECT_FALSE(firearm.LoadStateFromFile(reader)) << "cut after the range";
    EXPECT_EQ(firearm.mlRange, 50000);
    EXPECT_EQ(firearm.mswMinRangePercent, 10) << "the default stays";
    EXPECT_EQ(firearm.muwMagazineSize, 6);
}

class BulletDamageTest : public testing::Test {
protected:
    LogCapture mLog;  // the engine reports its missing start-up script
};

TEST_F(BulletDamageTest, DistancesAgainstTheRangeAndTheBands) {
    // Equal tables make the damage the interpolated value itself.
    const TestFirearm firearm({100, 150, 300, 400, 500});
    struct Case {
        uint32_t range, distance;
        uint16_t damage;
        const char* what;
    } cases[] = {
        {100, 100, 425, "at the range: band 3, f = 0.25"},
        {100, 101, 0, "one unit beyond the range"},
        {100, 9, KRFirearm::kPointBlankDamage, "below 10 percent"},
        {100, 10, 105, "band 0, c = 10, f = 0.10"},
        {100, 24, 112, "c = 24: a quarter of the way less one percent"},
        {100, 25, 150, "c = 25: exactly the next entry"},
        {100, 50, 300, "c = 50: band 2 starts at its entry"},
        {100, 74, 324, "c = 74: band 2"},
        {200, 150, 400, "c = 75: band 3"},
        {0, 1, 0, "range 0 beyond"},
        {0, 0, 1, "range 0 at distance 0: the least damage"},
    };
    for (const Case& c : cases) EXPECT_EQ(firearm.CalculateRandomBulletDamage(c.range, c.distance), c.damage) << c.what;
}

// The engine is never handed to the firearm, so the calculation finds the flag by itself. Doubling
// comes before both limits: 51 counts as 102 and falls outside the range, while 4 counts as 8 and
// is still point-blank. Clearing the flag brings 50 back to 300, so it is read anew at every call.
TEST_F(BulletDamageTest, TheShadowZoneFlagDoublesEveryDistance) {
    const TestFirearm firearm({100, 150, 300, 400, 500});
    KREngine engine;
    engine.mbNight = 1;
    EXPECT_EQ(firearm.CalculateRandomBulletDamage(100, 50), 425) << "50 counts as 100";
    EXPECT_EQ(firearm.CalculateRandomBulletDamage(100, 51), 0);
    EXPECT_EQ(firearm.CalculateRandomBulletDamage(100, 4), KRFirearm::kPointBlankDamage);
    EXPECT_EQ(firearm.CalculateRandomBulletDamage(100, 5), 105) << "5 counts as 10";
    engine.mbNight = 0;
    EXPECT_EQ(firearm.CalculateRandomBulletDamage(100, 50), 300);
}

// Inside the range the damage is at least 1, which leaves 0 to mean out of range. The special flag
// is tested before distance matters: at range 100 it still hits at 101 and 100000, and it replaces
// the point-blank value at 0 and 5.
TEST_F(BulletDamageTest, AZeroValueBecomesOneAndTheSpecialFlagAlwaysHits) {
    TestFirearm zero({0, 0, 0, 0, 0});
    EXPECT_EQ(zero.CalculateRandomBulletDamage(100, 60), 1);
    zero.mbSpecialDamage = 1;
    for (uint32_t distance : {0u, 5u, 60u, 100u, 101u, 100000u})
        EXPECT_EQ(zero.CalculateRandomBulletDamage(100, distance), KRFirearm::kSpecialDamage) << distance;
    KRFirearm empty;
    EXPECT_EQ(empty.CalculateRandomBulletDamage(100, 60), 1) << "a firearm without tables reads them as zeros";
}

// Between the three values the damage follows the two draws, in order:
// the first picks the side of the medium value, the second the place on it.
TEST_F(BulletDamageTest, TwoDrawsPlaceTheDamageBetweenTheTables) {
    // Flat tables take the distance out of the result, and 20 lies beyond the 10 percent
    // point-blank limit, so only the draws decide.
    const TestFirearm firearm({200, 200, 200, 200, 200}, {100, 100, 100, 100, 100}, {50, 50, 50, 50, 50});
    for (unsigned seed : {1u, 2u, 7u, 99u, 2024u}) {
        std::srand(seed);
        // The low eight bits of a draw are scaled to 0 to 1 with both ends included. The order of
        // the two draws matters, because the same seed is replayed for the firearm below.
        const double r1 = (vardrand() & 255) / 255.0;
        const double r2 = (vardrand() & 255) / 255.0;
        // One draw more than the calculation uses. After reseeding and one call, the next draw
        // must equal this value, which fails if the firearm takes fewer or more than two.
        const int third = vardrand();
        // The first draw runs from low to high, 50 to 200, and a value above the medium one picks
        // the low side. r1 = 0.5 gives 125, so the damage lies from 50 to 100; r1 = 0.2 gives 80,
        // so it lies from 100 to 200. The cast cuts fractions first, so 100.6 still counts as 100.
        const bool low = static_cast<int>(50 + 150 * r1) > 100;
        const int expected = low ? static_cast<int>(50 + r2 * 50) : static_cast<int>(100 + r2 * 100);
        std::srand(seed);
        EXPECT_EQ(firearm.CalculateRandomBulletDamage(100, 20), expected) << seed;
        EXPECT_EQ(vardrand(), third) << "exactly two draws";
    }
}

TEST(KRFirearmTest, HeatCopyAndTheTextFormOfTheTables) {
    TestFirearm source({9, 8, 7, 6, 5}, {4, 4, 4, 4, 4}, {1, 1});
    source.mlID = 12;
    source.mlRange = 640;
    source.mswDispersion = 2;
    // Both this and the special flag are set to something other than zero, so that the zeros found
    // in the copy prove that assignment leaves them out.
    source.muwHeatIncrement = 50;
    source.mbSpecialDamage = 1;
    KRFirearm copy;
    copy = source;
    EXPECT_EQ(copy.mlID, 12);
    EXPECT_EQ(copy.mlRange, 640);
    EXPECT_EQ(copy.mswDispersion, 2);
    ASSERT_EQ(copy.marrayLowDamages.Count(), 5) << "five entries, the missing ones 0";
    EXPECT_EQ(copy.marrayLowDamages[1], 1);
    EXPECT_EQ(copy.marrayLowDamages[4], 0);
    EXPECT_EQ(copy.marrayHighDamages[0], 9);
    EXPECT_EQ(copy.muwHeatIncrement, 0) << "heat is not copied";
    EXPECT_EQ(copy.mbSpecialDamage, 0) << "nor the special flag";

    // Commas, spaces, tabs and carriage returns all separate, and a run of them adds no entry.
    // Numbers wrap at 16 bits, so 65537 becomes 1. A foreign character ends the parse with false:
    // of "3,4;5" only the 3 is kept, since the 4 runs into the semicolon.
    struct Case {
        const char* text;
        bool ok;
        Table numbers;
    } cases[] = {
        {"", true, {}},
        {"1,2, 3\t4\r5", true, {1, 2, 3, 4, 5}},
        {"  7,,8 ", true, {7, 8}},
        {"65537", true, {1}},
        {"3,4;5", false, {3}},
    };
    for (const Case& c : cases) {
        QLArray<uint16_t> array;
        // An old entry that must be gone afterwards, in the failing case too: StringToArray
        // replaces the contents instead of adding to them.
        array.InsertLast(99);
        EXPECT_EQ(StringToArray(c.text, array), c.ok) << c.text;
        EXPECT_EQ(Table(array.begin(), array.end()), c.numbers) << c.text;
    }
}

TEST(KRFirearmTest, InitDamagesReportsEveryBrokenRuleAndGoesOn) {
    LogCapture log;
    KRFirearm good;
    // The texts come in the order high, medium, low, followed by the name used in the reports.
    good.InitDamages("90,70,50,30,10", "60,50,40,20,5", "40,30,20,10,1", "Colt");
    EXPECT_EQ(log.Size(), 0u) << log.Lines().front();
    EXPECT_EQ(good.marrayMediumDamages[3], 20);

    KRFirearm bad;
    // High lacks its last entry and medium rises from 60 to 80. That breaks medium <= high twice,
    // as 80 > 70 in band 1 and 5 > 0 in band 4, and the falling order once. Low stays under medium
    // in all five bands, so that rule must remain silent.
    bad.InitDamages("90,70,50,30", "60,80,40,20,5", "40,30,20,10,1", "Colt");
    EXPECT_EQ(log.Count("weapon Colt: High damage table has 4 elements, must be 5."), 1u);
    EXPECT_EQ(log.Count("weapon Colt: Medium damages must be <= high damages"), 2u)
        << "band 1, and band 4 where the short high table reads 0";
    EXPECT_EQ(log.Count("weapon Colt: Medium damages mustn't increase with increasing range."), 1u);
    EXPECT_EQ(log.Count("Low damages must be <= medium damages"), 0u);
}

// ------------------------------------------------------------------ catalogue

class KRArmsTraderTest : public DataFolderTest {
protected:
    // The options are global, so the whole object is saved before the folder is changed and
    // TearDown puts it back; otherwise the folder would leak into other tests in the same process.
    void SetUp() override {
        DataFolderTest::SetUp();
        mSaved = gGlobalOptions;
        gGlobalOptions.mstrConfigurationFolder = "Data\\Configuration";
    }
    void TearDown() override {
        gGlobalOptions = mSaved;
        DataFolderTest::TearDown();
    }
    // The tables obey the rules InitDamages checks: five entries each, falling with distance, and
    // high >= medium >= low in every band.
    static FirearmRecord Firearm(int32_t id, uint16_t range = 100) {
        FirearmRecord r;
        r.id = id;
        r.range = range;
        r.high = {90, 70, 50, 30, 10};
        r.medium = {60, 50, 40, 20, 5};
        r.low = {40, 30, 20, 10, 1};
        return r;
    }
    // Takes raw bytes, so that damaged files can be written as well. The path is lower case with
    // forward slashes while the options name it differently, so each successful load also
    // exercises the lookup's tolerance for both.
    void PutCatalog(const Bytes& bytes) {
        WriteFile("data/configuration/weapons.dat", std::string(bytes.begin(), bytes.end()));
    }
    void PutCatalog(const std::vector<FirearmRecord>& firearms) {
        CatalogFile file;
        file.firearms = firearms;
        PutCatalog(file.Build());
    }

    KRglobalOptions mSaved;
    LogCapture mLog;
    // Built with the fixture, before SetUp sets the configuration folder; that works because the
    // file is opened only when a test calls LoadWeaponCatalogFromFile.
    KRArmsTrader mTrader;
};

TEST_F(KRArmsTraderTest, TheCatalogueFindsTheEarlierRecordAndTheSlotsTheLater) {
    // IDs 7 and -2 appear twice with different ranges, which shows the record each lookup settles
    // on. The search by ID stops at the first match, 300 for ID 7, while a special slot is
    // overwritten by each later record with its ID.
    PutCatalog({Firearm(7, 300), Firearm(-2, 200), Firearm(7, 400), Firearm(-3), Firearm(-2, 900), Firearm(-5)});
    EXPECT_EQ(KRArmsTrader::mpTheOnlyArmstraderInTown, &mTrader);
    ASSERT_TRUE(mTrader.LoadWeaponCatalogFromFile());
    EXPECT_EQ(mTrader.GetNumberOfFirearms(), 6);
    ASSERT_NE(mTrader.GetFirearmFromCatalog(7), nullptr);
    EXPECT_EQ(mTrader.GetFirearmFromCatalog(7)->mlRange, 300);

    KRFirearm* rifle = mTrader.QuickGetSpecialFirearm(-2);
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->mlRange, 1500) << "the rifle's range whatever its record says";
    // The catalogue search takes an unsigned ID, so -2 is passed as 4294967294 and still matches
    // the record.
    EXPECT_NE(rifle, mTrader.GetFirearmFromCatalog(static_cast<uint32_t>(-2))) << "the slot takes the later record";
    EXPECT_EQ(mTrader.GetFirearmFromCatalog(static_cast<uint32_t>(-2))->mlRange, 1500);
    EXPECT_EQ(mTrader.QuickGetSpecialFirearm(-3)->mlID, -3);
    EXPECT_EQ(mTrader.QuickGetSpecialFirearm(-4), nullptr) << "no record";
    EXPECT_EQ(mTrader.QuickGetSpecialFirearm(-5)->mlID, -5);
    // Slots exist for -2 to -5 only. The IDs on either side give null without a report, unlike an
    // unknown ID in the catalogue search, which logs.
    EXPECT_EQ(mTrader.QuickGetSpecialFirearm(-1), nullptr);
    EXPECT_EQ(mTrader.QuickGetSpecialFirearm(-6), nullptr);
    EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front();

    EXPECT_EQ(mTrader.GetFirearmFromCatalog(8)->mlID, 7) << "an unknown ID gives the first firearm";
    EXPECT_EQ(mLog.Count("Firearm could not be found in catalog."), 1u);
}

TEST_F(KRArmsTraderTest, ASecondLoadLeavesNoSlotPointingAtADeletedFirearm) {
    PutCatalog({Firearm(-2), Firearm(-3), Firearm(-4), Firearm(-5)});
    ASSERT_TRUE(mTrader.LoadWeaponCatalogFromFile());
    ASSERT_NE(mTrader.QuickGetSpecialFirearm(-4), nullptr);
    // The second file drops -2, -4 and -5. Their slots pointed at firearms of the first load, so
    // loading has to clear every slot before it fills those the new file names.
    PutCatalog({Firearm(-3), Firearm(1)});
    ASSERT_TRUE(mTrader.LoadWeaponCatalogFromFile());
    EXPECT_EQ(mTrader.GetNumberOfFirearms(), 2);
    for (int16_t id : {-2, -4, -5}) EXPECT_EQ(mTrader.QuickGetSpecialFirearm(id), nullptr) << id;
    ASSERT_NE(mTrader.QuickGetSpecialFirearm(-3), nullptr);
    EXPECT_EQ(mTrader.QuickGetSpecialFirearm(-3)->mlRange, 100) << "read, under ASan, from the live firearm";
}

TEST_F(KRArmsTraderTest, AMissingOrEmptyFileLeavesAnEmptyCatalogue) {
    EXPECT_FALSE(mTrader.LoadWeaponCatalogFromFile());
    EXPECT_EQ(mLog.Count("Unable to locate weapon profile file", "Weapons.dat"), 1u);
    EXPECT_EQ(mTrader.GetNumberOfFirearms(), 0);
    // The fallback to the first firearm needs a first firearm; with an empty catalogue the result
    // is null, so callers must check for it.
    EXPECT_EQ(mTrader.GetFirearmFromCatalog(1), nullptr);

    // The type is spelled out because bare braces would fit both overloads of PutCatalog. A count
    // of zero is a valid file: the load succeeds and logs nothing.
    PutCatalog(std::vector<FirearmRecord>{});
    mLog.Clear();
    EXPECT_TRUE(mTrader.LoadWeaponCatalogFromFile());
    EXPECT_EQ(mTrader.GetNumberOfFirearms(), 0);
    EXPECT_EQ(mLog.Size(), 0u);
}

TEST_F(KRArmsTraderTest, DamagedFilesAreReportedAndReadAsFarAsTheyGo) {
    CatalogFile file;
    file.firearms = {Firearm(1, 300), Firearm(2, 400)};
    const Bytes whole = file.Build();
    // A cut inside the header fails the load, but a cut inside a record does not: the load returns
    // true and the incomplete firearm is counted. Reports number the records from 0, so "firearm
    // 1" is the second one.
    struct Case {
        const char* what;
        Bytes bytes;
        bool loaded;
        int firearms;
        const char* report;
    } cases[] = {
        {"cut in the version", Bytes(whole.begin(), whole.begin() + 1), false, 0, "Weapons.dat"},
        {"cut in the count", Bytes(whole.begin(), whole.begin() + 3), false, 0, "Weapons.dat"},
        {"cut in the last record", Bytes(whole.begin(), whole.end() - 10), true, 2, "firearm 1"},
        {"a count far beyond the bytes", [&] {
             // Bytes 2 and 3 hold the count, here raised to 65535. Reading stops at the first
             // record the file cannot fill, which leaves the two real firearms and one incomplete
             // one, 3 instead of 65535.
             Bytes b = whole;
             b[2] = b[3] = 0xFF;
             return b;
         }(), true, 3, "firearm 2"},
        {"version 3", [&] {
             // Byte 0 is the low byte of the version. A wrong version is reported, but the records
             // are still read.
             Bytes b = whole;
             b[0] = 3;
             return b;
         }(), true, 2,
         "Weapons.dat, header, offset 2: Version Check Failed on weapon profiles (file version 3, expected version "
         "4)."},
    };
    for (const Case& c : cases) {
        PutCatalog(c.bytes);
        mLog.Clear();
        EXPECT_EQ(mTrader.LoadWeaponCatalogFromFile(), c.loaded) << c.what;
        EXPECT_EQ(mTrader.GetNumberOfFirearms(), c.firearms) << c.what;
        EXPECT_EQ(mLog.Count(c.report), 1u) << c.what << ": " << testing::PrintToString(mLog.Lines());
    }
    // The record cut short keeps what it read.
    PutCatalog(Bytes(whole.begin(), whole.end() - 10));
    mTrader.LoadWeaponCatalogFromFile();
    // The cut takes 10 of the last record's 51 bytes, all from the damage bands, so ID and range
    // are intact. The high table still has five entries, so code that indexes the bands stays
    // within it.
    KRFirearm* cut = mTrader.GetFirearmFromCatalog(2);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->mlID, 2);
    EXPECT_EQ(cut->mlRange, 400);
    EXPECT_EQ(cut->marrayHighDamages.Count(), 5);
}

}  // namespace
