// The actor's translation of the shared commands into orders, and the gait
// changes of elements waiting or running.
#include <memory>
#include <vector>

#include "ActorTestSupport.h"
#include "LogCapture.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRpathRequest.h"

namespace {

// Gives the kinds in list order, so one comparison checks the number of orders, their kinds and
// their sequence together.
std::vector<uint32_t> Kinds(const KRSequenceElement* element) {
    std::vector<uint32_t> kinds;
    for (const KROrder* order : element->mlstOrders) kinds.push_back(order->meKind);
    return kinds;
}

class Translate : public ActorTest {
protected:
    void TearDown() override {
        // This list is static and outlives the fixture. An entry left in it would reach the next
        // test, where a path request expected to be refused could then be accepted.
        KRPathFinder::mListHalfDiagonals.Destroy();
        ActorTest::TearDown();
    }
    // A go-to of the actor with that gait, instructed.
    KRSequenceElement* GoTo(TestActor* actor, const QLGeoPoint2D& goal, uint32_t gait = 3) {
        // The fields are filled in before Instruct, because that call translates the element into
        // orders. The distance 4.5 and the option are unusual values that tests can recognise
        // again in the resulting order.
        KRSequenceElement* element = Launched(actor, KRcommandMove);
        element->mPoint = goal;
        element->meAnimation = gait;
        element->mfDistance = 4.5f;
        element->mbOptionB = 1;
        actor->Instruct(element);
        return element;
    }
    // A corridor 16 wide around x = 100 over the whole map: the standing
    // box fits in it, the lying one does not.
    void Corridor() { Walls({{92, 0, 92, 511}, {108, 0, 108, 511}}); }
};

TEST_F(Translate, TheElementsOwnCommandOrAGivenOne) {
    TestActor* actor = Make();
    std::unique_ptr<KRSequenceElement> element(Command(actor, KRcommandIdle));
    element->mpTarget = actor;
    // KRcommandTranslateOwn takes the command stored in the element, here idle, which gives 217.
    // The second call passes a command of its own, and its order 267 is added behind the first
    // instead of replacing it.
    actor->Translate(element.get(), KRcommandTranslateOwn);
    actor->Translate(element.get(), KRcommandWaitVehicle);
    EXPECT_EQ(Kinds(element.get()), (std::vector<uint32_t>{217, 267}));
    EXPECT_EQ(element->mlstOrders[1]->mpTarget, actor);
}

TEST_F(Translate, OneOrderCommands) {
    TestActor* actor = Make();
    struct Case {
        uint32_t command;
        uint32_t gait;
        uint32_t kind;
        uint8_t firstTick;
    };
    // Command 26 picks the order by gait: 9 gives 200, 5 gives 199, 3 gives 198, and another value
    // such as 42 is used as the kind itself. Commands 32, 33, 34 and 36 have fixed kinds from 234
    // to 237, and of these only 36 sets the first-tick flag.
    const Case cases[] = {{26, 9, 200, 1}, {26, 5, 199, 1}, {26, 3, 198, 1}, {26, 42, 42, 1}, {32, 185, 234, 0},
                          {33, 185, 235, 0}, {34, 185, 236, 0}, {36, 185, 237, 1}};
    for (const Case& c : cases) {
        std::unique_ptr<KRSequenceElement> element(Command(actor, c.command));
        element->meAnimation = c.gait;
        element->mPoint = QLGeoPoint2D(140, 90);
        element->mfDistance = 3.0f;
        actor->Translate(element.get(), KRcommandTranslateOwn);
        ASSERT_EQ(Kinds(element.get()), std::vector<uint32_t>{c.kind}) << c.command;
        EXPECT_EQ(element->mlstOrders[0]->mbFirstTick, c.firstTick) << c.command;
        if (c.command == 26) {
            EXPECT_EQ(element->mlstOrders[0]->mPoint, QLGeoPoint2D(140, 90));
            EXPECT_EQ(element->mlstOrders[0]->mfParameter, 3.0f);
        }
    }
}

TEST_F(Translate, AGoToStraightReachableIsOneMove) {
    // The wall stands at x = 150, beyond the goal at 140, so the straight line from (100, 100) is
    // free and no path has to be searched.
    Walls({{150, 0, 150, 511}});
    TestActor* actor = Make();
    KRSequenceElement* element = GoTo(actor, QLGeoPoint2D(140, 60), 5);
    // The element moves straight on to the command used once a path is there, so it runs in the
    // same call without a wait.
    EXPECT_EQ(element->meCommand, KRcommandMovePathIn);
    ASSERT_EQ(Kinds(element), std::vector<uint32_t>{5});
    const KROrder* move = element->mlstOrders[0];
    EXPECT_EQ(move->mPoint, QLGeoPoint2D(140, 60));
    EXPECT_EQ(move->mfParameter, 4.5f);
    EXPECT_EQ(move->mbOption2, 1);
    EXPECT_EQ(actor->mpCurrentOrder, move);
    EXPECT_EQ(element->meState, KRsequenceStateRunning);
}

TEST_F(Translate, AGoToBehindAWallAsksThePathFinder) {
    Walls({{150, 0, 150, 511}});
    // The path finder needs a registered half diagonal to take a request. The next test has the
    // same wall but leaves this out, and there the go-to fails.
    KRPathFinder::mListHalfDiagonals.InsertLast(QLGeoVector2D(5, 5));
    struct Case {
        uint32_t type;
        uint8_t priority;
    };
    // The type decides the priority of the request: 0 for KRelementTypePC and 1 for the other two.
    for (const Case& c : {Case{KRelementTypeActor, 1}, Case{KRelementTypeNPC, 1}, Case{KRelementTypePC, 0}}) {
        SCOPED_TRACE(c.type);
        TestActor* actor = Make(c.type);
        KRSequenceElement* element = GoTo(actor, QLGeoPoint2D(200, 100), 3);
        EXPECT_EQ(element->meCommand, KRcommandMoveAwaitPath);
        EXPECT_EQ(element->mulValue, 0xFFFFFFFFu);
        // The wait counter is taken from the element's value, so 0xFFFFFFFF arrives as -1 in the
        // signed field.
        EXPECT_EQ(actor->mlWaitCounter, -1);
        EXPECT_EQ(Kinds(element), std::vector<uint32_t>{217}) << "it idles while it waits";
        // The request is looked up by actor, as the list may hold those of others.
        const KRpathRequest* request = nullptr;
        for (const KRpathRequest* r : actor->mpPathFinder->GetRequests())
            if (r->mpActor == actor) request = r;
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->mubPriority, c.priority);
        EXPECT_EQ(request->mpSequenceElement, element);
        EXPECT_EQ(request->mGoal, QLGeoPoint2D(200, 100));
        EXPECT_EQ(request->mStart, QLGeoPoint2D(100, 100));
        EXPECT_EQ(request->mulCommand, 3u);
        // Withdrawn before the next case, so no request is left that points to this actor and its
        // element.
        actor->mpPathFinder->CancelPathRequest(actor);
    }
}

