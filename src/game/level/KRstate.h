// The engine's state codes: the questions StateGet answers and the
// requests StateChange carries out (the same numbers, 0 to 17).
#pragma once

#include <cstdint>

enum KRstate : uint16_t {
    KRstateBeaconHidden = 0,
    KRstateBeaconNext = 1,
    KRstateBeaconPrevious = 2,
    KRstateBeaconCandidateCount = 3,
    KRstateBeaconLastCandidate = 4,
    KRstateFollowing = 5,
    KRstateFollowOff = 6,
    KRstateNothing = 7,
    KRstateClearBeaconAndFollow = 8,
    KRstateUnused9 = 9,
    KRstateUnused10 = 10,
    KRstateZoomingIn = 11,
    KRstateZoomingOut = 12,
    KRstateLeaderReloading = 13,
    KRstateNight = 14,
    KRstateKeyColour = 15,
    KRstateWatchPlaced = 16,
    KRstateClearWatchPlaced = 17,
};
