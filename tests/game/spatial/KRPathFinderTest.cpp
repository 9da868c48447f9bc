// The path finder: its graph file part, switches and debug drawing; the
// search and its geometric tests; the request queue and its saved section.
#include "game/spatial/KRPathFinder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "DataFolderTest.h"
#include "LogCapture.h"
#include "ObstacleFieldLevel.h"
#include "PathFinderTestSupport.h"
#include "engine/QLFile.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"

namespace {

using PathTest::Level;
using PathTest::Load;
using PathTest::TestActor;

// ---------------------------------------------------------------- graph

TEST(KRPathFinderGraphTest, TheGraphPartIsReadWholeAndResolved) {
    // The level's own graph is edited in memory, written out as bytes and then loaded by the test,
    // so the reader meets a second size that the plain level does not have.
    Level level(false);
    LevelWriter::PathGraph& graph = level.graph;
    // A configuration of 255 for a second size index: one byte, and null
    // in the link that names it.
    graph.halfDiagonals.push_back({20.0f, 20.0f});
    // Each node needs one place mask per size. With two sizes listed, a node left with a single
    // mask would make the whole part be refused, as the damaged cases further down show. Mask 0
    // means no place is usable for the second size.
    for (auto& node : graph.layers[0][0][0]) node.masks.push_back(0);
    graph.configurations.push_back({255, 0, {}, {}});
    // Index 8 names the configuration just pushed, so each link uses its old one for size 0 and
    // the 255 one for size 1.
    for (auto& link : graph.links) link.configurations.push_back(8);
    const Bytes bytes = LevelWriter::PathGraphPart(graph);
    // The size is reckoned apart from the writing, and Load returns the number of bytes it
    // consumed. Comparing all three catches a reader that stops early or runs on into the next
    // part.
    ASSERT_EQ(bytes.size(), LevelWriter::PathGraphSize(graph));
    EXPECT_EQ(Load(bytes), static_cast<int>(bytes.size()));

    ASSERT_EQ(KRPathFinder::mListHalfDiagonals.Count(), 2);
    EXPECT_EQ(KRPathFinder::mListHalfDiagonals[1].x, 20.0f);
    KRpathGraphNode* topLeft = Level::Node(0);
    EXPECT_EQ(topLeft->mPoint, QLGeoPoint2D(200, 200));
    EXPECT_EQ(topLeft->mSideVectorA, QLGeoVector2D(0, 1));
    EXPECT_EQ(topLeft->mSideVectorB, QLGeoVector2D(-1, 0));
    ASSERT_EQ(topLeft->mListLinks.Count(), 2);
    // Links are stored as indices and resolved to node pointers on loading. This one runs along
    // the top side from (200, 200) to (300, 200), hence the length of 100.
    const KRpathGraphLink* toTopRight = topLeft->mListLinks[0];
    EXPECT_EQ(toTopRight->mpSourceNode, topLeft);
    EXPECT_EQ(toTopRight->mpTargetNode, Level::Node(1));
    EXPECT_EQ(toTopRight->mfLength, 100.0f);
    ASSERT_EQ(toTopRight->mListConfigurations.Count(), 2);
    EXPECT_NE(toTopRight->mListConfigurations[0], nullptr);
    EXPECT_EQ(toTopRight->mListConfigurations[0]->mubTargetPlaces, 1);
    EXPECT_EQ(toTopRight->mListConfigurations[1], nullptr) << "unusable for the second size";

    // Size 1 takes no link: nothing to draw; size 0 draws the eight legs.
    const QLGeoBoundingBox2D view(0, 0, 512, 512);
    EXPECT_EQ(level.finder->DrawGraph(view, 1.0f, 1), 0);
    EXPECT_EQ(level.finder->DrawGraph(view, 1.0f, 0), 8);
    EXPECT_EQ(level.finder->DrawGraph(QLGeoBoundingBox2D(0, 0, 100, 100), 1.0f, 0), 0) << "all outside the view";
}

TEST(KRPathFinderGraphTest, AreasWithoutGroupsShareTheNextKeyAndTheFirstMatchWins) {
    Level level(false);
    // Three areas of 2, 0 and 1 groups.
    KRPathFinder::ClearMoveLayers();
    // The obstacle side has to agree with the graph before it is loaded: one layer with three
    // areas here, matching the one layer and three areas resized below. A differing count is
    // refused.
    KRPathFinder::mlpListMoveLayers->InsertLast(QLArray<KRmotionArea*>());
    QLArray<KRmotionArea*>& areas = (*KRPathFinder::mlpListMoveLayers)[0];
    for (int i = 0; i < 3; ++i) areas.InsertLast(new KRmotionArea);
    LevelWriter::PathGraph graph;
    graph.halfDiagonals = {{10, 10}};
    graph.layers.resize(1);
    graph.layers[0].resize(3);
    graph.layers[0][0].resize(2);
    graph.layers[0][2].resize(1);
    const Bytes bytes = LevelWriter::PathGraphPart(graph);
    ASSERT_EQ(Load(bytes), static_cast<int>(LevelWriter::PathGraphSize(graph)));

    // There is one entry per area, and its key is the number of groups in the areas before it.
    // Areas of 2, 0 and 1 groups therefore get the keys 0, 2 and 2, the empty area sharing its key
    // with the one after it.
    ASSERT_EQ(KRPathFinder::mListSectorConversion.Count(), 3);
    EXPECT_EQ(KRPathFinder::mListSectorConversion[1].muwKey, 2);
    EXPECT_EQ(KRPathFinder::mListSectorConversion[2].muwKey, 2);
    EXPECT_EQ(KRPathFinder::ConvertSector(0), 0);
    EXPECT_EQ(KRPathFinder::ConvertSector(2), 1) << "the first of the two entries of key 2";
    LogCapture log;
    // No entry has the key 1, since the first area's two groups move the next key straight to 2.
    // The lookup then falls back to 0 and logs it, so 0 alone does not tell a caller that the
    // sector was found.
    EXPECT_EQ(KRPathFinder::ConvertSector(1), 0);
    EXPECT_EQ(log.Count("ConvertSector failed (sector 1)"), 1u);
}

TEST(KRPathFinderGraphTest, ADamagedGraphIsRefusedNamingTheFile) {
    using Graph = LevelWriter::PathGraph;
    // Each case pairs one edit of a sound graph with a fragment of the message it must cause. The
    // lambdas capture nothing, which is what lets them convert to the plain function pointer.
    const struct {
        const char* name;
        void (*damage)(Graph&);
        const char* message;
    } cases[] = {
        {"masks fewer than sizes", [](Graph& g) { g.layers[0][0][0][1].masks.clear(); }, "place masks"},
        {"a mask above 15", [](Graph& g) { g.layers[0][0][0][1].masks[0] = 16; }, "place mask 16"},
        {"more layers than the obstacles", [](Graph& g) { g.layers.push_back({}); }, "layers"},
        {"fewer areas", [](Graph& g) { g.layers[0].clear(); }, "areas"},
        {"a node past its group", [](Graph& g) { g.links[3].target.position = 4; }, "does not exist"},
        {"a group that does not exist", [](Graph& g) { g.links[3].source.group = 1; }, "does not exist"},
        {"a link index past the links", [](Graph& g) { g.layers[0][0][0][2].links.push_back(8); }, "names link 8"},
        {"a link another node leaves", [](Graph& g) { g.layers[0][0][0][2].links.push_back(0); }, "other than"},
        {"a configuration past the array", [](Graph& g) { g.links[0].configurations[0] = 9; }, "configuration 9"},
        {"configurations fewer than sizes", [](Graph& g) { g.links[0].configurations.clear(); }, "configurations"},
        {"a negative length", [](Graph& g) { g.links[5].length = -1; }, "length"},
        {"unpaired places", [](Graph& g) { g.configurations[2].targets.push_back(4); }, "source and"},
        {"half extents of zero", [](Graph& g) { g.halfDiagonals[0] = {0.0f, 10.0f}; }, "half extents"},
    };
    for (const auto& c : cases) {
        // A fresh level for each case keeps one case's damage out of the next, so the message that
        // is counted belongs to this edit alone.
        Level level(false);
        Graph graph = level.graph;
        c.damage(graph);
        LogCapture log;
        EXPECT_EQ(Load(LevelWriter::PathGraphPart(graph)), -1) << c.name;
        // Exactly one line must hold both the file's name and the fault. A second match would mean
        // that the reader went on after refusing the part.
        EXPECT_EQ(log.Count("test.lvl", c.message), 1u) << c.name;
    }
    // Cut anywhere: refused, never read past the end.
    Level level(false);
    const Bytes whole = LevelWriter::PathGraphPart(level.graph);
    // Cut 0 is the empty input and the full length is left out, as that one would load. Steps of 7
    // leave the remainders 0, 3, 2 and 1 by 4 in turn, so the cuts fall inside four-byte values as
    // well as between them.
    for (size_t cut = 0; cut < whole.size(); cut += 7) {
        // Freed before each attempt, so that no load starts on top of what the one before it left.
        KRPathFinder::FreeGraph();
        LogCapture log;
        EXPECT_EQ(Load(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut))), -1) << cut;
    }
}

