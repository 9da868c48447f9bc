// Poly-lines in both storage forms: editing, and their meetings with the
// straight shapes and with each other.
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

// The fixture is empty. It exists so that each TYPED_TEST on it runs once per storage form, with
// TypeParam as the list and then the array.
template <class T>
class PolyLineForms : public ::testing::Test {};
using Forms = ::testing::Types<QLGeoPolyLine2DList, QLGeoPolyLine2DArray>;
TYPED_TEST_SUITE(PolyLineForms, Forms);

TYPED_TEST(PolyLineForms, AssignmentAndStorageForm) {
    TypeParam five = MakeChain<TypeParam>({P(0, 0), P(1, 1), P(2, 2), P(3, 3), P(4, 4)});
    const TypeParam three = MakeChain<TypeParam>({P(7, 7), P(8, 8), P(9, 9)});
    // The target is longer than the source, so its two surplus points must go. Overwriting just
    // the first three would leave (3, 3) and (4, 4) behind.
    five = three;
    EXPECT_TRUE(HasPoints(five, {P(7, 7), P(8, 8), P(9, 9)}));
    // Assigned to itself, through a reference as aliasing code does.
    const TypeParam& itself = five;
    five = itself;
    EXPECT_TRUE(HasPoints(five, {P(7, 7), P(8, 8), P(9, 9)}));
    five = TypeParam();
    EXPECT_EQ(five.Size(), 0u);
    EXPECT_EQ(TypeParam(P(1, 2)).Size(), 1u);

    // Converting between the forms keeps the points in order.
    const QLGeoPolyLine2DList asList(three);
    const QLGeoPolyLine2DArray asArray(three);
    EXPECT_TRUE(HasPoints(asList, {P(7, 7), P(8, 8), P(9, 9)}));
    EXPECT_TRUE(HasPoints(asArray, {P(7, 7), P(8, 8), P(9, 9)}));
    EXPECT_EQ(asList.GetType(), 1u);
    EXPECT_EQ(asArray.GetType(), 2u);
}

TYPED_TEST(PolyLineForms, InsertingPointsAndContainers) {
    QLList<P> list;
    QLArray<P> array;
    for (const P& p : {P(1, 1), P(2, 2), P(3, 3)}) {
        list.InsertLast(p);
        array.InsertLast(p);
    }
    TypeParam front(P(0, 0));
    // AddFirst() with a container reverses it, as if each point in turn were put in front: 1, 2, 3
    // before 0 gives 3, 2, 1, 0. Add() at an index, used below, keeps the order.
    front.AddFirst(list);
    EXPECT_TRUE(HasPoints(front, {P(3, 3), P(2, 2), P(1, 1), P(0, 0)}));
    TypeParam frontArray(P(0, 0));
    frontArray.AddFirst(array);
    EXPECT_TRUE(HasPoints(frontArray, {P(3, 3), P(2, 2), P(1, 1), P(0, 0)}));

    TypeParam middle = MakeChain<TypeParam>({P(0, 0), P(9, 9)});
    middle.Add(list, 1);
    EXPECT_TRUE(HasPoints(middle, {P(0, 0), P(1, 1), P(2, 2), P(3, 3), P(9, 9)}));
    TypeParam middleArray = MakeChain<TypeParam>({P(0, 0), P(9, 9)});
    middleArray.Add(array, 1);
    EXPECT_TRUE(HasPoints(middleArray, {P(0, 0), P(1, 1), P(2, 2), P(3, 3), P(9, 9)}));
    middleArray.AddLast(list);
    middleArray.AddLast(array);
    EXPECT_EQ(middleArray.Size(), 11u);

    TypeParam edited = MakeChain<TypeParam>({P(1, 0), P(3, 0)});
    edited.AddFirst(P(0, 0));
    // After AddFirst() the chain is 0, 1, 3 in x, so index 2 puts the point before (3, 0). Index 4
    // then equals the size and appends.
    edited.Add(P(2, 0), 2);
    edited.Add(P(4, 0), 4);
    EXPECT_TRUE(HasPoints(edited, {P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0)}));
    edited.Set(P(9, 9), 1);
    EXPECT_TRUE(SamePoint(edited.Get(1), 9, 9));
}

