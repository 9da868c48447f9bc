// The attacking villain after the shooting: listening after a shot, hunting
// a target he lost, taking a character prisoner, manning his Gatling gun,
// dealing with a comrade gone berserk, chasing, and walking a surround
// path. A step that needs the target and finds none takes a new battle
// overview rather than acting on nothing.
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"

namespace {
// The gunner's posture at the gun and the sprite row of manning it.
constexpr uint32_t kHuntPostureAtGun = 13;
constexpr uint32_t kHuntGunRow = 68;
// Go-to flags of a pursuit after a rider.
constexpr uint16_t kHuntRiderPursuit = KRArtificialIntelligence::kGoRun | KRArtificialIntelligence::kGoPatrol |
                                       KRArtificialIntelligence::kGoMayBorrowHorse | KRArtificialIntelligence::kGoAnyHorse;
// Within this squared distance a character can be taken prisoner.
constexpr float kHuntPrisonerReach = 2500.0f;

// The villain's own manager goes first and the global instance stands in for it; the result can
// still be null, which HuntLaunch checks.
KRSequenceManager* HuntManager(KRSequenceManager* own) { return own != nullptr ? own : KRSequenceManager::mpInstance; }

// Appends one quick command to a sequence under construction. The step number gives its place in
// the order: HuntGatlingStandDown turns in step 1 and leaves the gun in step 2.
void HuntAddQuick(KRSequence* sequence, uint16_t step, KRcommand command, KRElement* subject, uint32_t value) {
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(step, command, subject, value, false,
                             KRSequenceElement::kNoAnimation, false);
    element->AppendToSequence(sequence);
}

// Takes over the sequence in every case: it goes to the manager, or is deleted here when there is
// no manager or nothing was appended. Callers must not touch it afterwards.
void HuntLaunch(KRSequenceManager* own, KRSequence* sequence) {
    KRSequenceManager* manager = HuntManager(own);
    if (manager == nullptr || sequence->mlstElements.Count() == 0) {
        delete sequence;
        return;
    }
    manager->LaunchSequence(sequence);
}

// The length is tested before the entry is read, so a sprite with a short table simply lacks the
// animation: number 68 needs at least 69 entries. An entry of kNoRow counts as missing too. The
// element must have a sprite.
bool HuntHasRow(const KRElement& element, uint32_t animation) {
    const QLArray<uint16_t>& rows = element.mpSprite->marrayRowOfAnimation;
    return rows.Count() > static_cast<int>(animation) && rows[static_cast<int>(animation)] != KRSprite::kNoRow;
}

// Left squared to save the root, so compare it only with squared limits: kHuntPrisonerReach of
// 2500 means 50 map units.
float HuntSquareDistance(const KRElement& a, const KRElement& b) {
    const QLGeoVector2D d = b.mpSprite->mPositionMap - a.mpSprite->mPositionMap;
    return d.x * d.x + d.y * d.y;
}
}  // namespace

// Picks the handler by substate alone; each handler then sorts by stimulus kind. Substate 179
// belongs with the hunt although the prisoner's steps 175 to 178 lie between. The stimulus is
// reported as handled even when no branch takes it.
bool KRArtificialMalignity::ThinkHunt(KRStimulus& stimulus) {
    const KRsubstate s = mulSubstate;
    if (s == 170 || s == 171) HuntListening(stimulus);
    else if ((s >= 172 && s <= 174) || s == 179) HuntHunting(stimulus);
    else if (s >= 175 && s <= 178) HuntPrisoner(stimulus);
    else if (s >= 180 && s <= 182) HuntGatling(stimulus);
    else if (s == 183 || s == 184) HuntBerserkComrade(stimulus);
    else if (s == 185) HuntChase(stimulus);
    else if (s >= 186 && s <= 188) HuntSurround(stimulus);
    return true;
}

// The last resort of the listening, hunting, Gatling and berserk-comrade handlers. The prisoner,
// chase and surround steps answer kGoesBerserk themselves and do not come here, so a menace order
// has no effect on them.
bool KRArtificialMalignity::HuntShared(KRStimulus& stimulus) {
    switch (stimulus.mulKind) {
        case kGoesBerserk: GoBerserk(); return true;
        case kMenaceOrder:
            CallMenaceStandardProcedure(dynamic_cast<KRElementActorPC*>(stimulus.mpElement));
            return true;
        default: return false;
    }
}

