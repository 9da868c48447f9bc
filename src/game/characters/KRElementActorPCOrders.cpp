// The character's layer of the command pipeline: what it accepts, at which
// priority and after which transitions, what its own commands (the dodge
// roll, kneeling, reloading, lying down) become, how its own orders play
// tick by tick, and its tick. Everything else goes to the human. The
// jump onto a horse is KRElementActorPCJump.cpp.
#include <algorithm>
#include <cmath>

#include "game/KRheroRemark.h"
#include "game/IsOneOf.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRFirearmInterface.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRWeaponCatalogInterface.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/actors/KRtransitionFlags.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRQuintaro.h"
#include "game/sprite/KRposture.h"
#include "game/characters/KRPellam.h"
#include "game/level/KREngine.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoVector2D.h"

namespace {

// The weapon kinds of a fire command.
enum : uint16_t { kWeaponFirearm = 0, kWeaponSniper = 3, kWeaponGattling = 4 };
// Used by CheckFire for the sniper weapon, while the other two kinds take their range from the gun
// itself.
constexpr float kSniperRange = 1500.0f;
// The catalogue's special firearm of the Gatling gun.
constexpr int16_t kOrdersGatlingFirearm = -3;

// A point's x of -1 means the element has none.
constexpr float kNoPoint = -1.0f;

// Turns the plain numbers used by the Execute methods into the sprite's enum type. Nothing checks
// that the number is a member.
KRframeProgression Mode(uint32_t mode) { return static_cast<KRframeProgression>(mode); }

using namespace KRcharacterRows;

// The player character's own commands, read after the character's rows.
// Fire and draw need action slot 1; a firearm may stay drawn for the draw
// and 72, and the riding, lying, kneeling and Gatling postures too.
constexpr uint16_t kDrawPostures = KRpostureWord(KRtransitionExaminePosture | KRtransitionRiderMayStay |
                                                 KRtransitionLyingMayStay | KRtransitionKneelingMayStay |
                                                 KRtransitionGatlingMayStay);
// One row for each command. A priority of kBelow sends DeterminePriority on to the human, and
// words that WriteWords does not write are left to the human as well. Fire therefore takes nothing
// but its action slot from here. A command without a row goes to the human unless OwnCommands
// lists it.
constexpr KRcharacterCommand kCharacterCommands[] = {
    // command, slot, priority, action word, posture word, final word
    {KRcommandFire, 1, kBelow, kBelow, kBelow, kBelow},
    {KRcommandDraw, 1, kBelow, KRactionWord(KRtransitionHandsFree | KRtransitionFirearmMayStay), kDrawPostures, kKeep},
    {KRcommandReload, kNoSlot, kBelow, kKeep,
     KRpostureWord(KRtransitionExaminePosture | KRtransitionRiderMayStay | KRtransitionLyingMayStay |
                   KRtransitionKneelingMayStay),
     kKeep},
    {KRcommandStandUp, kNoSlot, 7, kKeep, kKeep, kKeep},
    {KRcommandLieDown, kNoSlot, 7, kHandsFree, kLeavePosture, kKeep},
    {KRcommandStandAtEase, kNoSlot, 8, KRactionWord(KRtransitionHandsFree | KRtransitionFirearmMayStay), kDrawPostures,
     kKeep},
    {KRcommandRaisedStance, kNoSlot, 8, kKeep, kKeep, kKeep},
    {KRcommandTeleport, kNoSlot, 9, kKeep, kKeep, kKeep},
    {KRcommandPutAwayFirearm, kNoSlot, 8, kKeep, kKeep, KRfinalWord(KRtransitionEndsAiming)},
    {KRcommandRollLeft, kNoSlot, 0, kKeep, kLeavePosture, kKeep},
    {KRcommandRollRight, kNoSlot, 0, kKeep, kLeavePosture, kKeep},
    {KRcommandRollBack, kNoSlot, 0, kKeep, kKeep, kKeep},
    {KRcommandPickUpBody, kNoSlot, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandDropBody, kNoSlot, 0, kKeep, kKeep, kKeep},
    {KRcommandSeek, kNoSlot, 8, kHandsFree,
     KRpostureWord(KRtransitionExaminePosture | KRtransitionCarryMayStay | KRtransitionClimbMayStay), kKeep},
    {KRcommandJumpOnHorse, kNoSlot, 0, kHandsFree, kLeavePosture, kKeep},
    {KRcommandHorseFollow, kNoSlot, 8, kKeep, kKeep, kKeep},
};

}  // namespace

// --- instruction -------------------------------------------------------------------

int KRElementActorPC::Instruct(KRSequenceElement* element) {
    const uint32_t command = element->meCommand;
    // Both tables are asked, not just the first with a match, so a slot named in either one can
    // refuse the command. The refusal has then already marked the element as failed.
    for (const KRcharacterCommand* row : {KRcharacterCommand::Find(OwnCommands(), command),
                                          KRcharacterCommand::Find(kCharacterCommands, command)}) {
        if (row != nullptr && RefusedForItsSlot(element, row->slot, 1)) return 0;
    }
    // Done on the spot with a remark, so this command never gets as far as an order.
    if (command == KRcommandMoveDone) {
        element->SetState(KRsequenceStateDone, 1);
        HeroSpeaking(KRheroRemarkMoveDone, 0, 255);
        return 1;
    }
    return KRElementActor::Instruct(element);
}

void KRElementActorPC::ExecuteImmediately(KRSequenceElement* element) {
    // Speaking is the one command handled here, and it is over at once. The remark's number is the
    // low 16 bits of the element's value.
    if (element->meCommand != KRcommandSpeak) {
        KRElementActorHuman::ExecuteImmediately(element);
        return;
    }
    HeroSpeaking(static_cast<uint16_t>(element->mulValue & 0xFFFF), 4, element->muwParameter1);
    element->SetState(KRsequenceStateDone, 1);
}

void KRElementActorPC::SendCondolationCard(KRSequenceElement* element) {
    // A reload from standing plays animation 136, which puts him on one knee, and ExecuteReload
    // stands him up again when the magazine is full. If it ends before that, he is stood up here.
    // In the kneeling stance he knelt already and stays down.
    if (element->meCommand == KRcommandReload && GetPosture() == KRpostureKneeling &&
        mulWeaponStance != kStanceKneeling)
        mpSprite->SetPosture(KRpostureStanding);
    KRElementActorHuman::SendCondolationCard(element);
}

