// The villain's area search: which seek points around a centre are worth a
// visit, the route through them by cheapest insertion, the walk from point
// to point, and the search for one missing comrade along his path.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "platform/zarsdlfw.h"

namespace {
// Plans and walks a search of an area. SeekArea rates the level's seek points, works out how much
// effort the search deserves, draws points by chance and strings them into mlistSeekPoints;
// SeekNextPoint then takes that route from the front, one point a call, until it is empty or the
// villain is too tired. The search ends at a rally point if mbAlarmAfterSearch is still set,
// otherwise in a return to duty. A missed comrade waiting in the list takes precedence over a new
// area. SearchCharly fills mlistTrail instead and leaves the seek route alone.
constexpr float kSeekFlattening = 0.57357645f;
// Sort keys and insertion costs of a point on another level.
constexpr float kSeekLevelKey = 250.0f;
// Added for each end of a leg that lies on another level than the new point, so squeezing it
// between two points of another level costs 400 extra.
constexpr float kSeekLevelStep = 200.0f;
// Keys are squared distances, so this limit is 1000 units.
constexpr float kSeekCandidateKey = 1000000.0f;
// A starting value for nearest-so-far tests. Compared with squared distances it is also a limit: a
// point farther than about 255 units never becomes the direction point.
constexpr float kSeekNoKey = 65432.0f;
// Alerted villains nearer than 500 share the search.
constexpr float kSeekHelpersSquared = 250000.0f;
// Real directions are 0 to 15, so this value can mean that none was given.
constexpr uint16_t kSeekNoDirection = 666;
constexpr uint16_t kOwnPointA = 1111;
constexpr uint16_t kOwnPointB = 2222;

// Measures in the plane only; callers add their own surcharge when the levels differ.
float SeekDistance(const KRposition& a, const KRposition& b) { return std::hypot(a.mfX - b.mfX, a.mfY - b.mfY); }
}  // namespace

// The rating's outcome: the candidates by key, the count inside the radius,
// and the seek point in the direction given.
struct KRArtificialMalignity::SeekRating {
    struct Candidate {
        float key;
        KRSeekPoint* point;
    };
    std::vector<Candidate> candidates;
    // Starts at 1 so that a search with no point inside the radius still gets an effort of at
    // least 1 before the alarm is considered.
    int inside = 1;
    KRSeekPoint* directionPoint = nullptr;
};

void KRArtificialMalignity::SeekArea(KRposition centre, uint16_t radius, uint16_t flags, uint16_t direction) {
    // Flag 8 asks for the alarm, but a villain with stress up to 79 and laziness from 40 declines.
    // Stress 80, or laziness 39, is enough to keep it.
    mbAlarmAfterSearch = (flags & 8) != 0 && !(mubStress <= 79 && mubLaziness >= 40) ? 1 : 0;
    if ((flags & 16) == 0) mpComradeOfInterest = nullptr;
    muwTaskPriority = 6;
    // Leaves before the centre, flags and route are replaced, so those of the earlier search stay
    // as they are while he goes after the comrade.
    if (FetchMissedComrade()) return;
    mposSeekCentre = centre;
    mlistSeekPoints.Destroy();
    muwSeekFlags = flags;

    SeekRating rating;
    RateSeekPoints(centre, radius, direction, rating);
    // The candidates are sorted, so the front one is the nearest. This must come before
    // SeekEffort, which reads the alarm flag and may clear it too.
    if (!rating.candidates.empty() && rating.candidates.front().point->CalculateInterest() <= 89)
        mbAlarmAfterSearch = 0;
    ChooseSeekPoints(rating, SeekEffort(rating.inside));
    // Added after the picks, because AddToSeekPointList places by cost and could otherwise put a
    // pick in front of the point meant to be first.
    AddOwnSeekPoints(flags, rating.directionPoint);

    mlistSeekDirections.Destroy();
    SetState(4, 78);
    LaunchTimer(3);
}

