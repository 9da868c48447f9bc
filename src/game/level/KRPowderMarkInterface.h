// What the level engine and the characters below the objects call of the
// level's gunpowder trail, which lies above them (objects/) and
// implements this.
#pragma once

#include <cstdint>

#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"

class KRElement;
class KRSector;
class QLFile;
class QLGeoBoundingBox2D;
class QLResourceManager;

class KRPowderMarkInterface {
public:
    virtual ~KRPowderMarkInterface() = default;

    // The trail's pictures, with the level's other static marks. 0.
    virtual int LoadFromResource(QLResourceManager* resources) = 0;
    // The trail's part of a saved game.
    virtual bool Serialize(QLFile& file) = 0;
    // One flame tick; always true.
    virtual bool Hourglass() = 0;
    // Draws the visible marks. 1.
    virtual int RefreshMark(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view) = 0;

    // A mark at the point (jittered), live or not. 1.
    virtual int AddPowderMark(const QLGeoPoint3D& point, KRSector* sector, uint16_t layer, bool live) = 0;
    // The ten start marks from the source object toward the character.
    virtual void DropStartTrail(KRElement* character) = 0;
    // Lights the trail at a mark; an index naming no mark lights nothing.
    virtual void Start(uint16_t index) = 0;
    // The latest visible mark within click distance of the point.
    virtual bool IsFocused(const QLGeoPoint2D& point, uint16_t& index) const = 0;
    // A mark's 3D point and layer; false for an index naming no mark.
    virtual bool GetMarkPlace(uint16_t index, QLGeoPoint3D& point, uint16_t& layer) const = 0;
    // A light held on the point: the mark there catches fire after a while.
    virtual bool BurnTest(const QLGeoPoint2D& point) = 0;
    // The explosive the trail leads to; null clears it, anything but an
    // object is refused.
    virtual void SetSourceObject(KRElement* object) = 0;
    virtual KRElement* GetSourceObject() const = 0;
};
