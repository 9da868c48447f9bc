/*
 * Works out the whole path of a thrown object at the moment of the throw, and writes and reads its
 * flight state. ComputeInitialThrowVelocity turns a displacement and an arc height into a
 * velocity; ComputeTrajectory takes a velocity, clears the sprite's landing place and fills
 * mlistTrajectory, either up to the first impact or through a series of bounces. Both paths share
 * one step rule: move by twice the velocity in 4 ticks, then add gravity. The landing helpers put
 * the layer and sector on the sprite, so mpSprite must exist before ComputeTrajectory runs.
 * WriteRecord and ReadRecord must keep the same field order.
 */
#include "game/objects/KRElementProjectile.h"

#include <cmath>
#include <string>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLListUnique.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActor.h"
#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRSprite.h"

namespace {

const char* const kSource = "game/objects/KRElementProjectile";

// The sine of 35 degrees and its reciprocal, which must change together. The bounces stretch a
// surface normal by the reciprocal and shorten the y velocity by the sine.
constexpr float kSin35 = 0.57357645f;
constexpr float kInverseSin35 = 1.7434468f;
// The gravity factor 1 per step: each step lowers the vertical velocity by
// twice this times the factor.
constexpr float kGravityUnit = 8.01f;

// Takes the value by copy, so that casts and constants can be written as well as members. T fixes
// the type that is stored, so a cast at a call is part of the record's format.
template <typename T>
bool Put(QLFile& file, T value) {
    return QLSerializeField(file, value) >= 0;
}

QLGeoVector3D Vector(const QLGeoPoint3D& p) { return QLGeoVector3D(p.x, p.y, p.z); }
QLGeoPoint3D Point(const QLGeoVector3D& v) { return QLGeoPoint3D(v.x, v.y, v.z); }
// The product of two vectors is their dot product, so this needs no square root.
float SquaredLength(const QLGeoVector3D& v) { return v * v; }

// The ticks of an impact: the fraction of a whole step's 4 ticks that the
// impact lies along it, rounded.
uint16_t ImpactTicks(const QLGeoPoint3D& p, const QLGeoPoint3D& q, const QLGeoPoint3D& h) {
    // Must not be zero, so the callers compute ticks only for a step that moves. A hit 5 units
    // along a step of 20 gives 4 x 0.25 + 0.5 = 1.5, cut to 1 tick; a hit at 2 units gives 0.9,
    // cut to 0.
    const float whole = SquaredLength(Vector(q) - Vector(p));
    const float part = SquaredLength(Vector(h) - Vector(p));
    return static_cast<uint16_t>(static_cast<int>(4.0f * std::sqrt(part / whole) + 0.5f));
}

bool HasFloor(const KRSightObstacle* obstacle) { return (obstacle->mulType & KRsightObstacleProjection) != 0; }

// The bounding box is tested first to turn away most points before the exact test.
bool InSector(const KRSector* sector, const QLGeoPoint2D& point) {
    return sector->mBoundingBox.IsInside_p(point) && sector->IsInside_p(point);
}

// The sectors of a type in the block of a layer under a point; none off the
// map or on a layer the grid lacks.
void SectorsUnder(const KRFastFindGrid* grid, const QLGeoPoint2D& point, uint16_t layer, uint32_t type,
                  QLListUnique<KRSector*>& sectors) {
    // On an early return the list stays as the caller passed it. A block can hold sectors that do
    // not contain the point, so callers still test each one with InSector.
    int32_t x = 0, y = 0;
    if (grid == nullptr || layer > grid->muwNumberOfLayers || !grid->BlockOfPoint(point, x, y)) return;
    grid->GetSectors(sectors, grid->BlockNumber(layer, x, y), type);
}

}  // namespace

bool KREngine::SerializeElementPointer(QLFile& file, KRElementProjectile*& element) {
    return SerializeElementPointerForEngine(file, &element);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementProjectile*& element) {
    return ReadElementPointerForEngine(reader, &element);
}

