// The villain's periodic work: the dead and the concussed, health into
// stress, tiredness and stress by what the villain does, the berserk
// sequence, waiting deadlocks, drunken remarks, stale hints and the idle
// villain's return to duty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "PlacedCharacter.h"
#include "VillainTestSupport.h"
#include "game/actors/KRElementActorAnimal.h"

namespace {

using AI = KRArtificialIntelligence;
using Brain = KRArtificialMalignity;

// A villain that notes the deadlock and trouble stimuli it is handed
// without reacting: it keeps waiting where it is.
class WaitingVillain : public TestVillain {
public:
    bool Think(KRStimulus& stimulus) override {
        if (stimulus.mulKind == Brain::kComradeInTrouble) {
            mTroubled.push_back(stimulus.mpElement);
            return true;
        }
        if (stimulus.mulKind != Brain::kWaitDeadlock) return TestVillain::Think(stimulus);
        mPayloads.push_back(stimulus.muwValue);
        return true;
    }
    std::vector<uint16_t> mPayloads;
    std::vector<KRElement*> mTroubled;
};

class KRArtificialMalignityPeriodicTest : public VillainTest {
protected:
    void SetUp() override {
        VillainTest::SetUp();
        mpOldCounter = KRElementActorAnimal::mpUniversalFrameCounter;
        KRElementActorNPC::SetUniversalFrameCounter(&mulFrame);
        AI::mlistForbiddenRemarks.Destroy();
        AI::mbFreeze = false;
        std::srand(11);
    }
    void TearDown() override {
        AI::mlistForbiddenRemarks.Destroy();
        AI::mbFreeze = false;
        KRElementActorNPC::SetUniversalFrameCounter(mpOldCounter);
        VillainTest::TearDown();
    }
    // On duty at its post, calm, sober, idle, with traits that let the
    // counters be read plainly.
    template <typename V = TestVillain>
    V* Guard(float x, float y, KRsubstate substate = 128) {
        auto* v = Make<V>();
        v->mpSprite->mMoveBox = QLGeoBoundingBox2D(-5, -5, 5, 5);
        v->mpSprite->mulPosture = 0;
        v->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        v->mpSprite->mpSector = &mSector;
        v->mpSprite->ComputePositionAll();
        v->mulAIState = 2;
        v->mulSubstate = substate;
        v->mPostPosition = QLGeoPoint2D(x, y);
        v->mpPostSector = &mSector;
        v->muwListIndex = 3;
        v->mswLifePoints = 80;
        v->mubLastHealth = 80;
        v->mubFitness = 50;
        v->mubAggressiveness = 20;
        v->mubStress = 20;
        return v;
    }
    static int Count(const TestVillain* v, uint32_t kind) {
        return static_cast<int>(std::count(v->mThought.begin(), v->mThought.end(), kind));
    }
    uint32_t mulFrame = 1000;
    uint32_t* mpOldCounter = nullptr;
};

TEST_F(KRArtificialMalignityPeriodicTest, ADeadVillainOnlyMeasuresTheTimeWhenFirstInTheList) {
    for (uint16_t index : {0, 1}) {
        TestVillain* v = Guard(100, 100);
        v->muwListIndex = index;
        v->mpSprite->mulPosture = 14;
        v->marrCuriosity[2] = 5;
        v->mswLifePoints = 0;
        v->mubTiredness = 40;
        v->mubBerserkCounter = 1;
        AI::mulClockTicksIn16FramesUsedForAM = 77;
        v->The16thFrame(0);
        EXPECT_EQ(AI::mulClockTicksIn16FramesUsedForAM, index == 0 ? 0u : 77u) << index;
        EXPECT_EQ(v->marrCuriosity[2], 5) << index;
        EXPECT_EQ(v->mubStress, 20) << index;
        EXPECT_EQ(v->mubShownTiredness, 0) << index;
        EXPECT_EQ(v->mubBerserkCounter, 1) << index;
        EXPECT_TRUE(v->mThought.empty()) << index;
    }
}

TEST_F(KRArtificialMalignityPeriodicTest, AConcussedVillainIsKnockedOutAgainEveryPassAndCountersDecay) {
    TestVillain* v = Guard(100, 100);
    v->marrCuriosity[0] = 2;
    v->marrCuriosity[7] = 0;
    v->muwQuestionCooldown = 1;
    v->mubTiredness = 2;
    v->mbUnconscious = 1;
    for (int pass = 0; pass < 3; ++pass) {
        v->mulAIState = 2;
        v->mulSubstate = 128;
        v->The16thFrame(16);
        EXPECT_EQ(v->mulAIState, 0u) << pass;
        EXPECT_EQ(v->mulSubstate, 2u) << pass;
    }
    EXPECT_EQ(v->marrCuriosity[0], 0);
    EXPECT_EQ(v->marrCuriosity[7], 0);
    EXPECT_EQ(v->muwQuestionCooldown, 0);
    // The shown tiredness follows one step per pass.
    EXPECT_EQ(v->mubShownTiredness, 2);
    v->mubTiredness = 0;
    v->mbUnconscious = 0;
    v->mulSubstate = 128;
    v->The16thFrame(16);
    EXPECT_EQ(v->mubShownTiredness, 1);
}

TEST_F(KRArtificialMalignityPeriodicTest, LostHealthBecomesStressOnceWithinAggressivenessAndHundred) {
    TestVillain* v = Guard(100, 100);
    // The alert ramp up: no stress decay, so the stress shows the loss alone.
    v->muwSuspectLevels[0] = 100;
    v->mswLifePoints = 50;
    v->The16thFrame(16);
    EXPECT_EQ(v->mubStress, 50);
    EXPECT_EQ(v->mubLastHealth, 50);
    v->The16thFrame(16);
    EXPECT_EQ(v->mubStress, 50);
    // Healing keeps the lower mark: only a fall below it counts.
    v->mswLifePoints = 70;
    v->The16thFrame(16);
    EXPECT_EQ(v->mubLastHealth, 50);
    EXPECT_EQ(v->mubStress, 50);
    v->mswLifePoints = 20;
    v->The16thFrame(16);
    EXPECT_EQ(v->mubStress, 80);
    v->mswLifePoints = 0;
    v->The16thFrame(16);
    EXPECT_EQ(v->mubStress, 100);
    // Calm again: the stress falls by 3 a pass down to the aggressiveness.
    v->muwSuspectLevels[0] = 0;
    for (int pass = 0; pass < 40; ++pass) v->The16thFrame(16);
    EXPECT_EQ(v->mubStress, 20);
}

TEST_F(KRArtificialMalignityPeriodicTest, LifePointsBelowZeroCountAsZero) {
    TestVillain* v = Guard(100, 100);
    v->muwSuspectLevels[0] = 100;
    v->mubStress = 20;
    v->mubLastHealth = 40;
    v->mswLifePoints = -5;
    v->The16thFrame(16);
    EXPECT_EQ(v->mubStress, 60);
    EXPECT_EQ(v->mubLastHealth, 0);
    v->mubStress = 20;
    v->mswLifePoints = -3;
    v->The16thFrame(16);
    v->mswLifePoints = 30;
    v->The16thFrame(16);
    EXPECT_EQ(v->mubStress, 20);
    EXPECT_EQ(v->mubLastHealth, 0);
}

TEST_F(KRArtificialMalignityPeriodicTest, TirednessFollowsTheActionInSinglePrecision) {
    struct Case {
        uint32_t action;
        uint8_t fitness, before, after;
    };
    const Case cases[] = {
        {3, 50, 10, 10},   // 0.5 is lost to the truncation
        {4, 0, 10, 11},
        {5, 50, 10, 12},   // 2.5
        {19, 50, 10, 11},  // 1
        {69, 1, 10, 11},   // 1.98
        {5, 1, 99, 100},   // capped
        {0, 1, 10, 10},    // standing still
        {2, 1, 10, 10},
        {5, 111, 3, 2},    // fitter than 100: running rests him
        {5, 255, 3, 0},    // and never below 0
    };
    for (const Case& c : cases) {
        TestVillain* v = Guard(100, 100);
        v->meIdleAnimation = c.action;
        v->mubFitness = c.fitness;
        v->mubTiredness = c.before;
        v->The16thFrame(16);
        EXPECT_EQ(v->mubTiredness, c.after) << c.action << " " << int(c.fitness);
    }
}

TEST_F(KRArtificialMalignityPeriodicTest, StressDecaysBySubstateAndAlert) {
    struct Case {
        KRsubstate substate;
        uint16_t alertRamp;
        uint8_t searching, macroTimer, after;
    };
    const Case cases[] = {
        {128, 0, 0, 0, 47},     // active and calm: 3
        {128, 100, 0, 0, 50},   // active on alert: kept
        {128, 0, 1, 0, 50},     // searching for a comrade: kept
        {6, 100, 0, 0, 40},     // the pause before the patrol: 10
        {122, 100, 0, 1, 40},   // waiting at a waypoint: 10
    };
    for (const Case& c : cases) {
        TestVillain* v = Guard(100, 100, c.substate);
        v->mubStress = 50;
        v->muwSuspectLevels[0] = c.alertRamp;
        v->mbSearchingComrade = c.searching;
        v->mbMacroRunning = c.macroTimer;
        v->mbMacroTimer = c.macroTimer;
        v->The16thFrame(16);
        EXPECT_EQ(v->mubStress, c.after) << c.substate;
    }
    // Resting lowers the tiredness by the draw, down to the fitness.
    TestVillain* v = Guard(100, 100, 6);
    v->mubTiredness = 100;
    v->The16thFrame(16);
    EXPECT_GE(v->mubTiredness, 90);
    EXPECT_LE(v->mubTiredness, 96);
    v->mubTiredness = 54;
    v->The16thFrame(16);
    EXPECT_EQ(v->mubTiredness, 0);
}

TEST_F(KRArtificialMalignityPeriodicTest, ASleeperWithFullTirednessWakesOnTheHundredAndFirstPass) {
    TestVillain* v = Guard(100, 100, 0);
    v->mulAIState = 0;
    v->mubTiredness = 100;
    v->mubStress = 90;
    int woke = 0;
    for (int pass = 1; pass <= 120 && woke == 0; ++pass) {
        v->The16thFrame(16);
        if (Count(v, Brain::kCalmedDown) != 0) woke = pass;
    }
    EXPECT_EQ(woke, 101);
    EXPECT_EQ(v->mubStress, 20);

    // Not while a waypoint command runs.
    TestVillain* w = Guard(200, 100, 0);
    w->mulAIState = 0;
    w->mbMacroRunning = 1;
    for (int pass = 0; pass < 5; ++pass) w->The16thFrame(16);
    EXPECT_EQ(Count(w, Brain::kCalmedDown), 0);
}

TEST_F(KRArtificialMalignityPeriodicTest, LiraetoxineTurnsBerserkAfterFivePassesForFifteen) {
    TestVillain* v = Guard(100, 100);
    v->ApplyLiraetoxine(QLGeoPoint2D(200, 100));
    int berserk = 0, calm = 0;
    for (int pass = 1; pass <= 40 && calm == 0; ++pass) {
        v->The16thFrame(16);
        if (berserk == 0 && Count(v, Brain::kGoesBerserk) != 0) berserk = pass;
        if (Count(v, Brain::kCalmedDown) != 0) calm = pass;
        // Through the phase the level stays full; the flag that he shoots
        // at people is another field, which the berserk entry cleared.
        if (berserk != 0 && calm == 0) {
            EXPECT_EQ(v->mubBerserkCounter, 100) << pass;
            EXPECT_EQ(v->mbBerserkFlag, 0) << pass;
            EXPECT_EQ(v->mulAIState, 11u) << pass;
        }
    }
    EXPECT_EQ(berserk, 5);
    EXPECT_EQ(calm, 20);
    EXPECT_EQ(v->mubBerserkCounter, 0);
    EXPECT_EQ(v->muwBerserkTimer, 0);
    EXPECT_EQ(Count(v, Brain::kCalmedDown), 1);
}

TEST_F(KRArtificialMalignityPeriodicTest, VillainsWaitingForEachOtherGetTheDeadlockEveryPass) {
    auto* a = Guard<WaitingVillain>(100, 100, 150);
    auto* b = Guard<WaitingVillain>(200, 100, 150);
    auto* c = Guard<WaitingVillain>(300, 100, 150);
    a->muwAwaitedWaypoint = 4;
    c->muwAwaitedWaypoint = 9;
    a->mpWaitingFor = b;
    b->mpWaitingFor = c;
    c->mpWaitingFor = a;
    for (int pass = 0; pass < 3; ++pass)
        for (WaitingVillain* v : {a, b, c}) v->The16thFrame(16);
    EXPECT_EQ(a->mPayloads, std::vector<uint16_t>(3, 4));
    EXPECT_EQ(c->mPayloads, std::vector<uint16_t>(3, 9));
    EXPECT_EQ(b->mPayloads.size(), 3u);
    // Once one leaves the waiting substate the chain is broken.
    b->mulSubstate = 133;
    a->The16thFrame(16);
    c->The16thFrame(16);
    EXPECT_EQ(a->mPayloads.size(), 3u);
    EXPECT_EQ(c->mPayloads.size(), 3u);

    // A real villain takes the deadlock up and stops waiting.
    TestVillain* d = Guard(400, 100, 150);
    TestVillain* e = Guard(500, 100, 150);
    d->mpWaitingFor = e;
    e->mpWaitingFor = d;
    d->muwAwaitedWaypoint = 2;
    d->The16thFrame(16);
    EXPECT_EQ(Count(d, Brain::kWaitDeadlock), 1);
    EXPECT_NE(d->mulSubstate, 150u);
    e->The16thFrame(16);
    EXPECT_EQ(Count(e, Brain::kWaitDeadlock), 0);
}

TEST_F(KRArtificialMalignityPeriodicTest, DrunkenRemarksNarrowAsTheAlcoholFalls) {
    TestVillain* v = Guard(100, 100);
    v->mubBloodAlcohol = 90;
    std::vector<int> seen[4];
    for (int check = 0; check < 90; ++check) {
        v->mulCurrentRemark = KRremarkNone;
        AI::mlistForbiddenRemarks.Destroy();
        v->The16thFrame(0);
        const int span = check < 5 ? 0 : check < 40 ? 1 : check < 70 ? 2 : 3;
        seen[span].push_back(v->mulCurrentRemark == KRremarkNone ? -1 : static_cast<int>(v->mulCurrentRemark));
    }
    EXPECT_EQ(v->mubBloodAlcohol, 0);
    const std::pair<int, int> ranges[3] = {{39, 41}, {39, 40}, {39, 39}};
    const size_t sizes[3] = {5, 35, 30};
    for (int span = 0; span < 3; ++span) {
        ASSERT_EQ(seen[span].size(), sizes[span]);
        for (int remark : seen[span]) {
            EXPECT_GE(remark, ranges[span].first) << span;
            EXPECT_LE(remark, ranges[span].second) << span;
        }
    }
    EXPECT_NE(std::count(seen[1].begin(), seen[1].end(), 40), 0);
    EXPECT_EQ(seen[3], std::vector<int>(20, -1));

    // Sleeping or on alert he only sobers up.
    TestVillain* w = Guard(200, 100);
    w->mubBloodAlcohol = 90;
    w->mulAlertStatus = 1;
    w->muwSuspectLevels[1] = 100;
    w->The16thFrame(0);
    EXPECT_EQ(w->mulCurrentRemark, KRremarkNone);
    EXPECT_EQ(w->mubBloodAlcohol, 89);
}

TEST_F(KRArtificialMalignityPeriodicTest, TheSlowChecksRunOnlyOnTheirFrames) {
    TestVillain* v = Guard(100, 100);
    v->meIdleAnimation = 207;
    v->mbMayIdle = 0;
    v->mbDazzleImmunity = 0;
    v->mlistBigBrothers.InsertLast(v);
    v->mulHintFrame = 0;
    mulFrame = 30000;
    v->The16thFrame(48);
    EXPECT_EQ(v->mbMayIdle, 0);
    v->The16thFrame(64);
    EXPECT_EQ(v->mbMayIdle, 1);
    EXPECT_EQ(v->mbDazzleImmunity, 1);
    // The hint is stale only past 30000 frames, and only on the 256th frame.
    v->The16thFrame(0);
    EXPECT_EQ(v->mlistBigBrothers.Count(), 1);
    mulFrame = 30001;
    v->The16thFrame(128);
    EXPECT_EQ(v->mlistBigBrothers.Count(), 1);
    v->The16thFrame(0);
    EXPECT_TRUE(v->mlistBigBrothers.IsEmpty());
    // A hint time ahead of the counter (a counter started anew) is not stale.
    v->mlistBigBrothers.InsertLast(v);
    v->mulHintFrame = 50000;
    mulFrame = 1000;
    v->The16thFrame(0);
    EXPECT_EQ(v->mlistBigBrothers.Count(), 1);
}

TEST_F(KRArtificialMalignityPeriodicTest, AnIdleVillainReturnsToDutyOnTheEleventhCheckUnlessExempt) {
    // Watching at his post (exempt) and held by the script (149) keep
    // counting; a villain in the middle of an errand goes back.
    struct Case {
        KRsubstate substate;
        bool returns;
    };
    for (const Case& c : {Case{128, false}, Case{149, false}, Case{140, true}}) {
        TestVillain* v = Guard(100, 100, c.substate);
        v->mulAlertStatus = 1;
        for (int check = 1; check <= 10; ++check) v->The16thFrame(0);
        EXPECT_EQ(v->muwAIIdleCounter, 10) << c.substate;
        EXPECT_EQ(v->mulSubstate, c.substate);
        // The alert is dropped at once, but never for the script's villain.
        EXPECT_EQ(v->mulAlertStatus, c.substate == 149 ? 1u : 0u) << c.substate;
        v->The16thFrame(0);
        EXPECT_EQ(v->muwAIIdleCounter, c.returns ? 0 : 11) << c.substate;
        EXPECT_EQ(v->mulSubstate != c.substate, c.returns) << c.substate;
        for (int check = 0; check < 20 && !c.returns; ++check) v->The16thFrame(0);
        if (c.substate == 149) {
            EXPECT_EQ(v->mulSubstate, 149u);
            EXPECT_EQ(v->mulAlertStatus, 1u);
        }
    }
    // Busy, timed, asleep or frozen: no count.
    TestVillain* busy = Guard(100, 100, 140);
    busy->meIdleAnimation = 3;
    TestVillain* timed = Guard(100, 100, 140);
    timed->mbGeneralTimer = 1;
    TestVillain* asleep = Guard(100, 100, 140);
    asleep->mulAIState = 0;
    for (TestVillain* v : {busy, timed, asleep}) {
        v->The16thFrame(0);
        EXPECT_EQ(v->muwAIIdleCounter, 0);
    }
    AI::mbFreeze = true;
    TestVillain* frozen = Guard(100, 100, 140);
    frozen->The16thFrame(0);
    EXPECT_EQ(frozen->muwAIIdleCounter, 0);
}

TEST_F(KRArtificialMalignityPeriodicTest, AMenacerCallsHisComradesEveryPass) {
    TestVillain* menacer = Guard(100, 100, 194);
    menacer->mulAIState = 5;
    auto* comrade = Guard<WaitingVillain>(150, 100);
    auto* pellam = Make<PlacedCharacter>();
    pellam->mpSprite->SetPositionMap(QLGeoPoint2D(130, 100));
    pellam->mpSprite->mpSector = &mSector;
    pellam->mpSprite->ComputePositionAll();
    menacer->mpCounterpart = pellam;
    for (int pass = 0; pass < 3; ++pass) menacer->The16thFrame(16);
    EXPECT_EQ(comrade->mTroubled, std::vector<KRElement*>(3, menacer));
    // Out of the menace, or holding no playable character, no call.
    menacer->mulAIState = 10;
    menacer->The16thFrame(16);
    menacer->mulAIState = 5;
    menacer->mpCounterpart = comrade;
    menacer->The16thFrame(16);
    EXPECT_EQ(comrade->mTroubled.size(), 3u);
}

TEST_F(KRArtificialMalignityPeriodicTest, StaleErrandsEnd) {
    // An object watched in substate 75 that is gone or hidden sends him back.
    TestVillain* v = Guard(100, 100, 75);
    v->mulAIState = 3;
    v->The16thFrame(16);
    EXPECT_EQ(v->mulAIState, 2u);

    // Waiting in 37 for a leader who no longer gathers: he searches around himself.
    TestVillain* leader = Guard(300, 100, 128);
    TestVillain* w = Guard(100, 100, 37);
    w->mulAIState = 3;
    w->mpAlertedBy = leader;
    leader->mulSubstate = 40;
    w->The16thFrame(16);
    EXPECT_EQ(w->mulSubstate, 37u);
    leader->mulSubstate = 128;
    w->The16thFrame(16);
    EXPECT_NE(w->mulSubstate, 37u);
}

}  // namespace
