// The brains' actions: the waypoint programs, go-tos, turns, remarks,
// dazzles, panics and the notices between NPCs. Every move is a sequence
// launched in the sequence manager; its end comes back as kind 4 or 5.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/QLError.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/sound/KRSound.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"

namespace {
// Turns an NPC's decisions into sequences of numbered steps and hands them to the sequence manager
// through LaunchOrDrop. A go-to that needs no move, or can't be made, launches nothing: the result
// is left in mbPendingFollowUp4 or mbPendingFollowUp5, or raised by ThinkOn, so a caller can have
// its answer before any sequence runs. Waypoint programs are read byte by byte until a command has
// to wait; at their end the NPC takes the next leg of mPatrolPath through GoTo. GoTo passes one
// GoToPlan through its helpers in a fixed order, testing the target before it halts the NPC.
// Dazzles, remarks and panics share the NPC's state, lock flags and frame-based end times.
constexpr char kSource[] = "game/npc/KRArtificialIntelligenceActions";
// The y scale of the map's isometric view.
constexpr float kIsometric = 0.57357645f;
constexpr uint32_t kNoAnimation = KRSequenceElement::kNoAnimation;

// Null while there is no engine, so callers test the result before they use it.
KRFastFindGrid* Grid() { return KREngine::mpEngine != nullptr ? KREngine::mpEngine->mpFastFindGrid : nullptr; }

// The callers number their steps upward from 1, which gives the order of play: PointTo turns in
// step 1 and points in step 2. The element is already in the sequence when it is returned.
KRSequenceElement* Quick(KRSequence* sequence, uint16_t step, KRcommand command, KRElement* subject, uint32_t value,
                         bool optionB) {
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(step, command, subject, value, false, kNoAnimation, optionB);
    element->AppendToSequence(sequence);
    return element;
}

// Low byte first: the bytes 0x2C, 0x01 give 0x012C, or 300. Both bytes must be known to exist; the
// macro reader checks its argument count before it calls this.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
}  // namespace

// With nothing running this gives the idle animation, so a caller may be comparing with a command
// or with an animation number, as GoToNeedsNoMove does with 0 and 117.
uint32_t KRArtificialIntelligence::NPCCommand() const {
    const KRSequenceElement* element = mpOwner->mpRunningElement;
    return element != nullptr ? static_cast<uint32_t>(element->meCommand) : mpOwner->meIdleAnimation;
}

// Takes over the sequence: it is deleted here if it is empty or there is no manager, and otherwise
// belongs to the launch. Callers must finish setting it up first and not touch it afterwards.
void KRArtificialIntelligence::LaunchOrDrop(KRSequence* sequence) {
    if (sequence->mlstElements.Count() == 0 || mpSequenceManager == nullptr) {
        delete sequence;
        return;
    }
    mpSequenceManager->LaunchSequence(sequence);
}

// --- waypoint programs ------------------------------------------------------------------

void KRArtificialIntelligence::ExecuteNextMacroCommand(bool keepWaypoint) {
    KRElementActorNPC& npc = *mpOwner;
    // The loop below is left by break, not return, so that EndStopWatch matches this start.
    StartStopWatch();
    // A command that runs on opens the next one as a fresh call would, so
    // a long list needs no deep recursion.
    for (;;) {
        if (mulAIState == 2) SetState(2, 133);
        muwAIIdleCounter = 0;
        // Nothing has been read yet at this point, so cursor and count stay put and a later call
        // resumes at the same command.
        if (npc.GetPosture() == 14) break;
        if (mswMacroBytesLeft <= 0 || mpMacroCursor == nullptr) {
            EndOfMacro(keepWaypoint);
            break;
        }
        // An example with 6 bytes left, 10 4 0 7 50 0: opcode 10 takes two argument bytes, faces
        // direction 4 and runs on with 3 left; opcode 7 takes the last two, starts a timer of 50
        // and stops. The next call finds 0 bytes left and goes to EndOfMacro.
        const uint8_t opcode = *mpMacroCursor++;
        --mswMacroBytesLeft;
        mbMacroRunning = 1;
        // Argument bytes by opcode. A new opcode needs an entry here as well as a case below, and
        // both bounds of 10 must move with it.
        static constexpr int kArgumentBytes[11] = {0, 0, 2, 0, 1, 4, 4, 2, 4, 6, 2};
        const int need = opcode <= 10 ? kArgumentBytes[opcode] : 0;
        // An unknown opcode, or one cut inside its arguments, ends the list.
        if (opcode > 10 || need > mswMacroBytesLeft) {
            mswMacroBytesLeft = 0;
            EndOfMacro(keepWaypoint);
            break;
        }
        const uint8_t* args = mpMacroCursor;
        // The cursor passes the arguments before the command runs, so a command that waits leaves
        // it on the next opcode.
        mpMacroCursor += need;
        mswMacroBytesLeft = static_cast<int16_t>(mswMacroBytesLeft - need);
        bool next = true;
        switch (opcode) {
            case 0: mPatrolPath.mbForward = mPatrolPath.mbForward != 0 ? 0 : 1; break;
            case 1:
                // The list's end advances once more: a waypoint is skipped.
                ++mPatrolPath;
                // Emptying the list keeps a later call from going on with the commands of the
                // waypoint just left.
                mswMacroBytesLeft = 0;
                EndOfMacro(false);
                next = false;
                break;
            case 2:
                mPatrolPath.SetCurrentWaypointIndex(U16(args));
                mswMacroBytesLeft = 0;
                // The index was set by the jump itself; an advance in EndOfMacro would move the
                // path off the chosen waypoint, hence true.
                EndOfMacro(true);
                next = false;
                break;
            // Stops with the rest of the list intact; the next call carries on from there.
            case 3: next = false; break;
            case 4: SetAIState(args[0], false); break;
            case 5:
                Face(QLGeoPoint2D(U16(args), U16(args + 2)), false);
                npc.SetViewStatus(1, false);
                break;
            case 6: {
                const QLGeoPoint2D point(U16(args), U16(args + 2));
                // Sector and level are filled in from the grid; without a grid the glance goes to
                // a null sector on level 0.
                KRposition at{point.x, point.y, nullptr, 0};
                if (KRFastFindGrid* grid = Grid()) grid->GetSectorScreenAccessible(point, at.mpSector, at.muwLevel);
                npc.GlanceAt(at, 30);
                break;
            }
            case 7:
                npc.LaunchTimer(U16(args), true);
                // A list that has done a wait of its own clears this, so on a path of one waypoint
                // EndOfMacro doesn't add its timer of 100.
                mbSinglePointMacroRestart = 0;
                next = false;
                break;
            case 8: case 9:
                if (!npc.IsVillain())
                    QLError(false, kSource, __LINE__, "Waypoint command 'CheckFor' is illegal for civilists");
                // Opcode 8 carries two values and passes 0xFFFF as the third; opcode 9 reads the
                // third from its last two bytes.
                InitializeFriendCheck(U16(args), U16(args + 2), opcode == 9 ? U16(args + 4) : 0xFFFF);
                mbSinglePointMacroRestart = 0;
                next = false;
                break;
            case 10: FaceTo(U16(args), false); break;
        }
        if (!next) break;
        // The caller's wish to keep the waypoint holds just for a list that ends before a command
        // has run on. After that, reaching the end advances the path.
        keepWaypoint = false;
    }
    EndStopWatch();
}

