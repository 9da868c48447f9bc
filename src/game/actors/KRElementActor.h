// The base of everything in a level that takes commands and moves by
// itself: people, animals and horses. So far its type bits, its references
// in saved sections and the state the script services read and switch; the
// command pipeline comes with the actors.
#pragma once

#include <cstdint>

#include "game/level/KRElement.h"
#include "geometry/QLGeoPoint2D.h"
#include "game/spatial/KRActorInterface.h"

class KRDoor;
class KRElevationLine;
class KRLine;
class KROrder;
class KRSector;
class KRSequence;
class KRSequenceElement;
class KRSightObstacle;

class KRElementActor : public KRElement, public KRActorInterface {
public:
    KRElementActor() { mulType = KRelementTypeActor; }

    // What doors, lifts and buildings read and set.
    uint32_t GetActorType() const override { return mulType; }
    uint32_t GetSpecies() const override { return mulSpecies; }
    // Animations come with the sprite's rows.
    uint32_t GetAnimation() const override { return kNoAnimation; }
    void SetShown(bool shown) override { mbShown = shown ? 1 : 0; }
    void PlaceAt(uint16_t level, KRSector* sector, const QLGeoPoint2D& mapPoint) override;
    // The box is the map point alone and every posture takes size index 0
    // until positions carry the postures' boxes.
    QLGeoBoundingBox2D GetMoveBoxMap() const override { return QLGeoBoundingBox2D(GetPositionMap()); }
    QLGeoPoint2D GetPositionMap() const override;
    uint16_t GetPathFinderIndex(uint16_t) const override { return 0; }
    KRElementActor* AsActor() override { return this; }
    bool IsAntiCollisionDisabled() const override { return mbBodyBlocksDoor != 0; }
    KRSequenceElement* GetRunningElement() const override { return mpRunningElement; }
    // Answers of an actor that is not a human.
    bool IsConcussed() const override { return false; }
    uint16_t GetStunCountdown() const override { return 0; }
    bool CanHaveUnconsciousStars() const override { return false; }
    void ComputeStarsPoint(QLGeoPoint3D& point) const override;
    void ComputeFeetPoint(QLGeoPoint3D& point) const override { ComputeStarsPoint(point); }
    // Riders come with the horses.
    bool IsRiding() const override { return false; }

    // How a newcomer fares against an element the actor runs or has
    // queued: 0 refuse it, 1 postpone it, 2 interrupt, 3 replace. Until the
    // priorities come every newcomer waits its turn.
    virtual int DecidePriorities(KRSequenceElement* /*running*/, KRSequenceElement* /*newcomer*/) { return 1; }

    // Stops what the actor runs when the priority allows; without
    // keepHorse a rider's horse stops too. Nothing runs until the command
    // pipeline comes.
    void Stop(uint32_t priority, bool keepHorse);

    uint32_t mulSpecies = 0;  // an animal's species
    // Set while the body lies where it would block a door: others then
    // walk through it.
    uint8_t mbBodyBlocksDoor = 0;
    KRSequenceElement* mpRunningElement = nullptr;  // the command carried out; not owned
    uint8_t mbSelectable = 1;             // the player may select it; scripts switch it
    KROrder* mpCurrentOrder = nullptr;    // the order executed, not owned
    uint32_t meActionState = 0;           // 2: moving at a run; 6: lying or carried as a body
    uint32_t meIdleAnimation = 0;         // played without an order

