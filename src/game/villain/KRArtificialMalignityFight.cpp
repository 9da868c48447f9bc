// The villain in the thick of the fight: shooting started, firing bursts,
// holding and reloading, the moves between bursts, closing in, and the
// cover loop (in cover, shooting from it, back behind it). Each substate
// answers its own kinds; the timer rows of the shooting start, the aim and
// the watch are in the fight's timer source. A step that needs the target
// and finds none takes a new look at the battle instead.
#include <algorithm>
#include <cmath>

#include "game/characters/KRElementActorPC.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRHotCorner.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "platform/zarsdlfw.h"

namespace fight_reactions {
// The gait a horseman keeps riding after a lost target.
constexpr uint16_t kRideAfterFlags = KRArtificialIntelligence::kGoRun | KRArtificialIntelligence::kGoPatrol |
                                     KRArtificialIntelligence::kGoMayBorrowHorse | KRArtificialIntelligence::kGoAnyHorse;

// A null point gives null too, since dynamic_cast passes it through, so callers hand over
// mpCoverPoint unchecked.
KRHotCorner* HotCornerOf(KRCombatPoint* point) {
    auto* corner = dynamic_cast<KRHotCorner*>(point);
    return corner != nullptr && corner->IsHotCorner() ? corner : nullptr;
}

bool IsShot(const KRnoise& noise) { return noise.mulType == 4 || noise.mulType == 5; }
}  // namespace fight_reactions

// Sorts by substate, copied first because the handlers change it. The answer is true throughout,
// even for a stimulus that no handler acts on. Substates outside 151 to 169 leave here without
// effect.
bool KRArtificialMalignity::ThinkFight(KRStimulus& stimulus) {
    const KRsubstate s = mulSubstate;
    if (s == 151) return FightShootingStarted(stimulus);
    if (s == 152 || s == 154) return FightFiring(stimulus);
    if (s == 153 || s == 155) return FightHoldingOrReloading(stimulus);
    if (s >= 156 && s <= 159) return FightMoving(stimulus);
    if (s == 160) return FightClosingIn(stimulus);
    if (s >= 161 && s <= 166) return FightCover(stimulus);
    if (s == 167 || s == 168) return FightAimingOrWatching(stimulus);
    if (s != 169) return true;
    // Waiting to fire again.
    if (stimulus.mulKind == kGoesBerserk) {
        GoBerserk();
    } else if (stimulus.mulKind == kActionDone) {
        KRElementActorNPC& npc = *mpOwner;
        // Set before the fight resumes, so that the next stimuli go to FightFiring.
        SetState(10, 152);
        SetAlertStatus(2, false);
        if (mpCounterpart != nullptr) npc.SetViewTarget(mpCounterpart, true);
        npc.SetViewCone(11);
        // Without a target the fight turns to the overview itself.
        Fight(false, true);
    }
    return true;
}

// The kinds that several substates answer alike. False means the kind was not one of these three;
// the handlers here ignore that and treat the stimulus as done.
bool KRArtificialMalignity::FightCommonReaction(KRStimulus& stimulus) {
    KRElement* element = stimulus.mpElement;
    switch (stimulus.mulKind) {
        // An element of another type becomes null in the cast and is passed on as such.
        case kSeesObject: EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(element)); return true;
        case kGoesBerserk: GoBerserk(); return true;
        case kMenaceOrder: CallMenaceStandardProcedure(dynamic_cast<KRElementActorPC*>(element)); return true;
        default: return false;
    }
}

