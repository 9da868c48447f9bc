// The routes the path finder's worker hands back through the engine's
// tick: on a map with a square obstacle between a move's start and its
// goal, the waiting move's route comes back as the actor's orders around
// it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "LogCapture.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "spatial/PathFinderTestSupport.h"

namespace {

// An actor that keeps the elements whose path became its orders.
class Walker : public PathTest::TestActor {
public:
    using PathTest::TestActor::TestActor;
    void PostProcessPath(KRSequenceElement* element) override { mPaths.push_back(element); }
    std::vector<KRSequenceElement*> mPaths;
};

class KREnginePathTest : public ::testing::Test {
protected:
    void SetUp() override { KRSequenceManager::RegisterEngineCreator(); }
    void TearDown() override { KRManagerFactory::UnregisterAll(); }
};

TEST_F(KREnginePathTest, TheWorkersRouteComesBackAsOrdersAroundTheObstacle) {
    LogCapture log;
    KREngine engine;  // before the level: its path finder starts the graph afresh
    PathTest::Level level;
    engine.mvViewSize = QLGeoVector2D(512.0f, 552.0f);
    engine.mpointView = QLGeoPoint2D(0.0f, 0.0f);
    // The engine asks the level's path finder (deleting a finder forgets
    // the graph, so the level deletes the engine's one at its end).
    std::swap(engine.mpPathFinder, level.finder);
    ASSERT_TRUE(engine.TurnPathFinderOn());

    Walker walker(250, 150);
    KRElement* target = &walker;
    auto* move = new KRSequenceElement;
    move->AsQuickSequence(1, KRcommandMoveAwaitPath, &walker, 0, false, KRSequenceElement::kNoAnimation, false);
    auto* sequence = new KRSequence;
    move->AppendToSequence(sequence);
    engine.mpSequenceManager->mlstSequences.InsertLast(sequence);
    move->meState = KRsequenceStateRunning;
    auto* request = new KRpathRequest;
    request->mpActor = &walker;
    request->mpSequenceElement = move;
    request->mpTarget = target;
    request->mubPriority = 1;
    request->mStart = QLGeoPoint2D(250, 150);
    request->mGoal = QLGeoPoint2D(250, 350);
    request->mulCommand = 196;  // a move with a target
    request->mubOrderFlag = 1;
    request->mulOrderParameter = 12;
    if (!engine.mpPathFinder->AddPathRequest(request)) {
        delete request;
        FAIL() << "the request was refused";
    }

    for (int i = 0; i < 5000 && move->meCommand != KRcommandMovePathIn; ++i) {
        engine.ProcessPathRequests(QLGeoBoundingBox2D(0, 0, 512, 512));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(move->meCommand, KRcommandMovePathIn);
    EXPECT_EQ(walker.mPaths, std::vector<KRSequenceElement*>{move});
    EXPECT_EQ(walker.mlWaitCounter, 25) << "a move with a target seeks it again in 25 ticks";
    EXPECT_EQ(walker.mpSeekTarget, target);
    // Four points around the square; the first is where the actor stands.
    ASSERT_EQ(move->mlstOrders.Count(), 3);
    for (KROrder* order : move->mlstOrders) {
        EXPECT_EQ(order->meKind, 196u);
        EXPECT_EQ(order->mbOption2, 1);
        const QLGeoPoint2D p = order->mPoint;
        EXPECT_FALSE(p.x > 200 && p.x < 300 && p.y > 200 && p.y < 300) << "never inside the obstacle";
    }
    const KROrder* last = move->mlstOrders[2];
    EXPECT_EQ(last->mPoint.x, 250.0f);
    EXPECT_EQ(last->mPoint.y, 350.0f);
    EXPECT_EQ(last->mfParameter, 12.0f);
    EXPECT_EQ(last->mpTarget, target);
    EXPECT_EQ(engine.mlstFailedPathRequests.Count(), 0);
    engine.TurnPathFinderOff();
}

}  // namespace
