// The squad leader's first orders (the simple plan, the surround plan with
// its cut to the squad's size, the ways and stop distances shared out, the
// fall-back without stand points), the squad walking its ways to their
// ends, and the sharing out of the free horses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "VillainSeekingTestSupport.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/spatial/KRSectorSurround.h"

namespace {

using Horse = Placed<KRElementActorHorse>;

// A villain that notes the horse each stimulus 45 brings, in the order received.
class Rider : public TestVillain {
public:
    bool Think(KRStimulus& stimulus) override {
        if (stimulus.mulKind == 45 && mpLog != nullptr) mpLog->emplace_back(this, stimulus.mpElement);
        return TestVillain::Think(stimulus);
    }
    std::vector<std::pair<Rider*, KRElement*>>* mpLog = nullptr;
};

class KRArtificialMalignityFirstOrdersTest : public VillainSeekingTest {
protected:
    void TearDown() override {
        KRArtificialMalignity::marraySectorsSurround.Destroy();
        VillainSeekingTest::TearDown();
    }
    // A sector over (0, 0)-(1000, 1000) whose way points lie at these x
    // (y 100), flagged where the flag is set; an open ring.
    KRSectorSurround* Sector(const std::vector<float>& xs, const std::vector<uint8_t>& flags) {
        auto* sector = new KRSectorSurround;
        for (const QLGeoPoint2D& corner : {QLGeoPoint2D(0, 0), QLGeoPoint2D(1000, 0), QLGeoPoint2D(1000, 1000),
                                           QLGeoPoint2D(0, 1000)})
            sector->AddLast(corner);
        for (size_t i = 0; i < xs.size(); ++i) {
            sector->marrayPositions.InsertLast(Where(xs[i], 100));
            sector->marrayFlags.InsertLast(flags[i]);
            sector->marrayDistances.InsertLast(static_cast<uint16_t>(xs[i] - xs[0]));
        }
        KRArtificialMalignity::marraySectorsSurround.InsertLast(sector);
        return sector;
    }
    // A leader at (100, 100) and his squad of `size`, himself first, after a
    // battle alarm (or not) about (500, 500).
    std::vector<TestVillain*> Squad(int size, bool alarm) {
        std::vector<TestVillain*> squad;
        for (int i = 0; i < size; ++i) squad.push_back(Guard(100.0f + 10.0f * i, 100));
        TestVillain* leader = squad.front();
        for (TestVillain* member : squad) leader->mlistUs.InsertLast(member);
        leader->mposInterest = Where(500, 500);
        leader->mbBattleAlarm = alarm ? 1 : 0;
        return squad;
    }
    // A leader at (100, 100) about to give his orders after a battle alarm
    // about (500, 500), and the member he called, at (x, 100), waiting for them.
    std::pair<SearchingVillain*, SearchingVillain*> LeaderAndMember(float x) {
        SearchingVillain* leader = Seeker(3, 42, 100, 100);
        SearchingVillain* member = Seeker(3, 37, x, 100);
        for (SearchingVillain* v : {leader, member}) {
            leader->mlistUs.InsertLast(v);
            v->mposInterest = Where(500, 500);
        }
        leader->mbBattleAlarm = 1;
        return {leader, member};
    }
    // His walk ends: he stands at its goal, or short of it by the stop
    // distance of a go-near, and the move reports its end.
    static void Arrive(SearchingVillain* v) {
        const QLGeoPoint2D goal(v->mposGotoTarget.mfX, v->mposGotoTarget.mfY);
        const QLGeoVector2D left = goal - v->GetMapPoint();
        const float distance = std::hypot(left.x, left.y);
        float shortBy = (v->muwGotoFlags & KRArtificialIntelligence::kGoStopShort) != 0 ? v->muwStopDistance : 0.0f;
        shortBy = std::min(shortBy, distance);
        const QLGeoPoint2D at = distance > 0.0f ? goal - left * (shortBy / distance) : goal;
        v->mpSprite->SetPositionMap(at);
        v->mpSprite->ComputePositionAll();
        Think(v, 4);
    }
    // His arrivals along the way, and a leader's pointing at the stand
    // points on it, until he stops walking it.
    static void WalkHisWay(SearchingVillain* v) {
        for (int step = 0; step < 8 && v->mulAIState == 3 && v->mulSubstate >= 44 && v->mulSubstate <= 46; ++step) {
            if (v->mulSubstate == 45) Expire(v);
            else Arrive(v);
        }
    }
    static bool Thought(const TestVillain* v, uint32_t kind) {
        return std::find(v->mThought.begin(), v->mThought.end(), kind) != v->mThought.end();
    }
    static float TrailEnd(const TestVillain* v) { return v->mlistTrail[v->mlistTrail.Count() - 1]->mfX; }
    Rider* RiderAt(float x, float y, std::vector<std::pair<Rider*, KRElement*>>& log) {
        auto* rider = Make<Rider>();
        rider->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        rider->mpSprite->mpSector = &mSector;
        rider->mpSprite->ComputePositionAll();
        rider->mpPostSector = &mSector;
        rider->mPostPosition = QLGeoPoint2D(x, y);
        rider->mulAIState = 3;
        rider->mulSubstate = 67;
        rider->mpLog = &log;
        return rider;
    }
    Horse* HorseAt(float x, float y) {
        auto* horse = Make<Horse>(KRelementTypeHorse);
        horse->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        horse->mpSprite->mpSector = &mSector;
        return horse;
    }
};

TEST_F(KRArtificialMalignityFirstOrdersTest, ASquadOfOneWalksNearThePointOfInterestAlone) {
    Sector({120, 300}, {0, 1});
    for (bool alarm : {false, true}) {
        std::vector<TestVillain*> squad = Squad(1, alarm);
        TestVillain* leader = squad.front();
        TestVillain* apart = Guard(700, 700);
        TestVillain* bystander = Guard(800, 700);
        leader->mlistKeptApart.InsertLast(apart);
        leader->mlistTrail.InsertLast(new KRposition(Where(1, 1)));
        leader->GiveFirstOrders();
        // Without the alarm the sector is not used; with it the only way is the leader's own.
        EXPECT_EQ(leader->mulSubstate, alarm ? 44u : 49u);
        EXPECT_EQ(leader->mulCurrentRemark, KRremarkWeWillGetThem);
        if (!alarm) {
            EXPECT_TRUE(leader->mlistTrail.IsEmpty());
            EXPECT_EQ(leader->muwStopDistance, 80);
        }
        EXPECT_TRUE(Thought(apart, 42));
        EXPECT_FALSE(Thought(leader, 41));
        EXPECT_FALSE(Thought(bystander, 41));
        KRArtificialIntelligence::mlistForbiddenRemarks.Destroy();
    }
}

TEST_F(KRArtificialMalignityFirstOrdersTest, ASectorWithoutAStandPointFallsBackToTheSimplePlan) {
    Sector({120, 300, 500}, {0, 0, 0});
    std::vector<TestVillain*> squad = Squad(3, true);
    squad[1]->mlistTrail.InsertLast(new KRposition(Where(1, 1)));
    squad.front()->GiveFirstOrders();
    EXPECT_EQ(squad.front()->mulAIState, 3u);
    EXPECT_EQ(squad.front()->mulSubstate, 49u);
    EXPECT_TRUE(squad[1]->mlistTrail.IsEmpty());
    EXPECT_TRUE(Thought(squad[1], 41));
    EXPECT_TRUE(Thought(squad[2], 41));
}

TEST_F(KRArtificialMalignityFirstOrdersTest, FiveStandPointsForASquadOfThreeKeepThreeAtRandom) {
    Sector({120, 300, 500, 700, 900, 1100}, {0, 1, 1, 1, 1, 1});
    for (unsigned seed : {1u, 2u, 3u}) {
        std::srand(seed);
        std::vector<TestVillain*> squad = Squad(3, true);
        TestVillain* leader = squad.front();
        leader->GiveFirstOrders();
        EXPECT_EQ(leader->mulSubstate, 44u);
        EXPECT_EQ(leader->muwTaskPriority, 6);
        ASSERT_EQ(leader->mlistPositions.Count(), 3);
        // The leader walks off to the first position of his way and keeps the rest.
        EXPECT_EQ(leader->mposGotoTarget.mfX, 120.0f);
        std::vector<float> ends;
        for (TestVillain* member : squad) ends.push_back(TrailEnd(member));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ends[i], leader->mlistPositions[i].mfX) << seed;
        EXPECT_TRUE(Thought(squad[1], 41));
        EXPECT_TRUE(Thought(squad[2], 41));
    }
}

