// Ysolde's commands and orders: gating, translation, priorities and
// transitions out of the stance and the mirror, the card's and the
// mirror's checks, the flash, the card throw, the mirror's aiming weights
// and the creep her walk turns into near someone who would hear her.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "LogCapture.h"
#include "PlacedElement.h"
#include "TestBrainNPC.h"
#include "actors/MotionTestSupport.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/characters/KRYsolde.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSectorShadow.h"
#include "spatial/GridTestSupport.h"

namespace {

// Answers the mouse, focus and refresh calls with nothing and keeps the remarks for the tests.
// Execute is not recorded here, because the tests that need its result call it directly.
class TestYsolde : public KRYsolde {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    void HeroSpeaking(uint16_t remark, uint16_t, uint16_t) override { mRemarks.push_back(remark); }
    std::vector<uint16_t> mRemarks;
};

// An NPC that hears every step.
class HearingNPC : public TestBrainNPC {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    // With hearing fixed to true, whether she creeps depends only on creep mode, the kind of
    // movement and where the listener stands.
    bool CanHearWhenWalking(KRElementActorPC*, uint16_t) override { return true; }
};

using Victim = Concrete<KRElementActorHuman>;

int gYsoldeCardsLaunched = 0;
// A null value is a case of its own, a card that lands in no sector. The value outlives a test, so
// SetUp points it at the ground again.
KRSector* gYsoldeCardLands = nullptr;

// A card that lands in the sector the test names.
class RecordedCard : public KRElementProjectile {
public:
    void InitializeAnimation(bool) override { ++gYsoldeCardsLaunched; }
    QLGeoVector3D ComputeInitialThrowVelocity(const QLGeoVector3D&, float, float, KRElementActor*) const override {
        return QLGeoVector3D(1, 2, 3);
    }
    // A path of two points that stops short of any aim.
    void ComputeTrajectory(const QLGeoPoint3D& start, const QLGeoVector3D&) override {
        // The landing sector is put on the card's sprite while its path is computed, so ThrowCard
        // can judge the landing by it without a real flight over the grid.
        mpSprite->mpSector = gYsoldeCardLands;
        // The points lie 10 and 20 along x from the start and keep its y and z. Since the aim is
        // ignored, a path that ends on the aim must have been corrected by ThrowCard.
        for (float step : {10.0f, 20.0f}) {
            auto* point = new KRpointTrajectory;
            point->mPoint = QLGeoPoint3D(start.x + step, start.y, start.z);
            point->muwTicks = 4;
            mlistTrajectory.InsertLast(point);
        }
    }
};

// Supplies a ground of 500 by 500 and helpers for Ysolde, objects, listeners and orders. Tests
// either start an order with Order and call Execute themselves, or use a loose Element for
// translation, transitions and validity.
class YsoldeOrders : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        mpGround = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 500);
        ASSERT_TRUE(mpGrid->AddSector(mpGround, 0, true));
        gYsoldeCardsLaunched = 0;
        gYsoldeCardLands = mpGround;
        KRProjectileInterface::mpMaker = []() -> KRProjectileInterface* { return new RecordedCard; };
    }
    // The maker is a static pointer and would go on producing RecordedCard objects in later tests
    // if it were left set.
    void TearDown() override {
        KRProjectileInterface::mpMaker = nullptr;
        MotionFixture::TearDown();
    }
    // Serves Ysolde, her victims and listeners alike. The sector is set before the position, and
    // ComputePositionAll comes last so that the derived positions match the map point.
    template <class T>
    void Place(T& actor, QLGeoPoint2D at) {
        mpEngine->marrayElements.InsertLast(&actor);
        actor.mpFastFindGrid = mpGrid.get();
        // Naming the member through KRElementActor makes sure that the actor's own field is set,
        // whatever the type T may declare under the same name.
        static_cast<KRElementActor&>(actor).mpSequenceManager = mpManager.get();
        KRSprite& sprite = *actor.mpSprite;
        sprite.mpFastFindGrid = mpGrid.get();
        sprite.mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        sprite.mulPosture = 0;
        sprite.muwDirection = sprite.muwDesiredDirection = 4;
        sprite.mpSector = mpGround;
        sprite.SetPositionMap(at);
        sprite.ComputePositionAll();
    }
    // Ysolde at the point facing east, with rows of three frames (the
    // action frame the middle one).
    TestYsolde* MakeYsolde(QLGeoPoint2D at, std::initializer_list<uint32_t> animations) {
        auto* ysolde = new TestYsolde;
        ysolde->mbImmortal = 0;
        Place(*ysolde, at);
        KRSprite& sprite = *ysolde->mpSprite;
        MotionTest::AddBody(sprite);
        MotionTest::AddActionRows(sprite, animations);
        return ysolde;
    }
    // The object starts in play. The quantity is given to the object only; Ysolde's own count of
    // cards is separate and is set by the tests.
    KRElementObject* MakeObject(QLGeoPoint2D at, uint16_t type, uint16_t quantity = 0) {
        auto* object = new KRElementObject;
        object->SetObjectType(type);
        object->muwCount = quantity;
        object->mbInPlay = 1;
        mpEngine->marrayElements.InsertLast(object);
        object->mpSprite->SetPositionMap(at);
        object->mpSprite->ComputePositionAll();
        return object;
    }
    // The listener goes into the engine's NPC list as well as the general element list that Place
    // fills, so that a search through either one finds it.
    HearingNPC* MakeListener(QLGeoPoint2D at) {
        auto* npc = new HearingNPC;
        npc->mbInPlay = 1;
        Place(*npc, at);
        mpEngine->mlistNPC.InsertLast(npc);
        return npc;
    }
    // Makes the order run at once, without Translate or Instruct. Whatever those would have
    // prepared, such as the wait counter of the flash, the test has to set itself.
    KRSequenceElement* Order(TestYsolde& ysolde, uint32_t command, uint32_t kind, KRElement* target = nullptr,
                             QLGeoPoint2D point = {}) {
        KROrder* order = MotionTest::Order(kind, point);
        order->mpTarget = target;
        KRSequenceElement* element = Running(&ysolde, {order}, static_cast<KRcommand>(command));
        element->mpTarget = target;
        element->mPoint = point;
        return element;
    }
    // Makes an element with no subject and no orders. The tests delete it themselves, or delete
    // the sequence it was appended to.
    static KRSequenceElement* Element(uint32_t command) {
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(1, static_cast<KRcommand>(command), nullptr, 0, false, KRSequenceElement::kNoAnimation,
                                 false);
        return element;
    }

    KRSectorMotionArea* mpGround = nullptr;  // the grid owns it
};

