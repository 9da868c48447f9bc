/*
 * Turns the commands of a sequence element into orders for one character, decides whether a
 * command may run and which posture must be left first, and saves his stock and the bodies he
 * carries. Validity, translation and posture transitions draw on the same state: two body
 * pointers, the gun, and two templates with their counts. Translate picks the order, often by
 * whether he lies, and hands what is not his own to the player character's layer. The transitions
 * call Translate again with another command, so one element can gather orders beyond its own.
 */
#include "game/characters/KRQuintaro.h"

#include <cmath>
#include <string>

#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRtransitionFlags.h"
#include "game/characters/KRBrannock.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRMobileInterface.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"

namespace {

const char* const kSource = "game/characters/KRQuintaro";

// The gun lying on the ground shows this row.
constexpr uint32_t kQuintaroGunLying = 7;
// A shot at the gun aims this much below the clicked point.
constexpr float kQuintaroGunDrop = 16.0f;

// Both arguments go unused because RegisterCreator binds this function to kKind alone.
KRElement* CreateQuintaro(KREngine& /*engine*/, uint16_t /*kind*/) { return new KRQuintaro; }

using namespace KRcharacterRows;

// His own commands take priority 8. Picking things up and setting the
// tequila down are done lying too.
constexpr KRcharacterCommand kQuintaroCommands[] = {
    // command, slot, priority, action word, posture word, final word
    {KRcommandHit, kNoSlot, kBelow, kKeep, kHitPostures, kKeep},
    {KRcommandBlowDown, kNoSlot, kBelow, kKeep, kHitPostures, kKeep},
    {KRcommandBullet, kNoSlot, kBelow, kKeep, kHitPostures, kKeep},
    {KRcommandKnifeHit, kNoSlot, kBelow, kKeep, kHitPostures, kKeep},
    {KRcommandCrouch, KRQuintaro::kActionSiesta, kBelow, kBelow, kBelow, kBelow},
    {KRcommandPickUpObject, kNoSlot, kBelow, kHandsFree, kLyingStays, kKeep},
    {KRcommandDropBody, kNoSlot, kBelow, kHandsFree,
     KRpostureWord(KRtransitionExaminePosture | KRtransitionCarryMayStay), kKeep},
    {KRcommandSetTequila, KRQuintaro::kActionTequila, 8, kHandsFree, kLyingStays, kKeep},
    {KRcommandWhirl, KRQuintaro::kActionWhirl, kBelow, kBelow, kBelow, kBelow},
    {KRcommandShoulderGatling, kNoSlot, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandPickUpStone, kNoSlot, 8, kHandsFree, kLyingStays, kKeep},
    {KRcommandThrowStone, KRQuintaro::kActionStone, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandPickUpBottle, kNoSlot, 8, kHandsFree, kLyingStays, kKeep},
    {KRcommandPushMobile, kNoSlot, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandThrowOut, kNoSlot, 8, kKeep, kLeavePosture, kKeep},
};

}  // namespace

uint16_t KRQuintaro::muwThrowOutSound = 0;

KRQuintaro::KRQuintaro() {
    mulType = KRelementTypeQuintaro;
    TakeEquipment(kProfileID);
}

void KRQuintaro::RegisterCreator() { KRElementFactory::Register(kKind, CreateQuintaro); }

// Fills the array from the front and returns how many entries are valid; entries past that count
// stay unwritten. With two bodies the result is 1, or 2 while the sprite plays animation 11.
int KRQuintaro::GetZoneFollowers(KRElementActor* (&followers)[2]) {
    if (mpCarriedBody == nullptr) return 0;
    followers[0] = mpCarriedBody;
    if (mpSprite->mulAnimation != kZoneSecondBodyAnimation || mpSecondBody == nullptr) return 1;
    followers[1] = mpSecondBody;
    return 2;
}

bool KRQuintaro::IsStoneInRange(const QLGeoPoint3D& aim) const {
    QLGeoPoint3D hand;
    ComputeHandPoint(hand);
    // Squared lengths are compared, so no root is needed, and a stone exactly at the limit still
    // counts as in range. The distance starts at his hand, not at his map point.
    return IsometricLengthSquared(QLGeoVector3D(aim.x - hand.x, aim.y - hand.y, aim.z - hand.z)) <=
           kStoneRangeSquared;
}

