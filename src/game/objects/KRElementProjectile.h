// A level object that flies: cards, dynamite, knives, flasks, balloons,
// peanuts and stones. So far the class, its type bits (object 1 plus
// projectile 4) and the throw's three steps as the throwers call them, which
// do nothing yet; flight and impacts come with the projectiles. A knife that
// comes to rest inside a building is kept by the building.
#pragma once

#include "game/objects/KRElementObject.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

class KRElementActor;

class KRElementProjectile : public KRElementObject {
public:
    KRElementProjectile() { mulType = KRelementTypeProjectile; }

    // Lets the level engine make the projectile that previews throws.
    static void RegisterEngineCreator();

    // The flight animation of its type; a flask launched as a balloon
    // (`balloon` true) becomes a balloon.
    void InitializeAnimation(bool balloon);
    // The initial velocity that carries it over `displacement` with the
    // given arc height and gravity factor, led by `leader` when one is given.
    QLGeoVector3D ComputeInitialThrowVelocity(const QLGeoVector3D& displacement, float arcHeight,
                                             float gravityFactor, KRElementActor* leader) const;
    // Its flight path from `start` with that velocity.
    void ComputeTrajectory(const QLGeoPoint3D& start, const QLGeoVector3D& velocity);

    // How a balloon drifts per tick: the level's drift.
    QLGeoVector2D mvDrift{-2.0f, 1.0f};
};
