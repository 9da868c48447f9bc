// The shadows cast on one slice's plane: per visible obstacle an eye pass
// (where the ground is hidden) and a head pass 40 above the plane (where a
// standing character's head is hidden), each over the obstacle's
// boundaries rewritten in heights relative to the pass's reference.
#include <algorithm>
#include <cstdint>

#include "game/spatial/KRSightObstacle.h"
#include "game/viewcone/KRShadowPolygon.h"

namespace {

// Truncation toward zero, kept within 32 bits (NaN gives 0).
int32_t Trunc(float f) {
    if (!(f == f)) return 0;
    return static_cast<int32_t>(std::clamp(f, -2.0e9f, 2.0e9f));
}

}  // namespace

bool KRShadowPolygon::ProjectObstacles(KRprojectionArea* area) {
    mpCurrentArea = area;
    mslSliceMinX = Trunc(area->mBoxScreen.GetMin().x);
    mslSliceMaxX = Trunc(area->mBoxScreen.GetMax().x);
    mslSliceMinY = Trunc(area->mBoxScreen.GetMin().y);
    mslSliceMaxY = Trunc(area->mBoxScreen.GetMax().y);
    if (mfZoom == 0.5f) {
        mslSliceMinX += mslSliceMinX & 1;
        mslSliceMinY += mslSliceMinY & 1;
        mslSliceMaxX -= mslSliceMaxX & 1;
        mslSliceMaxY -= mslSliceMaxY & 1;
        if (mslSliceMaxX < mslSliceMinX || mslSliceMaxY < mslSliceMinY) return false;
    }
    QLGeoPlane3D* plane = nullptr;
    if (area->mpObstacle != nullptr) {
        muwGroundCount = muwHeadCount = 2;
        plane = &area->mpObstacle->mTopPlane;
        mfEyeHeight = mpointEye.z - plane->ComputeZ(mpointEye.x, mpointEye.y);
    } else {
        muwGroundCount = muwHeadCount = 1;
        mfEyeHeight = mpointEye.z;
        // An eye at or below the base ground sees none of it, and there is
        // no plane to cast its upward shadows on.
        if (!(mfEyeHeight > 0.0f)) return false;
    }

    if (mfEyeHeight > 0.0f && plane != nullptr) {
        for (KRvisibleObstacle* vo : mlistVisibleObstacles) {
            KRSightObstacle* obstacle = vo->mpObstacle;
            if (obstacle == area->mpObstacle) continue;  // its own top is this plane
            if (vo->mbEyeAboveBottom) {
                SetRelativeHeightDown(vo, plane);
                ProjectObstacleDown(vo, plane, false);
            }
            mfEyeHeight -= kHeadHeight;
            vo->DeleteRelativeBoundaries();
            if (mfEyeHeight > 0.0f) {
                if (vo->mbEyeAboveBottom && IsUsefulForHeadDown(obstacle, plane)) {
                    SetRelativeHeightDownHead(vo, plane);
                    ProjectObstacleDown(vo, plane, true);
                }
            } else if (vo->mbEyeBelowTopPlusHead && IsUsefulForUp(obstacle, plane)) {
                SetRelativeHeightUp(vo, plane);
                ProjectObstacleUp(vo, plane);
            }
            mfEyeHeight += kHeadHeight;
        }
    } else if (mfEyeHeight > 0.0f) {
        for (KRvisibleObstacle* vo : mlistVisibleObstacles) {
            const QLList<KRobstacleVertex>& vertices = vo->mpObstacle->mlistVertices;
            if (vo->mbEyeAboveBottom) {
                SetRelativeHeightGround(vo);
                ProjectObstacleDown(vo, nullptr, false);
            }
            mfEyeHeight -= kHeadHeight;
            vo->DeleteRelativeBoundaries();
            if (mfEyeHeight > 0.0f) {
                const bool reachesHead = std::any_of(vertices.begin(), vertices.end(),
                                                     [](const KRobstacleVertex& v) { return v.top >= kHeadHeight; });
                if (vo->mbEyeAboveBottom && reachesHead) {
                    SetRelativeHeightGroundHeadDown(vo);
                    ProjectObstacleDown(vo, nullptr, true);
                }
            } else {
                const bool underHead = std::any_of(vertices.begin(), vertices.end(), [](const KRobstacleVertex& v) {
                    return v.bottom <= kHeadHeight;
                });
                if (vo->mbEyeBelowTopPlusHead && underHead) {
                    SetRelativeHeightGroundHeadUp(vo);
                    ProjectObstacleUp(vo, nullptr);
                }
            }
            mfEyeHeight += kHeadHeight;
        }
    } else {
        // The eye at or below a raised plane: only heads above it can be
        // hidden, and its own obstacle hides them too.
        mfEyeHeight -= kHeadHeight;
        for (KRvisibleObstacle* vo : mlistVisibleObstacles)
            if (vo->mbEyeBelowTopPlusHead && IsUsefulForUp(vo->mpObstacle, plane)) {
                SetRelativeHeightUp(vo, plane);
                ProjectObstacleUp(vo, plane);
            }
    }
    return true;
}

bool KRShadowPolygon::IsUsefulForHeadDown(KRSightObstacle* obstacle, QLGeoPlane3D* plane) const {
    for (const KRobstacleVertex& v : obstacle->mlistVertices)
        if (v.top >= plane->ComputeZ(v.x, v.y) + kHeadHeight) return true;
    return false;
}