// Checks commands 107 to 114 in both postures. Only 109 has a lying form of its own, 252 instead
// of 41; the others translate to the same order either way.
TEST_F(YsoldeOrders, HerCommandsBecomeHerOrdersWithPriorityEightAndTheirTransitionWords) {
    struct Case {
        uint32_t command, standing, lying;
        bool firstTick;
        uint16_t action, posture;
    };
    const Case cases[] = {
        {107, 70, 70, false, 0x2001, 0x4001},  {108, 72, 72, true, 0x2001, 0x4001},
        {109, 41, 252, false, 0x2001, 0x4011}, {110, 73, 73, false, 0x2001, 0x4001},
        {111, 75, 75, false, 0x1234, 0x1234},  {112, 76, 76, false, 0x2001, 0x4001},
        {113, 78, 78, false, 0x1234, 0x1234},  {114, 242, 242, true, 0x1234, 0x1234},
    };
    for (const Case& c : cases) {
        for (bool lying : {false, true}) {
            TestYsolde* ysolde = MakeYsolde({100, 100}, {});
            ysolde->mpSprite->mulPosture = lying ? KRpostureLying : KRpostureStanding;
            KRSequenceElement* element = Element(c.command);
            element->mPoint = QLGeoPoint2D(150, 100);
            element->muwParameter1 = 40;
            ysolde->Translate(element, KRcommandTranslateOwn);
            ASSERT_EQ(element->mlstOrders.Count(), 1) << c.command;
            const KROrder* order = element->mlstOrders[0];
            EXPECT_EQ(order->meKind, lying ? c.lying : c.standing) << c.command << " lying " << lying;
            EXPECT_EQ(order->mbFirstTick != 0, c.firstTick) << c.command;
            EXPECT_EQ(ysolde->DeterminePriority(element), 8) << c.command;
            // All three words start at 0x1234, so the same value in the table means that the word
            // is left untouched. That holds for 111, 113 and 114, whereas the other commands ask
            // for 0x2001 and a posture word.
            uint16_t action = 0x1234, posture = 0x1234, final = 0x1234;
            ysolde->GetTransitionFlags(element, action, posture, final);
            EXPECT_EQ(action, c.action) << c.command;
            EXPECT_EQ(posture, c.posture) << c.command;
            EXPECT_EQ(final, 0x1234) << c.command;
            if (c.command == 114) {
                // Translate itself loads the counter from the first parameter, here 40, before the
                // order has had a tick.
                EXPECT_EQ(ysolde->mlWaitCounter, 40) << "the flash lasts the first parameter";
                EXPECT_EQ(order->mPoint.x, 150.0f);
            }
            delete element;
        }
    }
}

