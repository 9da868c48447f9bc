// The projectile's tick: following the path computed at the throw, the
// effect at its end by object type, the knife's straight flight and hit,
// the balloon's rise and drift, and the stone's hop to a walkable place.
#include <cmath>

#include "engine/QLListUnique.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRElementTarget.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRSprite.h"

namespace {

constexpr KRframeProgression Progression(uint32_t value) { return static_cast<KRframeProgression>(value); }

// Given to a card when it lands, not when it is thrown.
constexpr uint16_t kCardLifetime = 3000;
// What the NPCs hear of a projectile's end.
constexpr uint32_t kNoiseBlast = 4;
constexpr uint32_t kNoiseSplash = 8;
constexpr uint32_t kNoiseStoneLanding = 9;
// The shadows a stone may hop to lie within this squared distance.
constexpr float kShadowReach = 600.0f;

QLGeoVector3D Vector(const QLGeoPoint3D& p) { return QLGeoVector3D(p.x, p.y, p.z); }
QLGeoPoint3D Point(const QLGeoVector3D& v) { return QLGeoPoint3D(v.x, v.y, v.z); }

// All three low bits must be set: 7 and 15 pass, 6 does not. The element must not be null.
bool IsActor(const KRElement* element) { return (element->mulType & 7) == 7; }

}  // namespace

// --- following the path ----------------------------------------------------------

KRElementProjectile::Step KRElementProjectile::SettleIncrement(bool dropEmpty) {
    KRSprite& sprite = *mpSprite;
    // A point with 4 ticks is taken on one tick with the countdown at 3, followed by three kept
    // ticks; the fifth call takes the next point.
    if (mswSegmentCountdown >= 1) {
        --mswSegmentCountdown;
        return Step::kKept;
    }
    // The last point stays even with 0 ticks, so this loop never empties the list.
    if (dropEmpty)
        while (mlistTrajectory.Count() > 1 && mlistTrajectory[0]->muwTicks == 0) {
            delete mlistTrajectory[0];
            mlistTrajectory.DeleteFirst();
        }
    if (mlistTrajectory.IsEmpty()) {
        // A cleared increment lets callers still run MoveByIncrement at the end of the path
        // without moving any further.
        sprite.mIncrement3D = QLGeoVector3D(0.0f, 0.0f, 0.0f);
        return Step::kUsedUp;
    }
    KRpointTrajectory* next = mlistTrajectory[0];
    const uint16_t ticks = next->muwTicks;
    // With 0 ticks the countdown becomes -1, which counts as finished, so the next call goes
    // straight on to the following point. The branch below also avoids dividing by zero.
    mswSegmentCountdown = static_cast<int16_t>(ticks - 1);
    if (ticks == 0) {
        sprite.mIncrement3D = QLGeoVector3D(0.0f, 0.0f, 0.0f);
    } else {
        // Measured from the sprite's present position rather than the previous path point, so
        // rounding does not carry over. A distance of 12 over 4 ticks moves 3 per tick.
        const QLGeoVector3D d = Vector(next->mPoint) - sprite.mPosition3D;
        const float t = static_cast<float>(ticks);
        sprite.mIncrement3D = QLGeoVector3D(d.x / t, d.y / t, d.z / t);
    }
    // The list owns its points; the fields needed were read above, before this one is freed.
    delete next;
    mlistTrajectory.DeleteFirst();
    return Step::kTaken;
}

// The 3D position is the source here and is marked as such before the others are derived from it.
// The display order comes last because it depends on the new position.
void KRElementProjectile::MoveByIncrement(bool allPositions) {
    KRSprite& sprite = *mpSprite;
    sprite.mPosition3D = sprite.mPosition3D + sprite.mIncrement3D;
    sprite.mulPositionValidity = KRPositionInterface::kValid3D;
    if (allPositions)
        sprite.ComputePositionAll();
    else
        sprite.ComputePositionSprite();
    sprite.ComputeDisplayOrder(nullptr, false);
}

void KRElementProjectile::MakeNoise(uint32_t type) {
    KRposition position;
    mpSprite->GetPosition(position);
    KRElementActorNPCInterface::MakeNoise(type, position, mpSprite->mPosition3D.z, nullptr);
}

// False means the row has reached its action point or its end. Several tick methods pass this on
// as their own result once the flight is over.
bool KRElementProjectile::PlayRow(uint32_t progression) {
    const int result = mpSprite->PerformAction(nullptr, meAnimation, Progression(progression), false);
    return result != KRSprite::kActionPoint && result != KRSprite::kEnded;
}

