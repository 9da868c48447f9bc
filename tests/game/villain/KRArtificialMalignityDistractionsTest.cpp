// How villains fall for distractions: the monkey by IQ, by the comrades
// already staring and by how long it stays funny; the charm's timer and
// witnesses; the powder trail alight; the menace called off.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "VillainDutyTestSupport.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRPowderMark.h"

namespace {

using AI = KRArtificialIntelligence;
using Monkey = Placed<KRElementActorAnimal>;

// Puts one monkey at (200, 100) in the common sector, then calls villain procedures directly and
// reads back state, substate, remark, timer and target. The monkey and the view radius are statics
// of the intelligence class, so SetUp installs them for each test and TearDown puts them back or
// clears them. Villains are made inside the tests, because making one clears the monkey pointer
// and their IQ, hobby or place is what each case varies.
class KRArtificialMalignityDistractionsTest : public VillainDutyTest {
protected:
    void SetUp() override {
        VillainDutyTest::SetUp();
        mpMonkey = Make<Monkey>(KRelementTypeLiraeAnimal);
        mpMonkey->mpSprite->SetPositionMap(QLGeoPoint2D(200, 100));
        mpMonkey->mpSprite->mpSector = &mSector;
        mpMonkey->mpSprite->ComputePositionAll();
        AI::mpTheMonkey = mpMonkey;
        // The old radius is kept before it is overwritten, since a static outlives the fixture and
        // later tests would otherwise run with 200.
        muwRadius = AI::muwStandardViewPolygonRadius;
        AI::muwStandardViewPolygonRadius = 200;
    }
    void TearDown() override {
        AI::muwStandardViewPolygonRadius = muwRadius;
        // Cleared before the base teardown, so that the static does not go on pointing at this
        // test's monkey.
        AI::mpTheMonkey = nullptr;
        mpMonkey->mpRunningElement = nullptr;
        VillainDutyTest::TearDown();
    }
    // On duty at his post; every brain made clears the level-wide monkey, so it is put back.
    TestVillain* Watcher(float x, float y) {
        TestVillain* v = Guard(x, y);
        AI::mpTheMonkey = mpMonkey;
        return v;
    }
    // Counts how often the villain was told that the menace is cancelled. The count is cast to
    // unsigned because std::count returns a signed type and the tests compare it with 1u and 0u.
    static uint32_t Kills(const TestVillain* v) {
        return static_cast<uint32_t>(std::count(v->mThought.begin(), v->mThought.end(), KRArtificialMalignity::kMenaceCancelled));
    }
    Monkey* mpMonkey = nullptr;
    uint16_t muwRadius = 0;
};

TEST_F(KRArtificialMalignityDistractionsTest, TheMonkeyDrawsOnlyADullVillainFromHisPostAndOnlyWhileItIsNotPlaying) {
    struct Case {
        uint8_t iq;
        bool plays;
        KRaIState state;
        KRsubstate substate;
    };
    // IQ 49 is the last that leaves the post (state 3, substate 71) and 50 the first that stays
    // (4, 110). The same 49 stays as well once the monkey is playing, so both conditions have to
    // hold before he goes.
    for (const Case& c : {Case{49, false, 3, 71}, Case{50, false, 4, 110}, Case{100, false, 4, 110},
                          Case{49, true, 4, 110}}) {
        // The monkey is shared by the cases, so what it ran in an earlier one is dropped before
        // this one decides whether it plays.
        mpMonkey->mpRunningElement = nullptr;
        if (c.plays) Runs(mpMonkey, 74);
        // The list is static and carries over between passes. It is emptied so that the remark
        // expected below is not barred by the villain of an earlier case.
        AI::mlistForbiddenRemarks.Destroy();
        TestVillain* v = Watcher(100, 100);
        v->mubIQ = c.iq;
        v->OoooooohLookThatFunnyMonkeyStandardProcedure();
        EXPECT_EQ(v->mulAIState, c.state) << int(c.iq) << (c.plays ? " playing" : "");
        EXPECT_EQ(v->mulSubstate, c.substate) << int(c.iq) << (c.plays ? " playing" : "");
        EXPECT_EQ(v->mulCurrentRemark, KRremarkFunnyMonkey);
        EXPECT_EQ(v->mposInterest, Where(200, 100));
        // A single sighting counts as one distraction whether he walks over or only looks.
        EXPECT_EQ(v->muwMonkeyWatchCounter, 1);
    }
}

TEST_F(KRArtificialMalignityDistractionsTest, AVillainSeeingThreeComradesWatchingStaysAtHisPost) {
    for (int watching = 2; watching <= 3; ++watching) {
        std::vector<TestVillain*> watchers;
        for (int i = 0; i < watching; ++i) {
            TestVillain* w = Watcher(130 + 10.0f * static_cast<float>(i), 120);
            // Watchers are set by turns to substates 71 and 72; three of them stand in 71, 72 and
            // 71.
            w->SetState(3, i % 2 == 0 ? 71 : 72);
            watchers.push_back(w);
        }
        TestVillain* v = Watcher(100, 100);
        v->mubIQ = 20;
        // The comrades have to be detected by him for their number to matter, so the test stops
        // here if one is not.
        for (TestVillain* w : watchers) ASSERT_TRUE(v->IsDetecting360Degrees(w));
        v->OoooooohLookThatFunnyMonkeyStandardProcedure();
        EXPECT_EQ(v->mulSubstate, watching == 3 ? 110u : 71u) << watching << " watching";
        // The watchers of the first pass go back to guarding, or they would be counted again
        // beside the three made in the second.
        for (TestVillain* w : watchers) w->SetState(2, 128);
    }
}

TEST_F(KRArtificialMalignityDistractionsTest, ThePlayingMonkeyHoldsInterestFor20DistractionsOtherwise5) {
    // Each call of MonkeyIsStillInteresting uses up one distraction, so the loop below ends by
    // itself and its count is the limit: 20 true answers while the monkey plays, 5 while it does
    // not.
    for (bool plays : {true, false}) {
        mpMonkey->mpRunningElement = nullptr;
        if (plays) Runs(mpMonkey, 74);
        TestVillain* v = Watcher(100, 100);
        int interesting = 0;
        while (v->MonkeyIsStillInteresting()) ++interesting;
        EXPECT_EQ(interesting, plays ? 20 : 5);

        // The watch counter runs on in the sighting too.
        TestVillain* w = Watcher(100, 300);
        // With IQ 80 he stays at his post in both passes, so 110 means that he looked and 128 that
        // he ignored the monkey.
        w->mubIQ = 80;
        // One short of the limit: the next sighting is the 20th, or the 5th, and is still
        // accepted; the one after it is not.
        w->muwMonkeyWatchCounter = plays ? 19 : 4;
        w->OoooooohLookThatFunnyMonkeyStandardProcedure();
        EXPECT_EQ(w->mulSubstate, 110u) << "the last distraction still counts";
        w->SetState(2, 128);
        // The priority is reset together with the state, so that a task left over from the first
        // sighting cannot be what holds him at 128.
        w->muwTaskPriority = 0;
        w->OoooooohLookThatFunnyMonkeyStandardProcedure();
        EXPECT_EQ(w->mulSubstate, 128u) << "past it nothing";
    }
}

// Missed as it ran off, the monkey that the distracted villain's look
// after it catches again is in his sight: the next pass does not notice
// it anew.
TEST_F(KRArtificialMalignityDistractionsTest, AMonkeyCaughtAgainAsItRunsOffIsNotNoticedAnew) {
    TestVillain* v = Watcher(100, 100);
    v->mView.muwMaxRadius = 1000;
    v->mubIQ = 50;
    v->OoooooohLookThatFunnyMonkeyStandardProcedure();
    v->SetAlertStatus(1, false);
    // The last detection pass missed it: his look after it finds it.
    Think(v, 25);
    // Emptied so that the count below covers the next detection pass alone; kind 13 there would be
    // the monkey noticed anew.
    v->mThought.clear();
    v->RefreshDetection();
    EXPECT_EQ(std::count(v->mThought.begin(), v->mThought.end(), 13u), 0);
}

// The monkey runs off out of his sight: the curious watcher goes after it
// and takes the way it runs (not the way its sprite still faces) to look
// along when he gets there; one that stood still leaves him no way, and
// he looks round where it was.
TEST_F(KRArtificialMalignityDistractionsTest, TheMonkeyFollowedIsLookedForTheWayItRan) {
    Walls({});  // open ground: he can go where it was
    mProfile.maubHobbies[KRcharacterHobby4] = 60;
    for (bool runs : {true, false}) {
        SCOPED_TRACE(runs);
        KRSprite& monkey = *mpMonkey->mpSprite;
        monkey.SetPositionMap(QLGeoPoint2D(200, 100));
        monkey.ComputePositionAll();
        TestVillain* v = Watcher(100, 100);
        v->mubIQ = 50;
        v->OoooooohLookThatFunnyMonkeyStandardProcedure();
        ASSERT_EQ(v->mulSubstate, 110u);
        // A first pass with the monkey in view, 100 away against a radius of 200. Without it there
        // would be no sighting to lose when the monkey is moved.
        v->RefreshDetection();
        // Off out of his sight (farther than his 200), facing east and
        // running south, or come to a stop there.
        monkey.SetPositionMap(QLGeoPoint2D(400, 100));
        monkey.ComputePositionAll();
        monkey.muwDirection = 4;
        // The goal alone decides the way it runs: from (400, 100) to (400, 400) is straight south,
        // which gives (0, 1). With the goal equal to the position there is no movement and the
        // direction is (0, 0).
        monkey.mGoalMap = runs ? QLGeoPoint2D(400, 400) : monkey.mPositionMap;
        // The old increment and its validity are wiped first, so that the recomputed one owes
        // nothing to the pass before.
        monkey.mIncrementMap = QLGeoVector2D(0, 0);
        monkey.mulIncrementValidity = 0;
        monkey.ComputeIncrementAll(true);
        v->mThought.clear();
        v->RefreshDetection();
        // The whole list is compared, so the pass has to raise the miss, kind 25, and nothing
        // else.
        ASSERT_EQ(v->mThought, std::vector<uint32_t>{25}) << "he misses it";
        ASSERT_EQ(v->mulAIState, 3u);
        ASSERT_EQ(v->mulSubstate, 14u);
        EXPECT_EQ(v->mvLostTargetDirection, runs ? QLGeoVector2D(0, 1) : QLGeoVector2D(0, 0));

        // The queue is measured before he arrives, since a turn shows up as a new entry in it.
        const size_t queued = Queue().size();
        Think(v, 4);
        EXPECT_EQ(v->mulAIState, 4u);
        EXPECT_EQ(v->mulSubstate, 91u);
        EXPECT_EQ(Timer(v), 10u);
        // He turns the way it ran; with none he stays as he is.
        EXPECT_EQ(Queue().size() > queued, runs);
    }
}

TEST_F(KRArtificialMalignityDistractionsTest, AVillainWhoseKeysTheMonkeyStoleNoLongerWatchesItPlay) {
    TestVillain* v = Watcher(100, 100);
    // IQ 20 would normally draw him to the monkey, so his indifference further down comes from the
    // theft and not from his wits.
    v->mubIQ = 20;
    v->MonkeySteelsKeysStandardProcedure();
    EXPECT_EQ(v->mbMonkeyFlag, 1);
    EXPECT_EQ(v->mulSubstate, 71u);
    EXPECT_EQ(v->mpCounterpart, AI::mpTheMonkey) << "the animal is his target";
    EXPECT_EQ(v->mposMonkey, Where(200, 100));

    // State and remark are set to known values, so that finding them unchanged shows that the
    // sighting did nothing.
    v->SetState(2, 128);
    v->mulCurrentRemark = KRremarkNone;
    v->OoooooohLookThatFunnyMonkeyStandardProcedure();
    EXPECT_EQ(v->mulSubstate, 128u);
    EXPECT_EQ(v->mulCurrentRemark, KRremarkNone);
    EXPECT_FALSE(v->MonkeyIsStillInteresting());
}

TEST_F(KRArtificialMalignityDistractionsTest, TheCharmLastsFrom30To230ByHobby1AndTheWitnessesAreTheComradesAwakeInView) {
    PlacedCharacter* ysolde = Character(160, 100, KRelementTypeYsolde);
    // The three points lie on 230 less twice the hobby: 100 gives 30, 50 gives 130 and 0 gives
    // 230.
    for (auto [hobby, timer] : {std::pair{100, 30u}, std::pair{50, 130u}, std::pair{0, 230u}}) {
        // Set in the profile before the villain is made from it.
        mProfile.maubHobbies[1] = static_cast<uint8_t>(hobby);
        AI::mlistForbiddenRemarks.Destroy();
        TestVillain* v = Guard(100, 100);
        v->FallInLoveStandardProcedure(ysolde);
        EXPECT_EQ(Timer(v), timer) << hobby;
        EXPECT_EQ(v->mulAIState, 4u);
        EXPECT_EQ(v->mulSubstate, 97u);
        EXPECT_EQ(v->mpCounterpart, ysolde);
        EXPECT_EQ(v->mulCurrentRemark, KRremarkWow);
    }
    // At y 500 he is 400 away from the three villains charmed above, twice the radius, so they do
    // not join the witnesses.
    TestVillain* v = Guard(100, 500);
    TestVillain* witness = Guard(130, 510);
    TestVillain* asleep = Guard(120, 490);
    // He lies nearer than the witness does, so it is his state and not the distance that leaves
    // him out.
    asleep->SetState(0, 0);
    // Exactly one radius away, at (100, 700), which already counts as out of view.
    TestVillain* beyond = Guard(100, 500 + AI::muwStandardViewPolygonRadius);
    v->FallInLoveStandardProcedure(ysolde);
    // The two are the charmed villain himself, who comes first, and the one witness.
    EXPECT_EQ(v->mlistUs.Count(), 2);
    EXPECT_EQ(v->mlistUs[0], v);
    EXPECT_GE(v->mlistUs.Find(witness), 0);
    EXPECT_LT(v->mlistUs.Find(asleep), 0);
    EXPECT_LT(v->mlistUs.Find(beyond), 0);
}

TEST_F(KRArtificialMalignityDistractionsTest, ABurningTrailWithoutMarksLeavesTheVillainWhereHeIs) {
    // The static trail pointer is kept so that it can be put back at the end, after the test has
    // cleared it.
    KRPowderMark* before = KRPowderMark::mpPowderMark;
    {
        KRPowderMark trail;
        TestVillain* v = Guard(100, 100);
        v->mubCourage = 0;
        v->BurnBurnBurnStandardProcedure();
        EXPECT_EQ(v->mulAIState, 2u);
        EXPECT_EQ(v->mulSubstate, 128u);
        EXPECT_EQ(v->mpPowderInfo, nullptr);

        // One mark is enough to make the same villain react, and its point becomes the danger
        // point.
        auto* mark = new KRPowderMark::Mark;
        mark->mPoint = QLGeoPoint2D(150, 120);
        mark->mpSector = &mSector;
        trail.mlistMarks.InsertLast(mark);
        v->BurnBurnBurnStandardProcedure();
        EXPECT_EQ(v->mDangerPoint, QLGeoPoint2D(150, 120)) << "he runs from the trail's start";
        EXPECT_EQ(v->mbDangerPointKnown, 1);
    }
    KRPowderMark::mpPowderMark = nullptr;
    TestVillain* v = Guard(100, 300);
    v->BurnBurnBurnStandardProcedure();
    EXPECT_EQ(v->mulAIState, 2u) << "no trail at all";
    KRPowderMark::mpPowderMark = before;
}

TEST_F(KRArtificialMalignityDistractionsTest, AStrollingHorseIsCaughtBySoberGuardsWhoKeepToTheirPlace) {
    struct Case {
        uint8_t hobby;
        uint8_t alcohol;
        uint8_t inHouseAtStart;
        bool catches;
    };
    // Hobby 50 still catches and 51 does not, unless he started in a house. Blood alcohol of 60
    // stops even a hobby of 20.
    for (const Case& c : {Case{50, 0, 0, true}, Case{51, 0, 0, false}, Case{51, 0, 1, true}, Case{20, 60, 0, false}}) {
        // A new horse for each case, so that a claim made in an earlier one does not stick to it.
        auto* horse = Make<Placed<KRElementActorHorse>>(KRelementTypeHorse);
        horse->mpSprite->SetPositionMap(QLGeoPoint2D(200, 100));
        horse->mpSprite->mpSector = &mSector;
        TestVillain* v = Guard(100, 100);
        v->mubHobby = c.hobby;
        v->mubBloodAlcohol = c.alcohol;
        v->mbInHouseAtStart = c.inHouseAtStart;
        v->EventSeesStrollingHorseStandardProcedure(horse);
        const char* label = c.catches ? "catches" : "glances";
        EXPECT_EQ(v->mulSubstate, c.catches ? 148u : 128u) << label << " hobby " << int(c.hobby);
        // The claim is kept on both sides: the villain holds the horse and the horse names the
        // villain. Both must stay null when he only glances.
        EXPECT_EQ(v->mpKeptActor, c.catches ? horse : nullptr) << label;
        EXPECT_EQ(horse->mpClaimedBy, c.catches ? v : nullptr) << label;
        EXPECT_EQ(v->muwPostDirection, c.catches ? 666 : 0) << label;
    }
}

TEST_F(KRArtificialMalignityDistractionsTest, KillingThePrisonersTellsASurrenderingLeaderElseTheVillainHimself) {
    struct Case {
        KRaIState leaderState;
        bool isLeader;
        bool leaderTold;
    };
    // The leader is told only if he is in state 9 and the villain is not leader himself. In the
    // last case the villain's own leader flag wins although mpMenacerLeader names another man in
    // state 9.
    for (const Case& c : {Case{9, false, true}, Case{5, false, false}, Case{9, true, false}}) {
        TestVillain* leader = Guard(200, 100);
        leader->mulAIState = c.leaderState;
        TestVillain* v = Guard(100, 100);
        v->mpMenacerLeader = leader;
        v->mbMenacerLeader = c.isLeader ? 1 : 0;
        v->KillPrisonersStandardProcedure();
        EXPECT_EQ(v->mbMenaceDisturbed, 1);
        // Exactly one of the two gets the cancellation, never both; the disturbed flag is set on
        // the villain in each case.
        EXPECT_EQ(Kills(leader), c.leaderTold ? 1u : 0u) << c.leaderState << (c.isLeader ? " leader" : "");
        EXPECT_EQ(Kills(v), c.leaderTold ? 0u : 1u) << c.leaderState << (c.isLeader ? " leader" : "");
    }
}

}  // namespace

