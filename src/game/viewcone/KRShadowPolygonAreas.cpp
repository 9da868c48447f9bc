// The cone's shape and its projection areas: the base ground and every
// raised plane the cone reaches, each with its radius and clipped polygon.
#include <cmath>

#include "engine/QLListUnique.h"
#include "game/level/KRviewParameters.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/viewcone/KRShadowPolygon.h"

namespace {

// The isometric squash of the ground's y.
constexpr float kSquash = 0.57357645f;
// The ground unit of arc between two arc directions.
constexpr float kArcStep = 90.0f;
// Half the side of the square searched for sectors, which is 800 units across before clipping to
// the map.
constexpr float kNightSearch = 400.0f;

// The result is no longer of unit length: (0, 1) becomes (0, 0.574), so scaling by a radius of 400
// reaches about 229 units along y and turns the circle into an ellipse.
QLGeoVector2D Squashed(const QLGeoVector2D& v) { return QLGeoVector2D(v.x, v.y * kSquash); }

// A box from two corners in any order.
QLGeoBoundingBox2D Sorted(const QLGeoBoundingBox2D& box) {
    if (!box.IsSomewhere()) return box;
    const QLGeoPoint2D& a = box.GetMin();
    const QLGeoPoint2D& b = box.GetMax();
    return QLGeoBoundingBox2D(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x), std::fmax(a.y, b.y));
}

QLGeoBoundingBox2D BoxOf(const QLGeoPolygon2DList& polygon) {
    QLGeoBoundingBox2D box;
    for (unsigned i = 0; i < polygon.Size(); ++i) box.Expand(polygon.Get(i));
    return box;
}

}  // namespace

uint16_t KRShadowPolygon::LayerOf(const KRprojectionArea* area) {
    return area->mpObstacle != nullptr ? area->mpObstacle->muwProjectionLayer : 0;
}

void KRShadowPolygon::InitializeDisplay(const QLGeoBoundingBox2D& screenBox, float zoom, KRElementActor* actor,
                                        const QLGeoPoint3D& eye, KRviewParameters& view) {
    // The maximum becomes inclusive: a box from 0 to 640 is kept as 0 to 639.
    mBoxScreen = QLGeoBoundingBox2D(screenBox.GetMin(), screenBox.GetMax() - QLGeoVector2D(1.0f, 1.0f));
    mfZoom = zoom;
    mslOriginX = static_cast<int32_t>(screenBox.GetMin().x);
    mslOriginY = static_cast<int32_t>(screenBox.GetMin().y);
    mpActor = actor;
    mpointEye = eye;
    mpointApex = QLGeoPoint2D(eye.x, eye.y);
    mvectorDirection = view.mViewDirection;
    // A zero vector has no direction to normalize, so the cone then points along positive x.
    if (mvectorDirection.x == 0.0f && mvectorDirection.y == 0.0f)
        mvectorDirection = QLGeoVector2D(1.0f, 0.0f);
    else
        mvectorDirection.Normalize();
    mfViewDistance = static_cast<float>(view.muwMaxRadius);
    const float a = view.mfHalfAngle;
    // The rotation comes before the squash, as the half angle is measured on the unsquashed
    // ground.
    mvectorLeftEdge = Squashed(mvectorDirection.GetRotated(-a));
    mvectorRightEdge = Squashed(mvectorDirection.GetRotated(a));
    mpolygonCone.Delete();
    mBoxCone.Reset();
    // About one arc direction every 90 units of arc; a NaN or huge count
    // is none rather than an endless shape.
    const float arcs = std::floor(2.0f * a / (kArcStep / mfViewDistance));
    // With a half angle of 0.5 and a view distance of 400, 1 / (90 / 400) = 4.44 gives 4 inner
    // directions. They split the angle into 5 steps of 0.2, the two edges being added separately.
    const uint16_t n = arcs >= 1.0f && arcs < 65536.0f ? static_cast<uint16_t>(arcs) : 0;
    // Entry 0 is a position while the later entries are directions still to be scaled by a radius,
    // so loops over the shape start at 1.
    mpolygonCone.AddLast(mpointApex);
    mpolygonCone.AddLast(QLGeoPoint2D(mvectorLeftEdge.x, mvectorLeftEdge.y));
    if (n > 0) {
        const float step = 2.0f * a / static_cast<float>(n + 1);
        for (uint16_t k = 1; k <= n; ++k) {
            const QLGeoVector2D v = Squashed(mvectorDirection.GetRotated(-a + static_cast<float>(k) * step));
            mpolygonCone.AddLast(QLGeoPoint2D(v.x, v.y));
        }
    }
    mpolygonCone.AddLast(QLGeoPoint2D(mvectorRightEdge.x, mvectorRightEdge.y));
    mBoxCone.Expand(mpointApex);
    // The full view distance is the upper limit of what ComputeRadius returns, so the grid
    // searches with this box do not depend on any one plane's radius.
    for (unsigned i = 1; i < mpolygonCone.Size(); ++i)
        mBoxCone.Expand(mpointApex + QLGeoVector2D(mpolygonCone.Get(i)) * mfViewDistance);
}