TEST_F(Translate, APathRequestThePathFinderRefusesFailsTheGoTo) {
    Walls({{150, 0, 150, 511}});
    TestActor* actor = Make();
    LogCapture log;
    KRSequenceElement* element = GoTo(actor, QLGeoPoint2D(200, 100));
    EXPECT_EQ(element->meState, KRsequenceStateFailed);
    // A go-to that fails while it is being instructed must also let go of the actor, so no running
    // element may remain.
    EXPECT_EQ(actor->mpRunningElement, nullptr);
}

TEST_F(Translate, ACrawlingGoToFirstLiesDown) {
    Walls({});
    TestActor* actor = Make();
    KRSequenceElement* element = GoTo(actor, QLGeoPoint2D(100, 60), 9);
    // Crawling from an upright posture takes two orders: 6 to lie down on the spot, hence its
    // point (100, 100), then 9 to crawl to the goal. The element's posture becomes 2 at once, so
    // whatever is translated after the first order already counts the actor as lying.
    EXPECT_EQ(Kinds(element), (std::vector<uint32_t>{6, 9}));
    EXPECT_EQ(element->mlstOrders[0]->mPoint, QLGeoPoint2D(100, 100));
    EXPECT_EQ(element->mlstOrders[0]->mbFirstTick, 0);
    EXPECT_EQ(element->meSubjectPosture, 2u);
}

TEST_F(Translate, ACrawlingGoToFailsWhereTheActorCannotLieDown) {
    Corridor();
    TestActor* actor = Make();
    KRSequenceElement* element = GoTo(actor, QLGeoPoint2D(100, 60), 9);
    EXPECT_EQ(element->meState, KRsequenceStateFailed);
    // The room for lying down is tested before any order is made, so the failed element does not
    // keep a stray order 6.
    EXPECT_TRUE(element->mlstOrders.IsEmpty());
}

