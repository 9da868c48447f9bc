// The campaign file reader, the progression between episodes and the
// campaign's record in a stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CampaignTestSupport.h"
#include "CampaignWriter.h"
#include "game/session/KRCampaign.h"
#include "engine/QLFile.h"

namespace {

// Gives each test its own campaign manager and a way to feed it file text. Files are written with
// small letters and forward slashes but attached by a backslash name with capitals, so each attach
// also relies on the file layer matching the two spellings.
class CampaignFileTest : public DataFolderTest {
protected:
    // Writes `text` as "Data\Configuration\test.cpg" and attaches it.
    bool Attach(const std::string& text) {
        WriteFile("data/configuration/test.cpg", text);
        return mCampaign.AttachCampaignFile("Data\\Configuration\\test.cpg");
    }
    // Renders the writer's lines with the given line end and attaches the result like any other
    // text.
    bool Attach(const CampaignWriter& writer, const std::string& lineEnd = "\r\n") {
        return Attach(writer.Text(lineEnd));
    }
    // Uses at(), so an episode that was not read throws and fails the test instead of reading past
    // the vector.
    const KRCampaignInfo& Episode(size_t index) { return mCampaign.mvectorEpisodes.at(index); }

    KRCampaign mCampaign;
};

// The campaign's own slide delay starts at 10, unlike that of an episode, which starts at 5.
TEST_F(CampaignFileTest, TheConstructorRegistersAnEmptyCampaign) {
    EXPECT_EQ(KRCampaign::mpCampaignManager, &mCampaign);
    EXPECT_TRUE(mCampaign.mvectorEpisodes.empty());
    EXPECT_EQ(mCampaign.mulCurrentEpisode, 0u);
    EXPECT_EQ(mCampaign.muwSlideDelay, 10);
}

// Constructing `passing` takes the registration over from mCampaign, and destroying it leaves
// none: the earlier manager is not registered again.
TEST_F(CampaignFileTest, ADestroyedCampaignIsNoLongerRegistered) {
    {
        KRCampaign passing;
        EXPECT_EQ(KRCampaign::mpCampaignManager, &passing);
    }
    EXPECT_EQ(KRCampaign::mpCampaignManager, nullptr);
}

// Final stands between the two episodes to show that it takes no place in the episode list and
// does not end the reading. Episode02 has no keys, so it shows the defaults: no level, position
// (-1, -1), delay 5 and the standard debriefing screens. Episode01 gives Yposition before
// Xposition, so the two are read independently.
TEST_F(CampaignFileTest, EpisodesAndTheFinalSectionAreReadInFileOrder) {
    CampaignWriter file;
    file.Comment(" a comment")
        .Section("Episode01")
        .Key("level", "Level_00")
        .Key("cinematic", "intro.bik")
        .Key("slide", "Slides\\One.pak")
        .Key("slidedelay", "7")
        .Key("title", "The Pass")
        .Key("map", "Map01")
        .Key("Yposition", "45")
        .Key("Xposition", "120")
        .Key("text", "bottom")
        .Key("victory", "Win")
        .Key("defeat", "Lost")
        .Line("")
        .Section("Final")
        .Key("outro", "outro.bik")
        .Key("title", "The End")
        .Key("credits", "credits.bik")
        .Key("slidewin", "win.pak")
        .Key("slideexit", "exit.pak")
        .Key("slidedelay", "3")
        .Key("halvorne", "h.bik")
        .Key("quillmark", "q.bik")
        .Key("demo", "d.bik")
        .Section("Episode02");
    ASSERT_TRUE(Attach(file));

    ASSERT_EQ(mCampaign.mvectorEpisodes.size(), 2u);
    const KRCampaignInfo& one = Episode(0);
    EXPECT_EQ(one.mstrName, "Episode01");
    EXPECT_EQ(one.mstrLevel, "Level_00");
    EXPECT_EQ(one.mstrCinematic, "intro.bik");
    EXPECT_EQ(one.mstrSlide, "Slides\\One.pak");
    EXPECT_EQ(one.muwSlideDelay, 7);
    EXPECT_EQ(one.mstrTitle, "The Pass");
    EXPECT_EQ(one.mstrMap, "Map01");
    EXPECT_EQ(one.mpointMapPosition, QLGeoPoint2D(120, 45));
    EXPECT_TRUE(one.mbTextAtBottom);
    // The file holds only the bare name: "Win" gets the debriefing folder in front and ".sxt"
    // behind.
    EXPECT_EQ(one.mstrVictoryScreen, "Data\\Interface\\Debriefing\\Win.sxt");
    EXPECT_EQ(one.mstrDefeatScreen, "Data\\Interface\\Debriefing\\Lost.sxt");

    const KRCampaignInfo& two = Episode(1);
    EXPECT_EQ(two.mstrName, "Episode02");
    EXPECT_EQ(two.mstrLevel, "");
    EXPECT_EQ(two.mstrVictoryScreen, "Data\\Interface\\Debriefing\\Victory.sxt");
    EXPECT_EQ(two.mstrDefeatScreen, "Data\\Interface\\Debriefing\\GameOver1.sxt");
    EXPECT_EQ(two.mpointMapPosition, QLGeoPoint2D(-1, -1));
    EXPECT_EQ(two.muwSlideDelay, 5);

    EXPECT_EQ(mCampaign.mstrOutro, "outro.bik");
    EXPECT_EQ(mCampaign.mstrTitle, "The End");
    EXPECT_EQ(mCampaign.mstrCredits, "credits.bik");
    EXPECT_EQ(mCampaign.mstrSlideWin, "win.pak");
    EXPECT_EQ(mCampaign.mstrSlideExit, "exit.pak");
    EXPECT_EQ(mCampaign.muwSlideDelay, 3);
    EXPECT_EQ(mCampaign.mstrLogoHalvorne, "h.bik");
    EXPECT_EQ(mCampaign.mstrLogoQuillmark, "q.bik");
    EXPECT_EQ(mCampaign.mstrDemo, "d.bik");
    EXPECT_EQ(mCampaign.mstrFileName, "Data\\Configuration\\test.cpg");
}

// One key line in an episode section, and what it leaves in the episode.
struct EpisodeKeyCase {
    // Written as the only line below "[E]", so each expected field the line does not set must
    // still hold its default.
    const char* line;
    const char* level;
    const char* title;
    // An axis that no line sets stays at -1.
    float x, y;
    // An episode without a usable slidedelay line keeps 5. The field has 16 bits, which decides
    // what large and negative numbers turn into.
    uint16_t delay;
    bool bottom;
};

TEST_F(CampaignFileTest, EpisodeKeyLinesAreSplitAndConvertedAsTheGameReadsThem) {
    // Numbers are read from their leading digits: "12.5" gives 12, "-7px" gives -7, and text
    // without digits gives 0 rather than the default. Delays are then cut to 16 bits, so 70000
    // becomes 70000 - 65536 = 4464 and -1 becomes 65535. Text values are compared exactly, so
    // "Bottom" and "bottom " with its trailing blank do not count as "bottom".
    const EpisodeKeyCase cases[] = {
        {"level=Level_03", "Level_03", "", -1, -1, 5, false},
        {"level = Level_03", "Level_03", "", -1, -1, 5, false},      // blanks around "=" go
        {"level\t=Level_03", "Level_03", "", -1, -1, 5, false},      // a tab ends the key too
        {"level=\tLevel_03", "\tLevel_03", "", -1, -1, 5, false},    // a tab after "=" stays
        {"level==  Level_03 ", "Level_03 ", "", -1, -1, 5, false},   // every "=" and blank after it goes
        {" level=Level_03", "", "", -1, -1, 5, false},               // blanks before a key stay: no such key
        {"Level=Level_03", "", "", -1, -1, 5, false},                // keys are case-sensitive
        {"=Level_03", "", "", -1, -1, 5, false},                     // an empty key
        {"title=A=B", "", "A=B", -1, -1, 5, false},
        {"Xposition=120", "", "", 120, -1, 5, false},
        {"Yposition=45", "", "", -1, 45, 5, false},
        {"Xposition=12.5", "", "", 12, -1, 5, false},
        {"Xposition=  -7px", "", "", -7, -1, 5, false},
        {"Xposition=x", "", "", 0, -1, 5, false},
        {"slidedelay=abc", "", "", -1, -1, 0, false},
        {"slidedelay=70000", "", "", -1, -1, 4464, false},
        {"slidedelay=-1", "", "", -1, -1, 65535, false},
        {"text=bottom", "", "", -1, -1, 5, true},
        {"text=Bottom", "", "", -1, -1, 5, false},
        {"text=bottom ", "", "", -1, -1, 5, false},
        {"unknown=1", "", "", -1, -1, 5, false},
    };
    for (const EpisodeKeyCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Attaching appends episodes, so every case needs a new manager to find its own episode at
        // index 0.
        KRCampaign campaign;
        WriteFile("case.cpg", std::string("[E]\r\n") + c.line + "\r\n");
        ASSERT_TRUE(campaign.AttachCampaignFile("case.cpg"));
        ASSERT_EQ(campaign.mvectorEpisodes.size(), 1u);
        const KRCampaignInfo& e = campaign.mvectorEpisodes[0];
        EXPECT_EQ(e.mstrLevel, c.level);
        EXPECT_EQ(e.mstrTitle, c.title);
        EXPECT_EQ(e.mpointMapPosition, QLGeoPoint2D(c.x, c.y));
        EXPECT_EQ(e.muwSlideDelay, c.delay);
        EXPECT_EQ(e.mbTextAtBottom, c.bottom);
    }
}

// Only the exact name "Final" opens the final section. Any other name adds an episode, even one
// already used, which gives three here: "final", "E" and a second "E".
TEST_F(CampaignFileTest, SectionNamesDecideBetweenEpisodesAndTheFinalSection) {
    CampaignWriter file;
    file.Section("final")  // small letters: an episode
        .Key("outro", "a.bik")
        .Section("Final")
        .Key("outro", "b.bik")
        .Key("slidedelay", "4")
        .Key("demo", "d.bik")
        .Section("E")
        .Key("level", "one")
        .Key("level", "two")  // the last value counts
        .Section("E")          // a second section of the same name
        .Section("Final")      // empties the final names again, keeps the delay
        .Key("quillmark", "q.bik");
    ASSERT_TRUE(Attach(file));
    ASSERT_EQ(mCampaign.mvectorEpisodes.size(), 3u);
    EXPECT_EQ(Episode(0).mstrName, "final");
    EXPECT_EQ(Episode(1).mstrLevel, "two");
    EXPECT_EQ(Episode(2).mstrName, "E");
    // "b.bik" and "d.bik" were read in the first Final section and emptied when the second one
    // opened. The logo came after that and stays, and the delay of 4 is not among the values
    // emptied.
    EXPECT_EQ(mCampaign.mstrOutro, "");
    EXPECT_EQ(mCampaign.mstrDemo, "");
    EXPECT_EQ(mCampaign.mstrLogoQuillmark, "q.bik");
    EXPECT_EQ(mCampaign.muwSlideDelay, 4);
}

// Names and values must come out without a stray carriage return, whichever line end the file
// uses.
TEST_F(CampaignFileTest, LinesEndedByLineFeedAloneReadLikeCarriageReturnLineFeed) {
    CampaignWriter file;
    file.Section("Level 1").Key("level", "Level_00").Key("title", "Dawn").Section("Final").Key("outro", "o.bik");
    for (const char* end : {"\r\n", "\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        KRCampaign campaign;
        WriteFile("ends.cpg", file.Text(end));
        ASSERT_TRUE(campaign.AttachCampaignFile("ends.cpg"));
        ASSERT_EQ(campaign.mvectorEpisodes.size(), 1u);
        EXPECT_EQ(campaign.mvectorEpisodes[0].mstrName, "Level 1");
        EXPECT_EQ(campaign.mvectorEpisodes[0].mstrLevel, "Level_00");
        EXPECT_EQ(campaign.mvectorEpisodes[0].mstrTitle, "Dawn");
        EXPECT_EQ(campaign.mstrOutro, "o.bik");
    }
    // A last line without any line end is taken whole.
    KRCampaign campaign;
    // The file ends right after the value, so the reader has to finish the line at the end of the
    // file.
    WriteFile("last.cpg", "[E]\r\nlevel=Level_00");
    ASSERT_TRUE(campaign.AttachCampaignFile("last.cpg"));
    EXPECT_EQ(campaign.mvectorEpisodes.at(0).mstrLevel, "Level_00");
}

// Lines the reader cannot take apart are reported and skipped; the lines
// around them read as usual.
struct MalformedCase {
    const char* name;
    const char* text;
    // Counts the episodes left after the malformed line, which shows whether the reader carried on
    // behind it.
    size_t episodes;
    const char* firstLevel;  // of episode 0
    // Text expected in exactly one log line. An empty string means the case must log nothing at
    // all.
    const char* report;
};

TEST_F(CampaignFileTest, MalformedLinesAreReportedAndSkipped) {
    // In the one-character section case, the key after "[" must not reach episode E: the last
    // value counts, so E would otherwise hold Level_09. That key brings no second report either,
    // since the file is named only once in the log. A refused level leaves the episode in the list
    // with an empty level.
    const MalformedCase cases[] = {
        {"key before any section", "level=Level_09\r\n[E]\r\nlevel=Level_00\r\n", 1, "Level_00",
         "belongs to no episode"},
        {"section line of one character", "[E]\r\nlevel=Level_00\r\n[\r\nlevel=Level_09\r\n[F]\r\n", 2, "Level_00",
         "section line needs a name"},
        {"key line without '='", "[E]\r\nlevel Level_09\r\nlevel=Level_00\r\n", 1, "Level_00", "needs \"=\""},
        {"lone line feeds and empty lines", "\n\r\n[E]\n\nlevel=Level_00\r\n\n", 1, "Level_00", ""},
        {"level leaving the data folder", "[E]\r\nlevel=..\\..\\etc\\passwd\r\n", 1, "", "leaves the data folder"},
        {"absolute level", "[E]\r\nlevel=/etc/passwd\r\n", 1, "", "leaves the data folder"},
        {"drive letter", "[E]\r\nlevel=C:\\Windows\r\n", 1, "", "leaves the data folder"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened anew for each case, so that the counts below cover this file's reports alone.
        LogCapture log;
        KRCampaign campaign;
        WriteFile("bad.cpg", c.text);
        ASSERT_TRUE(campaign.AttachCampaignFile("bad.cpg"));
        // Has to stop the test on a mismatch, because the next line reads episode 0.
        ASSERT_EQ(campaign.mvectorEpisodes.size(), c.episodes);
        EXPECT_EQ(campaign.mvectorEpisodes[0].mstrLevel, c.firstLevel);
        if (c.report[0] != '\0') {
            EXPECT_EQ(log.Count(c.report), 1u);
            EXPECT_EQ(log.Count("bad.cpg"), 1u) << "the report names the file";
        } else {
            EXPECT_TRUE(log.Lines().empty());
        }
    }
}

// Both slash styles count as separators, and the check covers keys of the episode and of the final
// section. A refused name leaves the field as it was, so the two screens keep their standard names
// while the others stay empty.
TEST_F(CampaignFileTest, NamesThatLeaveTheDataFolderAreRefusedForEveryFileKey) {
    CampaignWriter file;
    file.Section("E")
        .Key("cinematic", "..\\x.bik")
        .Key("slide", "a/../../x.pak")
        .Key("map", "\\maps\\x")
        .Key("victory", "..\\..\\x")
        .Key("defeat", "../x")
        .Key("level", "Levels\\..x")  // ".." only as a whole component
        .Section("Final")
        .Key("outro", "../x.bik")
        .Key("slideexit", "/x.pak");
    LogCapture log;
    ASSERT_TRUE(Attach(file));
    const KRCampaignInfo& e = Episode(0);
    EXPECT_EQ(e.mstrCinematic, "");
    EXPECT_EQ(e.mstrSlide, "");
    EXPECT_EQ(e.mstrMap, "");
    EXPECT_EQ(e.mstrVictoryScreen, "Data\\Interface\\Debriefing\\Victory.sxt");
    EXPECT_EQ(e.mstrDefeatScreen, "Data\\Interface\\Debriefing\\GameOver1.sxt");
    EXPECT_EQ(e.mstrLevel, "Levels\\..x");
    EXPECT_EQ(mCampaign.mstrOutro, "");
    EXPECT_EQ(mCampaign.mstrSlideExit, "");
    // Five refusals come from the episode (cinematic, slide, map, victory, defeat) and two from
    // Final (outro, slideexit). The level passes and adds none.
    EXPECT_EQ(log.Count("leaves the data folder"), 7u);
}

TEST_F(CampaignFileTest, AMissingFileIsReportedAndLeavesTheEpisodesAsTheyWere) {
    ASSERT_TRUE(Attach(CampaignWriter().Section("E").Key("level", "Level_00")));
    LogCapture log;
    EXPECT_FALSE(mCampaign.AttachCampaignFile("Data\\Configuration\\none.cpg"));
    EXPECT_EQ(log.Count("Unable to open campaign file Data\\Configuration\\none.cpg"), 1u);
    EXPECT_EQ(mCampaign.mvectorEpisodes.size(), 1u);
    // The name is taken over even though opening failed, so mstrFileName alone does not show which
    // file the episodes came from.
    EXPECT_EQ(mCampaign.mstrFileName, "Data\\Configuration\\none.cpg");
}

// Attaching never clears the list: B lands behind A at index 1, and indices already in use keep
// their meaning.
TEST_F(CampaignFileTest, ASecondFileAppendsItsEpisodes) {
    WriteFile("a.cpg", "[A]\r\n");
    WriteFile("b.cpg", "[B]\r\nlevel=x\r\n");
    ASSERT_TRUE(mCampaign.AttachCampaignFile("a.cpg"));
    ASSERT_TRUE(mCampaign.AttachCampaignFile("b.cpg"));
    ASSERT_EQ(mCampaign.mvectorEpisodes.size(), 2u);
    EXPECT_EQ(Episode(1).mstrName, "B");
}

// Comment and empty lines are passed over within a call, so the first call already returns the
// section. Blanks and tabs before "=" and blanks after it are dropped, while the blank before the
// key and the one after the value stay. At the end of the file, further calls keep giving the same
// answer.
TEST_F(CampaignFileTest, ReadIniLineReportsSectionsKeysAndTheEnd) {
    WriteFile("lines.cpg", ";c\r\n\r\n[Sec]\r\n key \t =  value \r\n");
    QLFile file;
    ASSERT_EQ(file.Open("lines.cpg", QLFile::kRead), QLFile::kNoError);
    EXPECT_EQ(mCampaign.ReadIniLine(file), KRCampaign::kSectionLine);
    EXPECT_EQ(mCampaign.GetCurrentSection(), "Sec");
    EXPECT_EQ(mCampaign.ReadIniLine(file), KRCampaign::kKeyLine);
    EXPECT_EQ(mCampaign.GetCurrentKey(), " key");
    EXPECT_EQ(mCampaign.GetCurrentValue(), "value ");
    EXPECT_EQ(mCampaign.ReadIniLine(file), KRCampaign::kEndOfFile);
    EXPECT_EQ(mCampaign.ReadIniLine(file), KRCampaign::kEndOfFile);
}

// ------------------------------------------------------------ progression

class CampaignProgressionTest : public CampaignFileTest {
protected:
    // Three episodes for the progression tests. Two has no keys, so it covers moving to an episode
    // without a level, and One alone has its own victory screen and map.
    void SetUp() override {
        CampaignFileTest::SetUp();
        ASSERT_TRUE(Attach(CampaignWriter()
                               .Section("One").Key("level", "Level_00").Key("victory", "V1").Key("map", "M1")
                               .Section("Two")
                               .Section("Three").Key("level", "Level_02")));
    }
    // Starts with a text that no episode uses, so a refused step can be told from one that stores
    // an empty level.
    std::string mLevel = "unchanged";
};

// Walks through indices 0, 1 and 2, steps off the end, and then returns to index 0. Reaching an
// episode without a level still succeeds and stores an empty string, so callers must go by the
// return value, not by the level.
TEST_F(CampaignProgressionTest, EpisodesFollowEachOtherAndTheEndIsReported) {
    ASSERT_TRUE(mCampaign.ProceedToLevel(KRProgressionFirst, mLevel, 0));
    EXPECT_EQ(mLevel, "Level_00");
    ASSERT_TRUE(mCampaign.ProceedToLevel(KRProgressionNext, mLevel, 0));
    EXPECT_EQ(mLevel, "") << "an episode without a level";
    ASSERT_TRUE(mCampaign.ProceedToLevel(KRProgressionNext, mLevel, 0));
    EXPECT_EQ(mLevel, "Level_02");
    EXPECT_EQ(mCampaign.mulCurrentEpisode, 2u);

    mLevel = "unchanged";
    EXPECT_FALSE(mCampaign.ProceedToLevel(KRProgressionNext, mLevel, 0));
    // Repeated on purpose: the index stops at 3, the number of episodes, however often Next is
    // asked for.
    EXPECT_FALSE(mCampaign.ProceedToLevel(KRProgressionNext, mLevel, 0));
    EXPECT_EQ(mCampaign.mulCurrentEpisode, 3u) << "one past the last episode";
    EXPECT_EQ(mLevel, "unchanged");

    // A finished campaign answers without reading past its episodes.
    EXPECT_EQ(mCampaign.GetCurrentEpisode(), nullptr);
    EXPECT_EQ(mCampaign.GetVictoryScreen(), "Data\\Interface\\Debriefing\\Victory.sxt");
    EXPECT_EQ(mCampaign.GetDefeatScreen(), "Data\\Interface\\Debriefing\\GameOver1.sxt");
    std::string map = "none";
    QLGeoPoint2D position(5, 5);
    bool bottom = true;
    EXPECT_FALSE(mCampaign.GetMenuMapInfo(map, position, bottom));
    EXPECT_EQ(map, "none");
    // With no current episode the two answers differ: the slide call gives false, the cinematic
    // call true.
    EXPECT_FALSE(mCampaign.IfAnySlidePlayIt());
    EXPECT_TRUE(mCampaign.IfAnyCinematicPlayIt());

    // The finished state is not final: choosing an episode by index makes the campaign usable
    // again.
    ASSERT_TRUE(mCampaign.ProceedToLevel(KRProgressionIndex, mLevel, 0));
    EXPECT_EQ(mCampaign.GetVictoryScreen(), "Data\\Interface\\Debriefing\\V1.sxt");
    EXPECT_TRUE(mCampaign.GetMenuMapInfo(map, position, bottom));
    EXPECT_EQ(map, "M1");
    // Episode One sets a map but no position, so the earlier (5, 5) and true are overwritten with
    // its defaults.
    EXPECT_EQ(position, QLGeoPoint2D(-1, -1));
    EXPECT_FALSE(bottom);
}

TEST_F(CampaignProgressionTest, IndicesOutsideTheCampaignAreRefused) {
    ASSERT_TRUE(mCampaign.ProceedToLevel(KRProgressionIndex, mLevel, 2));
    EXPECT_EQ(mLevel, "Level_02");
    LogCapture log;
    mLevel = "unchanged";
    // 3 equals the number of episodes and is the first index refused; 65535 is the largest the
    // parameter can carry. Both must leave the episode and the caller's string alone.
    for (uint16_t index : {uint16_t{3}, uint16_t{65535}}) {
        EXPECT_FALSE(mCampaign.ProceedToLevel(KRProgressionIndex, mLevel, index));
        EXPECT_EQ(mCampaign.mulCurrentEpisode, 2u);
        EXPECT_EQ(mLevel, "unchanged");
    }
    EXPECT_FALSE(mCampaign.ProceedToLevel(static_cast<KRCampaignProgression>(7), mLevel, 0));
    EXPECT_FALSE(mCampaign.PlayCinematic(3u));
    // Two refused indices and PlayCinematic(3) make three. The unknown progression value is
    // refused as well but does not add to this message.
    EXPECT_EQ(log.Count("not in the campaign"), 3u);
}

// A file with only a Final section attaches successfully yet has nothing to play, so even index 0
// is refused.
TEST_F(CampaignFileTest, AnEmptyCampaignHasNoFirstEpisode) {
    ASSERT_TRUE(Attach(CampaignWriter().Section("Final").Key("outro", "o.bik")));
    std::string level = "unchanged";
    EXPECT_FALSE(mCampaign.ProceedToLevel(KRProgressionFirst, level, 0));
    EXPECT_FALSE(mCampaign.ProceedToLevel(KRProgressionNext, level, 0));
    EXPECT_FALSE(mCampaign.ProceedToLevel(KRProgressionIndex, level, 0));
    EXPECT_EQ(level, "unchanged");
    EXPECT_EQ(mCampaign.GetCurrentEpisode(), nullptr);
}

// ------------------------------------------------------------ record

TEST_F(CampaignProgressionTest, TheRecordKeepsTheFileAndTheEpisode) {
    ASSERT_TRUE(mCampaign.ProceedToLevel(KRProgressionIndex, mLevel, 2));
    {
        // The inner scope closes the file before its bytes are read back.
        QLFile out("record.bin", QLFile::kWrite);
        ASSERT_TRUE(mCampaign.Serialize(out));
    }
    const std::string bytes = ReadFile("record.bin");
    const std::string name = "Data\\Configuration\\test.cpg";
    // The record is a 2-byte length, the name without a terminator, and a 4-byte index, low byte
    // first: 2 + 27 + 4 = 33 bytes for this name.
    ASSERT_EQ(bytes.size(), 2 + name.size() + 4);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), name.size());
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes.substr(2, name.size()), name);
    EXPECT_EQ(bytes.substr(2 + name.size()), std::string("\x02\0\0\0", 4));

