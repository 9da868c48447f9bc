// One slice's preparation: its rectangle and start counts, the edge
// iterators of the cone's outline, of the planes and of the weight ramp,
// and the events that take them up and drop them column by column.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/QLListUnique.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorPlane.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/viewcone/KRShadowPolygon.h"

namespace {

// Truncation toward zero, kept within 32 bits (NaN gives 0).
int32_t Trunc(float f) {
    if (!(f == f)) return 0;
    // A float outside the int32_t range has no defined conversion, so the clamp has to come before
    // the cast. Truncation puts both -0.7 and 0.7 in column 0.
    return static_cast<int32_t>(std::clamp(f, -2.0e9f, 2.0e9f));
}

// Pins 16.16 values that leave 32 bits at the end of the range. Wrapping would flip their sign and
// move an edge to the opposite side of the slice.
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// 16.16 change per column.
int32_t Slope(int32_t y0, int32_t y1, int32_t x0, int32_t x1) {
    // The columns must differ, which the callers check before they make an iterator. From row 10
    // to row 20 over 4 columns this gives 10 * 65536 / 4 = 163840, or 2.5 rows per column.
    return Saturate((static_cast<int64_t>(y1) - y0) * 65536 / (static_cast<int64_t>(x1) - x0));
}

// Rows, in slice coordinates, at which CreateIteratorCut cuts an edge too steep for 16.16.
constexpr float kCutTop = 0.0f;
constexpr float kCutBottom = 1000.0f;

}  // namespace

// The lists and the two alpha pointers refer to iterators and events taken from the pools, so all
// of them are reset together with the pools. A pointer kept past this call would refer to a slot
// that the next slice can reuse.
void KRShadowPolygon::CleanUpSlice() {
    for (KRvisibleObstacle* vo : mlistVisibleObstacles) vo->DeleteRelativeBoundaries();
    mpIteratorPool->FreeAll();
    mpEventPool->FreeAll();
    mlistIterators.Destroy();
    mlistActiveIterators.Destroy();
    mlistEvents.Destroy();
    mpAlphaTop = mpAlphaBottom = nullptr;
}

