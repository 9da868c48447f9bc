// The villain asleep, resting and on duty: waking, the siesta, the drink,
// the patrol's waypoint actions with their branch tables, the comrades
// waited for, the dozing and the answer passed on; the drunken step along
// the path, cover and the reaction delay.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "VillainDutyTestSupport.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSiestaPoint.h"

namespace {

using AI = KRArtificialIntelligence;

class KRArtificialMalignityCalmTest : public VillainDutyTest {
protected:
    void TearDown() override {
        AI::marraySiestaPoints.Destroy();
        VillainDutyTest::TearDown();
    }
    // Drunk at his post, bored until he goes off to the nearest free
    // siesta point (a draw decides each time his post timer runs out).
    TestVillain* Sleepy(float x, float y) {
        TestVillain* v = Guard(x, y);
        v->mubBloodAlcohol = 80;
        for (int tries = 0; tries < 200 && v->mulAIState == 2; ++tries) Expire(v);
        EXPECT_EQ(v->mulAIState, 1u);
        EXPECT_EQ(v->mulSubstate, 7u);
        return v;
    }
    // The commands launched for the villain that are no walk.
    std::vector<uint32_t> Actions(const KRElement* v) const {
        std::vector<uint32_t> commands;
        for (uint32_t command : CommandsOf(v))
            if (command != 23) commands.push_back(command);
        return commands;
    }
    TestVillain* Sleeper(KRsubstate substate = 0) {
        TestVillain* v = Guard(100, 100);
        v->mulAIState = 0;
        v->mulSubstate = substate;
        return v;
    }
};

// Branch-table action data: one table for either direction at offset 5.
std::vector<uint8_t> OneTable(std::vector<uint8_t> table) {
    std::vector<uint8_t> bytes = {1, 0, 0, 5, 0};
    // Byte by byte: GCC 12 at -O2 takes the range insert for an overflow.
    for (uint8_t b : table) bytes.push_back(b);
    return bytes;
}

TEST_F(KRArtificialMalignityCalmTest, ALoudNoiseOrABulletWakesASleeperAndVolume100DoesNot) {
    struct Case {
        uint32_t kind;
        uint16_t volume;
        bool wakes;
    };
    for (const Case& c : {Case{3, 100, false}, Case{3, 101, true}, Case{32, 0, true}}) {
        TestVillain* v = Sleeper();
        if (c.kind == 3) Hear(v, 2, c.volume, Where(300, 100));
        else Think(v, c.kind);
        EXPECT_EQ(v->mulAIState, c.wakes ? 4u : 0u) << c.kind << " at " << c.volume;
        if (!c.wakes) continue;
        EXPECT_EQ(v->mulSubstate, 79u);
        EXPECT_EQ(Timer(v), 10u);
        EXPECT_EQ(v->mubLookAroundCounter, 5);
        EXPECT_EQ(CommandsOf(v), std::vector<uint32_t>{64});
    }
}

TEST_F(KRArtificialMalignityCalmTest, SomeStimuliEndASleepersThinkWithFalseAndChangeNothing) {
    for (uint32_t kind : {6u, 14u, 30u, 37u}) {
        TestVillain* v = Sleeper();
        EXPECT_FALSE(Think(v, kind)) << kind;
        EXPECT_EQ(v->mulAIState, 0u);
        EXPECT_EQ(v->mulSubstate, 0u);
        EXPECT_EQ(v->mbGeneralTimer, 0);
        EXPECT_TRUE(Queue().empty());
    }
}

// Woken calm (his alert was 0 when he fell asleep), he takes the calm
// alert's ramp all the same: the periodic work then leaves his stress to
// the slow decay of the alerted.
TEST_F(KRArtificialMalignityCalmTest, AWokenSleeperLooksAroundAfterItsTimer) {
    TestVillain* v = Sleeper();
    v->mbUnconscious = 0;
    v->mubStress = 50;
    v->mubAggressiveness = 10;
    ASSERT_EQ(v->mulAlertStatus, 0u);
    Think(v, 15);
    EXPECT_EQ(v->mulSubstate, 4u);
    EXPECT_EQ(Timer(v), 20u);
    EXPECT_EQ(CommandsOf(v), std::vector<uint32_t>{64}) << "asleep, he only wakes; knocked out he would get up";
    EXPECT_EQ(v->muwSuspectLevels[0], 8191u);
    v->The16thFrame(16);
    EXPECT_EQ(v->mubStress, 50) << "no decay while the ramp is up";
    // Getting up he catches sight of a man; the look about starts afresh.
    PlacedCharacter* seen = Character(100, 60);
    v->UpdateDetection(static_cast<uint8_t>(seen->GetListIndex()), 1);
    ASSERT_EQ(v->DetectionOf(0), 1u);
    Expire(v);
    EXPECT_EQ(v->mulAIState, 4u);
    EXPECT_EQ(v->mulSubstate, 79u);
    EXPECT_EQ(Timer(v), 60u);
    EXPECT_EQ(v->DetectionOf(0), 0u);
}

TEST_F(KRArtificialMalignityCalmTest, ARestingVillainIgnoresVolume30AndHears31) {
    for (uint16_t volume : {30, 31}) {
        TestVillain* v = Guard(100, 100);
        v->mulAIState = 1;
        v->mulSubstate = 6;
        Hear(v, 0, volume, Where(300, 100));
        EXPECT_EQ(v->mulAIState, volume == 31 ? 3u : 1u) << volume;
        if (volume == 31) {
            EXPECT_EQ(v->mulSubstate, 19u) << "he goes to see";
            EXPECT_EQ(v->mposInterest.mfX, 300.0f);
        }
    }
}

TEST_F(KRArtificialMalignityCalmTest, AtTheSiestaPointHeTurnsItsWayAndSleepsAfter20Ticks) {
    TestVillain* v = Guard(100, 100);
    KRSiestaPoint siesta;
    siesta.muwDirection = 6;
    v->mpSiestaPoint = &siesta;
    v->mulAIState = 1;
    v->mulSubstate = 7;
    Think(v, 4);
    EXPECT_EQ(v->mulSubstate, 8u);
    EXPECT_EQ(Timer(v), 20u);
    auto queued = [&](uint32_t command) {
        for (KRSequenceElement* element : Queue())
            if (element->mpSubject == v && element->meCommand == command) return element;
        return static_cast<KRSequenceElement*>(nullptr);
    };
    ASSERT_NE(queued(29), nullptr);
    EXPECT_EQ(queued(29)->mulValue, 6u);
    Expire(v);
    EXPECT_EQ(v->mulAIState, 0u);
    EXPECT_EQ(v->mulSubstate, 0u);
    EXPECT_EQ(v->mubTiredness, 100);
    EXPECT_NE(queued(63), nullptr) << "he lies down";
    v->mpSiestaPoint = nullptr;
}

// His siesta point is his on the way to it, lying at it and asleep there;
// a noise that draws him off at any of these frees it for the next sleeper
// (the next case's).
TEST_F(KRArtificialMalignityCalmTest, TheSiestaPointIsHeldThroughTheSiestaAndFreedWhenHeIsDrawnOff) {
    auto* point = new KRSiestaPoint;
    point->mPosition = Where(200, 100);
    point->muwDirection = 6;
    AI::marraySiestaPoints.InsertLast(point);
    struct Case {
        int steps;  // 0 walking to it, 1 lying at it, 2 asleep
        uint16_t volume;
    };
    for (const Case& c : {Case{0, 31}, Case{1, 31}, Case{2, 101}}) {
        SCOPED_TRACE(c.steps);
        TestVillain* v = Sleepy(100, 100);
        ASSERT_EQ(v->mpSiestaPoint, point);
        ASSERT_EQ(point->mubOccupied, 1);
        if (c.steps >= 1) {
            Think(v, 4);
            EXPECT_EQ(v->mulSubstate, 8u);
        }
        if (c.steps >= 2) {
            Expire(v);
            EXPECT_EQ(v->mulAIState, 0u);
        }
        EXPECT_EQ(v->mpSiestaPoint, point);
        EXPECT_EQ(point->mubOccupied, 1);

        Hear(v, 0, c.volume, Where(300, 100));
        EXPECT_GE(v->mulAIState, 3u) << "drawn off";
        EXPECT_EQ(point->mubOccupied, 0);
        EXPECT_EQ(v->mpSiestaPoint, nullptr);
    }
}

TEST_F(KRArtificialMalignityCalmTest, AtACoverPostOnlyShotsAndStepsAreHeard) {
    struct Case {
        KRsubstate substate;
        uint32_t type;
        bool heard;
    };
    for (const Case& c : {Case{130, 3, false}, Case{130, 7, false}, Case{130, 16, false}, Case{128, 3, true},
                          Case{128, 7, true}, Case{130, 0, true}}) {
        AI::mlistForbiddenRemarks.Destroy();
        TestVillain* v = Guard(100, 100, c.substate);
        v->mubHobby = 80;
        Hear(v, c.type, 50, Where(300, 100));
        EXPECT_EQ(v->mulCurrentRemark != KRremarkNone, c.heard) << c.type << " in " << c.substate;
    }
}

TEST_F(KRArtificialMalignityCalmTest, ADrinkAddsAFifthOfTheHobbyBelowAndStopsAt100) {
    struct Case {
        uint8_t hobby, before, after;
    };
    for (const Case& c : {Case{100, 0, 19}, Case{10, 0, 1}, Case{100, 95, 100}}) {
        TestVillain* v = Guard(100, 100, 137);
        mProfile.maubHobbies[KRcharacterHobby0] = c.hobby;
        v->mubBloodAlcohol = c.before;
        Think(v, 6);
        EXPECT_EQ(v->mubBloodAlcohol, c.after) << int(c.hobby) << " at " << int(c.before);
        EXPECT_EQ(v->mulSubstate, 128u) << "back at the post";
        EXPECT_GE(Timer(v), 30u);
        EXPECT_LT(Timer(v), 100u);
    }
}

TEST_F(KRArtificialMalignityCalmTest, AWaypointActionChoosesAListOrWalksOnAndBadDataIsReportedOnce) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        bool macro;
        bool reported;
    };
    // A list of one opcode 7 (the macro's own timer of 40).
    const std::vector<Case> cases = {
        {"a list taken at 100 %", OneTable({1, 0, 100, 10, 0, 3, 0, 7, 40, 0}), true, false},
        {"percentages below every draw", OneTable({2, 0, 0, 0, 0, 0, 0, 0}), false, false},
        {"a table without entries", OneTable({0, 0}), false, false},
        {"no table for this direction", {1, 0, 2, 5, 0, 1, 0, 100, 10, 0}, false, false},
        {"a table past the data", {1, 0, 0, 40, 0}, false, true},
        {"entries past the data", OneTable({9, 0, 100, 10, 0}), false, true},
        {"a list past the data", OneTable({1, 0, 100, 60, 0}), false, true},
        {"a count past the data", OneTable({1, 0, 100, 10, 0, 30, 0, 7}), false, true},
        {"a cut head", {2, 0, 0, 5}, false, true},
    };
    for (const Case& c : cases) {
        KRPath::Waypoints waypoints;
        TestVillain* v = Guard(100, 100, 122);
        PathAt(v, {100, 300, 500}, waypoints);
        Action(waypoints[0], c.data);
        for (int arrival = 0; arrival < 2; ++arrival) {
            v->BreakMacro();
            v->SetState(2, 122);
            v->mPatrolPath.SetCurrentWaypointIndex(0);
            LogCapture capture;
            Think(v, 4);
            EXPECT_EQ(v->mulSubstate == 133, c.macro) << c.what;
            EXPECT_EQ(v->mbMacroTimer == 1, c.macro) << c.what;
            EXPECT_EQ(v->mPatrolPath.mubCurrentWaypoint, c.macro ? 0 : 1) << c.what << ": he walks on";
            EXPECT_EQ(!capture.FirstReport().empty(), c.reported && arrival == 0) << c.what << ": " << capture.FirstReport();
            if (c.reported && arrival == 0) { EXPECT_NE(capture.FirstReport().find("waypoint 0"), std::string::npos); }
        }
        v->BreakMacro();
        v->mPatrolPath.mpWaypoints = nullptr;
    }
}

