// A villain simulating, panicking or surrendering: the charge picked up
// and thrown back by the brave, the run from the danger point, cowering
// and the flight steps; the surrendering villain's watch, hint and escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "VillainBattleTestSupport.h"
#include "game/objects/KRElementProjectile.h"

namespace {

using Brain = KRArtificialMalignity;

// A lit charge that notes the flights it is given instead of computing them.
class TestCharge : public Placed<KRElementProjectile> {
public:
    TestCharge() : Placed<KRElementProjectile>(KRelementTypeObject) { SetObjectType(kTypeDynamite); }
    // The base version is not called, so no path is worked out and a throw leaves mlistTrajectory
    // alone. Both vectors grow together: entry i of mStarts belongs to entry i of mVelocities.
    void ComputeTrajectory(const QLGeoPoint3D& start, const QLGeoVector3D& velocity) override {
        mStarts.push_back(start);
        mVelocities.push_back(velocity);
    }
    std::vector<QLGeoPoint3D> mStarts;
    std::vector<QLGeoVector3D> mVelocities;
};

// The villains stand at (300, 300), most of them put directly into a substate of state 8.
// ChargeFor then hands over what the steps around a charge work with: the charge as stimulus
// source, its fuse, and the danger point with its flag. Nobody walks in these tests; a step is
// judged by its goto target, and a sprite is moved by hand where the arrival matters. Decisions
// that draw on chance are run over several seeds.
class KRArtificialMalignityPanicTest : public VillainBattleTest {
protected:
    // A villain panicking in that substate at (300, 300).
    TestVillain* Panicking(KRsubstate substate) {
        TestVillain* v = Guard(300, 300);
        v->mulAIState = 8;
        v->mulSubstate = substate;
        return v;
    }
    // A charge lying at (x, y) with that much fuse, the villain's danger and object of interest.
    TestCharge* ChargeFor(TestVillain* v, float x, float y, uint16_t fuse) {
        auto* charge = Make<TestCharge>();
        charge->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        charge->mpSprite->mpSector = &mSector;
        charge->mpSprite->ComputePositionAll();
        charge->muwFlightCounter = fuse;
        v->mpStimulusSource = charge;
        v->mDangerPoint = QLGeoPoint2D(x, y);
        v->mbDangerPointKnown = 1;
        return charge;
    }
    // The directions of the turns the villain was given.
    std::vector<uint32_t> Turns(const KRElement* v) const {
        std::vector<uint32_t> turns;
        for (KRSequenceElement* element : Queue())
            if (element->mpSubject == v && element->meCommand == 29) turns.push_back(element->mulValue);
        return turns;
    }
};

TEST_F(KRArtificialMalignityPanicTest, OnlyAChargeWithSixteenTicksLeftIsWorthPickingUp) {
    for (uint16_t fuse : {15, 16}) {
        // The bravest always dares when he may.
        TestVillain* v = Panicking(199);
        v->mubCourage = 100;
        ChargeFor(v, 320, 300, fuse);
        Expire(v);
        // With 16 he goes for the charge, in 201 with a timer of 3. With 15 he runs: the danger
        // point is at x = 320 and he is left of it, so the target is 320 - 120 = 200.
        if (fuse == 16) {
            EXPECT_EQ(v->mulSubstate, 201u);
            EXPECT_EQ(Timer(v), 3u);
            continue;
        }
        EXPECT_EQ(v->mulCurrentRemark, KRremarkInCover);
        EXPECT_EQ(v->mulSubstate, 200u);
        // 120 units from the danger point, on its line through him.
        EXPECT_FLOAT_EQ(v->mposGotoTarget.mfX, 200.0f);
        EXPECT_FLOAT_EQ(v->mposGotoTarget.mfY, 300.0f);
        EXPECT_EQ(v->muwGotoFlags, 21);
    }
    // A coward never does, nor anyone 50 units away or at his Gatling gun.
    for (int trial = 0; trial < 20; ++trial) {
        // Twenty seeds are tried, so that courage 0 is not found to refuse by one lucky draw; a
        // failure names its seed and can be repeated.
        std::srand(static_cast<unsigned>(trial));
        TestVillain* coward = Panicking(199);
        coward->mubCourage = 0;
        ChargeFor(coward, 320, 300, 100);
        Expire(coward);
        EXPECT_EQ(coward->mulSubstate, 200u) << trial;
    }
    TestVillain* far = Panicking(199);
    far->mubCourage = 100;
    // Courage and fuse would be enough here; the 50 units stop him. The run ends at 350 - 120 =
    // 230, counted from the danger point.
    ChargeFor(far, 350, 300, 100);
    Expire(far);
    EXPECT_EQ(far->mulSubstate, 200u);
    EXPECT_FLOAT_EQ(far->mposGotoTarget.mfX, 230.0f);
}

TEST_F(KRArtificialMalignityPanicTest, AChargeThrownBackFliesFifteenAlongHisFacingAndTwelveUp) {
    TestVillain* v = Panicking(202);
    v->mpSprite->muwDirection = 4;
    TestCharge* charge = ChargeFor(v, 305, 300, 60);
    TestVillain* knows = Guard(500, 500);
    knows->mlistKnownObjects.InsertLast(charge);
    // Listed twice, so taking the charge away has to remove both entries before it is given back,
    // or the count checked below would be above 1. The unaware villain goes from none to one.
    knows->mlistKnownObjects.InsertLast(charge);
    knows->mpObjectSeen = charge;
    TestVillain* unaware = Guard(600, 600);
    Expire(v);

    ASSERT_EQ(charge->mVelocities.size(), 1u);
    QLGeoVector2D along;
    // The expected direction is the unit vector of sector 4, the sprite's muwDirection. The throw
    // must follow his facing and not the line from him to the charge.
    along.SetSector0to15(4, 1.0f);
    EXPECT_FLOAT_EQ(charge->mVelocities[0].x, along.x * 15.0f);
    EXPECT_FLOAT_EQ(charge->mVelocities[0].y, along.y * 15.0f);
    EXPECT_FLOAT_EQ(charge->mVelocities[0].z, 12.0f);
    const QLGeoVector3D& at = charge->mpSprite->mPosition3D;
    EXPECT_EQ(charge->mStarts[0].x, at.x);
    EXPECT_EQ(charge->mStarts[0].y, at.y);
    EXPECT_EQ(charge->mStarts[0].z, at.z);
    // Taken from every NPC's objects and given back: each knows it once, as new.
    for (TestVillain* npc : {v, knows, unaware})
        EXPECT_EQ(std::count(npc->mlistKnownObjects.begin(), npc->mlistKnownObjects.end(), charge), 1);
    EXPECT_EQ(knows->mpObjectSeen, nullptr);
    EXPECT_EQ(v->mulSubstate, 203u);
    EXPECT_EQ(Timer(v), 10u);
}

TEST_F(KRArtificialMalignityPanicTest, TheThrowerRunsFromWhereTheChargeIsUnlessCourageKeepsHimThere) {
    struct Case {
        uint8_t courage;
        float x;
        bool runs;
    };
    // He runs while the charge is nearer than (100 - courage) x 2 + 120.
    for (const Case& c : {Case{100, 419, true}, Case{100, 420, false}, Case{50, 519, true}, Case{50, 520, false}}) {
        TestVillain* v = Panicking(203);
        v->mubCourage = c.courage;
        // Seen from x = 300 the charge is 119, 120, 219 and 220 units away. Courage 100 gives the
        // limit 0 x 2 + 120 = 120, courage 50 gives 50 x 2 + 120 = 220, so he runs one unit below
        // the limit and stays at the limit itself.
        ChargeFor(v, 305, 300, 60)->mpSprite->SetPositionMap(QLGeoPoint2D(c.x, 300));
        v->mDangerPoint = QLGeoPoint2D(0, 0);
        Expire(v);
        EXPECT_EQ(v->mDangerPoint, QLGeoPoint2D(c.x, 300)) << c.x;
        EXPECT_EQ(v->mulAIState, c.runs ? 8u : 4u) << c.x;
        EXPECT_EQ(v->mulSubstate, c.runs ? 200u : 80u) << c.x;
        if (c.runs) {
            // The 120 units count from where he stands, 300 - 120 = 180, for a charge at 419 as
            // well as at 519. The run from 199 counted them from the danger point instead.
            EXPECT_FLOAT_EQ(v->mposGotoTarget.mfX, 180.0f) << c.x;
        } else {
            EXPECT_EQ(Timer(v), 150u) << c.x;
        }
    }
}

TEST_F(KRArtificialMalignityPanicTest, GoingForTheChargeWaitsForItToLandAndStopsBesideIt) {
    TestVillain* v = Panicking(201);
    TestCharge* charge = ChargeFor(v, 350, 300, 60);
    // One point in the trajectory list is enough for the charge to count as flying. The timer
    // starts again at 3 and he stays in 201 until the list is cleared.
    charge->mlistTrajectory.InsertLast(new KRpointTrajectory);
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 201u);
    EXPECT_EQ(Timer(v), 3u) << "still flying";
    charge->DeleteTrajectory();
    Expire(v);
    // The target is 10 units short of the charge at x = 350, on the side he comes from.
    EXPECT_FLOAT_EQ(v->mposGotoTarget.mfX, 340.0f);
    EXPECT_EQ(v->muwGotoFlags, 21);
    // Beside it he picks it up.
    v->mpSprite->SetPositionMap(QLGeoPoint2D(340, 300));
    Think(v, Brain::kMoveDone);
    EXPECT_EQ(v->mulSubstate, 202u);
    EXPECT_EQ(Timer(v), 10u);
    const std::vector<uint32_t> commands = CommandsOf(v);
    EXPECT_NE(std::find(commands.begin(), commands.end(), 152u), commands.end());
    // With too little fuse left he runs instead.
    TestVillain* late = Panicking(201);
    // The fuse is looked at again after he has set out: 15 is below the 16 needed, so he gives up
    // and runs.
    ChargeFor(late, 350, 300, 15);
    Expire(late);
    EXPECT_EQ(late->mulSubstate, 200u);
    EXPECT_FLOAT_EQ(late->mposGotoTarget.mfX, 180.0f);
}

