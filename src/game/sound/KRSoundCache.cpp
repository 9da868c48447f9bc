/*
 * Turns the game's sound banks and a level's lists into tables of sample entries, then loads each
 * sample when something asks to play it and drops it after it has gone unused for a while. The
 * loaders read a list whole, match it against a bank and add entries; effects and speech also get
 * groups whose members are indices into an entry array, so a group table and its array must be
 * filled and emptied together. The Get methods look up an id, choose a member where there is a
 * group, and end in Use, which loads the sample or prolongs its keeping. UpdateCacheState then
 * counts that keeping down, frame by frame. The loaders take their folders from gGlobalOptions,
 * which must be set before they run.
 */
#include "game/sound/KRSoundCache.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "engine/QLResourceManager.h"
#include "game/KRglobalOptions.h"
#include "game/sound/KRLoadingScreenInterface.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"

namespace {

const char* const kSource = "game/sound/KRSoundCache";

// The least bytes of a bank record (type, id, field) and of a group member
// (the same and a name's length), which bound the counts a bank gives.
constexpr uint64_t kLeastRecord = 10;
constexpr uint64_t kLeastMember = 12;
// Remark ids are the speech id's low 16 bits.
constexpr uint32_t kMostExclamations = 65536;

// Fills one number into a file name: "XET%02d.dat" with 7 gives "XET07.dat". The callers pass at
// most 255, so the text stays far below the 32 bytes, beyond which it would be cut.
std::string Formatted(const char* format, unsigned value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Ages one kind of entry; an entry whose keeping runs out is unloaded.
void Age(KRSoundCacheEntry& entry, uint16_t step, KRsampleCacheStats& stats) {
    // A use count above zero stops the clock altogether. An entry whose keeping is already 0 is
    // left alone, so an unload is counted once, in the call where the keeping reaches 0.
    if (entry.muwUseCount != 0 || entry.muwKeep == 0) return;
    // Stops at 0 because the field is unsigned: 3 less a step of 5 would wrap to 65534 and keep
    // the sample for thousands of frames more.
    entry.muwKeep = entry.muwKeep > step ? static_cast<uint16_t>(entry.muwKeep - step) : 0;
    if (entry.muwKeep == 0 && entry.IsLoaded()) {
        entry.UnloadSample();
        ++stats.mulUnloads;
    }
}

}  // namespace

// One record as read from an effect or menu bank, before anything enters the cache. Parsing into
// these first lets a bank that turns out damaged halfway be dropped without leaving groups behind.
struct KRSoundCache::BankRecord {
    uint32_t mulType = 0;
    uint32_t mulID = 0;
    // Filled for group records; a single sample's record leaves it 0.
    uint16_t muwSilentSlots = 0;
    // A group's members, or a single sample's name.
    std::vector<std::string> mvectorNames;
};

KRSoundCache::~KRSoundCache() { Flush(true); }

// ---------------------------------------------------------------- names

std::string KRSoundCache::JoinPath(const std::string& folder, const std::string& name) {
    // Leading separators of the name are dropped so that the join has one: "Sounds" and
    // "\Menu\a.wav" give "Sounds\Menu\a.wav". The folder is taken as it stands, so it should not
    // end in a separator itself.
    size_t start = 0;
    while (start < name.size() && (name[start] == '\\' || name[start] == '/')) ++start;
    // Without a folder the name stays relative, its leading separators removed as well.
    if (folder.empty()) return name.substr(start);
    return folder + "\\" + name.substr(start);
}

std::string KRSoundCache::BankSampleName(const std::string& name) {
    const size_t n = name.size();
    // The length test comes first, since n - 4 would wrap for a shorter name. "step01" has 'e'
    // four from the end and becomes "step01.wav"; "a.wav" has its dot there and stays; "beep" is
    // too short and stays.
    if (n >= 5 && name[n - 4] != '.') return name + ".wav";
    return name;
}

int KRSoundCache::SoundLoadString(QLRecordReader& reader, std::string& text) {
    text.clear();
    uint16_t length = 0;
    // The length is checked against the reader before the text is sized by it. An empty name is
    // valid and returns 2, so callers must test for a negative result, not for zero.
    if (!reader.Read(length) || !reader.CheckCount(length, 1, "name")) return -1;
    text.resize(length);
    if (!reader.ReadBytes(text.data(), length)) {
        text.clear();
        return -1;
    }
    return length + 2;
}

RMIX_sound_t* KRSoundCache::load_sound_file(const std::string& path, std::string* identity) {
    // Cleared before the first way out, so that a caller who passes an old identity never keeps it
    // after a failure.
    if (identity != nullptr) identity->clear();
    QLFile file;
    if (file.Open(path, QLFile::kRead) != QLFile::kNoError) return nullptr;
    // No sample the mixer can hold is larger.
    if (file.mulSize > kMaxSampleFile) {
        QLError(false, kSource, __LINE__, "%s: %u bytes, more than a sample can hold", path.c_str(), file.mulSize);
        return nullptr;
    }
    std::vector<uint8_t> bytes(file.mulSize);
    // An empty file is refused here, before the mixer is asked.
    if (bytes.empty() || file.Serialize(bytes.data(), static_cast<int>(bytes.size())) != QLFile::kNoError)
        return nullptr;
    // Taken from the very bytes the sound is made of, not from a second look at the path, so it
    // describes what was loaded even if the file changes meanwhile. KeepUnchanged compares against
    // it later.
    std::string read = identity != nullptr ? file.IdentityOfBytes(bytes.data(), bytes.size()) : std::string();
    file.Close();
    RMIX_sound_t* sound = RMIX_sound_create_from_file_in_memory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (sound != nullptr && identity != nullptr) *identity = std::move(read);
    return sound;
}

// ---------------------------------------------------------------- banks

bool KRSoundCache::ReadEffectBank(const std::string& path, bool menu, std::vector<BankRecord>& records) {
    // Emptied first, so a bank that cannot be opened leaves no records from an earlier call;
    // LoadFXs relies on this and ignores the result.
    records.clear();
    QLFile file;
    if (file.Open(path, QLFile::kRead) != QLFile::kNoError) {
        QLError(false, kSource, __LINE__, menu ? "Unable to open menu sound bank !" : "Unable to open FX bank");
        return false;
    }
    QLRecordReader reader(file, "header", path);
    uint32_t magic = 0, ignored = 0, count = 0;
    // Only a magic that was read and differs is reported here; a file too short to hold one is
    // left to the chain of reads below.
    if (reader.Read(magic) && magic != kBankMagic) {
        QLError(false, kSource, __LINE__, "Invalid FX ID bank file");
        return false;
    }
    if (!(reader.Read(ignored) && reader.Read(ignored) && reader.Read(count) &&
          reader.CheckCount(count, kLeastRecord, "records")))
        return false;

    // The menu bank reports no progress, nor does the effect bank when no loading screen exists.
    KRLoadingScreenInterface* screen = menu ? nullptr : KRLoadingScreenInterface::mpLoadingScreen;
    // The header's count includes the members of groups, so the counter moves by more than one for
    // a group: one with 3 members uses 4. It is 64 bits wide so that adding a group cannot wrap it
    // near the top of a 32-bit count.
    for (uint64_t counter = 0; counter < count;) {
        reader.SetRecordName("record " + std::to_string(counter));
        BankRecord record;
        uint16_t field = 0;
        if (!(reader.Read(record.mulType) && reader.Read(record.mulID) && reader.Read(field))) break;
        // Reported but still kept. The level asks for effects by 16-bit ids, so such a record
        // matches no request.
        if (!menu && record.mulID >= 65536)
            QLError(false, kSource, __LINE__, "Found an invalid FX ID : %x", record.mulID);
        uint64_t used = 1;
        // Both kinds share one layout: silent slots, a member count, then the members. In a menu
        // bank the random kind is not accepted and falls to the error branch.
        if (record.mulType == KRsoundGroupMaterial || (!menu && record.mulType == KRsoundGroupRandom)) {
            uint32_t members = 0;
            if (!(reader.Read(record.muwSilentSlots) && reader.Read(members) &&
                  reader.CheckCount(members, kLeastMember, "members")))
                break;
            // The subtraction cannot wrap, as the counter is below the count here. With a count of
            // 10 and the counter at 7, a group may have at most 2 members.
            if (members > count - counter - 1) {
                reader.Fail("a group of %u members, %llu records left", members,
                            static_cast<unsigned long long>(count - counter - 1));
                break;
            }
            for (uint32_t m = 0; m < members; ++m) {
                uint32_t type = 0, id = 0;
                std::string name;
                // A member's own type, id and field are read to get past them; just its name is
                // kept. This break leaves the member loop only, which is why the reader is asked
                // again after it.
                if (!(reader.Read(type) && reader.Read(id) && reader.Read(field)) || SoundLoadString(reader, name) < 0)
                    break;
                record.mvectorNames.push_back(BankSampleName(name));
            }
            if (reader.Failed()) break;
            used += members;
        } else if (menu) {
            // The record is still added, without names, and LoadMenuSounds passes over it by its
            // type.
            QLError(false, kSource, __LINE__, "Invalid menu sound bank file !");
        } else if (record.mulType == KRsoundGroupSingle) {
            std::string name;
            if (SoundLoadString(reader, name) < 0) break;
            record.mvectorNames.push_back(BankSampleName(name));
        }
        counter += used;
        records.push_back(std::move(record));
        if (screen != nullptr) {
            // The whole bank is worth 5 units of progress. With a count of 500 each record adds
            // 0.01; as a group counts as one step here, a bank with members ends below 5.
            screen->AddProgress(5.0f / static_cast<float>(count));
            screen->Refresh();
        }
    }
    if (reader.Failed()) {
        // A damaged bank reads as empty: the reader named file and place.
        records.clear();
        return false;
    }
    return true;
}

bool KRSoundCache::ReadSoundBank(const std::string& path, std::vector<std::pair<int32_t, std::string>>& records) {
    records.clear();
    QLFile file;
    if (file.Open(path, QLFile::kRead) != QLFile::kNoError) {
        QLError(false, kSource, __LINE__, "Unable to open sound bank (\"vardello.sbk\") !");
        return false;
    }
    QLRecordReader reader(file, "header", path);
    uint32_t magic = 0, version = 0, ignored = 0;
    if (reader.Read(magic) && magic != kSoundBankMagic) {
        QLError(false, kSource, __LINE__, "Invalid sound bank file (\"vardello.sbk\") !");
        return false;
    }
    if (reader.Read(version) && version != kSoundBankVersion) {
        QLError(false, kSource, __LINE__, "Invalid sound bank file version (\"vardello.sbk\") !");
        return false;
    }
    reader.Read(ignored);
    // This bank gives no record count, so records are read until the bytes run out. A header with
    // nothing after it is a valid, empty bank.
    for (size_t index = 0; !reader.Failed() && reader.Left() > 0; ++index) {
        reader.SetRecordName("record " + std::to_string(index));
        int32_t id = 0;
        std::string name;
        if (!reader.Read(id) || SoundLoadString(reader, name) < 0) break;
        // Tested after the name has been read, so the reader already stands at the next record and
        // this one can be left out without losing the rest.
        if (name.size() > kMaxSoundBankName) {
            QLError(false, kSource, __LINE__, "%s: the name of sound ID %d is %zu bytes long, at most %zu are allowed",
                    path.c_str(), id, name.size(), kMaxSoundBankName);
            continue;
        }
        records.emplace_back(id, std::move(name));
    }
    if (reader.Failed()) {
        records.clear();
        return false;
    }
    return true;
}

// Appends an entry and returns its index, which a group stores. Indices hold because entries are
// only ever appended until Flush empties the array, and pointers to entries survive its growth
// because each entry is allocated on its own. The same name added twice makes two entries, each
// with its own sample.
int KRSoundCache::AddSoundEntry(const std::string& name, EntryArray& array) {
    if (array.size() == array.capacity()) array.reserve(array.size() + 200);
    array.push_back(std::make_unique<KRSoundCacheEntry>(name));
    KRSoundCacheEntry& entry = *array.back();
    // The test load is undone at once: checking proves that the file can be loaded and leaves
    // nothing in memory.
    if (mbCheckSoundData) {
        if (!entry.LoadSample(false, 0))
            QLError(true, kSource, __LINE__, "FATAL: MISSING FILE \"%s\": Unable to load sample !.\n",
                    entry.GetPath().c_str());
        entry.UnloadSample();
    }
    return static_cast<int>(array.size() - 1);
}

void KRSoundCache::AddSoundEntry(uint32_t id, const std::string& name, EntryMap& map) {
    // The first entry of an id wins; a later one is dropped without loading. LoadSoundListFromFile
    // leans on this when its scan offers the same record again.
    if (map.count(id) != 0) return;
    auto entry = std::make_unique<KRSoundCacheEntry>(name);
    if (mbCheckSoundData) {
        if (!entry->LoadSample(false, 0))
            QLError(false, kSource, __LINE__, "Unable to load sample \"%s\" !.\n", entry->GetPath().c_str());
        entry->UnloadSample();
    }
    map.emplace(id, std::move(entry));
}

KRsoundGroup& KRSoundCache::AddSoundGroup(GroupMap& map, KRsoundGroupType type, uint32_t id, uint16_t silentSlots) {
    // An id already in the map is reset, not added to: its old members go, while the entries they
    // pointed at stay in the array until Flush. The returned reference stays valid as more groups
    // are added, since map nodes do not move.
    KRsoundGroup& group = map[id];
    group = KRsoundGroup{};
    group.mType = type;
    // Kept for random groups only, as no other kind draws.
    group.muwSilentSlots = type == KRsoundGroupRandom ? silentSlots : 0;
    return group;
}

// ---------------------------------------------------------------- the level's lists

bool KRSoundCache::LoadFXListFromFile(QLRecordReader& level) {
    uint16_t count = 0;
    if (!level.Read(count) || !level.CheckCount(count, 2, "effect ids")) return false;
    std::vector<uint16_t> requested(count);
    for (uint16_t& id : requested)
        if (!level.Read(id)) return false;
    // Reached once every id has been read. Trouble with the bank is reported in there and does not
    // turn into a false result, which would mean a damaged hunk.
    LoadFXs(requested);
    return true;
}

// Walks the bank once and crosses off each id it finds, so what remains in the list afterwards is
// missing. Groups and entries are therefore created in bank order, not in the order the level
// asks.
void KRSoundCache::LoadFXs(std::vector<uint16_t>& requested) {
    std::vector<BankRecord> records;
    ReadEffectBank(JoinPath(gGlobalOptions.mstrSoundsFolder, "vardello.fxg"), false, records);
    for (const BankRecord& record : records) {
        // Keeps unknown types from being cast to the enum below. An id with no other record stays
        // in the list and is reported as missing.
        if (record.mulType > KRsoundGroupSingle) continue;
        auto wanted = std::find(requested.begin(), requested.end(), record.mulID);
        if (wanted == requested.end()) continue;
        // Of an id requested once, the first bank record wins: later records no longer find it in
        // the list.
        requested.erase(wanted);
        KRsoundGroup& group = AddSoundGroup(mmapFXGroups, static_cast<KRsoundGroupType>(record.mulType), record.mulID,
                                            record.muwSilentSlots);
        for (const std::string& name : record.mvectorNames)
            group.mvectorMembers.push_back(AddSoundEntry(name, mvectorFXEntries));
    }
    // When the bank could not be read, the records are empty and every requested id ends up here.
    for (uint16_t id : requested)
        QLError(false, kSource, __LINE__, "ID %d requested by level doesn't exist in FX bank !", id);
    if (!requested.empty() && mbCheckSoundData)
        QLError(true, kSource, __LINE__, "FATAL: some FX IDs not available in FX bank !");
}

bool KRSoundCache::LoadSoundListFromFile(QLRecordReader& level) {
    uint32_t count = 0;
    if (!level.Read(count) || !level.CheckCount(count, 4, "sound ids")) return false;
    std::vector<int32_t> requested(count);
    for (int32_t& id : requested)
        if (!level.Read(id)) return false;

    std::vector<std::pair<int32_t, std::string>> bank;
    ReadSoundBank(JoinPath(gGlobalOptions.mstrSoundsFolder, "vardello.sbk"), bank);
    // Both lists ascend: one forward scan serves every id.
    size_t next = 0;
    // The last id starts at -1, which a request for -1 would match before any record is read. This
    // flag keeps that, and an empty bank, from making an entry without a name.
    bool anyRead = false;
    int32_t lastId = -1;
    std::string lastName;
    for (int32_t id : requested) {
        // Moves on only while the last record's id is below the request. With bank ids 3, 5, 9 and
        // requests 5, 9, the first reads 3 and 5, the second just 9. A request lower than the one
        // before it would not move the scan back.
        while (lastId < id && next < bank.size()) {
            lastId = bank[next].first;
            lastName = bank[next].second;
            anyRead = true;
            ++next;
        }
        if (lastId != id) QLError(false, kSource, __LINE__, "Unable to find ID %d in sound bank !", id);
        // The entry goes under the id of the record the scan stopped at, not the one requested. If
        // 7 is asked of a bank with 3, 5, 9, the miss is reported and entry 9 is made; looking up
        // 7 later finds nothing.
        if (anyRead) AddSoundEntry(static_cast<uint32_t>(lastId), lastName, mmapSourceEntries);
    }
    return true;
}

bool KRSoundCache::LoadExclamationListFromFile(QLRecordReader& level) {
    // All three lists are read before the first profile is loaded, so a damaged hunk adds nothing.
    // The lists differ in file name and in the top byte of the id: profile 5 gives base 0x01050000
    // from the first, 0x02050000 from the second and 0x00050000 from the third.
    std::vector<uint16_t> lists[3];
    for (std::vector<uint16_t>& list : lists) {
        uint16_t count = 0;
        if (!level.Read(count) || !level.CheckCount(count, 2, "profiles")) return false;
        list.resize(count);
        for (uint16_t& profile : list)
            if (!level.Read(profile)) return false;
    }
    for (uint16_t profile : lists[0]) {
        const uint32_t p = profile & 0xFFu;
        // Zero marks an unused place in the first two lists, while the third loads profile 0 like
        // any other. The result is ignored: a missing file costs that profile its remarks and the
        // others still load.
        if (profile != 0) LoadExclamationsForProfile(Formatted("XET%02d.dat", p), 1u << 24 | p << 16);
    }
    for (uint16_t profile : lists[1]) {
        const uint32_t p = profile & 0xFFu;
        if (profile != 0) LoadExclamationsForProfile(Formatted("XCT%02d.dat", p), 2u << 24 | p << 16);
    }
    for (uint16_t profile : lists[2]) {
        const uint32_t p = profile & 0xFFu;
        LoadExclamationsForProfile(Formatted("XPT%02d.dat", p), p << 16);
    }
    return true;
}

// Reads the file whole into sample indices, then turns them into groups, so a file damaged near
// its end leaves no groups of its earlier remarks.
bool KRSoundCache::LoadExclamationsForProfile(const std::string& fileName, uint32_t baseId) {
    const std::string path = JoinPath(JoinPath(gGlobalOptions.mstrSoundsFolder, "Expressions"), fileName);
    QLFile file;
    if (file.Open(path, QLFile::kRead) != QLFile::kNoError) {
        QLError(false, kSource, __LINE__, "Missing exclamation file %s", path.c_str());
        return false;
    }
    QLRecordReader reader(file, "header", path);
    uint32_t magic = 0, version = 0, waveTable = 0, count = 0;
    if (reader.Read(magic) && magic != kExclamationMagic) {
        QLError(false, kSource, __LINE__, "Invalid file %s", path.c_str());
        return false;
    }
    if (reader.Read(version) && version != kExclamationVersion) {
        QLError(false, kSource, __LINE__, "Invalid file version for %s", path.c_str());
        return false;
    }
    if (!(reader.Read(waveTable) && reader.Read(count) && reader.CheckCount(count, 4, "exclamations"))) return false;
    // Checked apart from the reader's own bound, which concerns the bytes left and not the room in
    // the id.
    if (count > kMostExclamations) return reader.Fail("%u exclamations, at most %u", count, kMostExclamations);
    std::vector<std::vector<uint32_t>> exclamations(count);
    for (uint32_t k = 0; k < count; ++k) {
        reader.SetRecordName("exclamation " + std::to_string(k));
        uint32_t variants = 0;
        if (!reader.Read(variants) || !reader.CheckCount(variants, 4, "variants")) return false;
        exclamations[k].resize(variants);
        for (uint32_t& sample : exclamations[k])
            if (!reader.Read(sample)) return false;
    }

    QLResourceManager* resources = QLResourceManager::mpResourceManager;
    // Without a resource manager the number of samples is 0, so every index fails the range test
    // below and the null pointer is not used.
    const int samples = resources != nullptr ? resources->GetNumberOfSampleOfCollection(waveTable) : 0;
    for (uint32_t k = 0; k < count; ++k) {
        // Created before its variants are checked. A remark with no usable variant still has a
        // group, so GetSpeech gives null for it without reporting an unknown id.
        KRsoundGroup& group = AddSoundGroup(mmapSpeechGroups, KRsoundGroupRandom, baseId | k, 0);
        for (uint32_t j = 0; j < exclamations[k].size(); ++j) {
            const uint32_t sample = exclamations[k][j];
            std::string name;
            if (sample >= static_cast<uint32_t>(samples) || !resources->GetSampleForResource(waveTable, sample, name)) {
                QLError(false, kSource, __LINE__,
                        "Invalid exclamation resource index ! (ID = %u, Exclamation = %u, Variant = %u)", baseId, k, j);
                // The members close up over a skipped variant: if variant 1 of 0, 1, 2 is invalid,
                // variant 2 becomes member 1, and GetSpeechVariant counts by members.
                continue;
            }
            group.mvectorMembers.push_back(AddSoundEntry("Expressions" + name, mvectorSpeechEntries));
        }
    }
    return true;
}

bool KRSoundCache::LoadMusicFromFile(QLRecordReader& level) {
    uint32_t version = 0;
    if (!level.Read(version)) return false;
    // A different version is reported and the read goes on with the same layout.
    if (version != kMusicHunkVersion)
        QLError(false, kSource, __LINE__, "Version Check Failed on %s (file version %u, expected version %u).",
                "Hunk music", version, kMusicHunkVersion);
    // The names wait here until all three pools have been read, so that a hunk cut short in the
    // last one leaves the cache's pools as they were.
    std::vector<std::string> pools[kMusicPools];
    for (std::vector<std::string>& pool : pools) {
        uint16_t count = 0;
        if (!level.Read(count) || !level.CheckCount(count, 2, "loops")) return false;
        pool.resize(count);
        for (std::string& name : pool)
            if (SoundLoadString(level, name) < 0) return false;
    }
    static const char* const kEmpty[kMusicPools] = {"Not enough loops for quiet music pool !",
                                                    "Not enough loops for alert music pool !",
                                                    "Not enough loops for fight music pool !"};
    for (int p = 0; p < kMusicPools; ++p) {
        for (std::string& name : pools[p]) {
            // The stream finds loops in the opened archives as well as on disk.
            const std::string path = JoinPath(gGlobalOptions.mstrMusicFolder, name);
            // Opened just to report a missing loop. The name is added regardless, which keeps the
            // indices of the loops after it as the level numbers them.
            QLFile probe;
            if (probe.Open(path, QLFile::kRead) != QLFile::kNoError)
                QLError(false, kSource, __LINE__, "Music file %s doesn't exists !", path.c_str());
            // Stored without the folder. Names are appended, so a second call without a Flush
            // between makes the pools longer.
            mvectorMusic[p].push_back(std::move(name));
        }
        if (mvectorMusic[p].empty()) QLError(false, kSource, __LINE__, "%s", kEmpty[p]);
    }
    return true;
}

bool KRSoundCache::LoadMenuSounds() {
    std::vector<BankRecord> records;
    if (!ReadEffectBank(JoinPath(gGlobalOptions.mstrSoundsFolder, "menu\\menu.fxg"), true, records)) return false;
    for (const BankRecord& record : records) {
        if (record.mulType != KRsoundGroupMaterial) continue;
        // At most two members of a record are taken, and the id carries which: record 3 gives 3 *
        // 65536 = 196608 for its first sample and 196609 for its second. GetMenuSample expects ids
        // made this way.
        for (uint32_t i = 0; i < 2 && i < record.mvectorNames.size(); ++i)
            AddSoundEntry(record.mulID * 65536u + i, "\\Menu\\" + record.mvectorNames[i], mmapMenuEntries);
    }
    return true;
}

// ---------------------------------------------------------------- lookups

int KRSoundCache::PickRandom(size_t members, uint16_t silent, int r) {
    // Scales r over members and silent slots together. With 3 members and 1 silent slot, r = 16383
    // gives 1.99, member 1, and r = 24576 gives 3.0001, the silent slot. The top draw, 32767,
    // gives k = 4, past every slot, so it means silence even for a group with no silent slots; so
    // does any draw from an empty group.
    const int k = static_cast<int>(static_cast<double>(members + silent) * r / 32767.0);
    return k >= 0 && static_cast<size_t>(k) < members ? k : -1;
}

KRSoundCacheEntry* KRSoundCache::Use(KRSoundCacheEntry* entry, KRsampleCacheStats& stats) {
    if (entry->IsLoaded()) {
        ++stats.mulUses;
        // Summed in 32 bits and capped, since a sample played often would otherwise wrap the
        // 16-bit field and be unloaded early. Each use adds 200, which is 40 frames for an effect
        // at 5 a frame. The use count that halts ageing is not touched here.
        entry->muwKeep = static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, entry->muwKeep + kKeepOnUse));
    } else if (entry->LoadSample(false, kKeepOnLoad)) {
        ++stats.mulLoads;
        // A load that works rearms the report, so a later failure of the same sample is logged
        // again.
        entry->mbLoadFailed = 0;
    } else if (mbCheckSoundData) {
        QLError(true, kSource, __LINE__, "FATAL: MISSING SOUND FILE \"%s\"", entry->GetPath().c_str());
    } else if (entry->mbLoadFailed == 0) {
        // Asked for again each frame it should play: said once, so that a
        // silent sound has a cause in the log without flooding it.
        entry->mbLoadFailed = 1;
        QLError(false, kSource, __LINE__, "Unable to play sample \"%s\": it cannot be read or the mixer refuses it",
                entry->GetPath().c_str());
    }
    // Returned even when the load failed, which is why a caller must ask whether the entry is
    // loaded before playing it.
    return entry;
}

