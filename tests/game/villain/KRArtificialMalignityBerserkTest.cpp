// The berserk villain: the battle cry and the gun or the rave, the gun's
// bursts at the comrades in its arc, the rave's acts, the redraw that
// waits a tick when thinks nest deep, calming down off the gun, and the
// collapse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "VillainBattleTestSupport.h"
#include "platform/zarsdlfw.h"

namespace {

using AI = KRArtificialIntelligence;

class KRArtificialMalignityBerserkTest : public VillainBattleTest {
protected:
    // The recursion depth is static and outlives the fixture. One test here raises it to 99, and a
    // value left behind would make the raves of later tests wait a tick instead of drawing at
    // once.
    void TearDown() override {
        AI::mslThinkMethodRecursionDepth = 0;
        VillainBattleTest::TearDown();
    }
    // A berserk villain in the substate at (x, y), with the sight given.
    TestVillain* Raver(KRsubstate substate, uint16_t sight = 1000, float x = 100, float y = 100) {
        // State and substate are written straight into the fields and not through SetState, so the
        // test itself decides which think comes first. A sight of 0 gives a villain who sees
        // nobody, whoever else stands on the map.
        TestVillain* v = Guard(x, y);
        v->mulAIState = 11;
        v->mulSubstate = substate;
        v->mView.muwMaxRadius = sight;
        return v;
    }
    // A seed whose first rave draw (vardrand() mod 7) is at most 2: someone to shoot at is looked for first.
    static unsigned SeedDrawingAShot() {
        // Tries seeds from 1 upward until the first draw fits. The search uses up that draw, so a
        // caller has to pass the result to std::srand again before the villain thinks.
        for (unsigned seed = 1;; ++seed) {
            std::srand(seed);
            if (static_cast<unsigned>(vardrand()) % 7u <= 2u) return seed;
        }
    }
    static int Count(const std::vector<uint32_t>& kinds, uint32_t kind) {
        int n = 0;
        for (uint32_t k : kinds) n += k == kind ? 1 : 0;
        return n;
    }
};

TEST_F(KRArtificialMalignityBerserkTest, TheBattleCryTakesTheGunOrStartsTheRave) {
    TestVillain* gunner = Raver(218);
    Thing* gun = MansGun(gunner, 218);
    // Written again after MansGun, so that the think starts in state 11 whatever that helper left
    // there.
    gunner->mulAIState = 11;
    Expire(gunner);
    EXPECT_EQ(gunner->mulCurrentRemark, KRremarkBattleCry);
    EXPECT_EQ(gunner->mulSubstate, 223u);
    EXPECT_EQ(gunner->mbBerserkFlag, 1);
    EXPECT_EQ(Timer(gunner), 2u);
    ASSERT_EQ(LaunchedCommands(gunner), std::vector<uint32_t>{61});
    EXPECT_EQ(Launched(gunner)[0]->mpTarget, gun);

    // The list is static and so shared by both villains. Emptied, it cannot keep the second from
    // the cry the first has just uttered.
    AI::mlistForbiddenRemarks.Destroy();
    TestVillain* raver = Raver(218, 0, 400, 400);
    Expire(raver);
    EXPECT_EQ(raver->mulCurrentRemark, KRremarkBattleCry);
    EXPECT_GE(Count(raver->mThought, 6), 1) << "the rave's first act drawn at once";
    // No seed is set here, so each of the three ends of a rave without a target is accepted: the
    // walk (219), the shot into the air (221) and the shout (222).
    EXPECT_TRUE(raver->mulSubstate == 219 || raver->mulSubstate == 221 || raver->mulSubstate == 222);
}

TEST_F(KRArtificialMalignityBerserkTest, TheGunFiresBurstsOfFourToNineAtComradesInItsArcOnly) {
    TestVillain* v = Raver(223);
    Thing* gun = MansGun(v, 223);
    v->mulAIState = 11;
    // More than the test can use up: 60 bursts of at most 9 shots make 540.
    gun->muwCount = 10000;
    // Start and end are the same sector, so the arc is a single one of sixteen, the one toward
    // positive x. The comrade at x 250 lies in it, the one at x -50 exactly opposite.
    gun->muwArcStart = gun->muwArcEnd = static_cast<uint16_t>(QLGeoVector2D(1, 0).GetSector0to15(1.0f));
    TestVillain* ahead = At(250, 100);
    TestVillain* behind = At(-50, 100);
    std::set<size_t> bursts;
    size_t before = 0;
    for (int i = 0; i < 60; ++i) {
        Think(v, 6);
        ASSERT_EQ(v->mulSubstate, 223u);
        ASSERT_EQ(v->mlistUs.Count(), 1);
        EXPECT_EQ(v->mlistUs[0], ahead);
        EXPECT_EQ(v->mpCounterpart, ahead);
        EXPECT_EQ(v->mbBerserkFlag, 1);
        const std::vector<KRSequenceElement*> shots = Launched(v);
        // Launched returns the shots of all rounds so far. Those from index before onward belong
        // to this burst, and their number goes into the set below.
        for (size_t k = before; k < shots.size(); ++k) {
            EXPECT_EQ(shots[k]->meCommand, 50u);
            EXPECT_EQ(shots[k]->mpTarget, ahead);
            EXPECT_NE(shots[k]->mpTarget, behind);
        }
        bursts.insert(shots.size() - before);
        before = shots.size();
    }
    // The set is sorted, so its first and last entries are the smallest and the largest burst. The
    // sixty rounds are there to let both ends of the range turn up.
    EXPECT_EQ(*bursts.begin(), 4u);
    EXPECT_EQ(*bursts.rbegin(), 9u);
}

TEST_F(KRArtificialMalignityBerserkTest, AGunWithNobodyInItsArcTurnsTheVillainToRaving) {
    TestVillain* v = Raver(223, 0);
    MansGun(v, 223);
    v->mulAIState = 11;
    At(250, 100);
    Think(v, 6);
    EXPECT_TRUE(v->mlistUs.IsEmpty());
    // One think of kind 6 is the call above, so a second one shows that the villain raised the
    // rave's draw himself.
    EXPECT_GE(Count(v->mThought, 6), 2) << "the rave drawn at once";
    EXPECT_NE(v->mulSubstate, 223u);
}

TEST_F(KRArtificialMalignityBerserkTest, ARaverWithNobodyInSightDrawsUntilAWalkAShoutOrAShotIntoTheAir) {
    std::set<KRsubstate> ends;
    // Each seed gives another course of draws. The villains of earlier rounds stay on the map, but
    // with a sight of 0 they are no targets.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        TestVillain* v = Raver(222, 0, 100 + 5.0f * seed, 300);
        Expire(v);
        ends.insert(v->mulSubstate);
        const std::vector<KRSequenceElement*> launched = Launched(v);
        switch (v->mulSubstate) {
            case 219: {
                EXPECT_EQ(v->muwGotoFlags, 21);
                const QLGeoPoint2D& here = v->mpSprite->mPositionMap;
                // The run is measured from where he stands to his goal: 10 to 70 units, with a
                // hundredth allowed for rounding.
                const double run = std::hypot(v->mposGotoTarget.mfX - here.x, v->mposGotoTarget.mfY - here.y);
                EXPECT_GE(run, 9.99);
                EXPECT_LE(run, 70.01);
                break;
            }
            case 221: {
                ASSERT_EQ(launched.size(), 1u);
                EXPECT_EQ(launched[0]->meCommand, 50u);
                const QLGeoVector3D& at = v->mpSprite->mPosition3D;
                // The distance of 200 counts in the ground plane only; the height of the aim is
                // left out.
                EXPECT_NEAR(std::hypot(v->mvAim.x - at.x, v->mvAim.y - at.y), 200.0, 0.01);
                EXPECT_FLOAT_EQ(launched[0]->mPoint.x, v->mvAim.x);
                // The command takes a map point, where height moves a point up the screen: an aim
                // at y 300 and height 40 would give 260.
                EXPECT_FLOAT_EQ(launched[0]->mPoint.y, v->mvAim.y - v->mvAim.z);
                break;
            }
            case 222:
                ASSERT_EQ(launched.size(), 1u);
                EXPECT_EQ(launched[0]->meCommand, 155u);
                break;
            default: ADD_FAILURE() << "ended in " << v->mulSubstate;
        }
        EXPECT_EQ(v->mbBerserkFlag, 0) << "nobody shot at";
    }
    // Over the forty seeds each of the three ends must come up at least once, so an act that can
    // no longer be drawn fails here.
    EXPECT_EQ(ends, (std::set<KRsubstate>{219, 221, 222}));
}

