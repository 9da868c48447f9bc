#include "game/objects/KRElementProjectile.h"

#include "game/level/KRElementReference.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"

bool KREngine::SerializeElementPointer(QLFile& file, KRElementProjectile*& element) {
    return SerializeElementPointerForEngine(file, &element);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementProjectile*& element) {
    return ReadElementPointerForEngine(reader, &element);
}

bool KREngine::WriteProjectileReference(QLFile& file, KRElementProjectile* projectile) {
    if (!file.mbRead) return SerializeElementPointer(file, projectile);
    QLError(false, "game/objects/KRElementProjectile", __LINE__,
            "A projectile reference is written to a stream opened for reading.");
    return false;
}

bool KREngine::ReadProjectileReference(QLRecordReader& reader, KRElementProjectile*& projectile) {
    return ReadElementPointer(reader, projectile);
}

KRElementProjectile::~KRElementProjectile() {
    for (KRpointTrajectory* point : mlistTrajectory) delete point;
    mlistTrajectory.Destroy();
}

void KRElementProjectile::RegisterEngineCreator() {
    KRManagerFactory::Register<KRElementProjectile>();
    KRProjectileInterface::mpMaker = []() -> KRProjectileInterface* { return new KRElementProjectile; };
}

bool KRElementProjectile::CreateFrom(bool active, KRElement& from) {
    const auto* object = dynamic_cast<const KRElementObject*>(&from);
    return object != nullptr && Create(active, *object);
}

// The flight itself comes with the projectiles: until then a throw leaves
// the projectile where its maker put it.
void KRElementProjectile::InitializeAnimation(bool) {}

QLGeoVector3D KRElementProjectile::ComputeInitialThrowVelocity(const QLGeoVector3D&, float, float,
                                                               KRElementActor*) const {
    return QLGeoVector3D(0.0f, 0.0f, 0.0f);
}

void KRElementProjectile::ComputeTrajectory(const QLGeoPoint3D&, const QLGeoVector3D&) {}