// --- the tick ----------------------------------------------------------------------

bool KRElementProjectile::Hourglass() {
    // Stored before anything moves, and also for a projectile out of play, so it holds the
    // position at the start of the tick.
    mPositionTickAgo = mpSprite->mPosition3D;
    if (!mbInPlay) return true;
    switch (muwObjectType) {
        case kTypeCard:
        case kTypePeanuts: return HourglassCard();
        case kTypeDynamite: return HourglassDynamite();
        case kTypeKnife: return HourglassKnife();
        case kTypeFlask:
        case kTypeLumina: return HourglassFlask();
        case kTypeBalloon: return HourglassBalloon();
        case kTypeStone: return HourglassStone();
        default: return false;
    }
}

// The flight counter is not counted down here; it stays set until the path has almost run out.
// After that a card or peanuts lie still, and the result is false only if they were lost in water.
bool KRElementProjectile::HourglassCard() {
    if (muwFlightCounter == 0) return mbLostInWater == 0;
    SettleIncrement(false);
    const QLGeoVector3D& increment = mpSprite->mIncrement3D;
    // Flight ends once a tick moves less than about 0.71 units and at most one point is left. A
    // length of 0.6 gives 0.36 and passes, 0.8 gives 0.64 and does not. A used-up path also
    // qualifies, as its increment is zero.
    if (increment * increment < 0.5f && mlistTrajectory.Count() <= 1) {
        muwFlightCounter = 0;
        if (muwObjectType == kTypePeanuts) StartRow(kPeanutsRestAnimation);
    }
    MoveByIncrement(true);
    if (muwObjectType == kTypeCard) {
        if (muwFlightCounter != 0) PlayRow(3);
    } else {
        PlayRow(0);
    }
    // The counter has just been cleared on landing. From the next tick the guard at the top
    // returns first, so a landed card is not registered twice.
    if (muwObjectType == kTypeCard && muwFlightCounter < 2) {
        // The NPCs may notice the card, and it joins the trail they follow.
        KRElementActorNPCInterface::AddObjectForAllNPC(this);
        KRElementActorNPCInterface::PutCardOnHeap(this);
        muwCardLifetime = kCardLifetime;
        mpSprite->InitializeDisplayOrder(true);
        UpdateRailroads();
    }
    return true;
}

// The counter is a fuse that runs independently of the path. With 60 ticks on it and a path of 40,
// the stick lies still for the last 20 and then bursts. Once the counter is 0, only the burst or
// splash row plays.
bool KRElementProjectile::HourglassDynamite() {
    if (muwFlightCounter == 0) return PlayRow(0);
    --muwFlightCounter;
    // Points without ticks are skipped here, so the stick does not pause for a tick at each of
    // them.
    const Step step = SettleIncrement(true);
    KRSprite& sprite = *mpSprite;
    if (step == Step::kTaken) {
        // The flying row turns with the throw, without starting again.
        const uint32_t row = sprite.mIncrement3D.x > 0.0f ? kDynamiteRightAnimation : kDynamiteLeftAnimation;
        const uint16_t frame = sprite.muwFrame, wait = sprite.muwWait;
        StartRow(row);
        sprite.muwFrame = frame;
        sprite.muwWait = wait;
    }
    const QLGeoVector3D& increment = sprite.mIncrement3D;
    // A stick that has come to rest neither moves nor animates while the fuse runs on.
    if (increment.x != 0.0f || increment.y != 0.0f || increment.z != 0.0f) {
        MoveByIncrement(false);
        PlayRow(3);
    }
    // Water does not wait for the fuse: the splash comes as soon as the path is used up.
    if (step == Step::kUsedUp && mbLostInWater) muwFlightCounter = 0;
    if (muwFlightCounter != 0) return true;
    sprite.InitializeDisplayOrder(true);
    UpdateRailroads();
    if (mbLostInWater) {
        StartRow(kSplashAnimation);
        MakeNoise(kNoiseSplash);
    } else {
        StartRow(kBurstAnimation);
        KRElementActor::Explosion(this, 200, 40, 100);
        KRElementTarget::BlastAlert(QLGeoPoint3D(sprite.mPosition3D.x, sprite.mPosition3D.y, sprite.mPosition3D.z), 100, this);
        MakeNoise(kNoiseBlast);
    }
    // Done after either ending, so the NPCs no longer keep track of the stick.
    KRElementActorNPCInterface::DeleteObjectForAllNPC(this);
    return true;
}

