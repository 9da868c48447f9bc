/*
 * Keeps the custom saves in two views at once: a list that owns them in archive order, and a
 * per-level index that borrows the same pointers, so adding and removing must touch both. The
 * quick save stands apart from both; the queries that depend on its level or time re-read its
 * header first and then merge it in. Episode starts are made on demand, even by const queries.
 * Serialize writes and rebuilds only the custom saves and the number counter; the index is
 * refilled from the records.
 */
#include "game/session/KRSaveGameManager.h"

#include "game/session/KRCustomSaveGame.h"
#include "game/session/KRDefaultSaveGame.h"
#include "game/session/KRQuickSaveGame.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"

namespace {
constexpr const char* kSource = "game/session/KRSaveGameManager";
// Smallest custom-save record: level and name length.
constexpr uint32_t kSmallestRecord = 8;
}  // namespace

// The quick save entry exists for the manager's whole life, whether or not its file does, so the
// methods below use it without a null test.
KRSaveGameManager::KRSaveGameManager() : mpQuickSave(new KRQuickSaveGame(this)) {}

// The index holds the same pointers as the custom list, so it is only cleared; each save is
// deleted once, through its owning list.
KRSaveGameManager::~KRSaveGameManager() {
    delete mpQuickSave;
    mmapIndex.clear();
    for (KRDefaultSaveGame* save : mlistDefault) delete save;
    for (KRCustomSaveGame* save : mlistCustom) delete save;
}

// The counter only moves forward here, so removing a save does not free its number: with 7 next,
// this entry gets 7 and the following one 8, even if 7 is removed in between.
KRCustomSaveGame* KRSaveGameManager::AddCustomSaveGame(unsigned level) {
    auto* save = new KRCustomSaveGame(this, level, mulNextSaveNumber++);
    mlistCustom.InsertLast(save);
    AddCustomSaveGameToIndex(save);
    return save;
}

// The save goes in front of the first entry it does not compare less than, so of two that compare
// equal the one added later stands first. The load path relies on this too, adding the records in
// archive order.
void KRSaveGameManager::AddCustomSaveGameToIndex(KRCustomSaveGame* save) {
    QLList<KRCustomSaveGame*>& list = mmapIndex[save->mulLevel];
    int position = 0;
    for (KRCustomSaveGame* entry : list) {
        if (!(*save < *entry)) {
            list.Insert(save, position);
            return;
        }
        ++position;
    }
    list.InsertLast(save);
}

// The list is found through the save's present level, so the level must not have changed since the
// save was indexed; otherwise the search misses and the old level's list keeps the pointer.
void KRSaveGameManager::RemoveCustomSaveGameFromIndex(KRCustomSaveGame* save) {
    QLList<KRCustomSaveGame*>& list = mmapIndex[save->mulLevel];
    const int position = list.Find(save);
    if (position >= 0) list.Delete(position);
}

bool KRSaveGameManager::RemoveCustomSaveGame(KRCustomSaveGame* save) {
    const int position = mlistCustom.Find(save);
    if (position < 0) return true;
    const std::string path = save->GetPath();
    // A failed delete counts only if the file is still there: a save whose file had already
    // vanished can still be taken off the list.
    if (!QLFile::Delete(path) && QLFile::Exists(path)) {
        QLError(false, kSource, __LINE__, "Unable to delete the savegame '%s'", save->mstrFileName.c_str());
        return false;
    }
    // The index entry goes while the save is alive, as its level is needed to find the list; the
    // object itself is deleted last, when neither view refers to it.
    RemoveCustomSaveGameFromIndex(save);
    mlistCustom.Delete(position);
    delete save;
    return true;
}

// A failure does not stop the loop, so the remaining files are still deleted. The entries stay in
// the list and the index.
bool KRSaveGameManager::DeleteCustomSaveFiles() const {
    bool ok = true;
    for (KRCustomSaveGame* save : mlistCustom) {
        const std::string path = save->GetPath();
        if (!QLFile::Delete(path) && QLFile::Exists(path)) ok = false;
    }
    return ok;
}

QLList<KRSaveGame*> KRSaveGameManager::GetDefaultSaveGames(unsigned level) const {
    // Only the missing entries are made: with two present and level 4 asked for, 2, 3 and 4 are
    // added. A lower level later still returns all five.
    for (unsigned index = static_cast<unsigned>(mlistDefault.Count()); index <= level; ++index)
        mlistDefault.InsertLast(new KRDefaultSaveGame(const_cast<KRSaveGameManager*>(this), index));
    QLList<KRSaveGame*> result;
    for (KRDefaultSaveGame* save : mlistDefault) result.InsertLast(save);
    return result;
}

QLList<KRDynamicSaveGame*> KRSaveGameManager::GetDynamicSaveGames(unsigned level) const {
    QLList<KRDynamicSaveGame*> result;
    // A plain lookup, unlike the index operator, adds no empty list for a level without saves.
    auto it = mmapIndex.find(level);
    if (it != mmapIndex.end())
        for (KRCustomSaveGame* save : it->second) result.InsertLast(save);
    // The header must be read before the level is compared, since the read is what sets the quick
    // save's level. One without a level number holds kNoLevel and so matches no real level.
    mpQuickSave->ReflectFromSaveGameFile();
    // A damaged quick save goes last, with the damaged own saves.
    if (mpQuickSave->mulLevel == level) {
        if (mpQuickSave->IsDamaged()) result.InsertLast(mpQuickSave);
        else result.InsertFirst(mpQuickSave);
    }
    return result;
}

