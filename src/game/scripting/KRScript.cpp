/*
 * Holds the state the script services share and the passage between engine pointers and script
 * words. Words coming in are resolved through the handle registry, elements going out become
 * handles, and RaiseEvent passes the finished words to the machine. EmptyLevelTables clears the
 * level's share of this state, but leaves mpEngine, mpSequence and pScriptThis to others.
 */
#include "game/scripting/KRScript.h"

#include <cmath>

#include "engine/QLError.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/spatial/KRPointScript.h"
#include "game/spatial/KRposition.h"
#include "script/VMCore.h"
#include "script/VMHandleRegistry.h"

namespace {
const char* const kSource = "game/scripting/KRScript";
}

KRElement* KRScript::pScriptThis = nullptr;
KREngine* KRScript::mpEngine = nullptr;
KRSequence* KRScript::mpSequence = nullptr;
uint16_t KRScript::muwSequenceLevel = 0;
uint32_t KRScript::mulNumberOf = 0;
QLArray<std::string> KRScript::marrayString;
QLArray<KRElement*> KRScript::marrayElement;
QLList<KRlocation> KRScript::mlistLocationStorage;
QLList<KRElement*> KRScript::mlistMovingActors;
QLList<KRposition> KRScript::mlistMotionTargets;
QLList<KRElementActorNPC*> KRScript::mlistRecentlySeenSoldiers;
KRElementActorNPC* KRScript::mpRecentlySeeingActor = nullptr;
uint32_t KRScript::mulSoundSourceSlot = 0;

KRScript gScript;

KRScript::KRScript() {
    muwSequenceLevel = 0;
    mulNumberOf = 0;
}

void KRScript::EmptyLevelTables() {
    marrayElement.Destroy();
    marrayString.Destroy();
    // Deleting a location forgets its handle.
    for (KRlocation& location : mlistLocationStorage) delete location.mpLocation;
    mlistLocationStorage.Destroy();
    mlistMovingActors.Destroy();
    mlistMotionTargets.Destroy();
    mlistRecentlySeenSoldiers.Destroy();
    mpRecentlySeeingActor = nullptr;
    mulSoundSourceSlot = 0;
}

// The report does not stop the caller, which still has to test the result for null.
KREngine* KRScript::LevelEngine(const char* service) {
    if (mpEngine == nullptr)
        QLError(false, kSource, __LINE__, "Script Error: %s called without a level engine.", service);
    return mpEngine;
}

KRElement* KRScript::FindElement(int32_t handle) {
    auto* element = VMHandleRegistry::ResolveAs<KRElement>(static_cast<uint32_t>(handle), VMhandleKind::Element);
    if (element == nullptr) return nullptr;
    // Registered elements outside both tables (templates, elements of no
    // level) are not the scripts' to touch.
    if (marrayElement.Find(element) >= 0) return element;
    if (mpEngine != nullptr && mpEngine->marrayElements.Find(element) >= 0) return element;
    return nullptr;
}

KRObjectScript* KRScript::FindLocation(int32_t handle) {
    return VMHandleRegistry::ResolveAs<KRObjectScript>(static_cast<uint32_t>(handle), VMhandleKind::Location);
}

QLGeoPoint2D KRScript::CheckLocationIsValidForCamera(const QLGeoPoint2D& centre) {
    KREngine* engine = mpEngine;
    if (engine == nullptr) return centre;
    const float zoom = engine->mfZoom;
    const float w = engine->mvViewSize.x;
    const float h = engine->mvViewSize.y;
    // The corner lies half a view from the centre, in map units. With an 800 by 600 view, zoom 1
    // and a 2000 by 1500 map, centre (1900, 100) gives (1500, -200); the clamps turn that into
    // (1200, 0).
    float x = std::trunc(centre.x - w / (2.0f * zoom));
    float y = std::trunc(centre.y - h / (2.0f * zoom));
    const bool clampedX = x < 0.0f;
    const bool clampedY = y < 0.0f;
    if (clampedX) x = 0.0f;
    if (clampedY) y = 0.0f;
    if (engine->mvMapSize.x < x + w / zoom) {
        // Clamped on the left and still too wide on the right: no corner fits, so the zoom is
        // reset as well.
        if (clampedX) {
            engine->mfZoom = 1.0f;
            return QLGeoPoint2D(0.0f, 0.0f);
        }
        x = engine->mvMapSize.x - w / zoom;
    }
    // The lowest 40 screen units are not counted as view, so the corner may go 40 / zoom further
    // down than the full height would allow.
    if (engine->mvMapSize.y < y + (h - 40.0f) / zoom) {
        if (clampedY) {
            engine->mfZoom = 1.0f;
            return QLGeoPoint2D(0.0f, 0.0f);
        }
        y = engine->mvMapSize.y - (h - 40.0f) / zoom;
    }
    if (zoom == 0.5f) {
        // Half zoom keeps the corner on even map units.
        if (std::fmod(std::trunc(x), 2.0f) != 0.0f) x -= 1.0f;
        if (std::fmod(std::trunc(y), 2.0f) != 0.0f) y -= 1.0f;
    }
    return QLGeoPoint2D(x, y);
}

int32_t KRScript::ElementWord(const KRElement* element, const char* event) {
    // No element is a normal argument and passes silently; only a missing handle is reported,
    // though both reach the script as 0.
    if (element == nullptr) return 0;
    uint32_t handle = VMHandleRegistry::GetHandle(VMhandleKind::Element, element);
    if (handle == 0)
        QLError(false, kSource, __LINE__, "Script event %s: an element without a script handle is passed as none.",
                event);
    // The cast keeps the bits and FindElement casts back, so a handle the script sees as negative
    // still resolves.
    return static_cast<int32_t>(handle);
}

int32_t KRScript::RaiseEvent(VMCore* machine, const char* event, std::initializer_list<int32_t> arguments) {
    if (machine == nullptr) {
        QLError(false, kSource, __LINE__, "Script event %s raised on an object without a script machine; 0 is returned.",
                event);
        return 0;
    }
    return machine->CallEvent(event, arguments);
}