KRpriority KRElementActorPC::DeterminePriority(KRSequenceElement* element) {
    // A priority that was already decided is kept. Otherwise the character's own row comes before
    // the common one, and the human has the last word.
    if (element->mePriority != KRSequenceElement::kUndecided) return element->mePriority;
    const uint32_t command = element->meCommand;
    for (const KRcharacterCommand* row :
         {KRcharacterCommand::Find(OwnCommands(), command), KRcharacterCommand::Find(kCharacterCommands, command)}) {
        if (row != nullptr && row->priority != KRcharacterCommand::kBelow) return row->priority;
    }
    return KRElementActorHuman::DeterminePriority(element);
}

void KRElementActorPC::GetTransitionFlags(KRSequenceElement* element, uint16_t& action, uint16_t& posture,
                                          uint16_t& finalAction) {
    const uint32_t command = element->meCommand;
    const KRcharacterCommand* own = KRcharacterCommand::Find(OwnCommands(), command);
    // WriteWords returning true means the flags are settled and the search ends. Otherwise the
    // next source is asked: the exception below, the common table, then the human.
    if (own != nullptr && own->WriteWords(action, posture, finalAction)) return;
    // Quintaro picks up a second body with the first on his shoulder.
    if (command == KRcommandPickUpBody && mulType == KRelementTypeQuintaro) {
        action = kHandsFree;
        posture = KRpostureWord(KRtransitionExaminePosture | KRtransitionOneBodyMayStay);
        return;
    }
    const KRcharacterCommand* row = KRcharacterCommand::Find(kCharacterCommands, command);
    if (row != nullptr && row->WriteWords(action, posture, finalAction)) return;
    KRElementActorHuman::GetTransitionFlags(element, action, posture, finalAction);
}

bool KRElementActorPC::MakePostureTransition(uint16_t flags, KRSequenceElement* element) {
    switch (GetPosture()) {
        case KRpostureKneeling:
            // He leaves the knee if the command looks at the posture and does not allow kneeling.
            // Other commands find him as he is.
            if (KRpostureHasAny(flags, KRtransitionExaminePosture) &&
                !KRpostureHasAny(flags, KRtransitionKneelingMayStay)) {
                // Translate reads the subject posture to choose the roll back, so the posture is
                // changed to standing after the call. What is translated later for this element
                // then starts from standing. Outside the roll stance no order is added here.
                Translate(element, KRcommandPutAwayFirearm);
                element->meSubjectPosture = KRpostureStanding;
            }
            return true;
        case KRpostureLying:
            if (KRpostureHasAny(flags, KRtransitionExaminePosture) &&
                !KRpostureHasAny(flags, KRtransitionLyingMayStay)) {
                // Adds the standing up ahead of the command's own orders, then notes the posture
                // those will start from.
                Translate(element, KRcommandStandUp);
                element->meSubjectPosture = KRpostureStanding;
            }
            return true;
        case KRpostureInTheAir:
            // In mid-jump no transition is possible, so it is refused. ExecuteHorseJump sets this
            // posture at take-off.
            return false;
        default:
            return KRElementActorHuman::MakePostureTransition(flags, element);
    }
}

bool KRElementActorPC::MakeActionTransition(uint16_t flags, KRSequenceElement* element) {
    return KRElementActorHuman::MakeActionTransition(flags, element);
}

// --- translation -------------------------------------------------------------------

KROrder* KRElementActorPC::AppendOwnOrder(KRSequenceElement* element, uint32_t kind, bool keepFirstTick) {
    auto* order = new KROrder;
    order->meKind = kind;
    // The flag starts out set in a new order and is cleared unless asked for. For the outline's
    // fade it carries a value of its own, which ExecuteOutline reads.
    if (!keepFirstTick) order->mbFirstTick = 0;
    element->InsertOrderAsLast(order);
    return order;
}

// The order is already in the element's list when it is returned, and callers fill in target and
// point afterwards. The element owns it, so nobody here deletes it. After kNoOrder the returned
// pointer must not be used, since that order is gone.
KROrder* KRElementActorPC::AppendOrder(KRSequenceElement* element, uint32_t kind, bool redirected, bool withPoint) {
    auto* order = new KROrder;
    order->meKind = kind;
    if (!withPoint) order->mbFirstTick = 0;
    order->mbOption1 = redirected ? 1 : 0;
    element->InsertOrderAsLast(order);
    return order;
}

