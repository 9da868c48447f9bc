// Quintaro: his commands weighed, gated, turned into orders and checked,
// the postures he leaves first, and his orders tick by tick: one and two
// bodies lifted, dropped and taken into a building, the Gatling gun taken
// up, bottles, stones, the cart push and the throw-out; his saved record.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "LogCapture.h"
#include "PlacedElement.h"
#include "actors/MotionTestSupport.h"
#include "actors/PipelineTestSupport.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/characters/KRQuintaro.h"
#include "game/objects/KRElementMobile.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRPath.h"
#include "game/spatial/KRWaypoint.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSectorScript.h"
#include "spatial/GridTestSupport.h"

namespace {

// Stubs out the mouse, focus and refresh hooks and leaves the order code as it is. Execute hands
// over to KRQuintaro and notes the result, so a test that drives him through Hourglass can still
// look back at what the order code returned on past ticks.
class TestQuintaro : public KRQuintaro {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int32_t Execute(KROrder* order) override {
        const int32_t result = KRQuintaro::Execute(order);
        mResults.push_back(result);
        return result;
    }
    // Oldest first and not cleared between orders, so a test that wants recent ticks reads from
    // the end.
    std::vector<int32_t> mResults;
};

using Body = Concrete<KRElementActorHuman>;

// Global because the stones are created inside a throw, through a plain function pointer that can
// capture nothing, and the test has no handle on them. SetUp empties it for each test.
std::vector<float> gQuintaroArcs;

// Stands in for the stone that a throw creates. It notes the arc it was asked for, returns a fixed
// velocity and computes no trajectory, so the throw tests check the choice of arc and not the
// flight.
class RecordedStone : public KRElementProjectile {
public:
    QLGeoVector3D ComputeInitialThrowVelocity(const QLGeoVector3D&, float arc, float, KRElementActor*) const override {
        gQuintaroArcs.push_back(arc);
        return QLGeoVector3D(1, 2, 3);
    }
    void ComputeTrajectory(const QLGeoPoint3D&, const QLGeoVector3D&) override {}
    bool Hourglass() override { return true; }
};

// Sets up a flat 500 by 500 ground, the factories for stones and object copies, and helpers that
// place actors or build commands and orders. Tests work at two levels: Command makes a loose
// element for flags, validity and translation, while Order makes one that is already running, to
// be driven tick by tick.
class QuintaroTest : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        mpGround = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 500);
        ASSERT_TRUE(mpGrid->AddSector(mpGround, 0, true));
        mpEngine->mpFastFindGrid = mpGrid.get();
        gQuintaroArcs.clear();
        // The maker, the object copier and the shout ID are static, so they outlive a test. They
        // are set afresh here, and TearDown clears the maker and the copier.
        KRProjectileInterface::mpMaker = []() -> KRProjectileInterface* { return new RecordedStone; };
        KRElementObject::RegisterCreator();
        KRQuintaro::muwThrowOutSound = 0;
    }
    void TearDown() override {
        KRProjectileInterface::mpMaker = nullptr;
        KRElementObjectInterface::mpCopier = nullptr;
        // The engine's pointer to the grid is dropped before the base class tears down, so it does
        // not outlast the grid it was borrowed from.
        mpEngine->mpFastFindGrid = nullptr;
        MotionFixture::TearDown();
    }

    // Enters the actor in the engine, ties it and its sprite to the grid and the sequence manager,
    // and stands it at the point in posture 0 facing 4, which is east. The sector is taken from
    // the argument and not looked up from the point: an actor placed inside a building still
    // belongs to the ground unless the caller says otherwise.
    template <class T>
    void Place(T& actor, QLGeoPoint2D at, KRSector* sector = nullptr) {
        mpEngine->marrayElements.InsertLast(&actor);
        actor.mpFastFindGrid = mpGrid.get();
        actor.mpSequenceManager = mpManager.get();
        KRSprite& sprite = *actor.mpSprite;
        sprite.mpFastFindGrid = mpGrid.get();
        sprite.mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        sprite.mAlternateMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        sprite.mulPosture = 0;
        sprite.muwDirection = sprite.muwDesiredDirection = 4;
        sprite.mpSector = sector != nullptr ? sector : mpGround;
        // The map position is set first, since ComputePositionAll brings the sprite's other
        // positions into line with it.
        sprite.SetPositionMap(at);
        sprite.ComputePositionAll();
    }
    // Quintaro with rows of three frames (the action frame the middle
    // one), every action allowed, his templates and stocks.
    TestQuintaro* MakeQuintaro(QLGeoPoint2D at, std::initializer_list<uint32_t> animations = {}) {
        // The animation rows cover just the numbers the caller passes, so a test that runs an
        // order has to name the animations it relies on. The starting stocks of 2 bottles and 6
        // stones are what later counts are measured against, such as 3 bottles after a pick-up or
        // 4 stones after two throws.
        auto* quintaro = new TestQuintaro;
        quintaro->mbImmortal = 0;
        Place(*quintaro, at);
        KRSprite& sprite = *quintaro->mpSprite;
        MotionTest::AddActionRows(sprite, animations);
        for (uint8_t& flag : quintaro->marrayActionAvailable) flag = 1;
        auto* bottle = MakeObject({0, 0}, 1);
        // The templates are out of play: they are patterns to copy from and not things lying on
        // the ground. They are entered in the engine too, so tests that count elements take their
        // starting count after this call.
        bottle->mbInPlay = 0;
        auto* stone = new KRElementProjectile;
        stone->SetObjectType(15);
        stone->mbInPlay = 0;
        mpEngine->marrayElements.InsertLast(stone);
        quintaro->SetItem(KRQuintaro::kBottleKind, bottle);
        quintaro->SetItemCount(KRQuintaro::kBottleKind, 2);
        quintaro->SetSecondItem(stone);
        quintaro->SetSecondCount(6);
        return quintaro;
    }
    // The life points choose the kind of body: above 0 it lies unconscious, at 0 it is dead. Drops
    // and stone throws treat the two differently.
    Body* MakeBody(QLGeoPoint2D at, int16_t life = 10) {
        auto* body = new Body;
        body->mswLifePoints = life;
        Place(*body, at);
        body->SetStates(life > 0 ? KRpostureLying : KRpostureDead, 0);
        if (life > 0) body->mbUnconscious = 1;
        return body;
    }
    KRElementObject* MakeObject(QLGeoPoint2D at, uint16_t type) {
        auto* object = new KRElementObject;
        object->SetObjectType(type);
        object->mbInPlay = 1;
        mpEngine->marrayElements.InsertLast(object);
        object->mpSprite->SetPositionMap(at);
        object->mpSprite->ComputePositionAll();
        return object;
    }
    // The element belongs to no sequence, so the caller deletes it, except where a test appends it
    // to one. The default priority of 8 counts as already decided; a test of the priority choice
    // passes kUndecided instead.
    static KRSequenceElement* Command(KRElement* subject, uint32_t command, KRElement* target = nullptr,
                                      KRpriority priority = 8) {
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(1, static_cast<KRcommand>(command), subject, 0, false,
                                 KRSequenceElement::kNoAnimation, false);
        element->mpTarget = target;
        element->mePriority = priority;
        return element;
    }
    static std::vector<uint32_t> Kinds(const KRSequenceElement& element) {
        std::vector<uint32_t> kinds;
        for (const KROrder* order : element.mlstOrders) kinds.push_back(order->meKind);
        return kinds;
    }
    // Skips translation: the given order kind is put straight into a running element, so an order
    // can be tested apart from the command that would normally produce it. Point and target are
    // set on both the order and the element, since either may be read.
    KRSequenceElement* Order(TestQuintaro& quintaro, uint32_t command, uint32_t kind, KRElement* target = nullptr,
                             QLGeoPoint2D point = {}) {
        KROrder* order = MotionTest::Order(kind, point);
        order->mpTarget = target;
        KRSequenceElement* element = Running(&quintaro, {order}, static_cast<KRcommand>(command));
        element->mpTarget = target;
        element->mPoint = point;
        element->mePriority = 8;
        return element;
    }
    // Ticks the actor until its running element is gone or no longer running. The limit keeps a
    // stuck order from hanging the test, but reaching it is not reported here; the caller's checks
    // on the end state have to catch that.
    static int RunOut(KRElementActor& actor, int limit = 100) {
        int ticks = 0;
        while (actor.mpRunningElement != nullptr && actor.mpRunningElement->meState == KRsequenceStateRunning &&
               ticks < limit) {
            actor.Hourglass();
            ++ticks;
        }
        return ticks;
    }
    // Quintaro with one or two bodies on his shoulders.
    std::vector<Body*> Shoulders(TestQuintaro& quintaro, int count) {
        std::vector<Body*> bodies;
        for (int i = 0; i < count; ++i) {
            // The link between carrier and body has two ends, the body's carrier and his slot for
            // it, and both are set by hand. The first body goes to mpCarriedBody and the second to
            // mpSecondBody, so a count above 2 would overwrite the second slot.
            Body* body = MakeBody(quintaro.GetMapPoint());
            body->SetCarrier(&quintaro);
            (i == 0 ? quintaro.mpCarriedBody : quintaro.mpSecondBody) = body;
            bodies.push_back(body);
        }
        quintaro.SetStates(KRpostureCarrying, 0);
        quintaro.meIdleAnimation = KRQuintaro::kCarryIdle;
        return bodies;
    }

    KRSectorMotionArea* mpGround = nullptr;  // the grid owns it
};