// Stores where and in which direction the target vanished, for a later run to mposInterest. A null
// element leaves the earlier notes untouched. With pursue set, the next HuntTimer treats the
// target as lost and decides whether to run after him.
void KRArtificialMalignity::HuntNoteLossOfSight(KRElement* lost, bool pursue) {
    if (lost == nullptr) return;
    mposInterest = Position(lost, true);
    mvLostTargetDirection = lost->GetMotionDirection();
    mpLostTarget = lost;
    if (pursue) mbSeekingLostTarget = 1;
}

// Only noise types 4 and 5 count here; other noises leave state and timer as they are.
void KRArtificialMalignity::HuntShotHeard(const KRnoise& noise) {
    if (noise.mulType != 4 && noise.mulType != 5) return;
    KRElementActorNPC& npc = *mpOwner;
    if (mpCounterpart == nullptr) {
        GetBattleOverview(false);
        return;
    }
    // He looks toward the noise, but the point of interest becomes the target's position. When the
    // timer runs out in substate 170, HuntListening faces mposInterest, so he turns back to his
    // target before taking the overview.
    npc.SetViewTarget(noise.mposition, true);
    npc.SetViewCone(8);
    mposInterest = Position(mpCounterpart, false);
    SetState(10, 170);
    LaunchTimer(20);
}

// Decides whether he runs after a lost target himself. A target of type 2 is followed only with
// mubIQ of 19 or less: with mubHobby 50 and mubIQ 20 the answer is no for such a target, yet yes
// for another kind if he may be distracted. No target counts as not being of type 2.
bool KRArtificialMalignity::HuntPursuitCheck() {
    KRElement* target = mpCounterpart;
    const bool object = target != nullptr && GetTargetType(target) == 2;
    return MayBeDistracted() && mubHobby < 51 && (!object || mubIQ <= 19);
}

// Substate 170 reacts in full to what he sees and hears. Substate 171 only adds newcomers to
// mlistThem, without duplicates, and leaves the reaction to the overview at the end of its timer.
void KRArtificialMalignity::HuntListening(KRStimulus& stimulus) {
    KRElement* element = stimulus.mpElement;
    const bool listening = mulSubstate == 170;
    switch (stimulus.mulKind) {
        case kSees:
            if (listening) EventViewStandardProcedure(element);
            else if (element != nullptr && mlistThem.Find(element) < 0) mlistThem.InsertLast(element);
            break;
        case kIdentifies:
            if (listening) EventIdentifyStandardProcedure(element);
            break;
        case kHears:
            if (listening) EventHearStandardProcedure(stimulus.mnoise);
            break;
        case kTimerExpired:
            if (listening) Face(mposInterest, false);
            GetBattleOverview(false);
            break;
        case kSeesObject: {
            auto* object = dynamic_cast<KRElementObject*>(element);
            // A lit charge is the only object a listener turns to.
            if (object != nullptr && object->GetObjectType() == KRElementObject::kTypeDynamite)
                EventSeesObjectStandardProcedure(object);
            break;
        }
        case kComradeInTrouble:
            if (listening)
                EventFriendInTroubleStandardProcedure(dynamic_cast<KRElementActorNPC*>(element), stimulus.mposition);
            break;
        default: HuntShared(stimulus); break;
    }
}

// The timer drives the hunt: 172 passes to 173, and 173 lets HuntTimer decide. Substate 174 is the
// walk to a target that is down, and 179 waits for an action to finish before he returns to duty.
void KRArtificialMalignity::HuntHunting(KRStimulus& stimulus) {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* element = stimulus.mpElement;
    const KRsubstate s = mulSubstate;
    switch (stimulus.mulKind) {
        case kSees: EventViewStandardProcedure(element); break;
        case kIdentifies: EventIdentifyStandardProcedure(element); break;
        case kHears: EventHearStandardProcedure(stimulus.mnoise); break;
        case kMoveDone:
            // Only the walk to a downed target has something to do on arrival; a finished move in
            // the other substates is ignored.
            if (s != 174) break;
            if (mpCounterpart == nullptr) {
                GetBattleOverview(false);
            } else if (IsDown(mpCounterpart)) {
                npc.SetViewTarget(mpCounterpart, true);
                auto* sequence = new KRSequence;
                HuntAddQuick(sequence, 1, KRcommandLookAround, &npc, 40);
                HuntLaunch(mpSequenceManager, sequence);
                npc.SetViewCone(7);
                // The substate stays 174, so this timer ends in the return to duty below, once he
                // has had time to look around.
                LaunchTimer(30);
            }
            break;
        case kMoveFailed: ReturnToDutyStandardProcedure(); break;
        case kActionDone:
            if (s == 179) ReturnToDutyStandardProcedure();
            break;
        case kTimerExpired:
            if (s == 172) {
                SetState(10, 173);
                SetAlertStatus(1, false);
                React(10, false);
            } else if (s == 174) {
                ReturnToDutyStandardProcedure();
            } else if (s == 173) {
                HuntTimer();
            }
            break;
        case kSeesBody: EventSeesBodyStandardProcedure(dynamic_cast<KRElementActorNPC*>(element)); break;
        case kSeesObject: EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(element)); break;
        case kComradeInTrouble:
            EventFriendInTroubleStandardProcedure(dynamic_cast<KRElementActorNPC*>(element), stimulus.mposition);
            break;
        case kSeesSnake: IdentifySnakeStandardProcedure(); break;
        case kFallsInLove: FallInLoveStandardProcedure(element); break;
        default: HuntShared(stimulus); break;
    }
}