void KRElementActorPC::Translate(KRSequenceElement* element, KRcommand command) {
    // KRcommandTranslateOwn asks for the element's own command. A transition passes another
    // command instead, such as standing up before a move, and its orders are marked as redirected.
    const bool own = command == KRcommandTranslateOwn;
    if (own) command = element->meCommand;
    const bool redirected = !own;
    switch (command) {
        case KRcommandFire:
            // In the roll stance the shot is the kneeling one built here. In the others the stance
            // is set first and the human's translation does the rest.
            if (mulWeaponStance == kStanceKneeling) {
                TranslateFire(element, redirected);
            } else {
                // At the gun the stance stays the gun's, whose ammunition
                // the weapon checks read.
                mulWeaponStance = mpGattling != nullptr ? kStanceGattling : kStanceFirearm;
                KRElementActorHuman::Translate(element, command);
            }
            return;
        case KRcommandDraw:
            TranslateDraw(element, own, redirected);
            return;
        case KRcommandReload:
            // The posture comes from the element and not from the sprite, because earlier
            // transitions of the same element may have changed what he will be in by then.
            // Standing and kneeling share animation 136.
            switch (element->meSubjectPosture) {
                case KRpostureStanding:
                case KRpostureKneeling:
                    AppendOrder(element, 136, redirected);
                    return;
                case KRpostureRiding:
                    AppendOrder(element, 138, redirected);
                    return;
                case KRpostureLying:
                    AppendOrder(element, 137, redirected);
                    return;
                default:
                    AppendOrder(element, KROrder::kNoOrder, redirected);  // deleted as it is inserted
                    return;
            }
        case KRcommandStandUp:
            AppendOrder(element, 10, redirected);
            return;
        case KRcommandLieDown:
            TranslateLieDown(element, redirected);
            return;
        case KRcommandStandAtEase:
            AppendOrder(element, 117, redirected);
            return;
        case KRcommandRaisedStance:
            AppendOrder(element, 118, redirected);
            return;
        case KRcommandPutAwayFirearm:
            switch (element->meSubjectPosture) {
                case KRpostureStanding:
                case KRpostureRiding:
                case KRpostureLying:
                    AppendOrder(element, 29, redirected);
                    return;
                case KRpostureKneeling:
                    // Putting the gun away on the knee means rolling back. Kneeling outside the
                    // roll stance adds no order.
                    if (mulWeaponStance == kStanceKneeling) TranslateRollBack(element, redirected);
                    return;
                case KRpostureAtGatling:
                    AppendOrder(element, 90, redirected);
                    return;
                default:
                    return;
            }
        case KRcommandRollLeft:
        case KRcommandRollRight: {
            // The side is kept in mbRollSide, which later selects the kneeling shot, the idle
            // animation and the roll back: 142, 191, 144 and 146 for the right, 141, 190, 143 and
            // 145 for the left.
            const bool side = command == KRcommandRollRight;
            KROrder* order = AppendOrder(element, side ? 142 : 141, redirected, true);
            order->mPoint = element->mPoint;
            // Set while translating, not when the roll plays, so that a shot translated right
            // after it already uses the kneeling version.
            mulWeaponStance = kStanceKneeling;
            // Remembered for TranslateRollBack. A second roll overwrites it, so he goes back to
            // where the latest roll began.
            mpointBeforeRoll = mpSprite->mPositionMap;
            mbRollSide = side ? 1 : 0;
            mpSprite->muwDesiredDirection = KRPositionInterface::DirectionOf(element->mPoint - mpSprite->mPositionMap);
            return;
        }
        case KRcommandRollBack:
            TranslateRollBack(element, redirected);
            return;
        case KRcommandJumpOnHorse: {
            // The jump onto the horse, aimed at its back above the ground.
            KROrder* order = AppendOrder(element, 119, redirected, true);
            // The running element is this one once instructed.
            KRElement* horse = element->mpTarget != nullptr      ? element->mpTarget
                               : mpRunningElement != nullptr ? mpRunningElement->mpTarget
                                                             : nullptr;
            order->mpTarget = horse;
            if (horse != nullptr) {
                const QLGeoPoint2D& at = horse->mpSprite->mPositionMap;
                // The map y is reduced by the rider's own height above the ground: a horse at y
                // 300 and a rider at z 120 give 180.
                order->mPoint = QLGeoPoint2D(at.x, at.y - mpSprite->mPosition3D.z);
            }
            // JumpTakeOff reads the z of this vector as the top of the flight.
            order->mVector3D = element->mPoint3D;
            return;
        }
        case KRcommandHorseFollow:
            AppendOrder(element, 232, redirected)->mpTarget = element->mpTarget;
            return;
        default:
            // Commands not named above, including those in the table without a case here, are left
            // to the human.
            KRElementActorHuman::Translate(element, command);
            return;
    }
}

// A shot in the roll stance: the kneeling shot of the roll's side.
void KRElementActorPC::TranslateFire(KRSequenceElement* element, bool redirected) {
    KROrder* order = AppendOrder(element, mbRollSide != 0 ? 191 : 190, redirected, true);
    order->mpTarget = element->mpTarget;
    // With a target, AimAt takes the position when the order starts, so it may still move. Without
    // one the map point is converted to 3D now. If there is no grid, its height stays 0.
    if (element->mpTarget == nullptr) {
        QLGeoPoint3D point(element->mPoint.x, element->mPoint.y, 0.0f);
        if (const KRFastFindGrid* grid = GetGrid()) grid->Convert2DTo3D(point, element->mPoint, 8);
        order->mVector3D = QLGeoVector3D(point.x, point.y, point.z);
    }
    mpSprite->muwDesiredDirection = KRPositionInterface::DirectionOf(element->mPoint - mpSprite->mPositionMap);
}

// Draws the firearm, unless it already is.
void KRElementActorPC::TranslateDraw(KRSequenceElement* element, bool own, bool redirected) {
    // As a transition, the element's expected action state decides. For his own command it is the
    // state he is in now. If he is aiming by that measure, no order is added.
    if ((!own && element->meSubjectActionState == KRactionStateAiming) || (own && meActionState == KRactionStateAiming))
        return;
    uint32_t kind = 0;
    switch (element->meSubjectPosture) {
        case KRpostureStanding:
        case KRpostureCarrying:
        case KRpostureHolding:
            kind = 27;
            break;
        case KRpostureKneeling:
            // On the knee the kneeling aim 143 is used in the roll stance, and otherwise the
            // common draw 27.
            kind = mulWeaponStance == kStanceKneeling ? 143 : 27;
            break;
        case KRpostureAtGatling:
            kind = 213;
            break;
        case KRpostureOnLift:
            // On a lift the command fails openly. The remaining postures just return without an
            // order and leave the element's state alone.
            element->SetState(KRsequenceStateFailed, 1);
            return;
        default:
            return;
    }
    // Copied if the element has a point, and the order then also keeps its first-tick flag. An x
    // of -1 means there is none.
    const bool point = element->mPoint.x != kNoPoint;
    KROrder* order = AppendOrder(element, kind, redirected, point);
    if (point) order->mPoint = element->mPoint;
}

