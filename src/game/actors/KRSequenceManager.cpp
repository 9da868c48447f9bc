/*
 * Holds the launched command sequences and passes their elements from registration to dispatch. A
 * launch puts the sequence in the held list before starting it; a registered element is either
 * carried out at once or queued until the next Hourglass call, which sends it on with Go. Before
 * sequences are deleted, Scrub has to run, because the queue, the engine, the path finder and
 * other sequences keep plain pointers into them. Loading notes references as pairs of pointer slot
 * and identifier, and SetAllPreSerializedPointers fills the slots once the objects they name have
 * been read.
 */
#include "game/actors/KRSequenceManager.h"

#include <unordered_map>
#include <unordered_set>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRpathRequest.h"

namespace {
const char* const kSource = "game/actors/KRSequenceManager";
// Stands for a null pointer in saved references. As an unsigned value it is 0xFFFFFFFF, the
// identifier RaiseCounters leaves out.
constexpr int32_t kNone = -1;
// A sequence record without elements and running count: what the least
// one takes, by which the sequence count read is bounded.
constexpr uint64_t kLeastSequenceSize = KRSequence::kRecordSize - 2;

bool PutID(QLFile& file, int32_t id) {
    if (QLSerializeField(file, id) < 0) return file.ReportFailure(kSource, __LINE__);
    return true;
}

// Reads the identifier through the pointer, so the object must still exist when a reference to it
// is saved. Identifiers from 0x80000000 up turn negative here and regain their value when the
// readers cast them back to uint32_t.
template <class T>
int32_t IDOf(const T* object) {
    return object == nullptr ? kNone : static_cast<int32_t>(object->mulID);
}

// Picks the queued commands that CancelNotYetLaunchedMoveCommands fails; a command outside these
// four keeps its place in the queue.
bool IsCancelledMove(uint32_t command) {
    return command == KRcommandCheckpoint || command == KRcommandPassDoor || command == KRcommandMoveTo ||
           command == KRcommandIdle;
}

// Takes out every entry of `list` that `doomed` names.
template <class T, class Pred>
void RemoveIf(QLList<T>& list, Pred doomed) {
    // The index moves on only when nothing was deleted, because a deletion brings the next entry
    // to the same index. With A, B, C and both A and B doomed, i stays 0 for two rounds and
    // reaches 1 after C is kept.
    for (int i = 0; i < list.Count();)
        if (doomed(list[i]))
            list.Delete(i);
        else
            ++i;
}
}  // namespace

KRSequenceManager* KRSequenceManager::mpInstance = nullptr;

// The element's own manager goes first, then the one built last. The answer is null when neither
// exists.
KRSequenceManager* KRSequenceManager::Of(const KRElement& element) {
    return element.mpSequenceManager != nullptr ? element.mpSequenceManager : mpInstance;
}

// The manager built last takes over both pointers. The destructor clears them only if they still
// name the manager being destroyed, so an older one going away does not unset a newer one.
KRSequenceManager::KRSequenceManager() {
    mpInstance = this;
    mpSequenceManagerInterface = this;
}

KRSequenceManager::~KRSequenceManager() {
    // The sequences go first, since Scrub still works on the slot and load lists that the next
    // call empties.
    DeleteAllSequences();
    ForgetPreSerializedPointers();
    if (mpInstance == this) mpInstance = nullptr;
    if (mpSequenceManagerInterface == this) mpSequenceManagerInterface = nullptr;
}

void KRSequenceManager::RegisterEngineCreator() { KRManagerFactory::Register<KRSequenceManager>(); }

// --- launching and the tick ---------------------------------------------------------

void KRSequenceManager::LaunchSequence(KRSequence* sequence) {
    if (sequence == nullptr) return;
    // The sequence is held before it starts, so Exists and the searches by identifier already find
    // it and its elements while Launch runs.
    mlstSequences.InsertLast(sequence);
    sequence->Launch();
}

