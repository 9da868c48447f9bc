// Ysolde's mirror: raised when the skill is armed, the live reflection of
// the pointer (it lights the powder trail and dazzles the NPCs that face
// it), the recorded flash aimed at a trail mark, a villain or the ground,
// and lowered when the skill is left.
#include "game/KRheroRemark.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRYsolde.h"
#include "game/actors/KRElementActor.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRPowderMarkInterface.h"
#include "game/level/KRfocus.h"
#include "game/level/KRpointer.h"
#include "game/level/KRrawInput.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/sprite/KRSprite.h"

namespace {

// A recorded flash lasts this many ticks.
constexpr uint16_t kMirrorFlashTicks = 40;
// Passed as the mark index when the flash is aimed at a villain or at the ground.
constexpr uint16_t kMirrorNoMark = 0xFFFF;
constexpr uint16_t kMirrorMarker = 37;
// Compared with a squared distance, which saves the square root; the reach is about 1180.7.
// ReflectMirror stretches the y difference by 1.33 first, so along y alone it ends at about 887.7.
constexpr float kMirrorRangeSquared = 1393986.4f;

// The element is allocated here and not freed here; callers pass it straight on to
// AppendToSequence or LaunchSequenceElement.
KRSequenceElement* MirrorQuick(uint16_t step, KRcommand command, KRElement* ysolde) {
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(step, command, ysolde, 0, false, KRSequenceElement::kNoAnimation, false);
    return element;
}

// Raise, flash for 40 ticks at the point (a mark's index or none) or at
// the target, lower. A long press raises with a quick command.
KRSequence* MirrorSequence(KRElement* ysolde, const QLGeoPoint2D& point, KRElement* target, uint16_t mark,
                           bool longPress) {
    auto* sequence = new KRSequence;
    // MirrorQuick returns an element that is already set up, so only the short press goes through
    // AsPhysicsOperation below. The step numbers 1, 2 and 3 keep raise, flash and lower in order
    // in both variants.
    KRSequenceElement* raise = longPress ? MirrorQuick(1, KRcommandRaiseMirror, ysolde) : new KRSequenceElement;
    if (!longPress)
        raise->AsPhysicsOperation(1, KRcommandRaiseMirror, ysolde, point, nullptr, 0, 0, 0, 0);
    raise->AppendToSequence(sequence);
    auto* flash = new KRSequenceElement;
    flash->AsPhysicsOperation(2, KRcommandFlashMirror, ysolde, point, target, kMirrorFlashTicks, mark,
                              0, 0);
    flash->AppendToSequence(sequence);
    MirrorQuick(3, KRcommandLowerMirror, ysolde)->AppendToSequence(sequence);
    return sequence;
}

// The last villain of the NPC list that the mirror may aim at there.
KRElement* MirrorVillainAt(const KREngine& engine, const QLGeoPoint2D& point) {
    const QLList<KRElementActorNPC*>& npcs = engine.mlistNPC;
    // Counting down makes the first match the last in the list, so where villains overlap the
    // later entry wins. An empty list starts at -1 and yields null.
    for (int i = npcs.Count() - 1; i >= 0; --i) {
        KRElement* npc = KRElementActorOf(npcs[i]);
        if (npc != nullptr && KRElement::IsVillainType(npc->mulType) && npc->IsFocusable(point, nullptr, KRfocusMirror))
            return npc;
    }
    return nullptr;
}

}  // namespace

// Returns the pointer to show, and also acts on the world. Range, shadow and line of sight are
// checked first, and each failure returns the blocked pointer, so powder and NPCs are affected
// only by a reflection that really arrives.
int16_t KREngine::ReflectMirror(KRrawInput& input, const QLGeoPoint2D& point) {
    auto* ysolde = dynamic_cast<KRYsolde*>(mpYsolde);
    if (ysolde == nullptr || mpFastFindGrid == nullptr) return KRpointerMirrorBlocked;
    const KRSprite& her = *ysolde->mpSprite;
    // While recording, only the blur area is updated: no range, shadow or obstacle test is made,
    // nothing burns and nobody is dazzled.
    if (input.mubRecording) {
        input.mpBlurArea = ysolde->CalculateBlurVector(point, her.mPositionMap).data();
        return KRpointerMirror;
    }
    // Starts as the flat point at height 0, then the grid is asked for the matching place in
    // space.
    QLGeoPoint3D p(point.x, point.y, 0.0f);
    mpFastFindGrid->Convert2DTo3D(p, point, 8);
    const float dx = p.x - her.mPosition3D.x;
    // The y difference weighs more than x. With dx = 1000 and a y difference of 480, dy is 638.4
    // and the sum about 1407555, which is out of range; with 451 it is about 1359796 and within
    // range.
    const float dy = (p.y - her.mPosition3D.y) * 1.33f;
    const float dz = p.z - her.mPosition3D.z;
    if (dx * dx + dy * dy + dz * dz > kMirrorRangeSquared) return KRpointerMirrorBlocked;
    // In a shadow there is no light to reflect.
    if (IsInShadow(her.mPositionMap, her.muwLevel)) return KRpointerMirrorBlocked;
    QLGeoPoint3D hand;
    ysolde->ComputeHandPoint(hand);
    // Lies a tenth of the way back from the target to the hand: for a target at x = 100 and a hand
    // at x = 200, x is 110. The reach test thus leaves out the last stretch, so something right at
    // the target does not block the light.
    const QLGeoPoint3D nearSpot(p.x + 0.1f * (hand.x - p.x), p.y + 0.1f * (hand.y - p.y), p.z + 0.1f * (hand.z - p.z));
    if (!mpFastFindGrid->IsReachable(hand, nearSpot, true)) return KRpointerMirrorBlocked;
    if (mpPowderMark != nullptr) mpPowderMark->BurnTest(point);
    input.mpBlurArea = ysolde->CalculateBlurVector(point, her.mPositionMap).data();
    KRElementActorNPCInterface::ApplyMirror(point, ysolde, mpFastFindGrid);
    return KRpointerMirror;
}

