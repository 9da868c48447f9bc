// Player profiles, the profile archive and the save-game catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CutReadLines.h"
#include "DataFolderTest.h"
#include "LogCapture.h"
#include "game/session/KRCampaign.h"
#include "game/session/KRCustomSaveGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/session/KRQuickSaveGame.h"
#include "game/KRglobalOptions.h"
#include "ProfileWriter.h"
#include "SavedGameDamage.h"

namespace {
namespace fs = std::filesystem;

// Each test works in its own folder, where the profile archive, the save files and the logs' file
// names can be compared with what the test wrote. Saves go to disk directly, past the game's own
// writer, so the entries in memory learn of them only by reading the files.
class ProfileTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // The archive and the saves are found by this prefix, so it has to be set before the
        // manager loads or saves anything.
        gGlobalOptions.mstrSavePrefix = mPrefPath;
        Bytes keys;
        KeySetRecord::Preset(0).Append(keys);
        // The file's number counts from 1, the preset's from 0: preset 0 goes into keyset1.cfg.
        WriteFileBytes("data/configuration/keyset1.cfg", keys);
        mManager = std::make_unique<KRPlayerProfileManager>();
    }
    void TearDown() override {
        mManager.reset();
        mCampaign.reset();
        // The static pointer is cleared along with the campaign, so that no later test can follow
        // it to a freed object.
        KRCampaign::mpCampaignManager = nullptr;
        gGlobalOptions.mstrSavePrefix.clear();
        DataFolderTest::TearDown();
    }
    void UseCampaign(std::initializer_list<std::string> names) {
        mCampaign = std::make_unique<KRCampaign>();
        for (const std::string& name : names) {
            KRCampaignInfo episode;
            episode.mstrName = name;
            mCampaign->mvectorEpisodes.push_back(episode);
        }
    }
    std::string Archive() const { return mPrefPath + "Profiles"; }
    // Lines that name the preferences folder, which holds the player's home:
    // a file in it is named by its name inside it.
    static size_t HomeNamed(const LogCapture& log, const std::string& pref) {
        // Searches without the folder's closing separator, so a line that names the folder itself
        // is counted too.
        return log.Count(pref.substr(0, pref.size() - 1));
    }
    Bytes ArchiveBytes() const {
        Bytes bytes;
        ReadFileBytes(Archive(), bytes);
        return bytes;
    }
    void WriteArchive(const Bytes& bytes) { ASSERT_TRUE(WriteFileBytes(Archive(), bytes)); }
    std::string SavePath(unsigned profile, const std::string& file) const {
        // The folder is only a prefix of the file name: save Save_000.dat of profile 1 becomes
        // "Profile_01_Save_000.dat". Numbers below 10 get a leading zero.
        return mPrefPath + "Profile_" + (profile < 10 ? "0" : "") + std::to_string(profile) + "_" + file;
    }
    void WriteSave(unsigned profile, const std::string& file, const SaveHeader& header = SaveHeader()) {
        ASSERT_TRUE(WriteFileBytes(SavePath(profile, file), header.Build()));
    }
    // A new own save of `level` whose file holds `header`, filed by its time.
    KRCustomSaveGame* OwnSave(KRPlayerProfile& profile, unsigned level, const SaveHeader& header) {
        KRCustomSaveGame* save = profile.AddCustomSaveGame(level);
        WriteSave(profile.mulNumber, save->GetFileName(), header);
        // The index is ordered by time, and reading the header changes the entry's time. So the
        // entry is taken out first and filed again afterwards; changed in place, it would keep the
        // position of its old time.
        profile.RemoveCustomSaveGameFromIndex(save);
        save->ReflectFromSaveGameFile();
        profile.AddCustomSaveGameToIndex(save);
        return save;
    }
    static SaveHeader At(uint16_t day, uint16_t month, uint16_t hour, uint16_t minute, uint16_t second) {
        SaveHeader header;
        // The day is the fourth field, after one that stays 0, and not next to the month.
        header.stamp = {2024, month, 0, day, hour, minute, second, 0};
        return header;
    }
    static ProfileRecord Profile(uint32_t number, const std::string& name) {
        ProfileRecord record;
        record.number = number;
        record.name = ProfileRecord::Units(name);
        record.keys.preset = record.keysSecond.preset = 2;
        return record;
    }
    // An archive of two profiles with saves, every field off its default.
    ProfileArchive RichArchive() {
        ProfileArchive archive;
        // Above both numbers in use, 2 and 5, as the counter has to be for a new profile not to
        // take an existing one's files.
        archive.nextProfileNumber = 6;
        ProfileRecord first = Profile(2, "Mara");
        first.currentLevel = 3;
        first.levelReached = 4;
        // 3 minutes and 5 seconds, so the whole minutes read from it must be 3.
        first.playMilliseconds = 185000;
        first.keys = KeySetRecord::Preset(1);
        first.keysSecond = KeySetRecord::Preset(0);
        first.soundFlags[1] = 1;
        first.dialogue = 2;
        first.music = 5;
        first.viewConeOption = 1;
        first.height = 768.0f;
        first.nextSaveNumber = 3;
        first.saves = {{1, "Save_000.dat"}, {3, "Save_002.dat"}};
        // The files have to exist, because loading drops a catalogue entry whose file is gone, and
        // the archive saved afterwards would then differ from this one.
        WriteSave(2, "Save_000.dat", At(1, 2, 10, 0, 0));
        WriteSave(2, "Save_002.dat", At(1, 2, 11, 0, 0));
        archive.profiles = {first, Profile(5, "Tobin")};
        // An index into the list and not a profile number: 1 is Tobin, whose number is 5.
        archive.active = 1;
        return archive;
    }

    std::unique_ptr<KRPlayerProfileManager> mManager;
    std::unique_ptr<KRCampaign> mCampaign;
};

