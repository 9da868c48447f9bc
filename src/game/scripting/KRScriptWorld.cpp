// The script services over the level's passages and places: doors and
// their locks, buildings, keeping buildings and zones right when a script
// moves an actor by hand, and the level's patches.
#include <cstdint>

#include "engine/QLError.h"
#include "game/actors/KRElementActor.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementMobile.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRPointScript.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSectorScript.h"
#include "game/sprite/KRSprite.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
// Passed with __LINE__ to QLError, so a report in the log names this source and the line that
// raised it.
const char* const kWorldSource = "game/scripting/KRScriptWorld";
// Shared by services that got a handle naming no fitting actor or point; passed through "%s" as an
// argument, not as the format.
const char* const kWorldWrongHandle = "Script Error: wrong handle";

// Squared distance below which the nearest door is found.
constexpr float kWorldNearestDoorRange = 90000.0f;
// The box (maximum norm) within which a point names a door.
constexpr float kWorldDoorBox = 20.0f;

// Null while no grid exists, so both door searches end with no door instead of reading a missing
// grid.
const QLArray<KRDoor*>* WorldDoors() {
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    return grid != nullptr ? &grid->mArrayDoors : nullptr;
}

// The door whose middle is nearest the point, strictly within 300; the
// first of equals.
KRDoor* WorldNearestDoor(const KRPointScript& point) {
    const QLArray<KRDoor*>* doors = WorldDoors();
    if (doors == nullptr) return nullptr;
    KRDoor* best = nullptr;
    // Has no meaning until best is set; the loop tests best for null first, so this 0 is never
    // taken for a real distance.
    uint32_t bestDistance = 0;
    for (KRDoor* door : *doors) {
        if (door == nullptr) continue;
        const float dx = door->mMiddlePoint.x - point.x;
        const float dy = door->mMiddlePoint.y - point.y;
        const float squared = dx * dx + dy * dy;
        // Squares are compared, so no root is needed: offsets of 180 and 240 give 32400 + 57600 =
        // 90000 and the door is refused, being exactly 300 away. Written as a negated "less than",
        // the test also drops a door whose distance is not a number.
        if (!(squared < kWorldNearestDoorRange)) continue;
        // The range test above keeps the value below 90000, so the conversion cannot overflow. The
        // fraction is cut off, so squares of 100.2 and 100.9 both become 100 and the door met
        // first stays.
        const auto distance = static_cast<uint32_t>(squared);
        if (best == nullptr || distance < bestDistance) {
            best = door;
            bestDistance = distance;
        }
    }
    return best;
}

// The first door whose middle lies within 20 of the point on both axes.
KRDoor* WorldFirstDoor(const KRPointScript& point, bool needsMouseSector) {
    const QLArray<KRDoor*>* doors = WorldDoors();
    if (doors == nullptr) return nullptr;
    for (KRDoor* door : *doors) {
        // A caller that goes on to use mpSectorDoor asks for needsMouseSector; a door without one
        // is then passed over and the search goes on to later doors.
        if (door == nullptr || (needsMouseSector && door->mpSectorDoor == nullptr)) continue;
        const float dx = door->mMiddlePoint.x - point.x;
        const float dy = door->mMiddlePoint.y - point.y;
        // Each axis is tested alone and strictly: offsets of 19 and 19 match although the straight
        // distance is about 26.9, while an offset of exactly 20 on either axis does not.
        if (dx < kWorldDoorBox && dx > -kWorldDoorBox && dy < kWorldDoorBox && dy > -kWorldDoorBox) return door;
    }
    return nullptr;
}

// A coordinate as the no-door reports print it.
unsigned WorldCoordinate(float value) { return static_cast<unsigned>(static_cast<int32_t>(value)); }