// Wraps a single element in a sequence of its own. The manager holds the returned sequence and
// FridayEveningCleanUp may remove it later, so a caller that keeps the pointer should ask Exists
// before using it.
KRSequence* KRSequenceManager::LaunchSequenceElement(KRSequenceElement* element) {
    if (element == nullptr) return nullptr;
    auto* sequence = new KRSequence;
    // Overwrites whatever step the builder was given: the only element of a sequence is step 1.
    element->muwStep = 1;
    element->AppendToSequence(sequence);
    mlstSequences.InsertLast(sequence);
    sequence->Launch();
    return sequence;
}

// This and the next two methods only build an element. It belongs to no sequence and nothing
// happens to it until the caller passes it to LaunchSequenceElement or LaunchSequenceOf.
KRSequenceElement* KRSequenceManager::CreatePhysicsOperation(uint16_t step, uint32_t command, KRElement* subject,
                                                             const QLGeoPoint2D& point, KRElement* source,
                                                             uint16_t value1, uint16_t value2, uint16_t value3,
                                                             uint16_t value4) {
    auto* element = new KRSequenceElement;
    element->AsPhysicsOperation(step, static_cast<KRcommand>(command), subject, point, source, value1, value2, value3,
                                value4);
    return element;
}

KRSequenceElement* KRSequenceManager::CreateQuickSequence(uint16_t step, uint32_t command, KRElement* subject,
                                                          uint32_t value, bool optionA, uint32_t animation,
                                                          bool optionB) {
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(step, static_cast<KRcommand>(command), subject, value, optionA, animation, optionB);
    return element;
}

KRSequenceElement* KRSequenceManager::CreateInteraction(uint16_t step, uint32_t command, KRElement* subject,
                                                        KRElement* target, uint16_t p1, uint16_t p2, uint16_t p3) {
    auto* element = new KRSequenceElement;
    element->AsInteraction(step, static_cast<KRcommand>(command), subject, target, p1, p2, p3);
    return element;
}

// Null entries are skipped, so callers may pass optional steps. Unlike LaunchSequenceElement it
// assigns no step numbers, so the elements must be built with the right ones. A count of 0 still
// launches a sequence, an empty one.
void KRSequenceManager::LaunchSequenceOf(KRSequenceElement* const* elements, int count) {
    auto* sequence = new KRSequence;
    for (int i = 0; i < count; ++i)
        if (elements[i] != nullptr) elements[i]->AppendToSequence(sequence);
    LaunchSequence(sequence);
}

// Lets code that knows the manager only by a forward declaration get its interface, since the
// conversion needs the full class. Null stays null.
KRSequenceManagerEngineInterface* KRSequenceManagerEngineInterfaceOf(KRSequenceManager* manager) { return manager; }

// Null answers 0, which a caller cannot tell apart from a state whose number is 0.
int32_t KRSequenceManager::GetSequenceElementState(const KRSequenceElement* element) const {
    return element == nullptr ? 0 : static_cast<int32_t>(element->meState);
}

void KRSequenceManager::RegisterSequenceElementToGo(KRSequenceElement* element) {
    // ExecutedImmediately does the work as well as answering: an instant command is carried out
    // inside this call, in the caller's context, and never enters the queue.
    if (element == nullptr || element->ExecutedImmediately()) return;
    mlstToGo.InsertLast(element);
}

void KRSequenceManager::Hourglass() {
    // The count is fixed before the first dispatch, so elements that Go queues wait for a later
    // call and cannot keep this loop running. With three queued and the first adding one, three
    // are taken and one remains. The emptiness test covers a dispatch that takes entries out of
    // the queue.
    const int queued = mlstToGo.Count();
    for (int taken = 0; taken < queued && !mlstToGo.IsEmpty(); ++taken) {
        KRSequenceElement* element = mlstToGo[0];
        // The element leaves the queue before Go, which may itself add to the queue or cancel
        // entries. Removing the first entry afterwards could hit a different element.
        mlstToGo.DeleteFirst();
        element->Go();
    }
}

