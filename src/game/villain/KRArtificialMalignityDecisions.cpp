// The villain's fight planner: one call brings its picture of the fight up
// to date (the cover, the comrades around it, the enemies left), weighs
// both sides against each other and against the villain's character, and
// starts one of seven tactics: flee, shoot, surround, take a combat point,
// surrender, menace together with the comrades, or run to a rally point.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "game/actors/KRElementActorHuman.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRFirearm.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/spatial/KRSectorSurround.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "platform/zarsdlfw.h"

namespace {
constexpr uint32_t kDecisionKilledPosture = 14;
// Half the comrade box's height over its width: the sine of 35 degrees.
constexpr float kDecisionBoxFlattening = 0.57357645f;

// Null and elements whose low two type bits equal 1 give null, so the helpers built on this one
// accept an arbitrary list entry.
KRElementActor* DecisionActor(KRElement* element) {
    return element != nullptr && (element->mulType & 3) != 1 ? element->AsActor() : nullptr;
}

KRElementActorHuman* DecisionHuman(KRElement* element) { return dynamic_cast<KRElementActorHuman*>(DecisionActor(element)); }

// The three animations by which an enemy counts as having given up. BattleReviewEnemies keeps such
// an enemy on the list without adding its strength.
bool ShowsHandsUp(const KRElementActor& actor) {
    const uint32_t animation = actor.GetAnimation();
    return animation == 32 || animation == 211 || animation == 271;
}

// The fighting substates whose target a comrade shares with the villain.
bool FightsTarget(KRsubstate s) {
    // Of the substates set in these tactics, 152, 155, 161, 162, 165 and 169 pass, for example.
    // The regroup wait 172 and the surround run 187 do not, so a comrade in them passes no target
    // on.
    return s == 151 || s == 152 || (s >= 154 && s <= 157) || (s >= 159 && s <= 166) || (s >= 169 && s <= 171) ||
           (s >= 175 && s <= 178) || (s >= 180 && s <= 182);
}

float DecisionDistance(const KRposition& a, const KRposition& b) { return (a - b).MaxNorm(); }
}  // namespace

// Turns our strength in percent of theirs into a confidence of 0 to 100. Even odds give 50, twice
// their strength 75, three times 100; half gives 12, and 33 or less gives 0. Cover raises the base
// to 80, but only from even odds upward, where a ratio of 180 is already enough for 100.
int16_t KRArtificialMalignity::ConfidenceOf(uint16_t ratio, bool inCover) {
    int32_t confidence;
    if (ratio >= 100) {
        confidence = (inCover ? 80 : 50) + (50 * static_cast<int32_t>(ratio) - 5000) / 200;
        confidence = std::min(confidence, 100);
    } else {
        confidence = (50 * static_cast<int32_t>(ratio) - 1650) / 67;
        confidence = std::max(confidence, 0);
    }
    return static_cast<int16_t>(confidence);
}

// Where sectors overlap, the first one in the array wins. Null means that no surround can be made
// around this position.
KRSectorSurround* KRArtificialMalignity::SurroundSectorAround(const KRposition& position) {
    const QLGeoPoint2D point(position.mfX, position.mfY);
    for (int i = 0; i < marraySectorsSurround.Count(); ++i) {
        KRSectorSurround* sector = marraySectorsSurround[i];
        if (sector != nullptr && sector->IsInside_p(point)) return sector;
    }
    return nullptr;
}

// The order of the steps matters, since each one reads what the earlier ones put into the picture.
// Being held up, regrouping or running out of enemies ends the planning early; otherwise exactly
// one tactic is chosen and started.
void KRArtificialMalignity::BattleDecisions() {
    if (BattleHeldUp()) return;
    BattlePicture picture;
    picture.here = Position(mpOwner, false);
    picture.flanked = BattleCoverFlanked();
    // Taken before the comrades are gathered, because gathering can add their targets to the list.
    // Regrouping has to know whether he had an enemy of his own.
    picture.noEnemyAtStart = mlistThem.IsEmpty();
    BattleGatherComrades(picture);
    if (BattleRegroup(picture)) return;
    BattleOurStrength(picture);
    BattleReviewEnemies(picture);
    // Holds the enemy found surrendered, captured or killed, if there was one, so the return to
    // duty below still has a counterpart. When enemies remain, BattleConfidence picks a new one.
    mpCounterpart = picture.target;
    if (mlistThem.IsEmpty()) {
        ReturnToDutyStandardProcedure();
        return;
    }
    BattleConfidence(picture);
    BattleOrderedTactic(picture);
    // Weighing is needed only when neither an order nor passive enemies have settled the matter; 0
    // stands for undecided.
    if (picture.tactic == 0) BattleWeighing(picture);
    BattleCarryOutTactic(picture);
}

