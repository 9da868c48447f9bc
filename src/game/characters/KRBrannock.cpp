/*
 * Drives the player character who carries bodies, stabs and throws a knife and lays a watch as a
 * time device. A sequence element is judged by CheckSequenceElementValidity, fitted to his posture
 * and hands by the two transition methods, and turned into orders by Translate; cases not handled
 * here go on to KRElementActorPC. Two facts about each item are kept apart: the linked object
 * (mpWatch, mpKnife) and the flag that he has it on him (mubHasWatch, mubHasKnife). The validity
 * checks, the skill queries and the saved record rest on that split.
 */
#include "game/characters/KRBrannock.h"

#include <cmath>
#include <string>

#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRFirearmInterface.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRtransitionFlags.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KRElementTargetInterface.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"

namespace {

const char* const kSource = "game/characters/KRBrannock";

// The isometric squash of a throw's length.
constexpr float kThrowSquash = 1.33f;
// Both limits are squared lengths, compared with a squared distance so that no root is needed:
// 345.9 squared is 119646.81, and half that reach, 172.95, squared is about 29911.70.
constexpr float kThrowRangeSquared = 119646.81f;
constexpr float kThrowRangeNightSquared = 29911.703f;
// A knife lying in the level shows its resting row.
constexpr uint32_t kKnifeLying = 123;
// The orders of a body on a shoulder.
KRElement* CreateBrannock(KREngine& /*engine*/, uint16_t /*kind*/) { return new KRBrannock; }

using namespace KRcharacterRows;

// The drop and the hand-over keep a carried body or held object up; the
// watch and the knife are handled lying too. The throw takes the knife in
// hand first; putting it away needs it there.
constexpr int32_t kBrannockCarryStays = KRpostureWord(KRtransitionExaminePosture | KRtransitionCarryMayStay);
// The words are stored with their marks: kBrannockCarryStays is 0x4000 | 0x0001 | 0x0002 = 0x4003,
// so the posture is examined but a carried body may stay. The final words come to 0x8100 for
// putting the knife away and 0x8040 for throwing it.
constexpr KRcharacterCommand kBrannockCommands[] = {
    // command, slot, priority, action word, posture word, final word
    {KRcommandHit, kNoSlot, kBelow, kKeep, kHitPostures, kKeep},
    {KRcommandBlowDown, kNoSlot, kBelow, kKeep, kHitPostures, kKeep},
    {KRcommandBullet, kNoSlot, kBelow, kKeep, kHitPostures, kKeep},
    {KRcommandKnifeHit, kNoSlot, kBelow, kKeep, kHitPostures, kKeep},
    {KRcommandPickUpBody, kNoSlot, kBelow, kHandsFree, kLeavePosture, kKeep},
    {KRcommandDropBody, kNoSlot, kBelow, kHandsFree, kBrannockCarryStays, kKeep},
    {KRcommandKnifeStab, KRBrannock::kActionStab, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandSetWatch, KRBrannock::kActionWatch, 8, kHandsFree, kLyingStays, kKeep},
    {KRcommandTakeWatch, kNoSlot, 8, kHandsFree, kLyingStays, kKeep},
    {KRcommandKnifeInHand, KRBrannock::kActionKnife, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandKnifeAway, KRBrannock::kActionKnife, 8, kKeep, kLeavePosture,
     KRfinalWord(KRtransitionEndsWithSecondWeapon)},
    {KRcommandThrowKnife, KRBrannock::kActionKnife, 8, kKeep, kLeavePosture,
     KRfinalWord(KRtransitionSecondWeaponInHand)},
    {KRcommandPickUpKnife, kNoSlot, 8, kHandsFree, kLyingStays, kKeep},
    {KRcommandTakeObject, kNoSlot, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandHandOver, kNoSlot, 8, kHandsFree, kBrannockCarryStays, kKeep},
    {KRcommandTieHorse, kNoSlot, 8, kHandsFree, kLeavePosture, kKeep},
};

}  // namespace

KRBrannock::KRBrannock() {
    mulType = KRelementTypeBrannock;
    TakeEquipment(kProfileID);
    // The double-scale level has no point-blank shots for his firearm; the
    // catalogue's entry is shared, so everyone using it loses them too.
    const KREngine* engine = KREngine::mpEngine;
    // The interface lookup may give nothing, for instance for a firearm that was not found, so the
    // percentage is set only on a result.
    if (engine != nullptr && engine->mbAlternateBodyPoints != 0) {
        if (KRFirearmInterface* firearm = KRFirearmInterfaceOf(mpFirearm)) firearm->SetPointBlankPercent(0);
    }
}

