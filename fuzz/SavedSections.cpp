#include "SavedSections.h"

#include <cstdlib>
#include <initializer_list>

#include "LevelDescription.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRTobin.h"
#include "game/characters/KRYsolde.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRQuintaro.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/level/KRMinimap.h"
#include "game/level/QLFramePannelFX.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "FuzzBrainNPC.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/npc/KRElementActorNPCCivilian.h"
#include "game/spatial/KRAmbushPoint.h"
#include "game/villain/KRElementActorNPCVillain.h"
#include "game/spatial/KRSiestaPoint.h"
#include "game/npc/KRStimulus.h"
#include "game/objects/KRElementFX.h"
#include "game/objects/KRElementFXMasked.h"
#include "game/objects/KRElementMobile.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementTarget.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRPowderMark.h"
#include "game/session/KRGame.h"
#include "game/sound/KRSound.h"
#include "game/menus/KRMenu.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceClock.h"
#include "game/sound/KRSoundSourceManager.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRGridHunks.h"
#include "LevelAIWriter.h"
#include "game/spatial/KRHikingGuide.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRPath.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSectorScript.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRGroundMark.h"
#include "game/sprite/KRPositionInterface.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRTitbits.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint3D.h"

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
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
};
using FuzzElement = FuzzPlaced<KRElement>;
using FuzzActor = FuzzPlaced<KRElementActor>;
// A player character made concrete.
class FuzzCharacter : public FuzzPlaced<KRElementActorPC> {
public:
    uint16_t MyNumberIs() const override { return 0; }
};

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

// One path finder for the process: building one frees the class-wide graph
// and motion lists that the grid's level fills. It has no worker: a read
// of its section starts the worker anew, which would run aside into the
// next input.
KRPathFinder& SharedPathFinder() {
    KRPathFinder::SetWorkerless(true);
    static KRPathFinder finder;
    return finder;
}

// Makes the manager the running one: each section that names pipeline
// objects reads and writes them through its own manager.
KRSequenceManager* Use(KRSequenceManager* manager) {
    KRSequenceManager::mpInstance = manager;
    KRSequenceManagerInterface::mpSequenceManagerInterface = manager;
    return manager;
}

// A small pipeline of actor 1's commands: a move of two orders (the second
// on element 1) and a wait in step 1, a turn in step 2; a single turn
// postponed behind the move with the wait relayed to it; the move running,
// the wait and the single turn queued.
KRSequenceManager* MakePipeline(KREngine& engine) {
    auto* manager = Use(new KRSequenceManager);
    KRElement* subject = engine.marrayElements[1];
    auto* sequence = new KRSequence;
    auto* move = new KRSequenceElement;
    move->AsGenericMove(1, KRcommandMove, subject, QLGeoPoint2D(120.0f, 80.0f), 5, nullptr, 12.5f, false, true);
    move->As3DEvent(QLGeoVector3D(1.0f, 2.0f, 3.0f), QLGeoVector3D(4.0f, 5.0f, 6.0f));
    for (uint32_t kind : {5u, 20u}) {
        auto* order = new KROrder;
        order->meKind = kind;
        order->mPoint = QLGeoPoint2D(100.0f + kind, 80.0f);
        if (kind == 20) order->mpTarget = subject;
        move->InsertOrderAsLast(order);
    }
    move->AppendToSequence(sequence);
    auto* wait = new KRSequenceElement;
    wait->AsQuickSequence(1, KRcommandIdle, subject, 40, false, 185, false);
    wait->AppendToSequence(sequence);
    auto* turn = new KRSequenceElement;
    turn->AsInteraction(2, KRcommandTurn, subject, nullptr, 3, 0, 0);
    turn->AppendToSequence(sequence);
    manager->LaunchSequence(sequence);
    move->SetState(KRsequenceStateRunning, 0);
    auto* single = new KRSequenceElement;
    single->AsInteraction(1, KRcommandTurn, subject, nullptr, 7, 0, 0);
    manager->LaunchSequenceElement(single);
    move->mpPostponed = single;
    wait->mpRelay = single;
    return manager;
}

// A path finder whose queue holds two requests of an actor, the second
// for an element of a sequence its own manager holds.
KRPathFinder* MakePathFinder(KREngine& engine, KRSequenceManager*& sequences) {
    sequences = Use(new KRSequenceManager);
    auto* element = new KRSequenceElement;
    element->AsGenericMove(1, KRcommandMoveAwaitPath, nullptr, QLGeoPoint2D(300.0f, 40.0f), 3, nullptr, 0.0f, false,
                           false);
    sequences->LaunchSequence(new KRSequence);
    element->AppendToSequence(sequences->mlstSequences[0]);
    KRPathFinder* finder = &SharedPathFinder();
    // The grid's level has no graph: give the requests their size index.
    if (KRPathFinder::mListHalfDiagonals.IsEmpty())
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
        if (priority == 3) request->mpSequenceElement = element;
        if (!finder->AddPathRequest(request)) delete request;
    }
    return finder;
}

// A small level for the grid's section: two layers with a lift, a roof
// and a wall, a building with a door and a free door, and a script zone
// with an actor inside (number 6); the wall is switched off as a shadow
// zone, so the seeds carry a zone.
const char kGridLevel[] = R"(
hunk MOVE
layer
area 0,0 0,300 300,300 300,0
area 300,0 300,300 450,300 450,0
layer
area 200,200 200,260 260,260 260,200
hunk SGHT
obstacle 20,20,0,30 20,60,0,30 60,60,0,30 60,20,0,30 projection=0,0
obstacle 200,20,0,50 200,40,0,50 240,40,0,50
hunk LIFT
lift 2 code=1 first=0/0 second=1/0 direction=4
points 190,230 195,230 200,230 310,230 305,230 300,230
polygon 200,200 200,260 260,260 260,200
hunk BUIL
building
door 1 first=250,50,0,0 middle=260,50,0,0 second=270,50,0,1
polygon 255,45 255,55 265,55 265,45
free
door 0 first=290,150,0,0 middle=300,150,0,0 second=310,150,1,0 pickable
polygon 295,140 295,160 305,160 305,140
)";

