/*
 * Decides which of Lirae's commands may go and turns them into orders.
 * CheckSequenceElementValidity answers for stock, range and reach, the two transition methods
 * settle posture and action state beforehand, and Translate appends an order whose number Execute
 * later plays tick by tick. These steps share the barrel pointer, the flag telling whether her
 * animal is with her, and the stocks of lumina and peanuts. The same fields are linked from the
 * level file through the item setters and saved by Serialize. What Lirae does not handle herself
 * goes on to the player character's class.
 */
#include "game/KRheroRemark.h"
#include "game/characters/KRLirae.h"

#include <cmath>
#include <string>

#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRFirearmInterface.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRsequenceState.h"
#include "game/actors/KRtransitionFlags.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"
#include "platform/zarsdlfw.h"

namespace {

const char* const kLiraeSource = "game/characters/KRLirae";

// Her peanuts' kind; the lumina flask comes as her second item.
constexpr uint16_t kLiraePeanutKind = 0x110A;
// The barrel: inside it she idles in this row and dies in 239.
constexpr uint32_t kLiraeBarrelRow = 99;
// ShakeBarrel leaves this as her idle number when she dies inside; Execute then plays the barrel
// row under it and sets the dead posture.
constexpr uint32_t kLiraeBarrelDeath = 239;

// The engine and the kind are ignored because this creator is registered for one kind only. The
// caller receives a newly allocated element.
KRElement* CreateLirae(KREngine& /*engine*/, uint16_t /*kind*/) { return new KRLirae; }

using namespace KRcharacterRows;

// Her own commands take priority 8, the barrel's 0; calling the animal
// back and leaving the barrel need nothing first.
constexpr KRcharacterCommand kLiraeCommands[] = {
    // command, slot, priority, action word, posture word, final word
    {KRcommandWhistle, KRLirae::kActionWhistle, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandBeckon, kNoSlot, 8, kKeep, kKeep, kKeep},
    {KRcommandThrowLumina, KRLirae::kActionLumina, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandThrowPeanuts, KRLirae::kActionPeanut, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandSendAnimal, KRLirae::kActionAnimal, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandCallAnimalBack, kNoSlot, 8, kKeep, kKeep, kKeep},
    {KRcommandCallAnimal, kNoSlot, 8, kHandsFree, KRpostureWord(KRtransitionKneelingMayStay), kKeep},
    {KRcommandEnterBarrel, kNoSlot, 0, kHandsFree, kLeavePosture, kKeep},
    {KRcommandLeaveBarrel, kNoSlot, 0, kKeep, kKeep, kKeep},
};

// Rounds a vector to one of sixteen facings. The mask keeps the result within 0 to 15, the range
// the sprite's direction fields are used with here.
uint16_t LiraeSectorToward(const QLGeoVector2D& v) { return static_cast<uint16_t>(v.GetSector0to15(1.0f) & 15); }

}  // namespace

KRLirae::KRLirae() {
    mulType = KRelementTypeLirae;
    // Comes before the firearm is looked up below, because the equipment of the profile is what
    // supplies it.
    TakeEquipment(kProfileID);
    // Her darts poison rather than wound.
    if (KRFirearmInterface* firearm = KRFirearmInterfaceOf(mpFirearm)) firearm->SetSpecialDamage(true);
}

// Has to run before the factory is asked for this kind, since constructing a Lirae registers
// nothing.
void KRLirae::RegisterCreator() { KRElementFactory::Register(kKind, CreateLirae); }

// Measures from the hand, not the feet, and compares squares so that no root is needed. An aim 200
// across and 150 down at hand height gives 200 * 200 + 199.5 * 199.5 = 79800.25: inside the lumina
// range of 83088.0625, outside the peanut range of 53176.36. An aim exactly at the limit still
// counts as in range.
bool KRLirae::ThrowInRange(const QLGeoPoint3D& aim, float rangeSquared) const {
    QLGeoPoint3D hand;
    ComputeHandPoint(hand);
    const float x = aim.x - hand.x, y = (aim.y - hand.y) * 1.33f, z = aim.z - hand.z;
    return x * x + y * y + z * z <= rangeSquared;
}

