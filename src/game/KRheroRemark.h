// The lines a playable character speaks (`HeroSpeaking`), by number: each
// character's speech bank holds them in this order. The NPCs' remarks are
// another list (KRremark).
#pragma once

#include <cstdint>

enum KRheroRemark : uint16_t {
    KRheroRemarkSelected = 0,
    KRheroRemarkAcknowledged = 1,  // an order taken
    KRheroRemarkHurt = 2,
    KRheroRemarkShotLands = 3,  // told to the shooter whose bullet fells its target
    KRheroRemarkMoveDone = 4,
    KRheroRemarkNoWay = 5,  // an order that cannot be carried out
    KRheroRemarkRidesOff = 6,
    KRheroRemarkDying = 7,
    KRheroRemarkHandsUp = 8,
    KRheroRemarkKnockedDown = 9,
    // 10 to 13: the jammed weapon (Tobin's, Brannock's and Quintaro's,
    // Ysolde's, Pellam's); 10 is also the other characters' cry when a blow,
    // a whirl or the animal sent off lands.
    KRheroRemarkExclaim = 10,
    KRheroRemarkJammedBrannock = 11,
    KRheroRemarkJammedYsolde = 12,
    KRheroRemarkJammedPellam = 13,
};