KRFastFindGrid* MakeGrid(KREngine& engine) {
    SharedPathFinder();
    // The level names its sectors and obstacles by the numbers a new level
    // engine gives them; the other sections' objects took some already.
    gswTotalNumberOfSectors = 0;
    gulTotalNumberOfSightObstacles = 0;
    auto* grid = new KRFastFindGrid;
    grid->SizeMap(8, 8);
    Bytes bytes;
    if (!LevelDescription::Parse(kGridLevel, bytes)) std::abort();
    QLRecordReader file(bytes.data(), bytes.size(), "grid.krd", "level");
    if (!KRGridHunks::ReadHunks(file, *grid, engine.marrayElements)) std::abort();
    auto* zone = new KRSectorScript;
    zone->mulType = 8;
    for (const QLGeoPoint2D& p : {QLGeoPoint2D(320, 20), QLGeoPoint2D(320, 80), QLGeoPoint2D(380, 80)}) {
        zone->AddLast(p);
        zone->mBoundingBox.Expand(p);
    }
    if (!grid->AddSector(zone, 0, true) || !grid->Finalize()) std::abort();
    grid->mArrayScriptObjects.InsertLast(zone);
    auto* actor = new FuzzActor;
    engine.marrayElements.InsertLast(actor);
    zone->mlistOccupants.InsertLast(actor);
    grid->DisableShadowZone(2, 30);
    return grid;
}

// A placed beacon watched by two NPCs of the level, the only elements its
// drawing gathers.
KRBeacon* MakeBeacon(KREngine& engine, KRElementActorNPC* first, KRElementActorNPC* second) {
    KRBeacon& beacon = engine.mBeacon;
    beacon.Move(QLGeoVector3D(120.0f, 80.0f, 4.0f), 1, nullptr);
    beacon.mlistCandidates.InsertLast(first);
    beacon.mlistCandidates.InsertLast(second);
    beacon.GetNextCandidate();
    return &beacon;
}

// A panel cross-fading to a character's panel with the portrait up.
QLFramePannelFX* MakePannel() {
    auto* pannel = new QLFramePannelFX;
    pannel->mbInTransition = pannel->mbPendingChange = true;
    pannel->mulCurrentPannel = 3;
    pannel->mulNextPannel = 5;
    pannel->mfFadeLevel = 180.5f;
    pannel->mfFadeStep = 21.0f;
    pannel->mulMouth = 4;
    pannel->mulHurtCountdown = 7;
    return pannel;
}

// A grid with two motion areas, a door and a projection area to name, and
// a position on them that follows element 1.
KRFastFindGrid* MakePositionGrid() {
    auto* grid = new KRFastFindGrid;
    for (int i = 0; i < 2; ++i) {
        auto* area = new KRSectorMotionArea;
        if (grid->mArraySectors.Count() <= area->mswNumber) grid->mArraySectors.Resize(area->mswNumber + 1);
        grid->mArraySectors[area->mswNumber] = area;
    }
    grid->mArrayDoors.InsertLast(new KRDoor);
    auto* roof = new KRSightObstacle;
    grid->marrayLoadedSightObstacles.InsertLast(roof);
    grid->mArrayProjectionAreas.InsertLast(roof);
    return grid;
}

KRPositionInterface* MakePosition(KRFastFindGrid& grid, KRElement* followed) {
    auto* position = new KRPositionInterface;
    position->mpSector = grid.mArraySectors[grid.mArraySectors.Count() - 1];
    position->mpDoor = grid.mArrayDoors[0];
    position->SetObstacle(grid.mArrayProjectionAreas[0]);
    position->mpFollowedElement = followed;
    position->SetPositionMap(QLGeoPoint2D(40.5f, 12.25f));
    position->ComputePositionAll();
    position->mGoalMap = QLGeoPoint2D(80.0f, 12.25f);
    position->ComputeIncrementAll(true);
    position->UpdateBoxBlocked(position->mPositionMap);
    return position;
}

// Markers of every layout field: an impact, stars, a number and a lock
// on element 1, an order icon with its twin.
KRTitbits* MakeTitbits(KREngine& engine, KRElement* element) {
    KRTitbits& titbits = engine.mTitbits;
    titbits.AddTitbit(QLGeoPoint3D(40.0f, 60.0f, 3.0f), 2, KRtitbitImpact, nullptr, 0, nullptr, false, 0);
    titbits.AddTitbit(QLGeoPoint3D(0.0f, 0.0f, 0.0f), 0, KRtitbitStars, element, 0, nullptr, false, 0);
    titbits.AddTitbit(QLGeoPoint3D(1.0f, -4.0f, 2.0f), 0, KRtitbitNumber, element, 25, nullptr, false, 3);
    titbits.AddTitbit(QLGeoPoint3D(80.0f, 90.0f, 0.0f), 1, KRtitbitQuickAction, nullptr, 12, nullptr, true, 5);
    titbits.AddTitbit(QLGeoPoint3D(0.0f, 0.0f, 0.0f), 0, KRtitbitLock, element, 0, nullptr, false, 0);
    return &titbits;
}

// Two ground marks, one of them faded once.
KRGroundMark* MakeGroundMarks(KREngine& engine) {
    KRGroundMark& marks = engine.mGroundMark;
    marks.AddGroundMark(QLGeoPoint2D(30.0f, 40.5f), 1);
    marks.RefreshMark(0, 1.0f, QLGeoBoundingBox2D(0.0f, 0.0f, 10.0f, 10.0f));
    marks.AddGroundMark(QLGeoPoint2D(-7.25f, 300.0f), 0);
    return &marks;
}

// A sprite on its alternate profile with two animation replacements.
KRSprite* MakeSprite(KRFastFindGrid& grid, KRElement* followed) {
    auto* sprite = new KRSprite;
    sprite->mpSector = grid.mArraySectors[grid.mArraySectors.Count() - 1];
    sprite->mpFollowedElement = followed;
    sprite->SetPositionMap(QLGeoPoint2D(7.0f, 9.5f));
    sprite->mulAnimation = 12;
    sprite->muwRow = 3;
    sprite->SwitchAlternateProfile();
    for (uint32_t a : {4u, 9u}) {
        sprite->mlistReplacedAnimations.InsertLast(a);
        sprite->mlistReplacingAnimations.InsertLast(a + 100);
    }
    return sprite;
}

