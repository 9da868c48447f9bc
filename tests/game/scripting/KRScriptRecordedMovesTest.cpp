// Recorded walks on the walking actors' level (room A, a corridor, room B,
// two doors): each walk starts where the actor's last recorded walk ended,
// the steps they leave, and the walks into and out of the map.
#include <gtest/gtest.h>

#include <vector>

#include "PlacedCharacter.h"
#include "actors/ActorWalkFixture.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/scripting/KRScript.h"
#include "game/spatial/KRPointScript.h"
#include "game/spatial/KRposition.h"
#include "geometry/QLGeoVector2D.h"

namespace {

class KRScriptRecordedMovesTest : public ActorWalkFixture {
protected:
    void SetUp() override {
        ActorWalkFixture::SetUp();
        mpEngine->mvMapSize = QLGeoVector2D(600.0f, 200.0f);
        ClearLog();
    }
    void TearDown() override {
        delete KRScript::mpSequence;
        KRScript::mpSequence = nullptr;
        KRScript::muwSequenceLevel = 0;
        KRScript::mlistMovingActors.Destroy();
        KRScript::mlistMotionTargets.Destroy();
        for (KRPointScript* point : mPoints) delete point;
        ActorWalkFixture::TearDown();
    }

    // A script point of the level in the sector, as GetLocation hands it.
    int32_t Point(float x, float y, uint16_t sector) {
        auto* point = new KRPointScript;
        point->x = x;
        point->y = y;
        point->mpSector = mpGrid->GetSector(sector);
        mPoints.push_back(point);
        mpGrid->mArrayScriptObjects.InsertLast(point);
        return KRScript::GetLocation(mpGrid->mArrayScriptObjects.Count() - 1);
    }
    static int32_t Word(const KRElement* element) { return KRScript::ElementWord(element, "test"); }
    static KRSequence& Recording() { return *KRScript::mpSequence; }
    static int Recorded() { return Recording().mlstElements.Count(); }
    static KRSequenceElement& At(int index) { return *Recording().mlstElements[index]; }
    static KRSequenceElement& Last() { return At(Recorded() - 1); }
    static QLGeoPoint2D StoredEnd(int index = 0) {
        const KRposition& end = KRScript::mlistMotionTargets[index];
        return QLGeoPoint2D(end.mfX, end.mfY);
    }