// The serializer works in both directions, depending on the stream. The pointer here is a copy, so
// a value read into it would never reach the caller; a stream opened for reading is therefore
// refused.
bool KREngine::WriteProjectileReference(QLFile& file, KRElementProjectile* projectile) {
    if (!file.mbRead) return SerializeElementPointer(file, projectile);
    QLError(false, "game/objects/KRElementProjectile", __LINE__,
            "A projectile reference is written to a stream opened for reading.");
    return false;
}

bool KREngine::ReadProjectileReference(QLRecordReader& reader, KRElementProjectile*& projectile) {
    return ReadElementPointer(reader, projectile);
}

KRElementProjectile::KRElementProjectile() {
    mulType = KRelementTypeProjectile;
    mbInPlay = 1;
}

KRElementProjectile::~KRElementProjectile() {
    DeleteTrajectory();
    DeleteShadows();
}

KRProjectileInterface* KRProjectileInterfaceOf(KRElementProjectile* projectile) { return projectile; }
KRElement* KRElementOf(KRElementProjectile* projectile) { return projectile; }
// Gives null when the element is of another class, or is null itself.
KRElementProjectile* KRElementProjectileOf(KRElement* element) { return dynamic_cast<KRElementProjectile*>(element); }

void KRElementProjectile::RegisterEngineCreator() {
    KRManagerFactory::Register<KRElementProjectile>();
    KRProjectileInterface::mpMaker = []() -> KRProjectileInterface* { return new KRElementProjectile; };
}

const KRElementProjectile::Flight* KRElementProjectile::FlightOf(uint16_t type) {
    // Gravity per step is -2 x 8.01 x the thrower's gravity factor, so that
    // a computed throw lands at its aim.
    static constexpr Flight kCard{-1.602f, false, 0.0f, 0.0f, kInFlight};
    // The gravity factors behind these numbers are 0.1 for the card, 0.25 for dynamite, 0.5 for
    // the flask and lumina, 0.2 for peanuts and 0.6 for the stone; 2 x 8.01 x 0.25 = 4.005. A
    // throw computed with another factor would miss its aim. Dynamite alone starts with a fuse
    // count instead of kInFlight.
    static constexpr Flight kDynamite{-4.005f, true, 0.8f, 0.4f, kFuse};
    static constexpr Flight kFlask{-8.01f, false, 0.0f, 0.0f, kInFlight};
    static constexpr Flight kPeanuts{-3.204f, false, 0.0f, 0.0f, kInFlight};
    static constexpr Flight kStone{-9.612f, true, 0.5f, 0.2f, kInFlight};
    switch (type) {
        case kTypeCard: return &kCard;
        case kTypeDynamite: return &kDynamite;
        case kTypeFlask:
        case kTypeLumina: return &kFlask;
        case kTypePeanuts: return &kPeanuts;
        case kTypeStone: return &kStone;
        // Knives and balloons end here. ComputeTrajectory takes null to mean that there is no path
        // to build.
        default: return nullptr;
    }
}

bool KRElementProjectile::CreateFrom(bool active, KRElement& from) {
    // An element that is not an object gives null, and the call fails without creating anything.
    const auto* object = dynamic_cast<const KRElementObject*>(&from);
    return object != nullptr && Create(active, *object);
}

void KRElementProjectile::StartRow(uint32_t animation) { StartAnimation(animation); }

void KRElementProjectile::InitializeAnimation(bool balloon) {
    switch (muwObjectType) {
        case kTypeCard:
        case kTypeKnife:
        case kTypePeanuts:
        case kTypeLumina:
        case kTypeStone: StartRow(kFlightAnimation); break;
        case kTypeFlask:
            if (balloon) {
                // Changes the type itself, not just the picture. FlightOf knows no balloon, so a
                // ComputeTrajectory call after this builds no path, while one before it would
                // build the flask's.
                muwObjectType = kTypeBalloon;
                StartRow(kBalloonAnimation);
            } else {
                StartRow(kFlightAnimation);
            }
            break;
        default: StartRow(meAnimation); break;
    }
}

