/*
 * Turns a character's commands for dynamite, snake, TNT, powder trail and tying up into orders,
 * decides whether each may run, and keeps the stock and carried flags those decisions rest on.
 * Translate picks an order's kind by command and posture, while CheckSequenceElementValidity reads
 * the items, counts and flags that the SetItem methods fill in from the level. Until an item is
 * linked, the commands that need it are refused. What is not handled here goes on to the base
 * class. A saved record holds these fields first, then a marker, then the base class's part.
 */
#include "game/characters/KRTobin.h"

#include <cmath>
#include <string>

#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRactionState.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRPowderMarkInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"

namespace {

const char* const kTobinSource = "game/characters/KRTobin";

// These kinds are what SetItem, SetItemCount and SetItemCarried compare with. A kind that matches
// none of them has an effect in the base class alone.
constexpr uint16_t kDynamiteKind = 0x1101;
constexpr uint16_t kSnakeKind = 0x1104;
constexpr uint16_t kTNTKind = 0x1108;
// Kept squared so that the range test needs no root: 345.9 times 345.9 is 119646.81.
constexpr float kTobinThrowRangeSquared = 119646.81f;

// The factory's signature passes an engine and a kind, but neither is needed: the constructor
// reaches the engine through KREngine::mpEngine. The caller receives a bare pointer.
KRElement* CreateTobin(KREngine& /*engine*/, uint16_t /*kind*/) { return new KRTobin; }

using namespace KRcharacterRows;

// His own commands take priority 8 and free his hands; the snake, the
// keg taken back and a bundle are handled lying too.
constexpr KRcharacterCommand kTobinCommands[] = {
    // command, slot, priority, action word, posture word, final word
    {KRcommandThrowDynamite, KRTobin::kActionDynamite, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandSetSnake, KRTobin::kActionSnake, 8, kHandsFree, kLyingStays, kKeep},
    {KRcommandTakeSnake, kNoSlot, 8, kHandsFree, kLyingStays, kKeep},
    {KRcommandTieUp, KRTobin::kActionTie, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandSetTNT, KRTobin::kActionTNT, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandTakeTNT, kNoSlot, 8, kHandsFree, kLyingStays, kKeep},
    {KRcommandLightTrail, kNoSlot, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandTakeDynamite, kNoSlot, 8, kHandsFree, kLyingStays, kKeep},
};

}  // namespace

// The powder trail is borrowed from the engine, which keeps ownership. Built without an engine, he
// has no trail and KRcommandLightTrail is refused for him.
KRTobin::KRTobin() {
    mulType = KRelementTypeTobin;
    TakeEquipment(kProfileID);
    if (KREngine::mpEngine != nullptr) mpPowderTrail = KREngine::mpEngine->mpPowderMark.get();
}

// Has to run before the factory is asked for an element of kKind, or it will not know how to make
// one.
void KRTobin::RegisterCreator() { KRElementFactory::Register(kKind, CreateTobin); }

// --- commands ----------------------------------------------------------------------

std::span<const KRcharacterCommand> KRTobin::OwnCommands() const { return kTobinCommands; }

// Arms the keg before the base class takes up the command. If the action is not available or no
// keg is linked, nothing is armed and the element goes on unchanged.
int KRTobin::Instruct(KRSequenceElement* element) {
    // The keg goes off when a flame or a blast reaches it.
    if (element->meCommand == KRcommandSetTNT && ActionAvailable(kActionTNT) && mpTNT != nullptr) {
        if (KRElementObjectInterface* keg = KRElementObjectInterfaceOf(mpTNT)) keg->SetArmed(true);
    }
    return KRElementActorPC::Instruct(element);
}

