/*
 * Turns the commands given to a human into orders and keeps its life points, concussion, carrying
 * and saved state. A command is given a priority and transition flags; the transitions append
 * orders that free the posture or the hands, and Translate appends the orders of the command
 * itself to the same sequence element. Blows and shots take their damage first and then choose the
 * order by whether life points are left and by the posture. Knock-outs and recoveries meet in
 * SetConcussionOfTheBrain, which decides when mbUnconscious changes. The saved record is read and
 * written in one fixed order, ahead of the actor's own.
 */
#include "game/actors/KRElementActorHuman.h"

#include <cmath>
#include <string>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/IsOneOf.h"
#include "game/KRheroRemark.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRFirearmInterface.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRtransitionFlags.h"
#include "game/actors/KRactionState.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"
#include "game/level/KRstate.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRElementInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "game/spatial/KRposition.h"
#include "game/sprite/KRSprite.h"

namespace {
const char* const kSource = "game/actors/KRElementActorHuman";


// The save versions whose human record has no healing rate.
bool HasHealingRate(int32_t version) { return version < 256 || version > 258; }
}  // namespace

bool KREngine::SerializeElementPointer(QLFile& file, KRElementActorHuman*& human) {
    return SerializeElementPointerForEngine(file, &human);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementActorHuman*& human) {
    return ReadElementPointerForEngine(reader, &human);
}

// The three low type bits must be set before the cast is tried, which turns most other elements
// away cheaply. The result can be null even for an element that was passed in, so callers test it.
KRElementActorHuman* KRElementActorHuman::AsHuman(KRElement* element) {
    return element != nullptr && (element->mulType & 7) == 7 ? dynamic_cast<KRElementActorHuman*>(element) : nullptr;
}

KRElementActorHuman::KRElementActorHuman() {
    mulType = KRelementTypeHuman;
    mrepulsivePoint.SetForce(4.0f, 15.0f);
    // The actor's constructor has run by now, so the sprite exists. Current and nominal radius
    // start out equal.
    mpSprite->mfRadius = 4.0f;
    mpSprite->mfNominalRadius = 4.0f;
}

// --- tick and concussion -----------------------------------------------------

bool KRElementActorHuman::Hourglass() {
    // An unconscious human with nothing to do would otherwise idle in animation 0. This comes
    // before the base tick so that the base already works with 211.
    if (mbUnconscious != 0 && mpCurrentOrder == nullptr && meIdleAnimation == 0) meIdleAnimation = 211;
    // When the base reports false the tick ends here, without healing.
    if (!KRElementActor::Hourglass()) return false;

    // Healing, once every 64 ticks at a phase spread by the creation id.
    const KREngine* engine = KREngine::mpEngine;
    const uint32_t tick = engine != nullptr ? engine->mulTick : 0;
    // The remainder by 32 picks the phase within the 64 ticks. Id 40 gives phase 8 and heals at
    // ticks 8, 72 and 136; ids 32 apart share a phase.
    if (tick % 64 == mulCreationID % 32 && muwConcussion != 0) {
        // Rates 1 to 3 would divide down to 0, so they heal 1. Rate 0 heals nothing, 4 heals 1 and
        // 10 heals 2.
        const uint16_t healing =
            muwConcussionHealing >= 1 && muwConcussionHealing <= 3 ? 1 : static_cast<uint16_t>(muwConcussionHealing / 4);
        // Healing more than is left wraps round: 1 - 2 becomes 65535, whose top bit makes
        // SetConcussionOfTheBrain take it as 0.
        SetConcussionOfTheBrain(static_cast<uint16_t>(muwConcussion - healing), false);
    }
    return true;
}

// Counts one step per call; a delay of 3 lets the blow land on the third call. A delay of 0 means
// that none is pending.
void KRElementActorHuman::CountDownDelayedBlow() {
    // A blow that reaches the human late (a blast's shock wave).
    if (muwAlertDelay == 0 || --muwAlertDelay != 0) return;
    // The strength is taken and cleared before the blow is dealt, so it cannot be counted twice.
    const uint16_t strength = muwAlertStrength;
    muwAlertStrength = 0;
    KRSequenceManager* manager = KRSequenceManager::mpInstance;
    // A blow that knocks the human out goes through a command, so that TranslateConcussion can
    // give it a fall to play. A weaker one, or any blow without a manager, just raises the level.
    if (WillLoseConsciousnessFrom(strength) && manager != nullptr) {
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(1, KRcommandConcussion, this, strength, false, KRSequenceElement::kNoAnimation, false);
        manager->LaunchSequenceElement(element);
    } else {
        SetConcussionOfTheBrain(static_cast<uint16_t>(muwConcussion + strength), false);
    }
}

// Going out needs kKnockOutLevel or more and waking needs kWakeLevel or less, so the same level
// can mean different things depending on the state before the call.
void KRElementActorHuman::SetConcussionOfTheBrain(uint16_t level, bool /*forcing*/) {
    const bool wasUnconscious = mbUnconscious != 0;
    // The top bit marks a subtraction that went below zero, so it has to be tested before the
    // upper limit; otherwise 65535 would become the maximum instead of 0.
    if ((level & 0x8000) != 0)
        level = 0;
    else if (level > kMaxConcussion)
        level = kMaxConcussion;
    // A body carried or lying as a body stays out (an NPC held by its
    // script keeps its own floor).
    if ((meActionState == KRactionStateAsBody || GetPosture() == KRpostureCarried) && level <= kWakeLevel)
        level = kCarriedFloor;
    muwConcussion = level;

    if (wasUnconscious) {
        // Still too dazed to wake: the new level is kept and the flag stays set.
        if (level > kWakeLevel) return;
        // Waking is refused during these actions and the level goes back to the floor. Among them
        // are the carried animations 108 to 110, the lying body 139 and the stay-beside order 243.
        if (IsOneOf(GetCurrentAction(), {108, 109, 110, 139, 243, 272}))
            muwConcussion = kCarriedFloor;
        else
            mbUnconscious = 0;
    } else if (level >= kKnockOutLevel) {
        // Reached on the change to unconscious alone, so raising the level of someone already out
        // adds no second set of stars.
        QLGeoPoint3D stars;
        ComputeStarsPoint(stars);
        if (KRTitbitsInterface* titbits = KRTitbitsInterface::mpTitbitsInterface)
            titbits->AddTitbit(stars, mpSprite->muwLevel, KRtitbitStars, this, 0, nullptr, false, 0);
        mbUnconscious = 1;
    }
}

