// The global options' defaults and the toolbox: text conversion, the
// desktop-switch test and waiting for a key on the started shell.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CampaignTestSupport.h"
#include "game/KRglobalOptions.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLKeyCodes.h"
#include "game/Toolbox.h"
#include "game/VardelloWinMain.h"

namespace {

// The tests read and write process-wide state: gGlobalOptions for the start-up defaults and the
// launcher's words, active for the desktop switch, and zarsdlfw_quit for the wait. Each test
// therefore sets its starting values itself instead of relying on an earlier one. Command words go
// through EvaluateArg one at a time, with the index carrying the position between calls. The key
// waits get their input from events queued before the call, and a watchdog ends a wait that no key
// ends.
TEST(GlobalOptions, StringsStartEmptyAndTheDefaultsAreThoseOfStartUp) {
    KRglobalOptions options;
    EXPECT_EQ(options.mstrLevelName, "");
    options.SetDefaults();
    EXPECT_EQ(options.muwMajorVersion, 1);
    EXPECT_EQ(options.muwMinorVersion, 0);
    EXPECT_EQ(options.muwBuildNumber, 28);
    EXPECT_EQ(options.muwCaptureInterval, 1);
    EXPECT_EQ(options.muwCaptureReduction, 1);
    EXPECT_EQ(options.muwVersionQuery, 0);
    EXPECT_EQ(options.mstrVersion, "Release Version");
    EXPECT_EQ(options.mstrLevelName, "NoLevelSpecified");
    EXPECT_EQ(options.mstrLevelsFolder, "Data\\Levels");
    EXPECT_EQ(options.mstrSoundsFolder, "Data\\Sounds");
    EXPECT_EQ(options.mstrMusicFolder, "Data\\Musics");
    EXPECT_EQ(options.mstrCharactersFolder, "Data\\Characters");
    EXPECT_EQ(options.mstrAnimationsFolder, "Data\\Animations");
    EXPECT_EQ(options.mstrConfigurationFolder, "Data\\Configuration");
    EXPECT_EQ(options.mbConsole, 1);
    EXPECT_EQ(options.mbSoundOption, 1);
    EXPECT_EQ(options.mbLoadElementFlag2, 1);
    EXPECT_EQ(options.mbScriptOption, 1);
    // One sum covers the options that start at zero. A failure shows the total, not which option
    // was set.
    EXPECT_EQ(options.mbCapture + options.mbCaptureFilter + options.mbDrawFlag + options.mbCheckSoundData +
                  options.mbNPCFlag + options.mbPCFlag + options.mubAISettings[0] + options.mubAISettings[1] +
                  options.mbDebugOverlay + options.mbMouseTrace + options.mbLoadElementFlag1 + options.mbEngineFlag +
                  options.mbAIFlag2 + options.mbNoInstantRefresh + options.mbQuickLoad +
                  options.mbFrameCacheStatistics + options.mbHourglass + options.mbGenerateSkipData +
                  options.mbSetRegistry + options.mbSimulate + options.mbLeaveRequest + options.muwSoundDevice,
              0);
}

// The launcher's own words: each known one sets its option and moves the
// index past itself and its value; any other word is left to the caller.
TEST(LauncherWords, KnownWordsSetTheirOptionsAndMoveTheIndex) {
    struct Case {
        std::vector<std::string> words;
        int result;
        // The index expected after one call that started at 0. "-SOUNDDEVICE" with "3" gives 2,
        // since the word and its value are both consumed; without a value it is still known and
        // gives 1. The lower-case "-setreg" stays at 0, so matching depends on case.
        int index;
    } cases[] = {
        {{"-SOUNDDEVICE", "3"}, 1, 2},    {{"-CHECKSOUNDDATA"}, 1, 1}, {{"-GENERATESKIPDATA"}, 1, 1},
        {{"-SETREG"}, 1, 1},              {{"-SIMULATE"}, 1, 1},       {{"-GETMAJORVER"}, 1, 1},
        {{"-GETMINORVER"}, 1, 1},         {{"-GETBUILDVER"}, 1, 1},    {{"-setreg"}, 0, 0},
        {{"demo"}, 0, 0},                 {{"-SOUNDDEVICE"}, 1, 1},
    };
    for (const Case& c : cases) {
        gGlobalOptions.SetDefaults();
        // EvaluateArg takes writable char pointers, so the words are copied from the const case.
        // The pointers lead into this vector's strings, which must stay unchanged until the call
        // is done.
        std::vector<std::string> words = c.words;
        std::vector<char*> arguments;
        for (std::string& word : words) arguments.push_back(word.data());
        int index = 0;
        EXPECT_EQ(EvaluateArg(arguments.data(), index, static_cast<int>(arguments.size())), c.result) << c.words[0];
        EXPECT_EQ(index, c.index) << c.words[0];
    }
    // Runs a whole command line on fresh defaults. A known word moves the index inside
    // EvaluateArg, and the loop steps over an unknown one, which would otherwise be tried forever.
    // For "-SOUNDDEVICE", "3", "-SIMULATE" the index goes 0, 2, 3.
    auto evaluate = [](std::vector<std::string> words) {
        gGlobalOptions.SetDefaults();
        std::vector<char*> arguments;
        for (std::string& word : words) arguments.push_back(word.data());
        for (int index = 0; index < static_cast<int>(arguments.size());)
            if (!EvaluateArg(arguments.data(), index, static_cast<int>(arguments.size()))) ++index;
    };
    evaluate({"-SOUNDDEVICE", "3", "-SIMULATE"});
    EXPECT_EQ(gGlobalOptions.muwSoundDevice, 3);
    EXPECT_EQ(gGlobalOptions.mbSimulate, 1);
    evaluate({"-CHECKSOUNDDATA", "-GENERATESKIPDATA", "-SETREG"});
    EXPECT_EQ(gGlobalOptions.mbCheckSoundData + gGlobalOptions.mbGenerateSkipData + gGlobalOptions.mbSetRegistry, 3);
    for (const auto& [word, query] : {std::pair{"-GETMAJORVER", 1}, {"-GETMINORVER", 2}, {"-GETBUILDVER", 3}}) {
        evaluate({word});
        EXPECT_EQ(gGlobalOptions.muwVersionQuery, query) << word;
    }
    evaluate({"-SOUNDDEVICE"});
    EXPECT_EQ(gGlobalOptions.muwSoundDevice, 0) << "no value follows";
    // The options are global, so the words tried here must not reach a later test.
    gGlobalOptions.SetDefaults();
}

TEST(LauncherWords, ACommandLineSplitsAtEverySpace) {
    // A writable array, because the line is split in place: words[0] is the buffer's own start,
    // yet reads as "vardello" alone, so the space after it has become a terminator.
    char line[] = "vardello -SETREG  demo";
    unsigned count = 0;
    char** words = ParseCommandLine(line, count);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(words[0], line) << "the buffer's start first";
    EXPECT_STREQ(words[0], "vardello");
    EXPECT_STREQ(words[1], "-SETREG");
    EXPECT_STREQ(words[2], "") << "two spaces in a row leave an empty word";
    EXPECT_STREQ(words[3], "demo");
    // Only the array of pointers is released; the words themselves lie in line.
    delete[] words;
}

TEST(ToolboxConvert, TextsOfAnyLengthConvertBothWays) {
    const std::string longText(300, 'x');
    EXPECT_EQ(Toolbox::Convert(longText), std::wstring(300, L'x'));
    EXPECT_EQ(Toolbox::Convert(std::string("Level_00")), L"Level_00");
    EXPECT_EQ(Toolbox::Convert(std::string()), L"");
    // Bytes the conversion rejects are widened as they are.
    EXPECT_EQ(Toolbox::Convert(std::string("caf\xE9")), std::wstring(L"caf\u00E9"));
    // Narrowing keeps the low byte of a character outside the code page: U+0142 becomes 0x42,
    // which is "B". The expected literal is in two parts because "\x42B" would be read as one
    // longer hex number.
    EXPECT_EQ(Toolbox::Convert(std::wstring(L"A\u0142B")), std::string("A\x42" "B"));
}

// Starts and leaves each test with active at 1, so that a loss of focus in one test is not seen by
// the next.
class ToolboxSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        active = 1;
        // Focus back: the switch test forgets any earlier loss.
        QLInputKeyboardState none;
        Toolbox::DoesWeSwitchToDesktop(none);
    }
    void TearDown() override { active = 1; }
};

