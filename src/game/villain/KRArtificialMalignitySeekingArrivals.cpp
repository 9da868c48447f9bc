// The seeking villain arrives: most walks end in a look-around (the
// suspicious state), an area search, the next step of the same errand or
// the way back to duty. An errand whose comrade, find, gun or target has
// gone sends him back to duty.
#include <algorithm>
#include <cmath>

#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "platform/zarsdlfw.h"

// Takes the villain on from the end of a walk to the next step of his search. SeekingArrival picks
// that step by mulSubstate, so whoever starts a walk must first set the substate its arrival is to
// be handled under. The steps read what the errand left in shared fields such as mposInterest,
// mpCounterpart and mpStimulusSource. They then settle him in a new state, start another walk or
// area search, or send him back to duty. SettleToLookAround is a common ending: the state changes
// first, then the look-around and the timer start, and a 0 for either starts none.
void KRArtificialMalignity::SettleToLookAround(KRaIState state, KRsubstate substate, uint32_t time, int32_t cone,
                                              uint32_t timer) {
    SetState(state, substate);
    if (time != 0) LaunchLookAround(time);
    mubLookAroundCounter = 0;
    mpOwner->SetViewCone(cone);
    if (timer != 0) LaunchTimer(timer);
}

void KRArtificialMalignity::SeekingArrival() {
    KRElementActorNPC& npc = *mpOwner;
    // A substate without a case, such as 37 or 74, is left as it is: its arrival starts neither a
    // walk nor a timer.
    switch (mulSubstate) {
        case 9: ArriveAtComrade(); break;
        case 10: SettleToLookAround(4, 85, 50, 7, 30); break;
        case 12: ArriveWhereComradeWasInTrouble(); break;
        case 14: case 27: ArriveWhereTargetWasLost(); break;
        case 15: WalkOnTowardSighting(); break;
        case 16: SeekArea(OwnPosition(), 300, 2, 666); break;
        case 17:
            npc.SetViewCone(0);
            SeekArea(OwnPosition(), 100, 6, 666);
            break;
        case 18: SeekArea(OwnPosition(), 150, 6, 666); break;
        // The last argument is 0, so no timer is started from here, while substate 10 gets one of
        // 30.
        case 23: SettleToLookAround(4, 92, 50, 7, 0); break;
        case 25: ArriveAtComradeForHelp(); break;
        case 26: ArriveAtWoman(); break;
        case 29: case 30: case 33: ArriveAtCard(); break;
        case 32: ArriveAtWatch(); break;
        case 34: ArriveAtBottle(); break;
        case 36: ArriveAtAlertingVillain(); break;
        case 44: ArriveAtSurroundPost(); break;
        case 46: ArriveOnTrail(); break;
        case 47: TurnToInterest(); break;
        case 49: ArriveAtTrailEnd(); break;
        case 51: ArriveAtSeenSnake(); break;
        case 52: case 64: ReturnToDutyStandardProcedure(); break;
        case 54: ArriveAtSnake(); break;
        case 55: ArriveAtGattling(); break;
        case 56: ArriveAtMonkey(); break;
        case 62: ArriveAtInformant(); break;
        case 63:
            SetState(3, 64);
            LaunchTimer(20);
            break;
        case 65:
            npc.SetViewCone(0);
            SeekArea(OwnPosition(), 300, 2, 666);
            break;
        case 66: ArriveAtTargetObject(); break;
        case 68: ArriveAtKeptHorse(); break;
        case 69: ArriveAtFriendCheckStep(); break;
        case 70: ArriveAtSeekPoint(); break;
        case 72: CatchUpWithMonkey(); break;
        case 73:
            SetState(3, 74);
            LaunchInteraction(KRcommandVillainKick, nullptr, 0);
            break;
        case 76: ArriveAtPowderTrail(); break;
        case 77: SeekArea(OwnPosition(), 400, 2, 666); break;
        default: break;
    }
}