// Works in three passes: collect the finished sequences, clear the pointers to them, then take
// them off the list. Treating them as one batch lets Scrub skip links between two sequences that
// both go.
void KRSequenceManager::FridayEveningCleanUp() {
    QLList<KRSequence*> doomed;
    for (KRSequence* sequence : mlstSequences)
        if (sequence->IsToBeDeleted()) doomed.InsertLast(sequence);
    if (doomed.IsEmpty()) return;
    Scrub(doomed);
    // The second pass goes by the addresses collected above and does not ask IsToBeDeleted again,
    // so exactly the sequences that were scrubbed are removed.
    std::unordered_set<const KRSequence*> gone(doomed.begin(), doomed.end());
    for (int i = 0; i < mlstSequences.Count();)
        if (gone.count(mlstSequences[i]) != 0)
            mlstSequences.Delete(i);
        else
            ++i;
}

void KRSequenceManager::DeleteAllSequences() {
    QLList<KRSequence*> all;
    for (KRSequence* sequence : mlstSequences) all.InsertLast(sequence);
    // With every held sequence doomed there are no remaining links to cut, but the engine, the
    // path finder and the load lists still have to let go of the elements.
    Scrub(all);
    mlstSequences.Destroy();
    mlstToGo.Destroy();
}

// For a sequence that is not in the held list, such as one whose record failed to read. It is
// deleted here and not taken off any list, so a held sequence must not be passed.
void KRSequenceManager::DiscardSequence(KRSequence* sequence) {
    QLList<KRSequence*> one;
    one.InsertLast(sequence);
    Scrub(one);
    delete sequence;
}

// Clears pointers into the doomed sequences but deletes nothing. It walks their elements and
// orders to collect addresses, so it must run while all of them still exist.
void KRSequenceManager::Scrub(const QLList<KRSequence*>& doomed) {
    std::unordered_set<const KRSequenceElement*> elements;
    std::unordered_set<const KROrder*> orders;
    // Addresses of the link fields inside the doomed elements. A deferred reference stores where
    // to write its pointer, and resolving it after the element is gone would write into freed
    // memory.
    std::unordered_set<const void*> slots;
    std::unordered_set<const KRSequence*> sequences(doomed.begin(), doomed.end());
    auto add = [&](KRSequenceElement* element) {
        elements.insert(element);
        for (const KROrder* order : element->mlstOrders) orders.insert(order);
        slots.insert(&element->mpNext);
        slots.insert(&element->mpPostponed);
        slots.insert(&element->mpRelay);
        slots.insert(&element->mpSequence);
    };
    for (KRSequence* sequence : doomed) {
        for (KRSequenceElement* element : sequence->mlstElements) add(element);
        // The copies are kept apart from the elements but can be pointed to in the same ways, so
        // they are collected too.
        for (KRSequenceElement* element : sequence->mlstCopies) add(element);
    }
    // Null is never in the set, so this can be asked directly of links that may be empty.
    auto named = [&](const KRSequenceElement* element) { return elements.count(element) != 0; };

    // Otherwise Hourglass would call Go on a deleted element.
    RemoveIf(mlstToGo, named);
    if (KREngine* engine = KREngine::mpEngine) {
        RemoveIf(engine->mlstTimedElements, named);
        // The engine removes its own requests here, so RemoveIf does not fit, but the index rule
        // is the same: it stays put after a deletion.
        for (int i = 0; i < engine->mlstFailedPathRequests.Count();)
            if (named(engine->mlstFailedPathRequests[i]->mpSequenceElement))
                engine->DeleteFailedPathRequest(i);
            else
                ++i;
        if (named(engine->mpCameraWaiter)) engine->mpCameraWaiter = nullptr;
        // The dialogue holds the element as its interface, whose address may differ from the
        // element's own. Each element is therefore converted and compared, where a set lookup
        // would need the exact type.
        if (const KRSequenceElementInterface* told = engine->mDialogue.mpSequenceElement)
            for (const KRSequenceElement* element : elements)
                if (static_cast<const KRSequenceElementInterface*>(element) == told) {
                    engine->mDialogue.mpSequenceElement = nullptr;
                    break;
                }
        // A queued route is handed back to nobody.
        if (engine->mpPathFinder != nullptr) engine->mpPathFinder->ForgetSequenceElements(elements);
    }
    // Links from the sequences that stay.
    for (KRSequence* sequence : mlstSequences) {
        // Links inside a doomed sequence disappear with it and need no clearing.
        if (sequences.count(sequence) != 0) continue;
        auto unlink = [&](KRSequenceElement* element) {
            if (named(element->mpNext)) element->mpNext = nullptr;
            if (named(element->mpPostponed)) element->mpPostponed = nullptr;
            // A relay or a postponement chain can lead into another sequence, which is why the
            // sequences that stay have to be searched at all.
            if (named(element->mpRelay)) element->mpRelay = nullptr;
        };
        for (KRSequenceElement* element : sequence->mlstElements) unlink(element);
        for (KRSequenceElement* element : sequence->mlstCopies) unlink(element);
    }
    // Deferred references that lie in the doomed elements, and what the
    // current load read of them.
    for (int i = 0; i < mlstElementSlots.Count();)
        if (slots.count(mlstElementSlots[i]) != 0) {
            // Slot, flag and identifier of one reference share an index across three lists.
            // Deleting from only one would pair every later slot with the wrong identifier.
            mlstElementSlots.Delete(i);
            mlstElementSlotFlags.Delete(i);
            mlstElementIDs.Delete(i);
        } else {
            ++i;
        }
    for (int i = 0; i < mlstSequenceSlots.Count();)
        if (slots.count(mlstSequenceSlots[i]) != 0) {
            mlstSequenceSlots.Delete(i);
            mlstSequenceIDs.Delete(i);
        } else {
            ++i;
        }
    // RaiseCounters reads identifiers through these lists, so they must not name deleted objects.
    RemoveIf(mlstLoadedElements, named);
    RemoveIf(mlstLoadedOrders, [&](const KROrder* order) { return orders.count(order) != 0; });
    RemoveIf(mlstLoadedSequences, [&](const KRSequence* sequence) { return sequences.count(sequence) != 0; });
}