// --- the throw -----------------------------------------------------------------

QLGeoVector3D KRElementProjectile::ComputeInitialThrowVelocity(const QLGeoVector3D& displacement, float arcHeight,
                                                               float gravityFactor, KRElementActor* leader) const {
    const float s = kGravityUnit * gravityFactor;
    // Without gravity no arc is ever reached: the throw goes straight.
    int n = 0;
    // Finds the smallest n for which s x n x (n + 1) reaches the arc height. With a gravity factor
    // of 0.2, s is 1.602; an arc height of 50 gives the sums 3.204, 9.612, 19.224, 32.04, 48.06
    // and 67.284, so n is 6.
    if (s > 0.0f) {
        float sum = 0.0f;
        while (arcHeight > sum) {
            ++n;
            sum += 2.0f * s * static_cast<float>(n);
        }
    }
    // The count is even, so setting its lowest bit adds one. For n = 6 the flight takes 13 steps
    // of twice the velocity, hence the displacement over 26. The upward part is 1.602 x 12 =
    // 19.224 and falls by 3.204 a step to -19.224 on the 13th, so the rises and falls cancel and
    // only the displacement remains. With n = 0 a single step covers it all.
    const int steps = 2 * n;
    const float divisor = static_cast<float>(steps | 1);
    QLGeoVector3D v(0.5f * displacement.x / divisor, 0.5f * displacement.y / divisor, 0.5f * displacement.z / divisor);
    v.z += s > 0.0f ? s * static_cast<float>(steps) : 0.0f;
    if (leader != nullptr && leader->mpSprite != nullptr) {
        const QLGeoVector3D& lead = leader->mpSprite->mIncrement3D;
        // A step moves by twice the velocity and lasts 4 ticks, so twice the increment carries the
        // throw along by one leader increment per tick.
        v = v + QLGeoVector3D(2.0f * lead.x, 2.0f * lead.y, 2.0f * lead.z);
    }
    return v;
}

void KRElementProjectile::DeleteTrajectory() {
    // The list holds raw pointers, so the points are deleted before it is emptied. It can be
    // filled again afterwards.
    for (KRpointTrajectory* point : mlistTrajectory) delete point;
    mlistTrajectory.Destroy();
}

void KRElementProjectile::AppendPoint(const QLGeoPoint3D& point, uint16_t ticks) {
    auto* record = new KRpointTrajectory;
    record->mPoint = point;
    record->muwTicks = ticks;
    mlistTrajectory.InsertLast(record);
}

// New points are added behind those already in mlistTrajectory; nothing here empties it, so a
// fresh path needs DeleteTrajectory first.
void KRElementProjectile::ComputeTrajectory(const QLGeoPoint3D& start, const QLGeoVector3D& velocity) {
    mThrowOrigin = start;
    mswThrowDirection = static_cast<int16_t>(QLGeoVector2D(velocity.x, velocity.y).GetSector0to15(kSin35));
    mswSegmentCountdown = 0;
    mbLostInWater = 0;
    KRSprite& sprite = *mpSprite;
    sprite.mPosition3D = Vector(start);
    sprite.mulPositionValidity = KRPositionInterface::kValid3D;
    // No layer and no sector mean that no landing place is known. The path methods replace them
    // only when they find one, and LandBouncing relies on the sector starting as null.
    sprite.muwLevel = kNoLayer;
    sprite.mpSector = nullptr;
    const Flight* flight = FlightOf(muwObjectType);
    // The other types fly without a path.
    if (flight == nullptr) return;
    // Set only for types with a computed path; the others keep the counter they had.
    muwFlightCounter = flight->uwCounter;
    const KRFastFindGrid* grid = GetGrid();
    if (flight->bBounces)
        ComputeBouncingPath(grid, start, velocity, *flight);
    else
        ComputeFlatPath(grid, start, velocity, flight->fGravity);
}

