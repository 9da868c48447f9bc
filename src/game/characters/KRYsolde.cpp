/*
 * Turns Ysolde's own commands into numbered orders, decides whether each of them may run, and
 * saves and loads her layer of the record. Translate appends an order by its number and Execute
 * later plays it by the same number, so a number added here needs a case there. The two sides also
 * share mpSeekTarget and mlWaitCounter, which Translate fills for the strike and the flash and the
 * playing order reads. The level hands her the card template and the card count separately, and a
 * throw needs both. Commands that are not hers go on to the player character.
 */
#include "game/characters/KRYsolde.h"

#include <cmath>
#include <string>

#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLListUnique.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRtransitionFlags.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KREngine.h"
#include "game/level/KRPowderMarkInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"

namespace {

const char* const kYsoldeSource = "game/characters/KRYsolde";

// SetItem and SetItemCount both test this kind, so the template and the count describe the same
// item.
constexpr uint16_t kYsoldeCardKind = 0x1106;
// 115.3 and 1180.67, squared: how far a card and the mirror reach.
constexpr float kYsoldeCardRangeSquared = 13294.09f;
constexpr float kYsoldeMirrorRangeSquared = 1393986.4f;
// The trail is named by index only when the command carries one.
constexpr uint16_t kYsoldeNoMark = 0xFFFF;

KRElement* CreateYsolde(KREngine& /*engine*/, uint16_t /*kind*/) { return new KRYsolde; }

using namespace KRcharacterRows;

// Her own commands take priority 8; leaving the stance and lowering or
// flashing the mirror need nothing first, and a card is picked up lying too.
constexpr KRcharacterCommand kYsoldeCommands[] = {
    // command, slot, priority, action word, posture word, final word
    {KRcommandKick, KRYsolde::kActionStrike, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandThrowCard, KRYsolde::kActionCards, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandPickUpCard, kNoSlot, 8, kHandsFree, kLyingStays, kKeep},
    {KRcommandSeduceStart, KRYsolde::kActionStance, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandSeduceEnd, kNoSlot, 8, kKeep, kKeep, kKeep},
    {KRcommandRaiseMirror, KRYsolde::kActionMirror, 8, kHandsFree, kLeavePosture, kKeep},
    {KRcommandLowerMirror, kNoSlot, 8, kKeep, kKeep, kKeep},
    {KRcommandFlashMirror, kNoSlot, 8, kKeep, kKeep, kKeep},
};

// A linear ramp from 0 at start to 64 at start + span, clamped at both ends. With start 10 and
// span 300, a distance of 160 is halfway and gives 32. The negative case returns early, so the
// cast to unsigned never sees a value below zero.
uint16_t YsoldeWeight(float distance, float start, float span) {
    const float fraction = (distance - start) / span;
    if (fraction < 0.0f) return 0;
    if (fraction > 1.0f) return 64;
    return static_cast<uint16_t>(64.0f * (distance - start) / span);
}

}  // namespace

void KRYsolde::RegisterCreator() { KRElementFactory::Register(kKind, CreateYsolde); }

// The centre weight stays 64 while the outer ones grow with distance, the near pair sooner than
// the far pair. At a distance of 250 the near pair is 64 * 240 / 300, cut to 51, and the far pair
// 64 * 150 / 600 = 16, giving 16, 51, 64, 51, 16. The result refers to the member array, so the
// next call overwrites it.
const std::array<uint16_t, 5>& KRYsolde::CalculateBlurVector(const QLGeoPoint2D& a, const QLGeoPoint2D& b) {
    const float d = std::hypot(a.x - b.x, a.y - b.y);
    const uint16_t w1 = YsoldeWeight(d, 10.0f, 300.0f);
    const uint16_t w2 = YsoldeWeight(d, 100.0f, 600.0f);
    marrayBlurWeights = {w2, w1, 64, w1, w2};
    return marrayBlurWeights;
}

