// The attacking villain after the shooting: the hunt's timer (pursuit or a
// call for help), taking a prisoner, the Gatling gun's fire and standing
// down, the comrade gone berserk, the surround walk, and the new overview
// a step takes when its target is gone.
#include <gtest/gtest.h>

#include <vector>

#include "VillainBattleTestSupport.h"
#include "VillainSeekingTestSupport.h"
#include "game/objects/KRElementObject.h"

namespace {

// Puts an attacking villain of state 10 straight into one substate, sends him stimuli or lets his
// timer expire, and checks the step he takes by his substate, timer, view cone, list of enemies
// and launched sequence elements. Hunter gives him a place, post, profile, view range and IQ; the
// test adds the target, gun or path. The steps before that substate have not run, so what they
// would have filled in must come from the test. Where a test goes through several substates, each
// stimulus builds on the state the previous one left.
class KRArtificialMalignityHuntTest : public VillainBattleTest {
protected:
    // An attacking villain in the substate at (x, y), sober, seeing far.
    SearchingVillain* Hunter(KRsubstate substate, float x = 100, float y = 100) {
        auto* v = Make<SearchingVillain>();
        v->mpSprite->mMoveBox = QLGeoBoundingBox2D(-5, -5, 5, 5);
        v->mpSprite->mulPosture = 0;
        v->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        v->mpSprite->mpSector = &mSector;
        v->mpSprite->ComputePositionAll();
        v->mPostPosition = QLGeoPoint2D(x, y);
        v->mpPostSector = &mSector;
        v->mpProfile = &mProfile;
        v->mView.muwMaxRadius = 1000;
        v->mubIQ = 50;
        v->mulAIState = 10;
        v->mulSubstate = substate;
        return v;
    }
    static std::vector<KRElement*> Them(const KRArtificialMalignity* v) {
        return std::vector<KRElement*>(v->mlistThem.begin(), v->mlistThem.end());
    }
    // The number for east comes from the vector's own GetSector0to15, so the gun test does not
    // depend on where the sixteen sectors begin to count.
    static uint16_t Eastward() { return static_cast<uint16_t>(QLGeoVector2D(1, 0).GetSector0to15(1.0f)); }
};

TEST_F(KRArtificialMalignityHuntTest, AfterAShotTheListenerTakesAnOverviewAndTheWatcherCountsWhomHeSees) {
    SearchingVillain* v = Hunter(170);
    v->mposInterest = Where(100, 300);
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 167u) << "a new battle overview";

    SearchingVillain* w = Hunter(171);
    PlacedCharacter* pellam = Character(300, 100);
    Think(w, 0, pellam);
    // The same sighting again: the count of 1 below shows that a man already in mlistThem is not
    // entered twice.
    Think(w, 0, pellam);
    ASSERT_EQ(w->mlistThem.Count(), 1);
    EXPECT_EQ(w->mlistThem[0], pellam);
    EXPECT_EQ(w->mulSubstate, 171u);
}

TEST_F(KRArtificialMalignityHuntTest, APrisonerIsTakenWithinFiftyUnitsAndNoFurther) {
    // He stands at x = 100, the man at 150 or 151. At 50 units the last timer leads to 178 and
    // command 44, at 51 straight to the overview 167, so the border itself is within reach.
    for (float distance : {50.0f, 51.0f}) {
        SCOPED_TRACE(distance);
        SearchingVillain* v = Hunter(175);
        PlacedCharacter* held = Character(100 + distance, 100);
        v->mpCounterpart = held;
        // In posture 2 he must rise first: one stimulus 6 launches command 65 and stops at 176,
        // and a second is needed for 177. In posture 0, as in the next test, he thinks on by
        // himself.
        v->mpSprite->mulPosture = 2;
        Think(v, 6);
        EXPECT_EQ(v->mulSubstate, 176u);
        EXPECT_EQ(LaunchedCommands(v), std::vector<uint32_t>{65});
        Think(v, 6);
        EXPECT_EQ(v->mulSubstate, 177u);
        EXPECT_EQ(v->mslViewConeType, 2);
        const size_t before = Launched(v).size();
        Expire(v);
        if (distance == 50.0f) {
            EXPECT_EQ(v->mulSubstate, 178u);
            ASSERT_EQ(Launched(v).size(), before + 1);
            EXPECT_EQ(Launched(v).back()->meCommand, 44u);
            EXPECT_EQ(Launched(v).back()->mpTarget, held);
            Think(v, 6);
        } else {
            EXPECT_EQ(Launched(v).size(), before);
        }
        EXPECT_EQ(v->mulSubstate, 167u) << "a new battle overview";
        v->mpCounterpart = nullptr;
    }
}