// Where the comrade he missed was seen: gone, lying or asleep.
void KRArtificialMalignity::ArriveAtComrade() {
    KRElementActorNPC& npc = *mpOwner;
    KRElementActorNPC* comrade = mpComradeOfInterest;
    // Distance is tested before his condition, so a comrade lying somewhere else counts as missing
    // and not as found. MaxNorm takes the largest difference along one axis: 50 off in x and 50 in
    // y is still within 60, though the straight line is about 71.
    if (comrade == nullptr) {
        ReturnToDutyStandardProcedure();
    } else if ((comrade->mpSprite->mPosition3D - npc.mpSprite->mPosition3D).MaxNorm() > 60.0f) {
        // He is not where he was last seen.
        if (mlistMissingFriends.Find(comrade) < 0) mlistMissingFriends.InsertLast(comrade);
        // The list takes the comrade once at most from here, but the search starts on each such
        // arrival.
        SeekArea(OwnPosition(), 300, 2, 666);
    } else if (IsDown(comrade)) {
        // The flag has to be read before the next line sets it, or the remark would never be
        // spoken. While it stays set, later finds pass without a word.
        if (mbComradeFoundKilled == 0) Say(KRremarkComradeKilled, 0);
        mbComradeFoundKilled = 1;
        mbMayCommentSearch = 0;
        SettleToLookAround(4, 83, 60, 7, 30);
    } else if (comrade->mulSubstate == 2) {
        // The comrade's own substate 2 is what counts as asleep. One who is near, up and awake
        // leaves nothing to do, which is the last branch.
        Say(KRremarkWakeUp, 0);
        SettleToLookAround(4, 84, 60, 7, 30);
    } else {
        ReturnToDutyStandardProcedure();
    }
}

// No look-around is launched here, unlike in SettleToLookAround: he keeps his eyes on
// mposInterest, the spot GoToComradeInTrouble sent him to, until the timer of 60 runs out.
void KRArtificialMalignity::ArriveWhereComradeWasInTrouble() {
    KRElementActorNPC& npc = *mpOwner;
    SetState(4, 89);
    mubLookAroundCounter = 0;
    npc.SetViewTarget(mposInterest, true);
    npc.SetViewCone(9);
    LaunchTimer(60);
}

// Serves substates 14 and 27. The one he came with is saved before SetState overwrites it, because
// it decides both what follows and how soon: 14 leads to 91 with a timer of 10, 27 to 102 with a
// timer of 100.
void KRArtificialMalignity::ArriveWhereTargetWasLost() {
    // One lost standing still left no direction: he looks round
    // where he is (the look-round searches all about him then)
    // rather than standing there for good. The look-round's step
    // is the search: with no count left from before it would be
    // skipped and he would go straight back to duty.
    const bool lostSuspect = mulSubstate == 14;
    if (mvLostTargetDirection.x != 0.0f || mvLostTargetDirection.y != 0.0f) FaceTo(mvLostTargetDirection, false);
    // Only a count of 0 is raised; a larger one left by an earlier step stands.
    if (mubLookAroundCounter == 0) mubLookAroundCounter = 1;
    mpOwner->SetViewCone(2);
    SetState(4, lostSuspect ? 91 : 102);
    LaunchTimer(lostSuspect ? 10 : 100);
}

void KRArtificialMalignity::WalkOnTowardSighting() {
    // An arrival starts the next stretch, so stretches that end at once would nest deeper and
    // deeper. Past a depth of 10 a timer breaks the chain; the substate is still 15, so
    // WalkTowardSighting takes the errand up again from there.
    if (mslThinkMethodRecursionDepth > 10) LaunchTimer(10);
    else if (mpCounterpart == nullptr) ReturnToDutyStandardProcedure();
    else GoSomeStepsToward(Position(mpCounterpart, false), 200, false);
}

// The walk led to mpComradeOfInterest, but from here on he looks at mpCounterpart, so that is the
// one who must still exist.
void KRArtificialMalignity::ArriveAtComradeForHelp() {
    KRElementActorNPC& npc = *mpOwner;
    if (mpCounterpart == nullptr) {
        ReturnToDutyStandardProcedure();
        return;
    }
    SetState(4, 94);
    mubLookAroundCounter = 0;
    npc.SetViewTarget(mpCounterpart, true);
    npc.SetViewCone(8);
    LaunchTimer(50);
}