bool KRArtificialMalignity::FightShootingStarted(KRStimulus& stimulus) {
    using namespace fight_reactions;
    KRElementActorNPC& npc = *mpOwner;
    KRElement* element = stimulus.mpElement;
    switch (stimulus.mulKind) {
        case kSees: EventViewAnotherGuyStandardProcedure(element); break;
        case kLosesSight: {
            // Runs for anyone lost, and comes first because it fills mposInterest, the goal of the
            // pursuit below. Only the loss of his own target goes on to change the plan.
            FightNotesLoss(element);
            KRElement* target = mpCounterpart;
            if (element == nullptr || element != target) break;
            // He runs after a target only if it is the last one on his list and he is the kind to
            // pursue; with two listed he takes stock instead.
            if (mlistThem.Count() > 1 || !FightMayPursue(target)) {
                GetBattleOverview(true);
                break;
            }
            Say(KRremarkIWillGetYou, 0);
            SetState(3, 14);
            npc.SetViewCone(2);
            auto* character = dynamic_cast<KRElementActorPC*>(target);
            uint16_t flags = 0;
            // A target on horseback is followed with the riding flags; for one on foot, the answer
            // to a question decides between running and no flags at all.
            if (character != nullptr && character->IsRiding()) flags = kRideAfterFlags;
            else flags = AnswerQuestion(15, false) ? kGoRun : 0;
            GoTo(mposInterest, flags);
            break;
        }
        case kHears:
            // Other noises are dropped here, before he turns his face to them.
            if (!IsShot(stimulus.mnoise)) break;
            Face(stimulus.mnoise.mposition, false);
            FightHearsShot(stimulus.mnoise, 10);
            break;
        default: FightCommonReaction(stimulus); break;
    }
    return true;
}

bool KRArtificialMalignity::FightFiring(KRStimulus& stimulus) {
    KRElement* element = stimulus.mpElement;
    switch (stimulus.mulKind) {
        case kSees: EventViewAnotherGuyStandardProcedure(element); break;
        case kLosesSight: FightNotesLoss(element); break;
        case kHears: FightHearsShot(stimulus.mnoise, 20); break;
        // The end of an action and a timer both move the burst on by one step, so FiringStep has
        // to cope with either.
        case kActionDone: case kTimerExpired: FiringStep(); break;
        case kDecoy: EventIdentifyScarecrowStandardProcedure(); break;
        // Seen objects are not passed on: while firing he has no eyes for them.
        case kGoesBerserk: case kMenaceOrder: FightCommonReaction(stimulus); break;
        default: break;
    }
    return true;
}

// Serves two substates: 153, holding, and 155, reloading. Holding, he turns to a shot, waits 10
// and notices objects. Reloading, he does not turn his body, waits 20 and can see through the
// scarecrow.
bool KRArtificialMalignity::FightHoldingOrReloading(KRStimulus& stimulus) {
    KRElement* element = stimulus.mpElement;
    const bool holding = mulSubstate == 153;
    switch (stimulus.mulKind) {
        case kSees: EventViewAnotherGuyStandardProcedure(element); break;
        case kLosesSight: FightNotesLoss(element); break;
        case kHears:
            if (holding && fight_reactions::IsShot(stimulus.mnoise)) {
                Face(stimulus.mnoise.mposition, false);
                FightHearsShot(stimulus.mnoise, 10);
            } else if (!holding) {
                FightHearsShot(stimulus.mnoise, 20);
            }
            break;
        case kActionDone:
            if (holding) {
                // Nothing to resume after holding, so the battle is judged afresh; after reloading
                // the fight simply goes on.
                GetBattleOverview(true);
                break;
            }
            // Reloaded: a full magazine, and the fight goes on.
            mubCartridgesLeft = static_cast<int8_t>(MagazineSize() & 0xFF);
            Fight(false, true);
            break;
        case kSeesObject:
            if (holding) FightCommonReaction(stimulus);
            break;
        case kDecoy:
            if (!holding) EventIdentifyScarecrowStandardProcedure();
            break;
        case kGoesBerserk: case kMenaceOrder: FightCommonReaction(stimulus); break;
        default: break;
    }
    return true;
}

bool KRArtificialMalignity::FightMoving(KRStimulus& stimulus) {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* element = stimulus.mpElement;
    const KRsubstate s = mulSubstate;
    switch (stimulus.mulKind) {
        case kSees: EventViewAnotherGuyStandardProcedure(element); break;
        case kLosesSight: FightNotesLoss(element); break;
        case kHears: FightHearsShot(stimulus.mnoise, 20); break;
        case kMoveDone: case kMoveFailed: case kActionDone:
            // Of the four moves, 157 and 159 go straight on with the fight, 158 lingers, and 156
            // does nothing here and waits for its timer.
            if (s == 157 || s == 159) {
                // Stops a timer still running, which would otherwise call Fight a second time
                // through the kTimerExpired case.
                npc.KillTimer(false);
                Fight(false, false);
            } else if (s == 158) {
                // Ducked: he stays down a while longer.
                Consider(-70, 1);
                // Consider has just shifted the odds by -70, so the draw is floored at 0: a -1
                // cast to unsigned would be a wait of over four thousand million.
                LaunchTimer(static_cast<uint32_t>(std::max<int16_t>(RandomValue(1, 0, 50), 0)));
            }
            break;
        case kTimerExpired: Fight(false, false); break;
        case kDecoy: EventIdentifyScarecrowStandardProcedure(); break;
        default: FightCommonReaction(stimulus); break;
    }
    return true;
}

