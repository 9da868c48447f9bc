// What an object does by itself: its tick by type (the watch's countdown
// and music, the snake lying in wait, the keg's blast), the keg's
// explosion, the warnings and all-clears explosives give the animals, the
// shadow zone it stands in, and the repulsive point that keeps walkers off.
#include <algorithm>
#include <cmath>

#include "engine/QLListUnique.h"
#include "game/IsOneOf.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRWatchMusic.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRElementTarget.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSourceClock.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorPatch.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "game/sprite/KRSprite.h"

namespace {
// The animal stimuli of explosives.
constexpr uint32_t kDynamiteDanger = 2;
constexpr uint32_t kKegDanger = 3;
constexpr uint32_t kAllClear = 4;
// Counted down only in the waiting row, so the pause starts after the strike has played out: 50
// ticks at 25 a second are two seconds without a new victim.
constexpr uint16_t kSnakeRest = 50;
// The noise a keg blast makes for the NPCs.
constexpr uint32_t kKegBlastNoise = 5;
// 1 / sin 35 degrees: a map y seen as an x.
constexpr float kFlatten = 1.7434468f;
// What an actor does that a snake leaves alone.
bool SnakeIgnores(uint32_t kind) {
    // The numbers are compared with GetCurrentKind(). A match only spares the actor for this tick,
    // since HourglassSnake asks again on the next one.
    return IsOneOf(kind, {0, 1, 7, 67, 84, 139, 192, 193, 211, 217, 218, 219, 220, 221, 237, 271});
}
constexpr uint16_t kTicksPerSecond = 25;

KRframeProgression Progression(uint32_t value) { return static_cast<KRframeProgression>(value); }
}  // namespace

// --- the tick ------------------------------------------------------------------------

bool KRElementObject::MovedThisTick() const {
    // The comparison is exact because mPositionTickAgo is a plain copy of the position: the
    // smallest step counts as movement. Before the first tick the copy is still (0, 0, 0), so an
    // object standing anywhere else reads as moved.
    const QLGeoVector3D& now = mpSprite->mPosition3D;
    return now.x != mPositionTickAgo.x || now.y != mPositionTickAgo.y || now.z != mPositionTickAgo.z;
}

// The type picks the work: the watch and the snake have ticks of their own, the other types play
// the row of meAnimation. Out of play, nothing is animated and the result is true; in play, it
// turns false once mbSpent is set.
bool KRElementObject::Hourglass() {
    // Taken before anything below can move the sprite, and for objects out of play too, so that
    // MovedThisTick compares with the start of this very tick.
    mPositionTickAgo = mpSprite->mPosition3D;
    if (!mbInPlay) {
        // With the flag down, a watch that returns to play while the clock runs publishes its
        // noise afresh.
        mbNoiseOn = 0;
        return true;
    }
    KRSprite& sprite = *mpSprite;
    switch (muwObjectType) {
        case kTypeWatch: HourglassWatch(); break;
        case kTypeKeg:
            // PerformAction must stay the first operand: it advances the row on every tick, also
            // while the keg rests. Its end matters only for the blast row.
            if (sprite.PerformAction(nullptr, meAnimation, Progression(0), false) == KRSprite::kEnded &&
                meAnimation == kBlastAnimation) {
                SetObjectAnimation(kRestingAnimation);
                // The blast is over: the NPCs forget the spent keg.
                KRElementActorNPCInterface::DeleteObjectForAllNPC(this);
                // From the next tick on the early return above applies. mbSpent is not touched
                // here, so the end of the blast alone does not make the tick return false.
                mbInPlay = 0;
            }
            break;
        case kTypeSnake: HourglassSnake(); break;
        case kTypeTether: sprite.PerformAction(nullptr, meAnimation, Progression(meAnimation == 21 ? 8 : 10), false); break;
        default: sprite.PerformAction(nullptr, meAnimation, Progression(0), false); break;
    }
    return mbSpent == 0;
}