TEST_F(KRArtificialMalignityHuntTest, ThePrisonerTakerStandingUpThinksOnAndWithoutATargetLooksAround) {
    SearchingVillain* v = Hunter(175);
    Think(v, 6);
    // The test sends a single 6; the second entry is his own, since Hunter leaves him in posture
    // 0. That step finds no counterpart and so leads out of the fight into state 4.
    EXPECT_EQ(v->mThought, (std::vector<uint32_t>{6, 6})) << "standing already: the next step at once";
    EXPECT_EQ(v->mulAIState, 4u);
    EXPECT_EQ(v->mulSubstate, 79u);
    EXPECT_EQ(v->mubLookAroundCounter, 3);
    EXPECT_EQ(Timer(v), 60u);
}

TEST_F(KRArtificialMalignityHuntTest, TheGunFiresAtAnEnemyInItsArcAndStandsDownWhenNoneIsLeft) {
    SearchingVillain* v = Hunter(180);
    Thing* gun = MansGun(v);
    gun->muwCount = 100;
    // Start and end are the same sector. Seen from (100, 100), the man at (200, 100) is due east
    // and inside it, the one at (0, 100) exactly opposite and outside.
    gun->muwArcStart = gun->muwArcEnd = Eastward();
    PlacedCharacter* east = Character(200, 100);
    PlacedCharacter* west = Character(0, 100);
    // Known for what they are, both join his list as he sees them.
    v->mulAwareness = 4;
    for (PlacedCharacter* enemy : {east, west}) MakesOut(v, enemy);
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 181u);
    EXPECT_EQ(v->mpCounterpart, east);
    EXPECT_EQ(v->mslViewConeType, 12);
    EXPECT_EQ(v->mulAlertStatus, 2u);
    ASSERT_FALSE(Launched(v).empty());
    for (KRSequenceElement* shot : Launched(v)) EXPECT_EQ(shot->mpTarget, east);

    // The burst done, the gun looks for enemies again; the one in its arc
    // goes out of sight, only one behind it is left.
    Think(v, 6);
    EXPECT_EQ(v->mulSubstate, 180u);
    EXPECT_EQ(Timer(v), 5u);
    // Detection set to 0 takes the man out of mlistThem at once. The list is not empty afterwards:
    // an enemy is still known, but none the gun can reach.
    v->UpdateDetection(static_cast<uint8_t>(east->GetListIndex()), 0);
    EXPECT_EQ(Them(v), std::vector<KRElement*>{west});
    // The burst stays in the list of launched elements, so this count marks its end and later
    // serves as the index of the first element of standing down.
    const size_t fired = Launched(v).size();
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 182u);
    EXPECT_EQ(v->mpCounterpart, nullptr);
    EXPECT_EQ(Timer(v), 30u);
    EXPECT_EQ(Launched(v).size(), fired);

    // Here he has the gun and posture 13; the villain of the next test has neither and gets the
    // turn 29 without command 62.
    v->mpSprite->mulPosture = 13;
    v->mPostFacing = QLGeoVector2D(0, 1);
    Expire(v);
    EXPECT_EQ(v->mulAIState, 2u);
    EXPECT_EQ(v->mulSubstate, 139u);
    EXPECT_EQ(v->mulAlertStatus, 0u);
    const std::vector<KRSequenceElement*> all = Launched(v);
    ASSERT_EQ(all.size(), fired + 2);
    EXPECT_EQ(all[fired]->meCommand, 29u);
    EXPECT_EQ(all[fired]->mulValue, static_cast<uint32_t>(QLGeoVector2D(0, 1).GetSector0to15(1.0f)));
    EXPECT_EQ(all[fired + 1]->meCommand, 62u);
    EXPECT_EQ(all[fired + 1]->muwStep, 2);
}

TEST_F(KRArtificialMalignityHuntTest, StandingDownAwayFromTheGunOnlyTurns) {
    SearchingVillain* v = Hunter(182);
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 139u);
    EXPECT_EQ(LaunchedCommands(v), std::vector<uint32_t>{29});
}

