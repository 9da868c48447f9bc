// The catalogue writer behind qlkcatalog: a description becomes the file
// and the dump gives the description back; a bad description names its
// line; the damaged copies are damaged as named.
#include "CatalogWriter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The round trip compares the dump with this text character for character, so key order, single
// spaces, the version and count lines and the final newline must all stay in the form the dump
// prints.
const char* const kWeapons =
    "weapons\n"
    "version 4\n"
    "count 2\n"
    "firearm -2 Rifle range=1200 pointblank=5 magazine=1 bullets=1 dispersion=0 maxheat=30 heatup=30 cooling=1 "
    "high=250,200,150,100,50 medium=200,150,100,50,25 low=150,100,50,25,10\n"
    "firearm 3 Revolver range=460 pointblank=10 magazine=6 bullets=1 dispersion=-2 maxheat=20 heatup=4 cooling=2 "
    "high=85,72,55,38,22 medium=66,55,42,28,14 low=48,40,28,16,6\n";

// A single record, so that cutting the file's end damages record 0.
const char* const kCharacters =
    "characters\n"
    "version 4\n"
    "count 1\n"
    "character -4 Pellam weapon=3 speech=3 properties=70,65,90,55,25,35,75 hobbies=0,1,2,3,4,5,6,7\n";

TEST(CatalogWriter, TheDumpGivesTheDescriptionBack) {
    for (const char* description : {kWeapons, kCharacters}) {
        CatalogFile file;
        std::string error;
        ASSERT_TRUE(CatalogFile::Parse(description, file, &error)) << error;
        const Bytes bytes = file.Build();
        // Four bytes stand before the records. The 2 and 1 repeat the count lines of the two
        // descriptions, so a firearm or character added there must be counted here too.
        EXPECT_EQ(bytes.size(), 4 + file.RecordSize() * (file.kind == CatalogFile::kWeapons ? 2 : 1));
        std::string text;
        EXPECT_TRUE(DumpCatalog(bytes, file.kind, text));
        EXPECT_EQ(text, description);
    }
}

TEST(CatalogWriter, ABadDescriptionNamesItsLine) {
    struct Case {
        const char* text;
        // A fragment looked for anywhere in the message, so a case may give just its beginning.
        const char* error;
    } cases[] = {
        {"firearm 1 A\n", "line 1: the file's kind"},
        {"weapons\ncharacter -2 B\n", "line 2: a character in a weapons file"},
        {"characters\n\ncharacter -2 B properties=1,2,3\n", "line 3: bad key or value \"properties=1,2,3\""},
        {"weapons\nfirearm 1 A range=70000\n", "line 2: bad key or value"},
        {"weapons\nfirearm 1\n", "line 2: firearm needs an ID and a name"},
        {"weapons\nfirearm 1 AVeryLongWeaponName\n", "line 2: the name"},
        {"weapons\nversion x\n", "line 2: version needs a number"},
        {"# nothing\n", "no kind line"},
    };
    for (const Case& c : cases) {
        CatalogFile file;
        std::string error;
        EXPECT_FALSE(CatalogFile::Parse(c.text, file, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(CatalogWriter, TheDumpStopsAtARecordCutShort) {
    CatalogFile file;
    ASSERT_TRUE(CatalogFile::Parse(kCharacters, file, nullptr));
    Bytes bytes = file.Build();
    // The whole file is 4 + 41 = 45 bytes; the 44 left hold 40 of the record's 41.
    bytes.resize(bytes.size() - 1);
    std::string text;
    EXPECT_FALSE(DumpCatalog(bytes, CatalogFile::kCharacters, text));
    // The dump returns false but still writes its complaint into the text.
    EXPECT_NE(text.find("# record 0 is cut short: 40 of 41 bytes"), std::string::npos) << text;

    std::set<std::string> names;
    // Built afresh, because the bytes above have already lost their last one.
    for (const auto& [name, damaged] : DamagedCatalogs(file.Build(), CharacterRecord::kSize)) {
        names.insert(name);
        EXPECT_NE(damaged, file.Build()) << name;
    }
    // Names beyond these five are accepted.
    for (const char* name : {"cut-version", "cut-count", "cut-first-record", "large-count", "version-3"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

}  // namespace
