// Brannock: his commands weighed, gated, turned into orders and checked,
// the postures he leaves first, and his orders tick by tick: the stab,
// the punch, the knife thrown and taken back, the watch, a tether held,
// a body carried, dropped or taken into a building; and where a carried
// body may be put down.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "PlacedElement.h"
#include "actors/MotionTestSupport.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/characters/KRBrannock.h"
#include "game/level/KRElementTargetInterface.h"
#include "game/level/KRWatchMusic.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSectorShadow.h"
#include "spatial/GridTestSupport.h"

namespace {

// Brannock recording what each tick answered; `mForcedValidity` replaces
// his validity test when set (0 invalid, 1 valid).
class TestBrannock : public KRBrannock {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool CheckSequenceElementValidity(KRSequenceElement* element, bool strict) override {
        if (mForcedValidity >= 0) return mForcedValidity != 0;
        return KRBrannock::CheckSequenceElementValidity(element, strict);
    }
    // His own Execute runs first and its answer is then stored, so the size of mResults is the
    // number of ticks executed and its last entry is how the order ended.
    int32_t Execute(KROrder* order) override {
        const int32_t result = KRBrannock::Execute(order);
        mResults.push_back(result);
        return result;
    }
    std::vector<int32_t> mResults;
    // Any value from 0 up is taken as the answer, so -1 leaves the decision to his real test.
    int mForcedValidity = -1;
};

// A person who may have Brannock's knife in it.
class Victim : public Concrete<KRElementActorHuman> {
public:
    bool HasKnifeStuck() const override { return mbStuck; }
    // Only whether a knife was given is kept. Passing null is how the knife is taken out.
    void SetKnife(KRElementProjectile* knife) override { mbStuck = knife != nullptr; }
    bool mbStuck = false;
};

// A script target his knife sticks in.
class KnifeTarget : public Placed<KRElement>, public KRElementTargetInterface {
public:
    KnifeTarget() : Placed<KRElement>(8) {}
    bool IsKnifeStuck() const override { return mbStuck; }
    void SetKnife(KRElementProjectile* knife) override { mbStuck = knife != nullptr; }
    // Starts as stuck, so a test can take the knife back without throwing it first.
    bool mbStuck = true;
};

// The knife, recording how it was aimed.
class RecordedKnife : public KRElementProjectile {
public:
    // The values are noted before the real aiming runs, so a test can check them together with the
    // target and the flight that the base sets.
    void AimKnife(KRElement* victim, uint16_t ticks, uint16_t damage) override {
        mTicks = ticks;
        mDamage = damage;
        KRElementProjectile::AimKnife(victim, ticks, damage);
    }
    // Counts the tick without moving the knife, which leaves the state set by the aiming in place
    // for the checks.
    bool Hourglass() override {
        ++mTicksRun;
        return true;
    }
    uint16_t mTicks = 0, mDamage = 0;
    int mTicksRun = 0;
};

// Sets Brannock on a motion area of 500 by 500 in layer 0 and gives him targets, objects and
// orders. Command makes an element for Translate and the validity checks, while Order makes a
// running one that Hourglass or RunOut then plays tick by tick. The engine owns the actors and
// objects, and the grid owns the sectors.
class BrannockTest : public MotionFixture {
protected:
    void SetUp() override {
        // The base goes first because it makes the grid and the engine used below.
        MotionFixture::SetUp();
        mpGround = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 500);
        ASSERT_TRUE(mpGrid->AddSector(mpGround, 0, true));
        mpEngine->mpFastFindGrid = mpGrid.get();
    }
    void TearDown() override {
        // The engine only borrows the grid, so it gives the pointer up before the base tears both
        // down.
        mpEngine->mpFastFindGrid = nullptr;
        MotionFixture::TearDown();
    }

    // The sectors filed with their borders, and the grid made ready.
    void Ready(std::initializer_list<KRSector*> sectors) {
        // Finalize has to see all the sectors together with their lines, so a test passes
        // everything it needs in one call.
        for (KRSector* sector : sectors) {
            ASSERT_TRUE(mpGrid->AddSector(sector, 0, true));
            ASSERT_TRUE(mpGrid->AddSectorLines(sector, 0, true));
        }
        ASSERT_TRUE(mpGrid->Finalize());
    }

