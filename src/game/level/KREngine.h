// The level engine: one per running level, reached through
// KREngine::mpEngine. It is the level's script machine too (class
// "StartUp"), whose events the IEngineScript part raises. It owns
// the element registry, the frame store, the dialogue window, the
// selection mark and the beacon, keeps the view and level state, counts
// ticks, answers the key colour and the night settings (which the frame
// store reads through KREngineInterface) and resolves the element
// references of saved sections. It owns the path finder and the managers
// whose classes lie above level/, made through KRManagerFactory (null
// where no class registered one). Its topic files read the level file,
// tick the level and draw its view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/QLArray.h"
#include "engine/QLFile.h"
#include "engine/QLArrayAutoDelete.h"
#include "engine/QLList.h"
#include "engine/QLListAutoDelete.h"
#include "engine/QLPictureSixteen.h"
#include "game/KRReadReason.h"
#include "game/level/KRArmsTraderInterface.h"
#include "game/level/KRBeacon.h"
#include "game/level/KRCellIndex.h"
#include "game/level/KRDialogue.h"
#include "game/level/KRManagerFactory.h"
#include "game/level/KRPowderMarkInterface.h"
#include "game/level/KRPsychoanalystInterface.h"
#include "game/level/KRSavedGameHeader.h"
#include "game/level/KRSelectionMark.h"
#include "game/level/KRdisplayPolyLine.h"
#include "game/level/KRthunder.h"
#include "game/level/KRrawInput.h"
#include "game/level/KRskillRoute.h"
#include "game/level/KRShadowPolygonInterface.h"
#include "game/level/KRfocus.h"
#include "game/level/KRpersistentProperty.h"
#include "game/level/KRstate.h"
#include "game/level/KRnoise.h"
#include "game/scripting/IEngineScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/spatial/KREngineInterface.h"
#include "game/spatial/KRHikingGuide.h"
#include "game/spatial/KRParkingAttendant.h"
#include "game/spatial/KRpathRequest.h"
// Debug overlays of the actors and the AI.
#include "game/level/KRdetectionLine.h"
#include "game/level/KRpointer.h"
#include "game/level/KRviewParameters.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRGroundMark.h"
#include "game/sprite/KRanimation.h"
#include "game/sprite/KRTitbits.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoVector2D.h"

class KRElementActorAnimal;
class KRPatch;
class KRSectorSurround;
class KRWaypoint;
class KRElementActorNPC;
class KRSequenceManagerEngineInterface;
class QLGeoPolyLine2DList;
class KRElement;
class KRElementActor;
class KRElementActorHorse;
class KRElementActorHuman;
class KRElementMobile;
class KRElementObject;
class KRElementProjectile;
class KRElementActorPC;
class KRTobin;
class KRDoor;
class KRFastFindGrid;
class KRPathFinder;
class KRChange;
class KRSequence;
class KRSequenceElement;
class KRSequenceManager;
class KRSector;
class KRSeekPoint;
class KRSound;
class KRSoundSource;
class KRrawInput;
struct KRpointTrajectory;
class QLDrawManager;
class QLFieldTransfer;
class QLFontRenderer;
class QLPicture;
class QLRecordReader;
class QLResourceManager;

// The element as an NPC; null for any other element (defined in npc/).
KRElementActorNPC* KRElementActorNPCOf(KRElement* element);

class KREngine : public VMCoreCustom, public IEngineScript, public KREngineInterface {
public:
    static constexpr uint16_t kDefaultKeyColour = 0x03FF;
    static constexpr int kScrollSpeeds = 32;
    // The characters' bits, in the order every multi-bit operation serves them.
    static constexpr uint16_t kCharacterBits[6] = {1, 2, 4, 8, 16, 64};
    // Screen rows at the bottom that are never part of the level view.
    static constexpr float kBottomBand = 40.0f;
    static constexpr const char* kCacheStatisticsFile = "cache.csv";

    // What an engine is made for: a level, whose script holds the class
    // "StartUp", or no level at all (a benchmark's engine holding only the
    // elements it adds), which has no script to bind or to tell of ticks.
    enum class Made { kForLevel, kWithoutLevel };

    // Becomes the live engine, restarts the creation numbers and the serial
    // numbers of sectors and sight obstacles at 0, binds the level script's
    // "StartUp" class (reported missing) unless made without a level, and
    // makes the view surface at the active profile's resolution (the
    // screen's without a profile).
    explicit KREngine(QLDrawManager* drawManager = nullptr, KRSound* sound = nullptr, Made made = Made::kForLevel);
    // Deletes every element of both arrays, releases the engine's surfaces
    // and forgets the level's script handles.
    ~KREngine() override;
    KREngine(const KREngine&) = delete;
    KREngine& operator=(const KREngine&) = delete;

    // The live engine; null when none.
    static KREngine* mpEngine;
    // As the constructor was told.
    const Made meMade;

    // Reads "<levels folder>\\<levelName>.krd" behind the loading screen:
    // a first pass weighs the hunks, a second hands each to its reader
    // through a sub-reader of its stated length and checks that the reader
    // consumed exactly that; then the level is finished (grid, elements'
    // positions and drawing order, graphic settings, frame cache, script
    // start). False, reported with the file's name, when the file is
    // missing or damaged: the hunks read so far stay in the engine.
    bool LoadStateFromFile(const std::string& levelName);
    // The engine's own hunks; each returns the body bytes it consumed, or
    // -1 when it refused the body (reported through the reader).
    int LoadBackgroundFromFile(QLRecordReader& hunk);
    int LoadMotionFromFile(QLRecordReader& hunk);
    int LoadMiscFromFile(QLRecordReader& hunk);
    // The element factory: every element of the level but the vehicles,
    // built by kind through KRElementFactory. Refused (-1) for a kind that
    // builds nothing, since its record's length is unknown.
    int LoadElemFromFile(QLRecordReader& hunk);
    // The tactical hunk ("AI  "): the NPCs' rally, cover, ambush, siesta,
    // combat and seek records, the villains' surround rings and the horse
    // parkings. Every list is emptied first (defined with the NPCs).
    int LoadTacticalInfosFromFile(QLRecordReader& hunk);
    // The patch hunk ("PAT "): version 10, a count, the patch records, each
    // handed to the grid on its layer.
    int LoadPatchFromFile(QLRecordReader& hunk);
    // Empties the NPCs' tactical lists, the surround rings and the
    // parkings (defined with the NPCs).
    void DestroyTacticalLists();
    // Forgets the stimuli still queued for the NPCs and the prisoners and
    // menacers no group took: they name the level's elements (defined with
    // the NPCs).
    static void ForgetNPCStimuli();
    // The vehicles and their railroad sectors (defined with them).
    int LoadMobileElementsFromFile(QLRecordReader& hunk);
    // The seek points of the tactical lists, for the actors' seeking
    // (defined with the NPCs).
    static const QLArrayAutoDelete<KRSeekPoint*>& SeekPoints();

    // The first-pass weight of a hunk: the loading screen's share.
    static int GetHunkWeight(uint32_t tag);
    // RGB565 of a level file's key colour (red in the low byte).
    static uint16_t ConvertKeyColour(uint32_t colour);

    // The pictures of the static marks; true.
    bool LoadStaticElementFromResource(QLResourceManager* resources);
    // mlistPC = the characters present: Brannock, Tobin, Ysolde, Quintaro,
    // Lirae, Pellam.
    void GetActorsPC();
    // Each character's last step before the first frame (characters/).
    void LastMinuteInitializationsPC();
    // Once the level's sound is ready: every vehicle's sound sources.
    void InitializeElementSoundSources();
    // The path finder's worker: false when there is no path finder or its
    // worker runs already (reported). Off stops and joins it.
    bool TurnPathFinderOn();
    void TurnPathFinderOff();
    // Takes the element out of play; it stays in its array. True.
    bool RemoveElement(KRElement* element);
    bool ForgetDisplay() const;
    // After a change of resolution: a new view surface, a valid camera
    // travel target, no zoom transition, the view centred again. True.
    bool Resize();
    // After a change of the graphic settings: the view cones' aspect and
    // every element's settings. Without a profile nothing has changed. True.
    bool ChangeDetailLevel();
    // The view size: the active profile's resolution, or the screen's.
    QLGeoVector2D GetResolution() const;
    // Paints every effect lying on the ground (height 0) into the level
    // picture, in element-array order, before a view cone is blended over
    // the box.
    void PrepareBackgroundAnimations(const QLGeoBoundingBox2D& box);

    // Drawing the level view (the frame, the background, the zoom
    // transition, the element pass, the weather and the wide snapshot).
    // True when the frame was skipped or replaced by a lightning flash.
    bool Draw(KRrawInput& input);
    // The visible part of the level picture, scaled to the zoom, into the
    // top of the surface. True.
    bool DrawBackground(uint32_t surface);
    // The view surface moved by the view's step since the last drawn
    // frame, only the uncovered strips drawn from the level picture, then
    // shown on the screen. Nothing in the game calls it.
    void DrawScrolling();
    // One frame of a zoom transition; true while more frames follow.
    bool DrawZoomDownBackground(const KRrawInput& input);
    bool DrawZoomUpBackground(const KRrawInput& input);
    // Everything above the background, onto the surface.
    void PerformRefreshAllElements(uint32_t surface, KRrawInput& input);
    // The whole level at zoom 1, view by view. True.
    bool PerformWideSnapshot(QLPicture& picture, KRrawInput& input);
    // The lightning flash instead of a frame; false when a lock failed.
    bool DrawThunder(KRrawInput& input);
    // White on every other pixel of the screen.
    void DisplayStormFrame();
    // The rain tiles over the screen. True.
    bool DrawRain();
    void ComposeRainLayer(int cols, int rows, const uint32_t* pictures);
    // A shot from `from` to `to` shows as a dash 30 % along its path on the
    // next drawn frame and 70 % along it on the frame after.
    void AddShotTrace(const QLGeoPoint3D& from, const QLGeoPoint3D& to);
    // Carries out an element's change chain (commands/): the pointer, the
    // sounds at a point, the sound sources started and stopped. The number
    // of records walked; the box, input and value are not read.
    uint16_t PerformProcessChange(const KRChange* chain, const QLGeoBoundingBox2D& box, const KRrawInput& input,
                                  float value);