// --- commands ----------------------------------------------------------------------

std::span<const KRcharacterCommand> KRLirae::OwnCommands() const { return kLiraeCommands; }

// Outside a barrel the player character's rules hold. Inside one, the only transition made is
// climbing out, and only when the flags ask for the posture to be examined; otherwise the command
// goes ahead with her still hidden.
bool KRLirae::MakePostureTransition(uint16_t flags, KRSequenceElement* element) {
    if (GetPosture() != KRpostureInBarrel) return KRElementActorPC::MakePostureTransition(flags, element);
    // Out of the barrel first.
    if (KRpostureHasAny(flags, KRtransitionExaminePosture)) {
        // Passing the command explicitly makes Translate append the climb to this same element,
        // ahead of the orders of the element's own command.
        Translate(element, KRcommandLeaveBarrel);
        // The element now counts on posture 0, the one ExecuteLeaveBarrel sets when she is out.
        element->meSubjectPosture = 0;
    }
    return true;
}

// Returning false refuses the command. This gate applies only in action state 9; in the other
// states the player character's transition decides.
bool KRLirae::MakeActionTransition(uint16_t flags, KRSequenceElement* element) {
    if (GetActionState() != kAnimalAway) return KRElementActorPC::MakeActionTransition(flags, element);
    // With her animal away only hits, blasts and the animal's own calls go.
    switch (element->meCommand) {
        case KRcommandBullet:
        case KRcommandConcussion:
        case KRcommandBlast:
        case KRcommandCallAnimalBack:
        case KRcommandCallAnimal:
            return true;
        default:
            return false;
    }
}

// The player character's handling runs first, so that the states and idle animation set here are
// the ones that remain. ExecuteCallAnimal relies on the test of mbHasAnimal: it sets the flag
// before waking her with level 0, and so is not sent back to waiting.
void KRLirae::SetConcussionOfTheBrain(uint16_t level, bool forcing) {
    KRElementActorPC::SetConcussionOfTheBrain(level, forcing);
    if (level == 0 && mbHasAnimal == 0) {
        SetStates(0, kAnimalAway);
        meIdleAnimation = 1;
    }
}

// Where her hands are as she lets the animal go; at her feet without the row.
QLGeoPoint2D KRLirae::ReleasePoint() const {
    const KRSprite& sprite = *mpSprite;
    // The count is tested before the table is indexed, and a table entry may also say that the
    // sprite has no such row.
    if (sprite.marrayRowOfAnimation.Count() <= 97 || sprite.marrayRowOfAnimation[97] == KRSprite::kNoRow)
        return sprite.mPositionMap;
    // The table gives the first of the rows for animation 97 and the facing selects among them:
    // with a first row of 320 and direction 4, row 324 is used.
    const uint32_t row = static_cast<uint32_t>(sprite.marrayRowOfAnimation[97]) + (sprite.muwDirection & 15);
    if (row >= static_cast<uint32_t>(sprite.GetRows().Count()) || sprite.GetRows()[row] == nullptr)
        return sprite.mPositionMap;
    // The row's point is an offset from the sprite's own position, not from the map position that
    // the fallbacks return.
    return sprite.mPositionSprite + QLGeoVector2D(sprite.GetPoint(static_cast<uint16_t>(row)));
}

// Does nothing without a barrel or without the barrel's sprite, so mpBarrel must be set before the
// call.
void KRLirae::TakeBarrelPlace() {
    if (mpBarrel == nullptr || mpBarrel->mpSprite == nullptr) return;
    mpSprite->SetPositionMap(mpBarrel->GetMapPoint());
    // Follows the change of map position so that the other positions kept by the sprite agree with
    // it.
    mpSprite->ComputePositionAll();
    mpSprite->mlDisplayOrderBias = mpBarrel->mpSprite->mlDisplayOrderBias + 1;
}

