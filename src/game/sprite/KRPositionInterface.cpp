/*
 * Holds where an element stands and how it moves, in three linked forms: map point, sprite corner
 * and 3D point. Setters store one form and reduce mulPositionValidity to it; the Compute methods
 * derive the others on demand, and the movement increment works the same way with
 * mulIncrementValidity. UpdatePositionAntiCollision takes one step: it gathers repulsive items,
 * lets them bend the step, and then moves plainly or goes through Detour, which keeps its state in
 * mbAvoiding, the blocked box and the shrinking radius. Serialize saves all of this, with pointers
 * turned into references that are resolved against the loaded level.
 */
#include "game/sprite/KRPositionInterface.h"

#include <algorithm>
#include <cmath>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLListUnique.h"
#include "engine/QLRecordReader.h"
#include "game/KRcommand.h"
#include "game/spatial/KRActorInterface.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRElementInterface.h"
#include "game/spatial/KREngineInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRMobileInterface.h"
#include "game/spatial/KRPoint.h"
#include "game/spatial/KRRepulsiveLine.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "game/spatial/KRSectorMaterial.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSequenceManagerInterface.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/spatial/KRposition.h"

namespace {

const char* const kSource = "game/sprite/KRPositionInterface";

// Postures that move with the main box, that keep the main path-finder
// index, and that choose between the boxes by the emergency rule.
constexpr uint32_t kMainBoxPostures = 0x3EFB;
// Bit n stands for posture n. Compared with kMainBoxPostures, bit 6 is missing: posture 6 moves
// with the main box but gets path-finder index 0.
constexpr uint32_t kMainIndexPostures = 0x3EBB;
// Bits 2 and 14. Neither is in the two sets above, so GetMoveBox and GetPathFinderIndex must test
// this set first.
constexpr uint32_t kEmergencyPostures = 0x4004;
constexpr uint32_t kLastPosture = 14;
constexpr uint16_t kNoReference = 0xFFFF;

// The one box of postures beyond the table: zero size, but somewhere.
const QLGeoBoundingBox2D kZeroBox(0.0f, 0.0f, 0.0f, 0.0f);

// The range test comes before the shift, because shifting a 32-bit value by 32 or more is
// undefined.
bool PostureIn(uint32_t set, uint32_t posture) { return posture <= kLastPosture && ((set >> posture) & 1) != 0; }

// Takes the value by copy, so constants and function results can be written as well as fields. The
// first failure reports itself and, through the && chains of the callers, stops the rest of the
// record.
template <class T>
bool Put(QLFile& file, T value) {
    return QLSerializeField(file, value) >= 0 || file.ReportFailure(kSource, __LINE__);
}

bool Put(QLFile& file, const QLGeoPoint2D& p) { return Put(file, p.x) && Put(file, p.y); }
bool Put(QLFile& file, const QLGeoVector2D& v) { return Put(file, v.x) && Put(file, v.y); }
bool Put(QLFile& file, const QLGeoVector3D& v) { return Put(file, v.x) && Put(file, v.y) && Put(file, v.z); }
bool Put(QLFile& file, const QLGeoBoundingBox2D& box) {
    return Put(file, box.GetMin()) && Put(file, box.GetMax());
}

bool Get(QLRecordReader& r, QLGeoPoint2D& p) { return r.Read(p.x) && r.Read(p.y); }
bool Get(QLRecordReader& r, QLGeoVector2D& v) { return r.Read(v.x) && r.Read(v.y); }
bool Get(QLRecordReader& r, QLGeoVector3D& v) { return r.Read(v.x) && r.Read(v.y) && r.Read(v.z); }
// The emptiness of a box is not saved: a placed box is always somewhere,
// the detour's box keeps the emptiness it had.
bool Get(QLRecordReader& r, QLGeoBoundingBox2D& box, bool placed) {
    QLGeoPoint2D min, max;
    if (!Get(r, min) || !Get(r, max)) return false;
    // Read before the box is overwritten, as the new box would no longer tell whether the old one
    // was empty.
    const bool somewhere = placed || box.IsSomewhere();
    box = QLGeoBoundingBox2D(min, max);
    if (!somewhere) box.Reset();
    return true;
}

// References to grid-owned things: 16-bit numbers, 0xFFFF for none.
uint16_t SectorNumber(const KRSector* sector) {
    // The sector's own number is saved, while Resolve uses it as an index into mArraySectors, so
    // the two must agree for a saved sector to be found again.
    return sector != nullptr ? static_cast<uint16_t>(sector->mswNumber) : kNoReference;
}

template <class T>
uint16_t IndexIn(const QLArray<T*>& array, const T* item) {
    if (item == nullptr) return kNoReference;
    // Stops before index 0xFFFF, which would read back as no reference. An item that is not in the
    // array is saved as none.
    for (int i = 0; i < array.Count() && i < kNoReference; ++i)
        if (array[i] == item) return static_cast<uint16_t>(i);
    return kNoReference;
}

// Turns a saved number back into a pointer. Without an array the one accepted value is 0xFFFF; a
// number beyond the array or at an empty slot fails the read and leaves `item` as it was.
template <class T>
bool Resolve(QLRecordReader& r, const QLArray<T*>* array, T*& item, const char* what) {
    uint16_t value = 0;
    if (!r.Read(value)) return false;
    if (value == kNoReference) {
        item = nullptr;
        return true;
    }
    if (array == nullptr || value >= array->Count() || (*array)[value] == nullptr)
        return r.Fail("%s reference %u names no %s of the level", what, value, what);
    item = (*array)[value];
    return true;
}

}  // namespace

// The blocked box has to start out empty, so that the first detour point counts as new ground.
KRPositionInterface::KRPositionInterface() { mBlockedBox.Reset(); }

uint16_t KRPositionInterface::DirectionOf(const QLGeoVector2D& vector) {
    return static_cast<uint16_t>(vector.GetSector0to15(1.0f) & 15);
}

// Same 16 sectors as DirectionOf, but measured with kFlatFactor instead of 1, so one vector can
// give different numbers in the two methods.
uint16_t KRPositionInterface::FacingOf(const QLGeoVector2D& vector) {
    return static_cast<uint16_t>(vector.GetSector0to15(kFlatFactor) & 15);
}

