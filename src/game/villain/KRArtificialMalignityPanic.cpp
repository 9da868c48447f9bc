// The villain simulating, panicking and surrendering. Simulating keeps
// only the general reactions. In a panic he runs from the danger point, or
// with the courage for it picks a lit charge up and throws it back; he
// cowers, or flees in steps. Surrendering, he watches the squad with his
// hands up and weighs now and then whether to fight again. A panic whose
// charge is gone runs from the danger point.
#include <algorithm>
#include <cmath>

#include "game/actors/KRElementActor.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRpointTrajectory.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "platform/zarsdlfw.h"

namespace {
constexpr uint16_t kPanicRunFlags = 21;
// A charge with fewer ticks left is not worth picking up.
constexpr uint16_t kPanicLeastFuse = 16;

// Masking with 15 keeps the result in the sixteen direction sectors, so a value of 16 would wrap
// to 0.
uint16_t PanicDirection(const QLGeoVector2D& v) { return static_cast<uint16_t>(v.GetSector0to15(1.0f) & 15); }

// Where a charge is now: the next point of its flight while it flies, else its sprite.
QLGeoPoint2D PanicChargePoint(const KRElementProjectile& charge) {
    if (!charge.mlistTrajectory.IsEmpty() && charge.mlistTrajectory[0] != nullptr) {
        const QLGeoPoint3D& next = charge.mlistTrajectory[0]->mPoint;
        // Height is subtracted from y because the map is flat: a flight point at (100, 200, 30)
        // lies at (100, 170) on the map.
        return QLGeoPoint2D(next.x, next.y - next.z);
    }
    return charge.mpSprite->mPositionMap;
}

// The one-step quick command with the standing animation.
void PanicQuick(KRSequenceManager* own, KRcommand command, KRElementActorNPC& npc) {
    // The villain's own manager comes first, the global one second. With neither, the order is
    // dropped before an element is created, so nothing leaks.
    KRSequenceManager* manager = own != nullptr ? own : KRSequenceManager::mpInstance;
    if (manager == nullptr) return;
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(1, command, &npc, 0, false, KRSequenceElement::kNoAnimation, false);
    manager->LaunchSequenceElement(element);
}
}  // namespace

// --- simulating ---------------------------------------------------------------------------------

bool KRArtificialMalignity::ThinkSimulating(KRStimulus& stimulus) {
    // Stimuli outside this list, expired timers and ended moves among them, are swallowed: the
    // answer is true either way. Sightings go to the procedure that only records who is there, so
    // a simulating villain starts no fight on seeing someone.
    KRElement* element = stimulus.mpElement;
    switch (stimulus.mulKind) {
        case kSees: EventViewAnotherGuyStandardProcedure(element); break;
        case kSeesObject: EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(element)); break;
        case kSeesMonkey:
            if (mpTheMonkey != nullptr) mpOwner->GlanceAt(Position(mpTheMonkey, false), 20);
            break;
        case kComradeInTrouble:
            EventFriendInTroubleStandardProcedure(dynamic_cast<KRElementActorNPC*>(element), stimulus.mposition);
            break;
        case kDecoy: EventIdentifyScarecrowStandardProcedure(); break;
        case kGoesBerserk: GoBerserk(); break;
        case kMenaceOrder: CallMenaceStandardProcedure(dynamic_cast<KRElementActorPC*>(element)); break;
        case kAlertCall: CallAlertStandardProcedure(); break;
        case kHint: CallHintStandardProcedure(stimulus.mhint); break;
        default: break;
    }
    return true;
}

// --- panicking ----------------------------------------------------------------------------------

KRElementProjectile* KRArtificialMalignity::PanicCharge() const {
    // Looked up afresh at each use, because the charge may go off between two timers. The list
    // search compares addresses without reading through the pointer, and only after it may the
    // cast touch the object. Null also comes back when the source is something other than a
    // projectile, so callers treat null as "nothing to throw back".
    KRElement* source = mpStimulusSource;
    const KREngine* engine = KREngine::mpEngine;
    // An exploded charge leaves the engine's list; its pointer is not to be read.
    if (source == nullptr || (engine != nullptr && engine->marrayElements.Find(source) < 0)) return nullptr;
    return dynamic_cast<KRElementProjectile*>(source);
}