void KRElementProjectile::ComputeFlatPath(const KRFastFindGrid* grid, QLGeoPoint3D p, QLGeoVector3D v,
                                          float gravity) {
    // Ends at the first impact, once the object is falling below height 0, or after 50 steps. Only
    // an impact can give the sprite a landing place.
    for (int step = 0; step < kMaxSteps; ++step) {
        if (v.z + gravity <= 0.0f && p.z < 0.0f) return;
        const QLGeoPoint3D q = Point(Vector(p) + v + v);
        QLGeoPoint3D h;
        KRSightObstacle* obstacle = nullptr;
        // A step of no length hits nothing.
        const bool moving = SquaredLength(Vector(q) - Vector(p)) > 0.0f;
        // Without a grid nothing can be struck and the flight is free. Past this branch the grid
        // is therefore present and the step has a length, as ImpactTicks needs.
        if (grid == nullptr || !moving || grid->IsReachableImpact(p, q, h, obstacle, KRsightObstacleProjectiles)) {
            AppendPoint(q, kStepTicks);
            p = q;
            // Gravity comes after the move, the order that ComputeInitialThrowVelocity counts on.
            // Adding it first would make throws fall short.
            v.z += gravity;
            continue;
        }
        const uint16_t ticks = ImpactTicks(p, q, h);
        // A hit right at the start of a step rounds to 0 ticks; it is given 1 so that the last
        // segment still takes time.
        AppendPoint(h, ticks == 0 ? 1 : ticks);
        // Water is tested before any landing, so a lost object keeps no layer and no sector.
        if (IsLostInWater(grid, h, obstacle)) {
            mbLostInWater = 1;
            return;
        }
        if (obstacle != nullptr) {
            // An obstacle without a floor stops the flight but leaves the sprite without a layer.
            if (HasFloor(obstacle)) {
                mpSprite->muwLevel = obstacle->muwProjectionLayer;
                SetSector(obstacle->muwMotionAreaNumber);
            }
        } else {
            LandOnGround(grid, QLGeoPoint2D(p.x, p.y - p.z));
            // Puts the last point exactly on the ground, whatever height the impact test gave.
            mlistTrajectory[mlistTrajectory.Count() - 1]->mPoint.z = 0.0f;
        }
        return;
    }
}

void KRElementProjectile::LandOnGround(const KRFastFindGrid* grid, const QLGeoPoint2D& point) {
    QLListUnique<KRSector*> sectors;
    SectorsUnder(grid, point, 0, KRsectorTypeMotionArea, sectors);
    // The search does not stop at a match, so where sectors overlap the last one wins. Without a
    // match the sprite keeps kNoLayer.
    for (KRSector* sector : sectors) {
        if (!InSector(sector, point)) continue;
        mpSprite->mpSector = sector;
        mpSprite->muwLevel = 0;
    }
}

