// The routes the path finder's worker hands back through the engine's
// tick: on a map with a square obstacle between a move's start and its
// goal, the waiting move's route comes back as the actor's orders around
// it, and an actor given that move through the sequence manager walks the
// route to its goal.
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
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteScript.h"
#include "spatial/PathFinderTestSupport.h"

namespace {

// An actor that keeps the elements whose path became its orders.
class Walker : public PathTest::TestActor {
public:
    using PathTest::TestActor::TestActor;
    void PostProcessPath(KRSequenceElement* element) override { mPaths.push_back(element); }
    std::vector<KRSequenceElement*> mPaths;
};

// An actor that walks: standing and walking rows in 16 directions, its
// move box around where its sprite stands.
class Strider : public KRElementActor {
public:
    Strider(float x, float y) {
        mulType = 0x17;
        for (uint32_t animation : {0u, 3u}) {
            const auto first = static_cast<uint16_t>(mpSprite->marrayRows.Count());
            for (int direction = 0; direction < 16; ++direction) {
                auto* row = new KRspriteScript;
                row->Resize(2);
                for (uint16_t i = 0; i < 2; ++i) row->marraySteps[i] = animation == 3 ? 3 : 0;
                row->muwActionFrame = 1;
                row->ComputeAverageSpeed();
                mpSprite->marrayRows.InsertLast(row);
            }
            mpSprite->marrayRowOfAnimation[animation] = first;
        }
        mpSprite->muwPathFinderIndex = 0;
        mpSprite->mMoveBox = QLGeoBoundingBox2D(-10, -10, 10, 10);
        mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        mpSprite->ComputePositionAll();
    }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    QLGeoBoundingBox2D GetMoveBoxMap() const override {
        const QLGeoPoint2D at = GetPositionMap();
        return QLGeoBoundingBox2D(at.x - 10, at.y - 10, at.x + 10, at.y + 10);
    }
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
    request->SetStopDistance(12.0f);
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

TEST_F(KREnginePathTest, AnActorGivenAMoveAcrossTheObstacleWalksTheHandedBackRouteToItsGoal) {
    LogCapture log;
    KREngine engine;
    PathTest::Level level;
    engine.mvViewSize = QLGeoVector2D(512.0f, 552.0f);
    engine.mpointView = QLGeoPoint2D(0.0f, 0.0f);
    engine.mpFastFindGrid = &level.grid;
    std::swap(engine.mpPathFinder, level.finder);
    ASSERT_TRUE(engine.TurnPathFinderOn());
    auto* strider = new Strider(250, 150);
    engine.marrayElements.InsertLast(strider);
    ASSERT_EQ(strider->mpPathFinder, engine.mpPathFinder);

    auto* move = new KRSequenceElement;
    move->AsGenericMove(1, KRcommandMove, strider, {250, 350}, 3, nullptr, 0.0f, false, false);
    auto* sequence = new KRSequence;
    move->AppendToSequence(sequence);
    engine.mpSequenceManager->LaunchSequence(sequence);
    bool asked = false;
    int tick = 0;
    for (; tick < 3000 && !sequence->IsToBeDeleted(); ++tick) {
        ASSERT_EQ(engine.PerformHourglass(), 0);
        asked = asked || move->meCommand == KRcommandMoveAwaitPath;
        const QLGeoPoint2D p = strider->mpSprite->mPositionMap;
        ASSERT_FALSE(p.x > 200 && p.x < 300 && p.y > 200 && p.y < 300) << "inside the obstacle at tick " << tick;
        // The worker searches on its own thread.
        if (move->meCommand == KRcommandMoveAwaitPath) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    engine.TurnPathFinderOff();
    ASSERT_TRUE(sequence->IsToBeDeleted()) << "still walking after " << tick << " ticks";
    EXPECT_TRUE(asked) << "the move went straight, without the path finder";
    EXPECT_EQ(move->meCommand, KRcommandMovePathIn) << "the route came back";
    EXPECT_EQ(move->meState, KRsequenceStateDone);
    EXPECT_EQ(engine.mlstFailedPathRequests.Count(), 0);
    EXPECT_EQ(strider->mpSprite->mPositionMap, QLGeoPoint2D(250, 350));
    engine.PerformHourglass();
    EXPECT_EQ(strider->mpRunningElement, nullptr) << "idle at the goal";
    EXPECT_EQ(strider->mpSprite->mulAnimation, 0u) << "standing";
    engine.marrayElements.Delete(engine.marrayElements.Count() - 1);
    delete strider;
}

}  // namespace