// The level limits nothing among the custom saves, which all come first in archive order; it only
// sets how many episode starts must exist.
QLList<KRSaveGame*> KRSaveGameManager::GetAllSaveGames(unsigned level) const {
    QLList<KRSaveGame*> result;
    for (KRCustomSaveGame* save : mlistCustom) result.InsertLast(save);
    result.Insert(GetDefaultSaveGames(level), result.Count());
    return result;
}

const QLList<KRCustomSaveGame*>* KRSaveGameManager::GetCustomSaveGames(unsigned level) const {
    auto it = mmapIndex.find(level);
    return it == mmapIndex.end() ? nullptr : &it->second;
}

KRCustomSaveGame* KRSaveGameManager::GetCustomSaveGame(unsigned n) const {
    if (n >= GetCustomSaveGameCount()) return nullptr;
    KRCustomSaveGame* save = mlistCustom[static_cast<int>(n)];
    save->ReflectFromSaveGameFile();
    return save;
}

// Headers are not re-read here, so the times and damage marks are those already held. Of equal
// times the save listed first wins, because only a strictly later one replaces it.
KRCustomSaveGame* KRSaveGameManager::GetLatestCustomSaveGame() const {
    KRCustomSaveGame* latest = nullptr;
    for (KRCustomSaveGame* save : mlistCustom)
        if (!save->IsDamaged() && (latest == nullptr || save->GetTimeVariant() > latest->GetTimeVariant()))
            latest = save;
    return latest;
}

KRDynamicSaveGame* KRSaveGameManager::GetLatestDynamicSaveGame() const {
    KRCustomSaveGame* custom = GetLatestCustomSaveGame();
    mpQuickSave->ReflectFromSaveGameFile();
    if (!mpQuickSave->IsValid() || mpQuickSave->IsDamaged()) return custom;
    if (custom == nullptr) return mpQuickSave;
    if (mpQuickSave->GetTimeVariant() >= custom->GetTimeVariant()) return mpQuickSave;
    return custom;
}

// Merges the quick save into the level's list by time and relies on the index being newest first.
// With own saves at times 90 and 50 and a quick save at 70, 90 is added, then 70 goes in ahead of
// 50.
QLList<KRDynamicSaveGame*> KRSaveGameManager::GetLoadableSaveGames(unsigned level) const {
    QLList<KRDynamicSaveGame*> result;
    mpQuickSave->ReflectFromSaveGameFile();
    const bool quick = mpQuickSave->mulLevel == level && mpQuickSave->IsValid() && !mpQuickSave->IsDamaged();
    if (const QLList<KRCustomSaveGame*>* saves = GetCustomSaveGames(level))
        for (KRCustomSaveGame* save : *saves) {
            if (save->IsDamaged()) continue;
            if (quick && result.Find(mpQuickSave) < 0 && mpQuickSave->GetTimeVariant() >= save->GetTimeVariant())
                result.InsertLast(mpQuickSave);
            result.InsertLast(save);
        }
    // Reached without the quick save in the result when it is older than each usable own save, or
    // when there is none.
    if (quick && result.Find(mpQuickSave) < 0) result.InsertLast(mpQuickSave);
    return result;
}

KRDynamicSaveGame* KRSaveGameManager::FindDynamicSaveGame(const std::string& fileName) const {
    if (fileName == mpQuickSave->GetFileName()) return mpQuickSave;
    for (KRCustomSaveGame* save : mlistCustom)
        if (save->GetFileName() == fileName) return save;
    return nullptr;
}

// Both directions must keep the same field order: next number, count, records. When a read fails,
// the saves already added stay in the catalogue.
bool KRSaveGameManager::Serialize(QLFile& file) {
    auto fail = [&file]() {
        return file.ReportFailure(kSource, __LINE__);
    };
    if (!file.mbRead) {
        uint32_t count = static_cast<uint32_t>(mlistCustom.Count());
        if (QLSerializeField(file, mulNextSaveNumber) < 0 || QLSerializeField(file, count) < 0) return fail();
        for (KRCustomSaveGame* save : mlistCustom)
            if (!save->Serialize(file)) return false;
        return true;
    }

    if (QLSerializeField(file, mulNextSaveNumber) < 0) return fail();
    if (mbLoaded)
        QLError(true, kSource, __LINE__, "A savegame manager cannot be loaded twice !");
    mbLoaded = true;
    uint32_t count = 0;
    if (QLSerializeField(file, count) < 0) return fail();
    // The count is checked against the smallest record size before the loop, so a damaged count
    // cannot start a long run of allocations.
    if (!QLRecordReader(file, file.mstrRecord).CheckCount(count, kSmallestRecord, "savegame records")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto* save = new KRCustomSaveGame(this);
        if (!save->Serialize(file)) {
            delete save;
            return false;
        }
        // The decision comes after the record has been read in full, so dropping an entry leaves
        // the file at the start of the next one.
        if (!save->mstrFileName.empty() && save->IsValid()) {
            mlistCustom.InsertLast(save);
            AddCustomSaveGameToIndex(save);
        } else {
            delete save;
        }
    }
    return true;
}
