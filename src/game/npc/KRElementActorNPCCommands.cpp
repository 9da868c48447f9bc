// What the NPC adds to the human's command handling: the priorities and
// transitions of its own commands, the immediate commands, the end notice
// of a sequence to its AI, hits, the knife, and dazzles.
#include "engine/QLError.h"
#include "game/IsOneOf.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRtransitionFlags.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementProjectile.h"
#include "game/scripting/KRScript.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"

namespace {
constexpr char kSource[] = "game/npc/KRElementActorNPCCommands";
}  // namespace

// A priority already set on the element wins. Next come the NPC's own commands, and what remains
// is left to the human's rules.
KRpriority KRElementActorNPC::DeterminePriority(KRSequenceElement* element) {
    if (element->mePriority != KRSequenceElement::kUndecided) return element->mePriority;
    const auto command = static_cast<uint32_t>(element->meCommand);
    if (command == KRcommandDazzled) return 7;
    if (command == KRcommandThrownOut) return 3;
    if (command == KRcommandThrowStone || IsBetween(command, KRcommandTakeCover, KRcommandActionDone)) return 8;
    return KRElementActorHuman::DeterminePriority(element);
}

// The NPC's own cases write action and posture and leave `final` alone. A thrown-out NPC returns
// with all three as the caller set them.
void KRElementActorNPC::GetTransitionFlags(KRSequenceElement* element, uint16_t& action, uint16_t& posture,
                                           uint16_t& final) {
    switch (static_cast<uint32_t>(element->meCommand)) {
        case KRcommandThrowStone: case KRcommandLookAround: case KRcommandStandGuard: case KRcommandPoint:
        case KRcommandDazzled: case KRcommandTableOnly158: case KRcommandTableOnly159: case KRcommandDraw:
            action = KRactionWord(KRtransitionHandsFree);
            posture = KRpostureWord(KRtransitionExaminePosture);
            return;
        case KRcommandMove: case KRcommandMovePathIn: case KRcommandMoveAwaitPath: case KRcommandMoveTo:
            action = KRactionWord(KRtransitionHandsFree);
            posture = KRpostureWord(KRtransitionExaminePosture | KRtransitionRiderMayStay | KRtransitionClimbMayStay);
            return;
        case KRcommandThrownOut: return;
        default: KRElementActorHuman::GetTransitionFlags(element, action, posture, final);
    }
}

// Runs commands that take no time and marks them done at the bottom. The default case returns
// before that, so the state of a command handed to the human is left to the human's method.
void KRElementActorNPC::ExecuteImmediately(KRSequenceElement* element) {
    switch (static_cast<uint32_t>(element->meCommand)) {
        case KRcommandLockAI: ScriptLockAI(false); break;
        case KRcommandUnlockAI: ScriptUnlockAI(); break;
        case KRcommandCustomEvent: {
            // The script's custom event and the animals' alerts name the NPC
            // as the element's subject and carry the event in its 32-bit
            // value; a target and the 16-bit parameter, when set, come first.
            KRElement* receiver = element->mpTarget != nullptr ? element->mpTarget : element->mpSubject;
            auto* target = dynamic_cast<KRElementActorNPC*>(receiver);
            const auto event = element->muwParameter1 != 0 ? static_cast<int32_t>(element->muwParameter1)
                                                           : static_cast<int32_t>(element->mulValue);
            // The scope object lives to the end of this branch and so covers the call to
            // FilterEvent. A receiver that is no NPC or runs no script gets an error message, and
            // the element still ends as done.
            if (target != nullptr && target->ScriptRuns()) {
                KRScript::ThisScope scope(target);
                target->FilterEvent(target, event);
            } else {
                QLError(false, kSource, __LINE__, "Sending an custom event to a non scripted NPC");
            }
            break;
        }
        case KRcommandSpeak: {
            // The cast keeps the low byte. A value above 255 also gets the bit of value 4 set
            // first: 0x0100 becomes 4 and 0x0203 becomes 7, while 3 stays 3.
            const uint16_t value = element->muwParameter1;
            SayRemark(static_cast<KRremark>(static_cast<uint16_t>(element->mulValue)),
                      static_cast<uint8_t>(value > 255 ? (value | 4) : value));
            break;
        }
        default: KRElementActorHuman::ExecuteImmediately(element); return;
    }
    element->SetState(KRsequenceStateDone, 1);
}

