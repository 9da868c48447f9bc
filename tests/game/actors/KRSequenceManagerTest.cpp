// The sequence manager: launching, the go-queue's drain, the clean-up,
// the queries, and the pipeline's saved section with its load fix-up.
#include <memory>

#include "LogCapture.h"
#include "PipelineTestSupport.h"
#include "game/spatial/KRpathRequest.h"

namespace {

using KRSequenceManagerTest = PipelineTest;

// The quick actor ends its element on being instructed, which launches step 2 while the drain
// still runs. That element waits for the next tick; otherwise a chain of elements that end at once
// would run through in a single tick.
TEST_F(KRSequenceManagerTest, AStepLaunchedDuringTheDrainIsDispatchedAtTheNextTick) {
    PipelineActor* quick = Actor();
    PipelineActor* slow = Actor();
    quick->mbEndAtOnce = true;
    auto* sequence = new KRSequence;
    Element(1, quick)->AppendToSequence(sequence);
    Element(2, slow)->AppendToSequence(sequence);
    mpManager->LaunchSequence(sequence);
    mpManager->Hourglass();
    EXPECT_EQ(quick->mInstructed.size(), 1u);
    EXPECT_TRUE(slow->mInstructed.empty());
    EXPECT_EQ(Queue(), (std::vector<KRSequenceElement*>{sequence->mlstElements[1]}));
    mpManager->Hourglass();
    EXPECT_EQ(slow->mInstructed.size(), 1u);
    EXPECT_TRUE(Queue().empty());
}

TEST_F(KRSequenceManagerTest, FinishedSequencesLeaveAtTheCleanUpWithEveryReferenceToThem) {
    PipelineActor* actor = Actor();
    KRSequence* finished = Sequence({1}, actor);
    mpManager->LaunchSequence(finished);
    KRSequence* stays = Sequence({1}, actor);
    mpManager->LaunchSequence(stays);
    KRSequenceElement* gone = finished->mlstElements[0];
    KRSequenceElement* kept = stays->mlstElements[0];
    // Failed while queued, and timed by the engine: still referenced.
    gone->SetState(KRsequenceStateFailed, 1);
    // The failed element is now named by the engine's lists, by both links of a surviving element
    // and, further down, by the go-queue. Each must let go of it at the clean-up, or it would
    // point at a deleted element.
    mpEngine->mlstTimedElements.InsertLast(gone);
    mpEngine->mlstTimedElements.InsertLast(kept);
    auto* request = new KRpathRequest;
    request->mpSequenceElement = gone;
    mpEngine->mlstFailedPathRequests.InsertLast(request);
    kept->mpPostponed = gone;
    kept->mpRelay = gone;

    mpManager->Hourglass();  // the tick dispatches but deletes nothing
    EXPECT_TRUE(mpManager->Exists(finished));
    // The tick has drained the go-queue, so both are put back by hand to show that the clean-up
    // removes one and keeps the other.
    mpManager->mlstToGo.InsertLast(gone);
    mpManager->mlstToGo.InsertLast(kept);
    mpManager->FridayEveningCleanUp();
    // `finished` is a mere address by now: Exists may compare it but must not read through it.
    EXPECT_FALSE(mpManager->Exists(finished));
    EXPECT_TRUE(mpManager->Exists(stays));
    EXPECT_EQ(Queue(), (std::vector<KRSequenceElement*>{kept}));
    ASSERT_EQ(mpEngine->mlstTimedElements.Count(), 1);
    EXPECT_EQ(mpEngine->mlstTimedElements[0], kept);
    EXPECT_TRUE(mpEngine->mlstFailedPathRequests.IsEmpty());
    EXPECT_EQ(kept->mpPostponed, nullptr);
    EXPECT_EQ(kept->mpRelay, nullptr);
}

TEST_F(KRSequenceManagerTest, CancellingMovesFailsOnlyTheActorsNotYetLaunchedMoves) {
    PipelineActor* actor = Actor();
    PipelineActor* other = Actor();
    std::unique_ptr<KRSequence> sequence(new KRSequence);
    struct Case {
        KRcommand command;
        PipelineActor* subject;
        bool cancelled;
    };
    // Command and subject must both match: a plain Move of the same actor stays, and so does the
    // other actor's door passage.
    const Case cases[] = {
        {KRcommandCheckpoint, actor, true}, {KRcommandPassDoor, actor, true}, {KRcommandMove, actor, false},
        {KRcommandMoveTo, actor, true},    {KRcommandIdle, actor, true},     {KRcommandPassDoor, other, false},
    };
    std::vector<KRSequenceElement*> elements;
    for (const Case& c : cases) {
        KRSequenceElement* element = Element(1, c.subject, c.command);
        element->AppendToSequence(sequence.get());
        // Queued without a launch, so the sequence still belongs to the unique_ptr.
        mpManager->mlstToGo.InsertLast(element);
        elements.push_back(element);
    }
    mpManager->CancelNotYetLaunchedMoveCommands(actor);
    std::vector<KRSequenceElement*> left;
    // A cancelled element fails and also leaves the queue; the others, cases 2 and 5, keep waiting
    // in their old order.
    for (size_t i = 0; i < elements.size(); ++i) {
        EXPECT_EQ(elements[i]->meState, cases[i].cancelled ? KRsequenceStateFailed : KRsequenceStateWaiting) << i;
        if (!cases[i].cancelled) left.push_back(elements[i]);
    }
    EXPECT_EQ(Queue(), left);
}

TEST_F(KRSequenceManagerTest, TerminateStopsAHeldSequenceAndQueriesFindWhatIsHeld) {
    KRSequence* sequence = Sequence({1, 2});
    mpManager->LaunchSequence(sequence);
    sequence->mlstElements[0]->InsertOrderAsLast(Order(3));
    KROrder* order = sequence->mlstElements[0]->mlstOrders[0];
    EXPECT_TRUE(mpManager->Exists(sequence));
    EXPECT_TRUE(mpManager->Exists(sequence->mulID));
    EXPECT_EQ(mpManager->GetSequenceByID(sequence->mulID), sequence);
    EXPECT_TRUE(mpManager->Exists(sequence->mlstElements[1]));
    EXPECT_TRUE(mpManager->Exists(order));

    std::unique_ptr<KRSequence> loose(Sequence({1}));
    EXPECT_FALSE(mpManager->TerminateSequence(loose.get()));
    EXPECT_FALSE(mpManager->Exists(loose->mlstElements[0]));
    EXPECT_EQ(loose->mlstElements[0]->meState, KRsequenceStateWaiting);
    auto* empty = new KRSequence;
    mpManager->LaunchSequence(empty);
    // Held, but with no element to stop, so the answer is false. The clean-up below treats an
    // empty sequence as finished.
    EXPECT_FALSE(mpManager->TerminateSequence(empty));

    // Step 2 is stopped as well, though it was never reached. The sequence stays with the manager
    // until the clean-up, so its elements can still be read here.
    EXPECT_TRUE(mpManager->TerminateSequence(sequence));
    EXPECT_EQ(sequence->mlstElements[0]->meState, KRsequenceStateStopped);
    EXPECT_EQ(sequence->mlstElements[1]->meState, KRsequenceStateStopped);
    EXPECT_FALSE(mpManager->Exists(order)) << "a stopped element drops its orders";
    mpManager->FridayEveningCleanUp();
    EXPECT_FALSE(mpManager->Exists(sequence));
    EXPECT_FALSE(mpManager->Exists(empty));
}

TEST_F(KRSequenceManagerTest, AFinishedManagerIsNoLongerTheRunningOne) {
    EXPECT_EQ(KRSequenceManager::mpInstance, mpManager);
    delete mpManager;
    // Cleared so that the fixture does not reach the deleted manager.
    mpManager = nullptr;
    EXPECT_EQ(KRSequenceManager::mpInstance, nullptr);
    EXPECT_EQ(KRSequenceManagerInterface::mpSequenceManagerInterface, nullptr);
}

// A small pipeline: sequence A (steps 1, 1, 2, orders on its first
// element, the first postponed behind B's element and the second relayed
// to it), sequence B of one element, both launched; and the references
// others hold: deferred ones to an order, an element and a sequence read
// before the manager's record, an immediate one after it.
class KRSequenceManagerRecordTest : public PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        mpActor = Actor();
        a = Sequence({1, 1, 2}, mpActor);
        b = Sequence({1}, mpActor);
        mpManager->LaunchSequence(a);
        mpManager->LaunchSequence(b);
        a->mlstElements[0]->InsertOrderAsLast(Order(3));
        a->mlstElements[0]->InsertOrderAsLast(Order(5));
        // One of a's three elements now runs and two are pending, the counts expected after a
        // load.
        a->mlstElements[0]->SetState(KRsequenceStateRunning, 0);
        // The links cross both ways. As a is loaded before b, its relay names an element not yet
        // made, so such links have to wait until all sequences are read.
        b->mlstElements[0]->mpPostponed = a->mlstElements[1];
        a->mlstElements[1]->mpRelay = b->mlstElements[0];
        order = a->mlstElements[0]->mlstOrders[1];
        element = a->mlstElements[2];
        sequence = b;
        immediate = a->mlstElements[1];
    }

    // The saved game's order: holders' deferred references, the manager,
    // an immediate reference; then, on reading, the fix-up.
    bool Section(QLFile& file) {
        // The order of the chain is the byte layout: three references of 4 bytes, the manager's
        // record, the immediate reference. On reading, the first three name objects not loaded
        // yet, so their slots are filled by the closing fix-up and must stay in place until then.
        return mpManager->PreSerializePointer(file, &order) && mpManager->PreSerializePointer(file, &element, true) &&
               mpManager->PreSerializePointer(file, &sequence) && mpManager->Serialize(file) &&
               mpManager->SerializeSequenceElementPointer(file, &immediate) &&
               (!file.mbRead || mpManager->SetAllPreSerializedPointers());
    }
    Bytes Write() {
        return Written([this](QLFile& f) { return Section(f); });
    }
    bool Read(const Bytes& bytes) {
        // The old manager goes first and its sequences with it: after Read, use
        // mpManager->mlstSequences, not a or b. Section fills the four reference slots anew.
        delete mpManager;
        mpManager = new KRSequenceManager;
        return ReadBack(bytes, [this](QLFile& f) { return Section(f); });
    }

    PipelineActor* mpActor = nullptr;
    KRSequence* a = nullptr;
    KRSequence* b = nullptr;
    KROrder* order = nullptr;
    KRSequenceElement* element = nullptr;
    KRSequence* sequence = nullptr;
    KRSequenceElement* immediate = nullptr;
};

