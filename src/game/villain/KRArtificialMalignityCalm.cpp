// The villain's calm states: asleep, resting and on duty. Waking up,
// falling asleep at a siesta point, drinking and dozing at the post, the
// patrol path with its waypoint branches and scripts, the ride back to the
// post; every perception, call and distraction goes on to its procedure.
// Also the drunken step along the path, the take-cover sequence and the
// reaction delay that the procedures share.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRCharacterProfile.h"
#include "game/characters/KRElementActorPC.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRHotCorner.h"
#include "game/spatial/KRSiestaPoint.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "platform/zarsdlfw.h"
#include "geometry/QLGeoVector2D.h"

namespace {
constexpr uint32_t kCalmNoAnimation = KRSequenceElement::kNoAnimation;
constexpr uint32_t kCalmPostureDead = 14;

// 30 to 99 ticks at the post.
uint32_t PostWait() { return 30 + static_cast<uint32_t>(vardrand()) % 70; }

// Null comes back for a path without waypoints and for an index outside the list, and an entry may
// itself be null, so callers test the result before they use it.
KRWaypoint* WaypointAt(const KRPath& path, int index) {
    const KRPath::Waypoints* waypoints = path.mpWaypoints;
    return waypoints != nullptr && index >= 0 && index < waypoints->Count() ? (*waypoints)[index] : nullptr;
}

// A size of zero means no action even when the script flag is set. With a size, either the data
// pointer or the script flag is enough, so a caller must still find out which of the two it has.
bool CarriesAction(const KRWaypoint* waypoint) {
    return waypoint != nullptr && waypoint->muwDataSize > 0 && (waypoint->mpData != nullptr || waypoint->mbHasScript != 0);
}

// Appends one command to a sequence under construction. The callers number their steps upward from
// 1, so that a turn, for example, stands before the report or dismount that depends on it.
void AddQuick(KRSequence* sequence, uint16_t step, KRcommand command, KRElement* subject, uint32_t value) {
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(step, command, subject, value, false, kCalmNoAnimation, false);
    element->AppendToSequence(sequence);
}

KRSequenceManager* Manager(KRSequenceManager* own) { return own != nullptr ? own : KRSequenceManager::mpInstance; }

// Takes over the sequence in either case: it is deleted here when no manager exists or nothing was
// appended, and handed to the manager otherwise. A caller must not touch the pointer afterwards.
void LaunchSequence(KRSequenceManager* own, KRSequence* sequence) {
    KRSequenceManager* manager = Manager(own);
    if (manager == nullptr || sequence->mlstElements.Count() == 0) {
        delete sequence;
        return;
    }
    manager->LaunchSequence(sequence);
}
}  // namespace

// Picks the handler by the main state. A state above 2 is not a calm one, and its stimulus passes
// through with true and no effect.
bool KRArtificialMalignity::ThinkCalm(KRStimulus& stimulus) {
    switch (mulAIState) {
        case 0: return ThinkAsleep(stimulus);
        case 1: return ThinkResting(stimulus);
        case 2: return ThinkOnDuty(stimulus);
        default: return true;
    }
}

// Substate 4 is the short waking phase that the calm-down case below enters, and it has its own
// small set of reactions. In the other sleeping substates a loud noise, a hit, the timer, calming
// down or an alert call can change his state.
bool KRArtificialMalignity::ThinkAsleep(KRStimulus& stimulus) {
    KRElementActorNPC& npc = *mpOwner;
    const uint32_t kind = stimulus.mulKind;
    if (mulSubstate == 4) {
        switch (kind) {
            case kHit: EventGetBulletStandardProcedure(stimulus.mpElement); break;
            case kSeesObject: EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(stimulus.mpElement)); break;
            case kTimerExpired:
                // What he had detected before is wiped before he starts to look around, so the
                // search begins from no detection at all. The look-around counter is set before
                // the timer that drives the search.
                std::fill(mvectorDetection.begin(), mvectorDetection.end(), kNotDetected);
                npc.SetViewCone(2);
                SetState(4, 79);
                mubLookAroundCounter = 3;
                LaunchTimer(60);
                break;
            default: break;
        }
        return true;
    }
    switch (kind) {
        case kHears:
            // A noise of volume 100 leaves him asleep, and one of 101 falls through and wakes him
            // exactly as a hit does.
            if (stimulus.mnoise.muwVolume <= 100) break;
            [[fallthrough]];
        case kHit:
            // He jumps straight to the look-around state without passing through substate 4. The
            // first timer is 10 here against 60 after a quiet awakening, and the counter is 5
            // instead of 3.
            QuickAction(KRcommandRiseFromCrouch);
            npc.SetViewCone(2);
            mubLookAroundCounter = 5;
            SetState(4, 79);
            LaunchTimer(10);
            break;
        // These four are answered with false, unlike the rest of the sleeping stimuli, which end
        // in true even when nothing was done.
        case kActionDone: case kComradeInTrouble: case kMonkeyStealsKeys: case kMenaceOrder: return false;
        case kTimerExpired:
            Consider(-60, 1);
            // One draw decides between going back to duty and substate 6 of the resting state.
            // From there ThinkResting puts him on the patrol walk when he calms down.
            if (NoOrYes(50)) {
                ReturnToDutyStandardProcedure();
            } else {
                SetState(1, 6);
                LaunchTimer(100);
            }
            break;
        case kCalmedDown:
            npc.SetConcussionOfTheBrain(0, false);
            npc.SetViewCone(7);
            // Substate 0 is the siesta that ThinkResting starts with a crouch, so rising from the
            // crouch is enough. In the other substates he lies down, must get up, and tells the
            // others that he is back. The test reads the old substate and so has to stay ahead of
            // the SetState below.
            if (mulSubstate != 0) {
                QuickAction(KRcommandGetUp);
                InformEveryoneOnMyResurrection();
            } else {
                QuickAction(KRcommandRiseFromCrouch);
            }
            SetAlertStatus(0, false);
            // The calm alert's ramp, which the alert change alone leaves to a
            // villain already calm when he fell asleep.
            muwSuspectLevels[0] = 8191;
            // The timer started here ends in the substate 4 branch at the top, which turns the
            // awakening into a look around.
            SetState(0, 4);
            LaunchTimer(20);
            break;
        case kAlertCall: CallAlertStandardProcedure(); break;
        default: break;
    }
    return true;
}