TYPED_TEST(PolyLineForms, DeletingRangesAndMoving) {
    const P a(0, 0), b(1, 0), c(2, 0), d(3, 0);
    TypeParam chain = MakeChain<TypeParam>({a, b, c, d});
    // The range is inclusive at both ends. With the first index above the last it is empty and
    // nothing goes, while 1 to 2 then takes b and c.
    chain.Delete(2, 1);
    EXPECT_EQ(chain.Size(), 4u);
    chain.Delete(1, 2);
    EXPECT_TRUE(HasPoints(chain, {a, d}));
    chain.DeleteFirst();
    EXPECT_TRUE(HasPoints(chain, {d}));
    chain.DeleteLast();
    EXPECT_EQ(chain.Size(), 0u);
    // On an empty chain Size() - 1 is no valid index, so Delete() has to cope with a range that
    // names no point.
    chain.Delete(0, chain.Size() - 1);  // nothing to remove, nothing breaks
    EXPECT_EQ(chain.Size(), 0u);

    TypeParam moved = MakeChain<TypeParam>({P(0, 0), P(1, 1)});
    moved += QLGeoVector2D(2, -1);
    EXPECT_TRUE(HasPoints(moved, {P(2, -1), P(3, 0)}));
    moved.Delete(0);
    moved.Delete();
    EXPECT_EQ(moved.Size(), 0u);

    const TypeParam bend = MakeChain<TypeParam>({P(0, 0), P(1, 0), P(1, 1)});
    // Segment i joins points i and i + 1, so three points give segments 0 and 1.
    EXPECT_EQ(bend.GetSegment(1), QLGeoSegment2D(P(1, 0), P(1, 1)));
}

TYPED_TEST(PolyLineForms, CrossingsWithStraightShapesCarryThePolyLineIndexFirst) {
    const TypeParam bend = MakeChain<TypeParam>({P(0, 0), P(10, 0), P(10, 10)});
    // The line y = 5 runs parallel to segment 0 and meets segment 1 at (10, 5). The chain is the
    // receiver, so its segment number is the first index, and the straight shape's index stays 0.
    const QLList<QLGeoIntersection2D> hits = bend ^ QLGeoLine2D(P(5, 5), P(15, 5));
    ASSERT_EQ(hits.Count(), 1);
    EXPECT_TRUE(SamePoint(hits[0].GetPoint(), 10, 5));
    EXPECT_EQ(hits[0].GetFirstIndex(), 1);
    EXPECT_EQ(hits[0].GetSecondIndex(), 0);

    // From the line's side the chain's segment is the second index.
    const QLList<QLGeoIntersection2D> fromLine = QLGeoLine2D(P(5, 5), P(15, 5)) ^ bend;
    ASSERT_EQ(fromLine.Count(), 1);
    EXPECT_EQ(fromLine[0].GetSecondIndex(), 1);

    EXPECT_TRUE(bend.IsIntersecting(QLGeoSegment2D(P(5, -1), P(5, 1))));
    EXPECT_FALSE(bend.IsIntersecting(QLGeoSegment2D(P(5, 1), P(9, 9))));
    EXPECT_TRUE(bend.IsIntersecting(QLGeoHalfLine2D(P(5, 5), P(6, 5))));
    // The two points lead away from the edge at x = 10, but a line runs both ways and still meets
    // it. A half-line through the same points would not.
    EXPECT_TRUE(bend.IsIntersecting(QLGeoLine2D(P(5, 5), P(4, 5))));
    // (1, 1) lies on the line y = x, but a chain of one point has no segment to meet it with.
    EXPECT_FALSE(TypeParam(P(1, 1)).IsIntersecting(QLGeoLine2D(P(0, 0), P(2, 2))));
}

TYPED_TEST(PolyLineForms, CrossingsOfTwoPolyLinesAreNumberedByBoth) {
    const TypeParam a = MakeChain<TypeParam>({P(0, 0), P(10, 10)});
    const QLList<QLGeoIntersection2D> one = a ^ MakeChain<TypeParam>({P(0, 10), P(10, 0)});
    ASSERT_EQ(one.Count(), 1);
    EXPECT_TRUE(SamePoint(one[0].GetPoint(), 5, 5));
    EXPECT_EQ(one[0].GetFirstIndex(), 0);
    EXPECT_EQ(one[0].GetSecondIndex(), 0);

    // The added first segment lies on y = 10 + x / 2 and would meet y = x at (20, 20), beyond a's
    // end at (10, 10). The hit thus comes from segment 1.
    const QLList<QLGeoIntersection2D> later = a ^ MakeChain<TypeParam>({P(20, 20), P(0, 10), P(10, 0)});
    ASSERT_EQ(later.Count(), 1);
    EXPECT_TRUE(SamePoint(later[0].GetPoint(), 5, 5));
    EXPECT_EQ(later[0].GetSecondIndex(), 1);

    EXPECT_TRUE(a.IsIntersecting(MakeChain<TypeParam>({P(20, 20), P(0, 10), P(10, 0)})));
    EXPECT_FALSE(a.IsIntersecting(MakeChain<TypeParam>({P(1, 0), P(11, 10)})));
    EXPECT_EQ((a ^ TypeParam(P(5, 5))).Count(), 0);
}

TEST(QLGeoPolyLine2D, APointOnlyPolyLineMeetsABoxButNotAPolygon) {
    QLGeoPolygon2DList square = MakeChain<QLGeoPolygon2DList>({P(0, 0), P(4, 0), P(4, 4), P(0, 4)});
    const QLGeoPolyLine2DList dot(P(2, 2));
    // The dot is inside the square, yet without a segment it does not meet the polygon. The box
    // test below does accept the single point.
    EXPECT_FALSE(dot.IsIntersecting(square));
    EXPECT_TRUE(dot.IsIntersecting(QLGeoBoundingBox2D(0, 0, 4, 4)));
    EXPECT_TRUE(MakeChain<QLGeoPolyLine2DArray>({P(2, 2), P(6, 2)}).IsIntersecting(QLGeoPolygon2DArray(square)));
}

