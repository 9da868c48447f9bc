// The human in the saddle: seated at once at a level's start, the mount
// and its failure, riding along with the horse, firing from the saddle,
// getting off, being thrown, and the hits a rider takes while the horse
// carries them.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "game/KRheroRemark.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/sprite/KRSprite.h"

namespace {

// The toxin of Lirae's darts: one life point and the poison.
constexpr uint16_t kRiderToxin = 64870;
// What a rider thrown alive tells its AI.
constexpr uint32_t kThrownStimulus = 6;

}  // namespace

// --- seating -----------------------------------------------------------------------

void KRElementActorHuman::SitOnHorse(KRElementActorHorse* horse) {
    if (horse == nullptr) return;
    // Rider and horse point at each other, so both ends are set together; getting off, being
    // thrown and a failed mount each have to undo both.
    mpHorse = horse;
    horse->mpRider = this;
    meIdleAnimation = 16;
    // In the saddle at once: the ride idle would say so on its first tick.
    SetPosture(KRpostureRiding);
    KRSprite& sprite = *mpSprite;
    const uint16_t direction = static_cast<uint16_t>(horse->mpSprite->muwDirection & 15);
    sprite.muwDirection = sprite.muwDesiredDirection = direction;
    CopyPositionMapEtc(horse, false);
    // The horse is placed in the drawing order first, because DrawOnHorse sorts the load and the
    // rider relative to it.
    horse->mpSprite->ComputeDisplayOrder(nullptr, false);
    DrawOnHorse(horse);
}

void KRElementActorHuman::DrawOnHorse(KRElementActorHorse* horse) {
    if (horse == nullptr) return;
    // Stacks the sprites from the bottom up: the horse, then its attached object if there is one,
    // then the rider. The load must be sorted before the rider, who is placed against it; without
    // a load he is placed against the horse itself.
    const KRSprite* below = horse->mpSprite;
    if (KRElement* load = horse->mpAttachedObject != nullptr ? KRElementOf(horse->mpAttachedObject) : nullptr) {
        load->mpSprite->ComputeDisplayOrder(horse->mpSprite, false);
        below = load->mpSprite;
    }
    mpSprite->ComputeDisplayOrder(below, false);
}

// --- hits on a rider -----------------------------------------------------------------

bool KRElementActorHuman::SettleRiderHit(KRSequenceElement* element) {
    // Returns false only when a blow, blast, shot or knife comes to an amount of zero, and then
    // nothing has changed. Commands not handled here return true with no effect.
    const uint32_t command = element->meCommand;
    uint16_t amount = element->muwParameter1;
    if (command == KRcommandBlast) {
        // A blast weakens in a straight line with parameter 4 over parameter 3: a strength of 80
        // with 50 over 200 gives a share of 0.75 and so 60. A zero parameter 3 gives no damage
        // instead of a division by zero.
        const float share = element->muwParameter3 != 0
                                ? 1.0f - static_cast<float>(element->muwParameter4) /
                                             static_cast<float>(element->muwParameter3)
                                : 0.0f;
        const float scaled = share * static_cast<float>(element->muwParameter1);
        // Where parameter 4 exceeds parameter 3 the share is negative, and a negative float has no
        // defined conversion to an unsigned integer, so it becomes 0 here.
        amount = scaled > 0.0f ? static_cast<uint16_t>(scaled) : 0;
    }
    switch (command) {
        case KRcommandHit:
        case KRcommandBlowDown:
        case KRcommandStabbed:
        case KRcommandBlast: {
            if (amount == 0) return false;
            // A blow beyond what a life count holds leaves the rider dead,
            // not alive again past the count's bottom.
            if (!IsImmortal())
                mswLifePoints = static_cast<int16_t>(std::max<int32_t>(INT16_MIN, mswLifePoints - amount));
            if (mswLifePoints > 0) {
                KRElementActor* hitter = element->mpTarget != nullptr ? element->mpTarget->AsActor() : nullptr;
                GotHit(amount, hitter, false);
            }
            ShowDamage(amount);
            return true;
        }
        case KRcommandBullet:
        case KRcommandKnifeHit: {
            if (amount == 0) return false;
            // The toxin travels in the amount field as a marker, so it must be caught before the
            // subtraction below, which would take it for a wound of 64870 points. It costs a
            // living rider one point.
            if (amount == kRiderToxin) {
                if (!IsImmortal() && mswLifePoints > 0) --mswLifePoints;
                if (!IsPCType(mulType)) ThinkOverShot(nullptr, element->mPoint, true);
                ShowDamage(1);
                return true;
            }
            // Unlike a blow, a shot stops the count at 0 and shows only what was really lost: 50
            // against 30 points shows 30, while 20 against 50 shows 20 and leaves 30. An immortal
            // rider loses nothing but still shows the full amount.
            uint16_t shown = amount;
            if (!IsImmortal()) {
                if (mswLifePoints > static_cast<int32_t>(amount)) {
                    mswLifePoints = static_cast<int16_t>(mswLifePoints - amount);
                } else {
                    shown = static_cast<uint16_t>(mswLifePoints > 0 ? mswLifePoints : 0);
                    mswLifePoints = 0;
                }
            }
            ShowDamage(shown);
            return true;
        }
        case KRcommandConcussion:
            SetConcussionOfTheBrain(static_cast<uint16_t>(muwConcussion + (element->mulValue & 0xFFFF)), false);
            return true;
        default:
            return true;
    }
}