// Rating: squared distances, a level apart counted as farther.
void KRArtificialMalignity::RateSeekPoints(const KRposition& centre, uint16_t radius, uint16_t direction,
                                           SeekRating& rating) {
    const float radius2 = static_cast<float>(radius) * static_cast<float>(radius);
    std::vector<SeekRating::Candidate>& candidates = rating.candidates;
    KRSeekPoint* ahead = nullptr;
    KRSeekPoint* side = nullptr;
    float aheadKey = kSeekNoKey;
    float sideKey = kSeekNoKey;
    for (KRSeekPoint* point : marraySeekPoints) {
        if (point == nullptr) continue;
        const QLGeoVector2D v = point->mPosition - centre;
        float key = v.x * v.x + v.y * v.y;
        // The surcharge goes onto the squared distance, so it counts for little: 30 units away on
        // another level gives 900 + 250 = 1150, the key of a point about 34 units away.
        if (point->mPosition.muwLevel != centre.muwLevel) key += kSeekLevelKey;
        if (key < radius2) ++rating.inside;
        if (direction != kSeekNoDirection && point->mPosition.muwLevel == centre.muwLevel) {
            // The mask turns the difference into 0 to 15 around the circle: sector 0 against
            // direction 15 gives 1, a neighbour, rather than -15.
            const int d = (v.GetSector0to15(kSeekFlattening) - direction) & 15;
            if ((d == 15 || d <= 1) && key < aheadKey) {
                aheadKey = key;
                ahead = point;
            } else if ((d == 2 || d == 14) && key < sideKey) {
                sideKey = key;
                side = point;
            }
        }
        // The radius does not limit the candidates; it only sets the count that SeekEffort starts
        // from. Points outside it can be drawn when the nearer ones do not use up the effort.
        if (key < kSeekCandidateKey) candidates.push_back({key, point});
    }
    // A point two sectors off is used only if none was found straight ahead or one sector to
    // either side, even when it is nearer.
    rating.directionPoint = ahead != nullptr ? ahead : side;
    // A stable sort keeps points with equal keys in the level's order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const SeekRating::Candidate& a, const SeekRating::Candidate& b) { return a.key < b.key; });
}

// Effort: more points for riders, and for alerted villains near who search too.
int KRArtificialMalignity::SeekEffort(int inside) {
    KRElementActorNPC& npc = *mpOwner;
    int horses = 0;
    if (const KREngine* engine = KREngine::mpEngine) {
        for (KRElement* element : engine->marrayElements) {
            // The type bits first: a cast over every element of the level is dear.
            if (element == nullptr || (element->mulType & 0x30F) != KRelementTypeHorse) continue;
            auto* horse = dynamic_cast<KRElementActorHorse*>(element);
            if (horse != nullptr && npc.IsDetecting360Degrees(horse)) ++horses;
        }
    }
    // Counts himself, which also keeps the division below from having a zero divisor.
    int villains = 1;
    float f = 1.0f;
    if (const KREngine* engine = KREngine::mpEngine) {
        const QLGeoPoint2D here = npc.GetMapPoint();
        for (KRElementActorNPC* other : engine->mlistNPC) {
            if (other == nullptr || other == &npc || !other->IsVillain() || other->mulAlertStatus == 0) continue;
            const QLGeoPoint2D there = other->GetMapPoint();
            const float dx = there.x - here.x, dy = there.y - here.y;
            if (dx * dx + dy * dy >= kSeekHelpersSquared) continue;
            ++villains;
            f *= 1.2f;
            const auto* brain = dynamic_cast<const KRArtificialMalignity*>(other);
            // A helper already searching, in the substates SeekNextPoint and SeekArea set, carries
            // the alarm; this villain then gives up his own.
            if (brain != nullptr && (other->mulSubstate == 70 || other->mulSubstate == 78) &&
                brain->mbAlarmAfterSearch != 0)
                mbAlarmAfterSearch = 0;
        }
    }
    const int m = std::min(horses, villains);
    // Horses count no further than there are villains, so they at most double the effort. With 6
    // inside, 2 villains and 1 horse: 6 * (0.5 + 1) * 1.2 = 10.8, cut to 10.
    int n = static_cast<int>(static_cast<float>(inside) *
                             (static_cast<float>(m) / static_cast<float>(villains) + 1.0f) * f);
    if (mbAlarmAfterSearch != 0) {
        Consider(20, 1);
        n = RandomValue(0, static_cast<int16_t>(static_cast<float>(n) * 0.1f), static_cast<int16_t>(n));
    }
    return n;
}

// Choice: interesting points drawn into the pick list at random places.
void KRArtificialMalignity::ChooseSeekPoints(const SeekRating& rating, int n) {
    QLList<KRSeekPoint*> picks;
    float total = 0.0f;
    for (const SeekRating::Candidate& candidate : rating.candidates) {
        // The effort is spent in hundredths of interest, not in points: an effort of 2 allows four
        // points of interest 50, or two of interest 100.
        if (!(total < static_cast<float>(n))) break;
        const uint8_t interest = candidate.point->CalculateInterest();
        // Interest works as a percentage: 0 is never taken, 100 always. A point refused here costs
        // no effort.
        if (vardrand() % 100 >= interest) continue;
        // With three picks so far, the new one can land in places 0 to 3. The shuffle matters
        // because the route depends on the order in which points are inserted.
        picks.Insert(candidate.point, vardrand() % (picks.Count() + 1));
        total += static_cast<float>(interest) / 100.0f;
    }
    for (KRSeekPoint* point : picks) AddToSeekPointList(point);
}