// The clock source decides whether the music plays. The watch only copies changes of that state
// into the shared KRWatchMusic::mnoise, and mbNoiseOn remembers what it published last, so nothing
// is rewritten while the state holds.
void KRElementObject::HourglassWatch() {
    KRSprite& sprite = *mpSprite;
    sprite.PerformAction(nullptr, kRestingAnimation, Progression(0), false);
    const KRSound* sound = KRSound::mpSound;
    KRSoundSourceClock* clock = sound != nullptr ? sound->GetClockSource() : nullptr;
    const bool running = clock != nullptr && clock->mbRunning != 0;
    KRnoise& noise = KRWatchMusic::mnoise;
    // The type is set first because SetVolumeFromType derives the volume from it; the same order
    // holds for the start of the music below.
    if (mbNoiseOn && !running) {
        noise.mulType = KRWatchMusic::kSilent;
        KRWatchMusic::SetVolumeFromType(noise);
        mbNoiseOn = 0;
    } else if (!mbNoiseOn && running) {
        sprite.GetPosition(noise.mposition);
        // On a layer the music comes from where Brannock could stand by it.
        const KREngine* engine = KREngine::mpEngine;
        const KRElement* brannock = engine != nullptr ? KRElementOf(engine->mpBrannock) : nullptr;
        const KRFastFindGrid* grid = GetGrid();
        if (sprite.muwLevel != 0xFFFF && brannock != nullptr && grid != nullptr) {
            const KRSprite& body = *brannock->mpSprite;
            // The box has the size of Brannock's present posture and is laid over the watch. The
            // search shifts it to a free place and its centre becomes the noise's position: a box
            // from (10, 40) to (30, 60) gives (20, 50). If no place is found, the watch's own
            // position stays.
            QLGeoBoundingBox2D box = *body.GetMoveBox(body.mulPosture) + QLGeoVector2D(sprite.mPositionMap);
            if (grid->FindAutorizedPosition(box, sprite.muwLevel)) {
                noise.mposition.mfX = (box.GetMin().x + box.GetMax().x) * 0.5f;
                noise.mposition.mfY = (box.GetMin().y + box.GetMax().y) * 0.5f;
            }
        }
        // The detour through a signed integer keeps negative heights defined: -3.7 is cut to -3
        // and wraps to 65533, whereas a negative float converted straight to an unsigned type is
        // undefined in C++.
        noise.muwValue = static_cast<uint16_t>(static_cast<int32_t>(sprite.mPosition3D.z));
        noise.mulType = KRWatchMusic::kPlaying;
        KRWatchMusic::SetVolumeFromType(noise);
        mbNoiseOn = 1;
    }
    // The number is shown before the countdown drops: a count of 250 shows 10 at once, 9 after 25
    // more ticks, and 1 as the last. Zero has to be excluded, as 0 % 25 is 0 too and an idle watch
    // would show a number on every tick.
    if (muwCountdown != 0 && muwCountdown % kTicksPerSecond == 0) {
        if (KRTitbitsInterface* titbits = KRTitbitsInterface::mpTitbitsInterface)
            titbits->AddTitbit(QLGeoPoint3D(0.0f, -10.0f, 2.0f), 0, KRtitbitNumber, this,
                               static_cast<uint16_t>(muwCountdown / kTicksPerSecond), nullptr, false, 0);
    }
    // The count runs down with or without a clock, and reaching zero triggers the start just once.
    // `running` was read earlier in this tick, so the noise of a music started here is published
    // on a later tick.
    if (muwCountdown != 0 && --muwCountdown == 0 && clock != nullptr) clock->Start(sprite.mPositionMap);
}

