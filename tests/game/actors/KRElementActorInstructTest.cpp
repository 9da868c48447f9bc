// The actor's instruction: transitions, priorities and the four decisions
// against the running element, the end of an element, stopping, and the
// gait switches.
#include <memory>

#include "ActorTestSupport.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRpathRequest.h"

namespace {

using Instruct = ActorTest;

// The actor runs `running`, as Instruct leaves it.
void RunIt(KRElementActor* actor, KRSequenceElement* running) {
    // Puts the element on the actor by hand, bypassing Instruct, so a test can choose the running
    // side freely. Orders have to be inserted before this call: the current order is taken from
    // the head of the list here, and an element with an empty list leaves it null.
    actor->mpRunningElement = running;
    running->SetState(KRsequenceStateRunning, 1);
    actor->mpCurrentOrder = running->mlstOrders.IsEmpty() ? nullptr : running->mlstOrders[0];
}

// The cells hold the four decisions, as the Instruct tests below bear out: 0 refuses the newcomer,
// 1 postpones it, 2 interrupts the running element and 3 replaces it. With 8 running, a newcomer
// of 1 reads row 8, column 1, which is 2, an interruption. With 7 running, a newcomer of 12 reads
// row 7, column 10, which is 0, a refusal.
TEST_F(Instruct, ThePriorityTableOverEveryCell) {
    // Rows: running 0 to 9; columns: newcomer 0 to 10.
    const int table[10][11] = {
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 1, 1, 3, 1, 1, 1, 1, 1},
        {1, 2, 3, 3, 3, 2, 1, 1, 1, 1, 1}, {3, 2, 3, 3, 3, 2, 3, 3, 3, 3, 0}, {3, 2, 3, 3, 3, 2, 3, 2, 3, 3, 3},
        {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    };
    TestActor* actor = Make();
    KRSequenceElement running, newcomer;
    // Both loops run past the table on purpose, since priorities above its edges share the last
    // row or column. A running 12 reads row 9, and a newcomer of 14 reads column 10.
    for (int r = 0; r <= 12; ++r)
        for (int n = 0; n <= 14; ++n) {
            running.mePriority = r;
            newcomer.mePriority = n;
            EXPECT_EQ(actor->DecidePriorities(&running, &newcomer), table[std::min(r, 9)][std::min(n, 10)])
                << "running " << r << " newcomer " << n;
        }
    // Two horse blows never accumulate, whatever their priorities.
    running.meCommand = newcomer.meCommand = KRcommandHorseRears;
    // By the table a running 9 against a newcomer of 0 would be 3, a replacement, so the 0
    // expected here can come only from the matching commands.
    running.mePriority = 9;
    newcomer.mePriority = 0;
    EXPECT_EQ(actor->DecidePriorities(&running, &newcomer), 0);
    EXPECT_TRUE(KRElementActor::ShouldNotAccumulate(KRcommandHorseRears));
}

TEST_F(Instruct, PrioritiesByCommand) {
    TestActor* actor = Make();
    struct Case {
        uint32_t command;
        KRpriority priority;
    };
    const Case cases[] = {{1, 8},  {10, 8}, {17, 8}, {23, 8}, {28, 8},  {29, 8}, {32, 8}, {34, 8}, {36, 8},
                          {81, 8}, {22, 0}, {26, 0}, {84, 0}, {27, 7},  {40, 7}, {39, 5}, {45, 9}, {24, 9}};
    for (const Case& c : cases) {
        std::unique_ptr<KRSequenceElement> element(Command(actor, c.command));
        EXPECT_EQ(actor->DeterminePriority(element.get()), c.priority) << c.command;
    }
    // Unlike the commands in the list, this one has no fixed priority: the value is read from the
    // element's mulValue.
    std::unique_ptr<KRSequenceElement> own(Command(actor, 41));
    own->mulValue = 12;
    EXPECT_EQ(actor->DeterminePriority(own.get()), 12) << "command 41 carries its own";
}

// The same pair of priorities, 9 against 0, taken through Instruct. The table alone would let the
// newcomer replace the running element; instead the newcomer ends as failed and the actor keeps
// what it was doing.
TEST_F(Instruct, TwoHorseBlowsRefuseTheNewcomer) {
    TestActor* actor = Make();
    KRSequenceElement* running = Launched(actor, KRcommandHorseRears, 9);
    running->InsertOrderAsLast(Order(3));
    RunIt(actor, running);
    KRSequenceElement* newcomer = Launched(actor, KRcommandHorseRears, 0);
    EXPECT_EQ(actor->Instruct(newcomer), 0);
    EXPECT_EQ(newcomer->meState, KRsequenceStateFailed);
    EXPECT_EQ(actor->mpRunningElement, running);
}

// A refusal reaches forward through the newcomer's sequence but not sideways. The newcomer and the
// element of step 2 fail, while the partner's element beside it goes on waiting. Priority 12
// against 7 reads row 7, column 10 of the table, which is 0.
TEST_F(Instruct, ARefusedNewcomerFailsWithItsLaterStepsOnly) {
    TestActor* actor = Make();
    TestActor* partner = Make();
    KRSequenceElement* running = Launched(actor, KRcommandIdle);
    running->InsertOrderAsLast(Order(217));
    running->mePriority = 7;
    RunIt(actor, running);
    // Its own step holds the partner's element; its next step one more.
    auto* sequence = new KRSequence;
    KRSequenceElement* newcomer = Command(actor, KRcommandCompleteAtOnce);
    // The value is set before the launch, and mePriority is not written by hand. The check after
    // Instruct therefore shows that the 12 was worked out from mulValue.
    newcomer->mulValue = 12;  // a priority of 12, against the running 7
    KRSequenceElement* sibling = Command(partner, KRcommandIdle);
    KRSequenceElement* later = Command(actor, KRcommandIdle);
    later->muwStep = 2;
    for (KRSequenceElement* e : {newcomer, sibling, later}) e->AppendToSequence(sequence);
    mpManager->LaunchSequence(sequence);
    // The postponed element is hung on the newcomer by hand. When the newcomer is refused, this
    // chain has to pass to the running element, or nothing would be left pointing at it to start
    // it again.
    KRSequenceElement* behind = Launched(actor, KRcommandIdle);
    behind->meState = KRsequenceStatePostponed;
    newcomer->mpPostponed = behind;

    EXPECT_EQ(actor->Instruct(newcomer), 0);
    EXPECT_EQ(newcomer->mePriority, 12);
    EXPECT_EQ(newcomer->meState, KRsequenceStateFailed);
    EXPECT_EQ(later->meState, KRsequenceStateFailed);
    EXPECT_EQ(sibling->meState, KRsequenceStateWaiting);
    EXPECT_EQ(running->mpPostponed, behind) << "the running element takes the newcomer's chain";
    EXPECT_EQ(actor->mpRunningElement, running);
}

// Postponing counts as accepted here: Instruct returns 1 although the newcomer does not run. That
// differs from a newcomer waiting behind an order that cannot be cut, for which the next test
// expects 0 with the same postponed state.
TEST_F(Instruct, ARunningDoorPassagePostponesEveryNewcomer) {
    TestActor* actor = Make();
    KRSequenceElement* door = Launched(actor, KRcommandPassDoor, 0);
    door->InsertOrderAsLast(Order(3));
    RunIt(actor, door);
    KRSequenceElement* newcomer = Launched(actor, KRcommandMoveTo, 0);
    EXPECT_EQ(actor->Instruct(newcomer), 1);
    EXPECT_EQ(newcomer->meState, KRsequenceStatePostponed);
    EXPECT_EQ(door->mpPostponed, newcomer);
    EXPECT_EQ(actor->mpRunningElement, door);
}

// Carries the decisions 3, 2 and 0 through Instruct, the first two both with an order that can be
// cut and with one that cannot. Two different twelves appear: as a priority it is the newcomer's
// rank, as firstOrder it is the kind of order that has to play to its end.
TEST_F(Instruct, ReplacingAndInterrupting) {
    struct Case {
        const char* what;
        KRpriority running;
        KRpriority newcomer;
        uint32_t firstOrder;  // 12 cannot be cut
        bool newcomerRuns;
        KRsequenceState old;
        KRsequenceState newcomerState;
    };
    const Case cases[] = {
        {"12 replaces 8", 8, 12, 3, true, KRsequenceStateStopped, KRsequenceStateRunning},
        {"replace behind an uncut order", 8, 12, 12, false, KRsequenceStateRunning, KRsequenceStatePostponed},
        {"1 interrupts 8", 8, 1, 3, true, KRsequenceStatePostponed, KRsequenceStateRunning},
        {"interrupt splits an uncut one", 8, 1, 12, false, KRsequenceStateRunning, KRsequenceStatePostponed},
        {"12 is refused by 7", 7, 12, 3, false, KRsequenceStateRunning, KRsequenceStateFailed},
    };
    // A fresh actor for each case keeps the running element and its chain of one case out of the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestActor* actor = Make();
        KRSequenceElement* running = Launched(actor, KRcommandMove, c.running);
        running->InsertOrderAsLast(Order(c.firstOrder));
        RunIt(actor, running);
        // Something already waits behind the running element, so the case that stops it can show
        // that its chain is handed on and not lost.
        KRSequenceElement* chained = Launched(actor, KRcommandIdle);
        chained->meState = KRsequenceStatePostponed;
        running->mpPostponed = chained;
        KRSequenceElement* newcomer = Launched(actor, KRcommandIdle, c.newcomer);
        EXPECT_EQ(actor->Instruct(newcomer), c.newcomerRuns ? 1 : 0);
        EXPECT_EQ(actor->mpRunningElement == newcomer, c.newcomerRuns);
        EXPECT_EQ(running->meState, c.old);
        EXPECT_EQ(newcomer->meState, c.newcomerState);
        // Running means more than the state: the newcomer has been translated into exactly one
        // order, that order is the actor's current one, and the idle animation is put back to be
        // chosen anew.
        if (c.newcomerRuns) {
            ASSERT_EQ(newcomer->mlstOrders.Count(), 1);
            EXPECT_EQ(newcomer->mlstOrders[0]->meKind, 217u) << "translated into its idle order";
            EXPECT_EQ(actor->mpCurrentOrder, newcomer->mlstOrders[0]);
            EXPECT_EQ(actor->meIdleAnimation, KRElementActor::kIdleToChoose);
        }
        if (c.old == KRsequenceStateStopped) {
            EXPECT_EQ(newcomer->mpPostponed, chained) << "takes the old chain";
        }
        // Decision 3 against an uncut order. The running element stays in its running state but
        // loses its orders, and the newcomer waits postponed until it has ended.
        if (c.firstOrder == 12 && c.newcomer == 12) {
            EXPECT_TRUE(running->mlstOrders.IsEmpty()) << "emptied, it ends at the next tick";
            EXPECT_EQ(actor->mpCurrentOrder, nullptr);
        }
        // Decision 2 against an uncut order. The element in progress cannot itself be postponed,
        // so a copy is kept in its sequence's mlstCopies and hung behind the newcomer. With an
        // order that can be cut, the old element is postponed itself and this branch is not
        // entered.
        if (c.firstOrder == 12 && c.newcomer == 1) {
            ASSERT_EQ(running->mpSequence->mlstCopies.Count(), 1);
            EXPECT_EQ(newcomer->mpPostponed, running->mpSequence->mlstCopies[0]) << "a copy starts again after it";
        }
    }
}