// --- commands ------------------------------------------------------------------------

TEST_F(QuintaroTest, HisCommandsGetTheirPrioritiesTransitionsAndOrders) {
    struct Case {
        uint32_t command;
        uint32_t posture;
        uint16_t action, postureWord;
        std::vector<uint32_t> kinds;
        bool firstTick;
    };
    // Posture 2 swaps the order a command becomes: 66 gives 87 in posture 0 and 248 in posture 2.
    // Command 132 gives the same two kinds as 66 and differs in its first-tick flag. The empty
    // lists of 80 and 45 are not compared, as those rows check the flags alone.
    const Case cases[] = {
        {66, 0, 0x2001, 0x4011, {87}, false},   {66, 2, 0x2001, 0x4011, {248}, false},
        {127, 0, 0x2001, 0x4011, {86}, false},  {127, 2, 0x2001, 0x4011, {249}, false},
        {129, 0, 0x2001, 0x4001, {88}, true},   {130, 0, 0x2001, 0x4011, {202}, false},
        {130, 2, 0x2001, 0x4011, {256}, false}, {131, 0, 0x2001, 0x4001, {44}, false},
        {132, 0, 0x2001, 0x4011, {87}, true},   {132, 2, 0x2001, 0x4011, {248}, true},
        {133, 0, 0x2001, 0x4001, {92}, false},  {177, 0, 0, 0x4001, {270}, true},
        {80, 0, 0x2001, 0x4003, {}, false},     {45, 0, 0, 0x4119, {}, false},
    };
    for (const Case& c : cases) {
        TestQuintaro* quintaro = MakeQuintaro({100, 100});
        quintaro->mpSprite->mulPosture = c.posture;
        KRElementObject* target = MakeObject({120, 100}, 12);
        KRSequenceElement* element = Command(quintaro, c.command, target);
        // The last word starts at 7, a value that stands out, so the check below shows that
        // GetTransitionFlags leaves it untouched for these commands.
        uint16_t action = 0, posture = 0, final = 7;
        quintaro->GetTransitionFlags(element, action, posture, final);
        EXPECT_EQ(action, c.action) << c.command;
        EXPECT_EQ(posture, c.postureWord) << c.command;
        EXPECT_EQ(final, 7) << c.command;
        // Command 45 and 80 stop here, before translation, so the element has to be deleted on
        // this path as well.
        if (c.command == 45 || c.command == 80) {
            delete element;
            continue;
        }
        quintaro->Translate(element, KRcommandTranslateOwn);
        EXPECT_EQ(Kinds(*element), c.kinds) << c.command << " in " << c.posture;
        if (!element->mlstOrders.IsEmpty()) {
            EXPECT_EQ(element->mlstOrders[0]->mbFirstTick != 0, c.firstTick) << c.command;
        }
        delete element;
    }
    // The gun lying on the ground is taken up from the ground.
    TestQuintaro* quintaro = MakeQuintaro({100, 100});
    KRElementObject* gun = MakeObject({120, 100}, 12);
    // Object animation 7 marks the gun as lying down. With it, command 129 becomes order 265,
    // where the same command in the table above gives 88.
    gun->SetObjectAnimation(7);
    KRSequenceElement* take = Command(quintaro, 129, gun);
    quintaro->Translate(take, KRcommandTranslateOwn);
    EXPECT_EQ(Kinds(*take), std::vector<uint32_t>{265});
    delete take;
}

// Commands that arrive undecided get 8, while a priority already set, here 3, is left as it is.
// Command 128 is compared with the result of the base class, so the test holds whatever number
// that class chooses.
TEST_F(QuintaroTest, AnUndecided127GetsEightAnd128ThePlayerCharactersPriority) {
    TestQuintaro* quintaro = MakeQuintaro({100, 100});
    for (uint32_t command : {127u, 129u, 130u, 131u, 132u, 133u, 177u}) {
        KRSequenceElement* element = Command(quintaro, command, nullptr, KRSequenceElement::kUndecided);
        EXPECT_EQ(quintaro->DeterminePriority(element), 8) << command;
        element->mePriority = 3;
        EXPECT_EQ(quintaro->DeterminePriority(element), 3) << command;
        delete element;
    }
    KRSequenceElement* whirl = Command(quintaro, 128, nullptr, KRSequenceElement::kUndecided);
    EXPECT_EQ(quintaro->DeterminePriority(whirl), quintaro->KRElementActorPC::DeterminePriority(whirl));
    delete whirl;
}

TEST_F(QuintaroTest, ADisabledActionRefusesItsCommands) {
    // Pairs a command with the index of the action that gates it. MakeQuintaro allows every
    // action, so clearing this one flag is the sole reason for a refusal.
    for (auto [command, flag] : {std::pair{63u, 3}, std::pair{127u, 2}, std::pair{128u, 4}, std::pair{131u, 5}}) {
        TestQuintaro* quintaro = MakeQuintaro({100, 100});
        quintaro->marrayActionAvailable[flag] = 0;
        auto* sequence = new KRSequence;
        KRSequenceElement* element = Command(quintaro, command);
        // Here the element joins a sequence that is launched, because Instruct works on commands
        // in progress. It therefore must not be deleted by the test as the loose ones are.
        element->AppendToSequence(sequence);
        mpManager->LaunchSequence(sequence);
        EXPECT_EQ(quintaro->Instruct(element), 0) << command;
        EXPECT_EQ(element->meState, KRsequenceStateFailed) << command;
    }
}

