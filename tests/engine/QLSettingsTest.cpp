/*
 * Checks a store of named values kept as "key = value" lines in a .cfg file, from splitting a line
 * to saving the whole set. Open loads the entries into a map, the typed reads and writes work on
 * that map, and a write marks it as changed. The file itself is touched by Flush, by Close or by
 * the destructor of changed settings. Close skips the write when nothing changed, and after a
 * failed write it keeps the values so that it can be called again.
 */
#include "engine/QLSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "ArchiveWriter.h"
#include "DataFolderTest.h"

namespace {

class QLSettingsTest : public DataFolderTest {
protected:

    // A failed read leaves its destination alone, so the preset text comes back for a missing key
    // and cannot be confused with an empty value.
    std::string Value(QLSettings& settings, const std::string& key) {
        std::string value = "(absent)";
        settings.ReadStringValue(key, value);
        return value;
    }
};

TEST_F(QLSettingsTest, SplitsLinesIntoKeyAndValue) {
    struct Case {
        const char* line;
        const char* key;
        const char* value;
    };
    // The first equals sign splits the line, so "a=b=c" gives "b=c". Spaces and tabs are trimmed
    // at both ends, and equals signs at the end of a value go too, which turns "t ==" into "t". A
    // carriage return is not trimmed and stays in the value.
    const Case cases[] = {
        {"  Name \t=  Joe  Bloggs \t\n", "Name", "Joe  Bloggs"},
        {"a=b=c\n", "a", "b=c"},
        {"Trail = t ==\n", "Trail", "t"},
        {"Cr = x\r\n", "Cr", "x\r"},
        {"= orphan\n", "", "orphan"},
        {"Empty =\n", "Empty", ""},
        {"Bare = value", "Bare", "value"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QLSettings::GetDescriptor(c.line), c.key) << c.line;
        EXPECT_EQ(QLSettings::GetValue(c.line), c.value) << c.line;
    }
    EXPECT_EQ(QLSettings::GetValue("no equals sign\n"), "");
}

TEST_F(QLSettingsTest, OpenReadsEveryEntryWithoutLengthLimits) {
    const std::string longKey(300, 'k');
    const std::string longValue(5000, 'v');
    WriteFile("game.cfg",
              " Player = Ada \n"
              "Dup = first\n"
              "Dup = second\n"
              "\n"
              "a line without an equals sign\n"
              "Sum = 1 + 1 = 2\n" +
                  longKey + " = " + longValue +
                  "\n"
                  "Last = no line feed");
    QLSettings settings;
    EXPECT_EQ(settings.Open("game"), 1);
    EXPECT_TRUE(settings.mbOpen);
    EXPECT_FALSE(settings.mbChanged);
    EXPECT_EQ(settings.mstrFileName, "game.cfg");
    EXPECT_EQ(Value(settings, "Player"), "Ada");
    // On loading the first of two equal keys wins, the opposite of WriteStringValue and
    // WriteLongValue, where the later call replaces the value.
    EXPECT_EQ(Value(settings, "Dup"), "first");
    EXPECT_EQ(Value(settings, "Sum"), "1 + 1 = 2");
    EXPECT_EQ(Value(settings, longKey), longValue);
    EXPECT_EQ(Value(settings, "Last"), "no line feed");
    EXPECT_EQ(Value(settings, "player"), "(absent)");  // keys are case-sensitive
    // Player, Dup, Sum, the long key and Last make five; the empty line and the one without an
    // equals sign add no entry.
    EXPECT_EQ(settings.mmapValues.size(), 5u);
}

TEST_F(QLSettingsTest, WritesKeysInOrderWithEqualsSignsLinedUp) {
    QLSettings settings;
    settings.Open("out");
    EXPECT_TRUE(settings.WriteLongValue("abcd", 2));
    EXPECT_TRUE(settings.WriteStringValue("b", "x y"));
    EXPECT_TRUE(settings.WriteLongValue("a", 1));
    EXPECT_TRUE(settings.WriteStringValue("C", "upper"));
    EXPECT_TRUE(settings.WriteLongValue("a", 7));  // the last write wins
    EXPECT_TRUE(settings.mbChanged);
    EXPECT_EQ(settings.Flush(), 1);
    // Keys are padded to the longest one, here the four letters of "abcd". The order is by
    // character code, which puts the capital "C" before "a".
    EXPECT_EQ(ReadFile("out.cfg"), "C    = upper\na    = 7\nabcd = 2\nb    = x y\n");
    EXPECT_TRUE(settings.mbChanged);  // Flush keeps the flags and the values
    EXPECT_EQ(Value(settings, "b"), "x y");

    EXPECT_EQ(settings.Close(), 1);
    EXPECT_FALSE(settings.mbOpen);
    EXPECT_TRUE(settings.mmapValues.empty());

    QLSettings again;
    again.Open("out");
    EXPECT_EQ(Value(again, "abcd"), "2");
    EXPECT_EQ(Value(again, "b"), "x y");
}

TEST_F(QLSettingsTest, TypedValuesRoundTripAndConvert) {
    QLSettings settings;
    settings.Open("typed");
    settings.WriteLongValue("Long", -42);
    settings.WriteFloatValue("Float", 1.5f);
    settings.WriteBoolValue("Yes", true);
    settings.WriteBoolValue("No", false);
    EXPECT_EQ(settings.Close(), 1);
    EXPECT_EQ(ReadFile("typed.cfg"), "Float = 1.500000\nLong  = -42\nNo    = false\nYes   = true\n");

    // The new lines are added behind the saved ones by rewriting the file; its old text is read
    // completely before WriteFile opens it.
    WriteFile("typed.cfg", ReadFile("typed.cfg") +
                               "Three = 3\nZero = 0\nMinus = -1\nWord = yes\nMixed = 12abc\nHuge = 99999999999\n"
                               "FloatText = 2.5xyz\n");
    settings.Open("typed");
    int l = 0;
    float f = 0;
    EXPECT_TRUE(settings.ReadLongValue("Long", l));
    EXPECT_EQ(l, -42);
    EXPECT_TRUE(settings.ReadLongValue("Mixed", l));
    EXPECT_EQ(l, 12);
    // The result tells whether the key exists, not whether its text is a number: "yes" is found
    // and reads as 0. Likewise "12abc" gives its leading 12, and a number too large for an int
    // gives the largest int.
    EXPECT_TRUE(settings.ReadLongValue("Word", l));
    EXPECT_EQ(l, 0);
    EXPECT_TRUE(settings.ReadLongValue("Huge", l));
    EXPECT_EQ(l, INT32_MAX);
    EXPECT_TRUE(settings.ReadFloatValue("Float", f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(settings.ReadFloatValue("FloatText", f));
    EXPECT_EQ(f, 2.5f);

    struct Flag {
        const char* key;
        bool expected;
    };
    // Besides the word "true", a number above zero counts as true: 3 does, while 0, -1 and "yes"
    // do not.
    for (const Flag c : {Flag{"Yes", true}, Flag{"No", false}, Flag{"Three", true}, Flag{"Zero", false},
                         Flag{"Minus", false}, Flag{"Word", false}}) {
        // Starting from the opposite value makes the check fail if the read never writes its
        // result.
        bool b = !c.expected;
        EXPECT_TRUE(settings.ReadBoolValue(c.key, b));
        EXPECT_EQ(b, c.expected) << c.key;
    }

    // An absent key leaves the destination alone.
    l = 5;
    EXPECT_FALSE(settings.ReadLongValue("Absent", l));
    EXPECT_EQ(l, 5);
}

TEST_F(QLSettingsTest, NeverOpenedSettingsRefuseEverything) {
    QLSettings settings;
    int l = 3;
    std::string s = "keep";
    EXPECT_FALSE(settings.ReadLongValue("Default Profile", l));
    EXPECT_FALSE(settings.ReadStringValue("Default Profile", s));
    EXPECT_FALSE(settings.WriteLongValue("Default Profile", 1));
    EXPECT_FALSE(settings.WriteBoolValue("Default Profile", true));
    EXPECT_EQ(l, 3);
    EXPECT_EQ(s, "keep");
    EXPECT_FALSE(settings.mbChanged);
    // Closing settings that were never opened counts as success, because there is nothing to
    // write.
    EXPECT_EQ(settings.Close(), 1);
}

TEST_F(QLSettingsTest, UnchangedSettingsLeaveTheFileAlone) {
    // The missing spaces and the comment line would not survive a save, which writes "Key = value"
    // and nothing else, so identical text proves that no write took place.
    const std::string original = "Key=value\n# comment without equals\n";
    WriteFile("keep.cfg", original);
    {
        QLSettings settings;
        settings.Open("keep");
        EXPECT_EQ(settings.Close(), 1);
        EXPECT_TRUE(settings.mbOpen);  // nothing to write: still open with its values
        EXPECT_EQ(Value(settings, "Key"), "value");
    }
    EXPECT_EQ(ReadFile("keep.cfg"), original);
}

TEST_F(QLSettingsTest, MissingFileIsCreatedByTheFirstWrite) {
    {
        QLSettings settings;
        EXPECT_EQ(settings.Open("fresh"), 1);
        EXPECT_TRUE(settings.mmapValues.empty());
        EXPECT_FALSE(std::filesystem::exists("fresh.cfg"));
        settings.WriteLongValue("Volume", 80);
        // Destroyed while changed: the values are written.
    }
    EXPECT_EQ(ReadFile("fresh.cfg"), "Volume = 80\n");
}

TEST_F(QLSettingsTest, FailedWriteAnswersFailureAndKeepsTheValues) {
    QLSettings settings;
    // The folder does not exist, so the failure shows up when the values are written, not when
    // they are set.
    settings.Open("missing/folder/prefs");
    ASSERT_TRUE(settings.WriteStringValue("Name", "Ada"));
    EXPECT_EQ(settings.Flush(), 0);
    EXPECT_EQ(settings.Close(), 0);
    EXPECT_TRUE(settings.mbOpen);
    EXPECT_TRUE(settings.mbChanged);
    EXPECT_EQ(Value(settings, "Name"), "Ada");

    // Once the folder exists the same values can still be saved.
    std::filesystem::create_directories("missing/folder");
    // Close can be repeated because the failed one left the name, the values and the changed mark
    // in place.
    EXPECT_EQ(settings.Close(), 1);
    EXPECT_EQ(ReadFile("missing/folder/prefs.cfg"), "Name = Ada\n");
}

TEST_F(QLSettingsTest, EntriesThatWouldBreakTheirLineAreRefused) {
    QLSettings settings;
    settings.Open("lines");
    EXPECT_TRUE(settings.WriteStringValue("Good", "one"));
    // Written out, the line feed would make "Injected" an entry of its own on the next load. A key
    // "A=B" would likewise come back as key "A", because the first equals sign splits the line.
    EXPECT_FALSE(settings.WriteStringValue("Bad", "two\nInjected = yes"));
    EXPECT_FALSE(settings.WriteStringValue("Line\nFeed", "x"));
    EXPECT_FALSE(settings.WriteStringValue("A=B", "x"));
    EXPECT_EQ(settings.Close(), 1);
    EXPECT_EQ(ReadFile("lines.cfg"), "Good = one\n");
}

TEST_F(QLSettingsTest, OpeningAgainForgetsThePreviousFile) {
    WriteFile("one.cfg", "First = 1\n");
    WriteFile("two.cfg", "Second = 2\n");
    QLSettings settings;
    settings.Open("one");
    settings.Open("two");
    // Values from the first file must not linger, or a later save would write them into the second
    // one.
    EXPECT_EQ(Value(settings, "First"), "(absent)");
    EXPECT_EQ(Value(settings, "Second"), "2");
}

TEST_F(QLSettingsTest, ReadsFromAnArchiveWhenNoLooseFileExists) {
    ArchiveWriter writer;
    const std::string text = "Packed = yes\n";
    // The entry carries the full name with its extension, while Open is given the name without it
    // and adds ".cfg" before searching the archive.
    ASSERT_TRUE(writer.Add("Data\\Config.cfg", Bytes(text.begin(), text.end())));
    ASSERT_TRUE(writer.WriteTo("data/settings.pak"));
    ASSERT_EQ(QLFile::OpenArchive("data/settings.pak"), 0);
    QLFile::mvectorAlternatePath.clear();
    QLSettings settings;
    settings.Open("Data\\Config");
    EXPECT_EQ(Value(settings, "Packed"), "yes");
}

}  // namespace
