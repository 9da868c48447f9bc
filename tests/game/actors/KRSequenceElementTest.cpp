// Sequence elements: the state machine with its spreading, dispatch,
// postponement, orders, copies and the record.
#include <memory>

#include "LogCapture.h"
#include "PipelineTestSupport.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRpathRequest.h"
#include "game/sprite/KRSprite.h"

namespace {

using KRSequenceElementTest = PipelineTest;

// Each state is set twice, and the counters, the subject's notice and the registration of the next
// step must react only to the first. A repeat that got through would count the running element
// twice or queue step 2 again.
TEST_F(KRSequenceElementTest, SettingTheCurrentStateNotifiesNothing) {
    PipelineActor* actor = Actor();
    KRSequence* sequence = Sequence({1, 2}, actor);
    mpManager->LaunchSequence(sequence);
    KRSequenceElement* element = sequence->mlstElements[0];
    element->SetState(KRsequenceStateRunning, 1);
    element->SetState(KRsequenceStateRunning, 1);
    EXPECT_EQ(sequence->muwRunningElements, 1);
    element->SetState(KRsequenceStateDone, 1);
    element->SetState(KRsequenceStateDone, 1);
    EXPECT_EQ(actor->mCondolences.size(), 1u);
    EXPECT_EQ(sequence->muwRunningElements, 0);
    // The first element is still in the queue because the test sets its state directly without
    // taking it out, so the two entries are step 1 and step 2.
    EXPECT_EQ(Queue().size(), 2u) << "the next step registered once";
    EXPECT_EQ(sequence->muwPendingElements, 1);
}

// The second argument of SetState says how far a stop or failure reaches. With 0 only the element
// itself changes, with 1 the later steps follow while the sibling in the same step runs on, and
// with 2 the sibling is stopped as well.
TEST_F(KRSequenceElementTest, FailureAndStopSpreadToLaterStepsOrEverythingAfter) {
    struct Case {
        KRsequenceState state;
        int spread;
        KRsequenceState sibling;  // the other step-2 element
        KRsequenceState last;     // the step-3 element
    };
    const Case cases[] = {
        {KRsequenceStateStopped, 1, KRsequenceStateRunning, KRsequenceStateStopped},
        {KRsequenceStateFailed, 1, KRsequenceStateRunning, KRsequenceStateFailed},
        {KRsequenceStateStopped, 2, KRsequenceStateStopped, KRsequenceStateStopped},
        {KRsequenceStateStopped, 0, KRsequenceStateRunning, KRsequenceStateWaiting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " spread " << c.spread);
        PipelineActor* actor = Actor();
        std::unique_ptr<KRSequence> sequence(Sequence({1, 2, 2, 3}, actor));
        KRSequenceElement* stopped = sequence->mlstElements[1];
        // Written straight into the field so that finishing step 1 doesn't set off the
        // registration of step 2.
        sequence->mlstElements[0]->meState = KRsequenceStateDone;
        stopped->SetState(KRsequenceStateRunning, 0);
        sequence->mlstElements[2]->SetState(KRsequenceStateRunning, 0);
        stopped->InsertOrderAsLast(Order(3));
        stopped->SetState(c.state, c.spread);
        EXPECT_EQ(stopped->meState, c.state);
        EXPECT_TRUE(stopped->mlstOrders.IsEmpty());
        EXPECT_EQ(sequence->mlstElements[2]->meState, c.sibling);
        EXPECT_EQ(sequence->mlstElements[3]->meState, c.last);
        // Two elements were running. Ending one leaves 1, and 0 when the spread also takes the
        // sibling, so elements changed by spreading must be counted down too.
        EXPECT_EQ(sequence->muwRunningElements, c.sibling == KRsequenceStateRunning ? 1 : 0);
    }
}

// Both elements point to the same waiting one, and the stopped one goes first, so the empty queue
// shows that stopping starts nothing. The failure then queues the waiting element and passes the
// failed state on to the relay.
TEST_F(KRSequenceElementTest, AFailedElementStartsItsChainAStoppedOneDoesNotAndRelaysFollow) {
    PipelineActor* actor = Actor();
    std::unique_ptr<KRSequence> sequence(Sequence({1, 1, 1, 1}, actor));
    KRSequenceElement* failed = sequence->mlstElements[0];
    KRSequenceElement* stopped = sequence->mlstElements[1];
    KRSequenceElement* waiting = sequence->mlstElements[2];
    KRSequenceElement* relay = sequence->mlstElements[3];
    failed->mpPostponed = waiting;
    failed->mpRelay = relay;
    stopped->mpPostponed = waiting;
    stopped->SetState(KRsequenceStateStopped, 0);
    EXPECT_TRUE(Queue().empty());
    failed->SetState(KRsequenceStateFailed, 0);
    EXPECT_EQ(Queue(), (std::vector<KRSequenceElement*>{waiting}));
    EXPECT_EQ(relay->meState, KRsequenceStateFailed);
}

// Registering has three outcomes. A command may go to its subject at once, be carried out with
// neither a queue entry nor a call to a subject, as with the wait and the thunder, or be queued
// for later. Having no subject doesn't decide it: the camera move has none and is still queued.
TEST_F(KRSequenceElementTest, RegistrationCarriesInstantCommandsOutAndQueuesTheRest) {
    PipelineActor* actor = Actor();
    struct Case {
        KRcommand command;
        bool subject;
        bool queued;
        bool toSubject;
    };
    const Case cases[] = {
        {KRcommand(38), true, false, true},
        {KRcommandCustomEvent, true, false, true},
        {KRcommandWait, false, false, false},
        {KRcommandThunder, false, false, false},
        {KRcommandMove, true, true, false},
        {KRcommandCameraMove, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The manager and the actor are shared by all cases, so both records are emptied or an
        // earlier case would be counted again.
        mpManager->mlstToGo.Destroy();
        actor->mImmediate.clear();
        KRSequenceElement* element = Element(1, c.subject ? actor : nullptr, c.command);
        mpManager->LaunchSequenceElement(element);
        EXPECT_EQ(!Queue().empty(), c.queued);
        EXPECT_EQ(actor->mImmediate.size(), c.toSubject ? 1u : 0u);
    }
}

// Go can be called on an element that was stopped, failed or started since it was queued. It must
// then leave the subject alone, or an ended action would begin again.
TEST_F(KRSequenceElementTest, GoHandsOnlyWaitingAndPostponedElementsToTheSubject) {
    PipelineActor* actor = Actor();
    for (KRsequenceState state : {KRsequenceStateWaiting, KRsequenceStatePostponed, KRsequenceStateFailed,
                                  KRsequenceStateStopped, KRsequenceStateRunning}) {
        actor->mInstructed.clear();
        std::unique_ptr<KRSequenceElement> element(Element(1, actor));
        // Set directly, so that the subject is called by Go alone and not by a state change.
        element->meState = state;
        element->Go();
        const bool dispatched = state == KRsequenceStateWaiting || state == KRsequenceStatePostponed;
        EXPECT_EQ(actor->mInstructed.size(), dispatched ? 1u : 0u) << state;
    }
}

// The insert calls take ownership, and an order of no kind is deleted on the spot, so a caller
// must not use its pointer afterwards. The valid ones go from b, a to b, c, a once c is inserted
// at index 1, and kind 12 at index 3, equal to the count, goes to the end.
TEST_F(KRSequenceElementTest, OrdersOfNoKindAreDeletedInsteadOfInserted) {
    KRSequenceElement element;
    KROrder* a = Order(3);
    KROrder* b = Order(5);
    element.InsertOrderAsLast(a);
    element.InsertOrderAsFirst(b);
    element.InsertOrder(Order(KROrder::kNoOrder), 1);
    element.InsertOrderAsFirst(Order(KROrder::kNoOrder));
    element.InsertOrderAsLast(Order(KROrder::kNoOrder));
    ASSERT_EQ(element.mlstOrders.Count(), 2);
    KROrder* c = Order(9);
    element.InsertOrder(c, 1);
    element.InsertOrder(Order(12), 3);  // the count appends
    EXPECT_EQ(element.mlstOrders[0], b);
    EXPECT_EQ(element.mlstOrders[1], c);
    EXPECT_EQ(element.mlstOrders[2], a);
    EXPECT_EQ(element.mlstOrders[3]->meKind, 12u);
    EXPECT_EQ(c->mpOwner, &element);
    EXPECT_TRUE(element.ContainsAction(9));
    EXPECT_FALSE(element.ContainsAction(4));
    EXPECT_TRUE(element.CanInterruptNow());
    // Proceed leaves the order at the head and returns the one that follows, so the first call
    // gives c and not b. When nothing follows it returns null, and calling it again on the empty
    // list does the same.
    EXPECT_EQ(element.Proceed(), c);
    EXPECT_EQ(element.Proceed(), a);
    EXPECT_EQ(element.Proceed()->meKind, 12u);
    // The answer depends on the order now at the head: kind 5 allowed an interruption earlier,
    // kind 12 does not, and an empty list does again.
    EXPECT_FALSE(element.CanInterruptNow()) << "kind 12 runs to its end";
    EXPECT_EQ(element.Proceed(), nullptr);
    EXPECT_TRUE(element.CanInterruptNow());
    EXPECT_EQ(element.Proceed(), nullptr);
}

// A move waiting for its path has a request open elsewhere, and postponing it must withdraw that
// request, or a path could arrive for a move that is no longer running. Both the finder's queue
// and the engine's failed list hold a request of another actor as well, which has to survive.
TEST_F(KRSequenceElementTest, PostponingAMoveWaitingForItsPathWithdrawsTheRequest) {
    PipelineActor* actor = Actor();
    PipelineActor* other = Actor();
    KRPathFinder finder;
    // This list is static and outlives the local finder, so the test empties it again at the end.
    KRPathFinder::mListHalfDiagonals.InsertLast(QLGeoVector2D(10, 10));
    actor->mpPathFinder = &finder;
    auto request = [](PipelineActor* of) {
        auto* r = new KRpathRequest;
        r->mpActor = of;
        return r;
    };
    ASSERT_TRUE(finder.AddPathRequest(request(other)));
    ASSERT_TRUE(finder.AddPathRequest(request(actor)));
    mpEngine->mlstFailedPathRequests.InsertLast(request(actor));
    mpEngine->mlstFailedPathRequests.InsertLast(request(other));

    KRSequence* sequence = Sequence({1, 1}, actor);
    mpManager->LaunchSequence(sequence);
    KRSequenceElement* running = sequence->mlstElements[0];
    KRSequenceElement* move = sequence->mlstElements[1];
    running->SetState(KRsequenceStateRunning, 0);
    move->SetState(KRsequenceStateRunning, 0);
    // Postponing turns this back into a plain move and drops its orders, so the path is asked for
    // afresh when the move's turn comes.
    move->meCommand = KRcommandMoveAwaitPath;
    move->InsertOrderAsLast(Order(3));
    move->Postpone(running);
    EXPECT_EQ(running->mpPostponed, move);
    EXPECT_EQ(move->meState, KRsequenceStatePostponed);
    EXPECT_EQ(move->meCommand, KRcommandMove);
    EXPECT_TRUE(move->mlstOrders.IsEmpty());
    EXPECT_EQ(sequence->muwRunningElements, 1);
    ASSERT_EQ(finder.GetRequests().Count(), 1);
    EXPECT_EQ((*finder.GetRequests().begin())->mpActor, other);
    ASSERT_EQ(mpEngine->mlstFailedPathRequests.Count(), 1);
    EXPECT_EQ(mpEngine->mlstFailedPathRequests[0]->mpActor, other);

    // A postponed element whose action is complete ends instead.
    KRSequenceElement* late = Element(1, actor);
    // The chain is now running, then move. Had late been postponed in the ordinary way it would
    // have been linked behind move; since its only order is marked completed, it becomes done and
    // the chain stays as it was.
    late->AppendToSequence(sequence);
    late->SetState(KRsequenceStateRunning, 0);
    late->InsertOrderAsLast(Order(20));
    late->mlstOrders[0]->mbCompleted = 1;
    late->Postpone(running);
    EXPECT_EQ(late->meState, KRsequenceStateDone);
    EXPECT_EQ(move->mpPostponed, nullptr);
    KRPathFinder::mListHalfDiagonals.Destroy();
}

// Postponing behind a running element that already has one waiting means choosing between the two,
// and the subject decides. Whatever it answers, the element waiting behind the newcomer must stay
// reachable from the running one, or it would never be started.
TEST_F(KRSequenceElementTest, TheSubjectsDecisionPlacesANewcomerInTheChain) {
    struct Case {
        int decision;
        const char* name;
    };
    for (const Case& c : {Case{0, "refuse"}, Case{2, "interrupt"}, Case{3, "replace"}}) {
        SCOPED_TRACE(c.name);
        PipelineActor* actor = Actor();
        std::unique_ptr<KRSequence> sequence(Sequence({1, 1, 1, 1}, actor));
        KRSequenceElement* running = sequence->mlstElements[0];
        KRSequenceElement* queued = sequence->mlstElements[1];
        KRSequenceElement* newcomer = sequence->mlstElements[2];
        KRSequenceElement* behindNewcomer = sequence->mlstElements[3];
        running->mpPostponed = queued;
        newcomer->mpPostponed = behindNewcomer;
        actor->mDecision = c.decision;
        // Ties the prepared answer to the element already waiting, which is the one the newcomer
        // has to be weighed against.
        actor->mpDecisionFor = queued;
        newcomer->Postpone(running);
        switch (c.decision) {
            case 0:
                // The refused newcomer fails, yet what waited on it moves to the end of the chain:
                // running, queued, behindNewcomer.
                EXPECT_EQ(newcomer->meState, KRsequenceStateFailed);
                EXPECT_EQ(running->mpPostponed, queued);
                EXPECT_EQ(queued->mpPostponed, behindNewcomer) << "its chain waits on";
                EXPECT_EQ(newcomer->mpPostponed, nullptr);
                break;
            case 2:
                // The newcomer keeps its own follower, and the interrupted element goes behind
                // both: running, newcomer, behindNewcomer, queued.
                EXPECT_EQ(running->mpPostponed, newcomer);
                EXPECT_EQ(behindNewcomer->mpPostponed, queued) << "the interrupted one waits behind";
                EXPECT_EQ(queued->meState, KRsequenceStatePostponed);
                break;
            case 3:
                // Here the old element is stopped and leaves the chain, which becomes running,
                // newcomer, behindNewcomer.
                EXPECT_EQ(running->mpPostponed, newcomer);
                EXPECT_EQ(queued->meState, KRsequenceStateStopped);
                EXPECT_EQ(newcomer->mpPostponed, behindNewcomer);
                break;
        }
    }
}

// Stop(4) ends the elements with priorities 5 and 7 and spares the one with 2, but it still goes
// through the spared one to reach the last. A link to a stopped element is cut, so b loses c,
// while a, though stopped itself, keeps its link to b, which is still waiting.
TEST_F(KRSequenceElementTest, StopReachesTheChainByPriorityAndCutsStoppedLinks) {
    std::unique_ptr<KRSequence> sequence(Sequence({1, 1, 1}));
    KRSequenceElement* a = sequence->mlstElements[0];
    KRSequenceElement* b = sequence->mlstElements[1];
    KRSequenceElement* c = sequence->mlstElements[2];
    a->mpPostponed = b;
    b->mpPostponed = c;
    a->mePriority = 5;
    b->mePriority = 2;
    c->mePriority = 7;
    a->Stop(4);
    EXPECT_EQ(a->meState, KRsequenceStateStopped);
    EXPECT_EQ(b->meState, KRsequenceStateWaiting);
    EXPECT_EQ(c->meState, KRsequenceStateStopped);
    EXPECT_EQ(a->mpPostponed, b);
    EXPECT_EQ(b->mpPostponed, nullptr);

    // Taking a chain over appends it at the end.
    a->mpPostponed = nullptr;
    // Linked again by hand, because the stop above cut it.
    b->mpPostponed = c;
    a->TakeOverPostponedSequenceElementFrom(b);
    EXPECT_EQ(a->mpPostponed, c);
    EXPECT_EQ(b->mpPostponed, nullptr);
}

// The move already has its path, as its command and its order show. Started from an element whose
// subject is riding while its own subject is another actor, it goes back to a plain move with no
// orders before it is queued, so the old path isn't walked.
TEST_F(KRSequenceElementTest, AMovePlannedForAnotherPostureIsPlannedAgainWhenStarted) {
    PipelineActor* rider = Actor();
    PipelineActor* walker = Actor();
    std::unique_ptr<KRSequence> sequence(Sequence({1, 1}, rider));
    KRSequenceElement* ending = sequence->mlstElements[0];
    KRSequenceElement* move = sequence->mlstElements[1];
    move->mpSubject = walker;
    move->meCommand = KRcommandMovePathIn;
    move->InsertOrderAsLast(Order(3));
    ending->mpPostponed = move;
    rider->mpSprite->mulPosture = KRpostureRiding;
    ending->StartPostponedSequenceElement();
    EXPECT_EQ(move->meCommand, KRcommandMove);
    EXPECT_TRUE(move->mlstOrders.IsEmpty());
    EXPECT_EQ(Queue(), (std::vector<KRSequenceElement*>{move}));
    EXPECT_EQ(ending->mpPostponed, move) << "the link stays";
}

// A copy can be launched as an element of its own, so it gets a new identifier and starts without
// relay, orders or deletion mark. The plain values, the subject and the second reserved field come
// along.
TEST_F(KRSequenceElementTest, ShallowCopyLeavesIdentityRelayOrdersAndDeletionBehind) {
    PipelineActor* actor = Actor();
    KRSequenceElement source;
    source.AsGenericMove(4, KRcommandMove, actor, QLGeoPoint2D(1, 2), 5, actor, 30.0f, true, true);
    source.As3DEvent(QLGeoVector3D(1, 2, 3), QLGeoVector3D(4, 5, 6));
    source.muwReserved2 = 9;
    source.mePriority = 3;
    // Pointing at itself is just a simple way to get a relay that isn't null; the copy must not
    // take it over.
    source.mpRelay = &source;
    source.mbDeleted = 1;
    source.InsertOrderAsLast(Order(3));
    KRSequenceElement copy;
    source.MakeShallowCopy(&copy);
    EXPECT_EQ(copy.muwStep, 4);
    EXPECT_EQ(copy.mpSubject, actor);
    EXPECT_EQ(copy.mfDistance, 30.0f);
    EXPECT_EQ(copy.mOrigin3D.x, 1.0f);
    EXPECT_EQ(copy.mPoint3D.z, 6.0f);
    EXPECT_EQ(copy.muwReserved2, 9);
    EXPECT_EQ(copy.mePriority, 3);
    EXPECT_NE(copy.mulID, source.mulID);
    EXPECT_EQ(copy.mpRelay, nullptr);
    EXPECT_TRUE(copy.mlstOrders.IsEmpty());
    EXPECT_EQ(copy.mbDeleted, 0);
}

// An element's record by hand, without orders.
Bytes ElementRecord(const KRSequenceElement& e, const std::vector<int32_t>* links) {
    // Written out independently of Serialize, so a field that is moved or resized there shows up
    // as a difference. The fixed part is 107 bytes; the links, when asked for, go before the
    // subject's posture and action state, and the 0x7777 marker closes the record.
    LittleEndianWriter w;
    w.U32(e.meSecondAnimation).U32(e.meAnimation).U8(e.mbReserved).U8(e.mbOptionB).U8(e.mbOptionA);
    w.U32(e.meCommand).F32(e.mfDistance).U32(e.meState).U16(e.muwReserved1).U16(e.muwReserved2).U32(e.mulValue);
    w.U16(e.muwStep).U16(e.muwParameter1).U16(e.muwParameter2).U16(e.muwParameter3).U16(e.muwParameter4);
    w.I32(e.mePriority).U32(e.mulID);
    w.F32(e.mPoint3D.x).F32(e.mPoint3D.y).F32(e.mPoint3D.z).F32(e.mOrigin3D.x).F32(e.mOrigin3D.y).F32(e.mOrigin3D.z);
    w.F32(e.mPoint.x).F32(e.mPoint.y);
    w.U32(e.mpSubject->mulCreationID).U32(0xFFFFFFFF).U16(0xFFFF).U16(0xFFFF).U32(0);
    if (links != nullptr)
        for (int32_t id : *links) w.I32(id);
    w.U32(e.meSubjectPosture).U32(e.meSubjectActionState).U16(0x7777);
    return w.bytes();
}

// Neighbouring fields are given different values, such as 1, 2, 3, 4 for the four parameters, so
// that two fields written in the wrong order can't cancel out in the comparison.
TEST_F(KRSequenceElementTest, RecordWithAndWithoutLinks) {
    PipelineActor* actor = Actor();
    KRSequence* sequence = Sequence({1, 2}, actor);
    mpManager->LaunchSequence(sequence);
    KRSequenceElement* element = sequence->mlstElements[0];
    element->AsPhysicsOperation(1, KRcommand(60), actor, QLGeoPoint2D(7, 8), nullptr, 1, 2, 3, 4);
    element->As3DEvent(QLGeoVector3D(1, 2, 3), QLGeoVector3D(4, 5, 6));
    element->meSecondAnimation = 4;
    element->mbReserved = 1;
    element->muwReserved1 = 11;
    element->mulValue = 40;
    element->mfDistance = 2.5f;
    element->mePriority = 6;
    element->meSubjectPosture = 2;
    element->meSubjectActionState = 5;
    element->mpPostponed = sequence->mlstElements[1];

    const Bytes plain = Written([&](QLFile& f) { return element->Serialize(f, false); });
    EXPECT_EQ(plain.size(), 107u);
    EXPECT_EQ(plain, ElementRecord(*element, nullptr));
    // Links are saved as identifiers, not pointers, with -1 where there is none. Four of them at 4
    // bytes each take the record from 107 to 123.
    const std::vector<int32_t> links = {static_cast<int32_t>(sequence->mlstElements[1]->mulID),
                                        static_cast<int32_t>(sequence->mlstElements[1]->mulID), -1,
                                        static_cast<int32_t>(sequence->mulID)};
    const Bytes linked = Written([&](QLFile& f) { return element->Serialize(f, true); });
    EXPECT_EQ(linked.size(), 123u);
    EXPECT_EQ(linked, ElementRecord(*element, &links));
    // Versions 256 to 272 carry no subject posture.
    EXPECT_EQ(Written([&](QLFile& f) { return element->Serialize(f, false); }, 272).size(), 99u);
    // Posture and action state together take 8 bytes, hence 99 at version 272. Version 255 has
    // them again, so a plain "older than" comparison would read those records wrongly.
    EXPECT_EQ(Written([&](QLFile& f) { return element->Serialize(f, false); }, 255).size(), 107u);

    element->InsertOrderAsLast(Order(3));
    element->InsertOrderAsLast(Order(5));
    const Bytes withOrders = Written([&](QLFile& f) { return element->Serialize(f, false); });
    // Each order adds its own 52-byte record and nothing else, so two of them make 211 bytes.
    EXPECT_EQ(withOrders.size(), 107u + 2 * 52);
    KRSequenceElement loaded;
    uint32_t consumed = 0;
    ASSERT_TRUE(ReadBack(withOrders, [&](QLFile& f) { return loaded.Serialize(f, false); }, kVersion, &consumed));
    EXPECT_EQ(consumed, withOrders.size());
    // Writing the loaded element again and comparing the bytes covers every saved field at once,
    // without a check for each.
    EXPECT_EQ(Written([&](QLFile& f) { return loaded.Serialize(f, false); }), withOrders);
    ASSERT_EQ(loaded.mlstOrders.Count(), 2);
    EXPECT_EQ(loaded.mlstOrders[1]->mpOwner, &loaded);
    EXPECT_EQ(loaded.mlstOrders[1]->meKind, 5u);
    // Called while the loaded element and its orders are still in scope.
    mpManager->SetAllPreSerializedPointers();
}

// Not everything starts at zero: mulValue begins with all bits set and the priority as undecided,
// so code that tests either for 0 would take a fresh element for one already filled in.
TEST_F(KRSequenceElementTest, FreshElementsStartZeroedAndWaiting) {
    KRSequenceElement a;
    KRSequenceElement b;
    EXPECT_EQ(b.mulID, a.mulID + 1);
    EXPECT_EQ(a.meState, KRsequenceStateWaiting);
    EXPECT_EQ(a.mePriority, KRSequenceElement::kUndecided);
    EXPECT_EQ(a.mulValue, 0xFFFFFFFFu);
    // The two fields are joined by OR, which gives 0 only if both are 0.
    EXPECT_EQ(a.muwReserved1 | a.muwReserved2, 0);
    EXPECT_EQ(a.mPoint3D.x + a.mPoint3D.y + a.mPoint3D.z + a.mOrigin3D.x + a.mOrigin3D.y + a.mOrigin3D.z, 0.0f);
}

}  // namespace
