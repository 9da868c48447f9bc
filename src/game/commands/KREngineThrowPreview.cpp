// The throw preview of the armed skill: the knife's line to its target,
// the hearing ellipse of the watch, the throws' flight paths within their
// range, and the balloon's ground track, computed into the engine's
// preview projectile.
#include <algorithm>

#include "game/actors/KRElementActorHorse.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoPlane3D.h"

namespace {

// The screen's y counts this much more in a throw's reach.
constexpr float kReachYWeight = 1.33f;
constexpr float kInverseSin35 = 1.7434468f;
// How far the watch's tune carries, before the level's hearing factor.
constexpr float kWatchHearing = 250.0f;
constexpr float kBalloonRise = 50.0f;
constexpr float kBalloonFloor = 180.0f;
constexpr uint32_t kBalloonHandAnimation = 50;
// The jump preview starts at the saddle; its last point takes these ticks.
constexpr float kJumpPreviewSaddle = 30.0f;
constexpr uint16_t kJumpPreviewTicks = 4;

// The thrower's facing (0-15) towards a point, the depth stretched as the
// view shows it.
uint16_t FacingTo(const KRElementActorPC& thrower, float x, float y) {
    const QLGeoVector3D& from = thrower.mpSprite->mPosition3D;
    return KRPositionInterface::DirectionOf(QLGeoVector2D(x - from.x, (y - from.y) * kInverseSin35));
}

// A throw of the table: its thrower, the animation whose hand mark it
// leaves from, the squared reach, the squared distance below which it
// throws with the near (higher) apex, and the thrower's gravity factor.
struct ThrowKind {
    KRElementActorPC* KREngine::*thrower;
    uint32_t handAnimation;
    float limit;
    float nearBelow;
    float nearApex;
    float farApex;
    float gravity;
};

const ThrowKind* ThrowOf(uint16_t type) {
    static constexpr ThrowKind kQueen{&KREngine::mpYsolde, 72, 13294.09f, 0.0f, 7.0f, 7.0f, 0.1f};
    static constexpr ThrowKind kDynamite{&KREngine::mpTobin, 62, 119646.81f, 20000.0f, 60.0f, 40.0f, 0.25f};
    static constexpr ThrowKind kFlask{&KREngine::mpPellam, 49, 83088.06f, 20000.0f, 60.0f, 40.0f, 0.5f};
    static constexpr ThrowKind kPeanuts{&KREngine::mpLirae, 96, 53176.36f, 0.0f, 10.0f, 10.0f, 0.2f};
    static constexpr ThrowKind kLumina{&KREngine::mpLirae, 95, 83088.06f, 10000.0f, 35.0f, 20.0f, 0.5f};
    static constexpr ThrowKind kStone{&KREngine::mpQuintaro, 124, 212705.44f, 40000.0f, 30.0f, 20.0f, 0.6f};
    switch (type) {
        case KRElementObject::kTypeCard: return &kQueen;
        case KRElementObject::kTypeDynamite: return &kDynamite;
        case KRElementObject::kTypeFlask: return &kFlask;
        case KRElementObject::kTypePeanuts: return &kPeanuts;
        case KRElementObject::kTypeLumina: return &kLumina;
        case KRElementObject::kTypeStone: return &kStone;
        default: return nullptr;
    }
}

QLGeoPoint3D Point(const QLGeoVector3D& v) { return QLGeoPoint3D(v.x, v.y, v.z); }

// Where a knife thrown at the target strikes: a standing person's belt, a
// lying one's middle, anything else its position.
QLGeoPoint3D KnifeAim(KRElement& target) {
    if ((target.mulType & 7) == 7) {
        auto* human = dynamic_cast<KRElementActorHuman*>(&target);
        if (human != nullptr && human->GetPosture() != 0) {
            QLGeoPoint3D belt;
            human->ComputeBeltPoint(belt);
            return belt;
        }
        QLGeoPoint3D first, second, third;
        target.ComputeDetectionPoints(first, second, third);
        return QLGeoPoint3D((first.x + second.x) * 0.5f, (first.y + second.y) * 0.5f, (first.z + second.z) * 0.5f);
    }
    return Point(target.mpSprite->mPosition3D);
}

// Every NPC on its feet that the watch's tune would reach from the point
// is outlined.
void ThrowPreviewMarkWatchListeners(const KREngine& engine, const QLGeoPoint2D& mapPoint) {
    if (engine.mpFastFindGrid == nullptr) return;
    QLGeoPoint3D at;
    engine.mpFastFindGrid->Convert2DTo3D(at, mapPoint, KRsightObstacleProjection);
    const float radius = kWatchHearing * KRElementActorNPC::mfHearingFactor;
    for (KRElementActorNPC* npc : engine.mlistNPC) {
        if (npc == nullptr || npc->GetPosture() == KRpostureDead || npc->mbUnconscious != 0) continue;
        const QLGeoVector3D& p = npc->mpSprite->mPosition3D;
        const float dx = p.x - at.x, dy = (p.y - at.y) * kInverseSin35, dz = p.z - at.z;
        if (dx * dx + dy * dy + dz * dz < radius * radius) npc->MarkForDeath();
    }
}

}  // namespace