TEST_F(QuintaroTest, AtTheGunAShotNeedsAmmunitionAndAimsSixteenBelowThePoint) {
    TestQuintaro* quintaro = MakeQuintaro({100, 100});
    KRElementObject* gun = MakeObject({100, 100}, 12);
    // Being at the gun takes three things together: the gun itself, the stance and the posture.
    // They are set directly, without running the order that takes the gun up.
    quintaro->mpGattling = gun;
    quintaro->mulWeaponStance = KRElementActorPC::kStanceGattling;
    quintaro->SetStates(KRpostureAtGatling, 0);
    // With no ammunition the translation fails the element and adds no order, so nothing is left
    // to play.
    gun->SetQuantity(0);
    KRSequenceElement* dry = Command(quintaro, 50);
    dry->mPoint = QLGeoPoint2D(200, 100);
    quintaro->Translate(dry, KRcommandTranslateOwn);
    EXPECT_TRUE(dry->mlstOrders.IsEmpty());
    EXPECT_EQ(dry->meState, KRsequenceStateFailed);
    delete dry;

    gun->SetQuantity(40);
    KRSequenceElement* shot = Command(quintaro, 50);
    shot->mPoint = QLGeoPoint2D(100, 200);
    quintaro->Translate(shot, KRcommandTranslateOwn);
    ASSERT_EQ(Kinds(*shot), std::vector<uint32_t>{69});
    // The ground point moves 16 down the map, 200 + 16 = 216, and the order carries the same 16 as
    // its height. The facing is still worked out toward the south: directions run in 16 steps with
    // north 0, east 4, south 8 and west 12.
    EXPECT_FLOAT_EQ(shot->mPoint.y, 216.0f);
    EXPECT_FLOAT_EQ(shot->mlstOrders[0]->mVector3D.y, 216.0f);
    EXPECT_FLOAT_EQ(shot->mlstOrders[0]->mVector3D.z, 16.0f);
    EXPECT_EQ(quintaro->mpSprite->muwDesiredDirection, 8) << "south, toward the point";
    delete shot;
}

TEST_F(QuintaroTest, PosturesHeLeavesFirst) {
    struct Case {
        const char* name;
        int bodies;
        uint16_t flags;
        std::vector<uint32_t> kinds;
    };
    // One body stays up for a command that allows carrying; two never do.
    const Case cases[] = {
        {"one body, carrying allowed", 1, 0x0005, {}}, {"two bodies, carrying allowed", 2, 0x0005, {43}},
        {"one body", 1, 0x0001, {43}},                 {"through a door", 2, 0x0401, {269}},
        {"may stay", 2, 0x0083, {}},
    };
    // Flag 0x0001 asks him to be free and 0x0004 lets him carry. Thus 0x0005 leaves one body up
    // but inserts drop 43 for two, 0x0401 drops through the door with 269, and 0x0083 leaves both
    // bodies where they are.
    for (const Case& c : cases) {
        TestQuintaro* quintaro = MakeQuintaro({100, 100});
        Shoulders(*quintaro, c.bodies);
        KRSequenceElement* element = Command(quintaro, 22, nullptr, 1);
        // The transition reads and updates the posture noted on the element, not his own. After an
        // inserted drop the note says standing, because that is how he will be when the command
        // proper begins; he himself has not moved yet.
        element->meSubjectPosture = KRpostureCarrying;
        EXPECT_TRUE(quintaro->MakePostureTransition(c.flags, element)) << c.name;
        EXPECT_EQ(Kinds(*element), c.kinds) << c.name;
        EXPECT_EQ(element->meSubjectPosture, c.kinds.empty() ? KRpostureCarrying : KRpostureStanding) << c.name;
        delete element;
    }
    // In his siesta anything but the siesta's own commands gets him up.
    for (uint32_t command : {22u, 50u, 63u, 64u, 131u}) {
        // Order 85 gets him up, even with flags of 0, for the commands other than 63 and 64. Those
        // two belong to the siesta and leave him crouching.
        TestQuintaro* quintaro = MakeQuintaro({100, 100});
        quintaro->SetStates(KRpostureCrouching, 0);
        KRSequenceElement* element = Command(quintaro, command);
        element->meSubjectPosture = KRpostureCrouching;
        EXPECT_TRUE(quintaro->MakePostureTransition(0, element)) << command;
        const bool up = command != 63 && command != 64;
        EXPECT_EQ(Kinds(*element), up ? std::vector<uint32_t>{85} : std::vector<uint32_t>{}) << command;
        EXPECT_EQ(element->meSubjectPosture, up ? KRpostureStanding : KRpostureCrouching) << command;
        delete element;
    }
    // At the gun a command needing him free puts it down first.
    for (auto [flags, down] : {std::pair{uint16_t{0x0001}, true}, std::pair{uint16_t{0x0041}, false},
                               std::pair{uint16_t{0x0002}, false}, std::pair{uint16_t{0x0000}, false}}) {
        // 0x0001 alone makes him put the gun down. Adding 0x0040 lets him keep it, and without
        // 0x0001 he keeps it too.
        TestQuintaro* quintaro = MakeQuintaro({100, 100});
        quintaro->SetStates(KRpostureAtGatling, 0);
        KRSequenceElement* element = Command(quintaro, 22);
        element->meSubjectPosture = KRpostureAtGatling;
        EXPECT_TRUE(quintaro->MakePostureTransition(flags, element)) << flags;
        EXPECT_EQ(element->meSubjectPosture, down ? KRpostureStanding : KRpostureAtGatling) << flags;
        delete element;
    }
}

TEST_F(QuintaroTest, AStoneReaches461ButNot462AndNeedsATemplate) {
    TestQuintaro* quintaro = MakeQuintaro({100, 100});
    // Reach is measured from his hand, not from his feet, so the targets are set off from the hand
    // along x, with y and z equal to the hand's. That makes the distance exactly the number in the
    // loop.
    QLGeoPoint3D hand;
    quintaro->ComputeHandPoint(hand);
    KRSequenceElement* element = Command(quintaro, 131);
    for (const float distance : {461.0f, 462.0f}) {
        element->mPoint3D = QLGeoVector3D(hand.x + distance, hand.y, hand.z);
        EXPECT_EQ(quintaro->CheckSequenceElementValidity(element, true), distance < 462.0f) << distance;
    }
    // Well within reach from here on, so that the stock and the template are what decide the next
    // answers.
    element->mPoint3D = QLGeoVector3D(hand.x + 100, hand.y, hand.z);
    quintaro->mswStoneCount = 0;
    EXPECT_FALSE(quintaro->CheckSequenceElementValidity(element, true)) << "no stone";
    quintaro->mswStoneCount = 1;
    EXPECT_TRUE(quintaro->CheckSequenceElementValidity(element, true));
    quintaro->mpStone = nullptr;
    EXPECT_FALSE(quintaro->CheckSequenceElementValidity(element, true)) << "no template";
    // Translate has to check the template for itself: a command can get here without a validity
    // check, and it must fail rather than throw nothing.
    quintaro->Translate(element, KRcommandTranslateOwn);
    EXPECT_EQ(element->meState, KRsequenceStateFailed);
    delete element;
    // A dead target takes no stone.
    Body* dead = MakeBody({150, 100}, 0);
    // A new Quintaro is needed because the one above has lost his stone template, which would
    // refuse the throw whatever the target.
    quintaro = MakeQuintaro({100, 100});
    KRSequenceElement* atDead = Command(quintaro, 131, dead);
    EXPECT_FALSE(quintaro->CheckSequenceElementValidity(atDead, true));
    delete atDead;
    // The tequila needs a bottle and its template.
    KRSequenceElement* tequila = Command(quintaro, 127);
    EXPECT_TRUE(quintaro->CheckSequenceElementValidity(tequila, true));
    quintaro->mpBottle = nullptr;
    EXPECT_FALSE(quintaro->CheckSequenceElementValidity(tequila, true));
    quintaro->Translate(tequila, KRcommandTranslateOwn);
    EXPECT_EQ(tequila->meState, KRsequenceStateFailed);
    delete tequila;
}

