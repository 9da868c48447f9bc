// The NPC class: joining the NPC list, the tick's schedule, timers and
// delayed blow, remarks said, the level record and the save record.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ActorWalkLevel.h"
#include "LevelWriter.h"
#include "LogCapture.h"
#include "NPCTestSupport.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/spatial/KRSectorMotionArea.h"

namespace {

using AI = KRArtificialIntelligence;

// The tests call Hourglass by hand and set the engine's tick themselves, so each decides exactly
// when an NPC acts. Beyond the base, the fixture provides a walker sprite on disk for level
// records and puts the global options back, since both the set-up and some tests change them.
class KRElementActorNPCTest : public NPCTest {
protected:
    void SetUp() override {
        NPCTest::SetUp();
        // Saved before the first change below; TearDown writes the copy back so that no later test
        // inherits the folder or the script option.
        mSavedOptions = gGlobalOptions;
        // The characters' folder with the walker's sprite, for level records.
        gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
        std::string level = "level";
        QLFile none;
        mpEngine->mFrameHolder.InitializeSpriteBank(level, none);
        std::filesystem::create_directories("data/characters");
        ASSERT_TRUE(WriteFileBytes("data/characters/walker.krf", ActorWalkerSprite()));
    }
    void TearDown() override {
        gGlobalOptions = mSavedOptions;
        NPCTest::TearDown();
    }
    // Runs one step of each NPC in the order given. The engine's tick does not move here; a test
    // that needs time to pass raises mulTick itself.
    void Tick(std::initializer_list<Brain*> npcs) {
        for (Brain* npc : npcs) EXPECT_TRUE(npc->Hourglass());
    }
    // A record that loads without error with the walker sprite. Only the script name varies
    // between tests, and the action 33 is checked after loading.
    static LevelWriter::NPC Record(const std::string& script) {
        LevelWriter::NPC npc;
        npc.body.file = "walker";
        npc.body.profile = "walk";
        npc.body.x = 120;
        npc.body.y = 90;
        npc.script = script;
        npc.action = 33;
        return npc;
    }
    // Goes through a real file, because the reader works on one. The result is the number of bytes
    // read, or -1 when the record is refused.
    int Load(Brain& npc, const Bytes& bytes) {
        EXPECT_TRUE(WriteFileBytes("record.bin", bytes));
        QLFile file("record.bin", QLFile::kRead);
        QLRecordReader reader(file, "element 0");
        return npc.LoadStateFromFile(reader);
    }