// Losing sight of someone has no case of its own and changes nothing, so he keeps walking toward
// the place he set out for.
bool KRArtificialMalignity::FightClosingIn(KRStimulus& stimulus) {
    switch (stimulus.mulKind) {
        case kSees: EventViewAnotherGuyStandardProcedure(stimulus.mpElement); break;
        case kHears: FightHearsShot(stimulus.mnoise, 20); break;
        // Arriving and failing to arrive end alike: he faces where the target was last known, if
        // he still has one, and judges the battle again.
        case kMoveDone: case kMoveFailed:
            if (mpCounterpart != nullptr) Face(LastKnownPosition(mpCounterpart), false);
            GetBattleOverview(true);
            break;
        case kTimerExpired: Fight(false, false); break;
        default: FightCommonReaction(stimulus); break;
    }
    return true;
}

// The cover loop runs from 161, going in, to 162, waiting, whose timer leads to a shot in 163 or
// 164. From 163 he drops back to 162 while cartridges last; 164 hands over to BattleDecisions.
bool KRArtificialMalignity::FightCover(KRStimulus& stimulus) {
    const uint32_t kind = stimulus.mulKind;
    // Taken out first, so these two kinds reach him in every cover substate and the handlers below
    // need not list them.
    if (kind == kGoesBerserk || kind == kMenaceOrder) return FightCommonReaction(stimulus);
    switch (mulSubstate) {
        case 161: FightGoingIntoCover(stimulus); break;
        case 166: FightDucking(stimulus); break;
        default: FightInCover(stimulus); break;
    }
    return true;
}

void KRArtificialMalignity::FightGoingIntoCover(KRStimulus& stimulus) {
    KRElement* element = stimulus.mpElement;
    switch (stimulus.mulKind) {
        case kSees: EventViewAnotherGuyStandardProcedure(element); break;
        // Only the heading is kept, and only for his own target; mposInterest stays as it was.
        case kLosesSight: FightFollowsMotion(element); break;
        case kHears: FightHearsShot(stimulus.mnoise, 20); break;
        case kMoveDone:
            Cover();
            // Emptied on arrival, so whoever is on the list later has been seen or heard since he
            // took cover.
            mlistThem.Destroy();
            SetState(10, 162);
            break;
        case kMoveFailed: GetBattleOverview(true); break;
        case kSeesObject: FightCommonReaction(stimulus); break;
        default: break;
    }
}

void KRArtificialMalignity::FightDucking(KRStimulus& stimulus) {
    switch (stimulus.mulKind) {
        case kLosesSight: FightFollowsMotion(stimulus.mpElement); break;
        case kHears:
            // The shot test comes first and may itself change the state; footsteps only move the
            // point of interest while he stays down.
            if (!FightHearsShot(stimulus.mnoise, 20) && stimulus.mnoise.mulType == KRnoise::kFootsteps)
                mposInterest = stimulus.mnoise.mposition;
            break;
        case kActionDone:
            // Set by hand here, because FightFollowsMotion, unlike FightNotesLoss, does not raise
            // it.
            mbSeekingLostTarget = 1;
            GetBattleOverview(true);
            break;
        case kSeesObject: FightCommonReaction(stimulus); break;
        default: break;
    }
}

