/*
 * Tests and computes where a ray meets lines, other rays, segments, poly-lines and polygons. Pairs
 * with a line are handed to the line's own operators, so that logic exists once. Ray and segment
 * pairs with ^ go through the shared Intersect, which needs a tag for each operand's kind. Chains
 * and polygons are left to QLGeoChain2D, which receives the ray itself.
 */
#include "geometry/QLGeoHalfLine2D.h"

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoChain2D.h"
#include "geometry/QLGeoPolyLine2DArray.h"
#include "geometry/QLGeoPolyLine2DList.h"
#include "geometry/QLGeoPolygon2DArray.h"
#include "geometry/QLGeoPolygon2DList.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoSegment2D.h"

bool QLGeoHalfLine2D::operator==(const QLGeoHalfLine2D& other) const {
    return p1 == other.p1 && (p2 - p1).Det(other.p2 - other.p1) == 0.0f;
}

bool QLGeoHalfLine2D::IsIntersecting(const QLGeoLine2D& l) const { return l.IsIntersecting(*this); }

// Builds the full intersection and looks only at its kind, so parallel and overlapping rays follow
// the same rules as operator^.
bool QLGeoHalfLine2D::IsIntersecting(const QLGeoHalfLine2D& other) const {
    return (*this ^ other).GetType() != QLGeoIntersection2D::kNone;
}

bool QLGeoHalfLine2D::IsIntersecting(const QLGeoSegment2D& s) const {
    // For a segment on the ray's own carrier every determinant below is zero and the answer is
    // true, so only this box test can turn away one lying behind the origin.
    if (!QLGeoBoundingBox2D(s).IsIntersecting(*this))
        return false;
    const QLGeoVector2D d = p2 - p1;
    const QLGeoVector2D a = s.p1 - p1;
    const QLGeoVector2D b = s.p2 - p1;
    // The signs tell on which side of the carrier each end lies. For a ray from (0,0) through
    // (1,0) and a segment from (2,-1) to (2,1), da is -1 and db is 1.
    const float da = d.Det(a);
    const float db = d.Det(b);
    if (!((da >= 0.0f && db <= 0.0f) || (da <= 0.0f && db >= 0.0f)))
        return false;
    if (a.Det(d) > 0.0f)
        return a.Det(b) >= 0.0f;
    return a.Det(b) <= 0.0f;
}

QLGeoIntersection2D QLGeoHalfLine2D::operator^(const QLGeoLine2D& l) const { return l ^ *this; }

QLGeoIntersection2D QLGeoHalfLine2D::operator^(const QLGeoHalfLine2D& other) const {
    return Intersect(*this, QLGeoIntersection2D::kHalfLine, other, QLGeoIntersection2D::kHalfLine);
}

QLGeoIntersection2D QLGeoHalfLine2D::operator^(const QLGeoSegment2D& s) const {
    return Intersect(*this, QLGeoIntersection2D::kHalfLine, s, QLGeoIntersection2D::kSegment);
}

bool QLGeoHalfLine2D::IsIntersecting(const QLGeoPolyLine2DList& polyLine) const { return QLGeoChain2D::MeetsOpenChain(*this, polyLine); }
bool QLGeoHalfLine2D::IsIntersecting(const QLGeoPolyLine2DArray& polyLine) const { return QLGeoChain2D::MeetsOpenChain(*this, polyLine); }
bool QLGeoHalfLine2D::IsIntersecting(const QLGeoPolygon2DList& polygon) const { return QLGeoChain2D::MeetsRing(*this, polygon); }
bool QLGeoHalfLine2D::IsIntersecting(const QLGeoPolygon2DArray& polygon) const { return QLGeoChain2D::MeetsRing(*this, polygon); }

QLList<QLGeoIntersection2D> QLGeoHalfLine2D::operator^(const QLGeoPolyLine2DList& polyLine) const {
    return QLGeoChain2D::ListOpenChain(*this, polyLine, true);
}
QLList<QLGeoIntersection2D> QLGeoHalfLine2D::operator^(const QLGeoPolyLine2DArray& polyLine) const {
    return QLGeoChain2D::ListOpenChain(*this, polyLine, true);
}
// Every meeting with the outline, as for a line or a segment.
QLList<QLGeoIntersection2D> QLGeoHalfLine2D::operator^(const QLGeoPolygon2DList& polygon) const {
    return QLGeoChain2D::ListRing(*this, polygon);
}
QLList<QLGeoIntersection2D> QLGeoHalfLine2D::operator^(const QLGeoPolygon2DArray& polygon) const {
    return QLGeoChain2D::ListRing(*this, polygon);
}