TEST_F(KRArtificialMalignityCalmTest, ACheckForBranchWatchesTheComradeFacingTheFirstLookPoint) {
    KRPath::Waypoints waypoints;
    TestVillain* v = Guard(100, 100, 122);
    TestVillain* comrade = Guard(300, 300);
    ASSERT_EQ(mpEngine->marrayActors[1], comrade);
    PathAt(v, {100, 300}, waypoints);
    // CheckFor (8) comrade 1 for 50 ticks.
    Action(waypoints[0], OneTable({1, 0, 100, 10, 0, 5, 0, 8, 1, 0, 50, 0}));
    Think(v, 4);
    EXPECT_EQ(v->mpFriendCheckTarget, comrade);
    EXPECT_EQ(v->mulAIState, 4u);
    EXPECT_EQ(v->mulSubstate, 116u);
    const std::vector<uint32_t> commands = CommandsOf(v);
    EXPECT_NE(std::find(commands.begin(), commands.end(), 29u), commands.end()) << "he turns to the first look point";
    v->mPatrolPath.mpWaypoints = nullptr;
}

TEST_F(KRArtificialMalignityCalmTest, TheAwaitedWaypointResumesTheMacroAndAnotherDoesNot) {
    std::vector<uint8_t> program = {7, 40, 0};
    for (uint16_t reached : {3, 2}) {
        TestVillain* v = Guard(100, 100, 150);
        v->muwAwaitedWaypoint = 2;
        v->mpMacroCursor = program.data();
        v->mswMacroBytesLeft = static_cast<int16_t>(program.size());
        KRStimulus stimulus(28, KRStimulus::kValue);
        stimulus.muwValue = reached;
        v->Think(stimulus);
        EXPECT_EQ(v->mulSubstate, reached == 2 ? 133u : 150u) << reached;
        EXPECT_EQ(v->mbMacroTimer, reached == 2 ? 1 : 0);
    }
}

