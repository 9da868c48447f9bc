/*
 * Moves a vehicle tick by tick along its path, with smoke, sounds and jolting parts. Hourglass
 * drives it: while mpCurrentWaypoint is null the vehicle is under way, and Update adjusts the
 * speed and hands one step to Move. Once the goal is reached, that waypoint becomes current and
 * ExecuteWayPoint runs its program, then picks the next goal. Move shifts the sprite, its points,
 * the hooked actor, the carried shapes and the parts by one vector, so they stay together apart
 * from the jolts.
 */
#include <algorithm>
#include <cmath>

#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementMobile.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSource.h"
#include "game/spatial/KRPath.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoPoint3D.h"
#include "platform/zarsdlfw.h"

namespace {
// Animal stimuli: flee from the track, and all clear.
constexpr uint32_t kMotionFleeTrain = 3;
constexpr uint32_t kMotionAllClear = 4;
constexpr float kMotionDangerHalf = 50.0f;

KRSound* MotionSound() { return KRSound::mpSound; }

// Starts the source again at the point.
void MotionRestartAt(KRSoundSource* source, const QLGeoPoint2D& at) {
    KRSound* sound = MotionSound();
    if (source == nullptr || sound == nullptr) return;
    if (source->mbActive) sound->DeactivateSoundSource(source);
    source->mvectorPoints.assign(1, at);
    source->mbChanged = 1;
    sound->ActivateSoundSource(source);
}
}  // namespace

// Smoke and sounds come before the wait check, so a locomotive keeps puffing during a wait but not
// while halted.
bool KRElementMobile::Hourglass() {
    if (!mbInPlay || mbHalted) return true;
    if (mbLocomotive) {
        const float s = std::fabs(mfSpeed);
        if (mlSmokeCountdown == 0) {
            // The new count is lowered again in this same tick. With an interval of 5, speed 2.5
            // gives 3 and so a puff every third tick; above speed 4 there is one every tick.
            mlSmokeCountdown = s > 4.0f ? 1 : mlSmokeInterval - static_cast<int32_t>(std::trunc(s));
            if (KRTitbitsInterface* titbits = KRTitbitsInterface::mpTitbitsInterface)
                titbits->AddTitbit(QLGeoPoint3D(mChimneyPoint.x, mChimneyPoint.y, mChimneyPoint.z),
                                   mpSprite->muwLevel, KRtitbitMobilePuff, this, 0, nullptr, false,
                                   mpSprite->mlDisplayOrderBias);
        }
        PlaySounds(s);
        --mlSmokeCountdown;
    }
    if (mulWaitTicks != 0) {
        // The tick that ends the wait still returns, so the vehicle goes on one tick later. A
        // blocked track puts the count back to 1, which repeats the test each tick.
        --mulWaitTicks;
        // A train waits at its stop until its track ahead is clear.
        if (mulWaitTicks == 0 && mpRailroadSector != nullptr && !mpRailroadSector->IsFreeForTrain()) mulWaitTicks = 1;
        return true;
    }
    if (mpCurrentWaypoint == nullptr) {
        Update();
        if (!mpSprite->IsGoalReached()) return true;
        if (mpPath == nullptr || mpPath->mpWaypoints == nullptr ||
            mpPath->mubCurrentWaypoint >= mpPath->mpWaypoints->Count())
            return true;
        // Until ExecuteWayPoint clears this again, later ticks skip Update and go straight to the
        // program.
        mpCurrentWaypoint = (*mpPath->mpWaypoints)[mpPath->mubCurrentWaypoint];
    }
    ExecuteWayPoint();
    return true;
}

void KRElementMobile::PlaySounds(float s) {
    KRSound* sound = MotionSound();
    if (mulSoundTime != 0) {
        --mulSoundTime;
    } else if (s > 0.2f) {
        // The pause shrinks with speed: 2 gives -3.334 + 19.667, cut to 16, and 5 gives 11.
        mulSoundTime = s > 5.0f ? 8u : static_cast<uint32_t>(std::trunc(-1.667f * s + 19.667f));
        KRSoundSource* source = nullptr;
        if (mubNextRunningSound == 1) {
            source = mpRunningSoundA;
            mubNextRunningSound = 0;
        } else {
            source = mpRunningSoundB;
            mubNextRunningSound = 1;
        }
        MotionRestartAt(source, mFrontPoint);
    } else {
        mulSoundTime = 1;
    }
    if (mpBrakeSound == nullptr || sound == nullptr) return;
    // Braking starts the sound, but speed alone ends it: it stays on from 0.3 to just under 2,
    // even once the target is reached and the acceleration is back at 0.
    if (!mbBrakeSoundPlaying && mfAcceleration < 0.0f) {
        sound->ActivateSoundSource(mpBrakeSound);
        mbBrakeSoundPlaying = 1;
    }
    if (!mbBrakeSoundPlaying) return;
    if (s >= 2.0f || s < 0.3f) {
        sound->DeactivateSoundSource(mpBrakeSound);
        mbBrakeSoundPlaying = 0;
    } else {
        mpBrakeSound->mvectorPoints.assign(1, mFrontPoint);
        mpBrakeSound->mbChanged = 1;
    }
}

void KRElementMobile::Update() {
    if (!mbInPlay) return;
    if (mfAcceleration != 0.0f) {
        mfSpeed += mfAcceleration;
        if ((mfAcceleration > 0.0f && mfSpeed >= mfTargetSpeed) || (mfAcceleration < 0.0f && mfSpeed <= mfTargetSpeed)) {
            mfSpeed = mfTargetSpeed;
            mfAcceleration = 0.0f;
        }
    }
    if (mfSpeed == 0.0f) return;
    Move(mpSprite->mIncrementMap * mfSpeed);
    if (mpRailroadSector != nullptr) YouWillNotKillAnyAnimalsWillYou();
}

