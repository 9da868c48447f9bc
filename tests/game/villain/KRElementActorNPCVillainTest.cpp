// The villain NPC's own commands: which orders they translate into, their
// transition flags, and the read-outs of its personality; what its shot
// tells it, and whom its strays strike.
#include <gtest/gtest.h>

#include "VillainDutyTestSupport.h"
#include "game/level/KREngine.h"
#include "game/objects/KRFirearm.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/spatial/KRSectorBuilding.h"

namespace {

class KRElementActorNPCVillainTest : public VillainDutyTest {};

TEST_F(KRElementActorNPCVillainTest, TheVillainsCommandsTranslateIntoTheirOrders) {
    TestVillain* v = At(100, 100);
    TestVillain* target = At(150, 100);
    struct Case {
        uint32_t command;
        uint32_t order;
        bool targeted;
    };
    for (const Case& c : {Case{149, 6, false}, Case{150, 10, false}, Case{151, 106, false}, Case{152, 107, false},
                          Case{155, 104, false}, Case{161, 67, false}, Case{163, 206, true}}) {
        KRSequenceElement* element = Command(v, c.command);
        element->mpTarget = target;
        v->Translate(element, static_cast<KRcommand>(175));
        ASSERT_EQ(element->mlstOrders.Count(), 1) << c.command;
        KROrder* order = *element->mlstOrders.begin();
        EXPECT_EQ(order->meKind, c.order) << c.command;
        EXPECT_EQ(order->mpTarget, c.targeted ? target : nullptr) << c.command;
        delete element;
    }
    // An aimed shot fires at the target, or at the element's point.
    KRSequenceElement* shot = Command(v, 50);
    shot->muwParameter1 = 10;
    shot->mPoint = QLGeoPoint2D(130, 90);
    v->Translate(shot, static_cast<KRcommand>(175));
    ASSERT_EQ(shot->mlstOrders.Count(), 1);
    EXPECT_EQ((*shot->mlstOrders.begin())->meKind, 8u);
    EXPECT_EQ((*shot->mlstOrders.begin())->mPoint.x, 130.0f);
    delete shot;
    // Command 164 is no order: the brain thinks of its action as done.
    KRSequenceElement* think = Command(v, 164);
    v->Translate(think, static_cast<KRcommand>(175));
    EXPECT_EQ(think->mlstOrders.Count(), 0);
    EXPECT_EQ(v->mThought, std::vector<uint32_t>{6});
    delete think;
}

TEST_F(KRElementActorNPCVillainTest, TheVillainsCommandsSetTheirTransitionFlags) {
    TestVillain* v = At(100, 100);
    struct Case {
        uint32_t command;
        uint16_t first, second, third;
    };
    for (const Case& c : {Case{149, 0x2001, 0x4001, 7}, Case{160, 0x2001, 0x4001, 7}, Case{163, 0x2001, 0x4001, 7},
                          Case{150, 5, 6, 7}, Case{164, 5, 6, 7}, Case{50, 0x2001, 0x4069, 0x8080}}) {
        KRSequenceElement* element = Command(v, c.command);
        uint16_t first = 5, second = 6, third = 7;
        v->GetTransitionFlags(element, first, second, third);
        EXPECT_EQ(first, c.first) << c.command;
        EXPECT_EQ(second, c.second) << c.command;
        EXPECT_EQ(third, c.third) << c.command;
        delete element;
    }
}

TEST_F(KRElementActorNPCVillainTest, TheViewConeReadsTirednessDrinkAndStress) {
    TestVillain* v = At(100, 100);
    v->mubFitness = 40;
    v->mubShownTiredness = 70;
    EXPECT_FLOAT_EQ(v->GetViewConeTiredness(), 0.3f);
    v->mubBloodAlcohol = 50;
    EXPECT_FLOAT_EQ(v->GetViewConeTiredness(), 0.5f);
    v->mulAlertStatus = 1;
    v->mubBloodAlcohol = 0;
    EXPECT_FLOAT_EQ(v->GetViewConeTiredness(), 0.0f);
    v->mubStress = 25;
    EXPECT_FLOAT_EQ(v->GetViewConeNervosity(), 0.25f);
    v->SetTiredness(12);
    v->SetBloodAlcohol(9);
    EXPECT_EQ(v->mubTiredness, 12);
    EXPECT_EQ(v->mubBloodAlcohol, 9);
}

TEST_F(KRElementActorNPCVillainTest, DrinkZigzagsEveryWalkAndRunLegInOpenGround) {
    TestVillain* v = At(100, 100);
    auto path = [&](uint32_t command) {
        KRSequenceElement* element = Command(v, command);
        for (auto [kind, x] : {std::pair{3u, 160.0f}, std::pair{5u, 220.0f}, std::pair{29u, 220.0f}}) {
            auto* order = new KROrder;
            order->meKind = kind;
            order->mPoint = QLGeoPoint2D(x, 130);
            element->InsertOrderAsLast(order);
        }
        return element;
    };
    struct Case {
        uint8_t alcohol;
        uint32_t command;
        int orders;
    };
    // Three passes at 90, each doubling the walk and run legs.
    for (const Case& c : {Case{0, 21, 3}, Case{90, 22, 3}, Case{30, 21, 5}, Case{90, 21, 17}}) {
        v->mubBloodAlcohol = c.alcohol;
        KRSequenceElement* element = path(c.command);
        v->PostProcessPath(element);
        EXPECT_EQ(element->mlstOrders.Count(), c.orders) << int(c.alcohol) << " " << c.command;
        EXPECT_EQ(element->mlstOrders[element->mlstOrders.Count() - 1]->meKind, 29u);
        delete element;
    }
}

// A villain in a building with a character: the clean-up begins its house
// battle, and the character leaving is news to it.
TEST_F(KRElementActorNPCVillainTest, TheHouseBattleBeginsInsideAndHearsOfACharacterLeaving) {
    KRSectorBuilding house;
    TestVillain* v = At(100, 100);
    auto* character = Make<Placed<KRElementActorHuman>>(KRelementTypeBrannock);
    character->mswLifePoints = 100;
    house.Enter(v);
    house.Enter(character);
    EXPECT_FALSE(v->IsInHouseBattle());
    EXPECT_TRUE(character->MaybeCleanBuilding());
    EXPECT_EQ(v->mulAIState, 10u);
    EXPECT_EQ(v->mulSubstate, KRElementActorNPCVillain::kHouseBattleSubstate);
    EXPECT_EQ(v->muwIndexInHouse, 0);
    EXPECT_TRUE(v->IsInHouseBattle());
    v->mThought.clear();
    house.Leave(character);
    EXPECT_EQ(v->mThought, std::vector<uint32_t>{2});
    EXPECT_EQ(character->mpBuilding, nullptr);
}

// A villain's shot at a man: it can hit only within its range and its own
// view; what the shot told of the line of fire is kept in its clear-shot
// flag (the battle flag its firing weighs), a hit is cheered with remark
// 49. A scatter gun answers by its range and the line to the head. In
// level 25 the view and the flag are left out.
TEST_F(KRElementActorNPCVillainTest, AVillainsShotKeepsItsClearShotFlagAndCheersAHit) {
    KRFirearm revolver;
    revolver.mlRange = 400;
    revolver.muwBulletsPerShot = 1;
    KRFirearm shotgun;
    shotgun.mlRange = 150;
    shotgun.muwBulletsPerShot = 4;
    shotgun.mswDispersion = 10;
    struct Case {
        const char* label;
        KRFirearm* firearm;
        float distance;
        uint16_t view;
        bool level25;
        bool answer;
        uint8_t flag;  // 2: untouched
    };
    for (const Case& c : {Case{"within range and view", &revolver, 100, 300, false, true, 1},
                          Case{"beyond his view", &revolver, 200, 150, false, false, 0},
                          Case{"beyond his view in level 25", &revolver, 200, 150, true, true, 2},
                          Case{"a scatter gun in range", &shotgun, 100, 300, false, true, 1},
                          Case{"a scatter gun out of range", &shotgun, 300, 400, false, false, 0}}) {
        TestVillain* v = Guard(100, 100);
        v->mpFirearm = c.firearm;
        v->mubShootingSkill = 100;
        v->mView.muwMaxRadius = c.view;
        v->mbBattleFlag = 2;
        v->mulCurrentRemark = KRremarkNone;
        KRArtificialIntelligence::mlistForbiddenRemarks.Destroy();
        PlacedCharacter* target = Character(100 + c.distance, 100);
        mpEngine->mbAlternateBodyPoints = c.level25 ? 1 : 0;
        std::srand(5);
        EXPECT_EQ(v->Shoot(target, c.firearm, false), c.answer) << c.label;
        EXPECT_EQ(v->mbBattleFlag, c.flag) << c.label;
        // A revolver at skill 100 within its view hits at once; out of it, never.
        if (c.firearm == &revolver) {
            EXPECT_EQ(v->mulCurrentRemark == KRremarkHa, c.answer) << c.label;
        }
        mpEngine->mlistPC.Destroy();
    }
    mpEngine->mbAlternateBodyPoints = 0;
}

// Strays of an NPC strike only the characters, but a berserker's strike
// anyone in their way: his comrades too.
TEST_F(KRElementActorNPCVillainTest, ABerserkersStraysStrikeHisComrades) {
    TestVillain* shooter = Guard(0, 50);
    TestVillain* comrade = Guard(100, 0);
    PlacedCharacter* hero = Character(200, 0);
    const QLGeoPoint3D start(0.0f, 0.0f, 20.0f), end(300.0f, 0.0f, 20.0f);
    EXPECT_EQ(shooter->CheckForBulletVictim(start, end), hero);
    shooter->SetState(11, 222);
    EXPECT_EQ(shooter->CheckForBulletVictim(start, end), comrade);
}

}  // namespace