    // Carries out the engine command of a sequence element (commands/):
    // at registration for the instant ones, at its turn for the others.
    void PerformExecuteCommand(KRSequenceElement* element);
    // Command 11: the element waits in the timed list, which the tick
    // counts down. Command 176: the thunder's rumble, then done.
    void ExecuteWaitCommand(KRSequenceElement* element);
    // Command 12: the dialogue keeps the element until it ends; skipped or
    // unplayable, the element is done at once.
    void ExecuteDialogueCommand(KRSequenceElement* element);
    void ExecuteThunderCommand(KRSequenceElement* element);
    // The debugging strike from the view mode: lightning, thunder and a
    // blow of 1000 on the actor; not on the dead, civilians or the actor
    // struck last.
    void ThouShaltFeelTheHolyFuryOfThyLord(KRElementActor* actor);
    KRElementActor* mpLastStruck = nullptr;  // not owned
    // Deletes every failed path request of the actor (an element that
    // waited for a path stops, fails or is postponed).
    void RemoveFailedPathRequest(KRElementActor* actor);
    // Deletes one failed path request, forgetting the deferred reference a
    // read may still have to its asking element.
    void DeleteFailedPathRequest(int index);

    // One tick of the level: 0 it goes on, 1 it is lost, 2 it is won.
    int PerformHourglass();
    // Takes back one finished route (orders for its actor, or the failed
    // list) and settles the requests that failed over 100 ticks ago.
    void ProcessPathRequests(const QLGeoBoundingBox2D& view);
    // Vehicles hit the people on their footprint.
    void CheckForCollision();
    // The element list in drawing order (PredEngine); true.
    bool SortForEngine();

    // The saved game (session/KREngineSavedGame.cpp): writes or reads the
    // whole running level as `name`, resolved in the active profile's save
    // folder unless it exists as given or begins with "Data\\". Writing
    // replaces the file only once it is whole. Reading needs the same level
    // loaded, and the place log tells `why` with the file's name; false,
    // reported with the file's name, for another level's file or a damaged
    // one, which may leave the level half read (the game loop then reads
    // its restart point). `input` may be null: its rows are then absent.
    bool WriteSavedGame(const std::string& name, KRrawInput* input);
    bool ReadSavedGame(const std::string& name, KRrawInput* input, KRReadReason why);
    // The last read failed past its header: what it read stays, and the
    // level is neither the one before it nor the file's. A read that fails
    // sooner (a file missing, another level's) leaves the level as it was.
    bool mbLevelHalfRead = false;
    // "Briefing_Current", written when a cut-scene starts.
    bool SaveStateBeforeBriefing();
    // Reads it back: the briefing starts again. False when it was never
    // written in this level (the level as it was) or cannot be read
    // (mbLevelHalfRead tells which).
    bool RestoreBriefing();
    // The saved game's texts: u16 n then n bytes ending in a zero; u16 n
    // then n UTF-16 units. Reading keeps what precedes the first zero.
    bool SerializeString(QLFile& file, std::string& text) const;
    bool SerializeWideString(QLFile& file, std::wstring& text) const;
    // The screen at 160 x 120 into mpictureThumbnail (commands/). False
    // without a draw manager: the thumbnail is then black.
    bool PerformSnapshot();
    // The last snapshot, the saved game's thumbnail.
    QLPictureSixteen mpictureThumbnail;
    // The version of the saved game last written or read.
    int32_t mlSavedVersion = 0;
    // Saved-game rows: the patrol paths' waypoint scripts, and the jump
    // path, which is empty until riders jump (a read one is passed over).
    bool SerializePatrolPaths(QLFile& file);
    bool SerializeJumpPath(QLFile& file);
    // The element list in the minimap's dot order (KRMinimap::PredMinimap);
    // the minimap restores the drawing order once its dots are drawn. True.
    bool SortForMinimap();
    // A random point of the box (x drawn first).
    void CalculateRandomPoint(const QLGeoBoundingBox2D& box, QLGeoPoint2D& point);
    // A disturbance near the animal alerts the NPC with the value.
    void AddAnimalAlertInfo(KRElementActorAnimal* animal, KRElementActorNPC* npc, uint16_t value);

    // The answer to a state code: the beacon, follow mode, pending zooms,
    // the leader reloading, the night brightness, the key colour, the
    // watch aim; 0 for the others.
    uint32_t StateGet(KRstate state) const;
    // Whether the skill of an action code can be chosen now.
    bool StateIsActionOk(uint16_t action) const;
    // The characters' stocks; 0 and false for other codes and absent
    // characters (codes 1 and 3 are read only).
    uint16_t StateGetProperty(KRpersistentProperty property) const;
    bool StateSetProperty(KRpersistentProperty property, uint16_t value);
    bool StateIsZoomUpPossible() const;
    // The half zoom must still fill the view.
    bool StateIsZoomDownPossible() const;
    bool StateCanReload() const;
    // Focus searches: the element drawn on top that answers the focus
    // test of the skill, written to `found` when given. False with
    // nothing selected (the general search then clears the current
    // action).
    bool StateIsElementFocusable(const QLGeoPoint2D& point, KRElement** found = nullptr);
    bool StateIsFocusableHit(const QLGeoPoint2D& point, KRElement** found = nullptr) const;
    bool StateIsFocusableMonkey(const QLGeoPoint2D& point, KRElement** found = nullptr) const;
    bool StateIsFocusableKnifeStab(const QLGeoPoint2D& point, KRElement** found = nullptr) const;
    // Brannock's throw: in range (shorter at night outside a shadow) and
    // reachable from his eyes.
    bool StateIsFocusableKnifeThrow(const QLGeoPoint2D& point, bool& unused, KRElement** found = nullptr) const;
    bool StateIsNPCFocusableStone(const QLGeoPoint2D& point, KRElementActorNPC** found = nullptr) const;
    // Computes the armed throw's preview into the preview projectile (the
    // knife's line to its target every call, the others once the pointer
    // has rested two frames) and whether the throw can be made; only the
    // second point, the pointer's map point, is read (defined in
    // commands/KREngineThrowPreview.cpp).
    bool StateIsValidTrajectory(const QLGeoPoint2D& unused, const QLGeoPoint2D& mapPoint);
    // The horse-jump preview of the pair the pointer chose.
    bool StateIsValidJumpPreview();
    // The 3D point under the pointer lies within the reach of the preview's
    // throw from its thrower, who stands still.
    bool StateIsThrowInReach(const QLGeoPoint2D& mapPoint) const;
    // The same without the standing still, for a preview object type.
    bool StateIsThrowInRange(uint16_t type, const QLGeoPoint2D& mapPoint) const;
    bool StateIsNPCFocusableTie(const QLGeoPoint2D& point, KRElementActorNPC** found = nullptr) const;
    bool StateIsNPCFocusableMirror(const QLGeoPoint2D& point, KRElementActorNPC** found = nullptr) const;
    bool StateIsPCFocusable(const QLGeoPoint2D& point, KRfocus mode, KRElementActorPC** found = nullptr) const;
    bool StateIsNPCFocusable(const QLGeoPoint2D& point, KRfocus mode, KRElementActorNPC** found = nullptr) const;
    bool StateIsBeaconEmpty() const;
    bool StateIsTriangleActivationPossible() const;
    // Climbing: posture 4 or 9; in a building: the sector stood in.
    // The character of the selection bit is in this level.
    bool StateIsAvailable(uint16_t bit) const;
    bool StateIsClimbing() const;
    bool StateIsClimbing(KRElementActorPC* character) const;
    bool StateIsClimbing(uint16_t bit) const;
    bool StateIsClimbingOrInBuilding(KRElementActorPC* character) const;
    bool StateIsClimbingOrInBuilding(uint16_t bit) const;
    // 0 hides the level hint; n shows the n-th hint text.
    void SetHint(uint32_t hint);
    // The view cones' pattern, at the active profile's resolution.
    void SetShadowPolygonPattern(bool pattern);

    // The camera. Once per frame before drawing: follow mode, camera
    // travel, zoom steps and key scrolling leave mubScrollState and
    // mvScrollStep for the drawing.
    void PerformManageKeyScrolling(KRrawInput& input);
    // The victory-condition browser's step back or forth.
    void StepVictoryTextIndex(bool back, bool forth);
    // Clamps mvScrollStep so that the moved view stays on the map; false
    // when it had to.
    bool PerformCheckScroll();
    // Clamps a view point into the map; true when a coordinate was below 0.
    bool ClipPoint(QLGeoPoint2D& point) const;
    // The view point, with only the even rule at half zoom.
    void SetPointView(const QLGeoPoint2D& point);
    // Centres the view on a character (its selection bit), the beacon
    // (128) or the watch candidate (256); any other code re-clamps the
    // view. False when that target is missing: the view does not move.
    bool StateCenterOn(uint16_t code);
    bool StateCenterOn(KRElementActor* actor);
    bool StateCenterOn(const QLGeoPoint2D& point);
    // The character of a selection bit (1, 2, 4, 8, 16, 64); null when it
    // is absent or for any other value.
    KRElementActorPC* GetCharacter(uint16_t bit) const;
    // Follows an actor with the view; null stops following (commands/).
    void SelectFollowElement(KRElementActor* actor);
    // A state request of the display or the loop (commands/): 0 hides the
    // beacon, 1 and 2 take its next or previous candidate, 5 follows the
    // follow candidate, 6 stops following, 7 does nothing, 8 forgets the
    // candidate and stops following, 17 takes the watch back. True for
    // these, false for any other code.
    bool StateChange(KRstate state);
    // Ends a camera travel: the waiting sequence element is released.
    void ArriveCamera();
    // The pending camera element, if any, is done and forgotten.
    void ReleaseCameraWaiter();
    // Locks the player out (a cut-scene) or lets him in again (commands/).
    // Locking sets the selection aside, unlocking restores it, so the squad
    // is selected after as before; nothing when the lock is already so.
    void LockUser(bool lock);
    // The character's remembered action becomes the current one.
    void StateRestituteActions(KRElementActorPC* character);