// Within 30 of her he settles beside her. Farther off he walks again to where he last knew her to
// be and the substate stays 26, so the next arrival measures the distance anew.
void KRArtificialMalignity::ArriveAtWoman() {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* woman = mpCounterpart;
    if (woman == nullptr) {
        ReturnToDutyStandardProcedure();
    } else if ((npc.GetMapPoint() - woman->GetMapPoint()).MaxNorm() < 30.0f) {
        Say(KRremarkFlirt, 0);
        Face(Position(woman, false), false);
        npc.SetViewTarget(woman, true);
        npc.SetViewCone(7);
        SetState(4, 101);
        mubLookAroundCounter = 0;
        LaunchTimer(30);
    } else {
        GoNear(LastKnownPosition(woman), 15, 0);
    }
}

void KRArtificialMalignity::ArriveAtCard() {
    KRElementActorNPC& npc = *mpOwner;
    // The cast gives null both when there is no source and when the source is not an object;
    // either way the errand ends.
    auto* current = dynamic_cast<KRElementObject*>(mpStimulusSource);
    if (current == nullptr) {
        ReturnToDutyStandardProcedure();
        return;
    }
    // The remarks and the length of the look-around (10 for substate 33, 30 for 29 and 30) depend
    // on the substate he came with, so SetState must stay below them.
    if (mulSubstate == 29) Say(KRremarkACard, 0);
    CleanUpListOfSeenCards();
    if (mulSubstate == 33) Say(KRremarkWhoDroppedCards, 0);
    DeleteSeenCardsUpTo(current->mfTrailValue);
    npc.SetViewTarget(current, true);
    npc.SetViewCone(7);
    LaunchLookAround(mulSubstate == 33 ? 10 : 30);
    mubLookAroundCounter = 0;
    SetState(4, 103);
    LaunchTimer(30);
}

// A watch that is gone or no longer shown costs him only the remark and the look at it. He still
// passes to substate 108 with the same timer and is not sent back to duty.
void KRArtificialMalignity::ArriveAtWatch() {
    KRElementActorNPC& npc = *mpOwner;
    if (mpTheMusicalWatch != nullptr && mpTheMusicalWatch->mbShown != 0) {
        Say(KRremarkAWatch, 0);
        npc.SetViewTarget(mposInterest, true);
        npc.SetViewCone(7);
        LaunchLookAround(30);
    }
    mubLookAroundCounter = 0;
    SetState(4, 108);
    LaunchTimer(30);
}

void KRArtificialMalignity::ArriveAtBottle() {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* bottle = mpStimulusSource;
    if (bottle == nullptr) {
        ReturnToDutyStandardProcedure();
        return;
    }
    npc.SetViewStatus(1, false);
    npc.SetViewCone(7);
    Say(KRremarkBottle, 0);
    LaunchInteraction(KRcommandPickUpObject, bottle, 0);
    // The count rises when the pick-up is launched, not when it is finished.
    mubDrinkCounter = static_cast<uint8_t>(mubDrinkCounter + 8);
    // The others on their way to it or looking at it see it taken.
    if (KREngine::mpEngine != nullptr) {
        for (KRElementActorNPC* other : KREngine::mpEngine->mlistNPC) {
            // He is still in substate 34 himself, since SetState comes last, so without the test
            // against his own pointer he would be told of the bottle too.
            if (other == nullptr || other == &npc || (other->mulSubstate != 34 && other->mulSubstate != 105)) continue;
            other->ThinkOnElement(kBottle, bottle, KRStimulus::kObject);
        }
    }
    Say(KRremarkBottle, 0);
    SetState(4, 106);
}