TEST(KRPathFinderGraphTest, SwitchesMoveNodesAndLinksAndTwoTogglesRestoreThePartition) {
    Level level;
    // Held by pointer because its index in the enabled list does not last: it starts as entry 2
    // and comes back as entry 3 once it has been disabled and enabled again.
    KRpathGraphNode* bottomRight = Level::Node(2);
    // Taken before the states are set. Afterwards the link sits in the node's disabled list, and
    // entry 0 of mListLinks would be a different link.
    KRpathGraphLink* topLink = Level::Node(0)->mListLinks[0];
    // Enabled only in switch 0's second state (bits 10).
    bottomRight->mulCondition = 0x2;
    topLink->mulCondition = 0x2;
    // The conditions must be in place before this call, because it sorts nodes and links into the
    // enabled and disabled lists by them.
    KRPathFinder::InitializeState();
    // Two bits per switch, 01 for the first state and 10 for the second, so sixteen switches in
    // their first state give 0x55555555. A condition of 0x2 has no bit in common with the low pair
    // 01, which disables its owner.
    EXPECT_EQ(KRPathFinder::mulCurrentState, 0x55555555u);
    KRPathFinder::NodeList& enabled = KRPathFinder::mListPathGraphLayers[0][0][0];
    KRPathFinder::NodeList& disabled = KRPathFinder::mListAlternativePathGraphLayers[0][0][0];
    EXPECT_EQ(enabled.Count(), 3);
    ASSERT_EQ(disabled.Count(), 1);
    EXPECT_EQ(disabled[0], bottomRight);
    EXPECT_EQ(Level::Node(0)->mListDisabledLinks.Count(), 1);

    // Switch 0 goes from 01 to 10, turning the last digit from 5 into 6. The condition 0x2 now
    // meets a set bit, and the node and the link both move back to their enabled lists.
    KRPathFinder::SetState(0, 0, 0);
    EXPECT_EQ(KRPathFinder::mulCurrentState, 0x55555556u);
    EXPECT_EQ(enabled.Count(), 4);
    EXPECT_EQ(disabled.Count(), 0);
    EXPECT_EQ(enabled[3], bottomRight) << "back at the end of the enabled list";
    EXPECT_EQ(Level::Node(0)->mListDisabledLinks.Count(), 0);

    KRpathCommand command;
    command.muwSwitch = 0;
    // The command, with its kind left at the default, flips the switch back. The partition is the
    // one from the start, though the order inside the enabled list need not be.
    KRPathFinder::ExecuteCommand(command);
    EXPECT_EQ(KRPathFinder::mulCurrentState, 0x55555555u);
    EXPECT_EQ(enabled.Count(), 3);
    EXPECT_EQ(disabled.Count(), 1);
    // The state must stay put for kind 1. Had the command been carried out, the last digit would
    // be 6 again.
    command.mubKind = 1;
    KRPathFinder::ExecuteCommand(command);
    EXPECT_EQ(KRPathFinder::mulCurrentState, 0x55555555u) << "other kinds do nothing";
}

TEST(KRPathFinderGraphTest, PlacesAndTheirTicks) {
    Level level;
    const KRpathGraphNode* node = Level::Node(0);
    // Unequal half extents, so that mixing up the two axes would show in the points below.
    const QLGeoVector2D hd(10, 5);
    // The four places are single bits running clockwise from the top left, with y growing
    // downwards. Place 1 is the corner less both half extents: (200 - 10, 200 - 5) = (190, 195).
    EXPECT_EQ(KRPathFinder::DockingPoint(node, 1, hd), QLGeoPoint2D(190, 195));
    EXPECT_EQ(KRPathFinder::DockingPoint(node, 2, hd), QLGeoPoint2D(210, 195));
    EXPECT_EQ(KRPathFinder::DockingPoint(node, 4, hd), QLGeoPoint2D(210, 205));
    EXPECT_EQ(KRPathFinder::DockingPoint(node, 8, hd), QLGeoPoint2D(190, 205));
    // 3 is two place bits at once and names no single place, so the result is the origin. A caller
    // that passes a whole mask gets a point which looks valid but has nothing to do with the node.
    EXPECT_EQ(KRPathFinder::DockingPoint(node, 3, hd), QLGeoPoint2D(0, 0));
    EXPECT_EQ(KRPathFinder::NumberOfPlaces(15), 4);
    EXPECT_EQ(KRPathFinder::NumberOfPlaces(16), 0);
    // The places form a ring: forward from 8 wraps to 1, and backward from 1 wraps to 8. Walking
    // round a corner relies on this.
    EXPECT_EQ(KRPathFinder::NextDockingPlace(8, true), 1);
    EXPECT_EQ(KRPathFinder::NextDockingPlace(1, false), 8);

    const QLGeoBoundingBox2D view(0, 0, 512, 512);
    // All four nodes are silenced first, so the count of 4 below can come from node 1 alone, one
    // tick for each place bit in mask 15.
    for (int i = 0; i < 4; ++i) Level::Node(i)->mArrayPlaceMasks[0] = 0;
    EXPECT_EQ(level.finder->DrawNodes(view, 1.0f, 0), 0) << "mask 0";
    Level::Node(1)->mArrayPlaceMasks[0] = 15;
    EXPECT_EQ(level.finder->DrawNodes(view, 1.0f, 0), 4) << "mask 15";
    // Node 1 lies at (300, 200), to the right of a view that ends at 250, although its mask still
    // allows all four places.
    EXPECT_EQ(level.finder->DrawNodes(QLGeoBoundingBox2D(0, 0, 250, 250), 1.0f, 0), 0) << "node outside the view";
}