// Runs after ProjectObstacles, which sets the slice's bounds, the eye height and the start counts.
// The edges made here test those bounds and go on changing those counts.
bool KRShadowPolygon::PrepareSlice(KRprojectionArea* area) {
    // An eye at or below the base ground has no plane to look down on.
    if (area->mpObstacle == nullptr && !(mfEyeHeight > 0.0f)) return false;
    const QLGeoVector2D origin(mBoxScreen.GetMin());
    const QLGeoPolygon2DList& clipped = area->mpolygonClipped;
    const unsigned count = clipped.Size();
    // Each edge runs from the previous vertex to this one, with the last vertex before the first,
    // so the ring is closed. Subtracting the origin gives the same slice coordinates as the
    // projected shadows have.
    for (unsigned i = 0; i < count; ++i)
        CreateLimitIterator(clipped.Get(i == 0 ? count - 1 : i - 1) - origin, clipped.Get(i) - origin);

    QLListUnique<KRSector*> planes;
    if (mpGrid != nullptr) mpGrid->GetSectors(planes, 0, area->mBoxClip, KRsectorTypePlane);
    // Outlines other planes in the head count only; the ground count is left as it is.
    const auto outline = [&](const KRSector* sector) {
        const unsigned n = sector->Size();
        for (unsigned i = 0; i < n; ++i)
            CreateIterator(sector->Get(i == 0 ? n - 1 : i - 1) - origin, sector->Get(i) - origin, true);
    };
    if (area->mpObstacle != nullptr) {
        const KRSectorPlane* own = area->mpObstacle->mpSectorPlane;
        if (own != nullptr && own->Size() > 0) {
            // The plane's own outline, walked backward.
            const unsigned n = own->Size();
            // For four vertices the edges are 0 to 3, 3 to 2, 2 to 1 and 1 to 0. Walking backward
            // swaps the adding and removing edges, so this outline changes the counts the opposite
            // way to those drawn by the lambda above.
            for (unsigned k = 0; k < n; ++k) {
                const QLGeoPoint2D from = own->Get(k == 0 ? 0 : n - k) - origin;
                const QLGeoPoint2D to = own->Get(n - 1 - k) - origin;
                CreateIterator(from, to, true);
                // With the eye at or below the plane only head shadows are projected, so the
                // ground count gets no outline either.
                if (mfEyeHeight > 0.0f) CreateIterator(from, to, false);
            }
        }
        const uint16_t layer = LayerOf(area);
        // The test for zero layers keeps the unsigned subtraction from wrapping.
        const uint16_t top = mpGrid != nullptr && mpGrid->muwNumberOfLayers > 0 ? mpGrid->muwNumberOfLayers - 1 : 0;
        for (KRSector* sector : planes) {
            if (sector == own) continue;
            const auto* plane = dynamic_cast<const KRSectorPlane*>(sector);
            if (plane == nullptr || plane->mpObstacle == nullptr) continue;
            const uint16_t other = plane->mpObstacle->muwProjectionLayer;
            // Planes on lower layers and on the last layer are left out. With 5 layers and a slice
            // on layer 2, the planes of layers 2 and 3 are outlined.
            if (other >= layer && other != top) outline(sector);
        }
    } else {
        for (KRSector* sector : planes) outline(sector);
    }

    // The weight: e at the apex falling to the arc's along both edges.
    int e = muwApexWeight;
    // A plane radius shorter than the view distance lowers the apex weight in proportion, but not
    // below the arc's. An apex weight of 200 with half the view distance gives 100, if kArcWeight
    // is no larger.
    if (area->mfPlaneRadius < mfViewDistance)
        e = std::max(static_cast<int>(kArcWeight),
                     static_cast<int>(Trunc(area->mfPlaneRadius * muwApexWeight / mfViewDistance)));
    const QLGeoPolygon2DList& cone = area->mpolygonCone;
    const unsigned n = cone.Size();
    // Vertex 0 is the apex: edge 0 arrives there and edge 1 leaves it, so these two carry the
    // ramp. The remaining edges form the arc and keep a constant weight.
    for (unsigned k = 0; k < n; ++k) {
        const QLGeoPoint2D p = cone.Get(k == 0 ? n - 1 : k - 1) - origin;
        const QLGeoPoint2D v = cone.Get(k) - origin;
        if (k == 0)
            CreateAlphaIterator(p, kArcWeight, v, e);
        else if (k == 1)
            CreateAlphaIterator(p, e, v, kArcWeight);
        else
            CreateAlphaIterator(p, kArcWeight, v, kArcWeight);
    }
    // Edges that start at or before the first column were appended in order of creation.
    // AddToActiveIterators finds its place by scanning an ordered list, so the sort has to come
    // before any insertion.
    SortActiveIterators();
    return true;
}

// The ends must already be ordered left to right and fall in different columns, or Slope would
// divide by zero. The slot is reset first, and the caller still has to set the current row and the
// flags.
KRShadowPolygon::KRdrawIterator* KRShadowPolygon::NewIterator(const QLGeoPoint2D& left, const QLGeoPoint2D& right) {
    KRdrawIterator* it = mpIteratorPool->AllocMem();
    *it = KRdrawIterator{};
    it->mslX0 = Trunc(left.x);
    it->mslY0 = Trunc(left.y);
    it->mslX1 = Trunc(right.x);
    it->mslY1 = Trunc(right.y);
    it->mslSlope = Slope(it->mslY0, it->mslY1, it->mslX0, it->mslX1);
    mlistIterators.InsertLast(it);
    return it;
}

