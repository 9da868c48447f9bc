// What the grid's moving-element queries read of a vehicle, and what the
// level engine calls of it; the vehicle lies above both and implements
// this. Its items are not filed in the grid's blocks: they move with the
// vehicle.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"

class KRElement;
class KRElementActor;
class KRRepulsiveLine;
class KRRepulsivePoint;
class KRSector;
class KRSectorRailroad;
class KRSightObstacle;

class KRMobileInterface {
public:
    virtual ~KRMobileInterface() = default;

    // The vehicle as an element, for the callers that collect elements.
    virtual KRElement* GetMobileElement() = 0;
    // The layer of the vehicle's position.
    virtual uint16_t GetMobileLayer() const = 0;
    // The box that covers all its sight obstacles.
    virtual const QLGeoBoundingBox2D& GetSightObstacleBox() const = 0;
    // The bounding box of its own obstacle sector.
    virtual const QLGeoBoundingBox2D& GetMovingSectorBox() const = 0;
    // That sector, whose polygon a body moving beside the vehicle must not
    // meet.
    virtual const KRSector& GetMovingSector() const = 0;
    virtual const QLArray<KRRepulsivePoint*>& GetMobileRepulsivePoints() const = 0;
    virtual const QLArray<KRRepulsiveLine*>& GetMobileRepulsiveLines() const = 0;
    virtual const QLArray<KRSightObstacle*>& GetMobileSightObstacles() const = 0;
    // The vehicle's sound sources, once the level's sound is ready (the
    // level engine calls it).
    virtual void InitializeSound() = 0;
    // Stopped by a command: it runs nobody down.
    virtual bool IsFrozen() const = 0;

    // What a railroad sector reads of its train: the ends of the vehicle
    // along its track, where its front comes to rest at the stop, its
    // speed (0 standing), its sprite's direction (0 to 15) and drawing
    // bias, and its sprite's map point.
    virtual QLGeoPoint2D GetFrontPoint() const = 0;
    virtual QLGeoPoint2D GetRearPoint() const = 0;
    virtual QLGeoPoint2D GetFrontAtStop() const = 0;
    virtual float GetMobileSpeed() const = 0;
    virtual uint16_t GetMobileDirection() const = 0;
    virtual int32_t GetMobileDisplayOrderBias() const = 0;
    virtual QLGeoPoint2D GetMobileMapPoint() const = 0;
    // Fills the vehicle's highlighted train doors over the drawn elements
    // (the level engine calls it after its element pass).
    virtual void DisplayTrainDoorsWhichShallBeDisplayed() = 0;
    // Every one of its train doors is filled at that call (the element
    // pass shows all doors).
    virtual void RequestTrainDoorsDisplay() = 0;
    // The first and last points of its path; false without a path.
    virtual bool GetTrackEnds(QLGeoPoint2D& first, QLGeoPoint2D& last) const = 0;
    // The track of a vehicle on rails; null off rails.
    virtual KRSectorRailroad* GetRailroadSector() const = 0;

    // What the strongman pushing a cart calls: hooking him on (null
    // unhooks), halting or releasing the cart, and the point at its handle
    // where he stands to push.
    virtual void Hook(KRElementActor* actor) = 0;
    virtual void SetHalted(bool halted) = 0;
    virtual QLGeoPoint2D GetHookPoint() const = 0;
};