TEST_F(KRArtificialMalignityCalmTest, APatrollerTellsTheComradesWaitingInSubstate150WhereHeIs) {
    KRPath::Waypoints waypoints;
    TestVillain* v = Guard(100, 100, 122);
    PathAt(v, {100, 300, 500}, waypoints);
    TestVillain* waiting = Guard(300, 300, 150);
    TestVillain* gone = Guard(300, 400, 128);
    std::vector<uint8_t> program = {7, 40, 0};
    waiting->muwAwaitedWaypoint = 0;
    waiting->mpMacroCursor = program.data();
    waiting->mswMacroBytesLeft = 3;
    v->mlistWaitingComrades.InsertLast(waiting);
    v->mlistWaitingComrades.InsertLast(gone);
    Think(v, 4);
    EXPECT_EQ(waiting->mThought, std::vector<uint32_t>{28});
    EXPECT_EQ(waiting->mulSubstate, 133u);
    EXPECT_TRUE(gone->mThought.empty());
    EXPECT_TRUE(v->mlistWaitingComrades.IsEmpty());
    EXPECT_EQ(v->mPatrolPath.mubCurrentWaypoint, 1) << "and walks on";
    v->mPatrolPath.mpWaypoints = nullptr;
}

TEST_F(KRArtificialMalignityCalmTest, TheDozerWakesAndTheAnswerIsPassedOnByTheTimers) {
    TestVillain* v = Guard(100, 100, 138);
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 128u);
    EXPECT_GE(Timer(v), 30u);

    TestVillain* asked = Guard(200, 100, 63);
    asked->mulHintFrame = 0;
    v->mpBigBrother = asked;
    v->mposInterest = Where(400, 100);
    v->SetState(2, 140);
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 140u) << "still answering";
    EXPECT_EQ(Timer(v), 10u);
    asked->mulSubstate = 64;
    Expire(v);
    EXPECT_EQ(asked->mThought, std::vector<uint32_t>{44});
    EXPECT_EQ(asked->mposInterest.mfX, 400.0f) << "the hint's place";
    EXPECT_EQ(v->mulSubstate, 141u);
    EXPECT_EQ(Timer(v), 15u);
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 142u);
    EXPECT_EQ(v->mulCurrentRemark, KRremarkThere);
    EXPECT_EQ(Timer(v), 30u);
    Expire(v);
    EXPECT_NE(v->mulSubstate, 142u) << "back to duty";

    v->SetState(2, 140);
    asked->mulSubstate = 70;
    Expire(v);
    EXPECT_NE(v->mulSubstate, 140u) << "no answer: back to duty";
}

