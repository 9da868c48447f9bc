// The camera: the key-scrolling ramp and its edges, centring with its
// clamps and the even rule, zoom steps that wait for the scroll, camera
// travel with its waiter and its ramp, and follow mode ending on scroll.
#include <gtest/gtest.h>

#include <vector>

#include "TestBrainNPC.h"
#include "LogCapture.h"
#include "EngineTestActor.h"
#include "game/actors/KRSequenceElement.h"
#include "game/level/KREngine.h"
#include "game/level/KRrawInput.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/sprite/KRSprite.h"

namespace {

// Drives the camera without drawing. A test hands input to PerformManageKeyScrolling, and Frame
// then moves the view as the drawing would. The view is 1024 x 768 on a map of 4000 x 3000 and
// starts far enough from the edges for the ramp tests.
class KREngineCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        mEngine.mvViewSize = QLGeoVector2D(1024.0f, 768.0f);
        mEngine.mvMapSize = QLGeoVector2D(4000.0f, 3000.0f);
        mEngine.mpointView = QLGeoPoint2D(1000.0f, 1000.0f);
        mEngine.mubScrollState = 5;
    }

    // One frame: the update, then what the drawing does with its state.
    void Frame(KRrawInput input) {
        mEngine.PerformManageKeyScrolling(input);
        if (mEngine.mubScrollState == 1) {
            // The step is floored, so a negative fraction goes to the next lower whole number:
            // -2.3 moves the view by -3.
            mEngine.mpointView.x += std::floor(mEngine.mvScrollStep.x);
            mEngine.mpointView.y += std::floor(mEngine.mvScrollStep.y);
        }
        // The drawing leaves state 5 after a frame; without this a scroll state would still stand
        // when the next frame begins.
        mEngine.mubScrollState = 5;
    }
    // The horizontal moves, in screen pixels, of n frames.
    std::vector<float> Moves(KRrawInput input, int frames) {
        std::vector<float> moves;
        for (int i = 0; i < frames; ++i) {
            const float before = mEngine.mpointView.x;
            Frame(input);
            // The view point is in map units, so the move is multiplied by the zoom: 3 map units
            // at zoom 2 count as 6 pixels.
            moves.push_back((mEngine.mpointView.x - before) * mEngine.mfZoom);
        }
        return moves;
    }

    // Declared before the engine, so it is built first and destroyed last, and catches what the
    // engine logs at both ends of its life.
    LogCapture mLog;
    KREngine mEngine;
    KRrawInput mNone;
};

KRrawInput Right() {
    KRrawInput input;
    input.mubScrollRight = 1;
    return input;
}

TEST_F(KREngineCameraTest, HoldingAScrollKeyClimbsTheRampAndReleasingRunsItOut) {
    const std::vector<float> up = Moves(Right(), 22);
    // One entry per frame held. The speed index climbs by one each frame, while the pixels rise
    // slowly at first and reach 32 after twenty frames.
    const std::vector<float> expected = {6, 6, 6, 6, 8, 8, 10, 10, 12, 12, 14, 16, 16, 18, 20, 22, 24, 26, 28, 30, 32, 32};
    EXPECT_EQ(up, expected);
    const std::vector<float> down = Moves(mNone, 22);
    // Releasing steps the index down before moving, so the last value is not repeated: 21 values
    // backwards from the 32 before the last, then a 0 when the speed is gone, 22 in all.
    std::vector<float> back(expected.rbegin() + 1, expected.rend());
    back.push_back(0.0f);
    EXPECT_EQ(down, back) << "the same values backwards";
}

