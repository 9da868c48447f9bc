// The algorithms shared by the two storage forms of poly-lines and
// polygons. Each form keeps its own class with the full interface; the
// work is written once here over anything with Size() and Get(i), so the
// list and the array form give the same answers by construction.
//
// Indexed access on the list form walks from its last position, so the
// loops below visit points in increasing order wherever they can.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoPolyLine2DList.h"
#include "geometry/QLGeoPolygon2DList.h"
#include "geometry/QLGeoSegment2D.h"
#include "engine/QLList.h"
#include "engine/QLListAutoDelete.h"

// Answers meeting, containment, distance and clipping questions about poly-lines and polygons with
// static methods that keep no state of their own. What is remembered between calls is the species
// and orientation cache inside the polygon passed in, so the methods that may fill it take the
// polygon by non-const reference. Validity is settled before convexity, and convexity in turn
// decides which shortcuts containment and clipping may take. Straight clipping turns a line into
// events on the outline, sorts them and reads them in pairs as inside intervals. Poly-line
// clipping strings such intervals together, and polygon clipping cuts one outline by each edge of
// a convex one.
class QLGeoChain2D {
public:
    // Largest float below 2^127: the distance to the boundary of nothing.
    static constexpr float kFarAway = 1.7014117e38f;

    // ---- Straight shapes against chains --------------------------------

    // Segments 0 to n - 2, in order, by the shape's own segment test.
    template <class Shape, class Chain>
    static bool MeetsOpenChain(const Shape& shape, const Chain& chain) {
        // n is unsigned, so the bound is written k + 1 < n: with an empty chain n - 1 would wrap
        // to a huge count.
        const unsigned n = chain.Size();
        for (unsigned k = 0; k + 1 < n; ++k) {
            if (shape.IsIntersecting(QLGeoSegment2D(chain.Get(k), chain.Get(k + 1))))
                return true;
        }
        return false;
    }

    // Edges 0 to n - 1, the closing edge last; the inside does not count.
    template <class Shape, class Chain>
    static bool MeetsRing(const Shape& shape, const Chain& ring) {
        const unsigned n = ring.Size();
        // Fewer than two vertices make no edge, and for an empty ring the index n - 1 below would
        // wrap.
        if (n < 2)
            return false;
        if (MeetsOpenChain(shape, ring))
            return true;
        return shape.IsIntersecting(QLGeoSegment2D(ring.Get(n - 1), ring.Get(0)));
    }

    // Every meeting with the chain's segments in order. Lines and
    // half-lines record the segment as second index and list a crossing at
    // a shared vertex once; segments compare with the last result.
    template <class Shape, class Chain>
    static QLList<QLGeoIntersection2D> ListOpenChain(const Shape& shape, const Chain& chain, bool byIndex) {
        QLList<QLGeoIntersection2D> result;
        const unsigned n = chain.Size();
        for (unsigned k = 0; k + 1 < n; ++k) {
            const QLGeoSegment2D segment(chain.Get(k), chain.Get(k + 1));
            if (!shape.IsIntersecting(segment))
                continue;
            QLGeoIntersection2D r = shape ^ segment;
            // The index is set before the comparison, so BelongsTo sees the result complete. Only
            // the last entry is compared, which is enough for a vertex shared by two successive
            // segments; the same place met again later in the chain is listed again.
            if (byIndex) {
                r.SetSecondIndex(static_cast<uint16_t>(k));
                if (result.IsEmpty() || !r.BelongsTo(result[result.Count() - 1]))
                    result.InsertLast(r);
            } else if (result.IsEmpty() || r != result[result.Count() - 1]) {
                result.InsertLast(r);
            }
        }
        return result;
    }

    // Every meeting with the polygon's edges, the closing edge first.
    template <class Shape, class Chain>
    static QLList<QLGeoIntersection2D> ListRing(const Shape& shape, const Chain& ring) {
        QLList<QLGeoIntersection2D> result;
        const unsigned n = ring.Size();
        if (n == 0)
            return result;
        // Keeps the edges in one path: a result equal to the one just before it is dropped, so a
        // corner reached through two successive edges does not appear twice in a row.
        auto consider = [&](const QLGeoSegment2D& edge) {
            if (!shape.IsIntersecting(edge))
                return;
            QLGeoIntersection2D r = shape ^ edge;
            if (result.IsEmpty() || r != result[result.Count() - 1])
                result.InsertLast(r);
        };
        consider(QLGeoSegment2D(ring.Get(n - 1), ring.Get(0)));
        for (unsigned k = 0; k + 1 < n; ++k)
            consider(QLGeoSegment2D(ring.Get(k), ring.Get(k + 1)));
        return result;
    }

    // Crossings of two poly-lines, by a's segment index, then b's.
    template <class A, class B>
    static QLList<QLGeoIntersection2D> Crossings(const A& a, const B& b) {
        QLList<QLGeoIntersection2D> result;
        const unsigned n = a.Size();
        const unsigned m = b.Size();
        if (n < 2 || m < 2)
            return result;
        // Tries every pair and merges nothing: a place reported for two neighbouring segments of a
        // gives two entries that differ in their first index.
        for (unsigned i = 0; i + 1 < n; ++i) {
            const QLGeoSegment2D sa(a.Get(i), a.Get(i + 1));
            for (unsigned j = 0; j + 1 < m; ++j) {
                const QLGeoSegment2D sb(b.Get(j), b.Get(j + 1));
                if (!sa.IsIntersecting(sb))
                    continue;
                QLGeoIntersection2D r = sa ^ sb;
                r.SetFirstIndex(static_cast<uint16_t>(i));
                r.SetSecondIndex(static_cast<uint16_t>(j));
                result.InsertLast(r);
            }
        }
        return result;
    }