// ---------------------------------------------------------------- search

// Whether a leg's centre line crosses the obstacle's sides.
bool CrossesObstacle(const QLGeoPoint2D& a, const QLGeoPoint2D& b) {
    const QLGeoSegment2D leg(a, b);
    // The corners in clockwise order; the remainder by 4 joins the last one to the first. Only the
    // sides are tested, which is enough for routes that begin outside, since a leg that goes in
    // has to cross one.
    const QLGeoPoint2D c[] = {{200, 200}, {300, 200}, {300, 300}, {200, 300}};
    for (int i = 0; i < 4; ++i)
        if (leg.IsIntersecting(QLGeoSegment2D(c[i], c[(i + 1) % 4]))) return true;
    return false;
}

// The search keeps its settings in static members of the path finder, so a value set by one test
// would still hold in the next. Hence the resets on both sides of each test, around a level of its
// own.
class KRPathFinderSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        KRPathFinder::mbSearchExtracted = false;
        KRPathFinder::SetNumberOfAttempts(1);
    }
    // Tests outside this fixture read the same static flag, so it is cleared again even when a
    // test stops at a failed assertion.
    void TearDown() override { KRPathFinder::mbSearchExtracted = false; }

    Level level;
};

TEST_F(KRPathFinderSearchTest, ARouteAroundTheObstacleIsStraightenedAndCrossesNoLine) {
    const QLGeoPoint2D start(250, 150), goal(250, 350);
    // Start and goal sit on the obstacle's middle line, x = 250, so both ways round are equally
    // long: 60 units out to x = 190 or to x = 310. The left one wins the tie, and a change in how
    // ties are ordered would turn up here first.
    ASSERT_EQ(KRPathFinder::FindPath(0, 0, 0, start, goal), 1);
    const QLGeoPolyLine2DList& path = KRPathFinder::mPath;
    ASSERT_GE(path.Size(), 3u);
    EXPECT_EQ(path.Get(0), start);
    EXPECT_EQ(path.Get(path.Size() - 1), goal);
    for (unsigned i = 0; i + 1 < path.Size(); ++i) {
        // Two independent checks for each leg: this one uses plain segment geometry on the centre
        // line, while the next sweeps the whole box through the grid.
        EXPECT_FALSE(CrossesObstacle(path.Get(i), path.Get(i + 1))) << i;
        EXPECT_TRUE(KRPathFinder::IsReachableGrid(path.Get(i), path.Get(i + 1))) << i;
    }
    // Down the left side: (190, 190) and (190, 310) stay, the two docking
    // points between them are skipped by the straightening.
    ASSERT_EQ(path.Size(), 4u);
    EXPECT_EQ(path.Get(1), QLGeoPoint2D(190, 190));
    EXPECT_EQ(path.Get(2), QLGeoPoint2D(190, 310));
    // The end node is the last corner passed before the goal, here the bottom left one at (200,
    // 300).
    EXPECT_EQ(KRPathFinder::mlpEndNode, Level::Node(3));
}

TEST_F(KRPathFinderSearchTest, ThreePointRoutesDirectRoutesAndGoalsInAWall) {
    // Around one corner: start, one docking point, goal, not straightened
    // even though the box could go straight.
    ASSERT_EQ(KRPathFinder::FindPath(0, 0, 0, QLGeoPoint2D(250, 150), QLGeoPoint2D(350, 250)), 1);
    ASSERT_EQ(KRPathFinder::mPath.Size(), 3u);
    // Place 2 of the top right corner: (300 + 10, 200 - 10).
    EXPECT_EQ(KRPathFinder::mPath.Get(1), QLGeoPoint2D(310, 190));

    // This stays set for the rest of the test, so the refusals below are checked with it on.
    KRPathFinder::mbSearchExtracted = true;
    ASSERT_EQ(KRPathFinder::FindPath(0, 0, 0, QLGeoPoint2D(100, 100), QLGeoPoint2D(150, 120)), 1);
    ASSERT_EQ(KRPathFinder::mPath.Size(), 1u) << "a start moved out of an obstacle that sees the goal";
    EXPECT_EQ(KRPathFinder::mPath.Get(0), QLGeoPoint2D(150, 120));

    EXPECT_EQ(KRPathFinder::FindPath(0, 0, 0, QLGeoPoint2D(250, 150), QLGeoPoint2D(250, 200)), 0);
    // The search before this one left a point in mPath. A failed search has to empty it, or a
    // caller would walk the old route.
    EXPECT_EQ(KRPathFinder::mPath.Size(), 0u) << "the goal's box lies on the wall";
    // With a half extent of 10 the goal's box would begin at x = -8.
    EXPECT_EQ(KRPathFinder::FindPath(0, 0, 0, QLGeoPoint2D(250, 150), QLGeoPoint2D(2, 250)), 0) << "off the map";
    EXPECT_EQ(KRPathFinder::FindPath(1, 0, 0, QLGeoPoint2D(250, 150), QLGeoPoint2D(250, 350)), 0) << "no layer 1";
    EXPECT_EQ(KRPathFinder::FindPath(0, 0, 1, QLGeoPoint2D(250, 150), QLGeoPoint2D(250, 350)), 0) << "no size 1";
}

TEST_F(KRPathFinderSearchTest, PassOnlyNodesNeitherEndNorExtendARoute) {
    // 5 is the places 1 and 4, and 10 is the places 2 and 8: the two diagonal pairs. A corner with
    // such a mask may neither be the last one of a route nor lead on to another, so the tie that
    // went left before is now settled to the right.
    for (uint8_t mask : {5, 10}) {
        Level::Node(3)->mArrayPlaceMasks[0] = mask;
        // The plus turns the byte into an int; without it the message would print a character.
        ASSERT_EQ(KRPathFinder::FindPath(0, 0, 0, QLGeoPoint2D(250, 150), QLGeoPoint2D(250, 350)), 1) << +mask;
        EXPECT_EQ(KRPathFinder::mlpEndNode, Level::Node(2)) << "down the right side instead";
        ASSERT_EQ(KRPathFinder::mPath.Size(), 4u);
        EXPECT_EQ(KRPathFinder::mPath.Get(1), QLGeoPoint2D(310, 190));
        EXPECT_EQ(KRPathFinder::mPath.Get(2), QLGeoPoint2D(310, 310));
    }
    // Both lower corners pass-only: no route at all.
    Level::Node(2)->mArrayPlaceMasks[0] = 5;
    EXPECT_EQ(KRPathFinder::FindPath(0, 0, 0, QLGeoPoint2D(250, 150), QLGeoPoint2D(250, 350)), 0);
}

