// Villains acting as a group: the call to the comrades, the squad formed
// under the cleverest of those who came, holding an enemy at gunpoint, and
// the looking-for-help state that runs to a rally point and calls there.
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRCharacterProfile.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"

namespace {
// Tells whether a villain is still part of a gathering. DeleteFromAlertedUsList ignores reports
// while its own villain is outside these substates, and drops comrades who have left them before a
// squad is formed. Here 215 is entered for the shout at the rally point, 37 once somebody has
// taken up the call and 38 when the first comrade arrives.
bool WaitsForSquad(KRsubstate s) { return s == 37 || s == 38 || s == 39 || s == 215; }

// Keeps the list free of duplicates and appends at the end, so its order is the order in which the
// values first came in.
template <typename T>
void AlarmInsertOnce(QLList<T>& list, const T& value) {
    if (list.Find(value) < 0) list.InsertLast(value);
}

void AlarmRemove(QLList<KRElementActorNPC*>& list, KRElementActorNPC* npc) {
    const int index = list.Find(npc);
    if (index >= 0) list.Delete(index);
}
}  // namespace

// The rally call's radius.
void KRArtificialMalignity::AlertFriends() { AlertFriends(550); }

// Starts a gathering afresh. The lists of the last one are emptied even if there is no engine to
// search for comrades. Each comrade called thinks at once, inside this call, so his answer can be
// read from his substate right after.
void KRArtificialMalignity::AlertFriends(uint16_t radius) {
    KRElementActorNPC& npc = *mpOwner;
    const KRposition here = Position(&npc, false);
    muwTaskPriority = 9;
    mlistAlerted.Destroy();
    mlistKeptApart.Destroy();
    mlistUs.Destroy();
    Say(KRremarkBattlePositions, 0);
    if (KREngine::mpEngine == nullptr) return;
    const float r = static_cast<float>(radius);
    // A copy: the comrades' thinks may change the engine's list.
    const QLList<KRElementActorNPC*> npcs = KREngine::mpEngine->mlistNPC;
    for (KRElementActorNPC* other : npcs) {
        if (other == nullptr || other == &npc || !other->IsVillain() || other->mpSprite == nullptr) continue;
        auto* brain = dynamic_cast<KRArtificialMalignity*>(other);
        if (brain == nullptr || !other->IsAbleToHelp()) continue;
        // One available inside a building is called without having to notice the caller; anybody
        // else must detect him.
        if (!brain->IsInBuildingAndAvailable() && !other->IsDetecting360Degrees(&npc)) continue;
        const QLGeoVector2D d = Position(other, false) - here;
        // The larger coordinate is a quick first test, the square the exact one, and a comrade
        // right on the radius is out. With 550, an offset of (400, 400) passes the first but fails
        // the second, 320000 against 302500, while (300, 400) gives 250000 and is called.
        if (d.MaxNorm() >= r || d.SquareNorm() >= r * r) continue;
        // These fields have to be set before the think below: CallAlertStandardProcedure reads
        // mpAlertedBy to turn to the caller.
        other->mpMenacerLeader = &npc;
        other->mbMenacerLeader = 0;
        other->mpAlertedBy = &npc;
        other->mbBattleAlarm = mbBattleAlarm;
        KRStimulus call(kAlertCall);
        other->Think(call);
        if (mpComradeOfInterest != nullptr) other->InformOnResurrection(mpComradeOfInterest);
        // CallAlertStandardProcedure puts its villain into 35, so only a comrade who took the call
        // is waited for. One whose think left him in another substate would otherwise hold up the
        // squad.
        if (other->mulSubstate == 35) AlarmInsertOnce(mlistAlerted, other);
    }
}

