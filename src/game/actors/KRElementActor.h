// The base of everything in a level that takes commands and moves by
// itself: people, animals and horses. So far its type bits, its references
// in saved sections and the state the script services read and switch; the
// command pipeline comes with the actors.
#pragma once

#include <cstdint>

#include "game/level/KRElement.h"
#include "game/spatial/KRActorInterface.h"

class KRSequenceElement;
class KROrder;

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
    bool IsUnconscious() const override { return false; }
    // The sprite's 3D point until the body points come.
    void ComputeBeltPoint(QLGeoPoint3D& point) const override { ComputeStarsPoint(point); }
    void SetWaitCounter(int32_t ticks, KRElement* target) override {
        mlWaitCounter = ticks;
        mpSeekTarget = target;
    }
    // Called once a path became orders; nothing at this layer.
    void PostProcessPath(KRSequenceElement*) override {}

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
    int32_t mlWaitCounter = 0;            // ticks of a wait or seek; -1 while a path is asked for
    KRElement* mpSeekTarget = nullptr;    // the element sought; not owned
};