void KRShadowPolygon::NewEvent(uint32_t category, uint32_t kind, KRdrawIterator* iterator, int32_t column,
                               bool head) {
    KRdrawEvent* event = mpEventPool->AllocMem();
    *event = KRdrawEvent{};
    // The flag serves count events, which have no iterator. Active events pass false because their
    // iterator carries its own mbHead.
    event->mbHead = head ? 1 : 0;
    event->mulCategory = category;
    event->mulKind = kind;
    event->mpIterator = iterator;
    event->mslColumn = column;
    AddEvent(event);
}

// The decrement flag is the reverse of the one in CreateIteratorCut: here an edge running left to
// right decrements. An edge within a single column covers no width and is dropped.
void KRShadowPolygon::CreateLimitIterator(const QLGeoPoint2D& from, const QLGeoPoint2D& to) {
    const bool fromLeft = from.x <= to.x;
    const QLGeoPoint2D& left = fromLeft ? from : to;
    const QLGeoPoint2D& right = fromLeft ? to : from;
    if (Trunc(left.x) == Trunc(right.x)) return;
    KRdrawIterator* it = NewIterator(left, right);
    it->mbDecrement = fromLeft ? 1 : 0;
    it->mbLimit = 1;
    it->mbHead = 1;
    if (it->mslX0 <= mslSliceMinX) {
        // Advances the row to the slice's first column. From row 10 at column -4 with slope
        // 163840, column 0 gets 655360 + 4 * 163840 = 1310720, which is row 20.
        it->mslY = Saturate(static_cast<int64_t>(it->mslY0) * 65536 +
                            static_cast<int64_t>(mslSliceMinX - it->mslX0) * it->mslSlope);
        mlistActiveIterators.InsertLast(it);
    } else {
        it->mslY = Saturate(static_cast<int64_t>(it->mslY0) * 65536);
        NewEvent(KRdrawEvent::kActive, KRdrawEvent::kAdd, it, it->mslX0, false);
    }
    // The removal falls on the right end's own column, where an adjoining edge begins. An edge
    // that runs past the last column needs no removal and stays active to the end.
    if (it->mslX1 <= mslSliceMaxX) NewEvent(KRdrawEvent::kActive, KRdrawEvent::kRemove, it, it->mslX1, false);
}

void KRShadowPolygon::CreateIterator(const QLGeoPoint2D& from, const QLGeoPoint2D& to, bool head) {
    CreateIteratorCut(from, to, head, 0);
}

