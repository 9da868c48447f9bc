/*
 * Tests and computes where a segment meets other shapes. Points and other segments are tested here
 * with a bounding box and signs of determinants, without tolerance. Lines, half-lines and boxes do
 * the work from their side, and chains and rings go to the chain algorithms.
 */
#include "geometry/QLGeoSegment2D.h"

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoChain2D.h"
#include "geometry/QLGeoPolyLine2DArray.h"
#include "geometry/QLGeoPolyLine2DList.h"
#include "geometry/QLGeoPolygon2DArray.h"
#include "geometry/QLGeoPolygon2DList.h"
#include "geometry/QLGeoIntersection2D.h"

bool QLGeoSegment2D::IsIntersecting(const QLGeoPoint2D& q) const {
    // The determinant is zero along the whole carrier, so the box is what excludes points beyond
    // the ends. If p1 equals p2 it is zero for any q and the box alone decides.
    return QLGeoBoundingBox2D(*this).IsInside_p(q) && (p2 - p1).Det(q - p1) == 0.0f;
}

bool QLGeoSegment2D::IsIntersecting(const QLGeoLine2D& l) const { return l.IsIntersecting(*this); }

bool QLGeoSegment2D::IsIntersecting(const QLGeoHalfLine2D& h) const { return h.IsIntersecting(*this); }

bool QLGeoSegment2D::IsIntersecting(const QLGeoSegment2D& other) const {
    // Needed for segments on one carrier: (0, 0)-(1, 0) and (2, 0)-(3, 0) make all four
    // determinants below zero-valued, which would count as meeting.
    if (!QLGeoBoundingBox2D(*this).IsIntersecting(QLGeoBoundingBox2D(other)))
        return false;
    const QLGeoVector2D u = p1 - p2;
    const float a = u.Det(other.p1 - p1);
    const float b = u.Det(other.p2 - p1);
    if (!((a >= 0.0f && b <= 0.0f) || (a <= 0.0f && b >= 0.0f)))
        return false;
    const QLGeoVector2D e = other.p2 - other.p1;
    const float f = e.Det(other.p1 - p1);
    // The difference is taken the other way round than for f, so equal signs mean that p1 and p2
    // lie on opposite sides of the other segment. Zero counts as touching.
    const float g = e.Det(p2 - other.p1);
    return (f <= 0.0f && g <= 0.0f) || (f >= 0.0f && g >= 0.0f);
}

bool QLGeoSegment2D::IsIntersecting(const QLGeoBoundingBox2D& box) const { return box.IsIntersecting(*this); }

bool QLGeoSegment2D::IsBetween(const QLGeoPoint2D& q) const {
    const QLGeoVector2D d = p2 - p1;
    // For (0, 0)-(4, 0) and q = (1, 9) the products are 4 and -12, so q is between, however far
    // off the carrier.
    return (q - p1) * d >= 0.0f && (q - p2) * d <= 0.0f;
}

QLGeoIntersection2D QLGeoSegment2D::operator^(const QLGeoLine2D& l) const { return l ^ *this; }

QLGeoIntersection2D QLGeoSegment2D::operator^(const QLGeoHalfLine2D& h) const { return h ^ *this; }

QLGeoIntersection2D QLGeoSegment2D::operator^(const QLGeoSegment2D& other) const {
    return Intersect(*this, QLGeoIntersection2D::kSegment, other, QLGeoIntersection2D::kSegment);
}

bool QLGeoSegment2D::IsIntersecting(const QLGeoPolyLine2DList& polyLine) const { return QLGeoChain2D::MeetsOpenChain(*this, polyLine); }
bool QLGeoSegment2D::IsIntersecting(const QLGeoPolyLine2DArray& polyLine) const { return QLGeoChain2D::MeetsOpenChain(*this, polyLine); }
bool QLGeoSegment2D::IsIntersecting(const QLGeoPolygon2DList& polygon) const { return QLGeoChain2D::MeetsRing(*this, polygon); }
bool QLGeoSegment2D::IsIntersecting(const QLGeoPolygon2DArray& polygon) const { return QLGeoChain2D::MeetsRing(*this, polygon); }

QLList<QLGeoIntersection2D> QLGeoSegment2D::operator^(const QLGeoPolyLine2DList& polyLine) const {
    return QLGeoChain2D::ListOpenChain(*this, polyLine, false);
}
QLList<QLGeoIntersection2D> QLGeoSegment2D::operator^(const QLGeoPolyLine2DArray& polyLine) const {
    return QLGeoChain2D::ListOpenChain(*this, polyLine, false);
}
QLList<QLGeoIntersection2D> QLGeoSegment2D::operator^(const QLGeoPolygon2DList& polygon) const {
    return QLGeoChain2D::ListRing(*this, polygon);
}
QLList<QLGeoIntersection2D> QLGeoSegment2D::operator^(const QLGeoPolygon2DArray& polygon) const {
    return QLGeoChain2D::ListRing(*this, polygon);
}