// Three outcomes, tested in this order: the bored procedure takes over, a path of one waypoint
// stays where it is, or the NPC sets off for a waypoint of a longer path.
void KRArtificialIntelligence::EndOfMacro(bool keepWaypoint) {
    KRElementActorNPC& npc = *mpOwner;
    auto stop = [&] {
        mbMacroRunning = 0;
        npc.KillTimer(true);
    };
    if (DefaultBoredStandardProcedure()) {
        stop();
        mpSoughtTarget = nullptr;
        return;
    }
    if (mPatrolPath.mpWaypoints != nullptr && mPatrolPath.mpWaypoints->Count() == 1) {
        // On a single waypoint the first end clears the flag and waits 100; the next end finds it
        // cleared and falls through to the arrival below. Without the clearing the wait would
        // repeat.
        if (mbSinglePointMacroRestart != 0) {
            SetState(2, 133);
            mbSinglePointMacroRestart = 0;
            npc.LaunchTimer(100, true);
            return;
        }
        npc.SetViewCone(1);
        stop();
        SetState(2, 122);
        // No move is started on a path of one point, so the end of a move is reported by hand.
        ThinkOn(4);
        return;
    }
    // Must come before CurrentWaypoint is read below, or the NPC would be sent to the waypoint it
    // has just finished.
    if (!keepWaypoint) ++mPatrolPath;
    SetState(2, 122);
    if (mbKeepViewCone == 0) npc.SetViewCone(1);
    GoTo(CurrentWaypoint(), static_cast<uint16_t>(muwPatrolGotoFlags | kGoPatrol));
    stop();
}

// Null for a path without waypoints or an index at or past the count. GoTo turns that null into a
// failed move, while a sequence just records it.
KRWaypoint* KRArtificialIntelligence::CurrentWaypoint() const {
    const KRPath::Waypoints* waypoints = mPatrolPath.mpWaypoints;
    if (waypoints == nullptr || mPatrolPath.mubCurrentWaypoint >= waypoints->Count()) return nullptr;
    return (*waypoints)[mPatrolPath.mubCurrentWaypoint];
}

// Cursor and byte count are left as they are; this ends the wait and forgets the sought target,
// but doesn't empty the list.
void KRArtificialIntelligence::BreakMacro() {
    mbMacroRunning = 0;
    mpOwner->KillTimer(true);
    mpSoughtTarget = nullptr;
}

void KRArtificialIntelligence::ExecuteWaypointScript(KRWaypoint* waypoint) {
    if (gGlobalOptions.mbScriptOption == 0 || waypoint == nullptr) return;
    if (waypoint->HasRunningScript()) waypoint->ReachPoint(mpOwner);
    // The substate is read after ReachPoint, so a script that has put the NPC into 149 holds back
    // event 33. Without a running script the event is raised under the same condition.
    if (mulSubstate != 149) ThinkOn(33);
}

// A single waypoint has nowhere to lead, so the arrival is left pending and the index isn't
// advanced.
void KRArtificialIntelligence::ProceedOnPath() {
    KRElementActorNPC& npc = *mpOwner;
    if (mPatrolPath.mpWaypoints != nullptr && mPatrolPath.mpWaypoints->Count() == 1) {
        mbPendingFollowUp4 = 1;
        return;
    }
    ++mPatrolPath;
    // A mounted patroller on foot in substate 127 gets the borrow flag in place of the patrol
    // flag, which lets GoTo search for a horse before walking. Either flag keeps a rider in the
    // saddle in GoToRiderStep.
    const bool fetchHorse = mbMountedPatroller != 0 && !npc.IsRiding() && mulSubstate == 127;
    const uint16_t way = fetchHorse ? kGoMayBorrowHorse : kGoPatrol;
    GoTo(CurrentWaypoint(), static_cast<uint16_t>(muwPatrolGotoFlags | way | kGoKeepSector));
}

// --- go-tos -------------------------------------------------------------------------------

bool KRArtificialIntelligence::GoTo(KRWaypoint* waypoint, uint16_t flags) {
    // A missing waypoint is answered like a move that failed, so callers can pass CurrentWaypoint
    // unchecked.
    if (waypoint == nullptr) {
        mbPendingFollowUp5 = 1;
        return false;
    }
    const KRposition target{static_cast<float>(waypoint->mswX), static_cast<float>(waypoint->mswY),
                            waypoint->mpSector, waypoint->muwLevel};
    return GoTo(target, flags);
}