// Each command has its own flag, and the numbers do not run in step: 107 is gated by 5, 108 by 2,
// 110 by 3 and 112 by 4.
TEST_F(YsoldeOrders, AnActionFlagOffRefusesItsCommand) {
    struct Case {
        uint32_t command;
        uint16_t flag;
    };
    for (const Case c : {Case{107, 5}, Case{108, 2}, Case{110, 3}, Case{112, 4}}) {
        TestYsolde* ysolde = MakeYsolde({100, 100}, {});
        ysolde->marrayActionAvailable[c.flag] = 0;
        auto* sequence = new KRSequence;
        KRSequenceElement* element = Element(c.command);
        // The subject is set by hand because Element leaves it null. The element belongs to a
        // sequence here, so the sequence is what gets deleted.
        element->mpSubject = ysolde;
        element->AppendToSequence(sequence);
        EXPECT_EQ(ysolde->Instruct(element), 0) << c.command;
        EXPECT_EQ(element->meState, KRsequenceStateFailed) << c.command;
        delete sequence;
    }
}

// As with every character, the refusal ends the later steps of the
// sequence too.
TEST_F(YsoldeOrders, ARefusedCommandEndsTheLaterStepsOfItsSequence) {
    TestYsolde* ysolde = MakeYsolde({100, 100}, {});
    ysolde->marrayActionAvailable[KRYsolde::kActionStrike] = 0;
    auto* sequence = new KRSequence;
    KRSequenceElement* strike = Element(107);
    strike->mpSubject = ysolde;
    strike->AppendToSequence(sequence);
    auto* later = new KRSequenceElement;
    // This step is idle, comes second in the sequence and is not instructed itself. Its failed
    // state can therefore only come from the refusal of the strike before it.
    later->AsQuickSequence(2, KRcommandIdle, ysolde, 0, false, KRSequenceElement::kNoAnimation, false);
    later->AppendToSequence(sequence);
    EXPECT_EQ(ysolde->Instruct(strike), 0);
    EXPECT_EQ(strike->meState, KRsequenceStateFailed);
    EXPECT_EQ(later->meState, KRsequenceStateFailed);
    delete sequence;
}

