// The console typed into on an engine with Brannock, Pellam and Tobin
// (and no Quintaro): the line, Return, the commands and their replies.
#include "game/session/KRConsole.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/SkillHandlerTest.h"
#include "game/KRglobalOptions.h"
#include "game/npc/KRArtificialIntelligence.h"

namespace {

// Feeds a console one character at a time and checks what each line leaves behind: the answer to
// Return, the lines added to the transcript, and the flags set on the engine or in the global
// options. Type and Replies work as a pair, since a reply left unread would turn up among those of
// the next command.
class KRConsoleTest : public SkillHandlerTest {
protected:
    // Only the engine's pointer to Quintaro is cleared. The fixture keeps its own mpQuintaro, so a
    // test can still look at the actor the engine no longer names.
    KRConsoleTest() {
        mpEngine->mpQuintaro = nullptr;
        mConsole.mpEngine = mpEngine.get();
        gGlobalOptions.mbHolyFury = 0;
    }
    // Both flags live outside the engine and would carry over into the next test of the same
    // process; HOLLOW MAN, for one, leaves the detection flag set.
    ~KRConsoleTest() override {
        gGlobalOptions.mbHolyFury = 0;
        KRArtificialIntelligence::mbDetectionTestMode = false;
    }
    // Types the text, then Return; what HandleCharacter answered to Return.
    bool Type(const std::string& text) {
        // A typed character must answer true; false is kept for a Return that closes the console.
        for (char c : text) EXPECT_TRUE(mConsole.HandleCharacter(c));
        return mConsole.HandleCharacter('\r');
    }
    // The lines printed by the last Type.
    std::vector<std::string> Replies() {
        // Starts at the first line not yet handed out, so several Types without a Replies between
        // them come back together. This relies on the transcript only growing.
        std::vector<std::string> replies(mConsole.mTranscript.begin() + static_cast<long>(mSeenLines),
                                         mConsole.mTranscript.end());
        mSeenLines = mConsole.mTranscript.size();
        return replies;
    }