// Adds the base ground first, then each raised plane that passes the field, screen and radius
// tests. Areas that pass go into mlistAreas, which CleanUp frees; the others are deleted on the
// spot. mBoxAreas grows with each area kept.
void KRShadowPolygon::GetProjectionAreas() {
    mBoxAreas.Reset();
    const QLGeoVector2D origin(mBoxScreen.GetMin());
    if (mBoxScreen.IsIntersecting(mBoxCone)) {
        auto* area = new KRprojectionArea;
        area->mpolygonCone.AddLast(mpointApex);
        const float r = ComputeRadius(area);
        bool keep = r != 0.0f;
        if (keep) {
            // The plane radius stays undimmed, while mfRadius, which shapes the drawn polygon, may
            // be shortened at night.
            area->mfPlaneRadius = r;
            area->mfRadius = mbNight ? ComputeNightRadius(r, area) : r;
            for (unsigned i = 1; i < mpolygonCone.Size(); ++i)
                area->mpolygonCone.AddLast(mpointApex + QLGeoVector2D(mpolygonCone.Get(i)) * area->mfRadius);
            mBoxScreen.ClipAttached(area->mpolygonCone, area->mpolygonClipped);
            keep = area->mpolygonClipped.Size() > 0;
        }
        if (keep) {
            area->mBoxClip = BoxOf(area->mpolygonClipped);
            area->mBoxMap = area->mBoxClip;
            area->mBoxScreen = area->mBoxClip - origin;
            area->mBoxMap.Expand(mpointApex);
            mlistAreas.InsertLast(area);
            mBoxAreas = area->mBoxClip;
        } else {
            delete area;
        }
    }
    if (mpGrid == nullptr) return;
    QLListUnique<KRSightObstacle*> obstacles;
    mpGrid->GetObstacles(obstacles, 0, mBoxCone, KRsightObstacleProjection);
    for (KRSightObstacle* obstacle : obstacles) {
        auto* area = new KRprojectionArea;
        area->mpObstacle = obstacle;
        area->mBoxMap = obstacle->mBoundingBox.Clip(mBoxCone);
        if (!IsBoxInsideField(area->mBoxMap)) {
            delete area;
            continue;
        }
        // The apex joins the box only after the field test, because a box that holds the apex
        // passes that test whatever its obstacle's position.
        area->mBoxMap.Expand(mpointApex);
        area->mBoxClip = mBoxScreen.Clip(Sorted(obstacle->mScreenBox));
        if (!area->mBoxClip.IsSomewhere()) {
            delete area;
            continue;
        }
        const QLGeoPlane3D& plane = obstacle->mTopPlane;
        // Height moves a point up the screen by subtracting z from y. An apex at y 500 over a
        // plane height of 60 lands at y 440.
        area->mpolygonCone.AddLast(QLGeoPoint2D(mpointApex.x, mpointApex.y - plane.ComputeZ(mpointApex.x, mpointApex.y)));
        const float r = ComputeRadius(area);
        if (r == 0.0f) {
            delete area;
            continue;
        }
        area->mfPlaneRadius = r;
        area->mfRadius = mbNight ? ComputeNightRadius(r, area) : r;
        QLGeoBoundingBox2D box(area->mpolygonCone.Get(0));
        for (unsigned i = 1; i < mpolygonCone.Size(); ++i) {
            QLGeoPoint2D p = mpointApex + QLGeoVector2D(mpolygonCone.Get(i)) * area->mfRadius;
            // The height is taken at the unshifted ground point, before y changes.
            p.y -= plane.ComputeZ(p.x, p.y);
            area->mpolygonCone.AddLast(p);
            box.Expand(p);
        }
        // Limits the shifted cone to the part of the plane that is on screen; if nothing is left
        // the clipped polygon stays empty and the area is dropped below.
        box = box.Clip(area->mBoxClip);
        if (box.IsSomewhere()) box.ClipAttached(area->mpolygonCone, area->mpolygonClipped);
        if (area->mpolygonClipped.Size() == 0) {
            delete area;
            continue;
        }
        area->mBoxClip = BoxOf(area->mpolygonClipped);
        area->mBoxScreen = area->mBoxClip - origin;
        mlistAreas.InsertLast(area);
        mBoxAreas.Expand(area->mBoxClip);
    }
    // Ascending layers; equal layers keep the grid's order.
    for (int last = mlistAreas.Count() - 1; last > 0; --last) {
        bool swapped = false;
        // Only a strictly smaller layer moves forward. The base ground has layer 0 and was
        // inserted first, so it stays first when present.
        for (int i = 0; i < last; ++i)
            if (LayerOf(mlistAreas[i + 1]) < LayerOf(mlistAreas[i])) {
                mlistAreas.Swap(i, i + 1);
                swapped = true;
            }
        if (!swapped) break;
    }
}

