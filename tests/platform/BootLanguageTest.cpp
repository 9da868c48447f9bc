// The boot decision without a window: boot words, the language file and
// its fall-backs, the language in force, and the menu's hit rectangles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TempFolder.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"

namespace {

struct WordsCase {
    std::vector<std::string> words;
    int32_t mode;
};

// An edition word sets the mode, "demo" to 2 and "ashen" to 1, and a later one overrides an
// earlier one. Words that match neither are skipped, so "demo" still counts between the mouse
// options, and a list without an edition word gives 0.
TEST(BootWords, LastEditionWordWinsAndMatchesAreWholeAndCaseSensitive) {
    const WordsCase cases[] = {
        {{}, 0},
        {{"demo"}, 2},
        {{"ashen"}, 1},
        {{"demo", "ashen"}, 1},
        {{"ashen", "demo"}, 2},
        {{"nosmoothmouse", "demo", "mousefactor", "2"}, 2},
        {{"DEMO", "Ashen", "demos", "ashen2", ""}, 0},
    };
    for (const WordsCase& c : cases) {
        std::string joined;
        // The brackets keep word boundaries and empty words visible in the failure message.
        for (const std::string& w : c.words) joined += "[" + w + "]";
        EXPECT_EQ(zarsdlfw_boot_mode_from_words(c.words), c.mode) << joined;
    }
}

class BootLanguageFile : public TempFolderTest {
protected:
    // The boot mode is a global that LanguageInForceFollowsTheEdition changes, so it goes back to
    // 0 before the next test runs.
    void TearDown() override {
        vardello_boot_mode = 0;
        TempFolderTest::TearDown();
    }
    // The parts are joined without a separator, so mPrefPath has to end in one.
    std::string LanguageFile() const { return mPrefPath + "language.dat"; }
};

struct FileCase {
    const char* what;
    bool exists;
    // The valid layout is three bytes: version 1, game language 0 to 5, demo language 0 to 3.
    // Anything after them is ignored.
    std::string bytes;
    uint8_t language;
    uint8_t demoLanguage;
    // The warning logged, none when empty; a file cut short says where its
    // read ran out in the engine's form.
    const char* warning;
};

// A file is taken whole or not at all. With bytes 1, 6, 2 the demo index 2 is valid by itself, yet
// the bad game index sends both languages back to 0. A missing file is the normal first run and
// logs no warning, while an empty one does.
TEST_F(BootLanguageFile, ReadsValidFilesAndFallsBackToEnglishOtherwise) {
    const FileCase cases[] = {
        {"missing", false, "", 0, 0, ""},
        {"empty", true, "", 0, 0, "language.dat, language choice, offset 0: 3 bytes wanted, 0 left"},
        {"version only", true, std::string("\x01", 1), 0, 0,
         "language.dat, language choice, offset 0: 3 bytes wanted, 1 left"},
        {"one index short", true, std::string("\x01\x03", 2), 0, 0,
         "language.dat, language choice, offset 0: 3 bytes wanted, 2 left"},
        {"wrong version", true, std::string("\x02\x03\x02", 3), 0, 0, "unknown version, using English"},
        {"valid", true, std::string("\x01\x03\x02", 3), 3, 2, ""},
        {"highest indices", true, std::string("\x01\x05\x03", 3), 5, 3, ""},
        {"game index out of range", true, std::string("\x01\x06\x02", 3), 0, 0, "language index out of range"},
        {"demo index out of range", true, std::string("\x01\x02\x04", 3), 0, 0, "language index out of range"},
        {"trailing bytes ignored", true, std::string("\x01\x04\x01\x09\x09", 5), 4, 1, ""},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the file of the previous case, so that "missing" really finds none; removing a
        // file that does not exist is no error here.
        std::filesystem::remove(LanguageFile());
        if (c.exists) WriteFile(LanguageFile(), c.bytes);
        // 99 lies outside both index ranges, so a 0 afterwards shows that the read stored the
        // fall-back itself.
        boot_language = 99;
        boot_demo_language = 99;
        LogCapture log;
        zarsdlfw_read_language_file();
        EXPECT_EQ(boot_language, c.language);
        EXPECT_EQ(boot_demo_language, c.demoLanguage);
        const size_t warnings = *c.warning != '\0' ? 1 : 0;
        // The total is checked as well as the text below, so a second, unexpected warning also
        // fails the case.
        EXPECT_EQ(log.CountAtLeast(SDL_LOG_PRIORITY_WARN), warnings) << testing::PrintToString(log.Lines());
        if (warnings != 0) {
            EXPECT_EQ(log.Count(c.warning), 1u) << testing::PrintToString(log.Lines());
        }
    }
}

TEST_F(BootLanguageFile, WritesThreeBytesAndLeavesNoTemporaryFile) {
    boot_language = 4;
    boot_demo_language = 3;
    // The rest of the test needs the file, so a failed write ends it here.
    ASSERT_TRUE(zarsdlfw_write_language_file());
    EXPECT_EQ(ReadFile(LanguageFile()), std::string("\x01\x04\x03", 3));
    EXPECT_FALSE(std::filesystem::exists(mPrefPath + "language.dat.tmp"));

    // Zeroed so that the 4 and 3 expected below can only come from the file.
    boot_language = boot_demo_language = 0;
    zarsdlfw_read_language_file();
    EXPECT_EQ(boot_language, 4);
    EXPECT_EQ(boot_demo_language, 3);
}

TEST_F(BootLanguageFile, SavesWhenEitherLanguageChanged) {
    // Unchanged English on a first run: nothing is written.
    zarsdlfw_read_language_file();
    // The arguments are the languages from before the menu, compared with the globals as they
    // stand now. The read above set both globals to 0, whatever an earlier test left in them.
    EXPECT_FALSE(zarsdlfw_save_language_if_changed(boot_language, boot_demo_language));
    EXPECT_FALSE(std::filesystem::exists(LanguageFile()));

    // A demo language chosen alone is remembered.
    boot_demo_language = 2;
    EXPECT_TRUE(zarsdlfw_save_language_if_changed(0, 0));
    // The explicit length is needed because the game index is a zero byte; without it the string
    // would end after the version.
    EXPECT_EQ(ReadFile(LanguageFile()), std::string("\x01\x00\x02", 3));

    // Now only the game language differs from the earlier pair 0, 2.
    boot_language = 5;
    EXPECT_TRUE(zarsdlfw_save_language_if_changed(0, 2));
    EXPECT_EQ(ReadFile(LanguageFile()), std::string("\x01\x05\x02", 3));
}

TEST_F(BootLanguageFile, UnwritableFolderKeepsTheOldFileAndReportsFailure) {
    WriteFile(LanguageFile(), std::string("\x01\x01\x01", 3));
    const std::string goodPref = zarsdlfw_pref_path;
    zarsdlfw_pref_path = mPrefPath + "missing/";
    boot_language = 2;
    // EXPECT rather than ASSERT, because a return here would skip the line that restores the
    // global path.
    EXPECT_FALSE(zarsdlfw_write_language_file());
    zarsdlfw_pref_path = goodPref;
    EXPECT_EQ(ReadFile(LanguageFile()), std::string("\x01\x01\x01", 3));
}

// Mode 2 looks only at the demo language and mode 1 only at the game language; the other modes
// tested give 1. Codes are not plain indices: demo index 3 becomes 6, while game index 4 stays 4.
TEST_F(BootLanguageFile, LanguageInForceFollowsTheEdition) {
    struct Case {
        int32_t mode;
        uint8_t language, demoLanguage;
        int32_t code;
    };
    const Case cases[] = {
        {2, 0, 3, 6},  // demo: Spanish
        {2, 5, 1, 2},  // demo ignores the game language
        {2, 0, 4, 1},  // out of range: English
        {1, 5, 0, 5},  // full game: Russian
        {1, 4, 3, 4},  // Italian
        {1, 6, 0, 1},
        {0, 2, 2, 1},  // nothing chosen, add-on, leave: English
        {3, 2, 2, 1},
        {5, 2, 2, 1},
    };
    for (const Case& c : cases) {
        vardello_boot_mode = c.mode;
        boot_language = c.language;
        boot_demo_language = c.demoLanguage;
        EXPECT_EQ(zarsdlfw_get_language(), c.code) << "mode " << c.mode;
    }
    EXPECT_EQ(zarsdlfw_detect_language(), 1);
}

// The far edges count as inside: from x 506 and width 300, 806 still hits and 807 does not.
TEST(BootRectangles, HitsIncludeAllFourEdges) {
    const zarsdlfw_boot_rect_t exitButton = zarsdlfw_boot_exit_button(300, 90);
    struct Case {
        int32_t x, y;
        bool inside;
    };
    const Case cases[] = {
        {506, 956, true},  {806, 1046, true}, {806, 956, true},  {506, 1046, true}, {650, 1000, true},
        {505, 1000, false}, {807, 1000, false}, {650, 955, false}, {650, 1047, false},
    };
    for (const Case& c : cases) EXPECT_EQ(zarsdlfw_boot_inside(exitButton, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(BootRectangles, ButtonsAndFlagsSitWhereTheMenuDrawsThem) {
    const zarsdlfw_boot_rect_t demo = zarsdlfw_boot_demo_button(500, 120);
    EXPECT_EQ((std::vector<int32_t>{demo.x, demo.y, demo.w, demo.h}), (std::vector<int32_t>{176, 164, 500, 120}));
    // The full-game picture's last 40 columns are not part of the button.
    const zarsdlfw_boot_rect_t ashen = zarsdlfw_boot_ashen_button(600, 150);
    // 600 - 40 = 560; the height is passed through unchanged.
    EXPECT_EQ((std::vector<int32_t>{ashen.x, ashen.y, ashen.w, ashen.h}), (std::vector<int32_t>{350, 370, 560, 150}));

    // Flags run two to a row in steps of 56 by 48, so index 3 is at 790 + 56, 230 + 48.
    const int32_t demoFlags[4][2] = {{790, 230}, {846, 230}, {790, 278}, {846, 278}};
    for (int i = 0; i < 4; ++i) {
        const zarsdlfw_boot_rect_t r = zarsdlfw_boot_demo_flag(i);
        EXPECT_EQ((std::vector<int32_t>{r.x, r.y, r.w, r.h}), (std::vector<int32_t>{demoFlags[i][0], demoFlags[i][1], 56, 48}));
    }
    // Same grid with three rows: index 5 is column 1, row 2, at 228 + 56, 430 + 2 * 48.
    const int32_t gameFlags[6][2] = {{228, 430}, {284, 430}, {228, 478}, {284, 478}, {228, 526}, {284, 526}};
    for (int i = 0; i < 6; ++i) {
        const zarsdlfw_boot_rect_t r = zarsdlfw_boot_game_flag(i);
        EXPECT_EQ((std::vector<int32_t>{r.x, r.y, r.w, r.h}), (std::vector<int32_t>{gameFlags[i][0], gameFlags[i][1], 56, 48}));
    }
}

// Size 0 leaves the demo button its single corner point, since both edges are inclusive. The
// full-game button loses 40 columns, so its width drops below zero and its right edge falls left
// of x 350, where no point can match.
TEST(BootRectangles, MissingPicturesGiveAPointButtonAndAnUnreachableFullGameButton) {
    EXPECT_TRUE(zarsdlfw_boot_inside(zarsdlfw_boot_demo_button(0, 0), 176, 164));
    EXPECT_FALSE(zarsdlfw_boot_inside(zarsdlfw_boot_demo_button(0, 0), 177, 164));
    // Row 370 is the button's top edge, so it is the width that has to reject these points.
    for (int32_t x = 300; x < 420; ++x) EXPECT_FALSE(zarsdlfw_boot_inside(zarsdlfw_boot_ashen_button(0, 0), x, 370));
}

}  // namespace