// Puts her straight into the state that the enter order reaches over several ticks: posture,
// barrel, place and idle row. No order is appended and no validity is checked.
void KRLirae::SetInBarrel(KRElement* barrel) {
    SetStates(3, 0);
    mpBarrel = barrel;
    TakeBarrelPlace();
    meIdleAnimation = kLiraeBarrelRow;
    KRSprite& sprite = *mpSprite;
    // Checked for the same reasons as in ReleasePoint; a sprite without the row keeps its present
    // one. The row is taken without adding the facing.
    if (kLiraeBarrelRow < static_cast<uint32_t>(sprite.marrayRowOfAnimation.Count()) &&
        sprite.marrayRowOfAnimation[static_cast<int>(kLiraeBarrelRow)] != KRSprite::kNoRow)
        sprite.muwRow = sprite.marrayRowOfAnimation[static_cast<int>(kLiraeBarrelRow)];
    sprite.mulAnimation = kLiraeBarrelRow;
    sprite.muwFrame = 0;
    sprite.muwWait = 0xFFFF;
}

// Called when a command is considered and again by the executing methods while its order plays, so
// it must hold at both times. The strict flag adds the reach test for picking up and for entering
// a barrel; the throws test their range either way.
bool KRLirae::CheckSequenceElementValidity(KRSequenceElement* element, bool strict) {
    // Comes before the switch, so being knocked out can refuse her own commands as well as the
    // inherited ones.
    if (KnockedOutFor(element)) return false;
    KRElement* target = element->mpTarget;
    switch (element->meCommand) {
        case KRcommandThrowLumina:
            // Without a template there is nothing to throw.
            return ActionAvailable(kActionLumina) && muwLuminaDoses >= 1 && mpLuminaTemplate != nullptr &&
                   ThrowInRange(QLGeoPoint3D(element->mPoint3D.x, element->mPoint3D.y, element->mPoint3D.z),
                                kLuminaRangeSquared);
        case KRcommandThrowPeanuts:
            return ActionAvailable(kActionPeanut) && muwPeanuts >= 1 && mpPeanutTemplate != nullptr &&
                   ThrowInRange(QLGeoPoint3D(element->mPoint3D.x, element->mPoint3D.y, element->mPoint3D.z),
                                kPeanutRangeSquared);
        case KRcommandSendAnimal:
            if (!ActionAvailable(kActionAnimal)) return false;
            // A target is optional here. If there is one, it must be in play and must not stand in
            // a building sector; a target without a sprite or a sector passes.
            if (target != nullptr) {
                if (!target->IsInPlay()) return false;
                const KRSector* sector = target->mpSprite != nullptr ? target->mpSprite->mpSector : nullptr;
                if (sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0) return false;
            }
            // Nothing to send without her animal.
            return mbHasAnimal != 0 && mpAnimal != nullptr;
        case KRcommandPickUpLumina:
        case KRcommandPickUpPeanuts:
            return target != nullptr && target->IsInPlay() && (!strict || WithinReach(target));
        case KRcommandEnterBarrel:
            // She must not have a barrel yet. ExecuteEnterBarrel therefore has to check validity
            // before it stores the new one.
            return mpBarrel == nullptr && target != nullptr && (!strict || WithinReach(target));
        case KRcommandLeaveBarrel:
            return mpBarrel != nullptr;
        default:
            return KRElementActorPC::CheckSequenceElementValidity(element, strict);
    }
}