// The transition inserts the order that ends her present state: 78, the order of command 113, from
// the mirror, or 75, the order of command 111, from the stance.
TEST_F(YsoldeOrders, ACommandThatFreesHerHandsFirstLowersTheMirrorOrLeavesTheStance) {
    for (uint32_t state : {KRactionStateMirror, KRactionStateSeducing}) {
        TestYsolde* ysolde = MakeYsolde({100, 100}, {});
        ysolde->SetStates(KRpostureStanding, state);
        KRSequenceElement* element = Element(108);
        // 0x2001 is the action word that GetTransitionFlags gives for command 108, so this is the
        // transition a card throw asks for.
        EXPECT_TRUE(ysolde->MakeActionTransition(0x2001, element));
        ASSERT_EQ(element->mlstOrders.Count(), 1) << state;
        EXPECT_EQ(element->mlstOrders[0]->meKind, state == KRactionStateMirror ? 78u : 75u);
        // The element's record of her action state moves on to empty-handed, so whatever is added
        // to it next starts from the state the inserted order leaves her in.
        EXPECT_EQ(element->meSubjectActionState, KRactionStateEmptyHanded);
        delete element;
        // Without a bit of 0x2001 nothing is inserted.
        element = Element(114);
        // The words 0x4010 and 0x2001 share no bit. The call still succeeds, as there is simply
        // nothing to change.
        EXPECT_TRUE(ysolde->MakeActionTransition(0x4010, element));
        EXPECT_EQ(element->mlstOrders.Count(), 0);
        delete element;
    }
}

// Starts from a point 100 along x from the hand, which is within range, and then spoils one
// condition at a time: the count, the template and the distance.
TEST_F(YsoldeOrders, CardsNeedOneLeftATemplateAndAPointNearHerHand) {
    TestYsolde* ysolde = MakeYsolde({100, 100}, {});
    KRElementObject* card = MakeObject({0, 0}, 6, 5);
    KRSequenceElement* element = Element(108);
    QLGeoPoint3D hand;
    ysolde->ComputeHandPoint(hand);
    element->mPoint3D = QLGeoVector3D(hand.x + 100.0f, hand.y, hand.z);
    ysolde->mpCardTemplate = card;
    // With no cards left the throw is invalid whether the action is available or not. The loop
    // ends with the flag at 1, so the checks after it are not held back by the flag.
    for (uint8_t flag : {0, 1}) {
        ysolde->marrayActionAvailable[KRYsolde::kActionCards] = flag;
        ysolde->mswCardCount = 0;
        EXPECT_FALSE(ysolde->CheckSequenceElementValidity(element, false)) << "no cards, flag " << int(flag);
    }
    ysolde->mswCardCount = 2;
    EXPECT_TRUE(ysolde->CheckSequenceElementValidity(element, false));
    ysolde->mpCardTemplate = nullptr;
    EXPECT_FALSE(ysolde->CheckSequenceElementValidity(element, false)) << "nothing to copy a card from";
    ysolde->mpCardTemplate = card;
    // Ninety in depth counts as 90 * 1.33 = 119.7 and is too far, although 100 along x was
    // accepted above. Without the factor this point would pass.
    element->mPoint3D = QLGeoVector3D(hand.x, hand.y + 90.0f, hand.z);
    EXPECT_FALSE(ysolde->CheckSequenceElementValidity(element, false)) << "depth counts 1.33 times";
    delete element;
}

// A body counts as carried by its idle animation, one of 108, 109 and 110. It lies only 20 away
// meanwhile, so distance plays no part in the refusals.
TEST_F(YsoldeOrders, AStrikeOnACarriedBodyIsInvalid) {
    TestYsolde* ysolde = MakeYsolde({100, 100}, {});
    auto* body = new Victim;
    Place(*body, {120, 100});
    body->mbInPlay = 1;
    KRSequenceElement* element = Element(107);
    element->mpTarget = body;
    EXPECT_TRUE(ysolde->CheckSequenceElementValidity(element, true));
    for (uint32_t carried : {108u, 109u, 110u}) {
        body->meIdleAnimation = carried;
        EXPECT_FALSE(ysolde->CheckSequenceElementValidity(element, false)) << carried;
    }
    body->meIdleAnimation = 0;
    body->mpSprite->SetPositionMap(QLGeoPoint2D(140, 100));
    // At a distance of 40 the result depends on the second argument alone: false leaves the reach
    // out of the check and true includes it.
    EXPECT_TRUE(ysolde->CheckSequenceElementValidity(element, false));
    EXPECT_FALSE(ysolde->CheckSequenceElementValidity(element, true)) << "out of reach";
    delete element;
}