    // A fresh manager attaches the named file and takes the episode.
    KRCampaign loaded;
    QLFile in("record.bin", QLFile::kRead);
    ASSERT_TRUE(loaded.Serialize(in));
    EXPECT_EQ(loaded.mstrFileName, name);
    // The record holds no episodes. These three come from reading the named campaign file again,
    // which therefore has to exist when a record is loaded.
    EXPECT_EQ(loaded.mvectorEpisodes.size(), 3u);
    EXPECT_EQ(loaded.mulCurrentEpisode, 2u);
}

TEST_F(CampaignProgressionTest, ADamagedRecordIsRefused) {
    const std::string name = "Data\\Configuration\\test.cpg";
    // The low byte of the length, 27 for this name. The cases add the high byte themselves.
    const std::string length(1, static_cast<char>(name.size()));
    struct Case {
        const char* what;
        std::string bytes;
        const char* report;
    };
    // The offsets follow the record's layout: the length at 0, the name at 2 and the index at 2 +
    // 27 = 29. Strings with zero bytes are built with an explicit size, since they would otherwise
    // end at the first zero. The index case uses 4, one beyond the 3 that a finished campaign
    // holds.
    const Case cases[] = {
        {"cut in the length", std::string("\x05", 1), "record.bin, file, offset 0: 2 bytes wanted, 1 left"},
        {"cut in the name", length + std::string("\0", 1) + "Data",
         "record.bin, file, offset 2: 27 bytes wanted, 4 left"},
        {"cut in the index", length + std::string("\0", 1) + name + "\x01",
         "record.bin, file, offset 29: 4 bytes wanted, 1 left"},
        {"index past the episodes", length + std::string("\0", 1) + name + std::string("\x04\0\0\0", 4),
         "not in the campaign"},
        {"file outside the data folder", std::string("\x06\0", 2) + "..\\a.c" + std::string("\0\0\0\0", 4),
         "leaves the data folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("record.bin", c.bytes);
        LogCapture log;
        QLFile in("record.bin", QLFile::kRead);
        // Set to a value that none of the records contains, so an index taken from a refused
        // record would show.
        mCampaign.mulCurrentEpisode = 1;
        EXPECT_FALSE(mCampaign.Serialize(in));
        EXPECT_EQ(log.Count(c.report), 1u);
        EXPECT_EQ(mCampaign.mulCurrentEpisode, 1u);
        // A refused record must not append episodes either, even when the name in it is valid and
        // only the index is wrong.
        EXPECT_EQ(mCampaign.mvectorEpisodes.size(), 3u);
    }
}

TEST(CampaignNames, OnlyNamesInsideTheDataFolderAreDataNames) {
    // ".." is refused only when it is a whole component between separators, so "..x" and "x.."
    // pass while "a/.." does not. A leading slash of either kind or a drive letter is refused too.
    // The empty name passes, as does ".".
    const std::pair<const char*, bool> cases[] = {
        {"", true},           {"intro.bik", true},     {"Slides\\One.pak", true}, {"a/b/c", true},
        {"..x", true},        {"x..", true},           {".", true},               {"..", false},
        {"..\\x", false},     {"a\\..\\b", false},     {"a/..", false},           {"\\x", false},
        {"/x", false},        {"C:x", false},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(KRCampaign::IsDataName(name), expected) << name;
}

}  // namespace
