// The orders of Lirae's trained animal: it always walks, dances while
// idle, eats the peanuts she throws and distracts the person it is sent
// at, then comes back to her. Other species play the actor's orders.
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRexecuteResult.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KREngine.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"

namespace {

// Plays the companion's orders by the kind each one names and chains its errands through sequences
// it launches itself. Execute sends moves, dancing, eating and acting to separate handlers; those
// for moves, eating and acting do their follow-up work on the finished result. The peanut list is
// the state they share: FindTheNearestPeanut picks from it, ExecuteEat removes from it, and
// AfterAct looks at it to choose between another peanut and the walk back to the owner.
constexpr uint32_t kCompanionWalk = 3;
constexpr uint32_t kCompanionIdle = 74;
constexpr uint32_t kCompanionEat = 93;
constexpr uint32_t kCompanionAct = 132;
constexpr uint32_t kCompanionOwnerType = KRelementTypeLirae;
// What the person's AI thinks over when the animal plays before it.
constexpr uint32_t kCompanionStimulus = 30;

// Order kinds that count as movement. They all reach ExecuteCompanionMove, so an order naming
// another gait still ends up walking.
bool CompanionMoveKind(uint32_t kind) {
    return kind == 3 || kind == 4 || kind == 11 || kind == 12 || kind == 14 || (kind >= 45 && kind <= 48) ||
           kind == 194;
}

// Gives the sequence away: callers must not touch it afterwards, since without a manager it is
// deleted here.
void CompanionLaunch(KRSequence* sequence) {
    if (KRSequenceManager::mpInstance != nullptr)
        KRSequenceManager::mpInstance->LaunchSequence(sequence);
    else
        delete sequence;
}

}  // namespace

KRElementActor* KRElementActorAnimal::FindOwner() const {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return nullptr;
    for (int i = 0; i < engine->marrayActors.Count(); ++i) {
        KRElementActor* actor = engine->marrayActors[i];
        if (actor != nullptr && actor->mulType == kCompanionOwnerType) return actor;
    }
    return nullptr;
}

// Launches one sequence of two parts, the walk and then the call-back command. Without an owner
// nothing is launched.
void KRElementActorAnimal::ReturnToOwner(float stop) {
    KRElementActor* owner = FindOwner();
    if (owner == nullptr) return;
    const KRSprite& sprite = *mpSprite;
    const KRSprite& hers = *owner->mpSprite;
    auto* sequence = new KRSequence;
    uint16_t step = 1;
    // On failure the sequence has not been handed to anyone yet, so it must be deleted here.
    if (!sequence->AppendMoveToSequence(step, this, kCompanionWalk, sprite.mPositionMap, sprite.mpSector,
                                        sprite.muwLevel, hers.mPositionMap, hers.mpSector, hers.muwLevel, nullptr,
                                        stop, false, false)) {
        delete sequence;
        return;
    }
    // This element is addressed to the owner, not to the animal: she carries out the command once
    // the walk before it is done.
    auto* back = new KRSequenceElement;
    back->AsQuickSequence(step, KRcommandCallAnimalBack, owner, 0, false, KRSequenceElement::kNoAnimation,
                          false);
    back->AppendToSequence(sequence);
    CompanionLaunch(sequence);
}

