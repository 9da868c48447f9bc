// The villain's area search: a missed comrade first, the hasty search, the
// effort by points, riders and helpers, the route by cheapest insertion,
// the walk to the next point and its end, and the search for a comrade
// along his path or at his post.
#include <gtest/gtest.h>

#include <vector>

#include "VillainDutyTestSupport.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/spatial/KRSeekPoint.h"

namespace {

using AI = KRArtificialIntelligence;

// Sends villains to search an area and checks the route they build and how they work through it.
// SeekArea picks points from the shared list and arranges them in the villain's own list.
// SeekNextPoint then takes them off one by one, marking the current point as held and freeing it
// on the next call. SearchCharly builds a trail of positions instead, for finding one comrade. The
// seek and rally points are static, so TearDown empties both lists before the base class cleans
// up.
class KRArtificialMalignitySearchTest : public VillainDutyTest {
protected:
    void TearDown() override {
        AI::marraySeekPoints.Destroy();
        AI::marrayRallyPoints.Destroy();
        VillainDutyTest::TearDown();
    }
    KRSeekPoint* SeekPoint(float x, float y, uint16_t level = 0) {
        auto* point = new KRSeekPoint;
        point->mPosition = KRposition{x, y, &mSector, level};
        // The count before insertion is the place the point is about to get, so index and place
        // agree.
        point->muwIndex = static_cast<uint16_t>(AI::marraySeekPoints.Count());
        AI::marraySeekPoints.InsertLast(point);
        return point;
    }
    // Shows the route as x values, which identify the points as long as each has its own x. The
    // list must hold no null entry here.
    static std::vector<float> RouteXs(const KRArtificialMalignity* v) {
        std::vector<float> xs;
        for (const KRSeekPoint* point : v->mlistSeekPoints) xs.push_back(point->mPosition.mfX);
        return xs;
    }
    // Kept apart from mWaypoints, which the comrade's four-point path uses in the same test.
    KRPath::Waypoints mNoWaypoints;
};

// A point lies right inside the search area, yet no route is built: the missed comrade takes over
// the whole call. He also leaves the missed list at once, so a second search would not send the
// villain after him again.
TEST_F(KRArtificialMalignitySearchTest, AMissedComradeIsSoughtBeforeAnyArea) {
    TestVillain* v = Guard(100, 100);
    TestVillain* comrade = Guard(400, 100);
    SeekPoint(150, 100);
    v->mlistMissedComrades.InsertLast(comrade);
    v->SeekArea(Where(100, 100), 300, 0, 666);
    EXPECT_EQ(v->mulAIState, 3u);
    EXPECT_EQ(v->mulSubstate, 9u);
    EXPECT_TRUE(v->mlistMissedComrades.IsEmpty());
    EXPECT_EQ(v->mpComradeOfInterest, comrade);
    EXPECT_EQ(comrade->muwSearchers, 1);
    EXPECT_EQ(v->mposInterest.mfX, 400.0f);
    EXPECT_TRUE(v->mlistSeekPoints.IsEmpty());
}

// The flags are bits. 8 asks for a hasty search, 16 keeps the comrade of interest and 1 puts the
// own point B at the end; 25 is all three together.
TEST_F(KRArtificialMalignitySearchTest, AHastySearchKeepsTheFetchedComradeAndEndsAtItsOwnPointB) {
    TestVillain* comrade = Guard(600, 600);
    SeekPoint(150, 100);
    struct Case {
        uint16_t flags;
        uint8_t stress, laziness;
        bool hasty, keepsComrade;
    };
    // A search asked to be hasty becomes so from stress 80 upwards or with laziness below 40.
    // Stress 79 with laziness 40 just misses both, while 79 with 39 passes on laziness. Without
    // bit 8 even stress 100 does not make it hasty.
    for (const Case& c : {Case{25, 80, 50, true, true}, Case{25, 79, 40, false, true}, Case{25, 79, 39, true, true},
                          Case{9, 100, 0, true, false}, Case{1, 100, 0, false, false}}) {
        TestVillain* v = Guard(100, 100);
        v->mubStress = c.stress;
        v->mubLaziness = c.laziness;
        v->mpComradeOfInterest = comrade;
        v->SeekArea(Where(100, 100), 300, c.flags, 666);
        EXPECT_EQ(v->mbAlarmAfterSearch != 0, c.hasty) << c.flags << " " << int(c.stress) << " " << int(c.laziness);
        EXPECT_EQ(v->mpComradeOfInterest == comrade, c.keepsComrade) << c.flags;
        EXPECT_EQ(v->mulAIState, 4u);
        EXPECT_EQ(v->mulSubstate, 78u);
        EXPECT_EQ(v->muwTaskPriority, 6);
        EXPECT_EQ(Timer(v), 3u);
        ASSERT_FALSE(v->mlistSeekPoints.IsEmpty());
        // All five cases have bit 1 set, so the route ends at point B whether the search is hasty
        // or not.
        KRSeekPoint* last = v->mlistSeekPoints[v->mlistSeekPoints.Count() - 1];
        EXPECT_EQ(last, v->mpOwnSeekPointB);
        EXPECT_EQ(last->muwIndex, 2222);
    }
}

// A hasty search needs a best point that is hardly touched and no comrade already on his way to
// raise the alarm. Each of the two is broken in turn and then put right.
TEST_F(KRArtificialMalignitySearchTest, AHastySearchCalmsDownWhenItsBestPointWasSearchedOrAComradeAlreadyRaisesTheAlarm) {
    KRSeekPoint* point = SeekPoint(150, 100);
    TestVillain* v = Guard(100, 100);
    // High enough that nerves alone would make the search hasty, so calming down must have another
    // cause.
    v->mubStress = 100;
    point->SubtractInterest(11);  // 89
    v->SeekArea(Where(100, 100), 300, 8, 666);
    EXPECT_EQ(v->mbAlarmAfterSearch, 0);

    point->mulInterestTime = 0;  // 100 again
    // State 3, alert status 1 and the alarm flag together make him the comrade who is already
    // raising the alarm.
    TestVillain* other = Guard(300, 100, 70);
    other->mulAIState = 3;
    other->mulAlertStatus = 1;
    other->mbAlarmAfterSearch = 1;
    v->SeekArea(Where(100, 100), 300, 8, 666);
    EXPECT_EQ(v->mbAlarmAfterSearch, 0);
    // Only this flag changes before the last call, so it alone decides between calm and hasty.
    other->mbAlarmAfterSearch = 0;
    v->SeekArea(Where(100, 100), 300, 8, 666);
    EXPECT_EQ(v->mbAlarmAfterSearch, 1);
}

// Checks the number of points on the route as the situation grows more serious. Flags 0 add no own
// points, so the count is the effort itself, limited by the six points there are.
TEST_F(KRArtificialMalignitySearchTest, TheEffortGrowsWithThePointsInsideRidersAndAlertedHelpers) {
    // Three points within 300, three more within 1000; all of interest 100.
    for (float x : {150.0f, 200.0f, 250.0f, 500.0f, 700.0f, 900.0f}) SeekPoint(x, 100);
    TestVillain* v = Guard(100, 100);
    v->SeekArea(Where(100, 100), 300, 0, 666);
    EXPECT_EQ(v->mlistSeekPoints.Count(), 4);  // n = 4 × (0 / 1 + 1) × 1

    // Two alerted villains within 500: n = 4 × 1.44 = 5; a calm one or one farther does not count.
    for (float x : {300.0f, 400.0f, 450.0f, 650.0f}) {
        TestVillain* other = Guard(x, 100);
        // Alerted are those at 300, 400 and 650. The last is 550 from the villain and too far; the
        // one at 450 is near enough but calm. That leaves two helpers.
        other->mulAlertStatus = x < 450.0f || x > 600.0f ? 1 : 0;
    }
    v->SeekArea(Where(100, 100), 300, 0, 666);
    // Each helper multiplies the effort by 1.2: 4 × 1.2 × 1.2 = 5.76, and the fraction is dropped.
    EXPECT_EQ(v->mlistSeekPoints.Count(), 5);

    // A horse in view: m = 1 of 3 villains, n = 4 × (1/3 + 1) × 1.44 = 7: all six.
    v->mView.muwMaxRadius = 400;
    auto* horse = Make<Placed<KRElementActorHorse>>(KRelementTypeHorse);
    horse->mpSprite->SetPositionMap(QLGeoPoint2D(150, 150));
    horse->mpSprite->mpSector = &mSector;
    horse->mpSprite->ComputePositionAll();
    // If the horse were not seen, the count below would prove nothing about riders, so the test
    // stops here.
    ASSERT_TRUE(v->IsDetecting360Degrees(horse));
    v->SeekArea(Where(100, 100), 300, 0, 666);
    // The formula gives 7.68 and so 7 points, but only six exist.
    EXPECT_EQ(v->mlistSeekPoints.Count(), 6);
}

// Bit 2 puts the own point A near the start and bit 1 the own point B at the end, so flags 3 give
// both. A direction draws in a level point that goes ahead of even point A.
TEST_F(KRArtificialMalignitySearchTest, ASearchedPointIsSkippedAndTheOwnAndDirectionPointsLeadTheRoute) {
    KRSeekPoint* searched = SeekPoint(100, 40);
    // Nothing is left of the interest of 100, although this point is the nearest of the three.
    searched->SubtractInterest(100);  // interest 0: never drawn
    KRSeekPoint* east = SeekPoint(250, 100);
    KRSeekPoint* south = SeekPoint(100, 160);
    TestVillain* v = Guard(100, 100);
    // Direction 4 is east: the east point leads, ahead of the own point A.
    v->SeekArea(Where(100, 100), 300, 3, 4);
    ASSERT_EQ(v->mlistSeekPoints.Count(), 5);
    EXPECT_EQ(v->mlistSeekPoints[0], east);
    EXPECT_EQ(v->mlistSeekPoints[1], v->mpOwnSeekPointA);
    EXPECT_EQ(v->mpOwnSeekPointA->muwIndex, 1111);
    EXPECT_EQ(v->mlistSeekPoints[4], v->mpOwnSeekPointB);
    EXPECT_EQ(v->mlistSeekPoints.Find(searched), -1);
    EXPECT_GE(v->mlistSeekPoints.Find(south), 0);
    // A new search makes new own points; the old ones are gone with it.
    v->SeekArea(Where(100, 100), 300, 2, 666);
    EXPECT_EQ(v->mlistSeekPoints[0], v->mpOwnSeekPointA);
    EXPECT_EQ(v->mlistSeekPoints.Find(east) >= 0, true);
}

// Each new point is tried in the gaps of the route and at its end, and goes where the detour is
// smallest. Everything lies on the x axis with the villain and the centre at 0, so the costs can
// be read off the x values.
TEST_F(KRArtificialMalignitySearchTest, ANewPointGoesWhereItLengthensTheRouteLeast) {
    TestVillain* v = Guard(0, 0);
    v->mposSeekCentre = Where(0, 0);
    KRSeekPoint a, b, between, beyond, upstairs;
    a.mPosition = Where(100, 0);
    b.mPosition = Where(300, 0);
    between.mPosition = Where(200, 0);
    beyond.mPosition = Where(600, 0);
    upstairs.mPosition = KRposition{200, 0, &mSector, 1};
    v->AddToSeekPointList(&a);
    // In front of 100 it would cost 300 + 200 - 100 = 400, behind it only 200.
    v->AddToSeekPointList(&b);
    EXPECT_EQ(RouteXs(v), (std::vector<float>{100, 300}));
    v->AddToSeekPointList(&beyond);
    // Between 100 and 300 it costs 100 + 100 - 200 = 0, so it goes there although it was added
    // last.
    v->AddToSeekPointList(&between);
    EXPECT_EQ(RouteXs(v), (std::vector<float>{100, 200, 300, 600}));
    // Between two points of level 0 it costs 400 more, at the end only 250: the end.
    v->mlistSeekPoints.Destroy();
    v->AddToSeekPointList(&a);
    v->AddToSeekPointList(&b);
    v->AddToSeekPointList(&upstairs);
    EXPECT_EQ(v->mlistSeekPoints[2], &upstairs);
    // Emptied before the local points go out of scope, so the villain is not left pointing at
    // them.
    v->mlistSeekPoints.Destroy();
}

// The list begins with a null entry and a held point, and both are passed over. They leave the
// list together with the point that is chosen, so only the last one remains.
TEST_F(KRArtificialMalignitySearchTest, TheNextPointIsTheFirstFreeOneThatStillInterests) {
    TestVillain* v = Guard(100, 100);
    KRSeekPoint* taken = SeekPoint(200, 100);
    // State 1 means that a villain holds the point.
    taken->mubState = 1;
    KRSeekPoint* next = SeekPoint(300, 100);
    KRSeekPoint* after = SeekPoint(400, 100);
    for (KRSeekPoint* point : {static_cast<KRSeekPoint*>(nullptr), taken, next, after}) v->mlistSeekPoints.InsertLast(point);
    for (uint8_t& c : v->marrCuriosity) c = 40;
    v->SeekNextPoint();
    EXPECT_EQ(v->mpCurrentSeekPoint, next);
    EXPECT_EQ(next->mubState, 1);
    // Merely setting out for the point already halves its interest from 100, so others find it
    // less attractive before he arrives.
    EXPECT_EQ(next->CalculateInterest(), 50);
    EXPECT_EQ(v->mulAIState, 3u);
    EXPECT_EQ(v->mulSubstate, 70u);
    EXPECT_EQ(v->mlistSeekPoints.Count(), 1);
    // Setting out also uses up the curiosity that was set to 40.
    EXPECT_EQ(v->marrCuriosity[7], 0);
    // The next call frees it.
    v->mubTiredness = 90;
    v->SeekNextPoint();
    EXPECT_EQ(next->mubState, 0);
}

// A point another villain holds is skipped; when the search then ends and
// the villain goes back to duty, that point stays held, and his own point,
// left, is freed.
TEST_F(KRArtificialMalignitySearchTest, ASkippedPointHeldByAComradeKeepsItsFlagWhenTheSearchEnds) {
    TestVillain* comrade = Guard(500, 100);
    KRSeekPoint* held = SeekPoint(200, 100);
    TestVillain* v = Guard(100, 100);
    KRSeekPoint* own = SeekPoint(120, 100);
    // The comrade takes the first point of his route.
    comrade->mlistSeekPoints.InsertLast(held);
    // Taken through the regular call, so the held mark is set the way it is in play.
    comrade->SeekNextPoint();
    ASSERT_EQ(comrade->mpCurrentSeekPoint, held);
    ASSERT_EQ(held->mubState, 1);
    // This one, heading for his own point, cannot reach it: the next is held.
    v->mlistSeekPoints.InsertLast(own);
    v->SeekNextPoint();
    ASSERT_EQ(v->mpCurrentSeekPoint, own);
    // Added only once he is already heading for his own point, so it is the next in line when that
    // walk fails.
    v->mlistSeekPoints.InsertLast(held);
    Think(v, 5);
    EXPECT_EQ(v->mulAIState, 2u) << "the search is over";
    EXPECT_EQ(own->mubState, 0);
    EXPECT_EQ(held->mubState, 1) << "still the comrade's";
    // Cleared together with the held mark, so a later search cannot free a point he has left.
    EXPECT_EQ(v->mpCurrentSeekPoint, nullptr);
}

// Tiredness 90 ends the search in each case, though a free point waits on the route. What follows
// depends on the kind of search: an ordinary one leads back to duty, with the giving-up remark
// only if there is no general alert; a hasty one leads to a rally point if there is one, otherwise
// to duty without the remark.
TEST_F(KRArtificialMalignitySearchTest, ATiredVillainDropsTheRouteAndGivesUpOrRunsToTheRallyPoint) {
    struct Case {
        bool hasty, rally, alert;
        KRaIState state;
        bool givesUp;
    };
    for (const Case& c : {Case{false, false, false, 2, true}, Case{false, false, true, 2, false},
                          Case{true, false, false, 2, false}, Case{true, true, false, 6, false}}) {
        // The list is shared by all villains, so a remark made in one case could silence it in the
        // next.
        AI::mlistForbiddenRemarks.Destroy();
        AI::marrayRallyPoints.Destroy();
        AI::mCurrentOverallVillainAlertStatus = c.alert ? 1 : 0;
        TestVillain* v = Guard(100, 100, 70);
        v->mulAIState = 3;
        v->mubTiredness = 90;
        v->mbAlarmAfterSearch = c.hasty ? 1 : 0;
        // Set so that the run to the rally point has something to clear.
        v->mbBattleAlarm = 1;
        v->mlistSeekPoints.InsertLast(SeekPoint(300, 100));
        if (c.rally) {
            // The 50 given here comes back as the villain's stop distance.
            AI::marrayRallyPoints.InsertLast(new KRRallyPoint(Where(600, 100), 50));
            Guard(600, 120);
            Guard(600, 80);
        }
        v->SeekNextPoint();
        EXPECT_TRUE(v->mlistSeekPoints.IsEmpty());
        EXPECT_EQ(v->mulAIState, c.state);
        EXPECT_EQ(v->mulCurrentRemark == KRremarkIGiveUp, c.givesUp);
        if (c.rally) {
            EXPECT_EQ(v->mulSubstate, 208u);
            EXPECT_EQ(v->mbBattleAlarm, 0);
            EXPECT_EQ(v->muwStopDistance, 50);
        }
    }
    // The alert status is static and would outlast this test.
    AI::mCurrentOverallVillainAlertStatus = 0;
}

// The trail covers the whole path once, starting at the waypoint nearest to the searcher or at the
// one after it if the nearest already lies behind him, and wraps round at the end. Without
// waypoints it is the single place of the comrade's post.
TEST_F(KRArtificialMalignitySearchTest, AComradeIsSoughtAlongHisPathFromTheNearestWaypointOrAtHisPost) {
    TestVillain* comrade = Guard(900, 900);
    PathAt(comrade, {100, 200, 300, 400}, mWaypoints);
    struct Case {
        float x;
        std::vector<float> trail;
    };
    // From (210, 150) waypoint 200 lies behind on the way to 300: start at 300.
    for (const Case& c : {Case{210, {300, 400, 100, 200}}, Case{190, {200, 300, 400, 100}}}) {
        AI::mlistForbiddenRemarks.Destroy();
        TestVillain* v = Guard(c.x, 150);
        v->mpSoughtTarget = comrade;
        v->SearchCharly();
        std::vector<float> trail;
        for (const KRposition* position : v->mlistTrail) trail.push_back(position->mfX);
        EXPECT_EQ(trail, c.trail) << c.x;
        EXPECT_EQ(comrade->mPatrolPath.mubCurrentWaypoint, 1);
        EXPECT_EQ(v->mulAIState, 3u);
        EXPECT_EQ(v->mulSubstate, 69u);
        EXPECT_EQ(v->mulAlertStatus, 1u);
        EXPECT_EQ(v->mubStress, 100);
        EXPECT_EQ(v->muwTaskPriority, 5);
        EXPECT_EQ(v->mbSearchingComrade, 1);
        EXPECT_EQ(v->mulCurrentRemark, KRremarkWhereIsComrade);
    }
    // No path, or a path without waypoints: at his post.
    for (bool emptyPath : {false, true}) {
        TestVillain* postman = Guard(700, 300);
        if (emptyPath) PathAt(postman, {}, mNoWaypoints);
        // Moves the sprite away from the post, so a trail to (700, 300) shows that the post is
        // used and not the place where he stands.
        postman->mpSprite->SetPositionMap(QLGeoPoint2D(50, 50));
        TestVillain* v = Guard(100, 100);
        v->mpSoughtTarget = postman;
        v->SearchCharly();
        ASSERT_EQ(v->mlistTrail.Count(), 1) << emptyPath;
        EXPECT_EQ(v->mlistTrail[0]->mfX, 700.0f);
        EXPECT_EQ(v->mlistTrail[0]->mfY, 300.0f);
        EXPECT_EQ(v->mulSubstate, 69u);
    }
    // Nobody to seek: back to duty with an empty trail.
    TestVillain* v = Guard(100, 100, 70);
    v->mulAIState = 3;
    // Left over from an earlier search; it has to go even though no new trail is built.
    v->mlistTrail.InsertLast(new KRposition(Where(5, 5)));
    v->SearchCharly();
    EXPECT_EQ(v->mulAIState, 2u);
    EXPECT_TRUE(v->mlistTrail.IsEmpty());
}

// Checks only what the call sets up: the state, a look-around counter of 6 and a timer of 60. No
// time passes, so the looking itself is not played through.
TEST_F(KRArtificialMalignitySearchTest, WatchingTakesCoverAndLooksAtThePointOfInterest) {
    TestVillain* v = Guard(100, 100);
    v->mposInterest = Where(300, 100);
    v->InitSODWatching();
    EXPECT_EQ(v->mulAIState, 4u);
    EXPECT_EQ(v->mulSubstate, 119u);
    EXPECT_EQ(v->mubLookAroundCounter, 6);
    EXPECT_EQ(Timer(v), 60u);
}

}  // namespace