// The cart is pushed with his back to the way it goes, so the result is the path's direction
// turned by 8 of 16 steps: south 8 becomes 0, and east 4 becomes 12. Two equal points have no
// direction, and the third argument comes back unchanged.
TEST_F(QuintaroTest, APushFacesAwayFromThePathAndAPathWithoutLengthKeepsHisFacing) {
    EXPECT_EQ(KRQuintaro::PushDirection({100, 100}, {100, 300}, 3), 0) << "the path runs south: he faces north";
    EXPECT_EQ(KRQuintaro::PushDirection({100, 100}, {300, 100}, 3), 12);
    EXPECT_EQ(KRQuintaro::PushDirection({100, 100}, {100, 100}, 3), 3);
}

TEST_F(QuintaroTest, InsideABuildingHisDoorwayPostureLetsAThrowOutRunButALiftDoesNot) {
    auto* building = GridTest::Rect<KRSectorBuilding>(0x2003, 600, 100, 700, 200);
    ASSERT_TRUE(mpGrid->AddSector(building, 0, true));
    for (bool inside : {true, false}) {
        TestQuintaro* quintaro = MakeQuintaro({650, 150});
        // MakeQuintaro puts him on the ground sector wherever he stands, so being inside is set
        // here. Both rounds use the same point, which shows that the sector decides and not the
        // position.
        quintaro->mpSprite->mpSector = inside ? static_cast<KRSector*>(building) : mpGround;
        quintaro->SetStates(KRpostureOnLift, 0);
        KRSequenceElement* out = Command(quintaro, 177, MakeBody({660, 150}));
        out->meSubjectPosture = KRpostureOnLift;
        uint16_t action = 0, posture = 0, last = 0;
        // Command 177 gives 0x4001, and with the marker bit masked off that is 0x0001, the demand
        // to be free. From the doorway posture this succeeds inside a building without an inserted
        // order and is refused outside.
        quintaro->GetTransitionFlags(out, action, posture, last);
        // The posture word as the transition reads it, its marker bit off.
        EXPECT_EQ(quintaro->MakePostureTransition(static_cast<uint16_t>(posture & 0x1FFF), out), inside) << inside;
        EXPECT_TRUE(Kinds(*out).empty()) << inside;
        delete out;
    }
}

TEST_F(QuintaroTest, ThrowingOutNeedsADoor) {
    TestQuintaro* quintaro = MakeQuintaro({100, 100}, {160});
    Body* villain = MakeBody({120, 100});
    KRSequenceElement* out = Order(*quintaro, 177, 270, villain);
    // The element has no door. The validity check refuses it, and if the order runs all the same
    // it finishes at once and queues nothing for the villain, instead of using a missing door.
    EXPECT_FALSE(quintaro->CheckSequenceElementValidity(out, true));
    const int queued = mpManager->mlstToGo.Count();
    EXPECT_EQ(quintaro->Execute(quintaro->mpRunningElement->mlstOrders[0]), KRexecuteResultFinished);
    EXPECT_EQ(mpManager->mlstToGo.Count(), queued);
}

// --- orders --------------------------------------------------------------------------

TEST_F(QuintaroTest, ASecondBodyPutsTheFirstDownForTheLiftAndHeCarriesBoth) {
    TestQuintaro* quintaro = MakeQuintaro({100, 100}, {41});
    Body* first = Shoulders(*quintaro, 1)[0];
    Body* second = MakeBody({110, 100});
    Order(*quintaro, 79, 41, second, {110, 100});
    // One tick is enough to lay the first body down. Its carrier link is cleared, but he stays in
    // the carrying posture and keeps it as his first body until the lift ends.
    quintaro->Hourglass();
    EXPECT_EQ(first->mpCarrier, nullptr) << "down for the lift";
    EXPECT_EQ(first->GetPosture(), KRpostureLying);
    // The body takes his facing plus an offset: 4 + 6 = 10.
    EXPECT_EQ(first->mpSprite->muwDirection, 10) << "his east turned 6";
    EXPECT_EQ(quintaro->GetPosture(), KRpostureCarrying);
    RunOut(*quintaro);
    EXPECT_EQ(quintaro->mpCarriedBody, first);
    EXPECT_EQ(quintaro->mpSecondBody, second);
    EXPECT_EQ(first->mpCarrier, quintaro);
    EXPECT_EQ(second->mpCarrier, quintaro);
    // Animation 109 belongs to the body in the first place and 110 to the one in the second, so
    // these two values show which slot a body ended up in.
    EXPECT_EQ(first->meIdleAnimation, 109u);
    EXPECT_EQ(second->meIdleAnimation, 110u);
    EXPECT_TRUE(quintaro->IsDoubleTransporting());
    EXPECT_EQ(quintaro->GetPosture(), KRpostureCarrying);
    // A dead first body goes down dead.
    TestQuintaro* other = MakeQuintaro({300, 100}, {41});
    Body* dead = MakeBody({300, 100}, 0);
    dead->SetCarrier(other);
    other->mpCarriedBody = dead;
    other->SetStates(KRpostureCarrying, 0);
    // This one has no second body yet and carries a dead man, who must keep the dead posture when
    // laid down and not be turned into an unconscious one.
    Order(*other, 79, 41, MakeBody({310, 100}), {310, 100});
    other->Hourglass();
    EXPECT_EQ(dead->GetPosture(), KRpostureDead);
}

// A lift cut short after the first body went down for it puts the first
// back on his shoulders rather than leave it on the ground as his.
TEST_F(QuintaroTest, ALiftCutShortPutsTheFirstBodyBackOnHisShoulders) {
    TestQuintaro* quintaro = MakeQuintaro({100, 100}, {41});
    Body* first = Shoulders(*quintaro, 1)[0];
    Body* second = MakeBody({110, 100});
    KRSequenceElement* lift = Order(*quintaro, 79, 41, second, {110, 100});
    quintaro->Hourglass();
    ASSERT_EQ(first->mpCarrier, nullptr);
    // Stopping the element is the whole trigger: no further tick runs. The first body is back up
    // by the time SetState returns, and the second was never taken.
    lift->SetState(KRsequenceStateStopped, 1);
    EXPECT_EQ(first->mpCarrier, quintaro);
    EXPECT_EQ(first->GetPosture(), KRpostureCarried);
    EXPECT_EQ(first->meIdleAnimation, 109u);
    EXPECT_EQ(quintaro->mpCarriedBody, first);
    EXPECT_EQ(quintaro->mpSecondBody, nullptr);
    EXPECT_EQ(quintaro->GetPosture(), KRpostureCarrying);
    EXPECT_EQ(second->mpCarrier, nullptr);
}

