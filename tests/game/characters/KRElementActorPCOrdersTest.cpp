// The character's commands and orders: what it takes and at which
// priority, the transitions it needs, what its commands become, its own
// orders tick by tick (the dodge roll, kneeling, reloading, firing), the
// validity of its elements, its tick, and a walk into a house and out.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "PlacedElement.h"
#include "TestBrainNPC.h"
#include "actors/MotionTestSupport.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRactionState.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRPellam.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRFirearm.h"
#include "game/characters/KRQuintaro.h"
#include "game/npc/KRStimulus.h"
#include "game/sprite/KRposture.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRLineDisplayOrder.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "spatial/GridTestSupport.h"

namespace {

// The defaulted comparison goes field by field, which lets a test compare a whole list of remarks,
// flags and variants in one expectation.
struct Speech {
    uint16_t remark, flags, variant;
    bool operator==(const Speech&) const = default;
};

// A character of the given type bits that records what it says, shoots
// and answers.
template <class Base>
class Recording : public Base {
public:
    // Mouse and drawing are cut off with empty answers, since these tests drive the character only
    // through commands, orders and ticks.
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    // Replaces the real speaking, so a remark is noted and has no further effect, such as blocking
    // the next one.
    void HeroSpeaking(uint16_t remark, uint16_t flags, uint16_t variant) override {
        mSpeech.push_back({remark, flags, variant});
    }
    // Reports success without harming the target. What the tests then see in cartridges, heat and
    // states comes from the order that called it, not from the shot.
    bool Shoot(KRElement* target, const KRFirearm*, bool) override {
        mShots.push_back(target);
        return true;
    }
    bool Shoot(const QLGeoPoint3D& point, const KRFirearm*, bool) override {
        mPointShots.push_back(point);
        return true;
    }
    // Runs the real order first and passes its result on unchanged. As the call is virtual, the
    // character's own tick comes through here too, so mResults gets one entry for each tick in
    // which an order ran, and stays empty if none did.
    int32_t Execute(KROrder* order) override {
        const int32_t result = Base::Execute(order);
        mResults.push_back(result);
        return result;
    }
    std::vector<Speech> mSpeech;
    std::vector<KRElement*> mShots;
    std::vector<QLGeoPoint3D> mPointShots;
    std::vector<int32_t> mResults;
};

class PC : public KRElementActorPC {
public:
    uint16_t MyNumberIs() const override { return 0; }
};
using Hero = Recording<PC>;
using PellamHero = Recording<KRPellam>;

using Target = Concrete<KRElementActorHuman>;

// Lists the kinds in the order in which they will be carried out, so comparing with it checks both
// which orders were made and their sequence.
std::vector<uint32_t> Kinds(const KRSequenceElement& element) {
    std::vector<uint32_t> kinds;
    for (const KROrder* order : element.mlstOrders) kinds.push_back(order->meKind);
    return kinds;
}

// Builds a step of the given length toward one of the 16 sectors. Sector 0 is up the screen, 4
// right and 8 down, so Ahead(4, 60) is (60, 0). The vector is normalized first because the length
// of what the sector call leaves is not relied on.
QLGeoVector2D Ahead(uint16_t direction, float length) {
    QLGeoVector2D vector;
    vector.SetSector0to15(static_cast<uint8_t>(direction), 1.0f);
    vector.Normalize();
    return vector * length;
}

class PCOrders : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        mpGround = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 500);
        ASSERT_TRUE(mpGrid->AddSector(mpGround, 0, true));
        // Small round numbers that later expectations count on: a shot reaches 200, adds 50 heat,
        // and a tick takes 10 away. A frozen character at heat 100 is thus at 90 one tick later.
        mFirearm.mlRange = 200;
        mFirearm.muwHeatIncrement = 50;
        mFirearm.muwHeatDecrement = 10;
        mFirearm.muwMaxHeat = 300;
    }

    // A standing character at the point facing direction 4, with rows of
    // three frames (the action frame the middle one) for the animations.
    template <class T = Hero>
    T* Make(QLGeoPoint2D at, std::initializer_list<uint32_t> animations = {}, uint32_t type = KRelementTypePC) {
        auto* hero = new T;
        hero->mulType = type;
        Place(*hero, at, animations);
        // The characters of a test share the fixture's one firearm, so changing its values affects
        // each of them. Immortality is switched off because an immortal's tick heals him, which
        // would disturb tests that are about something else.
        hero->mpFirearm = &mFirearm;
        hero->muwMagazineSize = 6;
        hero->muwNumberOfBullets = 6;
        hero->mbImmortal = 0;
        return hero;
    }
    template <class T>
    void Place(T& actor, QLGeoPoint2D at, std::initializer_list<uint32_t> animations) {
        mpEngine->marrayElements.InsertLast(&actor);
        actor.mpFastFindGrid = mpGrid.get();
        actor.mpSequenceManager = mpManager.get();
        KRSprite& sprite = *actor.mpSprite;
        sprite.mpFastFindGrid = mpGrid.get();
        MotionTest::AddActionRows(sprite, animations);
        sprite.mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        // Two boxes of different width, 8 and 16, let a test tell whether the lying or the
        // standing space was used.
        sprite.mAlternateMoveBox = QLGeoBoundingBox2D(-8, -4, 8, 4);
        sprite.mulPosture = 0;
        // Current and desired direction are set together, so no turn is pending when a test starts
        // and any later difference comes from the command.
        sprite.muwDirection = sprite.muwDesiredDirection = 4;
        sprite.mpSector = mpGround;
        sprite.SetPositionMap(at);
        sprite.ComputePositionAll();
    }
    Target* MakeTarget(QLGeoPoint2D at) {
        auto* target = new Target;
        // A target gets no animation rows and no firearm: it is there to be aimed at, carried or
        // healed, and is not meant to play orders.
        Place(*target, at, {});
        return target;
    }

    // A waiting element of the character, in a launched sequence.
    KRSequenceElement* Fresh(KRElementActor* actor, uint32_t command, QLGeoPoint2D point = {-1.0f, 0.0f}) {
        // Launching the sequence leaves the element waiting and gives it an owner; the returned
        // pointer is only borrowed. The default point with x = -1 stands for no point given, which
        // several commands treat differently from a real one.
        auto* sequence = new KRSequence;
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(1, static_cast<KRcommand>(command), actor, 0, false, KRSequenceElement::kNoAnimation,
                                 false);
        element->mPoint = point;
        element->AppendToSequence(sequence);
        mpManager->LaunchSequence(sequence);
        return element;
    }

    // Ticks until the running element has ended (or `limit` ticks).
    static int RunOut(KRElementActor* actor, int limit = 100) {
        // Ticks the actor alone, not the sequence manager, so no further element is started behind
        // the test's back. The null test comes first because the running element may be dropped
        // when it ends. A return equal to the limit means it did not end.
        int ticks = 0;
        while (actor->mpRunningElement != nullptr &&
               actor->mpRunningElement->meState == KRsequenceStateRunning && ticks < limit) {
            actor->Hourglass();
            ++ticks;
        }
        return ticks;
    }

    KRFirearm mFirearm;
    KRSectorMotionArea* mpGround = nullptr;  // the grid owns it
};

// Standing with its weapon drawn (action state 4) and nothing to do, a
// character idles by its weapon stance: kneeling on the side of its roll,
// at the Gatling, with the rifle; any other stance, and any other human,
// on the firearm's 28.
TEST_F(PCOrders, AnAimingCharacterIdlesByItsWeaponStance) {
    struct Case {
        uint32_t stance;
        uint8_t rollSide;
        uint32_t idle;
    };
    // A stance picks the idle, and only stance 1 looks at the roll side: side 0 gives 143, side 1
    // gives 144. Stance 0 stands here for the ordinary weapon and falls to 28.
    for (const Case c : {Case{1, 0, 143}, Case{1, 1, 144}, Case{4, 0, 68}, Case{3, 0, 212}, Case{0, 0, 28}}) {
        Hero* hero = Make({100, 100}, {28, 68, 143, 144});
        hero->mulWeaponStance = c.stance;
        hero->mbRollSide = c.rollSide;
        hero->meActionState = 4;
        // This value asks the tick to choose an idle. With a definite animation already set there
        // would be no choice to observe.
        hero->meIdleAnimation = KROrder::kIdleToChoose;
        hero->Hourglass();
        EXPECT_EQ(hero->meIdleAnimation, c.idle) << c.stance << "/" << int(c.rollSide);
    }
    // A plain human has no stances to look at, so the same action state leads it straight to the
    // firearm's idle.
    auto* other = new Target;
    Place(*other, {200, 100}, {28});
    other->meActionState = 4;
    other->meIdleAnimation = KROrder::kIdleToChoose;
    other->Hourglass();
    EXPECT_EQ(other->meIdleAnimation, 28u);
}

TEST_F(PCOrders, ThePriorityTableAndWhatFallsThrough) {
    Hero* hero = Make({100, 100});
    // The table starts at command 70, so command 74 is read at index 4 and expects 9, while 76,
    // 77, 78 and 80 expect 0.
    const int expected[] = {7, 7, 8, 8, 9, 8, 0, 0, 0, 8, 0, 8};
    for (uint32_t command = 70; command <= 81; ++command) {
        KRSequenceElement* element = Fresh(hero, command);
        EXPECT_EQ(hero->DeterminePriority(element), expected[command - 70]) << command;
    }
    EXPECT_EQ(hero->DeterminePriority(Fresh(hero, 84)), 0);
    EXPECT_EQ(hero->DeterminePriority(Fresh(hero, 85)), 8);
    for (uint32_t command : {50u, 60u, 82u, 83u, 27u}) {
        KRSequenceElement* element = Fresh(hero, command);
        // Compared with the base class's answer instead of a number, so the expectation holds that
        // the character adds nothing of its own for these commands, whatever the human's priority
        // is.
        EXPECT_EQ(hero->DeterminePriority(element), hero->KRElementActorHuman::DeterminePriority(element)) << command;
    }
    KRSequenceElement* decided = Fresh(hero, 72);
    // Command 72 would get 8 from the table. The 3 already stored on the element wins, so a
    // priority given by whoever made the element is not recalculated.
    decided->mePriority = 3;
    EXPECT_EQ(hero->DeterminePriority(decided), 3) << "a decided priority stays";
}

