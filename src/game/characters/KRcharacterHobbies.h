// The eight hobbies of a psychology profile, 0-100 each: what draws a
// villain away from his duty.
#pragma once

#include <cstdint>

enum KRcharacterHobbies : uint8_t {
    KRcharacterHobby0 = 0,  // drink
    KRcharacterHobby1 = 1,  // charm
    KRcharacterHobby2 = 2,  // a watch's music
    KRcharacterHobby3 = 3,  // a card trail
    KRcharacterHobby4 = 4,  // the monkey
    KRcharacterHobby5 = 5,
    KRcharacterHobby6 = 6,
    KRcharacterHobby7 = 7,  // copied into the villain at its start
};
