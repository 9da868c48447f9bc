// What a person shows the others without being seen: the night's pools of
// shadow that hide its body from the NPCs outside them, the coloured
// outline drawn instead of its picture while it is out of sight, and the
// repulsive point that makes movers step round it.
#include <algorithm>

#include "engine/QLDrawManager.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/level/KRDrawManager.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteRenderingInfo.h"

namespace {

// Movers keep this far off a standing person, and off a body on the ground.
constexpr float kShadowRepulsionUpright = 4.0f;
constexpr float kShadowRepulsionBody = 10.0f;
// The width is the same for every posture; only the inner value handed to SetForce with it
// changes.
constexpr float kShadowRepulsionWidth = 15.0f;
// A held pose repels from a point this far behind the person.
constexpr float kShadowRepulsionBehind = 10.0f;
// The outline's thickness in pixels.
constexpr unsigned kShadowHulkWidth = 2;

bool ShadowZoneIsOff(const KRSightObstacle& zone) { return (zone.mubFlag & 1) != 0; }

bool ShadowZoneHoldsGround(const KRSightObstacle& zone, const QLGeoPoint2D& point) {
    // The bounding box is tried first, so the polygon test runs only for points that could be
    // inside.
    return zone.mBoundingBox.IsInside_p(point) && zone.mPolygon.IsInside_p(point);
}

// Whether a height at the zone's planes, taken at (x, y), lies in it.
bool ShadowZoneHoldsHeight(const KRSightObstacle& zone, float x, float y, float height) {
    // Both limits belong to the zone: a height equal to the top or the bottom plane counts as
    // inside. A zone on the ground has no lower limit.
    if (zone.mTopPlane.ComputeZ(x, y) < height) return false;
    return zone.mbOnGround != 0 || zone.mBottomPlane.ComputeZ(x, y) <= height;
}

const KRFastFindGrid* ShadowZoneGrid(const KRElement& element) {
    if (element.mpFastFindGrid != nullptr) return element.mpFastFindGrid;
    const KREngine* engine = KREngine::mpEngine;
    return engine != nullptr ? engine->mpFastFindGrid : nullptr;
}

bool ShadowZoneNight() {
    const KREngine* engine = KREngine::mpEngine;
    return engine != nullptr && engine->mbNight != 0;
}

}  // namespace

uint32_t KRElementActorHuman::SearchShadowZone() const {
    // Searches afresh on each call and returns the number of the first fitting zone in the grid's
    // order; the callers store it.
    const KRFastFindGrid* grid = ShadowZoneGrid(*this);
    if (grid == nullptr) return kNoShadowZone;
    QLGeoPoint3D centre, head, feet;
    ComputeDetectionPoints(centre, head, feet);
    const QLGeoPoint2D middle(centre.x, centre.y);
    QLListUnique<KRSightObstacle*> zones;
    if (mpSprite->mulPosture == KRpostureLying) {
        // A body on the ground: head and feet each inside the zone's height.
        QLGeoBoundingBox2D box(QLGeoPoint2D(std::min({centre.x, head.x, feet.x}), std::min({centre.y, head.y, feet.y})),
                               QLGeoPoint2D(std::max({centre.x, head.x, feet.x}), std::max({centre.y, head.y, feet.y})));
        // A lying body may stretch over several blocks, so the zones are fetched for a box round
        // centre, head and feet. Only the centre has to lie on the zone's ground; head and feet
        // are measured against the planes at their own points.
        grid->GetObstacles(zones, 0, box, KRsightObstacleSight);
        for (const KRSightObstacle* zone : zones) {
            if (ShadowZoneIsOff(*zone) || !ShadowZoneHoldsGround(*zone, middle)) continue;
            if (!ShadowZoneHoldsHeight(*zone, head.x, head.y, head.z)) continue;
            if (!ShadowZoneHoldsHeight(*zone, feet.x, feet.y, feet.z)) continue;
            return zone->mulNumber;
        }
        return kNoShadowZone;
    }
    int32_t x = 0, y = 0;
    // For other postures the one block under the centre is enough. A centre that falls in no block
    // means no shadow.
    if (!grid->BlockOfPoint(middle, x, y)) return kNoShadowZone;
    grid->GetObstacles(zones, grid->BlockNumber(0, x, y), KRsightObstacleSight);
    for (const KRSightObstacle* zone : zones) {
        if (ShadowZoneIsOff(*zone) || !ShadowZoneHoldsGround(*zone, middle)) continue;
        // Upright, the whole body is measured at the centre's ground point.
        if (!ShadowZoneHoldsHeight(*zone, middle.x, middle.y, head.z)) continue;
        if (!ShadowZoneHoldsHeight(*zone, middle.x, middle.y, feet.z)) continue;
        return zone->mulNumber;
    }
    return kNoShadowZone;
}