TEST_F(PCOrders, TheTransitionFlagsWriteOnlyTheirWords) {
    struct Case {
        uint32_t command, type;
        uint16_t action, posture, final;
    };
    // A marker put into the three words before the call. No case expects it as a real result, so
    // finding it again proves that the word was not written: command 75 sets the final word to
    // 0x8200 and leaves the other two alone.
    constexpr uint16_t kKept = 0xAAAA;
    const Case cases[] = {
        {58, KRelementTypePC, 0x2003, 0x4079, kKept},     {72, KRelementTypePC, 0x2003, 0x4079, kKept},
        {68, KRelementTypePC, kKept, 0x4039, kKept},      {70, KRelementTypePC, kKept, kKept, kKept},
        {85, KRelementTypePC, kKept, kKept, kKept},       {71, KRelementTypePC, 0x2001, 0x4001, kKept},
        {84, KRelementTypePC, 0x2001, 0x4001, kKept},     {75, KRelementTypePC, kKept, kKept, 0x8200},
        {76, KRelementTypePC, kKept, 0x4001, kKept},      {77, KRelementTypePC, kKept, 0x4001, kKept},
        {79, KRelementTypePC, 0x2001, 0x4001, kKept},     {79, KRelementTypeQuintaro, 0x2001, 0x4005, kKept},
        {81, KRelementTypePC, 0x2001, 0x4103, kKept},
    };
    // A fresh character for each case, because the type matters: command 79 gives the posture word
    // 0x4001 to a plain character and 0x4005 to Quintaro.
    for (const Case& c : cases) {
        Hero* hero = Make({100, 100}, {}, c.type);
        uint16_t action = kKept, posture = kKept, final = kKept;
        hero->GetTransitionFlags(Fresh(hero, c.command), action, posture, final);
        EXPECT_EQ(action, c.action) << c.command;
        EXPECT_EQ(posture, c.posture) << c.command;
        EXPECT_EQ(final, c.final) << c.command;
    }
    // The human's words for the rest: the fire command's.
    Hero* hero = Make({100, 100});
    // Command 50 is not answered by the character's own table. Its posture and final words come
    // from the human's, so the fall through is seen by values and not only by words left alone.
    uint16_t action = kKept, posture = kKept, final = kKept;
    hero->GetTransitionFlags(Fresh(hero, 50), action, posture, final);
    EXPECT_EQ(posture, 0x4059);
    EXPECT_EQ(final, 0x8080);
}

TEST_F(PCOrders, FireAndDrawNeedActionSlotOneAndCommand88EndsWithARemark) {
    for (uint32_t command : {50u, 58u}) {
        Hero* hero = Make({100, 100}, {27});
        hero->marrayActionAvailable[1] = 0;
        KRSequenceElement* element = Fresh(hero, command, {150, 100});
        // A refused command returns 0 and is marked as failed before it becomes the running
        // element, so nothing has to be undone on the character.
        EXPECT_EQ(hero->Instruct(element), 0) << command;
        EXPECT_EQ(element->meState, KRsequenceStateFailed) << command;
        EXPECT_EQ(hero->mpRunningElement, nullptr) << command;
    }
    Hero* drawing = Make({100, 100}, {27});
    KRSequenceElement* draw = Fresh(drawing, 58, {150, 100});
    EXPECT_EQ(drawing->Instruct(draw), 1);
    EXPECT_EQ(Kinds(*draw), std::vector<uint32_t>{27});

    Hero* hero = Make({100, 100});
    KRSequenceElement* element = Fresh(hero, 88);
    // Accepted and finished in the same call: the remark is command 88's whole effect, no order is
    // made, and the element is done before any tick.
    EXPECT_EQ(hero->Instruct(element), 1);
    EXPECT_EQ(element->meState, KRsequenceStateDone);
    EXPECT_EQ(hero->mSpeech, (std::vector<Speech>{{4, 0, 255}}));
}

TEST_F(PCOrders, Command171SaysTheRemarkOfItsValueAtOnce) {
    Hero* hero = Make({100, 100});
    auto element = std::make_unique<KRSequenceElement>();
    // The value packs two halves: the low word 7 becomes the remark and the 9 above it does not
    // show up in what is said. The variant comes from the first parameter, 3.
    element->AsQuickSequence(1, static_cast<KRcommand>(171), hero, 0x00090007, false, KRSequenceElement::kNoAnimation,
                             false);
    element->muwParameter1 = 3;
    // The element belongs to no sequence here, so the test keeps it alive itself. The command
    // takes effect within the call, without a tick or a running element.
    hero->ExecuteImmediately(element.get());
    EXPECT_EQ(hero->mSpeech, (std::vector<Speech>{{7, 4, 3}}));
    EXPECT_EQ(element->meState, KRsequenceStateDone);
}

TEST_F(PCOrders, AReloadEndingOutsideTheRollStanceStandsUp) {
    for (uint32_t stance : {0u, 1u}) {
        Hero* hero = Make({100, 100});
        hero->mpSprite->SetPosture(static_cast<KRposture>(10));
        hero->mulWeaponStance = stance;
        // Calls the notice of an element's end directly, without playing a reload. It shows that
        // the kneeling posture 10 survives only in stance 1; in stance 0 the character is put back
        // to posture 0.
        hero->SendCondolationCard(Fresh(hero, 68));
        EXPECT_EQ(hero->GetPosture(), stance == 1 ? 10u : 0u) << stance;
    }
}

TEST_F(PCOrders, CommandsBecomeTheirOrders) {
    struct Case {
        const char* name;
        uint32_t command, posture, stance;
        uint8_t side;
        std::vector<uint32_t> kinds;
        // Having no orders is not the same as failing: drawing while climbing fails the element,
        // drawing while crouching just gives nothing. The default keeps the flag out of the
        // ordinary rows.
        bool fails = false;
    };
    const std::vector<Case> cases = {
        {"fire kneeling", 50, 10, 1, 0, {190}},
        {"fire kneeling, other side", 50, 10, 1, 1, {191}},
        {"draw standing", 58, 0, 0, 0, {27}},
        {"draw carrying", 58, 11, 0, 0, {27}},
        {"draw holding", 58, 12, 0, 0, {27}},
        {"draw in the roll stance", 58, 10, 1, 0, {143}},
        {"draw kneeling otherwise", 58, 10, 0, 0, {27}},
        {"draw at the gun", 58, 13, 0, 0, {213}},
        {"draw climbing", 58, 4, 0, 0, {}, true},
        {"draw crouching", 58, 5, 0, 0, {}},
        {"reload standing", 68, 0, 0, 0, {136}},
        {"reload kneeling", 68, 10, 1, 0, {136}},
        {"reload riding", 68, 1, 0, 0, {138}},
        {"reload lying", 68, 2, 0, 0, {137}},
        {"reload crouching", 68, 5, 0, 0, {}},
        {"stand up", 70, 2, 0, 0, {10}},
        {"72", 72, 0, 0, 0, {117}},
        {"73", 73, 0, 0, 0, {118}},
        {"get up standing", 75, 0, 0, 0, {29}},
        {"get up riding", 75, 1, 0, 0, {29}},
        {"get up lying", 75, 2, 0, 0, {29}},
        {"get up from the roll", 75, 10, 1, 0, {145}},
        {"get up kneeling otherwise", 75, 10, 0, 0, {}},
        {"leave the gun", 75, 13, 4, 0, {90}},
        {"get up crouching", 75, 5, 0, 0, {}},
        {"roll back", 78, 10, 1, 1, {146}},
    };
    for (const Case& c : cases) {
        Hero* hero = Make({100, 100});
        hero->mulWeaponStance = c.stance;
        hero->mbRollSide = c.side;
        hero->mpointBeforeRoll = {80, 90};
        KRSequenceElement* element = Fresh(hero, c.command, {150, 100});
        // The posture is written on the element, not on the sprite, because the translation goes
        // by the posture recorded for the subject. That recorded posture may already be the one
        // after a transition that has still to be played.
        element->meSubjectPosture = c.posture;
        // Translating a command as the element's own leaves mbOption1 at 0 on its orders. The
        // redirected call further down passes another command than the element carries and gets 1.
        hero->Translate(element, KRcommandTranslateOwn);
        EXPECT_EQ(Kinds(*element), c.kinds) << c.name;
        EXPECT_EQ(element->meState == KRsequenceStateFailed, c.fails) << c.name;
        for (const KROrder* order : element->mlstOrders) EXPECT_EQ(order->mbOption1, 0) << c.name << ": own";
    }

    // The roll back leaves the stance and goes to where the roll began.
    Hero* hero = Make({100, 100});
    hero->mulWeaponStance = 1;
    // Where the roll began is normally stored by the roll itself; here it is given by hand. Side 0
    // rolls back with 145, and the table's last row, with side 1, gives 146.
    hero->mpointBeforeRoll = {80, 90};
    KRSequenceElement* element = Fresh(hero, 27);
    hero->Translate(element, static_cast<KRcommand>(78));
    ASSERT_EQ(Kinds(*element), std::vector<uint32_t>{145});
    EXPECT_EQ(element->mlstOrders[0]->mPoint, QLGeoPoint2D(80, 90));
    EXPECT_EQ(element->mlstOrders[0]->mbOption1, 1) << "redirected";
    EXPECT_EQ(hero->mulWeaponStance, 0u);

    // Drawing without a point clears the point-given flag; an already
    // drawn firearm (recorded, or the actor's own state) gives nothing.
    KRSequenceElement* noPoint = Fresh(hero, 58);
    noPoint->meSubjectPosture = 0;
    hero->Translate(noPoint, KRcommandTranslateOwn);
    ASSERT_EQ(Kinds(*noPoint), std::vector<uint32_t>{27});
    EXPECT_EQ(noPoint->mlstOrders[0]->mbFirstTick, 0);
    KRSequenceElement* drawn = Fresh(hero, 27, {150, 100});
    // The state recorded on the element is tried while the actor himself is still at 0, so that
    // alone stops the draw. Then the actor's own state is set and the element is left as it is
    // made, which tests the other source separately.
    drawn->meSubjectActionState = 4;
    hero->Translate(drawn, static_cast<KRcommand>(58));
    EXPECT_TRUE(Kinds(*drawn).empty());
    hero->meActionState = 4;
    KRSequenceElement* own = Fresh(hero, 58, {150, 100});
    hero->Translate(own, KRcommandTranslateOwn);
    EXPECT_TRUE(Kinds(*own).empty());
}

TEST_F(PCOrders, FireOutsideTheRollStanceResetsTheStanceForTheHuman) {
    Hero* hero = Make({100, 100});
    // Stance 2 is neither 0 nor the roll stance, so the shot is not a kneeling one. The stance is
    // cleared before the human translates the command, and its standing shot 28 results.
    hero->mulWeaponStance = 2;
    KRSequenceElement* element = Fresh(hero, 50, {150, 100});
    element->meSubjectPosture = 0;
    hero->Translate(element, KRcommandTranslateOwn);
    EXPECT_EQ(hero->mulWeaponStance, 0u);
    EXPECT_EQ(Kinds(*element), std::vector<uint32_t>{28}) << "the human's standing shot";
}