    KRConsole mConsole;
    size_t mSeenLines = 0;
};

using Lines = std::vector<std::string>;

TEST_F(KRConsoleTest, ALowerCaseWinningWordWinsAndCloses) {
    for (char c : std::string("dorrik")) EXPECT_TRUE(mConsole.HandleCharacter(c));
    // Letters are stored in upper case as they are typed, which is why a lower-case command
    // matches.
    EXPECT_STREQ(mConsole.mszLine, "DORRIK");
    EXPECT_EQ(mConsole.muwLength, 6);
    EXPECT_FALSE(mConsole.HandleCharacter('\r'));
    EXPECT_EQ(Replies(), Lines{"You Win !!"});
    EXPECT_EQ(mpEngine->mbWonNow, 1);
    EXPECT_EQ(mConsole.muwLength, 0);
    EXPECT_STREQ(mConsole.mszLine, "");
}

TEST_F(KRConsoleTest, ReturnOnAnEmptyLineClosesAndRunsNothing) {
    EXPECT_FALSE(mConsole.HandleCharacter('\r'));
    EXPECT_TRUE(Replies().empty());
    EXPECT_EQ(mpEngine->mbWonNow, 0);
}

TEST_F(KRConsoleTest, OneWordCommandsReadTheFirstWordAndLongerOnesNeedEveryWord) {
    // The extra word does no harm here, because a one-word command looks at the first word alone.
    EXPECT_TRUE(Type("ZEUS X"));
    EXPECT_EQ(Replies(), Lines{"Mine is the vengeance, says the Lord!"});
    EXPECT_EQ(gGlobalOptions.mbHolyFury, 1);
    EXPECT_TRUE(Type("zeus"));
    EXPECT_EQ(Replies(), Lines{"The Lord pardons..."});
    EXPECT_EQ(gGlobalOptions.mbHolyFury, 0);
    // Each of these fails to match, prints nothing and keeps the console open. The double blank
    // makes four words, SHOW, an empty one, ME and ALL, and a leading blank makes the first word
    // empty, so even ZEUS is missed.
    for (const char* ignored : {"SHOW ME ALL X", "SHOW  ME ALL", " SHOW ME ALL", " ZEUS", "NOTHING"}) {
        EXPECT_TRUE(Type(ignored)) << ignored;
        EXPECT_TRUE(Replies().empty()) << ignored;
    }
    EXPECT_EQ(mpEngine->mbDisplayObstacles, 0);
    EXPECT_EQ(gGlobalOptions.mbHolyFury, 0);
    EXPECT_TRUE(Type("show me all"));
    EXPECT_EQ(Replies(), Lines{"Obstacles shown."});
    EXPECT_EQ(mpEngine->mbDisplayObstacles, 1);
    EXPECT_TRUE(Type("SHOW ME ALL"));
    EXPECT_EQ(Replies(), Lines{"You're wise."});
}

TEST_F(KRConsoleTest, EditingRedisplaysOnlyForWhatItTakes) {
    // The length must stay at 0 rather than wrap below it, yet the redisplay still counts.
    EXPECT_TRUE(mConsole.HandleCharacter(8));
    EXPECT_EQ(mConsole.mulEditLineShown, 1u) << "backspace on an empty line redisplays";
    EXPECT_EQ(mConsole.muwLength, 0);
    // 0xE9 is negative where char is signed, so this covers a value outside plain ASCII as well as
    // the control character 7 below.
    EXPECT_TRUE(mConsole.HandleCharacter(static_cast<char>(0xE9)));
    EXPECT_TRUE(mConsole.HandleCharacter(7));
    EXPECT_EQ(mConsole.mulEditLineShown, 1u) << "ignored characters are not redisplayed";
    EXPECT_EQ(mConsole.muwLength, 0);
    EXPECT_TRUE(mConsole.HandleCharacter('a'));
    EXPECT_TRUE(mConsole.HandleCharacter(8));
    EXPECT_EQ(mConsole.muwLength, 0);
    EXPECT_STREQ(mConsole.mszLine, "");
    // The 132nd character is refused and the line stays whole.
    for (int i = 0; i < 131; ++i) EXPECT_TRUE(mConsole.HandleCharacter('x'));
    EXPECT_EQ(mConsole.muwLength, 131);
    EXPECT_TRUE(mConsole.HandleCharacter('y'));
    EXPECT_EQ(mConsole.muwLength, 131);
    // Comparing the whole string shows that the refused Y neither replaced the last X nor
    // displaced the terminating zero.
    EXPECT_EQ(std::string(mConsole.mszLine), std::string(131, 'X'));
}

TEST_F(KRConsoleTest, TogglesAnswerByTheirStateBefore) {
    EXPECT_TRUE(Type("EPITAPH"));
    EXPECT_EQ(Replies(), Lines{"Our last words."});
    EXPECT_EQ(mpEngine->mbShowVictoryTexts, 1);
    EXPECT_EQ(mpEngine->muwVictoryTextIndex, 1);
    // A value other than the starting 1 shows that switching the display off leaves the index
    // alone.
    mpEngine->muwVictoryTextIndex = 3;
    EXPECT_TRUE(Type("EPITAPH"));
    EXPECT_EQ(Replies(), Lines{"Victory condition display off."});
    EXPECT_EQ(mpEngine->mbShowVictoryTexts, 0);
    EXPECT_EQ(mpEngine->muwVictoryTextIndex, 3);
    // Set away from 0 so that the reset made by switching the hints on can be seen.
    mpEngine->muwHintIndex = 4;
    EXPECT_TRUE(Type("MEDIC"));
    EXPECT_EQ(Replies(), Lines{"Hint display on."});
    EXPECT_EQ(mpEngine->muwHintIndex, 0);
    EXPECT_TRUE(Type("MEDIC"));
    EXPECT_EQ(Replies(), Lines{"Hint display off."});
    EXPECT_TRUE(Type("SUPERSONIC"));
    EXPECT_EQ(Replies().size(), 5u);
    EXPECT_EQ(mpEngine->mbNoiseDisplay, 1);
    EXPECT_TRUE(Type("SUPERSONIC"));
    // The extra parentheses keep the macro from taking the comma inside the braces as one between
    // its arguments.
    EXPECT_EQ(Replies(), (Lines{"noise", "Noise display disabled."}));
    EXPECT_TRUE(Type("HOLLOW MAN"));
    EXPECT_EQ(Replies(), Lines{"Invisibility On."});
    EXPECT_TRUE(KRArtificialIntelligence::mbDetectionTestMode);
    EXPECT_TRUE(Type("WHATS MY DESTINY"));
    EXPECT_EQ(Replies(), Lines{"Carved in stone..."});
    EXPECT_EQ(mpEngine->mbShowAllBriefings, 1);
    EXPECT_TRUE(Type("OSKAVO PLENDIR"));
    EXPECT_EQ(Replies(), Lines{"You know, I can talk for hours."});
    EXPECT_EQ(mpEngine->mbPlayAllDialogues, 1);
}

TEST_F(KRConsoleTest, TheLifeCommandSkipsAMissingQuintaro) {
    // The list spells out its element type so that each pointer converts to the common base.
    // Starting all four at 10 tells an actor the command reached, at 50, from one it passed over.
    for (KRElementActorHuman* human : std::initializer_list<KRElementActorHuman*>{mpBrannock, mpPellam, mpTobin,
                                                                                  mpQuintaro})
        human->mswLifePoints = 10;
    EXPECT_TRUE(Type("BEHIND THE ENNEMY HORSE"));
    // The command prints nothing even when it works, so the life points are the only sign of it.
    EXPECT_TRUE(Replies().empty());
    EXPECT_EQ(mpBrannock->mswLifePoints, 50);
    EXPECT_EQ(mpPellam->mswLifePoints, 50);
    EXPECT_EQ(mpTobin->mswLifePoints, 50);
    EXPECT_EQ(mpQuintaro->mswLifePoints, 10);
}

TEST_F(KRConsoleTest, WordsSplitAtEveryBlankAndTheHelpHas42Lines) {
    // Three blanks give four words: the leading one yields an empty word, and the second of the
    // pair yields another.
    signed char line[] = " ab  c";
    unsigned count = 0;
    signed char** words = KRConsole::ParseCommandLine(line, count);
    // Stops the test here on a wrong count, since the checks below index the array up to 3.
    ASSERT_EQ(count, 4u);
    EXPECT_STREQ(reinterpret_cast<char*>(words[0]), "");
    EXPECT_STREQ(reinterpret_cast<char*>(words[1]), "AB");
    EXPECT_STREQ(reinterpret_cast<char*>(words[2]), "");
    EXPECT_STREQ(reinterpret_cast<char*>(words[3]), "C");
    // The caller owns the array of pointers and frees it with delete[]; the words are not freed
    // one by one.
    delete[] words;
    mConsole.DisplayHelp();
    const Lines help = Replies();
    // Must hold before the lines are indexed, as size() - 2 would wrap on an empty list. The text
    // ends in a blank line, so the last command stands at index 40.
    ASSERT_EQ(help.size(), 42u);
    EXPECT_EQ(help.front(), "Vardello Console Help File.");
    EXPECT_EQ(help[help.size() - 2], "- WHATSUP, display AI information.");
    EXPECT_EQ(help.back(), "");
}

}  // namespace