TEST_F(Translate, ForbiddenGoTos) {
    LogCapture log;
    TestActor* actor = Make();
    KRSequenceElement* nowhere = GoTo(actor, QLGeoPoint2D(0, 0));
    // A goal of (0, 0) ends as done and not as failed, so it does not count as a failure of the
    // command. The two walks of the dead below do fail.
    EXPECT_EQ(nowhere->meState, KRsequenceStateDone);
    EXPECT_EQ(log.Count("VERBOTEN: Actor trying to go to (0,0)!"), 1u);

    TestActor* dead = Make();
    // The dead are recognised in two ways: by the posture of the sprite, as here, and for a human
    // by life points of 0, as below. Each logs the same line once, hence the count of 2 at the
    // end.
    dead->mpSprite->mulPosture = KRpostureDead;
    std::unique_ptr<KRSequenceElement> walk(Command(dead, KRcommandMove));
    walk->mPoint = QLGeoPoint2D(120, 100);
    dead->Translate(walk.get(), KRcommandTranslateOwn);
    EXPECT_EQ(walk->meState, KRsequenceStateFailed);

    auto* human = Make<TestHuman>(KRelementTypeHuman);
    human->mswLifePoints = 0;
    KRSequenceElement* last = Launched(human, KRcommandMove);
    last->mPoint = QLGeoPoint2D(120, 100);
    // Instruct returns 1 although the element has already failed, so the result alone does not
    // tell a caller that the element is running.
    EXPECT_EQ(human->Instruct(last), 1);
    EXPECT_EQ(last->meState, KRsequenceStateFailed);
    EXPECT_EQ(log.Count("VERBOTEN: Dead man walking!"), 2u);
}

TEST_F(Translate, MovesByTheSubjectsPosture) {
    Walls({});
    TestActor* actor = Make();
    struct Case {
        uint32_t posture;
        uint32_t gait;
        uint32_t kind;
    };
    // The gait is turned into one that fits the posture. Lying, 3 and 64 become 9 and 195 becomes
    // 197, but 5 stays 5. In posture 11 a 3 becomes 42, in 13 it becomes 89, and in 12 a 5 drops
    // to 3. Posture 5 leaves the gait alone.
    const Case cases[] = {{2, 3, 9},    {2, 64, 9},    {2, 195, 197}, {2, 5, 5},    {11, 196, 195}, {11, 3, 42},
                          {12, 5, 3},   {13, 3, 89},   {13, 195, 195}, {5, 5, 5}};
    for (const Case& c : cases) {
        std::unique_ptr<KRSequenceElement> element(Command(actor, KRcommandMove));
        element->mPoint = QLGeoPoint2D(120, 100);
        element->meAnimation = c.gait;
        // The posture is taken from the element, which may foresee a change made by earlier
        // orders, and not from the sprite. The sprite's posture is left as it was for all these
        // cases.
        element->meSubjectPosture = c.posture;
        actor->Translate(element.get(), KRcommandTranslateOwn);
        EXPECT_EQ(Kinds(element.get()), std::vector<uint32_t>{c.kind}) << c.posture << " " << c.gait;
    }
}

TEST_F(Translate, CarryingCorrection) {
    struct Case {
        uint32_t type;
        uint32_t posture;
        uint32_t kind;
        uint32_t putDown;  // an order of that kind in the element
        uint32_t corrected;
    };
    // In posture 11, kinds 3 and 4 become 42 and 230, and 5 is left alone. KRelementTypeQuintaro
    // in posture 13 gets 89 and 231 instead, while KRelementTypeBrannock in the same posture gets
    // no change. An order 43, 269 or 90 in the same element switches the correction off.
    const Case cases[] = {
        {KRelementTypeActor, 11, 3, 0, 42},         {KRelementTypeActor, 11, 4, 0, 230},
        {KRelementTypeActor, 11, 5, 0, 5},          {KRelementTypeActor, 11, 3, 43, 3},
        {KRelementTypeActor, 11, 4, 269, 4},        {KRelementTypeQuintaro, 13, 3, 0, 89},
        {KRelementTypeQuintaro, 13, 4, 0, 231},     {KRelementTypeQuintaro, 13, 3, 90, 3},
        {KRelementTypeBrannock, 13, 3, 0, 3},       {KRelementTypeActor, 0, 3, 0, 3},
    };
    for (const Case& c : cases) {
        TestActor* actor = Make(c.type);
        // This correction goes by the sprite's posture, unlike the translation of moves, which
        // goes by the posture stored in the element.
        actor->mpSprite->mulPosture = c.posture;
        std::unique_ptr<KRSequenceElement> element(Command(actor, KRcommandMove));
        if (c.putDown != 0) element->InsertOrderAsLast(Order(c.putDown));
        // The order stands outside the element's list and is changed in place; the element is
        // passed only so that its other orders can be searched.
        KROrder order;
        order.meKind = c.kind;
        actor->CorrectOrderIfCarrying(&order, element.get());
        EXPECT_EQ(order.meKind, c.corrected) << c.posture << " " << c.kind << " " << c.putDown;
    }
}