bool KRArtificialIntelligence::LookForFreeHorses(const KRposition& target, uint16_t flags) {
    // Emptied before any early return, so a false result doesn't leave horses from an earlier
    // search.
    mlistFreeHorses.Destroy();
    KRElementActorNPC& npc = *mpOwner;
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return false;
    const QLGeoPoint2D here = npc.GetMapPoint();
    const QLGeoPoint2D goal(target.mfX, target.mfY);
    // The dot product is the squared distance and 90000 is 300 squared: a goal 299 away ends the
    // search, one exactly 300 away goes on.
    const QLGeoVector2D toGoal = goal - here;
    // A near goal is walked to, unless the search is forced.
    if ((flags & (kGoHorseEvenNear | kGoAnyHorse)) == 0 && toGoal * toGoal < 90000.0f) return false;
    for (KRElement* element : engine->marrayElements) {
        KRElementActorHorse* horse = element != nullptr && element->mulType == KRelementTypeHorse
                                         ? KRElementActorHorseOf(element)
                                         : nullptr;
        // Free to take: saddled, not kept from the villains, nobody on it or
        // on the way to it, in no line of followers, not waiting.
        if (horse == nullptr || horse->mpAttachedObject == nullptr || horse->mbForbiddenForAI != 0 ||
            horse->mpRider != nullptr || horse->IsClaimed() || horse->mpFollower != nullptr ||
            horse->GetLeader() != nullptr || horse->mlWaitCounter != 0)
            continue;
        if (horse->mpSprite->muwLevel != target.muwLevel || !npc.IsDetecting360Degrees(horse)) continue;
        if ((flags & kGoAnyHorse) == 0) {
            const QLGeoPoint2D at = horse->GetMapPoint();
            const float toHorse = (at - here).Norm();
            const float horseToGoal = (goal - at).Norm();
            // Riding counts as half the cost of walking. With the goal 400 away, a horse at 100
            // that is 320 from the goal costs 100 + 160 = 260 and is taken; one at 250 on the far
            // side, 650 from the goal, costs 575 and is passed over. Equal cost also means
            // walking.
            if (toGoal.Norm() <= toHorse + 0.5f * horseToGoal) continue;
        }
        if (mlistFreeHorses.Find(horse) < 0) mlistFreeHorses.InsertLast(horse);
    }
    return !mlistFreeHorses.IsEmpty();
}

void KRArtificialIntelligence::SaveGotoCommand(const KRposition& target, uint16_t flags) {
    KRElementActorNPC& npc = *mpOwner;
    mSavedGoto.mulState = mulAIState;
    mSavedGoto.mulSubstate = mulSubstate;
    mSavedGoto.mposTarget = target;
    mSavedGoto.muwFlags = flags;
    mSavedGoto.mbGeneralTimer = mbGeneralTimer;
    // Kept as frames left rather than as an end frame, since the errand to the horse takes time. A
    // timer ending at 1200, saved at frame 1150, has 50 left whenever it is resumed. The value
    // counts just when mbGeneralTimer is set.
    mSavedGoto.mswFramesLeft = static_cast<int16_t>(mulGeneralTimerEnd - Frame());
    mSavedGoto.mView = npc.mView;
    mSavedGoto.muwStopDistance = muwStopDistance;
}

void KRArtificialIntelligence::RelaunchGotoCommand(uint16_t flags) {
    KRElementActorNPC& npc = *mpOwner;
    SetState(mSavedGoto.mulState, mSavedGoto.mulSubstate);
    // The view was saved whole but comes back field by field; what isn't listed, such as
    // muwOpening, keeps its present value.
    const KRviewParameters& saved = mSavedGoto.mView;
    KRviewParameters& view = npc.mView;
    view.mubViewStatus = saved.mubViewStatus;
    view.mfScanAmplitude = saved.mfScanAmplitude;
    view.mfScanSpeed = saved.mfScanSpeed;
    view.mfTargetHalfAngleFactor = saved.mfTargetHalfAngleFactor;
    view.mfHalfAngleStep = saved.mfHalfAngleStep;
    view.mTargetPoint = saved.mTargetPoint;
    view.mpTargetElement = saved.mpTargetElement;
    view.muwConeRadius = saved.muwConeRadius;
    // A timer that had already run out when it was saved is launched with 1, so its end still
    // arrives.
    if (mSavedGoto.mbGeneralTimer != 0)
        npc.LaunchTimer(mSavedGoto.mswFramesLeft > 0 ? static_cast<uint32_t>(mSavedGoto.mswFramesLeft) : 1, false);
    // Restored before GoTo, which reads it when the saved flags ask to stop short.
    muwStopDistance = mSavedGoto.muwStopDistance;
    // The caller can add the patrol flag, but the borrow flag survives just if the caller passes
    // it too. Without it, GoTo walks to the target instead of searching for a horse again and
    // saving the command anew.
    uint16_t savedFlags = static_cast<uint16_t>(mSavedGoto.muwFlags | (flags & kGoPatrol));
    if ((flags & kGoMayBorrowHorse) == 0) savedFlags = static_cast<uint16_t>(savedFlags & ~kGoMayBorrowHorse);
    GoTo(mSavedGoto.mposTarget, savedFlags);
}

// One go-to's working state: the flags as its steps trim them, where the NPC
// stands, and the move being built.
struct KRArtificialIntelligence::GoToPlan {
    // The working copy: dropping a flag here doesn't change muwGotoFlags, which keeps what GoTo
    // started with.
    uint16_t flags = 0;
    KRposition here;
    float stopDistance = 0.0f;
    uint32_t animation = 3;
    bool rider = false;
    KRSequence* sequence = nullptr;  // within a tick
    // The next free step number. A dismount takes it first, so that the move comes after it.
    uint16_t step = 1;
};