KRSoundCacheEntry* KRSoundCache::PickFromGroup(KRsoundGroup& group, EntryArray& array, int member,
                                               KRsampleCacheStats& stats) {
    // The -1 of a silent draw ends here as null, and so does a material for which the group has no
    // member. The member chosen last is left as it was in both cases.
    if (member < 0 || static_cast<size_t>(member) >= group.mvectorMembers.size()) return nullptr;
    group.mlCurrent = member;
    const int index = group.mvectorMembers[static_cast<size_t>(member)];
    if (index < 0 || static_cast<size_t>(index) >= array.size()) return nullptr;
    return Use(array[static_cast<size_t>(index)].get(), stats);
}

KRSoundCacheEntry* KRSoundCache::GetFXSample(uint32_t id, KRmaterial material) {
    auto found = mmapFXGroups.find(id);
    // An unknown effect id is answered with null and no report; the ids the bank lacks were
    // already named while loading.
    if (found == mmapFXGroups.end()) return nullptr;
    KRsoundGroup& group = found->second;
    int member = -1;
    switch (group.mType) {
        // Capped so that a huge value cannot turn negative in the cast; PickFromGroup then rejects
        // it if the group is shorter.
        case KRsoundGroupMaterial: member = static_cast<int>(std::min<uint32_t>(material, 0x7FFFFFFF)); break;
        case KRsoundGroupRandom:
            member = PickRandom(group.mvectorMembers.size(), group.muwSilentSlots, vardrand());
            break;
        default: member = 0; break;
    }
    return PickFromGroup(group, mvectorFXEntries, member, mFXStats);
}

