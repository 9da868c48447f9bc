// What the spatial model and the sprites read of the level engine, which
// lies above them and implements this. Later steps add what they call.
#pragma once

#include <cstdint>
#include <functional>

class KRElement;
class KRElementActor;
class KRElementActorPC;
class KRElementProjectile;
class KRMobileInterface;
class KRWaypoint;
template <class T>
class QLArray;
class QLFile;
class QLGeoBoundingBox2D;
class QLGeoPoint3D;
class QLRecordReader;

class KREngineInterface {
public:
    // The running level engine, set while one exists.
    static KREngineInterface* mpEngineInterface;

    KREngineInterface() { mpEngineInterface = this; }
    KREngineInterface(const KREngineInterface&) = delete;
    KREngineInterface& operator=(const KREngineInterface&) = delete;
    virtual ~KREngineInterface() {
        if (mpEngineInterface == this) mpEngineInterface = nullptr;
    }

    // The level is a night level (the night flag of the miscellaneous hunk).
    virtual bool IsNight() const = 0;
    // The percentage that darkens sprite pixels on a night level (state 14).
    virtual uint8_t GetNightBrightness() const = 0;
    // The level's shadow colour, RGB565 (state 15): 0x03FF until the
    // miscellaneous hunk sets it.
    virtual uint16_t GetShadowColour() const = 0;
    // The tick counter, raised by one each tick.
    virtual uint32_t GetTick() const = 0;

    // An actor reference of a saved section: the creation number, none for
    // an element that is not an actor. False on a stream error (reported).
    virtual bool WriteActorReference(QLFile& file, KRElementActor* actor) = 0;
    virtual bool ReadActorReference(QLRecordReader& reader, KRElementActor*& actor) = 0;
    // The same for a projectile.
    virtual bool WriteProjectileReference(QLFile& file, KRElementProjectile* projectile) = 0;
    virtual bool ReadProjectileReference(QLRecordReader& reader, KRElementProjectile*& projectile) = 0;
    // The same for a playable character (the marker icons').
    virtual bool WriteCharacterReference(QLFile& file, KRElementActorPC* character) = 0;
    virtual bool ReadCharacterReference(QLRecordReader& reader, KRElementActorPC*& character) = 0;
    // The same for any element (the path requests' targets).
    virtual bool WriteElementReference(QLFile& file, KRElement* element) = 0;
    virtual bool ReadElementReference(QLRecordReader& reader, KRElement*& element) = 0;
    // The same for a holder that may name an element made in play, read in
    // a row before the saved game makes those again: `resolve` is called
    // with the element (or none) once they exist, in the order read. Out of
    // such a row, at once.
    virtual bool ReadElementReferenceLater(QLRecordReader& reader, std::function<void(KRElement*)> resolve) {
        KRElement* element = nullptr;
        if (!ReadElementReference(reader, element)) return false;
        resolve(element);
        return true;
    }

    // Every element of the level, in the engine's order. Null beyond them.
    virtual int GetNumberOfElements() const = 0;
    virtual KRElement* GetElement(int index) const = 0;
    // The number of path-finder size indices of the loaded level; a valid
    // index is below it.
    virtual uint16_t GetNumberOfPathFinderIndices() const = 0;

    // The actor table, in level-file order: level records index it. Null
    // beyond it.
    virtual int GetNumberOfActors() const = 0;
    virtual KRElementActor* GetActor(int index) const = 0;

    // The vehicles, in creation order: the grid's moving-element queries
    // walk them. Null beyond them.
    virtual int GetNumberOfMobiles() const = 0;
    virtual KRMobileInterface* GetMobile(int index) const = 0;
    // The first playable character's upright and lying move boxes, around
    // the origin; false when the level has no such character.
    virtual bool GetFirstCharacterMoveBoxes(QLGeoBoundingBox2D& upright, QLGeoBoundingBox2D& lying) const = 0;

    // What the marker icons and impacts read and tell: whether a playable
    // character is selected, whether the view follows an element, and the
    // alert of the animals within `radius` of a point.
    virtual bool IsSelected(const KRElementActorPC* character) const = 0;
    virtual bool IsFollowing(const KRElement* element) const = 0;
    virtual void ApplyAnimalAlert(const QLGeoPoint3D& point, uint16_t radius) = 0;

    // The patrol-path test's bad leg: the leg from waypoint `index` of the
    // path turns red on the engine's bad-path display.
    virtual void AddBadPathToDisplay(const QLArray<KRWaypoint*>* path, uint16_t index) = 0;

    // What a background patch redraws: the level picture's surface and the
    // view's (0 for none), and the view's corner in map units, its size in
    // pixels and its zoom (false without a view).
    virtual uint32_t GetBackgroundSurface() const { return 0; }
    virtual uint32_t GetViewSurface() const { return 0; }
    virtual bool GetView(float& x, float& y, float& width, float& height, float& zoom) const { return false; }
};