// Her own grid is preferred and the shared one is the fallback. With neither she counts as
// standing in the light, which lets the mirror be raised.
bool KRYsolde::StandsInShadow() const {
    const KRFastFindGrid* grid = mpFastFindGrid != nullptr ? mpFastFindGrid : KRFastFindGrid::mpFastFindGrid;
    if (grid == nullptr) return false;
    const QLGeoPoint2D here = mpSprite->mPositionMap;
    QLListUnique<KRSector*> sectors;
    grid->GetSectors(sectors, mpSprite->muwLevel, QLGeoBoundingBox2D(here), KRsectorTypeShadow);
    // The box test comes first, so the sector's own shape is asked only when its box holds the
    // point.
    for (KRSector* sector : sectors)
        if (sector != nullptr && sector->mBoundingBox.IsInside_p(here) && sector->IsInside_p(here)) return true;
    return false;
}

// --- commands ----------------------------------------------------------------------

std::span<const KRcharacterCommand> KRYsolde::OwnCommands() const { return kYsoldeCommands; }

void KRYsolde::Translate(KRSequenceElement* element, KRcommand argument) {
    // KRcommandTranslateOwn stands for the command stored in the element. Any other argument is
    // translated as given, which is how MakeActionTransition adds a closing order to an element
    // whose own command is something else.
    const bool own = argument == KRcommandTranslateOwn;
    const KRcommand command = own ? element->meCommand : argument;
    auto append = [element](uint32_t kind, bool keepFirstTick = false) {
        return AppendOwnOrder(element, kind, keepFirstTick);
    };
    KRSprite& sprite = *mpSprite;
    switch (command) {
        case KRcommandKick:
            // ExecuteStrike turns toward mpSeekTarget once the swing has started, so it has to be
            // set along with the order.
            mpSeekTarget = element->mpTarget;
            append(70);
            return;
        case KRcommandThrowCard:
            append(72, true);
            // This first facing comes from the map point. ExecuteThrow works it out again from
            // mPoint3D when the order is new.
            sprite.muwDesiredDirection =
                static_cast<uint16_t>((element->mPoint - sprite.mPositionMap).GetSector0to15(1.0f) & 15);
            return;
        case KRcommandPickUpCard:
            // The posture at translation time fixes which of the two orders is played;
            // ExecutePickUp later tells them apart by that number alone.
            append(GetPosture() == KRpostureLying ? 252 : 41);
            return;
        case KRcommandSeduceStart: append(73); return;
        case KRcommandSeduceEnd: append(75); return;
        case KRcommandRaiseMirror: append(76); return;
        case KRcommandLowerMirror: append(78); return;
        case KRcommandFlashMirror: {
            // The flash lasts as many ticks as this parameter says: ExecuteFlash takes one off
            // each tick and finishes at zero, so the animation's length does not matter.
            mlWaitCounter = element->muwParameter1;
            KROrder* order = append(242, true);
            order->mpTarget = element->mpTarget;
            // A flash at the ground needs a point in space for the line of sight test. It starts
            // with a height of 0 and keeps that when there is no grid. The order's copy is the one
            // ExecuteFlash aims at; the element's copy is the one the validity check measures the
            // range to.
            if (element->mpTarget == nullptr) {
                order->mPoint = element->mPoint;
                QLGeoPoint3D point(element->mPoint.x, element->mPoint.y, 0.0f);
                const KRFastFindGrid* grid = mpFastFindGrid != nullptr ? mpFastFindGrid : KRFastFindGrid::mpFastFindGrid;
                if (grid != nullptr) grid->Convert2DTo3D(point, element->mPoint, 8);
                order->mVector3D = QLGeoVector3D(point.x, point.y, point.z);
                element->mPoint3D = order->mVector3D;
            }
            return;
        }
        default:
            break;
    }
    // The argument is passed on as it came, not the resolved command, so the player character's
    // translation can still see KRcommandTranslateOwn.
    KRElementActorPC::Translate(element, argument);
}