// --- the mount check ---------------------------------------------------------------------

bool KRElementActorHuman::CheckMount(KRSequenceElement* element, bool distance) {
    auto* horse = dynamic_cast<KRElementActorHorse*>(element->mpTarget);
    if (horse == nullptr) return false;
    const QLGeoVector2D apart = horse->mpSprite->mPositionMap - mpSprite->mPositionMap;
    // The largest single axis counts, not the straight distance: 30 by 39 passes, 40 on either
    // axis is too far.
    if (distance && apart.MaxNorm() >= 40.0f) return false;
    if (horse->GetCurrentKind() == 130 || horse->mpAttachedObject == nullptr || horse->mpRider != nullptr)
        return false;
    // A horse already awaiting this same human passes, so the check can be repeated. The
    // reservation is written last, after every refusal, so a failed check leaves the horse as it
    // was.
    if (horse->mpAwaitedRider != nullptr && horse->mpAwaitedRider != this) return false;
    horse->mpAwaitedRider = this;
    return true;
}

// --- orders ----------------------------------------------------------------------------

int32_t KRElementActorHuman::ExecuteRiding(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    int32_t result = KRexecuteResultRunning;
    switch (kind) {
        case 15:
            return ExecuteMount(order);
        case 16:
            result = Play(order, 16, 11);
            if (result == KRexecuteResultStarted) SetStates(KRpostureRiding, KRactionStateEmptyHanded);
            return result;
        case 17:
            return ExecuteFireFromSaddle(order);
        case 18:
        case 19:
            // The rider plays no animation of his own here: he repeats the result the horse stored
            // for itself, and with no horse the ride is over.
            result = mpHorse != nullptr ? mpHorse->mlExecuteResult : KRexecuteResultFinished;
            if (result == KRexecuteResultFinished) {
                SetStates(KRpostureRiding, KRactionStateEmptyHanded);
                return KRexecuteResultFinished;
            }
            if (result == KRexecuteResultStarted)
                SetStates(KRpostureRiding, kind == 18 ? KRactionStateActing : KRactionStateHurrying);
            return result;
        case 20: {
            KRElementActorHorse* horse = mpHorse;
            // The start tick below clears mpHorse, so on later ticks the horse is found again
            // through the order's target; the finish needs it to tie the horse up.
            if (horse == nullptr && order != nullptr) horse = dynamic_cast<KRElementActorHorse*>(order->mpTarget);
            result = Play(order, 20, 0);
            if (result == KRexecuteResultStarted) {
                SetStates(KRpostureStanding, KRactionStateEmptyHanded);
                if (horse != nullptr) {
                    if (horse->mpRider == this) horse->mpRider = nullptr;
                    horse->mpAwaitedRider = nullptr;
                    horse->mbTiedUp = 1;
                    horse->SetFollower(nullptr);
                }
                mpHorse = nullptr;
                meIdleAnimation = 0;
            }
            if (result == KRexecuteResultFinished) {
                if (horse != nullptr) horse->TieUpIffInParkingArea();
                mbRelocate = 1;
                mpointRelocate = sprite.GetCurrentPointMap();
            }
            return result;
        }
        case 21:
            return ExecuteThrownOff(order);
        case 114:
            return ExecuteFailedMount(order);
        default:
            return KRElementActor::Execute(order);
    }
}

