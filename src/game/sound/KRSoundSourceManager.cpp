/*
 * Owns the level's sound sources and keeps each at a fixed slot, filling the slots from the level,
 * from single additions or from a saved game. Both loaders build their sources aside and hand them
 * over only when the whole part has been read, so a failure drops the new ones and leaves the
 * array untouched. Sources reach their samples through the cache, and a saved game stores an
 * entry's id instead of its pointer. Deleting empties a slot without closing the gap, so code that
 * walks the array must expect nulls.
 */
#include "game/sound/KRSoundSourceManager.h"

#include <algorithm>
#include <memory>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/sound/KRSoundCache.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceClock.h"

namespace {

const char* const kSource = "game/sound/KRSoundSourceManager";

// The least bytes of a source record of the level and of a saved slot.
constexpr uint64_t kLeastRecord = 8;
// An empty slot is saved as its two-byte index alone.
constexpr uint64_t kLeastSlot = 2;

}  // namespace

int KRSoundSourceManager::LoadSoundSources(QLRecordReader& hunk) {
    uint32_t version = 0;
    uint16_t count = 0;
    if (!hunk.Read(version)) return -1;
    if (version != kHunkVersion) {
        hunk.Fail("Invalid sound hunk version %d.", static_cast<int>(version));
        return -1;
    }
    if (!hunk.Read(count) || !hunk.CheckCount(count, kLeastRecord, "sound sources")) return -1;
    std::vector<std::unique_ptr<KRSoundSource>> loaded;
    // The version and the count take four and two bytes; each record then adds its own size.
    int bytes = 6;
    for (uint16_t i = 0; i < count; ++i) {
        auto source = std::make_unique<KRSoundSource>();
        const int size = source->LoadFromFile(hunk);
        if (size < 0) return -1;
        bytes += size;
        loaded.push_back(std::move(source));
    }
    for (std::unique_ptr<KRSoundSource>& source : loaded) {
        // An id missing from the level's sound list leaves the source silent.
        source->mpCacheEntry = mpCache->GetSourceCacheEntryForID(source->mulSampleID);
        mvectorSources.push_back(source.release());
    }
    return bytes;
}

// On success the manager owns the source and will delete it; on false it stays with the caller.
bool KRSoundSourceManager::AddSoundSource(KRSoundSource* source) {
    if (source == nullptr) return false;
    // A source held in two slots would be deleted twice by Clear.
    if (std::find(mvectorSources.begin(), mvectorSources.end(), source) != mvectorSources.end()) {
        QLError(false, kSource, __LINE__, "Sound source already managed");
        return false;
    }
    source->mbActive = 0;
    source->mbSwitchedOn = 0;
    source->mbChanged = 1;
    source->mpCacheEntry = mpCache->GetSourceSample(source->mulSampleID, source->mulKind == KRsoundSourceContinuous);
    mvectorSources.push_back(source);
    return true;
}

bool KRSoundSourceManager::DeleteSoundSource(KRSoundSource* source) {
    if (source == nullptr) return true;
    auto slot = std::find(mvectorSources.begin(), mvectorSources.end(), source);
    if (slot == mvectorSources.end()) return false;
    // A source on a channel counts as one use of its cache entry, which is given back before the
    // source goes. The test for zero keeps the count from wrapping.
    if (source->mlChannel != -1 && source->mpCacheEntry != nullptr && source->mpCacheEntry->muwUseCount > 0)
        --source->mpCacheEntry->muwUseCount;
    // The slot is set to null and not erased, since erasing would shift the ids of all later
    // sources.
    delete source;
    *slot = nullptr;
    return true;
}

void KRSoundSourceManager::Clear() {
    while (!mvectorSources.empty()) {
        KRSoundSource* source = mvectorSources.back();
        // Taken out of the array before it is deleted, so the array never holds a pointer to a
        // dead source.
        mvectorSources.pop_back();
        delete source;
    }
}

KRSoundSource* KRSoundSourceManager::GetSoundSource(uint16_t id) const {
    if (id >= mvectorSources.size()) {
        QLError(false, kSource, __LINE__, "Invalid sound source ID !");
        return nullptr;
    }
    // Null without an error for a slot that has been emptied; only an id past the end is reported.
    return mvectorSources[id];
}

int16_t KRSoundSourceManager::GetIDForSoundSource(const KRSoundSource* source) const {
    auto slot = std::find(mvectorSources.begin(), mvectorSources.end(), source);
    // Null has to be refused here because the search would find an empty slot for it.
    if (source == nullptr || slot == mvectorSources.end()) return -1;
    return static_cast<int16_t>(slot - mvectorSources.begin());
}

bool KRSoundSourceManager::Serialize(QLFile& file) {
    if (file.mbRead) {
        QLRecordReader reader(file, "sound sources");
        return Read(reader, file.mlVersion);
    }
    return Write(file, file.mlVersion);
}

bool KRSoundSourceManager::Read(QLRecordReader& reader, int32_t version) {
    uint16_t count = 0;
    if (!reader.Read(count) || !reader.CheckCount(count, kLeastSlot, "sound source slots")) return false;
    std::vector<std::unique_ptr<KRSoundSource>> loaded(count);
    for (uint16_t i = 0; i < count; ++i) {
        reader.SetRecordName("sound source " + std::to_string(i));
        uint16_t index = 0;
        if (!reader.Read(index)) return false;
        // The entry stays null, so later sources keep their ids: a source, a gap and a source are
        // stored with the indices 0, 0xFFFF and 2.
        if (index == kEmptySlot) continue;
        // Slots are refilled in order, so a stored index other than its
        // slot's means the part has shifted.
        if (index != i) return reader.Fail("Read error: File has shifted.");
        uint8_t clock = 0;
        if (!reader.Read(clock)) return false;
        if (clock > 1) return reader.Fail("a source of class %u", clock);
        // The class has to be known before the record is read, because the clock's Read takes
        // further fields after the common ones.
        if (clock)
            loaded[i] = std::make_unique<KRSoundSourceClock>();
        else
            loaded[i] = std::make_unique<KRSoundSource>();
        uint32_t entry = 0;
        if (!loaded[i]->Read(reader, version) || !reader.Read(entry)) return false;
        loaded[i]->mpCacheEntry = mpCache->GetSourceCacheEntryForID(entry);
    }
    // Nothing can fail to read from here on, so the old sources may go.
    Clear();
    for (std::unique_ptr<KRSoundSource>& source : loaded) mvectorSources.push_back(source.release());
    return true;
}

bool KRSoundSourceManager::Write(QLFile& file, int32_t version) {
    uint16_t count = GetCount();
    bool ok = QLSerializeField(file, count) >= 0;
    for (uint16_t i = 0; ok && i < count; ++i) {
        KRSoundSource* source = mvectorSources[i];
        // The count fits 16 bits, so a real index is at most 65534 and cannot be mistaken for the
        // empty mark.
        uint16_t index = source == nullptr ? kEmptySlot : i;
        ok = QLSerializeField(file, index) >= 0;
        if (!ok || source == nullptr) continue;
        uint8_t clock = source->IsClockSoundSource() ? 1 : 0;
        ok = QLSerializeField(file, clock) >= 0;
        if (!ok) break;
        // The source reports its own failure, so this leaves without the report below.
        if (!source->Write(file, version)) return false;
        // Follows the source's record, where Read looks for it and turns it back into a pointer.
        uint32_t entry = mpCache->GetIDForSourceCacheEntry(source->mpCacheEntry);
        ok = QLSerializeField(file, entry) >= 0;
    }
    if (!ok) file.ReportFailure(kSource, __LINE__);
    return ok;
}
