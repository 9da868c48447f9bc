// What the grid's moving-element queries read of a vehicle, and what the
// level engine calls of it; the vehicle lies above both and implements
// this. Its items are not filed in the grid's blocks: they move with the
// vehicle.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "geometry/QLGeoBoundingBox2D.h"

class KRElement;
class KRRepulsiveLine;
class KRRepulsivePoint;
class KRSector;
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
};