// A script target without a bound class, in the element list.
KRElementTarget* MakeTarget(KREngine& engine) {
    auto* target = new KRElementTarget;
    target->muwKind = KRElementTarget::kKind;
    engine.marrayElements.InsertLast(target);
    return target;
}

// An effect always drawn and painted, for its layer's two bytes.
KRElementFX* MakeEffect(KREngine& engine) {
    auto* effect = new KRElementFX;
    effect->mbAlwaysDrawn = 1;
    effect->mbPainted = 1;
    effect->muwKind = KRElementFX::kKind;
    engine.marrayElements.InsertLast(effect);
    return effect;
}

// A snake that struck an actor and warned an animal twice, copied from a
// template and held by a second actor: every reference of its record.
KRElementObject* MakeObject(KREngine& engine) {
    auto* animal = new FuzzPlaced<KRElementActorAnimal>;
    animal->mulType = KRelementTypeAnimal;
    engine.marrayElements.InsertLast(animal);
    auto* holder = new FuzzPlaced<KRElementActorAnimal>;
    holder->mulType = KRelementTypeAnimal;
    engine.marrayElements.InsertLast(holder);
    auto* model = new KRElementObject;
    model->SetObjectType(KRElementObject::kTypeSnake);
    engine.marrayTemplates.InsertLast(model);
    auto* object = new KRElementObject;
    object->SetObjectType(KRElementObject::kTypeSnake);
    engine.marrayElements.InsertLast(object);
    object->mpTemplate = model;
    object->mpVictim = holder;
    object->mpHolder = holder;
    object->mpPreviousHolder = animal;
    object->mlistAlertedAnimals.InsertLast(animal);
    object->mlistAlertedAnimals.InsertLast(animal);
    object->mbArmed = 1;
    object->mfTrailValue = 3.5f;
    object->muwSnakeRest = 50;
    object->muwCountdown = 60;
    object->muwCardLifetime = 3000;
    object->mRepulsivePoint.x = 7.0f;
    object->mRepulsivePoint.y = 9.0f;
    return object;
}

// An actor of the target's own class naming every reference of its record:
// an NPC menacing it, element 1 sought and stepped aside for, both motion
// areas of the position's grid, the pipeline's running move and its first
// order; a post-seek sequence of one wait and two step-aside points.
// An NPC on the plainest brain naming every reference of its record: a
// view target, a partner, two watched soldiers and one seen; its post in
// the grid's first motion area.
KRElementActorNPC* MakeNPC(KREngine& engine, KRFastFindGrid& grid) {
    auto* npc = new FuzzPlaced<FuzzBrainNPC>;
    engine.marrayElements.InsertLast(npc);
    auto* other = new FuzzPlaced<FuzzBrainNPC>;
    engine.marrayElements.InsertLast(other);
    npc->mpFastFindGrid = &grid;
    npc->mView.mpTargetElement = other;
    npc->mSavedView.mubViewStatus = 9;
    npc->mpPartner = other;
    npc->mlistWatchedSoldiers.InsertLast({other, 12});
    npc->mlistWatchedSoldiers.InsertLast({npc, 13});
    npc->mlistSeenSoldiers.InsertLast({other, 14});
    npc->muwDeafness = 20;
    npc->mbCorpseInBuilding = 1;
    // Sight: a real view, a sniper's cone refreshed once.
    npc->SetViewCone(16);
    npc->RefreshView();
    return npc;
}

// A hint from an NPC: position, informant and frame.
KRStimulus* MakeStimulus(KRElementActorNPC* npc) {
    auto* stimulus = new KRStimulus(44, KRStimulus::kHint);
    stimulus->mpAddressee = npc;
    stimulus->mhint.mposition = KRposition{40.0f, 50.0f, nullptr, 1};
    stimulus->mhint.mpInformant = npc;
    stimulus->mhint.mulFrame = 99;
    return stimulus;
}

KRElementActor* MakeActor(KREngine& engine, KRSequenceManager* pipeline, KRFastFindGrid& grid) {
    Use(pipeline);
    auto* menacer = new FuzzPlaced<FuzzBrainNPC>;
    menacer->mulType = KRelementTypeNPC;
    engine.marrayElements.InsertLast(menacer);
    auto* actor = new FuzzActor;
    engine.marrayElements.InsertLast(actor);
    actor->mpFastFindGrid = &grid;
    actor->mlLastOrderID = 41;
    actor->meActionState = 2;
    actor->meIdleAnimation = 217;
    actor->mbMenaced = 1;
    actor->mpMenacer = menacer;
    actor->mfMaterialBoundaryDistance = 12.5f;
    actor->muwAlertDelay = 20;
    actor->muwAlertStrength = 150;
    actor->mfSeekDistance = 2.0f;
    actor->mpSeekTarget = engine.marrayElements[1];
    actor->mpRailroadVehicle = engine.marrayElements[1];
    actor->mSeekTargetPoint = QLGeoPoint2D(30.0f, 40.0f);
    actor->mpMaterialSector = grid.mArraySectors[grid.mArraySectors.Count() - 2];
    actor->mpSeekSector = grid.mArraySectors[grid.mArraySectors.Count() - 1];
    KRSequenceElement* move = pipeline->mlstSequences[0]->mlstElements[0];
    actor->mpRunningElement = move;
    actor->mpCurrentOrder = move->mlstOrders[0];
    actor->mpPostSeekSequence = new KRSequence;
    auto* wait = new KRSequenceElement;
    wait->AsQuickSequence(1, KRcommandIdle, actor, 25, false, 185, false);
    wait->AppendToSequence(actor->mpPostSeekSequence);
    actor->mlstStepAsidePoints.InsertLast(QLGeoPoint2D(10.0f, 20.0f));
    actor->mlstStepAsidePoints.InsertLast(QLGeoPoint2D(15.5f, 20.0f));
    return actor;
}

// A minimap rolling up, whose path belongs to an animal.
KRMinimap* MakeMinimap(KREngine& engine) {
    auto* minimap = new KRMinimap;
    auto* animal = new FuzzPlaced<KRElementActorAnimal>;
    animal->mulType = KRelementTypeLiraeAnimal;
    engine.marrayElements.InsertLast(animal);
    minimap->mpPathOwner = animal;
    minimap->mbShowPath = minimap->mbOpen = true;
    minimap->mfAnimation = 0.4f;
    minimap->muwPathStart = 2;
    return minimap;
}