// Held up: hands raised toward the one who holds us.
bool KRArtificialMalignity::BattleHeldUp() {
    if (mbHandsUp == 0) return false;
    KRElementActorNPC& npc = *mpOwner;
    if (npc.mpMenacer != nullptr) npc.SetViewTarget(static_cast<KRElement*>(npc.mpMenacer), true);
    npc.SetViewCone(8);
    // The same state and waiting time as in SurrenderTactic, so the planner is entered again by
    // the same route, but without the remark and the command to raise the hands.
    SetState(9, 216);
    LaunchTimer(200);
    return true;
}

// Is the cover flanked: the first enemy that answers decides.
bool KRArtificialMalignity::BattleCoverFlanked() {
    // Without cover, a cover point or an enemy there is nothing to flank.
    if (!IsInCover() || mlistThem.IsEmpty() || mpCoverPoint == nullptr) return false;
    KRFastFindGrid* grid = KREngine::mpEngine != nullptr ? KREngine::mpEngine->mpFastFindGrid : nullptr;
    for (KRElement* enemy : mlistThem) {
        if (enemy == nullptr) continue;
        // The last known position is used, not the real one, and the point is lifted by 15 above
        // it before the test.
        QLGeoPoint3D point = PositionToPoint3D(LastKnownPosition(enemy));
        point.z += 15.0f;
        if (mpCoverPoint->IsGoodHidingPlace(point, grid) == KRCombatPoint::kExposed) return true;
    }
    return false;
}

// The comrades in the box around the villain.
void KRArtificialMalignity::BattleGatherComrades(BattlePicture& picture) {
    KRElementActorNPC& npc = *mpOwner;
    const KRposition& here = picture.here;
    // The group is rebuilt on each call and starts with the villain himself, so a count of 1 later
    // means that he is alone. Without an engine it stays at that.
    mlistUs.Destroy();
    mlistUs.InsertLast(&npc);
    if (KREngine::mpEngine == nullptr) return;
    KREngine& engine = *KREngine::mpEngine;
    // A view radius of 400 gives a box reaching 400 to each side and about 229 up and down.
    const float w = static_cast<float>(muwStandardViewPolygonRadius);
    const float h = w * kDecisionBoxFlattening;
    // Only the NPCs filed near the box can stand in it; each is in the
    // engine's list once, so it joins us once.
    std::vector<int> near;
    NPCsNearMapPoint(engine, QLGeoPoint2D(here.mfX, here.mfY), w, h, near);
    for (const int i : near) {
        KRElementActorNPC* other = engine.mvectorFiledNPCs[static_cast<size_t>(i)];
        if (other == nullptr || other == &npc || other->mpSprite == nullptr) continue;
        const KRposition at = Position(other, false);
        // The lookup only narrows the candidates; this test decides who is really inside the box.
        if (std::abs(at.mfX - here.mfX) > w || std::abs(at.mfY - here.mfY) > h) continue;
        // Noted before the check for fighting ability, so a comrade in state 6, the one
        // RallyTactic enters, counts even if he cannot fight. An ordered tactic 10 depends on it.
        if (other->mulAIState == 6) picture.callerNearby = true;
        if (!other->IsAbleToFight()) continue;
        mlistUs.InsertLast(other);
        if (other->mpGattling != nullptr) picture.gatlingComrade = true;
        KRElement* theirTarget = other->mpCounterpart;
        // A comrade's target becomes an enemy of this villain too if it passes the type or
        // suspicion test and is not yet on the list. Double entries would count its strength
        // twice.
        if (FightsTarget(other->mulSubstate) && theirTarget != nullptr &&
            ((theirTarget->mulType & 0xF) == 0xF || muwSuspectLevels[2] < 8192) && mlistThem.Find(theirTarget) < 0)
            mlistThem.InsertLast(theirTarget);
    }
}

