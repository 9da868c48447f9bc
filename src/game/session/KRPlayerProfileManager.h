// Owns the player profiles and their archive "Profiles" in the profiles
// folder. Loaded once before any menu, written whenever a menu changes a
// profile and after every level. Whenever profiles exist one is active: the
// game reads its settings from GetActiveProfile() without a null test.
#pragma once

#include <cstdint>
#include <string>

#include "game/commands/KRPlayerProfileInputInterface.h"
#include "game/session/KRPlayerProfile.h"
#include "game/sound/KRPlayerProfileManagerInterface.h"
#include "engine/QLListAutoDelete.h"

class KRPlayerProfileManager : public KRPlayerProfileManagerInterface, public KRPlayerProfileInputInterface {
public:
    static constexpr uint32_t kMagic = 0x50524F46;  // the file begins "FORP"
    static constexpr uint32_t kVersion = 773;

    static KRPlayerProfileManager mInstance;

    KRPlayerProfileManager() = default;
    KRPlayerProfileManager(const KRPlayerProfileManager&) = delete;
    KRPlayerProfileManager& operator=(const KRPlayerProfileManager&) = delete;

    // Reads the archive. A missing archive, or one that is not an archive of
    // this version, gives the default profile; an unreadable or newer file
    // is first kept aside (".bak") so nothing of it is lost. A damaged
    // archive keeps the profiles read whole before the damage, the file kept
    // aside. Afterwards a profile is always active.
    bool Load();
    // Writes the whole archive through a temporary file that then replaces
    // it, so a failed write leaves the previous archive intact.
    bool Save() const;
    // Adds "Cade Brannock", makes it active and saves.
    bool CreateDefaultProfiles();
    // Neither checks the name, nor activates, nor saves.
    KRPlayerProfile* AddProfile(const std::wstring& name);
    // Deletes the profile's save files and the profile, then writes the
    // archive at once (its saves are gone already). A deleted active profile
    // passes the turn to profile 0, or to a new default when none is left.
    // False when a file could not be deleted or the archive not written.
    bool DeleteProfile(unsigned index);
    bool DeleteProfile(KRPlayerProfile* profile);

    int GetPlayerProfileIndex(const KRPlayerProfile* profile) const;
    KRPlayerProfile* GetProfile(unsigned index) const;
    unsigned GetProfileCount() const { return static_cast<unsigned>(mlistProfiles.Count()); }
    bool HasProfile(const std::wstring& name) const;
    bool HasProfile(const KRPlayerProfile* profile) const;
    // Null, with a report, when none is active.
    KRPlayerProfile* GetActiveProfile() const;
    void SetActiveProfile(unsigned index);
    void SetActiveProfile(KRPlayerProfile* profile) { mpActiveProfile = profile; }
    // The active profile, null when none, without a report.
    KRPlayerProfile* PeekActiveProfile() const { return mpActiveProfile; }
    // The sound reads its volumes here; none while no profile is active.
    const KRSoundConfig* GetActiveSoundConfig() const override {
        return mpActiveProfile != nullptr ? &mpActiveProfile->mSoundConfig : nullptr;
    }
    // The level engine reads its view size here.
    const KRGraphicConfig* GetActiveGraphicConfig() const override {
        return mpActiveProfile != nullptr ? &mpActiveProfile->mGraphicConfig : nullptr;
    }
    // The marker icons read their display flag here.
    bool GetTitbitOption() const override {
        return mpActiveProfile == nullptr || mpActiveProfile->mGraphicConfig.mbTitbitOption;
    }
    // The input translator reads the key bindings in use and the screen
    // size here.
    const KRKeyConfig* GetActiveKeyConfig() const override {
        return mpActiveProfile != nullptr ? &mpActiveProfile->mKeyConfig : nullptr;
    }
    bool GetActiveResolution(QLGeoVector2D& resolution) const override {
        if (mpActiveProfile == nullptr) return false;
        resolution = mpActiveProfile->mGraphicConfig.mvectorResolution;
        return true;
    }

    // The preferences folder with the edition's prefix, from the global
    // options; file names are appended to it directly.
    static std::string GetProfilesDirectory();
    static std::string GetArchivePath() { return GetProfilesDirectory() + "Profiles"; }

    uint32_t mulNextProfileNumber = 0;

private:
    // Renames the archive to `suffix` appended to its name, replacing an
    // older copy there; false when it could not be moved.
    static bool KeepArchiveAside(const std::string& suffix);
    // Profile 0 becomes active when none is; a new default when none exists.
    bool EnsureActiveProfile();

    QLListAutoDelete<KRPlayerProfile*> mlistProfiles;
    KRPlayerProfile* mpActiveProfile = nullptr;
};
