// Mirrors and luminas that dazzle the NPCs facing them, and the colour the
// characters outline what the watched NPC sees of them in.
#include <algorithm>
#include <cmath>

#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRposition.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"

namespace {

// A mirror reaches the eyes within 16 on each axis and strictly within
// the root of 156.
constexpr float kMirrorReach = 16.0f;
// A squared distance, so the radius is about 12.5. That circle lies inside the box of 16, which
// therefore serves as a quick first test.
constexpr float kMirrorSquareReach = 156.0f;
// Where a holder holds a mirror, and a lumina flashes, above their points.
constexpr float kMirrorRaise = 16.0f;
constexpr float kLuminaRaise = 3.0f;
// The lumina's noise.
constexpr uint32_t kLuminaNoise = 15;

QLGeoPoint3D Raised(const KRElement* element, float by) {
    const QLGeoVector3D& p = element->mpSprite->mPosition3D;
    return QLGeoPoint3D(p.x, p.y, p.z + by);
}

}  // namespace

// The light must lie in the half plane ahead of both the gaze and the body. A light exactly to the
// side gives a product of 0 and still counts.
bool KRElementActorNPC::FacesForDazzle(const QLGeoPoint3D& eye, const QLGeoPoint3D& light) const {
    if (mView.mubViewStatus == 0 || mView.mubViewStatus == 8) return false;
    const QLGeoVector2D toLight(light.x - eye.x, light.y - eye.y);
    QLGeoVector2D body;
    body.SetSector0to15(static_cast<uint8_t>(mpSprite->muwDirection & 15), 1.0f);
    const QLGeoVector2D& view = mView.mViewDirection;
    return toLight.x * view.x + toLight.y * view.y >= 0.0f && toLight.x * body.x + toLight.y * body.y >= 0.0f;
}

// Tests run from cheap to dear: distance, facing, then the line through the grid. The distance is
// taken from the lit spot, but facing and line are taken from the mirror in the holder's hand.
// Without a grid nothing blocks the light.
void KRElementActorNPC::ApplyMirror(const QLGeoPoint2D& spot, KRElementActor* holder, KRFastFindGrid* grid) {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr || holder == nullptr) return;
    const QLGeoPoint3D mirror = Raised(holder, kMirrorRaise);
    for (KRElementActorNPC* npc : engine->mlistNPC) {
        const QLGeoPoint3D eye = npc->ViewEyePoint();
        const float dx = eye.x - spot.x;
        // The spot is a flat map point, so the eye's height is taken off its y: an eye at y 200
        // and height 30 is compared at 170.
        const float dy = eye.y - eye.z - spot.y;
        if (QLGeoVector2D(dx, dy).MaxNorm() >= kMirrorReach || dx * dx + dy * dy >= kMirrorSquareReach) continue;
        if (!npc->FacesForDazzle(eye, mirror)) continue;
        if (grid != nullptr && !grid->IsReachable(mirror, eye, true)) continue;
        npc->Dazzle(true);
    }
}

void KRElementActorNPC::ApplyLumina(KRElement* projectile, uint16_t radius) {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr || projectile == nullptr) return;
    const QLGeoPoint3D flash = Raised(projectile, kLuminaRaise);
    KRposition where;
    projectile->mpSprite->GetPosition(where);
    // The noise is made once, before the loop, whether or not the flash dazzles anyone.
    Noise(kLuminaNoise, where, flash.z, nullptr);
    const auto reach = static_cast<float>(radius);
    const KRFastFindGrid* grid = engine->mpFastFindGrid;
    for (KRElementActorNPC* npc : engine->mlistNPC) {
        const QLGeoPoint3D eye = npc->ViewEyePoint();
        const float dx = eye.x - flash.x, dy = eye.y - flash.y, dz = eye.z - flash.z;
        if (std::max({std::fabs(dx), std::fabs(dy), std::fabs(dz)}) >= reach) continue;
        // A sphere in three dimensions, its edge excluded, so a radius of 0 dazzles nobody.
        if (dx * dx + dy * dy + dz * dz >= reach * reach) continue;
        if (!npc->FacesForDazzle(eye, flash)) continue;
        if (grid != nullptr && !grid->IsReachable(flash, eye, true)) continue;
        npc->Dazzle(false);
    }
}

void KRElementActorNPCInterface::ApplyMirror(const QLGeoPoint2D& spot, KRElementActor* holder, KRFastFindGrid* grid) {
    KRElementActorNPC::ApplyMirror(spot, holder, grid);
}

void KRElementActorNPCInterface::ApplyLumina(KRElement* projectile, uint16_t radius) {
    KRElementActorNPC::ApplyLumina(projectile, radius);
}

uint32_t KRElementActorNPCInterface::GetWatchedAlertColor(const KRElement* watcher) {
    auto* npc = dynamic_cast<KRElementActorNPC*>(const_cast<KRElement*>(watcher));
    if (npc == nullptr) return KRElementActorNPC::mulColors[0];
    // GetAlertColor leaves the channels alone for a status without a case, so they start as black
    // here.
    uint8_t r = 0, g = 0, b = 0;
    npc->GetAlertColor(r, g, b);
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}