TEST_F(KRSequenceManagerRecordTest, ARoundTripRestoresThePipelineWithItsLinks) {
    const uint32_t orderID = order->mulID, elementID = element->mulID, sequenceID = sequence->mulID;
    const uint32_t counters[3] = {KROrder::mulNextID, KRSequence::mulNextID, KRSequenceElement::mulNextID};
    const Bytes bytes = Write();
    LogCapture log;
    ASSERT_TRUE(Read(bytes));
    EXPECT_EQ(log.Size(), 0u);
    ASSERT_EQ(mpManager->mlstSequences.Count(), 2);
    KRSequence* la = mpManager->mlstSequences[0];
    KRSequence* lb = mpManager->mlstSequences[1];
    ASSERT_EQ(la->mlstElements.Count(), 3);
    EXPECT_EQ(la->muwRunningElements, 1);
    EXPECT_EQ(la->muwPendingElements, 2);
    EXPECT_EQ(la->mlstElements[0]->mpNext, la->mlstElements[1]);
    EXPECT_EQ(la->mlstElements[2]->mpSequence, la);
    EXPECT_EQ(lb->mlstElements[0]->mpPostponed, la->mlstElements[1]);
    EXPECT_EQ(la->mlstElements[1]->mpRelay, lb->mlstElements[0]);
    EXPECT_EQ(la->mlstElements[0]->mlstOrders.Count(), 2);
    EXPECT_EQ(la->mlstElements[0]->mpSubject, mpActor);
    // Launching queued the elements of step 1, two from a and one from b; a's third has step 2.
    // The saved entries must lead to the newly made elements, in the same order.
    EXPECT_EQ(Queue(), (std::vector<KRSequenceElement*>{la->mlstElements[0], la->mlstElements[1], lb->mlstElements[0]}));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->mulID, orderID);
    EXPECT_EQ(order->mpOwner, la->mlstElements[0]);
    EXPECT_EQ(element->mulID, elementID);
    EXPECT_EQ(sequence->mulID, sequenceID);
    EXPECT_EQ(immediate, la->mlstElements[1]);
    EXPECT_TRUE(mpManager->mlstLoadedElements.IsEmpty());
    // Writing again also covers saved fields not checked one by one above.
    EXPECT_EQ(Write(), bytes);

    // The saved counters hold after the load, whatever it constructed.
    EXPECT_EQ(KROrder::mulNextID, counters[0]);
    EXPECT_EQ(KRSequence::mulNextID, counters[1]);
    EXPECT_EQ(KRSequenceElement::mulNextID, counters[2]);
}