TEST_F(KREngineCameraTest, TurningRoundStopsForAFrameAndBothKeysStayStill) {
    Moves(Right(), 5);
    KRrawInput left;
    left.mubScrollLeft = 1;
    // The opposite key drops the speed of 5 frames at once, which costs one still frame, and the
    // ramp then starts again at 6 the other way.
    EXPECT_EQ(Moves(left, 3), (std::vector<float>{0, -6, -6}));
    KRrawInput both = left;
    both.mubScrollRight = 1;
    EXPECT_EQ(Moves(both, 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(mEngine.muwScrollSpeedX, 0);
}

TEST_F(KREngineCameraTest, ScrollingStopsExactlyAtTheMapsEdges) {
    struct Case {
        float zoom;
        bool right;
    };
    for (const Case c : {Case{1.0f, true}, Case{2.0f, true}, Case{1.0f, false}}) {
        // SetUp is called again by hand to put the view back to (1000, 1000) for each case; it
        // does not touch the zoom, which is set next.
        ASSERT_NO_FATAL_FAILURE(SetUp());
        mEngine.mfZoom = c.zoom;
        KRrawInput input;
        (c.right ? input.mubScrollRight : input.mubScrollDown) = 1;
        Moves(input, 400);
        // The view shows screen size divided by zoom in map units: the limit is 4000 - 1024 = 2976
        // at zoom 1 and 4000 - 512 = 3488 at zoom 2. The height uses 728, since the level area is
        // 40 pixels shorter than the screen.
        const float limitX = mEngine.mvMapSize.x - std::trunc(1024.0f / c.zoom);
        const float limitY = mEngine.mvMapSize.y - std::trunc(728.0f / c.zoom);
        if (c.right) {
            EXPECT_EQ(mEngine.mpointView.x, limitX) << c.zoom;
        } else {
            EXPECT_EQ(mEngine.mpointView.y, limitY);
        }
        EXPECT_EQ(c.right ? mEngine.muwScrollSpeedX : mEngine.muwScrollSpeedY, 0) << "the cut axis drops its speed";
    }
}

TEST_F(KREngineCameraTest, CentringClampsToTheMapAndKeepsEvenCoordinatesAtHalfZoom) {
    mEngine.mfZoom = 0.5f;
    // Half a screen at zoom 0.5 is the screen's size in map units.
    EXPECT_TRUE(mEngine.StateCenterOn(QLGeoPoint2D(101.0f + 1024.0f, 57.0f + 768.0f)));
    EXPECT_EQ(mEngine.mpointView.x, 100.0f);
    EXPECT_EQ(mEngine.mpointView.y, 56.0f);

    mEngine.mfZoom = 1.0f;
    mEngine.StateCenterOn(QLGeoPoint2D(30.0f, 20.0f));
    EXPECT_EQ(mEngine.mpointView.x, 0.0f);
    EXPECT_EQ(mEngine.mpointView.y, 0.0f);
    EXPECT_EQ(mEngine.mbViewValid, 0) << "the next frame redraws";

    // A map smaller than the view: the far clamp comes last.
    mEngine.mvMapSize = QLGeoVector2D(800.0f, 600.0f);
    mEngine.StateCenterOn(QLGeoPoint2D(400.0f, 300.0f));
    // The wanted x is 400 - 512 = -112. The near clamp makes it 0, and the far clamp then makes it
    // 800 - 1024 = -224.
    EXPECT_EQ(mEngine.mpointView.x, 800.0f - 1024.0f);
    EXPECT_EQ(mEngine.mpointView.y, 600.0f - 728.0f);
    QLGeoPoint2D point(400.0f - 512.0f, 300.0f - 384.0f);
    // ClipPoint ends differently on the same small map: a point of (-112, -84) is moved to (0, 0),
    // and true reports that it was changed.
    EXPECT_TRUE(mEngine.ClipPoint(point));
    EXPECT_EQ(point.x, 0.0f);
    EXPECT_EQ(point.y, 0.0f);
}

TEST_F(KREngineCameraTest, CentringOnAMissingTargetLeavesTheView) {
    // No target has been set up for these codes, so each is refused and the view stays. 32 is left
    // out because it is checked as an ordinary other code below.
    for (uint16_t code : {1, 2, 4, 8, 16, 64, 128, 256}) {
        mEngine.mpointView = QLGeoPoint2D(1000.0f, 1000.0f);
        EXPECT_FALSE(mEngine.StateCenterOn(code)) << code;
        EXPECT_EQ(mEngine.mpointView.x, 1000.0f) << code;
    }
    // Any other code re-clamps the view where it stands.
    EXPECT_TRUE(mEngine.StateCenterOn(static_cast<uint16_t>(32)));
    EXPECT_EQ(mEngine.mpointView.x, 1000.0f);
    EXPECT_EQ(mEngine.mbViewValid, 1);
}

TEST_F(KREngineCameraTest, AZoomWaitsUntilTheScrollHasRunDown) {
    Moves(Right(), 3);
    KRrawInput zoom;
    zoom.mubZoomIn = 1;
    int frames = 0;
    while (!mEngine.mbZoomInPending && frames < 10) {
        // The key is down for the first frame alone; after that mbZoomInDeferred has to carry the
        // wish until the speed is 0.
        KRrawInput input = frames == 0 ? zoom : mNone;
        mEngine.PerformManageKeyScrolling(input);
        if (!mEngine.mbZoomInPending) {
            EXPECT_NE(mEngine.mubScrollState, 3);
            EXPECT_TRUE(mEngine.mbZoomInDeferred);
            // Frame is not used here, because it would also overwrite the state 3 that the loop
            // waits for.
            mEngine.mubScrollState = 5;
        }
        ++frames;
    }
    EXPECT_EQ(frames, 4) << "the speed runs down from 3 to 0, then the zoom starts";
    EXPECT_EQ(mEngine.mubScrollState, 3);
    EXPECT_EQ(mEngine.muwZoomIndex, 2);
    // The drawing has not run the step yet: the next frames keep it.
    mEngine.PerformManageKeyScrolling(mNone);
    EXPECT_EQ(mEngine.mubScrollState, 3);
    // Plays the drawing's part: once the transition is marked as running, the camera asks for
    // state 4, its continuation, instead of 3, its start.
    mEngine.mbZoomRunning = 1;
    mEngine.mubScrollState = 5;
    mEngine.PerformManageKeyScrolling(mNone);
    EXPECT_EQ(mEngine.mubScrollState, 4);
}

TEST_F(KREngineCameraTest, ATravelToTheCurrentPointReleasesItsWaiterAtOnce) {
    KRSequenceElement waiter;
    waiter.meState = KRsequenceStateRunning;
    mEngine.mpCameraWaiter = &waiter;
    mEngine.mpointCameraTarget = mEngine.mpointView;
    Frame(mNone);
    // Done, so that the cut-scene that waited goes on.
    EXPECT_EQ(waiter.meState, KRsequenceStateDone);
    EXPECT_EQ(mEngine.mpCameraWaiter, nullptr);
    // An x of -1 means that no travel is under way; the travel loop of the next test ends on the
    // same mark.
    EXPECT_EQ(mEngine.mpointCameraTarget.x, -1.0f);
}

TEST_F(KREngineCameraTest, ASecondTravelContinuesTheRampOfTheFirst) {
    auto travel = [&](float x) {
        mEngine.mpointCameraTarget = QLGeoPoint2D(x, mEngine.mpointView.y);
        mEngine.mfCameraTravelSpeed = 2.0f;
        std::vector<float> moves;
        while (mEngine.mpointCameraTarget.x != -1.0f && moves.size() < 200) {
            const float before = mEngine.mpointView.x;
            Frame(mNone);
            moves.push_back(mEngine.mpointView.x - before);
        }
        return moves;
    };
    const std::vector<float> first = travel(3000.0f);
    ASSERT_GT(first.size(), 32u);
    // The index is left at the top when a travel ends, which is what the second travel picks up.
    EXPECT_EQ(mEngine.muwCameraRampIndex, 31) << "the first travel reached the top of the ramp";
    const std::vector<float> second = travel(1500.0f);
    ASSERT_GT(second.size(), 3u);
    EXPECT_EQ(second[0], -2.0f);
    // Rounding goes toward zero before Frame floors the step: -32.1 floored directly would have
    // moved the view by -33.
    EXPECT_EQ(second[1], -32.0f) << "32.1 map units a frame, truncated";
    EXPECT_EQ(second[2], -32.0f);
    EXPECT_EQ(mEngine.mpointView.x, 1500.0f);
}

TEST_F(KREngineCameraTest, ScrollingEndsFollowModeButKeepsTheActor) {
    EngineTestActor<TestBrainNPC> npc(KRelementTypeCivilian);
    npc.mpSprite->mPositionMap = QLGeoPoint2D(1500.0f, 1300.0f);
    mEngine.SelectFollowElement(&npc);
    ASSERT_EQ(mEngine.mbFollow, 1);
    EXPECT_EQ(mEngine.StateGet(KRstateFollowing), 1u);
    // The anchor is where the actor stands within the view: 1500 - 1000 = 500.
    EXPECT_EQ(mEngine.mpointFollowAnchor.x, 500.0f);
    Frame(mNone);
    EXPECT_EQ(mEngine.mbFollow, 1);
    Frame(Right());
    EXPECT_EQ(mEngine.mbFollow, 0);
    // Scrolling clears the follow flag but keeps the pointer, in contrast to the unconscious NPC
    // below, where both go.
    EXPECT_EQ(mEngine.mpFollowed, &npc);

    // A knocked-out NPC ends it too, and is let go.
    mEngine.SelectFollowElement(&npc);
    npc.mbUnconscious = 1;
    Frame(mNone);
    EXPECT_EQ(mEngine.mbFollow, 0);
    EXPECT_EQ(mEngine.mpFollowed, nullptr);
}

}  // namespace
