// The seeking villain: on his way to find something out (the place where
// a suspect was lost, a missed comrade, a find, a distraction, a search
// route). His perceptions and calls, a failed move and a finished action;
// arrivals and timer steps have their own sources. Also the small tools the
// seeking and the suspicious state share.
#include <algorithm>

#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRPowderMark.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "platform/zarsdlfw.h"

namespace seeking_reactions {
// Reacts to what a villain perceives or is told while seeking. ThinkSeeking sorts each stimulus by
// kind and hands it to a reaction here, to a standard procedure, or to the set shared with the
// suspicious state. A typical reaction sets the state and the view, then starts a move or a timer,
// whose end comes back as a further stimulus, so mulSubstate is what links one step to the next.
// The trail tools at the end use up mlistTrail from the front and free its positions as they go.
KRSequenceManager* ManagerOf(KRSequenceManager* own) { return own != nullptr ? own : KRSequenceManager::mpInstance; }
}  // namespace seeking_reactions

// Answers true for every stimulus, including kinds that the shared reaction at the end leaves
// alone; its own result is not passed on.
bool KRArtificialMalignity::ThinkSeeking(KRStimulus& stimulus) {
    KRElement* element = stimulus.mpElement;
    // On his way to a Gatling gun most perceptions wait.
    const bool toGun = mulSubstate == 55;
    switch (stimulus.mulKind) {
        case kSees:
            if (!toGun) EventViewStandardProcedure(element);
            break;
        case kIdentifies: EventIdentifyStandardProcedure(element); break;
        case kLosesSight: SeekingLosesSight(element); break;
        case kHears: EventHearStandardProcedure(stimulus.mnoise); break;
        case kMoveDone: SeekingArrival(); break;
        case kMoveFailed: SeekingMoveFailed(); break;
        case kActionDone: SeekingActionDone(); break;
        case kTimerExpired: SeekingTimer(); break;
        case kSeesObject:
            if (!toGun) EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(element));
            break;
        case kSeesMonkey: SeekingSeesMonkey(element); break;
        case kComradeInTrouble: SeekingComradeInTrouble(stimulus); break;
        case kDecoy: SeekingScarecrowIsDecoy(); break;
        case kSeesSnake:
            if (!toGun) IdentifySnakeStandardProcedure();
            break;
        case kFallsInLove: SeekingFallsInLove(element); break;
        case kInsulted:
            if (!toGun) WhatABitchStandardProcedure();
            break;
        case kAlertCall:
            if (!toGun) CallAlertStandardProcedure();
            break;
        case kSquadFormed: SeekingSquadFormed(); break;
        case kFollowTrail:
            if (toGun) break;
            // The priority waiting in muwNewTaskPriority takes effect only if the order is obeyed;
            // on the way to the gun both it and the state are left as they were.
            muwTaskPriority = muwNewTaskPriority;
            SetState(3, 48);
            LaunchTimer(30);
            break;
        case kBackToDutyOrder:
            if (!toGun) ReturnToDutyStandardProcedure();
            break;
        case kHint:
            if (!toGun) SeekingHint(stimulus.mhint);
            break;
        case kHorseAssigned: SeekingHorseAssigned(element); break;
        default: SeekingOrSuspiciousReaction(stimulus); break;
    }
    return true;
}

void KRArtificialMalignity::SeekingSeesMonkey(KRElement* element) {
    // The known monkey goes before the one reported, so the stimulus's element matters only while
    // none is known.
    KRElement* monkey = mpTheMonkey != nullptr ? mpTheMonkey : element;
    if (monkey == nullptr) return;
    // In these two substates his view follows the monkey; in others he merely glances at where it
    // is now, and his move goes on.
    if (mulSubstate == 71 || mulSubstate == 72) mpOwner->SetViewTarget(monkey, true);
    else mpOwner->GlanceAt(Position(monkey, false), 20);
}

void KRArtificialMalignity::SeekingComradeInTrouble(const KRStimulus& stimulus) {
    // Substates 12 and 13 are already concerned with such a call, so only the place is renewed. In
    // 12 he also turns to it; in 13 the view is left alone.
    if (mulSubstate == 12) {
        mposInterest = stimulus.mposition;
        mpOwner->SetViewTarget(mposInterest, false);
        mpOwner->SetViewCone(9);
    } else if (mulSubstate == 13) {
        mposInterest = stimulus.mposition;
    } else {
        EventFriendInTroubleStandardProcedure(dynamic_cast<KRElementActorNPC*>(stimulus.mpElement), stimulus.mposition);
    }
}

