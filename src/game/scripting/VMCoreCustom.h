// The script machine every scriptable object carries: the machine over the
// shared code manager, plus the script services' class.
//
// Natives: each group of script services keeps its natives in its own
// source in this folder (KRScript<Group>.cpp), as static members
// I<Service> of this class, with a static Register<Group>Natives that
// registers them at their indices; InitializeStaticExtensions lists every
// such registration. A native reads its words from the argument block and
// hands them to its service unchanged: handles are resolved by the service.
#pragma once

#include <cstdint>

#include "game/scripting/KRScript.h"
#include "script/QLSimpleVirtualMachine.h"

// Only pointers to VMNativeStack and references to VMNativeTable appear below, so these
// declarations are enough here. A source that reads the argument block or fills the table needs
// the full definitions.
class VMNativeStack;
class VMNativeTable;

class VMCoreCustom : public QLSimpleVirtualMachine, public KRScript {
public:
    // The table size handed to VMNativeTable::Build. A native that needs an index beyond the
    // present table needs this raised first.
    static constexpr int32_t kNativeFunctionsCount = 200;

    // Makes the table of 200 natives and lets every service register its
    // own; every entry is claimed.
    bool InitializeStaticExtensions() override;
    // The override compiles only because a base has a virtual destructor, so deleting through that
    // base runs this one. There is nothing to release here, as the class holds no data of its own.
    ~VMCoreCustom() override = default;

    // The registrations, one a group of services.
    static void RegisterRegistryNatives(VMNativeTable& table);
    // A new group takes three steps: declare its registration here, define it in the group's
    // source, and add it to the list in InitializeStaticExtensions. Without the last step the
    // program still builds, but the group's indices stay unclaimed.
    static void RegisterGlobalNatives(VMNativeTable& table);
    static void RegisterKindNatives(VMNativeTable& table);
    static void RegisterAnimationNatives(VMNativeTable& table);
    static void RegisterLocationNatives(VMNativeTable& table);
    static void RegisterActorQueryNatives(VMNativeTable& table);
    // The table comes by reference, so a registration has no null case to handle. A native moved
    // from one group to another must take its registration along; otherwise its index is claimed
    // by the wrong source.
    static void RegisterActorStateNatives(VMNativeTable& table);
    static void RegisterCameraNatives(VMNativeTable& table);
    static void RegisterSoundSourceNatives(VMNativeTable& table);
    static void RegisterLevelFlowNatives(VMNativeTable& table);
    static void RegisterSequenceNatives(VMNativeTable& table);
    static void RegisterAINatives(VMNativeTable& table);
    // Kept apart from RegisterAINatives: the two are separate entries in the list, and dropping
    // either one loses only its own natives.
    static void RegisterNPCControlNatives(VMNativeTable& table);
    static void RegisterCharacterItemNatives(VMNativeTable& table);
    static void RegisterWorldNatives(VMNativeTable& table);
    static void RegisterHorseNatives(VMNativeTable& table);

