// A displacement in the plane (y points down the screen, so a positive
// angle turns +x towards +y: clockwise as seen). Also carries the sixteen
// facings that sprites and actors turn directions into.
#pragma once

#include <cstdint>

class QLGeoPoint2D;

class QLGeoVector2D {
public:
    QLGeoVector2D() : x(0.0f), y(0.0f) {}
    QLGeoVector2D(float fx, float fy) : x(fx), y(fy) {}
    inline QLGeoVector2D(const QLGeoPoint2D& p);
    inline QLGeoVector2D(const QLGeoPoint2D& from, const QLGeoPoint2D& to);
    QLGeoVector2D(const QLGeoVector2D& v) : x(v.x), y(v.y) {}
    ~QLGeoVector2D() { Destroy(); }

    QLGeoVector2D& operator=(const QLGeoVector2D& v) {
        if (this != &v) {
            x = v.x;
            y = v.y;
        }
        return *this;
    }
    QLGeoVector2D& Copy(const QLGeoVector2D& v) {
        x = v.x;
        y = v.y;
        return *this;
    }
    inline QLGeoVector2D& Copy(const QLGeoPoint2D& p);
    void Destroy() {}

    bool operator==(const QLGeoVector2D& v) const { return x == v.x && y == v.y; }
    bool operator!=(const QLGeoVector2D& v) const { return !(*this == v); }

    QLGeoVector2D operator-() const { return QLGeoVector2D(-x, -y); }
    QLGeoVector2D& operator*=(float f) {
        x *= f;
        y *= f;
        return *this;
    }
    friend QLGeoVector2D operator*(float f, const QLGeoVector2D& v) { return QLGeoVector2D(v.x * f, v.y * f); }
    friend QLGeoVector2D operator*(const QLGeoVector2D& v, float f) { return QLGeoVector2D(v.x * f, v.y * f); }
    QLGeoVector2D& operator/=(float f) {
        x /= f;
        y /= f;
        return *this;
    }
    QLGeoVector2D operator/(float f) const { return QLGeoVector2D(x / f, y / f); }

    // Dot product.
    float operator*(const QLGeoVector2D& b) const { return x * b.x + y * b.y; }
    // Cross product: positive when b lies clockwise of this vector on screen.
    float Det(const QLGeoVector2D& b) const { return x * b.y - y * b.x; }

    float Norm() const;
    float SquareNorm() const { return x * x + y * y; }
    float MaxNorm() const;
    float OneNorm() const;

    // A zero vector stays the zero vector rather than turning into NaN.
    void Normalize();
    QLGeoVector2D GetNormalized() const;

    // true: (-y, x), a clockwise quarter turn on screen; false: (y, -x).
    void Normal(bool clockwise) {
        const float fx = x;
        if (clockwise) {
            x = -y;
            y = fx;
        } else {
            x = y;
            y = -fx;
        }
    }
    QLGeoVector2D GetNormal(bool clockwise) const {
        QLGeoVector2D v(*this);
        v.Normal(clockwise);
        return v;
    }

    void Rotate(float angle);
    QLGeoVector2D GetRotated(float angle) const;
    // The angle by which b must be rotated to point along this vector.
    float Angle(const QLGeoVector2D& b) const;

    // Sector 0 points up the screen; sectors count clockwise as seen.
    // Both multiply x by factor (1, or 0.57357645 for the flattened view).
    int GetSector0to15(float factor) const;
    QLGeoVector2D& SetSector0to15(uint8_t sector, float factor);

    static const float marraySectorX[16];
    static const float marraySectorY[16];

    float x;
    float y;
};

#include "geometry/QLGeoPoint2D.h"

inline QLGeoVector2D::QLGeoVector2D(const QLGeoPoint2D& p) : x(p.x), y(p.y) {}
inline QLGeoVector2D::QLGeoVector2D(const QLGeoPoint2D& from, const QLGeoPoint2D& to)
    : x(to.x - from.x), y(to.y - from.y) {}

inline QLGeoVector2D& QLGeoVector2D::Copy(const QLGeoPoint2D& p) {
    x = p.x;
    y = p.y;
    return *this;
}