    // Turns results found for (a, b) into results for (b, a) through ReverseIndexes. The order of
    // the list is left alone, so it still runs by the segments of the operand that was first in
    // the search.
    static QLList<QLGeoIntersection2D> Reversed(QLList<QLGeoIntersection2D> list) {
        for (QLGeoIntersection2D& r : list)
            r.ReverseIndexes();
        return list;
    }

    // ---- Boxes against chains ------------------------------------------

    template <class Chain>
    static void Expand(QLGeoBoundingBox2D& box, const Chain& chain) {
        // Only adds to the box: what it covered before stays covered, and an empty chain leaves it
        // as it was.
        const unsigned n = chain.Size();
        for (unsigned i = 0; i < n; ++i)
            box.Expand(chain.Get(i));
    }

    // Testing the points is enough, because a box is convex and holds every segment between two
    // points it holds. An empty chain counts as contained.
    template <class Chain>
    static bool BoxContains(const QLGeoBoundingBox2D& box, const Chain& chain) {
        const unsigned n = chain.Size();
        if (n == 0)
            return true;
        for (unsigned i = 0; i < n; ++i) {
            if (!box.IsInside_p(chain.Get(i)))
                return false;
        }
        return true;
    }

    // A quick way out before exact tests: true when the box rejects every segment, false as soon
    // as one is not rejected. False is no proof of a meeting, so MeetsPolyLine goes on to test
    // points and segments after it.
    template <class Chain>
    static bool BoxRejectsOpen(const QLGeoBoundingBox2D& box, const Chain& chain) {
        const unsigned n = chain.Size();
        if (!box.IsSomewhere() || n == 0)
            return true;
        // A single point has no segment. The loop below would not run and would report it rejected
        // even when it lies in the box.
        if (n == 1)
            return !box.IsInside_p(chain.Get(0));
        for (unsigned k = 0; k + 1 < n; ++k) {
            if (!box.SegmentRejected(chain.Get(k), chain.Get(k + 1)))
                return false;
        }
        return true;
    }

    // Adds the closing edge to the open test. Below two vertices there is no such edge, and the
    // open test already covers a lone point.
    template <class Chain>
    static bool BoxRejectsRing(const QLGeoBoundingBox2D& box, const Chain& ring) {
        const unsigned n = ring.Size();
        if (n < 2)
            return BoxRejectsOpen(box, ring);
        return BoxRejectsOpen(box, ring) && box.SegmentRejected(ring.Get(0), ring.Get(n - 1));
    }

    // Points are tried first since they are the cheaper test and the only one a single-point chain
    // gets. The segments then catch a chain that passes through without a vertex inside, such as
    // (-1, 0.5) to (2, 0.5) across a box from 0 to 1.
    template <class Chain>
    static bool BoxMeetsOpen(const QLGeoBoundingBox2D& box, const Chain& chain) {
        const unsigned n = chain.Size();
        if (n == 0)
            return false;
        for (unsigned i = 0; i < n; ++i) {
            if (box.IsInside_p(chain.Get(i)))
                return true;
        }
        for (unsigned k = 0; k + 1 < n; ++k) {
            if (box.IsIntersecting(QLGeoSegment2D(chain.Get(k), chain.Get(k + 1))))
                return true;
        }
        return false;
    }

    // Here the inside of the polygon counts, unlike in MeetsRing: a box lying wholly within the
    // polygon meets it, although no edge comes near.
    template <class Polygon>
    static bool BoxMeetsRing(const QLGeoBoundingBox2D& box, const Polygon& polygon) {
        const unsigned n = polygon.Size();
        if (n == 0 || !box.IsSomewhere())
            return false;
        if (BoxMeetsOpen(box, polygon))
            return true;
        if (n > 1 && box.IsIntersecting(QLGeoSegment2D(polygon.Get(0), polygon.Get(n - 1))))
            return true;
        // No vertex inside and no edge across: the box lies wholly inside or
        // wholly outside, and any of its points tells which.
        return n > 1 && polygon.IsInside_p(box.GetMin());
    }

    // Appends to indices without emptying it first, so clearing is up to the caller. Segment k
    // runs from point k to k + 1, and the closing edge is reported last as n - 1: index 3 for a
    // ring of four vertices.
    template <class Chain>
    static void BoxIndexList(const QLGeoBoundingBox2D& box, const Chain& chain, bool closed,
                             QLList<unsigned int>& indices) {
        const unsigned n = chain.Size();
        if (n < 2)
            return;
        for (unsigned k = 0; k + 1 < n; ++k) {
            if (box.IsIntersecting(QLGeoSegment2D(chain.Get(k), chain.Get(k + 1))))
                indices.InsertLast(k);
        }
        if (closed && box.IsIntersecting(QLGeoSegment2D(chain.Get(n - 1), chain.Get(0))))
            indices.InsertLast(n - 1);
    }

    // ---- Polygon species and orientation --------------------------------

    template <class P>
    static void ResetCache(P& p) {
        // All four fields go together: IsValid, IsConvex, IsConcave and HasOrientation look at the
        // stored values, while UpdateSpecies and UpdateOrientation look at the flags. Resetting
        // only one kind would let the other bring back an old answer once the vertices have
        // changed.
        p.mswSpecies = QLGeoPolygon2DList::kNotComputed;
        p.mswOrientation = QLGeoPolygon2DList::kUndetermined;
        p.mbSpeciesUpToDate = 0;
        p.mbOrientationUpToDate = 0;
    }