// Lying down: a dive to the ground ahead, in the lying box, else in the standing one.
void KRElementActorPC::TranslateLieDown(KRSequenceElement* element, bool redirected) {
    KRSprite& sprite = *mpSprite;
    QLGeoVector2D ahead;
    ahead.SetSector0to15(static_cast<uint8_t>(sprite.muwDirection & 15), 1.0f);
    // The spot lies ahead of him by as much as animation 6 moves the body, so the dive ends where
    // its drawing does.
    const QLGeoPoint2D spot = sprite.mPositionMap + ahead * sprite.GetDistanceForAnimation(6);
    const KRFastFindGrid* grid = GetGrid();
    // The lying box is tried first. If it finds no place, the standing box is tried, and success
    // with that one sets the emergency flag on the sprite.
    for (uint32_t posture : {KRpostureLying, KRpostureStanding}) {
        QLGeoBoundingBox2D box = *sprite.GetMoveBox(posture) + QLGeoVector2D(spot);
        if (grid != nullptr && !grid->FindAutorizedPosition(box, sprite.muwLevel)) continue;
        // The centre is read after the search rather than taken from the spot. Without a grid the
        // first box is accepted as it stands.
        AppendOrder(element, 6, redirected, true)->mPoint = box.GetCenter();
        if (posture == KRpostureStanding) sprite.mbEmergencyBox = 1;
        return;
    }
    // Neither box found room, so the command fails and no order is added.
    element->SetState(KRsequenceStateFailed, 1);
}

// Rolls back to where the roll started.
void KRElementActorPC::TranslateRollBack(KRSequenceElement* element, bool redirected) {
    // The side has to be the one of the roll being undone, and mbRollSide still holds it. The
    // stance returns to the firearm now, so shots translated from here on are no longer the
    // kneeling ones.
    AppendOrder(element, mbRollSide != 0 ? 146 : 145, redirected, true)->mPoint = mpointBeforeRoll;
    mulWeaponStance = kStanceFirearm;
}

// --- validity ----------------------------------------------------------------------

bool KRElementActorPC::CheckSequenceElementValidity(KRSequenceElement* element, bool strict) {
    const uint32_t command = element->meCommand;
    // These commands are valid whatever the state of the target or the character, and are not
    // passed to the human's check.
    if (IsOneOf(command, {KRcommandCheckpoint, KRcommandPassDoor, KRcommandMove, KRcommandMovePathIn,
                          KRcommandMoveAwaitPath, KRcommandMoveTo, KRcommandIdle, KRcommandRideLift, KRcommandHit,
                          KRcommandBullet, KRcommandDraw, KRcommandConcussion, KRcommandBlast, KRcommandStandUp,
                          KRcommandLieDown, KRcommandMoveDone, KRcommandRaiseRifle, KRcommandLowerRifle}))
        return true;
    switch (command) {
        case KRcommandFire:
            return CheckFire(element);
        case KRcommandDismount: {
            KRElementActor* subject = element->mpSubject != nullptr ? element->mpSubject->AsActor() : nullptr;
            return subject != nullptr && subject->IsRiding();
        }
        case KRcommandSeek:
            // A search may go without a target, but a target that is named has to be in play.
            return element->mpTarget == nullptr || element->mpTarget->IsInPlay();
        case KRcommandJumpOnHorse:
            // This answer has an effect: when it is true, the horse is reserved for him.
            return CheckJumpOnto(element);
        case KRcommandHorseFollow:
        case KRcommandAnimalEat: {
            KRElement* target = element->mpTarget;
            if (target == nullptr || !target->IsInPlay()) return false;
            if (command == KRcommandHorseFollow) {
                const auto* horse = dynamic_cast<const KRElementActorHorse*>(target);
                // To lead a horse he must be riding, and the other has to be a horse with an
                // attached object. Eating needs none of this.
                if (mpHorse == nullptr || horse == nullptr || horse->mpAttachedObject == nullptr) return false;
            }
            // The distance matters in the strict check alone: both map axes must be under 40
            // apart, so 39 and 39 pass while 40 and 0 do not.
            if (!strict) return true;
            const QLGeoVector2D apart = target->mpSprite->mPositionMap - mpSprite->mPositionMap;
            return apart.MaxNorm() < 40.0f;
        }
        case KRcommandClicked:
            return element->mpTarget != nullptr && element->mpTarget->IsInPlay();
        default:
            return KRElementActorHuman::CheckSequenceElementValidity(element, strict);
    }
}

bool KRElementActorPC::CheckFire(KRSequenceElement* element) {
    int32_t ammunition = 0;
    float range = 0.0f;
    switch (element->muwParameter1) {
        case kWeaponFirearm: {
            // The firearm needs action slot 1 and the sniper weapon slot 2. The Gatling gun asks
            // for no slot.
            if (marrayActionAvailable[1] == 0) return false;
            ammunition = muwNumberOfBullets;
            const KRFirearmInterface* firearm = mpFirearm != nullptr ? KRFirearmInterfaceOf(mpFirearm) : nullptr;
            range = firearm != nullptr ? static_cast<float>(firearm->GetRange()) : 0.0f;
            break;
        }
        case kWeaponSniper: {
            if (marrayActionAvailable[2] == 0) return false;
            const auto* pellam = dynamic_cast<const KRPellam*>(this);
            // For anyone but Pellam the count is -1, which the test below refuses.
            ammunition = pellam != nullptr ? pellam->mswSniperCartridges : -1;
            range = kSniperRange;
            break;
        }
        case kWeaponGattling: {
            ammunition = GetGatlingBullets();
            const KRWeaponCatalogInterface* catalog = KRWeaponCatalogInterface::mpWeaponCatalog;
            const KRFirearm* gun = catalog != nullptr ? catalog->QuickGetSpecialFirearm(kOrdersGatlingFirearm) : nullptr;
            // A missing catalogue or gun gives a range of 0 rather than a refusal, and CanShoot
            // then decides with that range.
            range = gun != nullptr ? static_cast<float>(KRFirearmInterfaceOf(gun)->GetRange()) : 0.0f;
            break;
        }
        default:
            return false;
    }
    const bool gattling = element->muwParameter1 == kWeaponGattling;
    // No more than a negative count is refused, so an empty weapon passes. ExecuteFire then
    // answers a firearm order with the jammed sound. A jam does not stop the Gatling gun.
    if (ammunition < 0 || (mbWeaponJammed != 0 && !gattling)) return false;
    if (KRElement* target = element->mpTarget) {
        if (!target->IsInPlay()) return false;
        // Somebody inside a building cannot be shot at, and neither can the dead below.
        if (const KRElementActorHuman* human = AsHuman(target); human != nullptr && human->mpBuilding != nullptr)
            return false;
        if (target->mpSprite->mulPosture == KRpostureDead) return false;
        if (!CanShoot(target, range)) return false;
        return !gattling || GatlingCanTurnTo(target->GetMapPoint());
    }
    // Firing at the ground uses the same conversion as TranslateFire, so the point checked here is
    // the point aimed at there.
    QLGeoPoint3D point(element->mPoint.x, element->mPoint.y, 0.0f);
    if (const KRFastFindGrid* grid = GetGrid()) grid->Convert2DTo3D(point, element->mPoint, 8);
    if (!CanShoot(point, range)) return false;
    return !gattling || GatlingCanTurnTo(element->mPoint);
}

