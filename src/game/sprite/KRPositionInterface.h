// Where a placed thing is and how it moves: the base of every sprite, so
// every element carries one. The point is kept in three forms (ground 3D,
// map, sprite corner) that are derived lazily through the validity word;
// the posture picks one of two movement boxes; the facing direction turns
// one of 16 steps at a time toward the desired one; the anti-collision
// state steers the moves of walking bodies.
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "game/sprite/KRposture.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

class KRDoor;
class KRElement;
class KRRepulsiveLine;
class KRRepulsivePoint;
class KRSector;
class KRSightObstacle;
class QLFile;
class QLGeoPlane3D;
class QLRecordReader;
struct KRposition;

class KRPositionInterface {
public:
    // Validity bits of mulPositionValidity.
    static constexpr uint32_t kValid3D = 1;
    static constexpr uint32_t kValidMap = 2;
    static constexpr uint32_t kValidSprite = 4;
    static constexpr uint32_t kValidAll = 7;
    // Validity bits of mulIncrementValidity.
    static constexpr uint32_t kIncrementMap = 1;
    static constexpr uint32_t kIncrement3D = 2;
    // Bytes of the saved record and its closing marker.
    static constexpr int kRecordSize = 217;
    static constexpr uint16_t kMarker = 0x7777;
    // Steps without progress after which a move is given up.
    static constexpr uint16_t kBlockedLimit = 50;

    KRPositionInterface();
    KRPositionInterface(const KRPositionInterface&) = default;
    KRPositionInterface& operator=(const KRPositionInterface&) = default;

    // Position forms: each brings its form up to date from a valid one.
    void ComputePositionAll();
    void ComputePositionMap();
    void ComputePositionSprite();
    void ComputePosition3D();
    void SetPositionMap(const QLGeoPoint2D& point);
    void MoveMap(const QLGeoVector2D& vector);
    // Counts the moves through the setters longer than kShortMove on either
    // axis (a placing, a teleport): what files sprites by place knows from
    // it whether one may have left its cell's neighbourhood within a tick.
    static constexpr float kShortMove = 32.0f;
    static uint32_t mulLongMoves;
    // The map point as it stands (not brought up to date first).
    void GetPosition(KRposition& position) const;
    // Map point, sector and level; the placed box is left as it was.
    void SetPosition(const KRposition& position);
    // Keeps the validity bits; moves the placed box to the new posture's.
    void SetPosture(KRposture posture);
    // The box a posture moves with: a pointer into the position, or to the
    // one shared zero-size box for postures above 14.
    const QLGeoBoundingBox2D* GetMoveBox(uint32_t posture) const;
    const QLGeoBoundingBox2D* GetMoveBoxMap() const { return &mMoveBoxMap; }
    uint16_t GetPathFinderIndex(uint32_t posture) const;

    // Ground.
    void SetObstacle(KRSightObstacle* obstacle);
    void SetObstacleAndMaterial(KRSightObstacle* obstacle);

    // Motion.
    void ComputeIncrementAll(bool setDirection);
    void ComputeIncrement();
    void ComputeIncrementMap();
    bool Turn();
    bool TurnAntiVibration();
    bool TurnFast();
    bool TurnSlow(uint8_t ticks);
    bool IsGoalReached() const;
    void UpdateForecastedMovement(float speed, uint16_t ticks);
    void InitializeAverageSpeedMap(const QLGeoPoint2D& point);
    void UpdateAverageSpeedMap(float length);
    QLGeoVector2D GetAverageSpeedMap();

    // Anti-collision movement.
    // One step of length `step` along the increment, bent around the
    // repulsive items of the objects, the actors ahead, the vehicles and
    // (once any of those is near) the level; a step that does not lead on
    // toward the goal enters detour mode. `blocked` is set when a vehicle
    // blocks the step (the map point then stays). False for a plain step
    // or one that left detour mode.
    bool UpdatePositionAntiCollision(float step, bool& blocked);
    // True when a vehicle of the list blocks the move (mpBlockingMobile
    // names it): the thick test against the vehicles' lines fails (the
    // first of the list is named), or one's own sector meets the movement
    // box at `to`.
    bool IsBlockedByMobile(const QLGeoPoint2D& from, const QLGeoPoint2D& to, QLList<KRElement*>* mobiles);
    // Drops the items out of reach of the step from the map point to the
    // candidate and sorts both lists with their keys, nearest first.
    void SortRepulsiveObjects(const QLGeoPoint2D& candidate, QLList<KRRepulsivePoint*>& points,
                              QLList<float>& pointKeys, QLList<KRRepulsiveLine*>& lines, QLList<float>& lineKeys);
    // False when the point lies in ground already covered during a detour
    // (the step counts as no progress); true for new ground.
    bool UpdateBoxBlocked(const QLGeoPoint2D& point);
    bool IsBlocked() const { return muwBlockedCounter > kBlockedLimit; }
    void ResetBoxBlocked();