    template <class T>
    void Place(T& actor, QLGeoPoint2D at, KRSector* sector = nullptr) {
        // The engine's list takes the actor over, so it must come from new and must not be deleted
        // by the test.
        mpEngine->marrayElements.InsertLast(&actor);
        actor.mpFastFindGrid = mpGrid.get();
        actor.mpSequenceManager = mpManager.get();
        KRSprite& sprite = *actor.mpSprite;
        sprite.mpFastFindGrid = mpGrid.get();
        sprite.mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        sprite.mAlternateMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        sprite.mulPosture = 0;
        // Directions run from 0 to 15, with 4 for east and 8 for south, so everyone placed here
        // starts out facing east.
        sprite.muwDirection = sprite.muwDesiredDirection = 4;
        sprite.mpSector = sector != nullptr ? sector : mpGround;
        // The position is computed last, when the sector, posture and box it may depend on are
        // set.
        sprite.SetPositionMap(at);
        sprite.ComputePositionAll();
    }
    // Brannock with rows of three frames (the action frame the middle one),
    // his knife and watch in his pocket.
    TestBrannock* MakeBrannock(QLGeoPoint2D at, std::initializer_list<uint32_t> animations = {}) {
        // Place adds no animation rows, so a test that plays orders has to list the animations it
        // needs here. Each call also makes a new knife and points mpKnife at it, so mpKnife
        // belongs to the Brannock made last.
        auto* brannock = new TestBrannock;
        brannock->mbImmortal = 0;
        Place(*brannock, at);
        KRSprite& sprite = *brannock->mpSprite;
        MotionTest::AddActionRows(sprite, animations);
        mpKnife = new RecordedKnife;
        mpKnife->SetObjectType(8);
        // A knife in his pocket is not in play. It comes into play when it is thrown or laid down.
        mpKnife->mbInPlay = 0;
        mpEngine->marrayElements.InsertLast(mpKnife);
        brannock->SetItem(KRBrannock::kKnifeKind, mpKnife);
        brannock->SetItemCarried(KRBrannock::kKnifeKind, true);
        return brannock;
    }
    Victim* MakeVictim(QLGeoPoint2D at, int16_t life = 100) {
        auto* victim = new Victim;
        victim->mswLifePoints = life;
        Place(*victim, at);
        return victim;
    }
    KRElementObject* MakeObject(QLGeoPoint2D at, uint16_t type) {
        // Objects get no grid or sequence manager, just a type, a place on the map and the in-play
        // flag.
        auto* object = new KRElementObject;
        object->SetObjectType(type);
        object->mbInPlay = 1;
        mpEngine->marrayElements.InsertLast(object);
        object->mpSprite->SetPositionMap(at);
        object->mpSprite->ComputePositionAll();
        return object;
    }
    // An element of the command not yet translated.
    static KRSequenceElement* Command(KRElement* subject, uint32_t command, KRElement* target = nullptr,
                                      KRpriority priority = 8) {
        // The element belongs to no sequence, so the caller either deletes it or appends it to
        // one.
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(1, static_cast<KRcommand>(command), subject, 0, false,
                                 KRSequenceElement::kNoAnimation, false);
        element->mpTarget = target;
        element->mePriority = priority;
        return element;
    }
    // The order kinds of an element.
    static std::vector<uint32_t> Kinds(const KRSequenceElement& element) {
        std::vector<uint32_t> kinds;
        for (const KROrder* order : element.mlstOrders) kinds.push_back(order->meKind);
        return kinds;
    }
    // One order of the command running, the element's target the given one.
    KRSequenceElement* Order(TestBrannock& brannock, uint32_t command, uint32_t kind, KRElement* target = nullptr,
                             QLGeoPoint2D point = {}) {
        // Running launches a sequence for the order, so his own element stands in the manager's
        // queue ahead of whatever the order launches. Target and point are set on the order and on
        // the element alike. The priority of 8 is not urgent, and a test that wants an urgent
        // order changes it afterwards.
        KROrder* order = MotionTest::Order(kind, point);
        order->mpTarget = target;
        KRSequenceElement* element = Running(&brannock, {order}, static_cast<KRcommand>(command));
        element->mpTarget = target;
        element->mPoint = point;
        element->mePriority = 8;
        return element;
    }
    static int RunOut(KRElementActor& actor, int limit = 100) {
        int ticks = 0;
        // The loop ends when the element is gone or has left the running state. The limit merely
        // keeps an order that never ends from hanging the test, so callers check the outcome
        // themselves.
        while (actor.mpRunningElement != nullptr && actor.mpRunningElement->meState == KRsequenceStateRunning &&
               ticks < limit) {
            actor.Hourglass();
            ++ticks;
        }
        return ticks;
    }
    // The commands launched so far for others than him, with their second
    // values.
    std::vector<std::pair<uint32_t, uint16_t>> Launched(const KRElement* him) const {
        std::vector<std::pair<uint32_t, uint16_t>> launched;
        // His own queued elements are skipped, leaving the effects on others. A blow of command 45
        // with second value 50 appears as the pair 45, 50.
        for (const KRSequenceElement* element : mpManager->mlstToGo)
            if (element->mpSubject != him) launched.emplace_back(element->meCommand, element->muwParameter2);
        return launched;
    }
    // Brannock with a body on his shoulder.
    Victim* Shoulder(TestBrannock& brannock, int16_t life = 10) {
        // Builds the state a finished pick-up leaves, without playing one. The link goes both
        // ways, from the body to its carrier and from him to the body, and the two must agree.
        Victim* body = MakeVictim(brannock.GetMapPoint(), life);
        body->SetCarrier(&brannock);
        brannock.mpCarriedBody = body;
        brannock.SetStates(KRpostureCarrying, 0);
        brannock.meIdleAnimation = KRBrannock::kCarryIdle;
        return body;
    }

    KRSectorMotionArea* mpGround = nullptr;  // the grid owns it
    RecordedKnife* mpKnife = nullptr;        // the engine owns it
};

// --- commands ------------------------------------------------------------------------

TEST_F(BrannockTest, AnUndecidedOwnCommandGetsEightAndPickUpAndDropThePlayerCharacters) {
    TestBrannock* brannock = MakeBrannock({100, 100});
    // Commands 89 to 98 are his own. An undecided priority becomes 8, while one already set, such
    // as 3, is returned unchanged.
    for (uint32_t command = 89; command <= 98; ++command) {
        KRSequenceElement* element = Command(brannock, command, nullptr, KRSequenceElement::kUndecided);
        EXPECT_EQ(brannock->DeterminePriority(element), 8) << command;
        element->mePriority = 3;
        EXPECT_EQ(brannock->DeterminePriority(element), 3) << command;
        delete element;
    }
    for (uint32_t command : {79u, 80u}) {
        KRSequenceElement* element = Command(brannock, command, nullptr, KRSequenceElement::kUndecided);
        // The qualified call goes past his override, so the test compares with whatever the player
        // character's rule answers instead of a fixed number.
        EXPECT_EQ(brannock->DeterminePriority(element), brannock->KRElementActorPC::DeterminePriority(element))
            << command;
        delete element;
    }
}

TEST_F(BrannockTest, ADisabledActionRefusesItsCommands) {
    struct Case {
        uint32_t command;
        uint16_t flag;
    };
    // Each case pairs a command with its index in marrayActionAvailable. Commands 92, 93 and 94
    // share index 4, so clearing that one entry refuses all three.
    for (const Case c : {Case{92, 4}, Case{93, 4}, Case{94, 4}, Case{90, 5}, Case{89, 3}}) {
        // A new Brannock for each round keeps the flag cleared in one case from affecting the
        // next.
        TestBrannock* brannock = MakeBrannock({100, 100});
        brannock->marrayActionAvailable[c.flag] = 0;
        auto* sequence = new KRSequence;
        KRSequenceElement* element = Command(brannock, c.command);
        element->AppendToSequence(sequence);
        mpManager->LaunchSequence(sequence);
        // A refusal shows in two places, in the answer 0 and in the element's failed state,
        // without any tick being run.
        EXPECT_EQ(brannock->Instruct(element), 0) << c.command;
        EXPECT_EQ(element->meState, KRsequenceStateFailed) << c.command;
    }
}

