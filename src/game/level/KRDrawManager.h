// The game's drawing layer over the engine's draw manager, for overlays
// given in map coordinates: it knows the view box, the zoom and the target
// surface, which the element pass sets before it draws. So far the
// translucent polygon that sectors and doors are highlighted with.
#pragma once

#include <cstdint>

#include "game/spatial/KRDrawManagerInterface.h"
#include "geometry/QLGeoBoundingBox2D.h"

class QLDrawManager;
class QLGeoPolygon2DList;

class KRDrawManager : public KRDrawManagerInterface {
public:
    // Empty view box; becomes the running drawing layer.
    explicit KRDrawManager(QLDrawManager* drawManager);
    ~KRDrawManager() override;

    static KRDrawManager* mpDrawManager;

    // Clips the polygon to the view box and, when three points or more
    // remain, fills it on the target surface at the given opacity.
    void DrawAlphaConstantPolygon(const QLGeoPolygon2DList& polygon, unsigned colour, unsigned percent,
                                  bool flag) override;

    QLGeoBoundingBox2D mViewBox;  // the visible map area
    float mfZoom = 1.0f;
    uint32_t mulTargetSurface = 0;
    QLDrawManager* mpQLDrawManager;  // not owned
};