TEST_F(KRArtificialMalignityCalmTest, ADrunkSkipsNearWaypointsButNotValuedOnesNorTheEnds) {
    struct Case {
        uint8_t from;
        bool forward;
        bool valued;
        uint8_t to;
    };
    // Waypoints at x 100, 110, 120, 130 and 200; he stands at 100.
    for (const Case& c : {Case{0, true, false, 4}, Case{0, true, true, 1}, Case{1, true, false, 4},
                          Case{4, false, false, 0}, Case{2, false, false, 0}}) {
        KRPath::Waypoints waypoints;
        TestVillain* v = Guard(100, 100, 122);
        PathAt(v, {100, 110, 120, 130, 200}, waypoints);
        if (c.valued) Action(waypoints[1], {1, 0});
        v->mubBloodAlcohol = 40;
        v->mPatrolPath.SetCurrentWaypointIndex(c.from);
        v->mPatrolPath.mbForward = c.forward ? 1 : 0;
        v->DrunkenPlusPlus();
        EXPECT_EQ(v->mPatrolPath.mubCurrentWaypoint, c.to) << int(c.from) << (c.forward ? " on" : " back");
        v->mPatrolPath.mpWaypoints = nullptr;
    }
    // Forward from 3, the last waypoint is never skipped though it is near.
    KRPath::Waypoints waypoints;
    TestVillain* v = Guard(195, 100, 122);
    PathAt(v, {100, 110, 120, 130, 200}, waypoints);
    v->mubBloodAlcohol = 40;
    v->mPatrolPath.SetCurrentWaypointIndex(3);
    v->DrunkenPlusPlus();
    EXPECT_EQ(v->mPatrolPath.mubCurrentWaypoint, 4);
    v->mPatrolPath.mpWaypoints = nullptr;
}