TEST_F(ProfileTest, NoArchiveGivesOneActiveDefaultProfileOnDisk) {
    EXPECT_TRUE(mManager->Load());
    ASSERT_EQ(mManager->GetProfileCount(), 1u);
    KRPlayerProfile* profile = mManager->GetActiveProfile();
    ASSERT_EQ(profile, mManager->GetProfile(0));
    EXPECT_EQ(profile->GetName(), L"Cade Brannock");
    EXPECT_EQ(profile->mulNumber, 0u);
    EXPECT_EQ(profile->mulCurrentLevel, 0u);
    EXPECT_EQ(profile->mulLevelReached, 0u);

    std::string dump;
    ASSERT_TRUE(DumpProfileArchive(ArchiveBytes(), dump)) << dump;
    // The default profile took number 0, and loading has already written the archive with the
    // counter moved on to 1, without a call to Save.
    EXPECT_NE(dump.find("next profile number 1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("name \"Cade Brannock\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("active 0\n"), std::string::npos) << dump;
    EXPECT_EQ(profile->GetSaveGameDirectory(), mPrefPath + "Profile_00_");
    EXPECT_EQ(GetBriefingDirectory(), "Briefing_");
}

TEST_F(ProfileTest, InvalidArchivesAreKeptAsideAndRecreated) {
    struct Case {
        uint32_t magic, version;
        const char* aside;
    } cases[] = {
        {0x464F5250, 773, "Profiles.bak"},  // the magic written the other way round
        {0x50524F46, 772, "Profiles.bak"},
        {0x50524F46, 774, "Profiles.v774.bak"},  // a newer game's archive keeps a name of its own
    };
    for (const Case& c : cases) {
        ProfileArchive archive = RichArchive();
        archive.magic = c.magic;
        archive.version = c.version;
        const Bytes original = archive.Build();
        WriteArchive(original);
        KRPlayerProfileManager manager;
        EXPECT_TRUE(manager.Load());
        // Neither of the archive's two profiles is taken over: a wrong magic or version rejects
        // the whole file, although the rest of it would be readable.
        ASSERT_EQ(manager.GetProfileCount(), 1u) << c.version;
        EXPECT_EQ(manager.GetActiveProfile()->GetName(), L"Cade Brannock");
        Bytes aside;
        ASSERT_TRUE(ReadFileBytes(mPrefPath + c.aside, aside)) << c.aside;
        EXPECT_EQ(aside, original);
        std::string dump;
        EXPECT_TRUE(DumpProfileArchive(ArchiveBytes(), dump)) << dump;
        // Two of the cases use the same name; a file left from the first would hide that the
        // second was not kept.
        fs::remove(mPrefPath + c.aside);
    }
}

TEST_F(ProfileTest, AProfileIsActiveAfterEveryLoad) {
    // No profiles at all: a default one, active.
    ProfileArchive empty;
    // Even without profiles the archive's counter counts: the default profile gets number 4 and
    // not 0, so it cannot pick up the files of an earlier one.
    empty.nextProfileNumber = 4;
    WriteArchive(empty.Build());
    EXPECT_TRUE(mManager->Load());
    ASSERT_EQ(mManager->GetProfileCount(), 1u);
    EXPECT_EQ(mManager->GetActiveProfile()->mulNumber, 4u);

    // Active index = N, or -1: the first profile.
    for (int32_t active : {2, -1}) {
        ProfileArchive archive = RichArchive();
        archive.active = active;
        WriteArchive(archive.Build());
        KRPlayerProfileManager manager;
        EXPECT_TRUE(manager.Load());
        EXPECT_EQ(manager.GetActiveProfile(), manager.GetProfile(0)) << active;
    }
}

TEST_F(ProfileTest, ArchiveRoundTripsByteForByte) {
    // Gives an episode to each of the levels 0 to 4, the highest that the archive mentions.
    UseCampaign({"One", "Two", "Three", "Four", "Five"});
    const Bytes original = RichArchive().Build();
    WriteArchive(original);
    ASSERT_TRUE(mManager->Load());
    ASSERT_EQ(mManager->GetProfileCount(), 2u);
    KRPlayerProfile* mara = mManager->GetProfile(0);
    EXPECT_EQ(mManager->GetActiveProfile(), mManager->GetProfile(1));
    EXPECT_EQ(mara->GetName(), L"Mara");
    EXPECT_EQ(mara->mulPlayMinutes, 3u);
    EXPECT_EQ(mara->mKeyConfig.muwPreset, 3);
    EXPECT_EQ(mara->mGraphicConfig.mvectorOffset.y, 144.0f);
    EXPECT_EQ(mara->GetCustomSaveGameCount(), 2u);
    EXPECT_EQ(mara->GetCustomSaveGames(3)->Count(), 1);
    ASSERT_TRUE(mManager->Save());
    // Holds only if each field that is read is also kept and written back unchanged, including the
    // ones the game itself has no use for at this point. A new field has to go into both the
    // reader and the writer.
    EXPECT_EQ(ArchiveBytes(), original);
}

TEST_F(ProfileTest, DamagedArchivesLoadAndTheOriginalSurvives) {
    const Bytes original = RichArchive().Build();
    auto check = [&](const Bytes& damaged, const std::string& what) {
        // Empties the folder for each damage, so the copy found below is the one this load left
        // behind and not an earlier one.
        for (const auto& entry : fs::directory_iterator(mPrefPath)) fs::remove(entry.path());
        WriteArchive(damaged);
        KRPlayerProfileManager manager;
        // The result is not checked, since a flipped bit may leave an archive that is still
        // readable. What must hold in either case is an active profile and a surviving copy of the
        // bytes.
        manager.Load();
        ASSERT_NE(manager.GetActiveProfile(), nullptr) << what;
        // Either read as it stood (still the archive) or kept aside.
        bool kept = false;
        for (const auto& entry : fs::directory_iterator(mPrefPath)) {
            Bytes bytes;
            ReadFileBytes(entry.path().string(), bytes);
            kept = kept || bytes == damaged;
        }
        EXPECT_TRUE(kept) << what;
        EXPECT_TRUE(manager.Save()) << what;
    };
    for (size_t size = 0; size < original.size(); ++size) check(Truncated(original, size), "cut at " + std::to_string(size));
    // Steps of 5 meet each of the eight bit positions in turn, 0, 5, 2, 7, 4, 1, 6 and 3, at a
    // fifth of the cost of flipping all the bits.
    for (size_t bit = 0; bit < original.size() * 8; bit += 5) check(BitFlipped(original, bit), "bit " + std::to_string(bit));
}

// An archive cut anywhere, its header included, says where its read ran
// out in the readers' one form, the offset and the bytes left from it
// adding up to the size the cut left; its other lines tell the outcome.
TEST_F(ProfileTest, ACutArchiveSaysWhereItsReadRanOut) {
    const Bytes original = RichArchive().Build();
    const auto isArchive = [](const std::string& file) { return file == "Profiles"; };
    const auto isOutcome = [](const std::string& line) {
        return line.find("The profile archive 'Profiles' is damaged: ") != std::string::npos ||
               line.find("The old profile archive is kept as 'Profiles.bak'.") != std::string::npos;
    };
    // Lines that fit neither form are gathered over all the cuts and listed once at the end,
    // instead of failing at each one.
    std::vector<std::string> unplaced;
    for (size_t size = 0; size < original.size(); ++size) {
        // The folder is not emptied between cuts, so the ".bak" of the previous round is already
        // there. It has to be replaced under the same name, because the outcome check accepts no
        // other.
        WriteArchive(Truncated(original, size));
        LogCapture log;
        KRPlayerProfileManager manager;
        EXPECT_TRUE(manager.Load());
        size_t placed = 0;
        for (const std::string& line : log.LinesAtLeast(SDL_LOG_PRIORITY_WARN)) {
            if (SaysWhereTheCutStopped(line, isArchive, size))
                ++placed;
            else if (!isOutcome(line))
                unplaced.push_back("cut at " + std::to_string(size) + ": " + line);
        }
        // Exactly one: a cut that is not placed at all fails, and so does one reported by several
        // readers on the way out.
        EXPECT_EQ(placed, 1u) << "cut at " << size << ": " << testing::PrintToString(log.Lines());
    }
    EXPECT_TRUE(unplaced.empty()) << ListedLines(unplaced);
}

// A damaged archive's readable profiles are written back at once, so the
// start after next still has them; the damaged file stays as ".bak".
TEST_F(ProfileTest, ProfilesReadFromADamagedArchiveAreSavedAtOnce) {
    ProfileArchive archive = RichArchive();
    archive.profiles.push_back(Profile(7, "Third"));
    const Bytes original = archive.Build();
    // The missing 20 bytes belong to the last record, so the first two profiles are whole and only
    // the third runs out.
    const Bytes damaged = Truncated(original, original.size() - 20);
    WriteArchive(damaged);
    {
        LogCapture log;
        KRPlayerProfileManager manager;
        EXPECT_TRUE(manager.Load());
        EXPECT_EQ(manager.GetProfileCount(), 2u);
        EXPECT_EQ(log.Count("The profile archive 'Profiles' is damaged: 2 of 3 profiles could be read."), 1u);
        // The line that says where the third ran out names it.
        EXPECT_EQ(log.Count("Profiles, profile 2, offset "), 1u) << testing::PrintToString(log.Lines());
        EXPECT_EQ(log.Count("The old profile archive is kept as 'Profiles.bak'."), 1u);
        EXPECT_EQ(HomeNamed(log, mPrefPath), 0u) << testing::PrintToString(log.Lines());
    }
    Bytes aside;
    ASSERT_TRUE(ReadFileBytes(Archive() + ".bak", aside));
    EXPECT_EQ(aside, damaged);
    // A second manager stands for the next start: it sees only what the first one wrote to disk
    // during its load.
    KRPlayerProfileManager again;
    ASSERT_TRUE(again.Load());
    ASSERT_EQ(again.GetProfileCount(), 2u) << "the recovered profiles were not written back";
    EXPECT_EQ(again.GetProfile(0)->GetName(), L"Mara");
    EXPECT_EQ(again.GetProfile(0)->mulLevelReached, 4u);
    EXPECT_EQ(again.GetProfile(1)->GetName(), L"Tobin");
}

// A first start is no error; saving into a folder that refuses it names the
// path and the system's reason.
TEST_F(ProfileTest, MessagesSayWhatHappenedAndWhy) {
    {
        LogCapture log;
        ASSERT_TRUE(mManager->Load());
        EXPECT_EQ(log.Count("No profile archive yet at 'Profiles'"), 1u);
        EXPECT_EQ(HomeNamed(log, mPrefPath), 0u) << testing::PrintToString(log.Lines());
        EXPECT_EQ(log.CountAtLeast(SDL_LOG_PRIORITY_WARN), 0u) << "a first start is not an error";
    }
    fs::remove(Archive());
    // A folder that does not exist makes the save fail. The message shows its name but not the
    // part of the path before it.
    gGlobalOptions.mstrSavePrefix = mPrefPath + "missing/";
    {
        LogCapture log;
        EXPECT_FALSE(mManager->Save());
        EXPECT_EQ(log.Count("Unable to save the profile archive 'missing/Profiles'", "(No such file or directory)"),
                  1u);
        EXPECT_EQ(HomeNamed(log, mPrefPath), 0u) << testing::PrintToString(log.Lines());
        EXPECT_EQ(log.CountAtLeast(SDL_LOG_PRIORITY_ERROR), 1u) << "only the file layer's own failure is an error";
    }
}

TEST_F(ProfileTest, HugeCountsAreBoundedByTheFile) {
    ProfileArchive archive = RichArchive();
    Bytes bytes = archive.Build();
    // The count sits behind three 32-bit words. It claims over two billion profiles; the loader
    // must stop where the file ends and keep the two that are there, without reserving room for
    // the rest.
    PutU32(bytes, 12, 0x7FFFFFFF);  // profile count
    WriteArchive(bytes);
    EXPECT_TRUE(mManager->Load());
    EXPECT_EQ(mManager->GetProfileCount(), 2u);

    // A name length and a save count far past the end.
    ProfileRecord record = Profile(0, "Ann");
    record.saves = {{0, "Save_000.dat"}};
    // Within the record the name length lies at 172. Its 4 bytes, the 6 of "Ann" in 16-bit units
    // and 4 more put the save count at 186. With the 16 bytes before the first record that makes
    // 188 and 202 in the file; a change to the record's layout moves both.
    for (size_t field : {size_t{4 + 4 + 4 + 4 + 66 + 66 + 12 + 12}, size_t{4 + 4 + 4 + 4 + 66 + 66 + 12 + 12 + 4 + 6 + 4}}) {
        ProfileArchive one;
        one.profiles = {record};
        Bytes data = one.Build();
        // So close to the 32-bit limit that adding even 16 wraps round to 0: a bounds check that
        // adds the length to the offset in 32 bits would let it pass.
        PutU32(data, 16 + field, 0xFFFFFFF0);
        WriteArchive(data);
        KRPlayerProfileManager manager;
        manager.Load();
        EXPECT_NE(manager.GetActiveProfile(), nullptr);
    }
}

TEST_F(ProfileTest, AFailedWriteLeavesThePreviousArchive) {
    ASSERT_TRUE(mManager->Load());
    const Bytes before = ArchiveBytes();
    mManager->AddProfile(L"Second");
    // Saving goes through a temporary file, which replaces the archive only once it is complete. A
    // folder of that name blocks the first step, so the old archive is not touched.
    fs::create_directory(mPrefPath + "Profiles.tmp");  // the temporary file cannot be made
    {
        LogCapture log;
        EXPECT_FALSE(mManager->Save());
        EXPECT_EQ(HomeNamed(log, mPrefPath), 0u) << testing::PrintToString(log.Lines());
        EXPECT_EQ(log.Count("Unable to save the profile archive 'Profiles'",
                            "the temporary file cannot be created ("),
                  1u);
    }
    EXPECT_EQ(ArchiveBytes(), before);
    fs::remove(mPrefPath + "Profiles.tmp");
    EXPECT_TRUE(mManager->Save());
    // The added profile was still in memory, and once the obstacle is gone an ordinary save writes
    // it.
    EXPECT_NE(ArchiveBytes(), before);
}

TEST_F(ProfileTest, NamesKeepLow16BitsAndAreCutAtZero) {
    ProfileArchive archive;
    ProfileRecord record = Profile(0, "");
    // The stored length is 5, but the zero in third place ends the name, so "xy" is lost.
    record.name = {'A', 'n', 0, 'x', 'y'};
    archive.profiles = {record};
    archive.nextProfileNumber = 1;
    archive.active = 0;
    WriteArchive(archive.Build());
    ASSERT_TRUE(mManager->Load());
    EXPECT_EQ(mManager->GetProfile(0)->GetName(), L"An");

    // The archive stores 16-bit units: 0x1F600 loses its upper half and comes back as 0xF600, one
    // character and not a surrogate pair.
    mManager->GetProfile(0)->SetName(std::wstring(1, static_cast<wchar_t>(0x1F600)));
    ASSERT_TRUE(mManager->Save());
    KRPlayerProfileManager reread;
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetProfile(0)->GetName(), std::wstring(1, static_cast<wchar_t>(0xF600)));
}

TEST_F(ProfileTest, DeletingAProfileDeletesItsSavesAndWritesAtOnce) {
    ASSERT_TRUE(mManager->Load());
    KRPlayerProfile* second = mManager->AddProfile(L"Second");
    // Made active so that the deletion also has to find another active profile.
    mManager->SetActiveProfile(second);
    KRCustomSaveGame* save = second->AddCustomSaveGame(0);
    WriteSave(1, save->GetFileName());
    WriteSave(1, "Briefing_Current");
    WriteSave(1, "quicksave");
    ASSERT_TRUE(mManager->Save());

    EXPECT_TRUE(mManager->DeleteProfile(1u));
    EXPECT_FALSE(fs::exists(SavePath(1, "Save_000.dat")));
    EXPECT_FALSE(fs::exists(SavePath(1, "Briefing_Current")));
    // The quick save's file stays on disk, unlike the own save and the briefing file. It can only
    // be harmless because the profile's number is not given out again.
    EXPECT_TRUE(fs::exists(SavePath(1, "quicksave")));
    EXPECT_EQ(mManager->GetActiveProfile(), mManager->GetProfile(0));
    KRPlayerProfileManager reread;
    // Nothing called Save after the deletion, so the single profile read here shows that the
    // deletion wrote the archive itself.
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetProfileCount(), 1u);

    // A new profile never takes a used number, so never the old files.
    KRPlayerProfile* third = mManager->AddProfile(L"Third");
    // Numbers 0 and 1 have been given out, and 1 is free again, but the counter only goes up.
    EXPECT_EQ(third->mulNumber, 2u);
    EXPECT_EQ(third->GetCustomSaveGameCount(), 0u);

    // Deleting the last profile leaves a new default one, active.
    EXPECT_TRUE(mManager->DeleteProfile(third));
    // The suffix matters: a plain 0 would fit the overload that takes a pointer just as well, and
    // the call would be ambiguous.
    EXPECT_TRUE(mManager->DeleteProfile(0u));
    ASSERT_EQ(mManager->GetProfileCount(), 1u);
    EXPECT_EQ(mManager->GetActiveProfile()->mulNumber, 3u);
}

