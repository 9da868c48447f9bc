// The path finder's reach tests: the motion area's boundary, a body's box
// at a point, and the swept box of a body moving along a segment.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRPathFinder.h"

namespace {

float Det(const QLGeoVector2D& a, const QLGeoVector2D& b) { return a.x * b.y - a.y * b.x; }

// The block column or row of a map coordinate, bounded so that no
// conversion overflows (the callers clamp to the grid).
int BlockOf(float v) { return static_cast<int>(std::floor(std::clamp(v / 64.0f, -2.0f, 70000.0f))); }

}  // namespace

bool KRPathFinder::IsReachableFast(const QLGeoPoint2D& a, const QLGeoPoint2D& b) {
    if (mlpCurrentMotionArea == nullptr) return true;
    const QLGeoSegment2D segment(a, b);
    for (const QLGeoSegment2D& boundary : mlpCurrentMotionArea->marraySegments)
        if (segment.IsIntersecting(boundary)) return false;
    return true;
}

bool KRPathFinder::ObjectPositionAutorized(const QLGeoPoint2D& point) {
    const KRFastFindGrid* grid = mlpFastFindGrid;
    if (grid == nullptr) return false;
    const float sx = mCurrentHalfDiagonal.x - 1.0f, sy = mCurrentHalfDiagonal.y - 1.0f;
    const QLGeoBoundingBox2D box(point.x - sx, point.y - sy, point.x + sx, point.y + sy);
    const float minX = box.GetMin().x, minY = box.GetMin().y;
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(box.GetMax().x) ||
        !std::isfinite(box.GetMax().y))
        return false;
    if (minX < 0.0f || minY < 0.0f || static_cast<int16_t>(static_cast<int32_t>(minX)) < 0 ||
        static_cast<int16_t>(static_cast<int32_t>(minY)) < 0)
        return false;
    if (box.GetMax().x / 64.0f >= grid->muwWidthInBlocks || box.GetMax().y / 64.0f >= grid->muwHeightInBlocks)
        return false;
    const int x1 = static_cast<int>(minX / 64.0f), y1 = static_cast<int>(minY / 64.0f);
    const int x2 = static_cast<int>(box.GetMax().x / 64.0f), y2 = static_cast<int>(box.GetMax().y / 64.0f);
    std::vector<const KRLine*> seen;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            const KRgridBlock* block = grid->GetBlock(grid->BlockNumber(muwCurrentLayer, x, y));
            if (block == nullptr) continue;
            for (uint16_t i = 0; i < block->mLines.muwCount; ++i) {
                const KRLine* line = block->mLines.mpItems[i];
                if ((line->mulType & kLineMotion) == 0 || !line->mbActive) continue;
                if (std::find(seen.begin(), seen.end(), line) != seen.end()) continue;
                seen.push_back(line);
                if (box.IsIntersecting(static_cast<const QLGeoSegment2D&>(*line))) return false;
            }
        }
    }
    return true;
}

KRPathFinder::CorridorSides KRPathFinder::CorridorSidesOf(const QLGeoPoint2D& a, const QLGeoPoint2D& b) {
    const QLGeoVector2D v = b - a;
    const float hx = mCurrentHalfDiagonal.x;
    const float sx = hx - 1.0f, sy = mCurrentHalfDiagonal.y - 1.0f;
    QLGeoSegment2D F, L;
    if (v.x > 0 && v.y > 0) {
        F = QLGeoSegment2D({a.x + sx, a.y - sy}, {b.x + sx, b.y - sy});
        L = QLGeoSegment2D({b.x - sx, b.y + sy}, {a.x - sx, a.y + sy});
    } else if (v.x > 0 && v.y < 0) {
        F = QLGeoSegment2D({a.x - sx, a.y - sy}, {b.x - sx, b.y - sy});
        L = QLGeoSegment2D({b.x + sx, b.y + sy}, {a.x + sx, a.y + sy});
    } else if (v.x > 0) {
        F = QLGeoSegment2D({a.x - hx, a.y - sy}, {b.x + hx - 2.0f, b.y - sy});
        L = QLGeoSegment2D({b.x + hx - 2.0f, b.y + sy}, {a.x - hx, a.y + sy});
    } else if (v.y > 0) {
        F = QLGeoSegment2D({a.x + sx, a.y - sy}, {b.x + sx, b.y + sy});
        L = QLGeoSegment2D({b.x - sx, b.y + sy}, {a.x - sx, a.y - sy});
    } else {
        F = QLGeoSegment2D({a.x - sx, a.y + sy}, {b.x - sx, b.y - sy});
        L = QLGeoSegment2D({b.x + sx, b.y - sy}, {a.x + sx, a.y + sy});
    }
    return {F, L};
}