TEST_F(BrannockTest, TheirOrders) {
    struct Case {
        uint32_t command;
        uint32_t posture;
        std::vector<uint32_t> kinds;
    };
    // The posture matters for commands 90, 91 and 95: in posture 2 they give 251, 250 and 253
    // instead of 38, 39 and 39. The kind 39 is shared by 91, 95 and 96, so the order kind alone
    // does not tell what he is taking.
    const Case cases[] = {
        {89, 0, {35}}, {90, 0, {38}}, {90, 2, {251}}, {91, 0, {39}}, {91, 2, {250}}, {92, 0, {181}},
        {93, 0, {182}}, {94, 0, {203}}, {95, 0, {39}}, {95, 2, {253}}, {96, 0, {39}}, {97, 0, {123}},
        {98, 0, {147}},
    };
    for (const Case& c : cases) {
        TestBrannock* brannock = MakeBrannock({100, 100});
        // The posture is put straight into the sprite, ahead of Translate, which chooses the order
        // kind by it.
        brannock->mpSprite->mulPosture = c.posture;
        Victim* target = MakeVictim({200, 100});
        KRSequenceElement* element = Command(brannock, c.command, target);
        brannock->Translate(element, KRcommandTranslateOwn);
        EXPECT_EQ(Kinds(*element), c.kinds) << c.command;
        delete element;
    }
    // An unconscious victim is stabbed lying; the throw faces the target.
    TestBrannock* brannock = MakeBrannock({100, 100});
    Victim* down = MakeVictim({100, 200});
    // The same command 89 gave kind 35 for a conscious victim in the table above. Being
    // unconscious is enough to turn it into 111.
    down->mbUnconscious = 1;
    KRSequenceElement* stab = Command(brannock, 89, down);
    brannock->Translate(stab, KRcommandTranslateOwn);
    EXPECT_EQ(Kinds(*stab), std::vector<uint32_t>{111});
    KRSequenceElement* hurl = Command(brannock, 94, down);
    brannock->Translate(hurl, KRcommandTranslateOwn);
    // The target is straight below him on the map, where y grows to the south. Translate sets the
    // desired direction, and the actual turning is left for later.
    EXPECT_EQ(brannock->mpSprite->muwDesiredDirection, 8) << "south";
    // Without the knife, taking it in hand or putting it away fails.
    brannock->mubHasKnife = 0;
    for (uint32_t command : {92u, 93u}) {
        KRSequenceElement* element = Command(brannock, command);
        brannock->Translate(element, KRcommandTranslateOwn);
        // A refused command leaves no order behind, so nothing can be played by mistake, and it is
        // marked failed at once.
        EXPECT_TRUE(element->mlstOrders.IsEmpty()) << command;
        EXPECT_EQ(element->meState, KRsequenceStateFailed) << command;
        delete element;
    }
    delete stab;
    delete hurl;
}

// In a corridor 6 wide neither a lying nor a crouched body fits: the own
// drop fails unless urgent, the inserted one drops all the same.
TEST_F(BrannockTest, AnOwnDropWhereTheBodyMayNotLieFailsUnlessUrgentAndAnInsertedOneDrops) {
    // The corridor is only 6 high, from y 100 to 106, and he stands in its middle at 103.
    auto* corridor = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 300, 100, 500, 106);
    Ready({corridor});
    struct Case {
        bool own;
        KRpriority priority;
        bool drops;
    };
    // Priorities 1 and 5 count as urgent here but 0 does not, although it is the lowest number.
    // With priority 8 an own drop fails, while the same priority passes when the drop is inserted.
    for (const Case c : {Case{true, 8, false}, Case{true, 5, true}, Case{true, 1, true}, Case{true, 0, false},
                         Case{false, 8, true}}) {
        TestBrannock* brannock = MakeBrannock({400, 103});
        brannock->mpSprite->mpSector = corridor;
        Victim* body = Shoulder(*brannock);
        // Both boxes are made 20 wide, so the body does not fit whichever of them its posture
        // picks.
        body->mpSprite->mMoveBox = body->mpSprite->mAlternateMoveBox = QLGeoBoundingBox2D(-10, -10, 10, 10);
        KRSequenceElement* element = Command(brannock, 80, nullptr, c.priority);
        // The second argument tells the two uses apart: KRcommandTranslateOwn for a command of his
        // own, and the command's number 80 for a drop inserted ahead of another one.
        brannock->Translate(element, c.own ? KRcommandTranslateOwn : static_cast<KRcommand>(80));
        EXPECT_EQ(Kinds(*element), c.drops ? std::vector<uint32_t>{43} : std::vector<uint32_t>{})
            << c.own << " " << c.priority;
        EXPECT_EQ(element->meState == KRsequenceStateFailed, !c.drops) << c.own << " " << c.priority;
        delete element;
    }
}

// Translate itself deals with the stuck knife, before any order is played. With first value 0 the
// knife is taken out of the body and laid at the body's point, and with 1 it stays in. The pick-up
// order is the same in both cases.
TEST_F(BrannockTest, PickingUpABodyWithHisKnifeInItLeavesTheKnifeLyingThereUnlessTheFirstValueIsSet) {
    for (uint16_t value : {0, 1}) {
        TestBrannock* brannock = MakeBrannock({100, 100});
        brannock->mubHasKnife = 0;
        Victim* body = MakeVictim({130, 110});
        body->mbStuck = true;
        KRSequenceElement* element = Command(brannock, 79, body);
        element->muwParameter1 = value;
        brannock->Translate(element, KRcommandTranslateOwn);
        ASSERT_EQ(Kinds(*element), std::vector<uint32_t>{41}) << value;
        // The order leads him to the body's place and not to his own at (100, 100).
        EXPECT_EQ(element->mlstOrders[0]->mPoint, QLGeoPoint2D(130, 110)) << value;
        EXPECT_EQ(body->mbStuck, value != 0) << value;
        if (value == 0) {
            EXPECT_EQ(mpKnife->mpSprite->mPositionMap, QLGeoPoint2D(130, 110));
            EXPECT_EQ(mpKnife->GetObjectAnimation(), 123u);
            // The knife must let go of its target as well, or it would still count as sticking in
            // a body that is being carried away.
            EXPECT_EQ(mpKnife->mpKnifeTarget, nullptr);
        }
        delete element;
    }
}