TEST_F(KRArtificialMalignityCalmTest, CoverWithoutACombatPointTakesCommand149TowardThePointOfInterest) {
    TestVillain* v = Guard(100, 100);
    v->mposInterest = Where(300, 100);
    v->Cover();
    EXPECT_EQ(CommandsOf(v), std::vector<uint32_t>{149});
    EXPECT_EQ(v->mpSprite->muwDirection, QLGeoVector2D(200, 0).GetSector0to15(1.0f));
}

TEST_F(KRArtificialMalignityCalmTest, TheReactionDelayStaysWithinItsBoundAndIsFixedInABuilding) {
    TestVillain* v = Guard(100, 100);
    for (int i = 0; i < 200; ++i) {
        v->React(10, true);
        EXPECT_GE(Timer(v), 1u);
        EXPECT_LE(Timer(v), 10u);
    }
    // Inside, each villain's delay follows his number among the NPCs the
    // building's clean-up met: villains in one building react one after
    // another.
    TestVillain* second = Guard(110, 100);
    TestVillain* third = Guard(120, 100);
    KRSectorBuilding building;
    for (TestVillain* inside : {v, second, third}) building.Enter(inside);
    v->MaybeCleanBuilding();
    std::vector<uint32_t> timers;
    for (TestVillain* inside : {v, second, third}) {
        inside->React(10, true);
        timers.push_back(Timer(inside));
    }
    EXPECT_EQ(timers, (std::vector<uint32_t>{5, 15, 25}));
    for (TestVillain* inside : {v, second, third}) building.Leave(inside);
}