    // The 217-byte saved record. False after a failed transfer, a reference
    // that names nothing of the level, or a wrong marker (each reported).
    bool Serialize(QLFile& file);

    // The direction (0..15) nearest to a map vector.
    static uint16_t DirectionOf(const QLGeoVector2D& vector);
    // On screen a map y counts 1/sin 35 degrees times an x.
    static constexpr float kFlatFactor = 0.57357645f;
    // The direction (0..15) a map difference faces as seen on screen.
    static uint16_t FacingOf(const QLGeoVector2D& vector);
    // A direction turned by `by` steps, wrapping at 16.
    static uint16_t Turned(uint16_t direction, int by) { return static_cast<uint16_t>((direction + by) & 15); }

    uint32_t mulPositionValidity = 0;
    uint32_t mulIncrementValidity = 0;
    QLGeoVector3D mPosition3D{0.0f, 0.0f, 0.0f};
    QLGeoPoint2D mPositionSprite;
    QLGeoPoint2D mPositionMap;
    QLGeoVector3D mPreviousPosition3D{0.0f, 0.0f, 0.0f};
    QLGeoPoint2D mReservedPoint;
    QLGeoPoint2D mPreviousPositionMap;
    QLGeoPoint2D mGoalMap;
    QLGeoPoint2D mNextGoalMap;
    QLGeoVector3D mFlightLanding3D{0.0f, 0.0f, 0.0f};
    QLGeoVector3D mIncrement3D{0.0f, 0.0f, 0.0f};
    QLGeoVector2D mIncrementMap;
    uint8_t mbBackwards = 0;
    float mfGoalTolerance = 0.0f;
    QLGeoVector2D mHotSpot;
    uint32_t mulPosture = KRpostureStanding;
    uint32_t mulPreviousPosture = KRpostureStanding;
    uint16_t muwPathFinderIndex = 0xFFFF;
    uint16_t muwAlternatePathFinderIndex = 0xFFFF;
    QLGeoBoundingBox2D mMoveBox;
    QLGeoBoundingBox2D mAlternateMoveBox;
    uint8_t mbEmergencyBox = 0;
    QLGeoBoundingBox2D mMoveBoxMap;
    uint16_t muwDirection = 0;
    uint16_t muwDesiredDirection = 0;
    uint8_t mubTurnDelay = 2;
    int8_t mbVibrationCounter = 0;
    uint16_t muwLevel = 0;
    KRSector* mpSector = nullptr;  // the motion area stood in
    uint16_t muwFlightLevel = 0;
    KRSector* mpFlightSector = nullptr;
    KRSightObstacle* mpSightObstacle = nullptr;
    QLGeoPlane3D* mpPlane = nullptr;  // always mpSightObstacle's top plane
    KRDoor* mpDoor = nullptr;
    uint8_t mbDoorDirection = 0;
    uint32_t mulMaterial = 0;
    uint8_t mbHasNextGoal = 0;
    uint8_t mbAntiCollision = 1;
    uint8_t mbAvoiding = 0;
    uint16_t muwBlockedCounter = 0;
    QLGeoBoundingBox2D mBlockedBox;
    float mfRadius = 4.0f;
    float mfNominalRadius = 4.0f;
    KRElement* mpFollowedElement = nullptr;
    uint8_t mubReserved = 0;
    QLGeoVector2D mAverageSpeedMap;
    KRElement* mpBlockingMobile = nullptr;
    QLGeoVector3D mForecastedMovement{0.0f, 0.0f, 0.0f};

private:
    // The box of the current posture placed at the map point.
    void PlaceMoveBox();
    // The 3D point from the map point, on the ground plane when there is one.
    void Compute3DFromMap();
    void ComputeSpriteFromMap();
    void Increment3DFromMap();
    void TurnBy(int step) { muwDirection = static_cast<uint16_t>((muwDirection + step) & 15); }
    int TurnDifference() const { return (muwDesiredDirection - muwDirection) & 15; }
    // The upper corner of the current posture's movement box: the half
    // extents of the thick reachability tests.
    QLGeoVector2D HalfExtents() const;
    // The anti-collision step's working state and its steps.
    struct AntiCollisionStep;
    void GatherRepulsiveNeighbours(AntiCollisionStep& work);
    bool StepAsItStands(AntiCollisionStep& work, bool& blocked);
    void GatherLevelRepulsives(AntiCollisionStep& work);
    bool BendStep(AntiCollisionStep& work);
    // Ends detour mode toward the goal from the candidate.
    void LeaveDetour(const QLGeoPoint2D& candidate);
    // Steps 11 of the anti-collision step: the detour.
    bool Detour(float step, QLGeoVector2D displacement, const QLGeoPoint2D& candidate, bool mobilesFound,
                QLList<KRElement*>& mobiles, const QLList<KRElement*>& actorsAhead, bool& blocked);
    bool Read(QLRecordReader& reader);
    bool Write(QLFile& file);
};