bool KRSoundCache::IsMaterialFX(uint32_t id) const {
    auto found = mmapFXGroups.find(id);
    return found != mmapFXGroups.end() && found->second.mType == KRsoundGroupMaterial;
}

KRSoundCacheEntry* KRSoundCache::GetSourceSample(uint32_t id, bool continuous) {
    auto found = mmapSourceEntries.find(id);
    if (found == mmapSourceEntries.end()) {
        if (mbCheckSoundData)
            QLError(true, kSource, __LINE__, "FATAL: ID %d not found for sound source sample !", static_cast<int>(id));
        else
            QLError(false, kSource, __LINE__, "WARNING: ID %d not found for sound source sample !",
                    static_cast<int>(id));
        return nullptr;
    }
    // One entry serves everyone who asks for this id, so the latest request decides the flag.
    found->second->mbContinuous = continuous ? 1 : 0;
    return Use(found->second.get(), mSourceStats);
}

KRSoundCacheEntry* KRSoundCache::GetSourceCacheEntryForID(uint32_t id) const {
    auto found = mmapSourceEntries.find(id);
    return found == mmapSourceEntries.end() ? nullptr : found->second.get();
}

uint32_t KRSoundCache::GetIDForSourceCacheEntry(const KRSoundCacheEntry* entry) const {
    if (entry == nullptr) return 0xFFFFFFFFu;
    // A search through all entries by address, as the map is keyed the other way. The pointer is
    // compared and not followed.
    for (const auto& [id, candidate] : mmapSourceEntries)
        if (candidate.get() == entry) return id;
    return 0xFFFFFFFFu;
}

