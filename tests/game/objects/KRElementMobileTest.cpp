// Vehicles read from levels that the level tool writes: their records and
// refusals, the waypoint programs, the motion, smoke and parts' pace, the
// railroad sectors with their display orders and the way a train keeps
// its track, the pointer, and the save record by version.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include "CampaignTestSupport.h"
#include "EffectTestSupport.h"
#include "LevelDescription.h"
#include "LevelWriter.h"
#include "LogCapture.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/VardelloWinMain.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/level/KRLoadingScreen.h"
#include "game/level/KRManagerFactory.h"
#include "game/objects/KRElementFXMasked.h"
#include "game/objects/KRElementMobile.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSourceManager.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLineDisplayOrder.h"
#include "game/spatial/KRPath.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"

namespace {

// An actor that stands where it is put.
class RailStander : public KRElementActor {
public:
    explicit RailStander(uint32_t type = KRelementTypeHuman) { mulType = type; }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
};

// The yard: one layer of 2560 x 1600, the main track along y = 1100 with
// a stop at x = 1300, a second track along y = 1350, the cart's path.
// Its background, which sizes the grid's blocks, is painted only where a
// test asks the grid for what stands at a place.
const char* const kYardBackground = "hunk BGND\n picture yard\n size 2560,1600\n minimap 40,25\n";
const char* const kYardGround =
    "hunk MOVE\n layer\n area 0,0 0,1600 2560,1600 2560,0\n"
    "hunk SGHT\n obstacle 10,10,0,40 10,20,0,40 20,20,0,40 20,10,0,40\n";

// The first waypoint's program lines, or its raw data ("data=HEX").
std::string Ways(const std::string& firstWaypointProgram) {
    const bool raw = firstWaypointProgram.rfind("data=", 0) == 0;
    return "hunk WAYS\n path\n  waypoint 100,1100" + std::string(raw ? " " : "\n") + firstWaypointProgram +
           "  waypoint 1300,1100\n  waypoint 2460,1100\n"
           " path\n  waypoint 1700,1350\n  waypoint 2300,1350\n"
           " path\n  waypoint 300,600\n  waypoint 900,600\n";
}

const char* const kTrain =
    " vehicle path=0 start=0 stop=1 rails=30,0 locomotive=40,-10,60\n"
    "  part fx flag 0,-20\n  part fx flag -90,-20\n"
    "  sector -150,-20 60,-20 60,20 -150,20\n"
    "  sight -150,-20 60,20 0,70\n";

class KRElementMobileTest : public ScreenFolderTest {
protected:
    void SetUp() override {
        ScreenFolderTest::SetUp();
        mSavedOptions = gGlobalOptions;
        gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
        EffectTest::WriteAnimationFile();
        VardelloRegisterEngineCreators();
        mEngine = std::make_unique<KREngine>(&mManager);
        KRElementMobile::mulSoundTime = 0;
    }
    void TearDown() override {
        for (KRElement* element : mOwned) delete element;
        mEngine.reset();
        KRManagerFactory::UnregisterAll();
        gGlobalOptions = mSavedOptions;
        gLoadingScreen.Close();
        ScreenFolderTest::TearDown();
    }

    testing::AssertionResult Load(const std::string& description) {
        LevelDescription::Files files;
        std::string error;
        if (!LevelDescription::Make(description, "", files, &error)) return testing::AssertionFailure() << error;
        Put("data/levels/test.krd", files.level);
        std::string picture = files.backgroundName;
        for (char& c : picture) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!picture.empty()) Put("data/levels/" + picture + ".krm", files.background);
        mLog.Clear();
        // One engine at a time: the path finder's tables are the process's.
        mEngine.reset();
        mEngine = std::make_unique<KREngine>(&mManager);
        if (mEngine->LoadStateFromFile("test")) return testing::AssertionSuccess();
        return testing::AssertionFailure() << testing::PrintToString(mLog.Lines());
    }
    KRElementMobile& Mobile(int i) { return *mEngine->marrayMobiles[i]; }
    // An actor of the engine's grid standing at the point, on the track.
    RailStander* StandAt(const QLGeoPoint2D& point, uint32_t type = KRelementTypeHuman) {
        auto* actor = new RailStander(type);
        actor->mpFastFindGrid = mEngine->mpFastFindGrid;
        mOwned.push_back(actor);
        actor->mpSprite->SetPositionMap(point);
        actor->mpSprite->ComputePositionAll();
        return actor;
    }
    Bytes Save(KRElementMobile& mobile, int32_t version) {
        {
            QLFile file("save.bin", QLFile::kWrite);
            file.mlVersion = version;
            EXPECT_TRUE(mobile.Serialize(file));
        }
        const std::string text = ReadFile("save.bin");
        return Bytes(text.begin(), text.end());
    }
    bool Restore(KRElementMobile& mobile, const Bytes& bytes, int32_t version) {
        WriteFile("save.bin", std::string(bytes.begin(), bytes.end()));
        QLFile file("save.bin", QLFile::kRead);
        file.mlVersion = version;
        return mobile.Serialize(file);
    }

