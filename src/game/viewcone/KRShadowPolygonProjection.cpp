// The relative boundaries of one pass projected from the eye onto the
// pass's reference and handed to the slice as edges. Points that project
// nowhere usable (too far, behind the eye, at its level) are replaced by
// where the shadow's edge leaves the area's box, and the gaps between such
// exits and re-entries are closed along the top of the area's screen box.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/viewcone/KRShadowPolygon.h"
#include "geometry/QLGeoLine2D.h"

namespace {

constexpr float kEyeBand = 0.5f;  // closer than this to the eye's height is its level
constexpr float kFar = 10000.0f;  // from the apex in x
constexpr float kMarginY = 100.0f;  // beyond the map box, top and bottom
constexpr float kTolerance = 0.001f;

}  // namespace

QLGeoPoint2D KRShadowPolygon::SliceCoords(const QLGeoPoint2D& point, const QLGeoPlane3D* plane) const {
    const float height = plane != nullptr ? plane->ComputeZ(point.x, point.y) : 0.0f;
    return QLGeoPoint2D(point.x - mBoxScreen.GetMin().x, point.y - height - mBoxScreen.GetMin().y);
}

uint8_t KRShadowPolygon::ProjectPoint(QLGeoPoint3D& point, QLGeoPoint2D& out, bool evenBehind, bool downward) const {
    const float b = point.z, c = mfEyeHeight;
    if (b == 0.0f) {
        out = QLGeoPoint2D(point.x, point.y);
        return kFinite;
    }
    if (b - c > -kEyeBand && b - c < kEyeBand) return kEyeLevel;
    const float d = c / (c - b);
    const QLGeoPoint2D projected = mpointApex + (QLGeoPoint2D(point.x, point.y) - mpointApex) * d;
    // Points on the reference's far side stay where they are.
    if (downward ? b < 0.0f : b > 0.0f) {
        out = QLGeoPoint2D(point.x, point.y);
        return kFinite;
    }
    if (downward ? b > c : b < c) {
        if (evenBehind) out = projected;
        return kBehind;
    }
    out = projected;
    const float dx = projected.x - mpointApex.x;
    return dx > kFar || dx < -kFar ? kTooFar : kFinite;
}

uint8_t KRShadowPolygon::ProjectInfinitePoint(QLGeoPoint2D& out, const QLGeoPoint2D& from,
                                              const QLGeoVector2D& direction) const {
    const QLGeoLine2D line(from, direction);
    const QLGeoBoundingBox2D& box = mpCurrentArea->mBoxMap;
    if (direction.x != 0.0f) {
        const float x = direction.x > 0.0f ? mpointApex.x + kFar : mpointApex.x - kFar;
        out = QLGeoPoint2D(x, line.EvalY(x));
        return direction.x > 0.0f ? kSideRight : kSideLeft;
    }
    // A vertical line (or none) leaves by the top or the bottom. Far beyond
    // the box in x it would have no point on the left or right side: the
    // top or bottom point is kept.
    const bool down = direction.y > 0.0f;
    const float y = down ? box.GetMax().y + kMarginY : box.GetMin().y - kMarginY;
    out = QLGeoPoint2D(from.x, y);
    return down ? kSideBottom : kSideTop;
}

bool KRShadowPolygon::IsBoundaryInsideBox(QLList<QLGeoPoint3D>* points) const {
    if (points->IsEmpty() || mpCurrentArea == nullptr) return false;
    QLGeoBoundingBox2D box;
    for (const QLGeoPoint3D& p : *points) box.Expand(QLGeoPoint2D(p.x, p.y));
    return box.IsIntersecting(mpCurrentArea->mBoxMap);
}

