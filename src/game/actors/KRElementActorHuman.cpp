#include "game/actors/KRElementActorHuman.h"

#include "game/sprite/KRSprite.h"

bool KRElementActorHuman::CanHaveUnconsciousStars() const {
    if (mpSprite == nullptr) return false;
    switch (mpSprite->mulAnimation) {
        case 26:
        case 84:
        case 99:
        case 211:
        case 243:
        case 266:
        case 271:
        // Being carried.
        case 108:
        case 109:
        case 110:
            return true;
        default:
            return false;
    }
}

void KRElementActorHuman::ComputeStarsPoint(QLGeoPoint3D& point) const { KRElementActor::ComputeStarsPoint(point); }
