// The script services over locations: the level's script points, lines
// and zones by id, points made where an element stands, sending elements
// away and back, distances and zones.
#include <cstdint>

#include "engine/QLError.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLineScript.h"
#include "game/spatial/KRPointScript.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSectorScript.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"
#include "script/VMHandleRegistry.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
const char* const kSource = "game/scripting/KRScriptLocations";

// Numbers of the points made for the scripts start above every id of the
// script-object table.
constexpr uint32_t kFirstMadeLocation = 0x10000;
// Counts the points made and is never reset here, so a new point moves on to the next number even
// after older points are gone.
uint32_t gulNextMadeLocation = 0;

// The low two bits of the type decide: 3 and 1 pass, 0 and 2 do not. A type of 7 passes (7 & 3 is
// 3), one of 6 fails (6 & 3 is 2).
bool IsActorOrObject(const KRElement* element) { return (element->mulType & 3) == 3 || (element->mulType & 3) == 1; }

// The object a horse carries, which leaves and comes back with it.
KRElement* HorseLoadOf(KRElement* element) {
    // The type is compared first, so the cast is tried only on horses. A horse that carries
    // nothing also gives null, and the callers then have no load to change.
    if (element->mulType != KRelementTypeHorse) return nullptr;
    auto* horse = dynamic_cast<KRElementActorHorse*>(element);
    return horse != nullptr && horse->mpAttachedObject != nullptr ? KRElementOf(horse->mpAttachedObject) : nullptr;
}


// The zone a word names, or null.
KRSectorScript* ZoneLocation(int32_t handle) {
    // The kind is checked before the static_cast, which makes no check of its own: a point or line
    // cast to a sector would be read as the wrong type.
    KRObjectScript* location = KRScript::FindLocation(handle);
    if (location == nullptr || location->mulObjectKind != KRObjectScript::kKindSector) return nullptr;
    return static_cast<KRSectorScript*>(location);
}

// Keeps a new point in the storage under a handle of its own; beyond the
// cap the oldest point is given back and its handle forgotten.
uint32_t StoreLocation(KRPointScript* point) {
    // Room is made before the new point goes in, so this function never takes the list past
    // kMaxStoredLocations. The point must be deleted while entry 0 still holds it; DeleteFirst
    // then drops the entry, leaving no pointer to a deleted point. A script that needs a made
    // point for long can lose it this way.
    if (KRScript::mlistLocationStorage.Count() >= KRScript::kMaxStoredLocations) {
        delete KRScript::mlistLocationStorage[0].mpLocation;  // its handle goes with it
        KRScript::mlistLocationStorage.DeleteFirst();
    }
    KRlocation location;
    location.mpLocation = point;
    KRScript::mlistLocationStorage.InsertLast(location);
    // The remainder keeps the numbers from 0x10000 up to kMaxNumber - 1: the first point gets
    // 0x10000, the second 0x10001, and after range points the count starts over at 0x10000.
    const uint32_t range = VMHandleRegistry::kMaxNumber - kFirstMadeLocation;
    const uint32_t number = kFirstMadeLocation + gulNextMadeLocation++ % range;
    // Registered as KRObjectScript*, the type that FindLocation gives back, because a derived
    // pointer may differ in address from its base when a class has several bases.
    return VMHandleRegistry::Register(VMhandleKind::Location, number, static_cast<KRObjectScript*>(point));
}
}  // namespace

// Null stands both for a handle that finds nothing and for a line or zone, so callers need one
// test for either and report it in their own words.
KRPointScript* KRScript::FindPoint(int32_t handle) {
    KRObjectScript* location = FindLocation(handle);
    if (location == nullptr || location->mulObjectKind != KRObjectScript::kKindPoint) return nullptr;
    return static_cast<KRPointScript*>(location);
}

// Returns a copy, so the position stays valid after StoreLocation has deleted the point it came
// from. The sector is still shared by pointer.
KRposition KRScript::PointPosition(const KRPointScript& point) {
    KRposition position;
    position.mfX = point.x;
    position.mfY = point.y;
    position.mpSector = point.mpSector;
    position.muwLevel = point.muwLevel;
    return position;
}

