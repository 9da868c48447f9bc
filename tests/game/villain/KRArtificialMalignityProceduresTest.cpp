// The villain's standard procedures: return to duty with its comrades to
// seek and its ways back, the bored villain's drink and doze, Liraetoxine,
// the powder mark within reach, the house order and the predicates.
#include <gtest/gtest.h>

#include <memory>

#include "VillainTestSupport.h"
#include "game/spatial/KRSectorBuilding.h"

namespace {

// Calls the villain's standard procedures one at a time and checks the state and substate numbers,
// counters, flags and lists they leave behind. Guard gives the baseline, a villain in state 2,
// substate 128, with his post under his feet. A test that needs a distance then moves either the
// post or the sprite away. Values a procedure should overwrite are first set to something else, so
// that a call that did nothing would be noticed.
class KRArtificialMalignityProceduresTest : public VillainTest {
protected:
    // On duty at its post where it stands.
    TestVillain* Guard(float x, float y) {
        TestVillain* v = At(x, y);
        v->mulAIState = 2;
        v->mulSubstate = 128;
        // The post is copied from the starting place and does not follow the villain when a test
        // moves his sprite.
        v->mPostPosition = QLGeoPoint2D(x, y);
        v->mpPostSector = &mSector;
        return v;
    }
};

// Calls the procedure again and again on one villain. Each call takes one comrade off the missed
// list, in the order they were entered, and only the call that finds the list empty sends him to
// the post.
TEST_F(KRArtificialMalignityProceduresTest, ReturnToDutySeeksEachMissedComradeBeforeThePost) {
    TestVillain* v = Guard(100, 100);
    // Away from his post, so that he has to walk back.
    v->mPostPosition = QLGeoPoint2D(400, 400);
    TestVillain* first = At(300, 100);
    TestVillain* second = At(100, 300);
    v->mlistMissedComrades.InsertLast(first);
    v->mlistMissedComrades.InsertLast(second);

    // While he is unconscious the call must change nothing: he stays in state 2 and both comrades
    // stay on the list for later.
    v->mbUnconscious = 1;
    v->ReturnToDutyStandardProcedure();
    EXPECT_EQ(v->mulAIState, 2u);
    EXPECT_EQ(v->mlistMissedComrades.Count(), 2);
    v->mbUnconscious = 0;

    v->ReturnToDutyStandardProcedure();
    EXPECT_EQ(v->mulAIState, 3u);
    EXPECT_EQ(v->mulSubstate, 9u);
    EXPECT_EQ(v->mpComradeOfInterest, first);
    // The comrade sought keeps a count of those looking for him, which the procedure raises.
    EXPECT_EQ(first->muwSearchers, 1);
    EXPECT_EQ(v->mposInterest.mfX, 300.0f);
    EXPECT_EQ(v->muwStopDistance, 30);
    v->ReturnToDutyStandardProcedure();
    EXPECT_EQ(v->mpComradeOfInterest, second);
    // The two priorities differ so that the copy shows: on the way back to duty the task priority
    // drops from 9 to the duty value 4.
    v->muwDutyTaskPriority = 4;
    v->muwTaskPriority = 9;
    // Both flags belong to the errand just ended, and the return to duty has to clear them.
    v->mbSurroundOrdered = v->mbSearchingComrade = 1;
    v->ReturnToDutyStandardProcedure();
    EXPECT_EQ(v->mulAIState, 2u);
    EXPECT_EQ(v->mulSubstate, 123u);
    EXPECT_EQ(v->muwTaskPriority, 4);
    EXPECT_EQ(v->mbSurroundOrdered, 0);
    EXPECT_EQ(v->mbSearchingComrade, 0);
}

// A friend check still open when the villain returns to duty turns into an entry on the missing
// list. The same comrade is recorded twice here and must be listed once.
TEST_F(KRArtificialMalignityProceduresTest, ReturnToDutyRecordsAPendingFriendCheckAsMissing) {
    TestVillain* v = Guard(100, 100);
    TestVillain* comrade = At(200, 100);
    v->mpFriendCheckTarget = comrade;
    v->ReturnToDutyStandardProcedure();
    // Set again so that the second call meets the same comrade, who is on the list by now.
    v->mpFriendCheckTarget = comrade;
    v->ReturnToDutyStandardProcedure();
    EXPECT_EQ(v->mlistMissingFriends.Count(), 1);
    EXPECT_EQ(v->mpFriendCheckTarget, nullptr);
    // The report that he is found takes the comrade off the list again, leaving it empty.
    v->InformThatNoMoreMissed(comrade);
    EXPECT_TRUE(v->mlistMissingFriends.IsEmpty());
}

// The flag marks him as a mounted patroller, but the test gives him no horse. He then gets
// substate 124 with a stop distance of 10, where a guard on foot would get 123 and walk to the
// post itself.
TEST_F(KRArtificialMalignityProceduresTest, AnUnseatedMountedGuardGoesNearItsPost) {
    TestVillain* v = Guard(100, 100);
    v->mPostPosition = QLGeoPoint2D(400, 400);
    v->mulAIState = 4;
    v->mbMountedPatroller = 1;
    v->ReturnToDutyStandardProcedure();
    EXPECT_EQ(v->mulAIState, 2u);
    EXPECT_EQ(v->mulSubstate, 124u);
    EXPECT_EQ(v->mbGoNear, 1);
    EXPECT_EQ(v->muwStopDistance, 10);
}

// The distance to the post is judged before drink or sleep. The post is at x = 100, so 151 is 51
// away and sends him back, while 150 is exactly 50 away and still counts as near.
TEST_F(KRArtificialMalignityProceduresTest, ADrunkVillainFarFromHisPostIsSentBackBeforeHeDozes) {
    TestVillain* v = Guard(100, 100);
    v->mulSubstate = 128;
    v->mubBloodAlcohol = 255;
    v->mpSprite->SetPositionMap(QLGeoPoint2D(151, 100));
    EXPECT_TRUE(v->DefaultBoredStandardProcedure());
    EXPECT_EQ(v->mulSubstate, 123u);
    // Within 50 he dozes (his drink beats any draw of 0 to 255 but 255).
    v->mpSprite->SetPositionMap(QLGeoPoint2D(150, 100));
    v->mulSubstate = 128;
    // With no drinks left, drinking cannot be what he does in this call.
    v->mubDrinksLeft = 0;
    v->DefaultBoredStandardProcedure();
    // Only the walk back is excluded, because the doze depends on a random draw that may fail.
    EXPECT_NE(v->mulSubstate, 123u);
    // A sober villain with nothing to drink does nothing.
    v->mulSubstate = 128;
    // With neither alcohol nor drinks there is nothing to start, and the false result tells the
    // caller so.
    v->mubBloodAlcohol = 0;
    EXPECT_FALSE(v->DefaultBoredStandardProcedure());
    // He drinks while he has drinks and may idle.
    v->mubDrinksLeft = 2;
    EXPECT_TRUE(v->DefaultBoredStandardProcedure());
    EXPECT_EQ(v->mulSubstate, 137u);
    EXPECT_EQ(v->mubDrinksLeft, 1);
    // Taking the drink uses up the permission to idle along with one of the two drinks.
    EXPECT_EQ(v->mbMayIdle, 0);
}

// The berserk counter is started at 1 only when it is not yet running; a counter already at 40
// must not be thrown back to 1. The glance is set on both calls.
TEST_F(KRArtificialMalignityProceduresTest, LiraetoxineStartsTheBerserkOnceAndAlwaysGlances) {
    TestVillain* v = Guard(100, 100);
    v->ApplyLiraetoxine(QLGeoPoint2D(200, 100));
    EXPECT_EQ(v->mubBerserkCounter, 1);
    EXPECT_EQ(v->mbGlanceTimer, 1);
    // Cleared so that the second call has to set it again.
    v->mbGlanceTimer = 0;
    v->mubBerserkCounter = 40;
    v->ApplyLiraetoxine(QLGeoPoint2D(200, 100));
    EXPECT_EQ(v->mubBerserkCounter, 40);
    EXPECT_EQ(v->mbGlanceTimer, 1);
}

TEST_F(KRArtificialMalignityProceduresTest, APowderMarkIsOfferedOnlyFromTheVillainsSectorPastIndexThree) {
    TestVillain* v = Guard(100, 100);
    // The villain is never handed the trail. He finds it through the static pointer of
    // KRPowderMark, which is why the pointer is reset at the end.
    auto trail = std::make_unique<KRPowderMark>();
    // Marks laid right at the villain: every one qualifies by distance.
    for (int i = 0; i < 40; ++i) {
        auto* mark = new KRPowderMark::Mark;
        mark->mPoint = QLGeoPoint2D(100.0f + static_cast<float>(i), 100.0f);
        mark->mpSector = &mSector;
        // The index equals the place in the list, so the two can be used for each other below.
        mark->mwIndex = static_cast<int16_t>(i);
        trail->mlistMarks.InsertLast(mark);
    }
    // The flame mark has to lie past index 3. At exactly 3 nothing is offered, though the marks
    // are near enough.
    trail->muwFlameMark = 3;
    EXPECT_EQ(v->GetNearestReachablePowderInfo(), nullptr);
    trail->muwFlameMark = 30;
    KRPowderMark::Mark* kept = v->GetNearestReachablePowderInfo();
    ASSERT_NE(kept, nullptr);
    // From flame mark 30 the answer is mark 3, at x = 103. Marks 0 to 2 are nearer to the villain,
    // at 100 to 102, but are not offered.
    EXPECT_EQ(kept->mwIndex, 3);
    // Only the mark the flame index names loses its sector; marks 3 to 29 keep theirs, and still
    // nothing is offered.
    trail->mlistMarks[30]->mpSector = nullptr;
    EXPECT_EQ(v->GetNearestReachablePowderInfo(), nullptr);
    // An index past the marks, or no marks, offers nothing.
    trail->muwFlameMark = 40;
    EXPECT_EQ(v->GetNearestReachablePowderInfo(), nullptr);
    trail->ClearMark();
    trail->muwFlameMark = 0;
    EXPECT_EQ(v->GetNearestReachablePowderInfo(), nullptr);
    trail.reset();
    // The trail is destroyed by now; a pointer left in the static would reach into later tests.
    KRPowderMark::mpPowderMark = nullptr;
}

// Occupants are ranked by their house order, and only the one with the lowest number is available.
// The other has to wait until that one has given up his place.
TEST_F(KRArtificialMalignityProceduresTest, InAHouseOnlyTheLowestHouseOrderAnswers) {
    KRSectorBuilding house;
    TestVillain* first = Guard(100, 100);
    TestVillain* second = Guard(110, 100);
    for (TestVillain* v : {first, second}) {
        v->mpBuilding = &house;
        house.mlistOccupants.InsertLast(v);
    }
    first->muwHouseOrder = 1;
    second->muwHouseOrder = 2;
    EXPECT_TRUE(first->IsInBuildingAndAvailable());
    EXPECT_FALSE(second->IsInBuildingAndAvailable());
    // Passing the door with true leaves the ranking as it was; with false the villain's order goes
    // to 0 and the next occupant answers.
    first->PassHouseDoor(true);
    EXPECT_FALSE(second->IsInBuildingAndAvailable());
    first->PassHouseDoor(false);
    EXPECT_EQ(first->muwHouseOrder, 0);
    EXPECT_TRUE(second->IsInBuildingAndAvailable());
    // Without a building he is not available, whatever his order says.
    second->mpBuilding = nullptr;
    EXPECT_FALSE(second->IsInBuildingAndAvailable());
}

// Runs one villain through a table of states. Each case sets state, substate, suspicion and
// posture anew, so no case depends on the one before it.
TEST_F(KRArtificialMalignityProceduresTest, ThePredicatesFollowStateSubstateAndSuspicion) {
    TestVillain* v = Guard(100, 100);
    struct Case {
        KRaIState state;
        KRsubstate substate;
        uint16_t suspicion;
        uint32_t posture;
        bool love, pink, fight, help;
    };
    // Suspicion alone turns love on in 3/70 and 4/91, as the paired rows show. Pink mode holds
    // only in 4/99 and 4/100. The last row repeats the first with posture 14: love stays, but
    // fighting and helping are lost.
    for (const Case& c : {
             Case{2, 128, 0, 0, true, false, true, true},   Case{1, 6, 0, 0, true, false, true, true},
             Case{3, 15, 0, 0, true, false, true, false},   Case{3, 70, 0, 0, false, false, true, false},
             Case{3, 70, 5, 0, true, false, true, false},   Case{3, 16, 0, 0, false, false, true, false},
             Case{4, 99, 0, 0, true, true, true, false},    Case{4, 91, 0, 0, false, false, true, false},
             Case{4, 91, 1, 0, true, false, true, false},   Case{4, 100, 0, 0, true, true, true, false},
             Case{6, 0, 0, 0, false, false, false, true},   Case{10, 175, 0, 0, false, false, false, false},
             Case{10, 151, 0, 0, false, false, true, false}, Case{12, 0, 0, 0, true, false, false, false},
             Case{2, 128, 0, 14, true, false, false, false},
         }) {
        v->mulAIState = c.state;
        v->mulSubstate = c.substate;
        v->muwSuspectLevels[KRArtificialIntelligence::kSuspicionRamp] = c.suspicion;
        v->mpSprite->mulPosture = c.posture;
        const std::string at = std::to_string(c.state) + "/" + std::to_string(c.substate);
        EXPECT_EQ(v->CanFallInLove(), c.love) << at;
        EXPECT_EQ(v->MustStayInPinkMode(), c.pink) << at;
        EXPECT_EQ(v->IsAbleToFight(), c.fight) << at;
        EXPECT_EQ(v->IsAbleToHelp(), c.help) << at;
    }
    // The last case left posture 14 behind; the sprite goes into teardown with 0.
    v->mpSprite->mulPosture = 0;
}

}  // namespace
