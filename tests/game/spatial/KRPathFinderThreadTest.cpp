// The path finder's worker thread: stopping it from every status,
// suspending it, restarting it, deleting it while it runs, and a stress
// run of posts, cancels and gait changes during searches.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "DataFolderTest.h"
#include "LogCapture.h"
#include "engine/QLFile.h"
#include "game/actors/KRSequenceManager.h"
#include "PathFinderTestSupport.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRPathFinder.h"

namespace {

using PathTest::Level;
using PathTest::Load;
using PathTest::TestActor;

// Polls until the condition holds; false after five seconds.
// Polls for up to 30 s of wall time: a loaded machine (sanitizers, parallel
// tests) can stretch each short sleep far beyond its length.
bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// A graph whose search runs long: 1,500 nodes, each linked to the next 40,
// none of which sees the goal behind a boundary of the motion area; only
// the first is useful from the start.
LevelWriter::PathGraph LongGraph() {
    LevelWriter::PathGraph graph;
    graph.halfDiagonals = {{10, 10}};
    constexpr int kNodes = 1500, kReach = 40;
    std::vector<LevelWriter::GraphNode> nodes(kNodes);
    for (int i = 0; i < kNodes; ++i) {
        LevelWriter::GraphNode& node = nodes[i];
        node.masks = {15};
        node.x = static_cast<int16_t>(20 + (i % 40) * 4);
        node.y = static_cast<int16_t>(20 + (i / 40) * 4);
        for (int j = i + 1; j <= i + kReach && j < kNodes; ++j) {
            node.links.push_back(static_cast<uint16_t>(graph.links.size()));
            LevelWriter::GraphLink link;
            link.source = {0, 0, 0, static_cast<uint16_t>(i)};
            link.target = {0, 0, 0, static_cast<uint16_t>(j)};
            link.length = 1.0f;
            link.configurations = {0};
            graph.links.push_back(link);
        }
    }
    nodes[0].x = 100;
    nodes[0].y = 100;
    nodes[0].ax = 1;
    nodes[0].by = 1;
    graph.configurations.push_back({0, 15, {1, 2, 4, 8}, {1, 2, 4, 8}});
    graph.layers = {{{nodes}}};
    return graph;
}

// The search hook that holds the worker inside its search until TurnOff
// asks the search to stop.
std::atomic<bool> gSearchHeld{false};
void HoldSearch() {
    gSearchHeld = true;
    while (!KRPathFinder::mbStopSearch.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Held like HoldSearch, noting whether the worker is inside the search.
std::atomic<bool> gInsideSearch{false};
void HoldSearchInside() {
    gInsideSearch = true;
    HoldSearch();
    gInsideSearch = false;
}

class KRPathFinderThreadTest : public ::testing::Test {
protected:
    KRpathRequest* Request(TestActor* actor, QLGeoPoint2D start = {250, 150}, QLGeoPoint2D goal = {250, 350}) {
        auto* request = new KRpathRequest;
        request->mpActor = actor;
        request->mubPriority = 1;
        request->mStart = start;
        request->mGoal = goal;
        return request;
    }
    // Collects the next route: the result flag, or -1 after five seconds.
    int Collect(KRPathFinder& finder, QLGeoPolyLine2DList& path) {
        int result = -1;
        Eventually([&] {
            KRpathRequest* out = nullptr;
            const int flag = finder.ProcessPathRequests(&out, path, view);
            if (out == nullptr) return false;
            delete out;
            result = flag;
            return true;
        });
        return result;
    }

    KREngine engine;  // the elements' managers
    TestActor actor;
    QLGeoBoundingBox2D view{0, 0, 512, 512};

    // Three requests, each posted by one call and answered by the next; then
    // one posted while the finder is suspended, which nothing answers.
    void ExpectEachRouteAtTheCallAfterItsPost(KRPathFinder& finder) {
        for (int request = 0; request < 3; ++request) {
            SCOPED_TRACE(request);
            ASSERT_TRUE(finder.AddPathRequest(Request(&actor)));
            QLGeoPolyLine2DList path;
            KRpathRequest* out = nullptr;
            EXPECT_EQ(finder.ProcessPathRequests(&out, path, view), 0) << "posted";
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(finder.ProcessPathRequests(&out, path, view), 1) << "answered at the next call";
            EXPECT_NE(out, nullptr);
            delete out;
            EXPECT_EQ(path.Size(), 4u);
        }
        // A request posted, then the finder suspended: nothing comes back.
        ASSERT_TRUE(finder.AddPathRequest(Request(&actor)));
        QLGeoPolyLine2DList path;
        KRpathRequest* out = nullptr;
        finder.ProcessPathRequests(&out, path, view);
        finder.Suspend();
        EXPECT_EQ(finder.ProcessPathRequests(&out, path, view), 0) << "a suspended finder searches nothing";
        EXPECT_EQ(out, nullptr);
        finder.Resume();
    }
};

TEST_F(KRPathFinderThreadTest, TurnOffReturnsFromEveryStatus) {
    // 1: idle.
    {
        Level level;
        ASSERT_EQ(level.finder->TurnOn(), 1);
        ASSERT_TRUE(Eventually([&] { return level.finder->GetStatus() == KRPathFinder::kIdle; }));
        level.finder->TurnOff();
        EXPECT_EQ(level.finder->GetStatus(), KRPathFinder::kOff);
    }
    // 2: posted, and stopped before the worker takes it (or as it does).
    {
        Level level;
        ASSERT_EQ(level.finder->TurnOn(), 1);
        ASSERT_TRUE(level.finder->AddPathRequest(Request(&actor)));
        KRpathRequest* out = nullptr;
        QLGeoPolyLine2DList path;
        level.finder->ProcessPathRequests(&out, path, view);
        level.finder->TurnOff();
        EXPECT_EQ(level.finder->GetStatus(), KRPathFinder::kOff);
    }
    // 3: done, the result not collected.
    {
        Level level;
        ASSERT_EQ(level.finder->TurnOn(), 1);
        ASSERT_TRUE(level.finder->AddPathRequest(Request(&actor)));
        KRpathRequest* out = nullptr;
        QLGeoPolyLine2DList path;
        level.finder->ProcessPathRequests(&out, path, view);
        ASSERT_TRUE(Eventually([&] { return level.finder->GetStatus() == KRPathFinder::kDone; }));
        level.finder->TurnOff();
    }
    // 4: searching, and 5: suspended during a search.
    for (bool suspend : {false, true}) {
        Level level(false);
        (*KRPathFinder::mlpListMoveLayers)[0][0]->marraySegments.InsertLast(
            QLGeoSegment2D(QLGeoPoint2D(5, 400), QLGeoPoint2D(505, 400)));
        ASSERT_GT(Load(LevelWriter::PathGraphPart(LongGraph())), 0);
        KRPathFinder::SetNumberOfAttempts(0);
        // The worker is held inside the search until TurnOff asks it to
        // stop, however fast the search would end.
        gSearchHeld = false;
        KRPathFinder::mpfnSearchStep = HoldSearch;
        ASSERT_EQ(level.finder->TurnOn(), 1);
        ASSERT_TRUE(level.finder->AddPathRequest(Request(&actor, {100, 50}, {250, 450})));
        KRpathRequest* out = nullptr;
        QLGeoPolyLine2DList path;
        level.finder->ProcessPathRequests(&out, path, view);
        ASSERT_TRUE(Eventually([] { return gSearchHeld.load(); }));
        EXPECT_EQ(level.finder->GetStatus(), KRPathFinder::kWorking);
        if (suspend) {
            level.finder->Suspend();
            EXPECT_EQ(level.finder->GetStatus(), KRPathFinder::kSuspended);
        }
        level.finder->TurnOff();
        KRPathFinder::mpfnSearchStep = nullptr;
        EXPECT_EQ(level.finder->GetStatus(), KRPathFinder::kOff);
    }
    // 5: suspended while idle.
    {
        Level level;
        ASSERT_EQ(level.finder->TurnOn(), 1);
        level.finder->Suspend();
        level.finder->TurnOff();
    }
}

TEST_F(KRPathFinderThreadTest, SuspendResumeThenARequestIsServed) {
    Level level;
    KRPathFinder& finder = *level.finder;
    ASSERT_EQ(finder.TurnOn(), 1);
    finder.Suspend();
    ASSERT_TRUE(finder.AddPathRequest(Request(&actor)));
    QLGeoPolyLine2DList path;
    KRpathRequest* out = nullptr;
    EXPECT_EQ(finder.ProcessPathRequests(&out, path, view), 0);
    EXPECT_EQ(finder.GetStatus(), KRPathFinder::kSuspended) << "nothing is posted while suspended";
    finder.Resume();
    EXPECT_EQ(Collect(finder, path), 1);
    EXPECT_EQ(path.Size(), 4u);
    finder.TurnOff();
}

// A search slowed at each node it takes, as on a loaded machine.
void SlowSearch() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// In lockstep a route comes back at the call after the one that posted its
// request, however slow the search; a worker suspended with a request
// posted is not waited for.
TEST_F(KRPathFinderThreadTest, InLockstepARouteComesBackAtTheCallAfterItsPost) {
    Level level;
    KRPathFinder& finder = *level.finder;
    KRPathFinder::SetLockstep(true);
    KRPathFinder::mpfnSearchStep = SlowSearch;
    ASSERT_EQ(finder.TurnOn(), 1);
    ExpectEachRouteAtTheCallAfterItsPost(finder);
    finder.TurnOff();
    KRPathFinder::mpfnSearchStep = nullptr;
    KRPathFinder::SetLockstep(false);
}

// Without a worker the caller searches, at the call after the post: the
// answers of lockstep, with no thread started to run anything aside.
TEST_F(KRPathFinderThreadTest, WithoutAWorkerARouteComesBackAtTheCallAfterItsPost) {
    LogCapture log;
    Level level;
    KRPathFinder& finder = *level.finder;
    KRPathFinder::SetWorkerless(true);
    ASSERT_EQ(finder.TurnOn(), 1);
    EXPECT_EQ(finder.TurnOn(), 1) << "no worker runs to refuse a second";
    ExpectEachRouteAtTheCallAfterItsPost(finder);
    finder.TurnOff();
    KRPathFinder::SetWorkerless(false);
    EXPECT_EQ(log.Count("already running"), 0u);
}

// A search that never ends does not hold a lockstep frame for ever: the
// wait gives up after its bound, says so in the log and turns lockstep off,
// so the frames go on and the played test sees it.
TEST_F(KRPathFinderThreadTest, InLockstepASearchThatNeverEndsFailsWithinTheBound) {
    LogCapture log;
    Level level;
    KRPathFinder& finder = *level.finder;
    KRPathFinder::SetLockstep(true);
    gSearchHeld = false;
    KRPathFinder::mpfnSearchStep = HoldSearch;
    ASSERT_EQ(finder.TurnOn(), 1);
    ASSERT_TRUE(finder.AddPathRequest(Request(&actor)));
    KRpathRequest* out = nullptr;
    QLGeoPolyLine2DList path;
    EXPECT_EQ(finder.ProcessPathRequests(&out, path, view), 0) << "posted";
    ASSERT_TRUE(Eventually([] { return gSearchHeld.load(); }));
    // The frame's call runs aside, so that a wait without end fails here
    // rather than hanging the program.
    const auto start = std::chrono::steady_clock::now();
    std::future<int> frame =
        std::async(std::launch::async, [&] { return finder.ProcessPathRequests(&out, path, view); });
    const bool ended =
        frame.wait_for(std::chrono::seconds(KRPathFinder::kLockstepAnswerSeconds + 30)) == std::future_status::ready;
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(ended) << "the frame still waits after " << waited << " s";
    // Stopping the search ends a wait without bound too.
    finder.TurnOff();
    EXPECT_EQ(frame.get(), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_GE(waited, KRPathFinder::kLockstepAnswerSeconds - 0.1);
    EXPECT_EQ(log.Count("gave no route within"), 1u);
    EXPECT_FALSE(KRPathFinder::mbLockstep.load()) << "the next frames do not wait";
    KRPathFinder::mpfnSearchStep = nullptr;
    KRPathFinder::SetLockstep(false);
}

TEST_F(KRPathFinderThreadTest, ASecondTurnOnAnswersZeroAndDeletingJoins) {
    LogCapture log;
    auto* level = new Level;
    ASSERT_EQ(level->finder->TurnOn(), 1);
    EXPECT_EQ(level->finder->TurnOn(), 0);
    EXPECT_EQ(log.Count("already running"), 1u);
    ASSERT_TRUE(level->finder->AddPathRequest(Request(&actor)));
    KRpathRequest* out = nullptr;
    QLGeoPolyLine2DList path;
    level->finder->ProcessPathRequests(&out, path, view);
    // Deleted running, with a request posted: the worker is joined and the
    // request freed.
    delete level;
    SUCCEED();
}

TEST_F(KRPathFinderThreadTest, StressPostsCancelsAndGaitChangesDuringSearches) {
    Level level;
    KRPathFinder& finder = *level.finder;
    TestActor actors[6];
    srand(24);
    ASSERT_EQ(finder.TurnOn(), 1);
    int served = 0;
    for (int step = 0; step < 1500; ++step) {
        TestActor* who = &actors[rand() % 6];
        switch (rand() % 8) {
            case 0:
            case 1:
            case 2: {
                KRpathRequest* request = Request(who, {static_cast<float>(30 + rand() % 150), 150},
                                                 {static_cast<float>(30 + rand() % 400), 350});
                request->mubPriority = static_cast<uint8_t>(rand() % 5);
                if (!finder.AddPathRequest(request)) delete request;
                break;
            }
            case 3: finder.CancelPathRequest(who); break;
            case 4: finder.MakeRunning(who); break;
            case 5: finder.MakeCrawling(who); break;
            case 6:
                if (rand() % 20 == 0) {
                    finder.TurnOff();
                    finder.TurnOn();
                }
                break;
            default: break;
        }
        KRpathRequest* out = nullptr;
        QLGeoPolyLine2DList path;
        finder.ProcessPathRequests(&out, path, view);
        if (out != nullptr) {
            ++served;
            delete out;
        }
        if (step % 50 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Everything left is served.
    ASSERT_TRUE(Eventually([&] {
        KRpathRequest* out = nullptr;
        QLGeoPolyLine2DList path;
        finder.ProcessPathRequests(&out, path, view);
        if (out != nullptr) {
            ++served;
            delete out;
        }
        return finder.GetRequests().IsEmpty() && finder.GetStatus() == KRPathFinder::kIdle;
    }));
    EXPECT_GT(served, 0);
    finder.TurnOff();
}

}  // namespace

// A saved game read while the worker searches: the read replaces what the
// search reads, so Suspend cuts the search short and returns only once it
// has ended. The path finder's record is then written and read back with
// the worker waiting.
class KRPathFinderLoadTest : public DataFolderTest {};

TEST_F(KRPathFinderLoadTest, ALoadDuringASearchWaitsForTheSearchToEnd) {
    KREngine engine;
    KRSequenceManager sequences;
    TestActor actor;
    Level level(false);
    KRPathFinder& finder = *level.finder;
    (*KRPathFinder::mlpListMoveLayers)[0][0]->marraySegments.InsertLast(
        QLGeoSegment2D(QLGeoPoint2D(5, 400), QLGeoPoint2D(505, 400)));
    ASSERT_GT(Load(LevelWriter::PathGraphPart(LongGraph())), 0);
    KRPathFinder::SetNumberOfAttempts(0);
    gSearchHeld = false;
    KRPathFinder::mpfnSearchStep = HoldSearchInside;
    ASSERT_EQ(finder.TurnOn(), 1);
    auto* request = new KRpathRequest;
    request->mpActor = &actor;
    request->mubPriority = 1;
    request->mStart = {100, 50};
    request->mGoal = {250, 450};
    ASSERT_TRUE(finder.AddPathRequest(request));
    KRpathRequest* out = nullptr;
    QLGeoPolyLine2DList path;
    const QLGeoBoundingBox2D view{0, 0, 512, 512};
    finder.ProcessPathRequests(&out, path, view);
    ASSERT_TRUE(Eventually([] { return gInsideSearch.load(); }));

    finder.Suspend();
    EXPECT_FALSE(gInsideSearch.load()) << "Suspend returned during the search";
    EXPECT_EQ(finder.GetStatus(), KRPathFinder::kSuspended);
    EXPECT_FALSE(KRPathFinder::mbStopSearch.load());
    KRPathFinder::mpfnSearchStep = nullptr;
    {
        QLFile file;
        ASSERT_EQ(file.Open("finder.sav", QLFile::kWriteNew), QLFile::kNoError);
        EXPECT_EQ(finder.Serialize(file), 1);
    }
    {
        QLFile file("finder.sav", QLFile::kRead);
        EXPECT_EQ(finder.Serialize(file), 1);
    }
    finder.Resume();
    finder.TurnOff();
    EXPECT_EQ(finder.GetStatus(), KRPathFinder::kOff);
}