TEST_F(QuintaroTest, ADropLaysTheSecondBodyTurnedNothingAndTheFirstTurnedSix) {
    TestQuintaro* quintaro = MakeQuintaro({100, 100}, {43});
    const std::vector<Body*> bodies = Shoulders(*quintaro, 2);
    // The drop point lies 30 east of him, and both bodies are to be relocated there. They differ
    // in facing: the second keeps his 4, and the first gets 4 + 6 = 10.
    Order(*quintaro, 80, 43, nullptr, {130, 100});
    RunOut(*quintaro);
    EXPECT_EQ(quintaro->mpCarriedBody, nullptr);
    EXPECT_EQ(quintaro->mpSecondBody, nullptr);
    EXPECT_EQ(quintaro->GetPosture(), KRpostureStanding);
    EXPECT_EQ(quintaro->meIdleAnimation, 0u);
    EXPECT_EQ(bodies[1]->mpSprite->muwDirection, 4) << "second: offset 0";
    EXPECT_EQ(bodies[0]->mpSprite->muwDirection, 10) << "first: offset 6";
    for (Body* body : bodies) {
        EXPECT_EQ(body->mpCarrier, nullptr);
        EXPECT_EQ(body->mpointRelocate, QLGeoPoint2D(130, 100));
    }
    // An urgent drop lets both go at once.
    TestQuintaro* hurried = MakeQuintaro({300, 100}, {43});
    const std::vector<Body*> two = Shoulders(*hurried, 2);
    KRSequenceElement* drop = Order(*hurried, 80, 43, nullptr, {330, 100});
    // Priority 3 instead of the usual 8 makes the drop urgent. A single tick then frees both
    // slots, and the offsets differ from the slow drop: the first body gets 4 + 1 = 5 and the
    // second 4 + 6 = 10.
    drop->mePriority = 3;
    hurried->Hourglass();
    EXPECT_EQ(hurried->mpCarriedBody, nullptr);
    EXPECT_EQ(hurried->mpSecondBody, nullptr);
    EXPECT_EQ(two[0]->mpSprite->muwDirection, 5) << "first: offset 1";
    EXPECT_EQ(two[1]->mpSprite->muwDirection, 10) << "second: offset 6";
}

TEST_F(QuintaroTest, AfterADropIntoABuildingAPickUpFillsTheFirstSlot) {
    auto* building = GridTest::Rect<KRSectorBuilding>(0x2003, 600, 100, 700, 200);
    ASSERT_TRUE(mpGrid->AddSector(building, 0, true));
    KRDoor* door = GridTest::AddLinkedDoor(*mpGrid, mpGround, {480, 150}, building, {620, 150});
    TestQuintaro* quintaro = MakeQuintaro({470, 150}, {41, 43});
    const std::vector<Body*> bodies = Shoulders(*quintaro, 2);
    KRSequenceElement* drop = Order(*quintaro, 22, 269, nullptr, {470, 150});
    // Order does not set a door, so it is added before the first tick; order 269 puts the bodies
    // through it.
    drop->mpDoor = door;
    RunOut(*quintaro);
    EXPECT_EQ(quintaro->mpCarriedBody, nullptr);
    EXPECT_EQ(quintaro->mpSecondBody, nullptr);
    EXPECT_EQ(quintaro->GetPosture(), KRpostureStanding);
    for (Body* body : bodies) {
        // A body dropped through the door is out of play but not lost: it belongs to the building,
        // sits at the door's middle point and is listed among the occupants. All three have to
        // agree.
        EXPECT_FALSE(body->IsInPlay());
        EXPECT_EQ(body->mpSprite->mpSector, building);
        EXPECT_EQ(body->mpSprite->mPositionMap, door->mMiddlePoint);
        EXPECT_NE(building->mlistOccupants.Find(body), -1);
    }
    // A slot that still held a body after the drop would send this one to the second place.
    // Landing in the first, with animation 109, shows that both were cleared.
    Body* next = MakeBody({480, 150});
    Order(*quintaro, 79, 41, next, {480, 150});
    RunOut(*quintaro);
    EXPECT_EQ(quintaro->mpCarriedBody, next);
    EXPECT_EQ(quintaro->mpSecondBody, nullptr);
    EXPECT_EQ(next->meIdleAnimation, 109u);
}

TEST_F(QuintaroTest, ACarryRunPassesTheDoorAtItsLegsEnd) {
    auto* yard = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 600, 0, 900, 500);
    ASSERT_TRUE(mpGrid->AddSector(yard, 0, true));
    KRDoor* door = GridTest::AddLinkedDoor(*mpGrid, mpGround, {490, 150}, yard, {610, 150});
    for (uint32_t command : {22u, 23u}) {
        TestQuintaro* quintaro = MakeQuintaro({480, 150}, {42});
        Shoulders(*quintaro, 1);
        KRSequenceElement* run = Order(*quintaro, command, 230, nullptr, {490, 150});
        (void)run;
        // The test starts in the middle of a leg that leads to a door: the door, its direction and
        // a cleared new-order flag are set by hand, as there is no path to set them. Execute is
        // then called directly, so no other part of a tick interferes.
        quintaro->mpSprite->mpDoor = door;
        quintaro->mpSprite->mbDoorDirection = 1;
        quintaro->mbNewOrder = 0;
        // He has 10 units to go, from x = 480 to 490, and 50 ticks to do it. The loop ends when
        // the order reports finished, and by then he must belong to the yard beyond the door.
        int32_t result = KRexecuteResultRunning;
        for (int tick = 0; tick < 50 && result != KRexecuteResultFinished; ++tick)
            result = quintaro->Execute(quintaro->mpRunningElement->mlstOrders[0]);
        EXPECT_EQ(result, KRexecuteResultFinished) << command;
        EXPECT_EQ(quintaro->mpSprite->mpSector, yard) << command;
    }
}

// A script zone from x = 150 to 200 crossed with two bodies on his
// shoulders: walking in, the first comes with him; the second only while
// his sprite plays animation 11. Each walks out with him.
TEST_F(QuintaroTest, HisBodiesCrossAScriptZonesBorderWithHim) {
    auto* zone = GridTest::Rect<KRSectorScript>(KRsectorTypeScriptArea, 150, 0, 200, 200);
    ASSERT_TRUE(mpGrid->AddSector(zone, 0, true));
    // The zone needs its border lines in the grid as well as its area, since entering and leaving
    // are noticed when a step crosses a line. Finalize comes after both have been added.
    ASSERT_TRUE(mpGrid->AddSectorLines(zone, 0, true));
    ASSERT_TRUE(mpGrid->Finalize());
    const auto occupants = [&] {
        return std::vector<KRElementActor*>(zone->mlistOccupants.begin(), zone->mlistOccupants.end());
    };
    TestQuintaro* quintaro = MakeQuintaro({140, 100}, {KRQuintaro::kCarryIdle});
    const std::vector<Body*> bodies = Shoulders(*quintaro, 2);
    // The walk is in two parts: from 140 to 170 he crosses the border at 150 and stays inside,
    // then on to 220 he crosses the one at 200. The occupants are compared in the order they
    // entered, with him first.
    Order(*quintaro, 22, 230, nullptr, {170, 100});
    RunOut(*quintaro);
    ASSERT_GT(quintaro->GetMapPoint().x, 150.0f);
    EXPECT_EQ(occupants(), (std::vector<KRElementActor*>{quintaro, bodies[0]})) << "carrying, not animation 11";
    Order(*quintaro, 22, 230, nullptr, {220, 100});
    RunOut(*quintaro);
    ASSERT_GT(quintaro->GetMapPoint().x, 200.0f);
    // The zone must be empty here for the next part as well, which expects exactly three
    // occupants.
    EXPECT_TRUE(occupants().empty());

    // Playing animation 11 as he steps in, both bodies come.
    TestQuintaro* other = MakeQuintaro({140, 50}, {KRQuintaro::kCarryIdle});
    const std::vector<Body*> two = Shoulders(*other, 2);
    KRSprite& sprite = *other->mpSprite;
    // The step is staged by hand so that the animation is certain to be 11 at the moment of
    // crossing. The previous x of 140 and the new x of 160 lie on either side of the border at
    // 150.
    sprite.mulAnimation = KRQuintaro::kZoneSecondBodyAnimation;
    sprite.mPreviousPositionMap = QLGeoPoint2D(140, 50);
    sprite.SetPositionMap(QLGeoPoint2D(160, 50));
    sprite.ComputePositionAll();
    other->CheckForLineCrossing();
    EXPECT_EQ(occupants(), (std::vector<KRElementActor*>{other, two[0], two[1]}));
}