// The id is built as in LoadExclamationListFromFile: 0x01050003 is type 1, profile 5, remark 3.
// Null can mean an unknown id, which is reported, or a draw that gave no member, which is not.
KRSoundCacheEntry* KRSoundCache::GetSpeech(uint32_t speechId) {
    auto found = mmapSpeechGroups.find(speechId);
    if (found == mmapSpeechGroups.end()) {
        QLError(mbCheckSoundData != 0, kSource, __LINE__,
                "%s: ID not found for speech sample (Type: %d, Profile %d, ID: %d )!",
                mbCheckSoundData ? "FATAL" : "WARNING", static_cast<int>(speechId >> 24),
                static_cast<int>(speechId >> 16 & 0xFF), static_cast<int>(speechId & 0xFFFF));
        return nullptr;
    }
    KRsoundGroup& group = found->second;
    if (group.mType != KRsoundGroupRandom) QLError(false, kSource, __LINE__, "Speech groups MUST be random ones !");
    const int member = PickRandom(group.mvectorMembers.size(), group.muwSilentSlots, vardrand());
    return PickFromGroup(group, mvectorSpeechEntries, member, mSpeechStats);
}

KRSoundCacheEntry* KRSoundCache::GetSpeechVariant(uint32_t speechId, uint32_t variant) {
    auto found = mmapSpeechGroups.find(speechId);
    if (found == mmapSpeechGroups.end()) {
        QLError(mbCheckSoundData != 0, kSource, __LINE__,
                "%s: ID not found for speech variant (Type: %d, Profile %d, ID: %d, Variant: %d )!",
                mbCheckSoundData ? "FATAL" : "WARNING", static_cast<int>(speechId >> 24),
                static_cast<int>(speechId >> 16 & 0xFF), static_cast<int>(speechId & 0xFFFF),
                static_cast<int>(variant));
        return nullptr;
    }
    KRsoundGroup& group = found->second;
    // Compared while still unsigned, so a variant of 2^31 or more is refused here and does not
    // become a negative member.
    if (variant >= group.mvectorMembers.size()) {
        QLError(false, kSource, __LINE__, "Trying to get a speech variant that doesn't exists !");
        return nullptr;
    }
    return PickFromGroup(group, mvectorSpeechEntries, static_cast<int>(variant), mSpeechStats);
}

