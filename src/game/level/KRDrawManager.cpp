#include "game/level/KRDrawManager.h"

#include <cstdint>

#include "engine/QLDrawManager.h"
#include "engine/QLList.h"
#include "game/level/KREngine.h"
#include "geometry/QLGeoPolygon2DList.h"

namespace {
// A view corner as the unsigned origin the fill takes; a corner left of or
// above the map wraps as a 32-bit integer would.
uint32_t Origin(float coordinate) { return static_cast<uint32_t>(static_cast<int32_t>(coordinate)); }
}  // namespace

KRDrawManager* KRDrawManager::mpDrawManager = nullptr;

KRDrawManager::KRDrawManager(QLDrawManager* drawManager) : mpQLDrawManager(drawManager) { mpDrawManager = this; }

KRDrawManager::~KRDrawManager() {
    if (mpDrawManager == this) mpDrawManager = nullptr;
}

void KRDrawManager::DrawAlphaConstantPolygon(const QLGeoPolygon2DList& polygon, unsigned colour, unsigned percent,
                                             bool) {
    if (mpQLDrawManager == nullptr) return;
    QLGeoPolygon2DList clipped;
    mViewBox.ClipAttached(polygon, clipped);
    const unsigned count = clipped.Size();
    if (count < 3) return;
    QLList<QLGeoPoint2D> points;
    points.InsertLast(clipped.Get(count - 1));
    for (unsigned i = 0; i < count; ++i) points.InsertLast(clipped.Get(i));
    const KREngine* engine = KREngine::mpEngine;
    void* picture = reinterpret_cast<void*>(static_cast<uintptr_t>(engine != nullptr ? engine->mulLevelPictureSurface : 0));
    const uint32_t scale = static_cast<uint32_t>(static_cast<int32_t>(2.0f * mfZoom));
    mpQLDrawManager->FillAlphaConstantPolygon(picture, mulTargetSurface, points, scale, Origin(mViewBox.GetMin().x),
                                              Origin(mViewBox.GetMin().y), colour, percent);
}