namespace {

// A villain on his way looks for a saddled horse he sees that is free and
// lies on the way, or takes any such horse when the search is forced.
class VillainFreeHorsesTest : public VillainDutyTest {
protected:
    KRElementActorHorse* Horse(float x, float y, bool saddled = true) {
        auto* horse = Make<Placed<KRElementActorHorse>>(KRelementTypeHorse);
        horse->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        horse->mpSprite->mpSector = &mSector;
        horse->mpSprite->ComputePositionAll();
        if (saddled) {
            auto* saddle = new KRElementObject;
            mpEngine->marrayElements.InsertLast(saddle);
            horse->mpAttachedObject = saddle;
        }
        return horse;
    }
    static KRposition Goal(float x, float y) { return KRposition{x, y, nullptr, 0}; }
};

TEST_F(VillainFreeHorsesTest, ASaddledFreeHorseOnTheWayIsFoundAndAnyOtherIsLeft) {
    struct Case {
        const char* label;
        std::function<void(KRElementActorHorse*, TestVillain*)> make;
        float goalX;
        uint16_t flags;
        bool found;
    };
    const std::vector<Case> cases{
        {"on the way", [](KRElementActorHorse*, TestVillain*) {}, 700.0f, 0x200, true},
        {"a near goal is walked to", [](KRElementActorHorse*, TestVillain*) {}, 350.0f, 0x200, false},
        {"a near goal, the search forced", [](KRElementActorHorse*, TestVillain*) {}, 350.0f, 0x1200, true},
        {"forbidden to the villains", [](KRElementActorHorse* h, TestVillain*) { h->mbForbiddenForAI = 1; }, 700.0f,
         0x200, false},
        {"ridden", [](KRElementActorHorse* h, TestVillain* v) { h->mpRider = v; }, 700.0f, 0x200, false},
        {"claimed", [](KRElementActorHorse* h, TestVillain* v) { h->mpClaimedBy = v; }, 700.0f, 0x200, false},
        {"waiting", [](KRElementActorHorse* h, TestVillain*) { h->mlWaitCounter = 10; }, 700.0f, 0x200, false},
        {"without its saddle", [](KRElementActorHorse* h, TestVillain*) { h->mpAttachedObject = nullptr; }, 700.0f,
         0x200, false},
        {"out of sight", [](KRElementActorHorse*, TestVillain* v) { v->mView.muwMaxRadius = 50; }, 700.0f, 0x200,
         false},
    };
    for (const Case& c : cases) {
        TestVillain* v = Guard(100, 100);
        // The wide view comes before the case's own change, because the out of sight case cuts it
        // to 50 while the horse stands about 150 away.
        v->mView.muwMaxRadius = 1000;
        KRElementActorHorse* horse = Horse(250, 110);
        c.make(horse, v);
        EXPECT_EQ(v->LookForFreeHorses(Goal(c.goalX, 100), c.flags), c.found) << c.label;
        EXPECT_EQ(v->mlistFreeHorses.Count(), c.found ? 1 : 0) << c.label;
        // Horse and villain are unlinked, taken out of play and moved far off, so that the next
        // case finds its own horse alone and the expected count of one holds.
        horse->mpRider = nullptr;
        horse->mpClaimedBy = nullptr;
        horse->mpAttachedObject = nullptr;
        horse->mbInPlay = 0;
        horse->mpSprite->SetPositionMap(QLGeoPoint2D(900, 900));
        horse->mpSprite->ComputePositionAll();
        v->mbInPlay = 0;
        v->mpSprite->SetPositionMap(QLGeoPoint2D(900, 50));
        v->mpSprite->ComputePositionAll();
    }
}

TEST_F(VillainFreeHorsesTest, AHorseOffTheWayIsTakenOnlyWhenAnyWillDo) {
    TestVillain* v = Guard(100, 100);
    v->mView.muwMaxRadius = 1000;
    KRElementActorHorse* aside = Horse(100, 400);  // 300 off, 583 from the goal: 591 > 500
    // The figures above fit 300 on foot plus half of the 583 ridden, about 591, against 500 for
    // walking straight there. Flag 0x1000, added in the next call, takes the horse regardless.
    EXPECT_FALSE(v->LookForFreeHorses(Goal(600, 100), 0x200));
    EXPECT_TRUE(v->LookForFreeHorses(Goal(600, 100), 0x1200));
    ASSERT_EQ(v->mlistFreeHorses.Count(), 1);
    EXPECT_EQ(v->mlistFreeHorses[0], aside);
}

// Up in the saddle of the horse he fetched, he rides on to where he was
// going; a horse whose load is cut loose he leaves.
TEST_F(VillainFreeHorsesTest, MountedOnTheFetchedHorseHeRidesOnUnlessItsLoadIsCutLoose) {
    for (const bool cut : {false, true}) {
        TestVillain* v = Guard(100, 100);
        KRElementActorHorse* horse = Horse(100, 100);
        // A value of 1 in mbTied is what marks the load as cut loose here.
        static_cast<KRElementObject*>(horse->mpAttachedObject)->mbTied = cut ? 1 : 0;
        horse->mpRider = v;
        v->mpHorse = horse;
        // The journey he broke off to fetch the horse. Its state and substate, 2 and 125, are what
        // he must return to once mounted.
        v->mSavedGoto.mulState = 2;
        v->mSavedGoto.mulSubstate = 125;
        v->mSavedGoto.mposTarget = KRposition{600.0f, 100.0f, &mSector, 0};
        // The fields are written directly to put him at the moment of mounting, with the horse as
        // his kept actor; the finished action reported below then decides between riding on and
        // leaving it.
        v->mulAIState = 3;
        v->mulSubstate = 68;
        v->mpKeptActor = horse;
        Think(v, KRArtificialMalignity::kActionDone);
        if (cut) {
            EXPECT_EQ(v->mulSubstate, 144u);
            EXPECT_EQ(v->mbRidesToPost, 0);
        } else {
            EXPECT_EQ(v->mulAIState, 2u);
            EXPECT_EQ(v->mulSubstate, 125u) << "back on his way";
            EXPECT_EQ(v->mbRidesToPost, 1);
            // The post keeps the 100 where he stands and does not take over the 600 of the saved
            // target.
            EXPECT_EQ(v->mposPost.mfX, 100.0f);
        }
        // Rider and horse point at each other, so both ends are cleared before the next pass sets
        // up a new pair at the same spot.
        horse->mpRider = nullptr;
        v->mpHorse = nullptr;
        v->mulAIState = 10;
        v->mbInPlay = 0;
    }
}

}  // namespace