TEST_F(KRArtificialMalignityBerserkTest, ARaverShootsAtAnyoneInSightAndKeepsShootingWhileHeStands) {
    std::srand(SeedDrawingAShot());
    TestVillain* v = Raver(222);
    PlacedCharacter* pellam = Character(200, 100);
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 220u);
    EXPECT_EQ(v->mpCounterpart, pellam);
    EXPECT_EQ(v->mbBerserkFlag, 1);
    ASSERT_EQ(LaunchedCommands(v), std::vector<uint32_t>{50});
    EXPECT_EQ(Launched(v)[0]->mpTarget, pellam);

    // The list of commands grows, so the second 50 is the new shot, fired without a fresh look for
    // a target.
    Think(v, 6);
    EXPECT_EQ(LaunchedCommands(v), (std::vector<uint32_t>{50, 50}));
    pellam->mpSprite->mulPosture = 14;
    Think(v, 6);
    EXPECT_NE(v->mulSubstate, 220u) << "the target fell: raving on";
}

TEST_F(KRArtificialMalignityBerserkTest, DeepInNestedThinksTheRaveWaitsATickInsteadOfDrawingAgain) {
    std::srand(SeedDrawingAShot());
    TestVillain* v = Raver(222, 0);
    // Deep enough for the rave to put off its next draw. The seed makes him look for a target
    // first and his sight of 0 finds none, so he does need another draw.
    AI::mslThinkMethodRecursionDepth = 99;
    v->LaunchTimer(1);
    Think(v, 8);
    // The think must take back its own step of the depth, or the count would creep up with every
    // think.
    EXPECT_EQ(AI::mslThinkMethodRecursionDepth, 99);
    // Kind 8 alone is recorded: no think of kind 6 was nested in it. The timer of 1 below brings
    // the draw on the next tick instead.
    EXPECT_EQ(v->mThought, std::vector<uint32_t>{8});
    EXPECT_EQ(v->mulSubstate, 222u);
    EXPECT_EQ(Timer(v), 1u);
    EXPECT_TRUE(Launched(v).empty());

    AI::mslThinkMethodRecursionDepth = 0;
    // The same seed again, so that the depth is what makes the difference between the two
    // villains.
    std::srand(SeedDrawingAShot());
    TestVillain* w = Raver(222, 0, 300, 300);
    Expire(w);
    EXPECT_GE(Count(w->mThought, 6), 1) << "at the top the draw comes at once";
}

