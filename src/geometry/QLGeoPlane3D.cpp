/*
 * Fills a plane's cached values in a fixed chain: points give edge vectors, those give the unit
 * normal, and that gives d and then the height coefficients. Each step reads what the one before
 * it stored.
 */
#include "geometry/QLGeoPlane3D.h"

#include <cmath>
#include <initializer_list>

void QLGeoPlane3D::ComputeVectors() {
    u = QLGeoVector3D(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    v = QLGeoVector3D(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
}

// The edges must not be parallel or zero, because the length would then be 0.
void QLGeoPlane3D::ComputeNormal() {
    const QLGeoVector3D n(u.y * v.z - v.y * u.z, u.z * v.x - v.z * u.x, u.x * v.y - v.x * u.y);
    const float length = std::sqrt(n.z * n.z + (n.y * n.y + n.x * n.x));
    normal = QLGeoVector3D(n.x / length, n.y / length, n.z / length);
}

void QLGeoPlane3D::ComputeHomogenEquation() { d = -(p0.x * normal.x) - p0.y * normal.y - p0.z * normal.z; }

// Solves the plane equation for z, so normal.z must not be 0. Normal (0, 0.6, 0.8) with d = -4
// gives zb = -0.75 and zc = 5.
void QLGeoPlane3D::ComputeZEquation() {
    const float k = -1.0f / normal.z;
    za = normal.x * k;
    zb = normal.y * k;
    zc = k * d;
}

void QLGeoPlane3D::InitializeAll() {
    ComputeVectors();
    ComputeNormal();
    ComputeHomogenEquation();
    ComputeZEquation();
}

void QLGeoPlane3D::UpdateAfterMove() {
    ComputeHomogenEquation();
    zc = -d / normal.z;
}

QLGeoPlane3D& QLGeoPlane3D::operator+=(const QLGeoVector3D& t) {
    for (QLGeoPoint3D* p : {&p0, &p1, &p2}) {
        p->x += t.x;
        p->y += t.y;
        p->z += t.z;
    }
    UpdateAfterMove();
    return *this;
}

QLGeoPlane3D& QLGeoPlane3D::operator+=(const QLGeoVector2D& t) {
    for (QLGeoPoint3D* p : {&p0, &p1, &p2}) {
        p->x += t.x;
        p->y += t.y;
    }
    UpdateAfterMove();
    return *this;
}