TEST_F(PCOrders, TheKneelingShotAimsAtTheTargetOrThePoint) {
    Hero* hero = Make({100, 100});
    Target* target = MakeTarget({100, 150});
    hero->mulWeaponStance = 1;
    KRSequenceElement* atTarget = Fresh(hero, 50, {100, 150});
    atTarget->mpTarget = target;
    hero->Translate(atTarget, KRcommandTranslateOwn);
    ASSERT_EQ(Kinds(*atTarget), std::vector<uint32_t>{190});
    EXPECT_EQ(atTarget->mlstOrders[0]->mpTarget, target);
    // Only the desired direction changes at translation; the sprite turns later. The mask keeps
    // the sector in 0 to 15.
    EXPECT_EQ(hero->mpSprite->muwDesiredDirection, QLGeoVector2D(0, 50).GetSector0to15(1.0f) & 15);

    KRSequenceElement* atPoint = Fresh(hero, 50, {160, 100});
    hero->Translate(atPoint, KRcommandTranslateOwn);
    ASSERT_EQ(Kinds(*atPoint), std::vector<uint32_t>{190});
    EXPECT_EQ(atPoint->mlstOrders[0]->mpTarget, nullptr);
    // Without a target the order carries the place to shoot at in its 3D vector, and the target
    // stays null. Whoever executes the order tells the two kinds of shot apart by that pointer.
    EXPECT_FLOAT_EQ(atPoint->mlstOrders[0]->mVector3D.x, 160.0f);
    EXPECT_FLOAT_EQ(atPoint->mlstOrders[0]->mVector3D.y, 100.0f);
    EXPECT_EQ(hero->mpSprite->muwDesiredDirection, QLGeoVector2D(60, 0).GetSector0to15(1.0f) & 15);
}

TEST_F(PCOrders, TheDodgeRollTakesTheStanceAndTurnsSideOnBeforeRolling) {
    for (uint32_t command : {76u, 77u}) {
        Hero* hero = Make({100, 100}, {141, 142, 143, 144});
        // The character faces sector 4, to the right, so 60 ahead is (160, 100). The roll goes
        // along the old facing although he turns away from it.
        const QLGeoPoint2D ahead = QLGeoPoint2D(100, 100) + Ahead(4, 60.0f);
        KRSequenceElement* element = Fresh(hero, command, ahead);
        ASSERT_EQ(hero->Instruct(element), 1) << command;
        ASSERT_EQ(Kinds(*element), std::vector<uint32_t>{command == 76 ? 141u : 142u}) << command;
        EXPECT_EQ(element->mlstOrders[0]->mPoint, ahead) << command;
        // Stance, starting point and side are already stored when the command is taken, before the
        // first tick. The roll back and the later choice of idle both read them.
        EXPECT_EQ(hero->mulWeaponStance, 1u) << command;
        EXPECT_EQ(hero->mpointBeforeRoll, QLGeoPoint2D(100, 100)) << command;
        EXPECT_EQ(hero->mbRollSide, command == 76 ? 0 : 1) << command;

        hero->Hourglass();
        // He turns a quarter circle, four of sixteen sectors, one way or the other: 4 + 4 = 8 for
        // command 76 and 4 - 4 = 0 for 77.
        EXPECT_EQ(hero->mpSprite->muwDirection, command == 76 ? 8 : 0) << command << ": four sectors to the side";
        EXPECT_EQ(hero->GetPosture(), 10u) << command;
        // Action state 1 lasts while he rolls and becomes 4, weapon drawn, only when the order has
        // ended. The posture is 10 from the first tick on.
        EXPECT_EQ(hero->meActionState, 1u) << command;
        RunOut(hero);
        EXPECT_EQ(element->meState, KRsequenceStateDone) << command;
        EXPECT_EQ(hero->GetPosture(), 10u) << command;
        EXPECT_EQ(hero->meActionState, 4u) << command;
        EXPECT_EQ(hero->meIdleAnimation, command == 76 ? 143u : 144u) << command;
    }
}

TEST_F(PCOrders, PostureTransitionsPutTheirOrdersFirst) {
    // Lying: stand up first; kneeling in the roll stance: roll back first;
    // posture 8 takes nothing.
    struct Case {
        const char* name;
        uint32_t posture, stance;
        std::vector<uint32_t> kinds;
        // A refused instruction makes no orders at all, so the expected list of that row is empty
        // and the recorded posture is not looked at.
        int taken;
    };
    const Case cases[] = {
        {"lying", 2, 0, {10, 141}, 1},
        {"kneeling after a roll", 10, 1, {145, 141}, 1},
        {"in the air", 8, 0, {}, 0},
    };
    for (const Case& c : cases) {
        Hero* hero = Make({100, 100});
        hero->mpSprite->SetPosture(static_cast<KRposture>(c.posture));
        hero->mulWeaponStance = c.stance;
        KRSequenceElement* element = Fresh(hero, 76, {100, 160});
        EXPECT_EQ(hero->Instruct(element), c.taken) << c.name;
        EXPECT_EQ(Kinds(*element), c.kinds) << c.name;
        if (c.taken) {
            // The element records the posture he will have after the orders put in front, not the
            // one he has now. The roll is then translated from posture 0 although the sprite is
            // still lying or kneeling.
            EXPECT_EQ(element->meSubjectPosture, 0u) << c.name;
        }
    }
    // A word that lets a lying character stay: the kneeling draw (0x4079).
    Hero* hero = Make({100, 100});
    hero->mpSprite->SetPosture(static_cast<KRposture>(2));
    KRSequenceElement* element = Fresh(hero, 72);
    EXPECT_EQ(hero->Instruct(element), 1);
    EXPECT_EQ(Kinds(*element), std::vector<uint32_t>{117});
}

TEST_F(PCOrders, LyingDownDivesAheadInTheLyingOrElseTheStandingSpace) {
    // Walls on both sides of x = 200 along y: the lying box (16 wide) does
    // not fit between those 12 apart, the standing box (8 wide) does.
    struct Case {
        const char* name;
        float halfWidth;  // 0: no walls
        bool emergency;
    };
    const Case cases[] = {{"open ground", 0.0f, false}, {"a narrow corridor", 6.0f, true}};
    for (const Case& c : cases) {
        // Walls cannot be carried over from one case to the next, so each case gets a fresh
        // fixture and tears it down at its end. The SetUp after the loop leaves the framework a
        // whole fixture for its own TearDown.
        ASSERT_NO_FATAL_FAILURE(SetUp());
        if (c.halfWidth > 0.0f) {
            for (float x : {200.0f - c.halfWidth, 200.0f + c.halfWidth}) {
                // The wall runs the whole height of the ground, and its line is given away to the
                // grid by AddLine. Finalize comes only after the last line is in.
                auto* line = new KRLine;
                line->p1 = QLGeoPoint2D(x, 0);
                line->p2 = QLGeoPoint2D(x, 511);
                line->mulType = kLineMotion;
                ASSERT_TRUE(mpGrid->AddLine(line, 0, true));
            }
        }
        ASSERT_TRUE(mpGrid->Finalize());
        Hero* hero = Make({200, 200}, {0, 6});
        const uint16_t down = QLGeoVector2D(0, 1).GetSector0to15(1.0f) & 15;
        // He faces along the corridor, so the way ahead is open in both cases and only the width
        // of his box decides.
        hero->mpSprite->muwDirection = hero->mpSprite->muwDesiredDirection = down;
        // The length of the dive is what animation 6 covers by itself. It is asked of the sprite,
        // so the expected end point follows the animation row and not a number written here.
        const float distance = hero->mpSprite->GetDistanceForAnimation(6);
        KRSequenceElement* element = Fresh(hero, 71);
        hero->Translate(element, KRcommandTranslateOwn);
        // The emergency flag tells which box was used: 0 when the wide lying box fitted, 1 when
        // the narrower standing one had to do. The point of the dive is the same either way.
        EXPECT_EQ(hero->mpSprite->mbEmergencyBox, c.emergency ? 1 : 0) << c.name;
        ASSERT_EQ(Kinds(*element), std::vector<uint32_t>{6}) << c.name;
        const QLGeoPoint2D expected = QLGeoPoint2D(200, 200) + Ahead(down, 1.0f) * distance;
        EXPECT_NEAR(element->mlstOrders[0]->mPoint.x, expected.x, 0.01f) << c.name;
        EXPECT_NEAR(element->mlstOrders[0]->mPoint.y, expected.y, 0.01f) << c.name;
        EXPECT_EQ(element->mlstOrders[0]->mbFirstTick, 1) << c.name << ": it carries a point";
        if (!c.emergency) {
            // Translate was called without Instruct, so the element is neither running nor known
            // to the actor. Both have to be set by hand before it can be ticked to its end.
            element->SetState(KRsequenceStateRunning, 1);
            hero->mpRunningElement = element;
            RunOut(hero);
            EXPECT_EQ(element->meState, KRsequenceStateDone) << c.name;
            EXPECT_EQ(hero->GetPosture(), 2u) << c.name;
            EXPECT_EQ(hero->meIdleAnimation, 7u) << c.name;
        }
        TearDown();
    }
    ASSERT_NO_FATAL_FAILURE(SetUp());
}

TEST_F(PCOrders, AReloadPlaysOnceACartridge) {
    // Ticks of one reload animation, then of six.
    int ticks[2] = {};
    for (int empty = 0; empty < 2; ++empty) {
        Hero* hero = Make({100, 100}, {136});
        // With 5 of 6 cartridges one animation fills the magazine, with none it takes six.
        hero->muwNumberOfBullets = empty ? 0 : 5;
        KRSequenceElement* element = Running(hero, {MotionTest::Order(136)}, static_cast<KRcommand>(68));
        ticks[empty] = RunOut(hero);
        EXPECT_EQ(element->meState, KRsequenceStateDone) << empty;
        EXPECT_EQ(hero->muwNumberOfBullets, 6) << empty;
        EXPECT_EQ(hero->GetPosture(), 0u) << empty;
        EXPECT_EQ(hero->meActionState, 4u) << empty;
        EXPECT_EQ(hero->meIdleAnimation, 28u) << empty;
    }
    // Each replay plays the row's three frames again.
    EXPECT_EQ(ticks[1], ticks[0] + 5 * 3);

    // In the roll stance it stays kneeling, aiming to the roll's side.
    Hero* kneeling = Make({100, 100}, {136});
    kneeling->mulWeaponStance = 1;
    // Side 1 is set so that the idle at the end must be 144. The reload thus keeps both the
    // kneeling posture and the remembered side, where a standing character ends in posture 0 with
    // idle 28.
    kneeling->mbRollSide = 1;
    kneeling->muwNumberOfBullets = 5;
    Running(kneeling, {MotionTest::Order(136)}, static_cast<KRcommand>(68));
    RunOut(kneeling);
    EXPECT_EQ(kneeling->GetPosture(), 10u);
    EXPECT_EQ(kneeling->meIdleAnimation, 144u);
}

