/*
 * Turns the commands given to Pellam into numbered orders, decides which of them may run, and
 * keeps his supplies for the level file and the save. An element is tested by
 * CheckSequenceElementValidity, the transition methods say what stance it needs and put the rifle
 * away if his hands must be free, and Translate appends the order that Execute later plays.
 * Execute runs the validity test again when most of his own orders start, so the two must agree.
 * The weapon stance and the action state are read together: only the sniper stance with the aiming
 * state means that the rifle is really up.
 */
#include "game/characters/KRPellam.h"

#include <cmath>
#include <string>

#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRFirearmInterface.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRWeaponCatalogInterface.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRtransitionFlags.h"
#include "game/level/KRElementFactory.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"

namespace {

const char* const kSource = "game/characters/KRPellam";

constexpr uint16_t kScarecrowKind = 0x1102;
constexpr uint16_t kFlaskKind = 0x1109;

// The isometric squash of a flask's aim and the square of its range.
constexpr float kFlaskRangeSquared = KRPellam::kFlaskRange * KRPellam::kFlaskRange;

// A point's x of -1 means the element has none.
constexpr float kNoPoint = -1.0f;

KRElement* CreatePellam(KREngine& /*engine*/, uint16_t /*kind*/) { return new KRPellam; }

using namespace KRcharacterRows;

// His own commands take priority 8 and free his hands (the rifle put away
// needs nothing first); the scarecrow is handled lying too.
constexpr KRcharacterCommand kPellamCommands[] = {
    // command, slot, priority, action word, posture word, final word
    {KRcommandUnlockDoor, kNoSlot, kBelow, kHandsFree, kLeavePosture, kKeep},
    {KRcommandHeal, KRPellam::kActionHeal, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandWakeUp, kNoSlot, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandRaiseRifle, KRPellam::kActionRifle, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandLowerRifle, kNoSlot, 8, kKeep, kKeep, kKeep},
    {KRcommandSetScarecrow, KRPellam::kActionScarecrow, 8, kHandsFree, kLyingStays, kKeep},
    {KRcommandTakeScarecrow, kNoSlot, 8, kHandsFree, kLyingStays, kKeep},
    {KRcommandThrowFlask, KRPellam::kActionFlask, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandLaunchBalloon, KRPellam::kActionRifle, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandPickUpFlask, kNoSlot, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandPickUpHealing, kNoSlot, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandPickUpCartridges, kNoSlot, 8, kHandsFree, kLeavePosture, kKeep},
};

}  // namespace

// The rifle is looked up once, here. If he is built before the catalogue exists, mpRifle stays
// null and GetRiffleRange answers 0.
KRPellam::KRPellam() {
    mulType = KRelementTypePellam;
    TakeEquipment(kProfileID);
    // A catalogue without the rifle reports it and hands its first firearm.
    if (const KRWeaponCatalogInterface* catalog = KRWeaponCatalogInterface::mpWeaponCatalog)
        mpRifle = catalog->GetFirearmFromCatalog(static_cast<uint32_t>(kRifleID));
}

void KRPellam::RegisterCreator() { KRElementFactory::Register(kKind, CreatePellam); }

int16_t KRPellam::GetRiffleRange() const {
    const KRFirearmInterface* rifle = mpRifle != nullptr ? KRFirearmInterfaceOf(mpRifle) : nullptr;
    return rifle != nullptr ? static_cast<int16_t>(rifle->GetRange()) : 0;
}

bool KRPellam::IsIgnored() { return GetCurrentAction() == 1; }

bool KRPellam::ScarecrowInLevel() const { return mpScarecrow != nullptr && mpScarecrow->IsInPlay(); }

// --- commands ----------------------------------------------------------------------

std::span<const KRcharacterCommand> KRPellam::OwnCommands() const { return kPellamCommands; }

