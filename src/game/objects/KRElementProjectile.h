// A level object that flies: cards, dynamite, knives, flasks, balloons,
// peanuts, lumina and stones. The whole flight path is computed at the throw
// (KRElementProjectile.cpp) and followed tick by tick, ending in the effect
// of the object type (KRElementProjectileTick.cpp); the knife flies straight
// at its target and the balloon rises and drifts with the level's wind.
// The throw previews and the drawing are in KRElementProjectileDraw.cpp. A
// knife that comes to rest inside a building is kept by the building.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/QLList.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/actors/KRpointTrajectory.h"
#include "game/objects/KRElementObject.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

class KRElementActor;
class KRFastFindGrid;
class KRSector;
class KRSightObstacle;

class KRElementProjectile : public KRElementObject, public KRProjectileInterface {
public:
    // How a type flies: gravity per step, whether it bounces and how much a
    // bounce keeps, and the flight counter its path starts with.
    struct Flight {
        float fGravity;
        bool bBounces;
        float fHorizontalDamping;
        float fVerticalDamping;
        uint16_t uwCounter;
    };
    // A ground point recorded under a flying stone and the obstacle whose
    // top holds it (none for the ground).
    struct Shadow {
        QLGeoPoint3D mPoint;
        KRSightObstacle* mpObstacle = nullptr;
    };

    // The flight counter of a path followed to its end.
    static constexpr uint16_t kInFlight = 0xFFFF;
    static constexpr uint16_t kFuse = 100;
    static constexpr int kMaxSteps = 50;
    static constexpr uint16_t kStepTicks = 4;
    static constexpr uint16_t kNoLayer = 0xFFFF;
    // The sprite's rows.
    static constexpr uint32_t kDynamiteRightAnimation = 120;
    static constexpr uint32_t kDynamiteLeftAnimation = 121;
    static constexpr uint32_t kBurstAnimation = 122;
    static constexpr uint32_t kFlightAnimation = 124;
    static constexpr uint32_t kPeanutsRestAnimation = 126;
    static constexpr uint32_t kBalloonAnimation = 128;
    static constexpr uint32_t kFallingAnimation = 129;
    static constexpr uint32_t kSplashAnimation = 140;
    // The preview's dots: one every 7 units, in this colour by default.
    static constexpr float kDotSpacing = 7.0f;
    static constexpr uint16_t kPreviewColour = 0x0737;
    // The level's save version from which the ceiling and the shadows are
    // stored: the first version that lacks them is 256, the last 292 and 288.
    static constexpr int32_t kFirstOldVersion = 256;
    static constexpr int32_t kLastVersionWithoutCeiling = 292;
    static constexpr int32_t kLastVersionWithoutShadows = 288;

    KRElementProjectile();
    // Deletes the path's points and the shadows.
    ~KRElementProjectile() override;

    // Lets the level engine make the projectile that previews throws, and
    // the throwers theirs.
    static void RegisterEngineCreator();
    // The flight of an object type; null for the types that compute no path.
    static const Flight* FlightOf(uint16_t type);

