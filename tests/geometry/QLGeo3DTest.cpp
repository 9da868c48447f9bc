// Space geometry: the plane's cached height equation with its exact
// single-precision answers, the space box, segment and vector.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/QLFile.h"
#include "geometry/QLGeoBoundingBox3D.h"
#include "geometry/QLGeoPlane3D.h"
#include "geometry/QLGeoSegment3D.h"
#include "geometry/QLGeoVector3D.h"
#include "DataFolderTest.h"

namespace {

using P3 = QLGeoPoint3D;
using V3 = QLGeoVector3D;

TEST(QLGeoPlane3D, GroundPlaneHasAFlatHeightEquation) {
    QLGeoPlane3D plane(P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0));
    plane.InitializeAll();
    EXPECT_EQ(plane.GetNormal().x, 0.0f);
    EXPECT_EQ(plane.GetNormal().y, 0.0f);
    EXPECT_EQ(plane.GetNormal().z, 1.0f);
    EXPECT_EQ(plane.d, 0.0f);
    // EXPECT_EQ treats -0.0f and 0.0f as equal, so the sign bit is read to pin that d, za and zb
    // come out as negative zeros.
    EXPECT_TRUE(std::signbit(plane.d));
    EXPECT_TRUE(std::signbit(plane.za));
    EXPECT_TRUE(std::signbit(plane.zb));
    EXPECT_EQ(plane.zc, 0.0f);
    EXPECT_EQ(plane.ComputeZ(5, 7), 0.0f);
}

// The points lie on z = x + 1, so exact arithmetic would give 4 at x = 3. The literals hold the
// rounded single-precision results instead; computing in double or regrouping the operations can
// change a last digit and fail the exact comparisons.
TEST(QLGeoPlane3D, SlopedPlaneKeepsTheSinglePrecisionOrder) {
    QLGeoPlane3D plane;
    plane.SetPoints(P3(0, 0, 1), P3(1, 0, 2), P3(0, 1, 1));
    plane.InitializeAll();
    EXPECT_EQ(plane.normal.x, -0.70710677f);
    EXPECT_EQ(plane.normal.y, 0.0f);
    EXPECT_EQ(plane.normal.z, 0.70710677f);
    EXPECT_EQ(plane.d, -0.70710677f);
    EXPECT_EQ(plane.za, 0.99999994f);
    EXPECT_EQ(plane.zc, 0.99999994f);
    EXPECT_EQ(plane.zb, 0.0f);
    EXPECT_EQ(plane.ComputeZ(3, 9), 3.9999998f);
    EXPECT_EQ(plane.ComputeZIncrement(2, 0), 1.9999998f);

    QLGeoPlane3D up = plane;
    // Moving the plane carries the height equation along with the points: one up gives 5 instead
    // of about 4 at x = 3, and p2, the third point given, goes from z = 1 to z = 2.
    up += V3(0, 0, 1);
    EXPECT_EQ(up.ComputeZ(3, 9), 5.0f);
    EXPECT_EQ(up.p2.z, 2.0f);
    QLGeoPlane3D aside = plane;
    // A 2D vector shifts sideways only: the plane becomes z = x, so about 3 at x = 3, while p1,
    // the second point given, moves from x = 1 to 2 and keeps z = 2.
    aside += QLGeoVector2D(1, 0);
    EXPECT_EQ(aside.ComputeZ(3, 9), 2.9999998f);
    EXPECT_EQ(aside.p1.x, 2.0f);
    EXPECT_EQ(aside.p1.z, 2.0f);
}

// The steps run in order: edge vectors, normal, homogeneous equation, height equation. SetFrame
// supplies the vectors (3, 0, 2) and (0, 5, 1) directly, the same differences the three points
// give, so ComputeVectors is left out there.
TEST(QLGeoPlane3D, ComputeStepsMatchInitializeAllAndFrameSetsVectors) {
    QLGeoPlane3D stepwise(P3(1, 2, 3), P3(4, 2, 5), P3(1, 7, 4));
    stepwise.ComputeVectors();
    stepwise.ComputeNormal();
    stepwise.ComputeHomogenEquation();
    stepwise.ComputeZEquation();
    QLGeoPlane3D framed;
    framed.SetFrame(P3(1, 2, 3), V3(3, 0, 2), V3(0, 5, 1));
    framed.ComputeNormal();
    framed.ComputeHomogenEquation();
    framed.ComputeZEquation();
    EXPECT_EQ(stepwise.ComputeZ(6, -2), framed.ComputeZ(6, -2));
    EXPECT_NEAR(stepwise.ComputeZ(4, 2), 5.0f, 1e-5f);  // passes through its points
    EXPECT_NEAR(stepwise.ComputeZ(1, 7), 4.0f, 1e-5f);
}