// True means that the move was launched, wasn't needed, or was put off for a horse; false always
// goes with mbPendingFollowUp5.
bool KRArtificialIntelligence::GoTo(const KRposition& target, uint16_t flags) {
    KRElementActorNPC& npc = *mpOwner;
    if ((flags & kGoMayBorrowHorse) != 0 && !npc.IsRiding() && LookForFreeHorses(target, flags)) {
        // Saved before the state changes, or RelaunchGotoCommand would return the NPC to 3/67
        // instead of to what it was doing.
        SaveGotoCommand(target, flags);
        SetState(3, 67);
        npc.LaunchTimer(5, false);
        return true;
    }
    // Drink cancels every flag: no run, no stopping short, no staying mounted, so a rider with his
    // own horse gets off it. The horse search above has already seen the original flags.
    if (mubBloodAlcohol != 0) flags = 0;
    mbGotoPending = 1;
    GoToPlan plan;
    plan.flags = flags;
    npc.mpSprite->GetPosition(plan.here);
    // Returns before the fields below are written, so they go on describing the last move that was
    // really attempted.
    if (GoToNeedsNoMove(target, plan)) return true;
    mposGotoTarget = target;
    muwGotoFlags = flags;
    mposGotoStart = plan.here;
    std::copy(mslThinkRecord, mslThinkRecord + 3, mslGotoThinkRecord);

    // A refused target leaves the NPC's present action running, because the halt comes later in
    // GoToSetsOff.
    if (!GoToTargetAllowed(target, plan)) {
        mbPendingFollowUp5 = 1;
        return false;
    }
    GoToSetsOff(target, plan);
    plan.sequence = new KRSequence;
    if (plan.rider) GoToRiderStep(plan);
    if (!GoToAppendMove(target, plan)) {
        // This sequence hasn't reached LaunchOrDrop, so it is freed here. The NPC has already been
        // halted by now.
        delete plan.sequence;
        mbPendingFollowUp5 = 1;
        return false;
    }
    KRSequence* sequence = plan.sequence;
    if ((plan.flags & kGoTurnToPost) != 0) {
        // Added behind the move, so the NPC turns to its post's facing and stands guard after
        // arriving.
        const auto facing = static_cast<uint32_t>(npc.mPostFacing.GetSector0to15(kIsometric));
        Quick(sequence, plan.step++, KRcommandTurn, &npc, facing, false);
        Quick(sequence, plan.step++, KRcommandStandGuard, &npc, 0, false);
    }
    // Set before the launch, which may delete the sequence. It is the current waypoint of the
    // patrol path, or null, even when the move isn't a patrol.
    sequence->mpWaypoint = CurrentWaypoint();
    LaunchOrDrop(sequence);
    // Tested after the launch, as the launch can leave the NPC waiting for a path. mbMoving is
    // then set even for a move that GoToSetsOff had left unmarked.
    if (NPCCommand() == KRcommandMoveAwaitPath) {
        npc.Halt();
        mbMoving = 1;
    }
    return true;
}

// A turn the NPC already faces, or a target it stands at: the arrival is
// reported with no move. Otherwise the move's stop distance.
bool KRArtificialIntelligence::GoToNeedsNoMove(const KRposition& target, GoToPlan& plan) {
    KRSprite& sprite = *mpOwner->mpSprite;
    const QLGeoVector2D toTarget = target - plan.here;
    if ((plan.flags & kGoTurnOnly) != 0) {
        // Facing is compared in sixteen sectors, so a small difference of angle within one sector
        // needs no turn.
        if (sprite.muwDirection == toTarget.GetSector0to15(1.0f)) {
            mbPendingFollowUp4 = 1;
            return true;
        }
        plan.stopDistance = 2.0f;
    } else {
        const uint32_t command = NPCCommand();
        // Near alone isn't enough: offsets of 4 and -4 count as arrived, but just when the NPC is
        // at command 0 or 117. In the middle of anything else it gets a real move, which also
        // halts what it was doing.
        if (toTarget.MaxNorm() < 5.0f && mbAlwaysMove == 0 && (command == 0 || command == 117)) {
            // Inside a think the arrival is left pending rather than raised, so that thinks don't
            // nest; outside one there is nobody to pick it up, so it is raised at once.
            if (mslThinkMethodRecursionDepth != 0) mbPendingFollowUp4 = 1;
            else ThinkOn(4);
            return true;
        }
        if ((plan.flags & kGoStopShort) != 0) plan.stopDistance = muwStopDistance;
    }
    return false;
}

// A target on the map, and a straight line free when the flags ask for one.
bool KRArtificialIntelligence::GoToTargetAllowed(const KRposition& target, GoToPlan& plan) {
    const KRposition& here = plan.here;
    const KREngine* engine = KREngine::mpEngine;
    // The borders are excluded, so a coordinate of 0 is refused. Read as signed, a level of 0xFFFF
    // is -1 and is refused too.
    const bool valid = engine != nullptr && target.mfX > 0.0f && target.mfX < engine->mvMapSize.x &&
                       target.mfY > 0.0f && target.mfY < engine->mvMapSize.y && target.mpSector != nullptr &&
                       static_cast<int16_t>(target.muwLevel) >= 0;
    if (!valid) return false;
    if ((plan.flags & kGoStraightOnly) != 0) {
        KRSprite& sprite = *mpOwner->mpSprite;
        KRFastFindGrid* grid = engine->mpFastFindGrid;
        // The box depends on the present posture, and the whole body must fit along the line. A
        // posture without a box refuses the move.
        const QLGeoBoundingBox2D* box = sprite.GetMoveBox(sprite.mulPosture);
        const QLGeoPoint2D from(here.mfX, here.mfY);
        const QLGeoPoint2D to(target.mfX, target.mfY);
        if (grid == nullptr || box == nullptr || !grid->IsStraightMovementAutorized(from, to, here.muwLevel, *box))
            return false;
    } else if ((plan.flags & kGoKeepSector) != 0 &&
               (target.mpSector != here.mpSector || target.muwLevel != here.muwLevel)) {
        // A target in another sector can't keep the promise to stay. If the flag stood,
        // GoToSetsOff would not mark the NPC as moving when the level is the same.
        plan.flags = static_cast<uint16_t>(plan.flags & ~kGoKeepSector);
    }
    return true;
}

// The NPC halts and takes the walk's animation and facing.
void KRArtificialIntelligence::GoToSetsOff(const KRposition& target, GoToPlan& plan) {
    KRElementActorNPC& npc = *mpOwner;
    const uint16_t flags = plan.flags;
    // The old action ends before the new sequence is built; from here on a failure leaves the NPC
    // standing.
    npc.Halt();
    // The body turns with the walk, no longer to what the NPC looks at,
    // unless the move keeps it so.
    if ((flags & (kGoWatching | kGoKeepViewDirection)) == 0) npc.DontFixDirectionOnViewTarget();
    // Watching wins over running, and running over the other walk: a move with both the watch and
    // run flags uses 133.
    plan.animation = (flags & kGoWatching) != 0  ? 133
                     : (flags & kGoRun) != 0     ? 5
                     : (flags & kGoWalkLeg) != 0 ? 240
                                                 : 3;
    plan.rider = npc.IsRiding();
    // Must precede the test below, so that a rider is marked as moving even within one sector.
    if (plan.rider) plan.flags = static_cast<uint16_t>(plan.flags & ~kGoKeepSector);
    if ((plan.flags & kGoKeepSector) == 0 || target.muwLevel != plan.here.muwLevel) mbMoving = 1;
}