// The cases are tried in order: a target just lost, a target that is down, a target of type 2
// worth searching for, and otherwise the return to duty. Each ends in a new state or a standard
// procedure.
void KRArtificialMalignity::HuntTimer() {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* target = mpCounterpart;
    if (mbSeekingLostTarget != 0) {
        // Cleared before the decision, so one loss of sight gives one pursuit or one call for
        // help; the next timer goes on to the cases below.
        mbSeekingLostTarget = 0;
        if (HuntPursuitCheck()) {
            Say(KRremarkIWillGetYou, 0);
            SetState(3, 14);
            npc.SetViewCone(2);
            // The cast gives null for a missing or non-human target, which then counts as not
            // riding. Question 15, which decides between running and walking, is asked only when
            // the target is no rider.
            const auto* human = dynamic_cast<const KRElementActorHuman*>(target);
            const bool rider = human != nullptr && (human->mulType & 0xF) == KRelementTypePC && human->IsRiding();
            const uint16_t flags = rider ? kHuntRiderPursuit : (AnswerQuestion(15, false) ? kGoRun : 0);
            GoTo(mposInterest, flags);
            return;
        }
        // Too far, too drunk or too wise to run after him: help is called to the place.
        CreateListOfBigBrothersYouCanAlert(mposInterest, Frame(), 11, false);
        Cover();
        mubLookAroundCounter = 6;
        npc.SetViewTarget(mposInterest, true);
        npc.SetViewCone(8);
        SetState(4, 119);
        LaunchTimer(60);
        return;
    }
    if (target != nullptr && IsDown(target)) {
        // The substate must be 174 before the walk starts, since HuntHunting examines the downed
        // target on arrival only in that substate.
        SetState(10, 174);
        GoNear(Position(target, false), 30, 0);
        return;
    }
    const uint8_t hobby = mubHobby;
    // Indoors mubHobby does not matter. Outdoors a value of 51 or more rules the search out unless
    // he has a stationary post: with 80 and no post he returns to duty. A mubBloodAlcohol above 50
    // rules it out everywhere.
    if (target != nullptr && GetTargetType(target) == 2 && mubBloodAlcohol <= 50 &&
        (!IsOutdoors() || hobby < 51 || mbStationaryPost != 0)) {
        // The same limit as in HuntPursuitCheck: above 19 he searches the area around the target,
        // at 19 or below he walks straight up to it.
        if (mubIQ > 19) {
            SeekArea(Position(target, false), 200, 2, 666);
        } else {
            SetState(3, 66);
            mposInterest = Position(target, false);
            GoNear(mposInterest, 50, 0);
        }
        return;
    }
    ReturnToDutyStandardProcedure();
}

