// The sample cache: picking a group's member, the effect, menu and sound
// banks and the exclamation lists against the level's lists, damaged files
// read as empty, the music pools, and the ageing of samples.
#include "game/sound/KRSoundCache.h"

#include <gtest/gtest.h>

#include "LittleEndianWriter.h"
#include "SoundTestSupport.h"
#include "engine/QLResourceManager.h"
#include "ResourceWriter.h"

namespace {

using soundtest::SoundTest;

// The level's list of effect ids, as the "FXBK" hunk gives it.
Bytes EffectList(const std::vector<uint16_t>& ids) {
    // A 16-bit count and then 16-bit ids, low byte first: {7, 8} becomes 02 00 07 00 08 00.
    LittleEndianWriter out;
    out.U16(static_cast<uint16_t>(ids.size()));
    for (uint16_t id : ids) out.U16(id);
    return out.bytes();
}

// The sources' list has the same layout with 32-bit numbers: {8} becomes 01 00 00 00 08 00 00 00.
Bytes SoundList(const std::vector<uint32_t>& ids) {
    LittleEndianWriter out;
    out.U32(static_cast<uint32_t>(ids.size()));
    for (uint32_t id : ids) out.U32(id);
    return out.bytes();
}

// A test first writes its bank files, then calls LoadEffects or LoadSounds with the ids the level
// wants, and then asks the cache for samples. gtest builds a new fixture for each test, so mCache
// starts out empty.
class CacheTest : public SoundTest {
protected:
    bool LoadEffects(const std::vector<uint16_t>& ids) {
        // The reader is built from a pointer into these bytes, so they are held in a local until
        // the load is over.
        const Bytes list = EffectList(ids);
        QLRecordReader level(list.data(), list.size(), "level.krd", "FXBK");
        return mCache.LoadFXListFromFile(level);
    }
    bool LoadSounds(const std::vector<uint32_t>& ids) {
        const Bytes list = SoundList(ids);
        QLRecordReader level(list.data(), list.size(), "level.krd", "FXBK");
        return mCache.LoadSoundListFromFile(level);
    }
    // Gives "none" for a null entry, so that a missing sample shows up as a failed comparison and
    // not as a crash.
    static std::string FileOf(const KRSoundCacheEntry* entry) {
        return entry != nullptr ? entry->mstrFileName : "none";
    }