void KRArtificialMalignity::GoBerserk() { GetCrazyStandardProcedure(); }

// Serves two states: ThinkOnDuty forwards its perceptions and calls here as well, so the main
// state may be 2 and not 1. The move and timer cases belong to resting alone, since ThinkOnDuty
// keeps those stimuli to itself.
bool KRArtificialMalignity::ThinkResting(KRStimulus& stimulus) {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* element = stimulus.mpElement;
    switch (stimulus.mulKind) {
        case kSees: EventViewStandardProcedure(element); break;
        case kIdentifies: EventIdentifyStandardProcedure(element); break;
        case kHears:
            // While resting, a noise below volume 31 is ignored. On duty the same noise of, say,
            // 20 goes on to the hearing procedure, which is why the main state is tested first.
            if (mulAIState != 1 || stimulus.mnoise.muwVolume >= 31) EventHearStandardProcedure(stimulus.mnoise);
            break;
        case kMoveDone:
            // The way into sleep runs 7, 8, then state 0. Substate 7 is the walk to the siesta
            // point, and an arrival reported in another substate has no meaning here.
            if (mulSubstate != 7) break;
            SetState(1, 8);
            npc.SetViewCone(7);
            // The facing comes from the siesta point if there is one; without it he keeps the
            // direction he arrived in and still goes on to sleep.
            if (mpSiestaPoint != nullptr) FaceTo(mpSiestaPoint->muwDirection, false);
            LaunchTimer(20);
            break;
        case kMoveFailed: ReturnToDutyStandardProcedure(); break;
        case kTimerExpired:
            if (mulSubstate != 8) break;
            // Substate 0 records that he went down by crouching. ThinkAsleep relies on it later to
            // choose the matching way of getting up.
            SetState(0, 0);
            QuickAction(KRcommandCrouch);
            npc.CloseEyes();
            mubTiredness = 100;
            break;
        case kSeesBody: EventSeesBodyStandardProcedure(dynamic_cast<KRElementActorNPC*>(element)); break;
        case kSeesObject: EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(element)); break;
        case kSeesBigBrother: EventSeesBigBrotherStandardProcedure(dynamic_cast<KRElementActorNPC*>(element)); break;
        case kSeesMonkey: OoooooohLookThatFunnyMonkeyStandardProcedure(); break;
        case kComradeInTrouble:
            EventFriendInTroubleStandardProcedure(dynamic_cast<KRElementActorNPC*>(element), stimulus.mposition);
            break;
        case kCalmedDown:
            if (mulSubstate != 6) break;
            // Enters the patrol at substate 122, whose next step is WaypointStep. The flags 68
            // equal the 0x44 that WaypointStep adds for this same substate.
            SetState(2, 122);
            npc.SetViewCone(1);
            if (KRWaypoint* current = WaypointAt(mPatrolPath, mPatrolPath.mubCurrentWaypoint)) GoTo(current, 68);
            break;
        case kGoesBerserk: GoBerserk(); break;
        case kStrollingHorse: EventSeesStrollingHorseStandardProcedure(dynamic_cast<KRElementActorHorse*>(element)); break;
        case kMonkeyStealsKeys: MonkeySteelsKeysStandardProcedure(); break;
        case kBurning: BurnBurnBurnStandardProcedure(); break;
        case kHit: EventGetBulletStandardProcedure(element); break;
        case kFallsInLove: FallInLoveStandardProcedure(element); break;
        case kMenaceOrder: CallMenaceStandardProcedure(dynamic_cast<KRElementActorPC*>(element)); break;
        case kAlertCall: CallAlertStandardProcedure(); break;
        case kHeyCall: CallHeyStandardProcedure(dynamic_cast<KRElementActorNPC*>(element)); break;
        case kHint: CallHintStandardProcedure(stimulus.mhint); break;
        case kLookThereCall: CallLookThereStandardProcedure(stimulus.mhint.mpInformant, stimulus.mhint.mposition); break;
        default: break;
    }
    return true;
}

