// Every sample a level and the menus may play, loaded from its WAV file
// only when it is played and kept while in use and for a while after.
// Reads the game's banks (the effect bank, the menu bank, the sound bank
// and the speakers' exclamation lists) and the level's lists of what it
// needs (the "FXBK" and "MSIC" hunks). Banks, lists and hunks are read
// through the bounded record reader: a damaged bank or list reads as empty,
// reported with its file's name; a damaged hunk is refused.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/sound/KRSoundCacheEntry.h"
#include "game/sound/KRmaterial.h"

class QLRecordReader;
struct RMIX_sound_t;

enum KRsoundGroupType : uint32_t {
    KRsoundGroupMaterial = 0,  // the member of the ground material
    KRsoundGroupRandom = 1,    // a member drawn at random, or silence
    KRsoundGroupSingle = 2,    // one sample
};

// One effect id or one remark: indices into an entry array, in file order.
struct KRsoundGroup {
    KRsoundGroupType mType = KRsoundGroupSingle;
    std::vector<int> mvectorMembers;
    int mlCurrent = -1;           // the member chosen last
    uint16_t muwSilentSlots = 0;  // random groups: extra silent outcomes of the draw
};

struct KRsampleCacheStats {
    uint32_t mulUses = 0;  // starts of an already loaded sample
    uint32_t mulLoads = 0;
    uint32_t mulUnloads = 0;
};

class KRSoundCache {
public:
    static constexpr uint32_t kBankMagic = 0x4B425846;         // "FXBK"
    static constexpr uint32_t kSoundBankMagic = 0x4B425356;    // "VSBK"
    static constexpr uint32_t kExclamationMagic = 0x4E455546;  // "FUEN"
    static constexpr uint32_t kSoundBankVersion = 1;
    static constexpr uint32_t kExclamationVersion = 1;
    static constexpr uint32_t kMusicHunkVersion = 1;
    // Longest sound-bank name; longer ones are refused.
    static constexpr size_t kMaxSoundBankName = 63;
    static constexpr uint16_t kKeepOnLoad = 400;
    static constexpr uint16_t kKeepOnUse = 200;
    // Frames' worth of keeping lost per frame without use, by kind.
    static constexpr uint16_t kAgeEffect = 5, kAgeSource = 2, kAgeSpeech = 5, kAgeMenu = 10;
    static constexpr int kMusicPools = 3;  // quiet, alert, fight
    // The largest sample file read: the mixer's longest sound in stereo.
    static constexpr uint32_t kMaxSampleFile = 64u * 1024 * 1024 + 4096;

    KRSoundCache() = default;
    ~KRSoundCache();
    KRSoundCache(const KRSoundCache&) = delete;
    KRSoundCache& operator=(const KRSoundCache&) = delete;

    // The parts of the level's hunks. Each reads its list from the hunk
    // whole, then takes what it names from the banks; problems of the banks
    // are reported and the load goes on. False only when the hunk itself is
    // damaged: nothing of that part is taken, and the rest of the hunk cannot
    // be read.
    bool LoadFXListFromFile(QLRecordReader& level);
    bool LoadSoundListFromFile(QLRecordReader& level);
    bool LoadExclamationListFromFile(QLRecordReader& level);
    bool LoadMusicFromFile(QLRecordReader& level);
    // The menu bank, once at start-up. False when it cannot be read.
    bool LoadMenuSounds();
    // The remarks of one speaker profile, as speech groups base | k.
    bool LoadExclamationsForProfile(const std::string& fileName, uint32_t baseId);

    // A 16-bit length n, then n bytes of text; n + 2, or -1 when cut short.
    static int SoundLoadString(QLRecordReader& reader, std::string& text);
    // A name of the effect and menu banks: ".wav" is added unless the name
    // is shorter than five bytes or already has a three-letter extension.
    static std::string BankSampleName(const std::string& name);

