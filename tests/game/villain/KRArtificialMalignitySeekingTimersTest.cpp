// The seeking villain's timer steps: the search for a missed comrade, the
// monkey chase by IQ, the card trail decision, the woman's onlookers and
// the walk along a squad's trail.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VillainSeekingTestSupport.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRPowderMark.h"
#include "game/spatial/KRWaypoint.h"

namespace {

using AI = KRArtificialIntelligence;

// Runs out the timer of a villain in a given substate with Expire and checks the step he takes
// next: a walk, a search, a look-around or the return to duty. Where a step starts a walk, Think
// with event 4 then plays the arrival, so that a test can follow a chain of steps. Searches he
// starts are read back from mSearches with their centre, radius, flags and direction. The card
// heap, the snake, the powder trail and the view radius are statics shared by all villains, so
// they are emptied or put back after use.
class KRArtificialMalignitySeekingTimersTest : public VillainSeekingTest {
protected:
    // The card heap is static and would carry its cards into the next test, so it is emptied
    // before the base class clears its own part.
    void TearDown() override {
        AI::mlistCardsHeap.Destroy();
        VillainSeekingTest::TearDown();
    }
    // Place and sector are set before ComputePositionAll works out the rest. The card is neither
    // on the heap nor seen by anyone yet; the caller decides that.
    KRElementObject* Card(float x, float y, float value) {
        auto* card = Make<KRElementObject>();
        card->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        card->mpSprite->mpSector = &mSector;
        card->mpSprite->ComputePositionAll();
        card->mfTrailValue = value;
        return card;
    }
};

TEST_F(KRArtificialMalignitySeekingTimersTest, AComradeSearchedThreeTimesIsSearchedOnceMoreThenAroundHim) {
    SearchingVillain* v = Seeker(3, 11);
    // He stands at x 500 while the place of interest is at 480, so the expected coordinate tells
    // which of the two a step used.
    TestVillain* comrade = Seeker(2, 128, 500, 300);
    comrade->muwSearchers = 3;
    v->mpComradeOfInterest = comrade;
    v->mposInterest = Where(480, 300);
    Expire(v);
    // The count of 3 still allows one more walk, to the place of interest, and becomes 4.
    EXPECT_EQ(comrade->muwSearchers, 4);
    EXPECT_EQ(v->mulSubstate, 9u);
    EXPECT_EQ(v->mposGotoTarget.mfX, 480.0f);
    EXPECT_TRUE(v->mSearches.empty());
    // Back to the same step, now with the count at 4: he searches around the comrade himself and
    // the count no longer rises.
    v->mulSubstate = 11;
    Expire(v);
    ASSERT_EQ(v->mSearches.size(), 1u);
    EXPECT_EQ(v->mSearches[0].centre.mfX, 500.0f);
    EXPECT_EQ(v->mSearches[0].radius, 300);
    EXPECT_EQ(v->mSearches[0].flags, 24);
    EXPECT_EQ(v->mSearches[0].direction, 666);
    EXPECT_EQ(comrade->muwSearchers, 4);
}

// The limit lies between 74 and 75: from 75 he returns to duty, below it he goes on to substate
// 72.
TEST_F(KRArtificialMalignitySeekingTimersTest, IQ75GivesTheMonkeyUpAnd74ChasesIt) {
    Walls({});
    for (uint8_t iq : {75, 74}) {
        SearchingVillain* v = Seeker(3, 71);
        Monkey(400, 300);
        v->mubIQ = iq;
        v->mposMonkey = Where(400, 300);
        Expire(v);
        if (iq == 75) {
            EXPECT_EQ(v->mulAIState, 2u);
        } else {
            EXPECT_EQ(v->mulAIState, 3u);
            EXPECT_EQ(v->mulSubstate, 72u);
            EXPECT_EQ(Timer(v), 10u);
            EXPECT_NEAR(v->mposGotoTarget.mfX, 400.0f, 1.0f) << "he goes where the monkey was seen";
        }
    }
}

// The first two rows set the limit of the hobby at 50 against 51, both sober. The last two do the
// same for alcohol: 51 keeps him from following, 50 does not.
TEST_F(KRArtificialMalignitySeekingTimersTest, Hobby3Of50NeverFollowsCardsAnd51DoesWhenSober) {
    struct Case {
        uint8_t hobby;
        uint8_t alcohol;
        bool follows;
    };
    for (const Case& c : {Case{50, 0, false}, Case{51, 0, true}, Case{51, 51, false}, Case{100, 50, true}}) {
        // The hobby is read from the fixture's profile, not from the villain, so each row has to
        // set it anew.
        mProfile.maubHobbies[3] = c.hobby;
        SearchingVillain* v = Seeker(3, 28);
        v->mubBloodAlcohol = c.alcohol;
        KRElementObject* card = Card(300, 200, 10);
        v->mpStimulusSource = card;
        v->InsertSeenCard(card);
        Expire(v);
        EXPECT_EQ(v->mulAIState, c.follows ? 3u : 2u) << int(c.hobby) << " " << int(c.alcohol);
        if (c.follows) {
            EXPECT_EQ(v->mulSubstate, 29u);
            // How many cards he follows is not fixed, so only the range from 1 to 6 is checked.
            EXPECT_GE(v->mubCardsToFollow, 1);
            EXPECT_LE(v->mubCardsToFollow, 6);
            EXPECT_EQ(v->mposGotoTarget.mfX, 300.0f);
        } else {
            EXPECT_TRUE(v->mlistSeenCards.IsEmpty()) << "the cards to follow are forgotten";
        }
    }
}

TEST_F(KRArtificialMalignitySeekingTimersTest, TheCardTrailRunsTowardWhereMoreCardsLie) {
    mProfile.maubHobbies[3] = 80;
    struct Case {
        std::vector<float> others;
        uint8_t direction;
    };
    // His card is worth 10. With 0, 20 and 30 about, two are higher and one lower, so the
    // direction is 1. With 0, 5 and 30 two are lower, so it is 0. With 5 and 30 it is a tie, which
    // gives 1. The second row also shows that the heap counts: without the 0 lying there it would
    // be a tie too.
    for (const Case& c : {Case{{0, 20, 30}, 1}, Case{{0, 5, 30}, 0}, Case{{5, 30}, 1}}) {
        SearchingVillain* v = Seeker(3, 28);
        KRElementObject* card = Card(300, 200, 10);
        v->mpStimulusSource = card;
        for (size_t i = 0; i < c.others.size(); ++i) {
            KRElementObject* other = Card(320 + 20 * static_cast<float>(i), 200, c.others[i]);
            // The first lies on the heap, the others were seen.
            if (i == 0) AI::PutCardOnHeap(other);
            else v->InsertSeenCard(other);
        }
        Expire(v);
        EXPECT_EQ(v->mbTrailDirection, c.direction) << c.others.size();
        // The heap outlasts the row, and its card would shift the count in the next one.
        AI::mlistCardsHeap.Destroy();
    }
}

TEST_F(KRArtificialMalignitySeekingTimersTest, TheOnlookersOfTheWomanStartWithTheVillain) {
    PlacedCharacter* woman = Character(600, 600);
    SearchingVillain* v = Seeker(3, 26);
    SearchingVillain* comrade = Seeker(2, 128, 120, 100);
    v->mpCounterpart = woman;
    v->mView.muwMaxRadius = 300;
    // The static radius is saved here and put back at the end. The checks in between do not stop
    // the test on failure, so the restore is still reached.
    const uint16_t radius = AI::muwStandardViewPolygonRadius;
    AI::muwStandardViewPolygonRadius = 300;
    // Copies the list afresh at each call, so the comparison covers both who is in it and the
    // order, the villain himself first.
    auto us = [v] { return std::vector<KRElement*>(v->mlistUs.begin(), v->mlistUs.end()); };
    Expire(v);
    EXPECT_EQ(us(), (std::vector<KRElement*>{v, comrade})) << "the comrade beside him watches too";
    // Shot dead since, he is gone from the next gathering.
    comrade->mpSprite->mulPosture = 14;
    // The second expiry must gather the onlookers from scratch; adding to the old list would keep
    // the dead comrade in it.
    Expire(v);
    EXPECT_EQ(us(), std::vector<KRElement*>{v});
    EXPECT_EQ(Timer(v), 20u);
    AI::muwStandardViewPolygonRadius = radius;
}

TEST_F(KRArtificialMalignitySeekingTimersTest, TheSquadWalksItsTrailAndLooksAroundAtItsEnd) {
    SearchingVillain* v = Seeker(3, 48);
    v->mposInterest = Where(700, 700);
    // A trail of a single point, so the first arrival is already its end.
    v->mlistTrail.InsertLast(new KRposition(Where(300, 100)));
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 44u);
    EXPECT_EQ(v->muwTaskPriority, 6);
    EXPECT_TRUE(v->mlistTrail.IsEmpty());
    // The wait at the end of the trail is taken from this field and comes back as the timer of
    // substate 47.
    v->muwTrailWait = 25;
    Think(v, 4);
    EXPECT_EQ(v->mulSubstate, 47u) << "the trail is walked";
    EXPECT_EQ(Timer(v), 25u);
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 49u);
    EXPECT_EQ(v->mposGotoTarget.mfX, 700.0f);
    // Set before the arrival, because the search there takes its direction from it.
    v->mvLostTargetDirection = QLGeoVector2D(1.0f, 0.0f);
    Think(v, 4);
    ASSERT_EQ(v->mSearches.size(), 1u);
    EXPECT_EQ(v->mSearches[0].radius, 300);
    // The direction is handed on as a sector number; the expected one is worked out by the same
    // call with the same threshold.
    EXPECT_EQ(v->mSearches[0].direction, QLGeoVector2D(1.0f, 0.0f).GetSector0to15(0.57357645f));
}