TEST_F(KRArtificialMalignityPanicTest, AChargeThatIsGoneLeavesARunFromTheDangerPoint) {
    for (KRsubstate s : {201u, 202u, 203u}) {
        for (bool removed : {false, true}) {
            TestVillain* v = Panicking(s);
            TestCharge* charge = ChargeFor(v, 340, 300, 60);
            // A charge can be gone in two ways: the source pointer is null, or it still points to
            // a charge that is no longer in the engine's element array. Both must end in the run,
            // and 202 must not throw.
            if (removed) mpEngine->marrayElements.Delete(mpEngine->marrayElements.Find(charge));
            else v->mpStimulusSource = nullptr;
            Expire(v);
            EXPECT_EQ(v->mulAIState, 8u) << s;
            EXPECT_EQ(v->mulSubstate, 200u) << s;
            EXPECT_FLOAT_EQ(v->mposGotoTarget.mfX, 180.0f) << s;
            EXPECT_TRUE(charge->mVelocities.empty()) << s;
            if (removed) mpEngine->marrayElements.InsertLast(charge);
        }
    }
    TestVillain* v = Panicking(201);
    ChargeFor(v, 340, 300, 60);
    v->mpStimulusSource = nullptr;
    Think(v, Brain::kMoveDone);
    EXPECT_EQ(v->mulSubstate, 200u);
}