TEST_F(KRPathFinderSearchTest, ZeroAttemptsRunUntilTheOpenListIsEmpty) {
    ASSERT_EQ(KRPathFinder::FindPath(0, 0, 0, QLGeoPoint2D(250, 150), QLGeoPoint2D(250, 350)), 1);
    // What is left in the list shows that the search stopped early rather than running dry. This
    // is the state that the run with 0 attempts is compared with.
    EXPECT_FALSE(KRPathFinder::mListOpenNodes.IsEmpty()) << "one attempt ends at the first end node";
    KRPathFinder::SetNumberOfAttempts(0);
    ASSERT_EQ(KRPathFinder::FindPath(0, 0, 0, QLGeoPoint2D(250, 150), QLGeoPoint2D(250, 350)), 1);
    EXPECT_TRUE(KRPathFinder::mListOpenNodes.IsEmpty());
}

TEST_F(KRPathFinderSearchTest, TheOpenListKeepsItsOrderAndQueuesTheFirstNodeTwice) {
    // These nodes live on the stack while the open list is static, so the list must be emptied
    // before the test returns; otherwise it would go on pointing at nodes that are gone.
    KRpathGraphNode a, b, c;
    a.mfTotalEstimate = 5;
    b.mfTotalEstimate = 10;
    c.mfTotalEstimate = 10;
    KRpathOpenList& open = KRPathFinder::mListOpenNodes;
    open.Destroy();
    // The list grows from b to a, b and then to a, c, b. Adding walks from the head past the lower
    // estimates and inserts before the first one that is not lower, so c with 10 lands in front of
    // b with 10.
    KRPathFinder::AddToListOpenNodes(&b);
    KRPathFinder::AddToListOpenNodes(&a);
    KRPathFinder::AddToListOpenNodes(&c);
    ASSERT_EQ(open.Count(), 3);
    EXPECT_EQ(open[1], &c) << "a tie goes before the equal entry";
    // The walk stops at c before it reaches b: b is queued a second time.
    KRPathFinder::AddToListOpenNodes(&b);
    // The list is now a, b, c, b. A node may thus be taken out twice, and code that takes from the
    // list must cope with that.
    ASSERT_EQ(open.Count(), 4);
    EXPECT_EQ(open[1], &b);
    EXPECT_EQ(open[3], &b);
    // The walk reaches c itself after the first position: it stays.
    open.Destroy();
    KRPathFinder::AddToListOpenNodes(&a);
    KRPathFinder::AddToListOpenNodes(&c);
    KRPathFinder::AddToListOpenNodes(&c);
    EXPECT_EQ(open.Count(), 2);
    // At the first position the node is queued again, before itself.
    KRPathFinder::AddToListOpenNodes(&a);
    // The node's own entry counts as already queued only past the head. At the head the walk stops
    // at once, as 5 is not below 5, and a goes in again.
    ASSERT_EQ(open.Count(), 3);
    EXPECT_EQ(open[0], &a);
    EXPECT_EQ(open[1], &a);
    open.Destroy();
}

// The open list against a plain list walked from its head, as the search
// first kept it: random queueing with falling estimates, ties and nodes
// queued twice, and takes from the head, give the same order throughout.
TEST_F(KRPathFinderSearchTest, TheOpenListOrdersAsAListWalkedFromItsHead) {
    KRpathGraphNode nodes[8];
    KRpathOpenList& open = KRPathFinder::mListOpenNodes;
    ObstacleFieldLevel::Random random;
    // The result has to stay below range, since next(8) is used as an index into the eight nodes.
    auto next = [&](int range) { return static_cast<int>(random.Next(static_cast<float>(range))); };
    for (int round = 0; round < 40; ++round) {
        open.Destroy();
        std::vector<KRpathGraphNode*> plain;
        // Whole numbers from 40 to 59, so that eight nodes often share an estimate once these
        // start to fall in steps of 4.
        for (KRpathGraphNode& node : nodes) node.mfTotalEstimate = static_cast<float>(40 + next(20));
        for (int step = 0; step < 60; ++step) {
            // About one step in four takes the head. With nothing queued the step adds a node
            // instead, so TakeFirst is not called on an empty list.
            if (next(4) == 0 && !plain.empty()) {
                ASSERT_EQ(open.TakeFirst(), plain.front());
                plain.erase(plain.begin());
                continue;
            }
            KRpathGraphNode* node = &nodes[next(8)];
            // Estimates only fall, often onto another node's.
            node->mfTotalEstimate -= static_cast<float>(next(3) * 4);
            open.Add(node);
            size_t at = 0;
            // The reference rule in full: go on while the estimates are lower, and stop at the
            // node's own entry unless that is the head.
            while (at < plain.size() && !(plain[at] == node && at > 0) &&
                   plain[at]->mfTotalEstimate < node->mfTotalEstimate)
                ++at;
            // Left as it is when the walk ended on the node itself past the head; in the other
            // cases the node goes in where the walk stopped, even if it is queued further back.
            if (!(at < plain.size() && at > 0 && plain[at] == node)) plain.insert(plain.begin() + at, node);
            ASSERT_EQ(open.Count(), static_cast<int>(plain.size())) << "round " << round << ", step " << step;
            // The whole order is compared after each addition, so a failure names the step that
            // caused it and not a later one that merely shows it.
            for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(open[static_cast<int>(i)], plain[i]);
        }
    }
    open.Destroy();
}

