// The sight obstacles under the cone: where the eye stands against each,
// and the closed rings of footprint corners whose projections from the eye
// outline its shadow; rings wholly beside the cone's angle are dropped.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/QLListUnique.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/viewcone/KRShadowPolygon.h"
#include "geometry/QLGeoVector3D.h"

KRShadowPolygon::KRvisibleObstacle::~KRvisibleObstacle() {
    for (QLList<KRboundaryIndex>* boundary : mlistBoundaries) delete boundary;
    mlistBoundaries.Destroy();
    DeleteRelativeBoundaries();
}

void KRShadowPolygon::KRvisibleObstacle::DeleteRelativeBoundaries() {
    for (KRrelativeBoundary* boundary : mlistRelativeBoundaries) delete boundary;
    mlistRelativeBoundaries.Destroy();
}

void KRShadowPolygon::GetObstacles() {
    if (mpGrid == nullptr) return;
    QLListUnique<KRSightObstacle*> found;
    mpGrid->GetObstacles(found, 0, mBoxCone, KRsightObstacleSight);
    const QLGeoVector3D eye(mpointEye.x, mpointEye.y, mpointEye.z);
    for (KRSightObstacle* obstacle : found) {
        if (!IsBoxInsideField(obstacle->mBoundingBox)) continue;
        // A flat plane of fewer than three vertices has no walls and no
        // faces to read the eye's side from: it casts no shadow.
        const int n = obstacle->mlistVertices.Count();
        if (n < 3) continue;
        auto* vo = new KRvisibleObstacle;
        vo->mpObstacle = obstacle;
        vo->mbEyeAboveBottom = obstacle->mbOnGround || eye.z > obstacle->mBox3D.minZ ||
                               eye.z > obstacle->mBottomPlane.ComputeZ(eye.x, eye.y);
        vo->mbEyeBelowTopPlusHead = obstacle->mBox3D.maxZ + kHeadHeight > eye.z ||
                                    obstacle->mTopPlane.ComputeZ(eye.x, eye.y) + kHeadHeight > eye.z;

        // The faces' sides from the last two vertices and the first.
        const KRobstacleVertex& a = obstacle->mlistVertices[n - 2];
        const KRobstacleVertex& b = obstacle->mlistVertices[n - 1];
        const KRobstacleVertex& c = obstacle->mlistVertices[0];
        {
            const QLGeoVector3D u = QLGeoVector3D(a.x, a.y, a.top) - QLGeoVector3D(b.x, b.y, b.top);
            const QLGeoVector3D v = QLGeoVector3D(c.x, c.y, c.top) - QLGeoVector3D(b.x, b.y, b.top);
            const QLGeoVector3D normal = v ^ u;
            const QLGeoVector3D e = QLGeoVector3D(b.x, b.y, b.top) - eye;
            vo->mbEyeAboveTop = (e * normal < 0.0f) != (normal.z < 0.0f);
        }
        if (!obstacle->mbOnGround) {
            const QLGeoVector3D u = QLGeoVector3D(a.x, a.y, a.bottom) - QLGeoVector3D(b.x, b.y, b.bottom);
            const QLGeoVector3D v = QLGeoVector3D(c.x, c.y, c.bottom) - QLGeoVector3D(b.x, b.y, b.bottom);
            const QLGeoVector3D normal = u ^ v;
            const QLGeoVector3D e = QLGeoVector3D(b.x, b.y, b.bottom) - eye;
            vo->mbEyeBelowBottom = (e * normal < 0.0f) != (normal.z > 0.0f);
        }
        mlistVisibleObstacles.InsertLast(vo);
    }
}

namespace {

using Index = KRShadowPolygon::KRboundaryIndex;
using Ring = QLList<KRShadowPolygon::KRboundaryIndex>;

Index Corner(int vertex, int n, bool top) {
    return Index{static_cast<uint16_t>(vertex % n), static_cast<uint8_t>(top ? 1 : 0)};
}

// Runs of member edges, edge e (1 .. n, n the closing edge) going from
// vertex e - 1 to vertex e mod n. A run through the closing edge and edge
// 1 becomes one run, kept at the place of its closing part.
std::vector<std::pair<int, int>> Runs(const std::vector<bool>& member, int n) {
    std::vector<std::pair<int, int>> runs;
    for (int e = 1; e <= n; ++e) {
        if (!member[e]) continue;
        if (!runs.empty() && runs.back().second == e - 1)
            runs.back().second = e;
        else
            runs.emplace_back(e, e);
    }
    if (runs.size() > 1 && runs.front().first == 1 && runs.back().second == n) {
        runs.back().second = n + runs.front().second;
        runs.erase(runs.begin());
    }
    return runs;
}

// One ring per run: the first kind's corners backward, then the other
// kind's forward.
void AddRunRings(QLList<Ring*>& boundaries, const std::vector<std::pair<int, int>>& runs, int n, bool topsFirst) {
    for (const auto& [first, last] : runs) {
        auto* ring = new Ring;
        for (int k = last; k >= first - 1; --k) ring->InsertLast(Corner(k, n, topsFirst));
        for (int k = first - 1; k <= last; ++k) ring->InsertLast(Corner(k, n, !topsFirst));
        boundaries.InsertLast(ring);
    }
}

}  // namespace

