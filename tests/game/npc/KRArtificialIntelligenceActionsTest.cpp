// The brains' actions on a test brain: go-tos and their flags, the
// waypoint programs, steps and rings, remarks with their forbid records,
// panics, the tactical queries, posts and paths, the card trail, and what
// the NPC adds to the command handling (hits, dazzles, end notices).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LogCapture.h"
#include "NPCTestSupport.h"
#include "PlacedElement.h"
#include "game/KRglobalOptions.h"
#include "game/objects/KRElementObject.h"
#include "game/sound/KRSound.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRHikingGuide.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRWaypoint.h"

namespace {

using AI = KRArtificialIntelligence;

// A brain with a voice and an IQ of the test's choosing.
class VoicedBrain : public Brain {
public:
    uint16_t GetSpeechID() override { return muwVoice; }
    uint8_t GetIQ() override { return mubIQ; }
    uint16_t muwVoice = 0;
    // The dazzle tests count on this default: it gives an immunity of 5.
    uint8_t mubIQ = 50;
};

using Card = Placed<KRElementObject>;

// Remarks, cards, rally points and seek points are static members of the AI class and outlive each
// fixture, so the fixture has to keep one test's entries from the next.
class KRArtificialIntelligenceActionsTest : public NPCTest {
protected:
    void SetUp() override {
        NPCTest::SetUp();
        mpEngine->mvMapSize = QLGeoVector2D(1000, 1000);
        // These two lists are emptied before the test as well as after it, because tests compare
        // their counts with exact numbers.
        AI::mlistForbiddenRemarks.Destroy();
        AI::mlistCardsHeap.Destroy();
    }
    void TearDown() override {
        AI::mlistForbiddenRemarks.Destroy();
        AI::mlistCardsHeap.Destroy();
        // The positions of these points refer to the fixture's sector, so the points must not
        // outlast it.
        AI::marrayRallyPoints.Destroy();
        AI::marraySeekPoints.Destroy();
        NPCTest::TearDown();
    }
    // A brain standing at the point in the test's sector, facing direction 0.
    VoicedBrain* At(float x, float y, uint32_t type = KRelementTypeCivilian) {
        auto* npc = Make<VoicedBrain>();
        npc->mulType = type;
        npc->mpSprite->mMoveBox = QLGeoBoundingBox2D(-5, -5, 5, 5);
        npc->mpSprite->mulPosture = 0;
        npc->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        npc->mpSprite->mpSector = &mSector;
        // This comes after the map position and the sector are set, because it works out the
        // sprite's other positions from them.
        npc->mpSprite->ComputePositionAll();
        return npc;
    }
    KRposition Where(float x, float y) { return KRposition{x, y, &mSector, 0}; }
    // The elements waiting in the manager, as commands.
    std::vector<uint32_t> Commands() const {
        std::vector<uint32_t> commands;
        for (KRSequenceElement* element : Queue()) commands.push_back(element->meCommand);
        return commands;
    }
    // The commands of the first queued element's whole sequence.
    std::vector<uint32_t> Steps() const {
        std::vector<uint32_t> commands;
        if (Queue().empty()) return commands;
        // The way leads through the sequence because later steps need not be in the queue while
        // the first still waits.
        for (KRSequenceElement* element : Queue()[0]->mpSequence->mlstElements) commands.push_back(element->meCommand);
        return commands;
    }
    // A path of waypoints at these x (y 100) bound to the brain.
    void PathAt(Brain* npc, std::initializer_list<int16_t> xs) {
        for (int16_t x : xs) {
            auto* waypoint = new KRWaypoint;
            waypoint->mswX = x;
            waypoint->mswY = 100;
            waypoint->mpSector = &mSector;
            mWaypoints.InsertLast(waypoint);
        }
        npc->mPatrolPath.mpWaypoints = &mWaypoints;
        npc->mPatrolPath.mubCurrentWaypoint = 0;
        npc->mbHasPatrolPath = 1;
    }
    // The brain gets a cursor into the caller's vector and no copy. The vector must live, and keep
    // its size, until the program has ended, which includes any wait in between.
    void Program(Brain* npc, std::vector<uint8_t>& bytes) {
        npc->mpMacroCursor = bytes.data();
        npc->mswMacroBytesLeft = static_cast<int16_t>(bytes.size());
    }