    // The entry to play, loaded if possible, or null. The caller checks that
    // the sample is loaded.
    KRSoundCacheEntry* GetFXSample(uint32_t id, KRmaterial material);
    bool IsMaterialFX(uint32_t id) const;
    KRSoundCacheEntry* GetSourceSample(uint32_t id, bool continuous);
    // The level's entry of a sound id, without loading; null when absent.
    KRSoundCacheEntry* GetSourceCacheEntryForID(uint32_t id) const;
    // The sound id of a source entry, or 0xFFFFFFFF for none.
    uint32_t GetIDForSourceCacheEntry(const KRSoundCacheEntry* entry) const;
    KRSoundCacheEntry* GetSpeech(uint32_t speechId);
    KRSoundCacheEntry* GetSpeechVariant(uint32_t speechId, uint32_t variant);
    KRSoundCacheEntry* GetMenuSample(uint32_t id);

    // The loop name at an index of a pool (0 quiet, 1 alert, 2 fight): the
    // first loop past the end, an empty name for an empty pool.
    const std::string& GetMusic(uint32_t pool, uint16_t index) const;
    const std::string& GetQuietMusic(uint16_t index) const { return GetMusic(0, index); }
    const std::string& GetAlertMusic(uint16_t index) const { return GetMusic(1, index); }
    const std::string& GetFightMusic(uint16_t index) const { return GetMusic(2, index); }
    uint16_t GetMusicCount(uint32_t pool) const;

    // The member a draw r (0..32767) picks among `members` and `silent`
    // silent outcomes; -1 for silence.
    static int PickRandom(size_t members, uint16_t silent, int r);

    // Ages the samples without use; once per frame.
    void UpdateCacheState();
    // Unloads every sample, keeping the entries.
    void InvalidateCache();
    // Unloads the samples whose files changed since they were read (or
    // cannot be told); the others stay loaded, out of use.
    void KeepUnchanged();
    // Forgets the level's groups, entries and loops; the menu's only when
    // asked.
    void Flush(bool withMenu);
    void ResetCacheStats();

    // A WAV file read whole through the engine's streams (archives
    // included) into a new mixer sound; null when it cannot be read or is
    // no WAV file. `identity`, when given, takes the file's identity
    // (QLFile::Identity) from the bytes read, and is empty with no sound.
    static RMIX_sound_t* load_sound_file(const std::string& path, std::string* identity = nullptr);
    // A folder and a name below it, joined by one backslash.
    static std::string JoinPath(const std::string& folder, const std::string& name);

    using EntryArray = std::vector<std::unique_ptr<KRSoundCacheEntry>>;
    using EntryMap = std::map<uint32_t, std::unique_ptr<KRSoundCacheEntry>>;
    using GroupMap = std::map<uint32_t, KRsoundGroup>;

    EntryArray mvectorFXEntries;
    GroupMap mmapFXGroups;
    KRsampleCacheStats mFXStats;
    EntryMap mmapSourceEntries;
    KRsampleCacheStats mSourceStats;
    EntryArray mvectorSpeechEntries;
    GroupMap mmapSpeechGroups;
    KRsampleCacheStats mSpeechStats;
    EntryMap mmapMenuEntries;
    KRsampleCacheStats mMenuStats;
    std::vector<std::string> mvectorMusic[kMusicPools];
    // Every sample a bank names is test-loaded at once, and missing samples
    // are reported as fatal.
    uint8_t mbCheckSoundData = 0;

private:
    struct BankRecord;
    // Reads an effect or menu bank whole; false, with a report naming the
    // file, when it cannot be opened or is damaged.
    bool ReadEffectBank(const std::string& path, bool menu, std::vector<BankRecord>& records);
    bool ReadSoundBank(const std::string& path, std::vector<std::pair<int32_t, std::string>>& records);
    void LoadFXs(std::vector<uint16_t>& requested);
    int AddSoundEntry(const std::string& name, EntryArray& array);
    void AddSoundEntry(uint32_t id, const std::string& name, EntryMap& map);
    KRsoundGroup& AddSoundGroup(GroupMap& map, KRsoundGroupType type, uint32_t id, uint16_t silentSlots);
    // Counts a use of a loaded entry, or loads it.
    KRSoundCacheEntry* Use(KRSoundCacheEntry* entry, KRsampleCacheStats& stats);
    KRSoundCacheEntry* PickFromGroup(KRsoundGroup& group, EntryArray& array, int member, KRsampleCacheStats& stats);
};