// A human with every field of its record set: carried by a character,
// manning a gun, on a horse and inside the grid level's building.
KRElementActorHuman* MakeHuman(KREngine& engine, KRFastFindGrid& grid) {
    auto* carrier = new FuzzCharacter;
    carrier->mulType = KRelementTypeBrannock;
    auto* gun = new KRElementObject;
    auto* horse = new FuzzPlaced<KRElementActorHorse>;
    auto* human = new FuzzPlaced<KRElementActorHuman>;
    for (KRElement* element : std::initializer_list<KRElement*>{carrier, gun, horse, human})
        engine.marrayElements.InsertLast(element);
    human->mpFastFindGrid = &grid;
    human->muwConcussionHealing = 8;
    human->mbHorseUseEnabled = 0;
    human->mbBuildingCleaned = 1;
    human->mbUnconscious = 1;
    human->mswLifePoints = -3;
    human->muwConcussion = 120;
    human->muwNumberOfBullets = 6;
    human->mubGattlingBurstTicks = 2;
    human->mbDeathExcused = 1;
    human->mslHulkTicksLeft = 14;
    human->mulHulkTicksTotal = 20;
    human->mswHulkAlpha = 55;
    human->mbHulkFading = 0;
    human->mfHulkDuration = 1.5f;
    human->mpCarrier = carrier;
    human->mpGattling = gun;
    human->mpHorse = horse;
    human->mrepulsivePoint.x = 40.0f;
    human->mrepulsivePoint.y = 60.5f;
    for (KRSector* sector : grid.mArraySectors)
        if (auto* building = dynamic_cast<KRSectorBuilding*>(sector)) human->mpBuilding = building;
    if (human->mpBuilding == nullptr) std::abort();
    return human;
}

}  // namespace

// A character with its own fields set: a quick action of two steps, two
// jump points, a hot jammed weapon, its actions disabled.
KRElementActorPC* MakeCharacter(KREngine& engine, KRFastFindGrid& grid) {
    auto* character = new FuzzCharacter;
    character->mulType = KRelementTypeTobin;
    engine.marrayElements.InsertLast(character);
    character->mpFastFindGrid = &grid;
    character->marrayActionAvailable[2] = 0;
    character->marraySavedActionAvailable[4] = 1;
    character->muwSavedCurrentAction = 6;
    character->mbSeenBelt = character->mbFrozen = 1;
    character->mubListIndex = 3;
    character->muwAfterimageTicks = 12;
    character->mubJumpPhase = 2;
    character->muwJumpStepB = 5;
    character->mulWeaponStance = 1;
    character->mulPendingGaitSwitch = 2;
    character->mpointRollGhost = QLGeoPoint2D(44.0f, 55.5f);
    character->muwQuickActionShots = 2;
    auto* quick = new KRSequence;
    for (uint16_t step : {1, 2}) {
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(step, KRcommandMove, character, 0, false, KRSequenceElement::kNoAnimation, false);
        element->AppendToSequence(quick);
    }
    character->mpQuickActionSequence = quick;
    for (float z : {3.0f, 6.0f}) {
        auto* point = new KRpointTrajectory;
        point->mPoint = QLGeoPoint3D(10.0f, 20.0f, z);
        point->muwTicks = 4;
        character->mlistJumpTrajectory.InsertLast(point);
    }
    character->mfWeaponHeat = 1210.5f;
    character->mbWeaponJammed = 1;
    character->mbActionsDisabled = 1;
    return character;
}

// Pellam with his supplies set and the scarecrow set down; his
// player-character layer follows his own.
KRPellam* MakePellam(KREngine& engine, KRFastFindGrid& grid) {
    auto* pellam = new FuzzPlaced<KRPellam>;
    engine.marrayElements.InsertLast(pellam);
    pellam->mpFastFindGrid = &grid;
    pellam->mbHasScarecrow = 1;
    pellam->mswHealCharges = 2;
    pellam->mswFlasks = 7;
    pellam->mswSniperCartridges = 11;
    pellam->mulWeaponStance = KRElementActorPC::kStanceSniper;
    return pellam;
}

// Tobin laying powder with his snake in his bag; his player-character
// layer follows his own.
KRTobin* MakeTobin(KREngine& engine, KRFastFindGrid& grid) {
    auto* tobin = new FuzzPlaced<KRTobin>;
    engine.marrayElements.InsertLast(tobin);
    tobin->mpFastFindGrid = &grid;
    tobin->mubHasSnake = 1;
    tobin->mubLayingPowder = 1;
    tobin->mswDynamiteCount = 5;
    tobin->mswPowderLeft = 120;
    return tobin;
}

// Brannock with his knife and without his watch, a body on his shoulder
// and a tether in his hand; his player-character layer follows his own.
KRBrannock* MakeBrannock(KREngine& engine, KRFastFindGrid& grid, KRElementActorHuman* body, KRElementObject* tether) {
    auto* brannock = new FuzzPlaced<KRBrannock>;
    engine.marrayElements.InsertLast(brannock);
    brannock->mpFastFindGrid = &grid;
    brannock->mubHasKnife = 1;
    brannock->mubHasWatch = 0;
    brannock->mpCarriedBody = body;
    brannock->mpHeldObject = tether;
    return brannock;
}

// Ysolde creeping with four cards and the level's card object as her
// template; her player-character layer follows her own.
KRYsolde* MakeYsolde(KREngine& engine, KRFastFindGrid& grid, KRElementObject* card) {
    auto* ysolde = new FuzzPlaced<KRYsolde>;
    engine.marrayElements.InsertLast(ysolde);
    ysolde->mpFastFindGrid = &grid;
    ysolde->mswCardCount = 4;
    ysolde->mbCreepMode = 1;
    ysolde->mbReallyCreeping = 1;
    ysolde->mpCardTemplate = card;
    return ysolde;
}