TEST_F(KRArtificialMalignityFirstOrdersTest, FiveOnTwoWaysStopTwentyFiveEarlierEachPass) {
    Sector({120, 300, 500}, {0, 1, 1});
    std::vector<TestVillain*> squad = Squad(5, true);
    squad.front()->GiveFirstOrders();
    const std::vector<float> ends = {300, 500, 300, 500, 300};
    const std::vector<uint16_t> stops = {0, 0, 25, 25, 50};
    // Way 0 is 120-300: 180 × 0.167 → 30, plus 180; way 1 skips 300: 380 × 0.167 → 63, plus 380.
    const std::vector<uint16_t> waits = {446 - 210, 3, 446 - 210, 3, 446 - 210};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(TrailEnd(squad[i]), ends[i]) << i;
        EXPECT_EQ(squad[i]->muwTrailStopDistance, stops[i]) << i;
        EXPECT_EQ(squad[i]->muwTrailWait, waits[i]) << i;
    }
    EXPECT_EQ(squad[0]->mlistTrail.Count(), 1);  // his first position taken
    EXPECT_EQ(squad[1]->mlistTrail.Count(), 2);
}

TEST_F(KRArtificialMalignityFirstOrdersTest, TheNearestStandPointGetsAWayButIsNotPointedAt) {
    Sector({120, 300, 500}, {1, 0, 1});
    std::vector<TestVillain*> squad = Squad(2, true);
    squad.front()->GiveFirstOrders();
    ASSERT_EQ(squad.front()->mlistPositions.Count(), 1);
    EXPECT_EQ(squad.front()->mlistPositions[0].mfX, 500.0f);
    // The leader's way is the nearest point alone, taken at once.
    EXPECT_TRUE(squad.front()->mlistTrail.IsEmpty());
    EXPECT_EQ(squad[1]->mlistTrail.Count(), 3);
    EXPECT_EQ(TrailEnd(squad[1]), 500.0f);
}

