// The NPC's detection: seeing characters (range, cone, the 15-unit rule,
// commands, the sniper, buildings, Ysolde's other profile), the calm
// NPC's suspicion and its trigger, the script's watched soldiers, the
// comparisons of alert; Ysolde's seduction, Lirae's animal, the powder
// trail, Tobin's snake and loose horses.
#include <gtest/gtest.h>

#include <memory>

#include "LevelWriter.h"
#include "LogCapture.h"
#include "NPCSightTestSupport.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/level/KRBeacon.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRPowderMark.h"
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
        if (c.y == 392) { EXPECT_EQ(speed, 2000); }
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


// --- the smaller rules of seeing a human ------------------------------------------------------

TEST_F(KRElementActorNPCDetectionTest, LyingStillCrawlingUpAndTheComradesStateSlowTheSighting) {
    Brain* npc = Guard();
    PlacedCharacter* character = Character(100, 300);
    uint16_t plain = 0;
    ASSERT_EQ(Sees(npc, character, plain), 1);
    // Lying still (the idle of command 9) against lying down (running 9).
    character->meIdleAnimation = 9;
    uint16_t speed = 0;
    EXPECT_EQ(Sees(npc, character, speed), 1);
    EXPECT_EQ(speed, static_cast<uint16_t>(plain * 0.25f)) << "lying still";
    Runs(character, 9);
    EXPECT_EQ(Sees(npc, character, speed), 1);
    EXPECT_EQ(speed, static_cast<uint16_t>(plain * 0.4f)) << "lying down";
    character->mpRunningElement = nullptr;
    character->meIdleAnimation = 0;

    // A comrade in state 5 is hardly noticed when the pass looks for lying comrades.
    Brain* comrade = Watcher(100, 300);
    uint32_t unused = 0;
    uint16_t looked = 0, lying = 0;
    ASSERT_EQ(npc->IsDetecting(comrade, looked, unused, 0), 1);
    comrade->meActionState = 5;
    EXPECT_EQ(npc->IsDetecting(comrade, lying, unused, 1), 1);
    EXPECT_EQ(lying, static_cast<uint16_t>(looked * 0.1f));
    EXPECT_EQ(npc->IsDetecting(comrade, speed, unused, 0), 1);
    EXPECT_EQ(speed, looked) << "only for lying comrades";
    comrade->mbShown = 0;

    // Getting up in sub-state 1 goes unseen by the pass: a calm guard's
    // suspicion does not grow.
    Runs(character, 85);
    character->meActionState = 1;
    npc->RefreshDetection();
    EXPECT_EQ(npc->muwSuspectLevels[0], 0);
    character->meActionState = 0;
    npc->RefreshDetection();
    EXPECT_GT(npc->muwSuspectLevels[0], 0);
}

// Dynamite flying is noticed three times as fast as lying dynamite is
// ten times slower: the object keeps where its last tick found it.
TEST_F(KRElementActorNPCDetectionTest, FlyingDynamiteIsNoticedFasterThanLyingDynamite) {
    Brain* npc = Guard();
    LogCapture log;  // the stick has no rows to play
    auto* stick = new KRElementObject;
    mpEngine->marrayElements.InsertLast(stick);
    stick->SetObjectType(6);
    Stand(stick, 100, 300);
    stick->Hourglass();
    uint16_t still = 0, flying = 0;
    uint32_t unused = 0;
    ASSERT_EQ(npc->IsDetecting(stick, still, unused), 1);
    Stand(stick, 100, 302);
    ASSERT_EQ(npc->IsDetecting(stick, flying, unused), 1);
    EXPECT_GT(flying, 25 * still) << "x 3 against x 0.1";
    stick->Hourglass();
    uint16_t landed = 0;
    npc->IsDetecting(stick, landed, unused);
    EXPECT_LT(landed, flying / 25);
}

