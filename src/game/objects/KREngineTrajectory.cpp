// The level engine's trajectory preview: the preview projectile's path,
// and the landing mark of the things that land where they fall.
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementProjectile.h"
#include "game/sprite/KRSprite.h"

namespace {
// One landing mark every this many drawn frames.
constexpr uint16_t kMarkPeriod = 11;
}  // namespace

void KREngine::DisplayTrajectory(uint32_t surface, const QLGeoBoundingBox2D& viewBox, float zoom) {
    // The horse jump's preview: the rider's points.
    if (mpJumpPreviewCharacter != nullptr && mpJumpPreviewHorse != nullptr) {
        if (KRElementActorPCInterface* rider = KRElementActorPCInterfaceOf(mpJumpPreviewCharacter))
            rider->DisplayJumpTrajectory(surface, viewBox, zoom);
        return;
    }
    KRElementProjectile* preview = mpPreviewProjectile.get();
    if (preview == nullptr) return;
    const uint16_t type = preview->muwObjectType;
    const bool marked = type == KRElementObject::kTypeCard || type == KRElementObject::kTypeDynamite ||
                        type == KRElementObject::kTypePeanuts || type == KRElementObject::kTypeStone;
    if (marked) {
        if (muwTrajectoryMarkCount == 0) {
            const KRSprite& sprite = *preview->mpSprite;
            QLGeoPoint3D landing(sprite.mPosition3D.x, sprite.mPosition3D.y, sprite.mPosition3D.z);
            if (!preview->mlistTrajectory.IsEmpty())
                landing = preview->mlistTrajectory[preview->mlistTrajectory.Count() - 1]->mPoint;
            const uint16_t level = static_cast<int16_t>(sprite.muwLevel) < 0 ? 0 : sprite.muwLevel;
            mGroundMark.AddGroundMark(QLGeoPoint2D(landing.x, landing.y - landing.z), level);
        }
        muwTrajectoryMarkCount = static_cast<uint16_t>((muwTrajectoryMarkCount + 1) % kMarkPeriod);
    }
    const uint16_t strength =
        type == KRElementObject::kTypeKnife ? static_cast<uint16_t>(100 - (muwThrowGauge > 100 ? 100 : muwThrowGauge))
                                            : 0;
    preview->DisplayTrajectory(surface, viewBox, zoom, strength);
}