// Works in two passes: first he leaves cover if the stimulus calls for it, then the stimulus is
// routed. Perceptions go to ThinkResting, finished actions and timers to their own methods, and
// whatever is not named to PatrolAndPostStep.
bool KRArtificialMalignity::ThinkOnDuty(KRStimulus& stimulus) {
    const uint32_t kind = stimulus.mulKind;
    switch (kind) {
        case kSees: case kIdentifies: case kHears: case kSeesBody: case kSeesObject: case kComradeInTrouble:
        case kFallsInLove: case kAlertCall: case kHeyCall: case kLookThereCall: case kMenaceOrder: case kHint:
            // He stands up before the procedure runs, so that the procedure finds him out of
            // cover. A hit, burning or going berserk is not in this list and reaches its procedure
            // with the cover state as it was.
            if (IsInCover()) StandUpFromCover();
            break;
        default: break;
    }
    switch (kind) {
        case kHears: {
            // In substate 130 types 0, 1, 2, 4 and 5 pass, while type 3 and those from 6 up are
            // dropped. In the other duty substates the type makes no difference here.
            const uint32_t type = stimulus.mnoise.mulType;
            // At a cover post only shots and footsteps come through.
            if (mulSubstate == 130 && !(type <= 2 || type == 4 || type == 5)) return true;
            EventHearStandardProcedure(stimulus.mnoise);
            return true;
        }
        // These have to be caught here. Let through to the default branch, a failed move or a lost
        // sight would reach PatrolAndPostStep, which in most substates does not look at the kind
        // and would advance the patrol.
        case kLosesSight: case kMoveFailed: case kDecoy: case kSeesSnake: case kMonkeyRunsAway: return true;
        case kSees: case kIdentifies: case kSeesBody: case kSeesObject: case kComradeInTrouble: case kSeesBigBrother:
        case kSeesMonkey: case kStrollingHorse: case kMonkeyStealsKeys: case kBurning: case kHit: case kGoesBerserk:
        case kFallsInLove: case kAlertCall: case kHeyCall: case kLookThereCall: case kMenaceOrder: case kHint:
            return ThinkResting(stimulus);
        case kSeesSoughtComrade:
            EventSeesCharlyStandardProcedure(dynamic_cast<KRElementActorNPC*>(stimulus.mpElement));
            return true;
        case kWaitDeadlock:
            // Sent by WaypointStep of the comrade he waits for, with the waypoint index that
            // comrade has reached. Waiting for 3, he ignores a 2 and stays in substate 150; a 3
            // resumes his interrupted macro at the next command.
            if (stimulus.muwValue == muwAwaitedWaypoint) {
                mpOwner->SetViewCone(0);
                SetState(2, 133);
                ExecuteNextMacroCommand(false);
            }
            return true;
        case kActionDone: DutyActionDone(); return true;
        case kTimerExpired: DutyTimerExpired(); return true;
        // A new kind of stimulus without a case above ends up here and counts as a step of the
        // patrol when he is in a walking substate.
        default: return PatrolAndPostStep(kind);
    }
}

// The common way out of drinking and dozing. Without a path he is put straight back into the
// waiting substate 128, whose timer keeps the post routine going.
void KRArtificialMalignity::BackToPatrolOrPost() {
    if (mbHasPatrolPath != 0) {
        ReturnToDutyStandardProcedure();
        return;
    }
    SetState(2, 128);
    LaunchTimer(PostWait());
}