    // The two polygons may be of different storage forms. The copy holds good only while both have
    // the same vertices in the same turning sense.
    template <class P, class Q>
    static void CopyCache(P& to, const Q& from) {
        to.mswSpecies = from.mswSpecies;
        to.mswOrientation = from.mswOrientation;
        to.mbSpeciesUpToDate = from.mbSpeciesUpToDate;
        to.mbOrientationUpToDate = from.mbOrientationUpToDate;
    }

    template <class P>
    static void SetCache(P& p, int16_t species, int16_t orientation, bool speciesUpToDate, bool orientationUpToDate) {
        p.mswSpecies = species;
        p.mswOrientation = orientation;
        p.mbSpeciesUpToDate = speciesUpToDate ? 1 : 0;
        p.mbOrientationUpToDate = orientationUpToDate ? 1 : 0;
    }

    // Simple-polygon test: two edges that share no vertex must not cross in
    // a point that is none of their ends. Quadratic in the vertex count.
    template <class P>
    static bool IsReallyValid(P& p) {
        // Edge i is tested against edges 0 to i - 2, which leaves out its neighbour i - 1 and
        // visits each pair once. For four vertices the pairs are (2, 0) and (3, 1); for a triangle
        // there are none, so it is always valid. An empty polygon is valid too, but its cache
        // stays untouched.
        const unsigned n = p.Size();
        if (n == 0)
            return true;
        const unsigned last = n - 1;
        for (unsigned i = 2; i <= last; ++i) {
            const QLGeoSegment2D edgeI = p.GetSegment(i);
            // Edge 0 shares vertex 0 with the closing edge.
            const unsigned j0 = i == last ? 1 : 0;
            for (unsigned j = j0; j + 2 <= i; ++j) {
                const QLGeoSegment2D edgeJ = p.GetSegment(j);
                const QLGeoIntersection2D r = edgeI ^ edgeJ;
                // Edges that miss each other or overlap along a stretch do not make the polygon
                // invalid; only a crossing in a single point can.
                if (r.GetType() != QLGeoIntersection2D::kPoint)
                    continue;
                const QLGeoPoint2D& x = r.GetPoint();
                if (x != edgeI.p1 && x != edgeI.p2 && x != edgeJ.p1 && x != edgeJ.p2) {
                    p.mswSpecies = QLGeoPolygon2DList::kInvalid;
                    p.mbSpeciesUpToDate = 1;
                    return false;
                }
            }
        }
        // The up-to-date flag is not raised here, since kValid leaves convexity open.
        // UpdateSpecies relies on that to go on and replace kValid by kConvex or kConcave.
        p.mswSpecies = QLGeoPolygon2DList::kValid;
        return true;
    }

    // Convexity by the signs of the n turns.
    template <class P>
    static int UpdateSpecies(P& p) {
        // Looks at turns only and cannot see edges crossing each other, so callers run
        // IsReallyValid first. A polygon of fewer than three vertices is taken as convex without
        // any turn, and its orientation is left to UpdateOrientation.
        if (p.mbSpeciesUpToDate)
            return p.mswSpecies;
        const unsigned n = p.Size();
        if (n < 3) {
            p.mswSpecies = QLGeoPolygon2DList::kConvex;
            p.mbSpeciesUpToDate = 1;
            return p.mswSpecies;
        }
        if (p.mswSpecies == QLGeoPolygon2DList::kInvalid)
            return p.mswSpecies;
        bool negative = false;
        bool positive = false;
        // Starting from the last edge, n - 2 to n - 1, makes step i measure the turn at the vertex
        // before i, beginning with vertex n - 1. So all n turns are seen without index arithmetic
        // modulo n.
        QLGeoPoint2D prev = p.Get(n - 1);
        QLGeoVector2D ePrev = prev - p.Get(n - 2);
        for (unsigned i = 0; i < n; ++i) {
            const QLGeoPoint2D& c = p.Get(i);
            const QLGeoVector2D e = c - prev;
            const float d = ePrev.Det(e);
            if (d < 0.0f)
                negative = true;
            else if (d > 0.0f)
                positive = true;
            // Turns both ways prove a dent, so the rest need not be read. The orientation is
            // stored as kUndetermined but flagged up to date; from then on HasOrientation answers
            // no for clockwise, counter-clockwise and on a line until the cache is reset.
            if (negative && positive) {
                SetCache(p, QLGeoPolygon2DList::kConcave, QLGeoPolygon2DList::kUndetermined, true, true);
                return p.mswSpecies;
            }
            prev = c;
            ePrev = e;
        }
        // At most one sign was seen, which gives the orientation for free. With no sign at all
        // every turn was straight, and the polygon is kOnALine while its species is still kConvex.
        const int16_t orientation = positive   ? QLGeoPolygon2DList::kClockwise
                                    : negative ? QLGeoPolygon2DList::kCounterClockwise
                                               : QLGeoPolygon2DList::kOnALine;
        SetCache(p, QLGeoPolygon2DList::kConvex, orientation, true, true);
        return p.mswSpecies;
    }

    // The sense of the first turn that is not straight.
    template <class P>
    static int UpdateOrientation(P& p) {
        if (p.mbOrientationUpToDate)
            return p.mswOrientation;
        const unsigned n = p.Size();
        if (n == 0)
            return 1;  // no orientation value: every orientation query says no
        // Begins with the closing edge, so i = 1 measures the turn at vertex 0. For two vertices
        // the edges are exact opposites, their determinant is 0, and the answer is kOnALine; a
        // single vertex never enters the loop and gets the same.
        QLGeoVector2D ePrev = p.Get(0) - p.Get(n - 1);
        for (unsigned i = 1; i < n; ++i) {
            const QLGeoVector2D e = p.Get(i) - p.Get(i - 1);
            const float d = ePrev.Det(e);
            if (d != 0.0f) {
                p.mswOrientation = d > 0.0f ? QLGeoPolygon2DList::kClockwise : QLGeoPolygon2DList::kCounterClockwise;
                p.mbOrientationUpToDate = 1;
                return p.mswOrientation;
            }
            ePrev = e;
        }
        p.mswOrientation = QLGeoPolygon2DList::kOnALine;
        p.mbOrientationUpToDate = 1;
        return p.mswOrientation;
    }