// A rider gets off his own horse first, unless the move keeps him mounted.
void KRArtificialIntelligence::GoToRiderStep(GoToPlan& plan) {
    KRElementActorNPC& npc = *mpOwner;
    if ((plan.flags & (kGoPatrol | kGoMayBorrowHorse)) == 0 && mpOwnHorse != nullptr) {
        Quick(plan.sequence, plan.step++, KRcommandDismount, &npc, 0, true);
        mpOwnHorse->Stop(8, false);
        // Remembers where the horse is left when its rider goes on by foot.
        mpOwnHorse->mpSprite->GetPosition(mposHorse);
    } else if (mbSayWhenRidingOff != 0 && (plan.flags & kGoRun) != 0 && npc.IsVillain()) {
        Say(KRremarkWhoop, 0);
        // Cleared after the shout, so one ride calls for it once.
        mbSayWhenRidingOff = 0;
    }
}

// The move itself: one element within the sector, else the way through the
// sectors; false when there is none.
bool KRArtificialIntelligence::GoToAppendMove(const KRposition& target, GoToPlan& plan) {
    KRElementActorNPC& npc = *mpOwner;
    const KRposition& here = plan.here;
    const uint16_t flags = plan.flags;
    KRSequence* sequence = plan.sequence;
    const QLGeoPoint2D from(here.mfX, here.mfY);
    const QLGeoPoint2D to(target.mfX, target.mfY);
    // Sector and level must both match, since one sector alone doesn't prove that a direct move is
    // possible.
    if (target.mpSector == here.mpSector && target.muwLevel == here.muwLevel) {
        auto* move = new KRSequenceElement;
        move->AsGenericMove(plan.step++, KRcommandMove, &npc, to, plan.animation, nullptr, plan.stopDistance,
                            (flags & kGoKeepSector) != 0, (flags & kGoBackwards) != 0);
        move->AppendToSequence(sequence);
        return true;
    }
    if (!sequence->AppendMoveToSequence(plan.step, &npc, plan.animation, from, here.mpSector, here.muwLevel, to,
                                        target.mpSector, target.muwLevel, nullptr, plan.stopDistance,
                                        (flags & kGoBackwards) != 0, false))
        return false;
    // The stop distance belongs to the last element, so the NPC halts short of the target and not
    // at a passage on the way. The count is tested first because an empty list has no last
    // element.
    if (sequence->mlstElements.Count() > 0)
        sequence->mlstElements[sequence->mlstElements.Count() - 1]->mfDistance = plan.stopDistance;
    return true;
}

bool KRArtificialIntelligence::GoNear(const KRposition& target, uint16_t distance, uint16_t flags) {
    mbGoNear = 1;
    mbGoNearTurn = (flags & kGoKeepViewDirection) == 0 ? 1 : 0;
    // Set before GoTo, which copies it into the plan because kGoStopShort is added below.
    muwStopDistance = muwStopDistanceCopy = distance;
    return GoTo(target, static_cast<uint16_t>(flags | kGoStopShort));
}

// Moves a distance of steps along the line to the target, measured on the larger axis; a negative
// value moves away, backwards. A value above the distance goes past the target.
void KRArtificialIntelligence::GoSomeStepsToward(const KRposition& target, int16_t steps, bool run) {
    KRposition here;
    mpOwner->mpSprite->GetPosition(here);
    const QLGeoVector2D v = target - here;
    const auto d = static_cast<int16_t>(v.MaxNorm());
    // Also keeps the division below from meeting a distance of 0.
    if (d < 20) {
        mbPendingFollowUp4 = 1;
        return;
    }
    // Sector and level stay those of the NPC, so GoTo builds a single move rather than a way
    // through sectors.
    KRposition to = here;
    // An offset of (200, 100) has distance 200; 50 steps give (50, 25), and -50 steps give (-50,
    // -25).
    to.mfX += v.x * steps / d;
    to.mfY += v.y * steps / d;
    const uint16_t flags = steps < 0             ? kGoStraightOn | kGoBackwards
                           : run && steps > 0    ? kGoStraightOn | kGoRun
                                                 : kGoStraightOn;
    GoTo(to, flags);
}

// Keeps the NPC in a ring between min and max around the centre. Moves end on the nearer edge of
// the ring and keep the NPC's bearing from the centre.
void KRArtificialIntelligence::Surround(KRposition centre, uint16_t min, uint16_t max) {
    KRposition here;
    mpOwner->mpSprite->GetPosition(here);
    const QLGeoVector2D v = here - centre;
    const float f = std::sqrt(v.x * v.x + v.y * v.y);
    KRposition to = centre;
    // On the very centre there is no bearing to scale and the division would be by 0, so the NPC
    // backs off along y.
    if (f == 0.0f) {
        to.mfY += min;
        GoTo(to, kGoStraightOn | kGoBackwards);
    } else if (f > max) {
        // An NPC at offset (300, 400) is 500 away; with max 250 it walks to offset (150, 200).
        to.mfX += v.x * max / f;
        to.mfY += v.y * max / f;
        GoTo(to, kGoStraightOn);
    } else if (f < min) {
        // An NPC at offset (30, 40) is 50 away; with min 100 it steps back to (60, 80), still
        // looking inward.
        to.mfX += v.x * min / f;
        to.mfY += v.y * min / f;
        GoTo(to, kGoStraightOn | kGoBackwards);
    } else {
        Face(QLGeoPoint2D(centre.mfX, centre.mfY), false);
    }
}

// --- turns ----------------------------------------------------------------------------------

