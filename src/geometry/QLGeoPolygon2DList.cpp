#include "geometry/QLGeoPolygon2DList.h"

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoChain2D.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoPolyLine2DArray.h"
#include "geometry/QLGeoPolygon2DArray.h"

using Chain = QLGeoChain2D;

QLGeoPolygon2DList::QLGeoPolygon2DList(const QLGeoPolygon2DList& other) : QLGeoPolyLine2DList(other) {
    Chain::CopyCache(*this, other);
}

QLGeoPolygon2DList::QLGeoPolygon2DList(const QLGeoPolygon2DArray& other) { Copy(other); }

QLGeoPolygon2DList::QLGeoPolygon2DList(const QLGeoPolyLine2DList& polyLine) : QLGeoPolyLine2DList(polyLine) {
    ResetCache();
}

QLGeoPolygon2DList::QLGeoPolygon2DList(const QLGeoBoundingBox2D& box) {
    if (box.IsSomewhere()) {
        const QLGeoPoint2D& low = box.GetMin();
        const QLGeoPoint2D& high = box.GetMax();
        QLGeoPolyLine2DList::AddLast(QLGeoPoint2D(high.x, low.y));
        QLGeoPolyLine2DList::AddLast(low);
        QLGeoPolyLine2DList::AddLast(QLGeoPoint2D(low.x, high.y));
        QLGeoPolyLine2DList::AddLast(high);
    }
    Chain::SetCache(*this, kConvex, kCounterClockwise, false, false);
}

void QLGeoPolygon2DList::Copy(const QLGeoPolygon2DList& other) {
    QLGeoPolyLine2DList::Copy(other);
    Chain::CopyCache(*this, other);
}

void QLGeoPolygon2DList::Copy(const QLGeoPolygon2DArray& other) {
    QLGeoPolyLine2DList::Copy(other);
    Chain::CopyCache(*this, other);
}

void QLGeoPolygon2DList::ResetCache() { Chain::ResetCache(*this); }

void QLGeoPolygon2DList::AddLast(const QLGeoPoint2D& p) {
    QLGeoPolyLine2DList::AddLast(p);
    ResetCache();
}

void QLGeoPolygon2DList::AddFirst(const QLGeoPoint2D& p) {
    QLGeoPolyLine2DList::AddFirst(p);
    ResetCache();
}

void QLGeoPolygon2DList::Add(const QLGeoPoint2D& p, unsigned i) {
    QLGeoPolyLine2DList::Add(p, i);
    ResetCache();
}

void QLGeoPolygon2DList::AddLast(const QLList<QLGeoPoint2D>& c) {
    QLGeoPolyLine2DList::AddLast(c);
    ResetCache();
}

void QLGeoPolygon2DList::AddLast(const QLArray<QLGeoPoint2D>& c) {
    QLGeoPolyLine2DList::AddLast(c);
    ResetCache();
}

void QLGeoPolygon2DList::Add(const QLList<QLGeoPoint2D>& c, unsigned i) {
    QLGeoPolyLine2DList::Add(c, i);
    ResetCache();
}

void QLGeoPolygon2DList::Add(const QLArray<QLGeoPoint2D>& c, unsigned i) {
    QLGeoPolyLine2DList::Add(c, i);
    ResetCache();
}

void QLGeoPolygon2DList::AddFirst(const QLList<QLGeoPoint2D>& c) {
    QLGeoPolyLine2DList::AddFirst(c);
    ResetCache();
}

void QLGeoPolygon2DList::AddFirst(const QLArray<QLGeoPoint2D>& c) {
    QLGeoPolyLine2DList::AddFirst(c);
    ResetCache();
}

void QLGeoPolygon2DList::Set(const QLGeoPoint2D& p, unsigned i) {
    QLGeoPolyLine2DList::Set(p, i);
    ResetCache();
}

void QLGeoPolygon2DList::Delete() {
    QLGeoPolyLine2DList::Delete();
    ResetCache();
}

void QLGeoPolygon2DList::DeleteFirst() {
    QLGeoPolyLine2DList::DeleteFirst();
    ResetCache();
}

void QLGeoPolygon2DList::DeleteLast() {
    QLGeoPolyLine2DList::DeleteLast();
    ResetCache();
}

void QLGeoPolygon2DList::Delete(unsigned i) {
    QLGeoPolyLine2DList::Delete(i);
    ResetCache();
}