void KRElementProjectile::ComputeBouncingPath(const KRFastFindGrid* grid, QLGeoPoint3D p, QLGeoVector3D v,
                                              const Flight& flight) {
    const float g = flight.fGravity;
    KRSightObstacle* obstacle = nullptr;
    KRimpactType kind = KRimpactNone;
    // Launched downwards from below the ground: it lands at once and the path stays empty.
    if (v.z + g <= 0.0f && p.z < 0.0f) {
        LandBouncing(grid, p, obstacle);
        return;
    }
    for (int step = 1;; ++step) {
        // Resting on a top: slow, or pressed into it.
        if (kind == KRimpactTop && obstacle != nullptr &&
            (v * obstacle->mTopPlane.GetNormal() < 0.0f || SquaredLength(v) < 25.0f))
            break;
        const QLGeoPoint3D q = Point(Vector(p) + v + v);
        QLGeoPoint3D h;
        QLGeoVector3D n(0.0f, 0.0f, 0.0f);
        KRimpactType hit = KRimpactNone;
        KRSightObstacle* struck = nullptr;
        const bool moving = SquaredLength(Vector(q) - Vector(p)) > 0.0f;
        if (grid == nullptr || !moving || grid->IsReachableImpactBounce(p, q, h, n, hit, struck)) {
            AppendPoint(q, kStepTicks);
            v.z += g;
            p = q;
            // A free step forgets the last surface, so the resting test above applies only
            // straight after striking a top.
            kind = KRimpactNone;
            obstacle = nullptr;
        } else {
            // Unlike the flat path, this one keeps an impact of 0 ticks. Gravity is not added on a
            // step that ends in an impact; the bounce alone sets the new velocity.
            AppendPoint(h, ImpactTicks(p, q, h));
            p = h;
            kind = hit;
            obstacle = struck;
            if (IsLostInWater(grid, h, obstacle)) {
                mbLostInWater = 1;
                return;
            }
            // The bounce factors of the obstacle multiply the damping of the type. Where nothing
            // was struck but the ground they are 1.
            const float bh = obstacle != nullptr ? obstacle->mfBounce1 : 1.0f;
            const float bv = obstacle != nullptr ? obstacle->mfBounce2 : 1.0f;
            const float hd = flight.fHorizontalDamping, vd = flight.fVerticalDamping;
            if (kind == KRimpactGround) {
                v.x *= hd;
                v.y *= hd;
                // The vertical speed turns round and shrinks. A stone that strikes at -40 leaves
                // at 8, less than its gravity of 9.612, and stops; at -60 it leaves at 12 and hops
                // once more.
                v.z = -(v.z * vd);
            } else if (kind == KRimpactSide) {
                // Mirrors the horizontal velocity about the stretched, normalized normal: v - 2 (v
                // . m) m. With a normal of (1, 0), a stone at (-10, 4) and an obstacle factor of
                // 1, w is 20, x becomes 10 x 0.5 = 5 and y becomes 4 x 0.5 x 0.5736 = 1.147. The
                // vertical speed is untouched. A zero normal skips the division and leaves only
                // the damping.
                QLGeoVector2D m(n.x * kInverseSin35, n.y);
                const float length = std::sqrt(m.x * m.x + m.y * m.y);
                if (length > 0.0f) m = QLGeoVector2D(m.x / length, m.y / length);
                const float w = -2.0f * (v.x * m.x + v.y * m.y);
                v.x = (v.x + w * m.x) * bh * hd;
                v.y = (v.y + w * m.y) * bh * hd * kSin35;
            } else if (kind == KRimpactTop || kind == KRimpactUnderside) {
                // The same mirroring in three dimensions, with the obstacle's second factor for
                // the vertical part. A stone at (10, 0, -20) on a level top with factors of 1
                // leaves at (5, 0, 4); its squared length of 41 is not under 25, so it bounces on.
                QLGeoVector3D m(n.x * kInverseSin35, n.y, n.z * kInverseSin35);
                const float length = std::sqrt(SquaredLength(m));
                if (length > 0.0f) m = QLGeoVector3D(m.x / length, m.y / length, m.z / length);
                const float w = -2.0f * (v * m);
                v.x = (v.x + w * m.x) * bh * hd;
                v.y = (v.y + w * m.y) * bh * hd * kSin35;
                v.z = (v.z + w * m.z) * bv * vd;
            }
        }
        // Out of steps while still moving: the path ends in the air and no landing place is looked
        // for.
        if (step >= kMaxSteps) return;
        // Goes on while the next velocity still rises, or while the object is at or above height 0
        // and has not just struck the ground. After a ground hit only a strong enough bounce
        // continues.
        if (!(v.z + g > 0.0f || (kind != KRimpactGround && p.z >= 0.0f))) break;
    }
    LandBouncing(grid, p, obstacle);
}