bool KRElementActorHuman::WillLoseConsciousnessFrom(uint16_t blow) const {
    // The sum is made in 32 bits, so a high level plus a strong blow cannot wrap to a small
    // number. Someone already unconscious cannot lose consciousness again.
    return mbUnconscious == 0 && static_cast<uint32_t>(muwConcussion) + blow > kKnockOutLevel;
}

bool KRElementActorHuman::CanHaveUnconsciousStars() const {
    // Decided by the action under way and not by mbUnconscious, so the flag alone does not give
    // the stars.
    const uint32_t action = GetCurrentAction();
    if (IsOneOf(action, {26, 84, 99, 211, 243, 266, 271})) return true;
    // Carried: not while it is carried as a body.
    if (IsOneOf(action, {108, 109, 110})) return meActionState != KRactionStateAsBody;
    return false;
}

// --- queries and hooks -------------------------------------------------------

uint32_t KRElementActorHuman::GetCurrentAction() const {
    // Orders and idle animations share one numbering. A running order hides the idle animation, so
    // a changed idle animation shows up here once no order is left.
    return mpCurrentOrder != nullptr ? mpCurrentOrder->meKind : meIdleAnimation;
}

bool KRElementActorHuman::IsBeingCarried() const { return IsOneOf(GetCurrentAction(), {108, 109, 110}); }

float KRElementActorHuman::GetAverageSpeed() const {
    // A mounted human is as fast as its horse.
    return mpHorse != nullptr ? mpHorse->GetAverageSpeed() : mpSprite->GetCurrentAverageSpeed();
}

bool KRElementActorHuman::IsInMotion() {
    // The horse does the moving while the human rides, so the human's own goal says nothing.
    if (GetPosture() == KRpostureRiding && mpHorse != nullptr) return mpHorse->IsInMotion();
    const QLGeoPoint2D& goal = mpSprite->mGoalMap;
    // A goal at the map's origin means that there is none: a human at (10, 20) with goal (0, 0) is
    // at rest.
    return !(goal == mpSprite->mPositionMap) && !(goal.x == 0.0f && goal.y == 0.0f);
}

bool KRElementActorHuman::IsDangerousAsMenacer(KRElementActor* other) {
    // A menace counts during these actions alone; a human lying, falling or climbing in another
    // action is no danger.
    if (other == nullptr || !IsOneOf(GetCurrentAction(), {0, 3, 16, 18, 27, 28, 29})) return false;
    QLGeoVector2D facing;
    facing.SetSector0to15(static_cast<uint8_t>(mpSprite->muwDirection & 15), 1.0f);
    const QLGeoVector2D toOther = other->GetMapPoint() - mpSprite->mPositionMap;
    // The sign of the dot product tells front from back. Facing (1, 0), someone at offset (30, 40)
    // gives 30 and is menaced; someone exactly to the side gives 0 and is not.
    return toOther.x * facing.x + toOther.y * facing.y > 0.0f;
}

// With a carrier the human is picked up, with null it is put down. A carrier that yields no
// element is treated as null.
void KRElementActorHuman::SetCarrier(KRElementActorPC* carrier) {
    KRElementInterface* carrierSide = KRElementInterfaceOf(carrier);
    KRElement* carrierElement = carrierSide != nullptr ? carrierSide->GetElement() : nullptr;
    if (carrierElement != nullptr) {
        // A dead body keeps its dead posture while carried, and the same test guards it when it is
        // put down.
        if (GetPosture() != KRpostureDead) SetPosture(KRpostureCarried);
        mpCarrier = carrier;
        // Off the ground it blocks no door; DisableAnticollisionIffBlockingDoor can set the flag
        // again later.
        mbBodyBlocksDoor = 0;
        if (carrierElement->mulType == KRelementTypeBrannock)
            meIdleAnimation = 108;
        else
            meIdleAnimation = carrierElement->IsDoubleTransporting() ? 110 : 109;
        return;
    }

    if (GetPosture() != KRpostureDead) SetPosture(KRpostureLying);
    // The former carrier and the present action are read here, before mpCarrier and
    // meIdleAnimation are overwritten below.
    KRElementInterface* previousSide = KRElementInterfaceOf(mpCarrier);
    if (KRElement* previous = previousSide != nullptr ? previousSide->GetElement() : nullptr) {
        const uint16_t direction = previous->mpSprite->muwDirection;
        mpSprite->muwDesiredDirection = direction;
        // A body that was carried by two is laid down at an angle to the carrier, three sectors
        // on: a carrier facing 14 gives (14 + 3) & 15 = 1. In the other cases just the desired
        // direction changes.
        if (GetCurrentAction() == 110)
            mpSprite->muwDirection = mpSprite->muwDesiredDirection = static_cast<uint16_t>((direction + 3) & 15);
    }
    mpCarrier = nullptr;
    // The life points come first, so a corpse gets animation 210 even if it was flagged as a body.
    // A living body gets 139, and the rest lie in 211.
    if (mswLifePoints <= 0) {
        SetStates(KRpostureDead, KRactionStateEmptyHanded);
        meIdleAnimation = 210;
    } else if (meActionState == KRactionStateAsBody) {
        SetStates(KRpostureLying, KRactionStateAsBody);
        meIdleAnimation = 139;
    } else {
        SetStates(KRpostureLying, KRactionStateEmptyHanded);
        meIdleAnimation = 211;
    }
}

// Once the flag is set the doors are not searched again; picking the body up or having it get up
// clears it.
void KRElementActorHuman::DisableAnticollisionIffBlockingDoor() {
    if (mbBodyBlocksDoor != 0) return;
    const KRFastFindGrid* grid = GetGrid();
    if (grid == nullptr) return;
    KRposition position;
    position.mfX = mpSprite->mPositionMap.x;
    position.mfY = mpSprite->mPositionMap.y;
    position.mpSector = mpSprite->mpSector;
    position.muwLevel = mpSprite->muwLevel;
    // One blocked door is enough, so the search ends at the first. Empty entries in the array are
    // skipped.
    for (const KRDoor* door : grid->mArrayDoors) {
        if (door != nullptr && door->ABodyThereWouldBlockThisDoor(position)) {
            mbBodyBlocksDoor = 1;
            return;
        }
    }
}