// Nothing is raised while recording, because the stored sequence from MirrorSequence brings its
// own raise as step 1.
int KREngine::ManageInputPreActionMirror(KRrawInput& input, const QLGeoPoint2D& /*point*/) {
    if (input.mubRecording || mpYsolde == nullptr || mpSequenceManager.get() == nullptr) return 0;
    mpSequenceManager->LaunchSequenceElement(MirrorQuick(1, KRcommandRaiseMirror, KRElementOf(mpYsolde)));
    mpYsolde->HeroSpeaking(KRheroRemarkAcknowledged, 0, 255);
    return 0;
}

// Does its work only while recording; outside it, the live effect comes from ReflectMirror. A
// powder mark under the point takes precedence over a villain, and a villain over bare ground.
int KREngine::ManageInputActionMirror(KRrawInput& input, const QLGeoPoint2D& point) {
    if (!input.mubRecording || mpYsolde == nullptr) return 0;
    KRElement* ysolde = KRElementOf(mpYsolde);
    uint16_t mark = 0;
    QLGeoPoint3D ground(point.x, point.y, 0.0f);
    if (mpFastFindGrid != nullptr) mpFastFindGrid->Convert2DTo3D(ground, point, 8);
    if (mpPowderMark != nullptr && mpPowderMark->IsFocused(point, mark)) {
        // The marker stands on the mark itself.
        uint16_t layer = muwCursorLayer;
        // Replaces the ground position and the local copy of the layer, so muwCursorLayer itself
        // stays unchanged.
        mpPowderMark->GetMarkPlace(mark, ground, layer);
        StoreSkillQuickAction(input, mpYsolde, MirrorSequence(ysolde, point, nullptr, mark, false), kMirrorMarker,
                              nullptr, ground, layer, true);
        return 0;
    }
    // Null is a valid result here: the flash then has no target and the marker stays on the ground
    // point. With a villain, the marker moves to his position while the sequence still receives
    // the clicked point.
    KRElement* villain = MirrorVillainAt(*this, point);
    if (villain != nullptr) {
        const QLGeoVector3D& at = villain->mpSprite->mPosition3D;
        ground = QLGeoPoint3D(at.x, at.y, at.z);
    }
    StoreSkillQuickAction(input, mpYsolde, MirrorSequence(ysolde, point, villain, kMirrorNoMark, false), kMirrorMarker,
                          villain, ground, muwCursorLayer, true);
    return 0;
}

// Long-press variant of ManageInputActionMirror. It stores a sequence only over a mark or a
// villain, never for bare ground, and raises the mirror with a quick command.
int KREngine::ManageInputActionMirrorDrag(KRrawInput& input, const QLGeoPoint2D& point) {
    if (!input.mubRecording || mpYsolde == nullptr) return 0;
    KRElement* ysolde = KRElementOf(mpYsolde);
    uint16_t mark = 0;
    QLGeoPoint3D ground(point.x, point.y, 0.0f);
    if (mpFastFindGrid != nullptr) mpFastFindGrid->Convert2DTo3D(ground, point, 8);
    KRSequence* sequence = nullptr;
    KRElement* villain = nullptr;
    uint16_t layer = muwCursorLayer;
    if (mpPowderMark != nullptr && mpPowderMark->IsFocused(point, mark)) {
        mpPowderMark->GetMarkPlace(mark, ground, layer);
        sequence = MirrorSequence(ysolde, point, nullptr, mark, true);
    } else {
        villain = MirrorVillainAt(*this, point);
        if (villain == nullptr) {
            // Forgetting the target when the pointer leaves lets the same villain be picked again
            // later.
            mpDragTarget = nullptr;
            return 0;
        }
        // Without this test, each further call over the same villain would store another quick
        // action.
        if (villain == mpDragTarget) return 0;
        mpDragTarget = villain;
        const QLGeoVector3D& at = villain->mpSprite->mPosition3D;
        ground = QLGeoPoint3D(at.x, at.y, at.z);
        sequence = MirrorSequence(ysolde, point, villain, kMirrorNoMark, true);
    }
    // Reached only when there is a sequence to store; the early returns above leave both flags as
    // they were.
    mbSwallowClick = 1;
    mbNoDrag = 1;
    StoreSkillQuickAction(input, mpYsolde, sequence, kMirrorMarker, villain, ground, layer, true);
    return 0;
}