TEST_F(YsoldeOrders, AStrikeStartsFacingTheSeekTargetsDrawnFigureNotItsFeet) {
    TestYsolde* ysolde = MakeYsolde({100, 100}, {70});
    auto* victim = new Victim;
    // A tall figure: drawn well above where it stands.
    victim->mpSprite->mHotSpot = QLGeoVector2D(0, 30);
    Place(*victim, {120, 100});
    victim->mbInPlay = 1;
    KRSequenceElement* element = Order(*ysolde, 107, 70, victim);
    ysolde->mpSeekTarget = victim;
    // Marks the order as new, so that this call of Execute counts as its first tick. The turn
    // towards the target is made there, and the result is Started.
    ysolde->mbNewOrder = 1;
    ASSERT_EQ(ysolde->Execute(element->mlstOrders[0]), KRexecuteResultStarted);
    const QLGeoVector2D drawn = victim->mpSprite->mPositionSprite - ysolde->mpSprite->mPositionSprite;
    const QLGeoVector2D feet = victim->GetMapPoint() - ysolde->GetMapPoint();
    // Makes sure the two directions really differ for this figure. If they fell into the same of
    // the sixteen sectors, the last check could not tell which one was used.
    ASSERT_NE(drawn.GetSector0to15(1.0f) & 15, feet.GetSector0to15(1.0f) & 15);
    EXPECT_EQ(ysolde->mpSprite->muwDesiredDirection, drawn.GetSector0to15(1.0f) & 15);
}

// The first check passes with the point 200 away and no shadow on the grid, so the later refusal
// at the same spot comes from the shadow alone.
TEST_F(YsoldeOrders, RaisingTheMirrorInAShadowIsRefused) {
    TestYsolde* ysolde = MakeYsolde({100, 100}, {});
    KRSequenceElement* element = Element(112);
    element->mPoint = QLGeoPoint2D(300, 100);
    EXPECT_TRUE(ysolde->CheckSequenceElementValidity(element, false));
    // The square from 50 to 150 covers her at (100, 100) but not the place at (200, 100) to which
    // she is moved afterwards. The grid is finalized again once the sector has been added.
    auto* shadow = GridTest::Rect<KRSectorShadow>(KRsectorTypeShadowArea, 50, 50, 150, 150);
    ASSERT_TRUE(mpGrid->AddSector(shadow, 0, true));
    ASSERT_TRUE(mpGrid->Finalize());
    EXPECT_FALSE(ysolde->CheckSequenceElementValidity(element, false));
    ysolde->mpSprite->SetPositionMap(QLGeoPoint2D(200, 100));
    EXPECT_TRUE(ysolde->CheckSequenceElementValidity(element, false)) << "out of the shadow";
    // She now stands at x 200, so the point is 1300 away, while 200 was accepted at the start.
    element->mPoint = QLGeoPoint2D(200 + 1300, 100);
    EXPECT_FALSE(ysolde->CheckSequenceElementValidity(element, false)) << "beyond the mirror's reach";
    delete element;
}