// Runs 175 to 178 in order: get up if need be, turn to the target, check the distance and punch,
// then wait for the punch to end. Substate 178 is also entered from MenaceMoveDone, so its ending
// here serves the menace as well.
void KRArtificialMalignity::HuntPrisoner(KRStimulus& stimulus) {
    KRElementActorNPC& npc = *mpOwner;
    const uint32_t kind = stimulus.mulKind;
    if (kind == kGoesBerserk) {
        GoBerserk();
        return;
    }
    KRElement* target = mpCounterpart;
    switch (mulSubstate) {
        case 175:
            if (kind != kActionDone) break;
            // Set before the getting up begins, because the kActionDone that follows has to be met
            // by 176. When he need not get up, ThinkOn supplies that same stimulus, so both ways
            // meet in the next step.
            SetState(10, 176);
            if (npc.mpSprite->mulPosture == 2) {
                auto* sequence = new KRSequence;
                HuntAddQuick(sequence, 1, KRcommandGetUp, &npc, 0);
                HuntLaunch(mpSequenceManager, sequence);
            } else {
                ThinkOn(kActionDone);
            }
            break;
        case 176:
            if (kind != kActionDone) break;
            npc.SetViewCone(2);
            if (target != nullptr) {
                Face(Position(target, false), false);
                SetState(10, 177);
                React(10, false);
            } else {
                // With the target gone there is nobody to seize, so he leaves the prisoner steps
                // and looks around instead.
                SetState(4, 79);
                mubLookAroundCounter = 3;
                LaunchTimer(60);
            }
            break;
        case 177:
            if (kind != kTimerExpired) break;
            if (target != nullptr) npc.SetViewTarget(target, true);
            npc.SetViewCone(8);
            // The target may have moved while he turned, so the distance is measured only now.
            // Exactly 50 units still allows the punch; anything farther leads to a new overview.
            if (target != nullptr && HuntSquareDistance(npc, *target) <= kHuntPrisonerReach) {
                LaunchInteraction(KRcommandPunch, target, 0);
                SetState(10, 178);
            } else {
                GetBattleOverview(false);
            }
            break;
        default:
            if (kind == kActionDone) GetBattleOverview(false);
            break;
    }
}

// The gunner goes round between 180, where a short timer leads to the next shot, and 181, where he
// waits for the shot to end. When no enemy is found he watches in 182, and if that timer runs out
// he stands down.
void KRArtificialMalignity::HuntGatling(KRStimulus& stimulus) {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* element = stimulus.mpElement;
    const KRsubstate s = mulSubstate;
    switch (stimulus.mulKind) {
        case kSees:
            if (s == 182) EventViewStandardProcedure(element);
            else EventViewAnotherGuyStandardProcedure(element);
            break;
        case kIdentifies:
            if (s == 182) EventIdentifyStandardProcedure(element);
            break;
        case kLosesSight:
            if (s != 180) break;
            HuntNoteLossOfSight(element, true);
            // Losing someone other than the current target is noted, but does not make him choose
            // again.
            if (element != nullptr && element == mpCounterpart) GetGattlingBattleOverview();
            break;
        case kActionDone:
            if (s != 181) break;
            GetGattlingBattleOverview();
            npc.SetViewCone(6);
            // Set after the overview, so that the timer of 5 finds him in 180 and leads to
            // HuntGatlingFire.
            SetState(10, 180);
            LaunchTimer(5);
            break;
        case kTimerExpired:
            if (s == 180) HuntGatlingFire();
            else if (s == 182) HuntGatlingStandDown();
            break;
        case kSeesObject: EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(element)); break;
        default: HuntShared(stimulus); break;
    }
}

void KRArtificialMalignity::HuntGatlingFire() {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* target = GetNearRandomEnemy(2);
    // Called with null as well, so that the choice is passed on even when no enemy was found.
    Target(target);
    if (target != nullptr) {
        SetAlertStatus(2, false);
        npc.SetViewTarget(target, true);
        npc.SetViewCone(12);
        // The substate comes before the shot, because only 181 answers the kActionDone that ends
        // it.
        SetState(10, 181);
        ShootAt(target, 1);
        return;
    }
    // The alert falls in two stages: to 1 while he keeps watch in 182, and to 0 in
    // HuntGatlingStandDown if the watch ends undisturbed.
    SetAlertStatus(1, false);
    npc.SetViewCone(2);
    SetState(10, 182);
    LaunchTimer(30);
}

void KRArtificialMalignity::HuntGatlingStandDown() {
    KRElementActorNPC& npc = *mpOwner;
    SetAlertStatus(0, false);
    SetState(2, 139);
    npc.SetViewCone(0);
    auto* sequence = new KRSequence;
    // The mask keeps the sector within the sixteen directions, 0 to 15.
    HuntAddQuick(sequence, 1, KRcommandTurn, &npc, static_cast<uint32_t>(npc.mPostFacing.GetSector0to15(1.0f) & 15));
    // He leaves the gun only if he is in the gunner's posture and his sprite has the animation
    // row; otherwise the sequence holds the turn alone.
    if (npc.mpSprite->mulPosture == kHuntPostureAtGun && HuntHasRow(npc, kHuntGunRow))
        HuntAddQuick(sequence, 2, KRcommandLeaveGatling, &npc, 0);
    HuntLaunch(mpSequenceManager, sequence);
}