void QLGeoPolygon2DList::Delete(unsigned from, unsigned to) {
    QLGeoPolyLine2DList::Delete(from, to);
    ResetCache();
}

void QLGeoPolygon2DList::SetSpeciesOfPolygon(int16_t species) {
    mswSpecies = species;
    if (species == kInvalid || species == kConvex || species == kConcave)
        mbSpeciesUpToDate = 1;
}

void QLGeoPolygon2DList::SetOrientationOfPolygon(int16_t orientation) {
    mswOrientation = orientation;
    if (orientation != kUndetermined)
        mbOrientationUpToDate = 1;
}

bool QLGeoPolygon2DList::IsReallyValid() { return Chain::IsReallyValid(*this); }
bool QLGeoPolygon2DList::IsValid() { return Chain::IsValid(*this); }
int QLGeoPolygon2DList::UpdateSpeciesOfPolygon() { return Chain::UpdateSpecies(*this); }
bool QLGeoPolygon2DList::IsConvex() { return Chain::IsConvex(*this); }
bool QLGeoPolygon2DList::IsConcave() { return Chain::IsConcave(*this); }
int QLGeoPolygon2DList::UpdateOrientationOfPolygon() { return Chain::UpdateOrientation(*this); }
bool QLGeoPolygon2DList::IsClockwise() { return Chain::HasOrientation(*this, kClockwise); }
bool QLGeoPolygon2DList::IsCounterClockwise() { return Chain::HasOrientation(*this, kCounterClockwise); }
bool QLGeoPolygon2DList::IsOnALine() { return Chain::HasOrientation(*this, kOnALine); }
bool QLGeoPolygon2DList::IsClockwiseForConcavePolygons() const { return Chain::IsClockwiseForConcave(*this); }

bool QLGeoPolygon2DList::IsInside_p(const QLGeoPoint2D& p) const { return Chain::IsInside_p(*this, p); }
bool QLGeoPolygon2DList::IsInside_s(const QLGeoSegment2D& s) const { return Chain::IsInside_s(*this, s); }
bool QLGeoPolygon2DList::IsInside(const QLGeoPolyLine2DList& polyLine) { return Chain::ContainsChain(*this, polyLine, false); }
bool QLGeoPolygon2DList::IsInside(const QLGeoPolyLine2DArray& polyLine) { return Chain::ContainsChain(*this, polyLine, false); }
bool QLGeoPolygon2DList::IsInside(const QLGeoBoundingBox2D& box) {
    return Chain::ContainsChain(*this, QLGeoPolygon2DList(box), true);
}
bool QLGeoPolygon2DList::IsInside(const QLGeoPolygon2DList& polygon) { return Chain::ContainsChain(*this, polygon, true); }
bool QLGeoPolygon2DList::IsInside(const QLGeoPolygon2DArray& polygon) { return Chain::ContainsChain(*this, polygon, true); }

bool QLGeoPolygon2DList::IsIntersecting(const QLGeoLine2D& l) const { return l.IsIntersecting(*this); }
bool QLGeoPolygon2DList::IsIntersecting(const QLGeoHalfLine2D& h) const { return h.IsIntersecting(*this); }
bool QLGeoPolygon2DList::IsIntersecting(const QLGeoSegment2D& s) const { return s.IsIntersecting(*this); }
bool QLGeoPolygon2DList::IsIntersecting(const QLGeoBoundingBox2D& box) const { return box.IsIntersecting(*this); }
bool QLGeoPolygon2DList::IsIntersecting(const QLGeoPolyLine2DList& polyLine) const {
    return Chain::MeetsPolyLine(*this, polyLine);
}
bool QLGeoPolygon2DList::IsIntersecting(const QLGeoPolyLine2DArray& polyLine) const {
    return Chain::MeetsPolyLine(*this, polyLine);
}
bool QLGeoPolygon2DList::IsIntersecting(const QLGeoPolygon2DList& polygon) const { return Chain::MeetsPolygon(*this, polygon); }
bool QLGeoPolygon2DList::IsIntersecting(const QLGeoPolygon2DArray& polygon) const { return Chain::MeetsPolygon(*this, polygon); }

float QLGeoPolygon2DList::GetApproximativeDistanceToBoundary(const QLGeoPoint2D& p, float k) const {
    return Chain::DistanceToBoundary(*this, p, k);
}

