// The seeking villain's arrivals: the missed comrade by distance, the
// woman, the seek point's look directions, the look-arounds they start,
// and the errands whose comrade or find has gone.
#include <gtest/gtest.h>

#include "VillainSeekingTestSupport.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRSeekPoint.h"

namespace {

using AI = KRArtificialIntelligence;

// Puts a villain into state 3 at a chosen substate, sends him event 4, the arrival, and checks the
// state, substate, remark and timers it leaves him with. Each test first makes the villain with
// Seeker, then fills in what that arrival looks at, such as a comrade, a counterpart or a seek
// point, and only then calls Think. The table tests make a new villain for each row. Some inputs
// are statics of AI shared by all villains, such as the forbidden remarks and the recursion depth,
// so the tests that touch them reset them by hand.
class KRArtificialMalignitySeekingArrivalsTest : public VillainSeekingTest {
protected:
    // Fixes the state at 3 and hides the base class form, which stays reachable by its qualified
    // name. Distances in the tests count from the default x of 100.
    TestVillain* Seeker(KRsubstate substate, float x = 100, float y = 100) {
        return VillainSeekingTest::Seeker(3, substate, x, y);
    }
};

// The villain stands at x 100, so 160 is exactly 60 away and still close, while 161 is too far.
// Posture 14 is a dead comrade. Close by, a dead one gives substate 83 and one in substate 2 gives
// 84, each with its remark. One in substate 128 needs nothing, and the villain returns to state 2.
TEST_F(KRArtificialMalignitySeekingArrivalsTest, AMissedComradeWithin60IsLookedAtCloselyAndFartherIsMissing) {
    struct Case {
        float x;
        uint32_t posture;
        KRsubstate comradeSubstate;
        KRaIState state;
        KRsubstate substate;
        KRremark remark;
    };
    for (const Case& c : {Case{160, 14, 0, 4, 83, KRremarkComradeKilled}, Case{161, 14, 0, 3, 9, KRremarkNone},
                          Case{160, 0, 2, 4, 84, KRremarkWakeUp}, Case{140, 0, 128, 2, 128, KRremarkNone}}) {
        // The list is static, so an entry left by one row could silence the remark the next row
        // expects.
        AI::mlistForbiddenRemarks.Destroy();
        TestVillain* v = Seeker(9);
        TestVillain* comrade = At(c.x, 100);
        comrade->mpSprite->mulPosture = c.posture;
        comrade->mulSubstate = c.comradeSubstate;
        v->mpComradeOfInterest = comrade;
        Think(v, 4);
        EXPECT_EQ(v->mulAIState, c.state) << c.x;
        EXPECT_EQ(v->mulSubstate, c.substate) << c.x;
        EXPECT_EQ(v->mulCurrentRemark, c.remark) << c.x;
        // Find gives a negative index when the comrade is not in the list; only the row at 161
        // expects him there.
        EXPECT_EQ(v->mlistMissingFriends.Find(comrade) >= 0, c.x > 160) << c.x;
        if (c.state == 4) {
            EXPECT_EQ(LookAroundTime(v), 60u);
            EXPECT_EQ(Timer(v), 30u);
            EXPECT_EQ(v->mslViewConeType, 7);
        }
    }
}

TEST_F(KRArtificialMalignitySeekingArrivalsTest, TheKilledRemarkIsNotRepeatedWhileTheFlagStays) {
    TestVillain* v = Seeker(9);
    for (int round = 0; round < 2; ++round) {
        // Emptied in both rounds, so that the silence in the second can only come from
        // mbComradeFoundKilled, which is left set on purpose.
        AI::mlistForbiddenRemarks.Destroy();
        v->mulCurrentRemark = KRremarkNone;
        // The first round left him in another substate, so he is put back to the start of the same
        // arrival before the second.
        v->mulAIState = 3;
        v->mulSubstate = 9;
        TestVillain* comrade = At(130, 100);
        comrade->mpSprite->mulPosture = 14;
        v->mpComradeOfInterest = comrade;
        Think(v, 4);
        EXPECT_EQ(v->mulSubstate, 83u);
        EXPECT_EQ(v->mbComradeFoundKilled, 1);
        EXPECT_EQ(v->mbMayCommentSearch, 0);
        EXPECT_EQ(v->mulCurrentRemark, round == 0 ? 6u : KRremarkNone) << round;
    }
}

// From x 100, a woman at 130 is exactly 30 away and he walks to her again; at 129 she is 29 away
// and the flirting starts.
TEST_F(KRArtificialMalignitySeekingArrivalsTest, AWomanAt30IsApproachedAgainAndNearerIsFlirtedWith) {
    for (float x : {130.0f, 129.0f}) {
        PlacedCharacter* woman = Character(x, 100);
        TestVillain* v = Seeker(26);
        v->mpCounterpart = woman;
        // Her last known place is kept by her index in mlistPC, and she is the last one in it.
        v->LastKnownOf(static_cast<uint8_t>(mpEngine->mlistPC.Count() - 1)) = Where(x, 100);
        Think(v, 4);
        if (x == 130.0f) {
            EXPECT_EQ(v->mulAIState, 3u);
            EXPECT_EQ(v->mposGotoTarget.mfX, 130.0f) << "he goes near her again";
        } else {
            EXPECT_EQ(v->mulAIState, 4u);
            EXPECT_EQ(v->mulSubstate, 101u);
            EXPECT_EQ(v->mulCurrentRemark, 26u);
            EXPECT_EQ(Timer(v), 30u);
        }
        // Emptied so that the woman of the first row is not still listed when the second is
        // placed.
        mpEngine->mlistPC.Destroy();
    }
}

TEST_F(KRArtificialMalignitySeekingArrivalsTest, ASeekPointLooksOnlyWhereHeDoesNotHaveHisBack) {
    struct Case {
        std::vector<uint16_t> directions;
        bool looks;
    };
    // Facing 0, directions 7, 8 and 9 lie behind him.
    for (const Case& c : {Case{{7, 8, 9}, false}, Case{{7, 6, 9}, true}, Case{{}, false}}) {
        TestVillain* v = Seeker(70);
        v->mpSprite->muwDirection = 0;
        KRSeekPoint point;
        point.mPosition = Where(300, 300);
        // In the row 7, 6, 9 only 6 survives, so one direction is left to look in. An empty list
        // ends the same way as one whose directions are all behind him.
        for (uint16_t d : c.directions) point.marrayDirections.InsertLast(d);
        v->mpCurrentSeekPoint = &point;
        Think(v, 4);
        if (c.looks) {
            EXPECT_EQ(v->mulAIState, 4u);
            EXPECT_EQ(v->mulSubstate, 78u);
            EXPECT_EQ(v->mlistSeekDirections.Count(), 1);
            EXPECT_EQ(v->mlistSeekDirections[0], 6);
            EXPECT_EQ(Timer(v), 10u);
        } else {
            // Straight on to the next point: with none left on his route,
            // the search ends and he goes back to duty.
            EXPECT_TRUE(v->mlistSeekDirections.IsEmpty());
            EXPECT_NE(v->mulSubstate, 78u) << "no look round here";
            EXPECT_EQ(v->mulAIState, 2u);
        }
        // The villain holds a bare pointer to a point that lives only for this pass of the loop,
        // so it is cleared before the point goes.
        v->mpCurrentSeekPoint = nullptr;
    }
}

TEST_F(KRArtificialMalignitySeekingArrivalsTest, DeepInNestedThinksClosingInOnlyRestartsTheTimer) {
    PlacedCharacter* enemy = Character(600, 100);
    for (int32_t depth : {10, 0}) {
        TestVillain* v = Seeker(15);
        v->mpCounterpart = enemy;
        // The depth is a static counter, set for this one call and put back to 0 at once, or later
        // thinks would start out deep as well. At 10 he only gets a timer of 10 and no walk; at 0
        // he sets off and no timer runs.
        AI::mslThinkMethodRecursionDepth = depth;
        Think(v, 4);
        AI::mslThinkMethodRecursionDepth = 0;
        if (depth == 10) {
            EXPECT_EQ(Timer(v), 10u);
            EXPECT_EQ(v->mbGotoPending, 0);
        } else {
            EXPECT_EQ(v->mbGeneralTimer, 0);
            EXPECT_FALSE(CommandsOf(v).empty()) << "he walks toward the enemy";
        }
    }
}

TEST_F(KRArtificialMalignitySeekingArrivalsTest, ArrivalsStartTheirLookArounds) {
    struct Case {
        KRsubstate from;
        KRaIState state;
        KRsubstate substate;
        uint32_t lookAround;
        uint32_t timer;
    };
    // Two of the rows, 63 and 76, stay in state 3, and 76 even keeps its substate; the others go
    // over to state 4. A 0 for the look-around or the timer is checked too: it must not have been
    // set.
    for (const Case& c : {Case{10, 4, 85, 50, 30}, Case{23, 4, 92, 50, 0}, Case{51, 4, 109, 0, 20},
                          Case{63, 3, 64, 0, 20}, Case{66, 4, 115, 0, 30}, Case{76, 3, 76, 50, 60}}) {
        TestVillain* v = Seeker(c.from);
        v->mposInterest = Where(400, 400);
        Think(v, 4);
        EXPECT_EQ(v->mulAIState, c.state) << c.from;
        EXPECT_EQ(v->mulSubstate, c.substate) << c.from;
        EXPECT_EQ(LookAroundTime(v), c.lookAround) << c.from;
        EXPECT_EQ(Timer(v), c.timer) << c.from;
    }
}

// Where the suspect was lost he looks round, also when the suspect stood
// still (no direction to face): he does not stay there for good; and the
// look-round has a step (its search) even with no count left from before.
TEST_F(KRArtificialMalignitySeekingArrivalsTest, WhereTheSuspectWasLostHeLooksRoundWithOrWithoutADirection) {
    struct Case {
        KRsubstate from;
        QLGeoVector2D direction;
        KRsubstate substate;
        uint32_t timer;
    };
    for (const Case& c : {Case{14, QLGeoVector2D(1, 0), 91, 10}, Case{14, QLGeoVector2D(0, 0), 91, 10},
                          Case{27, QLGeoVector2D(0, 1), 102, 100}, Case{27, QLGeoVector2D(0, 0), 102, 100}}) {
        TestVillain* v = Seeker(c.from);
        v->mvLostTargetDirection = c.direction;
        v->mubLookAroundCounter = 0;
        Think(v, 4);
        EXPECT_EQ(v->mubLookAroundCounter, 1) << c.from << " " << c.direction.x;
        EXPECT_EQ(v->mulAIState, 4u) << c.from << " " << c.direction.x;
        EXPECT_EQ(v->mulSubstate, c.substate) << c.from << " " << c.direction.x;
        EXPECT_EQ(Timer(v), c.timer) << c.from << " " << c.direction.x;
    }
}

TEST_F(KRArtificialMalignitySeekingArrivalsTest, AnErrandWhoseComradeFindOrGunIsGoneEndsInDuty) {
    // Seeker gives him no comrade, counterpart, find or gun, so each of these arrivals has to cope
    // with the empty pointer and fall back to state 2.
    for (KRsubstate from : {9u, 25u, 26u, 29u, 34u, 55u, 62u}) {
        TestVillain* v = Seeker(from);
        Think(v, 4);
        EXPECT_EQ(v->mulAIState, 2u) << from;
    }
}

TEST_F(KRArtificialMalignitySeekingArrivalsTest, AtABottleHeDrinksAndTheOtherDrinkersAreTold) {
    TestVillain* v = Seeker(34);
    // Both this villain and the first get the same bottle as their stimulus source, which is what
    // makes him one to be told. The bystander has no bottle and must hear nothing.
    TestVillain* other = Seeker(105, 300, 300);
    TestVillain* bystander = Seeker(14, 400, 300);
    auto* bottle = Make<KRElementObject>();
    v->mpStimulusSource = bottle;
    other->mpStimulusSource = bottle;
    Think(v, 4);
    EXPECT_EQ(v->mulSubstate, 106u);
    EXPECT_EQ(v->mubDrinkCounter, 8);
    EXPECT_EQ(CommandsOf(v), std::vector<uint32_t>{66});
    // An assertion that stops the test, because the next line reads the first entry.
    ASSERT_FALSE(other->mThought.empty());
    EXPECT_EQ(other->mThought[0], 24u);
    EXPECT_EQ(other->mulAIState, 2u) << "his bottle is taken: back to duty";
    EXPECT_TRUE(bystander->mThought.empty());
}

}  // namespace