void KRElementActorHuman::CheckIfViolationOfInternationalWar(KRElement* striker, KRElement* victim) {
    KRElementActorNPCInterface::CheckViolation(striker, victim);
}

void KRElementActorHuman::SendCondolationCard(KRSequenceElement* element) {
    KRElementActor::SendCondolationCard(element);
}

void KRElementActorHuman::ExecuteImmediately(KRSequenceElement* element) {
    KRElementActor::ExecuteImmediately(element);
}

// --- priorities and transitions ----------------------------------------------

KRpriority KRElementActorHuman::DeterminePriority(KRSequenceElement* element) {
    // A priority already decided is kept, which also avoids repeating the remark further down.
    if (element->mePriority != KRSequenceElement::kUndecided) return element->mePriority;
    const uint32_t command = element->meCommand;
    const int32_t damage = element->muwParameter1;
    switch (static_cast<uint32_t>(command)) {
        case KRcommandPunch: case KRcommandFire: case KRcommandNoOperation: case KRcommandHandsUp:
        case KRcommandHandsDown: case KRcommandDraw: case KRcommandTakeGatling: case KRcommandLeaveGatling:
        case KRcommandCrouch: case KRcommandRiseFromCrouch:
        case KRcommandGetUp: case KRcommandPickUpObject: case KRcommandRummage: case KRcommandReload:
        case KRcommandPutAwayFirearm: case KRcommandWhirl: case KRcommandSlap:
            return 8;
        case KRcommandHit: case KRcommandBlowDown: case KRcommandStabbed: case KRcommandBlast:
            // A deadly blow gets another priority than a survivable one. Damage equal to the life
            // points is deadly: 50 points against damage 50 gives 2.
            return mswLifePoints > damage ? 3 : 2;
        case KRcommandBullet: case KRcommandKnifeHit:
            // Darts never count as deadly here, and neither does anything that hits an immortal.
            if (IsImmortal() || damage == kDartDamage || mswLifePoints > damage) return 5;
            // Asking for the priority has a side effect: a player character who fired a deadly
            // shot speaks up.
            if (element->mpTarget != nullptr && KRElement::IsPCType(element->mpTarget->mulType))
                if (KRElementActorHuman* hero = AsHuman(element->mpTarget)) hero->HeroSpeaking(KRheroRemarkShotLands, 0, 255);
            return 2;
        case KRcommandMount: case KRcommandDismount: case KRcommandThrownFromHorse: case KRcommandFailedMount:
            return 0;
        case KRcommandBitten:
            return 2;
        case KRcommandConcussion:
            return 3;
        case KRcommandStayBeside:
            return 4;
        default:
            return KRElementActor::DeterminePriority(element);
    }
}

// The outputs are written just where a command needs them. The caller has to clear them first, or
// old flags would be taken for this command's.
void KRElementActorHuman::GetTransitionFlags(KRSequenceElement* element, uint16_t& action, uint16_t& posture,
                                             uint16_t& finalAction) {
    switch (static_cast<uint32_t>(element->meCommand)) {
        case KRcommandPunch: case KRcommandMount: case KRcommandHandsUp: case KRcommandPickUpObject:
        case KRcommandRummage: case KRcommandReload: case KRcommandWhirl: case KRcommandSlap:
            action = KRactionWord(KRtransitionHandsFree);
            posture = KRpostureWord(KRtransitionExaminePosture);
            return;
        case KRcommandHit: case KRcommandBlowDown: case KRcommandBullet: case KRcommandStabbed: case KRcommandKnifeHit:
        case KRcommandThrownFromHorse: case KRcommandFailedMount: case KRcommandBitten: case KRcommandConcussion:
        case KRcommandBlast: case KRcommandStayBeside:
            // Being hurt does not wait for a rider to dismount or for someone lying to rise.
            // Carrying a body or manning the Gatling gun is not among the exceptions, so those are
            // ended first.
            posture = KRpostureWord(KRtransitionExaminePosture | KRtransitionRiderMayStay | KRtransitionLyingMayStay |
                                    KRtransitionClimbMayStay | KRtransitionCrouchMayStay);
            return;
        case KRcommandFire:
            posture = KRpostureWord(KRtransitionExaminePosture | KRtransitionRiderMayStay | KRtransitionLyingMayStay |
                                    KRtransitionGatlingMayStay);
            finalAction = KRfinalWord(KRtransitionFirearmDrawn);
            return;
        case KRcommandDismount:
            // The posture is not examined, because the riding transition would itself translate a
            // dismount and the human would dismount twice.
            action = KRactionWord(KRtransitionHandsFree);
            return;
        case KRcommandTakeGatling:
            action = KRactionWord(KRtransitionHandsFree);
            posture = KRpostureWord(KRtransitionExaminePosture | KRtransitionGatlingMayStay);
            return;
        case KRcommandCrouch:
            action = KRactionWord(KRtransitionHandsFree);
            // For someone already crouching the examination would append an order to rise before
            // the crouch.
            if (GetPosture() != KRpostureCrouching) posture = KRpostureWord(KRtransitionExaminePosture);
            return;
        case KRcommandNoOperation: case KRcommandHandsDown: case KRcommandLeaveGatling: case KRcommandRiseFromCrouch:
        case KRcommandGetUp:
            return;
        case KRcommandPutAwayFirearm:
            finalAction = KRfinalWord(KRtransitionEndsAiming);
            return;
        default:
            KRElementActor::GetTransitionFlags(element, action, posture, finalAction);
            return;
    }
}

