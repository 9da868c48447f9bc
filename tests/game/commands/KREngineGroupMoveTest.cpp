// The group move on test characters in an open grid: a tight group keeps
// its arrangement, a scattered one takes the circle's places (the farther
// one winning a contested place), a lying leader makes the walk a crawl,
// door sectors get no ground mark, a move with no way says remark 5, and
// a recorded move becomes the character's quick action with its marker.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "level/SquadEngineTest.h"
#include "spatial/GridTestSupport.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRPellam.h"
#include "game/level/KREngine.h"
#include "game/characters/KRTobin.h"
#include "game/level/KRManagerFactory.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/sprite/KRSprite.h"

namespace {

// Swaps in a grid of its own for the engine and then drives PerformGroupMove on characters placed
// by hand. The results are not returned by the engine: Moves digs the launched move elements out
// of the sequence manager, and Forget draws the line between one round of a test and the next.
class KREngineGroupMoveTest : public SquadEngineTest {
protected:
    void SetUp() override {
        SquadEngineTest::SetUp();
        GridTest::Prepare(mGrid, 16, 16, 1);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a grid
        // that did not finalize. The engine gets its pointer only after this.
        ASSERT_TRUE(mGrid.Finalize());
        mpEngine->mpFastFindGrid = &mGrid;
    }
    // Every character added gets a body of 16 by 6.
    void Prepare(KRElement& character) override {
        KRSprite& sprite = *character.mpSprite;
        // The corners lie evenly around zero, and both boxes are the same, so the body has one
        // size whichever of the two is read.
        sprite.mMoveBox = QLGeoBoundingBox2D(-8.0f, -3.0f, 8.0f, 3.0f);
        sprite.mAlternateMoveBox = sprite.mMoveBox;
    }
    void Place(KRElementActorPC* character, float x, float y) {
        character->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
    }
    // The move element launched for each character since the last Forget.
    std::map<KRElement*, const KRSequenceElement*> Moves() const {
        // Keyed by subject, so a later move of the same character replaces the earlier one, and
        // the size of the map counts characters rather than elements. The element pointers still
        // belong to the manager's sequences.
        std::map<KRElement*, const KRSequenceElement*> out;
        const auto& sequences = mpEngine->mpSequenceManager->mlstSequences;
        for (int i = mSeen; i < sequences.Count(); ++i)
            for (KRSequenceElement* element : sequences[i]->mlstElements)
                if (element->meCommand == KRcommandMove) out[element->mpSubject] = element;
        return out;
    }
    // Nothing is removed from the manager. The count is remembered as an index, so this works only
    // while sequences are appended and none before mSeen is taken out.
    void Forget() { mSeen = mpEngine->mpSequenceManager->mlstSequences.Count(); }

