// How a villain falls for the squad's distractions: Lirae's monkey playing
// the fool or running off with his keys, a horse left to stroll, Ysolde's
// charm and insult, the powder trail alight, a snake, the scarecrow; and
// how he calls off a menace so that his comrades open fire.
#include <algorithm>
#include <cmath>

#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/characters/KRCharacterProfile.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRPowderMark.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"

namespace {
// The monkey's running command; none without one.
uint32_t MonkeyCommand(const KRElement* monkey) {
    return KRArtificialMalignity::CurrentCommandOf(monkey, 0);
}

// Tested both on himself, to see if he is already held by the monkey, and on his comrades, to
// count those who are.
bool WatchesMonkey(KRsubstate substate) { return substate == 71 || substate == 72; }
}  // namespace

// Blocks only a strictly lower priority, so an equal one passes. A new priority of 3 against a
// current 5 is blocked in AI state 3 or 4; elsewhere it is blocked only outdoors with a duty
// priority other than zero. It stores nothing, so a caller that goes on has to copy
// muwNewTaskPriority into muwTaskPriority itself.
bool KRArtificialMalignity::PriorityGateBlocks() {
    return muwNewTaskPriority < muwTaskPriority &&
           (mulAIState == 3 || mulAIState == 4 || (IsOutdoors() && muwDutyTaskPriority != 0));
}

// Reads the monkey and its sprite unchecked, so callers rule out null first.
void KRArtificialMalignity::KeepMonkeyInView(KRElement* monkey) {
    mposMonkey = Position(monkey, false);
    muwMonkeyDirection = monkey->mpSprite->muwDirection;
}

