/*
 * Measures plane vectors, turns them and converts between a vector and one of sixteen facings.
 * Normalize and Rotate work in place, and their Get forms run them on a copy. SetSector0to15 looks
 * a facing up in the tables, while GetSector0to15 finds it from signs and comparisons alone.
 */
#include "geometry/QLGeoVector2D.h"

#include <cmath>

namespace {

// Sector arithmetic constants, single precision.
constexpr float kCos1125 = 0.98078525f;
// Half a sector: turning by this much first puts each exact facing mid-range instead of on a
// border.
constexpr float kSin1125 = 0.19509032f;
constexpr float kTan225 = 0.41421357f;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Entry k is (sin(k * 22.5 deg), -cos(k * 22.5 deg)).
const float QLGeoVector2D::marraySectorX[16] = {
    0.0f,         0.382683426f,  0.707106769f,  0.923879504f,  1.0f,  0.923879504f,  0.707106769f,  0.382683426f,
    0.0f,         -0.382683426f, -0.707106769f, -0.923879504f, -1.0f, -0.923879504f, -0.707106769f, -0.382683426f,
};
const float QLGeoVector2D::marraySectorY[16] = {
    -1.0f,        -0.923879504f, -0.707106769f, -0.382683426f, 0.0f,  0.382683426f,  0.707106769f,  0.923879504f,
    1.0f,         0.923879504f,  0.707106769f,  0.382683426f,  0.0f,  -0.382683426f, -0.707106769f, -0.923879504f,
};

float QLGeoVector2D::Norm() const { return std::sqrt(x * x + y * y); }

float QLGeoVector2D::MaxNorm() const {
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    return ax > ay ? ax : ay;
}

float QLGeoVector2D::OneNorm() const { return std::fabs(x) + std::fabs(y); }

void QLGeoVector2D::Normalize() {
    // Components so small that their squares underflow also give length 0 and end as the zero
    // vector.
    const float norm = Norm();
    if (norm == 0.0f) {
        // A NaN here would spread through every position computed from it.
        x = 0.0f;
        y = 0.0f;
        return;
    }
    x /= norm;
    y /= norm;
}

QLGeoVector2D QLGeoVector2D::GetNormalized() const {
    QLGeoVector2D v(*this);
    v.Normalize();
    return v;
}

void QLGeoVector2D::Rotate(float angle) {
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    // Both old components are kept, since y needs x from before its overwrite.
    const double dx = x;
    const double dy = y;
    x = static_cast<float>(dx * c - dy * s);
    y = static_cast<float>(dx * s + dy * c);
}

QLGeoVector2D QLGeoVector2D::GetRotated(float angle) const {
    QLGeoVector2D v(*this);
    v.Rotate(angle);
    return v;
}

float QLGeoVector2D::Angle(const QLGeoVector2D& b) const {
    const float d = *this * b;
    const float e = Det(b);
    // Dividing by the cross product needs it nonzero; parallel or zero vectors fall through to pi
    // or 0. For (1, 0) against b = (0, 1), d is 0 and e is 1, so the result is -pi/2.
    if (e != 0.0f) {
        const float quotient = d / e;
        const float arc = static_cast<float>(std::atan(static_cast<double>(quotient)));
        const float quarter = static_cast<float>(kPi / 2.0);
        return e > 0.0f ? arc - quarter : arc + quarter;
    }
    return d < 0.0f ? static_cast<float>(kPi) : 0.0f;
}

int QLGeoVector2D::GetSector0to15(float factor) const {
    // Turn by +11.25 degrees, then read the octant bits off the signs and
    // magnitudes; only x is scaled.
    const float u = x * kCos1125 * factor - y * kSin1125;
    const float v = y * kCos1125 + x * kSin1125 * factor;
    // Each lower bit is the bit above XORed with a new comparison, which undoes the mirroring
    // between neighbouring ranges. For (1, 0) and factor 1, u is about 0.98 and v 0.195: the bits
    // are 0, 1, 0, 0, so sector 4. A zero vector gives 0.
    const int b3 = u < 0.0f ? 1 : 0;
    const float au = std::fabs(u);
    const float av = std::fabs(v);
    const int b2 = (v > 0.0f ? 1 : 0) ^ b3;
    const bool uWider = au > av;
    const int b1 = b2 ^ (uWider ? 1 : 0);
    int t;
    if (uWider)
        t = av > au * kTan225 ? 1 : 0;
    else
        t = au > av * kTan225 ? 1 : 0;
    const int b0 = b1 ^ t;
    return 8 * b3 + 4 * b2 + 2 * b1 + b0;
}

QLGeoVector2D& QLGeoVector2D::SetSector0to15(uint8_t sector, float factor) {
    // The mask wraps the index, so 16 reads entry 0; a factor other than 1 generally leaves the
    // result off unit length.
    x = marraySectorX[sector & 15] * factor;
    y = marraySectorY[sector & 15];
    return *this;
}
