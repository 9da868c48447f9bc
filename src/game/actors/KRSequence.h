// A command sequence: the elements one caller gives to one or more level
// elements at once. Elements of one step number run together; the next
// step starts when every element of the current one has ended. Its
// creator fills it and hands it to the sequence manager, which owns it
// from then on and deletes it once it is over.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "engine/QLListAutoDelete.h"

class KRElement;
class KRElementActor;
class KRSector;
class QLGeoPoint2D;
class KRSequenceElement;
class KRWaypoint;
class QLFile;
class QLRecordReader;

class KRSequence {
public:
    // Bytes of the saved record without its elements.
    static constexpr int kRecordSize = 19;
    // The versions from which the record carries the running count.
    static constexpr int32_t kRunningCountVersion = 269;

    // Empty, with the next identifier, nothing launched.
    KRSequence();
    // Deletes its elements and the copies split off them.
    virtual ~KRSequence();
    KRSequence(const KRSequence&) = delete;
    KRSequence& operator=(const KRSequence&) = delete;

    // Appends an actor's walk from a start to a destination: the checkpoint
    // that it is still in the start sector, then for each door on the way
    // the move to it, the passage and the checkpoint behind it, and the
    // final move. Each element takes the counter as its step and increases
    // it. False when no door path exists (what was appended stays).
    // `sameSectorNoCheck` leaves out the start checkpoint within one
    // sector; `optionB` is handed to the moves.
    bool AppendMoveToSequence(uint16_t& step, KRElementActor* actor, uint32_t gait, const QLGeoPoint2D& start,
                              KRSector* startSector, uint16_t startLayer, const QLGeoPoint2D& destination,
                              KRSector* destinationSector, uint16_t destinationLayer, KRElement* target,
                              float distance, bool optionB, bool sameSectorNoCheck);
    // The same leg for a human on a horse, which AppendMoveToSequence hands
    // over to.
    bool AppendRideToSequence(uint16_t& step, KRElementActor* actor, uint32_t gait, const QLGeoPoint2D& start,
                              KRSector* startSector, uint16_t startLayer, const QLGeoPoint2D& destination,
                              KRSector* destinationSector, uint16_t destinationLayer, KRElement* target,
                              float distance, bool sameSectorNoCheck);

    // Starts the first step; false when there is nothing to launch.
    bool Launch();
    // Registers every element of the next step with the manager.
    void NextSequenceElementsGo();
    // One element of the current step (or a copy) has ended.
    void Ready(KRSequenceElement* element);
    // Whether the sequence is over: nothing running, its last step ended,
    // and no split-off copy still able to report.
    bool IsToBeDeleted() const;
    // Whether an element running or waiting has `element` as subject,
    // respectively as target.
    bool HasOwner(const KRElement* element) const;
    bool HasAntagonist(const KRElement* element) const;
    // Cuts `running`, which cannot be interrupted now, so that `newcomer`
    // runs first and a copy of `running` starts again after it.
    void SplitAndInsert(KRSequenceElement* running, KRSequenceElement* newcomer);
    void SetAsDeleted();
    // Whether the element is one of this sequence's, a copy included.
    bool Holds(const KRSequenceElement* element) const;
    // Its elements' and their orders' subjects and targets among `gone`
    // (elements about to be deleted) name nobody.
    void ForgetElements(const std::unordered_set<const KRElement*>& gone);

    // The saved record with its elements; the links through the manager
    // with `withLinks`, else chained in list order. False (reported) on a
    // failed transfer, a short or damaged record or a wrong end marker.
    bool Serialize(QLFile& file, bool withLinks);
    bool Read(QLRecordReader& reader, bool withLinks, int32_t version);
    bool Write(QLFile& file, bool withLinks);
    static bool SerializeStaticStuff(QLFile& file);

    uint32_t mulID;
    QLListAutoDelete<KRSequenceElement*> mlstElements;
    uint16_t muwNextElement = 0;
    uint16_t muwCurrentStep = 0;
    uint16_t muwPendingElements = 0;
    uint16_t muwRunningElements = 0;
    uint8_t mbLaunched = 0;
    // The copies SplitAndInsert made: owned here, never in mlstElements
    // and not saved.
    QLListAutoDelete<KRSequenceElement*> mlstCopies;

    // Starts at 1; never reset while the program runs; saved with games.
    static uint32_t mulNextID;

    // Waypoint tag: the patrol waypoint an NPC's go-to walks to (none for
    // other sequences); not owned, not saved.
    KRWaypoint* mpWaypoint = nullptr;
};
