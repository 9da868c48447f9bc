// The AI's part of an NPC's save record: written, read back and compared;
// the lists' filters, the tactical points by index, the macro cursor, a
// remark cut short by the save, and cut or damaged input; the level-wide
// block's layout and the seed it sets the draws from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "NPCTestSupport.h"
#include "PlacedElement.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRHikingGuide.h"
#include "game/spatial/KRSiestaPoint.h"
#include "game/spatial/KRWaypoint.h"
#include "platform/zarsdlfw.h"

namespace {

using AI = KRArtificialIntelligence;
using Object = Placed<KRElementObject>;

class SaveCombatPoint : public KRCombatPoint {
public:
    bool IsHotCorner() const override { return false; }
    KRposition GetPosition() const override { return {}; }
    bool SerializeStatus(QLFile&) override { return true; }
    int IsGoodHidingPlace(const QLGeoPoint3D&, KRFastFindGrid*) override { return 0; }
};

class KRArtificialIntelligenceSaveTest : public NPCTest {
protected:
    void SetUp() override {
        NPCTest::SetUp();
        mpSavedGuide = KRHikingGuide::mpInstance;
        KRHikingGuide::mpInstance = &mGuide;
        // Path 0: two waypoints, each with an 8-byte block.
        auto* path = new KRHikingGuide::Path;
        for (int16_t x : {100, 200}) {
            auto* waypoint = new KRWaypoint;
            waypoint->mswX = x;
            waypoint->muwDataSize = 8;
            waypoint->mpData = new uint8_t[8]{};
            path->InsertLast(waypoint);
        }
        mGuide.mArrayPaths.InsertLast(path);
        for (int i = 0; i < 2; ++i) AI::marraySiestaPoints.InsertLast(new KRSiestaPoint);
        for (int i = 0; i < 2; ++i) AI::marrayCombatPoints.InsertLast(new SaveCombatPoint);
    }
    void TearDown() override {
        AI::marraySiestaPoints.Destroy();
        AI::marrayCombatPoints.Destroy();
        KRHikingGuide::mpInstance = mpSavedGuide;
        NPCTest::TearDown();
    }
    Bytes Save(Brain* npc) {
        return Written([&](QLFile& file) { return npc->SerializeThisAI(file); });
    }
    bool Load(Brain* npc, const Bytes& bytes, uint32_t* consumed = nullptr) {
        return ReadBack(bytes, [&](QLFile& file) { return npc->SerializeThisAI(file); }, kVersion, consumed);
    }
    // On path 0 at its second waypoint, the cursor 3 bytes into its block.
    void OnPath(Brain* npc) {
        npc->mPatrolPath.Init(0);
        npc->mPatrolPath.mubCurrentWaypoint = 1;
        npc->mbHasPatrolPath = 1;
        npc->mpMacroCursor = (*npc->mPatrolPath.mpWaypoints)[1]->mpData + 3;
        npc->mswMacroBytesLeft = 4;
    }