    // Works from the stored species: kValid, kConvex and kConcave all mean that the crossing test
    // was passed, so the quadratic test runs only while nothing is known.
    template <class P>
    static bool IsValid(P& p) {
        if (p.mswSpecies == QLGeoPolygon2DList::kInvalid)
            return false;
        if (p.mswSpecies != QLGeoPolygon2DList::kNotComputed)
            return true;
        return IsReallyValid(p);
    }

    // The crossing test must come before the turns. A five-pointed star drawn in one stroke turns
    // the same way at every vertex, and UpdateSpecies alone would call it convex. An empty polygon
    // stays kNotComputed after the test and so is not convex.
    template <class P>
    static bool IsConvex(P& p) {
        if (p.mswSpecies == QLGeoPolygon2DList::kConvex)
            return true;
        if (p.mswSpecies == QLGeoPolygon2DList::kNotComputed)
            IsReallyValid(p);
        return p.mswSpecies == QLGeoPolygon2DList::kValid && UpdateSpecies(p) == QLGeoPolygon2DList::kConvex;
    }

    // Not simply the opposite of IsConvex: a polygon found invalid answers false to both, and so
    // does an empty one whose species was never computed.
    template <class P>
    static bool IsConcave(P& p) {
        if (p.mswSpecies == QLGeoPolygon2DList::kConcave)
            return true;
        if (p.mswSpecies == QLGeoPolygon2DList::kNotComputed)
            IsReallyValid(p);
        return p.mswSpecies == QLGeoPolygon2DList::kValid && UpdateSpecies(p) != QLGeoPolygon2DList::kConvex;
    }

    // Decides by the stored value whether to compute, and fills the cache when it does.
    // ClipPolygon uses this to recognise outlines without area before it cuts anything.
    template <class P>
    static bool HasOrientation(P& p, int16_t orientation) {
        if (p.mswOrientation == QLGeoPolygon2DList::kUndetermined)
            return UpdateOrientation(p) == orientation;
        return p.mswOrientation == orientation;
    }

    // Summed turning angles at vertices 0 to n - 2.
    template <class P>
    static bool IsClockwiseForConcave(const P& p) {
        // Unlike UpdateOrientation, this does not trust the first turn, which at a dent goes
        // against the outline as a whole. All turns of a simple polygon add up to one full turn,
        // so leaving out the one at vertex n - 1, at most half a turn, does not change the sign of
        // the sum.
        const unsigned n = p.Size();
        if (n < 3)
            return true;
        QLGeoVector2D ePrev = p.Get(0) - p.Get(n - 1);
        float sum = 0.0f;
        for (unsigned i = 1; i < n; ++i) {
            const QLGeoVector2D e = p.Get(i) - p.Get(i - 1);
            sum += ePrev.Angle(e);
            ePrev = e;
        }
        return sum < 0.0f;
    }

    // ---- Containment and distance ---------------------------------------

    // Crossings of the ray from the point towards +x; the boundary counts
    // as inside. A vertex on the ray's line counts as lying below it.
    template <class P>
    static bool IsInside_p(const P& p, const QLGeoPoint2D& point) {
        const unsigned n = p.Size();
        if (n == 0)
            return false;
        const float px = point.x;
        const float py = point.y;
        // Deliberate, and kept as callers know it: a polygon stored as
        // convex gives up at its second crossing, before the on-boundary
        // checks of that step, so a left-boundary point whose ray meets the
        // boundary again may answer false (the diamond's vertex (0, 2)).
        const bool convex = p.mswSpecies == QLGeoPolygon2DList::kConvex;
        // Parity of the crossings so far. Take the diamond (2, 0), (4, 2), (2, 4), (0, 2) and the
        // point (2, 2). The walk reaches (4, 2) from below without counting, counts there when it
        // leaves upwards, and does not count (0, 2), which lies left of the point. One crossing
        // makes it inside.
        bool odd = false;
        // Counting a crossing: false when the convex early exit answers.
        auto count = [&]() {
            if (odd && convex)
                return false;
            odd = !odd;
            return true;
        };

        enum { kBelow, kAbove, kOn } state;
        QLGeoPoint2D w = p.Get(n - 1);
        // The walk starts at the last vertex, so the closing edge is handled at i = 0 and each
        // edge exactly once.
        state = w.y < py ? kBelow : (w.y > py ? kAbove : kOn);
        for (unsigned i = 0; i < n; ++i) {
            const QLGeoPoint2D c = p.Get(i);
            switch (state) {
                case kBelow:
                    // Coming up onto the line is no crossing yet, as the vertex still counts as
                    // below. If the outline then turns down again nothing has been counted, which
                    // is right for a tip that only touches the ray.
                    if (c.y == py) {
                        if (c.x == px)
                            return true;
                        state = kOn;
                    } else if (c.y > py) {
                        const int answer = Straddle(w, c, px, py, true, count);
                        if (answer >= 0)
                            return answer == 1;
                        state = kAbove;
                    }
                    break;
                case kAbove:
                    // Coming down onto the line is the crossing itself, since the vertex counts as
                    // below. It is counted when the vertex lies at or right of the point.
                    if (c.y == py) {
                        if (c.x >= px && !count())
                            return false;
                        if (c.x == px)
                            return true;
                        state = kOn;
                    } else if (c.y < py) {
                        const int answer = Straddle(w, c, px, py, false, count);
                        if (answer >= 0)
                            return answer == 1;
                        state = kBelow;
                    }
                    break;
                case kOn:
                    // Leaving upwards from a vertex on the line is the crossing held back on
                    // arrival, so w is compared with the point, not c. Leaving downwards crosses
                    // nothing.
                    if (c.y > py) {
                        if (w.x >= px && !count())
                            return false;
                        state = kAbove;
                    } else if (c.y < py) {
                        state = kBelow;
                    } else if ((w.x <= px && px <= c.x) || (c.x <= px && px <= w.x)) {
                        return true;  // on a horizontal edge along the ray's line
                    }
                    break;
            }
            w = c;
        }
        return odd;
    }