QLList<QLGeoSegment2D> QLGeoPolygon2DList::Clip(const QLGeoLine2D& l) const { return Chain::ClipStraight(*this, l, false, false); }
QLList<QLGeoSegment2D> QLGeoPolygon2DList::Clip(const QLGeoHalfLine2D& h) const { return Chain::ClipStraight(*this, h, true, false); }
QLList<QLGeoSegment2D> QLGeoPolygon2DList::Clip(const QLGeoSegment2D& s) const { return Chain::ClipStraight(*this, s, true, true); }

QLList<QLGeoSegment2D> QLGeoPolygon2DList::ClipSegmentOrWhatever(const QLGeoLine2D& l, bool boundedFirst,
                                                                 bool boundedSecond) const {
    return Chain::ClipSegmentOrWhatever(*this, l, boundedFirst, boundedSecond);
}

QLList<QLGeoIntersection2D> QLGeoPolygon2DList::ConvertToIntersectionList(const QLList<QLGeoSegment2D>& segments) const {
    return Chain::SegmentsToIntersections(segments);
}

QLList<QLGeoIntersection2D> QLGeoPolygon2DList::operator^(const QLGeoLine2D& l) const { return ConvertToIntersectionList(Clip(l)); }
QLList<QLGeoIntersection2D> QLGeoPolygon2DList::operator^(const QLGeoHalfLine2D& h) const { return ConvertToIntersectionList(Clip(h)); }
QLList<QLGeoIntersection2D> QLGeoPolygon2DList::operator^(const QLGeoSegment2D& s) const { return ConvertToIntersectionList(Clip(s)); }

void QLGeoPolygon2DList::MyClip(const QLGeoPolyLine2DList& polyLine, QLList<unsigned int>& indices,
                                QLListAutoDelete<QLGeoPolyLine2DList*>& fragments) const {
    Chain::ClipPolyLine(*this, polyLine, indices, fragments);
}

void QLGeoPolygon2DList::Clip(const QLGeoPolyLine2DList& polyLine, QLListAutoDelete<QLGeoPolyLine2DList*>& fragments) const {
    QLList<unsigned int> indices;
    MyClip(polyLine, indices, fragments);
}

void QLGeoPolygon2DList::Clip(const QLGeoPolyLine2DArray& polyLine, QLListAutoDelete<QLGeoPolyLine2DList*>& fragments) const {
    Clip(QLGeoPolyLine2DList(polyLine), fragments);
}

QLList<QLGeoIntersection2D> QLGeoPolygon2DList::ConvertToIntersectionList(
    const QLListAutoDelete<QLGeoPolyLine2DList*>& fragments, const QLList<unsigned int>& indices) const {
    return Chain::FragmentsToIntersections(fragments, indices);
}

QLList<QLGeoIntersection2D> QLGeoPolygon2DList::operator^(const QLGeoPolyLine2DList& polyLine) const {
    QLList<unsigned int> indices;
    QLListAutoDelete<QLGeoPolyLine2DList*> fragments;
    MyClip(polyLine, indices, fragments);
    return ConvertToIntersectionList(fragments, indices);
}

QLList<QLGeoIntersection2D> QLGeoPolygon2DList::operator^(const QLGeoPolyLine2DArray& polyLine) const {
    return *this ^ QLGeoPolyLine2DList(polyLine);
}

void QLGeoPolygon2DList::ClipPolygonAgainstHalfplane(const QLGeoPolygon2DList& input, const QLGeoVector2D& normal,
                                                     const QLGeoPoint2D& point, QLGeoPolygon2DList& output) const {
    Chain::ClipAgainstHalfplane(input, normal, point, output);
}

void QLGeoPolygon2DList::ClipAttached(const QLGeoPolygon2DList& subject, QLGeoPolygon2DList& output) {
    Chain::ClipPolygon(*this, subject, output);
}

void QLGeoPolygon2DList::ClipAttached(const QLGeoPolygon2DArray& subject, QLGeoPolygon2DList& output) {
    Chain::ClipPolygon(*this, subject, output);
}

void QLGeoPolygon2DList::ClipAttached(const QLGeoBoundingBox2D& box, QLGeoPolygon2DList& output) {
    box.ClipAttached(*this, output);
}