// --- position forms ---------------------------------------------------------

void KRPositionInterface::PlaceMoveBox() { mMoveBoxMap = *GetMoveBox(mulPosture) + QLGeoVector2D(mPositionMap); }

void KRPositionInterface::ComputeSpriteFromMap() {
    mPositionSprite = QLGeoPoint2D(std::floor(mPositionMap.x - mHotSpot.x), std::floor(mPositionMap.y - mHotSpot.y));
}

void KRPositionInterface::Compute3DFromMap() {
    float z = 0.0f;
    // The plane gives z from the 3D y, which is itself map y + z, so the equation is solved for z;
    // za and zb describe the slope and zb must not be 1. With za = 0, zb = 0.5, zc = 10 and map y
    // = 20, z is 20 / 0.5 = 40 and the 3D y is 60; 0.5 * 60 + 10 gives 40 again. Without a plane
    // the ground is at height 0.
    if (mpPlane != nullptr) z = (mpPlane->za * mPositionMap.x + mpPlane->zb * mPositionMap.y + mpPlane->zc) / (1.0f - mpPlane->zb);
    mPosition3D = QLGeoVector3D(mPositionMap.x, mPositionMap.y + z, z);
}

// Brings all forms up to date from the best valid one. The 3D point wins over the map point, and
// the map point over the sprite corner, which has lost its fractions.
void KRPositionInterface::ComputePositionAll() {
    if (mulPositionValidity == kValidAll) return;
    if (mulPositionValidity & kValid3D) {
        mPositionMap = QLGeoPoint2D(mPosition3D.x, mPosition3D.y - mPosition3D.z);
        PlaceMoveBox();
        ComputeSpriteFromMap();
    } else if (mulPositionValidity & kValidMap) {
        ComputeSpriteFromMap();
        Compute3DFromMap();
    } else if (mulPositionValidity & kValidSprite) {
        mPositionMap = mPositionSprite + mHotSpot;
        PlaceMoveBox();
        Compute3DFromMap();
    }
    mulPositionValidity = kValidAll;
}

// Unlike ComputePositionAll, this prefers the sprite corner to the 3D point when both are valid.
// It adds the map bit and leaves the other bits alone.
void KRPositionInterface::ComputePositionMap() {
    if (mulPositionValidity & kValidMap) return;
    if (mulPositionValidity & kValidSprite)
        mPositionMap = mPositionSprite + mHotSpot;
    else
        mPositionMap = QLGeoPoint2D(mPosition3D.x, mPosition3D.y - mPosition3D.z);
    PlaceMoveBox();
    mulPositionValidity |= kValidMap;
}

void KRPositionInterface::ComputePositionSprite() {
    if (mulPositionValidity & kValidSprite) return;
    if (mulPositionValidity & kValidMap) {
        ComputeSpriteFromMap();
        mulPositionValidity |= kValidSprite;
        return;
    }
    // What remains is the 3D point. The map point is computed on the way to the sprite corner, so
    // all three forms are valid afterwards.
    mPositionMap = QLGeoPoint2D(mPosition3D.x, mPosition3D.y - mPosition3D.z);
    PlaceMoveBox();
    ComputeSpriteFromMap();
    mulPositionValidity = kValidAll;
}

void KRPositionInterface::ComputePosition3D() {
    if (mulPositionValidity & kValid3D) return;
    if (mulPositionValidity & kValidMap) {
        Compute3DFromMap();
        mulPositionValidity |= kValid3D;
        return;
    }
    // Here the sprite corner is the source, and the map point is again a by-product, which makes
    // the whole position valid.
    mPositionMap = mPositionSprite + mHotSpot;
    PlaceMoveBox();
    Compute3DFromMap();
    mulPositionValidity = kValidAll;
}

// Counts map moves longer than kShortMove on either axis, over all objects of this class, since it
// is static.
uint32_t KRPositionInterface::mulLongMoves = 0;

namespace {
bool IsLongMove(const QLGeoPoint2D& from, const QLGeoPoint2D& to) {
    // A point not finite compares false: counted as long.
    return !(std::fabs(to.x - from.x) <= KRPositionInterface::kShortMove &&
             std::fabs(to.y - from.y) <= KRPositionInterface::kShortMove);
}
}  // namespace

// Marks the sprite and 3D forms as stale; they are recomputed when next asked for. The move box
// follows at once, so it agrees with the map point without a Compute call.
void KRPositionInterface::SetPositionMap(const QLGeoPoint2D& point) {
    if (IsLongMove(mPositionMap, point)) ++mulLongMoves;
    mPositionMap = point;
    PlaceMoveBox();
    mulPositionValidity = kValidMap;
}

// The increment keeps its validity. A caller that wants a new direction toward the goal after the
// move has to clear mulIncrementValidity itself, as Detour does.
void KRPositionInterface::MoveMap(const QLGeoVector2D& vector) {
    if (IsLongMove(mPositionMap, mPositionMap + vector)) ++mulLongMoves;
    mPositionMap += vector;
    PlaceMoveBox();
    mulPositionValidity = kValidMap;
}

// Copies the map point as it stands. Being const it cannot derive it, so a caller whose position
// was last set in another form needs ComputePositionMap first.
void KRPositionInterface::GetPosition(KRposition& position) const {
    position.mfX = mPositionMap.x;
    position.mfY = mPositionMap.y;
    position.mpSector = mpSector;
    position.muwLevel = muwLevel;
}

void KRPositionInterface::SetPosition(const KRposition& position) {
    const QLGeoPoint2D point(position.mfX, position.mfY);
    if (IsLongMove(mPositionMap, point)) ++mulLongMoves;
    mPositionMap = point;
    mpSector = position.mpSector;
    muwLevel = position.muwLevel;
    mulPositionValidity = kValidMap;
}

void KRPositionInterface::SetPosture(KRposture posture) {
    mulPreviousPosture = mulPosture;
    mulPosture = posture;
    // Cleared before PlaceMoveBox, which picks the box through GetMoveBox and would otherwise
    // still see the emergency flag of the old posture.
    mbEmergencyBox = 0;
    PlaceMoveBox();
}

