// What the sound and the level engine read of the player profiles: the
// active profile's sound and graphic settings and the marker icons' display
// flag. The profile manager lies
// above them and implements this.
#pragma once

struct KRGraphicConfig;
class KRSoundConfig;

class KRPlayerProfileManagerInterface {
public:
    // The profile manager; null while there is none.
    static KRPlayerProfileManagerInterface* mpProfileManager;

    KRPlayerProfileManagerInterface() { mpProfileManager = this; }
    KRPlayerProfileManagerInterface(const KRPlayerProfileManagerInterface&) = delete;
    KRPlayerProfileManagerInterface& operator=(const KRPlayerProfileManagerInterface&) = delete;
    virtual ~KRPlayerProfileManagerInterface();

    // The active profile's sound settings; null while no profile is active.
    virtual const KRSoundConfig* GetActiveSoundConfig() const = 0;
    // The active profile's graphic settings; null while no profile is active.
    virtual const KRGraphicConfig* GetActiveGraphicConfig() const = 0;
    // The fourth display flag of the active profile's graphic settings,
    // which lets the marker icons show puffs; on while no profile is active.
    virtual bool GetTitbitOption() const = 0;
};
