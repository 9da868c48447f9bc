// A profile's catalogue of loadable games: the episode starts, the player's
// numbered saves (indexed per level, newest first) and the quick save. It
// knows the save files by name and reads only their headers; the level
// engine writes and reads them in full.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/QLList.h"

class KRCustomSaveGame;
class KRDefaultSaveGame;
class KRDynamicSaveGame;
class KRQuickSaveGame;
class KRSaveGame;
class QLFile;

class KRSaveGameManager {
public:
    KRSaveGameManager();
    virtual ~KRSaveGameManager();
    KRSaveGameManager(const KRSaveGameManager&) = delete;
    KRSaveGameManager& operator=(const KRSaveGameManager&) = delete;

    // The prefix of every save file's path.
    virtual std::string GetSaveGameDirectory() const = 0;

    // A new entry with the next save number; no file is written.
    KRCustomSaveGame* AddCustomSaveGame(unsigned level);
    void AddCustomSaveGameToIndex(KRCustomSaveGame* save);
    // Deletes the save's file and the entry; a save not in the catalogue is
    // ignored. False when the file could not be deleted (it stays listed).
    bool RemoveCustomSaveGame(KRCustomSaveGame* save);
    void RemoveCustomSaveGameFromIndex(KRCustomSaveGame* save);

    // Start entries 0 to at least `level`; entries once made are kept.
    QLList<KRSaveGame*> GetDefaultSaveGames(unsigned level) const;
    // The quick save first when it belongs to the level, then the level's
    // numbered saves, newest first; a damaged quick save comes last.
    QLList<KRDynamicSaveGame*> GetDynamicSaveGames(unsigned level) const;
    QLList<KRSaveGame*> GetAllSaveGames(unsigned level) const;
    const QLList<KRCustomSaveGame*>& GetCustomSaveGames() const { return mlistCustom; }
    const QLList<KRCustomSaveGame*>* GetCustomSaveGames(unsigned level) const;
    unsigned GetCustomSaveGameCount() const { return static_cast<unsigned>(mlistCustom.Count()); }
    KRCustomSaveGame* GetCustomSaveGame(unsigned n) const;
    // The newest save whose header could be read; null when there is none.
    KRCustomSaveGame* GetLatestCustomSaveGame() const;
    KRDynamicSaveGame* GetLatestDynamicSaveGame() const;
    // The level's saves that can be loaded (header read, no failed load in
    // this run), newest first; the quick save before an own save of the
    // same time.
    QLList<KRDynamicSaveGame*> GetLoadableSaveGames(unsigned level) const;
    // The quick save or the own save of that file name; null for another.
    KRDynamicSaveGame* FindDynamicSaveGame(const std::string& fileName) const;
    KRQuickSaveGame* GetQuickSaveGame() const { return mpQuickSave; }

    // The profile record's part: u32 next save number, u32 count, records.
    // Reading drops entries whose file is gone or whose name is refused, and
    // stops (false) at the first failed read or a count the file cannot hold.
    bool Serialize(QLFile& file);

    uint32_t mulNextSaveNumber = 0;
    bool mbLoaded = false;

protected:
    // Deletes every custom save's file; false when one could not be deleted.
    bool DeleteCustomSaveFiles() const;

private:
    QLList<KRCustomSaveGame*> mlistCustom;
    std::map<uint32_t, QLList<KRCustomSaveGame*>> mmapIndex;
    mutable QLList<KRDefaultSaveGame*> mlistDefault;
    KRQuickSaveGame* mpQuickSave;
};