// Called by Translate only while InBarrel holds, so mpBarrel is not null here. The effects are
// applied at once and no order is appended, which leaves her hidden instead of playing a hit
// animation.
void KRLirae::ShakeBarrel(KRSequenceElement* element, KRcommand command) {
    KRSprite& sprite = *mpSprite;
    if (command == KRcommandHit || command == KRcommandBullet) {
        if (command == KRcommandBullet) {
            // A bullet's element carries the point she is turned towards; a blow does not turn
            // her.
            QLGeoPoint2D from = element->mPoint;
            TurnSprite(nullptr, &from);
        }
        const uint16_t damage = element->muwParameter1;
        // A dart takes a single life point whatever its damage code, and none if she is immortal,
        // though the 1 is shown in both cases.
        if (damage == KRElementActorHuman::kDartDamage) {
            if (!IsImmortal()) mswLifePoints = static_cast<int16_t>(mswLifePoints - 1);
            ShowDamage(1);
        } else if ((damage & 0x8000) != 0) {
            // With the top bit set the value is only shown and no life points are taken here.
            ShowDamage(damage);
        } else {
            TakeDamage(damage);
        }
    }
    // A sprite without rows has no special point: no offset.
    const QLGeoVector2D offset = sprite.muwRow < sprite.GetRows().Count()
                                     ? sprite.mPositionMap - sprite.GetCurrentPointMap()
                                     : QLGeoVector2D(0.0f, 0.0f);
    // A step of length 1 in one of sixteen random directions. The position is rebuilt from the
    // barrel's map point each time, so she stays by the barrel however often it is struck.
    QLGeoVector2D shake(0.0f, 0.0f);
    shake.SetSector0to15(static_cast<uint8_t>(vardrand() % 16), 1.0f);
    sprite.SetPositionMap(mpBarrel->GetMapPoint() + offset + shake);
    sprite.ComputePositionAll();
    // A concussion only shakes the barrel: it took no damage above, and neither death nor a remark
    // follows.
    if (command == KRcommandConcussion) return;
    if (mswLifePoints <= 0) {
        if (command == KRcommandBullet) HeroSpeaking(KRheroRemarkDying, 2, kAnyVariant);
        Kill();
        // Set after Kill, so that this is the idle number Execute finds on the next tick without
        // an order.
        meIdleAnimation = kLiraeBarrelDeath;
    } else if (command == KRcommandBullet) {
        HeroSpeaking(KRheroRemarkHurt, 2, kAnyVariant);
    }
}

