// The pointer over a horse and the selected character's click: mount it,
// make it follow the character's own horse, let Brannock act on it with
// his knife, or jump onto it from a balcony; launched at once, or kept as
// the character's quick action while one is being recorded.
#include "game/KRheroRemark.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KRChange.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KRpointer.h"
#include "game/level/KRrawInput.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoPoint3D.h"

namespace {

constexpr uint32_t kMouseBrannock = 271;
// A bit mask: it is ANDed with the click's flags, so other flags may be set along with it.
constexpr uint16_t kMouseDoubleClick = 8;
constexpr uint32_t kMouseWalk = 3;
constexpr uint32_t kMouseRun = 5;
constexpr uint16_t kMouseCursorOtherHorse = KRpointerLeadHorse;
constexpr uint16_t kMouseCursorKnife = KRpointerHorseKnife;
constexpr uint16_t kMouseCursorHorse = KRpointerMountHorse;
constexpr uint16_t kMouseIconFollow = 18;
constexpr uint16_t kMouseIconKnife = 32;
constexpr uint16_t kMouseIconMount = 38;

// Null when the clicker cannot be reached as a player character, so each caller tests the result
// before using it.
KRElementActorPCInterface* MouseCharacter(KRElement* clicker) {
    return KRElementActorPCInterfaceOf(KRElementActorPCOf(clicker));
}

// The type is compared before the character is looked up, so null and every other type end here
// without asking about the knife.
bool MouseBrannockWithKnife(KRElement* clicker) {
    if (clicker == nullptr || clicker->mulType != kMouseBrannock) return false;
    const KRElementActorPCInterface* character = MouseCharacter(clicker);
    return character != nullptr && character->IsSkillItemCarried(KRskillItemKnife);
}

void MouseSpeak(KRElement* clicker, KRheroRemark line) {
    if (KRElementActorPCInterface* character = MouseCharacter(clicker)) character->HeroSpeaking(line, 0, 255);
}

// The caller gives the sequence up either way: it goes to the manager, or is deleted here when
// there is none. Callers must not touch it afterwards.
void MouseLaunch(KRElement& by, KRSequence* sequence) {
    if (KRSequenceManager* manager = KRSequenceManager::Of(by))
        manager->LaunchSequence(sequence);
    else
        delete sequence;
}

// Wraps one element in a new sequence that belongs to the caller, who must store it, launch it or
// delete it.
KRSequence* MouseOne(KRSequenceElement* element) {
    auto* sequence = new KRSequence;
    element->AppendToSequence(sequence);
    return sequence;
}

// Kept as the character's quick action, with its marker on the horse; the
// recording is over.
void MouseRecord(KRrawInput& input, KRElement* clicker, KRElement* horse, KRSequence* action, KRSequence* after,
                 uint16_t icon, bool running) {
    // Both sequences are given up by the caller. With no character to hold them they are deleted,
    // and the recording still ends, so the next click acts at once. The second sequence may be
    // null, as it is for a dismount, which has no approach to follow.
    KRElementActorPCInterface* character = MouseCharacter(clicker);
    if (character == nullptr) {
        delete action;
        delete after;
        input.mubRecording = 0;
        return;
    }
    character->SetQuickActionSequence(action);
    character->SetPostQuickSeekSequence(after);
    // Without the titbits interface the quick action is kept all the same, only without a marker.
    if (KRTitbitsInterface* titbits = KRTitbitsInterface::mpTitbitsInterface)
        titbits->AddTitbit(QLGeoPoint3D(0.0f, 0.0f, 0.0f), 0, KRtitbitQuickAction, horse, icon,
                           KRElementActorPCOf(clicker), running, 0);
    input.mubRecording = 0;
}

}  // namespace

