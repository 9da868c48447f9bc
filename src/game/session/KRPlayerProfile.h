// One player: name, campaign progress, play time, key bindings, sound and
// graphic settings, and (as its base) the catalogue of the player's saves,
// whose files are named with the profile's prefix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/level/KRGraphicConfig.h"
#include "game/commands/KRKeyConfig.h"
#include "game/session/KRSaveGameManager.h"
#include "game/sound/KRSoundConfig.h"

class QLFile;

class KRPlayerProfile : public KRSaveGameManager {
public:
    KRPlayerProfile();
    KRPlayerProfile(unsigned number, const std::wstring& name);

    // Profiles folder + "Profile_" + the number as at least two digits + "_".
    std::string GetSaveGameDirectory() const override;
    // Deletes the custom saves' files and the two briefing saves; the quick
    // save stays. False when a file that exists could not be deleted.
    bool DeleteSaveGameDirectory() const;

    // A name listed in mvectorUnlockNames raises the level reached to
    // mulUnlockLevel; it never lowers it.
    void SetName(const std::wstring& name);
    const std::wstring& GetName() const { return mwstrName; }
    void SetCurrentLevel(unsigned level) { mulCurrentLevel = level; }
    // After a won episode.
    void SetCurrentLevelReached();
    void StartPlayTimeRecording() const;
    void StopPlayTimeRecording();

    // The start entries up to the level reached, only for episodes the
    // campaign has.
    QLList<KRSaveGame*> GetDefaultSaveGames() const;

    // The archive record. Reading stops at the first failed read and bounds
    // the name by what is left of the file; false then.
    bool Serialize(QLFile& file);

    bool SaveKeyProfileAsDefaultSetOne() const;
    bool SaveKeyProfileAsDefaultSetTwo() const;

    // Names that unlock every level, and the level they unlock.
    static std::vector<std::wstring> mvectorUnlockNames;
    static uint32_t mulUnlockLevel;

    uint32_t mulNumber = 0;
    uint32_t mulCurrentLevel = 0;
    uint32_t mulLevelReached = 0;
    uint32_t mulPlayMinutes = 0;
    uint32_t mulPlayMilliseconds = 0;
    KRKeyConfig mKeyConfig;
    KRKeyConfig mKeyConfigSecond;
    KRSoundConfig mSoundConfig;
    KRGraphicConfig mGraphicConfig;
    std::wstring mwstrName;
    mutable uint32_t mulRecordingStart = 0;
    mutable bool mbRecording = false;

private:
    bool SaveKeyProfile(const char* name) const;
};

// "Briefing_": the level engine appends "Current" or "Restart" and the
// active profile's prefix.
std::string GetBriefingDirectory();

// Where the game's own saves go: the active profile's save folder; without
// an active profile the preferences folder (the profiles' folder), never
// the data folder, which may be read-only and is shared by every profile.
std::string SavedGameFolder();
// The active profile, whose catalogue lists the saves of that folder; null
// when there is none.
KRPlayerProfile* SavedGameProfile();

// A level script's skip data ("Data\Levels\Briefing\" and a name) is
// written where the restart point is, in the active profile's save folder
// (the data folder may be read-only): the name the engine's saved-game
// writer takes for it, one flat file name, prefixed there like the
// restart point.
std::string SkipDataSaveName(const std::string& skipData);
// The skip-data file to read: the profile's own copy, else the one the
// data folder ships; empty when neither exists.
std::string FindSkipData(const std::string& skipData);