// Appends what ends the present posture and notes in the element the posture the human will then
// have, which the later translation can read. False means that the posture can't be left this way.
bool KRElementActorHuman::MakePostureTransition(uint16_t flags, KRSequenceElement* element) {
    // Needed only when the posture is examined at all and none of the
    // posture's own bits lets it stay.
    auto needed = [flags](uint16_t bits) {
        return KRpostureHasAny(flags, KRtransitionExaminePosture) && !KRpostureHasAny(flags, bits);
    };
    switch (GetPosture()) {
        case KRpostureCrouching:
            if (!needed(KRtransitionCrouchMayStay)) return true;
            AppendOrder(element, 85);
            element->meSubjectPosture = KRpostureStanding;
            return true;
        case KRpostureCarrying:
            if (!needed(KRtransitionCarryMayStay)) return true;
            AppendOrder(element, KRpostureHasAny(flags, KRtransitionBodyIntoBuilding) ? 269 : 43);
            element->meSubjectPosture = KRpostureStanding;
            return true;
        case KRpostureAtGatling:
            if (!needed(KRtransitionGatlingMayStay)) return true;
            // Translated under a command that is not the element's own, so Translate knows it for
            // a transition.
            Translate(element, KRcommandLeaveGatling);
            element->meSubjectPosture = KRpostureStanding;
            return true;
        case KRpostureOnLift:
        case KRpostureOnLadder:
            // There is no order for stepping off a lift or ladder halfway, so a command that needs
            // it is refused.
            return !((flags & KRtransitionExaminePosture) != 0 && !KRpostureHasAny(flags, KRtransitionClimbMayStay));
        case KRpostureRiding:
            if (!needed(KRtransitionRiderMayStay)) return true;
            Translate(element, KRcommandDismount);
            element->meSubjectPosture = KRpostureStanding;
            return true;
        default:
            return KRElementActor::MakePostureTransition(flags, element);
    }
}

bool KRElementActorHuman::MakeActionTransition(uint16_t flags, KRSequenceElement* element) {
    switch (meActionState) {
        case KRactionStateAiming:
            // The weapon stays out for a draw command, when free hands aren't asked for, when the
            // flags allow a firearm, or when the human is not standing.
            if (element->meCommand == KRcommandDraw || !KRactionHasAny(flags, KRtransitionHandsFree) ||
                KRactionHasAny(flags, KRtransitionFirearmMayStay) ||
                GetPosture() != KRpostureStanding)
                return true;
            Translate(element, KRcommandPutAwayFirearm);
            element->meSubjectActionState = KRactionStateEmptyHanded;
            return true;
        case KRactionStateComplying:
            // Raised hands are lowered just when the command needs them; otherwise the human goes
            // on complying.
            if (KRactionHasAny(flags, KRtransitionHandsFree)) {
                Translate(element, KRcommandHandsDown);
                element->meSubjectActionState = KRactionStateEmptyHanded;
            }
            return true;
        default:
            return KRElementActor::MakeActionTransition(flags, element);
    }
}

bool KRElementActorHuman::CheckSequenceElementValidity(KRSequenceElement* element, bool distance) {
    // Mounting is the one command with a condition of its own here; the others pass without a
    // test.
    return element->meCommand != KRcommandMount || CheckMount(element, distance);
}

// --- translation ---------------------------------------------------------------

KROrder* KRElementActorHuman::AppendOrder(KRSequenceElement* element, uint32_t kind, bool keepFlag3) {
    auto* order = new KROrder;
    order->meKind = kind;
    if (!keepFlag3) order->mbFirstTick = 0;
    element->InsertOrderAsLast(order);
    return order;
}

// Sets the direction to turn to and leaves the present one, so the sprite still has to make the
// turn.
void KRElementActorHuman::FaceTarget(const KRSequenceElement* element) {
    if (element->mpTarget == nullptr) return;
    mpSprite->muwDesiredDirection =
        KRPositionInterface::FacingOf(element->mpTarget->GetMapPoint() - mpSprite->mPositionMap);
}

void KRElementActorHuman::ShowDamage(uint16_t damage) {
    if (KRTitbitsInterface* titbits = KRTitbitsInterface::mpTitbitsInterface)
        titbits->AddTitbit(QLGeoPoint3D(0.0f, -50.0f, 1.0f), mpSprite->muwLevel, KRtitbitNumber, this, damage, nullptr,
                           false, 0);
}

// The number shown is what was really lost: 30 life points and damage 50 show 30 and leave 0. An
// immortal loses nothing, yet the full damage is shown.
void KRElementActorHuman::TakeDamage(uint16_t damage) {
    uint16_t counted = damage;
    if (!IsImmortal()) {
        // Compared as signed numbers, since the life points can be below zero; the else branch
        // then shows 0 and sets them to 0.
        if (mswLifePoints > static_cast<int32_t>(damage)) {
            mswLifePoints = static_cast<int16_t>(mswLifePoints - damage);
        } else {
            counted = static_cast<uint16_t>(mswLifePoints > 0 ? mswLifePoints : 0);
            mswLifePoints = 0;
        }
    }
    ShowDamage(counted);
}

void KRElementActorHuman::Translate(KRSequenceElement* element, KRcommand command) {
    // The placeholder stands for the element's own command. A transition passes a different one,
    // and own tells the two apart for the crouch cases.
    if (command == KRcommandTranslateOwn) command = element->meCommand;
    const bool own = command == element->meCommand;
    // The posture at the time of the call. The methods for strikes, shots, concussion and blasts
    // use the one noted in the element instead.
    const uint32_t posture = GetPosture();
    switch (static_cast<uint32_t>(command)) {
        case KRcommandPunch:
            TranslatePunch(element);
            return;
        case KRcommandHit:
        case KRcommandStabbed:
            TranslateBlow(element, command);
            return;
        case KRcommandBlowDown:
            TranslateStrike(element);
            return;
        case KRcommandBullet:
        case KRcommandKnifeHit:
            TranslateShot(element);
            return;
        case KRcommandFire:
            TranslateFire(element);
            return;
        case KRcommandMount:
            TranslateMount(element);
            return;
        case KRcommandDismount:
            TranslateDismount(element);
            return;
        case KRcommandThrownFromHorse:
            AppendOrder(element, 21, true)->mPoint = element->mPoint;
            return;
        case KRcommandFailedMount:
            AppendOrder(element, 114, true)->mPoint = element->mPoint;
            return;
        case KRcommandNoOperation:
            return;
        case KRcommandHandsUp:
            AppendOrder(element, 22);
            return;
        case KRcommandHandsDown:
            AppendOrder(element, 23);
            return;
        case KRcommandBitten:
            TranslateBitten(element, posture);
            return;
        case KRcommandConcussion:
            TranslateConcussion(element);
            return;
        case KRcommandCrouch:
            TranslateCrouch(element, posture, own);
            return;
        case KRcommandRiseFromCrouch:
            TranslateRiseFromCrouch(element, posture, own);
            return;
        case KRcommandGetUp:
            TranslateGetUp(element, posture);
            return;
        case KRcommandTakeGatling:
            TranslateTakeGatling(element);
            return;
        case KRcommandLeaveGatling:
            AppendOrder(element, 90, true);
            return;
        case KRcommandPickUpObject:
            AppendOrder(element, 87);
            return;
        case KRcommandBlast:
            TranslateBlast(element);
            return;
        case KRcommandWhirl:
            AppendOrder(element, 82);
            return;
        case KRcommandSlap:
            AppendOrder(element, 233)->mpTarget = element->mpTarget;
            return;
        case KRcommandStayBeside:
            AppendOrder(element, 243);
            // The posture of this moment is noted in the element: 1 when the human was lying.
            element->mbOptionA = posture == KRpostureLying ? 1 : 0;
            return;
        default:
            // The Gatling gun and the rest: the actor's.
            KRElementActor::Translate(element, command);
            return;
    }
}

