// The villain's slow bookkeeping, once per 16 frames at its own phase:
// counters decay, lost health turns into stress, tiredness follows what
// the villain does, the berserk sequence runs, a menacer keeps calling,
// waiting deadlocks are broken; every 64th and 256th frame the slower
// checks (dazzle immunity, alert drop, drunken remarks, stale hints, the
// idle villain's return to duty).
#include <algorithm>
#include <cstdint>

#include "game/characters/KRElementActorPC.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/villain/KRArtificialMalignity.h"
#include "platform/zarsdlfw.h"

namespace {
constexpr uint32_t kPeriodicDeadPosture = 14;
// Frames after which a hint to pass on to big brothers is stale.
constexpr uint32_t kPeriodicHintLifetime = 30000;
constexpr uint16_t kPeriodicIdleChecks = 10;
constexpr uint16_t kPeriodicWaitChainLimit = 10;

// The substates an idle villain keeps: waiting, watching or held on purpose.
bool PeriodicIdleExempt(KRsubstate substate) {
    switch (substate) {
        case 6: case 37: case 38: case 39: case 116: case 128: case 130: case 139: case 149: case 194: case 206:
        case 215:
            return true;
        default: return false;
    }
}

// How many times the action tires (walking 1, running 5, climbing and
// carrying 2); 0 for a restful one.
int PeriodicTiringFactor(uint32_t action) {
    switch (action) {
        case 3: case 4: return 1;
        case 5: return 5;
        case 19: case 69: return 2;
        default: return 0;
    }
}

bool PeriodicDazzleAction(uint32_t action) { return action == 105 || action == 207 || action == 208; }
}  // namespace

void KRArtificialMalignity::The16thFrame(uint8_t phase) {
    KRElementActorNPC& npc = *mpOwner;
    if (npc.GetListIndex() == 0) MeasureTime();
    if (npc.GetPosture() == kPeriodicDeadPosture) {
        // A dead man's claim on a horse lapses: it strolls and is free to catch again.
        if (!npc.IsRiding()) ReleaseKeptActor();
        return;
    }
    if (npc.IsConcussed()) SetState(0, 2);
    PeriodicCountersDecay();
    PeriodicHealthToStress();
    if (mubShownTiredness < mubTiredness) ++mubShownTiredness;
    else if (mubShownTiredness > mubTiredness) --mubShownTiredness;
    PeriodicBerserkSequence();
    if (mulAIState == 5)
        if (auto* held = dynamic_cast<KRElementActorPC*>(mpCounterpart)) IAmInTrouble(held);
    PeriodicSubstateFollowUp();
    PeriodicTirednessAndStress();
    PeriodicWaitDeadlock();

    if ((phase & 63) != 0) return;
    mbMayIdle = 1;
    if (PeriodicDazzleAction(npc.KRElementActorHuman::GetCurrentAction())) npc.IncreaseDazzlingImmunity();

    if (phase != 0) return;
    PeriodicAlertDrop();
    PeriodicDrunkenRemarks();
    PeriodicHintExpiry();
    PeriodicIdleReturn();
}

void KRArtificialMalignity::PeriodicCountersDecay() {
    for (uint8_t& curiosity : marrCuriosity)
        if (curiosity != 0) --curiosity;
    if (muwQuestionCooldown != 0) --muwQuestionCooldown;
}

void KRArtificialMalignity::PeriodicHealthToStress() {
    // Life points below 0 count as 0: their low byte would read as a high
    // health and make every later hit look like a fresh loss.
    const int health = std::max<int>(mpOwner->mswLifePoints, 0);
    if (health < mubLastHealth) {
        Stress(static_cast<uint8_t>(mubLastHealth - health));
        mubLastHealth = static_cast<uint8_t>(health);
    }
}

void KRArtificialMalignity::PeriodicBerserkSequence() {
    if (muwBerserkTimer != 0) {
        if (--muwBerserkTimer == 0) {
            ThinkOn(kCalmedDown);
            mubBerserkCounter = 0;
        }
    } else if (mubBerserkCounter != 0) {
        const int level = mubBerserkCounter + 20;
        if (level >= 100) {
            mubBerserkCounter = 100;
            ThinkOn(kGoesBerserk);
            muwBerserkTimer = 15;
        } else {
            mubBerserkCounter = static_cast<uint8_t>(level);
        }
    }
}