TEST_F(KRArtificialMalignityHuntTest, TheHuntsTimerPursuesOrCallsForHelp) {
    struct Case {
        uint8_t hobby;
        uint8_t alcohol;
        KRaIState state;
        KRsubstate substate;
    };
    // Either value alone ends the pursuit. Hobby 10 with alcohol 0 goes to state 3; hobby 60, or
    // alcohol 80 with the hobby still at 10, goes to state 4 to call for help.
    for (const Case& c : {Case{10, 0, 3, 14}, Case{60, 0, 4, 119}, Case{10, 80, 4, 119}}) {
        SCOPED_TRACE(c.hobby * 1000 + c.alcohol);
        SearchingVillain* v = Hunter(173);
        v->mpCounterpart = Character(300, 100);
        v->mubHobby = c.hobby;
        v->mubBloodAlcohol = c.alcohol;
        v->mbSeekingLostTarget = 1;
        v->mposInterest = Where(250, 120);
        Expire(v);
        EXPECT_EQ(v->mbSeekingLostTarget, 0);
        EXPECT_EQ(v->mulAIState, c.state);
        EXPECT_EQ(v->mulSubstate, c.substate);
        if (c.state == 4) {
            EXPECT_EQ(v->mubLookAroundCounter, 6);
            EXPECT_EQ(v->mslViewConeType, 8);
            EXPECT_EQ(Timer(v), 60u);
        } else {
            EXPECT_EQ(v->mslViewConeType, 2);
            EXPECT_EQ(v->mulCurrentRemark, KRArtificialMalignity::kIWillGetYou);
        }
    }
}

TEST_F(KRArtificialMalignityHuntTest, TheHuntEndsAtAFallenTargetOrInASearchForAnObject) {
    SearchingVillain* v = Hunter(173);
    PlacedCharacter* fallen = Character(300, 100);
    fallen->mpSprite->mulPosture = 14;
    v->mpCounterpart = fallen;
    // The timer of 173 again, but a target in posture 14 sends him to 174, neither into the
    // pursuit nor for help.
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 174u);

    // Closer to the body: the villain looks down at it a while.
    Think(v, 4);
    EXPECT_EQ(v->mslViewConeType, 7);
    EXPECT_EQ(Timer(v), 30u);
    ASSERT_FALSE(Launched(v).empty());
    EXPECT_EQ(Launched(v).back()->meCommand, 153u);
    EXPECT_EQ(Launched(v).back()->mulValue, 40u);
    Expire(v);
    EXPECT_EQ(v->mulAIState, 2u) << "back to duty";

    // An object (the scarecrow) is searched for by a clever villain and
    // walked up to by a dull one.
    for (uint8_t iq : {50, 10}) {
        SCOPED_TRACE(iq);
        SearchingVillain* w = Hunter(173);
        auto* decoy = Make<Placed<KRElementObject>>(KRelementTypeObject);
        decoy->mpSprite->SetPositionMap(QLGeoPoint2D(250, 100));
        decoy->mpSprite->mpSector = &mSector;
        w->mpCounterpart = decoy;
        w->mubHobby = 10;
        w->mubIQ = iq;
        Expire(w);
        // The 19 just tells the test's two values, 50 and 10, apart. The first starts a search of
        // radius 200 around the object at x = 250, the second gets that place as his point of
        // interest and no search.
        if (iq > 19) {
            ASSERT_EQ(w->mSearches.size(), 1u);
            EXPECT_EQ(w->mSearches[0].centre.mfX, 250.0f);
            EXPECT_EQ(w->mSearches[0].radius, 200);
            EXPECT_EQ(w->mSearches[0].flags, 2);
        } else {
            EXPECT_TRUE(w->mSearches.empty());
            EXPECT_EQ(w->mulAIState, 3u);
            EXPECT_EQ(w->mulSubstate, 66u);
            EXPECT_EQ(w->mposInterest.mfX, 250.0f);
        }
    }
}

TEST_F(KRArtificialMalignityHuntTest, AStepWhoseTargetIsGoneTakesANewOverview) {
    SearchingVillain* v = Hunter(174);
    Think(v, 4);
    EXPECT_EQ(v->mulSubstate, 167u);
    // Both steps end in the overview 167 but differ on the menace: 174 leaves the flag at 0, 184
    // below leaves it at 1. The substate alone would not show a mix-up.
    EXPECT_EQ(v->mbMenaceAllowed, 0);

    SearchingVillain* w = Hunter(184);
    Think(w, 5);
    EXPECT_EQ(w->mulSubstate, 167u);
    EXPECT_EQ(w->mbMenaceAllowed, 1);

    SearchingVillain* x = Hunter(183);
    KRStimulus shot(3, KRStimulus::kNoise);
    shot.mnoise.mulType = 4;
    shot.mnoise.mposition = Where(150, 100);
    x->Think(shot);
    EXPECT_EQ(x->mulSubstate, 167u) << "no target to listen for";
}