TEST_F(KRPathFinderSearchTest, SweptBoxes) {
    // The swept test takes its half extents and its layer from these static members and not as
    // arguments, so whoever calls it outside a search has to set both first.
    KRPathFinder::mCurrentHalfDiagonal = QLGeoVector2D(10, 10);
    KRPathFinder::muwCurrentLayer = 0;
    EXPECT_TRUE(KRPathFinder::IsReachableGrid(QLGeoPoint2D(250, 250), QLGeoPoint2D(250, 250))) << "zero length";
    // The box covers x from 140 to 160, well clear of the left side at 200.
    EXPECT_TRUE(KRPathFinder::IsReachableGrid(QLGeoPoint2D(150, 150), QLGeoPoint2D(150, 350)));
    EXPECT_FALSE(KRPathFinder::IsReachableGrid(QLGeoPoint2D(150, 250), QLGeoPoint2D(350, 250)));
    EXPECT_FALSE(KRPathFinder::IsReachableGrid(QLGeoPoint2D(350, 250), QLGeoPoint2D(150, 250))) << "reversed";
    // The centre line at 192 misses the side, but the box reaches 202.
    EXPECT_FALSE(KRPathFinder::IsReachableGrid(QLGeoPoint2D(192, 150), QLGeoPoint2D(192, 350))) << "overlaps the side";
    // The centre line passes exactly through the corner (200, 200).
    EXPECT_FALSE(KRPathFinder::IsReachableGrid(QLGeoPoint2D(250, 150), QLGeoPoint2D(150, 250))) << "a diagonal";
    EXPECT_TRUE(KRPathFinder::IsReachableGrid(QLGeoPoint2D(400, 400), QLGeoPoint2D(600, 700))) << "past the map";
    EXPECT_TRUE(KRPathFinder::IsReachableGrid(QLGeoPoint2D(100, 100), QLGeoPoint2D(-50, 100))) << "before it";

    // A horizontal move reaches hx behind its start and hx - 2 ahead of
    // its end; other moves hx - 1 each side.
    struct Case {
        // The move goes from x = 200 to 250 with hx = 10, so the box covers 190 to 258. Lines at
        // 190.5 and 257.5 are met; those at 189.5 and 258.5 are half a unit out of reach.
        float lineX;
        bool horizontalReaches;
    } cases[] = {{200.0f - 10.0f + 0.5f, true},  {200.0f - 10.0f - 0.5f, false},
                 {250.0f + 8.0f - 0.5f, true},    {250.0f + 8.0f + 0.5f, false}};
    for (const Case& c : cases) {
        KRFastFindGrid grid;
        GridTest::Prepare(grid, 8, 8, 1);
        // One upright line from y = 90 to 110, the full height of a box centred on y = 100. These
        // assertions come before the grid is swapped in, so a failure here cannot leave the static
        // pointer on a local grid.
        ASSERT_TRUE(grid.AddLine(PathTest::MakeLine(c.lineX, 90, c.lineX, 110), 0, true));
        ASSERT_TRUE(grid.Finalize());
        KRPathFinder::mlpFastFindGrid = &grid;
        // A line that is reached blocks the way, hence the negation. A plain expectation is used
        // so that the next statement still runs after a mismatch.
        EXPECT_EQ(KRPathFinder::IsReachableGrid(QLGeoPoint2D(200, 100), QLGeoPoint2D(250, 100)), !c.horizontalReaches)
            << c.lineX;
        // The local grid ends with this round of the loop, so the level's grid has to be put back
        // first.
        KRPathFinder::mlpFastFindGrid = &level.grid;
    }
}

TEST_F(KRPathFinderSearchTest, TheCornerTests) {
    KRPathFinder::mCurrentHalfDiagonal = QLGeoVector2D(10, 10);
    const KRpathGraphNode* topLeft = Level::Node(0);
    EXPECT_TRUE(KRPathFinder::IsUsefulLink(QLGeoPoint2D(150, 150), topLeft));
    EXPECT_FALSE(KRPathFinder::IsUsefulLink(QLGeoPoint2D(250, 250), topLeft)) << "behind the corner";
    const QLGeoVector2D hd(10, 10);
    // Place 1 of the top-left corner is at (190, 190).
    EXPECT_TRUE(KRPathFinder::IsGoodDockingPlace(QLGeoPoint2D(180, 200), topLeft, 1, hd, false));
    // The same point and place as above with only the last argument changed, which turns the
    // answer round. The next line shows the opposite point passing with it set.
    EXPECT_FALSE(KRPathFinder::IsGoodDockingPlace(QLGeoPoint2D(180, 200), topLeft, 1, hd, true));
    EXPECT_TRUE(KRPathFinder::IsGoodDockingPlace(QLGeoPoint2D(200, 190), topLeft, 1, hd, true));
    // 3 is two place bits together and not one place, so it is refused even for the point that
    // place 1 accepts.
    EXPECT_FALSE(KRPathFinder::IsGoodDockingPlace(QLGeoPoint2D(200, 190), topLeft, 3, hd, true));
    EXPECT_FLOAT_EQ(KRPathFinder::EstimateDistance(QLGeoPoint2D(0, 0), QLGeoPoint2D(3, 4)), 5.0f);
}

TEST_F(KRPathFinderSearchTest, WalksAroundACornerWithoutATargetGiveNoRoute) {
    // Both are set by hand because no search runs here: the index chooses each node's mask, and
    // the vector gives the docking points.
    KRPathFinder::muwCurrentHalfDiagonal = 0;
    KRPathFinder::mCurrentHalfDiagonal = QLGeoVector2D(10, 10);
    KRpathGraphNode* bottomRight = Level::Node(2);
    KRpathGraphLink* rightSide = Level::Node(1)->mListLinks[1];  // top right to bottom right, arriving at 2
    ASSERT_EQ(rightSide->mpTargetNode, bottomRight);
    QLGeoPolyLine2DList path;
    // From place 4 back to place 2: 4 then 2 are added, 2 first; the leg
    // leaves the top right corner from its place 4.
    KRPathFinder::mbRouteBroken = false;
    // The walk goes backwards, from the place where the route leaves the corner to the one where
    // the link arrives, and puts each point in front of those before it. The returned 4 is the
    // place at the link's source, for the next corner back to start from.
    EXPECT_EQ(KRPathFinder::PassAroundNode(rightSide, 4, path), 4);
    ASSERT_EQ(path.Size(), 2u);
    EXPECT_EQ(path.Get(0), QLGeoPoint2D(310, 290));
    EXPECT_EQ(path.Get(1), QLGeoPoint2D(310, 310));
    // Several starts: the nearest wins.
    path.Delete();
    // Place 4 is one step from the target place 2, while 8 is two steps away, so the route through
    // 4 is kept and again has two points.
    EXPECT_EQ(KRPathFinder::PassAroundNode(rightSide, 4 | 8, path), 4);
    EXPECT_EQ(path.Size(), 2u);
    EXPECT_FALSE(KRPathFinder::mbRouteBroken);

    // Place 8 walled off from 2 (mask 8 | 4 without 2): no way round.
    bottomRight->mArrayPlaceMasks[0] = 4 | 8;
    path.Delete();
    EXPECT_EQ(KRPathFinder::PassAroundNode(rightSide, 8, path), 0);
    EXPECT_TRUE(KRPathFinder::mbRouteBroken);
    // Every place allowed but none a target: bounded, no route.
    bottomRight->mArrayPlaceMasks[0] = 15;
    // The flag is still set from the call before; cleared so that the next check is about this
    // call.
    KRPathFinder::mbRouteBroken = false;
    // With no target the walk could circle the four places without end. It has to give up and mark
    // the route as broken.
    KRPathFinder::PassAroundLastNode(bottomRight, 0, 8, path);
    EXPECT_TRUE(KRPathFinder::mbRouteBroken);
    KRPathFinder::mbRouteBroken = false;
    path.Delete();
    KRPathFinder::PassAroundLastNode(bottomRight, 2, 16, path);
    EXPECT_EQ(path.Size(), 0u) << "a place set above 15 adds nothing";
    EXPECT_FALSE(KRPathFinder::mbRouteBroken);
}

