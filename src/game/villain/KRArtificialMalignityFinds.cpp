// What a villain finds rather than whom: a bullet that hits him, an object
// in view (a bottle, cards, a keg, a charge, a snake's basket, a Gatling
// gun), a comrade's body, a comrade in trouble and a prisoner held at
// gunpoint by his comrades; and the call that tells the comrades near him
// that he is in trouble.
#include <algorithm>
#include <cmath>

#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRPowderMark.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "platform/zarsdlfw.h"
#include "geometry/QLGeoVector2D.h"

namespace {
constexpr uint32_t kGatlingIdleRow = 68;
constexpr uint32_t kKilledPosture = 14;
// The Gatling gun's state once it is released and nobody mans it.
constexpr uint32_t kGatlingReleased = 7;

bool IsVillainKind(const KRElement* element) {
    return element != nullptr && (element->mulType & 0x1F) == KRelementTypeVillain;
}

// What a look-up of the filed NPCs adds to its reach: how far an NPC may
// have walked since they were filed this tick, and how far a body's eyes
// and detection points lie from its body point (a lying body's, along it).
constexpr float kFiledPlaceMargin = 128.0f;

// The NPCs filed by map point and by body point, once a tick (and again
// when the list grows, a sprite was placed or teleported, or a saved game
// was read).
void FileNPCs(KREngine& engine) {
    const QLList<KRElementActorNPC*>& npcs = engine.mlistNPC;
    const KRCellIndex::Stamp stamp{engine.mulTick, static_cast<uint32_t>(npcs.Count()), KRPositionInterface::mulLongMoves};
    if (engine.mNPCsByMapPoint.IsFiled(stamp) && engine.mNPCsByBodyPoint.IsFiled(stamp)) return;
    engine.mNPCsByMapPoint.File(stamp);
    engine.mNPCsByBodyPoint.File(stamp);
    engine.mvectorFiledNPCs.clear();
    for (KRElementActorNPC* npc : npcs) engine.mvectorFiledNPCs.push_back(npc);
    uint16_t largest = KRArtificialIntelligence::muwStandardViewPolygonRadius;
    for (int i = 0; i < npcs.Count(); ++i) {
        const KRElementActorNPC* npc = engine.mvectorFiledNPCs[static_cast<size_t>(i)];
        if (npc == nullptr || npc->mpSprite == nullptr) {
            // Given by every look-up, as a full pass would look at it.
            engine.mNPCsByMapPoint.Add(i, NAN, NAN);
            engine.mNPCsByBodyPoint.Add(i, NAN, NAN);
            continue;
        }
        const KRSprite& sprite = *npc->mpSprite;
        engine.mNPCsByMapPoint.Add(i, sprite.mPositionMap.x, sprite.mPositionMap.y);
        engine.mNPCsByBodyPoint.Add(i, sprite.mPosition3D.x, sprite.mPosition3D.y);
        largest = std::max({largest, npc->mView.muwMaxRadius, npc->mSavedView.muwMaxRadius});
    }
    KRArtificialIntelligence::muwLargestViewRadius = largest;
}

void NearIn(const KRCellIndex& cells, const QLGeoPoint2D& point, float reachX, float reachY,
            std::vector<int>& indices) {
    const float x = reachX + kFiledPlaceMargin, y = reachY + kFiledPlaceMargin;
    cells.Near(point.x - x, point.y - y, point.x + x, point.y + y, indices);
}


// The sprite has the rows a Gatling gunner plays.
bool HasGatlingSlot(const KRElementActorNPC& npc) {
    const QLArray<uint16_t>& rows = npc.mpSprite->marrayRowOfAnimation;
    return rows.Count() > static_cast<int>(kGatlingIdleRow) && rows[kGatlingIdleRow] != KRSprite::kNoRow;
}
}  // namespace

void KRArtificialMalignity::Interact(KRcommand command, KRElement* target) {
    KRSequenceManager* manager = mpSequenceManager != nullptr ? mpSequenceManager : KRSequenceManager::mpInstance;
    if (manager == nullptr) return;
    auto* element = new KRSequenceElement;
    element->AsInteraction(1, command, mpOwner, target, 0, 0, 0);
    manager->LaunchSequenceElement(element);
}