// Regroup: go after the first enemy, or wait where we are; true when it acted.
bool KRArtificialMalignity::BattleRegroup(const BattlePicture& picture) {
    // With an enemy of his own and intact cover he goes on to the weighing. Otherwise he acts here
    // and the planning ends.
    if (!picture.noEnemyAtStart && !picture.flanked) return false;
    KRElementActorNPC& npc = *mpOwner;
    if (!mlistThem.IsEmpty() && mlistThem[0] != nullptr) {
        // An enemy learnt from a comrade, or the one who flanks his cover, is run after at the
        // position it has now.
        mposInterest = Position(mlistThem[0], false);
        SetAlertStatus(1, false);
        SetState(3, 14);
        npc.SetViewCone(2);
        GoTo(mposInterest, kGoRun);
        return true;
    }
    mlistThem.Destroy();
    // With nobody to go after, a villain in cover comes out and watches the last point of
    // interest. One in the open stays put, looks toward his last opponent and waits out a short
    // reaction delay.
    if (IsInCover()) {
        Uncover();
        SetState(10, 166);
        npc.SetViewTarget(mposInterest, true);
        npc.SetViewCone(8);
        SetAlertStatus(1, false);
    } else {
        SetState(10, 172);
        if (mpCounterpart != nullptr) npc.SetViewTarget(Position(mpCounterpart, false), true);
        React(10, false);
    }
    return true;
}

// Our strength.
void KRArtificialMalignity::BattleOurStrength(BattlePicture& picture) {
    // Adds up the life of the group, each member scaled to his own energy: 40 life points at
    // energy 80 count as 50. An energy of 100 or more leaves the life as it is.
    uint16_t ours = 0;
    for (KRElementActorNPC* member : mlistUs) {
        uint8_t h = static_cast<uint8_t>(member->mswLifePoints);
        const uint8_t energy = member->GetEnergy();
        // An energy of 0 (a civilian's may be) leaves the life unscaled.
        if (energy != 0 && energy <= 99) h = static_cast<uint8_t>(h * 100 / energy);
        ours = static_cast<uint16_t>(ours + h);
    }
    // The bonus comes once, however many comrades have such a gun, and the villain's own does not
    // bring it, since gathering looks at the others only.
    if (picture.gatlingComrade) ours = static_cast<uint16_t>(ours + 300);
    picture.ours = ours;
}