// Quintaro swings his gun anywhere; the others turn a gun on its stand
// within its arc.
bool KRElementActorPC::GatlingCanTurnTo(const QLGeoPoint2D& point) {
    // Answered before the gun is looked at, so for him it does not even have to exist.
    if (mulType == KRelementTypeQuintaro) return true;
    const KRElementObjectInterface* gun = KRElementObjectInterfaceOf(mpGattling);
    if (gun == nullptr) return false;
    // The angle is cut to one of 16 directions, after the map's flattening has been taken into
    // account.
    int16_t direction = static_cast<int16_t>(
        (point - mpSprite->mPositionMap).GetSector0to15(KRPositionInterface::kFlatFactor) & 15);
    return gun->CheckAndSetValidPositionForGattling(direction);
}

// --- orders ------------------------------------------------------------------------

KROrder* KRElementActorPC::NextOrderOfElement() const {
    // The running order stands at place 0, so the next one is at 1. Null means that the running
    // order is the last, or that no element is running.
    return mpRunningElement != nullptr && mpRunningElement->mlstOrders.Count() >= 2 ? mpRunningElement->mlstOrders[1]
                                                                                     : nullptr;
}

uint32_t KRElementActorPC::GetAimingIdleAnimation() const {
    switch (mulWeaponStance) {
        // Matches the idle animations that ExecuteRoll and ExecuteReload set for the same side.
        case kStanceKneeling: return mbRollSide ? 144 : 143;
        case kStanceGattling: return 68;
        case kStanceSniper: return 212;
        default: return KRElementActorHuman::GetAimingIdleAnimation();
    }
}

int32_t KRElementActorPC::Execute(KROrder* order) {
    // Without an order the idle animation serves as the kind, so the methods below can be called
    // with a null order and have to allow for it.
    const uint32_t kind = order != nullptr ? order->meKind : meIdleAnimation;
    switch (kind) {
        case 1:
        case 101:
        case 117:
        case 118:
            return ExecuteStandingAnimation(order, kind);
        case 6:
            return ExecuteDiveToLying(order);
        case 8:
            return ExecuteFire(order, 8, KRpostureLying, false);
        case 9:
            return ExecuteCrawl(order);
        case 10:
            return ExecuteStandUpFromLying(order);
        case 136:
            return ExecuteReload(order, 136, KRpostureKneeling);
        case 137:
            return ExecuteReload(order, 137, KRpostureLying);
        case 138:
            return ExecuteReload(order, 138, KRpostureRiding);
        case 141:
        case 142:
        case 145:
        case 146:
            return ExecuteRoll(order, kind);
        case 143:
        case 144:
            return ExecuteKneelingStance(order, kind);
        case 190:
        case 191:
            // Kinds 190 and 191 are orders without an animation of their own here: they play 143
            // and 144, the kneeling aims of the left and right side.
            return ExecuteFire(order, kind == 190 ? 143 : 144, KRpostureKneeling, true);
        case 119:
            return ExecuteHorseJump(order);
        case 216:
            return ExecuteOutline(order);
        case 232:
            ExecuteLetHorseFollow(order);
            // The order has no animation, so it is finished on its first tick whether or not the
            // horse could be led.
            return KRexecuteResultFinished;
        case 218:
            return ExecuteCountedWaitLying(order);
        case 90:
            return ExecuteLeaveGatling(order);
        case 224:
            return ExecuteTurnLying(order);
        default:
            return KRElementActorHuman::Execute(order);
    }
}

// 1, 101, 117 and 118: only their animation and states.
int32_t KRElementActorPC::ExecuteStandingAnimation(KROrder* order, uint32_t kind) {
    // Kind 117 plays animation 0, while the other three play the animation of their own number.
    const uint32_t animation = kind == 117 ? 0 : kind;
    const int32_t result = mpSprite->PerformAction(order, animation, Mode(0), false);
    if (result == KRexecuteResultStarted) {
        if (kind == 101)
            SetStates(KRpostureStanding, KRactionStateActing);
        else
            SetStates(KRpostureStanding, kind == 118 ? KRactionStateAiming : KRactionStateEmptyHanded);
    }
    return result;
}

int32_t KRElementActorPC::ExecuteDiveToLying(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    const bool isNew = mbNewOrder != 0;
    // When the increment has dropped to zero, the way is done but the animation may not be, so the
    // rest plays on the spot. A new order goes to PerformMotion regardless, because the increment
    // may still be the previous order's.
    const bool moving = !(sprite.mIncrementMap.x == 0.0f && sprite.mIncrementMap.y == 0.0f);
    const int32_t result = isNew || moving ? sprite.PerformMotion(order, NextOrderOfElement(), 6,
                                                                  KRmotionMethodAnimation, Mode(0), false)
                                           : sprite.PerformAction(order, 6, Mode(0), false);
    // The posture changes with the first frame and not on the ground, so from here on he counts as
    // lying even though the dive still plays.
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureLying, KRactionStateEmptyHanded);
        meIdleAnimation = 7;
    }
    return result;
}

int32_t KRElementActorPC::ExecuteCrawl(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    // Without an order there is nowhere to go: the crawl animation is shown as a pose, with no
    // turn and no motion.
    if (order == nullptr) return sprite.PerformAction(nullptr, 9, Mode(10), false);
    sprite.Turn();
    const int32_t result = sprite.PerformMotion(order, NextOrderOfElement(), 9, KRmotionMethodWalk, Mode(0), false);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureLying, KRactionStateActing);
        return KRexecuteResultStarted;
    }
    if (result == KRexecuteResultFinished) {
        SetStates(KRpostureLying, KRactionStateEmptyHanded);
        // A door on the way is passed at the end of the motion. Collision avoidance comes back
        // when no order follows. With another one waiting it is left as it is.
        if (sprite.mpDoor != nullptr) {
            PassDoor(sprite.mpDoor, sprite.mbDoorDirection != 0);
        } else if (NextOrderOfElement() == nullptr) {
            sprite.mbAntiCollision = 1;  // arrived
        }
        return KRexecuteResultFinished;
    }
    return result;
}

