// The game's script services: what the level scripts may ask of the level
// through the natives. All services are class-level and share one set of
// class-level state: the level's script strings and element table, the
// locations handed out, the element whose event runs.
//
// Scripts hold 32-bit words, never pointers: every element or location a
// service takes or gives is a handle of VMHandleRegistry, and a service
// resolves each argument before it reads anything, so a stale, forged or
// null word is refused with the service's own message and failure value.
// Services report a refusal through QLError before they change anything,
// and the script goes on.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/QLArray.h"
#include "engine/QLList.h"
#include "game/scripting/KRlocation.h"
#include "geometry/QLGeoPoint2D.h"

class KRElement;
class KRElementActorNPC;
class KREngine;
class KRObjectScript;
class KRPointScript;
class KRSequence;
class VMCore;
struct KRposition;

class KRScript {
public:
    // Script globals past this index are refused: a script cannot make the
    // engine grow its array without bound.
    static constexpr int32_t kMaxGlobalIndex = 65535;
    // Locations made by GetActorLocation kept at once; making one more gives
    // back the oldest, whose handle is then refused.
    static constexpr int kMaxStoredLocations = 1024;
    // GetActorIndex of an element that is not in the element table.
    static constexpr int32_t kNoScriptIndex = 65535;

    // Every scriptable object's construction resets the recording level and
    // the counter.
    KRScript();
    virtual ~KRScript() = default;

    // The element whose event is running; the native IThis returns it.
    static KRElement* pScriptThis;
    // The live level engine, null when none.
    static KREngine* mpEngine;
    // The sequence being recorded, null outside a recording.
    static KRSequence* mpSequence;
    // The step the next recorded sequence element receives; 0: no recording.
    static uint16_t muwSequenceLevel;
    // Reset with the recording level; nothing reads it.
    static uint32_t mulNumberOf;
    // The level's strings, one per line of its ".stf" file.
    static QLArray<std::string> marrayString;
    // The level file's elements in file order (null for a record that made
    // none); an element's script index is its place here.
    static QLArray<KRElement*> marrayElement;
    // The points GetActorLocation made, oldest first; owned.
    static QLList<KRlocation> mlistLocationStorage;
    static QLList<KRElement*> mlistMovingActors;
    static QLList<KRposition> mlistMotionTargets;
    static QLList<KRElementActorNPC*> mlistRecentlySeenSoldiers;
    static KRElementActorNPC* mpRecentlySeeingActor;
    // The handle GetSoundSource last found; a destroyed source's handle
    // resolves to nothing.
    static uint32_t mulSoundSourceSlot;

    // The engine's destructor empties the level's tables and gives back the
    // locations made for the scripts.
    static void EmptyLevelTables();

    // The handle check: the element a word names when the registry knows it
    // and it is in the element table or among the engine's elements; null
    // otherwise (nothing is read through the word).
    static KRElement* FindElement(int32_t handle);
    // The location a word names: the script part of a live point, line or
    // zone; null otherwise.
    static KRObjectScript* FindLocation(int32_t handle);
    // The point location a word names, or null for any other word.
    static KRPointScript* FindPoint(int32_t handle);
    // A point location's map point with its motion area and level.
    static KRposition PointPosition(const KRPointScript& point);

    // The view corner that shows a wanted centre at the engine's zoom,
    // kept inside the map (the zoom drops to 1 and (0, 0) is answered when
    // the map is smaller than the view), even at zoom 0.5.
    static QLGeoPoint2D CheckLocationIsValidForCamera(const QLGeoPoint2D& centre);

    // Sets pScriptThis for the life of the scope and puts the previous
    // value back after, so events nest.
    class ThisScope {
    public:
        explicit ThisScope(KRElement* element) : mpSaved(pScriptThis) { pScriptThis = element; }
        ~ThisScope() { pScriptThis = mpSaved; }
        ThisScope(const ThisScope&) = delete;
        ThisScope& operator=(const ThisScope&) = delete;

    private:
        KRElement* mpSaved;  // within a tick
    };

