// The brains' tactical queries, the script's new posts and patrol paths,
// and the card trail: the level-wide heap in trail order and the cards of
// it each NPC has seen.
#include <algorithm>
#include <cmath>

#include "engine/QLError.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRHikingGuide.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRSiestaPoint.h"
#include "game/sprite/KRSprite.h"

namespace {
constexpr char kSource[] = "game/npc/KRArtificialIntelligenceTactics";
constexpr float kIsometric = 0.57357645f;
// Starting value for the searches below, meant to lie above a real cost or distance. A rally point
// given this cost can never beat the best one so far.
constexpr uint32_t kNoCost = 65432;

// Squared saves the root where distances are only compared with each other. Length is for places
// that need the real distance, such as the rally radius and the detour of a card.
float Length(const QLGeoVector2D& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Squared(const QLGeoVector2D& v) { return v.x * v.x + v.y * v.y; }
QLGeoPoint2D PointOf(const KRposition& p) { return QLGeoPoint2D(p.mfX, p.mfY); }
QLGeoPoint2D MapPoint(const KRElement* element) { return element->mpSprite->mPositionMap; }
}  // namespace

QLListAutoDelete<KRforbiddenRemark*> KRArtificialIntelligence::mlistForbiddenRemarks;

// --- tactical points ---------------------------------------------------------------------

KRRallyPoint* KRArtificialIntelligence::GetNearestRallyPoint(bool& inside, bool acceptInside,
                                                             uint16_t neededVillains) {
    KRElementActorNPC& npc = *mpOwner;
    inside = false;
    uint32_t bestCost = kNoCost;
    KRRallyPoint* best = nullptr;
    const QLGeoPoint2D here = MapPoint(&npc);
    // The search ends as soon as the NPC is found to stand within an acceptable radius, since no
    // other point could cost less than 0.
    for (int i = 0; i < marrayRallyPoints.Count() && !inside; ++i) {
        KRRallyPoint* rally = marrayRallyPoints[i];
        const QLGeoPoint2D centre = PointOf(rally->mPosition);
        const QLGeoVector2D away = centre - here;
        const auto g = static_cast<uint16_t>(Length(away));
        QLGeoPoint2D target;
        uint32_t cost;
        if (rally->muwValue < g) {
            // The target is the spot on the rally radius that faces the NPC. With a radius of 100
            // and a distance of 300 it lies 100/301 of the way from the centre towards the NPC,
            // just inside the radius, and the cost is 200. The +1 keeps the divisor above zero.
            target = centre - away * (static_cast<float>(rally->muwValue) / static_cast<float>(g + 1));
            cost = static_cast<uint32_t>(g - rally->muwValue);
        } else {
            // Already within the radius. If the caller does not accept that, the cost stays at the
            // starting value and the point is skipped below, before target would be used.
            cost = kNoCost;
            if (acceptInside) {
                target = here;
                inside = true;
                cost = 0;
            }
        }
        // A point on another level counts as 300 farther away, so a cost of 200 becomes 500 and a
        // nearer one on the NPC's own level is preferred.
        if (rally->mPosition.muwLevel != npc.mpSprite->muwLevel) cost += 300;
        if (cost >= bestCost) continue;
        if (rally->mpDoor != nullptr && !rally->mpDoor->IsActorAutorized(true, &npc)) continue;
        if (neededVillains > 0) {
            uint16_t present = 0;
            const KREngine* engine = KREngine::mpEngine;
            if (engine != nullptr)
                for (KRElementActorNPC* other : engine->mlistNPC) {
                    if (present >= neededVillains) break;
                    if (other == nullptr || other == &npc || !other->IsVillain() || other->GetPosture() == 14) continue;
                    if (rally->mpDoor != nullptr) {
                        // With a door, comrades count when they are in the sector behind it.
                        // Without one, they count within 550 of the target spot, 302500 being 550
                        // squared.
                        if (other->mpSprite->mpSector == rally->mpDoor->mpSecondSector) ++present;
                    } else {
                        const QLGeoVector2D d = MapPoint(other) - target;
                        if (d.MaxNorm() < 550.0f && Squared(d) < 302500.0f) ++present;
                    }
                }
            if (present < neededVillains) continue;
        }
        bestCost = cost;
        best = rally;
    }
    // Only standing inside on the same level gives a cost of 0, since outside the radius the cost
    // is at least 1. The caller's flag therefore describes the point returned and not merely the
    // last one tested.
    inside = best != nullptr && bestCost == 0;
    return best;
}

KRSiestaPoint* KRArtificialIntelligence::GetNearestFreeSiestaPoint() {
    const QLGeoPoint2D here = MapPoint(mpOwner);
    KRSiestaPoint* best = nullptr;
    float bestDistance = 0.0f;
    for (int i = 0; i < marraySiestaPoints.Count(); ++i) {
        KRSiestaPoint* point = marraySiestaPoints[i];
        if (point->mubOccupied != 0) continue;
        // Squared distances keep the same order as real ones, so the nearest free point is found
        // without a root. If all points are occupied the result is null.
        const float d = Squared(PointOf(point->mPosition) - here);
        if (best == nullptr || d < bestDistance) {
            best = point;
            bestDistance = d;
        }
    }
    return best;
}

KRSeekPoint* KRArtificialIntelligence::GetNearestSeekPointToFlee() {
    const QLGeoPoint2D here = MapPoint(mpOwner);
    const uint16_t level = mpOwner->mpSprite->muwLevel;
    KRSeekPoint* best = nullptr;
    float bestCost = 0.0f;
    for (int i = 0; i < marraySeekPoints.Count(); ++i) {
        KRSeekPoint* point = marraySeekPoints[i];
        const QLGeoPoint2D at = PointOf(point->mPosition);
        // A point within 120 of the known danger is ruled out altogether, however near the NPC it
        // is, so the result can be null even when seek points exist.
        if (mbDangerPointKnown != 0 && (at - mDangerPoint).MaxNorm() <= 120.0f) continue;
        float cost = Squared(at - here);
        // The penalty is added to a squared distance. At 30 units the cost of 900 becomes 1900, as
        // if the point were about 44 away, while at 100 units 10000 becomes 11000, or about 105.
        if (point->mPosition.muwLevel != level) cost += 1000.0f;
        if (best == nullptr || cost < bestCost) {
            best = point;
            bestCost = cost;
        }
    }
    return best;
}

KRCombatPoint* KRArtificialIntelligence::GetFarestHidePoint(const QLGeoPoint2D& from) {
    KRCombatPoint* best = nullptr;
    float bestDistance = 0.0f;
    for (int i = 0; i < marrayCombatPoints.Count(); ++i) {
        KRCombatPoint* point = marrayCombatPoints[i];
        if (point->mbOccupied != 0 || point->IsHotCorner()) continue;
        const float d = (PointOf(point->GetPosition()) - from).MaxNorm();
        // The comparison is strict and starts from 0, so a point lying exactly on from is never
        // chosen. Null means that no other free point is left outside the hot corners.
        if (d > bestDistance) {
            best = point;
            bestDistance = d;
        }
    }
    return best;
}

KRCombatPoint* KRArtificialIntelligence::GetNearestGoodCombatPoint() {
    const KRElement* enemy = mpCounterpart;
    KRFastFindGrid* grid = KREngine::mpEngine != nullptr ? KREngine::mpEngine->mpFastFindGrid : nullptr;
    if (enemy == nullptr || grid == nullptr) return nullptr;
    QLGeoPoint3D eye;
    if (const auto* human = dynamic_cast<const KRElementActorHuman*>(enemy)) {
        human->ComputeEyesPoint(eye, 15);
    } else {
        const QLGeoVector3D& p = enemy->mpSprite->mPosition3D;
        eye = QLGeoPoint3D(p.x, p.y, p.z + 32.0f);
    }
    const QLGeoPoint2D here = mpOwner->mpSprite->mPositionMap;
    // The eye is a point in space, while combat points lie on the map, so its height is taken off
    // y to bring both into the same plane before directions are compared.
    const QLGeoPoint2D threat(eye.x, eye.y - eye.z);
    KRCombatPoint* best = nullptr;
    // The starting value doubles as the search radius: points 200 or more away are never
    // considered, and null is returned if none nearer fits.
    float bestDistance = 200.0f;
    for (int i = 0; i < marrayCombatPoints.Count(); ++i) {
        KRCombatPoint* point = marrayCombatPoints[i];
        if (point->mbOccupied != 0) continue;
        const QLGeoPoint2D at = PointOf(point->GetPosition());
        const float d = (at - here).MaxNorm();
        if (d >= bestDistance) continue;
        // On the NPC's side of the enemy, hidden crouching and free to fire standing.
        const QLGeoVector2D fromThreat = at - threat, toNPC = here - threat;
        // A positive product means that the point and the NPC lie in the same half-plane as seen
        // from the threat. With the threat at (0,0) and the NPC at (100,0), a point at (50,80)
        // gives 5000 and stays, while one at (-20,80) gives -2000 and is skipped.
        if (fromThreat.x * toNPC.x + fromThreat.y * toNPC.y <= 0.0f) continue;
        // The check against the grid comes last, so it runs only for free points that are nearer
        // than the best one and on the right side.
        if (point->IsGoodHidingPlace(eye, grid) != KRCombatPoint::kGood) continue;
        best = point;
        bestDistance = d;
    }
    return best;
}

// Places the owner's move box for its present posture at the position and lets the grid look for a
// permitted place. The x and y are overwritten with the centre of the box found, and only on
// success, so after false the caller still has its old coordinates.
bool KRArtificialIntelligence::FindAccessiblePosition(KRposition& position) {
    const KREngine* engine = KREngine::mpEngine;
    KRFastFindGrid* grid = engine != nullptr ? engine->mpFastFindGrid : nullptr;
    const QLGeoBoundingBox2D* move = mpOwner->mpSprite->GetMoveBox(mpOwner->mpSprite->mulPosture);
    if (grid == nullptr || move == nullptr) return false;
    QLGeoBoundingBox2D box = *move + QLGeoVector2D(position.mfX, position.mfY);
    if (!grid->FindAutorizedPosition(box, position.muwLevel)) return false;
    const QLGeoPoint2D centre = box.GetCenter();
    position.mfX = centre.x;
    position.mfY = centre.y;
    return true;
}

// --- posts and patrol paths -----------------------------------------------------------------

bool KRArtificialIntelligence::AssignNewPatrolPath(uint16_t index) {
    KRElementActorNPC& npc = *mpOwner;
    BreakMacro();
    if (npc.IsVillain()) mbReassigned = 1;
    // Both values mean no path: the NPC becomes a post guard where it stands, facing as it does
    // now. They differ only in mbAlwaysMove, which 0xFFFE sets and 0xFFFF clears.
    if (index == 0xFFFF || index == 0xFFFE) {
        mbHasPatrolPath = 0;
        mPatrolPath.mpWaypoints = nullptr;
        mPatrolPath.muwPathIndex = KRPath::kNoPath;
        npc.mPostPosition = MapPoint(&npc);
        npc.mpPostSector = npc.mpSprite->mpSector;
        npc.mPostFacing.SetSector0to15(static_cast<uint8_t>(npc.mpSprite->muwDirection & 15), kIsometric);
        mbAlwaysMove = index == 0xFFFE ? 1 : 0;
        mbInHouseAtStart = mbHidesAtStart = 0;
    } else {
        const KRHikingGuide* guide = KRHikingGuide::mpInstance;
        // The flag waits for an accepted index: a refused one leaves a post
        // guard at its post.
        if (guide == nullptr || index >= guide->mArrayPaths.Count()) {
            const QLGeoPoint2D at = MapPoint(&npc);
            QLError(false, kSource, __LINE__, "Assigned illegal path on point (%f,%f) !", static_cast<double>(at.x),
                    static_cast<double>(at.y));
            return false;
        }
        mbHasPatrolPath = 1;
        mPatrolPath.Init(index);
        mbAlwaysMove = 0;
    }
    // Only an NPC in state 1 or 2 that no script has locked is made to think at once. In other
    // states the new assignment is stored without disturbing what the NPC is doing.
    if (mbScriptLocked == 0 && (mulAIState == 1 || mulAIState == 2)) ThinkOn(34);
    return true;
}

// Unlike AssignNewPatrolPath, this takes the post from the caller and not from where the NPC
// stands, and has no refusal case. Only the low four bits of facing count, so 18 turns into
// direction 2.
bool KRArtificialIntelligence::AssignNewPost(KRposition position, uint16_t facing) {
    KRElementActorNPC& npc = *mpOwner;
    BreakMacro();
    if (npc.IsVillain()) mbReassigned = 1;
    mPatrolPath.mpWaypoints = nullptr;
    mPatrolPath.muwPathIndex = KRPath::kNoPath;
    mbHasPatrolPath = 0;
    npc.mPostPosition = PointOf(position);
    npc.mpPostSector = position.mpSector;
    npc.mPostFacing.SetSector0to15(static_cast<uint8_t>(facing & 15), kIsometric);
    mbAlwaysMove = mbInHouseAtStart = mbHidesAtStart = 0;
    if (mbScriptLocked == 0 && (mulAIState == 1 || mulAIState == 2)) ThinkOn(34);
    return true;
}

// --- the card trail -------------------------------------------------------------------------

void KRArtificialIntelligence::PutCardOnHeap(KRElementObject* card) {
    QLList<KRElement*>& heap = mlistCardsHeap;
    const int n = heap.Count();
    if (n < 2) {
        card->mfTrailValue = n == 0 ? 0.0f : 10.0f;
        heap.InsertLast(card);
        return;
    }
    const QLGeoPoint2D p = MapPoint(card);
    float nearest = static_cast<float>(kNoCost);
    for (int i = 0; i < n; ++i) nearest = std::min(nearest, (p - MapPoint(heap[i])).MaxNorm());
    // The threshold is twice the square root of 2 times the distance to the nearest card. It lets
    // the loop drop gaps that are clearly too far off before taking the three roots of the exact
    // detour.
    const float threshold = nearest * 2.828427f;
    int bestAt = 0;
    float bestCost = Length(p - MapPoint(heap[0]));
    for (int i = 1; i < n; ++i) {
        const QLGeoPoint2D a = MapPoint(heap[i - 1]);
        const QLGeoPoint2D b = MapPoint(heap[i]);
        if ((p - a).MaxNorm() + (p - b).MaxNorm() - 1.4142135f * (a - b).MaxNorm() > threshold) continue;
        // The cost is the extra way from a to b by way of the new card. With cards at x = 0 and
        // 100, a new one at 60 costs 60 + 40 - 100 = 0, goes between them and takes the value 5
        // between 0 and 10.
        const float cost = Length(p - a) + Length(p - b) - Length(a - b);
        if (cost < bestCost) {
            bestCost = cost;
            bestAt = i;
        }
    }
    // The end is tried last and must be strictly better. With the same two cards, a new one at x =
    // 130 costs 60 between them but only 30 at the end, so it is appended with the value 20.
    if (Length(p - MapPoint(heap[n - 1])) < bestCost) bestAt = n;
    // The heap holds KRElement pointers, so this cast needs each entry to be a KRElementObject.
    // The insertions here take only that class, and loading keeps only elements of the object
    // type.
    auto value = [&](int at) { return static_cast<KRElementObject*>(heap[at])->mfTrailValue; };
    if (bestAt == 0) card->mfTrailValue = value(0) - 10.0f;
    else if (bestAt == n) card->mfTrailValue = value(n - 1) + 10.0f;
    else card->mfTrailValue = (value(bestAt - 1) + value(bestAt)) / 2.0f;
    heap.Insert(card, bestAt);
}

// A card not on the heap is ignored. The others keep their values, because only their order
// matters and a gap does no harm. The lists of seen cards are not touched.
void KRArtificialIntelligence::DeleteCardFromHeap(KRElementObject* card) {
    const int at = mlistCardsHeap.Find(card);
    if (at >= 0) mlistCardsHeap.Delete(at);
}

KRposition KRArtificialIntelligence::CardPosition(KRElementObject* card) { return Position(card, false); }

// Keeps the list in ascending trail value, which the lookups and deletions below depend on. A card
// with a value already present goes in front of its equal, and duplicates are not filtered out.
void KRArtificialIntelligence::InsertSeenCard(KRElementObject* card) {
    int at = 0;
    while (at < mlistSeenCards.Count() && mlistSeenCards[at]->mfTrailValue < card->mfTrailValue) ++at;
    mlistSeenCards.Insert(card, at);
}

void KRArtificialIntelligence::CleanUpListOfSeenCards() {
    // Running backwards keeps the indexes still to be visited valid after each deletion.
    for (int i = mlistSeenCards.Count() - 1; i >= 0; --i)
        if (mlistSeenCards[i]->mbShown == 0) mlistSeenCards.Delete(i);
}

KRElementObject* KRArtificialIntelligence::GetNextSeenCard(KRElementObject* card) {
    // In the sorted list k is the number of cards with a lower value, and so the index of the
    // first one that is not lower. With seen values 0 and 10 and a card at 5, k is 1: forwards
    // gives the card at 10, backwards the one at 0. At the end of the trail the result is null.
    int k = 0;
    for (KRElementObject* seen : mlistSeenCards)
        if (seen->mfTrailValue < card->mfTrailValue) ++k;
    if (mbTrailDirection != 0) return k < mlistSeenCards.Count() ? mlistSeenCards[k] : nullptr;
    return k > 0 ? mlistSeenCards[k - 1] : nullptr;
}

KRElementObject* KRArtificialIntelligence::GetFinalSeenCard() {
    if (mlistSeenCards.IsEmpty()) return nullptr;
    // The last card in walking direction is the highest value when mbTrailDirection is set and the
    // lowest otherwise.
    return mbTrailDirection != 0 ? mlistSeenCards[mlistSeenCards.Count() - 1] : mlistSeenCards[0];
}

void KRArtificialIntelligence::DeleteSeenCard(KRElementObject* card) {
    const int at = mlistSeenCards.Find(card);
    if (at >= 0) mlistSeenCards.Delete(at);
}

// Both bounds are included and may come in either order. With values 0, 5, 10 and 15, the bounds
// 10 and 5 give first = 1 and last = 2. If nothing lies between them, last stays at first - 1 and
// the loop does not run.
void KRArtificialIntelligence::DeleteSeenCardsBetween(float a, float b) {
    const float lo = std::min(a, b);
    const float hi = std::max(a, b);
    int first = 0;
    while (first < mlistSeenCards.Count() && mlistSeenCards[first]->mfTrailValue < lo) ++first;
    int last = first - 1;
    while (last + 1 < mlistSeenCards.Count() && mlistSeenCards[last + 1]->mfTrailValue <= hi) ++last;
    for (int i = last; i >= first; --i) mlistSeenCards.Delete(i);
}

// Drops the cards already passed in walking direction, including one exactly at value. With 0, 5
// and 10 and a value of 5, only 10 is left when mbTrailDirection is set and only 0 when it is not.
void KRArtificialIntelligence::DeleteSeenCardsUpTo(float value) {
    QLList<KRElementObject*>& seen = mlistSeenCards;
    if (mbTrailDirection == 0) {
        while (!seen.IsEmpty() && seen[seen.Count() - 1]->mfTrailValue >= value) seen.Delete(seen.Count() - 1);
    } else {
        while (!seen.IsEmpty() && seen[0]->mfTrailValue <= value) seen.Delete(0);
    }
}

// The entry for callers that hold a plain element: anything that is not an object, null included,
// is ignored, and a card already on the heap is not added twice.
void KRElementActorNPCInterface::PutCardOnHeap(KRElement* card) {
    auto* object = dynamic_cast<KRElementObject*>(card);
    if (object != nullptr && KRArtificialIntelligence::mlistCardsHeap.Find(card) < 0)
        KRArtificialIntelligence::PutCardOnHeap(object);
}

// The same cast guards removal, so null and elements of other classes do nothing here.
void KRElementActorNPCInterface::DeleteCardFromHeap(KRElement* card) {
    if (auto* object = dynamic_cast<KRElementObject*>(card)) KRArtificialIntelligence::DeleteCardFromHeap(object);
}