    // Both ends inside is necessary but not enough, as the segment may leave through a dent and
    // return. Only the stored species is read for the convex shortcut; a convex polygon not yet
    // classified goes through the edge tests instead.
    template <class P>
    static bool IsInside_s(const P& p, const QLGeoSegment2D& s) {
        const unsigned n = p.Size();
        if (n == 0 || !IsInside_p(p, s.p1) || !IsInside_p(p, s.p2))
            return false;
        if (p.mswSpecies == QLGeoPolygon2DList::kConvex)
            return true;
        bool touchesAtEnd = false;
        bool passesVertex = false;
        for (unsigned i = 0; i < n; ++i) {
            const QLGeoSegment2D edge = p.GetSegment(i);
            if (!s.IsIntersecting(edge))
                continue;
            const QLGeoIntersection2D r = s ^ edge;
            if (r.GetType() != QLGeoIntersection2D::kPoint)
                continue;
            const QLGeoPoint2D& x = r.GetPoint();
            // A meeting at an end of the segment does not tell whether the segment runs inwards or
            // outwards from there, and one at a vertex does not tell whether it leaves. Both are
            // only noted here and settled by midpoints below.
            if (x == s.p1 || x == s.p2) {
                touchesAtEnd = true;
            } else {
                passesVertex = true;
                if (x != edge.p1 && x != edge.p2)
                    return false;  // a proper crossing of an edge
            }
        }
        if (passesVertex) {
            // Cut at every vertex on the segment and judge each piece by its
            // midpoint.
            std::vector<QLGeoSegment2D> pieces{s};
            // Each vertex splits the first piece that holds it, and the new half goes right behind
            // the old one, so the pieces stay in order along the segment. Vertices at the ends of
            // s are skipped, as they would cut off nothing.
            for (unsigned v = 0; v < n; ++v) {
                const QLGeoPoint2D& vertex = p.Get(v);
                if (vertex == s.p1 || vertex == s.p2 || !s.IsIntersecting(vertex))
                    continue;
                for (size_t k = 0; k < pieces.size(); ++k) {
                    if (pieces[k].IsIntersecting(vertex)) {
                        // A copy, not a reference: the next statement overwrites pieces[k], and
                        // the insert may move the vector's storage.
                        const QLGeoSegment2D piece = pieces[k];
                        pieces[k] = QLGeoSegment2D(piece.p1, vertex);
                        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                                      QLGeoSegment2D(vertex, piece.p2));
                        break;
                    }
                }
            }
            for (const QLGeoSegment2D& piece : pieces) {
                if (!IsInside_p(p, Midpoint(piece)))
                    return false;
            }
            return true;
        }
        // Catches a segment spanning a dent. In the U shape (0, 0), (3, 0), (3, 3), (2, 3), (2,
        // 1), (1, 1), (1, 3), (0, 3), the segment (1, 2) to (2, 2) has both ends on the boundary,
        // but its midpoint (1.5, 2) has two edges to its right and lies outside.
        if (touchesAtEnd)
            return IsInside_p(p, Midpoint(s));
        return true;
    }

    // The whole shape inside: every point, then every segment unless this
    // polygon is convex.
    template <class P, class Chain>
    static bool ContainsChain(P& p, const Chain& chain, bool closed) {
        // An empty open chain counts as contained, an empty closed one does not. Asking IsConvex
        // also fills the cache of p, and for a convex polygon the points alone decide.
        const unsigned m = chain.Size();
        if (m == 0)
            return !closed;
        for (unsigned i = 0; i < m; ++i) {
            if (!IsInside_p(p, chain.Get(i)))
                return false;
        }
        if (IsConvex(p))
            return true;
        for (unsigned i = 0; i + 1 < m; ++i) {
            if (!IsInside_s(p, QLGeoSegment2D(chain.Get(i), chain.Get(i + 1))))
                return false;
        }
        if (closed && !IsInside_s(p, QLGeoSegment2D(chain.Get(m - 1), chain.Get(0))))
            return false;
        return true;
    }

    // The inside counts: a poly-line wholly within the polygon meets it. An empty polygon leaves
    // the box unexpanded and is expected to be turned away by BoxRejectsOpen, before n - 1 is used
    // as an index; an empty poly-line is turned away there too.
    template <class P, class Chain>
    static bool MeetsPolyLine(const P& p, const Chain& polyLine) {
        const unsigned n = p.Size();
        const unsigned m = polyLine.Size();
        QLGeoBoundingBox2D box;
        Expand(box, p);
        if (BoxRejectsOpen(box, polyLine))
            return false;
        for (unsigned i = 0; i < m; ++i) {
            if (IsInside_p(p, polyLine.Get(i)))
                return true;
        }
        if (m == 1)
            return false;
        // MeetsOpenChain covers the edges 0 to n - 2 only, so the closing edge is built once here
        // and tested beside it.
        const QLGeoSegment2D closing(p.Get(n - 1), p.Get(0));
        for (unsigned j = 0; j + 1 < m; ++j) {
            const QLGeoSegment2D segment(polyLine.Get(j), polyLine.Get(j + 1));
            if (MeetsOpenChain(segment, p) || segment.IsIntersecting(closing))
                return true;
        }
        return false;
    }

    // Boundaries only.
    template <class P, class Q>
    static bool MeetsPolygon(const P& p, const Q& other) {
        // Compares each edge of p with every edge of the other, so the work grows with the product
        // of the vertex counts. One polygon lying wholly within the other without touching gives
        // false.
        const unsigned n = p.Size();
        if (n == 0)
            return false;
        for (unsigned k = 0; k + 1 < n; ++k) {
            if (MeetsRing(QLGeoSegment2D(p.Get(k), p.Get(k + 1)), other))
                return true;
        }
        return MeetsRing(QLGeoSegment2D(p.Get(n - 1), p.Get(0)), other);
    }

    // In the plane scaled by k on y: the least 1-norm to a vertex, then the
    // axis offset to every edge whose span holds the point strictly.
    template <class P>
    static float DistanceToBoundary(const P& p, const QLGeoPoint2D& point, float k) {
        const unsigned n = p.Size();
        if (n == 0)
            return kFarAway;
        const QLGeoPoint2D q(point.x, point.y * k);
        float d = kFarAway;
        for (unsigned i = 0; i < n; ++i) {
            const QLGeoPoint2D& v = p.Get(i);
            const float norm = QLGeoVector2D(q.x - v.x, q.y - v.y * k).OneNorm();
            if (norm < d)
                d = norm;
        }
        QLGeoPoint2D w(p.Get(n - 1).x, p.Get(n - 1).y * k);
        for (unsigned i = 0; i < n; ++i) {
            const QLGeoPoint2D c(p.Get(i).x, p.Get(i).y * k);
            const QLGeoVector2D v = c - w;
            const float minX = w.x < c.x ? w.x : c.x;
            const float maxX = w.x < c.x ? c.x : w.x;
            const float minY = w.y < c.y ? w.y : c.y;
            const float maxY = w.y < c.y ? c.y : w.y;
            float offset = kFarAway;
            // The shortest 1-norm path to a line runs along one axis: vertically for a flat edge,
            // horizontally for a steep one. With k = 1, the edge (0, 0) to (4, 2) and the point
            // (2, 3), the vertices give 5 and 3; the edge has height 1 at x = 2, so the offset is
            // 2 and wins.
            if (Abs(v.x) > Abs(v.y)) {
                // Edges further away than the best distance so far are skipped. The strict span
                // test also guards the division: an edge of zero length falls into the other
                // branch, where no q.y lies strictly between equal bounds.
                if (!(q.x <= minX || q.x >= maxX || q.y <= minY - d || q.y >= maxY + d))
                    offset = Abs(q.y - (w.y + (q.x - w.x) / v.x * v.y));
            } else if (!(q.y <= minY || q.y >= maxY || q.x <= minX - d || q.x >= maxX + d)) {
                offset = Abs(q.x - (w.x + (q.y - w.y) / v.y * v.x));
            }
            if (offset < d)
                d = offset;
            w = c;
        }
        return d;
    }

    // ---- Clipping against a polygon -------------------------------------

    template <class P, class Shape>
    static QLList<QLGeoSegment2D> ClipStraight(const P& p, const Shape& shape, bool boundedFirst,
                                               bool boundedSecond) {
        // The flags tell which ends of the shape are real: true for both with a segment, as in
        // ClipPolyLine, while false lets the line run on beyond p1 or p2.
        QLGeoBoundingBox2D box;
        Expand(box, p);
        if (!box.IsIntersecting(shape))
            return QLList<QLGeoSegment2D>();
        return ClipSegmentOrWhatever(p, shape, boundedFirst, boundedSecond);
    }

    template <class P>
    static QLList<QLGeoSegment2D> ClipSegmentOrWhatever(const P& p, const QLGeoLine2D& l, bool boundedFirst,
                                                        bool boundedSecond);

    // A clipped part whose two ends coincide, as where a line only touches a corner, becomes a
    // point; the others stay segments.
    static QLList<QLGeoIntersection2D> SegmentsToIntersections(const QLList<QLGeoSegment2D>& segments);

    template <class P>
    static void ClipPolyLine(const P& p, const QLGeoPolyLine2DList& polyLine, QLList<unsigned int>& indices,
                             QLListAutoDelete<QLGeoPolyLine2DList*>& fragments);

    // Gives one result per fragment: a point for one vertex or two equal ones, a segment for two,
    // a poly-line for more. Each of them carries the first entry of indices, or 0 when that list
    // is empty.
    static QLList<QLGeoIntersection2D> FragmentsToIntersections(const QLListAutoDelete<QLGeoPolyLine2DList*>& fragments,
                                                                const QLList<unsigned int>& indices);

    // Keeps the side where normal * (v - point) is positive or zero and adds a vertex where an
    // edge changes sides. For normal (1, 0) and point (1, 0), the edge (0, 0) to (4, 0) has the
    // values -1 and 3, so it is cut a quarter of the way along, at (1, 0). Input and output may be
    // the same polygon.
    static void ClipAgainstHalfplane(const QLGeoPolygon2DList& input, const QLGeoVector2D& normal,
                                     const QLGeoPoint2D& point, QLGeoPolygon2DList& output);

    template <class P, class Subject>
    static void ClipPolygon(P& clip, const Subject& subject, QLGeoPolygon2DList& output);

