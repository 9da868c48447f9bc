// A vehicle of the level: a cart, a wagon or a train that runs along a
// fixed path of waypoints. It draws nothing of its own in play: its look
// is a set of masked effect parts that the engine draws like any element.
// It carries what makes it solid (sight obstacles, a moving obstacle
// sector with repulsive lines and points) and, on rails, a railroad
// sector with two display-order lines. A locomotive puffs smoke and makes
// running and braking sounds. Quintaro can push an interactive one.
#pragma once

#include <array>
#include <cstdint>

#include "engine/QLArray.h"
#include "engine/QLList.h"
#include "game/level/KRElement.h"
#include "game/level/KRpointer.h"
#include "game/objects/KRElementFXMasked.h"
#include "game/spatial/KRMobileInterface.h"
#include "game/spatial/KRSector.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

class KRDoor;
class KRElementActor;
class KRElementActorAnimal;
class KRLine;
class KRLineDisplayOrder;
class KRPath;
class KRSectorRailroad;
class KRSoundSource;
class KRWaypoint;
class QLFieldTransfer;

class KRElementMobile : public KRElement, public KRMobileInterface {
public:
    // The moving sector is an obstacle sector.
    static constexpr uint32_t kMovingSectorType = 66;
    // Bit 15 of the stop index: the path's far end.
    static constexpr uint16_t kStopAtEnd = 0x8000;
    static constexpr uint16_t kQuintaroPointer = KRpointerHandCart;
    // Samples of a locomotive: running and braking.
    static constexpr uint32_t kRunningSample = 117;
    static constexpr uint32_t kBrakeSample = 116;
    // Waypoint program opcodes.
    enum : uint8_t {
        kOpAnimation = 128,
        kOpSpeed = 129,
        kOpBrakeTo = 130,
        kOpWait = 131,
        kOpRestart = 132,
        kOpAnimationToo = 133,
        kOpDirection = 134,
    };
    // Saved-game versions that shape the record.
    static constexpr int32_t kFirstTwoRunningSoundsVersion = 276;
    static constexpr int32_t kFirstWarnedAnimalsVersion = 286;

    // Ticks until the next running sound; shared by all vehicles.
    static uint32_t mulSoundTime;

    KRElementMobile();
    // Deletes its sight obstacles, repulsive lines and points and its path;
    // the parts and the hooked actor are not its own.
    ~KRElementMobile() override;
    KRElementMobile(const KRElementMobile&) = delete;
    KRElementMobile& operator=(const KRElementMobile&) = delete;

