// The NPC's tick: the think schedule of all NPCs (list index 0), the
// concussion countdown, the human step, the script's action report, the
// timers (held while the AI is locked), the pending stimuli and the
// decays.
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/sprite/KRSprite.h"

namespace {
// An NPC's tick runs in a fixed order: the concussion delay, the base step, upkeep such as view,
// detection and deafness, and then the lock test. While the AI is locked, the timers are pushed
// along and the tick ends there. Otherwise the staggered sixteenth-frame work, the timers and the
// queued stimuli follow. A lock taken while thinking leaves the remaining stimuli queued for a
// later tick.
constexpr uint16_t kIdleRethink = 26;
// An end frame this far ahead is a wrapped counter: the timer is due.
constexpr uint32_t kWrapCatch = 1000000;
constexpr uint32_t kPostureDead = 14;
constexpr uint32_t kPostureIdle = 4;

bool Reached(uint32_t frame, uint32_t end) { return frame >= end; }
}  // namespace

void KRElementActorNPC::ThinkPending() {
    while (!mlistPendingStimuli.IsEmpty()) {
        // Tested on each pass, because a Think may take a lock; the rest then stays queued.
        if (mubLockFlags != 0 || mbScriptLocked != 0) return;
        // Copied out and removed before thinking, so the entry is already gone if Think touches
        // the list.
        KRStimulus stimulus = mlistPendingStimuli[0];
        mlistPendingStimuli.DeleteFirst();
        Think(stimulus);
    }
}

bool KRElementActorNPC::Hourglass() {
    if (muwListIndex == 0) AllAIHourglass();
    CountDownTheConcussion();
    if (!KRElementActorHuman::Hourglass()) return false;
    const uint32_t frame = Frame();
    if (mbPleaseDetectMe != 0) {
        mbPleaseDetectMe = 0;
        muwPleaseDetectMeCount = 0;
        AskToBeNoticed();
    }
    const uint32_t command = CurrentCommand();
    ReportTheAction(command);
    RefreshView();
    RefreshDetection();
    RefreshAmbushPoints();
    GetDeafness();
    MaybeCleanBuilding();
    if (mbDazzled != 0 && Reached(frame, mulDazzleEnd)) {
        mbDazzled = 0;
        EndDazzle1();
    }
    // Must come before the lock test below, since it can set or clear the busy lock and clear the
    // dazzle lock for this same tick.
    TrackTheBusyLock(command);
    const uint32_t posture = mpSprite->mulPosture;
    CountTheIdleTicks(posture);
    if (mubLockFlags != 0 || mbScriptLocked != 0) {
        HoldTheTimers();
        return true;
    }
    // The list index staggers the NPCs: index 3 is served on frames 3, 19, 35 and so on.
    if (posture != kPostureDead && ((frame - muwListIndex) & 15) == 0)
        The16thFrame(static_cast<uint8_t>(frame - muwListIndex));
    if (mbRethinkOnPartner != 0 && mpPartner != nullptr && mpPartner->GetCommand() != KRcommandIdle) {
        mbRethinkOnPartner = 0;
        ThinkOn(19);
    }
    RunTheTimers(frame);
    ThinkPending();
    // Something left in the queue means a lock was taken while thinking; the dazzle requests and
    // bang deafness then skip their reset and decay.
    if (!mlistPendingStimuli.IsEmpty()) return true;
    mubDazzleRequest = mubMirrorDazzleRequest = 0;
    if (muwBangDeafness > 0) muwBangDeafness = DeafnessDecayed(muwBangDeafness);
    if (mulSubstate == 216) WatchThePrisonersPartners();
    return true;
}

// A blow's concussion strikes when its delay runs out: knocked out, or
// only more dazed.
void KRElementActorNPC::CountDownTheConcussion() {
    // A delay of 0 means no blow is pending; a delay of 3 strikes on the third tick.
    if (muwAlertDelay == 0 || --muwAlertDelay != 0) return;
    const uint16_t strength = muwAlertStrength;
    muwAlertStrength = 0;
    if (WillLoseConsciousnessFrom(strength)) {
        if (KRSequenceManager* manager = KRSequenceManager::mpInstance) {
            auto* element = new KRSequenceElement;
            element->AsQuickSequence(1, KRcommandConcussion, this, strength, false, KRSequenceElement::kNoAnimation,
                                     false);
            manager->LaunchSequenceElement(element);
        }
        ThinkOn(17);
    } else {
        SetConcussionOfTheBrain(static_cast<uint16_t>(muwConcussion + strength), false);
    }
}