// A target that lies or crouches is struck with 112.
void KRElementActorHuman::TranslatePunch(KRSequenceElement* element) {
    KROrder* order = AppendOrder(element, 36);
    order->mpTarget = element->mpTarget;
    // The target's posture is looked at when the command is translated, not when the fist lands.
    if (element->mpTarget != nullptr &&
        IsOneOf(element->mpTarget->mpSprite->mulPosture, {KRpostureLying, KRpostureCrouching}))
        order->meKind = 112;
}

void KRElementActorHuman::TranslateMount(KRSequenceElement* element) {
    // Stopped rather than done, so the command does not pass for a completed mount.
    if (mbHorseUseEnabled == 0) {
        element->SetState(KRsequenceStateStopped, 1);
        return;
    }
    AppendOrder(element, 15)->mPoint = element->mPoint;
}

void KRElementActorHuman::TranslateDismount(KRSequenceElement* element) {
    // Already on foot: the command ends as done, since no order would come along to end it.
    if (mpHorse == nullptr) {
        element->SetState(KRsequenceStateDone, 1);
        return;
    }
    // The horse is halted before the order is added, so that the rider doesn't step off a moving
    // one.
    mpHorse->Stop(8, false);
    AppendOrder(element, 20, true)->mpTarget = mpHorse;
}

// Killed whatever the life points.
void KRElementActorHuman::TranslateBitten(KRSequenceElement* element, uint32_t posture) {
    // On a lift or ladder the human falls with the same order 227 that the deadly blows use there.
    if (posture == KRpostureOnLift || posture == KRpostureOnLadder) {
        AppendOrder(element, 227, true);
    } else {
        AppendOrder(element, 201);
        // Four of sixteen sectors make a quarter turn: facing 14 turns to 2.
        mpSprite->muwDesiredDirection = static_cast<uint16_t>((mpSprite->muwDirection + 4) & 15);
    }
    // Set directly and not through TakeDamage, so being immortal does not help and no number is
    // shown.
    mswLifePoints = 0;
}

// A crouch already held ends the human's own command; a transition adds nothing.
void KRElementActorHuman::TranslateCrouch(KRSequenceElement* element, uint32_t posture, bool own) {
    if (posture != KRpostureCrouching)
        AppendOrder(element, 83);
    else if (own)
        element->SetState(KRsequenceStateDone, 1);
}

void KRElementActorHuman::TranslateRiseFromCrouch(KRSequenceElement* element, uint32_t posture, bool own) {
    if (posture == KRpostureCrouching)
        AppendOrder(element, 85);
    else if (own)
        element->SetState(KRsequenceStateDone, 1);
}

void KRElementActorHuman::TranslateGetUp(KRSequenceElement* element, uint32_t posture) {
    if (posture == KRpostureLying || posture == KRpostureCrouching) {
        // A body that gets up no longer blocks a door. Someone who neither lies nor crouches is up
        // already, and the command is done at once.
        mbBodyBlocksDoor = 0;
        AppendOrder(element, 34);
    } else {
        element->SetState(KRsequenceStateDone, 1);
    }
}

// A blow heard around (KRcommandHit) or a silent one (KRcommandStabbed), by
// the current posture.
void KRElementActorHuman::TranslateBlow(KRSequenceElement* element, KRcommand command) {
    const uint16_t damage = element->muwParameter1;
    KRElement* striker = element->mpTarget;
    // The check comes before the early return, so even a harmless blow is judged.
    CheckIfViolationOfInternationalWar(striker, this);
    // Nothing is left to do without damage and striker. With a striker, a blow of 0 still makes
    // the human react.
    if (damage == 0 && striker == nullptr) return;
    if (striker != nullptr && striker->mulType == KRelementTypeBrannock)
        if (KRElementActorHuman* hero = AsHuman(striker)) hero->HeroSpeaking(KRheroRemarkExclaim, 0, 255);
    // Damage comes before the test for death, because the orders below depend on what is left.
    TakeDamage(damage);
    const bool dead = mswLifePoints <= 0;
    if (dead && element->mbOptionA != 0) mbDeathExcused = 1;
    const bool heard = command == KRcommandHit;
    KRElementActor* attacker = striker != nullptr ? striker->AsActor() : nullptr;
    switch (GetPosture()) {
        case KRpostureStanding:
        case KRpostureCrouching:
        case KRpostureHeldPose:
        case KRpostureKneeling:
        case KRpostureAtGatling:
            // A survivor is heard before the order is added and a victim after it; a silent blow
            // makes no noise in either case.
            if (!dead && heard) Noise();
            AppendOrder(element, dead ? 33 : 32);
            FaceTarget(element);
            if (dead) {
                if (heard) Noise();
            } else {
                // GotHit is for survivors; the dead have nothing to react with.
                GotHit(damage, attacker, false);
            }
            return;
        case KRpostureLying:
            if (!dead) {
                GotHit(damage, attacker, false);
                return;
            }
            // Someone lying has no fall to play. The death takes effect at once and no order is
            // appended.
            Kill();
            if (GetPosture() != KRpostureDead) mpSprite->SetPosture(KRpostureDead);
            meActionState = KRactionStateEmptyHanded;
            // Half a turn, such as from 3 to 11, for the change to the dead posture.
            mpSprite->muwDirection = static_cast<uint16_t>((mpSprite->muwDirection + 8) & 15);
            return;
        case KRpostureOnLift:
            AppendOrder(element, dead ? 227 : 226, true);
            if (!dead) GotHit(damage, attacker, false);
            return;
        default:
            return;
    }
}