// meAnimation is the snake's state. Waiting turns to striking when an actor comes in reach, and
// striking returns to waiting when its row ends. Instruct can also put the snake into the striking
// or dying row; in any other row this tick does nothing.
void KRElementObject::HourglassSnake() {
    KRSprite& sprite = *mpSprite;
    switch (meAnimation) {
        case kSnakeWaitingAnimation: {
            // At the row's action frame it hisses.
            if (sprite.PerformAction(nullptr, kSnakeWaitingAnimation, Progression(5), false) == KRSprite::kActionPoint)
                Sssssssssssssssssss();
            // Only the search for a victim is suspended; the row above has already advanced, so a
            // resting snake still moves and hisses.
            if (muwSnakeRest != 0) {
                --muwSnakeRest;
                return;
            }
            const KRFastFindGrid* grid = GetGrid();
            // Both ends are raised by 3. This cancels out in the distance but lifts the line that
            // IsReachable tests off the two positions.
            const QLGeoVector3D from = sprite.mPosition3D + QLGeoVector3D(0.0f, 0.0f, 3.0f);
            // The first actor in reach is struck; the distance is weighed
            // first, as most actors are far away.
            auto strikes = [&](KRElementActor* actor) {
                if (actor == nullptr) return false;
                const QLGeoVector3D to = actor->mpSprite->mPosition3D + QLGeoVector3D(0.0f, 0.0f, 3.0f);
                // The map shows depth shortened, so y is stretched back before measuring. An actor
                // 20 to the side is in reach, one 20 further down the map counts as 34.9 away and
                // is not.
                const QLGeoVector3D v(to.x - from.x, (to.y - from.y) * kFlatten, to.z - from.z);
                const float norm = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
                // The largest component gives a cheap rejection, the squares the true radius of
                // 30. A stretched vector of (25, 20, 0) passes the first test but fails the
                // second, with 1025 against 900.
                if (!(norm < 30.0f && v.x * v.x + v.y * v.y + v.z * v.z < 900.0f)) return false;
                if (actor->mulType == KRelementTypeTobin || actor->mpSprite->mulPosture == KRpostureDead ||
                    actor->IsRiding() || SnakeIgnores(actor->GetCurrentKind()))
                    return false;
                // The sight line comes last because it is the costly test and few actors get this
                // far. Without a grid nothing can block the strike.
                if (grid != nullptr &&
                    !grid->IsReachable(QLGeoPoint3D(from.x, from.y, from.z), QLGeoPoint3D(to.x, to.y, to.z), false))
                    return false;
                sprite.muwDirection = sprite.muwDesiredDirection =
                    static_cast<uint16_t>(QLGeoVector2D(v.x, v.y).GetSector0to15(1.0f));
                // The victim is halted now, but the bite follows only when the striking row ends.
                // Its distance is not measured again then.
                actor->Stop(8, false);
                mpVictim = actor;
                SetObjectAnimation(kSnakeStrikingAnimation);
                muwSnakeRest = kSnakeRest;
                return true;
            };
            const KREngine* engine = KREngine::mpEngine;
            if (engine == nullptr) return;
            // The search ends at the first hit, so one tick yields one victim at most. NPCs are
            // asked before the playable characters, whichever stands nearer.
            for (KRElementActorNPC* npc : engine->mlistNPC)
                if (strikes(KRElementActorOf(npc))) return;
            for (KRElementActorPC* character : engine->mlistPC) {
                KRElement* element = KRElementOf(character);
                if (element != nullptr && strikes(element->AsActor())) return;
            }
            return;
        }
        case kSnakeStrikingAnimation:
            if (sprite.PerformAction(nullptr, kSnakeStrikingAnimation, Progression(0), false) != KRSprite::kEnded)
                return;
            Sssssssssssssssssss();
            // The victim can be none here, because Instruct starts this row without choosing one.
            // The strike then plays and hisses but bites nobody.
            if (mpVictim != nullptr && mpSequenceManager != nullptr) {
                auto* bite = new KRSequenceElement;
                bite->AsQuickSequence(1, KRcommandBitten, mpVictim, 0, false,
                                      KRSequenceElement::kNoAnimation, false);
                mpSequenceManager->LaunchSequenceElement(bite);
            }
            SetObjectAnimation(kSnakeWaitingAnimation);
            return;
        case kSnakeDyingAnimation:
            // The posture changes on the tick the row starts, not when it ends, so the snake
            // already counts as dead while it is still dying on screen.
            if (sprite.PerformAction(nullptr, kSnakeDyingAnimation, Progression(12), false) == KRSprite::kStarted)
                SetPosture(KRpostureDead);
            return;
        default: return;
    }
}

// --- the explosion -------------------------------------------------------------------

void KRElementObject::Explode() {
    // The blast row is also the keg's state: Hourglass waits for its end to take the keg out of
    // play, and Instruct refuses a second explosion while it is set. The frame reset makes it run
    // from the beginning.
    SetObjectAnimation(kBlastAnimation);
    mpSprite->ResetSpriteFrame(false);
    KRElementActor::Explosion(this, 400, 80, 200);
    const QLGeoVector3D& at = mpSprite->mPosition3D;
    KRElementTarget::BlastAlert(QLGeoPoint3D(at.x, at.y, at.z), 200, this);
    KRposition position;
    mpSprite->GetPosition(position);
    KRElementActorNPCInterface::MakeNoise(kKegBlastNoise, position, at.z, nullptr);
    // Follows the explosion, so the warned animals hear the all clear only after the blast has
    // been dealt out.
    GiveAllClearToAllAnimals();
    ApplyPatchesOfBlast();
}