// The ride back with a horse caught strolling, through Think: the guard
// claims it and waits (148), walks up (147), mounts once it stands ready,
// rides it back to his post (143) and gets down there, and lets it go: the
// horse is nobody's again, and another guard may catch it.
TEST_F(KRArtificialMalignityCalmTest, AGuardCatchesAStrollingHorseRidesItToHisPostAndLetsItGo) {
    auto* horse = Make<Placed<KRElementActorHorse>>(KRelementTypeHorse);
    horse->mpSprite->SetPositionMap(QLGeoPoint2D(300, 100));
    horse->mpSprite->mpSector = &mSector;
    horse->mpSprite->ComputePositionAll();
    TestVillain* v = Guard(100, 100);
    v->mubHobby = 20;
    v->muwNewTaskPriority = 1;
    Think(v, 29, horse);
    ASSERT_EQ(v->mulSubstate, 148u);
    EXPECT_EQ(horse->mpClaimedBy, v);
    EXPECT_TRUE(horse->IsClaimed());
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 147u);
    EXPECT_EQ(v->mposGotoTarget.mfX, 300.0f) << "to the horse";
    // Arrived beside it, standing ready: he mounts it (51).
    v->mpSprite->SetPositionMap(QLGeoPoint2D(270, 100));
    Think(v, 4);
    EXPECT_EQ(Actions(v), std::vector<uint32_t>{51});
    // Up in the saddle: back to his post, where he gets down without a turn.
    v->mpHorse = horse;
    Think(v, 6);
    EXPECT_EQ(v->mulSubstate, 143u);
    EXPECT_EQ(v->mposGotoTarget.mfX, 100.0f) << "to his post";
    EXPECT_EQ(v->muwGotoFlags & 64, 64);
    v->mpSprite->SetPositionMap(QLGeoPoint2D(100, 100));
    Think(v, 4);
    EXPECT_EQ(Actions(v), (std::vector<uint32_t>{51, 52}));
    v->mpHorse = nullptr;
    Think(v, 6);
    EXPECT_EQ(v->mpKeptActor, nullptr);
    EXPECT_EQ(horse->mpClaimedBy, nullptr) << "nobody's horse again";
    EXPECT_FALSE(horse->IsClaimed());
    EXPECT_EQ(v->mbRidesToPost, 0);
    // Another guard takes it.
    TestVillain* other = Guard(400, 100);
    other->mubHobby = 20;
    other->muwNewTaskPriority = 1;
    Think(other, 29, horse);
    EXPECT_EQ(other->mulSubstate, 148u);
    EXPECT_EQ(horse->mpClaimedBy, other);
}