void KRElementProjectile::LandBouncing(const KRFastFindGrid* grid, const QLGeoPoint3D& p, KRSightObstacle* obstacle) {
    if (obstacle != nullptr && !HasFloor(obstacle)) return;
    const uint16_t layer = obstacle != nullptr ? obstacle->muwProjectionLayer : 0;
    // Height is drawn upwards on the map, so the map point under a position is y less z.
    const QLGeoPoint2D m(p.x, p.y - p.z);
    QLListUnique<KRSector*> sectors;
    SectorsUnder(grid, m, layer, KRsectorTypeRepulsive, sectors);
    KRSprite& sprite = *mpSprite;
    for (KRSector* sector : sectors) {
        if (!InSector(sector, m)) continue;
        // A place that cannot be walked on ends the search without one.
        if ((sector->mulType & KRsectorTypeWalkable) == 0) {
            // This also drops a walkable sector found earlier in the loop, so one matching place
            // that cannot be walked on rules out the landing. Otherwise the last match stays.
            sprite.mpSector = nullptr;
            break;
        }
        sprite.mpSector = sector;
    }
    // Layer and sector are set together; without a sector the layer stays kNoLayer.
    if (sprite.mpSector != nullptr) sprite.muwLevel = layer;
}

// --- the save record -------------------------------------------------------------

bool KRElementProjectile::Serialize(QLFile& file) {
    // The flight record comes before the object's own data in both directions, and the first
    // failure stops the rest.
    if (!(file.mbRead ? ReadRecord(file) : WriteRecord(file))) return false;
    return KRElementObject::Serialize(file);
}

bool KRElementProjectile::WriteRecord(QLFile& file) {
    const int32_t version = file.mlVersion;
    KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    // Versions below 256 hold the ceiling and the shadows, as do those above 292. Version 290
    // holds the shadows but no ceiling, and version 280 neither. ReadRecord must make the same
    // tests.
    const bool old = version >= kFirstOldVersion;
    if (!(old && version <= kLastVersionWithoutCeiling) && !Put(file, mfFloatingHeight))
        return file.ReportFailure(kSource, __LINE__);
    if (!(old && version <= kLastVersionWithoutShadows)) {
        if (!Put(file, static_cast<uint16_t>(mlistShadows.Count()))) return file.ReportFailure(kSource, __LINE__);
        for (Shadow* shadow : mlistShadows) {
            // A pointer means nothing in a file, so the obstacle is stored as its index among the
            // projection areas. 0xFFFF stands for none, and also for an index too large for 16
            // bits.
            uint16_t area = 0xFFFF;
            if (grid != nullptr && shadow->mpObstacle != nullptr) {
                const int index = grid->mArrayProjectionAreas.Find(shadow->mpObstacle);
                if (index >= 0 && index < 0xFFFF) area = static_cast<uint16_t>(index);
            }
            if (!(Put(file, shadow->mPoint.x) && Put(file, shadow->mPoint.y) && Put(file, shadow->mPoint.z) &&
                  Put(file, area)))
                return file.ReportFailure(kSource, __LINE__);
        }
    }
    const uint16_t sector =
        mpOriginSector != nullptr ? static_cast<uint16_t>(mpOriginSector->mswNumber) : KRElement::kNoSector;
    // The two zeros keep places in the record that ReadRecord reads and discards. Dropping either
    // would shift each field after it.
    if (!(Put(file, mbLostInWater) && Put(file, mswSegmentCountdown) && Put(file, muwFlightCounter) &&
          Put(file, mpointOrigin.x) && Put(file, mpointOrigin.y) && Put(file, uint32_t{0}) &&
          Put(file, muwOriginLayer) && Put(file, uint16_t{0}) && Put(file, sector) && Put(file, mvDrift.x) &&
          Put(file, mvDrift.y) && Put(file, mvSway.x) && Put(file, mvSway.y) && Put(file, mbOutline) &&
          Put(file, mswThrowDirection) && Put(file, mThrowOrigin.x) && Put(file, mThrowOrigin.y) &&
          Put(file, mThrowOrigin.z)))
        return file.ReportFailure(kSource, __LINE__);
    if (!KREngine::SerializeElementPointer(file, mpKnifeTarget)) {
        QLError(false, kSource, __LINE__, "Serialization failed");
        return false;
    }
    if (!Put(file, static_cast<uint32_t>(mlistTrajectory.Count()))) return file.ReportFailure(kSource, __LINE__);
    for (const KRpointTrajectory* point : mlistTrajectory)
        if (!(Put(file, point->muwTicks) && Put(file, point->mPoint.x) && Put(file, point->mPoint.y) &&
              Put(file, point->mPoint.z)))
            return file.ReportFailure(kSource, __LINE__);
    // Closes the record so that the reader can tell whether both sides agree on its length.
    if (!Put(file, kRecordMarker)) return file.ReportFailure(kSource, __LINE__);
    return true;
}

