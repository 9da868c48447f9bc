// The civilian brain on civilians of the real class: sightings by reaction
// type, the patrol and its waypoint blocks, the chat, reports to villains,
// the prisoner's menacer, the level record and the saved block.
#include <gtest/gtest.h>

#include <vector>

#include "LogCapture.h"
#include "NPCSightTestSupport.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/npc/KRElementActorNPCCivilian.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRWaypoint.h"
#include "platform/zarsdlfw.h"

namespace {

using AI = KRArtificialIntelligence;

// A villain that only records what it is told; its AI state is the test's.
class Villain : public Listener {
public:
    // Brains tell villains by the type tag, so it is set on construction. The AI state is left to
    // each test, which writes mulAIState directly and so runs no entry actions.
    Villain() { mulType = 0x17; }
};

// The sector and the waypoint list are members because the civilians hold plain pointers to them;
// both must outlive the elements a test makes.
class KRArtificialBonhomieTest : public NPCSightTest {
protected:
    void SetUp() override {
        NPCSightTest::SetUp();
        mpEngine->mvMapSize = QLGeoVector2D(1000, 1000);
        // With a fixed seed, draws from std::rand() repeat from run to run. Another C library may
        // give another sequence, so tests that wait for a draw loop instead of counting on one
        // try.
        std::srand(7);
    }
    void TearDown() override {
        // The seek points sit in a static array that outlives the fixture, and their positions
        // point at mSector. They go before the next test can find them.
        AI::marraySeekPoints.Destroy();
        NPCSightTest::TearDown();
    }
    // Makes a civilian that is ready to think: awake, upright and in the fixture's sector.
    // StoreInitialPositionParameters comes last, so that it stores the finished place and facing.
    KRElementActorNPCCivilian* Civilian(float x, float y, uint16_t direction = 0) {
        auto* npc = Make<KRElementActorNPCCivilian>();
        npc->mpSprite->mMoveBox = QLGeoBoundingBox2D(-5, -5, 5, 5);
        npc->mpSprite->mulPosture = 0;
        npc->mpSprite->mpSector = &mSector;
        Stand(npc, x, y, direction);
        npc->muwLastFacing = direction;
        npc->mbAIActive = 1;
        npc->StoreInitialPositionParameters();
        return npc;
    }
    // Appends to the shared list without clearing it. A test that needs a second path must call
    // mWaypoints.Destroy() first, or the new points land behind the old ones. The path starts at
    // index 0.
    void PathAt(KRArtificialIntelligence* npc, std::initializer_list<int16_t> xs, int16_t y = 100) {
        for (int16_t x : xs) {
            auto* waypoint = new KRWaypoint;
            waypoint->mswX = x;
            waypoint->mswY = y;
            waypoint->mpSector = &mSector;
            mWaypoints.InsertLast(waypoint);
        }
        npc->mPatrolPath.mpWaypoints = &mWaypoints;
        npc->mPatrolPath.mubCurrentWaypoint = 0;
        npc->mbHasPatrolPath = 1;
    }
    // The payload tag has to agree with the pointer: kElement when there is an element, kNone when
    // there is none.
    static void Think(KRArtificialIntelligence* npc, uint32_t kind, KRElement* element = nullptr) {
        KRStimulus stimulus(kind, element != nullptr ? KRStimulus::kElement : KRStimulus::kNone);
        stimulus.mpElement = element;
        npc->Think(stimulus);
    }

