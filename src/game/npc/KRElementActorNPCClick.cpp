// The NPC under the pointer: which skills may take it, the pointer shown
// over a body, and the click that sends Brannock or Quintaro to pick it up.
#include "game/npc/KRElementActorNPC.h"

#include "game/IsOneOf.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KRChange.h"
#include "game/objects/KRClickSteps.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"

using namespace KRClickSteps;

namespace {

constexpr uint32_t kPostureCarried = 6;
constexpr uint32_t kPostureShoulder = 11;
constexpr uint32_t kPostureDead = 14;
constexpr uint16_t kKeepTheKnife = 0xFFFF;
constexpr uint32_t kReachAnimation = 41;
// Ysolde's mirror takes an NPC whose eyes are near its spot.
constexpr uint32_t kFocusMirror = 14;
constexpr float kMirrorReach = 15.0f;
constexpr uint32_t kLyingAsBody = 6;

bool IsBrannock(const KRElement* element) { return element != nullptr && element->mulType == KRelementTypeBrannock; }
bool IsQuintaro(const KRElement* element) { return element != nullptr && element->mulType == KRelementTypeQuintaro; }

// The command of the running element, or the idle one the body lies in
// (211 knocked down, 271 after a hurt fall, 108 to 110 carried).
uint32_t BodyCommand(const KRElementActor& body) {
    return body.mpRunningElement != nullptr ? static_cast<uint32_t>(body.mpRunningElement->meCommand)
                                            : body.meIdleAnimation;
}

}  // namespace

bool KRElementActorNPC::LiesAsABody() const {
    if (GetPosture() == kPostureDead) return true;
    return IsOneOf(BodyCommand(*this), {139, 211, 271});
}

bool KRElementActorNPC::IsFocusable(const QLGeoPoint2D& point, KRElement* actor, KRfocus mode) const {
    if (!AcceptsFocus(actor, mode)) return false;
    if (static_cast<uint32_t>(mode) != kFocusMirror) return mpSprite->IsPixelOfSprite(point, mulDrawSurface);
    QLGeoPoint3D eyes;
    ComputeEyesPoint(eyes, 15);
    return QLGeoVector2D(point.x - eyes.x, point.y - (eyes.y - eyes.z)).MaxNorm() <= kMirrorReach;
}

bool KRElementActorNPC::AcceptsFocus(const KRElement* actor, KRfocus mode) const {
    const uint32_t posture = GetPosture();
    // Out of play (inside a building, taken off the level) he is not drawn,
    // though a man who walked indoors keeps his shown flag.
    if (mbInPlay == 0 || mbShown == 0 || posture == kPostureCarried) return false;
    const bool dead = posture == kPostureDead;
    switch (static_cast<uint32_t>(mode)) {
        case 0:
        case 15:
        case kFocusMirror: return true;
        case 1:
        case 2:
        case 4: {
            if (actor == nullptr || !LiesAsABody()) return false;
            if (IsBrannock(actor)) {
                if (actor->IsTransporting()) return false;
            } else if (IsQuintaro(actor)) {
                if (actor->mpSprite->mulPosture == kPostureShoulder && actor->IsDoubleTransporting()) return false;
            } else {
                return false;
            }
            // A body another carries (a dead one keeps its posture).
            const uint32_t command = BodyCommand(*this);
            return !IsBetween(command, 108, 110);
        }
        case 3: return !(dead && mswLifePoints < 1);
        case 5:
        case 6:
        case 7: return !dead;
        case 9:
            // Bodies only for the debug display; the others once they have
            // a view to watch.
            return KRArtificialIntelligence::mbDebugDisplay != 0 || gGlobalOptions.mbDebugOverlay != 0 ||
                   (!dead && !IsOutOfAction() && mView.mubViewStatus != 0);
        case 11: return IsOutOfAction() && !dead && meActionState != kLyingAsBody;
        case 12: return !LiesAsABody();
        default: return false;
    }
}

const KRChange* KRElementActorNPC::MouseFocus(KRElement* actor) {
    static KRChange change;
    // A stale record would show another NPC's pointer: nothing to change.
    if (actor == nullptr || !LiesAsABody()) return nullptr;
    change.SetAsMouseChange(mpKnife != nullptr && IsBrannock(actor) ? kKnifePointer : kClickPointer, 0, nullptr);
    return &change;
}

const KRChange* KRElementActorNPC::MouseClicked(KRrawInput& input, const QLGeoPoint2D&, uint16_t flags,
                                                KRElement* clicker) {
    const auto [actor, speed] = OpenClick(input, flags, clicker);
    if (actor == nullptr || !LiesAsABody()) return nullptr;
    const bool plain = mpKnife == nullptr || IsQuintaro(actor);
    const KRcommand command = plain ? KRcommandPickUpBody : KRcommandPickUpKnife;
    const float distance = actor->mpSprite->GetActionDistance(kReachAnimation);
    if (input.mubRecording) {
        KRElementActorPCInterface* character = KRElementActorPCInterfaceOf(KRElementActorPCOf(actor));
        if (character == nullptr) return nullptr;
        auto* seek = new KRSequenceElement;
        seek->AsSeekSequence(1, KRcommandSeek, actor, this, speed, distance);
        character->SetQuickActionSequence(OneElement(seek));
        auto* pickUp = new KRSequenceElement;
        const uint16_t keep = command == KRcommandPickUpBody && mpKnife != nullptr ? kKeepTheKnife : 0;
        pickUp->AsInteraction(1, command, actor, this, keep, 0, 0);
        character->SetPostQuickSeekSequence(OneElement(pickUp));
        MarkQuickAction(this, actor, plain ? kClickIcon : kKnifeIcon, speed);
        input.mubRecording = 0;
        return nullptr;
    }
    uint16_t step = 1;
    KRSequence* sequence = WalkTo(actor, speed, this, distance, step);
    if (sequence == nullptr) return nullptr;
    auto* pickUp = new KRSequenceElement;
    pickUp->AsInteraction(step, command, actor, this, mpKnife != nullptr ? kKeepTheKnife : 0, 0, 0);
    pickUp->AppendToSequence(sequence);
    Launch(*this, sequence, actor);
    return nullptr;
}

// A body that falls unconscious is to be found again by the others, and
// what the NPC held lies where it fell.
void KRElementActorNPC::FallEndNotices() {
    if (mbUnconscious != 0) MyDearFriendsPleasePleaseDetectMe();
    KRElement* held = mpCarriedObject;
    if (mbCarryingObject == 0 || held == nullptr) return;
    held->CopyPositionMapEtc(this, false);
    held->mbInPlay = 1;
    held->mpSprite->ComputeDisplayOrder(mpSprite, false);
    if (auto* object = dynamic_cast<KRElementObject*>(held)) object->SetObjectAnimation(KRElementObject::kRestingAnimation);
    mpCarriedObject = nullptr;
    mbCarryingObject = 0;
}