    // What the spatial model and the sprites read.
    bool IsNight() const override { return mbNight != 0; }
    // Where a thrown knife aims at the element: a human's belt (standing,
    // between its first two detection points), else the sprite's 3D point.
    QLGeoPoint3D KnifeTargetPoint(KRElement* element) const;
    // In a shadow sector of the grid.
    bool IsInShadow(const QLGeoPoint2D& point, uint16_t layer) const;
    uint8_t GetNightBrightness() const override { return static_cast<uint8_t>(StateGet(KRstateNight)); }
    uint16_t GetShadowColour() const override { return static_cast<uint16_t>(StateGet(KRstateKeyColour)); }
    uint32_t GetTick() const override { return mulTick; }
    bool WriteActorReference(QLFile& file, KRElementActor* actor) override;
    bool ReadActorReference(QLRecordReader& reader, KRElementActor*& actor) override;
    // Defined with the characters.
    bool WriteCharacterReference(QLFile& file, KRElementActorPC* character) override;
    bool ReadCharacterReference(QLRecordReader& reader, KRElementActorPC*& character) override;
    bool WriteElementReference(QLFile& file, KRElement* element) override;
    bool ReadElementReference(QLRecordReader& reader, KRElement*& element) override;
    bool ReadElementReferenceLater(QLRecordReader& reader, std::function<void(KRElement*)> resolve) override;
    // Between a read's header and the elements it makes again: an element
    // named then that was made in play is the one the read deletes.
    bool IsMadeInPlayBeforeItsRow(const KRElement* element) const;
    // Defined with the projectiles.
    bool WriteProjectileReference(QLFile& file, KRElementProjectile* projectile) override;
    bool ReadProjectileReference(QLRecordReader& reader, KRElementProjectile*& projectile) override;
    int GetNumberOfElements() const override { return marrayElements.Count(); }
    KRElement* GetElement(int index) const override {
        return index >= 0 && index < marrayElements.Count() ? marrayElements[index] : nullptr;
    }
    // The path finder's size indices: its half diagonals.
    uint16_t GetNumberOfPathFinderIndices() const override;
    bool IsSelected(const KRElementActorPC* character) const override;
    // In follow mode on that element (scrolling ends the mode and keeps
    // the element).
    bool IsFollowing(const KRElement* element) const override;
    // Alerts the animals within the radius (defined with the NPCs).
    void ApplyAnimalAlert(const QLGeoPoint3D& point, uint16_t radius) override;
    // The level data's diagnostics, drawn every frame: a path's bad legs
    // turn red on one record per path; a box gets a red record of its own.
    void AddBadPathToDisplay(const QLArray<KRWaypoint*>* path, uint16_t index) override;
    void AddBadBoxToDisplay(const QLGeoBoundingBox2D& box);
    // What a background patch redraws.
    uint32_t GetBackgroundSurface() const override { return mulLevelPictureSurface; }
    uint32_t GetViewSurface() const override { return mulViewSurface; }
    bool GetView(float& x, float& y, float& width, float& height, float& zoom) const override;

    // The level data drawn over the view for the developers: each on the
    // target surface, clipped to the view box (level coordinates), shifted
    // by its corner and scaled by the zoom.
    void DisplayLines(uint32_t target, const QLGeoBoundingBox2D& view, float zoom, uint16_t layer, uint32_t type,
                      uint16_t colour);
    // Layer 0 whatever the layer asked.
    void DisplaySectors(uint32_t target, const QLGeoBoundingBox2D& view, float zoom, uint16_t layer, uint32_t type,
                        uint16_t colour);
    void DisplayObstacles(uint32_t target, const QLGeoBoundingBox2D& view, float zoom, uint16_t layer, uint32_t type,
                          uint16_t colour);
    void DisplayAllObstacles(uint32_t target, const QLGeoBoundingBox2D& view, float zoom);
    // The projection areas, and the one the watched element stands on.
    void DisplayProjectionAreas(uint32_t target, const QLGeoBoundingBox2D& view, float zoom);
    void DisplayPathFindGraph(uint32_t target, const QLGeoBoundingBox2D& view, float zoom, uint16_t sizeIndex,
                              uint16_t unused, bool graph, bool nodes);
    // Every door: its line and its points.
    void DisplayDoors(uint32_t target, const QLGeoBoundingBox2D& view, float zoom);
    // The player's highlight of every door.
    void DisplayAllDoors(uint32_t target, const QLGeoBoundingBox2D& view, float zoom);
    // The elevation lines and each element's height over the ground.
    void DisplayElevation(uint32_t target, const QLGeoBoundingBox2D& view, float zoom);
    // Every frame: the bad paths and boxes.
    void DisplayBadPolyLines(uint32_t target, const QLGeoBoundingBox2D& view, float zoom);
    // The strike mode's bolts; each strike shows for five frames.
    void DisplayThunderBolts(uint32_t target, const QLGeoBoundingBox2D& view, float zoom);
    // Toggles the strike mode; true when it is now on.
    bool OhLordChangeYourMind();
    void PatchRequiringRefresh(KRPatch*) {}
    // The parking under the pointer while a selected character rides and
    // no action is chosen.
    void MaybeDisplayParking(uint32_t surface, const QLGeoBoundingBox2D& viewBox, const KRrawInput& input);
    static constexpr uint16_t kParkingPointer = KRpointerArrow;
    // The element pass's last step: the overlays under their switches.
    void DisplayDebugOverlays(uint32_t target, const QLGeoBoundingBox2D& view, float zoom);
    int GetNumberOfActors() const override { return marrayActors.Count(); }
    KRElementActor* GetActor(int index) const override {
        return index >= 0 && index < marrayActors.Count() ? marrayActors[index] : nullptr;
    }
    // The vehicles (defined with them).
    int GetNumberOfMobiles() const override { return marrayMobiles.Count(); }
    KRMobileInterface* GetMobile(int index) const override;
    // Brannock's boxes standing (posture 0) and lying (posture 2), around
    // the origin; false while he is not in the level.
    bool GetFirstCharacterMoveBoxes(QLGeoBoundingBox2D& upright, QLGeoBoundingBox2D& lying) const override;

    // An element reference of a saved section: the creation number,
    // 0xFFFFFFFF for none, resolved among the elements and then the
    // templates of the live engine; a number that names no element reads
    // as none. The overload of each element class (with its type check,
    // KRElementReference.h) is declared here and defined in its folder.
    static bool SerializeElementPointer(QLFile& file, KRElement*& element);
    // The reading form, for sections read through a record reader.
    static bool ReadElementPointer(QLRecordReader& reader, KRElement*& element);
    // Defined in actors/.
    static bool SerializeElementPointer(QLFile& file, KRElementActor*& actor);
    static bool ReadElementPointer(QLRecordReader& reader, KRElementActor*& actor);
    static bool SerializeElementPointer(QLFile& file, KRElementActorHuman*& human);
    static bool ReadElementPointer(QLRecordReader& reader, KRElementActorHuman*& human);
    // Defined in characters/.
    static bool SerializeElementPointer(QLFile& file, KRElementActorPC*& character);
    static bool ReadElementPointer(QLRecordReader& reader, KRElementActorPC*& character);
    // Defined in npc/.
    static bool SerializeElementPointer(QLFile& file, KRElementActorNPC*& npc);
    static bool ReadElementPointer(QLRecordReader& reader, KRElementActorNPC*& npc);
    // Defined in actors/.
    static bool SerializeElementPointer(QLFile& file, KRElementActorAnimal*& animal);
    static bool ReadElementPointer(QLRecordReader& reader, KRElementActorAnimal*& animal);
    static bool SerializeElementPointer(QLFile& file, KRElementActorHorse*& horse);
    static bool ReadElementPointer(QLRecordReader& reader, KRElementActorHorse*& horse);
    static bool SerializeElementPointer(QLFile& file, KRElementObject*& element);
    static bool ReadElementPointer(QLRecordReader& reader, KRElementObject*& element);
    static bool SerializeElementPointer(QLFile& file, KRElementProjectile*& element);
    static bool ReadElementPointer(QLRecordReader& reader, KRElementProjectile*& element);

    // Debug overlays of the actors and the AI (KREngineOverlays.cpp): each
    // draws on the screen (surface 0) whatever surface it is given, in view
    // box coordinates scaled by the zoom. None is on in normal play.
    // The thrown cards' trail, while the AI's debug display is on.
    void DisplayCards(const QLGeoBoundingBox2D& view, float zoom);
    // The hiding places, coloured by how well they hide from Brannock.
    void DisplayHidePoints(const QLGeoBoundingBox2D& view, float zoom);
    void DisplayHitProbabilities(const QLGeoBoundingBox2D&, float) {}
    // Each NPC's move box in the colour of its attitude.
    void DisplayNPCAttitudes(uint32_t surface, const QLGeoBoundingBox2D& view, float zoom);
    // Detection points, position line, move box, repulsion and current point.
    void DisplayActorInfo(uint32_t surface, const QLGeoBoundingBox2D& view, float zoom);
    void DisplayDetectionPoints(uint32_t surface, const QLGeoBoundingBox2D& view, float zoom);
    // The dotted lines, each for KRdetectionLine::kFrames frames.
    void DisplayDetectionLines(const QLGeoBoundingBox2D& view, float zoom);
    void CreateDetectionLine(KRElementActor* looking, float lookingHeight, KRElementActor* seen, float seenHeight);
    // The free cone from mpointFreeConeEye, its eye's height line and ground.
    void DisplayFreeShadowPolygon(const QLGeoBoundingBox2D& view, float zoom);
    // The scroll keys steer the free cone; with the view key the camera.
    void UpdateFreeShadowPolygon(KRrawInput& input);
    // The elements the element-information and elevation views show:
    // actors and the like, objects but type 11, no mobiles.
    static bool IsDiagnosed(KRElement* element);

