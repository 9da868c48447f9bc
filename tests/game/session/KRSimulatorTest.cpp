// The input simulator on an engine with the squad in a row and NPCs the
// test places, with the AI's random source seeded; and the debugging
// strike it shares the fixture with.
#include "game/session/KRSimulator.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "commands/SkillHandlerTest.h"
#include "game/KRglobalOptions.h"
#include "game/level/KRSimulatorInterface.h"
#include "game/level/KRthunder.h"

namespace {

using TestVillain = EngineTestActor<TestBrainNPC>;

// The simulator and the strike are steered by process-wide state: the option flags, the interface
// pointer and the one instance. The destructor puts all of it back, since a flag left set would
// reach into whichever test runs next.
class KRSimulatorTest : public SkillHandlerTest {
protected:
    // Starts with nobody selected, so that a selection found later is the simulator's own work.
    KRSimulatorTest() { mpEngine->mlistSelection.Destroy(); }
    ~KRSimulatorTest() override {
        gGlobalOptions.mbSimulate = 0;
        gGlobalOptions.mbDebugOverlay = 0;
        gGlobalOptions.mbHolyFury = 0;
        // The interface pointer is cleared before the instance is deleted, so it is not left
        // pointing at a freed object. Deleting null does nothing, so a test that made no instance
        // passes through here too.
        KRSimulatorInterface::mpInstanceOf = nullptr;
        delete KRSimulator::mpInstance;
        KRSimulator::mpInstance = nullptr;
    }
    TestVillain* Villain(QLGeoVector3D at) { return Place(new TestVillain(KRelementTypeVillain), at); }
    int Sequences() const { return mpEngine->mpSequenceManager->mlstSequences.Count(); }
    // Seeds the random source so that the first draw is the behaviour.
    void SeedFor(uint32_t behaviour) {
        // Tries seeds 1 to 99 until one gives the wanted value. The prediction holds only while
        // the simulator's choice is the first draw after seeding, so nothing that draws may run
        // between this call and the simulated frame.
        for (unsigned seed = 1; seed < 100; ++seed) {
            std::srand(seed);
            if (static_cast<uint32_t>(KRArtificialIntelligence::RandomValue(0, 0, 2)) != behaviour) continue;
            // The trial draw has used up the first value; seeding again rewinds the source so that
            // the simulator draws that same value.
            std::srand(seed);
            return;
        }
        // This ends the helper only: the test is marked as failed but runs on.
        FAIL() << "no seed draws " << behaviour;
    }
};

// Registering the creator makes nothing by itself. With the option off both input steps leave the
// instance null; once it is on, the next input evaluation creates it and ties it to this engine.
TEST_F(KRSimulatorTest, TheEngineMakesItOnlyWhileTheOptionIsSet) {
    KRSimulator::RegisterEngineCreator();
    Villain({2000, 2000, 0});
    mRecord.muwClicks = 0;
    mpEngine->PerformEvaluateInput(mRecord);
    mpEngine->PerformManageKeyScrolling(mRecord);
    EXPECT_EQ(KRSimulator::mpInstance, nullptr);
    gGlobalOptions.mbSimulate = 1;
    mpEngine->PerformEvaluateInput(mRecord);
    ASSERT_NE(KRSimulator::mpInstance, nullptr);
    EXPECT_EQ(KRSimulator::mpInstance->mpEngine, mpEngine.get());
    EXPECT_EQ(KRSimulator::GetInstance(), KRSimulator::mpInstance);
}

TEST_F(KRSimulatorTest, AWalkLasts750FramesBeforeTheNextChoice) {
    Villain({2000, 2000, 0});
    KRSimulator simulator;
    SeedFor(KRSimulator::kWalk);
    // The first frame always chooses: Brannock alone, walking.
    simulator.SimulateForPerformEvaluateInput(mRecord);
    EXPECT_EQ(simulator.mulBehaviour, KRSimulator::kWalk);
    EXPECT_EQ(simulator.mulCountdown, 749u);
    ASSERT_EQ(mpEngine->mlistSelection.Count(), 1);
    EXPECT_EQ(mpEngine->mlistSelection[0], mpBrannock);
    EXPECT_EQ(mRecord.muwSelection, 1);
    // The choosing frame already counts as the first of the 750 and leaves 749. These 749 calls
    // take one each, which brings the countdown to exactly 0.
    for (int frame = 1; frame < 750; ++frame) simulator.SimulateForPerformEvaluateInput(mRecord);
    EXPECT_EQ(simulator.mulCountdown, 0u);
    EXPECT_TRUE(simulator.DoesWeChangeBehaviour());
    // Frame f + 750 chooses again.
    SeedFor(KRSimulator::kShootAround);
    // Seeded for the other behaviour, because a second walk could not be told from one that had
    // simply gone on.
    simulator.SimulateForPerformEvaluateInput(mRecord);
    EXPECT_EQ(simulator.mulBehaviour, KRSimulator::kShootAround);
}

TEST_F(KRSimulatorTest, AVolleyShootsEveryNPCWithin250AndChoosesAgainNextFrame) {
    TestVillain* near = Villain({300, 300, 0});
    Villain({600, 300, 0});
    TestVillain* close = Villain({200, 449, 0});
    KRSimulator simulator;
    SeedFor(KRSimulator::kShootAround);
    simulator.SimulateForPerformEvaluateInput(mRecord);
    EXPECT_EQ(simulator.mulBehaviour, KRSimulator::kShootAround);
    const Commands shots = Launched();
    // Two sequences of one command 50 each: the villain at (600, 300) gets none. The shots follow
    // the order in which the villains were placed, so the targets below can be checked by index.
    EXPECT_EQ(shots, (Commands{{50}, {50}}));
    const auto& sequences = mpEngine->mpSequenceManager->mlstSequences;
    EXPECT_EQ(sequences[0]->mlstElements[0]->mpTarget, near);
    EXPECT_EQ(sequences[1]->mlstElements[0]->mpTarget, close);
    // Unlike a walk, a volley leaves no frames to wait out.
    EXPECT_EQ(simulator.mulCountdown, 0u);
}

TEST_F(KRSimulatorTest, AVolleyWithNobodyNearLaunchesNothing) {
    Villain({2000, 2000, 0});
    KRSimulator simulator;
    SeedFor(KRSimulator::kShootAround);
    simulator.SimulateForPerformEvaluateInput(mRecord);
    EXPECT_EQ(Sequences(), 0);
    // A volley without a target is over at once, so the frame below chooses again instead of
    // idling.
    EXPECT_TRUE(simulator.DoesWeChangeBehaviour());
    SeedFor(KRSimulator::kWalk);
    simulator.SimulateForPerformEvaluateInput(mRecord);
    EXPECT_EQ(simulator.mulBehaviour, KRSimulator::kWalk);
    EXPECT_EQ(simulator.mulCountdown, 749u);
}

TEST_F(KRSimulatorTest, WithoutNPCsOrBrannockNothingHappens) {
    KRSimulator simulator;
    for (int frame = 0; frame < 5; ++frame) simulator.SimulateForPerformEvaluateInput(mRecord);
    EXPECT_EQ(Sequences(), 0);
    EXPECT_EQ(mpEngine->mlistSelection.Count(), 0);
    Villain({300, 300, 0});
    // Now an NPC is there but Brannock is not: either one missing is enough to keep the simulator
    // from launching or selecting.
    mpEngine->mpBrannock = nullptr;
    for (int frame = 0; frame < 5; ++frame) simulator.SimulateForPerformEvaluateInput(mRecord);
    EXPECT_EQ(Sequences(), 0);
    EXPECT_EQ(mpEngine->mlistSelection.Count(), 0);
}

using HolyFury = KRSimulatorTest;

TEST_F(HolyFury, StrikesAVillainOnceButNeitherCiviliansNorTheDead) {
    TestVillain* villain = Villain({500, 300, 0});
    TestVillain* other = Villain({600, 300, 0});
    auto* civilian = Place(new SkillTarget, {700, 300, 0});
    TestVillain* dead = Villain({800, 300, 0});
    // Only the posture sets this villain apart from the living ones.
    dead->mpSprite->mulPosture = 14;
    mpEngine->ThouShaltFeelTheHolyFuryOfThyLord(villain);
    ASSERT_EQ(mpEngine->mlistThunder.Count(), 1);
    EXPECT_EQ(mpEngine->mlistThunder[0]->mPoint.x, 500.0f);
    EXPECT_EQ(mpEngine->mlistThunder[0]->mswCountdown, 4);
    ASSERT_EQ(Sequences(), 1);
    const KRSequenceElement& blow = *LastLaunched().mlstElements[0];
    EXPECT_EQ(blow.meCommand, 47u);
    EXPECT_EQ(blow.mpSubject, villain);
    // Three refusals: a villain already struck, a civilian and a dead villain. Both counts must
    // stay at 1.
    for (KRElementActor* spared : std::initializer_list<KRElementActor*>{villain, civilian, dead})
        mpEngine->ThouShaltFeelTheHolyFuryOfThyLord(spared);
    EXPECT_EQ(mpEngine->mlistThunder.Count(), 1);
    EXPECT_EQ(Sequences(), 1);
    // A fresh villain is still struck, so the refusals above hold for their targets and do not
    // mean that the strike was used up.
    mpEngine->ThouShaltFeelTheHolyFuryOfThyLord(other);
    EXPECT_EQ(mpEngine->mlistThunder.Count(), 2);
}

TEST_F(HolyFury, TheViewModeStrikesOnlyWithTheDebugOptionAndTheStrikeMode) {
    TestVillain* villain = Villain({500, 300, 0});
    villain->mbFocusable = true;
    mRecord.mubViewMode = 1;
    mRecord.muwClicks = 0;
    // Each flag is tried alone first, and neither strikes.
    for (auto [debug, fury] : {std::pair{0, 1}, std::pair{1, 0}}) {
        gGlobalOptions.mbDebugOverlay = static_cast<uint8_t>(debug);
        gGlobalOptions.mbHolyFury = static_cast<uint8_t>(fury);
        mpEngine->ManageInputView(mRecord, {500, 290});
        EXPECT_EQ(mpEngine->mlistThunder.Count(), 0);
    }
    gGlobalOptions.mbDebugOverlay = 1;
    gGlobalOptions.mbHolyFury = 1;
    // Same pointer and same record as in the loop, with no click: only the pair of flags makes the
    // difference.
    mpEngine->ManageInputView(mRecord, {500, 290});
    EXPECT_EQ(mpEngine->mlistThunder.Count(), 1);
    EXPECT_EQ(mpEngine->mpBeaconTarget, villain);
}

}  // namespace