// --- queries ----------------------------------------------------------------------

bool KRSequenceManager::Exists(const KRSequence* sequence) const {
    // Compares addresses and never looks through the pointer, so it may be asked about a sequence
    // that is already gone. A new sequence at the same address would count as the old one.
    for (const KRSequence* held : mlstSequences)
        if (held == sequence) return true;
    return false;
}

bool KRSequenceManager::Exists(uint32_t id) const { return GetSequenceByID(id) != nullptr; }

// With duplicate identifiers the first in list order wins, the same choice
// SetAllPreSerializedPointers makes.
KRSequence* KRSequenceManager::GetSequenceByID(uint32_t id) const {
    for (KRSequence* held : mlstSequences)
        if (held->mulID == id) return held;
    return nullptr;
}

bool KRSequenceManager::Exists(const KRSequenceElement* element) const {
    // Asked of elements that may be gone: look them up, never through them.
    for (const KRSequence* held : mlstSequences)
        if (held->Holds(element)) return true;
    return false;
}

// Compares addresses only, so the order itself may be gone. Orders of elements in mlstCopies are
// not looked at.
bool KRSequenceManager::Exists(const KROrder* order) const {
    for (const KRSequence* held : mlstSequences)
        for (const KRSequenceElement* element : held->mlstElements)
            for (const KROrder* owned : element->mlstOrders)
                if (owned == order) return true;
    return false;
}

bool KRSequenceManager::TerminateSequence(KRSequence* sequence) {
    // Exists has to come first: it keeps a stale pointer from being followed to its element list.
    if (!Exists(sequence) || sequence->mlstElements.IsEmpty()) return false;
    // Only the first element is told; SetState carries the stop further along the sequence. The
    // result true means the stop was passed on, not that the sequence has already gone.
    sequence->mlstElements[0]->SetState(KRsequenceStateStopped, 1);
    return true;
}

void KRSequenceManager::CancelNotYetLaunchedMoveCommands(KRElementActor* actor) {
    const KRElement* subject = actor;
    for (int i = 0; i < mlstToGo.Count();) {
        KRSequenceElement* element = mlstToGo[i];
        if (element->mpSubject == subject && IsCancelledMove(element->meCommand)) {
            // Taken out of the queue before its state changes, because SetState can reach further
            // elements and the queue with them. The index stays, as the next entry has moved up.
            mlstToGo.Delete(i);
            element->SetState(KRsequenceStateFailed, 1);
        } else {
            ++i;
        }
    }
}

