// A player's graphic settings: four display options and the screen
// resolution, with the offset that centres a 640x480 layout on it. Copied
// member-wise by the profile and the option menus.
#pragma once

#include <cstdint>

#include "geometry/QLGeoVector2D.h"

class QLFile;

struct KRGraphicConfig {
    KRGraphicConfig();

    // Also derives the offset: (resolution - (640, 480)) / 2.
    void SetScreenResolution(QLGeoVector2D resolution);

    // The 12-byte record: effects, alpha keying, titbit and view-cone bytes
    // (the last two swapped against the members), then the resolution as two
    // floats. Reading replaces a resolution other than 1024x576, 1024x640 or
    // 1024x768 by 1024x640. False, with a report, when an option byte fails.
    bool Serialize(QLFile& file);

    static constexpr uint32_t kDiskSize = 12;

    bool mbEffectsOption;
    bool mbAlphaKeyingOption;
    bool mbViewConeOption;
    bool mbTitbitOption;
    QLGeoVector2D mvectorResolution;
    QLGeoVector2D mvectorOffset;  // derived, never stored
};