// The characters' seen parts follow the cone the player watches through
// the beacon as well as the one the script shows.
TEST_F(KRElementActorNPCDetectionTest, TheWatchedConeMarksTheCharactersSeenParts) {
    Brain* npc = Guard();
    PlacedCharacter* character = Character(100, 300);
    uint16_t speed = 0;
    Sees(npc, character, speed);
    EXPECT_EQ(character->mbSeenEyes, 0) << "nobody watches this cone";
    // The beacon planted in his sight: the frame's beacon step makes him
    // the watched one.
    mpEngine->mBeacon.Move(QLGeoVector3D(120, 320, 0), 0, nullptr);
    KRrawInput input;
    mpEngine->PerformRefreshAllElements(0, input);
    ASSERT_EQ(mpEngine->mpWatchCandidate, npc);
    Sees(npc, character, speed);
    mpEngine->mBeacon.SetActive(false);
    mpEngine->mpWatchCandidate = nullptr;
    EXPECT_EQ(character->mbSeenBelt + character->mbSeenEyes + character->mbSeenFeet, 3);
}

// --- Ysolde's seduction ------------------------------------------------------------------------

// A guard who can fall in love, as the villains on duty can.
class Lover : public Listener {
public:
    bool CanFallInLove() override { return true; }
};

// Seducing, Ysolde wins a suspicious guard who can love in a few passes;
// seen otherwise, or by one who cannot love, she leaves him suspicious.
TEST_F(KRElementActorNPCDetectionTest, YsoldeSeducingWinsAGuardWhoCanLove) {
    struct Case {
        const char* name;
        bool lover;
        bool seducing;
        KRalert after;
    };
    for (const Case& c : {Case{"seducing a lover", true, true, 5}, Case{"only seen", true, false, 1},
                          Case{"one who cannot love", false, true, 1}}) {
        PlacedCharacter* ysolde = Character(100, 300, KRelementTypeYsolde);
        if (c.seducing) ysolde->SetStates(0, 7);
        Listener* npc = c.lover ? Watcher<Lover>(100, 400) : Watcher<Listener>(100, 400);
        npc->SetAlertStatus(1, false);
        for (int pass = 0; pass < 6; ++pass) npc->RefreshDetection();
        EXPECT_EQ(npc->mulAlertStatus, c.after) << c.name;
        const std::vector<KRStimulus> love = npc->Of(35);
        EXPECT_EQ(love.size(), c.after == 5 ? 1u : 0u) << c.name;
        if (!love.empty()) { EXPECT_EQ(love[0].mpElement, ysolde); }
        ysolde->mbShown = 0;
        npc->SetAlertStatus(0, false);
        mpEngine->mlistPC.Destroy();
    }
}

// In love, the spell wears off by where the guard stands before her
// seducing (before her little, behind her more), faster among a gathering;
// a quick disenchantment is multiplied by the gathering only while she
// seduces. Not seducing, it wears off fast while she runs off and a little
// faster while she walks away from him.
TEST_F(KRElementActorNPCDetectionTest, TheSpellWearsOffByWhereTheGuardStandsAndTheGathering) {
    struct Case {
        const char* name;
        bool seducing;
        uint16_t herDirection;
        int gathering;
        bool quick;
        uint16_t wear;
        uint32_t gait = KROrder::kNoOrder;  // the order of her move
    };
    for (const Case& c : {Case{"facing him", true, 8, 1, false, 2}, Case{"her back to him", true, 0, 1, false, 5},
                          Case{"three gathered", true, 8, 3, false, 24},
                          Case{"quick, seducing, three gathered", true, 8, 3, true, 768},
                          Case{"quick, only loved, three gathered", false, 8, 3, true, 256},
                          Case{"only loved, standing", false, 0, 1, false, 8},
                          Case{"running", false, 8, 1, false, 112, 5},
                          Case{"walking away from him", false, 0, 1, false, 21, 3},
                          Case{"walking towards him", false, 8, 1, false, 8, 3}}) {
        PlacedCharacter* ysolde = Character(100, 300, KRelementTypeYsolde);
        ysolde->mpSprite->muwDirection = c.herDirection;
        if (c.seducing) ysolde->SetStates(0, 7);
        KROrder move;
        if (c.gait != KROrder::kNoOrder) {
            Runs(ysolde, KRcommandMovePathIn);
            move.meKind = c.gait;
            ysolde->mpCurrentOrder = &move;
        }
        Lover* npc = Watcher<Lover>(100, 400);
        // The gathering counts the guard himself.
        npc->mlistUs.InsertLast(npc);
        for (int i = 1; i < c.gathering; ++i) npc->mlistUs.InsertLast(Watcher(300, 100));
        npc->SetAlertStatus(5, false);
        npc->mbQuickDisenchant = c.quick ? 1 : 0;
        npc->RefreshDetection();
        EXPECT_EQ(npc->mulAlertStatus, 5u) << c.name;
        EXPECT_EQ(npc->muwSuspectLevels[1], c.wear) << c.name;
        EXPECT_EQ(npc->muwSuspectLevels[3], 8192 - c.wear) << c.name;
        ysolde->mpCurrentOrder = nullptr;
        ysolde->mpRunningElement = nullptr;
        ysolde->mbShown = 0;
        npc->mbShown = 0;
        mpEngine->mlistPC.Destroy();
    }
}

