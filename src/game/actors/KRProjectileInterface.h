// What a thrower among the characters does with a projectile it launches;
// the projectiles sit above them (objects/), so objects/ registers how one
// is made (at start-up and in the tests) and KRElementProjectile
// implements the rest.
#pragma once

#include <cstdint>

#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

class KRElement;
class KRElementActor;
class KRSector;

class KRProjectileInterface {
public:
    using Maker = KRProjectileInterface* (*)();
    // Null until objects/ registers its maker.
    static inline Maker mpMaker = nullptr;

    KRProjectileInterface() = default;
    KRProjectileInterface(const KRProjectileInterface&) = delete;
    KRProjectileInterface& operator=(const KRProjectileInterface&) = delete;
    virtual ~KRProjectileInterface() = default;

    // A new projectile, owned by the caller until the engine's element list
    // takes it (through AsElement); null without a maker.
    static KRProjectileInterface* Make() { return mpMaker != nullptr ? mpMaker() : nullptr; }

    virtual KRElement* AsElement() = 0;
    // Makes this fresh projectile a copy of the template object; false
    // when the template is no object or this one is no longer fresh.
    virtual bool CreateFrom(bool active, KRElement& from) = 0;
    // The flight animation; `balloon` turns a flask into a balloon.
    virtual void InitializeAnimation(bool balloon) = 0;
    virtual QLGeoVector3D ComputeInitialThrowVelocity(const QLGeoVector3D& displacement, float arcHeight,
                                                     float gravityFactor, KRElementActor* leader) const = 0;
    virtual void ComputeTrajectory(const QLGeoPoint3D& start, const QLGeoVector3D& velocity) = 0;
    // Makes the computed path end exactly on the point, so that the thing
    // lands where it was aimed; a path without points stays empty.
    virtual void SetTrajectoryEnd(const QLGeoPoint3D& point) = 0;
    // Where it was thrown from.
    virtual void SetLaunchPosition(const QLGeoPoint2D& point, KRSector* sector, uint16_t layer) = 0;
    // A balloon's floating height and drift per tick.
    virtual void SetFloatingHeight(float height) = 0;
    virtual void SetDrift(const QLGeoVector2D& drift) = 0;
    // A thrown knife: its victim, the ticks of its straight flight (the
    // sprite's 3D increment is the thrower's) and the damage it does.
    virtual void AimKnife(KRElement* victim, uint16_t ticks, uint16_t damage) = 0;
};

class KRElementProjectile;
// The projectile as its interface and as an element, for callers that see
// the class only declared; null for null. Defined in objects/.
KRProjectileInterface* KRProjectileInterfaceOf(KRElementProjectile* projectile);
KRElement* KRElementOf(KRElementProjectile* projectile);
// The element as a projectile; null for anything else.
KRElementProjectile* KRElementProjectileOf(KRElement* element);
