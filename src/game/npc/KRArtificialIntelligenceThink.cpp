// The machinery around every think: the opening step with the script's
// veto and the drop rules, the closing step with the follow-ups and the
// state report, the per-frame budget of queued thinks, and the stopwatch.
#include <algorithm>

#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"

namespace {
// Posture codes read from the sprite's mulPosture; 14 is also the posture that KRElementActorNPC
// tests before treating a body as dead.
constexpr uint32_t kPostureDead = 14;
constexpr uint32_t kPostureCarried = 6;
// Compared with meActionState, not with a posture, so sharing the value 6 with kPostureCarried
// links nothing.
constexpr uint32_t kLifeStateBody = 6;

// The element of a playable character's or an NPC's noise, by its
// source index; none for other noises.
KRElement* NoiseSource(const KRnoise& noise) {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr || noise.muwSourceIndex == KRnoise::kNoSource) return nullptr;
    switch (noise.mulType) {
        case 0:
        case 1:
        case KRnoise::kFootsteps: {
            // Only the low byte picks the playable character, so a source index of 0x0103 reads
            // entry 3. NPC noises below use the whole index. An index past the end of either list
            // gives no source.
            const int index = noise.muwSourceIndex & 0xFF;
            return index < engine->mlistPC.Count() ? engine->mlistPC[index] : nullptr;
        }
        case 2:
        case 3:
            return noise.muwSourceIndex < engine->mlistNPC.Count() ? engine->mlistNPC[noise.muwSourceIndex]
                                                                   : nullptr;
        default: return nullptr;
    }
}
}  // namespace

// Maps a stimulus kind to the number the script's filter receives. Kinds below 35 mostly keep
// their number and kinds from 35 to 44 move down by 8, so 36 becomes 28. The singled-out kinds 27,
// 28, 29, 31 and 45 land on 37 to 41, just above the highest shifted value, 36. StartThink passes
// -1 and -2 on to the filter like any other result.
int32_t KRArtificialIntelligence::ScriptEventOf(uint32_t kind) {
    if (kind > 45) return -2;
    switch (kind) {
        case 7:
        case 9:
        case 21:
        case 30:
        case 34: return -2;
        case 27: return 37;
        case 28: return 40;
        case 29: return 39;
        case 31: return 41;
        case 32: return 9;
        case 33: return -1;
        case 45: return 38;
        default: return kind >= 35 ? static_cast<int32_t>(kind) - 8 : static_cast<int32_t>(kind);
    }
}

uint32_t KRArtificialIntelligence::Frame() {
    const uint32_t* counter = KRElementActorAnimal::mpUniversalFrameCounter;
    return counter != nullptr ? *counter : 0;
}

// Keeps the last five runs of kinds, newest first: 4, 4, 5 is stored as 5 once, then 4 twice. A
// repeat only raises the newest count, which stops at 1001.
void KRArtificialIntelligence::RecordInHistory(uint32_t kind) {
    const auto value = static_cast<int32_t>(kind);
    if (mslHistoryKinds[0] == value) {
        if (muwHistoryCounts[0] < 1001) ++muwHistoryCounts[0];
        return;
    }
    std::copy_backward(mslHistoryKinds, mslHistoryKinds + 4, mslHistoryKinds + 5);
    std::copy_backward(muwHistoryCounts, muwHistoryCounts + 4, muwHistoryCounts + 5);
    mslHistoryKinds[0] = value;
    muwHistoryCounts[0] = 1;
}

bool KRArtificialIntelligence::ThinkOn(uint32_t kind) {
    KRStimulus stimulus(kind);
    return Think(stimulus);
}

// Thinks nest, so only the outermost call stamps the start time. The depth kept here also limits
// the follow-ups and tells EndThink which think is the outermost, so each start needs its matching
// EndStopWatch.
void KRArtificialIntelligence::StartStopWatch() {
    if (mslThinkMethodRecursionDepth == 0) mtimeStart = static_cast<uint32_t>(GetTickCountSUBST());
    ++mslThinkMethodRecursionDepth;
}

void KRArtificialIntelligence::EndStopWatch() {
    if (--mslThinkMethodRecursionDepth != 0) return;
    // Unsigned subtraction keeps the span right when the 32-bit tick value wraps between start and
    // end.
    const uint32_t spent = static_cast<uint32_t>(GetTickCountSUBST()) - mtimeStart;
    muwThinkTimeThisFrame = static_cast<uint16_t>(muwThinkTimeThisFrame + spent);
}