// The order's kind is 242, but the row it plays is 77, which is why that is the row she is given.
TEST_F(YsoldeOrders, AFlashOfOneTickPlaysOnceAndEnds) {
    TestYsolde* ysolde = MakeYsolde({100, 100}, {77});
    KRSequenceElement* element = Order(*ysolde, 114, 242, nullptr, {200, 100});
    element->muwParameter1 = 1;
    element->muwParameter2 = 0xFFFF;
    // The counter is set by hand because Order skips Translate, which would have loaded it. One
    // tick brings it from 1 to 0 and finishes the order, while the 3 used below leaves it running.
    ysolde->mlWaitCounter = 1;
    ysolde->mbNewOrder = 1;
    EXPECT_EQ(ysolde->Execute(element->mlstOrders[0]), KRexecuteResultFinished);
    EXPECT_EQ(ysolde->mpSprite->mulAnimation, 77u);
    EXPECT_EQ(ysolde->mlWaitCounter, 0);
    // A longer flash goes on.
    element = Order(*ysolde, 114, 242, nullptr, {200, 100});
    element->muwParameter2 = 0xFFFF;
    ysolde->mlWaitCounter = 3;
    ysolde->mbNewOrder = 1;
    EXPECT_EQ(ysolde->Execute(element->mlstOrders[0]), KRexecuteResultRunning);
}

// The five weights are symmetric around the middle one, which stays at 64. At 10 it stands alone,
// at 100 its neighbours have 19, and at 700 all five are 64. Distance 0 has no direction to aim
// along, and it must give the same result as a very short one.
TEST_F(YsoldeOrders, TheMirrorsWeightsGrowWithTheDistance) {
    TestYsolde* ysolde = MakeYsolde({100, 100}, {});
    struct Case {
        float distance;
        std::array<uint16_t, 5> weights;
    };
    for (const Case& c : {Case{10, {0, 0, 64, 0, 0}}, Case{100, {0, 19, 64, 19, 0}}, Case{700, {64, 64, 64, 64, 64}},
                          Case{0, {0, 0, 64, 0, 0}}}) {
        EXPECT_EQ(ysolde->CalculateBlurVector(QLGeoPoint2D(0, c.distance), QLGeoPoint2D(0, 0)), c.weights)
            << c.distance;
    }
}

// Throws three cards that differ only in the sector they land in: the ground, a lift of kind 2 and
// none. Only the first may cost a card and add an element to the engine.
TEST_F(YsoldeOrders, ACardIntoALiftOfAnotherKindIsCancelledWithARemark) {
    TestYsolde* ysolde = MakeYsolde({100, 100}, {});
    ysolde->mpCardTemplate = MakeObject({0, 0}, 6, 5);
    ysolde->mswCardCount = 5;
    const int before = static_cast<int>(mpEngine->marrayElements.Count());
    ysolde->ThrowCard(QLGeoPoint3D(150, 100, 0));
    EXPECT_EQ(ysolde->mswCardCount, 4);
    EXPECT_EQ(static_cast<int>(mpEngine->marrayElements.Count()), before + 1);
    EXPECT_TRUE(ysolde->mRemarks.empty());

    // The lift is not added to the grid; it is only named as the landing sector. It therefore
    // stays the test's own and is deleted once gYsoldeCardLands no longer points at it.
    auto* lift = new KRSectorLift;
    lift->mulLiftKind = 2;
    gYsoldeCardLands = lift;
    ysolde->ThrowCard(QLGeoPoint3D(150, 100, 0));
    EXPECT_EQ(ysolde->mswCardCount, 4);
    // The remark tells the player why nothing flew. The count stays at 4, so a cancelled throw
    // does not use up a card.
    EXPECT_EQ(ysolde->mRemarks, std::vector<uint16_t>{5});
    gYsoldeCardLands = nullptr;
    ysolde->ThrowCard(QLGeoPoint3D(150, 100, 0));
    EXPECT_EQ(ysolde->mswCardCount, 4) << "no sector at all";
    EXPECT_EQ(static_cast<int>(mpEngine->marrayElements.Count()), before + 1);
    delete lift;

    // Without a template nothing is thrown.
    LogCapture log;
    ysolde->mpCardTemplate = nullptr;
    ysolde->ThrowCard(QLGeoPoint3D(150, 100, 0));
    EXPECT_EQ(ysolde->mswCardCount, 4);
}