// ---------------------------------------------------------------- queue

class KRPathFinderQueueTest : public DataFolderTest {
protected:
    // The request is made with new and belongs to the test until AddPathRequest accepts it. From
    // then on the queue holds it, until ProcessPathRequests hands it back for the test to delete.
    KRpathRequest* Request(TestActor* actor, uint8_t priority, QLGeoPoint2D start = {100, 100}) {
        auto* request = new KRpathRequest;
        request->mpActor = actor;
        request->mubPriority = priority;
        request->mStart = start;
        request->mGoal = QLGeoPoint2D(250, 350);
        return request;
    }
    // The actor goes into the engine's list of elements, and the tests do not delete it
    // themselves.
    TestActor* Actor() {
        auto* actor = new TestActor;
        engine.marrayElements.InsertLast(actor);
        return actor;
    }
    // A copy of the order at this moment, so it can be compared as a whole and does not change as
    // the queue moves on.
    std::vector<KRpathRequest*> Queue() const {
        const auto& list = level.finder->GetRequests();
        return std::vector<KRpathRequest*>(list.begin(), list.end());
    }
    // Stands in for the worker: takes the posted request and stores done.
    static void FinishSearch() {
        // Also proves that the call before this really posted an entry. No search is run, so mPath
        // holds whatever the test has put there.
        ASSERT_EQ(KRPathFinder::mubStatus.load(), KRPathFinder::kPosted);
        KRPathFinder::mubStatus = KRPathFinder::kDone;
    }

    // Members are destroyed in reverse order, so the level goes first, while the engine and the
    // sequence manager are still there.
    KREngine engine;
    KRSequenceManager sequences;
    Level level;
    QLGeoBoundingBox2D view{0, 0, 512, 512};
};

TEST_F(KRPathFinderQueueTest, InsertionByPriorityNeverGoesBeforeTheHeldEntry) {
    TestActor* actor = Actor();
    KRPathFinder& finder = *level.finder;
    KRpathRequest* first = Request(actor, 1);
    KRpathRequest* second = Request(actor, 1);
    ASSERT_TRUE(finder.AddPathRequest(first));
    ASSERT_TRUE(finder.AddPathRequest(second));
    KRpathRequest* urgent = Request(actor, 0);
    // Idle: before everything, the first entry included.
    KRPathFinder::mubStatus = KRPathFinder::kIdle;
    ASSERT_TRUE(finder.AddPathRequest(urgent));
    EXPECT_EQ(Queue(), (std::vector<KRpathRequest*>{urgent, first, second}));
    // The worker holds the first entry: right after it.
    for (uint8_t held : {KRPathFinder::kPosted, KRPathFinder::kWorking, KRPathFinder::kDone}) {
        KRPathFinder::mubStatus = held;
        KRpathRequest* another = Request(actor, 0);
        ASSERT_TRUE(finder.AddPathRequest(another));
        EXPECT_EQ(Queue()[0], urgent);
        EXPECT_EQ(Queue()[1]->mubPriority, 0);
        EXPECT_NE(Queue()[0], another);
    }
    // Equal priorities go after their peers.
    KRpathRequest* late = Request(actor, 1);
    // The queue holds four entries of priority 0, then first and second with priority 1. An equal
    // priority does not overtake, so this one goes to the very end.
    ASSERT_TRUE(finder.AddPathRequest(late));
    EXPECT_EQ(Queue().back(), late);
    KRPathFinder::mubStatus = KRPathFinder::kOff;
}

TEST_F(KRPathFinderQueueTest, RefusedRequestsStayTheCallers) {
    LogCapture log;
    KRPathFinder& finder = *level.finder;
    KRpathRequest* tooBig = Request(Actor(), 1);
    // The level has a single size, so 9 is past the list. The request is turned down before it is
    // queued, and the test still has to delete it.
    tooBig->muwSizeIndex = 9;
    EXPECT_FALSE(finder.AddPathRequest(tooBig));
    EXPECT_EQ(log.Count("size index 9"), 1u);
    delete tooBig;

    // Stuck inside a box no push can clear: between two walls 12 apart.
    TestActor* stuck = Actor();
    // The box spans x from 195 to 305 and so lies over the left side at 200 and the right side at
    // 300 at once: a push away from one drives it further into the other.
    stuck->mBox = QLGeoBoundingBox2D(195, 240, 305, 260);
    KRpathRequest* request = Request(stuck, 1);
    EXPECT_FALSE(finder.AddPathRequest(request));
    EXPECT_EQ(log.Count("cannot be extracted from its obstacle"), 1u);
    delete request;
    EXPECT_TRUE(finder.GetRequests().IsEmpty());

    // A box on a wall is pushed off it: the start moves.
    TestActor* onWall = Actor();
    // The box reaches from y = 185 to 205, over the top side at 200, and the request's start is
    // its centre.
    onWall->mBox = QLGeoBoundingBox2D(240, 185, 260, 205);
    KRpathRequest* moved = Request(onWall, 1, QLGeoPoint2D(250, 195));
    ASSERT_TRUE(finder.AddPathRequest(moved));
    EXPECT_EQ(moved->mbExtracted, 1);
    // The box is 20 high, so a centre above y = 190 puts its lower edge clear of the wall at 200.
    EXPECT_LT(moved->mStart.y, 190.0f) << "pushed up off the wall";
}

