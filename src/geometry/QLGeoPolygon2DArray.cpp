#include "geometry/QLGeoPolygon2DArray.h"

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoChain2D.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoPolyLine2DList.h"
#include "geometry/QLGeoPolygon2DList.h"

using Chain = QLGeoChain2D;

QLGeoPolygon2DArray::QLGeoPolygon2DArray(const QLGeoPolygon2DArray& other) : QLGeoPolyLine2DArray(other) {
    Chain::CopyCache(*this, other);
}

QLGeoPolygon2DArray::QLGeoPolygon2DArray(const QLGeoPolygon2DList& other) { Copy(other); }

QLGeoPolygon2DArray::QLGeoPolygon2DArray(const QLGeoPolyLine2DList& polyLine) : QLGeoPolyLine2DArray(polyLine) {
    ResetCache();
}

QLGeoPolygon2DArray::QLGeoPolygon2DArray(const QLGeoPolyLine2DArray& polyLine) : QLGeoPolyLine2DArray(polyLine) {
    ResetCache();
}

QLGeoPolygon2DArray::QLGeoPolygon2DArray(const QLGeoBoundingBox2D& box) {
    if (box.IsSomewhere()) {
        const QLGeoPoint2D& low = box.GetMin();
        const QLGeoPoint2D& high = box.GetMax();
        QLGeoPolyLine2DArray::AddLast(QLGeoPoint2D(high.x, low.y));
        QLGeoPolyLine2DArray::AddLast(low);
        QLGeoPolyLine2DArray::AddLast(QLGeoPoint2D(low.x, high.y));
        QLGeoPolyLine2DArray::AddLast(high);
    }
    Chain::SetCache(*this, kConvex, kCounterClockwise, false, false);
}

void QLGeoPolygon2DArray::Copy(const QLGeoPolygon2DList& other) {
    QLGeoPolyLine2DArray::Copy(other);
    Chain::CopyCache(*this, other);
}

void QLGeoPolygon2DArray::Copy(const QLGeoPolygon2DArray& other) {
    QLGeoPolyLine2DArray::Copy(other);
    Chain::CopyCache(*this, other);
}

void QLGeoPolygon2DArray::ResetCache() { Chain::ResetCache(*this); }

void QLGeoPolygon2DArray::AddLast(const QLGeoPoint2D& p) {
    QLGeoPolyLine2DArray::AddLast(p);
    ResetCache();
}

void QLGeoPolygon2DArray::AddFirst(const QLGeoPoint2D& p) {
    QLGeoPolyLine2DArray::AddFirst(p);
    ResetCache();
}

void QLGeoPolygon2DArray::Add(const QLGeoPoint2D& p, unsigned i) {
    QLGeoPolyLine2DArray::Add(p, i);
    ResetCache();
}

void QLGeoPolygon2DArray::AddLast(const QLList<QLGeoPoint2D>& c) {
    QLGeoPolyLine2DArray::AddLast(c);
    ResetCache();
}

void QLGeoPolygon2DArray::AddLast(const QLArray<QLGeoPoint2D>& c) {
    QLGeoPolyLine2DArray::AddLast(c);
    ResetCache();
}

void QLGeoPolygon2DArray::Add(const QLList<QLGeoPoint2D>& c, unsigned i) {
    QLGeoPolyLine2DArray::Add(c, i);
    ResetCache();
}

void QLGeoPolygon2DArray::Add(const QLArray<QLGeoPoint2D>& c, unsigned i) {
    QLGeoPolyLine2DArray::Add(c, i);
    ResetCache();
}

void QLGeoPolygon2DArray::AddFirst(const QLList<QLGeoPoint2D>& c) {
    QLGeoPolyLine2DArray::AddFirst(c);
    ResetCache();
}

void QLGeoPolygon2DArray::AddFirst(const QLArray<QLGeoPoint2D>& c) {
    QLGeoPolyLine2DArray::AddFirst(c);
    ResetCache();
}

void QLGeoPolygon2DArray::Set(const QLGeoPoint2D& p, unsigned i) {
    QLGeoPolyLine2DArray::Set(p, i);
    ResetCache();
}

void QLGeoPolygon2DArray::Delete() {
    QLGeoPolyLine2DArray::Delete();
    ResetCache();
}

void QLGeoPolygon2DArray::DeleteFirst() {
    QLGeoPolyLine2DArray::DeleteFirst();
    ResetCache();
}

