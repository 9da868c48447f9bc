// The NPC's commands as orders, the orders it plays (counted gestures, the
// stone throw, being thrown out, the dazzle's turn back) and the posture
// transitions it inserts.
#include <gtest/gtest.h>

#include <vector>

#include "NPCTestSupport.h"
#include "PlacedElement.h"
#include "actors/MotionTestSupport.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorMotionArea.h"

namespace {

// Follows an NPC's command from request to effect. Translate turns a sequence element into orders
// appended to that element, and Execute then plays one order a tick at a time until it reports
// finished or failed. The first tests look at the orders produced and the later ones run single
// orders directly, with mbNewOrder set where a test needs the order to begin afresh. The
// thrown-out tests build on the same fixture, adding a house with a door and the engine's
// selection, because the outcome depends on the character last selected.
class NPCOrders : public NPCTest {
protected:
    // A standing NPC with three-frame rows for these animations.
    Brain* Actor(std::initializer_list<uint32_t> animations = {}) {
        // Sprite and NPC each hold their own pointer to the grid, so both are set. The sector is a
        // motion area, which makes the NPC count as outdoors.
        Brain* npc = NPC();
        KRSprite& sprite = *npc->mpSprite;
        for (uint32_t animation : animations) MotionTest::AddRows(sprite, animation, 3);
        sprite.mulPosture = 0;
        sprite.mpSector = &mSector;
        sprite.mpFastFindGrid = &mGrid;
        npc->mpFastFindGrid = &mGrid;
        return npc;
    }
    // Lists the kinds in the order they were added, so a comparison also checks their sequence. An
    // empty list means that the command produced no order.
    static std::vector<uint32_t> Kinds(const KRSequenceElement& element) {
        std::vector<uint32_t> kinds;
        for (KROrder* order : element.mlstOrders) kinds.push_back(order->meKind);
        return kinds;
    }
    // Ticks the order until it ends (3) or fails; the ticks taken.
    static int RunOut(Brain* npc, KROrder* order, int limit = 40) {
        // mbNewOrder is cleared after each tick, so an order sees it set on its first tick at
        // most. Finished and failed both return the tick count, and limit + 1 means that the order
        // was still running.
        for (int tick = 1; tick <= limit; ++tick) {
            const int32_t result = npc->Execute(order);
            npc->mbNewOrder = 0;
            if (result == KRexecuteResultFinished || result == KRexecuteResultFailed) return tick;
        }
        return limit + 1;
    }