// KRcommandBlowDown, by the posture at instruct.
void KRElementActorHuman::TranslateStrike(KRSequenceElement* element) {
    const uint16_t damage = element->muwParameter1;
    KRElement* striker = element->mpTarget;
    CheckIfViolationOfInternationalWar(striker, this);
    // A strike without damage has no effect, unlike in TranslateBlow, where a striker alone is
    // enough.
    if (damage == 0) return;
    if (striker != nullptr && striker->mulType == KRelementTypeYsolde)
        if (KRElementActorHuman* hero = AsHuman(striker)) hero->HeroSpeaking(KRheroRemarkExclaim, 0, 255);
    TakeDamage(damage);
    const bool dead = mswLifePoints <= 0;
    KRElementActor* attacker = striker != nullptr ? striker->AsActor() : nullptr;
    // Goes by the posture noted in the element, which a transition may have changed, and not by
    // the one the sprite has now.
    switch (element->meSubjectPosture) {
        case KRpostureStanding:
        case KRpostureLying:
        case KRpostureCrouching:
        case KRpostureHeldPose:
        case KRpostureKneeling:
        case KRpostureAtGatling:
            Noise();
            // A survivor who is a player character gets order 30, the same as after a concussion;
            // others get 32. The dead fall with 33.
            AppendOrder(element, dead ? 33 : (KRElement::IsPCType(mulType) ? 30 : 32));
            FaceTarget(element);
            if (!dead) GotHit(damage, attacker, false);
            return;
        case KRpostureOnLift:
            AppendOrder(element, dead ? 227 : 226, true);
            if (!dead) GotHit(damage, attacker, false);
            return;
        default:
            return;
    }
}

// KRcommandBullet and KRcommandKnifeHit: a bullet, by the posture at instruct.
void KRElementActorHuman::TranslateShot(KRSequenceElement* element) {
    const uint16_t damage = element->muwParameter1;
    // A copy, because TurnSprite takes a pointer to a point it may write to. The human turns
    // towards the shot before anything else is decided.
    QLGeoPoint2D from = element->mPoint;
    TurnSprite(nullptr, &from);
    CheckIfViolationOfInternationalWar(element->mpTarget, this);
    // A dart's damage value is a marker: it costs one life point, or none for an immortal, and 1
    // is shown either way.
    if (damage == kDartDamage) {
        if (!IsImmortal()) mswLifePoints = static_cast<int16_t>(mswLifePoints - 1);
        ShowDamage(1);
    } else if ((damage & 0x8000) != 0) {
        // Not a wound: shown, the life points left alone.
        ShowDamage(damage);
    } else {
        TakeDamage(damage);
    }
    const bool dead = mswLifePoints <= 0;
    const KREngine* engine = KREngine::mpEngine;
    const bool dart = damage == kDartDamage;
    switch (element->meSubjectPosture) {
        case KRpostureStanding:
        case KRpostureHeldPose:
        case KRpostureKneeling:
        case KRpostureCarrying:
        case KRpostureHolding:
        case KRpostureAtGatling: {
            if (dead) {
                AppendOrder(element, 33, true);
                Noise();
                return;
            }
            Noise();
            ThinkOverShot(element->mpTarget, element->mPoint, dart);
            uint32_t kind = 25;
            // A human at the gun leaves it with order 91. While the engine has its big Gatling the
            // shot ends here instead: the damage is taken, but no order is played. One character
            // type is exempt and staggers with 25 as if standing.
            if (element->meSubjectPosture == KRpostureAtGatling && mulType != KRelementTypeQuintaro) {
                if (engine != nullptr && engine->mpBigGattling != nullptr) {
                    element->SetState(KRsequenceStateDone, 1);
                    return;
                }
                kind = 91;
            }
            AppendOrder(element, kind, true)->mPoint = element->mPoint;
            return;
        }
        case KRpostureLying:
        case KRpostureCrouching:
        case KRpostureCarried:
            if (dead) {
                AppendOrder(element, 33, true);
                return;
            }
            // Someone unconscious is hit in 266, which also allows the stars; someone awake gets
            // 26.
            AppendOrder(element, mbUnconscious != 0 ? 266 : 26, true)->mPoint = element->mPoint;
            Noise();
            ThinkOverShot(element->mpTarget, element->mPoint, dart);
            return;
        case KRpostureOnLift:
        case KRpostureOnLadder:
            // On a lift or ladder the survivor reacts through GotHit, whereas the other postures
            // use ThinkOverShot.
            AppendOrder(element, dead ? 227 : 226, true);
            if (!dead) GotHit(damage, element->mpTarget != nullptr ? element->mpTarget->AsActor() : nullptr, false);
            return;
        default:
            return;
    }
}

