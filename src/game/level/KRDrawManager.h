// The game's drawing layer over the engine's draw manager, for overlays
// given in map coordinates: it knows the view box, the zoom and the target
// surface, which the element pass sets before it draws. Ellipses and
// circles are plotted into a viewport the caller has locked, so one lock
// serves many shapes.
#pragma once

#include <cstdint>

#include "game/spatial/KRDrawManagerInterface.h"
#include "geometry/QLGeoBoundingBox2D.h"

class QLDrawManager;
class QLDrawViewport;
class QLGeoPoint2D;
class QLGeoPolygon2DList;
class QLGeoSegment2D;

class KRDrawManager : public KRDrawManagerInterface {
public:
    // Empty view box; becomes the running drawing layer.
    explicit KRDrawManager(QLDrawManager* drawManager);
    ~KRDrawManager() override;

    static KRDrawManager* mpDrawManager;

    // Ground ellipse of a map point: horizontal semi-axis the radius,
    // vertical one the ground's projection of it.
    void DrawEllipse(const QLDrawViewport& viewport, const QLGeoPoint2D& centre, unsigned short radius,
                     unsigned short colour);
    void DrawCircle(const QLDrawViewport& viewport, const QLGeoPoint2D& centre, unsigned short radius,
                    unsigned short colour);
    // The four points (c.x +- dx, c.y +- dy) of a centre in viewport pixels;
    // points off the viewport are skipped.
    static void DrawEllipsePoints(const QLDrawViewport& viewport, const QLGeoPoint2D& centre, short dx, short dy,
                                  unsigned short colour);
    // A map segment clipped to the view box, as a line on the target.
    void DrawSegment(const QLGeoSegment2D& segment, unsigned short colour);
    // A 64 x 14 bar at a target point, the fraction filled with the bar
    // colour over the background colour.
    void DisplayGauge(const QLGeoPoint2D& point, float fraction, unsigned short background, unsigned short bar);
    static bool CheckPointForDrawing(short x, short y, unsigned short width, unsigned short height) {
        return x >= 0 && y >= 0 && x < width && y < height;
    }
    // 0xRRGGBB to RGB565.
    static unsigned GetPackedColor(unsigned rgb);

    // Clips the polygon to the view box and, when three points or more
    // remain, fills it on the target surface at the given opacity.
    void DrawAlphaConstantPolygon(const QLGeoPolygon2DList& polygon, unsigned colour, unsigned percent,
                                  bool flag) override;

    // A map point in target pixels.
    QLGeoPoint2D ToTarget(const QLGeoPoint2D& mapPoint) const;

    QLGeoBoundingBox2D mViewBox;  // the visible map area
    float mfZoom = 1.0f;
    uint32_t mulTargetSurface = 0;
    QLDrawManager* mpQLDrawManager;  // not owned
};
