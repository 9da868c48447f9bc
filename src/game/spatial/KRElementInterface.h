// What the spatial model reads of a level element, which lies above it and
// implements this from its sprite. A sector that holds a pointer to an
// element or an actor reaches this side of it through KRElementInterfaceOf,
// defined in the folder where that class is complete.
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "geometry/QLGeoPoint2D.h"

class KRElement;
class KRElementActor;
class KRElementActorPC;
class KRElementObject;
class KRMobileInterface;
class KRPositionInterface;
class KRRepulsiveLine;
class KRRepulsivePoint;
class KRSprite;

class KRElementInterface {
public:
    virtual ~KRElementInterface() = default;

    // The layer the element stands on.
    virtual uint16_t GetLevel() const = 0;
    // Serial number of the sector it stands in; 0xFFFF for none.
    virtual uint16_t GetSectorNumber() const = 0;
    // Where it is drawn: (x, y - z).
    virtual QLGeoPoint2D GetMapPoint() const = 0;
    // The element itself, as the script events take it.
    virtual KRElement* GetElement() = 0;
    // Its type bits: objects have bits & 3 = 1, actors & 3 = 3, a horse 259.
    virtual uint32_t GetTypeBits() const = 0;
    // The element as an actor; null for an element of another class.
    virtual KRElementActor* AsActor() { return nullptr; }
    // Its body's anti-collision radius, which a position following it reads.
    virtual float GetRadius() const = 0;
    // The element as a vehicle; null for an element of another class.
    virtual KRMobileInterface* AsMobile() { return nullptr; }

    // What the anti-collision step of a moving body reads of the elements
    // near it: whether the element is still in play, its sprite's
    // position, and the repulsive points and lines it carries for that
    // body, appended at the lists' tails.
    virtual bool IsInPlay() const = 0;
    virtual KRPositionInterface* GetPositionInterface() = 0;
    virtual void GetRepulsiveObjects(QLList<KRRepulsivePoint*>& points, QLList<KRRepulsiveLine*>& lines,
                                     KRPositionInterface* asker) = 0;
    // Its sprite, which the marker icons place themselves by.
    virtual KRSprite* GetSprite() const = 0;
    // What a railroad sector reads and sets of an element on its track:
    // the animation its sprite plays and its sprite's display-order bias.
    virtual uint32_t GetSpriteAnimation() const = 0;
    virtual int32_t GetDisplayOrderBias() const = 0;
    virtual void SetDisplayOrderBias(int32_t bias) = 0;
};

// Null for null. Defined in level/ and actors/, and for a character and
// an object in characters/ and objects/.
KRElementInterface* KRElementInterfaceOf(KRElement* element);
KRElementInterface* KRElementInterfaceOf(KRElementActor* actor);
KRElementInterface* KRElementInterfaceOf(KRElementActorPC* character);
KRElementInterface* KRElementInterfaceOf(KRElementObject* object);