// Each case continues what its substate had started, so the substate tells which action has just
// finished. Finished actions in other substates are dropped.
void KRArtificialMalignity::DutyActionDone() {
    KRElementActorNPC& npc = *mpOwner;
    switch (mulSubstate) {
        // The turn at a waypoint from case 125 of PatrolAndPostStep ends with this report. It is
        // passed on as an arrival, which brings him to WaypointStep.
        case 127: ThinkOn(kMoveDone); break;
        case 137: {
            // Single precision with the factor just below 0.2: hobby 100 gives 19.
            const uint8_t hobby = mpProfile != nullptr ? (*mpProfile)[KRcharacterHobby0] : 0;
            const float alcohol = static_cast<float>(mubBloodAlcohol) + static_cast<float>(hobby) * 0.19999999f;
            // The cap is applied while the value is still 32 bits wide, before it is narrowed to a
            // byte. An alcohol of 95 with hobby 50 comes to about 105 and is stored as 100. A
            // villain without a profile counts as hobby 0 and gains nothing.
            mubBloodAlcohol = static_cast<uint8_t>(std::min(static_cast<uint32_t>(alcohol), 100u));
            npc.SetViewCone(1);
            BackToPatrolOrPost();
            break;
        }
        // Substate 143 covers the ride and the dismount. Once he is down, the kept horse is let go
        // and the riding flag cleared before duty is resumed, so that the return starts as an
        // ordinary one on foot.
        case 143:
            ReleaseKeptActor();
            mbRidesToPost = 0;
            ReturnToDutyStandardProcedure();
            break;
        case 144:
            // The substate moves on before the same stimulus is raised again, which makes the
            // second call land in case 145 and not here once more.
            SetState(2, 145);
            ThinkOn(kActionDone);
            break;
        case 145:
            if (KRElementActor* kept = mpKeptActor) {
                // Turns the kept actor by 4 of 16 directions, a quarter circle: 14 becomes 18 and
                // wraps to 2. The direction is read and the turn launched while the pointer is
                // still held; only then is the actor released.
                auto* sequence = new KRSequence;
                AddQuick(sequence, 1, KRcommandTurn, kept,
                         static_cast<uint32_t>((kept->mpSprite->muwDirection + 4) % 16));
                LaunchSequence(mpSequenceManager, sequence);
                ReleaseKeptActor();
            }
            npc.SetViewCone(7);
            // After this pause the timer case for 146 relaunches the walk he had kept.
            SetState(2, 146);
            LaunchTimer(30);
            break;
        case 147:
            // The mount command reports done whether or not he sits on the horse, so the result is
            // checked. On foot he simply goes back to duty.
            if (npc.IsRiding()) {
                // Up on the horse he caught, he rides it back to his post.
                SetState(2, 143);
                GoTo(KRposition{npc.mPostPosition.x, npc.mPostPosition.y, npc.mpPostSector, npc.mpSprite->muwLevel},
                     64);
            } else {
                ReturnToDutyStandardProcedure();
            }
            break;
        default: break;
    }
}

// Timers mean something different in each substate, and one that expires in a substate without a
// case is ignored. Several cases poll: they start the timer again until the awaited condition
// holds.
void KRArtificialMalignity::DutyTimerExpired() {
    KRElementActorNPC& npc = *mpOwner;
    switch (mulSubstate) {
        case 127: ThinkOn(kMoveDone); break;
        case 128: case 129:
            // When the boredom procedure starts nothing, the timer has to be launched again, or no
            // later tick would come to try it at the post.
            if (!DefaultBoredStandardProcedure()) LaunchTimer(PostWait());
            break;
        case 138:
            npc.SetViewCone(1);
            // Dozing ends here: the running command is stopped before he is sent on, so that the
            // old one does not run alongside the new order.
            npc.KRElementActor::Stop(8, false);
            BackToPatrolOrPost();
            break;
        case 140: {
            // The one asked answers in substate 64; 63 is still answering.
            KRElementActorNPC* asked = mpBigBrother;
            if (asked != nullptr && asked->mulSubstate == 64) {
                // Hands over his own point of interest, frame and question as a hint with himself
                // as informant. The asked comrade handles it at once inside this call, before this
                // villain moves on to pointing.
                KRStimulus hint(kHint, KRStimulus::kHint);
                hint.mhint = KRhint{mposInterest, mulHintFrame, &npc, 1, mulHintQuestion};
                asked->Think(hint);
                SetState(2, 141);
                LaunchTimer(15);
            } else if (asked != nullptr && asked->mulSubstate == 63) {
                LaunchTimer(10);
            } else {
                ReturnToDutyStandardProcedure();
            }
            break;
        }
        case 141:
            Say(KRremarkThere, 0);
            SetState(2, 142);
            // The pointing goes on for the 30 ticks of the timer below, after which case 142
            // restores the view cone and ends the conversation.
            PointTo(mposInterest);
            LaunchTimer(30);
            break;
        case 142:
            npc.SetViewCone(1);
            ReturnToDutyStandardProcedure();
            break;
        // An IQ of 51 relaunches the kept walk with flags 0, an IQ of 50 with 512.
        case 146: RelaunchGotoCommand(mubIQ > 50 ? 0 : 512); break;
        case 148:
            npc.SetViewCone(8);
            if (KRElementActor* kept = mpKeptActor) {
                // The actor's present position is read when he sets out. Whether it is still near
                // on arrival is checked in case 147 of PatrolAndPostStep.
                SetState(2, 147);
                const KRSprite& sprite = *kept->mpSprite;
                GoTo(KRposition{sprite.mPositionMap.x, sprite.mPositionMap.y, sprite.mpSector, sprite.muwLevel}, 0);
            } else {
                ReturnToDutyStandardProcedure();
            }
            break;
        case 150: {
            const KRElementActorNPC* awaited = mpWaitingFor;
            // Waiting is given up when the comrade is gone, has left the duty state or is in
            // posture 14. The regular end of the wait does not come from this timer but from the
            // comrade's message, handled in ThinkOnDuty.
            if (awaited == nullptr || awaited->mulAIState != 2 || awaited->GetPosture() == kCalmPostureDead)
                ReturnToDutyStandardProcedure();
            else
                LaunchTimer(20);
            break;
        }
        default: break;
    }
}