    // The word a script receives for an element: its registered handle, 0
    // for none. An element that never registered is reported and passed
    // as 0, since scripts never see pointers.
    static int32_t ElementWord(const KRElement* element, const char* event);

    // Calls the script function named after the event with one word per
    // argument and returns its result. An object whose machine was never
    // set, or whose class lacks the event, gets a report and 0.
    static int32_t RaiseEvent(VMCore* machine, const char* event, std::initializer_list<int32_t> arguments);

    // State, strings and the element table.
    // Reads "<levels folder>\<level>.stf" into marrayString, one string a
    // line; a last line without its line feed is dropped. False when the
    // file cannot be opened (marrayString unchanged).
    static bool LoadStringForScript();
    // Appends the element (null for a record that made none) and writes its
    // place into its script index. 1.
    static int AddElement(KRElement* element);
    static bool ActorExists(int32_t actor);
    static int32_t GetActorIndex(int32_t actor);
    // -1: none, silently; 0..n-1 the element table; n..n+m-1 the engine's
    // elements.
    static int32_t GetActor(int32_t index);
    static int32_t GetNumberOfActorsInEngine();
    static bool IsNull(int32_t handle);
    static bool IsActorEqual(int32_t first, int32_t second);
    // The location of the grid's script-object table at that id; -1: none.
    static int32_t GetLocation(int32_t id);
    static bool CheckActorNPC(int32_t actor, const char* method);
    static bool CheckInt(int32_t value, int32_t lowest, int32_t highest, const char* method);
    // vardrand() masked (not a modulus).
    static int32_t Rand(int32_t mask);
    static void InitGlobal(int32_t index, int32_t value);
    static void SetGlobal(int32_t index, int32_t value);
    static int32_t GetGlobal(int32_t index);
    static int32_t This();
    // The NPC's script event FilterEvent on the element and the code, with
    // pScriptThis left as it is: whether it answered non-zero. False for
    // an NPC without a script.
    static bool PrototypeFilterEvent(int32_t npc, int32_t element, int32_t code);

    // Kind tests.
    static bool IsActorAnimation(int32_t element);
    static bool IsActorCharacter(int32_t element);
    static bool IsActorObject(int32_t element);
    static bool IsActorCart(int32_t element);
    static bool IsActorPC(int32_t element);
    static bool IsActorAnimal(int32_t element);
    static bool IsActorNPC(int32_t element);
    static bool IsActorEnemy(int32_t element);
    static bool IsActorCivilian(int32_t element);

    // Animation elements and sprites.
    static bool IsAnimationActive(int32_t element);
    static bool SetAnimationState(int32_t element, bool active);
    static bool ResetAnim(int32_t element);
    static bool SwitchProfile(int32_t element);

    // Places, directions and what an element does.
    static int32_t GetActorLocation(int32_t element);
    static bool SetActorLocation(int32_t element, int32_t location);
    static int32_t GetActorDirection(int32_t element);
    static bool SetActorDirection(int32_t element, int32_t direction);
    static int32_t GetDistance(int32_t first, int32_t second);
    static bool IsInside(int32_t element, int32_t zone);
    static int32_t GetAnyActorInside(int32_t zone);
    static int32_t GetMovementStyle(int32_t actor);
    static int32_t GetCurrentAction(int32_t element);
    static int32_t GetActorPosture(int32_t element);

    // Actor state.
    static bool StopActor(int32_t actor);
    static void InflictPain(int32_t actor, int32_t amount, bool flag);
    static bool Activate(int32_t element);
    // Clears an actor's enabled flag (a player character's quick action
    // goes with it) or another element's active flag.
    static bool Deactivate(int32_t element);
    static void SetActorPosture(int32_t human, int32_t posture);
    static void Freeze(int32_t human, bool flag);
    static void FreezeAll(bool flag);
    static bool SetActionAvailable(int32_t character, int32_t action, bool flag);
    static bool IsActionAvailable(int32_t character, int32_t action);
    // Styles 0 to 3 give 0, 1, 2 and 8192; any other is refused.
    static void SetPathWalkingStyle(int32_t npc, int32_t style);

