// The fight's timer in the steps that lead to the battle decisions: the
// shooting started raises the alarm and takes an overview, the aim turns
// to watching the target, and watching decides anew.
#include "game/npc/KRElementActorNPC.h"
#include "game/villain/KRArtificialMalignity.h"

bool KRArtificialMalignity::ThinkFightTimer(KRStimulus& stimulus) {
    if (stimulus.mulKind != kTimerExpired) return false;
    KRElementActorNPC& npc = *mpOwner;
    switch (mulSubstate) {
        case 151:
            IAmInTrouble(mpCounterpart);
            GetBattleOverview(true);
            return true;
        case 167:
            if (mpCounterpart != nullptr) npc.SetViewTarget(mpCounterpart, true);
            npc.SetViewCone(8);
            SetState(10, 168);
            LaunchTimer(6);
            return true;
        case 168: BattleDecisions(); return true;
        default: return false;
    }
}