void KRArtificialMalignity::SeekingScarecrowIsDecoy() {
    KRElement* scarecrow = mpTheScareCrow;
    // The trick is noticed only in substate 15 and only while the scarecrow is his counterpart;
    // otherwise the stimulus has no effect.
    if (mulSubstate != 15 || scarecrow == nullptr || mpCounterpart != scarecrow) return;
    DeleteFromThemList(scarecrow);
    if (mlistThem.IsEmpty()) Say(KRremarkItsATrick, 0);
    // The counterpart was the scarecrow a few lines up, so null here means that the calls in
    // between cleared it. It is set again before the overview is taken.
    if (mpCounterpart == nullptr) Target(scarecrow);
    GetBattleOverview(true);
}

void KRArtificialMalignity::SeekingFallsInLove(KRElement* element) {
    if (mulSubstate != 26 && mulSubstate != 27) {
        FallInLoveStandardProcedure(element);
    } else if (mpCounterpart == nullptr) {
        ReturnToDutyStandardProcedure();
    } else {
        SetState(3, 26);
        mpOwner->SetViewTarget(mpCounterpart, false);
        // The walk and the timer run side by side, so the timer's step can come before he arrives.
        GoNear(Position(mpCounterpart, false), 15, 0);
        LaunchTimer(20);
    }
}

void KRArtificialMalignity::SeekingHint(const KRhint& hint) {
    // These three substates take the hint up directly, with a question to the informant; in all
    // others the standard procedure decides.
    if (mulSubstate != 57 && mulSubstate != 58 && mulSubstate != 64) {
        CallHintStandardProcedure(hint);
        return;
    }
    KRElementActorNPC& npc = *mpOwner;
    if (hint.mpInformant != nullptr) npc.SetViewTarget(hint.mpInformant, true);
    npc.SetViewCone(7);
    Say(KRremarkWhere, 0);
    mposInterest = hint.mposition;
    mulHintFrame = hint.mulFrame;
    mulHintQuestion = hint.mulQuestion;
    mpComradeOfInterest = hint.mpInformant;
    // The hint's flag picks the substate, and with it the step that follows when the 30 run out.
    SetState(3, hint.mbFlag != 0 ? 60 : 59);
    LaunchTimer(30);
}

void KRArtificialMalignity::SeekingLosesSight(KRElement* lost) {
    KRElementActorNPC& npc = *mpOwner;
    // Another character still in sight draws him first.
    for (KRdetection level : {1u, 2u}) {
        if (GetNumberOfPCWithThisDetection(level, false) == 0) continue;
        // The count can be above zero while this still gives null; the loop then goes on to the
        // next level.
        if (KRElement* other = GetPCWithThisDetection(level, 0)) {
            GoTo(Position(other, false), 0);
            return;
        }
    }
    mposInterest = LastKnownPosition(lost);
    // With no element known the direction is zero, so later code has a defined value rather than
    // that of an earlier target.
    mvLostTargetDirection = lost != nullptr ? lost->GetMotionDirection() : QLGeoVector2D(0.0f, 0.0f);
    mpLostTarget = lost;
    npc.SetViewTarget(mposInterest, true);
    // Substate 26 has its own follow-up, 27, which SeekingMoveFailed treats differently as well;
    // every other substate continues in 14.
    SetState(3, mulSubstate == 26 ? 27 : 14);
    GoTo(mposInterest, AnswerQuestion(15, false) ? kGoRun : 0);
    mbSeekingLostTarget = 1;
}

void KRArtificialMalignity::SeekingMoveFailed() {
    KRElementActorNPC& npc = *mpOwner;
    const KRsubstate s = mulSubstate;
    if (s >= 36 && s <= 43) {
        // In substates 36 to 43 a failed move counts as an arrival, so the sequence goes on from
        // where he stands instead of being dropped.
        ThinkOn(kMoveDone);
        return;
    }
    switch (s) {
        case 15:
            // With the counterpart still known he tries again, content to stop 1000 away; without
            // one there is nothing to approach.
            if (mpCounterpart == nullptr) ReturnToDutyStandardProcedure();
            else GoNear(Position(mpCounterpart, false), 1000, 0);
            break;
        // An unreachable place does not end the search: the next point of the route is tried, and
        // SeekNextPoint releases the one he held.
        case 16: case 18: case 70: SeekNextPoint(); break;
        case 26: case 27:
            npc.Halt();
            npc.SetViewTarget(LastKnownPosition(mpCounterpart), true);
            // Both look to where the counterpart was last known, but 26 waits only 10 and 27 waits
            // 100 with another view cone.
            if (s == 26) {
                SetState(4, 97);
                LaunchTimer(10);
            } else {
                npc.SetViewCone(8);
                SetState(4, 102);
                LaunchTimer(100);
            }
            break;
        default: ReturnToDutyStandardProcedure(); break;
    }
}

