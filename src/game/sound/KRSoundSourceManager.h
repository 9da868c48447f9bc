// The sound sources of the running level, in one array of slots: a source's
// slot is its id for scripts and saved games, and a deleted source leaves
// its slot empty so the others keep theirs. Slot 0 holds the clock.
#pragma once

#include <cstdint>
#include <vector>

class KRSoundCache;
class KRSoundSource;
class QLFile;
class QLRecordReader;

class KRSoundSourceManager {
public:
    static constexpr uint32_t kHunkVersion = 7;
    static constexpr uint16_t kEmptySlot = 0xFFFF;

    explicit KRSoundSourceManager(KRSoundCache* cache) : mpCache(cache) {}
    ~KRSoundSourceManager() { Clear(); }
    KRSoundSourceManager(const KRSoundSourceManager&) = delete;
    KRSoundSourceManager& operator=(const KRSoundSourceManager&) = delete;

    // The level's "SND " hunk: its sources appended, switched on or off as
    // the level says, inactive. The bytes read, or -1 when the hunk is of
    // another version or damaged: then no source of it is taken.
    int LoadSoundSources(QLRecordReader& hunk);

    // Takes a source in, inactive, with its sample; false when it is
    // already here.
    bool AddSoundSource(KRSoundSource* source);
    // Deletes a source of this manager and empties its slot; true for none.
    bool DeleteSoundSource(KRSoundSource* source);
    // Deletes every source, last slot first.
    void Clear();

    KRSoundSource* GetSoundSource(uint16_t id) const;
    int16_t GetIDForSoundSource(const KRSoundSource* source) const;
    uint16_t GetCount() const { return static_cast<uint16_t>(mvectorSources.size()); }

    // The saved part. Reading replaces every source only once the whole
    // part was read; a damaged part leaves the sources as they were.
    bool Serialize(QLFile& file);
    bool Read(QLRecordReader& reader, int32_t version);
    bool Write(QLFile& file, int32_t version);

    KRSoundCache* mpCache;
    std::vector<KRSoundSource*> mvectorSources;  // null: an empty slot
};