// The step machine of walking. Substates 126 and 124 start a walk to the waypoint or the post, 125
// and 123 receive the arrival, and 127 acts on the waypoint. Apart from 123, the cases act on
// whatever kind reaches them, so ThinkOnDuty must filter first.
bool KRArtificialMalignity::PatrolAndPostStep(uint32_t kind) {
    KRElementActorNPC& npc = *mpOwner;
    const uint16_t walkFlags = npc.IsRiding() ? 64 : 4608;
    switch (mulSubstate) {
        case 122: case 127: return WaypointStep();
        case 123:
            // The post counts as reached only on a finished move; other kinds that get this far
            // leave him walking.
            if (kind == kMoveDone) PostReached();
            break;
        case 124:
            SetState(2, 123);
            GoTo(KRposition{npc.mPostPosition.x, npc.mPostPosition.y, npc.mpPostSector, npc.mpSprite->muwLevel},
                 walkFlags);
            break;
        // He has arrived at the waypoint. Substate 127 is set before either branch, because both
        // the finished turn and the direct call below are answered through it.
        case 125: {
            mbAtWaypoint = 0;
            SetState(2, 127);
            const KRPath::Waypoints* waypoints = mPatrolPath.mpWaypoints;
            if (waypoints != nullptr && waypoints->Count() > 1 &&
                CarriesAction(WaypointAt(mPatrolPath, mPatrolPath.mubCurrentWaypoint))) {
                // Turn toward where he came from, then crouch: the action runs from there.
                --mPatrolPath;
                const KRWaypoint* back = WaypointAt(mPatrolPath, mPatrolPath.mubCurrentWaypoint);
                // The path is stepped forward again before the null test, so that leaving early
                // does not keep him one waypoint behind.
                ++mPatrolPath;
                if (back == nullptr) break;
                const QLGeoVector2D toward = QLGeoPoint2D(back->mswX, back->mswY) - npc.mpSprite->mPositionMap;
                // A rider does not turn by himself: the horse under him gets the command.
                KRElement* turner = npc.IsRiding() ? static_cast<KRElement*>(npc.mpHorse) : &npc;
                auto* sequence = new KRSequence;
                AddQuick(sequence, 1, KRcommandTurn, turner, static_cast<uint32_t>(toward.GetSector0to15(1.0f)));
                // This second step reports the turn as finished, and DutyActionDone turns the
                // report into the arrival that WaypointStep needs.
                AddQuick(sequence, 2, KRcommandActionDone, &npc, 0);
                LaunchSequence(mpSequenceManager, sequence);
            } else {
                // With a single waypoint or no action there is nothing to turn for, and the
                // arrival is reported at once.
                ThinkOn(kMoveDone);
            }
            break;
        }
        case 126:
            SetState(2, 125);
            if (KRWaypoint* current = WaypointAt(mPatrolPath, mPatrolPath.mubCurrentWaypoint)) GoTo(current, walkFlags);
            break;
        case 143: {
            auto* sequence = new KRSequence;
            // A post direction of 666 stands for no particular facing, so he just dismounts.
            // Otherwise the horse turns in step 1 with him still in the saddle, and he climbs down
            // in step 2.
            if (muwPostDirection == 666) {
                AddQuick(sequence, 1, KRcommandDismount, &npc, 0);
            } else {
                KRElement* horse = npc.IsRiding() ? static_cast<KRElement*>(npc.mpHorse) : &npc;
                AddQuick(sequence, 1, KRcommandTurn, horse, muwPostDirection);
                AddQuick(sequence, 2, KRcommandDismount, &npc, 0);
            }
            LaunchSequence(mpSequenceManager, sequence);
            break;
        }
        case 147: {
            // Ready: the horse stands waiting, no command of its own running.
            KRElementActor* kept = mpKeptActor;
            // At a distance of 49 he mounts, at 50 he does not. A horse with a command running or
            // a wait pending may be about to leave, so the mount is not tried then either.
            if (kept != nullptr && kept->mpRunningElement == nullptr && kept->mlWaitCounter == 0 &&
                (kept->mpSprite->mPositionMap - npc.mpSprite->mPositionMap).MaxNorm() < 50.0f &&
                Manager(mpSequenceManager) != nullptr) {
                auto* element = new KRSequenceElement;
                element->AsInteraction(1, KRcommandMount, &npc, kept, 0, 0, 0);
                Manager(mpSequenceManager)->LaunchSequenceElement(element);
            } else {
                // He gives the horse up, which is nobody's again, and takes up
                // the walk he kept; a guard who kept none goes back to duty.
                ReleaseKeptActor();
                // A saved walk is recognised by its target sector; a null sector means that none
                // was kept.
                if (mSavedGoto.mposTarget.mpSector != nullptr) RelaunchGotoCommand(0);
                else ReturnToDutyStandardProcedure();
            }
            break;
        }
        default: break;
    }
    return true;
}