void KRArtificialIntelligence::MeasureTime() {
    std::copy_backward(mfPercentageOfTimeUsedForAM, mfPercentageOfTimeUsedForAM + 9, mfPercentageOfTimeUsedForAM + 10);
    std::copy_backward(mfPercentageOfTimeUsedForAB, mfPercentageOfTimeUsedForAB + 9, mfPercentageOfTimeUsedForAB + 10);
    const uint32_t now = static_cast<uint32_t>(GetTickCountSUBST());
    const uint32_t elapsed = now - mtimeClockOnLast16thFrame;
    // A fraction rather than a percentage: 40 ticks used out of 400 elapsed give 0.1. Two calls
    // within the same tick would divide by zero, hence the test.
    mfPercentageOfTimeUsedForAM[0] =
        elapsed != 0 ? static_cast<float>(mulClockTicksIn16FramesUsedForAM) / static_cast<float>(elapsed) : 0.0f;
    mtimeClockOnLast16thFrame = now;
    mulClockTicksIn16FramesUsedForAM = 0;
    mulClockTicksIn16FramesUsedForAB = 0;
}

// Passes a stimulus through a row of gates and returns true only if the think may go on. The order
// matters: the script's filter hears of stimuli that a freeze or a lock then drops or parks. The
// stopwatch is already running at every early return, so EndThink has to follow a false result
// too, or the depth stays raised.
bool KRArtificialIntelligence::StartThink(KRStimulus stimulus) {
    KRElementActorNPC& npc = *mpOwner;
    StartStopWatch();
    mbPendingFollowUp5 = mbPendingFollowUp4 = 0;
    mulAIStateAtThinkStart = mulAIState;
    const int32_t event = ScriptEventOf(stimulus.mulKind);

    KRElement* concerned = nullptr;
    switch (stimulus.mulPayloadType) {
        case KRStimulus::kNoise:
            // A noise without a known source keeps the previous mpStimulusSource, while the actor
            // and element payloads below overwrite it, even with null.
            if (KRElement* source = NoiseSource(stimulus.mnoise)) mpStimulusSource = concerned = source;
            break;
        case KRStimulus::kActor: mpStimulusSource = concerned = stimulus.mpElement; break;
        case KRStimulus::kElement:
            mpStimulusSource = stimulus.mpElement != nullptr && (stimulus.mpElement->mulType & 3) == 3
                                   ? stimulus.mpElement
                                   : nullptr;
            concerned = mpStimulusSource;
            break;
        default: break;
    }

    if (stimulus.mulKind == 3 && stimulus.mulPayloadType == KRStimulus::kNoise) {
        // A quarter of the volume is added and the sum truncated: deafness 100 and volume 30 give
        // 107. This comes before the veto and the locks, so a noise dropped later still deafens.
        const KRnoise& noise = stimulus.mnoise;
        if (noise.mulType <= 5)
            muwBangDeafness = static_cast<uint16_t>(static_cast<int>(muwBangDeafness + noise.muwVolume * 0.25f));
        if (noise.mulType == 2) {
            KRElementActorNPC* source = KRElementActorNPCOf(concerned);
            if (source != nullptr && source->mulAIState == 2) return false;
        }
    }
    // The dazzle lock is lifted once none of the three light commands is current. This has to
    // precede the test of mubLockFlags below, or a leftover bit would park this stimulus.
    const uint32_t command = npc.CurrentCommand();
    if (command != KRcommandLightTrail && command != KRcommandDazzledTurn && command != KRcommandDazzledEnd)
        mubLockFlags &= ~kLockDazzled;
    if (stimulus.mulKind == 17) SetAlertStatus(0, true);

    if (npc.ScriptRuns() && npc.FilterEvent(&npc, concerned, event) == 0) return false;

    // Discards follow-ups raised while the filter ran. After a veto this line is not reached, so
    // EndThink still finds them.
    mbPendingFollowUp5 = mbPendingFollowUp4 = 0;
    if (mbFreeze) return false;

    // Under the script's lock, stimuli are kept only if the lock asked for it, and kinds 4 and 6
    // are dropped even then. The lock flags below park every kind.
    if (mbScriptLocked != 0) {
        if (mbKeepWhileLocked == 0 || stimulus.mulKind == 4 || stimulus.mulKind == 6) return false;
        mlistPendingStimuli.InsertLast(stimulus);
        return false;
    }
    if (mubLockFlags != 0) {
        mlistPendingStimuli.InsertLast(stimulus);
        return false;
    }

    const uint32_t posture = npc.mpSprite != nullptr ? npc.mpSprite->mulPosture : 0;
    // An NPC out of action reacts to kind 17, and to kind 15 unless it is being carried.
    if (npc.meActionState == kLifeStateBody || npc.IsOutOfAction()) {
        const bool goesOn = stimulus.mulKind == 17 || (stimulus.mulKind == 15 && posture != kPostureCarried);
        if (!goesOn) return false;
    }

    const uint32_t frame = Frame();
    // The first think of a frame counts itself, hence 1 and not 0. Stimuli stopped by the gates
    // above never reach this count, which AllAIHourglass holds against its budget.
    if (frame != mulFrameOfLastThinkCall) {
        mulFrameOfLastThinkCall = frame;
        muwThinkTimeThisFrame = 0;
        mubThinkCallsThisFrame = 1;
    } else {
        ++mubThinkCallsThisFrame;
    }
    muwAIIdleCounter = 0;

    // LaunchTimer notes the substate in mulDutySubstate, and the timer holds only while that
    // substate lasts. Launched in substate 122, it is cancelled by the first think in 175, which
    // itself goes on; a later kind 8 is dropped there.
    if (mbGeneralTimer != 0) {
        if (mulSubstate != mulDutySubstate) mbGeneralTimer = 0;
    } else if (stimulus.mulKind == 8 && mulSubstate != mulDutySubstate) {
        return false;
    }
    if (posture == kPostureDead) return false;
    if (mulSubstate == 2 && stimulus.mulKind != 15) return false;
    return ThinkKind(stimulus);
}