// The result points into this object or to the shared zero box, so it must not outlive this
// object. For the emergency postures the answer can change with the sector or the flag while the
// posture stays the same.
const QLGeoBoundingBox2D* KRPositionInterface::GetMoveBox(uint32_t posture) const {
    if (posture > kLastPosture) return &kZeroBox;
    if (PostureIn(kEmergencyPostures, posture)) {
        // The cast gives null for a null sector and for one that is no motion area; then the
        // element's own flag decides.
        const auto* area = dynamic_cast<const KRSectorMotionArea*>(mpSector);
        const bool emergency = mbEmergencyBox != 0 || (area != nullptr && area->mbEmergencyBox != 0);
        return emergency ? &mMoveBox : &mAlternateMoveBox;
    }
    return PostureIn(kMainBoxPostures, posture) ? &mMoveBox : &mAlternateMoveBox;
}

// For the emergency postures the index is derived from the box GetMoveBox returns, so box and
// index cannot disagree.
uint16_t KRPositionInterface::GetPathFinderIndex(uint32_t posture) const {
    if (posture > kLastPosture) return 0;
    if (PostureIn(kEmergencyPostures, posture))
        return GetMoveBox(posture) == &mMoveBox ? muwPathFinderIndex : muwAlternatePathFinderIndex;
    return PostureIn(kMainIndexPostures, posture) ? muwPathFinderIndex : 0;
}

// --- ground -------------------------------------------------------------------

void KRPositionInterface::SetObstacle(KRSightObstacle* obstacle) {
    mpSightObstacle = obstacle;
    // The plane is borrowed from inside the obstacle, so the obstacle must live as long as it is
    // set here.
    mpPlane = obstacle != nullptr ? &obstacle->mTopPlane : nullptr;
    // Heights depend on the plane, so the 3D forms of position and increment go stale with it; the
    // map and sprite forms do not depend on it.
    mulPositionValidity &= ~kValid3D;
    mulIncrementValidity &= ~kIncrement3D;
}

// An obstacle brings its own material. On plain ground the material comes from the sectors of the
// grid block under the map point, so the map point and level must be current. It is 0 when no
// material sector contains the point.
void KRPositionInterface::SetObstacleAndMaterial(KRSightObstacle* obstacle) {
    SetObstacle(obstacle);
    if (obstacle != nullptr) {
        mulMaterial = obstacle->mulMaterial;
        return;
    }
    mulMaterial = 0;
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    int32_t x = 0, y = 0;
    // Off the map there is no block to look in, so no material.
    if (grid == nullptr || muwLevel > grid->muwNumberOfLayers || !grid->BlockOfPoint(mPositionMap, x, y)) return;
    QLListUnique<KRSector*> sectors;
    grid->GetSectors(sectors, grid->BlockNumber(muwLevel, x, y), KRsectorTypeMaterial);
    for (KRSector* sector : sectors) {
        // The bounding box is a cheap test ahead of the exact one. The search ends at the first
        // sector that contains the point, so the order of the list decides where sectors overlap.
        if (!sector->mBoundingBox.IsInside_p(mPositionMap) || !sector->IsInside_p(mPositionMap)) continue;
        if (const auto* material = dynamic_cast<const KRSectorMaterial*>(sector)) mulMaterial = material->mulMaterial;
        break;
    }
}

// --- motion -------------------------------------------------------------------

void KRPositionInterface::Increment3DFromMap() {
    float z = 0.0f;
    // The formula of Compute3DFromMap without zc: this is a displacement, and the constant part
    // cancels between two points of one plane.
    if (mpPlane != nullptr) z = (mpPlane->za * mIncrementMap.x + mpPlane->zb * mIncrementMap.y) / (1.0f - mpPlane->zb);
    mIncrement3D = QLGeoVector3D(mIncrementMap.x, mIncrementMap.y + z, z);
}

// Completes the increment from its 3D form, else from its map form, else from the way to the goal.
// In that last case the map point has to be current.
void KRPositionInterface::ComputeIncrementAll(bool setDirection) {
    if (mulIncrementValidity == kValidAll) return;
    if (mulIncrementValidity & kIncrement3D) {
        mIncrementMap = QLGeoVector2D(mIncrement3D.x, mIncrement3D.y - mIncrement3D.z);
    } else {
        bool zero = false;
        if (!(mulIncrementValidity & kIncrementMap)) {
            mIncrementMap = mGoalMap - mPositionMap;
            // Already at the goal there is no direction to normalize. The 3D increment keeps its
            // last value, and the desired direction below is then taken from it.
            zero = mIncrementMap.x == 0.0f && mIncrementMap.y == 0.0f;
            if (!zero) mIncrementMap.Normalize();
        }
        if (!zero) Increment3DFromMap();
    }
    if (setDirection) {
        muwDesiredDirection = DirectionOf(QLGeoVector2D(mIncrement3D.x, mIncrement3D.y));
        // Half of the 16 directions away: a body walking backwards along direction 3 looks in
        // direction 11.
        if (mbBackwards) muwDesiredDirection ^= 8;
    }
    mulIncrementValidity = kValidAll;
}

// Expects a valid map increment, since it does not fall back on the goal. It sets the desired
// direction in each case where it computes something.
void KRPositionInterface::ComputeIncrement() {
    if (mulIncrementValidity & kIncrement3D) return;
    Increment3DFromMap();
    muwDesiredDirection = DirectionOf(QLGeoVector2D(mIncrement3D.x, mIncrement3D.y));
    if (mbBackwards) muwDesiredDirection ^= 8;
    mulIncrementValidity = kValidAll;
}

// Fills in the map form alone and leaves the desired direction unchanged. The 3D increment is
// preferred to the goal as a source.
void KRPositionInterface::ComputeIncrementMap() {
    if (mulIncrementValidity & kIncrementMap) return;
    if (mulIncrementValidity & kIncrement3D) {
        mIncrementMap = QLGeoVector2D(mIncrement3D.x, mIncrement3D.y - mIncrement3D.z);
    } else {
        mIncrementMap = mGoalMap - mPositionMap;
        mIncrementMap.Normalize();
    }
    mulIncrementValidity |= kIncrementMap;
}