// The enemies' review, pruning the list in place.
void KRArtificialMalignity::BattleReviewEnemies(BattlePicture& picture) {
    KRElementActorNPC& npc = *mpOwner;
    // The targets the level's NPCs are firing at, found by one pass over
    // them when first asked (an enemy under attack disturbs a menace); the
    // review below changes no NPC's target or substate.
    std::vector<const KRElement*> attacked;
    // The search over the level's NPCs is put off until an enemy's animation alone has not settled
    // the question, and then done once for the whole review.
    bool attackedKnown = false;
    const auto underAttack = [&](const KRElementActor& actor) {
        if (!attackedKnown && KREngine::mpEngine != nullptr) {
            // The filed NPCs are the list as it stands: it only grows.
            const KREngine& engine = *KREngine::mpEngine;
            const auto note = [&](const KRElementActorNPC* other) {
                if (other != nullptr && other->mpCounterpart != nullptr &&
                    KRElementActor::IsAttackingSubstate(other->mulSubstate))
                    attacked.push_back(other->mpCounterpart);
            };
            // The filed vector is used when it has as many entries as the engine's list; if the
            // sizes differ, the list itself is walked so that nobody is missed.
            if (engine.mvectorFiledNPCs.size() == static_cast<size_t>(engine.mlistNPC.Count()))
                for (const KRElementActorNPC* other : engine.mvectorFiledNPCs) note(other);
            else
                for (const KRElementActorNPC* other : engine.mlistNPC) note(other);
            // Sorting is what makes the binary search below valid.
            std::sort(attacked.begin(), attacked.end());
        }
        attackedKnown = true;
        return std::binary_search(attacked.begin(), attacked.end(), static_cast<const KRElement*>(&actor));
    };

    KRElement* target = nullptr;
    uint16_t theirs = 1;
    // Stays true only if the enemies left all have their hands up. The first one of another kind
    // clears it, and with it the automatic choice of the menace.
    bool allPassive = true;
    bool objectEnemy = false;
    bool dangerousEnemy = false;
    // The index moves on only for an enemy that is kept. After a deletion the next one has slid
    // into the same place.
    for (int i = 0; i < mlistThem.Count();) {
        KRElement* enemy = mlistThem[i];
        if (enemy == nullptr) {
            mlistThem.Delete(i);
            continue;
        }
        KRElementActor* actor = DecisionActor(enemy);
        // The animation is tested first because it is cheap. Once set, the flag is not cleared in
        // this review and rules out a menace in BattleWeighing.
        if (mbMenaceDisturbed == 0 && actor != nullptr && (actor->GetAnimation() != 0 || underAttack(*actor)))
            mbMenaceDisturbed = 1;
        if (actor != nullptr && ShowsHandsUp(*actor)) {
            target = enemy;
            ++i;
            continue;
        }
        // A target of type 2 stays on the list but adds no strength. It also rules out the menace
        // in BattleWeighing.
        if (GetTargetType(enemy) == 2) {
            objectEnemy = true;
            allPassive = false;
            ++i;
            continue;
        }
        // A prisoner leaves the list but is remembered as target, replacing one found earlier. A
        // killed enemy below is remembered only if there is none yet.
        if (IsPrisoner(enemy)) {
            mlistThem.Delete(i);
            target = enemy;
            allPassive = false;
            continue;
        }
        if (actor != nullptr && actor->GetPosture() == kDecisionKilledPosture) {
            mlistThem.Delete(i);
            if (target == nullptr) target = enemy;
            allPassive = false;
            continue;
        }
        const KRElementActorHuman* human = DecisionHuman(enemy);
        // An enemy that is not human has no life points to read and is taken as unhurt.
        const int32_t life = human != nullptr ? human->mswLifePoints : 100;
        theirs = static_cast<uint16_t>(static_cast<int32_t>(theirs) * life / 100);
        if (human != nullptr && human->mpGattling != nullptr) theirs = static_cast<uint16_t>(theirs + 300);
        // Decides in BattleWeighing whether a villain who will not fight surrenders to an enemy
        // close by or gets away.
        if (enemy->IsDangerousAsMenacer(&npc)) dangerousEnemy = true;
        allPassive = false;
        ++i;
    }
    picture.target = target;
    picture.theirs = theirs;
    picture.allPassive = allPassive;
    picture.objectEnemy = objectEnemy;
    picture.dangerousEnemy = dangerousEnemy;
}

// Confidence.
void KRArtificialMalignity::BattleConfidence(BattlePicture& picture) {
    // Replaces the target left by the review, which served only for the case that no enemy
    // remained.
    picture.target = PickNearRandomEnemy();
    mpCounterpart = picture.target;
    // The added 1 keeps the divisor above zero. Against one unhurt enemy with a mounted gun, who
    // counts 301, a strength of 150 gives 15000 / 302 = 49 percent and a confidence of 11.
    const auto ratio = static_cast<uint16_t>(static_cast<uint32_t>(picture.ours) * 100 /
                                             (static_cast<uint32_t>(picture.theirs) + 1));
    picture.confidence = ConfidenceOf(ratio, IsInCover());
}

// A tactic ordered from outside.
void KRArtificialMalignity::BattleOrderedTactic(BattlePicture& picture) {
    uint32_t tactic = 0;
    // An order is followed only if it can be carried out: a surround needs a sector around the
    // target, a combat point must be found, and 10 becomes 9 unless a comrade is already in state
    // 6. Otherwise the tactic stays 0 and is weighed.
    switch (mulTactic) {
        case 3: case 4: case 7: case 8: case 9: tactic = mulTactic; break;
        case 5:
            picture.sector = picture.target != nullptr ? SurroundSectorAround(Position(picture.target, false)) : nullptr;
            if (picture.sector != nullptr) tactic = 5;
            break;
        case 6:
            picture.combatPoint = GetNearestGoodCombatPoint();
            if (picture.combatPoint != nullptr) tactic = 6;
            break;
        case 10:
            if (!picture.callerNearby) tactic = 9;
            break;
        default: break;
    }
    // An order goes first; only without one do enemies who have all given up lead to the menace.
    if (tactic == 0 && picture.allPassive) tactic = 8;
    picture.tactic = tactic;
}

