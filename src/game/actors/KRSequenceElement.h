// One command of a command sequence: a command number with its subject
// (the level element that carries it out, none for the engine), its
// parameters, its state and priority, and the orders the subject
// translates it into. The sequence launches it, the sequence manager hands
// it to its subject at its tick, and it reports its end to its sequence.
#pragma once

#include <cstdint>

#include "engine/QLListAutoDelete.h"
#include "game/KRcommand.h"
#include "game/actors/KRsequenceState.h"
#include "game/level/KRSequenceElementInterface.h"
#include "game/spatial/KRActorInterface.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector3D.h"

class KRDoor;
class KRElement;
class KROrder;
class KRSector;
class KRSequence;
class QLFile;
class QLRecordReader;

// 0 to 9 as the subject decides; 10 not decided yet.
using KRpriority = int32_t;

class KRSequenceElement : public KRSequenceElementInterface {
public:
    static constexpr KRpriority kUndecided = 10;
    // Bytes of the saved record without orders, with and without links.
    static constexpr int kRecordSizeWithLinks = 123;
    static constexpr int kRecordSizeWithoutLinks = 107;
    // The least record (no orders, links nor subject posture), by which
    // counts read from a file are bounded.
    static constexpr int kLeastRecordSize = 99;
    // The animation elements carry when none is imposed.
    static constexpr uint32_t kNoAnimation = KRActorInterface::kNoAnimation;

    // Waiting, priority undecided, value all bits set, the next identifier.
    KRSequenceElement();
    // Deletes its orders.
    ~KRSequenceElement() override;

    // Builders: each sets its fields and nothing else.
    void AsGenericMove(uint16_t step, KRcommand command, KRElement* subject, const QLGeoPoint2D& point,
                       uint32_t animation, KRElement* target, float distance, bool optionA, bool optionB);
    void AsPhysicsOperation(uint16_t step, KRcommand command, KRElement* subject, const QLGeoPoint2D& point,
                            KRElement* source, uint16_t p1, uint16_t p2, uint16_t p3, uint16_t p4);
    void AsInteraction(uint16_t step, KRcommand command, KRElement* subject, KRElement* target, uint16_t p1,
                       uint16_t p2, uint16_t p3);
    void As3DInteraction(uint16_t step, KRcommand command, KRElement* subject, KRElement* target,
                         const QLGeoVector3D& point);
    void AsTransientOperation(uint16_t step, KRcommand command, KRElement* subject, KRElement* target,
                              uint32_t animation, uint32_t secondAnimation, KRDoor* door, KRSector* sector,
                              bool optionB);
    void AsSeekSequence(uint16_t step, KRcommand command, KRElement* subject, KRElement* target, uint32_t animation,
                        float distance);
    void AsSeekSequence(uint16_t step, KRcommand command, KRElement* subject, const QLGeoPoint2D& point,
                        uint16_t p1, KRSector* sector, uint32_t animation, float distance);
    void AsQuickSequence(uint16_t step, KRcommand command, KRElement* subject, uint32_t value, bool optionA,
                         uint32_t animation, bool optionB);
    void As3DEvent(const QLGeoVector3D& origin, const QLGeoVector3D& point);

    // Appends the element to the sequence, linking it behind the last one.
    void AppendToSequence(KRSequence* sequence);