uint16_t KRQuintaro::PushDirection(const QLGeoPoint2D& first, const QLGeoPoint2D& last, uint16_t current) {
    const QLGeoVector2D way = last - first;
    // A path without length has no way to face.
    if (way.x == 0.0f && way.y == 0.0f) return current;
    // Adding 8 of the 16 sectors turns the way by half a circle, and the mask wraps the sum:
    // sector 3 gives 11, sector 12 gives 20 and so 4.
    return static_cast<uint16_t>((way.GetSector0to15(1.0f) + 8) & 15);
}

// --- commands ----------------------------------------------------------------------

std::span<const KRcharacterCommand> KRQuintaro::OwnCommands() const { return kQuintaroCommands; }

// With KRcommandTranslateOwn the command is the element's own; any other argument is translated in
// its place, which is how MakePostureTransition adds leaving or rising to an element that carries
// another command. A case that breaks reaches the base with the argument as it came in, not with
// the resolved command.
void KRQuintaro::Translate(KRSequenceElement* element, KRcommand argument) {
    const bool own = argument == KRcommandTranslateOwn;
    const KRcommand command = own ? element->meCommand : argument;
    KRElement* target = element->mpTarget;
    const bool lying = GetPosture() == KRpostureLying;
    switch (command) {
        case KRcommandTurn:
            TranslateTurn(element, argument);
            return;
        case KRcommandFire:
            // Only in the Gatling stance is the shot translated here; with any other weapon it
            // goes on to the base.
            if (mulWeaponStance != kStanceGattling) break;
            TranslateGatlingFire(element);
            return;
        case KRcommandPickUpObject:
            AppendOwnOrder(element, lying ? 248 : 87);
            return;
        case KRcommandPickUpBody:
            TranslatePickUpBody(element);
            return;
        case KRcommandDropBody:
            // The flag is true when the drop is the element's own command and false when it was
            // passed in as the argument.
            TranslateDropBody(element, own);
            return;
        case KRcommandSetTequila:
            TranslateSetBottleDown(element, lying);
            return;
        case KRcommandShoulderGatling:
            TranslateTakeUpGatling(element);
            return;
        case KRcommandPickUpStone:
            AppendOwnOrder(element, lying ? 256 : 202)->mpTarget = target;
            return;
        case KRcommandThrowStone:
            TranslateThrowStone(element);
            return;
        case KRcommandPickUpBottle:
            // The order numbers are those of KRcommandPickUpObject; the third argument and the
            // target on the order set the two apart.
            AppendOwnOrder(element, lying ? 248 : 87, true)->mpTarget = target;
            return;
        case KRcommandPushMobile:
            TranslatePushCart(element);
            return;
        case KRcommandThrowOut:
            AppendOwnOrder(element, 270, true)->mpTarget = target;
            return;
        default:
            break;
    }
    KRElementActorPC::Translate(element, argument);
}

// The bodies he carries turn with him.
void KRQuintaro::TranslateTurn(KRSequenceElement* element, KRcommand argument) {
    KRElementActorPC::Translate(element, argument);
    // Either pointer may be null. The mask keeps the direction within 0 to 15, so a value of 17
    // turns the bodies to 1.
    for (KRElementActorHuman* body : {mpCarriedBody, mpSecondBody})
        if (body != nullptr)
            body->mpSprite->muwDesiredDirection = static_cast<uint16_t>(element->mulValue & 15);
}

void KRQuintaro::TranslateGatlingFire(KRSequenceElement* element) {
    // An empty gun fails the element before any order is appended to it.
    if (GetGatlingBullets() < 1) {
        element->SetState(KRsequenceStateFailed, 1);
        return;
    }
    KRElement* target = element->mpTarget;
    KROrder* order = AppendOwnOrder(element, 69);
    order->mpTarget = target;
    if (target == nullptr) {
        // A shot without a target goes to the ground. The point is lowered by 16 for the lookup
        // and the same 16 comes back as height: a click at y 300 is looked up at y 316, and with
        // no grid the aim is y 316, z 16. The element's own point is changed, so the facing below
        // is taken from the lowered point too.
        element->mPoint.y += kQuintaroGunDrop;
        QLGeoPoint3D point(element->mPoint.x, element->mPoint.y, 0.0f);
        if (const KRFastFindGrid* grid = GetGrid()) grid->Convert2DTo3D(point, element->mPoint, 8);
        order->mVector3D = QLGeoVector3D(point.x, point.y, point.z + kQuintaroGunDrop);
    }
    KRSprite& sprite = *mpSprite;
    const QLGeoVector2D way = element->mPoint - sprite.mPositionMap;
    // A shot at the very spot he stands on has no direction, so he keeps his facing.
    if (way.x != 0.0f || way.y != 0.0f)
        sprite.muwDesiredDirection = static_cast<uint16_t>(way.GetSector0to15(1.0f) & 15);
}