TEST_F(Translate, IdleByPosture) {
    struct Case {
        uint32_t type;
        uint32_t posture;
        std::vector<uint32_t> kinds;
    };
    // Posture alone decides except in two cases: in 2 an NPC gets no order while the others get
    // 218, and in 13 KRelementTypeQuintaro gets 67 where a plain actor gets 68. An empty list
    // means the posture has no idle order.
    const std::vector<Case> cases = {
        {KRelementTypeActor, 0, {217}},  {KRelementTypeActor, 7, {217}},    {KRelementTypeActor, 12, {217}},
        {KRelementTypeActor, 1, {16}},   {KRelementTypeActor, 2, {218}},    {KRelementTypePC, 2, {218}},
        {KRelementTypeNPC, 2, {}},       {KRelementTypeActor, 4, {219}},    {KRelementTypeActor, 5, {84}},
        {KRelementTypeActor, 9, {220}},  {KRelementTypeActor, 10, {228}},   {KRelementTypeActor, 11, {221}},
        {KRelementTypeActor, 13, {68}},  {KRelementTypeQuintaro, 13, {67}}, {KRelementTypeActor, 8, {}},
        {KRelementTypeActor, 3, {}},     {KRelementTypeActor, 6, {}},       {KRelementTypeActor, 14, {}},
    };
    for (const Case& c : cases) {
        TestActor* actor = Make(c.type);
        std::unique_ptr<KRSequenceElement> element(Command(actor, KRcommandIdle));
        element->meSubjectPosture = c.posture;
        element->mulValue = 40;
        actor->Translate(element.get(), KRcommandTranslateOwn);
        EXPECT_EQ(Kinds(element.get()), c.kinds) << c.type << " " << c.posture;
        // The counter is set from the element's value even where no order is made, and the missing
        // order is not treated as a failure.
        EXPECT_EQ(actor->mlWaitCounter, 40);
        EXPECT_NE(element->meState, KRsequenceStateFailed);
    }
    // In the air a go-to that waits for its path fails.
    TestActor* falling = Make();
    std::unique_ptr<KRSequenceElement> waiting(Command(falling, KRcommandMoveAwaitPath));
    waiting->meSubjectPosture = 8;
    // The element's own command is the wait for a path, and idle is only the command passed in.
    // That difference makes it fail here, while a plain idle in the same posture 8 merely gets no
    // order.
    falling->Translate(waiting.get(), KRcommandIdle);
    EXPECT_EQ(waiting->meState, KRsequenceStateFailed);
}

TEST_F(Translate, PlacingAndTurning) {
    auto* here = GridTest::Rect(GridTest::kMotionArea, 0, 0, 200, 200);
    auto* there = GridTest::Rect(GridTest::kMotionArea, 200, 0, 400, 200);
    // These owners free the sectors when the test body ends, before the fixture is torn down. The
    // sprite points to one of them, so that pointer has to be cleared as the last step.
    std::unique_ptr<KRSector> owners[] = {std::unique_ptr<KRSector>(here), std::unique_ptr<KRSector>(there)};
    TestActor* actor = Make();
    actor->mpSprite->mpSector = here;

    std::unique_ptr<KRSequenceElement> away(Command(actor, KRcommandPlace));
    away->mpSector = there;
    actor->Translate(away.get(), KRcommandTranslateOwn);
    // A placement works only inside the sector the actor already stands in; for any other sector
    // the actor is not moved.
    EXPECT_EQ(away->meState, KRsequenceStateStopped) << "stopped, not failed";

    std::unique_ptr<KRSequenceElement> place(Command(actor, KRcommandPlace));
    place->mpSector = here;
    place->mPoint = QLGeoPoint2D(50, 60);
    // Only the lower four bits give the direction: 0x13 is 19, and 19 - 16 = 3. Current and
    // desired direction are both set, so the actor does not start to turn afterwards.
    place->muwParameter1 = 0x13;
    actor->Translate(place.get(), KRcommandTranslateOwn);
    EXPECT_EQ(place->meState, KRsequenceStateDone);
    EXPECT_EQ(actor->mpSprite->mPositionMap, QLGeoPoint2D(50, 60));
    EXPECT_EQ(actor->mpSprite->muwDirection, 3);
    EXPECT_EQ(actor->mpSprite->muwDesiredDirection, 3);

    // A turn toward a point straight to the right: direction 4.
    actor->mpSprite->muwDirection = 4;
    std::unique_ptr<KRSequenceElement> faced(Command(actor, KRcommandTurn));
    faced->mPoint = QLGeoPoint2D(90, 60);
    faced->mulValue = 0xFFFFFFFF;  // toward the point
    actor->Translate(faced.get(), KRcommandTranslateOwn);
    EXPECT_EQ(faced->mulValue, 4u);
    EXPECT_EQ(faced->meState, KRsequenceStateDone);
    EXPECT_TRUE(faced->mlstOrders.IsEmpty());

    for (uint32_t posture : {0u, 4u}) {
        std::unique_ptr<KRSequenceElement> turn(Command(actor, KRcommandTurn));
        // 0x19 is 25, which wraps to direction 25 - 16 = 9. In posture 0 the turn needs an order
        // 224; in posture 4 there is none.
        turn->mulValue = 0x19;
        turn->meSubjectPosture = posture;
        actor->Translate(turn.get(), KRcommandTranslateOwn);
        EXPECT_EQ(Kinds(turn.get()), posture == 0 ? std::vector<uint32_t>{224} : std::vector<uint32_t>{});
    }
    EXPECT_EQ(actor->mpSprite->muwDesiredDirection, 9);
    actor->mpSprite->mpSector = nullptr;
}