    // The actors' sprites keep its address, so it belongs to the fixture and not to a single
    // helper call.
    KRSectorMotionArea mSector;
};

TEST_F(NPCOrders, TheNPCsCommandsBecomeTheirOrders) {
    // The columns are the command, the element's subject posture, its action state and the orders
    // expected. Command 68 gives 136 from posture 0, 137 from posture 10 and nothing from posture
    // 4, and command 75 gives its order 29 with action state 4 but not with 0.
    const struct {
        uint32_t command;
        uint32_t transition, second;
        std::vector<uint32_t> kinds;
    } cases[] = {
        {154, 0, 0, {1}},   {156, 0, 0, {13}},  {157, 0, 0, {105}}, {157, 4, 0, {}},  {160, 0, 0, {225}},
        {160, 10, 0, {}},   {58, 0, 0, {27}},   {58, 11, 0, {27}},  {67, 0, 0, {205}}, {68, 10, 0, {137}},
        {68, 0, 0, {136}},  {68, 4, 0, {}},     {75, 0, 4, {29}},   {75, 0, 0, {}},    {131, 0, 0, {44}},
        {66, 0, 0, {87}},  // the human's
    };
    for (const auto& c : cases) {
        // A new NPC for each row keeps the state left by one translation out of the next.
        Brain* npc = Actor();
        KRSequenceElement element;
        element.meCommand = static_cast<KRcommand>(c.command);
        element.meSubjectPosture = c.transition;
        element.meSubjectActionState = c.second;
        npc->Translate(&element, KRcommandTranslateOwn);
        EXPECT_EQ(Kinds(element), c.kinds) << c.command << " " << c.transition;
    }

    Brain* npc = Actor();
    KRSequenceElement counted;
    counted.meCommand = static_cast<KRcommand>(153);
    counted.mulValue = 7;
    npc->Translate(&counted, KRcommandTranslateOwn);
    EXPECT_EQ(Kinds(counted), std::vector<uint32_t>{103});
    // The count moves from the element to the NPC during translation, before the order is played.
    // Translating another counted command in between would therefore replace it.
    EXPECT_EQ(npc->mlWaitCounter, 7) << "the repeat count";
    EXPECT_EQ(counted.mlstOrders[0]->mbFirstTick, 0);

    // The idle knows whether it was asked for itself.
    KRSequenceElement idle;
    idle.meCommand = static_cast<KRcommand>(58);
    // Both calls use one element, so the orders pile up. Order 0 comes from the call naming
    // command 58 itself and has mbOption1 set; order 1 comes from the general call and has not.
    npc->Translate(&idle, static_cast<KRcommand>(58));
    npc->Translate(&idle, KRcommandTranslateOwn);
    ASSERT_EQ(idle.mlstOrders.Count(), 2);
    EXPECT_EQ(idle.mlstOrders[0]->mbOption1, 1);
    EXPECT_EQ(idle.mlstOrders[0]->mbFirstTick, 1) << "order 27 keeps its flag";
    EXPECT_EQ(idle.mlstOrders[1]->mbOption1, 0);
    KRSequenceElement refused;
    refused.meCommand = static_cast<KRcommand>(58);
    // Posture 4 is refused, and the element is marked failed so that its sequence does not wait
    // for an order that was not made.
    refused.meSubjectPosture = 4;
    npc->Translate(&refused, KRcommandTranslateOwn);
    EXPECT_EQ(refused.meState, KRsequenceStateFailed);

    // Thrown out: shown again, and hit when asked.
    npc->mbShown = 0;
    // The concussion checked below comes out of a whole-number division: 20000 / 120 is 166.67,
    // kept as 166.
    npc->mswLifePoints = 100;
    KRSequenceElement out;
    out.meCommand = static_cast<KRcommand>(162);
    npc->Translate(&out, KRcommandTranslateOwn);
    ASSERT_EQ(Kinds(out), std::vector<uint32_t>{204});
    EXPECT_EQ(out.mlstOrders[0]->mbFirstTick, 1);
    EXPECT_EQ(npc->mbShown, 1);
    EXPECT_EQ(npc->muwConcussion, 166) << "GotHit(20): 20 x 1000 / 120";
}

TEST_F(NPCOrders, PostureTransitionsStandUpAndAnNPCOutOfActionRefuses) {
    // Flag 0x0001 asks the NPC to stand up: order 10 from kneeling or the held pose, order 34 from
    // lying. Adding 0x0020 lets a kneeling NPC stay down, and adding 0x0200 does so for a lying
    // one. An unconscious NPC refuses command 154 but accepts 45 and 166.
    const struct {
        uint32_t posture;
        bool unconscious;
        uint32_t command;
        uint16_t flags;
        bool accepted;
        std::vector<uint32_t> kinds;
    } cases[] = {
        {KRpostureKneeling, false, 154, 0x0001, true, {10}},
        {KRpostureKneeling, false, 154, 0x0021, true, {}},
        {KRpostureHeldPose, false, 154, 0x0001, true, {10}},
        {KRpostureHeldPose, false, 154, 0x0000, true, {}},
        {KRpostureLying, false, 154, 0x0001, true, {34}},
        {KRpostureLying, false, 154, 0x0201, true, {}},
        {KRpostureLying, true, 154, 0x0001, false, {}},
        {KRpostureLying, true, 45, 0x0001, true, {34}},
        {KRpostureLying, true, 166, 0x0000, true, {}},
    };
    for (const auto& c : cases) {
        Brain* npc = Actor();
        npc->mpSprite->mulPosture = c.posture;
        npc->mbUnconscious = c.unconscious ? 1 : 0;
        KRSequenceElement element;
        element.meCommand = static_cast<KRcommand>(c.command);
        // Starts at 5 so that the 0 checked below can only have been written by the transition.
        element.meSubjectPosture = 5;
        EXPECT_EQ(npc->MakePostureTransition(c.flags, &element), c.accepted) << c.posture << " " << c.command;
        EXPECT_EQ(Kinds(element), c.kinds) << c.posture << " " << c.command;
        // Once a transition is inserted the element must count as starting from standing, posture
        // 0, or later translation would choose by the old posture.
        if (!c.kinds.empty()) { EXPECT_EQ(element.meSubjectPosture, 0u); }
    }
}

TEST_F(NPCOrders, CountedGesturesEndAfterTheirCount) {
    Brain* npc = Actor({103, 7});
    KROrder gesture;
    gesture.meKind = 103;
    // The counter is set by hand here, in place of the translation that would take it from the
    // element.
    npc->mlWaitCounter = 5;
    // Ends on tick 5 although the row has three frames, so the count decides the end and not the
    // length of the animation.
    EXPECT_EQ(RunOut(npc, &gesture), 5);

    KROrder pose;
    // No rows are added for 228 itself; the actor has rows for 103 and 7 alone.
    pose.meKind = 228;
    npc->mlWaitCounter = 3;
    EXPECT_EQ(RunOut(npc, &pose), 3);
    // The NPC is left in action state 10 when the pose ends.
    EXPECT_EQ(npc->meActionState, 10u);
}

TEST_F(NPCOrders, TheStoneThrowNeedsAStone) {
    Brain* npc = Actor({124});
    KRSequenceElement element;
    element.meCommand = static_cast<KRcommand>(131);
    element.mulValue = 4;
    // The order takes its direction from the running element's value, so that element must be in
    // place before the first tick.
    npc->mpRunningElement = &element;
    KROrder throwing;
    throwing.meKind = 44;
    npc->mbNewOrder = 1;
    // The limit of 10 lies well below the 40 ticks RunOut allows, so a gesture that hangs fails
    // here.
    EXPECT_LE(RunOut(npc, &throwing), 10) << "no stone: the gesture ends without a throw";
    EXPECT_EQ(npc->mpSprite->muwDirection, 4);

    auto* stone = new KRElementProjectile;
    stone->SetObjectType(KRElementObject::kTypeStone);
    stone->mpFastFindGrid = &mGrid;
    stone->mpSprite->mpFastFindGrid = &mGrid;
    stone->mpSequenceManager = mpManager;
    // The stone starts hidden, so finding it shown afterwards proves that the throw picked it up
    // from the engine's list.
    stone->mbShown = 0;
    mpEngine->marrayElements.InsertLast(stone);
    KROrder again;
    again.meKind = 44;
    // The run before left the flag cleared, so it is set again for the second throw to start from
    // its beginning.
    npc->mbNewOrder = 1;
    RunOut(npc, &again);
    EXPECT_EQ(stone->mbShown, 1);
    EXPECT_EQ(stone->mswThrowDirection, 4) << "thrown along the element's direction";
    // The element is a local, so the NPC must let go of it before the test ends.
    npc->mpRunningElement = nullptr;
}

TEST_F(NPCOrders, TheKnifeInADeadNPCShowsOnItsBody) {
    Brain* npc = Actor({33});
    npc->mpSprite->SetPositionMap(QLGeoPoint2D(120, 80));
    KRElementProjectile knife;
    knife.SetObjectType(KRElementObject::kTypeKnife);
    MotionTest::AddRows(*knife.mpSprite, 113, 2);
    // Attaching the knife hides it, and the first tick of the dying order shows it again at the
    // NPC's map position.
    npc->SetKnife(&knife);
    EXPECT_EQ(knife.mbShown, 0) << "stuck in the living NPC it is hidden";
    KROrder dying;
    dying.meKind = 268;
    npc->Execute(&dying);
    EXPECT_EQ(knife.mbShown, 1);
    EXPECT_EQ(knife.mpSprite->mPositionMap, QLGeoPoint2D(120, 80));
    // The knife is a local of the test, so the link is cut before the NPC is torn down.
    npc->mpKnife = nullptr;
}

TEST_F(NPCOrders, ThrownOutOnlyFromABuildingAndTheDazzleTurnsBack) {
    Brain* npc = Actor({32, 3, 0});
    KROrder out;
    out.meKind = 204;
    npc->mbNewOrder = 1;
    // The NPC stands in the fixture's motion area, so there is no house to leave: the order
    // finishes on its first tick and the thrown-out mark stays 0.
    EXPECT_EQ(npc->Execute(&out), KRexecuteResultFinished) << "outside a building interior it ends at once";
    EXPECT_EQ(npc->mbThrownOut, 0);

    // Turning back: still closed, it stands; open, it turns and ends.
    KROrder back;
    back.meKind = 208;
    npc->mubDazzleRequest = 1;
    // The sprite faces 0 and wants 2. With the opening at 100 the order keeps running and the
    // direction stays 0.
    npc->mpSprite->muwDesiredDirection = 2;
    npc->mView.muwOpening = 100;
    EXPECT_NE(npc->Execute(&back), KRexecuteResultFinished);
    EXPECT_EQ(npc->mpSprite->muwDirection, 0);
    npc->mView.muwOpening = 150;
    // With the opening at 150 the turn from 0 to 2 ends on the third tick, and the dazzle request
    // is cleared with it.
    EXPECT_EQ(RunOut(npc, &back), 3);
    EXPECT_EQ(npc->mpSprite->muwDirection, 2);
    EXPECT_EQ(npc->mubDazzleRequest, 0);
    npc->mpSprite->mulPosture = KRpostureLying;
    EXPECT_EQ(npc->Execute(&back), KRexecuteResultFinished) << "only standing";
}

// Thrown out through the house's door: he flies from its outside point,
// lands lying with the thrown-out mark, and a villain tells his brain that
// he is in trouble with the character the player last picked; a civilian
// tells no one.
class ThrownOutBrain : public Brain {
public:
    using Brain::Brain;
    // Replaces the brain's own reaction with a record, so the test sees who was named and nothing
    // further follows from the call.
    void IAmInTrouble(KRElement* attacker) override { mTrouble.push_back(attacker); }
    std::vector<KRElement*> mTrouble;
};

class ThrownOutPlayer : public Placed<KRElementActorPC> {
public:
    using Placed<KRElementActorPC>::Placed;
    // Both players give the same number, so the tests tell them apart by their pointers.
    uint16_t MyNumberIs() const override { return 0; }
};

class ThrownOut : public NPCOrders {
protected:
    // An NPC of the type thrown out of a house through its door; whom he
    // told his brain he is in trouble with.
    std::vector<KRElement*> ThrowOut(uint32_t type) {
        // Builds a new house on each call, so one test can throw out several NPCs in turn, each
        // starting indoors.
        KRSectorBuilding house;
        house.mswNumber = 3;
        KRDoor door;
        // The first sector and first point are the outside, the second ones the house. The door
        // runs along y from 120 outside to 100 inside, and the NPC starts further in at 80.
        door.mpFirstSector = &mSector;
        door.mpSecondSector = &house;
        door.mFirstPoint = QLGeoPoint2D(100, 120);
        door.mSecondPoint = QLGeoPoint2D(100, 100);
        door.mMiddlePoint = QLGeoPoint2D(100, 110);
        house.mlistDoors.InsertLast(&door);
        auto* npc = Make<ThrownOutBrain>(type);
        MotionTest::AddRows(*npc->mpSprite, 32, 3);
        npc->mpSprite->mulPosture = 0;
        npc->mpSprite->mpFastFindGrid = &mGrid;
        npc->mpFastFindGrid = &mGrid;
        npc->mpSprite->SetPositionMap(QLGeoPoint2D(100, 80));
        npc->mpSprite->ComputePositionAll();
        npc->mpSprite->mpSector = &house;
        // The sprite's sector pointer and the house's own record of who is inside are set
        // separately, and the throw starts with both in agreement.
        house.Enter(npc);
        KROrder out;
        out.meKind = 204;
        npc->mbNewOrder = 1;
        // The flight and landing get 400 ticks instead of the usual 40. RunOut returns 401 if he
        // never lands, which fails the check.
        EXPECT_LE(RunOut(npc, &out, 400), 400) << type << ": landed";
        EXPECT_EQ(npc->mbThrownOut, 1) << type;
        // This also matters for the cleanup: the house dies when this method returns, so the
        // sprite must no longer point to it.
        EXPECT_EQ(npc->mpSprite->mpSector, &mSector) << type << ": outside";
        EXPECT_EQ(npc->GetPosture(), static_cast<uint32_t>(KRpostureLying)) << type;
        // Locals are destroyed in reverse order, the door before the house, so the list is emptied
        // while its entry still exists.
        house.mlistDoors.Destroy();
        return npc->mTrouble;
    }
    ThrownOutPlayer* Player(uint32_t type) {
        auto* player = new ThrownOutPlayer(type);
        mpEngine->marrayElements.InsertLast(player);
        return player;
    }
    // Hands the engine one command as an element already running and expects it done when the call
    // returns, so no tick is needed between a lock and an unlock.
    void EngineCommand(uint32_t command) {
        KRSequenceElement element;
        element.meCommand = static_cast<KRcommand>(command);
        element.meState = KRsequenceStateRunning;
        mpEngine->PerformExecuteCommand(&element);
        EXPECT_EQ(element.meState, KRsequenceStateDone) << command;
    }
};

TEST_F(ThrownOut, AVillainThrownOutOfAHouseIsInTroubleWithTheCurrentPlayer) {
    ThrownOutPlayer* player = Player(0x10F);
    // Set directly, without a selection, since the last pick alone decides whom the villain names.
    mpEngine->mpLastSelected = player;
    EXPECT_EQ(ThrowOut(KRelementTypeVillain), std::vector<KRElement*>{KRElementOf(player)});
    EXPECT_TRUE(ThrowOut(KRelementTypeCivilian).empty());
    mpEngine->mpLastSelected = nullptr;
}

// A scene's lock and unlock give the selection back in the squad's order,
// each character picked in turn: the last one is whom a villain thrown out
// afterwards is in trouble with. With nobody selected the last pick stays.
TEST_F(ThrownOut, AfterASceneTheLastCharacterGivenBackIsTheCurrentPlayer) {
    ThrownOutPlayer* brannock = Player(0x10F);
    ThrownOutPlayer* tobin = Player(0x30F);
    mpEngine->mpBrannock = brannock;
    mpEngine->mpTobin = tobin;
    // Tobin selected, then Brannock added with the last click.
    mpEngine->mlistSelection.InsertLast(tobin);
    mpEngine->mlistSelection.InsertLast(brannock);
    // Brannock is the last pick before the scene, so finding Tobin afterwards shows that giving
    // the selection back changed it.
    mpEngine->mpLastSelected = brannock;
    EngineCommand(KRcommandLockUser);
    EngineCommand(KRcommandUnlockUser);
    ASSERT_EQ(mpEngine->mlistSelection.Count(), 2);
    // The selection went in as Tobin, Brannock and comes back as Brannock, Tobin, so the second
    // entry is now Tobin.
    EXPECT_EQ(mpEngine->mlistSelection[1], tobin);
    EXPECT_EQ(ThrowOut(KRelementTypeVillain), std::vector<KRElement*>{KRElementOf(tobin)});

    while (!mpEngine->mlistSelection.IsEmpty()) mpEngine->mlistSelection.DeleteFirst();
    // With the selection empty the unlock has nobody to pick, so Tobin remains from the round
    // before.
    EngineCommand(KRcommandLockUser);
    EngineCommand(KRcommandUnlockUser);
    EXPECT_EQ(mpEngine->mpLastSelected, tobin);
    // The engine's pointers to the players are cleared before the fixture is torn down.
    mpEngine->mpBrannock = mpEngine->mpTobin = nullptr;
    mpEngine->mpLastSelected = nullptr;
}

}  // namespace
