// One place of the circle a scattered group gathers on, with the
// characters that chose it in the current pass.
#pragma once

#include <cstdint>

#include "geometry/QLGeoPoint2D.h"

struct KRdestinationCandidate {
    static constexpr int kMaxChoosers = 6;

    uint8_t mbFlag = 0;
    QLGeoPoint2D mPlace;
    uint16_t muwChoosers = 0;
    uint16_t mauwChooser[kMaxChoosers] = {};  // indices into the selection
    float mafDistance[kMaxChoosers] = {};     // each chooser's distance to the place
};