bool KRShadowPolygon::IsUsefulForUp(KRSightObstacle* obstacle, QLGeoPlane3D* plane) const {
    for (const KRobstacleVertex& v : obstacle->mlistVertices)
        if (v.bottom <= plane->ComputeZ(v.x, v.y) + kHeadHeight) return true;
    return false;
}

void KRShadowPolygon::SetRelativeHeightGround(KRvisibleObstacle* vo) {
    const QLList<KRobstacleVertex>& vertices = vo->mpObstacle->mlistVertices;
    for (QLList<KRboundaryIndex>* boundary : vo->mlistBoundaries) {
        auto* relative = new KRrelativeBoundary;
        for (const KRboundaryIndex& index : *boundary) {
            const KRobstacleVertex& v = vertices[index.muwVertex];
            relative->mlistPoints.InsertLast(QLGeoPoint3D(v.x, v.y, index.mbTop ? v.top : v.bottom));
        }
        vo->mlistRelativeBoundaries.InsertLast(relative);
    }
}

void KRShadowPolygon::SetRelativeHeightGroundHeadDown(KRvisibleObstacle* vo) {
    SetRelativeHeight(vo, nullptr, kHeadHeight, Keep::kAtOrAbove);
}

void KRShadowPolygon::SetRelativeHeightGroundHeadUp(KRvisibleObstacle* vo) {
    SetRelativeHeight(vo, nullptr, kHeadHeight, Keep::kAtOrBelow);
}

void KRShadowPolygon::SetRelativeHeightDown(KRvisibleObstacle* vo, QLGeoPlane3D* plane) {
    SetRelativeHeight(vo, plane, 0.0f, Keep::kAtOrAbove);
}

void KRShadowPolygon::SetRelativeHeightDownHead(KRvisibleObstacle* vo, QLGeoPlane3D* plane) {
    SetRelativeHeight(vo, plane, kHeadHeight, Keep::kAtOrAbove);
}

void KRShadowPolygon::SetRelativeHeightUp(KRvisibleObstacle* vo, QLGeoPlane3D* plane) {
    SetRelativeHeight(vo, plane, kHeadHeight, Keep::kBelow);
}

namespace {

// One corner of a boundary against the reference.
struct CornerAt {
    float x, y;
    float h;      // the corner's own height
    float other;  // the vertex's other height: its top for a bottom corner
    float r;      // the reference under it
    bool top;
    bool kept;
};

// Where the relative heights hP and h (of opposite signs) pass 0.
QLGeoPoint3D Crossing(const CornerAt& p, const CornerAt& c, float hP, float h) {
    const float span = hP - h;
    const float t = span != 0.0f ? hP / span : 0.0f;
    return QLGeoPoint3D(p.x + t * (c.x - p.x), p.y + t * (c.y - p.y), 0.0f);
}

}  // namespace

void KRShadowPolygon::SetRelativeHeight(KRvisibleObstacle* vo, const QLGeoPlane3D* plane, float offset, Keep keep) {
    const QLList<KRobstacleVertex>& vertices = vo->mpObstacle->mlistVertices;
    const bool downward = keep == Keep::kAtOrAbove;
    const auto at = [&](const KRboundaryIndex& index) {
        const KRobstacleVertex& v = vertices[index.muwVertex];
        CornerAt c{v.x, v.y, index.mbTop ? v.top : v.bottom, index.mbTop ? v.bottom : v.top,
                   (plane != nullptr ? plane->ComputeZ(v.x, v.y) : 0.0f) + offset, index.mbTop != 0, false};
        c.kept = keep == Keep::kAtOrAbove ? c.h >= c.r : keep == Keep::kAtOrBelow ? c.h <= c.r : c.h < c.r;
        return c;
    };
    for (QLList<KRboundaryIndex>* boundary : vo->mlistBoundaries) {
        auto* relative = new KRrelativeBoundary;
        QLList<QLGeoPoint3D>& out = relative->mlistPoints;
        vo->mlistRelativeBoundaries.InsertLast(relative);
        if (boundary->IsEmpty()) continue;
        CornerAt p = at((*boundary)[boundary->Count() - 1]);
        for (const KRboundaryIndex& index : *boundary) {
            const CornerAt c = at(index);
            const bool sameKind = p.top == c.top;
            if (c.kept) {
                if (!p.kept && sameKind) out.InsertLast(Crossing(p, c, p.h - p.r, c.h - c.r));
                out.InsertLast(QLGeoPoint3D(c.x, c.y, c.h - c.r));
            } else {
                if (p.kept && sameKind) out.InsertLast(Crossing(p, c, p.h - p.r, c.h - c.r));
                // Where the ring ran along the far edges beyond the
                // reference, it follows the cross-section there instead,
                // from the vertices' other heights.
                if (downward ? !c.top : c.top) {
                    const float o = c.other - c.r, oP = p.other - p.r;
                    const bool reaches = downward ? o >= 0.0f : o <= 0.0f;
                    if (reaches) {
                        if (sameKind && (downward ? oP < 0.0f : oP > 0.0f)) out.InsertLast(Crossing(p, c, oP, o));
                        out.InsertLast(QLGeoPoint3D(c.x, c.y, 0.0f));
                    } else if (sameKind && (downward ? oP > 0.0f : oP < 0.0f)) {
                        out.InsertLast(Crossing(p, c, oP, o));
                    }
                }
            }
            p = c;
        }
    }
}