// Finds only elements of held sequences, not copies, and takes the first match. During a load it
// can answer only for sequences already read and inserted.
KRSequenceElement* KRSequenceManager::FindElement(uint32_t id) const {
    for (KRSequence* held : mlstSequences)
        for (KRSequenceElement* element : held->mlstElements)
            if (element->mulID == id) return element;
    return nullptr;
}

// --- saved section ----------------------------------------------------------------

bool KRSequenceManager::Serialize(QLFile& file) {
    const int32_t version = file.mlVersion;
    if (!file.mbRead) {
        // The order written here is the order read below: three identifier counters, the sequences
        // with their count, the go-queue with its count, and the end marker. A change to one side
        // needs the same change on the other.
        if (QLSerializeField(file, KROrder::mulNextID) < 0 || QLSerializeField(file, KRSequence::mulNextID) < 0 ||
            QLSerializeField(file, KRSequenceElement::mulNextID) < 0) {
            QLError(true, kSource, __LINE__, "Serialization failed");
            return false;
        }
        uint32_t count = static_cast<uint32_t>(mlstSequences.Count());
        if (QLSerializeField(file, count) < 0) return file.ReportFailure(kSource, __LINE__);
        for (KRSequence* sequence : mlstSequences)
            if (!sequence->Write(file, true)) return false;
        // The queue is saved as identifiers only, since its elements were written with their
        // sequences above.
        uint32_t queued = static_cast<uint32_t>(mlstToGo.Count());
        if (QLSerializeField(file, queued) < 0) return file.ReportFailure(kSource, __LINE__);
        for (KRSequenceElement* element : mlstToGo)
            if (!PutID(file, IDOf(element))) return false;
        uint16_t marker = KRElement::kRecordMarker;
        if (QLSerializeField(file, marker) < 0) return file.ReportFailure(kSource, __LINE__);
        return true;
    }

    QLRecordReader r(file, "sequence manager");
    // The counters are read into locals first, so a failed read leaves the running ones untouched.
    uint32_t orderID = 0, sequenceID = 0, elementID = 0;
    if (!(r.Read(orderID) && r.Read(sequenceID) && r.Read(elementID))) {
        QLError(true, kSource, __LINE__, "Serialization failed");
        return false;
    }
    KROrder::mulNextID = orderID;
    KRSequence::mulNextID = sequenceID;
    KRSequenceElement::mulNextID = elementID;
    // From here on the previous sequences are gone, even if the rest of the load fails.
    DeleteAllSequences();
    uint32_t count = 0;
    // The count is checked before the loop allocates a sequence for each entry, so a damaged
    // number is refused early.
    if (!r.Read(count) || !r.CheckCount(count, kLeastSequenceSize, "sequences")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto* sequence = new KRSequence;
        if (!sequence->Read(r, true, version)) {
            // The sequence is not yet in the held list, but its partly read elements may already
            // be noted as slots or loaded objects, so it must be scrubbed and not just deleted.
            DiscardSequence(sequence);
            return false;
        }
        mlstSequences.InsertLast(sequence);
    }
    uint32_t queued = 0;
    // Each entry is one 4-byte identifier.
    if (!r.Read(queued) || !r.CheckCount(queued, 4, "go-queue entries")) return false;
    for (uint32_t i = 0; i < queued; ++i) {
        int32_t id = 0;
        if (!r.Read(id)) return false;
        // Resolved at once and not deferred, which works because all sequences are already in the
        // held list.
        KRSequenceElement* element = id == kNone ? nullptr : FindElement(static_cast<uint32_t>(id));
        // Only a held element may be dispatched.
        if (element == nullptr)
            r.Warn("go-queue entry %d names no held sequence element; it is dropped", id);
        else
            mlstToGo.InsertLast(element);
    }
    uint16_t marker = 0;
    if (!r.Read(marker)) return false;
    // A different marker means that some record above was read with another length than it was
    // written with.
    if (marker != KRElement::kRecordMarker) return r.Fail("Read error: File has shifted.");
    // Constructing what was read took identifiers: the saved counters hold.
    KROrder::mulNextID = orderID;
    KRSequence::mulNextID = sequenceID;
    KRSequenceElement::mulNextID = elementID;
    // Comes after the counters are put back, as it only ever raises them.
    RaiseCounters();
    return true;
}