TEST_F(Translate, SeekSetUp) {
    TestActor* actor = Make();
    TestActor* target = Make();
    auto* sector = GridTest::Rect(GridTest::kMotionArea, 0, 0, 200, 200);
    std::unique_ptr<KRSector> owner(sector);
    struct Case {
        float distance;
        float seekDistance;
    };
    // Distances below 2 are raised to 2, so both 1 and 0 give 2, while 7.5 is kept.
    for (const Case& c : {Case{1.0f, 2.0f}, Case{0.0f, 2.0f}, Case{7.5f, 7.5f}}) {
        std::unique_ptr<KRSequenceElement> seek(Command(actor, KRcommandSeek));
        seek->mfDistance = c.distance;
        seek->mpSector = sector;
        seek->muwParameter1 = 6;
        actor->Translate(seek.get(), KRcommandTranslateOwn);
        EXPECT_EQ(actor->mfSeekDistance, c.seekDistance);
        // Without a target element the seek goes to a place, and the flag tells the two kinds
        // apart; the seek with a target below clears it again.
        EXPECT_EQ(actor->mbSeekingPoint, 1);
        EXPECT_EQ(actor->mpSeekSector, sector);
        EXPECT_EQ(actor->muwSeekParameter, 6);
    }
    std::unique_ptr<KRSequenceElement> follow(Command(actor, KRcommandSeek));
    follow->mpTarget = target;
    // Set beforehand to show that a new seek clears it and does not inherit it from an earlier
    // one.
    actor->mbRerouteAtDoors = 1;
    actor->Translate(follow.get(), KRcommandTranslateOwn);
    EXPECT_EQ(actor->mbSeekingPoint, 0);
    EXPECT_EQ(actor->mpSeekTarget, target);
    EXPECT_EQ(actor->mlWaitCounter, 25);
    EXPECT_EQ(actor->mbRerouteAtDoors, 0);
}

// --- doors --------------------------------------------------------------------------

// A door from an open sector into a lift cabin, passed by villains unless a
// case says otherwise.
class DoorPassage : public Translate {
protected:
    void SetUp() override {
        Translate::SetUp();
        mDoor.mpFirstSector = &mOutside;
        mDoor.mpSecondSector = &mInside;
        mDoor.mFirstPoint = QLGeoPoint2D(100, 120);
        mDoor.mMiddlePoint = QLGeoPoint2D(100, 100);
        mDoor.mSecondPoint = QLGeoPoint2D(100, 80);
        // The four actions form two pairs: the first two are used on the way in, the last two on
        // the way out. The points are shared, with the middle point at y = 100 between the outer
        // one at 120 and the inner one at 80.
        mDoor.marrayActions[0] = 3;
        mDoor.marrayActions[1] = 18;
        mDoor.marrayActions[2] = 79;
        mDoor.marrayActions[3] = 42;
    }
    KRSequenceElement* Pass(TestActor* actor, KRSector* from) {
        // The sector the actor stands in decides the direction of the passage, so it must be set
        // before the translation. The element is translated directly and not instructed, which
        // lets the tests look at the orders before any of them runs.
        actor->mpSprite->mpSector = from;
        KRSequenceElement* element = Launched(actor, KRcommandPassDoor);
        element->mpDoor = &mDoor;
        element->meAnimation = 185;
        actor->Translate(element, KRcommandTranslateOwn);
        return element;
    }
    void TearDown() override {
        // The sectors are members of this fixture, so the sprites must let go of them before the
        // base class tears down the actors.
        for (KRElement* element : mpEngine->marrayElements) element->mpSprite->mpSector = nullptr;
        Translate::TearDown();
    }
    KRSectorLift mInside;
    KRSector mOutside;
    KRDoor mDoor;
};