namespace {

// The browsers the console switches on take the side keys from the key
// scrolling: the hints round from the last to the first, the victory
// texts over entries 1 to count-1, round the ends, past the current one.
TEST_F(KRConsoleTest, TheBrowsersStepWithTheSideKeys) {
    KREngine& engine = *mpEngine;
    for (uint32_t id : {10u, 11u, 12u}) engine.mDialogue.marrayHints.InsertLast(id);
    EXPECT_TRUE(Type("MEDIC"));
    KRrawInput left;
    left.mubScrollLeft = 1;
    KRrawInput right;
    right.mubScrollRight = 1;
    // Three hints give indices 0 to 2, and MEDIC has just set the index to 0, so left goes round
    // to 2 and the next right comes back to 0.
    engine.PerformManageKeyScrolling(left);
    EXPECT_EQ(engine.muwHintIndex, 2);
    engine.PerformManageKeyScrolling(right);
    EXPECT_EQ(engine.muwHintIndex, 0);
    engine.PerformManageKeyScrolling(right);
    EXPECT_EQ(engine.muwHintIndex, 1);
    // Switches the hints off, leaving the side keys below to the victory texts.
    EXPECT_TRUE(Type("MEDIC"));

    for (uint32_t id : {20u, 21u, 22u, 23u, 24u}) engine.mDialogue.marrayDebriefing.InsertLast(id);
    // With five entries and the split at 3, the indices that can be shown are 1, 2 and 4.
    engine.mDialogue.mulDebriefingSplit = 3;
    EXPECT_TRUE(Type("EPITAPH"));
    std::vector<uint16_t> shown;
    for (int i = 0; i < 4; ++i) {
        engine.PerformManageKeyScrolling(right);
        shown.push_back(engine.muwVictoryTextIndex);
    }
    // From the 1 that EPITAPH sets, right gives 2, steps over 3 to 4, goes round to 1 and not 0,
    // then gives 2 again.
    EXPECT_EQ(shown, (std::vector<uint16_t>{2, 4, 1, 2}));
    // Two steps left from 2 give 1 and then go round the lower end to 4.
    engine.PerformManageKeyScrolling(left);
    engine.PerformManageKeyScrolling(left);
    EXPECT_EQ(engine.muwVictoryTextIndex, 4);
}

}  // namespace