    // The state machine: notifications, the running count, and with spread
    // 1 or 2 a failure or stop reaches the next step or everything after.
    void SetState(int state, int spread) override;
    // What the level engine reads and writes.
    uint32_t GetState() const override { return meState; }
    uint32_t GetCommand() const override { return meCommand; }
    void SetCommand(uint32_t command) override { meCommand = static_cast<KRcommand>(command); }
    uint32_t GetValue() const override { return mulValue; }
    void SetValue(uint32_t value) override { mulValue = value; }
    void SetFirstOption(bool option) override { mbOptionA = option ? 1 : 0; }
    void AppendPathOrder(bool reuseLast, uint32_t kind, uint8_t flag, const QLGeoPoint2D& point) override;
    void SetLastOrderTarget(float parameter, KRElement* target) override;
    // Dispatches a queued element: to its subject's Instruct, or to the
    // engine without a subject; nothing unless waiting or postponed.
    void Go();
    // Carries out an instant command (the engine's or the subject's) and
    // answers true; false for the commands left to the queue.
    bool ExecutedImmediately();
    // Queues this element in the postponement chain behind `behind`.
    void Postpone(KRSequenceElement* behind);
    // Registers the head of the postponement chain to go.
    void StartPostponedSequenceElement();
    // Moves the other's postponement chain to the end of this one's.
    void TakeOverPostponedSequenceElementFrom(KRSequenceElement* other);
    // Stops this element (priority at least `priority`) and its chain.
    void Stop(KRpriority priority);
    // Drops the first order; the new first order, or none.
    KROrder* Proceed();
    // False while the first order must not be cut (a throw, a jump...).
    // An element without orders can be interrupted.
    bool CanInterruptNow() const;
    // Copies the command data into `copy` (not the identifier, the relay,
    // the orders nor the deleted flag).
    void MakeShallowCopy(KRSequenceElement* copy) const;
    // Switches the gait (1 crawl, 2 walk, 3 run) of this element, its
    // orders once translated, and the subject's commands after it and
    // postponed behind it; a spot too tight for the new posture's box is
    // moved to the nearest free place, and a waiting element without one
    // fails.
    void Make(uint16_t gait);
    // A move waiting for its path withdraws the request and is a plain
    // move again.
    void MaybeCancelPathRequest();
    // Insert an order (the element becomes its owner); an order still of
    // kind 186 is deleted instead. `position` equal to the count appends.
    void InsertOrder(KROrder* order, uint16_t position);
    void InsertOrderAsFirst(KROrder* order);
    void InsertOrderAsLast(KROrder* order);
    bool ContainsAction(uint32_t kind) const;
    void DeleteOrders();

    // The saved record; the links only with `withLinks` (through the
    // manager's deferred references). False (reported) on a failed
    // transfer, a short or damaged record or a wrong end marker.
    bool Serialize(QLFile& file, bool withLinks);
    bool Read(QLRecordReader& reader, bool withLinks, int32_t version);
    bool Write(QLFile& file, bool withLinks);
    static bool SerializeStaticStuff(QLFile& file);
    // The records of these versions carry no subject posture.
    static bool HasSubjectPosture(int32_t version) { return version < 256 || version > 272; }

    uint32_t mulID;
    uint16_t muwStep = 0;
    KRcommand meCommand = KRcommandNone;
    uint8_t mbOptionA = 0;
    uint8_t mbOptionB = 0;
    uint16_t muwReserved1 = 0;
    uint16_t muwReserved2 = 0;
    uint16_t muwParameter1 = 0;
    uint16_t muwParameter2 = 0;
    uint16_t muwParameter3 = 0;
    uint16_t muwParameter4 = 0;
    uint32_t mulValue = 0xFFFFFFFF;
    float mfDistance = 0.0f;
    KRElement* mpSubject = nullptr;
    KRElement* mpTarget = nullptr;
    QLGeoPoint2D mPoint;
    QLGeoVector3D mOrigin3D{0.0f, 0.0f, 0.0f};
    QLGeoVector3D mPoint3D{0.0f, 0.0f, 0.0f};
    uint32_t meAnimation = kNoAnimation;
    uint32_t meSecondAnimation = kNoAnimation;
    KRSector* mpSector = nullptr;
    KRDoor* mpDoor = nullptr;
    KRSequenceElement* mpNext = nullptr;       // not owned
    KRSequenceElement* mpPostponed = nullptr;  // head of the chain waiting for this one
    KRSequenceElement* mpRelay = nullptr;      // carries on this one's work elsewhere
    KRSequence* mpSequence = nullptr;
    KRsequenceState meState = KRsequenceStateWaiting;
    KRpriority mePriority = kUndecided;
    QLListAutoDelete<KROrder*> mlstOrders;
    uint8_t mbReserved = 0;
    uint32_t meSubjectPosture = 0;
    uint32_t meSubjectActionState = 0;
    uint8_t mbDeleted = 0;

    // Never reset while the program runs; saved with games.
    static uint32_t mulNextID;

private:
    // Withdraws the subject's path request (the path finder's queue and the
    // engine's failed requests); the command becomes 23.
    void WithdrawPathRequest();
    // The end of a done element: the subject's condolence, the sequence's
    // count, the chain behind it.
    void Finish();
    // Make for this element alone; false when the switch stops here.
    bool MakeOne(uint16_t gait);
    // Moves mPoint to a free place for the subject's box of the posture.
    bool Relocate(uint32_t posture);
    // Failure or stop spread along the sequence.
    void Spread(KRsequenceState state, int spread);
};