void KRElementMobile::SetPartsAnimationFactor() {
    // Speed 4 gives 0.25; speed 0 has no reciprocal. Move calls this at each step, which also
    // lifts the freeze that a wait command puts on the parts.
    const float factor = mfSpeed == 0.0f ? KRElementFXMasked::kFrozenFactor : 1.0f / mfSpeed;
    for (KRElementFXMasked* part : marrayParts) part->mfAnimationFactor = factor;
}

void KRElementMobile::Move(const QLGeoVector2D& v) {
    mpSprite->mPreviousPositionMap = mpSprite->mPositionMap;
    mpSprite->MoveMap(v);
    mInteractionPoint += v;
    mFrontPoint += v;
    mRearPoint += v;
    if (mpHookedActor != nullptr) {
        mpHookedActor->mpSprite->MoveMap(v);
        mpHookedActor->mpSprite->ComputePositionAll();
    }
    // The obstacles, the moving sector, its lines and points, the chimney.
    MoveCarried(v);
    SetPartsAnimationFactor();
    // An offset changes by at most r a step and stays within 1 on each axis. At speed 4, r is 0.4:
    // an offset of 0.8 with a draw of 32767 comes to 1.2 and is clamped to 1.
    const float r = 0.1f * mfSpeed;
    for (int i = 0; i < marrayParts.Count(); ++i) {
        KRSprite& sprite = *marrayParts[i]->mpSprite;
        if (!mbJolting || i >= marrayJoltOffsets.Count()) {
            sprite.MoveMap(v);
        } else {
            QLGeoVector2D& o = marrayJoltOffsets[i];
            // The old offset is taken back first; otherwise the jolts would add up and the part
            // would drift off the vehicle.
            sprite.MoveMap(QLGeoVector2D(-o.x, -o.y));
            o.x = std::clamp(o.x + static_cast<float>(vardrand()) / 32767.0f * 2.0f * r - r, -1.0f, 1.0f);
            o.y = std::clamp(o.y + static_cast<float>(vardrand()) / 32767.0f * 2.0f * r - r, -1.0f, 1.0f);
            sprite.MoveMap(QLGeoVector2D(v.x + o.x, v.y + o.y));
        }
        sprite.ComputePositionAll();
        // A rail vehicle's parts keep the order of their track.
        if (mpRailroadSector == nullptr) sprite.InitializeDisplayOrder(false);
        sprite.ComputeDisplayOrder(nullptr, true);
    }
}

// Works by changes: the warned list remembers who was told, so an animal hears once on entering
// the square and once on leaving it. Update calls this only after a move, so a standing vehicle
// gives no all clear.
void KRElementMobile::YouWillNotKillAnyAnimalsWillYou() {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return;
    const QLGeoBoundingBox2D danger(mFrontPoint.x - kMotionDangerHalf, mFrontPoint.y - kMotionDangerHalf,
                                    mFrontPoint.x + kMotionDangerHalf, mFrontPoint.y + kMotionDangerHalf);
    for (KRElement* element : engine->marrayElements) {
        if (element == nullptr || (element->mulType & 7) != 3) continue;
        auto* animal = dynamic_cast<KRElementActorAnimal*>(element);
        if (animal == nullptr) continue;
        const bool inside = danger.IsInside_p(animal->mpSprite->mPositionMap);
        const int warned = mlistWarnedAnimals.Find(animal);
        if (inside && warned < 0) {
            // Must be set before Think, which is passed only the stimulus.
            animal->mpointDanger = mFrontPoint;
            animal->Think(kMotionFleeTrain);
            mlistWarnedAnimals.InsertLast(animal);
        } else if (!inside && warned >= 0) {
            animal->Think(kMotionAllClear);
            mlistWarnedAnimals.Delete(warned, warned);
        }
    }
}

namespace {
// The part's row for the animation plus `extra`; the row it plays when its
// sprite has none for that animation.
void MotionPlayRow(KRSprite& sprite, uint32_t animation, uint16_t extra) {
    // An animation outside the table or without a row leaves the current row. Otherwise a first
    // row of 20 and an extra of 3 give row 23.
    if (animation < static_cast<uint32_t>(sprite.marrayRowOfAnimation.Count())) {
        const uint16_t first = sprite.marrayRowOfAnimation[static_cast<int>(animation)];
        if (first != KRSprite::kNoRow) sprite.muwRow = static_cast<uint16_t>(first + extra);
    }
    sprite.mulAnimation = animation;
    sprite.muwFrame = 0;
    sprite.muwWait = 0xFFFF;
    sprite.ResetSpriteFrame(false);
}
}  // namespace

void KRElementMobile::SetAnimationAllSprites(uint32_t animation) {
    mulCurrentAnimation = animation;
    for (KRElementFXMasked* part : marrayParts) MotionPlayRow(*part->mpSprite, animation, 0);
}

// Works on the last animation set, while SetAnimationAllSprites goes back to an animation's first
// row. A program that changes both has to give the animation first to keep the direction's row.
void KRElementMobile::SetDirectionInstantlyAllSprites(uint16_t direction) {
    for (KRElementFXMasked* part : marrayParts) {
        KRSprite& sprite = *part->mpSprite;
        sprite.muwDirection = sprite.muwDesiredDirection = direction & 15;
        MotionPlayRow(sprite, mulCurrentAnimation, direction);
    }
}
