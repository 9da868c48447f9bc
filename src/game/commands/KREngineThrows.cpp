// The throw skills' clicks: Tobin's dynamite, Pellam's flask and balloon,
// Ysolde's card, Lirae's lumina and peanuts, Quintaro's stone (with the
// long press on a villain) and Brannock's throwing knife, each launched
// or recorded as the thrower's quick action.
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/level/KRrawInput.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"

namespace {

// These numbers travel with a recorded action: StoreSkillQuickAction takes them for the throws,
// AddTitbit for the knife.
constexpr uint16_t kMarkerDynamite = 8;
constexpr uint16_t kMarkerFlask = 11;
constexpr uint16_t kMarkerLumina = 10;
constexpr uint16_t kMarkerCard = 3;
constexpr uint16_t kMarkerPeanuts = 40;
constexpr uint16_t kMarkerStone = 2;
constexpr uint16_t kMarkerKnife = 6;

// Brannock already holds the knife, or cannot take it from a lift.
constexpr uint32_t kStanceKnife = 5;

// Builds a sequence of a single element holding both forms of the aim: the map point goes into the
// operation, the 3D point is set on the element afterwards. Nothing here frees the result, so
// callers build it after their last early return and then hand it to a launch or a recording.
KRSequence* ThrowSequence(KRcommand command, KRElementActorPC* thrower, const QLGeoPoint2D& point, KRElement* target,
                          const QLGeoPoint3D& at) {
    auto* sequence = new KRSequence;
    auto* element = new KRSequenceElement;
    element->AsPhysicsOperation(1, command, thrower, point, target, 0, 0, 0, 0);
    element->mPoint3D = QLGeoVector3D(at.x, at.y, at.z);
    element->AppendToSequence(sequence);
    return sequence;
}

// The element must have a sprite; it is read without a check.
QLGeoPoint3D PositionOf(const KRElement& element) {
    const QLGeoVector3D& p = element.mpSprite->mPosition3D;
    return QLGeoPoint3D(p.x, p.y, p.z);
}

// The throw launched (the thrower acknowledges, and the next preview waits
// for a new rest), or recorded with its marker and the skill disarmed.
void LaunchOrRecord(KREngine& engine, KRrawInput& input, KRElementActorPC* thrower, KRSequence* sequence,
                    uint16_t marker, KRElement* element, const QLGeoPoint3D& at, uint16_t layer) {
    // The sequence goes to exactly one of the two paths, so the recording branch has to return
    // before LaunchSkill.
    if (input.mubRecording) {
        engine.StoreSkillQuickAction(input, thrower, sequence, marker, element, at, layer);
        engine.mbPreviewShown = 0;
        engine.mbHoverConsumed = 1;
        return;
    }
    engine.LaunchSkill(thrower, sequence, true);
    engine.FreezePreviewAfterThrow();
}

}  // namespace

// The shared path of the throws aimed at a bare point, with no target element. The result is 0
// whether the throw happened or was refused, so callers cannot tell the two apart.
int KREngine::ThrowAtPoint(KRrawInput& input, const QLGeoPoint2D& point, KRElementActorPC* thrower, uint16_t type,
                           uint32_t command, uint16_t marker) {
    if (thrower == nullptr || mpFastFindGrid == nullptr) return 0;
    // Read once up front, because input is passed on by reference before the flag is needed again
    // for the climbers.
    const bool recording = input.mubRecording != 0;
    const bool onTheGround = type == KRElementObject::kTypeCard || type == KRElementObject::kTypePeanuts;
    if (recording) {
        // Cards and peanuts are recorded only where the NPCs can walk.
        if (onTheGround) {
            // The preview's landing check does not cover a recorded throw, so the sector under the
            // point is tested here. IsCursorSectorUsable takes no point, hence KeepCursorSector
            // comes first.
            KeepCursorSector(point);
            if (!IsCursorSectorUsable()) return 0;
        }
    } else if (!mbPreviewShown || !StateIsThrowInRange(type, point)) {
        // Both tests are needed: the preview measured from the throwing hand to an earlier pointer
        // position, the range test measures from the thrower's position to this click. Dynamite's
        // limit 119646.81 is 345.9 squared, so at equal height a click about 345 away along x
        // passes, while along y, weighted by 1.33, the reach ends near 260.
        return 0;
    }
    QLGeoPoint3D at;
    mpFastFindGrid->Convert2DTo3D(at, point, 8);
    // KREngine declares the command as its number.
    const auto throwing = static_cast<KRcommand>(command);
    // Marker, position and layer matter to a recording alone; a launch drops them.
    LaunchOrRecord(*this, input, thrower, ThrowSequence(throwing, thrower, point, nullptr, at), marker, nullptr, at,
                   onTheGround ? muwCursorLayer : 0);
    if (recording && (throwing == KRcommandThrowDynamite || throwing == KRcommandThrowFlask))
        DisableActionsOfClimbers(input, thrower);
    return 0;
}