    // The pointer for Quintaro when he is not the one pushing already.
    const KRChange* MouseFocus(KRElement* actor) override;
    // Quintaro walks to the interaction point and pushes (or records it as
    // a quick action); always null.
    const KRChange* MouseClicked(KRrawInput& input, const QLGeoPoint2D& point, uint16_t clicks,
                                 KRElement* actor) override;
    // Halted, interactive, Quintaro using it and an opaque pixel of a part.
    bool IsFocusable(const QLGeoPoint2D& point, KRElement* actor, KRfocus focus) const override;
    // Draws only the debug outlines; null.
    const KRChange* Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view, const KRrawInput& input,
                            uint32_t flags) override;
    // One tick: smoke, sounds, the wait, the motion and the waypoint's
    // program. True.
    bool Hourglass() override;
    // The level record; the bytes read, or -1 after a report naming the
    // file and the record.
    int LoadStateFromFile(QLRecordReader& reader) override;
    // The save record by the stream's version. False after a report.
    bool Serialize(QLFile& file) override;
    // Commands 173 (release) and 174 (halt), done at once.
    void ExecuteImmediately(KRSequenceElement* element) override;

    // The railroad sector and its two display-order lines among `zones`
    // display zones; false (nothing made) for a vehicle off rails.
    bool CreateRailroadSector(uint16_t zones, KRSector*& sector, KRLine*& first, KRLine*& second);
    void SetDisplayOrderBiasAll(int32_t bias);

    void AddTrainDoor(KRDoor* door);
    // Null unhooks.
    void Hook(KRElementActor* actor) override { mpHookedActor = actor; }
    void SetHalted(bool halted) override { mbHalted = halted ? 1 : 0; }
    QLGeoPoint2D GetHookPoint() const override { return mInteractionPoint; }
    void Unhook() { mpHookedActor = nullptr; }

    // Motion: speed toward the target and one step; a move of everything
    // it carries; the waypoint's program; one program command (false:
    // stop here).
    void Update();
    void Move(const QLGeoVector2D& v);
    void ExecuteWayPoint();
    bool ExecuteMacroCommand();
    // Tells animals before the front of a rail vehicle to flee, and those
    // it left that all is clear.
    void YouWillNotKillAnyAnimalsWillYou();
    void SetAnimationAllSprites(uint32_t animation);
    // Turns every part to the direction (its low 4 bits) at once.
    void SetDirectionInstantlyAllSprites(uint16_t direction);
    // Each part's animation factor from the speed.
    void SetPartsAnimationFactor();

    // The engine's debug display, in which vehicles show their outlines.
    static bool DebugDisplayOn();

    // What the grid reads.
    KRElement* GetMobileElement() override { return this; }
    uint16_t GetMobileLayer() const override;
    const QLGeoBoundingBox2D& GetSightObstacleBox() const override { return mboxSightObstacles; }
    const QLGeoBoundingBox2D& GetMovingSectorBox() const override { return mSectorMoving.mBoundingBox; }
    const KRSector& GetMovingSector() const override { return mSectorMoving; }
    KRMobileInterface* AsMobile() override { return this; }
    const QLArray<KRRepulsivePoint*>& GetMobileRepulsivePoints() const override { return marrayRepulsivePoints; }
    const QLArray<KRRepulsiveLine*>& GetMobileRepulsiveLines() const override { return marrayRepulsiveLines; }
    const QLArray<KRSightObstacle*>& GetMobileSightObstacles() const override { return marraySightObstacles; }
    // A locomotive's two running sources and its brake source.
    void InitializeSound() override;
    bool IsFrozen() const override { return mbHalted != 0; }
    QLGeoPoint2D GetFrontPoint() const override { return mFrontPoint; }
    QLGeoPoint2D GetRearPoint() const override { return mRearPoint; }
    QLGeoPoint2D GetFrontAtStop() const override { return mFrontAtStop; }
    float GetMobileSpeed() const override { return mfSpeed; }
    uint16_t GetMobileDirection() const override;
    int32_t GetMobileDisplayOrderBias() const override;
    QLGeoPoint2D GetMobileMapPoint() const override;
    void DisplayTrainDoorsWhichShallBeDisplayed() override;
    void RequestTrainDoorsDisplay() override;
    KRSectorRailroad* GetRailroadSector() const override { return mpRailroadSector; }
    bool GetTrackEnds(QLGeoPoint2D& first, QLGeoPoint2D& last) const override;

    uint8_t mbHalted = 0;
    QLArray<KRElementFXMasked*> marrayParts;  // the engine's elements
    QLArray<KRSightObstacle*> marraySightObstacles;  // owned
    KRSector mSectorMoving{kMovingSectorType};
    QLArray<KRRepulsivePoint*> marrayRepulsivePoints;  // owned
    QLArray<KRRepulsiveLine*> marrayRepulsiveLines;    // owned
    uint16_t muwStartWaypoint = 0;
    KRPath* mpPath = nullptr;  // owned
    KRWaypoint* mpCurrentWaypoint = nullptr;
    const uint8_t* mpProgramCursor = nullptr;  // into the current waypoint's data
    int16_t mswProgramBytesLeft = 0;
    uint32_t mulWaitTicks = 0;
    float mfSpeed = 10.0f;
    float mfTargetSpeed = 0.0f;
    float mfAcceleration = 0.0f;
    QLGeoBoundingBox2D mboxSightObstacles;  // the union of the obstacles' boxes
    uint8_t mbJolting = 0;
    QLArray<QLGeoVector2D> marrayJoltOffsets;  // one a part
    uint32_t mulCurrentAnimation = 0;
    uint8_t mbInteractive = 0;
    QLGeoPoint2D mInteractionPoint;
    KRElementActor* mpHookedActor = nullptr;  // not owned
    uint8_t mbLocomotive = 0;
    QLGeoVector3D mChimneyPoint{0.0f, 0.0f, 0.0f};
    int32_t mlSmokeCountdown = 10;
    int32_t mlSmokeInterval = 5;
    uint8_t mubNumberOfDisplayZones = 0;  // the on-rails byte
    KRSectorRailroad* mpRailroadSector = nullptr;  // the grid's
    uint16_t muwStopWaypoint = 0;
    uint16_t muwRailNumber = 1;
    float mfTrackHalfWidth = 0.0f;
    QLGeoPoint2D mFrontPoint;
    QLGeoPoint2D mRearPoint;
    QLGeoPoint2D mFrontAtStop;
    QLGeoPoint2D mRearAtStop;
    QLList<KRDoor*> mlistTrainDoors;
    uint8_t mubNextRunningSound = 1;
    KRSoundSource* mpRunningSoundA = nullptr;  // the sound's
    KRSoundSource* mpRunningSoundB = nullptr;
    KRSoundSource* mpBrakeSound = nullptr;
    uint8_t mbBrakeSoundPlaying = 0;
    QLList<KRElementActorAnimal*> mlistWarnedAnimals;

    // The vehicle's sound fields, each with its name: what holds, forgets,
    // reads or walks a vehicle's sources goes through this list.
    struct SoundField {
        const char* name;
        KRSoundSource* KRElementMobile::*source;
    };
    static const std::array<SoundField, 3>& SoundFields();
    // True when the source is one of this vehicle's sounds.
    bool HoldsSoundSource(const KRSoundSource* source) const;
    // Lets go of every sound (the sound's manager deletes them).
    void ForgetSoundSources();

private:
    // The level record; -1 leaves the parts made so far to the caller.
    int ReadRecord(QLRecordReader& reader);
    // The level record's fields after the parts and obstacles.
    bool ReadPlacement(QLRecordReader& reader);
    // The waypoint program's bytes, checked: the chosen command list.
    bool ChooseProgram(const KRWaypoint& waypoint);
    // Moves what the saved displacement carries (not the sprite or the
    // parts) by v.
    void MoveCarried(const QLGeoVector2D& v);
    void PlaySounds(float s);
    // The save record's parts, in record order.
    struct SavedRecord;
    bool SerializeJolts(QLFieldTransfer& transfer, SavedRecord& record);
    bool SerializeDisplacement(QLFieldTransfer& transfer, SavedRecord& record);
    bool SerializeProgram(QLFieldTransfer& transfer, SavedRecord& record);
    bool SerializeWarnedAnimals(QLFieldTransfer& transfer);
    bool SerializeSounds(QLFieldTransfer& transfer);
    void ApplySavedRecord(const SavedRecord& record);
    // Draws the debug outlines into the surface.
    void DisplayDebug(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view) const;
};