void KRArtificialMalignity::PeriodicSubstateFollowUp() {
    if (mulSubstate == 75 || mulSubstate == 76) {
        const KRElementObject* object = ObjectOfInterest();
        if (object == nullptr || object->mbShown == 0) ReturnToDutyStandardProcedure();
    } else if (mulSubstate == 37) {
        if (mpAlertedBy != nullptr && (mpAlertedBy->mulSubstate < 37 || mpAlertedBy->mulSubstate > 42))
            SeekArea(Position(mpOwner, false), 300, 0, 666);
    }
}

// Tiredness by what the villain does; the resting ones also calm down faster.
void KRArtificialMalignity::PeriodicTirednessAndStress() {
    bool fastDecay = true;
    bool decay = true;
    auto rest = [this](int16_t low, int16_t high) {
        Consider(61, 1);
        Consider(-60, 1);
        const int r = RandomValue(3, low, high);
        mubTiredness = mubTiredness > mubFitness + r ? static_cast<uint8_t>(mubTiredness - r) : 0;
    };
    if (mulSubstate == 0) {
        if (mubTiredness != 0) {
            --mubTiredness;
        } else if (mbMacroRunning == 0) {
            mubStress = mubAggressiveness;
            ThinkOn(kCalmedDown);
        }
    } else if (mulSubstate == 6) {
        rest(4, 10);
    } else if (mbMacroRunning != 0 && mbMacroTimer != 0) {
        rest(2, 5);
    } else {
        fastDecay = false;
        if (const int f = PeriodicTiringFactor(mpOwner->KRElementActorHuman::GetCurrentAction()); f != 0) {
            const float gain = static_cast<float>(100 - mubFitness) * 0.01f * static_cast<float>(f);
            const auto sum = static_cast<int>(static_cast<float>(mubTiredness) + gain);
            // A fitness above 100 makes the gain negative: it rests, down to 0.
            mubTiredness = static_cast<uint8_t>(std::clamp(sum, 0, 100));
        }
        decay = muwSuspectLevels[0] == 0 && mbSearchingComrade == 0;
    }
    if (decay) {
        const uint8_t step = fastDecay ? 10 : 3;
        if (mubStress >= step) mubStress = static_cast<uint8_t>(mubStress - step);
        mubStress = std::max(mubStress, mubAggressiveness);
    }
}

void KRArtificialMalignity::PeriodicWaitDeadlock() {
    if (mulSubstate == 150 && mpWaitingFor != nullptr &&
        mpWaitingFor->IsIndirectlyWaitingForMe(mpOwner, kPeriodicWaitChainLimit)) {
        KRStimulus deadlock(kWaitDeadlock, KRStimulus::kValue);
        deadlock.muwValue = muwAwaitedWaypoint;
        Think(deadlock);
    }
}

void KRArtificialMalignity::PeriodicAlertDrop() {
    if (mulAIState == 2 && muwSuspectLevels[kSuspicionRamp] == 0 && mbScriptLocked == 0 && mulSubstate != 149)
        SetAlertStatus(0, false);
}

void KRArtificialMalignity::PeriodicDrunkenRemarks() {
    if (mubBloodAlcohol == 0) return;
    if (mulAlertStatus == 0 && mubBloodAlcohol >= 21 && mulAIState != 0) {
        const int span = 1 + (mubBloodAlcohol > 50 ? 1 : 0) + (mubBloodAlcohol > 85 ? 1 : 0);
        Say(static_cast<KRremark>(KRremarkHiccup + vardrand() % span), 0);
    }
    --mubBloodAlcohol;
}

void KRArtificialMalignity::PeriodicHintExpiry() {
    if (!mlistBigBrothers.IsEmpty() &&
        static_cast<uint64_t>(Frame()) > static_cast<uint64_t>(mulHintFrame) + kPeriodicHintLifetime)
        mlistBigBrothers.Destroy();
}

void KRArtificialMalignity::PeriodicIdleReturn() {
    if (mbFreeze || mulAIState == 0) return;
    if (mpOwner->KRElementActorHuman::GetCurrentAction() != 0 || mbGeneralTimer != 0 || mbMacroTimer != 0) return;
    if (++muwAIIdleCounter <= kPeriodicIdleChecks) return;
    if (PeriodicIdleExempt(mulSubstate)) return;
    muwAIIdleCounter = 0;
    ReturnToDutyStandardProcedure();
}