TEST_F(ProfileTest, ProgressAndUnlockNames) {
    KRPlayerProfile profile(0, L"P");
    struct Case {
        // Replaying level 2 with 5 reached moves on to 3 and leaves the 5. Only finishing the
        // furthest level raises both, from 5 to 6.
        uint32_t current, reached, nextCurrent, nextReached;
    } cases[] = {{2, 5, 3, 5}, {5, 5, 6, 6}};
    for (const Case& c : cases) {
        profile.mulCurrentLevel = c.current;
        profile.mulLevelReached = c.reached;
        profile.SetCurrentLevelReached();
        EXPECT_EQ(profile.mulCurrentLevel, c.nextCurrent);
        EXPECT_EQ(profile.mulLevelReached, c.nextReached);
    }
    profile.mulLevelReached = 3;
    // The unlock happens in SetName itself, as a side effect of the name. It lifts the reached
    // level to at least 24 and does not lower a higher one, such as the 30 below.
    profile.SetName(L"good show");
    EXPECT_EQ(profile.mulLevelReached, 24u);
    profile.mulLevelReached = 30;
    profile.SetName(L"quokkathunder");
    EXPECT_EQ(profile.mulLevelReached, 30u);  // never lowered
    profile.mulLevelReached = 2;
    // The comparison heeds case: with capitals it is a name like any other.
    profile.SetName(L"Good Show");
    EXPECT_EQ(profile.mulLevelReached, 2u);
}

