// The projectile's drawing in the level view (sound, shadow, body and
// outline) and the throw previews: the dotted flight path, a balloon's
// dotted ground track and the hearing ellipse of the watch.
#include <cmath>

#include "engine/QLDrawManager.h"
#include "game/level/KREngine.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteRenderingInfo.h"

namespace {

// Half the side of a preview dot in map units, so a dot covers 2 by 2 before the zoom.
constexpr float kHalfDot = 1.0f;
constexpr float kWatchRadiusX = 250.0f;
constexpr float kWatchRadiusY = 143.0f;
constexpr int kEllipsePoints = 100;
// A hundred of these steps make one full turn; point 25, for instance, lies at a quarter turn,
// about 1.5708.
constexpr float kEllipseStep = 0.06283186f;  // 2 pi / 100
// The ground under a balloon may change by less than this between two
// points of its track without lifting the pen.
constexpr float kTrackStep = 10.0f;

// The result is still null when neither manager exists, so callers test it before drawing.
QLDrawManager* DrawManagerOf(QLDrawManager* own) { return own != nullptr ? own : QLDrawManager::mpDrawManager; }

QLGeoVector3D Vector(const QLGeoPoint3D& p) { return QLGeoVector3D(p.x, p.y, p.z); }
QLGeoPoint3D Point(const QLGeoVector3D& v) { return QLGeoPoint3D(v.x, v.y, v.z); }

}  // namespace

// A brightness of 0 selects the fixed preview colour. Otherwise both parts are scaled with integer
// division, which drops fractions: brightness 100 gives green 57 and blue 23, so 32 * 57 = 1824
// combined with 23 is 1847.
uint16_t KRElementProjectile::PreviewColour(uint16_t brightness) {
    if (brightness == 0) return kPreviewColour;
    const uint32_t c = brightness;
    const uint32_t green = 231 * c / 400;
    const uint32_t blue = 191 * c / 800;
    return static_cast<uint16_t>((32 * green) | (blue & 0x1FFF));
}

// Walks a pen from mThrowOrigin through the path points and sets a dot at each kDotSpacing of
// length. Length is measured in 3D; only the finished dot is projected to the map, as y - z.
void KRElementProjectile::ComputeTrajectoryDots(std::vector<QLGeoPoint2D>& dots) const {
    dots.clear();
    QLGeoVector3D p = Vector(mThrowOrigin);
    float leftover = 0.0f;
    for (const KRpointTrajectory* point : mlistTrajectory) {
        const QLGeoVector3D target = Vector(point->mPoint);
        // A balloon's track lifts the pen where the ground jumps.
        if (muwObjectType == kTypeBalloon && point->muwTicks == 0) {
            // The pen jumps without drawing and the spacing starts afresh. The type is tested as
            // well because the watch ellipse also stores 0 ticks in its points, and those must
            // stay joined.
            p = target;
            leftover = 0.0f;
            continue;
        }
        const QLGeoVector3D d = target - p;
        const float h = std::sqrt(d * d);
        // A point where the pen already is adds no length.
        if (h > 0.0f) {
            // Back by what was left over, so the spacing runs on.
            const float back = leftover / h;
            // The step back follows the new segment's direction. With a spacing of 10 and segments
            // of 25 and 15, the first gives dots at 10 and 20 and leaves 5; the second then gets
            // its dots at 5 and 15.
            p = p - QLGeoVector3D(d.x * back, d.y * back, d.z * back);
            leftover += h;
            const float scale = kDotSpacing / h;
            const QLGeoVector3D s(d.x * scale, d.y * scale, d.z * scale);
            while (leftover >= kDotSpacing) {
                p = p + s;
                dots.push_back(QLGeoPoint2D(p.x, p.y - p.z));
                leftover -= kDotSpacing;
            }
        }
        // Continuing from the exact point keeps rounding in the dot steps from building up along
        // the path.
        p = target;
    }
}

// Draws whatever path is stored, so one of the Compute methods or a throw must have filled
// mThrowOrigin and mlistTrajectory first.
void KRElementProjectile::DisplayTrajectory(uint32_t surface, const QLGeoBoundingBox2D& view, float zoom,
                                            uint16_t brightness) {
    QLDrawManager* draw = DrawManagerOf(mpDrawManager);
    if (draw == nullptr) return;
    const uint16_t colour = PreviewColour(brightness);
    ComputeTrajectoryDots(mvectorDots);
    for (const QLGeoPoint2D& m : mvectorDots) {
        // Clipping happens in map units, before the shift and zoom, because the view box is in map
        // units too.
        QLGeoBoundingBox2D dot =
            QLGeoBoundingBox2D(m.x - kHalfDot, m.y - kHalfDot, m.x + kHalfDot, m.y + kHalfDot).Clip(view);
        if (!dot.IsSomewhere()) continue;
        // Shift first, then scale: with the view starting at 100 and a zoom of 0.5, a dot from 130
        // to 132 lands at 15 to 16.
        dot -= QLGeoVector2D(view.GetMin());
        dot *= zoom;
        draw->Fill(surface, &dot, colour, 0);
    }
}

