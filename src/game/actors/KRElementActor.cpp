#include "game/actors/KRElementActor.h"

#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRposition.h"
#include "game/sprite/KRSprite.h"

bool KREngine::SerializeElementPointer(QLFile& file, KRElementActor*& actor) {
    return SerializeElementPointerForEngine(file, &actor);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementActor*& actor) {
    return ReadElementPointerForEngine(reader, &actor);
}

KRElementInterface* KRElementInterfaceOf(KRElementActor* actor) { return actor; }

KRActorInterface* KRActorInterfaceOf(KRElementActor* actor) { return actor; }

void KRElementActor::PlaceAt(uint16_t level, KRSector* sector, const QLGeoPoint2D& mapPoint) {
    KRposition position;
    position.mfX = mapPoint.x;
    position.mfY = mapPoint.y;
    position.mpSector = sector;
    position.muwLevel = level;
    mpSprite->SetPosition(position);
    mpSprite->ComputePositionAll();
}

void KRElementActor::Stop(uint32_t, bool) {}

QLGeoPoint2D KRElementActor::GetPositionMap() const {
    return mpSprite != nullptr ? mpSprite->mPositionMap : QLGeoPoint2D(0.0f, 0.0f);
}

void KRElementActor::ComputeStarsPoint(QLGeoPoint3D& point) const {
    point = mpSprite != nullptr ? QLGeoPoint3D(mpSprite->mPosition3D.x, mpSprite->mPosition3D.y, mpSprite->mPosition3D.z)
                                : QLGeoPoint3D(0.0f, 0.0f, 0.0f);
}