bool KREngine::StateIsThrowInReach(const QLGeoPoint2D& mapPoint) const {
    const KRElementProjectile* preview = mpPreviewProjectile.get();
    if (preview == nullptr) return false;
    const ThrowKind* kind = ThrowOf(preview->muwObjectType);
    KRElementActorPC* thrower = kind != nullptr ? this->*(kind->thrower) : nullptr;
    if (thrower == nullptr || thrower->IsInMotion()) return false;
    return StateIsThrowInRange(preview->muwObjectType, mapPoint);
}

bool KREngine::StateIsThrowInRange(uint16_t type, const QLGeoPoint2D& mapPoint) const {
    const ThrowKind* kind = ThrowOf(type);
    KRElementActorPC* thrower = kind != nullptr ? this->*(kind->thrower) : nullptr;
    if (thrower == nullptr || mpFastFindGrid == nullptr) return false;
    const KRSprite& body = *thrower->mpSprite;
    QLGeoPoint3D aim;
    mpFastFindGrid->Convert2DTo3D(aim, mapPoint, KRsightObstacleBit8);
    const QLGeoVector3D d(aim.x - body.mPosition3D.x, aim.y - body.mPosition3D.y, aim.z - body.mPosition3D.z);
    return d.x * d.x + (kReachYWeight * d.y) * (kReachYWeight * d.y) + d.z * d.z <= kind->limit;
}