bool KRElementActorHorse::IsFocusable(const QLGeoPoint2D& point, KRElement* clicker, KRfocus focus) const {
    if (!mbInPlay || !mbUserInputPossible) return false;
    const KRElementActorHuman* human = KRElementActorHuman::AsHuman(clicker);
    bool focusable = false;
    switch (static_cast<uint32_t>(focus)) {
        case 1:
        case 2: {
            if (human == nullptr || !human->mbHorseUseEnabled) return false;
            const KRElementActorHorse* own = human->mpHorse;
            // The first match decides. A clicker whose own horse is another one can focus this
            // horse whatever it carries. Otherwise a horse with an attached object needs both
            // sides to agree: no rider and a clicker without a horse, or a rider and a clicker
            // whose horse is this one. A horse without an object is left to Brannock with his
            // knife.
            if (own != nullptr && own != this) {
                focusable = true;
            } else if (mpAttachedObject != nullptr &&
                       ((mpRider == nullptr && own == nullptr) || (mpRider != nullptr && own == this))) {
                focusable = true;
            } else {
                focusable = mpAttachedObject == nullptr && MouseBrannockWithKnife(clicker);
            }
            break;
        }
        // Here only Brannock counts, and only while the attached object is not knotted. A ridden
        // horse answers its own rider alone.
        case 5: {
            if (clicker == nullptr || clicker->mulType != kMouseBrannock || mpAttachedObject == nullptr) return false;
            const KRElementObjectInterface* object = KRElementObjectInterfaceOf(mpAttachedObject);
            focusable = object != nullptr && !object->IsKnotted() &&
                        (mpRider == nullptr || static_cast<const KRElement*>(mpRider) == clicker);
            break;
        }
        default: return false;
    }
    // The pixel test comes last, so it runs only for a horse that the rules above have already
    // accepted.
    return focusable && mpSprite->IsPixelOfSprite(point, mulDrawSurface);
}

const KRChange* KRElementActorHorse::MouseFocus(KRElement* clicker) {
    // One static object serves all horses: the returned pointer stays valid, but the next focus on
    // any horse may overwrite its content.
    static KRChange change;
    if (clicker == nullptr) return nullptr;
    const KRElementActorHuman* human = KRElementActorHuman::AsHuman(clicker);
    uint16_t cursor = kMouseCursorHorse;
    if (human != nullptr && human->mpHorse != nullptr && human->mpHorse != this)
        cursor = kMouseCursorOtherHorse;
    else if (mpAttachedObject == nullptr && MouseBrannockWithKnife(clicker))
        cursor = kMouseCursorKnife;
    change.SetAsMouseChange(cursor, 0, nullptr);
    return &change;
}