void KRArtificialMalignity::SeekingActionDone() {
    KRElementActorNPC& npc = *mpOwner;
    if (mulSubstate == 74) {
        // The trail is cut where he stands on it: at his mark and the two before it.
        KRPowderMark* trail = KRPowderMark::mpPowderMark;
        const int at = trail != nullptr && mpPowderInfo != nullptr ? trail->mlistMarks.Find(mpPowderInfo) : -1;
        // Find gives -1 when the mark is gone, and the trail is then left whole. The search that
        // follows starts either way.
        if (at >= 0) trail->Interrupt(static_cast<uint16_t>(at));
        // Flags 0 mean no alarm afterwards and no own seek points, and they also clear
        // mpComradeOfInterest; 666 means no direction is preferred.
        SeekArea(OwnPosition(), 400, 0, 666);
        return;
    }
    if (mulSubstate != 68) return;
    KRElementActor* kept = mpKeptActor;
    if (kept == nullptr) {
        ReturnToDutyStandardProcedure();
        return;
    }
    // The horse's load cut loose throws him: he leaves the horse. Up in the
    // saddle otherwise, he rides on to where he was going.
    const KRElementActorHorse* horse = KRElementActorHorseOf(kept);
    const KRElementObjectInterface* load =
        horse != nullptr ? KRElementObjectInterfaceOf(horse->mpAttachedObject) : nullptr;
    // Each step towards the load can be null: a kept actor that is not a horse, or a horse with
    // nothing attached, goes on to the riding branch.
    if (load != nullptr && load->IsKnotted()) {
        npc.CloseEyes();
        SetState(2, 144);
        return;
    }
    mbRidesToPost = 1;
    // The horse's place and direction become his post, taken now while he is at the horse, before
    // the interrupted move is resumed.
    mposPost = Position(kept, false);
    muwPostDirection = kept->mpSprite->muwDirection;
    RelaunchGotoCommand(64);
}

void KRArtificialMalignity::SeekingSquadFormed() {
    KRElementActorNPC& npc = *mpOwner;
    SetState(3, 40);
    muwTaskPriority = 9;
    for (KRElementActorNPC* comrade : mlistUs) {
        // He is in the list himself and is left out, as he would otherwise be told to look at
        // himself.
        if (comrade == nullptr || comrade == &npc) continue;
        comrade->SetViewCone(7);
        comrade->SetViewTarget(&npc, true);
    }
    // He turns to the one after him in the list, the first when he is last.
    if (!mlistUs.IsEmpty()) {
        // The remainder wraps the list: as last of three, (2 + 1) % 3 = 0. If he is not in it,
        // Find's -1 also gives 0, the first.
        const int at = mlistUs.Find(&npc);
        KRElementActorNPC* next = mlistUs[(at + 1) % mlistUs.Count()];
        mpComradeOfInterest = next;
        // Alone in the list, he comes out as his own successor; his view is then left as it was.
        if (next != nullptr && next != &npc) npc.SetViewTarget(next, true);
    }
    LaunchTimer(45);
}

void KRArtificialMalignity::SeekingHorseAssigned(KRElement* horse) {
    ClaimKeptActor(dynamic_cast<KRElementActor*>(horse));
    // The claim is judged by the member it leaves behind: null covers both an element that is no
    // actor and a claim that did not succeed. He then resumes his earlier move.
    if (mpKeptActor == nullptr) {
        RelaunchGotoCommand(0);
        return;
    }
    mpKeptActor->Stop(8, false);
    // Substate 68 is the one SeekingActionDone looks for when he has finished with the horse, so
    // the two must stay in step.
    SetState(3, 68);
    KRposition at = Position(mpKeptActor, false);
    at.muwLevel = mpKeptActor->mpSprite->muwLevel;
    GoTo(at, kGoRun);
}

// The tools the seeking and suspicious reactions share.

void KRArtificialMalignity::LaunchLookAround(uint32_t time) {
    KRSequenceManager* manager = seeking_reactions::ManagerOf(mpSequenceManager);
    if (manager == nullptr) return;
    // Created only once a manager is known, since without one there would be nobody to take the
    // element.
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(1, KRcommandLookAround, mpOwner, time, false, KRSequenceElement::kNoAnimation,
                             false);
    manager->LaunchSequenceElement(element);
}

void KRArtificialMalignity::LaunchInteraction(KRcommand command, KRElement* partner, uint16_t value) {
    // The villain's own manager comes first, then the shared instance. With neither, the
    // interaction silently does not take place.
    KRSequenceManager* manager = seeking_reactions::ManagerOf(mpSequenceManager);
    if (manager == nullptr) return;
    auto* element = new KRSequenceElement;
    element->AsInteraction(1, command, mpOwner, partner, value, 0, 0);
    manager->LaunchSequenceElement(element);
}

