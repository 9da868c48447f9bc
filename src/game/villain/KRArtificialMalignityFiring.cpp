// The villain's firing step between bursts: out of cartridges he asks for
// a new overview (or, firing at a disturbance, turns to listen there);
// unhurt with the target in range he may just fire again; otherwise he
// calls for help and moves: turns on horseback, closes in, finds a good
// position, ducks when hurt, or approaches, backs off or strafes.
#include <algorithm>
#include <cmath>

#include "game/characters/KRElementActorPC.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "geometry/QLGeoVector2D.h"
#include "platform/zarsdlfw.h"

namespace firing_step {
// Cos 45 degrees: ahead, behind, or to a side of the villain's facing.
constexpr float kFiringCone = 0.70710677f;
// The distance a villain keeps from his target when he approaches.
constexpr int32_t kFiringKeptDistance = 60;
constexpr int32_t kFiringStrafeStep = 10;

uint32_t FiringPause() { return static_cast<uint32_t>(std::max<int16_t>(KRArtificialIntelligence::RandomValue(1, 0, 50), 0)); }
}  // namespace firing_step

void KRArtificialMalignity::FiringStep() {
    KRElementActorNPC& npc = *mpOwner;
    const bool atDisturbance = mulSubstate == 154;
    if (mubCartridgesLeft <= 0) {
        if (atDisturbance && mbDisturbanceKnown != 0) {
            Face(mposDisturbance, false);
            npc.SetViewCone(2);
            SetState(10, 170);
            LaunchTimer(50);
            return;
        }
        if (atDisturbance) SetState(10, 152);
        GetBattleOverview(false);
        return;
    }
    KRElement* target = mpCounterpart;
    if (target == nullptr) {
        // A target gone between bursts: the overview chooses again.
        GetBattleOverview(true);
        return;
    }
    if (atDisturbance) {
        Fight(true, false);
        return;
    }
    if (npc.mswLifePoints == mubInitialHealth && mbBattleFlag != 0) {
        Consider(70, 1);
        if (RandomBool(0, 100)) {
            Fight(false, false);
            return;
        }
    }
    IAmInTrouble(target);
    FiringMoves(target);
}

void KRArtificialMalignity::FiringMoves(KRElement* target) {
    using namespace firing_step;
    KRElementActorNPC& npc = *mpOwner;
    const KRposition targetAt = Position(target, false);
    if (npc.mpHorse != nullptr) {
        Face(targetAt, false);
        SetState(10, 157);
        Consider(-70, 1);
        LaunchTimer(FiringPause());
        return;
    }
    auto* character = dynamic_cast<KRElementActorPC*>(target);
    if (character != nullptr && !npc.HasDetected(character)) {
        mbSeekingLostTarget = 1;
        GetBattleOverview(true);
        return;
    }
    if (mbBattleFlag == 0 && !npc.IsSnipering(false)) {
        const KRposition here = OwnPosition();
        if (targetAt.muwLevel == here.muwLevel || FightMayPursue(target)) {
            Consider(10, 1);
            if (RandomBool(10, 100)) {
                SetState(10, 160);
                npc.SetViewCone(0);
                const auto d = static_cast<int32_t>((targetAt - here).MaxNorm());
                GoNear(targetAt, static_cast<uint16_t>(d / 2), kGoRun);
                return;
            }
        }
    }
    if (mbAtGoodPosition == 0) {
        KRposition position = OwnPosition();
        if (IsGoodPosition(position)) {
            mbAtGoodPosition = 1;
            return;
        }
        // Nowhere better to stand: he waits where he is for the next stimulus.
        if (FindGoodPosition(OwnPosition(), position)) FiringWalksToGoodPosition(position);
        return;
    }
    if (npc.mswLifePoints < mubInitialHealth) {
        if (npc.mpSprite->mulPosture != 0) {
            SetState(10, 158);
            Consider(-70, 1);
            LaunchTimer(FiringPause());
        } else {
            QuickAction(KRcommandTakeCover);
            SetState(10, 158);
        }
        return;
    }
    FiringApproachesOrStrafes(target);
}

void KRArtificialMalignity::FiringWalksToGoodPosition(const KRposition& position) {
    using namespace firing_step;
    KRElementActorNPC& npc = *mpOwner;
    SetState(10, 159);
    QLGeoVector2D toward = position - OwnPosition();
    toward.Normalize();
    QLGeoVector2D facing;
    facing.SetSector0to15(static_cast<uint8_t>(npc.mpSprite->muwDirection & 15), 1.0f);
    const float dot = toward * facing;
    // Ahead he walks on, behind he backs off, to a side he sidesteps.
    uint16_t flags = kGoStraightOn | kGoWatching;
    if (dot > kFiringCone) flags = kGoStraightOn | kGoKeepViewDirection;
    else if (dot < -kFiringCone) flags = kGoStraightOn | kGoKeepViewDirection | kGoBackwards;
    GoTo(position, flags);
    mbAtGoodPosition = 1;
}

void KRArtificialMalignity::FiringApproachesOrStrafes(KRElement* target) {
    using namespace firing_step;
    const KRposition here = OwnPosition();
    QLGeoVector2D v = Position(target, false) - here;
    const auto n = static_cast<int32_t>(v.MaxNorm() + 1.0f);
    const bool sideways = mbApproachForced != 0;
    int32_t step = 0;
    if (sideways) {
        v.Normal((vardrand() & 1) != 0);
        step = kFiringStrafeStep;
    } else {
        // A negative step backs him away from a target too near.
        step = std::min(n - kFiringKeptDistance, mslApproachDistance);
    }
    v.x = v.x * static_cast<float>(step) / static_cast<float>(n);
    v.y = v.y * static_cast<float>(step) / static_cast<float>(n);
    uint16_t flags = kGoStraightOn;
    if (step >= 50) flags |= kGoRun;
    else if (step < 0) flags |= kGoBackwards;
    if (sideways) flags |= kGoWatching;
    SetState(10, sideways ? 157 : 156);
    KRposition goal = here;
    goal.mfX += v.x;
    goal.mfY += v.y;
    GoTo(goal, flags);
    Consider(-70, 1);
    LaunchTimer(FiringPause());
}