TEST_F(ToolboxSwitchTest, AltTabAndControlEscapeSwitchAndClearTheirKeys) {
    // Key first, then its modifier: 15 is Tab with either Alt key, 1 is Escape with either Control
    // key.
    const std::pair<uint8_t, uint8_t> switches[] = {{15, 56}, {15, 184}, {1, 29}, {1, 157}};
    for (const auto& [key, modifier] : switches) {
        SCOPED_TRACE(testing::Message() << int(key) << " with " << int(modifier));
        active = 1;
        QLInputKeyboardState keys;
        keys[key] = 1;
        keys[modifier] = 1;
        keys[30] = 1;
        EXPECT_TRUE(Toolbox::DoesWeSwitchToDesktop(keys));
        // The call itself takes the focus away; the test had set active to 1.
        EXPECT_EQ(active, 0);
        // All six codes are cleared whichever pair was pressed, while key 30 shows that the rest
        // of the state survives.
        for (uint8_t cleared : {15, 56, 184, 1, 29, 157}) EXPECT_EQ(keys[cleared], 0);
        EXPECT_EQ(keys[30], 1) << "other keys stay";
        QLInputKeyboardState none;
        EXPECT_FALSE(Toolbox::DoesWeSwitchToDesktop(none)) << "the switch itself was the report";
        active = 1;
        EXPECT_FALSE(Toolbox::DoesWeSwitchToDesktop(none));
    }
    QLInputKeyboardState alone;
    // Both keys are down, but with no modifier, so nothing is reported and nothing cleared.
    alone[15] = 1;
    alone[1] = 1;
    EXPECT_FALSE(Toolbox::DoesWeSwitchToDesktop(alone)) << "Tab or Escape alone";
    EXPECT_EQ(alone[1], 1);
}