// Beside the horse means within 50 along both axes: diagonally 40 and 40
// away he mounts it; 50 away along one axis he gives it up.
TEST_F(KRArtificialMalignityCalmTest, AGuardMountsAHorseWithinFiftyAlongBothAxes) {
    for (const float dx : {40.0f, 50.0f}) {
        auto* horse = Make<Placed<KRElementActorHorse>>(KRelementTypeHorse);
        horse->mpSprite->SetPositionMap(QLGeoPoint2D(300, 100));
        horse->mpSprite->mpSector = &mSector;
        horse->mpSprite->ComputePositionAll();
        TestVillain* v = Guard(100, 100);
        v->mubHobby = 20;
        v->muwNewTaskPriority = 1;
        Think(v, 29, horse);
        Expire(v);
        ASSERT_EQ(v->mulSubstate, 147u);
        v->mpSprite->SetPositionMap(QLGeoPoint2D(300 - dx, 140));
        Think(v, 4);
        if (dx < 50.0f) {
            EXPECT_EQ(Actions(v), std::vector<uint32_t>{51});
            EXPECT_EQ(horse->mpClaimedBy, v);
        } else {
            const std::vector<uint32_t> actions = Actions(v);
            EXPECT_EQ(std::count(actions.begin(), actions.end(), 51u), 0);
            EXPECT_EQ(horse->mpClaimedBy, nullptr);
        }
    }
}

// A horse handed out whose load is tied to it (68, action done, up in the
// saddle): he closes his eyes (144), turns the horse aside, lets it go
// (145) and after 30 ticks goes on with his walk (146).
TEST_F(KRArtificialMalignityCalmTest, AHorseWithItsLoadTiedIsTurnedAsideAndLeftForTheWalkOn) {
    auto* horse = Make<Placed<KRElementActorHorse>>(KRelementTypeHorse);
    horse->mpSprite->SetPositionMap(QLGeoPoint2D(150, 100));
    horse->mpSprite->mpSector = &mSector;
    horse->mpSprite->muwDirection = 14;
    auto* load = Make<Placed<KRElementObject>>(KRelementTypeObject);
    load->mbTied = 1;
    horse->mpAttachedObject = load;
    TestVillain* v = Guard(100, 100);
    v->mubIQ = 40;
    v->SaveGotoCommand(Where(600, 100), 0x201);
    v->SetState(3, 14);
    Think(v, 45, horse);
    ASSERT_EQ(v->mulSubstate, 68u);
    v->mpHorse = horse;  // the interaction (51) put him in the saddle
    Think(v, 6);
    EXPECT_EQ(v->mulAIState, 2u);
    EXPECT_EQ(v->mulSubstate, 144u);
    EXPECT_EQ(v->mpKeptActor, horse);
    Think(v, 6);
    EXPECT_EQ(v->mulSubstate, 146u) << "through 145";
    std::vector<uint32_t> turns;
    for (KRSequenceElement* element : Queue())
        if (element->mpSubject == horse && element->meCommand == 29) turns.push_back(element->mulValue);
    EXPECT_EQ(turns, std::vector<uint32_t>{2}) << "14 + 4, modulo 16";
    EXPECT_EQ(horse->mpClaimedBy, nullptr);
    EXPECT_EQ(v->mpKeptActor, nullptr);
    EXPECT_EQ(Timer(v), 30u);
    v->mpHorse = nullptr;
    Expire(v);
    EXPECT_EQ(v->mposGotoTarget.mfX, 600.0f) << "his walk taken up again";
    EXPECT_EQ(v->muwGotoFlags & 0x200, 0x200) << "with IQ 40 he may look for a horse again";
}

// Beside the caught horse while it still runs a command, he gives it up:
// with a walk of his own kept he takes it up again, without one he goes
// back to duty; either way the horse is nobody's again.
TEST_F(KRArtificialMalignityCalmTest, AHorseNotReadyWhenHeComesIsLeftAndHisWalkOrDutyTakenUp) {
    for (bool walk : {true, false}) {
        auto* horse = Make<Placed<KRElementActorHorse>>(KRelementTypeHorse);
        horse->mpSprite->SetPositionMap(QLGeoPoint2D(300, 100));
        horse->mpSprite->mpSector = &mSector;
        TestVillain* v = Guard(100, 100);
        v->mubHobby = 20;
        v->muwNewTaskPriority = 1;
        if (walk) v->SaveGotoCommand(Where(600, 100), 0);
        Think(v, 29, horse);
        Expire(v);
        ASSERT_EQ(v->mulSubstate, 147u);
        v->mpSprite->SetPositionMap(QLGeoPoint2D(270, 100));
        Runs(horse, 23);
        Think(v, 4);
        EXPECT_EQ(horse->mpClaimedBy, nullptr) << walk;
        EXPECT_EQ(v->mpKeptActor, nullptr) << walk;
        EXPECT_EQ(v->mulAIState, 2u) << walk;
        if (walk) {
            EXPECT_EQ(v->mposGotoTarget.mfX, 600.0f);
        } else {
            EXPECT_EQ(v->mulSubstate, 123u) << "back to his post";
        }
    }
}