// Returning from a case means that the command is dealt with; breaking out hands it to the player
// character below. The appended numbers are those Execute switches on.
void KRLirae::Translate(KRSequenceElement* element, KRcommand argument) {
    // KRcommandTranslateOwn stands for the element's own command. Any other argument is translated
    // in its place, as when MakePostureTransition asks for the barrel to be left first.
    const bool own = argument == KRcommandTranslateOwn;
    const KRcommand command = own ? element->meCommand : argument;
    auto append = [element](uint32_t kind, bool keepFirstTick = false) {
        return AppendOwnOrder(element, kind, keepFirstTick);
    };
    KRSprite& sprite = *mpSprite;
    switch (command) {
        case KRcommandHit:
        case KRcommandBullet:
        case KRcommandConcussion:
            if (InBarrel()) {
                ShakeBarrel(element, command);
                return;
            }
            break;
        case KRcommandWhistle:
            // The order keeps the element's point; the other hand commands below need none,
            // because ExecuteThrow reads the aim from the running element.
            append(94, true)->mPoint = element->mPoint;
            return;
        case KRcommandBeckon:
        case KRcommandCallAnimal:
            append(127);
            return;
        case KRcommandThrowLumina:
            append(95, true);
            return;
        case KRcommandThrowPeanuts:
            append(96, true);
            return;
        case KRcommandSendAnimal: {
            KRElement* animal = mpAnimal;
            const KRFastFindGrid* grid = mpFastFindGrid != nullptr ? mpFastFindGrid : KRFastFindGrid::mpFastFindGrid;
            QLGeoBoundingBox2D box;
            // Without an animal or its sprite the box stays unset, and the IsSomewhere test below
            // then refuses the command.
            if (animal != nullptr && animal->mpSprite != nullptr)
                box = animal->mpSprite->mMoveBox + QLGeoVector2D(ReleasePoint());
            // Tests the place where the animal would be let go, with the animal's own box and on
            // her level. If no place is found the element fails now, before she starts the
            // gesture.
            if (animal == nullptr || grid == nullptr || !box.IsSomewhere() ||
                !grid->FindAutorizedPosition(box, sprite.mPositionMap, sprite.muwLevel)) {
                element->SetState(KRsequenceStateFailed, 1);
                return;
            }
            // Read after the search, so the order carries the place that was settled on;
            // ExecuteSendAnimal puts the animal exactly there.
            const QLGeoPoint2D centre = box.GetCenter();
            append(97)->mPoint = centre;
            sprite.muwDesiredDirection = LiraeSectorToward(centre - sprite.mPositionMap);
            return;
        }
        case KRcommandCallAnimalBack:
            append(98);
            // She turns towards the animal where it stands now; ExecuteCallAnimal does the turning
            // tick by tick.
            if (mpAnimal != nullptr)
                sprite.muwDesiredDirection = LiraeSectorToward(mpAnimal->GetMapPoint() - sprite.mPositionMap);
            return;
        case KRcommandPickUpLumina:
        case KRcommandPickUpPeanuts:
            // Order 183 picks up while lying and 39 in the other postures; ExecutePickUp plays
            // both.
            append(GetPosture() == KRpostureLying ? 183 : 39, true);
            return;
        case KRcommandEnterBarrel: {
            KROrder* order = append(238, true);
            order->mpTarget = element->mpTarget;
            if (element->mpTarget != nullptr) order->mPoint = element->mpTarget->GetMapPoint();
            return;
        }
        case KRcommandLeaveBarrel: {
            KROrder* order = append(100, true);
            // The order is appended even without a barrel, but then it gets no goal and her facing
            // is left alone.
            order->mpTarget = mpBarrel;
            if (mpBarrel == nullptr) return;
            const QLGeoPoint2D barrel = mpBarrel->GetMapPoint();
            // Taken from her facing before it is reversed at the end of this case; with the steps
            // swapped, the goal would fall on the other side of the barrel.
            QLGeoVector2D ahead(0.0f, 0.0f);
            ahead.SetSector0to15(static_cast<uint8_t>(sprite.muwDirection & 15), 1.0f);
            // Her box is made relative to her feet and then set down beside the barrel, behind her
            // by the distance animation 100 covers. With a distance of 40, it lies 40 from the
            // barrel's point, opposite to her facing.
            QLGeoBoundingBox2D box = GetMoveBoxMap();
            box = box - QLGeoVector2D(sprite.mPositionMap) +
                  QLGeoVector2D(barrel - ahead * sprite.GetDistanceForAnimation(100));
            const KRFastFindGrid* grid = mpFastFindGrid != nullptr ? mpFastFindGrid : KRFastFindGrid::mpFastFindGrid;
            // One unit along the desired direction, added to the box's centre as the point handed
            // to the search.
            QLGeoVector2D goal(0.0f, 0.0f);
            goal.SetSector0to15(static_cast<uint8_t>(sprite.muwDesiredDirection & 15), 1.0f);
            // If no free place is found the barrel's own point is the goal; ExecuteLeaveBarrel
            // copes with a climb that covers no distance.
            order->mPoint = grid != nullptr && box.IsSomewhere() &&
                                    grid->FindAutorizedPosition(box, box.GetCenter() + goal, sprite.muwLevel)
                                ? box.GetCenter()
                                : barrel;
            // She climbs out facing away.
            sprite.muwDirection = static_cast<uint16_t>((sprite.muwDirection + 8) & 15);
            return;
        }
        default:
            break;
    }
    KRElementActorPC::Translate(element, argument);
}

