/*
 * Draws map overlays such as ellipses, circles, line segments, gauges and translucent polygons.
 * The view box, zoom and target surface must be set before a call, since each shape is clipped or
 * shifted by them. Ellipses and circles go through ToTarget and are plotted pixel by pixel into a
 * viewport the caller passes in. Segments, gauges and polygons are clipped first and handed to the
 * engine's draw manager, and without one they draw nothing. Polygons are cut into triangles before
 * the fill.
 */
#include "game/level/KRDrawManager.h"

#include <algorithm>
#include <cstdint>

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/QLColor.h"
#include "engine/QLDrawManager.h"
#include "engine/QLDrawViewport.h"
#include "engine/QLList.h"
#include "game/level/KREngine.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoPolygon2DList.h"
#include "geometry/QLGeoSegment2D.h"

namespace {
// A view corner as the unsigned origin the fill takes; a corner left of or
// above the map wraps as a 32-bit integer would.
uint32_t Origin(float coordinate) { return static_cast<uint32_t>(static_cast<int32_t>(coordinate)); }

// Twice the signed area of triangle abc, worked in doubles to keep precision on large map
// coordinates. For (0,0), (1,0), (0,1) it is +1, with the last two swapped -1, and 0 means the
// three lie on one line.
double Cross(const QLGeoPoint2D& a, const QLGeoPoint2D& b, const QLGeoPoint2D& c) {
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

// Holds only for a triangle of positive Cross. Points on an edge count as inside, so an outline
// point touching a candidate ear blocks it.
bool InsideOrOn(const QLGeoPoint2D& p, const QLGeoPoint2D& a, const QLGeoPoint2D& b, const QLGeoPoint2D& c) {
    return Cross(a, b, p) >= 0.0 && Cross(b, c, p) >= 0.0 && Cross(c, a, p) >= 0.0;
}

// The outline cut into triangles (ear clipping) and laid out as one triangle
// strip, each triangle joined to the next by degenerate ones. A strip over
// the outline itself would cover part of the polygon twice, and a
// translucent fill would show the overlap in a second colour.
std::vector<QLGeoPoint2D> TriangleStrip(std::vector<QLGeoPoint2D> outline) {
    std::vector<QLGeoPoint2D> strip;
    // Shoelace sum, twice the signed area, with the same sign convention as Cross.
    double area = 0.0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const QLGeoPoint2D& a = outline[i];
        const QLGeoPoint2D& b = outline[(i + 1) % outline.size()];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    // The ear test takes a positive turn as a convex corner, so an outline running the other way
    // is reversed first.
    if (area < 0.0) std::reverse(outline.begin(), outline.end());
    const auto emit = [&](const QLGeoPoint2D& a, const QLGeoPoint2D& b, const QLGeoPoint2D& c) {
        // Repeating the last point and the new first point makes the joining triangles flat.
        // Triangles 1 2 3 and 4 5 6 become 1 2 3 3 4 4 5 6.
        if (!strip.empty()) {
            strip.push_back(strip.back());
            strip.push_back(a);
        }
        strip.insert(strip.end(), {a, b, c});
    };
    std::vector<QLGeoPoint2D>& ring = outline;
    // Each pass removes one point or leaves the function, so the loop ends. The cut flag stops the
    // scan right after an erase, because n and the indexes no longer fit the ring.
    while (ring.size() > 3) {
        const size_t n = ring.size();
        bool cut = false;
        for (size_t i = 0; i < n && !cut; ++i) {
            const QLGeoPoint2D& a = ring[(i + n - 1) % n];
            const QLGeoPoint2D& b = ring[i];
            const QLGeoPoint2D& c = ring[(i + 1) % n];
            const double turn = Cross(a, b, c);
            bool ear = turn > 0.0;
            // An ear may hold no other outline point; its own three corners are skipped by index.
            for (size_t j = 0; ear && j < n; ++j) {
                if (j == i || j == (i + 1) % n || j == (i + n - 1) % n) continue;
                if (InsideOrOn(ring[j], a, b, c)) ear = false;
            }
            if (ear) emit(a, b, c);
            // A point on a straight run adds nothing: it goes without a triangle.
            if (ear || turn == 0.0) {
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
                cut = true;
            }
        }
        // A crossed outline has no ear left: what remains is filled as a fan.
        if (!cut) {
            for (size_t i = 1; i + 1 < ring.size(); ++i) emit(ring[0], ring[i], ring[i + 1]);
            return strip;
        }
    }
    if (ring.size() == 3) emit(ring[0], ring[1], ring[2]);
    return strip;
}

// The ground's projection of a horizontal radius onto the screen.
constexpr float kGroundRatio = 0.573576436351046f;

// Midpoint ellipse of semi-axes a and b, plotted in the four quadrants
// around a centre in viewport pixels.
void PlotEllipse(const QLDrawViewport& viewport, const QLGeoPoint2D& centre, float a, float b, unsigned short colour) {
    // Squared axes keep the decision values free of divisions by a or b.
    const float a2 = a * a;
    const float b2 = b * b;
    int x = 0;
    int y = static_cast<int>(b);
    KRDrawManager::DrawEllipsePoints(viewport, centre, 0, static_cast<short>(y), colour);
    // p is b2*x*x + a2*y*y - a2*b2 at the midpoint between the next two candidate pixels, here (1,
    // b - 0.5). A negative value puts the midpoint inside the curve, so y is kept. With a = b = 10
    // it starts at 100 - 1000 + 25 = -875.
    float p = b2 - b * a2 + a2 / 4.0f;
    // Runs along the flat part of the curve, where x grows by one each step. Once the curve gets
    // steeper than that, the second loop steps y instead.
    while ((static_cast<float>(y) - 0.5f) * a2 > static_cast<float>(x + 1) * b2) {
        if (p < 0.0f) {
            p += b2 * static_cast<float>(2 * x + 3);
        } else {
            p += b2 * static_cast<float>(2 * x + 3) + a2 * static_cast<float>(2 - 2 * y);
            --y;
        }
        ++x;
        KRDrawManager::DrawEllipsePoints(viewport, centre, static_cast<short>(x), static_cast<short>(y), colour);
    }
    // A vertical axis below 1 starts at y = 0 and has no rows left to walk; the centre pixel is
    // already plotted.
    if (y <= 0) return;
    const float fx = static_cast<float>(x) + 0.5f;
    const float fy = static_cast<float>(y - 1);
    // The same function, now at the midpoint (x + 0.5, y - 1) for the steep part. A negative value
    // here moves x outwards.
    p = a2 * fy * fy + b2 * fx * fx - a2 * b2;
    // One step for each remaining row, so the last points land on the horizontal axis.
    for (int steps = y; steps > 0; --steps) {
        if (p < 0.0f) {
            p += a2 * static_cast<float>(3 - 2 * y) + b2 * static_cast<float>(2 * x + 2);
            ++x;
        } else {
            p += a2 * static_cast<float>(3 - 2 * y);
        }
        --y;
        KRDrawManager::DrawEllipsePoints(viewport, centre, static_cast<short>(x), static_cast<short>(y), colour);
    }
}
}  // namespace

KRDrawManager* KRDrawManager::mpDrawManager = nullptr;

KRDrawManager::KRDrawManager(QLDrawManager* drawManager) : mpQLDrawManager(drawManager) { mpDrawManager = this; }

KRDrawManager::~KRDrawManager() {
    // Destroying an older layer must not unregister a newer one that has taken its place.
    if (mpDrawManager == this) mpDrawManager = nullptr;
}

// With the view box starting at (100, 50) and zoom 2, map point (130, 60) becomes (60, 20).
QLGeoPoint2D KRDrawManager::ToTarget(const QLGeoPoint2D& mapPoint) const {
    QLGeoPoint2D target(mapPoint.x - mViewBox.GetMin().x, mapPoint.y - mViewBox.GetMin().y);
    if (mfZoom != 1.0f) {
        target.x *= mfZoom;
        target.y *= mfZoom;
    }
    return target;
}

void KRDrawManager::DrawEllipsePoints(const QLDrawViewport& viewport, const QLGeoPoint2D& centre, short dx, short dy,
                                      unsigned short colour) {
    if (viewport.mpPixels == nullptr) return;
    const float xs[2] = {centre.x + dx, centre.x - dx};
    const float ys[2] = {centre.y + dy, centre.y - dy};
    for (float y : ys) {
        for (float x : xs) {
            // Tested as floats: a far centre must not overflow the conversion.
            const float tx = std::trunc(x);
            const float ty = std::trunc(y);
            // Written as a negated test so that a coordinate that is not a number is skipped too.
            if (!(tx >= 0.0f && ty >= 0.0f && tx < viewport.musWidth && ty < viewport.musHeight)) continue;
            // The pitch is in bytes and a pixel takes two, hence the halving.
            viewport.mpPixels[static_cast<uint32_t>(ty) * (viewport.mulPitch / 2) + static_cast<uint32_t>(tx)] = colour;
        }
    }
}

void KRDrawManager::DrawEllipse(const QLDrawViewport& viewport, const QLGeoPoint2D& centre, unsigned short radius,
                                unsigned short colour) {
    float a = radius;
    // The zoomed radius is cut to whole pixels before the vertical axis is derived from it: radius
    // 5 at zoom 0.5 gives 2.
    if (mfZoom != 1.0f) a = std::trunc(a * mfZoom);
    PlotEllipse(viewport, ToTarget(centre), a, a * kGroundRatio, colour);
}

void KRDrawManager::DrawCircle(const QLDrawViewport& viewport, const QLGeoPoint2D& centre, unsigned short radius,
                               unsigned short colour) {
    float a = radius;
    if (mfZoom != 1.0f) a = std::trunc(a * mfZoom);
    PlotEllipse(viewport, ToTarget(centre), a, a, colour);
}

void KRDrawManager::DrawSegment(const QLGeoSegment2D& segment, unsigned short colour) {
    if (mpQLDrawManager == nullptr) return;
    // Clipping happens in map units, before the conversion to target pixels. A segment that meets
    // the view box in one point is drawn as a line of no length.
    const QLGeoIntersection2D clipped = mViewBox.Clip(segment);
    if (clipped.GetType() == QLGeoIntersection2D::kSegment) {
        const QLGeoSegment2D& s = clipped.GetSegment();
        mpQLDrawManager->DrawLine(mulTargetSurface, ToTarget(s.p1), ToTarget(s.p2), colour);
    } else if (clipped.GetType() == QLGeoIntersection2D::kPoint) {
        const QLGeoPoint2D p = ToTarget(clipped.GetPoint());
        mpQLDrawManager->DrawLine(mulTargetSurface, p, p, colour);
    }
}

void KRDrawManager::DisplayGauge(const QLGeoPoint2D& point, float fraction, unsigned short background,
                                 unsigned short bar) {
    if (mpQLDrawManager == nullptr) return;
    // The view box's size in target pixels, because the gauge's position is given in those. The
    // bar itself does not grow with the zoom.
    const QLGeoBoundingBox2D screen(0.0f, 0.0f, (mViewBox.GetMax().x - mViewBox.GetMin().x) * mfZoom,
                                    (mViewBox.GetMax().y - mViewBox.GetMin().y) * mfZoom);
    auto fill = [&](float width, unsigned short colour) {
        const QLGeoBoundingBox2D box = screen.Clip(QLGeoBoundingBox2D(point.x, point.y, point.x + width, point.y + 14.0f));
        // A fraction of 0, or a gauge outside the view, leaves no area to fill.
        if (!box.IsSomewhere() || box.GetMax().x <= box.GetMin().x || box.GetMax().y <= box.GetMin().y) return;
        mpQLDrawManager->Fill(mulTargetSurface, &box, colour, 0);
    };
    fill(64.0f, background);
    fill(64.0f * fraction, bar);
    // Adding half a percent rounds to the nearest whole percent: 0.347 prints 35.
    mpQLDrawManager->Print("%d", static_cast<int>((fraction + 0.005f) * 100.0f));
}

unsigned KRDrawManager::GetPackedColor(unsigned rgb) {
    return QLColor::Pack565((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void KRDrawManager::DrawAlphaConstantPolygon(const QLGeoPolygon2DList& polygon, unsigned colour, unsigned percent,
                                             bool) {
    if (mpQLDrawManager == nullptr) return;
    QLGeoPolygon2DList clipped;
    mViewBox.ClipAttached(polygon, clipped);
    const unsigned count = clipped.Size();
    // Fewer than three points enclose no area.
    if (count < 3) return;
    std::vector<QLGeoPoint2D> outline;
    for (unsigned i = 0; i < count; ++i) outline.push_back(clipped.Get(i));
    QLList<QLGeoPoint2D> points;
    // The points stay in map coordinates, unlike those of DrawSegment; the fill gets the view
    // corner and the scale separately.
    for (const QLGeoPoint2D& point : TriangleStrip(std::move(outline))) points.InsertLast(point);
    if (points.Count() < 3) return;
    const KREngine* engine = KREngine::mpEngine;
    void* picture = reinterpret_cast<void*>(static_cast<uintptr_t>(engine != nullptr ? engine->mulLevelPictureSurface : 0));
    // The scale is a whole number of half zoom steps: zoom 0.5 gives 1, zoom 1 gives 2.
    const uint32_t scale = static_cast<uint32_t>(static_cast<int32_t>(2.0f * mfZoom));
    mpQLDrawManager->FillAlphaConstantPolygon(picture, mulTargetSurface, points, scale, Origin(mViewBox.GetMin().x),
                                              Origin(mViewBox.GetMin().y), colour, percent);
}