// Flies until the path is used up, then bursts. The counter must outlast the path's ticks, because
// Burst is reached only through the used-up branch; a counter that hits 0 earlier ends the flight
// at the guard.
bool KRElementProjectile::HourglassFlask() {
    if (muwFlightCounter == 0) return PlayRow(0);
    --muwFlightCounter;
    if (SettleIncrement(false) != Step::kUsedUp) {
        MoveByIncrement(false);
        return true;
    }
    // The increment is zero by now, so this only refreshes the sprite position and display order
    // at the landing point.
    MoveByIncrement(false);
    mswSegmentCountdown = 5;
    // From the next tick the guard at the top plays the row that Burst starts, until it ends.
    muwFlightCounter = 0;
    mpSprite->InitializeDisplayOrder(true);
    UpdateRailroads();
    Burst(QLGeoPoint3D(mpSprite->mPosition3D.x, mpSprite->mPosition3D.y, mpSprite->mPosition3D.z));
    return true;
}

// Shared by the flask, the lumina and a fallen balloon. In water there is only a splash and its
// noise: the return comes before the alerts and the flash, so nobody nearby is affected.
void KRElementProjectile::Burst(const QLGeoPoint3D& centre) {
    KRElementActorNPCInterface::DeleteObjectForAllNPC(this);
    if (mbLostInWater) {
        muwObjectType = kTypeFlask;
        StartRow(kSplashAnimation);
        MakeNoise(kNoiseSplash);
        return;
    }
    if (muwObjectType == kTypeFlask || muwObjectType == kTypeBalloon) KRElementActor::ABCAlert(centre, 100, 5, 0.2f);
    // A lumina dazzles the NPCs that face its flash.
    if (muwObjectType == kTypeLumina) KRElementActorNPCInterface::ApplyLumina(this, 100);
    KRElementTarget::GasAlert(centre, 100, this);
    StartRow(kBurstAnimation);
}

// The counter marks flight rather than counting ticks: it stays set until the path is used up. A
// stone on land then rests for good, while one in water plays its splash row to the end.
bool KRElementProjectile::HourglassStone() {
    KRSprite& sprite = *mpSprite;
    if (muwFlightCounter == 0) {
        if (meAnimation == kSplashAnimation) return PlayRow(0);
        return true;
    }
    // Checked before the move, so victims are sought at the position reached on the previous tick.
    KRElementActor::CheckForProjectileVictims(this);
    if (SettleIncrement(false) == Step::kUsedUp) {
        mswSegmentCountdown = -1;
        muwFlightCounter = 0;
    }
    MoveByIncrement(false);
    if (muwFlightCounter != 0) return true;
    if (mbLostInWater) {
        StartRow(kSplashAnimation);
        KRElementActorNPCInterface::DeleteObjectForAllNPC(this);
        MakeNoise(kNoiseSplash);
    } else if (KREngine::mpEngine != nullptr && KREngine::mpEngine->mpQuintaro != nullptr) {
        // Heard where it lands, and again where a hop takes it.
        MakeNoise(kNoiseStoneLanding);
        sprite.InitializeDisplayOrder(true);
        UpdateRailroads();
        // The hop is for a stone that came down on no layer. The search empties the shadow list
        // whether or not it finds a place, so a failed hop just lands again on the next tick, with
        // no shadows left to try.
        if (sprite.muwLevel == kNoLayer && !mlistShadows.IsEmpty()) {
            AddValidPositionFromShadows();
            // Back in flight, so the next tick takes the point the search appended.
            muwFlightCounter = kInFlight;
        }
    }
    // Plays the first step of the splash on the landing tick itself.
    if (meAnimation == kSplashAnimation) return PlayRow(0);
    return true;
}

// --- the knife ---------------------------------------------------------------------

bool KRElementProjectile::HourglassKnife() {
    KRSprite& sprite = *mpSprite;
    if (muwFlightCounter == 0) {
        // A knife that has stopped is sorted against its target's sprite, so it keeps its place in
        // the drawing order as the target changes.
        if (mpKnifeTarget != nullptr) sprite.ComputeDisplayOrder(mpKnifeTarget->mpSprite, false);
        return true;
    }
    --muwFlightCounter;
    // The knife has no path points: the same increment applies on each tick, without
    // SettleIncrement.
    sprite.mPosition3D = sprite.mPosition3D + sprite.mIncrement3D;
    // A moving victim takes the knife along.
    if (mpKnifeTarget != nullptr && IsActor(mpKnifeTarget)) {
        const KRSprite& target = *mpKnifeTarget->mpSprite;
        // Adds the distance the victim covered since its previous position, so the knife still
        // arrives if the victim walks on.
        sprite.mPosition3D = sprite.mPosition3D + (target.mPosition3D - target.mPreviousPosition3D);
    }
    sprite.mulPositionValidity = KRPositionInterface::kValid3D;
    sprite.ComputePositionSprite();
    PlayRow(3);
    // The hit comes with three ticks still on the counter. Starting from 10, the seventh tick
    // brings it to 3 and strikes.
    if (muwFlightCounter > 3) return true;
    HitWithKnife();
    return true;
}

