#include "SavedSections.h"

#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementProjectile.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceClock.h"
#include "game/sound/KRSoundSourceManager.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSectorScript.h"
#include "game/sprite/KRSprite.h"

namespace SavedSections {
namespace {

// An element of no class: the base record and the sprite's section; and
// an actor for the references of script zones.
template <class Base>
class FuzzPlaced : public Base {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLFile&) override { return 0; }
};
using FuzzElement = FuzzPlaced<KRElement>;
using FuzzActor = FuzzPlaced<KRElementActor>;

KRElement* MakeElement(KREngine& engine) {
    engine.marrayElements.InsertLast(new FuzzElement);  // number 0
    auto* element = new FuzzElement;                    // number 1, so the seeds carry a non-zero number
    element->muwMinimapColour1 = 0xF800;
    element->muwMinimapDot = 222;
    element->muwKind = 0x1001;
    element->mpointRelocate = QLGeoPoint2D(300.5f, 120.0f);
    element->mwScriptIndex = 4;
    element->mulShadowZone = 9;
    engine.marrayElements.InsertLast(element);
    return element;
}

// The sound with the sound option off, so reading a part changes nothing
// it then writes: a running clock and a repeating source of two points.
KRSound* MakeSound() {
    gGlobalOptions.SetDefaults();
    gGlobalOptions.mbSoundOption = 0;
    auto* sound = new KRSound(0);
    auto* clock = new KRSoundSourceClock;
    clock->Start(QLGeoPoint2D(40.0f, 60.0f));
    auto* source = new KRSoundSource;
    source->mulKind = 2;
    source->mulSampleID = 201;
    source->muwLongestDelay = 90;
    source->muwCountdown = 12;
    source->mvectorPoints = {QLGeoPoint2D(10.0f, 20.0f), QLGeoPoint2D(300.0f, 20.0f)};
    source->mbSwitchedOn = 1;
    sound->mpSourceManager->mvectorSources = {clock, nullptr, source};
    sound->mulQuietLevel = 100;
    sound->muwLoopIndex = 1;
    return sound;
}

// A zone with two actors inside (numbers 2 and 3); element 1 is no actor.
KRSectorScript* MakeZone(KREngine& engine) {
    auto* zone = new KRSectorScript;
    for (int i = 0; i < 2; ++i) {
        auto* actor = new FuzzActor;
        engine.marrayElements.InsertLast(actor);
        zone->mlistOccupants.InsertLast(actor);
    }
    return zone;
}

// A door with locks and authorisations, a lift in use, and a building
// with an actor inside (number 4) and a knife (number 5).
KRDoor* MakeDoor() {
    auto* door = new KRDoor;
    door->mbLockedForSquad = 1;
    door->mbLockPickable = 1;
    door->muwSpecialAutorisationsIn = 2;
    door->mbHasSpecialAutorisations = 1;
    return door;
}

KRSectorLift* MakeLift() {
    auto* lift = new KRSectorLift;
    lift->muwOccupants = 2;
    lift->muwSquadOccupants = 1;
    lift->mbGoingUp = 1;
    lift->mslWait = 40;
    return lift;
}

KRSectorBuilding* MakeBuilding(KREngine& engine) {
    auto* building = new KRSectorBuilding;
    auto* actor = new FuzzActor;
    engine.marrayElements.InsertLast(actor);
    building->mlistOccupants.InsertLast(actor);
    auto* knife = new KRElementProjectile;
    engine.marrayElements.InsertLast(knife);
    building->mpKnife = knife;
    return building;
}

// A path finder whose queue holds two requests of an actor, without
// sequence elements (the manager holds none yet).
KRPathFinder* MakePathFinder(KREngine& engine) {
    static KRSequenceManager* sequences = new KRSequenceManager;
    (void)sequences;
    auto* finder = new KRPathFinder;
    KRPathFinder::mListHalfDiagonals.InsertLast(QLGeoVector2D(10.0f, 10.0f));
    auto* actor = new FuzzActor;
    engine.marrayElements.InsertLast(actor);
    for (uint8_t priority : {0, 3}) {
        auto* request = new KRpathRequest;
        request->mpActor = actor;
        request->mubPriority = priority;
        request->mulCommand = 196;
        request->mStart = QLGeoPoint2D(10.0f, 20.0f);
        request->mGoal = QLGeoPoint2D(300.0f, 40.0f);
        if (!finder->AddPathRequest(request)) delete request;
    }
    return finder;
}

}  // namespace

const std::vector<Section>& Sections() {
    static KREngine* engine = new KREngine;
    static KRElement* element = MakeElement(*engine);
    static KRSound* sound = MakeSound();
    static KRSectorScript* zone = MakeZone(*engine);
    static KRDoor* door = MakeDoor();
    static KRSectorLift* lift = MakeLift();
    static KRSectorBuilding* building = MakeBuilding(*engine);
    static KRPathFinder* pathFinder = MakePathFinder(*engine);
    static const std::vector<Section> sections = {
        {"element", [](QLFile& file) { return element->Serialize(file); }},
        {"sound", [](QLFile& file) { return sound->Serialize(file); }, false},
        {"script zone", [](QLFile& file) { return zone->Serialize(file); }, false},
        {"door", [](QLFile& file) { return door->Serialize(file); }},
        {"lift", [](QLFile& file) { return lift->Serialize(file); }},
        {"building", [](QLFile& file) { return building->Serialize(file); }, false},
        {"path requests", [](QLFile& file) { return pathFinder->Serialize(file) == 1; }, false},
    };
    return sections;
}

}  // namespace SavedSections