    // The counters that persist with a character, and the items two of
    // them leave on the map.
    static int32_t GetPersistentProperty(int32_t element, int32_t id);
    static bool SetPersistentProperty(int32_t element, int32_t id, int32_t value);
    static bool CallKnife();
    static bool PutSnakeOnMap(int32_t location);
    static bool PutWatchOnMap(int32_t location);

    // The engine's character slots; an empty slot is reported and gives
    // the null handle.
    static int32_t GetBrannock();
    static int32_t GetTobin();
    static int32_t GetPellam();
    static int32_t GetYsolde();
    static int32_t GetQuintaro();
    static int32_t GetLirae();

    // The camera and the map. A camera location must be a live point: any
    // other word is reported and gives 0, the camera untouched.
    static bool SetZoomLevel(float zoom);
    static bool SetCameraScrollTo(int32_t location);
    static bool SetCameraScrollSlowlyTo(int32_t location, float speed);
    static bool SetCameraJumpTo(int32_t location);
    static bool DisplayMap(bool open);
    static void CustomizeMinimapDisplay(int32_t element, int32_t code);

    // The level's positional sound sources. A source handle names a source
    // only while it lives: a destroyed source's word is refused (reported,
    // 0).
    static bool SuspendAllSoundSources();
    static bool ResumeAllSoundSources();
    static bool ActivateSoundSource(int32_t source);
    static bool DeactivateSoundSource(int32_t source);
    static bool DestroySoundSource(int32_t source);
    // Source n + 1 of the level; while the level's sound is inactive, the
    // source an earlier call found, or 0 once it is destroyed.
    static int32_t GetSoundSource(int32_t number);

    // Dialogue, console, hints, objectives and the level's end.
    static void StartDialog(int32_t dialogue);
    static void PrintConsole(int32_t string);
    static void DisplayConsole();
    // The briefing a skip leads to: script string n under the briefing
    // folder. A string that would leave that folder is refused.
    static void SetSkipData(int32_t string);
    static void DisplayHint(int32_t hint);
    static void HideHint();
    // An id past the level's sentence table is refused with a report.
    static void AddSentence(int32_t sentence);
    static void DoneSentence(int32_t sentence);
    static void ChooseVictoryDefeatText(int32_t text);
    static void ForceCheckVictory();
    static bool SelectPC(int32_t bits);
    static bool GetOutlineDisplay();
    static void SetOutlineDisplay(bool shown);

    // The AI's services (KRScriptAI.cpp).
    // The script target refuses the character's focus and clicks; false
    // after a report when either argument is not what it must be.
    static bool SetPCAsUnwantedFor(int32_t target, int32_t character);