// Lirae in a barrel with her animal away; her player-character layer
// follows her own.
KRLirae* MakeLirae(KREngine& engine, KRFastFindGrid& grid, KRElementObject* barrel) {
    auto* lirae = new FuzzPlaced<KRLirae>;
    engine.marrayElements.InsertLast(lirae);
    lirae->mpFastFindGrid = &grid;
    lirae->mbHasAnimal = 0;
    lirae->muwLuminaDoses = 3;
    lirae->muwPeanuts = 5;
    lirae->mpBarrel = barrel;
    return lirae;
}

// Quintaro with two bodies on his shoulders, stones and tequila; his
// player-character layer follows his own.
KRQuintaro* MakeQuintaro(KREngine& engine, KRFastFindGrid& grid, KRElementActorHuman* first,
                         KRElementActorHuman* second) {
    auto* quintaro = new FuzzPlaced<KRQuintaro>;
    engine.marrayElements.InsertLast(quintaro);
    quintaro->mpFastFindGrid = &grid;
    quintaro->mswStoneCount = 6;
    quintaro->mswBottleCount = 2;
    quintaro->mpCarriedBody = first;
    quintaro->mpSecondBody = second;
    return quintaro;
}

// A wild animal on alert with two peanuts listed, one of them no element
// of the level.
KRElementActorAnimal* MakeAnimal(KREngine& engine, KRFastFindGrid& grid, KRElementObject* peanut) {
    auto* animal = new FuzzPlaced<KRElementActorAnimal>;
    animal->mulSpecies = 3;
    animal->mulType = 3;
    engine.marrayElements.InsertLast(animal);
    animal->mpFastFindGrid = &grid;
    animal->InitAnimal();
    animal->ThisIsYourNewHome();
    animal->Think(KRElementActorAnimal::kLargeAlarm);
    animal->mlistPeanuts.InsertLast(peanut);
    animal->mlistPeanuts.InsertLast(animal);
    return animal;
}

// A ridden horse with its saddlebag, a claim, a follower and an awaited
// rider, its parking on the grid.
KRElementActorHorse* MakeHorse(KREngine& engine, KRFastFindGrid& grid, KRElementActorHuman* rider,
                               KRElementObject* bag) {
    auto* horse = new FuzzPlaced<KRElementActorHorse>;
    engine.marrayElements.InsertLast(horse);
    horse->mpFastFindGrid = &grid;
    horse->InitAnimal();
    horse->ThisIsYourNewHome();
    auto* follower = new FuzzPlaced<KRElementActorHorse>;
    engine.marrayElements.InsertLast(follower);
    follower->mpFastFindGrid = &grid;
    horse->mpRider = rider;
    horse->mpAttachedObject = bag;
    horse->mpClaimedBy = rider;
    horse->mpAwaitedRider = rider;
    horse->mpFollower = follower;
    horse->mbHasParking = 1;
    horse->mpositionParking.mfX = 40.0f;
    horse->mpositionParking.mfY = 60.0f;
    horse->muwFleeCooldown = 12;
    return horse;
}

// A trail of three marks on the grid's level, the second burning and
// linked both ways, with the flame front on it and a keg as its source.
KRPowderMark* MakeTrail(KREngine& engine) {
    auto* trail = new KRPowderMark;
    for (int16_t i = 0; i < 3; ++i) {
        auto* mark = new KRPowderMark::Mark;
        mark->mwIndex = i;
        mark->muwState = i == 1 ? 2 : 0;
        mark->mPoint = QLGeoPoint2D(40.0f + 10.0f * i, 60.0f);
        mark->mPoint3D = QLGeoPoint3D(40.0f + 10.0f * i, 60.0f, 0.0f);
        trail->mlistMarks.InsertLast(mark);
    }
    trail->mlistMarks[1]->mlistLinks.InsertLast(trail->mlistMarks[0]);
    trail->mlistMarks[1]->mlistLinks.InsertLast(trail->mlistMarks[2]);
    trail->mlistFlames.InsertLast(trail->mlistMarks[1]);
    trail->mbBurning = 1;
    trail->muwFlameMark = 1;
    trail->muwEndMark = 2;
    auto* keg = new KRElementObject;
    engine.marrayElements.InsertLast(keg);
    trail->mpSourceObject = keg;
    return trail;
}

// A patrol on the second of the engine's two paths, two steps along it.
KRPath* MakePatrol(KREngine& engine) {
    using LevelWriter::PathPoint;
    const Bytes body = LevelWriter::WaysBody({{PathPoint{10, 10}, PathPoint{20, 20}},
                                              {PathPoint{30, 30}, PathPoint{40, 40}, PathPoint{50, 50}}});
    QLRecordReader hunk(body.data(), body.size(), "fuzz.krd", "hunk WAYS");
    engine.mHikingGuide.LoadAllPathesFromFile(hunk);
    auto* path = new KRPath;
    path->Init(1);
    ++*path;
    ++*path;
    return path;
}

// A searched place with three look directions, half interesting.
KRSeekPoint* MakeSeekPoint() {
    auto* point = new KRSeekPoint;
    point->mPosition.mfX = 120.5f;
    point->mPosition.mfY = 80.0f;
    for (uint16_t direction : {3, 7, 12}) point->marrayDirections.InsertLast(direction);
    point->mulInterestTime = 5000;
    point->mubInterest = 50;
    point->mubState = 2;
    return point;
}

// A stone in flight with a shadow on the roof and one on the ground, its
// thrower's sector and a knife target: every reference of its record.
KRElementProjectile* MakeProjectile(KREngine& engine, KRFastFindGrid& grid, KRElement* target) {
    auto* stone = new KRElementProjectile;
    stone->SetObjectType(KRElementObject::kTypeStone);
    engine.marrayElements.InsertLast(stone);
    stone->RecordShadow(QLGeoPoint3D(10.0f, 20.0f, 30.0f), grid.mArrayProjectionAreas[0]);
    stone->RecordShadow(QLGeoPoint3D(12.0f, 22.0f, 0.0f), nullptr);
    for (int i = 1; i <= 3; ++i)
        stone->mlistTrajectory.InsertLast(
            new KRpointTrajectory{QLGeoPoint3D(10.0f * i, 20.0f, 5.0f * i), static_cast<uint16_t>(i)});
    stone->mfFloatingHeight = 180.0f;
    stone->mvDrift = QLGeoVector2D(-2.0f, 1.0f);
    stone->mvSway = QLGeoVector2D(0.0f, 1.5f);
    stone->mswSegmentCountdown = 2;
    stone->muwFlightCounter = 0xFFFF;
    stone->mswThrowDirection = 5;
    stone->mThrowOrigin = QLGeoPoint3D(1.0f, 2.0f, 3.0f);
    stone->SetLaunchPosition(QLGeoPoint2D(40.0f, 50.0f), grid.mArraySectors[grid.mArraySectors.Count() - 1], 0);
    stone->mpKnifeTarget = target;
    return stone;
}