// Weighing.
void KRArtificialMalignity::BattleWeighing(BattlePicture& picture) {
    KRElementActorNPC& npc = *mpOwner;
    // References into the picture, so that the changes made here reach BattleCarryOutTactic.
    int16_t& confidence = picture.confidence;
    KRElement*& target = picture.target;
    // A wounded villain loses confidence in proportion: with 40 life points of 80, a confidence of
    // 50 falls to 25.
    if (npc.mswLifePoints < mubEnergy && mubEnergy != 0)
        confidence = static_cast<int16_t>(npc.mswLifePoints * confidence / mubEnergy);
    ConsiderValue(true, static_cast<uint8_t>(std::clamp<int>(confidence, 0, 255)), 2, 0);
    Consider(20, 1);
    bool fight = NoOrYes(20);
    // A courage of 5 or less does not fight alone, whatever the draw said.
    if (mubCourage <= 5 && mlistUs.Count() == 1) fight = false;
    // Having surrendered, he takes up the fight again only if his confidence is now higher than at
    // the last weighing.
    if (mulAIState == 9 && confidence <= muwConfidence) fight = false;
    if (fight) {
        uint16_t watchers = 0;
        if (target != nullptr && (target->mulType & 0xF) == 0xF) {
            // He counts himself first, then each comrade who detects the target and is not yet in
            // the menace state 5. Two enemies therefore need him and at least one such comrade.
            watchers = 1;
            auto* human = DecisionHuman(target);
            for (KRElementActorNPC* member : mlistUs)
                if (member != &npc && member->mulAIState != 5 && human != nullptr &&
                    member->IsDetecting360Degrees(human))
                    ++watchers;
        }
        const bool riding = npc.mpHorse != nullptr;
        // A menace needs enough watchers, permission and an undisturbed scene. An enemy object, a
        // comrade's mounted gun, a horse under him or being charmed rules it out.
        if (watchers >= mlistThem.Count() && mbMenaceAllowed != 0 && !picture.objectEnemy && mbMenaceDisturbed == 0 &&
            !picture.gatlingComrade && !riding && mbCharmed == 0) {
            picture.tactic = 8;
        } else if (IsInCover() || confidence > 84 || mbCharmed != 0) {
            picture.tactic = ShootingChoice(target, picture.sector);
        } else if ((picture.combatPoint = GetNearestGoodCombatPoint()) != nullptr) {
            picture.tactic = 6;
        } else if (mlistUs.Count() == 1 && mubCartridgesLeft <= 0 &&
                   (npc.mpFirearm == nullptr || !npc.mpFirearm->LeavesShotTrail()) &&
                   (picture.rally = GetNearestRallyPoint(picture.rallyInside, false, 2)) != nullptr) {
            picture.tactic = 9;
        } else {
            picture.tactic = ShootingChoice(target, picture.sector);
        }
    } else {
        KRElement* nearest = nullptr;
        if (mulAIState == 9 && picture.dangerousEnemy) {
            const uint16_t index = GetIndexOfNearestElement(&mlistThem, &npc, 4);
            // An index outside the list means that no nearest enemy was found, and the random pick
            // below takes over.
            if (index < mlistThem.Count()) nearest = mlistThem[index];
        }
        target = nearest != nullptr ? nearest : PickNearRandomEnemy();
        mpCounterpart = target;
        const bool near = target != nullptr && DecisionDistance(Position(target, false), picture.here) < 100.0f;
        // He gives up only to a dangerous enemy less than 100 away and only on foot. Otherwise he
        // flees if already alerted, and if not he goes to a rally point.
        if (near && picture.dangerousEnemy && npc.mpHorse == nullptr) picture.tactic = 7;
        else picture.tactic = mbAlerted != 0 ? 3 : 9;
    }
    // Stored after the reduction for wounds, whichever way he decided, as the mark that a
    // surrendered villain has to exceed next time.
    muwConfidence = confidence;
}