// Decides where the knife ends up and then reports the hit. A lethal hit leaves it with the actor,
// a weaker one drops it nearby, a target object keeps it, and with no such victim it goes out of
// play.
void KRElementProjectile::HitWithKnife() {
    KRElement* victim = mpKnifeTarget;
    KRSprite& sprite = *mpSprite;
    if (victim != nullptr && IsActor(victim)) {
        auto* actor = dynamic_cast<KRElementActor*>(victim);
        auto* human = dynamic_cast<KRElementActorHuman*>(victim);
        if (actor != nullptr) actor->mlWaitCounter = 0;
        // Strength equal to the remaining life points is enough: 30 kills a human with 30 left. An
        // actor that is not a human is never hit lethally here.
        const bool lethal = human != nullptr && static_cast<int32_t>(muwKnifeStrength) >= human->mswLifePoints;
        if (lethal) {
            actor->SetKnife(this);
        } else {
            DropKnifeBeside(*victim, actor);
            sprite.InitializeDisplayOrder(true);
            UpdateRailroads();
        }
    } else if (auto* target = dynamic_cast<KRElementTarget*>(victim);
               target != nullptr && (victim->mulType & 15) == KRelementTypeTarget) {
        target->SetKnife(this);
    } else {
        mbInPlay = 0;
    }
    // Launched for every outcome, a miss included, so the victim can be null. The map position is
    // read after a possible drop and is then the place where the knife lies.
    if (KRSequenceManager* manager = KRSequenceManager::Of(*this)) {
        auto* element = new KRSequenceElement;
        const KREngine* engine = KREngine::mpEngine;
        KRElement* brannock = engine != nullptr ? KRElementOf(engine->mpBrannock) : nullptr;
        element->AsPhysicsOperation(1, KRcommandKnifeHit, victim, sprite.mPositionMap, brannock,
                                    muwKnifeStrength, 0, 0, 0);
        manager->LaunchSequenceElement(element);
    }
    // Stops HourglassKnife from striking a second time on the next tick.
    muwFlightCounter = 0;
}

namespace {

// The knife slot of a building sector, or none.
KRSectorBuilding* BuildingOf(KRSector* sector) {
    // Both the class and the type bit must agree. A null sector makes the cast null, so its type
    // is never read.
    auto* building = dynamic_cast<KRSectorBuilding*>(sector);
    return building != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0 ? building : nullptr;
}

// A lift that its riders stand on (kind 2).
bool IsRiddenLift(const KRSector* sector) {
    const auto* lift = dynamic_cast<const KRSectorLift*>(sector);
    return lift != nullptr && (sector->mulType & KRsectorTypeLift) != 0 && lift->mulLiftKind == 2;
}

}  // namespace