// Most stimuli are filtered by substate, so the same sighting can start a fight, a flight or
// nothing. PanicMoveEnded and PanicTimer carry the panic from one substate to the next.
bool KRArtificialMalignity::ThinkPanicking(KRStimulus& stimulus) {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* element = stimulus.mpElement;
    const KRsubstate s = mulSubstate;
    switch (stimulus.mulKind) {
        case kSees:
            // In 199 a sighting gets the full treatment; cowering in 206 he flees from whoever he
            // sees. In the other substates a sighting is dropped.
            if (s == 199) EventViewStandardProcedure(element);
            else if (s == 206 && element != nullptr) FleeStandardProcedure(Position(element, false));
            break;
        case kIdentifies:
            if (s == 199) EventIdentifyStandardProcedure(element);
            break;
        case kHears:
            // Only a noise of kind 4 heard while running in 200 breaks off the run; other noises
            // are ignored during the panic.
            if (s != 200 || stimulus.mnoise.mulType != 4) break;
            SetState(4, 80);
            Face(mposInterest, false);
            npc.SetViewTarget(mposInterest, true);
            npc.SetViewCone(8);
            mubLookAroundCounter = 0;
            LaunchTimer(30);
            break;
        case kMoveDone: case kMoveFailed: PanicMoveEnded(stimulus.mulKind); break;
        case kTimerExpired: PanicTimer(); break;
        case kSeesObject:
            // In 203 the charge has just been thrown and entered again for the NPCs, so object
            // sightings are held off until that substate's timer has judged the throw.
            if (s != 203) EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(element));
            break;
        case kComradeInTrouble:
            EventFriendInTroubleStandardProcedure(dynamic_cast<KRElementActorNPC*>(element), stimulus.mposition);
            break;
        case kDecoy: EventIdentifyScarecrowStandardProcedure(); break;
        case kGoesBerserk: GoBerserk(); break;
        default: break;
    }
    return true;
}

// Moves him along the line from the danger point through himself by the offset times factor /
// length. Length is the caller's measure of that offset, so the quotient turns the offset into a
// step of about the factor's size: length 40 and factor 120 give three times the offset. Substate
// 200 is set first, and PanicMoveEnded takes over when the move ends.
void KRArtificialMalignity::RunAwayWalk(int32_t length, float factor) {
    KRElementActorNPC& npc = *mpOwner;
    SetState(8, 200);
    npc.SetViewCone(2);
    QLGeoVector2D v = npc.mpSprite->mPositionMap - mDangerPoint;
    // Callers truncate the distance to an integer, so standing less than one unit from the danger
    // gives 0. Dividing by it would fail and the offset hardly has a direction, so he runs the way
    // he faces.
    if (length == 0) {
        v.SetSector0to15(static_cast<uint8_t>(npc.mpSprite->muwDirection & 15), 1.0f);
        v = QLGeoVector2D(v.x * factor, v.y * factor);
    } else {
        const float scale = factor / static_cast<float>(length);
        v = QLGeoVector2D(v.x * scale, v.y * scale);
    }
    KRposition goal = OwnPosition();
    goal.mfX += v.x;
    goal.mfY += v.y;
    GoTo(goal, kPanicRunFlags);
}

// Crouches facing the danger and waits 500 to 999 ticks. Substate 206 has no case of its own in
// PanicTimer, so the timer's end falls to its default and sends him back to duty.
void KRArtificialMalignity::Cower() {
    KRElementActorNPC& npc = *mpOwner;
    SetState(8, 206);
    SetAlertStatus(1, false);
    npc.mpSprite->muwDirection = PanicDirection(mDangerPoint - npc.mpSprite->mPositionMap);
    npc.SetViewCone(1);
    PanicQuick(mpSequenceManager, KRcommandTakeCover, npc);
    LaunchTimer(500 + static_cast<uint32_t>(vardrand()) % 500);
}

// Continues the panic after a move. The kind matters: in 200 and 207 a failed move looks for a
// seek point to flee to, while in 201 it gives up on the charge.
void KRArtificialMalignity::PanicMoveEnded(uint32_t kind) {
    KRElementActorNPC& npc = *mpOwner;
    auto toSeekPoint = [this] {
        if (KRSeekPoint* point = GetNearestSeekPointToFlee()) GoTo(point->mPosition, 1);
        else ThinkOn(kMoveDone);
    };
    switch (mulSubstate) {
        case 200:
            if (kind == kMoveFailed) {
                toSeekPoint();
                break;
            }
            SetState(4, 80);
            Face(mDangerPoint, false);
            npc.SetViewTarget(mDangerPoint, true);
            npc.SetViewCone(8);
            mubLookAroundCounter = 0;
            LaunchTimer(150);
            break;
        case 201: {
            KRElementProjectile* charge = PanicCharge();
            if (charge == nullptr) {
                RunAwayWalk(static_cast<int32_t>((npc.mpSprite->mPositionMap - mDangerPoint).MaxNorm()), 120.0f);
                break;
            }
            const float apart = (npc.mpSprite->mPositionMap - charge->mpSprite->mPositionMap).MaxNorm();
            // The walk aimed 10 units short of the charge, so 15 leaves 5 units of slack. A failed
            // move does not count even when he stands close enough. The timer of 10 gives the kick
            // time before PanicTimer launches the charge in 202.
            if (kind == kMoveDone && apart < 15.0f) {
                SetState(8, 202);
                Interact(KRcommandVillainKick, charge);
                LaunchTimer(10);
            } else {
                RunAwayWalk(static_cast<int32_t>((npc.mpSprite->mPositionMap - mDangerPoint).MaxNorm()), 120.0f);
            }
            break;
        }
        case 204: case 205: Cower(); break;
        case 207: FleeStepWalk(kind); break;
        default: break;
    }
}

