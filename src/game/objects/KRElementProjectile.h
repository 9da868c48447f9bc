// A level object that flies: cards, dynamite, knives, flasks, balloons,
// peanuts and stones. So far the class and its type bits (object 1 plus
// projectile 4); flight and impacts come with the projectiles. A knife that
// comes to rest inside a building is kept by the building.
#pragma once

#include "game/objects/KRElementObject.h"
#include "geometry/QLGeoVector2D.h"

class KRElementProjectile : public KRElementObject {
public:
    KRElementProjectile() { mulType = KRelementTypeProjectile; }

    // Lets the level engine make the projectile that previews throws.
    static void RegisterEngineCreator();

    // How a balloon drifts per tick: the level's drift.
    QLGeoVector2D mvDrift{-2.0f, 1.0f};
};