// Runs on arrival at a waypoint, in order: tell the waiting comrades, run the waypoint's script or
// macro, otherwise advance the path and walk on. An action ends the step early, so the path is not
// advanced here while one is running.
bool KRArtificialMalignity::WaypointStep() {
    KRElementActorNPC& npc = *mpOwner;
    const KRPath::Waypoints* waypoints = mPatrolPath.mpWaypoints;
    if (waypoints == nullptr || waypoints->Count() == 0) {
        ReturnToDutyStandardProcedure();
        return false;
    }
    // The comrades that wait here for this one hear where it is.
    if (!mlistWaitingComrades.IsEmpty()) {
        // The messages go out over a copy, since a comrade's reaction may change the list while it
        // is being walked.
        QLList<KRElementActorNPC*> waiting;
        for (KRElementActorNPC* comrade : mlistWaitingComrades) waiting.InsertLast(comrade);
        for (KRElementActorNPC* comrade : waiting) {
            if (comrade == nullptr || comrade->mulSubstate != 150) continue;
            KRStimulus reached(kWaitDeadlock, KRStimulus::kValue);
            // The waypoint just reached, taken before the path is advanced below. A comrade
            // compares it with the index he waits for.
            reached.muwValue = mPatrolPath.mubCurrentWaypoint;
            comrade->Think(reached);
        }
        // Comrades that have resumed, or left the wait for another reason, are taken off; those
        // still in 150 await a later waypoint and stay. Running backwards keeps the remaining
        // indices valid while entries are deleted.
        for (int i = mlistWaitingComrades.Count() - 1; i >= 0; --i) {
            KRElementActorNPC* comrade = mlistWaitingComrades[i];
            if (comrade == nullptr || comrade->mulSubstate != 150) mlistWaitingComrades.Delete(i);
        }
    }

    KRWaypoint* current = WaypointAt(mPatrolPath, mPatrolPath.mubCurrentWaypoint);
    if (CarriesAction(current)) {
        // A script takes precedence over macro data when a waypoint has both.
        if (current->mbHasScript != 0) {
            ExecuteWaypointScript(current);
            return true;
        }
        const uint8_t* commands = nullptr;
        int16_t length = 0;
        // No macro for this visit, be it through direction, draw or unusable data, means that he
        // goes on as if the waypoint were done.
        if (!ChooseWaypointMacro(*current, commands, length)) {
            ProceedOnPath();
            return true;
        }
        // The cursor points into the waypoint's own data and nothing is copied, so that data must
        // outlive the running macro. Cursor and length have to be set before the first command is
        // fetched.
        mpMacroCursor = commands;
        mswMacroBytesLeft = length;
        SetState(2, 133);
        mbMacroRunning = 1;
        ExecuteNextMacroCommand(false);
        return true;
    }

    if (mubBloodAlcohol > 0) DrunkenPlusPlus();
    else ++mPatrolPath;
    // The path already stands on the next waypoint when boredom takes over, so a later return to
    // it does not repeat this one.
    if (DefaultBoredStandardProcedure()) return true;
    // A path of one waypoint has nowhere to lead. He gives it up, stores his current place as the
    // initial position and serves as a guard with a post from now on.
    if (waypoints->Count() == 1) {
        mbHasPatrolPath = 0;
        npc.StoreInitialPositionParameters();
        ReturnToDutyStandardProcedure();
        return true;
    }
    // No new substate is set, so the next arrival comes straight back to this method. The bits are
    // added and not or-ed, which works as long as the patrol flags do not contain them already.
    if (KRWaypoint* next = WaypointAt(mPatrolPath, mPatrolPath.mubCurrentWaypoint))
        GoTo(next, static_cast<uint16_t>(muwPatrolGotoFlags + (mulSubstate == 122 ? 0x44 : 0x40)));
    return true;
}

