// The villain's fight planner: the regroup without enemies, the enemies'
// review, the confidence, courage and surrender, the menace, the
// surround's conditions and the reload without cartridges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "VillainDutyTestSupport.h"
#include "game/objects/KRFirearm.h"
#include "game/spatial/KRSectorSurround.h"
#include "spatial/GridTestSupport.h"

namespace {

using AI = KRArtificialIntelligence;
using Brain = KRArtificialMalignity;

class KRArtificialMalignityDecisionsTest : public VillainDutyTest {
protected:
    void SetUp() override {
        VillainDutyTest::SetUp();
        mRadius = AI::muwStandardViewPolygonRadius;
        AI::muwStandardViewPolygonRadius = 400;
    }
    void TearDown() override {
        Brain::marraySectorsSurround.Destroy();
        AI::muwStandardViewPolygonRadius = mRadius;
        VillainDutyTest::TearDown();
    }
    // A villain watching its target in the fight, at full health, with a full gun.
    TestVillain* Fighter(float x, float y) {
        TestVillain* v = Guard(x, y);
        v->mulAIState = 10;
        v->mulSubstate = 168;
        v->mswLifePoints = 100;
        v->mubEnergy = 100;
        v->mubCourage = 50;
        v->mubIQ = 50;
        v->mubCartridgesLeft = 6;
        v->mView.muwMaxRadius = 1000;
        return v;
    }
    // A character the watching villain makes out: his watch takes him on his list.
    PlacedCharacter* Enemy(TestVillain* v, float x, float y) {
        PlacedCharacter* enemy = Character(x, y);
        enemy->mswLifePoints = 100;
        MakesOut(v, enemy);
        return enemy;
    }
    // The watch ends: the villain decides.
    static void Decides(TestVillain* v) {
        ASSERT_EQ(v->mulSubstate, 168u);
        Expire(v);
    }
    // Back behind his cover, the villain decides when the move is done.
    static void DecidesInCover(TestVillain* v) {
        v->SetState(10, 164);
        Think(v, Brain::kActionDone);
    }
    // A surround sector over the rectangle with way points at these x (y 300), flagged or not.
    KRSectorSurround* Sector(float x1, float y1, float x2, float y2, std::initializer_list<std::pair<float, uint8_t>> ways) {
        auto* sector = GridTest::Rect<KRSectorSurround>(KRsectorTypeSurroundArea, x1, y1, x2, y2);
        for (const auto& [x, flag] : ways) {
            sector->marrayPositions.InsertLast(Where(x, 300));
            sector->marrayFlags.InsertLast(flag);
            sector->marrayDistances.InsertLast(0);
        }
        Brain::marraySectorsSurround.InsertLast(sector);
        return sector;
    }
    // Takes the villains of an earlier case out of the fight.
    void Retire() {
        for (KRElementActorNPC* npc : mpEngine->mlistNPC) npc->mulAIState = 0;
    }
    uint16_t mRadius = 0;
};

TEST_F(KRArtificialMalignityDecisionsTest, WithoutEnemiesTheVillainWaitsOrTakesOverAComradesCharacter) {
    TestVillain* v = Fighter(100, 100);
    Decides(v);
    EXPECT_EQ(v->mulAIState, 10u);
    EXPECT_EQ(v->mulSubstate, 172u) << "in the open";

    DecidesInCover(v);
    EXPECT_EQ(v->mulSubstate, 166u) << "in cover";
    // He leaves his cover first: with no combat point held, he stands up (150).
    bool stood = false;
    ASSERT_NE(KRSequenceManager::mpInstance, nullptr);
    for (KRSequence* sequence : KRSequenceManager::mpInstance->mlstSequences)
        for (KRSequenceElement* element : sequence->mlstElements)
            stood = stood || (element->mpSubject == v && element->meCommand == 150);
    EXPECT_TRUE(stood) << "uncovered";
    EXPECT_EQ(v->mlistUs.Count(), 1);
    EXPECT_EQ(v->mlistUs[0], v);

    // A comrade on his watch makes Pellam out and starts shooting at him.
    PlacedCharacter* pellam = Character(300, 100);
    TestVillain* comrade = Guard(150, 100);
    comrade->mulAwareness = 4;
    MakesOut(comrade, pellam);
    ASSERT_EQ(comrade->mulSubstate, 151u);
    ASSERT_EQ(comrade->mpCounterpart, pellam);
    v->SetState(10, 168);
    Decides(v);
    EXPECT_EQ(v->mulAIState, 3u);
    EXPECT_EQ(v->mulSubstate, 14u);
    ASSERT_EQ(v->mlistThem.Count(), 1);
    EXPECT_EQ(v->mlistThem[0], pellam);
    EXPECT_EQ(v->mposInterest.mfX, 300.0f);
    EXPECT_EQ(v->mlistUs.Count(), 2);
}

// In a crowd of 200 the villain's side holds exactly the comrades able to
// fight in his box, found out of the whole level in its order, whatever
// cells the box spans; one placed into the box within the tick joins.
TEST_F(KRArtificialMalignityDecisionsTest, InACrowdTheSideIsTheFightersInTheBoxOutOfTheWholeLevel) {
    mpEngine->mvMapSize = QLGeoVector2D(3000, 3000);
    std::vector<TestVillain*> crowd;
    for (int i = 0; i < 200; ++i) {
        TestVillain* comrade = Fighter(static_cast<float>(40 + (i % 20) * 113), static_cast<float>(40 + (i / 20) * 97));
        if (i % 7 == 0) comrade->mulAIState = 0;
        crowd.push_back(comrade);
    }
    TestVillain* v = crowd[109];
    Enemy(v, 1200, 700);
    const auto decide = [&](const char* when) {
        const float w = AI::muwStandardViewPolygonRadius, h = w * 0.57357645f;
        std::vector<KRElementActorNPC*> side{v};
        for (KRElementActorNPC* other : mpEngine->mlistNPC) {
            const QLGeoPoint2D a = other->GetMapPoint(), b = v->GetMapPoint();
            if (other != v && std::fabs(a.x - b.x) <= w && std::fabs(a.y - b.y) <= h && other->IsAbleToFight())
                side.push_back(other);
        }
        v->mulAIState = 10;
        v->mulSubstate = 168;
        v->BattleDecisions();
        std::vector<KRElementActorNPC*> us;
        for (KRElementActorNPC* npc : v->mlistUs) us.push_back(npc);
        EXPECT_EQ(us, side) << when;
        return side.size();
    };
    EXPECT_GT(decide("the crowd"), 20u) << "a box over several cells";
    TestVillain* farthest = crowd[199];
    farthest->mpSprite->SetPositionMap(QLGeoPoint2D(v->GetMapPoint().x - 30, v->GetMapPoint().y + 20));
    farthest->mpSprite->ComputePositionAll();
    decide("one placed into the box");
    EXPECT_GE(v->mlistUs.Find(farthest), 0);
}

TEST_F(KRArtificialMalignityDecisionsTest, PrisonersAndTheKilledEmptyTheListAndTheVillainReturnsToDutyWithOneAsTarget) {
    struct Case {
        std::string kinds;  // p a prisoner, k a killed enemy, in list order
        int target;         // the index of the one kept as target
    };
    for (const Case& c : {Case{"kpp", 2}, Case{"kk", 0}, Case{"pk", 0}, Case{"kp", 1}}) {
        Retire();
        TestVillain* v = Fighter(100, 100);
        std::vector<PlacedCharacter*> enemies;
        for (char kind : c.kinds) {
            PlacedCharacter* enemy = Enemy(v, 300, 100 + 20.0f * static_cast<float>(enemies.size()));
            if (kind == 'p') enemy->mbMenaceObeyed = 1;
            else enemy->mpSprite->mulPosture = 14;
            enemies.push_back(enemy);
        }
        Decides(v);
        EXPECT_TRUE(v->mlistThem.IsEmpty()) << c.kinds;
        EXPECT_NE(v->mulAIState, 10u) << c.kinds << ": back to duty";
        EXPECT_EQ(v->mpCounterpart, enemies[static_cast<size_t>(c.target)]) << c.kinds;
    }
}

TEST_F(KRArtificialMalignityDecisionsTest, EnemiesWithHandsUpAreMenacedWithoutWeighing) {
    TestVillain* v = Fighter(100, 100);
    v->muwConfidence = 77;
    for (float y : {100.0f, 140.0f}) Enemy(v, 160, y)->mpSprite->mulAnimation = 211;
    ASSERT_EQ(v->mlistThem.Count(), 2);
    v->mlistThem[0]->mpSprite->mulAnimation = 32;
    Decides(v);
    EXPECT_EQ(v->mulAIState, 5u);
    EXPECT_EQ(v->mbMenacerLeader, 1);
    EXPECT_EQ(v->muwConfidence, 77) << "nothing weighed";
    EXPECT_EQ(v->mlistThem.Count(), 2) << "hands up stay on the list";
}

TEST_F(KRArtificialMalignityDecisionsTest, TheMenaceSharesTheEnemiesOutOrIsGivenUpWhenNoneIsSeen) {
    TestVillain* v = Fighter(100, 100);
    TestVillain* comrade = Fighter(300, 100);
    comrade->mulAIState = 2;
    comrade->mulSubstate = 128;
    PlacedCharacter* mine = Enemy(v, 120, 100);
    PlacedCharacter* theirs = Enemy(v, 290, 100);
    for (PlacedCharacter* enemy : {mine, theirs}) enemy->mpSprite->mulAnimation = 211;
    Decides(v);
    EXPECT_EQ(v->mulAIState, 5u);
    EXPECT_EQ(v->mulSubstate, 194u) << "its enemy within 100";
    EXPECT_EQ(Timer(v), 100u);
    EXPECT_EQ(mine->mpMenacer, v);
    EXPECT_EQ(v->mpMenacerLeader, v);
    EXPECT_EQ(std::count(comrade->mThought.begin(), comrade->mThought.end(), Brain::kMenaceOrder), 1);
    EXPECT_EQ(comrade->mpMenacerLeader, v);
    EXPECT_EQ(comrade->mbMenacerLeader, 0);

    // Nobody sees the enemy: the busy comrades are told, the villain fights.
    Retire();
    TestVillain* blind = Fighter(100, 300);
    blind->mView.muwMaxRadius = 0;
    TestVillain* busy = Fighter(150, 300);
    busy->mulAIState = 5;
    busy->mulSubstate = 194;
    busy->mView.muwMaxRadius = 0;
    Enemy(blind, 400, 300)->mpSprite->mulAnimation = 32;
    Decides(blind);
    EXPECT_EQ(std::count(busy->mThought.begin(), busy->mThought.end(), Brain::kMenaceCancelled), 1);
}

// An enemy a comrade is firing at is under attack: the fight is disturbed
// and the villain, at his watch's end, shoots rather than menace him. One
// nobody attacks he holds at gunpoint with his comrade.
TEST_F(KRArtificialMalignityDecisionsTest, AnEnemyUnderAComradesFireIsShotNotMenaced) {
    KRFirearm colt;
    colt.muwMagazineSize = 6;
    for (bool underFire : {false, true}) {
        TestVillain* v = Fighter(100, 100);
        v->mbMenaceAllowed = 1;
        PlacedCharacter* enemy = Enemy(v, 160, 100);
        enemy->mpSprite->mulAnimation = 0;  // standing still
        // The comrade makes the enemy out and starts his shooting. Once he
        // has reloaded he fires on (152); at the start's timer he looks
        // over the fight instead (167).
        TestVillain* comrade = Fighter(100, 160);
        comrade->mpFirearm = &colt;
        comrade->SetState(2, 128);
        comrade->mulAwareness = 4;
        MakesOut(comrade, enemy);
        ASSERT_EQ(comrade->mulSubstate, 151u);
        if (underFire) {
            comrade->SetState(10, 155);
            Think(comrade, Brain::kActionDone);
        } else {
            Expire(comrade);
        }
        ASSERT_EQ(comrade->mulSubstate, underFire ? 152u : 167u);
        ASSERT_EQ(comrade->mpCounterpart, enemy);
        Decides(v);
        EXPECT_EQ(v->mbMenaceDisturbed, underFire ? 1 : 0) << underFire;
        EXPECT_EQ(v->mulAIState, underFire ? 10u : 5u) << underFire;
        EXPECT_EQ(enemy->mpMenacer, underFire ? nullptr : v) << underFire;
        Retire();
        mpEngine->mlistPC.Destroy();
    }
}

TEST_F(KRArtificialMalignityDecisionsTest, ACowardAloneNeverFightsAndAVillainInSurrenderNeedsMoreConfidence) {
    for (uint8_t courage : {5, 6}) {
        Retire();
        TestVillain* v = Fighter(100, 100);
        v->mubCourage = courage;
        Enemy(v, 400, 100);
        Decides(v);
        EXPECT_EQ(v->mulAIState == 10, courage > 5) << int(courage);
        EXPECT_EQ(v->muwConfidence, 100) << "two strong sides: the highest confidence";
    }
    // In surrender, only a confidence above the stored one fights again.
    for (int16_t stored : {100, 99}) {
        Retire();
        TestVillain* v = Fighter(100, 100);
        v->SetState(9, 217);
        v->muwConfidence = stored;
        Enemy(v, 400, 100);
        Expire(v);
        EXPECT_EQ(v->mulAIState == 10, stored < 100) << stored;
    }
}

TEST_F(KRArtificialMalignityDecisionsTest, TheConfidenceRisesWithTheRatioAndTheCover) {
    struct Case {
        uint16_t ratio;
        bool cover;
        int16_t confidence;
    };
    const std::vector<Case> cases = {{0, false, 0},     {33, false, 0},    {34, false, 0},     {35, false, 1},
                                     {99, false, 49},   {99, true, 49},    {100, false, 50},   {100, true, 80},
                                     {140, false, 60},  {140, true, 90},   {160, true, 95},    {200, true, 100},
                                     {300, false, 100}, {5000, false, 100}, {65535, true, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(Brain::ConfidenceOf(c.ratio, c.cover), c.confidence) << c.ratio << (c.cover ? " in cover" : "");

    // Whole calls: our life against theirs (a Gatling adds 300), a wounded
    // villain's confidence scaled by its life over its energy.
    struct Fight {
        int16_t life;
        bool gatling;
        bool cover;
        int16_t confidence;
    };
    KRElementObject* gun = reinterpret_cast<KRElementObject*>(&mSector);  // only compared with none
    for (const Fight& f : {Fight{100, false, false, 100}, Fight{100, true, false, 0}, Fight{3, false, false, 1},
                           Fight{3, false, true, 2}, Fight{255, true, false, 38}}) {
        Retire();
        TestVillain* v = Fighter(100, 100);
        v->mswLifePoints = f.life;
        PlacedCharacter* enemy = Enemy(v, 400, 100);
        if (f.gatling) enemy->mpGattling = gun;
        if (f.cover) DecidesInCover(v);
        else Decides(v);
        EXPECT_EQ(v->muwConfidence, f.confidence)
            << "life " << f.life << (f.gatling ? " against a Gatling" : "") << (f.cover ? " in cover" : "");
        enemy->mpGattling = nullptr;
    }
}

TEST_F(KRArtificialMalignityDecisionsTest, TheSurroundNeedsTwoComradesNearerTheTargetAndIsWeighedOncePerFight) {
    struct Case {
        std::vector<float> comrades;  // x of each comrade, y 300; the villain at (100, 300), the target at (400, 300)
        bool surround;
    };
    const std::vector<Case> cases = {{{200, 240}, true},  {{200}, false},      {{200, 250}, false},
                                     {{100, 200}, false}, {{90, 200, 240}, true}};
    for (const Case& c : cases) {
        Retire();
        Brain::marraySectorsSurround.Destroy();
        Sector(300, 200, 500, 400, {{320, 1}, {480, 1}});
        TestVillain* v = Fighter(100, 300);
        v->mubIQ = 100;
        Enemy(v, 400, 300);
        for (float x : c.comrades) Fighter(x, 300)->mulAIState = 2;
        Decides(v);
        const std::string at = "comrades " + std::to_string(c.comrades.size());
        EXPECT_EQ(v->mbSurroundOrdered, c.surround ? 1 : 0) << at;
        // Shooting at an enemy he does not see takes an overview first.
        if (c.surround) {
            EXPECT_EQ(v->mulSubstate, 187u) << at;
        } else {
            EXPECT_TRUE(v->mulSubstate == 152u || v->mulSubstate == 167u) << at << ": " << v->mulSubstate;
        }
        if (!c.surround) continue;
        EXPECT_EQ(v->mposInterest.mfX, 400.0f);
        v->SetState(10, 168);
        Decides(v);
        EXPECT_TRUE(v->mulSubstate == 152u || v->mulSubstate == 167u) << "ordered once: now it shoots";
    }
    // A sector without a flagged way point (or without way points) gives no surround.
    for (bool ways : {false, true}) {
        Retire();
        Brain::marraySectorsSurround.Destroy();
        if (ways) Sector(300, 200, 500, 400, {{320, 0}, {480, 0}});
        else Sector(300, 200, 500, 400, {});
        TestVillain* v = Fighter(100, 300);
        v->mubIQ = 100;
        Enemy(v, 400, 300);
        for (float x : {200.0f, 240.0f}) Fighter(x, 300)->mulAIState = 2;
        Decides(v);
        EXPECT_EQ(v->mulAIState, 10u);
        EXPECT_TRUE(v->mulSubstate == 152u || v->mulSubstate == 167u) << (ways ? "no flagged way point" : "no way point");
    }
}

TEST_F(KRArtificialMalignityDecisionsTest, WithoutCartridgesTheVillainReloadsInCoverOrInTheOpen) {
    // In the open his watch ends; in cover, his shot from it is done.
    for (KRsubstate from : {168u, 163u}) {
        Retire();
        TestVillain* v = Fighter(100, 100);
        v->mubCartridgesLeft = 0;
        Enemy(v, 400, 100);
        if (from == 163) {
            v->SetState(10, 163);
            Think(v, Brain::kActionDone);
        } else {
            Decides(v);
        }
        EXPECT_EQ(v->mulAIState, 10u);
        EXPECT_EQ(v->mulSubstate, from == 163 ? 165u : 155u);
        const std::vector<uint32_t> commands = CommandsOf(v);
        EXPECT_NE(std::find(commands.begin(), commands.end(), 68u), commands.end()) << "reload";
    }
}

TEST_F(KRArtificialMalignityDecisionsTest, AHeldUpVillainRaisesItsHandsAndACowardFacedByANearEnemySurrenders) {
    TestVillain* v = Fighter(100, 100);
    v->mbHandsUp = 1;
    Enemy(v, 400, 100);
    Decides(v);
    EXPECT_EQ(v->mulAIState, 9u);
    EXPECT_EQ(v->mulSubstate, 216u);
    EXPECT_EQ(Timer(v), 200u);

    // A coward alone before an enemy 50 away: facing him, it surrenders; turned away, it runs.
    for (bool facing : {true, false}) {
        Retire();
        TestVillain* coward = Fighter(100, 300);
        coward->mubCourage = 5;
        PlacedCharacter* enemy = Enemy(coward, 150, 300);
        enemy->mpSprite->muwDirection = QLGeoVector2D(facing ? -1.0f : 1.0f, 0.0f).GetSector0to15(1.0f);
        Decides(coward);
        EXPECT_EQ(coward->mulAIState == 9, facing);
        const std::vector<uint32_t> commands = CommandsOf(coward);
        EXPECT_EQ(std::find(commands.begin(), commands.end(), 56u) != commands.end(), facing) << "hands up";
        if (facing) { EXPECT_EQ(coward->mulCurrentRemark, KRremarkDontShoot); }
    }
}

}  // namespace