    KRglobalOptions mSavedOptions;
};

TEST_F(KRElementActorNPCTest, EachNPCJoinsTheListAndDestroyingOneEmptiesIt) {
    Brain* first = NPC();
    Brain* second = NPC();
    EXPECT_EQ(first->muwListIndex, 0);
    EXPECT_EQ(second->muwListIndex, 1);
    EXPECT_EQ(second->mpOwner, second);
    // Values a new NPC must have before its first tick; later code compares against them.
    EXPECT_EQ(second->mslLastReportedAction, 189);
    EXPECT_EQ(second->mView.mubViewStatus, 2);
    EXPECT_EQ(mpEngine->mlistNPC.Count(), 2);
    // The engine's array would otherwise keep a pointer to the deleted NPC.
    mpEngine->marrayElements.Delete(mpEngine->marrayElements.Find(second));
    delete second;
    // Destroying one NPC clears the whole list, not just its own entry: the first NPC is still
    // alive and is no longer in it.
    EXPECT_TRUE(mpEngine->mlistNPC.IsEmpty());
}

TEST_F(KRElementActorNPCTest, TheFirstNPCThinksTheQueueBeforeItsOwnStep) {
    Brain* first = NPC();
    Brain* second = NPC();
    AI::QueueStimulus(To(second, 19));
    // The first NPC's own AI is locked, yet its tick must still deliver the stimulus queued for
    // the second, so the schedule does not depend on that lock.
    first->mubLockFlags = AI::kLockBusy;
    Tick({first});
    EXPECT_EQ(second->mReacted, (std::vector<uint32_t>{19}));
    AI::QueueStimulus(To(first, 19));
    // The second NPC has list index 1, so its tick leaves the queue as it is, with the stimulus
    // for the first still waiting.
    Tick({second});
    EXPECT_EQ(AI::mlistStaticStimulusQueue.Count(), 1) << "only list index 0 runs the schedule";
}

TEST_F(KRElementActorNPCTest, ALockedAIHoldsItsThreeTimers) {
    Brain* npc = NPC();
    // The second argument chooses the timer: false starts the general one and true the macro one.
    // The glance timer is set by hand to the same end, 5.
    npc->LaunchTimer(5, false);
    npc->LaunchTimer(5, true);
    npc->mbGlanceTimer = 1;
    npc->mulGlanceTimerEnd = 5;
    npc->ScriptLockAI(true);
    for (int i = 0; i < 10; ++i) {
        // The tick moves on before the step, as the timers are measured against it.
        ++mpEngine->mulTick;
        Tick({npc});
    }
    // Each locked tick pushes the ends back by one, so after ten ticks 5 has become 15 and the
    // time left is still 5. Without that, all three would have run out halfway.
    EXPECT_EQ(npc->mulGeneralTimerEnd, 15u);
    EXPECT_EQ(npc->mulMacroTimerEnd, 15u);
    EXPECT_EQ(npc->mulGlanceTimerEnd, 15u);
    EXPECT_EQ(npc->mbGeneralTimer, 1);
}

TEST_F(KRElementActorNPCTest, EachNPCGetsOneSixteenthFrameCallOnItsOwnFrame) {
    Brain* npcs[4] = {NPC(), NPC(), NPC(), NPC()};
    // Sixteen frames in a row hold each remainder modulo 16 once, so each NPC must be called
    // exactly once.
    for (uint32_t frame = 100; frame < 116; ++frame) {
        mpEngine->mulTick = frame;
        for (Brain* npc : npcs) Tick({npc});
    }
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(npcs[i]->mSixteenth.size(), 1u) << i;
        // The frame, less the NPC's number in the list, is a multiple of 16: NPC 0 is called at
        // 112, NPC 1 at 113, NPC 2 at 114 and NPC 3 at 115. This spreads the work over the frames.
        EXPECT_EQ((npcs[i]->mSixteenth[0] - i) % 16, 0u) << i;
    }
}

TEST_F(KRElementActorNPCTest, TheGeneralTimerFiresWhenDueOrWhenFarAhead) {
    const struct {
        uint32_t ahead;
        bool fires;
    } cases[] = {{5, false}, {0, true}, {1000000, false}, {1000001, true}};
    for (const auto& c : cases) {
        Brain* npc = NPC();
        npc->LaunchTimer(c.ahead, false);
        Tick({npc});
        // Firing sends stimulus 8 to the NPC and switches the timer off; the two must go together.
        EXPECT_EQ(npc->mReacted == std::vector<uint32_t>{8}, c.fires) << c.ahead;
        EXPECT_EQ(npc->mbGeneralTimer == 0, c.fires) << c.ahead;
    }
}

TEST_F(KRElementActorNPCTest, PendingStimuliAreThoughtOnceTheLockGoes) {
    Brain* npc = NPC();
    npc->mubLockFlags = AI::kLockBusy;
    // Under the lock ThinkOn only stores the stimuli. One tick after the lock is gone delivers
    // both, in the order they came.
    npc->ThinkOn(19);
    npc->ThinkOn(3);
    EXPECT_EQ(npc->mlistPendingStimuli.Count(), 2);
    npc->mubLockFlags = 0;
    npc->muwBangDeafness = 900;
    Tick({npc});
    EXPECT_EQ(npc->mReacted, (std::vector<uint32_t>{19, 3}));
    // 900 holds 300 three times, so one tick takes off 3 * 50 = 150.
    EXPECT_EQ(npc->muwBangDeafness, 750) << "loses 50 per 300";
}