void KRArtificialMalignity::ArriveAtAlertingVillain() {
    KRElementActorNPC& npc = *mpOwner;
    // Set before the caller is told, so that anything the call does to his state is not
    // overwritten here. Substate 37 has no arrival step and no timer step: he simply waits in it.
    SetState(3, 37);
    // A caller who no longer waits, or whose squad came out empty, sends him back.
    if (auto* caller = dynamic_cast<KRArtificialMalignity*>(PresentVillain(mpAlertedBy));
        caller == nullptr || !caller->DeleteFromAlertedUsList(&npc, true))
        ReturnToDutyStandardProcedure();
}

// Points at one position and leaves the rest to PointAlongTrail, which runs on the timer of
// substate 45. With three positions he points once here and twice there, and the third expiry
// finds the list empty and walks him on. Without a battle alarm, without positions or on horseback
// he walks on at once.
void KRArtificialMalignity::ArriveAtSurroundPost() {
    if (mbBattleAlarm != 0 && !mlistPositions.IsEmpty() && !mpOwner->IsRiding()) {
        Say(KRremarkLetsSurroundThem, 0);
        PointTo(mlistPositions[0]);
        mlistPositions.Delete(0);
        SetState(3, 45);
        LaunchTimer(30);
    } else {
        WalkTrailOn(mbBattleAlarm != 0 ? kGoRun | kGoKeepSector : kGoRun);
    }
}

void KRArtificialMalignity::ArriveOnTrail() {
    if (mlistTrail.IsEmpty()) WaitAtTrailEnd();
    else TakeTrailPosition(0, kGoRun | kGoKeepSector);
}

// Writes the sprite's direction directly and leaves the substate at 47, so WalkToTrailEnd can
// still follow from the timer.
void KRArtificialMalignity::TurnToInterest() {
    KRElementActorNPC& npc = *mpOwner;
    const QLGeoVector2D towards = mposInterest - Position(&npc, false);
    npc.mpSprite->muwDirection = KRPositionInterface::DirectionOf(towards);
}

void KRArtificialMalignity::ArriveAtTrailEnd() {
    // A zero vector has no direction to turn into a sector, so 666 is passed in the sector's
    // place.
    if (mvLostTargetDirection.x == 0.0f && mvLostTargetDirection.y == 0.0f)
        SeekArea(OwnPosition(), 300, 0, 666);
    else
        SeekArea(OwnPosition(), 300, 0, FlatSector(mvLostTargetDirection));
}

void KRArtificialMalignity::ArriveAtSeenSnake() {
    KRElementActorNPC& npc = *mpOwner;
    npc.SetViewTarget(mposInterest, true);
    mubLookAroundCounter = 10;
    SetState(4, 109);
    LaunchTimer(20);
}

void KRArtificialMalignity::ArriveAtSnake() {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* snake = mpTheSnake;
    // His own manager comes first and the shared instance stands in for it. Both may be null,
    // which is why the pointer is tested before the sequence is allocated.
    KRSequenceManager* manager = mpSequenceManager != nullptr ? mpSequenceManager : KRSequenceManager::mpInstance;
    if (snake == nullptr || IsDown(snake)) {
        ReturnToDutyStandardProcedure();
        return;
    }
    SetState(10, 179);
    if (manager == nullptr) return;
    auto* sequence = new KRSequence;
    auto* shot = new KRSequenceElement;
    shot->AsInteraction(1, KRcommandFire, &npc, snake, 0, 0, 0);
    shot->AppendToSequence(sequence);
    const QLGeoPoint2D at(mposInterest.mfX, mposInterest.mfY);
    // The low bit of the random number decides between two and three shots. Step 1 fires at the
    // snake itself; the later ones fire at the fixed point taken from mposInterest. With steps at
    // 2 the loop runs once, with 3 twice.
    const int steps = (vardrand() & 1) != 0 ? 3 : 2;
    for (int step = 2; step <= steps; ++step) {
        auto* again = new KRSequenceElement;
        again->AsPhysicsOperation(static_cast<uint16_t>(step), KRcommandFire, &npc, at, nullptr, 0, 0, 0, 0);
        again->AppendToSequence(sequence);
    }
    // The sequence is complete when it is handed over, and it is neither changed nor freed here
    // afterwards.
    manager->LaunchSequence(sequence);
}

