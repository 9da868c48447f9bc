// What the sound reads of the player profiles: the active profile's sound
// settings. The profile manager lies above the sound and implements this.
#pragma once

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
};