// An id of -1 gives 0 without a message. Otherwise only the low 16 bits count: 0x20005 names entry
// 5. The mask also makes the index non-negative, so the upper bound is the only one tested. A
// missing grid, an index past the end and an empty entry all end in the same report.
int32_t KRScript::GetLocation(int32_t id) {
    if (id == -1) return 0;
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    const int index = id & 0xFFFF;
    KRObjectScript* object = nullptr;
    if (grid != nullptr && index < grid->mArrayScriptObjects.Count()) object = grid->mArrayScriptObjects[index];
    if (object == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to acces an invalid location ID.");
        return 0;
    }
    // A location is registered the first time a script is handed it.
    uint32_t handle = VMHandleRegistry::GetHandle(VMhandleKind::Location, object);
    // A handle of 0 means the object is not registered yet. Its table index becomes its number,
    // which is at most 0xFFFF and so stays below the numbers of made points. Asking again for the
    // same id finds the handle already there.
    if (handle == 0) handle = VMHandleRegistry::Register(VMhandleKind::Location, static_cast<uint32_t>(index), object);
    return static_cast<int32_t>(handle);
}

// Makes a new point on each call that finds an element, so two calls for one actor give two
// handles and use two places in the capped storage.
int32_t KRScript::GetActorLocation(int32_t element) {
    const KRElement* found = FindElement(element);
    if (found == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to get the location of an invalid actor.");
        return 0;
    }
    auto* point = new KRPointScript;
    // The storage owns the point from here on, which is why the refusal below returns without
    // deleting it.
    const uint32_t handle = StoreLocation(point);
    if (!IsActorOrObject(found)) {
        QLError(false, kSource, __LINE__,
                "Script Error: Unable to retrieve location information, trying to query an uncompatible object (ask "
                "Orvelle)");
        return 0;
    }
    // The fields are copied, so the point marks where the element stood at this moment and does
    // not follow it.
    const KRSprite* sprite = found->mpSprite;
    point->x = sprite->mPositionMap.x;
    point->y = sprite->mPositionMap.y;
    point->muwLevel = sprite->muwLevel;
    point->mpSector = sprite->mpSector;
    return static_cast<int32_t>(handle);
}

// Location 0 takes the element out of the game; another word must name a point, where the element
// is then placed, coming back into play if it was out.
bool KRScript::SetActorLocation(int32_t element, int32_t location) {
    KRElement* found = FindElement(element);
    if (found == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to set the location of an invalid actor.");
        return false;
    }
    if (location == 0) {
        found->mbInPlay = 0;
        found->mbOutOfGame = 1;
        const KRElementActorNPC* npc = KRElementActorNPCOf(found);
        if (npc != nullptr && npc->mbScriptLocked == 0) {
            QLError(false, kSource, __LINE__,
                    "Script Error: Trying to send an NPC with unlocked AI to Honolulu, this is VERBOTEN!");
            return false;
        }
        const auto* actor = dynamic_cast<const KRElementActor*>(found);
        if (KRElement::IsPCType(found->mulType) && actor != nullptr && actor->mbSelectable != 0) {
            QLError(false, kSource, __LINE__,
                    "Script Error: Trying to send an enabled PC to Honolulu, this is VERBOTEN!");
            return false;
        }
        // A horse's load goes away with it.
        if (KRElement* load = HorseLoadOf(found)) load->mbInPlay = 0;
        return true;
    }
    // The test is on mbOutOfGame, not mbInPlay: an element that is out of play for some other
    // reason is moved without being put back into play.
    if (found->mbOutOfGame != 0) {
        found->mbInPlay = 1;
        found->mbOutOfGame = 0;
        if (KRElement* load = HorseLoadOf(found)) load->mbInPlay = 1;
    }
    const KRPointScript* point = KRScript::FindPoint(location);
    if (point == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to set the actor position using a wrong location type.");
        return false;
    }
    if (!IsActorOrObject(found)) {
        QLError(false, kSource, __LINE__,
                "Script Error: Unable to set a location, trying to use an uncompatible object (ask Orvelle)");
        return false;
    }
    KRSprite* sprite = found->mpSprite;
    // A point carries position, level and sector together, and all three are written before the
    // sprite's derived position and display order are computed again below.
    sprite->SetPositionMap(*point);
    sprite->muwLevel = point->muwLevel;
    sprite->mpSector = point->mpSector;
    // The sector may be null, so it is tested before its type is read. The type bits then decide
    // whether the cast is worth trying, and the cast confirms the class.
    const bool onMotionArea = point->mpSector != nullptr && (point->mpSector->mulType & 3) == 3;
    const auto* area = onMotionArea ? dynamic_cast<const KRSectorMotionArea*>(point->mpSector) : nullptr;
    // Missing a motion area does not end the placement: after the report the sprite is still
    // computed at the new point and the result is true. Only SetObstacle is left out.
    if (area == nullptr) {
        // Only a motion area has projection areas to ask.
        QLError(true, kSource, __LINE__, "VERBOTEN SCRIPT : Character not lying on motion area (%f,%f) !",
                static_cast<double>(point->x), static_cast<double>(point->y));
    } else {
        sprite->SetObstacle(area->GetProjectionArea(*point));
    }
    sprite->ComputePositionAll();
    sprite->InitializeDisplayOrder(false);
    sprite->ComputeDisplayOrder(nullptr, true);
    return true;
}