// The knife stuck in the body stays behind.
void KRQuintaro::TranslatePickUpBody(KRSequenceElement* element) {
    KRElement* target = element->mpTarget;
    KROrder* order = AppendOwnOrder(element, 41);
    // The body's place is read now, when the command is translated, not when the order plays.
    if (target != nullptr) order->mPoint = target->GetMapPoint();
    const KREngine* engine = KREngine::mpEngine;
    // The pointer stays null without an engine, or when its mpBrannock is empty or of another
    // type; the call below is made with that null all the same.
    auto* brannock = engine != nullptr ? dynamic_cast<KRBrannock*>(engine->mpBrannock) : nullptr;
    KRBrannock::LeaveKnifeOfBody(target, brannock, false);
}

void KRQuintaro::TranslateSetBottleDown(KRSequenceElement* element, bool lying) {
    // Without a template there is no bottle to set down.
    if (mpBottle == nullptr) {
        // CheckSequenceElementValidity refuses this case as well. The test stands here too because
        // Translate does not run that check itself.
        element->SetState(KRsequenceStateFailed, 1);
        return;
    }
    // The order carries the element's point as the place for the bottle. The count is not touched
    // at this stage.
    AppendOwnOrder(element, lying ? 249 : 86)->mPoint = element->mPoint;
}

// A gun lying on the ground is taken up with 265.
void KRQuintaro::TranslateTakeUpGatling(KRSequenceElement* element) {
    KRElement* target = element->mpTarget;
    const KRElementObjectInterface* gun = KRElementObjectInterfaceOf(target);
    // A target that yields no object interface counts as not lying and gets order 88.
    const bool down = gun != nullptr && gun->GetObjectAnimation() == kQuintaroGunLying;
    AppendOwnOrder(element, down ? 265 : 88, true)->mpTarget = target;
}

void KRQuintaro::TranslateThrowStone(KRSequenceElement* element) {
    // Without a template there is no stone to throw.
    if (mpStone == nullptr) {
        // As with the bottle, the element fails with no order appended, and order 44 is never made
        // without a template.
        element->SetState(KRsequenceStateFailed, 1);
        return;
    }
    AppendOwnOrder(element, 44)->mpTarget = element->mpTarget;
}

void KRQuintaro::TranslatePushCart(KRSequenceElement* element) {
    KRElement* target = element->mpTarget;
    // The order is appended before the cart is looked at, so a target without a track still gets
    // its push; only the turn depends on the track.
    AppendOwnOrder(element, 92)->mpTarget = target;
    // He faces against the cart's path, from its last point back to
    // its first; a cart without a path leaves his facing alone.
    KRMobileInterface* cart = target != nullptr ? target->AsMobile() : nullptr;
    // Both points are read only after GetTrackEnds has returned true.
    QLGeoPoint2D first, last;
    if (cart != nullptr && cart->GetTrackEnds(first, last)) {
        KRSprite& sprite = *mpSprite;
        sprite.muwDesiredDirection = PushDirection(first, last, sprite.muwDesiredDirection);
    }
}

