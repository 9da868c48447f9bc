/*
 * Runs a sequence's elements step by step and saves and restores them. Launch and Ready both lead
 * to NextSequenceElementsGo, which registers the elements of one step with the manager. Each end
 * reported to Ready lowers muwPendingElements, and at zero the next step goes. muwNextElement is
 * the index of the first element not yet launched, so those before it have been handed out. Copies
 * made by SplitAndInsert stay outside that index but count as pending.
 */
#include "game/actors/KRSequence.h"

#include <vector>

#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KRElement.h"

namespace {
const char* const kSource = "game/actors/KRSequence";

// Taking the value by copy gives constants and computed values, such as the element count, a
// variable to hand on.
template <class T>
bool Put(QLFile& file, T value) {
    return QLSerializeField(file, value) >= 0;
}

// A postponed element does not count here, though IsToBeDeleted still waits for one.
bool IsUnderWay(const KRSequenceElement* element) {
    return element->meState == KRsequenceStateRunning || element->meState == KRsequenceStateWaiting;
}
}  // namespace

uint32_t KRSequence::mulNextID = 1;

KRSequence::KRSequence() : mulID(mulNextID++) {}

KRSequence::~KRSequence() = default;

// The launched mark is set even when there is nothing to start and the result is false.
bool KRSequence::Launch() {
    mbLaunched = 1;
    if (muwNextElement >= mlstElements.Count()) return false;
    NextSequenceElementsGo();
    return true;
}

void KRSequence::NextSequenceElementsGo() {
    const int count = mlstElements.Count();
    if (muwNextElement >= count) return;
    const int first = muwNextElement;
    // A step is a run of neighbours with the same number, so elements must be listed grouped by
    // step. For steps 1, 1, 2 the first call takes two elements, leaving muwNextElement and
    // muwPendingElements at 2. Both counters are complete before the first registration, since
    // that may already lead back into Ready.
    muwCurrentStep = mlstElements[first]->muwStep;
    int last = first;
    while (last < count && mlstElements[last]->muwStep == muwCurrentStep) {
        ++muwNextElement;
        ++muwPendingElements;
        ++last;
    }
    // Registering may end an element at once and so launch the next step
    // before the rest of this one is registered: take the step's elements
    // first.
    std::vector<KRSequenceElement*> step;
    for (int i = first; i < last; ++i) step.push_back(mlstElements[i]);
    KRSequenceManager* manager = KRSequenceManager::mpInstance;
    for (KRSequenceElement* element : step)
        if (manager != nullptr) manager->RegisterSequenceElementToGo(element);
}

void KRSequence::Ready(KRSequenceElement*) {
    // The test keeps the unsigned count from wrapping below zero. With two pending, the first
    // report leaves 1 and the second starts the next step.
    if (muwPendingElements > 0) --muwPendingElements;
    if (muwPendingElements == 0) NextSequenceElementsGo();
}

bool KRSequence::IsToBeDeleted() const {
    if (mlstElements.IsEmpty()) return true;
    if (muwRunningElements != 0) return false;
    // A copy that can still end reports to this sequence.
    for (const KRSequenceElement* copy : mlstCopies)
        if (copy->meState == KRsequenceStateRunning || copy->meState == KRsequenceStateWaiting ||
            copy->meState == KRsequenceStatePostponed)
            return false;
    // Walks back from the end only as far as the last step's number reaches; with steps 1, 2, 2 it
    // looks at two elements.
    const int last = mlstElements.Count() - 1;
    const uint16_t step = mlstElements[last]->muwStep;
    for (int i = last; i >= 0 && mlstElements[i]->muwStep == step; --i) {
        const KRsequenceState state = mlstElements[i]->meState;
        if (state == KRsequenceStateRunning || state == KRsequenceStateWaiting || state == KRsequenceStatePostponed)
            return false;
    }
    return true;
}

bool KRSequence::HasOwner(const KRElement* element) const {
    for (const KRSequenceElement* e : mlstElements)
        if (IsUnderWay(e) && e->mpSubject == element) return true;
    return false;
}

bool KRSequence::HasAntagonist(const KRElement* element) const {
    for (const KRSequenceElement* e : mlstElements)
        if (IsUnderWay(e) && e->mpTarget == element) return true;
    return false;
}

// `running` must be among the launched elements; otherwise nothing changes, and `newcomer` is not
// linked either. After a split in a step with two pending, three reports are needed before the
// next step starts.
void KRSequence::SplitAndInsert(KRSequenceElement* running, KRSequenceElement* newcomer) {
    const int launched = muwNextElement < mlstElements.Count() ? muwNextElement : mlstElements.Count();
    bool found = false;
    for (int i = launched - 1; i >= 0 && !found; --i) found = mlstElements[i] == running;
    if (!found) return;
    auto* copy = new KRSequenceElement;
    running->MakeShallowCopy(copy);
    // The copy starts again from scratch once the newcomer is over: it
    // waits, is not counted as running, and takes no chain with it.
    copy->meState = KRsequenceStateWaiting;
    copy->mpPostponed = nullptr;
    // Kept out of mlstElements so that the index muwNextElement stays right and no step launches
    // the copy.
    mlstCopies.InsertLast(copy);
    running->DeleteOrders();
    newcomer->Postpone(running);
    copy->Postpone(newcomer);
    // The copy reports Ready when it ends.
    ++muwPendingElements;
}