    KRFastFindGrid mGrid;
    int mSeen = 0;
};

TEST_F(KREngineGroupMoveTest, ATightGroupKeepsItsArrangement) {
    Place(mpBrannock, 100, 100);
    Place(mpPellam, 140, 100);
    Place(mpLirae, 120, 150);
    // One bit for each character: 1 is Brannock, 2 Pellam and 64 Lirae.
    mpEngine->StateSelectActor(1 | 2 | 64);
    KRrawInput input;
    // The centroid (120, 116.67) is sent 500 units to the right.
    EXPECT_EQ(mpEngine->PerformGroupMove(input, QLGeoPoint2D(620.0f, 116.666667f), 3), 1);
    const auto moves = Moves();
    ASSERT_EQ(moves.size(), 3u);
    // The centroid is ((100 + 140 + 120) / 3, (100 + 100 + 150) / 3) = (120, 116.67), so the shift
    // to the target is (500, 0). Everyone is moved by that same shift: x goes from 100 to 600,
    // from 140 to 640 and from 120 to 620, while y stays.
    const std::pair<KRElementActorPC*, QLGeoPoint2D> expected[] = {
        {mpBrannock, {600, 100}}, {mpPellam, {640, 100}}, {mpLirae, {620, 150}}};
    for (const auto& [character, place] : expected) {
        const KRSequenceElement* move = moves.at(character);
        EXPECT_NEAR(move->mPoint.x, place.x, 0.01f);
        EXPECT_NEAR(move->mPoint.y, place.y, 0.01f);
        EXPECT_EQ(move->meAnimation, 3u);
        EXPECT_EQ(move->mpSequence->mlstElements[move->mpSequence->mlstElements.Count() - 1]->meCommand, 88)
            << "the walk ends with command 88";
    }
    // Comparing the whole vector also fails if Brannock speaks a second time for the same order.
    EXPECT_EQ(mpBrannock->mLines, std::vector<uint16_t>{1});
    EXPECT_EQ(mpEngine->mGroundMark.mlistMarks.Count(), 3);
}

TEST_F(KREngineGroupMoveTest, TwoCharactersApartTakeTheCirclesPlaces) {
    struct Case {
        const char* name;
        QLGeoPoint2D brannock, pellam;
        float brannockY, pellamY;  // the places taken, below and above the point
    };
    // The places are (400, 277) and (400, 323). In the second case both stand nearer to 277:
    // Brannock is about 348 away from it and Pellam about 318, so Brannock gets it and Pellam is
    // left with 323. The third case swaps the two starts, and with them the places.
    const Case cases[] = {
        {"each takes the nearest", {400, 100}, {400, 500}, 277, 323},
        {"contested: the farther one wins", {100, 100}, {100, 170}, 277, 323},
        {"contested, other way round", {100, 170}, {100, 100}, 323, 277},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        // Selecting by bits adds to what is already selected, so each case first empties the
        // selection left by the one before.
        mpEngine->StateSelectActor(0);
        Place(mpBrannock, c.brannock.x, c.brannock.y);
        Place(mpPellam, c.pellam.x, c.pellam.y);
        mpEngine->StateSelectActor(1 | 2);
        KRrawInput input;
        mpEngine->PerformGroupMove(input, QLGeoPoint2D(400, 300), 5);
        const auto moves = Moves();
        ASSERT_EQ(moves.size(), 2u);
        EXPECT_NEAR(moves.at(mpBrannock)->mPoint.x, 400.0f, 0.01f);
        EXPECT_NEAR(moves.at(mpBrannock)->mPoint.y, c.brannockY, 0.01f);
        EXPECT_NEAR(moves.at(mpPellam)->mPoint.x, 400.0f, 0.01f);
        EXPECT_NEAR(moves.at(mpPellam)->mPoint.y, c.pellamY, 0.01f);
        EXPECT_EQ(moves.at(mpPellam)->meAnimation, 5u);
    }
}

TEST_F(KREngineGroupMoveTest, AWalkCrawlsFromTheFirstLyingCharacterOn) {
    struct Case {
        uint16_t firstBits, secondBits;
        uint32_t firstAnimation, secondAnimation;
    };
    // Pellam lies; Brannock stands beside him.
    for (const Case& c : {Case{2, 1, 9, 9}, Case{1, 2, 3, 9}}) {
        Forget();
        mpEngine->StateSelectActor(0);
        Place(mpBrannock, 100, 100);
        Place(mpPellam, 130, 100);
        mpPellam->mpSprite->mulPosture = 2;
        // Two calls instead of one with both bits, because the order of selection is what is
        // tested. With Pellam first both get animation 9; with Brannock first he keeps the walk's
        // 3 and only Pellam, who comes after him, gets 9.
        mpEngine->StateSelectActor(c.firstBits);
        mpEngine->StateSelectActor(c.secondBits);
        KRrawInput input;
        mpEngine->PerformGroupMove(input, QLGeoPoint2D(400, 300), 3);
        const auto moves = Moves();
        ASSERT_EQ(moves.size(), 2u);
        // The two pointers have different class types, so one side of each choice is cast to the
        // common base to give the expression a type.
        KRElement* first = c.firstBits == 1 ? static_cast<KRElement*>(mpBrannock) : mpPellam;
        KRElement* second = c.firstBits == 1 ? static_cast<KRElement*>(mpPellam) : mpBrannock;
        EXPECT_EQ(moves.at(first)->meAnimation, c.firstAnimation) << c.firstBits;
        EXPECT_EQ(moves.at(second)->meAnimation, c.secondAnimation) << c.firstBits;
    }
}

TEST_F(KREngineGroupMoveTest, TobinLayingHisTrailWalksWithThePowderWalkWhateverTheGait) {
    auto* tobin = Add(new Character<KRTobin>);
    mpEngine->mpTobin = tobin;
    for (const uint8_t laying : {0, 1}) {
        for (const KRanimation gait : {3u, 5u}) {
            Forget();
            mpEngine->StateSelectActor(0);
            Place(tobin, 100, 100);
            tobin->mubLayingPowder = laying;
            // Tobin is put into the list directly, without a selection bit. The deselection at the
            // top of the round matters here, as otherwise he would be inserted again on each pass.
            mpEngine->mlistSelection.InsertLast(tobin);
            KRrawInput input;
            mpEngine->PerformGroupMove(input, QLGeoPoint2D(400, 300), gait);
            const auto moves = Moves();
            ASSERT_EQ(moves.size(), 1u);
            // Gaits 3 and 5 both come out as 64 while he lays powder, and unchanged when he does
            // not.
            EXPECT_EQ(moves.at(tobin)->meAnimation, laying ? 64u : gait) << gait;
        }
    }
}

TEST_F(KREngineGroupMoveTest, ADoorSectorGetsNoGroundMark) {
    auto* room = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 1000, 1000);
    auto* doorway = GridTest::Rect<KRSectorDoor>(KRsectorTypeDoorArea, 500, 200, 560, 260);
    // A grid of its own, finalized with both.
    KRFastFindGrid grid;
    // Sectors have to be in the grid before it is finalized, and SetUp has already finalized
    // mGrid, hence a second grid for this test.
    GridTest::Prepare(grid, 16, 16, 1);
    ASSERT_TRUE(grid.AddSector(room, 0, true));
    ASSERT_TRUE(grid.AddSector(doorway, 0, true));
    ASSERT_TRUE(grid.Finalize());
    mpEngine->mpFastFindGrid = &grid;
    // With the view at the map's corner and a zoom of 1, a cursor position equals the map point
    // under it, so the click points can be read as map coordinates.
    mpEngine->mpointView = QLGeoPoint2D(0, 0);
    mpEngine->mfZoom = 1.0f;
    // A click of the frame's input over the room, then over the doorway.
    for (const auto& [sector, at, marks] : {std::tuple<KRSector*, QLGeoPoint2D, int>{room, {400, 300}, 2},
                                            std::tuple<KRSector*, QLGeoPoint2D, int>{doorway, {530, 230}, 0}}) {
        // Marks stay in the list from round to round, so they are cleared to make the count belong
        // to this click alone.
        mpEngine->mGroundMark.mlistMarks.Destroy();
        Forget();
        mpEngine->StateSelectActor(0);
        Place(mpBrannock, 100, 100);
        Place(mpPellam, 130, 100);
        // Both characters start in the clicked sector itself, so the move has no other sector to
        // cross and the two rounds differ only in the kind of sector.
        mpBrannock->mpSprite->mpSector = sector;
        mpPellam->mpSprite->mpSector = sector;
        mpEngine->StateSelectActor(1 | 2);
        KRrawInput input;
        input.mCursor = at;
        input.muwClicks = KRrawInput::kClickLeft;
        mpEngine->PerformEvaluateInput(input);
        EXPECT_EQ(mpEngine->mwFocusedSector, sector->mswNumber);
        // The moves are launched in both rounds. Without this check, zero marks on the doorway
        // could also mean that the click did nothing.
        EXPECT_EQ(Moves().size(), 2u);
        EXPECT_EQ(mpEngine->mGroundMark.mlistMarks.Count(), marks) << sector->mulType;
    }
    // The local grid is destroyed when the body ends, so the engine is pointed back at the
    // fixture's grid, which lives on through the teardown.
    mpEngine->mpFastFindGrid = &mGrid;
}