// The door a door service works on, or null after the service's report.
KRDoor* WorldDoorNear(int32_t location, const char* wrongType, const char* noDoor) {
    // A handle that names no point gets the wrongType report; a good point with no door in range
    // gets noDoor. The caller sees null in both cases and needs no report of its own.
    const KRPointScript* point = KRScript::FindPoint(location);
    if (point == nullptr) {
        QLError(false, kWorldSource, __LINE__, "%s", wrongType);
        return nullptr;
    }
    KRDoor* door = WorldNearestDoor(*point);
    // noDoor is itself the format string, so a text passed in must hold exactly two %u, for x and
    // then y.
    if (door == nullptr)
        QLError(false, kWorldSource, __LINE__, noDoor, WorldCoordinate(point->x), WorldCoordinate(point->y));
    return door;
}

// Common body of the three lock services; the member pointer picks which group's lock flag is
// written, and the other groups' flags stay as they were.
void WorldLockNearest(int32_t location, bool flag, uint8_t KRDoor::*lock) {
    KRDoor* door = WorldDoorNear(location, "Script Error: Trying to open a door using a wrong location type.",
                                 "Script Error: Trying to open a door, but no door found in a radius of 300 points "
                                 "around (%u, %u)");
    if (door == nullptr) return;
    door->*lock = flag ? 1 : 0;
    // Unlocking also enables the door, for whichever group it was done. Locking leaves mbEnabled
    // alone, so the two directions are not mirror images.
    if (!flag) door->mbEnabled = 1;
}

// Numbers run from 0 to Count() - 1; a number outside that, or a missing grid, gives null without
// a report, which is left to the caller. A non-null result therefore also proves that the grid
// exists.
KRSectorBuilding* WorldBuilding(int32_t number) {
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    if (grid == nullptr || number < 0 || number >= grid->mArrayBuildings.Count()) return nullptr;
    return grid->mArrayBuildings[number];
}

// The building the actor's sector is, or null.
KRSectorBuilding* WorldBuildingOf(const KRElementActor& actor) {
    // An actor without a sprite, or whose sprite stands in no sector, counts as being in no
    // building.
    if (actor.mpSprite == nullptr || actor.mpSprite->mpSector == nullptr) return nullptr;
    KRSector* sector = actor.mpSprite->mpSector;
    // The type bit is checked first, so the cast is tried only on sectors marked as buildings; it
    // still gives null if the object is of another class.
    if ((sector->mulType & KRsectorTypeBuilding) == 0) return nullptr;
    return dynamic_cast<KRSectorBuilding*>(sector);
}

// An actor of the script's element table (the teleport bookkeeping looks
// nowhere else), or null.
KRElementActor* WorldTableActor(int32_t handle) {
    KRElement* element = KRScript::FindElement(handle);
    // FindElement may find an element the table does not list; Find gives a negative index for it,
    // and it is refused here.
    if (element == nullptr || KRScript::marrayElement.Find(element) < 0) return nullptr;
    return dynamic_cast<KRElementActor*>(element);
}

// The kind has to be checked before the cast: static_cast tests nothing at run time, and a
// location of another kind, such as a point, would be read as a sector.
KRSectorScript* WorldZone(int32_t handle) {
    KRObjectScript* location = KRScript::FindLocation(handle);
    if (location == nullptr || location->mulObjectKind != KRObjectScript::kKindSector) return nullptr;
    return static_cast<KRSectorScript*>(location);
}

KRPatch* WorldPatch(int32_t number) {
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    // Only the low 16 bits count, so the index is never negative: 65539 names patch 3, and -1
    // becomes 65535, which is refused unless the table is that long.
    const int index = number & 0xFFFF;
    if (grid == nullptr || index >= grid->mArrayPatches.Count()) return nullptr;
    return grid->mArrayPatches[index];
}

// Called after a patch has been applied or reset, so that the engine no longer counts its view as
// valid. Does nothing without an engine.
void WorldInvalidateView() {
    if (KRScript::mpEngine != nullptr) KRScript::mpEngine->mbViewValid = 0;
}
}  // namespace

// Works on the door nearest the point, within 300; true locks it for the squad, false unlocks and
// enables it. GetDoorStateForPC reads the same flag.
void KRScript::LockNearestDoorForPCs(int32_t location, bool flag) {
    WorldLockNearest(location, flag, &KRDoor::mbLockedForSquad);
}