// With KRcommandTranslateOwn the element's own command is translated; another argument replaces
// it, which lets MakeActionTransition add a put-away to an element meant for something else. A
// case that returns has dealt with the command, while one that breaks leaves it to the player
// character.
void KRPellam::Translate(KRSequenceElement* element, KRcommand argument) {
    const bool own = argument == KRcommandTranslateOwn;
    const KRcommand command = own ? element->meCommand : argument;
    const bool rifle = mulWeaponStance == kStanceSniper;
    auto append = [element](uint32_t kind, bool keepFirstTick = false) {
        return AppendOwnOrder(element, kind, keepFirstTick);
    };
    KRSprite& sprite = *mpSprite;
    switch (command) {
        case KRcommandUnlockDoor:
            append(57, true);
            return;
        case KRcommandFire: {
            // With his ordinary firearm the shot is the player character's; the sniper stance
            // alone makes it order 55.
            if (!rifle) break;
            KROrder* order = append(55);
            order->mpTarget = element->mpTarget;
            // Without a target the shot goes to a map point, which the grid lifts to 3D, his own
            // grid before the shared one. With no grid the point keeps height 0. With a target
            // nothing is stored here, because ExecuteRifleShot takes the target's position when
            // the order starts.
            if (element->mpTarget == nullptr) {
                QLGeoPoint3D point(element->mPoint.x, element->mPoint.y, 0.0f);
                const KRFastFindGrid* grid =
                    mpFastFindGrid != nullptr ? mpFastFindGrid : KRFastFindGrid::mpFastFindGrid;
                if (grid != nullptr) grid->Convert2DTo3D(point, element->mPoint, 8);
                order->mVector3D = QLGeoVector3D(point.x, point.y, point.z);
            }
            // The mask keeps the direction within the sixteen sectors 0 to 15, so a value of 16
            // would wrap to 0.
            sprite.muwDesiredDirection =
                static_cast<uint16_t>((element->mPoint - sprite.mPositionMap).GetSector0to15(1.0f) & 15);
            return;
        }
        case KRcommandDraw: {
            if (!rifle) break;
            const bool point = element->mPoint.x != kNoPoint;
            KROrder* order = append(212, point);
            // The option is 0 when the element itself asks for the draw and 1 when the draw is
            // passed in as an argument.
            order->mbOption5 = own ? 0 : 1;
            if (point) order->mPoint = element->mPoint;
            return;
        }
        case KRcommandPutAwayFirearm:
            if (!rifle) break;
            // The stance changes as soon as the order is appended, before order 56 plays, so a
            // shot translated after this is already an ordinary one.
            mulWeaponStance = kStanceFirearm;
            append(56);
            return;
        case KRcommandHeal:
            append(element->mpTarget == this ? 53 : 111);
            return;
        case KRcommandWakeUp:
            append(80)->mpTarget = element->mpTarget;
            return;
        case KRcommandRaiseRifle:
            // With the rifle already up no order is appended, so the element has to be marked done
            // here.
            if (meActionState == KRactionStateAiming && rifle) {
                element->SetState(KRsequenceStateDone, 1);
                return;
            }
            // The stance is set now, but the aiming state comes only when order 54 finishes.
            // Between the two a shot already counts as a rifle shot, and KRcommandLowerRifle must
            // be able to undo a stance without a raised rifle.
            mulWeaponStance = kStanceSniper;
            append(54);
            return;
        case KRcommandLowerRifle:
            if (meActionState == KRactionStateAiming && rifle) {
                mulWeaponStance = kStanceFirearm;
                append(56);
                return;
            }
            // A raise cut off before the rifle came up (a cancel right after
            // arming) left the stance set: without this his next shot would
            // be a rifle shot with the rifle down.
            if (rifle) mulWeaponStance = kStanceFirearm;
            element->SetState(KRsequenceStateDone, 1);
            return;
        // Orders 245 and 244 are the lying forms of 51 and 52. Both play animation 183, the same
        // as a lying pick-up, so the order number is what tells them apart.
        case KRcommandSetScarecrow:
            // Set down where the running element points.
            append(GetPosture() == KRpostureLying ? 245 : 51)->mPoint =
                mpRunningElement != nullptr ? mpRunningElement->mPoint : element->mPoint;
            return;
        case KRcommandTakeScarecrow:
            append(GetPosture() == KRpostureLying ? 244 : 52);
            return;
        case KRcommandThrowFlask:
            append(49, true);
            // He begins to turn toward the map point at once; ExecuteThrowFlask sets the direction
            // again from the 3D point when the order starts.
            TurnSprite(nullptr, &element->mPoint);
            return;
        case KRcommandLaunchBalloon:
            append(50)->mPoint = element->mPoint;
            return;
        // One order serves the three supplies. ExecutePickUp picks the stock by the object's type,
        // not by the command.
        case KRcommandPickUpFlask:
        case KRcommandPickUpHealing:
        case KRcommandPickUpCartridges:
            append(GetPosture() == KRpostureLying ? 183 : 41);
            return;
        default:
            break;
    }
    KRElementActorPC::Translate(element, argument);
}

