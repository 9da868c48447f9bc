// Command numbers of sequence elements. The numbers are the game content's
// (level scripts and saved games carry them); these are the ones the code
// names.
#pragma once

#include <cstdint>

enum KRcommand : uint32_t {
    KRcommandNone = 0,
    KRcommandQuickFlag = 2,
    KRcommandLockUser = 4,
    KRcommandUnlockUser = 5,
    KRcommandCameraMove = 6,
    KRcommandCameraJump = 7,
    KRcommandZoom = 8,
    KRcommandWait = 11,
    KRcommandDialogue = 12,
    KRcommandBriefingStart = 13,
    KRcommandBriefingEnd = 14,
    KRcommandCameraFollow = 15,
    KRcommandCameraFree = 16,
    KRcommandPassDoor = 22,
    KRcommandMove = 23,
    KRcommandMovePathIn = 24,     // a move whose path has come back
    KRcommandMoveAwaitPath = 25,  // a move waiting for the path finder
    KRcommandMoveTo = 26,
    KRcommandIdle = 27,
    KRcommandPlace = 28,
    KRcommandTurn = 29,
    KRcommandPlayOnce = 32,
    KRcommandPlaySecond = 33,
    KRcommandPlayHeld = 34,
    KRcommandRideLift = 36,
    KRcommandDetour = 39,
    KRcommandWaitVehicle = 40,
    KRcommandCompleteAtOnce = 41,
    KRcommandHorseHit = 43,
    KRcommandHit = 45,
    KRcommandBullet = 47,
    KRcommandConcussion = 60,
    KRcommandBlast = 69,
    KRcommandSeek = 81,
    KRcommandActionAvailable = 86,
    KRcommandCharacterAvailable = 87,
    KRcommandAlertNPC = 168,
    KRcommandTranslateOwn = 175,
    KRcommandThunder = 176,
};