TEST_F(KREngineGroupMoveTest, AMoveWithNoWayLeavesTheCharacterStandingWithRemark5) {
    auto* here = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 300, 300);
    auto* there = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 400, 0, 700, 300);
    // The areas end at x = 300 and begin at x = 400, and no door is added to join them, so a way
    // from one to the other cannot be found.
    mGrid.AddSector(here);
    mGrid.AddSector(there);
    Place(mpPellam, 100, 100);
    mpPellam->mpSprite->mpSector = here;
    mpEngine->StateSelectActor(2);
    KRrawInput input;
    const KRSprite& sprite = *mpPellam->mpSprite;
    // PerformMove is called directly, with the start and goal sectors passed in, so the outcome
    // does not depend on how a group move finds them.
    EXPECT_FALSE(mpEngine->PerformMove(input, mpPellam, 3, sprite.mPositionMap, here, 0, QLGeoPoint2D(500, 100),
                                       there, 0))
        << "no door leads there";
    EXPECT_TRUE(mpEngine->mpSequenceManager->mlstSequences.IsEmpty());
    EXPECT_EQ(mpPellam->mLines, std::vector<uint16_t>{5});
}

TEST_F(KREngineGroupMoveTest, ARecordedMoveBecomesTheQuickActionWithItsMarker) {
    Place(mpPellam, 100, 100);
    mpEngine->StateSelectActor(2);
    KRrawInput input;
    input.mubRecording = 1;
    mpEngine->PerformGroupMove(input, QLGeoPoint2D(300, 200), 5);
    // The move uses up the recording flag, so a following order would be carried out and not
    // stored.
    EXPECT_EQ(input.mubRecording, 0);
    EXPECT_TRUE(mpEngine->mpSequenceManager->mlstSequences.IsEmpty()) << "nobody moves";
    ASSERT_NE(mpPellam->mpQuickActionSequence, nullptr);
    // The stored action begins with a seek instead of a move, and its point is the clicked one
    // exactly. The closing command 88 is kept apart in the post-seek sequence.
    const KRSequenceElement* seek = mpPellam->mpQuickActionSequence->mlstElements[0];
    EXPECT_EQ(seek->meCommand, KRcommandSeek);
    EXPECT_EQ(seek->mPoint, QLGeoPoint2D(300, 200));
    EXPECT_EQ(seek->meAnimation, 5u);
    ASSERT_NE(mpPellam->mpPostQuickSeekSequence, nullptr);
    EXPECT_EQ(mpPellam->mpPostQuickSeekSequence->mlstElements[0]->meCommand, 88);
    ASSERT_GE(mpEngine->mTitbits.mlistTitbits.Count(), 1) << "a run adds a twin marker after it";
    // Only the first marker is looked at, since a run may put another behind it.
    const KRtitbitInfo& marker = mpEngine->mTitbits.mlistTitbits[0];
    EXPECT_EQ(marker.mulKind, KRtitbitQuickAction);
    EXPECT_EQ(marker.muwValue, 24) << "a run";
    EXPECT_EQ(marker.mpCharacter, mpPellam);
    EXPECT_TRUE(mpPellam->mLines.empty());
}

}  // namespace