    // Virtual operations, in slot order.
    // Its sound, its shadow on the ground (a stone records it), its body
    // and the outline asked for.
    const KRChange* Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view, const KRrawInput& input,
                            uint32_t flags) override;
    // One tick of flight or effect; false once spent.
    bool Hourglass() override;
    // The flight state, the marker, then the object's layer.
    bool Serialize(QLFile& file) override;

    KRElement* AsElement() override { return this; }
    bool CreateFrom(bool active, KRElement& from) override;
    // The flight animation of its type; a flask launched as a balloon
    // (`balloon` true) becomes a balloon.
    void InitializeAnimation(bool balloon) override;
    // The initial velocity that carries it over `displacement` with the
    // given arc height and gravity factor, led by `leader` when one is given.
    QLGeoVector3D ComputeInitialThrowVelocity(const QLGeoVector3D& displacement, float arcHeight,
                                             float gravityFactor, KRElementActor* leader) const override;
    // Its flight path from `start` with that velocity, with the landing
    // layer and sector of the sprite and whether it lands in water.
    void ComputeTrajectory(const QLGeoPoint3D& start, const QLGeoVector3D& velocity) override;
    void SetTrajectoryEnd(const QLGeoPoint3D& point) override {
        if (!mlistTrajectory.IsEmpty()) mlistTrajectory[mlistTrajectory.Count() - 1]->mPoint = point;
    }
    void SetLaunchPosition(const QLGeoPoint2D& point, KRSector* sector, uint16_t layer) override {
        mpointOrigin = point;
        mpOriginSector = sector;
        muwOriginLayer = layer;
    }
    void SetFloatingHeight(float height) override { mfFloatingHeight = height; }
    void SetDrift(const QLGeoVector2D& drift) override { mvDrift = drift; }
    void AimKnife(KRElement* victim, uint16_t ticks, uint16_t damage) override {
        mpKnifeTarget = victim;
        muwFlightCounter = ticks;
        muwKnifeStrength = damage;
    }
    void DeleteTrajectory();

    // A stone that landed where no floor is known hops to a walkable place
    // under one of the recent shadows.
    void AddValidPositionFromShadows();
    // Keeps a shadow unless its obstacle has no floor.
    void RecordShadow(const QLGeoPoint3D& point, KRSightObstacle* obstacle);
    void DeleteShadows();

    // The preview: the path as dots, a balloon's ground track, the hearing
    // ellipse. A brightness of 0 draws in the preview colour.
    void DisplayTrajectory(uint32_t surface, const QLGeoBoundingBox2D& view, float zoom, uint16_t brightness);
    // The map points of the dots, every 7 units along the path.
    void ComputeTrajectoryDots(std::vector<QLGeoPoint2D>& dots) const;
    void ComputeBalloonTrajectoryDisplay(const QLGeoPoint3D& start);
    void ComputeWatchRadiusDisplay(const QLGeoPoint2D& centre);
    static uint16_t PreviewColour(uint16_t brightness);

    // Fields, in the save record's terms.
    int16_t mswSegmentCountdown = 0;  // ticks left on the current segment
    // 0 at rest; kInFlight, the dynamite's fuse or the knife's ticks.
    uint16_t muwFlightCounter = 0;
    // The remaining flight path, next point first; owned. Empty at rest.
    QLList<KRpointTrajectory*> mlistTrajectory;
    QLGeoPoint3D mThrowOrigin;
    // Where it was thrown from.
    QLGeoPoint2D mpointOrigin{0.0f, 0.0f};
    KRSector* mpOriginSector = nullptr;  // the grid's; not owned
    uint16_t muwOriginLayer = 0;
    int16_t mswThrowDirection = 0;  // 0-15
    uint8_t mbLostInWater = 0;      // it splashes instead of acting
    float mfFloatingHeight = 0.0f;  // a balloon's ceiling
    // How a balloon drifts per tick: the level's wind.
    QLGeoVector2D mvDrift{0.0f, 0.0f};
    QLGeoVector2D mvSway{0.0f, 0.0f};  // the sway added last tick
    KRElement* mpKnifeTarget = nullptr;  // not owned
    uint8_t mbOutline = 0;  // draw an outline in the next refresh
    uint16_t muwKnifeStrength = 0;
    QLList<Shadow*> mlistShadows;  // owned
    std::vector<QLGeoPoint2D> mvectorDots;  // the last preview's, kept to draw without allocating

private:
    // What settled this tick's increment.
    enum class Step { kKept, kTaken, kUsedUp };

    // Starts an animation's row at its first frame.
    void StartRow(uint32_t animation);
    // The non-bouncing and bouncing paths, and their landing places.
    void ComputeFlatPath(const KRFastFindGrid* grid, QLGeoPoint3D p, QLGeoVector3D v, float gravity);
    void ComputeBouncingPath(const KRFastFindGrid* grid, QLGeoPoint3D p, QLGeoVector3D v, const Flight& flight);
    void LandOnGround(const KRFastFindGrid* grid, const QLGeoPoint2D& point);
    void LandBouncing(const KRFastFindGrid* grid, const QLGeoPoint3D& p, KRSightObstacle* obstacle);
    void AppendPoint(const QLGeoPoint3D& point, uint16_t ticks);

    bool ReadRecord(QLFile& file);
    bool WriteRecord(QLFile& file);

    // The path follower: settles the increment (the dynamite drops points
    // of no ticks but the last), then moves by it.
    Step SettleIncrement(bool dropEmpty);
    void MoveByIncrement(bool allPositions);
    // One step of the current row; true while it goes on.
    bool PlayRow(uint32_t progression);
    // A noise of that type where the projectile is, for the NPCs.
    void MakeNoise(uint32_t type);
    bool HourglassCard();
    bool HourglassDynamite();
    bool HourglassKnife();
    bool HourglassFlask();
    bool HourglassBalloon();
    bool HourglassStone();
    void HitWithKnife();
    // A knife that did not kill: beside the victim, on a side of the door
    // it was passing, in a building's knife slot, or in a lift rider.
    void DropKnifeBeside(KRElement& victim, KRElementActor* actor);
    // The burst or splash at the end of a flask's, a lumina's or a
    // balloon's flight.
    void Burst(const QLGeoPoint3D& centre);
};