TEST_F(QuintaroTest, HeTakesTheGunUpIntoItsPosture) {
    TestQuintaro* quintaro = MakeQuintaro({100, 100}, {88});
    // The gun lies 20 south of him, which is why he ends up facing 8.
    KRElementObject* gun = MakeObject({100, 120}, 12);
    Order(*quintaro, 129, 88, gun);
    RunOut(*quintaro);
    // Taking up the gun changes several things that later code expects together: the gun is held
    // and out of play, and posture, stance and idle animation all switch to the gun.
    EXPECT_EQ(quintaro->mpGattling, gun);
    EXPECT_FALSE(gun->IsInPlay());
    EXPECT_EQ(quintaro->GetPosture(), KRpostureAtGatling);
    EXPECT_EQ(quintaro->mulWeaponStance, KRElementActorPC::kStanceGattling);
    EXPECT_EQ(quintaro->meIdleAnimation, 68u);
    EXPECT_EQ(quintaro->mpSprite->muwDirection, 8) << "facing the gun";
    // Ready to fire: a burst needs no draw first.
    EXPECT_EQ(quintaro->meActionState, KRactionStateAiming);
    gun->SetQuantity(40);
    KRSequenceElement* burst = Command(quintaro, 50);
    burst->mPoint = QLGeoPoint2D(100, 200);
    uint16_t action = 0, posture = 0, last = 0;
    quintaro->GetTransitionFlags(burst, action, posture, last);
    // The action flags of command 50 are met by the aiming state, so the transition succeeds and
    // inserts no order ahead of the burst.
    EXPECT_TRUE(quintaro->MakeActionTransition(action, burst));
    EXPECT_TRUE(Kinds(*burst).empty());
    delete burst;
    // A second gun is not his while he has one.
    KRSequenceElement* again = Command(quintaro, 129, MakeObject({100, 110}, 12));
    EXPECT_FALSE(quintaro->CheckSequenceElementValidity(again, true));
    delete again;
}

TEST_F(QuintaroTest, ABottleSetDownLyingLeavesHimLyingAndIsANewObject) {
    for (uint32_t kind : {86u, 249u}) {
        TestQuintaro* quintaro = MakeQuintaro({100, 100}, {86, 183});
        quintaro->SetStates(kind == 249 ? KRpostureLying : KRpostureStanding, 0);
        // New elements are added at the end, so the bottle set down will be found at this index.
        // The count is taken after MakeQuintaro, which adds him and his two templates.
        const int before = mpEngine->marrayElements.Count();
        Order(*quintaro, 127, kind, nullptr, {120, 110});
        RunOut(*quintaro);
        EXPECT_EQ(quintaro->GetPosture(), kind == 249 ? KRpostureLying : KRpostureStanding) << kind;
        // One of the 2 bottles is gone from his stock, and what lies on the ground is a new
        // object. The template stays out of play for the next time.
        EXPECT_EQ(quintaro->mswBottleCount, 1) << kind;
        ASSERT_EQ(mpEngine->marrayElements.Count(), before + 1) << kind;
        KRElement* bottle = mpEngine->marrayElements[before];
        auto* object = dynamic_cast<KRElementObject*>(bottle);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(bottle->IsInPlay());
        EXPECT_EQ(object->muwObjectType, 1);
        EXPECT_EQ(object->GetObjectAnimation(), 123u);
        EXPECT_EQ(bottle->mpSprite->mPositionMap, QLGeoPoint2D(120, 110));
    }
    // Without a maker of copies nothing is set down, and it is said.
    KRElementObjectInterface::mpCopier = nullptr;
    TestQuintaro* quintaro = MakeQuintaro({100, 100}, {86});
    LogCapture log;
    Order(*quintaro, 127, 86, nullptr, {120, 110});
    RunOut(*quintaro);
    // Stock is spent on success alone: with no copy made, both bottles remain, and the log says
    // why.
    EXPECT_EQ(quintaro->mswBottleCount, 2);
    EXPECT_EQ(log.Count("no bottle template"), 1u);
}

TEST_F(QuintaroTest, PickingUpBottlesAndStonesCountsThemAndTakesThemOutOfPlay) {
    TestQuintaro* quintaro = MakeQuintaro({100, 100}, {87, 41});
    KRElementObject* bottle = MakeObject({110, 100}, 1);
    Order(*quintaro, 132, 87, bottle);
    RunOut(*quintaro);
    // The stocks go from 2 to 3 bottles and, below, from 6 to 7 stones. The objects are taken out
    // of play rather than destroyed, so the test can still ask them.
    EXPECT_EQ(quintaro->mswBottleCount, 3);
    EXPECT_FALSE(bottle->IsInPlay());
    KRElementObject* stone = MakeObject({110, 100}, 15);
    Order(*quintaro, 130, 202, stone);
    RunOut(*quintaro);
    EXPECT_EQ(quintaro->mswStoneCount, 7);
    EXPECT_FALSE(stone->IsInPlay());
    // Out of reach, nothing.
    KRElementObject* far = MakeObject({300, 100}, 15);
    Order(*quintaro, 130, 202, far);
    // The stone lies 200 away, so the order runs to its end without effect: the count stays at 7
    // and the stone stays in play.
    RunOut(*quintaro);
    EXPECT_EQ(quintaro->mswStoneCount, 7);
    EXPECT_TRUE(far->IsInPlay());
}

TEST_F(QuintaroTest, StonesAt150And250FlyArcs30And20) {
    // A near throw flies a higher arc than a far one: 150 along x still gets 30, while 250 gets
    // 20.
    EXPECT_EQ(KRQuintaro::StoneArc(QLGeoVector3D(150, 0, 0)), 30.0f);
    EXPECT_EQ(KRQuintaro::StoneArc(QLGeoVector3D(250, 0, 0)), 20.0f);
    EXPECT_EQ(KRQuintaro::StoneArc(QLGeoVector3D(0, 160, 0)), 20.0f) << "150 and more once squashed";
    TestQuintaro* quintaro = MakeQuintaro({100, 100});
    QLGeoPoint3D hand;
    quintaro->ComputeHandPoint(hand);
    // Counted so that each throw can be seen to add one stone to the engine. The two throws also
    // bring the stock from 6 to 4, and the arcs are recorded in the order thrown.
    const int before = mpEngine->marrayElements.Count();
    for (const float distance : {150.0f, 250.0f})
        quintaro->ThrowStone(QLGeoPoint3D(hand.x + distance, hand.y, hand.z), nullptr);
    EXPECT_EQ(gQuintaroArcs, (std::vector<float>{30.0f, 20.0f}));
    EXPECT_EQ(quintaro->mswStoneCount, 4);
    EXPECT_EQ(mpEngine->marrayElements.Count(), before + 2);
    // Without a template, nothing flies.
    quintaro->mpStone = nullptr;
    LogCapture log;
    // Without a template the throw logs and leaves the stock at 4, the same rule as for the
    // bottles: nothing is spent unless something is created.
    quintaro->ThrowStone(QLGeoPoint3D(hand.x + 100, hand.y, hand.z), nullptr);
    EXPECT_EQ(quintaro->mswStoneCount, 4);
    EXPECT_EQ(log.Count("no stone"), 1u);
}

