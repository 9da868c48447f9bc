/*
 * Works out where a shadow area lies, first as a flat centre and mean radius from its vertices,
 * then as a 3D point using the grid's plane sectors. The planes must therefore be in the grid,
 * with their obstacles attached, before Initialize runs.
 */
#include "game/spatial/KRSectorShadow.h"

#include "engine/QLListUnique.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorPlane.h"
#include "game/spatial/KRSightObstacle.h"

void KRSectorShadow::Initialize() {
    if (KRFastFindGrid::mpFastFindGrid != nullptr) Initialize(*KRFastFindGrid::mpFastFindGrid);
}

void KRSectorShadow::Initialize(const KRFastFindGrid& grid) {
    const unsigned count = Size();
    mCenter = QLGeoPoint2D(0.0f, 0.0f);
    mfMeanRadius = 0.0f;
    if (count > 0) {
        float x = 0.0f, y = 0.0f;
        for (unsigned i = 0; i < count; ++i) {
            x += Get(i).x;
            y += Get(i).y;
        }
        // This is the mean of the vertices, not the centroid of the area. A square with corners
        // (0, 0) and (10, 10) gets centre (5, 5) and mean radius about 7.07.
        mCenter = QLGeoPoint2D(x / static_cast<float>(count), y / static_cast<float>(count));
        float radius = 0.0f;
        for (unsigned i = 0; i < count; ++i) radius += (Get(i) - mCenter).Norm();
        mfMeanRadius = radius / static_cast<float>(count);
    }
    // Ground height is the default; it stands when the centre is off the grid, the layer is too
    // high or no plane covers the centre.
    mPosition3D = QLGeoVector3D(mCenter.x, mCenter.y, 0.0f);
    int32_t column = 0, row = 0;
    if (!grid.BlockOfPoint(mCenter, column, row) || muwLayer > grid.muwNumberOfLayers) return;
    QLListUnique<KRSector*> planes;
    grid.GetSectors(planes, grid.BlockNumber(muwLayer, column, row), KRsectorTypePlane);
    for (KRSector* sector : planes) {
        const auto* plane = dynamic_cast<const KRSectorPlane*>(sector);
        if (plane == nullptr || plane->mpObstacle == nullptr || !plane->IsInside_p(mCenter)) continue;
        // The point of the top face whose screen position is the centre.
        const QLGeoPlane3D& top = plane->mpObstacle->mTopPlane;
        // Screen y is map y minus height, so map y is the centre's y + z. Putting that into z = za
        // * x + zb * y + zc and solving for z gives this quotient. With za 0, zb 0.5, zc 10 and
        // centre y 100, z is 60 / 0.5 = 120 and map y is 220.
        const float z = (top.za * mCenter.x + top.zb * mCenter.y + top.zc) / (1.0f - top.zb);
        mPosition3D = QLGeoVector3D(mCenter.x, mCenter.y + z, z);
        // The first plane that contains the centre decides; later ones are not compared for
        // height.
        return;
    }
}