// The same search and rules as for the squad, but on the villains' flag; GetDoorStateForPC does
// not look at it.
void KRScript::LockNearestDoorForVillains(int32_t location, bool flag) {
    WorldLockNearest(location, flag, &KRDoor::mbLockedForVillains);
}

// Civilians have no flag of their own name: the lock is kept in mbLockedForOthers.
void KRScript::LockNearestDoorForCivilians(int32_t location, bool flag) {
    WorldLockNearest(location, flag, &KRDoor::mbLockedForOthers);
}

// Changes only whether the lock can be picked. It neither locks nor unlocks the door, so the
// answer of GetDoorStateForPC changes only while the squad's lock is on.
void KRScript::SetNearestDoorPellamLockPickable(int32_t location, bool flag) {
    KRDoor* door = WorldDoorNear(location,
                                 "Script Error: Trying to make a door pellamlockpickable using a wrong location type.",
                                 "Script Error: Trying to make a door pellamlockpickable, but no door found in a "
                                 "radius of 300 points around (%u, %u)");
    if (door != nullptr) door->mbLockPickable = flag ? 1 : 0;
}

// Gives 0 for a door not locked for the squad, 1 for a locked one that can be picked and 2 for a
// locked one that cannot. A wrong location or no door in range also gives 0, after its report.
int32_t KRScript::GetDoorStateForPC(int32_t location) {
    const KRDoor* door = WorldDoorNear(location,
                                       "Script Error: Trying to ask door state for PC using a wrong location type.",
                                       "Script Error: Trying to ask door state for PC, but no door found in a radius "
                                       "of 300 points around (%u, %u)");
    if (door == nullptr || !door->mbLockedForSquad) return 0;
    return door->mbLockPickable ? 1 : 2;
}

void KRScript::SpecialAutorisation(int32_t character, bool inwards, int32_t location) {
    KRElement* element = FindElement(character);
    // The type is asked before the cast, so an actor that is not a PC ends up null and gets the
    // same report as a handle that names nothing.
    auto* actor = element != nullptr && KRElement::IsPCType(element->mulType) ? dynamic_cast<KRElementActor*>(element)
                                                                                : nullptr;
    if (actor == nullptr) {
        QLError(false, kWorldSource, __LINE__, "Special door autorisation for a non PC !");
        return;
    }
    const KRPointScript* point = FindPoint(location);
    // Uses the narrow box of 20 instead of the 300 range, so the script's point must lie
    // practically on the door's middle. A wrong location and a missing door share one report.
    KRDoor* door = point != nullptr ? WorldFirstDoor(*point, false) : nullptr;
    if (door == nullptr) {
        QLError(false, kWorldSource, __LINE__, "Door for special autorisation not found !");
        return;
    }
    door->SpecialAutorisation(actor, inwards);
}

void KRScript::ActivateDoorMouseSector(bool active, int32_t location) {
    const KRPointScript* point = FindPoint(location);
    // Asking for a mouse sector here is what makes the use of mpSectorDoor below valid; a door
    // without one is never returned.
    KRDoor* door = point != nullptr ? WorldFirstDoor(*point, true) : nullptr;
    if (door == nullptr) {
        QLError(false, kWorldSource, __LINE__, "Door for activation not found !");
        return;
    }
    door->mpSectorDoor->mbActive = active ? 1 : 0;
}

// The answer comes from the sector the actor's sprite stands in, not from a list kept by the
// building.
bool KRScript::IsInsideBuilding(int32_t actor, int32_t building) {
    auto* found = dynamic_cast<KRElementActor*>(FindElement(actor));
    if (found == nullptr) {
        QLError(false, kWorldSource, __LINE__, "%s", kWorldWrongHandle);
        return false;
    }
    const KRSectorBuilding* inside = WorldBuildingOf(*found);
    // -1 asks whether the actor is in any building at all. It has to be handled before the lookup,
    // which refuses negative numbers and would report a missing building.
    if (building == -1) return inside != nullptr;
    const KRSectorBuilding* wanted = WorldBuilding(building);
    if (wanted == nullptr) {
        QLError(false, kWorldSource, __LINE__, "Building %d does not exist !", static_cast<int>(building));
        return false;
    }
    // Compares the objects themselves; wanted is not null here, so an actor in the open gives
    // false.
    return inside == wanted;
}