// Walks three records by offset: up to two direction entries, a branch table of percentages, and a
// command list with its length in front. On false both outputs are untouched. Data that cannot be
// read puts the waypoint on the bad list, so later visits skip it without reading again.
bool KRArtificialMalignity::ChooseWaypointMacro(KRWaypoint& waypoint, const uint8_t*& commands, int16_t& length) {
    if (waypoint.mpData == nullptr || mlistBadWaypointActions.Find(&waypoint) >= 0) return false;
    const uint8_t* data = waypoint.mpData;
    const size_t size = waypoint.muwDataSize;
    const std::string name = "patrol path " + std::to_string(mPatrolPath.muwPathIndex) + ", waypoint " +
                             std::to_string(mPatrolPath.mubCurrentWaypoint);
    bool bad = false;
    // Every offset counts from the start of the action data.
    auto at = [&](uint32_t offset, const char* record, auto&& read) {
        // Each record gets a fresh reader over the whole data block, so an offset beyond the end
        // makes the skip fail instead of reading outside it.
        QLRecordReader reader(data, size, name, record);
        if (!reader.Skip(offset) || !read(reader)) bad = true;
        return !bad;
    };
    uint16_t tables = 0;
    uint8_t flags[2] = {};
    uint16_t tableOffsets[2] = {};
    if (!at(0, "waypoint action", [&](QLRecordReader& r) {
            if (!r.Read(tables)) return false;
            // A count above 2 is accepted, but no more than the first two entries are read.
            for (int i = 0; i < std::min<int>(tables, 2); ++i)
                if (!r.Read(flags[i]) || !r.Read(tableOffsets[i])) return false;
            return true;
        })) {
        mlistBadWaypointActions.InsertLast(&waypoint);
        return false;
    }
    int table = -1;
    // The first entry that fits his walking direction wins. If neither fits, the waypoint is
    // merely silent on this pass and is not marked bad.
    if (tables >= 1 && mPatrolPath.HasRightDirection(flags[0])) table = 0;
    else if (tables >= 2 && mPatrolPath.HasRightDirection(flags[1])) table = 1;
    if (table < 0) return false;

    // The draw runs from 1 to 100, so a branch of 0 percent cannot be hit and one of 100 percent
    // is certain.
    int r = static_cast<int>(static_cast<uint32_t>(vardrand()) % 100) + 1;
    uint16_t listOffset = 0;
    bool chosen = false;
    if (!at(tableOffsets[table], "branch table", [&](QLRecordReader& reader) {
            uint16_t entries = 0;
            if (!reader.Read(entries) || !reader.CheckCount(entries, 3, "branches")) return false;
            for (uint16_t i = 0; i < entries && !chosen; ++i) {
                uint8_t percentage = 0;
                uint16_t offset = 0;
                if (!reader.Read(percentage) || !reader.Read(offset)) return false;
                // Each branch missed is taken off the draw. With branches of 30 and 70, a draw of
                // 45 misses the first, leaves 15, and takes the second; a draw of 30 takes the
                // first. With 30 and 40, a draw of 80 takes neither.
                if (percentage >= r) {
                    listOffset = offset;
                    chosen = true;
                } else {
                    r -= percentage;
                }
            }
            return true;
        })) {
        mlistBadWaypointActions.InsertLast(&waypoint);
        return false;
    }
    // A table without entries, or whose percentages stay below the draw, lets him walk on.
    if (!chosen) return false;
    uint16_t count = 0;
    // The length must fit the bytes that remain and also a signed 16-bit number, because the macro
    // counts its remaining bytes in one.
    if (!at(listOffset, "command list", [&](QLRecordReader& reader) {
            return reader.Read(count) && reader.CheckCount(count, 1, "command bytes") &&
                   count <= static_cast<uint16_t>(INT16_MAX);
        })) {
        mlistBadWaypointActions.InsertLast(&waypoint);
        return false;
    }
    // The two bytes skipped are the length word, so the cursor starts on the first command.
    commands = data + listOffset + 2;
    length = static_cast<int16_t>(count);
    return true;
}

// Tells three kinds of post apart. A cover post waits without a timer for something to happen,
// while the other two start the waiting timer that leads to boredom or a further wait.
void KRArtificialMalignity::PostReached() {
    KRElementActorNPC& npc = *mpOwner;
    mbAtPost = 0;
    if (mbCoverPost != 0) {
        SetState(2, 130);
        return;
    }
    if (mbPostBehindCover != 0) {
        Cover();
        // The post's facing is written after Cover, since Cover may itself turn the sprite toward
        // the point of interest. The mask keeps the direction within 0 to 15.
        npc.mpSprite->muwDirection = static_cast<uint16_t>(npc.mPostFacing.GetSector0to15(1.0f) & 15);
        SetState(2, 129);
        LaunchTimer(PostWait());
        return;
    }
    if (mbKeepOwnFacing == 0) FaceTo(npc.mPostFacing, false);
    npc.SetViewCone(mslDefaultViewCone);
    SetState(2, 128);
    LaunchTimer(PostWait());
}