TEST_F(KRSequenceManagerRecordTest, IdentifiersAfterALoadLieAboveTheLoadedOnesEvenWithDamagedCounters) {
    // The references fill bytes 0 to 11 and the three 4-byte counters bytes 12 to 23, which are
    // zeroed here.
    Bytes bytes = Write();
    // The counters follow the three deferred references.
    for (size_t at = 12; at < 24; ++at) bytes[at] = 0;
    ASSERT_TRUE(Read(bytes));
    uint32_t highest[3] = {0, 0, 0};
    for (KRSequence* s : mpManager->mlstSequences) {
        highest[1] = std::max(highest[1], s->mulID);
        for (KRSequenceElement* e : s->mlstElements) {
            highest[2] = std::max(highest[2], e->mulID);
            for (KROrder* o : e->mlstOrders) highest[0] = std::max(highest[0], o->mulID);
        }
    }
    // Each temporary takes the next identifier of its type. Saved references are resolved by
    // identifier, so a number used twice could lead to the wrong object.
    EXPECT_GT(KROrder().mulID, highest[0]);
    EXPECT_GT(KRSequence().mulID, highest[1]);
    EXPECT_GT(KRSequenceElement().mulID, highest[2]);
}

TEST_F(KRSequenceManagerRecordTest, WrongLinksAreRepairedWithOneReportEach) {
    a->mlstElements[0]->mpNext = a->mlstElements[2];
    a->mlstElements[2]->mpNext = a->mlstElements[0];  // the last links back: a circle
    b->mlstElements[0]->mpPostponed = b->mlstElements[0];
    const Bytes bytes = Write();
    LogCapture log;
    ASSERT_TRUE(Read(bytes));
    EXPECT_EQ(log.Count("Sequence element linkage incorrect"), 2u);
    EXPECT_EQ(log.Count("links back into its own chain"), 1u);
    KRSequence* la = mpManager->mlstSequences[0];
    // The right mpNext follows from the list order, so it is restored. Nothing tells the right
    // target of an element postponed behind itself, so that link is dropped.
    EXPECT_EQ(la->mlstElements[0]->mpNext, la->mlstElements[1]);
    EXPECT_EQ(la->mlstElements[2]->mpNext, nullptr);
    EXPECT_EQ(mpManager->mlstSequences[1]->mlstElements[0]->mpPostponed, nullptr);
}

