#include "game/level/KRDrawManager.h"

#include <cstdint>

#include <cmath>
#include <cstdio>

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

// The ground's projection of a horizontal radius onto the screen.
constexpr float kGroundRatio = 0.573576436351046f;

// Midpoint ellipse of semi-axes a and b, plotted in the four quadrants
// around a centre in viewport pixels.
void PlotEllipse(const QLDrawViewport& viewport, const QLGeoPoint2D& centre, float a, float b, unsigned short colour) {
    const float a2 = a * a;
    const float b2 = b * b;
    int x = 0;
    int y = static_cast<int>(b);
    KRDrawManager::DrawEllipsePoints(viewport, centre, 0, static_cast<short>(y), colour);
    float p = b2 - b * a2 + a2 / 4.0f;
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
    if (y <= 0) return;
    const float fx = static_cast<float>(x) + 0.5f;
    const float fy = static_cast<float>(y - 1);
    p = a2 * fy * fy + b2 * fx * fx - a2 * b2;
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
    if (mpDrawManager == this) mpDrawManager = nullptr;
}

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
            if (!(tx >= 0.0f && ty >= 0.0f && tx < viewport.musWidth && ty < viewport.musHeight)) continue;
            viewport.mpPixels[static_cast<uint32_t>(ty) * (viewport.mulPitch / 2) + static_cast<uint32_t>(tx)] = colour;
        }
    }
}

void KRDrawManager::DrawEllipse(const QLDrawViewport& viewport, const QLGeoPoint2D& centre, unsigned short radius,
                                unsigned short colour) {
    float a = radius;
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
    const QLGeoBoundingBox2D screen(0.0f, 0.0f, (mViewBox.GetMax().x - mViewBox.GetMin().x) * mfZoom,
                                    (mViewBox.GetMax().y - mViewBox.GetMin().y) * mfZoom);
    auto fill = [&](float width, unsigned short colour) {
        const QLGeoBoundingBox2D box = screen.Clip(QLGeoBoundingBox2D(point.x, point.y, point.x + width, point.y + 14.0f));
        if (!box.IsSomewhere() || box.GetMax().x <= box.GetMin().x || box.GetMax().y <= box.GetMin().y) return;
        mpQLDrawManager->Fill(mulTargetSurface, &box, colour, 0);
    };
    fill(64.0f, background);
    fill(64.0f * fraction, bar);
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