    KRglobalOptions mSavedOptions;
    std::unique_ptr<KREngine> mEngine;
    std::vector<KRElement*> mOwned;
    LogCapture mLog;
};

TEST_F(KRElementMobileTest, ATrainIsPlacedAtItsStartWaypointWithItsPartsAndTrack) {
    ASSERT_TRUE(Load(std::string(kYardGround) + Ways("") + "hunk CART\n" + kTrain));
    ASSERT_EQ(mEngine->marrayMobiles.Count(), 1);
    KRElementMobile& train = Mobile(0);
    EXPECT_EQ(train.mpSprite->mPositionMap, QLGeoPoint2D(100, 1100));
    ASSERT_EQ(train.marrayParts.Count(), 2);
    EXPECT_EQ(train.marrayParts[1]->mpSprite->mPositionMap, QLGeoPoint2D(10, 1080));
    EXPECT_EQ(train.marrayParts[0]->mpOwner, &train);
    EXPECT_EQ(train.marrayJoltOffsets.Count(), 2);
    // The parts are elements of the engine; the mobile too.
    EXPECT_GE(mEngine->marrayElements.Find(train.marrayParts[0]), 0);
    EXPECT_EQ(train.mSectorMoving.mBoundingBox.GetMin(), QLGeoPoint2D(-50, 1080));
    EXPECT_EQ(train.mboxSightObstacles.GetMax(), QLGeoPoint2D(160, 1120));
    EXPECT_EQ(train.mChimneyPoint.x, 140.0f);
    EXPECT_EQ(train.mChimneyPoint.y, 1150.0f);
    // The rails: the ends along the track, the stop and the display order.
    ASSERT_NE(train.mpRailroadSector, nullptr);
    EXPECT_EQ(train.mFrontPoint, QLGeoPoint2D(160, 1100));
    EXPECT_EQ(train.mRearPoint, QLGeoPoint2D(-50, 1100));
    EXPECT_EQ(train.mFrontAtStop, QLGeoPoint2D(1360, 1100));
    EXPECT_EQ(train.mpRailroadSector->mStopPoint, QLGeoPoint2D(1360, 1100));
    EXPECT_EQ(KRLineDisplayOrder::mulNumberOfZones, 1u);
    EXPECT_EQ(train.mpSprite->mlDisplayOrderBias, 1 - 2 + 1);
    EXPECT_EQ(train.marrayParts[0]->mpSprite->mlDisplayOrderBias, 0);
    EXPECT_EQ(train.mpRailroadSector->mpDisplayOrderLine1->mlBase, -1);
    // Off to the next waypoint at the default speed.
    EXPECT_EQ(train.mpSprite->mGoalMap, QLGeoPoint2D(1300, 1100));
    train.Hourglass();
    EXPECT_EQ(train.mpSprite->mPositionMap, QLGeoPoint2D(110, 1100));
    EXPECT_EQ(train.mFrontPoint, QLGeoPoint2D(170, 1100));
    EXPECT_EQ(train.marrayParts[0]->mpSprite->mPositionMap, QLGeoPoint2D(110, 1080));
    EXPECT_FLOAT_EQ(train.marrayParts[0]->mfAnimationFactor, 0.1f);
    EXPECT_EQ(train.marrayParts[0]->mpSprite->mlDisplayOrderBias, 0) << "between its track's lines";
}

// The smallest record is counted to the byte; an interactive cart waits
// for its pusher whatever its start program says.
TEST_F(KRElementMobileTest, TheMinimalRecordIsCountedExactlyAndAnInteractiveCartIsHalted) {
    ASSERT_TRUE(Load(std::string(kYardGround) +
                     Ways("  entry 0\n  choice 100 speed=3\n") +
                     "hunk CART\n vehicle path=0 start=0 interactive=10,0\n  sector 0,0 10,0 10,10\n"));
    EXPECT_EQ(Mobile(0).mbHalted, 1);
    EXPECT_EQ(Mobile(0).mfSpeed, 3.0f);
    EXPECT_EQ(Mobile(0).mInteractionPoint, QLGeoPoint2D(110, 1100));
    LevelWriter::Vehicle minimal;
    minimal.sector = {{0, 0}, {10, 0}, {10, 10}};
    const Bytes record = LevelWriter::VehicleRecord(minimal);
    const size_t sector = 2 + 4 * 3;
    ASSERT_EQ(record.size(), 2 + 2 + sector + 1 + 1 + 1 + 2 + 2 + 2 + 1 + 2);
    KRElementMobile mobile;
    QLRecordReader reader(record.data(), record.size(), "test.krd", "vehicle");
    EXPECT_EQ(mobile.LoadStateFromFile(reader), static_cast<int>(record.size()));
    EXPECT_EQ(mobile.mbHalted, 0);
}

