// The single owner of launched command sequences during a level. It
// launches sequences and single elements, keeps the go-queue of elements
// waiting to be handed to their subjects and drains it once a tick,
// deletes finished sequences, and saves and restores the whole pipeline
// with the references others hold to it. The pipeline's own code reaches
// it through mpInstance; the spatial model through its interface.
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "engine/QLListAutoDelete.h"
#include "game/level/KRSequenceManagerEngineInterface.h"
#include "game/spatial/KRSequenceManagerInterface.h"

class KRElement;
class KRElementActor;
class KROrder;
class KRSequence;

class KRSequenceManager : public KRSequenceManagerInterface, public KRSequenceManagerEngineInterface {
public:
    // Becomes the running manager (mpInstance and the spatial model's).
    KRSequenceManager();
    // Deletes every held sequence; no longer the running manager.
    ~KRSequenceManager() override;
    KRSequenceManager(const KRSequenceManager&) = delete;
    KRSequenceManager& operator=(const KRSequenceManager&) = delete;

    // The manager of the running level; none outside one.
    static KRSequenceManager* mpInstance;
    // The element's own manager, else the running one.
    static KRSequenceManager* Of(const KRElement& element);
    // Lets the level engine make its manager.
    static void RegisterEngineCreator();

    // Takes the sequence over and launches it.
    void LaunchSequence(KRSequence* sequence);
    // A new sequence of the one element (step 1), taken over and launched.
    KRSequence* LaunchSequenceElement(KRSequenceElement* element) override;
    // A new command of a physical effect, for the caller to launch.
    KRSequenceElement* CreatePhysicsOperation(uint16_t step, uint32_t command, KRElement* subject,
                                              const QLGeoPoint2D& point, KRElement* source, uint16_t value1,
                                              uint16_t value2, uint16_t value3, uint16_t value4) override;
    int32_t GetSequenceElementState(const KRSequenceElement* element) const override;
    // Carries an instant command out at once, else queues the element.
    void RegisterSequenceElementToGo(KRSequenceElement* element);
    // Dispatches the elements queued before this tick; those queued while
    // it runs wait for the next one.
    void Hourglass() override;
    // Deletes the finished sequences, taking their elements out of the
    // go-queue and the engine's lists first.
    void FridayEveningCleanUp() override;
    // What the engine's tick launches.
    KRSequenceElement* CreateQuickSequence(uint16_t step, uint32_t command, KRElement* subject, uint32_t value,
                                           bool optionA, uint32_t animation, bool optionB) override;
    KRSequenceElement* CreateInteraction(uint16_t step, uint32_t command, KRElement* subject, KRElement* target,
                                         uint16_t p1, uint16_t p2, uint16_t p3) override;
    void LaunchSequenceOf(KRSequenceElement* const* elements, int count) override;

    bool Exists(const KRSequence* sequence) const;
    bool Exists(uint32_t id) const;
    KRSequence* GetSequenceByID(uint32_t id) const;
    // Whether a held sequence holds the element (a split-off copy too).
    bool Exists(const KRSequenceElement* element) const;
    bool Exists(const KROrder* order) const;
    // Stops a held sequence from its first element on; false for a
    // sequence not held or without elements.
    bool TerminateSequence(KRSequence* sequence);
    // Fails and unqueues the actor's queued commands 2, 22, 26 and 27.
    void CancelNotYetLaunchedMoveCommands(KRElementActor* actor);

    // The manager's section of a saved game: the class counters, the held
    // sequences with their links, the go-queue. Reading replaces what is
    // held. False (reported) on a failed transfer or a damaged section.
    bool Serialize(QLFile& file);

    // A reference resolved at once (-1 for none).
    bool SerializeSequenceElementPointer(QLFile& file, KRSequenceElement** element) override;
    // False on a short read or an identifier no held element carries (the
    // reference is then none, reported).
    bool ReadSequenceElementPointer(QLRecordReader& reader, KRSequenceElement** element) override;
    uint32_t GetSequenceElementID(const KRSequenceElement* element) const override;

    // Deferred references, resolved by SetAllPreSerializedPointers: a read
    // reference is none until then, and stays none if nothing carries its
    // identifier.
    bool PreSerializePointer(QLFile& file, KROrder** order);
    bool PreSerializePointer(QLFile& file, KRSequenceElement** element, bool flag);
    bool PreSerializePointer(QLFile& file, KRSequence** sequence);
    bool PreSerializePointer(QLRecordReader& reader, KROrder** order);
    bool PreSerializePointer(QLRecordReader& reader, KRSequenceElement** element, bool flag);
    bool PreSerializePointer(QLRecordReader& reader, KRSequence** sequence);
    // Forget what a load registered of a sequence about to be deleted that
    // the manager does not hold (an actor's post-seek sequence), and a
    // deferred reference whose holder goes.
    void ForgetLoaded(const KRSequence* sequence);
    void ForgetSlot(KRSequenceElement** slot) override;
    void ForgetSlot(KROrder** slot);
    // Every deferred reference and what a read registered as loaded: a
    // read starts without them, and a failed one leaves none to the next.
    void ForgetPreSerializedPointers();
    // The load fix-up: the deferred references, then the element links
    // and postponement chains checked and repaired (one report each).
    bool SetAllPreSerializedPointers();

    QLListAutoDelete<KRSequence*> mlstSequences;
    QLList<KRSequenceElement*> mlstToGo;
    QLList<KROrder**> mlstOrderSlots;
    QLList<uint32_t> mlstOrderIDs;
    QLList<KRSequenceElement**> mlstElementSlots;
    QLList<uint8_t> mlstElementSlotFlags;
    QLList<uint32_t> mlstElementIDs;
    QLList<KRSequence**> mlstSequenceSlots;
    QLList<uint32_t> mlstSequenceIDs;
    QLList<KROrder*> mlstLoadedOrders;
    QLList<KRSequenceElement*> mlstLoadedElements;
    QLList<KRSequence*> mlstLoadedSequences;

private:
    // Deletes the held sequences at these indices (ascending) after taking
    // every reference to their elements out of the queue, the engine's
    // lists, the fix-up lists and the other sequences' links.
    void DeleteSequences(const QLList<int>& indices);
    // The same for a sequence not held (one that failed to load).
    void DiscardSequence(KRSequence* sequence);
    void Scrub(const QLList<KRSequence*>& doomed);
    void DeleteAllSequences();
    KRSequenceElement* FindElement(uint32_t id) const;
    // After a load: the counters above every identifier read.
    void RaiseCounters();
};