// Turns one sector the shorter way round. Differences 1 to 7 go up and 8 to 15 go down, so an
// exactly opposite direction turns downward. True means a turn was still needed when the call
// began, even if this call has completed it.
bool KRPositionInterface::Turn() {
    const int d = TurnDifference();
    if (d == 0) return false;
    if (mbAvoiding) return TurnAntiVibration();
    TurnBy(d < 8 ? 1 : -1);
    return true;
}

// Turns after the same side has been wanted three times running. From counter 0, two calls count
// to 2 and the third turns, as do those after it. If the wanted side then flips, the counter goes
// 0, -1, -2 and the fourth call turns, so a direction that swings to and fro during a detour does
// not shake the body.
bool KRPositionInterface::TurnAntiVibration() {
    const int d = TurnDifference();
    if (d == 0) return false;
    if (d < 8) {
        if (mbVibrationCounter >= 2)
            TurnBy(1);
        else
            mbVibrationCounter = mbVibrationCounter < 0 ? 0 : static_cast<int8_t>(mbVibrationCounter + 1);
    } else {
        if (mbVibrationCounter <= -2)
            TurnBy(-1);
        else
            mbVibrationCounter = mbVibrationCounter > 0 ? 0 : static_cast<int8_t>(mbVibrationCounter - 1);
    }
    return true;
}

bool KRPositionInterface::TurnFast() {
    const int d = TurnDifference();
    if (d == 0) return false;
    // One sector away on either side: a step of two would overshoot and swing back on the next
    // call.
    if (d == 1 || d == 15)
        muwDirection = muwDesiredDirection & 15;
    else
        TurnBy(d < 8 ? 2 : -2);
    return true;
}

// After a turn the next `ticks` calls just count down, so with 3 the body turns on each fourth
// call. The delay runs out even if the direction has been reached meanwhile, and those calls still
// return true.
bool KRPositionInterface::TurnSlow(uint8_t ticks) {
    if (mubTurnDelay > 0) {
        --mubTurnDelay;
        return true;
    }
    const int d = TurnDifference();
    if (d == 0) return false;
    mubTurnDelay = ticks;
    TurnBy(d < 8 ? 1 : -1);
    return true;
}

bool KRPositionInterface::IsGoalReached() const {
    const QLGeoVector2D v = mGoalMap - mPositionMap;
    // The product is the distance left along the unit increment. With tolerance 2, a goal 1.5
    // ahead is reached, and so is one passed by 3, where the product is -3; a large step therefore
    // cannot miss the goal.
    const bool plain = mfGoalTolerance >= mIncrementMap * v;
    if (!mbAvoiding) return plain;
    if (mbHasNextGoal) {
        // The detour ends as soon as the next leg is free.
        const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
        return grid != nullptr && grid->IsReachableThick(mPositionMap, mNextGoalMap, muwLevel, HalfExtents());
    }
    // A detour that makes progress uses the plain test. Once it is blocked, being near is enough,
    // because the exact point may be occupied.
    if (muwBlockedCounter == 0) return plain;
    const float far = v.MaxNorm();
    if (mpFollowedElement != nullptr) {
        const KRElementInterface* followed = KRElementInterfaceOf(mpFollowedElement);
        // Followed elements stand in their own way: the bodies' two radii plus 10 count as
        // arrived. With radii of 8 each that is any distance below 26.
        if (followed != nullptr && followed->GetTypeBits() != 259 &&
            mfRadius + followed->GetRadius() + 10.0f > far)
            return true;
    }
    return far < 10.0f;
}

// Spreads the speed over `ticks`, which must not be 0, and needs an up-to-date 3D increment.
void KRPositionInterface::UpdateForecastedMovement(float speed, uint16_t ticks) {
    const float f = speed * (1.0f / static_cast<float>(ticks));
    mForecastedMovement = QLGeoVector3D(mIncrement3D.x * f, mIncrement3D.y * f, mIncrement3D.z * f);
}

void KRPositionInterface::InitializeAverageSpeedMap(const QLGeoPoint2D& point) { mAverageSpeedMap = mPositionMap - point; }

void KRPositionInterface::UpdateAverageSpeedMap(float length) {
    mAverageSpeedMap.x += length * mIncrementMap.x;
    mAverageSpeedMap.y += length * mIncrementMap.y;
}

// Hands out a tenth of the stored distance and keeps the rest, which smooths sudden changes. With
// 5 added before each call the store settles at 50, so 5 comes out and 45 stays. As it changes the
// store, it should be called once per update.
QLGeoVector2D KRPositionInterface::GetAverageSpeedMap() {
    const QLGeoVector2D r = mAverageSpeedMap * 0.1f;
    mAverageSpeedMap.x -= r.x;
    mAverageSpeedMap.y -= r.y;
    return r;
}

// --- anti-collision movement ---------------------------------------------------

namespace {

// Elements' type bits.
bool IsObjectType(uint32_t type) { return (type & 3) == 1; }
// The tests nest: a human has the low three bits set and so passes as an actor too. Code that
// treats humans specially must therefore ask for them inside the actor case.
bool IsActorType(uint32_t type) { return (type & 3) == 3; }
bool IsHumanType(uint32_t type) { return (type & 7) == 7; }

constexpr float kSearchMargin = 30.0f;  // around the candidate, beyond the radius
constexpr float kAheadDistance = 5.0f;  // how far ahead along the way an actor must stand
constexpr int32_t kInterruptibleState = 8;

QLGeoBoundingBox2D SearchBox(const QLGeoPoint2D& candidate, float radius) {
    // A radius of 12 gives a square reaching 42 to each side of the candidate. A shrinking radius
    // shrinks the search as well.
    const float r = radius + kSearchMargin;
    return QLGeoBoundingBox2D(candidate.x - r, candidate.y - r, candidate.x + r, candidate.y + r);
}

// A dot product as the 16-bit value of a command: truncated, then wrapped.
uint16_t CommandValue(float value) {
    // Converting a float outside the int32_t range is undefined. The negated form also catches a
    // value that is not a number, which compares false, and gives 0.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    // -3.7 becomes -3 and then 65533.
    return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(value)));
}

}  // namespace