bool KRElementProjectile::ReadRecord(QLFile& file) {
    const int32_t version = file.mlVersion;
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    const bool old = version >= kFirstOldVersion;
    QLRecordReader r(file, "projectile " + std::to_string(mulCreationID));
    if (!(old && version <= kLastVersionWithoutCeiling) && !r.Read(mfFloatingHeight)) return false;
    if (!(old && version <= kLastVersionWithoutShadows)) {
        uint16_t count = 0;
        if (!r.Read(count)) return false;
        // The old shadows go before the new count is checked, so a failed load leaves none of them
        // behind.
        DeleteShadows();
        // One stored shadow takes 14 bytes: three coordinates of 4 and an area number of 2.
        if (!r.CheckCount(count, 14, "shadows")) return false;
        for (uint16_t i = 0; i < count; ++i) {
            auto* shadow = new Shadow;
            // Listed before it is filled, so that a failed read leaves it owned by the list and
            // not leaked. The trajectory points below follow the same rule.
            mlistShadows.InsertLast(shadow);
            uint16_t area = 0;
            if (!(r.Read(shadow->mPoint.x) && r.Read(shadow->mPoint.y) && r.Read(shadow->mPoint.z) && r.Read(area)))
                return false;
            // A number that names no projection area reads as none.
            if (grid != nullptr && area < grid->mArrayProjectionAreas.Count())
                shadow->mpObstacle = grid->mArrayProjectionAreas[area];
        }
    }
    uint32_t ignored = 0;
    uint16_t padding = 0, sector = 0;
    if (!(r.Read(mbLostInWater) && r.Read(mswSegmentCountdown) && r.Read(muwFlightCounter) &&
          r.Read(mpointOrigin.x) && r.Read(mpointOrigin.y) && r.Read(ignored) && r.Read(muwOriginLayer) &&
          r.Read(padding) && r.Read(sector)))
        return false;
    // The sector belongs to the grid, so the grid must be loaded before the record is read;
    // without one the origin sector is null.
    mpOriginSector = grid != nullptr && sector != KRElement::kNoSector ? grid->GetSector(sector) : nullptr;
    if (!(r.Read(mvDrift.x) && r.Read(mvDrift.y) && r.Read(mvSway.x) && r.Read(mvSway.y) && r.Read(mbOutline) &&
          r.Read(mswThrowDirection) && r.Read(mThrowOrigin.x) && r.Read(mThrowOrigin.y) && r.Read(mThrowOrigin.z)))
        return false;
    KRElement* target = nullptr;
    if (!KREngine::ReadElementPointer(r, target)) return false;
    mpKnifeTarget = target;
    uint32_t count = 0;
    if (!r.Read(count)) return false;
    DeleteTrajectory();
    // A point is also 14 bytes, 2 for the ticks and 12 for the position, but this count is 32 bits
    // wide where that of the shadows is 16.
    if (!r.CheckCount(count, 14, "trajectory points")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto* point = new KRpointTrajectory;
        mlistTrajectory.InsertLast(point);
        if (!(r.Read(point->muwTicks) && r.Read(point->mPoint.x) && r.Read(point->mPoint.y) &&
              r.Read(point->mPoint.z)))
            return false;
    }
    uint16_t marker = 0;
    if (!r.Read(marker)) return false;
    // A shifted file must not load as a success.
    if (marker != kRecordMarker) return r.Fail("Read error: File has shifted.");
    return true;
}