TEST_F(ProfileTest, PlayTimeIsAddedOnce) {
    KRPlayerProfile profile(0, L"P");
    profile.mulPlayMilliseconds = 1000;
    profile.StartPlayTimeRecording();
    // Moves the start back by 125 seconds instead of waiting. With the 1000 ms already played this
    // makes 126000 ms, or 2 whole minutes; the upper bound leaves a slow machine ten seconds.
    profile.mulRecordingStart -= 125000;
    profile.StopPlayTimeRecording();
    const uint32_t after = profile.mulPlayMilliseconds;
    EXPECT_GE(after, 126000u);
    EXPECT_LT(after, 136000u);
    EXPECT_EQ(profile.mulPlayMinutes, 2u);
    // A stop without a start before it must add nothing, or the same stretch of play would be
    // counted twice.
    profile.StopPlayTimeRecording();
    EXPECT_EQ(profile.mulPlayMilliseconds, after);
}

TEST_F(ProfileTest, StartEntriesListOnlyExistingEpisodes) {
    UseCampaign({"Dust Road", "Iron Gate", std::string(64, 'x')});
    KRPlayerProfile profile(0, L"P");
    profile.SetName(L"good show");  // level reached 24
    QLList<KRSaveGame*> starts = profile.GetDefaultSaveGames();
    // Level 24 is reached, but the campaign has three episodes, so the list ends there.
    ASSERT_EQ(starts.Count(), 3);
    EXPECT_EQ(starts[0]->mwstrTitle, L"Dust Road");
    EXPECT_EQ(starts[1]->mwstrTitle, L"Iron Gate");
    EXPECT_EQ(starts[2]->mwstrTitle, L"");  // a name of 64 bytes
    profile.mulLevelReached = 1;
    EXPECT_EQ(profile.GetDefaultSaveGames().Count(), 3);  // entries once made are kept

    KRPlayerProfile fresh(1, L"Q");
    // The qualified call goes to the base class, which takes the highest level and knows no limit
    // from the campaign. It makes the entries 0 to that level: 1 for 0 and 3 for 2; asking for 1
    // afterwards still returns 3, since the list does not shrink.
    EXPECT_EQ(fresh.KRSaveGameManager::GetDefaultSaveGames(0).Count(), 1);
    EXPECT_EQ(fresh.KRSaveGameManager::GetDefaultSaveGames(2).Count(), 3);
    EXPECT_EQ(fresh.KRSaveGameManager::GetDefaultSaveGames(1).Count(), 3);
    QLList<KRSaveGame*> beyond = fresh.KRSaveGameManager::GetDefaultSaveGames(30);
    // Without an episode the title falls back to the level's number counted from 1: index 30 is
    // "Level 31".
    EXPECT_EQ(beyond[30]->mwstrTitle, L"Level 31");
}