    std::vector<KRPointScript*> mPoints;
};

TEST_F(KRScriptRecordedMovesTest, ASecondMoveStartsWhereTheFirstEnded) {
    MotionActor* walker = Walker(100, 100, 0);
    const QLGeoPoint2D stands = walker->mpSprite->mPositionMap;
    const int32_t inRoomB = Point(500, 100, 2);
    const int32_t furtherInRoomB = Point(550, 150, 2);
    KRScript::StartSequenceRecording();
    ASSERT_TRUE(KRScript::RecordMove(Word(walker), inRoomB, 0));
    const int first = Recorded();
    ASSERT_GT(first, 1) << "room A to room B passes the doors";
    EXPECT_EQ(KRScript::muwSequenceLevel, Last().muwStep) << "the level is the step of the move's last element";
    ASSERT_TRUE(KRScript::RecordMove(Word(walker), furtherInRoomB, 1));
    // From room B's point: one move within the room, none of the doors.
    ASSERT_EQ(Recorded(), first + 1);
    EXPECT_EQ(Last().meCommand, KRcommandMove);
    EXPECT_EQ(Last().mPoint, QLGeoPoint2D(550, 150));
    EXPECT_EQ(Last().meAnimation, 5u) << "style 1 runs";
    EXPECT_EQ(Last().muwStep, At(first - 1).muwStep);
    EXPECT_EQ(StoredEnd(), QLGeoPoint2D(550, 150));
    EXPECT_EQ(walker->mpSprite->mPositionMap, stands) << "recording moves nobody";
}

TEST_F(KRScriptRecordedMovesTest, ARefusedStyleStillMovesTheStoredEnd) {
    MotionActor* walker = Walker(100, 100, 0);
    KRScript::StartSequenceRecording();
    EXPECT_FALSE(KRScript::RecordMove(Word(walker), Point(150, 150, 0), 7));
    EXPECT_TRUE(Logged("Script Error: You tried to create a move sequence with an illegal style"));
    EXPECT_EQ(Recorded(), 0);
    ASSERT_EQ(KRScript::mlistMotionTargets.Count(), 1);
    EXPECT_EQ(StoredEnd(), QLGeoPoint2D(150, 150));
    EXPECT_EQ(KRScript::muwSequenceLevel, 1);

    EXPECT_FALSE(KRScript::RecordMove(Word(walker), 0, 0));
    EXPECT_TRUE(Logged("with a location that was NULL"));
}

TEST_F(KRScriptRecordedMovesTest, ATakenBodyIsReachedFromTheLastMoveAndTheEndStays) {
    auto* brannock = Place(new PlacedCharacter(KRelementTypeBrannock), 100, 100, 0);
    MotionActor* body = Walker(560, 100, 2);
    KRScript::StartSequenceRecording();
    ASSERT_TRUE(KRScript::RecordMove(Word(brannock), Point(500, 100, 2), 0));
    const int moved = Recorded();
    const uint16_t level = KRScript::muwSequenceLevel;
    ASSERT_TRUE(KRScript::RecordTakeCorpse(Word(brannock), Word(body), false));
    // From the move's end in room B: the checkpoint, the walk, the pick-up.
    ASSERT_EQ(Recorded(), moved + 3);
    EXPECT_EQ(At(moved).muwStep, level);
    EXPECT_EQ(At(moved + 1).mPoint, body->mpSprite->mPositionMap);
    EXPECT_EQ(Last().meCommand, 79u);
    EXPECT_EQ(Last().mpTarget, body);
    EXPECT_EQ(Last().muwParameter1, 0);
    EXPECT_EQ(Last().muwStep, KRScript::muwSequenceLevel + 1) << "Then gives the next element the pick-up's step";
    EXPECT_EQ(StoredEnd(), QLGeoPoint2D(500, 100));

    EXPECT_FALSE(KRScript::RecordTakeCorpse(Word(body), Word(brannock), false));
    EXPECT_TRUE(Logged("Script Error: In RecordTakeCorpse, the taker is not a valid actor"));
}

TEST_F(KRScriptRecordedMovesTest, AnActorEnteringIsPutBeyondTheEdgeAtOnce) {
    MotionActor* walker = Walker(100, 100, 0);
    KRScript::StartSequenceRecording();
    EXPECT_FALSE(KRScript::RecordEnterGame(Word(walker), Point(10, 100, 0), Point(100, 100, 0), 1));
    ASSERT_EQ(Recorded(), 1);
    EXPECT_EQ(Last().meCommand, 26u);
    EXPECT_EQ(Last().mPoint, QLGeoPoint2D(100, 100));
    EXPECT_EQ(Last().meAnimation, 5u);
    EXPECT_EQ(KRScript::muwSequenceLevel, 1);
    // Stepped back by the entry's distance until its box is off the map.
    EXPECT_EQ(walker->mpSprite->mPositionMap, QLGeoPoint2D(-80, 100));

    ClearLog();
    EXPECT_FALSE(KRScript::RecordEnterGame(Word(walker), Point(10, 100, 0), Point(10, 100, 0), 0));
    EXPECT_TRUE(Logged("Script Error: You cannot use two identical points for a RecordEnterGame"));
    EXPECT_EQ(Recorded(), 1);
}

TEST_F(KRScriptRecordedMovesTest, LeavingTakesTheNearestEdgeTheEarlierOnTies) {
    struct Case {
        const char* name;
        QLGeoPoint2D stand, goal, exit;
    };
    // Left edge: the goal is 20 from it, far from the others. The top and
    // the left edge weigh the same (600 x 50 = 200 x 150): the top wins.
    const Case cases[] = {
        {"left", {100, 100}, {20, 100}, {-100, 100}},
        {"tie", {150, 150}, {150, 50}, {150, -100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MotionActor* walker = Walker(static_cast<int16_t>(c.stand.x), static_cast<int16_t>(c.stand.y), 0);
        walker->mpSprite->mPositionMap = c.stand;
        KRScript::StartSequenceRecording();
        ASSERT_TRUE(KRScript::RecordLeaveGame(Word(walker), Point(c.goal.x, c.goal.y, 0), 0));
        EXPECT_EQ(Last().meCommand, 26u);
        EXPECT_NEAR(Last().mPoint.x, c.exit.x, 1e-3);
        EXPECT_NEAR(Last().mPoint.y, c.exit.y, 1e-3);
        EXPECT_EQ(KRScript::muwSequenceLevel, Last().muwStep);
    }
}

TEST_F(KRScriptRecordedMovesTest, LeavingInADirectionWalks500Units) {
    MotionActor* walker = Walker(300, 100, 1);
    walker->mpSprite->mPositionMap = QLGeoPoint2D(300, 100);
    KRScript::StartSequenceRecording();
    ASSERT_TRUE(KRScript::RecordLeaveGameDirectionnal(Word(walker), 4, 0));
    QLGeoVector2D unit;
    unit.SetSector0to15(4, 1.0f);
    ASSERT_EQ(Recorded(), 1);
    EXPECT_NEAR(Last().mPoint.x, 300 + 500 * unit.x, 1e-3);
    EXPECT_NEAR(Last().mPoint.y, 100 + 500 * unit.y, 1e-3);
    EXPECT_EQ(Last().meAnimation, 3u);
    EXPECT_EQ(KRScript::muwSequenceLevel, Last().muwStep + 1);
}

TEST_F(KRScriptRecordedMovesTest, IntoABuildingWalksThroughTheNearestDoor) {
    MotionActor* walker = Walker(100, 100, 0);
    KRScript::StartSequenceRecording();
    ASSERT_TRUE(KRScript::RecordMoveIntoBuilding(Word(walker), Point(190, 150, 0), 0));
    EXPECT_EQ(StoredEnd(), QLGeoPoint2D(210, 100)) << "the first door's second side";
    EXPECT_EQ(KRScript::mlistMotionTargets[0].mpSector, mpGrid->GetSector(1));

    EXPECT_FALSE(KRScript::RecordMoveIntoBuilding(Word(walker), Point(150.75f, 450.5f, 0), 0));
    EXPECT_TRUE(Logged("no door found in a radius of 300 points around (150, 450)"));
}

TEST_F(KRScriptRecordedMovesTest, AStaleActorIsRefusedWithoutReadingIt) {
    MotionActor* gone = Walker(100, 100, 0);
    const int32_t stale = Word(gone);
    mpEngine->marrayElements.Delete(mpEngine->marrayElements.Find(gone));
    delete gone;
    KRScript::StartSequenceRecording();
    EXPECT_FALSE(KRScript::RecordMove(stale, Point(150, 150, 0), 0));
    EXPECT_TRUE(Logged("Script Error: You tried to create a move sequence with an illegal actor"));
    EXPECT_FALSE(KRScript::RecordLeaveGameDirectionnal(stale, 4, 0));
    EXPECT_EQ(Recorded(), 0);
    EXPECT_EQ(KRScript::mlistMovingActors.Count(), 0);
}

}  // namespace