// 200 away: by day in range; at night only when the target stands in a
// shadow sector.
TEST_F(BrannockTest, AThrowAt200IsValidByDayAndAtNightOnlyInsideAShadow) {
    // The shadow covers x 280 to 320 and y 180 to 220, so (300, 200) lies inside it and (300, 100)
    // does not.
    Ready({GridTest::Rect<KRSectorShadow>(KRsectorTypeShadowArea, 280, 180, 320, 220)});
    struct Case {
        bool night;
        QLGeoPoint2D at;
        bool valid;
    };
    // The first three targets are 200 away and the last is 400 away, which is too far even by day.
    const Case cases[] = {
        {false, {300, 100}, true},
        {true, {300, 100}, false},
        {true, {300, 200}, true},
        {false, {500, 100}, false},
    };
    for (const Case& c : cases) {
        mpEngine->mbNight = c.night ? 1 : 0;
        // He stands on the target's own row, so the distance is simply the difference in x.
        TestBrannock* brannock = MakeBrannock({100, c.at.y});
        Victim* target = MakeVictim(c.at);
        KRSequenceElement* element = Command(brannock, 94, target);
        EXPECT_EQ(brannock->CheckSequenceElementValidity(element, true), c.valid) << c.night << " " << c.at.x;
        delete element;
    }
}

TEST_F(BrannockTest, CarryingACommandThatNeedsHimStandingDropsTheBodyFirst) {
    struct Case {
        uint16_t flags;
        std::vector<uint32_t> kinds;
    };
    // In this table bit 0x0001 asks for the drop and 0x0400 beside it changes the order from 43 to
    // 269. Bit 0x0010 makes no difference, while 0x0002 or 0x0080 beside 0x0001 lets him keep the
    // body.
    const Case cases[] = {
        {0x0001, {43}}, {0x0401, {269}}, {0x0011, {43}}, {0x0003, {}}, {0x0081, {}}, {0x0010, {}},
    };
    for (const Case& c : cases) {
        TestBrannock* brannock = MakeBrannock({100, 100});
        Shoulder(*brannock);
        KRSequenceElement* element = Command(brannock, 22);
        element->meSubjectPosture = KRpostureCarrying;
        EXPECT_TRUE(brannock->MakePostureTransition(c.flags, element)) << c.flags;
        EXPECT_EQ(Kinds(*element), c.kinds) << c.flags;
        // The element carries the posture its subject will have once the orders so far are played.
        // An inserted drop must move it on to standing, so that whatever is added next starts from
        // there.
        EXPECT_EQ(element->meSubjectPosture, c.kinds.empty() ? KRpostureCarrying : KRpostureStanding) << c.flags;
        delete element;
    }
    // Holding a tether he puts it down first.
    TestBrannock* brannock = MakeBrannock({100, 100});
    brannock->mpHeldObject = MakeObject({100, 100}, 11);
    brannock->SetStates(KRpostureHolding, 0);
    // For the tether 0x0002 again cancels the need, but 0x0800 beside it brings the order back:
    // 0x0003 inserts nothing and 0x0803 inserts 123.
    for (const Case& c : {Case{0x0001, {123}}, Case{0x0803, {123}}, Case{0x0003, {}}}) {
        KRSequenceElement* element = Command(brannock, 22);
        EXPECT_TRUE(brannock->MakePostureTransition(c.flags, element)) << c.flags;
        EXPECT_EQ(Kinds(*element), c.kinds) << c.flags;
        // Order 123 with a horse as target hands the tether over, so a null target is what makes
        // it a putting down.
        if (!c.kinds.empty()) { EXPECT_EQ(element->mlstOrders[0]->mpTarget, nullptr); }
        delete element;
    }
}

TEST_F(BrannockTest, WithTheKnifeInHandAnActionNeedingHisHandsPutsItAwayFirst) {
    for (uint16_t flags : {0x0001, 0x2000 & 0x1FFF, 0x0002}) {
        TestBrannock* brannock = MakeBrannock({100, 100});
        brannock->SetStates(KRpostureStanding, KRactionStateSecondWeapon);
        KRSequenceElement* element = Command(brannock, 79);
        element->meSubjectActionState = KRactionStateSecondWeapon;
        EXPECT_TRUE(brannock->MakeActionTransition(flags, element));
        const bool away = (flags & 0x2001) != 0;
        EXPECT_EQ(Kinds(*element), away ? std::vector<uint32_t>{182} : std::vector<uint32_t>{}) << flags;
        // Without an order of kind 182 the element keeps the state it was given above. With one it
        // goes to 0, so that later steps of the same element take the knife as put away.
        EXPECT_EQ(element->meSubjectActionState, away ? 0u : 5u) << flags;
        delete element;
    }
}

// --- orders --------------------------------------------------------------------------

TEST_F(BrannockTest, AStabOrThrowAtATargetDeadOrCarriedOffEndsWithoutAnAnimation) {
    struct Case {
        uint32_t command, kind;
        bool dead;
    };
    for (const Case c : {Case{89, 35, true}, Case{89, 35, false}, Case{94, 203, true}, Case{94, 203, false}}) {
        // The queue still holds the previous round's elements, and Launched would count them
        // again.
        mpManager->mlstToGo.Destroy();
        TestBrannock* brannock = MakeBrannock({100, 100}, {35, 44});
        Victim* target = MakeVictim({120, 100});
        // A target can be lost in two ways: by the dead posture, or by the idle animation 109 with
        // no other change to the victim.
        if (c.dead)
            target->SetStates(KRpostureDead, 0);
        else
            target->meIdleAnimation = 109;
        KRSequenceElement* element = Order(*brannock, c.command, c.kind, target);
        brannock->Hourglass();
        // One tick is enough, and its single answer is already kEnded. The target is checked
        // before the action frame, so the knife stays with him and no blow is launched.
        EXPECT_EQ(brannock->mResults, std::vector<int32_t>{KRSprite::kEnded}) << c.kind << c.dead;
        EXPECT_EQ(element->meState, KRsequenceStateDone) << c.kind;
        EXPECT_EQ(brannock->mubHasKnife, 1) << c.kind;
        EXPECT_TRUE(Launched(brannock).empty()) << c.kind;
    }
}