void KRBrannock::RegisterCreator() { KRElementFactory::Register(kKind, CreateBrannock); }

// The first slot is written even when nobody is carried, and the second is left untouched, so a
// caller must go by the returned count and not by the array.
int KRBrannock::GetZoneFollowers(KRElementActor* (&followers)[2]) {
    followers[0] = mpCarriedBody;
    return mpCarriedBody != nullptr ? 1 : 0;
}

// The target must not be null. Without an engine the sprite's own 3D position stands in for the
// engine's aim point.
QLGeoPoint3D KRBrannock::KnifeAimPoint(KRElement* target) {
    if (const KREngine* engine = KREngine::mpEngine) return engine->KnifeTargetPoint(target);
    const QLGeoVector3D& at = target->mpSprite->mPosition3D;
    return QLGeoPoint3D(at.x, at.y, at.z);
}

// Takes a stuck knife out of a body and lays it down there. Nothing happens for a null element, a
// player character, a non-human or a body without a knife in it.
void KRBrannock::LeaveKnifeOfBody(KRElement* body, KRBrannock* brannock, bool fromCurrentRowPoint) {
    KRElementActor* actor = body != nullptr ? body->AsActor() : nullptr;
    // The low three bits of the type hold the broad kind, so the mask compares that kind and
    // ignores the particular sort of human.
    if (actor == nullptr || IsPCType(body->mulType) || (body->mulType & 7) != KRelementTypeHuman ||
        !actor->HasKnifeStuck())
        return;
    // The caller may pass no Brannock, and he may have no linked knife; the body is still relieved
    // of its knife below, only no object appears in the level.
    if (KRElement* knife = brannock != nullptr ? KRElementOf(brannock->mpKnife) : nullptr) {
        knife->CopyPositionMapEtc(body, fromCurrentRowPoint);
        knife->mbShown = 1;
        if (KRElementObjectInterface* object = KRElementObjectInterfaceOf(knife))
            object->SetObjectAnimation(kKnifeLying);
        // Clearing the aim ends the projectile's tie to its last target, so the knife now counts
        // as an object lying in the level.
        if (KRProjectileInterface* projectile = KRProjectileInterfaceOf(brannock->mpKnife))
            projectile->AimKnife(nullptr, 0, 0);
    }
    actor->SetKnife(nullptr);
}

// By day, or without an engine, the answer is false and the full range applies. The target is used
// unchecked, so the caller must rule out null first.
bool KRBrannock::IsShortThrow(KRElement* target) {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr || engine->mbNight == 0) return false;
    return !engine->IsInShadow(target->GetMapPoint(), target->mpSprite->muwLevel);
}

// Measures from his standing eye height whatever his present posture is, then asks the grid
// whether the line is free. The limit itself is already out of range.
bool KRBrannock::IsKnifeThrowInRange(KRElement* target) const {
    if (target == nullptr) return false;
    QLGeoPoint3D start;
    ComputeEyesPoint(start, KRpostureStanding);
    const QLGeoPoint3D aim = KnifeAimPoint(target);
    const float dx = aim.x - start.x;
    // Stretching the vertical map axis shortens the reach along it. A target 300 away in x gives
    // 90000 and is within the full range; 300 away in y counts as 399, gives 159201 and is out.
    const float dy = (aim.y - start.y) * kThrowSquash;
    const float dz = aim.z - start.z;
    const float limit = IsShortThrow(target) ? kThrowRangeNightSquared : kThrowRangeSquared;
    if (dx * dx + dy * dy + dz * dz >= limit) return false;
    // Without a grid there is nothing to test the line against, and distance alone decides.
    const KRFastFindGrid* grid = GetGrid();
    return grid == nullptr || grid->IsReachable(start, aim, false);
}

// --- commands ----------------------------------------------------------------------

std::span<const KRcharacterCommand> KRBrannock::OwnCommands() const { return kBrannockCommands; }