// --- saved record ------------------------------------------------------------------

bool KRLirae::Serialize(QLFile& file) {
    if (file.mbRead) {
        // The name with the creation number identifies this record in the reader's reports.
        QLRecordReader r(file, "Lirae " + std::to_string(mulCreationID));
        // Everything is read into locals first, so a short or shifted record leaves her own fields
        // as they were.
        uint8_t hasAnimal = 0;
        uint16_t lumina = 0, peanuts = 0, marker = 0;
        KRElement* barrel = nullptr;
        // The order must match the writing branch: flag, lumina, peanuts, barrel, marker. Reading
        // stops at the first field that fails.
        if (!(r.Read(hasAnimal) && r.Read(lumina) && r.Read(peanuts) && KREngine::ReadElementPointer(r, barrel) &&
              r.Read(marker)))
            return false;
        // A shifted record cannot be read further.
        if (marker != kRecordMarker) return r.Fail("Read error: File has shifted.");
        mbHasAnimal = hasAnimal;
        muwLuminaDoses = lumina;
        muwPeanuts = peanuts;
        mpBarrel = barrel;
    } else {
        uint16_t marker = kRecordMarker;
        if (QLSerializeField(file, mbHasAnimal) < 0 || QLSerializeField(file, muwLuminaDoses) < 0 ||
            QLSerializeField(file, muwPeanuts) < 0)
            return file.ReportFailure(kLiraeSource, __LINE__);
        if (!KREngine::SerializeElementPointer(file, mpBarrel)) return false;
        if (QLSerializeField(file, marker) < 0) return file.ReportFailure(kLiraeSource, __LINE__);
    }
    // The player character's part follows the marker in both directions, so a new field of hers
    // belongs before the marker and in both branches.
    return KRElementActorPC::Serialize(file);
}

// --- what the level file links ------------------------------------------------------

void KRLirae::SetItem(uint16_t kind, KRElement* item) {
    KRElementActorPC::SetItem(kind, item);
    // Only the peanut kind is also kept here as the model that throws are copied from; other kinds
    // go to the player character alone.
    if (kind == kLiraePeanutKind) mpPeanutTemplate = item;
}

void KRLirae::SetItemCount(uint16_t kind, uint16_t count) {
    KRElementActorPC::SetItemCount(kind, count);
    if (kind == kLiraePeanutKind) muwPeanuts = count;
}

void KRLirae::SetSecondItem(KRElement* item) {
    KRElementActorPC::SetSecondItem(item);
    // The second item has no kind to test: whatever is linked becomes the lumina model, and null
    // makes the throw invalid.
    mpLuminaTemplate = item;
}

void KRLirae::SetSecondCount(uint16_t count) {
    KRElementActorPC::SetSecondCount(count);
    muwLuminaDoses = count;
}

// A property she does not stock reads as 0, the same as an empty stock; SetStock tells the two
// apart by returning false.
uint16_t KRLirae::GetStock(KRpersistentProperty property) const {
    switch (property) {
        case KRpropertyLumina: return muwLuminaDoses;
        case KRpropertyPeanut: return muwPeanuts;
        default: return 0;
    }
}

bool KRLirae::SetStock(KRpersistentProperty property, uint16_t value) {
    switch (property) {
        case KRpropertyLumina: muwLuminaDoses = value; return true;
        case KRpropertyPeanut: muwPeanuts = value; return true;
        default: return false;
    }
}

bool KRLirae::HasSkillObject(KRskillItem item) const {
    // Tests the linked templates, not the counts: with no peanuts left she still has the object.
    return (item == KRskillItemLumina && mpLuminaTemplate != nullptr) ||
           (item == KRskillItemPeanut && mpPeanutTemplate != nullptr);
}

// Her animal is with her while it is not sent out.
bool KRLirae::IsSkillItemCarried(KRskillItem item) const { return item == KRskillItemAnimal && mbHasAnimal != 0; }