TEST_F(KRArtificialMalignityHuntTest, ABerserkComradeInSightIsShotAtElseTheVillainGoesBackToDuty) {
    SearchingVillain* v = Hunter(183);
    TestVillain* mad = At(200, 100);
    v->mpComradeOfInterest = mad;
    mad->mbBerserkFlag = 1;
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 184u);
    EXPECT_EQ(v->mslViewConeType, 11);
    ASSERT_EQ(LaunchedCommands(v), std::vector<uint32_t>{50});
    EXPECT_EQ(Launched(v)[0]->mpTarget, mad);

    mad->mbBerserkFlag = 0;
    Think(v, 6);
    EXPECT_EQ(v->mulAIState, 2u);
}

TEST_F(KRArtificialMalignityHuntTest, TheSurroundWalkTakesThePathsPositionsThenLooksAndSeeks) {
    SearchingVillain* v = Hunter(186);
    v->mposInterest = Where(400, 100);
    v->mlistTrail.InsertLast(new KRposition(Where(150, 100)));
    v->mlistTrail.InsertLast(new KRposition(Where(200, 100)));
    // The first position becomes the goto target and leaves the list, so the count falls from 2 to
    // 1. Stimulus 5 below takes the second in the same way, from 1 to 0, so the walk goes on after
    // either.
    Think(v, 4);
    EXPECT_EQ(v->mulSubstate, 187u);
    EXPECT_EQ(v->mulAlertStatus, 1u);
    EXPECT_EQ(v->mlistTrail.Count(), 1);
    EXPECT_EQ(v->mposGotoTarget.mfX, 150.0f);
    Think(v, 5);
    EXPECT_EQ(v->mlistTrail.Count(), 0);
    EXPECT_EQ(v->mposGotoTarget.mfX, 200.0f);

    v->mvLostTargetDirection = QLGeoVector2D(1, 0);
    Think(v, 4);
    EXPECT_EQ(v->mulSubstate, 188u);
    EXPECT_EQ(v->mvLostTargetDirection.x, 0.0f);
    EXPECT_EQ(v->mslViewConeType, 2);
    EXPECT_TRUE(v->mSearches.empty());

    Think(v, 4);
    ASSERT_EQ(v->mSearches.size(), 1u);
    // The search is centred on the villain, not on mposInterest at x = 400. His sprite is still at
    // (100, 100), because the test checks goto targets without walking him to them.
    EXPECT_EQ(v->mSearches[0].centre.mfX, 100.0f);
    EXPECT_EQ(v->mSearches[0].centre.mfY, 100.0f);
    EXPECT_EQ(v->mSearches[0].radius, 300);
    EXPECT_EQ(v->mSearches[0].flags, 8);
    EXPECT_EQ(v->mSearches[0].direction, 666);
}

TEST_F(KRArtificialMalignityHuntTest, ASurroundWalkStartedWithoutAPathGoesStraightToItsEnd) {
    SearchingVillain* v = Hunter(186);
    v->mposInterest = Where(400, 100);
    Think(v, 4);
    EXPECT_EQ(v->mulSubstate, 188u);
    EXPECT_EQ(v->mslViewConeType, 2);
}

TEST_F(KRArtificialMalignityHuntTest, TheChaseTakesUpTheLostElementAndPursuesIt) {
    SearchingVillain* v = Hunter(185);
    PlacedCharacter* runner = Character(300, 120);
    Think(v, 2, runner);
    EXPECT_EQ(v->mpLostTarget, runner);
    EXPECT_EQ(v->mposInterest.mfX, 300.0f);
    // The sighting notes the runner and his position, while the flag turns 1 only when the timer
    // starts the pursuit. The timer of 173 does the reverse and clears that flag.
    EXPECT_EQ(v->mbSeekingLostTarget, 0);
    Expire(v);
    EXPECT_EQ(v->mulAIState, 3u);
    EXPECT_EQ(v->mulSubstate, 14u);
    EXPECT_EQ(v->mbSeekingLostTarget, 1);
}

TEST_F(KRArtificialMalignityHuntTest, TheBerserkEntryHoldsInEveryHuntingSubstate) {
    for (KRsubstate s : {170u, 173u, 177u, 180u, 184u, 185u, 186u, 188u}) {
        SCOPED_TRACE(s);
        SearchingVillain* v = Hunter(s);
        // Stimulus 26 must give the same state, substate and timer from each start in the list
        // above, whatever step it interrupts.
        Think(v, 26);
        EXPECT_EQ(v->mulAIState, 11u);
        EXPECT_EQ(v->mulSubstate, 218u);
        EXPECT_EQ(Timer(v), 20u);
    }
}

}  // namespace