bool KREngine::StateIsValidTrajectory(const QLGeoPoint2D&, const QLGeoPoint2D& mapPoint) {
    if (mpJumpPreviewCharacter != nullptr && mpJumpPreviewHorse != nullptr) return StateIsValidJumpPreview();
    KRElementProjectile* preview = mpPreviewProjectile.get();
    if (preview == nullptr) return false;
    const uint16_t type = preview->muwObjectType;
    if (type == KRElementObject::kTypeKnife) {
        KRElement* target = nullptr;
        bool unused = false;
        if (mpBrannock == nullptr || !StateIsFocusableKnifeThrow(mapPoint, unused, &target) || target == nullptr) {
            mbPreviewShown = 0;
            return false;
        }
        preview->DeleteTrajectory();
        QLGeoPoint3D eyes;
        mpBrannock->ComputeEyesPoint(eyes, mpBrannock->mpSprite->mulPosture);
        preview->mThrowOrigin = eyes;
        preview->mlistTrajectory.InsertLast(new KRpointTrajectory{KnifeAim(*target), KRElementProjectile::kStepTicks});
        mbPreviewShown = 1;
        return true;
    }
    if (mlHoverCounter <= 1) {
        mbPreviewShown = 0;
        return false;
    }
    if (!mbPreviewShown) {
        preview->DeleteTrajectory();
        if (type == KRElementObject::kTypeWatch) {
            preview->ComputeWatchRadiusDisplay(mpointCursorPrevious);
        } else if (type == KRElementObject::kTypeBalloon) {
            if (mpPellam == nullptr) return false;
            QLGeoPoint3D hand;
            mpPellam->ComputeHandPoint(hand, FacingTo(*mpPellam, mpointCursorPrevious.x, mpointCursorPrevious.y), kBalloonHandAnimation, 0);
            preview->mfFloatingHeight = std::max(mpPellam->mpSprite->mPosition3D.z + kBalloonRise, kBalloonFloor);
            preview->mvDrift = mvBalloonDrift;
            preview->ComputeBalloonTrajectoryDisplay(hand);
        } else if (const ThrowKind* kind = ThrowOf(type)) {
            KRElementActorPC* thrower = this->*(kind->thrower);
            if (thrower == nullptr || mpFastFindGrid == nullptr) return false;
            QLGeoPoint3D aim;
            mpFastFindGrid->Convert2DTo3D(aim, mpointCursorPrevious, KRsightObstacleBit8);
            // A stone thrown at a villain is aimed at his eyes and leads him.
            KRElementActorNPC* villain = nullptr;
            if (type == KRElementObject::kTypeStone && StateIsNPCFocusableStone(mapPoint, &villain) &&
                villain != nullptr) {
                QLGeoPoint3D second, third;
                villain->ComputeDetectionPoints(aim, second, third);
            } else {
                villain = nullptr;
            }
            QLGeoPoint3D hand;
            thrower->ComputeHandPoint(hand, FacingTo(*thrower, aim.x, aim.y), kind->handAnimation, 0);
            const QLGeoVector3D d(aim.x - hand.x, aim.y - hand.y, aim.z - hand.z);
            const float distance = d.x * d.x + (kReachYWeight * d.y) * (kReachYWeight * d.y) + d.z * d.z;
            if (distance > kind->limit) return false;
            const float apex = distance < kind->nearBelow ? kind->nearApex : kind->farApex;
            preview->ComputeTrajectory(hand,
                                       preview->ComputeInitialThrowVelocity(d, apex, kind->gravity, villain));
            if (type == KRElementObject::kTypeCard || type == KRElementObject::kTypePeanuts) {
                // Cards and peanuts must land where the NPCs can walk to them.
                const KRSector* sector = preview->mpSprite->mpSector;
                const auto* lift = dynamic_cast<const KRSectorLift*>(sector);
                if (sector == nullptr ||
                    ((sector->mulType & KRsectorTypeLift) != 0 && (lift == nullptr || lift->mulLiftKind != 1))) {
                    mbPreviewShown = 0;
                    mbHoverConsumed = 1;
                    return false;
                }
            }
        } else {
            return mbPreviewShown != 0;
        }
        mbPreviewShown = 1;
    }
    if (type == KRElementObject::kTypeWatch) ThrowPreviewMarkWatchListeners(*this, mapPoint);
    return mbPreviewShown != 0;
}

// The jump onto the horse the leader points at, computed once per rest of
// the pointer into the engine's jump path.
bool KREngine::StateIsValidJumpPreview() {
    KRElementActorPC* rider = mpJumpPreviewCharacter;
    KRElementActorHorse* horse = mpJumpPreviewHorse;
    if (mlHoverCounter <= 1 || mbPreviewShown != 0) return mbPreviewShown != 0;
    QLGeoPoint2D takeOff;
    QLGeoPoint3D top;
    if (!horse->IsJumpable(rider, takeOff, top)) {
        mbPreviewShown = 0;
        return false;
    }
    const QLGeoVector3D& mount = horse->mpSprite->mPosition3D;
    const QLGeoPoint3D start(mount.x, mount.y, mount.z + kJumpPreviewSaddle);
    float z = 0.0f;
    if (const QLGeoPlane3D* plane = rider->mpSprite->mpPlane; plane != nullptr && plane->zb != 1.0f)
        z = (plane->za * takeOff.x + plane->zb * takeOff.y + plane->zc) / (1.0f - plane->zb);
    const QLGeoPoint3D landing(takeOff.x, takeOff.y + z, z);
    const float apex = (top.z - (start.z + landing.z) * 0.5f) * 0.5f;
    QLGeoVector3D velocity = KRElementActorPC::ComputeInitialHorseJumpVelocity(
        QLGeoVector3D(landing.x - start.x, landing.y - start.y, landing.z - start.z), apex, 1.0f);
    velocity.z *= 0.6f;
    KRElementActorPC::ComputeTrajectoryHorseJump(&mlistJumpTrajectory, start, landing, velocity);
    mlistJumpTrajectory.InsertLast(new KRpointTrajectory{landing, kJumpPreviewTicks});
    mbPreviewShown = 1;
    return true;
}

