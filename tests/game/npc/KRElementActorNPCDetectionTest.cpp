// The NPC's detection: seeing characters (range, cone, the 15-unit rule,
// commands, the sniper, buildings, Ysolde's other profile), the calm
// NPC's suspicion and its trigger, the script's watched soldiers, and the
// comparisons of alert.
#include <gtest/gtest.h>

#include <memory>

#include "LevelWriter.h"
#include "LogCapture.h"
#include "NPCSightTestSupport.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRSequenceElement.h"
#include "game/level/KRBeacon.h"
#include "game/scripting/KRScript.h"
#include "game/spatial/KRSectorBuilding.h"

namespace {

using AI = KRArtificialIntelligence;

class KRElementActorNPCDetectionTest : public NPCSightTest {
protected:
    void TearDown() override {
        for (KRElementActorPC* character : mpEngine->mlistPC) character->mpRunningElement = nullptr;
        mElements.clear();
        NPCSightTest::TearDown();
    }
    // The NPC stands at (100, 400) looking up the screen.
    Brain* Guard(uint32_t type = KRelementTypeCivilian) {
        Brain* npc = Watcher(100, 400);
        npc->mulType = type;
        return npc;
    }
    static int Sees(Brain* npc, KRElementActorHuman* human, uint16_t& speed) {
        uint32_t unused = 0;
        return npc->IsDetecting(human, speed, unused, 0);
    }
    // The character runs that command until the test ends.
    void Runs(KRElementActor* actor, uint32_t command) {
        mElements.emplace_back(Command(actor, command));
        actor->mpRunningElement = mElements.back().get();
    }
    std::vector<std::unique_ptr<KRSequenceElement>> mElements;
};

TEST_F(KRElementActorNPCDetectionTest, ACharacterIsSeenInFrontWithinRangeAndIdentifiedNear) {
    Brain* npc = Guard();
    struct Case {
        float x, y;
        int level;
        const char* name;
    };
    for (const Case& c : {Case{100, 300, 1, "100 ahead: seen"}, Case{100, 360, 2, "40 ahead: identified"},
                          Case{100, 392, 2, "8 ahead: at once"}, Case{100, 408, 0, "behind"},
                          Case{100, 200, 0, "out of range (349 scaled)"}, Case{300, 390, 0, "beside, out of the cone"}}) {
        PlacedCharacter* character = Character(c.x, c.y);
        uint16_t speed = 0;
        EXPECT_EQ(Sees(npc, character, speed), c.level) << c.name;
        EXPECT_EQ(speed == 0, c.level == 0) << c.name;
        if (c.y == 392) EXPECT_EQ(speed, 2000);
        character->mbShown = 0;
    }
    PlacedCharacter* hidden = Character(100, 300);
    hidden->mbShown = 0;
    uint16_t speed = 0;
    EXPECT_EQ(Sees(npc, hidden, speed), 0) << "not visible";
}

TEST_F(KRElementActorNPCDetectionTest, CommandsSnipersAndTheSpeedsUpperBound) {
    Brain* npc = Guard();
    PlacedCharacter* character = Character(100, 300);
    uint16_t plain = 0;
    ASSERT_EQ(Sees(npc, character, plain), 1);
    Runs(character, 84);
    uint16_t crawling = 0;
    EXPECT_EQ(Sees(npc, character, crawling), 1);
    EXPECT_EQ(crawling, static_cast<uint16_t>(plain * 0.6f));
    // 40 scaled units: identified only within 50 while crawling, else within half the radius.
    Stand(character, 100, 400 - 40 / 1.7434468f);
    EXPECT_EQ(Sees(npc, character, crawling), 2);
    Stand(character, 100, 400 - 100 / 1.7434468f);
    EXPECT_EQ(Sees(npc, character, crawling), 1);
    character->mpRunningElement = nullptr;
    EXPECT_EQ(Sees(npc, character, crawling), 2);

    Stand(character, 100, 300);
    npc->mView.mbSnipering = 1;
    uint16_t sniped = 0;
    EXPECT_EQ(Sees(npc, character, sniped), 1);
    EXPECT_EQ(sniped, plain * 10);
    // Running (x 5) close by, seen by a sniper: 76,000 and more are held at 65,535.
    Stand(character, 100, 380);
    Runs(character, 19);
    EXPECT_NE(Sees(npc, character, sniped), 0);
    EXPECT_EQ(sniped, 65535);
}

TEST_F(KRElementActorNPCDetectionTest, InsideABuildingOnlyItsOwnPeopleAreSeen) {
    Brain* npc = Guard();
    KRSectorBuilding building;
    npc->mpBuilding = &building;
    PlacedCharacter* character = Character(100, 300);
    uint16_t speed = 0;
    EXPECT_EQ(Sees(npc, character, speed), 0);
    character->mpBuilding = &building;
    EXPECT_EQ(Sees(npc, character, speed), 0) << "a character, even in the same building";
    Brain* friendInside = Watcher(100, 450);
    friendInside->mpBuilding = &building;
    EXPECT_EQ(Sees(npc, friendInside, speed), 2);
    EXPECT_EQ(speed, 400);
    friendInside->mbUnconscious = 1;
    EXPECT_EQ(Sees(npc, friendInside, speed), 0);
    friendInside->mbUnconscious = 0;
    character->mpBuilding = nullptr;
    npc->mpBuilding = nullptr;
    friendInside->mpBuilding = nullptr;
}

TEST_F(KRElementActorNPCDetectionTest, YsoldesOtherProfileIsSeenOnlyOnceItGivesItselfAway) {
    Brain* npc = Guard();
    PlacedCharacter* ysolde = Character(100, 300, KRelementTypeYsolde);
    uint16_t speed = 0;
    ASSERT_EQ(Sees(npc, ysolde, speed), 1);
    ysolde->mpSprite->mbAltProfile = true;
    EXPECT_EQ(Sees(npc, ysolde, speed), 0);
    Runs(ysolde, 74);
    EXPECT_EQ(Sees(npc, ysolde, speed), 1) << "command 74";
    ysolde->mpRunningElement = nullptr;
    npc->muwSuspectLevels[3] = 1;
    EXPECT_EQ(Sees(npc, ysolde, speed), 1) << "in love";
    npc->muwSuspectLevels[3] = 0;
    npc->mbRecognised = 1;
    EXPECT_EQ(Sees(npc, ysolde, speed), 1) << "recognised";
    ysolde->mpSprite->mbAltProfile = false;
}

TEST_F(KRElementActorNPCDetectionTest, ACalmNPCGrowsSuspiciousThenReportsTheFastestCharacter) {
    PlacedCharacter* slow = Character(100, 260);
    PlacedCharacter* fast = Character(100, 300);
    Brain* npc = Guard();
    uint16_t fastSpeed = 0, slowSpeed = 0;
    ASSERT_EQ(Sees(npc, fast, fastSpeed), 1);
    ASSERT_EQ(Sees(npc, slow, slowSpeed), 1);
    ASSERT_GT(fastSpeed, slowSpeed);
    const uint16_t perTick = static_cast<uint16_t>(fastSpeed + slowSpeed);

    npc->muwSuspectLevels[0] = 5000;
    npc->RefreshDetection();
    EXPECT_EQ(npc->muwSuspectLevels[0], 5000 + perTick);
    EXPECT_TRUE(npc->mHanded.empty()) << "a calm NPC reports nothing before the trigger";
    npc->muwSuspectLevels[0] = 6700;
    npc->RefreshDetection();
    EXPECT_EQ(npc->muwSuspectLevels[0], std::min(8191, 6700 + 3 * perTick)) << "three times as fast above 6656";
    for (int tick = 0; tick < 20 && npc->mHanded.empty(); ++tick) npc->RefreshDetection();
    EXPECT_EQ(npc->mHanded, (std::vector<uint32_t>{0}));
    EXPECT_EQ(npc->mvectorDetection[1], 1u) << "the fastest of the triggering pass";
    EXPECT_EQ(npc->mvectorDetection[0], 0u);
    EXPECT_EQ(npc->muwSuspectLevels[0], 8191);
    EXPECT_EQ(npc->mbAlertFlash, 1);

    // Seeing nothing, the suspicion ebbs: 3 a tick above 4096, 8 up to it.
    Stand(slow, 100, 480);
    Stand(fast, 100, 490);
    for (const auto& [from, to] : {std::pair{5000, 4997}, std::pair{4096, 4088}, std::pair{8, 0}}) {
        npc->muwSuspectLevels[0] = static_cast<uint16_t>(from);
        npc->RefreshDetection();
        EXPECT_EQ(npc->muwSuspectLevels[0], to) << from;
    }
}

TEST_F(KRElementActorNPCDetectionTest, ASuspiciousNPCIdentifiesThroughLevelT) {
    Character(100, 360);
    Brain* npc = Guard();
    npc->SetAlertStatus(1, false);
    npc->muwSuspectLevels[1] = 100;
    npc->RefreshDetection();
    EXPECT_EQ(npc->mvectorDetection[0], 1u) << "an identification is reported as a sighting";
    EXPECT_EQ(npc->muwSuspectLevels[1], 100 + 800 + 2 * 50);
    for (int tick = 0; tick < 10; ++tick) npc->RefreshDetection();
    EXPECT_EQ(npc->mvectorDetection[0], 2u);
    EXPECT_EQ(npc->mHanded, (std::vector<uint32_t>{0, 1}));
}

TEST_F(KRElementActorNPCDetectionTest, ASoldierRegisteredOutOfViewIsLostOnceAtTheNextPass) {
    Brain* watcher = Guard(KRelementTypeVillain);
    watcher->mbScriptBound = 1;
    Brain* behind = Watcher(100, 480);
    Brain* ahead = Watcher(100, 300);
    KRElementActorNPC::SetSoldierSeesSoldier(watcher, behind, true);
    KRElementActorNPC::SetSoldierSeesSoldier(watcher, behind, true);
    KRElementActorNPC::SetSoldierSeesSoldier(watcher, watcher, true);
    ASSERT_EQ(watcher->mlistSeenSoldiers.Count(), 1);
    EXPECT_EQ(watcher->mlistSeenSoldiers[0].mulTick, static_cast<uint32_t>(-1000));
    mpEngine->mulTick = 77;
    watcher->RefreshDetection();
    EXPECT_EQ(watcher->mlistSeenSoldiers.Count(), 0);
    ASSERT_EQ(watcher->mlistWatchedSoldiers.Count(), 1);
    EXPECT_EQ(watcher->mlistWatchedSoldiers[0].mulTick, 77u);
    watcher->RefreshDetection();
    EXPECT_EQ(watcher->mlistWatchedSoldiers.Count(), 1) << "no second loss";

    // Armies: the watcher's army sees army 2 (the one ahead).
    watcher->muwArmy = 1;
    ahead->muwArmy = 2;
    KRElementActorNPC::SetArmySeesArmy(1, 2, true);
    ASSERT_EQ(watcher->mlistSeenSoldiers.Count(), 1);
    watcher->RefreshDetection();
    EXPECT_EQ(watcher->mlistSeenSoldiers.Count(), 1) << "in view: kept";
    KRElementActorNPC::SetSoldierSeesArmy(watcher, 2, false);
    EXPECT_EQ(watcher->mlistSeenSoldiers.Count(), 0);
}

TEST_F(KRElementActorNPCDetectionTest, WhoIsMoreAlerted) {
    Brain* a = Guard();
    Brain* b = Watcher(200, 400);
    struct Row {
        KRalert mine, theirs;
        uint16_t mineS, theirS, mineT, theirT;
        bool more;
    };
    for (const Row& r : {Row{0, 0, 10, 5, 0, 0, true}, Row{0, 0, 5, 10, 0, 0, false},
                         Row{1, 5, 0, 0, 900, 800, true}, Row{3, 4, 0, 0, 700, 800, false},
                         Row{4, 0, 0, 0, 0, 0, true}, Row{0, 1, 9000, 0, 0, 0, false},
                         Row{2, 2, 0, 0, 0, 0, true}, Row{1, 2, 0, 0, 8000, 0, false}}) {
        a->mulAlertStatus = r.mine;
        b->mulAlertStatus = r.theirs;
        a->muwSuspectLevels[0] = r.mineS;
        b->muwSuspectLevels[0] = r.theirS;
        a->muwSuspectLevels[1] = r.mineT;
        b->muwSuspectLevels[1] = r.theirT;
        EXPECT_EQ(a->IsMoreAlertedThan(b), r.more) << r.mine << " against " << r.theirs;
    }
    EXPECT_TRUE(a->IsMoreAlertedThan(nullptr));
}

TEST_F(KRElementActorNPCDetectionTest, TheSuspectLevelsByAlert) {
    Brain* npc = Guard();
    struct Row {
        KRalert alert;
        uint16_t s, t, u;
    };
    for (const Row& r : {Row{0, 8191, 0, 0}, Row{1, 8192, 8191 - 3000, 3000}, Row{2, 8192, 8192, 0},
                         Row{3, 8192, 8191, 0}, Row{4, 9000, 9000, 3000}, Row{5, 8192, 8191, 1}}) {
        npc->mulAlertStatus = r.alert;
        npc->muwSuspectLevels[0] = npc->muwSuspectLevels[1] = 9000;
        npc->muwSuspectLevels[3] = 3000;
        npc->AdjustSuspectLevels();
        EXPECT_EQ(npc->muwSuspectLevels[0], r.s) << r.alert;
        EXPECT_EQ(npc->muwSuspectLevels[1], r.t) << r.alert;
        EXPECT_EQ(npc->muwSuspectLevels[3], r.u) << r.alert;
    }
}

TEST_F(KRElementActorNPCDetectionTest, PointsAndTheWatchBeaconsTest) {
    Brain* npc = Guard();
    const QLGeoPoint3D ahead(100, 300, 0), behind(100, 470, 0), far(100, 100, 0);
    EXPECT_TRUE(npc->IsDetecting(ahead, true));
    EXPECT_FALSE(npc->IsDetecting(behind, true));
    EXPECT_FALSE(npc->IsDetecting(far, true));
    EXPECT_TRUE(npc->IsDetecting(ahead, static_cast<KRSightObstacle*>(nullptr)));
    EXPECT_FALSE(npc->IsDetecting(far, static_cast<KRSightObstacle*>(nullptr)));
    KRElementActorNPCInterface* asked = npc;
    EXPECT_TRUE(asked->IsDetecting(ahead, nullptr)) << "what the beacon asks";
    EXPECT_TRUE(npc->IsDetecting360Degrees(behind));
    npc->CloseEyes();
    EXPECT_FALSE(npc->IsDetecting(ahead, true));
    EXPECT_TRUE(npc->IsDetecting360Degrees(behind)) << "no view status in every direction";
}

// A wall that stops sight, from (x1, y1) to (x2, y2), as high as `top`.
KRSightObstacle* Wall(float x1, float y1, float x2, float y2, float top) {
    LevelWriter::SightObstacle o;
    o.vertices = {{x1, y1, 0, top}, {x2, y1, 0, top}, {x2, y2, 0, top}, {x1, y2, 0, top}};
    o.minX = x1, o.minY = y1, o.minZ = 0, o.maxX = x2, o.maxY = y2, o.maxZ = top;
    const Bytes bytes = LevelWriter::Obstacle(o);
    QLRecordReader reader(bytes.data(), bytes.size(), "test.krd", "SGHT");
    auto* obstacle = new KRSightObstacle;
    EXPECT_GT(obstacle->LoadFromFile(reader), 0);
    return obstacle;
}

TEST_F(KRElementActorNPCDetectionTest, TheScriptAsksWhetherAnNPCSeesAHuman) {
    Brain* npc = Guard();
    PlacedCharacter* character = Character(100, 300);
    PlacedCharacter* away = Character(100, 480);
    TestActor* horse = Make<TestActor>(KRelementTypeHorse);
    auto word = [](const KRElement* element) { return KRScript::ElementWord(element, "test"); };
    EXPECT_EQ(KRElementActorNPC::Sees(word(npc), word(character)), 1);
    EXPECT_EQ(KRElementActorNPC::Sees(word(npc), word(away)), 0);
    ASSERT_TRUE(mGrid.AddObstacle(Wall(50, 340, 150, 350, 200), 0, true));
    ASSERT_TRUE(mGrid.Finalize());
    EXPECT_EQ(KRElementActorNPC::Sees(word(npc), word(character)), 0) << "behind a wall";

    LogCapture log;
    EXPECT_EQ(KRElementActorNPC::Sees(0, word(character)), 0);
    EXPECT_EQ(KRElementActorNPC::Sees(word(character), word(character)), 0);
    EXPECT_EQ(KRElementActorNPC::Sees(word(npc), 0), 0);
    EXPECT_EQ(KRElementActorNPC::Sees(word(npc), word(horse)), 0);
    for (const char* message : {"Trying to test if an invalid actor element sees another actor.",
                                "Trying to test if a non-NPC element sees another actor.",
                                "Trying to test if a NPC sees an invalid actor element.",
                                "Trying to test if a NPC sees an non-human."})
        EXPECT_EQ(log.Count(message), 1u) << message;
}

TEST_F(KRElementActorNPCDetectionTest, CiviliansWhoSeeACharacterStrikeACivilianReact) {
    PlacedCharacter* striker = Character(100, 300);
    Brain* victim = Watcher(100, 280);
    Brain* witness = Guard();
    Brain* looksAway = Watcher(200, 200, 4);
    Brain* villain = Guard(KRelementTypeVillain);
    KRElementActorHuman::CheckIfViolationOfInternationalWar(striker, victim);
    EXPECT_EQ(witness->mHanded, (std::vector<uint32_t>{47}));
    EXPECT_EQ(witness->mslReactionType, 4);
    EXPECT_TRUE(looksAway->mHanded.empty()) << "the striker is behind its body";
    EXPECT_EQ(looksAway->mslReactionType, 0);
    EXPECT_TRUE(villain->mHanded.empty()) << "only civilians";
    EXPECT_EQ(victim->mslReactionType, 4);
    // An NPC striking a civilian: only the victim's own AI takes note.
    witness->mHanded.clear();
    witness->mslReactionType = 0;
    KRElementActorHuman::CheckIfViolationOfInternationalWar(villain, victim);
    EXPECT_TRUE(witness->mHanded.empty());
}

TEST_F(KRElementActorNPCDetectionTest, TheWatchBeaconGathersTheNPCsThatSeeItsSpot) {
    Brain* looking = Guard();
    Brain* away = Watcher(300, 300, 4);
    KRBeacon beacon;
    ASSERT_TRUE(beacon.Move(QLGeoVector3D(100, 300, 0), 0, nullptr));
    beacon.SetActive(true);
    QLArray<KRElement*> elements;
    elements.InsertLast(away);
    elements.InsertLast(looking);
    EXPECT_EQ(beacon.Update(0, 1.0f, QLGeoBoundingBox2D(0, 0, 640, 480), elements), looking);
    EXPECT_EQ(beacon.GetNumberOfCandidates(), 1);
}

}  // namespace