// Returns null on every path; what the click does shows only in the sequences, the recording and
// the horse's own fields.
const KRChange* KRElementActorHorse::MouseClicked(KRrawInput& input, const QLGeoPoint2D&, uint16_t flags,
                                                  KRElement* clicker) {
    KRElementActor* actor = clicker != nullptr ? clicker->AsActor() : nullptr;
    KRElementActorHuman* human = KRElementActorHuman::AsHuman(clicker);
    if (actor == nullptr || human == nullptr) return nullptr;
    const bool recording = input.mubRecording != 0;
    const bool twice = (flags & kMouseDoubleClick) != 0;
    const uint32_t animation = twice ? kMouseRun : kMouseWalk;
    // Outside a recording a double click starts nothing new and only makes the actor run. Below
    // this point the run animation therefore occurs only while recording; a live seek uses the
    // walk, 3.
    if (twice && !recording) {
        actor->MakeRunning();
        return nullptr;
    }
    const bool onOther = human->mpHorse != nullptr && human->mpHorse != this;
    // Following wins over the knife. If Brannock has another horse and clicks this one, it
    // follows; if this one has the ultimate will, the click falls through to the knife, then to
    // the jump, and otherwise does nothing.
    const bool follow = onOther && !mbUltimateWill;
    const bool knife = !follow && mpAttachedObject == nullptr && MouseBrannockWithKnife(clicker);
    if (follow || knife) {
        auto* seek = new KRSequenceElement;
        seek->AsSeekSequence(1, KRcommandSeek, clicker, this, animation, follow ? 30.0f : 5.0f);
        auto* interaction = new KRSequenceElement;
        interaction->AsInteraction(1, follow ? KRcommandHorseFollow : KRcommandHandOver, clicker, this, 0, 0,
                                   0);
        // Recording stores the approach and the interaction as a pair and leaves the horse's
        // fields alone; mbTiedUp and mpAwaitedRider change only on live clicks.
        if (recording) {
            MouseRecord(input, clicker, this, MouseOne(seek), MouseOne(interaction),
                        follow ? kMouseIconFollow : kMouseIconKnife, animation == kMouseRun);
            return nullptr;
        }
        mbTiedUp = 1;
        // The interaction is stored on the actor before the seek is launched, so it is already in
        // place whenever the seek ends.
        actor->SetPostSeekSequence(MouseOne(interaction));
        MouseLaunch(*this, MouseOne(seek));
        MouseSpeak(clicker, KRheroRemarkAcknowledged);
        return nullptr;
    }
    // The facing is read at the click, and the mount carries this value even if the horse turns
    // later.
    const uint16_t direction = mpSprite->muwDirection;
    if (recording) {
        // Nothing is stored here, and the recording stays on because MouseRecord is not reached.
        if (onOther) return nullptr;
        if (mpRider != nullptr) {
            auto* dismount = new KRSequenceElement;
            dismount->AsQuickSequence(1, KRcommandDismount, clicker, 0, false, KRSequenceElement::kNoAnimation,
                                      false);
            MouseRecord(input, clicker, this, MouseOne(dismount), nullptr, kMouseIconMount, false);
            return nullptr;
        }
        auto* seek = new KRSequenceElement;
        seek->AsSeekSequence(1, KRcommandSeek, clicker, this, animation, 5.0f);
        auto* mount = new KRSequenceElement;
        mount->AsInteraction(1, KRcommandMount, clicker, this, direction, 0, 0);
        MouseRecord(input, clicker, this, MouseOne(seek), MouseOne(mount), kMouseIconMount,
                    animation == kMouseRun);
        return nullptr;
    }
    // The jump from a balcony comes first.
    QLGeoPoint2D takeOff;
    QLGeoPoint3D landing;
    // Unequal sectors are checked first, which spares the search when both stand in the same one.
    // IsJumpable writes the two points only on success, so they are read only inside this branch.
    if (mpSprite->mpSector != clicker->mpSprite->mpSector && IsJumpable(human, takeOff, landing)) {
        mbTiedUp = 1;
        mpAwaitedRider = clicker;
        auto* sequence = new KRSequence;
        uint16_t step = 1;
        const KRSprite& body = *clicker->mpSprite;
        // With the character at (40, 50) and the take-off at (100, 50) the gap is 60, and the run
        // ends 3 units short, at (97, 50). From (98, 50) the gap is only 2, and the take-off point
        // itself is returned.
        const QLGeoPoint2D runTo = JumpRunEnd(body.mPositionMap, takeOff);
        // Start and goal share the character's sector and level, so the run stays on the balcony.
        // On failure the sequence has not been launched and is still owned here, hence the delete.
        if (!sequence->AppendMoveToSequence(step, actor, kMouseRun, body.mPositionMap, body.mpSector, body.muwLevel,
                                            runTo, body.mpSector, body.muwLevel, nullptr, 0.0f, false, false)) {
            MouseSpeak(clicker, KRheroRemarkNoWay);
            delete sequence;
            return nullptr;
        }
        auto* checkpoint = new KRSequenceElement;
        // The increment gives the checkpoint the current step and the jump the next, so the jump
        // comes after the checkpoint.
        checkpoint->AsPhysicsOperation(step++, KRcommandCheckpoint, clicker, GetMapPoint(), this,
                                       10, 0, 0, 0);
        checkpoint->AppendToSequence(sequence);
        auto* land = new KRSequenceElement;
        land->As3DInteraction(step, KRcommandJumpOnHorse, clicker, this,
                              QLGeoVector3D(landing.x, landing.y, landing.z));
        land->AppendToSequence(sequence);
        MouseLaunch(*this, sequence);
        MouseSpeak(clicker, KRheroRemarkAcknowledged);
        return nullptr;
    }
    // Past this line the character has no horse or has this one, so what remains is to dismount or
    // to mount.
    if (onOther) return nullptr;
    if (mpRider != nullptr) {
        mpAwaitedRider = clicker;
        auto* dismount = new KRSequenceElement;
        dismount->AsQuickSequence(1, KRcommandDismount, clicker, 0, false, KRSequenceElement::kNoAnimation, false);
        MouseLaunch(*this, MouseOne(dismount));
        MouseSpeak(clicker, KRheroRemarkAcknowledged);
        return nullptr;
    }
    mbTiedUp = 1;
    mpAwaitedRider = clicker;
    // The same pairing as for following: the mount waits on the actor while the seek brings the
    // character to the horse.
    auto* seek = new KRSequenceElement;
    seek->AsSeekSequence(1, KRcommandSeek, clicker, this, animation, 5.0f);
    auto* mount = new KRSequenceElement;
    mount->AsInteraction(1, KRcommandMount, clicker, this, direction, 0, 0);
    actor->SetPostSeekSequence(MouseOne(mount));
    MouseLaunch(*this, MouseOne(seek));
    MouseSpeak(clicker, KRheroRemarkAcknowledged);
    return nullptr;
}
