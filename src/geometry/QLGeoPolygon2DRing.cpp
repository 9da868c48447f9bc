/*
 * Carries the polygon operations that do not depend on how the vertices are stored. Edits go to
 * the poly-line base first and then drop the cached species and orientation, so that a result for
 * the old outline is not reused. Queries and clips hand the ring, as its concrete form, to the
 * chain algorithms or to the shape it is tested against. The crossing operators work in two steps:
 * a clip, then a conversion of the clipped pieces to intersections.
 */
#include "geometry/QLGeoPolygon2DRing.h"

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoChain2D.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoPolyLine2DArray.h"
#include "geometry/QLGeoPolyLine2DList.h"
#include "geometry/QLGeoPolygon2DArray.h"
#include "geometry/QLGeoPolygon2DList.h"

using Chain = QLGeoChain2D;

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::ResetCache() { Chain::ResetCache(Self()); }

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::AddLast(const QLGeoPoint2D& p) {
    // The call is qualified because the ring's AddLast hides the base's; unqualified, it would
    // come back here and recurse without end. The reset follows even if the new point leaves the
    // shape convex, as nothing here examines it. The other edits keep this pattern.
    PolyLine::AddLast(p);
    ResetCache();
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::AddFirst(const QLGeoPoint2D& p) {
    PolyLine::AddFirst(p);
    ResetCache();
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::Add(const QLGeoPoint2D& p, unsigned i) {
    PolyLine::Add(p, i);
    ResetCache();
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::AddLast(const QLList<QLGeoPoint2D>& c) {
    PolyLine::AddLast(c);
    ResetCache();
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::AddLast(const QLArray<QLGeoPoint2D>& c) {
    PolyLine::AddLast(c);
    ResetCache();
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::Add(const QLList<QLGeoPoint2D>& c, unsigned i) {
    PolyLine::Add(c, i);
    ResetCache();
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::Add(const QLArray<QLGeoPoint2D>& c, unsigned i) {
    PolyLine::Add(c, i);
    ResetCache();
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::AddFirst(const QLList<QLGeoPoint2D>& c) {
    PolyLine::AddFirst(c);
    ResetCache();
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::AddFirst(const QLArray<QLGeoPoint2D>& c) {
    PolyLine::AddFirst(c);
    ResetCache();
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::Set(const QLGeoPoint2D& p, unsigned i) {
    PolyLine::Set(p, i);
    ResetCache();
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::Delete() {
    PolyLine::Delete();
    ResetCache();
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::DeleteFirst() {
    PolyLine::DeleteFirst();
    ResetCache();
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::DeleteLast() {
    PolyLine::DeleteLast();
    ResetCache();
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::Delete(unsigned i) {
    PolyLine::Delete(i);
    ResetCache();
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::Delete(unsigned from, unsigned to) {
    PolyLine::Delete(from, to);
    ResetCache();
}

// kValid is stored without raising the flag, since a valid ring may still be convex or concave. So
// kConvex (3) sets the flag to 1, while kValid (2) leaves it as it was. The value is taken on the
// caller's word; no vertex is looked at.
template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::SetSpeciesOfPolygon(int16_t species) {
    mswSpecies = species;
    if (species == kInvalid || species == kConvex || species == kConcave)
        mbSpeciesUpToDate = 1;
}

// Every value but kUndetermined raises the flag, so kOnALine counts as a finished result. The flag
// is not lowered here; dropping a result is the work of ResetCache.
template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::SetOrientationOfPolygon(int16_t orientation) {
    mswOrientation = orientation;
    if (orientation != kUndetermined)
        mbOrientationUpToDate = 1;
}

template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsReallyValid() { return Chain::IsReallyValid(Self()); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsValid() { return Chain::IsValid(Self()); }
template <class PolyLine, class Polygon>
int QLGeoPolygon2DRing<PolyLine, Polygon>::UpdateSpeciesOfPolygon() { return Chain::UpdateSpecies(Self()); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsConvex() { return Chain::IsConvex(Self()); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsConcave() { return Chain::IsConcave(Self()); }
template <class PolyLine, class Polygon>
int QLGeoPolygon2DRing<PolyLine, Polygon>::UpdateOrientationOfPolygon() { return Chain::UpdateOrientation(Self()); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsClockwise() { return Chain::HasOrientation(Self(), kClockwise); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsCounterClockwise() { return Chain::HasOrientation(Self(), kCounterClockwise); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsOnALine() { return Chain::HasOrientation(Self(), kOnALine); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsClockwiseForConcavePolygons() const { return Chain::IsClockwiseForConcave(Self()); }

// Being const, this cannot refresh the cache and has to work with the species as it stands, which
// is why each edit must reset it.
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsInside_p(const QLGeoPoint2D& p) const { return Chain::IsInside_p(Self(), p); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsInside_s(const QLGeoSegment2D& s) const { return Chain::IsInside_s(Self(), s); }
// Poly-lines are passed with false, closed rings with true. A polygon is also a poly-line by
// inheritance, so without the polygon overloads below it would be taken for an open chain.
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsInside(const QLGeoPolyLine2DList& polyLine) { return Chain::ContainsChain(Self(), polyLine, false); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsInside(const QLGeoPolyLine2DArray& polyLine) { return Chain::ContainsChain(Self(), polyLine, false); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsInside(const QLGeoBoundingBox2D& box) {
    // The box becomes a temporary ring of this same form, alive until the call returns. A box from
    // (0, 0) to (4, 2) is tested as (4, 0), (0, 0), (0, 2), (4, 2).
    return Chain::ContainsChain(Self(), Polygon(box), true);
}
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsInside(const QLGeoPolygon2DList& polygon) { return Chain::ContainsChain(Self(), polygon, true); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsInside(const QLGeoPolygon2DArray& polygon) { return Chain::ContainsChain(Self(), polygon, true); }

// The shape does the test with the polygon as its argument. Self() matters for the overload
// chosen: *this has the ring's type, which converts to its poly-line base, so a segment would pick
// its open-chain test and miss the closing edge.
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsIntersecting(const QLGeoLine2D& l) const { return l.IsIntersecting(Self()); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsIntersecting(const QLGeoHalfLine2D& h) const { return h.IsIntersecting(Self()); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsIntersecting(const QLGeoSegment2D& s) const { return s.IsIntersecting(Self()); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsIntersecting(const QLGeoBoundingBox2D& box) const { return box.IsIntersecting(Self()); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsIntersecting(const QLGeoPolyLine2DList& polyLine) const {
    return Chain::MeetsPolyLine(Self(), polyLine);
}
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsIntersecting(const QLGeoPolyLine2DArray& polyLine) const {
    return Chain::MeetsPolyLine(Self(), polyLine);
}
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsIntersecting(const QLGeoPolygon2DList& polygon) const { return Chain::MeetsPolygon(Self(), polygon); }
template <class PolyLine, class Polygon>
bool QLGeoPolygon2DRing<PolyLine, Polygon>::IsIntersecting(const QLGeoPolygon2DArray& polygon) const { return Chain::MeetsPolygon(Self(), polygon); }

template <class PolyLine, class Polygon>
float QLGeoPolygon2DRing<PolyLine, Polygon>::GetApproximativeDistanceToBoundary(const QLGeoPoint2D& p, float k) const {
    return Chain::DistanceToBoundary(Self(), p, k);
}

// The two flags say whether the shape ends at its first and at its second point. In a box from (0,
// 0) to (4, 2), the points (1, 1) and (3, 1) give (1, 1) to (3, 1) as a segment, (1, 1) to (4, 1)
// as a half-line and (0, 1) to (4, 1) as a line.
template <class PolyLine, class Polygon>
QLList<QLGeoSegment2D> QLGeoPolygon2DRing<PolyLine, Polygon>::Clip(const QLGeoLine2D& l) const { return Chain::ClipStraight(Self(), l, false, false); }
template <class PolyLine, class Polygon>
QLList<QLGeoSegment2D> QLGeoPolygon2DRing<PolyLine, Polygon>::Clip(const QLGeoHalfLine2D& h) const { return Chain::ClipStraight(Self(), h, true, false); }
template <class PolyLine, class Polygon>
QLList<QLGeoSegment2D> QLGeoPolygon2DRing<PolyLine, Polygon>::Clip(const QLGeoSegment2D& s) const { return Chain::ClipStraight(Self(), s, true, true); }

template <class PolyLine, class Polygon>
QLList<QLGeoSegment2D> QLGeoPolygon2DRing<PolyLine, Polygon>::ClipSegmentOrWhatever(const QLGeoLine2D& l, bool boundedFirst,
                                                                 bool boundedSecond) const {
    return Chain::ClipSegmentOrWhatever(Self(), l, boundedFirst, boundedSecond);
}

// Uses no vertex of this polygon: the segments alone decide the result.
template <class PolyLine, class Polygon>
QLList<QLGeoIntersection2D> QLGeoPolygon2DRing<PolyLine, Polygon>::ConvertToIntersectionList(const QLList<QLGeoSegment2D>& segments) const {
    return Chain::SegmentsToIntersections(segments);
}

template <class PolyLine, class Polygon>
QLList<QLGeoIntersection2D> QLGeoPolygon2DRing<PolyLine, Polygon>::operator^(const QLGeoLine2D& l) const { return ConvertToIntersectionList(Clip(l)); }
template <class PolyLine, class Polygon>
QLList<QLGeoIntersection2D> QLGeoPolygon2DRing<PolyLine, Polygon>::operator^(const QLGeoHalfLine2D& h) const { return ConvertToIntersectionList(Clip(h)); }
template <class PolyLine, class Polygon>
QLList<QLGeoIntersection2D> QLGeoPolygon2DRing<PolyLine, Polygon>::operator^(const QLGeoSegment2D& s) const { return ConvertToIntersectionList(Clip(s)); }

// The indices run on across fragments without a separator, and a fragment of n points accounts for
// n - 1 of them. Fragments of 3 and 2 points thus come with 2 + 1 = 3 indices.
template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::MyClip(const QLGeoPolyLine2DList& polyLine, QLList<unsigned int>& indices,
                                QLListAutoDelete<QLGeoPolyLine2DList*>& fragments) const {
    Chain::ClipPolyLine(Self(), polyLine, indices, fragments);
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::Clip(const QLGeoPolyLine2DList& polyLine, QLListAutoDelete<QLGeoPolyLine2DList*>& fragments) const {
    // MyClip needs somewhere to put the source segments; this caller has no use for them.
    QLList<unsigned int> indices;
    MyClip(polyLine, indices, fragments);
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::Clip(const QLGeoPolyLine2DArray& polyLine, QLListAutoDelete<QLGeoPolyLine2DList*>& fragments) const {
    Clip(QLGeoPolyLine2DList(polyLine), fragments);
}

// Both lists must come from the same MyClip call and keep their order, since only position ties an
// index to its point.
template <class PolyLine, class Polygon>
QLList<QLGeoIntersection2D> QLGeoPolygon2DRing<PolyLine, Polygon>::ConvertToIntersectionList(
    const QLListAutoDelete<QLGeoPolyLine2DList*>& fragments, const QLList<unsigned int>& indices) const {
    return Chain::FragmentsToIntersections(fragments, indices);
}

template <class PolyLine, class Polygon>
QLList<QLGeoIntersection2D> QLGeoPolygon2DRing<PolyLine, Polygon>::operator^(const QLGeoPolyLine2DList& polyLine) const {
    QLList<unsigned int> indices;
    // This local list owns the fragments and frees them on return, so the conversion has to run
    // before it goes out of scope.
    QLListAutoDelete<QLGeoPolyLine2DList*> fragments;
    MyClip(polyLine, indices, fragments);
    return ConvertToIntersectionList(fragments, indices);
}

template <class PolyLine, class Polygon>
QLList<QLGeoIntersection2D> QLGeoPolygon2DRing<PolyLine, Polygon>::operator^(const QLGeoPolyLine2DArray& polyLine) const {
    return Self() ^ QLGeoPolyLine2DList(polyLine);
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::ClipPolygonAgainstHalfplane(const QLGeoPolygon2DList& input, const QLGeoVector2D& normal,
                                                     const QLGeoPoint2D& point, QLGeoPolygon2DList& output) const {
    // Works on the arguments alone, not on this polygon's vertices. With normal (1, 0) and point
    // (2, 0) the kept side is x - 2 >= 0, so a box from (0, 0) to (4, 2) is cut down to x from 2
    // to 4.
    Chain::ClipAgainstHalfplane(input, normal, point, output);
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::ClipAttached(const QLGeoPolygon2DList& subject, QLGeoPolygon2DList& output) {
    Chain::ClipPolygon(Self(), subject, output);
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::ClipAttached(const QLGeoPolygon2DArray& subject, QLGeoPolygon2DList& output) {
    Chain::ClipPolygon(Self(), subject, output);
}

template <class PolyLine, class Polygon>
void QLGeoPolygon2DRing<PolyLine, Polygon>::ClipAttached(const QLGeoBoundingBox2D& box, QLGeoPolygon2DList& output) {
    // The roles are swapped, which is fine because the common part of two shapes is the same
    // either way round.
    box.ClipAttached(Self(), output);
}

// The form headers declare these instantiations extern and the bodies live in this source file, so
// without these two lines callers would not link. They must stay below the definitions, because
// only members already defined are instantiated. Another storage form would need its own line.
template class QLGeoPolygon2DRing<QLGeoPolyLine2DList, QLGeoPolygon2DList>;
template class QLGeoPolygon2DRing<QLGeoPolyLine2DArray, QLGeoPolygon2DArray>;