void KRArtificialMalignity::ArriveAtGattling() {
    KRElementActorNPC& npc = *mpOwner;
    KRElementObject* gun = mpGattlingServed;
    if (gun == nullptr) {
        ReturnToDutyStandardProcedure();
        return;
    }
    // More than 20 from the gun he walks on to where it is now. The substate stays 55, so the next
    // arrival comes back here and measures again.
    if ((npc.GetMapPoint() - gun->GetMapPoint()).MaxNorm() > 20.0f) {
        mposInterest = Position(gun, false);
        GoTo(mposInterest, kGoRun);
        return;
    }
    // A gun with no holder, or one held by something other than an NPC, gives a null gunner. That
    // case, like a gunner who is down or more than 50 from the gun, goes on to the firearm test.
    auto* gunner = dynamic_cast<KRElementActorNPC*>(gun->mpHolder);
    if (gunner != nullptr && (gunner->mulType & 0xF) == 7 && !IsDown(gunner) && gunner->mulAIState == 0 &&
        (gunner->GetMapPoint() - gun->GetMapPoint()).MaxNorm() <= 50.0f) {
        // A gunner asleep at his gun is woken first.
        mpComradeOfInterest = gunner;
        LaunchInteraction(KRcommandVillainKick, gunner, 0);
        SetState(4, 87);
    } else if (npc.mpFirearm != nullptr && gun->mbShown != 0) {
        npc.UseGattling(gun);
        SetAlertStatus(0, false);
        npc.SetViewCone(2);
        SetState(10, 182);
        LaunchTimer(30);
    } else {
        // Without a firearm, or with the gun no longer shown, the errand is dropped; clearing the
        // pointer keeps a later step from taking it up again.
        mpGattlingServed = nullptr;
        ReturnToDutyStandardProcedure();
    }
}

// What the monkey is doing now decides: in its distracting pose he looks on under a short timer,
// otherwise he fixes his eyes on it under a long one. ChaseMonkey can also lead here without a
// walk, by setting substate 56 and posting kMoveDone.
void KRArtificialMalignity::ArriveAtMonkey() {
    KRElementActorNPC& npc = *mpOwner;
    if (mpTheMonkey == nullptr) {
        ReturnToDutyStandardProcedure();
    } else if (RunningCommandOf(mpTheMonkey) == kDistractingPose) {
        npc.SetViewCone(7);
        SetState(4, 111);
        mubLookAroundCounter = 0;
        LaunchTimer(20);
    } else {
        npc.SetViewTarget(mpTheMonkey, true);
        npc.SetViewCone(9);
        SetState(4, 113);
        LaunchTimer(200);
    }
}

// The informant tells where and when he saw the intruder.
void KRArtificialMalignity::ArriveAtInformant() {
    KRElementActorNPC* informant = mpComradeOfInterest;
    if (informant == nullptr) {
        ReturnToDutyStandardProcedure();
        return;
    }
    KRhint hint;
    informant->GetHintByTelepathy(hint);
    // The hint is copied into his own fields because ActOnHint reads it on a later timer, when the
    // informant may no longer be at hand.
    mposInterest = hint.mposition;
    mulHintFrame = hint.mulFrame;
    mulHintQuestion = hint.mulQuestion;
    SetState(3, 59);
    LaunchTimer(1);
}

// Works from the stored position alone, so it needs no test whether the object still exists.
void KRArtificialMalignity::ArriveAtTargetObject() {
    KRElementActorNPC& npc = *mpOwner;
    npc.SetViewTarget(mposInterest, true);
    npc.SetViewCone(7);
    mubLookAroundCounter = 0;
    SetState(4, 115);
    LaunchTimer(30);
}

void KRArtificialMalignity::ArriveAtKeptHorse() {
    KRElementActorNPC& npc = *mpOwner;
    // The horse's linked element is its load, the saddle he rides on.
    KRElementActor* kept = mpKeptActor;
    const KRElementActorHorse* horse = KRElementActorHorseOf(kept);
    // He mounts only a horse within 50, with a wait counter of 0 and its load attached. If one of
    // these fails the walk is launched again under the same substate, so the next arrival repeats
    // the whole test.
    if (kept != nullptr && (npc.GetMapPoint() - kept->GetMapPoint()).MaxNorm() < 50.0f && kept->mlWaitCounter == 0 &&
        horse != nullptr && horse->mpAttachedObject != nullptr)
        LaunchInteraction(KRcommandMount, kept, kept->mpSprite->muwDirection);
    else
        RelaunchGotoCommand(0);
}