// KRcommandFire: fire at the target or the point.
void KRElementActorHuman::TranslateFire(KRSequenceElement* element) {
    uint32_t kind = 28;
    switch (GetPosture()) {
        case KRpostureRiding:
            // The horse stands still for the shot.
            if (mpHorse != nullptr) mpHorse->Stop(8, false);
            kind = 17;
            break;
        case KRpostureAtGatling:
            // The big Gatling has its own firing animation, 153; the ordinary gun uses 69.
            kind = KREngine::mpEngine != nullptr && KREngine::mpEngine->mpBigGattling != nullptr ? 153 : 69;
            break;
        case KRpostureLying:
            kind = 8;
            break;
        case KRpostureKneeling:
            // A kneeling player character fires as if standing. Others fire with 8, as they do
            // when lying.
            kind = KRElement::IsPCType(mulType) ? 28 : 8;
            break;
        default:
            break;
    }
    KROrder* order = AppendOrder(element, kind, true);
    order->mpTarget = element->mpTarget;
    // With a target the order carries all it needs. The point below is worked out for a shot at
    // the ground alone.
    if (element->mpTarget != nullptr) return;
    // A scatter weapon aims 16 higher.
    const KRFirearmInterface* firearm = mpFirearm != nullptr ? KRFirearmInterfaceOf(mpFirearm) : nullptr;
    // No firearm, or one without dispersion, leaves the aim as it is.
    const float raise = firearm != nullptr && firearm->GetDispersion() > 0 ? 16.0f : 0.0f;
    // The raise is applied twice, here on the map and below in height. A scatter shot at (200,
    // 300) is converted at (200, 316), and a height of 40 found there becomes 56.
    const QLGeoPoint2D aim(element->mPoint.x, element->mPoint.y + raise);
    const KRFastFindGrid* grid = GetGrid();
    QLGeoPoint3D point(aim.x, aim.y, 0.0f);
    // Without a grid the point keeps the map coordinates and height 0 given above.
    if (grid != nullptr) grid->Convert2DTo3D(point, aim, 8);
    order->mVector3D = QLGeoVector3D(point.x, point.y, point.z + raise);
}

// KRcommandConcussion: a blow to the head, by the posture at instruct.
void KRElementActorHuman::TranslateConcussion(KRSequenceElement* element) {
    switch (element->meSubjectPosture) {
        case KRpostureStanding:
        case KRpostureHeldPose:
        case KRpostureInTheAir:
        case KRpostureKneeling:
        case KRpostureCarrying:
        case KRpostureHolding:
        case KRpostureAtGatling:
            AppendOrder(element, 30);
            break;
        case KRpostureLying:
        case KRpostureCrouching:
            // Someone already down has no fall to play, so the idle animation changes and no order
            // is added.
            meIdleAnimation = 271;
            break;
        case KRpostureOnLift:
        case KRpostureOnLadder:
            AppendOrder(element, 226);
            break;
        default:
            // In the remaining postures, riding among them, the blow is ignored and the concussion
            // does not rise.
            return;
    }
    SetConcussionOfTheBrain(static_cast<uint16_t>(muwConcussion + element->mulValue), false);
}

// KRcommandBlast: a blast of damage p1 and push p2 at its centre, radius p3,
// p4 away.
void KRElementActorHuman::TranslateBlast(KRSequenceElement* element) {
    // The effect falls off evenly with distance. With radius 200 and distance 50 the factor is
    // 0.75, so damage 40 becomes 30 and push 20 becomes 15.
    const float radius = element->muwParameter3;
    const float distance = element->muwParameter4;
    // Beyond the radius (or with none) the blast neither hurts nor pushes.
    float factor = radius > 0.0f ? 1.0f - distance / radius : 0.0f;
    // Past the radius the factor would be negative and would turn the push inwards.
    if (factor < 0.0f) factor = 0.0f;
    // From the centre to the human, so the push points away from the blast.
    QLGeoVector2D push(mpSprite->mPosition3D.x - element->mPoint.x, mpSprite->mPosition3D.y - element->mPoint.y);
    // Exactly at the centre there is no direction to push in; the test of the length also keeps
    // the division from dividing by zero.
    const float length = std::sqrt(push.x * push.x + push.y * push.y);
    const float strength = element->muwParameter2 * factor;
    push = length > 0.0f ? QLGeoVector2D(push.x / length * strength, push.y / length * strength)
                         : QLGeoVector2D(0.0f, 0.0f);
    // The fraction is cut off: 33 at a factor of 0.75 is 24.75 and counts as 24.
    const uint16_t damage = static_cast<uint16_t>(element->muwParameter1 * factor);
    TakeDamage(damage);
    const bool dead = mswLifePoints <= 0;
    KRElementActor* source = element->mpTarget != nullptr ? element->mpTarget->AsActor() : nullptr;
    switch (element->meSubjectPosture) {
        case KRpostureStanding:
        case KRpostureLying:
        case KRpostureCrouching:
        case KRpostureHeldPose:
        case KRpostureKneeling:
        case KRpostureAtGatling:
        case KRpostureDead: {
            KROrder* order = AppendOrder(element, dead ? 223 : 222, true);
            order->mVector = push;
            if (!dead) GotHit(damage, source, false);
            // The human faces the blast and flies backwards: a push towards 4 gives direction 12.
            // Both directions are set, so no turn follows.
            mpSprite->muwDirection = mpSprite->muwDesiredDirection =
                static_cast<uint16_t>((KRPositionInterface::FacingOf(push) + 8) & 15);
            return;
        }
        case KRpostureOnLift:
            AppendOrder(element, dead ? 227 : 226, true);
            if (!dead) GotHit(damage, source, false);
            return;
        default:
            return;
    }
}

void KRElementActorHuman::Noise() {
    KRposition position;
    mpSprite->GetPosition(position);
    KRElementActorNPCInterface::MakeNoise(20, position, mpSprite->mPosition3D.z, nullptr);
}

// --- saved record ----------------------------------------------------------------

bool KRElementActorHuman::Serialize(QLFile& file) {
    // The human's part comes before the actor's in the file. Reading and writing share this line,
    // so the two can't differ in that order.
    if (!(file.mbRead ? ReadRecord(file, file.mlVersion) : WriteRecord(file, file.mlVersion))) return false;
    return KRElementActor::Serialize(file);
}