// In cover (162), shooting from it (163), back behind it (164), leaving it (165).
void KRArtificialMalignity::FightInCover(KRStimulus& stimulus) {
    KRElement* element = stimulus.mpElement;
    const KRsubstate s = mulSubstate;
    const uint32_t kind = stimulus.mulKind;
    switch (kind) {
        // Sights and noises only update what he knows; the end of an action or a timer is what
        // moves the loop on in the second switch.
        case kSees: FightSeenAgain(element); return;
        case kLosesSight: FightFollowsMotion(element); return;
        case kHears: FightKeepsNoise(stimulus.mnoise); return;
        case kActionDone: break;
        case kTimerExpired:
            // Leaving cover is finished by kActionDone alone, so a timer running out meanwhile
            // must not trigger the shot early.
            if (s == 165) return;
            break;
        default: return;
    }
    switch (s) {
        case 162:
            // Two steps: the finished action arms a random wait, and the end of that wait fires
            // the shot.
            if (kind == kActionDone)
                LaunchTimer(static_cast<uint32_t>(std::max<int16_t>(RandomValue(0, 3, 20), 0)));
            else
                FightShootsFromCover();
            break;
        case 165: FightLeavesCoverToShoot(); break;
        // 163 and 164.
        default:
            if (kind == kTimerExpired)
                FightShootsAgainFromCover();
            else
                FightAfterCoverShot();
            break;
    }
}

// The timer in cover: a shot toward where the target was heading.
void KRArtificialMalignity::FightShootsFromCover() {
    using namespace fight_reactions;
    KRElementActorNPC& npc = *mpOwner;
    KRElement* target = mpCounterpart;
    if (target == nullptr) {
        GetBattleOverview(true);
        return;
    }
    mposInterest = LastKnownPosition(target);
    // The mask gives a lead of 0 to 15. With a lead of 8 and a direction of (0.5, -1), the aim
    // shifts by 4 in x and -8 in y; with no direction he shoots at the last known place itself.
    const auto lead = static_cast<float>(vardrand() & 15);
    mposInterest.mfX += mvLostTargetDirection.x * lead;
    mposInterest.mfY += mvLostTargetDirection.y * lead;
    ShootFromCoverAt(mposInterest);
    // Tested before the cartridges, so a hot corner leads to 164 whatever is left in the magazine.
    if (HotCornerOf(mpCoverPoint) != nullptr) {
        npc.SetViewCone(2);
        mlistThem.Destroy();
        SetState(10, 164);
    } else if (mubCartridgesLeft == 4 || mubCartridgesLeft < 1) {
        // Reached with exactly 4 cartridges or with none. As at a hot corner, the next finished
        // action leaves the loop through BattleDecisions.
        npc.SetViewCone(5);
        mlistThem.Destroy();
        SetState(10, 164);
    } else {
        npc.SetViewTarget(mposInterest, true);
        npc.SetViewCone(8);
        // With 1 to 3 cartridges, or 5 and more, he may return to 162 afterwards. The list is kept
        // here, so FightAfterCoverShot can still aim at its last entry.
        SetState(10, 163);
    }
}

// Out of cover with a full magazine, at the target's last place.
void KRArtificialMalignity::FightLeavesCoverToShoot() {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* target = mpCounterpart;
    if (target == nullptr) {
        GetBattleOverview(true);
        return;
    }
    mposInterest = LastKnownPosition(target);
    // The count is held in a signed byte, so magazine sizes up to 127 come through unchanged. It
    // is filled before the shot below.
    mubCartridgesLeft = static_cast<int8_t>(MagazineSize() & 0xFF);
    npc.SetViewTarget(mposInterest, true);
    npc.SetViewCone(8);
    mlistThem.Destroy();
    SetState(10, 163);
    ShootFromCoverAt(mposInterest);
}

// Needs no target: he fires at mposInterest as it stands, which footsteps heard in the meantime
// may have moved.
void KRArtificialMalignity::FightShootsAgainFromCover() {
    mlistThem.Destroy();
    mpOwner->SetViewCone(3);
    SetState(10, 163);
    ShootFromCoverAt(mposInterest);
}

// Back behind cover while cartridges are left; the planner chooses otherwise.
void KRArtificialMalignity::FightAfterCoverShot() {
    using namespace fight_reactions;
    KRElementActorNPC& npc = *mpOwner;
    // Asked before the state changes below, since the old substate tells the two kinds of shot
    // apart.
    if (mulSubstate == 164 || mubCartridgesLeft == 0) {
        BattleDecisions();
        return;
    }
    SetState(10, 162);
    // New entries go in at the end, so the last one is the latest seen or heard; with an empty
    // list the old aim stays.
    if (!mlistThem.IsEmpty()) mposInterest = LastKnownPosition(mlistThem[mlistThem.Count() - 1]);
    if (KRHotCorner* corner = HotCornerOf(mpCoverPoint)) {
        npc.SetViewTarget(corner->mCornerPosition, false);
        npc.SetViewCone(8);
    } else {
        npc.SetViewCone(10);
    }
    // The timer is armed directly, so the next shot from 162 does not depend on another finished
    // action.
    LaunchTimer(static_cast<uint32_t>(std::max<int16_t>(RandomValue(0, 3, 20), 0)));
}