uint32_t KRElementActorHuman::GetShadowZone() {
    if (!ShadowZoneNight()) return kNoShadowZone;
    KRSprite& sprite = *mpSprite;
    const QLGeoVector3D &now = sprite.mPosition3D, &before = sprite.mPreviousPosition3D;
    const int32_t posture = static_cast<int32_t>(sprite.mulPosture);
    // While the person has not moved and the posture is the one last recorded, the stored zone is
    // returned without a search. A new posture on the same spot is recorded and goes on to the
    // checks below, as a mover does on every call.
    if (now.x == before.x && now.y == before.y && now.z == before.z) {
        if (posture == mslShadowZonePosture) return mulShadowZone;
        mslShadowZonePosture = posture;
    }
    // A carried person keeps the last zone found, with no search of its own.
    if (sprite.mulPosture == KRpostureCarried) return mulShadowZone;
    if (sprite.mulPosture != KRpostureLying) {
        const KRFastFindGrid* grid = ShadowZoneGrid(*this);
        QLGeoPoint3D centre, head, feet;
        ComputeDetectionPoints(centre, head, feet);
        if (grid == nullptr || !grid->mMapBox.IsInside_p(QLGeoPoint2D(centre.x, centre.y))) return kNoShadowZone;
    }
    mulShadowZone = SearchShadowZone();
    return mulShadowZone;
}

uint32_t KRElementActorHuman::InitializeShadowZone() {
    if (!ShadowZoneNight()) {
        mulShadowZone = kNoShadowZone;
        return mulShadowZone;
    }
    // The positions are brought up to date first, so the search does not start from stale ones.
    mpSprite->ComputePositionAll();
    mulShadowZone = SearchShadowZone();
    return mulShadowZone;
}

void KRElementActorHuman::RefreshHulk() {
    if (mslHulkTicksLeft == 0) return;
    // The tick that reaches 0 switches the outline to fading and leaves, so the share below is
    // worked out only while ticks remain.
    if (--mslHulkTicksLeft == 0) {
        mbHulkFading = 1;
        mfHulkDuration = 1.0f;
        return;
    }
    const float left = static_cast<float>(mslHulkTicksLeft);
    const float total = static_cast<float>(mulHulkTicksTotal);
    // A total of 0 (a countdown set without one) shows the outline whole.
    if (total <= 0.0f) {
        mswHulkAlpha = 100;
        return;
    }
    // The alpha runs from 40 to 100. With 5 of 20 ticks left, a fading outline has 5 * 60 / 20 +
    // 40 = 55 and a rising one 15 * 60 / 20 + 40 = 85.
    const float share = mbHulkFading ? left * 60.0f / total : (total - left) * 60.0f / total;
    mswHulkAlpha = static_cast<int16_t>(static_cast<int32_t>(share) + 40);
}

void KRElementActorHuman::ShowHulk(const QLGeoBoundingBox2D& view, float zoom, uint16_t maskLevel, uint16_t colour,
                                   bool full) {
    if (mslHulkTicksLeft == 0 && !full) return;
    const QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    // Both surfaces must exist: CreateTargetSprite is given the first, and BlitOutline draws on
    // the second.
    if (draw == nullptr || mulDrawSurface == kNoSurface || mulDrawSurface2 == kNoSurface) return;
    KRSprite& sprite = *mpSprite;
    // The scenery in front cuts the picture, and so the outline.
    KRspriteRenderingInfo info;
    info.mulSurface = mulDrawSurface;
    info.mulFlags = KRspriteRenderingInfo::kEdgeMap;
    info.mulMaskQuery = KRspriteRenderingInfo::kMasksOfCharacter;
    info.mbApplyMasks = 1;
    info.muwMaskColour = maskLevel;
    if (!sprite.CreateTargetSprite(info)) return;
    // The clamp matters for the cast below: -1 would become 65535, which BlitOutline takes as more
    // than 100 and draws without blending.
    const int16_t alpha = full ? 100 : std::clamp<int16_t>(mswHulkAlpha, 0, 100);
    const KRDrawManager* layer = KRDrawManager::mpDrawManager;
    const uint32_t screen = layer != nullptr ? layer->mulTargetSurface : 0;
    BlitOutline(screen, zoom, view, colour, static_cast<uint16_t>(alpha));
}

