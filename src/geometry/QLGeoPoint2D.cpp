/*
 * Rotates, floors and stores a point; rotation works on the offset from the centre, and the
 * copying variants leave the point itself unchanged.
 */
#include "geometry/QLGeoPoint2D.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/QLFileField.h"

namespace {

const char* const kSource = "geometry/QLGeoPoint2D";

}  // namespace

void QLGeoPoint2D::Rotate(const QLGeoPoint2D& centre, float angle, bool) {
    QLGeoVector2D v = *this - centre;
    v.Rotate(angle);
    *this = centre + v;
}

QLGeoPoint2D QLGeoPoint2D::GetRotated(const QLGeoPoint2D& centre, float angle, bool flag) const {
    QLGeoPoint2D p(*this);
    p.Rotate(centre, angle, flag);
    return p;
}

// Rounds towards minus infinity, so -0.5 becomes -1 and not 0.
void QLGeoPoint2D::Floor() {
    x = std::floor(x);
    y = std::floor(y);
}

QLGeoPoint2D QLGeoPoint2D::GetFloored() const { return QLGeoPoint2D(std::floor(x), std::floor(y)); }

// A negative result for x ends the call before y is touched.
bool QLGeoPoint2D::Serialize(QLFile& file) {
    if (QLSerializeField(file, x) < 0) return file.ReportFailure(kSource, __LINE__);
    if (QLSerializeField(file, y) < 0) return file.ReportFailure(kSource, __LINE__);
    return true;
}