// A guard drawn off a strolling horse before he is up on it (a shot heard
// while he waits to go for it, or on his way to it), or killed on his way,
// leaves it nobody's: it strolls on and another may catch it. One who sees
// a second horse while he waits for the first goes for the second, and the
// first is free.
TEST_F(KRArtificialMalignityCalmTest, AGuardDrawnOffAHorseBeforeHeMountsItLeavesItFree) {
    auto horseAt = [this](float x) {
        auto* horse = Make<Placed<KRElementActorHorse>>(KRelementTypeHorse);
        horse->mpSprite->SetPositionMap(QLGeoPoint2D(x, 100));
        horse->mpSprite->mpSector = &mSector;
        horse->mpSprite->ComputePositionAll();
        horse->mpAttachedObject = Make<Placed<KRElementObject>>(KRelementTypeObject);
        horse->mbHasParking = 1;
        return horse;
    };
    for (bool onHisWay : {false, true}) {
        auto* horse = horseAt(300);
        TestVillain* v = Guard(100, 100);
        v->mbShown = 1;
        v->mubHobby = 20;
        v->muwNewTaskPriority = 1;
        Think(v, 29, horse);
        ASSERT_EQ(v->mulSubstate, 148u);
        if (onHisWay) Expire(v);
        ASSERT_EQ(v->mulSubstate, onHisWay ? 147u : 148u);
        ASSERT_EQ(horse->mpClaimedBy, v);
        Hear(v, 4, 100, Where(100, 400));
        EXPECT_EQ(v->mulAIState, 3u) << onHisWay << ": off to the shot";
        EXPECT_EQ(horse->mpClaimedBy, nullptr) << onHisWay;
        EXPECT_EQ(v->mpKeptActor, nullptr) << onHisWay;
        horse->KRElementActorHorse::Hourglass();  // the horse's own tick
        EXPECT_EQ(horse->mbStrolling, 1) << onHisWay << ": it strolls on";
    }
    // Killed on his way to it, his claim lapses at his next periodic pass.
    {
        auto* horse = horseAt(300);
        TestVillain* v = Guard(100, 100);
        v->mubHobby = 20;
        v->muwNewTaskPriority = 1;
        Think(v, 29, horse);
        Expire(v);
        ASSERT_EQ(horse->mpClaimedBy, v);
        v->mpSprite->mulPosture = 14;
        v->The16thFrame(16);
        EXPECT_EQ(horse->mpClaimedBy, nullptr) << "killed";
        horse->KRElementActorHorse::Hourglass();
        EXPECT_EQ(horse->mbStrolling, 1) << "killed";
    }
    auto* first = horseAt(300);
    auto* second = horseAt(50);
    TestVillain* v = Guard(100, 100);
    v->mubHobby = 20;
    v->muwNewTaskPriority = 1;
    Think(v, 29, first);
    ASSERT_EQ(first->mpClaimedBy, v);
    Think(v, 29, second);
    EXPECT_EQ(v->mulSubstate, 148u);
    EXPECT_EQ(v->mpKeptActor, second);
    EXPECT_EQ(second->mpClaimedBy, v);
    EXPECT_EQ(first->mpClaimedBy, nullptr) << "the first is let go";
}

}  // namespace