    QLArray<KRElement*> marrayElements;   // owned; in drawing order once sorted
    QLArray<KRElement*> marrayTemplates;  // owned; the characters' throwable templates
    // The actors in level-file order; level records index it. Each actor
    // joins it when made and leaves it when deleted, raising its changed
    // flag.
    QLArray<KRElementActor*> marrayActors;
    // Every horse; each joins it when made and leaves it when deleted,
    // raising its changed flag.
    QLArray<KRElementActorHorse*> marrayHorses;
    QLList<KRElementActorNPC*> mlistNPC;      // the NPCs in creation order; not owned
    // The NPCs by list index, filed by map point and by body point (where
    // their eyes and detection points stand), for the villains' calls that
    // reach only the comrades near them; filed anew each tick and after a
    // saved game is read.
    KRCellIndex mNPCsByMapPoint;
    KRCellIndex mNPCsByBodyPoint;
    // The filed NPCs by list index: the list is walked node by node, this
    // is read in one step. The list only grows while they are filed.
    std::vector<KRElementActorNPC*> mvectorFiledNPCs;
    // The elements' places in marrayElements, filed once a tick, for the
    // villains' quick look whether an element is still in the level: a
    // place found is checked against the list itself.
    std::unordered_map<const KRElement*, int> mmapElementPlaces;
    uint32_t mulElementPlacesTick = 0;
    bool mbElementPlacesFiled = false;
    QLArray<KRElementMobile*> marrayMobiles;  // the vehicles in creation order
    // Whether a vehicle or the powder trail plays the source: they hold it
    // by pointer, so no one else may delete it or take it for their own
    // (defined with the vehicles).
    bool PlaysSoundSource(const KRSoundSource* source) const;
    QLList<KRElementActorPC*> mlistSelection;
    KRElementActorPC* mpBrannock = nullptr;
    KRElementActorPC* mpPellam = nullptr;
    KRElementActorPC* mpQuintaro = nullptr;
    KRElementActorPC* mpTobin = nullptr;
    KRElementActorPC* mpYsolde = nullptr;
    KRElementActorPC* mpLirae = nullptr;
    // Raised by the scripts' SetActionAvailable: the player-command
    // evaluation looks at the action buttons again.
    uint8_t mbActionAvailabilityChanged = 0;
    QLList<KRElementActorPC*> mlistPC;  // the characters present, in GetActorsPC's order
    uint32_t mulLevelElementCount = 0;

    // The level's managers, made in this order and deleted in the reverse
    // one, after the elements.
    std::string mstrLevelName;
    std::string mstrSavedText;
    KRFrameHolder mFrameHolder;
    KRDialogue mDialogue;
    KRManagerFactory::Owned<KRSequenceManager> mpSequenceManager{KRManagerFactory::kMake};
    KRManagerFactory::Owned<KRArmsTraderInterface> mpArmsTrader{KRManagerFactory::kMake};
    KRManagerFactory::Owned<KRPsychoanalystInterface> mpPsychoanalyst{KRManagerFactory::kMake};
    KRParkingAttendant mParkingAttendant;
    KRSelectionMark mSelectionMark;
    KRGroundMark mGroundMark;
    KRBeacon mBeacon;
    KRManagerFactory::Owned<KRPowderMarkInterface> mpPowderMark{KRManagerFactory::kMake};
    KRTitbits mTitbits;

    // Made once the engine is the running one (elements read it); the view
    // cones and the path finder outlive the preview projectile.
    KRManagerFactory::Owned<KRShadowPolygonInterface> mpShadowPolygon;
    KRPathFinder* mpPathFinder = nullptr;
    KRManagerFactory::Owned<KRElementProjectile> mpPreviewProjectile;

    // The managers elements cache at construction; none until their steps.
    // A level load makes the grid when none was given.
    QLDrawManager* mpDrawManager = nullptr;
    KRFastFindGrid* mpFastFindGrid = nullptr;
    KRFrameHolder* mpFrameHolder = nullptr;
    KRElementMobile* mpBigGattling = nullptr;  // the vehicle that carries the big Gatling gun
    // The big Gatling vehicle as a level element, or none.
    KRElement* GetBigGattlingElement() const;

    KRSound* mpSound = nullptr;
    // Kept by the element hunk: the hints, the text panels and the rain read
    // it, and only it; before a level's elements are read they have no text.
    QLResourceManager* mpLevelResources = nullptr;

    // The view.
    uint32_t mulViewSurface = 0;
    uint32_t mulLevelPictureSurface = 0;  // the background picture's surface
    uint32_t mulMinimapSurface = 0;
    QLGeoVector2D mvViewSize;
    QLGeoVector2D mvMapSize;
    QLGeoPoint2D mpointView{800.0f, 500.0f};
    QLGeoPoint2D mpointCameraTarget{-1.0f, -1.0f};  // x -1: no camera travel
    QLGeoPoint2D mpointViewPrevious;
    float mfZoom = 1.0f;
    float mfZoomRequested = 1.0f;
    float mfZoomPrevious = 1.0f;
    float marrayZoomLevels[3] = {0.5f, 1.0f, 2.0f};
    uint16_t muwZoomIndex = 1;
    uint8_t mubScrollState = 2;
    uint8_t mbZoomRunning = 0;
    uint8_t mbZoomInPending = 0;
    uint8_t mbZoomOutPending = 0;
    uint8_t mbViewValid = 0;
    uint8_t mbFastForward = 0;
    uint8_t mbZoomInDeferred = 0;   // asked for while the view still scrolled
    uint8_t mbZoomOutDeferred = 0;
    KRElementActor* mpFollowed = nullptr;
    KRElementActor* mpLastFollowed = nullptr;  // the follow candidate
    uint8_t mbFollow = 0;
    QLGeoPoint2D mpointFollowAnchor;  // screen pixels where the followed actor is kept
    QLGeoVector2D mvFollowStep;
    uint16_t muwFollowCountdown = 0;
    float marrayScrollSpeedX[kScrollSpeeds] = {};
    float marrayScrollSpeedY[kScrollSpeeds] = {};
    uint16_t muwScrollSpeedX = 0;  // positions on the ramps
    uint16_t muwScrollSpeedY = 0;
    uint8_t mbScrollingLeft = 0;
    uint8_t mbScrollingUp = 0;
    float mfCameraTravelSpeed = 1.0f;
    QLGeoPoint2D mpointCameraTargetCentre;
    uint16_t muwCameraSpeed = 0;  // fixed travel speed; 0: the ramp
    uint16_t muwCameraRampIndex = 0;
    KRSequenceElement* mpCameraWaiter = nullptr;  // released when the travel ends
    uint32_t mulZoomSourceSurface = 0;
    uint32_t mulZoomFinalSurface = 0;

    // The level's properties.
    uint16_t muwKeyColour = kDefaultKeyColour;  // RGB565 key of alpha-keyed blits, the shadow colour
    uint8_t mbNight = 0;                         // a night level
    uint8_t mubNightBrightness = 0;              // percent kept of sprite colours at night
    uint8_t mbThunderStorm = 0;
    // The next Draw leaves the storm out: the frame the in-game menu lays
    // its panel over stays still under it.
    uint8_t mbStormHiddenOnce = 0;
    uint16_t muwStormMaxTicks = 0;
    uint16_t muwStormMinTicks = 0;
    QLGeoVector2D mvBalloonDrift{-2.0f, 1.0f};
    uint8_t mbAlternateBodyPoints = 0;  // "Level_25": the human actors' other body points
    QLArray<int> marrayScriptGlobals;

    // Tick and frame.
    uint32_t mulTick = 0;
    uint32_t mulElapsedSeconds = 0;
    uint32_t mulFirstTickTime = 0;
    uint8_t mbVictoryCheckRequested = 0;
    uint8_t mbWonNow = 0;
    uint8_t mbLostNow = 0;
    uint8_t mbShowAllBriefings = 0;
    uint8_t mbSkip = 0;  // saved; nothing sets it
    uint8_t mbPlayAllDialogues = 0;  // the console's debug queue of the level's dialogues
    uint16_t muwPlayAllDialoguesIndex = 0;
    uint32_t mulVictoryDefeatText = 0;  // the debriefing text shown
    uint32_t muwHint = 0;  // the hint shown, 1 the first
    uint8_t mbShadowPolygonPattern = 0;
    uint16_t muwCurrentAction = 0;  // the selection's skill mode
    uint8_t mbWatchAim = 0;
    // The last NPC that raised the overall alert, reacting to what it saw.
    KRElementActorNPC* mpLastAlertingNPC = nullptr;
    // Thunder; the flash and its ticks are the drawing's.
    uint32_t mulTicksSinceThunder = 0;
    // Which NPC an animal alerts; owned, never removed during a level.
    struct KRanimalAlert {
        KRElementActorAnimal* mpAnimal;
        KRElementActorNPC* mpNPC;
        uint16_t muwValue;
    };
    QLListAutoDelete<KRanimalAlert*> mlstAnimalAlerts;
    uint16_t muwMousePointer = KRpointerArrow;
    // Set while LockUser keeps the player out (a cut-scene): the input
    // translator then passes only the menu and pause keys.
    uint8_t mbUserLocked = 0;
    // Elements of the wait command counting down; not owned.
    QLList<KRSequenceElement*> mlstTimedElements;
    // Path requests that found no path, kept a while; owned.
    QLListAutoDelete<KRpathRequest*> mlstFailedPathRequests;
    // The level data's diagnostics; emptied after every saved-game transfer.
    QLListAutoDelete<KRdisplayPolyLine*> mlistBadPolyLines;
    // The strike mode's lightning; emptied as the bad poly-lines are.
    QLListAutoDelete<KRthunder*> mlistThunder;
    // The developers' overlays of the level data, all off at construction.
    uint8_t mbDisplayDoors = 0;
    uint8_t mbDisplayMotionLines = 0;
    uint8_t mbDisplayPathFindGraph = 0;
    uint8_t mbDisplayElevation = 0;
    uint8_t mbDisplayObstacles = 0;
    uint8_t mbDisplayProjectionAreas = 0;
    uint8_t mbDisplaySectors = 0;
    uint8_t mbDisplayAllParkings = 0;
    // Debug overlays of the actors and the AI, all off at construction;
    // the free cone's eye and view.
    uint8_t mbDisplayActorInfo = 0;
    uint8_t mbFreeViewCone = 0;
    QLGeoPoint3D mpointFreeConeEye{1716.0f, 534.0f, 100.0f};
    KRviewParameters mviewFreeCone = FreeConeView();
    QLListAutoDelete<KRdetectionLine*> mlistDetectionLines;
    static KRviewParameters FreeConeView();