    KRSectorMotionArea mSector;
    KRPath::Waypoints mWaypoints;
};

// --- sightings ----------------------------------------------------------------------------------

TEST_F(KRArtificialBonhomieTest, ReactionType1ReportsPellamOnlyAtTheSecondSighting) {
    PlacedCharacter* pellam = Character(400, 100);
    KRElementActorNPCCivilian* npc = Civilian(100, 100);
    npc->SetState(2, 128);
    npc->mslReactionType = 1;

    // The first argument is the character's slot, the second whether he is seen. The call with 0
    // further down ends this sighting, so that the next call with 1 counts as a second one and not
    // as the same one going on.
    npc->UpdateDetection(0, 1);
    EXPECT_EQ(npc->mslReactionType, 4);
    EXPECT_EQ(npc->mulAlertStatus, 0u) << "the first sighting does nothing more";
    npc->UpdateDetection(0, 0);

    npc->UpdateDetection(0, 1);
    EXPECT_EQ(npc->DetectionOf(0), 2u) << "identified";
    EXPECT_GE(npc->mulAlertStatus, 1u);
    EXPECT_EQ(npc->mposHint.mfX, 400.0f) << "the place it reports";
    // No villain and no rally point: it flees from him.
    EXPECT_EQ(npc->mulAIState, 8u);
    // The danger point is where the character stands, (400, 100), not the civilian's own (100,
    // 100).
    EXPECT_TRUE(npc->mbDangerPointKnown);
    EXPECT_EQ(npc->mDangerPoint, QLGeoPoint2D(400, 100));
    static_cast<void>(pellam);
}

TEST_F(KRArtificialBonhomieTest, ACalmType3PatrollerTurnsBackOnItsPath) {
    PlacedCharacter* pellam = Character(400, 300);
    KRElementActorNPCCivilian* npc = Civilian(400, 100);
    PathAt(npc, {100, 300, 500});
    // It starts on its way to the last waypoint, so a turn shows in both values: the direction
    // flag drops to 0 and the index goes from 2 to 1.
    npc->mPatrolPath.mubCurrentWaypoint = 2;
    npc->mslReactionType = 3;
    npc->SetState(2, 122);
    Think(npc, 0, pellam);
    EXPECT_EQ(npc->mPatrolPath.mbForward, 0);
    EXPECT_EQ(npc->mPatrolPath.mubCurrentWaypoint, 1) << "back toward the middle waypoint";
    EXPECT_EQ(npc->mulAlertStatus, 1u);
    EXPECT_EQ(npc->mbGlanceTimer, 0) << "no glance";

    // Already alerted, it only glances.
    Think(npc, 0, pellam);
    EXPECT_EQ(npc->mbGlanceTimer, 1);
}

TEST_F(KRArtificialBonhomieTest, AOneWaypointPathSettlesIntoAPost) {
    // It stands 2 units off the waypoint on purpose. The post expected below is (102, 100), so a
    // post taken from the waypoint, (100, 100), would be noticed.
    KRElementActorNPCCivilian* npc = Civilian(102, 100, 4);
    PathAt(npc, {100});
    npc->SetState(2, 122);
    // Kind 4 is the arrival, here at the only waypoint the path has.
    Think(npc, 4);
    EXPECT_EQ(npc->mbHasPatrolPath, 0);
    EXPECT_EQ(npc->mPostPosition, QLGeoPoint2D(102, 100)) << "its post is where it stands";
    // Back at its post at once: it stands there on duty.
    EXPECT_EQ(npc->mulSubstate, 128u) << "a post guard now";
    EXPECT_EQ(npc->mbGeneralTimer, 1);
    EXPECT_EQ(npc->mbMayGoAway, 1);
}

TEST_F(KRArtificialBonhomieTest, TheSameKindTwoThousandTimesStopsTheCountAt1001) {
    KRElementActorNPCCivilian* npc = Civilian(100, 100);
    npc->SetState(2, 124);
    // The count stands still for the last 999 thinks, so a civilian stuck on one stimulus cannot
    // make it wrap round.
    for (int i = 0; i < 2000; ++i) Think(npc, 14);
    EXPECT_EQ(npc->mslHistoryKinds[0], 14);
    EXPECT_EQ(npc->muwHistoryCounts[0], 1001);
}

// A civilian left standing idle with no timer (here after finding an
// unconscious body) goes back to duty after six 256-frame periods of its
// tick; one whose wait a timer keeps is left alone.
TEST_F(KRArtificialBonhomieTest, AnIdleCivilianWithoutATimerGoesBackToDutyAfterSixPeriods) {
    for (const bool timer : {false, true}) {
        KRElementActorNPCCivilian* npc = Civilian(100, 100);
        npc->SetState(4, 84);
        // The loop below ends little past tick 1536, so a timer of 5000 cannot run out within it.
        if (timer) npc->LaunchTimer(5000, false);
        for (uint32_t period = 1; period <= 6; ++period) {
            // The check comes before the tick of the same period. The sixth check therefore proves
            // that five periods changed nothing, and the sixth tick alone brings the change.
            EXPECT_EQ(npc->mulSubstate, 84u) << period;
            // Each civilian's period is shifted by its list index, so the tick is set to the
            // moment its own turn falls due. With index 3 these are 259, 515 and so on up to 1539.
            mpEngine->mulTick = npc->muwListIndex + 256 * period;
            ASSERT_TRUE(npc->Hourglass());
        }
        EXPECT_EQ(npc->mulSubstate, timer ? 84u : 123u) << (timer ? "waits on its timer" : "back to its post");
        // Both passes place their civilian at (100, 100), so this one is hidden before the next is
        // made.
        npc->mbShown = 0;
    }
}

// --- the chat -----------------------------------------------------------------------------------

TEST_F(KRArtificialBonhomieTest, NeighboursFacingEachOtherChatAndAPartnerThatLeavesReleasesTheOther) {
    // Direction 4 faces right, 12 left.
    KRElementActorNPCCivilian* a = Civilian(100, 100, 4);
    KRElementActorNPCCivilian* b = Civilian(160, 100, 12);
    for (auto* npc : {a, b}) {
        npc->mbSociable = 1;
        npc->SetState(2, 128);
    }
    // A draw of 0 for r(100), then 0 for the partner.
    auto chat = [&](KRElementActorNPCCivilian* npc) {
        // Whether a chat starts is drawn at random, so the thought is repeated. Each try puts the
        // state back first, as the one before may have changed it. After 200 misses the assertion
        // behind the loop fails instead of the test hanging.
        for (int tries = 0; tries < 200 && npc->mpChatPartner == nullptr; ++tries) {
            npc->SetState(2, 128);
            Think(npc, 5);
        }
    };
    chat(a);
    ASSERT_EQ(a->mpChatPartner, b);
    EXPECT_EQ(a->mulSubstate, 131u) << "60 apart: it walks over";
    EXPECT_EQ(b->mbMayGoAway, 0) << "the partner waits";

    // One that may not go away stays at its post.
    KRElementActorNPCCivilian* c = Civilian(600, 600, 4);
    KRElementActorNPCCivilian* d = Civilian(660, 600, 12);
    c->mbSociable = d->mbSociable = 1;
    // DontGoAway(true) clears mbMayGoAway, the same flag that holds a partner in place while the
    // other walks over.
    c->DontGoAway(true);
    d->SetState(2, 128);
    for (int tries = 0; tries < 200 && c->mpChatPartner == nullptr; ++tries) {
        c->SetState(2, 128);
        Think(c, 5);
    }
    ASSERT_EQ(c->mpChatPartner, d);
    EXPECT_EQ(c->mulSubstate, 128u) << "it does not walk over";
    EXPECT_EQ(d->mbMayGoAway, 1) << "nor ask the other to wait";

    // The partner walks off: the next step releases it.
    b->SetState(2, 122);
    a->SetState(2, 132);
    // The hold is set again after the state change, so the 1 expected below can only come from the
    // release in a's own thought.
    b->DontGoAway(true);
    Think(a, 8);
    EXPECT_EQ(b->mbMayGoAway, 1) << "released";
    EXPECT_EQ(a->mpChatPartner, nullptr);
}

// --- big brothers ---------------------------------------------------------------------------------

TEST_F(KRArtificialBonhomieTest, ASearchingVillainIsPointedAtTheSuspectOrAtTheSeekPointAlongTheFlight) {
    // With reaction 3 the villain is told the suspect's own place, y 500; with reaction 0 it is
    // told a seek point, y 100.
    for (const int32_t reaction : {3, 0}) {
        KRElementActorNPCCivilian* npc = Civilian(300, 300);
        auto* villain = Make<Villain>();
        Stand(villain, 320, 300);
        villain->mulAIState = 3;
        // The static array still holds the four points of the first pass.
        AI::marraySeekPoints.Destroy();
        // The suspect fled from (300, 500) up the screen: the point above is along the flight.
        AI::marraySeekPoints.InsertLast(new KRSeekPoint(KRposition{300, 250, &mSector, 0}));
        AI::marraySeekPoints.InsertLast(new KRSeekPoint(KRposition{300, 100, &mSector, 0}));
        AI::marraySeekPoints.InsertLast(new KRSeekPoint(KRposition{300, 400, &mSector, 0}));
        AI::marraySeekPoints.InsertLast(new KRSeekPoint(KRposition{300, -600, &mSector, 0}));
        // Measured from the hint at y 500, the points lie 250, 400, 100 and 1100 away. The one at
        // 400 is expected, so neither the nearest nor the farthest of all is simply taken.
        npc->mslReactionType = reaction;
        npc->mposHint = KRposition{300, 500, &mSector, 0};
        npc->SetState(2, 128);
        Think(npc, 12, villain);
        // Of(44) gives the stimuli of that kind the villain has recorded. Exactly one is wanted,
        // so a repeated report fails too.
        const std::vector<KRStimulus> hints = villain->Of(44);
        ASSERT_EQ(hints.size(), 1u) << reaction;
        EXPECT_EQ(hints[0].mhint.mposition.mfY, reaction == 0 ? 100.0f : 500.0f) << reaction;
        EXPECT_EQ(npc->mulSubstate, 214u);
    }
}

TEST_F(KRArtificialBonhomieTest, ASuspectTheVillainAlreadySeesMakesTheCivilianHide) {
    ASSERT_TRUE(mGrid.Finalize());
    PlacedCharacter* pellam = Character(400, 100);
    KRElementActorNPCCivilian* npc = Civilian(100, 100);
    auto* villain = Make<Villain>();
    // At 20 units from the suspect this villain sees him for itself, while the civilian is 280
    // units from it.
    Stand(villain, 380, 100);
    npc->RunToYourBigBrother(pellam, 13);
    EXPECT_EQ(npc->mlistBigBrothers.Count(), 0);
    EXPECT_EQ(npc->mulAIState, 8u);
    EXPECT_EQ(npc->mulSubstate, 206u) << "no door: it hides where it stands";
    EXPECT_TRUE(villain->Of(44).empty()) << "no report";
}

// A civilian glancing at a suspect lists the villains it could tell (the
// living villains, itself and other civilians left out); the first of
// them it then sees becomes its big brother.
TEST_F(KRArtificialBonhomieTest, AGlanceAtASuspectListsTheVillainsToTellAndTheOneSeenIsToldFirst) {
    ASSERT_TRUE(mGrid.Finalize());
    Character(250, 100);
    KRElementActorNPCCivilian* npc = Civilian(100, 100, 4);
    npc->SetState(2, 128);
    npc->mslReactionType = 0;
    auto* villain = Make<Villain>();
    Stand(villain, 300, 110);
    auto* dead = Make<Villain>();
    Stand(dead, 300, 90);
    // The two villains mirror each other about the line y 100, so only the posture can keep this
    // one off the list.
    dead->mpSprite->mulPosture = 14;
    Civilian(200, 300);
    npc->UpdateDetection(0, 1);
    ASSERT_EQ(npc->mlistBigBrothers.Count(), 1);
    EXPECT_EQ(npc->mlistBigBrothers[0], villain);
    EXPECT_EQ(npc->mposHint.mfX, 250.0f) << "where the suspect was";
    // The view is refreshed before the detection that works with it. The civilian faces right and
    // the villain is 200 units that way, so it is seen and moves from the list to mpBigBrother,
    // which leaves the list empty.
    npc->RefreshView();
    npc->RefreshDetection();
    EXPECT_EQ(npc->mpBigBrother, villain);
    EXPECT_EQ(npc->mlistBigBrothers.Count(), 0);
}

// A civilian who ran into a house for help and finds nobody there able to
// help hides in it; one who stands in no house when it arrives panics.
TEST_F(KRArtificialBonhomieTest, InAHouseWithNobodyToHelpTheCivilianHides) {
    KRSectorBuilding house;
    KRSectorMotionArea plane;
    // This sector is given its type by hand, so that it differs from the house in being no
    // building at all.
    plane.mulType = KRsectorTypePlaneArea;
    for (KRSectorMotionArea* sector : {static_cast<KRSectorMotionArea*>(&house), &plane}) {
        KRElementActorNPCCivilian* npc = Civilian(100, 100);
        npc->mpSprite->mpSector = sector;
        npc->SetState(6, 209);
        Think(npc, 4);
        EXPECT_EQ(npc->mulAIState, 8u);
        // One comparison covers both passes: substate 206 is required in the house and ruled out
        // on the plane.
        EXPECT_EQ(npc->mulSubstate == 206u, sector == &house) << (sector == &house ? "hides" : "panics");
        // Both sectors are locals that end before TearDown runs. Pointing the sprite back at the
        // fixture's sector keeps it from holding a dead pointer.
        npc->mpSprite->mpSector = &mSector;
    }
}

TEST_F(KRArtificialBonhomieTest, LeavingThePrisonerStateTellsAMenacingMenacerOnce) {
    KRElementActorNPCCivilian* npc = Civilian(100, 100);
    auto* menacer = Make<Villain>();
    npc->mpMenacer = menacer;
    menacer->mulAIState = 5;
    npc->SetState(9, 216);
    // Entering the state a second time is not leaving it, so the menacer must still have heard
    // nothing.
    npc->SetState(9, 216);
    EXPECT_TRUE(menacer->Of(18).empty());
    npc->SetState(2, 128);
    // A further change between two other states must not send the notice again.
    npc->SetState(2, 123);
    EXPECT_EQ(menacer->Of(18).size(), 1u);

    // A menacer that no longer menaces hears nothing.
    npc->SetState(9, 216);
    menacer->mulAIState = 2;
    npc->SetState(8, 206);
    // The record still holds the notice from the first time, so a count of 1 means that none was
    // added.
    EXPECT_EQ(menacer->Of(18).size(), 1u);
}

// --- waypoint blocks ------------------------------------------------------------------------------

TEST_F(KRArtificialBonhomieTest, AWaypointBlockRunsItsChosenListAndABrokenOneWalksOn) {
    // One entry (either way, its table at 5); the table: one choice of
    // 100 % with its list at 10; the list: 2 bytes, turn about (0), stop (3).
    const std::vector<uint8_t> good{1, 0, 0, 5, 0, 1, 0, 100, 10, 0, 2, 0, 0, 3};
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        bool runs;
    };
    std::vector<Case> cases{{"good", good, true}};
    // Each broken block differs from the good one in a single byte. Offsets count from the block's
    // start, low byte first: byte 3 holds the table's offset 5, byte 8 the list's offset 10, and
    // byte 10 the list's length 2. A 200 at byte 3 therefore points far behind the 14 bytes there
    // are.
    auto broken = [&](const char* name, size_t at, uint8_t value) {
        std::vector<uint8_t> block = good;
        block[at] = value;
        cases.push_back({name, block, false});
    };
    broken("entry count past the block", 0, 9);
    broken("table offset past the block", 3, 200);
    broken("choice count past the block", 5, 40);
    broken("list offset past the block", 8, 250);
    broken("list length past the block", 10, 90);
    // The layout is sound here, but the only choice has 0 %, so no draw can pick it. That has to
    // end just like a bad offset.
    broken("probabilities short of the draw", 7, 0);
    for (const Case& c : cases) {
        mWaypoints.Destroy();
        KRElementActorNPCCivilian* npc = Civilian(100, 100);
        PathAt(npc, {100, 300, 500});
        KRWaypoint* first = mWaypoints[0];
        first->muwDataSize = static_cast<uint16_t>(c.block.size());
        // The copy is exactly as long as the block, so a read past the block also leaves the
        // allocation, where a memory checker can catch it.
        first->mpData = new uint8_t[c.block.size()];
        std::copy(c.block.begin(), c.block.end(), first->mpData);
        npc->SetState(2, 122);
        Think(npc, 4);
        if (c.runs) {
            EXPECT_EQ(npc->mulSubstate, 133u) << c.name;
            // The list starts at 10, its length takes two bytes and its commands two more, which
            // puts the cursor at 14.
            EXPECT_EQ(npc->mpMacroCursor, first->mpData + 14) << c.name << ": both commands read";
            EXPECT_EQ(npc->mPatrolPath.mbForward, 0) << c.name;
        } else {
            EXPECT_EQ(npc->mulSubstate, 122u) << c.name;
            EXPECT_EQ(npc->mPatrolPath.mubCurrentWaypoint, 1) << c.name << ": it walks on";
        }
    }
}