void KRElementActorHuman::BlitDrawSurface(uint32_t target, float zoom, const QLGeoBoundingBox2D& view) {
    QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    QLGeoBoundingBox2D source, destination;
    if (draw == nullptr || mulDrawSurface == kNoSurface || !mpSprite->GenerateBlitBox(view, zoom, source, destination))
        return;
    if (mbAlphaKeying) {
        const uint16_t strength = KRFrameHolder::QuickActionStrengthOf(mpFrameHolder);
        draw->BlitAlphaKeying(mulDrawSurface, &source, target, &destination, muwKeyColour, strength,
                              QLDrawManager::kBlitColorKey);
    } else {
        draw->Blit(mulDrawSurface, &source, target, &destination, QLDrawManager::kBlitColorKey);
    }
}

bool KRElementActorHuman::BlitOutline(uint32_t target, float zoom, const QLGeoBoundingBox2D& view, uint16_t colour,
                                      uint16_t alpha) {
    QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    if (draw == nullptr || mulDrawSurface2 == kNoSurface) return false;
    KRSprite& sprite = *mpSprite;
    // The second surface is reused, so it is wiped with its own key colour first; the keyed blit
    // then leaves out the pixels the outline did not touch, and nothing of the last outline
    // remains.
    draw->Fill(mulDrawSurface2, nullptr, draw->GetColorKeyingForSurface(mulDrawSurface2), 0);
    QLGeoVector2D margin(0.0f, 0.0f);
    // The outline can reach past the picture, so the margin handed to this call goes on to
    // GenerateBlitBox; the boxes cannot be worked out before it.
    sprite.ApplyEdgeMapToCreateOutline(mulDrawSurface2, colour, kShadowHulkWidth, margin, 1);
    QLGeoBoundingBox2D source, destination;
    if (!sprite.GenerateBlitBox(view, zoom, source, destination, margin)) return false;
    // Only values above 100 skip the blending; 100 itself still goes through the alpha blit.
    if (alpha > 100)
        draw->Blit(mulDrawSurface2, &source, target, &destination, QLDrawManager::kBlitColorKey);
    else
        draw->BlitAlphaConstant(mulDrawSurface2, &source, target, &destination, alpha, QLDrawManager::kBlitColorKey);
    return true;
}

void KRElementActorHuman::GetRepulsiveObjects(QLList<KRRepulsivePoint*>& points, QLList<KRRepulsiveLine*>&,
                                              KRPositionInterface* asker) {
    const KRSprite& sprite = *mpSprite;
    // A person must not be pushed away by its own point, so its own sprite gets none when it asks.
    if (asker == static_cast<const KRPositionInterface*>(&sprite)) return;
    QLGeoPoint2D at = sprite.mPositionMap;
    float inner = 0.0f;
    switch (sprite.mulPosture) {
    case KRpostureStanding:
    case KRpostureCrouching:
    case KRpostureOnLadder:
    case KRpostureKneeling:
    case KRpostureCarrying:
    case KRpostureHolding:
    case KRpostureAtGatling:
        inner = kShadowRepulsionUpright;
        break;
    case KRpostureLying:
    case KRpostureInTheAir:
    case KRpostureDead:
        inner = kShadowRepulsionBody;
        break;
    case KRpostureHeldPose: {
        QLGeoVector2D facing;
        facing.SetSector0to15(static_cast<uint8_t>(sprite.muwDirection & 15), 1.0f);
        const float length = facing.Norm();
        // The point moves back against the facing: at (100, 50) facing (1, 0) it goes to (90, 50).
        // The length test guards the division; with no length the point stays at the person.
        if (length > 0.0f) {
            at.x -= kShadowRepulsionBehind * facing.x / length;
            at.y -= kShadowRepulsionBehind * facing.y / length;
        }
        inner = kShadowRepulsionBody;
        break;
    }
    default:
        // Postures not named above, such as riding or being carried, add no point.
        return;
    }
    mrepulsivePoint.SetForce(inner, kShadowRepulsionWidth);
    mrepulsivePoint.x = at.x;
    mrepulsivePoint.y = at.y;
    // The list gets the address of the person's own member, not a copy, so the point lasts only as
    // long as the person and the next call overwrites it.
    points.InsertLast(&mrepulsivePoint);
}