// AI save blocks: a civilian with the framework's fields set and a chat
// partner, the first siesta point taken.
KRElementActorNPC* MakeCivilian(KREngine& engine, KRFastFindGrid& grid, KRElementActorNPC* partner) {
    auto* civilian = new FuzzPlaced<KRElementActorNPCCivilian>;
    engine.marrayElements.InsertLast(civilian);
    civilian->mpFastFindGrid = &grid;
    civilian->mulAIState = 2;
    civilian->mulSubstate = 122;
    civilian->mbSociable = 1;
    civilian->mpChatPartner = partner;
    civilian->mlistMissedComrades.InsertLast(partner);
    civilian->mpCounterpart = partner;
    civilian->mvectorPerCharacter.assign(3, 1);
    civilian->mposHint = KRposition{30.0f, 40.0f, nullptr, 1};
    KRStimulus pending(21);
    pending.mpAddressee = civilian;
    civilian->mlistPendingStimuli.InsertLast(pending);
    if (KRArtificialIntelligence::marraySiestaPoints.IsEmpty())
        KRArtificialIntelligence::marraySiestaPoints.InsertLast(new KRSiestaPoint);
    civilian->mpSiestaPoint = KRArtificialIntelligence::marraySiestaPoints[0];
    return civilian;
}

// A villain naming a comrade, a trail of positions, an ambush point, seek
// points of the level and his own, and a powder mark.
KRElementActorNPC* MakeVillain(KREngine& engine, KRFastFindGrid& grid, KRElementActorNPC* comrade) {
    auto* villain = new FuzzPlaced<KRElementActorNPCVillain>;
    engine.marrayElements.InsertLast(villain);
    villain->mpFastFindGrid = &grid;
    villain->mulType = KRelementTypeVillain;
    villain->mpLostTarget = comrade;
    villain->mlistMissingFriends.InsertLast(comrade);
    villain->mlistTrail.InsertLast(new KRposition{12.0f, 14.0f, nullptr, 0});
    villain->mlistPositions.InsertLast(KRposition{22.0f, 24.0f, nullptr, 1});
    KRArtificialIntelligence::marrayAmbushPoints.InsertLast(new KRAmbushPoint);
    villain->mlistAmbushPoints.InsertLast(KRArtificialIntelligence::marrayAmbushPoints[0]);
    villain->marrAmbushPointStatus.Resize(1);
    if (KRArtificialIntelligence::marraySeekPoints.IsEmpty()) {
        auto* point = new KRSeekPoint(KRposition{30.0f, 30.0f, nullptr, 0});
        KRArtificialIntelligence::marraySeekPoints.InsertLast(point);
    }
    villain->mpOwnSeekPointA = new KRSeekPoint(KRposition{40.0f, 40.0f, nullptr, 0});
    villain->mpOwnSeekPointA->muwIndex = 1111;
    villain->mlistSeekPoints.InsertLast(villain->mpOwnSeekPointA);
    villain->mlistSeekPoints.InsertLast(KRArtificialIntelligence::marraySeekPoints[0]);
    villain->mpCurrentSeekPoint = KRArtificialIntelligence::marraySeekPoints[0];
    villain->mlistSeekDirections.InsertLast(3);
    if (KRPowderMark::mpPowderMark != nullptr && !KRPowderMark::mpPowderMark->mlistMarks.IsEmpty())
        villain->mpPowderInfo = KRPowderMark::mpPowderMark->mlistMarks[0];
    return villain;
}

// An applied patch switching a door of its own, with an actor of the
// level inside.
KRPatch* MakePatch(KREngine& engine) {
    auto* patch = new KRPatch;
    patch->mbUsable = patch->mbUsableAtStart = 1;
    patch->mpSwitchedDoor = new KRDoor;
    patch->mubAlternativeDoorFlags[0] = 1;
    for (KRElement* element : engine.marrayElements)
        if (auto* actor = dynamic_cast<KRElementActor*>(element)) {
            patch->mlistOccupants.InsertLast(actor);
            break;
        }
    patch->Apply();
    return patch;
}

// A vehicle of two parts on patrol path 1, pushed by the actor, with its
// track holding two occupants: every reference of its record and of its
// sector's.
KRElementMobile* MakeMobile(KREngine& engine, KRElement* occupant, KRElementActor* pusher) {
    auto* mobile = new KRElementMobile;
    engine.marrayElements.InsertLast(mobile);
    for (int i = 0; i < 2; ++i) {
        auto* part = new KRElementFXMasked;
        part->mpOwner = mobile;
        part->mfAnimationFactor = 0.5f;
        engine.marrayElements.InsertLast(part);
        mobile->marrayParts.InsertLast(part);
        mobile->marrayJoltOffsets.InsertLast(QLGeoVector2D(0.5f, -0.25f));
    }
    mobile->mpPath = new KRPath;
    mobile->mpPath->Init(1);
    mobile->mpPath->SetCurrentWaypointIndex(1);
    mobile->mpCurrentWaypoint = (*mobile->mpPath->mpWaypoints)[1];
    mobile->mulWaitTicks = 12;
    mobile->mpHookedActor = pusher;
    auto* track = new KRSectorRailroad;
    track->mpTrain = mobile;
    track->Enter(occupant);
    track->Enter(pusher);
    mobile->mpRailroadSector = track;
    return mobile;
}

