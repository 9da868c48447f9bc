// A point in space: the level's x and y (y down the screen) and height z.
// A plain record; the plane and the box do the arithmetic.
#pragma once

class QLGeoPoint3D {
public:
    QLGeoPoint3D() = default;
    QLGeoPoint3D(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