// 15: getting into the saddle; a horse without its saddle throws the rider
// back at once (114).
int32_t KRElementActorHuman::ExecuteMount(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (mbNewOrder != 0 && order != nullptr) {
        // The element is checked before anything is linked, so a refusal ends the order without
        // tying or seating anyone here.
        if (mpRunningElement == nullptr || !CheckSequenceElementValidity(mpRunningElement, true)) {
            meIdleAnimation = 0;
            return KRexecuteResultFinished;
        }
        auto* horse = dynamic_cast<KRElementActorHorse*>(mpRunningElement->mpTarget);
        mpHorse = horse;
        horse->mbTiedUp = 1;
        horse->mpRider = this;
        SetStates(KRpostureRiding, KRactionStateEmptyHanded);
        // The old place is saved before the jump to the horse, so the previous position holds
        // where the human stood and not the saddle.
        sprite.mPreviousPosition3D = sprite.mPosition3D;
        sprite.mPreviousPositionMap = sprite.mPositionMap;
        sprite.muwDirection = sprite.muwDesiredDirection = static_cast<uint16_t>(horse->mpSprite->muwDirection & 15);
        sprite.SetPositionMap(horse->mpSprite->mPositionMap);
        sprite.ComputePositionAll();
        DrawOnHorse(horse);
    }
    KRElementActorHorse* horse = mpHorse;
    if (horse == nullptr) return KRexecuteResultFinished;
    horse->mpAwaitedRider = this;
    const int32_t result = Play(order, 15, 0);
    // The saddle is looked at on every tick, so one lost halfway also fails the mount. The same
    // order is turned into kind 114 and reported as started, so that it goes on as a failed mount;
    // mpHorse and mpRider stay set for ExecuteFailedMount to use and clear.
    if (horse->mpAttachedObject == nullptr) {
        // No saddle: the mount fails and the rider slides back down.
        if (order != nullptr) {
            order->NewID();
            order->meKind = 114;
        }
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
        return KRexecuteResultStarted;
    }
    if (result == KRexecuteResultFinished) {
        meIdleAnimation = 16;
        return KRexecuteResultFinished;
    }
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureRiding, KRactionStateEmptyHanded);
        horse->SetFollower(nullptr);
    }
    return result;
}

// 17: a shot from the saddle, horse and rider turning together.
int32_t KRElementActorHuman::ExecuteFireFromSaddle(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (mbNewOrder != 0 && order != nullptr) {
        // Only player characters are stopped by an empty count; others skip this test. The return
        // comes before any state or aim is changed.
        if (IsPCType(mulType) && muwNumberOfBullets == 0) {
            PlayJammedSound();
            return KRexecuteResultFinished;
        }
        SetStates(KRpostureRiding, KRactionStateAiming);
        Aim(order);
        // Copied after Aim, so the horse is sent towards the direction the rider wants at that
        // moment; both then turn tick by tick below.
        if (mpHorse != nullptr) mpHorse->mpSprite->muwDesiredDirection = sprite.muwDesiredDirection;
    }
    if (mpHorse != nullptr) mpHorse->mpSprite->Turn();
    sprite.Turn();
    const int32_t result = Play(order, 17, 0);
    if (result == KRexecuteResultFinished) SetStates(KRpostureRiding, KRactionStateEmptyHanded);
    if (result == KRexecuteResultActionPoint && order != nullptr) FireAtActionFrame(order);
    return result;
}