// 10: a character already up is done at once.
int32_t KRElementActorPC::ExecuteStandUpFromLying(KROrder* order) {
    // Checked on the first tick only, since his posture becomes standing as soon as the animation
    // starts.
    if (mbNewOrder != 0 && GetPosture() != KRpostureLying) {
        SetPosture(KRpostureStanding);
        return KRexecuteResultFinished;
    }
    const int32_t result = mpSprite->PerformAction(order, 10, Mode(0), false);
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    return result;
}

int32_t KRElementActorPC::ExecuteKneelingStance(KROrder* order, uint32_t kind) {
    const int32_t result = mpSprite->PerformAction(order, kind, Mode(12), false);
    if (result == KRexecuteResultStarted) SetStates(KRpostureKneeling, KRactionStateAiming);
    return result;
}

int32_t KRElementActorPC::ExecuteCountedWaitLying(KROrder* order) {
    const int32_t result = mpSprite->PerformAction(order, 9, Mode(10), false);
    if (result == KRexecuteResultStarted) SetStates(KRpostureLying, KRactionStateEmptyHanded);
    // The counter is tested before it is lowered: with 2, two ticks pass and the third ends the
    // order, unless the animation's own result ends it sooner.
    if (mlWaitCounter == 0) return KRexecuteResultFinished;
    --mlWaitCounter;
    return result;
}

int32_t KRElementActorPC::ExecuteTurnLying(KROrder* order) {
    // Off the ground the same order is left to the human, whose Execute is called directly so that
    // it does not come back here.
    if (GetPosture() != KRpostureLying) return KRElementActorHuman::Execute(order);
    mpSprite->Turn();
    return mpSprite->PerformAction(order, 9, Mode(0), false);
}

void KRElementActorPC::AimAt(KROrder* order) {
    // A target's position is copied into the order when it starts, and a moving target is not
    // followed after that. The order must not be null, which ExecuteFire has checked.
    if (order->mpTarget != nullptr) order->mVector3D = order->mpTarget->mpSprite->mPosition3D;
    const QLGeoVector3D& from = mpSprite->mPosition3D;
    mpSprite->muwDesiredDirection =
        KRPositionInterface::DirectionOf(QLGeoVector2D(order->mVector3D.x - from.x, order->mVector3D.y - from.y));
}

// 8 (lying) and 190, 191 (kneeling in the roll stance).
int32_t KRElementActorPC::ExecuteFire(KROrder* order, uint32_t animation, uint32_t posture, bool kneeling) {
    KRSprite& sprite = *mpSprite;
    if (order == nullptr) return sprite.PerformAction(nullptr, animation, Mode(0), kneeling);
    if (mbNewOrder != 0) {
        // Tested when the order starts and not at the shot. An empty magazine gives the sound and
        // ends the order without a change of state.
        if (muwNumberOfBullets < 1) {
            PlayJammedSound();
            return KRexecuteResultFinished;
        }
        SetStates(posture, KRactionStateAiming);
        AimAt(order);
    }
    sprite.TurnFast();
    const int32_t result = sprite.PerformAction(order, animation, Mode(0), kneeling);
    // The shot leaves at the animation's action point. The ticks before it are spent turning and
    // aiming, those after it playing out.
    if (result == KRexecuteResultActionPoint) return FireShot(order);
    if (result == KRexecuteResultFinished) {
        // On the knee he stays aiming and the animation becomes his idle pose. A lying shot ends
        // with empty hands.
        if (kneeling)
            meIdleAnimation = animation;
        else
            SetStates(KRpostureLying, KRactionStateEmptyHanded);
    }
    return result;
}

int32_t KRElementActorPC::FireShot(KROrder* order) {
    IncrementWeaponHeat();
    if (order->mpTarget != nullptr)
        Shoot(order->mpTarget, mpFirearm, false);
    else
        Shoot(QLGeoPoint3D(order->mVector3D.x, order->mVector3D.y, order->mVector3D.z), mpFirearm, false);
    // The count is unsigned, so lowering it at zero would wrap to a huge number.
    if (muwNumberOfBullets > 0) --muwNumberOfBullets;
    // A gunshot the NPCs hear, all but Lirae's.
    KRElementActorNPCInterface::MakeShotNoise(this, false);
    // Passed on as the action point, so the order keeps running until its animation has finished.
    return KRexecuteResultActionPoint;
}

// 136 to 138: one cartridge an animation until the magazine is full.
int32_t KRElementActorPC::ExecuteReload(KROrder* order, uint32_t animation, uint32_t posture) {
    const int32_t result = mpSprite->PerformAction(order, animation, Mode(0), false);
    if (result == KRexecuteResultStarted) {
        // This animation kneels him even if he was standing, and the end of the method or
        // SendCondolationCard undoes that. The lying and riding reloads stay in the posture given
        // by Execute.
        if (animation == 136) {
            SetStates(KRpostureKneeling, KRactionStateAiming);
            meIdleAnimation = 28;
        } else {
            SetStates(posture, KRactionStateEmptyHanded);
        }
        return KRexecuteResultStarted;
    }
    if (result != KRexecuteResultFinished) return result;
    // The cartridge counts once its animation has played to the end, so one broken off adds
    // nothing and the earlier ones stay loaded.
    ++muwNumberOfBullets;
    // Reporting a start instead of a finish keeps the order alive. With 4 of 6 loaded, the first
    // pass gives 5 and plays again, the second gives 6 and goes on below.
    if (muwNumberOfBullets < muwMagazineSize) return KRexecuteResultStarted;  // plays again
    if (animation != 136) {
        SetStates(posture, KRactionStateEmptyHanded);
    } else if (mulWeaponStance == kStanceKneeling) {
        meActionState = KRactionStateAiming;
        meIdleAnimation = mbRollSide != 0 ? 144 : 143;
    } else {
        SetStates(KRpostureStanding, KRactionStateAiming);
        meIdleAnimation = 28;
    }
    return KRexecuteResultFinished;
}

