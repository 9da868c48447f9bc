// The suspicious villain: he has noticed something and looks around,
// turns, watches or walks over to check. Each stimulus kind has its
// reaction; the timer and a failed move step the look-around, and when
// its count is spent the substate decides what follows. A reaction whose
// comrade, object, gun or target has gone sends him back to duty.
#include <algorithm>
#include <cmath>

#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRCharacterProfile.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "platform/zarsdlfw.h"

namespace suspicious_reactions {
// The comrade's resting category that wakes with command 163.
constexpr uint32_t kRestsLyingDown = 6;

bool IsIn(KRsubstate s, std::initializer_list<KRsubstate> list) { return std::find(list.begin(), list.end(), s) != list.end(); }

// The position ten units from the place along the direction (0-15).
KRposition TenAlong(KRposition at, uint16_t direction) {
    // The mask folds the direction into the sixteen sectors before it is narrowed to a byte, so
    // callers may pass a sum that has run past either end: 17 becomes 1.
    QLGeoVector2D along;
    along.SetSector0to15(static_cast<uint8_t>(direction & 15), 1.0f);
    at.mfX += along.x * 10.0f;
    at.mfY += along.y * 10.0f;
    return at;
}
}  // namespace suspicious_reactions

// Routes one stimulus by its kind, and for many kinds then by the substate he is in. It reports
// true whatever the handlers did. A timer or failed move goes to LookAroundStep or LookAroundOver,
// and the end of an action goes to SuspiciousActionDone.
bool KRArtificialMalignity::ThinkSuspicious(KRStimulus& stimulus) {
    using namespace suspicious_reactions;
    KRElementActorNPC& npc = *mpOwner;
    KRElement* element = stimulus.mpElement;
    // Read once before any handler runs, since the handlers call SetState. The tests below judge
    // the substate in which the stimulus found him.
    const KRsubstate s = mulSubstate;
    const bool theTarget = element != nullptr && element == mpCounterpart;
    switch (stimulus.mulKind) {
        case kSees:
            // Seeing the one he is already busy with must not restart the sight procedure in 97,
            // 99 and 100. Substate 98 is missing here but is covered by the identify case below,
            // so there a plain sight still gets the standard treatment.
            if (!(theTarget && IsIn(s, {97, 99, 100}))) EventViewStandardProcedure(element);
            break;
        case kIdentifies:
            if (!(theTarget && s >= 97 && s <= 100)) EventIdentifyStandardProcedure(element);
            break;
        case kLosesSight: SuspiciousLosesSight(element); break;
        case kHears:
            // In substate 80 a further noise of this type starts a wait of 30 and leaves substate
            // and counter alone. Once the look-around count is spent, the expiry reaches
            // GoToGunOrThrower.
            if (s == 80 && stimulus.mnoise.mulType == 4) LaunchTimer(30);
            else EventHearStandardProcedure(stimulus.mnoise);
            break;
        case kMoveDone:
            // An arrival matters in substate 114 alone. He passes to 91, where the next timer
            // either starts an area search, if look-around steps remain, or sends him back to
            // duty.
            if (s != 114) break;
            SetState(4, 91);
            LaunchTimer(ShortWait());
            break;
        case kMoveFailed: case kTimerExpired:
            // LookAroundStep takes one off the counter, so a count of 2 gives two steps and the
            // third expiry goes to LookAroundOver. Setting the counter to 0 before a timer is
            // therefore how the code asks for the decision at once.
            if (mubLookAroundCounter > 0) LookAroundStep();
            else LookAroundOver(stimulus);
            break;
        case kActionDone: SuspiciousActionDone(); break;
        case kSeesObject: EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(element)); break;
        case kSeesBigBrother: EventSeesBigBrotherStandardProcedure(dynamic_cast<KRElementActorNPC*>(element)); break;
        case kSeesMonkey:
            // The remembered monkey wins over the element in the stimulus. With neither there is
            // no glance.
            if (KRElement* monkey = mpTheMonkey != nullptr ? mpTheMonkey : element) npc.GlanceAt(Position(monkey, false), 20);
            break;
        case kComradeInTrouble:
            EventFriendInTroubleStandardProcedure(dynamic_cast<KRElementActorNPC*>(element), stimulus.mposition);
            break;
        case kSeesSnake: IdentifySnakeStandardProcedure(); break;
        case kMonkeyStealsKeys:
            if (IsIn(s, {82, 92, 93, 103, 104, 105, 108, 110, 111, 112, 113, 117, 118})) MonkeySteelsKeysStandardProcedure();
            break;
        case kFallsInLove:
            // Already charmed, he cannot fall in love again.
            if (s >= 97 && s <= 101) break;
            if (s != 102) {
                FallInLoveStandardProcedure(element);
            } else if (mpCounterpart == nullptr) {
                ReturnToDutyStandardProcedure();
            } else {
                // He was already heading for this charm in 102, so the full procedure is skipped
                // and he walks to within 15 of his counterpart. The new state is set before the
                // move is ordered.
                SetState(3, 26);
                npc.SetViewTarget(mpCounterpart, false);
                GoNear(Position(mpCounterpart, false), 15, 0);
            }
            break;
        case kInsulted: WhatABitchStandardProcedure(); break;
        case kAlertCall: CallAlertStandardProcedure(); break;
        case kHint: CallHintStandardProcedure(stimulus.mhint); break;
        default: SeekingOrSuspiciousReaction(stimulus); break;
    }
    return true;
}