TEST_F(PCOrders, TheKneelingShotFiresAtItsActionFrameOrJams) {
    // Without cooling the heat after the shot is exactly the increment of 50, however many ticks
    // the rest of the animation takes.
    mFirearm.muwHeatDecrement = 0;
    for (bool empty : {false, true}) {
        // The order's kind is 190 but the only row is 143: the kneeling shot plays the kneeling
        // aim animation, so that is the row the sprite must have.
        Hero* hero = Make({100, 100}, {143});
        Target* target = MakeTarget({100, 150});
        hero->mulWeaponStance = 1;
        hero->muwNumberOfBullets = empty ? 0 : 3;
        KROrder* order = MotionTest::Order(190);
        order->mpTarget = target;
        KRSequenceElement* element = Running(hero, {order}, static_cast<KRcommand>(50));
        RunOut(hero);
        EXPECT_EQ(element->meState, KRsequenceStateDone) << empty;
        if (empty) {
            // With an empty magazine the order ends in its first tick: a single result, no shot
            // and no remark. The element still counts as done, not failed.
            EXPECT_EQ(hero->mResults, std::vector<int32_t>{KRSprite::kEnded});
            EXPECT_EQ(hero->mSpeech.size(), 0u) << "a plain character has no jammed remark";
            EXPECT_TRUE(hero->mShots.empty());
            continue;
        }
        EXPECT_EQ(hero->mShots, std::vector<KRElement*>{target});
        // One cartridge from three: the shot happens once, at the action frame, and not on each
        // tick of the animation.
        EXPECT_EQ(hero->muwNumberOfBullets, 2);
        EXPECT_FLOAT_EQ(hero->mfWeaponHeat, 50.0f);
        EXPECT_EQ(hero->GetPosture(), 10u);
        EXPECT_EQ(hero->meActionState, 4u);
        EXPECT_EQ(hero->meIdleAnimation, 143u);
    }
    // Lying, at a point: the shot goes to the order's 3D point.
    Hero* hero = Make({100, 100}, {8});
    KROrder* order = MotionTest::Order(8);
    order->mVector3D = QLGeoVector3D(140, 100, 0);
    Running(hero, {order}, static_cast<KRcommand>(50));
    RunOut(hero);
    ASSERT_EQ(hero->mPointShots.size(), 1u);
    EXPECT_FLOAT_EQ(hero->mPointShots[0].x, 140.0f);
    // The lying shot leaves him lying and with action state 0, whereas the kneeling one ends with
    // the weapon still drawn, state 4.
    EXPECT_EQ(hero->GetPosture(), 2u);
    EXPECT_EQ(hero->meActionState, 0u);
}

// An NPC that records the noises it hears.
class Ear : public TestBrainNPC {
public:
    bool Think(KRStimulus& stimulus) override {
        // Other kinds of stimulus are let through without a record, so the count below is of
        // noises alone.
        if (stimulus.mulKind == 3) mHeard.push_back(stimulus.mnoise);
        return true;
    }
    std::vector<KRnoise> mHeard;
};

// The lying shot is heard as a gunshot naming the shooter; Lirae's is not.
TEST_F(PCOrders, TheShotOfALyingCharacterIsHeardButLiraes) {
    auto* ear = new Ear;
    mpEngine->marrayElements.InsertLast(ear);
    ear->mpSprite->SetPositionMap({100, 200});
    ear->mpSprite->ComputePositionAll();
    for (uint32_t type : {KRelementTypeBrannock, KRelementTypeLirae}) {
        // One ear serves both shooters, so what it heard from the first must be forgotten before
        // the second fires. Otherwise Lirae's silence could not be seen.
        ear->mHeard.clear();
        Hero* hero = Make({100, 100}, {8}, type);
        // The noise names its source by this index, which is why a number other than 0 is used: a
        // field left at zero would not pass.
        hero->mubListIndex = 3;
        KROrder* order = MotionTest::Order(8);
        order->mVector3D = QLGeoVector3D(140, 100, 0);
        Running(hero, {order}, static_cast<KRcommand>(50));
        RunOut(hero);
        ASSERT_EQ(hero->mPointShots.size(), 1u) << type;
        if (type == KRelementTypeLirae) {
            EXPECT_TRUE(ear->mHeard.empty()) << "Lirae shoots unheard";
            continue;
        }
        ASSERT_EQ(ear->mHeard.size(), 1u);
        EXPECT_EQ(ear->mHeard[0].mulType, 0u);
        EXPECT_EQ(ear->mHeard[0].muwSourceIndex, 3u);
    }
}

TEST_F(PCOrders, OrdersThatOnlyPlayAndSetStates) {
    struct Case {
        uint32_t kind, animation, posture, action;
    };
    // The kind of an order and the animation it plays are not always the same: 117 plays row 0, so
    // that is the row given to the sprite.
    const Case cases[] = {{1, 1, 0, 0}, {101, 101, 0, 1}, {117, 0, 0, 0}, {118, 118, 0, 4}, {143, 143, 10, 4}};
    for (const Case& c : cases) {
        Hero* hero = Make({100, 100}, {c.animation});
        hero->mpSprite->SetPosture(static_cast<KRposture>(2));
        // Posture 2 and action state 6 occur in none of the expected results. Whatever matches
        // after the tick must have been written by the order.
        hero->meActionState = 6;
        Running(hero, {MotionTest::Order(c.kind)});
        hero->Hourglass();
        EXPECT_EQ(hero->mResults, std::vector<int32_t>{KRSprite::kStarted}) << c.kind;
        EXPECT_EQ(hero->GetPosture(), c.posture) << c.kind;
        EXPECT_EQ(hero->meActionState, c.action) << c.kind;
    }
    // Standing up when not lying is done at once.
    Hero* hero = Make({100, 100}, {10});
    // Posture 10 is kneeling, not lying, so there is nothing to play: the order ends in its first
    // tick and only the posture is set to standing.
    hero->mpSprite->SetPosture(static_cast<KRposture>(10));
    KRSequenceElement* element = Running(hero, {MotionTest::Order(10)});
    hero->Hourglass();
    EXPECT_EQ(hero->mResults, std::vector<int32_t>{KRSprite::kEnded});
    EXPECT_EQ(element->meState, KRsequenceStateDone);
    EXPECT_EQ(hero->GetPosture(), 0u);
}

TEST_F(PCOrders, TheOutlineFadeGoesToTheCharacterAndTheBodyItCarries) {
    // Only the carried body is replaced, so the order finds it through the same virtual call it
    // would use for a real carrier.
    class Carrier : public Hero {
    public:
        KRElementActorHuman* GetCarriedBody() override { return mpBody; }
        KRElementActorHuman* mpBody = nullptr;
    };
    auto* carrier = Make<Carrier>({100, 100}, {}, KRelementTypeBrannock);
    Target* body = MakeTarget({100, 100});
    carrier->mpBody = body;
    carrier->mbSelectionShown = 1;
    KROrder* order = MotionTest::Order(216);
    // With this flag at 0 the selection outline goes off. The selection was set to shown
    // beforehand, so the change to 0 is visible.
    order->mbFirstTick = 0;
    order->mfParameter = 0.5f;
    Running(carrier, {order});
    carrier->Hourglass();
    EXPECT_EQ(carrier->mResults, std::vector<int32_t>{KRSprite::kEnded});
    EXPECT_EQ(carrier->mbSelectionShown, 0);
    EXPECT_EQ(carrier->mbHulkFading, 0);
    EXPECT_FLOAT_EQ(carrier->mfHulkDuration, 0.5f);
    EXPECT_EQ(body->mbHulkFading, 0);
    EXPECT_FLOAT_EQ(body->mfHulkDuration, 0.5f);
    // A tick accounts for 0.05 of the duration: 0.5 makes 10 ticks. The body gets the same
    // duration as its carrier, so the two fade together.
    EXPECT_EQ(body->mslHulkTicksLeft, 10);
    EXPECT_EQ(body->mulHulkTicksTotal, 10u);
}

TEST_F(PCOrders, QuintaroFadesThroughAHouseDoorWithBothBodiesHeCarries) {
    using Quintaro = Recording<KRQuintaro>;
    auto* quintaro = Make<Quintaro>({100, 100}, {}, KRelementTypeQuintaro);
    Target* first = MakeTarget({100, 100});
    Target* second = MakeTarget({100, 100});
    quintaro->mpCarriedBody = first;
    quintaro->mpSecondBody = second;
    quintaro->mpSprite->mulPosture = KRpostureCarrying;
    KRSectorMotionArea street;
    KRSectorBuilding house;
    KRDoor door;
    door.mulKind = 1;
    door.mpFirstSector = &street;
    door.mpSecondSector = &house;
    door.mFirstPoint = QLGeoPoint2D(100, 100);
    door.mMiddlePoint = QLGeoPoint2D(100, 120);
    door.mSecondPoint = QLGeoPoint2D(100, 142);
    // He stands in the door's first sector, so passing it leads into the house, and the distance
    // that counts is from the middle point to the second one: 142 - 120 = 22.
    quintaro->mpSprite->mpSector = &street;
    // Values the fade must overwrite: a duration of 9 or a flag still at 1 afterwards would mean
    // that nothing was set.
    quintaro->mfHulkDuration = 9.0f;
    quintaro->mbHulkFading = 1;
    KRSequenceElement element;
    element.AsQuickSequence(1, KRcommandPassDoor, quintaro, 0, false, KRSequenceElement::kNoAnimation, false);
    element.mpDoor = &door;
    quintaro->Translate(&element, KRcommandPassDoor);
    // Step 0.03 per unit from the middle to the inner side: 0.66, so 13
    // ticks.
    EXPECT_EQ(quintaro->mbHulkFading, 0);
    EXPECT_FLOAT_EQ(quintaro->mfHulkDuration, 0.66f);
    for (Target* body : {first, second}) {
        EXPECT_FLOAT_EQ(body->mfHulkDuration, 0.66f);
        // 22 units at 0.03 give 0.66, and at 0.05 a tick that is 13.2, cut down to 13 whole ticks.
        // Both bodies get the same numbers as their carrier.
        EXPECT_EQ(body->mslHulkTicksLeft, 13);
        EXPECT_EQ(body->mulHulkTicksTotal, 13u);
    }
    // He lets go of the bodies before the test ends, so no pointer to them is left in him when the
    // elements are torn down.
    quintaro->mpCarriedBody = quintaro->mpSecondBody = nullptr;
}

// A carrier stepping over a display-order line hands its new bias to the
// bodies on its shoulders: Brannock's one, Quintaro's two while he carries
// (posture 11).
TEST_F(PCOrders, ACarrierCrossingADisplayOrderLineHandsItsBiasToTheBodies) {
    auto* line = new KRLineDisplayOrder;
    line->p1 = QLGeoPoint2D(0, 100);
    line->p2 = QLGeoPoint2D(300, 100);
    line->mlBase = 5;
    line->mbFirstLine = 1;
    ASSERT_TRUE(mpGrid->AddLine(line, 0, true));
    ASSERT_TRUE(mpGrid->Finalize());
    // The number of zones is static, shared by all display order lines and not part of the
    // fixture. It must be put back to 0 at the end or it would leak into later tests.
    KRLineDisplayOrder::mulNumberOfZones = 3;
    struct Case {
        uint32_t type;
        uint32_t posture;
        int32_t second;
    };
    for (const Case& c : {Case{KRelementTypeBrannock, KRpostureCarrying, 0},
                          Case{KRelementTypeQuintaro, KRpostureCarrying, 7},
                          Case{KRelementTypeQuintaro, KRpostureStanding, 0}}) {
        using Quintaro = Recording<KRQuintaro>;
        using Brannock = Recording<KRBrannock>;
        KRElementActorPC* carrier = nullptr;
        // Both bodies are made in each case. Where the second is not carried it serves as the
        // control: its bias has to stay 0 although it lies at the same spot.
        Target* first = MakeTarget({50, 90});
        Target* second = MakeTarget({50, 90});
        if (c.type == KRelementTypeQuintaro) {
            auto* quintaro = Make<Quintaro>({50, 90}, {}, c.type);
            quintaro->mpCarriedBody = first;
            quintaro->mpSecondBody = second;
            carrier = quintaro;
        } else {
            auto* brannock = Make<Brannock>({50, 90}, {}, c.type);
            brannock->mpCarriedBody = first;
            carrier = brannock;
        }
        KRSprite& sprite = *carrier->mpSprite;
        sprite.mulPosture = c.posture;
        // A crossing is found by comparing the previous position with the new one, so both are
        // given: from y = 90 to y = 110, across the line at y = 100.
        sprite.mPreviousPositionMap = QLGeoPoint2D(50, 90);
        sprite.SetPositionMap(QLGeoPoint2D(50, 110));
        sprite.ComputePositionAll();
        carrier->CheckForLineCrossing();
        EXPECT_EQ(sprite.mlDisplayOrderBias, 7) << c.type;
        EXPECT_EQ(first->mpSprite->mlDisplayOrderBias, 7) << c.type;
        EXPECT_EQ(second->mpSprite->mlDisplayOrderBias, c.second) << c.type << " in posture " << c.posture;
        // The pointers to the carried bodies are members of the two derived classes, so the
        // carrier is cast back to clear them. The cast gives null for the other type and that
        // branch is skipped.
        if (auto* quintaro = dynamic_cast<KRQuintaro*>(carrier)) quintaro->mpCarriedBody = quintaro->mpSecondBody = nullptr;
        if (auto* brannock = dynamic_cast<KRBrannock*>(carrier)) brannock->mpCarriedBody = nullptr;
    }
    KRLineDisplayOrder::mulNumberOfZones = 0;
}