// Returns true if the reaction is still to come, and false if the stimulus was settled or refused
// here.
bool KRArtificialIntelligence::ThinkKind(KRStimulus& stimulus) {
    KRElementActorNPC& npc = *mpOwner;
    auto stopMacro = [&] {
        mbMacroRunning = 0;
        mbMacroTimer = 0;
        mpSoughtTarget = nullptr;
    };
    switch (stimulus.mulKind) {
        case 2: {
            KRElement* element = stimulus.mpElement;
            if (element == nullptr || (element->mulType & 3) == 1 || !IsPrisoner(element)) return true;
            return mulAIState == 5;
        }
        case 38: return mulAIState == 5;
        case 4:
            mbGotoPending = mbMoving = 0;
            return mbMacroRunning == 0;
        case 5:
            if (mbHaltGuard != 0) return false;
            mbGotoPending = mbMoving = 0;
            return true;
        case 15: return mulSubstate == 0 || mulSubstate == 2 || mulSubstate == 6 || mulAIState == 11;
        case 16:
            stopMacro();
            if (npc.IsVillain())
                SetState(10, 175);
            else
                SetState(8, 197);
            npc.SetViewStatus(8, false);
            return false;
        case 17:
            stopMacro();
            SetState(0, 2);
            npc.SetViewStatus(8, false);
            SetAlertStatus(0, true);
            muwSuspectLevels[0] = muwSuspectLevels[1] = muwSuspectLevels[3] = muwSuspectLevels[4] = 0;
            return false;
        case 22:
            // Works once per rise: a level of 8191 or less jumps to 8192 and goes on, and a repeat
            // is refused until the level has fallen again.
            if (muwSuspectLevels[2] > 8191) return false;
            muwSuspectLevels[2] = 8192;
            return true;
        case 23: return npc.IsVillain();
        case 33: return Replay();
        case 34: ReturnToDutyStandardProcedure(); return false;
        default: return true;
    }
}

// Takes at most one parked stimulus per call, oldest first, and none while a lock holds. It
// returns true only when nothing is parked and the NPC is not on duty.
bool KRArtificialIntelligence::Replay() {
    if (!mlistPendingStimuli.IsEmpty()) {
        if (mubLockFlags != 0 || mbScriptLocked != 0) return false;
        // Copied because the entry is deleted before the think, which may itself add to the list.
        // A parked kind 33 is just removed, since thinking it would lead back into Replay.
        KRStimulus oldest = mlistPendingStimuli[0];
        mlistPendingStimuli.DeleteFirst();
        // The replayed stimulus was the reaction.
        if (oldest.mulKind != 33) Think(oldest);
        return false;
    }
    if (mulAIState != 2) return true;
    // On duty: a patrol walks on to its next waypoint, a post returns to it.
    if (mbHasPatrolPath == 0) {
        ReturnToDutyStandardProcedure();
        return false;
    }
    ++mPatrolPath;
    SetState(2, 122);
    GoTo(CurrentWaypoint(), static_cast<uint16_t>(muwPatrolGotoFlags | kGoPatrol));
    return false;
}