// Simulates the flight in the air but stores the ground points below it, replacing the previous
// path. Without a grid the list is left empty and no dots appear.
void KRElementProjectile::ComputeBalloonTrajectoryDisplay(const QLGeoPoint3D& start) {
    mThrowOrigin = start;
    DeleteTrajectory();
    const KRFastFindGrid* grid = GetGrid();
    if (grid == nullptr) return;
    const QLGeoBoundingBox2D& level = grid->mMapBox;
    QLGeoPoint3D ground(start.x, start.y, 0.0f);
    KRSightObstacle* under = nullptr;
    grid->IsReachableImpactFall(start, -1.0f, ground, under);
    // The origin is in the air and this point is below it, so the dots begin with a line down to
    // the ground.
    AppendPoint(ground, kStepTicks);
    QLGeoVector3D p = Vector(start);
    const float ceiling = mfFloatingHeight;
    // Two ticks of drift per point; a level without wind would drift
    // nowhere for ever, so the track is bounded like a path.
    for (int step = 0; step < kMaxSteps && level.IsInside_p(QLGeoPoint2D(p.x, p.y)); ++step) {
        const QLGeoPoint3D previous = Point(p);
        // Kept aside because the fall test below overwrites both the obstacle and the ground
        // height.
        const KRSightObstacle* previousUnder = under;
        const float previousHeight = ground.z;
        // Twice the climb of one tick in HourglassBalloon. At a ceiling of 100 and a height of 50
        // it adds 51 * 16 / 100 = 8.16; the extra 1 keeps the climb from dying out just below the
        // ceiling.
        if (ceiling > 0.0f && p.z < ceiling) p.z += ((ceiling - p.z) + 1.0f) * 16.0f / ceiling;
        // Drift starts above two thirds of the ceiling, so above 60 for a ceiling of 90. The tick
        // uses the same threshold, and both must change together.
        if (1.5f * p.z > ceiling) {
            p.x += 2.0f * mvDrift.x;
            p.y += 2.0f * mvDrift.y;
        }
        QLGeoPoint3D impact;
        KRSightObstacle* obstacle = nullptr;
        // A true result means the leg is clear.
        if (grid->IsReachableImpact(previous, Point(p), impact, obstacle, KRsightObstacleProjectiles)) {
            ground = QLGeoPoint3D(p.x, p.y, 0.0f);
            grid->IsReachableImpactFall(Point(p), -1.0f, ground, under);
            // Stepping from height 0 to 6 on another obstacle keeps the line; stepping from 0 to
            // 40 stores 0 ticks, which makes ComputeTrajectoryDots leave a gap.
            const bool joined = under == previousUnder || std::fabs(ground.z - previousHeight) < kTrackStep;
            AppendPoint(ground, joined ? kStepTicks : 0);
            continue;
        }
        // The flight is blocked, so the track ends on the ground below the point of impact.
        ground = QLGeoPoint3D(impact.x, impact.y, 0.0f);
        grid->IsReachableImpactFall(impact, -1.0f, ground, under);
        AppendPoint(ground, under == previousUnder ? kStepTicks : 0);
        break;
    }
}

// Stores the ellipse as a closed path for DisplayTrajectory, with both radii scaled by the hearing
// factor. It overwrites any path already held.
void KRElementProjectile::ComputeWatchRadiusDisplay(const QLGeoPoint2D& centre) {
    const float k = KRElementActorNPCInterface::GetHearingFactor();
    DeleteTrajectory();
    mThrowOrigin = QLGeoPoint3D(centre.x + kWatchRadiusX * k, centre.y, 0.0f);
    for (int i = 1; i < kEllipsePoints; ++i) {
        const float angle = static_cast<float>(i) * kEllipseStep;
        AppendPoint(QLGeoPoint3D(centre.x + kWatchRadiusX * k * std::cos(angle),
                                 centre.y + kWatchRadiusY * k * std::sin(angle), 0.0f),
                    0);
    }
    // Returning to the origin closes the ring.
    AppendPoint(mThrowOrigin, 0);
}

// --- drawing in the level view -------------------------------------------------------