void KRShadowPolygon::CreateIteratorCut(const QLGeoPoint2D& from, const QLGeoPoint2D& to, bool head, int depth) {
    const bool fromLeft = from.x <= to.x;
    const QLGeoPoint2D& left = fromLeft ? from : to;
    const QLGeoPoint2D& right = fromLeft ? to : from;
    const int32_t x0 = Trunc(left.x), x1 = Trunc(right.x);
    // Edges beside the slice or within one column cannot change its counts; the next test drops
    // those wholly below the last row.
    if (x0 > mslSliceMaxX || x0 == x1 || x1 < mslSliceMinX) return;
    const int32_t yL = Trunc(left.y), yR = Trunc(right.y);
    if (yL > mslSliceMaxY && yR > mslSliceMaxY) return;
    if (yL <= mslSliceMinY && yR <= mslSliceMinY) {
        // Above the top row: only the top count of its columns changes.
        const uint32_t kind = fromLeft ? KRdrawEvent::kAdd : KRdrawEvent::kRemove;
        const uint32_t back = fromLeft ? KRdrawEvent::kRemove : KRdrawEvent::kAdd;
        if (x0 > mslSliceMinX) {
            NewEvent(KRdrawEvent::kCount, kind, nullptr, x0, head);
        } else {
            uint16_t& counter = head ? muwHeadCount : muwGroundCount;
            // The edge already spans the first column, so the start count itself changes. For
            // columns 0 to 99, an edge from -5 to 30 raises the count at once, and the event at
            // column 30 lowers it again.
            counter = static_cast<uint16_t>(fromLeft ? counter + 1 : counter - 1);
        }
        if (x1 <= mslSliceMaxX) NewEvent(KRdrawEvent::kCount, back, nullptr, x1, head);
        return;
    }
    if (std::abs(static_cast<int64_t>(yR) - yL) >= 32768) {
        // Too steep for 16.16: cut where it crosses the slice's rows.
        if (depth > 4) return;
        // The ends are at least 32768 rows apart here, so the divisor is not zero. From (0,
        // -50000) to (100, 50000), row 0 is crossed at x = 50 and row 1000 at x = 51.
        const auto xAt = [&](float row) { return from.x + (to.x - from.x) * (row - from.y) / (to.y - from.y); };
        if (from.y < kCutTop) {
            const float xc = xAt(kCutTop);
            // The part above the cut is flattened onto row 0 instead of dropped, because it still
            // counts for the columns below it.
            CreateIteratorCut(QLGeoPoint2D(from.x, kCutTop), QLGeoPoint2D(xc, kCutTop), head, depth + 1);
            CreateIteratorCut(QLGeoPoint2D(xc, kCutTop), to, head, depth + 1);
        } else if (from.y > kCutBottom) {
            // The part below the cut is dropped, like any edge wholly below the slice.
            CreateIteratorCut(QLGeoPoint2D(xAt(kCutBottom), kCutBottom), to, head, depth + 1);
        } else if (to.y < kCutTop) {
            const float xc = xAt(kCutTop);
            CreateIteratorCut(from, QLGeoPoint2D(xc, kCutTop), head, depth + 1);
            CreateIteratorCut(QLGeoPoint2D(xc, kCutTop), QLGeoPoint2D(to.x, kCutTop), head, depth + 1);
        } else if (to.y > kCutBottom) {
            CreateIteratorCut(from, QLGeoPoint2D(xAt(kCutBottom), kCutBottom), head, depth + 1);
        }
        return;
    }
    KRdrawIterator* it = NewIterator(left, right);
    // Left to right increments, in agreement with the kAdd that opens a count event for an edge
    // above the top row.
    it->mbDecrement = fromLeft ? 0 : 1;
    it->mbLimit = 0;
    it->mbHead = head ? 1 : 0;
    if (x0 <= mslSliceMinX) {
        it->mslY = Saturate(static_cast<int64_t>(it->mslY0) * 65536 + static_cast<int64_t>(mslSliceMinX - x0) * it->mslSlope);
        mlistActiveIterators.InsertLast(it);
    } else {
        it->mslY = it->mslY0 * 65536;
        NewEvent(KRdrawEvent::kActive, KRdrawEvent::kAdd, it, x0, false);
    }
    if (x1 <= mslSliceMaxX) NewEvent(KRdrawEvent::kActive, KRdrawEvent::kRemove, it, x1, false);
}

// Weight edges stay out of the active list: one running left to right goes to mpAlphaTop, the
// other to mpAlphaBottom. They get no removal event.
void KRShadowPolygon::CreateAlphaIterator(const QLGeoPoint2D& from, int fromWeight, const QLGeoPoint2D& to,
                                          int toWeight) {
    const bool fromLeft = from.x <= to.x;
    const QLGeoPoint2D& left = fromLeft ? from : to;
    const QLGeoPoint2D& right = fromLeft ? to : from;
    const int wL = fromLeft ? fromWeight : toWeight;
    const int wR = fromLeft ? toWeight : fromWeight;
    const int32_t x0 = Trunc(left.x), x1 = Trunc(right.x);
    if (x0 == x1 || x0 > mslSliceMaxX || x1 <= mslSliceMinX) return;
    KRdrawIterator* it = NewIterator(left, right);
    it->mbDecrement = fromLeft ? 1 : 0;
    it->mbLimit = 0;
    it->mslAlpha = wL * 65536;
    // From weight 200 to 50 over 100 columns the step is -150 * 65536 / 100 = -98304, or -1.5 per
    // column.
    it->mslAlphaStep = static_cast<int32_t>(static_cast<int64_t>(wR - wL) * 65536 / (static_cast<int64_t>(x1) - x0));
    if (x0 <= mslSliceMinX) {
        const int64_t steps = static_cast<int64_t>(mslSliceMinX) - x0;
        it->mslY = Saturate(static_cast<int64_t>(it->mslY0) * 65536 + steps * it->mslSlope);
        // An edge that began 20 columns before the slice starts at 200 - 30 = 170 in that example.
        it->mslAlpha = Saturate(it->mslAlpha + steps * it->mslAlphaStep);
        (fromLeft ? mpAlphaTop : mpAlphaBottom) = it;
    } else {
        it->mslY = Saturate(static_cast<int64_t>(it->mslY0) * 65536);
        // The kind tells the edge's direction here: kAdd for left to right, kRemove for right to
        // left.
        NewEvent(KRdrawEvent::kAlpha, fromLeft ? KRdrawEvent::kAdd : KRdrawEvent::kRemove, it, x0, false);
    }
}