KRposition KRArtificialMalignity::OwnPosition() const { return Position(mpOwner, false); }

// Both must hold: a blood alcohol of at most 50 and being outdoors. At 51 he is no longer
// distracted.
bool KRArtificialMalignity::MayBeDistracted() const { return mubBloodAlcohol <= 50 && IsOutdoors(); }

uint16_t KRArtificialMalignity::FlatSector(const QLGeoVector2D& vector) {
    return static_cast<uint16_t>(vector.GetSector0to15(KRElementActorNPC::kFlatY) & 15);
}

// Gives 10 to 19. The cast comes before the remainder, so a negative random number could not pull
// the wait below 10.
uint32_t KRArtificialMalignity::ShortWait() { return 10 + static_cast<uint32_t>(vardrand()) % 10; }

bool KRArtificialMalignity::IsDown(const KRElement* element) {
    return element != nullptr && element->mpSprite != nullptr && element->mpSprite->mulPosture == 14;
}

// The caller chooses the answer for something that is no actor, because 0 is already taken by a
// man standing still.
uint32_t KRArtificialMalignity::CurrentCommandOf(const KRElement* element, uint32_t none) {
    const auto* actor = element != nullptr ? dynamic_cast<const KRElementActor*>(element) : nullptr;
    if (actor == nullptr) return none;
    // An idle actor's GetCommand answers the idle command, 27; the villain
    // tells a man standing still (0) from one asleep (84) or knocked out (211).
    const KRSequenceElement* running = actor->mpRunningElement;
    return running != nullptr ? static_cast<uint32_t>(running->meCommand) : actor->meIdleAnimation;
}

// All bits set serves as the answer for no actor, which keeps it apart from the small command
// numbers.
uint32_t KRArtificialMalignity::RunningCommandOf(KRElement* element) { return CurrentCommandOf(element, 0xFFFFFFFFu); }

bool KRArtificialMalignity::SeekingOrSuspiciousReaction(KRStimulus& stimulus) {
    KRElement* element = stimulus.mpElement;
    switch (stimulus.mulKind) {
        case kSeesBody: EventSeesBodyStandardProcedure(dynamic_cast<KRElementActorNPC*>(element)); break;
        case 20: ReturnToDutyStandardProcedure(); break;
        case kBottle:
            // A bottle counts only if it is the very thing that drew him here; other bottles are
            // passed over, yet the stimulus still counts as handled.
            if (element != nullptr && element == mpStimulusSource) ReturnToDutyStandardProcedure();
            break;
        case kMonkeyRunsAway: MonkeyRunAwayStandardProcedure(); break;
        case kGoesBerserk: GoBerserk(); break;
        case kSeesSoughtComrade: EventSeesCharlyStandardProcedure(dynamic_cast<KRElementActorNPC*>(element)); break;
        case kStrollingHorse: EventSeesStrollingHorseStandardProcedure(dynamic_cast<KRElementActorHorse*>(element)); break;
        case kBurning: BurnBurnBurnStandardProcedure(); break;
        case kHit: EventGetBulletStandardProcedure(element); break;
        case kMenaceOrder: CallMenaceStandardProcedure(dynamic_cast<KRElementActorPC*>(element)); break;
        default: return false;
    }
    return true;
}

void KRArtificialMalignity::WalkTrailOn(uint16_t flags) {
    // TakeTrailPosition reads the first entry without checking, so an empty trail has to be caught
    // here.
    if (mlistTrail.IsEmpty()) {
        WaitAtTrailEnd();
        return;
    }
    SetState(3, 46);
    mpOwner->SetViewCone(0);
    TakeTrailPosition(0, flags);
}

void KRArtificialMalignity::WaitAtTrailEnd() {
    SetState(3, 47);
    // He turns towards mposInterest, which must still hold the place the trail was about.
    // muwTrailWait then sets how long he stays.
    Face(mposInterest, false);
    LaunchTimer(muwTrailWait);
}

void KRArtificialMalignity::TakeTrailPosition(uint16_t within, uint16_t flags) {
    // It leaves the trail before he sets off, so an arrival reported at once
    // already sees the rest of the way.
    const KRposition to = *mlistTrail[0];
    // The list holds bare pointers, so the position is freed here and then its entry removed. The
    // copy above is what keeps the destination usable afterwards.
    delete mlistTrail[0];
    mlistTrail.Delete(0);
    // The way's last position: a later pass over the ways stops short of it,
    // off the end where the pass before stands.
    if (mlistTrail.IsEmpty()) within = std::max(within, muwTrailStopDistance);
    // A distance of 0 asks for the exact spot. With 20 requested and a stop distance of 50, the
    // last position is approached to 50, the larger of the two.
    if (within != 0) GoNear(to, within, flags);
    else GoTo(to, flags);
}