TEST_F(ProfileTest, QuickSaveLevelComesFromItsLevelName) {
    KRPlayerProfile profile(0, L"P");
    EXPECT_EQ(profile.GetDynamicSaveGames(0).Count(), 0);
    // The quick save's entry belongs to the profile from the start, so without a file it has to be
    // left out of both look-ups.
    EXPECT_EQ(profile.GetLatestDynamicSaveGame(), nullptr);
    struct Case {
        const char* name;
        uint32_t level;
    } cases[] = {{"Level_05", 4}, {"Level_00", 0}, {"Level05", KRSaveGame::kNoLevel}, {"Level_12", 11}};
    // The level is the number after the underscore less one: "Level_05" is 4 and "Level_12" is 11.
    // "Level_00" stays at 0 instead of going below it, and "Level05" without the underscore gives
    // no level.
    for (const Case& c : cases) {
        SaveHeader header;
        header.levelName = c.name;
        header.title = ProfileRecord::Units("Quick Save");
        WriteSave(0, "quicksave", header);
        // The file was rewritten behind the entry's back, so this look-up has to read the header
        // again for the level to come out right.
        QLList<KRDynamicSaveGame*> saves = profile.GetDynamicSaveGames(c.level);
        EXPECT_EQ(profile.GetQuickSaveGame()->mulLevel, c.level) << c.name;
        if (c.level != KRSaveGame::kNoLevel) {
            ASSERT_EQ(saves.Count(), 1) << c.name;
            EXPECT_EQ(saves[0], profile.GetQuickSaveGame());
            EXPECT_EQ(saves[0]->mwstrTitle, L"Quick Save");
        }
    }
}

