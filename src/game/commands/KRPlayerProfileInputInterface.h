// What the input translator reads of the player profiles: the key
// bindings in use and the screen resolution of the active profile. The
// profile manager lies above the commands and implements this.
#pragma once

#include "geometry/QLGeoVector2D.h"

class KRKeyConfig;

class KRPlayerProfileInputInterface {
public:
    // The profile manager; null while there is none.
    static KRPlayerProfileInputInterface* mpProfileInput;

    KRPlayerProfileInputInterface() { mpProfileInput = this; }
    KRPlayerProfileInputInterface(const KRPlayerProfileInputInterface&) = delete;
    KRPlayerProfileInputInterface& operator=(const KRPlayerProfileInputInterface&) = delete;
    virtual ~KRPlayerProfileInputInterface();

    // The active profile's key bindings in use; null while no profile is
    // active.
    virtual const KRKeyConfig* GetActiveKeyConfig() const = 0;
    // The active profile's screen resolution; false while no profile is
    // active.
    virtual bool GetActiveResolution(QLGeoVector2D& resolution) const = 0;
};