void KRArtificialIntelligence::Face(QLGeoPoint2D point, bool check) {
    const QLGeoVector2D v = point - mpOwner->mpSprite->mPositionMap;
    // The result is dropped, so a caller that asks for the check and needs to know of a refusal
    // must call FaceTo itself.
    FaceTo(static_cast<uint16_t>(v.GetSector0to15(1.0f)), check);
}

void KRArtificialIntelligence::Face(KRposition position, bool check) {
    Face(QLGeoPoint2D(position.mfX, position.mfY), check);
}

bool KRArtificialIntelligence::FaceTo(const QLGeoVector2D& vector, bool check) {
    return FaceTo(static_cast<uint16_t>(vector.GetSector0to15(1.0f)), check);
}

bool KRArtificialIntelligence::FaceTo(uint16_t direction, bool check) {
    KRElementActorNPC& npc = *mpOwner;
    KRSprite& sprite = *npc.mpSprite;
    // The check probes a point ahead in the wished direction, its offset scaled by 80, and refuses
    // the turn if it can't be reached. It comes before the halt, so a refusal leaves the NPC's
    // action alone.
    if (check) {
        QLGeoVector2D ahead;
        ahead.SetSector0to15(static_cast<uint8_t>(direction & 15), kIsometric);
        const QLGeoPoint2D from = sprite.mPositionMap;
        const QLGeoPoint2D to(from.x + ahead.x * 80.0f, from.y + ahead.y * 80.0f);
        KRFastFindGrid* grid = Grid();
        if (grid == nullptr || !grid->IsReachable(from, to, sprite.muwLevel)) return false;
    }
    npc.Halt();
    // A gunner turns only within the gun's arc.
    if (mpGattlingServed != nullptr && npc.mpGattling == mpGattlingServed) {
        // The gun may correct the direction, so it is read back and masked to 0 to 15 again.
        auto gunDirection = static_cast<int16_t>(direction & 15);
        mpGattlingServed->CheckAndSetValidPositionForGattling(gunDirection);
        direction = static_cast<uint16_t>(gunDirection & 15);
    }
    auto* sequence = new KRSequence;
    uint16_t step = 1;
    // A kneeling NPC rises in step 1 and turns in step 2; otherwise the turn itself is step 1.
    if (npc.GetPosture() == 10) Quick(sequence, step++, KRcommandRiseFromKneeling, &npc, 0, false);
    // In the saddle it is the horse that has to turn.
    KRElement* turner = npc.IsRiding() ? static_cast<KRElement*>(npc.mpHorse) : &npc;
    Quick(sequence, step, KRcommandTurn, turner, direction, false);
    LaunchOrDrop(sequence);
    return true;
}

// The view target is set at once, while body and arm follow in the sequence. Both steps get the
// same direction, so the arm agrees with the turned body.
void KRArtificialIntelligence::PointTo(KRposition position) {
    KRElementActorNPC& npc = *mpOwner;
    npc.SetViewTarget(position, false);
    const QLGeoVector2D v = QLGeoPoint2D(position.mfX, position.mfY) - npc.mpSprite->mPositionMap;
    const auto direction = static_cast<uint32_t>(v.GetSector0to15(kIsometric));
    auto* sequence = new KRSequence;
    Quick(sequence, 1, KRcommandTurn, &npc, direction, false);
    Quick(sequence, 2, KRcommandPoint, &npc, direction, false);
    LaunchOrDrop(sequence);
}

// --- remarks ----------------------------------------------------------------------------------

void KRArtificialIntelligence::Say(KRremark remark, uint16_t flags) {
    KRElementActorNPC& npc = *mpOwner;
    // The flags lift one bar each: 4 ignores forbidden remarks, 1 allows speech inside a building,
    // and 2 cuts off a remark still in progress.
    if ((flags & 4) == 0 && IsRemarkForbidden(remark)) return;
    if ((flags & 1) == 0 && npc.IsInsideBuilding()) return;
    KRSound* sound = KRSound::mpSound;
    if (mulCurrentRemark != KRremarkNone) {
        if ((flags & 2) == 0) return;
        if (sound != nullptr) sound->StopSpeech(&npc);
    }
    const uint16_t voice = GetSpeechID();
    // Stays false when no speech was tried, for want of a voice or a sound system; the remark is
    // then kept as current all the same.
    bool unheard = false;
    if (voice != 0 && sound != nullptr)
        unheard = !sound->PlaySpeech(npc.IsVillain() ? KRspeechGroupVillain : static_cast<KRspeechGroup>(2), voice,
                                     static_cast<uint16_t>(remark), npc.mpSprite->mPositionMap, &npc);
    // A remark that is not playing (the level's sound off, out of earshot)
    // never tells its end: kept as current, it would silence the NPC for good.
    mulCurrentRemark = unheard ? KRremarkNone : remark;
    if (remark < KRremarkBlinded || remark > KRremarkScream) return;
    if (remark == KRremarkWoundedManFound || remark == KRremarkComradeKilled) {
        // 6 is 2 | 4, which bars both sides: after one NPC's remark nobody checked against this
        // record repeats it for 200 frames.
        ForbidRemark(remark, 200, 6);
    } else if (remark >= KRremarkHiccup && remark <= KRremarkDrunkRambling) {
        // Two records with different reach. Said at frame 500, the remark is barred to the same
        // voice and side through frame 700, and to the same list index through frame 1500.
        ForbidRemark(remark, 200, 1);
        ForbidRemark(remark, 1000, 8);
    } else {
        ForbidRemark(remark, 200, 1);
    }
}

void KRArtificialIntelligence::ForbidRemark(KRremark remark, uint16_t frames, uint16_t flags) {
    KRElementActorNPC& npc = *mpOwner;
    // 0x1000 stands for the speaker's own side and is resolved now, to 4 for a villain and 2 for
    // anyone else.
    if ((flags & 0x1000) != 0) flags = static_cast<uint16_t>(flags | (npc.IsVillain() ? 4 : 2));
    auto* record = new KRforbiddenRemark;
    record->mulRemark = remark;
    record->muwFlags = flags;
    record->muwSpeechID = GetSpeechID();
    // Just the low byte is kept, so the comparison in IsRemarkForbidden must mask its side in the
    // same way.
    record->muwListIndex = npc.GetListIndex() & 0xFF;
    record->mbVillain = npc.IsVillain() ? 1 : 0;
    record->mulEndFrame = Frame() + frames;
    mlistForbiddenRemarks.InsertLast(record);
}