TEST_F(ProfileTest, SavesAreOrderedNewestFirstAndNumbersGrow) {
    KRPlayerProfile profile(0, L"P");
    KRCustomSaveGame* early = OwnSave(profile, 2, At(5, 6, 10, 0, 0));
    KRCustomSaveGame* late = OwnSave(profile, 2, At(5, 6, 11, 0, 0));
    KRCustomSaveGame* other = OwnSave(profile, 3, At(5, 6, 12, 0, 0));
    QLList<KRDynamicSaveGame*> level2 = profile.GetDynamicSaveGames(2);
    ASSERT_EQ(level2.Count(), 2);
    EXPECT_EQ(level2[0], late);
    EXPECT_EQ(level2[1], early);
    EXPECT_EQ(late->GetTimeWideString(), L"05/06/2024 11:00:00");
    // Looks across all levels, so the save of level 3 wins although the list above was for level
    // 2.
    EXPECT_EQ(profile.GetLatestCustomSaveGame(), other);

    EXPECT_TRUE(profile.RemoveCustomSaveGame(early));
    EXPECT_FALSE(fs::exists(SavePath(0, "Save_000.dat")));
    EXPECT_EQ(profile.GetDynamicSaveGames(2).Count(), 1);
    // Three saves used the numbers 0 to 2. The freed 0 is not filled again, so a file name is not
    // used twice within a profile.
    EXPECT_EQ(profile.AddCustomSaveGame(1)->GetFileName(), "Save_003.dat");
    KRPlayerProfile fresh(5, L"N");
    KRCustomSaveGame* first = fresh.AddCustomSaveGame(0);
    fresh.AddCustomSaveGame(0);
    EXPECT_EQ(first->GetFileName(), "Save_000.dat");
    EXPECT_TRUE(fresh.RemoveCustomSaveGame(first));
    EXPECT_EQ(fresh.AddCustomSaveGame(0)->GetFileName(), "Save_002.dat");
    // Three digits are the least, not the limit: larger numbers simply get longer.
    EXPECT_EQ(KRCustomSaveGame::MakeFileName(1234), "Save_1234.dat");
}

TEST_F(ProfileTest, TimeKeyAndLatestSelection) {
    KRPlayerProfile profile(0, L"P");
    KRCustomSaveGame* january = profile.AddCustomSaveGame(0);
    KRCustomSaveGame* february = profile.AddCustomSaveGame(0);
    WriteSave(0, january->GetFileName(), At(31, 1, 23, 59, 59));
    WriteSave(0, february->GetFileName(), At(1, 2, 0, 0, 0));
    january->ReflectFromSaveGameFile();
    february->ReflectFromSaveGameFile();
    // The two moments are one second apart, but the key gives 86401. It counts a month as 32 days:
    // two days between the dates, 172800 seconds, less the 86399 already gone on the 31st. The key
    // is good for ordering saves, not for measuring the time between them.
    EXPECT_EQ(february->GetTimeVariant() - january->GetTimeVariant(), 86401.0);
    EXPECT_EQ(profile.GetLatestDynamicSaveGame(), february);

    // A quick save of the same moment wins; an older one does not.
    SaveHeader quick = At(1, 2, 0, 0, 0);
    quick.levelName = "Level_01";
    WriteSave(0, "quicksave", quick);
    EXPECT_EQ(profile.GetLatestDynamicSaveGame(), profile.GetQuickSaveGame());
    quick = At(1, 1, 0, 0, 0);
    quick.levelName = "Level_01";
    WriteSave(0, "quicksave", quick);
    EXPECT_EQ(profile.GetLatestDynamicSaveGame(), february);
}

// A save whose header cannot be read never passes for the newest, whatever
// time its entry was made at: the newest readable save does, else none, and
// the level's list shows the damaged ones after the readable ones.
TEST_F(ProfileTest, DamagedSavesAreNeverTheLatestAndAreListedLast) {
    ProfileArchive archive;
    ProfileRecord record = Profile(0, "P");
    record.nextSaveNumber = 2;
    record.saves = {{0, "Save_000.dat"}, {0, "Save_001.dat"}};
    archive.profiles = {record};
    archive.nextProfileNumber = 1;
    archive.active = 0;
    WriteSave(0, "Save_000.dat", At(5, 6, 11, 0, 0));
    WriteSave(0, "quicksave", At(5, 6, 10, 0, 0));
    const Bytes whole = At(5, 6, 12, 0, 0).Build();
    // Half the way to the time stamp: the header breaks off before its time can be read, so no
    // time in the file can rank this save.
    const Bytes cut = Truncated(whole, SavedGameStampOffset(whole) / 2);  // inside the thumbnail
    ASSERT_TRUE(WriteFileBytes(SavePath(0, "Save_001.dat"), cut));
    WriteArchive(archive.Build());
    ASSERT_TRUE(mManager->Load());
    KRPlayerProfile* profile = mManager->GetActiveProfile();
    ASSERT_EQ(profile->GetCustomSaveGameCount(), 2u);
    KRCustomSaveGame* good = profile->GetCustomSaveGames()[0];
    KRCustomSaveGame* damaged = profile->GetCustomSaveGames()[1];
    ASSERT_TRUE(damaged->IsDamaged());
    KRQuickSaveGame* quick = profile->GetQuickSaveGame();

    EXPECT_EQ(profile->GetLatestCustomSaveGame(), good);
    EXPECT_EQ(profile->GetLatestDynamicSaveGame(), good);
    QLList<KRDynamicSaveGame*> saves = profile->GetDynamicSaveGames(0);
    ASSERT_EQ(saves.Count(), 3);
    // The quick save heads the list although the good own save is an hour newer. The list puts it
    // first as long as it can be read, while the look-up for the latest goes by time alone.
    EXPECT_EQ(saves[0], quick);
    EXPECT_EQ(saves[1], good);
    EXPECT_EQ(saves[2], damaged);
    EXPECT_LT(damaged->GetTimeVariant(), good->GetTimeVariant());

    // The good own save cut too: the quick save; then the quick save cut,
    // and it goes last: none.
    ASSERT_TRUE(WriteFileBytes(SavePath(0, "Save_000.dat"), cut));
    // An own save's entry has to be told to read its file again. The quick save below needs no
    // such call, because the look-ups read it anew themselves.
    good->ReflectFromSaveGameFile();
    EXPECT_EQ(profile->GetLatestCustomSaveGame(), nullptr);
    EXPECT_EQ(profile->GetLatestDynamicSaveGame(), quick);
    ASSERT_TRUE(WriteFileBytes(SavePath(0, "quicksave"), cut));
    EXPECT_EQ(profile->GetLatestDynamicSaveGame(), nullptr);
    saves = profile->GetDynamicSaveGames(0);
    ASSERT_EQ(saves.Count(), 3);
    // Damage outweighs the quick save's place at the head: it now stands behind the own saves,
    // even though these are damaged too.
    EXPECT_EQ(saves[2], quick);
}