private:
    static float Abs(float value) { return value < 0.0f ? -value : value; }

    static QLGeoPoint2D Midpoint(const QLGeoSegment2D& s) {
        return QLGeoPoint2D((s.p1.x + s.p2.x) * 0.5f, (s.p1.y + s.p2.y) * 0.5f);
    }

    // An edge from w to c with its ends strictly on either side of the
    // ray's line: counts it when it meets the line at or right of the
    // point. Returns 1 or 0 to answer true or false, -1 to go on.
    template <class Count>
    static int Straddle(const QLGeoPoint2D& w, const QLGeoPoint2D& c, float px, float py, bool upward,
                        Count& count) {
        // With both ends at or right of the point the crossing is there too, and with both left of
        // it there is none to count. Only a mixed edge needs arithmetic.
        const bool wRight = w.x >= px;
        const bool cRight = c.x >= px;
        if (wRight && cRight) {
            if (!count())
                return 0;
            if (w.x == px && c.x == px)
                return 1;  // on a vertical edge
        } else if (wRight || cRight) {
            // Compares the crossing's x with px without dividing. For w (0, 0), c (4, 4) and the
            // point (1, 2), a is 4 and b is 8, so the crossing at x = 2 counts; for (3, 2), a is
            // 12 and it does not. A downward edge has a negative height, which turns the
            // comparison round.
            const float a = (c.y - w.y) * (px - w.x);
            const float b = (c.x - w.x) * (py - w.y);
            if ((upward ? b >= a : a >= b) && !count())
                return 0;
            if (a == b)
                return 1;  // on the edge
        }
        return -1;
    }

    // One crossing or boundary event of a line with a polygon's outline.
    struct Event {
        QLGeoPoint2D point;
        // Position along the line as a dot product with its direction, not a length: p1 has 0 and
        // p2 the squared length. On the line (0, 0) to (2, 0), the point (1, 0) has t = 2 and p2
        // has 4.
        float t;
        // Set for the two ends of a stretch where the outline runs along the line.
        bool collinear;
        // The side of the line from which the outline comes or to which it leaves. It is read only
        // for collinear events, where equal sides at both ends mean a touch and different ones a
        // crossing.
        bool side;
    };

    static void SortEvents(std::vector<Event>& events);
    // Needs the events sorted, since it pairs them as entry and exit, and it rewrites the vector
    // while doing so. An interval reaching beyond tMin or tMax ends at l.p1 or l.p2 instead, and
    // one wholly outside the range is dropped.
    static QLList<QLGeoSegment2D> EventsToSegments(std::vector<Event>& events, const QLGeoLine2D& l, double tMin,
                                                   double tMax);
    template <class P>
    static void ClipByConvex(P& clipper, QLGeoPolygon2DList& output);
};