bool KRArtificialMalignity::MonkeySteelsKeysStandardProcedure() {
    KRElement* monkey = mpTheMonkey;
    if (monkey == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    KeepMonkeyInView(monkey);
    // Repeated events only refresh the monkey's place and direction; the state and the timer of 50
    // already running are not started anew.
    if (WatchesMonkey(mulSubstate)) return true;
    // From here on MonkeyIsStillInteresting answers false, so further antics no longer draw him.
    mbMonkeyFlag = 1;
    BreakMacro();
    Target(monkey);
    npc.SetViewTarget(monkey, true);
    npc.SetViewCone(11);
    Face(mposMonkey, false);
    SetState(3, 71);
    LaunchTimer(50);
    return true;
}

// Returns false only without a monkey. True means the event is dealt with, even when he takes no
// notice. Otherwise he ends either staring in substate 71 or looking in substate 110, from which
// MonkeyRunAwayStandardProcedure may send him after the animal.
bool KRArtificialMalignity::OoooooohLookThatFunnyMonkeyStandardProcedure() {
    KRElement* monkey = mpTheMonkey;
    if (monkey == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    KeepMonkeyInView(monkey);
    // Noted before the priority gate, so a villain too busy to react still remembers the pose. The
    // flag later rules out both the stare in substate 71 and the chase.
    if (MonkeyCommand(monkey) == kDistractingPose) mbMonkeySeen = 1;
    if (!PriorityGate(mposInterest)) return true;
    FlushObject();
    // Substate 110 is the one set at the end of this method, so a second event neither restarts
    // its timer nor adds to the watch counter.
    if ((mulSubstate >= 110 && mulSubstate <= 113) || mulSubstate == 56) return true;
    if (WatchesMonkey(mulSubstate)) {
        npc.SetViewTarget(monkey, true);
        return true;
    }
    // The question itself counts up, so it must be asked once per event.
    if (!MonkeyIsStillInteresting()) return true;

    BreakMacro();
    Say(KRremarkFunnyMonkey, 0);
    npc.Halt();
    npc.SetViewTarget(monkey, true);
    mposInterest = Position(monkey, false);
    Face(mposInterest, false);
    npc.SetViewCone(8);
    // Raised only from 0, so a higher alert is not lowered to 1.
    if (mulAlertStatus == 0) SetAlertStatus(1, false);

    // No more than three stare at it among the comrades he can see.
    int watchers = 0;
    // He leaves himself out, and the sight test comes last, so it is made only for comrades
    // already in substate 71 or 72.
    if (KREngine::mpEngine != nullptr)
        for (KRElementActorNPC* other : KREngine::mpEngine->mlistNPC)
            if (other != nullptr && other != &npc && WatchesMonkey(other->mulSubstate) && npc.IsDetecting360Degrees(other))
                ++watchers;
    // With two watchers he becomes the third; with three he goes on to substate 110, as he does
    // from an IQ of 50. A monkey striking the pose right now has set mbMonkeySeen above, so that
    // case leads to 110 as well.
    if (mubIQ <= 49 && mbMonkeySeen == 0 && watchers <= 2) {
        Target(monkey);
        npc.SetViewTarget(monkey, true);
        npc.SetViewCone(11);
        SetState(3, 71);
        const QLGeoVector2D apart = monkey->GetMapPoint() - npc.GetMapPoint();
        // A distance of 19 gives 50, a distance of 20 gives 15.
        React(apart.MaxNorm() < 20.0f ? 50 : 15, false);
        return true;
    }
    SetState(4, 110);
    npc.SetViewTarget(monkey, true);
    mubLookAroundCounter = 0;
    LaunchTimer(20);
    return true;
}

// Counts before it tests, even when the flag already settles the answer. From a counter of 0, the
// pose earns 20 positive answers and other behaviour 5. Both limits share the counter: after ten
// calls during the pose, a monkey that drops it is dull at once.
bool KRArtificialMalignity::MonkeyIsStillInteresting() {
    ++muwMonkeyWatchCounter;
    if (mbMonkeyFlag != 0) return false;
    return muwMonkeyWatchCounter < (MonkeyCommand(mpTheMonkey) == kDistractingPose ? 21 : 6);
}

bool KRArtificialMalignity::MonkeyRunAwayStandardProcedure() {
    KRElement* monkey = mpTheMonkey;
    if (monkey == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    if (WatchesMonkey(mulSubstate)) {
        KeepMonkeyInView(monkey);
        npc.SetViewCone(2);
        return true;
    }
    const uint8_t hobby4 = mpProfile != nullptr ? (*mpProfile)[KRcharacterHobby4] : 0;
    // Worked out before anything below changes his state. Without a profile hobby4 is 0, so he
    // never follows; 51 is the lowest value that does.
    const bool follow = mulSubstate == 110 && !IsDrunk() && IsOutdoors() && hobby4 > 50 && mbMonkeySeen == 0;
    if (PriorityGateBlocks()) return true;
    muwTaskPriority = muwNewTaskPriority;
    npc.SetViewCone(9);
    if (auto* animal = dynamic_cast<KRElementActorAnimal*>(monkey)) {
        uint16_t speed = 0;
        // While he still detects the monkey there is nothing to chase: he notes it and stays in
        // his substate, though the new priority has already been taken over.
        if (npc.IsDetecting(animal, speed) != 0) {
            mbMonkeyNoticed = 1;
            return true;
        }
    }
    if (follow) {
        KRposition spot = Position(monkey, false);
        // If no accessible spot is found, mposInterest keeps its old value and he returns to duty
        // below.
        if (FindAccessiblePosition(spot)) {
            mposInterest = spot;
            // Where it runs, not where its sprite faces; a monkey standing
            // still leaves none, and he looks round where it was.
            mvLostTargetDirection = monkey->GetMotionDirection();
            SetState(3, 14);
            GoTo(mposInterest, 0);
            return true;
        }
    }
    ReturnToDutyStandardProcedure();
    return true;
}

bool KRArtificialMalignity::GetCrazyStandardProcedure() {
    KRElementActorNPC& npc = *mpOwner;
    SetAlertStatus(2, false);
    BreakMacro();
    npc.SetViewCone(2);
    SetState(11, 218);
    // The qualified call runs the base actor's Stop, even if the NPC class overrides it.
    npc.KRElementActor::Stop(8, false);
    mbBerserkFlag = 0;
    LaunchTimer(20);
    return true;
}

bool KRArtificialMalignity::EventSeesStrollingHorseStandardProcedure(KRElementActorHorse* horse) {
    if (horse == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    // A man at the Gatling or with a horse of his own does not even glance; the refusals below at
    // least turn his eyes.
    if (OwnsGattling() || mpOwnHorse != nullptr) return true;
    const KRposition where = Position(horse, false);
    if (PriorityGateBlocks()) {
        npc.GlanceAt(where, 20);
        return true;
    }
    if (IsDrunk() || (IsOutdoors() && mubHobby >= 51 && mbInHouseAtStart == 0)) {
        npc.GlanceAt(where, 20);
        return true;
    }
    BreakMacro();
    Say(KRremarkStrollingHorse, 0);
    // Taking over the priority lets PriorityGateBlocks hold back weaker events while he deals with
    // the horse.
    muwTaskPriority = muwNewTaskPriority;
    ClaimKeptActor(horse);
    horse->Stop(8, false);
    muwPostDirection = 666;
    npc.SetViewTarget(horse, true);
    npc.SetViewCone(11);
    SetState(2, 148);
    React(30, false);
    return true;
}

bool KRArtificialMalignity::BurnBurnBurnStandardProcedure() {
    if (mulSubstate == 73 || mulSubstate == 74 || mulAIState == 8) return true;
    KRElementActorNPC& npc = *mpOwner;
    Consider(20, 1);
    // The lookup runs only if the draw succeeds. Otherwise the pointer is cleared, so no earlier
    // mark lingers. A failed draw and a trail out of reach both end in the panic below.
    mpPowderInfo = RandomBool(0, 0, 50, 100, 100) ? GetNearestReachablePowderInfo() : nullptr;
    if (mpPowderInfo != nullptr) {
        const KRPowderMark::Mark& mark = *mpPowderInfo;
        BreakMacro();
        Say(KRremarkWhatsBurning, 0);
        npc.SetViewTarget(mark.mPoint, false);
        npc.SetViewCone(11);
        // An alert of 2 is kept, not lowered to 1.
        if (mulAlertStatus != 2) SetAlertStatus(1, false);
        SetState(3, 73);
        GoNear(KRposition{mark.mPoint.x, mark.mPoint.y, mark.mpSector, mark.muwLayer}, 10, kGoRun);
        return true;
    }
    // He runs from where the trail starts; a trail without marks leaves him be.
    const KRPowderMark* trail = KRPowderMark::mpPowderMark;
    if (trail == nullptr || trail->mlistMarks.IsEmpty() || trail->mlistMarks[0] == nullptr) return true;
    Panic(trail->mlistMarks[0]->mPoint, 3, 2);
    return true;
}

// Gathers the witnesses into mlistUs, then fixes him on the lover. At the Gatling he keeps his
// macro and takes substate 98 without a timer; otherwise he takes 97 and a timer whose length
// depends on his first hobby value.
bool KRArtificialMalignity::FallInLoveStandardProcedure(KRElement* lover) {
    if (lover == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    SetAlertStatus(5, false);
    muwTaskPriority = muwNewTaskPriority;
    mlistUs.Destroy();
    mlistUs.InsertLast(&npc);
    // The witnesses: the comrades awake in the box before him that he sees.
    const float across = static_cast<float>(muwStandardViewPolygonRadius);
    const float deep = KRElementActorNPC::kFlatY * across;
    const QLGeoPoint2D centre = npc.GetMapPoint();
    if (KREngine::mpEngine != nullptr) {
        for (KRElementActorNPC* other : KREngine::mpEngine->mlistNPC) {
            if (other == nullptr || other == &npc || other->mpSprite->mulPosture == 14 || other->mulAIState == 0) continue;
            const QLGeoPoint2D at = other->GetMapPoint();
            // The cheap box test comes before the sight test, which then runs only for comrades
            // near enough.
            if (std::fabs(at.x - centre.x) > across || std::fabs(at.y - centre.y) > deep) continue;
            if (npc.IsDetecting360Degrees(other) && mlistUs.Find(other) < 0) mlistUs.InsertLast(other);
        }
    }
    const bool gatling = OwnsGattling();
    if (!gatling) BreakMacro();
    SetState(4, gatling ? 98 : 97);
    Face(Position(lover, false), false);
    Say(KRremarkWow, 0);
    npc.SetViewTarget(lover, true);
    npc.SetViewCone(11);
    mubLookAroundCounter = 0;
    Target(lover);
    if (gatling) return true;
    // The cap at 100 keeps the wait below from going negative and turning huge in the unsigned
    // cast. A hobby value of 100 gives 30, 40 gives 150, and 0 or no profile gives 230.
    const int hobby1 = mpProfile != nullptr ? std::min<int>((*mpProfile)[KRcharacterHobby1], 100) : 0;
    LaunchTimer(static_cast<uint32_t>((100 - hobby1) * 2 + 30));
    return true;
}

bool KRArtificialMalignity::WhatABitchStandardProcedure() {
    KRElementActorNPC& npc = *mpOwner;
    muwTaskPriority = muwNewTaskPriority;
    mulAwareness = 4;
    SetAlertStatus(2, false);
    if (OwnsGattling()) {
        Interact(KRcommandTakeGatling, mpGattlingServed);
        GetGattlingBattleOverview();
        npc.SetViewCone(6);
        SetState(10, 180);
        LaunchTimer(5);
        return true;
    }
    if (mulSubstate == 101) Say(KRremarkInsultWoman, 0);
    KRElement* target = mpCounterpart;
    // He punches only within a distance of 20; a farther target, or none, leaves the choice to the
    // battle overview.
    if (target != nullptr) {
        const QLGeoVector2D apart = target->GetMapPoint() - npc.GetMapPoint();
        if (apart.MaxNorm() < 20.0f) {
            Interact(KRcommandPunch, target);
            SetState(10, 178);
            return true;
        }
    }
    GetBattleOverview(true);
    return true;
}

bool KRArtificialMalignity::IdentifySnakeStandardProcedure() {
    KRElement* snake = mpTheSnake;
    if (snake == nullptr) return false;
    if (OwnsGattling() || PriorityGateBlocks()) return true;
    muwTaskPriority = muwNewTaskPriority;
    KRElementActorNPC& npc = *mpOwner;
    SetAlertStatus(2, false);
    Say(KRremarkRattlesnake, 0);
    npc.SetViewTarget(snake, true);
    npc.SetViewCone(11);
    mposInterest = Position(snake, false);
    SetState(3, 53);
    React(15, false);
    return true;
}

bool KRArtificialMalignity::EventIdentifyScarecrowStandardProcedure() {
    KRElement* scarecrow = mpTheScareCrow;
    // Removed first, because the remark below depends on whether anyone else is left on the list.
    DeleteFromThemList(scarecrow);
    if (mlistThem.IsEmpty()) Say(KRremarkItsATrick, 0);
    // A target he already has is kept; the scarecrow fills the place only when it is empty.
    if (mpCounterpart == nullptr) Target(scarecrow);
    GetBattleOverview(true);
    return true;
}

bool KRArtificialMalignity::KillPrisonersStandardProcedure() {
    // Set before the Gatling test, so a gunner is marked as well although he sends no
    // cancellation.
    mbMenaceDisturbed = 1;
    if (OwnsGattling()) return true;
    // A leader gone from the level is told nothing.
    KRElementActorNPC* leader = PresentVillain(mpMenacerLeader);
    KRStimulus cancelled(kMenaceCancelled);
    // Exactly one villain gets the cancellation: the leader, if this man is a follower and the
    // leader is present, not in posture 14 and in AI state 9; in all other cases this man himself.
    if (mbMenacerLeader == 0 && leader != nullptr && leader->GetPosture() != 14 && leader->mulAIState == 9)
        leader->Think(cancelled);
    else
        mpOwner->Think(cancelled);
    return true;
}
