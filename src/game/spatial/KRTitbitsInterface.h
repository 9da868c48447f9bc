// How the spatial model adds a marker icon (an impact) without knowing the
// marker manager, which lies above it and implements this. Constructing
// the manager makes it the running one.
#pragma once

#include <cstdint>

#include "game/spatial/KRtitbitKind.h"

class KRElement;
class KRElementActorPC;
class QLGeoPoint3D;

class KRTitbitsInterface {
public:
    // The running marker manager; null while there is none.
    static KRTitbitsInterface* mpTitbitsInterface;

    KRTitbitsInterface() { mpTitbitsInterface = this; }
    KRTitbitsInterface(const KRTitbitsInterface&) = delete;
    KRTitbitsInterface& operator=(const KRTitbitsInterface&) = delete;
    virtual ~KRTitbitsInterface();

    virtual bool AddTitbit(const QLGeoPoint3D& point, uint16_t level, KRtitbitKind kind, KRElement* element,
                           uint16_t value, KRElementActorPC* character, bool twin, int order) = 0;
};