// Appends the orders for one command. With KRcommandTranslateOwn the element's own command is
// carried out; with another argument that command is only a preparation, as when the transitions
// ask for KRcommandHandOver or KRcommandKnifeAway, and the element's target then belongs to a
// different command.
void KRBrannock::Translate(KRSequenceElement* element, KRcommand argument) {
    const bool own = argument == KRcommandTranslateOwn;
    const KRcommand command = own ? element->meCommand : argument;
    auto append = [element](uint32_t kind, bool keepFirstTick = false) {
        return AppendOwnOrder(element, kind, keepFirstTick);
    };
    auto fail = [element]() { element->SetState(KRsequenceStateFailed, 1); };
    KRSprite& sprite = *mpSprite;
    KRElement* target = element->mpTarget;
    const bool lying = GetPosture() == KRpostureLying;
    switch (command) {
        case KRcommandTurn:
            KRElementActorPC::Translate(element, argument);
            // The carried body has its own sprite and must be turned along with him. The mask
            // keeps the direction within the 16 sectors, so 17 becomes 1.
            if (mpCarriedBody != nullptr)
                mpCarriedBody->mpSprite->muwDesiredDirection = static_cast<uint16_t>(element->mulValue & 15);
            return;
        case KRcommandPickUpBody: {
            KROrder* order = append(41);
            if (target != nullptr) order->mPoint = target->GetMapPoint();
            // A zero first parameter means a knife stuck in the body is left on the ground before
            // he lifts it; otherwise it stays where it is.
            if (element->muwParameter1 == 0) LeaveKnifeOfBody(target, this, true);
            return;
        }
        case KRcommandDropBody:
            TranslateDropBody(element, own);
            return;
        case KRcommandKnifeStab: {
            // An unconscious human gets order 111, a conscious one or a target that is not human
            // order 35.
            const KRElementActorHuman* human = KRElementActorHuman::AsHuman(target);
            append(human != nullptr && human->mbUnconscious != 0 ? 111 : 35)->mpTarget = target;
            mpSeekTarget = target;
            return;
        }
        case KRcommandSetWatch: {
            append(lying ? 251 : 38)->mPoint = element->mPoint;
            // The player gives 125 ticks a step, at least 1.
            if (KRElementObjectInterface* watch = KRElementObjectInterfaceOf(mpWatch)) {
                // The countdown is read from the running element when there is one, and from the
                // given element otherwise.
                const KRSequenceElement* running = mpRunningElement != nullptr ? mpRunningElement : element;
                watch->SetCountdown(running->muwParameter1);
            }
            return;
        }
        case KRcommandTakeWatch:
            append(lying ? 250 : 39)->mpTarget = target;
            return;
        case KRcommandKnifeInHand:
        case KRcommandKnifeAway:
            // The validity check for taking the knife in hand looks at the flag alone, so the
            // linked object is tested here too. On failure no order is appended and the element is
            // marked failed.
            if (mubHasKnife == 0 || mpKnife == nullptr) {
                fail();
                return;
            }
            append(command == KRcommandKnifeInHand ? kKnifeIdle : 182);
            return;
        case KRcommandThrowKnife:
            append(203)->mpTarget = target;
            // He is turned towards the target at once, by the map vector between them reduced to
            // one of 16 sectors.
            if (target != nullptr)
                sprite.muwDesiredDirection =
                    static_cast<uint16_t>((target->GetMapPoint() - sprite.mPositionMap).GetSector0to15(1.0f) & 15);
            return;
        case KRcommandPickUpKnife:
            append(lying ? 253 : 39)->mpTarget = target;
            return;
        case KRcommandTakeObject:
            append(39)->mpTarget = target;
            return;
        case KRcommandHandOver: {
            KROrder* order = append(123);
            // As a preparation the order stays without a target and the object is merely put down.
            // If this test went, a stab begun with an object in hand would hand that object to the
            // victim.
            if (own && target != nullptr) {
                order->mpTarget = target;
                // The horse counts as tied up from the moment of translation, not from the end of
                // the order.
                if (auto* horse = dynamic_cast<KRElementActorHorse*>(target)) horse->mbTiedUp = 1;
                sprite.muwDesiredDirection =
                    static_cast<uint16_t>((target->GetMapPoint() - sprite.mPositionMap).GetSector0to15(1.0f) & 15);
            }
            return;
        }
        case KRcommandTieHorse:
            append(147)->mpTarget = target;
            return;
        default:
            break;
    }
    // The argument is passed on as it came, not the resolved command, so the base class can still
    // tell the element's own command from a preparation.
    KRElementActorPC::Translate(element, argument);
}