TEST_F(KRArtificialMalignitySeekingTimersTest, AStepWhoseComradeTargetOrFindIsGoneEndsInDuty) {
    // Seeker leaves each of these without the comrade, target or find the step needs, and he must
    // end in state 2 instead of using an empty pointer.
    for (KRsubstate from : {11u, 15u, 22u, 24u, 35u, 39u, 58u, 62u, 75u}) {
        SearchingVillain* v = Seeker(3, from);
        Expire(v);
        EXPECT_EQ(v->mulAIState, 2u) << from;
    }
}

// The timer rows of a search, each from where a procedure leaves him: the
// walk he starts (its goal, flags and stop distance) and the state he
// takes, or the look-around, the wait and the return to duty.
TEST_F(KRArtificialMalignitySeekingTimersTest, EachTimerStepStartsItsWalkOrLookByItsRow) {
    // Three marks at x 300, 320 and 340, with the flame at index 1, which is why the row for 76
    // expects a goal of 320.
    KRPowderMark trail;
    for (int i = 0; i < 3; ++i) {
        auto* mark = new KRPowderMark::Mark;
        mark->mPoint = QLGeoPoint2D(300.0f + 20.0f * static_cast<float>(i), 250.0f);
        mark->mpSector = &mSector;
        trail.mlistMarks.InsertLast(mark);
    }
    trail.muwFlameMark = 1;
    KRPowderMark::mpPowderMark = &trail;
    TestMonkey* snake = Monkey(420, 300);
    // The snake is played by a monkey actor, so it is taken out of the monkey's place; rows that
    // need it set mpTheSnake themselves.
    AI::mpTheMonkey = nullptr;
    struct Case {
        const char* label;
        KRsubstate substate;
        std::function<void(SearchingVillain*)> arrange;
        KRaIState state;
        KRsubstate next;
        // With 0 the goal, flags and stop distance are all left unchecked.
        float goalX;         // 0: no walk
        uint16_t flags;
        uint16_t stop;       // 0xFFFF: any
        // With 0 the timer is not checked, so such a row says nothing about it.
        uint32_t timer;
    };
    const std::vector<Case> cases = {
        {"19 heard in the open: to the place", 19, [](SearchingVillain* v) { v->mbHearFlag = 1; }, 3, 16, 400, 513, 0, 0},
        {"19 else near it", 19, [](SearchingVillain*) {}, 3, 16, 400, 513 | 0x400, 0xFFFF, 0},
        {"20", 20, [](SearchingVillain*) {}, 3, 17, 400, 0x400, 10, 0},
        {"21 with a timer", 21, [](SearchingVillain*) {}, 3, 18, 400, 0, 0, 200},
        {"31 a watch worth fetching", 31, [this](SearchingVillain* v) { mProfile.maubHobbies[2] = 51; v->mbShown = 1; },
         3, 32, 400, 0x400, 15, 0},
        {"31 a watch left", 31, [this](SearchingVillain* v) { mProfile.maubHobbies[2] = 50; v->mbShown = 1; },
         4, 79, 0, 0, 0, 60},
        {"53 the snake far off", 53, [&](SearchingVillain*) { AI::mpTheSnake = snake; }, 3, 54, 400, 0x401, 60, 0},
        {"53 the snake dead", 53,
         [&](SearchingVillain*) {
             // Only the posture differs from the row before: with the snake dead there is nothing
             // to walk to and he returns to duty.
             AI::mpTheSnake = snake;
             snake->mpSprite->mulPosture = 14;
         },
         2, 0, 0, 0, 0, 0},
        {"59 hidden, the question taken, no rally point", 59,
         [](SearchingVillain* v) {
             v->mbShown = 0;
             v->mulHintQuestion = 13;
         },
         3, 14, 400, 0xFFFF, 0, 0},
        {"60 hidden, the question taken", 60,
         [](SearchingVillain* v) {
             v->mbShown = 0;
             v->mulHintQuestion = 13;
         },
         3, 65, 400, 0, 0, 0},
        {"59 outdoors: he calls the others", 59,
         [](SearchingVillain* v) {
             // The same substate as the hidden row above, but shown, with a hobby of 80: he takes
             // 61 with a timer of 50.
             v->mbShown = 1;
             v->mubHobby = 80;
         },
         3, 61, 0, 0, 0, 50},
        {"75 to the trail's object", 75, [this](SearchingVillain* v) { v->mpStimulusSource = Card(250, 200, 0); }, 3, 76,
         250, 0x400, 30, 0},
        {"76 to the burning mark", 76, [](SearchingVillain*) {}, 3, 77, 320, 0x401, 10, 0},
    };
    for (const Case& c : cases) {
        SearchingVillain* v = Seeker(3, c.substate);
        v->mposInterest = Where(400, 300);
        // The snake is shared by all rows and one of them kills it, so it is revived and unset
        // before arrange, which may set it again.
        snake->mpSprite->mulPosture = 0;
        AI::mpTheSnake = nullptr;
        c.arrange(v);
        // Cleared after arrange, so that a goal left from before cannot pass for one set by this
        // step.
        v->mposGotoTarget = KRposition{};
        Expire(v);
        EXPECT_EQ(v->mulAIState, c.state) << c.label;
        // Back on duty the substate is not this step's choice, so it is not compared.
        if (c.state != 2) { EXPECT_EQ(v->mulSubstate, c.next) << c.label; }
        if (c.goalX != 0) {
            EXPECT_NEAR(v->mposGotoTarget.mfX, c.goalX, 0.5f) << c.label;
            if (c.flags != 0xFFFF) { EXPECT_EQ(v->muwGotoFlags, c.flags) << c.label; }
            // The stop distance counts only with flag 0x400. Flags of 0xFFFF contain that bit as
            // well, so the hidden row for 59 leaves the flags open but still demands a stop
            // distance of 0.
            if (c.stop != 0xFFFF && (c.flags & 0x400) != 0) { EXPECT_EQ(v->muwStopDistance, c.stop) << c.label; }
            // Here the distance is not fixed, but it may not exceed 100.
            if (c.stop == 0xFFFF) { EXPECT_LE(v->muwStopDistance, 100) << c.label; }
        }
        if (c.substate >= 19 && c.substate <= 21) { EXPECT_EQ(v->mbRunningSearch, 1) << c.label; }
        if (c.timer != 0) { EXPECT_EQ(Timer(v), c.timer) << c.label; }
        if (c.substate == 76) { EXPECT_EQ(v->mpPowderInfo, trail.mlistMarks[1]); }
        // The label is a plain character pointer; making one side a string compares the text and
        // not the addresses.
        if (c.label == std::string("31 a watch left")) { EXPECT_EQ(v->mubLookAroundCounter, 2); }
    }
    AI::mpTheSnake = nullptr;
    // The trail is local to this test, so the static pointer to it must not outlive it.
    KRPowderMark::mpPowderMark = nullptr;
}