namespace {
// The active list's order: by row; at one row ground edges before head
// edges, then the smaller slope first.
bool Before(const KRShadowPolygon::KRdrawIterator* a, const KRShadowPolygon::KRdrawIterator* b) {
    if (a->mslY != b->mslY) return a->mslY < b->mslY;
    if (a->mbHead != b->mbHead) return a->mbHead == 0;
    // Full ties compare false both ways, so equal neighbours are not swapped and the sorting loop
    // can end.
    return a->mslSlope < b->mslSlope;
}
}  // namespace

void KRShadowPolygon::SortActiveIterators() {
    const int n = mlistActiveIterators.Count();
    if (n < 2) return;
    // Neighbour swaps: the list is nearly sorted from one column to the next.
    for (bool swapped = true; swapped;) {
        swapped = false;
        auto it = mlistActiveIterators.begin();
        auto next = it;
        ++next;
        for (; next != mlistActiveIterators.end(); ++it, ++next)
            if (Before(*next, *it)) {
                // Only the pointers trade places. The iterators stay where they are, so events
                // that refer to them remain valid.
                std::swap(*it, *next);
                swapped = true;
            }
    }
}

// An iterator equal in row and slope to one already listed goes after it.
void KRShadowPolygon::AddToActiveIterators(KRdrawIterator* iterator) {
    int index = 0;
    for (KRdrawIterator* other : mlistActiveIterators) {
        if (other->mslY > iterator->mslY || (other->mslY == iterator->mslY && other->mslSlope > iterator->mslSlope))
            break;
        ++index;
    }
    mlistActiveIterators.Insert(iterator, index);
}

void KRShadowPolygon::RemoveFromActiveIterators(KRdrawIterator* iterator) {
    const int index = mlistActiveIterators.Find(iterator);
    // An iterator that is not in the list is ignored.
    if (index >= 0) mlistActiveIterators.Delete(index);
}

// Keeps the events in ascending column order. Adding column 12 to 5, 10, 20 probes 10, then 20,
// and inserts at index 2, giving 5, 10, 12, 20.
void KRShadowPolygon::AddEvent(KRdrawEvent* event) {
    const int count = mlistEvents.Count();
    if (count == 0) {
        mlistEvents.InsertLast(event);
        return;
    }
    // Bisection; a new event goes before one of the same column.
    int lo = 0, hi = count - 1;
    int probe = count / 2;
    for (;;) {
        const int32_t column = mlistEvents[probe]->mslColumn;
        if (column == event->mslColumn) {
            mlistEvents.Insert(event, probe);
            return;
        }
        const bool greater = event->mslColumn > column;
        if (greater)
            lo = probe + 1;
        else
            hi = probe - 1;
        if (lo > hi) {
            // The search has closed on a gap beside the last probe, and the last comparison tells
            // which side of it the event belongs on.
            mlistEvents.Insert(event, greater ? probe + 1 : probe);
            return;
        }
        // Rounding up keeps the probe between lo and hi, as the starting count / 2 does.
        probe = (lo + hi + 1) / 2;
    }
}
