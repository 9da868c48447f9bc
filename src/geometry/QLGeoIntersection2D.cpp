/*
 * Keeps one intersection result as a kind tag plus an untyped pointer to a heap shape that the
 * result owns. The setters copy their argument and hand it to Replace, while Copy goes through
 * CloneShape; both release the previous shape with FreeShape. Since the pointer carries no type,
 * tag and shape must change together: the tag alone decides how a shape is cloned, compared and
 * deleted. The poly-line and polygon headers are included because deleting those shapes needs
 * their complete types.
 */
#include "geometry/QLGeoIntersection2D.h"

#include <utility>

#include "geometry/QLGeoPolyLine2DArray.h"
#include "geometry/QLGeoPolyLine2DList.h"
#include "geometry/QLGeoPolygon2DArray.h"
#include "geometry/QLGeoPolygon2DList.h"

QLGeoIntersection2D& QLGeoIntersection2D::operator=(const QLGeoIntersection2D& other) {
    if (this != &other)
        Copy(other);
    return *this;
}

QLGeoIntersection2D& QLGeoIntersection2D::Copy(const QLGeoIntersection2D& other) {
    if (this == &other)
        return *this;
    // Cloning comes before freeing, so an allocation that throws leaves this result as it was.
    // From the copy constructor the old kind is kNone and there is nothing to free.
    void* pShape = CloneShape(other.mubType, other.mpShape);
    FreeShape(mubType, mpShape);
    mubType = other.mubType;
    muwFirstIndex = other.muwFirstIndex;
    muwSecondIndex = other.muwSecondIndex;
    mpShape = pShape;
    return *this;
}

void QLGeoIntersection2D::DeleteIntersection() {
    // Cleared as well as freed, so a second call or the destructor after an
    // explicit call cannot free the shape twice.
    FreeShape(mubType, mpShape);
    mpShape = nullptr;
    // The two indices are left as they were; only the shape and its kind are reset.
    mubType = kNone;
}

// The new copy is made before Replace frees the old shape, so the argument may refer to the shape
// currently held, as in r.SetPoint(r.GetPoint()).
void QLGeoIntersection2D::SetPoint(const QLGeoPoint2D& p) { Replace(kPoint, new QLGeoPoint2D(p)); }
void QLGeoIntersection2D::SetLine(const QLGeoLine2D& l) { Replace(kLine, new QLGeoLine2D(l)); }
void QLGeoIntersection2D::SetHalfLine(const QLGeoHalfLine2D& h) { Replace(kHalfLine, new QLGeoHalfLine2D(h)); }
void QLGeoIntersection2D::SetSegment(const QLGeoSegment2D& s) { Replace(kSegment, new QLGeoSegment2D(s)); }
void QLGeoIntersection2D::SetPolyLine(const QLGeoPolyLine2DList& p) { Replace(kPolyLine, new QLGeoPolyLine2DList(p)); }
// Converted to the list form because kPolyLine is cast to QLGeoPolyLine2DList wherever the shape
// is read, cloned or freed.
void QLGeoIntersection2D::SetPolyLine(const QLGeoPolyLine2DArray& p) { Replace(kPolyLine, new QLGeoPolyLine2DList(p)); }
void QLGeoIntersection2D::SetPolygon(const QLGeoPolygon2DList& p) { Replace(kPolygon, new QLGeoPolygon2DList(p)); }
void QLGeoIntersection2D::SetPolygon(const QLGeoPolygon2DArray& p) { Replace(kPolygon, new QLGeoPolygon2DList(p)); }

// The reference points into the owned shape and ends with the next setter, assignment or
// DeleteIntersection.
const QLGeoPolyLine2DList& QLGeoIntersection2D::GetPolyLine() const {
    return *static_cast<const QLGeoPolyLine2DList*>(mpShape);
}

const QLGeoPolygon2DList& QLGeoIntersection2D::GetPolygon() const {
    return *static_cast<const QLGeoPolygon2DList*>(mpShape);
}

// Keeps the indices in step with the operands when a result computed as b ^ a is to be reported as
// a ^ b.
QLGeoIntersection2D& QLGeoIntersection2D::ReverseIndexes() {
    std::swap(muwFirstIndex, muwSecondIndex);
    return *this;
}

bool QLGeoIntersection2D::operator==(QLGeoIntersection2D other) const {
    // Equal kinds are required before the switch, since both getters cast by this result's kind.
    if (mubType != other.mubType)
        return false;
    switch (mubType) {
        case kNone: return true;
        case kPoint: return GetPoint() == other.GetPoint();
        case kLine: return GetLine() == other.GetLine();
        case kHalfLine: return GetHalfLine() == other.GetHalfLine();
        case kSegment: return GetSegment() == other.GetSegment();
        // Poly-line and polygon results are never equal, not even to a copy.
        default: return false;
    }
}

bool QLGeoIntersection2D::BelongsTo(const QLGeoIntersection2D& other) const {
    if (mubType != kPoint)
        return false;
    if (other.mubType == kPoint)
        return GetPoint() == other.GetPoint();
    // Only the ends count: point (1,0) belongs to a segment from (1,0) to (2,0), but not to one
    // from (0,0) to (2,0).
    if (other.mubType == kSegment)
        return GetPoint() == other.GetSegment().p1 || GetPoint() == other.GetSegment().p2;
    return false;
}

// Takes ownership of shape, which must be of the class that type stands for. The old shape has to
// be freed while mubType still names its class.
void QLGeoIntersection2D::Replace(uint8_t type, void* shape) {
    FreeShape(mubType, mpShape);
    mubType = type;
    mpShape = shape;
}

void* QLGeoIntersection2D::CloneShape(uint8_t type, const void* shape) {
    if (shape == nullptr)
        return nullptr;
    // A new kind needs a case here and in FreeShape: without one its copies would hold a null
    // shape, and its shapes would never be freed.
    switch (type) {
        case kPoint: return new QLGeoPoint2D(*static_cast<const QLGeoPoint2D*>(shape));
        case kLine: return new QLGeoLine2D(*static_cast<const QLGeoLine2D*>(shape));
        case kHalfLine: return new QLGeoHalfLine2D(*static_cast<const QLGeoHalfLine2D*>(shape));
        case kSegment: return new QLGeoSegment2D(*static_cast<const QLGeoSegment2D*>(shape));
        case kPolyLine: return new QLGeoPolyLine2DList(*static_cast<const QLGeoPolyLine2DList*>(shape));
        case kPolygon: return new QLGeoPolygon2DList(*static_cast<const QLGeoPolygon2DList*>(shape));
        default: return nullptr;
    }
}

// The cast back to the real class lets the right destructor run, which delete on a void pointer
// could not do. A null shape is harmless, as delete ignores it.
void QLGeoIntersection2D::FreeShape(uint8_t type, void* shape) {
    switch (type) {
        case kPoint: delete static_cast<QLGeoPoint2D*>(shape); break;
        case kLine: delete static_cast<QLGeoLine2D*>(shape); break;
        case kHalfLine: delete static_cast<QLGeoHalfLine2D*>(shape); break;
        case kSegment: delete static_cast<QLGeoSegment2D*>(shape); break;
        case kPolyLine: delete static_cast<QLGeoPolyLine2DList*>(shape); break;
        case kPolygon: delete static_cast<QLGeoPolygon2DList*>(shape); break;
        default: break;
    }
}