TEST_F(KRElementActorNPCTest, AScriptLockedNPCStaysAtTheFloorUnlessForced) {
    // From a level at the floor or above; one below it is not raised.
    const struct {
        bool locked, forcing;
        // Each case asks for 10. A locked NPC at 40 stops at 30, and one at exactly 30 stays
        // there. One already at 20 or 0 is below the floor and gets the 10, as does one that is
        // forced.
        uint16_t before, level;
    } cases[] = {{false, false, 40, 10}, {true, false, 40, 30}, {true, false, 30, 30}, {true, true, 40, 10},
                 {true, false, 20, 10},  {true, false, 0, 10}};
    for (const auto& c : cases) {
        Brain* npc = NPC();
        npc->muwConcussion = c.before;
        npc->mbScriptLocked = c.locked ? 1 : 0;
        npc->SetConcussionOfTheBrain(10, c.forcing);
        EXPECT_EQ(npc->muwConcussion, c.level) << c.locked << c.forcing << " from " << c.before;
    }
}

TEST_F(KRElementActorNPCTest, TheSaveRecordRoundTripsAndDropsDuplicateSoldiers) {
    Brain* npc = NPC();
    Brain* other = NPC();
    npc->muwLastFacing = 7;
    npc->mbAlertLatch = 1;
    npc->muwPleaseDetectMeCount = 3;
    npc->mView.mubViewStatus = 6;
    npc->mView.mpTargetElement = other;
    npc->mView.mfDrunkennessPhases[3] = 0.5f;
    npc->mView.mbSnipering = 1;
    npc->mSavedView.muwRadius = 321;
    npc->mPostPosition = QLGeoPoint2D(10, 20);
    npc->mPostFacing = QLGeoVector2D(0, -1);
    npc->mpPartner = other;
    npc->mfViewJitter = 0.25f;
    npc->mbThrownOut = 1;
    npc->mslLastReportedAction = 22;
    npc->muwArmy = 4;
    // Two entries for the same NPC with different ticks, so the reading side can show which of
    // them it keeps.
    npc->mlistWatchedSoldiers.InsertLast({other, 5});
    npc->mlistWatchedSoldiers.InsertLast({other, 6});
    npc->mlistSeenSoldiers.InsertLast({npc, 9});
    npc->muwDeafness = 40;
    npc->mulDeafnessFrame = 41;
    npc->mbCorpseInBuilding = 1;
    // Taken before the fields are cleared, so the bytes hold the values set above.
    const Bytes bytes = Written([&](QLFile& file) { return npc->Serialize(file); });

    // The human layer reads only its own element's record: the same NPC
    // reads it back, its fields cleared first.
    Brain* read = npc;
    // Every field that is checked later must lose its value here, or it would pass without having
    // been read.
    read->mView = read->mSavedView = KRviewParameters();
    read->muwLastFacing = read->muwPleaseDetectMeCount = read->muwArmy = read->muwDeafness = 0;
    read->mbAlertLatch = read->mbThrownOut = read->mbCorpseInBuilding = 0;
    read->mPostPosition = QLGeoPoint2D();
    read->mPostFacing = QLGeoVector2D();
    read->mpPartner = nullptr;
    read->mfViewJitter = 0.0f;
    read->mslLastReportedAction = 0;
    read->mulDeafnessFrame = 0;
    // The watched list is left filled on purpose of the check below: its count of 1 afterwards
    // shows that reading replaces the old entries instead of adding to them.
    read->mlistSeenSoldiers.Destroy();
    // Set after the writing, so the 0 at the end shows that reading sets the counter rather than
    // leaving the 9.
    read->muwIdleCounter = 9;
    ASSERT_TRUE(ReadBack(bytes, [&](QLFile& file) { return read->Serialize(file); }));
    EXPECT_EQ(read->muwLastFacing, 7);
    EXPECT_EQ(read->mbAlertLatch, 1);
    EXPECT_EQ(read->muwPleaseDetectMeCount, 3);
    EXPECT_EQ(read->mView.mubViewStatus, 6);
    EXPECT_EQ(read->mView.mpTargetElement, other);
    // Exact comparison works because 0.5 and 0.25 have an exact binary form.
    EXPECT_EQ(read->mView.mfDrunkennessPhases[3], 0.5f);
    EXPECT_EQ(read->mView.mbSnipering, 1);
    EXPECT_EQ(read->mSavedView.muwRadius, 321);
    EXPECT_EQ(read->mPostPosition.y, 20.0f);
    EXPECT_EQ(read->mPostFacing.y, -1.0f);
    EXPECT_EQ(read->mpPartner, other);
    EXPECT_EQ(read->mfViewJitter, 0.25f);
    EXPECT_EQ(read->mbThrownOut, 1);
    EXPECT_EQ(read->mslLastReportedAction, 22);
    EXPECT_EQ(read->muwArmy, 4);
    ASSERT_EQ(read->mlistWatchedSoldiers.Count(), 1) << "the second entry of the same NPC is dropped";
    // The first of the two entries wins, so the tick is 5 and not 6.
    EXPECT_EQ(read->mlistWatchedSoldiers[0].mulTick, 5u);
    ASSERT_EQ(read->mlistSeenSoldiers.Count(), 1);
    EXPECT_EQ(read->mlistSeenSoldiers[0].mpNPC, npc);
    EXPECT_EQ(read->muwDeafness, 40);
    EXPECT_EQ(read->mulDeafnessFrame, 41u);
    EXPECT_EQ(read->mbCorpseInBuilding, 1);
    EXPECT_EQ(read->muwIdleCounter, 0);

    // Every shorter length is tried, so a cut at any field must be reported as a failure and not
    // read as zeros.
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(ReadBack(Bytes(bytes.begin(), bytes.begin() + length),
                              [&](QLFile& file) { return npc->Serialize(file); }))
            << length;
}