// --- records --------------------------------------------------------------------------------------

TEST_F(KRArtificialBonhomieTest, TheLevelRecordMapsTheReactionByteAndAShortRecordFails) {
    struct Case {
        uint8_t byte;
        int32_t reaction;
    };
    // Bytes 0 to 3 become 0, 1, 3 and 4. 0x83 gives the same as 3, so the top bit does not count,
    // and 7, which has no reaction of its own, becomes 2.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 4}, Case{0x83, 4}, Case{7, 2}}) {
        KRElementActorNPCCivilian* npc = Civilian(100, 100);
        // The speech ID comes first with its low byte in front, so 0x34, 0x12 reads as 0x1234.
        // Byte 4 is the reaction, byte 5 the blood alcohol, and the 6 returned is the number of
        // bytes read.
        const uint8_t bytes[6] = {0x34, 0x12, 0, 0, c.byte, 40};
        QLRecordReader reader(bytes, sizeof bytes, "level", "civilian");
        EXPECT_EQ(npc->LoadAttributesFromFile(reader), 6);
        EXPECT_EQ(npc->mslReactionType, c.reaction) << int(c.byte);
        EXPECT_EQ(npc->GetSpeechID(), 0x1234);
        EXPECT_EQ(npc->mubBloodAlcohol, 40);
    }
    KRElementActorNPCCivilian* npc = Civilian(100, 100);
    // The reaction byte is still there and only the last byte is missing, so the load has to
    // notice the end partway through the record.
    const uint8_t cut[5] = {1, 0, 0, 0, 3};
    LogCapture capture;
    QLRecordReader reader(cut, sizeof cut, "level", "civilian");
    EXPECT_EQ(npc->LoadAttributesFromFile(reader), -1);
    EXPECT_FALSE(capture.FirstReport().empty());
}
TEST_F(KRArtificialBonhomieTest, TheSavedBlockRoundTripsAndADamagedMarkerFails) {
    KRElementActorNPCCivilian* npc = Civilian(100, 100);
    KRElementActorNPCCivilian* partner = Civilian(130, 100);
    npc->mbSociable = 0;
    npc->mpChatPartner = partner;
    npc->mbMayGoAway = 0;
    Bytes bytes = Written([&](QLFile& file) { return npc->SerializeExactlyThisAI(file); });
    ASSERT_EQ(bytes.size(), 8u);

    // A third civilian reads the block, so the partner it ends up with must have been found again
    // from the saved bytes.
    KRElementActorNPCCivilian* read = Civilian(200, 100);
    uint32_t consumed = 0;
    ASSERT_TRUE(ReadBack(bytes, [&](QLFile& file) { return read->SerializeExactlyThisAI(file); }, kVersion, &consumed));
    EXPECT_EQ(consumed, 8u);
    EXPECT_EQ(read->mbSociable, 0);
    EXPECT_EQ(read->mpChatPartner, partner);
    EXPECT_EQ(read->mbMayGoAway, 0);

    // The marker closes the block. With its last byte inverted the fields before it still read
    // well, so the report gives offset 8, the end of the block.
    bytes.back() ^= 0xFF;
    LogCapture capture;
    EXPECT_FALSE(ReadBack(bytes, [&](QLFile& file) { return read->SerializeExactlyThisAI(file); }));
    EXPECT_EQ(capture.FirstReport(), "in.bin, civilian, offset 8: Read error: File has shifted.");
}
}  // namespace