// Walks the outline once with three successive vertices b, w and r, using the sign of their
// distance from the line. An event arises either inside the edge from w to r or at w itself, so
// each edge and each vertex is judged once; starting at n - 2 and n - 1 brings the closing edge in
// first.
template <class P>
QLList<QLGeoSegment2D> QLGeoChain2D::ClipSegmentOrWhatever(const P& p, const QLGeoLine2D& l, bool boundedFirst,
                                                           bool boundedSecond) {
    const unsigned n = p.Size();
    if (n < 2)
        return QLList<QLGeoSegment2D>();
    const QLGeoPoint2D u = l.p1;
    const QLGeoVector2D d = l.p2 - u;
    const QLGeoVector2D normal = d.GetNormal(true);
    auto side = [&](const QLGeoPoint2D& v) { return normal * (v - u); };
    auto along = [&](const QLGeoPoint2D& v) { return d * (v - u); };

    std::vector<Event> events;
    QLGeoPoint2D b = p.Get(n - 2);
    QLGeoPoint2D w = p.Get(n - 1);
    float sB = side(b);
    float sW = side(w);
    for (unsigned i = 0; i < n; ++i) {
        const QLGeoPoint2D r = p.Get(i);
        const float sR = side(r);
        // Ends strictly on opposite sides: the crossing divides the edge in the ratio of the
        // distances. With sW = 1 and sR = -3 it lies 1 / 4 of the way from w to r.
        if (sW != 0.0f && sR != 0.0f && (sW < 0.0f) != (sR < 0.0f)) {
            const QLGeoPoint2D x = w + (r - w) * (sW / (sW - sR));
            events.push_back({x, along(x), false, true});
        } else if (sW == 0.0f && sB != 0.0f) {
            // The walk arrives on the line at w.
            const Event at{w, along(w), false, true};
            if (sR != 0.0f && (sR < 0.0f) == (sB < 0.0f)) {
                // Two events keep the entry and exit pairing intact. If the outline touches from
                // outside, they form an interval of a single point; if a dent touches from within,
                // they split one interval in two, which EventsToSegments joins again because the
                // points are equal.
                events.push_back(at);  // touches the line at w
                events.push_back(at);
            } else if (sR != 0.0f) {
                events.push_back(at);  // passes through w
            } else {
                events.push_back({w, at.t, true, sB > 0.0f});  // a stretch along the line begins
            }
        } else if (sW == 0.0f && sB == 0.0f && sR != 0.0f) {
            events.push_back({w, along(w), true, sR > 0.0f});  // the stretch ends
        }
        b = w;
        sB = sW;
        w = r;
        sW = sR;
    }
    if (events.size() < 2)
        return QLList<QLGeoSegment2D>();
    SortEvents(events);
    const double largest = 3.4028234663852886e38;
    // In the measure of along, p1 lies at 0 and p2 at d * d, so these are the limits for bounded
    // ends. An unbounded end gets a value so large that it sets no practical limit.
    const double tMin = boundedFirst ? 0.0 : -largest;
    const double tMax = boundedSecond ? static_cast<double>(d * d) : largest;
    return EventsToSegments(events, l, tMin, tMax);
}

