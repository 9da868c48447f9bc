// Command sequences: steps, the end test, the split of a running element
// and the record.
#include <memory>

#include "LogCapture.h"
#include "PipelineTestSupport.h"

namespace {

using KRSequenceTest = PipelineTest;

// LaunchSequence queues a run of neighbouring elements with equal steps, and SetState to an ended
// state counts muwPendingElements down. The next run is queued once the whole current one has
// ended: for 1, 1, 2 two elements go at launch and the third only after both are done.
TEST_F(KRSequenceTest, ElementsOfOneRunOfStepsLaunchTogether) {
    // Steps 1, 1, 2: the third waits for both step-1 elements.
    KRSequence* sequence = Sequence({1, 1, 2});
    mpManager->LaunchSequence(sequence);
    KRSequenceElement* a = sequence->mlstElements[0];
    KRSequenceElement* b = sequence->mlstElements[1];
    KRSequenceElement* c = sequence->mlstElements[2];
    EXPECT_EQ(Queue(), (std::vector<KRSequenceElement*>{a, b}));
    EXPECT_EQ(sequence->muwPendingElements, 2);
    a->SetState(KRsequenceStateDone, 1);
    // Nothing takes ended elements off the queue in this test, so a size still at 2 means that c
    // has not been added.
    EXPECT_EQ(Queue().size(), 2u);
    b->SetState(KRsequenceStateDone, 1);
    EXPECT_EQ(Queue().back(), c);
    EXPECT_EQ(sequence->muwCurrentStep, 2);

    // Steps 1, 2, 1: three steps, the last not launched with the first.
    mpManager->mlstToGo.Destroy();
    KRSequence* other = Sequence({1, 2, 1});
    mpManager->LaunchSequence(other);
    EXPECT_EQ(Queue(), (std::vector<KRSequenceElement*>{other->mlstElements[0]}));
    other->mlstElements[0]->SetState(KRsequenceStateDone, 1);
    EXPECT_EQ(Queue().back(), other->mlstElements[1]);
    // Runs are made by position and not by step value: the third element also has step 1, yet it
    // stays back until the middle one ends.
    EXPECT_EQ(Queue().size(), 2u);
    other->mlstElements[1]->SetState(KRsequenceStateDone, 1);
    EXPECT_EQ(Queue().back(), other->mlstElements[2]);
    // muwNextElement is the index behind the last element launched, so with all three out it
    // equals the element count.
    EXPECT_EQ(other->muwNextElement, 3);
}

TEST_F(KRSequenceTest, EmptySequenceLaunchesNothingAndIsOver) {
    KRSequence sequence;
    // Launch answers false with nothing to queue but still sets mbLaunched, and the sequence then
    // counts as over.
    EXPECT_FALSE(sequence.Launch());
    EXPECT_EQ(sequence.mbLaunched, 1);
    EXPECT_TRUE(sequence.IsToBeDeleted());
    EXPECT_TRUE(Queue().empty());
}

// IsToBeDeleted is held back in two ways: by an element of the last step that has not ended, and
// by the running count whatever the step. The fourth case shows the second way, with both step-2
// elements stopped and step 1 still running.
TEST_F(KRSequenceTest, SequenceStaysWhileItsLastStepOrAnyElementRuns) {
    struct Case {
        const char* name;
        std::vector<KRsequenceState> states;  // of steps 1, 2, 2
        bool over;
    };
    const Case cases[] = {
        {"all ended", {KRsequenceStateDone, KRsequenceStateFailed, KRsequenceStateStopped}, true},
        {"last step waits", {KRsequenceStateDone, KRsequenceStateDone, KRsequenceStateWaiting}, false},
        {"last step postponed", {KRsequenceStateDone, KRsequenceStatePostponed, KRsequenceStateDone}, false},
        {"first step runs", {KRsequenceStateRunning, KRsequenceStateStopped, KRsequenceStateStopped}, false},
    };
    for (const Case& c : cases) {
        // This sequence is not launched, so the test frees it itself.
        std::unique_ptr<KRSequence> sequence(Sequence({1, 2, 2}));
        for (int i = 0; i < 3; ++i) {
            // Through the running state, so the running count is kept.
            if (c.states[i] == KRsequenceStateRunning) sequence->mlstElements[i]->SetState(KRsequenceStateRunning, 0);
            // The state is written straight into the field, because ending an element through
            // SetState would also move the sequence's counters.
            sequence->mlstElements[i]->meState = c.states[i];
        }
        EXPECT_EQ(sequence->IsToBeDeleted(), c.over) << c.name;
    }
}

// HasOwner looks at the subjects and HasAntagonist at the targets, and both pass over elements
// that have ended.
TEST_F(KRSequenceTest, OwnerAndAntagonistAreThoseOfElementsUnderWay) {
    PipelineActor* subject = Actor();
    PipelineActor* target = Actor();
    std::unique_ptr<KRSequence> sequence(Sequence({1, 2}, subject));
    sequence->mlstElements[1]->mpTarget = target;
    for (KRSequenceElement* e : sequence->mlstElements) e->meState = KRsequenceStateDone;
    EXPECT_FALSE(sequence->HasOwner(subject));
    EXPECT_FALSE(sequence->HasAntagonist(target));
    // The second element alone holds the target, so waking just this one turns both answers to
    // true.
    sequence->mlstElements[1]->meState = KRsequenceStateWaiting;
    EXPECT_TRUE(sequence->HasOwner(subject));
    EXPECT_TRUE(sequence->HasAntagonist(target));
    EXPECT_FALSE(sequence->HasAntagonist(subject));
}

// SplitAndInsert cuts a running element short and keeps a copy to start again later. The chain
// running, waiting becomes running, waiting, newcomer, copy, so the newcomer goes behind those
// already queued and the copy comes last.
TEST_F(KRSequenceTest, SplitCopyRestartsAfterTheNewcomerAndIsOwnedByTheSequence) {
    PipelineActor* actor = Actor();
    KRSequence* sequence = Sequence({1}, actor);
    mpManager->LaunchSequence(sequence);
    KRSequenceElement* running = sequence->mlstElements[0];
    running->SetState(KRsequenceStateRunning, 0);
    running->InsertOrderAsLast(Order(46));
    KRSequenceElement* waiting = Element(1, actor);  // already queued behind it
    // A second sequence takes the waiting element and the newcomer, so the counters checked below
    // concern just the cut element and its copy.
    std::unique_ptr<KRSequence> others(new KRSequence);
    waiting->AppendToSequence(others.get());
    running->mpPostponed = waiting;
    KRSequenceElement* newcomer = Element(1, actor);
    newcomer->AppendToSequence(others.get());

    sequence->SplitAndInsert(running, newcomer);
    ASSERT_EQ(sequence->mlstCopies.Count(), 1);
    KRSequenceElement* copy = sequence->mlstCopies[0];
    EXPECT_TRUE(running->mlstOrders.IsEmpty());
    EXPECT_EQ(waiting->mpPostponed, newcomer);
    EXPECT_EQ(newcomer->mpPostponed, copy);
    EXPECT_EQ(copy->mpPostponed, nullptr) << "the copy takes no chain";
    EXPECT_EQ(copy->meState, KRsequenceStatePostponed);
    EXPECT_EQ(copy->meCommand, running->meCommand);
    EXPECT_NE(copy->mulID, running->mulID);
    EXPECT_EQ(sequence->muwRunningElements, 1) << "only the cut element runs";
    // Launching made one element pending and the copy adds another, so the sequence cannot end
    // before both have.
    EXPECT_EQ(sequence->muwPendingElements, 2);

    // The cut element ends; the sequence waits for its copy.
    running->SetState(KRsequenceStateDone, 1);
    EXPECT_EQ(sequence->muwRunningElements, 0);
    EXPECT_FALSE(sequence->IsToBeDeleted());
    copy->SetState(KRsequenceStateRunning, 0);
    copy->SetState(KRsequenceStateDone, 1);
    EXPECT_EQ(sequence->muwPendingElements, 0);
    EXPECT_TRUE(sequence->IsToBeDeleted());
    // Being over does not free anything yet: the copy stays known to the manager until the
    // clean-up. After that call sequence, running and copy must not be dereferenced.
    EXPECT_TRUE(mpManager->Exists(copy));
    mpManager->FridayEveningCleanUp();  // frees the copy with the sequence
    EXPECT_FALSE(mpManager->Exists(sequence));
}

TEST_F(KRSequenceTest, SplittingAnElementNotLaunchedDoesNothing) {
    std::unique_ptr<KRSequence> sequence(Sequence({1, 2}));
    std::unique_ptr<KRSequenceElement> newcomer(Element(1));
    // The sequence was never launched, so there is nothing to cut: no copy is made and the pending
    // count stays at 0.
    sequence->SplitAndInsert(sequence->mlstElements[1], newcomer.get());
    EXPECT_TRUE(sequence->mlstCopies.IsEmpty());
    EXPECT_EQ(sequence->muwPendingElements, 0);
}

// A sequence record of two elements without links, by hand.
Bytes SequenceRecord(const KRSequence& s, const std::vector<Bytes>& elements, bool runningCount) {
    LittleEndianWriter w;
    // Up to here the record holds 1 + 3 * 2 + 4 = 11 bytes. The element count makes it 15, and the
    // running count and the end mark bring it to 19, or 17 without the running count.
    w.U8(s.mbLaunched).U16(s.muwCurrentStep).U16(s.muwPendingElements).U16(s.muwNextElement).U32(s.mulID);
    w.U32(static_cast<uint32_t>(elements.size()));
    for (const Bytes& e : elements) w.Raw(e);
    if (runningCount) w.U16(s.muwRunningElements);
    w.U16(0x7777);
    return w.bytes();
}

TEST_F(KRSequenceTest, RecordChainsItsElementsAndRebuildsTheRunningCountOfOldSaves) {
    KRSequence* sequence = Sequence({1, 2});
    mpManager->LaunchSequence(sequence);
    sequence->mlstElements[0]->SetState(KRsequenceStateRunning, 0);
    // The current record: 19 bytes and elements of 107; an old one has no
    // running count and elements without the subject's posture.
    for (int32_t version : {295, 268}) {
        SCOPED_TRACE(version);
        // The elements' bytes come from their own Serialize, so the comparison below tests the
        // sequence's fields and their order and not the layout of an element.
        std::vector<Bytes> elements;
        for (KRSequenceElement* e : sequence->mlstElements)
            elements.push_back(Written([&](QLFile& f) { return e->Serialize(f, false); }, version));
        const Bytes bytes = Written([&](QLFile& f) { return sequence->Serialize(f, false); }, version);
        EXPECT_EQ(bytes, SequenceRecord(*sequence, elements, version >= 269));
        EXPECT_EQ(bytes.size(), version >= 269 ? 19u + 2 * 107 : 17u + 2 * 99);
        KRSequence loaded;
        uint32_t consumed = 0;
        ASSERT_TRUE(ReadBack(bytes, [&](QLFile& f) { return loaded.Serialize(f, false); }, version, &consumed));
        EXPECT_EQ(consumed, bytes.size());
        EXPECT_EQ(loaded.mulID, sequence->mulID);
        // The older record carries no running count, so loading has to find the 1 from the states
        // of the elements.
        EXPECT_EQ(loaded.muwRunningElements, 1);
        ASSERT_EQ(loaded.mlstElements.Count(), 2);
        EXPECT_EQ(loaded.mlstElements[0]->mpNext, loaded.mlstElements[1]);
        EXPECT_EQ(loaded.mlstElements[1]->mpSequence, &loaded);
        // A count of 1 in both rounds requires SetAllPreSerializedPointers to empty the list.
        // Loaded is a local of the round and must be off that list before it goes.
        EXPECT_EQ(mpManager->mlstLoadedSequences.Count(), 1);
        mpManager->SetAllPreSerializedPointers();
    }
}

TEST_F(KRSequenceTest, DamagedRecordsAreRefused) {
    std::unique_ptr<KRSequence> sequence(Sequence({1, 2}));
    const Bytes bytes = Written([&](QLFile& f) { return sequence->Serialize(f, false); });
    LogCapture log;
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
        const char* report;
    };
    // Byte 5 is the low byte of muwNextElement, byte 11 that of the element count, which becomes
    // 64, and the last byte belongs to the end mark.
    const Case cases[] = {
        {"shifted end", bytes.size() - 1, 0x70, "File has shifted"},
        {"more launched than held", 5, 3, "has launched 3 of its 2 elements"},
        {"element count past the bytes", 11, 0x40, "items of"},
    };
    for (const Case& c : cases) {
        Bytes damaged = bytes;
        damaged[c.at] = c.value;
        KRSequence loaded;
        EXPECT_FALSE(ReadBack(damaged, [&](QLFile& f) { return loaded.Serialize(f, false); })) << c.name;
        // One log serves all the cases, so a count of 1 relies on each case having a report text
        // of its own.
        EXPECT_EQ(log.Count(c.report), 1u) << c.name;
    }
}

}  // namespace
