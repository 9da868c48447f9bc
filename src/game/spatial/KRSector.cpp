/*
 * Holds a numbered polygon, loads it from a record and draws it as an outline or an alpha fill.
 * Loading gathers the vertices and the bounding box before the polygon's derived properties are
 * refreshed. Both outline methods send their edges through DrawClipped, which clips in map
 * coordinates and only then converts to surface ones; the fill hands the whole polygon to the
 * shared drawing interface.
 */
#include "game/spatial/KRSector.h"

#include <cmath>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KRDrawManagerInterface.h"
#include "geometry/QLGeoIntersection2D.h"

int16_t gswTotalNumberOfSectors = 0;

KRSector::KRSector() : mswNumber(gswTotalNumberOfSectors++) {}

KRSector::KRSector(uint32_t type) : mulType(type), mswNumber(gswTotalNumberOfSectors++) {}

// A copy counts as a sector of its own: it takes the next number, not the original's.
KRSector::KRSector(const KRSector& other)
    : QLGeoPolygon2DArray(other),
      mulType(other.mulType),
      mbActive(other.mbActive),
      mswNumber(gswTotalNumberOfSectors++),
      mBoundingBox(other.mBoundingBox) {}

// Returns the bytes read, 14 for a triangle: 2 for the count and 4 per vertex. A failure midway
// returns -1 with the earlier vertices already added.
int KRSector::LoadFromFile(QLRecordReader& parent) {
    uint16_t count = 0;
    if (!parent.Read(count) || !parent.CheckCount(count, 4, "polygon vertices")) return -1;
    for (unsigned i = 0; i < count; ++i) {
        int16_t x = 0, y = 0;
        if (!parent.Read(x) || !parent.Read(y)) return -1;
        const QLGeoPoint2D vertex(x, y);
        Add(vertex, i);
        mBoundingBox.Expand(vertex);
    }
    // Both work on the complete polygon, so they follow the loop.
    UpdateSpeciesOfPolygon();
    UpdateOrientationOfPolygon();
    return 2 + 4 * count;
}

int KRSector::LoadFromFile(QLFile& file) {
    QLRecordReader reader(file, "sector " + std::to_string(mswNumber));
    return LoadFromFile(reader);
}

void KRSector::DrawClipped(QLDrawManager* manager, uint32_t surface, const QLGeoSegment2D& segment,
                           const QLGeoBoundingBox2D& clip, const QLGeoBoundingBox2D& view, float zoom, uint16_t colour,
                           float thickness) {
    const QLGeoIntersection2D clipped = clip.Clip(segment);
    if (clipped.GetType() != QLGeoIntersection2D::kSegment) return;
    // The origin is the view's corner, not the clip's, so a tighter clip does not shift the
    // picture. View minimum (100, 50) and zoom 2 put (110, 60) at (20, 20).
    const QLGeoVector2D origin(view.GetMin());
    QLGeoPoint2D from = clipped.GetSegment().p1 - origin;
    QLGeoPoint2D to = clipped.GetSegment().p2 - origin;
    if (zoom != 1.0f) {
        from = from * zoom;
        to = to * zoom;
    }
    if (thickness > 0.0f)
        manager->DrawThickAntiAliasedLine(surface, from, to, thickness, colour);
    else
        manager->DrawLine(surface, from, to, colour);
}

void KRSector::Display(QLDrawManager* manager, uint32_t surface, const QLGeoBoundingBox2D& view, float zoom,
                       uint16_t colour) const {
    const unsigned n = Size();
    if (manager == nullptr || n == 0) return;
    // From the closing edge on, in vertex order.
    for (unsigned i = 0; i < n; ++i) {
        const QLGeoSegment2D edge(Get(i == 0 ? n - 1 : i - 1), Get(i));
        DrawClipped(manager, surface, edge, view, view, zoom, colour, 0.0f);
    }
}

void KRSector::DisplayAntialiased(QLDrawManager* manager, uint32_t surface, const QLGeoBoundingBox2D& view,
                                  float zoom, uint16_t colour) const {
    const unsigned n = Size();
    if (manager == nullptr || n == 0 || !view.IsSomewhere()) return;
    const QLGeoVector2D shift(2.0f, 2.0f);
    // Clipping precedes zooming, so this is in map units: at zoom 2 it is 3, or 6 on the surface,
    // against a half thickness of 2.
    const float margin = zoom + 1.0f;
    const QLGeoPoint2D& low = view.GetMin();
    const QLGeoPoint2D& high = view.GetMax();
    // The thick line must not spill over the view's edge across its run.
    const QLGeoBoundingBox2D raised(low.x, low.y + margin, high.x, high.y);
    const QLGeoBoundingBox2D narrowed(low.x + margin, low.y, high.x - margin, high.y);
    for (unsigned i = 0; i < n; ++i) {
        const QLGeoSegment2D edge(Get(i == 0 ? n - 1 : i - 1) + shift, Get(i) + shift);
        const bool flat = std::fabs(edge.p2.x - edge.p1.x) > std::fabs(edge.p2.y - edge.p1.y);
        DrawClipped(manager, surface, edge, flat ? raised : narrowed, view, zoom, colour, 2.0f * zoom);
    }
}

void KRSector::DisplayAlpha(uint32_t colour, uint32_t alpha, bool flag) const {
    // Fewer than three vertices enclose no area. An inactive sector gets no fill, though the
    // outline methods still draw it.
    if (Size() < 3 || !mbActive) return;
    KRDrawManagerInterface* drawing = KRDrawManagerInterface::mpDrawManagerInterface;
    if (drawing == nullptr) return;
    QLGeoPolygon2DList polygon;
    for (unsigned i = 0; i < Size(); ++i) polygon.AddLast(Get(i));
    drawing->DrawAlphaConstantPolygon(polygon, colour, alpha, flag);
}