bool KRArtificialIntelligence::IsRemarkForbidden(KRremark remark) {
    KRElementActorNPC& npc = *mpOwner;
    const uint32_t frame = Frame();
    const uint8_t villain = npc.IsVillain() ? 1 : 0;
    // No increment in the header: a deletion brings the next record to the same index, so i moves
    // on just past records that stay.
    for (int i = 0; i < mlistForbiddenRemarks.Count();) {
        const KRforbiddenRemark& record = *mlistForbiddenRemarks[i];
        // Strictly less: a record still counts in its end frame.
        if (record.mulEndFrame < frame) {
            mlistForbiddenRemarks.Delete(i);
            continue;
        }
        ++i;
        if (record.mulRemark != remark) continue;
        const uint16_t f = record.muwFlags;
        // One matching flag is enough: 1 asks for the same side and voice, 8 for the same list
        // index, 4 for a villain and 2 for a non-villain.
        if (((f & 1) != 0 && record.mbVillain == villain && record.muwSpeechID == GetSpeechID()) ||
            ((f & 8) != 0 && record.muwListIndex == (npc.GetListIndex() & 0xFF)) || ((f & 4) != 0 && villain != 0) ||
            ((f & 2) != 0 && villain == 0))
            return true;
    }
    return false;
}

// --- dazzles, horses, cover ---------------------------------------------------------------------

void KRArtificialIntelligence::Dazzle(uint16_t frames, bool withAnimation) {
    KRElementActorNPC& npc = *mpOwner;
    // While a request stands, the field counts the dazzles still allowed, whatever its name
    // suggests: at 0, or while already dazzled, the call does nothing, and otherwise it uses one
    // up. Without a request the count isn't consulted.
    if (mubDazzleRequest != 0) {
        if (mbDazzled != 0 || npc.mbDazzleImmunity == 0) return;
        --npc.mbDazzleImmunity;
    }
    Say(KRremarkBlinded, 0);
    mslReactionType = 4;
    mbDazzled = 1;
    mulDazzleEnd = Frame() + frames;
    // The short form stops here: no lock, no change of view and no stress.
    if (!withAnimation) {
        npc.MakeDazzledTurn();
        return;
    }
    // Stays set until EndDazzle1 or EndDazzle2 runs with no request standing.
    mubLockFlags |= kLockDazzled;
    auto* sequence = new KRSequence;
    Quick(sequence, 1, KRcommandDazzled, &npc, 0, false);
    LaunchOrDrop(sequence);
    // Read before SetViewStatus overwrites it, or the earlier status would be lost.
    mubSavedViewStatus = npc.mView.mubViewStatus;
    npc.SetViewStatus(1, true);
    npc.mView.muwOpening = 100;
    Stress(70);
}

// The caller must have seen a count above 0, as it is lowered here unchecked. The lock isn't
// touched, so one set by the animated dazzle holds on through the renewal.
void KRArtificialIntelligence::RenewDazzle() {
    KRElementActorNPC& npc = *mpOwner;
    --npc.mbDazzleImmunity;
    Say(KRremarkBlinded, 0);
    mslReactionType = 4;
    mbDazzled = 1;
    mulDazzleEnd = Frame() + 20;
    npc.MakeDazzledTurn();
}

// A standing request prolongs the dazzle instead of ending it, and the lock stays. Once the
// request is gone the lock is lifted and the closing movement is played.
void KRArtificialIntelligence::EndDazzle1() {
    KRElementActorNPC& npc = *mpOwner;
    if (mubDazzleRequest != 0) {
        if (mbDazzled != 0 || npc.mbDazzleImmunity == 0) return;
        RenewDazzle();
        return;
    }
    mubLockFlags = static_cast<uint8_t>(mubLockFlags & ~kLockDazzled);
    npc.MakeDazzledEnd();
}

// The same choice as in EndDazzle1, but the end lifts just the lock and plays no movement.
void KRArtificialIntelligence::EndDazzle2() {
    if (mubDazzleRequest == 0) {
        mubLockFlags = static_cast<uint8_t>(mubLockFlags & ~kLockDazzled);
        return;
    }
    if (mbDazzled == 0 && mpOwner->mbDazzleImmunity != 0) RenewDazzle();
}

void KRArtificialIntelligence::DescendFromHorse() {
    KRElementActorNPC& npc = *mpOwner;
    // Read before the dismount is launched, while mpHorse still names the horse.
    if (npc.mpHorse != nullptr) npc.mpHorse->mpSprite->GetPosition(mposHorse);
    auto* sequence = new KRSequence;
    Quick(sequence, 1, KRcommandDismount, &npc, 0, true);
    LaunchOrDrop(sequence);
}

// Affects 129 alone; 162 to 165 also count as cover in IsInCover but are left unchanged here.
void KRArtificialIntelligence::StandUpFromCover() {
    if (mulSubstate == 129) SetState(2, 128);
}

bool KRArtificialIntelligence::IsInCover() const { return mulSubstate == 129 || (mulSubstate >= 162 && mulSubstate <= 165); }

// --- panic -----------------------------------------------------------------------------------------

void KRArtificialIntelligence::Panic(QLGeoPoint2D danger, uint8_t steps, KRalert alert) {
    // Stored first, because the other overload reads the danger from this field.
    mDangerPoint = danger;
    Panic(steps, true, alert);
}