TEST_F(KRPathFinderQueueTest, CancellingTheSearchedEntryHandsItBackIgnored) {
    TestActor* a = Actor();
    TestActor* b = Actor();
    KRPathFinder& finder = *level.finder;
    KRpathRequest* searched = Request(a, 1);
    KRpathRequest* waitingA1 = Request(a, 1);
    KRpathRequest* waitingB = Request(b, 1);
    KRpathRequest* waitingA2 = Request(a, 1);
    for (KRpathRequest* r : {searched, waitingA1, waitingB, waitingA2}) ASSERT_TRUE(finder.AddPathRequest(r));
    KRPathFinder::mubStatus = KRPathFinder::kIdle;
    KRpathRequest* out = nullptr;
    QLGeoPolyLine2DList path;
    // Nothing is finished yet, so this call only posts the first entry: the result is 0 and out
    // stays null.
    EXPECT_EQ(finder.ProcessPathRequests(&out, path, view), 0);
    EXPECT_EQ(KRPathFinder::mlpPathRequest, searched);

    // The posted entry cannot be taken from the search, so it is merely flagged. The actor's first
    // waiting request is removed outright, and a later one of the same actor stays.
    finder.CancelPathRequest(a);
    EXPECT_EQ(KRPathFinder::mbIgnoreNextPath.load(), 1);
    EXPECT_EQ(Queue(), (std::vector<KRpathRequest*>{searched, waitingB, waitingA2})) << "only the first waiting";

    FinishSearch();
    // The result is 0 and yet out is set. A caller must look at out and not just at the result, or
    // the dropped request would leak.
    EXPECT_EQ(finder.ProcessPathRequests(&out, path, view), 0) << "flag 0";
    EXPECT_EQ(out, searched);
    delete out;
    // The flag counts for one result and is cleared with it; left standing, it would swallow the
    // route of waitingB.
    EXPECT_EQ(KRPathFinder::mbIgnoreNextPath.load(), 0);
    EXPECT_EQ(KRPathFinder::mlpPathRequest, waitingB) << "the next is posted at once";

    KRPathFinder::mPath.Delete();
    // A marker point in place of a route, to show that the finished path is handed over to the
    // caller's list.
    KRPathFinder::mPath.AddLast(QLGeoPoint2D(1, 2));
    FinishSearch();
    EXPECT_EQ(finder.ProcessPathRequests(&out, path, view), 1);
    EXPECT_EQ(out, waitingB);
    ASSERT_EQ(path.Size(), 1u);
    EXPECT_EQ(path.Get(0), QLGeoPoint2D(1, 2));
    delete out;
    EXPECT_EQ(finder.GetStatus(), KRPathFinder::kPosted);
    KRPathFinder::mubStatus = KRPathFinder::kOff;
}

// A first entry cancelled before it was posted keeps the front: an urgent
// request added next, or a re-rating, never takes its place, so the flag
// drops the cancelled one and the urgent one is searched and handed back.
TEST_F(KRPathFinderQueueTest, ACancelledFirstEntryKeepsTheFrontUntilItIsDropped) {
    TestActor* villain = Actor();
    TestActor* other = Actor();
    TestActor* character = Actor();
    KRPathFinder& finder = *level.finder;
    KRPathFinder::mubStatus = KRPathFinder::kIdle;
    KRpathRequest* cancelled = Request(villain, 1);
    KRpathRequest* waiting = Request(other, 3, {400, 400});
    ASSERT_TRUE(finder.AddPathRequest(cancelled));
    ASSERT_TRUE(finder.AddPathRequest(waiting));
    // Nothing has been posted yet, but the first entry is treated as if it had been: it stays in
    // the queue and only the flag is raised. The flag names no request, so it holds for whichever
    // entry is first when a result comes in.
    finder.CancelPathRequest(villain);
    ASSERT_EQ(KRPathFinder::mbIgnoreNextPath.load(), 1);
    KRpathRequest* urgent = Request(character, 0);
    ASSERT_TRUE(finder.AddPathRequest(urgent));
    // The priority 0 passes the waiting 3 but not the cancelled 1, even though the finder is idle
    // and would otherwise put it first.
    EXPECT_EQ(Queue(), (std::vector<KRpathRequest*>{cancelled, urgent, waiting}));

    KRpathRequest* out = nullptr;
    QLGeoPolyLine2DList path;
    EXPECT_EQ(finder.ProcessPathRequests(&out, path, view), 0);
    EXPECT_EQ(KRPathFinder::mlpPathRequest, cancelled) << "posted first, for the flag to drop it";
    FinishSearch();
    EXPECT_EQ(finder.ProcessPathRequests(&out, path, view), 0);
    EXPECT_EQ(out, cancelled);
    delete out;
    EXPECT_EQ(KRPathFinder::mlpPathRequest, urgent);
    KRPathFinder::mPath.Delete();
    KRPathFinder::mPath.AddLast(QLGeoPoint2D(1, 2));
    FinishSearch();
    EXPECT_EQ(finder.ProcessPathRequests(&out, path, view), 1) << "the urgent request's route is not ignored";
    EXPECT_EQ(out, urgent);
    delete out;

    // Re-rated behind a cancelled first entry that is off screen, an
    // on-screen request still waits behind it.
    FinishSearch();
    EXPECT_EQ(finder.ProcessPathRequests(&out, path, view), 1);
    EXPECT_EQ(out, waiting);
    delete out;
    ASSERT_TRUE(Queue().empty());
    // (600, 600) lies outside the 512 by 512 view, and (100, 100) lies inside.
    KRpathRequest* offScreen = Request(villain, 3, {600, 600});
    KRpathRequest* onScreen = Request(other, 3, {100, 100});
    ASSERT_TRUE(finder.AddPathRequest(offScreen));
    ASSERT_TRUE(finder.AddPathRequest(onScreen));
    finder.CancelPathRequest(villain);
    EXPECT_EQ(finder.ProcessPathRequests(&out, path, view), 0);
    EXPECT_EQ(KRPathFinder::mlpPathRequest, offScreen);
    // Re-rated from 3 to 2, which is better than the first entry's 3, and still not moved ahead of
    // it.
    EXPECT_EQ(onScreen->mubPriority, 2);
    FinishSearch();
    EXPECT_EQ(finder.ProcessPathRequests(&out, path, view), 0);
    EXPECT_EQ(out, offScreen);
    delete out;
    EXPECT_EQ(KRPathFinder::mlpPathRequest, onScreen);
    KRPathFinder::mubStatus = KRPathFinder::kOff;
}

TEST_F(KRPathFinderQueueTest, ReRatingByVisibility) {
    TestActor* actor = Actor();
    KRPathFinder& finder = *level.finder;
    const QLGeoPoint2D onScreen(100, 100), offScreen(400, 400);
    const QLGeoBoundingBox2D screen(0, 0, 200, 200);
    // Sets the status to idle by force, so each call posts the first entry afresh and runs the
    // re-rating that goes with posting.
    auto post = [&] {
        KRPathFinder::mubStatus = KRPathFinder::kIdle;
        KRpathRequest* out = nullptr;
        QLGeoPolyLine2DList path;
        finder.ProcessPathRequests(&out, path, screen);
    };

    // Waiting requests of priority 0 and 1 only: never re-rated.
    KRpathRequest* r0 = Request(actor, 1, offScreen);
    KRpathRequest* r1 = Request(actor, 0, offScreen);
    ASSERT_TRUE(finder.AddPathRequest(r0));
    ASSERT_TRUE(finder.AddPathRequest(r1));
    post();
    // r0 is the first entry and r1 ranks above the range that is re-rated, so both keep their
    // priorities although they start off screen.
    EXPECT_EQ(r0->mubPriority, 1);
    EXPECT_EQ(r1->mubPriority, 0);

    // Behind them: an off-screen 2 becomes 3 and goes behind the on-screen
    // 2; an on-screen 4 keeps its priority; an on-screen 3 becomes 2.
    KRpathRequest* off2 = Request(actor, 2, offScreen);
    KRpathRequest* on2 = Request(actor, 2, onScreen);
    KRpathRequest* on4 = Request(actor, 4, onScreen);
    KRpathRequest* on3 = Request(actor, 5, onScreen);
    on3->mubPriority = 3;
    for (KRpathRequest* r : {off2, on2, on3, on4}) finder.AddPathRequest(r);
    ASSERT_EQ(Queue(), (std::vector<KRpathRequest*>{r0, r1, off2, on2, on3, on4}));
    post();
    EXPECT_EQ(off2->mubPriority, 3);
    EXPECT_EQ(on3->mubPriority, 2);
    EXPECT_EQ(on4->mubPriority, 4);
    // With the new priorities 2 for on2 and on3, 3 for off2 and 4 for on4, the waiting entries are
    // in order again. The sort is stable: on2 was ahead of on3 and remains so. The first entry
    // keeps its place whatever its priority.
    EXPECT_EQ(Queue(), (std::vector<KRpathRequest*>{r0, r1, on2, on3, off2, on4}));
    EXPECT_EQ(KRPathFinder::mlpPathRequest, r0);
    KRPathFinder::mubStatus = KRPathFinder::kOff;
}