// Adds to the element whatever gets him out of a posture its command cannot start from. The gun
// and the bodies are given up only when the flags ask for the posture to be examined and hold none
// of the matching stay flags; otherwise nothing is added and the answer is still true. Postures
// without a case here are left to the base.
bool KRQuintaro::MakePostureTransition(uint16_t flags, KRSequenceElement* element) {
    switch (GetPosture()) {
        case KRpostureAtGatling:
            if (!KRpostureHasAny(flags, KRtransitionCarryMayStay | KRtransitionGatlingMayStay) &&
                KRpostureHasAny(flags, KRtransitionExaminePosture)) {
                Translate(element, KRcommandLeaveGatling);
                // The leaving order has only been appended, not played, so the element is told
                // separately that its command will find him standing.
                element->meSubjectPosture = KRpostureStanding;
            }
            return true;
        case KRpostureCarrying:
            // KRcommandDropBody has KRtransitionCarryMayStay in its posture word for this test:
            // without it the bodies would be dropped once by the transition and again by the
            // command itself.
            if (!KRpostureHasAny(flags, KRtransitionCarryMayStay | KRtransitionLoadMayStay) &&
                KRpostureHasAny(flags, KRtransitionExaminePosture)) {
                // A command that allows carrying keeps a lone body up.
                if (KRpostureHasAny(flags, KRtransitionOneBodyMayStay) && mpSecondBody == nullptr) return true;
                // Reached with two bodies, or with one when the command does not let a lone body
                // stay up.
                DropCarriedFirst(flags, element);
            }
            return true;
        case KRpostureOnLift:
            // Inside a building he stands on its floor, not on a lift: the
            // staged throw-out there has no climb to leave first.
            if (mpSprite->mpSector != nullptr && (mpSprite->mpSector->mulType & KRsectorTypeBuilding) != 0) return true;
            return KRElementActorPC::MakePostureTransition(flags, element);
        case KRpostureCrouching:
            // The two crouch commands are left out because they deal with this posture themselves;
            // a rise would otherwise get a second rise put in with it.
            if (element->meCommand != KRcommandCrouch && element->meCommand != KRcommandRiseFromCrouch) {
                Translate(element, KRcommandRiseFromCrouch);
                element->meSubjectPosture = KRpostureStanding;
            }
            return true;
        default:
            return KRElementActorPC::MakePostureTransition(flags, element);
    }
}

// Strict adds the tests of reach; without it distance does not matter for the commands handled
// here, apart from the stone's range, which is tested in both cases. Being knocked out is asked
// first and rules out every command it applies to.
bool KRQuintaro::CheckSequenceElementValidity(KRSequenceElement* element, bool strict) {
    if (KnockedOutFor(element)) return false;
    KRElement* target = element->mpTarget;
    auto reach = [this, strict](const KRElement* e) { return !strict || WithinReach(e); };
    // False for a null target as well, so the cases below test it before they call anything on the
    // target.
    const bool active = target != nullptr && target->IsInPlay();
    switch (element->meCommand) {
        case KRcommandPickUpObject:
        case KRcommandPickUpStone:
        case KRcommandPickUpBottle:
            return active && reach(target);
        case KRcommandPickUpBody:
            // A body that somebody already carries cannot be picked up again.
            return active && IsNotCarried(target) && reach(target);
        case KRcommandDropBody:
            // Asking for the first body is enough, since the second is carried only together with
            // it.
            return mpCarriedBody != nullptr;
        case KRcommandSetTequila:
            // The action, the stock and the template must all be there: a count of 0 refuses the
            // command even when the template is linked.
            return ActionAvailable(kActionTequila) && mswBottleCount >= 1 && mpBottle != nullptr;
        case KRcommandWhirl:
            return ActionAvailable(kActionWhirl);
        case KRcommandShoulderGatling:
            // While he has a gun he cannot take up another.
            return active && mpGattling == nullptr && reach(target);
        case KRcommandThrowStone: {
            if (!ActionAvailable(kActionStone) || mswStoneCount < 1 || mpStone == nullptr) return false;
            // The element's 3D point serves only when there is no target; a target's position
            // replaces it, and a dead target is refused before its range is measured.
            QLGeoPoint3D aim(element->mPoint3D.x, element->mPoint3D.y, element->mPoint3D.z);
            if (target != nullptr) {
                if (target->mpSprite->mulPosture == KRpostureDead) return false;
                const QLGeoVector3D& at = target->mpSprite->mPosition3D;
                aim = QLGeoPoint3D(at.x, at.y, at.z);
            }
            return IsStoneInRange(aim);
        }
        case KRcommandThrowOut:
            // A building without doors gives no way out: no one is thrown
            // out by a missing door.
            return element->mpDoor != nullptr && KRElementActorPC::CheckSequenceElementValidity(element, strict);
        case KRcommandPushMobile: {
            // Reach is measured to the cart's handle, not to its centre.
            const KRMobileInterface* cart = active ? target->AsMobile() : nullptr;
            // One test covers a missing target, one out of play and one that is not a mobile.
            if (cart == nullptr) return false;
            const QLGeoPoint2D hook = cart->GetHookPoint();
            const QLGeoPoint2D here = GetMapPoint();
            // A handle exactly kReach away is already out of reach. Without strict any distance
            // passes.
            return !strict || QLGeoVector2D(here, hook).MaxNorm() < kReach;
        }
        default:
            return KRElementActorPC::CheckSequenceElementValidity(element, strict);
    }
}