// A halted cart whose handle lies at `hook`, standing still.
KRElementMobile* QuintaroCart(KREngine& engine, QLGeoPoint2D at, QLGeoPoint2D hook) {
    auto* cart = new KRElementMobile;
    cart->mbInPlay = 1;
    cart->mbHalted = 1;
    cart->mfSpeed = 0.0f;
    // The handle is set apart from the cart's own position, so tests can place the two
    // independently and see which one reach is measured to.
    cart->mInteractionPoint = hook;
    engine.marrayElements.InsertLast(cart);
    cart->mpSprite->SetPositionMap(at);
    cart->mpSprite->ComputePositionAll();
    return cart;
}

TEST_F(QuintaroTest, APushHooksHimOnReleasesTheCartAndItsEndHaltsAndUnhooks) {
    KRElementMobile* cart = QuintaroCart(*mpEngine, {110, 100}, {104, 100});
    TestQuintaro* quintaro = MakeQuintaro({100, 100}, {3, 99});
    KRSequenceElement* push = Order(*quintaro, 133, 92, cart);
    // The first tick hooks him to the cart and releases its brake. From then on cart and pusher
    // are linked, and the end of the push has to undo both.
    quintaro->Hourglass();
    EXPECT_EQ(cart->mpHookedActor, quintaro);
    EXPECT_EQ(cart->mbHalted, 0);
    EXPECT_EQ(quintaro->meIdleAnimation, 92u);
    // At a standstill he leans on the handle; once it rolls, he steps.
    KRSprite& sprite = *quintaro->mpSprite;
    // His frame follows the cart's speed: six ticks at speed 0 must not change it, and once the
    // speed is 2 it must change at some point within twelve ticks.
    const uint16_t held = sprite.muwFrame;
    for (int tick = 0; tick < 6; ++tick) quintaro->Hourglass();
    EXPECT_EQ(sprite.muwFrame, held);
    cart->mfSpeed = 2.0f;
    bool stepped = false;
    for (int tick = 0; tick < 12; ++tick) {
        quintaro->Hourglass();
        stepped = stepped || sprite.muwFrame != held;
    }
    EXPECT_TRUE(stepped);
    // A push does not finish by itself; the order keeps returning running, as the last five
    // results show. It has to be ended from outside, which the card below does.
    EXPECT_EQ(push->meState, KRsequenceStateRunning);
    for (int32_t result : std::vector<int32_t>(quintaro->mResults.end() - 5, quintaro->mResults.end()))
        EXPECT_EQ(result, KRexecuteResultRunning);
    // The end of the push is handled here and not in a tick. It clears his idle animation, halts
    // the cart and unhooks him, so a push that is broken off does not leave the cart rolling or
    // tied to him.
    quintaro->SendCondolationCard(push);
    EXPECT_EQ(quintaro->meIdleAnimation, 0u);
    EXPECT_EQ(cart->mbHalted, 1);
    EXPECT_EQ(cart->mpHookedActor, nullptr);
}

TEST_F(QuintaroTest, APushFacesAgainstTheCartsPathAndReachesItsHandle) {
    // The path runs east: he turns to face west; a cart without a path
    // leaves his facing.
    KRPath::Waypoints ways;
    // Two points, (100, 200) and (400, 200), are enough to give the path its eastward direction.
    for (int16_t x : {100, 400}) {
        auto* way = new KRWaypoint;
        way->mswX = x;
        way->mswY = 200;
        ways.InsertLast(way);
    }
    KRElementMobile* cart = QuintaroCart(*mpEngine, {300, 300}, {104, 100});
    cart->mpPath = new KRPath;
    // The path borrows a list that lives on this test's stack, while the cart stays in the engine.
    // The pointer is therefore cleared again before the test ends.
    cart->mpPath->mpWaypoints = &ways;
    TestQuintaro* quintaro = MakeQuintaro({100, 100});
    KRSequenceElement* push = Command(quintaro, 133, cart);
    quintaro->Translate(push, KRcommandTranslateOwn);
    EXPECT_EQ(Kinds(*push), std::vector<uint32_t>{92});
    EXPECT_EQ(push->mlstOrders[0]->mpTarget, cart);
    // Compared with PushDirection for the same two points, and with 12 as a fixed number below, so
    // that a mistake in the helper cannot hide behind itself.
    EXPECT_EQ(quintaro->mpSprite->muwDesiredDirection, KRQuintaro::PushDirection({100, 200}, {400, 200}, 0));
    EXPECT_EQ(quintaro->mpSprite->muwDesiredDirection, 12) << "west";
    // Reach runs to the handle, wherever the cart's own point lies.
    EXPECT_TRUE(quintaro->CheckSequenceElementValidity(push, true));
    // The handle is now about 45 away, although the cart itself is moved to within 10. The refusal
    // shows that the handle counts. With false as the second argument reach is left out, and the
    // same push is valid.
    cart->mInteractionPoint = QLGeoPoint2D(105, 145);
    cart->mpSprite->SetPositionMap(QLGeoPoint2D(110, 100));
    EXPECT_FALSE(quintaro->CheckSequenceElementValidity(push, true));
    EXPECT_TRUE(quintaro->CheckSequenceElementValidity(push, false));
    delete push;
    cart->mpPath->mpWaypoints = nullptr;

    KRElementMobile* bare = QuintaroCart(*mpEngine, {120, 100}, {104, 100});
    // Set to a value that differs from the 12 of the push above, so a cart without a path can be
    // seen to leave it alone.
    quintaro->mpSprite->muwDesiredDirection = 3;
    KRSequenceElement* other = Command(quintaro, 133, bare);
    quintaro->Translate(other, KRcommandTranslateOwn);
    EXPECT_EQ(quintaro->mpSprite->muwDesiredDirection, 3);
    delete other;
}

TEST_F(QuintaroTest, AtTheGunACommandNeedingHimFreePutsItDownWhereHeStands) {
    TestQuintaro* quintaro = MakeQuintaro({100, 100}, {88, 90});
    KRElementObject* gun = MakeObject({100, 120}, 12);
    Order(*quintaro, 129, 88, gun);
    RunOut(*quintaro);
    ASSERT_EQ(quintaro->mpGattling, gun);
    // The put-down the posture change inserts is the human's own.
    KRSequenceElement* walk = Command(quintaro, 22);
    walk->meSubjectPosture = KRpostureAtGatling;
    EXPECT_TRUE(quintaro->MakePostureTransition(0x0001, walk));
    EXPECT_EQ(Kinds(*walk), std::vector<uint32_t>{90});
    delete walk;
    // The inserted order was just looked at and deleted with its command, so the same kind 90 is
    // run here on its own to see its effect.
    Order(*quintaro, 62, 90);
    RunOut(*quintaro);
    // Putting the gun down reverses what taking it up changed: the gun is back in play, he holds
    // none, and posture, stance and idle animation return to their values without it.
    EXPECT_EQ(quintaro->mpGattling, nullptr);
    EXPECT_TRUE(gun->IsInPlay());
    EXPECT_EQ(quintaro->GetPosture(), KRpostureStanding);
    EXPECT_EQ(quintaro->mulWeaponStance, KRElementActorPC::kStanceFirearm);
    EXPECT_EQ(quintaro->meIdleAnimation, 0u);
    // Free again, he may take it up once more.
    KRSequenceElement* again = Command(quintaro, 129, gun);
    // Reach is left out by the false, so the answer depends on his no longer having a gun.
    EXPECT_TRUE(quintaro->CheckSequenceElementValidity(again, false));
    delete again;
}