// Walks the chain from this element on. A postponed element anywhere in it, or a later command
// other than idle or checkpoint, means there is more to do. The element's own command isn't
// judged, and a null element answers true.
bool KRElementActorNPC::IsLastRealAction(KRSequenceElement* element) {
    for (const KRSequenceElement* at = element; at != nullptr; at = at->mpNext) {
        if (at->mpPostponed != nullptr) return false;
        if (at != element && at->meCommand != KRcommandIdle && at->meCommand != KRcommandCheckpoint) return false;
    }
    return true;
}

// The human's handling comes first. The AI hears of the end once nothing real follows, so a
// sequence of several steps gives it one notice and not one for each step.
void KRElementActorNPC::SendCondolationCard(KRSequenceElement* element) {
    KRElementActorHuman::SendCondolationCard(element);
    if (!IsLastRealAction(element)) return;
    const auto command = static_cast<uint32_t>(element->meCommand);
    // For movement and guard duty the outcome matters: done thinks 4, failed thinks 5, and other
    // states think nothing. The return keeps them out of the general notice below.
    if (IsBetween(command, KRcommandFirstMove, KRcommandMovePathIn) || command == KRcommandStandGuard) {
        if (element->meState == KRsequenceStateDone) ThinkOn(4);
        else if (element->meState == KRsequenceStateFailed) ThinkOn(5);
        return;
    }
    if (command == KRcommandDazzled) {
        EndDazzle2();
        return;
    }
    const bool acted = command == KRcommandPlace || IsBetween(command, KRcommandPunch, KRcommandBlowDown) ||
                       command == KRcommandStabbed || IsBetween(command, KRcommandFire, KRcommandDismount) ||
                       IsBetween(command, KRcommandFailedMount, KRcommandBlast) ||
                       IsBetween(command, KRcommandTakeCover, KRcommandVillainKick) || command == KRcommandShout ||
                       command == KRcommandPoint || IsBetween(command, KRcommandUseGatling, KRcommandWakeComrade);
    // These commands think 6 whatever state they ended in.
    if (acted) ThinkOn(6);
}

void KRElementActorNPC::GotHit(uint16_t damage, KRElementActor* attacker, bool flag) {
    if (flag && mulSubstate == 144) return;
    // Taken before the concussion is added, so that a knockout by this very hit can be told from a
    // hit on an NPC already unconscious.
    const bool wasConscious = mbUnconscious == 0;
    // A sum of 0 or less (no damage on no life left, or a negative health)
    // would divide by zero or flip the sign: the concussion stays.
    const int32_t sum = static_cast<int32_t>(mswLifePoints) + damage;
    // The concussion grows by the damage's share of life points and damage together, in
    // thousandths: 20 damage with 80 life points adds 20 * 1000 / 100 = 200.
    if (sum > 0)
        SetConcussionOfTheBrain(static_cast<uint16_t>(damage * 1000 / sum + muwConcussion), false);
    // A knockout thinks 17 in place of 16 and leaves mpAttacker untouched. View status 0 makes the
    // sight tests refuse, so the NPC sees nothing while it lies there.
    if (wasConscious && mbUnconscious != 0) {
        ThinkOn(17);
        mbPleaseDetectMe = 1;
        mView.mubViewStatus = 0;
        mView.mbStatusChanged = 0;
        return;
    }
    if (attacker != nullptr && (attacker->mulType & 0xF) == KRelementTypePC) {
        mpAttacker = attacker;
    } else if (attacker != nullptr && (attacker->mulType & 3) != 1 && (attacker->mulType & 7) == KRelementTypeNPC) {
        // An NPC that is playing an animation once doesn't replace the attacker remembered before.
        // A missing attacker, or one of another type, clears it below.
        if (attacker->GetCommand() != KRcommandPlayOnce) mpAttacker = attacker;
    } else {
        mpAttacker = nullptr;
    }
    ThinkOn(16);
}