// The tactics, one row each.
void KRArtificialMalignity::BattleCarryOutTactic(BattlePicture& picture) {
    // A surround needs a nearest way point and a farthest flagged one;
    // without them the villain shoots.
    uint16_t nearestWay = 0;
    uint16_t farthestWay = 0;
    if (picture.tactic == 5 && !SurroundEnds(picture.sector, picture.here, nearestWay, farthestWay)) picture.tactic = 4;

    // Without a target the last point of interest is used, so the tactics below get a position in
    // either case.
    const KRposition targetAt = picture.target != nullptr ? Position(picture.target, false) : mposInterest;
    switch (picture.tactic) {
        case 3: FleeStandardProcedure(targetAt); break;
        case 4: ShootTactic(picture.confidence); break;
        case 5: SurroundTactic(picture.sector, nearestWay, farthestWay, targetAt); break;
        case 6: CombatPointTactic(picture.combatPoint, targetAt); break;
        case 7: SurrenderTactic(picture.target); break;
        case 8: MenaceTactic(); break;
        case 9: RallyTactic(picture.rally, picture.rallyInside, targetAt); break;
        default: break;
    }
}

void KRArtificialMalignity::SurroundTactic(KRSectorSurround* sector, uint16_t nearestWay, uint16_t farthestWay,
                                           const KRposition& targetAt) {
    mpOwner->SetViewCone(1);
    mposInterest = targetAt;
    SetState(10, 187);
    uint16_t length = 0;
    QLList<KRposition*>* way = GetWayOnSurroundPath(sector, nearestWay, farthestWay, length);
    // Hands the way points over to the trail; the list that carried them is deleted right after,
    // so nothing may keep a pointer to that list.
    InstructSurroundWay(way, 1);
    delete way;
    if (!mlistTrail.IsEmpty()) {
        KRposition* first = mlistTrail[0];
        // The walk is started before the position is freed, since it is passed by reference. The
        // rest of the trail stays for the later legs.
        GoTo(*first, kGoRun | kGoPatrol);
        mlistTrail.DeleteFirst();
        delete first;
    }
}

void KRArtificialMalignity::CombatPointTactic(KRCombatPoint* combatPoint, const KRposition& targetAt) {
    mpOwner->SetViewCone(1);
    mposInterest = targetAt;
    SetState(10, 161);
    // The point is marked as taken when he sets out, not on arrival. It also becomes his cover
    // point, which the flanking test examines once he is in cover.
    combatPoint->mbOccupied = 1;
    mpCoverPoint = combatPoint;
    GoTo(combatPoint->GetPosition(), kGoRun);
}

void KRArtificialMalignity::SurrenderTactic(KRElement* target) {
    KRElementActorNPC& npc = *mpOwner;
    if (target != nullptr) npc.SetViewTarget(target, true);
    npc.SetViewCone(8);
    // Tested before the state is set: a villain who has surrendered already keeps his hands up and
    // neither repeats the remark nor the gesture.
    if (mulAIState != 9) {
        Say(KRremarkDontShoot, 0);
        QuickAction(KRcommandHandsUp);
    }
    SetState(9, 216);
    LaunchTimer(200);
}

void KRArtificialMalignity::RallyTactic(KRRallyPoint* rally, bool rallyInside, const KRposition& targetAt) {
    // An ordered tactic 9 and the one chosen for lack of courage arrive without a point, so it is
    // searched for here. If there is none, fleeing is what remains.
    if (rally == nullptr) rally = GetNearestRallyPoint(rallyInside, false, 2);
    if (rally == nullptr) {
        FleeStandardProcedure(targetAt);
        return;
    }
    mposInterest = targetAt;
    mpOwner->SetViewCone(2);
    mbBattleAlarm = 1;
    SetState(6, 208);
    // If he already stands at the point, the arrival is reported directly and the new state goes
    // on without a walk.
    if (rallyInside) ThinkOn(kMoveDone);
    else GoNear(rally->mPosition, rally->muwValue, kGoRun | kGoPatrol | kGoKeepViewDirection);
}

KRElement* KRArtificialMalignity::PickNearRandomEnemy() {
    KRElement* enemy = GetNearRandomEnemy(0);
    // The pick names none only for an empty list: keep the first enemy left.
    if (enemy == nullptr && !mlistThem.IsEmpty()) enemy = mlistThem[0];
    return enemy;
}