void QLGeoPolygon2DArray::DeleteLast() {
    QLGeoPolyLine2DArray::DeleteLast();
    ResetCache();
}

void QLGeoPolygon2DArray::Delete(unsigned i) {
    QLGeoPolyLine2DArray::Delete(i);
    ResetCache();
}

void QLGeoPolygon2DArray::Delete(unsigned from, unsigned to) {
    QLGeoPolyLine2DArray::Delete(from, to);
    ResetCache();
}

void QLGeoPolygon2DArray::SetSpeciesOfPolygon(int16_t species) {
    mswSpecies = species;
    if (species == kInvalid || species == kConvex || species == kConcave)
        mbSpeciesUpToDate = 1;
}

void QLGeoPolygon2DArray::SetOrientationOfPolygon(int16_t orientation) {
    mswOrientation = orientation;
    if (orientation != kUndetermined)
        mbOrientationUpToDate = 1;
}

bool QLGeoPolygon2DArray::IsReallyValid() { return Chain::IsReallyValid(*this); }
bool QLGeoPolygon2DArray::IsValid() { return Chain::IsValid(*this); }
int QLGeoPolygon2DArray::UpdateSpeciesOfPolygon() { return Chain::UpdateSpecies(*this); }
bool QLGeoPolygon2DArray::IsConvex() { return Chain::IsConvex(*this); }
bool QLGeoPolygon2DArray::IsConcave() { return Chain::IsConcave(*this); }
int QLGeoPolygon2DArray::UpdateOrientationOfPolygon() { return Chain::UpdateOrientation(*this); }
bool QLGeoPolygon2DArray::IsClockwise() { return Chain::HasOrientation(*this, kClockwise); }
bool QLGeoPolygon2DArray::IsCounterClockwise() { return Chain::HasOrientation(*this, kCounterClockwise); }
bool QLGeoPolygon2DArray::IsOnALine() { return Chain::HasOrientation(*this, kOnALine); }
bool QLGeoPolygon2DArray::IsClockwiseForConcavePolygons() const { return Chain::IsClockwiseForConcave(*this); }

bool QLGeoPolygon2DArray::IsInside_p(const QLGeoPoint2D& p) const { return Chain::IsInside_p(*this, p); }
bool QLGeoPolygon2DArray::IsInside_s(const QLGeoSegment2D& s) const { return Chain::IsInside_s(*this, s); }
bool QLGeoPolygon2DArray::IsInside(const QLGeoPolyLine2DList& polyLine) { return Chain::ContainsChain(*this, polyLine, false); }
bool QLGeoPolygon2DArray::IsInside(const QLGeoPolyLine2DArray& polyLine) { return Chain::ContainsChain(*this, polyLine, false); }
bool QLGeoPolygon2DArray::IsInside(const QLGeoBoundingBox2D& box) {
    return Chain::ContainsChain(*this, QLGeoPolygon2DArray(box), true);
}
bool QLGeoPolygon2DArray::IsInside(const QLGeoPolygon2DList& polygon) { return Chain::ContainsChain(*this, polygon, true); }
bool QLGeoPolygon2DArray::IsInside(const QLGeoPolygon2DArray& polygon) { return Chain::ContainsChain(*this, polygon, true); }

bool QLGeoPolygon2DArray::IsIntersecting(const QLGeoLine2D& l) const { return l.IsIntersecting(*this); }
bool QLGeoPolygon2DArray::IsIntersecting(const QLGeoHalfLine2D& h) const { return h.IsIntersecting(*this); }
bool QLGeoPolygon2DArray::IsIntersecting(const QLGeoSegment2D& s) const { return s.IsIntersecting(*this); }
bool QLGeoPolygon2DArray::IsIntersecting(const QLGeoBoundingBox2D& box) const { return box.IsIntersecting(*this); }
bool QLGeoPolygon2DArray::IsIntersecting(const QLGeoPolyLine2DList& polyLine) const {
    return Chain::MeetsPolyLine(*this, polyLine);
}
bool QLGeoPolygon2DArray::IsIntersecting(const QLGeoPolyLine2DArray& polyLine) const {
    return Chain::MeetsPolyLine(*this, polyLine);
}
bool QLGeoPolygon2DArray::IsIntersecting(const QLGeoPolygon2DList& polygon) const { return Chain::MeetsPolygon(*this, polygon); }
bool QLGeoPolygon2DArray::IsIntersecting(const QLGeoPolygon2DArray& polygon) const { return Chain::MeetsPolygon(*this, polygon); }

