// A walk across a track in room B of the walk level while a train runs
// east along it: the walker steps back behind the train's rear by its
// route and crosses once the train has passed; the track's edges tell the
// track who stands on it.
#include <gtest/gtest.h>

#include <memory>

#include "ActorWalkFixture.h"
#include "game/actors/KRSequenceElement.h"
#include "game/objects/KRElementMobile.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRRepulsiveLine.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "game/spatial/KRSectorRailroad.h"

namespace {

class RailroadCrossing : public ActorWalkFixture {
protected:
    // A train body from x = 490 to 600 on the track y = 100 of room B,
    // its middle at 545, running east at 2 a tick; its stop at x = 590.
    KRElementMobile* Train() {
        auto* train = new KRElementMobile;
        mpEngine->marrayElements.InsertLast(train);
        mpEngine->marrayMobiles.InsertLast(train);
        for (const QLGeoPoint2D& corner : {QLGeoPoint2D(490, 90), QLGeoPoint2D(600, 90), QLGeoPoint2D(600, 110),
                                           QLGeoPoint2D(490, 110)}) {
            train->mSectorMoving.AddLast(corner);
            train->mSectorMoving.mBoundingBox.Expand(corner);
        }
        QLList<KRRepulsiveLine*> lines;
        KRFastFindGrid::CreateRepulsiveLines(lines, &train->mSectorMoving);
        for (KRRepulsiveLine* line : lines) train->marrayRepulsiveLines.InsertLast(line);
        train->mpSprite->SetPositionMap(QLGeoPoint2D(545, 100));
        train->mpSprite->ComputePositionAll();
        train->mpSprite->mIncrementMap = QLGeoVector2D(1, 0);
        train->mfSpeed = 2.0f;
        train->mFrontPoint = QLGeoPoint2D(600, 100);
        train->mRearPoint = QLGeoPoint2D(490, 100);
        train->mFrontAtStop = QLGeoPoint2D(590, 100);
        mTrack = std::make_unique<KRSectorRailroad>();
        for (const QLGeoPoint2D& corner : {QLGeoPoint2D(400, 70), QLGeoPoint2D(400, 130), QLGeoPoint2D(600, 130),
                                           QLGeoPoint2D(600, 70)})
            mTrack->AddLast(corner);
        mTrack->mpTrain = train;
        mTrack->mTrackDirection = QLGeoVector2D(1, 0);
        mTrack->mTrackNormal = QLGeoVector2D(1, 0).GetNormal(true);
        mTrack->mStopPoint = train->mFrontAtStop;
        train->mpRailroadSector = mTrack.get();
        return train;
    }

    std::unique_ptr<KRSectorRailroad> mTrack;
};

TEST_F(RailroadCrossing, AWalkerStepsAsideBehindTheTrainAndCrossesAfterIt) {
    KRElementMobile* train = Train();
    MotionActor* walker = Walker(500, 40, 2);
    auto* sequence = new KRSequence;
    auto* leg = new KRSequenceElement;
    leg->AsGenericMove(1, KRcommandMovePathIn, walker, {500, 170}, 3, nullptr, 0.0f, false, false);
    leg->AppendToSequence(sequence);
    leg->InsertOrderAsLast(MotionTest::Order(3, {500, 170}));
    mpManager->LaunchSequence(sequence);
    leg->SetState(KRsequenceStateRunning, 1);
    walker->mpRunningElement = leg;

    walker->AddCrossRailroadOrder(mTrack.get());
    ASSERT_EQ(leg->mlstOrders.Count(), 2);
    EXPECT_EQ(leg->mlstOrders[0]->meKind, KRElementActor::kCrossRailroadOrder);
    EXPECT_EQ(walker->mlstStepAsidePoints.Count(), 2);
    EXPECT_EQ(walker->mpRailroadVehicle, train);
    // A second call for the same train builds no second route.
    walker->AddCrossRailroadOrder(mTrack.get());
    EXPECT_EQ(leg->mlstOrders.Count(), 2);

    bool behind = false;
    int tick = 0;
    for (; tick < 300 && walker->mpSprite->mPositionMap.y < 165; ++tick) {
        train->Update();
        walker->Hourglass();
        // Once the walk resumes, the order it reads is one of the new ones.
        if (walker->mpCurrentOrder != nullptr) {
            ASSERT_GE(leg->mlstOrders.Find(walker->mpCurrentOrder), 0) << "a dropped order, tick " << tick;
        }
        const QLGeoPoint2D at = walker->mpSprite->mPositionMap;
        // While the walker is level with the body it is behind its rear.
        if (at.y > 88 && at.y < 112) {
            EXPECT_LT(at.x, train->mRearPoint.x) << "tick " << tick;
            EXPECT_NE(leg->mlstOrders[0]->meKind, KRElementActor::kCrossRailroadOrder) << "tick " << tick;
            behind = true;
        }
    }
    EXPECT_TRUE(behind);
    EXPECT_GE(walker->mpSprite->mPositionMap.y, 165.0f) << "crossed";
    EXPECT_TRUE(walker->mlstStepAsidePoints.IsEmpty());
    EXPECT_EQ(walker->mbRailroadStepAside, 1) << "it walked its route";
}

TEST_F(RailroadCrossing, TheTracksEdgesEnterAndLeaveAWalker) {
    Train();
    MotionActor* walker = Walker(440, 60, 2);
    KRLine edge;
    edge.mpOwnerSector = mTrack.get();
    walker->CrossRailroadEdge(&edge, true);
    EXPECT_EQ(walker->mbOnRailroad, 1);
    EXPECT_EQ(mTrack->mlistOccupants.Count(), 1);
    walker->CrossRailroadEdge(&edge, false);
    EXPECT_EQ(walker->mbOnRailroad, 0);
    EXPECT_TRUE(mTrack->mlistOccupants.IsEmpty());
}

}  // namespace