void KRShadowPolygon::BuildBoundaries() {
    std::vector<float> facing;
    std::vector<bool> member;
    for (KRvisibleObstacle* vo : mlistVisibleObstacles) {
        const QLList<KRobstacleVertex>& vertices = vo->mpObstacle->mlistVertices;
        const int n = vertices.Count();
        if (n < 3) continue;
        // facing[e] of edge e; the closing edge first, as its value starts
        // the walk.
        facing.assign(static_cast<size_t>(n) + 1, 0.0f);
        const auto value = [&](int from, int to) {
            const QLGeoPoint2D p(vertices[from].x, vertices[from].y);
            const QLGeoPoint2D q(vertices[to].x, vertices[to].y);
            return QLGeoVector2D(q - p).Det(q - mpointApex);
        };
        facing[n] = value(n - 1, 0);
        for (int e = 1; e < n; ++e) facing[e] = value(e - 1, e);

        const bool above = vo->mbEyeAboveTop != 0, below = vo->mbEyeBelowBottom != 0;
        if (above != below) {
            // Above: along the bottoms of the walls facing the eye and the
            // tops of the others, turning through the vertical edges where
            // the facing changes. Below: the same mirrored and reversed.
            auto* ring = new Ring;
            const auto put = [&](int vertex, bool top) {
                const Index index = Corner(vertex, n, above ? top : !top);
                if (above)
                    ring->InsertLast(index);
                else
                    ring->InsertFirst(index);
            };
            bool previous = facing[n] > 0.0f;
            for (int e = 1; e <= n; ++e) {
                const bool faces = facing[e] > 0.0f;
                if (faces != previous) put(e - 1, !faces);
                put(e, !faces);
                previous = faces;
            }
            vo->mlistBoundaries.InsertLast(ring);
            continue;
        }
        member.assign(static_cast<size_t>(n) + 1, false);
        if (!above) {
            // Level with the walls: the walls facing the eye.
            for (int e = 1; e <= n; ++e) member[e] = facing[e] > 0.0f;
            AddRunRings(vo->mlistBoundaries, Runs(member, n), n, true);
        } else {
            // Above the top and below the bottom: the walls facing away.
            for (int e = 1; e < n; ++e) member[e] = facing[e] < 0.0f;
            member[n] = facing[n] <= 0.0f;
            AddRunRings(vo->mlistBoundaries, Runs(member, n), n, false);
        }
    }
}

void KRShadowPolygon::ClipBoundaries() {
    for (KRvisibleObstacle* vo : mlistVisibleObstacles) {
        for (int i = 0; i < vo->mlistBoundaries.Count();) {
            QLList<KRboundaryIndex>* boundary = vo->mlistBoundaries[i];
            if (IsBoundaryInsideField(&vo->mpObstacle->mlistVertices, boundary)) {
                ++i;
                continue;
            }
            delete boundary;
            vo->mlistBoundaries.Delete(i);
        }
    }
}

bool KRShadowPolygon::IsBoundaryInsideField(QLList<KRobstacleVertex>* vertices,
                                             QLList<KRboundaryIndex>* boundary) const {
    if (boundary->IsEmpty()) return false;
    bool left = true, right = true;  // every corner so far beyond that edge line
    for (const KRboundaryIndex& index : *boundary) {
        if (index.muwVertex >= vertices->Count()) continue;
        const KRobstacleVertex& vertex = (*vertices)[index.muwVertex];
        const QLGeoVector2D p = QLGeoPoint2D(vertex.x, vertex.y) - mpointApex;
        if (left && mvectorLeftEdge.Det(p) > 0.0f) {
            if (!right) return true;
            left = false;
        }
        if (right && mvectorRightEdge.Det(p) < 0.0f) {
            if (!left) return true;
            right = false;
        }
    }
    return !left && !right;
}