// 21: thrown off the horse; the fall follows the horse's throw.
int32_t KRElementActorHuman::ExecuteThrownOff(KROrder*) {
    KRSprite& sprite = *mpSprite;
    KRElementActorHorse* horse = mpHorse;
    // The horse's own result paces the fall: the states change on its start, the landing comes on
    // its finish. A rider whose horse link is gone lands at once.
    const int32_t result = horse != nullptr ? horse->mlExecuteResult : KRexecuteResultFinished;
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureInTheAir, KRactionStateEmptyHanded);
        if (mswLifePoints > 0) {
            if (IsVillainType(mulType)) SayRemark(KRremarkThrownOff, 0);
            if (IsPCType(mulType)) HeroSpeaking(KRheroRemarkKnockedDown, 2, 255);
        }
    }
    if (result != KRexecuteResultFinished) return result;
    sprite.ComputeDisplayOrder(nullptr, false);
    if (horse != nullptr) {
        if (horse->mpRider == this) horse->mpRider = nullptr;
        horse->mpAwaitedRider = nullptr;
    }
    mpHorse = nullptr;
    // The life count decides how he lands. A dead rider is turned by 8 of the 16 directions, half
    // a circle, so 3 becomes 11; a living one keeps his facing and lies down with another idle.
    if (mswLifePoints <= 0) {
        sprite.muwDirection = KRPositionInterface::Turned(sprite.muwDirection, 8);
        meIdleAnimation = 210;
        SetStates(KRpostureDead, KRactionStateEmptyHanded);
        Kill();
    } else {
        meIdleAnimation = 211;
        SetStates(KRpostureLying, KRactionStateEmptyHanded);
        if (IsNPCType(mulType)) {
            // An unconscious NPC gets no stimulus; only one who is awake is told of the throw.
            if (mbUnconscious != 0)
                NoticeMeAgain();
            else if (auto* mind = dynamic_cast<KRElementActorNPCInterface*>(this))
                mind->ReceiveStimulus(kThrownStimulus);
        }
    }
    return KRexecuteResultFinished;
}

// 114: the mount failed; the human slides off beside the horse.
int32_t KRElementActorHuman::ExecuteFailedMount(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    sprite.Turn();
    const int32_t result = Play(order, 114, 0);
    KRElementActorHorse* horse = mpHorse;
    if (result == KRexecuteResultActionPoint) {
        // At the action point he moves to the current point of the horse's sprite and turns by 4
        // of the 16 directions, a quarter circle. The position is worked out before the drawing
        // order, so that he is sorted at his new place.
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
        if (horse != nullptr) sprite.SetPositionMap(horse->mpSprite->GetCurrentPointMap());
        sprite.muwDirection = KRPositionInterface::Turned(sprite.muwDirection, 4);
        sprite.muwDesiredDirection = KRPositionInterface::Turned(sprite.muwDesiredDirection, 4);
        sprite.ComputePositionAll();
        sprite.InitializeDisplayOrder(false);
        sprite.ComputeDisplayOrder(nullptr, false);
        return KRexecuteResultActionPoint;
    }
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    if (result == KRexecuteResultFinished) {
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
        if (horse != nullptr) {
            horse->TieUpIffInParkingArea();
            // The horse stays his until this last tick, and CheckMount refuses others while
            // mpRider is set. Its attached object is dropped too, so CheckMount keeps refusing the
            // horse until it has one again.
            if (horse->mpRider == this) horse->mpRider = nullptr;
            horse->mpAwaitedRider = nullptr;
            horse->mpAttachedObject = nullptr;
        }
        mpHorse = nullptr;
        meIdleAnimation = 0;
        if (IsVillainType(mulType)) SayRemark(KRremarkSaddleBroken, 0);
    }
    return result;
}