TEST_F(QuintaroTest, AtTheGunHeIdlesOnItsRowsAndABurstSpendsItsAmmunition) {
    TestQuintaro* quintaro = MakeQuintaro({100, 100}, {68, 69, 89});
    KRElementObject* gun = MakeObject({100, 100}, 12);
    gun->SetQuantity(40);
    // A gun he is using is out of play, so the hand-made state matches the one that taking it up
    // leaves behind.
    gun->mbInPlay = 0;
    quintaro->mpGattling = gun;
    quintaro->SetGatlingStance(true);
    quintaro->SetStates(KRpostureAtGatling, 0);
    for (uint32_t idle : {67u, 68u}) {
        quintaro->meIdleAnimation = idle;
        // Executing without an order plays his idle. Both 67 and 68 have to end up on row 89, and
        // the posture must stay at the gun.
        quintaro->Execute(nullptr);
        EXPECT_EQ(quintaro->mpSprite->mulAnimation, 89u) << idle;
        EXPECT_EQ(quintaro->GetPosture(), KRpostureAtGatling) << idle;
    }
    KRSequenceElement* shot = Command(quintaro, 50);
    shot->mPoint = QLGeoPoint2D(100, 200);
    quintaro->Translate(shot, KRcommandTranslateOwn);
    ASSERT_EQ(Kinds(*shot), std::vector<uint32_t>{69});
    delete shot;
    // The running order takes the point as translation leaves it: y = 200 + 16 = 216.
    Order(*quintaro, 50, 69, nullptr, {100, 216});
    RunOut(*quintaro);
    // A burst may use more than one round, so the test asks for less than 40 and not for a fixed
    // number.
    EXPECT_LT(gun->GetQuantity(), 40);
    EXPECT_EQ(quintaro->GetPosture(), KRpostureAtGatling);
    EXPECT_EQ(quintaro->mpGattling, gun);
}

TEST_F(QuintaroTest, TheThrowOutsShoutIsReadOnceAndTheVillainSentOutByTheDoor) {
    auto* building = GridTest::Rect<KRSectorBuilding>(0x2003, 600, 100, 700, 200);
    ASSERT_TRUE(mpGrid->AddSector(building, 0, true));
    KRDoor* door = GridTest::AddLinkedDoor(*mpGrid, mpGround, {480, 150}, building, {620, 150});
    TestQuintaro* quintaro = MakeQuintaro({650, 150}, {160});
    KRSprite& sprite = *quintaro->mpSprite;
    const uint16_t first = sprite.marrayRowOfAnimation[160];
    // Animation 160 has 16 rows from this one on. All of them get the same sound, so the result
    // does not depend on which way he faces.
    for (int row = 0; row < 16; ++row)
        for (uint16_t& sound : sprite.marrayRows[first + row]->marraySoundIDs) sound = 77;
    Body* villain = MakeBody({660, 150});
    KRSequenceElement* out = Order(*quintaro, 177, 270, villain);
    out->mpDoor = door;
    const int queued = mpManager->mlstToGo.Count();
    EXPECT_EQ(quintaro->Execute(out->mlstOrders[0]), KRexecuteResultFinished);
    EXPECT_EQ(KRQuintaro::muwThrowOutSound, 77);
    ASSERT_EQ(mpManager->mlstToGo.Count(), queued + 1);
    // The villain is not moved by the order itself: a command 162 with him as subject is queued,
    // and it carries the door he is to leave by.
    const KRSequenceElement* sent = mpManager->mlstToGo[queued];
    EXPECT_EQ(sent->meCommand, 162u);
    EXPECT_EQ(sent->mpSubject, villain);
    EXPECT_EQ(sent->mpDoor, door);
    // Later throw-outs keep the cached shout without replaying the row.
    sprite.muwFrame = 0;
    for (int row = 0; row < 16; ++row)
        for (uint16_t& sound : sprite.marrayRows[first + row]->marraySoundIDs) sound = 78;
    EXPECT_EQ(quintaro->Execute(out->mlstOrders[0]), KRexecuteResultFinished);
    EXPECT_EQ(KRQuintaro::muwThrowOutSound, 77);
}

// --- saved record --------------------------------------------------------------------

class QuintaroRecordTest : public QuintaroTest {
protected:
    // The inner block closes the file before it is read back; inside it, written data might still
    // be buffered. The version is set to 295 here and in ReadBack, so that both directions use the
    // same layout.
    Bytes Written(KRQuintaro* quintaro) {
        {
            QLFile file("out.bin", QLFile::kWriteNew);
            file.mlVersion = 295;
            EXPECT_TRUE(quintaro->Serialize(file));
        }
        Bytes bytes;
        EXPECT_TRUE(ReadFileBytes("out.bin", bytes));
        return bytes;
    }
    bool ReadBack(KRQuintaro* quintaro, const Bytes& bytes) {
        EXPECT_TRUE(WriteFileBytes("in.bin", bytes));
        QLFile file("in.bin", QLFile::kRead);
        file.mlVersion = 295;
        return quintaro->Serialize(file);
    }
};

TEST_F(QuintaroRecordTest, HisRecordRoundTripsAndDamagedOnesReadAsFalse) {
    TestQuintaro* quintaro = MakeQuintaro({100, 100});
    const std::vector<Body*> bodies = Shoulders(*quintaro, 2);
    quintaro->mswStoneCount = 4;
    quintaro->mswBottleCount = 3;
    const Bytes bytes = Written(quintaro);
    ASSERT_GT(bytes.size(), static_cast<size_t>(KRQuintaro::kRecordSize));
    // Two bytes of 0x77 follow the body references at offsets 4 and 8. They serve as a marker by
    // which a reader notices that it is out of step.
    EXPECT_EQ(bytes[12], 0x77);
    EXPECT_EQ(bytes[13], 0x77);

    TestQuintaro* back = MakeQuintaro({200, 100});
    back->mulCreationID = quintaro->mulCreationID;
    ASSERT_TRUE(ReadBack(back, bytes));
    EXPECT_EQ(back->mswStoneCount, 4);
    EXPECT_EQ(back->mswBottleCount, 3);
    EXPECT_EQ(back->mpCarriedBody, bodies[0]);
    EXPECT_EQ(back->mpSecondBody, bodies[1]);
    // The lengths stop the record at different depths: nothing at all, inside the counts, inside
    // the body references, just before the marker, and beyond it.
    for (size_t length : {0u, 1u, 3u, 5u, 8u, 12u, 40u}) {
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
        EXPECT_FALSE(ReadBack(back, cut)) << length;
    }
    {
        Bytes shifted = bytes;
        // One wrong bit in the marker is enough for the record to be refused with a message of its
        // own, even though its length is right.
        shifted[12] = 0x76;
        LogCapture log;
        EXPECT_FALSE(ReadBack(back, shifted));
        EXPECT_EQ(log.Count("File has shifted"), 1u);
    }
    // A second body without a first, or one body in both places.
    Bytes withoutFirst = bytes;
    // Four bytes of 0xFF in the first reference mean no first body, which leaves a second without
    // one. The other case copies the first reference over the second, so one body would ride in
    // both places.
    for (int i = 4; i < 8; ++i) withoutFirst[i] = 0xFF;
    Bytes twice = bytes;
    for (int i = 4; i < 8; ++i) twice[i + 4] = bytes[i];
    for (const Bytes* damaged : {&withoutFirst, &twice}) {
        LogCapture log;
        // Earlier reads may have left bodies in these slots, so they are cleared first. The null
        // second body afterwards then says something about this read.
        back->mpCarriedBody = back->mpSecondBody = nullptr;
        EXPECT_FALSE(ReadBack(back, *damaged));
        EXPECT_EQ(log.Count("second body"), 1u);
        EXPECT_EQ(back->mpSecondBody, nullptr);
    }
}

}  // namespace