// A save cut after the list read its header is found damaged when the list
// first shows its thumbnail: reported once, not at every showing.
TEST_F(ProfileTest, ASaveCutAfterItsHeaderWasReadIsReportedOnceByTheList) {
    KRPlayerProfile profile(0, L"P");
    KRCustomSaveGame* save = OwnSave(profile, 0, At(5, 6, 11, 0, 0));
    ASSERT_FALSE(save->IsDamaged());
    const Bytes whole = At(5, 6, 11, 0, 0).Build();
    // The file changes while the entry still holds the header it read before, so the entry cannot
    // know of the damage yet.
    ASSERT_TRUE(WriteFileBytes(save->GetPath(), Truncated(whole, SavedGameStampOffset(whole) / 2)));
    LogCapture log;
    const auto show = [save] {
        EXPECT_FALSE(save->CreateSummary(nullptr));
        save->DestroySummary();
    };
    show();
    EXPECT_TRUE(save->IsDamaged());
    const size_t reported = log.Count("Save_000.dat");
    // The number of lines for the first report is left open; what counts is that further showings
    // add none.
    EXPECT_GE(reported, 1u);
    show();
    show();
    EXPECT_EQ(log.Count("Save_000.dat"), reported) << testing::PrintToString(log.Lines());
}

// A save that failed to load in this run is passed over by the newest-save
// look-ups and listed as damaged, though its header still reads, until a
// save is written anew under its name. A level's loadable saves come newest
// first, the quick save before an own save of the same time.
TEST_F(ProfileTest, ASaveThatFailedToLoadIsPassedOverUntilWrittenAgain) {
    KRPlayerProfile profile(0, L"P");
    KRCustomSaveGame* early = OwnSave(profile, 0, At(5, 6, 11, 0, 0));
    KRCustomSaveGame* late = OwnSave(profile, 0, At(5, 6, 12, 0, 0));
    KRCustomSaveGame* other = OwnSave(profile, 1, At(5, 6, 13, 0, 0));
    SaveHeader quick = At(5, 6, 11, 0, 0);
    quick.levelName = "Level_01";
    WriteSave(0, "quicksave", quick);
    KRQuickSaveGame* quickSave = profile.GetQuickSaveGame();
    const auto loadable = [&profile](unsigned level) {
        std::vector<KRDynamicSaveGame*> saves;
        for (KRDynamicSaveGame* save : profile.GetLoadableSaveGames(level)) saves.push_back(save);
        return saves;
    };
    // The 12:00 save comes first, then the two of 11:00 with the quick save ahead. This list goes
    // by time, unlike the level's full list, which starts with the quick save.
    EXPECT_EQ(loadable(0), (std::vector<KRDynamicSaveGame*>{late, quickSave, early}));
    EXPECT_EQ(loadable(1), (std::vector<KRDynamicSaveGame*>{other}));
    EXPECT_EQ(profile.FindDynamicSaveGame("quicksave"), quickSave);
    EXPECT_EQ(profile.FindDynamicSaveGame(late->GetFileName()), late);
    EXPECT_EQ(profile.FindDynamicSaveGame("Briefing_Restart"), nullptr);

    other->MarkLoadFailed();
    late->MarkLoadFailed();
    // The file itself is sound up to its header, so reading it succeeds. If that cleared the mark,
    // the next refresh would offer the same failing save again.
    late->ReflectFromSaveGameFile();
    EXPECT_TRUE(late->IsDamaged()) << "a header read keeps the mark";
    EXPECT_EQ(profile.GetLatestDynamicSaveGame(), quickSave);
    EXPECT_EQ(loadable(0), (std::vector<KRDynamicSaveGame*>{quickSave, early}));
    EXPECT_TRUE(loadable(1).empty());
    // Behind the quick save and before the earlier one: a failed load does not move a save to the
    // end as an unreadable header does.
    EXPECT_EQ(profile.GetDynamicSaveGames(0).Find(late), 1) << "still listed, in its place";

    quickSave->MarkLoadFailed();
    EXPECT_EQ(profile.GetLatestDynamicSaveGame(), early);
    EXPECT_EQ(loadable(0), (std::vector<KRDynamicSaveGame*>{early}));
    // A quick save made again afterwards is the newest again.
    quick = At(5, 6, 14, 0, 0);
    quick.levelName = "Level_01";
    // Nothing tells the entry about the new file. The look-up below has to notice by itself that
    // the file is another one and drop the mark.
    WriteSave(0, "quicksave", quick);
    EXPECT_EQ(profile.GetLatestDynamicSaveGame(), quickSave);
    EXPECT_FALSE(quickSave->IsDamaged());
    EXPECT_EQ(loadable(0), (std::vector<KRDynamicSaveGame*>{quickSave, early}));
}

