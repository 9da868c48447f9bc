#include "QLGeoPoint2D.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "QLError.h"
#include "QLFile.h"

namespace {

const char* const kSource = "geometry/QLGeoPoint2D";

// One float as 4 little-endian bytes, whatever the host's byte order.
int SerializeFloat(QLFile& file, float& value) {
    uint8_t bytes[4];
    uint32_t bits = 0;
    if (!file.mbRead) {
        std::memcpy(&bits, &value, 4);
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    const int result = file.Serialize(bytes, 4);
    if (result >= 0 && file.mbRead) {
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<uint32_t>(bytes[i]) << (8 * i);
        std::memcpy(&value, &bits, 4);
    }
    return result;
}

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

void QLGeoPoint2D::Floor() {
    x = std::floor(x);
    y = std::floor(y);
}

QLGeoPoint2D QLGeoPoint2D::GetFloored() const { return QLGeoPoint2D(std::floor(x), std::floor(y)); }

bool QLGeoPoint2D::Serialize(QLFile& file) {
    if (SerializeFloat(file, x) < 0) {
        QLError(false, kSource, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
        return false;
    }
    if (SerializeFloat(file, y) < 0) {
        QLError(false, kSource, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
        return false;
    }
    return true;
}