TEST_F(BrannockTest, APunchKnocksOutWith50ButOnTheDoubleScaleLevelAndALyingTargetAlwaysWith50) {
    struct Case {
        uint32_t kind;
        bool doubleScale;
        std::vector<std::pair<uint32_t, uint16_t>> launched;
    };
    // Each pair holds a command and its second value. The level's flag takes the 50 away from kind
    // 36 only, and kind 112 launches command 170 ahead of the blow and keeps the 50 either way.
    const Case cases[] = {
        {36, false, {{45, 50}}},
        {36, true, {{45, 0}}},
        {112, false, {{170, 0}, {45, 50}}},
        {112, true, {{170, 0}, {45, 50}}},
    };
    for (const Case& c : cases) {
        mpManager->mlstToGo.Destroy();
        mpEngine->mbAlternateBodyPoints = c.doubleScale ? 1 : 0;
        TestBrannock* brannock = MakeBrannock({100, 100}, {c.kind});
        Victim* target = MakeVictim({120, 100});
        Order(*brannock, 44, c.kind, target);
        // The whole order is played, as the blow is launched during the animation and not when the
        // order begins.
        RunOut(*brannock);
        EXPECT_EQ(Launched(brannock), c.launched) << c.kind << " " << c.doubleScale;
    }
    mpManager->mlstToGo.Destroy();
    mpEngine->mbAlternateBodyPoints = 0;
}

TEST_F(BrannockTest, AStabLaunchesTheLethalBlowAtTheActionFrame) {
    TestBrannock* brannock = MakeBrannock({100, 100}, {35});
    Victim* target = MakeVictim({120, 100});
    Order(*brannock, 89, 35, target);
    RunOut(*brannock);
    // The queue holds his own stab first and then the blow for the victim. The assertion stops the
    // test before index 1 is read from a shorter list.
    ASSERT_EQ(mpManager->mlstToGo.Count(), 2);
    const KRSequenceElement* blow = mpManager->mlstToGo[1];
    EXPECT_EQ(blow->meCommand, 48u);
    EXPECT_EQ(blow->mpSubject, target);
    // The blow's value of 1000 far exceeds the 100 life points MakeVictim gives, so it kills
    // whatever the victim has left.
    EXPECT_EQ(blow->muwParameter1, 1000);
    EXPECT_EQ(brannock->mpSprite->muwDirection, 4) << "faced east";
    mpManager->mlstToGo.Destroy();
}

TEST_F(BrannockTest, HoldingATetherAFinishedWalkLeavesHimHoldingAndTheTetherMovesOnlyWithHim) {
    TestBrannock* brannock = MakeBrannock({100, 100}, {3});
    MotionTest::AddRows(*brannock->mpSprite, 0, 2);
    KRElementObject* tether = MakeObject({100, 100}, 11);
    brannock->mpHeldObject = tether;
    brannock->SetStates(KRpostureHolding, 0);
    Order(*brannock, 22, 3, nullptr, {130, 100});
    int ticks = 0;
    // RunOut would hide the single ticks, and the tether has to be compared before and after each
    // of them. The counter stops a walk that never arrives.
    while (brannock->mpRunningElement != nullptr && ticks < 100) {
        const QLGeoVector3D before = brannock->mpSprite->mPosition3D;
        const QLGeoPoint2D held = tether->mpSprite->mPositionMap;
        // The previous position is set by hand to where he stands before the tick, so that a step
        // taken in this tick shows as a difference from it.
        brannock->mpSprite->mPreviousPosition3D = before;
        brannock->Hourglass();
        ++ticks;
        const QLGeoVector3D& after = brannock->mpSprite->mPosition3D;
        // In a tick without movement the tether must stay exactly where it was. In any other tick
        // it must be at his map point.
        if (after.x == before.x && after.y == before.y && after.z == before.z) {
            EXPECT_EQ(tether->mpSprite->mPositionMap, held) << ticks;
        } else {
            EXPECT_EQ(tether->mpSprite->mPositionMap, brannock->mpSprite->mPositionMap) << ticks;
        }
    }
    // The finished walk must lead back to the holding posture and not to plain standing, or he
    // would have the tether without the posture that goes with it.
    EXPECT_EQ(brannock->GetPosture(), KRpostureHolding);
    EXPECT_EQ(brannock->meActionState, 0u);
    EXPECT_EQ(tether->GetObjectAnimation(), 108u);
}