// Everything is checked before the actor is touched, so a refused call leaves him where he was and
// still in play.
void KRScript::PutActorInBulding(int32_t actor, int32_t building) {
    auto* found = dynamic_cast<KRElementActor*>(FindElement(actor));
    if (found == nullptr) {
        QLError(false, kWorldSource, __LINE__, "%s", kWorldWrongHandle);
        return;
    }
    KRSectorBuilding* target = WorldBuilding(building);
    if (target == nullptr) {
        QLError(false, kWorldSource, __LINE__, "Building %d does not exist !", static_cast<int>(building));
        return;
    }
    // Actors are put in at the inside of the first door; a building
    // without one has no inside to stand on.
    if (target->mlistDoors.IsEmpty() || target->mlistDoors[0] == nullptr) {
        QLError(false, kWorldSource, __LINE__, "Building %d has no door to put an actor in !",
                static_cast<int>(building));
        return;
    }
    const KRDoor* door = target->mlistDoors[0];
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    // The grid needs no null test, since WorldBuilding found the target through it. The actor goes
    // on the highest layer: 3 layers give 2, and 0 layers give 0 instead of wrapping round to
    // 65535.
    const uint16_t level = grid->muwNumberOfLayers > 0 ? grid->muwNumberOfLayers - 1 : 0;
    // Out of play while inside, as a walk through the door leaves him;
    // walking out puts him back.
    found->mbInPlay = 0;
    // mSecondPoint is the door's point on the inside. The sector is handed over with the position,
    // and the building is told through Enter once he has been placed.
    found->PlaceAt(level, target, door->mSecondPoint);
    target->Enter(found);
}

// The doors follow the building: closing it disables them and opening it enables them, overwriting
// whatever mbEnabled held before. The lock flags are not touched.
void KRScript::SetBuildingActive(int32_t building, bool active) {
    KRSectorBuilding* target = WorldBuilding(building);
    if (target == nullptr) {
        QLError(false, kWorldSource, __LINE__, "Building %d does not exist !", static_cast<int>(building));
        return;
    }
    target->mbActive = active ? 1 : 0;
    for (KRDoor* door : target->mlistDoors)
        if (door != nullptr) door->mbEnabled = active ? 1 : 0;
}

void KRScript::SetBuildingAsTrainWaggon(int32_t building, int32_t element) {
    // Accepted during ticks 0 and 1 only; from tick 2 on, or without an engine, the call is
    // refused with a report.
    if (mpEngine == nullptr || mpEngine->mulTick >= 2) {
        QLError(false, kWorldSource, __LINE__,
                "Script Error: SetBuildingAsTrainWaggon can only be called during initialization");
        return;
    }
    const KRSectorBuilding* target = WorldBuilding(building);
    KRElementMobile* mobile = nullptr;
    // Here the element is an index into the engine's own list, not a handle for FindElement, so
    // the range is checked by hand. An element that is not a mobile leaves the pointer null.
    if (element >= 0 && element < mpEngine->marrayElements.Count())
        mobile = dynamic_cast<KRElementMobile*>(mpEngine->marrayElements[element]);
    // One report covers both failures, so its text names the building even when the element was
    // the wrong one.
    if (target == nullptr || mobile == nullptr) {
        QLError(false, kWorldSource, __LINE__, "Script Error: Illegal building for SetBuildingAsTrainWaggon");
        return;
    }
    for (KRDoor* door : target->mlistDoors) mobile->AddTrainDoor(door);
}

// Sets the permission for one NPC; there is no argument for taking it back.
void KRScript::SetCorpseExistsInBuilding(int32_t npc) {
    KRElementActorNPC* found = KRElementActorNPCOf(FindElement(npc));
    if (found == nullptr) {
        QLError(false, kWorldSource, __LINE__,
                "Trying to give special 'can take in building even dead' authorization to non NPC");
        return;
    }
    found->mbCorpseInBuilding = 1;
}