    KRSoundCache mCache;
};

// The silent slots follow the members in the draw. The cases fit r * (members + silent) / 32767,
// rounded down, with -1 for a result past the last member. With 3 members and 1 silent slot, 24575
// * 4 / 32767 gives 2, the last member, and 24576 gives 3, which is silence. With no silent slots
// the highest draw, 32767, still gives 3 and so -1.
TEST(SoundCachePick, ARandomDrawCountsTheSilentSlots) {
    struct Case {
        size_t members;
        uint16_t silent;
        int r;
        int picked;
    } cases[] = {
        {3, 1, 0, 0},      {3, 1, 8192, 1},   {3, 1, 24575, 2}, {3, 1, 24576, -1},
        {3, 1, 32767, -1}, {3, 0, 32767, -1}, {3, 0, 32766, 2}, {0, 0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRSoundCache::PickRandom(c.members, c.silent, c.r), c.picked)
            << c.members << " members, " << c.silent << " silent, r = " << c.r;
}

// A name of four bytes stays as it is, and one of five gets ".wav" unless it already ends so.
// JoinPath leaves a single backslash where the folder and a name with a leading backslash meet.
TEST(SoundCacheNames, TheEffectBanksAddTheWaveExtension) {
    EXPECT_EQ(KRSoundCache::BankSampleName("step"), "step");
    EXPECT_EQ(KRSoundCache::BankSampleName("step1"), "step1.wav");
    EXPECT_EQ(KRSoundCache::BankSampleName("a.wav"), "a.wav");
    EXPECT_EQ(KRSoundCache::JoinPath("Data\\Sounds", "\\Menu\\a.wav"), "Data\\Sounds\\Menu\\a.wav");
}

TEST_F(CacheTest, AMaterialGroupPlaysTheMemberOfTheMaterial) {
    EffectBank bank;
    bank.Group(EffectBankRecord::kMaterial, 7, 0, {"m0", "m1", "m2", "m3", "m4", "m5", "m6"})
        .Group(EffectBankRecord::kMaterial, 8, 0, {"n0", "n1", "n2"});
    soundtest::WriteData("data/sounds/vardello.fxg", bank.Build());
    for (const char* name : {"m0", "m5", "n0"}) Sample(name, 10);  // names under five bytes keep theirs
    ASSERT_TRUE(LoadEffects({7, 8}));

    EXPECT_TRUE(mCache.IsMaterialFX(7));
    // The material's value is the index of the member: water is 5, which picks the sixth, "m5".
    // Group 8 ends at index 2, so the same material finds nothing there and the caller gets null.
    KRSoundCacheEntry* sixth = mCache.GetFXSample(7, KRmaterialWater);
    EXPECT_EQ(FileOf(sixth), "m5");
    // Loading the list only creates the entries; asking for the sample is what reads its wave.
    EXPECT_TRUE(sixth->IsLoaded());
    EXPECT_EQ(mCache.GetFXSample(8, KRmaterialWater), nullptr) << "only three members";
    EXPECT_EQ(FileOf(mCache.GetFXSample(8, KRmaterialDefault)), "n0");
}

TEST_F(CacheTest, AGroupRecordCountsItsMembersAmongTheRecords) {
    EffectBank bank;
    bank.Group(EffectBankRecord::kRandom, 1, 2, {"a1234", "b1234", "c1234"}).Single(2, "single");
    // The group takes one record for itself and one for each of its three members, and the single
    // effect takes the fifth.
    ASSERT_EQ(bank.CountRecords(), 5u);
    soundtest::WriteData("data/sounds/vardello.fxg", bank.Build());
    ASSERT_TRUE(LoadEffects({1, 2}));
    ASSERT_EQ(mCache.mmapFXGroups.count(1), 1u);
    const KRsoundGroup& group = mCache.mmapFXGroups.at(1);
    EXPECT_EQ(group.mType, KRsoundGroupRandom);
    EXPECT_EQ(group.muwSilentSlots, 2);
    ASSERT_EQ(group.mvectorMembers.size(), 3u);
    // Members are indexes into mvectorFXEntries and not pointers, so they have to be looked up
    // there.
    EXPECT_EQ(mCache.mvectorFXEntries[group.mvectorMembers[2]]->mstrFileName, "c1234.wav");
    EXPECT_EQ(mCache.mmapFXGroups.at(2).mType, KRsoundGroupSingle) << "the record after the four of the group";
    EXPECT_EQ(mLog.Count("requested by level"), 0u);

    // A fresh cache, because the first already holds both effects.
    KRSoundCache fewer;
    // The count written in the bank is lowered while the record of effect 2 stays in the bytes.
    // The loader goes by the count, so it stops after the group and reports effect 2 as absent.
    bank.recordCount = 4;
    soundtest::WriteData("data/sounds/vardello.fxg", bank.Build());
    const Bytes list = EffectList({1, 2});
    QLRecordReader level(list.data(), list.size(), "level.krd", "FXBK");
    ASSERT_TRUE(fewer.LoadFXListFromFile(level));
    EXPECT_EQ(fewer.mmapFXGroups.count(2), 0u) << "four records end with the group";
    EXPECT_EQ(mLog.Count("ID 2 requested by level doesn't exist in FX bank !"), 1u);
}

TEST_F(CacheTest, TheSoundListTakesTheBankRecordsWhereTheScanStops) {
    SoundBank bank;
    bank.records = {{3, "s3"}, {5, "s5"}, {7, "s7"}, {9, "s9"}, {12, "s12"}, {20, "s20"}};
    soundtest::WriteData("data/sounds/vardello.sbk", bank.Build());
    // The wanted ids rise just as the bank's do. Records 3, 7 and 20 are not asked for and are
    // left out, so three entries remain.
    ASSERT_TRUE(LoadSounds({5, 9, 12}));
    EXPECT_EQ(mCache.mmapSourceEntries.size(), 3u);
    EXPECT_EQ(FileOf(mCache.GetSourceCacheEntryForID(12)), "s12");
    EXPECT_EQ(mLog.Count("Unable to find ID"), 0u);

    // For id 8 the scan passes 3, 5 and 7 and stops at 9, the first id that is not smaller. Record
    // 9 is stored under its own id, while 8 is reported and cannot be found.
    KRSoundCache other;
    const Bytes list = SoundList({8});
    QLRecordReader level(list.data(), list.size(), "level.krd", "FXBK");
    ASSERT_TRUE(other.LoadSoundListFromFile(level));
    EXPECT_EQ(mLog.Count("Unable to find ID 8 in sound bank !"), 1u);
    EXPECT_EQ(FileOf(other.GetSourceCacheEntryForID(9)), "s9") << "the record where the scan stopped";
    EXPECT_EQ(other.GetSourceCacheEntryForID(8), nullptr);
}

TEST_F(CacheTest, AnOverLongSoundNameIsRefusedAndTheOthersKept) {
    SoundBank bank;
    // The longest name accepted is 63 bytes. The 64-byte name is refused but still stepped over,
    // so record 5 after it is read from the right place.
    bank.records = {{3, std::string(63, 'a')}, {4, std::string(64, 'b')}, {5, "s5"}};
    soundtest::WriteData("data/sounds/vardello.sbk", bank.Build());
    ASSERT_TRUE(LoadSounds({3, 4, 5}));
    EXPECT_EQ(FileOf(mCache.GetSourceCacheEntryForID(3)), std::string(63, 'a'));
    EXPECT_EQ(mCache.GetSourceCacheEntryForID(4), nullptr);
    EXPECT_EQ(FileOf(mCache.GetSourceCacheEntryForID(5)), "s5");
    EXPECT_EQ(mLog.Count("the name of sound ID 4 is 64 bytes long"), 1u);
}

TEST_F(CacheTest, ABankEntryThatLeavesTheDataFolderOrNamesNoFileIsNotRead) {
    // Both files are real waves, so a sample that stays unloaded is not explained by a missing or
    // damaged file.
    soundtest::WriteData("outside.wav", soundtest::Wav(10));
    soundtest::WriteData("data/inside.wav", soundtest::Wav(10));
    SoundBank bank;
    bank.records = {{1, "..\\..\\outside.wav"}, {2, "..\\inside.wav"}, {3, ""}};
    soundtest::WriteData("data/sounds/vardello.sbk", bank.Build());
    ASSERT_TRUE(LoadSounds({1, 2, 3}));
    for (uint32_t id : {1u, 2u, 3u}) {
        KRSoundCacheEntry* entry = mCache.GetSourceSample(id, false);
        // A refused path does not remove the entry. The caller gets a valid pointer whose sample
        // is not loaded, and so has to check IsLoaded as well as null.
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(entry->IsLoaded()) << id;
    }
    EXPECT_EQ(mLog.Count("refused path", "leaves the data folder"), 2u);
    EXPECT_EQ(mLog.Count("more than a sample can hold"), 0u) << "the folder itself does not open";
}

// A sample that cannot be played is reported once, naming its file, however
// often it is asked for; a readable one is not.
TEST_F(CacheTest, AnUnplayableSampleIsReportedOnce) {
    // Seven bytes of plain text: the file opens but holds no wave. There is no s4.wav at all,
    // which goes unreported because loading the list does not look at the samples.
    soundtest::WriteData("data/sounds/s3.wav", Bytes{'n', 'o', ' ', 'w', 'a', 'v', 'e'});
    SoundBank bank;
    bank.records = {{3, "s3.wav"}, {4, "s4.wav"}};
    soundtest::WriteData("data/sounds/vardello.sbk", bank.Build());
    ASSERT_TRUE(LoadSounds({3, 4}));
    // Asks three times, as a source might on successive frames; the entry has to remember the
    // failure for the report to stay single.
    for (int i = 0; i < 3; ++i) {
        KRSoundCacheEntry* entry = mCache.GetSourceSample(3, false);
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(entry->IsLoaded());
    }
    EXPECT_EQ(mLog.Count("Unable to play sample \"Data\\Sounds\\s3.wav\""), 1u);
    EXPECT_EQ(mLog.Count("s4.wav"), 0u) << "not asked for";
}

// Each file cut anywhere reads as empty, with one report naming the file.
TEST_F(CacheTest, ADamagedBankOrListReadsAsEmpty) {
    EffectBank effects;
    // Four records in all: the single effect, the group and its two members. A count of 2 below
    // therefore ends right after the group's own record.
    effects.Single(1, "one").Group(EffectBankRecord::kRandom, 2, 0, {"a", "b"});
    SoundBank sounds;
    sounds.records = {{1, "one"}, {2, "two"}};
    ExclamationList remarks;
    remarks.exclamations = {{0}, {0, 0}};
    EffectBank past = effects;
    past.recordCount = 2;  // the group's members run past the count
    ExclamationList many = remarks;
    // A remark id has 16 bits, so a list can hold at most 65536 remarks.
    many.exclamations.assign(70000, {});  // more remarks than remark ids

    struct Case {
        const char* file;
        Bytes bytes;
        bool cut;
        std::vector<size_t> whole;  // lengths that end between records: a shorter bank
    } cases[] = {
        {"data/sounds/vardello.fxg", effects.Build(), true, {}},
        {"data/sounds/vardello.sbk", sounds.Build(), true, {12, 21}},
        {"data/sounds/expressions/xpt01.dat", remarks.Build(), true, {}},
        {"data/sounds/vardello.fxg", past.Build(), false, {}},
        {"data/sounds/expressions/xpt01.dat", many.Build(), false, {}},
    };
    QLResourceManager resources;
    for (const Case& c : cases) {
        // A case to be cut runs through each length from 4 to one byte short of the whole. The
        // others are damaged in their contents, so they run once at full length.
        const size_t first = c.cut ? 4 : c.bytes.size();
        for (size_t length = first; length <= c.bytes.size(); ++length) {
            if (c.cut && length == c.bytes.size()) break;
            // A cut at 12 leaves the sound bank's header with no records, and one at 21 leaves its
            // first record complete. Neither ends inside a record, so neither counts as damage
            // here.
            if (std::find(c.whole.begin(), c.whole.end(), length) != c.whole.end()) continue;
            soundtest::WriteData(c.file, Bytes(c.bytes.begin(), c.bytes.begin() + length));
            // A new cache and a cleared log for each length, so that the single report counted
            // below belongs to this cut alone.
            KRSoundCache cache;
            mLog.Clear();
            // Both ids exist in both undamaged banks, so the maps stay empty because of the damage
            // and not because nothing was wanted.
            const Bytes effectList = EffectList({1, 2}), soundList = SoundList({1, 2});
            QLRecordReader fx(effectList.data(), effectList.size(), "level.krd", "FXBK");
            QLRecordReader snd(soundList.data(), soundList.size(), "level.krd", "FXBK");
            ASSERT_TRUE(cache.LoadFXListFromFile(fx));
            ASSERT_TRUE(cache.LoadSoundListFromFile(snd));
            // The last argument is the base of the remark keys, with the profile in the upper 16
            // bits: 1 << 16 is profile 1, remark 0.
            cache.LoadExclamationsForProfile("XPT01.dat", 1 << 16);
            EXPECT_TRUE(cache.mmapFXGroups.empty() && cache.mmapSourceEntries.empty() && cache.mmapSpeechGroups.empty())
                << c.file << " cut to " << length;
            std::string name = c.file;
            // Takes the bare file name. The banks are reported in lower case as written here, but
            // a remark list under the name passed to the loader, XPT01.dat.
            name = name.substr(name.rfind('/') + 1);
            EXPECT_EQ(mLog.Count(name == "xpt01.dat" ? "XPT01.dat" : name), 1u) << c.file << " cut to " << length;
        }
        // Empties the file once its cases are done, so its last contents cannot fill a map while
        // the next file is tested.
        soundtest::WriteData(c.file, Bytes{});
    }
}

TEST_F(CacheTest, ExclamationListsLoadPlayerProfileZeroButNoVillainZero) {
    ResourceWriter table;
    ASSERT_TRUE(table.AddSamples(1, {"\\first.wav", "\\second.wav"}));
    std::string error;
    ASSERT_TRUE(table.WriteTo("expressions.res", &error)) << error;
    // The loader is not handed this manager, so the wave table has to be attached before the lists
    // are read.
    QLResourceManager resources;
    ASSERT_TRUE(resources.AttachResourceFile("expressions.res"));
    ExclamationList remarks;
    // Each number is an index into the wave table. Remark 0 has two variants, the second wave and
    // then the first; remark 1 has one variant, whose index 5 lies outside the table of two.
    remarks.exclamations = {{1, 0}, {5}};
    soundtest::WriteData("data/sounds/expressions/xpt00.dat", remarks.Build());
    soundtest::WriteData("data/sounds/expressions/xet00.dat", remarks.Build());

    LittleEndianWriter lists;
    lists.U16(1).U16(0).U16(0).U16(1).U16(0);  // villains {0}, civilians {}, players {0}
    QLRecordReader level(lists.bytes().data(), lists.Size(), "level.krd", "FXBK");
    ASSERT_TRUE(mCache.LoadExclamationListFromFile(level));
    // Two groups for the two remarks of player 0. The villains' list names profile 0 as well, but
    // XET00.dat is neither read nor mentioned in the log.
    ASSERT_EQ(mCache.mmapSpeechGroups.size(), 2u) << "XPT00.dat only";
    // The key is the profile shifted left by 16, joined with the remark id; for profile 0 it is
    // just the remark, hence at(1) below.
    const KRsoundGroup& first = mCache.mmapSpeechGroups.at(0u << 16 | 0);
    ASSERT_EQ(first.mvectorMembers.size(), 2u);
    EXPECT_EQ(mCache.mvectorSpeechEntries[first.mvectorMembers[0]]->mstrFileName, "Expressions\\second.wav");
    // The bad variant is dropped with a report, but its remark keeps a group without members, so
    // code that picks a variant has to cope with an empty one.
    EXPECT_TRUE(mCache.mmapSpeechGroups.at(1).mvectorMembers.empty()) << "index 5 is past the wave table";
    EXPECT_EQ(mLog.Count("Invalid exclamation resource index ! (ID = 0, Exclamation = 1, Variant = 0)"), 1u);
    EXPECT_EQ(mLog.Count("XET00"), 0u);
}

TEST_F(CacheTest, APoolGivesItsFirstLoopPastItsEndAndNothingWhenEmpty) {
    MusicHunk music;
    // Pool 0 is the quiet music and pool 1 the alert music, which is left empty here.
    music.pools[0] = {"q1.wav", "q2.wav"};
    music.pools[2] = {"f1.wav"};
    const Bytes body = music.Build();
    QLRecordReader level(body.data(), body.size(), "level.krd", "MSIC");
    ASSERT_TRUE(mCache.LoadMusicFromFile(level));
    EXPECT_EQ(mCache.GetQuietMusic(1), "q2.wav");
    EXPECT_EQ(mCache.GetQuietMusic(2), "q1.wav") << "an index equal to the pool's size";
    // An empty pool has no first loop to fall back on, so the answer is an empty name and a
    // report.
    EXPECT_EQ(mCache.GetAlertMusic(0), "");
    EXPECT_EQ(mLog.Count("Not enough loops for alert music pool !"), 1u);
    // A music file that is missing is reported, yet its name stays in the pool, as the lookups
    // above show.
    EXPECT_EQ(mLog.Count("Music file Data\\Musics\\q1.wav doesn't exists !"), 1u);
    // This is why an index equal to the size must be accepted: the highest draw for a pool of two
    // gives 2, and GetQuietMusic turns that into the first loop.
    EXPECT_EQ(KRSound::ChooseLoopIndex(2, 32767), 2) << "a draw of 32767 gives the pool's size";
}

TEST_F(CacheTest, SamplesAgeByKindWhileUnused) {
    EffectBank bank;
    bank.Single(1, "fx1");
    soundtest::WriteData("data/sounds/vardello.fxg", bank.Build());
    soundtest::WriteData("data/sounds/vardello.sbk", SoundBank{"VSBK", 1, {{5, "src"}}}.Build());
    Sample("fx1", 10);
    Sample("src", 10);
    EffectBank menu;
    // The menu id 2 * 65536 used below is group 2 with event 0, and so the first member, "m0". Its
    // wave is looked for in the Menu folder, unlike those of the other two banks.
    menu.Group(EffectBankRecord::kMaterial, 2, 0, {"m0", "m1"});
    soundtest::WriteData("data/sounds/menu/menu.fxg", menu.Build());
    Sample("Menu\\m0", 10);
    ASSERT_TRUE(LoadEffects({1}) && LoadSounds({5}) && mCache.LoadMenuSounds());

    // Filling the table loads the three samples, so their ages all start here. Each is present up
    // to the update before framesKept and gone at that one: the effect is still loaded after 79
    // updates and freed by the 80th.
    struct Case {
        KRSoundCacheEntry* entry;
        int framesKept;  // from a fresh load
    } cases[] = {
        {mCache.GetFXSample(1, KRmaterialDefault), 80},
        {mCache.GetSourceSample(5, false), 200},
        {mCache.GetMenuSample(2 * 65536), 40},
    };
    for (int frame = 1; frame <= 200; ++frame) {
        // Ageing frees the sample but not the entry, so the pointers in the table stay usable
        // through all 200 frames.
        mCache.UpdateCacheState();
        for (const Case& c : cases)
            EXPECT_EQ(c.entry->IsLoaded(), frame < c.framesKept) << c.entry->mstrFileName << " frame " << frame;
    }

    // The effect was freed long ago, so this call loads it afresh and the next finds it loaded.
    // Taking the added 200 from 600 leaves 400 for a fresh load, which fits 80 frames at 5 a
    // frame.
    KRSoundCacheEntry* effect = mCache.GetFXSample(1, KRmaterialDefault);
    mCache.GetFXSample(1, KRmaterialDefault);
    EXPECT_EQ(effect->muwKeep, 600) << "a start of a loaded sample adds 200";
    KRSoundCacheEntry* source = mCache.GetSourceSample(5, true);
    // Stands in for a playing channel. While the count is not zero the sample must not be freed
    // under it, even after 300 frames, when an unused one would be gone after 200.
    source->muwUseCount = 1;
    for (int frame = 0; frame < 300; ++frame) mCache.UpdateCacheState();
    EXPECT_TRUE(source->IsLoaded()) << "a source channel plays it";
    // Set by the true passed to GetSourceSample, and unchanged by the ageing.
    EXPECT_EQ(source->mbContinuous, 1);
}

}  // namespace