// Only the stance and the raised mirror are handled here; every other action state is left to the
// player character.
bool KRYsolde::MakeActionTransition(uint16_t flags, KRSequenceElement* element) {
    const uint32_t state = meActionState;
    if (state != KRactionStateSeducing && state != KRactionStateMirror)
        return KRElementActorPC::MakeActionTransition(flags, element);
    // The order that ends the stance or lowers the mirror goes into the same element, and the
    // element then records the empty hands that this order leads to. Without the hands-free flag
    // nothing is added, and the transition still succeeds.
    if (KRactionHasAny(flags, KRtransitionHandsFree)) {
        Translate(element, state == KRactionStateSeducing ? KRcommandSeduceEnd : KRcommandLowerMirror);
        element->meSubjectActionState = KRactionStateEmptyHanded;
    }
    return true;
}

// A knocked out Ysolde is refused everything first, even lowering the mirror. For the strike and
// the pick-up, strict adds the reach test; the card's range is tested either way.
// IsRunningElementValid asks with strict by default, so a command accepted from afar is tested for
// reach when its order plays.
bool KRYsolde::CheckSequenceElementValidity(KRSequenceElement* element, bool strict) {
    if (KnockedOutFor(element)) return false;
    KRElement* target = element->mpTarget;
    const QLGeoVector3D& here3D = mpSprite->mPosition3D;
    switch (element->meCommand) {
        case KRcommandKick:
            return ActionAvailable(kActionStrike) && target != nullptr && target->IsInPlay() &&
                   target->mpSprite->mulPosture != KRpostureDead && IsNotCarried(target) &&
                   (!strict || WithinReach(target));
        case KRcommandThrowCard: {
            // Without a template there is nothing to throw.
            if (!ActionAvailable(kActionCards) || mswCardCount < 1 || mpCardTemplate == nullptr) return false;
            QLGeoPoint3D hand;
            ComputeHandPoint(hand);
            // The range runs from her hand, not her feet, and is compared squared, which saves a
            // square root. A card exactly at the limit is still allowed.
            const QLGeoVector3D toAim(element->mPoint3D.x - hand.x, element->mPoint3D.y - hand.y,
                                      element->mPoint3D.z - hand.z);
            return IsometricLengthSquared(toAim) <= kYsoldeCardRangeSquared;
        }
        case KRcommandPickUpCard:
            return target != nullptr && target->IsInPlay() && (!strict || WithinReach(target));
        case KRcommandSeduceStart:
            return ActionAvailable(kActionStance);
        case KRcommandSeduceEnd:
        case KRcommandLowerMirror:
            return true;
        case KRcommandRaiseMirror: {
            if (!ActionAvailable(kActionMirror)) return false;
            const KRFastFindGrid* grid = mpFastFindGrid != nullptr ? mpFastFindGrid : KRFastFindGrid::mpFastFindGrid;
            // The range to the mirror's aim is measured from her own position, while the line of
            // sight further down starts at her hand.
            QLGeoPoint3D aim(element->mPoint.x, element->mPoint.y, 0.0f);
            if (grid != nullptr) grid->Convert2DTo3D(aim, element->mPoint, 8);
            const QLGeoVector3D toAim(aim.x - here3D.x, aim.y - here3D.y, aim.z - here3D.z);
            if (IsometricLengthSquared(toAim) > kYsoldeMirrorRangeSquared) return false;
            if (StandsInShadow()) return false;
            // With no grid there is nothing to test the line against, so the range alone decides.
            if (grid == nullptr) return true;
            QLGeoPoint3D hand;
            ComputeHandPoint(hand);
            // The line stops a tenth of the way short of the aim, so an obstacle in that last
            // stretch does not refuse the mirror. With the hand at x 100 and the aim at x 200, it
            // ends at 190.
            const QLGeoPoint3D nearAim(aim.x + (hand.x - aim.x) * 0.1f, aim.y + (hand.y - aim.y) * 0.1f,
                                       aim.z + (hand.z - aim.z) * 0.1f);
            return grid->IsReachable(hand, nearAim, true);
        }
        case KRcommandFlashMirror: {
            if (!ActionAvailable(kActionMirror)) return false;
            // For a flash without a target this is the point Translate stored. A living target in
            // play replaces it with its present position.
            QLGeoVector3D aim = element->mPoint3D;
            if (target != nullptr) {
                if (!target->IsInPlay() || target->mpSprite->mulPosture == KRpostureDead) return false;
                aim = target->mpSprite->mPosition3D;
            } else if (element->muwParameter2 != kYsoldeNoMark) {
                // A flash at the trail is decided here alone: the point must be focused on it, and
                // neither strict nor the range is considered. The index is only there to receive
                // the call's result and is not used.
                KRPowderMarkInterface* trail = KREngine::mpEngine != nullptr ? KREngine::mpEngine->mpPowderMark.get()
                                                                             : nullptr;
                uint16_t index = 0;
                return trail != nullptr && trail->IsFocused(element->mPoint, index);
            }
            if (!strict) return true;
            const QLGeoVector3D toAim(aim.x - here3D.x, aim.y - here3D.y, aim.z - here3D.z);
            return IsometricLengthSquared(toAim) <= kYsoldeMirrorRangeSquared;
        }
        default:
            return KRElementActorPC::CheckSequenceElementValidity(element, strict);
    }
}