TEST_F(KRArtificialMalignityBerserkTest, CalmingDownAtTheGunLeavesItBeforeFalling) {
    TestVillain* v = Raver(223);
    Thing* gun = MansGun(v, 223);
    v->mulAIState = 11;
    Think(v, 15);
    ASSERT_EQ(LaunchedCommands(v), (std::vector<uint32_t>{62, 160}));
    EXPECT_EQ(Launched(v)[0]->mpTarget, gun);
    // The steps keep the order: leaving the gun (62) is step 1 and the fall (160) step 2, so he
    // does not drop while still at the gun.
    EXPECT_EQ(Launched(v)[0]->muwStep, 1);
    EXPECT_EQ(Launched(v)[1]->muwStep, 2);
    EXPECT_EQ(v->mulSubstate, 224u);
    EXPECT_EQ(Timer(v), 30u);

    // With no gun to leave, the fall itself is step 1.
    TestVillain* w = Raver(219, 1000, 300, 300);
    Think(w, 15);
    ASSERT_EQ(LaunchedCommands(w), std::vector<uint32_t>{160});
    EXPECT_EQ(Launched(w)[0]->muwStep, 1);
    EXPECT_EQ(w->mulSubstate, 224u);
}

TEST_F(KRArtificialMalignityBerserkTest, TheCollapseAddsSeventyToTheConcussion) {
    TestVillain* v = Raver(224);
    v->mbBerserkFlag = 1;
    v->muwConcussion = 20;
    // A think of kind 6 drives the other berserk substates on, but must leave the collapse alone.
    Think(v, 6);
    EXPECT_EQ(v->muwConcussion, 20) << "only the timer ends the state";
    Expire(v);
    // 20 from before and 70 for the collapse. The old concussion is added to, not replaced.
    EXPECT_EQ(v->muwConcussion, 90);
    EXPECT_EQ(v->mbBerserkFlag, 0);
    EXPECT_EQ(LaunchedCommands(v), std::vector<uint32_t>{60});
    EXPECT_EQ(Count(v->mThought, 17), 1);
    EXPECT_EQ(v->mulAIState, 0u) << "knocked out, the berserk state over";
}

}  // namespace