// Appends one order for each command handled here and returns; a break leads to the base class at
// the end. The order's kind depends on posture where an action also exists lying down.
void KRTobin::Translate(KRSequenceElement* element, KRcommand argument) {
    const bool own = argument == KRcommandTranslateOwn;
    // The special argument means the element's own command. Any other argument replaces the
    // command, while target and point still come from the element.
    const KRcommand command = own ? element->meCommand : argument;
    const bool lying = GetPosture() == KRpostureLying;
    // The third argument is set for throwing and taking dynamite; the other orders leave it off.
    auto append = [element](uint32_t kind, bool keepFirstTick = false) {
        return AppendOwnOrder(element, kind, keepFirstTick);
    };
    KRSprite& sprite = *mpSprite;
    // Sets the desired direction only, as one of 16 steps, so the turn itself is left to the ticks
    // that follow.
    auto faceElementPoint = [&]() {
        sprite.muwDesiredDirection =
            static_cast<uint16_t>((element->mPoint - sprite.mPositionMap).GetSector0to15(1.0f) & 15);
    };
    switch (command) {
        case KRcommandFire: {
            // Without the gun posture, firing is left to the base class.
            if (element->meSubjectPosture != KRpostureAtGatling) break;
            KROrder* order = append(69);
            order->mpTarget = element->mpTarget;
            if (element->mpTarget == nullptr) {
                // This moves the element's own point, so the facing below uses the shifted point
                // as well, and translating the same element twice would shift it twice. With no
                // grid at hand, a point of (50, 100) gives an aim of (50, 116, 16).
                element->mPoint.y += 16.0f;
                QLGeoPoint3D point(element->mPoint.x, element->mPoint.y, 0.0f);
                // His own grid goes first, then the shared one. If both are null the height stays
                // 0 before the 16 is added.
                const KRFastFindGrid* grid = mpFastFindGrid != nullptr ? mpFastFindGrid : KRFastFindGrid::mpFastFindGrid;
                if (grid != nullptr) grid->Convert2DTo3D(point, element->mPoint, 8);
                order->mVector3D = QLGeoVector3D(point.x, point.y, point.z + 16.0f);
            }
            faceElementPoint();
            return;
        }
        case KRcommandThrowDynamite:
            append(62, true)->mPoint = element->mPoint;
            faceElementPoint();
            return;
        case KRcommandSetSnake:
            // Lying down he uses kind 247, otherwise 60. The cases below choose in the same way.
            append(lying ? 247 : 60)->mPoint = element->mPoint;
            return;
        case KRcommandTakeSnake:
            append(lying ? 246 : 61);
            return;
        case KRcommandTieUp:
            append(66)->mpTarget = element->mpTarget;
            return;
        case KRcommandSetTNT:
            append(lying ? 255 : 63)->mPoint = element->mPoint;
            return;
        case KRcommandTakeTNT:
            append(lying ? 254 : 264)->mPoint = element->mPoint;
            return;
        case KRcommandLightTrail:
            append(65)->mPoint = element->mPoint;
            return;
        case KRcommandTakeDynamite:
            append(lying ? 258 : 257, true);
            return;
        default:
            break;
    }
    // The argument is passed on as it came, so the base class tells the special value apart for
    // itself.
    KRElementActorPC::Translate(element, argument);
}

// The strict form adds the test that the target is within reach. The loose form leaves it out, so
// a command can be accepted while he is still too far away.
bool KRTobin::CheckSequenceElementValidity(KRSequenceElement* element, bool strict) {
    // Stands before the switch, so it applies to each command, those of the base class included.
    if (KnockedOutFor(element)) return false;
    KRElement* target = element->mpTarget;
    switch (element->meCommand) {
        case KRcommandTakeGatling:
            return ActionAvailable(kActionGatling) && InLevel(target) && (!strict || WithinReach(target));
        case KRcommandThrowDynamite: {
            // Without a template there is nothing to throw.
            if (!ActionAvailable(kActionDynamite) || mswDynamiteCount < 1 || mpDynamite == nullptr) return false;
            // The range is measured from his hand, not from his feet, and applies in the loose
            // form too.
            QLGeoPoint3D hand;
            ComputeHandPoint(hand);
            const QLGeoVector3D toAim(element->mPoint3D.x - hand.x, element->mPoint3D.y - hand.y,
                                      element->mPoint3D.z - hand.z);
            // The limit itself is included: an aim at exactly 345.9 can still be thrown at.
            return IsometricLengthSquared(toAim) <= kTobinThrowRangeSquared;
        }
        case KRcommandSetSnake:
            return ActionAvailable(kActionSnake) && mubHasSnake != 0;
        case KRcommandTakeSnake:
            // He can take the snake back only while he is not carrying it; the link is tested
            // before its sprite is read. A dead snake is refused.
            return mubHasSnake == 0 && InLevel(mpSnake) && mpSnake->mpSprite->mulPosture != KRpostureDead &&
                   (!strict || WithinReach(mpSnake));
        case KRcommandTieUp: {
            if (!ActionAvailable(kActionTie)) return false;
            KRElementActorHuman* human = AsHuman(target);
            // The victim has to be unconscious but alive, in play, and neither handled as a body
            // already nor on someone's shoulders.
            if (human == nullptr || !human->IsInPlay() || human->mbUnconscious == 0 ||
                human->GetPosture() == KRpostureDead || human->GetActionState() == KRactionStateAsBody ||
                human->IsBeingCarried())
                return false;
            return !strict || WithinReach(human);
        }
        case KRcommandSetTNT:
            return ActionAvailable(kActionTNT) && mubHasTNT != 0;
        case KRcommandTakeTNT:
            return mubHasTNT == 0 && InLevel(mpTNT) && (!strict || WithinReach(mpTNT));
        case KRcommandLightTrail: {
            uint16_t index = 0;
            // This check also writes: the index found on the trail is stored in the element, so
            // mulValue is right only after the check has succeeded for that point.
            if (mpPowderTrail == nullptr || !mpPowderTrail->IsFocused(element->mPoint, index)) return false;
            element->mulValue = index;
            return true;
        }
        case KRcommandTakeDynamite:
            return InLevel(target) && (!strict || WithinReach(target));
        default:
            return KRElementActorPC::CheckSequenceElementValidity(element, strict);
    }
}