// With no order to play, Instruct carries the element straight through to done. The sequence's
// count of running elements has to be back at 0 and the actor free again, which also lets one
// actor serve all three commands.
TEST_F(Instruct, AnElementWithoutOrdersIsDoneAtOnce) {
    TestActor* actor = Make();
    for (uint32_t command : {KRcommandMovePathIn, KRcommandCompleteAtOnce, KRcommandDetour}) {
        KRSequenceElement* element = Launched(actor, command);
        EXPECT_EQ(actor->Instruct(element), 1) << command;
        EXPECT_EQ(element->meState, KRsequenceStateDone) << command;
        EXPECT_EQ(actor->mpRunningElement, nullptr);
        EXPECT_EQ(element->mpSequence->muwRunningElements, 0);
    }
}

TEST_F(Instruct, RefusedByTheActorsOwnTransitionsOrItsWait) {
    struct Case {
        const char* what;
        uint32_t posture;
        uint32_t actionState;
        bool uninterruptable;
    };
    const Case cases[] = {
        {"lying", 2, 0, false}, {"crouched", 5, 0, false}, {"dead", 14, 0, false},
        {"aiming", 0, 4, false}, {"a wait that cannot be cut", 0, 0, true},
    };
    // Nothing is running on these actors, so the failures cannot come from priorities.
    // KRcommandCompleteAtOnce fails too, though the test above sees it done at once on an actor
    // left as Make built it; having no orders does not get an element past these checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestActor* actor = Make();
        actor->mpSprite->mulPosture = c.posture;
        actor->meActionState = c.actionState;
        actor->mbUninterruptable = c.uninterruptable;
        for (uint32_t command : {KRcommandMove, KRcommandIdle, KRcommandTurn, KRcommandCompleteAtOnce}) {
            KRSequenceElement* element = Launched(actor, command);
            EXPECT_EQ(actor->Instruct(element), 0) << command;
            EXPECT_EQ(element->meState, KRsequenceStateFailed) << command;
        }
    }
    // Kneeling counts as standing for the transitions.
    TestActor* kneeling = Make();
    kneeling->mpSprite->mulPosture = 10;
    EXPECT_EQ(kneeling->Instruct(Launched(kneeling, KRcommandIdle)), 1);
}