// Only sets the marks; nothing is freed here.
void KRSequence::SetAsDeleted() {
    for (KRSequenceElement* element : mlstElements) element->mbDeleted = 1;
}

// Compares addresses only and never reads the element asked about.
bool KRSequence::Holds(const KRSequenceElement* element) const {
    for (const KRSequenceElement* e : mlstElements)
        if (e == element) return true;
    for (const KRSequenceElement* e : mlstCopies)
        if (e == element) return true;
    return false;
}

// Orders and split-off copies hold their own pointers, so they are cleared as well; one left out
// would point to a deleted element.
void KRSequence::ForgetElements(const std::unordered_set<const KRElement*>& gone) {
    const auto forget = [&gone](KRSequenceElement* element) {
        if (gone.count(element->mpSubject) != 0) element->mpSubject = nullptr;
        if (gone.count(element->mpTarget) != 0) element->mpTarget = nullptr;
        for (KROrder* order : element->mlstOrders)
            if (gone.count(order->mpTarget) != 0) order->mpTarget = nullptr;
    };
    for (KRSequenceElement* element : mlstElements) forget(element);
    for (KRSequenceElement* element : mlstCopies) forget(element);
}

// --- saved record ---------------------------------------------------------------

bool KRSequence::Serialize(QLFile& file, bool withLinks) {
    if (!file.mbRead) return Write(file, withLinks);
    QLRecordReader reader(file, "sequence");
    return Read(reader, withLinks, file.mlVersion);
}

bool KRSequence::Write(QLFile& file, bool withLinks) {
    if (!(Put(file, mbLaunched) && Put(file, muwCurrentStep) && Put(file, muwPendingElements) &&
          Put(file, muwNextElement) && Put(file, mulID) && Put(file, static_cast<uint32_t>(mlstElements.Count()))))
        return file.ReportFailure(kSource, __LINE__);
    for (KRSequenceElement* element : mlstElements)
        if (!element->Write(file, withLinks)) return false;
    // Written after the elements and only from version 269 on, so Read has to test the same
    // version at the same place.
    if (file.mlVersion >= kRunningCountVersion && !Put(file, muwRunningElements))
        return file.ReportFailure(kSource, __LINE__);
    if (!Put(file, KRElement::kRecordMarker)) return file.ReportFailure(kSource, __LINE__);
    return true;
}

bool KRSequence::Read(QLRecordReader& r, bool withLinks, int32_t version) {
    uint32_t count = 0;
    if (!(r.Read(mbLaunched) && r.Read(muwCurrentStep) && r.Read(muwPendingElements) && r.Read(muwNextElement) &&
          r.Read(mulID) && r.Read(count)))
        return false;
    // Checked before the loop so that a damaged count does not lead to creating elements the
    // record cannot hold.
    if (!r.CheckCount(count, KRSequenceElement::kLeastRecordSize, "sequence elements")) return false;
    // Equal to the count is valid and means that all are launched; a larger value would put
    // SplitAndInsert's and NextSequenceElementsGo's index out of step with the list.
    if (muwNextElement > count)
        return r.Fail("sequence %u has launched %u of its %u elements", mulID, muwNextElement, count);
    mlstElements.Destroy();
    mlstCopies.Destroy();
    for (uint32_t i = 0; i < count; ++i) {
        auto* element = new KRSequenceElement;
        element->mpSequence = this;
        // Inserted before it is read, so the list already owns the element if reading it fails.
        mlstElements.InsertLast(element);
        if (!element->Read(r, withLinks, version)) return false;
    }
    if (version >= kRunningCountVersion) {
        if (!r.Read(muwRunningElements)) return false;
    } else {
        // Records before version 269 lack the count, so it is rebuilt from the elements' saved
        // states.
        muwRunningElements = 0;
        for (const KRSequenceElement* element : mlstElements)
            if (element->meState == KRsequenceStateRunning) ++muwRunningElements;
    }
    // Without saved links each element gets its successor in the list; the last one's mpNext is
    // not touched.
    if (!withLinks)
        for (int i = 1; i < mlstElements.Count(); ++i) mlstElements[i - 1]->mpNext = mlstElements[i];
    uint16_t marker = 0;
    if (!r.Read(marker)) return false;
    if (marker != KRElement::kRecordMarker) return r.Fail("Read error: File has shifted.");
    // Listed only once the whole record and its marker have been accepted.
    if (KRSequenceManager::mpInstance != nullptr) KRSequenceManager::mpInstance->mlstLoadedSequences.InsertLast(this);
    return true;
}

bool KRSequence::SerializeStaticStuff(QLFile& file) {
    if (file.mbRead) {
        QLRecordReader reader(file, "sequence counter");
        return reader.Read(mulNextID);
    }
    if (QLSerializeField(file, mulNextID) < 0) return file.ReportFailure(kSource, __LINE__);
    return true;
}