// Clips segment by segment and strings the parts together while each begins where the last one
// ended. Earlier contents of both lists are destroyed first, so a poly-line that misses the
// polygon leaves them empty. A single point inside gives a fragment but no index.
template <class P>
void QLGeoChain2D::ClipPolyLine(const P& p, const QLGeoPolyLine2DList& polyLine, QLList<unsigned int>& indices,
                                QLListAutoDelete<QLGeoPolyLine2DList*>& fragments) {
    fragments.Destroy();
    indices.Destroy();
    const unsigned m = polyLine.Size();
    QLGeoBoundingBox2D box;
    Expand(box, p);
    if (m == 0 || BoxRejectsOpen(box, polyLine))
        return;
    if (m == 1) {
        if (IsInside_p(p, polyLine.Get(0)))
            fragments.InsertLast(new QLGeoPolyLine2DList(polyLine.Get(0)));
        return;
    }
    // Owns the fragment being built until release hands it to the list, so it is freed if
    // something throws before then.
    std::unique_ptr<QLGeoPolyLine2DList> current;
    QLGeoPoint2D lastEnd;
    for (unsigned i = 0; i + 1 < m; ++i) {
        const QLList<QLGeoSegment2D> parts = ClipStraight(p, QLGeoSegment2D(polyLine.Get(i), polyLine.Get(i + 1)), true, true);
        bool first = true;
        for (const QLGeoSegment2D& part : parts) {
            if (!current) {
                current = std::make_unique<QLGeoPolyLine2DList>(part.p1);
            } else if (!first || part.p1 != lastEnd) {
                fragments.InsertLast(current.release());
                current = std::make_unique<QLGeoPolyLine2DList>(part.p1);
            }
            if (current->Size() == 2 && current->Get(0) == current->Get(1)) {
                current->DeleteLast();
                indices.Delete(indices.Count() - 1);
            }
            // A part without length adds no point, so a mere touch stays a fragment of one vertex.
            // Each added point brings one index, the number of the poly-line segment it came from.
            if (part.p1 != part.p2) {
                current->AddLast(part.p2);
                indices.InsertLast(i);
            }
            first = false;
            lastEnd = part.p2;
        }
    }
    // The last fragment is still open when the segments run out, as fragments are otherwise handed
    // over only when the next one begins.
    if (current && current->Size() > 0)
        fragments.InsertLast(current.release());
}

// Expects output to hold the subject already and cuts it down in place, once for each edge of the
// clipper. The clipper must be convex, not on a line and not empty: only then is its inside the
// common part of the half-planes of its edges.
template <class P>
void QLGeoChain2D::ClipByConvex(P& clipper, QLGeoPolygon2DList& output) {
    const bool clockwise = HasOrientation(clipper, QLGeoPolygon2DList::kClockwise);
    const unsigned n = clipper.Size();
    QLGeoPoint2D w = clipper.Get(n - 1);
    for (unsigned i = 0; i < n; ++i) {
        const QLGeoPoint2D c = clipper.Get(i);
        // Two equal successive vertices have no direction and so no normal to cut by.
        if (c != w) {
            // The inward side of the edge, in either turning sense.
            const QLGeoVector2D normal = (w - c).GetNormal(!clockwise);
            ClipAgainstHalfplane(output, normal, c, output);
        }
        w = c;
    }
}

// Leaves in output the common part of two polygons, at least one of which must be convex to act as
// the cutter. Operands that enclose no area, or whose boxes lie apart, leave it empty. The cache
// of clip may be filled on the way.
template <class P, class Subject>
void QLGeoChain2D::ClipPolygon(P& clip, const Subject& subject, QLGeoPolygon2DList& output) {
    // Clipping into one of the operands works on copies, so the answer is
    // the common part rather than an emptied operand.
    const void* pOutput = &output;
    // The operands may be of another type than output, so identity is judged by plain address. The
    // copies have addresses of their own, so the inner call does not come through here again.
    if (pOutput == static_cast<const void*>(&clip) || pOutput == static_cast<const void*>(&subject)) {
        P clipCopy(clip);
        const QLGeoPolygon2DList subjectCopy(subject);
        ClipPolygon(clipCopy, subjectCopy, output);
        return;
    }
    output.Delete();
    if (clip.Size() < 2 || subject.Size() < 2)
        return;
    // Apart only when the two extents are: a subject whose outline passes
    // wholly outside the clip polygon's box may still enclose it.
    QLGeoBoundingBox2D box;
    Expand(box, clip);
    QLGeoBoundingBox2D subjectBox;
    Expand(subjectBox, subject);
    if (!box.IsIntersecting(subjectBox))
        return;
    if (HasOrientation(clip, QLGeoPolygon2DList::kOnALine))
        return;
    // Work on a copy of the subject so its cache can be filled.
    QLGeoPolygon2DList other(subject);
    if (HasOrientation(other, QLGeoPolygon2DList::kOnALine))
        return;
    if (IsConvex(clip)) {
        output.Copy(other);
        ClipByConvex(clip, output);
    } else if (IsConvex(other)) {
        // The common part is the same whichever outline is cut, so the roles change: clip becomes
        // the subject and the convex one does the cutting.
        output.Copy(clip);
        ClipByConvex(other, output);
    }
}