// Five substates react to a lost sight and the rest ignore it. Without an element, or in 98, there
// is nothing to pursue and he goes back to duty. The others remember the lost one and walk to a
// place in state 3.
void KRArtificialMalignity::SuspiciousLosesSight(KRElement* lost) {
    KRElementActorNPC& npc = *mpOwner;
    const KRsubstate s = mulSubstate;
    if (s != 92 && s != 93 && s != 97 && s != 98 && s != 101) return;
    if (lost == nullptr || s == 98) {
        ReturnToDutyStandardProcedure();
        return;
    }
    // Keeps the direction in which the lost one was moving, because LookAroundStep later uses it
    // in 90 to choose a heading and in 91 to aim the area search.
    auto pursue = [&] {
        mvLostTargetDirection = lost->GetMotionDirection();
        mpLostTarget = lost;
    };
    switch (s) {
        case 92: case 93:
            mposInterest = Position(lost, true);
            pursue();
            SetState(3, 14);
            GoTo(mposInterest, 0);
            mbSeekingLostTarget = 1;
            break;
        case 97:
            // Following out of interest needs both a villain who may be distracted and a hobby
            // value above zero. Failing either, he drops the matter.
            if (!MayBeDistracted() || Hobby(1) == 0) {
                ReturnToDutyStandardProcedure();
                break;
            }
            mposInterest = Position(lost, false);
            pursue();
            GoTo(mposInterest, 0);
            SetState(3, 27);
            mbSeekingLostTarget = 1;
            break;
        // Of the substates let through above, 101 is the one left for this branch. It goes by the
        // last known position instead of the present one, and makes the lost one his target again.
        default:
            mposInterest = LastKnownPosition(lost);
            pursue();
            Target(lost);
            npc.SetViewTarget(mposInterest, true);
            npc.SetViewCone(8);
            SetState(3, 27);
            GoTo(mposInterest, 0);
            break;
    }
}