// Leader and member share one way of three positions, the leader to stop
// on its last position, the member 25 short of it. Each walks it to the
// end, waits there and then searches round the point of interest.
TEST_F(KRArtificialMalignityFirstOrdersTest, EachOfTheSquadWalksHisWayToItsEndWaitsAndSearches) {
    Sector({120, 300, 500}, {0, 0, 1});
    auto [leader, member] = LeaderAndMember(110);
    Expire(leader);
    ASSERT_EQ(leader->mulSubstate, 44u);
    ASSERT_EQ(member->mulSubstate, 48u);
    ASSERT_EQ(member->muwTrailStopDistance, 25);
    Expire(member);
    ASSERT_EQ(member->mulSubstate, 44u);

    for (SearchingVillain* v : {leader, member}) {
        const float stop = v->muwTrailStopDistance;
        SCOPED_TRACE(stop);
        WalkHisWay(v);
        EXPECT_EQ(v->mulAIState, 3u);
        EXPECT_EQ(v->mulSubstate, 47u) << "at the end of his way";
        EXPECT_TRUE(v->mlistTrail.IsEmpty());
        EXPECT_EQ(v->GetMapPoint(), QLGeoPoint2D(500 - stop, 100));
        EXPECT_EQ(Timer(v), v->muwTrailWait);
        Expire(v);
        EXPECT_EQ(v->mulSubstate, 49u);
        Arrive(v);
        EXPECT_EQ(v->mSearches.size(), 1u);
        if (v->mSearches.empty()) continue;
        EXPECT_EQ(v->mSearches[0].radius, 300);
        EXPECT_EQ(v->mSearches[0].flags, 0);
    }
}