void KRArtificialIntelligence::Panic(uint8_t steps, bool fromDanger, KRalert alert) {
    KRElementActorNPC& npc = *mpOwner;
    // Kept so that the test below can tell a new panic from one already under way.
    const KRsubstate substateAtCall = mulSubstate;
    mbDangerPointKnown = fromDanger ? 1 : 0;
    // With a known danger, just doors leading away from it are considered.
    KRDoor* door = GetNearestDoor(fromDanger ? &mDangerPoint : nullptr);
    BreakMacro();
    if (door != nullptr) {
        if (!npc.IsVillain()) Say(KRremarkScream, 0);
        SetState(8, 205);
        npc.SetViewCone(2);
        SetAlertStatus(alert, false);
        mubFleeStepsLeft = 0;
        // The goal is the door's second point with its own sector and layer, so the run leads
        // through the door. Steps are set to 0 since the door, not a count, ends this flight.
        GoTo(KRposition{door->mSecondPoint.x, door->mSecondPoint.y, door->mpSecondSector, door->muwSecondLayer},
             kGoRun);
        return;
    }
    bool anew = substateAtCall != 205 && substateAtCall != 207;
    if (!anew && fromDanger) {
        QLGeoVector2D body;
        body.SetSector0to15(static_cast<uint8_t>(npc.mpSprite->muwDirection & 15), 1.0f);
        const QLGeoVector2D toDanger = mDangerPoint - npc.mpSprite->mPositionMap;
        // An NPC already fleeing starts over if its body is turned towards the danger, which is a
        // dot product above 0. Otherwise it keeps its course.
        anew = body.x * toDanger.x + body.y * toDanger.y > 0.0f;
    }
    if (!anew) {
        // A second fright can prolong the flight but not shorten it: with 3 steps left, a call for
        // 5 gives 5 and a call for 2 leaves 3.
        mubFleeStepsLeft = std::max(mubFleeStepsLeft, steps);
        return;
    }
    SetState(8, 207);
    Say(KRremarkScream, 0);
    npc.SetViewCone(2);
    SetAlertStatus(alert, false);
    mubFleeStepsLeft = steps;
    // Comes last, as the think may use the state and step count set above.
    ThinkOn(4);
}

KRDoor* KRArtificialIntelligence::GetNearestDoor(QLGeoPoint2D* awayFrom) {
    KRElementActorNPC& npc = *mpOwner;
    KRFastFindGrid* grid = Grid();
    if (grid == nullptr) return nullptr;
    const QLGeoPoint2D here = npc.mpSprite->mPositionMap;
    const uint16_t level = npc.mpSprite->muwLevel;
    KRDoor* best = nullptr;
    // Also the limit of the search: a door costing 65432 or more is not returned.
    uint32_t bestCost = 65432;
    for (int i = 0; i < grid->mArrayDoors.Count(); ++i) {
        KRDoor* door = grid->mArrayDoors[i];
        if (door == nullptr || door->mulKind != 1) continue;
        // Leaves out a door whose far side is the building the NPC is already in.
        if (door->mpSecondSector != nullptr && door->mpSecondSector == static_cast<KRSector*>(npc.mpBuilding))
            continue;
        if (!door->IsActorAutorized(true, &npc)) continue;
        const QLGeoVector2D toDoor = door->mFirstPoint - here;
        if (awayFrom != nullptr) {
            const QLGeoVector2D toAway = *awayFrom - here;
            // Keeps doors on the side away from the danger. With danger at offset (100, 0), a door
            // at (-50, 80) gives -5000 and stays; one at (0, 90) gives 0 and is dropped.
            if (toDoor.x * toAway.x + toDoor.y * toAway.y >= 0.0f) continue;
        }
        uint32_t cost = static_cast<uint16_t>(toDoor.MaxNorm());
        // Another level costs 100 more, so a door 150 away on the same level beats one at 60 on
        // another, which counts as 160. On a tie the earlier door is kept.
        if (door->muwFirstLayer != level) cost += 100;
        if (cost < bestCost) {
            bestCost = cost;
            best = door;
        }
    }
    return best;
}

KRposition KRArtificialIntelligence::Position(KRElement* element, bool throughDoor) {
    KRposition position;
    if (element == nullptr || element->mpSprite == nullptr) return position;
    const KRSprite& sprite = *element->mpSprite;
    sprite.GetPosition(position);
    // For an element in a doorway the answer can be the end it is heading for, picked by the door
    // direction, instead of the sprite's own place. This lets a caller aim at a proper sector on
    // one side of the door.
    if (throughDoor && (element->mulType & 3) == 3 && sprite.mpDoor != nullptr) {
        const KRDoor& door = *sprite.mpDoor;
        if (sprite.mbDoorDirection != 0)
            position = KRposition{door.mSecondPoint.x, door.mSecondPoint.y, door.mpSecondSector, door.muwSecondLayer};
        else
            position = KRposition{door.mFirstPoint.x, door.mFirstPoint.y, door.mpFirstSector, door.muwFirstLayer};
    }
    return position;
}

// --- notices ---------------------------------------------------------------------------------------

void KRArtificialIntelligence::InformOnResurrection(KRElementActorNPC* comrade) {
    KRElementActorNPC& npc = *mpOwner;
    if (comrade == &npc || comrade == nullptr) return;
    InformThatNoMoreMissed(comrade);
    const int at = mlistMissedComrades.Find(comrade);
    // A comrade found among the missed ones is just struck off; event 20 is for a body this NPC
    // has seen, is dealing with in one of the three substates, and can detect now.
    if (at >= 0) {
        mlistMissedComrades.Delete(at);
        return;
    }
    if (comrade == mpBodySeen && (mulSubstate == 9 || mulSubstate == 11 || mulSubstate == 84) &&
        MyIsDetecting(comrade))
        ThinkOn(20);
}

void KRArtificialIntelligence::InformEveryoneOnMyResurrection() {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return;
    // The list can include the risen NPC itself; InformOnResurrection ignores that case.
    for (KRElementActorNPC* npc : engine->mlistNPC)
        if (npc != nullptr) npc->InformOnResurrection(mpOwner);
}

KRposition KRArtificialIntelligence::GetStandUpPosition() {
    KRElementActorNPC& npc = *mpOwner;
    // Ten units in front of the post, along its facing: a post at (200, 100) facing (0.6, 0.8)
    // gives (206, 108). The sector is the post's, but the level is the one the NPC is on now.
    return KRposition{npc.mPostPosition.x + 10.0f * npc.mPostFacing.x, npc.mPostPosition.y + 10.0f * npc.mPostFacing.y,
                      npc.mpPostSector, npc.mpSprite->muwLevel};
}