TEST_F(YsoldeOrders, AThrownCardLandsExactlyWhereItWasAimed) {
    TestYsolde* ysolde = MakeYsolde({100, 100}, {});
    ysolde->mpCardTemplate = MakeObject({0, 0}, 6, 5);
    ysolde->mswCardCount = 5;
    // Both fractions can be held exactly in a float, so the end point can be compared for equality
    // and not just for closeness.
    const QLGeoPoint3D aim(173.5f, 101.25f, 0.0f);
    ysolde->ThrowCard(aim);
    ASSERT_EQ(ysolde->mswCardCount, 4);
    // The throw adds its card at the end of the engine's list, behind the template and Ysolde, so
    // the last element is the card to examine.
    auto* card = dynamic_cast<KRElementProjectile*>(mpEngine->marrayElements[mpEngine->marrayElements.Count() - 1]);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->mlistTrajectory.Count(), 2);
    // Of the path's two points only the last is moved onto the aim. RecordedCard would have left
    // it at 20 from the start.
    const QLGeoPoint3D& end = card->mlistTrajectory[1]->mPoint;
    EXPECT_EQ(end.x, aim.x);
    EXPECT_EQ(end.y, aim.y);
    EXPECT_EQ(end.z, aim.z);
    EXPECT_NE(card->mlistTrajectory[0]->mPoint.x, aim.x) << "the flight before the landing keeps its arc";
}

// Takes the same walk through three situations, a listener outdoors, one in a building and creep
// mode switched off, with a seek tried in between for contrast.
TEST_F(YsoldeOrders, WithCreepModeAWalkPastAListenerInABuildingNeverCreepsButASeekDoes) {
    TestYsolde* ysolde = MakeYsolde({100, 100}, {79});
    ysolde->SwitchCreepMode(3);
    HearingNPC* npc = MakeListener({150, 100});
    KRSequenceElement* element = Order(*ysolde, 1, 3, nullptr, {300, 100});
    ysolde->mbNewOrder = 1;
    ysolde->Execute(element->mlstOrders[0]);
    EXPECT_TRUE(ysolde->IsReallyCreeping()) << "heard outside a building";
    EXPECT_EQ(ysolde->mpSprite->mulAnimation, 79u);

    // The building is not added to the grid; the listener's sprite is simply pointed at it. Ysolde
    // stays where she is, so the listener's sector is the only thing that changes.
    auto* building = GridTest::Rect<KRSectorMotionArea>(KRsectorTypeBuildingArea, 120, 50, 200, 150);
    npc->mpSprite->mpSector = building;
    ysolde->Execute(element->mlstOrders[0]);
    EXPECT_FALSE(ysolde->IsReallyCreeping()) << "a listener inside a building does not count";
    // The listener is still in the building, where the plain walk has just stopped creeping, so it
    // is the seek itself that makes the difference.
    ysolde->PerformSeekAction(element->mlstOrders[0], nullptr, KRYsolde::kSeekWalkAnimation);
    EXPECT_TRUE(ysolde->IsReallyCreeping()) << "a seek at walking pace creeps all the same";

    ysolde->mbCreepMode = 0;
    // The seek left this flag set, so it is cleared to let the last check show that the walk does
    // not set it again.
    ysolde->mbReallyCreeping = 0;
    // The listener is put back on the ground, where he made her creep at the start, so creep mode
    // is the only thing now missing. It also means that his sprite no longer points at the
    // building when that is deleted.
    npc->mpSprite->mpSector = mpGround;
    ysolde->Execute(element->mlstOrders[0]);
    EXPECT_FALSE(ysolde->IsReallyCreeping()) << "creep mode off";
    npc->mpSprite->mpSector = mpGround;
    delete building;
}

}  // namespace