    KRSectorMotionArea mSector;
    KRSectorMotionArea mOtherSector;
    KRPath::Waypoints mWaypoints;
};

// --- go-tos ----------------------------------------------------------------------------------

TEST_F(KRArtificialIntelligenceActionsTest, AGoToAFewUnitsAwayArrivesAtOnceOrAtTheThinksEnd) {
    VoicedBrain* npc = At(100, 100);
    // The target is 4 units off, too near for a walk. Outside a think the arrival, kind 4, is
    // handed over before GoTo returns.
    EXPECT_TRUE(npc->GoTo(Where(104, 100), 0));
    EXPECT_EQ(npc->mHanded, std::vector<uint32_t>{4});
    EXPECT_TRUE(Queue().empty());

    npc->mHanded.clear();
    // The run cannot produce 99, so the value expected later proves that the reaction was entered.
    size_t seenInside = 99;
    npc->mReaction = [&](Brain& self, KRStimulus& stimulus) {
        // The reaction is called for the arrival too. Without this test it would start another
        // go-to from there, which would arrive again.
        if (stimulus.mulKind != 19) return;
        self.GoTo(Where(104, 100), 0);
        seenInside = self.mHanded.size();
    };
    npc->ThinkOn(19);
    EXPECT_EQ(seenInside, 1u) << "the arrival waits for the think's end";
    EXPECT_EQ(npc->mHanded, (std::vector<uint32_t>{19, 4}));
    EXPECT_TRUE(Queue().empty());

    // Always move walks even so.
    npc->mReaction = nullptr;
    npc->mbAlwaysMove = 1;
    EXPECT_TRUE(npc->GoTo(Where(104, 100), 0));
    EXPECT_EQ(Commands(), std::vector<uint32_t>{23});
}

TEST_F(KRArtificialIntelligenceActionsTest, AnInvalidTargetFailsAtTheThinksEnd) {
    VoicedBrain* npc = At(100, 100);
    // It starts as true, so the false expected below has to come from GoTo. The target's x of 1200
    // lies outside the map, which is 1000 wide.
    bool answer = true;
    npc->mReaction = [&](Brain& self, KRStimulus& stimulus) {
        if (stimulus.mulKind == 19) answer = self.GoTo(Where(1200, 100), 0);
    };
    npc->ThinkOn(19);
    EXPECT_FALSE(answer);
    EXPECT_EQ(npc->mHanded, (std::vector<uint32_t>{19, 5}));
    EXPECT_TRUE(Queue().empty());
    // No sector is no target either, nor a level below the ground's.
    EXPECT_FALSE(npc->GoTo(KRposition{300, 100, nullptr, 0}, 0));
    // Read as a signed 16-bit level, 0xFFFF is -1.
    EXPECT_FALSE(npc->GoTo(KRposition{300, 100, &mSector, 0xFFFF}, 0));
    EXPECT_TRUE(Queue().empty());
}

// An NPC that stares at a point, its body turned to it, walks off in its
// own direction and keeps only its eyes on the point; a move that keeps the
// view target's direction (flag 0x80, the gait 133) keeps the body turned.
TEST_F(KRArtificialIntelligenceActionsTest, AMoveStopsTheBodyTurningToTheViewTargetUnlessItKeepsIt) {
    struct Case {
        uint16_t flags;
        uint8_t status;
    };
    // Status 5 means eyes and body follow the point, 4 the eyes alone. The fourth case shows that
    // 0x80 decides even next to 0x1, which by itself lets the body go.
    for (const Case c : {Case{0x0, 4}, Case{0x1, 4}, Case{0x2000, 4}, Case{0x80 | 0x1, 5}, Case{0x8, 5}}) {
        VoicedBrain* npc = At(100, 100);
        npc->SetViewTarget(QLGeoPoint2D(100, 300), true);
        ASSERT_EQ(npc->mView.mubViewStatus, 5);
        EXPECT_TRUE(npc->GoTo(Where(400, 100), c.flags));
        EXPECT_EQ(npc->mView.mubViewStatus, c.status) << c.flags;
        // The walk is only queued, so its facing, 4 for a target to the right, is set by hand.
        // RefreshView then leaves it at 4 or turns the body to 8, toward the point 200 units down.
        npc->mpSprite->muwDirection = npc->mpSprite->muwDesiredDirection = 4;
        npc->RefreshView();
        EXPECT_EQ(npc->mpSprite->muwDesiredDirection, c.status == 4 ? 4 : 8) << c.flags;
        // The walk is dropped, so that the next case starts with an empty queue.
        mpManager->mlstToGo.Destroy();
    }
}

TEST_F(KRArtificialIntelligenceActionsTest, TheStraightLineTestAndThePostFacingFlags) {
    // The wall runs along x 150 over the whole height of the map, so there is no straight line
    // from x 100 to x 300.
    Walls({{150, 0, 150, 1000}});
    VoicedBrain* npc = At(100, 100);
    EXPECT_FALSE(npc->GoTo(Where(300, 100), 0x10));
    // The failure is only noted as pending here. The test clears it by hand before the next go-to,
    // so that it does not carry over.
    EXPECT_EQ(npc->mbPendingFollowUp5, 1);
    EXPECT_TRUE(Queue().empty());

    npc->mbPendingFollowUp5 = 0;
    // The target (120, 300) is on the NPC's side of the wall, so the straight-line test passes.
    // The walk, 23, is followed by 29, the command FaceTo also issues, and by 154.
    EXPECT_TRUE(npc->GoTo(Where(120, 300), 0x10 | 0x20 | 0x1));
    EXPECT_EQ(Steps(), (std::vector<uint32_t>{23, 29, 154}));
    const KRSequenceElement* move = Queue()[0];
    EXPECT_EQ(move->meAnimation, 5u) << "flag 1 runs";
    EXPECT_EQ(move->mPoint, QLGeoPoint2D(120, 300));
    EXPECT_EQ(npc->mposGotoTarget.mfY, 300.0f);
    EXPECT_EQ(move->mpSequence->mpWaypoint, nullptr) << "no path, no tag";
}

// --- waypoint programs -------------------------------------------------------------------------

TEST_F(KRArtificialIntelligenceActionsTest, Opcode2EndsTheListAndWalksToThatWaypoint) {
    VoicedBrain* npc = At(100, 100);
    PathAt(npc, {100, 300, 500});
    // Opcode 2 takes a 16-bit waypoint index, low byte first, here 2. Behind it stand a wait of 50
    // (opcode 7) and a stop (opcode 3), neither of which may run.
    std::vector<uint8_t> bytes{2, 2, 0, 7, 50, 0, 3};
    Program(npc, bytes);
    npc->ExecuteNextMacroCommand(false);
    // The opcode sets the index itself. The usual step to the next waypoint at a list's end must
    // not be added, or the NPC would miss the point it was sent to.
    EXPECT_EQ(npc->mPatrolPath.mubCurrentWaypoint, 2) << "no advance of its own";
    EXPECT_EQ(npc->mswMacroBytesLeft, 0);
    EXPECT_EQ(npc->mbMacroTimer, 0) << "the wait after it never runs";
    ASSERT_EQ(Commands(), std::vector<uint32_t>{23});
    EXPECT_EQ(Queue()[0]->mPoint, QLGeoPoint2D(500, 100));
    EXPECT_EQ(Queue()[0]->mpSequence->mpWaypoint, mWaypoints[2]) << "the walk is tagged with its waypoint";
    EXPECT_EQ(npc->mulSubstate, 122u);
}

// A waypoint's script over, a patroller walks on to the next waypoint and
// a guard at a post goes back to it.
TEST_F(KRArtificialIntelligenceActionsTest, AfterAWaypointsScriptAPatrollerWalksOnAndAPostGoesBack) {
    // The option is global, so its value is kept here and put back at the end of the test.
    const uint8_t scripts = gGlobalOptions.mbScriptOption;
    gGlobalOptions.mbScriptOption = 1;
    VoicedBrain* patroller = At(100, 100);
    PathAt(patroller, {100, 300, 500});
    // Substate 133 is that of a patroller busy at a waypoint. The script's end takes it out of
    // that into 122, walking, with the index moved from 0 to 1.
    patroller->SetState(2, 133);
    patroller->ExecuteWaypointScript(mWaypoints[0]);
    EXPECT_EQ(patroller->mulSubstate, 122u);
    EXPECT_EQ(patroller->mPatrolPath.mubCurrentWaypoint, 1);
    ASSERT_EQ(Queue().size(), 1u) << "the walk on";
    EXPECT_EQ(Queue()[0]->mPoint, QLGeoPoint2D(300, 100));
    VoicedBrain* post = At(200, 200);
    post->SetState(2, 128);
    post->ExecuteWaypointScript(mWaypoints[0]);
    // The post guard issues no walk that is checked here; the test brain's duty counter shows that
    // it was sent back.
    EXPECT_EQ(post->miDuty, 1);
    gGlobalOptions.mbScriptOption = scripts;
}

TEST_F(KRArtificialIntelligenceActionsTest, AOneWaypointPathReportsArrivalOrWaitsToRestart) {
    for (const bool restart : {false, true}) {
        VoicedBrain* npc = At(100, 100);
        mWaypoints.Destroy();
        PathAt(npc, {100});
        npc->mbSinglePointMacroRestart = restart ? 1 : 0;
        // The state is written directly, because SetState would run entry actions that might hand
        // the brain stimuli of their own.
        npc->mulAIState = 2;
        // No program has been loaded, so the list is over at once and only the handling of its end
        // is tested.
        npc->ExecuteNextMacroCommand(false);
        // Comparing the two truth values tests both passes: the arrival is handed over without the
        // restart flag and must be missing with it.
        EXPECT_EQ(npc->mHanded == std::vector<uint32_t>{4}, !restart) << restart;
        EXPECT_EQ(npc->mbMacroTimer, restart ? 1 : 0) << restart;
        EXPECT_EQ(npc->mulSubstate, restart ? 133u : 122u) << restart;
        EXPECT_TRUE(Queue().empty());
    }
}

TEST_F(KRArtificialIntelligenceActionsTest, Opcode7WaitsForTheMacroTimerAndTheTickGoesOn) {
    VoicedBrain* npc = At(100, 100);
    PathAt(npc, {100, 300});
    // Opcode 0 turns the path round, opcode 7 waits 10 ticks (10, 0 with the low byte first), and
    // opcode 4 sets the AI state to its argument 2. During the wait the last two bytes are still
    // left.
    std::vector<uint8_t> bytes{0, 7, 10, 0, 4, 2};
    Program(npc, bytes);
    npc->mulAIState = 1;
    npc->ExecuteNextMacroCommand(false);
    EXPECT_EQ(npc->mPatrolPath.mbForward, 0) << "opcode 0 ran";
    EXPECT_EQ(npc->mbMacroTimer, 1);
    EXPECT_EQ(npc->mswMacroBytesLeft, 2);
    EXPECT_EQ(npc->mulAIState, 1u);

    // Exactly the length of the wait goes by, so the timer is due at this tick and the list
    // resumes where it stopped.
    mpEngine->mulTick += 10;
    EXPECT_TRUE(npc->Hourglass());
    EXPECT_EQ(npc->mswMacroBytesLeft, 0);
    EXPECT_EQ(npc->mulAIState, 2u) << "opcode 4 ran on the timer";
}

TEST_F(KRArtificialIntelligenceActionsTest, AListCutInsideAnArgumentEndsWithoutReadingPastIt) {
    // These three opcodes need more than one argument byte, so one byte is not enough for any of
    // them.
    for (const uint8_t opcode : {2, 5, 9}) {
        VoicedBrain* npc = At(100, 100);
        mWaypoints.Destroy();
        PathAt(npc, {100, 300, 500});
        // Exactly the opcode and one argument byte: a read past them is a
        // heap overflow under the sanitizer.
        std::vector<uint8_t> bytes{opcode, 1};
        Program(npc, bytes);
        npc->ExecuteNextMacroCommand(false);
        // The byte that is too few to use is dropped along with the opcode, so the list counts as
        // finished and is not tried again.
        EXPECT_EQ(npc->mswMacroBytesLeft, 0) << int(opcode);
        EXPECT_EQ(npc->mPatrolPath.mubCurrentWaypoint, 1) << "the list's end walked on";
        // The list's end launched a walk. A new manager drops it, together with its sequence,
        // before the next opcode is tried.
        delete mpManager;
        mpManager = new KRSequenceManager;
    }
}

// --- steps, rings, turns -----------------------------------------------------------------------

TEST_F(KRArtificialIntelligenceActionsTest, StepsUnder20MoveNothingAndTheRingsCentreGoesToMin) {
    VoicedBrain* npc = At(100, 100);
    // The target is about 11.2 units away, 10 across and 5 down. The 30 units asked for are cut to
    // that, which is under 20, so an arrival is noted and nobody moves.
    npc->GoSomeStepsToward(Where(110, 105), 30, true);
    EXPECT_EQ(npc->mbPendingFollowUp4, 1);
    EXPECT_TRUE(Queue().empty());

    // A negative distance leads away from the target, from x 100 to x 80. A length of exactly 20
    // is still walked.
    npc->GoSomeStepsToward(Where(200, 100), -20, false);
    ASSERT_EQ(Commands(), std::vector<uint32_t>{23});
    EXPECT_EQ(Queue()[0]->mPoint, QLGeoPoint2D(80, 100));
    EXPECT_EQ(Queue()[0]->mbOptionB, 1) << "backwards";

    delete mpManager;
    mpManager = new KRSequenceManager;
    npc = At(100, 100);
    // The NPC stands on the centre itself, so there is no side of the ring it is already on. It
    // goes to the inner radius, 30 units straight down, at y 130.
    npc->Surround(Where(100, 100), 30, 60);
    ASSERT_EQ(Commands(), std::vector<uint32_t>{23});
    EXPECT_EQ(Queue()[0]->mPoint, QLGeoPoint2D(100, 130));
}

// --- remarks ------------------------------------------------------------------------------------

TEST_F(KRArtificialIntelligenceActionsTest, RemarksForbidThemselvesToEveryoneTheVoiceOrTheNPC) {
    VoicedBrain* speaker = At(100, 100);
    VoicedBrain* sameVoice = At(200, 100);
    VoicedBrain* otherVoice = At(300, 100);
    speaker->muwVoice = sameVoice->muwVoice = 3;
    otherVoice->muwVoice = 4;

    mpEngine->mulTick = 1000;
    // This remark is barred to everyone. Said at tick 1000, its record still holds at 1200 and is
    // over at 1201.
    speaker->Say(KRremarkWoundedManFound, 0);
    EXPECT_EQ(speaker->mulCurrentRemark, 5u);
    mpEngine->mulTick = 1200;
    for (VoicedBrain* npc : {speaker, sameVoice, otherVoice})
        EXPECT_TRUE(npc->IsRemarkForbidden(KRremarkWoundedManFound));
    mpEngine->mulTick = 1201;
    EXPECT_FALSE(otherVoice->IsRemarkForbidden(KRremarkWoundedManFound));
    // Ended records are removed when somebody asks about them, so it was the question just before
    // that emptied the list.
    EXPECT_EQ(AI::mlistForbiddenRemarks.Count(), 0) << "the ended record went";

    // No sound plays here that could end the remark, so the test frees the voice itself; otherwise
    // the next remark would have to wait.
    speaker->mulCurrentRemark = KRremarkNone;
    // Said at tick 1201, this one is barred to the voice for a while and to its speaker for
    // longer. At 1300 both are barred, at 1500 only the speaker, and at 2202, 1001 ticks later,
    // nobody.
    speaker->Say(KRremarkDrunkSinging, 0);
    mpEngine->mulTick = 1300;
    EXPECT_TRUE(sameVoice->IsRemarkForbidden(KRremarkDrunkSinging));
    EXPECT_FALSE(otherVoice->IsRemarkForbidden(KRremarkDrunkSinging));
    mpEngine->mulTick = 1500;
    EXPECT_FALSE(sameVoice->IsRemarkForbidden(KRremarkDrunkSinging));
    EXPECT_TRUE(speaker->IsRemarkForbidden(KRremarkDrunkSinging));
    mpEngine->mulTick = 2202;
    EXPECT_FALSE(speaker->IsRemarkForbidden(KRremarkDrunkSinging));

    // Speaking, a new remark waits unless it interrupts; 0-3 and 58 on
    // leave no record.
    speaker->Say(KRremarkItsATrick, 0);
    // The song is still the current remark, since the test has not freed the voice after it. A
    // second argument of 0 does not interrupt it, whereas the 2 used next does.
    EXPECT_EQ(speaker->mulCurrentRemark, 40u);
    speaker->Say(KRremarkOuch3, 2);
    EXPECT_EQ(speaker->mulCurrentRemark, 2u);
    speaker->mulCurrentRemark = KRremarkNone;
    speaker->Say(static_cast<KRremark>(58), 0);
    // An empty list also shows that the remark that had to wait left no record of its own.
    EXPECT_EQ(AI::mlistForbiddenRemarks.Count(), 0);
}

// With the level's sound off no remark plays to its end: each is said (it
// forbids itself) and leaves the voice free for the next.
TEST_F(KRArtificialIntelligenceActionsTest, ARemarkThatCannotPlayLeavesTheVoiceFree) {
    KRSound sound(0);
    // The test rests on this: with sound that plays, the first remark would keep the voice busy.
    ASSERT_EQ(sound.mbActive, 0);
    VoicedBrain* speaker = At(100, 100);
    speaker->muwVoice = 3;
    mpEngine->mulTick = 1000;
    speaker->Say(KRremarkHalt, 0);
    // Nothing here resets the current remark by hand, so Say itself has to have freed the voice.
    EXPECT_EQ(speaker->mulCurrentRemark, KRremarkNone);
    EXPECT_TRUE(speaker->IsRemarkForbidden(KRremarkHalt)) << "said all the same";
    speaker->Say(KRremarkDontShoot, 0);
    EXPECT_TRUE(speaker->IsRemarkForbidden(KRremarkDontShoot)) << "and the next one too";
}

// --- panic --------------------------------------------------------------------------------------

TEST_F(KRArtificialIntelligenceActionsTest, APanicWithoutADoorStartsOnceAndRestartsFacingTheDanger) {
    VoicedBrain* npc = At(500, 500);
    // With no door to run to, the flight starts on the spot: kind 4 is handed over at once and the
    // substate becomes 207.
    npc->Panic(8, false, 2);
    EXPECT_EQ(npc->mHanded, std::vector<uint32_t>{4});
    EXPECT_EQ(npc->mulSubstate, 207u);
    EXPECT_EQ(npc->mubFleeStepsLeft, 8);

    npc->Panic(12, false, 2);
    // A panic under way can be lengthened but not shortened by this call. 12 replaces 8, and then
    // 3 leaves the 12 alone.
    npc->Panic(3, false, 2);
    EXPECT_EQ(npc->mHanded.size(), 1u) << "already fleeing";
    EXPECT_EQ(npc->mubFleeStepsLeft, 12);

    QLGeoVector2D ahead;
    ahead.SetSector0to15(static_cast<uint8_t>(npc->mpSprite->muwDirection), 1.0f);
    // Taking away minus 50 times the facing puts the danger 50 units in front of the NPC. The
    // restart also sets the steps to 5, although 12 were left.
    npc->Panic(npc->mpSprite->mPositionMap - ahead * -50.0f, 5, 2);
    EXPECT_EQ(npc->mHanded.size(), 2u) << "facing the danger starts anew";
    EXPECT_EQ(npc->mubFleeStepsLeft, 5);
    // Now the danger lies 50 units behind, so the NPC is already running the right way. The flight
    // goes on and only its steps grow, from 5 to 9.
    npc->Panic(npc->mpSprite->mPositionMap + ahead * -50.0f, 9, 2);
    EXPECT_EQ(npc->mHanded.size(), 2u) << "the danger behind";
    EXPECT_EQ(npc->mubFleeStepsLeft, 9);
}

// --- the entry actions of looking for help and panicking ---------------------------------------

// A brain that notes where it was told to flee from.
class FleeingBrain : public VoicedBrain {
public:
    // Stands in for the real flight, so a test sees the decision to flee and the place given
    // without any walk being launched.
    void FleeStandardProcedure(const KRposition& danger) override { mFledFrom.push_back(danger); }
    std::vector<KRposition> mFledFrom;
};

TEST_F(KRArtificialIntelligenceActionsTest, AVillainLookingForHelpRunsToARallyPointHeldByTwoComrades) {
    auto* v = Make<FleeingBrain>();
    v->mulType = KRelementTypeVillain;
    v->mpSprite->mMoveBox = QLGeoBoundingBox2D(-5, -5, 5, 5);
    v->mpSprite->mulPosture = 0;
    v->mpSprite->SetPositionMap(QLGeoPoint2D(100, 100));
    v->mpSprite->mpSector = &mSector;
    v->mpSprite->ComputePositionAll();
    // The radius is 50 and the two comrades stand 20 units above and below the point, so both hold
    // it.
    AI::marrayRallyPoints.InsertLast(new KRRallyPoint(Where(400, 100), 50));
    At(400, 120, KRelementTypeVillain);
    At(400, 80, KRelementTypeVillain);
    // These two are set beforehand so that the zeros expected below prove that the go-to resets
    // them.
    v->mubAfterPatrolGotoFlags = 3;
    v->mbGoNearTurn = 1;

    // The qualified call goes straight to the base class's version, whatever the test brain
    // overrides.
    v->KRArtificialIntelligence::SetAIState(6, false);
    EXPECT_EQ(v->mulAIState, 6u);
    EXPECT_EQ(v->mulSubstate, 208u);
    EXPECT_TRUE(v->mFledFrom.empty());
    EXPECT_EQ(v->mposGotoTarget.mfX, 400.0f);
    EXPECT_EQ(v->mposGotoTarget.mfY, 100.0f);
    EXPECT_EQ(v->muwGotoFlags, 0x4C1);
    EXPECT_EQ(v->mbGoNear, 1);
    EXPECT_EQ(v->mbGoNearTurn, 0);
    // The stop distance is the rally point's own radius, so the villain halts at the edge and not
    // on the comrades.
    EXPECT_EQ(v->muwStopDistance, 50);
    EXPECT_EQ(v->muwStopDistanceCopy, 50);
    EXPECT_EQ(v->mubAfterPatrolGotoFlags, 0);
    EXPECT_EQ(v->mslViewConeType, 2);
    // Where it was when it went for help.
    EXPECT_EQ(v->mposHint.mfX, 100.0f);
    EXPECT_EQ(v->mposHint.mpSector, &mSector);
    EXPECT_EQ(Steps(), std::vector<uint32_t>{23}) << "the run launched";
}

TEST_F(KRArtificialIntelligenceActionsTest, WithoutAHeldRallyPointTheVillainFleesAndACivilianDoesNothing) {
    AI::marrayRallyPoints.InsertLast(new KRRallyPoint(Where(400, 100), 50));
    At(400, 120, KRelementTypeVillain);  // one comrade is not enough
    for (uint32_t type : {KRelementTypeVillain, KRelementTypeCivilian}) {
        auto* npc = Make<FleeingBrain>();
        npc->mulType = type;
        npc->mpSprite->SetPositionMap(QLGeoPoint2D(150, 60));
        npc->mpSprite->mpSector = &mSector;
        npc->mpSprite->ComputePositionAll();
        npc->mulAIState = 2;
        // State and substate are set to values the refused change would replace, so finding them
        // again shows that state 6 was never entered.
        npc->mulSubstate = 128;
        npc->KRArtificialIntelligence::SetAIState(6, false);
        EXPECT_EQ(npc->mulAIState, 2u) << type;
        EXPECT_EQ(npc->mulSubstate, 128u) << type;
        EXPECT_EQ(npc->mbGotoPending, 0) << type;
        if (type == KRelementTypeVillain) {
            ASSERT_EQ(npc->mFledFrom.size(), 1u);
            // With nobody to run to, the place it flees from is the one where it stands, (150,
            // 60).
            EXPECT_EQ(npc->mFledFrom[0].mfX, 150.0f);
            EXPECT_EQ(npc->mFledFrom[0].mfY, 60.0f);
            EXPECT_EQ(npc->mFledFrom[0].mpSector, &mSector);
        } else {
            EXPECT_TRUE(npc->mFledFrom.empty()) << "only villains look for help";
        }
    }
    EXPECT_TRUE(Queue().empty());
}

TEST_F(KRArtificialIntelligenceActionsTest, PanickingFleesSevenStepsOnTheRedAlert) {
    VoicedBrain* npc = At(500, 500);
    // The flight starts as in a panic without a door, with substate 207 and an arrival at once,
    // but the state's entry chooses the seven steps.
    npc->KRArtificialIntelligence::SetAIState(8, false);
    EXPECT_EQ(npc->mulAIState, 8u);
    EXPECT_EQ(npc->mulSubstate, 207u);
    EXPECT_EQ(npc->mubFleeStepsLeft, 7);
    EXPECT_EQ(npc->mulAlertStatus, 2u);
    EXPECT_EQ(npc->mbDangerPointKnown, 0) << "no danger point: away from nothing in particular";
    EXPECT_EQ(npc->mHanded, std::vector<uint32_t>{4});
}

// --- tactical points, posts, paths --------------------------------------------------------------

TEST_F(KRArtificialIntelligenceActionsTest, ARallyPointAroundTheNPCCountsOnlyWhenInsideIsAccepted) {
    VoicedBrain* npc = At(100, 100);
    auto* rally = new KRRallyPoint;
    rally->mPosition = Where(110, 100);
    rally->muwValue = 20;
    AI::marrayRallyPoints.InsertLast(rally);
    bool inside = false;
    // The second argument says whether a point the NPC is already inside counts, the third how
    // many villains must hold it. At 10 units from the centre and with a radius of 20, it is
    // inside.
    EXPECT_EQ(npc->GetNearestRallyPoint(inside, true, 0), rally);
    EXPECT_TRUE(inside);
    EXPECT_EQ(npc->GetNearestRallyPoint(inside, false, 0), nullptr);
    // The flag was true from the call before, so it is written even when no point is found.
    EXPECT_FALSE(inside);
    // Outside the radius it costs the distance to its edge.
    npc->mpSprite->SetPositionMap(QLGeoPoint2D(200, 100));
    // The NPC is now 90 units from the centre and so 70 from the edge. The point counts again
    // although inside is not accepted.
    EXPECT_EQ(npc->GetNearestRallyPoint(inside, false, 0), rally);
    EXPECT_FALSE(inside);
    EXPECT_EQ(npc->GetNearestRallyPoint(inside, false, 1), nullptr) << "no villain there";
}

TEST_F(KRArtificialIntelligenceActionsTest, AnIllegalPathIsRefusedAndAScriptLockedPostStaysQuiet) {
    // The guide is a local put in place of the global instance. The old pointer is put back at the
    // end, so that nothing later finds one to a dead object.
    KRHikingGuide guide;
    KRHikingGuide* saved = KRHikingGuide::mpInstance;
    KRHikingGuide::mpInstance = &guide;
    // With a single path, index 0 is the only legal one and 1 is the first that has to be refused.
    guide.mArrayPaths.InsertLast(new KRHikingGuide::Path);
    VoicedBrain* npc = At(100, 100);
    npc->mulAIState = 2;
    {
        LogCapture capture;
        EXPECT_FALSE(npc->AssignNewPatrolPath(1));
        EXPECT_EQ(capture.FirstReport(), "Assigned illegal path on point (100.000000,100.000000) !");
    }
    EXPECT_EQ(npc->mbHasPatrolPath, 0) << "a post guard stays one";
    EXPECT_TRUE(npc->mHanded.empty());
    EXPECT_TRUE(npc->AssignNewPatrolPath(0));
    EXPECT_EQ(npc->mbHasPatrolPath, 1);
    // Kind 34 sends the NPC back to duty, so that it takes up the new path at once.
    EXPECT_EQ(npc->mHanded, std::vector<uint32_t>{34});

    npc->mHanded.clear();
    npc->mbScriptLocked = 1;
    EXPECT_TRUE(npc->AssignNewPost(Where(300, 200), 4));
    // The lock holds back only the return to duty. The new post is stored and the patrol path
    // given up all the same.
    EXPECT_EQ(npc->mPostPosition, QLGeoPoint2D(300, 200));
    EXPECT_EQ(npc->mbHasPatrolPath, 0);
    EXPECT_TRUE(npc->mHanded.empty()) << "no return to duty while locked";
    KRHikingGuide::mpInstance = saved;
}

TEST_F(KRArtificialIntelligenceActionsTest, TheFarestSeekPointRetriesWithTheWideLimitOnce) {
    VoicedBrain* npc = At(100, 100);
    auto seek = [&](float x) {
        auto* point = new KRSeekPoint;
        point->mPosition = Where(x, 100);
        AI::marraySeekPoints.InsertLast(point);
        return point;
    };
    KRSeekPoint* close = seek(105);  // not beyond 10
    EXPECT_EQ(npc->GetFarestSeekPoint(QLGeoPoint2D(100, 100), 10000), nullptr);
    KRSeekPoint* near = seek(300);
    KRSeekPoint* far = seek(800);
    // From x 100 the points at 300 and 800 are 200 and 700 units away, so a limit of 500 leaves
    // just the first.
    EXPECT_EQ(npc->GetFarestSeekPoint(QLGeoPoint2D(100, 100), 500), near);
    EXPECT_EQ(npc->GetFarestSeekPoint(QLGeoPoint2D(100, 100), 10000), far);
    // Distances count from the point passed in, not from the NPC. From x 700 the three lie 595,
    // 400 and 100 away, all beyond 50, and the wide search then takes the one at 595, which is
    // only 5 units from the NPC.
    EXPECT_EQ(npc->GetFarestSeekPoint(QLGeoPoint2D(700, 100), 50), close) << "none within 50: retried";
    // Another sector needs a door path, and this grid has no door.
    far->mPosition.mpSector = &mOtherSector;
    // The point at 800 would still be the farthest, so the answer shows it was passed over for its
    // sector alone.
    EXPECT_EQ(npc->GetFarestSeekPoint(QLGeoPoint2D(100, 100), 10000), near);
}

// --- the card trail -----------------------------------------------------------------------------

TEST_F(KRArtificialIntelligenceActionsTest, CardsFindTheirPlaceOnTheTrail) {
    auto card = [&](float x, float y) {
        auto* c = Make<Card>(KRelementTypeObject);
        c->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        AI::PutCardOnHeap(c);
        return c;
    };
    // The first card gets 0. A card added at an end of the trail is 10 above or below its
    // neighbour, however far away it lies: b at 100 units, c at 20 and e at 60 all differ by 10.
    Card* a = card(100, 100);
    Card* b = card(200, 100);
    EXPECT_EQ(a->mfTrailValue, 0.0f);
    EXPECT_EQ(b->mfTrailValue, 10.0f);
    Card* c = card(80, 100);
    EXPECT_EQ(c->mfTrailValue, -10.0f);
    // It lies between a and b and gets the mean of their values, (0 + 10) / 2 = 5, so no other
    // card has to be renumbered.
    Card* d = card(150, 104);
    EXPECT_EQ(d->mfTrailValue, 5.0f) << "between its neighbours";
    Card* e = card(260, 100);
    EXPECT_EQ(e->mfTrailValue, 20.0f);
    const std::vector<KRElement*> order{c, a, d, b, e};
    EXPECT_EQ(std::vector<KRElement*>(AI::mlistCardsHeap.begin(), AI::mlistCardsHeap.end()), order);
    AI::DeleteCardFromHeap(d);
    EXPECT_EQ(AI::mlistCardsHeap.Count(), 4);
    // Through the projectiles' seam a card joins once.
    KRElementActorNPCInterface::PutCardOnHeap(e);
    // The card e is already on the trail, so the count stays. d was taken off before and may join
    // again.
    EXPECT_EQ(AI::mlistCardsHeap.Count(), 4);
    KRElementActorNPCInterface::PutCardOnHeap(d);
    EXPECT_EQ(AI::mlistCardsHeap.Count(), 5);
    KRElementActorNPCInterface::DeleteCardFromHeap(d);

    // Seen cards keep their order; the next one by direction.
    VoicedBrain* npc = At(100, 100);
    // They go in out of order and are sorted by trail value: c at -10, a at 0 and b at 10.
    for (Card* seen : {b, c, a}) npc->InsertSeenCard(seen);
    EXPECT_EQ(npc->mlistSeenCards[0], c);
    EXPECT_EQ(npc->mlistSeenCards[2], b);
    npc->mbTrailDirection = 1;
    EXPECT_EQ(npc->GetNextSeenCard(a), a) << "an equal value is the next one ahead";
    EXPECT_EQ(npc->GetFinalSeenCard(), b);
    npc->mbTrailDirection = 0;
    // Toward falling values the card itself does not count as the next one, unlike in the other
    // direction. From c, the lowest, there is none left.
    EXPECT_EQ(npc->GetNextSeenCard(a), c);
    EXPECT_EQ(npc->GetNextSeenCard(c), nullptr);
    // The direction is still the falling one, so a at 0 and b at 10 lie behind the NPC and go,
    // while c at -10 lies ahead and stays.
    npc->DeleteSeenCardsUpTo(0.0f);
    EXPECT_EQ(npc->mlistSeenCards.Count(), 1) << "the cards from 0 on are behind";
}

// A combat point of the test's choosing: where it lies and how it hides
// from the enemy.
class TestCombatPoint : public KRCombatPoint {
public:
    TestCombatPoint(float x, float y, int quality) : mAt{x, y, nullptr, 0}, miQuality(quality) {}
    bool IsHotCorner() const override { return false; }
    KRposition GetPosition() const override { return mAt; }
    bool SerializeStatus(QLFile&) override { return true; }
    // The answer is fixed and ignores both the enemy's place and the grid, so the choice can be
    // tested without building walls.
    int IsGoodHidingPlace(const QLGeoPoint3D&, KRFastFindGrid*) override { return miQuality; }
    KRposition mAt;
    int miQuality;
};

TEST_F(KRArtificialIntelligenceActionsTest, TheNearestGoodCombatPointLiesOnTheNPCsSideWithinReach) {
    VoicedBrain* npc = At(300, 300);
    // The search judges every point against the counterpart, so without one there is no answer.
    EXPECT_EQ(npc->GetNearestGoodCombatPoint(), nullptr) << "no enemy";
    auto* enemy = Make<TestHuman>(KRelementTypePC);
    enemy->mpSprite->SetPositionMap(QLGeoPoint2D(300, 400));
    enemy->mpSprite->ComputePositionAll();
    npc->mpCounterpart = enemy;

    auto add = [](float x, float y, int quality) {
        auto* point = new TestCombatPoint(x, y, quality);
        AI::marrayCombatPoints.InsertLast(point);
        return point;
    };
    add(300, 320, KRCombatPoint::kExposed);       // the enemy sees its hiding spot
    add(320, 300, KRCombatPoint::kNoLineOfFire);  // nothing to fire at from there
    add(300, 440, KRCombatPoint::kGood);  // beyond the enemy
    add(300, 298 - 200, KRCombatPoint::kGood);     // 202 away
    add(250, 300, KRCombatPoint::kGood)->mbOccupied = 1;
    TestCombatPoint* far = add(300, 150, KRCombatPoint::kGood);
    // Of the six points this is the only one that passes, at 150 units. The occupied one is
    // nearer, at 50, and the one at 202 is out of reach.
    EXPECT_EQ(npc->GetNearestGoodCombatPoint(), far);
    TestCombatPoint* near = add(280, 270, KRCombatPoint::kGood);
    // It is about 36 units away, 20 across and 30 up, and so beats the one at 150.
    EXPECT_EQ(npc->GetNearestGoodCombatPoint(), near);
    // TearDown does not empty the combat points, so the test has to do it.
    AI::marrayCombatPoints.Destroy();
    npc->mpCounterpart = nullptr;
}

TEST_F(KRArtificialIntelligenceActionsTest, AGunnerTurnsOnlyWithinTheGunsArc) {
    auto* gun = Make<Placed<KRElementObject>>(KRelementTypeObject);
    // Directions run round a circle of 16, and this arc allows 2 to 6. The 10 asked for is 4 steps
    // from 6 and 8 from 2, so a gunner is held at 6.
    gun->muwArcStart = 2;
    gun->muwArcEnd = 6;
    for (const bool atTheGun : {true, false}) {
        VoicedBrain* npc = At(100, 100);
        npc->mpGattlingServed = gun;
        npc->mpGattling = atTheGun ? gun : nullptr;
        // The cast picks the overload that takes a direction.
        EXPECT_TRUE(npc->FaceTo(static_cast<uint16_t>(10), false));
        ASSERT_EQ(Commands(), std::vector<uint32_t>{29});
        EXPECT_EQ(Queue()[0]->mulValue, atTheGun ? 6u : 10u) << "the arc's nearer end";
        mpManager->mlstToGo.Destroy();
        // The link to the gun is cut before the next NPC is made, so this one no longer counts as
        // standing at it.
        npc->mpGattling = nullptr;
    }
}

// --- the NPC's commands ------------------------------------------------------------------------

TEST_F(KRArtificialIntelligenceActionsTest, DazzleImmunityFollowsTheIQ) {
    VoicedBrain* wise = At(100, 100);
    wise->mubIQ = 100;
    // The immunity is (100 - IQ) / 10, which is 0 for an IQ of 100.
    wise->ResetDazzlingImmunity();
    EXPECT_EQ(wise->mbDazzleImmunity, 0);
    wise->Dazzle(true);
    EXPECT_EQ(wise->mView.muwOpening, 500) << "only the cone halves";
    EXPECT_EQ(wise->mbDazzled, 0);

    VoicedBrain* npc = At(200, 100);
    npc->ResetDazzlingImmunity();
    EXPECT_EQ(npc->mbDazzleImmunity, 5);
    // Despite its name, the counter holds how many dazzles still take effect: five of them do and
    // each uses one up. The flag is cleared before each call, so that a 1 must come from that
    // call.
    for (int i = 0; i < 5; ++i) {
        npc->mbDazzled = 0;
        npc->Dazzle(true);
        EXPECT_EQ(npc->mbDazzled, 1) << i;
    }
    npc->mbDazzled = 0;
    npc->Dazzle(true);
    EXPECT_EQ(npc->mbDazzled, 0) << "no immunity left";
    EXPECT_EQ(npc->mView.muwOpening, 500);
    // The sixth increase changes nothing, since the value the IQ allows is also the most it can
    // climb to.
    for (int i = 1; i <= 6; ++i) {
        npc->IncreaseDazzlingImmunity();
        EXPECT_EQ(npc->mbDazzleImmunity, std::min(i, 5));
    }
}

// Calming down gives the dazzle immunity back whole.
TEST_F(KRArtificialIntelligenceActionsTest, CalmingDownGivesTheDazzleImmunityBack) {
    VoicedBrain* npc = At(100, 100);
    npc->SetAlertStatus(1, false);
    // Raising the alert gives no immunity. Only the way back to 0 does.
    EXPECT_EQ(npc->mbDazzleImmunity, 0);
    npc->SetAlertStatus(0, false);
    EXPECT_EQ(npc->mbDazzleImmunity, 5) << "(100 - 50) / 10";
}

// On post and alerted, the NPC takes the cones of those states whole.
TEST_F(KRArtificialIntelligenceActionsTest, OnPostAndAlertedTheNPCTakesItsCone) {
    VoicedBrain* npc = At(100, 100);
    npc->KRArtificialIntelligence::SetAIState(1, false);
    EXPECT_EQ(npc->mslViewConeType, 13);
    EXPECT_FLOAT_EQ(npc->mView.mfScanAmplitude, 0.5f);
    EXPECT_NEAR(npc->mView.mfScanSpeed, 0.015708f, 1e-6f);
    // The same NPC goes on from state 1, so all three view values have to be replaced and none may
    // be left over.
    npc->KRArtificialIntelligence::SetAIState(4, false);
    EXPECT_EQ(npc->mslViewConeType, 2);
    EXPECT_FLOAT_EQ(npc->mView.mfScanAmplitude, 0.8f);
    EXPECT_NEAR(npc->mView.mfScanSpeed, 0.19635f, 1e-6f);
}

TEST_F(KRArtificialIntelligenceActionsTest, HitsRaiseTheConcussionWithoutDividingByZero) {
    VoicedBrain* npc = At(100, 100);
    // The hit adds its damage times 1000 divided by life points plus damage, here 10 x 1000 /
    // (1990 + 10) = 5. GotHit is called directly and the life points are set by hand to suit the
    // sum.
    npc->mswLifePoints = 1990;
    npc->muwConcussion = 20;
    npc->GotHit(10, nullptr, false);
    EXPECT_EQ(npc->muwConcussion, 25) << "10 x 1000 / 2000 more";
    EXPECT_EQ(npc->mHanded, std::vector<uint32_t>{16});

    npc->mswLifePoints = 0;
    // Life points and damage add up to 0, which would be the divisor. The concussion must stay as
    // it is.
    npc->GotHit(0, nullptr, false);
    EXPECT_EQ(npc->muwConcussion, 25);
    npc->mswLifePoints = -30;
    npc->GotHit(10, nullptr, false);
    EXPECT_EQ(npc->muwConcussion, 25) << "a negative sum leaves it";

    // 100 on 100 adds 500, which knocks the NPC out.
    VoicedBrain* other = At(200, 100);
    other->mswLifePoints = 100;
    other->GotHit(100, nullptr, false);
    EXPECT_EQ(other->mbUnconscious, 1);
    EXPECT_EQ(other->muwConcussion, KRElementActorHuman::kMaxConcussion) << "500, held at the most";
    // The NPC that is knocked out is handed kind 17 alone, without the 16 of an ordinary hit.
    EXPECT_EQ(other->mHanded, std::vector<uint32_t>{17});
}

TEST_F(KRArtificialIntelligenceActionsTest, AWalksLastElementReportsArrivalOrFailure) {
    // The last case is the one to watch: a finished walk with another action behind it is only a
    // step on the way, so no arrival is reported.
    const struct {
        KRsequenceState state;
        bool followedByAction;
        std::vector<uint32_t> kinds;
    } cases[] = {{KRsequenceStateDone, false, {4}},
                 {KRsequenceStateFailed, false, {5}},
                 {KRsequenceStateDone, true, {}}};
    for (const auto& c : cases) {
        VoicedBrain* npc = At(100, 100);
        KRSequenceElement walk;
        walk.meCommand = static_cast<KRcommand>(23);
        walk.meState = c.state;
        KRSequenceElement next;
        next.meCommand = static_cast<KRcommand>(44);
        // The following element is linked by hand. Neither element is ever queued, as the notice
        // needs just the finished element and its successor.
        if (c.followedByAction) walk.mpNext = &next;
        npc->SendCondolationCard(&walk);
        EXPECT_EQ(npc->mHanded, c.kinds) << c.state << c.followedByAction;
    }
}

TEST_F(KRArtificialIntelligenceActionsTest, ACustomEventToAnUnscriptedNPCIsReportedAndEnds) {
    VoicedBrain* sender = At(100, 100);
    VoicedBrain* target = At(200, 100);
    KRSequenceElement* element = Command(sender, 168);
    // The sender carries the element out, but the target is the one whose missing script matters.
    element->mpTarget = target;
    auto* sequence = new KRSequence;
    element->AppendToSequence(sequence);
    LogCapture capture;
    mpManager->LaunchSequence(sequence);
    EXPECT_EQ(capture.FirstReport(), "Sending an custom event to a non scripted NPC");
    // The element ends as done and not as failed, so an event nobody handles does not hold up its
    // sequence.
    EXPECT_EQ(element->meState, KRsequenceStateDone);
}

}  // namespace