KRSoundCacheEntry* KRSoundCache::GetMenuSample(uint32_t id) {
    auto found = mmapMenuEntries.find(id);
    if (found == mmapMenuEntries.end()) {
        QLError(mbCheckSoundData != 0, kSource, __LINE__, "%s: ID %d not found for menu sample !",
                mbCheckSoundData ? "FATAL" : "WARNING", static_cast<int>(id));
        return nullptr;
    }
    return Use(found->second.get(), mMenuStats);
}

const std::string& KRSoundCache::GetMusic(uint32_t pool, uint16_t index) const {
    // Static, because the method returns a reference. A reference to a real name holds until its
    // pool is added to or flushed.
    static const std::string kNone;
    if (pool >= kMusicPools || mvectorMusic[pool].empty()) return kNone;
    const std::vector<std::string>& names = mvectorMusic[pool];
    // An index past the end wraps to the first loop, not round by remainder: with 4 loops, 4 and 6
    // both give loop 0.
    return index < names.size() ? names[index] : names[0];
}

uint16_t KRSoundCache::GetMusicCount(uint32_t pool) const {
    if (pool >= kMusicPools) return 0;
    return static_cast<uint16_t>(mvectorMusic[pool].size());
}

// ---------------------------------------------------------------- housekeeping

void KRSoundCache::UpdateCacheState() {
    // The step sets how long a kind lasts. A keeping of 400 runs out after 80 frames for effects
    // and speech, 200 for sources and 40 for menu samples.
    for (auto& entry : mvectorFXEntries) Age(*entry, kAgeEffect, mFXStats);
    for (auto& [id, entry] : mmapSourceEntries) Age(*entry, kAgeSource, mSourceStats);
    for (auto& entry : mvectorSpeechEntries) Age(*entry, kAgeSpeech, mSpeechStats);
    for (auto& [id, entry] : mmapMenuEntries) Age(*entry, kAgeMenu, mMenuStats);
}