// Leader and member share a way of two positions, or of one. The member of
// the second pass, coming from farther along, stops 25 short of the way's
// end, where the leader stands, and waits there; a member who did not hear
// the alarm keeps his own larger distance of 50 to a way's only position.
TEST_F(KRArtificialMalignityFirstOrdersTest, OnAShortWayTheSecondPassStopsShortOfTheLeader) {
    struct Case {
        std::vector<uint8_t> flags;  // of way points at x 120 and 300
        bool memberAlarmed;
        float end;
        float memberEnd;
    };
    for (const Case& c : {Case{{0, 1}, true, 300, 275}, Case{{1, 0}, true, 120, 145}, Case{{1, 0}, false, 120, 170}}) {
        SCOPED_TRACE(c.memberEnd);
        KRArtificialMalignity::marraySectorsSurround.Destroy();
        Sector({120, 300}, c.flags);
        auto [leader, member] = LeaderAndMember(520);
        member->mbBattleAlarm = c.memberAlarmed ? 1 : 0;
        Expire(leader);
        ASSERT_EQ(member->mulSubstate, 48u);
        ASSERT_EQ(member->muwTrailStopDistance, 25);
        Expire(member);
        for (SearchingVillain* v : {leader, member}) {
            WalkHisWay(v);
            EXPECT_EQ(v->mulSubstate, 47u) << "at the end of his way";
            EXPECT_EQ(Timer(v), v->muwTrailWait);
        }
        EXPECT_EQ(leader->GetMapPoint(), QLGeoPoint2D(c.end, 100));
        EXPECT_NEAR(member->GetMapPoint().x, c.memberEnd, 0.01f);
        EXPECT_NEAR(member->GetMapPoint().y, 100.0f, 0.01f);
    }
}

TEST_F(KRArtificialMalignityFirstOrdersTest, HorsesGoToTheNearestRidersAndTheRestGoOnFoot) {
    std::vector<std::pair<Rider*, KRElement*>> log;
    // Three horses for two riders: each takes the nearest left, the third stays.
    Rider* first = RiderAt(100, 100, log);
    Rider* second = RiderAt(500, 100, log);
    Horse* bySecond = HorseAt(520, 100);
    Horse* byFirst = HorseAt(120, 100);
    Horse* far = HorseAt(900, 900);
    first->mlistFreeHorses.InsertLast(bySecond);
    second->mlistFreeHorses.InsertLast(byFirst);
    second->mlistFreeHorses.InsertLast(bySecond);
    second->mlistFreeHorses.InsertLast(far);
    first->DistributeHorses();
    using Entry = std::pair<Rider*, KRElement*>;
    EXPECT_EQ(log, (std::vector<Entry>{{first, byFirst}, {second, bySecond}}));
    ASSERT_EQ(first->mlistFreeHorses.Count(), 1);
    EXPECT_EQ(first->mlistFreeHorses[0], far);
    EXPECT_EQ(second->mlistFreeHorses.Count(), 3);  // the others' lists stay as they were
}

TEST_F(KRArtificialMalignityFirstOrdersTest, OneHorseForThreeRidersGoesToTheNearest) {
    std::vector<std::pair<Rider*, KRElement*>> log;
    Rider* a = RiderAt(100, 100, log);
    Rider* b = RiderAt(300, 100, log);
    Rider* c = RiderAt(500, 100, log);  // an empty horse list still takes part
    Horse* horse = HorseAt(480, 100);
    b->mlistFreeHorses.InsertLast(horse);
    a->DistributeHorses();
    using Entry = std::pair<Rider*, KRElement*>;
    EXPECT_EQ(log, (std::vector<Entry>{{c, horse}, {a, nullptr}, {b, nullptr}}));
}

TEST_F(KRArtificialMalignityFirstOrdersTest, AHorseOrRiderTooFarToMeasureIsLeftOut) {
    std::vector<std::pair<Rider*, KRElement*>> log;
    using Entry = std::pair<Rider*, KRElement*>;
    // Fewer horses: the far one is given to nobody.
    Rider* a = RiderAt(100, 100, log);
    Rider* b = RiderAt(200, 100, log);
    Horse* far = HorseAt(100, 60000);
    a->mlistFreeHorses.InsertLast(far);
    a->DistributeHorses();
    EXPECT_EQ(log, (std::vector<Entry>{{a, nullptr}, {b, nullptr}}));

    // More horses: the rider with none near enough goes on foot, both horses stay.
    log.clear();
    b->mulSubstate = 0;
    a->mulSubstate = 67;
    a->mlistFreeHorses.InsertLast(HorseAt(200, 60000));
    a->DistributeHorses();
    EXPECT_EQ(log, (std::vector<Entry>{{a, nullptr}}));
    EXPECT_EQ(a->mlistFreeHorses.Count(), 2);
}

}  // namespace