void KRScript::ForceEmergencyBoxForMotionArea(int32_t location) {
    const KRPointScript* point = FindPoint(location);
    if (point == nullptr) {
        QLError(false, kWorldSource, __LINE__, "%s", kWorldWrongHandle);
        return;
    }
    // The sector comes from the point itself, so no search of the grid is made; a point without a
    // sector ends in the report below.
    KRSector* sector = point->mpSector;
    // The masked value is compared with the whole constant, so a sector carrying only part of its
    // bits would not pass as a motion area.
    auto* area = sector != nullptr && (sector->mulType & KRsectorTypeMotionArea) == KRsectorTypeMotionArea
                     ? dynamic_cast<KRSectorMotionArea*>(sector)
                     : nullptr;
    if (area == nullptr) {
        QLError(false, kWorldSource, __LINE__,
                "ICH GLAUB, ICH TRÄUM : Trying to force emergency box on a sector that is not a motion area !");
        return;
    }
    area->mbEmergencyBox = 1;
}

// Must run before the script moves the actor: the building is worked out from the sector he stands
// in now, and after the move the old one could no longer be found this way. The counterpart for
// the arrival is AddToHisNewBuildingAfterTeleport.
bool KRScript::CleanFromHisBuildingBeforeTeleport(int32_t actor) {
    KRElementActor* found = WorldTableActor(actor);
    if (found == nullptr) {
        QLError(false, kWorldSource, __LINE__, "Script Error: You tried to clean an illegal actor from a building");
        return false;
    }
    KRSectorBuilding* building = WorldBuildingOf(*found);
    // Being in the open is an error here, not a quiet success, so a script should call this only
    // for an actor known to be inside.
    if (building == nullptr) {
        QLError(false, kWorldSource, __LINE__,
                "Script Error: You tried to clean an actor from a building who was on open air");
        return false;
    }
    building->Leave(found);
    return true;
}

// Must run after the move, when the sprite already stands in the new building's sector; called
// earlier, it would enter him into the building he is leaving.
bool KRScript::AddToHisNewBuildingAfterTeleport(int32_t actor) {
    KRElementActor* found = WorldTableActor(actor);
    if (found == nullptr) {
        QLError(false, kWorldSource, __LINE__, "Script Error: You tried to add an illegal actor to a building");
        return false;
    }
    KRSectorBuilding* building = WorldBuildingOf(*found);
    if (building == nullptr) {
        QLError(false, kWorldSource, __LINE__,
                "Script Error: You tried to add an actor to a building who was on open air");
        return false;
    }
    building->Enter(found);
    return true;
}

bool KRScript::CleanFromScriptZoneBeforeTeleport(int32_t actor, int32_t zone) {
    // Zone 0 stands for no zone and gives false without a report; any other handle that is not a
    // script sector is reported.
    if (zone == 0) return false;
    KRSectorScript* found = WorldZone(zone);
    if (found == nullptr) {
        QLError(false, kWorldSource, __LINE__, "Script Error: You tried to clean an actor from an illegal script zone");
        return false;
    }
    KRElementActor* who = WorldTableActor(actor);
    if (who == nullptr) {
        QLError(false, kWorldSource, __LINE__, "Script Error: You tried to clean an illegal actor from a script zone");
        return false;
    }
    // Leave is called only for an actor on the occupant list, so a second clean of one who is no
    // longer listed ends in the report.
    if (found->mlistOccupants.Find(who) < 0) {
        QLError(false, kWorldSource, __LINE__,
                "Script Error: You tried to clean an actor from a script zone who wasn't inside");
        return false;
    }
    found->Leave(who);
    return true;
}

bool KRScript::AddToScriptZoneAfterTeleport(int32_t actor, int32_t zone) {
    // Zone 0 is turned away quietly here too, before any lookup. The zone is checked ahead of the
    // actor, so when both are wrong only the zone is reported.
    if (zone == 0) return false;
    KRSectorScript* found = WorldZone(zone);
    if (found == nullptr) {
        QLError(false, kWorldSource, __LINE__, "Script Error: You tried to add an actor to an illegal script zone");
        return false;
    }
    KRElementActor* who = WorldTableActor(actor);
    if (who == nullptr) {
        QLError(false, kWorldSource, __LINE__, "Script Error: You tried to add an illegal actor to a script zone");
        return false;
    }
    // Only an actor the zone already lists is let in again.
    if (found->mlistOccupants.Find(who) < 0) {
        QLError(false, kWorldSource, __LINE__,
                "Script Error: You tried to add an actor to a script zone who wasn't inside");
        return false;
    }
    found->Enter(who);
    return true;
}