// Answers 4 to shoot or 5 to surround, and fills in the sector only with 5. Each condition that
// fails means plain shooting.
uint32_t KRArtificialMalignity::ShootingChoice(KRElement* target, KRSectorSurround*& sector) {
    // Once he has been sent on a surround, the flag keeps him from choosing another one here.
    if (mbSurroundOrdered != 0) return 4;
    Consider(10, 1);
    if (!RandomBool(0, 0, 50, 100, 100)) return 4;
    if (target == nullptr || mlistUs.Count() < 2) return 4;
    const KRposition targetAt = Position(target, false);
    KRSectorSurround* around = SurroundSectorAround(targetAt);
    if (around == nullptr) return 4;
    const KRposition here = Position(mpOwner, false);
    const float ownDistance = DecisionDistance(here, targetAt);
    int closer = 0;
    for (KRElementActorNPC* member : mlistUs) {
        if (member == mpOwner) continue;
        const KRposition at = Position(member, false);
        // Two comrades must be nearer to the target than he is and within 150 of him. At 300 from
        // the target, with comrades at 200 and 250 close by, he leaves the front to them and goes
        // round.
        if (DecisionDistance(at, targetAt) < ownDistance && DecisionDistance(at, here) < 150.0f && ++closer == 2) {
            mbSurroundOrdered = 1;
            sector = around;
            return 5;
        }
    }
    return 4;
}

// Finds the start and the end of the way round. The start may be an arbitrary point, the end must
// be a flagged one. False sends the caller back to shooting.
bool KRArtificialMalignity::SurroundEnds(const KRSectorSurround* sector, const KRposition& from, uint16_t& nearest,
                                         uint16_t& farthest) {
    if (sector == nullptr) return false;
    const int n = sector->marrayPositions.Count();
    // The count is not a valid index and so marks both as not found, which the final comparison
    // tests.
    nearest = farthest = static_cast<uint16_t>(n);
    float nearestDistance = 65432.0f;
    float farthestDistance = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float d = DecisionDistance(sector->marrayPositions[i], from);
        if (d < nearestDistance) {
            nearestDistance = d;
            nearest = static_cast<uint16_t>(i);
        }
        // The flag array may be shorter than the positions; a point without an entry counts as not
        // flagged.
        const bool flagged = i < sector->marrayFlags.Count() && sector->marrayFlags[i] != 0;
        // The distance must exceed 0, so a flagged point exactly where he stands cannot be the
        // end.
        if (flagged && d > farthestDistance) {
            farthestDistance = d;
            farthest = static_cast<uint16_t>(i);
        }
    }
    return nearest < n && farthest < n;
}

void KRArtificialMalignity::ShootTactic(int16_t confidence) {
    KRElementActorNPC& npc = *mpOwner;
    const bool inCover = IsInCover();
    // A wounded villain curses; an unhurt one does so once in four times and hurls an insult
    // otherwise.
    Say(npc.mswLifePoints < mubEnergy || (vardrand() & 3) == 0 ? KRremarkCurse : KRremarkInsult, 0);
    KRElement* target = PickNearRandomEnemy();
    mpCounterpart = target;
    if (!inCover) {
        const float d = target != nullptr ? DecisionDistance(Position(target, false), Position(&npc, false)) : 0.0f;
        Consider(20, 1);
        ConsiderValue(true, static_cast<uint8_t>(std::clamp<int>(confidence, 0, 255)), 1, 0);
        int32_t r = RandomValue(1, -100, 100);
        // Steps back are halved, so they go at most 50 far, while steps forward may reach 100.
        if (r < 0) r /= 2;
        // The limit keeps him about 60 short of the target: at a distance of 100 it is 41, so a
        // draw of 80 becomes 41. A draw of -15 is halved to -7, is too small to be worth a step,
        // and is replaced by 10 with the forced flag.
        const int32_t v = std::min(r, static_cast<int32_t>(d + 1.0f) - 60);
        mslApproachDistance = v;
        mbApproachForced = 0;
        if (std::abs(v) < 10) {
            mslApproachDistance = 10;
            mbApproachForced = 1;
        }
    }
    // A rider to whom menacing is not allowed dismounts first. The shot itself is not started in
    // this call.
    if (npc.mpHorse != nullptr && mbMenaceAllowed == 0) {
        SetState(10, 169);
        DescendFromHorse();
        return;
    }
    // With cartridges left he fires: from cover after a short random pause, in the open at once.
    // With an empty gun he reloads instead, in a substate that again depends on the cover.
    if (mubCartridgesLeft > 0) {
        SetAlertStatus(2, false);
        if (inCover) {
            SetState(10, 162);
            npc.SetViewCone(10);
            LaunchTimer(static_cast<uint32_t>(RandomValue(0, 3, 20)));
        } else {
            SetState(10, 152);
            if (target != nullptr) npc.SetViewTarget(target, true);
            npc.SetViewCone(11);
            Fight(false, true);
        }
        return;
    }
    SetState(10, inCover ? 165 : 155);
    SetAlertStatus(2, false);
    npc.SetViewCone(7);
    QuickAction(KRcommandReload);
}