void KRSequenceManager::RaiseCounters() {
    // A damaged counter must not hand out an identifier read already.
    auto above = [](uint32_t& counter, uint32_t id) {
        // With the counter at 40, a read identifier 57 raises it to 58, while 12 leaves it alone.
        // 0xFFFFFFFF is left out because adding 1 would wrap the counter to 0.
        if (id != 0xFFFFFFFF && counter <= id) counter = id + 1;
    };
    // Relies on the lists of loaded objects, so it must run before ForgetPreSerializedPointers
    // empties them.
    for (const KRSequence* sequence : mlstLoadedSequences) above(KRSequence::mulNextID, sequence->mulID);
    for (const KRSequenceElement* element : mlstLoadedElements) above(KRSequenceElement::mulNextID, element->mulID);
    for (const KROrder* order : mlstLoadedOrders) above(KROrder::mulNextID, order->mulID);
}

// Reading resolves the reference immediately, so the element's sequence must already be held.
// PreSerializePointer is the choice for references that may point to objects read later.
bool KRSequenceManager::SerializeSequenceElementPointer(QLFile& file, KRSequenceElement** element) {
    if (file.mbRead) {
        QLRecordReader reader(file, "sequence element reference");
        return ReadSequenceElementPointer(reader, element);
    }
    return PutID(file, IDOf(*element));
}

bool KRSequenceManager::ReadSequenceElementPointer(QLRecordReader& reader, KRSequenceElement** element) {
    int32_t id = 0;
    if (!reader.Read(id)) return false;
    *element = id == kNone ? nullptr : FindElement(static_cast<uint32_t>(id));
    // A saved null counts as success. An identifier nobody holds leaves the pointer null, warns
    // and answers false, so callers can tell the two apart.
    if (id == kNone || *element != nullptr) return true;
    reader.Warn("sequence element %d is not held; none is taken", id);
    return false;
}

// Null gives 0 here, not the -1 used in saved references, so the result must not be mixed with
// those.
uint32_t KRSequenceManager::GetSequenceElementID(const KRSequenceElement* element) const {
    return element == nullptr ? 0 : element->mulID;
}

// The overloads taking a file write the identifier straight away, or wrap the file in a reader and
// hand over to the matching overload below.
bool KRSequenceManager::PreSerializePointer(QLFile& file, KROrder** order) {
    if (!file.mbRead) return PutID(file, IDOf(*order));
    QLRecordReader reader(file, "order reference");
    return PreSerializePointer(reader, order);
}

bool KRSequenceManager::PreSerializePointer(QLFile& file, KRSequenceElement** element, bool flag) {
    if (!file.mbRead) return PutID(file, IDOf(*element));
    QLRecordReader reader(file, "sequence element reference");
    return PreSerializePointer(reader, element, flag);
}

bool KRSequenceManager::PreSerializePointer(QLFile& file, KRSequence** sequence) {
    if (!file.mbRead) return PutID(file, IDOf(*sequence));
    QLRecordReader reader(file, "sequence reference");
    return PreSerializePointer(reader, sequence);
}

// Sets the pointer to null and notes its address with the identifier. The address must stay valid
// until SetAllPreSerializedPointers has run; a holder that goes away or moves earlier has to call
// ForgetSlot.
bool KRSequenceManager::PreSerializePointer(QLRecordReader& reader, KROrder** order) {
    int32_t id = 0;
    if (!reader.Read(id)) return false;
    *order = nullptr;
    if (id != kNone) {
        mlstOrderSlots.InsertLast(order);
        mlstOrderIDs.InsertLast(static_cast<uint32_t>(id));
    }
    return true;
}