TEST_F(ProfileTest, CatalogueDropsVanishedAndForeignFileNames) {
    ProfileArchive archive;
    ProfileRecord record = Profile(0, "P");
    record.nextSaveNumber = 9;
    // Of the five only the first may stay. The second has no file, the third and fourth carry
    // folders in the name, and the last exists on disk but is not named like an own save.
    record.saves = {{0, "Save_000.dat"}, {0, "Save_001.dat"}, {0, "../Profiles"}, {0, "Save_002.dat/../x"},
                    {0, "quicksave"}};
    archive.profiles = {record};
    archive.nextProfileNumber = 1;
    archive.active = 0;
    WriteSave(0, "Save_000.dat");  // Save_001.dat was deleted outside the game
    WriteSave(0, "quicksave");
    WriteArchive(archive.Build());
    ASSERT_TRUE(mManager->Load());
    KRPlayerProfile* profile = mManager->GetActiveProfile();
    ASSERT_EQ(profile->GetCustomSaveGameCount(), 1u);
    EXPECT_EQ(profile->GetCustomSaveGame(0)->GetFileName(), "Save_000.dat");
    // Dropping an entry must not delete what its name points to, which for "../Profiles" could
    // have been the archive itself.
    EXPECT_TRUE(fs::exists(Archive()));
}

TEST_F(ProfileTest, HeaderReaderChecksTheThumbnailAndLengths) {
    KRPlayerProfile profile(0, L"P");
    KRCustomSaveGame* save = profile.AddCustomSaveGame(0);
    SaveHeader header = At(2, 3, 4, 5, 6);
    header.title = ProfileRecord::Units("Before the pass");
    WriteSave(0, save->GetFileName(), header);
    save->ReflectFromSaveGameFile();
    EXPECT_TRUE(save->mbReflected);
    EXPECT_EQ(save->mwstrTitle, L"Before the pass");
    EXPECT_EQ(save->mstrLevelName, "Level_01");

    // A thumbnail of another size, a title running past the end, a wrong
    // magic, a cut file: reported, nothing changes.
    SaveHeader wide = header;
    wide.thumbnailWidth = 4000;
    wide.title = ProfileRecord::Units("changed");
    Bytes longTitle = header.Build();
    const Bytes good = header.Build();
    SaveHeader notSave = header;
    notSave.magic = 0x12345678;
    // Four kinds of damage, each met at a different point of the header: the thumbnail's size, the
    // end of the file behind it, the magic, and a file of 9 bytes.
    for (const Bytes& bytes : {wide.Build(), Truncated(good, good.size() - 30), notSave.Build(), Truncated(good, 9)}) {
        ASSERT_TRUE(WriteFileBytes(SavePath(0, save->GetFileName()), bytes));
        // A marker in the entry: a reader that stored fields as it went, before it knew the header
        // to be whole, would overwrite it.
        save->mwstrTitle = L"kept";
        save->ReflectFromSaveGameFile();
        EXPECT_EQ(save->mwstrTitle, L"kept");
        EXPECT_TRUE(save->IsValid());
    }
}

// A level script's skip data is written into the active profile's save
// folder under one flat name, a carriage return or folders of the
// script's string included; the profile's copy wins over the one the
// data folder ships.
TEST_F(ProfileTest, SkipDataIsTheProfilesOwnCopyElseTheShippedOne) {
    const struct {
        const char* skipData;
        const char* saveName;
    } names[] = {
        {"Data\\Levels\\Briefing\\Level_01_Intro", "Briefing_Skip_Level_01_Intro"},
        {"Data\\Levels\\Briefing\\Briefing_07.dat\r", "Briefing_Skip_Briefing_07.dat_"},
        {"Data\\Levels\\Briefing\\intros\\gate", "Briefing_Skip_intros_gate"},
        {"Intro_Skip", "Briefing_Skip_Intro_Skip"},
    };
    // The briefing folder in front is dropped; of what remains, separators and the carriage return
    // become underscores. So "intros\gate" turns into "intros_gate", and the result can stand in a
    // single file name.
    for (const auto& n : names) EXPECT_EQ(SkipDataSaveName(n.skipData), n.saveName) << n.skipData;

    ASSERT_TRUE(mManager->Load());
    const std::string skipData = "Data\\Levels\\Briefing\\Level_01_Intro";
    // Neither copy exists yet, which gives an empty path rather than one that cannot be opened.
    EXPECT_EQ(FindSkipData(skipData), "");
    EXPECT_EQ(FindSkipData(""), "");
    // Written in lower case with forward slashes but looked up in the script's spelling. The
    // shipped copy is returned as the script named it, so opening it has to bridge the difference
    // again.
    ASSERT_TRUE(WriteFileBytes("data/levels/briefing/level_01_intro", SaveHeader().Build()));
    EXPECT_EQ(FindSkipData(skipData), skipData) << "the shipped copy";
    WriteSave(0, "Briefing_Skip_Level_01_Intro");
    // Both copies exist now, so the order of the search decides.
    EXPECT_EQ(FindSkipData(skipData), SavePath(0, "Briefing_Skip_Level_01_Intro")) << "the player's own";
}
}  // namespace