// Assigns members to enemies, nearest first. The first round must find someone for each enemy it
// comes to, or the menace is called off and a fight begins; later rounds spread those still free
// as reinforcements.
void KRArtificialMalignity::MenaceTactic() {
    KRElementActorNPC& npc = *mpOwner;
    SetState(5, 194);
    mbMenacerLeader = 1;
    const int members = mlistUs.Count();
    std::vector<uint8_t> busy(static_cast<size_t>(members), 0);
    int free = 0;
    for (int m = 0; m < members; ++m) {
        KRElementActorNPC* member = mlistUs[m];
        // Comrades already menacing are not assigned again. The villain has just entered state 5
        // himself and has to be exempted, or he would count as busy.
        busy[static_cast<size_t>(m)] = member != &npc && member->mulAIState == 5 ? 1 : 0;
        if (busy[static_cast<size_t>(m)] == 0) ++free;
    }
    if (mlistThem.IsEmpty()) return;
    bool firstPass = true;
    for (int e = 0;; ++e) {
        // With two enemies and three free members, the first round uses two, then the index wraps
        // and the third goes to the first enemy if he detects it. Each turn either returns or uses
        // up a member, so the loop ends.
        if (e == mlistThem.Count()) {
            e = 0;
            firstPass = false;
        }
        KRElement* enemy = mlistThem[e];
        auto* human = DecisionHuman(enemy);
        int chosen = -1;
        float best = 666666.0f;
        const KRposition enemyAt = enemy != nullptr ? Position(enemy, false) : KRposition{};
        for (int m = 0; m < members; ++m) {
            KRElementActorNPC* member = mlistUs[m];
            // Only a free member who detects the enemy can hold it, and an enemy that is not human
            // cannot be menaced by anyone.
            if (busy[static_cast<size_t>(m)] != 0 || human == nullptr || !member->IsDetecting360Degrees(human)) continue;
            const float d = DecisionDistance(Position(member, false), enemyAt);
            if (d < best) {
                best = d;
                chosen = m;
            }
        }
        if (chosen < 0) {
            // In a later round each enemy already has someone, so finding nobody just ends the
            // assignment.
            if (!firstPass) {
                LaunchTimer(100);
                return;
            }
            // Everyone marked busy is called off, including comrades who were in the menace before
            // this call.
            for (int m = 0; m < members; ++m) {
                KRElementActorNPC* member = mlistUs[m];
                if (member == &npc || busy[static_cast<size_t>(m)] == 0) continue;
                KRStimulus cancelled(kMenaceCancelled);
                member->Think(cancelled);
            }
            Fight(true, true);
            return;
        }
        KRElementActorNPC* member = mlistUs[chosen];
        if (member == &npc) {
            Menace(dynamic_cast<KRElementActorPC*>(enemy));
            // Beyond 100 he starts in substate 190 and is called again after 50 ticks; closer than
            // that he is in place and takes substate 194.
            if (best > 100.0f) {
                SetState(5, 190);
                LaunchTimer(50);
            } else {
                SetState(5, 194);
                LaunchTimer(100);
            }
            mpMenacerLeader = &npc;
        } else {
            // Leader and flag are set before the order is delivered, because the member reacts to
            // it inside the Think call.
            member->mpMenacerLeader = &npc;
            member->mbMenacerLeader = 0;
            KRStimulus order(kMenaceOrder, KRStimulus::kElement);
            order.mpElement = enemy;
            member->Think(order);
        }
        busy[static_cast<size_t>(chosen)] = 1;
        if (--free == 0) {
            LaunchTimer(100);
            return;
        }
    }
}