// The swept region is the quadrilateral between the sides F and L. A block
// counts when its square (closed, mvGridsetDiagonal wide) touches F or L
// and lies in the region's bounds; a line of such a block blocks when it
// crosses F or L or when its first end lies strictly inside the region.
// The blocks are visited along F, then those along L that F did not touch,
// each from the caller's first point, so a blocking line near it answers at
// once.
bool KRPathFinder::IsReachableGrid(QLGeoPoint2D a, QLGeoPoint2D b) {
    QLGeoVector2D v = b - a;
    // The region is built from its left end; the walk still starts at the
    // caller's first point, where a goal inside an obstacle is refused.
    const bool swapped = v.x < 0;
    if (swapped) {
        std::swap(a, b);
        v = -v;
    }
    if (v.x == 0 && v.y == 0) return true;
    const KRFastFindGrid* grid = mlpFastFindGrid;
    if (grid == nullptr) return false;
    const CorridorSides sides = CorridorSidesOf(a, b);
    const QLGeoSegment2D &F = sides.F, &L = sides.L;
    // The swept region's bounds: the table's corners are extremes of the
    // four side ends.
    float minX = F.p1.x, minY = F.p1.y, maxX = F.p1.x, maxY = F.p1.y;
    for (const QLGeoPoint2D& p : {F.p2, L.p1, L.p2}) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY)) return false;
    // The scan is confined to the grid.
    const int width = grid->muwWidthInBlocks, height = grid->muwHeightInBlocks;
    const int x1 = std::max(0, BlockOf(std::max(minX, 0.0f)));
    const int y1 = std::max(0, BlockOf(std::max(minY, 0.0f)));
    const int x2 = std::min(width - 1, BlockOf(std::min(maxX, 65535.0f * 64.0f)));
    const int y2 = std::min(height - 1, BlockOf(std::min(maxY, 65535.0f * 64.0f)));
    if (x1 > x2 || y1 > y2) return true;

    const QLGeoVector2D& diagonal = KRFastFindGrid::mvGridsetDiagonal;
    auto square = [&](int x, int y) {
        return QLGeoBoundingBox2D(64.0f * x, 64.0f * y, 64.0f * x + diagonal.x, 64.0f * y + diagonal.y);
    };
    const QLGeoVector2D fv = F.p2 - F.p1, lv = L.p2 - L.p1, ends[2] = {L.p1 - F.p2, F.p1 - L.p2};
    auto blocks = [&](int x, int y) {
        const KRgridBlock* block = grid->GetBlock(grid->BlockNumber(muwCurrentLayer, x, y));
        if (block == nullptr) return false;
        for (uint16_t i = 0; i < block->mLines.muwCount; ++i) {
            const KRLine* line = block->mLines.mpItems[i];
            if ((line->mulType & kLineMotion) == 0 || !line->mbActive) continue;
            const QLGeoSegment2D& segment = *line;
            if (segment.IsIntersecting(F) || segment.IsIntersecting(L)) return true;
            const QLGeoPoint2D& p = line->p1;
            if (Det(fv, p - F.p1) > 0 && Det(lv, p - L.p1) > 0 && Det(ends[0], p - F.p2) > 0 &&
                Det(ends[1], p - L.p2) > 0)
                return true;
        }
        return false;
    };
    // Every block whose square a side touches lies in a row the side
    // reaches, within one column of the side's span in that row's band.
    for (const QLGeoSegment2D* side : {&F, &L}) {
        const QLGeoVector2D d = side->p2 - side->p1;
        int step = d.y < 0 ? -1 : 1;
        int first = BlockOf(side->p1.y) - step, last = BlockOf(side->p2.y) + step;
        if (step > 0) {
            first = std::max(first, y1);
            last = std::min(last, y2);
            if (first > last) continue;
        } else {
            first = std::min(first, y2);
            last = std::max(last, y1);
            if (first < last) continue;
        }
        bool rightward = d.x >= 0;
        // F runs from the left end, L back to it.
        if (swapped == (side == &F)) {
            std::swap(first, last);
            step = -step;
            rightward = !rightward;
        }
        for (int y = first;; y += step) {
            float lo = std::min(side->p1.x, side->p2.x), hi = std::max(side->p1.x, side->p2.x);
            if (d.y != 0) {
                const float t0 = std::clamp((64.0f * y - side->p1.y) / d.y, 0.0f, 1.0f);
                const float t1 = std::clamp((64.0f * y + diagonal.y - side->p1.y) / d.y, 0.0f, 1.0f);
                const float xa = side->p1.x + t0 * d.x, xb = side->p1.x + t1 * d.x;
                lo = std::min(xa, xb);
                hi = std::max(xa, xb);
            }
            const int c0 = std::max(x1, BlockOf(lo) - 1), c1 = std::min(x2, BlockOf(hi) + 1);
            for (int i = 0; i <= c1 - c0; ++i) {
                const int x = rightward ? c0 + i : c1 - i;
                const QLGeoBoundingBox2D box = square(x, y);
                if (!box.IsIntersecting(*side)) continue;
                // Those along L that F touched were seen with F.
                if (side == &L && box.IsIntersecting(F)) continue;
                if (blocks(x, y)) return false;
            }
            if (y == last) break;
        }
    }
    return true;
}