// 141, 142: the dodge roll, side-on to the point; 145, 146: the roll back.
int32_t KRElementActorPC::ExecuteRoll(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    const bool isNew = mbNewOrder != 0;
    const bool back = kind >= 145;
    if (isNew && order != nullptr) {
        // Four of the 16 directions are a quarter turn, which puts him side-on to the way he
        // rolls. The roll back heads the other way, so 146 shares its sign with 141 and 145 with
        // 142, and he keeps facing the same side throughout.
        const int turn = (kind == 141 || kind == 146) ? 4 : -4;
        const uint16_t facing =
            KRPositionInterface::Turned(KRPositionInterface::DirectionOf(order->mPoint - sprite.mPositionMap), turn);
        // Set in one step, as a turn during the roll would show the wrong rows.
        sprite.muwDirection = sprite.muwDesiredDirection = facing;
    }
    const bool moving = !(sprite.mIncrementMap.x == 0.0f && sprite.mIncrementMap.y == 0.0f);
    // As in the dive, a roll whose way is done plays its remaining frames on the spot.
    const int32_t result = isNew || moving ? sprite.PerformMotion(order, NextOrderOfElement(), kind,
                                                                  KRmotionMethodAnimation, Mode(0), false)
                                           : sprite.PerformAction(order, kind, Mode(0), false);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureKneeling, KRactionStateActing);
    } else if (result == KRexecuteResultFinished) {
        // Rolling back ends standing and aiming. The dodge ends on the knee, with the idle
        // animation of its side.
        if (back) {
            meIdleAnimation = 28;
            SetStates(KRpostureStanding, KRactionStateAiming);
        } else {
            SetStates(KRpostureKneeling, KRactionStateAiming);
            meIdleAnimation = kind == 141 ? 143 : 144;
        }
    }
    return result;
}

// 216: the outline's fade, handed on to the bodies a carrier holds.
int32_t KRElementActorPC::ExecuteOutline(KROrder* order) {
    mbSelectionShown = 0;
    if (order == nullptr) return KRexecuteResultFinished;
    // The order's first-tick flag is the value of the fade here and says nothing about ticks. Flag
    // and duration are set before they are handed on, since that copies them from this character.
    mbHulkFading = order->mbFirstTick;
    mfHulkDuration = order->mfParameter;
    HandFadeToCarriedBodies();
    return KRexecuteResultFinished;
}

// Sets the same two fields as the outline order, but with the flag cleared, and passes them to the
// bodies in the same way.
void KRElementActorPC::PrepareDoorFade(float step) {
    mbHulkFading = 0;
    mfHulkDuration = step;
    HandFadeToCarriedBodies();
}

void KRElementActorPC::HandFadeToCarriedBodies() {
    // Other characters have nobody to hand the fade to.
    if (mulType != KRelementTypeBrannock && mulType != KRelementTypeQuintaro) return;
    const auto hand = [&](KRElementActorHuman* body) {
        if (body == nullptr) return;
        body->mbHulkFading = mbHulkFading;
        body->mfHulkDuration = mfHulkDuration;
        // Twenty ticks for each unit of duration, with the fraction cut off: 0.5 gives 10, and
        // 0.99 gives 19. Ticks left and total start out equal.
        const auto ticks = static_cast<uint32_t>(mfHulkDuration * 20.0f);
        body->mslHulkTicksLeft = static_cast<int32_t>(ticks);
        body->mulHulkTicksTotal = ticks;
    };
    hand(GetCarriedBody());
    // Quintaro carries a second body on the same shoulders.
    if (mulType == KRelementTypeQuintaro && GetPosture() == KRpostureCarrying)
        if (auto* quintaro = dynamic_cast<KRQuintaro*>(this)) hand(quintaro->mpSecondBody);
}

// 90: stepping off the Gatling gun, which stands where he leaves it.
int32_t KRElementActorPC::ExecuteLeaveGatling(KROrder* order) {
    KRElement* gun = GatlingElement();
    if (mbNewOrder != 0) {
        // Without a gun there is nothing to step off, so the order ends before an animation
        // starts.
        if (gun == nullptr) return KRexecuteResultFinished;
        const int32_t priority = mpRunningElement != nullptr ? mpRunningElement->mePriority : 0;
        // Elements of priority 1 to 5 cut the stepping off short: the gun is put at his place and
        // released, and no animation plays. No running element counts as 0 and takes the normal
        // way.
        if (priority >= 1 && priority <= 5) {
            // Pushed off at once by what hit him.
            gun->CopyPositionMapEtc(this, false);
            ReleaseGatling();
            return KRexecuteResultFinished;
        }
    }
    const int32_t result = mpSprite->PerformAction(order, 90, Mode(0), false);
    // Nothing changes until the action point, so he is still at the gun during the first part of
    // the animation.
    if (result != KRexecuteResultActionPoint) return result;
    if (gun == nullptr) return KRexecuteResultActionPoint;
    const bool walking = mpRunningElement != nullptr && mpRunningElement->meCommand == KRcommandPassDoor;
    // On his way through a door the gun gets a plain copy of his position, without the fine
    // placing below.
    gun->CopyPositionMapEtc(this, !walking);
    if (!walking) {
        // The gun's seat for his facing lies under his feet.
        KRSprite& gunSprite = *gun->mpSprite;
        const QLArray<uint16_t>& rows = gunSprite.marrayRowOfAnimation;
        const uint16_t direction = static_cast<uint16_t>(mpSprite->muwDirection & 15);
        // The gun's rows may be missing, marked as absent or too few for this facing. In that case
        // the copied position is kept.
        if (rows.Count() > 0 && rows[0] != KRSprite::kNoRow &&
            static_cast<int>(rows[0] + direction) < gunSprite.GetRows().Count()) {
            const QLGeoPoint2D seat = gunSprite.GetPoint(static_cast<uint16_t>(rows[0] + direction));
            const QLGeoPoint2D here = mpSprite->mPositionMap;
            // Taking the seat's offset from his position brings the seat under him: at 100.5, 80
            // with a seat at 12, 20 the gun goes to 88, 60. Rounding down keeps it on whole
            // numbers.
            gunSprite.SetPositionMap(QLGeoPoint2D(std::floor(here.x - seat.x), std::floor(here.y - seat.y)));
        }
    }
    // Comes last, because it clears mpGattling and resets the posture.
    ReleaseGatling();
    return KRexecuteResultActionPoint;
}