    KRHikingGuide mHikingGuide;
    // The villains' surround rings of the tactical hunk, owned here until
    // the first villain's start hands them to the villain brain
    // (KRArtificialMalignity::TakeSectorsSurround).
    QLArrayAutoDelete<KRSectorSurround*> marraySectorsSurround;

    // Drawing: the frame, the zoom transition, the panels, the weather and
    // the element pass.
    QLFontRenderer* mpHudFontRenderer = nullptr;  // the heads-up display's; not owned
    QLGeoVector2D mvScrollStep;  // map units a state-1 drawing adds to the view point
    uint16_t muwZoomFrame = 0;
    uint16_t muwZoomFrameCount = 8;
    QLGeoVector2D mvZoomShift;
    QLGeoVector2D mvZoomClampShift;
    QLGeoBoundingBox2D mboxMultiSelect;
    uint16_t muwMultiSelectColour = 0xFFFF;
    uint8_t mbMultiSelectShown = 0;
    uint8_t mbFlashNow = 0;
    uint32_t mulFlashTick1 = 0;
    uint32_t mulFlashTick2 = 0;
    uint16_t muwRainOffset = 0;
    QLArray<uint16_t> marrayRainTiles;
    // The rain tiles laid side by side, composed again at each renewal and
    // blitted in one draw; 0 until the first rain or when the tiles' pictures
    // cannot share one (they are then blitted one by one).
    uint32_t mulRainLayerSurface = 0;
    uint8_t mbShowVictoryTexts = 0;
    uint16_t muwVictoryTextIndex = 1;
    uint8_t mbShowHints = 0;
    uint16_t muwHintIndex = 0;
    uint8_t mbHintShown = 0;
    std::wstring mstrHint;
    uint8_t mbSavedMessage = 0;
    uint8_t mbLoadedMessage = 0;
    uint16_t muwMessageCountdown = 0;
    // The next Draw leaves the hint and the messages out: the frame the
    // in-game menu lays its panel over shows no text running under it.
    uint8_t mbTextPanelsHiddenOnce = 0;
    // Saved with the level: set by the cut-scene commands, the door
    // pointer's choice and the watch's placement.
    uint8_t mbCutScene = 0;       // the engine is in a cut-scene
    uint8_t mbCutSceneEnded = 0;  // the cut-scene end command ran; the game loop watches it
    uint16_t muwDoorPointer = 0;  // the pointer last chosen for a door
    uint32_t mulWatchActionMode = 3;
    // Six bytes; the fifth is Tobin's remembered Gatling use.
    uint8_t maubCharacterMemory[6] = {};
    KRElement* mpPreviousViewConeElement = nullptr;  // the NPC whose view cone showed before
    uint8_t mubLockedSelection = 0;  // the character bits LockUser keeps
    uint8_t mbDisplayEnabled = 1;    // cleared for the length of a cut-scene
    // The NPC whose view cone is shown: the script's, or the beacon's watcher.
    KRElement* mpWatchCandidate = nullptr;
    int16_t mwFocusedSector = -1;  // the sector under the pointer, -1 none
    // The focused element: the patch under the pointer, whose approach point
    // replaces the cursor as the move target; none elsewhere.
    KRPatch* mpFocusedPatch = nullptr;
    QLList<QLGeoPoint3D> mlistShotTraces;
    QLList<QLGeoPoint3D> mlistNextShotTraces;

    // Statistics and debug.
    QLFile mfileCacheStatistics;
    uint8_t mbCacheStatistics = 0;  // the option as it was at construction
    uint8_t mbNoiseDisplay = 0;

    // The trajectory preview and the noise display over the level view
    // (the preview is defined in objects/KREngineTrajectory.cpp, the noises
    // in KREngineNoises.cpp).
    // The preview of the aimed throw, with a landing mark every 11 frames
    // for the things that land where they fall.
    void DisplayTrajectory(uint32_t surface, const QLGeoBoundingBox2D& viewBox, float zoom);
    // The kept noises as white rings crawling out to where they are heard,
    // their reach in height, the characters' own noises and the water they
    // stand in; nothing while the display is off.
    void DisplayNoises(const QLGeoBoundingBox2D& viewBox, float zoom);
    // The black ring of the watched NPC's deafness (the first NPC's when
    // none is watched).
    void DisplayDeafness(const QLGeoBoundingBox2D& viewBox, float zoom);
    void DisplayNoise(const KRnoise& noise, uint16_t startRadius, const QLGeoBoundingBox2D& viewBox, float zoom);
    // Keeps a copy of a noise while the display is on.
    void AddNoiseToDisplay(const KRnoise& noise);
    void SwitchSoundSourcesDisplay() { mbSoundSourceDisplay = mbSoundSourceDisplay ? 0 : 1; }
    // A noise heard out to `radius`: its rings every 20 from the start
    // radius, and its sections in height (a sphere's, cut every 20 from its
    // top down to the ground under it), each an offset up the screen and a
    // radius.
    struct NoiseSection {
        float fOffset;
        uint16_t uwRadius;
    };
    static std::vector<uint16_t> NoiseRings(uint16_t radius, uint16_t start);
    static std::vector<NoiseSection> NoiseSections(uint16_t radius, uint16_t height);
    // Resets the preview and gives the preview projectile the type of the
    // current action.
    bool PerformInitializeTrajectory();
    QLListAutoDelete<KRnoise*> mlistDisplayedNoises;
    QLList<uint16_t> mlistNoiseRadii;  // one start radius per kept noise
    uint8_t mbSoundSourceDisplay = 0;
    uint16_t muwTrajectoryMarkCount = 0;  // frames to the next landing mark
    uint16_t muwNoiseStartRadius = 0;     // the steady noises' first ring

    // input evaluation (commands/KREngineInput.cpp)
    // Once a frame, after the display's events and the key scrolling:
    // the squad's health into the record, the skill mode switched, checked
    // and its pointer chosen, each click routed by the mode, the answers
    // for the display written back. False while the user is locked out:
    // then only the pointer is given.
    bool PerformEvaluateInput(KRrawInput& input);
    // Health, weapon heat and out-of-play into the record; a character out
    // of play leaves the selection.
    void PerformUpdateCharacterLife(KRrawInput& input);
    // A selected character climbs or stands in a building; false with no
    // selection.
    bool StateIsClimbingOrInBuilding() const;

    // Milliseconds for the double click, the drag and the level's elapsed
    // time; the game points it at its own clock.
    int64_t (*mpfnNow)() = nullptr;
    // The action kept while the suspend key is held.
    uint16_t muwSavedAction = 0;
    uint8_t mbSuspendHeld = 0;
    // One-frame requests of other code: take the record's action without
    // leaving the old one, cancel the action, check it again.
    uint8_t mbTakeActionRequest = 0;
    uint8_t mbCancelActionRequest = 0;
    uint8_t mbCheckActionRequest = 0;
    // Always cleared together.
    uint8_t mbSwallowClick = 0;
    uint8_t mbNoDrag = 0;
    // The simple click does nothing while it is off.
    uint8_t mbMultiSelectAllowed = 1;
    // The last left click, which the next one may make a double click.
    uint8_t mbClickPending = 0;
    QLGeoPoint2D mpointPendingClick;
    uint32_t mulPendingClickTime = 0;
    uint8_t mbPendingClickRecording = 0;
    uint16_t muwPendingClickAction = 0;
    uint32_t mulDragStart = 0;
    KRElement* mpDragTarget = nullptr;
    uint8_t mbDragFired = 0;
    uint16_t muwPreviousClicks = 0;
    QLGeoPoint2D mpointCursorPrevious;   // the cursor's level point a frame ago
    QLGeoPoint2D mpointCursorPrevious2;  // its copy for the throw handlers
    // Frames the cursor has rested on one level point.
    int32_t mlHoverCounter = 0;
    uint8_t mbHoverConsumed = 0;
    KRElementActorPC* mpJumpPreviewCharacter = nullptr;
    KRElementActorHorse* mpJumpPreviewHorse = nullptr;
    // The previewed jump's path, one point a step (owned); saved with the
    // game.
    QLList<KRpointTrajectory*> mlistJumpTrajectory;
    // Empties the jump preview's path (objects/KREngineTrajectory.cpp).
    void DeleteJumpTrajectory();
    int16_t mwWatchStep = 1;                // the watch's duration step, 0 to 6
    uint16_t muwSelectionBits = 0;
    // 0 to 100: the pointer's gauge for throws and shots.
    uint16_t muwThrowGauge = 0;
    int16_t mwIdleGauge = 0;

    // selection and group move
    // Selection bits: 1 Brannock, 2 Pellam, 4 Tobin, 8 Ysolde, 16 Quintaro,
    // 64 Lirae; several bits are served in that order. A character is
    // selectable when present, alive, conscious and active.
    static constexpr uint16_t kSpeakOnSelect = 0x200;
    // Appends the selectable characters of the bits not yet selected (0
    // first saves the actions and empties the selection); with
    // kSpeakOnSelect each of them says line 0, selected before or not.
    // The current action.
    uint16_t StateSelectActor(uint16_t bits);
    // Each named character that is selected keeps the current action as
    // its saved one, loses its actions when climbing or in a building,
    // and leaves the selection.
    void StateUnSelectActor(uint16_t bits);
    void StateUnSelectActor(KRElementActorPC* character);
    // The named characters' hidden outlines start again and the view
    // centres on each in turn; the selection does not change. True.
    bool StateReSelectActor(uint16_t bits);
    // Anywhere in the selection; the character of the bit leads it.
    bool StateIsSelected(KRElementActorPC* character) const;
    bool StateIsSelected(uint16_t bit) const;
    bool StateIsSelectable(uint16_t bit) const;
    // Some selected character may shoot inside a group (action flag 0).
    bool StateOneInMultiCanShoot() const;
    // The current action (0 while recording) becomes each selected
    // character's saved one; the second form for one character, without
    // the recording exception.
    void StateSaveActions();
    void StateSaveActions(KRElementActorPC* character);
    // A group all holding the firearm keeps the Colt; otherwise those
    // holding it put it away and the action becomes 0.
    void StateNormalizeActions();
    // True when some selected character's magazine is not full; those not
    // already reloading are told to. The record is not read.
    bool PerformReloadWeapon(KRrawInput& input);
    // The character's current activity; 0 for an absent one.
    uint16_t StateRetrieveAction(uint16_t bit) const;
    // The leader's activity is 6 or 10; the leader stands (posture not 2,
    // 5 or 10); never a standing group. False with nothing selected.
    bool StateIsSwitching() const;
    bool StateIsStanding() const;
    bool StateIsMultiStand() const;
    // Every selected character crawls (down) or stands up, or, while a
    // quick action is recorded, stores that switch as its quick action.
    void StateSwitchStandUp(KRrawInput& input, bool down);
    // Tobin (4) and Quintaro (16) man a Gatling gun; false for another bit.
    bool StateHasGattling(uint16_t bit) const;
    // Whether that use changed since the last call for the bit (remembered
    // then); false for another bit.
    bool StateGattlingStateChange(uint16_t bit);
    // The character is present and has a recorded quick action or gait
    // switch.
    bool StateHasQuickAction(uint16_t bit) const;
    // The named characters that have a quick action fire it; the watch's
    // aim and the record's recording flag are cleared. True.
    bool StateStartQuickAction(uint16_t bits, KRrawInput& input);
    // The named characters' quick actions are discarded. True.
    bool StateDeleteQuickAction(uint16_t bits);