void KRSoundCache::InvalidateCache() {
    // Use counts and remaining keeping are not consulted: samples still in use go too. The next
    // request for an entry loads it again through Use.
    for (auto& entry : mvectorFXEntries) entry->UnloadSample();
    for (auto& [id, entry] : mmapSourceEntries) entry->UnloadSample();
    for (auto& entry : mvectorSpeechEntries) entry->UnloadSample();
    for (auto& [id, entry] : mmapMenuEntries) entry->UnloadSample();
}

void KRSoundCache::KeepUnchanged() {
    const auto keep = [](KRSoundCacheEntry& entry) {
        if (!entry.IsLoaded()) return;
        // An entry without an identity has nothing to compare, so it counts as changed. The
        // identity is worked out anew from the path, which makes this a call for a level change or
        // restart more than for each frame.
        if (entry.mstrIdentity.empty() || entry.mstrIdentity != QLFile::Identity(entry.GetPath()))
            entry.UnloadSample();
        else
            entry.muwUseCount = 0;
    };
    for (auto& entry : mvectorFXEntries) keep(*entry);
    for (auto& [id, entry] : mmapSourceEntries) keep(*entry);
    for (auto& entry : mvectorSpeechEntries) keep(*entry);
    for (auto& [id, entry] : mmapMenuEntries) keep(*entry);
}

void KRSoundCache::Flush(bool withMenu) {
    // Groups go together with the arrays they index: a group left behind would point at whatever
    // entries a later load puts at the same places. Entries are owned by these containers, so
    // pointers from the Get methods are dead after this call.
    mmapFXGroups.clear();
    mvectorFXEntries.clear();
    mmapSourceEntries.clear();
    mmapSpeechGroups.clear();
    mvectorSpeechEntries.clear();
    // The menu bank is loaded once at start-up, so its entries have to outlive a change of level.
    // Their statistics are reset below all the same.
    if (withMenu) mmapMenuEntries.clear();
    for (std::vector<std::string>& pool : mvectorMusic) pool.clear();
    ResetCacheStats();
}

void KRSoundCache::ResetCacheStats() { mFXStats = mSourceStats = mSpeechStats = mMenuStats = KRsampleCacheStats{}; }