// Takes the box's maximum as half its size, which holds for boxes centred on the origin.
QLGeoVector2D KRPositionInterface::HalfExtents() const { return QLGeoVector2D(GetMoveBox(mulPosture)->GetMax()); }

// One step's working state, freed at its end. The lists hold borrowed
// pointers; the same repulsive item may stand twice in a list.
struct KRPositionInterface::AntiCollisionStep {
    float step;
    // The map point at the start of the step; it stays fixed while the step is bent.
    QLGeoPoint2D cur;
    // Displacement, candidate and box belong together: the candidate is cur + displacement and the
    // box surrounds it. BendStep updates all three at each deviation.
    QLGeoVector2D displacement;
    QLGeoPoint2D candidate;
    QLGeoBoundingBox2D box;
    QLList<KRRepulsivePoint*> points;
    QLList<KRRepulsiveLine*> lines;
    QLList<KRElement*> actorsAhead;  // within a tick
    QLList<KRElement*> mobiles;  // within a tick
    bool mobilesFound = false;
};

// Takes one step of length `step` along the map increment, which must be valid, as must the map
// point. False means a plain step was taken, or none for a zero length. True means a detour is
// under way or, with `blocked` set, that a mobile stands in the way and mpBlockingMobile names it.
bool KRPositionInterface::UpdatePositionAntiCollision(float step, bool& blocked) {
    blocked = false;
    const QLGeoPoint2D cur = mPositionMap;
    QLGeoVector2D displacement = mIncrementMap * step;
    // A step of no length has no direction to bend: no step at all.
    if (displacement.x == 0.0f && displacement.y == 0.0f) return false;
    const QLGeoPoint2D candidate = cur + displacement;
    AntiCollisionStep work{step, cur, displacement, candidate, SearchBox(candidate, mfRadius), {}, {}, {}, {}};

    GatherRepulsiveNeighbours(work);
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    work.mobilesFound =
        grid != nullptr && grid->GetMobileRepulsiveObjects(work.mobiles, work.points, work.lines, muwLevel, work.box);

    // Nothing lent by elements or mobiles is near. The level's fixed items are not asked for in
    // this case, so they cannot bend a step by themselves.
    if (work.points.Count() == 0 && work.lines.Count() == 0) return StepAsItStands(work, blocked);

    // Something movable is near: the level's own items count too.
    GatherLevelRepulsives(work);
    if (!BendStep(work)) return StepAsItStands(work, blocked);
    return Detour(step, work.displacement, work.candidate, work.mobilesFound, work.mobiles, work.actorsAhead,
                  blocked);
}

// The objects in the search box and the actors ahead in it lend their
// repulsive items.
void KRPositionInterface::GatherRepulsiveNeighbours(AntiCollisionStep& work) {
    // Walks through all elements of the engine and keeps those in play in the same sector and
    // level. Objects count anywhere in the search box, actors when they stand ahead.
    KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    const QLGeoPoint2D cur = work.cur;
    const QLGeoBoundingBox2D& box = work.box;
    const int count = engine != nullptr ? engine->GetNumberOfElements() : 0;
    for (int i = 0; i < count; ++i) {
        KRElementInterface* element = KRElementInterfaceOf(engine->GetElement(i));
        if (element == nullptr || !element->IsInPlay()) continue;
        KRPositionInterface* other = element->GetPositionInterface();
        if (other == nullptr || other == this || other->mpSector != mpSector || other->muwLevel != muwLevel) continue;
        const uint32_t type = element->GetTypeBits();
        if (IsObjectType(type)) {
            if (box.IsInside_p(other->mPositionMap)) element->GetRepulsiveObjects(work.points, work.lines, this);
        } else if (IsActorType(type)) {
            const KRActorInterface* actor = KRActorInterfaceOf(element->AsActor());
            // An actor on exactly the same point gives no direction to avoid it in.
            if ((actor != nullptr && actor->IsAntiCollisionDisabled()) || other->mPositionMap == cur) continue;
            if (IsHumanType(type) && (other->mulPosture == KRpostureRiding || other->mulPosture == KRpostureCarried))
                continue;
            // The product is the distance along the way, not the straight distance. Walking along
            // x, an actor at offset (4, 10) is ignored and one at (6, 10) counts.
            if (box.IsInside_p(other->mPositionMap) && mIncrementMap * (other->mPositionMap - cur) >= kAheadDistance) {
                // Remembered for Detour, which asks the humans among them to step aside.
                work.actorsAhead.InsertLast(element->GetElement());
                element->GetRepulsiveObjects(work.points, work.lines, this);
            }
        }
    }
}

// The step as it stands: taken, ending a detour when the goal is free,
// or the detour goes on.
bool KRPositionInterface::StepAsItStands(AntiCollisionStep& work, bool& blocked) {
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    if (!mbAvoiding) {
        SetPositionMap(work.candidate);
        return false;
    }
    if (grid == nullptr || grid->IsReachableThick(work.candidate, mGoalMap, muwLevel, HalfExtents())) {
        // Checked before the detour is given up: when a mobile blocks, neither the position nor
        // mbAvoiding changes, and the next step can try again.
        if (work.mobilesFound && IsBlockedByMobile(work.cur, work.candidate, &work.mobiles)) {
            blocked = true;
            return true;
        }
        LeaveDetour(work.candidate);
        return false;
    }
    return Detour(work.step, work.displacement, work.candidate, work.mobilesFound, work.mobiles, work.actorsAhead,
                  blocked);
}