// True means that a walk and a meal were ordered, not that the peanut is eaten. It stays in the
// list until ExecuteEat finishes, so an interrupted walk leaves it to be found again.
bool KRElementActorAnimal::FindTheNearestPeanut() {
    if (mlistPeanuts.Count() == 0) return false;
    const QLGeoPoint2D here = GetMapPoint();
    KRElement* bestElement = nullptr;
    float bestDistance = 0.0f;
    bool first = true;
    for (KRElement* element : mlistPeanuts) {
        // Squared distances are enough for comparing: offsets (30, 40) and (0, 60) give 2500 and
        // 3600, so the first one is nearer.
        const float d = element != nullptr ? (element->GetMapPoint() - here).SquareNorm() : 0.0f;
        // The first of equal distances stays.
        if (first || d < bestDistance) {
            bestElement = element;
            bestDistance = d;
            first = false;
        }
    }
    if (bestElement == nullptr || bestElement->mpSprite == nullptr) return false;
    const KRSprite& sprite = *mpSprite;
    const KRSprite& there = *bestElement->mpSprite;
    auto* sequence = new KRSequence;
    uint16_t step = 1;
    // The walk stops short by the sprite's own distance for the eating animation, so that the meal
    // is played beside the peanut and not on top of it.
    if (!sequence->AppendMoveToSequence(step, this, kCompanionWalk, sprite.mPositionMap, sprite.mpSector,
                                        sprite.muwLevel, there.mPositionMap, there.mpSector, there.muwLevel, nullptr,
                                        sprite.GetActionDistance(kCompanionEat), false, false)) {
        delete sequence;
        return false;
    }
    auto* eat = new KRSequenceElement;
    eat->AsInteraction(step, KRcommandAnimalEat, this, bestElement, 0, 0, 0);
    eat->AppendToSequence(sequence);
    CompanionLaunch(sequence);
    return true;
}

int32_t KRElementActorAnimal::Execute(KROrder* order) {
    if (mulSpecies != kCompanion) return KRElementActor::Execute(order);
    // Without an order the idle animation serves as the kind. That is how setting meIdleAnimation
    // to 74 makes the animal dance when it has nothing to do.
    const uint32_t kind = order != nullptr ? order->meKind : meIdleAnimation;
    if (CompanionMoveKind(kind)) return ExecuteCompanionMove(order);
    switch (kind) {
        case kCompanionIdle: return ExecuteDance(order);
        case kCompanionEat: return ExecuteEat(order);
        case kCompanionAct: return ExecuteAct(order);
        default: return KRElementActor::Execute(order);
    }
}

int32_t KRElementActorAnimal::ExecuteCompanionMove(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (mbNewOrder != 0 && order != nullptr) order->mbOption2 = 0;
    sprite.Turn();
    // Entry 0 is the order being played, so entry 1 is the one after it; null means this is the
    // last order of the element.
    KROrder* next = nullptr;
    if (mpRunningElement != nullptr && mpRunningElement->mlstOrders.Count() >= 2)
        next = mpRunningElement->mlstOrders[1];
    // The walk animation is passed whatever kind the order names.
    const int result = sprite.PerformMotion(order, next, kCompanionWalk, static_cast<KRmotionMethod>(1),
                                            static_cast<KRframeProgression>(0), false);
    if (result == KRexecuteResultStarted) {
        SetStates(0, 1);
        return KRexecuteResultStarted;
    }
    if (result != KRexecuteResultFinished) return result;
    SetStates(0, 0);
    // A door element does its crossing when the motion ends. With no door on the sprite, the
    // anti-collision flag is raised only after the last order.
    if (mpRunningElement != nullptr && mpRunningElement->meCommand == KRcommandPassDoor) {
        if (sprite.mpDoor != nullptr)
            PassDoor(sprite.mpDoor, sprite.mbDoorDirection != 0);
        else if (next == nullptr)
            sprite.mbAntiCollision = 1;
    }
    // Only the last element of a sequence switches to dancing; with another one to follow, such as
    // eating, the idle animation is left as it is.
    if (mpRunningElement != nullptr && mpRunningElement->mpNext == nullptr) meIdleAnimation = kCompanionIdle;
    return KRexecuteResultFinished;
}