void KRElementObject::ApplyPatchesOfBlast() {
    // The blast opens the background patches whose area holds the object:
    // the patch sectors of its block, those without trigger lines.
    KRFastFindGrid* grid = GetGrid();
    if (grid == nullptr || !grid->IsReady()) return;
    const QLGeoPoint2D at = mpSprite->mPositionMap;
    int32_t x = 0, y = 0;
    if (!grid->BlockOfPoint(at, x, y)) return;
    QLListUnique<KRSector*> sectors;
    grid->GetSectors(sectors, grid->BlockNumber(mpSprite->muwLevel, x, y), KRsectorTypePatch);
    for (KRSector* sector : sectors) {
        if (sector == nullptr || (sector->mulType & KRsectorTypeExtra) != 0) continue;
        // The bounding box weeds out most sectors cheaply; only the exact shape decides, since a
        // point can lie in the box of a slanted area and still be outside it.
        if (!sector->mBoundingBox.IsInside_p(at) || !sector->IsInside_p(at)) continue;
        // A patch found through two of its areas, or already changing, is
        // applied once.
        auto* area = dynamic_cast<KRSectorPatch*>(sector);
        KRPatch* patch = area != nullptr ? area->mpPatch : nullptr;
        if (patch != nullptr && !patch->mbApplied && !patch->mbTransitionPending) patch->Apply();
    }
}

// The box is laid around the place where the charge will go off, not always where it is now: a keg
// counts where it stands, dynamite where its flight ends. Other types warn nobody.
void KRElementObject::YouWillNotKillAnyAnimalsWillYou() {
    QLGeoPoint2D centre;
    QLGeoVector2D half;
    uint32_t stimulus = 0;
    if (muwObjectType == kTypeKeg) {
        centre = mpSprite->mPositionMap;
        // The height is the width times sin 35 degrees, a square on the ground as the map shows
        // it: 240 / 1.7434468 is 137.66. A keg at (1000, 800) thus warns from x 760 to 1240 and
        // from y 662 to 938. Dynamite uses half of both values.
        half = QLGeoVector2D(240.00002f, 137.65836f);
        stimulus = kKegDanger;
    } else if (muwObjectType == kTypeDynamite) {
        const auto* projectile = dynamic_cast<const KRElementProjectile*>(this);
        QLGeoVector3D landing = mpSprite->mPosition3D;
        // An empty trajectory has no last point to index, so dynamite without a flight is taken to
        // go off where it is.
        if (projectile != nullptr && !projectile->mlistTrajectory.IsEmpty()) {
            const QLGeoPoint3D& last = projectile->mlistTrajectory[projectile->mlistTrajectory.Count() - 1]->mPoint;
            landing = QLGeoVector3D(last.x, last.y, last.z);
        }
        // Turns the 3D point into a map point by taking the height off y: (300, 500, 40) becomes
        // (300, 460). The animals are compared by map position too.
        centre = QLGeoPoint2D(landing.x, landing.y - landing.z);
        half = QLGeoVector2D(120.00001f, 68.82918f);
        stimulus = kDynamiteDanger;
    } else {
        return;
    }
    const QLGeoBoundingBox2D box(centre.x - half.x, centre.y - half.y, centre.x + half.x, centre.y + half.y);
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return;
    for (KRElement* element : engine->marrayElements) {
        // The type bits sort out other elements before the dearer cast.
        if (element == nullptr || (element->mulType & 7) != 3) continue;
        auto* animal = dynamic_cast<KRElementActorAnimal*>(element);
        if (animal == nullptr || !box.IsInside_p(animal->mpSprite->mPositionMap)) continue;
        // Think receives only the stimulus, so the place of the danger has to be stored in the
        // animal beforehand.
        animal->mpointDanger = centre;
        animal->Think(stimulus);
        mlistAlertedAnimals.InsertLast(animal);
    }
}

void KRElementObject::GiveAllClearToAllAnimals() {
    for (KRElementActorAnimal* animal : mlistAlertedAnimals)
        if (animal != nullptr) animal->Think(kAllClear);
    // Emptying the list makes a second call harmless: it finds nobody left to inform. The animals
    // themselves belong to the level.
    mlistAlertedAnimals.Destroy();
}

// The snake hisses: every hostile character that notices it thinks of it
// at once.
void KRElementObject::Sssssssssssssssssss() {
    constexpr uint32_t kHissStimulus = 23;
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return;
    for (KRElementActorNPC* npc : engine->mlistNPC) {
        KRElementActor* actor = KRElementActorOf(npc);
        // The low five bits of the type tell the villains apart; other NPCs never get the
        // stimulus.
        if (actor == nullptr || (actor->mulType & 0x1F) != KRelementTypeVillain) continue;
        auto* mind = dynamic_cast<KRElementActorNPCInterface*>(actor);
        if (mind != nullptr && mind->NoticesObject(this)) mind->ReceiveStimulus(kHissStimulus);
    }
}

// --- shadow zones --------------------------------------------------------------------