TEST_F(BrannockTest, TheKnifesDamageFallsOffPastItsFullRangeAndIsNothingPastTheRange) {
    struct Case {
        float length;
        bool shortRange;
        uint16_t damage;
    };
    // The short range counts every length double: 150 there gives the same 59 as 300, and 172.95
    // is half of 345.9, where the damage reaches 0. The 59 fits a straight fall from 150 near 230
    // to nothing at 345.9, since 45.9 / 115.9 * 150 is about 59.4, cut to a whole number.
    const Case cases[] = {
        {230.0f, false, 150}, {300.0f, false, 59}, {150.0f, true, 59}, {100.0f, true, 150},
        {345.9f, false, 0},   {500.0f, false, 0},  {172.95f, true, 0}, {300.0f, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRBrannock::KnifeDamage(c.length, c.shortRange), c.damage) << c.length << " " << c.shortRange;
}

TEST_F(BrannockTest, AKnifeThrownOver100FliesSixTicksAndTicksOnceAtOnce) {
    TestBrannock* brannock = MakeBrannock({100, 100});
    KRElementObject* target = MakeObject({0, 0}, 3);
    QLGeoPoint3D eyes;
    // The target is placed relative to his eyes and not to his feet, so that the flight is exactly
    // 100 long and level.
    brannock->ComputeEyesPoint(eyes, 15);
    target->mpSprite->mPosition3D = QLGeoVector3D(eyes.x + 100.0f, eyes.y, eyes.z);
    brannock->ThrowKnife(target);
    EXPECT_EQ(mpKnife->mTicks, 6);
    EXPECT_EQ(mpKnife->mDamage, 150);
    EXPECT_EQ(mpKnife->mpKnifeTarget, target);
    // ThrowKnife runs the knife's first tick itself. Without that the knife would wait for the
    // engine's next round.
    EXPECT_EQ(mpKnife->mTicksRun, 1);
    EXPECT_TRUE(mpKnife->IsInPlay());
    EXPECT_EQ(brannock->mubHasKnife, 0);
    // The 100 is covered in five steps of 20, one fewer than the six ticks.
    EXPECT_FLOAT_EQ(mpKnife->mpSprite->mIncrement3D.x, 20.0f);
    EXPECT_EQ(mpKnife->mpSprite->muwDirection, 4);

    // At night from 150 at a target outside every shadow: the short
    // range's fall-off.
    mpEngine->mbNight = 1;
    // The first throw took the knife from him, so it is given back for the second.
    brannock->mubHasKnife = 1;
    target->mpSprite->mPosition3D = QLGeoVector3D(eyes.x + 150.0f, eyes.y, eyes.z);
    brannock->ThrowKnife(target);
    EXPECT_EQ(mpKnife->mTicks, 8);
    // The same value as KnifeDamage for 150 at short range. By day a length of 150 would still do
    // the full 150.
    EXPECT_EQ(mpKnife->mDamage, 59);
    mpEngine->mbNight = 0;
}

TEST_F(BrannockTest, CountedWaitsFinishOnTheTickAfterTheirCountAndTheCarryingWaitOnIt) {
    struct Case {
        uint32_t kind, posture;
        int32_t count;
        size_t finishedOn;
    };
    // Kinds 217 and 220 end one tick after their count, so 0 ends on tick 1 and 2 on tick 3. Kind
    // 221 with a count of 2 already ends on tick 2.
    const Case cases[] = {
        {217, KRpostureHolding, 0, 1}, {217, KRpostureHolding, 2, 3}, {220, KRpostureOnLadder, 0, 1},
        {220, KRpostureOnLadder, 2, 3}, {221, KRpostureCarrying, 2, 2},
    };
    for (const Case& c : cases) {
        TestBrannock* brannock = MakeBrannock({100, 100}, {3, 42, 45});
        brannock->SetStates(c.posture, 0);
        // The counter is set by hand, and SetStates comes before it, so that the wait starts in
        // the posture it belongs to.
        brannock->mlWaitCounter = c.count;
        Order(*brannock, 27, c.kind);
        RunOut(*brannock);
        // There is one result per executed tick, so the number of results is the tick on which the
        // wait ended.
        ASSERT_EQ(brannock->mResults.size(), c.finishedOn) << c.kind << " " << c.count;
        EXPECT_EQ(brannock->mResults.back(), KRSprite::kEnded) << c.kind << " " << c.count;
        EXPECT_EQ(brannock->GetPosture(), c.posture) << c.kind;
    }
}

TEST_F(BrannockTest, TheKnifeComesBackFromAScriptTargetOnTheFirstTickAndTheOrderEndsOnTheSecond) {
    TestBrannock* brannock = MakeBrannock({100, 100}, {39});
    brannock->mubHasKnife = 0;
    auto* target = new KnifeTarget;
    mpEngine->marrayElements.InsertLast(target);
    target->mpSprite->SetPositionMap({110, 100});
    target->mpSprite->ComputePositionAll();
    // The element's target is a script target and no person, so the knife has to be taken back
    // through KRElementTargetInterface.
    KRSequenceElement* element = Order(*brannock, 95, 39, target);
    brannock->Hourglass();
    // The first tick answers kActionPoint, and by then the knife has changed hands: out of the
    // target, out of play and back with him. The second tick only ends the order, so being
    // interrupted in between loses nothing.
    EXPECT_EQ(brannock->mResults, std::vector<int32_t>{KRSprite::kActionPoint});
    EXPECT_EQ(brannock->mubHasKnife, 1);
    EXPECT_FALSE(target->mbStuck);
    EXPECT_FALSE(mpKnife->IsInPlay());
    brannock->Hourglass();
    EXPECT_EQ(brannock->mResults, (std::vector<int32_t>{KRSprite::kActionPoint, KRSprite::kEnded}));
    EXPECT_EQ(element->meState, KRsequenceStateDone);
}

TEST_F(BrannockTest, HePicksUpABodyAndDropsItIntoTheBuildingBehindTheDoor) {
    // The building lies outside the ground area, and the door is the one link between them, from
    // (480, 150) to (620, 150).
    auto* building = GridTest::Rect<KRSectorBuilding>(0x2003, 600, 100, 700, 200);
    ASSERT_TRUE(mpGrid->AddSector(building, 0, true));
    KRDoor* door = GridTest::AddLinkedDoor(*mpGrid, mpGround, {480, 150}, building, {620, 150});
    TestBrannock* brannock = MakeBrannock({470, 150}, {41, 43});
    Victim* body = MakeVictim({480, 150}, 0);
    // The body has no life points and the dead posture, so it must come out of the drop dead
    // again.
    body->SetStates(KRpostureDead, 0);
    KRSequenceElement* pickUp = Order(*brannock, 79, 41, body, {480, 150});
    RunOut(*brannock);
    EXPECT_EQ(pickUp->meState, KRsequenceStateDone);
    // The drop that follows needs the body on his shoulder, so the test stops here if the pick-up
    // failed.
    ASSERT_EQ(brannock->mpCarriedBody, body);
    EXPECT_EQ(body->mpCarrier, brannock);
    EXPECT_EQ(brannock->GetPosture(), KRpostureCarrying);
    EXPECT_EQ(brannock->meIdleAnimation, 42u);

    KRSequenceElement* drop = Order(*brannock, 22, 269, nullptr, {470, 150});
    // The door on the element is what sends the body into the building. Order 269 is the kind that
    // the posture transition inserts for flags 0x0401.
    drop->mpDoor = door;
    RunOut(*brannock);
    EXPECT_EQ(brannock->mpCarriedBody, nullptr);
    EXPECT_EQ(brannock->GetPosture(), KRpostureStanding);
    EXPECT_EQ(body->mpCarrier, nullptr);
    EXPECT_FALSE(body->IsInPlay());
    // The body goes to the door's middle point inside the building and not to the order's point at
    // (470, 150). It also leaves play and joins the occupants, and these must agree for it to be
    // found there later.
    EXPECT_EQ(body->mpSprite->mpSector, building);
    EXPECT_EQ(body->mpSprite->mPositionMap, door->mMiddlePoint);
    EXPECT_NE(building->mlistOccupants.Find(body), -1);
    EXPECT_EQ(body->GetPosture(), KRpostureDead);
}

TEST_F(BrannockTest, HisKnifeLyingInABuildingIsHisAgainWhenHeEntersIt) {
    auto* building = GridTest::Rect<KRSectorBuilding>(0x2003, 600, 100, 700, 200);
    ASSERT_TRUE(mpGrid->AddSector(building, 0, true));
    TestBrannock* brannock = MakeBrannock({100, 100});
    brannock->mubHasKnife = 0;
    building->mpKnife = mpKnife;
    // Entering is enough: the building hands the knife over and forgets it, with no order or tick
    // involved.
    building->Enter(brannock);
    EXPECT_EQ(brannock->mubHasKnife, 1);
    EXPECT_EQ(building->mpKnife, nullptr);
    // Someone else finds nothing.
    building->mpKnife = mpKnife;
    Victim* other = MakeVictim({110, 100});
    building->Enter(other);
    EXPECT_EQ(building->mpKnife, mpKnife);
    // The engine, which owns the knife, is torn down before the grid with the building, so the
    // pointer is cleared while the knife still exists.
    building->mpKnife = nullptr;
}

TEST_F(BrannockTest, TheWatchIsLaidDownWithItsCountdownAndTakenBackSilenced) {
    TestBrannock* brannock = MakeBrannock({100, 100}, {38, 39});
    KRElementObject* watch = MakeObject({0, 0}, 2);
    watch->mbInPlay = 0;
    // SetItem ties the object to him and SetItemCarried says that he has it with him. His mpWatch
    // pointer comes from the first.
    brannock->SetItem(KRBrannock::kWatchKind, watch);
    brannock->SetItemCarried(KRBrannock::kWatchKind, true);
    ASSERT_EQ(brannock->mpWatch, watch);
    KRSequenceElement* lay = Order(*brannock, 90, 38, nullptr, {130, 100});
    lay->muwParameter1 = 250;
    // This second element leaves its own first value unset, which shows that the 250 is read from
    // the element that is running at the time of Translate.
    KRSequenceElement* translated = Command(brannock, 90);
    brannock->Translate(translated, KRcommandTranslateOwn);
    EXPECT_EQ(watch->muwCountdown, 250) << "the running element's first value";
    delete translated;
    RunOut(*brannock);
    EXPECT_TRUE(watch->IsInPlay());
    // The watch lies at the order's point and not at his own place.
    EXPECT_EQ(watch->mpSprite->mPositionMap, QLGeoPoint2D(130, 100));
    EXPECT_EQ(watch->GetObjectAnimation(), 123u);
    EXPECT_EQ(brannock->mubHasWatch, 0);

    // The music is a static shared by the whole program, so it is set to playing by hand, and the
    // test leaves it silent.
    KRWatchMusic::mnoise.mulType = KRWatchMusic::kPlaying;
    KRSequenceElement* take = Order(*brannock, 91, 39, watch);
    // The watch lies at (130, 100), so he is moved to within 10 of it before the order is played.
    brannock->mpSprite->SetPositionMap({120, 100});
    brannock->mpSprite->ComputePositionAll();
    RunOut(*brannock);
    EXPECT_EQ(take->meState, KRsequenceStateDone);
    EXPECT_FALSE(watch->IsInPlay());
    EXPECT_EQ(brannock->mubHasWatch, 1);
    EXPECT_EQ(KRWatchMusic::mnoise.mulType, KRWatchMusic::kSilent);
    EXPECT_EQ(KRWatchMusic::mnoise.muwVolume, 0);
}

TEST_F(BrannockTest, ATetherIsTakenHandedToAHorseKnottedOrPutDownWhereThereIsRoom) {
    TestBrannock* brannock = MakeBrannock({100, 100}, {39, 123, 147});
    KRElementObject* tether = MakeObject({110, 100}, 11);
    tether->mbTied = 1;
    Order(*brannock, 96, 39, tether);
    RunOut(*brannock);
    ASSERT_EQ(brannock->mpHeldObject, tether);
    EXPECT_EQ(brannock->GetPosture(), KRpostureHolding);
    EXPECT_EQ(tether->GetObjectAnimation(), 108u);
    EXPECT_EQ(tether->mbTied, 0) << "its knot undone";

    // To a horse within reach: hitched there, then knotted.
    auto* horse = new Concrete<KRElementActorHorse>;
    // The horse stands 25 away from him, close enough for the validity check to accept the handing
    // over.
    Place(*horse, {125, 100});
    KRSequenceElement* hand = Order(*brannock, 97, 123, horse);
    // The check is made while he still holds the tether, before the order gives it away.
    EXPECT_TRUE(brannock->CheckSequenceElementValidity(hand, true));
    RunOut(*brannock);
    EXPECT_EQ(horse->mpCarriedObject, tether);
    EXPECT_EQ(brannock->mpHeldObject, nullptr);
    KRSequenceElement* tie = Order(*brannock, 98, 147, horse);
    EXPECT_TRUE(brannock->CheckSequenceElementValidity(tie, true));
    auto* rider = new Concrete<KRElementActorHuman>;
    Place(*rider, {300, 300});
    // The rider is elsewhere on the map, at (300, 300). It is the horse's rider pointer that makes
    // the tying invalid.
    horse->mpRider = rider;
    EXPECT_FALSE(brannock->CheckSequenceElementValidity(tie, true)) << "a ridden horse is not tied";
    horse->mpRider = nullptr;
    RunOut(*brannock);
    EXPECT_EQ(tether->mbTied, 1);
    EXPECT_EQ(horse->mbTiedUp, 0) << "no parking under it";
    EXPECT_FALSE(brannock->CheckSequenceElementValidity(tie, true)) << "already knotted";

    // Put down where the grid finds no room: the order fails, the tether
    // stays in his hand; at once, it lies at his feet.
    horse->mpCarriedObject = nullptr;
    // The tether was taken off the horse by hand just before, so that it has a single holder when
    // he gets it back.
    brannock->mpHeldObject = tether;
    brannock->SetStates(KRpostureHolding, 0);
    KRSequenceElement* down = Order(*brannock, 97, 123, nullptr);
    RunOut(*brannock);
    // Stopped and failed are both accepted. What counts is the answer kNoRowForIt and that the
    // tether is still his.
    EXPECT_TRUE(down->meState == KRsequenceStateStopped || down->meState == KRsequenceStateFailed);
    EXPECT_EQ(brannock->mResults.back(), KRSprite::kNoRowForIt);
    EXPECT_EQ(brannock->mpHeldObject, tether);
    brannock->mResults.clear();
    KRSequenceElement* urgent = Order(*brannock, 97, 123, nullptr);
    // Priority 3 is urgent, so the tether is put down on the first tick at his own map point
    // instead of being refused for lack of room.
    urgent->mePriority = 3;
    // The tether is taken out of play first, so the check below shows that putting it down brings
    // it back.
    tether->mbInPlay = 0;
    brannock->Hourglass();
    EXPECT_EQ(brannock->mResults, std::vector<int32_t>{KRSprite::kEnded});
    EXPECT_EQ(brannock->mpHeldObject, nullptr);
    EXPECT_TRUE(tether->IsInPlay());
    EXPECT_EQ(tether->GetObjectAnimation(), 7u);
    EXPECT_EQ(tether->mpSprite->mPositionMap, brannock->GetMapPoint());
}

TEST_F(BrannockTest, SeekingWithABodyHeWalksItAlongAndOtherSeekKindsAreNotHis) {
    TestBrannock* brannock = MakeBrannock({100, 100}, {3, 42});
    Victim* body = Shoulder(*brannock);
    KRSequenceElement* element = Order(*brannock, 22, 195, nullptr, {160, 100});
    KROrder* order = element->mlstOrders[0];
    for (int tick = 0; tick < 5; ++tick) {
        // The seek step is called directly, without Hourglass, so every pass is exactly one step
        // of the walk with the body.
        brannock->PerformSeekAction(order, nullptr, 195);
        EXPECT_EQ(body->mpSprite->mPositionMap, brannock->GetMapPoint()) << tick;
    }
    EXPECT_GT(brannock->GetMapPoint().x, 100.0f) << "he walked on";
    // He walks with the carrying row 42, although the plain walking row 3 is there as well.
    EXPECT_EQ(brannock->mpSprite->mulAnimation, 42u);
    EXPECT_EQ(brannock->PerformSeekAction(order, nullptr, 150), KRexecuteResultLiftElsewhere);
    // Waiting with the body he holds the carrying row.
    brannock->mpSprite->mulAnimation = KRSprite::kNoAnimation;
    // The animation was cleared just before, so kStarted shows that the waiting put the carrying
    // row on anew.
    EXPECT_EQ(brannock->PerformSeekWaitAction(order, order, 195), KRSprite::kStarted);
    EXPECT_EQ(brannock->mpSprite->mulAnimation, 42u);
}

// --- where a body is put down ------------------------------------------------------

TEST_F(BrannockTest, ABodyLiesWhereItFitsLyingElseCrouchedElseNowhere) {
    // Corridors: 30 wide (the lying box fits), 12 wide (only the standing
    // one), 6 wide (neither).
    struct Case {
        const char* name;
        float width;
        bool droppable, compact;
    };
    // The lying box is 20 wide and the other one 8. A width of 30 takes both, 12 takes only the
    // smaller, and 6 takes neither.
    const Case cases[] = {{"wide", 30, true, false}, {"narrow", 12, true, true}, {"too narrow", 6, false, false}};
    std::vector<KRSectorMotionArea*> corridors;
    for (int i = 0; i < 3; ++i)
        corridors.push_back(GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 50, 50 + 100.0f * i, 450,
                                                                50 + 100.0f * i + cases[i].width));
    auto* building = GridTest::Rect<KRSectorBuilding>(0x2003, 460, 400, 500, 440);
    // All corridors go in with one call before the loop, as the grid is finalized once for the
    // three cases.
    Ready({corridors[0], corridors[1], corridors[2], building});
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        const float middle = 50 + 100.0f * i + c.width / 2;
        TestBrannock* brannock = MakeBrannock({200, middle});
        // Place put him on the ground area, and the corridor has to be his sector for its borders
        // to count.
        brannock->mpSprite->mpSector = corridors[i];
        Victim* body = Shoulder(*brannock);
        // The lying box the larger, whichever the position takes for it.
        KRSprite& its = *body->mpSprite;
        its.mbEmergencyBox = 0;
        // Both boxes are made small first and then the one GetMoveBox names for lying is enlarged,
        // so the test does not depend on which of the two that is.
        its.mMoveBox = its.mAlternateMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        const_cast<QLGeoBoundingBox2D&>(*its.GetMoveBox(KRpostureLying)) = QLGeoBoundingBox2D(-10, -10, 10, 10);
        QLGeoPoint2D point(220, middle);
        // The point goes in as a wish and comes out as an answer: within 1 of x 220 when the body
        // fits, and his own map point when it does not. The emergency flag is set only when the
        // smaller box had to be used.
        EXPECT_EQ(brannock->IsCorpseDroppable(body, point), c.droppable) << c.name;
        EXPECT_EQ(its.mbEmergencyBox != 0, c.compact) << c.name;
        if (!c.droppable) { EXPECT_EQ(point, brannock->GetMapPoint()) << c.name; }
        if (c.droppable) { EXPECT_NEAR(point.x, 220, 1) << c.name; }
    }
    // Inside a building, anywhere.
    TestBrannock* brannock = MakeBrannock({480, 420}, {});
    brannock->mpSprite->mpSector = building;
    Victim* body = Shoulder(*brannock);
    // The point lies far outside the building and still comes back unchanged, so no fitting is
    // done there.
    QLGeoPoint2D point(1234, 567);
    EXPECT_TRUE(brannock->IsCorpseDroppable(body, point));
    EXPECT_EQ(point, QLGeoPoint2D(1234, 567));
}

TEST_F(BrannockTest, ADroppedBodyLiesUnconsciousWithLifeLeftAndDeadWithout) {
    // The lives 0 and 1 stand on either side of the limit: 1 is enough to lie unconscious, and 0
    // means dead.
    for (int16_t life : {0, 1}) {
        TestBrannock* brannock = MakeBrannock({100, 100});
        Victim* body = Shoulder(*brannock, life);
        brannock->DropCorpse(body, {130, 100}, 4);
        EXPECT_EQ(body->GetPosture(), life > 0 ? KRpostureLying : KRpostureDead) << life;
        EXPECT_EQ(body->mpCarrier, nullptr) << life;
        // The new place is noted in mpointRelocate with its flag, and it is this note that is
        // checked here, not the sprite's position.
        EXPECT_EQ(body->mbRelocate, 1) << life;
        EXPECT_EQ(body->mpointRelocate, QLGeoPoint2D(130, 100)) << life;
        EXPECT_EQ(body->mpSprite->muwDirection, 8) << "turned 4 from his east";
    }
}

}  // namespace