TEST_F(DoorPassage, GoingInAndOut) {
    TestActor* actor = Make(KRelementTypeVillain);
    KRSequenceElement* in = Pass(actor, &mOutside);
    ASSERT_EQ(Kinds(in), (std::vector<uint32_t>{3, 18}));
    EXPECT_EQ(in->mlstOrders[0]->mPoint, mDoor.mMiddlePoint);
    // Each way goes by the middle point and ends on the far side: in at the second point, out at
    // the first.
    EXPECT_EQ(in->mlstOrders[1]->mPoint, mDoor.mSecondPoint) << "out on the inner side";
    EXPECT_EQ(actor->mpSprite->mpDoor, &mDoor);
    EXPECT_EQ(actor->mpSprite->mbDoorDirection, 1) << "the door is passed inwards";
    // Collision avoidance is off while the door is passed; the walk's end takes it up again.
    EXPECT_EQ(actor->mpSprite->mbAntiCollision, 0);

    KRSequenceElement* out = Pass(actor, &mInside);
    ASSERT_EQ(Kinds(out), (std::vector<uint32_t>{79, 42}));
    EXPECT_EQ(out->mlstOrders[1]->mPoint, mDoor.mFirstPoint);
    EXPECT_EQ(actor->mpSprite->mbDoorDirection, 0);
}

TEST_F(DoorPassage, ADoorsPatchShowsWhileTheDoorIsPassed) {
    KRPatch patch;
    patch.mbUsable = patch.mbUsableAtStart = 1;
    mDoor.mpPatch = &patch;
    TestActor* actor = Make(KRelementTypeVillain);
    actor->mpSprite->mpSector = &mOutside;
    KRSequenceElement* element = Launched(actor, KRcommandPassDoor);
    element->mpDoor = &mDoor;
    element->meAnimation = 185;
    // The manager's tick starts the element here, so the patch is applied through the normal way
    // of launching and not by a direct call.
    mpManager->Hourglass();
    ASSERT_EQ(element->meState, KRsequenceStateRunning);
    EXPECT_EQ(patch.mbApplied, 1) << "shown as the passage begins";
    // The walk's arrival on the far side passes the door.
    actor->PassDoor(&mDoor, true);
    EXPECT_EQ(patch.mbApplied, 0) << "taken back once through";
    // The patch is a local of this test while the door belongs to the fixture and lives longer, so
    // the door must not keep the pointer.
    mDoor.mpPatch = nullptr;
}

TEST_F(DoorPassage, RefusedOrOfNoKind) {
    TestActor* actor = Make(KRelementTypeVillain);
    mDoor.mbEnabled = 0;
    EXPECT_EQ(Pass(actor, &mOutside)->meState, KRsequenceStateFailed);
    // Enabled again, so that the door's kind is the only difference in what follows.
    mDoor.mbEnabled = 1;
    mDoor.mulKind = 6;
    KRSequenceElement* none = Pass(actor, &mOutside);
    EXPECT_TRUE(none->mlstOrders.IsEmpty());
    EXPECT_EQ(actor->mpSprite->mpDoor, nullptr);
    KRSequenceElement* instructed = Launched(actor, KRcommandPassDoor);
    instructed->mpDoor = &mDoor;
    // A bare translation leaves an element of this kind without orders and the sprite without a
    // door. Instruct then ends the empty element as done, so its sequence can go on.
    EXPECT_EQ(actor->Instruct(instructed), 1);
    EXPECT_EQ(instructed->meState, KRsequenceStateDone) << "a door of kind 6 ends as done";
}