void KRElementActorNPC::ThinkOverShot(KRElement* shooter, const QLGeoPoint2D& at, bool dart) {
    if (shooter != nullptr) ThinkOnElement(32, shooter);
    if (dart) ApplyLiraetoxine(at);
}

// Taking a knife hides it. Passing null merely forgets the knife and doesn't show the former one
// again.
void KRElementActorNPC::SetKnife(KRElementProjectile* knife) {
    mpKnife = knife;
    if (knife != nullptr) knife->mbShown = 0;
}

// Standing in a door counts as inside, even when the sector is no building. The NPC must have a
// sprite.
bool KRElementActorNPC::IsInsideBuilding() const {
    const KRSprite& sprite = *mpSprite;
    return sprite.mpDoor != nullptr ||
           (sprite.mpSector != nullptr && (sprite.mpSector->mulType & KRsectorTypeBuilding) != 0);
}

// --- dazzles -------------------------------------------------------------------------------

void KRElementActorNPC::Dazzle(bool mirror) {
    const uint32_t command = CurrentCommand();
    // An NPC already turning away or recovering ignores a new dazzle. Otherwise the direction
    // saved below would be overwritten by the turned one, and MakeDazzledEnd would restore the
    // wrong facing.
    if (command == KRcommandDazzledTurn || command == KRcommandDazzledEnd) return;
    muwDazzleDirection = mpSprite->muwDesiredDirection;
    if (!mirror) {
        mubMirrorDazzleRequest = 0;
        // Any other light than a mirror clears the mirror's request, passes 100 to the AI and sets
        // the dazzled lock.
        mubDazzleRequest = 1;
        KRArtificialIntelligence::Dazzle(100, true);
        mubLockFlags |= kLockDazzled;
        return;
    }
    mubMirrorDazzleRequest = mubDazzleRequest = 1;
    // The mirror's own effect on the view opening needs an immunity of 0. With immunity left, the
    // AI gets a weaker dazzle of 20, and no lock flag is set here.
    if (mbDazzleImmunity == 0) mView.muwOpening = 500;
    else KRArtificialIntelligence::Dazzle(20, true);
}

void KRElementActorNPC::MakeDazzledTurn() {
    if (mpRunningElement == nullptr || mpRunningElement->meCommand != KRcommandLightTrail) return;
    // Half a turn in sixteenths: direction 12 becomes 20 & 15 = 4. The running element is changed
    // in place, so its sequence goes on with the new command.
    mpSprite->muwDesiredDirection = static_cast<uint16_t>((muwDazzleDirection + 8) & 15);
    mpRunningElement->meCommand = KRcommandDazzledTurn;
}

void KRElementActorNPC::MakeDazzledEnd() {
    // The view status comes back first, so that the NPC regains its sight even when no element is
    // running. A light trail is accepted below as well as a turn, for a dazzle that ends before
    // the turn began.
    SetViewStatus(mubSavedViewStatus, false);
    if (mpRunningElement == nullptr) return;
    const auto command = static_cast<uint32_t>(mpRunningElement->meCommand);
    if (command != KRcommandDazzledTurn && command != KRcommandLightTrail) return;
    mpSprite->muwDesiredDirection = muwDazzleDirection;
    mpRunningElement->meCommand = KRcommandDazzledEnd;
}

uint8_t KRElementActorNPC::GetMaximalDazzlingImmunity() {
    const uint8_t iq = GetIQ();
    // Ten points of IQ cost one step of immunity: IQ 45 gives 5, IQ 0 gives 10, and from 91 on it
    // is 0. The test for 100 keeps the subtraction from going negative.
    return iq >= 100 ? 0 : static_cast<uint8_t>((100 - iq) / 10);
}

void KRElementActorNPC::ResetDazzlingImmunity() { mbDazzleImmunity = GetMaximalDazzlingImmunity(); }

void KRElementActorNPC::IncreaseDazzlingImmunity() {
    if (mbDazzleImmunity < GetMaximalDazzlingImmunity()) ++mbDazzleImmunity;
}