bool KRSequenceManager::PreSerializePointer(QLRecordReader& reader, KRSequenceElement** element, bool flag) {
    int32_t id = 0;
    if (!reader.Read(id)) return false;
    *element = nullptr;
    // A saved null needs no slot, since the pointer is already in its final state.
    if (id != kNone) {
        mlstElementSlots.InsertLast(element);
        mlstElementSlotFlags.InsertLast(flag ? 1 : 0);
        mlstElementIDs.InsertLast(static_cast<uint32_t>(id));
    }
    return true;
}

bool KRSequenceManager::PreSerializePointer(QLRecordReader& reader, KRSequence** sequence) {
    int32_t id = 0;
    if (!reader.Read(id)) return false;
    *sequence = nullptr;
    if (id != kNone) {
        mlstSequenceSlots.InsertLast(sequence);
        mlstSequenceIDs.InsertLast(static_cast<uint32_t>(id));
    }
    return true;
}

// Takes the sequence, its elements and their orders off the lists of loaded objects. It walks them
// to gather addresses, so call it before they are deleted. Noted slots are left alone.
void KRSequenceManager::ForgetLoaded(const KRSequence* sequence) {
    if (sequence == nullptr) return;
    std::unordered_set<const void*> gone{sequence};
    for (const KRSequenceElement* element : sequence->mlstElements) {
        gone.insert(element);
        for (const KROrder* order : element->mlstOrders) gone.insert(order);
    }
    auto named = [&](const void* item) { return gone.count(item) != 0; };
    RemoveIf(mlstLoadedSequences, named);
    RemoveIf(mlstLoadedElements, named);
    RemoveIf(mlstLoadedOrders, named);
}

void KRSequenceManager::ForgetSlot(KRSequenceElement** slot) {
    // Runs from the end so that a deletion does not shift entries still to be visited, and goes on
    // after a match, so a slot noted twice is dropped twice.
    for (int i = mlstElementSlots.Count() - 1; i >= 0; --i)
        if (mlstElementSlots[i] == slot) {
            mlstElementSlots.Delete(i);
            mlstElementSlotFlags.Delete(i);
            mlstElementIDs.Delete(i);
        }
}

void KRSequenceManager::ForgetSlot(KROrder** slot) {
    for (int i = mlstOrderSlots.Count() - 1; i >= 0; --i)
        if (mlstOrderSlots[i] == slot) {
            mlstOrderSlots.Delete(i);
            mlstOrderIDs.Delete(i);
        }
}

// Empties the parallel lists together so that their indices cannot drift apart. The loaded objects
// themselves stay alive; only the notes about them go.
void KRSequenceManager::ForgetPreSerializedPointers() {
    mlstOrderSlots.Destroy();
    mlstOrderIDs.Destroy();
    mlstElementSlots.Destroy();
    mlstElementSlotFlags.Destroy();
    mlstElementIDs.Destroy();
    mlstSequenceSlots.Destroy();
    mlstSequenceIDs.Destroy();
    mlstLoadedOrders.Destroy();
    mlstLoadedElements.Destroy();
    mlstLoadedSequences.Destroy();
}