uint32_t KRElementObject::ComputeShadowZone() const {
    // The object is in a zone when its 3D point lies inside the volume of a sight obstacle: within
    // its outline, not above its top and, for a raised obstacle, not below its underside. The
    // first obstacle that fits gives its number.
    const KRFastFindGrid* grid = GetGrid();
    if (grid == nullptr) return kNoShadowZone;
    const QLGeoVector3D& at = mpSprite->mPosition3D;
    const QLGeoPoint2D point(at.x, at.y);
    float height = at.z;
    // In its other animations a tether is sampled 15 higher. Standing at height 0, it is then no
    // longer shaded by an obstacle whose top is at 10.
    if (muwObjectType == kTypeTether && !(meAnimation == 1 || meAnimation == 7 || meAnimation == 21)) height += 15.0f;
    int32_t x = 0, y = 0;
    if (!grid->BlockOfPoint(point, x, y)) return kNoShadowZone;
    QLListUnique<KRSightObstacle*> obstacles;
    grid->GetObstacles(obstacles, grid->BlockNumber(0, x, y), KRsightObstacleSight);
    for (const KRSightObstacle* obstacle : obstacles) {
        if (obstacle->mubFlag == 1 || !obstacle->mBoundingBox.IsInside_p(point) || !obstacle->mPolygon.IsInside_p(point))
            continue;
        // The planes may slope, so their heights are worked out at this very point.
        const float top = obstacle->mTopPlane.ComputeZ(point.x, point.y);
        if (height > top) continue;
        // An obstacle on the ground has no lower limit. For a raised one spanning heights 60 to
        // 100, an object at 0 is underneath and not in its zone.
        if (!obstacle->mbOnGround && height < obstacle->mBottomPlane.ComputeZ(point.x, point.y)) continue;
        return obstacle->mulNumber;
    }
    return kNoShadowZone;
}

// The zone is searched again only after a move or a change of posture; otherwise the stored one is
// returned. The stored posture starts as 0xFFFFFFFF, so the first call at night searches unless
// InitializeShadowZone has run. By day the answer is none and the stored zone is left alone.
uint32_t KRElementObject::GetShadowZone() {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr || !engine->mbNight) return kNoShadowZone;
    KRSprite& sprite = *mpSprite;
    const QLGeoVector3D &now = sprite.mPosition3D, &before = sprite.mPreviousPosition3D;
    const bool still = now.x == before.x && now.y == before.y && now.z == before.z;
    if (still && sprite.mulPosture == mulShadowPosture) return mulShadowZone;
    mulShadowPosture = sprite.mulPosture;
    const KRFastFindGrid* grid = GetGrid();
    int32_t x = 0, y = 0;
    // Off the map the zone last found stays.
    if (grid == nullptr || !grid->BlockOfPoint(QLGeoPoint2D(sprite.mPosition3D.x, sprite.mPosition3D.y), x, y))
        return kNoShadowZone;
    mulShadowZone = ComputeShadowZone();
    return mulShadowZone;
}

uint32_t KRElementObject::InitializeShadowZone() {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr || !engine->mbNight) {
        mulShadowZone = kNoShadowZone;
        return mulShadowZone;
    }
    // The positions are brought up to date first, since ComputeShadowZone reads the 3D point.
    // Noting the posture lets the next GetShadowZone use this result for an object that stands
    // still.
    mpSprite->ComputePositionAll();
    mulShadowPosture = mpSprite->mulPosture;
    mulShadowZone = ComputeShadowZone();
    return mulShadowZone;
}

// --- repulsion -----------------------------------------------------------------------

void KRElementObject::GetRepulsiveObjects(QLList<KRRepulsivePoint*>& points, QLList<KRRepulsiveLine*>&,
                                          KRPositionInterface*) {
    // Items such as bottles, cards or knives do not push walkers away. A tether or a Gatling gun
    // does so only in animations 1 and 7.
    const bool repels = IsOneOf(muwObjectType, {kTypeScarecrow, kTypeKeg, kTypeFlaskSupply, kTypeDynamiteSupply,
                                                kTypeBarrel, kTypeLuminaSupply, kTypeHealingSupply,
                                                kTypePeanutSupply, kTypeCartridgeSupply, kTypeBottleSupply}) ||
                        ((muwObjectType == kTypeTether || muwObjectType == kTypeGatling) &&
                         (meAnimation == 1 || meAnimation == 7));
    if (!repels) return;
    mRepulsivePoint.x = mpSprite->mPositionMap.x;
    mRepulsivePoint.y = mpSprite->mPositionMap.y;
    mRepulsivePoint.SetForce(3.0f, 10.0f);
    // The list receives the address of a member, refreshed on each call. The object must outlive
    // the list's use of it, and the list must not delete it.
    points.InsertLast(&mRepulsivePoint);
}