// Takes one flee step per ended move until mubFleeStepsLeft is used up, then settles in 206 like
// Cower. Zero is tested before the decrement, so the counter cannot wrap below zero.
void KRArtificialMalignity::FleeStepWalk(uint32_t kind) {
    KRElementActorNPC& npc = *mpOwner;
    const QLGeoPoint2D here = npc.mpSprite->mPositionMap;
    if (mubFleeStepsLeft == 0) {
        SetState(8, 206);
        if (mbDangerPointKnown != 0) Face(mDangerPoint, false);
        else FaceTo(static_cast<uint16_t>(vardrand() % 16), false);
        npc.SetViewCone(1);
        SetAlertStatus(1, false);
        LaunchTimer(500 + static_cast<uint32_t>(vardrand()) % 500);
        return;
    }
    --mubFleeStepsLeft;
    // A failed move has used up a step too, which bounds the retries. Without a seek point the
    // made-up kMoveDone leads straight to another random step, or to 206 once none are left.
    if (kind == kMoveFailed) {
        mbLastFleeStepReached = 0;
        if (KRSeekPoint* point = GetNearestSeekPointToFlee()) GoTo(point->mPosition, 1);
        else ThinkOn(kMoveDone);
        return;
    }
    const int direction =
        mbDangerPointKnown != 0 ? PanicDirection(here - mDangerPoint) + vardrand() % 5 - 2 : vardrand() % 16;
    mbLastFleeStepReached = 1;
    QLGeoVector2D step;
    step.SetSector0to15(static_cast<uint8_t>(direction & 15), 1.0f);
    // Yields 30 to 129.
    const auto length = static_cast<float>(30 + vardrand() % 100);
    KRposition goal = OwnPosition();
    goal.mfX += step.x * length;
    goal.mfY += step.y * length;
    GoTo(goal, kPanicRunFlags);
}

