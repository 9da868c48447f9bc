// The pointers the game asks the interface's resources for, by number:
// the arrow of the menus and of plain moves, the pointers over characters,
// doors and objects, and each skill's aiming pointer for a target in reach
// and out of it. Every pointer the game shows is named here, so that the
// demo's resources can be checked to hold a picture of each.
#pragma once

#include <cstdint>

enum KRpointer : uint16_t {
    KRpointerArrow = 110,            // the plain arrow; the menus' cursor
    KRpointerSquadMember = 111,      // over a squad member to select
    KRpointerNoWay = 112,            // nowhere to go
    KRpointerShoot = 113,            // a firearm's target in reach
    KRpointerLift = 114,             // a lift or a ladder
    KRpointerView = 115,             // the view mode
    KRpointerCarry = 116,            // a body to carry, something to use
    KRpointerRifle = 117,            // the sniper rifle's target in reach
    KRpointerKeg = 118,              // where Tobin's keg may stand
    KRpointerKegNone = 119,
    KRpointerCard = 120,             // Ysolde's card
    KRpointerCardNone = 121,
    KRpointerLumina = 122,           // Lirae's lumina
    KRpointerLuminaNone = 123,
    KRpointerPunch = 124,            // Brannock's fists
    KRpointerPunchNone = 125,
    KRpointerSnake = 126,            // Tobin's snake
    KRpointerSnakeNone = 127,
    KRpointerPeanuts = 128,          // Lirae's peanuts
    KRpointerPeanutsNone = 129,
    KRpointerKnife = 130,            // Brannock's knife
    KRpointerKnifeNone = 131,
    KRpointerPowderTrail = 132,      // over Tobin's powder trail
    KRpointerDynamite = 134,         // Tobin's dynamite
    KRpointerDynamiteNone = 135,
    KRpointerScareCrow = 136,        // Pellam's scarecrow
    KRpointerScareCrowNone = 137,
    KRpointerWatch = 138,            // Brannock's watch
    KRpointerWatchNone = 139,
    KRpointerPickLock = 140,         // a lock Pellam can pick
    KRpointerLockUnpickable = 141,   // one he cannot
    KRpointerKick = 142,             // Ysolde's kick
    KRpointerKickNone = 143,
    KRpointerHandCart = 144,         // Quintaro at the hand cart
    KRpointerTequila = 145,          // Quintaro's tequila
    KRpointerTequilaNone = 146,
    KRpointerWatchStep0 = 147,       // the watch's duration, steps 0 to 6
    KRpointerWatchStep6 = 153,
    KRpointerDoor = 154,             // a door, with the listening gauge
    KRpointerHouseCivilians = 155,   // an open house by who is inside
    KRpointerHouseVillains = 156,
    KRpointerHouseEmpty = 157,
    KRpointerHeal = 160,             // Pellam's healing
    KRpointerHealNone = 161,
    KRpointerFlask = 162,            // Pellam's flask
    KRpointerFlaskNone = 163,
    KRpointerSkill = 164,            // a skill that acts where it is clicked
    KRpointerMirror = 165,           // Ysolde's mirror reflecting
    KRpointerStone = 166,            // Quintaro's stone
    KRpointerStoneNone = 167,
    KRpointerAnimal = 168,           // Lirae's animal
    KRpointerAnimalNone = 169,
    KRpointerLockedDoor = 171,       // a locked door, with the gauge
    KRpointerLockedCivilians = 172,  // a locked house by who is inside
    KRpointerLockedVillains = 173,
    KRpointerLockedEmpty = 174,
    KRpointerMirrorBlocked = 175,    // the mirror cannot reflect there
    KRpointerShootNone = 176,        // a firearm's target out of reach
    KRpointerThrowingKnife = 177,    // Brannock's throwing knife
    KRpointerThrowingKnifeNone = 178,
    KRpointerTakeKnife = 179,        // Brannock's knife to take back
    KRpointerRifleNone = 180,
    KRpointerArrowModifier = 181,    // the arrow with the modifier key
    KRpointerNoWayModifier = 182,
    KRpointerTie = 183,              // Tobin's rope
    KRpointerTieNone = 184,
    KRpointerLeadHorse = 187,        // lead a horse behind one's own
    KRpointerForbiddenDoor = 205,    // a door no one may pass
    KRpointerAuthorisedDoor = 206,   // one a special authorisation opens
    KRpointerShotRecorded = 207,     // a shot recorded as a quick action
    KRpointerShootRolling = 208,     // a shot after a roll aside
    KRpointerHealBody = 252,         // Pellam over a body to heal
    KRpointerHorseKnife = 253,       // Brannock's knife at a horse
    KRpointerBarrel = 254,           // Lirae's barrel
    KRpointerMountHorse = 256,       // mount a horse
    KRpointerFollowLock = 258,       // the view follows what is clicked
};

// Every pointer above, for whoever must hold a picture of each.
inline constexpr KRpointer kEveryPointer[] = {
    KRpointerArrow, KRpointerSquadMember, KRpointerNoWay, KRpointerShoot, KRpointerLift, KRpointerView,
    KRpointerCarry, KRpointerRifle, KRpointerKeg, KRpointerKegNone, KRpointerCard, KRpointerCardNone,
    KRpointerLumina, KRpointerLuminaNone, KRpointerPunch, KRpointerPunchNone, KRpointerSnake, KRpointerSnakeNone,
    KRpointerPeanuts, KRpointerPeanutsNone, KRpointerKnife, KRpointerKnifeNone, KRpointerPowderTrail,
    KRpointerDynamite, KRpointerDynamiteNone, KRpointerScareCrow, KRpointerScareCrowNone, KRpointerWatch,
    KRpointerWatchNone, KRpointerPickLock, KRpointerLockUnpickable, KRpointerKick, KRpointerKickNone,
    KRpointerHandCart, KRpointerTequila, KRpointerTequilaNone, KRpointerWatchStep0,
    static_cast<KRpointer>(KRpointerWatchStep0 + 1), static_cast<KRpointer>(KRpointerWatchStep0 + 2),
    static_cast<KRpointer>(KRpointerWatchStep0 + 3), static_cast<KRpointer>(KRpointerWatchStep0 + 4),
    static_cast<KRpointer>(KRpointerWatchStep0 + 5), KRpointerWatchStep6, KRpointerDoor, KRpointerHouseCivilians,
    KRpointerHouseVillains, KRpointerHouseEmpty, KRpointerHeal, KRpointerHealNone, KRpointerFlask,
    KRpointerFlaskNone, KRpointerSkill, KRpointerMirror, KRpointerStone, KRpointerStoneNone, KRpointerAnimal,
    KRpointerAnimalNone, KRpointerLockedDoor, KRpointerLockedCivilians, KRpointerLockedVillains,
    KRpointerLockedEmpty, KRpointerMirrorBlocked, KRpointerShootNone, KRpointerThrowingKnife,
    KRpointerThrowingKnifeNone, KRpointerTakeKnife, KRpointerRifleNone, KRpointerArrowModifier,
    KRpointerNoWayModifier, KRpointerTie, KRpointerTieNone, KRpointerLeadHorse, KRpointerForbiddenDoor,
    KRpointerAuthorisedDoor, KRpointerShotRecorded, KRpointerShootRolling, KRpointerHealBody, KRpointerHorseKnife,
    KRpointerBarrel, KRpointerMountHorse, KRpointerFollowLock,
};