// Figures 0 to 5 turn the animal once, at the action point; 6 and 7 keep it spinning on every call
// until another figure is drawn.
int32_t KRElementActorAnimal::ExecuteDance(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    const int result = sprite.PerformAction(order, kCompanionIdle, static_cast<KRframeProgression>(1), false);
    // The mask wraps the sixteen directions both ways: 15 + 1 gives 0, and 1 - 2 gives 15. The
    // desired direction is set along with it so that no turn is left pending.
    auto turn = [&sprite](int by) {
        sprite.muwDirection = static_cast<uint16_t>((sprite.muwDirection + by) & 15);
        sprite.muwDesiredDirection = sprite.muwDirection;
    };
    if (result == KRexecuteResultActionPoint) {
        uwDanceFigure = static_cast<uint16_t>(vardrand() & 7);
        switch (uwDanceFigure) {
            case 0: turn(1); break;
            case 1:
            case 2: turn(2); break;
            case 3:
            case 4: turn(-2); break;
            case 5: turn(-1); break;
            default: break;
        }
    }
    if (result == KRexecuteResultStarted) SetStates(0, 1);
    // These two tests stand outside the action point branch on purpose of the spin: one direction
    // per call makes a full circle in sixteen calls.
    if (uwDanceFigure == 7) turn(-1);
    if (uwDanceFigure == 6) turn(1);
    return result;
}

int32_t KRElementActorAnimal::ExecuteEat(KROrder* order) {
    const int result = mpSprite->PerformAction(order, kCompanionEat, static_cast<KRframeProgression>(0), false);
    if (result == KRexecuteResultStarted) {
        SetStates(0, 0);
        return KRexecuteResultStarted;
    }
    if (result != KRexecuteResultFinished) return result;
    KRElement* peanut = order != nullptr ? order->mpTarget : nullptr;
    if (peanut != nullptr) {
        // The peanut may already have left the list through ForgetElements, hence the index test.
        // It is taken out before the engine removes it, so that no later search meets a dead
        // pointer.
        const int index = mlistPeanuts.Find(peanut);
        if (index >= 0) mlistPeanuts.Delete(index);
        if (KREngine::mpEngine != nullptr) KREngine::mpEngine->RemoveElement(peanut);
    }
    meIdleAnimation = kCompanionIdle;
    return KRexecuteResultFinished;
}

int32_t KRElementActorAnimal::ExecuteAct(KROrder* order) {
    KRElement* target = order != nullptr ? order->mpTarget : nullptr;
    // The target is judged once, when the order is new. It must be in play and not dead, and an
    // actor must not be concussed; anything that is not an actor skips that last test. A refused
    // target ends the order at once, but the animal still goes on to AfterAct.
    if (mbNewOrder != 0) {
        KRElementActor* person = target != nullptr ? target->AsActor() : nullptr;
        const bool valid = target != nullptr && target->mbInPlay && target->mpSprite != nullptr &&
                           target->mpSprite->mulPosture != KRpostureDead &&
                           (person == nullptr || !person->IsConcussed());
        if (!valid) {
            AfterAct();
            return KRexecuteResultFinished;
        }
    }
    const int result = mpSprite->PerformAction(order, kCompanionAct, static_cast<KRframeProgression>(0), false);
    if (result == KRexecuteResultStarted) {
        SetStates(0, 0);
        // Sent when the animation starts, so the person can react while it plays. The cast yields
        // null for a null target or one without this interface.
        if (auto* mind = dynamic_cast<KRElementActorNPCInterface*>(target)) mind->ReceiveStimulus(kCompanionStimulus);
        return KRexecuteResultStarted;
    }
    if (result != KRexecuteResultFinished) return result;
    AfterAct();
    return KRexecuteResultFinished;
}

void KRElementActorAnimal::AfterAct() {
    // Peanuts come before the way home: while the list holds something, no return is launched from
    // here.
    if (mlistPeanuts.Count() != 0) {
        FindTheNearestPeanut();
        return;
    }
    KRElementActor* owner = FindOwner();
    if (owner == nullptr) return;
    const KRSprite& hers = *owner->mpSprite;
    // She is approached up to the distance between her map point and her sprite's current point:
    // an offset of (30, 40) gives a stop of 50. The row is checked first because the point is
    // looked up by it; otherwise the stop is 0.
    const float stop =
        hers.muwRow < hers.GetRows().Count() ? (hers.GetCurrentPointMap() - hers.mPositionMap).Norm() : 0.0f;
    ReturnToOwner(stop);
}