// The flag is cleared before the nested think, whose own EndThink looks at the same flags. Past
// kMaxFollowUpDepth the NPC returns to duty instead of thinking, and past kMaxDutyDepth nothing
// happens, which ends the recursion.
void KRArtificialIntelligence::FollowUp(uint8_t& pending, uint32_t kind) {
    if (pending == 0) return;
    pending = 0;
    if (mslThinkMethodRecursionDepth <= kMaxFollowUpDepth)
        ThinkOn(kind);
    else if (mslThinkMethodRecursionDepth <= kMaxDutyDepth)
        ReturnToDutyStandardProcedure();
}

// Follow-ups run before the stopwatch stops, so their thinks are nested and leave the state report
// to the outermost one.
void KRArtificialIntelligence::EndThink() {
    FollowUp(mbPendingFollowUp5, 5);
    FollowUp(mbPendingFollowUp4, 4);
    KRElementActorNPC& npc = *mpOwner;
    if (mslThinkMethodRecursionDepth == 1 && mulAIState != mulAIStateAtThinkStart && npc.ScriptRuns())
        npc.AIStateChange(&npc, AIStateCode(mulAIState), AIStateCode(mulAIStateAtThinkStart), mpStimulusSource);
    EndStopWatch();
}

void KRArtificialIntelligence::QueueStimulus(const KRStimulus& stimulus) {
    mlistStaticStimulusQueue.InsertLast(stimulus);
}

void KRArtificialIntelligence::AllAIHourglass() {
    const uint32_t frame = Frame();
    if (frame != mulFrameOfLastThinkCall) {
        mulFrameOfLastThinkCall = frame;
        mubThinkCallsThisFrame = 0;
    }
    const int queued = mlistStaticStimulusQueue.Count();
    if (queued == 0) return;
    // The budget grows with the backlog: 12 queued allow 5 thinks, 100 allow 23. It is fixed
    // before the loop, and thinks already made this frame count against it.
    const auto budget = static_cast<uint16_t>(static_cast<int>(queued * 0.2 + 3.0));
    while (!mlistStaticStimulusQueue.IsEmpty() && mubThinkCallsThisFrame < budget) {
        KRStimulus stimulus = mlistStaticStimulusQueue[0];
        mlistStaticStimulusQueue.DeleteFirst();
        if (stimulus.mpAddressee != nullptr) stimulus.mpAddressee->Think(stimulus);
    }
}

void KRArtificialIntelligence::RetrogradeAmnesia() {
    mlistPendingStimuli.Destroy();
    // Runs backwards so that a deletion does not shift entries still to be checked.
    for (int i = mlistStaticStimulusQueue.Count() - 1; i >= 0; --i)
        if (mlistStaticStimulusQueue[i].mpAddressee == mpOwner) mlistStaticStimulusQueue.Delete(i);
}

void KRArtificialIntelligence::ScriptLockAI(bool keepStimuli) {
    mbScriptLocked = 1;
    mbKeepWhileLocked = keepStimuli ? 1 : 0;
    // The qualified call runs the base class's Stop, bypassing any override. It is left out while
    // the lock command itself is current.
    if (mpOwner->CurrentCommand() != KRcommandLockAI) mpOwner->KRElementActor::Stop(8, false);
    mbMacroRunning = 0;
    mbMacroTimer = 0;
    mpSoughtTarget = nullptr;
}

void KRArtificialIntelligence::ScriptUnlockAI() {
    std::fill(mvectorDetection.begin(), mvectorDetection.end(), kNotDetected);
    // A parked kind 33 will start the replay, so lifting the lock is enough. Otherwise kind 34
    // sends the NPC back to duty, and the lock must be off first or StartThink would park or drop
    // it.
    for (const KRStimulus& pending : mlistPendingStimuli)
        if (pending.mulKind == 33) {
            mbScriptLocked = 0;
            return;
        }
    mbScriptLocked = 0;
    if (mulAIState != 0 && !mpOwner->IsOutOfAction()) ThinkOn(34);
}