TEST_F(PCOrders, TheValidityOfTheCharactersCommands) {
    Hero* hero = Make({100, 100});
    Target* near = MakeTarget({100, 150});
    Target* far = MakeTarget({100, 400});
    Target* dead = MakeTarget({100, 150});
    // Posture 14 marks a dead target. It stands at the same spot as the one in range, so distance
    // cannot be what refuses the shot; the one out of play is placed there for the same reason.
    dead->mpSprite->SetPosture(static_cast<KRposture>(14));
    Target* away = MakeTarget({100, 150});
    away->mbInPlay = 0;
    struct Case {
        const char* name;
        uint32_t command;
        uint16_t weapon;
        KRElement* target;
        QLGeoPoint2D point;
        bool valid;
    };
    // The range is 200. The near target is 50 away and the far one 300; the point at x = 150 is 50
    // away and the one at x = 450 is 350.
    const Case cases[] = {
        {"always", 88, 0, nullptr, {0, 0}, true},
        {"always", 119, 0, nullptr, {0, 0}, true},
        {"fire at a target in range", 50, 0, near, {0, 0}, true},
        {"fire at a target out of range", 50, 0, far, {0, 0}, false},
        {"fire at the dead", 50, 0, dead, {0, 0}, false},
        {"fire at one out of play", 50, 0, away, {0, 0}, false},
        {"fire at a point in range", 50, 0, nullptr, {150, 100}, true},
        {"fire at a point out of range", 50, 0, nullptr, {450, 100}, false},
        {"the sniper rifle without Pellam", 50, 3, near, {0, 0}, false},
        {"another weapon kind", 50, 7, near, {0, 0}, false},
        {"81 without a target", 81, 0, nullptr, {0, 0}, true},
        {"81 at one out of play", 81, 0, away, {0, 0}, false},
        {"172 in play", 172, 0, near, {0, 0}, true},
        {"172 out of play", 172, 0, away, {0, 0}, false},
        {"52 on foot", 52, 0, nullptr, {0, 0}, false},
    };
    for (const Case& c : cases) {
        KRSequenceElement* element = Fresh(hero, c.command, c.point);
        // For command 50 this parameter names the weapon: 0 is the firearm and 3 the sniper rifle,
        // which a plain character is refused even at a near target.
        element->muwParameter1 = c.weapon;
        element->mpTarget = c.target;
        EXPECT_EQ(hero->CheckSequenceElementValidity(element, false), c.valid) << c.name;
    }
    // Slot 1 off, a jammed weapon: no shot.
    KRSequenceElement* element = Fresh(hero, 50);
    element->mpTarget = near;
    hero->marrayActionAvailable[1] = 0;
    EXPECT_FALSE(hero->CheckSequenceElementValidity(element, false));
    // The slot is switched on again before the jam is tried, so the second refusal can only come
    // from the jammed weapon.
    hero->marrayActionAvailable[1] = 1;
    hero->mbWeaponJammed = 1;
    EXPECT_FALSE(hero->CheckSequenceElementValidity(element, false));

    // Pellam's rifle reaches 1500 with his cartridges and slot 2.
    auto* pellam = Make<PellamHero>({100, 100}, {}, KRelementTypePellam);
    KRSequenceElement* shot = Fresh(pellam, 50);
    shot->muwParameter1 = 3;
    // This target is 300 away, beyond the firearm's 200, so the shot is valid only if the rifle's
    // own reach is used. Slot and cartridges are then taken away one at a time.
    shot->mpTarget = far;
    EXPECT_TRUE(pellam->CheckSequenceElementValidity(shot, false));
    pellam->marrayActionAvailable[2] = 0;
    EXPECT_FALSE(pellam->CheckSequenceElementValidity(shot, false));
    pellam->marrayActionAvailable[2] = 1;
    pellam->mswSniperCartridges = -1;
    EXPECT_FALSE(pellam->CheckSequenceElementValidity(shot, false));
}

// A blow that reaches the character late (a blast's shock wave) falls on
// it at the end of its delay, counted once a tick: a knock-out is launched
// as a blow, a lighter one adds to the concussion.
TEST_F(PCOrders, ADelayedBlowFallsOnTheCharacterAtTheEndOfItsDelay) {
    Hero* hero = Make({100, 100}, {0});
    // Concussion does not heal by itself here, so the sums stay exact: the lighter blow takes 10
    // to 30 with its 20.
    hero->muwConcussionHealing = 0;
    hero->muwAlertDelay = 3;
    hero->muwAlertStrength = 80;
    hero->Hourglass();
    hero->Hourglass();
    // Three ticks of delay: after two the counter is at 1 and nothing has happened, and the third
    // tick delivers the blow.
    EXPECT_EQ(hero->muwAlertDelay, 1);
    EXPECT_TRUE(mpManager->mlstSequences.IsEmpty());
    hero->Hourglass();
    ASSERT_EQ(mpManager->mlstSequences.Count(), 1);
    const KRSequenceElement* blow = mpManager->mlstSequences[0]->mlstElements[0];
    EXPECT_EQ(blow->meCommand, KRcommandConcussion);
    EXPECT_EQ(blow->mulValue, 80u);
    EXPECT_EQ(blow->mpSubject, hero);

    Hero* lighter = Make({200, 100}, {0});
    lighter->muwConcussionHealing = 0;
    lighter->muwConcussion = 10;
    lighter->muwAlertDelay = 1;
    lighter->muwAlertStrength = 20;
    lighter->Hourglass();
    EXPECT_EQ(lighter->muwConcussion, 30);
    // The one sequence counted is still the first character's knock-out, which stays in the
    // manager; the lighter blow was added to the concussion directly.
    EXPECT_EQ(mpManager->mlstSequences.Count(), 1) << "no blow is launched";
}

TEST_F(PCOrders, AnImmortalHealsAndAFrozenCharacterOnlyCools) {
    Hero* hero = Make({100, 100}, {0});
    hero->mbImmortal = 1;
    hero->mswLifePoints = 10;
    hero->Hourglass();
    // The first tick lifts low life points straight to 75, and after that each tick gives one
    // more: 25 ticks reach 100. The extra tick shows that healing stops there.
    EXPECT_EQ(hero->mswLifePoints, 75);
    for (int tick = 0; tick < 25; ++tick) hero->Hourglass();
    EXPECT_EQ(hero->mswLifePoints, 100);
    hero->Hourglass();
    EXPECT_EQ(hero->mswLifePoints, 100);

    Hero* frozen = Make({100, 100}, {3});
    frozen->mbFrozen = 1;
    frozen->mbImmortal = 1;
    frozen->mswLifePoints = 10;
    frozen->mfWeaponHeat = 100.0f;
    // A delayed blow due in this very tick, an order and low life points are all set up together,
    // so one tick shows that each of them is left untouched while the weapon cools from 100 to 90.
    frozen->muwAlertDelay = 1;
    frozen->muwAlertStrength = 5;
    KRSequenceElement* element = Running(frozen, {MotionTest::Order(3, {200, 100})});
    EXPECT_TRUE(frozen->Hourglass());
    EXPECT_FLOAT_EQ(frozen->mfWeaponHeat, 90.0f);
    EXPECT_TRUE(frozen->mResults.empty()) << "no order ran";
    EXPECT_EQ(frozen->mswLifePoints, 10);
    EXPECT_EQ(frozen->muwAlertDelay, 1);
    EXPECT_EQ(element->meState, KRsequenceStateRunning);
}

}  // namespace

namespace {

// Into a house through its door and out again: the character's walk goes
// down through the character, human and actor layers; inside, its actions
// are off, and back out they are on again.
TEST_F(PCOrders, AWalkIntoAHouseAndOutAgainSwitchesTheActions) {
    KRSectorBuilding house;
    // The door links the ground at (300, 100) with the house at (320, 100), so a route between the
    // two sectors exists only through it.
    GridTest::AddLinkedDoor(*mpGrid, mpGround, {300, 100}, &house, {320, 100});
    Hero* hero = Make({100, 100}, {0, 3});
    // One action is switched off beforehand. Leaving the house must restore what was there before,
    // and simply setting all flags to 1 would be caught by this one.
    hero->marrayActionAvailable[3] = 0;
    auto walk = [&](KRSector* from, QLGeoPoint2D start, KRSector* to, QLGeoPoint2D goal) {
        auto* sequence = new KRSequence;
        uint16_t step = 1;
        // Lets the game's own route planning build the sequence, door included, instead of writing
        // the elements by hand. It reports whether a way was found.
        EXPECT_TRUE(sequence->AppendMoveToSequence(step, hero, 3, start, from, 0, goal, to, 0, nullptr, 0.0f, false,
                                                   false));
        mpManager->LaunchSequence(sequence);
        int tick = 0;
        for (; tick < 500 && !sequence->IsToBeDeleted(); ++tick) {
            // One game tick in its order: the clock, then the manager, which starts the elements
            // that are due, then the hero, who carries out the running one. The loop stops as soon
            // as the sequence is marked for deletion, while its elements can still be read.
            ++mpEngine->mulTick;
            mpManager->Hourglass();
            hero->Hourglass();
        }
        EXPECT_TRUE(sequence->IsToBeDeleted()) << "still walking after " << tick << " ticks";
        for (const KRSequenceElement* element : sequence->mlstElements)
            EXPECT_EQ(element->meState, KRsequenceStateDone) << "command " << element->meCommand;
    };
    walk(mpGround, {100, 100}, &house, {330, 100});
    EXPECT_EQ(hero->mpSprite->mpSector, &house);
    EXPECT_EQ(hero->mbActionsDisabled, 1);
    // A character inside a house is out of play as well as without actions.
    EXPECT_EQ(hero->mbInPlay, 0);
    for (uint8_t flag : hero->marrayActionAvailable) EXPECT_EQ(flag, 0);

    // The way out starts where the first walk really left him, not at the goal asked for, so the
    // two walks join up.
    walk(&house, hero->mpSprite->mPositionMap, mpGround, {100, 150});
    EXPECT_EQ(hero->mpSprite->mpSector, mpGround);
    EXPECT_EQ(hero->mbActionsDisabled, 0);
    EXPECT_EQ(hero->mbInPlay, 1);
    EXPECT_EQ(hero->marrayActionAvailable[1], 1);
    EXPECT_EQ(hero->marrayActionAvailable[3], 0) << "what was off stays off";
    EXPECT_EQ(hero->GetPosture(), 0u);
    EXPECT_EQ(hero->meActionState, 0u);
    EXPECT_EQ(hero->mpRunningElement, nullptr);
}

}  // namespace