const KRChange* KRElementProjectile::Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view,
                                             const KRrawInput& input, uint32_t) {
    if (!mbInPlay) return nullptr;
    KRSprite& sprite = *mpSprite;
    const KRChange* result = nullptr;
    if (const uint16_t sound = sprite.GetCurrentSoundID()) {
        // The returned pointer refers to the member mChange, so the next sound overwrites it. It
        // is returned even when the sprite is off screen or cannot be drawn.
        mChange.SetAsSound(sound, sprite.mPositionMap, static_cast<KRmaterial>(sprite.mulMaterial), nullptr);
        result = &mChange;
    }
    QLDrawManager* draw = DrawManagerOf(mpDrawManager);
    const bool burst = meAnimation == kBurstAnimation || meAnimation == kSplashAnimation;
    // Uses draw without a test, so it may only run once draw is known to be non-null.
    auto blit = [&](bool alphaBurst) {
        QLGeoBoundingBox2D source, destination;
        if (!sprite.GenerateBlitBox(view, zoom, source, destination)) return;
        if (alphaBurst && mbAlphaKeying) {
            draw->BlitAlpha(mulDrawSurface, &source, surface, &destination, mulDrawSurface, 257);
        } else if (!alphaBurst && mbAlphaKeying) {
            const uint16_t strength = KRFrameHolder::QuickActionStrengthOf(mpFrameHolder);
            draw->BlitAlphaKeying(mulDrawSurface, &source, surface, &destination, muwKeyColour, strength,
                                  QLDrawManager::kBlitColorKey);
        } else {
            draw->Blit(mulDrawSurface, &source, surface, &destination, QLDrawManager::kBlitColorKey);
        }
    };
    const bool flying = muwFlightCounter != 0 && !mlistTrajectory.IsEmpty();
    const KRFastFindGrid* grid = GetGrid();
    if (muwObjectType != kTypePeanuts && (flying || muwObjectType == kTypeBalloon) && grid != nullptr) {
        const QLGeoVector3D body = sprite.mPosition3D;
        QLGeoPoint3D ground(body.x, body.y, 0.0f);
        KRSightObstacle* obstacle = nullptr;
        // Searching from half a unit above the body keeps a surface at exactly the body's height
        // below the starting point.
        grid->IsReachableImpactFall(QLGeoPoint3D(body.x, body.y, body.z + 0.5f), 0.0f, ground, obstacle);
        // Recorded before the screen tests, since AddValidPositionFromShadows needs these points
        // in the tick whether or not the stone is visible.
        if (muwObjectType == kTypeStone) RecordShadow(ground, obstacle);
        if (draw != nullptr && mulDrawSurface != kNoSurface && !burst) {
            // The sprite itself is moved to the ground to draw its shadow, and its derived
            // positions are recomputed to match.
            sprite.mPosition3D = QLGeoVector3D(ground.x, ground.y, ground.z + 0.1f);
            sprite.mulPositionValidity = KRPositionInterface::kValid3D;
            sprite.ComputePositionAll();
            if (sprite.IsOnScreen(view, zoom)) {
                KRspriteRenderingInfo info;
                info.mulSurface = mulDrawSurface;
                info.mulFlags = KRspriteRenderingInfo::kNextFrame;
                info.mbHiddenMasks = input.mubKey20Toggle;
                // Shadow and body share mulDrawSurface, so the shadow must be blitted before the
                // body is rendered into it.
                if (sprite.CreateTargetSprite(info)) blit(false);
            }
            // Without this restore the body would be drawn on the ground and the next tick would
            // fly on from there.
            sprite.mPosition3D = body;
            sprite.mulPositionValidity = KRPositionInterface::kValid3D;
            sprite.ComputePositionAll();
        }
    }
    if (draw == nullptr || mulDrawSurface == kNoSurface || !sprite.IsOnScreen(view, zoom)) return result;
    KRspriteRenderingInfo info;
    info.mulSurface = mulDrawSurface;
    info.mbHiddenMasks = input.mubKey20Toggle;
    if (mbOutline) info.mulFlags |= KRspriteRenderingInfo::kEdgeMap;
    if (GetShadowZone() != kNoShadowZone) {
        info.mulFlags |= KRspriteRenderingInfo::kSilhouette;
        const KREngine* engine = KREngine::mpEngine;
        info.muwSilhouetteColour =
            engine != nullptr ? static_cast<uint16_t>(engine->StateGet(KRstateKeyColour)) : muwKeyColour;
    }
    if (!sprite.CreateTargetSprite(info)) return result;
    blit(burst);
    if (mbOutline && mulDrawSurface2 != kNoSurface) {
        // Clears the surface to its own key colour, so nothing of an earlier outline shows through
        // the keyed blit.
        draw->Fill(mulDrawSurface2, nullptr, draw->GetColorKeyingForSurface(mulDrawSurface2), 0);
        QLGeoVector2D margin(0.0f, 0.0f);
        sprite.ApplyEdgeMapToCreateOutline(mulDrawSurface2, muwMinimapColour1, 2, margin, 1);
        QLGeoBoundingBox2D source, destination;
        if (sprite.GenerateBlitBox(view, zoom, source, destination, margin))
            draw->Blit(mulDrawSurface2, &source, surface, &destination, QLDrawManager::kBlitColorKey);
    }
    // The outline lasts for one drawing and has to be requested again. The earlier returns leave
    // the request standing.
    mbOutline = 0;
    return result;
}
