// The villain's level attributes read from the catalogues' demo files,
// its start (free ground, the Gatling gun), the ambush points, and the
// friend checks of its waypoint commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <algorithm>

#include "ActorWalkLevel.h"
#include "CatalogWriter.h"
#include "FileBytes.h"
#include "LevelDescription.h"
#include "LevelWriter.h"
#include "LogCapture.h"
#include "game/level/KRElementFactory.h"
#include "VillainTestSupport.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/characters/KRPsychoanalyst.h"
#include "game/objects/KRArmsTrader.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRAmbushPoint.h"
#include "game/spatial/KRHidePoint.h"

namespace {

// The tail: profile, house order, awareness code, blood alcohol.
std::vector<uint8_t> Tail(uint32_t profile, uint16_t order, uint8_t awareness, uint8_t alcohol) {
    // The values go out low byte first in 4 + 2 + 1 + 1 = 8 bytes, which is why a full tail loads
    // with the return value 8. Tail(40, 3, 131, 50) becomes 40, 0, 0, 0, 3, 0, 131, 50. Changing a
    // width here shifts the fields behind it.
    return {static_cast<uint8_t>(profile), static_cast<uint8_t>(profile >> 8), static_cast<uint8_t>(profile >> 16),
            static_cast<uint8_t>(profile >> 24), static_cast<uint8_t>(order), static_cast<uint8_t>(order >> 8),
            awareness, alcohol};
}

// Each test works in a directory of its own and makes it the process's current directory. The
// catalogues go to disk there and are read back through the game's own loaders, so the folder
// option, the path list and the current directory are global state that TearDown has to put back.
class KRArtificialMalignityStartTest : public VillainTest {
protected:
    void SetUp() override {
        VillainTest::SetUp();
        mPrevious = std::filesystem::current_path();
        // The random seed and the test name are both part of the directory name, so tests of one
        // run do not meet in the same directory.
        mRoot = std::filesystem::temp_directory_path() /
                ("villain-start-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mRoot / "data" / "configuration");
        // Relative paths resolve against the new root from here on, so the folder option below
        // needs no absolute path, and neither does a test that creates files of its own.
        std::filesystem::current_path(mRoot);
        QLFile::AddAlternatePath("");
        mSavedFolder = gGlobalOptions.mstrConfigurationFolder;
        // The option has capitals and backslashes while the directory made above is lower case.
        // The catalogue loads therefore also exercise the matching of the game's path style with
        // what is on disk.
        gGlobalOptions.mstrConfigurationFolder = "Data\\Configuration";
    }
    void TearDown() override {
        // The catalogue owners go first, while the engine of the base fixture still stands; the
        // base TearDown runs last, mirroring SetUp.
        mTrader.reset();
        mAnalyst.reset();
        gGlobalOptions.mstrConfigurationFolder = mSavedFolder;
        QLFile::CloseAllArchives();
        QLFile::mvectorAlternatePath.clear();
        // The directory must be left before it is removed, because some platforms refuse to delete
        // the current directory of a running process. Closing the archives earlier serves the same
        // end for open file handles.
        std::filesystem::current_path(mPrevious);
        std::filesystem::remove_all(mRoot);
        VillainTest::TearDown();
    }
    void Write(const std::string& name, const Bytes& bytes) {
        // Binary mode keeps newline translation from altering catalogue bytes that happen to equal
        // a line feed.
        std::ofstream out(mRoot / "data" / "configuration" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Catalogues from their descriptions.
    void Catalogues(const std::string& weapons, const std::string& characters) {
        // A test may call this more than once: the files are overwritten and both owners are
        // replaced by freshly loaded ones. A failed ASSERT in here leaves only this helper, not
        // the calling test, which then runs on without new catalogues.
        CatalogFile w, c;
        ASSERT_TRUE(CatalogFile::Parse(weapons, w, nullptr));
        ASSERT_TRUE(CatalogFile::Parse(characters, c, nullptr));
        Write("weapons.dat", w.Build());
        Write("characters.dat", c.Build());
        mTrader = std::make_unique<KRArmsTrader>();
        mAnalyst = std::make_unique<KRPsychoanalyst>();
        mTrader->LoadWeaponCatalogFromFile();
        mAnalyst->LoadCompendiumOfPsychologyFromFile();
    }
    // Hands back the loader's own result, so the tests can tell the 8 bytes of an accepted tail
    // from the -1 of a refused one.
    static int Load(TestVillain* v, const std::vector<uint8_t>& bytes) {
        QLRecordReader reader(bytes.data(), bytes.size(), "test.krd", "villain");
        return v->LoadAttributesFromFile(reader);
    }

    std::filesystem::path mRoot, mPrevious;
    std::string mSavedFolder;
    std::unique_ptr<KRArmsTrader> mTrader;
    std::unique_ptr<KRPsychoanalyst> mAnalyst;
};

TEST_F(KRArtificialMalignityStartTest, TheTailCopiesTheProfileAndRaisesZerosButKeepsTheHealthAsRead) {
    // The first property is the only zero among the seven, so it shows the two treatments side by
    // side: the energy is raised to 1 while the life points stay 0. The third property, 75, comes
    // back as the IQ and the last hobby value, 9, as the hobby.
    Catalogues("weapons\nfirearm 7 Carbine magazine=8\n",
               "characters\ncharacter 40 Gunman weapon=7 speech=1 properties=0,60,75,111,20,30,80 hobbies=0,0,0,0,0,0,0,9\n");
    TestVillain* v = At(100, 100);
    // Awareness 131 is 0x83. The top bit does not count, which leaves code 3, and code 3 is stored
    // as 4.
    EXPECT_EQ(Load(v, Tail(40, 3, 131, 50)), 8);
    EXPECT_EQ(v->mubEnergy, 1);
    EXPECT_EQ(v->mswLifePoints, 0);
    EXPECT_EQ(v->mubIQ, 75);
    EXPECT_EQ(v->mubHobby, 9);
    EXPECT_EQ(v->muwHouseOrder, 3);
    EXPECT_EQ(v->mulAwareness, 4u);
    EXPECT_EQ(v->mubBloodAlcohol, 50);
    EXPECT_EQ(v->GetSpeechID(), 1);
    ASSERT_NE(v->mpFirearm, nullptr);
    EXPECT_EQ(v->MagazineSize(), 8);
    // The read-outs of the villain NPC.
    EXPECT_TRUE(v->IsQuintaroNPC());
    // The last property, 80, is the sober skill, and alcohol takes its percentage off: 80 × (100 -
    // 50) / 100 = 40. At 0 the full 80 returns, and at 200 the result stops at 0 instead of going
    // negative or wrapping.
    EXPECT_EQ(v->GetShootingSkill(), 40);
    v->mubBloodAlcohol = 0;
    EXPECT_EQ(v->GetShootingSkill(), 80);
    v->mubBloodAlcohol = 200;
    EXPECT_EQ(v->GetShootingSkill(), 0) << "more than 100 % alcohol";

    struct Awareness {
        uint8_t code;
        uint32_t awareness;
    };
    // Codes 1, 2 and 3 become the single bits 1, 2 and 4, and 0x82 acts as 2. Codes 0 and 4 are
    // outside the range and leave the field alone, which the preset 77 makes visible since no code
    // produces it.
    for (const Awareness& a : {Awareness{1, 1}, Awareness{0x82, 2}, Awareness{3, 4}, Awareness{0, 77}, Awareness{4, 77}}) {
        v->mulAwareness = 77;
        Load(v, Tail(40, 0, a.code, 0));
        EXPECT_EQ(v->mulAwareness, a.awareness) << int(a.code);
    }
}

TEST_F(KRArtificialMalignityStartTest, ATailWithoutItsProfileFirearmOrBytesIsRefused) {
    // The profile exists and asks for firearm 7, but there is no weapon at all, so the missing
    // profile and the missing firearm can be told apart below.
    Catalogues("weapons\n", "characters\ncharacter 40 Gunman weapon=7 properties=50,50,50,50,50,50,50\n");
    TestVillain* v = At(100, 100);
    {
        LogCapture capture;
        // Profile 41 is not in the catalogue. The load fails before a profile is set, and the IQ
        // still reads 1, not 0.
        EXPECT_EQ(Load(v, Tail(41, 0, 0, 0)), -1);
        EXPECT_EQ(v->mpProfile, nullptr);
        EXPECT_EQ(v->mubIQ, 1);
    }
    {
        LogCapture capture;
        // This time the profile is found and the refusal comes from the firearm: with no weapon in
        // the catalogue there is none to fall back on.
        EXPECT_EQ(Load(v, Tail(40, 0, 0, 0)), -1);  // an empty catalogue
        EXPECT_EQ(v->mpFirearm, nullptr);
    }
    // Firearm 7 is still absent, but now there is a first weapon to give instead, so what fails
    // next can only be the length of the tail.
    Catalogues("weapons\nfirearm 2 Pistol\n", "characters\ncharacter 40 Gunman weapon=7 properties=50,50,50,50,50,50,50\n");
    {
        LogCapture capture;
        std::vector<uint8_t> cut = Tail(40, 0, 0, 0);
        // Six bytes keep the profile and the house order whole and cut off the awareness and the
        // alcohol. The load must report this and return -1, not accept half a tail.
        cut.resize(6);
        EXPECT_EQ(Load(v, cut), -1);
        EXPECT_FALSE(capture.FirstReport().empty());
    }
    LogCapture capture;
    EXPECT_EQ(Load(v, Tail(40, 0, 0, 0)), 8);  // an unknown firearm gives the first
    EXPECT_NE(v->mpFirearm, nullptr);
}

TEST_F(KRArtificialMalignityStartTest, TheStartResetsTheBrainAndTakesAGunWithinThirty) {
    TestVillain* v = At(100, 100);
    // The values set here are the sources and leftovers of the start: aggressiveness 35 must turn
    // up as stress and life points 70 as initial health, while the curiosity and the suspect level
    // must be wiped to 0.
    v->mubAggressiveness = 35;
    v->mswLifePoints = 70;
    v->marrCuriosity[2] = 9;
    v->muwSuspectLevels[4] = 100;
    // Animation row 68 is what lets a sprite man the gun; without it the villain could not take
    // either one.
    GiveRow(v, 68);
    auto* far = Make<Placed<KRElementObject>>(KRelementTypeObject);
    auto* near = Make<Placed<KRElementObject>>(KRelementTypeObject);
    // The villain stands at x = 100, so the guns are 31 and 20 away, either side of the limit of
    // 30. The far one is made first, so taking simply the first gun found would fail the test.
    for (auto [gun, x] : {std::pair{far, 131.0f}, std::pair{near, 120.0f}}) {
        gun->SetObjectType(KRElementObject::kTypeGatling);
        gun->meAnimation = 0;
        gun->mpSprite->SetPositionMap(QLGeoPoint2D(x, 100));
        gun->mpSprite->mpSector = &mSector;
        gun->mpSprite->ComputePositionAll();
    }
    // The point has to be in the shared array before InitOneAI runs, because the start creates one
    // status entry for each ambush point; that is the count of 1 expected below.
    KRArtificialIntelligence::marrayAmbushPoints.InsertLast(new KRAmbushPoint);
    v->InitOneAI();
    EXPECT_EQ(KRArtificialIntelligence::muwVillains, 1);
    EXPECT_EQ(v->marrCuriosity[2], 0);
    EXPECT_EQ(v->mubStress, 35);
    EXPECT_EQ(v->mubInitialHealth, 70);
    EXPECT_EQ(v->muwSuspectLevels[4], 0);
    EXPECT_EQ(v->mbLeftHouse, 1);
    EXPECT_EQ(v->muwConfidence, 50);
    EXPECT_EQ(v->marrPerPC.Count(), KRArtificialIntelligence::GetNumberOfPC() + 1);
    EXPECT_EQ(v->marrAmbushPointStatus.Count(), 1);
    EXPECT_EQ(v->mpGattlingServed, near);
    // The link is kept on both sides: the villain knows his gun and the gun its holder. The gun
    // out of reach must stay without one.
    EXPECT_EQ(near->mpHolder, v);
    EXPECT_EQ(far->mpHolder, nullptr);
    // Substate 139 belongs to those in which a villain counts as standing at his gun.
    EXPECT_EQ(v->mulSubstate, 139u);
}

// A villain who starts crouched at the nearest free hide point holds it as
// his cover: standing up frees it for the others.
TEST_F(KRArtificialMalignityStartTest, AVillainStartingAtAHidePointFreesItWhenHeStandsUp) {
    TestVillain* v = At(100, 100);
    // Initial action 7 is what sends this start to a hide point and ends it in the crouched
    // substate 129.
    v->mslInitialAction = 7;
    auto* far = new KRHidePoint;
    // The villain is at (100, 100), so this point is 6 away and the next one about 3.6 (3 across,
    // 2 down). The farther is inserted first, so array order alone would choose wrongly.
    far->mPosition = KRposition{106, 100, &mSector, 0};
    auto* near = new KRHidePoint;
    near->mPosition = KRposition{103, 102, &mSector, 0};
    KRArtificialIntelligence::marrayCombatPoints.InsertLast(far);
    KRArtificialIntelligence::marrayCombatPoints.InsertLast(near);
    v->InitOneAI();
    EXPECT_EQ(v->mulSubstate, 129u);
    EXPECT_EQ(v->GetMapPoint().x, 103.0f);
    EXPECT_EQ(near->mbOccupied, 1);
    EXPECT_EQ(far->mbOccupied, 0);
    // Standing up goes from 129 to 128 and must release the point as well, or it would stay
    // occupied with nobody behind it.
    v->StandUpFromCover();
    EXPECT_EQ(v->mulSubstate, 128u);
    EXPECT_EQ(near->mbOccupied, 0) << "free for another";
    // The array is static and would carry both points into the next test.
    KRArtificialIntelligence::marrayCombatPoints.Destroy();
}

TEST_F(KRArtificialMalignityStartTest, AnUnplaceableStartStaysReportsAndShowsItsBox) {
    TestVillain* v = At(100, 100);
    // A body wider than the whole grid finds no free ground.
    v->mpSprite->mMoveBox = QLGeoBoundingBox2D(-5000, -5000, 5000, 5000);
    // The count is taken first because only the one box added by the failed placement matters, not
    // what the engine already shows.
    const int shown = mpEngine->mlistBadPolyLines.Count();
    LogCapture capture;
    v->InitOneAI();
    EXPECT_NE(capture.FirstReport().find("NPC at position (100, 100) stuck in obstacle"), std::string::npos)
        << capture.FirstReport();
    EXPECT_EQ(v->GetMapPoint().x, 100.0f);
    EXPECT_EQ(mpEngine->mlistBadPolyLines.Count(), shown + 1);
}

TEST_F(KRArtificialMalignityStartTest, ASynchronisedCheckWaitsForTheComradesRelativeWaypoint) {
    TestVillain* v = At(100, 100);
    TestVillain* comrade = At(200, 100);
    // The friend check names its comrade by index in the engine's actor array, so the order of
    // creation matters: the villain is 0 and the comrade 1.
    ASSERT_EQ(mpEngine->marrayActors[1], comrade);
    v->mPatrolPath.mubCurrentWaypoint = 4;
    comrade->mulAIState = 2;
    comrade->mulSubstate = 122;
    struct Case {
        uint16_t waypoint;
        uint8_t comradeAt;
        uint16_t awaited;
        KRsubstate substate;
    };
    // Waypoints near 1000 are offsets from the villain's own current waypoint, 4: 1000 gives 4 + 0
    // = 4 and 998 gives 4 - 2 = 2. A small number such as 3 is taken as it is. In each pair the
    // comrade is first one short of the awaited waypoint, then at it.
    for (const Case& c : {Case{1000, 3, 4, 150}, Case{1000, 4, 4, 133}, Case{998, 1, 2, 150}, Case{998, 2, 2, 133},
                          Case{3, 2, 3, 150}, Case{3, 3, 3, 133}}) {
        // The previous case has moved the villain on and may have queued him with the comrade, so
        // state, substate and waiting list are set back before each one.
        v->mulAIState = 2;
        v->mulSubstate = 128;
        comrade->mlistWaitingComrades.Destroy();
        comrade->mPatrolPath.mubPreviousWaypoint = c.comradeAt;
        v->InitializeFriendCheck(1, 0, c.waypoint);
        EXPECT_EQ(v->muwAwaitedWaypoint, c.awaited) << c.waypoint;
        // Once the comrade is there the villain runs its next command.
        EXPECT_EQ(v->mulSubstate == 150, c.substate == 150) << c.waypoint << " at " << int(c.comradeAt);
        EXPECT_EQ(v->mpWaitingFor, comrade);
        EXPECT_EQ(comrade->mlistWaitingComrades.Count(), c.substate == 150 ? 1 : 0);
    }
}

TEST_F(KRArtificialMalignityStartTest, AFriendCheckOnAMissingOrImpossibleComradeMovesOn) {
    TestVillain* v = At(100, 100);
    TestVillain* comrade = At(200, 100);
    auto* stranger = Make<TestActor>();
    ASSERT_EQ(mpEngine->marrayActors[1], comrade);
    ASSERT_EQ(mpEngine->marrayActors[2], stranger);
    v->mulAIState = 2;
    v->mulSubstate = 128;
    // The comrade is already known as missing, so there is no use in walking to him again: the
    // check sets no target and the villain leaves 128 for his next command.
    v->mlistMissingFriends.InsertLast(comrade);
    v->InitializeFriendCheck(1, 50, 65535);
    EXPECT_EQ(v->mulAIState, 2u);
    EXPECT_NE(v->mulSubstate, 128u);
    EXPECT_EQ(v->mpFriendCheckTarget, nullptr);
    struct Case {
        uint16_t index;
        const char* report;
    };
    // Index 7 lies past the three actors, and index 2 is the plain actor, who is no NPC. Both are
    // reported, and both must still move the villain on, or his patrol would stop at the bad
    // command.
    for (const Case& c : {Case{7, "Illegal ID for guy to check."}, Case{2, "Can only check NPCs!"}}) {
        v->mulAIState = 2;
        v->mulSubstate = 128;
        LogCapture capture;
        v->InitializeFriendCheck(c.index, 50, 65535);
        EXPECT_NE(capture.FirstReport().find(c.report), std::string::npos) << capture.FirstReport();
        EXPECT_EQ(v->mulAIState, 2u);
        EXPECT_NE(v->mulSubstate, 128u);
        EXPECT_EQ(v->mpFriendCheckTarget, nullptr);
    }
}

TEST_F(KRArtificialMalignityStartTest, AnAmbushPointIsSeenOnlyFromInsideAndTheGlanceWaitsForTheLastOne) {
    TestVillain* v = At(100, 100);
    v->mubIQ = 80;
    v->mulAIState = 2;
    auto* point = new KRAmbushPoint;
    point->mPosition = KRposition{150, 100, &mSector, 0};
    point->mPoint3D = QLGeoVector3D(150, 100, 0);
    // The box surrounds the villain at (100, 100) but not the point itself at (150, 100), so it is
    // his place inside the box that counts.
    point->mBox = QLGeoBoundingBox2D(80, 80, 120, 120);
    KRArtificialIntelligence::marrayAmbushPoints.InsertLast(point);
    // Statuses run parallel to the static array of points: entry 0 belongs to the point just
    // inserted, and both must grow together.
    v->marrAmbushPointStatus.InsertLast(1);
    // A glance is already running with its end at 7. The point goes from 1 to 2, yet the timer
    // must not be started afresh.
    v->mbGlanceTimer = 1;
    v->mulGlanceTimerEnd = 7;
    v->RefreshAmbushPoints();
    EXPECT_EQ(v->marrAmbushPointStatus[0], 2u);
    EXPECT_EQ(v->mulGlanceTimerEnd, 7u);  // the glance under way goes on
    // The same step without a running glance: now seeing the point starts the timer.
    v->marrAmbushPointStatus[0] = 1;
    v->mbGlanceTimer = 0;
    v->RefreshAmbushPoints();
    EXPECT_EQ(v->mbGlanceTimer, 1);
    // Outside the box the status drops to 0, whatever it was before.
    v->mpSprite->SetPositionMap(QLGeoPoint2D(300, 300));
    v->RefreshAmbushPoints();
    EXPECT_EQ(v->marrAmbushPointStatus[0], 0u);
    // A dull villain leaves them be; one in battle clears them once.
    v->marrAmbushPointStatus[0] = 2;
    // 70 is too low and 80 enough; the status left at 2 shows that the dull villain touches
    // nothing.
    v->mubIQ = 70;
    v->RefreshAmbushPoints();
    EXPECT_EQ(v->marrAmbushPointStatus[0], 2u);
    v->mubIQ = 80;
    v->mulAIState = 10;
    v->mbAmbushStatusCleared = 0;
    v->RefreshAmbushPoints();
    EXPECT_EQ(v->marrAmbushPointStatus[0], 0u);
    EXPECT_EQ(v->mbAmbushStatusCleared, 1);
}

TEST_F(KRArtificialMalignityStartTest, AVillainLineMakesAVillainWithItsTraits) {
    Catalogues("weapons\nfirearm 1 Colt magazine=6\n",
               "characters\ncharacter 102 Gunman weapon=1 speech=1 properties=90,75,55,70,30,75,70\n");
    gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
    std::string level = "level";
    QLFile none;
    mpEngine->mFrameHolder.InitializeSpriteBank(level, none);
    std::filesystem::create_directories("data/characters");
    ASSERT_TRUE(WriteFileBytes("data/characters/walker.krf", ActorWalkerSprite()));

    Bytes hunk;
    std::string error;
    // The same villain is described twice, here as a text line and below field by field, so that
    // parser and writer check each other.
    ASSERT_TRUE(LevelDescription::Parse(
        "hunk ELEM\nvillain walker walk 120,90 102 house=2 awareness=2 alcohol=30 action=2\n", hunk, &error))
        << error;
    LevelWriter::Villain line;
    line.npc.body.file = "walker";
    line.npc.body.profile = "walk";
    line.npc.body.x = 120;
    line.npc.body.y = 90;
    line.npc.action = 2;
    line.profile = 102;
    line.house = 2;
    line.awareness = 2;
    line.alcohol = 30;
    const Bytes record = LevelWriter::VillainRecord(line);
    // The hunk may hold more than the one record, so the record's bytes are searched for inside it
    // instead of comparing the whole.
    EXPECT_NE(std::search(hunk.begin(), hunk.end(), record.begin(), record.end()), hunk.end());

    // The creator must be registered before the factory is asked for this kind.
    KRElementActorNPCVillain::RegisterCreator();
    KRElement* made = KRElementFactory::Create(*mpEngine, KRElementActorNPCVillain::kKind);
    auto* villain = dynamic_cast<KRElementActorNPCVillain*>(made);
    ASSERT_NE(villain, nullptr);
    mpEngine->marrayElements.InsertLast(villain);
    QLRecordReader reader(record.data(), record.size(), "test.krd", "element 0");
    // The return value equals the whole record, so the villain's tail is read right behind the NPC
    // part with no byte left over.
    EXPECT_EQ(villain->LoadStateFromFile(reader), static_cast<int>(record.size()));
    EXPECT_EQ(villain->mulCharacterID, 102u);
    EXPECT_EQ(villain->GetCourage(), 75);
    EXPECT_EQ(villain->muwHouseOrder, 2);
    EXPECT_EQ(villain->mulAwareness, 2u);
    EXPECT_EQ(villain->mubBloodAlcohol, 30);
    EXPECT_EQ(villain->mslInitialAction, 2);
    EXPECT_EQ(villain->mswLifePoints, 90);
    villain->SetBloodAlcohol(50);
    // The sober skill is 70, and 70 × (100 - 50) / 100 = 35. The 30 from the record would give 49,
    // so the new alcohol value is the one in use.
    EXPECT_EQ(villain->GetShootingSkill(), 35);
}

}  // namespace