// Puts down what he carries or holds when the coming command does not allow it. The flags must
// arrive without their mark, because the test masks include it: 0x4001 would pass as holding any
// bit, since 0x4001 & 0x4002 is not zero.
bool KRBrannock::MakePostureTransition(uint16_t flags, KRSequenceElement* element) {
    switch (GetPosture()) {
        case KRpostureCarrying:
            if (!KRpostureHasAny(flags, KRtransitionCarryMayStay | KRtransitionLoadMayStay) &&
                KRpostureHasAny(flags, KRtransitionExaminePosture)) {
                DropCarriedFirst(flags, element);
            }
            return true;
        case KRpostureHolding:
            // A held object goes down for 0x0001, stays for 0x0003, and goes down again for
            // 0x0803, where the put-down bit overrides the permission to stay.
            if (KRpostureHasAny(flags, KRtransitionExaminePosture) &&
                (!KRpostureHasAny(flags, KRtransitionCarryMayStay | KRtransitionLoadMayStay) ||
                 KRpostureHasAny(flags, KRtransitionPutHeldObjectDown))) {
                Translate(element, KRcommandHandOver);
                // The element records the posture he will have once the object is down, as the
                // order has only been appended and not yet carried out.
                element->meSubjectPosture = KRpostureStanding;
            }
            return true;
        default:
            return KRElementActorPC::MakePostureTransition(flags, element);
    }
}

// Handles only the knife in hand; other action states are left to the base class. Without the
// hands-free bit the knife stays out, which the throw relies on.
bool KRBrannock::MakeActionTransition(uint16_t flags, KRSequenceElement* element) {
    if (meActionState != KRactionStateSecondWeapon) return KRElementActorPC::MakeActionTransition(flags, element);
    if (KRactionHasAny(flags, KRtransitionHandsFree)) {
        Translate(element, KRcommandKnifeAway);
        element->meSubjectActionState = KRactionStateEmptyHanded;
    }
    return true;
}

// Decides whether a command may be carried out now. Being knocked out is tested ahead of
// everything else, and the null tests on the target come before its reach is measured, so the
// order of the conditions matters.
bool KRBrannock::CheckSequenceElementValidity(KRSequenceElement* element, bool strict) {
    if (KnockedOutFor(element)) return false;
    KRElement* target = element->mpTarget;
    // Distance counts only in a strict check. A loose one accepts a target he has yet to walk to.
    auto reach = [this, strict](const KRElement* e) { return !strict || WithinReach(e); };
    // Active, alive and on nobody's shoulder.
    auto standing = [target]() {
        return target != nullptr && target->IsInPlay() && target->mpSprite->mulPosture != KRpostureDead &&
               IsNotCarried(target);
    };
    const bool hasKnife = mubHasKnife != 0;
    switch (element->meCommand) {
        case KRcommandPunch:
            return standing() && ActionAvailable(kActionPunch) && reach(target);
        case KRcommandPickUpBody: {
            if (target == nullptr || !target->IsInPlay() || !IsNotCarried(target)) return false;
            const KRElementActorHuman* human = KRElementActorHuman::AsHuman(target);
            // A body can be lifted when it is an unconscious human or in the dead posture; someone
            // awake is refused.
            const bool down = (human != nullptr && human->mbUnconscious != 0) ||
                              target->mpSprite->mulPosture == KRpostureDead;
            return down && reach(target);
        }
        case KRcommandDropBody:
            return mpCarriedBody != nullptr;
        case KRcommandKnifeStab:
            return ActionAvailable(kActionStab) && hasKnife && standing() && reach(target);
        case KRcommandSetWatch:
            return ActionAvailable(kActionWatch) && mubHasWatch != 0;
        case KRcommandTakeWatch: {
            // The watch tested is his own linked one, not the element's target, and it must be
            // lying in the level and not on him.
            KRElement* watch = KRElementOf(mpWatch);
            return mubHasWatch == 0 && watch != nullptr && watch->IsInPlay() && reach(watch);
        }
        case KRcommandKnifeInHand:
            return ActionAvailable(kActionKnife) && hasKnife;
        case KRcommandThrowKnife:
            // The throw range is tested even when the check is not strict, unlike the arm's reach
            // of the other commands.
            return ActionAvailable(kActionKnife) && hasKnife && standing() && IsKnifeThrowInRange(target);
        case KRcommandPickUpKnife: {
            if (hasKnife || target == nullptr || !target->IsInPlay()) return false;
            // An actor must have the knife stuck in it and not be carried, and a script target
            // must report it stuck. Another kind of element, such as a knife lying on the ground,
            // keeps the initial true.
            bool stuck = true;
            if (KRElementActor* actor = target->AsActor())
                stuck = IsNotCarried(target) && actor->HasKnifeStuck();
            else if (const KRElementTargetInterface* script = KRElementTargetInterfaceOf(target))
                stuck = script->IsKnifeStuck();
            return stuck && reach(target);
        }
        case KRcommandTakeObject:
            return target != nullptr && target->IsInPlay() && reach(target);
        case KRcommandHandOver:
            // Without a target the command means putting the object down, so holding one is
            // enough. With a target, the receiver must have its hands free of another object.
            if (target == nullptr) return mpHeldObject != nullptr;
            return mpHeldObject != nullptr && target->IsInPlay() && target->mpCarriedObject == nullptr && reach(target);
        case KRcommandTieHorse: {
            if (!ActionAvailable(kActionStab) || target == nullptr || !target->IsInPlay()) return false;
            // A horse nobody rides, with a hitched tether not yet knotted.
            const auto* horse = dynamic_cast<const KRElementActorHorse*>(target);
            // The rider test applies to horses only; another target passes on to the tether test.
            if (horse != nullptr && horse->mpRider != nullptr) return false;
            const KRElementObjectInterface* hitched = KRElementObjectInterfaceOf(target->mpCarriedObject);
            return hitched != nullptr && !hitched->IsKnotted() && reach(target);
        }
        default:
            return KRElementActorPC::CheckSequenceElementValidity(element, strict);
    }
}