TEST_F(KRPathFinderQueueTest, GaitsChangeTheFirstRequestOfTheActor) {
    TestActor* actor = Actor();
    actor->mCrawlIndex = 0;
    KRPathFinder& finder = *level.finder;
    KRpathRequest* plain = Request(actor, 1);
    KRpathRequest* second = Request(actor, 1);
    ASSERT_TRUE(finder.AddPathRequest(plain));
    ASSERT_TRUE(finder.AddPathRequest(second));
    // Only the actor's first request changes. From the default command 3, running gives 5 and
    // crawling gives 9.
    finder.MakeRunning(actor);
    EXPECT_EQ(plain->mulCommand, 5u);
    EXPECT_EQ(second->mulCommand, 3u);
    finder.MakeCrawling(actor);
    EXPECT_EQ(plain->mulCommand, 9u);
    // A second family of commands: walking turns 196 into 195 and crawling gives 197, so a change
    // of gait stays within the family the request came with.
    plain->mulCommand = 196;
    finder.MakeWalking(actor);
    EXPECT_EQ(plain->mulCommand, 195u);
    finder.MakeCrawling(actor);
    EXPECT_EQ(plain->mulCommand, 197u);
}

// Writes the section and reads it back into the same path finder.
class KRPathFinderSectionTest : public KRPathFinderQueueTest {
protected:
    std::string Save() {
        QLFile file;
        // An expectation and not an assertion, as the latter returns without a value and cannot be
        // used in a function that returns a string.
        EXPECT_EQ(file.Open("section.sav", QLFile::kWriteNew), QLFile::kNoError);
        EXPECT_EQ(level.finder->Serialize(file), 1);
        // Closed before the file is read back, so that all the bytes have been written.
        file.Close();
        return ReadFile("section.sav");
    }
    int Restore(const std::string& bytes) {
        WriteFile("section.sav", bytes);
        QLFile file("section.sav", QLFile::kRead);
        // The same Serialize reads or writes according to how the file was opened. Its result is
        // passed on unchecked, since the damaged sections are meant to give 0.
        return level.finder->Serialize(file);
    }
};

TEST_F(KRPathFinderSectionTest, ASavedQueueRestartsIdleAndPostsAgain) {
    TestActor* actor = Actor();
    KRPathFinder& finder = *level.finder;
    KRpathRequest* first = Request(actor, 1, QLGeoPoint2D(250, 150));
    first->mulCommand = 196;
    first->SetStopDistance(12.5f);
    first->muwSpare = 5;
    auto* element = new KRSequenceElement;  // the move that asked, held by the manager
    // The manager has to hold the element, because a saved reference to one it does not hold makes
    // the section unreadable.
    sequences.LaunchSequenceElement(element);
    first->mpSequenceElement = element;
    ASSERT_TRUE(finder.AddPathRequest(first));
    // A request without an actor is allowed and must come back with a null one. It stands second
    // despite its better priority.
    ASSERT_TRUE(finder.AddPathRequest(Request(nullptr, 0)));
    const std::string bytes = Save();
    // 3 bytes in front, 47 for each of the two requests and 2 at the end: 3 + 94 + 2 = 99.
    EXPECT_EQ(bytes.size(), 3u + 2u * (35u + 4u + 4u + 4u) + 2u);

    ASSERT_EQ(Restore(bytes), 1);
    EXPECT_EQ(finder.GetStatus(), KRPathFinder::kIdle) << "the worker runs again";
    // The restored queue replaces the old one instead of adding to it, so there are two entries
    // and not four. From here on the checks go through these pointers and leave first alone.
    const std::vector<KRpathRequest*> queue = Queue();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0]->mpActor, actor);
    EXPECT_EQ(queue[0]->mulCommand, 196u);
    EXPECT_EQ(queue[0]->StopDistance(), 12.5f);
    EXPECT_EQ(queue[0]->muwSpare, 5);
    EXPECT_EQ(queue[0]->mStart, QLGeoPoint2D(250, 150));
    EXPECT_EQ(queue[0]->mpSequenceElement, element);
    EXPECT_EQ(queue[1]->mpActor, nullptr);

    // Posted afresh and searched by the worker.
    KRpathRequest* out = nullptr;
    QLGeoPolyLine2DList path;
    finder.ProcessPathRequests(&out, path, view);
    // A real worker thread searches here, so the result is polled for: up to 2000 rounds of at
    // least a millisecond each. If none comes, out stays null and the assertion below fails
    // instead of the test hanging.
    for (int i = 0; i < 2000 && out == nullptr; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finder.ProcessPathRequests(&out, path, view);
    }
    ASSERT_EQ(out, queue[0]);
    EXPECT_GE(path.Size(), 3u);
    delete out;
    // The other request may be with the worker by now, so the worker is stopped while the level
    // still exists.
    finder.TurnOff();
}

TEST_F(KRPathFinderSectionTest, DamagedSectionsReadAsFalse) {
    KRPathFinder& finder = *level.finder;
    ASSERT_TRUE(finder.AddPathRequest(Request(Actor(), 1)));
    const std::string bytes = Save();
    LogCapture log;
    // Each length short of the whole must give 0, the empty file included. All the reads go into
    // the same finder, so a failed one must leave it fit to read again.
    for (size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_EQ(Restore(bytes.substr(0, cut)), 0) << cut;
    std::string shifted = bytes;
    // The last byte belongs to the two that close the section. The requests before it are sound,
    // so only the check of this mark can refuse the section.
    shifted[shifted.size() - 1] = 0x76;
    EXPECT_EQ(Restore(shifted), 0);
    // The capture began before the cuts, so a count of one also shows that none of the shortened
    // sections was reported as shifted.
    EXPECT_EQ(log.Count("Read error: File has shifted."), 1u);
    std::string element = bytes;
    // Third from the end is the last byte before the two closing ones, and thus the end of the
    // request's sequence element reference.
    element[element.size() - 3] = 0;  // a sequence element the manager does not hold
    EXPECT_EQ(Restore(element), 0);
    finder.TurnOff();
}

}  // namespace