TEST_F(ToolboxSwitchTest, EveryLossOfFocusIsReportedOnce) {
    QLInputKeyboardState none;
    // Repeated to show that a call with active back at 1 arms the report again; a report given
    // only for the first loss would fail on the second round.
    for (int loss = 0; loss < 3; ++loss) {
        SCOPED_TRACE(loss);
        active = 0;
        EXPECT_TRUE(Toolbox::DoesWeSwitchToDesktop(none));
        EXPECT_FALSE(Toolbox::DoesWeSwitchToDesktop(none));
        active = 1;
        EXPECT_FALSE(Toolbox::DoesWeSwitchToDesktop(none));
    }
}

class ToolboxWaitTest : public ScreenFolderTest {};

TEST_F(ToolboxWaitTest, AKeyEndsTheWaitAndAQuitIsNoKey) {
    // Queued beforehand, because WaitForKey does not return until the key or a quit arrives.
    Push(KeyDown(SDL_SCANCODE_SPACE));
    {
        Watchdog watchdog(20);
        EXPECT_TRUE(Toolbox::WaitForKey(kKeySpace, 0));
        // False means that the key ended the wait and not the watchdog; in the next block the
        // watchdog does, and Cancel returns true.
        EXPECT_FALSE(watchdog.Cancel());
    }

    // The window closed during the wait.
    {
        Watchdog watchdog(1);
        EXPECT_FALSE(Toolbox::WaitForKey(kKeySpace, 0));
        EXPECT_TRUE(watchdog.Cancel());
        EXPECT_EQ(zarsdlfw_quit, 1);
    }
    // Closed before the wait.
    Push(KeyDown(SDL_SCANCODE_SPACE));
    // zarsdlfw_quit is still 1 from the block above, and it outweighs the Space waiting in the
    // queue.
    EXPECT_FALSE(Toolbox::WaitForKey(kKeySpace, 0));
}

// A slow frame (a sanitized build, a loaded machine) can take in a key's press
// and its release together: the press still ends the wait.
TEST_F(ToolboxWaitTest, AKeyPressedAndReleasedWithinOneFrameEndsTheWait) {
    Push(KeyDown(SDL_SCANCODE_SPACE));
    Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_SPACE));
    Watchdog watchdog(5);
    EXPECT_TRUE(Toolbox::WaitForKey(kKeySpace, 0));
    EXPECT_FALSE(watchdog.Cancel());
}

}  // namespace