// --- saved record ------------------------------------------------------------------

bool KRBrannock::Serialize(QLFile& file) {
    // Reading and writing must keep the same order: knife flag, watch flag, carried body, held
    // object, marker, then the base class's part. A field added to one branch needs its twin in
    // the other, or the marker no longer matches on loading.
    if (file.mbRead) {
        QLRecordReader r(file, "Brannock " + std::to_string(mulCreationID));
        if (!r.Read(mubHasKnife) || !r.Read(mubHasWatch)) return false;
        uint16_t marker = 0;
        if (!KREngine::ReadElementPointer(r, mpCarriedBody) || !KREngine::ReadElementPointer(r, mpHeldObject) ||
            !r.Read(marker))
            return false;
        // A shifted record cannot be read further.
        if (marker != kRecordMarker) return r.Fail("Read error: File has shifted.");
    } else {
        // The marker goes last of his own fields, so that a read which has lost its place is
        // caught before the base class's part is taken.
        uint16_t marker = kRecordMarker;
        if (QLSerializeField(file, mubHasKnife) < 0 || QLSerializeField(file, mubHasWatch) < 0 ||
            !KREngine::SerializeElementPointer(file, mpCarriedBody) ||
            !KREngine::SerializeElementPointer(file, mpHeldObject) || QLSerializeField(file, marker) < 0)
            return file.ReportFailure(kSource, __LINE__);
    }
    return KRElementActorPC::Serialize(file);
}

// --- what the level file links ------------------------------------------------------

void KRBrannock::SetItem(uint16_t kind, KRElement* item) {
    KRElementActorPC::SetItem(kind, item);
    // Linking an item does not say that he has it on him; SetItemCarried keeps that flag.
    if (kind == kWatchKind) mpWatch = KRElementObjectOf(item);
    if (kind == kKnifeKind) mpKnife = KRElementProjectileOf(item);
}

// Changes only the flags. The linked object stays known, which lets him find a laid watch or a
// thrown knife again.
void KRBrannock::SetItemCarried(uint16_t kind, bool carried) {
    KRElementActorPC::SetItemCarried(kind, carried);
    if (kind == kWatchKind) mubHasWatch = carried ? 1 : 0;
    if (kind == kKnifeKind) mubHasKnife = carried ? 1 : 0;
}

// Asks whether the level gave him the item at all, wherever it is now; IsSkillItemCarried asks
// whether it is on him.
bool KRBrannock::HasSkillObject(KRskillItem item) const {
    return (item == KRskillItemWatch && mpWatch != nullptr) || (item == KRskillItemKnife && mpKnife != nullptr);
}

// A watch that has been laid gives false here while HasSkillObject still gives true.
bool KRBrannock::IsSkillItemCarried(KRskillItem item) const {
    return (item == KRskillItemWatch && mubHasWatch != 0) || (item == KRskillItemKnife && mubHasKnife != 0);
}