float QLGeoPolygon2DArray::GetApproximativeDistanceToBoundary(const QLGeoPoint2D& p, float k) const {
    return Chain::DistanceToBoundary(*this, p, k);
}

QLList<QLGeoSegment2D> QLGeoPolygon2DArray::Clip(const QLGeoLine2D& l) const { return Chain::ClipStraight(*this, l, false, false); }
QLList<QLGeoSegment2D> QLGeoPolygon2DArray::Clip(const QLGeoHalfLine2D& h) const { return Chain::ClipStraight(*this, h, true, false); }
QLList<QLGeoSegment2D> QLGeoPolygon2DArray::Clip(const QLGeoSegment2D& s) const { return Chain::ClipStraight(*this, s, true, true); }

QLList<QLGeoSegment2D> QLGeoPolygon2DArray::ClipSegmentOrWhatever(const QLGeoLine2D& l, bool boundedFirst,
                                                                 bool boundedSecond) const {
    return Chain::ClipSegmentOrWhatever(*this, l, boundedFirst, boundedSecond);
}

QLList<QLGeoIntersection2D> QLGeoPolygon2DArray::ConvertToIntersectionList(const QLList<QLGeoSegment2D>& segments) const {
    return Chain::SegmentsToIntersections(segments);
}

QLList<QLGeoIntersection2D> QLGeoPolygon2DArray::operator^(const QLGeoLine2D& l) const { return ConvertToIntersectionList(Clip(l)); }
QLList<QLGeoIntersection2D> QLGeoPolygon2DArray::operator^(const QLGeoHalfLine2D& h) const { return ConvertToIntersectionList(Clip(h)); }
QLList<QLGeoIntersection2D> QLGeoPolygon2DArray::operator^(const QLGeoSegment2D& s) const { return ConvertToIntersectionList(Clip(s)); }

void QLGeoPolygon2DArray::MyClip(const QLGeoPolyLine2DList& polyLine, QLList<unsigned int>& indices,
                                QLListAutoDelete<QLGeoPolyLine2DList*>& fragments) const {
    Chain::ClipPolyLine(*this, polyLine, indices, fragments);
}

void QLGeoPolygon2DArray::Clip(const QLGeoPolyLine2DList& polyLine, QLListAutoDelete<QLGeoPolyLine2DList*>& fragments) const {
    QLList<unsigned int> indices;
    MyClip(polyLine, indices, fragments);
}

void QLGeoPolygon2DArray::Clip(const QLGeoPolyLine2DArray& polyLine, QLListAutoDelete<QLGeoPolyLine2DList*>& fragments) const {
    Clip(QLGeoPolyLine2DList(polyLine), fragments);
}

QLList<QLGeoIntersection2D> QLGeoPolygon2DArray::ConvertToIntersectionList(
    const QLListAutoDelete<QLGeoPolyLine2DList*>& fragments, const QLList<unsigned int>& indices) const {
    return Chain::FragmentsToIntersections(fragments, indices);
}

QLList<QLGeoIntersection2D> QLGeoPolygon2DArray::operator^(const QLGeoPolyLine2DList& polyLine) const {
    QLList<unsigned int> indices;
    QLListAutoDelete<QLGeoPolyLine2DList*> fragments;
    MyClip(polyLine, indices, fragments);
    return ConvertToIntersectionList(fragments, indices);
}

QLList<QLGeoIntersection2D> QLGeoPolygon2DArray::operator^(const QLGeoPolyLine2DArray& polyLine) const {
    return *this ^ QLGeoPolyLine2DList(polyLine);
}

void QLGeoPolygon2DArray::ClipPolygonAgainstHalfplane(const QLGeoPolygon2DList& input, const QLGeoVector2D& normal,
                                                     const QLGeoPoint2D& point, QLGeoPolygon2DList& output) const {
    Chain::ClipAgainstHalfplane(input, normal, point, output);
}

void QLGeoPolygon2DArray::ClipAttached(const QLGeoPolygon2DList& subject, QLGeoPolygon2DList& output) {
    Chain::ClipPolygon(*this, subject, output);
}

void QLGeoPolygon2DArray::ClipAttached(const QLGeoPolygon2DArray& subject, QLGeoPolygon2DList& output) {
    Chain::ClipPolygon(*this, subject, output);
}

void QLGeoPolygon2DArray::ClipAttached(const QLGeoBoundingBox2D& box, QLGeoPolygon2DList& output) {
    box.ClipAttached(*this, output);
}