TEST_F(KRArtificialMalignityPanicTest, WithoutFlightStepsHeCowersFacingTheDangerOrAnywhere) {
    std::set<uint32_t> anywhere;
    for (int seed = 1; seed <= 12; ++seed) {
        // The same seeds serve both cases. With the danger point known the turn must come out
        // alike under each of them, toward (300, 100); without it the directions are collected.
        for (uint8_t fleeAway : {0, 1}) {
            std::srand(static_cast<unsigned>(seed));
            TestVillain* v = Panicking(207);
            v->mubFleeStepsLeft = 0;
            v->mbDangerPointKnown = fleeAway;
            v->mDangerPoint = QLGeoPoint2D(300, 100);
            Think(v, Brain::kMoveDone);
            EXPECT_EQ(v->mulSubstate, 206u);
            EXPECT_GE(Timer(v), 500u);
            EXPECT_LT(Timer(v), 1000u);
            const std::vector<uint32_t> turns = Turns(v);
            ASSERT_EQ(turns.size(), 1u);
            const auto towardDanger =
                static_cast<uint32_t>((v->mDangerPoint - v->mpSprite->mPositionMap).GetSector0to15(1.0f));
            if (fleeAway != 0) {
                EXPECT_EQ(turns[0], towardDanger) << seed;
            } else {
                anywhere.insert(turns[0]);
            }
        }
    }
    // Up to twelve of the sixteen directions can turn up. Asking for more than three different
    // ones rules out a fixed direction without relying on a particular random sequence.
    EXPECT_GT(anywhere.size(), 3u) << "a random direction";
}