// Closes an interaction that LookAroundOver or another step began. The substate tells which one
// has ended, so whoever launches an action must set the matching substate for its end to be
// understood here.
void KRArtificialMalignity::SuspiciousActionDone() {
    using namespace suspicious_reactions;
    KRElementActorNPC& npc = *mpOwner;
    KRElementActorNPC* comrade = mpComradeOfInterest;
    // A comrade found killed turns the end of the interaction into an area search around himself.
    // Otherwise he resumes his duty.
    auto searchOrBack = [&] {
        if (mbComradeFoundKilled != 0) SeekArea(OwnPosition(), 300, 25, 666);
        else ReturnToDutyStandardProcedure();
    };
    switch (mulSubstate) {
        case 86:
            if (comrade != nullptr) comrade->ThinkOn(kCalmedDown);
            searchOrBack();
            break;
        case 87:
            if (comrade == nullptr) {
                ReturnToDutyStandardProcedure();
                break;
            }
            comrade->ThinkOn(kCalmedDown);
            // With the count at zero, the timer skips the look-around steps and leads straight to
            // ShowGunnerHisGun, after a pause of 30.
            mubLookAroundCounter = 0;
            LaunchTimer(30);
            break;
        case 88: searchOrBack(); break;
        case 106: {
            // His own manager is preferred and the shared instance is the fallback. If both are
            // null no element is created, yet the drink is still counted and he still moves on to
            // 107.
            KRSequenceManager* manager = mpSequenceManager != nullptr ? mpSequenceManager : KRSequenceManager::mpInstance;
            if (manager != nullptr) {
                auto* drink = new KRSequenceElement;
                drink->AsQuickSequence(1, KRcommandDrink, &npc, 0, false, KRSequenceElement::kNoAnimation,
                                       false);
                manager->LaunchSequenceElement(drink);
            }
            // A count of 255 is left untouched, so such a supply does not run down.
            if (mubDrinksLeft != 255) --mubDrinksLeft;
            npc.CloseEyes();
            SetState(4, 107);
            break;
        }
        case 107: {
            // Reckoned in single precision with the factor just below a fifth, as the drinkers always were.
            const uint8_t hobby = Hobby(0);
            const float raised = static_cast<float>(mubBloodAlcohol) + static_cast<float>(hobby) * 0.19999999f;
            // The fraction is dropped and the result capped at 100 before it goes back into a
            // byte. A level of 30 with a hobby of 52 gives about 40.4 and is stored as 40; a level
            // of 95 gives about 105.4 and is stored as 100.
            mubBloodAlcohol = static_cast<uint8_t>(std::min(static_cast<uint32_t>(raised), 100u));
            npc.SetViewCone(1);
            ReturnToDutyStandardProcedure();
            break;
        }
        case 112: {
            KRElement* monkey = mpTheMonkey;
            if (monkey == nullptr) {
                ReturnToDutyStandardProcedure();
                break;
            }
            // He fires if a cartridge is left and the monkey is either posing or flagged. The
            // substate stays 112 after a shot, so the next finished action brings him back to this
            // test. Otherwise he settles in 113 and watches for 200.
            if (mubCartridgesLeft > 0 && (RunningCommandOf(monkey) == kDistractingPose || mbMonkeyFlag != 0)) {
                KRSequenceManager* manager = mpSequenceManager != nullptr ? mpSequenceManager : KRSequenceManager::mpInstance;
                if (manager != nullptr) {
                    auto* shot = new KRSequenceElement;
                    shot->AsPhysicsOperation(0, KRcommandFire, &npc, monkey->GetMapPoint(), nullptr, 0, 0, 0, 0);
                    manager->LaunchSequenceElement(shot);
                }
                --mubCartridgesLeft;
                // Tested after the shot is counted: going from 4 cartridges to 3 already makes the
                // animal flee, and so does each later shot.
                if (mubCartridgesLeft <= 3) {
                    if (auto* animal = dynamic_cast<KRElementActorAnimal*>(monkey)) animal->Flee(false);
                }
            } else {
                npc.SetViewTarget(monkey, true);
                npc.SetViewCone(8);
                SetState(4, 113);
                LaunchTimer(200);
            }
            break;
        }
        default: break;
    }
}