// A vehicle that cannot stand anywhere, a record cut short and a program
// whose offsets leave its bytes are refused, naming the file.
TEST_F(KRElementMobileTest, RecordsAVehicleCannotStandOnAreRefused) {
    struct Case {
        const char* name;
        std::string ways;
        std::string cart;
        const char* problem;
    };
    const std::string part = "  part fx flag 0,0\n  sector 0,0 10,0 10,10\n";
    const Case cases[] = {
        {"no path", Ways(""), " vehicle path=0 start=0 damage=nopath\n" + part, "path 65535 does not exist"},
        {"a start outside the path", Ways(""), " vehicle path=0 start=0 damage=start\n" + part,
         "start waypoint 200 lies outside"},
        {"a cut part", Ways(""), " vehicle path=0 start=0 damage=cut\n" + part, "test.krd"},
        {"a part count past the bytes", Ways(""), " vehicle path=0 start=0 damage=count\n" + part, "parts"},
        {"rails cut short", Ways(""), " vehicle path=0 start=0 damage=rails\n" + part, "test.krd"},
        {"a program head cut short", Ways("data=01000009\n"), " vehicle path=0 start=0\n" + part,
         "a program head shorter"},
        {"a command list past the program", Ways("data=01000005000100643000\n"),
         " vehicle path=0 start=0\n" + part, "a command list offset past the data"},
        {"a choice count past the program", Ways("data=01000005000900\n"), " vehicle path=0 start=0\n" + part,
         "a choice count past the data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ways = c.ways;
        EXPECT_FALSE(Load(std::string(kYardGround) + ways + "hunk CART\n" + c.cart));
        EXPECT_GE(mLog.Count(c.problem), 1u) << testing::PrintToString(mLog.Lines());
        EXPECT_GE(mLog.Count("test.krd"), 1u) << testing::PrintToString(mLog.Lines());
    }
}

// A track on a layer the grid lacks is refused by the grid (found by
// fuzz_level_hunks: the sector and its lines were lost): the vehicle runs
// without one.
TEST_F(KRElementMobileTest, ATrainOnALayerTheGridLacksRunsWithoutATrack) {
    ASSERT_TRUE(Load(std::string(kYardGround) + "hunk WAYS\n path\n  waypoint 100,1100 level=5\n"
                     "  waypoint 2460,1100 level=5\nhunk CART\n" + kTrain));
    EXPECT_EQ(Mobile(0).mpRailroadSector, nullptr);
    Mobile(0).Hourglass();
    EXPECT_EQ(Mobile(0).mpSprite->mPositionMap, QLGeoPoint2D(110, 1100));
}

TEST_F(KRElementMobileTest, ASightObstacleBeyondTheTableIsReportedAndReadAsNone) {
    ASSERT_TRUE(Load(std::string(kYardGround) + Ways("") +
                     "hunk CART\n vehicle path=1 start=0 obstacle=9\n  sector 0,0 10,0 10,10\n"));
    EXPECT_EQ(mLog.Count("sight obstacle 9 does not exist"), 1u) << testing::PrintToString(mLog.Lines());
    EXPECT_EQ(Mobile(0).mpSprite->mpSightObstacle, nullptr);
}

// The choice among alternatives, the direction of travel and the order of
// the commands.
TEST_F(KRElementMobileTest, WaypointProgramsChooseByChanceAndDirection) {
    const std::string cart = "hunk CART\n vehicle path=0 start=0\n  part fx flag 0,0\n  sector 0,0 10,0 10,10\n";
    // A choice of 0 % is never taken; a first choice of 100 % always is.
    for (int draw = 0; draw < 5; ++draw) {
        ASSERT_TRUE(Load(std::string(kYardGround) + Ways("  entry 0\n  choice 0 speed=7\n") + cart));
        EXPECT_EQ(Mobile(0).mfSpeed, 10.0f);
        ASSERT_TRUE(Load(std::string(kYardGround) + Ways("  entry 0\n  choice 100 speed=7\n  choice 100 speed=9\n") +
                         cart));
        EXPECT_EQ(Mobile(0).mfSpeed, 7.0f);
    }
    // Forward and backward over one waypoint.
    ASSERT_TRUE(Load(std::string(kYardGround) +
                     Ways("  entry 1\n  choice 100 speed=2\n  entry 2\n  choice 100 speed=3\n") + cart));
    KRElementMobile& mobile = Mobile(0);
    EXPECT_EQ(mobile.mfSpeed, 2.0f);
    mobile.mpPath->mbForward = 0;
    mobile.mpPath->mubCurrentWaypoint = 0;
    mobile.mpCurrentWaypoint = (*mobile.mpPath->mpWaypoints)[0];
    mobile.ExecuteWayPoint();
    EXPECT_EQ(mobile.mfSpeed, 3.0f);
}

TEST_F(KRElementMobileTest, WaitsAnimationAndDirectionRunInOrderBeforeSettingOut) {
    ASSERT_TRUE(Load(std::string(kYardGround) +
                     Ways("  entry 0\n  choice 100 wait=100 animation=5 wait=50 direction=3\n") +
                     "hunk CART\n vehicle path=0 start=0\n  part fx flag 0,0\n  sector 0,0 10,0 10,10\n"));
    KRElementMobile& mobile = Mobile(0);
    EXPECT_EQ(mobile.mulWaitTicks, 100u);
    // The wait's last tick does nothing else; the program goes on after.
    for (int i = 0; i < 101; ++i) mobile.Hourglass();
    EXPECT_EQ(mobile.mulCurrentAnimation, 5u);
    EXPECT_EQ(mobile.mulWaitTicks, 50u);
    EXPECT_EQ(mobile.marrayParts[0]->mfAnimationFactor, KRElementFXMasked::kFrozenFactor);
    EXPECT_NE(mobile.mpCurrentWaypoint, nullptr);
    for (int i = 0; i < 51; ++i) mobile.Hourglass();
    EXPECT_EQ(mobile.marrayParts[0]->mpSprite->muwDirection, 3);
    EXPECT_EQ(mobile.mpCurrentWaypoint, nullptr);
    EXPECT_EQ(mobile.mpSprite->mPositionMap, QLGeoPoint2D(100, 1100));
    mobile.Hourglass();
    EXPECT_EQ(mobile.mpSprite->mPositionMap, QLGeoPoint2D(110, 1100));
}

// Braking toward 0 ends at 0.1 and creeps; braking toward the waypoint it
// stands on takes the speed at once; a bad waypoint index and an unknown
// opcode are reported and the vehicle still sets out.
TEST_F(KRElementMobileTest, BrakingAndBadCommandsNeverStallTheVehicle) {
    const std::string cart = "hunk CART\n vehicle path=0 start=0\n  part fx flag 0,0\n  sector 0,0 10,0 10,10\n";
    ASSERT_TRUE(Load(std::string(kYardGround) + Ways("  entry 0\n  choice 100 speed=4 brake=0@1\n") + cart));
    KRElementMobile& mobile = Mobile(0);
    EXPECT_EQ(mobile.mfTargetSpeed, 0.1f);
    EXPECT_LT(mobile.mfAcceleration, 0.0f);
    for (int i = 0; i < 2000 && mobile.mfAcceleration != 0.0f; ++i) mobile.Update();
    EXPECT_FLOAT_EQ(mobile.mfSpeed, 0.1f);
    EXPECT_EQ(mobile.mfAcceleration, 0.0f);

    ASSERT_TRUE(Load(std::string(kYardGround) + Ways("  entry 0\n  choice 100 speed=4 brake=1.5@0\n") + cart));
    EXPECT_EQ(Mobile(0).mfSpeed, 1.5f);
    EXPECT_EQ(Mobile(0).mfAcceleration, 0.0f);

    ASSERT_TRUE(Load(std::string(kYardGround) + Ways("  entry 0\n  choice 100 brake=1@40 speed=6\n") + cart));
    EXPECT_EQ(mLog.Count("non-existing waypoint (40)"), 1u) << testing::PrintToString(mLog.Lines());
    EXPECT_EQ(Mobile(0).mfSpeed, 6.0f);
    EXPECT_EQ(Mobile(0).mpSprite->mGoalMap, QLGeoPoint2D(1300, 1100));

    ASSERT_TRUE(Load(std::string(kYardGround) + Ways("  entry 0\n  choice 100 opcode=200 speed=6\n") + cart));
    EXPECT_EQ(mLog.Count("Unknown mobile element waypoint command"), 1u) << testing::PrintToString(mLog.Lines());
    EXPECT_EQ(Mobile(0).mfSpeed, 10.0f) << "the rest of the program is dropped";
    EXPECT_EQ(Mobile(0).mpCurrentWaypoint, nullptr);
    Mobile(0).Hourglass();
    EXPECT_EQ(Mobile(0).mpSprite->mPositionMap, QLGeoPoint2D(110, 1100));
}

TEST_F(KRElementMobileTest, PartsPaceAndSmokeFollowTheSpeed) {
    ASSERT_TRUE(Load(std::string(kYardGround) + Ways("") + "hunk CART\n" + kTrain));
    KRElementMobile& train = Mobile(0);
    train.mfSpeed = 0.0f;
    train.Move(QLGeoVector2D(0, 0));
    EXPECT_EQ(train.marrayParts[0]->mfAnimationFactor, 1000000.0f);
    train.mfSpeed = 2.0f;
    train.Move(QLGeoVector2D(0, 0));
    EXPECT_EQ(train.marrayParts[1]->mfAnimationFactor, 0.5f);
    struct Case {
        float speed;
        int32_t interval;
    } cases[] = {{0.0f, 5}, {3.5f, 2}, {4.5f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        train.mfSpeed = c.speed;
        train.mulWaitTicks = 1000;
        train.mlSmokeCountdown = 0;
        int puffs = 0;
        for (int tick = 0; tick < 10; ++tick) {
            if (train.mlSmokeCountdown == 0) ++puffs;
            train.Hourglass();
        }
        EXPECT_EQ(puffs, 10 / c.interval);
    }
    // Halted: no smoke, no motion.
    train.mbHalted = 1;
    train.mlSmokeCountdown = 0;
    train.Hourglass();
    EXPECT_EQ(train.mlSmokeCountdown, 0);
}

// The track's occupants and what they tell the train and the walkers.
TEST_F(KRElementMobileTest, ARailroadSectorKeepsItsTrackClear) {
    ASSERT_TRUE(Load(std::string(kYardBackground) + kYardGround + Ways("") + "hunk CART\n" + kTrain));
    KRElementMobile& train = Mobile(0);
    KRSectorRailroad& track = *train.mpRailroadSector;
    EXPECT_TRUE(track.IsFreeForTrain()) << "an empty track";
    // Something landing on the track enters it; off the track nothing.
    RailStander* landed = StandAt(QLGeoPoint2D(700, 1100));
    landed->UpdateRailroads();
    EXPECT_EQ(track.mlistOccupants.Count(), 1);
    StandAt(QLGeoPoint2D(700, 400))->UpdateRailroads();
    EXPECT_EQ(track.mlistOccupants.Count(), 1);
    track.Leave(landed);
    RailStander* ahead = StandAt(QLGeoPoint2D(1500, 1100));
    track.Enter(ahead);
    track.Enter(ahead);
    EXPECT_EQ(track.mlistOccupants.Count(), 2) << "entered twice, listed twice";
    track.Leave(ahead);
    EXPECT_EQ(track.mlistOccupants.Count(), 1);
    EXPECT_FALSE(track.IsFreeForTrain()) << "ahead of the stop";
    ahead->mpSprite->mulAnimation = 14;
    EXPECT_TRUE(track.IsFreeForTrain()) << "lying down";
    EXPECT_TRUE(track.mlistOccupants.IsEmpty()) << "and dropped";
    RailStander* onStop = StandAt(train.mpRailroadSector->mStopPoint);
    track.Enter(onStop);
    EXPECT_FALSE(track.IsFreeForTrain()) << "Det = 0 blocks";
    track.Leave(onStop);
    // A train waits at its stop while the track ahead is held.
    track.Enter(ahead);
    ahead->mpSprite->mulAnimation = 0;
    train.mulWaitTicks = 1;
    train.Hourglass();
    EXPECT_EQ(train.mulWaitTicks, 1u);
    track.Leave(ahead);
    train.Hourglass();
    EXPECT_EQ(train.mulWaitTicks, 0u);
    // Walkers: behind the rear is free; ahead of a standing train's front
    // too; a moving train past its stop bars everything ahead of its rear.
    train.mfSpeed = 0.0f;
    EXPECT_TRUE(track.IsFreeForActor(QLGeoPoint2D(-80, 1100)));
    EXPECT_TRUE(track.IsFreeForActor(QLGeoPoint2D(600, 1100)));
    EXPECT_FALSE(track.IsFreeForActor(QLGeoPoint2D(100, 1100)));
    train.mfSpeed = 5.0f;
    train.Move(QLGeoVector2D(1400, 0));
    EXPECT_FALSE(track.IsFreeForActor(QLGeoPoint2D(2400, 1100)));
    EXPECT_TRUE(track.IsFreeForActor(QLGeoPoint2D(1300, 1100)));
}

// The train, eastbound along y = 1100 between its lines at 1070 and 1130,
// reaching its stop (front at 1360): the occupants level with or ahead of
// its front between the lines, and those lying or crouching anywhere on
// the track, are drawn under it; the others keep their order.
TEST_F(KRElementMobileTest, AtAWaypointTheTrainDrawsOverWhatStandsAheadOnItsTrack) {
    ASSERT_TRUE(Load(std::string(kYardBackground) + kYardGround + Ways("") + "hunk CART\n" + kTrain));
    KRElementMobile& train = Mobile(0);
    ASSERT_NE(train.mpRailroadSector, nullptr);
    struct Case {
        const char* name;
        QLGeoPoint2D at;
        uint32_t animation;
        bool under;
    };
    const Case cases[] = {
        {"ahead on the far rail", {1500, 1080}, 0, true},
        {"ahead on the near rail", {1800, 1125}, 0, true},
        {"level with the front", {1360, 1100}, 0, true},
        {"ahead beyond the near line", {1500, 1140}, 0, false},
        {"ahead beyond the far line", {1500, 1060}, 0, false},
        {"behind the front", {900, 1100}, 0, false},
        {"lying behind", {800, 1090}, 14, true},
        {"crouching behind, beyond a line", {700, 1140}, 2, true},
    };
    constexpr int32_t kOwnBias = 7;
    std::vector<RailStander*> standers;
    for (const Case& c : cases) {
        RailStander* stander = StandAt(c.at);
        stander->mpSprite->mulAnimation = c.animation;
        stander->mpSprite->mlDisplayOrderBias = kOwnBias;
        stander->UpdateRailroads();
        standers.push_back(stander);
    }
    ASSERT_EQ(train.mpRailroadSector->mlistOccupants.Count(), static_cast<int>(std::size(cases)));
    int ticks = 0;
    for (; ticks < 400 && train.mpPath->mubCurrentWaypoint < 2; ++ticks) train.Hourglass();
    ASSERT_EQ(train.mpPath->mubCurrentWaypoint, 2) << "past its stop";
    ASSERT_EQ(train.mFrontPoint, QLGeoPoint2D(1360, 1100));
    const int32_t under = train.mpSprite->mlDisplayOrderBias - 1;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(standers[i]->mpSprite->mlDisplayOrderBias, cases[i].under ? under : kOwnBias) << cases[i].name;
}

TEST_F(KRElementMobileTest, TwoTracksTakeTwoDisplayStepsEachAndAStopAtTheEndIsTheFarEnd) {
    ASSERT_TRUE(Load(std::string(kYardGround) + Ways("") + "hunk CART\n" + kTrain +
                     " vehicle path=1 start=0 stop=0x8000 rails=20,1\n  part fx flag 0,0\n"
                     "  sector -40,-10 40,-10 40,10 -40,10\n"
                     " vehicle path=2 start=0\n  sector 0,0 10,0 10,10\n"));
    EXPECT_EQ(KRLineDisplayOrder::mulNumberOfZones, 2u);
    EXPECT_EQ(Mobile(0).mpRailroadSector->mpDisplayOrderLine1->mlBase, 0);
    EXPECT_EQ(Mobile(0).mpSprite->mlDisplayOrderBias, 1);
    EXPECT_EQ(Mobile(1).mpRailroadSector->mpDisplayOrderLine2->mlBase, -2);
    EXPECT_EQ(Mobile(1).marrayParts[0]->mpSprite->mlDisplayOrderBias, -1);
    EXPECT_EQ(Mobile(1).mFrontAtStop, QLGeoPoint2D(2340, 1350));
    EXPECT_EQ(Mobile(2).mpRailroadSector, nullptr) << "off rails";
    // On a line itself the point's side of the vehicle along its track
    // decides: ahead of an eastbound train the line's order, behind it two
    // more.
    const KRLineDisplayOrder& line = *Mobile(0).mpRailroadSector->mpDisplayOrderLine2;
    EXPECT_EQ(line.GetDisplayOrderBias(QLGeoPoint2D(2000, line.p1.y), false), 0);
    EXPECT_EQ(line.GetDisplayOrderBias(QLGeoPoint2D(50, line.p1.y), false), 2);
    EXPECT_EQ(line.GetDisplayOrderBias(QLGeoPoint2D(50, line.p1.y), true), 0) << "the line's test alone";
}

TEST_F(KRElementMobileTest, OnlyQuintaroPointsAtAHaltedInteractiveCart) {
    ASSERT_TRUE(Load(std::string(kYardGround) + Ways("") +
                     "hunk CART\n vehicle path=2 start=0 interactive=-30,0\n  part fx flag 0,0\n"
                     "  sector -25,-15 25,-15 25,15 -25,15\n"));
    KRElementMobile& cart = Mobile(0);
    RailStander* quintaro = StandAt(QLGeoPoint2D(200, 600), KRelementTypeQuintaro);
    RailStander* tobin = StandAt(QLGeoPoint2D(200, 600), KRelementTypeTobin);
    KRElementFXMasked& part = *cart.marrayParts[0];
    KRrawInput input;
    part.Refresh(0, 1.0f, QLGeoBoundingBox2D(0, 0, 640, 480), input, 0);
    const QLGeoPoint2D onPart(part.mpSprite->mPositionSprite.x + 1, part.mpSprite->mPositionSprite.y + 1);
    EXPECT_TRUE(cart.IsFocusable(onPart, quintaro, KRfocusClick));
    EXPECT_FALSE(cart.IsFocusable(onPart, tobin, KRfocusClick));
    EXPECT_FALSE(cart.IsFocusable(QLGeoPoint2D(100, 100), quintaro, KRfocusClick));
    EXPECT_FALSE(cart.IsFocusable(onPart, quintaro, KRfocusKnifeThrow));
    EXPECT_NE(cart.MouseFocus(quintaro), nullptr);
    EXPECT_EQ(cart.MouseFocus(tobin), nullptr);
    cart.Hook(quintaro);
    EXPECT_EQ(cart.MouseFocus(quintaro), nullptr) << "he pushes it already";
    cart.Hook(nullptr);
    EXPECT_EQ(cart.mpHookedActor, nullptr);
    cart.mbHalted = 0;
    EXPECT_FALSE(cart.IsFocusable(onPart, quintaro, KRfocusClick)) << "moving";
}

// A click sends Quintaro to the push point and has him push; anyone else's
// click does nothing.
TEST_F(KRElementMobileTest, QuintarosClickWalksHimToThePushPointAndPushes) {
    ASSERT_TRUE(Load(std::string(kYardGround) + Ways("") +
                     "hunk CART\n vehicle path=2 start=0 interactive=-30,0\n  part fx flag 0,0\n"
                     "  sector -25,-15 25,-15 25,15 -25,15\n"));
    KRElementMobile& cart = Mobile(0);
    RailStander* quintaro = StandAt(QLGeoPoint2D(200, 500), KRelementTypeQuintaro);
    RailStander* tobin = StandAt(QLGeoPoint2D(200, 500), KRelementTypeTobin);
    KRSequenceManager* manager = KRSequenceManager::mpInstance;
    ASSERT_NE(manager, nullptr);
    const int before = manager->mlstSequences.Count();
    KRrawInput input{};
    EXPECT_EQ(cart.MouseClicked(input, QLGeoPoint2D(300, 600), 0, tobin), nullptr);
    EXPECT_EQ(manager->mlstSequences.Count(), before);
    cart.MouseClicked(input, QLGeoPoint2D(300, 600), 0, quintaro);
    ASSERT_EQ(manager->mlstSequences.Count(), before + 1);
    const KRSequence& walk = *manager->mlstSequences[manager->mlstSequences.Count() - 1];
    const KRSequenceElement& push = *walk.mlstElements[walk.mlstElements.Count() - 1];
    EXPECT_EQ(push.meCommand, KRcommandPushMobile);
    EXPECT_EQ(push.mpTarget, &cart);
    EXPECT_EQ(walk.mlstElements[walk.mlstElements.Count() - 2]->mPoint, cart.mInteractionPoint);
}

class KRElementMobileSaveTest : public KRElementMobileTest {};

TEST_F(KRElementMobileSaveTest, TheSaveRecordRestoresThePlaceSpeedAndProgram) {
    ASSERT_TRUE(Load(std::string(kYardGround) + Ways("  entry 0\n  choice 100 wait=20 speed=3\n") +
                     "hunk CART\n" + kTrain));
    KRElementMobile& train = Mobile(0);
    for (int i = 0; i < 5; ++i) train.Hourglass();
    const QLGeoBoundingBox2D box = train.mSectorMoving.mBoundingBox;
    const Bytes saved = Save(train, 295);
    const int32_t left = train.mswProgramBytesLeft;
    ASSERT_GT(left, 0);
    for (int i = 0; i < 30; ++i) train.Hourglass();
    ASSERT_NE(train.mSectorMoving.mBoundingBox.GetMin(), box.GetMin());
    // The sprite's place comes from the element's own record: put it back.
    ASSERT_TRUE(Restore(train, saved, 295)) << testing::PrintToString(mLog.Lines());
    EXPECT_EQ(train.mulWaitTicks, 15u);
    EXPECT_EQ(train.mswProgramBytesLeft, left);
    EXPECT_NE(train.mpCurrentWaypoint, nullptr);
    EXPECT_EQ(train.mSectorMoving.mBoundingBox.GetMin(), box.GetMin());
    for (int i = 0; i < 16; ++i) train.Hourglass();
    EXPECT_EQ(train.mfSpeed, 3.0f);
}

TEST_F(KRElementMobileSaveTest, OlderVersionsAndDamagedRecordsAreReadSafely) {
    ASSERT_TRUE(Load(std::string(kYardGround) + Ways("") + "hunk CART\n" + kTrain));
    KRElementMobile& train = Mobile(0);
    // Versions 262 to 285 hold no warned animals, below 276 one running
    // sound; both read back what they wrote.
    for (int32_t version : {270, 280, 295, 258}) {
        SCOPED_TRACE(version);
        const Bytes bytes = Save(train, version);
        EXPECT_TRUE(Restore(train, bytes, version)) << testing::PrintToString(mLog.Lines());
    }
    // A jolt count other than the part count, a cursor past the program.
    mLog.Clear();
    Bytes bytes = Save(train, 295);
    const Bytes good = bytes;
    // The jolt count follows the last part's end marker and the halted
    // byte.
    size_t at = 0;
    for (size_t i = 3; i + 4 < bytes.size() && at == 0; ++i)
        if (bytes[i - 3] == 0x77 && bytes[i - 2] == 0x77 && bytes[i] == 2 && bytes[i + 1] == 0 &&
            bytes[i + 2] == 0 && bytes[i + 3] == 0)
            at = i;
    ASSERT_GT(at, 0u);
    bytes[at] = 3;
    EXPECT_FALSE(Restore(train, bytes, 295));
    EXPECT_EQ(mLog.Count("jolt offsets do not match"), 1u) << testing::PrintToString(mLog.Lines());
    EXPECT_TRUE(Restore(train, good, 295));
}

TEST_F(KRElementMobileSaveTest, AProgramCursorPastItsProgramIsRefused) {
    ASSERT_TRUE(Load(std::string(kYardGround) + Ways("  entry 0\n  choice 100 wait=20 speed=3\n") +
                     "hunk CART\n" + kTrain));
    KRElementMobile& train = Mobile(0);
    ASSERT_NE(train.mpProgramCursor, nullptr);
    const int16_t left = train.mswProgramBytesLeft;
    train.mswProgramBytesLeft = 1000;
    const Bytes bytes = Save(train, 295);
    train.mswProgramBytesLeft = left;
    mLog.Clear();
    EXPECT_FALSE(Restore(train, bytes, 295));
    EXPECT_EQ(mLog.Count("program cursor lies outside"), 1u) << testing::PrintToString(mLog.Lines());
    EXPECT_EQ(train.mswProgramBytesLeft, left) << "nothing of the record was taken";
}

// The scripts' stop and start commands are done at once; others are not
// the vehicle's.
TEST_F(KRElementMobileTest, StopAndStartCommandsHaltAndReleaseAtOnce) {
    ASSERT_TRUE(Load(std::string(kYardGround) + Ways("") + "hunk CART\n" + kTrain));
    KRElementMobile& train = Mobile(0);
    struct Case {
        uint32_t command;
        uint8_t halted;
        uint32_t state;
    } cases[] = {{174, 1, KRsequenceStateDone}, {173, 0, KRsequenceStateDone}, {23, 0, KRsequenceStateWaiting}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        KRSequenceElement element;
        element.meCommand = static_cast<KRcommand>(c.command);
        train.ExecuteImmediately(&element);
        EXPECT_EQ(train.mbHalted, c.halted);
        EXPECT_EQ(element.meState, c.state);
    }
    train.mbHalted = 1;
    const QLGeoPoint2D at = train.mpSprite->mPositionMap;
    train.Hourglass();
    EXPECT_EQ(train.mpSprite->mPositionMap, at) << "halted";
}

// A highlighted wagon door is filled after the elements, once: the
// drawing clears its flag.
TEST_F(KRElementMobileTest, ATrainDoorIsFilledOnceAFrame) {
    ASSERT_TRUE(Load(std::string(kYardGround) + Ways("") + "hunk CART\n" + kTrain));
    KRDoor door;
    Mobile(0).AddTrainDoor(&door);
    EXPECT_EQ(door.mbTrainDoor, 1);
    door.mbDisplayRequested = 1;
    mEngine->marrayMobiles[0]->DisplayTrainDoorsWhichShallBeDisplayed();
    EXPECT_EQ(door.mbDisplayRequested, 0);
    Mobile(0).mlistTrainDoors.Destroy();
}

// A locomotive's running and brake sources are made only while the sound
// is on, and then its manager holds them; with the sound off none is made
// (none left to no one).
TEST(KRElementMobileSound, ALocomotiveMakesItsSourcesOnlyWithTheSoundOn) {
    KRSound sound(0);
    for (const bool on : {false, true}) {
        sound.mbActive = on ? 1 : 0;
        KRElementMobile train;
        train.mbLocomotive = 1;
        train.InitializeSound();
        for (const KRElementMobile::SoundField& field : KRElementMobile::SoundFields()) {
            KRSoundSource* source = train.*field.source;
            if (!on) {
                EXPECT_EQ(source, nullptr) << field.name;
                continue;
            }
            ASSERT_NE(source, nullptr) << field.name;
            EXPECT_GE(sound.mpSourceManager->GetIDForSoundSource(source), 0) << field.name << " held by the manager";
        }
    }
    sound.mbActive = 0;
}

}  // namespace