void KRElementActorPC::ReleaseGatling() {
    KRElement* gun = GatlingElement();
    // The gun goes back into play as an object of the level before the link to it is cleared. The
    // character's own state is reset even when there is no gun.
    if (gun != nullptr) {
        if (KRElementObjectInterface* object = KRElementObjectInterfaceOf(mpGattling)) object->SetObjectAnimation(7);
        gun->mpSprite->ResetSpriteFrame(false);
        gun->mbInPlay = 1;
        gun->mpSprite->ComputePositionAll();
        gun->mpSprite->InitializeDisplayOrder(false);
    }
    mpGattling = nullptr;
    mulWeaponStance = kStanceFirearm;
    SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    meIdleAnimation = 0;
}

// --- tick --------------------------------------------------------------------------

void KRElementActorPC::HeldAtGunpoint() {
    // Leaves at once for a character who is neither threatened nor obeying.
    if (mbMenaced == 0 && mbMenaceObeyed == 0) return;
    const uint32_t kind = mpCurrentOrder != nullptr ? mpCurrentOrder->meKind : meIdleAnimation;
    // The threat turns into obedience when he is seen in kind 22, the order's kind or, without an
    // order, the idle animation.
    if (mbMenaced != 0 && kind == 22) {
        mbMenaced = 0;
        mbMenaceObeyed = 1;
    }
    KRElementActorNPCInterface* menacer = mpMenacer != nullptr ? KRElementActorNPCInterfaceOf(mpMenacer) : nullptr;
    const bool menacing = menacer != nullptr && menacer->GetAIState() == 5;
    // In these kinds he counts as standing still. While that holds and the menacer is still in
    // state 5, nothing changes. In any other case the threat is cleared below.
    const bool keepsStill = kind == 0 || kind == 22 || kind == 24 || kind == 25 || kind == 32 || kind == 211 || kind == 271;
    if (keepsStill && menacing) return;
    mbMenaced = 0;
    mbMenaceObeyed = 0;
    mpMenacer = nullptr;
    if (keepsStill) {
        // Hands down once nobody holds him.
        if ((kind == 22 || kind == 24) && mpSequenceManager != nullptr) {
            auto* element = new KRSequenceElement;
            element->AsQuickSequence(1, KRcommandHandsDown, this, 0, false, KRSequenceElement::kNoAnimation,
                                     false);
            mpSequenceManager->LaunchSequenceElement(element);
        }
        return;
    }
    // Getting here means he did something other than keep still. A menacer who is still at it is
    // told, and then the NPCs that pass the type test drop their entry for him.
    if (menacing) menacer->ReceiveStimulus(18);
    if (KREngine::mpEngine == nullptr) return;
    for (KRElementActorNPC* npc : KREngine::mpEngine->mlistNPC) {
        KRElementActor* actor = KRElementActorOf(npc);
        // The low five bits of the type select the NPCs concerned, and the higher bits play no
        // part.
        if (actor == nullptr || (actor->mulType & 0x1F) != 0x17) continue;
        if (KRElementActorNPCInterface* hostile = KRElementActorNPCInterfaceOf(npc)) hostile->ForgetCharacterEntry(mubListIndex);
    }
}

bool KRElementActorPC::Hourglass() {
    // Runs before the frozen test, so the weapon cools down even while he is frozen. Everything
    // after it is skipped then.
    DecrementWeaponHeat();
    if (mbFrozen != 0) return true;
    if (!KRElementActorHuman::Hourglass()) return false;
    // Below 75 the points jump straight to 75, then rise by one a tick up to 100: 40 becomes 75,
    // then 76. Runs after the human's tick, so damage taken there is made good at once.
    if (mbImmortal != 0 && mswLifePoints <= 99)
        mswLifePoints = static_cast<int16_t>(mswLifePoints < 75 ? 75 : mswLifePoints + 1);
    // Reached when the human's tick returned true, so none of these four steps run on a tick it
    // refused.
    HeldAtGunpoint();
    RefreshProducedNoise();
    CountDownDelayedBlow();
    MaybeCleanBuilding();
    return true;
}

bool KRElementActorPC::KnockedOutFor(const KRSequenceElement* element) const {
    // Being out cold stops elements with a priority number above 5. Those from 5 down still get
    // through.
    return (mbUnconscious != 0 || GetPosture() == KRpostureDead) && element->mePriority > 5;
}

bool KRElementActorPC::RefusedForItsSlot(KRSequenceElement* element, int flag, uint16_t reason) {
    // A negative slot means the command needs none. When the slot is not available the element is
    // failed here with the given reason, so the caller just has to stop.
    if (flag < 0 || ActionAvailable(static_cast<uint16_t>(flag))) return false;
    element->SetState(KRsequenceStateFailed, reason);
    return true;
}

bool KRElementActorPC::WithinReach(const KRElement* element) const {
    if (element == nullptr) return false;
    const QLGeoPoint2D there = element->GetMapPoint();
    const QLGeoPoint2D here = GetMapPoint();
    // The larger of the two axis distances decides, so the reach is a square around him and not a
    // circle.
    return QLGeoVector2D(here, there).MaxNorm() < kReach;
}

float KRElementActorPC::IsometricLengthSquared(const QLGeoVector3D& v) {
    // Stretches y before squaring to make up for the flattened view: 3, 3, 0 gives 9 + 15.92 =
    // 24.92 and not 18. The root is never taken, so compare it with squared lengths.
    const float y = v.y * 1.33f;
    return v.x * v.x + y * y + v.z * v.z;
}

bool KRElementActorPC::IsNotCarried(KRElement* element) {
    KRElementActor* actor = element != nullptr ? element->AsActor() : nullptr;
    // Nothing, or something that is no actor, counts as not carried. An actor counts as carried
    // while its current kind is 108, 109 or 110.
    if (actor == nullptr) return true;
    const uint32_t kind = actor->GetCurrentKind();
    return kind != 108 && kind != 109 && kind != 110;
}