// Performs one step of the look-around for the current substate. The caller must have found the
// counter above zero, because it is lowered first and a zero byte would wrap to 255.
void KRArtificialMalignity::LookAroundStep() {
    using namespace suspicious_reactions;
    KRElementActorNPC& npc = *mpOwner;
    --mubLookAroundCounter;
    // Eight of sixteen sectors is half a turn, so successive steps swing between two opposite
    // directions: 3, then 11, then 3 again.
    mubLookDirection = static_cast<uint8_t>((mubLookDirection + 8) & 15);
    // A negative random value is raised to zero before the unsigned conversion, which would
    // otherwise turn it into an enormous wait.
    auto randomWait = [](uint32_t base) { return base + static_cast<uint32_t>(std::max<int16_t>(RandomValue(0, 0, 20), 0)); };
    switch (mulSubstate) {
        case 78:
            // Clearing the counter before raising the timer event matters: the event then reaches
            // LookAroundOver, and through it the next seek direction, instead of coming back to
            // this step.
            mubLookAroundCounter = 0;
            ThinkOn(kTimerExpired);
            break;
        case 81:
            FaceTo(mubLookDirection, false);
            npc.SetViewCone(2);
            LaunchTimer(ShortWait());
            break;
        case 90: {
            npc.SetViewCone(17);
            // The remainder less one gives -1, 0 or 1, so he strays at most one sector from the
            // lost one's heading. The mask on the next line handles the wrap: sector 0 with -1
            // becomes 15.
            const int wobble = static_cast<int>(static_cast<uint32_t>(vardrand()) % 3) - 1;
            const auto direction = static_cast<uint16_t>((mvLostTargetDirection.GetSector0to15(1.0f) + wobble) & 15);
            LaunchTimer(ShortWait());
            GoTo(TenAlong(OwnPosition(), direction), kGoKeepSector | kGoStraightOnly | kGoPatrol);
            break;
        }
        case 91: {
            const bool still = mvLostTargetDirection.x == 0.0f && mvLostTargetDirection.y == 0.0f;
            // A zero vector has no direction to convert, so 666 is handed over in place of the
            // sector, as in the searches here that start without a heading.
            SeekArea(OwnPosition(), 300, 2, still ? 666 : FlatSector(mvLostTargetDirection));
            break;
        }
        case 96:
            npc.SetViewCone(17);
            // Since the look direction was turned by half a circle above, repeated steps send him
            // running ten units one way and then ten the other.
            GoTo(TenAlong(OwnPosition(), mubLookDirection), kGoRun | kGoKeepSector | kGoStraightOnly);
            LaunchTimer(ShortWait());
            break;
        case 102:
            npc.SetViewCone(17);
            SeekArea(OwnPosition(), 300, 4, 666);
            break;
        case 109:
            // While the snake is not down he keeps waiting in slices of 20, each costing one
            // count. When the count is spent, LookAroundOver decides whether he goes on to the
            // thing that caught his attention.
            if (mpTheSnake != nullptr && IsDown(mpTheSnake)) ReturnToDutyStandardProcedure();
            else LaunchTimer(20);
            break;
        case 116: {
            // The draw lies between 0 and 8191. With a probability of 0 it passes below 2048, one
            // time in four, and from 6144 upwards it passes every time.
            const uint32_t r = static_cast<uint32_t>(vardrand()) & 8191;
            // Without watch points there is nothing to pick.
            if (r < muwWatchProbability + 2048u && mubWatchPointCount > 0) {
                // At most the first three watch points are used. The test above keeps the count
                // from being zero, which the remainder on the next line requires.
                const uint8_t count = std::min<uint8_t>(mubWatchPointCount, 3);
                const QLGeoPoint2D point = mpointWatch[r % count];
                const auto direction = FlatSector(point - npc.GetMapPoint());
                // A point in the sector he last turned to causes no new turn, though the timer and
                // the rising probability carry on as usual.
                if (direction != mubLastWatchDirection) {
                    Face(point, false);
                    mubLastWatchDirection = static_cast<uint8_t>(direction);
                }
            }
            // The sum is formed in a wider type and limited to 8192 before narrowing, so a large
            // increment cannot wrap the probability back to a small value.
            muwWatchProbability = static_cast<uint16_t>(std::min<uint32_t>(muwWatchProbability + muwWatchIncrement, 8192));
            LaunchTimer(10);
            break;
        }
        case 119:
            // First of three looks that repeat while the count lasts. Facing 5 he turns to 7, then
            // 120 adds 12 and the mask gives 3, two sectors to the other side. After that 121
            // looks at the place of interest again.
            FaceTo(static_cast<uint16_t>((npc.mpSprite->muwDirection + 2) & 15), false);
            npc.SetViewCone(0);
            SetState(4, 120);
            LaunchTimer(randomWait(40));
            break;
        case 120:
            FaceTo(static_cast<uint16_t>((npc.mpSprite->muwDirection + 12) & 15), false);
            npc.SetViewCone(0);
            SetState(4, 121);
            LaunchTimer(randomWait(40));
            break;
        case 121:
            Cover();
            npc.SetViewTarget(mposInterest, true);
            npc.SetViewCone(8);
            SetState(4, 119);
            LaunchTimer(randomWait(60));
            break;
        default:
            FaceTo(mubLookDirection, false);
            npc.SetViewCone(0);
            LaunchTimer(ShortWait());
            break;
    }
}

