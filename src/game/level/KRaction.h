// The skill mode the display arms for the selection (0: plain moving and
// selecting). Each code is the skill of one character; the display never
// sets 2 and 4, and 29 and 30 are the mounted gun's.
#pragma once

#include <cstdint>

enum KRaction : uint16_t {
    KRactionNone = 0,
    KRactionColt = 1,
    KRactionUnused2 = 2,
    KRactionHit = 3,
    KRactionUnused4 = 4,
    KRactionWatch = 5,
    KRactionDynamite = 6,
    KRactionKnife = 7,
    KRactionSiesta = 8,
    KRactionHeal = 9,
    KRactionSniper = 10,
    KRactionScareCrow = 11,
    KRactionTequila = 12,
    KRactionSnake = 13,
    KRactionTNT = 14,
    KRactionFlask = 15,
    KRactionThrowingKnife = 16,
    KRactionTie = 17,
    KRactionBalloon = 18,
    KRactionMirror = 19,
    KRactionQueen = 20,
    KRactionSeducing = 21,
    KRactionKicking = 22,
    KRactionTurnHit = 23,
    KRactionStone = 24,
    KRactionWhistle = 25,
    KRactionLumina = 26,
    KRactionPeanuts = 27,
    KRactionSorrel = 28,
    KRactionGattling = 29,
    KRactionGattling2 = 30,
};