void KRArtificialMalignity::AddOwnSeekPoints(uint16_t flags, KRSeekPoint* directionPoint) {
    const KRposition here = Position(mpOwner, false);
    auto renew = [&](KRSeekPoint*& own, uint16_t index) {
        // The point being visited may be the old one.
        if (mpCurrentSeekPoint == own) mpCurrentSeekPoint = nullptr;
        // Own points are not in the level's array, so the villain frees them himself. SeekArea has
        // emptied the route beforehand and refilled it with level points, so it holds no pointer
        // to the old one.
        delete own;
        own = new KRSeekPoint(here);
        own->muwIndex = index;
        return own;
    };
    if ((flags & 2) != 0) mlistSeekPoints.InsertFirst(renew(mpOwnSeekPointA, kOwnPointA));
    if ((flags & 1) != 0) mlistSeekPoints.InsertLast(renew(mpOwnSeekPointB, kOwnPointB));
    // Goes in last, and so ends up in front of own point A: he looks in the given direction first.
    if (directionPoint != nullptr) mlistSeekPoints.InsertFirst(directionPoint);
}

bool KRArtificialMalignity::FetchMissedComrade() {
    if (mlistMissedComrades.IsEmpty()) return false;
    KRElementActorNPC* comrade = *mlistMissedComrades.begin();
    // Taken out at once, so that the next call gets the next comrade. A null entry also counts as
    // fetched, and he then goes to the mposInterest he already had.
    mlistMissedComrades.Delete(0);
    mpComradeOfInterest = comrade;
    if (comrade != nullptr) {
        ++comrade->muwSearchers;
        mposInterest = Position(comrade, false);
    }
    mpOwner->SetViewCone(9);
    SetState(3, 9);
    GoNear(mposInterest, 30, 1);
    return true;
}

void KRArtificialMalignity::AddToSeekPointList(KRSeekPoint* point) {
    if (point == nullptr) return;
    QLList<KRSeekPoint*>& route = mlistSeekPoints;
    KRSeekPoint* last = nullptr;
    for (KRSeekPoint* entry : route)
        if (entry != nullptr) last = entry;
    if (last == nullptr) {
        route.InsertLast(point);
        return;
    }
    const KRposition& p = point->mPosition;
    // The cost of going there last is the one to beat. A place inside the route must be strictly
    // cheaper, so a tie leaves the point at the end.
    float best = SeekDistance(p, last->mPosition) + (p.muwLevel != last->mPosition.muwLevel ? kSeekLevelKey : 0.0f);
    int at = route.Count();
    // The first leg starts at the search centre, which SeekArea must have set before any point is
    // added.
    KRposition previous = mposSeekCentre;
    int i = 0;
    for (KRSeekPoint* entry : route) {
        const int index = i++;
        if (entry == nullptr) continue;
        const KRposition& next = entry->mPosition;
        // The detour the point adds to this leg. From (0,0) to (100,0), a point at (50,0) adds 0,
        // and one at (50,50) adds about 70.7 + 70.7 - 100 = 41.4.
        float cost = SeekDistance(p, previous) + SeekDistance(next, p) - SeekDistance(next, previous);
        if (previous.muwLevel != p.muwLevel) cost += kSeekLevelStep;
        if (p.muwLevel != next.muwLevel) cost += kSeekLevelStep;
        if (cost < best) {
            best = cost;
            at = index;
        }
        previous = next;
    }
    route.Insert(point, at);
}