// Without a profile each hobby reads as 0, which makes the tests for an interest fail. The index
// must lie within the profile's hobby array.
uint8_t KRArtificialMalignity::Hobby(int index) const {
    return mpProfile != nullptr ? mpProfile->maubHobbies[index] : 0;
}

// Decides what follows once the look-around count is spent. The check at the top lets the helpers
// for these substates use their comrade, object or target without testing it again, so a new
// substate that relies on one belongs in these conditions.
void KRArtificialMalignity::LookAroundOver(KRStimulus& stimulus) {
    KRElementActorNPC& npc = *mpOwner;
    const KRsubstate s = mulSubstate;
    // The reactions that work on a comrade, an object, a gun or a target need it.
    const bool needsComrade = s == 84 || s == 87 || s == 94 || s == 95;
    const bool needsObject = s == 103 || s == 104 || s == 105;
    // Substate 99 is left out because CountWatchersOfHer works from the list of watchers and the
    // place of interest, not from the counterpart.
    const bool needsTarget = s >= 97 && s <= 100 && s != 99;
    if ((needsComrade && mpComradeOfInterest == nullptr) ||
        (needsObject && dynamic_cast<KRElementObject*>(mpStimulusSource) == nullptr) ||
        (needsTarget && mpCounterpart == nullptr) || (s == 87 && mpGattlingServed == nullptr)) {
        ReturnToDutyStandardProcedure();
        return;
    }
    switch (s) {
        case 78: LookToNextSeekDirection(); break;
        case 80: GoToGunOrThrower(); break;
        case 83: SeekArea(OwnPosition(), 300, 25, 666); break;
        case 84: RouseComrade(); break;
        case 87: ShowGunnerHisGun(stimulus); break;
        case 94: AskComradeForHelp(); break;
        case 95:
            mpComradeOfInterest->Say(KRremarkNo, 0);
            ReturnToDutyStandardProcedure();
            break;
        case 97:
            // If he is too drunk, may not be distracted or lacks the interest, he stays in 97 and
            // the same question is put again after 230.
            if (mubBloodAlcohol <= 50 && MayBeDistracted() && Hobby(1) != 0) ApproachCharmer();
            else LaunchTimer(230);
            break;
        case 99: CountWatchersOfHer(); break;
        case 100: WatchHerAgain(); break;
        case 101:
            // A failed move also leads here, but the flag is raised by a timer that has really run
            // out.
            if (stimulus.mulKind == kTimerExpired) mbCharmedWait = 1;
            break;
        case 103: case 104: FollowCardTrail(); break;
        case 105: GoForBottle(); break;
        case 108: case 115: SeekArea(OwnPosition(), 200, 6, 666); break;
        case 109:
            // He inspects the source of his attention if it still exists and the snake is not
            // known to be down. The count of 3 set below goes with him into state 3.
            if ((mpTheSnake != nullptr && IsDown(mpTheSnake)) || mpStimulusSource == nullptr) {
                ReturnToDutyStandardProcedure();
                break;
            }
            SetState(3, 52);
            mubLookAroundCounter = 3;
            GoNear(Position(mpStimulusSource, false), 10, 0);
            break;
        case 110: KeepWatchingMonkey(); break;
        case 111: LookAtMonkeyAgain(); break;
        case 116: SearchCharly(); break;
        case 117:
            // A running macro is resumed by restoring its duty substate before the next command is
            // executed. Without one the ordinary return to duty applies.
            if (mbMacroRunning != 0) {
                SetState(2, 133);
                npc.SetViewCone(0);
                ExecuteNextMacroCommand(false);
            } else {
                ReturnToDutyStandardProcedure();
            }
            break;
        case 118:
            // One last look at the place of interest. Substate 79 has no case of its own here, so
            // with the count at zero the timer of 60 ends in the default and he returns to duty.
            SetState(4, 79);
            mubLookAroundCounter = 0;
            Face(mposInterest, false);
            npc.SetViewTarget(mposInterest, false);
            npc.SetViewCone(9);
            LaunchTimer(60);
            break;
        default: ReturnToDutyStandardProcedure(); break;
    }
}