    // Steering the NPCs (KRScriptNPCControl.cpp): alert, state, attitude
    // and levels, view cones, stares, the script lock, battle decisions,
    // paths and posts, the level's alert figures, armies and sight, animal
    // alerts and noises. Each refuses a word that is not what it needs
    // with its own report and changes nothing.
    static bool SetAIAlertStatus(int32_t npc, int32_t id);
    static int32_t GetAIAlertStatus(int32_t npc);
    static bool SetAIState(int32_t npc, int32_t id);
    static int32_t GetAIState(int32_t npc);
    static bool SetAIAttitude(int32_t npc, int32_t attitude);
    static int32_t GetAIAttitude(int32_t npc);
    static bool SetAILevel(int32_t npc, int32_t id, int32_t value);
    static bool SetViewCone(int32_t npc, int32_t id);
    // 0 shows no NPC's cone.
    static void EnableViewCone(int32_t npc);
    static void StareActor(int32_t npc, int32_t element, bool turn);
    static void StareLocation(int32_t npc, int32_t location, bool unused);
    static void LockAI(int32_t actor, bool keepStimuli);
    static void UnlockAI(int32_t actor);
    // Ids below 100 force the decision once, the others until changed.
    static void ForceBattleDecision(int32_t villain, int32_t id);
    static void AssignPath(int32_t npc, int32_t path);
    // The post is a point location's; any other word is refused.
    static void AssignPost(int32_t npc, int32_t location, int32_t value);
    static int32_t GetOverallEnemyAlert();
    static int32_t GetOverallCivilianAlert();
    static bool IsAnyEnemyDead();
    static bool IsAnyCivilianDead();
    static void JoinArmy(int32_t npc, int32_t army);
    // Villains before the NPC in the element table join army 1, those
    // after it army 2.
    static void DeclareWar(int32_t npc);
    static int32_t GetArmy(int32_t npc);
    static void SetSoldierSeesSoldier(int32_t first, int32_t second, bool sees);
    static void SetSoldierSeesArmy(int32_t npc, int32_t army, bool sees);
    static void SetArmySeesSoldier(int32_t army, int32_t npc, bool sees);
    static void SetArmySeesArmy(int32_t first, int32_t second, bool sees);
    static int32_t GetNumberOfVisibleSoldiers(int32_t npc);
    static int32_t GetVisibleSoldier(int32_t npc, int32_t index);
    static int32_t GetNearestVisibleSoldier(int32_t npc);
    // Fills mlistRecentlySeenSoldiers with the soldiers the NPC sees and
    // those it lost within the window; its length, 0 when refused.
    static int32_t CreateListOfRecentlySeenSoldiers(int32_t npc, int32_t window);
    static int32_t GetNumberOfRecentlySeenSoldiers();
    static int32_t GetRecentlySeenSoldier(int32_t index);
    static int32_t GetNearestRecentlySeenSoldier();
    static void DefineAnimalAlert(int32_t animal, int32_t npc, int32_t event);
    // A noise of the id's type at a point location; an id past 14 or a
    // word that is no point makes none.
    static void MakeNoise(int32_t location, int32_t id);

    // The live engine, or null after a report naming the service.
    static KREngine* LevelEngine(const char* service);
    // Sequence recording (KRScriptSequences.cpp): a cut-scene recorded step
    // by step and launched whole. Services that need no open recording do
    // nothing outside one and answer 0 silently.
    static bool StartSequenceRecording();
    static int32_t IncrementSequenceLevel();
    static bool EndSequenceRecording();
    static bool RecordPlayDialog(int32_t dialogue);
    static bool RecordTimer(int32_t ticks);
    static bool RecordLockUser();
    static bool RecordUnLockUser();
    static bool RecordStartBriefing();
    static bool RecordEndBriefing();
    static bool RecordClearCameraLock();
    static bool RecordLockCameraOn(int32_t actor);
    static bool RecordCameraScrollTo(int32_t location);
    static bool RecordCameraJumpTo(int32_t location);
    static bool RecordCameraMoveTo(int32_t location, int32_t speed);
    static bool RecordSetZoom(float zoom);
    static bool RecordDisplayMap(bool flag);
    static bool RecordSpeak(int32_t human, int32_t speech);
    static bool RecordSpeakPC(int32_t character, int32_t speech, int32_t value);
    static bool RecordPlayAnim(int32_t element, int32_t animation);
    static bool RecordPlayAnimLoop(int32_t actor, int32_t animation);
    static bool RecordPlayAnimFreeze(int32_t element, int32_t animation);
    static bool RecordAction(int32_t actor, int32_t action, int32_t count);
    static bool RecordReplaceAnim(int32_t actor, int32_t animation, int32_t replacement);
    static bool RecordRestoreAnim(int32_t actor, int32_t animation);
    static bool RecordTurnTo(int32_t actor, int32_t location);
    static bool RecordFireAt(int32_t shooter, int32_t target);
    static bool RecordFireLocation(int32_t shooter, int32_t location);
    static bool RecordLockAI(int32_t actor);
    static bool RecordUnlockAI(int32_t actor);
    static bool RecordSendCustomEvent(int32_t actor, int32_t event);
    static bool RecordActionAvailable(int32_t actor, int32_t action, bool flag);
    static bool RecordCharacterAvailable(int32_t actor, bool flag);
    static void RecordStartMobileElement(int32_t index);
    static void RecordStopMobileElement(int32_t index);
    static bool RecordSeekActor(int32_t seeker, int32_t sought, int32_t style, float distance);
    static bool RecordSeekActorCustomEvent(int32_t seeker, int32_t sought, int32_t style, float distance,
                                           int32_t receiver, int32_t event);
    static bool RecordStopSeek(int32_t element);
    static bool RecordLeaveCorpse(int32_t carrier);
    static bool RecordLeaveBarrel(int32_t lirae);
    static bool RecordDismountHorse(int32_t human, int32_t horse);
    // Recorded walks: each starts where the same actor's last recorded walk
    // of this recording ends. The start of the walk to `goal`: the stored
    // end (replaced by `goal` unless `keepEnd`), else where the actor
    // stands (and `goal` is stored as its end).
    static KRposition UpdateMotionStartPosition(KRElement* actor, const KRposition& goal, bool keepEnd = false);
    static bool RecordMove(int32_t actor, int32_t location, int32_t style);
    static bool RecordMoveIntoBuilding(int32_t actor, int32_t location, int32_t style);
    static bool RecordTakeCorpse(int32_t carrier, int32_t body, bool run);
    static bool RecordEnterBarrel(int32_t lirae, int32_t barrel, bool run);
    static void RecordTieCorpse(int32_t tobin, int32_t npc, bool run);
    static bool RecordMountHorse(int32_t human, int32_t horse);
    static bool RecordJumpOnHorse(int32_t human, int32_t horse);
    static bool RecordEnterGame(int32_t actor, int32_t entry, int32_t destination, int32_t style);
    static bool RecordLeaveGame(int32_t actor, int32_t location, int32_t style);
    static bool RecordLeaveGameDirectionnal(int32_t actor, int32_t direction, int32_t style);
    static void PutActorInBarrel(int32_t lirae, int32_t barrel);