TEST_F(KRArtificialMalignityPanicTest, AFlightStepRunsAwayFromTheDangerAndUsesAStep) {
    for (int seed = 1; seed <= 10; ++seed) {
        std::srand(static_cast<unsigned>(seed));
        TestVillain* v = Panicking(207);
        v->mubFleeStepsLeft = 3;
        v->mbDangerPointKnown = 1;
        v->mDangerPoint = QLGeoPoint2D(300, 500);
        Think(v, Brain::kMoveDone);
        EXPECT_EQ(v->mubFleeStepsLeft, 2);
        EXPECT_EQ(v->mbLastFleeStepReached, 1);
        EXPECT_EQ(v->muwGotoFlags, 21);
        const float dx = v->mposGotoTarget.mfX - 300.0f;
        const float dy = v->mposGotoTarget.mfY - 300.0f;
        const float length = std::sqrt(dx * dx + dy * dy);
        // A step is about 30 to under 130 units long. The lower bound is 29.9, so that rounding in
        // the square root does not fail a step of exactly 30.
        EXPECT_GE(length, 29.9f) << seed;
        EXPECT_LT(length, 130.0f) << seed;
        EXPECT_LT(dy, 0.0f) << seed << ": away from the danger below";
    }
    // A failed step without a seek point to flee to tries another step at once.
    TestVillain* v = Panicking(207);
    v->mubFleeStepsLeft = 3;
    Think(v, Brain::kMoveFailed);
    // One failure costs two steps, 3 - 2 = 1, where the step reached above cost one, 3 - 1 = 2.
    EXPECT_EQ(v->mubFleeStepsLeft, 1);
    EXPECT_EQ(v->mbLastFleeStepReached, 1);
}

TEST_F(KRArtificialMalignityPanicTest, AtTheHidingPlaceHeCowersTurnedToTheDanger) {
    for (KRsubstate s : {204u, 205u}) {
        TestVillain* v = Panicking(s);
        v->mDangerPoint = QLGeoPoint2D(500, 300);
        Think(v, Brain::kMoveFailed);
        EXPECT_EQ(v->mulSubstate, 206u) << s;
        // From (300, 300) the danger at (500, 300) lies due east. The direction is read from the
        // sprite itself, which must already be turned when Think returns, even though the walk
        // failed.
        EXPECT_EQ(v->mpSprite->muwDirection, QLGeoVector2D(1, 0).GetSector0to15(1.0f)) << s;
        EXPECT_EQ(v->mulAlertStatus, 1u) << s;
        const std::vector<uint32_t> commands = CommandsOf(v);
        EXPECT_NE(std::find(commands.begin(), commands.end(), 149u), commands.end()) << s;
        // Cowered long enough, he goes back to duty.
        Expire(v);
        EXPECT_EQ(v->mulAIState, 2u) << s;
    }
}