// A new box holds nothing, not even the origin; the first Expand shrinks it onto that one point,
// and its bounds count as inside.
TEST(QLGeoBoundingBox3D, EmptyUntilExpandedThenBoundsIncluded) {
    QLGeoBoundingBox3D box;
    EXPECT_FALSE(box.IsInside(V3(0, 0, 0)));
    box.Expand(P3(1, 2, 3));
    EXPECT_TRUE(box.IsInside(V3(1, 2, 3)));
    EXPECT_FALSE(box.IsInside(V3(1, 2, 3.0001f)));
    box.Expand(P3(-1, 5, 3));
    EXPECT_EQ(box.minX, -1.0f);
    EXPECT_EQ(box.maxX, 1.0f);
    EXPECT_EQ(box.minY, 2.0f);
    EXPECT_EQ(box.maxY, 5.0f);
    EXPECT_EQ(box.minZ, 3.0f);
    EXPECT_EQ(box.maxZ, 3.0f);
    box.SetTopLeftFront(V3(0, 0, 0));
    box.SetBottomRightBack(V3(1, 1, 1));
    EXPECT_TRUE(box.IsInside(V3(1, 0, 0.5f)));
}

TEST(QLGeoVector3D, ProductsAndDistanceToALine) {
    const V3 a(1, 2, 3);
    const V3 b(4, 5, 6);
    EXPECT_EQ(a * b, 32.0f);
    const V3 c = a ^ b;
    EXPECT_EQ(c.x, -3.0f);
    EXPECT_EQ(c.y, 6.0f);
    EXPECT_EQ(c.z, -3.0f);
    EXPECT_EQ(V3(1, -7, 3).MaxNorm(), 7.0f);

    // The result runs from the nearest place on the line to the point: (0, 5, 0) lies 5 off the x
    // axis, and a point on the axis gives zero.
    const V3 off = V3(0, 5, 0).DistanceVectorToLine(V3(0, 0, 0), V3(10, 0, 0));
    EXPECT_EQ(off.x, 0.0f);
    EXPECT_EQ(off.y, 5.0f);
    EXPECT_EQ(off.z, 0.0f);
    const V3 on = V3(3, 0, 0).DistanceVectorToLine(V3(0, 0, 0), V3(10, 0, 0));
    EXPECT_EQ(on.x, 0.0f);
    EXPECT_EQ(on.y, 0.0f);
    // Two equal line points: the offset from that point, not NaN.
    const V3 degenerate = V3(3, 4, 0).DistanceVectorToLine(V3(1, 1, 0), V3(1, 1, 0));
    EXPECT_EQ(degenerate.x, 2.0f);
    EXPECT_EQ(degenerate.y, 3.0f);
}

TEST(QLGeoSegment3D, EqualEitherWayRound) {
    QLGeoSegment3D s;
    s.Set(P3(1, 2, 3), P3(4, 5, 6));
    EXPECT_EQ(s, QLGeoSegment3D(P3(4, 5, 6), P3(1, 2, 3)));
    EXPECT_EQ(s, QLGeoSegment3D(P3(1, 2, 3), P3(4, 5, 6)));
    EXPECT_NE(s, QLGeoSegment3D(P3(1, 2, 3), P3(4, 5, 7)));
}

class QLGeoVector3DFile : public DataFolderTest {};

TEST_F(QLGeoVector3DFile, RoundTripAndAShortReadKeepsMissingFields) {
    {
        QLFile out("v.bin", QLFile::kWrite);
        V3 v(1, -2, 0.5f);
        EXPECT_TRUE(v.Serialize(out));
    }
    EXPECT_EQ(ReadFile("v.bin").size(), 12u);
    QLFile in("v.bin", QLFile::kRead);
    V3 v(0, 0, 0);
    EXPECT_TRUE(v.Serialize(in));
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 0.5f);

    // The data starts with a NUL byte, so the length must be passed; without it the string would
    // be empty. Four bytes fill x alone, and y and z keep 8 and 9.
    WriteFile("short.bin", std::string("\x00\x00\x80\x3f", 4));
    QLFile shortIn("short.bin", QLFile::kRead);
    V3 w(7, 8, 9);
    EXPECT_TRUE(w.Serialize(shortIn));  // failures are not looked at
    EXPECT_EQ(w.x, 1.0f);
    EXPECT_EQ(w.y, 8.0f);
    EXPECT_EQ(w.z, 9.0f);
}

}  // namespace