TEST_F(DoorPassage, KindsWithMoreOrders) {
    struct Case {
        const char* what;
        uint32_t kind;
        uint32_t liftKind;
        uint32_t type;
        bool inwards;
        std::vector<uint32_t> kinds;
        std::vector<uint8_t> firstTicks;
        std::vector<uint8_t> backwards;
    };
    // The lift kind matters only for doors of kind 4 on the way in: lift kinds 2 and 4 add a third
    // order, 14 or 48, and set the backwards flag on all three, while lift kind 1 adds nothing. A
    // door of kind 2 puts an order 216 between the others for a KRelementTypePC, and on the way in
    // also a 14 at the end.
    const std::vector<Case> cases = {
        {"a lift of kind 2 entered", 4, 2, KRelementTypeVillain, true, {3, 18, 14}, {1, 1, 1}, {1, 1, 1}},
        {"a lift of kind 4 entered", 4, 4, KRelementTypeBrannock, true, {3, 18, 48}, {1, 1, 1}, {1, 1, 1}},
        {"a lift of kind 1 entered", 4, 1, KRelementTypeVillain, true, {3, 18}, {1, 1}, {0, 0}},
        {"a lift left", 4, 2, KRelementTypeVillain, false, {79, 42}, {1, 1}, {0, 0}},
        {"kind 1 in", 1, 0, KRelementTypeVillain, true, {3, 18}, {1, 0}, {0, 0}},
        {"kind 1 out", 1, 0, KRelementTypeVillain, false, {79, 42}, {0, 1}, {0, 0}},
        {"kind 2 in by a character", 2, 0, KRelementTypePC, true, {3, 216, 18, 14}, {1, 1, 0, 1}, {0, 0, 0, 1}},
        {"kind 2 out by a character", 2, 0, KRelementTypePC, false, {79, 216, 42}, {0, 1, 1}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mDoor.mulKind = c.kind;
        mInside.mulLiftKind = c.liftKind;
        TestActor* actor = Make(c.type);
        KRSequenceElement* element = Pass(actor, c.inwards ? static_cast<KRSector*>(&mOutside) : &mInside);
        ASSERT_EQ(Kinds(element), c.kinds);
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            EXPECT_EQ(element->mlstOrders[static_cast<int>(i)]->mbFirstTick, c.firstTicks[i]) << i;
            EXPECT_EQ(element->mlstOrders[static_cast<int>(i)]->mbOption2, c.backwards[i]) << i;
        }
    }
    // The character's fade order lasts 0.03 of the way in.
    mDoor.mulKind = 2;
    KRSequenceElement* fade = Pass(Make(KRelementTypePC), &mOutside);
    // Each leg of the passage is 20 long, from y 120 to 100 and from 100 to 80, and 20 * 0.03 =
    // 0.6.
    EXPECT_FLOAT_EQ(fade->mlstOrders[1]->mfParameter, 0.6f);
}

// --- gait changes ------------------------------------------------------------------

using GaitChange = ActorTest;

TEST_F(GaitChange, AWaitingCommandChangesItsAnimationOnly) {
    Walls({});
    TestActor* actor = Make();
    struct Case {
        uint16_t gait;
        uint32_t from;
        uint32_t to;
    };
    // The gait argument is 1 for crawling, 2 for walking and 3 for running, and the current
    // animation decides which one of that gait is taken. From 196, for instance, gait 1 gives 197
    // and gait 2 gives 195. An animation without a counterpart stays, such as 42 for gait 1 and 64
    // for gait 3.
    const Case cases[] = {
        {3, 19, 5},   {1, 19, 3},   {1, 18, 3},   {1, 3, 9},    {1, 5, 9},     {1, 79, 9},    {1, 195, 197},
        {1, 196, 197}, {1, 42, 42}, {2, 5, 3},    {2, 18, 3},   {2, 9, 3},     {2, 19, 18},   {2, 196, 195},
        {2, 197, 195}, {2, 3, 3},   {3, 3, 5},    {3, 42, 5},   {3, 79, 5},    {3, 89, 5},    {3, 9, 5},
        {3, 18, 19},  {3, 195, 196}, {3, 197, 196}, {3, 64, 64},
    };
    for (const Case& c : cases) {
        std::unique_ptr<KRSequenceElement> element(Command(actor, KRcommandIdle));
        element->meAnimation = c.from;
        // The point is set because a change to crawling checks whether the lying body fits there.
        // With no walls on the map that check cannot get in the way of the table.
        element->mPoint = QLGeoPoint2D(100, 100);
        element->Make(c.gait);
        EXPECT_EQ(element->meAnimation, c.to) << "gait " << c.gait << " from " << c.from;
        EXPECT_EQ(element->meState, KRsequenceStateWaiting);
    }
}

TEST_F(GaitChange, ARunningWalkAndItsOrders) {
    Walls({});
    TestActor* actor = Make();
    std::unique_ptr<KRSequenceElement> walk(Command(actor, KRcommandMovePathIn));
    walk->meState = KRsequenceStateRunning;
    walk->meAnimation = 3;
    walk->InsertOrderAsLast(Order(3));
    walk->InsertOrderAsLast(Order(3));
    // A running walk already has its orders, so changing the element alone would not alter what
    // the actor does; the orders of the walk have to follow.
    walk->Make(3);
    EXPECT_EQ(walk->meAnimation, 5u);
    EXPECT_EQ(Kinds(walk.get()), (std::vector<uint32_t>{5, 5}));
    walk->Make(2);
    EXPECT_EQ(walk->meAnimation, 3u);
    EXPECT_EQ(Kinds(walk.get()), (std::vector<uint32_t>{3, 3}));
    // Crawling changes the element, not its orders.
    walk->Make(1);
    EXPECT_EQ(walk->meAnimation, 9u);
    EXPECT_EQ(Kinds(walk.get()), (std::vector<uint32_t>{3, 3}));
}