// The result is a whole number with the fraction cut off: from (0,0) to (3,4) it is 5, and a
// distance of 1.9 gives 1. A refused argument gives 0, the same as two points in one place.
int32_t KRScript::GetDistance(int32_t first, int32_t second) {
    const KRPointScript* a = KRScript::FindPoint(first);
    if (a == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: 1st argument of GetDistance is no point");
        return 0;
    }
    const KRPointScript* b = KRScript::FindPoint(second);
    if (b == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: 2nd argument of GetDistance is no point");
        return 0;
    }
    // Only x and y enter the distance; the points' levels and sectors play no part.
    const float distance = QLGeoVector2D(*a, *b).Norm();
    // Points far outside any map give the largest distance, not an overflow.
    if (!(distance < 2147483520.0f)) return distance != distance ? 0 : INT32_MAX;
    // Reached only for values under 2147483520, the largest float below 2^31, so the cast cannot
    // overflow. The negated test above also catches a NaN, which differs from itself and gives 0,
    // while infinity gives INT32_MAX.
    return static_cast<int32_t>(distance);
}

// Zone 0 is the word for no location and answers false without a message; another word that names
// no sector is reported.
bool KRScript::IsInside(int32_t element, int32_t zone) {
    if (zone == 0) return false;
    KRSectorScript* sector = ZoneLocation(zone);
    if (sector == nullptr) {
        QLError(false, kSource, __LINE__,
                "Script Error: trying to check if a character is inside a location which is not a sector.");
        return false;
    }
    KRElement* found = FindElement(element);
    if (found == nullptr) return false;
    // Elements whose low type bits are 1 count only while in play. Those with other bits go on to
    // the sector's own test whatever their mbInPlay says.
    if ((found->mulType & 3) == 1 && found->mbInPlay == 0) return false;
    return sector->IsReallyInside(found);
}

// Answers with the first entry of the sector's occupant list, so with several occupants the list's
// order decides which one the script gets. 0 means an empty zone, no zone or a refused word.
int32_t KRScript::GetAnyActorInside(int32_t zone) {
    if (zone == 0) return 0;
    const KRSectorScript* sector = ZoneLocation(zone);
    if (sector == nullptr) {
        QLError(false, kSource, __LINE__,
                "Script Error: trying to check if any character is inside a location which is not a sector.");
        return 0;
    }
    // Entry 0 is read next, so an empty list must leave here.
    if (sector->mlistOccupants.IsEmpty()) return 0;
    return ElementWord(sector->mlistOccupants[0], "GetAnyActorInside");
}

int32_t VMCoreCustom::IGetLocation(VMNativeStack* stack) { return GetLocation(stack->GetInt(0)); }
int32_t VMCoreCustom::IGetActorLocation(VMNativeStack* stack) { return GetActorLocation(stack->GetInt(0)); }
// Argument 0 is the element and argument 1 the location; the bool reaches the script as 1 or 0.
int32_t VMCoreCustom::ISetActorLocation(VMNativeStack* stack) {
    return SetActorLocation(stack->GetInt(0), stack->GetInt(1));
}
int32_t VMCoreCustom::IIsInside(VMNativeStack* stack) { return IsInside(stack->GetInt(0), stack->GetInt(1)); }
int32_t VMCoreCustom::IGetAnyActorInside(VMNativeStack* stack) { return GetAnyActorInside(stack->GetInt(0)); }
int32_t VMCoreCustom::IGetDistance(VMNativeStack* stack) { return GetDistance(stack->GetInt(0), stack->GetInt(1)); }

// These numbers must not be shared with the other two Register functions, which fill the same kind
// of table.
void VMCoreCustom::RegisterLocationNatives(VMNativeTable& table) {
    table.Register({
        {17, IGetLocation, "IGetLocation"},
        {35, IGetActorLocation, "IGetActorLocation"},
        {36, ISetActorLocation, "ISetActorLocation"},
        {37, IIsInside, "IIsInside"},
        {39, IGetAnyActorInside, "IGetAnyActorInside"},
        {127, IGetDistance, "IGetDistance"},
    });
}