TEST_F(Instruct, AnElementFailedAlreadyLetsTheOneBehindGo) {
    TestActor* actor = Make();
    KRSequenceElement* failed = Launched(actor, KRcommandIdle);
    KRSequenceElement* behind = Launched(actor, KRcommandIdle);
    // Empties the queue of whatever the two launches put there, so the comparison at the end sees
    // just what Instruct queued.
    mpManager->mlstToGo.Destroy();
    failed->meState = KRsequenceStateFailed;
    failed->mpPostponed = behind;
    EXPECT_EQ(actor->Instruct(failed), 0);
    EXPECT_EQ(Queue(), std::vector<KRSequenceElement*>{behind});
}

// The flags depend on command and animation together. Command 26 gives posture 0x4101 with
// animation 199 but 0x4113 with animation 9, and animation 185 gives different flags under
// commands 27 and 29.
TEST_F(Instruct, TransitionFlagsByCommand) {
    TestActor* actor = Make();
    struct Case {
        uint32_t command;
        uint32_t animation;
        uint16_t action;
        uint16_t posture;
    };
    const Case cases[] = {
        {23, 3, 0x2001, 0x4113},   {24, 5, 0x2001, 0x4101}, {25, 196, 0x2001, 0x4101}, {26, 199, 0x2001, 0x4101},
        {26, 9, 0x2001, 0x4113},   {27, 185, 0, 0x4100},    {36, 185, 0, 0x4100},      {29, 185, 0x2001, 0x4063},
        {81, 5, 0x2001, 0x4101},   {45, 185, 0, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<KRSequenceElement> element(Command(actor, c.command));
        element->meAnimation = c.animation;
        // All three results start at 1, a value no case expects, so a result that
        // GetTransitionFlags left unwritten would show up even where 0 is expected.
        uint16_t action = 1, posture = 1, final = 1;
        actor->GetTransitionFlags(element.get(), action, posture, final);
        EXPECT_EQ(action, c.action) << c.command;
        EXPECT_EQ(posture, c.posture) << c.command;
        EXPECT_EQ(final, 0) << c.command;
    }

    // A door's flags by its kind and the sector the actor stands in.
    KRDoor door;
    auto* building = GridTest::Rect(GridTest::kMotionArea | KRsectorTypeBuilding, 0, 0, 10, 10);
    auto* lift = GridTest::Rect(GridTest::kLift, 0, 0, 10, 10);
    auto* open = GridTest::Rect(GridTest::kMotionArea, 0, 0, 10, 10);
    std::unique_ptr<KRSector> owners[] = {std::unique_ptr<KRSector>(building), std::unique_ptr<KRSector>(lift),
                                          std::unique_ptr<KRSector>(open)};
    struct DoorCase {
        uint32_t kind;
        KRSector* sector;
        uint32_t secondAction;  // going in
        uint16_t action;
        uint16_t posture;
    };
    const DoorCase doors[] = {
        {4, building, 3, 0, 0},           {5, lift, 3, 0, 0},         {4, open, 3, 0x2001, 0x4101},
        {5, open, 4, 0x2001, 0x4103},     {2, building, 4, 0x2001, 0x4101}, {2, lift, 3, 0, 0},
        {2, open, 3, 0x2001, 0x4501},     {2, open, 4, 0x2001, 0x4103}, {1, lift, 3, 0x2001, 0x4981},
        {0, open, 3, 0, 0},               {3, open, 3, 0, 0},
    };
    // Kind, sector and second action all count. Kind 4 asks for nothing from inside a building but
    // for 0x2001 and 0x4101 from open ground. Kind 2 on open ground changes its posture flags from
    // 0x4501 to 0x4103 when the second action goes from 3 to 4.
    for (const DoorCase& d : doors) {
        door.mulKind = d.kind;
        door.marrayActions[1] = d.secondAction;
        actor->mpSprite->mpSector = d.sector;
        std::unique_ptr<KRSequenceElement> element(Command(actor, KRcommandPassDoor));
        element->mpDoor = &door;
        uint16_t action = 1, posture = 1, final = 1;
        actor->GetTransitionFlags(element.get(), action, posture, final);
        EXPECT_EQ(action, d.action) << "kind " << d.kind;
        EXPECT_EQ(posture, d.posture) << "kind " << d.kind;
    }
    // The sectors belong to the local owners array and are freed when the test body ends, so the
    // sprite must not go on pointing at one.
    actor->mpSprite->mpSector = nullptr;
}

// One element is used for all the calls, so the refused 0x0200 call begins with the subject action
// state already at 4. That alone does not satisfy it. The last call passes once the actor's own
// action state is 5.
TEST_F(Instruct, TheFinalActionTransitionAsksForTheHands) {
    TestActor* actor = Make();
    std::unique_ptr<KRSequenceElement> element(Command(actor, KRcommandIdle));
    EXPECT_TRUE(actor->MakeFinalActionTransition(0, element.get()));
    EXPECT_TRUE(actor->MakeFinalActionTransition(0x0080, element.get()));
    EXPECT_EQ(element->meSubjectActionState, 4u) << "the firearm is drawn first";
    EXPECT_FALSE(actor->MakeFinalActionTransition(0x0200, element.get()));
    actor->meActionState = 5;
    EXPECT_TRUE(actor->MakeFinalActionTransition(0x0100, element.get()));
}

TEST_F(Instruct, TheEndOfTheRunningElementClearsTheActor) {
    TestActor* actor = Make();
    KRSequenceElement* running = Launched(actor, KRcommandMove);
    running->InsertOrderAsLast(Order(3));
    RunIt(actor, running);
    actor->mpSprite->mGoalMap = QLGeoPoint2D(150, 100);
    actor->mlstStepAsidePoints.InsertLast(QLGeoPoint2D(1, 1));
    // Any pointer that is not null will do here, since the test looks only at whether it is
    // cleared.
    actor->mpRailroadVehicle = actor;
    KRSequenceElement* other = Launched(actor, KRcommandIdle);
    // The card is for an element that is not the running one. The actor keeps its running element,
    // yet the step-aside points and the railroad vehicle are dropped all the same.
    actor->SendCondolationCard(other);
    EXPECT_EQ(actor->mpRunningElement, running) << "another element's end";
    EXPECT_TRUE(actor->mlstStepAsidePoints.IsEmpty());
    EXPECT_EQ(actor->mpRailroadVehicle, nullptr);

    // A railroad wait keeps its route.
    running->mlstOrders[0]->meKind = 267;
    // The points were emptied by the first card, so one is put back. With the running order's kind
    // now 267, the same call has to leave it alone.
    actor->mlstStepAsidePoints.InsertLast(QLGeoPoint2D(1, 1));
    actor->SendCondolationCard(other);
    EXPECT_EQ(actor->mlstStepAsidePoints.Count(), 1);

    // Only now does the running element itself end, and with it go the actor's pointers to element
    // and order and the sprite's goal, which was set to (150, 100) above.
    actor->Stop(8, false);
    EXPECT_EQ(running->meState, KRsequenceStateStopped);
    EXPECT_EQ(actor->mpRunningElement, nullptr);
    EXPECT_EQ(actor->mpCurrentOrder, nullptr);
    EXPECT_EQ(actor->mpSprite->mGoalMap, QLGeoPoint2D(0, 0));
}

// A lower number is the stronger one. Stop at 8 leaves an element of priority 5 running, while
// Stop at 5 ends it, so an equal priority is enough.
TEST_F(Instruct, StopNeedsThePriority) {
    TestActor* actor = Make();
    KRSequenceElement* running = Launched(actor, KRcommandMove, 5);
    RunIt(actor, running);
    actor->Stop(8, false);
    EXPECT_EQ(running->meState, KRsequenceStateRunning);
    actor->Stop(5, false);
    EXPECT_EQ(running->meState, KRsequenceStateStopped);
}

// --- gait switches ----------------------------------------------------------------

class GaitSwitch : public ActorTest {
protected:
    // The commands of the sequences launched since `from`.
    std::vector<uint32_t> Launches(int from) const {
        // Checks as it collects. The expected step is one more than the commands gathered so far,
        // counted across sequences, so {71, 58} has to carry steps 1 and 2. EXPECT is used because
        // a fatal ASSERT cannot stand in a function that returns a value.
        std::vector<uint32_t> commands;
        for (int i = from; i < mpManager->mlstSequences.Count(); ++i)
            for (const KRSequenceElement* e : mpManager->mlstSequences[i]->mlstElements) {
                EXPECT_EQ(e->mePriority, 1);
                EXPECT_EQ(e->meAnimation, KRSequenceElement::kNoAnimation);
                EXPECT_EQ(e->muwStep, commands.size() + 1);
                commands.push_back(e->meCommand);
            }
        return commands;
    }
};

// The weapon adds command 58 as a second step, but only behind a change of posture: crouched to
// crawl launches nothing even with the weapon flag set. Riders launch nothing either, and their
// gait shows in the idle animation alone, 18 for walking and 19 for running.
TEST_F(GaitSwitch, LaunchesByPosture) {
    struct Case {
        const char* what;
        uint32_t posture;
        int gait;  // 1 crawl, 2 walk, 3 run
        bool weapon;
        std::vector<uint32_t> launched;
        uint32_t idle;
    };
    const Case cases[] = {
        {"standing down to crawl", 0, 1, false, {71}, 0},
        {"with the weapon drawn", 11, 1, true, {71, 58}, 0},
        {"crouched to crawl", 5, 1, true, {}, 0},
        {"up from the crouch", 5, 2, false, {64}, 0},
        {"up from crawling", 2, 2, true, {70, 58}, 0},
        {"a rider walks", 1, 2, false, {}, 18},
        {"a rider runs", 1, 3, false, {}, 19},
        {"running from the crouch", 5, 3, false, {64}, 0},
        {"running from crawling", 2, 3, false, {70}, 0},
        {"carrying a body", 11, 3, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestActor* actor = Make();
        actor->mpSprite->mulPosture = c.posture;
        // The manager is shared by all the cases and keeps the earlier sequences, so each case
        // counts from where the list stood before its own switch.
        const int before = mpManager->mlstSequences.Count();
        if (c.gait == 1) actor->MakeCrawling(c.weapon);
        if (c.gait == 2) actor->MakeWalking(c.weapon);
        if (c.gait == 3) actor->MakeRunning();
        EXPECT_EQ(Launches(before), c.launched);
        EXPECT_EQ(actor->meIdleAnimation, c.idle);
    }
}

TEST_F(GaitSwitch, TheRunningElementAndItsQueuedPathFollow) {
    // The list is static and outlives this test, which is why it is emptied again at the end.
    KRPathFinder::mListHalfDiagonals.InsertLast(QLGeoVector2D(5, 5));
    TestActor* actor = Make();
    KRSequenceElement* waiting = Launched(actor, KRcommandMoveAwaitPath);
    waiting->meAnimation = 3;
    RunIt(actor, waiting);
    auto* request = new KRpathRequest;
    // The request is tied to both the actor and its waiting element and starts with the same
    // value, 3, as the element's animation. The switch to running has to move both to 5, or the
    // path would be sought for a gait the element no longer has.
    request->mpActor = actor;
    request->mpSequenceElement = waiting;
    request->mulCommand = 3;
    ASSERT_TRUE(actor->mpPathFinder->AddPathRequest(request));
    actor->MakeRunning();
    EXPECT_EQ(waiting->meAnimation, 5u);
    EXPECT_EQ(request->mulCommand, 5u) << "the queued request runs too";

    // Carrying a body nothing changes, not even the element's gait.
    actor->mpSprite->mulPosture = 11;
    // Both values are put back to 3 first; left at 5 from the switch above, they could not show
    // whether MakeRunning had touched them.
    waiting->meAnimation = 3;
    request->mulCommand = 3;
    actor->MakeRunning();
    EXPECT_EQ(waiting->meAnimation, 3u);
    EXPECT_EQ(request->mulCommand, 3u);
    actor->mpPathFinder->CancelPathRequest(actor);
    KRPathFinder::mListHalfDiagonals.Destroy();
}

}  // namespace