TEST_F(GaitChange, ARelocationMovesThePointOrFails) {
    // Two side walls form a narrow corridor down to y = 300, where a cross wall runs over the
    // whole width. The first move ends 2 above that wall with open ground around it, the later
    // ones end inside the corridor.
    Walls({{92, 0, 92, 300}, {108, 0, 108, 300}, {0, 300, 511, 300}});
    TestActor* actor = Make();
    // Lying down near the wall at y 300 moves the point off it.
    std::unique_ptr<KRSequenceElement> near(Command(actor, KRcommandMove));
    near->meAnimation = 3;
    near->mPoint = QLGeoPoint2D(300, 298);
    near->Make(1);
    EXPECT_EQ(near->meAnimation, 9u);
    EXPECT_NE(near->mPoint, QLGeoPoint2D(300, 298));
    // A different point would not be enough: the lying box, shifted to the new point, must also be
    // free of the walls.
    EXPECT_TRUE(mGrid.IsPositionAutorized(actor->mpSprite->mAlternateMoveBox + QLGeoVector2D(near->mPoint), 0));

    // In the corridor a lying body does not fit: the waiting move fails,
    // and its sequence with it.
    auto* sequence = new KRSequence;
    KRSequenceElement* move = Command(actor, KRcommandMove);
    move->meAnimation = 3;
    move->mPoint = QLGeoPoint2D(100, 100);
    KRSequenceElement* after = Command(actor, KRcommandIdle);
    // Step 2 puts this element behind the move, so it is still waiting when the move fails and can
    // fail only through the sequence.
    after->muwStep = 2;
    move->AppendToSequence(sequence);
    after->AppendToSequence(sequence);
    mpManager->LaunchSequence(sequence);
    move->Make(1);
    EXPECT_EQ(move->meState, KRsequenceStateFailed);
    EXPECT_EQ(move->meAnimation, 3u) << "the animation stays";
    EXPECT_EQ(after->meState, KRsequenceStateFailed);
    // The sequence is only marked here and not deleted yet, which is why its elements could still
    // be checked above.
    EXPECT_TRUE(sequence->IsToBeDeleted());

    // A running move there keeps everything and stops the switch.
    std::unique_ptr<KRSequenceElement> running(Command(actor, KRcommandMovePathIn));
    std::unique_ptr<KRSequenceElement> next(Command(actor, KRcommandMove));
    running->meState = KRsequenceStateRunning;
    running->meAnimation = 3;
    running->mPoint = QLGeoPoint2D(100, 100);
    running->mpNext = next.get();
    next->meAnimation = 3;
    // The lying body does not fit here either, but a running move is not failed for that: it goes
    // on with animation 3. Since the change is refused at this element, it does not reach the next
    // one.
    running->Make(1);
    EXPECT_EQ(running->meAnimation, 3u);
    EXPECT_EQ(next->meAnimation, 3u) << "not spread";
}

TEST_F(GaitChange, SpreadsToTheSubjectsLaterAndPostponedCommands) {
    TestActor* actor = Make();
    TestActor* other = Make();
    std::unique_ptr<KRSequenceElement> running(Command(actor, KRcommandMovePathIn));
    std::unique_ptr<KRSequenceElement> next(Command(actor, KRcommandIdle));
    std::unique_ptr<KRSequenceElement> others(Command(other, KRcommandIdle));
    std::unique_ptr<KRSequenceElement> beyond(Command(actor, KRcommandIdle));
    std::unique_ptr<KRSequenceElement> postponed(Command(actor, KRcommandIdle));
    running->meState = KRsequenceStateRunning;
    running->mpNext = next.get();
    // The chain runs from the actor's own elements to one of another actor and back to its own.
    // The change stops at the first foreign element, so the last one keeps its 3 although its
    // subject is the right one.
    next->mpNext = others.get();
    others->mpNext = beyond.get();
    running->mpPostponed = postponed.get();
    // Following postponed elements without noting where it began would run round this circle for
    // ever, so the test also proves that Make returns.
    postponed->mpPostponed = running.get();  // a circle a damaged game left
    for (auto* e : {running.get(), next.get(), others.get(), beyond.get(), postponed.get()}) e->meAnimation = 3;
    running->Make(3);
    EXPECT_EQ(running->meAnimation, 5u);
    EXPECT_EQ(next->meAnimation, 5u);
    EXPECT_EQ(postponed->meAnimation, 5u);
    EXPECT_EQ(others->meAnimation, 3u) << "another actor's";
    EXPECT_EQ(beyond->meAnimation, 3u) << "beyond another actor's";
}

}  // namespace