// Runs the panic's timed steps: 199 decides whether to try for the charge, 201 waits for it to
// land and walks up, 202 throws it, 203 judges the result. Each of the last three runs from the
// danger point if the charge has gone meanwhile.
void KRArtificialMalignity::PanicTimer() {
    KRElementActorNPC& npc = *mpOwner;
    const QLGeoPoint2D here = npc.mpSprite->mPositionMap;
    const QLGeoVector2D fromDanger = here - mDangerPoint;
    auto runFromDanger = [&] { RunAwayWalk(static_cast<int32_t>(fromDanger.MaxNorm()), 120.0f); };
    KRElementProjectile* charge = PanicCharge();
    switch (mulSubstate) {
        case 199: {
            // The charge must lie within 50 units (2500 is 50 squared) of him, going by the danger
            // point, and have at least 16 ticks left. A man with a gatling does not try.
            const bool worth = !OwnsGattling() && fromDanger.SquareNorm() < 2500.0f && charge != nullptr &&
                               charge->muwFlightCounter >= kPanicLeastFuse;
            if (worth) {
                Consider(20, 1);
                if (RandomBool(0, 0, 20, 80, 100)) {
                    SetState(8, 201);
                    LaunchTimer(3);
                    break;
                }
            }
            Say(KRremarkInCover, 0);
            const auto length = static_cast<int32_t>(fromDanger.Norm());
            // The factor is what is missing to 120, so he ends about 120 units from the danger:
            // from 40 units away he runs 80 more.
            RunAwayWalk(length, static_cast<float>(120 - length));
            break;
        }
        case 201: {
            if (charge == nullptr || charge->muwFlightCounter == 0) {
                runFromDanger();
                break;
            }
            // While flight points remain the charge is still moving, so he checks again every 3
            // ticks. Its fuse is measured anew once it lies still, since the wait has cost ticks.
            if (!charge->mlistTrajectory.IsEmpty()) {
                LaunchTimer(3);
            } else if (charge->muwFlightCounter >= kPanicLeastFuse) {
                const QLGeoPoint2D at = charge->mpSprite->mPositionMap;
                QLGeoVector2D toVillain = here - at;
                const float distance = toVillain.Norm();
                toVillain.Normalize();
                // Starts from the charge's own position and replaces x and y with a point 10 units
                // from it on his side. With the charge at (100, 100) and him at (100, 140), the
                // goal is (100, 110).
                KRposition goal = Position(charge, false);
                goal.mfX = at.x + toVillain.x * 10.0f;
                goal.mfY = at.y + toVillain.y * 10.0f;
                // Closer than 11 units he practically stands on the goal already, so other move
                // flags are used than for a run.
                GoTo(goal, static_cast<int32_t>(distance) < 11 ? 22 : kPanicRunFlags);
            } else {
                runFromDanger();
            }
            break;
        }
        case 202: {
            if (charge == nullptr) {
                runFromDanger();
                break;
            }
            QLGeoVector2D along;
            along.SetSector0to15(static_cast<uint8_t>(npc.mpSprite->muwDirection & 15), 1.0f);
            const QLGeoVector3D& at = charge->mpSprite->mPosition3D;
            // The charge leaves in the direction he faces, 15 along the ground and 12 upward, so
            // PanicQuick or Interact must have left him turned the right way beforehand.
            const QLGeoVector3D velocity(along.x * 15.0f, along.y * 15.0f, 12.0f);
            charge->ComputeTrajectory(QLGeoPoint3D(at.x, at.y, at.z), velocity);
            // Removed first and entered again after, so that it counts as a new object for the
            // NPCs; the other order would undo the entry.
            KRElementActorNPC::DeleteObjectForAllNPC(charge);
            KRElementActorNPC::AddObjectForAllNPC(charge);
            charge->YouWillNotKillAnyAnimalsWillYou();
            SetState(8, 203);
            LaunchTimer(10);
            break;
        }
        case 203: {
            if (charge == nullptr) {
                runFromDanger();
                break;
            }
            // The danger now travels with the charge, so the runs that follow start from where it
            // is heading and not from where it first landed.
            mDangerPoint = PanicChargePoint(*charge);
            const auto distance = static_cast<int32_t>((here - mDangerPoint).Norm());
            // The less courage, the more distance he wants: courage 100 is content with 120 units,
            // 50 wants 220 and 0 wants 320. Nearer than that he runs on, otherwise he stays and
            // looks around.
            if ((100 - static_cast<int32_t>(mubCourage)) * 2 + 120 > distance) {
                RunAwayWalk(distance, 120.0f);
            } else {
                SetState(4, 80);
                mubLookAroundCounter = 0;
                LaunchTimer(150);
            }
            break;
        }
        case 207:
            // Leaves one step and pretends a move has ended: FleeStepWalk makes that last step,
            // and the next ended move finds 0 and settles down.
            mubFleeStepsLeft = 1;
            ThinkOn(kMoveDone);
            break;
        default: ReturnToDutyStandardProcedure(); break;
    }
}

// --- surrendering -------------------------------------------------------------------------------

bool KRArtificialMalignity::ThinkSurrendering(KRStimulus& stimulus) {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* element = stimulus.mpElement;
    // The one who holds him at gunpoint.
    KRElement* captor = npc.mpMenacer;
    switch (stimulus.mulKind) {
        case kSees:
            if (mulSubstate != 217) EventViewAnotherGuyStandardProcedure(element);
            else if (element != nullptr && mlistThem.Find(element) < 0) mlistThem.InsertLast(element);
            break;
        case kLosesSight:
            if (element != nullptr && element == mpCounterpart && mulSubstate != 217)
                GetBattleOverview(true);
            break;
        case kTimerExpired:
            if (mulSubstate == 217) BattleDecisions();
            else GetBattleOverview(true);
            break;
        case 19: {
            // Without a captor to run from he looks at the fight again.
            const bool escapes = mbEscape != 0 && captor != nullptr;
            mbEscape = 0;
            if (escapes) FleeStandardProcedure(Position(captor, false));
            else GetBattleOverview(true);
            break;
        }
        case kDecoy:
            // The decoy interests him only while a player character holds him.
            if (captor != nullptr && (captor->mulType & 0xF) == KRelementTypePC)
                EventIdentifyScarecrowStandardProcedure();
            break;
        case kGoesBerserk: GoBerserk(); break;
        case kAlertCall: CallAlertStandardProcedure(); break;
        case kHint: CallHintStandardProcedure(stimulus.mhint); break;
        default: break;
    }
    return true;
}
