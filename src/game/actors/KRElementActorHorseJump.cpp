// Whether a character on a balcony above a horse can jump down onto it:
// the jump sectors under the horse carry the balcony edges (jump lines)
// tied to the sector one jumps from. A line crossed by the way from the
// horse to the character close enough is taken at once; otherwise the
// points of each line 100 units from the horse compete, and the one whose
// balcony point lies nearest the character wins.
#include <cmath>

#include "engine/QLListUnique.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLineJump.h"
#include "game/spatial/KRSectorJump.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoSegment2D.h"
#include "geometry/QLGeoVector2D.h"

namespace {

constexpr float kJumpRadius = 100.0f;
constexpr float kJumpRadiusSquared = kJumpRadius * kJumpRadius;
constexpr double kJumpFirstBest = 1e15;
// How far inside the balcony's floor a run to its edge ends.
constexpr float kJumpEdgeInset = 3.0f;

float JumpCross(const QLGeoVector2D& a, const QLGeoVector2D& b) { return a.x * b.y - a.y * b.x; }

// The balcony point and the landing of the line at fraction r.
void JumpPoints(const KRLineJump& line, const QLGeoPoint2D& k, const QLGeoPoint2D& horse, float r,
                QLGeoPoint2D& takeOff, QLGeoPoint3D& landing) {
    const QLGeoSegment2D balcony = line.GetSegmentBalconMap();
    takeOff = QLGeoPoint2D(balcony.p1.x + r * (balcony.p2.x - balcony.p1.x),
                           balcony.p1.y + r * (balcony.p2.y - balcony.p1.y));
    landing = QLGeoPoint3D((k.x + horse.x) * 0.5f, (k.y + horse.y) * 0.5f,
                           line.mfStartValue + r * (line.mfEndValue - line.mfStartValue));
}

}  // namespace

QLGeoPoint2D KRElementActorHorse::JumpRunEnd(const QLGeoPoint2D& from, const QLGeoPoint2D& takeOff) {
    const QLGeoVector2D back = from - takeOff;
    const float gap = back.Norm();
    return gap > kJumpEdgeInset ? takeOff + back * (kJumpEdgeInset / gap) : takeOff;
}

bool KRElementActorHorse::IsJumpable(KRElementActorHuman* character, QLGeoPoint2D& takeOff,
                                     QLGeoPoint3D& landing) const {
    if (character == nullptr) return false;
    const KRFastFindGrid* grid = GetGrid();
    const KRSprite& sprite = *mpSprite;
    int32_t bx = 0, by = 0;
    if (grid == nullptr || !grid->BlockOfPoint(sprite.mPositionMap, bx, by)) return false;
    QLListUnique<KRSector*> sectors;
    grid->GetSectors(sectors, grid->BlockNumber(sprite.muwLevel, bx, by), KRsectorTypeJumpArea);
    if (sectors.IsEmpty()) return false;
    const KRSprite& body = *character->mpSprite;
    const QLGeoPoint2D h(sprite.mPosition3D.x, sprite.mPosition3D.y);
    const QLGeoPoint2D c(body.mPosition3D.x, body.mPosition3D.y);
    const QLGeoVector2D towardCharacter = c - h;
    double best = kJumpFirstBest;
    bool found = false;
    for (KRSector* sector : sectors) {
        const auto* jump = dynamic_cast<const KRSectorJump*>(sector);
        if (jump == nullptr || !jump->mBoundingBox.IsInside_p(sprite.mPositionMap) ||
            !jump->IsInside_p(sprite.mPositionMap))
            continue;
        for (const KRLineJump* line : jump->marrayJumpLines) {
            if (line->mpMotionArea != body.mpSector) continue;
            const QLGeoPoint2D p1 = line->p1, p2 = line->p2;
            const QLGeoVector2D v = p2 - p1;
            const float length = v.Norm();
            if (length <= 0.0f) continue;
            // The straight way from the horse through the character.
            const float denominator = JumpCross(v, towardCharacter);
            if (denominator != 0.0f) {
                const float t = JumpCross(h - p1, towardCharacter) / denominator;
                if (t >= 0.0f && t <= 1.0f) {
                    const QLGeoPoint2D k = p1 + v * t;
                    if ((k - h).Norm() <= kJumpRadius) {
                        JumpPoints(*line, k, h, (k - p1).Norm() / length, takeOff, landing);
                        return true;
                    }
                }
            }
            // A line without slope gives no circle point.
            if (p1.x == p2.x) continue;
            const double s = (static_cast<double>(p1.y) - p2.y) / (static_cast<double>(p1.x) - p2.x);
            const double cut = p1.y - s * p1.x;
            const double d = h.y - cut;
            const double a = 1.0 + s * s;
            const double b = -2.0 * (h.x + s * d);
            const double cc = static_cast<double>(h.x) * h.x + d * d - kJumpRadiusSquared;
            const double disc = b * b - 4.0 * a * cc;
            if (disc < 0.0) continue;
            const double root = std::sqrt(disc);
            const double xs[2] = {(-b - root) / (2.0 * a), (-b + root) / (2.0 * a)};
            const int count = disc == 0.0 ? 1 : 2;
            for (int i = 0; i < count; ++i) {
                const QLGeoPoint2D k(static_cast<float>(xs[i]), static_cast<float>(s * xs[i] + cut));
                if (v * (k - p2) > 0.0f || v * (k - p1) < 0.0f) continue;
                const float r = (k - p1).Norm() / length;
                QLGeoPoint2D candidate;
                QLGeoPoint3D candidateLanding;
                JumpPoints(*line, k, h, r, candidate, candidateLanding);
                const QLGeoVector2D gap = candidate - body.mPositionMap;
                const double score = static_cast<double>(gap.x) * gap.x + static_cast<double>(gap.y) * gap.y;
                if (score >= best) continue;
                best = score;
                takeOff = candidate;
                landing = candidateLanding;
                found = true;
            }
        }
    }
    return found;
}