// --- the squad's animal, the trail, the snake and loose horses -------------------------------

// Lirae's animal: a calm guard grows suspicious of it and notices it at
// the trigger; a suspicious one notices it at once, again when it starts
// stealing, and misses it when it goes out of sight.
TEST_F(KRElementActorNPCDetectionTest, LiraesAnimalIsNoticedWatchedStealingAndMissed) {
    auto* monkey = Make<Placed<KRElementActorAnimal>>(KRelementTypeAnimal);
    Stand(monkey, 100, 300);
    Brain* calm = Guard(KRelementTypeVillain);
    Brain* npc = Guard(KRelementTypeVillain);
    // Found at the level's start, after the NPCs were made.
    KRArtificialIntelligence::mpTheMonkey = monkey;
    for (int pass = 0; pass < 40 && calm->mHanded.empty(); ++pass) calm->RefreshDetection();
    EXPECT_EQ(calm->mHanded, (std::vector<uint32_t>{13})) << "at the trigger";
    EXPECT_EQ(calm->muwSuspectLevels[0], 8191);

    npc->SetAlertStatus(1, false);
    npc->RefreshDetection();
    npc->RefreshDetection();
    EXPECT_EQ(npc->mHanded, (std::vector<uint32_t>{13})) << "once while it only stands there";
    Runs(monkey, 74);
    npc->RefreshDetection();
    npc->RefreshDetection();
    EXPECT_EQ(npc->mHanded, (std::vector<uint32_t>{13, 13})) << "again as it starts stealing";
    Stand(monkey, 100, 480);
    npc->RefreshDetection();
    npc->RefreshDetection();
    EXPECT_EQ(npc->mHanded, (std::vector<uint32_t>{13, 13, 25})) << "missed once out of sight";
    monkey->mpRunningElement = nullptr;
    KRArtificialIntelligence::mpTheMonkey = nullptr;
}

// The powder trail: its end is reported once with the keg it leads to;
// lit, its flame is reported once more; a calm guard grows suspicious of
// the flame and reports it at the trigger.
TEST_F(KRElementActorNPCDetectionTest, ThePowderTrailAndItsFlameAreReportedOnce) {
    KRPowderMark* before = KRPowderMark::mpPowderMark;
    auto trail = std::make_unique<KRPowderMark>();
    auto* keg = Make<Placed<KRElementObject>>(KRelementTypeObject);
    Stand(keg, 100, 250);
    keg->mbInPlay = 1;
    trail->SetSourceObject(keg);
    for (float y : {330.0f, 320.0f, 310.0f}) trail->AddPowderMark(QLGeoPoint3D(100, y, 0), nullptr, 0, true);
    Listener* npc = Watcher<Listener>(100, 400);
    npc->SetAlertStatus(1, false);
    npc->RefreshDetection();
    npc->RefreshDetection();
    ASSERT_EQ(npc->Of(11).size(), 1u) << "the trail's end";
    EXPECT_EQ(npc->Of(11)[0].mpElement, keg);
    trail->Start(0);
    npc->RefreshDetection();
    npc->RefreshDetection();
    EXPECT_EQ(npc->Of(31).size(), 1u) << "the flame";
    EXPECT_EQ(npc->Of(11).size(), 1u);

    Brain* calm = Guard();
    for (int pass = 0; pass < 60 && calm->mHanded.empty(); ++pass) calm->RefreshDetection();
    EXPECT_EQ(calm->mHanded, (std::vector<uint32_t>{31}));
    trail.reset();
    KRPowderMark::mpPowderMark = before;
}