// Chooses the resting place by where the victim is: on one side of a door being passed, otherwise
// in the victim's own sector. A building takes the knife into its slot and a ridden lift leaves it
// with the actor; those cases return early and skip the resting row.
void KRElementProjectile::DropKnifeBeside(KRElement& victim, KRElementActor* actor) {
    KRSprite& sprite = *mpSprite;
    // Without an actor, or without a running element, there is no door and the victim's sector
    // decides.
    const KRSequenceElement* running = actor != nullptr ? actor->mpRunningElement : nullptr;
    const KRDoor* door = running != nullptr ? running->mpDoor : nullptr;
    // Down on one side of the door the victim was passing.
    auto toSide = [&](bool second) {
        // Point, sector and layer must come from the same side of the door, and all are set before
        // the positions are recomputed.
        sprite.SetPositionMap(second ? door->mSecondPoint : door->mFirstPoint);
        sprite.mpSector = second ? door->mpSecondSector : door->mpFirstSector;
        sprite.muwLevel = second ? door->muwSecondLayer : door->muwFirstLayer;
        sprite.ComputePositionAll();
    };
    // Reports false and changes nothing when the sector is not a building, so the caller can try
    // the next choice. On success the knife leaves play.
    auto intoSlot = [this](KRSector* sector) {
        KRSectorBuilding* building = BuildingOf(sector);
        if (building == nullptr) return false;
        building->mpKnife = this;
        mbInPlay = 0;
        return true;
    };
    if (door != nullptr) {
        // Inside: already in the door's second sector.
        const bool inside = victim.mpSprite->mpSector == door->mpSecondSector;
        // For these two kinds a victim already inside a building hands the knife to its slot;
        // otherwise the knife falls on whichever side the victim is.
        if (door->mulKind == 1 || door->mulKind == 2) {
            if (inside && intoSlot(door->mpSecondSector)) return;
            toSide(inside);
        } else if (!inside) {
            toSide(false);
        } else if (IsRiddenLift(door->mpSecondSector)) {
            // The actor cannot be null here, since the door was reached through its running
            // element.
            actor->SetKnife(this);
            return;
        } else {
            toSide(true);
        }
    } else {
        KRSector* sector = victim.mpSprite->mpSector;
        if (intoSlot(sector)) return;
        if (IsRiddenLift(sector) && actor != nullptr) {
            actor->SetKnife(this);
            mbInPlay = 0;
            return;
        }
        // In an ordinary sector the knife simply takes over the victim's place.
        CopyPositionMapEtc(&victim, false);
    }
    if (meAnimation != kRestingAnimation) StartRow(kRestingAnimation);
}

// --- the balloon ---------------------------------------------------------------------

bool KRElementProjectile::HourglassBalloon() {
    KRSprite& sprite = *mpSprite;
    QLGeoVector3D p = sprite.mPosition3D;
    const KRFastFindGrid* grid = GetGrid();
    if (meAnimation == kFallingAnimation) {
        const float landing = sprite.mFlightLanding3D.z;
        p.z -= 8.0f;
        // Looks one step ahead so the balloon never sinks below its landing. With the landing at 0
        // and a height of 20, the first tick leaves 12; the second reaches 4, where another step
        // would go under, so it bursts and snaps to 0.
        if (p.z - 8.0f <= landing) {
            // As a flask with its counter at 0, the next tick goes to HourglassFlask, which plays
            // out the burst row.
            muwObjectType = kTypeFlask;
            muwFlightCounter = 0;
            Burst(QLGeoPoint3D(p.x, p.y, landing));
            p.z = landing;
        }
        sprite.mPosition3D = p;
        sprite.mulPositionValidity = KRPositionInterface::kValid3D;
    } else {
        const float ceiling = mfFloatingHeight;
        // A balloon without a ceiling (an old or damaged record) keeps its
        // height.
        if (ceiling > 0.0f && p.z < ceiling) p.z += ((ceiling - p.z) + 1.0f) * 8.0f / ceiling;
        // The same two-thirds threshold as in the preview, tested after this tick's climb.
        const bool drifting = ceiling < 1.5f * p.z;
        if (drifting) {
            // The previous sway is taken off before the drift is added, so the swaying stays an
            // offset around the drift line instead of piling up.
            p.x = p.x - mvSway.x + mvDrift.x;
            p.y = p.y - mvSway.y + mvDrift.y;
        }
        QLGeoPoint3D impact;
        KRSightObstacle* obstacle = nullptr;
        // Without a grid nothing can block the way, so the step counts as clear.
        const bool clear = grid == nullptr || grid->IsReachableImpact(Point(sprite.mPosition3D), Point(p), impact,
                                                                      obstacle, KRsightObstacleProjectiles);
        if (!clear) {
            // On an obstacle the balloon stays where it is and launches a bullet command on
            // itself, as if it had been shot.
            if (KRSequenceManager* manager = KRSequenceManager::Of(*this)) {
                auto* element = new KRSequenceElement;
                element->AsQuickSequence(1, KRcommandBullet, this, 0, false, KRSequenceElement::kNoAnimation,
                                         false);
                manager->LaunchSequenceElement(element);
            }
        } else {
            // The wave follows the coordinate with the larger drift, repeating about every 50
            // units. At 12.57 the sine is about 1, which gives the full sway of 3; the sway itself
            // is always along y.
            const float s = mvDrift.y <= mvDrift.x ? std::sin(0.125f * p.x) : std::sin(0.125f * p.y);
            mvSway = QLGeoVector2D(0.0f, 3.0f * s);
            if (drifting) p.y += 3.0f * s;
            sprite.mPosition3D = p;
            sprite.mulPositionValidity = KRPositionInterface::kValid3D;
        }
    }
    sprite.ComputePositionSprite();
    sprite.UpdateBoundingBox();
    sprite.ComputeDisplayOrder(nullptr, false);
    if (grid == nullptr) return true;
    // False once the balloon's box has left the map entirely. The bounding box was updated above,
    // so the test uses this tick's position.
    return grid->mMapBox.IsIntersecting(*GetBoundingBox());
}

