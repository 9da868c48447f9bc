// What doors, lifts and buildings read and set of an actor, which lies
// above the spatial model and implements this. A sector holding an actor
// pointer reaches this side of it through KRActorInterfaceOf, defined
// where the actor class is complete.
#pragma once

#include <cstdint>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"

class KRElement;
class KRElementActor;
class KRSector;
class KRSectorBuilding;
class KRSequenceElement;

class KRActorInterface {
public:
    // The animation number that means none.
    static constexpr uint32_t kNoAnimation = 185;

    virtual ~KRActorInterface() = default;

    // The element's kind code and type bits (271 Brannock, 259 a horse).
    virtual uint32_t GetActorType() const = 0;
    // An animal's species: 0 a horse, 1 to 6 the level's, 7 Lirae's animal.
    virtual uint32_t GetSpecies() const = 0;
    // The sprite's current animation; kNoAnimation without one.
    virtual uint32_t GetAnimation() const = 0;
    // Shows or hides the element (hidden inside a building).
    virtual void SetShown(bool shown) = 0;
    // Puts the element's position at a map point of a sector and layer.
    virtual void PlaceAt(uint16_t level, KRSector* sector, const QLGeoPoint2D& mapPoint) = 0;
    // What the path finder reads: the movement box on the map, the map
    // position, and the path-finder size index of a posture (0 standing,
    // 2 crawling).
    virtual QLGeoBoundingBox2D GetMoveBoxMap() const = 0;
    virtual QLGeoPoint2D GetPositionMap() const = 0;
    virtual uint16_t GetPathFinderIndex(uint16_t posture) const = 0;
    // What a moving body's anti-collision step reads: the actor's own
    // anti-collision is off (its body would block a door), and the command
    // it is carrying out, none when idle.
    virtual bool IsAntiCollisionDisabled() const = 0;
    virtual KRSequenceElement* GetRunningElement() const = 0;
    // What the marker icons read of a human: knocked out (the concussion
    // flag), the stun countdown (at most 300), whether its animation lets
    // stars show, the points above its head and at its feet, and whether
    // it rides. Other actors are never stunned and answer their sprite's
    // 3D point.
    virtual bool IsConcussed() const = 0;
    virtual uint16_t GetStunCountdown() const = 0;
    virtual bool CanHaveUnconsciousStars() const = 0;
    virtual void ComputeStarsPoint(QLGeoPoint3D& point) const = 0;
    virtual void ComputeFeetPoint(QLGeoPoint3D& point) const = 0;
    virtual bool IsRiding() const = 0;
    // Knocked out by a blow (a human); the follow camera lets go of an
    // unconscious NPC.
    virtual bool IsUnconscious() const = 0;
    // The belt, where a thrown knife aims at a person who is not standing.
    virtual void ComputeBeltPoint(QLGeoPoint3D& point) const = 0;
    // What the engine's path hand-back sets: a countdown of ticks with the
    // element sought, and the actor's own step once a path became orders.
    virtual void SetWaitCounter(int32_t ticks, KRElement* target) = 0;
    virtual void PostProcessPath(KRSequenceElement* element) = 0;
    // What a building shows of those inside when Brannock or Quintaro
    // enters: the action state (6 lying as a body), and of an NPC whether
    // the script lets its corpse be carried in and whether a knife sticks
    // in it.
    virtual uint32_t GetActionState() const = 0;
    virtual bool HasCorpseInBuildingFlag() const = 0;
    virtual bool HasKnifeStuck() const = 0;
    // The actors that cross zone borders with this one, each bringing its
    // own: a horse's rider, the body Brannock carries, Quintaro's body and,
    // while his sprite plays animation 11, his second one. Writes them in
    // this order and returns how many (0 to 2); a missing one ends the list.
    virtual int GetZoneFollowers(KRElementActor* (&followers)[2]) = 0;
    // A human learns it entered or left a building; other actors do not
    // care.
    virtual void EnterBuilding(KRSectorBuilding* /*building*/) {}
    virtual void LeaveBuilding() {}
    // A horse's rider, who enters and leaves zones with it; none for
    // everybody else.
    virtual KRElementActor* GetRider() { return nullptr; }
    // Brannock finds his knife lying in a building he enters: back in his
    // pocket. Nobody else carries it.
    virtual void TakeKnifeBack() {}
};

// Null for null. Defined in actors/.
KRActorInterface* KRActorInterfaceOf(KRElementActor* actor);