// The level's repulsive lines and points within reach of the map point.
void KRPositionInterface::GatherLevelRepulsives(AntiCollisionStep& work) {
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    if (grid == nullptr) return;
    const QLGeoPoint2D cur = work.cur;
    QLListUnique<KRLine*> levelLines;
    QLListUnique<KRPoint*> levelPoints;
    // The grid's answer for the box is a first choice. The tests below keep the items whose range,
    // measured from the current point and not from the candidate, reaches the element.
    grid->GetLines(levelLines, muwLevel, work.box, kLineRepulsive);
    grid->GetPoints(levelPoints, muwLevel, work.box, kPointRepulsive);
    for (KRLine* item : levelLines) {
        auto* line = dynamic_cast<KRRepulsiveLine*>(item);
        if (line != nullptr && (cur - line->p1) * line->mNormal <= line->mfRange + line->mfInnerDistance)
            work.lines.InsertLast(line);
    }
    for (KRPoint* item : levelPoints) {
        auto* point = dynamic_cast<KRRepulsivePoint*>(item);
        if (point != nullptr && (cur - *point).Norm() <= point->mfRange + point->mfInnerRadius)
            work.points.InsertLast(point);
    }
}

// The repulsive items, nearest first, bend the step in turn; true when one did.
bool KRPositionInterface::BendStep(AntiCollisionStep& work) {
    QLList<KRRepulsivePoint*>& points = work.points;
    QLList<KRRepulsiveLine*>& lines = work.lines;
    const QLGeoPoint2D cur = work.cur;
    QLList<float> pointKeys, lineKeys;
    // The key lists run parallel to the item lists. They need the same length before the sort,
    // which deletes and swaps in both at the same index.
    pointKeys.Resize(points.Count());
    lineKeys.Resize(lines.Count());
    for (int i = 0; i < pointKeys.Count(); ++i) pointKeys[i] = 0.0f;
    for (int i = 0; i < lineKeys.Count(); ++i) lineKeys[i] = 0.0f;
    SortRepulsiveObjects(work.candidate, points, pointKeys, lines, lineKeys);

    bool deviated = false;
    // Each pass removes one item and the sort can only remove more, so the loop ends after at most
    // as many passes as there were items.
    while (points.Count() > 0 || lines.Count() > 0) {
        // The heads of the two sorted lists are compared, so the nearest item of either kind is
        // next. At equal keys the point goes first.
        const bool takeLine = points.Count() == 0 || (lines.Count() > 0 && lineKeys[0] < pointKeys[0]);
        QLGeoVector2D deviation;
        float d = 0.0f;
        bool bent = false;
        if (takeLine) {
            const KRRepulsiveLine* line = lines[0];
            // ComputeDeviation runs after IsDeviating has agreed, and works with the same d.
            bent = line->IsDeviating(work.candidate, d) &&
                   line->ComputeDeviation(deviation, work.displacement, cur, work.candidate, work.step, d, mfRadius);
            lines.Delete(0);
            lineKeys.Delete(0);
        } else {
            const KRRepulsivePoint* point = points[0];
            bent = point->IsDeviating(work.candidate, d) &&
                   point->ComputeDeviation(deviation, work.displacement, cur, work.candidate, work.step, d, mfRadius);
            points.Delete(0);
            pointKeys.Delete(0);
        }
        if (bent) {
            // Later items judge the step as already bent, so the order of treatment affects the
            // result.
            work.displacement = deviation;
            work.candidate = cur + work.displacement;
            work.box = SearchBox(work.candidate, mfRadius);
            deviated = true;
            // Bent to a standstill: nothing further can bend a step of no
            // length.
            if (work.displacement.x == 0.0f && work.displacement.y == 0.0f) break;
        }
        // The keys depend on the candidate, which may have moved: an item out of range now drops
        // out and the nearest may be a different one.
        SortRepulsiveObjects(work.candidate, points, pointKeys, lines, lineKeys);
    }
    return deviated;
}

// The order matters: the position is set first and the increment cleared next, so that
// ComputeIncrementAll aims from the new point straight at the goal and turns the desired direction
// there.
void KRPositionInterface::LeaveDetour(const QLGeoPoint2D& candidate) {
    mbAvoiding = 0;
    SetPositionMap(candidate);
    mulIncrementValidity = 0;
    ComputeIncrementAll(true);
}

// First tries the bent candidate, then, if the detour counts as blocked, pushes straight at the
// goal instead. `displacement` is a copy, so the push can replace it and the detour commands below
// carry the move actually made. It returns true on each path.
bool KRPositionInterface::Detour(float step, QLGeoVector2D displacement, const QLGeoPoint2D& candidate,
                                 bool mobilesFound, QLList<KRElement*>& mobiles,
                                 const QLList<KRElement*>& actorsAhead, bool& blocked) {
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    const QLGeoPoint2D cur = mPositionMap;
    // Two conditions: the body may go to the candidate, and the goal can be reached from there.
    // Without a grid nothing stands in the way.
    const bool free = grid == nullptr ||
                      (grid->IsStraightMovementAutorized(cur, candidate, muwLevel, *GetMoveBox(mulPosture)) &&
                       grid->IsReachableThick(candidate, mGoalMap, muwLevel, HalfExtents()));
    if (free) {
        if (mobilesFound && IsBlockedByMobile(cur, candidate, &mobiles)) {
            blocked = true;
            return true;
        }
        // False means the candidate lies in ground already covered. It is then not taken, and the
        // raised counter leads to the push below.
        if (UpdateBoxBlocked(candidate)) {
            const QLGeoVector2D v = candidate - cur;
            if (v.x != 0.0f || v.y != 0.0f) {
                muwDesiredDirection = DirectionOf(v);
                SetPositionMap(candidate);
                mulIncrementValidity = 0;
                // The new increment points at the goal, but the desired direction set above stays,
                // so the body looks where it really steps.
                ComputeIncrementAll(false);
            }
        }
    } else {
        ++muwBlockedCounter;
        // A thinner body is pushed away less, which can open a gap on a later step: 8 becomes 7.8,
        // then 7.6. UpdateBoxBlocked restores the nominal radius on new ground.
        if (mfRadius > 1.0f) mfRadius -= 0.2f;
    }
    // Reached with a nonzero counter after either failure above. This move ignores the bent
    // candidate and heads for the goal directly.
    if (muwBlockedCounter != 0) {
        if (mobilesFound && IsBlockedByMobile(cur, candidate, &mobiles)) {
            blocked = true;
            return true;
        }
        // Straight toward the goal; at the goal there is no way to go.
        const QLGeoVector2D toGoal = mGoalMap - cur;
        if (toGoal.x != 0.0f || toGoal.y != 0.0f) {
            displacement = toGoal.GetNormalized() * step;
            if (displacement.x != 0.0f || displacement.y != 0.0f) {
                muwDesiredDirection = DirectionOf(displacement);
                MoveMap(displacement);
            }
        }
    }
    mbAvoiding = 1;

    // Humans standing in the way are asked to make way.
    KRSequenceManagerInterface* manager = KRSequenceManagerInterface::mpSequenceManagerInterface;
    for (KRElement* ahead : actorsAhead) {
        KRElementInterface* element = KRElementInterfaceOf(ahead);
        if (element == nullptr || !IsHumanType(element->GetTypeBits())) continue;
        // Not null: GatherRepulsiveNeighbours put no element without a position interface into the
        // list.
        const KRPositionInterface* other = element->GetPositionInterface();
        const QLGeoVector2D v = other->mPositionMap - mPositionMap;
        // Measured after the move. Two bodies of radius 8 must be within 16 of each other before
        // the other is asked.
        if (v.Norm() > other->mfRadius + mfRadius) continue;
        const KRActorInterface* actor = KRActorInterfaceOf(element->AsActor());
        KRSequenceElement* running = actor != nullptr ? actor->GetRunningElement() : nullptr;
        if (manager == nullptr) continue;
        // A sequence element in a state below kInterruptibleState is left to finish, and no
        // command is launched.
        if (running != nullptr && manager->GetSequenceElementState(running) < kInterruptibleState) continue;
        KRSequenceElement* command =
            manager->CreatePhysicsOperation(1, KRcommandDetour, ahead, QLGeoPoint2D(displacement.x, displacement.y),
                                            nullptr, CommandValue(displacement * v), 0, 0, 0);
        manager->LaunchSequenceElement(command);
    }
    return true;
}