void KRArtificialMalignity::DrunkenPlusPlus() {
    const KRPath::Waypoints* waypoints = mPatrolPath.mpWaypoints;
    // With fewer than two waypoints the path is not advanced. WaypointStep deals with the
    // single-waypoint path itself.
    if (waypoints == nullptr || waypoints->Count() < 2) return;
    const QLGeoPoint2D here = mpOwner->mpSprite->mPositionMap;
    // The alcohol value serves directly as a distance. At 60, standing at x 100 with waypoints in
    // a row at 130, 150 and 170, he skips the first two and walks to the third, which is 70 away.
    const float reach = mubBloodAlcohol;
    // A waypoint with a value of its own (its action data) is never skipped.
    auto skippable = [&](int index) {
        const KRWaypoint* waypoint = (*waypoints)[index];
        if (waypoint == nullptr || waypoint->muwDataSize != 0) return false;
        return QLGeoVector2D(waypoint->mswX - here.x, waypoint->mswY - here.y).MaxNorm() < reach;
    };
    // He takes the ordinary step first, and only then looks whether the waypoint he got can be
    // skipped. The walking direction is read after that step.
    ++mPatrolPath;
    // The current index is a byte, so the last one considered is at most 255 even on a longer
    // path. The loops stop at either end and do not wrap round.
    const int last = std::min(waypoints->Count(), 256) - 1;
    if (mPatrolPath.mbForward != 0) {
        while (mPatrolPath.mubCurrentWaypoint < last && skippable(mPatrolPath.mubCurrentWaypoint))
            mPatrolPath.SetCurrentWaypointIndex(static_cast<uint16_t>(mPatrolPath.mubCurrentWaypoint + 1));
    } else {
        while (mPatrolPath.mubCurrentWaypoint > 0 && skippable(mPatrolPath.mubCurrentWaypoint))
            mPatrolPath.SetCurrentWaypointIndex(static_cast<uint16_t>(mPatrolPath.mubCurrentWaypoint - 1));
    }
}

// A hot corner only needs a turn into hiding, followed by a report that it is done. Other places
// get the take-cover command, with the sprite turned toward the point of interest beforehand.
void KRArtificialMalignity::Cover() {
    KRElementActorNPC& npc = *mpOwner;
    KRSequenceManager* manager = mpSequenceManager;
    if (auto* corner = dynamic_cast<KRHotCorner*>(mpCoverPoint); corner != nullptr && corner->IsHotCorner()) {
        // The opponent's position is preferred; without an opponent the last point of interest
        // stands in for the threat.
        const KRposition threat = mpCounterpart != nullptr ? Position(mpCounterpart, false) : mposInterest;
        auto* sequence = new KRSequence;
        AddQuick(sequence, 1, KRcommandTurn, &npc, corner->GetHideDirection(threat));
        AddQuick(sequence, 2, KRcommandActionDone, &npc, 0);
        LaunchSequence(manager, sequence);
        return;
    }
    const QLGeoVector2D toInterest = QLGeoPoint2D(mposInterest.mfX, mposInterest.mfY) - npc.mpSprite->mPositionMap;
    npc.mpSprite->muwDirection = static_cast<uint16_t>(toInterest.GetSector0to15(1.0f));
    auto* sequence = new KRSequence;
    AddQuick(sequence, 1, KRcommandTakeCover, &npc, 0);
    LaunchSequence(manager, sequence);
}

// Sets the delay before he acts and halts him for that time. Inside a building the delay is fixed
// by his index there, while outside it is drawn at random.
void KRArtificialMalignity::React(uint16_t delay, bool secondDraw) {
    KRElementActorNPC& npc = *mpOwner;
    uint32_t timer = 0;
    if (npc.mpBuilding != nullptr) {
        // A delay of 40 and index 3 give 20 + 30 = 50 ticks, so those in one house react one after
        // another, 10 ticks apart.
        timer = delay / 2 + muwIndexInHouse * 10u;
    } else {
        Consider(50, 1);
        Consider(60, 1);
        Consider(-10, 3);
        int16_t draw = RandomValue(1, 0, static_cast<int16_t>(delay));
        if (secondDraw) {
            Consider(-70, 1);
            // The smaller of two draws is kept, which favours a quick reaction: 25 and 12 give 12.
            draw = std::min(draw, RandomValue(1, 0, static_cast<int16_t>(delay)));
        }
        // A negative draw would turn into a huge unsigned timer, so it is raised to 0.
        timer = static_cast<uint32_t>(std::max<int16_t>(draw, 0));
    }
    LaunchTimer(timer);
    npc.Halt();
}