// In 183 he watches the comrade until the timer runs out; in 184 he has fired and waits for the
// action to end. Both then make the same check, so he goes on firing while the comrade is berserk
// and detected, and otherwise returns to duty.
void KRArtificialMalignity::HuntBerserkComrade(KRStimulus& stimulus) {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* element = stimulus.mpElement;
    const bool watching = mulSubstate == 183;
    switch (stimulus.mulKind) {
        case kSees:
            if (watching) EventViewStandardProcedure(element);
            else EventViewAnotherGuyStandardProcedure(element);
            break;
        case kHears: HuntShotHeard(stimulus.mnoise); break;
        case kMoveDone: case kMoveFailed:
            if (watching) break;
            if (mpCounterpart != nullptr) Face(LastKnownPosition(mpCounterpart), false);
            GetBattleOverview(true);
            break;
        case kTimerExpired: case kActionDone: {
            // Each substate accepts just one of the two stimuli: 183 the timer, 184 the finished
            // action. A timer that expires during 184 compares false with true and is dropped.
            if (watching != (stimulus.mulKind == kTimerExpired)) break;
            KRElementActorNPC* comrade = mpComradeOfInterest;
            if (comrade != nullptr && comrade->mbBerserkFlag != 0 && npc.IsDetecting360Degrees(comrade)) {
                SetState(10, 184);
                npc.SetViewCone(11);
                LaunchInteraction(KRcommandFire, comrade, 0);
            } else {
                ReturnToDutyStandardProcedure();
            }
            break;
        }
        case kSeesObject: EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(element)); break;
        default: HuntShared(stimulus); break;
    }
}

void KRArtificialMalignity::HuntChase(KRStimulus& stimulus) {
    switch (stimulus.mulKind) {
        case kLosesSight:
            // No pursuit flag yet: it is raised when the timer starts the run, which goes to the
            // position noted here.
            HuntNoteLossOfSight(stimulus.mpElement, false);
            React(2, false);
            break;
        case kTimerExpired:
            SetState(3, 14);
            GoTo(mposInterest, kGoRun);
            mbSeekingLostTarget = 1;
            break;
        case kActionDone: ReturnToDutyStandardProcedure(); break;
        case kGoesBerserk: GoBerserk(); break;
        default: break;
    }
}

// In 186 he is still on his way to the start and ignores what he sees; from 187 on he reacts to
// it.
void KRArtificialMalignity::HuntSurround(KRStimulus& stimulus) {
    const KRsubstate s = mulSubstate;
    switch (stimulus.mulKind) {
        case kSees:
            if (s != 186) EventViewStandardProcedure(stimulus.mpElement);
            break;
        case kIdentifies:
            if (s != 186) EventIdentifyStandardProcedure(stimulus.mpElement);
            break;
        // A failed move counts as an arrival, so one unreachable point does not stop the walk.
        // With two points in the trail, the first arrival switches 186 to 187 and starts toward
        // point one, the second toward point two, the third enters 188 and the fourth begins the
        // search.
        case kMoveDone: case kMoveFailed:
            if (s == 186) {
                SetAlertStatus(1, false);
                SetState(10, 187);
            }
            HuntSurroundStep();
            break;
        case kGoesBerserk: GoBerserk(); break;
        default: break;
    }
}

void KRArtificialMalignity::HuntSurroundStep() {
    if (!mlistTrail.IsEmpty()) {
        KRposition* next = mlistTrail[0];
        // Takes only the pointer off the list; the position itself is still needed for GoTo and is
        // freed after it. The trail owns its positions, so whoever removes one must delete it.
        mlistTrail.Delete(0);
        GoTo(*next, kGoRun);
        delete next;
        return;
    }
    // The path walked (or none given): look toward the goal, then search around.
    if (mulSubstate == 187) {
        SetState(10, 188);
        mvLostTargetDirection = QLGeoVector2D(0.0f, 0.0f);
        mpOwner->SetViewCone(2);
        GoNear(mposInterest, 80, kGoRun);
    } else {
        // Reached in 188 after the walk toward the point of interest has ended, whether he got
        // there or not, so the search starts from where he stands.
        SeekArea(OwnPosition(), 300, 8, 666);
    }
}