// An unknown patch gives false without a report, so a script cannot tell it from a patch that
// exists but is not applied.
bool KRScript::IsPatchApplied(int32_t patch) {
    const KRPatch* found = WorldPatch(patch);
    return found != nullptr && found->mbApplied != 0;
}

// True means the patch exists, not that it changed: Apply is called without asking whether the
// patch was applied already.
bool KRScript::ApplyPatch(int32_t patch) {
    KRPatch* found = WorldPatch(patch);
    if (found == nullptr) return false;
    found->Apply();
    // Comes after the patch has done its work; an unknown patch returns earlier and leaves the
    // view valid.
    WorldInvalidateView();
    return true;
}

// The way back from ApplyPatch, with the same lookup and the same meaning of the result; mbApplied
// is not asked first.
bool KRScript::ResetPatch(int32_t patch) {
    KRPatch* found = WorldPatch(patch);
    if (found == nullptr) return false;
    found->ForceReset();
    WorldInvalidateView();
    return true;
}

// The native wrappers take their arguments from the stack by position, counted from 0 in the order
// of the service's parameters, and hand a bool back to the script as 1 or 0.
int32_t VMCoreCustom::IIsInsideBuilding(VMNativeStack* stack) {
    return IsInsideBuilding(stack->GetInt(0), stack->GetInt(1)) ? 1 : 0;
}
int32_t VMCoreCustom::IIsPatchApplied(VMNativeStack* stack) { return IsPatchApplied(stack->GetInt(0)) ? 1 : 0; }
int32_t VMCoreCustom::IApplyPatch(VMNativeStack* stack) { return ApplyPatch(stack->GetInt(0)) ? 1 : 0; }
int32_t VMCoreCustom::IResetPatch(VMNativeStack* stack) { return ResetPatch(stack->GetInt(0)) ? 1 : 0; }
int32_t VMCoreCustom::ICleanFromHisBuildingBeforeTeleport(VMNativeStack* stack) {
    return CleanFromHisBuildingBeforeTeleport(stack->GetInt(0)) ? 1 : 0;
}
int32_t VMCoreCustom::IAddToHisNewBuildingAfterTeleport(VMNativeStack* stack) {
    return AddToHisNewBuildingAfterTeleport(stack->GetInt(0)) ? 1 : 0;
}
// Argument 0 is the actor and argument 1 the zone, the same order as in the matching add service.
int32_t VMCoreCustom::ICleanFromScriptZoneBeforeTeleport(VMNativeStack* stack) {
    return CleanFromScriptZoneBeforeTeleport(stack->GetInt(0), stack->GetInt(1)) ? 1 : 0;
}
int32_t VMCoreCustom::IAddToScriptZoneAfterTeleport(VMNativeStack* stack) {
    return AddToScriptZoneAfterTeleport(stack->GetInt(0), stack->GetInt(1)) ? 1 : 0;
}
// A service without a result gives the script 0 whether it worked or not; a failure shows only in
// the QLError report.
int32_t VMCoreCustom::ILockNearestDoorForPCs(VMNativeStack* stack) {
    LockNearestDoorForPCs(stack->GetInt(0), stack->GetBool(1));
    return 0;
}
int32_t VMCoreCustom::ILockNearestDoorForVillains(VMNativeStack* stack) {
    LockNearestDoorForVillains(stack->GetInt(0), stack->GetBool(1));
    return 0;
}
int32_t VMCoreCustom::ILockNearestDoorForCivilians(VMNativeStack* stack) {
    LockNearestDoorForCivilians(stack->GetInt(0), stack->GetBool(1));
    return 0;
}
int32_t VMCoreCustom::IPutActorInBulding(VMNativeStack* stack) {
    PutActorInBulding(stack->GetInt(0), stack->GetInt(1));
    return 0;
}
int32_t VMCoreCustom::ISetBuildingActive(VMNativeStack* stack) {
    SetBuildingActive(stack->GetInt(0), stack->GetBool(1));
    return 0;
}
int32_t VMCoreCustom::ISetNearestDoorPellamLockPickable(VMNativeStack* stack) {
    SetNearestDoorPellamLockPickable(stack->GetInt(0), stack->GetBool(1));
    return 0;
}
// The direction sits between the two handles: 0 is the character, 1 the inwards flag and 2 the
// location.
int32_t VMCoreCustom::ISpecialAutorisation(VMNativeStack* stack) {
    SpecialAutorisation(stack->GetInt(0), stack->GetBool(1), stack->GetInt(2));
    return 0;
}
int32_t VMCoreCustom::ISetBuildingAsTrainWaggon(VMNativeStack* stack) {
    SetBuildingAsTrainWaggon(stack->GetInt(0), stack->GetInt(1));
    return 0;
}
// The flag comes first here and the location second, the reverse of the lock services.
int32_t VMCoreCustom::IActivateDoorMouseSector(VMNativeStack* stack) {
    ActivateDoorMouseSector(stack->GetBool(0), stack->GetInt(1));
    return 0;
}
// The state goes through unchanged as 0, 1 or 2, so it must not be squeezed to 1 or 0 like the
// yes-or-no answers.
int32_t VMCoreCustom::IGetDoorStateForPC(VMNativeStack* stack) { return GetDoorStateForPC(stack->GetInt(0)); }
int32_t VMCoreCustom::ISetCorpseExistsInBuilding(VMNativeStack* stack) {
    SetCorpseExistsInBuilding(stack->GetInt(0));
    return 0;
}
int32_t VMCoreCustom::IForceEmergencyBoxForMotionArea(VMNativeStack* stack) {
    ForceEmergencyBoxForMotionArea(stack->GetInt(0));
    return 0;
}