TEST_F(KRElementActorNPCTest, OlderSavesLackTheDeafnessAndTheCorpseFlag) {
    const struct {
        int32_t version;
        bool deafness, corpse;
    } cases[] = {{295, true, true}, {280, false, true}, {270, false, false}, {255, true, true}};
    Brain* npc = NPC();
    npc->muwDeafness = 40;
    npc->mbCorpseInBuilding = 1;
    for (const auto& c : cases) {
        // The same version goes to the writing and the reading; the layouts differ, so a mismatch
        // would shift every field that follows.
        const Bytes bytes = Written([&](QLFile& file) { return npc->Serialize(file); }, c.version);
        // Cleared between writing and reading, so a field absent from the record stays 0 and
        // cannot pass with its old value.
        npc->muwDeafness = 0;
        npc->mbCorpseInBuilding = 0;
        ASSERT_TRUE(ReadBack(bytes, [&](QLFile& file) { return npc->Serialize(file); }, c.version));
        EXPECT_EQ(npc->muwDeafness, c.deafness ? 40 : 0) << c.version;
        EXPECT_EQ(npc->mbCorpseInBuilding, c.corpse ? 1 : 0) << c.version;
        npc->muwDeafness = 40;
        npc->mbCorpseInBuilding = 1;
    }
}

TEST_F(KRElementActorNPCTest, TheLevelRecordBindsItsScriptOnlyWhenScriptsRun) {
    const struct {
        const char* script;
        uint8_t scripts;
    } cases[] = {{"", 1}, {"Guard", 0}};
    for (const auto& c : cases) {
        gGlobalOptions.mbScriptOption = c.scripts;
        Brain* npc = NPC();
        // Starts as bound, so the 0 below shows that loading clears the flag.
        npc->mbScriptBound = 1;
        LogCapture log;
        const Bytes bytes = LevelWriter::NPCRecord(Record(c.script));
        // The full size is expected in both cases, so the name is still read past when it is not
        // used; otherwise the rest of the record would be read from the wrong place.
        EXPECT_EQ(Load(*npc, bytes), static_cast<int>(bytes.size())) << c.script;
        EXPECT_EQ(npc->mbScriptBound, 0) << c.script;
        EXPECT_EQ(npc->mslInitialAction, 33);
        EXPECT_EQ(log.Count("script reference"), 0u) << "unbound silently";
    }
}

TEST_F(KRElementActorNPCTest, ALongScriptNameOrACutRecordIsRefused) {
    Brain* npc = NPC();
    // 32 characters are one too many: the record is refused as a whole rather than loaded with a
    // shortened name.
    EXPECT_EQ(Load(*npc, LevelWriter::NPCRecord(Record(std::string(32, 'G')))), -1);
    const Bytes bytes = LevelWriter::NPCRecord(Record(std::string(31, 'G')));
    EXPECT_EQ(Load(*npc, bytes), static_cast<int>(bytes.size())) << "31 characters fit";
    for (size_t length = 0; length < bytes.size(); ++length) {
        // A new NPC for each length, so nothing from a half-read record carries over into the next
        // try.
        Brain* cut = NPC();
        EXPECT_EQ(Load(*cut, Bytes(bytes.begin(), bytes.begin() + length)), -1) << length;
    }
}