void KRPellam::GetTransitionFlags(KRSequenceElement* element, uint16_t& action, uint16_t& posture,
                                  uint16_t& finalAction) {
    // The rifle's shot keeps him kneeling and needs the rifle raised.
    if (element->meCommand == KRcommandFire && mulWeaponStance == kStanceSniper) {
        // The action word is left as the caller passed it; only the posture and final words are
        // set.
        posture = KRpostureWord(KRtransitionKneelingMayStay);
        finalAction = KRfinalWord(KRtransitionFirearmDrawn);
        return;
    }
    KRElementActorPC::GetTransitionFlags(element, action, posture, finalAction);
}

bool KRPellam::MakeActionTransition(uint16_t flags, KRSequenceElement* element) {
    if (meActionState == KRactionStateAiming) {
        // Aiming is no hindrance unless the command needs free hands.
        if (!KRactionHasAny(flags, KRtransitionHandsFree)) return true;
        if (mulWeaponStance == kStanceSniper) {
            // Raising the rifle asks for free hands in its table row, so without this exception a
            // raised rifle would be put away by order 56 and taken again by order 54.
            if (element->meCommand == KRcommandRaiseRifle) return true;
            Translate(element, KRcommandLowerRifle);
            // The state is recorded as it will be after the put-away, since order 56 has not
            // played yet.
            element->meSubjectActionState = KRactionStateEmptyHanded;
            return true;
        }
    }
    return KRElementActorPC::MakeActionTransition(flags, element);
}

// A strict test adds reach for waking, taking the scarecrow and picking up. IsRunningElementValid
// asks strictly, so a target that has moved off or left play since the command was given ends the
// order.
bool KRPellam::CheckSequenceElementValidity(KRSequenceElement* element, bool strict) {
    if (KnockedOutFor(element)) return false;
    KRElement* target = element->mpTarget;
    switch (element->meCommand) {
        // A patient at 100 life points is refused, so no charge is wasted on him. At 20 a heal
        // gives 95, at 40 it stops at 100. Reach is not tested here even when strict; ExecuteHeal
        // measures it at the action frame and spends no charge if the patient is too far.
        case KRcommandHeal: {
            const KRElementActorHuman* human = AsHuman(target);
            return ActionAvailable(kActionHeal) && mswHealCharges > 0 && human != nullptr && human->IsInPlay() &&
                   human->GetPosture() != KRpostureDead && human->mswLifePoints <= 99 && !human->IsBeingCarried() &&
                   !human->IsRiding();
        }
        case KRcommandWakeUp: {
            const KRElementActorHuman* human = AsHuman(target);
            return human != nullptr && human->GetPosture() != KRpostureDead && human->IsInPlay() && human->mbUnconscious != 0 &&
                   (!strict || WithinReach(human));
        }
        case KRcommandSetScarecrow:
            return ActionAvailable(kActionScarecrow) && mbHasScarecrow == 1;
        // The flag is also 0 where the level has no scarecrow, so it must be found in play too.
        // That test comes before WithinReach, which therefore gets no null pointer.
        case KRcommandTakeScarecrow:
            return mbHasScarecrow == 0 && ScarecrowInLevel() && (!strict || WithinReach(mpScarecrow));
        case KRcommandThrowFlask: {
            // Without a template there is nothing to throw.
            if (!ActionAvailable(kActionFlask) || mswFlasks <= 0 || mpFlaskTemplate == nullptr) return false;
            const QLGeoVector3D& from = mpSprite->mPosition3D;
            const QLGeoVector3D toAim(element->mPoint3D.x - from.x, element->mPoint3D.y - from.y,
                                      element->mPoint3D.z - from.z);
            // Squares are compared, so no root is needed: 288.25 squared is 83088.0625, and a
            // point exactly at that range still counts. The distance starts at his position, while
            // the flask itself leaves from his hand.
            return IsometricLengthSquared(toAim) <= kFlaskRangeSquared;
        }
        // A balloon uses up a flask but hangs on the rifle's action, and it has no range to keep.
        case KRcommandLaunchBalloon:
            return ActionAvailable(kActionRifle) && mswFlasks > 0 && mpFlaskTemplate != nullptr;
        case KRcommandPickUpFlask:
        case KRcommandPickUpHealing:
        case KRcommandPickUpCartridges:
            return target != nullptr && target->IsInPlay() && (!strict || WithinReach(target));
        default:
            return KRElementActorPC::CheckSequenceElementValidity(element, strict);
    }
}