// To be called once everything that holds references has been read. It fills the noted slots, then
// repairs the links between elements. Mismatches are reported and the result is still true, so a
// damaged reference does not fail the load.
bool KRSequenceManager::SetAllPreSerializedPointers() {
    // The first object of each identifier, in the order the search walks.
    std::unordered_map<uint32_t, KRSequence*> sequences;
    std::unordered_map<uint32_t, KRSequenceElement*> elements;
    std::unordered_map<uint32_t, KROrder*> orders;
    for (KRSequence* sequence : mlstSequences) {
        // emplace leaves an existing entry alone, which is what makes the first of two equal
        // identifiers win; assigning by index would keep the last.
        sequences.emplace(sequence->mulID, sequence);
        for (KRSequenceElement* element : sequence->mlstElements) {
            elements.emplace(element->mulID, element);
            for (KROrder* order : element->mlstOrders) orders.emplace(order->mulID, order);
        }
    }
    // Unresolved references stay none.
    while (!mlstOrderSlots.IsEmpty()) {
        KROrder** slot = mlstOrderSlots[0];
        const uint32_t id = mlstOrderIDs[0];
        // Each pass takes one entry off every parallel list, found or not, so the loop ends and
        // the lists stay in step.
        mlstOrderSlots.DeleteFirst();
        mlstOrderIDs.DeleteFirst();
        auto found = orders.find(id);
        if (found != orders.end())
            *slot = found->second;
        else
            QLError(false, kSource, __LINE__, "Unable to set pre-serialized order pointer (%d).", static_cast<int>(id));
    }
    while (!mlstElementSlots.IsEmpty()) {
        KRSequenceElement** slot = mlstElementSlots[0];
        const uint32_t id = mlstElementIDs[0];
        mlstElementSlots.DeleteFirst();
        mlstElementSlotFlags.DeleteFirst();
        mlstElementIDs.DeleteFirst();
        auto found = elements.find(id);
        if (found != elements.end())
            *slot = found->second;
        else
            QLError(false, kSource, __LINE__, "Unable to set pre-serialized sequence element pointer (%d).",
                    static_cast<int>(id));
    }
    while (!mlstSequenceSlots.IsEmpty()) {
        KRSequence** slot = mlstSequenceSlots[0];
        const uint32_t id = mlstSequenceIDs[0];
        mlstSequenceSlots.DeleteFirst();
        mlstSequenceIDs.DeleteFirst();
        auto found = sequences.find(id);
        if (found != sequences.end())
            *slot = found->second;
        else
            QLError(false, kSource, __LINE__, "Unable to set pre-serialized sequence pointer (%d).",
                    static_cast<int>(id));
    }

    // Each element links to the next of its sequence, the last to none.
    for (KRSequence* sequence : mlstSequences) {
        const int count = sequence->mlstElements.Count();
        for (int i = 0; i < count; ++i) {
            KRSequenceElement* element = sequence->mlstElements[i];
            // With three elements, index 2 gives 3 < 3, which is false, so the last one links to
            // null.
            KRSequenceElement* next = i + 1 < count ? sequence->mlstElements[i + 1] : nullptr;
            // The order of the list decides; a saved link that disagrees with it is reported and
            // overwritten.
            if (element->mpNext != next) {
                QLError(false, kSource, __LINE__, "Error when loading: Sequence element linkage incorrect");
                element->mpNext = next;
            }
        }
    }
    // Postponement chains and relays end; a link that closes a circle is cut.
    for (auto link : {&KRSequenceElement::mpPostponed, &KRSequenceElement::mpRelay}) {
        // Marks start afresh for each of the two links. An element not met before reads as 0,
        // because looking it up creates a zero entry.
        std::unordered_map<const KRSequenceElement*, int> mark;  // 1 on the walk, 2 done
        for (KRSequence* sequence : mlstSequences)
            for (KRSequenceElement* start : sequence->mlstElements) {
                KRSequenceElement* element = start;
                while (element != nullptr && mark[element] == 0) {
                    mark[element] = 1;
                    KRSequenceElement* following = element->*link;
                    // Mark 1 means the link leads back into the current walk. For A to B to C to
                    // A, the walk finds A marked when it stands on C, so the link of C is cut and
                    // A, B, C remains. Meeting a 2 is no circle: that chain was already found to
                    // end.
                    if (following != nullptr && mark[following] == 1) {
                        QLError(false, kSource, __LINE__, "Error when loading: sequence element %u links back into its own chain; the link is cut",
                                element->mulID);
                        element->*link = nullptr;
                        following = nullptr;
                    }
                    element = following;
                }
                // Turns this walk's marks into 2 before the next start. Otherwise a later D
                // leading to B would take B for part of its own walk and lose a valid link.
                for (element = start; element != nullptr && mark[element] == 1; element = element->*link)
                    mark[element] = 2;
            }
    }
    // The slots are filled and the counters were raised during the load, so the notes are dropped
    // before they can outlive the objects they point to.
    ForgetPreSerializedPointers();
    return true;
}