// --- saved record ------------------------------------------------------------------

bool KRYsolde::Serialize(QLFile& file) {
    // Both branches must keep the same field order, since nothing in the record names a field.
    // kRecordSize counts 12 bytes: 2 + 1 + 1 + 2 for the counts and flags, 2 for the marker, which
    // leaves 4 for the template. A read that fails midway leaves the fields already read changed.
    if (file.mbRead) {
        QLRecordReader r(file, "Ysolde " + std::to_string(mulCreationID));
        int16_t firstCount = 0;
        uint16_t marker = 0;
        if (!(r.Read(firstCount) && r.Read(mbCreepMode) && r.Read(mbReallyCreeping) && r.Read(mswCardCount)))
            return false;
        // The count is stored twice; the second copy is the one kept.
        if (firstCount != mswCardCount)
            r.Warn("the card count is stored as %d and %d; %d is kept", firstCount, mswCardCount, mswCardCount);
        if (!KREngine::ReadElementPointer(r, mpCardTemplate) || !r.Read(marker)) return false;
        // A shifted record cannot be read further.
        if (marker != kRecordMarker) return r.Fail("Read error: File has shifted.");
    } else {
        // The marker closes her layer, so a reader that has drifted notices before it goes on to
        // the player character's part.
        uint16_t marker = kRecordMarker;
        if (QLSerializeField(file, mswCardCount) < 0 || QLSerializeField(file, mbCreepMode) < 0 ||
            QLSerializeField(file, mbReallyCreeping) < 0 || QLSerializeField(file, mswCardCount) < 0 ||
            !KREngine::SerializeElementPointer(file, mpCardTemplate) || QLSerializeField(file, marker) < 0)
            return file.ReportFailure(kYsoldeSource, __LINE__);
    }
    return KRElementActorPC::Serialize(file);
}

// --- what the level file links ------------------------------------------------------

void KRYsolde::SetItem(uint16_t kind, KRElement* item) {
    KRElementActorPC::SetItem(kind, item);
    if (kind == kYsoldeCardKind) mpCardTemplate = item;
}

void KRYsolde::SetItemCount(uint16_t kind, uint16_t count) {
    // The player character is told of every kind, her cards included, before she keeps her own
    // copy.
    KRElementActorPC::SetItemCount(kind, count);
    if (kind == kYsoldeCardKind) mswCardCount = static_cast<int16_t>(count);
}

uint16_t KRYsolde::GetStock(KRpersistentProperty property) const {
    // Zero means either no cards left or a property she does not stock.
    return property == KRpropertyCard ? static_cast<uint16_t>(mswCardCount) : 0;
}

bool KRYsolde::SetStock(KRpersistentProperty property, uint16_t value) {
    // False tells the caller that the value was not taken; the card count stays as it was.
    if (property != KRpropertyCard) return false;
    mswCardCount = static_cast<int16_t>(value);
    return true;
}

// The template decides, not the count: with no cards left she still has the skill's object.
bool KRYsolde::HasSkillObject(KRskillItem item) const { return item == KRskillItemCard && mpCardTemplate != nullptr; }