// Everything is read into locals and copied to the members after the end marker has been checked,
// so a record that fails halfway leaves the human as it was.
bool KRElementActorHuman::ReadRecord(QLFile& file, int32_t version) {
    const std::string record = "human " + std::to_string(mulCreationID);
    QLRecordReader reader(file, record);
    // Starts from the present rate, which therefore survives a version that doesn't store one.
    uint16_t healing = muwConcussionHealing;
    if (HasHealingRate(version) && !reader.Read(healing)) return false;
    uint8_t horseUse = 0, cleaned = 0, unconscious = 0, burst = 0, excused = 0, fading = 0;
    int16_t life = 0, alpha = 0;
    uint16_t concussion = 0, bullets = 0;
    int32_t hulkLeft = 0;
    uint32_t hulkTotal = 0;
    float duration = 0.0f, x = 0.0f, y = 0.0f;
    KRElementActorPC* carrier = nullptr;
    KRElementObject* gattling = nullptr;
    KRElementActorHorse* horse = nullptr;
    // Types and order must match WriteRecord field by field; a change here needs the same change
    // there.
    if (!(reader.Read(horseUse) && reader.Read(cleaned) && reader.Read(unconscious) && reader.Read(life) &&
          reader.Read(concussion) && reader.Read(bullets) && reader.Read(burst) && reader.Read(excused) &&
          reader.Read(hulkLeft) && reader.Read(hulkTotal) && reader.Read(alpha) && reader.Read(fading) &&
          reader.Read(duration) && KREngine::ReadElementPointer(reader, carrier) &&
          KREngine::ReadElementPointer(reader, gattling) && KREngine::ReadElementPointer(reader, horse) &&
          reader.Read(x) && reader.Read(y)))
        return false;

    KRSectorBuilding* building = nullptr;
    KRFastFindGrid* grid = GetGrid();
    if (grid != nullptr) {
        KRSector* sector = nullptr;
        if (!grid->SerializeSectorPointer(file, &sector)) return false;
        // A sector of another kind makes the cast give null. That is reported, but loading goes on
        // with no building.
        building = dynamic_cast<KRSectorBuilding*>(sector);
        if (sector != nullptr && building == nullptr)
            QLError(false, kSource, __LINE__, "%s, %s: sector %d is no building; none is taken.", file.mstrName.c_str(),
                    record.c_str(), sector->mswNumber);
    } else {
        // Without a grid the number can't be resolved, yet it has to be read so that the marker is
        // found in its place.
        QLRecordReader sectorReader(file, record);
        uint16_t number = 0;
        if (!sectorReader.Read(number)) return false;
    }
    QLRecordReader end(file, record);
    uint16_t marker = 0;
    if (!end.Read(marker)) return false;
    // The marker is a fixed value written last. Any other value shows that more or fewer bytes
    // were read than written.
    if (marker != kRecordMarker) return end.Fail("Read error: File has shifted.");

    muwConcussionHealing = healing;
    mbHorseUseEnabled = horseUse;
    mbBuildingCleaned = cleaned;
    mbUnconscious = unconscious;
    mswLifePoints = life;
    muwConcussion = concussion;
    muwNumberOfBullets = bullets;
    mubGattlingBurstTicks = burst;
    mbDeathExcused = excused;
    mslHulkTicksLeft = hulkLeft;
    mulHulkTicksTotal = hulkTotal;
    mswHulkAlpha = alpha;
    mbHulkFading = fading;
    mfHulkDuration = duration;
    mpCarrier = carrier;
    mpGattling = gattling;
    mpHorse = horse;
    // The position of the repulsive point is all that is stored; its force is the one set in the
    // constructor.
    mrepulsivePoint.x = x;
    mrepulsivePoint.y = y;
    mpBuilding = building;
    return true;
}

bool KRElementActorHuman::WriteRecord(QLFile& file, int32_t version) {
    // The field function takes a variable it can also write to, so the point's coordinates and the
    // marker go through locals.
    float x = mrepulsivePoint.x, y = mrepulsivePoint.y;
    uint16_t marker = kRecordMarker;
    // The chain stops at the first field that fails, so nothing is written behind a gap.
    bool ok = !HasHealingRate(version) || QLSerializeField(file, muwConcussionHealing) >= 0;
    ok = ok && QLSerializeField(file, mbHorseUseEnabled) >= 0 && QLSerializeField(file, mbBuildingCleaned) >= 0 &&
         QLSerializeField(file, mbUnconscious) >= 0 && QLSerializeField(file, mswLifePoints) >= 0 &&
         QLSerializeField(file, muwConcussion) >= 0 && QLSerializeField(file, muwNumberOfBullets) >= 0 &&
         QLSerializeField(file, mubGattlingBurstTicks) >= 0 && QLSerializeField(file, mbDeathExcused) >= 0 &&
         QLSerializeField(file, mslHulkTicksLeft) >= 0 && QLSerializeField(file, mulHulkTicksTotal) >= 0 &&
         QLSerializeField(file, mswHulkAlpha) >= 0 && QLSerializeField(file, mbHulkFading) >= 0 &&
         QLSerializeField(file, mfHulkDuration) >= 0;
    if (!ok) return file.ReportFailure(kSource, __LINE__);
    if (!(KREngine::SerializeElementPointer(file, mpCarrier) && KREngine::SerializeElementPointer(file, mpGattling) &&
          KREngine::SerializeElementPointer(file, mpHorse)))
        return false;
    if (QLSerializeField(file, x) < 0 || QLSerializeField(file, y) < 0) return file.ReportFailure(kSource, __LINE__);
    KRFastFindGrid* grid = GetGrid();
    if (grid != nullptr) {
        // A local of the base type, because the grid takes the address of a sector pointer and not
        // of a building pointer.
        KRSector* sector = mpBuilding;
        if (!grid->SerializeSectorPointer(file, &sector)) return false;
    } else if (uint16_t none = kNoSector; QLSerializeField(file, none) < 0) {
        return file.ReportFailure(kSource, __LINE__);
    }
    // Last in the record, where ReadRecord checks it.
    if (QLSerializeField(file, marker) < 0) return file.ReportFailure(kSource, __LINE__);
    return true;
}

// Describes how the body is to be drawn and changes nothing in the human.
KRspriteRenderingInfo KRElementActorHuman::BodyRenderingInfo(uint32_t surface, uint32_t flags) const {
    KRspriteRenderingInfo info;
    info.mulSurface = surface;
    info.mulFlags = flags;
    info.mulMaskQuery = KRspriteRenderingInfo::kMasksOfCharacter;
    info.mbApplyMasks = 1;
    info.muwMaskColour = muwMinimapColour1;
    if (mulShadowZone != kNoShadowZone) {
        // Added to the caller's flags and not put in their place. Inside a shadow zone the body is
        // drawn as a silhouette in the engine's key colour, or in the human's own when there is no
        // engine.
        info.mulFlags |= KRspriteRenderingInfo::kSilhouette;
        const KREngine* engine = KREngine::mpEngine;
        info.muwSilhouetteColour =
            engine != nullptr ? static_cast<uint16_t>(engine->StateGet(KRstateKeyColour)) : muwKeyColour;
    }
    return info;
}
