// A level object that flies: cards, dynamite, knives, flasks, balloons,
// peanuts and stones. So far the class, its type bits (object 1 plus
// projectile 4) and the throw's three steps as the throwers call them, which
// do nothing yet; flight and impacts come with the projectiles. A knife that
// comes to rest inside a building is kept by the building.
#pragma once

#include "engine/QLList.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/actors/KRpointTrajectory.h"
#include "game/objects/KRElementObject.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

class KRElementActor;
class KRSector;

class KRElementProjectile : public KRElementObject, public KRProjectileInterface {
public:
    KRElementProjectile() { mulType = KRelementTypeProjectile; }
    ~KRElementProjectile() override;

    // Lets the level engine make the projectile that previews throws, and
    // the throwers theirs.
    static void RegisterEngineCreator();

    KRElement* AsElement() override { return this; }
    bool CreateFrom(bool active, KRElement& from) override;
    // The flight animation of its type; a flask launched as a balloon
    // (`balloon` true) becomes a balloon.
    void InitializeAnimation(bool balloon) override;
    // The initial velocity that carries it over `displacement` with the
    // given arc height and gravity factor, led by `leader` when one is given.
    QLGeoVector3D ComputeInitialThrowVelocity(const QLGeoVector3D& displacement, float arcHeight,
                                             float gravityFactor, KRElementActor* leader) const override;
    // Its flight path from `start` with that velocity.
    void ComputeTrajectory(const QLGeoPoint3D& start, const QLGeoVector3D& velocity) override;
    void SetLaunchPosition(const QLGeoPoint2D& point, KRSector* sector, uint16_t layer) override {
        mpointOrigin = point;
        mpOriginSector = sector;
        muwOriginLayer = layer;
    }
    void SetFloatingHeight(float height) override { mfFloatingHeight = height; }
    void SetDrift(const QLGeoVector2D& drift) override { mvDrift = drift; }

    // How a balloon drifts per tick: the level's drift.
    QLGeoVector2D mvDrift{-2.0f, 1.0f};
    // Where it was thrown from.
    QLGeoPoint2D mpointOrigin{0.0f, 0.0f};
    KRSector* mpOriginSector = nullptr;  // the grid's; not owned
    uint16_t muwOriginLayer = 0;
    float mfFloatingHeight = 0.0f;  // a balloon's
    // A balloon shot down over water is lost in it.
    uint8_t mbLostInWater = 0;
    // The remaining flight path, next point first; owned. Empty at rest.
    QLList<KRpointTrajectory*> mlistTrajectory;
};