TEST_F(KRSequenceManagerRecordTest, ReferencesNothingCarriesStayNoneAndAreNeverQueued) {
    // Never launched, so the manager does not save it. A postponed link, the `order` slot and the
    // go-queue still name its contents, and are written as identifiers that no loaded object has.
    std::unique_ptr<KRSequence> loose(Sequence({1}));
    loose->mlstElements[0]->InsertOrderAsLast(Order(3));
    a->mlstElements[0]->mpPostponed = loose->mlstElements[0];
    order = loose->mlstElements[0]->mlstOrders[0];
    mpManager->mlstToGo.InsertLast(loose->mlstElements[0]);
    const uint32_t looseID = loose->mlstElements[0]->mulID;
    const Bytes bytes = Write();
    LogCapture log;
    ASSERT_TRUE(Read(bytes));
    EXPECT_EQ(order, nullptr);
    EXPECT_EQ(log.Count("Unable to set pre-serialized order pointer"), 1u);
    EXPECT_EQ(mpManager->mlstSequences[0]->mlstElements[0]->mpPostponed, nullptr);
    EXPECT_EQ(log.Count("Unable to set pre-serialized sequence element pointer (" + std::to_string(looseID)), 1u);
    EXPECT_EQ(log.Count("go-queue entry " + std::to_string(looseID)), 1u);
    // Four entries were written, three from the launches and the loose one, which is dropped.
    EXPECT_EQ(Queue().size(), 3u);

    // An immediate reference to no held element reads as none and fails.
    KRSequenceElement* slot = mpManager->mlstSequences[0]->mlstElements[0];
    const Bytes stray = LittleEndianWriter().I32(static_cast<int32_t>(looseID)).bytes();
    EXPECT_FALSE(ReadBack(stray, [&](QLFile& f) { return mpManager->SerializeSequenceElementPointer(f, &slot); }));
    EXPECT_EQ(slot, nullptr);
}

TEST_F(KRSequenceManagerRecordTest, CutOrDamagedSectionsReadSafely) {
    const Bytes bytes = Write();
    LogCapture log;
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(Read(Bytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size)))) << size;
    // Every byte damaged in turn: whatever loads writes again and drains.
    for (size_t at = 0; at < bytes.size(); ++at) {
        Bytes damaged = bytes;
        // The nonzero mask changes the byte for certain. Some changes still load, so Read may go
        // either way, but an accepted pipeline must survive writing, a tick and the clean-up.
        damaged[at] ^= 0xA5;
        if (!Read(damaged)) continue;
        Write();
        mpManager->Hourglass();
        mpManager->FridayEveningCleanUp();
    }
    // A count far past the bytes is refused before anything is made.
    Bytes counted = bytes;
    // Bytes 24 to 27 hold the number of sequences, low byte first: 02 00 00 00 becomes FF 00 00
    // 7F, or 2130706687. That is still positive as a signed number, so a check for negative counts
    // alone would let it through.
    counted[24] = 0xFF;
    counted[27] = 0x7F;
    // Drops the reports of the loops above, so the count below belongs to this read.
    log.Clear();
    EXPECT_FALSE(Read(counted));
    EXPECT_EQ(log.Count("sequences:", "exceed"), 1u);
}

}  // namespace