// The thrower given here must be the one ThrowOf lists for the type, since the range is measured
// from the table's thrower while the sequence is given to this one.
int KREngine::ManageInputActionDynamite(KRrawInput& input, const QLGeoPoint2D& point) {
    return ThrowAtPoint(input, point, mpTobin, KRElementObject::kTypeDynamite, KRcommandThrowDynamite, kMarkerDynamite);
}

int KREngine::ManageInputActionFlask(KRrawInput& input, const QLGeoPoint2D& point) {
    return ThrowAtPoint(input, point, mpPellam, KRElementObject::kTypeFlask, KRcommandThrowFlask, kMarkerFlask);
}

int KREngine::ManageInputActionLumina(KRrawInput& input, const QLGeoPoint2D& point) {
    return ThrowAtPoint(input, point, mpLirae, KRElementObject::kTypeLumina, KRcommandThrowLumina, kMarkerLumina);
}

int KREngine::ManageInputActionQueen(KRrawInput& input, const QLGeoPoint2D& point) {
    return ThrowAtPoint(input, point, mpYsolde, KRElementObject::kTypeCard, KRcommandThrowCard, kMarkerCard);
}

int KREngine::ManageInputActionPeanuts(KRrawInput& input, const QLGeoPoint2D& point) {
    return ThrowAtPoint(input, point, mpLirae, KRElementObject::kTypePeanuts, KRcommandThrowPeanuts, kMarkerPeanuts);
}

int KREngine::ManageInputActionStone(KRrawInput& input, const QLGeoPoint2D& point) {
    if (mpQuintaro == nullptr || mpFastFindGrid == nullptr) return 0;
    const bool recording = input.mubRecording != 0;
    // No preview is needed: a stone is thrown at once.
    if (!recording && !StateIsThrowInRange(KRElementObject::kTypeStone, point)) return 0;
    KRElementActorNPC* villain = nullptr;
    // A refused search counts as no villain, whatever it left in the pointer; the stone then
    // simply goes to the clicked point.
    if (!StateIsNPCFocusableStone(point, &villain)) villain = nullptr;
    KRElement* target = villain;
    QLGeoPoint3D at;
    mpFastFindGrid->Convert2DTo3D(at, point, 8);
    // The recorded marker sits on the villain if there is one, yet the sequence keeps the clicked
    // point as its 3D aim.
    LaunchOrRecord(*this, input, mpQuintaro, ThrowSequence(KRcommandThrowStone, mpQuintaro, point, target, at),
                   kMarkerStone, target, target != nullptr ? PositionOf(*target) : at, muwCursorLayer);
    return 0;
}

// Throws at a villain during a long press, and never at bare ground. mpDragTarget remembers whom
// the stone was thrown at, so further calls over him do nothing; leaving him or his being out of
// range clears it, and a later call can throw again.
int KREngine::ManageInputActionStoneDrag(KRrawInput& input, const QLGeoPoint2D& point) {
    if (mpQuintaro == nullptr || mpFastFindGrid == nullptr) return 0;
    const bool recording = input.mubRecording != 0;
    KRElementActorNPC* villain = nullptr;
    if ((!recording && !StateIsThrowInRange(KRElementObject::kTypeStone, point)) ||
        !StateIsNPCFocusableStone(point, &villain) || villain == nullptr) {
        mpDragTarget = nullptr;
        return 0;
    }
    KRElement* target = villain;
    if (target == mpDragTarget) return 0;
    // Set past the last refusal, so a press that throws nothing leaves the click and drag flags
    // untouched.
    mpDragTarget = target;
    mbSwallowClick = 1;
    mbNoDrag = 1;
    QLGeoPoint3D at;
    mpFastFindGrid->Convert2DTo3D(at, point, 8);
    KRSequence* sequence = ThrowSequence(KRcommandThrowStone, mpQuintaro, point, target, at);
    if (recording) {
        // The trailing false sets this call apart from the one in LaunchOrRecord, which is why the
        // two branches are written out here.
        StoreSkillQuickAction(input, mpQuintaro, sequence, kMarkerStone, target, PositionOf(*target), muwCursorLayer,
                              false);
    } else {
        LaunchSkill(mpQuintaro, sequence, true);
        FreezePreviewAfterThrow();
    }
    EndActionMode(input);
    // StateIsValidTrajectory computes a throw's path only while this flag is zero, so clearing it
    // keeps the old path from being shown again.
    mbPreviewShown = 0;
    mbHoverConsumed = 1;
    return 0;
}