// Needs a counterpart, which LookAroundOver has checked for 97 and 100. State 3 is set before the
// move and the timer, so their outcome is handled by the seeking reaction.
void KRArtificialMalignity::ApproachCharmer() {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* target = mpCounterpart;
    npc.SetViewTarget(target, false);
    npc.SetViewCone(8);
    SetState(3, 26);
    GoNear(Position(target, false), 15, 0);
    LaunchTimer(20);
}

// Uses up the seek directions one at a time, a look of 80 for each. The zero count makes the timer
// come straight back here through LookAroundOver, and an empty list moves him on to the next seek
// point.
void KRArtificialMalignity::LookToNextSeekDirection() {
    KRElementActorNPC& npc = *mpOwner;
    if (mlistSeekDirections.IsEmpty()) {
        SeekNextPoint();
        return;
    }
    FaceTo(mlistSeekDirections[0], false);
    mlistSeekDirections.Delete(0);
    npc.SetViewCone(2);
    mubLookAroundCounter = 0;
    SetState(4, 78);
    LaunchTimer(80);
}

// After a blast: to the Gatling gun he can serve, else after the thrower.
void KRArtificialMalignity::GoToGunOrThrower() {
    KRElementActorNPC& npc = *mpOwner;
    KRElementObject* gun = mpGattlingServed;
    if (gun != nullptr && npc.HasAnimation(68)) {
        npc.SetViewTarget(gun, true);
        npc.SetViewCone(8);
        SetState(3, 55);
        mpStimulusSource = gun;
        QLGeoVector2D facing;
        facing.SetSector0to15(static_cast<uint8_t>(gun->mpSprite->muwDirection & 15), 1.0f);
        mposInterest = Position(gun, false);
        // Subtracting the gun's facing puts the goal fifteen units behind it. With a facing of (1,
        // 0) and the gun at x 100 he heads for x 85.
        mposInterest.mfX -= facing.x * 15.0f;
        mposInterest.mfY -= facing.y * 15.0f;
        GoTo(mposInterest, kGoRun);
    } else if (mbThrowerLocated != 0) {
        Say(KRremarkWhoThrewDynamite, 0);
        // No one was seen, so any older heading and lost target are wiped. Left in place, they
        // would steer the later search after the wrong person.
        mvLostTargetDirection = QLGeoVector2D(0.0f, 0.0f);
        mpLostTarget = nullptr;
        SetState(3, 14);
        npc.SetViewCone(2);
        GoTo(mposInterest, AnswerQuestion(15, false) ? kGoRun : 0);
    } else {
        ReturnToDutyStandardProcedure();
    }
}

void KRArtificialMalignity::RouseComrade() {
    using namespace suspicious_reactions;
    KRElementActorNPC* comrade = mpComradeOfInterest;
    // A comrade whose AI state is no longer 0 needs no rousing. Otherwise his posture picks the
    // command, and the substate set with it picks the ending in SuspiciousActionDone: 86 also
    // tells the comrade to calm down, 88 does not.
    if (comrade->mulAIState != 0) {
        if (mbComradeFoundKilled != 0) SeekArea(OwnPosition(), 300, 25, 666);
        else ReturnToDutyStandardProcedure();
    } else if (comrade->meActionState == kRestsLyingDown) {
        LaunchInteraction(KRcommandWakeComrade, comrade, 0);
        SetState(4, 88);
    } else {
        LaunchInteraction(KRcommandVillainKick, comrade, 0);
        SetState(4, 86);
    }
}

// The woken gunner is shown his gun.
void KRArtificialMalignity::ShowGunnerHisGun(KRStimulus& stimulus) {
    KRStimulus shown(kSeesObject, KRStimulus::kObject);
    shown.mpElement = mpGattlingServed;
    // This overwrites the caller's stimulus, so nothing after the call may rely on the original
    // kind or element. On the path from Think it is a working copy that changes. The gun is
    // forgotten afterwards, so it is shown once.
    stimulus = shown;
    mpComradeOfInterest->Think(stimulus);
    mpGattlingServed = nullptr;
    ReturnToDutyStandardProcedure();
}

