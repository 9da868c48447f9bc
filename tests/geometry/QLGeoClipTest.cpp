// Clipping against a box (parametric for straight shapes and poly-lines,
// Liang-Barsky with corner clean-up for polygons) and against a polygon.
#include <gtest/gtest.h>

#include "GeometryShapes.h"
#include "GeometryTestUtil.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoPolyLine2DArray.h"
#include "geometry/QLGeoPolyLine2DList.h"
#include "geometry/QLGeoPolygon2DArray.h"
#include "geometry/QLGeoPolygon2DList.h"
#include "engine/QLListAutoDelete.h"

namespace {

using P = QLGeoPoint2D;
using S = QLGeoSegment2D;
using B = QLGeoBoundingBox2D;

const B kBox(0, 0, 10, 10);

::testing::AssertionResult ClipsTo(const QLGeoIntersection2D& r, P a, P b) {
    // The kind is checked first, so the segment is compared only when the result holds one. The
    // comparison is exact and ordered: a clip that swaps its two ends fails.
    if (r.GetType() != QLGeoIntersection2D::kSegment)
        return ::testing::AssertionFailure() << "kind " << int(r.GetType());
    if (r.GetSegment().p1 == a && r.GetSegment().p2 == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << r.GetSegment().p1.x << "," << r.GetSegment().p1.y << ")-("
                                         << r.GetSegment().p2.x << "," << r.GetSegment().p2.y << ")";
}

// A clipped piece keeps the direction of the shape it came from. Ends already inside stay as they
// are, and outer ends move to the border: (15, 15)-(5, 5) becomes (10, 10)-(5, 5).
TEST(BoxClip, StraightShapes) {
    EXPECT_TRUE(ClipsTo(kBox.Clip(S(P(-5, 5), P(15, 5))), P(0, 5), P(10, 5)));
    EXPECT_TRUE(ClipsTo(kBox.Clip(S(P(-5, -5), P(15, 15))), P(0, 0), P(10, 10)));
    EXPECT_TRUE(ClipsTo(kBox.Clip(S(P(2, 3), P(4, 5))), P(2, 3), P(4, 5)));
    EXPECT_TRUE(ClipsTo(kBox.Clip(S(P(15, 15), P(5, 5))), P(10, 10), P(5, 5)));
    // The touch is still reported as a segment, with both ends at (0, 10), and not as a point.
    EXPECT_TRUE(ClipsTo(kBox.Clip(S(P(-5, 5), P(5, 15))), P(0, 10), P(0, 10)));  // touches a corner
    // The pair shows the two stages disagreeing: the bounding boxes overlap, so the cheap test
    // lets the segment through, but at x = 0 it is already at about y = 10.7 and the real clip
    // finds nothing.
    EXPECT_FALSE(kBox.IsTriviallyRejected(S(P(-5, 8), P(8, 15))));
    EXPECT_EQ(kBox.Clip(S(P(-5, 8), P(8, 15))).GetType(), QLGeoIntersection2D::kNone);
    EXPECT_EQ(kBox.Clip(S(P(-5, -1), P(15, -1))).GetType(), QLGeoIntersection2D::kNone);

    // The two points only fix where the line lies and which way it runs. Both are above the box,
    // yet the line crosses it from y = 0 to y = 10, and swapping them swaps the ends of the
    // result.
    EXPECT_TRUE(ClipsTo(kBox.Clip(QLGeoLine2D(P(5, 20), P(5, 30))), P(5, 0), P(5, 10)));
    EXPECT_TRUE(ClipsTo(kBox.Clip(QLGeoLine2D(P(5, 30), P(5, 20))), P(5, 10), P(5, 0)));
    EXPECT_TRUE(ClipsTo(kBox.Clip(QLGeoLine2D(P(20, 5), P(30, 5))), P(0, 5), P(10, 5)));
    EXPECT_TRUE(ClipsTo(kBox.Clip(QLGeoLine2D(P(1, 0), P(2, 1))), P(1, 0), P(10, 9)));
    EXPECT_TRUE(ClipsTo(kBox.Clip(QLGeoHalfLine2D(P(5, 5), P(6, 5))), P(5, 5), P(10, 5)));
    // On y = x + 5 the half-line enters through the left side at (0, 5) and leaves through the top
    // at (5, 10).
    EXPECT_TRUE(ClipsTo(kBox.Clip(QLGeoHalfLine2D(P(-5, 0), P(-4, 1))), P(0, 5), P(5, 10)));
    EXPECT_TRUE(kBox.IsTriviallyRejected(QLGeoHalfLine2D(P(5, 20), P(5, 30))));
    EXPECT_EQ(kBox.Clip(QLGeoHalfLine2D(P(5, 20), P(5, 30))).GetType(), QLGeoIntersection2D::kNone);
    EXPECT_EQ(B().Clip(S(P(1, 1), P(2, 2))).GetType(), QLGeoIntersection2D::kNone);
}

TEST(BoxClip, Boxes) {
    const B overlap = kBox.Clip(B(5, 5, 20, 20));
    EXPECT_TRUE(overlap.IsSomewhere());
    EXPECT_TRUE(SamePoint(overlap.GetMin(), 5, 5));
    EXPECT_TRUE(SamePoint(overlap.GetMax(), 10, 10));
    // Sharing only the edge x = 10 gives a box of zero width that still counts as somewhere. One
    // unit further right there is no common part, and the result is empty.
    const B edge = kBox.Clip(B(10, 0, 20, 10));
    EXPECT_TRUE(edge.IsSomewhere());
    EXPECT_TRUE(SamePoint(edge.GetMin(), 10, 0));
    EXPECT_TRUE(SamePoint(edge.GetMax(), 10, 10));
    EXPECT_FALSE(kBox.Clip(B(11, 0, 20, 10)).IsSomewhere());
    EXPECT_FALSE(kBox.Clip(B()).IsSomewhere());
    EXPECT_FALSE(B().Clip(kBox).IsSomewhere());
}

// Frees the fragments a poly-line clip hands over.
struct Fragments {
    // Takes over the list and the fragments in it; the caller must not delete either.
    explicit Fragments(QLList<QLGeoPolyLine2DList*>* p) : list(p) {}
    // The list holds plain pointers, so the fragments are deleted one by one before the list
    // itself.
    ~Fragments() {
        for (QLGeoPolyLine2DList* fragment : *list)
            delete fragment;
        delete list;
    }
    QLList<QLGeoPolyLine2DList*>* list;
};

TEST(BoxClip, PolyLinesFallIntoFragments) {
    const QLGeoPolyLine2DArray wander =
        MakeChain<QLGeoPolyLine2DArray>({P(-5, 5), P(5, 5), P(15, 4), P(5, 14), P(5, 8)});
    // Both storage forms must give the same three fragments. The chain leaves on its second edge
    // at (10, 4.5), cuts the upper right corner along x + y = 19 from (10, 9) to (9, 10), and
    // comes back from above at (5, 10), so each return into the box starts a new fragment.
    for (const Fragments& f : {Fragments(kBox.Clip(wander)), Fragments(kBox.Clip(QLGeoPolyLine2DList(wander)))}) {
        ASSERT_EQ(f.list->Count(), 3);
        EXPECT_TRUE(HasPoints(*(*f.list)[0], {P(0, 5), P(5, 5), P(10, 4.5f)}));
        EXPECT_TRUE(HasPoints(*(*f.list)[1], {P(10, 9), P(9, 10)}));
        EXPECT_TRUE(HasPoints(*(*f.list)[2], {P(5, 10), P(5, 8)}));
    }
    // A chain of one vertex has no edge to clip, but its vertex is inside and comes back as a
    // fragment of one point.
    const Fragments dot(kBox.Clip(QLGeoPolyLine2DList(P(3, 3))));
    ASSERT_EQ(dot.list->Count(), 1);
    EXPECT_TRUE(HasPoints(*(*dot.list)[0], {P(3, 3)}));
    // The only edge touches the box at (0, 10). The fragment holds that point once, unlike the
    // segment clip, which gives it as both ends.
    const Fragments corner(kBox.Clip(MakeChain<QLGeoPolyLine2DList>({P(-5, 5), P(5, 15)})));
    ASSERT_EQ(corner.list->Count(), 1);
    EXPECT_TRUE(HasPoints(*(*corner.list)[0], {P(0, 10)}));
    // With nothing to return the clip still hands over a list, an empty one, which the wrapper has
    // to free as well.
    EXPECT_EQ(Fragments(kBox.Clip(QLGeoPolyLine2DList())).list->Count(), 0);
    EXPECT_EQ(Fragments(kBox.Clip(MakeChain<QLGeoPolyLine2DList>({P(20, 20), P(30, 30)}))).list->Count(), 0);
    EXPECT_EQ(Fragments(B().Clip(wander)).list->Count(), 0);
}

// Typed fixture: each test below that uses it runs once for the list form and once for the array
// form of the polygon, so the expected rings may not depend on storage.
template <class T>
class BoxClipPolygon : public ::testing::Test {};
using PolygonForms = ::testing::Types<QLGeoPolygon2DList, QLGeoPolygon2DArray>;
TYPED_TEST_SUITE(BoxClipPolygon, PolygonForms);

TYPED_TEST(BoxClipPolygon, PolygonTable) {
    // The rings are compared with their starting point. In "corner overlap" the closing edge (5,
    // 15)-(5, 5) comes first and gives (5, 10) and (5, 5); then follow (10, 5) and the box corner
    // (10, 10), which no input vertex supplies. In "two bands" the parts below y = 3 and above y =
    // 7 stay one ring, joined along the side x = 0. Fewer than three vertices give an empty
    // result.
    struct Case {
        std::vector<P> in;
        std::vector<P> out;
        const char* what;
    } cases[] = {
        {{P(1, 1), P(9, 1), P(5, 8)}, {P(1, 1), P(9, 1), P(5, 8)}, "inside"},
        {{P(-5, -5), P(15, -5), P(15, 15), P(-5, 15)}, {P(0, 0), P(10, 0), P(10, 10), P(0, 10)}, "enclosing"},
        {{P(15, -5), P(15, 15), P(-5, 15), P(-5, -5)}, {P(10, 0), P(10, 10), P(0, 10), P(0, 0)}, "enclosing, shifted"},
        {{P(12, 2), P(20, 2), P(16, 8)}, {}, "outside"},
        {{P(5, 5), P(15, 5), P(15, 15), P(5, 15)}, {P(5, 10), P(5, 5), P(10, 5), P(10, 10)}, "corner overlap"},
        {{P(5, -3), P(13, 5), P(5, 13), P(-3, 5)},
         {P(0, 2), P(2, 0), P(8, 0), P(10, 2), P(10, 8), P(8, 10), P(2, 10), P(0, 8)},
         "octagon"},
        {{P(-5, -5), P(15, -5), P(15, 15), P(12, 15), P(12, 3), P(-2, 3), P(-2, 7), P(12, 7), P(12, 15), P(-5, 15)},
         {P(0, 0), P(10, 0), P(10, 3), P(0, 3), P(0, 7), P(10, 7), P(10, 10), P(0, 10)},
         "two bands"},
        {{P(0, 0), P(5, 0), P(0, 5)}, {P(0, 0), P(5, 0), P(0, 5)}, "vertex on the corner"},
        {{P(-5, -5), P(20, -5), P(20, 20), P(-5, 20), P(-5, 12), P(15, 12), P(15, -2), P(-2, -2), P(-2, 12),
          P(-5, 12)},
         {},
         "C shape around the box"},
        {{P(1, 1), P(9, 1)}, {}, "two vertices"},
        {{}, {}, "no vertex"},
    };
    for (const Case& c : cases) {
        TypeParam in;
        for (const P& p : c.in)
            in.AddLast(p);
        // The output starts with a stray point, so a clip that appends instead of replacing fails,
        // also in the cases that expect nothing.
        QLGeoPolygon2DList out = MakeChain<QLGeoPolygon2DList>({P(99, 99)});
        kBox.ClipAttached(in, out);
        // HasPoints against an empty list serves only to print the points: its failure message
        // lists what the clip produced.
        EXPECT_EQ(PointsOf(out), c.out) << c.what << ": " << HasPoints(out, {}).message();
    }
    TypeParam square;
    for (const P& p : {P(1, 1), P(9, 1), P(5, 8)})
        square.AddLast(p);
    QLGeoPolygon2DList out;
    // An empty box leaves nothing of a polygon, even one with three proper vertices.
    B().ClipAttached(square, out);
    EXPECT_EQ(out.Size(), 0u);
}

// Outlines that leave the corner clean-up much to do: repeated and
// collinear vertices, rings folded over a corner. The folded ones pin the
// order of removals, which decides what is left.
TYPED_TEST(BoxClipPolygon, DegenerateRings) {
    // Vertices inside or on the border are kept even when repeated or collinear, as (5, 0) between
    // (0, 0) and (10, 0). Outside ones leave no such trace: (5, -5) between two corners of the
    // enclosing ring adds no point to the bottom side.
    struct Case {
        std::vector<P> in;
        std::vector<P> out;
        const char* what;
    } cases[] = {
        {{P(1, 1), P(1, 1), P(9, 1), P(5, 8), P(5, 8)}, {P(1, 1), P(1, 1), P(9, 1), P(5, 8), P(5, 8)},
         "repeated vertices inside stay"},
        {{P(-5, -5), P(-5, -5), P(15, -5), P(15, 15), P(-5, 15)}, {P(0, 0), P(10, 0), P(10, 10), P(0, 10)},
         "repeated vertex outside"},
        {{P(0, 0), P(5, 0), P(10, 0), P(10, 10), P(0, 10)}, {P(0, 0), P(5, 0), P(10, 0), P(10, 10), P(0, 10)},
         "collinear vertices on an edge stay"},
        {{P(-5, -5), P(5, -5), P(15, -5), P(15, 15), P(-5, 15)}, {P(0, 0), P(10, 0), P(10, 10), P(0, 10)},
         "collinear vertices outside"},
        {{P(5, -5), P(15, 5), P(5, 15), P(-5, 5)}, {P(0, 0), P(10, 0), P(10, 10), P(0, 10)},
         "edges through the corners"},
        {{P(-5, -5), P(5, -5), P(5, -1), P(-1, -1), P(-1, 5), P(-5, 5)}, {}, "outside, around a corner"},
        {{P(10, -5), P(15, 0), P(5, 10), P(10, 5), P(0, 0)}, {P(10, 5), P(5, 10), P(10, 5)},
         "folded: the first corner goes after the last"},
        {{P(15, 15), P(15, -5), P(-5, -5), P(10, 10), P(0, 5)}, {P(7.5f, 10), P(10, 10), P(0, 5)},
         "folded: each removal frees the corner before it"},
    };
    for (const Case& c : cases) {
        TypeParam in;
        for (const P& p : c.in)
            in.AddLast(p);
        QLGeoPolygon2DList out;
        kBox.ClipAttached(in, out);
        EXPECT_EQ(PointsOf(out), c.out) << c.what << ": " << HasPoints(out, {}).message();
    }
    // Many corners to remove: the ring's lower side zigzags below the box
    // from one side to the other 200 times.
    TypeParam zigzag;
    // These two vertices form the upper side. The 400 that follow all lie below the box at y = -1
    // or y = -2, so together they may leave no more than the corners (0, 0) and (10, 0).
    zigzag.AddLast(P(15, 15));
    zigzag.AddLast(P(-5, 15));
    for (int i = 0; i < 200; ++i) {
        zigzag.AddLast(P(-5, -1));
        zigzag.AddLast(P(15, -2));
    }
    QLGeoPolygon2DList out;
    kBox.ClipAttached(zigzag, out);
    EXPECT_TRUE(HasPoints(out, {P(10, 10), P(0, 10), P(0, 0), P(10, 0)}));
}

// Input and output are the same object here. The result must equal that of the "corner overlap"
// case, which fails if the output is emptied before the input has been read.
TEST(BoxClip, ClippingAPolygonIntoItselfKeepsTheClip) {
    QLGeoPolygon2DList polygon = MakeChain<QLGeoPolygon2DList>({P(5, 5), P(15, 5), P(15, 15), P(5, 15)});
    kBox.ClipAttached(polygon, polygon);
    EXPECT_TRUE(HasPoints(polygon, {P(5, 10), P(5, 5), P(10, 5), P(10, 10)}));
}

TEST(BoxPolygonTests, MeetingInsideAndIndices) {
    const QLGeoPolygon2DList around = MakeChain<QLGeoPolygon2DList>({P(-5, -5), P(15, -5), P(15, 15), P(-5, 15)});
    EXPECT_TRUE(kBox.IsIntersecting(around));  // encloses it without touching
    EXPECT_TRUE(kBox.IsTriviallyRejected(around));  // the cheap test sees only the outline
    // The edge y = 4 runs through the box from side to side, so testing the vertices alone would
    // miss this polygon.
    const QLGeoPolygon2DArray across = MakeChain<QLGeoPolygon2DArray>({P(-5, 4), P(15, 4), P(15, -6)});
    EXPECT_TRUE(kBox.IsIntersecting(across));  // vertices outside, an edge across
    EXPECT_FALSE(B().IsIntersecting(around));
    EXPECT_TRUE(B().IsTriviallyRejected(around));
    const QLGeoPolygon2DList apart = MakeChain<QLGeoPolygon2DList>({P(20, 20), P(30, 20), P(25, 30)});
    EXPECT_FALSE(kBox.IsIntersecting(apart));
    EXPECT_TRUE(kBox.IsTriviallyRejected(apart));
    // The closing edge alone reaches the box.
    const QLGeoPolyLine2DList hook = MakeChain<QLGeoPolyLine2DList>({P(-5, 5), P(-5, 20), P(15, 20), P(15, 5)});
    EXPECT_TRUE(kBox.IsTriviallyRejected(hook));
    // The same four points give opposite answers. As a poly-line the edges stay at x = -5, y = 20
    // and x = 15, all outside; as a polygon the closing edge from (15, 5) back to (-5, 5) crosses
    // the box.
    EXPECT_FALSE(kBox.IsTriviallyRejected(QLGeoPolygon2DList(hook)));
    EXPECT_TRUE(kBox.IsIntersecting(QLGeoPolygon2DList(hook)));
    EXPECT_FALSE(kBox.IsIntersecting(hook));

    // Without vertices there is none that could lie outside, so the answer is true even for an
    // empty box; a single vertex is enough to make it false.
    EXPECT_TRUE(B().IsInside(QLGeoPolyLine2DList()));
    EXPECT_TRUE(kBox.IsInside(MakeChain<QLGeoPolyLine2DArray>({P(0, 0), P(10, 10)})));
    EXPECT_FALSE(kBox.IsInside(MakeChain<QLGeoPolyLine2DArray>({P(0, 0), P(10, 11)})));
    EXPECT_FALSE(B().IsInside(QLGeoPolyLine2DList(P(0, 0))));

    // The list holds indices of edges, and one vertex makes no edge, so the count is 0 although
    // the point is inside.
    EXPECT_EQ(kBox.IntersectionIndexList(QLGeoPolyLine2DList(P(1, 1))).Count(), 0);
    // An edge wholly inside counts as meeting the box, not just one that crosses its border. Index
    // 2 is the closing edge, from vertex 2 back to vertex 0.
    const QLList<unsigned int> triangle =
        kBox.IntersectionIndexList(MakeChain<QLGeoPolygon2DList>({P(1, 1), P(9, 1), P(5, 8)}));
    ASSERT_EQ(triangle.Count(), 3);
    EXPECT_EQ(triangle[0], 0u);
    EXPECT_EQ(triangle[1], 1u);
    EXPECT_EQ(triangle[2], 2u);
    // An edge carries the index of its first vertex: 3 is the closing edge from (15, 5) to (-5,
    // 5), which the poly-line form does not have.
    const QLList<unsigned int> hookEdges = kBox.IntersectionIndexList(QLGeoPolygon2DArray(hook));
    ASSERT_EQ(hookEdges.Count(), 1);
    EXPECT_EQ(hookEdges[0], 3u);
    EXPECT_EQ(kBox.IntersectionIndexList(hook).Count(), 0);

    QLGeoBoundingBox2D grown(hook);
    EXPECT_TRUE(SamePoint(grown.GetMin(), -5, 5));
    EXPECT_TRUE(SamePoint(grown.GetMax(), 15, 20));
    // A chain without vertices leaves the box empty instead of placing it at some default point.
    EXPECT_FALSE(QLGeoBoundingBox2D(QLGeoPolyLine2DArray()).IsSomewhere());
    grown.Expand(MakeChain<QLGeoPolyLine2DArray>({P(-6, 0)}));
    EXPECT_TRUE(SamePoint(grown.GetMin(), -6, 0));
}

// Shapes for the clips in which a polygon is the clipping side. The tests run for both storage
// forms.
template <class T>
class PolygonClip : public ::testing::Test {
protected:
    // Builds the ring as a poly-line and converts it, so T needs a constructor from
    // QLGeoPolyLine2DList. Filling a polygon with AddLast is the other way, used further down.
    static T Ring(std::initializer_list<P> points) { return T(MakeChain<QLGeoPolyLine2DList>(points)); }
    static T Square() { return Ring({P(0, 0), P(4, 0), P(4, 4), P(0, 4)}); }
};
TYPED_TEST_SUITE(PolygonClip, PolygonForms);

::testing::AssertionResult Segments(const QLList<S>& got, const std::vector<S>& wanted) {
    // The counts are compared first, which keeps the loop from indexing past the end of either
    // side. Order of the parts and direction of each part both matter, and the coordinates must
    // match exactly.
    bool same = got.Count() == static_cast<int>(wanted.size());
    for (int i = 0; same && i < got.Count(); ++i)
        same = got[i].p1 == wanted[i].p1 && got[i].p2 == wanted[i].p2;
    if (same)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "got";
    for (const S& s : got)
        failure << " (" << s.p1.x << "," << s.p1.y << ")-(" << s.p2.x << "," << s.p2.y << ")";
    return failure;
}

::testing::AssertionResult Segments(const QLList<S>& got, std::initializer_list<S> expected) {
    // Lets a call pass a braced list, the empty one included, while the table of cases passes its
    // vectors.
    return Segments(got, std::vector<S>(expected));
}

TYPED_TEST(PolygonClip, StraightShapesInsideThePolygon) {
    const TypeParam square = this->Square();
    EXPECT_TRUE(Segments(square.Clip(QLGeoLine2D(P(-2, 2), P(6, 2))), {S(P(0, 2), P(4, 2))}));
    // Parts run the way the clipped line runs, so swapping its two points swaps the ends of the
    // result.
    EXPECT_TRUE(Segments(square.Clip(QLGeoLine2D(P(6, 2), P(-2, 2))), {S(P(4, 2), P(0, 2))}));
    EXPECT_TRUE(Segments(square.Clip(QLGeoHalfLine2D(P(2, 2), P(6, 2))), {S(P(2, 2), P(4, 2))}));
    EXPECT_TRUE(Segments(square.Clip(S(P(1, 2), P(3, 2))), {S(P(1, 2), P(3, 2))}));
    EXPECT_TRUE(Segments(square.Clip(S(P(5, 5), P(7, 5))), {}));
    EXPECT_TRUE(Segments(square.Clip(S(P(-1, 2), P(-1, 3))), {}));
    // The outline belongs to the polygon: a line along the bottom edge gives that whole edge.
    EXPECT_TRUE(Segments(square.Clip(QLGeoLine2D(P(-1, 0), P(5, 0))), {S(P(0, 0), P(4, 0))}));  // along an edge

    const TypeParam diamond = this->Ring({P(2, 0), P(4, 2), P(2, 4), P(0, 2)});
    // The line y = 0 only touches the lowest vertex, which gives a part of zero length instead of
    // no part.
    EXPECT_TRUE(Segments(diamond.Clip(QLGeoLine2D(P(0, 0), P(4, 0))), {S(P(2, 0), P(2, 0))}));
    const TypeParam u = this->Ring({P(0, 0), P(6, 0), P(6, 6), P(4, 6), P(4, 2), P(2, 2), P(2, 6), P(0, 6)});
    EXPECT_TRUE(Segments(u.Clip(QLGeoLine2D(P(-1, 4), P(7, 4))), {S(P(0, 4), P(2, 4)), S(P(4, 4), P(6, 4))}));
    // At y = 2 the line follows the floor of the gap from (2, 2) to (4, 2). The floor is outline
    // and counts as inside, so the arms and the floor join into one part; at y = 4 the gap
    // separates them into two.
    EXPECT_TRUE(Segments(u.Clip(QLGeoLine2D(P(-1, 2), P(7, 2))), {S(P(0, 2), P(6, 2))}));

    // The operator wraps the same clips as typed results: the touching part of zero length comes
    // back as a point, the proper crossing as a segment.
    const QLList<QLGeoIntersection2D> results = diamond ^ QLGeoLine2D(P(0, 0), P(4, 0));
    ASSERT_EQ(results.Count(), 1);
    EXPECT_TRUE(SamePoint(results[0].GetPoint(), 2, 0));
    const QLList<QLGeoIntersection2D> crossing = square ^ S(P(-2, 2), P(6, 2));
    ASSERT_EQ(crossing.Count(), 1);
    EXPECT_EQ(crossing[0].GetType(), QLGeoIntersection2D::kSegment);
    EXPECT_EQ((square ^ QLGeoHalfLine2D(P(2, 2), P(2, 3))).Count(), 1);
}

// Crossings found out of order along the line, several at one place, and
// stretches of outline lying on the line.
TYPED_TEST(PolygonClip, DegenerateOutlines) {
    // Three teeth on a base; the walk meets a line across them right to left.
    const TypeParam comb = this->Ring({P(0, 0), P(10, 0), P(10, 4), P(8, 4), P(8, 1), P(6, 1), P(6, 4), P(4, 4),
                                       P(4, 1), P(2, 1), P(2, 4), P(0, 4)});
    // The same with every vertex given twice.
    const TypeParam doubled = this->Ring({P(0, 0), P(0, 0), P(10, 0), P(10, 0), P(10, 4), P(10, 4), P(8, 4), P(8, 4),
                                          P(8, 1), P(8, 1), P(6, 1), P(6, 1), P(6, 4), P(6, 4), P(4, 4), P(4, 4),
                                          P(4, 1), P(4, 1), P(2, 1), P(2, 1), P(2, 4), P(2, 4), P(0, 4), P(0, 4)});
    // A step: the line runs along the edge (4, 2)-(6, 2), the inside above it.
    const TypeParam step = this->Ring({P(0, 0), P(4, 0), P(4, 2), P(6, 2), P(6, 4), P(0, 4)});
    // A notch from above reaching down to the line at one vertex.
    const TypeParam notch = this->Ring({P(0, 0), P(6, 0), P(6, 4), P(4, 4), P(3, 2), P(2, 4), P(0, 4)});
    // Collinear vertices along the bottom edge.
    const TypeParam strip = this->Ring({P(0, 0), P(2, 0), P(4, 0), P(6, 0), P(6, 4), P(0, 4)});
    // Vertex (1, 1) lies on the edge from (0, 0): two events meet there.
    const TypeParam spike = this->Ring({P(0, 0), P(4, 4), P(1, 3), P(1, 1)});
    // The same, with a zigzag above touching the line eight times: enough
    // events to be sorted rather than placed one by one.
    TypeParam zigzag;
    for (const P& p : {P(0, 0), P(4, 4), P(4, 20)})
        zigzag.AddLast(p);
    // Eight rounds, y = 19 down to 5 in steps of 2. Each puts a vertex on x = 1 and the next at x
    // = 3, so the outline touches the test line at (1, 19), (1, 17) and so on to (1, 5) without
    // crossing it.
    for (int y = 19; y >= 5; y -= 2) {
        zigzag.AddLast(P(1, static_cast<float>(y)));
        zigzag.AddLast(P(3, static_cast<float>(y - 1)));
    }
    // These two vertices form an edge lying on the test line x = 1, and the second is also on the
    // edge from (0, 0) to (4, 4), as in the spike.
    zigzag.AddLast(P(1, 3));
    zigzag.AddLast(P(1, 1));
    // Each part is a stretch inside or on the outline. Across the notch at y = 3 its sides are met
    // at x = 2.5 and x = 3.5, which splits the line in two; at y = 2 only the tip (3, 2) is met
    // and the part stays whole. Stretches that meet on the outline are merged, so the comb gives
    // one part at y = 1, where the floors of the gaps link the teeth.
    struct Case {
        const TypeParam* polygon;
        S segment;
        std::vector<S> parts;
        const char* what;
    } cases[] = {
        {&comb, S(P(-1, 2), P(11, 2)), {S(P(0, 2), P(2, 2)), S(P(4, 2), P(6, 2)), S(P(8, 2), P(10, 2))}, "teeth"},
        {&comb, S(P(11, 2), P(-1, 2)), {S(P(10, 2), P(8, 2)), S(P(6, 2), P(4, 2)), S(P(2, 2), P(0, 2))},
         "teeth, backwards"},
        {&comb, S(P(3, 2), P(9, 2)), {S(P(4, 2), P(6, 2)), S(P(8, 2), P(9, 2))}, "teeth, starting between"},
        {&comb, S(P(-1, 1), P(11, 1)), {S(P(0, 1), P(10, 1))}, "along the gaps' floors"},
        {&doubled, S(P(-1, 2), P(11, 2)), {S(P(0, 2), P(2, 2)), S(P(4, 2), P(6, 2)), S(P(8, 2), P(10, 2))},
         "repeated vertices"},
        {&doubled, S(P(-1, 1), P(11, 1)), {S(P(0, 1), P(10, 1))}, "repeated vertices on the line"},
        {&step, S(P(-1, 2), P(7, 2)), {S(P(0, 2), P(6, 2))}, "along a step"},
        {&step, S(P(7, 2), P(-1, 2)), {S(P(6, 2), P(0, 2))}, "along a step, backwards"},
        {&notch, S(P(-1, 2), P(7, 2)), {S(P(0, 2), P(6, 2))}, "touching the notch's tip"},
        {&notch, S(P(-1, 3), P(7, 3)), {S(P(0, 3), P(2.5f, 3)), S(P(3.5f, 3), P(6, 3))}, "across the notch"},
        {&strip, S(P(-1, 0), P(7, 0)), {S(P(0, 0), P(6, 0))}, "along collinear vertices"},
        {&strip, S(P(1, 0), P(5, 0)), {S(P(1, 0), P(5, 0))}, "within collinear vertices"},
        {&spike, S(P(1, 0), P(1, 4)), {S(P(1, 1), P(1, 3))}, "along an edge from a vertex on another edge"},
        {&zigzag,
         S(P(1, 0), P(1, 21)),
         {S(P(1, 1), P(1, 3)), S(P(1, 5), P(1, 5)), S(P(1, 7), P(1, 7)), S(P(1, 9), P(1, 9)), S(P(1, 11), P(1, 11)),
          S(P(1, 13), P(1, 13)), S(P(1, 15), P(1, 15)), S(P(1, 17), P(1, 17)), S(P(1, 19), P(1, 19))},
         "the same among many touches"},
        {&comb, S(P(12, 2), P(14, 2)), {}, "outside"},
        {&comb, S(P(1, 3), P(1, 0.5f)), {S(P(1, 3), P(1, 0.5f))}, "inside"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Segments(c.polygon->Clip(c.segment), c.parts)) << c.what;
}

// The wave runs down the left arm of the U, across the gap at y = 4 and up the right arm. It
// leaves at (2, 4) and returns at (4, 4), which makes two fragments with those crossings as new
// end points.
TYPED_TEST(PolygonClip, PolyLinesLeavingAndReentering) {
    const TypeParam u = this->Ring({P(0, 0), P(6, 0), P(6, 6), P(4, 6), P(4, 2), P(2, 2), P(2, 6), P(0, 6)});
    const QLGeoPolyLine2DList wave = MakeChain<QLGeoPolyLine2DList>({P(1, 5), P(1, 4), P(5, 4), P(5, 5)});
    QLList<unsigned int> indices;
    QLListAutoDelete<QLGeoPolyLine2DList*> fragments;
    // The fragments are created by the clip and owned by the list that receives them, so nothing
    // is deleted by hand here.
    u.MyClip(wave, indices, fragments);
    ASSERT_EQ(fragments.Count(), 2);
    EXPECT_TRUE(HasPoints(*fragments[0], {P(1, 5), P(1, 4), P(2, 4)}));
    EXPECT_TRUE(HasPoints(*fragments[1], {P(4, 4), P(5, 4), P(5, 5)}));
    // Two indices for each fragment: the edges of the wave on which it starts and ends. The first
    // covers edges 0 to 1, the second edges 1 to 2; edge 1 appears in both because the gap lies
    // within it.
    ASSERT_EQ(indices.Count(), 4);
    EXPECT_EQ(indices[0], 0u);
    EXPECT_EQ(indices[1], 1u);
    EXPECT_EQ(indices[2], 1u);
    EXPECT_EQ(indices[3], 2u);

    const QLGeoPolyLine2DArray inside = MakeChain<QLGeoPolyLine2DArray>({P(1, 1), P(5, 1), P(5, 5)});
    // The list still holds the two fragments of the wave. The clip replaces them, so the count is
    // 1 and not 3.
    u.Clip(inside, fragments);
    ASSERT_EQ(fragments.Count(), 1);
    EXPECT_TRUE(HasPoints(*fragments[0], {P(1, 1), P(5, 1), P(5, 5)}));

    const QLList<QLGeoIntersection2D> results = u ^ wave;
    ASSERT_EQ(results.Count(), 2);
    EXPECT_EQ(results[0].GetType(), QLGeoIntersection2D::kPolyLine);
    EXPECT_EQ(results[0].GetFirstIndex(), 0);
    // The kind of a result depends on how many points the fragment has: two, here (0, 1) and (1,
    // 1), make a segment, one makes a point, and more make a poly-line.
    const QLList<QLGeoIntersection2D> segment = u ^ MakeChain<QLGeoPolyLine2DArray>({P(-1, 1), P(1, 1)});
    ASSERT_EQ(segment.Count(), 1);
    EXPECT_EQ(segment[0].GetType(), QLGeoIntersection2D::kSegment);
    const QLList<QLGeoIntersection2D> dot = u ^ QLGeoPolyLine2DList(P(1, 1));
    ASSERT_EQ(dot.Count(), 1);
    EXPECT_EQ(dot[0].GetType(), QLGeoIntersection2D::kPoint);
    EXPECT_EQ((u ^ MakeChain<QLGeoPolyLine2DList>({P(10, 10), P(12, 12)})).Count(), 0);
}

TYPED_TEST(PolygonClip, HalfplaneAndPolygonWithPolygon) {
    TypeParam square = this->Square();
    QLGeoPolygon2DList half;
    // The vector points to the side that is kept: with (1, 0) at (2, 0) that is x >= 2, the right
    // half of the square.
    square.ClipPolygonAgainstHalfplane(QLGeoPolygon2DList(square), QLGeoVector2D(1, 0), P(2, 0), half);
    EXPECT_TRUE(HasPoints(half, {P(2, 0), P(4, 0), P(4, 4), P(2, 4)}));

    QLGeoPolygon2DList out;
    TypeParam other = this->Ring({P(2, 2), P(6, 2), P(6, 6), P(2, 6)});
    // The argument is the subject and the object the clipping polygon. The result starts where the
    // walk along the subject does, with its closing edge from (2, 6) to (2, 2) entering at (2, 4).
    square.ClipAttached(other, out);
    EXPECT_TRUE(HasPoints(out, {P(2, 4), P(2, 2), P(4, 2), P(4, 4)}));  // the subject's turning order
    TypeParam first = this->Square();
    other.ClipAttached(first, out);
    // With the roles swapped the region is the same, but the walk may start at another corner, so
    // the ring is compared regardless of its first point.
    EXPECT_TRUE(SameRing(out, {P(2, 2), P(4, 2), P(4, 4), P(2, 4)}));  // the same region

    // Counter-clockwise clip polygon: the same inside.
    TypeParam reversed = this->Ring({P(0, 4), P(4, 4), P(4, 0), P(0, 0)});
    reversed.ClipAttached(this->Ring({P(2, 2), P(6, 2), P(6, 6), P(2, 6)}), out);
    // The clipping square is given in the opposite turning sense here; what counts as inside must
    // not depend on it.
    EXPECT_TRUE(SameRing(out, {P(2, 2), P(4, 2), P(4, 4), P(2, 4)}));

    TypeParam ell = this->Ring({P(0, 0), P(2, 0), P(2, 1), P(1, 1), P(1, 2), P(0, 2)});
    ell.ClipAttached(this->Ring({P(0, 0), P(2, 0), P(2, 1), P(1, 1), P(1, 2), P(0, 2)}), out);
    // One of the two polygons has to be convex; when neither is, the output is emptied instead of
    // being left at its previous contents.
    EXPECT_EQ(out.Size(), 0u);  // two concave polygons
    TypeParam flat = this->Ring({P(0, 0), P(2, 0), P(4, 0)});
    flat.ClipAttached(this->Square(), out);
    EXPECT_EQ(out.Size(), 0u);  // on a line
    // A concave subject is clipped by a convex one.
    ell.ClipAttached(this->Ring({P(0, 0), P(1, 0), P(1, 1), P(0, 1)}), out);
    // Here the convex square is the argument and the concave polygon the object, so the two change
    // places inside the clip. The square lies wholly within the ell and comes back complete.
    EXPECT_TRUE(SameRing(out, {P(0, 0), P(1, 0), P(1, 1), P(0, 1)}));

    // A subject enclosing the clip polygon leaves the clip polygon.
    TypeParam inner = this->Square();
    inner.ClipAttached(this->Ring({P(-10, -10), P(10, -10), P(10, 10), P(-10, 10)}), out);
    EXPECT_TRUE(SameRing(out, {P(0, 0), P(4, 0), P(4, 4), P(0, 4)}));
    inner.ClipAttached(this->Ring({P(20, 20), P(30, 20), P(30, 30)}), out);
    // Polygons that lie apart also empty the output, which still held the square from the clip
    // before.
    EXPECT_EQ(out.Size(), 0u);
}

// No further call is needed between the last AddLast and the clip: a polygon grown point by point
// must clip like one built in a single step.
TYPED_TEST(PolygonClip, AClipPolygonFilledVertexByVertexClipsNormally) {
    TypeParam clip;
    for (const P& p : {P(0, 0), P(4, 0), P(4, 4), P(0, 4)})
        clip.AddLast(p);
    QLGeoPolygon2DList out;
    clip.ClipAttached(this->Ring({P(2, 2), P(6, 2), P(6, 6), P(2, 6)}), out);
    EXPECT_TRUE(SameRing(out, {P(2, 2), P(4, 2), P(4, 4), P(2, 4)}));

    // Clipping into one of the operands keeps the common part.
    QLGeoPolygon2DList subject = MakeChain<QLGeoPolygon2DList>({P(2, 2), P(6, 2), P(6, 6), P(2, 6)});
    // The subject is also the output, so its vertices must stay readable until the clip no longer
    // needs them.
    clip.ClipAttached(subject, subject);
    EXPECT_TRUE(SameRing(subject, {P(2, 2), P(4, 2), P(4, 4), P(2, 4)}));
    QLGeoPolygon2DList self = MakeChain<QLGeoPolygon2DList>({P(0, 0), P(4, 0), P(4, 4), P(0, 4)});
    // Now the clipping polygon is the output. Its edges are needed for the whole clip, so the
    // result may be stored only at the end.
    self.ClipAttached(MakeChain<QLGeoPolygon2DList>({P(2, 2), P(6, 2), P(6, 6), P(2, 6)}), self);
    EXPECT_TRUE(SameRing(self, {P(2, 2), P(4, 2), P(4, 4), P(2, 4)}));

    // Enclosing the box: its corners in the polygon's turning sense.
    clip.ClipAttached(B(1, 1, 3, 3), out);
    EXPECT_TRUE(HasPoints(out, {P(1, 1), P(3, 1), P(3, 3), P(1, 3)}));
}

}  // namespace
