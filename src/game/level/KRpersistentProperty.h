// The characters' stocks that the heads-up display shows and the level
// script carries from level to level (KREngine::StateGetProperty).
#pragma once

#include <cstdint>

enum KRpersistentProperty : uint16_t {
    KRpropertyDynamite = 0,        // Tobin
    KRpropertyLoadedBullets = 1,   // the first selected character; read only
    KRpropertySniperBullets = 2,   // Pellam
    KRpropertyGatlingBullets = 3,  // the gun the first selected character mans; read only
    KRpropertyHeal = 4,            // Pellam
    KRpropertyFlask = 5,           // Pellam
    KRpropertyCard = 6,            // Ysolde
    KRpropertyLumina = 7,          // Lirae
    KRpropertyPeanut = 8,          // Lirae
    KRpropertyStone = 9,           // Quintaro
    KRpropertyTequila = 10,        // Quintaro
};