void KRArtificialMalignity::ArriveAtFriendCheckStep() {
    if (!mlistTrail.IsEmpty()) {
        // The trail holds pointers, so the position just reached is deleted before its slot goes;
        // the other way round the pointer would be lost. A trail of three gives two more walks and
        // then the search.
        delete mlistTrail[0];
        mlistTrail.Delete(0);
    }
    if (!mlistTrail.IsEmpty()) {
        GoTo(*mlistTrail[0], kGoRun);
    } else if (mpFriendCheckTarget != nullptr) {
        SeekArea(OwnPosition(), mpFriendCheckTarget->mbHasPatrolPath != 0 ? 200 : 400, 8, 666);
    } else {
        ReturnToDutyStandardProcedure();
    }
}

// The seek point's directions, in random order, but none behind him.
void KRArtificialMalignity::ArriveAtSeekPoint() {
    KRElementActorNPC& npc = *mpOwner;
    // Directions left over from the last seek point would otherwise mix with the new ones.
    mlistSeekDirections.Destroy();
    const uint16_t facing = npc.mpSprite->muwDirection;
    if (mpCurrentSeekPoint != nullptr) {
        for (uint16_t direction : mpCurrentSeekPoint->marrayDirections) {
            // Directions run from 0 to 15 and the mask wraps the difference; 8 is straight behind,
            // and one step to either side is dropped with it. Facing 14, direction 5 gives -9 & 15
            // = 7 and is skipped, while direction 2 gives -12 & 15 = 4 and stays.
            const int behind = (direction - facing) & 15;
            if (behind >= 7 && behind <= 9) continue;
            // Picks a slot from 0 up to and including the end, which shuffles the list while it is
            // built. The + 1 also avoids a division by zero on an empty list, and the unsigned
            // casts keep the remainder from being negative.
            const int at = static_cast<int>(static_cast<uint32_t>(vardrand()) %
                                            static_cast<uint32_t>(mlistSeekDirections.Count() + 1));
            mlistSeekDirections.Insert(direction, at);
        }
    }
    if (mlistSeekDirections.IsEmpty()) {
        // Without a seek point, or with all its directions behind him, there is nothing to look at
        // and he moves on.
        SeekNextPoint();
        return;
    }
    // The first direction is faced but not removed, so substate 78 still finds it at the head of
    // the list.
    FaceTo(mlistSeekDirections[0], false);
    npc.SetViewCone(2);
    mubLookAroundCounter = 0;
    SetState(4, 78);
    LaunchTimer(10);
}

// Both outcomes go on through ThinkOn without waiting. When he has caught up, substate 112 is set
// first, so kActionDone is handled there. Otherwise he is still in 72, where an expired timer
// means ChaseMonkey, and the chase goes on at once.
void KRArtificialMalignity::CatchUpWithMonkey() {
    KRElementActorNPC& npc = *mpOwner;
    if (mbMonkeyFlag != 0 && mpTheMonkey != nullptr &&
        (npc.GetMapPoint() - mpTheMonkey->GetMapPoint()).MaxNorm() < 20.0f) {
        SetState(4, 112);
        npc.SetViewTarget(mpTheMonkey, true);
        npc.SetViewCone(11);
        ThinkOn(kActionDone);
    } else {
        ThinkOn(kTimerExpired);
    }
}

// The substate stays 76, so the timer leads on to GoToBurningTrail.
void KRArtificialMalignity::ArriveAtPowderTrail() {
    KRElementActorNPC& npc = *mpOwner;
    LaunchLookAround(50);
    mubLookAroundCounter = 0;
    npc.SetViewCone(7);
    LaunchTimer(60);
}