// --- saved record ------------------------------------------------------------------

bool KRQuintaro::Serialize(QLFile& file) {
    if (file.mbRead) {
        QLRecordReader r(file, "Quintaro " + std::to_string(mulCreationID));
        // The reads must keep the order of the writes below: stones, bottles, first body, second
        // body, marker. That makes 2 + 2 + 4 + 4 + 2 = 14 bytes, the value of kRecordSize. The
        // stones come first although the bottle count is declared before them.
        if (!r.Read(mswStoneCount) || !r.Read(mswBottleCount)) return false;
        // The references wait in locals until the marker and the pairing have been checked, so a
        // failed read leaves both body pointers as they were. The two counts are read straight
        // into their fields and may already have changed by then.
        KRElementActorHuman* first = nullptr;
        KRElementActorHuman* second = nullptr;
        uint16_t marker = 0;
        if (!KREngine::ReadElementPointer(r, first) || !KREngine::ReadElementPointer(r, second) || !r.Read(marker))
            return false;
        // A shifted record cannot be read further.
        if (marker != kRecordMarker) return r.Fail("Read error: File has shifted.");
        // The second body rides on the first; one body is carried once.
        if (second != nullptr && (first == nullptr || first == second))
            return r.Fail("Quintaro's second body is carried without a first or twice.");
        mpCarriedBody = first;
        mpSecondBody = second;
    } else {
        uint16_t marker = kRecordMarker;
        if (QLSerializeField(file, mswStoneCount) < 0 || QLSerializeField(file, mswBottleCount) < 0 ||
            !KREngine::SerializeElementPointer(file, mpCarriedBody) ||
            !KREngine::SerializeElementPointer(file, mpSecondBody) || QLSerializeField(file, marker) < 0)
            return file.ReportFailure(kSource, __LINE__);
    }
    return KRElementActorPC::Serialize(file);
}

// --- what the level file links ------------------------------------------------------

void KRQuintaro::SetItem(uint16_t kind, KRElement* item) {
    KRElementActorPC::SetItem(kind, item);
    // Items of other kinds go to the base alone and leave the bottle template as it is.
    if (kind == kBottleKind) mpBottle = KRElementObjectOf(item);
}

void KRQuintaro::SetItemCount(uint16_t kind, uint16_t count) {
    KRElementActorPC::SetItemCount(kind, count);
    if (kind == kBottleKind) mswBottleCount = static_cast<int16_t>(count);
}

// The stones come as his second item.
void KRQuintaro::SetSecondItem(KRElement* item) {
    KRElementActorPC::SetSecondItem(item);
    // Unlike SetItem there is no kind to test: whatever comes as the second item is taken as the
    // stone template.
    mpStone = KRElementProjectileOf(item);
}

void KRQuintaro::SetSecondCount(uint16_t count) {
    KRElementActorPC::SetSecondCount(count);
    mswStoneCount = static_cast<int16_t>(count);
}

uint16_t KRQuintaro::GetStock(KRpersistentProperty property) const {
    switch (property) {
        case KRpropertyStone: return static_cast<uint16_t>(mswStoneCount);
        case KRpropertyTequila: return static_cast<uint16_t>(mswBottleCount);
        // A 0 can mean an empty stock or a property he does not keep; SetStock tells the two apart
        // by its result.
        default: return 0;
    }
}

bool KRQuintaro::SetStock(KRpersistentProperty property, uint16_t value) {
    switch (property) {
        // The cast keeps the bits, so GetStock gives back the same unsigned value that was set
        // here.
        case KRpropertyStone: mswStoneCount = static_cast<int16_t>(value); return true;
        case KRpropertyTequila: mswBottleCount = static_cast<int16_t>(value); return true;
        // Nothing has been changed when this is returned.
        default: return false;
    }
}

// The template is asked, not the count, so he still has the skill object after his last stone is
// gone.
bool KRQuintaro::HasSkillObject(KRskillItem item) const { return item == KRskillItemStone && mpStone != nullptr; }