void KRArtificialMalignity::AskComradeForHelp() {
    KRElementActorNPC& npc = *mpOwner;
    KRElementActorNPC* comrade = mpComradeOfInterest;
    KRElement* target = mpCounterpart;
    const QLGeoVector2D apart = comrade->GetMapPoint() - npc.GetMapPoint();
    if (apart.MaxNorm() <= 40.0f) {
        Say(KRremarkNeedHelp, 0);
        npc.SetViewTarget(comrade, true);
        // The squared distance is compared with 120 squared, which saves a root: an offset of (30,
        // 40) gives 2500 and passes.
        if (apart.x * apart.x + apart.y * apart.y < 14400.0f) npc.SetViewCone(7);
        SetState(4, 95);
        LaunchTimer(50);
    } else if (target == nullptr) {
        // LookAroundOver vouches for the comrade in 94 but not for the target, and the walk below
        // keeps his eyes on that target.
        ReturnToDutyStandardProcedure();
    } else {
        SetState(3, 25);
        npc.SetViewTarget(target, false);
        npc.SetViewCone(8);
        SetAlertStatus(1, false);
        GoNear(Position(comrade, false), 20, 0);
    }
}

void KRArtificialMalignity::CountWatchersOfHer() {
    KRElementActorNPC& npc = *mpOwner;
    GatherWatchers();
    SetState(4, 100);
    // GatherWatchers puts himself first, so a count above one means company and entry 1 is the
    // first other watcher. WatchHerAgain reads the same list when the timer ends in substate 100.
    if (mlistUs.Count() > 1) {
        SetAlertStatus(1, false);
        // Among watchers he no longer counts as suspicious of her.
        muwSuspectLevels[kSuspicionRamp] = 0;
        mpComradeOfInterest = mlistUs[1];
        npc.SetViewTarget(mlistUs[1], true);
        npc.SetViewCone(11);
        LaunchTimer(10);
    } else {
        npc.SetViewTarget(mposInterest, true);
        npc.SetViewCone(8);
        LaunchTimer(6);
    }
}

void KRArtificialMalignity::WatchHerAgain() {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* target = mpCounterpart;
    auto* human = dynamic_cast<KRElementActorHuman*>(target);
    // Alone in the list, he goes to her. In company he stays back and watches, provided he can
    // still detect her.
    if (mlistUs.Count() == 1 && mlistUs[0] == &npc) {
        ApproachCharmer();
    } else if (human != nullptr && npc.IsDetecting360Degrees(human)) {
        npc.SetViewTarget(target, true);
        npc.SetViewCone(8);
        SetState(4, 97);
        // The keener the interest, the shorter the wait: a hobby value of 80 gives 70, while 0
        // gives 230.
        LaunchTimer(static_cast<uint32_t>((100 - Hobby(1)) * 2 + 30));
    } else {
        ReturnToDutyStandardProcedure();
    }
}

void KRArtificialMalignity::GoForBottle() {
    KRElementActorNPC& npc = *mpOwner;
    auto* object = dynamic_cast<KRElementObject*>(mpStimulusSource);
    // Above 50 the drink already in him is reason enough. Below that he must be open to
    // distraction and have the taste for it.
    if (mubBloodAlcohol > 50 || (MayBeDistracted() && Hobby(0) != 0)) {
        mpBottleHandOver = object;
        SetState(3, 34);
        npc.SetViewTarget(object, true);
        npc.SetViewCone(9);
        GoNear(Position(object, false), 15, 0);
    } else {
        ReturnToDutyStandardProcedure();
    }
}

void KRArtificialMalignity::KeepWatchingMonkey() {
    KRElementActorNPC& npc = *mpOwner;
    ++muwMonkeyWatchCounter;
    KRElement* monkey = mpTheMonkey;
    if (mbMonkeyFlag != 0 || monkey == nullptr) {
        ReturnToDutyStandardProcedure();
        return;
    }
    const bool runs = RunningCommandOf(monkey) == kDistractingPose;
    // He puts up with 20 rounds while the monkey poses but 5 when it does not. The counter was
    // raised first, so an idle monkey loses him on the sixth round.
    const bool goesOn = muwMonkeyWatchCounter <= (runs ? 20 : 5) && MayBeDistracted() && Hobby(4) > 50;
    if (!goesOn) {
        ReturnToDutyStandardProcedure();
    } else if (runs) {
        mposInterest = Position(monkey, false);
        SetState(3, 56);
        npc.SetViewTarget(monkey, false);
        GoNear(mposInterest, 40, kGoKeepViewDirection);
        LaunchTimer(20);
    } else {
        mubLookAroundCounter = 0;
        LaunchTimer(20);
    }
}