// The sight sphere around the eye cuts a plane at distance d in a circle of radius sqrt(R * R - d
// * d): a view distance of 500 and d of 300 give 400. Zero means the plane is out of reach, and
// callers drop the area.
float KRShadowPolygon::ComputeRadius(KRprojectionArea* area) const {
    float d = mpointEye.z;
    if (area->mpObstacle != nullptr) {
        const QLGeoPlane3D& plane = area->mpObstacle->mTopPlane;
        const QLGeoVector3D& normal = plane.GetNormal();
        const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        // Projects the offset from a point of the plane onto its normal. Dividing by the normal's
        // length turns this into a distance, and the sign is dropped below.
        d = (mpointEye.x - plane.p0.x) * normal.x + (mpointEye.y - plane.p0.y) * normal.y +
            (mpointEye.z - plane.p0.z) * normal.z;
        if (length > 0.0f) d /= length;
    }
    if (std::fabs(d) >= mfViewDistance) return 0.0f;
    return std::sqrt(mfViewDistance * mfViewDistance - d * d);
}

// Scales the radius by a factor from 0.5 to 1, set by how near the sectors' centres lie to three
// sample points halfway out along the cone.
float KRShadowPolygon::ComputeNightRadius(float radius, KRprojectionArea* area) const {
    const float h = radius * 0.5f;
    QLGeoPoint2D points[3] = {mpointApex + mvectorDirection * h, mpointApex + mvectorLeftEdge * h,
                              mpointApex + mvectorRightEdge * h};
    const QLGeoPlane3D* plane = area->mpObstacle != nullptr ? &area->mpObstacle->mTopPlane : nullptr;
    if (plane != nullptr)
        for (QLGeoPoint2D& p : points) p.y -= plane->ComputeZ(p.x, p.y);
    float f = 0.5f;
    const QLGeoBoundingBox2D search =
        QLGeoBoundingBox2D(points[0].x - kNightSearch, points[0].y - kNightSearch, points[0].x + kNightSearch,
                           points[0].y + kNightSearch)
            .Clip(mBoxMap);
    // With nothing to search, the lowest factor applies.
    if (!search.IsSomewhere() || mpGrid == nullptr) return f * radius;
    QLListUnique<KRSector*> sectors;
    mpGrid->GetSectors(sectors, LayerOf(area), search, KRsectorTypeShadow);
    for (KRSector* sector : sectors) {
        // An empty sector would divide by zero in the averages below.
        if (sector->Size() == 0) continue;
        float sumX = 0.0f, sumY = 0.0f;
        for (unsigned i = 0; i < sector->Size(); ++i) sumX += sector->Get(i).x, sumY += sector->Get(i).y;
        const QLGeoPoint2D centre(sumX / static_cast<float>(sector->Size()), sumY / static_cast<float>(sector->Size()));
        if (mpActor != nullptr) {
            const float z = plane != nullptr ? plane->ComputeZ(centre.x, centre.y) : 0.0f;
            // A sector that cannot be reached from the eye does not count; without an actor this
            // test is left out.
            if (!mpGrid->IsReachable(mpointEye, QLGeoPoint3D(centre.x, centre.y, z), true)) continue;
        }
        for (const QLGeoPoint2D& p : points) {
            const float e = std::hypot(p.x - centre.x, p.y - centre.y);
            // The two ends meet the slope: 1 at a distance of 10, 0.8 at 50 and 0.5 at 110.
            const float w = e < 10.0f ? 1.0f : e > 110.0f ? 0.5f : 1.05f - 0.005f * e;
            // The best single pairing of sector and point wins. Factors are not added up, so the
            // radius never grows beyond its full value.
            if (w > f) f = w;
        }
    }
    return f * radius;
}

// Tests one corner against each edge line, the corner lying farthest toward the cone's inner side.
// If even that one is outside, the whole box is. A true result only means that neither line rules
// the box out; distance from the apex is not considered.
bool KRShadowPolygon::IsBoxInsideField(const QLGeoBoundingBox2D& box) const {
    if (!box.IsSomewhere()) return false;
    const QLGeoPoint2D& lo = box.GetMin();
    const QLGeoPoint2D& hi = box.GetMax();
    const QLGeoVector2D& v = mvectorLeftEdge;
    QLGeoPoint2D c;
    // For an edge pointing toward positive x and y, the determinant grows with the corner's y and
    // falls with its x, hence lo.x and hi.y.
    if (v.x > 0.0f)
        c = v.y > 0.0f ? QLGeoPoint2D(lo.x, hi.y) : QLGeoPoint2D(hi.x, hi.y);
    else
        c = v.y > 0.0f ? QLGeoPoint2D(lo.x, lo.y) : QLGeoPoint2D(hi.x, lo.y);
    if (v.Det(c - mpointApex) < 0.0f) return false;
    const QLGeoVector2D& u = mvectorRightEdge;
    if (u.x > 0.0f)
        c = u.y > 0.0f ? QLGeoPoint2D(hi.x, lo.y) : QLGeoPoint2D(lo.x, lo.y);
    else
        c = u.y > 0.0f ? QLGeoPoint2D(hi.x, hi.y) : QLGeoPoint2D(lo.x, hi.y);
    // The inner side of the right edge has the opposite sign. A corner exactly on either line
    // counts as inside.
    return u.Det(c - mpointApex) <= 0.0f;
}