// Called indoors by a comrade (62) while walking his round, he steps just
// past the waypoint he was walking to, on along his round; there he takes
// the caller's hint over and decides (59). Off a round he goes back to duty.
TEST_F(KRArtificialMalignitySeekingTimersTest, CalledIndoorsOnHisRoundHeStepsPastHisWaypointAndTakesTheHint) {
    SearchingVillain* v = Seeker(2, 122, 250, 100);
    PathAt(v, {100, 300}, mWaypoints);
    // Moves him on to the second waypoint, index 1 at x 300, so that he stands at 250 between the
    // two.
    ++v->mPatrolPath;
    ASSERT_EQ(v->mPatrolPath.mubCurrentWaypoint, 1);
    TestVillain* caller = Seeker(4, 79, 500, 100);
    caller->mposHint = Where(600, 400);
    // The sector is shared by the whole fixture, so it is a building only while the call is
    // handled.
    mSector.mulType |= KRsectorTypeBuilding;
    Think(v, 43, caller);
    mSector.mulType &= ~KRsectorTypeBuilding;
    ASSERT_EQ(v->mulSubstate, 62u);
    Expire(v);
    EXPECT_EQ(v->mulAIState, 3u);
    EXPECT_EQ(v->mulSubstate, 62u);
    // The round runs from x 100 to 300, so one unit further along it is 301, with y unchanged.
    EXPECT_NEAR(v->mposGotoTarget.mfX, 301.0f, 0.01f) << "one unit past it";
    EXPECT_NEAR(v->mposGotoTarget.mfY, 100.0f, 0.01f);
    EXPECT_EQ(v->muwGotoFlags, 0);
    // He is still in 62 while he walks; only this arrival moves him on to 59, with a timer of 1
    // for the decision.
    Think(v, 4);
    EXPECT_EQ(v->mulSubstate, 59u);
    EXPECT_EQ(v->mposInterest.mfX, 600.0f) << "the caller's hint";
    EXPECT_EQ(Timer(v), 1u);
}

}  // namespace