TEST(QLGeoChainLists, CrossingAtAVertexIsListedOnce) {
    const QLGeoPolyLine2DList roof = MakeChain<QLGeoPolyLine2DList>({P(0, 0), P(5, 5), P(10, 0)});
    const QLList<QLGeoIntersection2D> byLine = QLGeoLine2D(P(0, 5), P(10, 5)) ^ roof;
    // The line touches the apex, where segment 0 ends and segment 1 starts. Both contain (5, 5),
    // and the list keeps the hit of the earlier one.
    ASSERT_EQ(byLine.Count(), 1);
    EXPECT_TRUE(SamePoint(byLine[0].GetPoint(), 5, 5));
    EXPECT_EQ(byLine[0].GetSecondIndex(), 0);  // the segment that ends there

    const QLList<QLGeoIntersection2D> bySegment = QLGeoSegment2D(P(0, 5), P(10, 5)) ^ roof;
    ASSERT_EQ(bySegment.Count(), 1);
    EXPECT_EQ(bySegment[0].GetSecondIndex(), 0);

    const QLList<QLGeoIntersection2D> byRay = QLGeoHalfLine2D(P(0, 5), P(1, 5)) ^ roof;
    ASSERT_EQ(byRay.Count(), 1);
}

TEST(QLGeoChainLists, PolygonsListTheClosingEdgeFirst) {
    const QLGeoPolygon2DArray square = MakeChain<QLGeoPolygon2DArray>({P(0, 0), P(4, 0), P(4, 4), P(0, 4)});
    const QLList<QLGeoIntersection2D> hits = QLGeoSegment2D(P(-1, 2), P(5, 2)) ^ square;
    ASSERT_EQ(hits.Count(), 2);
    // Edge 3, from (0, 4) back to (0, 0), is listed ahead of edge 1, which gives (4, 2). Code that
    // reads the list must not expect ascending edge order.
    EXPECT_TRUE(SamePoint(hits[0].GetPoint(), 0, 2));
    EXPECT_TRUE(SamePoint(hits[1].GetPoint(), 4, 2));
    const QLList<QLGeoIntersection2D> byLine = QLGeoLine2D(P(-1, 2), P(5, 2)) ^ QLGeoPolygon2DList(square);
    ASSERT_EQ(byLine.Count(), 2);
    EXPECT_TRUE(SamePoint(byLine[0].GetPoint(), 0, 2));

    // Only the polygon has the closing edge that this short segment meets.
    const QLGeoSegment2D stub(P(-1, 2), P(1, 2));
    EXPECT_TRUE(stub.IsIntersecting(square));
    // The converted chain keeps the points but not the edge from (0, 4) to (0, 0), and the stub
    // ends at x = 1, well short of x = 4.
    EXPECT_FALSE(stub.IsIntersecting(QLGeoPolyLine2DArray(square)));
    EXPECT_FALSE(QLGeoSegment2D(P(1, 1), P(2, 2)).IsIntersecting(square));  // inside does not count
    // The line passes through the sole vertex, but a polygon of one vertex has no edge to meet.
    EXPECT_FALSE(QLGeoLine2D(P(0, 0), P(1, 1)).IsIntersecting(MakeChain<QLGeoPolygon2DList>({P(0, 0)})));
}

TEST(QLGeoChainLists, HalfLineAgainstAPolygonListsItsCrossings) {
    const QLGeoPolygon2DList square = MakeChain<QLGeoPolygon2DList>({P(0, 0), P(4, 0), P(4, 4), P(0, 4)});
    const QLList<QLGeoIntersection2D> fromInside = QLGeoHalfLine2D(P(2, 2), P(3, 2)) ^ square;
    // The closing edge's crossing at (0, 2) lies behind the origin (2, 2), so just the edge ahead
    // is listed. From (-1, 2) both lie ahead, and the closing edge again comes first.
    ASSERT_EQ(fromInside.Count(), 1);
    EXPECT_TRUE(SamePoint(fromInside[0].GetPoint(), 4, 2));
    const QLList<QLGeoIntersection2D> through = QLGeoHalfLine2D(P(-1, 2), P(0, 2)) ^ QLGeoPolygon2DArray(square);
    ASSERT_EQ(through.Count(), 2);
    EXPECT_TRUE(SamePoint(through[0].GetPoint(), 0, 2));
    EXPECT_TRUE(SamePoint(through[1].GetPoint(), 4, 2));
    EXPECT_EQ((QLGeoHalfLine2D(P(-1, 2), P(-2, 2)) ^ square).Count(), 0);
    EXPECT_TRUE(QLGeoHalfLine2D(P(2, 2), P(3, 2)).IsIntersecting(square));
    EXPECT_FALSE(QLGeoHalfLine2D(P(-1, 2), P(-2, 2)).IsIntersecting(square));
}

}  // namespace