    // State and the element table.
    static int32_t IIsActorEqual(VMNativeStack* stack);
    static int32_t IGetNumberOfActorsInEngine(VMNativeStack* stack);
    static int32_t IGetActor(VMNativeStack* stack);
    static int32_t IIsNull(VMNativeStack* stack);
    static int32_t IThis(VMNativeStack* stack);
    static int32_t IGetActorIndex(VMNativeStack* stack);
    static int32_t IPrototypeFilterEvent(VMNativeStack* stack);
    // Globals and the random number.
    static int32_t IInitGlobal(VMNativeStack* stack);
    static int32_t ISetGlobal(VMNativeStack* stack);
    static int32_t IGetGlobal(VMNativeStack* stack);
    static int32_t IRand(VMNativeStack* stack);
    // Kind tests.
    static int32_t IIsActorAnimation(VMNativeStack* stack);
    // Each kind test is a native of its own rather than one native with a kind argument, so a
    // further kind needs its own index and room within kNativeFunctionsCount.
    static int32_t IIsActorObject(VMNativeStack* stack);
    static int32_t IIsActorCharacter(VMNativeStack* stack);
    static int32_t IIsActorPC(VMNativeStack* stack);
    static int32_t IIsActorNPC(VMNativeStack* stack);
    static int32_t IIsActorEnemy(VMNativeStack* stack);
    static int32_t IIsActorCivilian(VMNativeStack* stack);
    static int32_t IIsActorAnimal(VMNativeStack* stack);
    static int32_t IIsActorCart(VMNativeStack* stack);
    // Animation elements and sprites.
    static int32_t IIsAnimationActive(VMNativeStack* stack);
    static int32_t ISetAnimationState(VMNativeStack* stack);
    static int32_t IResetAnim(VMNativeStack* stack);
    static int32_t ISwitchProfile(VMNativeStack* stack);
    // Locations.
    static int32_t IGetLocation(VMNativeStack* stack);
    // The KRlocation that comes of this refers to a point owned by the script's location storage.
    // The native must not delete that point, and the location must not be used once the storage
    // has released it.
    static int32_t IGetActorLocation(VMNativeStack* stack);
    static int32_t ISetActorLocation(VMNativeStack* stack);
    static int32_t IIsInside(VMNativeStack* stack);
    static int32_t IGetAnyActorInside(VMNativeStack* stack);
    static int32_t IGetDistance(VMNativeStack* stack);
    // Actor queries.
    static int32_t IGetActorPosture(VMNativeStack* stack);
    static int32_t IGetMovementStyle(VMNativeStack* stack);
    static int32_t IGetActorDirection(VMNativeStack* stack);
    static int32_t ISetActorDirection(VMNativeStack* stack);
    static int32_t IGetCurrentAction(VMNativeStack* stack);
    // Actor state.
    static int32_t IInflictPain(VMNativeStack* stack);
    static int32_t IActivate(VMNativeStack* stack);
    static int32_t IStopActor(VMNativeStack* stack);
    // The camera and the map.
    static int32_t ISetCameraScrollTo(VMNativeStack* stack);
    static int32_t ISetCameraScrollSlowlyTo(VMNativeStack* stack);
    static int32_t ISetCameraJumpTo(VMNativeStack* stack);
    static int32_t ISetZoomLevel(VMNativeStack* stack);
    // IRecordDisplayMap in the sequence group is a separate function at its own index. A change to
    // the arguments read here doesn't carry over to it.
    static int32_t IDisplayMap(VMNativeStack* stack);
    static int32_t ICustomizeMinimapDisplay(VMNativeStack* stack);
    // Sound sources.
    static int32_t ISuspendAllSoundSources(VMNativeStack* stack);
    static int32_t IResumeAllSoundSources(VMNativeStack* stack);
    static int32_t IGetSoundSource(VMNativeStack* stack);
    static int32_t IActivateSoundSource(VMNativeStack* stack);
    static int32_t IDeactivateSoundSource(VMNativeStack* stack);
    static int32_t IDestroySoundSource(VMNativeStack* stack);
    // Dialogue, console, hints, objectives and the level's end.
    static int32_t IStartDialog(VMNativeStack* stack);
    static int32_t IPrintConsole(VMNativeStack* stack);
    static int32_t IDisplayConsole(VMNativeStack* stack);
    static int32_t IDisplayHint(VMNativeStack* stack);
    static int32_t IHideHint(VMNativeStack* stack);
    static int32_t ISetSkipData(VMNativeStack* stack);
    static int32_t IAddSentence(VMNativeStack* stack);
    static int32_t IDoneSentence(VMNativeStack* stack);
    static int32_t IChooseVictoryDefeatText(VMNativeStack* stack);
    static int32_t ISelectPC(VMNativeStack* stack);
    static int32_t IGetOutlineDisplay(VMNativeStack* stack);
    static int32_t ISetOutlineDisplay(VMNativeStack* stack);
    static int32_t IForceCheckVictory(VMNativeStack* stack);
    // The AI's services.
    static int32_t ISetPCAsUnwantedFor(VMNativeStack* stack);
    // Steering the NPCs.
    static int32_t ISetAIAlertStatus(VMNativeStack* stack);
    static int32_t IGetAIAlertStatus(VMNativeStack* stack);
    static int32_t ISetAIState(VMNativeStack* stack);
    static int32_t IGetAIState(VMNativeStack* stack);
    static int32_t ISetAIAttitude(VMNativeStack* stack);
    static int32_t IGetAIAttitude(VMNativeStack* stack);
    static int32_t ISetAILevel(VMNativeStack* stack);
    static int32_t ISetViewCone(VMNativeStack* stack);
    static int32_t IEnableViewCone(VMNativeStack* stack);
    static int32_t IStareActor(VMNativeStack* stack);
    static int32_t IStareLocation(VMNativeStack* stack);
    static int32_t IAssignPath(VMNativeStack* stack);
    static int32_t IAssignPost(VMNativeStack* stack);
    static int32_t ILockAI(VMNativeStack* stack);
    // ILockAI and this native have recorded namesakes, IRecordLockAI and IRecordUnlockAI. Check
    // which of the two forms a script calls before changing either.
    static int32_t IUnlockAI(VMNativeStack* stack);
    static int32_t IForceBattleDecision(VMNativeStack* stack);
    static int32_t IMakeNoise(VMNativeStack* stack);
    static int32_t IGetOverallEnemyAlert(VMNativeStack* stack);
    static int32_t IGetOverallCivilianAlert(VMNativeStack* stack);
    static int32_t IIsAnyEnemyDead(VMNativeStack* stack);
    static int32_t IIsAnyCivilianDead(VMNativeStack* stack);
    static int32_t IJoinArmy(VMNativeStack* stack);
    static int32_t IDeclareWar(VMNativeStack* stack);
    static int32_t IGetArmy(VMNativeStack* stack);
    // These four cover the pairings of soldier and army, with the one who sees named first and the
    // one who is seen named second. ISetSoldierSeesArmy and ISetArmySeesSoldier are thus mirror
    // images, and since their signatures are equal, swapping their registrations would compile
    // without a complaint.
    static int32_t ISetSoldierSeesSoldier(VMNativeStack* stack);
    static int32_t ISetSoldierSeesArmy(VMNativeStack* stack);
    static int32_t ISetArmySeesSoldier(VMNativeStack* stack);
    static int32_t ISetArmySeesArmy(VMNativeStack* stack);
    static int32_t IGetNumberOfVisibleSoldiers(VMNativeStack* stack);
    static int32_t IGetVisibleSoldier(VMNativeStack* stack);
    static int32_t IGetNearestVisibleSoldier(VMNativeStack* stack);
    static int32_t ICreateListOfRecentlySeenSoldiers(VMNativeStack* stack);
    static int32_t IGetNumberOfRecentlySeenSoldiers(VMNativeStack* stack);
    static int32_t IGetRecentlySeenSoldier(VMNativeStack* stack);
    static int32_t IGetNearestRecentlySeenSoldier(VMNativeStack* stack);
    static int32_t IDefineAnimalAlert(VMNativeStack* stack);
    // Sequence recording and recorded walks.
    static int32_t IStartSequenceRecording(VMNativeStack* stack);
    static int32_t IEndSequenceRecording(VMNativeStack* stack);
    static int32_t IIncrementSequenceLevel(VMNativeStack* stack);
    static int32_t IStart(VMNativeStack* stack);
    static int32_t IThanx(VMNativeStack* stack);
    static int32_t IThen(VMNativeStack* stack);
    // From here to the end of the group the names carry Record, with one exception. Several repeat
    // the stem of a direct native elsewhere, such as IRecordPlayDialog beside IStartDialog or
    // IRecordLockAI beside ILockAI, so take care to register the intended one: the types can't
    // tell them apart.
    static int32_t IRecordCameraScrollTo(VMNativeStack* stack);
    static int32_t IRecordCameraJumpTo(VMNativeStack* stack);
    static int32_t IRecordSetZoom(VMNativeStack* stack);
    static int32_t IRecordDisplayMap(VMNativeStack* stack);
    static int32_t IRecordStartBriefing(VMNativeStack* stack);
    static int32_t IRecordEndBriefing(VMNativeStack* stack);
    static int32_t IRecordActionAvailable(VMNativeStack* stack);
    static int32_t IRecordCharacterAvailable(VMNativeStack* stack);
    static int32_t IRecordLockCameraOn(VMNativeStack* stack);
    static int32_t IRecordClearCameraLock(VMNativeStack* stack);
    static int32_t IRecordPlayDialog(VMNativeStack* stack);
    static int32_t IRecordMove(VMNativeStack* stack);
    static int32_t IRecordLeaveGame(VMNativeStack* stack);
    static int32_t IRecordTurnTo(VMNativeStack* stack);
    static int32_t IRecordMountHorse(VMNativeStack* stack);
    static int32_t IRecordDismountHorse(VMNativeStack* stack);
    static int32_t IRecordFireAt(VMNativeStack* stack);
    static int32_t IRecordPlayAnim(VMNativeStack* stack);
    static int32_t IRecordPlayAnimLoop(VMNativeStack* stack);
    static int32_t IRecordPlayAnimFreeze(VMNativeStack* stack);
    static int32_t IRecordLockAI(VMNativeStack* stack);
    static int32_t IRecordUnlockAI(VMNativeStack* stack);
    static int32_t IRecordLockUser(VMNativeStack* stack);
    // Spelled with a capital L, unlike IRecordUnlockAI just above. C++ names are case-sensitive,
    // so the definition and the registration must copy this spelling exactly.
    static int32_t IRecordUnLockUser(VMNativeStack* stack);
    static int32_t IRecordTimer(VMNativeStack* stack);
    static int32_t IRecordSeekActor(VMNativeStack* stack);
    static int32_t IRecordStopSeek(VMNativeStack* stack);
    static int32_t IRecordSendCustomEvent(VMNativeStack* stack);
    static int32_t IRecordAction(VMNativeStack* stack);
    static int32_t IRecordReplaceAnim(VMNativeStack* stack);
    static int32_t IRecordRestoreAnim(VMNativeStack* stack);
    static int32_t IRecordTakeCorpse(VMNativeStack* stack);
    static int32_t IRecordMoveIntoBuilding(VMNativeStack* stack);
    static int32_t IRecordCameraMoveTo(VMNativeStack* stack);
    static int32_t IRecordEnterBarrel(VMNativeStack* stack);
    static int32_t IRecordLeaveBarrel(VMNativeStack* stack);
    static int32_t IRecordEnterGame(VMNativeStack* stack);
    static int32_t IRecordLeaveCorpse(VMNativeStack* stack);
    static int32_t IRecordJumpOnHorse(VMNativeStack* stack);
    static int32_t IRecordTieCorpse(VMNativeStack* stack);
    static int32_t IRecordStartMobileElement(VMNativeStack* stack);
    static int32_t IRecordStopMobileElement(VMNativeStack* stack);
    // The one name without Record among the recorded natives around it. Its place in this list
    // doesn't set its index; the registration does, so reordering declarations changes nothing for
    // scripts.
    static int32_t IPutActorInBarrel(VMNativeStack* stack);
    static int32_t IRecordSpeak(VMNativeStack* stack);
    static int32_t IRecordFireLocation(VMNativeStack* stack);
    static int32_t IRecordSpeakPC(VMNativeStack* stack);
    static int32_t IRecordSeekActorCustomEvent(VMNativeStack* stack);
    // The doubled n is part of the name, and the definition and registration have to repeat it.
    static int32_t IRecordLeaveGameDirectionnal(VMNativeStack* stack);
    // Doors, buildings, teleport bookkeeping and patches.
    static int32_t IIsInsideBuilding(VMNativeStack* stack);
    static int32_t IIsPatchApplied(VMNativeStack* stack);
    static int32_t IApplyPatch(VMNativeStack* stack);
    static int32_t IResetPatch(VMNativeStack* stack);
    // The names of these four give their order around a teleport: the two Clean natives before the
    // move, the two Add natives after it, one of each for the building and one of each for the
    // script zone.
    static int32_t ICleanFromHisBuildingBeforeTeleport(VMNativeStack* stack);
    static int32_t IAddToHisNewBuildingAfterTeleport(VMNativeStack* stack);
    static int32_t ICleanFromScriptZoneBeforeTeleport(VMNativeStack* stack);
    static int32_t IAddToScriptZoneAfterTeleport(VMNativeStack* stack);
    static int32_t ILockNearestDoorForPCs(VMNativeStack* stack);
    static int32_t ILockNearestDoorForVillains(VMNativeStack* stack);
    static int32_t ILockNearestDoorForCivilians(VMNativeStack* stack);
    // Spelled Bulding, while the neighbouring natives say Building. A text search for the usual
    // spelling misses this one.
    static int32_t IPutActorInBulding(VMNativeStack* stack);
    static int32_t ISetBuildingActive(VMNativeStack* stack);
    static int32_t ISetNearestDoorPellamLockPickable(VMNativeStack* stack);
    static int32_t ISpecialAutorisation(VMNativeStack* stack);
    static int32_t ISetBuildingAsTrainWaggon(VMNativeStack* stack);
    static int32_t IActivateDoorMouseSector(VMNativeStack* stack);
    static int32_t IGetDoorStateForPC(VMNativeStack* stack);
    static int32_t ISetCorpseExistsInBuilding(VMNativeStack* stack);
    static int32_t IForceEmergencyBoxForMotionArea(VMNativeStack* stack);
    // Horses.
    static int32_t IGetTheRider(VMNativeStack* stack);
    static int32_t IGetTheHorse(VMNativeStack* stack);
    static int32_t IIsHorseUsed(VMNativeStack* stack);
    static int32_t ISetUltimateWillOnHorse(VMNativeStack* stack);
    static int32_t IEnableHorseUseFor(VMNativeStack* stack);
    static int32_t IForbidHorseForAI(VMNativeStack* stack);
    static int32_t ISetUserInputPossibleForHorse(VMNativeStack* stack);
};