// Takes one comrade off the waiting list, as arrived or as lost, and forms the squad when that
// list runs empty. True means that others are still expected or that the squad stands; false means
// that the report did not count or that he went back to duty.
bool KRArtificialMalignity::DeleteFromAlertedUsList(KRElementActorNPC* comrade, bool arrived) {
    if (!WaitsForSquad(mulSubstate) || comrade == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    muwTaskPriority = 9;
    AlarmRemove(mlistAlerted, comrade);

    if (arrived) {
        const auto* brain = dynamic_cast<const KRArtificialMalignity*>(comrade);
        const KRSector* sector = comrade->mpSprite != nullptr ? comrade->mpSprite->mpSector : nullptr;
        const bool inBuilding = sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0;
        const uint8_t hobby = brain != nullptr && brain->mpProfile != nullptr ? (*brain->mpProfile)[KRcharacterHobby7] : 0;
        // Whoever does not join is kept apart but still counts as arrived. With a hobby of 60, a
        // comrade who is shown, stands outside a building and has no post in one is kept apart; at
        // 50 he joins. A missing profile reads as 0, and alcohol above 50 keeps him out in any
        // case.
        const bool joins = comrade->mubBloodAlcohol < 51 &&
                           (comrade->mbShown == 0 || inBuilding || hobby <= 50 || comrade->mbPostInBuilding != 0);
        AlarmInsertOnce(joins ? mlistUs : mlistKeptApart, comrade);
        // Only the first arrival is greeted, even if he is one of those kept apart. The timer is
        // launched after the change to 38.
        if (mlistUs.Count() + mlistKeptApart.Count() == 1) {
            npc.SetViewTarget(comrade, true);
            npc.SetViewCone(7);
            mpComradeOfInterest = comrade;
            comrade->Say(KRremarkWhatsUp, 0);
            SetState(3, 38);
            LaunchTimer(30);
        }
    }
    if (!mlistAlerted.IsEmpty()) return true;

    // Comrades may have been drawn away since they arrived. The index stays put after a deletion
    // because the next comrade has moved into that place.
    for (int i = 0; i < mlistUs.Count();) {
        if (WaitsForSquad(mlistUs[i]->mulSubstate)) ++i;
        else mlistUs.Delete(i);
    }
    // Tested before the caller adds himself; afterwards the list could not be empty. Comrades kept
    // apart do not make a squad by themselves.
    if (mlistUs.IsEmpty()) {
        ReturnToDutyStandardProcedure();
        return false;
    }
    AlarmInsertOnce(mlistUs, &npc);
    // On equal IQ the earlier one leads, so the caller, added last, must be strictly cleverer.
    // With 40, 70 and 70 the index ends at 1, and that member is swapped to the front.
    int leaderIndex = 0;
    for (int i = 1; i < mlistUs.Count(); ++i)
        if (mlistUs[i]->GetIQ() > mlistUs[leaderIndex]->GetIQ()) leaderIndex = i;
    mlistUs.Swap(0, leaderIndex);
    KRElementActorNPC* leader = mlistUs[0];

    // The copy keeps the loop steady should a member's reaction touch mlistUs, and gives each
    // member the same order with the leader first.
    const QLList<KRElementActorNPC*> squad = mlistUs;
    bool first = true;
    for (KRElementActorNPC* member : squad) {
        member->SetViewStatus(1, false);
        member->mpMenacerLeader = leader;
        member->mbMenacerLeader = member == leader ? 1 : 0;
        member->mposInterest = mposInterest;
        if (member != &npc) {
            member->mlistUs = squad;
            member->mlistKeptApart = mlistKeptApart;
        }
        // The leader stands first in the list, so he is the one not sent to surround himself.
        if (!first) member->Surround(Position(leader, false), 35, 50);
        first = false;
    }
    // Sent only after the loop, when the members already have their leader, lists and point of
    // interest.
    KRStimulus formed(kSquadFormed);
    leader->Think(formed);
    return true;
}

// Draws the gun and makes the enemy raise his hands within one sequence, both at step 1. For an
// enemy who is already a prisoner only the gun is drawn, and his menace fields stay as they are.
// False is returned only without an enemy.
bool KRArtificialMalignity::Menace(KRElementActorPC* enemy) {
    if (enemy == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    auto* sequence = new KRSequence;
    auto* aim = new KRSequenceElement;
    aim->AsPhysicsOperation(1, KRcommandDraw, &npc, enemy->GetMapPoint(), &npc, 0, 0, 0, 0);
    aim->AppendToSequence(sequence);
    if (!IsPrisoner(enemy)) {
        Say(KRremarkDontMove, 0);
        const uint32_t animation = enemy->GetAnimation();
        // In these four animations he gets no hands-up element but is still marked as menaced
        // below.
        if (animation != 30 && animation != 32 && animation != 211 && animation != 271) {
            auto* handsUp = new KRSequenceElement;
            handsUp->AsQuickSequence(1, KRcommandHandsUp, enemy, 0, false, KRSequenceElement::kNoAnimation,
                                     false);
            handsUp->AppendToSequence(sequence);
        }
        enemy->mbMenaced = 1;
        enemy->mbMenaceObeyed = 0;
        enemy->mpMenacer = &npc;
    }
    // Without a manager nobody takes the sequence over, so it has to be deleted here.
    KRSequenceManager* manager = mpSequenceManager != nullptr ? mpSequenceManager : KRSequenceManager::mpInstance;
    if (manager != nullptr) manager->LaunchSequence(sequence);
    else delete sequence;
    npc.SetViewTarget(enemy, true);
    npc.SetViewCone(11);
    mpCounterpart = enemy;
    IAmInTrouble(enemy);
    return true;
}

// Runs from 208, the way to the rally point, through 215, the shout, to the call for comrades. The
// substate tests drop a late move or action event that belongs to something else. Events that are
// not handled change nothing, and the answer is true regardless.
bool KRArtificialMalignity::ThinkLookingForHelp(KRStimulus& stimulus) {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* element = stimulus.mpElement;
    switch (stimulus.mulKind) {
        case kSees: EventViewAnotherGuyStandardProcedure(element); break;
        case kMoveDone:
            if (mulSubstate != 208) break;
            SetAlertStatus(1, false);
            mubLookAroundCounter = 3;
            npc.SetViewCone(0);
            SetState(6, 215);
            QuickAction(KRcommandShout);
            mbRallyReached = 1;
            break;
        case kMoveFailed:
            if (mulSubstate != 208) break;
            if (mbFleeAfterHelp != 0) FleeStandardProcedure(mposInterest);
            else ReturnToDutyStandardProcedure();
            break;
        case kActionDone:
            if (mulSubstate != 215) break;
            // Called while the substate is still 215, which WaitsForSquad accepts, so a comrade
            // who reports during his nested think is taken in. That is why mlistUs is counted as
            // well as mlistAlerted.
            AlertFriends(550);
            // The caller counts himself: alone he goes back, with one comrade coming he waits.
            if (mlistAlerted.Count() + mlistUs.Count() + 1 < 2) {
                ReturnToDutyStandardProcedure();
            } else {
                SetState(3, 37);
                SetAlertStatus(1, false);
            }
            break;
        case kSeesObject: EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(element)); break;
        case kSeesMonkey:
            if (mpTheMonkey != nullptr) npc.GlanceAt(Position(mpTheMonkey, false), 20);
            break;
        case kComradeInTrouble:
            EventFriendInTroubleStandardProcedure(dynamic_cast<KRElementActorNPC*>(element), stimulus.mposition);
            break;
        case kGoesBerserk: GoBerserk(); break;
        case kAlertCall: CallAlertStandardProcedure(); break;
        default: break;
    }
    return true;
}