// --- Pellam's commands -------------------------------------------------------------

namespace {

class PellamCommands : public PCOrders {
protected:
    PellamHero* MakePellam(QLGeoPoint2D at = {100, 100}) {
        return Make<PellamHero>(at, {}, KRelementTypePellam);
    }
    // The rifle raised: stance 3 and aiming.
    static void Raise(PellamHero* pellam) {
        // Both values are needed. Stance 3 alone means that he has reached for the rifle but it is
        // not up yet, and the commands treat that case differently.
        pellam->mulWeaponStance = KRElementActorPC::kStanceSniper;
        pellam->meActionState = 4;
    }
};

// His action flags are the action bar's slots: 4 heal, 2 rifle and
// balloon, 5 scarecrow, 3 flask.
TEST_F(PellamCommands, ACommandWhoseActionIsOffFails) {
    struct Case {
        uint32_t command;
        uint16_t flag;
    };
    // Commands 118 and 123 share flag 2, so switching that one slot off stops both.
    for (const Case c : {Case{115, 4}, Case{118, 2}, Case{123, 2}, Case{120, 5}, Case{122, 3}}) {
        PellamHero* pellam = MakePellam();
        pellam->marrayActionAvailable[c.flag] = 0;
        KRSequenceElement* element = Fresh(pellam, c.command, {150, 100});
        // The flag is looked at before anything is translated: the command fails and no order has
        // been added to it.
        EXPECT_EQ(pellam->Instruct(element), 0) << c.command;
        EXPECT_EQ(element->meState, KRsequenceStateFailed) << c.command;
        EXPECT_TRUE(element->mlstOrders.IsEmpty()) << c.command;
    }
    PellamHero* pellam = MakePellam();
    pellam->marrayActionAvailable[4] = 0;
    KRSequenceElement* element = Fresh(pellam, 118);
    EXPECT_EQ(pellam->Instruct(element), 1) << "the rifle needs flag 2, not the heal's";
    EXPECT_EQ(Kinds(*element), std::vector<uint32_t>{54});
}

TEST_F(PellamCommands, PrioritiesAndTransitionFlags) {
    PellamHero* pellam = MakePellam();
    Hero* plain = Make({100, 100});
    for (uint32_t command : {115u, 116u, 118u, 119u, 120u, 121u, 122u, 123u, 124u, 125u, 126u})
        EXPECT_EQ(pellam->DeterminePriority(Fresh(pellam, command)), 8) << command;
    // These commands get no priority of his own. They are compared with a plain character, so a
    // change there is followed without touching the numbers here.
    for (uint32_t command : {117u, 72u, 50u})
        EXPECT_EQ(pellam->DeterminePriority(Fresh(pellam, command)), plain->DeterminePriority(Fresh(plain, command)))
            << command;
    KRSequenceElement* decided = Fresh(pellam, 115);
    decided->mePriority = 2;
    EXPECT_EQ(pellam->DeterminePriority(decided), 2);

    struct Case {
        uint32_t command, stance;
        uint16_t action, posture, final;
    };
    constexpr uint16_t kKept = 0xAAAA;
    const Case cases[] = {
        {10, 0, 0x2001, 0x4001, kKept},  {115, 0, 0x2001, 0x4001, kKept}, {116, 0, 0x2001, 0x4001, kKept},
        {118, 0, 0x2001, 0x4001, kKept}, {122, 0, 0x2001, 0x4001, kKept}, {123, 0, 0x2001, 0x4001, kKept},
        {126, 0, 0x2001, 0x4001, kKept}, {120, 0, 0x2001, 0x4011, kKept}, {121, 0, 0x2001, 0x4011, kKept},
        {119, 3, kKept, kKept, kKept},   {50, 3, kKept, 0x4020, 0x8080},
    };
    for (const Case& c : cases) {
        // The stance is set for each row because it changes the answer: with the rifle, command 50
        // asks for the posture word 0x4020, while without it he gets the same words as a plain
        // character.
        pellam->mulWeaponStance = c.stance;
        uint16_t action = kKept, posture = kKept, final = kKept;
        pellam->GetTransitionFlags(Fresh(pellam, c.command), action, posture, final);
        EXPECT_EQ(action, c.action) << c.command;
        EXPECT_EQ(posture, c.posture) << c.command;
        EXPECT_EQ(final, c.final) << c.command;
    }
    // Without the rifle, 50 and the rest are the player character's.
    for (uint32_t command : {50u, 58u, 117u}) {
        pellam->mulWeaponStance = 0;
        // Two full sets of words, each filled with the marker, so a word that both leave alone
        // compares equal as well.
        uint16_t a1 = kKept, p1 = kKept, f1 = kKept, a2 = kKept, p2 = kKept, f2 = kKept;
        pellam->GetTransitionFlags(Fresh(pellam, command), a1, p1, f1);
        plain->GetTransitionFlags(Fresh(plain, command), a2, p2, f2);
        EXPECT_EQ(std::vector<uint16_t>({a1, p1, f1}), std::vector<uint16_t>({a2, p2, f2})) << command;
    }
}

TEST_F(PellamCommands, HisCommandsBecomeHisOrders) {
    PellamHero* pellam = MakePellam();
    Target* other = MakeTarget({120, 100});
    struct Case {
        uint32_t command;
        uint32_t posture;
        KRElement* target;
        std::vector<uint32_t> kinds;
        bool firstTick;
    };
    // The same command may give another order by target or posture: 115 is 53 on himself and 111
    // on somebody else, 120 is 51 standing and 245 lying, 121 is 52 standing and 244 lying.
    const Case cases[] = {
        {10, 0, nullptr, {57}, true},      {115, 0, pellam, {53}, false}, {115, 0, other, {111}, false},
        {116, 0, other, {80}, false},      {118, 0, nullptr, {54}, false}, {120, 0, nullptr, {51}, false},
        {120, 2, nullptr, {245}, false},   {121, 0, nullptr, {52}, false}, {121, 2, nullptr, {244}, false},
        {122, 0, nullptr, {49}, true},     {123, 0, nullptr, {50}, false}, {124, 0, other, {41}, false},
        {126, 2, other, {183}, false},
    };
    for (const Case& c : cases) {
        // Stance and state are reset for each row, since translating 118 sets the stance to 3 at
        // once and the rows after it would be translated as if he held the rifle.
        pellam->mulWeaponStance = 0;
        pellam->meActionState = 0;
        pellam->mpSprite->mulPosture = c.posture;
        KRSequenceElement* element = Fresh(pellam, c.command, {100, 300});
        element->mpTarget = c.target;
        // The element is made the running one only for the translation and taken away again, so
        // the next row does not start with an old element on him.
        pellam->mpRunningElement = element;
        pellam->Translate(element, KRcommandTranslateOwn);
        pellam->mpRunningElement = nullptr;
        ASSERT_EQ(Kinds(*element), c.kinds) << c.command;
        const KROrder& order = *element->mlstOrders[0];
        EXPECT_EQ(order.mbFirstTick, c.firstTick ? 1 : 0) << c.command;
        if (c.command == 116) { EXPECT_EQ(order.mpTarget, other); }
        if (c.command == 120 || c.command == 123) { EXPECT_FLOAT_EQ(order.mPoint.y, 300.0f) << c.command; }
        EXPECT_EQ(element->meState, KRsequenceStateWaiting) << c.command;
    }
    EXPECT_EQ(pellam->mulWeaponStance, 0u);
    EXPECT_EQ(pellam->mpSprite->muwDesiredDirection, 8) << "122 turned him toward the point below";

    // 118 takes the rifle; raised, 118 ends at once and 119 puts it away;
    // not raised, 119 ends at once.
    pellam->mpSprite->mulPosture = 0;
    KRSequenceElement* take = Fresh(pellam, 118);
    pellam->Translate(take, KRcommandTranslateOwn);
    // The stance changes on translation, before the animation has played. Until the action state
    // is 4 as well the rifle does not count as raised, which is why the next step sets both.
    EXPECT_EQ(pellam->mulWeaponStance, 3u);
    Raise(pellam);
    KRSequenceElement* again = Fresh(pellam, 118);
    pellam->Translate(again, KRcommandTranslateOwn);
    EXPECT_EQ(again->meState, KRsequenceStateDone);
    EXPECT_TRUE(again->mlstOrders.IsEmpty());
    KRSequenceElement* away = Fresh(pellam, 119);
    pellam->Translate(away, KRcommandTranslateOwn);
    EXPECT_EQ(Kinds(*away), std::vector<uint32_t>{56});
    EXPECT_EQ(pellam->mulWeaponStance, 0u);
    // The state is lowered by hand because translating 119 clears only the stance. The orders are
    // not played here, so nothing else would bring it down.
    pellam->meActionState = 0;
    KRSequenceElement* nothing = Fresh(pellam, 119);
    pellam->Translate(nothing, KRcommandTranslateOwn);
    EXPECT_EQ(nothing->meState, KRsequenceStateDone);
    EXPECT_TRUE(nothing->mlstOrders.IsEmpty());

    // A raise cut off before the rifle came up: 119 ends at once and leaves
    // him the revolver, so that his next shot is no rifle shot.
    KRSequenceElement* cut = Fresh(pellam, 118);
    pellam->Translate(cut, KRcommandTranslateOwn);
    ASSERT_EQ(pellam->mulWeaponStance, 3u);
    KRSequenceElement* cancel = Fresh(pellam, 119);
    pellam->Translate(cancel, KRcommandTranslateOwn);
    EXPECT_EQ(cancel->meState, KRsequenceStateDone);
    EXPECT_TRUE(cancel->mlstOrders.IsEmpty());
    // If the stance stayed at 3 here, the next command 50 would be translated as the rifle shot
    // 55.
    EXPECT_EQ(pellam->mulWeaponStance, 0u);
}

// Fire, draw and get up: his own orders with the rifle in hand, the
// player character's without it.
TEST_F(PellamCommands, FireDrawAndGetUpFollowTheRifle) {
    PellamHero* pellam = MakePellam();
    Target* target = MakeTarget({100, 300});
    // Stance 3 alone is enough for these commands: the action state is left as it was, and the
    // shot still becomes order 55.
    pellam->mulWeaponStance = 3;
    KRSequenceElement* shot = Fresh(pellam, 50, {300, 100});
    shot->mpTarget = target;
    pellam->Translate(shot, KRcommandTranslateOwn);
    ASSERT_EQ(Kinds(*shot), std::vector<uint32_t>{55});
    EXPECT_EQ(shot->mlstOrders[0]->mpTarget, target);
    // Target and point lie in different directions on purpose, below him and to his right.
    // Direction 4 shows that he turns by the point, while the order still names the target.
    EXPECT_EQ(pellam->mpSprite->muwDesiredDirection, 4) << "toward the element's point";
    KRSequenceElement* atPoint = Fresh(pellam, 50, {100, 200});
    pellam->Translate(atPoint, KRcommandTranslateOwn);
    EXPECT_FLOAT_EQ(atPoint->mlstOrders[0]->mVector3D.x, 100.0f);
    EXPECT_FLOAT_EQ(atPoint->mlstOrders[0]->mVector3D.y, 200.0f);

    // 58: an inserted call marks option 5; without a point no first tick.
    KRSequenceElement* draw = Fresh(pellam, 1, {150, 100});
    pellam->Translate(draw, static_cast<KRcommand>(58));
    ASSERT_EQ(Kinds(*draw), std::vector<uint32_t>{212});
    EXPECT_EQ(draw->mlstOrders[0]->mbOption5, 1);
    EXPECT_EQ(draw->mlstOrders[0]->mbFirstTick, 1);
    EXPECT_FLOAT_EQ(draw->mlstOrders[0]->mPoint.x, 150.0f);
    KRSequenceElement* ownDraw = Fresh(pellam, 58);
    pellam->Translate(ownDraw, KRcommandTranslateOwn);
    EXPECT_EQ(ownDraw->mlstOrders[0]->mbOption5, 0);
    EXPECT_EQ(ownDraw->mlstOrders[0]->mbFirstTick, 0);

    KRSequenceElement* getUp = Fresh(pellam, 75);
    pellam->Translate(getUp, KRcommandTranslateOwn);
    // Getting up with the rifle means putting it away: the same order 56 that command 119 gives,
    // and the stance goes back to 0 for what follows.
    EXPECT_EQ(Kinds(*getUp), std::vector<uint32_t>{56});
    EXPECT_EQ(pellam->mulWeaponStance, 0u);

    // Without the rifle, 50 is the player character's shot.
    Hero* plain = Make({100, 100});
    KRSequenceElement* plainShot = Fresh(plain, 50, {300, 100});
    plainShot->mpTarget = target;
    plain->Translate(plainShot, KRcommandTranslateOwn);
    KRSequenceElement* ordinary = Fresh(pellam, 50, {300, 100});
    ordinary->mpTarget = target;
    pellam->Translate(ordinary, KRcommandTranslateOwn);
    EXPECT_EQ(Kinds(*ordinary), Kinds(*plainShot));
    EXPECT_NE(Kinds(*ordinary), std::vector<uint32_t>{55});
}

// A raised rifle is put away (command 119) before any command that needs
// empty hands, but not before taking it again.
TEST_F(PellamCommands, ARaisedRifleIsPutAwayFirstExceptForTaking) {
    PellamHero* pellam = MakePellam();
    Raise(pellam);
    KRSequenceElement* heal = Fresh(pellam, 115);
    // The transition goes by the state recorded on the element, which a whole instruction would
    // fill in. Here the transition is called alone, so the test writes it.
    heal->meSubjectActionState = 4;
    EXPECT_TRUE(pellam->MakeActionTransition(0x2001, heal));
    EXPECT_EQ(Kinds(*heal), std::vector<uint32_t>{56});
    // The recorded state is lowered along with the inserted order, so what is translated next
    // starts from empty hands although the rifle is still in them.
    EXPECT_EQ(heal->meSubjectActionState, 0u);
    EXPECT_EQ(pellam->mulWeaponStance, 0u);

    Raise(pellam);
    KRSequenceElement* take = Fresh(pellam, 118);
    EXPECT_TRUE(pellam->MakeActionTransition(0x2001, take));
    EXPECT_TRUE(take->mlstOrders.IsEmpty());
    KRSequenceElement* quiet = Fresh(pellam, 50);
    // 0x4020 and 0x2001 have no bit in common, so this word does not ask for empty hands and the
    // rifle stays up.
    EXPECT_TRUE(pellam->MakeActionTransition(0x4020, quiet));
    EXPECT_TRUE(quiet->mlstOrders.IsEmpty()) << "no bit of 0x2001";
    EXPECT_EQ(pellam->mulWeaponStance, 3u);

    // Through the whole instruction: the rifle goes away, then the heal.
    Target* wounded = MakeTarget({110, 100});
    wounded->mswLifePoints = 50;
    KRSequenceElement* element = Fresh(pellam, 115);
    element->mpTarget = wounded;
    // The rifle is still raised from above, as neither call in between lowered it. Instruct puts
    // 56 before the heal 111, so he puts it away before he treats the wounded.
    EXPECT_EQ(pellam->Instruct(element), 1);
    EXPECT_EQ(Kinds(*element), (std::vector<uint32_t>{56, 111}));
}

TEST_F(PellamCommands, TheValidityOfHisCommands) {
    PellamHero* pellam = MakePellam();
    Target* wounded = MakeTarget({300, 300});
    // 99 and 100 are the two sides of the limit: one point short of full life can be healed, full
    // life cannot.
    wounded->mswLifePoints = 99;
    Target* healthy = MakeTarget({110, 100});
    healthy->mswLifePoints = 100;
    Target* carried = MakeTarget({110, 100});
    carried->mswLifePoints = 20;
    // Idle animation 109 is how a carried character is recognized here. His 20 life points would
    // otherwise make him a fit patient.
    carried->meIdleAnimation = 109;
    Target* asleep = MakeTarget({130, 120});
    asleep->mbUnconscious = 1;
    Target* farAsleep = MakeTarget({100, 140});
    farAsleep->mbUnconscious = 1;
    // Reach ends just below 40: the supply at 39 can be picked up and the sleeper at 40 cannot be
    // woken. The other sleeper is about 36 away, from 30 across and 20 down.
    Target* supply = MakeTarget({100, 139});
    Target* gone = MakeTarget({100, 110});
    gone->mbInPlay = 0;
    Target* scarecrow = MakeTarget({135, 100});
    Target* flask = MakeTarget({0, 0});
    struct Case {
        const char* name;
        uint32_t command;
        KRElement* target;
        bool valid;
    };
    const Case cases[] = {
        {"heal, 99 life points, far", 115, wounded, true},
        {"heal, 100 life points", 115, healthy, false},
        {"heal one being carried", 115, carried, false},
        {"heal one out of play", 115, gone, false},
        {"heal nobody", 115, nullptr, false},
        {"wake within reach", 116, asleep, true},
        {"wake out of reach", 116, farAsleep, false},
        {"wake one awake", 116, healthy, false},
        {"pick up within reach", 124, supply, true},
        {"pick up out of play", 125, gone, false},
        {"pick up out of reach", 126, wounded, false},
        {"the rest is the player character's", 119, nullptr, true},
    };
    for (const Case& c : cases) {
        // The table is checked with the distance test on, yet the wounded character at (300, 300)
        // may be healed: healing has no reach, while 126 on the same target is refused.
        KRSequenceElement* element = Fresh(pellam, c.command);
        element->mpTarget = c.target;
        EXPECT_EQ(pellam->CheckSequenceElementValidity(element, true), c.valid) << c.name;
    }
    KRSequenceElement* far = Fresh(pellam, 126);
    far->mpTarget = wounded;
    EXPECT_TRUE(pellam->CheckSequenceElementValidity(far, false)) << "reach only when near";
    KRSequenceElement* heal = Fresh(pellam, 115);
    heal->mpTarget = wounded;
    pellam->mswHealCharges = 0;
    EXPECT_FALSE(pellam->CheckSequenceElementValidity(heal, false)) << "no charges";
    pellam->mswHealCharges = 1;
    EXPECT_TRUE(pellam->CheckSequenceElementValidity(heal, false));
    // Knocked out, he takes nothing above priority 5.
    pellam->mbUnconscious = 1;
    // The limit is inclusive: 6 is refused and 5 is accepted. The heal is otherwise valid at this
    // point, since the charge was given back just before, so the priority alone decides.
    heal->mePriority = 6;
    EXPECT_FALSE(pellam->CheckSequenceElementValidity(heal, false));
    heal->mePriority = 5;
    EXPECT_TRUE(pellam->CheckSequenceElementValidity(heal, false));
    pellam->mbUnconscious = 0;

    // The scarecrow: set down while carried, taken back while standing
    // in the level within reach; none counts as not in the level.
    KRSequenceElement* setDown = Fresh(pellam, 120);
    KRSequenceElement* takeBack = Fresh(pellam, 121);
    EXPECT_FALSE(pellam->CheckSequenceElementValidity(setDown, false));
    EXPECT_FALSE(pellam->CheckSequenceElementValidity(takeBack, false)) << "no scarecrow";
    pellam->mpScarecrow = scarecrow;
    // Taking back goes by the scarecrow's distance and by its being in play: 35 away is within
    // reach, 41 is not, and out of play it is refused even without the distance test.
    EXPECT_TRUE(pellam->CheckSequenceElementValidity(takeBack, true));
    scarecrow->mpSprite->SetPositionMap({141, 100});
    EXPECT_FALSE(pellam->CheckSequenceElementValidity(takeBack, true)) << "41 away";
    scarecrow->mbInPlay = 0;
    EXPECT_FALSE(pellam->CheckSequenceElementValidity(takeBack, false));
    // Setting down depends on carrying it and not on where the element is; the scarecrow is still
    // out of play here. Action flag 5 has to be on as well.
    pellam->mbHasScarecrow = 1;
    EXPECT_TRUE(pellam->CheckSequenceElementValidity(setDown, false));
    pellam->marrayActionAvailable[5] = 0;
    EXPECT_FALSE(pellam->CheckSequenceElementValidity(setDown, false));

    // A flask flies 288.25 (y counted 1.33 times); nothing without a
    // template or flasks. The balloon needs only flag 2, flasks and one.
    const QLGeoVector3D& from = pellam->mpSprite->mPosition3D;
    auto flaskAt = [&](float dx, float dy) {
        KRSequenceElement* element = Fresh(pellam, 122);
        // The check stretches y by 1.33, so the offset is divided by it beforehand. A dy of 288 is
        // a step of about 216.5, which counts as 288 again and stays just inside the limit; 289 is
        // just outside, as it is along x.
        element->mPoint3D = QLGeoVector3D(from.x + dx, from.y + dy / 1.33f, from.z);
        return pellam->CheckSequenceElementValidity(element, true);
    };
    KRSequenceElement* balloon = Fresh(pellam, 123);
    EXPECT_FALSE(flaskAt(288, 0)) << "no template";
    EXPECT_FALSE(pellam->CheckSequenceElementValidity(balloon, false)) << "no template";
    pellam->mpFlaskTemplate = flask;
    EXPECT_TRUE(flaskAt(288, 0));
    EXPECT_FALSE(flaskAt(289, 0));
    EXPECT_TRUE(flaskAt(0, 288));
    EXPECT_FALSE(flaskAt(0, 289));
    EXPECT_TRUE(pellam->CheckSequenceElementValidity(balloon, false));
    // The default number of flasks lets the earlier calls pass, so it has to be set to 0 to show
    // that both the flask and the balloon draw on it.
    pellam->mswFlasks = 0;
    EXPECT_FALSE(flaskAt(10, 0));
    EXPECT_FALSE(pellam->CheckSequenceElementValidity(balloon, false));
}

TEST_F(PellamCommands, IgnoredWhileHisActionIsOneAndIdlingOnTheRaisedRifle) {
    PellamHero* pellam = MakePellam();
    EXPECT_FALSE(pellam->IsIgnored());
    pellam->meIdleAnimation = 1;
    EXPECT_TRUE(pellam->IsIgnored());
    Running(pellam, {MotionTest::Order(3, {200, 100})});
    // A current order takes precedence over the idle animation. The idle is still 1, but the order
    // is of kind 3, so he is no longer ignored.
    pellam->mpCurrentOrder = pellam->mpRunningElement->mlstOrders[0];
    EXPECT_FALSE(pellam->IsIgnored()) << "the order's kind counts";
    pellam->mpCurrentOrder = nullptr;

    Raise(pellam);
    pellam->meIdleAnimation = KROrder::kIdleToChoose;
    pellam->SetDefaultWaitAction(false);
    EXPECT_EQ(pellam->meIdleAnimation, 212u);
    // Only the stance is lowered while the action state stays at 4, so he is still aiming, with
    // the other weapon. The idle chosen before is replaced.
    pellam->mulWeaponStance = 0;
    pellam->SetDefaultWaitAction(true);
    EXPECT_EQ(pellam->meIdleAnimation, 28u) << "the firearm's aiming idle";
}

// Held at gunpoint: a menacer that records what it hears, and a hostile
// NPC that records the entries it forgets.
class Menacer : public TestBrainNPC {
public:
    // Counts as hostile by this type. A test turns one into a bystander by changing it.
    Menacer() { mulType = KRelementTypeVillain; }
    uint32_t GetAIState() const override { return mulState; }
    void ReceiveStimulus(uint32_t kind) override { mHeard.push_back(kind); }
    void ForgetCharacterEntry(uint8_t index) override { mForgotten.push_back(index); }
    // State 5 is the one in which he menaces; tests change the number to let him turn away without
    // running any AI.
    uint32_t mulState = 5;
    std::vector<uint32_t> mHeard;
    std::vector<uint8_t> mForgotten;
};

class HeldAtGunpoint : public PCOrders {
protected:
    template <class T>
    T* NPC() {
        auto* npc = new T;
        mpEngine->marrayElements.InsertLast(npc);
        return npc;
    }
    // The character held by the menacer, running an order of that kind
    // (none: his default kind 0).
    void Hold(Hero* hero, Menacer* menacer, int kind) {
        // Puts both flags and the menacer back to a fresh menace, so a test can hold the same
        // character again after he was freed. A negative kind leaves him without an order, and his
        // idle animation 0 is then what counts.
        hero->mbMenaced = 1;
        hero->mbMenaceObeyed = 0;
        hero->mpMenacer = menacer;
        mOrder.meKind = static_cast<uint32_t>(kind);
        hero->mpCurrentOrder = kind < 0 ? nullptr : &mOrder;
        hero->meIdleAnimation = 0;
    }
    size_t Commands57() const {
        size_t n = 0;
        // Counts what is waiting over the whole test, as nothing removes the commands between
        // calls. Callers therefore compare the number before and after.
        for (const KRSequenceElement* element : mpManager->mlstToGo) n += element->meCommand == 57 ? 1 : 0;
        return n;
    }
    // A member and not a local of Hold, because the character keeps the pointer after Hold
    // returns. There is only one, so holding again changes the kind of the order he already has.
    KROrder mOrder;
};

TEST_F(HeldAtGunpoint, KeepingStillHoldsHimWhileTheMenacerMenacesAndAnyOtherOrderFreesHim) {
    Hero* hero = Make({100, 100}, {0});
    hero->mubListIndex = 2;
    Menacer* menacer = NPC<Menacer>();
    Menacer* other = NPC<Menacer>();
    auto* civilian = NPC<Menacer>();
    civilian->mulType = KRelementTypeNPC;

    Hold(hero, menacer, -1);
    hero->Hourglass();
    EXPECT_EQ(hero->mbMenaced, 1) << "standing still under a menacer in state 5";
    EXPECT_EQ(hero->mpMenacer, menacer);
    // Freed because the menacer turned away, not because he moved: nobody is told and no entry is
    // forgotten.
    menacer->mulState = 10;
    hero->Hourglass();
    EXPECT_EQ(hero->mbMenaced, 0) << "the menacer left state 5";
    EXPECT_EQ(hero->mpMenacer, nullptr);
    EXPECT_TRUE(menacer->mHeard.empty());
    EXPECT_TRUE(other->mForgotten.empty());

    for (int kind : {3, 50}) {
        menacer->mulState = 5;
        menacer->mHeard.clear();
        menacer->mForgotten.clear();
        other->mForgotten.clear();
        Hold(hero, menacer, kind);
        // Called directly, without a tick, so the order of that kind is only looked at and not
        // carried out.
        hero->HeldAtGunpoint();
        EXPECT_EQ(hero->mbMenaced, 0) << kind;
        EXPECT_EQ(hero->mpMenacer, nullptr) << kind;
        // Breaking the menace tells the menacer with stimulus 18, and each hostile NPC forgets the
        // character by his list index 2. The civilian has no such entry to clear and is passed
        // over.
        EXPECT_EQ(menacer->mHeard, std::vector<uint32_t>{18}) << kind;
        for (Menacer* hostile : {menacer, other}) EXPECT_EQ(hostile->mForgotten, std::vector<uint8_t>{2}) << kind;
        EXPECT_TRUE(civilian->mForgotten.empty()) << "no hostile NPC";
    }
    // A menacer out of state 5 hears nothing; the entries are cleared all the same.
    menacer->mulState = 2;
    menacer->mHeard.clear();
    other->mForgotten.clear();
    Hold(hero, menacer, 3);
    hero->HeldAtGunpoint();
    EXPECT_TRUE(menacer->mHeard.empty());
    EXPECT_EQ(other->mForgotten, std::vector<uint8_t>{2});
}

TEST_F(HeldAtGunpoint, OrderTwentyTwoAcknowledgesTheMenaceAndFreedItLowersTheHands) {
    Hero* hero = Make({100, 100}, {0});
    Menacer* menacer = NPC<Menacer>();
    // The kinds that count as keeping still. Only 22 changes the flags, from menaced to obeyed;
    // the others leave the menace as it was.
    for (int kind : {0, 22, 24, 25, 32, 211, 271}) {
        menacer->mulState = 5;
        Hold(hero, menacer, kind);
        hero->HeldAtGunpoint();
        // Either flag means that he is still held. Looking at the menace alone would take the
        // obeying character for a free one.
        EXPECT_EQ(hero->mbMenaced != 0 || hero->mbMenaceObeyed != 0, true) << kind << " keeps him";
        EXPECT_EQ(hero->mbMenaceObeyed, kind == 22 ? 1 : 0) << kind;
        EXPECT_EQ(hero->mbMenaced, kind == 22 ? 0 : 1) << kind;
        menacer->mulState = 3;
        const size_t before = Commands57();
        hero->HeldAtGunpoint();
        EXPECT_EQ(hero->mbMenaced + hero->mbMenaceObeyed, 0) << kind << " freed";
        // Command 57 is launched once for kinds 22 and 24 only. The other kinds are freed without
        // it, so the difference is 0.
        EXPECT_EQ(Commands57() - before, kind == 22 || kind == 24 ? 1u : 0u) << kind;
        EXPECT_TRUE(menacer->mHeard.empty()) << kind;
    }
}

// Order 90 takes a character off the Gatling gun: pushed off by a hit
// (priority 1 to 5) at once, else at the animation's action frame, the gun
// set so its seat meets where he stands; without a gun it ends at once.
TEST_F(PCOrders, LeavingTheGunReleasesItAtOnceOrAtTheActionFrame) {
    Hero* hero = Make({100, 100}, {90}, KRelementTypePC);
    auto* gun = new KRElementObject;
    gun->SetObjectType(KRElementObject::kTypeGatling);
    mpEngine->marrayElements.InsertLast(gun);
    gun->mpSprite->SetPositionMap({140, 100});
    gun->mpSprite->ComputePositionAll();
    auto man = [&] {
        hero->mpGattling = gun;
        // While he mans it the gun is out of play as an element of its own. Having it back in play
        // afterwards shows that it was released and not just forgotten.
        gun->mbInPlay = 0;
        hero->mulWeaponStance = KRElementActorPC::kStanceGattling;
        hero->SetStates(KRpostureAtGatling, KRactionStateAiming);
    };
    for (int32_t priority : {3, 8}) {
        man();
        KRSequenceElement* element = Fresh(hero, 62);
        element->mePriority = priority;
        // The element is started by hand, without Instruct, so the chosen priority reaches the
        // order as it is and no transition is put before it.
        element->SetState(KRsequenceStateRunning, 1);
        element->InsertOrderAsLast(MotionTest::Order(90));
        hero->mpRunningElement = element;
        hero->mpCurrentOrder = element->mlstOrders[0];
        hero->mbNewOrder = 1;
        const int ticks = RunOut(hero);
        EXPECT_EQ(hero->mpGattling, nullptr) << priority;
        EXPECT_EQ(gun->mbInPlay, 1) << priority;
        EXPECT_EQ(gun->GetObjectAnimation(), 7u) << priority;
        EXPECT_EQ(hero->mulWeaponStance, KRElementActorPC::kStanceFirearm) << priority;
        EXPECT_EQ(hero->GetPosture(), static_cast<uint32_t>(KRpostureStanding)) << priority;
        EXPECT_EQ(hero->meIdleAnimation, 0u) << priority;
        // Priority 3 lies within 1 to 5, so he is thrown off in the first tick. With 8 he has to
        // wait for the action frame, which takes more than one tick. The end state is the same.
        if (priority == 3) {
            EXPECT_EQ(ticks, 1) << "pushed off at once";
        } else {
            EXPECT_GT(ticks, 1) << "stepping off plays its animation";
        }
    }
    // Without a gun the order ends in its first tick.
    KRSequenceElement* element = Fresh(hero, 62);
    // The same priority that needed several ticks above. He lost the gun in the last pass of the
    // loop, so the single tick is due to that and not to a hit.
    element->mePriority = 8;
    element->SetState(KRsequenceStateRunning, 1);
    element->InsertOrderAsLast(MotionTest::Order(90));
    hero->mpRunningElement = element;
    hero->mpCurrentOrder = element->mlstOrders[0];
    hero->mbNewOrder = 1;
    EXPECT_EQ(RunOut(hero), 1);
}

}  // namespace