// --- the stone's shadows ----------------------------------------------------------------

void KRElementProjectile::RecordShadow(const QLGeoPoint3D& point, KRSightObstacle* obstacle) {
    // Keeps only points on the open ground, where there is no obstacle, or on obstacles with the
    // projection bit, since the hop takes its layer from them.
    if (obstacle != nullptr && (obstacle->mulType & KRsightObstacleProjection) == 0) return;
    auto* shadow = new Shadow;
    shadow->mPoint = point;
    shadow->mpObstacle = obstacle;
    mlistShadows.InsertLast(shadow);
}

// The list holds plain pointers, so the shadows are freed before the list is emptied.
void KRElementProjectile::DeleteShadows() {
    for (Shadow* shadow : mlistShadows) delete shadow;
    mlistShadows.Destroy();
}

// Looks for a place where the stone can lie, trying the latest shadow first. On success it sets
// the layer and sector and appends one path point; otherwise the stone's position data stay as
// they were.
void KRElementProjectile::AddValidPositionFromShadows() {
    KRSprite& sprite = *mpSprite;
    const KRFastFindGrid* grid = GetGrid();
    // After a finished flight the path is empty, so distances are measured from where the stone
    // came down.
    const QLGeoVector3D last =
        mlistTrajectory.IsEmpty() ? sprite.mPosition3D : Vector(mlistTrajectory[mlistTrajectory.Count() - 1]->mPoint);
    for (int i = mlistShadows.Count() - 1; i >= 0 && grid != nullptr; --i) {
        const Shadow& shadow = *mlistShadows[i];
        const QLGeoPoint3D& q = shadow.mPoint;
        const uint16_t layer = shadow.mpObstacle != nullptr ? shadow.mpObstacle->muwProjectionLayer : 0;
        const QLGeoVector3D d = Vector(q) - last;
        // The squared limit of 600 reaches about 24.5 units. An offset of (20, 10, 0) gives 500
        // and is tried; (20, 15, 0) gives 625 and ends the search, leaving older shadows untested.
        if (d * d > kShadowReach) break;
        const QLGeoPoint2D m(q.x, q.y - q.z);
        int32_t x = 0, y = 0;
        if (layer > grid->muwNumberOfLayers || !grid->BlockOfPoint(m, x, y)) continue;
        QLListUnique<KRSector*> sectors;
        grid->GetSectors(sectors, grid->BlockNumber(layer, x, y), KRsectorTypeRepulsive);
        KRSector* found = nullptr;
        bool abandoned = false;
        for (KRSector* sector : sectors) {
            if (!sector->mBoundingBox.IsInside_p(m) || !sector->IsInside_p(m)) continue;
            // One sector that contains the point but is not walkable rules out this shadow, even
            // if a walkable one was found before it. Among several walkable ones the last counts.
            if ((sector->mulType & KRsectorTypeWalkable) == 0) {
                abandoned = true;
                break;
            }
            found = sector;
        }
        if (abandoned || found == nullptr) continue;
        const QLGeoBoundingBox2D* move = sprite.GetMoveBox(sprite.mulPosture);
        // Without a move box for this posture, a box of no size at the point itself is tested.
        QLGeoBoundingBox2D box = (move != nullptr ? *move : QLGeoBoundingBox2D(0.0f, 0.0f)) + QLGeoVector2D(m);
        if (!grid->FindAutorizedPosition(box, layer)) continue;
        sprite.muwLevel = layer;
        sprite.mpSector = found;
        // Read after the search for a free position, so any shift made to the box carries over
        // into the path point.
        const QLGeoPoint2D centre = box.GetCenter();
        // Adding the height undoes the projection above: a shadow at y 80 and height 30 is tested
        // at map y 50, and an unmoved centre gives 80 again.
        AppendPoint(QLGeoPoint3D(centre.x, centre.y + q.z, q.z), kStepTicks);
        break;
    }
    // Reached by every way out of the loop, so no old shadows remain for a later landing.
    DeleteShadows();
}
