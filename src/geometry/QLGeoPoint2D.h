// A position in the plane of a level or of the screen (y points down).
// Plain value, passed by value everywhere; single precision throughout.
#pragma once

class QLFile;
class QLGeoVector2D;

class QLGeoPoint2D {
public:
    QLGeoPoint2D() : x(0.0f), y(0.0f) {}
    QLGeoPoint2D(float fx, float fy) : x(fx), y(fy) {}
    QLGeoPoint2D(const QLGeoPoint2D& p) : x(p.x), y(p.y) {}
    ~QLGeoPoint2D() { Destroy(); }

    QLGeoPoint2D& operator=(const QLGeoPoint2D& p) {
        if (this != &p)
            Copy(p);
        return *this;
    }
    QLGeoPoint2D& Copy(const QLGeoPoint2D& p) {
        x = p.x;
        y = p.y;
        return *this;
    }
    void Destroy() {}

    // Exact float comparison: a NaN coordinate is never equal.
    bool operator==(const QLGeoPoint2D& p) const { return x == p.x && y == p.y; }
    bool operator!=(const QLGeoPoint2D& p) const { return !(*this == p); }

    // Open square of half-width tolerance around p.
    bool IsNear(const QLGeoPoint2D& p, float tolerance) const {
        return tolerance > x - p.x && tolerance > p.x - x && tolerance > y - p.y && tolerance > p.y - y;
    }

    inline QLGeoVector2D operator-(const QLGeoPoint2D& p) const;
    inline QLGeoPoint2D operator+(const QLGeoVector2D& v) const;
    inline QLGeoPoint2D operator-(const QLGeoVector2D& v) const;
    inline QLGeoPoint2D& operator+=(const QLGeoVector2D& v);
    inline QLGeoPoint2D& operator-=(const QLGeoVector2D& v);

    friend QLGeoPoint2D operator*(float f, const QLGeoPoint2D& p) { return QLGeoPoint2D(p.x * f, p.y * f); }
    friend QLGeoPoint2D operator*(const QLGeoPoint2D& p, float f) { return QLGeoPoint2D(p.x * f, p.y * f); }
    QLGeoPoint2D operator/(float f) const { return QLGeoPoint2D(x / f, y / f); }
    QLGeoPoint2D operator-() const { return QLGeoPoint2D(-x, -y); }

    // The flag is kept for callers that pass it; it changes nothing.
    void Rotate(const QLGeoPoint2D& centre, float angle, bool flag);
    QLGeoPoint2D GetRotated(const QLGeoPoint2D& centre, float angle, bool flag) const;

    void Floor();
    QLGeoPoint2D GetFloored() const;
    void Discretize() { Floor(); }
    QLGeoPoint2D GetDiscretized() const { return GetFloored(); }

    // x then y, 4 little-endian bytes each, in the stream's mode.
    bool Serialize(QLFile& file);

    float x;
    float y;
};

#include "geometry/QLGeoVector2D.h"

inline QLGeoVector2D QLGeoPoint2D::operator-(const QLGeoPoint2D& p) const { return QLGeoVector2D(x - p.x, y - p.y); }
inline QLGeoPoint2D QLGeoPoint2D::operator+(const QLGeoVector2D& v) const { return QLGeoPoint2D(x + v.x, y + v.y); }
inline QLGeoPoint2D QLGeoPoint2D::operator-(const QLGeoVector2D& v) const { return QLGeoPoint2D(x - v.x, y - v.y); }

inline QLGeoPoint2D& QLGeoPoint2D::operator+=(const QLGeoVector2D& v) {
    x += v.x;
    y += v.y;
    return *this;
}

inline QLGeoPoint2D& QLGeoPoint2D::operator-=(const QLGeoVector2D& v) {
    x -= v.x;
    y -= v.y;
    return *this;
}