    // motion
    // The tick: the running element's first order (or the idle animation)
    // goes to Execute, whose result advances, completes or fails it; then
    // the lines crossed during the tick take effect.
    bool Hourglass() override;
    // Drops the current order and takes the next; ends the element done
    // when none is left.
    void DoNextOrder();
    // Chooses the idle animation from posture and action state, only when
    // forced or while it is still to be chosen (187).
    void SetDefaultWaitAction(bool force);
    // One tick of an order, or of the idle animation without one:
    // 0 action frame, 1 started, 2 running, 3 finished, 4 failed,
    // 5 not where a lift wait expects the actor.
    virtual int32_t Execute(KROrder* order);
    // The checkpoint 2, the animation replacements 37 and 38, teleport 74.
    void ExecuteImmediately(KRSequenceElement* element) override;
    // Puts the actor on the walkable area under the point; stays when
    // there is none.
    void Teleport(const QLGeoPoint2D& point);
    // The lines crossed by the tick's motion and their effects.
    void CheckForLineCrossing();
    // Onto the projection area on the line's other side.
    void CrossElevationLine(KRElevationLine* line);
    // Through a door: inwards to its second (inner) sector, else to its
    // first (outer) one.
    int PassDoor(KRDoor* door, bool inwards);
    // Seeking: plans (again) a path of seek legs toward an element or a
    // point and hands the running element over to it.
    void RefreshSeek(KRElement* target, uint32_t gait);
    void RefreshSeek(const QLGeoPoint2D& point, uint32_t gait);
    virtual int32_t PerformSeekAction(KROrder* order, KROrder* next, uint32_t kind);
    virtual int32_t PerformSeekWaitAction(KROrder* order, KROrder* next, uint32_t kind);
    // Stores the sequence launched when the seek ends in reach; a different
    // one stored before is deleted.
    void SetPostSeekSequence(KRSequence* sequence);
    bool IsSeeking() const;
    bool IsSeeking(KRElementActor* other) const;
    // Sets the sprite's target direction toward the element, or the point
    // without one; returns it (0 to 15).
    uint16_t TurnSprite(KRElement* element, QLGeoPoint2D* point);
    // What a playable character adds to a lift or a building: it cannot
    // act while inside.
    virtual void DisableAllActions() {}
    virtual void ReEnableActions() {}
    // The idle animation of a standing actor with its firearm drawn; a
    // playable character's depends on its weapon stance.
    virtual uint32_t GetAimingIdleAnimation() const { return 28; }
    // The kind the actor runs now: its current order's, else its idle
    // animation.
    uint32_t GetCurrentKind() const;

    // The actor's fields the tick and the seek use, with their defaults.
    int32_t mlLastOrderID = -1;
    int32_t mlExecuteResult = 0;
    uint8_t mbNewOrder = 1;
    uint32_t meHeldAnimation = 0;
    int32_t mlWaitCounter = 0;
    KRElement* mpSeekTarget = nullptr;  // not owned
    QLGeoPoint2D mSeekTargetPoint;
    KRSequence* mpPostSeekSequence = nullptr;  // owned until launched
    float mfSeekDistance = 0.0f;
    uint8_t mbRerouteAtDoors = 0;
    uint8_t mbDoorPassed = 0;
    uint8_t mbSeekingPoint = 0;
    KRSector* mpSeekSector = nullptr;
    uint16_t muwSeekParameter = 0;

private:
    // The motion legs 3, 5 and 241 and the scripted moves 198 to 200.
    int32_t ExecuteMotion(KROrder* order, uint32_t kind);
    int32_t ExecuteScriptedMotion(KROrder* order, uint32_t kind);
    int32_t ExecuteLiftWait(KROrder* order);
    int32_t ExecuteSeek(KROrder* order, uint32_t kind);
    // The effects of one crossed line; the elevation effect only when asked.
    void ApplyLineEffects(KRLine* line, bool elevation);
    // The projection area under the map point on the layer: the first (or
    // the last) plane sector's obstacle that holds it; none.
    KRSightObstacle* FindProjectionArea(const QLGeoPoint2D& point, uint16_t layer, bool last) const;
    // The second order of the running element; none.
    KROrder* NextOrder() const;
    void SetMotionStates(uint32_t posture, uint32_t actionState);
    // Hands the running element over to a freshly planned seek sequence.
    void HandOverToSeek(KRSequence* sequence);
};