// Asks the grid about the whole way first, then tests the body at its destination against the
// sector of each mobile. With no mobiles near it answers false without asking.
bool KRPositionInterface::IsBlockedByMobile(const QLGeoPoint2D& from, const QLGeoPoint2D& to,
                                            QLList<KRElement*>* mobiles) {
    if (mobiles == nullptr || mobiles->Count() == 0) return false;
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    if (grid != nullptr && !grid->IsReachableThickMobile(from, to, muwLevel, HalfExtents())) {
        // The grid does not say which mobile it met, so the first one found stands for it.
        mpBlockingMobile = (*mobiles)[0];
        return true;
    }
    const QLGeoBoundingBox2D body = *GetMoveBox(mulPosture) + QLGeoVector2D(to);
    for (KRElement* element : *mobiles) {
        KRElementInterface* item = KRElementInterfaceOf(element);
        const KRMobileInterface* mobile = item != nullptr ? item->AsMobile() : nullptr;
        if (mobile != nullptr && mobile->GetMovingSector().IsIntersecting(body)) {
            mpBlockingMobile = element;
            return true;
        }
    }
    return false;
}

// --- anti-collision bookkeeping -----------------------------------------------

void KRPositionInterface::SortRepulsiveObjects(const QLGeoPoint2D& candidate, QLList<KRRepulsivePoint*>& points,
                                               QLList<float>& pointKeys, QLList<KRRepulsiveLine*>& lines,
                                               QLList<float>& lineKeys) {
    // Works from mPositionMap, which equals the step's start because BendStep runs before the
    // position is changed.
    const QLGeoPoint2D cur = mPositionMap;
    const QLGeoVector2D n = (candidate - cur).GetNormalized().GetNormal(true);
    for (int i = 0; i < points.Count();) {
        const KRRepulsivePoint* p = points[i];
        // For a point the key is its offset sideways from the line of the step, less both radii.
        // An offset of 30 with radii 8 and 5 gives 17, and the point stays if its range is at
        // least 17.
        const float key = (cur - *p) * n - mfRadius - p->mfInnerRadius;
        if (p->mfRange >= key) {
            pointKeys[i++] = key;
        } else {
            // The index stays put after a deletion, as the next item has moved into this place.
            // The key goes too, to keep the lists parallel.
            points.Delete(i);
            pointKeys.Delete(i);
        }
    }
    for (int i = 0; i < lines.Count();) {
        const KRRepulsiveLine* l = lines[i];
        const float k1 = (cur - l->p1) * l->mNormal - mfRadius - l->mfInnerDistance;
        const float k2 = (candidate - l->p1) * l->mNormal - mfRadius - l->mfInnerDistance;
        // The nearer end of the step decides: 20 at the start and 12 at the candidate give 12, so
        // a line the step approaches is noticed early.
        const float key = std::min(k1, k2);
        if (l->mfRange >= key) {
            lineKeys[i++] = key;
        } else {
            lines.Delete(i);
            lineKeys.Delete(i);
        }
    }
    // Swaps item and key together. Equal keys keep their order, and a pass without a swap ends the
    // sort, which suits lists that are nearly sorted already from the previous round.
    auto bubble = [](auto& items, QLList<float>& keys) {
        for (int end = items.Count() - 1; end > 0; --end) {
            bool swapped = false;
            for (int i = 0; i < end; ++i) {
                if (keys[i] > keys[i + 1]) {
                    items.Swap(i, i + 1);
                    keys.Swap(i, i + 1);
                    swapped = true;
                }
            }
            if (!swapped) break;
        }
    };
    bubble(points, pointKeys);
    bubble(lines, lineKeys);
}

bool KRPositionInterface::UpdateBoxBlocked(const QLGeoPoint2D& point) {
    if (mBlockedBox.IsInside_p(point)) {
        ++muwBlockedCounter;
        if (mfRadius > 1.0f) mfRadius -= 0.2f;
        return false;
    }
    mBlockedBox.Expand(point + QLGeoVector2D(0.49f, 0.49f));
    mBlockedBox.Expand(point - QLGeoVector2D(0.49f, 0.49f));
    muwBlockedCounter = 0;
    mfRadius = mfNominalRadius;
    return true;
}