// Each row ties a native's number to its function and name. The numbers are written out, not taken
// from the row's place, and they have gaps: 70 is followed by 116, with 110 to 115 registered by
// the sound sources, and 122 by 165.
void VMCoreCustom::RegisterWorldNatives(VMNativeTable& table) {
    table.Register({
        {38, IIsInsideBuilding, "IIsInsideBuilding"},
        {69, IIsPatchApplied, "IIsPatchApplied"},
        {70, IApplyPatch, "IApplyPatch"},
        {116, ICleanFromHisBuildingBeforeTeleport, "ICleanFromHisBuildingBeforeTeleport"},
        {117, IAddToHisNewBuildingAfterTeleport, "IAddToHisNewBuildingAfterTeleport"},
        {118, ICleanFromScriptZoneBeforeTeleport, "ICleanFromScriptZoneBeforeTeleport"},
        {119, IAddToScriptZoneAfterTeleport, "IAddToScriptZoneAfterTeleport"},
        {120, ILockNearestDoorForPCs, "ILockNearestDoorForPCs"},
        {121, ILockNearestDoorForVillains, "ILockNearestDoorForVillains"},
        {122, ILockNearestDoorForCivilians, "ILockNearestDoorForCivilians"},
        {165, IPutActorInBulding, "IPutActorInBulding"},
        {166, ISetBuildingActive, "ISetBuildingActive"},
        {169, ISetNearestDoorPellamLockPickable, "ISetNearestDoorPellamLockPickable"},
        {178, IResetPatch, "IResetPatch"},
        {185, ISpecialAutorisation, "ISpecialAutorisation"},
        {188, ISetBuildingAsTrainWaggon, "ISetBuildingAsTrainWaggon"},
        {190, IActivateDoorMouseSector, "IActivateDoorMouseSector"},
        {194, IGetDoorStateForPC, "IGetDoorStateForPC"},
        {196, ISetCorpseExistsInBuilding, "ISetCorpseExistsInBuilding"},
        {198, IForceEmergencyBoxForMotionArea, "IForceEmergencyBoxForMotionArea"},
    });
}
