// Places in the demo level "Level_00" (tools/demo/level_00.txt) that tests
// look at, walk to or click: kept in one list, so that a redrawn level
// moves them in one place.
#pragma once

#include "geometry/QLGeoPoint2D.h"

namespace demo_level {

// Pellam's feet where he stands at the start: his element's place in the
// level file plus the feet's place in his frames (32, 70).
inline constexpr int kPellamElementX = 1280, kPellamElementY = 790;
inline const QLGeoPoint2D kPellam{kPellamElementX + 32.0f, kPellamElementY + 70.0f};

// The rock's square in the yard, and a point of the yard beyond it as seen
// from Pellam, so that the straight way there crosses the rock.
inline constexpr float kRockLeft = 1460, kRockTop = 890, kRockRight = 1660, kRockBottom = 1090;
inline const QLGeoPoint2D kBeyondTheRock{1720.0f, 1060.0f};

// A point of the yard on layer 0 and one of the roof on layer 1.
inline const QLGeoPoint2D kYard{1500.0f, 1200.0f};
inline const QLGeoPoint2D kRoof{885.0f, 582.0f};

// The top-left corner of a 320 x 240 view of the fire by the high wall and
// the rock.
inline const QLGeoPoint2D kFireAndRockView{1380.0f, 740.0f};

}  // namespace demo_level