void KRArtificialMalignity::SeekNextPoint() {
    KRElementActorNPC& npc = *mpOwner;
    if (mpCurrentSeekPoint != nullptr) mpCurrentSeekPoint->mubState = 0;
    // Only a point he takes becomes his: one skipped because another villain
    // holds it keeps its occupied flag when this search leaves it.
    mpCurrentSeekPoint = nullptr;
    std::fill(std::begin(marrCuriosity), std::end(marrCuriosity), 0);
    muwTaskPriority = 6;
    if (mubTiredness < 90) {
        while (!mlistSeekPoints.IsEmpty()) {
            KRSeekPoint* point = *mlistSeekPoints.begin();
            // Removed before it is tested, so a point skipped as occupied or by chance does not
            // come up again in this route.
            mlistSeekPoints.Delete(0);
            if (point == nullptr) continue;
            if (point->mubState == 0 && vardrand() % 100 < point->CalculateInterest()) {
                mpCurrentSeekPoint = point;
                // Halving or worse, the drop makes the same point less likely to be drawn or
                // accepted by the searches that follow.
                point->SubtractInterest(50);
                point->mubState = 1;
                SetState(3, 70);
                npc.SetViewCone(9);
                GoTo(point->mPosition, (muwSeekFlags & 4) != 0 ? 64 : 4609);
                return;
            }
        }
    } else {
        mlistSeekPoints.Destroy();
    }
    if (mbAlarmAfterSearch != 0) {
        bool inside = false;
        if (KRRallyPoint* rally = GetNearestRallyPoint(inside, false, 2)) {
            npc.SetViewCone(2);
            SetState(6, 208);
            mbBattleAlarm = 0;
            GoNear(rally->mPosition, rally->muwValue, 193);
            return;
        }
        ReturnToDutyStandardProcedure();
        return;
    }
    ReturnToDutyStandardProcedure();
    if (mbMayCommentSearch != 0 && mCurrentOverallVillainAlertStatus == 0) Say(KRremarkIGiveUp, 0);
}

void KRArtificialMalignity::SearchCharly() {
    KRElementActorNPC& npc = *mpOwner;
    Say(KRremarkWhereIsComrade, 0);
    // A bound script sees the event first, and an answer of 0 calls the search off before any of
    // his state changes.
    if (mbScriptBound != 0 && gGlobalOptions.mbScriptOption != 0 && npc.FilterEvent(&npc, mpSoughtTarget, 21) == 0) {
        ReturnToDutyStandardProcedure();
        return;
    }
    for (KRposition* position : mlistTrail) delete position;
    mlistTrail.Destroy();
    mbMacroRunning = 0;
    muwTaskPriority = 5;
    mbSearchingComrade = 1;
    mubStress = 100;
    auto* comrade = dynamic_cast<KRElementActorNPC*>(mpSoughtTarget);
    if (comrade == nullptr) {
        ReturnToDutyStandardProcedure();
        return;
    }
    const KRPath::Waypoints* waypoints = comrade->mPatrolPath.mpWaypoints;
    // A path without waypoints has nothing to follow: he is sought at his post.
    if (comrade->mbHasPatrolPath != 0 && waypoints != nullptr && waypoints->Count() > 0) {
        const QLGeoPoint2D here = npc.GetMapPoint();
        auto at = [&](int i) {
            const KRWaypoint* w = (*waypoints)[i];
            return QLGeoPoint2D(static_cast<float>(w->mswX), static_cast<float>(w->mswY));
        };
        const int count = waypoints->Count();
        float best = kSeekNoKey;
        int nearest = 0;
        for (int i = 0; i < count; ++i) {
            const float d = QLGeoVector2D(here, at(i)).MaxNorm();
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        comrade->mPatrolPath.SetCurrentWaypointIndex(static_cast<uint16_t>(nearest));
        const int next = (nearest + 1) % count;
        // The product is negative when the nearest waypoint lies behind him, seen along the path.
        // At (10,0), with the nearest at (0,0) and the next at (100,0), it is -10 * 100, so he
        // starts at the next one.
        const QLGeoVector2D toA(at(nearest).x - here.x, at(nearest).y - here.y);
        const QLGeoVector2D onward(at(next).x - at(nearest).x, at(next).y - at(nearest).y);
        const int start = toA * onward < 0.0f ? next : nearest;
        for (int k = 0; k < count; ++k) {
            // Wraps round so that the whole path is covered once: with 4 waypoints and a start at
            // 2, the order is 2, 3, 0, 1.
            const KRWaypoint* w = (*waypoints)[(start + k) % count];
            mlistTrail.InsertLast(
                new KRposition{static_cast<float>(w->mswX), static_cast<float>(w->mswY), w->mpSector, w->muwLevel});
        }
    } else {
        mlistTrail.InsertLast(new KRposition{comrade->mPostPosition.x, comrade->mPostPosition.y, comrade->mpPostSector,
                                             comrade->mpSprite->muwLevel});
    }
    SetState(3, 69);
    npc.SetViewCone(2);
    SetAlertStatus(1, false);
    // Both branches above leave at least one position in the trail, so there is a first one to go
    // to.
    GoTo(**mlistTrail.begin(), 1);
}

// Works on mposInterest as it stands, so the caller must have set the place to watch before this
// call. The timer then decides how long the state lasts.
void KRArtificialMalignity::InitSODWatching() {
    KRElementActorNPC& npc = *mpOwner;
    Cover();
    mubLookAroundCounter = 6;
    npc.SetViewTarget(mposInterest, true);
    npc.SetViewCone(8);
    SetState(4, 119);
    LaunchTimer(60);
}