// The clicked point is ignored, and neither range nor a shown preview is required.
int KREngine::ManageInputActionBalloon(KRrawInput& input, const QLGeoPoint2D&) {
    if (mpPellam == nullptr) return 0;
    // The balloon drifts with the level's wind.
    auto* sequence = new KRSequence;
    auto* element = new KRSequenceElement;
    // The operation's point carries the drift's x and y here, not a place on the map.
    element->AsPhysicsOperation(1, KRcommandLaunchBalloon, mpPellam,
                                QLGeoPoint2D(mvBalloonDrift.x, mvBalloonDrift.y), nullptr, 0, 0, 0, 0);
    element->AppendToSequence(sequence);
    if (input.mubRecording) {
        mpPellam->SetQuickActionSequence(sequence);
        input.mubRecording = 0;
        EndActionMode(input);
    } else {
        LaunchSkill(mpPellam, sequence, true);
        FreezePreviewAfterThrow();
    }
    mbPreviewShown = 0;
    return 0;
}

// Takes the knife in hand when the skill is armed. No place or target is involved, so -1, -1
// stands where a throw would pass its point.
int KREngine::ManageInputPreActionThrowingKnife(KRrawInput& input, const QLGeoPoint2D&) {
    if (input.mubRecording || mpBrannock == nullptr) return 0;
    if (mpBrannock->mulWeaponStance == kStanceKnife || mpBrannock->GetPosture() == KRpostureOnLift) return 0;
    LaunchSkill(mpBrannock, ThrowSequence(KRcommandKnifeInHand, mpBrannock, QLGeoPoint2D(-1.0f, -1.0f), nullptr, {}),
                true);
    return 0;
}

int KREngine::ManageInputActionThrowingKnife(KRrawInput& input, const QLGeoPoint2D& point) {
    if (mpBrannock == nullptr) return 0;
    KRElement* target = nullptr;
    if (input.mubRecording) {
        // Recording needs no preview and looks the target up directly; a launch requires the
        // preview and repeats its target test at the clicked point.
        target = FindFocusable(point, FirstSelected(), KRfocusKnifeThrow);
    } else {
        if (!mbPreviewShown) return 0;
        bool unused = false;
        if (!StateIsFocusableKnifeThrow(point, unused, &target)) target = nullptr;
    }
    if (target == nullptr) {
        mpDragTarget = nullptr;
        return 0;
    }
    if (IsRepeatedLongPress(input, target)) return 0;
    // The knife is aimed by its target alone, so both points stay at their defaults.
    KRSequence* sequence = ThrowSequence(KRcommandThrowKnife, mpBrannock, QLGeoPoint2D(), target, {});
    if (input.mubRecording) {
        // The sequence is stored before the marker is considered, so a throw at a thing is
        // recorded too, just without a marker.
        mpBrannock->SetQuickActionSequence(sequence);
        // Only a person thrown at shows the marker.
        if (KRElementActorHuman::AsHuman(target) != nullptr)
            mTitbits.AddTitbit(PositionOf(*target), muwCursorLayer, KRtitbitQuickAction, target, kMarkerKnife,
                               mpBrannock, IsDoubleClick(input), 0);
        // Recording ends the skill as disarming does: the mode is closed and the knife put away.
        // The launch path below makes no such call.
        ManageInputUnActionThrowingKnife(input, point);
        input.mubRecording = 0;
        return 0;
    }
    LaunchSkill(mpBrannock, sequence, true);
    FreezePreviewAfterThrow();
    return 0;
}

int KREngine::ManageInputUnActionThrowingKnife(KRrawInput& input, const QLGeoPoint2D&) {
    EndActionMode(input);
    // Only putting the knife away needs Brannock; the mode and the preview flags are reset without
    // him as well.
    if (mpBrannock != nullptr)
        LaunchSkill(mpBrannock, ThrowSequence(KRcommandKnifeAway, mpBrannock, QLGeoPoint2D(-1.0f, -1.0f), nullptr, {}),
                    true, false);
    mbPreviewShown = 0;
    mbHoverConsumed = 1;
    return 0;
}
