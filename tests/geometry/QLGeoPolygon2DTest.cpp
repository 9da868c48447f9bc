// Polygons: storage, the species and orientation cache with its reset on
// every edit, containment, meeting and the distance estimate. Every case
// runs on both storage forms.
#include <gtest/gtest.h>

#include "GeometryShapes.h"
#include "GeometryTestUtil.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoPolyLine2DArray.h"
#include "geometry/QLGeoPolyLine2DList.h"
#include "geometry/QLGeoPolygon2DArray.h"
#include "geometry/QLGeoPolygon2DList.h"

namespace {

using P = QLGeoPoint2D;

template <class T>
class PolygonForms : public ::testing::Test {
protected:
    // Built from a poly-line: nothing computed yet.
    static T Ring(std::initializer_list<P> points) { return T(MakeChain<QLGeoPolyLine2DList>(points)); }
    static T Square() { return Ring({P(0, 0), P(4, 0), P(4, 4), P(0, 4)}); }
    static T Diamond() { return Ring({P(2, 0), P(4, 2), P(2, 4), P(0, 2)}); }
    // Open towards +y: the notch is 2 < x < 4, y > 2.
    static T U() { return Ring({P(0, 0), P(6, 0), P(6, 6), P(4, 6), P(4, 2), P(2, 2), P(2, 6), P(0, 6)}); }
};
using Forms = ::testing::Types<QLGeoPolygon2DList, QLGeoPolygon2DArray>;
TYPED_TEST_SUITE(PolygonForms, Forms);

TYPED_TEST(PolygonForms, ConstructionStatesOfTheCache) {
    TypeParam empty;
    EXPECT_EQ(empty.GetSpeciesOfPolygon(), 3);
    EXPECT_EQ(empty.GetOrientationOfPolygon(), 7);
    EXPECT_TRUE(empty.IsConvex());
    EXPECT_TRUE(empty.IsOnALine());
    EXPECT_TRUE(empty.IsValid());

    TypeParam square = this->Square();
    EXPECT_EQ(square.GetSpeciesOfPolygon(), 0);
    EXPECT_EQ(square.GetOrientationOfPolygon(), 0);
    EXPECT_TRUE(square.IsValid());
    EXPECT_EQ(square.GetSpeciesOfPolygon(), 2);  // valid, convexity still open

    TypeParam fromBox{QLGeoBoundingBox2D(1, 2, 3, 4)};
    EXPECT_TRUE(HasPoints(fromBox, {P(3, 2), P(1, 2), P(1, 4), P(3, 4)}));
    EXPECT_EQ(fromBox.GetSpeciesOfPolygon(), 3);
    EXPECT_EQ(fromBox.GetOrientationOfPolygon(), 6);
    EXPECT_TRUE(fromBox.IsCounterClockwise());
    EXPECT_EQ(fromBox.UpdateSpeciesOfPolygon(), 3);
    EXPECT_EQ(fromBox.GetOrientationOfPolygon(), 6);
    EXPECT_EQ(TypeParam{QLGeoBoundingBox2D()}.Size(), 0u);

    // Copies carry the cache, flags included; self-assignment changes nothing.
    square.UpdateSpeciesOfPolygon();
    TypeParam copy(square);
    EXPECT_EQ(copy.GetSpeciesOfPolygon(), 3);
    EXPECT_EQ(copy.GetOrientationOfPolygon(), 5);
    const TypeParam& itself = copy;
    copy = itself;
    EXPECT_TRUE(HasPoints(copy, {P(0, 0), P(4, 0), P(4, 4), P(0, 4)}));
    EXPECT_EQ(copy.GetOrientationOfPolygon(), 5);
    QLGeoPolygon2DList other;
    other = square;
    EXPECT_EQ(other.GetOrientationOfPolygon(), 5);
    EXPECT_EQ(QLGeoPolygon2DArray(other).GetSpeciesOfPolygon(), 3);
    EXPECT_EQ(square.GetSegment(3), QLGeoSegment2D(P(0, 4), P(0, 0)));  // the closing edge
}

TYPED_TEST(PolygonForms, SpeciesAndOrientation) {
    TypeParam bowTie = this->Ring({P(0, 0), P(2, 2), P(2, 0), P(0, 2)});
    EXPECT_FALSE(bowTie.IsReallyValid());
    EXPECT_EQ(bowTie.GetSpeciesOfPolygon(), 1);
    EXPECT_EQ(bowTie.UpdateSpeciesOfPolygon(), 1);
    EXPECT_FALSE(bowTie.IsValid());
    EXPECT_FALSE(bowTie.IsConvex());

    // A vertex on another edge, or edges overlapping along a line, stay valid.
    EXPECT_TRUE(this->Ring({P(0, 0), P(4, 0), P(4, 4), P(2, 0), P(0, 4)}).IsReallyValid());
    EXPECT_TRUE(this->Ring({P(0, 0), P(4, 0), P(4, 2), P(3, 0), P(1, 0), P(0, 2)}).IsReallyValid());

    TypeParam square = this->Square();
    EXPECT_EQ(square.UpdateSpeciesOfPolygon(), 3);
    EXPECT_EQ(square.GetOrientationOfPolygon(), 5);  // clockwise as seen, y down
    EXPECT_TRUE(square.IsClockwise());
    EXPECT_TRUE(this->Square().IsReallyClockwise());
    EXPECT_TRUE(this->Ring({P(0, 4), P(4, 4), P(4, 0), P(0, 0)}).IsReallyCounterClockwise());

    TypeParam line = this->Ring({P(0, 0), P(1, 1), P(2, 2)});
    EXPECT_EQ(line.UpdateSpeciesOfPolygon(), 3);
    EXPECT_EQ(line.GetOrientationOfPolygon(), 7);
    EXPECT_TRUE(this->Ring({P(0, 0), P(1, 1), P(2, 2)}).IsReallyOnALine());

    TypeParam ell = this->Ring({P(0, 0), P(2, 0), P(2, 1), P(1, 1), P(1, 2), P(0, 2)});
    EXPECT_EQ(ell.UpdateSpeciesOfPolygon(), 4);
    EXPECT_EQ(ell.GetOrientationOfPolygon(), 0);
    EXPECT_FALSE(ell.IsClockwise());  // the orientation is up to date at 0
    EXPECT_TRUE(ell.IsConcave());
    EXPECT_TRUE(ell.IsReallyConcave());
    EXPECT_TRUE(ell.IsClockwiseForConcavePolygons());
    EXPECT_FALSE(this->Ring({P(0, 2), P(1, 2), P(1, 1), P(2, 1), P(2, 0), P(0, 0)}).IsClockwiseForConcavePolygons());

    for (unsigned n = 0; n < 3; ++n) {
        TypeParam few;
        for (unsigned i = 0; i < n; ++i)
            few.AddLast(P(static_cast<float>(i), 0));
        EXPECT_EQ(few.UpdateSpeciesOfPolygon(), 3);
        EXPECT_EQ(few.UpdateSpeciesOfPolygon(), 3);
        TypeParam fresh = this->Ring({});
        for (unsigned i = 0; i < n; ++i)
            fresh.AddLast(P(static_cast<float>(i), 0));
        EXPECT_EQ(fresh.IsConvex(), n > 0) << n << " vertices";
        EXPECT_FALSE(fresh.IsConcave()) << n << " vertices";
    }
    EXPECT_FALSE(TypeParam(QLGeoPolyLine2DList()).IsClockwise());
}

TYPED_TEST(PolygonForms, EveryEditResetsTheCache) {
    TypeParam square = this->Square();
    ASSERT_EQ(square.UpdateSpeciesOfPolygon(), 3);
    // A notch cut into the top edge: concave now, and the quick queries say so.
    square.Add(P(2, 2), 3);
    EXPECT_EQ(square.GetSpeciesOfPolygon(), 0);
    EXPECT_EQ(square.GetOrientationOfPolygon(), 0);
    EXPECT_FALSE(square.IsConvex());
    EXPECT_TRUE(square.IsConcave());
    square.Delete(3);
    EXPECT_TRUE(square.IsConvex());
    EXPECT_TRUE(square.IsClockwise());
    square.Set(P(4, 1), 2);
    EXPECT_EQ(square.GetSpeciesOfPolygon(), 0);
    square.UpdateSpeciesOfPolygon();
    // Moving keeps the cache: it changes neither species nor orientation.
    square += QLGeoVector2D(10, 10);
    EXPECT_EQ(square.GetSpeciesOfPolygon(), 3);

    // Filled vertex by vertex from the default polygon (convex, on a line):
    // the point test must not trust that stale "convex".
    TypeParam u;
    for (const P& p : PointsOf(this->U()))
        u.AddLast(p);
    EXPECT_TRUE(u.IsInside_p(P(1, 4)));  // three crossings to the right
    EXPECT_FALSE(u.IsConvex());
    EXPECT_TRUE(u.IsConcave());
    EXPECT_FALSE(u.IsInside_p(P(3, 4)));  // in the notch
}

TYPED_TEST(PolygonForms, PointContainmentCountsTheBoundaryAsInside) {
    const TypeParam square = this->Square();
    struct Case {
        P point;
        bool inside;
    } squareCases[] = {
        {P(2, 2), true}, {P(5, 2), false}, {P(4, 2), true}, {P(2, 4), true}, {P(0, 4), true},
        {P(2, 0), true}, {P(6, 0), false}, {P(-1, 0), false}, {P(0, 2), true}, {P(4, 4.5f), false},
    };
    for (const Case& c : squareCases)
        EXPECT_EQ(square.IsInside_p(c.point), c.inside) << c.point.x << ", " << c.point.y;

    const TypeParam diamond = this->Diamond();
    EXPECT_TRUE(diamond.IsInside_p(P(1, 2)));
    EXPECT_FALSE(diamond.IsInside_p(P(5, 2)));
    EXPECT_TRUE(diamond.IsInside_p(P(3, 1)));  // on a slanted edge
    EXPECT_FALSE(TypeParam().IsInside_p(P(0, 0)));
}

TYPED_TEST(PolygonForms, ConvexEarlyExitIsKeptAsItWas) {
    TypeParam diamond = this->Diamond();
    EXPECT_TRUE(diamond.IsInside_p(P(0, 2)));  // not computed: no early exit
    diamond.SetSpeciesOfPolygon(3);
    EXPECT_FALSE(diamond.IsInside_p(P(0, 2)));  // the crossing at (4, 2) comes first
    EXPECT_TRUE(diamond.IsInside_p(P(1, 2)));

    TypeParam square = this->Square();
    EXPECT_TRUE(square.IsInside_p(P(0, 2)));
    square.SetSpeciesOfPolygon(3);
    EXPECT_TRUE(square.IsInside_p(P(0, 2)));

    // A concave outline forced to "convex" stops at its second crossing.
    TypeParam u = this->U();
    u.SetSpeciesOfPolygon(3);
    EXPECT_FALSE(u.IsInside_p(P(1, 4)));
    u.SetSpeciesOfPolygon(0);
    EXPECT_EQ(u.UpdateSpeciesOfPolygon(), 0);  // the species flag is still set from above
    u.Set(u.Get(0), 0);                        // any edit clears it
    EXPECT_EQ(u.UpdateSpeciesOfPolygon(), 4);
    EXPECT_TRUE(u.IsInside_p(P(1, 4)));
}

TYPED_TEST(PolygonForms, SegmentAndShapeContainment) {
    TypeParam u = this->U();
    EXPECT_FALSE(u.IsInside_s(QLGeoSegment2D(P(1, 4), P(5, 4))));  // across the notch
    EXPECT_TRUE(u.IsInside_s(QLGeoSegment2D(P(1, 3), P(3, 1))));   // through the reflex vertex (2, 2)
    EXPECT_TRUE(u.IsInside_s(QLGeoSegment2D(P(1, 2), P(5, 2))));   // along the notch's floor
    EXPECT_TRUE(u.IsInside_s(QLGeoSegment2D(P(3, 1), P(2, 2))));   // ends on the boundary
    EXPECT_FALSE(u.IsInside_s(QLGeoSegment2D(P(0, 6), P(6, 6))));  // both ends on it, middle outside
    EXPECT_FALSE(u.IsInside_s(QLGeoSegment2D(P(3, 3), P(1, 1))));

    EXPECT_TRUE(u.IsInside(QLGeoPolyLine2DList()));
    EXPECT_FALSE(u.IsInside(TypeParam(QLGeoPolyLine2DList())));
    EXPECT_FALSE(u.IsInside(QLGeoBoundingBox2D()));
    EXPECT_TRUE(u.IsInside(QLGeoBoundingBox2D(0, 0, 6, 2)));
    EXPECT_FALSE(u.IsInside(QLGeoBoundingBox2D(0, 0, 6, 3)));
    EXPECT_TRUE(u.IsInside(MakeChain<QLGeoPolyLine2DArray>({P(1, 5), P(1, 1), P(5, 1), P(5, 5)})));
    EXPECT_FALSE(u.IsInside(MakeChain<QLGeoPolyLine2DList>({P(1, 5), P(5, 5)})));
    // The closing edge of a polygon shape counts, that of a poly-line not.
    EXPECT_FALSE(u.IsInside(MakeChain<QLGeoPolygon2DList>({P(1, 5), P(1, 1), P(5, 1), P(5, 5)})));

    TypeParam square = this->Square();
    EXPECT_TRUE(square.IsInside(MakeChain<QLGeoPolygon2DArray>({P(1, 1), P(3, 1), P(2, 3)})));
    EXPECT_FALSE(square.IsInside(MakeChain<QLGeoPolygon2DArray>({P(1, 1), P(5, 1), P(2, 3)})));
}

TYPED_TEST(PolygonForms, MeetingOtherShapes) {
    const TypeParam square = this->Square();
    EXPECT_TRUE(square.IsIntersecting(MakeChain<QLGeoPolyLine2DList>({P(1, 1), P(2, 2)})));  // inside
    EXPECT_FALSE(square.IsIntersecting(MakeChain<QLGeoPolyLine2DArray>({P(10, 10), P(12, 12)})));
    EXPECT_TRUE(square.IsIntersecting(MakeChain<QLGeoPolyLine2DArray>({P(-1, 5), P(-1, 2), P(1, 2)})));
    EXPECT_FALSE(square.IsIntersecting(MakeChain<QLGeoPolyLine2DArray>({P(-1, 5), P(-1, -1), P(5, -1)})));
    EXPECT_FALSE(square.IsIntersecting(QLGeoPolyLine2DList()));

    // Only boundaries count between polygons.
    EXPECT_FALSE(square.IsIntersecting(MakeChain<QLGeoPolygon2DList>({P(1, 1), P(3, 1), P(2, 3)})));
    EXPECT_TRUE(square.IsIntersecting(MakeChain<QLGeoPolygon2DArray>({P(4, 4), P(6, 4), P(5, 6)})));
    EXPECT_FALSE(square.IsIntersecting(MakeChain<QLGeoPolygon2DArray>({P(5, 5), P(6, 5), P(5, 6)})));

    EXPECT_TRUE(square.IsIntersecting(QLGeoLine2D(P(-1, 2), P(0, 2))));
    EXPECT_TRUE(square.IsIntersecting(QLGeoHalfLine2D(P(2, 2), P(3, 3))));
    EXPECT_FALSE(square.IsIntersecting(QLGeoSegment2D(P(1, 1), P(3, 3))));
    EXPECT_TRUE(square.IsIntersecting(QLGeoBoundingBox2D(1, 1, 2, 2)));  // box inside
}

TYPED_TEST(PolygonForms, DistanceToTheBoundary) {
    const TypeParam square = this->Square();
    EXPECT_EQ(square.GetApproximativeDistanceToBoundary(P(2, 1), 1), 1.0f);
    EXPECT_EQ(square.GetApproximativeDistanceToBoundary(P(2, 2), 1), 2.0f);
    EXPECT_EQ(square.GetApproximativeDistanceToBoundary(P(10, 10), 1), 12.0f);
    EXPECT_EQ(square.GetApproximativeDistanceToBoundary(P(2, 1), 0.5f), 0.5f);  // y scaled
    EXPECT_EQ(TypeParam().GetApproximativeDistanceToBoundary(P(0, 0), 1), 1.7014117e38f);
    // Repeated vertices give an edge of no length, not a division by zero.
    EXPECT_EQ(this->Ring({P(0, 0), P(4, 0), P(4, 0), P(4, 4), P(0, 4)}).GetApproximativeDistanceToBoundary(P(3, 2), 1),
              1.0f);
}

TEST(QLGeoIntersection2D, PolyLineAndPolygonResults) {
    const QLGeoPolyLine2DArray chain = MakeChain<QLGeoPolyLine2DArray>({P(0, 0), P(1, 0), P(1, 1)});
    const QLGeoIntersection2D polyLine(chain);
    ASSERT_EQ(polyLine.GetType(), QLGeoIntersection2D::kPolyLine);
    EXPECT_EQ(polyLine.GetPolyLine().GetType(), 1u);
    EXPECT_TRUE(HasPoints(polyLine.GetPolyLine(), {P(0, 0), P(1, 0), P(1, 1)}));
    const QLGeoIntersection2D copy(polyLine);
    EXPECT_FALSE(copy == polyLine);
    EXPECT_TRUE(copy != polyLine);
    EXPECT_TRUE(HasPoints(copy.GetPolyLine(), {P(0, 0), P(1, 0), P(1, 1)}));

    const QLGeoPolygon2DArray triangle = MakeChain<QLGeoPolygon2DArray>({P(0, 0), P(4, 0), P(0, 4)});
    QLGeoIntersection2D polygon(triangle);
    ASSERT_EQ(polygon.GetType(), QLGeoIntersection2D::kPolygon);
    EXPECT_EQ(polygon.GetPolygon().GetType(), 1u);
    EXPECT_TRUE(HasPoints(polygon.GetPolygon(), {P(0, 0), P(4, 0), P(0, 4)}));
    polygon.SetPolygon(polygon.GetPolygon());  // its own shape as the argument
    EXPECT_TRUE(HasPoints(polygon.GetPolygon(), {P(0, 0), P(4, 0), P(0, 4)}));
    polygon.SetPolyLine(QLGeoPolyLine2DList(P(3, 3)));
    EXPECT_EQ(polygon.GetType(), QLGeoIntersection2D::kPolyLine);
    polygon = copy;
    EXPECT_EQ(polygon.GetPolyLine().Size(), 3u);
}

}  // namespace
