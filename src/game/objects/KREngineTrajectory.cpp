// The level engine's trajectory preview: the horse jump's dots, the
// preview projectile's path, and the landing mark of the things that land
// where they fall.
#include <cmath>

#include "engine/QLDrawManager.h"
#include "game/actors/KRpointTrajectory.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementProjectile.h"
#include "game/sprite/KRSprite.h"

namespace {
// One landing mark every this many drawn frames.
constexpr uint16_t kMarkPeriod = 11;
constexpr float kJumpDotSpacing = 7.0f;
constexpr uint16_t kJumpDotColour = 0x0737;
}  // namespace

// The list holds raw pointers to points it owns, so each is deleted before the list is emptied.
// Emptying it also matters to DisplayTrajectory, which takes an empty list to mean there is no
// path to draw.
void KREngine::DeleteJumpTrajectory() {
    for (KRpointTrajectory* point : mlistJumpTrajectory) delete point;
    mlistJumpTrajectory.Destroy();
}

void KREngine::DisplayTrajectory(uint32_t surface, const QLGeoBoundingBox2D& viewBox, float zoom) {
    // The horse jump's preview: a dot every 7 map units along the path,
    // each segment measured from the last dot, the length left over
    // carried on.
    if (mpJumpPreviewCharacter != nullptr) {
        // While a jump preview character is set, this branch returns in every case, so the
        // projectile preview below is not drawn even when the jump has no points.
        if (mlistJumpTrajectory.IsEmpty() || mpDrawManager == nullptr) return;
        QLGeoPoint3D p = mlistJumpTrajectory[0]->mPoint;
        float carried = 0.0f;
        for (const KRpointTrajectory* point : mlistJumpTrajectory) {
            const QLGeoPoint3D& q = point->mPoint;
            const QLGeoVector3D d(q.x - p.x, q.y - p.y, q.z - p.z);
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            // This avoids a division by zero. The first point always ends here, because p starts
            // out equal to it.
            if (length == 0.0f) continue;
            const QLGeoVector3D step(d.x * kJumpDotSpacing / length, d.y * kJumpDotSpacing / length,
                                     d.z * kJumpDotSpacing / length);
            carried += length;
            // On a first segment 20 units long, dots fall at 7 and 14 and 6 units stay in carried.
            while (carried >= kJumpDotSpacing) {
                p = QLGeoPoint3D(p.x + step.x, p.y + step.y, p.z + step.z);
                QLGeoBoundingBox2D dot =
                    QLGeoBoundingBox2D(p.x - 1.0f, p.y - p.z - 1.0f, p.x + 1.0f, p.y - p.z + 1.0f).Clip(viewBox);
                if (dot.IsSomewhere()) {
                    // The dot moves from map coordinates to the view's own corner before scaling;
                    // zooming first would scale the view's offset as well.
                    dot -= QLGeoVector2D(viewBox.GetMin());
                    dot *= zoom;
                    mpDrawManager->Fill(surface, &dot, kJumpDotColour, 0);
                }
                carried -= kJumpDotSpacing;
            }
        }
        return;
    }
    KRElementProjectile* preview = mpPreviewProjectile.get();
    if (preview == nullptr) return;
    const uint16_t type = preview->muwObjectType;
    const bool marked = type == KRElementObject::kTypeCard || type == KRElementObject::kTypeDynamite ||
                        type == KRElementObject::kTypePeanuts || type == KRElementObject::kTypeStone;
    if (marked) {
        if (muwTrajectoryMarkCount == 0) {
            // The mark goes to the path's last point, or to the sprite's own position when the
            // path is empty.
            const KRSprite& sprite = *preview->mpSprite;
            QLGeoPoint3D landing(sprite.mPosition3D.x, sprite.mPosition3D.y, sprite.mPosition3D.z);
            if (!preview->mlistTrajectory.IsEmpty())
                landing = preview->mlistTrajectory[preview->mlistTrajectory.Count() - 1]->mPoint;
            // A level with its top bit set is negative as a signed number and counts as level 0,
            // so 0xFFFF gives 0.
            const uint16_t level = static_cast<int16_t>(sprite.muwLevel) < 0 ? 0 : sprite.muwLevel;
            mGroundMark.AddGroundMark(QLGeoPoint2D(landing.x, landing.y - landing.z), level);
        }
        // The counter runs from 0 to 10 and a mark is added only at 0. It advances only on calls
        // that preview one of these four types.
        muwTrajectoryMarkCount = static_cast<uint16_t>((muwTrajectoryMarkCount + 1) % kMarkPeriod);
    }
    // The knife's value falls as the gauge rises: a gauge of 30 gives 70. Capping the gauge at 100
    // keeps the subtraction from going below 0 and wrapping in 16 bits.
    const uint16_t strength =
        type == KRElementObject::kTypeKnife ? static_cast<uint16_t>(100 - (muwThrowGauge > 100 ? 100 : muwThrowGauge))
                                            : 0;
    preview->DisplayTrajectory(surface, viewBox, zoom, strength);
}