void KRElementActorNPC::ReportTheAction(uint32_t command) {
    if (mbScriptBound == 0 || static_cast<int32_t>(command) == mslLastReportedAction) return;
    if (mpVirtualMachine != nullptr) ActionChange(this, static_cast<int32_t>(command), mslLastReportedAction);
    // Recorded even without a virtual machine, so one attached later hears of the next change, not
    // of this one.
    mslLastReportedAction = static_cast<int32_t>(command);
}

void KRElementActorNPC::TrackTheBusyLock(uint32_t command) {
    const uint8_t busy = IsVeryVeryBusy() ? 1 : 0;
    // The bit moves at the start and end of being busy and not in between; other lock bits are
    // untouched.
    if (busy != 0 && mbWasVeryBusy == 0) mubLockFlags |= kLockBusy;
    if (busy == 0 && mbWasVeryBusy != 0) mubLockFlags &= ~kLockBusy;
    mbWasVeryBusy = busy;
    if (mubLockFlags == 0) return;
    mubDazzleRequest = mubMirrorDazzleRequest = 0;
    const bool keepsDazzle = command == KRcommandDazzledTurn || command == KRcommandDazzledEnd ||
                             (command == KRcommandLightTrail && mbDazzled != 0);
    if (!keepsDazzle) mubLockFlags &= ~kLockDazzled;
}

// Standing idle with nothing to do for long, the NPC goes back to duty.
void KRElementActorNPC::CountTheIdleTicks(uint32_t posture) {
    if (posture != kPostureIdle || mpRunningElement != nullptr || mbScriptLocked != 0 ||
        mpBuilding != nullptr) {
        muwIdleCounter = 0;
        return;
    }
    if (++muwIdleCounter == kIdleRethink) {
        ReturnToDutyStandardProcedure();
        muwIdleCounter = 0;
    }
}

// A locked AI's timers stand still.
void KRElementActorNPC::HoldTheTimers() {
    // Moved one frame per locked tick, the time left stays the same: end 120 at frame 100 is end
    // 130 at frame 110.
    ++mulGeneralTimerEnd;
    ++mulMacroTimerEnd;
    ++mulGlanceTimerEnd;
}

void KRElementActorNPC::RunTheTimers(uint32_t frame) {
    if (mbGeneralTimer != 0 && (Reached(frame, mulGeneralTimerEnd) || mulGeneralTimerEnd - frame > kWrapCatch)) {
        // Cleared before ThinkOn, so that a timer set while thinking survives.
        mbGeneralTimer = 0;
        ThinkOn(8);
    }
    if (mbMacroTimer != 0 && Reached(frame, mulMacroTimerEnd)) {
        // The timer is spent even when the state does not let the macro go on.
        mbMacroTimer = 0;
        if (mulAIState == 1 || mulSubstate == 133) ExecuteNextMacroCommand(false);
    }
    if (mbGlanceTimer != 0 && Reached(frame, mulGlanceTimerEnd)) {
        mbGlanceTimer = 0;
        mView = mSavedView;
    }
}

// A prisoner rethinks when his partner moves, or when his attacker no
// longer menaces him.
void KRElementActorNPC::WatchThePrisonersPartners() {
    // While a rethink on the partner is awaited, the attacker is not looked at.
    if (mbRethinkOnPartner != 0) {
        if (mpPartner != nullptr && mpPartner->GetCommand() != KRcommandIdle) ThinkOn(19);
    } else if (mpAttacker != nullptr && (mpAttacker->mulType & 7) == 7) {
        KRElementActorNPC* attacker = KRElementActorNPCOf(mpAttacker);
        if (attacker != nullptr && !attacker->IsDangerousAsMenacer(this)) ThinkOn(19);
    }
}