    // Doors, buildings, teleport bookkeeping and patches
    // (KRScriptWorld.cpp). A door service takes the door nearest a point
    // location (strictly within 300) or the first within 20 on both axes.
    static void LockNearestDoorForPCs(int32_t location, bool locked);
    static void LockNearestDoorForVillains(int32_t location, bool locked);
    static void LockNearestDoorForCivilians(int32_t location, bool locked);
    static void SetNearestDoorPellamLockPickable(int32_t location, bool pickable);
    // 0 not locked for the squad, 1 locked but Pellam picks it, 2 locked.
    static int32_t GetDoorStateForPC(int32_t location);
    static void SpecialAutorisation(int32_t character, bool inwards, int32_t location);
    static void ActivateDoorMouseSector(bool active, int32_t location);
    // Building -1: any building.
    static bool IsInsideBuilding(int32_t actor, int32_t building);
    static void PutActorInBulding(int32_t actor, int32_t building);
    static void SetBuildingActive(int32_t building, bool active);
    // Only while the level starts (tick below 2).
    static void SetBuildingAsTrainWaggon(int32_t building, int32_t element);
    static void SetCorpseExistsInBuilding(int32_t npc);
    static void ForceEmergencyBoxForMotionArea(int32_t location);
    static bool CleanFromHisBuildingBeforeTeleport(int32_t actor);
    static bool AddToHisNewBuildingAfterTeleport(int32_t actor);
    static bool CleanFromScriptZoneBeforeTeleport(int32_t actor, int32_t zone);
    // Only an actor the zone already lists enters it again.
    static bool AddToScriptZoneAfterTeleport(int32_t actor, int32_t zone);
    // A patch number naming no patch gives 0.
    static bool IsPatchApplied(int32_t patch);
    static bool ApplyPatch(int32_t patch);
    static bool ResetPatch(int32_t patch);

    // Horses (KRScriptHorses.cpp). A rider mounting or getting off (action
    // 15, 20 or 21) is not linked to its horse.
    static bool EnableHorseUseFor(int32_t human, bool enabled);
    static bool IsHorseUsed(int32_t horse);
    static int32_t GetTheRider(int32_t horse);
    static int32_t GetTheHorse(int32_t human);
    static bool SetUltimateWillOnHorse(int32_t horse, bool will);
    static bool ForbidHorseForAI(int32_t horse, bool forbidden);
    static void SetUserInputPossibleForHorse(int32_t horse, bool possible);
};

// The services' one instance for the whole run.
extern KRScript gScript;