// The level's engine gone, nothing queued for its NPCs nor held as its
// prisoners or menacers outlives it to reach the next level.
TEST_F(KRElementActorNPCTest, AnEngineGoneLeavesNoStimulusNorPrisonerBehind) {
    Brain* npc = NPC();
    // These lists are static and outlive any engine, so after the delete they would point at NPCs
    // of a level that is gone.
    AI::QueueStimulus(To(npc, 19));
    AI::mlistPrisoners.InsertLast(npc);
    AI::mlistMenacers.InsertLast(npc);
    delete mpEngine;
    // The fixture's pointer must not be left on the deleted engine, so a new one takes its place.
    mpEngine = new KREngine;
    EXPECT_TRUE(AI::mlistStaticStimulusQueue.IsEmpty());
    EXPECT_TRUE(AI::mlistPrisoners.IsEmpty());
    EXPECT_TRUE(AI::mlistMenacers.IsEmpty());
}

// A blow that reaches the NPC late falls on it when the delay has run its
// ticks, odd or even: it knocks the NPC out and its AI hears of it.
TEST_F(KRElementActorNPCTest, ADelayedBlowFallsAfterItsTicksOneATick) {
    for (uint16_t delay : {2, 3}) {
        Brain* npc = NPC();
        // No healing, so nothing but the blow changes the concussion during the wait.
        npc->muwConcussionHealing = 0;
        npc->muwAlertDelay = delay;
        npc->muwAlertStrength = 80;
        // One tick fewer than the delay: for 3 it goes from 3 over 2 to 1, and nothing has reached
        // the AI yet. The next tick strikes and hands over stimulus 17.
        for (uint16_t tick = 1; tick < delay; ++tick) Tick({npc});
        EXPECT_EQ(npc->muwAlertDelay, 1) << delay;
        EXPECT_TRUE(npc->mHanded.empty()) << delay;
        Tick({npc});
        EXPECT_EQ(npc->mHanded, std::vector<uint32_t>{17}) << delay;
        // Drops what the first blow left waiting in the manager, so the second delay starts
        // without it.
        mpManager->mlstToGo.Destroy();
    }
}

// The script's remark command and the cries of the human's orders reach
// the NPC's voice; inside a house it keeps quiet.
TEST_F(KRElementActorNPCTest, ARemarkIsSaidOutsideAHouseOnly) {
    KRSectorMotionArea plane, house;
    plane.mulType = KRsectorTypePlaneArea;
    house.mulType = KRsectorTypeBuildingArea;
    struct Case {
        KRSectorMotionArea* sector;
        KRremark said;
    };
    // The list is static, so an entry left from elsewhere could silence the remark. It is emptied
    // again at the end for the same reason.
    AI::mlistForbiddenRemarks.Destroy();
    for (const Case& c : {Case{&house, KRremarkNone}, Case{&plane, KRremarkHalt}}) {
        Brain* npc = NPC();
        npc->mpSprite->mpSector = c.sector;
        EXPECT_EQ(npc->IsInsideBuilding(), c.sector == &house);
        auto* element = new KRSequenceElement;
        // The command is given by its number, 171, with 21 as its argument; outside a house this
        // must come out as KRremarkHalt.
        element->AsQuickSequence(1, static_cast<KRcommand>(171), npc, 21, false, KRSequenceElement::kNoAnimation,
                                 false);
        auto* sequence = new KRSequence;
        element->AppendToSequence(sequence);
        mpManager->LaunchSequence(sequence);
        EXPECT_EQ(npc->mulCurrentRemark, c.said);
        // The element is done in both cases, so an NPC that keeps quiet in a house does not hold
        // up the rest of a sequence.
        EXPECT_EQ(element->meState, KRsequenceStateDone);
        // The sectors are locals of this test and die before the NPC does, so the sprite must let
        // go of them.
        npc->mpSprite->mpSector = nullptr;
    }
    AI::mlistForbiddenRemarks.Destroy();
}

}  // namespace