    // skill cancels (commands/KREngineSkillCancels.cpp): each the effect of
    // a right click while its skill is armed. The skill's character stops
    // (not while recording) or puts its tool away, a throw's preview stays
    // off until the pointer moves, and the skill is disarmed. The point is
    // not read; 0.
    int ManageInputUnActionDynamite(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionFlask(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionBalloon(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionQueen(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionLumina(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionPeanuts(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionStone(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionHit(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionKnife(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionHeal(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionScareCrow(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionTequila(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionSnake(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionTie(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionWatch(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionTNT(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionKicking(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionTurnHit(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionWhistle(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionSniper(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionMirror(KRrawInput& input, const QLGeoPoint2D& point);

    // close-contact skills (commands/KREngineSkillsClose.cpp). Each takes
    // the frame's record and the map point under the pointer; 0. The first
    // selected character acts (Tie: Tobin; Kicking, Seducing: Ysolde;
    // Sorrel, Whistle: Lirae; TurnHit: Quintaro); the skill's owner speaks
    // and keeps the recorded quick action. The target is walked up to and
    // given the skill's command on arrival, or acted on at once when the
    // character already stands in reach.
    int ManageInputActionKnife(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionKicking(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionHit(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionTie(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionHeal(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionTurnHit(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionSiesta(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionSeducing(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionWhistle(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionSorrel(KRrawInput& input, const QLGeoPoint2D& point);
    // Quintaro wakes, Ysolde stops seducing, Lirae calls her animal back;
    // the skill is disarmed (the animal's call only once it is under way).
    int ManageInputUnActionSiesta(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionSeducing(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionSorrel(KRrawInput& input, const QLGeoPoint2D& point);
    // The stab, kick and punch's shared shape: in reach at once, else a
    // seek with the post-seek sequence, launched or recorded for the owner.
    int CloseContactStrike(KRrawInput& input, const QLGeoPoint2D& point, KRElementActorPC* owner, KRfocus mode,
                           uint32_t animation, uint32_t command, uint16_t marker, bool acknowledgeInPlace);
    // A one-command skill launched (with the acknowledgement) or recorded
    // with its marker on the character (none for 0); disarmed with `disarm`,
    // and always after a recording.
    void CloseContactSingle(KRrawInput& input, KRElementActorPC* character, KRSequence* sequence, uint16_t marker,
                            bool acknowledge, bool disarm);

    // firearm skills (commands/KREngineFirearms.cpp). Each takes the
    // frame's record and the map point under the pointer; 0.
    // Colt: arming draws the revolvers (a character without a firearm
    // leaves the selection); the click fires or, with the modifier, rolls
    // first; the drag while recording gathers shots; the cancel holsters.
    int ManageInputPreActionColt(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionColt(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionColtDrag(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionColt(KRrawInput& input, const QLGeoPoint2D& point);
    // The mounted gun: every held frame fires within the gun's arc.
    int ManageInputActionGattling(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionGattlingDrag(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionGattling(KRrawInput& input, const QLGeoPoint2D& point);
    // Pellam's rifle: raised when armed, lowered by the cancel.
    int ManageInputPreActionSniper(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionSniper(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionSniperDrag(KRrawInput& input, const QLGeoPoint2D& point);
    // Whether a sideways roll uncovers the target (or the point) for a
    // shooter blocked by a motion line right in front: then the roll point,
    // the facing after it and the side (true: side 1, command 77).
    bool StateIsRouleBouleNeeded(QLGeoPoint2D& rollPoint, int16_t& direction, bool& side, KRElementActorPC* shooter,
                                 KRElement* target);
    bool StateIsRouleBouleNeeded(QLGeoPoint2D& rollPoint, int16_t& direction, bool& side, KRElementActorPC* shooter,
                                 const QLGeoPoint3D& target);
    // The pointers of the firearm modes (1, 29, 30 and 10).
    void ChooseFirearmPointer(KRrawInput& input, const QLGeoPoint2D& point);
    // Pellam's recorded rifle shot (raise, then fire) with its marker; the
    // rifle lowered and the skill disarmed. False when the store failed.
    bool StoreRifleShot(KRrawInput& input, KRElement* target, const QLGeoPoint2D& point, const QLGeoPoint3D& ground);

    // placement skills (commands/KREngineSkillPlacements.cpp). Each takes
    // the frame's record and the map point under the pointer; 0. The
    // character walks to an allowed spot near the click and sets its thing
    // down there, or the walk and the placing become its quick action.
    // The Watch's first click chooses the place, the second sets it with
    // the duration chosen in between; the TNT goes only onto the ground a
    // patch may open, and Tobin's keg then leads the powder trail.
    int ManageInputActionWatch(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionScareCrow(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionTequila(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionSnake(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionTNT(KRrawInput& input, const QLGeoPoint2D& point);
    // Ysolde's mirror (commands/KREngineSkillMirror.cpp): raised on arming,
    // aimed at a trail mark, a villain or the ground as a quick action,
    // lowered on leaving. The live reflection answers the pointer: 165
    // reflecting, 175 out of range, in a shadow or with the light blocked.
    int ManageInputPreActionMirror(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionMirror(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionMirrorDrag(KRrawInput& input, const QLGeoPoint2D& point);
    int16_t ReflectMirror(KRrawInput& input, const QLGeoPoint2D& point);
    // The spot near the click that the character may stand its thing on
    // (the box of its posture moved there, pushed clear by the grid,
    // toward the click when `towardClick`); false without one.
    bool FindPlacementSpot(KRElementActorPC* character, const QLGeoPoint2D& point, uint16_t layer, bool towardClick,
                           QLGeoPoint2D& spot) const;
    // The Watch's duration value for its step: step x 125, at least 1.
    static uint16_t WatchDuration(int16_t step) { return step <= 0 ? 1 : static_cast<uint16_t>(step * 125); }

    // throw skills (commands/KREngineThrows.cpp). Each takes the frame's
    // record and the map point under the pointer; 0. A throw leaves only
    // with a valid preview within its reach (the stone needs only the
    // reach), or is recorded as the thrower's quick action; the skill
    // stays armed after a throw, and the preview waits for a new rest.
    int ManageInputActionDynamite(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionFlask(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionLumina(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionQueen(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionPeanuts(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionStone(KRrawInput& input, const QLGeoPoint2D& point);
    // A long press on a villain throws the stone at him at once and
    // disarms.
    int ManageInputActionStoneDrag(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionBalloon(KRrawInput& input, const QLGeoPoint2D& point);
    // Brannock's knife: taken in hand when armed (92), thrown at the
    // target (94), put away by the cancel (93).
    int ManageInputPreActionThrowingKnife(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputActionThrowingKnife(KRrawInput& input, const QLGeoPoint2D& point);
    int ManageInputUnActionThrowingKnife(KRrawInput& input, const QLGeoPoint2D& point);
    // A throw of the preview object type at the 3D point under the map
    // point: launched or recorded with its marker.
    int ThrowAtPoint(KRrawInput& input, const QLGeoPoint2D& point, KRElementActorPC* thrower, uint16_t type,
                     uint32_t command, uint16_t marker);

    // skill routing (commands/KREngineSkillRoutes.cpp). The armed skill's
    // row says which handler each click reaches; an empty entry does
    // nothing. Tests point `mpSkillRoutes` at a table of their own.
    static const KRskillRoute kSkillRoutes[KRskillRoute::kCount];
    const KRskillRoute* mpSkillRoutes = kSkillRoutes;
    // The row of an action code; an empty row for 0 and past the table.
    const KRskillRoute& SkillRoute(uint16_t action) const;
    // Calls a handler of the row when it has one; 0 otherwise.
    int CallSkillHandler(KRskillHandler handler, KRrawInput& input, const QLGeoPoint2D& point);

    // The handlers' shared steps (commands/KREngineSkillSteps.cpp).
    // The last target Knife, Kicking, Hit or Heal found; a recorded double
    // click reuses it. Cleared with the drag target when nothing is found
    // and when the element leaves the engine.
    KRElement* mpRememberedTarget = nullptr;
    static constexpr uint32_t kGaitWalk = 3;
    static constexpr uint32_t kGaitRun = 5;
    static bool IsDoubleClick(const KRrawInput& input);
    static bool IsLongPress(const KRrawInput& input);
    // 5 (the run) for a double click, else 3 (the walk).
    static uint32_t SkillGait(const KRrawInput& input);
    // A double click without recording only makes the character run:
    // true then, and the handler does nothing more.
    bool SkillOnlyRuns(const KRrawInput& input, KRElementActorPC* character);
    // The topmost element of the focus list that answers the focus mode
    // for the first selected character. With `remember` the target is
    // kept as the remembered one, and a recorded double click takes the
    // remembered target without a search. Finding nothing clears the drag
    // target (and the remembered one with `remember`).
    KRElement* FindSkillTarget(const KRrawInput& input, const QLGeoPoint2D& point, KRfocus mode,
                               bool remember = false);
    // Nothing to act on: the drag target and the remembered one are let go.
    void ForgetSkillTargets();
    // A long press on the same target as the last one: true, and the
    // handler does nothing. Another target becomes the drag target and
    // swallows the click that ends the press (and, while recording, the
    // rest of the press). False for any other click.
    bool IsRepeatedLongPress(const KRrawInput& input, KRElement* target);
    // The character's action distance for an animation; 0 without a sprite.
    static float SkillActionDistance(const KRElement* character, uint32_t animation);
    // A target that holds still for the wait count in the post-seek
    // sequence (5, 10 for a horse, 20 for a patient), at the step.
    static void AppendHoldStill(KRSequence* sequence, uint16_t step, KRElement* target, uint32_t count);
    // The seek to the target (step 1, command 81), with the post-seek
    // sequence handed to the character: its post-quick seek while
    // recording (the keeper's, when one keeps the quick action), else its
    // post-seek. The new sequence.
    KRSequence* BuildSkillSeek(const KRrawInput& input, KRElementActorPC* character, KRElement* target,
                               uint32_t gait, float distance, KRSequence* postSeek,
                               KRElementActorPC* keeper = nullptr);
    // Launches the sequence and the character acknowledges (remark 1,
    // unless told not to); a sequence that could not be built is deleted
    // and the character refuses (remark 5). Whether it was launched.
    bool LaunchSkill(KRElementActorPC* character, KRSequence* sequence, bool built, bool acknowledge = true);
    // Stores the sequence as the character's quick action, adds the
    // skill's marker (on `element`, else at the 3D point on the layer; a
    // run flag for a double click), clears the recording flag and, with
    // `disarm`, the skill. The store's answer.
    bool StoreSkillQuickAction(KRrawInput& input, KRElementActorPC* character, KRSequence* sequence, uint16_t marker,
                               KRElement* element, const QLGeoPoint3D& point, uint16_t layer, bool disarm = true);
    // The same with the marker's run flag given.
    bool StoreSkillQuickAction(KRrawInput& input, KRElementActorPC* character, KRSequence* sequence, uint16_t marker,
                               KRElement* element, const QLGeoPoint3D& point, uint16_t layer, bool disarm,
                               bool running);
    // After a throw is launched: no preview until the pointer moves and
    // rests again.
    void FreezePreviewAfterThrow();
    // After a recorded Colt, Dynamite or Flask: a stored character that
    // climbs or stands in a building loses its actions, except on a
    // double click.
    void DisableActionsOfClimbers(const KRrawInput& input, KRElementActorPC* character);
    // Sends the selection to a point of the cursor's sector and layer:
    // keeping its shape when tight, else on a circle around the point. 1.
    int PerformGroupMove(KRrawInput& input, const QLGeoPoint2D& destination, KRanimation animation);
    // One character's move as a launched sequence, or its quick action
    // while recording (false then); whether a move was launched.
    bool PerformMove(KRrawInput& input, KRElementActor* actor, KRanimation animation, const QLGeoPoint2D& from,
                     KRSector* fromSector, uint16_t fromLayer, const QLGeoPoint2D& to, KRSector* toSector,
                     uint16_t toLayer);
    uint8_t mbMultiSelection = 0;  // more than one character selected
    uint8_t mbPreviewShown = 0;    // the trajectory preview is drawn
    QLGeoPoint2D mpointPress;      // where the last mouse press was
    uint16_t muwCursorLayer = 0;   // the layer of the sector under the cursor (mwFocusedSector)
    uint8_t mbRecording = 0;       // the input evaluation's copy of the record's recording flag
    // Whether Tobin and Quintaro manned a Gatling gun when last asked.
    bool mbTobinGattling = false;
    bool mbQuintaroGattling = false;

    // mouse and clicks (commands/KREngineInputMouse.cpp). Each takes the
    // frame's record and the cursor's level point.
    // The pointer and the move target under the cursor; whether the
    // pointer number changed.
    bool ManageInputMouseFocus(KRrawInput& input, const QLGeoPoint2D& point);
    // Tobin when he alone is selected; null otherwise.
    KRTobin* TobinAlone() const;
    // Tobin alone and his trail: while he lays it a click walks him on
    // with it (his remark on a single click); otherwise the trail may take
    // the click. Whether the click was taken.
    bool TobinClicksTrail(KRrawInput& input, const QLGeoPoint2D& point, bool single);
    // The pointer over a door (154 without one), with the listening gauge
    // of building doors; the engine keeps it as its door pointer.
    int16_t ChooseMousePointerForDoor(KRrawInput& input, KRDoor* door);
    int16_t PickMousePointerForDoor(KRrawInput& input, KRDoor* door);
    // A left click with nobody selected: whether a character was selected.
    bool ManageInputProcessLeftVirginClick(KRrawInput& input, const QLGeoPoint2D& point);
    // Clicks with a selection and no skill: select, use an element, walk,
    // run, stop or deselect.
    bool ManageInputProcessLeftSimpleClick(KRrawInput& input, const QLGeoPoint2D& point);
    bool ManageInputProcessLeftDoubleClick(KRrawInput& input, const QLGeoPoint2D& point);
    bool ManageInputProcessRightClick(KRrawInput& input, const QLGeoPoint2D& point);
    // The debugging teleport; true when it was asked for (the clicks are
    // then not handled).
    bool ManageInputProcessTeleport(KRrawInput& input, const QLGeoPoint2D& point);
    // The watch beacon's view mode and the follow-pick mode.
    bool ManageInputView(KRrawInput& input, const QLGeoPoint2D& point);
    // Box selection (commands/KREngineMultiSelect.cpp): the left button's
    // box selects and the right button's deselects the characters in it;
    // true on the frame the box was carried out. Boxes of 40 or less are
    // clicks.
    bool ManageInputMultiSelect(KRrawInput& input, const QLGeoPoint2D& cursor);
    bool ManageInputMultiUnSelect(KRrawInput& input, const QLGeoPoint2D& cursor);
    // The rubber band between two screen points, drawn this frame.
    void DrawMultiSelect(const QLGeoPoint2D& a, const QLGeoPoint2D& b, uint16_t colour);
    // The characters in the level box join the selection (how many did),
    // or leave it (0).
    uint16_t PerformMultiSelect(const KRrawInput& input, const QLGeoBoundingBox2D& box);
    uint16_t PerformMultiUnSelect(const KRrawInput& input, const QLGeoBoundingBox2D& box);
    // Both boxes let go (the view jumped under them).
    void StopRectangleDrags();
    uint8_t mbMultiSelectLeft = 0;   // the left button's box is being dragged
    uint8_t mbMultiSelectRight = 0;  // the right button's
    QLGeoPoint2D mpointMultiSelectStart;  // where either box began (level)
    // Turns the selected characters towards the cursor and fills the
    // throw gauge of the shooting skills. True when it ran.
    bool PerformOrientation(KRrawInput& input, const QLGeoPoint2D& point);
    // The frames a selected character has listened at the hovered building
    // door: one count for the whole program, as the cursor is one.
    static uint16_t GetDoorListeningCounter();
    uint8_t mbClickTargetValid = 0;  // a click on the ground may send the selection
    KRElementActorPC* mpLastSelected = nullptr;  // the character the last click selected
    KRElement* mpBeaconTarget = nullptr;  // the watch candidate under the cursor
    uint8_t mbBeaconCandidateChosen = 0;
    uint8_t mbBeaconHighlight = 0;  // the cursor is on the shown beacon

    // saved-game versions and the read map
    // The version a save is written in. Each section writes an older
    // version's layout as that version read it, so tools and tests can
    // author old saves.
    int32_t mlSaveVersion = KRSavedGameHeader::kVersion;
    // The start of the header of the saved game last read, as far as it
    // could be read (unread when the file could not be opened): a refused
    // file of another level is told from a damaged one by it.
    KRSavedGameHeader mSavedHeader;
    // One row or section of a read saved game: where it began and its
    // length in bytes.
    struct SavedRow {
        std::string mstrName;
        uint64_t mullOffset = 0;
        uint64_t mullLength = 0;
    };
    // When set, a read lists its rows and sections here in file order
    // (`qlksave dump`); a write leaves it alone.
    std::vector<SavedRow>* mpSavedRows = nullptr;

private:
    // Makes NPCs and animals read the tick counter (npc/).
    static void PublishUniversalFrameCounter(uint32_t* counter);
    // What the misc hunk sets of the NPCs and the AI (npc/): the view-cone
    // colours, the AI's standard view radius and the hearing factor.
    static void PublishPerception(const uint32_t colours[3], uint16_t viewRadius, float hearingFactor);
    // The saved game's walk over an open stream, its element rows, and what
    // follows a whole transfer.
    bool TransferSavedGame(QLFile& file, KRrawInput* input);
    bool TransferElements(QLFieldTransfer& transfer);
    // What names the elements made in play that a read deletes forgets
    // them first.
    void ForgetElementsMadeInPlay(const std::unordered_set<const KRElement*>& gone);
    // Names the row that begins as the record of the stream's reports, and
    // marks its start in the read map (`mpSavedRows`), when a read is mapped.
    void MarkSavedRow(QLFieldTransfer& t, const char* what);
    // The walk's rows in file order; each marks its rows in the read map.
    bool TransferSavedHeader(QLFieldTransfer& t, QLFile& file);
    void CutZoomTransitionShort();
    bool TransferSavedView(QLFieldTransfer& t, KRrawInput* input);
    bool TransferSavedVersionedRows(QLFieldTransfer& t);
    bool TransferSavedHintAndCutScene(QLFieldTransfer& t);
    bool TransferSavedInputRecord(QLFieldTransfer& t, KRrawInput* input);
    bool TransferSavedEngineParts(QLFieldTransfer& t, KRrawInput* input);
    bool TransferSavedSelection(QLFieldTransfer& t);
    bool TransferSavedParts(QLFieldTransfer& t, KRSequenceManager* sequences);
    bool TransferSavedScriptGlobals(QLFieldTransfer& t);
    bool TransferSavedTimedElements(QLFieldTransfer& t, KRSequenceManager* sequences);
    bool TransferSavedWeather(QLFieldTransfer& t);
    bool TransferSavedAIAndPathFinder(QLFieldTransfer& t, KRSequenceManager* sequences);
    bool SerializeFailedPathRequests(QLFile& file);
    // References read before the elements made in play are made again
    // (ReadElementReferenceLater): each creation number with what takes it,
    // resolved in order once those exist. While a read is in those rows,
    // mulFirstMadeNumber is the lowest number made in play before it.
    std::vector<std::pair<uint32_t, std::function<void(KRElement*)>>> mvecLaterReferences;
    bool mbReadingBeforeMade = false;
    uint32_t mulFirstMadeNumber = 0xFFFFFFFF;
    // The creation counter of the level state row, 0 for one that left play
    // no room; the created elements' row sets the counter from it.
    uint32_t mulReadCreationCounter = 0;
    void ResolveLaterReferences();
    // What a failed read leaves of itself goes: its deferred references,
    // and the identifier counters it set from the file.
    struct IdCounters {
        uint32_t mulCreation = 0, mulOrder = 0, mulSequence = 0, mulElement = 0;
    };
    static IdCounters TakeIdCounters();
    // The sequence manager's deferred references and the engine's later
    // ones: none outlives the read that took it.
    void ForgetDeferredReferences();
    void ForgetFailedRead(const IdCounters& before);
    bool SerializeInputFlags(QLFieldTransfer& transfer, KRrawInput& input);
    bool SerializeObjectives(QLFile& file);
    void FinishSavedGame(KRrawInput* input, bool reading);
    // The preview projectile's drift (objects/); nothing without one.
    void PublishBalloonDrift();
    // The second pass: false at the first hunk that fails.
    bool ReadHunks(QLRecordReader& file);
    // Step after step once every hunk is read; false when the grid cannot
    // be finalized.
    bool FinishLevel();
    // The nuke option: every NPC placed is shot by a launched command.
    void NukeNPCs();
    // The vehicles with display zones and their masked parts: their
    // drawing order comes from the railroad's lines (objects/).
    std::unordered_set<const KRElement*> GetRailroadDisplayOrderElements() const;
    // Links a new element to the characters and puts it in its array.
    void PlaceElement(KRElement* element, uint16_t kind, int& elementFill, int& templateFill);
    // Made by a load when none was given; released after the path finder
    // and the elements that read it.
    std::unique_ptr<KRFastFindGrid> mpOwnFastFindGrid;
    void FillScrollSpeeds();
    // The frame's parts.
    void StartZoomStep(const KRrawInput& input);
    void RunZoomFrame(KRrawInput& input);
    void DrawMultiSelect();
    // A line on the screen, clipped to it.
    void DrawScreenLine(float x0, float y0, float x1, float y1, uint16_t colour);
    void DrawTextPanels();
    // A text in the box above the bottom band, as many lines high as it needs.
    void DrawBottomText(const std::wstring& text);
    bool FlashDue() const;
    // The selected characters' marks and doors, and the door under the pointer.
    void DisplaySelectionAndDoors(uint32_t surface, const QLGeoBoundingBox2D& viewBox, const KRrawInput& input);
    // The door of the focused door sector: its building's doors, or its
    // sector filled.
    void DisplayFocusedDoor(uint32_t surface, const QLGeoBoundingBox2D& viewBox);
    void DrawShotTraces(const QLGeoBoundingBox2D& viewBox);
    void RefreshElement(KRElement* element, uint32_t surface, const QLGeoBoundingBox2D& viewBox,
                        const KRrawInput& input, uint32_t flags);
    void UpdateBeacon(uint32_t surface, const QLGeoBoundingBox2D& viewBox);
    KRElementActorPC* FirstSelected() const;
    KRElementActorPC* PropertyOwner(KRpersistentProperty property) const;
    // The element drawn on top (walking the list backwards) that answers
    // the focus test and `accepts`.
    KRElement* FindFocusable(const QLGeoPoint2D& point, KRElement* asker, KRfocus mode,
                             bool (*accepts)(const KRElement*) = nullptr) const;
    bool FindNPC(const QLGeoPoint2D& point, KRfocus mode, KRElement* asker, bool villainsOnly,
                 KRElementActorNPC** found) const;
    static bool IsClimbing(KRElementActorPC* character);
    static bool Answer(KRElement* element, KRElement** found);
    static bool AnswerNPC(KRElement* element, KRElementActorNPC** found);
    static KRElement* ElementOfActor(KRElementActor* actor);
    // The engine's sequence manager as the tick calls it; null without one.
    KRSequenceManagerEngineInterface* GetSequencePipeline() const;
    // What ending the level does before the tick answers.
    int EndLevel(int result);
    // Counts the storm's ticks; whether thunder comes against the draw.
    bool IsThunderDue(int draw);
    // The flash ticks, then the wait and the rumble as a sequence.
    void LaunchThunder();
    void CountDownTimedElements();
    void HandBackPath(KRpathRequest* request, const QLGeoPolyLine2DList& points);
    void RunDown(KRSequenceManagerEngineInterface* pipeline, KRElement* person, KRElement* vehicle);
    // At half zoom an odd coordinate of the view point drops by 1.
    void KeepViewEven();
    // The view size in map units (the bottom band left out).
    float ViewWidth() const { return mvViewSize.x / mfZoom; }
    float ViewHeight() const { return (mvViewSize.y - kBottomBand) / mfZoom; }
    // Centres the view point on a map point (the clamps of centring).
    void CentreView(const QLGeoPoint2D& target);
    // The follow camera's step; false when the update goes on past it.
    bool FollowCamera(const KRrawInput& input);
    // Camera travel; false when the update goes on past it.
    bool TravelCamera();
    // The other steps of the camera's update: the console's browsers, the
    // watcher cycling, the requested zoom, a zoom step and the key scroll.
    bool BrowseWithSideKeys(const KRrawInput& input);
    void CycleWatcher(KRrawInput& input);
    void RequestZoom(KRrawInput& input);
    bool StepZoom(bool asked, uint8_t& deferred, uint8_t& pending, int direction);
    void ScrollWithKeys(const KRrawInput& input);
    static void StepScrollAxis(bool back, bool forth, uint8_t& backwards, uint16_t& speed);
    void OpenCacheStatistics();

    // input evaluation
    uint32_t InputNow() const;
    // The evaluation's steps in their order.
    void TakeActionRequests(KRrawInput& input);
    // The suspend key: the mode is put aside while it is held.
    void ApplySuspension(KRrawInput& input);
    void KeepRecordingFlag(const KRrawInput& input);
    // The old mode left and the record's one entered.
    void ChangeActionMode(KRrawInput& input);
    // The blur area cleared, the AI debug display and the reload keys.
    void ApplyFrameToggles(KRrawInput& input);
    void UpdateMultiSelectPermission(const KRrawInput& input);
    // The cursor's level point, with the hover count kept against the
    // previous frame's.
    QLGeoPoint2D TrackCursorPoint(const KRrawInput& input);
    // Nothing is routed while the pointer is over the display or the view
    // and follow modes hold it; a double click moves the point.
    void ChoosePointerAndDispatch(KRrawInput& input, QLGeoPoint2D& point, uint32_t now);
    void WriteSelectionBits(KRrawInput& input);
    void WriteGauge(KRrawInput& input);
    // The mode ends: current action and the record's action 0.
    void EndActionMode(KRrawInput& input);
    // Every selected character stops, unless the suspend key is held.
    void StopSelection(const KRrawInput& input);
    void LaunchQuickCommand(KRElementActorPC* character, uint32_t command);
    void LeaveActionMode(KRrawInput& input, uint16_t action);
    void EnterActionMode(KRrawInput& input, uint16_t action);
    // The character of the skill still has what it needs.
    bool HasSkillStock(uint16_t action) const;
    void CheckActionAvailability(KRrawInput& input);
    // The pointer step keeps the sector under the cursor and its layer in
    // every skill mode; the focus step keeps them with no skill armed.
    void KeepCursorSector(const QLGeoPoint2D& point);
    // The kept sector is one that a thrown or placed thing may reach.
    bool IsCursorSectorUsable() const;
    bool HasSectorUnderCursor() const;
    bool IsOnPatchForKeg(const QLGeoPoint2D& point) const;
    uint16_t KnifeGauge(const QLGeoPoint2D& aim) const;
    void ChoosePointer(KRrawInput& input, const QLGeoPoint2D& point);
    // The pointer rows of the skill modes that take more than a test.
    void ChooseWatchPointer(KRrawInput& input, const QLGeoPoint2D& point);
    void ChooseThrowPointer(const KRrawInput& input, const QLGeoPoint2D& point, uint16_t action);
    void ChooseSiestaOrSeductionPointer(uint16_t action);
    void ChooseThrowingKnifePointer(const KRrawInput& input, const QLGeoPoint2D& point);
    void ChooseTiePointer(const KRrawInput& input, const QLGeoPoint2D& point);
    void ChooseCardOrPeanutsPointer(const KRrawInput& input, const QLGeoPoint2D& point, uint16_t action);
    // Lirae's animal: the minimap marks a target it may go for.
    void ChooseSorrelPointer(const QLGeoPoint2D& point);
    void DispatchClicks(KRrawInput& input, QLGeoPoint2D& point, uint32_t now);
    // The held button by the armed skill's row: the firearms' press and
    // continuous fire, then the long press.
    void DispatchHeld(KRrawInput& input, const QLGeoPoint2D& point, uint32_t now);
    // Lirae holds her weapon (stance 9): the Sorrel's clicks are plain.
    bool IsLiraeWeaponDrawn() const;
    // A left click close enough to the pending one becomes a double click
    // at the pending point.
    bool TakeDoubleClick(KRrawInput& input, QLGeoPoint2D& point, uint32_t now);
    void DispatchLeftClick(KRrawInput& input, const QLGeoPoint2D& point, bool doubleClick);
    void DispatchRightClick(KRrawInput& input, const QLGeoPoint2D& point);
    // The cancels' shared steps: the character stops unless recording, or
    // a throw's preview is frozen; then the skill is disarmed.
    int CancelWithStop(KRrawInput& input, KRElementActorPC* character);
    int CancelThrow(KRrawInput& input);
};