void KRArtificialMalignity::LookAtMonkeyAgain() {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* monkey = mpTheMonkey;
    if (monkey == nullptr) {
        ReturnToDutyStandardProcedure();
    } else if (RunningCommandOf(monkey) == kDistractingPose) {
        // Rounds are counted here while the monkey poses. Up to 20 he keeps looking in slices of
        // 20; past that, or once the monkey is flagged, his patience ends.
        ++muwMonkeyWatchCounter;
        if (mbMonkeyFlag == 0 && muwMonkeyWatchCounter <= 20) {
            mubLookAroundCounter = 0;
            LaunchTimer(20);
        } else {
            SetState(4, 112);
            npc.SetViewTarget(monkey, true);
            npc.SetViewCone(11);
            // Raises the end of an action although none was launched, to enter the case for 112
            // where he may shoot. The substate must already be 112 for the event to find it.
            ThinkOn(kActionDone);
        }
    } else {
        npc.SetViewTarget(monkey, true);
        npc.SetViewCone(8);
        SetState(4, 113);
        LaunchTimer(200);
    }
}

// Rebuilds the list from scratch with himself as the first entry, which its readers depend on.
// Without an engine he is left as the sole watcher.
void KRArtificialMalignity::GatherWatchers() {
    using namespace suspicious_reactions;
    KRElementActorNPC& npc = *mpOwner;
    mlistUs.Destroy();
    mlistUs.InsertLast(&npc);
    if (KREngine::mpEngine == nullptr) return;
    const float r = static_cast<float>(muwStandardViewPolygonRadius);
    const QLGeoPoint2D here = npc.GetMapPoint();
    for (KRElementActorNPC* other : KREngine::mpEngine->mlistNPC) {
        if (other == nullptr || other == &npc || IsDown(other) || other->mulAIState == 0) continue;
        const QLGeoPoint2D there = other->GetMapPoint();
        // A rough box test that discards distant villains before the detection test. The vertical
        // reach is scaled by the flattening factor of the view.
        if (std::abs(there.x - here.x) > r || std::abs(there.y - here.y) > r * KRElementActorNPC::kFlatY) continue;
        if (npc.IsDetecting360Degrees(other) && mlistUs.Find(other) < 0) mlistUs.InsertLast(other);
    }
}

void KRArtificialMalignity::FollowCardTrail() {
    KRElementActorNPC& npc = *mpOwner;
    auto* card = dynamic_cast<KRElementObject*>(mpStimulusSource);
    // Taken before any SetState below. It separates the first look at the trail, where he may be
    // puzzled, from the second one in 104, where he gives up.
    const bool atStart = mulSubstate == 103;
    DeleteSeenCard(card);
    auto walkTo = [&](KRElementObject* next, int32_t cone, KRsubstate substate) {
        mpStimulusSource = next;
        SetState(3, substate);
        npc.SetViewCone(cone);
        GoNear(CardPosition(next), 15, 0);
    };
    auto puzzled = [&] {
        Say(KRremarkWhoDroppedCards, 0);
        SetState(4, 104);
        // Four look-around steps follow in 104, and the next expiry returns to this method with
        // the start flag false. A trail that still leads nowhere then ends in an area search or a
        // return to duty.
        mubLookAroundCounter = 4;
        npc.SetViewCone(0);
        LaunchTimer(10);
    };
    // While the allowance lasts he goes card by card, and a count is spent even if no next card is
    // found. With it used up he heads for the final card and drops those in between.
    if (mubCardsToFollow > 0) {
        --mubCardsToFollow;
        if (KRElementObject* next = GetNextSeenCard(card)) walkTo(next, 1, 30);
        else if (atStart) puzzled();
        else SeekArea(OwnPosition(), 200, 6, 666);
        return;
    }
    if (KRElementObject* last = GetFinalSeenCard()) {
        DeleteSeenCardsBetween(card->mfTrailValue, last->mfTrailValue);
        walkTo(last, 0, 33);
    } else if (atStart) {
        puzzled();
    } else {
        ReturnToDutyStandardProcedure();
    }
}