// Tobin's snake, to a suspicious guard: rattling, it is the strongest
// sight and wears a love off; lying still it adds to the identification
// of a man seen beside it; dead it is nothing.
TEST_F(KRElementActorNPCDetectionTest, TheSnakeRattlingOrStillWeighsOnASuspiciousGuard) {
    auto* snake = Make<Placed<KRElementObject>>(KRelementTypeObject);
    Stand(snake, 120, 300);
    struct Case {
        uint32_t animation;
        uint16_t u;
    };
    for (const Case& c : {Case{125, 1000 - 256}, Case{126, 1000 - 256}, Case{33, 1000 - 20}}) {
        Lover* npc = Watcher<Lover>(100, 400);
        KRArtificialIntelligence::mpTheSnake = snake;
        npc->SetAlertStatus(1, false);
        npc->muwSuspectLevels[3] = 1000;
        snake->SetObjectAnimation(c.animation);
        npc->RefreshDetection();
        EXPECT_EQ(npc->muwSuspectLevels[3], c.u) << c.animation;
        npc->mbShown = 0;
    }
    PlacedCharacter* character = Character(100, 360);
    for (bool still : {false, true}) {
        snake->SetObjectAnimation(still ? 7 : 33);
        Brain* npc = Guard();
        KRArtificialIntelligence::mpTheSnake = snake;
        npc->SetAlertStatus(1, false);
        npc->RefreshDetection();
        EXPECT_EQ(npc->muwSuspectLevels[1], 900 + (still ? 120 : 0)) << (still ? "still" : "dead");
        npc->mbShown = 0;
    }
    character->mbShown = 0;
    KRArtificialIntelligence::mpTheSnake = nullptr;
}

// A horse strolling loose comes to a guard's notice each time it comes
// into his sight; civilians and guards held by the script pay it no heed.
TEST_F(KRElementActorNPCDetectionTest, ALooseHorseIsNoticedAsItComesIntoAGuardsSight) {
    auto* horse = Make<Placed<KRElementActorHorse>>(KRelementTypeHorse);
    auto* tied = Make<Placed<KRElementActorHorse>>(KRelementTypeHorse);
    Stand(horse, 100, 300);
    Stand(tied, 80, 300);
    horse->mbStrolling = 1;
    Listener* guard = Watcher<Listener>(100, 400);
    guard->mulType = KRelementTypeVillain;
    Brain* civilian = Guard();
    Brain* held = Guard(KRelementTypeVillain);
    held->ScriptLockAI(false);
    for (int pass = 0; pass < 3; ++pass)
        for (Brain* npc : {static_cast<Brain*>(guard), civilian, held}) npc->RefreshDetection();
    ASSERT_EQ(guard->Of(29).size(), 1u);
    EXPECT_EQ(guard->Of(29)[0].mpElement, horse);
    EXPECT_TRUE(civilian->mHanded.empty());
    EXPECT_TRUE(held->mHanded.empty());
    Stand(horse, 100, 480);
    guard->RefreshDetection();
    Stand(horse, 100, 300);
    guard->RefreshDetection();
    EXPECT_EQ(guard->Of(29).size(), 2u) << "back in sight";
}
}  // namespace