// --- saved record ------------------------------------------------------------------

bool KRPellam::Serialize(QLFile& file) {
    // Reading and writing must keep the same order and widths: one byte and four 16-bit values
    // make the 9 of kRecordSize. Values go straight into the fields, so a failed read leaves the
    // earlier ones already changed.
    if (file.mbRead) {
        QLRecordReader r(file, "Pellam " + std::to_string(mulCreationID));
        uint16_t marker = 0;
        if (!(r.Read(mbHasScarecrow) && r.Read(mswHealCharges) && r.Read(mswFlasks) &&
              r.Read(mswSniperCartridges) && r.Read(marker)))
            return false;
        // A shifted record cannot be read further.
        if (marker != kRecordMarker) return r.Fail("Read error: File has shifted.");
    } else {
        uint16_t marker = kRecordMarker;
        if (QLSerializeField(file, mbHasScarecrow) < 0 || QLSerializeField(file, mswHealCharges) < 0 ||
            QLSerializeField(file, mswFlasks) < 0 || QLSerializeField(file, mswSniperCartridges) < 0 ||
            QLSerializeField(file, marker) < 0)
            return file.ReportFailure(kSource, __LINE__);
    }
    return KRElementActorPC::Serialize(file);
}

// --- what the level file links ------------------------------------------------------

void KRPellam::SetItem(uint16_t kind, KRElement* item) {
    KRElementActorPC::SetItem(kind, item);
    if (kind == kScarecrowKind) mpScarecrow = item;
    // Thrown flasks and balloons are new projectiles made from this object, which itself stays
    // where it is.
    if (kind == kFlaskKind) mpFlaskTemplate = item;
}

void KRPellam::SetItemCount(uint16_t kind, uint16_t count) {
    KRElementActorPC::SetItemCount(kind, count);
    // The count replaces the starting three. It should stay within 32767: 40000 would be held as
    // -25536, which the validity test takes for no flasks.
    if (kind == kFlaskKind) mswFlasks = static_cast<int16_t>(count);
}

void KRPellam::SetItemCarried(uint16_t kind, bool carried) {
    KRElementActorPC::SetItemCarried(kind, carried);
    // Only the flag changes here; setting the scarecrow down or taking it back during play also
    // moves it in or out of play and switches his sprite's profile.
    if (kind == kScarecrowKind) mbHasScarecrow = carried ? 1 : 0;
}

// Rifle cartridges carried from the start.
void KRPellam::SetSecondCount(uint16_t count) {
    KRElementActorPC::SetSecondCount(count);
    mswSniperCartridges = static_cast<int16_t>(count);
}

// An unknown property also gives 0, so it looks like an empty stock; SetStock tells the two apart
// by returning false.
uint16_t KRPellam::GetStock(KRpersistentProperty property) const {
    switch (property) {
        case KRpropertySniperBullets: return static_cast<uint16_t>(mswSniperCartridges);
        case KRpropertyHeal: return static_cast<uint16_t>(mswHealCharges);
        case KRpropertyFlask: return static_cast<uint16_t>(mswFlasks);
        default: return 0;
    }
}

bool KRPellam::SetStock(KRpersistentProperty property, uint16_t value) {
    switch (property) {
        case KRpropertySniperBullets: mswSniperCartridges = static_cast<int16_t>(value); return true;
        case KRpropertyHeal: mswHealCharges = static_cast<int16_t>(value); return true;
        case KRpropertyFlask: mswFlasks = static_cast<int16_t>(value); return true;
        default: return false;
    }
}

// Tells whether the level linked the object, whatever he carries or has left of it.
bool KRPellam::HasSkillObject(KRskillItem item) const {
    return (item == KRskillItemScarecrow && mpScarecrow != nullptr) ||
           (item == KRskillItemFlask && mpFlaskTemplate != nullptr);
}

// The flask answers false here even with flasks in stock, since those are counted and not flagged
// as carried.
bool KRPellam::IsSkillItemCarried(KRskillItem item) const {
    return item == KRskillItemScarecrow && mbHasScarecrow != 0;
}