    KRHikingGuide mGuide;
    KRHikingGuide* mpSavedGuide = nullptr;
};

// Sets the fields the record holds from a seed, so two seeds differ in
// every one of them.
void Fill(Brain* npc, Brain* other, KRElementObject* object, uint8_t seed) {
    npc->mulAIState = seed + 1u;
    npc->mulSubstate = seed + 2u;
    npc->mubBloodAlcohol = seed;
    npc->mSavedGoto.mposTarget = KRposition{seed * 2.0f, 3.0f, nullptr, seed};
    npc->mSavedGoto.mswFramesLeft = static_cast<int16_t>(-seed);
    npc->mSavedGoto.mView.muwRadius = seed + 50u;
    npc->mSavedGoto.mView.mpTargetElement = seed % 2 != 0 ? other : nullptr;
    npc->muwStopDistance = seed + 4u;
    npc->mlistMissedComrades.Destroy();
    npc->mlistKnownObjects.Destroy();
    if (seed % 2 != 0) {
        npc->mlistMissedComrades.InsertLast(other);
        npc->mlistKnownObjects.InsertLast(object);
    }
    npc->mvectorPerCharacter.assign(seed % 4, seed);
    npc->mpCounterpart = seed % 2 != 0 ? other : nullptr;
    npc->mulMacroTimerEnd = seed + 900u;
    npc->muwSuspectLevels[4] = seed + 7u;
    npc->muwBestSpeed = seed + 8u;
    npc->mslHistoryKinds[4] = seed;
    npc->mposHint = KRposition{1.0f, seed + 0.5f, nullptr, 0};
    npc->mposHorse = KRposition{seed + 0.25f, 1.0f, nullptr, 0};
    npc->mDangerPoint = QLGeoPoint2D(seed, 2.0f * seed);
    npc->mubBerserkCounter = seed + 9u;
    npc->mbTrailSeen = seed;
    npc->mbBerserkFlag = seed;
    npc->mpSiestaPoint = seed % 2 != 0 ? AI::marraySiestaPoints[1] : nullptr;
    npc->mpCoverPoint = seed % 2 != 0 ? AI::marrayCombatPoints[0] : nullptr;
    npc->mpHidePointB = seed % 2 != 0 ? AI::marrayCombatPoints[1] : nullptr;
    npc->mposGotoTarget = KRposition{seed + 10.0f, 0.0f, nullptr, 0};
    npc->mbWasVeryBusy = seed % 2;
    npc->mlistPendingStimuli.Destroy();
    for (int i = 0; i < seed % 3; ++i) {
        KRStimulus stimulus(20u + seed);
        stimulus.mpAddressee = npc;
        npc->mlistPendingStimuli.InsertLast(stimulus);
    }
    npc->mulAwareness = seed + 11u;
    npc->mulWorkingValues102[3] = seed + 12u;
    npc->muwSearchers = seed + 13u;
    npc->mulHintQuestion = seed + 14u;
    npc->mpWaitingFor = seed % 2 != 0 ? other : nullptr;
    npc->mlistVillainNPCs118.Destroy();
    if (seed % 2 != 0) npc->mlistVillainNPCs118.InsertLast(other);
    npc->muwPatrolGotoFlags = seed + 15u;
}

TEST_F(KRArtificialIntelligenceSaveTest, EveryFieldReadsBackAndEveryCutFails) {
    Brain* npc = NPC();
    Brain* other = NPC();
    auto* object = Make<Object>(KRelementTypeObject);
    npc->SetBrainOwner(npc);
    Fill(npc, other, object, 5);
    OnPath(npc);
    const Bytes bytes = Save(npc);

    // Every field changed, then read back: written again, the same bytes.
    Fill(npc, other, object, 6);
    npc->mPatrolPath.mubCurrentWaypoint = 0;
    npc->mpMacroCursor = nullptr;
    uint32_t consumed = 0;
    ASSERT_TRUE(Load(npc, bytes, &consumed));
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(Save(npc), bytes);
    EXPECT_EQ(npc->mpCounterpart, other);
    ASSERT_EQ(npc->mlistKnownObjects.Count(), 1);
    EXPECT_EQ(npc->mlistKnownObjects[0], object);
    EXPECT_EQ(npc->mpSiestaPoint, AI::marraySiestaPoints[1]);
    EXPECT_EQ(npc->mpHidePointB, AI::marrayCombatPoints[1]);
    EXPECT_EQ(npc->mlistPendingStimuli.Count(), 2);
    EXPECT_EQ(npc->mpMacroCursor, (*npc->mPatrolPath.mpWaypoints)[1]->mpData + 3) << "the same command";
    EXPECT_EQ(npc->mswMacroBytesLeft, 4);

    for (size_t length = 0; length < bytes.size(); ++length) {
        LogCapture capture;
        EXPECT_FALSE(Load(npc, Bytes(bytes.begin(), bytes.begin() + length))) << length;
    }
}

TEST_F(KRArtificialIntelligenceSaveTest, ListsKeepTheirKindAndPointsGoByIndex) {
    Brain* npc = NPC();
    Brain* other = NPC();
    auto* object = Make<Object>(KRelementTypeObject);
    npc->mlistKnownObjects.InsertLast(object);
    npc->mpSiestaPoint = AI::marraySiestaPoints[0];
    const Bytes bytes = Save(npc);

    // A known object that is an object no more reads back without it.
    object->mulType = KRelementTypeActor;
    ASSERT_TRUE(Load(npc, bytes));
    EXPECT_EQ(npc->mlistKnownObjects.Count(), 0);

    // The siesta point's index: 0 names the first, 54321 none, 2 (the
    // array's size) nothing.
    const Bytes none = Save(npc);
    npc->mpSiestaPoint = nullptr;
    const Bytes without = Save(npc);
    ASSERT_EQ(none.size(), without.size());
    size_t at = 0;
    while (at < none.size() && none[at] == without[at]) ++at;
    ASSERT_LT(at, none.size());
    uint32_t index = 0;
    std::memcpy(&index, &without[at], 4);
    EXPECT_EQ(index, 54321u) << "none written as 54321";
    npc->mpSiestaPoint = AI::marraySiestaPoints[1];
    ASSERT_TRUE(Load(npc, without));
    EXPECT_EQ(npc->mpSiestaPoint, nullptr);
    Bytes past = without;
    const uint32_t size = 2;
    std::memcpy(&past[at], &size, 4);
    LogCapture capture;
    EXPECT_FALSE(Load(npc, past));

    // A point that is not the level's cannot be written.
    KRSiestaPoint stranger;
    npc->mpSiestaPoint = &stranger;
    QLFile file("out.bin", QLFile::kWriteNew);
    file.mlVersion = kVersion;
    EXPECT_FALSE(npc->SerializeThisAI(file));
    (void)other;
}

TEST_F(KRArtificialIntelligenceSaveTest, TheMacroCursorIsKeptOnlyInsideItsWaypointsBlock) {
    Brain* npc = NPC();
    const size_t withoutPath = Save(npc).size();
    OnPath(npc);
    const Bytes onPath = Save(npc);
    EXPECT_EQ(onPath.size(), withoutPath + 2) << "the cursor only with a path";

    // A broken macro keeps its bytes left while the path moves on: the
    // cursor lies outside the current waypoint's block, so neither is kept.
    npc->mPatrolPath.mubCurrentWaypoint = 0;
    const Bytes moved = Save(npc);
    ASSERT_TRUE(Load(npc, moved));
    EXPECT_EQ(npc->mpMacroCursor, (*npc->mPatrolPath.mpWaypoints)[0]->mpData);
    EXPECT_EQ(npc->mswMacroBytesLeft, 0);

    // Read back, a cursor whose bytes left run past the block fails.
    Bytes damaged = onPath;
    const Bytes shorter = [&] {
        npc->mPatrolPath.mubCurrentWaypoint = 1;
        npc->mpMacroCursor = (*npc->mPatrolPath.mpWaypoints)[1]->mpData + 3;
        npc->mswMacroBytesLeft = 5;
        return Save(npc);
    }();
    size_t at = 0;
    while (at < onPath.size() && onPath[at] == shorter[at]) ++at;
    ASSERT_LT(at, onPath.size());
    damaged[at] = 6;  // 3 + 6 > 8
    LogCapture capture;
    EXPECT_FALSE(Load(npc, damaged));
}

TEST_F(KRArtificialIntelligenceSaveTest, ADamagedMarkerOrAnotherOwnerFailsTheRecord) {
    Brain* npc = NPC();
    Brain* other = NPC();
    npc->SetBrainOwner(npc);
    other->SetBrainOwner(other);
    const Bytes bytes = Save(npc);
    {
        LogCapture capture;
        EXPECT_FALSE(Load(other, bytes)) << "another NPC's record";
    }
    Bytes damaged = bytes;
    damaged[damaged.size() - 1] ^= 1;  // the closing marker (the test brain writes nothing)
    LogCapture capture;
    EXPECT_FALSE(Load(npc, damaged));
    // Said where the marker ends, the record's last byte.
    EXPECT_EQ(capture.FirstReport(), "in.bin, AI of an NPC, offset " + std::to_string(damaged.size()) +
                                         ": Read error: File has shifted.");
}

// Speech is not saved: a remark playing when the game was saved has ended
// once it is read back, and the NPC speaks again.
TEST_F(KRArtificialIntelligenceSaveTest, ARemarkCutShortByTheSaveHasEndedWhenReadBack) {
    Brain* npc = NPC();
    npc->SetBrainOwner(npc);
    AI::mlistForbiddenRemarks.Destroy();
    npc->Say(KRremarkHalt, 0);
    ASSERT_EQ(npc->mulCurrentRemark, 21u);
    const Bytes bytes = Save(npc);
    ASSERT_TRUE(Load(npc, bytes));
    EXPECT_EQ(npc->mulCurrentRemark, KRremarkNone);
    npc->Say(KRremarkDontMove, 0);
    EXPECT_EQ(npc->mulCurrentRemark, 22u) << "not kept silent by the remark of the save";
    AI::mlistForbiddenRemarks.Destroy();
}

// The level-wide block: the watch's noise at its position in the AI's
// form (x, y, level, sector, marker), then its type, volume and source;
// 70 bytes with no tactical points, cards or queued stimuli.
TEST_F(KRArtificialIntelligenceSaveTest, TheLevelWideBlockKeepsTheWatchNoiseInTheAIsPositionForm) {
    AI::marraySiestaPoints.Destroy();
    AI::marrayCombatPoints.Destroy();
    AI::mlistCardsHeap.Destroy();
    KRnoise& noise = AI::mnoiseWatchMusic;
    const KRnoise saved = noise;
    noise.mposition = KRposition{12.5f, 7.25f, nullptr, 3};
    noise.mulType = 13;
    noise.muwVolume = 400;
    noise.muwSourceIndex = 2;
    const Bytes bytes = Written([](QLFile& file) { return AI::SerializeAllAI(file); });
    ASSERT_EQ(bytes.size(), 70u);
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
    EXPECT_EQ(u16(8), 3) << "the level";
    EXPECT_EQ(u16(10), 0xFFFF) << "no sector";
    EXPECT_EQ(u16(12), 0x7777) << "the position's marker";
    EXPECT_EQ(u16(14), 13) << "the noise's type";
    EXPECT_EQ(u16(18), 400) << "its volume";
    EXPECT_EQ(u16(68), 0x7777);
    noise = KRnoise{};
    ASSERT_TRUE(ReadBack(bytes, [](QLFile& file) { return AI::SerializeAllAI(file); }));
    EXPECT_EQ(noise.mposition.mfX, 12.5f);
    EXPECT_EQ(noise.mposition.muwLevel, 3);
    EXPECT_EQ(noise.mulType, 13u);
    EXPECT_EQ(noise.muwSourceIndex, 2);
    noise = saved;
}

// Two loads of one save draw alike, whatever was drawn before: the level's
// start seeds the draws from the clock, a save from the clock's value it
// writes, a load from the value it reads and not the clock's.
TEST_F(KRArtificialIntelligenceSaveTest, TheLevelsStartASaveAndALoadSeedTheDraws) {
    const auto firstDraw = [](uint32_t seed) {
        std::srand(seed);
        return std::rand() & 0x7FFF;
    };
    const int fromSaved = firstDraw(4321);
    EXPECT_NE(firstDraw(8765), fromSaved) << "the two seeds tell apart";
    const auto disturb = [] {
        for (int i = 0; i < 3; ++i) std::rand();
    };
    const auto allAI = [](QLFile& file) { return AI::SerializeAllAI(file); };
    uint32_t (*const clock)() = AI::mpfnSeedClock;
    AI::mpfnSeedClock = [] { return 4321u; };

    disturb();
    AI::InitAI();
    EXPECT_EQ(vardrand(), fromSaved) << "the level's start";
    disturb();
    const Bytes bytes = Written(allAI);
    EXPECT_EQ(vardrand(), fromSaved) << "the save";
    AI::mpfnSeedClock = [] { return 8765u; };
    disturb();
    EXPECT_TRUE(ReadBack(bytes, allAI));
    EXPECT_EQ(vardrand(), fromSaved) << "the load, with the clock moved on";
    AI::mpfnSeedClock = clock;
}

}  // namespace