TEST_F(KRArtificialMalignityPanicTest, TheRunAwayEndsWatchingTheDangerPoint) {
    TestVillain* v = Panicking(200);
    v->mDangerPoint = QLGeoPoint2D(300, 400);
    Think(v, Brain::kMoveDone);
    EXPECT_EQ(v->mulAIState, 4u);
    EXPECT_EQ(v->mulSubstate, 80u);
    EXPECT_EQ(v->mubLookAroundCounter, 0);
    // The same watch, 80 with timer 150, that a thrower takes who stays where he is. A noise of
    // type 4 during the run shortens it to 30.
    EXPECT_EQ(Timer(v), 150u);
    // An explosion heard while running is looked into sooner.
    TestVillain* w = Panicking(200);
    KRStimulus bang(Brain::kHears, KRStimulus::kNoise);
    bang.mnoise.mulType = 4;
    w->Think(bang);
    EXPECT_EQ(w->mulSubstate, 80u);
    EXPECT_EQ(Timer(w), 30u);
}

TEST_F(KRArtificialMalignityPanicTest, SurrenderingHeNotesWhomHeSeesStoresHintsAndStaysPut) {
    TestVillain* v = Guard(300, 300);
    v->mulAIState = 9;
    v->mulSubstate = 217;
    PlacedCharacter* character = Character(400, 300);
    Think(v, Brain::kSees, character);
    Think(v, Brain::kSees, character);
    EXPECT_EQ(v->mlistThem.Count(), 1);
    EXPECT_EQ(v->mlistThem[0], character);

    KRStimulus hint(Brain::kHint, KRStimulus::kHint);
    hint.mhint.mposition = Where(600, 700);
    hint.mhint.mulFrame = 40;
    v->Think(hint);
    EXPECT_EQ(v->mposInterest, Where(600, 700));
    EXPECT_EQ(v->mulHintFrame, 40u);
    EXPECT_EQ(v->mulAIState, 9u);
    EXPECT_EQ(v->mulSubstate, 217u);
    // The hint's position and frame are kept, but no walk comes of it: no goto is pending and no
    // command has been launched.
    EXPECT_EQ(v->mbGotoPending, 0);
    EXPECT_TRUE(CommandsOf(v).empty());

    // Hands up, his timer asks for the overview, which keeps him surrendering.
    v->mulSubstate = 216;
    Expire(v);
    EXPECT_EQ(v->mulAIState, 9u);
    EXPECT_EQ(v->mulSubstate, 217u);
    EXPECT_EQ(Timer(v), 6u);
}

TEST_F(KRArtificialMalignityPanicTest, AnEscapingCaptiveFleesFromHisCaptorOnce) {
    TestVillain* captor = Guard(350, 300);
    TestVillain* v = Guard(300, 300);
    v->mulAIState = 9;
    v->mulSubstate = 216;
    v->mpMenacer = captor;
    v->mbEscape = 1;
    Think(v, 19);
    // The escape uses up the flag, so the same stimulus cannot set off a second one. The captor's
    // position becomes the danger point, and the flight in state 8 has him to run from.
    EXPECT_EQ(v->mbEscape, 0);
    EXPECT_EQ(v->mulAIState, 8u);
    EXPECT_EQ(v->mDangerPoint, QLGeoPoint2D(350, 300));
    EXPECT_EQ(v->mulCurrentRemark, KRremarkScream);
    // Without the flag he looks at the fight again.
    TestVillain* w = Guard(300, 300);
    w->mulAIState = 9;
    w->mulSubstate = 216;
    w->mpMenacer = captor;
    Think(w, 19);
    EXPECT_EQ(w->mulAIState, 9u);
    EXPECT_EQ(w->mulSubstate, 217u);
}

TEST_F(KRArtificialMalignityPanicTest, SimulatingHeStillTakesTheGeneralCalls) {
    TestVillain* v = Guard(300, 300);
    v->mulAIState = 7;
    // State 7 still lets the berserk call through to state 11. The hint below is taken as well,
    // but it leaves him in state 7 with the position noted.
    Think(v, Brain::kGoesBerserk);
    EXPECT_EQ(v->mulAIState, 11u);
    EXPECT_EQ(v->mulSubstate, 218u);
    TestVillain* w = Guard(300, 300);
    w->mulAIState = 7;
    KRStimulus hint(Brain::kHint, KRStimulus::kHint);
    hint.mhint.mposition = Where(600, 700);
    hint.mhint.mulFrame = 40;
    w->Think(hint);
    EXPECT_EQ(w->mposInterest, Where(600, 700));
    EXPECT_EQ(w->mulAIState, 7u);
}

}  // namespace