// Forgets the ground covered, so a point refused before can be taken again, and gives the body its
// nominal radius back.
void KRPositionInterface::ResetBoxBlocked() {
    mBlockedBox.Reset();
    muwBlockedCounter = 0;
    mfRadius = mfNominalRadius;
}

// --- saved record -------------------------------------------------------------

bool KRPositionInterface::Serialize(QLFile& file) {
    if (!file.mbRead) return Write(file);
    QLRecordReader reader(file, "position");
    return Read(reader);
}

// The order of the fields here is the format: Read must take them in the same order and with the
// same types.
bool KRPositionInterface::Write(QLFile& file) {
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    // Without a grid the door and the projection area are saved as none, as there is no array to
    // number them by.
    const uint16_t door = grid != nullptr ? IndexIn(grid->mArrayDoors, mpDoor) : kNoReference;
    const uint16_t area = grid != nullptr ? IndexIn(grid->mArrayProjectionAreas, mpSightObstacle) : kNoReference;
    if (!(Put(file, mulPositionValidity) && Put(file, mulIncrementValidity) && Put(file, mulMaterial) &&
          Put(file, mulPosture) && Put(file, mulPreviousPosture) && Put(file, muwDirection) &&
          Put(file, muwDesiredDirection) && Put(file, mubTurnDelay) && Put(file, muwLevel) &&
          Put(file, muwFlightLevel) && Put(file, mfGoalTolerance) && Put(file, mubReserved) &&
          Put(file, mbAntiCollision) && Put(file, mbHasNextGoal) && Put(file, mbAvoiding) &&
          Put(file, mbVibrationCounter) && Put(file, mbDoorDirection) && Put(file, mbBackwards) &&
          Put(file, muwBlockedCounter) && Put(file, mfRadius) && Put(file, mbEmergencyBox) &&
          Put(file, SectorNumber(mpSector)) && Put(file, SectorNumber(mpFlightSector)) && Put(file, door) &&
          Put(file, area)))
        return false;
    if (engine != nullptr) {
        if (!engine->WriteElementReference(file, mpFollowedElement)) return false;
    } else if (mpFollowedElement != nullptr) {
        QLError(false, kSource, __LINE__, "A followed element is saved without a level engine.");
        return false;
    } else if (!Put(file, int32_t{-1})) {
        return false;
    }
    return Put(file, mPosition3D) && Put(file, mPositionMap) && Put(file, mPositionSprite) &&
           Put(file, mPreviousPosition3D) && Put(file, mPreviousPositionMap) && Put(file, mReservedPoint) &&
           Put(file, mGoalMap) && Put(file, mNextGoalMap) && Put(file, mFlightLanding3D) && Put(file, mIncrement3D) &&
           Put(file, mIncrementMap) && Put(file, mAverageSpeedMap) && Put(file, mForecastedMovement) &&
           Put(file, mMoveBoxMap) && Put(file, mBlockedBox) && Put(file, kMarker);
}

// Reads straight into the members, so after a false return the fields read up to that point hold
// the new values and the others the old. The grid's arrays must be filled beforehand, because the
// references are resolved at once.
bool KRPositionInterface::Read(QLRecordReader& r) {
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    if (!(r.Read(mulPositionValidity) && r.Read(mulIncrementValidity) && r.Read(mulMaterial) &&
          r.Read(mulPosture) && r.Read(mulPreviousPosture) && r.Read(muwDirection) && r.Read(muwDesiredDirection) &&
          r.Read(mubTurnDelay) && r.Read(muwLevel) && r.Read(muwFlightLevel) && r.Read(mfGoalTolerance) &&
          r.Read(mubReserved) && r.Read(mbAntiCollision) && r.Read(mbHasNextGoal) && r.Read(mbAvoiding) &&
          r.Read(mbVibrationCounter) && r.Read(mbDoorDirection) && r.Read(mbBackwards) &&
          r.Read(muwBlockedCounter) && r.Read(mfRadius) && r.Read(mbEmergencyBox)))
        return false;
    if (!(Resolve(r, grid ? &grid->mArraySectors : nullptr, mpSector, "sector") &&
          Resolve(r, grid ? &grid->mArraySectors : nullptr, mpFlightSector, "sector") &&
          Resolve(r, grid ? &grid->mArrayDoors : nullptr, mpDoor, "door") &&
          Resolve(r, grid ? &grid->mArrayProjectionAreas : nullptr, mpSightObstacle, "projection area")))
        return false;
    // The plane is not in the record; it follows from the obstacle, as in SetObstacle. The
    // validity bits are left alone here, since the saved 3D forms they describe are read below.
    mpPlane = mpSightObstacle != nullptr ? &mpSightObstacle->mTopPlane : nullptr;
    if (engine != nullptr) {
        if (!engine->ReadElementReference(r, mpFollowedElement)) return false;
    } else {
        int32_t number = 0;
        if (!r.Read(number)) return false;
        // A real reference cannot be resolved without an engine, so anything but -1 fails instead
        // of being dropped silently.
        if (number != -1) return r.Fail("element reference %d without a level engine", number);
        mpFollowedElement = nullptr;
    }
    uint16_t marker = 0;
    if (!(Get(r, mPosition3D) && Get(r, mPositionMap) && Get(r, mPositionSprite) && Get(r, mPreviousPosition3D) &&
          Get(r, mPreviousPositionMap) && Get(r, mReservedPoint) && Get(r, mGoalMap) && Get(r, mNextGoalMap) &&
          Get(r, mFlightLanding3D) && Get(r, mIncrement3D) && Get(r, mIncrementMap) && Get(r, mAverageSpeedMap) &&
          Get(r, mForecastedMovement) && Get(r, mMoveBoxMap, true) && Get(r, mBlockedBox, false) && r.Read(marker)))
        return false;
    // The marker closes the record; another value means that some field before it was read with
    // the wrong size or count.
    if (marker != kMarker) return r.Fail("Read error: File has shifted.");
    return true;
}