// Sightings only lengthen the list here and do not break off the aim or the watch.
bool KRArtificialMalignity::FightAimingOrWatching(KRStimulus& stimulus) {
    KRElement* element = stimulus.mpElement;
    switch (stimulus.mulKind) {
        case kSees: FightSeenAgain(element); break;
        case kLosesSight: FightNotesLoss(element); break;
        // The scarecrow is merely struck off the list; he makes no remark and does not judge the
        // battle anew, as he does while firing.
        case kDecoy: DeleteFromThemList(mpTheScareCrow); break;
        default: FightCommonReaction(stimulus); break;
    }
    return true;
}

// Keeps place, heading and person together for a later search. It takes anyone lost, not just his
// target, so the newest loss overwrites the one before.
void KRArtificialMalignity::FightNotesLoss(KRElement* lost) {
    if (lost == nullptr) return;
    mposInterest = Position(lost, true);
    mvLostTargetDirection = lost->GetMotionDirection();
    mpLostTarget = lost;
    mbSeekingLostTarget = 1;
}

void KRArtificialMalignity::FightFollowsMotion(KRElement* lost) {
    if (lost != nullptr && lost == mpCounterpart) mvLostTargetDirection = lost->GetMotionDirection();
}

// True means the noise was a shot and he is now in substate 170 with the given wait, so a caller
// must not go on as if he were still in the old one.
bool KRArtificialMalignity::FightHearsShot(const KRnoise& noise, uint32_t wait) {
    if (!fight_reactions::IsShot(noise)) return false;
    KRElementActorNPC& npc = *mpOwner;
    npc.SetViewTarget(noise.mposition, true);
    npc.SetViewCone(8);
    // He looks toward the noise but keeps his interest on the target; the noise's own place serves
    // only when he has none.
    mposInterest = mpCounterpart != nullptr ? Position(mpCounterpart, false) : noise.mposition;
    SetState(10, 170);
    LaunchTimer(wait);
    return true;
}

void KRArtificialMalignity::FightKeepsNoise(const KRnoise& noise) {
    // Shots come first because they end the watch from cover; all other noises leave the state
    // alone.
    if (FightHearsShot(noise, 20)) return;
    if (noise.mulType == KRnoise::kFootsteps) {
        mposInterest = noise.mposition;
        return;
    }
    if (noise.mulType != 0 && noise.mulType != 1) return;
    mposInterest = noise.mposition;
    // The noise names the character who made it; others are only placed.
    if (noise.muwSourceIndex >= GetNumberOfPC()) return;
    // The narrowing is sound because the index was checked against the number of characters just
    // above.
    const auto index = static_cast<uint8_t>(noise.muwSourceIndex);
    KRElement* character = GetPC(index);
    // Each character is listed once, but the last known place below is renewed with every such
    // noise, even if GetPC returns nobody.
    if (character != nullptr && mlistThem.Find(character) < 0) mlistThem.InsertLast(character);
    LastKnownOf(index) = noise.mposition;
}

// Adds without reacting: null and those already listed are passed over, and neither target nor
// state changes.
void KRArtificialMalignity::FightSeenAgain(KRElement* seen) {
    if (seen != nullptr && mlistThem.Find(seen) < 0) mlistThem.InsertLast(seen);
}

bool KRArtificialMalignity::FightMayPursue(KRElement* target) const {
    if (!MayBeDistracted() || mubHobby >= 51) return false;
    // Looks at the low two bits alone: a type of 5 counts as an object, 6 and 7 do not. A null
    // target is not an object either.
    const bool object = target != nullptr && (target->mulType & 3) == 1;
    // Objects are chased only by a villain with an IQ of 19 or less; anyone else is fair game once
    // the first test is passed.
    return !object || mubIQ <= 19;
}
