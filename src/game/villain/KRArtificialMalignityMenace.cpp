// The villain holding a character at gunpoint. While the menace is called
// (189) he waits to see his man, then watches him (190), steps closer
// (191), turns to a noise (192, 193), holds him (194), waits for his
// action (195) or walks up to take him (196). A disturbance, a lost sight
// or a freed captive releases the menace: kind 38, which turns it into a
// fight. A reaction that needs the menaced man while he is gone takes a
// new battle overview instead. The man may be a character or a prisoner
// the level gave him; only a character is held up anew.
#include <algorithm>
#include <cmath>

#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/characters/KRElementActorPC.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "platform/zarsdlfw.h"

namespace {
// The noises that disturb a menace.
bool MenaceDisturbingNoise(uint32_t type) { return type == 0 || type == 1 || type == 4 || type == 5 || type == 10; }

}  // namespace

KRElementActorPC* KRArtificialMalignity::MenacedCharacter() const {
    return dynamic_cast<KRElementActorPC*>(mpCounterpart);
}

bool KRArtificialMalignity::ThinkMenacing(KRStimulus& stimulus) {
    KRElement* element = stimulus.mpElement;
    const KRsubstate s = mulSubstate;
    const uint32_t kind = stimulus.mulKind;
    // The reactions that work on the menaced man.
    const bool needsTarget = s == 189 ? kind == kTimerExpired
                                      : kind == kMoveFailed || (kind == kMoveDone && (s == 191 || s == 196)) ||
                                            (kind == kActionDone && s == 195) ||
                                            (kind == kTimerExpired && s != 191 && s != 195 && s != 196);
    // A menace holds a man at gunpoint; a target of another kind is none here.
    if (needsTarget && dynamic_cast<KRElementActorHuman*>(mpCounterpart) == nullptr) {
        GetBattleOverview(true);
        return true;
    }
    auto lost = [this] {
        mbDisturbanceKnown = 0;
        KillPrisonersStandardProcedure();
    };
    if (s == 189) {
        switch (kind) {
            case kHears:
                if (!MenaceDisturbingNoise(stimulus.mnoise.mulType)) break;
                mbDisturbanceKnown = 1;
                mposDisturbance = stimulus.mnoise.mposition;
                KillPrisonersStandardProcedure();
                break;
            case kTimerExpired: {
                auto* target = dynamic_cast<KRElementActorHuman*>(mpCounterpart);
                if (!MyIsDetecting(target)) {
                    lost();
                    break;
                }
                Menace(MenacedCharacter());
                if ((mpOwner->mpSprite->mPositionMap - target->mpSprite->mPositionMap).MaxNorm() > 100.0f) {
                    SetState(5, 190);
                    LaunchTimer(50);
                } else {
                    SetState(5, 194);
                    LaunchTimer(100);
                }
                break;
            }
            case kCaptiveFree: lost(); break;
            case kGoesBerserk: GoBerserk(); break;
            case kMenaceCancelled: MenaceCancelled(false, false); break;
            default: break;
        }
        return true;
    }
    switch (kind) {
        case kSees: case kIdentifies:
            if (element == nullptr || IsPrisoner(element)) break;
            mbDisturbanceKnown = 1;
            mposDisturbance = Position(element, false);
            KillPrisonersStandardProcedure();
            break;
        case kHears:
            if (!MenaceDisturbingNoise(stimulus.mnoise.mulType)) break;
            SetState(5, 192);
            mpOwner->SetViewTarget(stimulus.mnoise.mposition, false);
            mbDisturbanceKnown = 1;
            mposDisturbance = stimulus.mnoise.mposition;
            LaunchTimer(10);
            break;
        case kMoveDone: MenaceMoveDone(); break;
        case kMoveFailed:
            SetState(5, 194);
            Menace(MenacedCharacter());
            LaunchTimer(100);
            break;
        case kActionDone:
            if (s != 195) break;
            SetState(5, 189);
            CallMenaceStandardProcedure(MenacedCharacter());
            break;
        case kTimerExpired: MenaceTimer(); break;
        case kSeesObject: EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(element)); break;
        case kCaptiveFree: lost(); break;
        case kMenaceCancelled: MenaceCancelled(true, true); break;
        default: break;
    }
    return true;
}

void KRArtificialMalignity::MenaceMoveDone() {
    auto* target = dynamic_cast<KRElementActorHuman*>(mpCounterpart);
    if (mulSubstate == 196) {
        if (target->GetPosture() != 0) {
            GetBattleOverview(true);
            return;
        }
        SetState(10, 178);
        Interact(KRcommandPunch, target);
    } else if (mulSubstate == 191) {
        if (!MyIsDetecting(target)) {
            mbDisturbanceKnown = 0;
            KillPrisonersStandardProcedure();
            return;
        }
        if ((mpOwner->mpSprite->mPositionMap - target->mpSprite->mPositionMap).MaxNorm() > 100.0f) {
            SetState(5, 190);
            LaunchTimer(30);
        } else {
            SetState(5, 194);
            LaunchTimer(100);
        }
        Menace(MenacedCharacter());
    }
}

void KRArtificialMalignity::MenaceTimer() {
    KRElementActorNPC& npc = *mpOwner;
    auto* target = dynamic_cast<KRElementActorHuman*>(mpCounterpart);
    switch (mulSubstate) {
        case 190:
            if (MyIsDetecting(target)) {
                SetState(5, 191);
                GoSomeStepsToward(Position(target, false), static_cast<int16_t>(30 + vardrand() % 20), false);
            } else {
                mbDisturbanceKnown = 0;
                KillPrisonersStandardProcedure();
            }
            break;
        case 192:
            SetState(5, 193);
            npc.SetViewTarget(target, true);
            LaunchTimer(10);
            break;
        case 193:
            npc.SetViewTarget(target, true);
            KillPrisonersStandardProcedure();
            break;
        case 194:
            if (target->GetPosture() != 0) break;
            SetState(5, 196);
            GoNear(Position(target, false), 10, 0);
            break;
        default: break;
    }
}

void KRArtificialMalignity::MenaceCancelled(bool onlyMembers, bool reload) {
    KRElementActorNPC& npc = *mpOwner;
    if (mbMenacerLeader != 0 && mlistUs.Count() > 1) {
        // The members may change the list while they think.
        const QLList<KRElementActorNPC*> members = mlistUs;
        for (int i = 1; i < members.Count(); ++i) {
            KRElementActorNPC* member = members[i];
            // The leader himself would only hear his own call again.
            if (member == nullptr || member == &npc) continue;
            if (onlyMembers && member->mbMenacerLeader != 0) continue;
            KRStimulus cancelled(kMenaceCancelled);
            member->Think(cancelled);
        }
    }
    if (reload) mubCartridgesLeft = 6;
    Fight(true, true);
}