// --- saved record ------------------------------------------------------------------

bool KRTobin::Serialize(QLFile& file) {
    // Reading and writing must list the same fields in the same order, as the record has no names
    // for them. A new field has to be added to both branches, before the marker.
    if (file.mbRead) {
        QLRecordReader r(file, "Tobin " + std::to_string(mulCreationID));
        uint16_t marker = 0;
        // The chain stops at the first read that fails, and the base class's part is then not
        // attempted.
        if (!(r.Read(mubHasSnake) && r.Read(mubHasTNT) && r.Read(mubLayingPowder) && r.Read(mswDynamiteCount) &&
              r.Read(mswPowderLeft) && r.Read(marker)))
            return false;
        // A shifted record cannot be read further.
        if (marker != kRecordMarker) return r.Fail("Read error: File has shifted.");
    } else {
        uint16_t marker = kRecordMarker;
        if (QLSerializeField(file, mubHasSnake) < 0 || QLSerializeField(file, mubHasTNT) < 0 ||
            QLSerializeField(file, mubLayingPowder) < 0 || QLSerializeField(file, mswDynamiteCount) < 0 ||
            QLSerializeField(file, mswPowderLeft) < 0 || QLSerializeField(file, marker) < 0)
            return file.ReportFailure(kTobinSource, __LINE__);
    }
    // The base class's part follows these fields in the file, so this call cannot be moved ahead
    // of them.
    return KRElementActorPC::Serialize(file);
}

// --- what the level file links ------------------------------------------------------

void KRTobin::SetItem(uint16_t kind, KRElement* item) {
    KRElementActorPC::SetItem(kind, item);
    if (kind == kDynamiteKind) mpDynamite = item;
    if (kind == kSnakeKind) mpSnake = item;
    if (kind == kTNTKind) mpTNT = item;
}

void KRTobin::SetItemCount(uint16_t kind, uint16_t count) {
    KRElementActorPC::SetItemCount(kind, count);
    // Dynamite is the one item counted here. Snake and TNT are either carried or not, which
    // SetItemCarried records.
    if (kind == kDynamiteKind) mswDynamiteCount = static_cast<int16_t>(count);
}

void KRTobin::SetItemCarried(uint16_t kind, bool carried) {
    KRElementActorPC::SetItemCarried(kind, carried);
    if (kind == kSnakeKind) mubHasSnake = carried ? 1 : 0;
    if (kind == kTNTKind) mubHasTNT = carried ? 1 : 0;
}

// Another property gives 0, the same answer as an empty stock of dynamite.
uint16_t KRTobin::GetStock(KRpersistentProperty property) const {
    return property == KRpropertyDynamite ? static_cast<uint16_t>(mswDynamiteCount) : 0;
}

bool KRTobin::SetStock(KRpersistentProperty property, uint16_t value) {
    // False tells the caller that the property is not kept here and that nothing was changed.
    if (property != KRpropertyDynamite) return false;
    mswDynamiteCount = static_cast<int16_t>(value);
    return true;
}

// Asks whether the level has linked the object at all, not whether he has it with him; the latter
// is what IsSkillItemCarried answers.
bool KRTobin::HasSkillObject(KRskillItem item) const {
    return (item == KRskillItemDynamite && mpDynamite != nullptr) || (item == KRskillItemSnake && mpSnake != nullptr) ||
           (item == KRskillItemTNT && mpTNT != nullptr);
}

// Dynamite gives false here even with some in stock, because it is kept as a count and has no
// carried flag.
bool KRTobin::IsSkillItemCarried(KRskillItem item) const {
    return (item == KRskillItemSnake && mubHasSnake != 0) || (item == KRskillItemTNT && mubHasTNT != 0);
}
