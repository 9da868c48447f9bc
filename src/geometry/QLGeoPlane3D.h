// A plane through three points with its cached normal and height equation
// z = za*x + zb*y + zc, so that the height of a sloped surface costs two
// multiplications and two additions. The cache is valid only after
// InitializeAll (or the Compute steps in order).
#pragma once

#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

class QLGeoPlane3D {
public:
    QLGeoPlane3D() {}
    QLGeoPlane3D(const QLGeoPoint3D& a, const QLGeoPoint3D& b, const QLGeoPoint3D& c) : p0(a), p1(b), p2(c) {}

    void SetPoints(const QLGeoPoint3D& a, const QLGeoPoint3D& b, const QLGeoPoint3D& c) {
        p0 = a;
        p1 = b;
        p2 = c;
    }
    // p0 and the edge vectors directly; p1 and p2 stay as they were.
    void SetFrame(const QLGeoPoint3D& origin, const QLGeoVector3D& edgeU, const QLGeoVector3D& edgeV) {
        p0 = origin;
        u = edgeU;
        v = edgeV;
    }

    void ComputeVectors();
    void ComputeNormal();
    const QLGeoVector3D& GetNormal() const { return normal; }
    void ComputeHomogenEquation();
    void ComputeZEquation();
    void InitializeAll();

    float ComputeZ(float x, float y) const { return zb * y + za * x + zc; }
    // Change of height from p0 to p0 moved by (dx, dy).
    float ComputeZIncrement(float dx, float dy) const { return (p0.y + dy) * zb + (p0.x + dx) * za + zc - p0.z; }

    // Moving keeps the orientation: only d and zc are recomputed.
    QLGeoPlane3D& operator+=(const QLGeoVector3D& t);
    QLGeoPlane3D& operator+=(const QLGeoVector2D& t);

    QLGeoPoint3D p0;
    QLGeoPoint3D p1;
    QLGeoPoint3D p2;
    QLGeoVector3D u;
    QLGeoVector3D v;
    QLGeoVector3D normal;
    float d;
    float za;
    float zb;
    float zc;

private:
    void UpdateAfterMove();
};