void KRShadowPolygon::CreateIteratorAroundBox(QLGeoPoint2D& from, unsigned char& fromSide, QLGeoPoint2D& to,
                                              unsigned char& toSide, bool head) {
    // Only the pieces of the way round that lie on the top edge matter:
    // the rest is below the slice's rows or along its sides.
    const QLGeoBoundingBox2D& box = mpCurrentArea->mBoxScreen;
    const QLGeoPoint2D topLeft = box.GetMin();
    const QLGeoPoint2D topRight(box.GetMax().x, box.GetMin().y);
    const auto side = [](unsigned char s) { return s == kSideTop || s == kSideRight || s == kSideBottom || s == kSideLeft; };
    if (!side(fromSide) || !side(toSide)) return;
    if (fromSide == kSideTop) {
        if (toSide == kSideTop && !(to.x + kTolerance >= from.x)) {
            CreateIterator(from, topRight, head);
            CreateIterator(topLeft, to, head);
        } else if (toSide == kSideTop) {
            CreateIterator(from, to, head);
        } else {
            CreateIterator(from, topRight, head);
        }
        return;
    }
    if (toSide == kSideTop) {
        CreateIterator(topLeft, to, head);
        return;
    }
    bool whole = false;  // the whole top edge
    switch (fromSide) {
        case kSideRight:
            whole = toSide == kSideRight && from.y - kTolerance > to.y;
            break;
        case kSideBottom:
            whole = toSide == kSideRight || (toSide == kSideBottom && to.x > from.x + kTolerance);
            break;
        default:  // left
            whole = toSide == kSideRight || toSide == kSideBottom || (toSide == kSideLeft && to.y > from.y + kTolerance);
            break;
    }
    if (whole) CreateIterator(topLeft, topRight, head);
}

void KRShadowPolygon::ProjectObstacleDown(KRvisibleObstacle* vo, QLGeoPlane3D* plane, bool head) {
    ProjectObstacle(vo, plane, head, true);
}

void KRShadowPolygon::ProjectObstacleUp(KRvisibleObstacle* vo, QLGeoPlane3D* plane) {
    ProjectObstacle(vo, plane, true, false);
}

void KRShadowPolygon::ProjectObstacle(KRvisibleObstacle* vo, QLGeoPlane3D* plane, bool head, bool downward) {
    std::vector<QLGeoPoint3D>& points = mRing;
    for (KRrelativeBoundary* boundary : vo->mlistRelativeBoundaries) {
        if (!IsBoundaryInsideBox(&boundary->mlistPoints)) continue;
        // Seen upward, a ring's shadow turns the other way round than seen
        // downward, and the gaps are closed one way round the box only: the
        // upward walk takes the ring backward so that its gaps close behind
        // the obstacle and not around the rest of the slice.
        points.assign(boundary->mlistPoints.begin(), boundary->mlistPoints.end());
        if (!downward) std::reverse(points.begin(), points.end());
        QLGeoPoint3D previous = points.back();
        QLGeoPoint2D e(previous.x, previous.y);
        uint8_t h = ProjectPoint(previous, e, true, downward);
        const bool startsAtInfinity = h != kFinite;
        unsigned char open = 0;  // the side of the last exit
        QLGeoPoint2D g;          // the current edge's start, slice coordinates
        if (!startsAtInfinity) g = SliceCoords(e, plane);
        QLGeoPoint2D lastExit, firstEntry;
        unsigned char firstSide = 0;
        for (QLGeoPoint3D& c : points) {
            QLGeoPoint2D f = e;
            const uint8_t k = ProjectPoint(c, f, true, downward);
            if (h == kFinite && k == kFinite) {
                const QLGeoPoint2D to = SliceCoords(f, plane);
                CreateIterator(g, to, head);
                g = to;
            } else if (h == kFinite) {
                // Off to infinity: cut where it leaves the map box.
                const QLGeoVector2D direction = k == kTooFar  ? QLGeoVector2D(f - e)
                                                : k == kBehind ? QLGeoVector2D(e - f)
                                                               : QLGeoVector2D(QLGeoPoint2D(c.x, c.y) - mpointApex);
                QLGeoPoint2D x;
                open = ProjectInfinitePoint(x, e, direction);
                const QLGeoPoint2D exit = SliceCoords(x, plane);
                CreateIterator(g, exit, head);
                g = lastExit = exit;
            } else if (k == kFinite) {
                // Back from infinity.
                const QLGeoVector2D direction =
                    h == kTooFar  ? QLGeoVector2D(e - f)
                    : h == kBehind ? QLGeoVector2D(f - e)
                                   : QLGeoVector2D(QLGeoPoint2D(previous.x, previous.y) - mpointApex);
                QLGeoPoint2D y;
                unsigned char side = ProjectInfinitePoint(y, f, direction);
                QLGeoPoint2D entry = SliceCoords(y, plane);
                if (open != 0) {
                    CreateIteratorAroundBox(g, open, entry, side, head);
                    open = side;
                } else {
                    firstEntry = entry;
                    firstSide = side;
                }
                g = SliceCoords(f, plane);
                CreateIterator(entry, g, head);
            }
            previous = c;
            e = f;
            h = k;
        }
        if (startsAtInfinity) CreateIteratorAroundBox(lastExit, open, firstEntry, firstSide, head);
    }
}