const std::vector<Section>& Sections() {
    static KREngine* engine = new KREngine;
    static KRElement* element = MakeElement(*engine);
    static KRSound* sound = MakeSound();
    static KRSectorScript* zone = MakeZone(*engine);
    static KRDoor* door = MakeDoor();
    static KRSectorLift* lift = MakeLift();
    static KRSectorBuilding* building = MakeBuilding(*engine);
    // The grid's level fills the path finder's class-wide lists: load it first.
    static KRFastFindGrid* grid = MakeGrid(*engine);
    static KRSequenceManager* pathSequences = nullptr;
    static KRPathFinder* pathFinder = MakePathFinder(*engine, pathSequences);
    static QLFramePannelFX* pannel = MakePannel();
    // An idle window: a record of a playing dialogue names one the level
    // does not hold and is refused.
    static KRDialogue* dialogue = &engine->mDialogue;
    // Made last: the position's references resolve in the running grid.
    static KRFastFindGrid* positionGrid = MakePositionGrid();
    static KRPositionInterface* position = MakePosition(*positionGrid, element);
    static KRSprite* sprite = MakeSprite(*positionGrid, element);
    static KRSequenceManager* pipeline = MakePipeline(*engine);
    static KRTitbits* titbits = MakeTitbits(*engine, element);
    static KRGroundMark* groundMarks = MakeGroundMarks(*engine);
    static KRElementFX* effect = MakeEffect(*engine);
    static KRElementActor* actor = MakeActor(*engine, pipeline, *positionGrid);
    static KRMinimap* minimap = MakeMinimap(*engine);
    static KRElementActorHuman* human = MakeHuman(*engine, *grid);
    static KRElementActorPC* character = MakeCharacter(*engine, *grid);
    static KRPellam* pellam = MakePellam(*engine, *grid);
    static KRTobin* tobin = MakeTobin(*engine, *grid);
    static KRElementObject* object = MakeObject(*engine);
    static KRPowderMark* trail = MakeTrail(*engine);
    // The display's part on a game object of members only, its play time
    // and the AI's seed on fixed clocks, so what a section writes twice is
    // the same.
    static KRGame* game = [] {
        KRGame::mClock.now = [] { return int64_t{40000}; };
        KRArtificialIntelligence::mpfnSeedClock = [] { return 7u; };
        return new KRGame;
    }();
    static KRElementTarget* target = MakeTarget(*engine);
    static KRPath* patrol = MakePatrol(*engine);
    static KRSeekPoint* seekPoint = MakeSeekPoint();
    static KRElementProjectile* projectile = MakeProjectile(*engine, *positionGrid, element);
    static KRElementActorNPC* npc = MakeNPC(*engine, *grid);
    static KRStimulus* stimulus = MakeStimulus(npc);
    // AI save blocks.
    static KRElementActorNPC* civilian = MakeCivilian(*engine, *grid, npc);
    static KRElementActorNPC* villain = MakeVillain(*engine, *grid, npc);
    static KRBeacon* beacon = MakeBeacon(*engine, npc, civilian);
    static KRBrannock* brannock = MakeBrannock(*engine, *grid, human, object);
    static KRLirae* lirae = MakeLirae(*engine, *grid, object);
    static KRElementActorAnimal* animal = MakeAnimal(*engine, *grid, object);
    static KRPatch* patch = MakePatch(*engine);
    static KRYsolde* ysolde = MakeYsolde(*engine, *grid, object);
    static KRQuintaro* quintaro = MakeQuintaro(*engine, *grid, human, npc);
    // After the patrol paths: it runs path 1.
    static KRElementMobile* mobile = MakeMobile(*engine, element, actor);
    static KRElementActorHorse* horse = MakeHorse(*engine, *grid, human, object);
    // The objectives list the menu object keeps: one done and one open.
    static KRMenu* objectives = [] {
        auto* menu = new KRMenu(nullptr);
        menu->AddSentence(3);
        menu->AddSentence(8);
        menu->DoneSentence(3);
        return menu;
    }();
    static const std::vector<Section> sections = {
        {"element", [](QLFile& file) { return element->Serialize(file); }, false},
        {"sound", [](QLFile& file) { return sound->Serialize(file); }, false},
        {"script zone", [](QLFile& file) { return zone->Serialize(file); }, false},
        {"door", [](QLFile& file) { return door->Serialize(file); }},
        {"lift", [](QLFile& file) { return lift->Serialize(file); }},
        {"building", [](QLFile& file) { return building->Serialize(file); }, false},
        {"path requests",
         [](QLFile& file) {
             Use(pathSequences);
             return pathFinder->Serialize(file) == 1;
         },
         false},
        {"grid", [](QLFile& file) { return grid->Serialize(file); }, false},
        {"beacon", [](QLFile& file) { return beacon->Serialize(file); }, false},
        // Old records carry two fields that are read and ignored.
        {"upper panel", [](QLFile& file) { return pannel->Serialize(file); }, false},
        {"dialogue", [](QLFile& file) { return dialogue->Serialize(file); }},
        {"position", [](QLFile& file) { return position->Serialize(file); }, false},
        {"sprite", [](QLFile& file) { return sprite->Serialize(file); }, false},
        // The counters rise above what was read and names that name
        // nothing read as none.
        {"sequence manager",
         [](QLFile& file) {
             Use(pipeline);
             return pipeline->Serialize(file) && (!file.mbRead || pipeline->SetAllPreSerializedPointers());
         },
         false},
        // References that name no element read as none; such a lock is dropped.
        {"marker icons", [](QLFile& file) { return titbits->Serialize(file); }, false},
        {"ground marks", [](QLFile& file) { return groundMarks->Serialize(file); }},
        // A patch index names nothing yet and reads as none.
        {"effect", [](QLFile& file) { return effect->Serialize(file); }, false},
        // References that name nothing fitting read as none; the running
        // element and order resolve in the pipeline.
        {"actor",
         [](QLFile& file) {
             Use(pipeline);
             return actor->Serialize(file) && (!file.mbRead || pipeline->SetAllPreSerializedPointers());
         },
         false},
        // Flags read as 0 or 1; an animation outside 0 to 1 reads as none;
        // an owner that is no animal reads as none.
        {"minimap", [](QLFile& file) { return minimap->Serialize(file); }, false},
        // References that name no element of their class read as none.
        {"human",
         [](QLFile& file) {
             Use(pipeline);
             return human->Serialize(file) && (!file.mbRead || pipeline->SetAllPreSerializedPointers());
         },
         false},
        // The noise's sector and reserved bytes are written as zeros, and
        // the noise follows the sprite once read.
        {"character",
         [](QLFile& file) {
             Use(pipeline);
             return character->Serialize(file) && (!file.mbRead || pipeline->SetAllPreSerializedPointers());
         },
         false},
        // His supplies and a marker, then the player character's layer.
        {"Pellam",
         [](QLFile& file) {
             Use(pipeline);
             return pellam->Serialize(file) && (!file.mbRead || pipeline->SetAllPreSerializedPointers());
         },
         false},
        // His flags and counts and a marker, then the player character's
        // layer.
        {"Tobin",
         [](QLFile& file) {
             Use(pipeline);
             return tobin->Serialize(file) && (!file.mbRead || pipeline->SetAllPreSerializedPointers());
         },
         false},
        // References that name nothing fitting read as none (an animal
        // warned so stays listed as none); the count of animals is bounded
        // by the bytes left.
        {"object", [](QLFile& file) { return object->Serialize(file); }, false},
        // Link and flame indices outside the marks read as none and go.
        {"powder trail", [](QLFile& file) { return trail->Serialize(file); }, false},
        // The seed is the time of writing; cards that name nothing go.
        {"AI", [](QLFile& file) { return KRArtificialIntelligence::SerializeAllAI(file); }, false},
        // The script byte is compared, not kept; the selection is checked.
        {"game", [](QLFile& file) { return game->Serialize(file, nullptr); }, false},
        // A knife that names no projectile reads as none.
        {"script target", [](QLFile& file) { return target->Serialize(file); }, false},
        // An index beyond the catalogue reads as no path, written as none.
        {"patrol path", [](QLFile& file) { return patrol->SerializeStatus(file); }, false},
        // A direction listed twice is read once.
        {"seek point", [](QLFile& file) { return seekPoint->SerializeAllData(file); }, false},
        // The shadow and trajectory counts are bounded by the bytes left; a
        // projection area or sector that names nothing reads as none.
        {"projectile", [](QLFile& file) { return projectile->Serialize(file); }, false},
        // References that name nothing fitting read as none; a soldier
        // listed twice is read once; a remark saved as playing reads as
        // ended.
        {"NPC",
         [](QLFile& file) {
             Use(pipeline);
             return npc->Serialize(file) && (!file.mbRead || pipeline->SetAllPreSerializedPointers());
         },
         false},
        // Elements by their index in the element list; a noise of an old
        // save takes the selected character's sector.
        {"stimulus", [](QLFile& file) { return stimulus->Serialize(file); }, false},
        // AI save blocks. Elements that name nothing fitting read as none
        // and list entries of another kind go.
        {"civilian",
         [](QLFile& file) {
             Use(pipeline);
             return civilian->Serialize(file) && (!file.mbRead || pipeline->SetAllPreSerializedPointers());
         },
         false},
        // Indices past the level's ambush points, seek points or powder
        // marks are refused.
        {"villain",
         [](QLFile& file) {
             Use(pipeline);
             return villain->Serialize(file) && (!file.mbRead || pipeline->SetAllPreSerializedPointers());
         },
         false},
        // His flags, the body and the tether as references (none when they
        // name nothing fitting) and a marker, then the player character's
        // layer.
        {"Brannock",
         [](QLFile& file) {
             Use(pipeline);
             return brannock->Serialize(file) && (!file.mbRead || pipeline->SetAllPreSerializedPointers());
         },
         false},
        // Her flag and counts, the barrel as a reference and a marker, then
        // the player character's layer.
        {"Lirae",
         [](QLFile& file) {
             Use(pipeline);
             return lirae->Serialize(file) && (!file.mbRead || pipeline->SetAllPreSerializedPointers());
         },
         false},
        // A species outside the tables and a peanut count below zero or past
        // the bytes left are refused; a peanut that names nothing goes.
        {"animal",
         [](QLFile& file) {
             Use(pipeline);
             return animal->Serialize(file) && (!file.mbRead || pipeline->SetAllPreSerializedPointers());
         },
         false},
        // Read as the grid reads it, on the patch as loaded: the usable byte
        // read first is dropped, and occupants that name no actor go.
        {"patch",
         [](QLFile& file) {
             if (file.mbRead) patch->ForceReset();
             return patch->Serialize(file);
         },
         false},
        // Her card count twice around her creep flags (the second copy
        // kept), the card template as a reference (none when it names
        // nothing fitting) and a marker, then the player character's layer.
        {"Ysolde",
         [](QLFile& file) {
             Use(pipeline);
             return ysolde->Serialize(file) && (!file.mbRead || pipeline->SetAllPreSerializedPointers());
         },
         false},
        // His stone and bottle counts, the two bodies as references (none
        // when they name nothing fitting; a second without a first, or one
        // body twice, is refused) and a marker, then the player character's
        // layer.
        {"Quintaro",
         [](QLFile& file) {
             Use(pipeline);
             return quintaro->Serialize(file) && (!file.mbRead || pipeline->SetAllPreSerializedPointers());
         },
         false},
        // A jolt count other than the part count and a program cursor past
        // the waypoint's program are refused; a hooked element that is no
        // actor and a sound index that names nothing read as none.
        {"mobile", [](QLFile& file) { return mobile->Serialize(file); }, false},
        {"masked part", [](QLFile& file) { return mobile->marrayParts[0]->Serialize(file); }, false},
        // Occupants that name no element go; a shifted marker is reported.
        {"railroad sector", [](QLFile& file) { return mobile->mpRailroadSector->Serialize(file); }, false},
        // The horse's layer (the user-input byte and the awaited rider by
        // version, the parking's sector as a grid reference), its marker,
        // then the animal's; links to elements of the wrong class read as
        // none.
        {"horse",
         [](QLFile& file) {
             Use(pipeline);
             return horse->Serialize(file) && (!file.mbRead || pipeline->SetAllPreSerializedPointers());
         },
         false},
        // A count, then each objective's done flag and sentence.
        {"objectives", [](QLFile& file) { return objectives->Serialize(file); }},
    };
    return sections;
}

}  // namespace SavedSections
