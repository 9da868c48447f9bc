// The script services over the view: the zoom, the camera's scroll and
// jump to a script point, the map, and an element's dot on the minimap.
#include <cstdint>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/level/KRMinimap.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/spatial/KRPointScript.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
// Turns script calls about the view into values stored on the level's engine or an element, or
// into a call on the minimap. Both scroll services go through ScrollTo, which leaves a target and
// a speed on the engine, while the jump writes the view itself; they share CameraPoint for the
// lookup and CheckLocationIsValidForCamera for the final position. Arguments are checked before
// anything is stored, so a refused call changes nothing.
const char* const kSource = "game/scripting/KRScriptCamera";

// The speed of a plain camera scroll.
constexpr float kScrollSpeed = 2.0f;

// The point a camera service was given, or null after a report.
const KRPointScript* CameraPoint(int32_t location, const char* service) {
    KRObjectScript* object = KRScript::FindLocation(location);
    // The kind must be tested before the cast, because static_cast checks nothing at run time and
    // reading another kind of object as a KRPointScript would be undefined behaviour. A null
    // object and a wrong kind share the report below.
    if (object != nullptr && object->mulObjectKind == KRObjectScript::kKindPoint)
        return static_cast<const KRPointScript*>(object);
    QLError(false, kSource, __LINE__, "Script Error: %s to a location which is not a point.", service);
    return nullptr;
}

bool ScrollTo(int32_t location, float speed, const char* service) {
    KREngine* engine = KRScript::LevelEngine(service);
    // Without an engine the location isn't looked up, so CameraPoint reports only when an engine
    // exists. The one null test below covers both failures.
    const KRPointScript* point = engine != nullptr ? CameraPoint(location, service) : nullptr;
    if (point == nullptr) return false;
    // The centre is kept so that a loaded game places the target again
    // for its own screen.
    engine->mpointCameraTargetCentre = *point;
    // This is the point as returned by the camera check, whereas mpointCameraTargetCentre holds
    // the script's point unaltered.
    engine->mpointCameraTarget = KRScript::CheckLocationIsValidForCamera(*point);
    engine->mfCameraTravelSpeed = speed;
    return true;
}

// The minimap dots a script may choose; the humans' own dots last.
bool IsDotCode(int32_t code) {
    // Only exact matches pass: 102 is accepted, 103 isn't. A code added here also needs a colour
    // case in CustomizeMinimapDisplay, unless it is to keep the element's colours.
    for (int32_t valid : {0, 1, 100, 101, 102, 200, 201, 202, 300, 301, 302, 400, 401, 500, 111, 222, 333})
        if (code == valid) return true;
    return false;
}
}  // namespace

bool KRScript::SetZoomLevel(float zoom) {
    // Comparing floats for equality works because 0.5, 1 and 2 are exact in binary. Another value,
    // such as 1.5, is refused before the engine is even fetched.
    if (zoom != 2.0f && zoom != 0.5f && zoom != 1.0f) {
        QLError(false, kSource, __LINE__, "Wanted zoom level is incorrect");
        return false;
    }
    KREngine* engine = LevelEngine("SetZoomLevel");
    if (engine == nullptr) return false;
    engine->mfZoomRequested = zoom;
    return true;
}

bool KRScript::SetCameraScrollTo(int32_t location) { return ScrollTo(location, kScrollSpeed, "SetCameraScrollTo"); }

bool KRScript::SetCameraScrollSlowlyTo(int32_t location, float speed) {
    return ScrollTo(location, speed, "SetCameraScrollSlowlyTo");
}

bool KRScript::SetCameraJumpTo(int32_t location) {
    KREngine* engine = LevelEngine("SetCameraJumpTo");
    const KRPointScript* point = engine != nullptr ? CameraPoint(location, "SetCameraJumpTo") : nullptr;
    if (point == nullptr) return false;
    // Unlike a scroll, the jump leaves the camera target and travel speed as they were; it
    // replaces the view and clears mbViewValid with it.
    engine->mpointView = CheckLocationIsValidForCamera(*point);
    engine->mbViewValid = 0;
    return true;
}

bool KRScript::DisplayMap(bool open) {
    if (KRMinimap::mpMinimap == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: DisplayMap called without a minimap.");
        return false;
    }
    KRMinimap::mpMinimap->DisplayMap(open, false);
    return true;
}

void KRScript::CustomizeMinimapDisplay(int32_t element, int32_t code) {
    KRElement* found = FindElement(element);
    if (found == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to customize minimap display of invalid actor.");
        return;
    }
    // These codes pass IsDotCode too, so the human test has to stand on its own, and ahead of the
    // writes, so that a refused element keeps its dot.
    if (code == 111 || code == 222 || code == 333) {
        if ((found->mulType & 7) != KRelementTypeHuman) {
            QLError(false, kSource, __LINE__,
                    "Script Error: Minimap display codes 111, 222, 333 only valid for humans.");
            return;
        }
    }
    if (!IsDotCode(code)) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to customize minimap display with illegal dot ID.");
        return;
    }
    // The dot is stored for every accepted code, including those that leave through the default
    // case. Code 201 stores 201 and puts red in all three colours; code 400 stores 400 and changes
    // no colour.
    found->muwMinimapDot = static_cast<uint16_t>(code);
    uint16_t colour = 0;
    switch (code) {
        case 100: case 101: case 102: case 111: colour = QLDrawManager::CreateColor(165, 255, 82); break;
        case 200: case 201: case 202: case 222: colour = QLDrawManager::CreateColor(255, 0, 0); break;
        case 300: case 301: case 302: case 333: colour = QLDrawManager::CreateColor(0, 190, 255); break;
        default: return;  // the other dots keep the element's colours
    }
    found->muwMinimapColour1 = found->muwMinimapColour2 = found->muwMinimapColour3 = colour;
}

int32_t VMCoreCustom::ISetCameraScrollTo(VMNativeStack* stack) { return SetCameraScrollTo(stack->GetInt(0)); }
int32_t VMCoreCustom::ISetCameraScrollSlowlyTo(VMNativeStack* stack) {
    return SetCameraScrollSlowlyTo(stack->GetInt(0), stack->GetFloat(1));
}
int32_t VMCoreCustom::ISetCameraJumpTo(VMNativeStack* stack) { return SetCameraJumpTo(stack->GetInt(0)); }
int32_t VMCoreCustom::ISetZoomLevel(VMNativeStack* stack) { return SetZoomLevel(stack->GetFloat(0)); }
int32_t VMCoreCustom::IDisplayMap(VMNativeStack* stack) { return DisplayMap(stack->GetBool(0)); }
int32_t VMCoreCustom::ICustomizeMinimapDisplay(VMNativeStack* stack) {
    CustomizeMinimapDisplay(stack->GetInt(0), stack->GetInt(1));
    return 0;
}

void VMCoreCustom::RegisterCameraNatives(VMNativeTable& table) {
    table.Register({
        {1, ISetCameraScrollTo, "ISetCameraScrollTo"},
        {2, ISetCameraScrollSlowlyTo, "ISetCameraScrollSlowlyTo"},
        {3, ISetCameraJumpTo, "ISetCameraJumpTo"},
        {4, ISetZoomLevel, "ISetZoomLevel"},
        {5, IDisplayMap, "IDisplayMap"},
        {193, ICustomizeMinimapDisplay, "ICustomizeMinimapDisplay"},
    });
}