bool KRArtificialMalignity::EventGetBulletStandardProcedure(KRElement* shooter) {
    if (shooter == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    // Lirae's darts go unnoticed as shots.
    const bool lirae = shooter->mulType == KRelementTypeLirae;
    if (!lirae) {
        mulAwareness = 4;
        Stress(100);
    }
    if (mulSubstate == 19) return true;
    if (OwnsGattling()) {
        GetGattlingBattleOverview();
        npc.SetViewTarget(shooter, true);
        Target(shooter);
        npc.SetViewCone(6);
        Interact(KRcommandTakeGatling, mpGattlingServed);
        SetState(10, 180);
        LaunchTimer(5);
        IAmInTrouble(shooter);
        return true;
    }
    if (!lirae) SetAlertStatus(1, false);
    SetState(3, 19);
    mposInterest = Position(shooter, false);
    npc.SetViewTarget(mposInterest, false);
    npc.SetViewCone(2);
    BreakMacro();
    Face(mposInterest, false);
    LaunchTimer(10);
    return true;
}

bool KRArtificialMalignity::EventSeesObjectStandardProcedure(KRElementObject* object) {
    if (object == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    const uint16_t type = object->GetObjectType();
    if (OwnsGattling()) {
        if (type == KRElementObject::kTypeDynamite) SeesDangerousObject(object, true);
        return true;
    }
    const KRposition where = Position(object, false);
    if (!PriorityGate(where)) return true;
    FlushObject();
    // What every closer look opens with.
    auto lookAt = [&] {
        BreakMacro();
        Say(KRremarkWhatsThatThing, 0);
        Face(where, false);
        npc.SetViewTarget(object, true);
        npc.SetViewCone(11);
    };
    switch (type) {
        case KRElementObject::kTypeBottle:
            lookAt();
            SetState(4, 105);
            mpStimulusSource = object;
            mubLookAroundCounter = 0;
            LaunchTimer(30);
            break;
        case KRElementObject::kTypeCard: SeesCard(object); break;
        case KRElementObject::kTypeKeg: {
            BreakMacro();
            mbMayCommentSearch = 0;
            const KRPowderMark* trail = KRPowderMark::mpPowderMark;
            Say(trail == nullptr || trail->mlistMarks.IsEmpty() ? KRremarkWhatsThatThing : KRremarkWhatsBurning, 0);
            Face(where, false);
            npc.SetViewCone(2);
            mpStimulusSource = object;
            SetAlertStatus(1, false);
            SetState(3, 75);
            React(20, false);
            break;
        }
        case KRElementObject::kTypeDynamite: SeesDangerousObject(object, false); break;
        case KRElementObject::kTypeSnake:
            lookAt();
            SetAlertStatus(1, false);
            SetState(3, 50);
            mpStimulusSource = object;
            mposInterest = where;
            mubLookAroundCounter = 0;
            Consider(10, 1);
            LaunchTimer(static_cast<uint32_t>(std::max<int16_t>(RandomValue(3, 1, 100), 1)));
            break;
        case KRElementObject::kTypeGatling: SeesGattling(object); break;
        default: break;
    }
    return true;
}

void KRArtificialMalignity::SeesCard(KRElementObject* card) {
    KRElementActorNPC& npc = *mpOwner;
    // Further along the trail than the card followed: toward falling trail
    // values while the direction flag is clear, rising ones while it is set.
    auto further = [&] {
        if (ObjectOfInterest() == nullptr) return true;
        const float held = ObjectOfInterest()->mfTrailValue;
        return mbTrailDirection == 0 ? card->mfTrailValue < held : card->mfTrailValue > held;
    };
    switch (mulSubstate) {
        case 28: InsertSeenCard(card); return;
        case 29: case 30: case 103:
            if (further()) InsertSeenCard(card);
            return;
        case 33: {
            if (further()) InsertSeenCard(card);
            KRElementObject* last = GetFinalSeenCard();
            if (last != nullptr && last != ObjectOfInterest()) {
                DeleteSeenCardsBetween(card->mfTrailValue, last->mfTrailValue);
                mpStimulusSource = last;
                GoNear(Position(last, false), 15, 0);
            }
            return;
        }
        case 104:
            if (further()) InsertSeenCard(card);
            if (mubLookAroundCounter > 2) mubLookAroundCounter = 2;
            return;
        default: break;
    }
    BreakMacro();
    Say(KRremarkWhatsThatThing, 0);
    mpStimulusSource = card;
    Face(Position(card, false), false);
    npc.SetViewTarget(card, true);
    npc.SetViewCone(11);
    SetAlertStatus(1, false);
    MakeCurious(4);
    SetState(3, 28);
    LaunchTimer(30);
}

void KRArtificialMalignity::SeesDangerousObject(KRElementObject* object, bool atGattling) {
    KRElementActorNPC& npc = *mpOwner;
    BreakMacro();
    mbMayCommentSearch = 0;
    if (!atGattling) Face(Position(object, false), false);
    npc.SetViewTarget(object, true);
    npc.SetViewCone(11);
    if (mulAlertStatus != 2) SetAlertStatus(1, false);

    // While it flies it is feared where it comes down next.
    QLGeoPoint2D danger = object->GetMapPoint();
    const auto* projectile = dynamic_cast<KRElementProjectile*>(object);
    if (projectile != nullptr && !projectile->mlistTrajectory.IsEmpty() && projectile->mlistTrajectory[0] != nullptr) {
        const QLGeoPoint3D next = projectile->mlistTrajectory[0]->mPoint;
        danger = QLGeoPoint2D(next.x, next.y - next.z);
    }
    mDangerPoint = danger;
    mbDangerPointKnown = 1;
    mbThrowerLocated = 0;

    const float radius = static_cast<float>((100 - std::min<int>(mubCourage, 100)) * 2 + 120);
    const float distance = (danger - npc.GetMapPoint()).Norm();
    if (distance < radius) {
        mpStimulusSource = object;
        SetState(8, 199);
        React(30, false);
    } else if (!atGattling) {
        SetState(4, 80);
        mubLookAroundCounter = 0;
        LaunchTimer(150);
    }
    if (atGattling) return;
    Consider(10, 1);
    if (NoOrYes(70) && projectile != nullptr) {
        mposInterest = KRposition{projectile->mpointOrigin.x, projectile->mpointOrigin.y, projectile->mpOriginSector,
                                  projectile->muwOriginLayer};
        mbThrowerLocated = 1;
    }
}

void KRArtificialMalignity::SeesGattling(KRElementObject* gun) {
    KRElementActorNPC& npc = *mpOwner;
    if (gun->mbShown == 0 || gun->meAnimation == kGatlingReleased) return;
    bool take = HasGatlingSlot(npc);
    if (!take) {
        // The gunner who left it is still about, awake and beside it.
        auto* previous = dynamic_cast<KRElementActorNPC*>(gun->mpPreviousHolder);
        take = previous != nullptr && previous->mpSprite->mulPosture != kKilledPosture && previous->mulAIState == 0 &&
               QLGeoVector2D(gun->GetMapPoint(), previous->GetMapPoint()).MaxNorm() < 50.0f;
    }
    if (!take) {
        npc.GlanceAt(Position(gun, false), 20);
        return;
    }
    BreakMacro();
    Face(Position(gun, false), false);
    npc.SetViewTarget(gun, true);
    npc.SetViewCone(11);
    if (mulAlertStatus == 0) SetAlertStatus(1, false);
    SetState(3, 55);
    mpStimulusSource = gun;
    mpGattlingServed = gun;
    KRElementActorNPC::DeleteObjectForAllNPC(gun);
    if (gun->mpHolder != nullptr) gun->mpPreviousHolder = gun->mpHolder;
    gun->mpHolder = &npc;
    // He steps up behind the gun, against the way it points.
    QLGeoVector2D facing;
    facing.SetSector0to15(static_cast<uint8_t>(gun->mpSprite->muwDirection), 1.0f);
    const QLGeoPoint2D behind = gun->GetMapPoint() - facing * 15.0f;
    mposInterest = Position(gun, false);
    mposInterest.mfX = behind.x;
    mposInterest.mfY = behind.y;
    GoTo(mposInterest, 1);
}

bool KRArtificialMalignity::EventSeesBodyStandardProcedure(KRElementActorNPC* body) {
    if (body == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    Stress(25);
    if (mulSubstate == 53 || mulSubstate == 54 || mulSubstate == 179 || OwnsGattling()) return true;
    const KRposition where = Position(body, false);
    if (!PriorityGate(where)) return true;
    FlushObject();
    if (mulSubstate == 9 || mulSubstate == 10 || mulSubstate == 11 || mulSubstate == 83 || mulSubstate == 85) {
        // Busy: noted for later, as often as it is seen.
        mlistMissedComrades.InsertLast(body);
        return true;
    }
    Say(KRremarkWoundedManFound, 0);
    HeyFolksLookThere(where);
    mbComradeFoundKilled = 0;
    BreakMacro();
    mposInterest = where;
    mpComradeOfInterest = body;
    mulAwareness = 4;
    SetState(3, 11);
    Face(mposInterest, false);
    npc.SetViewTarget(mposInterest, false);
    npc.SetViewCone(11);
    SetAlertStatus(1, false);
    React(80, false);
    return true;
}

bool KRArtificialMalignity::EventFriendInTroubleStandardProcedure(KRElementActorNPC* comrade, KRposition where) {
    if (comrade == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    if (IsVillainKind(comrade)) {
        auto* brain = dynamic_cast<KRArtificialMalignity*>(comrade);
        if (brain != nullptr && brain->OwnsGattling()) return true;
        // He fights the scarecrow this one has already made out.
        const KRElement* target = comrade->GetAITarget();
        if (target != nullptr && GetTargetType(const_cast<KRElement*>(target)) == 2 &&
            muwSuspectLevels[2] == 8192) {
            KRStimulus decoy(kDecoy);
            comrade->Think(decoy);
            return true;
        }
    }
    if (mulAwareness == 2 && comrade->mulAwareness == 4) mulAwareness = 4;
    if (OwnsGattling()) return true;
    if (!PriorityGate(where)) return true;
    FlushObject();
    if (mulAIState != 10 && (IsDrunk() || !IsOutdoors() || mubHobby > 50)) return true;
    if (mulAwareness == 1) {
        Panic(QLGeoPoint2D(where.mfX, where.mfY), 5, 2);
        return true;
    }
    BreakMacro();
    if (comrade->mulAIState == 5) {
        auto* prisoner = dynamic_cast<KRElementActorPC*>(comrade->mpCounterpart);
        KRElementActorNPC* menacer = prisoner != nullptr ? prisoner->mpMenacer : nullptr;
        KRElementActorNPC* leader = menacer != nullptr ? menacer->mpMenacerLeader : nullptr;
        if (leader != nullptr && leader->mulAIState == 5) DiscoversMenacedEnemyStandardProcedure(prisoner);
        return true;
    }
    mposInterest = where;
    mpComradeOfInterest = comrade;
    SetState(3, 13);
    Face(where, false);
    npc.SetViewTarget(where, true);
    npc.SetViewCone(4);
    SetAlertStatus(1, false);
    React(10, false);
    return true;
}

void KRArtificialMalignity::NPCsNearMapPoint(KREngine& engine, const QLGeoPoint2D& point, float reachX, float reachY,
                                             std::vector<int>& indices) {
    FileNPCs(engine);
    NearIn(engine.mNPCsByMapPoint, point, reachX, reachY, indices);
}

void KRArtificialMalignity::NPCsNearBodyPoint(KREngine& engine, const QLGeoPoint2D& point, float reachX, float reachY,
                                              std::vector<int>& indices) {
    FileNPCs(engine);
    NearIn(engine.mNPCsByBodyPoint, point, reachX, reachY, indices);
}

void KRArtificialMalignity::IAmInTrouble(KRElement* attacker) {
    if (attacker == nullptr || KREngine::mpEngine == nullptr) return;
    KRElementActorNPC& npc = *mpOwner;
    KRStimulus trouble(kComradeInTrouble, KRStimulus::kAttack);
    trouble.mpElement = &npc;
    trouble.mposition = Position(attacker, false);
    // An attacker in a building is sought at one of its points, drawn anew
    // for each comrade; a building without points sends where he stands.
    const KRSectorBuilding* building = nullptr;
    if ((attacker->mulType & KRelementTypeHuman) == KRelementTypeHuman) {
        if (const auto* human = dynamic_cast<KRElementActorHuman*>(attacker)) building = human->mpBuilding;
    }
    KREngine& engine = *KREngine::mpEngine;
    QLList<KRElementActorNPC*>& npcs = engine.mlistNPC;
    // Those near him, or within the widest sight of him: the others pass
    // neither test. In the list's order, as the comrades think at once and
    // may change the list: it is read afresh each time, and those added
    // meanwhile are looked at too.
    constexpr float kNear = 150.0f;
    std::vector<int> near;
    NPCsNearMapPoint(engine, npc.GetMapPoint(), kNear, kNear, near);
    // Sight distances count the flattened map's y unflattened.
    const float sight = static_cast<float>(muwLargestViewRadius);
    const QLGeoVector3D& body = npc.mpSprite->mPosition3D;
    NPCsNearBodyPoint(engine, QLGeoPoint2D(body.x, body.y), sight, sight / KRElementActorNPC::kUnflatY, near);
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    const int listed = npcs.Count();
    // Out of his sight's reach, whatever his eyes and our detection points.
    const auto beyondSight = [&](const KRElementActorNPC& other) {
        const float reach = static_cast<float>(other.mView.muwMaxRadius) + kFiledPlaceMargin;
        const QLGeoVector3D& at = other.mpSprite->mPosition3D;
        return std::fabs(at.x - body.x) > reach ||
               std::fabs(at.y - body.y) > reach / KRElementActorNPC::kUnflatY + kFiledPlaceMargin;
    };
    const auto call = [&](KRElementActorNPC* other) {
        if (other == nullptr || other == &npc || other->mpBuilding != nullptr || other->mulAIState == 0) return;
        const bool near = QLGeoVector2D(npc.GetMapPoint(), other->GetMapPoint()).MaxNorm() < kNear;
        if (!(near || (!beyondSight(*other) && other->IsDetecting180Degrees(&npc)))) return;
        if (building != nullptr && !building->mlistPoints.IsEmpty()) {
            const KRposition& point = building->mlistPoints[static_cast<int>(static_cast<unsigned>(vardrand()) % static_cast<unsigned>(building->mlistPoints.Count()))];
            trouble.mposition = point;
        }
        KRStimulus copy = trouble;
        other->Think(copy);
    };
    const std::vector<KRElementActorNPC*>& filed = engine.mvectorFiledNPCs;
    for (const int i : near)
        if (i < npcs.Count()) call(filed[static_cast<size_t>(i)]);
    for (int i = listed; i < npcs.Count(); ++i) call(npcs[i]);
}

bool KRArtificialMalignity::DiscoversMenacedEnemyStandardProcedure(KRElementActorPC* enemy) {
    if (enemy == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    const int index = enemy->GetListIndex();
    while (marrPerPC.Count() <= index) marrPerPC.InsertLast(0);
    marrPerPC[index] = 1;
    if (!PriorityGate(Position(enemy, false))) return true;
    if (OwnsGattling()) return true;
    KRElementActorNPC* menacer = enemy->mpMenacer;
    KRElementActorNPC* leader = menacer != nullptr ? menacer->mpMenacerLeader : nullptr;
    if (leader != nullptr) {
        uint16_t best = kNoElement;
        for (KRElementActorNPC* member : leader->mlistUs) {
            if (member == nullptr || member == &npc) continue;
            const float apart = QLGeoVector2D(npc.GetMapPoint(), member->GetMapPoint()).MaxNorm();
            const auto d = static_cast<uint16_t>(static_cast<int32_t>(apart));
            if (d < best) {
                best = d;
                mpComradeOfInterest = member;
            }
        }
    }
    SetState(4, 94);
    mubLookAroundCounter = 0;
    if (mpCounterpart != nullptr) npc.SetViewTarget(mpCounterpart, true);
    npc.SetViewCone(8);
    LaunchTimer(50);
    return true;
}

bool KRArtificialMalignity::EventHelpStandardProcedure(KRposition&) { return true; }
